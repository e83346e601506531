// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/OtherProgram.h"
#include "widgets/MessageBox.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class QWidget;
class TfrmCalc;

// A data folder of its own (setDataLocationForTests) for every test, a second
// connection to its calc.db that plays another program (OtherProgram), and message boxes answered by the
// test: each box is recorded and answered from the queue, or with its
// escape button (its first button when it has none) once the queue is empty.
class CalcWindowFixture final : public OtherProgram {
public:
    CalcWindowFixture();
    ~CalcWindowFixture();
    CalcWindowFixture(const CalcWindowFixture &) = delete;
    CalcWindowFixture &operator=(const CalcWindowFixture &) = delete;

    QString dataHome() const { return m_home.path(); }
    QString databasePath() const;

    // Creates the data folder and a fresh seeded calc.db in it.
    void seed();
    // A new cost window, shown and active, as the main window opens it.
    std::unique_ptr<TfrmCalc> openWindow();

    QList<MessageRequest> messages;
    QList<int> answers;

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

// Keys go where the user's keys go: to the widget that has the focus.
void typeKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void typeText(const QString &text);
QWidget *focused();
QString focusedName();
