// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class RecordSet;

// The changes that did not reach the database file, each with its record
// and reason: send them all again now, or give up one that can no longer
// land (its row deleted by another program, say) and keep the others.
class PendingChangesDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PendingChangesDialog(RecordSet *records, QWidget *parent = nullptr);

    // Sends every pending change now; what fails is listed again.
    void retryAll();
    // Gives up the selected change, after the user confirms it.
    void discardSelected();

private:
    void fill();

    RecordSet *FRecords;
    QListWidget *lstPendentes;
    QPushButton *btnTentar;
    QPushButton *btnDescartar;
};
