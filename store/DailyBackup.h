// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/BackupCopy.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CopyCheck;
class QThread;
class QTimer;

// Where the copies of calc.db live and what they are called.
namespace Backup {

// How many daily copies are kept.
constexpr int Kept = 30;

// The copies' folder inside the data folder: "<data folder>copias/".
QString folder(const QString &dataFolder);
// "calc-AAAA-MM-DD.db"
QString dailyName(const QDate &day);
// "antes-de-restaurar-AAAA-MM-DD-hhmmss.db"
QString beforeRestoreName(const QDateTime &at);
// The day of a daily copy's name; invalid for any other name.
QDate dayOfDailyName(const QString &fileName);

// Removes the oldest daily copies so that `keep` remain; today's is never
// removed, even if the clock was set back. Other files are left alone.
// Returns the names removed.
QStringList prune(const QString &copiesFolder, const QDate &today, int keep = Kept);

// Removes the temporary files that an interrupted copy or restore left in the
// data folder and its copies' folder; those that a running copy of the
// program is still writing stay.
void removeLeftovers(const QString &dataFolder);

} // namespace Backup

// Today's copy of calc.db: made once per day, the first time the cost window
// opens on a sound database, into copias/calc-AAAA-MM-DD.db. The copy runs
// in small steps from the event loop, so that the window shows and answers at
// once; its check runs on a thread of its own (it reads the whole copy), and
// only the rename comes back to the event loop. Only when it has succeeded
// are the copies beyond the last 30 removed.
// A failure changes nothing else: it is reported through finished() and the
// next opening tries again, since today's copy is still missing.
class DailyBackup final : public QObject {
    Q_OBJECT
public:
    DailyBackup(QString dataFolder, QDate today, QObject *parent = nullptr);
    ~DailyBackup() override;

    // Tests choose a VFS of their own; empty means the default one.
    void setVfsName(const QByteArray &name) { m_vfs = name; }
    // Pages copied per turn of the event loop.
    void setPagesPerStep(int pages) { m_pagesPerStep = pages; }
    // With the shop's server, today's copy is of the server's records:
    // `maker(target)` writes it as a calc.db and returns "" or why not. It
    // runs on a thread of its own, so that the window answers meanwhile.
    using Maker = std::function<QString(const QString &target)>;
    void setMaker(Maker maker) { m_maker = std::move(maker); }

    QString copiesFolder() const;
    QString todaysCopy() const;
    // True when today's copy does not exist yet.
    bool due() const;

    // Clears what killed copies and restores left, then starts the copy if
    // due; the steps then run from the event loop. finished() follows in
    // any case, also when nothing was due.
    void start();
    // Clears leftovers as start() does and makes the copy if due, at once. Returns the empty string when today's
    // copy exists afterwards, else why it could not be made.
    QString runNow();
    bool running() const { return m_copy != nullptr || m_thread != nullptr; }
    // True while the finished copy is being checked, apart from the event loop.
    bool checking() const;

signals:
    // `problem` is empty when today's copy exists.
    void finished(const QString &problem);

private:
    QString m_dataFolder;
    QDate m_today;
    QByteArray m_vfs;
    int m_pagesPerStep = 512;
    std::unique_ptr<BackupCopy> m_copy;
    std::unique_ptr<CopyCheck> m_check;
    QTimer *m_timer = nullptr;
    Maker m_maker;
    QThread *m_thread = nullptr;

    QString prepare();
    void stepOnce();
    void copyChecked(const QString &problem);
    QString conclude();
    void made(const QString &problem);
};
