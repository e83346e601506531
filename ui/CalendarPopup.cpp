// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CalendarPopup.h"

#include "format/FormatSettings.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// A Qt::Popup frame is a top-level window that Qt closes when the user clicks outside it. The
// calendar and both buttons are children of this frame and are deleted with it.
CalendarPopup::CalendarPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_calendar(new QCalendarWidget(this))
    , m_today(new QPushButton(QStringLiteral("Hoje"), this))
    , m_clear(new QPushButton(QStringLiteral("Limpar"), this))
{
    setObjectName(QStringLiteral("calendarPopup"));
    setFrameShape(QFrame::StyledPanel);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    const QLocale &locale = FormatSettings::global().locale;
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setLocale(locale);
    m_calendar->setFirstDayOfWeek(locale.firstDayOfWeek());
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_today->setObjectName(QStringLiteral("btnHoje"));
    m_clear->setObjectName(QStringLiteral("btnLimpar"));
    // With TabFocus only, a mouse click on a button does not take the focus off the calendar; only
    // Tab reaches the buttons.
    for (QPushButton *b : {m_today, m_clear}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_today);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);

    // A single click on a day, and Enter or a double-click on it, both close the popup with that
    // day.
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarPopup::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &CalendarPopup::pick);
    connect(m_today, &QPushButton::clicked, this, [this] { pick(QDate::currentDate()); });
    // Limpar passes a default-constructed, invalid QDate, which the receiver takes as "no date".
    connect(m_clear, &QPushButton::clicked, this, [this] { pick(QDate()); });
}

void CalendarPopup::showBelow(QWidget *editor, const QDate &current)
{
    // An editor without a valid date opens on today's month, with today selected.
    const QDate shown = current.isValid() ? current : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    // The popup must take its final size before width() and height() are read for the placement
    // below.
    adjustSize();

    // Right edges line up and the top sits on the editor's bottom edge: an editor 200 px wide with
    // a popup 250 px wide puts the popup 50 px to the left of the editor.
    QPoint at = editor->mapToGlobal(QPoint(editor->width() - width(), editor->height()));
    if (const QScreen *screen = editor->screen()) {
        const QRect area = screen->availableGeometry();
        // When the popup would run past the bottom of the usable screen area, it opens above the
        // editor instead.
        if (at.y() + height() > area.bottom())
            at.setY(editor->mapToGlobal(QPoint(0, 0)).y() - height());
        // std::max keeps the clamp's upper bound from falling below the lower one. A popup wider
        // than the screen therefore starts at the screen's left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    show();
    // With the focus on the calendar, the arrow keys move the selected day at once.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::pick(const QDate &date)
{
    // Hiding before the signal lets the receiver take the focus back from a popup that is already
    // closed.
    hide();
    emit datePicked(date);
}
