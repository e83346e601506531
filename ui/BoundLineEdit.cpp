// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/BoundLineEdit.h"

#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "widgets/FailureHandler.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>

// Registers with the data source and then follows its record set. A new current record or a reset
// list refreshes the text, a field change refreshes it only when the field is m_field, and a state
// change reruns updateAccess.
BoundLineEdit::BoundLineEdit(DataSource *source, Field field, QWidget *parent)
    : QLineEdit(parent)
    , m_source(source)
    , m_field(field)
{
    // Drops are refused, so text arrives only through keys, paste and the menu, and each of these
    // begins the edit first.
    setAcceptDrops(false);
    m_source->registerEditor(this);
    RecordSet *rs = m_source->dataSet();
    connect(rs, &RecordSet::currentChanged, this, &BoundLineEdit::refresh);
    connect(rs, &RecordSet::listReset, this, &BoundLineEdit::refresh);
    connect(rs, &RecordSet::fieldChanged, this, [this](Field f) {
        if (f == m_field)
            refresh();
    });
    connect(rs, &RecordSet::stateChanged, this, &BoundLineEdit::updateAccess);
    connect(this, &QLineEdit::textChanged, this, &BoundLineEdit::onTextChanged);
    connect(this, &QLineEdit::textEdited, this, &BoundLineEdit::onTextEdited);
    updateAccess();
}

// m_source is checked before the editor unregisters itself from it.
BoundLineEdit::~BoundLineEdit()
{
    if (m_source)
        m_source->unregisterEditor(this);
}

RecordSet *BoundLineEdit::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

// A derived editor is read-only and takes the focus only by click, so Tab skips it. Style sheets
// read the "derived" property only on repolish, which is why unpolish and polish follow.
void BoundLineEdit::setDerived(bool derived)
{
    m_derived = derived;
    setProperty("derived", derived);
    setFocusPolicy(derived ? Qt::ClickFocus : Qt::StrongFocus);
    updateAccess();
    // The style sheet picks the tooltip background by this property.
    style()->unpolish(this);
    style()->polish(this);
}

// Read-only when the editor is derived, when there is no record set, or when the set is not
// active.
void BoundLineEdit::updateAccess()
{
    RecordSet *rs = dataSet();
    setReadOnly(m_derived || !rs || !rs->active());
}

// Text is set only when it differs, so textChanged does not fire for nothing. m_settingText marks
// the change as the program's own, so onTextChanged does not flag the editor as dirty.
void BoundLineEdit::showText(const QString &text)
{
    if (text == this->text())
        return;
    m_settingText = true;
    setText(text);
    m_settingText = false;
}

// Discards unsaved typing and shows the field: empty when the field is null, otherwise displayFor
// with the current focus. A focused editor may thus show a different form from an unfocused one.
void BoundLineEdit::refresh()
{
    m_dirty = false;
    RecordSet *rs = dataSet();
    const QString shown = (!rs || rs->isNull(m_field)) ? QString() : displayFor(hasFocus());
    const bool changed = shown != text();
    showText(shown);
    // A focused editor showing a new value keeps it ready to be typed over.
    if (changed && hasFocus())
        selectAll();
}

void BoundLineEdit::onTextChanged()
{
    if (!m_settingText)
        m_dirty = true;
}

// A key the key handler did not route, such as an input-method commit, lands here after the text
// has already changed.
void BoundLineEdit::onTextEdited()
{
    // Safety net for a change that came by a way the key handling did not
    // see: begin the edit now and keep what the user made.
    RecordSet *rs = dataSet();
    if (!rs || !rs->active() || rs->isEditing())
        return;
    const QString typed = text();
    // The text and cursor are saved because edit() can refresh the editor through the record set's
    // signals and overwrite what was typed. They are restored if that happens.
    const int cursor = cursorPosition();
    if (!beginChange())
        return;
    if (text() != typed) {
        setText(typed);
        setCursorPosition(cursor);
    }
    m_dirty = true;
}

// Returns whether the set is in edit state afterwards. A throw from edit() is reported in a box
// and the change is refused.
bool BoundLineEdit::beginChange()
{
    RecordSet *rs = dataSet();
    if (m_derived || !rs || !rs->active())
        return false;
    if (rs->isEditing())
        return true;
    try {
        rs->edit();
    } catch (...) {
        Failure::reportCurrent(window());
        return false;
    }
    // The state is read again rather than assumed, since edit() may return without entering edit
    // state.
    return rs->isEditing();
}

void BoundLineEdit::setUserText(const QString &text)
{
    if (!beginChange())
        return;
    setText(text);
    m_dirty = true;
}

// Accepts every insertion as it is. The reference parameter lets a check rewrite the text before
// insertTyped inserts it.
bool BoundLineEdit::acceptInsertion(QString &) const
{
    return true;
}

// Returns the text an insertion would leave. With "abcd", the cursor at 2 and "X" inserted, the
// result is "abXcd"; a selection is replaced instead.
QString BoundLineEdit::textAfterInsert(const QString &insertion) const
{
    QString t = text();
    if (hasSelectedText()) {
        const int start = selectionStart();
        t.replace(start, selectedText().size(), insertion);
    } else {
        t.insert(cursorPosition(), insertion);
    }
    return t;
}

void BoundLineEdit::insertTyped(const QString &raw)
{
    if (isReadOnly())
        return;
    QString t = raw;
    // The editor holds a single line, so line breaks become spaces. Pasted "a\r\nb" becomes "a
    // b", with two spaces.
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // A refused insertion only beeps; the edit is not begun.
    if (!acceptInsertion(t)) {
        QApplication::beep();
        return;
    }
    if (!beginChange())
        return;
    insert(t);
    m_dirty = true;
}

// Writes the text only when the editor is dirty. Returns false only when acceptsText refuses the
// text, which stays dirty so the refusal can be told. With no active set, or when the edit cannot
// begin, nothing is written and true is returned.
bool BoundLineEdit::passValue()
{
    if (!m_dirty)
        return true;
    const QString typed = text();
    if (!acceptsText(typed))
        return false;
    RecordSet *rs = dataSet();
    if (!rs || !rs->active())
        return true;
    if (!rs->isEditing() && !beginChange())
        return true;
    // Cleared before the write, so the field's echo through refresh finds nothing unsaved.
    m_dirty = false;
    writeField(typed); // the field's echo refreshes the text
    emit valuePassed();
    return true;
}

// Shows the refusal message, then gives the focus back to this editor with its text selected for
// retyping.
void BoundLineEdit::tellRefusal()
{
    MessageBox::showError(window(), Failure::displayText(refusalMessage()));
    setFocus(Qt::OtherFocusReason);
    selectAll();
    // The editor that had the focus for a moment lost it to the box, which
    // it does not count as leaving; and the window may not be active again
    // yet, so taking the focus back tells it nothing either.
    for (BoundLineEdit *other : window()->findChildren<BoundLineEdit *>()) {
        // Every other editor without the focus goes back to its unfocused display, unless
        // showUnfocused finds it holding unsaved text.
        if (other != this && window()->focusWidget() != other)
            other->showUnfocused();
    }
}

void BoundLineEdit::showUnfocused()
{
    if (m_dirty)
        return;
    RecordSet *rs = dataSet();
    showText((!rs || rs->isNull(m_field)) ? QString() : displayFor(false));
}

// For callers that must pass the text before they act. A refusal is shown, and AbortError then
// ends the command without a second box, as the event-loop test shows for aborts.
void BoundLineEdit::commitText()
{
    if (!passValue()) {
        tellRefusal();
        throw AbortError();
    }
}

void BoundLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    RecordSet *rs = dataSet();
    // Unless the editor holds unsaved typing, it switches to the focused form of the value.
    if (!m_dirty) {
        const QString shown = (!rs || rs->isNull(m_field)) ? QString() : displayFor(true);
        showText(shown);
    }
    // Keyboard focus, such as Tab, selects all so that typing replaces the text. A mouse click
    // keeps the cursor where it landed, and a return from a popup or another window keeps the
    // selection it had.
    switch (event->reason()) {
    case Qt::MouseFocusReason: // the click places the cursor
    case Qt::PopupFocusReason: // back from the calendar or a menu
    case Qt::ActiveWindowFocusReason:
        break;
    default:
        selectAll();
        break;
    }
}

void BoundLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    switch (event->reason()) {
    case Qt::PopupFocusReason:
    case Qt::ActiveWindowFocusReason:
        // A menu, a popup or another window: the user has not left the editor.
        return;
    default:
        break;
    }
    // If passValue throws, the failure is reported and passed stays true, so the editor is still
    // shown unfocused.
    bool passed = true;
    try {
        passed = passValue();
    } catch (...) {
        Failure::reportCurrent(window());
    }
    if (!passed) {
        // Told once the focus change has finished, then the focus comes back.
        QTimer::singleShot(0, this, [this] {
            if (m_dirty)
                tellRefusal();
        });
        return;
    }
    showUnfocused();
}

// Tells whether an editing key will change the text, so that only such keys begin the edit. For
// example, Backspace at position 0 with no selection changes nothing and starts no edit. Delete
// with Ctrl or Alt counts as no change.
bool BoundLineEdit::changesText(QKeyEvent *event) const
{
    if (event == QKeySequence::Cut || event == QKeySequence::DeleteStartOfWord
        || event == QKeySequence::DeleteEndOfWord)
        return hasSelectedText() || !text().isEmpty();
    if (event == QKeySequence::Undo)
        return isUndoAvailable();
    if (event == QKeySequence::Redo)
        return isRedoAvailable();
    if (event == QKeySequence::DeleteEndOfLine || event == QKeySequence::DeleteCompleteLine)
        return !text().isEmpty();
    switch (event->key()) {
    case Qt::Key_Backspace:
        return hasSelectedText() || cursorPosition() > 0;
    case Qt::Key_Delete:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        return hasSelectedText() || cursorPosition() < text().size();
    default:
        return false;
    }
}

void BoundLineEdit::keyPressEvent(QKeyEvent *event)
{
    // When passesOnEnter says no, the key is ignored so the parent can handle it. Otherwise the
    // value is passed, any refusal is told, and the key is consumed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!passesOnEnter()) {
            event->ignore();
            return;
        }
        bool passed = true;
        try {
            passed = passValue();
        } catch (...) {
            Failure::reportCurrent(window());
        }
        if (!passed)
            tellRefusal();
        event->accept();
        return;
    }
    // A read-only editor leaves everything to QLineEdit, such as moving the cursor and copying.
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Paste goes through insertTyped, so it is cleaned, checked and begins the edit like typing.
    if (event == QKeySequence::Paste) {
        insertTyped(QApplication::clipboard()->text());
        event->accept();
        return;
    }
    const QString typed = event->text();
    // By code point: an emoji arrives as a surrogate pair, which is printable
    // as a whole though neither half is.
    const bool printable = !typed.isEmpty() && QChar::isPrint(typed.toUcs4().constFirst())
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    // Control and Meta combinations are left out of this path, so shortcuts do not type
    // characters.
    if (printable) {
        insertTyped(typed);
        event->accept();
        return;
    }
    // A key that would change the text when the edit cannot begin is swallowed, so the text stays
    // as it was.
    if (changesText(event) && !beginChange()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BoundLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The standard menu's paste, cut, delete, undo and redo actions are disconnected from
    // QLineEdit's own handlers. Their new handlers begin the edit first.
    QMenu *menu = createStandardContextMenu();
    // The menu is shown without blocking, so it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's editing commands begin the edit first, as typing does.
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            action->disconnect();
            connect(action, &QAction::triggered, this,
                    [this] { insertTyped(QApplication::clipboard()->text()); });
        } else if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-delete")
                   || name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this, name] {
                if (!beginChange())
                    return;
                if (name == QLatin1String("edit-cut"))
                    cut();
                else if (name == QLatin1String("edit-delete"))
                    del();
                else if (name == QLatin1String("edit-undo"))
                    undo();
                else
                    redo();
            });
        }
    }
    // Opened at the pointer; the function returns at once.
    menu->popup(event->globalPos());
}
