#include "reports/QuotesDialog.h"

#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

MoneyEdit::MoneyEdit(QWidget *parent, const FormatSettings &fs)
    : QLineEdit(parent), m_fs(fs)
{
    setAlignment(Qt::AlignRight);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_value = parse(text, m_fs);
        emit valueChanged();
    });
}

std::optional<double> MoneyEdit::parse(const QString &text, const FormatSettings &fs)
{
    QString plain = text;
    plain.remove(fs.currencyString);
    if (!fs.thousandSeparator.isNull() && fs.thousandSeparator != fs.decimalSeparator)
        plain.remove(fs.thousandSeparator);
    plain.remove(QLatin1Char(' '));
    plain.remove(QChar(0x00a0));
    const std::optional<double> v = Format::parseNumber(plain, fs);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

void MoneyEdit::setValue(std::optional<double> value)
{
    m_value = value;
    showValue(hasFocus());
    emit valueChanged();
}

void MoneyEdit::showValue(bool focused)
{
    if (!m_value)
        return;
    setText(focused ? Format::plain(*m_value, m_fs) : Format::money(*m_value, m_fs));
}

void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    showValue(true);
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A text that is no amount stays as typed, and OK stays off.
    if (event->reason() != Qt::PopupFocusReason && parse(text(), m_fs))
        showValue(false);
}

QuotesDialog::QuotesDialog(const TodayQuotes &start, QWidget *parent, const FormatSettings &fs)
    : QDialog(parent), m_date(QDate::currentDate())
{
    setObjectName(QStringLiteral("dlgCotacoesDoDia"));
    setWindowTitle(QStringLiteral("Cotações do dia"));

    auto *date = new QLabel(Format::shortDate(m_date, fs), this);
    date->setObjectName(QStringLiteral("lblData"));
    m_ouro = new MoneyEdit(this, fs);
    m_ouro->setObjectName(QStringLiteral("edtCotacaoOuro"));
    m_prata = new MoneyEdit(this, fs);
    m_prata->setObjectName(QStringLiteral("edtCotacaoPrata"));
    m_rodio = new MoneyEdit(this, fs);
    m_rodio->setObjectName(QStringLiteral("edtCotacaoRodio"));
    const auto known = [](double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; };
    m_ouro->setValue(known(start.ouro));
    m_prata->setValue(known(start.prata));
    m_rodio->setValue(known(start.rodio));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Data:"), date);
    form->addRow(QStringLiteral("Ouro:"), m_ouro);
    form->addRow(QStringLiteral("Prata:"), m_prata);
    form->addRow(QStringLiteral("Ródio:"), m_rodio);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    for (MoneyEdit *e : {m_ouro, m_prata, m_rodio}) {
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("R$ 000.000,00")) + 16);
        connect(e, &MoneyEdit::valueChanged, this, &QuotesDialog::updateOk);
    }
    updateOk();
    m_ouro->setFocus();
}

TodayQuotes QuotesDialog::quotes() const
{
    TodayQuotes q;
    q.date = m_date;
    q.ouro = m_ouro->value().value_or(0);
    q.prata = m_prata->value().value_or(0);
    q.rodio = m_rodio->value().value_or(0);
    return q;
}

void QuotesDialog::updateOk()
{
    m_ok->setEnabled(m_ouro->hasValue() && m_prata->hasValue() && m_rodio->hasValue());
}
