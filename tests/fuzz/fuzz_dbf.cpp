// Fuzzes the table engine's readers: the DBF header and field descriptors,
// the records, and the memo pointers and blocks behind them. The first input
// byte chooses the form of the rest: a whole table and memo file (split at
// "\nMEMO\n"), or patches (2-byte offset, value) applied to a valid table
// with its memo file, which reaches past the header checks quickly; and
// whether the memo file is DBT or FPT. Opening, reading, writing, packing
// and opening again must end in a result or an error, never a crash; a table
// that opened must open again after this engine wrote to it.

#include "platform/xbase/dbf.h"
#include "platform/xbase/table.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace platform;
using namespace platform::xbase;

namespace {

const QString &folder()
{
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/fuzz_dbf_%1").arg(::getpid());
        QDir().mkpath(d);
        setProgramDirectory(d);
        return d;
    }();
    return dir;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

struct Base {
    QByteArray dbf, memo;
};

// A valid table with memos of several sizes, made by the engine itself.
const Base &base(bool fpt)
{
    static Base bases[2];
    Base &b = bases[fpt];
    if (b.dbf.isEmpty()) {
        const QString driver = fpt ? QStringLiteral("DBFCDX") : QStringLiteral("DBFNTX");
        Table::Create(QStringLiteral("BASE"),
                      {{"NAME", 'C', 10, 0}, {"NR", 'N', 6, 2}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}, {"M", 'M', 10, 0}},
                      driver);
        Table t;
        t.Open(QStringLiteral("BASE"), false, false, driver);
        for (int i = 0; i < 3; ++i) {
            t.Append();
            t.FieldPut(1, QStringLiteral("name %1").arg(i));
            t.FieldPut(2, i * 1.5);
            t.FieldPut(3, QDate(2000 + i, 1 + i, 1));
            t.FieldPut(4, i % 2 == 0);
            t.FieldPut(5, QString(i * 300, QLatin1Char('m')));
        }
        t.GoTo(2);
        t.Delete();
        t.Close();
        b.dbf = readAll(folder() + QStringLiteral("/BASE.DBF"));
        b.memo = readAll(folder() + (fpt ? QStringLiteral("/BASE.FPT") : QStringLiteral("/BASE.DBT")));
    }
    return b;
}

void readEverything(Table &t)
{
    for (t.GoTop(); !t.EoF(); t.Skip())
        for (int i = 1; i <= t.FCount(); ++i) {
            t.FieldGet(i);
            t.memoBytes(i);
        }
    for (t.GoBottom(); !t.BoF() && !t.EoF(); t.Skip(-1))
        t.FieldGetTrim(1);
    t.GoTo(t.RecCount());
    t.DbStruct();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString dir = folder();
    const bool patches = data[0] & 1;
    const bool fpt = data[0] & 2;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray dbf, memo;
    if (patches) {
        const Base &b = base(fpt);
        dbf = b.dbf;
        memo = b.memo;
        for (qsizetype i = 0; i + 3 <= rest.size(); i += 3) {
            const int at = (static_cast<unsigned char>(rest[i]) << 8) | static_cast<unsigned char>(rest[i + 1]);
            if (at < dbf.size())
                dbf[at] = rest[i + 2];
            else if (at - dbf.size() < memo.size())
                memo[at - dbf.size()] = rest[i + 2];
        }
    } else {
        const qsizetype split = rest.indexOf("\nMEMO\n");
        dbf = split < 0 ? rest : rest.left(split);
        memo = split < 0 ? QByteArray() : rest.mid(split + 6);
    }

    DbfHeader h;
    QString reason;
    parseDbfHeader(dbf.constData(), dbf.size(), dbf.size(), &h, &reason);

    const QString driver = fpt ? QStringLiteral("DBFCDX") : QStringLiteral("DBFNTX");
    QFile::remove(dir + QStringLiteral("/F.DBT"));
    QFile::remove(dir + QStringLiteral("/F.FPT"));
    writeAll(dir + QStringLiteral("/F.DBF"), dbf);
    if (patches || !memo.isEmpty())
        writeAll(dir + (fpt ? QStringLiteral("/F.FPT") : QStringLiteral("/F.DBT")), memo);

    bool opened;
    {
        Table t;
        opened = t.Open(QStringLiteral("F"), true, false, driver);
        if (!opened)
            return 0;
        readEverything(t);
        t.setDeletedHidden(true);
        t.SetFilter([](const Table &r) { return !r.FieldGet(1).isNil(); });
        readEverything(t);
        t.ClearFilter();
        if (t.GoTop() && !t.EoF()) {
            t.FieldPut(1, QStringLiteral("fuzz"));
            t.putMemoBytes(t.FCount(), QByteArray("memo"));
            t.Delete();
        }
        t.Append();
        for (int i = 1; i <= t.FCount(); ++i)
            for (const Value &v : {Value(QStringLiteral("1")), Value(-7), Value(2.5), Value(QDate(2024, 2, 29)),
                                   Value(true), Value(QString(300, QLatin1Char('w')))})
                t.FieldPut(i, v);
        t.Pack();
        readEverything(t);
        t.Close();
    }
    Table again;
    if (opened && !again.Open(QStringLiteral("F"), true, true, driver) &&
        !again.lastError().contains(QLatin1String("Memo")))
        std::abort();  // the engine wrote a table that it cannot open
    readEverything(again);
    return 0;
}
