// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DailyBackup.h"

#include "platform/Platform.h"
#include "store/CopyCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The groups capture year, month and day as digits, and the anchors reject any other name.
const QString &dailyPattern()
{
    static const QString pattern = QStringLiteral("^calc-(\\d{4})-(\\d{2})-(\\d{2})\\.db$");
    return pattern;
}

} // namespace

namespace Backup {

// Adds a separator only when none ends the folder, so "/data" and "/data/" both give
// "/data/copias/".
QString folder(const QString &dataFolder)
{
    QString base = dataFolder;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    return base + QStringLiteral("copias/");
}

// Month and day are zero-padded, so the names sort as text in date order, which prune() relies on.
QString dailyName(const QDate &day)
{
    return QStringLiteral("calc-%1.db").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QString beforeRestoreName(const QDateTime &at)
{
    return QStringLiteral("antes-de-restaurar-%1.db").arg(at.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

// A month of 13 matches the pattern, but the QDate built from it is invalid, so such a name counts
// as no daily copy.
QDate dayOfDailyName(const QString &fileName)
{
    static const QRegularExpression re(dailyPattern());
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QStringList prune(const QString &copiesFolder, const QDate &today, int keep)
{
    QStringList daily;
    const QStringList names = QDir(copiesFolder).entryList({QStringLiteral("calc-*.db")}, QDir::Files);
    for (const QString &name : names) {
        if (dayOfDailyName(name).isValid())
            daily.append(name);
    }
    // The names sort as their dates do; newest first.
    std::sort(daily.begin(), daily.end(), std::greater<QString>());
    const QString todays = dailyName(today);
    QStringList removed;
    int kept = 0;
    for (const QString &name : std::as_const(daily)) {
        // Today's name stays wherever it sorts and still counts toward keep. With keep 2 and names
        // newest first A, B, today's, C, only C goes.
        if (name == todays || kept < keep) {
            ++kept;
            continue;
        }
        // A file that cannot be removed is left in place and is not in the returned list.
        if (QFile::remove(copiesFolder + name))
            removed.append(name);
    }
    return removed;
}

void removeLeftovers(const QString &dataFolder)
{
    // A killed restore leaves its file beside calc.db, a killed copy in the
    // copies' folder. One that a running program still writes is claimed.
    QString data = dataFolder;
    if (!data.endsWith(QLatin1Char('/')) && !data.endsWith(QLatin1Char('\\')))
        data += QLatin1Char('/');
    const QString suffix = BackupCopy::temporarySuffix();
    const std::pair<QString, QString> places[] = {{data, QStringLiteral("calc.db.*") + suffix},
                                                  {folder(data), QStringLiteral("*") + suffix}};
    for (const auto &[place, pattern] : places) {
        const QFileInfoList files = QDir(place).entryInfoList({pattern}, QDir::Files | QDir::Hidden);
        for (const QFileInfo &file : files)
            Platform::removeUnclaimed(file.absoluteFilePath());
    }
}

} // namespace Backup

// The day is fixed at construction, so an object kept past midnight still copies and prunes for
// that day.
DailyBackup::DailyBackup(QString dataFolder, QDate today, QObject *parent)
    : QObject(parent)
    , m_dataFolder(std::move(dataFolder))
    , m_today(today)
{
}

DailyBackup::~DailyBackup()
{
    // An unfinished copy of calc.db removes its temporary file; the
    // server's is waited for, since it writes into the copies' folder.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
    // The check first: it stops and lets go of the file, which the
    // unfinished copy then removes.
    m_check.reset();
    m_copy.reset();
}

// This is queued from the worker after maker returned. m_thread is cleared before finished(), so
// running() is already false for any slot that starts again.
void DailyBackup::made(const QString &problem)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    // Older copies go only once today's is safely there.
    if (problem.isEmpty())
        Backup::prune(copiesFolder(), m_today);
    emit finished(problem);
}

QString DailyBackup::copiesFolder() const
{
    return Backup::folder(m_dataFolder);
}

QString DailyBackup::todaysCopy() const
{
    return copiesFolder() + Backup::dailyName(m_today);
}

// The check outlives the copy, so both are tested. After conclude() only m_check remains, and this
// is false.
bool DailyBackup::checking() const
{
    return m_copy && m_check && m_check->running();
}

bool DailyBackup::due() const
{
    return !QFileInfo::exists(todaysCopy());
}

// On success m_copy makes running() true until conclude(). On failure it stays null, which start()
// takes as a result to report at once.
QString DailyBackup::prepare()
{
    if (!QDir().mkpath(copiesFolder()))
        return QStringLiteral("a pasta das cópias não pode ser criada");
    QString base = m_dataFolder;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QLatin1Char('/');
    m_copy = std::make_unique<BackupCopy>(base + QStringLiteral("calc.db"), todaysCopy(), BackupCopy::Existing::Keep,
                                          m_vfs);
    return QString();
}

QString DailyBackup::conclude()
{
    const bool made = m_copy->status() == BackupCopy::Status::Done;
    const QString problem = made ? QString() : m_copy->error();
    // The check, if any, stays until the next copy or the end: this may run
    // inside its own report.
    m_copy.reset();
    // Older copies go only once today's is safely there.
    if (made)
        Backup::prune(copiesFolder(), m_today);
    return problem;
}

QString DailyBackup::runNow()
{
    // A call during a run reports nothing, since that run gives its own result.
    if (running())
        return QString();
    Backup::removeLeftovers(m_dataFolder);
    if (!due())
        return QString();
    if (m_maker) {
        if (!QDir().mkpath(copiesFolder()))
            return QStringLiteral("a pasta das cópias não pode ser criada");
        const QString problem = m_maker(todaysCopy());
        if (problem.isEmpty())
            Backup::prune(copiesFolder(), m_today);
        return problem;
    }
    const QString problem = prepare();
    if (!problem.isEmpty())
        return problem;
    // setCheckApart(true) is not called here, unlike in start(), and conclude() reads whatever
    // status this single step left.
    m_copy->step(-1);
    return conclude();
}

void DailyBackup::start()
{
    if (running())
        return;
    Backup::removeLeftovers(m_dataFolder);
    // Maker and target are captured by value, so a later setMaker() does not reach the running
    // thread.
    if (m_maker && due()) {
        if (!QDir().mkpath(copiesFolder())) {
            // This is delivered from the event loop, so finished() never arrives before start()
            // returns.
            QTimer::singleShot(0, this, [this] { emit finished(QStringLiteral("a pasta das cópias não pode ser criada")); });
            return;
        }
        m_thread = QThread::create([this, maker = m_maker, target = todaysCopy()] {
            const QString problem = maker(target);
            QMetaObject::invokeMethod(
                this, [this, problem] { made(problem); }, Qt::QueuedConnection);
        });
        m_thread->start();
        return;
    }
    // When nothing is due, m_copy stays null and problem stays empty, so finished("") follows. A
    // failed prepare() also leaves m_copy null, and its problem is reported.
    QString problem;
    if (due())
        problem = prepare();
    if (!m_copy) {
        // Reported from the event loop, like a copy that ran.
        QTimer::singleShot(0, this, [this, problem] { emit finished(problem); });
        return;
    }
    m_copy->setCheckApart(true);
    if (!m_timer) {
        // The timer is made once and reused. Interval 0 fires on each turn of the event loop, so
        // m_pagesPerStep pages are copied per turn.
        m_timer = new QTimer(this);
        m_timer->setInterval(0);
        connect(m_timer, &QTimer::timeout, this, &DailyBackup::stepOnce);
    }
    m_timer->start();
}

void DailyBackup::stepOnce()
{
    if (!m_copy) {
        m_timer->stop();
        return;
    }
    const BackupCopy::Status status = m_copy->step(m_pagesPerStep);
    if (status == BackupCopy::Status::Running)
        return;
    m_timer->stop();
    if (status == BackupCopy::Status::Copied) {
        // This replaces any check left from an earlier copy, and its checked() signal reaches
        // copyChecked().
        m_check = std::make_unique<CopyCheck>(m_copy->temporaryPath(), m_copy->vfsName());
        connect(m_check.get(), &CopyCheck::checked, this, &DailyBackup::copyChecked);
        m_check->start();
        return;
    }
    emit finished(conclude());
}

void DailyBackup::copyChecked(const QString &problem)
{
    // When the copy is already concluded, no second finished() goes out.
    if (!m_copy)
        return;
    m_copy->conclude(problem);
    emit finished(conclude());
}
