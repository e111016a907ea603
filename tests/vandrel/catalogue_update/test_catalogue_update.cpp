// The catalogue update at start-up and the code map.
#include "tests/platform/gui/guitest.h"
#include "tests/platform/qtprint.h"
#include "tests/vandrel/support/dictionary_fixture.h"
#include "tests/vandrel/support/appendsnapshot.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/tablefiles.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/xbase/child_process.h"
#include "tolvadb/dbcodeupdate.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/catalogue/catalogueupdate.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <optional>

using namespace dictionary_fixture;
using namespace vandrel;
using tolvadb::dbCodeUpdate;
using tolvadb::DBCODEUPDATE;
using platform::Symbol;

namespace {
const FieldList kMaster = {
    {"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}, {"USERMOD", 'L', 1, 0}, {"ALT_CODE", 'C', 5, 0}, {"NEU", 'C', 4, 0}};

class CatalogueUpdate : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        platform::xbase::setProgramDirectory(dir.path());
        platform::xbase::setDeletedHiddenDefault(true);
    }
    void TearDown() override { platform::xbase::setProgramDirectory({}); }
    platform::RecordingMessages messages;
    QString file(const QString &name) const { return platform::joinPath(dir.path(), name); }
    bool exists(const QString &name) const { return platform::fileExists(file(name)); }
    void touch(const QString &name, const QByteArray &content = {})
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void addProfile(const QString &name, const QString &table)
    {
        tolvadb::dbObjProf p;
        ASSERT_TRUE(p.Init());
        ASSERT_TRUE(p.Append());
        p.FieldPut(Symbol("NAME"), name);
        p.FieldPut(Symbol("DATEI"), table);
        p.Close();
    }
    struct Entry {
        QString typus, altCode, neu;
        bool userMod;
        bool operator==(const Entry &) const = default;
        friend void PrintTo(const Entry &e, std::ostream *os)
        {
            *os << '{' << e.typus.toStdString() << ", " << e.altCode.toStdString() << ", " << e.neu.toStdString()
                << (e.userMod ? ", mod}" : "}");
        }
    };
    // The visible entries of a catalogue by key.
    std::map<QString, Entry> entries(const QString &table)
    {
        std::map<QString, Entry> out;
        Table t;
        EXPECT_TRUE(t.Open(table, true, false, "DBFCDX"));
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            out[t.FieldGetTrim("CODE_NR").toString()] = {
                t.FieldGetTrim("TYPUS").toString(), t.FieldGetTrim("ALT_CODE").toString(),
                t.FieldGetTrim("NEU").toString(), t.FieldGet("USERMOD").toLogic()};
        return out;
    }

    QTemporaryDir dir;
};
}  // namespace

TEST_F(CatalogueUpdate, WithoutTheMarkerNothingHappens)
{
    makeTable("ZEMT", kMaster, {{"01100", "Wohnen"}});
    addProfile("Standard", "ZEMTSTD");
    makeTable("ZEMTSTD", kMaster, {});
    CHKUPDATEOBJEKTDBS();
    EXPECT_FALSE(exists("REORG.TXT"));
    EXPECT_TRUE(entries("ZEMTSTD").empty());
}

TEST_F(CatalogueUpdate, MasterIsMergedIntoEveryProfile)
{
    makeTable("ZEMT", kMaster,
              {{"01100", "Wohnen", false, "XXXX", "n1"},
               {"02000", "Gewerbe", false, "XXXX", "n2"},
               {"03000", "Weg", false, "XXXX", "n3"},
               {"", "ohne Code", false, "", "n4"}});
    makeTable("PD_CODE", {{"CODE_VDR", 'C', 5, 0}, {"CODE_14", 'C', 5, 0}}, {{"01100", "0110"}, {"02000", "0200"}});
    // Older generation, fewer fields.
    makeTable("ZEMT0001", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}, {"USERMOD", 'L', 1, 0}},
              {{"0110", "alt Wohnen", false}, {"0200", "mein Gewerbe", true}, {"0999", "eigenes", false}});
    // Current generation, same fields.
    makeTable("ZEMTSTD", kMaster, {{"01100", "x", false, "0110", "a"}, {"02000", "mine", true, "0200", "b"}});
    addProfile("Plan", "ZEMT0001");
    addProfile("Standard", "ZEMTSTD");
    touch("UPDATE.INI");
    touch("REORG.TXT", "ZOD\\*.BAK");

    CHKUPDATEOBJEKTDBS();

    const std::map<QString, Entry> older = {
        {"01100", {"Wohnen", "0110", "n1", false}},       // found through the code map
        {"0200", {"mein Gewerbe", "0200", "n2", true}},   // the user's entry keeps its values but the new field
        {"0999", {"eigenes", "0999", "", false}},         // the master lacks it: untouched
        {"03000", {"Weg", "", "n3", false}},              // no counterpart: appended
    };
    EXPECT_EQ(entries("ZEMT0001"), older);
    {
        Table t;
        ASSERT_TRUE(t.Open("ZEMT0001", true, false, "DBFCDX"));
        EXPECT_EQ(t.FCount(), 5);
        EXPECT_EQ(t.RecCount(), 4);
    }
    const std::map<QString, Entry> current = {
        {"01100", {"Wohnen", "0110", "n1", false}},
        {"02000", {"mine", "0200", "b", true}},
        {"03000", {"Weg", "", "n3", false}},
    };
    EXPECT_EQ(entries("ZEMTSTD"), current);

    EXPECT_FALSE(exists("UPDATE.INI"));
    QFile reorg(file("REORG.TXT"));
    ASSERT_TRUE(reorg.open(QIODevice::ReadOnly));
    EXPECT_EQ(reorg.readAll(), QByteArray("ZOD\\*.BAK\r\nZOD\\*.NTX\r\nZOD\\*.CDX\r\n"));
    EXPECT_TRUE(exists("ZEMT0001.BAK"));
    for (const char *staging : {"ZEMT0001.~DB", "ZEMT0001.~SW"})
        EXPECT_FALSE(exists(staging)) << staging;
}

TEST_F(CatalogueUpdate, AProfileAnotherProgramHoldsKeepsItsTableAndThisProgramsTablesLetGo)
{
    for (const bool otherProgram : {true, false}) {
        SCOPED_TRACE(otherProgram ? "another program" : "this program");
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(file(name));
        makeTable("ZEMT", kMaster, {{"01100", "Wohnen", false, "", "n1"}});
        makeTable("ZEMT0001", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}}, {{"0110", "alt"}});
        addProfile("Plan", "ZEMT0001");
        Table holder;
        std::optional<test_support::FlockPeer> peer;
        if (otherProgram)
            peer.emplace(QStringList{file("ZEMT0001.DBF")});
        else
            ASSERT_TRUE(holder.Open("ZEMT0001", true, false, "DBFCDX"));
        messages.clear();
        UPDATEOBJEKTDBS();
        // This program's table let go of the old table and stands on the new one.
        EXPECT_EQ(holder.FCount(), otherProgram ? 0 : 5);
        // A profile left in its old layout is said to be still due, and why.
        QStringList boxes;
        for (const auto &e : messages.entries())
            boxes << e.caption + u'|' + e.text;
        const QStringList due{
            QStringLiteral("Datenprüfung|Ich konnte die Objektdatenbank ZEMT0001.DBF nicht aktualisieren! Die "
                           "Aktualisierung wird bei einem späteren Programmstart nachgeholt.\r\nDie Datei %1 ist in "
                           "einem anderen Programm oder auf einem anderen Arbeitsplatz geöffnet.")
                .arg(file("ZEMT0001.DBF"))};
        EXPECT_EQ(boxes.join(u'\n').toStdString(), (otherProgram ? due : QStringList{}).join(u'\n').toStdString());
        holder.Close();
        peer.reset();
        Table t;
        ASSERT_TRUE(t.Open("ZEMT0001", true, false, "DBFCDX"));
        EXPECT_EQ(t.FCount(), otherProgram ? 2 : 5);
        EXPECT_EQ(t.RecCount(), 2);  // the master entry was added (to the old layout when held)
        ASSERT_TRUE(t.GoTo(1));
        EXPECT_EQ(t.FieldGetTrim("TYPUS").toString(), "alt");
    }
}

TEST_F(CatalogueUpdate, WhatAnotherProgramWritesDuringAProfileRebuildIsNotLost)
{
    // Another program appends an entry to the profile while its new table is
    // built: either the entry reaches the rebuilt table, or the write is
    // refused because the table is held from the copy to the swap.
    makeTable("ZEMT", kMaster, {{"01100", "Wohnen", false, "", "n1"}});
    makeTable("ZEMT0001", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}}, {{"0110", "alt"}});
    addProfile("Plan", "ZEMT0001");
    const QString path = file("ZEMT0001.DBF");
    int peerWrote = -1;
    platform::xbase::setRebuildHook([&](const QString &) {
        peerWrote = xbase_test::runInChild([&] {
            Table t;
            return t.Open(path, true, false, "DBFCDX") && t.Append() &&
                           t.FieldPut("CODE_NR", QStringLiteral("0777")) && t.Close()
                       ? 1
                       : 0;
        });
    });
    UPDATEOBJEKTDBS();
    platform::xbase::setRebuildHook({});
    ASSERT_NE(peerWrote, -1);
    const auto after = entries("ZEMT0001");
    if (peerWrote == 1) {
        EXPECT_TRUE(after.count("0777")) << "the other program's entry is lost";
    }
    Table t;
    ASSERT_TRUE(t.Open(path, true, true, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 5);
}

TEST_F(CatalogueUpdate, CodeMapBuildsItsBagWhenMissing)
{
    {
        dbCodeUpdate missing;
        EXPECT_FALSE(missing.Init());
        EXPECT_FALSE(missing.Used());
    }
    makeTable("PD_CODE", {{"CODE_VDR", 'C', 5, 0}, {"CODE_14", 'C', 5, 0}}, {{"01100", "0110"}});
    DBCODEUPDATE codes;
    ASSERT_TRUE(codes.Init());
    EXPECT_TRUE(exists("PD_CODE.CDX"));
    EXPECT_EQ(codes.OrderCount(), 2);
    EXPECT_EQ(codes.OrderKey(), "UPPER(CODE_14)");
    EXPECT_TRUE(codes.Seek(platform::Value("0110")));
    EXPECT_EQ(codes.FieldGetTrim(Symbol("CODE_VDR")).toString(), "01100");
}

// A code map that is there but cannot be searched (its bag, made by another
// program, lacks the order the update seeks in) cannot match an older
// profile's entries: none is added (each would be there twice), the profile
// keeps its layout, and the update stays due.
TEST_F(CatalogueUpdate, AnOlderProfileIsLeftWhileTheCodeMapCannotBeSearched)
{
    makeTable("ZEMT", kMaster, {{"01100", "Wohnen", false, "", "n1"}, {"03000", "Weg", false, "", "n3"}});
    makeTable("PD_CODE", {{"CODE_VDR", 'C', 5, 0}, {"CODE_14", 'C', 5, 0}}, {{"01100", "0110"}});
    {
        Table map;
        ASSERT_TRUE(map.Open("PD_CODE", false, false, "DBFCDX"));
        QString error;
        ASSERT_TRUE(platform::xbase::CreateOrder(map, "CODE_14", "PD_CODE", "UPPER(CODE_14)", &error))
            << error.toStdString();
    }
    makeTable("ZEMT0001", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}, {"USERMOD", 'L', 1, 0}},
              {{"0110", "alt Wohnen", false}});
    addProfile("Plan", "ZEMT0001");
    touch("UPDATE.INI");
    const auto bytes = [this] {
        QFile f(file("ZEMT0001.DBF"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    CHKUPDATEOBJEKTDBS();
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(exists("UPDATE.INI"));
    EXPECT_FALSE(exists("REORG.TXT"));
}

// The marker stays until an update is complete, so the next start tries
// again; the indexes are not dropped for an update that did not happen.
TEST_F(CatalogueUpdate, TheMarkerStaysUntilTheUpdateIsComplete)
{
    makeTable("ZEMT", kMaster, {{"01100", "Wohnen", false, "", "n1"}});
    makeTable("ZEMT0001", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}}, {{"0110", "alt"}});
    addProfile("Plan", "ZEMT0001");
    QFile master(file("ZEMT.DBF"));
    ASSERT_TRUE(master.open(QIODevice::ReadOnly));
    const QByteArray shipped = master.readAll();
    master.close();

    struct Damage {
        const char *what;
        QByteArray masterBytes;
        bool holdProfile;
    };
    const std::vector<Damage> damages = {
        {"master cut in its header", shipped.left(20), false},
        {"master empty", QByteArray(), false},
        {"profile held by another program", shipped, true},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        touch("ZEMT.DBF", d.masterBytes);
        touch("UPDATE.INI");
        std::optional<test_support::FlockPeer> holder;
        if (d.holdProfile)
            holder.emplace(QStringList{file("ZEMT0001.DBF")});
        CHKUPDATEOBJEKTDBS();
        holder.reset();
        EXPECT_TRUE(exists("UPDATE.INI"));
        EXPECT_FALSE(exists("REORG.TXT"));
        EXPECT_FALSE(exists("ZEMT0001_New.DBF"));
    }

    touch("ZEMT.DBF", shipped);
    CHKUPDATEOBJEKTDBS();
    EXPECT_FALSE(exists("UPDATE.INI"));
    EXPECT_TRUE(exists("REORG.TXT"));
    Table t;
    ASSERT_TRUE(t.Open("ZEMT0001", true, false, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 5);
}

// A disk that fills up while a profile is rebuilt: the old table stays, the
// new pair goes, and the marker stays for the next start.
TEST_F(CatalogueUpdate, AFullDiskKeepsTheMarkerAndTheOldProfile)
{
    makeTable("ZEMT", kMaster, {{"01100", "Wohnen", false, "", "n1"}});
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back({QString::number(10000 + i), "eigenes"});
    makeTable("ZEMT0001", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 12, 0}}, rows);
    addProfile("Plan", "ZEMT0001");
    touch("UPDATE.INI");
    const qint64 oldSize = QFileInfo(file("ZEMT0001.DBF")).size();
    {
        // Room for the copy of the rows, not for the wider new table.
        const FileSizeLimit full(rlim_t(oldSize + 8 * 1024));
        CHKUPDATEOBJEKTDBS();
    }
    // The box says why, on a line of its own.
    ASSERT_EQ(messages.entries().size(), 1);
    const QStringList lines = messages.entries()[0].text.split("\r\n");
    ASSERT_EQ(lines.size(), 2) << messages.entries()[0].text.toStdString();
    EXPECT_EQ(lines[0], "Ich konnte die Objektdatenbank ZEMT0001.DBF nicht aktualisieren! Die Aktualisierung wird bei "
                        "einem späteren Programmstart nachgeholt.");
    EXPECT_TRUE(lines[1].contains(file("ZEMT0001_New.DBF"))) << lines[1].toStdString();
    EXPECT_TRUE(exists("UPDATE.INI"));
    EXPECT_FALSE(exists("REORG.TXT"));
    for (const char *partial : {"ZEMT0001_New.DBF", "ZEMT0001.~DB", "ZEMT0001.~SW"})
        EXPECT_FALSE(exists(partial)) << partial;
    Table t;
    ASSERT_TRUE(t.Open("ZEMT0001", true, false, "DBFCDX"));
    EXPECT_EQ(t.FCount(), 2);
    EXPECT_GE(t.RecCount(), 2000);
}

// An update killed right after it appended an entry to a profile leaves no
// blank entry in it.
TEST_F(CatalogueUpdate, AnUpdateKilledRightAfterAnAppendLeavesNoBlankEntry)
{
    makeTable("ZEMT", kMaster, {{"01100", "Wohnen", false, "", "n1"}, {"02000", "Gewerbe", false, "", "n2"}});
    makeTable("ZEMTSTD", kMaster, {{"01100", "Wohnen", false, "", "n1"}});
    addProfile("Standard", "ZEMTSTD");
    touch("UPDATE.INI");
    {
        const appendsnapshot::AppendSnapshot killed("ZEMTSTD", file("killed"));
        CHKUPDATEOBJEKTDBS();
        ASSERT_FALSE(killed.copy().isEmpty()) << "the update did not append";
        Table t;
        ASSERT_TRUE(t.Open(killed.copy(), true, false, "DBFCDX")) << t.lastError().toStdString();
        EXPECT_EQ(t.RecCount(), 1);
        ASSERT_TRUE(t.GoTo(1));
        EXPECT_EQ(t.FieldGetTrim("CODE_NR").toString(), "01100");
    }
    EXPECT_FALSE(exists("UPDATE.INI"));
    EXPECT_EQ(entries("ZEMTSTD"), (std::map<QString, Entry>{{"01100", {"Wohnen", "", "n1", false}},
                                                           {"02000", {"Gewerbe", "", "n2", false}}}));
}

namespace {
// Another workstation's update (update_helper.cpp), started on the fixture's
// home.
class OtherWorkstation {
public:
    OtherWorkstation(const QString &home, const QString &what)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(UPDATE_HELPER), {home, what});
    }
    ~OtherWorkstation()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits until it has ended or says that it waits; true when it waits.
    bool waitsOrEnds()
    {
        for (QDeadlineTimer bound(testtime::ms(60000)); !bound.hasExpired();) {
            out_ += process_.readAllStandardOutput();
            if (out_.contains("waiting\n"))
                return true;
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
        ADD_FAILURE() << "the other workstation neither waits nor ends";
        return false;
    }
    // Its exit code once it has ended (-1: it did not end), with what it said.
    int finish()
    {
        if (!process_.waitForFinished(testtime::ms(60000)) && process_.state() != QProcess::NotRunning)
            return -1;
        out_ += process_.readAllStandardOutput();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QString boxes() const
    {
        QStringList lines;
        for (const QByteArray &line : out_.split('\n'))
            if (line.startsWith("box: "))
                lines << QString::fromUtf8(line.mid(5));
        return lines.join(u'\n');
    }

private:
    QProcess process_;
    QByteArray out_;
};

// Three profiles of the older layout whose entries name their own file.
class WorkstationsUpdate : public CatalogueUpdate {
protected:
    void SetUp() override
    {
        CatalogueUpdate::SetUp();
        makeTable("ZEMT", kMaster, {{"09000", "ZEMT", false, "", "n"}});
        for (int p = 1; p <= 3; ++p) {
            const QString table = QStringLiteral("ZEMT000%1").arg(p);
            std::vector<std::vector<Value>> rows;
            for (int r = 0; r < 10 * p; ++r)
                rows.push_back({QStringLiteral("%1%2").arg(p).arg(r, 4, 10, QLatin1Char('0')), table, false, ""});
            makeTable(table, {kMaster.begin(), kMaster.end() - 1}, rows);
            addProfile(table, table);
        }
        touch("UPDATE.INI");
    }
    void TearDown() override
    {
        setProfileCopiedHook({});
        CatalogueUpdate::TearDown();
    }
    // Each profile holds its own entries and the master's, in the new
    // layout; nothing of an update is left in the home.
    void expectEveryProfileWithItsOwnRows()
    {
        for (int p = 1; p <= 3; ++p) {
            const QString table = QStringLiteral("ZEMT000%1").arg(p);
            SCOPED_TRACE(table.toStdString());
            std::map<QString, Entry> own{{"09000", {"ZEMT", "", "n", false}}};
            for (int r = 0; r < 10 * p; ++r)
                own[QStringLiteral("%1%2").arg(p).arg(r, 4, 10, QLatin1Char('0'))] = {table, "", "", false};
            EXPECT_EQ(entries(table), own);
            Table t;
            ASSERT_TRUE(t.Open(table, true, true, "DBFCDX"));
            EXPECT_EQ(t.FCount(), 5);
        }
        const QStringList left = QDir(dir.path()).entryList(
            {"tmp.*", "*.~*", "*_New.*"}, QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
};
}  // namespace

// Another workstation updates the other profiles while the first has copied
// the rows of its first profile and not yet read them back: the first
// profile's rebuild reads its own rows, not the ones the other workstation
// copied last.
TEST_F(WorkstationsUpdate, EachRebuildReadsBackItsOwnRows)
{
    std::optional<int> other;
    QString otherBoxes;
    setProfileCopiedHook([&](const QString &profile) {
        if (other || !profile.endsWith("ZEMT0001.DBF"))
            return;
        OtherWorkstation second(dir.path(), "merge");
        other = second.finish();
        otherBoxes = second.boxes();
    });
    EXPECT_TRUE(UPDATEOBJEKTDBS());
    ASSERT_TRUE(other);
    // The profile the first one holds is left to it.
    EXPECT_EQ(*other, 1) << otherBoxes.toStdString();
    EXPECT_EQ(otherBoxes, QString());
    expectEveryProfileWithItsOwnRows();
    EXPECT_TRUE(messages.entries().isEmpty()) << messages.entries().front().text.toStdString();
}

// Two workstations start together on a home with the marker: the second
// waits for the first one's update and finds it done. The marker goes, the
// indexes are dropped once, and nothing is left in the home.
TEST_F(WorkstationsUpdate, TwoUpdatesAtOnceUpdateTheHomeOnce)
{
    std::optional<OtherWorkstation> second;
    bool secondWaited = false;
    setProfileCopiedHook([&](const QString &) {
        if (second)
            return;
        second.emplace(dir.path(), "check");
        secondWaited = second->waitsOrEnds();
    });
    CHKUPDATEOBJEKTDBS();
    ASSERT_TRUE(second);
    EXPECT_TRUE(secondWaited) << "the second workstation did not wait for the first one's update";
    EXPECT_EQ(second->finish(), 0);
    EXPECT_EQ(second->boxes(), QString());
    EXPECT_TRUE(messages.entries().isEmpty()) << messages.entries().front().text.toStdString();
    EXPECT_FALSE(exists("UPDATE.INI"));
    QFile reorg(file("REORG.TXT"));
    ASSERT_TRUE(reorg.open(QIODevice::ReadOnly));
    EXPECT_EQ(reorg.readAll(), QByteArray("ZOD\\*.NTX\r\nZOD\\*.CDX\r\n"));
    expectEveryProfileWithItsOwnRows();
}
