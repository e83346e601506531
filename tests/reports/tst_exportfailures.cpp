// SPDX-License-Identifier: GPL-3.0-or-later
// A save that fails says so, and why, in Portuguese, and costs nothing: a
// first save leaves no file, a save over an older file leaves it byte for
// byte. PDF, workbook and CSV alike, on a full device, a full filesystem, a
// read-only folder and a missing one.
#include "ListingFixture.h"

#include "platform/SafeFile.h"
#include "platform/SystemErrorText.h"
#include "reports/ListingExport.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

namespace {

// The three formats, carried through the test data as int and turned back with Kind(kind).
enum class Kind { Pdf,
                  Xlsx,
                  Csv };
// The four ways a save is made to fail. Each one is paired with the Portuguese reason the message
// must contain.
enum class Place { DeviceFull,
                   FilesystemFull,
                   ReadOnly,
                   Missing };

// The content of a pre-existing file. After a failed save it must read back identical, byte for
// byte.
const QByteArray Older = "a listagem de ontem, que não pode se perder\n";

// Passes no progress callback to the PDF and workbook saves. The Csv case breaks out so the switch
// always ends in a return.
ListingExport::Result save(Kind kind, PageProducer &producer, const QString &path, QString *error)
{
    switch (kind) {
    case Kind::Pdf:
        return ListingExport::savePdf(producer, path, {}, error);
    case Kind::Xlsx:
        return ListingExport::saveXlsx(producer, producer.definition(), path, {}, error);
    case Kind::Csv:
        break;
    }
    return ListingExport::saveCsv(producer, producer.definition(), path, error);
}

// A small tmpfs of its own, for a filesystem that really fills up or is
// really read-only (root ignores a folder's permissions). Needs root.
class SmallDisk final {
public:
    // Mounts a 256 KiB tmpfs over the temporary folder, which m_dir has already made since members
    // are built first. m_mounted stays false when mount fails, as it does without root, and off
    // Linux.
    SmallDisk()
    {
#ifdef Q_OS_LINUX
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=256k,mode=0755") == 0;
#endif
    }
    // Runs before m_dir is destroyed, so the folder is detached from the tmpfs before
    // QTemporaryDir removes it. MNT_DETACH lets the unmount go ahead even if a file there is still
    // open.
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Writes until the filesystem refuses.
    bool fill()
    {
        // The filler stays on the disk. workbookWithoutTemporaryFolder expects "enchimento" to be
        // the only entry left.
        QFile filler(QDir(path()).filePath(QStringLiteral("enchimento")));
        // Unbuffered, so each 4096-byte write reaches the filesystem. The first short write ends
        // the loop once the tmpfs is full.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // True means only that the filler opened. The loop itself stops on any short or failed
        // write.
        return true;
    }

    // Remounts the tmpfs read-only, so writes fail even for root, whom folder permissions do not
    // stop.
    bool makeReadOnly()
    {
#ifdef Q_OS_LINUX
        return ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       nullptr)
            == 0;
#else
        return false;
#endif
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

bool isRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

class TestExportFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void failedSaveCostsNothing_data();
    void failedSaveCostsNothing();
    void reasonsArePortuguese_data();
    void reasonsArePortuguese();
    void previewSaysWhy();
    void symbolicLinkKeepsPointing();
    void replacedFileKeepsWhoMayReadIt();
    void workbookWithoutTemporaryFolder();
    // Clears the write-device override after every test function, so a /dev/full row cannot
    // redirect a later save.
    void cleanup() { SafeFile::setWriteDeviceForTests({}); }
};

void TestExportFailures::initTestCase()
{
    // Set once, before any producer is built, so every test formats numbers and dates the
    // Brazilian way.
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

// 3 kinds × 4 places × 2 gives 24 combinations. The three Missing rows with an older file are
// dropped, leaving 21.
void TestExportFailures::failedSaveCostsNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("older");
    const struct {
        Kind kind;
        const char *name;
    } kinds[] = {{Kind::Pdf, "PDF"}, {Kind::Xlsx, "xlsx"}, {Kind::Csv, "CSV"}};
    const struct {
        Place place;
        const char *name;
    } places[] = {{Place::DeviceFull, "/dev/full"},
                  {Place::FilesystemFull, "disco cheio"},
                  {Place::ReadOnly, "pasta somente leitura"},
                  {Place::Missing, "pasta inexistente"}};
    for (const auto &k : kinds) {
        for (const auto &p : places) {
            for (bool older : {false, true}) {
                if (p.place == Place::Missing && older)
                    continue; // no folder, no older file
                QTest::addRow("%s, %s, %s", k.name, p.name, older ? "sobre um arquivo antigo" : "primeira vez")
                    << int(k.kind) << int(p.place) << older;
            }
        }
    }
}

void TestExportFailures::failedSaveCostsNothing()
{
    QFETCH(int, kind);
    QFETCH(int, place);
    QFETCH(bool, older);

    ListingFixture f;
    f.generate(300); // more than any of the three fits in 4 KB
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);

    QTemporaryDir plain;
    // Built for every row, but only the FilesystemFull and root ReadOnly rows use it. Without root
    // it is never mounted and those rows skip.
    SmallDisk disk;
    QString folder = plain.path();
    QString reason;
    // Picks the folder to save into and the reason the message must give. Rows that cannot be set
    // up on this system skip here, before any file is written.
    switch (Place(place)) {
    case Place::DeviceFull:
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        // Writes go to /dev/full, where every write fails with ENOSPC. The reason is therefore the
        // same as for a full filesystem, while the folder stays the plain one.
        SafeFile::setWriteDeviceForTests(QStringLiteral("/dev/full"));
        reason = QStringLiteral("o disco está cheio");
        break;
    case Place::FilesystemFull:
        if (!disk.mounted())
            QSKIP("a small tmpfs needs root (mount)");
        folder = disk.path();
        reason = QStringLiteral("o disco está cheio");
        break;
    case Place::ReadOnly:
#ifdef Q_OS_WIN
        QSKIP("folders are made read-only the Linux way");
#endif
        // Root ignores a folder's permissions, so root gets a read-only mount and the EROFS
        // reason. Anyone else gets a folder without write permission and the EACCES reason.
        if (isRoot()) {
            if (!disk.mounted())
                QSKIP("root needs a read-only tmpfs, which could not be mounted");
            folder = disk.path();
            reason = QStringLiteral("o disco é somente leitura");
        } else {
            reason = QStringLiteral("sem permissão para gravar nesta pasta");
        }
        break;
    case Place::Missing:
        // A name inside the plain folder that is never created, so the parent exists but the
        // target folder does not.
        folder = QDir(plain.path()).filePath(QStringLiteral("não existe"));
        reason = QStringLiteral("a pasta não existe");
        break;
    }
    const QString suffix = Kind(kind) == Kind::Pdf ? QStringLiteral("pdf")
        : Kind(kind) == Kind::Xlsx                 ? QStringLiteral("xlsx")
                                                   : QStringLiteral("csv");
    const QString path = QDir(folder).filePath(QStringLiteral("listagem.") + suffix);
    // The older file is written before the disk is filled or locked; afterwards it could not be
    // made.
    if (older) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(Older), Older.size());
        old.close();
    }
    // Filled only after the older file is in place, so that file is not what fails to fit.
    if (Place(place) == Place::FilesystemFull)
        QVERIFY(disk.fill());
    if (Place(place) == Place::ReadOnly) {
        if (isRoot())
            QVERIFY(disk.makeReadOnly());
        else
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Snapshot taken after setup, so the filler and the older file count as already there. Only
    // new leftovers would differ.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);

    QString error;
    QCOMPARE(save(Kind(kind), producer, path, &error), ListingExport::Result::Failed);
    // Write permission is restored straight after the save, before any check that could end the
    // test early, so QTemporaryDir can remove the folder.
    if (Place(place) == Place::ReadOnly && !isRoot())
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The message must start with "Não foi possível salvar" and contain both the reason and the
    // path in native separators.
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    QVERIFY2(error.startsWith(QStringLiteral("Não foi possível salvar")), qPrintable(error));
    if (older) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), Older);
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
    // No temporary file is left behind either.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
}

// 4242 matches none of the listed codes, so it takes the fallback text that shows the raw code.
void TestExportFailures::reasonsArePortuguese_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("o disco está cheio");
    QTest::newRow("EROFS") << EROFS << QStringLiteral("o disco é somente leitura");
    QTest::newRow("EACCES") << EACCES << QStringLiteral("sem permissão para gravar nesta pasta");
    QTest::newRow("EPERM") << EPERM << QStringLiteral("sem permissão para gravar nesta pasta");
    QTest::newRow("ENOENT") << ENOENT << QStringLiteral("a pasta não existe");
    QTest::newRow("EIO") << EIO << QStringLiteral("houve um erro de leitura ou gravação no disco");
    QTest::newRow("desconhecido") << 4242 << QStringLiteral("o sistema recusou a gravação (código 4242)");
}

void TestExportFailures::reasonsArePortuguese()
{
    QFETCH(int, code);
    QFETCH(QString, reason);
    QCOMPARE(Platform::systemErrorText(code), reason);
}

// Saves into a missing folder through the preview. The reason must reach both the warning box and
// the status label, and no saved file may be recorded.
void TestExportFailures::previewSaysWhy()
{
    ListingFixture f;
    f.generate(5);
    f.open();
    PageProducer producer(makePpReport3(), f.pipeline);
    PrintPreview preview(producer);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("não existe/lista.xlsx"));
    QString warned;
    // Armed before saveXlsx, so the check runs from inside the warning's loop; accepting the box
    // lets saveXlsx return.
    whenShown<QMessageBox>([&warned](QMessageBox *box) {
        warned = box->text();
        box->accept();
    });
    QVERIFY(!preview.saveXlsx(path));
    const QString status = preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
    QVERIFY2(status.contains(QStringLiteral("a pasta não existe")), qPrintable(status));
    // Neither the label nor the saved file may suggest a success.
    QVERIFY(!status.contains(QStringLiteral("salvo em")));
    QVERIFY2(warned.contains(QStringLiteral("a pasta não existe")), qPrintable(warned));
    QVERIFY(preview.savedFile().isEmpty());
}

// Saving under a symbolic link must keep the link and write the new listing through it into the
// target.
void TestExportFailures::symbolicLinkKeepsPointing()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links are a Linux thing here");
#endif
    // Saving under a link replaces the file it points to, whole; the link stays.
    ListingFixture f;
    f.generate(3);
    f.open();
    PageProducer producer(makePpReport3(), f.pipeline);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.csv"));
    const QString link = dir.filePath(QStringLiteral("atalho.csv"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(Older);
    old.close();
    QVERIFY(QFile::link(target, link));
    QString error;
    QCOMPARE(ListingExport::saveCsv(producer, producer.definition(), link, &error), ListingExport::Result::Saved);
    QVERIFY(QFileInfo(link).isSymLink());
    // Reads the target, not the link, and finds the third generated reference. This shows the new
    // CSV went to the file the link points to.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll().contains("REF-0003"));
}

// A file readable only by its owner must stay that way after being replaced by a new save.
void TestExportFailures::replacedFileKeepsWhoMayReadIt()
{
#ifdef Q_OS_WIN
    QSKIP("file modes are a Linux thing");
#endif
    // A price list the user made private stays private when saved again.
    ListingFixture f;
    f.generate(3);
    f.open();
    PageProducer producer(makePpReport3(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("privada.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(Older);
    old.close();
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(old.setPermissions(owner));
    QString error;
    QCOMPARE(ListingExport::saveXlsx(producer, producer.definition(), path, {}, &error),
             ListingExport::Result::Saved);
    // The *User flags describe what the current user may do, so they are masked out. The remaining
    // owner, group and other bits must be exactly owner read and write.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), owner);
    // Larger than the old content, so the workbook was really written and not just left as it was.
    QVERIFY(QFileInfo(path).size() > Older.size());
}

// The workbook is built in the folder named by TMPDIR. Pointing that at a full tmpfs makes the
// save fail there while the target folder has room.
void TestExportFailures::workbookWithoutTemporaryFolder()
{
    // libxlsxwriter builds the workbook in the system's temporary folder;
    // when that is full the save says so and leaves the older file alone.
    SmallDisk disk;
    if (!disk.mounted())
        QSKIP("a small tmpfs needs root (mount)");
    ListingFixture f;
    f.generate(300);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lista.xlsx"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(Older);
    old.close();
    QVERIFY(disk.fill());
    // A null result means TMPDIR was unset, which the restore below tells apart from an empty
    // value.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    QString error;
    const auto result = ListingExport::saveXlsx(producer, producer.definition(), path, {}, &error);
    // Restored before any check, since a failing QCOMPARE returns at once and would leave TMPDIR
    // pointing at a folder that is about to be unmounted.
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
    QCOMPARE(result, ListingExport::Result::Failed);
    QVERIFY2(error.contains(QStringLiteral("pasta temporária")), qPrintable(error));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), Older);
    // Only the older file is in the target folder, and only the filler on the tmpfs, so no
    // temporary file is left in either place.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("lista.xlsx")});
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("enchimento")});
}

QTEST_MAIN(TestExportFailures)
#include "tst_exportfailures.moc"
