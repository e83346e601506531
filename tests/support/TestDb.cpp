// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestDb.h"

#include "store/CalcSchema.h"

// m_path is built from m_dir in the initializer list, so m_dir must be declared before it; a
// failed seed aborts the run.
TestDb::TestDb()
    : m_path(m_dir.filePath(QStringLiteral("calc.db")))
{
    const std::string error = CalcSchema::createSeedDatabase(m_path.toUtf8().constData());
    if (!error.empty())
        qFatal("cannot seed test database: %s", error.c_str());
    // The second connection is pointed at the new file and opens on first use.
    setOtherPath(m_path);
}
