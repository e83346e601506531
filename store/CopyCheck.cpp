// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/CopyCheck.h"

#include "store/BackupCopy.h"

#include <QThread>

#include <sqlite3.h>

#include <utility>

bool CheckInterrupt::attach(sqlite3 *db)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Refusing after a cancel keeps the check from starting a statement that no later cancel()
    // could interrupt.
    if (m_cancelled)
        return false;
    m_db = db;
    return true;
}

bool CheckInterrupt::detach()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Cleared under the lock before the connection closes, so a later cancel() never reaches a
    // closed handle.
    m_db = nullptr;
    return m_cancelled;
}

void CheckInterrupt::cancel()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    // Under the lock, so the connection cannot close meanwhile.
    if (m_db)
        sqlite3_interrupt(m_db);
}

CopyCheck::CopyCheck(QString path, QByteArray vfs, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_vfs(std::move(vfs))
{
}

CopyCheck::~CopyCheck()
{
    if (m_thread) {
        // The interrupt makes a long integrity_check return early, so the wait is short.
        m_interrupt.cancel();
        m_thread->wait();
    }
    // A verdict already posted goes with this object.
}

void CopyCheck::start()
{
    if (m_thread)
        return;
    // The worker reads `this` and its members; the destructor's wait keeps them alive until it
    // returns.
    m_thread.reset(QThread::create([this] {
        const QString problem = BackupCopy::checkApart(m_path, m_vfs, &m_interrupt);
        QMetaObject::invokeMethod(
            this,
            [this, problem] {
                // Set before emitting, so running() is already false inside any slot that receives
                // checked().
                m_done = true;
                emit checked(problem);
            },
            Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("CopyCheck"));
    m_thread->start(QThread::LowPriority);
}
