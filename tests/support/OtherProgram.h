// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;

// A second connection to a database file that plays "another program":
// it holds locks, changes rows behind the record set's back and reads what
// reached the file.
class OtherProgram {
public:
    explicit OtherProgram(QString path = QString())
        : m_otherPath(std::move(path)) {}
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    sqlite3 *other(); // opened on first use
    void closeOther();
    void exec(const QString &sql);       // a failing statement fails the test
    int execRc(const QString &sql);      // the engine's code
    QVariant scalar(const QString &sql); // first column of the first row
    int rowCount();
    QString integrityCheck();
    // Inserts a row with the given column literals, e.g.
    // insertRow("Fornecedor, PesoPeca", "'ABC', 2.5").
    qint64 insertRow(const QString &columns, const QString &literals);

protected:
    void setOtherPath(const QString &path) { m_otherPath = path; }

private:
    QString m_otherPath;
    sqlite3 *m_other = nullptr;
};
