// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/OtherProgram.h"

#include <QString>
#include <QTemporaryDir>

// A seeded calc database in a temporary folder, with the second connection
// of OtherProgram on it.
class TestDb final : public OtherProgram {
public:
    TestDb();

    const QString &path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
