#include "platform/core/atomicfile.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filelocks.h"
#include "platform/core/filenames.h"
#include "platform/core/keptfiles.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/testtime.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Files : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }
};
}  // namespace

TEST_F(Files, ResolverFindsNamesWithoutCase)
{
    QDir(dir()).mkpath(QStringLiteral("ZOD/Data"));
    touch(dir() + QStringLiteral("/ZOD/Plandora.INI"));
    touch(dir() + QStringLiteral("/ZOD/Data/FL_Plan.DBF"));
    EXPECT_EQ(resolvePath(dir() + QStringLiteral("/zod/PLANDORA.ini")), dir() + QStringLiteral("/ZOD/Plandora.INI"));
    EXPECT_EQ(resolvePath(dir() + QStringLiteral("/Zod/data/fl_plan.dbf")),
              dir() + QStringLiteral("/ZOD/Data/FL_Plan.DBF"));
    EXPECT_EQ(resolveIn(dir() + QStringLiteral("/zod/"), QStringLiteral("plandora.ini")),
              dir() + QStringLiteral("/ZOD/Plandora.INI"));
    EXPECT_TRUE(fileExists(dir() + QStringLiteral("/ZOD/PLANDORA.INI")));
    EXPECT_TRUE(dirExists(dir() + QStringLiteral("/zod/DATA")));
    EXPECT_FALSE(fileExists(dir() + QStringLiteral("/zod/DATA")));
    // a missing name keeps its spelling from the first component that is missing
    EXPECT_EQ(resolvePath(dir() + QStringLiteral("/zod/New/X.DBF")), dir() + QStringLiteral("/ZOD/New/X.DBF"));
    EXPECT_TRUE(findExisting(dir() + QStringLiteral("/zod/nothing.dbf")).isEmpty());
    EXPECT_EQ(resolvePath(QString()), QString());
}

TEST_F(Files, ExactSpellingWinsAmongCaseVariants)
{
    touch(dir() + QStringLiteral("/a.dbf"), "lower");
    touch(dir() + QStringLiteral("/A.DBF"), "upper");
    EXPECT_EQ(resolvePath(dir() + QStringLiteral("/a.dbf")), dir() + QStringLiteral("/a.dbf"));
    EXPECT_EQ(resolvePath(dir() + QStringLiteral("/A.DBF")), dir() + QStringLiteral("/A.DBF"));
    EXPECT_EQ(resolvePath(dir() + QStringLiteral("/a.DBF")), dir() + QStringLiteral("/A.DBF"));  // sorted first
}

// Names resolved together, each folder read once for them, come out as each
// resolved alone: names of two folders that differ only in case, case
// variants, missing names and missing folders. Only the existing ones count
// as existing, in their order.
TEST_F(Files, NamesResolvedTogetherComeOutAsEachAlone)
{
    QDir(dir()).mkpath(QStringLiteral("Daten"));
    QDir(dir()).mkpath(QStringLiteral("Andere"));
    touch(dir() + QStringLiteral("/Daten/FL_PLAN.DBF"));
    touch(dir() + QStringLiteral("/Daten/fl_plan.cdx"));
    touch(dir() + QStringLiteral("/Daten/FL_Plan.cdx"));
    touch(dir() + QStringLiteral("/Andere/Fl_Plan.Cdx"));
    const QStringList names = {"/daten/fl_plan.dbf", "/DATEN/FL_PLAN.CDX", "/andere/FL_PLAN.CDX",
                               "/Daten/FL_PLAN.FPT",  "/andere/fl_plan.fpt", "/Fehlt/FL_PLAN.CDX",
                               "/Daten/fl_plan.cdx",  "/daten//FL_PLAN.NTX"};
    QStringList paths;
    for (const QString &n : names)
        paths << dir() + n;
    QStringList alone, existing;
    for (const QString &p : paths) {
        alone << resolvePath(p);
        if (const QString e = findExisting(p); !e.isEmpty())
            existing << e;
    }
    EXPECT_EQ(resolveAll(paths), alone);
    EXPECT_EQ(existingOf(paths), existing);
    EXPECT_EQ(existing, QStringList({dir() + "/Daten/FL_PLAN.DBF", dir() + "/Daten/FL_Plan.cdx",
                                     dir() + "/Andere/Fl_Plan.Cdx", dir() + "/Daten/fl_plan.cdx"}));
    EXPECT_EQ(resolveAll({QString()}), QStringList({QString()}));
}

TEST_F(Files, RealPathResolvesCaseAndLinksAlsoForFilesNotYetMade)
{
    const QString real = QDir(dir()).canonicalPath();
    QDir(dir()).mkpath(QStringLiteral("Daten"));
    QDir(dir()).mkpath(QStringLiteral("Fremd"));
    touch(dir() + QStringLiteral("/Fremd/tab.dbf"));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Fremd/tab.dbf"), dir() + QStringLiteral("/Daten/link.dbf")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Fremd"), dir() + QStringLiteral("/Daten/Ordner")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Fremd/neu.dbf"), dir() + QStringLiteral("/Daten/tot.dbf")));
    const struct {
        const char *path;
        QString expected;
    } cases[] = {
        {"/daten/LINK.DBF", real + "/Fremd/tab.dbf"},     // an existing file through a link
        {"/Daten/Ordner/neu.dbf", real + "/Fremd/neu.dbf"},  // a new file in a linked folder
        {"/Daten/../Daten/Neu.DBF", real + "/Daten/Neu.DBF"},
        {"/Daten/tot.dbf", QString()},                     // a link that leads nowhere (yet)
        {"/Fehlt/neu.dbf", QString()},                     // no such folder
    };
    for (const auto &c : cases)
        EXPECT_EQ(realPath(dir() + QLatin1String(c.path)), c.expected) << c.path;
}

TEST_F(Files, OnlyFilesThatReallyLieInTheirFolderStayThere)
{
    QDir(dir()).mkpath(QStringLiteral("Daten"));
    QDir(dir()).mkpath(QStringLiteral("Fremd"));
    touch(dir() + QStringLiteral("/Daten/eigen.dbf"));
    touch(dir() + QStringLiteral("/Fremd/tab.dbf"));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Daten/eigen.dbf"), dir() + QStringLiteral("/Daten/nah.dbf")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Fremd/tab.dbf"), dir() + QStringLiteral("/Daten/fern.dbf")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Fremd/neu.dbf"), dir() + QStringLiteral("/Daten/tot.dbf")));
    ASSERT_TRUE(QFile::link(dir() + QStringLiteral("/Fremd"), dir() + QStringLiteral("/Ordner")));
    const struct {
        const char *path;
        bool stays;
    } cases[] = {
        {"/Daten/eigen.dbf", true},
        {"/daten/EIGEN.DBF", true},   // found without regard to case
        {"/Daten/neu.dbf", true},     // nothing there yet
        {"/Daten/nah.dbf", true},     // a link to a file of the same folder
        {"/Daten/fern.dbf", false},   // a link out of the folder
        {"/Daten/tot.dbf", false},    // a link that leads nowhere (yet)
        {"/Ordner/tab.dbf", true},    // a linked folder: the file lies in the folder named
    };
    for (const auto &c : cases)
        EXPECT_EQ(staysInFolder(dir() + QLatin1String(c.path)), c.stays) << c.path;
}

TEST(FileNames, OnlyNamesWithAUtf8FormHaveANativeForm)
{
    EXPECT_TRUE(hasNativeForm(QStringLiteral("/p/Grünzug Süd/FL_Plan.v2.DBF")));
    EXPECT_TRUE(hasNativeForm(QStringLiteral("/p/") + QString::fromUcs4(U"\U0001F600")));  // a whole pair
    EXPECT_FALSE(hasNativeForm(QStringLiteral("/p/A") + QChar(0xD800) + QStringLiteral("B")));
    EXPECT_FALSE(hasNativeForm(QStringLiteral("/p/A") + QChar(0xDC00)));
}

TEST(FileNames, FolderValuesAndParts)
{
    EXPECT_EQ(folderValue(QStringLiteral("/data/ZOD")), QStringLiteral("/data/ZOD/"));
    EXPECT_EQ(folderValue(QStringLiteral("/data/ZOD/")), QStringLiteral("/data/ZOD/"));
    EXPECT_EQ(folderValue(QString()), QString());
    EXPECT_EQ(joinPath(QStringLiteral("/a"), QStringLiteral("b.dbf")), QStringLiteral("/a/b.dbf"));
    EXPECT_EQ(joinPath(QStringLiteral("/a/"), QStringLiteral("/b.dbf")), QStringLiteral("/a/b.dbf"));
    EXPECT_EQ(joinPath(QString(), QStringLiteral("b.dbf")), QStringLiteral("b.dbf"));
    EXPECT_EQ(fileNamePart(QStringLiteral("/a/b/c.DBF")), QStringLiteral("c.DBF"));
    EXPECT_EQ(folderPart(QStringLiteral("/a/b/c.DBF")), QStringLiteral("/a/b/"));
    EXPECT_EQ(folderPart(QStringLiteral("c.DBF")), QString());
}

TEST_F(Files, ListFilesMatchesPatternsWithoutCase)
{
    touch(dir() + QStringLiteral("/PROJEKTE.NTX"));
    touch(dir() + QStringLiteral("/zeichn.ntx"));
    touch(dir() + QStringLiteral("/ZEMT.CDX"));
    EXPECT_EQ(listFiles(dir(), QStringLiteral("*.NTX")),
              (QStringList{QStringLiteral("PROJEKTE.NTX"), QStringLiteral("zeichn.ntx")}));
    EXPECT_EQ(listFiles(dir(), QStringLiteral("zem?.cdx")), QStringList{QStringLiteral("ZEMT.CDX")});
}

TEST_F(Files, EraseAndReplaceFailWhileAnotherHandleHasTheFile)
{
    const QString path = dir() + QStringLiteral("/TABLE.DBF");
    touch(path, "old");
    const int fd = ::open(path.toUtf8().constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(holdInUse(fd, false));  // a shared open by our own process
    EXPECT_TRUE(isFileInUse(QStringLiteral("%1/table.dbf").arg(dir())));
    FileResult r = eraseFile(dir() + QStringLiteral("/table.dbf"));
    EXPECT_EQ(r.code, kErrorSharingViolation);
    EXPECT_TRUE(r.message.contains(QStringLiteral("TABLE.DBF"))) << r.message.toStdString();
    EXPECT_TRUE(QFile::exists(path));

    const QString fresh = dir() + QStringLiteral("/NEW.DBF");
    touch(fresh, "new");
    EXPECT_EQ(replaceFile(fresh, path).code, kErrorSharingViolation);
    EXPECT_EQ(copyFile(fresh, path).code, kErrorSharingViolation);
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_TRUE(QFile::exists(fresh));

    ::close(fd);
    EXPECT_FALSE(isFileInUse(path));
    EXPECT_TRUE(replaceFile(fresh, dir() + QStringLiteral("/table.DBF")).ok());
    EXPECT_EQ(readAll(path), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_TRUE(eraseFile(path).ok());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(eraseFile(path).code, kErrorFileNotFound);
}

TEST_F(Files, EraseIsRefusedWhileAnotherProcessHoldsTheFile)
{
    const QString path = dir() + QStringLiteral("/Shared.DBF");
    touch(path);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.toUtf8().constData(), O_RDWR);
        const char ok = (fd >= 0 && holdInUse(fd, true)) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    EXPECT_EQ(eraseFile(dir() + QStringLiteral("/SHARED.dbf")).code, kErrorSharingViolation);
    EXPECT_TRUE(QFile::exists(path));
    // a shared hold is refused too while the other process holds it exclusively
    const int fd = ::open(path.toUtf8().constData(), O_RDWR);
    EXPECT_FALSE(holdInUse(fd, false));
    ::close(fd);
    (void)!::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(eraseFile(path).ok());
    EXPECT_FALSE(QFile::exists(path));
    for (int f : {ready[0], ready[1], release[0], release[1]})
        ::close(f);
}

// Other xBase programs mark an open file with flock() alone: whatever
// erases or replaces a file must see that, and a claim on several files
// takes all of them or none.
TEST_F(Files, AFileAnotherProgramHoldsWithFlockIsNeitherErasedNorReplaced)
{
    const QString path = dir() + QStringLiteral("/PEER.DBF");
    const QString fresh = dir() + QStringLiteral("/fresh.tmp");
    touch(path, "peer");
    test_support::FlockPeer peer({path});
    ASSERT_TRUE(peer.holding());
    struct Case {
        const char *what;
        std::function<FileResult()> run;
    };
    const std::vector<Case> cases{
        {"erase", [&] { return eraseFile(dir() + QStringLiteral("/peer.dbf")); }},
        {"replace", [&] { touch(fresh, "new"); return replaceFile(fresh, path); }},
        {"copy", [&] { touch(fresh, "new"); return copyFile(fresh, path); }},
        {"claim", [&] { return FileClaim({path}).result(); }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.run().code, kErrorSharingViolation) << c.what;
        EXPECT_EQ(readAll(path), QByteArray("peer")) << c.what;
    }
    EXPECT_TRUE(isFileInUse(path));

    // All or nothing: the free file is not kept claimed when the held one fails.
    const QString free = dir() + QStringLiteral("/FREE.DBT");
    touch(free);
    FileClaim both;
    EXPECT_FALSE(both.add({free, path}).ok());
    EXPECT_FALSE(isFileInUse(free));

    peer.leave();
    EXPECT_FALSE(isFileInUse(path));
    EXPECT_TRUE(replaceFile(fresh, path).ok());
    EXPECT_EQ(readAll(path), QByteArray("new"));
}

namespace {
// A holder of this program that has a file open as the table engine does
// (the in-use lock and flock(LOCK_SH)), and lets go when it may.
class OwnHolder : public FileHolder {
public:
    OwnHolder(const QString &path, bool willLetGo) : path_(path), willLetGo_(willLetGo)
    {
        open();
        registerHolder();
    }
    ~OwnHolder()
    {
        unregisterHolder();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool holdsFile(dev_t device, ino_t inode) const override
    {
        struct stat st;
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_dev == device && st.st_ino == inode;
    }
    bool letGo() override
    {
        ++asked;
        if (!willLetGo_)
            return false;
        ::close(fd_);
        fd_ = -1;
        return true;
    }
    void takeBack() override { open(); }
    QString holderName() const override { return QStringLiteral("Objektverwaltung"); }
    QString whyHeld() const override { return QStringLiteral("Es gibt ungespeicherte Änderungen."); }
    int asked = 0;

private:
    void open()
    {
        fd_ = ::open(path_.toUtf8().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_TRUE(fd_ >= 0 && holdInUse(fd_, false) && ::flock(fd_, LOCK_SH | LOCK_NB) == 0);
    }
    QString path_;
    bool willLetGo_;
    int fd_ = -1;
};
}  // namespace

// A refusal names who really refused: another program that holds the file
// beside this program's own holders is named as such, and the own holders
// are not asked to let go for a claim that cannot succeed.
TEST_F(Files, AClaimRefusedByAnotherProgramNamesItBesideThisProgramsHolders)
{
    const QString path = dir() + QStringLiteral("/PROJEKTE.NTX");
    touch(path, "index");
    const QString elsewhere = QStringLiteral("Die Datei %1 ist in einem anderen Programm oder auf einem anderen "
                                             "Arbeitsplatz geöffnet.")
                                  .arg(path);
    struct Case {
        const char *what;
        bool willLetGo;
        FileClaim::OwnHolders mode;
        bool peer;
        QString text;  // empty: the claim succeeds
    };
    const Case cases[] = {
        {"own holder lets go, no peer", true, FileClaim::OwnHolders::LetGo, false, {}},
        {"own holder lets go, peer", true, FileClaim::OwnHolders::LetGo, true, elsewhere},
        {"own holder keeps it, peer", false, FileClaim::OwnHolders::LetGo, true, elsewhere},
        {"own holder is refused, peer", true, FileClaim::OwnHolders::Refuse, true, elsewhere},
        {"own holder keeps it, no peer", false, FileClaim::OwnHolders::LetGo, false,
         QStringLiteral("Die Datei %1 ist in diesem Programm im Fenster \u201EObjektverwaltung\u201C geöffnet.\r\n"
                        "Es gibt ungespeicherte Änderungen.")
             .arg(path)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OwnHolder own(path, c.willLetGo);
        std::optional<test_support::FlockPeer> peer;
        if (c.peer) {
            peer.emplace(QStringList{path});
            ASSERT_TRUE(peer->holding());
        }
        {
            const FileClaim claim({path}, c.mode);
            EXPECT_EQ(claim.result().message.toStdString(), c.text.toStdString());
            EXPECT_EQ(claim.ok(), c.text.isEmpty());
            if (c.peer) {
                EXPECT_EQ(own.asked, 0);
            }
        }
        EXPECT_EQ(readAll(path), QByteArray("index"));
        struct stat st;
        ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
        EXPECT_TRUE(own.holdsFile(st.st_dev, st.st_ino));  // taken up again, or never let go
    }
}

TEST_F(Files, AClaimIsHeldUntilItEndsAndItsThreadChangesTheFilesUnderIt)
{
    const QString table = dir() + QStringLiteral("/T.DBF");
    const QString memo = dir() + QStringLiteral("/T.FPT");
    const QString fresh = dir() + QStringLiteral("/T.new");
    touch(table, "old");
    touch(memo, "old");
    touch(fresh, "new");
    {
        const FileClaim claim({table, memo, dir() + QStringLiteral("/T.CDX")});  // absent files are skipped
        ASSERT_TRUE(claim.ok());
        // Nobody else can open the files as a table now: not another program...
        test_support::FlockPeer peer({table});
        EXPECT_FALSE(peer.holding());
        peer.leave();
        // ...nor another thread of this process.
        bool inUseElsewhere = false;
        std::thread([&] { inUseElsewhere = isFileInUse(table); }).join();
        EXPECT_TRUE(inUseElsewhere);
        // The claiming thread changes them.
        EXPECT_FALSE(isFileInUse(table));
        EXPECT_TRUE(eraseFile(memo).ok());
        EXPECT_TRUE(replaceFile(fresh, table).ok());
        // The new file is free at once; the claim stays on the old one.
        test_support::FlockPeer late({table});
        EXPECT_TRUE(late.holding());
    }
    EXPECT_EQ(readAll(table), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(memo));
}

// Another program opens a file, then marks it with flock(). A file erased or
// replaced between the two keeps the marks it went under while that open
// file has it, so the late mark is refused; once nobody else has it open,
// this process lets go of it.
TEST_F(Files, AFileThatWentIsKeptMarkedWhileAnotherHasItOpen)
{
    // This process's descriptors of files of the folder that are gone.
    const auto heldGone = [this] {
        QStringList out;
        const QString fds = QStringLiteral("/proc/self/fd");
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System))
            if (const QString target = QFile::symLinkTarget(fds + u'/' + fd);
                target.startsWith(dir()) && target.endsWith(QLatin1String(" (deleted)")))
                out << target;
        return out;
    };
    const QString file = dir() + QStringLiteral("/T.DBF"), fresh = dir() + QStringLiteral("/N.DBF");
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "erased");
        touch(file, "old");
        touch(fresh, "new");
        const int late = ::open(file.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(late, 0);
        ASSERT_TRUE((replaced ? replaceFile(fresh, file) : eraseFile(file)).ok());
        EXPECT_NE(::flock(late, LOCK_SH | LOCK_NB), 0);
        if (replaced) {
            // Opened again, the name leads to the new file, which is free.
            const int again = ::open(file.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(again, LOCK_SH | LOCK_NB), 0);
            EXPECT_EQ(readAll(file), "new");
            ::close(again);
        }
        ::close(late);
        bool letGo = false;
        for (int i = 0; i < 600 && !letGo; ++i) {
            letGo = heldGone().isEmpty();
            if (!letGo)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(letGo) << heldGone().join(u' ').toStdString();
        QFile::remove(fresh);
    }
}

// For a user who does not own the files no lease tells whether another
// program still has a file that went: the protection holds all the same.
// However many such files are kept already, the one that goes now keeps its
// marks, so a program between its open() and its flock() is refused; and
// the number kept comes back to the room once they settled.
TEST_F(Files, AFileThatWentKeepsItsMarksForAUserWhoCannotAskWhetherItIsOpen)
{
    setOpenElsewhereSeam([](int) { return std::optional<bool>(); });
    const auto leaseAgain = qScopeGuard([] { setOpenElsewhereSeam({}); });
    const auto keptHere = [this] {
        int n = 0;
        const QString fds = QStringLiteral("/proc/self/fd");
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System))
            if (const QString target = QFile::symLinkTarget(fds + u'/' + fd);
                target.startsWith(dir()) && target.endsWith(QLatin1String(" (deleted)")))
                ++n;
        return n;
    };
    constexpr int kRoom = 64;
    for (int i = 0; i < kRoom; ++i) {
        const QString name = dir() + QStringLiteral("/F%1.DBF").arg(i);
        touch(name);
        ASSERT_TRUE(eraseFile(name).ok());
    }
    const QString file = dir() + QStringLiteral("/T.DBF"), fresh = dir() + QStringLiteral("/N.DBF");
    touch(file, "old");
    touch(fresh, "new");
    const int late = ::open(file.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(late, 0);
    ASSERT_TRUE(replaceFile(fresh, file).ok());
    EXPECT_NE(::flock(late, LOCK_SH | LOCK_NB), 0) << "the late mark reached the file that went";
    ::close(late);
    EXPECT_GT(keptHere(), kRoom);
    bool bounded = false;
    for (int i = 0; i < testtime::ms(30000) / 50 && !bounded; ++i) {
        bounded = keptHere() <= kRoom;
        if (!bounded)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(bounded) << keptHere();
}

TEST_F(Files, RangeLocksConflictBetweenHandlesOfOneProcess)
{
    const QString path = dir() + QStringLiteral("/R.DBF");
    touch(path);
    const int a = ::open(path.toUtf8().constData(), O_RDWR);
    const int b = ::open(path.toUtf8().constData(), O_RDWR);
    EXPECT_TRUE(lockRange(a, 1000, 1, true));
    EXPECT_FALSE(lockRange(b, 1000, 1, true));
    EXPECT_FALSE(lockRange(b, 1000, 1, false));
    EXPECT_TRUE(lockRange(b, 1001, 1, true));
    EXPECT_TRUE(rangeIsLocked(path, 1000, 1, false));
    // Asked through a descriptor, its own locks do not count; one opened for
    // reading can ask about write locks too.
    const int r = ::open(path.toUtf8().constData(), O_RDONLY);
    EXPECT_FALSE(rangeLockedByOthers(a, 1000, 1, true));
    EXPECT_TRUE(rangeLockedByOthers(b, 1000, 1, false));
    EXPECT_TRUE(rangeLockedByOthers(r, 1000, 1, true));
    EXPECT_FALSE(rangeLockedByOthers(r, 1002, 1, true));
    ::close(r);
    EXPECT_TRUE(unlockRange(a, 1000, 1));
    EXPECT_TRUE(lockRange(b, 1000, 1, true));
    ::close(a);
    ::close(b);
}

TEST_F(Files, UpdateLocksExcludeEachOtherAndLeaveNoLockFileBehind)
{
    // Threads of one process hold their own open file descriptions, so they
    // contend for the lock as processes do; each adds one to a counter file
    // under the lock, and a lost update would show in the sum.
    const QString counter = dir() + "/PROJEKT.INI";
    ASSERT_TRUE(writeFileAtomically(counter, "0").ok());
    constexpr int kThreads = 4, kRounds = 200;
    std::vector<std::thread> threads;
    std::atomic<int> unlocked{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                const FileUpdateLock lock(counter);
                if (!lock.locked()) {
                    ++unlocked;
                    continue;
                }
                const int n = readAll(counter).toInt();
                writeFileAtomically(counter, QByteArray::number(n + 1));
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(unlocked, 0);
    EXPECT_EQ(readAll(counter).toInt(), kThreads * kRounds);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"PROJEKT.INI"});
}
