#include "app/Application.h"
#include "app/ufrmPrincipal.h"

#include <QGuiApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    TfrmPrincipal frmPrincipal;
    // The screen's size first, so that it fills the screen even where no
    // window manager carries out the maximised state.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frmPrincipal.setGeometry(screen->availableGeometry());
    frmPrincipal.showMaximized();
    return application.exec();
}
