// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/BackupRestore.h"

#include <QDialog>
#include <QList>
#include <QSet>

class QLabel;
class QPushButton;
class QTableWidget;

// The backups dialog: lists the copies of calc.db, newest first, with their
// date and number of records; restores the chosen one after a question and
// opens the copies' folder. Opened from the main window only while no cost
// window is open, since a restore replaces calc.db.
class TfrmCopias final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCopias(const QString &dataFolder, QWidget *parent = nullptr);

    // The question asked before restoring, naming the copy's date and count.
    static QString restoreQuestion(const CopyInfo &copy);
    // The same question when the records are on the shop's server, which
    // it names: every computer's records change.
    static QString restoreOnServerQuestion(const CopyInfo &copy, const QString &server);
    // "05/03/2026" or "05/03/2026 14:07", as the list shows it.
    static QString dateText(const CopyInfo &copy);
    // "1.234 registros", "1 registro".
    static QString recordsText(qint64 records);

    // Reads the folder again.
    void refresh();
    const QList<CopyInfo> &copies() const { return FCopies; }

private:
    QString FDataFolder;
    QList<CopyInfo> FCopies;
    QSet<QString> FRefused; // copies the full check found damaged

    QLabel *lblPasta = nullptr;
    QLabel *lblVazio = nullptr;
    QTableWidget *grdCopias = nullptr;
    QPushButton *btnRestaurar = nullptr;
    QPushButton *btnAbrirPasta = nullptr;
    QPushButton *btnFechar = nullptr;

    const CopyInfo *selectedCopy() const;
    void updateButtons();
    void btnRestaurarClick();
    void btnAbrirPastaClick();
};
