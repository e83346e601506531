// SPDX-License-Identifier: GPL-3.0-or-later
// One "computer" of the shop on the test server, through the program's own
// server start-up, record set and change watcher: it saves a record of its
// own and waits until the other computer's record arrives, exact to the last
// bit. Two of them, built for different systems, show that a Windows and a
// Linux program see each other's saves.
//
//   pg_peer <dbname> <own supplier> <other's supplier> [seconds]
//
// The server comes from PC_TEST_PG_HOST/PORT/USER and libpq's own PGSSLMODE
// and PGSSLROOTCERT. Prints one line; exits 0 when the other's record came.

#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/pg/ServerStartup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

// Figures as a shop has them today; none is exact in binary, so a trip
// through text that lost a bit would show.
constexpr double Ouro = 690.37, Peso = 23.415, Mao = 12.35;

int say(int code, const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), code == 0 ? stdout : stderr);
    return code;
}

bool hasRecordOf(const RecordSet &rs, const QString &supplier, QString &found)
{
    for (int i = 0; i < rs.recordCount(); ++i) {
        const CostRecord &r = rs.recordAt(i);
        if (r.text(Field::Fornecedor) != supplier)
            continue;
        found = QStringLiteral("%1 (Id %2)").arg(supplier).arg(r.id());
        return r.number(Field::CotacaoOuro) == Ouro && r.number(Field::PesoPeca) == Peso
            && r.number(Field::MaoObra) == Mao;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return say(2, QStringLiteral("uso: pg_peer <banco> <fornecedor próprio> <fornecedor do outro> [segundos]"));
    ServerSettings s;
    s.host = qEnvironmentVariable("PC_TEST_PG_HOST");
    s.port = qEnvironmentVariable("PC_TEST_PG_PORT");
    s.user = qEnvironmentVariable("PC_TEST_PG_USER");
    s.dbname = args.at(1);
    s.applicationName = QStringLiteral("pg_peer ") + args.at(2);
    const QString own = args.at(2), other = args.at(3);
    const int seconds = args.size() > 4 ? args.at(4).toInt() : 60;

    ServerStore store;
    RecordSet rs;
    try {
        runServerStartup(store, s, rs);
    } catch (const AppError &e) {
        return say(1, QString::fromUtf8(e.what()));
    }
    rs.insert();
    rs.setString(Field::Fornecedor, own);
    rs.setString(Field::Referencia, QStringLiteral("Anel 18k nº 7"));
    rs.setFloat(Field::CotacaoOuro, Ouro);
    rs.setFloat(Field::PesoPeca, Peso);
    rs.setFloat(Field::MaoObra, Mao);
    rs.post();
    if (rs.applyUpdates(-1) != 0)
        return say(1, QStringLiteral("%1: o registro próprio não foi gravado").arg(own));

    QString found;
    const QDeadlineTimer deadline(seconds * 1000);
    while (!hasRecordOf(rs, other, found)) {
        if (deadline.hasExpired())
            return say(1, QStringLiteral("%1: o registro de %2 não chegou em %3 s%4").arg(own, other).arg(seconds).arg(found.isEmpty() ? QString() : QStringLiteral(" (chegou diferente: %1)").arg(found)));
        // The watcher brings it in from the event loop, as in the cost window.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(20);
    }
    return say(0, QStringLiteral("%1 viu %2").arg(own, found));
}
