// The project window's automation members on the balance tables of a
// drawing, called by name on its automation object as clients do.

#include "tests/platform/testtime.h"
#include "tests/vandrel/shell_mainwindow/projectfixture.h"
#include "tests/vandrel/support/damagedbalances.h"

#include "outside/vexastd/logfile.h"
#include "platform/bus/automation.h"
#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "vandrel/base/programcontext.h"
#include "tolvadb/balancetables.h"
#include "vandrel/projects/projektddeserver.h"

#include <QDir>
#include <QProcess>
#include "tolvadb/dbfestsetz.h"
#include "vandrel/shell/comserver.h"
#include "vandrel/install/defaulthome.h"
#include "vandrel/shell/vdr2000.h"
#include "vandrel/base/services.h"

using namespace vandrel;
using namespace projecttest;
using platform::MessageKind;
using tolvadb::BalanceRow;
using tolvadb::FLSERVER;
using tolvadb::writeBalanceRow;

namespace {

// The object list or balance window as its subsystem will give it.
class StandInWindow : public vexaclas::MyDataWindow {
public:
    StandInWindow(QString f, bool top) : MyDataWindow(nullptr), file(std::move(f)), onTop(top) {}
    QString file;
    bool onTop;
};

// Answers a box after running what a client sent meanwhile.
class BusyMessages final : public platform::MessageService {
public:
    // The constructor installs itself as the message service and the destructor resets it to null,
    // so a test uses it only within one scope.
    BusyMessages() : previous_(&platform::messages()) { platform::setMessageService(this); }
    ~BusyMessages() override { platform::setMessageService(nullptr); }
    platform::MessageAnswer show(MessageKind, const QString &caption, const QString &, QObject *,
                                 platform::MessageAnswer) override
    {
        captions << caption;
        // std::exchange empties meanwhile before running it, so each queued call runs once, even
        // if it opens a box itself.
        if (meanwhile)
            std::exchange(meanwhile, {})();
        // Every box is answered Ok.
        return platform::MessageAnswer::Ok;
    }
    std::function<void()> meanwhile;
    // Captions accumulate in the order the boxes appeared.
    QStringList captions;

private:
    platform::MessageService *previous_;
};

struct Conversation {
    // The value -1 stands for a tool that did not exit normally.
    int exitCode = -1;
    QStringList lines;
};

// One conversation of the add-on with a project's service, while this
// process serves the bus.
Conversation addOn(const QString &service, const QStringList &arguments)
{
    QProcess p;
    // The tool is given a timeout of 20 test seconds, then the service, then the topic, verbs and
    // items in order.
    p.start(QStringLiteral(VANDREL_DDE_TOOL), QStringList{"--timeout", testtime::secondsText(20), service} + arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "vandrel-dde did not finish";
    const QString raw = QString::fromUtf8(p.readAllStandardOutput());
    QString out = raw;
    // Dropping one trailing newline keeps split from adding an empty last entry. For example
    // "a\n\n" becomes "a" and "" (two answers, the second empty), while empty output gives no
    // lines at all.
    if (out.endsWith('\n'))
        out.chop(1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, raw.isEmpty() ? QStringList() : out.split('\n')};
}

class MembersTest : public ProjectWindowTest {
protected:
    void SetUp() override
    {
        const QString zod = tmp.path() + QLatin1String("/Plan/ZOD/");
        QString error;
        ASSERT_TRUE(createDefaultHome(zod, &error)) << error.toStdString();
        // Each entry gives a name, an attribute-data path and a third, empty value. "Ohne
        // Sachdaten" has no path, and "Am Bach" and "Am_Bach" differ only in blank and underscore,
        // which the later service-name tests rely on.
        projects = {{"Alpha", tmp.path() + "/alpha/", ""},
                    {"Ohne Sachdaten", "", ""},
                    {"Am Bach", tmp.path() + "/bach1/", ""},
                    {"Am_Bach", tmp.path() + "/bach2/", ""},
                    {"Zemt", tmp.path() + "/zemt/", ""}};
        ProjectWindowTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(data()));
        // Two catalogue entries whose keys begin alike.
        tolvadb::dbFestsetz catalogue;
        ASSERT_TRUE(catalogue.Init()) << catalogue.lastError().toStdString();
        for (const auto &[code, w] : {std::pair{"99100", 5}, std::pair{"991001", 9}}) {
            ASSERT_TRUE(catalogue.Append());
            catalogue.FieldPut(Symbol("CODE_NR"), code);
            catalogue.FieldPut(Symbol("WERT1"), w);
            catalogue.FieldPut(Symbol("WERT2"), w + 1);
            catalogue.FieldPut(Symbol("WERT3"), w + 2);
        }
        catalogue.Close();
        programGlobals().computerName = "PC";
        // newLog reads this same log file, so its path must match.
        programGlobals().log = std::make_shared<outside::vexastd::LogFile>(tmp.path() + "/test.log");
        DrawingWindowFactory factory;
        // The factory records the file each window was given instead of opening a real balance
        // window.
        factory.balance = [this](platform::gui::Window *, const QString &file, bool onTop) {
            auto *w = new StandInWindow(file, onTop);
            balances << w->file;
            return w;
        };
        // The object-list window gets the folder joined with the drawing name, with no kind and no
        // extension.
        factory.objectList = [this](const QString &folder, const QString &drawing) {
            auto *w = new StandInWindow(folder + drawing, false);
            lists << w->file;
            return w;
        };
        services().drawingWindows = factory;
        w = open("Alpha");
        ASSERT_TRUE(w);
        object = w->automationObject();
        // This first read moves past the lines logged during setup, so each test sees only its
        // own.
        newLog();
    }
    void TearDown() override
    {
        services().drawingWindows = {};
        programGlobals().log.reset();
        ProjectWindowTest::TearDown();
    }
    QString data() const { return tmp.path() + "/alpha/SACHDATEN/"; }
    Value call(const QString &member, const std::vector<Value> &args = {}) { return object->call(member, args); }
    QString str(const QString &member, const std::vector<Value> &args = {})
    {
        return call(member, args).toString();
    }
    QStringList newLog()
    {
        QFile f(tmp.path() + "/test.log");
        // Before anything is logged the file may not exist, and then the list is empty.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // logRead holds the byte offset already read, so each call returns only the lines added
        // since the last call.
        f.seek(logRead);
        const QByteArray bytes = f.readAll();
        logRead += bytes.size();
        QStringList messages;
        // The log is cp1252 with CRLF lines, and the text after the first tab is kept.
        // "x\tActiveX-Anfrage: NumDB()" gives "ActiveX-Anfrage: NumDB()", and a line without a tab
        // stays whole because indexOf returns -1.
        for (const QString &line : platform::fromCp1252(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            messages << line.mid(line.indexOf(QLatin1Char('\t')) + 1);
        return messages;
    }
    // Every row in key order: code|text|area|id|w1|w2|w3|lfd.
    QStringList rows(const QString &file)
    {
        FLSERVER t(file);
        QStringList out;
        for (t.GoTop(); !t.EoF(); t.Skip(1)) {
            QStringList r;
            for (const char *f : {"CODE_NR", "BEZEICHN", "FLAECHE", "OBJ_ID", "WERT1", "WERT2", "WERT3", "LFD_NUM"}) {
                const Value v = t.FieldGet(Symbol(f));
                // Strings are right-trimmed. Numbers are formatted to width 20 with 2 decimals for
                // FLAECHE and none otherwise, then trimmed, so 1234.567 reads "1234.57" and a WERT
                // of 5 reads "5".
                r << (v.isString() ? platform::RTrim(v.toString()) : platform::AllTrim(platform::Str(v.toNumber(), 20, f == std::string("FLAECHE") ? 2 : 0)));
            }
            out << r.join('|');
        }
        return out;
    }
    // The file names are sorted by name, so before and after lists compare equal when nothing was
    // added or removed.
    QStringList files() const { return QDir(data()).entryList(QDir::Files, QDir::Name); }

    // These are the window opened in SetUp and its automation object, which call uses.
    vandrel::WDTAPM *w = nullptr;
    std::shared_ptr<platform::bus::AutomationObject> object;
    // These hold the files the balance and object-list factories were given, in call order.
    QStringList balances, lists;
    // Byte offset into the log that newLog has already consumed.
    qint64 logRead = 0;
};

TEST_F(MembersTest, WritingAndReadingABalanceAsThePartSays)
{
    // Members answer "1" and "0" as strings, not numbers.
    EXPECT_EQ(str("CREATEDB", {"Plan", "2", "FL"}), "1");
    ASSERT_TRUE(QFile::exists(data() + "FL_Plan.DBF"));
    // Creating the table also opens the catalogue server, which supplies the WERT defaults below.
    ASSERT_TRUE(w->catalogueServer());
    // Same object in another case: one row, the second call's values.
    EXPECT_EQ(str("WRITEDB", {"02000", "Erst", 5.0, "ab1", 1, 2, 3}), "1");
    // The id matches without regard to case, so this replaces the row of "ab1" and stores "AB1"
    // with the new text, and the area is rounded to 1234.57.
    EXPECT_EQ(str("WRITEDB", {"02000", "Wohnen", 1234.567, "AB1", 1, 2, 3}), "1");
    // Defaults: known code, unknown code, a code that only begins a key.
    EXPECT_EQ(str("WRITEDB", {"99100", "Grün", 10.0, "X1"}), "1");
    EXPECT_EQ(str("WRITEDB", {"77", "Fremd", 1.0, "X2"}), "1");
    EXPECT_EQ(str("WRITEDB", {"9910", "Anfang", 1.0, "X3"}), "1");
    // An id longer than its field finds the row it was stored in.
    EXPECT_EQ(str("WRITEDB", {"01000", "Lang", 2.0, "ABCDEFGHIJKLM", 0, 0, 0}), "1");
    EXPECT_EQ(str("WRITEDB", {"01000", "Lang2", 3.0, "abcdefghijklm", 0, 0, 0}), "1");
    // NUMDB numbers the rows 1 to 5 in key order, as LFD_NUM shows in the rows that follow.
    EXPECT_EQ(call("NUMDB").toInteger(), 5);
    EXPECT_EQ(rows(data() + "FL_Plan.DBF"), QStringList({"01000|Lang2|3.00|abcdefghij|0|0|0|1",
                                                     "02000|Wohnen|1234.57|AB1|1|2|3|2",
                                                     "77|Fremd|1.00|X2|-1|-1|-1|3",
                                                     "9910|Anfang|1.00|X3|-1|-1|-1|4",
                                                     "99100|Grün|10.00|X1|5|6|7|5"}));
    EXPECT_EQ(str("GOTOPDB"), "1");
    // GETHANDLE gives OBJ_ID and GETLFDNUM gives LFD_NUM of the current row, here the first one in
    // key order.
    EXPECT_EQ(str("GETHANDLE"), "abcdefghij");
    EXPECT_EQ(call("GETLFDNUM").toInteger(), 1);
    // Field names match in any case, and an unknown field gives Nil.
    EXPECT_EQ(str("FIELDGETDB", {"bezeichn"}), "Lang2");
    EXPECT_DOUBLE_EQ(call("FIELDGETDB", {"FLAECHE"}).toNumber(), 3.0);
    EXPECT_TRUE(call("FIELDGETDB", {"NOFIELD"}).isNil());
    // SKIPDB answers the automation object itself, so a client can chain calls.
    EXPECT_EQ(call("SKIPDB").toObject(), object);
    EXPECT_EQ(str("GETHANDLE"), "AB1");
    // NEXTCODEDB moves to the next row with a different code and answers that code.
    EXPECT_EQ(str("NEXTCODEDB"), "77");
    EXPECT_EQ(str("NEXTCODEDB"), "9910");
    EXPECT_EQ(str("NEXTCODEDB"), "99100");
    // The last group: the end of the table, and again.
    EXPECT_EQ(str("NEXTCODEDB"), "");
    EXPECT_EQ(str("NEXTCODEDB"), "");
    EXPECT_EQ(str("GETHANDLE"), "");
    EXPECT_EQ(call("GETLFDNUM").toInteger(), 0);
    EXPECT_EQ(str("FIELDGETDB", {"CODE_NR"}), "");
    // CLOSEDB also drops the catalogue server, and a second CLOSEDB answers "0" because nothing is
    // open.
    EXPECT_EQ(str("CLOSEDB"), "1");
    EXPECT_FALSE(w->catalogueServer());
    EXPECT_EQ(str("CLOSEDB"), "0");
    EXPECT_EQ(str("GOTOPDB"), "0");
    EXPECT_EQ(call("NUMDB").toInteger(), 0);

    // Without a catalogue server the values are 0.
    EXPECT_EQ(str("OPENDB", {"Plan", "FL"}), "1");
    EXPECT_EQ(str("GETHANDLE"), "abcdefghij");
    EXPECT_EQ(str("WRITEDB", {"99100", "Neu", 1.0, "N1"}), "1");
    EXPECT_TRUE(rows(data() + "FL_Plan.DBF").contains("99100|Neu|1.00|N1|0|0|0|0"));
    EXPECT_EQ(str("CLOSEDB"), "1");

    // An empty table numbers to 1.
    EXPECT_EQ(str("CREATEDB", {"Plan", "", "ME"}), "1");
    EXPECT_EQ(call("NUMDB").toInteger(), 1);
    EXPECT_EQ(str("CLOSEDB"), "1");
    EXPECT_TRUE(messages.entries().isEmpty());

    EXPECT_EQ(str("OPENDB", {"Fehlt", "li"}), "0");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Achtung");
    // The box names the file with the kind as given, "li", not upper-cased.
    EXPECT_EQ(messages.entries()[0].text, "Datei li_Fehlt nicht gefunden!");
    messages.clear();
    // Refused after its box: the row was not written.
    EXPECT_THROW(call("WRITEDB", {"1", "2", 3.0, "4"}), platform::bus::AutomationException);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Write");
    EXPECT_EQ(messages.entries()[0].text, "Datenbank nicht geöffnet!");
}

TEST_F(MembersTest, DrawingWindowsOpenOnTheirTablesAndCreateClosesTheBalanceWindow)
{
    // Without a drawing: the box, then refused.
    EXPECT_THROW(call("SHOWFLBIL", {""}), platform::bus::AutomationException);
    EXPECT_THROW(call("SHOWOBJLIST", {Value()}), platform::bus::AutomationException);
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[0].caption, "Bilanz");
    EXPECT_EQ(messages.entries()[0].text, "Kein Dateiname für Bilanz angegeben!");
    EXPECT_EQ(messages.entries()[1].caption, "Objektliste");
    EXPECT_EQ(messages.entries()[1].text, "Kein Dateiname für Objektliste angegeben!");
    // No table of that drawing: nothing opens.
    call("SHOWFLBIL", {"Plan"});
    EXPECT_TRUE(balances.isEmpty());

    // Only a line table: the balance window gets the area table's name.
    ASSERT_EQ(str("CREATEDB", {"Plan", "2", "LI"}), "1");
    call("SHOWFLBIL", {"Plan"});
    call("SHOWOBJLIST", {"Plan"});
    // Only LI_Plan exists, yet the balance window is given the FL table's name.
    EXPECT_EQ(balances, QStringList({data() + "FL_Plan.DBF"}));
    EXPECT_EQ(lists, QStringList({data() + "Plan"}));
    auto *bal = dynamic_cast<StandInWindow *>(w->balanceWindow());
    ASSERT_TRUE(bal);
    EXPECT_TRUE(bal->onTop);
    EXPECT_TRUE(bal->widget()->isVisible());
    EXPECT_FALSE(bal->Owner());
    // A second one replaces the first.
    call("SHOWFLBIL", {"Plan"});
    // settle lets the replaced window's removal run before the count is checked.
    settle();
    EXPECT_EQ(balances.size(), 2);
    EXPECT_NE(w->balanceWindow(), nullptr);
    // LI and ME leave the balance window open, FL (in any case) closes it.
    call("CREATEDB", {"Plan", "2", "ME"});
    EXPECT_TRUE(w->balanceWindow());
    // "fl" and " FL" both close the window, so the kind is trimmed and compared without regard to
    // case before the check.
    for (const char *kind : {"fl", " FL"}) {
        SCOPED_TRACE(kind);
        call("SHOWFLBIL", {"Plan"});
        ASSERT_TRUE(w->balanceWindow());
        call("CREATEDB", {"Plan", "2", kind});
        EXPECT_FALSE(w->balanceWindow());
    }
    // Closing the project ends the object list window.
    ASSERT_TRUE(w->objectListWindow());
    QPointer<QWidget> list = w->objectListWindow()->widget();
    w->EndWindow();
    settle();
    // QPointer turns null once the object list's widget is deleted after the project window ends.
    EXPECT_FALSE(list);
}

TEST_F(MembersTest, EveryMemberButFieldGetLogsItsLineOnce)
{
    call("CREATEDB", {"Plan", "2", "FL"});
    call("WRITEDB", {"01", "Text", 1.5, "ID1"});
    call("NUMDB");
    call("GOTOPDB");
    call("SKIPDB");
    call("NEXTCODEDB");
    call("GETHANDLE");
    call("GETLFDNUM");
    call("FIELDGETDB", {"CODE_NR"});
    call("CLOSEDB");
    call("OPENDB", {"Plan", "FL"});
    call("SHOWOBJLIST", {"Plan"});
    call("SHOWFLBIL", {"Plan"});
    // One request line per call. WriteDB lists code, text and id but not the area, CreateDB omits
    // the decimals, and some lines keep a trailing blank.
    EXPECT_EQ(newLog(), QStringList({"ActiveX-Anfrage: CreateDB Plan FL", "ActiveX-Anfrage: WriteDB 01 Text ID1",
                                     "ActiveX-Anfrage: NumDB()", "ActiveX-Anfrage: GoTopDB",
                                     "ActiveX-Anfrage: SkipDB ", "ActiveX-Anfrage: NextCodeDB",
                                     "ActiveX-Anfrage: GetHandle()", "ActiveX-Anfrage: GetLfdNum()",
                                     "ActiveX-Anfrage: CloseDB ", "ActiveX-Anfrage: OpenDB Plan FL",
                                     "ActiveX-Anfrage: ShowObjList Plan", "ActiveX-Anfrage: ShowFlBil Plan"}));
}

TEST_F(MembersTest, RefusedInputsChangeNothingOnDisk)
{
    ASSERT_EQ(str("CREATEDB", {"Plan", "2", "FL"}), "1");
    ASSERT_EQ(str("WRITEDB", {"01", "Text", 1.5, "ID1"}), "1");
    ASSERT_EQ(str("CLOSEDB"), "1");
    // A snapshot of files and rows that no refused call below may change.
    const QStringList before = files();
    const QStringList rowsBefore = rows(data() + "FL_Plan.DBF");
    const struct {
        const char *member;
        std::vector<Value> args;
        const char *named;
    } cases[] = {
        {"CREATEDB", {"", "2", "FL"}, "\"\""},
        {"CREATEDB", {"   ", "2", "FL"}, "\"   \""},
        {"CREATEDB", {"../Plan", "2", "FL"}, "../Plan"},
        {"CREATEDB", {"a\\b", "2", "FL"}, "a\\b"},
        {"CREATEDB", {"a\tb", "2", "FL"}, "a\tb"},
        {"CREATEDB", {"Plan", "2", "XY"}, "XY"},
        {"CREATEDB", {"Plan", "2", ""}, "\"\""},
        {"CREATEDB", {"Plan", "-1", "FL"}, "-1"},
        {"CREATEDB", {"Plan", "11", "FL"}, "11"},
        {"OPENDB", {"x/../Plan", "FL"}, "x/../Plan"},
        {"OPENDB", {"Plan", "DB"}, "DB"},
        {"SHOWFLBIL", {"/etc/passwd"}, "/etc/passwd"},
        {"SHOWOBJLIST", {"a\nb"}, "a\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member + std::string(" ") + c.named);
        newLog();
        try {
            call(c.member, c.args);
            ADD_FAILURE() << "not refused";
        } catch (const platform::bus::AutomationException &e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.named))) << e.what();
        }
        // A refused call leaves exactly two new log lines.
        EXPECT_EQ(newLog().size(), 2);
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(rows(data() + "FL_Plan.DBF"), rowsBefore);
    EXPECT_TRUE(balances.isEmpty());
    EXPECT_TRUE(lists.isEmpty());
    // No table is left open in the window's slot, because CLOSEDB ran before the cases and no
    // refused call opened one.
    EXPECT_FALSE(w->balanceTable());

    // A project without attribute-data folder.
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init("PROJEKTE"));
        ASSERT_TRUE(s.Locate("TRIM(NAME) == 'Ohne Sachdaten'"));
        // Clearing S_PFAD in the projects table leaves "Ohne Sachdaten" without an attribute-data
        // folder before it is opened.
        ASSERT_TRUE(s.FieldPut(Symbol("S_PFAD"), ""));
        ASSERT_TRUE(s.Commit());
    }
    vandrel::WDTAPM *other = open("Ohne Sachdaten");
    ASSERT_TRUE(other);
    // Here CREATEDB is refused without any box.
    EXPECT_THROW(other->automationObject()->call("CREATEDB", {"Plan", "2", "FL"}),
                 platform::bus::AutomationException);
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(MembersTest, ValuesTheFieldsCannotTakeLeaveNoRow)
{
    ASSERT_EQ(str("CREATEDB", {"Plan", "2", "FL"}), "1");
    ASSERT_EQ(str("WRITEDB", {"01", "Text", 1.5, "ID1", 1, 1, 1}), "1");
    const QStringList before = rows(data() + "FL_Plan.DBF");
    // N 12.2 holds at most 9 integer digits (12 minus the point and 2 decimals), so 1e12 with 13
    // digits fails. 1000 needs 4 digits in N 3, and the snowman has no cp1252 code.
    const std::vector<std::vector<Value>> bad = {
        {"02", "Text", 1e12, "ID2"},              // wider than N 12.2
        {"02", "Text", 1.0, "ID2", 1000, 1, 1},   // wider than N 3
        {"02", "Text ☃", 1.0, "ID2"},             // outside cp1252
        {"01", "Text", 1e12, "ID1"},              // an existing row stays as it was
    };
    for (const auto &args : bad)
        EXPECT_THROW(call("WRITEDB", args), platform::bus::AutomationException);
    // The table is unchanged after every refusal, including the attempt to overwrite ID1.
    EXPECT_EQ(rows(data() + "FL_Plan.DBF"), before);
    // The refusal names the value as given.
    try {
        call("WRITEDB", {"02", "Text", 1234567890123.5, "ID2"});
        ADD_FAILURE() << "no refusal";
    } catch (const platform::bus::AutomationException &e) {
        // The quoted value keeps the client's digits, "1234567890123.5", rather than a rounded
        // form.
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Der Wert \"1234567890123.5\" passt nicht in das Feld "
                                                              "FLAECHE: ")))
            << e.description().toStdString();
    }
    // Only the row written before the refusals is counted.
    EXPECT_EQ(call("NUMDB").toInteger(), 1);
}

TEST_F(MembersTest, RunningNumbersPastTheirFieldStopWithTheNumbersGivenSoFar)
{
    ASSERT_EQ(str("CREATEDB", {"Plan", "0", "ME"}), "1");
    ASSERT_EQ(str("CLOSEDB"), "1");
    {
        FLSERVER t(data() + "ME_Plan.DBF");
        for (int i = 0; i < 10000; ++i) {
            // Codes are zero-padded to 5 digits, for example 42 becomes "00042", so key order
            // matches the loop order.
            const BalanceRow row{QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), "T", Value(1),
                                 QStringLiteral("ID%1").arg(i), std::nullopt};
            ASSERT_FALSE(writeBalanceRow(t, row));
        }
    }
    ASSERT_EQ(str("OPENDB", {"Plan", "ME"}), "1");
    // The numbering fails at the 10000th row. The rows before it keep 1 to 9999, and the last row
    // keeps 0.
    EXPECT_THROW(call("NUMDB"), platform::bus::AutomationException);
    FLSERVER t(data() + "ME_Plan.DBF");
    t.GoBottom();
    EXPECT_EQ(t.FieldGet(Symbol("LFD_NUM")).toInteger(), 0);
    t.Skip(-1);
    EXPECT_EQ(t.FieldGet(Symbol("LFD_NUM")).toInteger(), 9999);
    EXPECT_EQ(t.RecCount(), 10000);
}

TEST_F(MembersTest, ACallDuringABoxAndACallAfterTheWindowClosed)
{
    // Every box in this test goes through busy, which runs the queued call before answering.
    BusyMessages busy;
    // OPENDB's box: meanwhile a client creates a table; OPENDB still answers
    // "0" and the slot holds the new table.
    busy.meanwhile = [this] { EXPECT_EQ(str("CREATEDB", {"Plan", "2", "FL"}), "1"); };
    EXPECT_EQ(str("OPENDB", {"Fehlt", "FL"}), "0");
    // The slot now holds the table that CREATEDB made during the box, although OPENDB itself
    // answered "0".
    ASSERT_TRUE(w->balanceTable());
    EXPECT_TRUE(w->balanceTable()->Used());
    EXPECT_EQ(str("WRITEDB", {"01", "Text", 1.5, "ID1"}), "1");
    EXPECT_EQ(str("CLOSEDB"), "1");

    // WRITEDB's box: meanwhile the project window closes; the refusal's
    // reason is the call's last log line.
    busy.meanwhile = [this] { w->EndWindow(); };
    try {
        call("WRITEDB", {"01", "Text", 1.5, "ID1"});
        ADD_FAILURE() << "no exception";
    } catch (const platform::bus::AutomationException &e) {
        EXPECT_EQ(e.description(), "Das Projektfenster ist geschlossen.");
    }
    const QStringList logged = newLog();
    EXPECT_EQ(logged.isEmpty() ? QString() : logged.last(), "Das Projektfenster ist geschlossen.");
    settle();
    // After the deferred deletion runs, calls on the old automation object are refused.
    EXPECT_THROW(call("GOTOPDB"), platform::bus::AutomationException);
    // One box from the failed OPENDB and one from the refused WRITEDB.
    EXPECT_EQ(busy.captions, QStringList({"Achtung", "Write"}));

    // A DDE execute's box: meanwhile the project window closes; the
    // execute is answered and the service is gone.
    vandrel::WDTAPM *other = open("Am Bach");
    ASSERT_TRUE(other);
    busy.meanwhile = [other] { other->EndWindow(); };
    // In these tests exit code 5 means the execute was refused and 2 means the service could not
    // be reached. WRITE with no table open shows its box, and the project ends meanwhile.
    EXPECT_EQ(addOn("AM_BACH", {"FLAECHEN", "execute", "WRITE|1|2|3|4"}).exitCode, 5);
    settle();
    EXPECT_EQ(addOn("AM_BACH", {"FLAECHEN", "execute", "CLOSE"}).exitCode, 2);
    EXPECT_EQ(busy.captions.last(), "Write");
}


// ---- The project DDE service ----

TEST(ProjectDdeName, UmlautsSpelledOutAndBlanksAsUnderscores)
{
    // Ä, Ö and Ü become Ae, Oe and Ue (and lower case likewise), ß becomes ss and blanks become
    // underscores, while the case of other letters stays.
    const struct {
        const char *project, *service;
    } cases[] = {{"GRÜNZUG SÜD", "GRUeNZUG_SUeD"}, {"AM BACH", "AM_BACH"}, {"äöü ÄÖÜ ß", "aeoeue_AeOeUe_ss"},
                 {"Plan", "Plan"}};
    for (const auto &c : cases)
        EXPECT_EQ(PROJEKTDDESERVER::serviceNameFor(QString::fromUtf8(c.project)), QString::fromUtf8(c.service));
}

TEST_F(MembersTest, DdeSystemItemsAndAWritingConversation)
{
    ASSERT_TRUE(w->ddeServer());
    ASSERT_TRUE(w->ddeServer()->isServed());
    // The service name is the upper-cased project name.
    EXPECT_EQ(w->ddeServer()->serviceName(), "ALPHA");
    const Conversation system =
        addOn("ALPHA", {"SYSTEM", "request", "s_pfad", "request", "Z_PFAD", "request", "NOSUCH"});
    ASSERT_EQ(system.exitCode, 0);
    EXPECT_EQ(system.lines, QStringList({data(), tmp.path() + "/alpha/CAD/", ""}));
    // No table yet: items answer empty, GOTOP does nothing, WRITE shows its
    // box and is refused.
    const Conversation empty =
        addOn("ALPHA", {"FLAECHEN", "request", "SATZ", "execute", "GOTOP", "request", "CODE_NR", "execute", "WRITE|1|2|3|4"});
    ASSERT_EQ(empty.exitCode, 5);
    EXPECT_EQ(empty.lines, QStringList({"", ""}));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Write");
    messages.clear();

    const Conversation write = addOn(
        "ALPHA", {"FLAECHEN", "execute", "INIT|Plan|2|FL", "execute", "WRITE|01100|Wohnen|1234.5|2F", "execute",
                  "WRITE|01100|Wohnen neu|1234.5|2f", "execute", "WRITE|00500|Grün|7|X9", "execute", "GOTOP",
                  "request", "SATZ", "request", "FLAECHE", "execute", "SKIP", "request", "SATZ", "request",
                  "bezeichnung", "request", "objekt_id", "poke", "CODE_NR", "x", "request", "OTHER"});
    ASSERT_EQ(write.exitCode, 0);
    // SATZ joins code, text, area and id with "|", and the area is shown with the table's 2
    // decimals. bezeichnung and objekt_id answer BEZEICHN and OBJ_ID.
    EXPECT_EQ(write.lines, QStringList({"00500|Grün|7.00|X9", "7.00", "01100|Wohnen neu|1234.50|2f", "Wohnen neu",
                                        "2f", ""}));
    // The end of the table: NEXT_CODE returns normally, SATZ has the
    // separators and the area; a verb in lower case without "|" closes.
    const Conversation end = addOn("ALPHA", {"FLAECHEN", "execute", "NEXT_CODE", "execute", "NEXT_CODE", "request",
                                             "SATZ", "request", "CODE_NR", "execute", "close", "request", "SATZ"});
    ASSERT_EQ(end.exitCode, 0);
    // At the end SATZ still has its separators and an area of 0.00, and after close SATZ answers
    // "".
    EXPECT_EQ(end.lines, QStringList({"||0.00|", "", ""}));
    EXPECT_FALSE(w->ddeServer()->table());
    // GOTOP reopens the table remembered.
    const Conversation again = addOn("ALPHA", {"FLAECHEN", "execute", "GOTOP", "request", "CODE_NR"});
    // The table closed above is reopened by name, and GOTOP lands on its first row, 00500.
    EXPECT_EQ(again.lines, QStringList({"00500"}));
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(MembersTest, DdeReadingConversationAndRefusedInput)
{
    const Conversation missing = addOn("ALPHA", {"FLAECHEN", "execute", "OPEN|Plan|fl"});
    EXPECT_EQ(missing.exitCode, 5);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Achtung");
    // The missing file's box uses the kind as the client gave it.
    EXPECT_EQ(messages.entries()[0].text, "Datei fl_Plan nicht gefunden!");
    // The slot and the DDE server on one file see each other's rows.
    ASSERT_EQ(str("CREATEDB", {"Plan", "1", "FL"}), "1");
    ASSERT_EQ(str("WRITEDB", {"02", "Slot", 2.0, "S1"}), "1");
    const Conversation read = addOn("ALPHA", {"FLAECHEN", "execute", "OPEN|Plan|fl", "execute", "GOTOP", "request",
                                              "SATZ", "execute", "WRITE|01|Dde|1|D1", "execute", "CLOSE"});
    ASSERT_EQ(read.exitCode, 0);
    // The table was made with 1 decimal, so the area reads 2.0.
    EXPECT_EQ(read.lines, QStringList({"02|Slot|2.0|S1"}));
    EXPECT_EQ(str("GOTOPDB"), "1");
    // The DDE row D1 with code 01 sorts before the slot's row 02.
    EXPECT_EQ(str("GETHANDLE"), "D1");
    const QStringList before = files();
    for (const char *command : {"INIT|a/b|2|FL", "INIT|Plan|2|XX", "INIT|Plan|11|FL", "INIT| |2|FL", "OPEN|../Plan|FL",
                                "WRITE|01|Text|123456789012345|D2"}) {
        SCOPED_TRACE(command);
        if (QString::fromLatin1(command).startsWith(QLatin1String("WRITE"))) {
            // WRITE needs an open table, so that its refusal comes from the value and not from the
            // missing table.
            ASSERT_EQ(addOn("ALPHA", {"FLAECHEN", "execute", "OPEN|Plan|FL"}).exitCode, 0);
        }
        EXPECT_EQ(addOn("ALPHA", {"FLAECHEN", "execute", command}).exitCode, 5);
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(rows(data() + "FL_Plan.DBF").size(), 2);
    // INIT while the server holds the table: closed first, then emptied.
    ASSERT_EQ(str("CLOSEDB"), "1");
    // INIT first closes the table the DDE server still holds from the last OPEN, then empties it,
    // so CODE_NR answers "".
    EXPECT_EQ(addOn("ALPHA", {"FLAECHEN", "execute", "INIT|Plan|2|FL", "request", "CODE_NR"}).lines, QStringList({""}));
    EXPECT_EQ(rows(data() + "FL_Plan.DBF").size(), 0);
    // The only box is the one from the missing OPEN at the start.
    EXPECT_EQ(messages.entries().size(), 1);
}

// Every damaged layout, read by the add-on through the DDE service and
// through the automation members: one box naming file and field, the open
// refused, nothing read past the table's field list. A bag whose tags name
// a field the table lacks is built afresh and the table reads.
// OPEN of a table that is not there and WRITE with no table open: after the
// box the add-on hears that nothing was done, as for a damaged table; no
// table comes of either. The refused write is named in the log.
TEST_F(MembersTest, DdeOpenOfAMissingTableAndWriteWithoutATableAreRefusedAfterTheBox)
{
    const QStringList before = files();
    struct Case {
        const char *command, *box, *logged;
    };
    newLog();
    // Each case gives the command, the box expected as caption and text joined by "|", and the log
    // line expected, or null for none.
    for (const Case &c : {Case{"OPEN|Fehlt|FL", "Achtung|Datei FL_Fehlt nicht gefunden!", nullptr},
                          Case{"WRITE|01100|Wohnen|12.5|A1", "Write|Datenbank nicht geöffnet!",
                               "DDE-Server ALPHA, FLAECHEN WRITE: Datenbank nicht geöffnet!"}}) {
        SCOPED_TRACE(c.command);
        messages.clear();
        const Conversation o = addOn("ALPHA", {"FLAECHEN", "execute", c.command, "execute", "CLOSE"});
        EXPECT_EQ(o.exitCode, 5);
        EXPECT_EQ(boxes(), QStringList{QString::fromUtf8(c.box)});
        // The missing OPEN logs nothing, while the refused WRITE logs service, topic, verb and
        // reason on one line.
        EXPECT_EQ(newLog().join(u'\n').toStdString(), c.logged ? c.logged : "");
        EXPECT_FALSE(w->ddeServer()->table());
        EXPECT_EQ(files(), before);
    }
}

TEST_F(MembersTest, DamagedBalanceTablesAreNamedByTheDdeServiceAndTheMembers)
{
    for (const damagedbalances::Case &c : damagedbalances::kCases) {
        SCOPED_TRACE(c.name);
        // Each damaged table is written over the same name "Kaputt" with the case's kind.
        damagedbalances::write(data(), "Kaputt", c);
        const QString file = QLatin1String(c.kind) + QStringLiteral("_Kaputt");
        messages.clear();
        const Conversation dde = addOn("ALPHA", {"FLAECHEN", "execute", QStringLiteral("OPEN|Kaputt|") + c.kind,
                                                 "request", "FLAECHE", "request", "SATZ", "execute", "CLOSE"});
        // A case without a named field is readable and reads 12.50 and the row A1 without a box.
        // Any other case is refused with one box naming file and field.
        if (!c.field) {
            EXPECT_EQ(dde.exitCode, 0);
            EXPECT_EQ(dde.lines, QStringList({"12.50", "01100|Wohnen|12.50|A1"}));
            EXPECT_TRUE(messages.entries().isEmpty());
        } else {
            EXPECT_EQ(dde.exitCode, 5);
            EXPECT_TRUE(dde.lines.isEmpty());
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "Achtung");
            damagedbalances::expectNames(messages.entries()[0].text, file, c);
            EXPECT_FALSE(w->ddeServer()->table());
            // Moving on reopens the table remembered: named again, refused.
            EXPECT_EQ(addOn("ALPHA", {"FLAECHEN", "execute", "GOTOP", "request", "CODE_NR"}).exitCode, 5);
            EXPECT_EQ(messages.entries().size(), 2);
            addOn("ALPHA", {"FLAECHEN", "execute", "CLOSE"});
        }
        messages.clear();
        const QString opened = str("OPENDB", {"Kaputt", QString::fromLatin1(c.kind)});
        if (!c.field) {
            EXPECT_EQ(opened, "1");
            EXPECT_EQ(call("FIELDGETDB", {"FLAECHE"}).toNumber(), 12.5);
            EXPECT_EQ(str("GETHANDLE"), "A1");
            EXPECT_TRUE(messages.entries().isEmpty());
        } else {
            EXPECT_EQ(opened, "0");
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "Achtung");
            damagedbalances::expectNames(messages.entries()[0].text, file, c);
            EXPECT_EQ(str("GOTOPDB"), "0");
            EXPECT_TRUE(call("FIELDGETDB", {"FLAECHE"}).isNil());
        }
        str("CLOSEDB");
    }
}

TEST_F(MembersTest, ProjectsMappingToATakenServiceAreNotServed)
{
    // Taking ZEMT first makes the project Zemt unable to start its service, because its name maps
    // to ZEMT.
    platform::bus::DdeServer zemt("ZEMT");
    ASSERT_TRUE(zemt.isRunning());
    vandrel::WDTAPM *first = open("Am Bach");
    vandrel::WDTAPM *third = open("Zemt");
    ASSERT_TRUE(first && third);
    EXPECT_TRUE(first->ddeServer()->isServed());
    EXPECT_FALSE(third->ddeServer()->isServed());
    EXPECT_TRUE(newLog().contains("DDE-Server ZEMT konnte nicht gestartet werden"));
    // The window works otherwise.
    ASSERT_TRUE(QDir().mkpath(third->S_PFAD()));
    EXPECT_EQ(third->automationObject()->call("CREATEDB", {"Plan", "2", "FL"}).toString(), "1");
    // A second project of the same service name is not opened while the
    // first is: the add-on and OPENPROJECTS would reach the first.
    messages.clear();
    // Am_Bach maps to the same service AM_BACH as the open Am Bach, so opening it is refused with
    // a box, and the service keeps answering with the first project's path.
    EXPECT_EQ(open("Am_Bach"), nullptr);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Projekt laden");
    EXPECT_EQ(addOn("AM_BACH", {"SYSTEM", "request", "S_PFAD"}).lines, QStringList({tmp.path() + "/bach1/SACHDATEN/"}));
    first->EndWindow();
    settle();
    // After the first project ends, no one serves AM_BACH and the tool exits with 2.
    EXPECT_EQ(addOn("AM_BACH", {"SYSTEM", "request", "S_PFAD"}).exitCode, 2);
    // Once the first is closed, the second opens and is served.
    vandrel::WDTAPM *second = open("Am_Bach");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->ddeServer()->isServed());
    EXPECT_EQ(addOn("AM_BACH", {"SYSTEM", "request", "S_PFAD"}).lines, QStringList({tmp.path() + "/bach2/SACHDATEN/"}));
}

TEST(LinkServer, OpensWithBothIndexFiles)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/LINK.DBF";
    // The link table has four character fields, and two rows are added in an order opposite to
    // their keys.
    ASSERT_TRUE(platform::xbase::Table::Create(file, {{"Z_NAME", 'C', 20, 0}, {"OBJ_ID", 'C', 10, 0},
                                                      {"LINKFILE", 'C', 20, 0}, {"LINK_OBJ", 'C', 10, 0}}));
    {
        outside::vexaserv::MyServer s;
        ASSERT_TRUE(s.Init(file));
        for (const auto &[z, o, f, l] : {std::tuple{"b", "2", "y", "1"}, std::tuple{"A", "1", "z", "0"}}) {
            ASSERT_TRUE(s.Append());
            s.FieldPut(Symbol("Z_NAME"), z);
            s.FieldPut(Symbol("OBJ_ID"), o);
            s.FieldPut(Symbol("LINKFILE"), f);
            s.FieldPut(Symbol("LINK_OBJ"), l);
        }
    }
    LINKSERVER link(file);
    ASSERT_TRUE(link.Used());
    EXPECT_EQ(link.OrderCount(), 2);
    // Both NTX index files exist after the open, and the first order's key joins the two
    // upper-cased fields.
    EXPECT_EQ(link.OrderKey(), "Upper(Z_NAME)+Upper(OBJ_ID)");
    EXPECT_TRUE(QFile::exists(dir.path() + "/LINK1.NTX"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/LINK2.NTX"));
    // The row current at open is the first one in the first order, "A" before "b".
    EXPECT_EQ(link.FieldGetTrim(Symbol("Z_NAME")).toString(), "A");
    ASSERT_TRUE(link.SetOrder(2));
    link.GoTop();
    // The second order puts the row of "b" (LINKFILE "y") first.
    EXPECT_EQ(link.FieldGetTrim(Symbol("LINKFILE")).toString(), "y");
}


// ---- End to end: the add-on's two ways in, checked from outside ----

TEST_F(MembersTest, AutomationAndDdeClientsWriteBalancesThatOtherProgramsRead)
{
    Application app;
    app.window = Value(std::static_pointer_cast<platform::Object>(shellAutomation(shell())));
    const QString exe = QStringLiteral("/opt/vandrel/bin/vandrel");
    // The ComServer publishes app, whose window is the shell's automation object, on a test bus
    // connection, so the automation tool can reach OPENPROJECTS.
    ComServer server(app, ProcessInfo{exe, {exe}}, bustest::connection(QStringLiteral("e2e-server")));
    server.construct();
    auto automation = [](const QStringList &operations) {
        QProcess p;
        p.start(QStringLiteral(VANDREL_AUTOMATION_TOOL),
                QStringList{"--active", "Vandrel2000.Application", "get", "APPLICATIONWINDOW", ":", "get",
                            "OPENPROJECTS", ":", "call", "Item", "ALPHA", ":"} +
                    operations);
        EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; }));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    QStringList write = {"call", "CREATEDB", "Nord", "2", "FL"};
    for (const auto &[code, text, area, id] :
         {std::tuple{"01100", "Wohnen", "1234.567", "OBJ1"}, std::tuple{"00500", "Grün", "12", "OBJ2"},
          std::tuple{"01100", "Wohnen", "99.5", "obj1"}})
        write += QStringList{":", "call", "WRITEDB", code, QString::fromUtf8(text), QStringLiteral("num:") + area, id};
    write += QStringList{":", "call", "NUMDB", ":", "call", "CLOSEDB"};
    const QStringList written = automation(write);
    ASSERT_FALSE(written.isEmpty());
    // NUMDB counts the 2 rows left, and CLOSEDB answers 1.
    EXPECT_EQ(written.mid(written.size() - 2), QStringList({"2", "1"}));
    const QStringList read = automation({"call", "OPENDB", "Nord", "FL", ":", "call", "GOTOPDB", ":", "call",
                                         "GETHANDLE", ":", "call", "NEXTCODEDB", ":", "call", "GETHANDLE", ":",
                                         "call", "GETLFDNUM", ":", "call", "CLOSEDB"});
    // The three objects the client walked through come first.
    EXPECT_EQ(read.mid(3), QStringList({"1", "1", "OBJ2", "01100", "obj1", "2", "1"}));

    // INIT with 0 decimals and kind "li" makes LI_Nord, so the area 250.4 is stored as 250 in N
    // 10.0.
    const Conversation dde = addOn("ALPHA", {"FLAECHEN", "execute", "INIT|Nord|0|li", "execute",
                                             "WRITE|07000|Straße|250.4|L1", "execute", "CLOSE", "execute",
                                             "OPEN|Nord|LI", "execute", "GOTOP", "request", "SATZ", "execute",
                                             "CLOSE"});
    ASSERT_EQ(dde.exitCode, 0);
    EXPECT_EQ(dde.lines, QStringList({"07000|Straße|250|L1"}));

    QProcess python;
    // dbfread reads both files as cp1252. It prints the FLAECHE descriptor and then code, text,
    // area, id, WERT1 and LFD_NUM for each row in record order. Blank numeric fields in the LI row
    // read as None.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys, dbfread\n"
                  "for f in sys.argv[1:]:\n"
                  "    t = dbfread.DBF(f, encoding='cp1252')\n"
                  "    print([(x.name, x.type, x.length, x.decimal_count) for x in t.fields][2])\n"
                  "    for r in t: print(r['CODE_NR'].strip(), r['BEZEICHN'].strip(), r['FLAECHE'], r['OBJ_ID'].strip(),"
                  " r['WERT1'], r['LFD_NUM'])",
                  data() + "FL_Nord.DBF", data() + "LI_Nord.DBF"});
    ASSERT_TRUE(python.waitForFinished(testtime::ms(30000)));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              QStringList({"('FLAECHE', 'N', 12, 2)", "01100 Wohnen 99.5 obj1 0 2", "00500 Grün 12.0 OBJ2 -1 1",
                           "('FLAECHE', 'N', 10, 0)", "07000 Straße 250 L1 None None"}));
}

}  // namespace
