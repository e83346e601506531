#include "ui/BackupStatus.h"

#include "store/DailyBackup.h"

#include <QDir>

BackupStatus::BackupStatus(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("lblCopia"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hide();
}

QString BackupStatus::failureText(const QString &problem)
{
    return QStringLiteral("Cópia de segurança de hoje não feita: %1. Nova tentativa na próxima abertura.")
        .arg(problem);
}

void BackupStatus::start(const QString &dataFolder, const QDate &today)
{
    if (FBackup)
        return;
    FBackup = new DailyBackup(dataFolder, today, this);
    connect(FBackup, &DailyBackup::finished, this, &BackupStatus::DailyBackupFinished);
    FBackup->start();
}

void BackupStatus::DailyBackupFinished(const QString &problem)
{
    setText(problem.isEmpty() ? QString() : failureText(problem));
    setToolTip(problem.isEmpty() ? QString()
                                 : QStringLiteral("Pasta das cópias: %1")
                                       .arg(QDir::toNativeSeparators(FBackup->copiesFolder())));
    setVisible(!problem.isEmpty());
}
