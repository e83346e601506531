// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackupRestore.h"

#include "store/BackupCopy.h"
#include "store/CalcSchemaCheck.h"
#include "store/DailyBackup.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace {

QString withSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QDateTime beforeRestoreMoment(const QString &fileName)
{
    static const QRegularExpression re(
        QStringLiteral("^antes-de-restaurar-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(?:-\\d+)?\\.db$"));
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return QDateTime();
    return QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// Keeps calc.db exactly as it is, bytes and all, when the engine cannot
// read it (a damaged file is what one restores from, after all).
bool copyFileAsIs(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QString temporary = to + BackupCopy::temporarySuffix();
    Platform::removeUnclaimed(temporary);
    Platform::FileClaim claim;
    if (!claim.create(temporary, from))
        return false;
    QFile out(temporary);
    bool written = out.open(QIODevice::WriteOnly | QIODevice::ExistingOnly);
    while (written && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        written = source.error() == QFileDevice::NoError && out.write(block) == block.size();
    }
    written = written && out.flush();
    out.close();
    if (!written || out.error() != QFileDevice::NoError || !QFile::rename(temporary, to)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

bool isHotLooking(const QString &journal)
{
    // The engine's own test: a journal whose first byte is not zero.
    QFile file(journal);
    char first = 0;
    return file.open(QIODevice::ReadOnly) && file.read(&first, 1) == 1 && first != 0;
}

enum class Settled { Ready,
                     InUse,
                     Unfinished };

// Brings calc.db to a state where it can be replaced by renaming: a journal
// left by a crash rolled back, a write-ahead log folded in. Only a lock that
// another program really holds stops the restore; a leftover journal that
// the engine would ignore (a zero-byte one of a program in TRUNCATE mode, a
// zeroed one of PERSIST mode) does not. A hot journal is rolled back by the
// engine as any reader would roll it back: that brings back calc.db's last
// committed state, which is what the "before" copy must keep. Refusing would
// leave the user stuck, since nobody else is coming to roll it back.
Settled settleJournal(const QString &database, const QByteArray &vfs)
{
    const QString journal = database + QStringLiteral("-journal");
    const QString wal = database + QStringLiteral("-wal");
    if (!QFileInfo::exists(database)) {
        // Beside no database, a journal or log belongs to none, and would
        // be played into the restored file.
        for (const QString &path : {journal, wal, database + QStringLiteral("-shm")})
            QFile::remove(path);
        return QFileInfo::exists(journal) || QFileInfo::exists(wal) ? Settled::Unfinished : Settled::Ready;
    }
    sqlite3 *db = nullptr;
    int rc = openSqliteFile(database, &db, SQLITE_OPEN_READWRITE, vfs);
    int locked = SQLITE_OK;
    if (rc == SQLITE_OK) {
        // Folds a write-ahead log in; needs every other connection gone.
        sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        // No busy timeout: a lock someone holds is met at once. Taking the
        // shared lock on the way rolls a hot journal back.
        locked = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (locked == SQLITE_OK) {
            // With the lock held no journal can be in use: one still there
            // is a leftover the engine found not hot.
            QFile::remove(journal);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close_v2(db);
    const int primary = (rc == SQLITE_OK ? locked : rc) & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || QFileInfo::exists(wal))
        return Settled::InUse;
    // A calc.db the engine cannot read (damaged) had its lock taken on the
    // way too; a journal that still looks hot could not be rolled back.
    if (QFileInfo::exists(journal) && isHotLooking(journal))
        return Settled::Unfinished;
    return Settled::Ready;
}

} // namespace

namespace Backup {

CopyInfo inspect(const QString &path, const QByteArray &vfs)
{
    CopyInfo info;
    const QFileInfo file(path);
    info.path = file.absoluteFilePath();
    info.fileName = file.fileName();
    if (const QDate day = Backup::dayOfDailyName(info.fileName); day.isValid()) {
        info.kind = CopyInfo::Kind::Daily;
        info.when = day.startOfDay();
    } else if (const QDateTime at = beforeRestoreMoment(info.fileName); at.isValid()) {
        info.kind = CopyInfo::Kind::BeforeRestore;
        info.when = at;
        info.showsTime = true;
    } else {
        info.when = file.lastModified();
        info.showsTime = true;
    }

    sqlite3 *db = nullptr;
    int rc = openSqliteFile(path, &db, SQLITE_OPEN_READONLY, vfs);
    const CalcSchema::TableCheck check = rc == SQLITE_OK ? CalcSchema::checkCalcTable(db) : CalcSchema::TableCheck{};
    if (rc == SQLITE_OK && check.verdict != CalcSchema::TableCheck::Verdict::Ours) {
        const int code = check.code & 0xff;
        const bool unreadable = check.verdict == CalcSchema::TableCheck::Verdict::Unreadable
            && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT || code == SQLITE_IOERR);
        info.condition = unreadable ? CopyInfo::Condition::Damaged : CopyInfo::Condition::NotCalc;
        info.problem = unreadable ? QStringLiteral("o arquivo está danificado") : notCalcReason();
        if (check.verdict == CalcSchema::TableCheck::Verdict::NotOurs)
            info.problem += QStringLiteral(" (%1)").arg(CalcSchema::notOursDetail(check));
        sqlite3_close_v2(db);
        return info;
    }
    sqlite3_stmt *stmt = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM calc", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        info.records = sqlite3_column_int64(stmt, 0);
        info.condition = CopyInfo::Condition::Sound;
    } else {
        info.problem = QStringLiteral("o arquivo está danificado");
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return info;
}

QList<CopyInfo> listCopies(const QString &copiesFolder, const QByteArray &vfs)
{
    QList<CopyInfo> copies;
    // Only whole files: a temporary one ends in ".parcial", never in ".db".
    const QFileInfoList files = QDir(copiesFolder).entryInfoList({QStringLiteral("*.db")}, QDir::Files);
    for (const QFileInfo &file : files)
        copies.append(inspect(file.absoluteFilePath(), vfs));
    std::stable_sort(copies.begin(), copies.end(), [](const CopyInfo &a, const CopyInfo &b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.fileName > b.fileName;
    });
    return copies;
}

QString restoreCopy(const QString &copyPath, const QString &dataFolder, const QDateTime &now, const QByteArray &vfs)
{
    const QString refused = QStringLiteral("A cópia não foi restaurada: %1. O banco de dados atual continua como estava.");
    const QString problem = checkCalcDatabase(copyPath, vfs);
    if (!problem.isEmpty())
        throw AppError(QStringLiteral("Esta cópia não pode ser restaurada: %1.").arg(problem));

    const QString folder = withSeparator(dataFolder);
    const QString database = folder + QStringLiteral("calc.db");
    const QString copies = Backup::folder(folder);
    if (!QDir().mkpath(copies))
        throw AppError(refused.arg(QStringLiteral("a pasta das cópias não pode ser criada")));
    Backup::removeLeftovers(folder);

    switch (settleJournal(database, vfs)) {
    case Settled::Ready:
        break;
    case Settled::InUse:
        throw AppError(refused.arg(QStringLiteral("o banco de dados está em uso por outro programa")));
    case Settled::Unfinished:
        throw AppError(refused.arg(QStringLiteral("o banco de dados atual tem uma gravação interrompida que não "
                                                  "pôde ser desfeita")));
    }

    QString before;
    if (QFileInfo::exists(database)) {
        // Two restores in one second keep both "before" copies.
        const QString name = Backup::beforeRestoreName(now);
        before = copies + name;
        for (int n = 2; QFileInfo::exists(before); ++n)
            before = copies + name.chopped(3) + QStringLiteral("-%1.db").arg(n);
        const QString error = BackupCopy::run(database, before, BackupCopy::Existing::Keep, vfs);
        if (!error.isEmpty() && !copyFileAsIs(database, before))
            throw AppError(refused.arg(QStringLiteral("o banco de dados atual não pôde ser guardado antes (%1)")
                                           .arg(error)));
    }

    const QString error = BackupCopy::run(copyPath, database, BackupCopy::Existing::Replace, vfs);
    if (!error.isEmpty())
        throw AppError(refused.arg(error));
    return before;
}

} // namespace Backup
