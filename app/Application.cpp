// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "ProgramVersion.h"
#include "platform/QuitRequest.h"
#include "ui/QtTranslations.h"
#include "ui/WriteFailureText.h"
#include "ui/ufrmCalc.h"
#include "widgets/FailureHandler.h"
#include "widgets/Look.h"

#include <QSessionManager>
#include <QStyleFactory>

#include <cstdio>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("programa-custos"));
    // Lets Wayland desktops match the windows to the menu entry and its icon.
    setDesktopFileName(QStringLiteral(PC_APP_ID));
    // No display name: Qt would append it to every window's caption, and each
    // window shows exactly its own ("Consulta", not "Consulta — ...").
    installQtTranslations();
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(fusion);
    setFont(Look::verdana(11));
    setWindowIcon(Look::icon(QStringLiteral("programa")));
    Platform::onQuitRequest([this] { endOnRequest(); });
    // Logoff and shutdown reach a windowed program as the session's request
    // to save its data (on Windows it gets no console events): the same
    // quit path, without boxes, since the session may not wait for a user.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { endOnRequest(); });
}

int Application::endOnRequest()
{
    int lost = 0;
    for (QWidget *widget : allWidgets()) {
        auto *frmCalc = qobject_cast<TfrmCalc *>(widget);
        if (!frmCalc)
            continue;
        for (const WriteFailure &change : frmCalc->finishForQuit()) {
            ++lost;
            const QString line = QStringLiteral("Programa de Custos: alteração perdida ao encerrar: %1: %2\n")
                                     .arg(WriteFailureText::change(change), WriteFailureText::reason(change));
            std::fputs(line.toLocal8Bit().constData(), stderr);
        }
    }
    std::fflush(stderr);
    const int status = lost > 0 ? 1 : 0;
    // Ends every event loop, the cost window's modal one included.
    exit(status);
    return status;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Failure::reportCurrent();
        return false;
    }
}
