// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ChangeWatcher.h"

#include "store/RecordSet.h"
#include "store/Storage.h"

#include <QSocketNotifier>
#include <QTimer>

ChangeWatcher::ChangeWatcher(RecordSet *records, Storage *storage, QObject *parent)
    : QObject(parent)
    , m_records(records)
    , m_storage(storage)
{
    watch();
    // Notices that arrive while a save waits for its answer are read with
    // that answer and leave the socket quiet; a slow look catches them,
    // and a socket a reconnect replaced.
    if (m_socket >= 0) {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &ChangeWatcher::poll);
        timer->start(500);
    }
}

ChangeWatcher::~ChangeWatcher() = default;

void ChangeWatcher::watch()
{
    const int socket = m_storage->changeSocket();
    // The same number may be a new connection's: Qt disables a notifier whose
    // socket closed under it, and a disabled one would never wake us again.
    if (socket == m_socket && (!m_notifier || m_notifier->isEnabled()))
        return;
    // A reconnect brings a socket of its own.
    m_notifier.reset();
    m_socket = socket;
    if (socket < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(socket), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ChangeWatcher::poll);
}

void ChangeWatcher::poll()
{
    const QList<qint32> ids = m_storage->takeChangedIds();
    // After a reconnect the notices sent meanwhile are lost: compare all.
    if (m_storage->takeMissedChanges())
        m_records->refreshAll();
    else if (!ids.isEmpty())
        m_records->refreshRows(ids);
    watch();
}
