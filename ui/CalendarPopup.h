// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QFrame>

class QCalendarWidget;
class QPushButton;

// The date editor's drop-down: a month calendar and the buttons "Hoje" and
// "Limpar". Picking a day, or one of the buttons, closes it with a date
// (an invalid date for "Limpar").
class CalendarPopup final : public QFrame {
    Q_OBJECT
public:
    explicit CalendarPopup(QWidget *parent = nullptr);

    void showBelow(QWidget *editor, const QDate &current);
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    void datePicked(const QDate &date);

private:
    void pick(const QDate &date);

    QCalendarWidget *m_calendar;
    QPushButton *m_today;
    QPushButton *m_clear;
};
