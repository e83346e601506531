// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NumberEdit.h"

#include "format/FormatSettings.h"
#include "store/RecordSet.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

NumberEdit::NumberEdit(DataSource *source, Field field, Pattern pattern, QWidget *parent)
    : BoundLineEdit(source, field, parent)
    , m_pattern(pattern)
{
    // Numbers sit right-aligned in the editor, and refresh() runs only after m_pattern has been
    // set in the initialiser list.
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    refresh();
}

QString NumberEdit::displayFor(bool focused) const
{
    // The focused flag picks the text: the pattern's formatted text without the focus, the plain
    // number with it. The value is the field of the bound record set read as a float, formatted
    // with the global settings.
    return NumberDisplay::text(dataSet()->asFloat(field()), m_pattern, focused, FormatSettings::global());
}

bool NumberEdit::acceptsText(const QString &text) const
{
    // Empty text is accepted because writeField stores it as a cleared field. Any other text must
    // parse as a number under the global settings.
    return text.isEmpty() || Format::parseNumber(text, FormatSettings::global()).has_value();
}

void NumberEdit::writeField(const QString &text)
{
    RecordSet *rs = dataSet();
    // An empty editor clears the field rather than storing zero. Any other text must be one that
    // parseNumber can read, because its result is dereferenced without a check.
    if (text.isEmpty())
        rs->clearField(field());
    else
        rs->setFloat(field(), *Format::parseNumber(text, FormatSettings::global()));
}

QString NumberEdit::refusalMessage() const
{
    return QStringLiteral("Invalid input value. Use escape key to abandon changes");
}

bool NumberEdit::acceptsTyping(const QString &before, const QString &after, const QString &insertion,
                               bool wholeTextReplaced)
{
    // Three checks in turn: each inserted character must be a digit, a sign, an exponent letter or
    // the decimal separator; the whole resulting text must parse; and the run of digits after the
    // separator may be at most currencyDecimals long. With a comma separator and two decimals,
    // typing 5 after "1,23" gives "1,235", which is three decimals and is refused.
    const FormatSettings &fs = FormatSettings::global();
    // A minus may always start a number afresh.
    if (insertion == QLatin1String("-") && (before.isEmpty() || wholeTextReplaced))
        return true;
    for (QChar c : insertion) {
        const bool allowed = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-')
            || c == QLatin1Char('e') || c == QLatin1Char('E') || c == fs.decimalSeparator;
        if (!allowed)
            return false;
    }
    if (!Format::parseNumber(after, fs))
        return false;
    const int point = after.indexOf(fs.decimalSeparator);
    if (point >= 0) {
        int decimals = 0;
        // Counting stops at the first non-digit, so the exponent digits in "1,5e10" are not
        // counted as decimals (one decimal here).
        for (int i = point + 1; i < after.size() && after.at(i).isDigit(); ++i)
            ++decimals;
        if (decimals > fs.currencyDecimals)
            return false;
    }
    return true;
}

bool NumberEdit::acceptInsertion(QString &text) const
{
    const FormatSettings &fs = FormatSettings::global();
    // Both keys type the decimal separator; there is no grouping to type.
    for (QChar &c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = fs.decimalSeparator;
    }
    // Typing over a selection of the whole text counts like an empty editor, so a leading minus
    // may start a new number.
    const bool whole = hasSelectedText() && selectedText() == this->text();
    return acceptsTyping(this->text(), textAfterInsert(text), text, whole);
}

void NumberEdit::paintEvent(QPaintEvent *event)
{
    // While typing the editor scrolls as any editor does.
    if (hasFocus() || text().isEmpty()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Only a non-empty, unfocused editor comes this far, and it is painted by hand only when its
    // text is wider than the text area.
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Where QLineEdit puts its text: the contents, less the text margins and
    // its own inner margins of 2 pixels across and 1 down.
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins()).adjusted(2, 1, -2, -1);
    const QFontMetricsF metrics(font());
    const double width = metrics.horizontalAdvance(text());
    if (width <= area.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setFont(font());
    painter.setPen(option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // The font's height is centred in the area, then the ascent is added, because drawText places
    // text by its baseline.
    const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
    painter.translate(area.left(), baseline);
    // Only the x axis is scaled, by the area's width over the text's width. Text 150 wide in an
    // area 100 wide is drawn at two thirds of its width, with its height unchanged.
    painter.scale(area.width() / width, 1.0);
    painter.drawText(QPointF(0, 0), text());
}
