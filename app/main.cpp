// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/ufrmPrincipal.h"

int main(int argc, char *argv[])
{
    // Built before any widget; exec() returns the status endOnRequest passes to exit().
    Application application(argc, argv);
    TfrmPrincipal frmPrincipal;
    frmPrincipal.showAsMainWindow();
    return application.exec();
}
