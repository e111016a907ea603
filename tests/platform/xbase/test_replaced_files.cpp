// A file the engine replaces by rename (a table swapped in by a rebuild, one
// built elsewhere moved in, a stale index rebuilt beside it) is never a file
// without a name for a program that opened it a moment before. Other xBase
// programs open a file and then mark it with flock(): a mark that comes after
// the replacement is refused, so the open is tried again and reaches the new
// file, and what that program then appends is where every later open reads
// it. The engine's own opens end on the new file as well. Temporary files
// that a change cut short left beside a table go with its next rebuild.
#include "platform/core/filenames.h"
#include "platform/xbase/fileio.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/table.h"
#include "platform/xbase/tablefiles.h"
#include "child_process.h"
#include "xbase_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace platform::xbase;

namespace {

const QString kDriver = QStringLiteral("DBFNTX");
const FieldList kFields{{"NR", 'N', 4, 0}};
// The layout a rebuild brings the table to.
const FieldList kNewFields{{"NR", 'N', 4, 0}, {"NEU", 'C', 5, 0}};

ino_t inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(path.toUtf8().constData(), &st) == 0 ? st.st_ino : 0;
}

// A model of another xBase program that opens files: open() of each, and once
// told to go on, flock(LOCK_SH | LOCK_NB) of each. A refused mark fails the
// open, which starts again from the open(). With every file marked it
// appends a row (NR = nr) through the very files it has open, keeping the
// index among them up to date.
class LatePeer {
public:
    LatePeer(const QStringList &files, int nr, const QString &scratch)
    {
        if (::pipe(opened_) != 0 || ::pipe(go_) != 0)
            return;
        child_.emplace([this, files, nr, scratch] { return run(files, nr, scratch); });
        char c = 0;
        opened = ::read(opened_[0], &c, 1) == 1;
    }
    ~LatePeer()
    {
        for (int fd : {opened_[0], opened_[1], go_[0], go_[1]})
            ::close(fd);
    }
    LatePeer(const LatePeer &) = delete;
    LatePeer &operator=(const LatePeer &) = delete;

    // The peer marks what it opened and appends; its result (0: appended).
    int goOn()
    {
        (void)!::write(go_[1], "g", 1);
        const int rc = child_->waitReady();
        child_->release();
        return rc;
    }

    bool opened = false;  // the peer has done its open()s

private:
    int run(const QStringList &files, int nr, const QString &scratch)
    {
        std::vector<int> fds;
        const auto openAll = [&] {
            fds.clear();
            for (const QString &f : files)
                fds.push_back(::open(f.toUtf8().constData(), O_RDWR | O_CLOEXEC));
            return std::all_of(fds.begin(), fds.end(), [](int fd) { return fd >= 0; });
        };
        if (!openAll())
            return 1;
        char c = 0;
        if (::write(opened_[1], "o", 1) != 1 || ::read(go_[0], &c, 1) != 1)
            return 2;
        for (int attempt = 0;; ++attempt) {
            if (std::all_of(fds.begin(), fds.end(), [](int fd) { return ::flock(fd, LOCK_SH | LOCK_NB) == 0; }))
                break;
            for (int fd : fds)
                ::close(fd);
            if (attempt == 3000)
                return 3;
            ::usleep(10000);
            if (!openAll())
                return 4;
        }
        // The rows go through its own descriptors: links to them under names
        // of their own.
        if (!QDir().mkpath(scratch))
            return 5;
        QStringList links;
        for (size_t i = 0; i < fds.size(); ++i) {
            links << scratch + QStringLiteral("/P") + files[qsizetype(i)].right(4);
            if (::symlink(QStringLiteral("/proc/self/fd/%1").arg(fds[i]).toUtf8().constData(),
                          links.back().toUtf8().constData()) != 0)
                return 6;
        }
        Table t;
        if (!t.Open(links.first(), true, false, kDriver))
            return 7;
        for (const QString &index : links.mid(1))
            if (!SetIndex(t, index))
                return 8;
        return t.Append() && t.FieldPut("NR", nr) && t.Commit() && t.Close() ? 0 : 9;
    }

    int opened_[2] = {-1, -1};
    int go_[2] = {-1, -1};
    std::optional<xbase_test::Child> child_;
};

class ReplacedFiles : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setProgramDirectory(dir.path());
    }
    void TearDown() override
    {
        setOpenSeam({});
        setProgramDirectory({});
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // Table name with rows NR 1..rows.
    void makeTable(const QString &name, const FieldList &fields, int rows)
    {
        ASSERT_TRUE(Table::Create(path(name), fields, kDriver, nullptr, Table::IfExists::Replace));
        Table t;
        ASSERT_TRUE(t.Open(path(name), false, false, kDriver));
        for (int i = 1; i <= rows; ++i)
            ASSERT_TRUE(t.Append() && t.FieldPut("NR", i));
        ASSERT_TRUE(t.Close());
    }
    // T.DBF with rows 1..3 and T.NTX on NR; a fourth row appended without
    // the index leaves it stale.
    void makeIndexedTable(bool stale)
    {
        makeTable(QStringLiteral("T.DBF"), kFields, 3);
        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), false, false, kDriver));
        ASSERT_TRUE(CreateIndex(t, path("T.NTX"), QStringLiteral("NR")));
        ASSERT_TRUE(t.Close());
        if (stale) {
            ASSERT_TRUE(t.Open(path("T.DBF"), false, false, kDriver));
            ASSERT_TRUE(t.Append() && t.FieldPut("NR", 4) && t.Close());
        }
    }
    // Rebuilds T.DBF in the new layout, as a structure upgrade does.
    bool rebuild()
    {
        eraseTableFiles(path("T_New.DBF"));
        return TableFiles(path("T.DBF"))
            .rebuild(path("T_New.DBF"), kDriver,
                     [this](Table &old) -> std::int64_t {
                         Table fresh;
                         if (!Table::Create(path("T_New.DBF"), kNewFields, kDriver) ||
                             !fresh.Open(path("T_New.DBF"), false, false, kDriver))
                             return TableFiles::kBuildFailed;
                         for (old.GoTop(); !old.EoF(); old.Skip())
                             if (!fresh.Append() || !fresh.FieldPut("NR", old.FieldGet("NR")))
                                 return TableFiles::kBuildFailed;
                         return fresh.Close() ? old.RecCount() : TableFiles::kBuildFailed;
                     })
            .done();
    }
    // Whether a fresh open of T.DBF finds row nr, through T.NTX when the
    // table has it.
    bool freshOpenFinds(int nr)
    {
        Table t;
        if (!t.Open(path("T.DBF"), true, true, kDriver))
            return false;
        if (QFile::exists(path("T.NTX")))
            return SetIndex(t, path("T.NTX")) && t.Seek(Value(nr));
        return t.Locate([nr](const Table &r) { return r.FieldGet("NR").toInteger() == nr; });
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(ReplacedFiles, AProgramInsideItsOpenEndsOnTheNewFile)
{
    struct Case {
        const char *what;
        bool withIndex;  // the peer opens T.NTX as well
        std::function<void(ReplacedFiles &, std::optional<Table> &)> replace;
    };
    const Case cases[] = {
        {"a rebuild swaps a new table in", false,
         [](ReplacedFiles &f, std::optional<Table> &) { ASSERT_TRUE(f.rebuild()); }},
        {"a table built elsewhere replaces it", false,
         [](ReplacedFiles &f, std::optional<Table> &) {
             f.makeTable(QStringLiteral("B.DBF"), kNewFields, 3);
             ASSERT_TRUE(TableFiles(f.path("T.DBF")).replaceWith(f.path("B.DBF")).ok());
         }},
        {"a stale index is rebuilt beside it", true,
         [](ReplacedFiles &f, std::optional<Table> &held) {
             const ino_t before = inodeOf(f.path("T.NTX"));
             held.emplace();
             ASSERT_TRUE(held->Open(f.path("T.DBF"), true, false, kDriver));
             ASSERT_TRUE(SetIndex(*held, f.path("T.NTX")));
             ASSERT_NE(inodeOf(f.path("T.NTX")), before);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        makeIndexedTable(c.withIndex);
        QStringList files{path("T.DBF")};
        if (c.withIndex)
            files << path("T.NTX");
        LatePeer peer(files, 99, path(QStringLiteral("peer-%1").arg(&c - cases)));
        ASSERT_TRUE(peer.opened);
        std::optional<Table> held;  // a handle of this program open from before the peer appends
        c.replace(*this, held);
        EXPECT_EQ(peer.goOn(), 0);
        if (held) {
            EXPECT_TRUE(held->Seek(Value(99)));
            held->Close();
        }
        EXPECT_TRUE(freshOpenFinds(99));
        if (c.withIndex) {
            // Every row has its key in the file under the index's name.
            NtxOpenOptions options;
            options.readOnly = true;
            const auto index = NtxIndex::open(path("T.NTX"), options);
            ASSERT_TRUE(index);
            EXPECT_EQ(index->count(), 5);
        }
    }
}

// The engine's own open of a table that is replaced between its open() and
// its marks: by this program (which keeps marks on the old file) or by
// another workstation that has ended since.
TEST_F(ReplacedFiles, TheEnginesOwnOpenEndsOnTheNewFile)
{
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "another workstation" : "this program");
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        makeTable(QStringLiteral("T.DBF"), kFields, 3);
        bool replaced = false;
        setOpenSeam([&](const QString &opened) {
            if (replaced || !opened.endsWith(QLatin1String("/T.DBF")))
                return;
            replaced = true;
            if (elsewhere)
                EXPECT_EQ(xbase_test::runInChild([this] { return rebuild() ? 0 : 1; }), 0);
            else
                EXPECT_TRUE(rebuild());
        });
        Table t;
        ASSERT_TRUE(t.Open(path("T.DBF"), true, false, kDriver)) << t.lastError().toStdString();
        setOpenSeam({});
        ASSERT_TRUE(replaced);
        EXPECT_GT(t.FieldPos("NEU"), 0);
        ASSERT_TRUE(t.Append() && t.FieldPut("NR", 99) && t.Close());
        EXPECT_TRUE(freshOpenFinds(99));
    }
}

// A kill between writing a temporary file and moving it in leaves it; the
// next rebuild of the index or the table removes such files of its own names
// under its claim. One that somebody has open is being written, and other
// names are not the engine's.
TEST_F(ReplacedFiles, LeftoversGoWithTheNextRebuild)
{
    struct Case {
        const char *what;
        std::vector<const char *> gone, kept;
        std::function<void(ReplacedFiles &)> rebuild;
    };
    const Case cases[] = {
        {"a stale index",
         {"T.NTX.~87822cd7", "T.NTX.~0000abcd"},
         {"T.NTX.~0badf00d", "T.NTX.~87822cd", "T.NTX.orig", "T.DBF.~new"},
         [](ReplacedFiles &f) {
             Table t;
             ASSERT_TRUE(t.Open(f.path("T.DBF"), true, false, kDriver));
             ASSERT_TRUE(SetIndex(t, f.path("T.NTX")));
         }},
        {"a table",
         {"T.DBF.~new", "T.NTX.~87822cd7", "T.BAK.~cp", "T.~DB.~cp", "T.DBT.~new"},
         {"T.NTX.~0badf00d", "U.DBF.~new", "T.DBF.~old"},
         [](ReplacedFiles &f) { ASSERT_TRUE(f.rebuild()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(path(name));
        makeIndexedTable(true);
        for (const auto *names : {&c.gone, &c.kept})
            for (const char *name : *names)
                xbase_test::writeFile(path(name), QByteArray(1024, 'x'));
        // Being written: its writer has it open.
        QFile writing(path("T.NTX.~0badf00d"));
        ASSERT_TRUE(writing.open(QIODevice::ReadWrite));
        c.rebuild(*this);
        for (const char *name : c.gone)
            EXPECT_FALSE(QFile::exists(path(name))) << name;
        for (const char *name : c.kept)
            EXPECT_TRUE(QFile::exists(path(name))) << name;
    }
}
