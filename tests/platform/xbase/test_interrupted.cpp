// Appends that are cut short: a writer killed (SIGKILL) between Append and
// the write of its fields leaves no record a reader sees when its appends
// are deferred, and the next writer appends where it would have.
#include "platform/xbase/indexorder.h"
#include "xbase_test.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase_test;

namespace {

struct Writer {
    const char *what;
    QString driver;
    bool shared;
    bool index;
};

const std::vector<Writer> kWriters = {
    {"NTX shared", "DBFNTX", true, false},
    {"NTX shared, index", "DBFNTX", true, true},
    {"NTX exclusive, index", "DBFNTX", false, true},
    {"CDX shared, bag", "DBFCDX", true, true},
    {"CDX exclusive", "DBFCDX", false, false},
};

class InterruptedAppend : public TableTest {
protected:
    void makeTable(const Writer &w)
    {
        for (const QString &f : QDir(tmp.path()).entryList(QDir::Files))
            QFile::remove(path(f));
        makePeople("T", {{"a", 1}, {"b", 2}}, w.driver);
        if (!w.index)
            return;
        Table t;
        ASSERT_TRUE(t.Open("T", false, false, w.driver));
        QString err;
        const bool created = w.driver == QLatin1String("DBFCDX") ? CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)
                                                                 : CreateIndex(t, "TNAME", "UPPER(NAME)", &err);
        ASSERT_TRUE(created) << err.toStdString();
    }
    static bool open(Table &t, const Writer &w, bool shared, bool readOnly = false)
    {
        return t.Open("T", shared, readOnly, w.driver) &&
               (!w.index || w.driver == QLatin1String("DBFCDX") || SetIndex(t, "TNAME"));
    }
    // Runs fn in a child, which is killed where fn stops; answers whether it
    // was killed (and not ended otherwise).
    static bool killedIn(const std::function<void()> &fn)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            fn();
            ::_exit(0);  // fn did not stop: the test sees no kill
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

void killSelf(const Table &)
{
    ::raise(SIGKILL);
}

}  // namespace

TEST_F(InterruptedAppend, AWriterKilledBeforeItsRecordIsWrittenLeavesNoRecord)
{
    // The kill points of a writer: right after Append, and after the fields
    // (a memo too) were put but before the record was saved.
    for (const Writer &w : kWriters) {
        for (bool afterFields : {false, true}) {
            const std::string what = std::string(w.what) + (afterFields ? ", after the fields" : ", after Append");
            makeTable(w);
            const QByteArray before = readFile(path("T.DBF"));
            ASSERT_TRUE(killedIn([&] {
                Table t;
                t.setDeferredAppend(true);
                if (!open(t, w, w.shared))
                    return;
                if (!afterFields)
                    setAppendHook(killSelf);
                if (!t.Append() || !t.FieldPut("NAME", QStringLiteral("c")) || !t.FieldPut("NR", 3) ||
                    !t.FieldPut("INFO", QStringLiteral("memo of c")))
                    return;
                ::raise(SIGKILL);
            })) << what;
            EXPECT_EQ(readFile(path("T.DBF")), before) << what;

            Table t;
            ASSERT_TRUE(open(t, w, true)) << what << ": " << t.lastError().toStdString();
            EXPECT_TRUE(t.openWarning().isEmpty()) << what;
            EXPECT_EQ(t.RecCount(), 2) << what;
            EXPECT_EQ(names(t), QStringList({"a", "b"})) << what;
            // The next append takes the place the killed one would have had.
            ASSERT_TRUE(t.Append()) << what;
            ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("d")));
            ASSERT_TRUE(t.Commit()) << what;
            EXPECT_EQ(t.RecNo(), 3) << what;
            EXPECT_EQ(names(t), QStringList({"a", "b", "d"})) << what;
        }
    }
}

TEST_F(InterruptedAppend, ADeferredAppendReachesTheFileWholeAtItsFirstWrite)
{
    for (const Writer &w : kWriters) {
        const std::string what = w.what;
        makeTable(w);
        Table t;
        t.setDeferredAppend(true);
        ASSERT_TRUE(open(t, w, w.shared)) << what;
        Table reader;
        if (w.shared) {
            ASSERT_TRUE(open(reader, w, true, true)) << what;
        }

        // Pending: numbered behind the last record, not in the file.
        ASSERT_TRUE(t.Append()) << what;
        EXPECT_TRUE(t.appendPending());
        EXPECT_FALSE(t.EoF());
        EXPECT_EQ(t.RecNo(), 3) << what;
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("c")));
        ASSERT_TRUE(t.FieldPut("INFO", QStringLiteral("memo of c")));
        EXPECT_EQ(t.RecCount(), 2) << what;
        if (w.shared) {
            EXPECT_EQ(reader.RecCount(), 2) << what;
        }

        // The save appends it with its fields, memo and keys.
        ASSERT_TRUE(t.SaveRecord()) << what << ": " << t.lastError().toStdString();
        EXPECT_FALSE(t.appendPending());
        EXPECT_EQ(t.RecNo(), 3) << what;
        if (w.shared) {
            EXPECT_EQ(reader.RecCount(), 3) << what;
            ASSERT_TRUE(reader.GoTo(3));
            EXPECT_EQ(reader.FieldGetTrim("NAME"), Value(QStringLiteral("c"))) << what;
            EXPECT_EQ(reader.FieldGet("INFO").toString(), QStringLiteral("memo of c")) << what;
        }
        if (w.index) {
            ASSERT_TRUE(t.SetOrder(1));
            EXPECT_TRUE(t.Seek(Value(QStringLiteral("C")))) << what;
            EXPECT_EQ(t.RecNo(), 3) << what;
            ASSERT_TRUE(t.SetOrder(0));
        }

        // Refresh drops a pending append; a move writes it, untouched too.
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("dropped")));
        ASSERT_TRUE(t.Refresh());
        EXPECT_TRUE(t.EoF());
        EXPECT_EQ(t.RecCount(), 3) << what;
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("e")));
        // A file lock leaves a pending append pending: there is nothing of
        // it in the file to read under the lock.
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.FLock()) << what;
        EXPECT_TRUE(t.appendPending());
        EXPECT_EQ(t.RecNo(), 5) << what;
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("f"))) << what;
        ASSERT_TRUE(t.Unlock()) << what;
        EXPECT_FALSE(t.appendPending());
        ASSERT_TRUE(t.GoTop()) << what;
        ASSERT_TRUE(t.Append());
        ASSERT_TRUE(t.Close()) << what;

        ASSERT_TRUE(open(t, w, true)) << what;
        ASSERT_TRUE(t.SetOrder(0));
        EXPECT_EQ(names(t), QStringList({"a", "b", "c", "e", "f", ""})) << what;
        if (w.index) {
            ASSERT_TRUE(t.SetOrder(1));
            EXPECT_EQ(names(t), QStringList({"", "a", "b", "c", "e", "f"})) << what;
        }
    }
}
