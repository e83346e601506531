// SPDX-License-Identifier: GPL-3.0-or-later
// A long seeded random run of everything the user and the disk can do to the
// record set, checked step by step against a plain model of what memory and
// the file must hold. A failure names the seed; PC_SOAK_SEED=<seed> replays
// it, PC_SOAK_OPS=<n> changes the length.

#include "tests/faults/SoakRun.h"
#include "tests/support/FaultVfs.h"

#include <QTest>

#include <random>

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }
    void randomOperationsAgainstAModel();
};

void TestSoak::randomOperationsAgainstAModel()
{
    quint64 seed = 0;
    const QByteArray fixed = qgetenv("PC_SOAK_SEED");
    if (!fixed.isEmpty())
        seed = fixed.toULongLong();
    else
        seed = std::random_device{}() ^ (quint64(std::random_device{}()) << 32);
    int operations = 20000;
    const QByteArray ops = qgetenv("PC_SOAK_OPS");
    if (!ops.isEmpty())
        operations = ops.toInt();

    Soak soak(seed, operations);
    try {
        soak.run();
    } catch (const SoakFailure &e) {
        const QString message = QStringLiteral("seed %1 (replay with PC_SOAK_SEED=%1): %2\nlast operations:\n%3")
                                    .arg(seed)
                                    .arg(QString::fromStdString(e.what()), soak.recentLog());
        QFAIL(qPrintable(message));
    }
    qInfo("seed %llu: %d operations, %d write-throughs, %d faults injected, %d failures reported and "
          "survived, %d reopenings, VFS faults %d",
          static_cast<unsigned long long>(seed), operations, soak.writeThroughs, soak.faultsSet, soak.failuresSeen,
          soak.reopens, FaultVfs::injected().total());
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
