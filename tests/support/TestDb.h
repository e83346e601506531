#pragma once

#include "store/CostRecord.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

struct sqlite3;

// A seeded calc database in a temporary folder, and a second connection of
// its own that plays "another program".
class TestDb final {
public:
    TestDb();
    ~TestDb();

    const QString &path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

    // The other program's connection (opened lazily).
    sqlite3 *other();
    void exec(const QString &sql);               // fails the test on error
    int execRc(const QString &sql);              // returns the engine's code
    QVariant scalar(const QString &sql);         // first column of first row
    int rowCount();
    QString integrityCheck();
    void closeOther();

    // Inserts a row with the given column literals, e.g.
    // insertRow("Fornecedor, PesoPeca", "'ABC', 2.5").
    qint64 insertRow(const QString &columns, const QString &literals);

private:
    QTemporaryDir m_dir;
    QString m_path;
    sqlite3 *m_other = nullptr;
};
