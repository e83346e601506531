// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DateEdit.h"

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "ui/CalendarPopup.h"
#include "widgets/Look.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>

#include <vector>

namespace {

// The longest digit group of each part of the locale's short date pattern.
std::vector<int> patternParts()
{
    // Each run of one pattern letter counts as one part, and any 'y' run counts as 4 digits. For
    // example, "dd/MM/yyyy" gives {2,2,4} and "yyyy-MM-dd" gives {4,2,2}.
    std::vector<int> parts;
    QChar last;
    for (QChar c : FormatSettings::global().shortDateFormat) {
        const bool letter = c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y');
        if (letter && c != last)
            parts.push_back(c == QLatin1Char('y') ? 4 : 2);
        // Any other character ends the current run, so a letter after a separator starts a new
        // part.
        last = letter ? c : QChar();
    }
    // A pattern that does not yield exactly three parts falls back to day, month, year.
    if (parts.size() != 3)
        parts = {2, 2, 4};
    return parts;
}

bool isSeparatorKey(QChar c)
{
    // Any of these keys counts as a separator, so '/' can be typed where the locale writes '.' and
    // it is turned into the locale's separator.
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char(',') || c == QLatin1Char(' ') || c == FormatSettings::global().dateSeparator;
}

// "dd/mm/aaaa": the pattern as a hint for an empty editor.
QString patternHint()
{
    const FormatSettings &fs = FormatSettings::global();
    const bool portuguese = fs.locale.language() == QLocale::Portuguese;
    QString hint;
    // With the pattern "dd/MM/yyyy" in Portuguese, this gives "dd/mm/aaaa". Quote characters are
    // dropped and every other character is copied.
    for (QChar c : fs.shortDateFormat) {
        if (c == QLatin1Char('M'))
            hint += QLatin1Char('m');
        else if (c == QLatin1Char('y'))
            hint += portuguese ? QLatin1Char('a') : QLatin1Char('y');
        else if (c == QLatin1Char('\''))
            continue;
        else
            hint += c;
    }
    return hint;
}

} // namespace

DateEdit::DateEdit(DataSource *source, Field field, QWidget *parent)
    : BoundLineEdit(source, field, parent)
{
    // The trailing drop-down icon opens the calendar, just as Alt+Down or F4 does.
    m_dropDown = addAction(Look::icon(QStringLiteral("dropdown")), QLineEdit::TrailingPosition);
    m_dropDown->setObjectName(QStringLiteral("dropDown"));
    m_dropDown->setToolTip(QStringLiteral("Calendário (Alt+Seta para baixo)"));
    connect(m_dropDown, &QAction::triggered, this, &DateEdit::showCalendar);
    // The field's value is shown as soon as the editor is made.
    refresh();
}

QString DateEdit::displayFor(bool) const
{
    // The same short date is shown whether or not the editor has the focus.
    return Format::shortDate(dataSet()->asDate(), FormatSettings::global());
}

bool DateEdit::acceptsText(const QString &text) const
{
    // Blank text is accepted and means "no date".
    return text.trimmed().isEmpty() || Format::parseDate(text, FormatSettings::global()).has_value();
}

void DateEdit::writeField(const QString &text)
{
    RecordSet *rs = dataSet();
    // Blank text clears the field instead of storing a date.
    if (text.trimmed().isEmpty())
        rs->clearField(field());
    else
        rs->setDate(*Format::parseDate(text, FormatSettings::global()));
}

QString DateEdit::refusalMessage() const
{
    return QStringLiteral("Data Inválida");
}

bool DateEdit::fitsPattern(const QString &text)
{
    const std::vector<int> parts = patternParts();
    const QStringList pieces = text.split(FormatSettings::global().dateSeparator);
    // More digit groups than the pattern has parts can never become a date.
    if (pieces.size() > int(parts.size()))
        return false;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        // With parts {2,2,4}: "12/5" fits, and "12/" fits because only the last group may be
        // empty. "123" fails since its group is longer than 2, and "12//5" fails on its empty
        // middle group.
        if (piece.size() > parts[size_t(i)] || (piece.isEmpty() && i + 1 < pieces.size()))
            return false;
        for (QChar c : piece) {
            if (!c.isDigit())
                return false;
        }
    }
    return true;
}

bool DateEdit::acceptInsertion(QString &text) const
{
    const QChar separator = FormatSettings::global().dateSeparator;
    // Separator keys are rewritten in place, so the check below and the inserted text both use the
    // locale's separator.
    for (QChar &c : text) {
        if (isSeparatorKey(c))
            c = separator;
    }
    const QString after = textAfterInsert(text);
    if (!fitsPattern(after))
        return false;
    // A digit that fills its part at the end of the text brings the separator along.
    const bool atEnd = !hasSelectedText() && cursorPosition() == this->text().size();
    // With parts {2,2,4}, typing "2" after "1" gives "12", and the separator is appended to make
    // "12/". Typing into the year group never appends one, because its index 2 is the last part.
    if (atEnd && text.size() == 1 && text.at(0).isDigit()) {
        const std::vector<int> parts = patternParts();
        const QStringList pieces = after.split(separator);
        const int i = int(pieces.size()) - 1;
        if (i + 1 < int(parts.size()) && pieces.last().size() == parts[size_t(i)])
            text += separator;
    }
    return true;
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down, or F4 with no modifier, opens the calendar instead of reaching the line edit.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))
        || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        showCalendar();
        event->accept();
        return;
    }
    // Typing the separator where it already stands steps over it.
    const QString typed = event->text();
    // For example, in "12/05/2024" with the cursor just before a '/', typing '-' moves past the
    // '/' and inserts nothing.
    if (!isReadOnly() && typed.size() == 1 && isSeparatorKey(typed.at(0)) && !hasSelectedText()
        && cursorPosition() < text().size() && text().at(cursorPosition()) == FormatSettings::global().dateSeparator) {
        cursorForward(false);
        event->accept();
        return;
    }
    BoundLineEdit::keyPressEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    // The pattern hint appears only in an editor that can be typed into.
    setPlaceholderText(isReadOnly() ? QString() : patternHint());
    BoundLineEdit::focusInEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    // When the focus goes to the calendar popup or to another window, the hint stays, since the
    // focus is expected back.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        setPlaceholderText(QString());
    BoundLineEdit::focusOutEvent(event);
}

void DateEdit::showCalendar()
{
    // A read-only editor, such as a derived one, never opens the calendar.
    if (isReadOnly())
        return;
    // The calendar works for this editor: whoever had the focus passes its value first.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // The popup is made on first use, as a child of this editor, and is reused afterwards.
    if (!m_popup) {
        m_popup = new CalendarPopup(this);
        connect(m_popup, &CalendarPopup::datePicked, this, &DateEdit::onPicked);
    }
    // Text that does not parse opens the calendar on today.
    const auto current = Format::parseDate(text(), FormatSettings::global());
    m_popup->showBelow(this, current ? *current : QDate());
}

void DateEdit::onPicked(const QDate &date)
{
    // setUserText takes the path of a change the user makes, so the record set is put into edit
    // state. Limpar's invalid date empties the text.
    setUserText(date.isValid() ? Format::shortDate(date, FormatSettings::global()) : QString());
    setFocus(Qt::PopupFocusReason);
}
