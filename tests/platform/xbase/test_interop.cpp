// Other dBASE tools read what the engine writes, and the engine reads what
// they write: python3-dbfread and python3-dbf (Debian packages, run with the
// system interpreter).
#include "tests/platform/testtime.h"
#include "xbase_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace xbase_test;

namespace {
// Both scripts run under this interpreter, so the dbfread and dbf modules must be importable by
// it.
const char *const kPython = "/usr/bin/python3";

// Dumps a table as JSON: fields, the records that are not deleted (text as
// hex of its cp1252 bytes, dates in ISO form) and the number of deleted ones.
const char *const kReadScript = R"(
import sys, json, datetime, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='surrogateescape', load=True)
def conv(v):
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, bytes):
        return {'hex': v.hex()}
    if isinstance(v, str):
        return {'hex': v.encode('cp1252', 'surrogateescape').hex()}
    return v
print(json.dumps({
    'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
    'records': [[conv(v) for v in r.values()] for r in t.records],
    'deleted': len(t.deleted)}))
)";

// Builds a table of the kind named in argv[2] with the cp1252 code page and three rows, then marks
// the second one deleted. For "clp" it adds a 300-long LANG field whose last character is 'y', so
// reading that 'y' back shows the whole field was read.
const char *const kWriteScript = R"(
import sys, datetime, dbf
path, kind = sys.argv[1], sys.argv[2]
specs = 'NAME C(20); NR N(6,0); BETRAG N(12,3); DATUM D; OK L; TEXT M'
if kind == 'clp':
    specs += '; LANG C(300)'
t = dbf.Table(path, specs, dbf_type=kind, codepage='cp1252')
t.open(dbf.READ_WRITE)
rows = [
    {'name': 'Müller & Söhne', 'nr': 42, 'betrag': -1.5, 'datum': datetime.date(2024, 2, 29), 'ok': True,
     'text': 'Memo mit Ümlaut\r\nund € Zeichen'},
    {'name': 'gelöscht', 'nr': 1, 'betrag': 0, 'datum': None, 'ok': False, 'text': ''},
    {'name': 'Zwei', 'nr': -999, 'betrag': 123456.789, 'datum': datetime.date(1999, 12, 31), 'ok': False,
     'text': 'lang ' * 300},
]
for r in rows:
    if kind == 'clp':
        r['lang'] = 'x' * 299 + 'y'
    t.append(r)
dbf.delete(t[1])
t.close()
)";

// Writes the script into scriptDir and runs it with args. ok is true only if it finished within
// the timeout, exited normally and returned code 0. On failure it adds a test failure with stderr
// but still returns stdout, so callers must check ok before using the text.
QString runPython(const QString &scriptDir, const char *script, const QStringList &args, bool *ok)
{
    // Every call uses the same file name, so each run overwrites the script of the one before.
    const QString file = scriptDir + QStringLiteral("/script.py");
    writeFile(file, QByteArray(script));
    QProcess p;
    p.start(QString::fromLatin1(kPython), QStringList{file} + args);
    *ok = p.waitForFinished(testtime::ms(60000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds the same {"hex": ...} object that conv() in the read script emits for bytes and strings,
// so expected and actual values compare as plain QJsonValues.
QJsonValue hexOf(const QByteArray &bytes)
{
    return QJsonObject{{QStringLiteral("hex"), QString::fromLatin1(bytes.toHex())}};
}

// Expected JSON for a character field: trailing blanks are chopped to match the field as the read
// script reports it, then the text is encoded as cp1252. Text that cp1252 cannot hold becomes
// empty bytes. For example, "ab  " becomes "ab", which gives {"hex":"6162"}.
QJsonValue textJson(const QString &text)
{
    QString t = text;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return hexOf(toCp1252(t).value_or(QByteArray()));
}
}  // namespace

TEST_F(TableTest, OtherToolsReadWhatTheEngineWrites)
{
    // All 256 byte values but 0x1A, so the memo round trip covers every byte a DBT can store.
    QByteArray binary;
    for (int i = 0; i < 256; ++i)
        if (i != 0x1A)  // DBT memos cannot hold it
            binary.append(char(i));
    struct Row {
        QString name;
        QString lang;
        Value nr, betrag, neg;
        QDate datum;
        bool ok;
        QByteArray memo;
        bool deleted;
    };
    const std::vector<Row> rows = {
        {QStringLiteral("Müller & Söhne"), QString(255, QLatin1Char('x')) + QStringLiteral("€"), 42, 1234.567, -0.5,
         QDate(2024, 2, 29), true, toCp1252(QStringLiteral("Memo mit Ümlaut\r\nZeile 2")).value(), false},
        {QStringLiteral("gelöscht"), QString(), 1, 0.0, 0.0, QDate(), false, QByteArray(), true},
        {QStringLiteral("Zwei"), QStringLiteral("kurz"), -99999, 0.001, -123.45, QDate(1900, 1, 1), false,
         QByteArray("lang ").repeated(300), false},
        {QStringLiteral("Binär"), QString(), 0, 99999999.999, 9999.99, QDate(), true, binary, false},
    };
    // LANG is 300 long, and the first row puts € at its 256th character, so a character field
    // longer than 255 must come through whole.
    const FieldList fields = {{"NAME", 'C', 20, 0},   {"LANG", 'C', 300, 0}, {"NR", 'N', 6, 0},
                              {"BETRAG", 'N', 12, 3}, {"NEG", 'N', 8, 2},    {"DATUM", 'D', 8, 0},
                              {"OK", 'L', 1, 0},      {"TEXT", 'M', 10, 0}};
    // Each driver writes its own table; mid(3) turns "DBFNTX" into "NTX", giving the name OUT_NTX.
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        SCOPED_TRACE(driver);
        const QString name = QStringLiteral("OUT_") + QLatin1String(driver).mid(3);
        ASSERT_TRUE(Table::Create(name, fields, driver));
        {
            Table t;
            ASSERT_TRUE(t.Open(name, false, false, driver));
            for (const Row &r : rows) {
                ASSERT_TRUE(t.Append());
                ASSERT_TRUE(t.FieldPut("NAME", r.name));
                ASSERT_TRUE(t.FieldPut("LANG", r.lang));
                ASSERT_TRUE(t.FieldPut("NR", r.nr));
                ASSERT_TRUE(t.FieldPut("BETRAG", r.betrag));
                ASSERT_TRUE(t.FieldPut("NEG", r.neg));
                ASSERT_TRUE(t.FieldPut("DATUM", Date{r.datum}));
                ASSERT_TRUE(t.FieldPut("OK", r.ok));
                // Memo field 8 (TEXT) gets raw bytes, so the binary row is stored byte for byte
                // rather than as converted text.
                ASSERT_TRUE(t.putMemoBytes(8, r.memo));
                // The deleted row stays in the file; the read script counts it under "deleted" and
                // leaves it out of "records".
                if (r.deleted) {
                    ASSERT_TRUE(t.Delete());
                }
            }
        }
        bool ok;
        const QString out = runPython(tmp.path(), kReadScript, {path(name + QStringLiteral(".DBF"))}, &ok);
        ASSERT_TRUE(ok);
        const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
        const QJsonArray f = doc.value(QStringLiteral("fields")).toArray();
        ASSERT_EQ(f.size(), int(fields.size()));
        for (int i = 0; i < f.size(); ++i) {
            const QJsonArray d = f[i].toArray();
            EXPECT_EQ(d[0].toString(), fields[size_t(i)].name);
            EXPECT_EQ(d[1].toString(), QString(QChar::fromLatin1(fields[size_t(i)].type)));
            EXPECT_EQ(d[2].toInt(), fields[size_t(i)].length);
            EXPECT_EQ(d[3].toInt(), fields[size_t(i)].decimals);
        }
        EXPECT_EQ(doc.value(QStringLiteral("deleted")).toInt(), 1);
        const QJsonArray records = doc.value(QStringLiteral("records")).toArray();
        // Four rows were written and one was deleted, which leaves three.
        ASSERT_EQ(records.size(), 3);
        int k = 0;
        for (const Row &r : rows) {
            if (r.deleted)
                continue;
            const QJsonArray rec = records[k++].toArray();
            // Record values come in field order, so rec[i] matches fields[i].
            EXPECT_EQ(rec[0], textJson(r.name)) << r.name.toStdString();
            EXPECT_EQ(rec[1], textJson(r.lang));
            EXPECT_EQ(rec[2].toDouble(), r.nr.toNumber());
            EXPECT_NEAR(rec[3].toDouble(), r.betrag.toNumber(), 1e-9);
            EXPECT_NEAR(rec[4].toDouble(), r.neg.toNumber(), 1e-9);
            // A blank date reaches the reader as None, which becomes JSON null, so it compares
            // equal to an empty QJsonValue.
            EXPECT_EQ(rec[5], r.datum.isValid() ? QJsonValue(r.datum.toString(Qt::ISODate)) : QJsonValue());
            EXPECT_EQ(rec[6].toBool(), r.ok);
            // An empty memo comes back as null, not as an empty hex string.
            EXPECT_EQ(rec[7], r.memo.isEmpty() ? QJsonValue() : hexOf(r.memo));
        }
    }
}

TEST_F(TableTest, TheEngineReadsWhatOtherToolsWrite)
{
    // db3 and fp differ in memo format (DBT or FPT); clp also brings the 300-long LANG field.
    for (const char *kind : {"db3", "fp", "clp"}) {
        SCOPED_TRACE(kind);
        const QString file = path(QStringLiteral("py_%1.dbf").arg(QLatin1String(kind)));
        bool ok;
        runPython(tmp.path(), kWriteScript, {file, QLatin1String(kind)}, &ok);
        ASSERT_TRUE(ok);
        Table t;
        // The driver name says DBT; an "fp" table brings its FPT, found anyway.
        ASSERT_TRUE(t.Open(file, true, true, "DBFNTX")) << t.lastError().toStdString();
        EXPECT_EQ(t.memoKind(), QLatin1String(kind) == QLatin1String("fp") ? MemoKind::Fpt : MemoKind::Dbt);
        EXPECT_EQ(t.RecCount(), 3);
        // Field order is NAME, NR, BETRAG, DATUM, which puts DATUM at 1-based position 4.
        EXPECT_EQ(t.FieldPos("DATUM"), 4);
        EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("Müller & Söhne")));
        EXPECT_EQ(t.FieldGet("NR"), Value(42));
        EXPECT_EQ(t.FieldGet("BETRAG"), Value(-1.5));
        EXPECT_EQ(t.FieldGet("DATUM"), Value(QDate(2024, 2, 29)));
        EXPECT_EQ(t.FieldGet("OK"), Value(true));
        EXPECT_EQ(t.FieldGet("TEXT"), Value(QStringLiteral("Memo mit Ümlaut\r\nund € Zeichen")));
        if (QLatin1String(kind) == QLatin1String("clp")) {
            EXPECT_EQ(t.FieldGet("LANG"), Value(QString(299, QLatin1Char('x')) + QLatin1Char('y')));
        }
        // Skip stops on the deleted second row too; its blank date reads as an empty Date and its
        // empty memo as an empty string.
        ASSERT_TRUE(t.Skip());
        EXPECT_TRUE(t.Deleted());
        EXPECT_EQ(t.FieldGet("DATUM"), Value(Date{}));
        EXPECT_EQ(t.FieldGet("OK"), Value(false));
        EXPECT_EQ(t.FieldGet("TEXT"), Value(QString()));
        ASSERT_TRUE(t.Skip());
        EXPECT_EQ(t.FieldGet("NR"), Value(-999));
        EXPECT_EQ(t.FieldGet("BETRAG"), Value(123456.789));
        EXPECT_EQ(t.FieldGet("TEXT"), Value(QStringLiteral("lang ").repeated(300)));
        t.Close();

        // And it can go on writing them.
        ASSERT_TRUE(t.Open(file, false, false));
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("dazu")));
        ASSERT_TRUE(t.FieldPut("TEXT", QStringLiteral("neues Memo")));
        ASSERT_TRUE(t.Close());
        // The deleted row stays deleted, so the new record shows up as records[2]; records[1] is
        // "Zwei", whose long memo must survive the new memo being written.
        const QString out = runPython(tmp.path(), kReadScript, {file}, &ok);
        ASSERT_TRUE(ok);
        const QJsonArray records =
            QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("records")).toArray();
        ASSERT_EQ(records.size(), 3);
        EXPECT_EQ(records[2].toArray()[0], textJson(QStringLiteral("dazu")));
        // Index 5 is TEXT for every kind, because clp adds LANG after TEXT.
        EXPECT_EQ(records[2].toArray()[5], hexOf("neues Memo"));
        EXPECT_EQ(records[1].toArray()[5], hexOf(QByteArray("lang ").repeated(300)));
    }
}
