// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackupCopy.h"

#include "store/CalcSchemaCheck.h"
#include "store/CopyCheck.h"
#include "store/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace {

QString engineMessage(sqlite3 *db, int code)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
}

void closeQuietly(sqlite3 *&db)
{
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

} // namespace

QString backupFailureReason(int code, const QString &engineMessage)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("o disco está cheio");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o banco de dados está bloqueado por outro programa");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("o arquivo está danificado");
    case SQLITE_IOERR:
        return QStringLiteral("houve um erro de leitura ou gravação no disco");
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("a pasta das cópias não pode ser gravada");
    default:
        break;
    }
    if (engineMessage.isEmpty())
        return QStringLiteral("o banco de dados recusou a cópia");
    return QStringLiteral("o banco de dados informou: %1").arg(engineMessage);
}

bool replaceFile(const QString &from, const QString &to)
{
    // std::filesystem::rename replaces an existing file in one step on every
    // system we build for (rename(2), MoveFileEx with REPLACE_EXISTING).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()),
                            error);
    return !error;
}

QString checkCalcDatabase(const QString &path, const QByteArray &vfs, CheckInterrupt *interrupt)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("o arquivo não existe");
    sqlite3 *db = nullptr;
    int rc = openSqliteFile(path, &db, SQLITE_OPEN_READONLY, vfs);
    if (rc != SQLITE_OK) {
        const QString reason = backupFailureReason(rc, engineMessage(db, rc));
        closeQuietly(db);
        return reason;
    }
    if (interrupt && !interrupt->attach(db)) {
        closeQuietly(db);
        return CheckInterrupt::reason();
    }
    QString problem;
    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        problem = backupFailureReason(rc, engineMessage(db, rc));
    } else if (qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "ok") != 0) {
        problem = QStringLiteral("o arquivo está danificado");
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (problem.isEmpty()) {
        const CalcSchema::TableCheck check = CalcSchema::checkCalcTable(db);
        switch (check.verdict) {
        case CalcSchema::TableCheck::Verdict::Ours:
            break;
        case CalcSchema::TableCheck::Verdict::Unreadable:
            problem = backupFailureReason(check.code, engineMessage(db, check.code));
            break;
        case CalcSchema::TableCheck::Verdict::NoTable:
            problem = notCalcReason();
            break;
        case CalcSchema::TableCheck::Verdict::NotOurs:
            problem = QStringLiteral("%1 (%2)").arg(notCalcReason(), CalcSchema::notOursDetail(check));
            break;
        }
    }
    if (interrupt && interrupt->detach())
        problem = CheckInterrupt::reason();
    closeQuietly(db);
    return problem;
}

QString notCalcReason()
{
    return QStringLiteral("o arquivo não é um banco de dados do Programa de Custos");
}

QString BackupCopy::temporarySuffix()
{
    return QStringLiteral(".parcial");
}

BackupCopy::BackupCopy(QString source, QString target, Existing existing, QByteArray vfs)
    : m_source(std::move(source))
    , m_target(std::move(target))
    , m_existing(existing)
    , m_vfs(std::move(vfs))
{
    // A name of its own, so that a second running copy of the program never
    // writes into this one's file.
    m_temporary = QStringLiteral("%1.%2%3")
                      .arg(m_target, QString::number(QRandomGenerator::global()->generate(), 36), temporarySuffix());
}

BackupCopy::~BackupCopy()
{
    release();
    if (m_status != Status::Done && m_claim.held())
        QFile::remove(m_temporary);
}

void BackupCopy::release()
{
    if (m_backup) {
        sqlite3_backup_finish(m_backup);
        m_backup = nullptr;
    }
    closeQuietly(m_to);
    closeQuietly(m_from);
}

void BackupCopy::fail(const QString &reason)
{
    release();
    // Only a file of our own: another copy may have made one of that name.
    if (m_claim.held())
        QFile::remove(m_temporary);
    m_claim.release();
    m_status = Status::Failed;
    m_error = reason;
}

void BackupCopy::fail(int code, sqlite3 *db)
{
    fail(backupFailureReason(code, engineMessage(db, code)));
}

bool BackupCopy::begin()
{
    // Read-write without CREATE, as the program opens calc.db: a journal left
    // by a crash is rolled back before anything is copied.
    int rc = openSqliteFile(m_source, &m_from, SQLITE_OPEN_READWRITE, m_vfs);
    if (rc != SQLITE_OK) {
        fail(rc, m_from);
        return false;
    }
    // The copy is as private as what it copies; a restored calc.db as the
    // calc.db it replaces. It has those rights before its first byte.
    const QString like = m_existing == Existing::Replace && QFileInfo::exists(m_target) ? m_target : m_source;
    if (!m_claim.create(m_temporary, like)) {
        fail(SQLITE_CANTOPEN, nullptr);
        return false;
    }
    rc = openSqliteFile(m_temporary, &m_to, SQLITE_OPEN_READWRITE, m_vfs);
    if (rc != SQLITE_OK) {
        fail(rc, m_to);
        return false;
    }
    // The temporary file is thrown away whenever the copy does not finish,
    // so it needs no journal of its own.
    sqlite3_exec(m_to, "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    // With the check apart, the flush to the disk goes with it (see
    // checkApart), away from the steps.
    if (m_checkApart)
        sqlite3_exec(m_to, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    m_backup = sqlite3_backup_init(m_to, "main", m_from, "main");
    if (!m_backup) {
        fail(sqlite3_errcode(m_to), m_to);
        return false;
    }
    return true;
}

bool BackupCopy::finishCopy()
{
    int rc = sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    if (rc != SQLITE_OK) {
        fail(rc, m_to);
        return false;
    }
    rc = sqlite3_close(m_to);
    m_to = nullptr;
    closeQuietly(m_from);
    if (rc != SQLITE_OK) {
        fail(rc, nullptr);
        return false;
    }
    return true;
}

bool BackupCopy::takeName()
{
    if (m_existing == Existing::Replace) {
        if (!replaceFile(m_temporary, m_target)) {
            fail(QStringLiteral("o arquivo %1 não pôde ser substituído").arg(QFileInfo(m_target).fileName()));
            return false;
        }
    } else if (!QFile::rename(m_temporary, m_target)) {
        // Another running copy of the program may have made it meanwhile.
        if (!QFileInfo::exists(m_target)) {
            fail(QStringLiteral("a cópia não pôde receber o nome %1").arg(QFileInfo(m_target).fileName()));
            return false;
        }
        QFile::remove(m_temporary);
    }
    m_claim.release();
    m_status = Status::Done;
    return true;
}

QString BackupCopy::checkApart(const QString &temporary, const QByteArray &vfs, CheckInterrupt *interrupt)
{
    if (!Platform::syncFile(temporary))
        return backupFailureReason(SQLITE_IOERR, QString());
    return checkCalcDatabase(temporary, vfs, interrupt);
}

BackupCopy::Status BackupCopy::conclude(const QString &problem)
{
    if (m_status != Status::Copied)
        return m_status;
    if (!problem.isEmpty())
        fail(problem);
    else
        takeName();
    return m_status;
}

BackupCopy::Status BackupCopy::step(int pages)
{
    if (m_status != Status::Running)
        return m_status;
    if (!m_backup && !begin())
        return m_status;
    const int rc = sqlite3_backup_step(m_backup, pages <= 0 ? -1 : pages);
    m_remaining = sqlite3_backup_remaining(m_backup);
    m_total = sqlite3_backup_pagecount(m_backup);
    if (rc == SQLITE_OK)
        return m_status;
    if (rc == SQLITE_DONE) {
        if (!finishCopy())
            return m_status;
        m_status = Status::Copied;
        // Checked as it lies on the disk, through a connection of its own.
        if (!m_checkApart)
            conclude(checkCalcDatabase(m_temporary, m_vfs));
        return m_status;
    }
    // The source's errors are reported on the destination's connection.
    fail(rc, m_to);
    return m_status;
}

QString BackupCopy::run(const QString &source, const QString &target, Existing existing, const QByteArray &vfs)
{
    BackupCopy copy(source, target, existing, vfs);
    copy.step(-1);
    return copy.status() == Status::Done ? QString() : copy.error();
}
