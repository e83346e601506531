#include "store/BackupRestore.h"

#include "store/BackupCopy.h"
#include "store/DailyBackup.h"
#include "store/StoreError.h"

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
    const QString temporary = to + BackupCopy::temporarySuffix();
    QFile::remove(temporary);
    if (!QFile::copy(from, temporary))
        return false;
    if (!QFile::rename(temporary, to)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// Brings calc.db to a state where it can be replaced by renaming: a journal
// left by a crash rolled back, a write-ahead log folded in. A journal or log
// still there afterwards belongs to another program at work, and would be
// played into the restored file.
bool settleJournal(const QString &database, const QByteArray &vfs)
{
    if (QFileInfo::exists(database)) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                            vfs.isEmpty() ? nullptr : vfs.constData())
            == SQLITE_OK) {
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
    }
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(database + QLatin1String(suffix)))
            return false;
    }
    return true;
}

void removeLeftovers(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("calc.db*") + BackupCopy::temporarySuffix()}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (file.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QFile::remove(file.absoluteFilePath());
    }
}

} // namespace

namespace Restore {

CopyInfo inspect(const QString &path, const QByteArray &vfs)
{
    CopyInfo info;
    const QFileInfo file(path);
    info.path = file.absoluteFilePath();
    info.fileName = file.fileName();
    if (const QDate day = Copies::dayOfDailyName(info.fileName); day.isValid()) {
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
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                             vfs.isEmpty() ? nullptr : vfs.constData());
    if (rc == SQLITE_OK && !hasCalcTable(db)) {
        rc = sqlite3_errcode(db);
        const bool unreadable = rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_IOERR;
        info.condition = unreadable ? CopyInfo::Condition::Damaged : CopyInfo::Condition::NotCalc;
        info.problem = unreadable ? QStringLiteral("o arquivo está danificado")
                                  : QStringLiteral("o arquivo não é um banco de dados do Programa de Custos");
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
    const QString copies = Copies::folder(folder);
    if (!QDir().mkpath(copies))
        throw AppError(refused.arg(QStringLiteral("a pasta das cópias não pode ser criada")));
    removeLeftovers(folder);

    if (!settleJournal(database, vfs))
        throw AppError(refused.arg(QStringLiteral("o banco de dados está em uso por outro programa")));

    QString before;
    if (QFileInfo::exists(database)) {
        // Two restores in one second keep both "before" copies.
        const QString name = Copies::beforeRestoreName(now);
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

} // namespace Restore
