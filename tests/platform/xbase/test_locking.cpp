// Sharing between processes (fork) and between handles of one process:
// exclusive opens, record and file locks, concurrent appends, and changes of
// another process becoming visible.
#include "child_process.h"
#include "xbase_test.h"

#include "platform/core/fileclaims.h"
#include "platform/xbase/dbffile.h"
#include "platform/xbase/indexorder.h"

#include <QFileInfo>

#include <fcntl.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase_test;


TEST_F(TableTest, ExclusiveOpenConflictsWithEveryOtherOpen)
{
    makePeople("X", {{"a", 1}});
    {
        Table holder;
        Child child([&] { return holder.Open("X", true) ? 0 : 1; });
        ASSERT_EQ(child.waitReady(), 0);
        Table t;
        EXPECT_FALSE(t.Open("X", false));
        EXPECT_TRUE(t.lastError().contains(path("X.DBF")));
        EXPECT_TRUE(t.Open("X", true));
        EXPECT_EQ(child.release(), 0);
    }
    {
        Table holder;
        Child child([&] { return holder.Open("X", false) ? 0 : 1; });
        ASSERT_EQ(child.waitReady(), 0);
        Table t;
        EXPECT_FALSE(t.Open("X", true));
        EXPECT_FALSE(t.Open("X", true, true));
        EXPECT_FALSE(t.Open("X", false));
        EXPECT_EQ(child.release(), 0);
        EXPECT_TRUE(t.Open("X", false));
    }
    // Between two handles of this process the same rules hold.
    Table a, b;
    ASSERT_TRUE(a.Open("X", true));
    EXPECT_FALSE(b.Open("X", false));
    a.Close();
    ASSERT_TRUE(a.Open("X", false));
    EXPECT_FALSE(b.Open("X", true));
    // A table in use can be neither erased nor re-created.
    EXPECT_FALSE(eraseFile(path("X.DBF")).ok());
    QString error;
    EXPECT_FALSE(Table::Create("X", {{"A", 'C', 1, 0}}, {}, &error));
    EXPECT_TRUE(a.GoTop());
    EXPECT_EQ(a.FieldGetTrim("NAME"), Value(QStringLiteral("a")));
}

TEST_F(TableTest, RecordAndFileLocksHoldAcrossProcesses)
{
    makePeople("L", {{"a", 1}, {"b", 2}, {"c", 3}});
    Table holder;
    Child child([&] { return holder.Open("L") && holder.GoTo(2) && holder.RLock() ? 0 : 1; });
    ASSERT_EQ(child.waitReady(), 0);
    Table t;
    ASSERT_TRUE(t.Open("L"));
    ASSERT_TRUE(t.GoTo(2));
    EXPECT_FALSE(t.RLock());
    EXPECT_TRUE(t.lastError().contains(QStringLiteral("gesperrt")));
    EXPECT_FALSE(t.FLock());
    // Writing a record that another process has locked is refused.
    ASSERT_TRUE(t.FieldPut("NR", 22));
    EXPECT_FALSE(t.SaveRecord());
    EXPECT_TRUE(t.Changed());
    EXPECT_FALSE(t.Delete());
    EXPECT_FALSE(t.Skip());  // the move drops the change and says so
    EXPECT_FALSE(t.Changed());
    EXPECT_TRUE(t.RLock(1));
    EXPECT_TRUE(t.RLock(3));
    EXPECT_TRUE(t.isLocked(1));
    EXPECT_TRUE(t.isLocked(3));
    ASSERT_TRUE(t.GoTo(1));
    EXPECT_TRUE(t.RLock());  // the current record only
    EXPECT_FALSE(t.isLocked(3));
    EXPECT_TRUE(t.Append());  // a new record is nobody else's
    EXPECT_EQ(child.release(), 0);
    ASSERT_TRUE(t.GoTo(2));
    EXPECT_TRUE(t.RLock());
    EXPECT_EQ(t.FieldGet("NR"), Value(2));
    ASSERT_TRUE(t.Unlock());
    EXPECT_FALSE(t.isLocked(2));

    // A file lock keeps others from locking records and from appending.
    Table fholder;
    Child flocker([&] { return fholder.Open("L") && fholder.FLock() ? 0 : 1; });
    ASSERT_EQ(flocker.waitReady(), 0);
    EXPECT_FALSE(t.RLock());
    EXPECT_FALSE(t.Append());
    EXPECT_FALSE(t.Pack());
    EXPECT_EQ(flocker.release(), 0);
    EXPECT_TRUE(t.FLock());
    EXPECT_TRUE(t.Append());
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  return o.Open("L") && !o.RLock(1) && !o.Append() ? 0 : 1;
              }),
              0);
}

TEST_F(TableTest, AppendsFromTwoProcessesLoseNothing)
{
    for (const char *driver : {"DBFNTX", "DBFCDX"}) {
        SCOPED_TRACE(driver);
        const QString name = QStringLiteral("APP_") + QLatin1String(driver);
        ASSERT_TRUE(Table::Create(name, {{"TAG", 'C', 1, 0}, {"SEQ", 'N', 6, 0}, {"TEXT", 'M', 10, 0}}, driver));
        constexpr int kPerProcess = 300;
        auto appender = [&](const char *tag) {
            return [&, tag]() {
                Table t;
                if (!t.Open(name, true, false, driver))
                    return 1;
                for (int i = 0; i < kPerProcess; ++i) {
                    if (!t.Append() || !t.FieldPut("TAG", QString::fromLatin1(tag)) || !t.FieldPut("SEQ", i) ||
                        !t.FieldPut("TEXT", QStringLiteral("%1-%2 ").arg(QLatin1String(tag)).arg(i).repeated(i % 40)))
                        return 2;
                }
                return t.Close() ? 0 : 3;
            };
        };
        Child a(appender("A"));
        Child b(appender("B"));
        EXPECT_EQ(a.waitReady(), 0);
        EXPECT_EQ(b.waitReady(), 0);
        a.release();
        b.release();

        Table t;
        ASSERT_TRUE(t.Open(name, true, true, driver));
        EXPECT_EQ(t.RecCount(), 2 * kPerProcess);
        std::set<std::pair<QString, std::int64_t>> seen;
        for (t.GoTop(); !t.EoF(); t.Skip()) {
            const QString tag = t.FieldGet("TAG").toString();
            const std::int64_t seq = t.FieldGet("SEQ").toInteger();
            EXPECT_TRUE(seen.insert({tag, seq}).second) << tag.toStdString() << seq;
            EXPECT_EQ(
                t.FieldGet("TEXT").toString(), QStringLiteral("%1-%2 ").arg(tag).arg(seq).repeated(int(seq % 40)));
        }
        EXPECT_EQ(seen.size(), size_t(2 * kPerProcess));
        const qint64 expected = 32 + 3 * 32 + 1 + 2 * kPerProcess * 18 + 1;
        EXPECT_EQ(readFile(t.FileSpec()).size(), expected);
    }
}

TEST_F(TableTest, AChangeOfTheLastAppendedRecordReachesTheFileWithTheNextAppendOrWithoutIt)
{
    makePeople("J", {{"a", 1}});
    Table t;
    ASSERT_TRUE(t.Open("J"));
    const auto peerSees = [&](int recNo, const char *name, std::int64_t count) {
        return runInChild([&] {
            Table o;
            return o.Open("J") && o.RecCount() == count && o.GoTo(recNo) &&
                           o.FieldGetTrim("NAME") == Value(QString::fromLatin1(name))
                       ? 0
                       : 1;
        });
    };
    // Written together with the new record.
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("b")));
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(peerSees(2, "b", 3), 0);
    EXPECT_EQ(peerSees(3, "", 3), 0);
    // Another process appended behind it: written on its own.
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("c")));
    ASSERT_EQ(runInChild([&] {
                  Table o;
                  return o.Open("J") && o.Append() && o.FieldPut("NAME", QStringLiteral("x")) && o.Close() ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(t.Append());
    EXPECT_EQ(t.RecNo(), 5);
    EXPECT_EQ(peerSees(3, "c", 5), 0);
    EXPECT_EQ(peerSees(4, "x", 5), 0);
    // The append is refused (another process locked the place of the next
    // record, as a peer may): the change is written all the same.
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("d")));
    Child locker([&] {
        const int fd = ::open(path("J.DBF").toLocal8Bit().constData(), O_RDWR);
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 1000000000 + 6;
        fl.l_len = 1;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1;
    });
    EXPECT_EQ(locker.waitReady(), 0);
    EXPECT_FALSE(t.Append());
    EXPECT_EQ(peerSees(5, "d", 5), 0);
    EXPECT_EQ(locker.release(), 0);
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(readFile(path("J.DBF")).size(), 32 + 3 * 32 + 1 + 5 * 26 + 1);
}

TEST_F(TableTest, ChangesOfAnotherProcessBecomeVisible)
{
    makePeople("V", {{"a", 1}, {"b", 2}});
    Table t;
    ASSERT_TRUE(t.Open("V"));
    ASSERT_EQ(t.RecCount(), 2);
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("a")));  // the first look reads the record
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  bool ok = o.Open("V") && o.GoTo(1) && o.FieldPut("NAME", QStringLiteral("neu")) &&
                            o.FieldPut("INFO", QStringLiteral("von drüben")) && o.SaveRecord();
                  ok = ok && o.Append() && o.FieldPut("NAME", QStringLiteral("c"));
                  return ok && o.Close() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("a")));  // the buffer until a re-read
    EXPECT_EQ(t.RecCount(), 3);
    ASSERT_TRUE(t.Refresh());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("neu")));
    EXPECT_EQ(t.FieldGet("INFO"), Value(QStringLiteral("von drüben")));
    EXPECT_EQ(names(t), QStringList({"neu", "b", "c"}));

    // Skipping past what this handle knew finds records appended since.
    ASSERT_TRUE(t.GoBottom());
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  return o.Open("V") && o.Append() && o.FieldPut("NAME", QStringLiteral("d")) && o.Close() ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(t.Skip());
    EXPECT_FALSE(t.EoF());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("d")));
}

TEST_F(TableTest, WritesOfDifferentFieldsByTwoProcessesAreBothKept)
{
    makePeople("M", {{"a", 1}});
    Table t;
    ASSERT_TRUE(t.Open("M"));
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("mine")));
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  return o.Open("M") && o.FieldPut("NR", 99) && o.Close() ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(t.SaveRecord());
    EXPECT_EQ(t.FieldGet("NR"), Value(99));  // the buffer shows the file after the write
    Table check;
    ASSERT_TRUE(check.Open("M", true, true));
    EXPECT_EQ(check.FieldGetTrim("NAME"), Value(QStringLiteral("mine")));
    EXPECT_EQ(check.FieldGet("NR"), Value(99));
}

namespace {
// Opens the table of the peer tests with its order on NAME (an NTX file or a
// tag of the CDX bag), as both sides use it.
bool openSeq(Table &t, const QString &driver)
{
    if (!t.Open("SEQ", true, false, driver))
        return false;
    if (driver == QLatin1String("DBFCDX"))
        return t.orderPos("NAME") > 0 ? t.SetOrder("NAME") : CreateOrder(t, "NAME", {}, "NAME");
    return SetIndex(t, "SEQ") || CreateIndex(t, "SEQ", "NAME");
}

// The table of the peer tests, anew: records R1..Rn with SEQ i and the memo
// NOTE "note i".
void makeSeq(const QString &driver, int records)
{
    ASSERT_TRUE(Table::Create("SEQ", {{"NAME", 'C', 10, 0}, {"SEQ", 'N', 5, 0}, {"WHO", 'C', 2, 0},
                                      {"INFO", 'M', 10, 0}, {"NOTE", 'M', 10, 0}},
                              driver, nullptr, Table::IfExists::Replace));
    QFile::remove(QDir(programDirectory()).filePath(QStringLiteral("SEQ.NTX")));
    QFile::remove(QDir(programDirectory()).filePath(QStringLiteral("SEQ.CDX")));
    Table fill;
    ASSERT_TRUE(openSeq(fill, driver)) << fill.lastError().toStdString();
    for (int i = 1; i <= records; ++i) {
        ASSERT_TRUE(fill.Append());
        ASSERT_TRUE(fill.FieldPut("NAME", QStringLiteral("R%1").arg(i)));
        ASSERT_TRUE(fill.FieldPut("SEQ", i));
        ASSERT_TRUE(fill.FieldPut("NOTE", QStringLiteral("note %1").arg(i)));
    }
    ASSERT_TRUE(fill.Close());
}
}  // namespace

// A new record or file lock reads the record from the file, with what this
// handle put since its last write laid over it: a field it did not put shows
// the value another process committed before the lock, and a change made
// under the lock builds on it. The peer (a child process) changes SEQ and the
// memo NOTE of record 5 between this handle's seek and its lock.
TEST_F(TableTest, ALockShowsWhatThePeerCommittedBeforeItUnderThePutsOfThisHandle)
{
    enum Put { None = 0, Text = 1, Memo = 2, Both = 3 };
    struct Case {
        bool fileLock;
        const char *driver;
        Put put;
    };
    std::vector<Case> cases;
    for (bool fileLock : {false, true})
        for (const char *driver : {"DBFNTX", "DBFCDX"})
            for (Put put : {None, Text, Memo, Both})
                cases.push_back({fileLock, driver, put});
    for (const Case &c : cases) {
        const QString driver = QLatin1String(c.driver);
        SCOPED_TRACE(QStringLiteral("%1 %2, put %3")
                         .arg(c.fileLock ? "FLock" : "RLock", driver)
                         .arg(int(c.put))
                         .toStdString());
        ASSERT_NO_FATAL_FAILURE(makeSeq(driver, 6));
        auto open = [&](Table &t) { return openSeq(t, driver); };
        Table t;
        ASSERT_TRUE(open(t)) << t.lastError().toStdString();
        ASSERT_TRUE(t.Seek(Value(QStringLiteral("R5"))));
        ASSERT_EQ(t.RecNo(), 5);
        EXPECT_EQ(t.FieldGet("SEQ"), Value(5));
        EXPECT_EQ(t.FieldGet("NOTE"), Value(QStringLiteral("note 5")));
        // Puts without a lock are allowed in shared use.
        if (c.put & Text) {
            ASSERT_TRUE(t.FieldPut("WHO", QStringLiteral("XB")));
        }
        if (c.put & Memo) {
            ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("mine")));
        }
        ASSERT_EQ(runInChild([&] {
                      Table o;
                      bool ok = open(o) && o.Seek(Value(QStringLiteral("R5"))) && o.RLock();
                      ok = ok && o.FieldPut("SEQ", 50) && o.FieldPut("NOTE", QStringLiteral("peer")) && o.Commit();
                      return ok && o.Unlock() && o.Close() ? 0 : 1;
                  }),
                  0);
        ASSERT_TRUE(c.fileLock ? t.FLock() : t.RLock()) << t.lastError().toStdString();
        EXPECT_EQ(t.RecNo(), 5);
        EXPECT_EQ(t.FieldGet("SEQ"), Value(50));
        EXPECT_EQ(t.FieldGet("NOTE"), Value(QStringLiteral("peer")));
        EXPECT_EQ(t.FieldGetTrim("WHO"), Value(QString::fromLatin1(c.put & Text ? "XB" : "")));
        EXPECT_EQ(t.FieldGet("INFO"), Value(QString::fromLatin1(c.put & Memo ? "mine" : "")));
        EXPECT_EQ(t.Changed(), c.put != None);
        ASSERT_TRUE(t.FieldPut("SEQ", t.FieldGet("SEQ").toNumber() + 1));
        ASSERT_TRUE(t.Commit()) << t.lastError().toStdString();
        ASSERT_TRUE(t.Unlock());
        ASSERT_TRUE(t.Close());

        Table check;
        ASSERT_TRUE(open(check)) << check.lastError().toStdString();
        ASSERT_TRUE(check.Seek(Value(QStringLiteral("R5"))));
        EXPECT_EQ(check.FieldGet("SEQ"), Value(51));
        EXPECT_EQ(check.FieldGet("NOTE"), Value(QStringLiteral("peer")));
        EXPECT_EQ(check.FieldGetTrim("WHO"), Value(QString::fromLatin1(c.put & Text ? "XB" : "")));
        EXPECT_EQ(check.FieldGet("INFO"), Value(QString::fromLatin1(c.put & Memo ? "mine" : "")));
    }
}

// A shared append gives back this handle's record locks, also when it is
// refused (another handle holds the place of the new record). The record the
// handle stays on is then no longer held: its next write reads it again, and
// a change another handle made meanwhile is kept.
TEST_F(TableTest, ARefusedAppendGivesBackTheRecordLockAndTheNextWriteReadsTheRecordAgain)
{
    makePeople("A", {{"a", 1}, {"b", 2}});
    Table t;
    ASSERT_TRUE(t.Open("A"));
    ASSERT_TRUE(t.RLock());
    EXPECT_EQ(t.FieldGet("NR"), Value(1));
    DbfFile blocker;
    QString err;
    ASSERT_EQ(blocker.open(path("A.DBF"), false, false, &err), DbfFile::OpenResult::Ok) << err.toStdString();
    ASSERT_TRUE(blocker.lockRecord(3));
    EXPECT_FALSE(t.Append());
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_FALSE(t.isLocked());
    Table other;
    ASSERT_TRUE(other.Open("A"));
    ASSERT_TRUE(other.FieldPut("NR", 77));
    ASSERT_TRUE(other.SaveRecord()) << other.lastError().toStdString();
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("mine")));
    ASSERT_TRUE(t.SaveRecord()) << t.lastError().toStdString();
    ASSERT_TRUE(other.Skip(0));
    EXPECT_EQ(other.FieldGetTrim("NAME"), Value(QStringLiteral("mine")));
    EXPECT_EQ(other.FieldGet("NR"), Value(77));
}

// A deferred append is not in the file, so a lock taken on its number (which
// another process has given a record of its own meanwhile) reads nothing into
// it: it reaches the file as it was put, with nothing of that record.
TEST_F(TableTest, ALockOnTheNumberOfAPendingAppendLeavesItAsItWasPut)
{
    makePeople("P", {{"a", 1}, {"b", 2}});
    Table t;
    t.setDeferredAppend(true);
    ASSERT_TRUE(t.Open("P"));
    ASSERT_TRUE(t.Append());
    ASSERT_EQ(t.RecNo(), 3);
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  bool ok = o.Open("P") && o.Append() && o.FieldPut("NAME", QStringLiteral("peer"));
                  ok = ok && o.FieldPut("NR", 9) && o.FieldPut("INFO", QStringLiteral("peer memo"));
                  return ok && o.Close() ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(t.RLock(3));
    EXPECT_TRUE(t.appendPending());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QString()));
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("mine")));
    ASSERT_TRUE(t.Commit()) << t.lastError().toStdString();
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.Close());

    Table check;
    ASSERT_TRUE(check.Open("P", true, true));
    EXPECT_EQ(names(check), QStringList({"a", "b", "peer", "mine"}));
    ASSERT_TRUE(check.GoTo(4));
    EXPECT_EQ(check.FieldGet("NR"), Value(0));
    EXPECT_EQ(check.FieldGet("INFO"), Value(QString()));
    ASSERT_TRUE(check.GoTo(3));
    EXPECT_EQ(check.FieldGet("INFO"), Value(QStringLiteral("peer memo")));
}

// The write of a deferred append gives back the record locks this handle
// held when it appended, as an append made at once gives them back then; a
// lock taken while the append was pending stays. The peer (a child process)
// comes after the write: it may lock record 3, held before the append, but
// not record 5, locked after it, whose SEQ this handle then counts on.
TEST_F(TableTest, TheWriteOfAPendingAppendKeepsTheLocksTakenAfterTheAppend)
{
    enum class Write { Commit, GoTo, Skip };
    struct Case {
        const char *driver;
        Write write;
        const char *name;
    };
    const Case cases[] = {
        {"DBFNTX", Write::Commit, "Commit"}, {"DBFNTX", Write::GoTo, "GoTo"}, {"DBFNTX", Write::Skip, "Skip"},
        {"DBFCDX", Write::Commit, "Commit"}, {"DBFCDX", Write::GoTo, "GoTo"}, {"DBFCDX", Write::Skip, "Skip"},
    };
    for (const Case &c : cases) {
        const QString driver = QLatin1String(c.driver);
        SCOPED_TRACE(QStringLiteral("%1, written at %2").arg(driver, QLatin1String(c.name)).toStdString());
        ASSERT_NO_FATAL_FAILURE(makeSeq(driver, 20));
        Table t;
        t.setDeferredAppend(true);
        ASSERT_TRUE(openSeq(t, driver)) << t.lastError().toStdString();
        ASSERT_TRUE(t.GoTo(3));
        ASSERT_TRUE(t.RLock());
        ASSERT_TRUE(t.Append());
        ASSERT_EQ(t.RecNo(), 21);
        ASSERT_TRUE(t.RLock(5));
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("R21")));
        ASSERT_TRUE(t.FieldPut("SEQ", 21));
        switch (c.write) {
        case Write::Commit:
            ASSERT_TRUE(t.Commit()) << t.lastError().toStdString();
            break;
        case Write::GoTo:
            ASSERT_TRUE(t.GoTo(5)) << t.lastError().toStdString();
            break;
        case Write::Skip:
            ASSERT_TRUE(t.Skip(-1)) << t.lastError().toStdString();
            break;
        }
        EXPECT_FALSE(t.appendPending());
        EXPECT_TRUE(t.isLocked(5));
        EXPECT_FALSE(t.isLocked(3));
        // 1: record 3 locked; 2: record 5 locked and its SEQ 50 committed.
        EXPECT_EQ(runInChild([&] {
                      Table o;
                      if (!openSeq(o, driver))
                          return 9;
                      int got = o.RLock(3) ? 1 : 0;
                      if (o.GoTo(5) && o.RLock() && o.FieldPut("SEQ", 50) && o.Commit())
                          got |= 2;
                      return got;
                  }),
                  1);
        ASSERT_TRUE(t.GoTo(5));
        ASSERT_TRUE(t.FieldPut("SEQ", t.FieldGet("SEQ").toNumber() + 1));
        ASSERT_TRUE(t.Commit()) << t.lastError().toStdString();
        ASSERT_TRUE(t.Close());

        Table check;
        ASSERT_TRUE(openSeq(check, driver)) << check.lastError().toStdString();
        EXPECT_EQ(check.RecCount(), 21);
        ASSERT_TRUE(check.Seek(Value(QStringLiteral("R5"))));
        EXPECT_EQ(check.FieldGet("SEQ"), Value(6));
        ASSERT_TRUE(check.Seek(Value(QStringLiteral("R21"))));
        EXPECT_EQ(check.RecNo(), 21);
        EXPECT_EQ(check.FieldGet("SEQ"), Value(21));
    }
}

TEST_F(TableTest, ReadingAheadUnderTheFileLockStaysCurrent)
{
    makePeople("F", {{"a", 1}, {"b", 2}, {"c", 3}});
    Table t;
    ASSERT_TRUE(t.Open("F"));
    ASSERT_TRUE(t.FLock());
    EXPECT_EQ(names(t), QStringList({"a", "b", "c"}));
    ASSERT_TRUE(t.GoTo(2));
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("B")));
    ASSERT_TRUE(t.Append());
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("d")));
    EXPECT_EQ(names(t), QStringList({"a", "B", "c", "d"}));
    // Others can neither change nor add records meanwhile, and see our writes.
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  bool ok = o.Open("F") && o.GoTo(2) && o.FieldGetTrim("NAME") == Value(QStringLiteral("B"));
                  ok = ok && o.FieldPut("NAME", QStringLiteral("x")) && !o.SaveRecord() && !o.Append();
                  return ok && o.RecCount() == 4 ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(t.Unlock());
    EXPECT_EQ(runInChild([&] {
                  Table o;
                  return o.Open("F") && o.GoTo(3) && o.FieldPut("NAME", QStringLiteral("C")) && o.Close() ? 0 : 1;
              }),
              0);
    EXPECT_EQ(names(t), QStringList({"a", "B", "C", "d"}));
}

TEST_F(TableTest, AProcessThatDiesWhileAppendingLeavesATableThatOpens)
{
    ASSERT_TRUE(Table::Create("DIE", {{"NR", 'N', 8, 0}, {"TEXT", 'C', 91, 0}}));
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "exclusive");
        const pid_t pid = ::fork();
        if (pid == 0) {
            Table t;
            if (!t.Open("DIE", shared))
                ::_exit(1);
            for (int i = 0; i < 7000; ++i) {
                t.Append();
                t.FieldPut("NR", i);
                t.FieldPut("TEXT", QStringLiteral("Satz %1").arg(i));
            }
            ::_exit(0);  // no close: whatever is still buffered is lost
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        Table t;
        ASSERT_TRUE(t.Open("DIE", false)) << t.lastError().toStdString();
        EXPECT_GT(t.RecCount(), 0);
        EXPECT_LE(t.RecCount(), 7000);
        std::int64_t n = 0;
        for (t.GoTop(); !t.EoF(); t.Skip(), ++n) {
            if (t.RecNo() < t.RecCount()) {  // the last one may have lost its fields
                ASSERT_EQ(t.FieldGet("NR"), Value(n)) << n;
            }
        }
        EXPECT_EQ(n, t.RecCount());
        ASSERT_TRUE(t.Zap());
    }
}

// Records over a page long: one cut off takes a whole page from a mapping.
static void createPageLongRecords(const QString &name)
{
    FieldList fields;
    for (int i = 0; i < 20; ++i)
        fields.push_back({QStringLiteral("T%1").arg(i), 'C', 250, 0});
    ASSERT_TRUE(Table::Create(name, fields, "DBFNTX", nullptr, Table::IfExists::Replace));
}

// Shared handles read records through a mapping of the file. Another handle
// that takes back its append cuts the file shorter under it: reading the
// record that is gone is an error, as with a plain read, and no fault.
TEST_F(TableTest, ARecordCutOffUnderASharedReaderIsAnErrorNotAFault)
{
    ASSERT_NO_FATAL_FAILURE(createPageLongRecords("CUT"));
    const QString file = path("CUT.DBF");
    QString err;
    DbfFile reader, writer;
    ASSERT_EQ(reader.open(file, false, false, &err), DbfFile::OpenResult::Ok) << err.toStdString();
    ASSERT_EQ(writer.open(file, false, false, &err), DbfFile::OpenResult::Ok) << err.toStdString();
    const int length = reader.recordLength();
    ASSERT_GT(length, 4096 + 1);  // reaches into a page wholly past the cut
    std::vector<char> record(static_cast<size_t>(length), 'x');
    std::vector<char> got(record.size());
    record[0] = ' ';
    std::int64_t first = 0, second = 0;
    ASSERT_TRUE(writer.append(record.data(), &first, &err, true)) << err.toStdString();
    ASSERT_TRUE(writer.append(record.data(), &second, &err, true)) << err.toStdString();
    ASSERT_TRUE(reader.refreshCount(&err)) << err.toStdString();
    ASSERT_EQ(reader.count(), second);
    ASSERT_TRUE(reader.read(second, got.data(), &err)) << err.toStdString();
    EXPECT_TRUE(got == record);

    ASSERT_TRUE(writer.undoAppend(second, &err)) << err.toStdString();
    ASSERT_LT(QFileInfo(file).size(), 2048 + 2 * qint64(length));  // really cut off
    EXPECT_FALSE(reader.read(second, got.data(), &err));
    EXPECT_TRUE(err.contains(file)) << err.toStdString();
    ASSERT_TRUE(reader.read(first, got.data(), &err)) << err.toStdString();
    EXPECT_TRUE(got == record);
    ASSERT_TRUE(reader.refreshCount(&err)) << err.toStdString();
    EXPECT_EQ(reader.count(), first);
}

namespace {
// t opened on file with three records, record `locked` held by t, another
// handle on the file, and the file cut inside record 3 by another program,
// the header's count left.
void cutBehindALock(Table &t, DbfFile &other, const QString &file, std::int64_t locked)
{
    ASSERT_TRUE(t.Open(file, true));
    for (int r = 1; r <= 3; ++r) {
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("T0", QStringLiteral("R%1").arg(r)));
    }
    ASSERT_TRUE(t.Commit());
    ASSERT_TRUE(t.Unlock());
    QString err;
    ASSERT_EQ(other.open(file, false, false, &err), DbfFile::OpenResult::Ok) << err.toStdString();
    ASSERT_TRUE(t.GoTo(locked));
    ASSERT_TRUE(t.RLock(locked));
    QFile f(file);
    ASSERT_TRUE(f.resize(f.size() - other.recordLength()));
}
}  // namespace

// A lock whose record cannot be read under it (the file was cut behind it by
// another program, which left the header's count) is refused and given back:
// a caller that is told no does not unlock, and a lock kept would refuse
// every other handle, an append of that record number included.
TEST_F(TableTest, ALockRefusedBecauseTheRecordCannotBeReadIsNotKept)
{
    ASSERT_NO_FATAL_FAILURE(createPageLongRecords("CUTLOCK"));
    const QString file = path("CUTLOCK.DBF");
    Table t;
    DbfFile other;
    ASSERT_NO_FATAL_FAILURE(cutBehindALock(t, other, file, 3));

    // A lock this handle held before stays held.
    ASSERT_TRUE(t.GoTo(3));
    EXPECT_FALSE(t.RLock(3));
    EXPECT_TRUE(t.isLocked(3));
    EXPECT_FALSE(other.lockRecord(3));
    ASSERT_TRUE(t.Unlock(3));

    ASSERT_TRUE(t.GoTo(3));
    EXPECT_FALSE(t.RLock(3));
    EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
    EXPECT_FALSE(t.isLocked(3));
    EXPECT_TRUE(other.lockRecord(3));
}

// The same for the file lock: refused because the current record cannot be
// read under it, it goes back, and the record locks the handle held before it
// stay.
TEST_F(TableTest, AFileLockRefusedBecauseTheRecordCannotBeReadIsNotKept)
{
    ASSERT_NO_FATAL_FAILURE(createPageLongRecords("CUTFLOCK"));
    const QString file = path("CUTFLOCK.DBF");
    Table t;
    DbfFile other;
    ASSERT_NO_FATAL_FAILURE(cutBehindALock(t, other, file, 2));

    ASSERT_TRUE(t.GoTo(3));
    EXPECT_FALSE(t.FLock());
    EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
    EXPECT_FALSE(t.isLocked(1));
    EXPECT_TRUE(t.isLocked(2));
    EXPECT_TRUE(other.lockRecord(1));
    other.unlockRecord(1);
    EXPECT_FALSE(other.lockRecord(2));
    ASSERT_TRUE(t.Unlock());
    EXPECT_TRUE(other.lockFile());
}

// A shared handle reads a record at the first look after the move. When it
// is gone by then (another handle took back its append), that look reports
// it and sees a blank record, and a put after it is refused, so nothing is
// written back, even under the record's lock.
TEST_F(TableTest, ARecordGoneBeforeTheFirstLookIsReportedAndReadBlank)
{
    ASSERT_NO_FATAL_FAILURE(createPageLongRecords("GONE"));
    const QString file = path("GONE.DBF");
    QString err;
    Table t;
    ASSERT_TRUE(t.Open("GONE", true));
    DbfFile writer;
    ASSERT_EQ(writer.open(file, false, false, &err), DbfFile::OpenResult::Ok) << err.toStdString();
    std::vector<char> record(static_cast<size_t>(writer.recordLength()), 'x');
    record[0] = ' ';
    std::int64_t first = 0, second = 0;
    ASSERT_TRUE(writer.append(record.data(), &first, &err, true)) << err.toStdString();
    ASSERT_TRUE(writer.append(record.data(), &second, &err, true)) << err.toStdString();
    writer.unlockRecord(second);
    ASSERT_TRUE(t.RLock(second));
    ASSERT_TRUE(t.GoTo(second));
    const qint64 cut = QFileInfo(file).size() - writer.recordLength();
    ASSERT_TRUE(writer.undoAppend(second, &err)) << err.toStdString();
    ASSERT_LE(QFileInfo(file).size(), cut + 1);

    EXPECT_EQ(t.FieldGetTrim("T0"), Value(QString()));
    EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
    EXPECT_FALSE(t.Deleted());
    EXPECT_FALSE(t.FieldPut("T1", QStringLiteral("y")));
    EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
    EXPECT_TRUE(t.SaveRecord());  // nothing to write
    EXPECT_LE(QFileInfo(file).size(), cut + 1);
    EXPECT_TRUE(t.GoTo(first));
    EXPECT_EQ(t.RecNo(), first);
    EXPECT_EQ(t.FieldGet("T0"), Value(QString(250, QLatin1Char('x'))));
}

// An exclusive handle reads records through a window of records. When the
// window's read fails at the first look at a record (here the file was cut
// behind it by another handle, so a read of the whole file comes short), the
// record is not read: a put is refused with the read's error, also after a
// look that saw it blank, and the record in the file stays as it was. A copy
// that reaches such a record fails.
TEST_F(TableTest, AnExclusiveRecordThatCannotBeReadIsNeverWritten)
{
    FieldList fields;
    for (int i = 0; i < 19; ++i)
        fields.push_back({QStringLiteral("T%1").arg(i), 'C', 250, 0});
    fields.push_back({QStringLiteral("NOTE"), 'M', 10, 0});
    constexpr int kRecords = 70;  // more than one window of records
    constexpr int kTarget = 60;   // outside the first window, before the cut
    const QString file = path("LOST.DBF");
    const auto makeTable = [&] {
        ASSERT_TRUE(Table::Create("LOST", fields, "DBFNTX", nullptr, Table::IfExists::Replace));
        Table w;
        ASSERT_TRUE(w.Open("LOST", false));
        for (int r = 1; r <= kRecords; ++r) {
            ASSERT_TRUE(w.Append());
            ASSERT_TRUE(w.FieldPut("T0", QStringLiteral("R%1").arg(r)));
            ASSERT_TRUE(w.FieldPut("T1", QStringLiteral("x")));
            ASSERT_TRUE(w.FieldPut("NOTE", QStringLiteral("memo %1").arg(r)));
        }
        ASSERT_TRUE(w.Close()) << w.lastError().toStdString();
    };
    const auto readFile = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Opens the table exclusively, reads the first window, then cuts the
    // file within its last record.
    const auto openAndCut = [&](Table &t, int length) {
        ASSERT_TRUE(t.Open("LOST", false)) << t.lastError().toStdString();
        ASSERT_TRUE(t.GoTo(1));
        ASSERT_EQ(t.FieldGetTrim("T0"), Value(QStringLiteral("R1")));
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() - length));
    };
    const auto lengths = [](const QByteArray &bytes) {
        return std::pair<int, int>(quint8(bytes[8]) | quint8(bytes[9]) << 8, quint8(bytes[10]) | quint8(bytes[11]) << 8);
    };
    struct Case {
        const char *what;
        std::function<bool(Table &)> put;
    };
    const std::vector<Case> cases = {
        {"field put", [](Table &t) { return t.FieldPut("T2", QStringLiteral("y")); }},
        {"memo put", [](Table &t) { return t.FieldPut("NOTE", QStringLiteral("new memo")); }},
        {"delete", [](Table &t) { return t.Delete(); }},
        {"empty record", [](Table &t) { return t.EmptyRecord(); }},
    };
    for (const Case &c : cases) {
        for (const bool lookFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lookFirst ? ", after a look" : ", without a look"));
            ASSERT_NO_FATAL_FAILURE(makeTable());
            const QByteArray before = readFile();
            const auto [headerLength, length] = lengths(before);
            Table t;
            ASSERT_NO_FATAL_FAILURE(openAndCut(t, length));
            ASSERT_TRUE(t.GoTo(kTarget));
            if (lookFirst) {
                EXPECT_EQ(t.FieldGetTrim("T0"), Value(QString()));
                EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
            }
            EXPECT_FALSE(c.put(t));
            EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
            EXPECT_TRUE(t.SaveRecord());  // nothing to write
            t.Close();
            const QByteArray after = readFile();
            const qint64 at = headerLength + qint64(kTarget - 1) * length;
            ASSERT_GE(after.size(), at + length);
            EXPECT_TRUE(after.mid(at, length) == before.mid(at, length)) << after.mid(at, 8).toStdString();
        }
    }

    ASSERT_NO_FATAL_FAILURE(makeTable());
    Table t;
    ASSERT_NO_FATAL_FAILURE(openAndCut(t, lengths(readFile()).second));
    EXPECT_FALSE(t.CopyDB(path("LOSTCOPY")));
    EXPECT_TRUE(t.lastError().contains(file)) << t.lastError().toStdString();
}
