#include "app/Application.h"

#include "ui/FailureHandler.h"
#include "ui/Look.h"
#include "ui/QtTranslations.h"

#include <QStyleFactory>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("programa-custos"));
    // No display name: Qt would append it to every window's caption, and each
    // window shows exactly its own ("Consulta", not "Consulta — ...").
    installQtTranslations();
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(fusion);
    setFont(Look::verdana(11));
    Look::initResources();
    setWindowIcon(Look::icon(QStringLiteral("calculo")));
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
