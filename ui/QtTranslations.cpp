// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

bool installQtTranslations()
{
    // Once a translator is installed, later calls return true without loading again. A failed
    // attempt leaves the pointer null, so a later call tries once more.
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    // Parenting the translator to the application object keeps an installed one alive. One that
    // loads nothing is deleted below.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Qt's own folder first; a deployed program may carry them beside it.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &folder : folders) {
        if (translator->load(QStringLiteral("qtbase_pt_BR"), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}
