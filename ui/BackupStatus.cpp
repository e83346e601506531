// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/BackupStatus.h"

#include "store/DailyBackup.h"

#include <QDir>
#include <QTextDocument>

BackupStatus::BackupStatus(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("lblCopia"));
    setWordWrap(true);
    // The reason may quote a path or the system's words; none of it is markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hide();
}

QString BackupStatus::failureText(const QString &problem)
{
    return QStringLiteral("Cópia de segurança de hoje não feita: %1. Nova tentativa na próxima abertura.")
        .arg(problem);
}

void BackupStatus::start(const QString &dataFolder, const QDate &today,
                         const std::function<QString(const QString &)> &maker)
{
    if (FBackup)
        return;
    FBackup = new DailyBackup(dataFolder, today, this);
    FBackup->setMaker(maker);
    connect(FBackup, &DailyBackup::finished, this, &BackupStatus::DailyBackupFinished);
    FBackup->start();
}

void BackupStatus::DailyBackupFinished(const QString &problem)
{
    setText(problem.isEmpty() ? QString() : failureText(problem));
    // A tool tip takes markup when it looks like some; the folder's name
    // is shown as it is.
    setToolTip(problem.isEmpty() ? QString()
                                 : Qt::convertFromPlainText(QStringLiteral("Pasta das cópias: %1")
                                                                .arg(QDir::toNativeSeparators(FBackup->copiesFolder())),
                                                            Qt::WhiteSpaceNoWrap));
    setVisible(!problem.isEmpty());
}
