// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/CalcWindowFixture.h"

#include "format/FormatSettings.h"
#include "store/CalcSchema.h"
#include "tests/support/DataLocation.h"
#include "ui/ufrmCalc.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <sqlite3.h>

// The old XDG_DATA_HOME is saved to restore the data location afterwards; the second connection
// gets its path now but opens on first use, after seed().
CalcWindowFixture::CalcWindowFixture()
    : m_oldHome(qgetenv("XDG_DATA_HOME"))
{
    setOtherPath(databasePath());
    FormatSettings::setGlobal(FormatSettings::brazilian());
    setDataLocationForTests(m_home.path());
    MessageBox::setHook([this](const MessageRequest &request) {
        messages.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        // Queued answers come first; after that the escape button, or 0 when escapeButton is
        // negative.
        return request.escapeButton >= 0 ? request.escapeButton : 0;
    });
}

CalcWindowFixture::~CalcWindowFixture()
{
    // The hook captures this, so it is removed before the fixture goes.
    MessageBox::setHook({});
    closeOther();
    // The saved value is restored even when it was empty.
    setDataLocationForTests(QString::fromLocal8Bit(m_oldHome));
}

QString CalcWindowFixture::databasePath() const
{
    return m_home.path() + QStringLiteral("/tavrelun/calc.db");
}

void CalcWindowFixture::seed()
{
    QDir().mkpath(m_home.path() + QStringLiteral("/tavrelun"));
    const std::string error = CalcSchema::createSeedDatabase(databasePath().toUtf8().constData());
    if (!error.empty())
        qFatal("cannot seed: %s", error.c_str());
}

std::unique_ptr<TfrmCalc> CalcWindowFixture::openWindow()
{
    auto window = std::make_unique<TfrmCalc>();
    window->show();
    QApplication::setActiveWindow(window.get());
    // A window that never becomes active is only warned about; the test runs on.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the cost window did not become active");
    return window;
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

QString focusedName()
{
    return focused() ? focused()->objectName() : QString();
}

void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // With nothing focused, keys go to the active window.
    QWidget *target = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}

void typeText(const QString &text)
{
    QWidget *target = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClicks(target, text);
}
