// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/CostRecord.h"
#include "ui/DataSource.h"

#include <QLineEdit>
#include <QPointer>

class RecordSet;

// A one-line editor bound to one field of the current record through the
// data link. It shows the field, begins the edit on the first change the
// user makes, and passes the typed text to the field on leaving, on Enter
// (where the kind of editor wants it) and before every save.
class BoundLineEdit : public QLineEdit, public BoundEditor {
    Q_OBJECT
public:
    BoundLineEdit(DataSource *source, Field field, QWidget *parent = nullptr);
    ~BoundLineEdit() override;

    Field field() const { return m_field; }
    DataSource *dataSource() const { return m_source; }
    RecordSet *dataSet() const;

    // Derived editors show a computed field: read-only, tooltip background,
    // reachable by a mouse click only.
    void setDerived(bool derived);
    bool isDerived() const { return m_derived; }

    // Holds typed text that has not been passed to the field yet.
    bool isDirty() const { return m_dirty; }

    // Passes typed text; on a refused text tells the user, takes the focus
    // back with the text selected and throws AbortError.
    void commitText() override;

    // Shows the field's value afresh, dropping typed text.
    void refresh();

signals:
    // Right after a typed value went into the field.
    void valuePassed();

protected:
    // The field's value as the editor shows it; only called for a non-null field.
    virtual QString displayFor(bool focused) const = 0;
    // Whether the text may be passed.
    virtual bool acceptsText(const QString &text) const = 0;
    // Writes an accepted text into the field.
    virtual void writeField(const QString &text) = 0;
    // The message for a refused text.
    virtual QString refusalMessage() const = 0;
    // Enter passes the value (numbers and dates) or does nothing (texts).
    virtual bool passesOnEnter() const { return true; }
    // Checks text about to be typed or pasted at the cursor and may rewrite
    // it; false refuses it with a beep.
    virtual bool acceptInsertion(QString &text) const;

    // Types or pastes text at the cursor as the user would.
    void insertTyped(const QString &text);
    // The text as it would read after inserting at the cursor.
    QString textAfterInsert(const QString &insertion) const;

    // Puts the record set into edit state before a change the user makes;
    // false when the record set cannot be edited.
    bool beginChange();
    // A change made by the user outside the keyboard path (calendar, paste).
    void setUserText(const QString &text);
    // Passes typed text. False after the user has been told of a refusal.
    bool passValue();
    void tellRefusal();

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showText(const QString &text);
    // The field by its display format, unless typed text is waiting.
    void showUnfocused();
    void onTextChanged();
    void onTextEdited();
    void updateAccess();
    bool changesText(QKeyEvent *event) const;

    QPointer<DataSource> m_source;
    Field m_field;
    bool m_derived = false;
    bool m_dirty = false;
    bool m_settingText = false;
};
