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
};
