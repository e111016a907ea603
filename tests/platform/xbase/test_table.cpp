// The table class: names, navigation, the record buffer, records, filters,
// Locate, notification, bulk operations and a table that failed to open.
#include "xbase_test.h"

#include <QFileInfo>
#include <unistd.h>

using namespace xbase_test;

namespace {
class Recorder final : public TableClient {
public:
    Value Notify(int code, const Value &arg) override
    {
        codes.push_back(code);
        args.push_back(arg);
        return answer;
    }
    std::vector<int> codes;
    std::vector<Value> args;
    Value answer;
};
}  // namespace

TEST_F(TableTest, NamesResolveInTheProgramDirectoryWithoutCase)
{
    makePeople("ObjProf", {{"prog", 1}});
    // A table of the same name in the current directory is never taken.
    QTemporaryDir cwd;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    auto restore = qScopeGuard([&] { QDir::setCurrent(old); });
    ASSERT_TRUE(Table::Create(cwd.path() + QStringLiteral("/OBJPROF.DBF"), {{"NAME", 'C', 10, 0}}));

    for (const char *name : {"objprof", "OBJPROF.DBF", "ObjProf.dbf"}) {
        Table t;
        ASSERT_TRUE(t.Open(name)) << name << ": " << t.lastError().toStdString();
        EXPECT_EQ(t.FileSpec(), path("ObjProf.DBF"));
        EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("prog")));
        EXPECT_EQ(t.memoFileSpec(), path("ObjProf.DBT"));
    }
    Table t;
    EXPECT_FALSE(t.Open("MISSING"));
    EXPECT_TRUE(t.lastError().contains(path("MISSING.DBF"))) << t.lastError().toStdString();
    setProgramDirectory({});
    EXPECT_FALSE(t.Open("objprof"));
    EXPECT_FALSE(t.Used());
}

TEST_F(TableTest, NavigatesBothWaysWithBofAndEof)
{
    makePeople("P", {{"a", 1}, {"b", 2}, {"c", 3}});
    Table t;
    ASSERT_TRUE(t.Open("P"));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.BoF());
    EXPECT_FALSE(t.EoF());
    EXPECT_EQ(t.RecCount(), 3);

    ASSERT_TRUE(t.Skip(2));
    EXPECT_EQ(t.RecNo(), 3);
    ASSERT_TRUE(t.Skip());
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.Skip());  // stays at end of file
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.Skip(-1));  // from end of file to the last record
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_FALSE(t.EoF());
    ASSERT_TRUE(t.Skip(-5));  // past the start: first record, BoF
    EXPECT_TRUE(t.BoF());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("a")));
    ASSERT_TRUE(t.GoBottom());
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_TRUE(t.GoTo(2));
    EXPECT_EQ(t.FieldGet("NR"), Value(2));
    EXPECT_FALSE(t.GoTo(9));
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_FALSE(t.GoTo(0));
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(names(t), QStringList({"a", "b", "c"}));
    EXPECT_EQ(namesBackward(t), QStringList({"c", "b", "a"}));
}

TEST_F(TableTest, EmptyTableIsAtBothEnds)
{
    makePeople("E", {});
    Table t;
    ASSERT_TRUE(t.Open("E"));
    for (auto move : std::vector<std::function<bool()>>{[&] { return t.GoTop(); }, [&] { return t.GoBottom(); },
                                                          [&] { return t.Skip(1); }, [&] { return t.Skip(-1); }}) {
        move();
        EXPECT_TRUE(t.EoF());
        EXPECT_EQ(t.RecNo(), 1);
        EXPECT_EQ(t.RecCount(), 0);
    }
    t.Skip(-1);
    EXPECT_TRUE(t.BoF());
}

TEST_F(TableTest, EndOfFileReadsBlankValuesOfEveryType)
{
    ASSERT_TRUE(Table::Create("B", {{"C", 'C', 4, 0},
                                    {"N0", 'N', 4, 0},
                                    {"N2", 'N', 6, 2},
                                    {"D", 'D', 8, 0},
                                    {"L", 'L', 1, 0},
                                    {"M", 'M', 10, 0}}));
    Table t;
    ASSERT_TRUE(t.Open("B"));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut("C", QStringLiteral("x")));
    ASSERT_TRUE(t.FieldPut("N0", 5));
    ASSERT_TRUE(t.FieldPut("N2", 5.5));
    ASSERT_TRUE(t.FieldPut("D", QDate(2000, 1, 1)));
    ASSERT_TRUE(t.FieldPut("L", true));
    ASSERT_TRUE(t.FieldPut("M", QStringLiteral("memo")));
    ASSERT_TRUE(t.Skip());
    ASSERT_TRUE(t.EoF());
    const std::vector<Value> blank = {QStringLiteral("    "), 0, 0.0, Date{}, false, QString()};
    for (int i = 1; i <= t.FCount(); ++i) {
        EXPECT_EQ(t.FieldGet(i), blank[size_t(i - 1)]) << i;
        EXPECT_EQ(t.FieldGet(i).type(), blank[size_t(i - 1)].type()) << i;
    }
    EXPECT_FALSE(t.FieldPut("C", QStringLiteral("y")));
    EXPECT_FALSE(t.Delete());
    EXPECT_FALSE(t.Deleted());
    // An appended record is blank in the same way.
    ASSERT_TRUE(t.Append());
    for (int i = 1; i <= t.FCount(); ++i)
        EXPECT_EQ(t.FieldGet(i), blank[size_t(i - 1)]) << i;
}

TEST_F(TableTest, FieldsByNameOrPosition)
{
    makePeople("F", {{"anna", 7}});
    Table t;
    ASSERT_TRUE(t.Open("F"));
    EXPECT_EQ(t.FCount(), 3);
    EXPECT_EQ(t.FieldPos("nr"), 2);
    EXPECT_EQ(t.FieldPos(Symbol("INFO")), 3);
    EXPECT_EQ(t.FieldPos("NOPE"), 0);
    EXPECT_EQ(t.FieldName(1), QStringLiteral("NAME"));
    EXPECT_EQ(t.FieldGet(Symbol("NAME")), Value(QStringLiteral("anna      ")));
    EXPECT_EQ(t.FieldGetTrim(1), Value(QStringLiteral("anna")));
    EXPECT_EQ(t.FieldGet(2), Value(7));
    EXPECT_TRUE(t.FieldGet("NOPE").isNil());
    EXPECT_TRUE(t.FieldGet(4).isNil());
    EXPECT_FALSE(t.FieldPut("NOPE", 1));
    EXPECT_TRUE(t.lastError().contains(QStringLiteral("NOPE")));
    ASSERT_TRUE(t.FieldPut(Symbol("NR"), QStringLiteral("12")));  // text for an N field
    EXPECT_EQ(t.FieldGet("NR"), Value(12));
}

TEST_F(TableTest, BufferIsWrittenOnMoveSaveAndClose)
{
    makePeople("W", {{"a", 1}, {"b", 2}});
    Table t;
    ASSERT_TRUE(t.Open("W"));
    Table other;  // a second handle reads what is in the file
    ASSERT_TRUE(other.Open("W"));

    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("moved")));
    EXPECT_TRUE(t.Changed());
    ASSERT_TRUE(other.GoTo(1));
    EXPECT_EQ(other.FieldGetTrim("NAME"), Value(QStringLiteral("a")));  // not written yet
    ASSERT_TRUE(t.Skip());
    EXPECT_FALSE(t.Changed());
    ASSERT_TRUE(other.GoTo(1));
    EXPECT_EQ(other.FieldGetTrim("NAME"), Value(QStringLiteral("moved")));

    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("saved")));
    ASSERT_TRUE(t.SaveRecord());
    ASSERT_TRUE(other.GoTo(2));
    EXPECT_EQ(other.FieldGetTrim("NAME"), Value(QStringLiteral("saved")));

    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("dropped")));
    ASSERT_TRUE(t.Refresh());
    EXPECT_FALSE(t.Changed());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("saved")));

    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("closed")));
    ASSERT_TRUE(t.Close());
    ASSERT_TRUE(other.GoTo(2));
    EXPECT_EQ(other.FieldGetTrim("NAME"), Value(QStringLiteral("closed")));
}

TEST_F(TableTest, DeletedRowsHiddenPerTableOrByDefault)
{
    makePeople("D", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    Table t;
    ASSERT_TRUE(t.Open("D"));
    ASSERT_TRUE(t.GoTo(1));
    ASSERT_TRUE(t.Delete());
    ASSERT_TRUE(t.GoTo(3));
    ASSERT_TRUE(t.Delete());
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(names(t), QStringList({"a", "b", "c", "d"}));  // shown by default

    setDeletedHiddenDefault(true);
    EXPECT_EQ(names(t), QStringList({"b", "d"}));
    EXPECT_EQ(namesBackward(t), QStringList({"d", "b"}));
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.RecNo(), 2);
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_TRUE(t.BoF());
    EXPECT_EQ(t.RecNo(), 2);
    ASSERT_TRUE(t.GoTo(3));  // GoTo ignores the setting
    EXPECT_TRUE(t.Deleted());
    ASSERT_TRUE(t.Recall());
    EXPECT_EQ(names(t), QStringList({"b", "c", "d"}));

    t.setDeletedHidden(false);  // this table's own setting wins
    EXPECT_EQ(names(t), QStringList({"a", "b", "c", "d"}));
    t.setDeletedHidden(std::nullopt);
    EXPECT_EQ(t.RecCount(), 4);
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.Delete());
    ASSERT_TRUE(t.Skip());
    ASSERT_TRUE(t.Delete());
    ASSERT_TRUE(t.Skip());
    ASSERT_TRUE(t.Delete());
    EXPECT_TRUE(names(t).isEmpty());  // everything deleted and hidden
    ASSERT_TRUE(t.GoTop());
    EXPECT_TRUE(t.EoF());
}

TEST_F(TableTest, FiltersAndLocate)
{
    makePeople("L", {{"anna", 10}, {"bert", 25}, {"carl", 30}, {"dora", 45}});
    Table t;
    ASSERT_TRUE(t.Open("L"));
    t.SetFilter([](const Table &r) { return r.FieldGet("NR").toInteger() >= 25; }, QStringLiteral("NR>=25"));
    EXPECT_EQ(t.filterText(), QStringLiteral("NR>=25"));
    EXPECT_EQ(names(t), QStringList({"bert", "carl", "dora"}));
    EXPECT_EQ(namesBackward(t), QStringList({"dora", "carl", "bert"}));

    EXPECT_TRUE(t.Locate([](const Table &r) { return r.FieldGet("NR").toInteger() % 2 == 0; }));
    EXPECT_TRUE(t.Found());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("carl")));  // 10 is filtered out
    EXPECT_FALSE(t.Continue());
    EXPECT_FALSE(t.Found());
    EXPECT_TRUE(t.EoF());

    t.ClearFilter();
    ASSERT_TRUE(t.SetFilter(QStringLiteral("nr < 30 .AND. .NOT. DELETED()")));
    EXPECT_EQ(names(t), QStringList({"anna", "bert"}));
    t.ClearFilter();
    EXPECT_FALSE(t.SetFilter(QStringLiteral("NOSUCHFIELD > 1")));
    EXPECT_TRUE(t.lastError().contains(path("L.DBF"))) << t.lastError().toStdString();
    EXPECT_FALSE(t.SetFilter(QStringLiteral("NR + 1")));  // not a condition
    EXPECT_EQ(names(t).size(), 4);

    EXPECT_TRUE(t.Locate(QStringLiteral("NAME = \"d\"")));
    EXPECT_EQ(t.RecNo(), 4);
    EXPECT_TRUE(t.Locate(QStringLiteral("NR > 20")));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_TRUE(t.Continue());
    EXPECT_EQ(t.RecNo(), 3);
}

TEST_F(TableTest, AppendDeleteRecallEmptyRecord)
{
    makePeople("R", {{"a", 1}});
    Table t;
    ASSERT_TRUE(t.Open("R"));
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(t.RecCount(), 2);
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("b")));
    ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("memo b")));
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.EmptyRecord());
    EXPECT_EQ(t.FieldGet("NAME"), Value(QString(10, QLatin1Char(' '))));
    EXPECT_EQ(t.FieldGet("NR"), Value(0));
    ASSERT_TRUE(t.Delete());
    ASSERT_TRUE(t.GoTo(1));
    EXPECT_TRUE(t.Deleted());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QString()));
    ASSERT_TRUE(t.Recall());
    ASSERT_TRUE(t.GoTo(1));
    EXPECT_FALSE(t.Deleted());
    ASSERT_TRUE(t.GoTo(2));
    EXPECT_EQ(t.FieldGet("INFO"), Value(QStringLiteral("memo b")));
}

TEST_F(TableTest, PackAndZapNeedExclusiveUse)
{
    makePeople("K", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
    Table t;
    ASSERT_TRUE(t.Open("K"));  // shared
    for (std::int64_t r : {2, 4}) {
        ASSERT_TRUE(t.GoTo(r));
        ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("memo %1").arg(r)));
        ASSERT_TRUE(t.Delete());
    }
    ASSERT_TRUE(t.GoTo(5));
    ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("kept memo")));
    ASSERT_TRUE(t.SaveRecord());
    {
        Table reader;
        ASSERT_TRUE(reader.Open("K", true, true));
        EXPECT_FALSE(t.Pack());
        EXPECT_TRUE(t.lastError().contains(QStringLiteral("exklusiv"))) << t.lastError().toStdString();
        EXPECT_FALSE(t.Zap());
        EXPECT_EQ(t.RecCount(), 5);
    }
    // Alone with the file, a shared handle may pack.
    ASSERT_TRUE(t.Pack()) << t.lastError().toStdString();
    EXPECT_EQ(t.RecCount(), 3);
    EXPECT_EQ(names(t), QStringList({"a", "c", "e"}));
    ASSERT_TRUE(t.GoBottom());
    EXPECT_EQ(t.FieldGet("INFO"), Value(QStringLiteral("kept memo")));
    const QByteArray dbf = readFile(path("K.DBF"));
    EXPECT_EQ(dbf.size(), 32 + 3 * 32 + 1 + 3 * 26 + 1);
    EXPECT_EQ(dbf.back(), '\x1a');
    // The shared handle is shared again: another one can open.
    Table reader;
    ASSERT_TRUE(reader.Open("K", true, true));
    EXPECT_EQ(reader.RecCount(), 3);
    reader.Close();

    ASSERT_TRUE(t.Zap());
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_TRUE(t.EoF());
    EXPECT_EQ(QFileInfo(path("K.DBT")).size(), 512);
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("neu")));
    ASSERT_TRUE(t.GoTop());
    EXPECT_EQ(t.FieldGet("INFO"), Value(QStringLiteral("neu")));
}

TEST_F(TableTest, CreateKeepsAnExistingTableUnlessTheCallerAsksToReplaceIt)
{
    makePeople("K", {{"a", 1}, {"b", 2}});
    const QByteArray dbf = readFile(path("K.DBF"));
    const QByteArray dbt = readFile(path("K.DBT"));
    const FieldList other = {{"ID", 'C', 4, 0}, {"NOTE", 'M', 10, 0}};
    // Any spelling of the name, and a link in its place, is the existing table.
    for (const QString &name : {QStringLiteral("K"), QStringLiteral("k.dbf"), path(QStringLiteral("K.DBF"))}) {
        QString error;
        EXPECT_FALSE(Table::Create(name, other, {}, &error)) << name.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("besteht bereits"))) << error.toStdString();
    }
    ASSERT_TRUE(QFile::link(path("nowhere.dbf"), path("L.DBF")));
    EXPECT_FALSE(Table::Create("L", other));
    EXPECT_FALSE(QFile::exists(path("nowhere.dbf")));
    EXPECT_EQ(readFile(path("K.DBF")), dbf);
    EXPECT_EQ(readFile(path("K.DBT")), dbt);
    EXPECT_FALSE(QFile::exists(path("K.DBF.~new")));

    // A memo file without its table belongs to nothing and is replaced.
    writeFile(path("M.DBT"), "stale");
    ASSERT_TRUE(Table::Create("M", other));
    EXPECT_EQ(QFileInfo(path("M.DBT")).size(), 512);

    // Asked to, it replaces the pair, but never one somebody has open (this
    // program too: its rows would be gone under it).
    {
        Table reader;
        ASSERT_TRUE(reader.Open("K", true, true));
        QString error;
        EXPECT_FALSE(Table::Create("K", other, {}, &error, Table::IfExists::Replace));
        EXPECT_TRUE(error.contains(QStringLiteral("in diesem Programm"))) << error.toStdString();
    }
    ASSERT_TRUE(Table::Create("K", other, {}, nullptr, Table::IfExists::Replace));
    Table t;
    ASSERT_TRUE(t.Open("K", true, true));
    EXPECT_EQ(t.DbStruct(), other);
    EXPECT_EQ(t.RecCount(), 0);
}

TEST_F(TableTest, AppendFromMatchesFieldsByNameAndCarriesTheDeletionFlag)
{
    ASSERT_TRUE(Table::Create("OLD", {{"CODE_NR", 'C', 5, 0},
                                      {"FLAECHE", 'N', 1, 0},
                                      {"GONE", 'C', 3, 0},
                                      {"TYPUS", 'C', 20, 0},
                                      {"WERT", 'N', 8, 3},
                                      {"TEXT", 'M', 10, 0}}));
    {
        Table o;
        ASSERT_TRUE(o.Open("OLD"));
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(o.Append());
            ASSERT_TRUE(o.FieldPut("CODE_NR", QStringLiteral("1%1000").arg(i)));
            ASSERT_TRUE(o.FieldPut("FLAECHE", i % 3));
            ASSERT_TRUE(o.FieldPut("TYPUS", QStringLiteral("Typ %1").arg(i)));
            ASSERT_TRUE(o.FieldPut("WERT", i * 15.5));
            ASSERT_TRUE(o.FieldPut("TEXT", QStringLiteral("Memo %1").arg(i)));
            if (i == 2) {
                ASSERT_TRUE(o.Delete());
            }
        }
    }
    // New layout: other order, a field less, new fields, TYPUS now a memo,
    // TEXT now a short C field, WERT with fewer decimals, CODE_NR a date.
    ASSERT_TRUE(Table::Create("NEW", {{"FLAECHE", 'N', 3, 0},
                                      {"NEU", 'N', 5, 0},
                                      {"TYPUS", 'M', 10, 0},
                                      {"TEXT", 'C', 4, 0},
                                      {"WERT", 'N', 6, 1},
                                      {"CODE_NR", 'D', 8, 0}}));
    Table n;
    ASSERT_TRUE(n.Open("NEW", false));
    ASSERT_TRUE(n.AppendDB("OLD")) << n.lastError().toStdString();
    EXPECT_EQ(n.RecCount(), 4);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(n.GoTo(i));
        EXPECT_EQ(n.Deleted(), i == 2) << i;
        EXPECT_EQ(n.FieldGet("FLAECHE"), Value(i % 3)) << i;
        EXPECT_EQ(n.FieldGet("NEU"), Value(0));
        EXPECT_EQ(n.FieldGet("TYPUS"), Value(QStringLiteral("Typ %1").arg(i)));
        EXPECT_EQ(n.FieldGet("TEXT"), Value(QStringLiteral("Memo")));
        EXPECT_EQ(n.FieldGet("WERT"), Value(i * 15.5));
        EXPECT_EQ(n.FieldGet("CODE_NR"), Value(Date{}));  // another kind of field stays blank
    }
    // With deleted records hidden the deleted one is left out.
    n.setDeletedHidden(true);
    ASSERT_TRUE(n.AppendDB("OLD"));
    EXPECT_EQ(n.RecCount(), 7);
    // A value that does not fit fails the append and says where.
    ASSERT_TRUE(Table::Create("TINY", {{"WERT", 'N', 1, 0}}));
    Table tiny;
    ASSERT_TRUE(tiny.Open("TINY"));
    EXPECT_FALSE(tiny.AppendDB("OLD"));
    EXPECT_TRUE(tiny.lastError().contains(QStringLiteral("WERT"))) << tiny.lastError().toStdString();
    EXPECT_FALSE(tiny.AppendDB("NOSUCHTABLE"));
}

TEST_F(TableTest, CopyDbCopiesVisibleRecordsWithMemos)
{
    makePeople("SRC", {{"a", 1}, {"b", 2}, {"c", 3}}, "DBFCDX");
    Table s;
    ASSERT_TRUE(s.Open("SRC", true, false, "DBFCDX"));
    ASSERT_TRUE(s.GoTo(2));
    ASSERT_TRUE(s.FieldPut("INFO", QStringLiteral("zwei")));
    ASSERT_TRUE(s.GoTo(1));
    ASSERT_TRUE(s.Delete());
    s.setDeletedHidden(true);
    ASSERT_TRUE(s.GoTo(3));
    ASSERT_TRUE(s.CopyDB("COPY")) << s.lastError().toStdString();
    EXPECT_EQ(s.RecNo(), 3);  // the position is kept
    Table c;
    ASSERT_TRUE(c.Open("COPY", true, true, "DBFCDX"));
    EXPECT_EQ(c.memoKind(), MemoKind::Fpt);
    EXPECT_EQ(c.DbStruct(), s.DbStruct());
    EXPECT_EQ(names(c), QStringList({"b", "c"}));
    ASSERT_TRUE(c.GoTop());
    EXPECT_EQ(c.FieldGet("INFO"), Value(QStringLiteral("zwei")));
}

TEST_F(TableTest, NotifiesBoundClients)
{
    makePeople("N", {{"a", 1}, {"b", 2}});
    Table t;
    ASSERT_TRUE(t.Open("N"));
    Recorder r;
    t.bindClient(&r);
    t.Skip();
    t.GoTop();
    t.GoBottom();
    t.GoTo(1);
    t.Append();
    t.Locate([](const Table &) { return true; });
    EXPECT_EQ(r.codes, std::vector<int>(6, kNotifyRecordChange));
    r.codes.clear();
    t.FieldPut("NR", 3);
    ASSERT_EQ(r.codes, std::vector<int>{kNotifyFieldChange});
    EXPECT_EQ(r.args.back(), Value(2));
    r.codes.clear();
    t.SuspendNotification();
    t.SuspendNotification();
    t.Skip();
    t.ResetNotification();
    t.Skip(-1);
    EXPECT_TRUE(r.codes.empty());
    t.ResetNotification();
    r.answer = Value(QStringLiteral("ok"));
    EXPECT_EQ(t.Notify(9999), Value(QStringLiteral("ok")));
    EXPECT_EQ(r.codes, std::vector<int>{9999});
    t.unbindClient(&r);
    EXPECT_TRUE(t.Notify(-1).isNil());
    t.bindClient(&r);
    r.codes.clear();
    t.Close();
    EXPECT_EQ(r.codes, std::vector<int>{kNotifyClose});
}

TEST_F(TableTest, EveryOperationOnAnUnopenedTableIsASafeNoOp)
{
    writeFile(path("BROKEN.DBF"), QByteArray("not a table"));
    Table t;
    EXPECT_FALSE(t.Open("BROKEN"));
    EXPECT_FALSE(t.Used());
    EXPECT_TRUE(t.EoF());
    EXPECT_TRUE(t.BoF());
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(t.RecCount(), 0);
    EXPECT_EQ(t.FCount(), 0);
    EXPECT_EQ(t.FieldPos("X"), 0);
    EXPECT_TRUE(t.DbStruct().empty());
    EXPECT_TRUE(t.FieldGet(1).isNil());
    EXPECT_TRUE(t.FieldGetTrim("X").isNil());
    EXPECT_TRUE(t.memoBytes(1).isEmpty());
    for (const auto &op : std::vector<std::function<bool()>>{
             [&] { return t.GoTop(); },           [&] { return t.GoBottom(); },
             [&] { return t.GoTo(1); },           [&] { return t.Skip(); },
             [&] { return t.Skip(-1); },          [&] { return t.FieldPut(1, 1); },
             [&] { return t.FieldPut("X", 1); },  [&] { return t.putMemoBytes(1, "x"); },
             [&] { return t.Append(); },          [&] { return t.Delete(); },
             [&] { return t.Recall(); },          [&] { return t.EmptyRecord(); },
             [&] { return t.SaveRecord(); },      [&] { return t.Commit(); },
             [&] { return t.Refresh(); },         [&] { return t.Pack(); },
             [&] { return t.Zap(); },             [&] { return t.AppendDB("X"); },
             [&] { return t.CopyDB("Y"); },       [&] { return t.RLock(); },
             [&] { return t.FLock(); },           [&] { return t.Unlock(); },
             [&] { return t.isLocked(); },        [&] { return t.Deleted(); },
             [&] { return t.SetOrder(1); },       [&] { return t.Seek(QStringLiteral("a")); },
             [&] { return t.SetFilter(QStringLiteral("X")); },
             [&] { return t.Locate([](const Table &) { return true; }); },
             [&] { return t.Continue(); },        [&] { return t.Close(); },
             [&] { return t.addOrder(std::make_shared<MemoryOrder>("X", nullptr)) != 0; },
             [&] { return t.scanRecords([](std::int64_t, const char *) { return true; }); },
         })
        EXPECT_FALSE(op());
    EXPECT_FALSE(QFile::exists(path("Y.DBF")));
}
