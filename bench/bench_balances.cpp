// Balance tables of a drawing: 10,000 objects written into a new table as
// WRITEDB writes them, FLSERVER opening a 100,000-row table (both orders
// built), and 10,000 WRITE executes sent over the bus to a project's DDE
// service.
#include "balancefixture.h"
#include "platform/bus/dde.h"
#include "tolvadb/balancetables.h"
#include "vandrel/projects/projektddeserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using tolvadb::BalanceRow;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;
using tolvadb::writeBalanceRow;

namespace {

// Makes a five-digit zero-padded code from 1000 to 9999 by stepping 7919 modulo 9000, so
// successive rows are not in code order: i=1 gives 1000+7919 = "08919", and i=2 gives
// 1000+15838%9000 = "07838".
QString code(int i)
{
    return QStringLiteral("%1").arg(1000 + (i * 7919) % 9000, 5, 10, QLatin1Char('0'));
}

void BM_WriteDb10000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    for (auto _ : state) {
        // Each iteration creates the table again in the same folder, so every timed pass starts
        // from a fresh table.
        CREATEOBJEKTDB("PLAN", "2", "FL", folder);
        FLSERVER table(folder + "FL_PLAN.DBF");
        for (int i = 0; i < 10000; ++i) {
            const BalanceRow row{code(i), QStringLiteral("Bezeichnung"), Value(double(i) * 1.25),
                                 QStringLiteral("ID%1").arg(i), std::array<Value, 3>{Value(1), Value(2), Value(3)}};
            if (writeBalanceRow(table, row))
                state.SkipWithError("write refused");
        }
    }
}
BENCHMARK(BM_WriteDb10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FlserverOpen100000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    bench::makeAreaTable(folder, 100000);
    for (auto _ : state) {
        FLSERVER table(folder + "FL_PLAN.DBF");
        // A 100,000-row table counts only if it is open with exactly two orders built.
        if (!table.Used() || table.OrderCount() != 2)
            state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_FlserverOpen100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Needs a session bus (dbus-run-session).
void BM_DdeWrite10000(benchmark::State &state)
{
    int argc = 1;
    char name[] = "bench_balances";
    char *argv[] = {name};
    // Static, so the application object is made at most once per process, and only when no other
    // instance exists.
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/S");
    const QString folder = dir.path() + "/S/";
    // Whatever topic the server asks about, the callback returns the same S folder.
    PROJEKTDDESERVER server("BENCH", [&](const char *) { return folder; });
    if (!server.serveOnBus()) {
        state.SkipWithError("no session bus");
        return;
    }
    for (auto _ : state) {
        std::atomic<bool> done = false;
        // The client runs on its own thread so that this thread stays free to process the events
        // that serve the bus calls.
        std::thread client([&] {
            {
                // The inner scope destroys the client before its named connection is dropped.
                platform::bus::DdeClient c("BENCH", QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench"));
                c.connectTopic("FLAECHEN");
                c.execute("INIT|Plan|2|FL");
                for (int i = 0; i < 10000; ++i)
                    c.execute(QStringLiteral("WRITE|%1|Text|%2|ID%3").arg(code(i)).arg(i).arg(i));
                c.execute("CLOSE");
            }
            QDBusConnection::disconnectFromBus("bench");
            done = true;
        });
        // Events are processed in slices of up to 10 ms until the client reports it is done; only
        // then is the thread joined.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        client.join();
    }
}
BENCHMARK(BM_DdeWrite10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
