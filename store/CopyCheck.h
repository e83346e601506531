// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

class QThread;
struct sqlite3;

// Lets one thread stop a checkCalcDatabase running on another: the check
// attaches its connection, and cancel() interrupts whatever statement runs.
class CheckInterrupt final {
public:
    // False when cancel() came first; the check then stops at once.
    bool attach(sqlite3 *db);
    // Before the connection closes; true when the check was cancelled.
    bool detach();
    void cancel();

    // What a cancelled check reports; nobody shows it, the copy is dropped.
    static QString reason() { return QStringLiteral("a verificação da cópia foi interrompida"); }

private:
    std::mutex m_mutex;
    sqlite3 *m_db = nullptr;
    bool m_cancelled = false;
};

// The check of a finished copy (BackupCopy::checkApart) on a thread of its
// own, so that integrity_check over a large copy never holds up the event
// loop. Its connection is its own,
// read-only and to the copy only. checked() comes on the event loop of the
// thread that owns this object. Destroying it stops the check and waits for
// the thread: nothing of the check outlives it.
class CopyCheck final : public QObject {
    Q_OBJECT
public:
    CopyCheck(QString path, QByteArray vfs, QObject *parent = nullptr);
    ~CopyCheck() override;

    void start();
    bool running() const { return m_thread != nullptr && !m_done; }

signals:
    void checked(const QString &problem);

private:
    QString m_path;
    QByteArray m_vfs;
    CheckInterrupt m_interrupt;
    std::unique_ptr<QThread> m_thread;
    bool m_done = false;
};
