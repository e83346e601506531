// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/QuotesDialog.h"

#include "widgets/CaptionWidth.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Collects three per-gram quotes, ouro, prata and rodio, dated today, in MoneyEdit editors that
// start from the given values. Each editor's valueChanged signal runs updateOk. updateOk asks
// reason about that editor's problem, shows the text in the label beside it, and enables OK only
// when all three texts are empty. quotes() reads the editors back, so its result is meaningful
// only after the dialog has been accepted.
QuotesDialog::QuotesDialog(const TodayQuotes &start, QWidget *parent, const FormatSettings &fs)
    : QDialog(parent)
    , m_date(QDate::currentDate())
    , m_fs(fs)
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
    // A non-finite starting value, such as NaN, leaves the editor empty instead of showing a
    // number.
    const auto known = [](double v) { return std::isfinite(v) ? std::optional<double>(v) : std::nullopt; };
    m_ouro->setValue(known(start.ouro));
    m_prata->setValue(known(start.prata));
    m_rodio->setValue(known(start.rodio));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Data:"), date);
    // Beside each editor, why OK stays off. Its room is kept while it is
    // empty, so the dialog does not jump as the user types.
    static const char *const reasonNames[] = {"lblMotivoOuro", "lblMotivoPrata", "lblMotivoRodio"};
    const QString captions[] = {QStringLiteral("Ouro:"), QStringLiteral("Prata:"), QStringLiteral("Ródio:")};
    MoneyEdit *const editors[] = {m_ouro, m_prata, m_rodio};
    QFont small = font();
    // A font set in pixels has no point size, so its pixel size is scaled instead: 13 px becomes
    // lround(11.7) = 12, and never less than 1.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.9);
    else
        small.setPixelSize(std::max(1, int(std::lround(small.pixelSize() * 0.9))));
    const QFontMetrics smallMetrics(small);
    for (int i = 0; i < 3; ++i) {
        auto *why = new QLabel(this);
        why->setObjectName(QLatin1String(reasonNames[i]));
        why->setTextFormat(Qt::PlainText);
        why->setFont(small);
        why->setWordWrap(true);
        why->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        why->setStyleSheet(QStringLiteral("color: #a02010;"));
        // Sized to the longest message, the one for an empty editor, plus 8 px, and two lines
        // high, so the dialog keeps its size as messages come and go.
        why->setFixedWidth(smallMetrics.horizontalAdvance(reason(MoneyEdit::Problem::Empty, fs)) + 8);
        why->setMinimumHeight(2 * smallMetrics.lineSpacing());
        m_reasons[i] = why;
        auto *row = new QHBoxLayout;
        row->addWidget(editors[i]);
        row->addWidget(why);
        form->addRow(captions[i], row);
    }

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
        // Wide enough to show the largest amount the range allows, written in full, plus 16 px.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("R$ 1.000.000,00")) + 16);
        // Nothing in a quote is negative; a price list shows no figure
        // worked out from an absurd one.
        e->setRange(0, MaximumQuote);
        connect(e, &MoneyEdit::valueChanged, this, &QuotesDialog::updateOk);
    }
    // Run once so that OK and the messages match the starting values before anything is typed.
    updateOk();
    CaptionWidth::keepWhole(*this);
    m_ouro->setFocus();
}

TodayQuotes QuotesDialog::quotes() const
{
    TodayQuotes q;
    q.date = m_date;
    // An empty editor reads as 0; OK is disabled while any editor is empty.
    q.ouro = m_ouro->value().value_or(0);
    q.prata = m_prata->value().value_or(0);
    q.rodio = m_rodio->value().value_or(0);
    return q;
}

QString QuotesDialog::reason(MoneyEdit::Problem problem, const FormatSettings &fs)
{
    // With a comma as the decimal separator, the example reads 690,00.
    const QString example = QStringLiteral("690") + fs.decimalSeparator + QStringLiteral("00");
    switch (problem) {
    // None falls through to the empty string, which means the text is accepted.
    case MoneyEdit::Problem::None:
        break;
    case MoneyEdit::Problem::Empty:
        return QStringLiteral("Digite um valor, por exemplo %1.").arg(example);
    case MoneyEdit::Problem::NotANumber:
        return QStringLiteral("Valor inválido: digite só o número, por exemplo %1.").arg(example);
    case MoneyEdit::Problem::BelowMinimum:
        return QStringLiteral("A cotação não pode ser negativa.");
    case MoneyEdit::Problem::AboveMaximum:
        // The amount is not split between lines.
        return QStringLiteral("Valor alto demais: o máximo é %1 por grama.")
            .arg(Format::money(MaximumQuote, fs, 2).replace(QLatin1Char(' '), QChar(0x00a0)));
    }
    return {};
}

void QuotesDialog::updateOk()
{
    bool all = true;
    const MoneyEdit *const editors[] = {m_ouro, m_prata, m_rodio};
    for (int i = 0; i < 3; ++i) {
        const QString why = reason(editors[i]->problem(), m_fs);
        m_reasons[i]->setText(why);
        // A single message is enough to keep OK disabled.
        all = all && why.isEmpty();
    }
    m_ok->setEnabled(all);
}
