// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/BoundLineEdit.h"

class CalendarPopup;
class QAction;

// The date editor: the short date of the locale, typing guided by the
// locale's pattern, and a drop-down month calendar.
class DateEdit final : public BoundLineEdit {
    Q_OBJECT
public:
    DateEdit(DataSource *source, Field field, QWidget *parent = nullptr);

    void showCalendar();
    CalendarPopup *calendarPopup() const { return m_popup; }
    QAction *dropDownAction() const { return m_dropDown; }

    // Whether a text can still grow into a date of the pattern: digit groups
    // no longer than the pattern's, split by the locale's separator.
    static bool fitsPattern(const QString &text);

protected:
    QString displayFor(bool focused) const override;
    bool acceptsText(const QString &text) const override;
    void writeField(const QString &text) override;
    QString refusalMessage() const override;
    bool acceptInsertion(QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void onPicked(const QDate &date);

    CalendarPopup *m_popup = nullptr;
    QAction *m_dropDown = nullptr;
};
