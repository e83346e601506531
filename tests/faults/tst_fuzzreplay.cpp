// SPDX-License-Identifier: GPL-3.0-or-later
// Replays every seed and every kept crasher of the fuzz targets, so that
// what once broke stays fixed in every build, sanitizers or not.

#include "format/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdint>
#include <exception>

// Fuzz entry points, each taking the raw bytes of one input file.
int fuzzStoredText(const std::uint8_t *data, std::size_t size);
int fuzzTypedInput(const std::uint8_t *data, std::size_t size);
int fuzzLoadRow(const std::uint8_t *data, std::size_t size);

namespace {

using Target = int (*)(const std::uint8_t *, std::size_t);

struct NamedTarget {
    const char *folder;
    Target run;
};

// Each folder name is looked up under both corpus/ and regressions/ of the fuzz directory.
const NamedTarget kTargets[] = {
    {"stored_text", fuzzStoredText},
    {"typed_input", fuzzTypedInput},
    {"load_row", fuzzLoadRow},
};

} // namespace

Q_DECLARE_METATYPE(Target)

class TestFuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
};

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("path");
    const QDir fuzz(QStringLiteral(PC_FUZZ_DIR));
    int rows = 0;
    for (const NamedTarget &t : kTargets) {
        for (const char *kind : {"corpus", "regressions"}) {
            const QDir dir(fuzz.filePath(QLatin1String(kind) + QLatin1Char('/') + QLatin1String(t.folder)));
            // Sorted by name, so the rows keep a stable order.
            const QStringList files = dir.entryList(QDir::Files, QDir::Name);
            for (const QString &name : files) {
                QTest::addRow("%s/%s/%s", kind, t.folder, qPrintable(name)) << t.run << dir.filePath(name);
                ++rows;
            }
        }
    }
    // If no inputs are found, one row with a null target makes replay() fail instead of passing
    // with nothing run.
    if (rows == 0)
        QTest::addRow("no inputs found under %s", PC_FUZZ_DIR) << Target(nullptr) << QString();
}

void TestFuzzReplay::replay()
{
    QFETCH(Target, target);
    QFETCH(QString, path);
    QVERIFY2(target, "the seed corpora are missing");
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    try {
        // The target's return value is ignored. An exception fails the row with its message, and a
        // crash or sanitizer report ends the run.
        target(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
