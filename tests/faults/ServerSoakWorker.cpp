// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/ServerSoakWorker.h"

#include "format/FormatSettings.h"
#include "store/ChangeWatcher.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgStorage.h"
#include "tests/faults/ServerSoak.h"
#include "tests/support/CutProxy.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/WriteThrough.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <libpq-fe.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <string>

namespace {

// Each line is flushed at once, so the reading process sees it without waiting for a buffer.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// With PC_SOAK_TRACE set, what the storage hears and reads, and which own
// records leave the list when, go to the coordinator (and into the file
// that variable names): how the faults below were found.
struct TraceStorage final : Storage {
    // Holds inner without owning it and forwards every call to it, only adding trace lines.
    explicit TraceStorage(Storage *s)
        : inner(s) {}
    Storage *inner;
    // Read once, when the wrapper is built.
    bool on = qEnvironmentVariableIsSet("PC_SOAK_TRACE");
    void loadAll(const std::function<CostRecord &()> &n) override
    {
        int count = 0;
        try {
            // The lambda wraps the caller's factory and counts each record the inner storage asks
            // for.
            inner->loadAll([&]() -> CostRecord & { ++count; return n(); });
        } catch (...) {
            if (on)
                say(QStringLiteral("trace loadAll threw after %1").arg(count));
            // The exception passes on unchanged after the count is reported.
            throw;
        }
        if (on)
            say(QStringLiteral("trace loadAll %1 rows").arg(count));
    }
    std::optional<StorageOutcome> prepareWrites() override { return inner->prepareWrites(); }
    StorageOutcome execute(const StorageChange &c) override { return inner->execute(c); }
    std::optional<CostRecord> readRow(qint32 id) override
    {
        auto r = inner->readRow(id);
        if (on && !r)
            say(QStringLiteral("trace readRow %1 none").arg(id));
        return r;
    }
    bool lastReadFailed() const override { return inner->lastReadFailed(); }
    Landed landed(const QByteArray &c, qint32 &id) override { return inner->landed(c, id); }
    QString lastChangedBy(qint32 id) override { return inner->lastChangedBy(id); }
    int changeSocket() const override { return inner->changeSocket(); }
    QList<qint32> takeChangedIds() override
    {
        auto l = inner->takeChangedIds();
        if (on && !l.isEmpty()) {
            QStringList t;
            for (qint32 i : l)
                t << QString::number(i);
            say(QStringLiteral("trace ids ") + t.join(QLatin1Char(',')));
        }
        return l;
    }
    bool takeMissedChanges() override
    {
        const bool b = inner->takeMissedChanges();
        if (on && b)
            say(QStringLiteral("trace missed"));
        return b;
    }
};

class Worker {
public:
    explicit Worker(const SoakWorkerArgs &a)
        : m_args(a)
        , m_rng(a.seed) {}
    int run();

private:
    // All random choices come from one mt19937_64 seeded from the arguments, so a seed repeats the
    // same sequence of draws.
    quint64 bits() { return m_rng(); }
    // The modulo gives a value in 0 to n-1, and 0 when n is 0 or less. chance(8) is true when
    // below(100) gives 0 to 7, 8 draws in 100.
    int below(int n) { return n <= 0 ? 0 : int(bits() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }

    void problem(const QString &what)
    {
        ++m_problems;
        say(QStringLiteral("fail worker %1: %2").arg(m_args.index).arg(what));
    }
    void setRandomField(MValues &model);
    RecordSet::Bookmark pickOwn();
    void opInsert();
    void opEdit(bool thenCancel);
    void opDelete();
    void checkShown(RecordSet::Bookmark bm);
    bool flush();
    QStringList compareView();

    SoakWorkerArgs m_args;
    std::mt19937_64 m_rng;
    PgConnection m_connection;
    std::unique_ptr<PgStorage> m_pgStorage;
    std::unique_ptr<TraceStorage> m_storage;
    std::unique_ptr<RecordSet> m_rs;
    std::unique_ptr<CutProxy> m_proxy;
    // The records this worker made and still holds, keyed by their bookmark in the record set.
    std::map<RecordSet::Bookmark, SoakRecord> m_own;
    int m_made = 0;
    int m_problems = 0;
    int m_failures = 0;
    int m_cuts = 0;
    // Set by the writeFailed handler and cleared before each operation; run sleeps after an
    // operation that set it.
    bool m_lastFailed = false;
};

void Worker::setRandomField(MValues &model)
{
    RecordSet &rs = *m_rs;
    // Any field but Fornecedor, which holds the record's key.
    const Field f = fieldAt(2 + below(FieldCount - 2));
    MField &m = model[size_t(int(f))];
    // In 8 of 100 draws the field is cleared, and the model gets the default MField for it.
    if (chance(8)) {
        rs.clearField(f);
        m = MField{};
        return;
    }
    m.null = false;
    switch (fieldType(f)) {
    case FieldType::Number: {
        // Values that test storage: both signed zeros, two sums without an exact binary form, a
        // large and a tiny magnitude, and NaN.
        static const double special[] = {0.0, -0.0, 1.0 / 3.0, 0.1 + 0.2, 1e15, 2.5e-7,
                                         std::numeric_limits<double>::quiet_NaN()};
        // Otherwise a value below 10000 with up to three decimals, e.g. bits 1234567 give
        // 1234.567.
        m.num = chance(30) ? special[below(7)] : double(bits() % 10000000) / 1000.0;
        rs.setFloat(f, m.num);
        break;
    }
    case FieldType::Date:
        m.date = QDate(1990, 1, 1).addDays(below(15000));
        rs.setDate(m.date);
        break;
    case FieldType::Text: {
        static const QString pool = QStringLiteral("abcxyzABC áéíóúçãõÁÇ '-.,0123456789");
        QString t;
        // The length runs from 0 to 23, so empty text occurs too.
        const int length = below(24);
        for (int i = 0; i < length; ++i)
            t += below(40) == 0 ? QString::fromUcs4(U"\U0001F48E") : QString(pool.at(below(int(pool.size()))));
        m.text = t;
        rs.setString(f, t);
        break;
    }
    default:
        break;
    }
}

// run calls this only with at least five own records. It returns 0 as "none", and callers test for
// it.
RecordSet::Bookmark Worker::pickOwn()
{
    auto it = m_own.begin();
    std::advance(it, below(int(m_own.size())));
    const RecordSet::Bookmark bm = it->first;
    m_rs->gotoBookmark(bm);
    // A different current record after gotoBookmark means the record left the view. The count of
    // rows bearing the key shows whether it is gone or present under another bookmark, and the
    // entry is dropped so that it is not picked again.
    if (m_rs->bookmark() != bm) {
        int copies = 0;
        for (int i = 0; i < m_rs->recordCount(); ++i)
            copies += m_rs->recordAt(i).text(Field::Fornecedor) == it->second.key;
        problem(QStringLiteral("%1 is no longer shown (bookmark %2, state %3, %4 records of that name)")
                    .arg(it->second.key)
                    .arg(m_rs->bookmarkValid(bm) ? QStringLiteral("valid") : QStringLiteral("gone"))
                    .arg(int(m_rs->state()))
                    .arg(copies));
        m_own.erase(it);
        return 0;
    }
    return bm;
}

// The record shows what was set, whatever became of its save: exactly, or
// as read back from the server after a comparison with the table.
void Worker::checkShown(RecordSet::Bookmark bm)
{
    const SoakRecord &r = m_own[bm];
    const MValues shown = valuesOf(m_rs->current());
    if (m_rs->bookmark() != bm)
        problem(QStringLiteral("after saving %1 another record is current").arg(r.key));
    else if (!identical(shown, r.values) && !sameInFile(fileForm(shown), fileForm(r.values)))
        problem(QStringLiteral("%1 shows [%2], expected [%3]")
                    .arg(r.key, describe(valuesOf(m_rs->current())), describe(r.values)));
}

void Worker::opInsert()
{
    SoakRecord r;
    // The key joins the worker's index and a running count, so it is unique within the worker and,
    // when indices differ, across workers, which compareWithTable relies on.
    r.key = QStringLiteral("Ourivesaria %1 nº %2").arg(m_args.index).arg(++m_made);
    m_rs->insert();
    m_rs->setString(Field::Fornecedor, r.key);
    // Set by hand because setRandomField never touches Fornecedor.
    r.values[size_t(int(Field::Fornecedor))].null = false;
    r.values[size_t(int(Field::Fornecedor))].text = r.key;
    for (int n = below(6); n > 0; --n)
        setRandomField(r.values);
    m_rs->post();
    // Read after post, while the new record is still current.
    const RecordSet::Bookmark bm = m_rs->bookmark();
    m_own[bm] = r;
    checkShown(bm);
}

void Worker::opEdit(bool thenCancel)
{
    const RecordSet::Bookmark bm = pickOwn();
    if (!bm)
        return;
    // The edit works on a copy, so a cancel leaves m_own as it was; only a post stores the copy.
    MValues values = m_own[bm].values;
    m_rs->edit();
    for (int n = 1 + below(3); n > 0; --n)
        setRandomField(values);
    if (thenCancel) {
        m_rs->cancel();
    } else {
        m_rs->post();
        m_own[bm].values = values;
    }
    checkShown(bm);
}

void Worker::opDelete()
{
    const RecordSet::Bookmark bm = pickOwn();
    if (!bm)
        return;
    m_rs->deleteRecord();
    // Erased before the check, and bookmarkValid must be false by now.
    m_own.erase(bm);
    if (m_rs->bookmarkValid(bm))
        problem(QStringLiteral("a deleted record is still shown"));
}

// Every change sent again until none is left, as "Tentar novamente" would.
bool Worker::flush()
{
    QElapsedTimer t;
    t.start();
    // Resends for up to 90 seconds. processEvents delivers the record set's signals between
    // rounds, with 50 ms pauses.
    while (m_rs->pendingCount() > 0 && t.elapsed() < 90000) {
        m_rs->applyUpdates(-1);
        QCoreApplication::processEvents();
        if (m_rs->pendingCount() > 0)
            QThread::msleep(50);
    }
    if (m_rs->pendingCount() == 0)
        return true;
    QStringList left;
    for (const WriteFailure &w : m_rs->pendingChanges())
        left << QStringLiteral("%1 %2: %3 %4").arg(int(w.change)).arg(w.supplier).arg(int(w.reason)).arg(w.engineMessage);
    problem(QStringLiteral("%1 changes still pending at the end:\n").arg(m_rs->pendingCount()) + left.join(QLatin1Char('\n')));
    return false;
}

// What this computer shows against what the server holds: every row once,
// with the values the table holds.
QStringList Worker::compareView()
{
    QStringList problems;
    QString error;
    // A separate libpq connection reads the table apart from the record set.
    PGconn *c = soakConnect(m_args.dbname, error);
    if (!c)
        return {error};
    std::map<qint64, MValues> table;
    // A failed read leaves problems holding the reason and table empty, so each shown row is also
    // reported as missing from calc.
    readCalcServer(c, table, problems);
    PQfinish(c);
    std::map<qint64, int> shown;
    for (int i = 0; i < m_rs->recordCount(); ++i) {
        const CostRecord &r = m_rs->recordAt(i);
        // A record without an Id has no row in calc to compare with.
        if (r.isNull(Field::Id)) {
            problems << QStringLiteral("a record without Id shown: [%1]").arg(describe(valuesOf(r)));
            continue;
        }
        const qint64 id = r.id();
        if (++shown[id] > 1)
            problems << QStringLiteral("Id %1 shown twice").arg(id);
        const auto it = table.find(id);
        if (it == table.end())
            problems << QStringLiteral("Id %1 shown but not in calc: [%2]").arg(id).arg(describe(valuesOf(r)));
        else if (!sameInFile(fileForm(valuesOf(r)), it->second))
            problems << QStringLiteral("Id %1 shown as [%2], calc holds [%3]")
                            .arg(id)
                            .arg(describe(valuesOf(r)), describe(it->second));
    }
    for (const auto &row : table) {
        if (!shown.count(row.first))
            problems << QStringLiteral("Id %1 in calc but not shown: [%2]").arg(row.first).arg(describe(row.second));
    }
    return problems;
}

int Worker::run()
{
    const auto a = PgTestServer::address(m_args.dbname, m_args.viaProxy);
    PgSettings s;
    s.host = a.host;
    s.port = a.port;
    s.user = a.user;
    s.dbname = a.dbname;
    s.applicationName = QStringLiteral("soak %1").arg(m_args.index);
    if (m_args.viaProxy) {
        m_proxy = std::make_unique<CutProxy>(quint16(a.port.toUInt()));
        // The connection settings point at the proxy's own port instead of the server's.
        s.port = QString::number(m_proxy->port());
    }
    m_connection.setSettings(s);
    m_pgStorage = std::make_unique<PgStorage>(&m_connection);
    m_storage = std::make_unique<TraceStorage>(m_pgStorage.get());
    m_rs = std::make_unique<RecordSet>();
    m_rs->setStorage(m_storage.get());
    writeThrough(*m_rs);
    // Counts every failure. Any reason but ServerUnreachable is a problem, since nobody else
    // touches this worker's records.
    QObject::connect(m_rs.get(), &RecordSet::writeFailed, m_rs.get(), [this](const QList<WriteFailure> &f) {
        m_lastFailed = true;
        for (const WriteFailure &w : f) {
            ++m_failures;
            // Only the server's absence may keep a change of ours from
            // landing: nobody else touches these records.
            if (w.reason != WriteFailure::Reason::ServerUnreachable)
                problem(QStringLiteral("%1 failed with reason %2: %3").arg(w.supplier).arg(int(w.reason)).arg(w.engineMessage));
        }
    });
    // The window may meet an ended connection too: the user opens it again.
    for (int attempt = 0;; ++attempt) {
        // Up to 101 attempts 100 ms apart before the worker gives up.
        try {
            m_connection.connect();
            m_rs->open();
            break;
        } catch (const AppError &e) {
            if (attempt == 100) {
                problem(QStringLiteral("cannot open: ") + e.message());
                return 1;
            }
            QThread::msleep(100);
        }
    }
    // Built only after a successful open, on the same record set and storage.
    auto watcher = std::make_unique<ChangeWatcher>(m_rs.get(), m_storage.get());

    static const char *const sorts[] = {"", "Fornecedor", "PesoPeca", "DataCad", "Referencia"};
    for (int op = 0; op < m_args.ops; ++op) {
        m_lastFailed = false;
        const int r = below(100);
        const int own = int(m_own.size());
        // In 4 of 100 operations the proxy drops the next reply, and m_cuts counts it.
        if (m_proxy && chance(4)) {
            m_proxy->cutNextReply();
            ++m_cuts;
        }
        // With fewer than 5 own records it always inserts. Otherwise r picks: insert below 35
        // (below 20 once more than 60 are held), post an edit below 70, cancel an edit below 75,
        // delete below 92, apply all pending changes below 94, poll for notices below 97, else
        // re-sort. E.g. 10 own records and r = 50 give a posted edit.
        if (own < 5 || r < (own > 60 ? 20 : 35))
            opInsert();
        else if (r < 70)
            opEdit(false);
        else if (r < 75)
            opEdit(true);
        else if (r < 92)
            opDelete();
        else if (r < 94)
            m_rs->applyUpdates(-1);
        else if (r < 97)
            watcher->poll(); // a notice arrives while the user looks on
        else
            m_rs->setIndexFieldNames(QLatin1String(sorts[below(5)]));
        // Only when PC_SOAK_TRACE is set: reports and drops each own record whose bookmark is no
        // longer valid, then refreshes each own record's Id from the view. moveTo changes the
        // current record here and nowhere else.
        const auto trace = [&](const char *when) {
            if (!qEnvironmentVariableIsSet("PC_SOAK_TRACE"))
                return;
            std::map<QString, QString> shown;
            for (int i = 0; i < m_rs->recordCount(); ++i) {
                const CostRecord &c = m_rs->recordAt(i);
                shown[c.text(Field::Fornecedor)] += QStringLiteral(" id=%1/new=%2").arg(c.isNull(Field::Id) ? -1 : c.id()).arg(m_rs->isNewRow(i));
            }
            for (auto it = m_own.begin(); it != m_own.end();) {
                if (!m_rs->bookmarkValid(it->first)) {
                    say(QStringLiteral("trace %1: gone %2 op %3 kind %4, last id %5, now%6, pending %7")
                            .arg(it->second.key)
                            .arg(QLatin1String(when))
                            .arg(op)
                            .arg(r)
                            .arg(it->second.id)
                            .arg(shown[it->second.key])
                            .arg(m_rs->pendingCount()));
                    it = m_own.erase(it);
                } else {
                    ++it;
                }
            }
            for (int i = 0; i < m_rs->recordCount(); ++i) {
                m_rs->moveTo(i);
                const RecordSet::Bookmark b = m_rs->bookmark();
                if (m_own.count(b))
                    m_own[b].id = m_rs->isNull(Field::Id) ? -1 : m_rs->asInteger();
            }
        };
        // Run after the operation and again after the events, which can deliver changes of their
        // own.
        trace("after");
        QCoreApplication::processEvents();
        trace("events");
        if ((op + 1) % 25 == 0)
            say(QStringLiteral("progress %1").arg(op + 1));
        // A person does not save hundreds of times a second into a server
        // that is away; the rate eases off while it is.
        if (m_lastFailed)
            QThread::msleep(20);
    }
    if (m_proxy) {
        // No more lost replies: a fresh proxy stands in on the same port.
        m_proxy.reset();
        // The new proxy listens on the same port the connection settings already name, so the
        // record set reaches the server again without any change.
        m_proxy = std::make_unique<CutProxy>(quint16(a.port.toUInt()), quint16(s.port.toUInt()));
    }
    flush();
    m_rs->setIndexFieldNames(QString());
    std::vector<SoakRecord> model;
    for (auto &e : m_own) {
        // Each Id is taken from the view after the flush, when saved records hold their final Ids.
        m_rs->gotoBookmark(e.first);
        e.second.id = m_rs->asInteger();
        model.push_back(e.second);
    }
    // The model file is what the coordinator checks against the table.
    if (!saveSoakModel(m_args.modelPath, model))
        problem(QStringLiteral("cannot write ") + m_args.modelPath);
    say(QStringLiteral("stats worker %1: %2 records kept, %3 failures survived, %4 replies lost")
            .arg(m_args.index)
            .arg(model.size())
            .arg(m_failures)
            .arg(m_cuts));
    // Tells the coordinator this worker's changes are in, then waits on stdin for a line before
    // the final comparison.
    say(QStringLiteral("landed"));

    // Everyone is done: what this computer shows must come to equal the
    // table, through notices and the comparisons after reconnecting.
    std::string line;
    std::getline(std::cin, line);
    QStringList differences;
    QElapsedTimer t;
    t.start();
    // Tries for up to 10 seconds: deliver events, poll for notices, compare, and wait 200 ms
    // between tries.
    do {
        QCoreApplication::processEvents();
        watcher->poll();
        differences = compareView();
        if (!differences.isEmpty())
            QThread::msleep(200);
    } while (!differences.isEmpty() && t.elapsed() < 10000);
    if (!differences.isEmpty())
        problem(QStringLiteral("what it shows differs from calc:\n") + differences.mid(0, 10).join(QLatin1Char('\n')));
    else
        say(QStringLiteral("view ok"));
    // Any recorded problem makes the exit code 1.
    return m_problems == 0 ? 0 : 1;
}

} // namespace

int runSoakWorker(const SoakWorkerArgs &args)
{
    // Brazilian formatting is set globally before the worker builds anything.
    FormatSettings::setGlobal(FormatSettings::brazilian());
    Worker w(args);
    return w.run();
}
