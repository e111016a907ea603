// The table engine on a balance-table sized file: 100,000 records of ten
// fields appended, read sequentially, and packed with half of them deleted,
// each opened exclusively and shared; beside them the bare system calls of a
// shared append.
#include "platform/xbase/table.h"
#include "xbasecontext.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace platform;
using namespace platform::xbase;

namespace {
constexpr int kRecords = 100000;

const FieldList &fields()
{
    static const FieldList f = {
        {"CODE_NR", 'C', 10, 0}, {"BEZEICHN", 'C', 40, 0}, {"OBJ_ID", 'C', 16, 0}, {"FLAECHE", 'N', 14, 3},
        {"WERT1", 'N', 10, 2},   {"WERT2", 'N', 10, 2},    {"WERT3", 'N', 10, 2},  {"LFD_NUM", 'N', 8, 0},
        {"DATUM", 'D', 8, 0},    {"AKTIV", 'L', 1, 0},
    };
    return f;
}

struct Folder {
    Folder() { setProgramDirectory(dir.path()); }
    QTemporaryDir dir;
};

// The texts of the records, made once so that the figures are the engine's.
struct Data {
    Data()
    {
        for (int i = 0; i < kRecords; ++i) {
            codes.push_back(QStringLiteral("1%1").arg(i % 9000, 4, 10, QLatin1Char('0')));
            ids.push_back(QStringLiteral("H%1").arg(i, 8, 16, QLatin1Char('0')));
        }
    }
    std::vector<Value> codes, ids;
    const Value names[4] = {QStringLiteral("Allgemeines Wohngebiet"), QStringLiteral("Mischgebiet"),
                            QStringLiteral("Öffentliche Grünfläche"), QStringLiteral("Straßenverkehrsfläche")};
    const Value day = QDate(2024, 5, 17);
};

const Data &data()
{
    static const Data d;
    return d;
}

// Appends n records through the table class, every field put.
bool fill(Table &t, int n)
{
    const Data &d = data();
    for (int i = 0; i < n; ++i) {
        if (!t.Append())
            return false;
        t.FieldPut(1, d.codes[size_t(i)]);
        t.FieldPut(2, d.names[i % 4]);
        t.FieldPut(3, d.ids[size_t(i)]);
        t.FieldPut(4, 1234.567 + i);
        t.FieldPut(5, 1.25 * (i % 100));
        t.FieldPut(6, -2.5);
        t.FieldPut(7, 0.0);
        t.FieldPut(8, i);
        t.FieldPut(9, d.day);
        t.FieldPut(10, (i & 1) != 0);
    }
    return true;
}

void BM_Append(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
    Folder f;
    data();
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration starts from a new table: Create keeps an existing one.
        QFile::remove(f.dir.filePath(QStringLiteral("BILANZ.DBF")));
        QString error;
        Table t;
        if (!Table::Create("BILANZ", fields(), {}, &error) || !t.Open("BILANZ", shared)) {
            state.SkipWithError(("no new table: " + (error.isEmpty() ? t.lastError() : error)).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
        if (!fill(t, kRecords) || !t.Close())
            state.SkipWithError(t.lastError().toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Append)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMillisecond);

// What a shared append costs this machine at the least: the four system calls
// the classic lock protocol needs per record (lock the header byte, lock the
// new record, write it with the end marker, give back header and older
// record locks in one range), without any engine work. BM_Append/shared:1
// reads against this figure; on a host with slow system calls it dominates.
void BM_AppendLockProtocolFloor(benchmark::State &state)
{
    Folder f;
    const QByteArray path = QFile::encodeName(f.dir.filePath(QStringLiteral("FLOOR.DBF")));
    constexpr off_t kBase = 1000000000;
    constexpr size_t kLength = 128;  // the record and header of the table above
    constexpr off_t kHeader = 32 + 32 * 10 + 1;
    char record[kLength + 1];
    std::memset(record, ' ', kLength);
    record[kLength] = 0x1A;
    const auto lock = [](int fd, short type, off_t start, off_t length) {
        struct flock l {};
        l.l_type = type;
        l.l_whence = SEEK_SET;
        l.l_start = start;
        l.l_len = length;
        return fcntl(fd, F_SETLK, &l) == 0;
    };
    for (auto _ : state) {
        state.PauseTiming();
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        state.ResumeTiming();
        bool ok = fd >= 0;
        for (off_t n = 1; ok && n <= kRecords; ++n)
            ok = lock(fd, F_WRLCK, kBase, 1) && lock(fd, F_WRLCK, kBase + n, 1) &&
                 pwrite(fd, record, sizeof record, kHeader + (n - 1) * off_t(kLength)) == off_t(sizeof record) &&
                 lock(fd, F_UNLCK, kBase, n);
        state.PauseTiming();
        if (fd >= 0)
            ::close(fd);
        state.ResumeTiming();
        if (!ok)
            state.SkipWithError("lock or write failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendLockProtocolFloor)->Unit(benchmark::kMillisecond);

void BM_ReadSequential(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
    Folder f;
    {
        QString error;
        Table t;
        if (!Table::Create("BILANZ", fields(), {}, &error) || !t.Open("BILANZ", false) || !fill(t, kRecords)) {
            state.SkipWithError(("no new table: " + (error.isEmpty() ? t.lastError() : error)).toStdString().c_str());
            return;
        }
    }
    Table t;
    t.Open("BILANZ", shared);
    if (state.range(1) != 0)
        t.FLock();  // in shared use records are read ahead only under the file lock
    for (auto _ : state) {
        std::int64_t n = 0;
        for (t.GoTop(); !t.EoF(); t.Skip()) {
            for (int i = 1; i <= 10; ++i)
                benchmark::DoNotOptimize(t.FieldGet(i));
            ++n;
        }
        if (n != kRecords)
            state.SkipWithError("records missing");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadSequential)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"shared", "flock"})
    ->Unit(benchmark::kMillisecond);

void BM_PackHalfDeleted(benchmark::State &state)
{
    const bool shared = state.range(0) != 0;
    Folder f;
    {
        QString error;
        Table t;
        if (!Table::Create("TEMPLATE", fields(), {}, &error) || !t.Open("TEMPLATE", false) || !fill(t, kRecords)) {
            state.SkipWithError(("no new table: " + (error.isEmpty() ? t.lastError() : error)).toStdString().c_str());
            return;
        }
        for (t.GoTop(); !t.EoF(); t.Skip(2))
            t.Delete();
    }
    const QString templ = f.dir.path() + QStringLiteral("/TEMPLATE.DBF");
    const QString work = f.dir.path() + QStringLiteral("/WORK.DBF");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(templ, work);
        Table t;
        t.Open("WORK", shared);
        state.ResumeTiming();
        if (!t.Pack() || t.RecCount() != kRecords / 2)
            state.SkipWithError(t.lastError().toStdString().c_str());
        state.PauseTiming();
        t.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PackHalfDeleted)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMillisecond);
}  // namespace
