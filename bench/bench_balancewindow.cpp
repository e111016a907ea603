// The balance window on a drawing with 100,000 area rows: the window built
// with its area table page and the list filled, and the page's clipboard
// text. Peak RSS is reported as a counter (MB, of the whole process, the
// table's making included). Last, the window with its schema page, opened
// first in a fresh process and then again (run it with a filter of its own
// for figures of a process that did nothing else), on top as SHOWFLBIL opens
// it and as an MDI child of the main window as the drawings tab opens it.
#include "platform/gui/application.h"
#include "balancefixture.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbilschema.h"
#include "vandrel/balances/wdtaflbiltable.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/shell/myshellwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>

using namespace vandrel;

namespace {

constexpr int kRows = 100000;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The area table, made once per run.
const QString &areaTable()
{
    static QTemporaryDir dir;
    static const QString path = bench::makeAreaTable(dir.path() + "/", kRows);
    return path;
}

void BM_WindowWithList100000(benchmark::State &state)
{
    platform::gui::ensureApplication();
    const QString path = areaTable();
    const double before = peakRssMb();
    for (auto _ : state) {
        WDTAFLBIL *w = openBalanceWindow(nullptr, path, true);
        if (!w) {
            state.SkipWithError("no balance window");
            break;
        }
        w->Show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        auto *page = dynamic_cast<WDTAFLBILTABLE *>(w->pages().value(0));
        if (!page || page->list()->ItemCount() != kRows)
            state.SkipWithError("list not filled");
        state.counters["peak_rss_MB"] = peakRssMb();
        w->EndWindow();
        delete w->widget();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rss_before_MB"] = before;
}
BENCHMARK(BM_WindowWithList100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Clipboard100000(benchmark::State &state)
{
    platform::gui::ensureApplication();
    FLSERVER table(areaTable());
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = WDTAFLBILTABLE::clipboardText(table, BalanceKind::Areas);
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(text);
        size = text.size();
    }
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_Clipboard100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- First and later opens of a window with its schema page ----
//
// A drawing of eight codes, five of them in the default schema: each open
// builds the schema tree of 5/8 of the rows and the area table list. The
// first open of a process is measured in a child process of its own (cold),
// followed by two more opens there (warm); memory is read from
// /proc/self/status before the first open, with the window open and after it
// is closed, and after malloc_trim(0). The page faults of an open count the
// fresh memory it touches, which on a virtual machine costs much of its time
// and varies far less from run to run than the time does.

struct OpenFigures {
    double cpuMs = 0;
    double rssOpenMb = 0;
    double hwmMb = 0;
    double rssClosedMb = 0;
    double rssTrimmedMb = 0;
    double faults = 0;
};

double statusMb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The home with the default schema and the eight-code area table of rows rows.
QString schemaAreaTable(const QString &home, int rows)
{
    createDefaultHome(home);
    setProgramDirectory(home);
    QStringList codes;
    for (const QStringList &row : readShippedCsv(QStringLiteral("balance-schema.csv")))
        if (row.size() >= 5 && row[1] == QLatin1String("1") && codes.size() < 5)
            codes << row[3];
    codes << QStringLiteral("99001") << QStringLiteral("99002") << QStringLiteral("99003");
    const QString folder = home + "SACHDATEN/";
    QDir().mkpath(folder);
    const QString path = bench::makeAreaTable(folder, rows, codes);
    // With its index as the table's writer leaves it.
    FLSERVER(path).Close();
    return path;
}

// In the child: opens and closes the window opens times, one line per open.
// From the drawings tab it is an MDI child of the program's main window,
// shown maximised as the start shows it; else a window of its own on top.
int openInChild(const QString &home, const QString &path, int rows, int opens, bool fromDrawingsTab)
{
    platform::gui::ensureApplication();
    setProgramDirectory(home);
    registerBalanceSchemaPage();
    std::unique_ptr<MYSHELLWINDOW> shell;
    if (fromDrawingsTab) {
        shell = std::make_unique<MYSHELLWINDOW>();
        shell->Show(platform::gui::ShowState::Maximized);
        QCoreApplication::processEvents();
    }
    std::printf("before %.1f\n", statusMb("VmRSS:"));
    for (int i = 0; i < opens; ++i) {
        const double start = cpuMs();
        const double faultsBefore = minorFaults();
        WDTAFLBIL *w = shell ? openBalanceWindow(shell.get(), path, false) : openBalanceWindow(nullptr, path, true);
        if (!w)
            return 1;
        w->Show();
        QCoreApplication::processEvents();
        OpenFigures f;
        f.cpuMs = cpuMs() - start;
        f.faults = minorFaults() - faultsBefore;
        const auto *schema = dynamic_cast<WDTAFLBILSCHEMA *>(w->pages().value(0));
        const auto *table = dynamic_cast<WDTAFLBILTABLE *>(w->pages().value(1));
        if (!schema || !table || table->list()->ItemCount() != rows || schema->aItems().size() < rows / 2)
            return 2;
        f.rssOpenMb = statusMb("VmRSS:");
        QPointer<QWidget> frame = w->frame();
        w->EndWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (frame)
            return 3;
        f.hwmMb = statusMb("VmHWM:");
        f.rssClosedMb = statusMb("VmRSS:");
        malloc_trim(0);
        f.rssTrimmedMb = statusMb("VmRSS:");
        std::printf("open %.1f %.1f %.1f %.1f %.1f %.0f\n", f.cpuMs, f.rssOpenMb, f.hwmMb, f.rssClosedMb, f.rssTrimmedMb,
                    f.faults);
    }
    return 0;
}

const char *selfPath = nullptr;

void coldWarm(benchmark::State &state, bool fromDrawingsTab)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString home = dir.path() + "/ZOD/";
    const QString path = schemaAreaTable(home, rows);
    for (auto _ : state) {
        QProcess child;
        QStringList arguments{QStringLiteral("--open-child"), home, path, QString::number(rows), QStringLiteral("3")};
        if (fromDrawingsTab)
            arguments << QStringLiteral("--drawings-tab");
        child.start(QString::fromLocal8Bit(selfPath), arguments);
        child.waitForFinished(-1);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        if (child.exitCode() != 0 || lines.size() < 4) {
            state.SkipWithError("child failed");
            break;
        }
        std::vector<std::vector<double>> opens;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> words = line.split(' ');
            if (words.value(0) == "before")
                state.counters["rss_before_MB"] = words.value(1).toDouble();
            if (words.value(0) == "open") {
                opens.emplace_back();
                for (qsizetype k = 1; k < words.size(); ++k)
                    opens.back().push_back(words[k].toDouble());
            }
        }
        state.SetIterationTime(opens[0][0] / 1e3);
        state.counters["cold_cpu_ms"] = opens[0][0];
        state.counters["second_cpu_ms"] = opens[1][0];
        state.counters["third_cpu_ms"] = opens[2][0];
        state.counters["cold_faults"] = opens[0][5];
        state.counters["second_faults"] = opens[1][5];
        state.counters["rss_open_MB"] = opens[0][1];
        state.counters["peak_MB"] = opens[2][2];
        state.counters["rss_closed_MB"] = opens[2][3];
        state.counters["rss_trimmed_MB"] = opens[2][4];
    }
}

void BM_WindowWithSchemaColdWarm(benchmark::State &state)
{
    coldWarm(state, false);
}
BENCHMARK(BM_WindowWithSchemaColdWarm)->Arg(100000)->Arg(560000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same window as the drawings tab's "Bilanz" opens it: an MDI child of
// the maximised main window.
void BM_WindowFromDrawingsTabColdWarm(benchmark::State &state)
{
    coldWarm(state, true);
}
BENCHMARK(BM_WindowFromDrawingsTabColdWarm)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    selfPath = argv[0];
    if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "--open-child") == 0)
        return openInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]),
                           std::atoi(argv[5]), argc == 7 && std::strcmp(argv[6], "--drawings-tab") == 0);
    // A home to profile the child on: --make-home DIR/ZOD/ ROWS prints the table's path.
    if (argc == 4 && std::strcmp(argv[1], "--make-home") == 0) {
        std::printf("%s\n", qPrintable(schemaAreaTable(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]))));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
