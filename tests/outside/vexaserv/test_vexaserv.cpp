// Table-server base classes and the counter table.
#include "outside/vexaserv/autoinc.h"
#include "outside/vexaserv/servers.h"

#include "platform/core/clock.h"
#include "platform/core/filenames.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/vandrel/support/appendsnapshot.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace outside::vexaserv;
using platform::xbase::Table;

namespace {
class Servers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
    }
    void TearDown() override
    {
        MyServer::setExtension(nullptr);
        platform::xbase::setProgramDirectory({});
    }
    QTemporaryDir dir;
};

class Client final : public platform::data::DataClient {
public:
    void Notify(int code, const Value &) override { codes.push_back(code); }
    void ServerGone(platform::data::DataServer *) override { gone = true; }
    std::vector<int> codes;
    bool gone = false;
};

class Extension final : public MyServerExtension {
public:
    bool CHKSTRUCFROMDIC(MyServer &, const QString &file, const QString &driver, const QString &entry,
                         bool *newFields) override
    {
        calls << QStringLiteral("CHKSTRUCFROMDIC %1 %2 %3").arg(file, driver, entry);
        *newFields = true;
        return true;
    }
    bool CREATEFROMDIC(MyServer &, const QString &, const QString &, const QString &) override { return true; }
    bool CHKINDEXFROMDIC(MyServer &, const QString &, const QString &, const QString &) override { return true; }
    Value GETNEWFIELDS(MyServer &, const Value &, const Value &) override { return Value::array({"X"}); }
    long RECCOUNT(MyServer &) override { return 42; }
    QStringList calls;
};
}  // namespace

TEST_F(Servers, ServerOpensWithItsStructuralBagAndTellsBoundWindows)
{
    const platform::xbase::FieldList fields = {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 20, 0}};
    ASSERT_TRUE(Table::Create("ZEMTSTD", fields, "DBFCDX"));
    {
        MyServer s;
        ASSERT_TRUE(s.Init("ZEMTSTD", true, false, "DBFCDX"));
        for (const char *code : {"02000", "01100", "01200"}) {
            ASSERT_TRUE(s.Append());
            s.FieldPut(Symbol("CODE_NR"), code);
        }
        ASSERT_TRUE(s.CreateOrder("CODE_NR", "ZEMTSTD", "upper(code_nr)")) << s.lastError().toStdString();
    }
    MyServer s;
    ASSERT_TRUE(s.Init("zemtstd", true, false, "DBFCDX"));
    EXPECT_EQ(s.OrderCount(), 1);
    ASSERT_TRUE(s.SetOrder("code_nr"));
    EXPECT_EQ(s.OrderKey(), QStringLiteral("upper(code_nr)"));
    Client c;
    s.RegisterClient(&c);
    ASSERT_TRUE(s.GoTop());
    EXPECT_EQ(s.FieldGet(Symbol("CODE_NR")), Value("01100"));
    EXPECT_TRUE(s.Seek(Value("012")));
    EXPECT_EQ(s.RecNo(), 3);
    EXPECT_FALSE(c.codes.empty());
    EXPECT_EQ(c.codes.back(), 3);  // record pointer moved
    c.codes.clear();
    s.SuspendNotification();
    s.Skip(1);
    s.Notify(9999);
    EXPECT_TRUE(c.codes.empty());
    s.ResetNotification();
    s.Notify(9999);
    EXPECT_EQ(c.codes, std::vector<int>{9999});
    EXPECT_TRUE(s.Replace(Symbol("TYPUS"), "Fläche"));
    s.GoBottom();
    EXPECT_EQ(s.FieldGetTrim(Symbol("TYPUS")), Value("Fläche"));
    s.Destroy();  // closes the table
    EXPECT_FALSE(s.Used());
    s.UnRegisterClient(&c);  // the client goes first
}

TEST_F(Servers, UnopenedServerIsASafeNoOp)
{
    MyServer s;
    EXPECT_FALSE(s.Init("MISSING"));
    EXPECT_TRUE(s.lastError().contains(QStringLiteral("MISSING"))) << s.lastError().toStdString();
    EXPECT_FALSE(s.Append());
    EXPECT_FALSE(s.FieldPut(Symbol("X"), 1));
    EXPECT_TRUE(s.FieldGet(Symbol("X")).isNil());
    EXPECT_TRUE(s.EoF());
    EXPECT_FALSE(s.Seek(Value("A")));
    EXPECT_FALSE(s.SetIndex("X"));
    EXPECT_EQ(s.RecNo(), 0);
    EXPECT_FALSE(s.Close());
}

TEST_F(Servers, ProgramMethodsGoThroughTheInstalledExtension)
{
    MyServer s;
    bool added = true;
    EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &added));
    EXPECT_FALSE(added);
    EXPECT_TRUE(s.GETNEWFIELDS({}, {}).isNil());
    Extension ext;
    MyServer::setExtension(&ext);
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", "DBFCDX", "ZEMT", &added));
    EXPECT_TRUE(added);
    EXPECT_EQ(ext.calls, QStringList{QStringLiteral("CHKSTRUCFROMDIC ZEMTSTD DBFCDX ZEMT")});
    EXPECT_EQ(s.RECCOUNT(), 42);
}

TEST_F(Servers, CounterHandsOutNumbersPerKeyWithoutCase)
{
    dbAutoInc counter;
    ASSERT_TRUE(counter.Init()) << counter.lastError().toStdString();
    EXPECT_TRUE(platform::fileExists(dir.path() + QStringLiteral("/AUTOINC.DBF")));
    EXPECT_TRUE(platform::fileExists(dir.path() + QStringLiteral("/AUTOINC.NTX")));
    EXPECT_EQ(counter.NewID("ObjProf"), 1);
    EXPECT_EQ(counter.NewID("OBJPROF"), 2);
    EXPECT_EQ(counter.NewID("objprof"), 3);
    EXPECT_EQ(counter.NewID("LG"), 1);
    EXPECT_EQ(counter.NewID("BIL_NR"), 1);
    EXPECT_EQ(counter.NewID("LG"), 2);
    EXPECT_EQ(counter.NewID(""), 0);
    counter.Close();

    dbAutoInc again;  // numbers continue after a reopen
    ASSERT_TRUE(again.Init("autoinc"));
    EXPECT_EQ(again.NewID("Objprof"), 4);
    EXPECT_EQ(again.RecCount(), 3);
}

// Every draw is past both the counter and the highest number in use, which
// is asked once per draw under the counter's lock: a counter behind its table
// (restored from an older backup) catches up, and numbers in use that cannot
// be read give no number and leave the counter as it was.
TEST_F(Servers, CounterDrawsPastTheCounterAndTheHighestNumberInUse)
{
    struct Case {
        const char *key;
        std::optional<long> counter;  // none: the key has no row yet
        std::optional<long> inUse;    // none: cannot be read
        long drawn;
    };
    const Case cases[] = {
        {"BEHIND", 1000, 1002, 1003}, {"EQUAL", 1002, 1002, 1003},  {"AHEAD", 1005, 1002, 1006},
        {"NEW", {}, 1002, 1003},      {"UNREAD", 1005, {}, 0},
    };
    dbAutoInc counter, other;
    ASSERT_TRUE(counter.Init());
    ASSERT_TRUE(other.Init());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        if (c.counter) {
            ASSERT_TRUE(counter.Append());
            counter.FieldPut(Symbol("SEARCHKEY"), Value(c.key));
            counter.FieldPut(Symbol("COUNTER"), Value(qint64(*c.counter)));
            ASSERT_TRUE(counter.Commit());
        }
        int asked = 0;
        EXPECT_EQ(counter.NewID(c.key,
                                [&] {
                                    ++asked;
                                    if (other.FLock()) {
                                        ADD_FAILURE() << "asked without the counter's lock";
                                        other.Unlock();
                                    }
                                    return c.inUse;
                                }),
                  c.drawn);
        EXPECT_EQ(asked, 1);
        // The counter row holds the number drawn (or what it held).
        EXPECT_EQ(counter.NewID(c.key), std::max(c.drawn, c.counter.value_or(0)) + 1);
    }
}

// A number drawn for a new key, cut short right after the counter's row was
// appended (a kill: only what is in the file counts), leaves no blank row.
TEST_F(Servers, ACounterCutShortAfterItsAppendLeavesNoBlankRow)
{
    dbAutoInc counter;
    ASSERT_TRUE(counter.Init());
    ASSERT_EQ(counter.NewID("P_NR"), 1);
    QString copy;
    {
        const appendsnapshot::AppendSnapshot killed("AUTOINC", dir.path() + QStringLiteral("/killed"));
        EXPECT_EQ(counter.NewID("LG"), 1);
        copy = killed.copy();
    }
    ASSERT_FALSE(copy.isEmpty()) << "no row was appended";
    Table t;
    ASSERT_TRUE(t.Open(copy, true, true));
    EXPECT_EQ(t.RecCount(), 1);
    EXPECT_EQ(counter.RecCount(), 2);
}

TEST_F(Servers, CounterWaitsForTheLockAndGivesUpAfterABoundedTime)
{
    dbAutoInc a, b;
    ASSERT_TRUE(a.Init());
    ASSERT_TRUE(b.Init());
    ASSERT_TRUE(a.FLock());
    platform::FakeClock fake;
    platform::ScopedClock scoped(fake);
    EXPECT_EQ(b.NewID("P_NR"), 0);
    EXPECT_TRUE(b.lastError().contains(QStringLiteral("gesperrt"))) << b.lastError().toStdString();
    a.Unlock();
    EXPECT_EQ(b.NewID("P_NR"), 1);
}

// A look that a check relies on answers what it found only when the table
// could say; a table that is not open, one without the order the look seeks
// in, and a failed read give the reason instead, never "not there".
TEST_F(Servers, ALookTellsAFailedReadFromNotFound)
{
    const QString path = dir.path() + QStringLiteral("/T.DBF");
    ASSERT_TRUE(Table::Create(path, {{"KEY", 'C', 8, 0}}));
    {
        MyServer t;
        ASSERT_TRUE(t.Init(path, false));
        for (const char *key : {"A", "B"}) {
            ASSERT_TRUE(t.Append() && t.FieldPut(Symbol("KEY"), Value(key)));
        }
        ASSERT_TRUE(t.CreateIndex(dir.path() + QStringLiteral("/T.NTX"), QStringLiteral("KEY")));
    }
    // Another program's header counting records the file does not hold.
    const auto countBeyondTheFile = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(4));
        const quint32 count = qToLittleEndian<quint32>(50);
        ASSERT_EQ(f.write(reinterpret_cast<const char *>(&count), 4), 4);
    };
    struct Case {
        const char *what;
        std::function<void(MyServer &)> make;
        const char *key;
        bool found;
        const char *unreadable;  // a part of the reason; nullptr when the table could say
    };
    const Case cases[] = {
        {"found", [](MyServer &) {}, "B", true, nullptr},
        {"not there", [](MyServer &) {}, "C", false, nullptr},
        {"not open", [](MyServer &t) { t.Close(); }, "B", false, "nicht geöffnet"},
        {"without its order", [](MyServer &t) { t.ClearIndex(); }, "B", false, "keine Sortierung"},
        {"a failed read", [&](MyServer &) { countBeyondTheFile(); }, "C", false, "T.DBF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MyServer t;
        ASSERT_TRUE(t.Init(path) && t.SetIndex(dir.path() + QStringLiteral("/T.NTX")));
        c.make(t);
        const CheckedLook look = lookFor(t, [&] { return t.Seek(Value(c.key)); });
        EXPECT_EQ(look.found, c.found);
        if (c.unreadable)
            EXPECT_TRUE(look.unreadable.contains(QString::fromUtf8(c.unreadable))) << look.unreadable.toStdString();
        else
            EXPECT_TRUE(look.unreadable.isEmpty()) << look.unreadable.toStdString();
    }
}

// A counter table whose key order cannot be read (a peer added a key without
// the index, which another program holds, so it cannot be rebuilt) hands out
// no number: a key it could not find would be added a second time and begin
// its numbers anew.
TEST_F(Servers, ACounterThatCannotReadItsKeysHandsOutNoNumber)
{
    {
        dbAutoInc counter;
        ASSERT_TRUE(counter.Init());
        ASSERT_EQ(counter.NewID("LG"), 1);
    }
    const QString dbf = dir.path() + QStringLiteral("/AUTOINC.DBF");
    {
        Table peer;
        ASSERT_TRUE(peer.Open(dbf, true, false));
        ASSERT_TRUE(peer.Append() && peer.FieldPut("SEARCHKEY", "BIL_NR") && peer.FieldPut("COUNTER", 7) &&
                    peer.Close());
    }
    test_support::FlockPeer other({dir.path() + QStringLiteral("/AUTOINC.NTX")});
    ASSERT_TRUE(other.holding());
    QFile file(dbf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    dbAutoInc counter;
    EXPECT_FALSE(counter.Init());
    for (const char *key : {"LG", "BIL_NR", "NEU"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(counter.NewID(key), 0);
        EXPECT_TRUE(counter.lastError().contains(QStringLiteral("AUTOINC.NTX"))) << counter.lastError().toStdString();
    }
    file.seek(0);
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(Servers, TwoProcessesDrawDistinctNumbers)
{
    {
        dbAutoInc init;
        ASSERT_TRUE(init.Init());
    }
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    auto draw = [](std::vector<long> &out) {
        dbAutoInc c;
        if (!c.Init())
            return false;
        for (int i = 0; i < 1000; ++i) {
            const long id = c.NewID(i % 2 ? "P_NR" : "p_nr");
            if (id == 0) {
                std::fprintf(stderr, "NewID: %s\n", c.lastError().toUtf8().constData());
                return false;
            }
            out.push_back(id);
        }
        return true;
    };
    if (child == 0) {
        std::vector<long> ids;
        const bool ok = draw(ids);
        ssize_t n = write(pipeFd[1], ids.data(), ids.size() * sizeof(long));
        _exit(ok && n == ssize_t(ids.size() * sizeof(long)) ? 0 : 1);
    }
    close(pipeFd[1]);
    std::vector<long> mine;
    const bool ok = draw(mine);
    std::vector<long> theirs(1000);
    size_t got = 0;
    while (got < theirs.size() * sizeof(long)) {
        const ssize_t n = read(pipeFd[0], reinterpret_cast<char *>(theirs.data()) + got, theirs.size() * sizeof(long) - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFd[0]);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, theirs.size() * sizeof(long));
    std::set<long> all(mine.begin(), mine.end());
    all.insert(theirs.begin(), theirs.end());
    EXPECT_EQ(all.size(), 2000u);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2000);
}
