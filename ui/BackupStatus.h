// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QLabel>

#include <functional>

class DailyBackup;

// The cost window's discreet line about today's copy of calc.db: hidden
// while all is well, a short note when the copy could not be made. It owns
// the copy, which runs in steps after the window is shown and stops, leaving
// no file behind, if the window closes first.
class BackupStatus final : public QLabel {
    Q_OBJECT
public:
    explicit BackupStatus(QWidget *parent = nullptr);

    // Starts today's copy of calc.db in `dataFolder` if it is due.
    // With `maker`, the copy is the server's records (DailyBackup::setMaker).
    void start(const QString &dataFolder, const QDate &today = QDate::currentDate(),
               const std::function<QString(const QString &)> &maker = {});
    DailyBackup *backup() const { return FBackup; }

    static QString failureText(const QString &problem);

private:
    DailyBackup *FBackup = nullptr;

    void DailyBackupFinished(const QString &problem);
};
