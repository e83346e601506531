// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SearchEdit.h"

#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "ui/DataSource.h"
#include "ui/RecordGridModel.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <exception>

SearchEdit::SearchEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &SearchEdit::search);
}

void SearchEdit::setDataSource(DataSource *dataSource)
{
    if (m_dataSource == dataSource)
        return;
    if (m_dataSource)
        disconnect(m_dataSource->dataSet(), nullptr, this, nullptr);
    m_dataSource = dataSource;
    if (RecordSet *rs = records()) {
        connect(rs, &RecordSet::currentChanged, this, &SearchEdit::showCurrentValue);
        connect(rs, &RecordSet::listReset, this, &SearchEdit::showCurrentValue);
        connect(rs, &RecordSet::stateChanged, this, &SearchEdit::showCurrentValue);
        connect(rs, &RecordSet::fieldChanged, this, [this](Field f) {
            if (fieldName(f).compare(m_searchField, Qt::CaseInsensitive) == 0)
                showCurrentValue();
        });
    }
    showCurrentValue();
}

void SearchEdit::setSearchField(const QString &fieldName)
{
    m_searchField = fieldName;
    showCurrentValue();
}

RecordSet *SearchEdit::records() const
{
    return m_dataSource ? m_dataSource->dataSet() : nullptr;
}

QString SearchEdit::currentValue() const
{
    RecordSet *rs = records();
    const auto field = fieldByName(m_searchField);
    if (!rs || !field || !rs->active() || (rs->recNo() < 0 && !rs->isEditing()))
        return QString();
    return RecordGridModel::displayText(rs->current(), *field, FormatSettings::global());
}

void SearchEdit::showCurrentValue()
{
    // With the focus the box holds what the user is typing.
    if (hasFocus())
        return;
    setText(currentValue());
    setCursorPosition(0);
}

void SearchEdit::search(const QString &text)
{
    RecordSet *rs = records();
    const auto field = fieldByName(m_searchField);
    if (!rs || !field)
        return;
    bool found = false;
    try {
        found = rs->locate(*field, text);
    } catch (const std::exception &) {
        // A search reports nothing: a failure is no match.
        found = false;
    }
    if (!found)
        return;
    // The whole value in the record's own spelling; the caret after what was
    // typed, the completed rest selected so that the next key replaces it.
    const QString value = currentValue();
    const int typed = int(std::min(text.size(), value.size()));
    setText(value);
    setSelection(int(value.size()), typed - int(value.size()));
    emit recordFound();
}

void SearchEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Coming back to the window or from a menu is no new search.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // The cleared text is searched like any other: it finds nothing, but
    // ends a pending edit by the record set's rule.
    setText(QString());
    search(QString());
}

void SearchEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    showCurrentValue();
}

void SearchEdit::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() != Qt::Key_Backspace || mods != Qt::NoModifier || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Backspace takes one more character on the left into the selection and
    // deletes it all: after a completion that is the completed part together
    // with the last typed character.
    int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (start > 0)
        --start;
    event->accept();
    if (start == end)
        return;
    QString shorter = text();
    shorter.remove(start, end - start);
    setText(shorter);
    setCursorPosition(start);
    search(shorter);
}
