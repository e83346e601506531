// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_backup;
class CheckInterrupt;

// One copy of an SQLite file made with the engine's online backup, so that it
// is consistent even while another program has the file open. It is written
// under a temporary name beside the target and takes the target's name only
// once complete and checked with integrity_check: no half file ever carries a
// real name. The steps may be spread over the event loop; between steps no
// lock is held, so the program and others keep writing, and the engine starts
// the copy over when another connection changed the file meanwhile.
class BackupCopy final {
public:
    // Copied: every page is in the temporary file, which is closed and waits
    // for the verdict of a check made elsewhere (see setCheckApart).
    enum class Status { Running,
                        Copied,
                        Done,
                        Failed };
    // What to do with a file already at the target: a daily copy keeps it
    // (that day is done), a restore replaces calc.db in one rename.
    enum class Existing { Keep,
                          Replace };

    BackupCopy(QString source, QString target, Existing existing = Existing::Keep, QByteArray vfs = {});
    // Abandons an unfinished copy and removes its temporary file.
    ~BackupCopy();
    BackupCopy(const BackupCopy &) = delete;
    BackupCopy &operator=(const BackupCopy &) = delete;

    // Copies up to `pages` pages (all that are left when <= 0). After the
    // last one the copy is checked and renamed, or, with the check apart,
    // stops at Copied.
    Status step(int pages = -1);
    // The caller checks the finished file itself (checkApart() on
    // temporaryPath(), typically away from the event loop) and hands the
    // verdict to conclude(). Set before the first step.
    void setCheckApart(bool apart) { m_checkApart = apart; }
    // What the check apart does: the copy's flush to the disk, left to it,
    // then checkCalcDatabase. Any thread.
    static QString checkApart(const QString &temporary, const QByteArray &vfs, CheckInterrupt *interrupt = nullptr);
    const QString &temporaryPath() const { return m_temporary; }
    const QByteArray &vfsName() const { return m_vfs; }
    // After Copied: an empty `problem` names the copy, else it fails with it.
    Status conclude(const QString &problem);
    Status status() const { return m_status; }
    // Why the copy failed, in words for the user.
    const QString &error() const { return m_error; }
    // Pages still to copy, and the whole, as the engine last counted them.
    int remaining() const { return m_remaining; }
    int total() const { return m_total; }

    // A copy made at once; the empty string on success, else why it failed.
    static QString run(const QString &source, const QString &target, Existing existing = Existing::Keep,
                       const QByteArray &vfs = {});

    // The temporary names copies are written under end in this.
    static QString temporarySuffix();

private:
    QString m_source;
    QString m_target;
    QString m_temporary;
    Platform::FileClaim m_claim;
    Existing m_existing;
    QByteArray m_vfs;
    sqlite3 *m_from = nullptr;
    sqlite3 *m_to = nullptr;
    sqlite3_backup *m_backup = nullptr;
    Status m_status = Status::Running;
    QString m_error;
    int m_remaining = -1;
    int m_total = -1;
    bool m_checkApart = false;

    bool begin();
    bool finishCopy();
    bool takeName();
    void fail(const QString &reason);
    void fail(int code, sqlite3 *db);
    void release();
};

// Words for an engine result code met while copying: "o disco está cheio"...
QString backupFailureReason(int code, const QString &engineMessage);

// Replaces `to` with `from` in one step, so that `to` is either the old file
// or the new one, never a mix. Returns false when it could not.
bool replaceFile(const QString &from, const QString &to);

// Whether the SQLite file at `path` passes integrity_check and holds table
// calc with every column the program reads; the empty string when it does,
// else why not, for the user. It opens a read-only connection of its own,
// so it may run on any thread; `interrupt` lets another thread stop it.
QString checkCalcDatabase(const QString &path, const QByteArray &vfs = {}, CheckInterrupt *interrupt = nullptr);

// "o arquivo não é um banco de dados do Programa de Custos"
QString notCalcReason();
