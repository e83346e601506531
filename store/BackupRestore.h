// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One file of the copies' folder, as the restore dialog lists it.
struct CopyInfo final {
    enum class Kind { Daily,
                      BeforeRestore,
                      Other };
    enum class Condition { Sound,
                           Damaged,
                           NotCalc };

    QString path;
    QString fileName;
    Kind kind = Kind::Other;
    // The day of a daily copy, the moment of a "before restoring" copy, the
    // modification time of any other file.
    QDateTime when;
    bool showsTime = false; // whether `when` carries a time of day worth showing
    qint64 records = -1;    // -1 when the file could not be read
    Condition condition = Condition::Damaged;
    QString problem; // why it cannot be restored, for the user

    bool restorable() const { return condition == Condition::Sound; }
};

namespace Backup {

// What a copy holds, from a quick look: it opens, has table calc, and its
// rows can be counted. The full check is made before restoring.
CopyInfo inspect(const QString &path, const QByteArray &vfs = {});

// Every ".db" file of the copies' folder, newest first; the temporary files
// of copies ("….parcial") never.
QList<CopyInfo> listCopies(const QString &copiesFolder, const QByteArray &vfs = {});

// Puts the copy at `copyPath` in the place of calc.db in `dataFolder`:
// 1. the copy must pass integrity_check and hold table calc with every
//    column the program reads;
// 2. calc.db must be free: refused while another program holds a lock on
//    it; a journal of a crash is rolled back and a write-ahead log folded
//    in first, and a leftover journal the engine would not play is removed;
// 3. the current calc.db, if any, is copied first to
//    copias/antes-de-restaurar-AAAA-MM-DD-hhmmss.db;
// 4. calc.db is replaced in one rename of a checked temporary file, which
//    has the replaced calc.db's permissions.
// Returns the path of the "before" copy (empty when there was no calc.db).
// Throws AppError with the text for the user; calc.db is then unchanged.
// Only while no cost window has calc.db open.
QString restoreCopy(const QString &copyPath, const QString &dataFolder,
                    const QDateTime &now = QDateTime::currentDateTime(), const QByteArray &vfs = {});

} // namespace Backup
