// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MoneyEdit.h"

#include "widgets/NumberDisplay.h"

#include <QFocusEvent>

#include <cmath>
#include <limits>

// The range starts at ±infinity, so every finite amount is acceptable until setRange narrows it.
MoneyEdit::MoneyEdit(QWidget *parent, const FormatSettings &fs)
    : QLineEdit(parent)
    , m_fs(fs)
    , m_minimum(-std::numeric_limits<double>::infinity())
    , m_maximum(std::numeric_limits<double>::infinity())
{
    setAlignment(Qt::AlignRight);
    // textEdited fires only for user typing, not for setText, so showValue's reformatting never
    // re-parses or emits a second time.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_value = parse(text, m_fs);
        emit valueChanged();
    });
}

std::optional<double> MoneyEdit::parse(const QString &text, const FormatSettings &fs)
{
    QString plain = text;
    plain.remove(fs.currencyString);
    // Grouping marks are dropped only when they differ from the decimal separator; otherwise the
    // decimal mark would be removed too. With currency "R$", "." grouping and "," decimals, "R$
    // 1.234,50" becomes "1234,50" before parsing.
    if (!fs.thousandSeparator.isNull() && fs.thousandSeparator != fs.decimalSeparator)
        plain.remove(fs.thousandSeparator);
    plain.remove(QLatin1Char(' '));
    plain.remove(QChar(0x00a0));
    const std::optional<double> v = Format::parseNumber(plain, fs);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    // Both 0 and -0 compare equal to 0, so either reads as plain 0.0.
    if (*v == 0)
        return 0.0; // "-0" is no negative amount
    return v;
}

void MoneyEdit::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    emit valueChanged();
}

MoneyEdit::Problem MoneyEdit::problem() const
{
    // Without a value, an empty or all-blank text is Empty and anything else typed is NotANumber.
    // The range is checked only for a value.
    if (!m_value)
        return text().trimmed().isEmpty() ? Problem::Empty : Problem::NotANumber;
    if (*m_value < m_minimum)
        return Problem::BelowMinimum;
    if (*m_value > m_maximum)
        return Problem::AboveMaximum;
    return Problem::None;
}

void MoneyEdit::setValue(std::optional<double> value)
{
    m_value = value;
    // While the editor has focus, the plain number form is shown; otherwise the money form is
    // shown.
    showValue(hasFocus());
    emit valueChanged();
}

void MoneyEdit::showValue(bool focused)
{
    // Without a value the text is left as it stands, so an unreadable entry is not overwritten.
    if (!m_value)
        return;
    setText(NumberDisplay::text(*m_value, NumberDisplay::Pattern::Money, focused, m_fs));
}

void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    // The plain form is put in before the base handler, and selectAll then covers the whole new
    // text. Focus returning from a popup, such as a context menu, keeps the user's selection.
    showValue(true);
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        selectAll();
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A text that is not taken stays as typed, and OK stays off.
    if (event->reason() != Qt::PopupFocusReason && acceptable())
        showValue(false);
}
