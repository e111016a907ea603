// The data dictionary reader and the structure upgrade of table servers.
#include "tests/vandrel/support/dictionary_fixture.h"

#include "tolvadb/datadictionary.h"
#include "tolvadb/dbstructure.h"

#include "platform/core/clock.h"
#include "platform/core/fileclaims.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/fileio.h"
#include "platform/xbase/tablefiles.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/xbase/child_process.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <QFileInfo>
#include <QTemporaryDir>


using namespace dictionary_fixture;
using namespace tolvadb;
using platform::Symbol;

namespace {
// Returns the file's bytes, or an empty array when it cannot be opened, so two unreadable files
// compare equal; used to prove a refused upgrade left table and bag byte for byte as they were.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dictionary entry used by most cases: name, type, length, decimals and default text, which
// covers an empty default and character, numeric, date (dd.mm.yyyy), and logical ("T") defaults.
// Its six fields also give the count that the check compares against.
const std::vector<DicField> kZemt = {
    {"CODE_NR", 'C', 5, 0, ""},      {"TYPUS", 'C', 10, 0, "Fläche"}, {"WERT1", 'N', 5, 0, "5"},
    {"STAND", 'D', 8, 0, "24.12.2001"}, {"USERMOD", 'L', 1, 0, "T"}, {"BEMERK", 'C', 10, 0, ""},
};

// Each case gets a fresh temporary directory as the program directory, with deleted records hidden
// by default and a dictionary installed there. messages collects every box the code under test
// shows, so cases can check its caption and text.
class Dictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here stops SetUp before the program directory is pointed at a directory
        // that was never created.
        ASSERT_TRUE(dir.isValid());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
        // Runs after the program directory is set, so the dictionary tables that later calls open
        // by bare name are found in dir.
        installDataDictionary();
    }
    void TearDown() override
    {
        // Resets the extension and the program directory before the dir member is destroyed and
        // its folder is removed, so no later case inherits them.
        MyServer::setExtension(nullptr);
        platform::xbase::setProgramDirectory({});
    }
    QString file(const QString &name) const { return platform::joinPath(dir.path(), name); }
    bool exists(const QString &name) const { return platform::fileExists(file(name)); }

    // The old catalogue: two fields of the entry, one of them deleted.
    void makeOldCatalogue()
    {
        // Three rows in two character fields. Entries with more, fewer or equally many fields then
        // decide whether the check rebuilds.
        makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 10, 0}},
                  {{"01100", "Wohnen"}, {"02000", "Gewerbe"}, {"03000", "Weg"}});
        Table t;
        ASSERT_TRUE(t.Open("ZEMTSTD", false, false, "DBFCDX"));
        // Record 2 ("02000") is marked deleted; the rebuild case checks that the flag survives the
        // copy.
        ASSERT_TRUE(t.GoTo(2) && t.Delete());
        // Closed before the server opens the same table to build its order.
        t.Close();
        MyServer s;
        ASSERT_TRUE(s.Init("ZEMTSTD", false, false, "DBFCDX"));
        // Creates the order CODE_NR in the bag ZEMTSTD, which gives ZEMTSTD.CDX; cases check
        // whether that file is kept or removed.
        ASSERT_TRUE(s.CreateOrder("CODE_NR", "ZEMTSTD", "upper(code_nr)"));
    }

    // Removed together with everything the case wrote when the fixture is destroyed.
    QTemporaryDir dir;
    platform::RecordingMessages messages;
};
}  // namespace

TEST_F(Dictionary, ReaderAnswersEntriesInNameOrderAndBuildsMissingBags)
{
    // An entry whose name extends "ZEMT", added under a higher number first, so the prefix lookups
    // below have a near miss to reject.
    addEntry(7, "ZEMTX", {{"A", 'C', 1, 0, ""}});
    // Index rows are (bag, order, key); both belong to the bag ZEMT.
    addEntry(1, "ZEMT", kZemt, {{"ZEMT", "CODE_NR", "UPPER(CODE_NR)"}, {"ZEMT", "TYPUS", "UPPER(TYPUS)"}});
    DBSTRUCTURE dic;
    // The freshly installed dictionary has no .CDX bags; INIT builds all three.
    ASSERT_TRUE(dic.INIT());
    for (const char *bag : {"DATABASE.CDX", "STRUCTURE.CDX", "INDEX.CDX"})
        EXPECT_TRUE(exists(bag)) << bag;

    // The lookup ignores case. Fields come back sorted by name, not in entry order, so BEMERK is
    // first and fields[1] is CODE_NR.
    const FieldList fields = dic.GETSTRUCTURE("zemt");
    QStringList names;
    for (const auto &f : fields)
        names << f.name;
    EXPECT_EQ(names.join(','), "BEMERK,CODE_NR,STAND,TYPUS,USERMOD,WERT1");
    EXPECT_EQ(fields[1], (platform::xbase::FieldDef{"CODE_NR", 'C', 5, 0}));
    // Index rows keep the order in which they were added, so index[1] is the TYPUS order.
    const DictionaryIndexList index = dic.GETINDEX("ZEMT");
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[1].order, "TYPUS");
    EXPECT_EQ(index[1].key, "UPPER(TYPUS)");

    // Blanks are trimmed and case is ignored, so " wert1 " finds WERT1 and answers its default as
    // text.
    EXPECT_EQ(dic.GETDEFAULTVALUE("ZEMT", " wert1 "), "5");
    EXPECT_EQ(dic.GETDEFAULTVALUE("ZEMT", "BEMERK"), "");
    EXPECT_EQ(dic.GETDEFAULTVALUE("ZEMT", "WERT"), "");  // a field's prefix is no field
    // An unknown entry answers an empty default rather than an error.
    EXPECT_EQ(dic.GETDEFAULTVALUE("NIX", "WERT1"), "");
    EXPECT_TRUE(dic.GETSTRUCTURE("UNBEKANNT").empty());
    EXPECT_TRUE(dic.GETSTRUCTURE("ZEM").empty());  // an entry's prefix is no entry
    EXPECT_EQ(dic.GETSTRUCTURE("ZEMTX").size(), 1u);
    // None of the lookups, misses included, shows a box.
    EXPECT_TRUE(messages.entries().isEmpty());
}

// Another start holds a dictionary table exclusively for a moment, as one
// does while it builds a bag that an older installation left out: the check
// waits for it and reads the dictionary, where it used to take the refusal
// for damage and warn. A holder that never lets go is reported once the wait
// is over.
class ReleasingClock final : public platform::Clock {
public:
    // Wraps a FakeClock. Each sleepFor advances it and counts pauses_ down, and the pauses-th call
    // runs release. With pauses 3 the third sleep closes the holder; later calls go below zero and
    // never run release again.
    ReleasingClock(int pauses, std::function<void()> release) : pauses_(pauses), release_(std::move(release)) {}
    Duration now() const override { return clock_.now(); }
    void sleepFor(Duration d) override
    {
        clock_.sleepFor(d);
        if (--pauses_ == 0)
            release_();
    }

private:
    platform::FakeClock clock_;
    int pauses_;
    std::function<void()> release_;
};

// Dictionary tables held exclusively by someone else are waited for through the installed clock,
// not reported as damage; a holder that never lets go makes INIT fail and names the table.
TEST_F(Dictionary, ATableAnotherStartHoldsExclusivelyForAMomentIsWaitedFor)
{
    addEntry(1, "ZEMT", kZemt);
    FieldList all;
    for (const auto &f : kZemt)
        all.push_back({f.name, f.type, f.length, f.decimals});
    // The catalogue has every field of the entry, so the check finds equal counts and never
    // rebuilds; only its reading of the dictionary is under test.
    makeTable("ZEMTSTD", all, {{"01100", "Wohnen", 7}});
    {
        // This reader builds the bags and ends with the block, before any dictionary table is
        // held.
        DBSTRUCTURE bags;
        ASSERT_TRUE(bags.INIT());
    }
    for (const char *table : {"DATABASE", "STRUCTURE", "INDEX"}) {
        SCOPED_TRACE(table);
        Table holder;
        ASSERT_TRUE(holder.Open(table, false, false, "DBFCDX"));
        // The holder is released only on the third pause, so the check must have slept and retried
        // three times to succeed.
        ReleasingClock clock(3, [&holder] { holder.Close(); });
        // The check's waits go through this clock until use leaves scope.
        const platform::ScopedClock use(clock);
        MyServer s;
        bool lNew = false;
        EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
        // Only the third sleep closes the holder, so a still-open holder means the check did not
        // sleep three times.
        EXPECT_FALSE(holder.Used()) << "the check did not wait";
        DBSTRUCTURE dic;
        ASSERT_TRUE(dic.INIT());
        EXPECT_EQ(dic.GETSTRUCTURE("ZEMT").size(), kZemt.size());
    }
    // The streamed text is evaluated only when the expectation fails, that is when entries is
    // non-empty, so front() is never called on an empty list.
    EXPECT_TRUE(messages.entries().isEmpty()) << messages.entries().front().text.toStdString();

    Table holder;
    ASSERT_TRUE(holder.Open("STRUCTURE", false, false, "DBFCDX"));
    // A plain fake clock releases nothing, so the wait runs out while STRUCTURE is still held.
    platform::FakeClock clock;
    const platform::ScopedClock use(clock);
    DBSTRUCTURE dic;
    EXPECT_FALSE(dic.INIT());
    // damage() names the table that could not be read.
    EXPECT_TRUE(dic.damage().contains("STRUCTURE.DBF")) << dic.damage().toStdString();
}

// With no entry added, the check shows the reinstall box and touches neither the table nor the
// staging name.
TEST_F(Dictionary, MissingDictionaryWarnsAndLeavesTablesAlone)
{
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}}, {{"01100"}});
    MyServer s;
    bool lNew = false;
    EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    EXPECT_FALSE(lNew);
    ASSERT_GE(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Dateninkonsistenz");
    EXPECT_EQ(messages.entries()[0].text,
              "Ich konnte die Datenbanken nicht initialisieren!\r\nBitte installieren Sie das Programm neu!");
    EXPECT_FALSE(exists("ZEMTSTD_New.DBF"));
    Table t;
    ASSERT_TRUE(t.Open("ZEMTSTD"));
    EXPECT_EQ(t.FCount(), 1);
}

// Only the field count is compared: two fields against two, although the second is named
// differently. The table, its bag and its files stay as they are, and the name is accepted with
// its extension.
TEST_F(Dictionary, EqualFieldCountsAreLeftAloneEvenWithOtherNames)
{
    addEntry(1, "ZEMT", {{"CODE_NR", 'C', 5, 0, ""}, {"ANDERS", 'N', 3, 0, "1"}});
    makeOldCatalogue();
    MyServer s;
    bool lNew = false;
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD.DBF", {}, "ZEMT", &lNew));
    EXPECT_FALSE(lNew);
    EXPECT_FALSE(exists("ZEMTSTD_New.DBF"));
    EXPECT_FALSE(exists("ZEMTSTD.BAK"));
    EXPECT_TRUE(exists("ZEMTSTD.CDX"));
}

TEST_F(Dictionary, FewerFieldsAreRebuiltWithDefaultsByType)
{
    addEntry(1, "ZEMT", kZemt);
    makeOldCatalogue();
    // The table name with and without ".DBF" must behave the same; each round starts from the
    // two-field layout.
    for (const QString name : {"ZEMTSTD", "ZEMTSTD.DBF"}) {
        SCOPED_TRACE(name.toStdString());
        MyServer s;
        bool lNew = false;
        EXPECT_TRUE(s.CHKSTRUCFROMDIC(name, {}, "ZEMT", &lNew));
        // The table was rebuilt, so lNew reports new fields; the old table is kept as ZEMTSTD.BAK.
        EXPECT_TRUE(lNew);
        EXPECT_TRUE(exists("ZEMTSTD.BAK"));
        EXPECT_FALSE(exists("ZEMTSTD_New.DBF"));  // a finished upgrade leaves no new pair behind
        // The old bag is removed, not rebuilt.
        EXPECT_FALSE(exists("ZEMTSTD.CDX"));

        Table t;
        ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
        QStringList names;
        for (const auto &f : t.DbStruct())
            names << f.name;
        // The rebuilt table follows the dictionary's name order.
        EXPECT_EQ(names.join(','), "BEMERK,CODE_NR,STAND,TYPUS,USERMOD,WERT1");
        // The deleted record is copied too, so the count stays 3.
        EXPECT_EQ(t.RecCount(), 3);
        // Deleted records are shown, so GoTo can reach record 2.
        t.setDeletedHidden(false);
        ASSERT_TRUE(t.GoTo(2));
        EXPECT_TRUE(t.Deleted());  // carried with its flag
        EXPECT_EQ(t.FieldGetTrim("CODE_NR").toString(), "02000");
        // Each new field gets its default converted by type in every record: "5" to 5,
        // "24.12.2001" to 24 Dec 2001, "T" to true, and an empty default to blanks.
        for (int rec = 1; rec <= 3; ++rec) {
            ASSERT_TRUE(t.GoTo(rec));
            EXPECT_EQ(t.FieldGet("WERT1").toInteger(), 5);
            EXPECT_EQ(t.FieldGet("STAND").toDate().date, QDate(2001, 12, 24));
            EXPECT_TRUE(t.FieldGet("USERMOD").toLogic());
            EXPECT_EQ(t.FieldGetTrim("BEMERK").toString(), "");
        }
        ASSERT_TRUE(t.GoTo(1));
        EXPECT_EQ(t.FieldGetTrim("TYPUS").toString(), "Wohnen");  // old values win over defaults

        // The second round has the entry's count: the new fields stay reported
        // until the caller has made its pass over them, then nothing happens.
        t.Close();
        lNew = false;
        // The counts now match, but lNew stays true until finishStructureUpgrade is called for the
        // same name.
        EXPECT_TRUE(s.CHKSTRUCFROMDIC(name, {}, "ZEMT", &lNew));
        EXPECT_TRUE(lNew);
        s.finishStructureUpgrade(name);
        lNew = false;
        EXPECT_TRUE(s.CHKSTRUCFROMDIC(name, {}, "ZEMT", &lNew));
        EXPECT_FALSE(lNew);
        // Finishing removes ZEMTSTD.~UP, so the report ends.
        EXPECT_FALSE(exists("ZEMTSTD.~UP"));
        // Start again from the old layout for the next spelling.
        ASSERT_TRUE(platform::copyFile(file("ZEMTSTD.BAK"), file("ZEMTSTD.DBF")).ok());
        // After the first spelling the backup is erased, so the second round's backup check proves
        // a new one was written.
        if (name == "ZEMTSTD") {
            EXPECT_TRUE(platform::eraseFile(file("ZEMTSTD.BAK")).ok());
        }
    }
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(Dictionary, MoreFieldsThanTheEntryDropTheExtraOnes)
{
    addEntry(1, "ZEMT", {{"CODE_NR", 'C', 5, 0, ""}});
    makeOldCatalogue();
    MyServer s;
    // Starts true to show the check also clears it: dropping fields reports nothing new.
    bool lNew = true;
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    EXPECT_FALSE(lNew);
    Table t;
    ASSERT_TRUE(t.Open("ZEMTSTD"));
    // One field is kept; all three records, the deleted one included, are copied.
    EXPECT_EQ(t.FCount(), 1);
    EXPECT_EQ(t.RecCount(), 3);
}

// While this program holds the table, the holder is closed for the swap and reopened on the new
// table at the same record. While another xBase program flocks it, the check refuses, shows one
// box, and leaves both files byte for byte.
TEST_F(Dictionary, AnotherProgramsTableIsLeftWholeAndThisProgramsTablesLetGo)
{
    addEntry(1, "ZEMT", kZemt);
    // Another user keeps the catalogue open: through this program, which
    // lets go of it for the upgrade and opens the new table, or through
    // another xBase program, which marks it with flock() alone and keeps the
    // old pair; the box says why.
    for (const bool otherProgram : {false, true}) {
        SCOPED_TRACE(otherProgram ? "another program" : "this program");
        // Removes every ZEMTSTD file the previous round left, including the backup and the
        // upgraded table.
        for (const QString &name : QDir(dir.path()).entryList({"ZEMTSTD.*"}, QDir::Files))
            QFile::remove(file(name));
        messages.clear();
        makeOldCatalogue();
        // Snapshots taken before the check, compared after a refusal.
        const QByteArray table = readAll(file("ZEMTSTD.DBF")), bag = readAll(file("ZEMTSTD.CDX"));
        MyServer holder;
        std::optional<test_support::FlockPeer> peer;
        if (otherProgram) {
            peer.emplace(QStringList{file("ZEMTSTD.DBF")});
            ASSERT_TRUE(peer->holding());
        } else {
            ASSERT_TRUE(holder.Init("ZEMTSTD", true, false, "DBFCDX"));
            // Record 3 ("03000") is the position that must survive the reopen.
            holder.GoTo(3);
        }
        MyServer s;
        bool lNew = false;
        // A program that merely reads the table is not another start's
        // upgrade: the check is not made a second time for it.
        int tableOpens = 0;
        // Counts each open of ZEMTSTD.DBF, ignoring case, to show the check opens the locked table
        // once and makes no second attempt.
        platform::xbase::setOpenSeam([&tableOpens](const QString &path) {
            tableOpens += path.endsWith(QLatin1String("ZEMTSTD.DBF"), Qt::CaseInsensitive);
        });
        // Succeeds only when the holder is this program.
        EXPECT_EQ(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew), !otherProgram);
        platform::xbase::setOpenSeam({});
        if (otherProgram) {
            EXPECT_EQ(tableOpens, 1);
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "Datenprüfung");
            EXPECT_EQ(messages.entries()[0].text,
                      "Ich konnte die Datei ZEMTSTD nicht aktualisieren!\r\nDie Datei " + file("ZEMTSTD.DBF") +
                          " ist in einem anderen Programm oder auf einem anderen Arbeitsplatz geöffnet.");
            EXPECT_EQ(readAll(file("ZEMTSTD.DBF")), table);
            EXPECT_EQ(readAll(file("ZEMTSTD.CDX")), bag);
        } else {
            EXPECT_TRUE(messages.entries().empty());
            EXPECT_TRUE(lNew);
            ASSERT_TRUE(holder.Used());
            // The holder now sees all six fields, is still at record 3 and reads its value.
            EXPECT_EQ(holder.FCount(), int(kZemt.size()));
            EXPECT_EQ(holder.RecNo(), 3);
            EXPECT_EQ(holder.FieldGet(Symbol("CODE_NR")).toString().trimmed(), "03000");
        }
        // Closes the holder and ends the peer's lock before the table is reopened to count its
        // fields.
        holder.Close();
        peer.reset();
        Table t;
        ASSERT_TRUE(t.Open("ZEMTSTD"));
        EXPECT_EQ(t.FCount(), otherProgram ? 2 : int(kZemt.size()));
        EXPECT_EQ(t.RecCount(), 3);
        // Neither outcome leaves a staged table, memo or journal behind.
        for (const char *staging : {"ZEMTSTD.~DB", "ZEMTSTD.~MO", "ZEMTSTD.~SW"})
            EXPECT_FALSE(exists(staging)) << staging;
    }
}

TEST_F(Dictionary, WhatAnotherProgramWritesDuringTheRebuildIsNotLost)
{
    // While the new table is filled, a write from elsewhere must either reach the upgraded table
    // or be refused.
    addEntry(1, "ZEMT", kZemt);
    // Another program appends a row, or changes one, while the new table is
    // filled: either its write reaches the upgraded table, or it is refused
    // because the table is held from the copy to the swap.
    struct Case {
        const char *what;
        std::function<bool(Table &)> write;
        std::function<bool(Table &)> written;
    };
    const std::vector<Case> cases{
        {"append",
         [](Table &t) { return t.Append() && t.FieldPut("CODE_NR", QStringLiteral("09000")) && t.Commit(); },
         [](Table &t) { return t.Locate("CODE_NR = '09000'"); }},
        {"change",
         [](Table &t) { return t.GoTo(1) && t.RLock() && t.FieldPut("TYPUS", QStringLiteral("Geändert")) && t.Commit(); },
         [](Table &t) { return t.GoTo(1) && t.FieldGetTrim("TYPUS").toString() == u"Geändert"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The wider pattern also clears ZEMTSTD_New.* and staging files from the previous case.
        for (const QString &name : QDir(dir.path()).entryList({"ZEMTSTD*"}, QDir::Files))
            QFile::remove(file(name));
        makeOldCatalogue();
        // Stays -1 if the hook never ran in the Building stage; the assertion below catches that.
        int peerWrote = -1;
        const QString path = file("ZEMTSTD.DBF");
        setUpgradeStageHook([&](UpgradeStage stage) {
            if (stage != UpgradeStage::Building)
                return;
            // The write runs in a child process and reports 1 only if open, write and close all
            // succeed, 0 if any is refused.
            peerWrote = xbase_test::runInChild([&] {
                Table t;
                return t.Open(path, true, false, "DBFCDX") && c.write(t) && t.Close() ? 1 : 0;
            });
        });
        MyServer s;
        bool lNew = false;
        const bool upgraded = s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew);
        setUpgradeStageHook({});
        ASSERT_NE(peerWrote, -1);
        Table t;
        ASSERT_TRUE(t.Open(path, true, true, "DBFCDX"));
        // A refused write leaves nothing to look for. Either way the table must be upgraded to six
        // fields.
        if (peerWrote == 1) {
            EXPECT_TRUE(c.written(t)) << "the other program's write is lost";
        }
        EXPECT_TRUE(upgraded);
        EXPECT_EQ(t.FCount(), int(kZemt.size()));
    }
}

TEST_F(Dictionary, AMemoPairIsSwappedTogetherAndAnInterruptedSwapIsCompleted)
{
    // The memo field INFO is in both layouts; only WERT1 (default 7) is new, so the memo file is
    // carried over with the table.
    addEntry(1, "ZEMT", {{"CODE_NR", 'C', 5, 0, ""}, {"INFO", 'M', 10, 0, ""}, {"WERT1", 'N', 3, 0, "7"}});
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"INFO", 'M', 10, 0}}, {{"01100", "alte Notiz"}});
    MyServer s;
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", nullptr));
    // The memo file gets its own backup, ZEMTSTD.BA1, next to the table's .BAK.
    EXPECT_TRUE(exists("ZEMTSTD.BA1"));
    {
        Table t;
        ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
        EXPECT_EQ(t.FieldGet("INFO").toString(), "alte Notiz");
        EXPECT_EQ(t.FieldGet("WERT1").toInteger(), 7);
    }

    // A crash after the memo moved but before the table did: the journal and
    // the staged table are left, in the journal of an earlier release (the
    // memo extension alone). The next check completes the swap.
    ASSERT_TRUE(platform::copyFile(file("ZEMTSTD.DBF"), file("ZEMTSTD.~DB")).ok());
    // The old two-field table goes back in place while the upgraded one waits as ~DB: the state
    // after the memo moved but the table did not.
    ASSERT_TRUE(platform::copyFile(file("ZEMTSTD.BAK"), file("ZEMTSTD.DBF")).ok());
    QFile journal(file("ZEMTSTD.~SW"));
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    // A journal naming only the memo extension.
    journal.write(".FPT");
    journal.close();
    // Finishes the swap: the staged table replaces the current one, and journal and staging file
    // are gone.
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", nullptr));
    EXPECT_FALSE(exists("ZEMTSTD.~SW"));
    EXPECT_FALSE(exists("ZEMTSTD.~DB"));
    Table t;
    ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 3);
    EXPECT_EQ(t.FieldGet("INFO").toString(), "alte Notiz");

    // Staging files without a journal belong to a swap that never started.
    t.Close();
    // A staged table with no journal: recoverSwap discards it and keeps the current three-field
    // table.
    ASSERT_TRUE(platform::copyFile(file("ZEMTSTD.BAK"), file("ZEMTSTD.~DB")).ok());
    EXPECT_TRUE(platform::xbase::TableFiles(file("ZEMTSTD.DBF")).recoverSwap().ok());
    EXPECT_FALSE(exists("ZEMTSTD.~DB"));
    ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 3);
}

TEST_F(Dictionary, MissingEntryOrTableLeavesEverythingUnchanged)
{
    addEntry(1, "ZEMT", kZemt);
    makeOldCatalogue();
    MyServer s;
    bool lNew = false;
    // An unknown entry answers false; the table, its bag and the staging name stay as they were.
    EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "UNBEKANNT", &lNew));
    EXPECT_FALSE(lNew);
    EXPECT_FALSE(exists("ZEMTSTD_New.DBF"));
    EXPECT_TRUE(exists("ZEMTSTD.CDX"));
    // A missing table is not created from the entry.
    EXPECT_FALSE(s.CHKSTRUCFROMDIC("FEHLT", {}, "ZEMT", &lNew));
    EXPECT_FALSE(exists("FEHLT.DBF"));
}

TEST_F(Dictionary, CreateFromDictionaryAndIndexOrders)
{
    // Index rows for the bag ZEMTNEU, used once that table exists.
    addEntry(1, "ZEMT", kZemt, {{"ZEMTNEU", "CODE_NR", "UPPER(CODE_NR)"}, {"ZEMTNEU", "TYPUS", "UPPER(TYPUS)"}});
    MyServer s;
    EXPECT_TRUE(s.CREATEFROMDIC("ZEMT_New", {}, {}));  // entry: the name without "_NEW"
    EXPECT_TRUE(exists("ZEMT_New.DBF"));
    EXPECT_FALSE(s.CREATEFROMDIC("NIX", {}, {}));
    // Creates ZEMTNEU with the DBFCDX driver from the entry ZEMT.
    EXPECT_TRUE(s.CREATEFROMDIC("ZEMTNEU", "DBFCDX", "ZEMT"));
    ASSERT_TRUE(s.Init("ZEMTNEU", false, false, "DBFCDX"));
    // Builds the entry's two orders on the table the server has open.
    EXPECT_TRUE(s.CHKINDEXFROMDIC({}, {}, "ZEMT"));
    EXPECT_EQ(s.OrderCount(), 2);
    // An unknown entry builds no orders and answers false.
    EXPECT_FALSE(s.CHKINDEXFROMDIC({}, {}, "NIX"));
}

TEST_F(Dictionary, NewFieldsAreFoundByTheirWholeName)
{
    MyServer s;
    using platform::Value;
    const Value dic = fieldListValue({{"NAME", 'C', 5, 0}, {"NAME2", 'C', 5, 0}, {"WERT", 'N', 3, 0}});
    const Value table = fieldListValue({{" name ", 'C', 5, 0}, {"WERT1", 'N', 3, 0}});
    // Returns the dictionary fields not in the table, in dictionary order. " name " matches NAME
    // after trimming and case folding, but NAME2 and WERT match nothing, because WERT1 and NAME
    // are whole names, not prefixes.
    const FieldList added = fieldListFrom(s.GETNEWFIELDS(dic, table));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].name, "NAME2");
    EXPECT_EQ(added[1], (platform::xbase::FieldDef{"WERT", 'N', 3, 0}));
}

TEST_F(Dictionary, RecCountKeepsThePosition)
{
    makeTable("T", {{"A", 'C', 2, 0}}, {{"a"}, {"b"}, {"c"}});
    MyServer s;
    ASSERT_TRUE(s.Init("T"));
    ASSERT_TRUE(s.GoTo(2));
    // Counting records does not move the record pointer.
    EXPECT_EQ(s.RECCOUNT(), 3);
    EXPECT_EQ(s.RecNo(), 2);
}

// The pass over the new fields reaches the program only through the progress
// and the status report it installed: each field (an empty default too), each
// record written, and the progress ended before the check answers.
TEST_F(Dictionary, ARebuildShowsItsPassThroughTheInstalledProgressAndStatus)
{
    // Logs each field and record call; its destructor logs "end", which marks when the check ended
    // the progress.
    struct Recorder final : UpgradeProgress {
        explicit Recorder(QStringList &log) : log(log) {}
        ~Recorder() override { log << "end"; }
        void field(const QString &name, std::size_t number) override
        {
            log << QString("field %1 %2").arg(name).arg(number);
        }
        void record(long record) override { log << QString("record %1").arg(record); }
        QStringList &log;
    };
    QStringList progress;
    QStringList status;
    // Called once per rebuild with the number of new fields and of records: "begin 4 3" for
    // BEMERK, STAND, USERMOD and WERT1 over three records.
    setUpgradeProgress([&progress](std::size_t fields, long records) -> std::unique_ptr<UpgradeProgress> {
        progress << QString("begin %1 %2").arg(fields).arg(records);
        return std::make_unique<Recorder>(progress);
    });
    setUpgradeStatusReport([&status](const QString &text) { status << text; });
    addEntry(1, "ZEMT", kZemt);
    makeOldCatalogue();
    MyServer s;
    bool lNew = false;
    const bool checked = s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew);
    setUpgradeProgress({});
    setUpgradeStatusReport({});
    EXPECT_TRUE(checked);
    // BEMERK has an empty default and is announced with no records. Each other field writes all
    // three records, and "end" comes before the check answers.
    EXPECT_EQ(progress.join('|'), "begin 4 3|field BEMERK 1|field STAND 2|record 1|record 2|record 3|"
                                  "field USERMOD 3|record 1|record 2|record 3|"
                                  "field WERT1 4|record 1|record 2|record 3|end");
    // One status text per record written: 3 fields with a default × 3 records gives 9. The first
    // is field 2 of 4, record 1 of 3; the last is field 4 of 4, record 3 of 3.
    ASSERT_EQ(status.size(), 9);
    EXPECT_EQ(status.front(), upgradeStatusText(2, 4, 1, 3));
    EXPECT_EQ(status.back(), upgradeStatusText(4, 4, 3, 3));
}

TEST(DictionaryText, StatusTextPlacesTheNumbers)
{
    // Field numbers are padded to three places and record numbers to six: 1 becomes "  1" and 20
    // becomes "    20".
    EXPECT_EQ(upgradeStatusText(1, 3, 5, 20), "Ich aktualisiere Feld   1 von   3, Satz      5 von     20");
}


TEST_F(Dictionary, AFullDiskKeepsTheOldTableRemovesTheNewPairAndSaysSo)
{
    addEntry(1, "ZEMT", {{"CODE_NR", 'C', 5, 0, ""}, {"TYPUS", 'C', 10, 0, ""}, {"INFO", 'M', 10, 0, ""},
                         {"WERT1", 'N', 5, 0, "5"}, {"BEMERK", 'C', 40, 0, "x"}});
    // 2,000 rows of 16 bytes; the new layout needs 64 bytes a row.
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({QString::number(10000 + i), "Wohnen"});
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 10, 0}}, rows);
    const qint64 oldSize = QFileInfo(file("ZEMTSTD.DBF")).size();
    MyServer s;
    bool lNew = false;
    {
        // Limits how large a written file may grow, within this block, to the old table's size
        // plus 16 KiB. The new table, 2,000 rows each wider than before, outgrows it.
        const FileSizeLimit full(rlim_t(oldSize + 16 * 1024));
        EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    }
    EXPECT_FALSE(lNew);
    // A single box without a reason line. The staged pair, the marker, the staged table and the
    // journal are all removed.
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Datenprüfung");
    EXPECT_EQ(messages.entries()[0].text, "Ich konnte die Datei ZEMTSTD nicht aktualisieren!");
    for (const char *partial : {"ZEMTSTD_New.DBF", "ZEMTSTD_New.FPT", "ZEMTSTD.~UP", "ZEMTSTD.~DB", "ZEMTSTD.~SW"})
        EXPECT_FALSE(exists(partial)) << partial;
    Table t;
    ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
    // The old two-field table keeps all 2,000 rows.
    EXPECT_EQ(t.FCount(), 2);
    EXPECT_EQ(t.RecCount(), 2000);

    // With room again the next start upgrades the table.
    t.Close();
    // No limit now, so the same check completes the upgrade and the last row has WERT1's default.
    EXPECT_TRUE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    EXPECT_TRUE(lNew);
    ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 5);
    EXPECT_EQ(t.RecCount(), 2000);
    ASSERT_TRUE(t.GoBottom());
    EXPECT_EQ(t.FieldGet("WERT1").toInteger(), 5);
    EXPECT_FALSE(exists("ZEMTSTD_New.DBF"));
}

// A dictionary table whose header counts too few rows lists too few fields:
// the check stops with a box naming it and never rebuilds from it.
TEST_F(Dictionary, ADamagedDictionaryStopsTheCheckAndDropsNoColumns)
{
    // Which dictionary table gets a cut header count, the count written, and what happens to its
    // bag.
    struct Damage {
        const char *table;
        quint32 count;
        enum { KeepBag, DropBag, BagOfTheCount } bag;
    };
    const std::vector<Damage> damages = {{"STRUCTURE.DBF", 3, Damage::BagOfTheCount},
                                         {"STRUCTURE.DBF", 3, Damage::KeepBag},
                                         {"STRUCTURE.DBF", 3, Damage::DropBag},
                                         {"INDEX.DBF", 0, Damage::KeepBag},
                                         {"DATABASE.DBF", 0, Damage::DropBag}};
    for (const Damage &d : damages) {
        SCOPED_TRACE(std::string(d.table) + " bag " + std::to_string(int(d.bag)));
        // Each damage gets its own directory, so one case's files never reach the next.
        QTemporaryDir home;
        platform::xbase::setProgramDirectory(home.path());
        const auto at = [&home](const QString &name) { return platform::joinPath(home.path(), name); };
        const QString bag = QString(d.table).replace(".DBF", ".CDX");
        // The first three of the entry's fields, for the case where the rest are appended without
        // a header update.
        const std::vector<DicField> first(kZemt.begin(), kZemt.begin() + 3);
        addEntry(1, "ZEMT", d.bag == Damage::BagOfTheCount ? first : kZemt,
                 {{"ZEMTSTD", "CODE_NR", "UPPER(CODE_NR)"}, {"ZEMTSTD", "TYPUS", "TYPUS"}});
        // A second entry, so the dictionary tables hold rows beyond those of ZEMT.
        addEntry(2, "ANDERE", {{"NR", 'N', 4, 0, ""}});
        {
            DBSTRUCTURE dic;  // builds the bags
            ASSERT_TRUE(dic.INIT());
        }
        QByteArray bagOfTheCount;
        if (d.bag == Damage::BagOfTheCount) {
            // Rows written past the count by a writer that never got to the
            // header, the bag as it was before: the two agree on 3 rows.
            QFile b(at(bag));
            ASSERT_TRUE(b.open(QIODevice::ReadOnly));
            bagOfTheCount = b.readAll();
            b.close();
            for (auto f = kZemt.begin() + 3; f != kZemt.end(); ++f)
                appendRow("STRUCTURE", {{"NR", 1}, {"NAME", f->name}, {"TYPE", QString(QLatin1Char(f->type))},
                                        {"LENGTH", f->length}, {"DECS", f->decimals}, {"DEFAULT", f->defaultValue}});
        }
        // The catalogue has every column of the entry.
        FieldList all;
        for (const auto &f : kZemt)
            all.push_back({f.name, f.type, f.length, f.decimals});
        // The catalogue has all six columns, so any rebuild from a shortened list would drop some.
        makeTable("ZEMTSTD", all, {{"01100", "Wohnen", 7}});
        // The header count of the dictionary table cut below its rows.
        QFile f(at(d.table));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Bytes 4 to 7 of a dBASE header hold the record count, little-endian. The two low bytes
        // are written and the top two zeroed, so 3 becomes 03 00 00 00.
        ASSERT_TRUE(f.seek(4));
        const char count[4] = {char(d.count & 0xFF), char((d.count >> 8) & 0xFF), 0, 0};
        ASSERT_EQ(f.write(count, 4), 4);
        f.close();
        if (d.bag == Damage::DropBag) {
            ASSERT_TRUE(platform::eraseFile(at(bag)).ok());
        }
        if (d.bag == Damage::BagOfTheCount) {
            QFile b(at(bag));
            ASSERT_TRUE(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Puts back the bag from before the append, so bag and header both show the shortened
            // list.
            b.write(bagOfTheCount);
        }
        messages.clear();

        MyServer s;
        bool lNew = false;
        EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
        // A second check still refuses and adds no second box.
        EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
        EXPECT_FALSE(lNew);
        // Creating a table from the damaged dictionary is refused as well.
        EXPECT_FALSE(s.CREATEFROMDIC("NEU", {}, "ZEMT"));
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].caption, "Dateninkonsistenz");
        EXPECT_TRUE(messages.entries()[0].text.contains(d.table)) << messages.entries()[0].text.toStdString();
        Table t;
        ASSERT_TRUE(t.Open("ZEMTSTD", true, false, "DBFCDX"));
        // All six columns stay, no backup was made, and no table NEU was created.
        EXPECT_EQ(t.FCount(), int(kZemt.size()));
        EXPECT_FALSE(platform::fileExists(at("ZEMTSTD.BAK")));
        EXPECT_FALSE(platform::fileExists(at("NEU.DBF")));
    }
}

// Nor is a table the engine calls damaged rebuilt: the append would take only
// the rows its header counts.
TEST_F(Dictionary, ADamagedTableIsNotRebuilt)
{
    addEntry(1, "ZEMT", kZemt);
    makeTable("ZEMTSTD", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 10, 0}},
              {{"01100", "Wohnen"}, {"02000", "Gewerbe"}, {"03000", "Weg"}});
    QFile f(file("ZEMTSTD.DBF"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(4));
    // The header now counts one of the three rows; a copy would take only that one.
    ASSERT_EQ(f.write(QByteArray("\x01\x00\x00\x00", 4)), 4);  // one of three rows counted
    f.close();
    const qint64 size = QFileInfo(file("ZEMTSTD.DBF")).size();
    MyServer s;
    bool lNew = false;
    EXPECT_FALSE(s.CHKSTRUCFROMDIC("ZEMTSTD", {}, "ZEMT", &lNew));
    EXPECT_FALSE(lNew);
    EXPECT_FALSE(exists("ZEMTSTD.BAK"));
    // The size is unchanged, so nothing was written to the table.
    EXPECT_EQ(QFileInfo(file("ZEMTSTD.DBF")).size(), size);
    ASSERT_EQ(messages.entries().size(), 1);
    // The single box names the damaged table.
    EXPECT_TRUE(messages.entries()[0].text.contains("ZEMTSTD.DBF")) << messages.entries()[0].text.toStdString();
    Table t;
    ASSERT_TRUE(t.Open("ZEMTSTD", true, true, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 2);
}
