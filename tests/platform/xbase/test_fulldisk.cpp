// A full disk, made with a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) in
// a forked child: every append either lands whole or fails and says so; no
// torn record, memo or index page stays, and the table reopens with exactly
// the records that landed and indexes that agree with them.
#include "platform/xbase/indexorder.h"
#include "xbase_test.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase_test;

namespace {
// What became of one append in the child.
enum Outcome : char {
    kFailed = 'F',  // Append() false: no record
    kWhole = 'W',   // the record and its fields are in
    kBlank = 'B',   // Append() true, the fields could not be saved: a blank record
};

struct Limited {
    const char *what;
    QString driver;
    bool shared;
    bool memo;           // every record gets a memo
    rlim_t limit;        // bytes any one file may grow to
    bool wideTag = false;  // a second tag of wide keys: the bag grows fastest
    bool deferred = false;  // appends reach the file with their fields
};

class FullDisk : public TableTest {
protected:
    static constexpr int kAppends = 600;

    // Runs the appends in a child under the limit; answers one outcome per
    // append, and whether the child's Close reported a failure ('C') or not.
    std::string appendUnderLimit(const Limited &c, bool *closeFailed)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            Table t;
            t.setDeferredAppend(c.deferred);
            if (!t.Open("T", c.shared, false, c.driver) ||
                (c.driver == QLatin1String("DBFNTX") && !SetIndex(t, "TNAME")))
                ::_exit(2);
            std::string out;
            for (int i = 1; i <= kAppends; ++i) {
                if (!t.Append()) {
                    // The failure names the file it could not write.
                    out += t.lastError().contains(tmp.path()) ? char(kFailed) : '?';
                    continue;
                }
                bool ok = t.FieldPut("NAME", QStringLiteral("r%1").arg(i)) && t.FieldPut("NR", i);
                if (ok && c.memo)
                    ok = t.FieldPut("INFO", QStringLiteral("memo of record %1 ").repeated(4).arg(i));
                ok = ok && t.SaveRecord();
                if (!ok && !t.lastError().contains(tmp.path()))
                    out += '?';
                else if (c.deferred)
                    out += char(ok ? kWhole : kFailed);  // a deferred append that failed adds nothing
                else
                    out += char(ok ? kWhole : kBlank);
                if (!ok)
                    t.Refresh();  // the buffer's failed change is dropped
            }
            out += t.Close() ? 'c' : 'C';
            (void)!::write(fds[1], out.data(), out.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string out;
        char buf[1024];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, size_t(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty())
            return {};
        *closeFailed = out.back() == 'C';
        out.pop_back();
        return out;
    }
};
}  // namespace

TEST_F(FullDisk, EveryAppendLandsWholeOrFailsAndTheTableReopensClean)
{
    // The limits fall within the 600 appends for the table, its memo file or
    // its index, whichever grows past them first (as named).
    const std::vector<Limited> cases = {
        {"NTX shared, index", "DBFNTX", true, false, 12 * 1024},
        {"NTX exclusive, index", "DBFNTX", false, false, 12 * 1024},
        {"NTX shared, index early", "DBFNTX", true, false, 7 * 1024},
        {"NTX shared, memo", "DBFNTX", true, true, 40 * 1024},
        {"CDX shared, table", "DBFCDX", true, false, 12 * 1024},
        {"CDX exclusive, table", "DBFCDX", false, false, 12 * 1024},
        {"CDX shared, memo", "DBFCDX", true, true, 12 * 1024},
        {"CDX exclusive, memo", "DBFCDX", false, true, 12 * 1024},
        {"CDX shared, bag", "DBFCDX", true, false, 8 * 1024, true},
        {"CDX exclusive, bag", "DBFCDX", false, false, 12 * 1024, true},
        {"CDX exclusive, bag early", "DBFCDX", false, false, 8 * 1024, true},
        {"NTX shared, memo, deferred", "DBFNTX", true, true, 40 * 1024, false, true},
        {"CDX shared, bag, deferred", "DBFCDX", true, false, 8 * 1024, true, true},
        {"CDX exclusive, memo, deferred", "DBFCDX", false, true, 12 * 1024, false, true},
    };
    for (const Limited &c : cases) {
        const std::string what = c.what;
        for (const QString &f : QDir(tmp.path()).entryList(QDir::Files))
            QFile::remove(path(f));
        makePeople("T", {}, c.driver);
        {
            Table t;
            ASSERT_TRUE(t.Open("T", false, false, c.driver));
            QString err;
            if (c.wideTag) {
                ASSERT_TRUE(CreateOrder(t, "WIDE", {}, "STR(NR*7919,20,0)+STR(NR*104729,20,0)+STR(NR,20,0)", &err))
                    << err.toStdString();
            }
            const bool created = c.driver == QLatin1String("DBFCDX") ? CreateOrder(t, "NAME", {}, "UPPER(NAME)", &err)
                                                                     : CreateIndex(t, "TNAME", "UPPER(NAME)", &err);
            ASSERT_TRUE(created) << err.toStdString();
        }
        bool closeFailed = false;
        const std::string outcomes = appendUnderLimit(c, &closeFailed);
        ASSERT_EQ(outcomes.size(), size_t(kAppends)) << what;
        EXPECT_EQ(outcomes.find('?'), std::string::npos) << what << ": a failure without the file's name";
        const auto landed = std::count_if(outcomes.begin(), outcomes.end(), [](char o) { return o != kFailed; });
        EXPECT_GT(landed, 0) << what;
        EXPECT_LT(std::count(outcomes.begin(), outcomes.end(), kWhole), kAppends) << what << ": the limit was not met";

        // No torn record: the file ends with the marker behind the counted records.
        const QByteArray dbf = readFile(path("T.DBF"));
        const int headerLength = quint8(dbf[8]) | quint8(dbf[9]) << 8;
        const int recordLength = quint8(dbf[10]) | quint8(dbf[11]) << 8;
        EXPECT_EQ(dbf.size(), headerLength + landed * recordLength + 1) << what;
        EXPECT_EQ(dbf.back(), '\x1a') << what;

        // Read-only, so that an index that does not agree is refused rather
        // than rebuilt.
        Table t;
        ASSERT_TRUE(t.Open("T", true, true, c.driver)) << what << ": " << t.lastError().toStdString();
        EXPECT_TRUE(t.openWarning().isEmpty()) << what;
        ASSERT_EQ(t.RecCount(), landed) << what << (closeFailed ? ": the close failed" : "");
        std::int64_t recNo = 0;
        for (int i = 1; i <= kAppends; ++i) {
            if (outcomes[size_t(i - 1)] == kFailed)
                continue;
            ASSERT_TRUE(t.GoTo(++recNo)) << what;
            const bool whole = outcomes[size_t(i - 1)] == kWhole;
            EXPECT_EQ(t.FieldGetTrim("NAME"), Value(whole ? QStringLiteral("r%1").arg(i) : QString())) << what << i;
            if (c.memo) {
                EXPECT_EQ(t.FieldGet("INFO").toString(),
                          whole ? QStringLiteral("memo of record %1 ").repeated(4).arg(i) : QString())
                    << what << i;
            }
        }
        QString err;
        if (c.driver == QLatin1String("DBFNTX")) {
            ASSERT_TRUE(SetIndex(t, "TNAME", &err)) << what << ": " << err.toStdString();
        }
        ASSERT_EQ(t.orderCount(), c.wideTag ? 2 : 1) << what;
        for (int pos = 1; pos <= t.orderCount(); ++pos) {
            auto order = std::dynamic_pointer_cast<IndexOrder>(t.order(pos));
            ASSERT_TRUE(order);
            EXPECT_EQ(order->keyCount(), landed) << what << " " << order->name().toStdString();
        }
        const int pos = t.orderPos(c.driver == QLatin1String("DBFCDX") ? "NAME" : "TNAME");
        ASSERT_TRUE(t.SetOrder(pos)) << what;
        for (int i = 1; i <= kAppends; i += 13) {
            const bool whole = outcomes[size_t(i - 1)] == kWhole;
            EXPECT_EQ(t.Seek(Value(QStringLiteral("R%1 ").arg(i))), whole) << what << i;
        }
        t.Close();
        // Writable, the table takes appends again.
        ASSERT_TRUE(t.Open("T", true, false, c.driver)) << what;
        if (c.driver == QLatin1String("DBFNTX")) {
            ASSERT_TRUE(SetIndex(t, "TNAME", &err)) << what << ": " << err.toStdString();
        }
        ASSERT_TRUE(t.SetOrder(pos)) << what;
        ASSERT_TRUE(t.Append()) << what << ": " << t.lastError().toStdString();
        ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("after")));
        ASSERT_TRUE(t.Seek(Value(QStringLiteral("AFTER")))) << what;
        EXPECT_EQ(t.RecNo(), landed + 1) << what;
    }
}
