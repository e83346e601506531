// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The application object. Its notify() is the program's default failure
// handler: a failure that reaches the event loop is shown in the error box
// and the program goes on.
class Application final : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The system asks the program to end (a signal, or the session's request
    // to save at logoff or shutdown): the
    // open cost window sends its pending changes once more, what still
    // fails is written to standard error with its records, and the event
    // loops end with status 1 if anything was lost, else 0. Returns that status.
    int endOnRequest();
};
