// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;
class RecordSet;
class Storage;

// Takes other computers' changes into an open record set as they arrive.
// Does nothing on a storage that hears of none (calc.db).
class ChangeWatcher final : public QObject {
    Q_OBJECT
public:
    ChangeWatcher(RecordSet *records, Storage *storage, QObject *parent = nullptr);
    ~ChangeWatcher() override;

    // Reads what has arrived and applies it; the socket calls it too.
    void poll();

private:
    void watch();
    RecordSet *m_records;
    Storage *m_storage;
    int m_socket = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
