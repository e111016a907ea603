// The application DDE server's core: executes and requests without a bus.
#include "zemtfixture.h"
#include "tests/platform/core/flock_peer.h"
#include "platform/core/clock.h"
#include "platform/xbase/indexorder.h"

#include "tests/vandrel/support/dictionary_fixture.h"
#include "tolvadb/dbobjverw.h"
#include "tolvadb/tolvadb.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace vandrel;
using platform::MessageKind;
using platform::Symbol;
using platform::Value;

namespace {

// Returns the whole file, or an empty array if it cannot be opened, so a missing log and an empty
// log compare equal.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ZemtCommand, SplitsAtTheFirstBarOnly)
{
    struct Case {
        const char *command, *verb, *argument;
    };
    // Only the first bar splits the command. Without a bar, verb and argument are both the whole
    // text, as in SKIP. Later bars stay in the argument, as in C:\a|b.
    const Case cases[] = {
        {"SKIP", "SKIP", "SKIP"},
        {"search_code_14|a1100", "search_code_14", "a1100"},
        {"acad|Pfad|C:\\a|b", "acad", "Pfad|C:\\a|b"},
        {"|x", "", "x"},
        {"INFO|", "INFO", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const ZemtCommand split = splitZemtCommand(QString::fromUtf8(c.command));
        EXPECT_EQ(split.verb, QString::fromUtf8(c.verb)) << c.command;
        EXPECT_EQ(split.argument, QString::fromUtf8(c.argument)) << c.command;
    }
}

TEST(ZemtValueText, EveryFieldKind)
{
    using platform::xbase::FieldDef;
    struct Case {
        Value value;
        FieldDef field;
        const char *text;
    };
    // Character and memo text lose only trailing blanks. Numbers are right-aligned to the field
    // width with its decimals: 1.5 in N 6,2 is "  1.50" and -12.25 in N 8,3 is " -12.250".
    // Logicals read .T. or .F., and dates read dd.MM.yyyy.
    const Case cases[] = {
        {Value("Baulinie   "), {"TYPUS", 'C', 11, 0}, "Baulinie"},
        {Value("  vorn"), {"TYPUS", 'C', 6, 0}, "  vorn"},  // the reply drops leading blanks later
        {Value("Zeile 1\r\nZeile 2  "), {"INFO", 'M', 10, 0}, "Zeile 1\r\nZeile 2"},
        {Value(1.5), {"RSFP1ABR", 'N', 6, 2}, "  1.50"},
        {Value(3), {"FLAECHE", 'N', 1, 0}, "3"},
        {Value(-12.25), {"W", 'N', 8, 3}, " -12.250"},
        {Value(true), {"USERMOD", 'L', 1, 0}, ".T."},
        {Value(false), {"USERMOD", 'L', 1, 0}, ".F."},
        {Value(platform::Date{QDate(2024, 2, 9)}), {"DATUM", 'D', 8, 0}, "09.02.2024"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zemtValueText(c.value, c.field), QString::fromUtf8(c.text)) << c.field.name.toStdString();
}

TEST_F(ZemtTest, TopicsAreRegisteredInOrderWithTheCatalogueFields)
{
    start();
    QStringList names;
    for (const auto &t : server->topics())
        names.append(t.name());
    // The topics must come in exactly this order. FESTSETZUNG is second, which the next lines rely
    // on when they index topics()[1].
    EXPECT_EQ(names, QStringList({"SYSTEM", "FESTSETZUNG", "GESETZE", "PLANDORA_INI", "MESSAGES", "SACHDATEN",
                                  "ZUORDNUNG", "LAYERGRUPPEN"}));
    const QStringList items = server->topics()[1].items();
    const int fields = server->ODBFESTSETZ()->FCount();
    // FESTSETZUNG offers the catalogue fields in field order followed by three extra items, so it
    // has FCount plus 3 items.
    ASSERT_EQ(items.size(), fields + 3);
    EXPECT_EQ(items.first(), server->ODBFESTSETZ()->FieldName(1));
    EXPECT_EQ(items.mid(fields), QStringList({"POPUPVISIBLE", "VNDRL_CODE", "14_CODE"}));

    // A partial list registers only what it names; a second registration
    // replaces the first.
    ZEMT_DDESERVER other;
    // The list is separated by blanks and taken without regard to case. Registering FESTSETZUNG
    // again does not add a third topic.
    other.INIT("ZEMT2", makeOwner());
    other.INITTOPICS("festsetzung LAYERGRUPPEN");
    ASSERT_EQ(other.topics().size(), 2u);
    other.INITTOPICS("FESTSETZUNG");
    EXPECT_EQ(other.topics().size(), 2u);
}

TEST_F(ZemtTest, FestsetzungPositionsTheCatalogueAndAnswersItsFields)
{
    start();
    // A key as command positions the catalogue on that record, and each request reads a field of
    // the current record.
    execute("FESTSETZUNG", "01110");
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01110");
    EXPECT_EQ(request("festsetzung", "typus"), "Kleinsiedlungsgebiete (WS)");
    EXPECT_EQ(request("FESTSETZUNG", "L_F_FAR"), "11");  // "  11" without its leading blanks
    EXPECT_EQ(request("FESTSETZUNG", "FLAECHE"), "1");
    EXPECT_EQ(request("FESTSETZUNG", "USERMOD"), ".F.");
    // A field the catalogue lacks answers an empty string without a box.
    EXPECT_EQ(request("FESTSETZUNG", "NO_SUCH_FIELD"), "");

    // Verb and topic are upper-cased: skip moves on.
    execute("festsetzung", "skip");
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01120");
    execute("FESTSETZUNG", "SKIPBACK");
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01110");
    execute("FESTSETZUNG", "FIRST");
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01000");
    execute("FESTSETZUNG", "LAST");
    // LAST is checked only in that it leaves the first record.
    EXPECT_NE(request("FESTSETZUNG", "CODE_NR"), "01000");

    // A prefix finds the first key that begins with it.
    execute("FESTSETZUNG", "012");
    // 012 lands on 01200, skipping 01110 and 01120, which start with 011.
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01200");
    EXPECT_TRUE(messages.entries().isEmpty());

    // An unknown key: the box, then the blank values of end of file.
    execute("FESTSETZUNG", "99999");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.entries()[0].caption, "Suche...");
    EXPECT_EQ(messages.entries()[0].text, "99999 nicht gefunden!");
    // At end of file the character fields read blank and the numbers read 0.
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "");
    EXPECT_EQ(request("FESTSETZUNG", "FLAECHE"), "0");

    // Numbers keep their decimals, logicals read .T.
    execute("FESTSETZUNG", "01110");
    // The record is changed directly through the server's table. The request then answers the
    // formatted number without its leading blanks.
    server->ODBFESTSETZ()->FieldPut(Symbol("RSFP1ABR"), 1.5);
    server->ODBFESTSETZ()->FieldPut(Symbol("USERMOD"), true);
    server->ODBFESTSETZ()->SaveRecord();
    EXPECT_EQ(request("FESTSETZUNG", "RSFP1ABR"), "1.50");
    EXPECT_EQ(request("FESTSETZUNG", "usermod"), ".T.");
}

TEST_F(ZemtTest, LineTypeItemsAreAnsweredFromTheLineTypeTable)
{
    addLineProfile();
    ini->WriteString("System", "Profil", "Linien");
    start();
    execute("FESTSETZUNG", "03040");
    // A line-type item answers as file|name from the line-type table.
    EXPECT_EQ(request("FESTSETZUNG", "s_ltyp"), "acad.lin|BORDER");
    EXPECT_TRUE(messages.entries().isEmpty());

    // Five digits are no line-type number; 0 and a missing number warn too.
    struct Case {
        const char *key, *item, *number;
    };
    // Each case pairs a key with a line-type item whose number the table lacks: five digits in the
    // first case, 0 in the second.
    for (const Case &c : {Case{"03040", "T_LTYP", "12345"}, Case{"03050", "S_LTYP", "0"}}) {
        messages.clear();
        execute("FESTSETZUNG", c.key);
        EXPECT_EQ(request("FESTSETZUNG", c.item), "") << c.key;
        ASSERT_EQ(messages.entries().size(), 1) << c.key;
        EXPECT_EQ(messages.entries()[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages.entries()[0].caption, "Linientyp-Abfrage");
        EXPECT_EQ(messages.entries()[0].text,
                  QString("Der Linientyp-Schlüssel %1 existiert nicht in der Datenbank!\r\n"
                          "Bitte überprüfen Sie den Eintrag in der Objektverwaltung!")
                      .arg(c.number));
    }
    messages.clear();
    execute("FESTSETZUNG", "03050");
    EXPECT_EQ(request("FESTSETZUNG", "T_LTYP"), "acad.lin|BORDER2");  // " 3" is line type 3
}

TEST_F(ZemtTest, CodeMapItemsFollowTheSearchCommands)
{
    // PD_CODE holds two pairs of codes, written in the DBFCDX format.
    addRows("PD_CODE", {{{"CODE_VDR", "01110"}, {"CODE_14", "A1100"}}, {{"CODE_VDR", "03040"}, {"CODE_14", "B2200"}}},
            "DBFCDX");
    start();
    // Before any search command the code table is not open, so VNDRL_CODE answers empty and a box
    // says why.
    EXPECT_EQ(request("FESTSETZUNG", "VNDRL_CODE"), "");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Daten-Update");
    EXPECT_EQ(messages.entries()[0].text,
              "Schlüsselnummer-Update nicht möglich, Datenbank noch nicht geöffnet!");
    messages.clear();

    // The argument is trimmed and upper-cased before the search, so " a1100 " finds A1100 and its
    // partner 01110.
    execute("FESTSETZUNG", "search_code_14| a1100 ");
    EXPECT_EQ(request("FESTSETZUNG", "VNDRL_CODE"), "01110");
    EXPECT_EQ(request("FESTSETZUNG", "14_code"), "A1100");
    // SEARCH_CODE_VDR searches the other column: 03040 finds B2200.
    execute("FESTSETZUNG", "SEARCH_CODE_VDR|03040");
    EXPECT_EQ(request("FESTSETZUNG", "14_CODE"), "B2200");
    // Without "|" the verb itself is sought, and found nowhere.
    execute("FESTSETZUNG", "SEARCH_CODE_14");
    EXPECT_EQ(request("FESTSETZUNG", "VNDRL_CODE"), "");
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(ZemtTest, SystemItemsGesetzeAndTheUnknown)
{
    start();
    // The system paths share ZOD's folder text, with ZOD swapped for SYS, GFK, USR or PRG; item
    // names are taken without case.
    const QString folder = platform::folderValue(zod);
    EXPECT_EQ(request("SYSTEM", "ZOD-PFAD"), folder);
    EXPECT_TRUE(folder.endsWith("ZOD/"));
    for (const char *name : {"SYS", "GFK", "USR", "PRG"})
        EXPECT_EQ(request("system", QString(name).toLower() + "-pfad"), QString(folder).replace("ZOD", name));
    EXPECT_EQ(request("SYSTEM", "AKTIVES-PROJEKT"), "Neubaugebiet Süd");
    // Unknown items and topics answer empty without a box.
    EXPECT_EQ(request("SYSTEM", "LAUFWERK"), "");
    EXPECT_EQ(request("SYSTEM", "OTHER"), "");
    EXPECT_EQ(request("GESETZE", "BAUGB"), "");
    EXPECT_EQ(request("NOSUCHTOPIC", "X"), "");

    // Law names are upper-cased and recorded, and text after a bar is dropped. BAUORDNUNG is not
    // recorded.
    execute("GESETZE", "baunvo");
    execute("GESETZE", "BAUGBMAS|x");
    execute("GESETZE", "BAUORDNUNG");
    EXPECT_EQ(laws, QStringList({"BAUNVO", "BAUGBMAS"}));

    // These verbs and topics produce no box, whether or not they are known.
    execute("SYSTEM", "ZEMTLOADED");
    execute("SYSTEM", "NOSUCHVERB");
    execute("NOSUCHTOPIC", "INFO|x");
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(ZemtTest, PlandoraIniWritesSectionKeyAndValue)
{
    start();
    // Section, key and value are separated by bars. The value is everything after the second bar,
    // so C:\a|b keeps its bar.
    execute("PLANDORA_INI", "ACAD|Profil|Standard");
    execute("PLANDORA_INI", "acad|Pfad|C:\\a|b");
    EXPECT_EQ(messages.beeps(), 0);
    // Without a value the command beeps, and Prototyp reads empty afterwards.
    execute("PLANDORA_INI", "ACAD|Prototyp");
    EXPECT_EQ(messages.beeps(), 1);

    outside::vexastd::IniFileSpec reread(zod + "/Plandora.INI");
    EXPECT_EQ(reread.GetString("ACAD", "Profil"), "Standard");
    EXPECT_EQ(reread.GetString("ACAD", "Pfad"), "C:\\a|b");
    EXPECT_EQ(reread.GetString("ACAD", "Prototyp"), "");
    EXPECT_EQ(reread.GetString("System", "Profil"), "Standard");  // untouched
}

// On a full disk the setting is not stored: the add-on hears that it was
// not done, and the box names the entry, the file and why.
TEST_F(ZemtTest, APlandoraIniWriteThatFailsIsAnsweredAsNotDone)
{
    start();
    const QString path = ini->FullPath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        // The size limit equals the ini file's current size, so any write that makes the file
        // larger fails. It lasts only until the end of this block, before the retry.
        const dictionary_fixture::FileSizeLimit full(rlim_t(before.size()));
        // false is the answer the add-on gets for "not done".
        EXPECT_FALSE(server->EXECUTEREQUEST("PLANDORA_INI", "ACAD|Profil|Standard"));
    }
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.entries()[0].caption, "Plandora Vandrel Fehler");
    const QString text = messages.entries()[0].text;
    EXPECT_TRUE(text.startsWith("Der Eintrag Profil im Abschnitt ACAD kann nicht in " + path +
                                " geschrieben werden!\r\n"))
        << text.toStdString();
    // The reason comes after the first line break and must not be empty.
    EXPECT_GT(text.section("\r\n", 1).size(), 0) << "no reason given";
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is byte for byte what it was, so nothing was half written.
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // With room again it is stored and answered as done.
    messages.clear();
    EXPECT_TRUE(server->EXECUTEREQUEST("PLANDORA_INI", "ACAD|Profil|Standard"));
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(outside::vexastd::IniFileSpec(path).GetString("ACAD", "Profil"), "Standard");
}

TEST_F(ZemtTest, MessagesShowTheirBoxes)
{
    start();
    struct Case {
        const char *command;
        MessageKind kind;
        const char *caption, *text;
    };
    // Verb case does not matter, and the parts after the verb are joined with CR LF. An unknown
    // kind becomes an error box that names the kind upper-cased.
    const Case cases[] = {
        {"INFO|first line|second line", MessageKind::Information, "Plandora Vandrel Info", "first line\r\nsecond line"},
        {"warning|Achtung", MessageKind::Warning, "Plandora Vandrel Hinweis", "Achtung"},
        {"ERROR|a|b|c", MessageKind::Error, "Plandora Vandrel Fehler", "a\r\nb\r\nc"},
        {"Frage|x", MessageKind::Error, "Programmfehler", "Messagebox FRAGE nicht verfügbar!"},
    };
    for (const Case &c : cases) {
        messages.clear();
        execute("MESSAGES", c.command);
        ASSERT_EQ(messages.entries().size(), 1) << c.command;
        EXPECT_EQ(messages.entries()[0].kind, c.kind) << c.command;
        EXPECT_EQ(messages.entries()[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(messages.entries()[0].text, QString::fromUtf8(c.text));
    }
    messages.clear();
    // ZEMT_INFO shows no box; it is counted in infos.
    execute("MESSAGES", "ZEMT_INFO");
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(infos, 1);
}

TEST_F(ZemtTest, LayerGroupsAreWalkedGroupByGroup)
{
    start();
    // Before OPEN, items answer empty and a box says the tables are not open.
    EXPECT_EQ(request("LAYERGRUPPEN", "NAME"), "");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Layergruppen");
    EXPECT_EQ(messages.entries()[0].text, "Datenbank wurde noch nicht geöffnent!");
    execute("LAYERGRUPPEN", "SKIP_GRUPPE");  // before OPEN: nothing
    messages.clear();

    execute("LAYERGRUPPEN", "OPEN");
    // The group name is matched without case, and the first member becomes current.
    execute("LAYERGRUPPEN", "INIT_GRUPPE|baugrenzen und baulinien");
    EXPECT_EQ(request("LAYERGRUPPEN", "name"), "Baugrenzen und Baulinien");
    EXPECT_EQ(request("LAYERGRUPPEN", "LAYERNAME"), "bf-03040");
    execute("LAYERGRUPPEN", "SKIP_LAYER");
    EXPECT_EQ(request("LAYERGRUPPEN", "LAYERNAME"), "bf-03050");
    execute("LAYERGRUPPEN", "SKIP_LAYER");  // past the group's last member
    EXPECT_EQ(request("LAYERGRUPPEN", "LAYERNAME"), "");

    // Groups by name: the next one and its members alphabetically.
    execute("LAYERGRUPPEN", "SKIP_GRUPPE");
    EXPECT_EQ(request("LAYERGRUPPEN", "NAME"), "Geltungsbereich");
    QStringList layers;
    for (QString layer = request("LAYERGRUPPEN", "LAYERNAME"); !layer.isEmpty();
         layer = request("LAYERGRUPPEN", "LAYERNAME")) {
        layers.append(layer);
        execute("LAYERGRUPPEN", "SKIP_LAYER");
    }
    EXPECT_EQ(layers, QStringList({"bf-15050", "bg-15050", "bn-15050", "bs-15050"}));
    EXPECT_TRUE(messages.entries().isEmpty());

    // An unknown group warns, naming the group as it was given.
    execute("LAYERGRUPPEN", "INIT_GRUPPE|Nirgends");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.entries()[0].caption, "Layergruppe");
    EXPECT_EQ(messages.entries()[0].text, "Ich habe die Layergruppe Nirgends nicht gefunden!");

    // After CLOSE the items answer empty and show the not-opened box again.
    execute("LAYERGRUPPEN", "CLOSE");
    messages.clear();
    EXPECT_EQ(request("LAYERGRUPPEN", "LAYERNAME"), "");
    EXPECT_EQ(messages.entries().size(), 1);
}

// A layer group table that another program holds exclusively: OPEN says
// why, and the items find the tables closed instead of answering as a list
// without groups. The next OPEN, once the other program has let go, opens.
TEST_F(ZemtTest, LayerGroupsHeldByAnotherProgramAreNotOpenedAndSaySo)
{
    start();
    // Each of the two group tables is held in turn; holding either one is enough to make OPEN
    // fail.
    for (const char *held : {"LayGp.DBF", "LayGPI.DBF"}) {
        SCOPED_TRACE(held);
        const QString path = file(QLatin1String(held));
        messages.clear();
        {
            // The peer holds an exclusive lock on the file until this block ends.
            test_support::FlockPeer peer({path}, true);
            ASSERT_TRUE(peer.holding());
            execute("LAYERGRUPPEN", "OPEN");
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "SYSTEMFEHLER");
            // The first line names the file, and the second line gives its full path and the
            // reason.
            EXPECT_EQ(messages.entries()[0].text, "Ich konnte die Datei " + QFileInfo(path).fileName() +
                                                      " nicht öffnen!\r\nDie Datei " + path +
                                                      " wird von einem anderen Benutzer exklusiv verwendet.");
            messages.clear();
            // After the failed OPEN the items report the tables as not open, rather than answering
            // like a list with no groups.
            EXPECT_EQ(request("LAYERGRUPPEN", "NAME"), "");
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].text, "Datenbank wurde noch nicht geöffnent!");
        }
        messages.clear();
        // Once the lock is gone, a new OPEN works without a box.
        execute("LAYERGRUPPEN", "OPEN");
        execute("LAYERGRUPPEN", "INIT_GRUPPE|Geltungsbereich");
        EXPECT_EQ(request("LAYERGRUPPEN", "LAYERNAME"), "bf-15050");
        EXPECT_TRUE(messages.entries().isEmpty());
        execute("LAYERGRUPPEN", "CLOSE");
    }
}

// The start gave up on a catalogue that another program held for the whole
// wait. Once that program has let go, the add-on's next call opens it, as a
// window's later open does, whether or not a window opened it meanwhile; while
// the other program still holds it, calls answer empty without a box of their
// own (the start has said why).
TEST_F(ZemtTest, ACatalogueGivenUpOnAtTheStartIsOpenedByALaterCall)
{
    // The catalogue file of the current profile, resolved the way the table layer resolves names.
    const QString dbf = platform::xbase::Table::resolveTableName(tolvadb::GetCurrentProfile());
    {
        // Made from the template at its first open.
        tolvadb::dbFestsetz made;
        ASSERT_TRUE(made.Init());
    }
    // The round runs once without and once with an opener in this process between the failed start
    // and the next call.
    for (const bool windowOpenedIt : {false, true}) {
        SCOPED_TRACE(windowOpenedIt ? "a window opened it meanwhile" : "nothing opened it meanwhile");
        messages.clear();
        {
            test_support::FlockPeer other({dbf}, true);
            ASSERT_TRUE(other.holding());
            {
                // The wait's minutes pass in a few of its pauses.
                platform::FakeClock clock;
                // Ten seconds per clock read make the start's wait for the held table run out
                // after a few reads.
                clock.setStepPerRead(std::chrono::seconds(10));
                const platform::ScopedClock use(clock);
                start();
            }
            // The start gave up: the catalogue is closed and exactly one SYSTEMFEHLER box was
            // shown.
            ASSERT_FALSE(server->ODBFESTSETZ()->Used());
            ASSERT_EQ(messages.entries().size(), 1);
            EXPECT_EQ(messages.entries()[0].caption, "SYSTEMFEHLER");
            // While the file is still held, calls answer empty and add no second box.
            execute("FESTSETZUNG", "FIRST");
            EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "");
            EXPECT_EQ(messages.entries().size(), 1) << messages.entries().back().text.toStdString();
        }
        if (windowOpenedIt) {
            // dbObjVerw's Init opens the catalogue in this process before the add-on's next call.
            tolvadb::dbObjVerw window;
            ASSERT_TRUE(window.Init());
        }
        // This execute opens the catalogue by itself and then positions it.
        execute("FESTSETZUNG", "01110");
        EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01110");
        EXPECT_EQ(request("FESTSETZUNG", "TYPUS"), "Kleinsiedlungsgebiete (WS)");
        ASSERT_TRUE(server->ODBFESTSETZ()->Used());
        // The add-on finds the catalogue's fields among the topic's items again.
        EXPECT_EQ(server->topics()[1].items().size(), server->ODBFESTSETZ()->FCount() + 3);
        EXPECT_EQ(messages.entries().size(), 1) << messages.entries().back().text.toStdString();
        server.reset();
    }
}

TEST_F(ZemtTest, ZuordnungWithoutTheTableWarns)
{
    start();
    // Without the NutzZuOr table the topic warns, and CODE_NR answers empty.
    execute("ZUORDNUNG", "WA");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.entries()[0].caption, "Fehler");
    EXPECT_EQ(messages.entries()[0].text, "Datenbank mit Zuordnungstabelle nicht gefunden!");
    EXPECT_EQ(request("ZUORDNUNG", "CODE_NR"), "");
}

TEST_F(ZemtTest, ZuordnungFindsTheKeyAndLogsEachMiss)
{
    // The assignment table maps a usage to a key; it is created in the program folder.
    ASSERT_TRUE(platform::xbase::Table::Create(zod + "/NutzZuOr.DBF", {{"NUTZUNG", 'C', 10, 0}, {"CODE_NR", 'C', 5, 0}}));
    addRows("NutzZuOr", {{{"NUTZUNG", "WA"}, {"CODE_NR", "01130"}}, {{"NUTZUNG", "GE"}, {"CODE_NR", "01310"}}});
    start();
    const QString log = server->logPath();
    // The server logs misses to arc2zemt.log.
    EXPECT_EQ(platform::fileNamePart(log), "arc2zemt.log");
    // The usage is upper-cased before the lookup, so wa finds WA; a hit writes nothing to the log.
    execute("ZUORDNUNG", "wa");
    EXPECT_EQ(request("ZUORDNUNG", "code_nr"), "01130");
    EXPECT_EQ(readAll(log), QByteArray());

    execute("ZUORDNUNG", "xy");
    EXPECT_EQ(request("ZUORDNUNG", "CODE_NR"), "");
    // Each miss appends one Latin-1 line with the upper-cased usage and today's date as
    // dd.MM.yyyy, ended by CR LF. Repeated misses repeat the line.
    const QByteArray line = ("Kein Schl\xfc" "sseleintrag f\xfcr XY gefunden!(" +
                             QDate::currentDate().toString("dd.MM.yyyy").toLatin1() + ")\r\n");
    EXPECT_EQ(readAll(log), line);
    execute("ZUORDNUNG", "xy");
    EXPECT_EQ(readAll(log), line + line);
    EXPECT_TRUE(messages.entries().isEmpty());

    // The next start empties the log.
    start();
    EXPECT_EQ(readAll(log), QByteArray());
}

TEST_F(ZemtTest, SachdatenBuildsAndFillsATable)
{
    start();
    // NEWFILE names the table. NEWFIELD adds name|type|length|decimals; case is ignored, later
    // parts may be left out and a trailing bar is allowed. CREATE writes the table, shows a box
    // with its name and field count, opens it and empties the field list.
    execute("SACHDATEN", "NEWFILE|sach1");
    execute("SACHDATEN", "NEWFIELD|NAME|C|20|0|");
    execute("SACHDATEN", "newfield|wert|n|8|2");
    execute("SACHDATEN", "NEWFIELD|TAG|D|8");
    execute("SACHDATEN", "CREATE");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "create");
    EXPECT_EQ(messages.entries()[0].text, "sach1\r\n3");
    ASSERT_TRUE(server->OSACHDATEN() && server->OSACHDATEN()->Used());
    EXPECT_TRUE(server->ASACHFELDER().empty());

    execute("SACHDATEN", "APPEND");
    // An assignment takes everything after the first bar, so Hallo|Welt keeps its bar. NOFIELD
    // names no field, and the record stays as checked below.
    execute("SACHDATEN", "name|Hallo|Welt");
    execute("SACHDATEN", "WERT|1.5");
    execute("SACHDATEN", "TAG|09.02.2024");
    execute("SACHDATEN", "NOFIELD|x");

    platform::xbase::Table t;
    // The file is opened anew to check what actually reached the disk.
    ASSERT_TRUE(t.Open(zod + "/sach1", true, true));
    const platform::xbase::FieldList expected = {{"NAME", 'C', 20, 0}, {"WERT", 'N', 8, 2}, {"TAG", 'D', 8, 0}};
    EXPECT_EQ(t.DbStruct(), expected);
    ASSERT_EQ(t.RecCount(), 1);
    EXPECT_EQ(t.FieldGetTrim("NAME").toString(), "Hallo|Welt");
    EXPECT_EQ(t.FieldGet("WERT").toNumber(), 1.5);
    EXPECT_EQ(t.FieldGet("TAG").toDate().date, QDate(2024, 2, 9));

    messages.clear();
    // OPEN shows two boxes: the name as given, then the full path of the table it opened.
    execute("SACHDATEN", "OPEN|SACH1.DBF");
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[0].caption, "open");
    EXPECT_EQ(messages.entries()[0].text, "SACH1.DBF");
    EXPECT_EQ(messages.entries()[1].text, server->OSACHDATEN()->FileSpec());
    EXPECT_TRUE(server->OSACHDATEN()->Used());

    // A table that cannot be opened is said, and the add-on hears that the
    // open was not done.
    QFile damaged(zod + "/KAPUTT.DBF");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("keine Tabelle");
    damaged.close();
    messages.clear();
    // The file has no table header. The open fails with an error box naming it, false goes to the
    // add-on, and no table is left open.
    EXPECT_FALSE(server->EXECUTEREQUEST("SACHDATEN", "OPEN|KAPUTT.DBF"));
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[0].caption, "open");
    EXPECT_EQ(messages.entries()[1].kind, MessageKind::Error);
    EXPECT_TRUE(messages.entries()[1].text.contains("KAPUTT.DBF")) << messages.entries()[1].text.toStdString();
    EXPECT_FALSE(server->OSACHDATEN() && server->OSACHDATEN()->Used());
}

TEST_F(ZemtTest, SachdatenStaysInTheProgramAndProjectFolders)
{
    // The project's S_PFAD folder is the second place, besides the program folder, where attribute
    // tables may live.
    const QString project = home.path() + "/Projekt/Sachdaten/";
    ASSERT_TRUE(QDir().mkpath(project));
    addRows("PROJEKTE", {{{"P_NR", 1000}, {"NAME", "Süd"}, {"S_PFAD", project}}});
    QFile outside(home.path() + "/outside.dbf");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    start();

    // A project folder is a place for attribute tables, also written with
    // backslashes and in another case.
    execute("SACHDATEN", "NEWFILE|" + QString(project).replace('/', '\\').toUpper() + "flaechen");
    execute("SACHDATEN", "NEWFIELD|ID|C|10");
    execute("SACHDATEN", "CREATE");
    EXPECT_TRUE(QFile::exists(project + "flaechen.DBF"));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "create");

    // Each name either climbs out of or lies outside the two folders, reaches into a subfolder,
    // holds a line break or only blanks, or names a file with another extension. Every one of them
    // is refused.
    for (const QString &name : {QString("../outside"), home.path() + "/outside", QString("sub/x"), QString(".."),
                                project + "../../outside", QString("a\nb"), QString("   "),
                                QString("Plandora.INI"), QString("arc2zemt.log"), project + "x.txt"}) {
        messages.clear();
        execute("SACHDATEN", "NEWFILE|" + name);
        // A refused NEWFILE leaves no name behind, so the following CREATE does nothing and shows
        // no box.
        EXPECT_TRUE(server->CSACHDATEI().isEmpty()) << name.toStdString();
        ASSERT_EQ(messages.entries().size(), 1) << name.toStdString();
        EXPECT_EQ(messages.entries()[0].kind, MessageKind::Error);
        EXPECT_EQ(messages.entries()[0].caption, "Plandora Vandrel Fehler");
        messages.clear();
        execute("SACHDATEN", "NEWFIELD|ID|C|10");
        execute("SACHDATEN", "CREATE");
        EXPECT_TRUE(messages.entries().isEmpty()) << name.toStdString();

        execute("SACHDATEN", "OPEN|" + name);
        // OPEN shows its name box first, then the error.
        ASSERT_EQ(messages.entries().size(), 2) << name.toStdString();
        EXPECT_EQ(messages.entries()[1].caption, "Plandora Vandrel Fehler");
    }
    // The outside file stays empty, and no upper-case twin appears beside it.
    EXPECT_EQ(QFileInfo(home.path() + "/outside.dbf").size(), 0);
    EXPECT_FALSE(QFile::exists(home.path() + "/outside.DBF"));
    // The table opened last stays the target.
    EXPECT_EQ(server->OSACHDATEN()->FileSpec(), platform::resolvePath(project + "flaechen.DBF"));
}

TEST_F(ZemtTest, SachdatenNeverReplacesNorWritesTheProgramsOwnTables)
{
    addLineProfile();  // a profile catalogue of OBJPROF besides ZEMTSTD
    const QString project = home.path() + "/Projekt/";
    ASSERT_TRUE(QDir().mkpath(project));
    // A project folder that really is the program directory, and a link
    // there under another name, lead to the same tables.
    ASSERT_TRUE(QFile::link(zod, home.path() + "/Zweitname"));
    ASSERT_TRUE(QFile::link(zod + "/ZEMT.DBF", project + "katalog.dbf"));
    addRows("PROJEKTE", {{{"P_NR", 1000}, {"NAME", "Süd"}, {"S_PFAD", home.path() + "/Zweitname"}},
                         {{"P_NR", 1001}, {"NAME", "Nord"}, {"S_PFAD", project}}});
    start();
    // Every table of the default installation is the program's.
    const QStringList installed = QDir(zod).entryList({"*.DBF", "*.dbf"}, QDir::Files);
    ASSERT_GE(installed.size(), 13);
    for (const QString &name : installed)
        EXPECT_TRUE(tolvadb::isProgramTable(zod + "/" + name)) << name.toStdString();

    const struct {
        QString name;  // as the peer writes it
        QString file;  // the table it means
    } cases[] = {
        {"ZEMT.DBF", "ZEMT.DBF"},         {"projekte", "PROJEKTE.DBF"},  {"ObjProf", "ObjProf.DBF"},
        {"STRUCTURE", "STRUCTURE.DBF"},   {"DATABASE.dbf", "DATABASE.DBF"}, {"LAYGP", "LayGp.DBF"},
        {"zemtstd", "ZEMTSTD.DBF"},       {"ZEMT0001", "ZEMT0001.DBF"},  {zod + "/LinTyp", "LINTYP.DBF"},
        {home.path() + "/Zweitname/AUTOINC", "AUTOINC.DBF"},              {project + "katalog", "ZEMT.DBF"},
    };
    for (const auto &c : cases) {
        const QString path = file(c.file);
        const QByteArray before = readAll(path);
        ASSERT_FALSE(before.isEmpty()) << c.file.toStdString();
        // OPEN and CREATE are both refused. The box names the real path, and no attribute table is
        // left open.
        for (const QString &command : {QString("OPEN|") + c.name, QString("CREATE")}) {
            messages.clear();
            execute("SACHDATEN", "NEWFILE|" + c.name);
            execute("SACHDATEN", "NEWFIELD|ID|C|10");
            execute("SACHDATEN", command);
            ASSERT_FALSE(messages.entries().isEmpty()) << c.name.toStdString();
            const auto &box = messages.entries().back();
            EXPECT_EQ(box.caption, "Plandora Vandrel Fehler") << c.name.toStdString();
            EXPECT_TRUE(box.text.contains(QFileInfo(path).canonicalFilePath())) << box.text.toStdString();
            EXPECT_EQ(server->OSACHDATEN(), nullptr) << c.name.toStdString();
        }
        // The program table is unchanged and no backup of it was made.
        EXPECT_EQ(readAll(path), before) << c.file.toStdString();
        EXPECT_FALSE(QFile::exists(zod + "/" + QFileInfo(c.file).completeBaseName() + ".BAK"));
    }
}

TEST_F(ZemtTest, SachdatenKeepsAReplacedTableAndItsMemoAsBackup)
{
    start();
    execute("SACHDATEN", "NEWFILE|sach4");
    execute("SACHDATEN", "NEWFIELD|NAME|C|10");
    execute("SACHDATEN", "NEWFIELD|NOTIZ|M|10");
    execute("SACHDATEN", "CREATE");
    execute("SACHDATEN", "APPEND");
    execute("SACHDATEN", "NOTIZ|alte Notiz");
    const QByteArray oldTable = readAll(file("sach4.DBF"));
    const QByteArray oldMemo = readAll(file("sach4.DBT"));
    ASSERT_TRUE(oldMemo.contains("alte Notiz"));

    // An index a peer made describes the old rows and fields.
    {
        platform::xbase::Table t;
        ASSERT_TRUE(t.Open(file("sach4.DBF"), true, false));
        // The index is built on NAME.
        ASSERT_TRUE(platform::xbase::CreateIndex(t, file("sach4.NTX"), QStringLiteral("NAME")));
    }

    // Built again by the next run of the add-on: the old pair stays as
    // backup, the old index goes.
    execute("SACHDATEN", "NEWFILE|SACH4.DBF");
    execute("SACHDATEN", "NEWFIELD|ID|N|5");
    messages.clear();
    execute("SACHDATEN", "CREATE");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "create");
    // The replaced table stays as .BAK and its memo as .BA1. The index is deleted, and the new
    // table holds only ID and no records.
    EXPECT_EQ(readAll(file("sach4.BAK")), oldTable);
    EXPECT_EQ(readAll(file("sach4.BA1")), oldMemo);
    ASSERT_TRUE(server->OSACHDATEN() && server->OSACHDATEN()->Used());
    EXPECT_EQ(server->OSACHDATEN()->DbStruct(), platform::xbase::FieldList({{"ID", 'N', 5, 0}}));
    EXPECT_EQ(server->OSACHDATEN()->RecCount(), 0);
    EXPECT_FALSE(QFile::exists(file("sach4.NTX")));
}

TEST_F(ZemtTest, SachdatenCreateLeavesATableAnotherProgramHasOpen)
{
    start();
    execute("SACHDATEN", "NEWFILE|sach6");
    execute("SACHDATEN", "NEWFIELD|NAME|C|10");
    execute("SACHDATEN", "CREATE");
    execute("SACHDATEN", "APPEND");
    execute("SACHDATEN", "NAME|alt");
    const QByteArray table = readAll(file("sach6.DBF"));
    // The peer keeps sach6.DBF locked while CREATE runs.
    test_support::FlockPeer peer({file("sach6.DBF")});
    ASSERT_TRUE(peer.holding());
    execute("SACHDATEN", "NEWFILE|sach6");
    execute("SACHDATEN", "NEWFIELD|ID|N|5");
    messages.clear();
    // CREATE fails before anything is moved: the table is unchanged and no backup exists.
    EXPECT_FALSE(server->EXECUTEREQUEST("SACHDATEN", "CREATE"));
    ASSERT_EQ(messages.entries().size(), 2);
    EXPECT_EQ(messages.entries()[1].caption, "Plandora Vandrel Fehler");
    EXPECT_TRUE(messages.entries()[1].text.contains("in einem anderen Programm oder auf einem anderen Arbeitsplatz geöffnet"))
        << messages.entries()[1].text.toStdString();
    EXPECT_EQ(readAll(file("sach6.DBF")), table);
    // Nothing was replaced, so nothing was backed up either.
    EXPECT_FALSE(QFile::exists(file("sach6.BAK")));
}

TEST_F(ZemtTest, SachdatenCreateTakesItsNameAndFieldsBeforeItsBox)
{
    start();
    execute("SACHDATEN", "NEWFILE|sach5");
    execute("SACHDATEN", "NEWFIELD|NAME|C|10");
    // Another peer's commands reach the server while the box waits.
    messages.setAnswerDelay(std::chrono::milliseconds(20));
    QTimer::singleShot(0, [this] {
        execute("SACHDATEN", "NEWFILE|ObjProf");
        execute("SACHDATEN", "NEWFIELD|ANDERS|N|3");
    });
    // CREATE took its name and fields before its box. The box shows sach5 with one field and the
    // table holds only NAME, while the commands that came in meanwhile remain as the pending name
    // and field list.
    execute("SACHDATEN", "CREATE");
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].text, "sach5\r\n1");
    ASSERT_TRUE(server->OSACHDATEN() && server->OSACHDATEN()->Used());
    EXPECT_EQ(server->OSACHDATEN()->DbStruct(), platform::xbase::FieldList({{"NAME", 'C', 10, 0}}));
    EXPECT_EQ(server->CSACHDATEI(), "ObjProf");
    EXPECT_EQ(server->ASACHFELDER(), platform::xbase::FieldList({{"ANDERS", 'N', 3, 0}}));
    platform::xbase::Table profiles;
    ASSERT_TRUE(profiles.Open(zod + "/ObjProf", true, true));
    // ObjProf was not touched; its DATEI field is still at position 3.
    EXPECT_EQ(profiles.FieldPos("DATEI"), 3);
}

TEST_F(ZemtTest, SachdatenFollowsNoLinkOutOfItsFolders)
{
    const QString project = home.path() + "/Projekt/";
    const QString outside = home.path() + "/Fremd/";
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir().mkpath(outside));
    addRows("PROJEKTE", {{{"P_NR", 1000}, {"NAME", "Süd"}, {"S_PFAD", project}}});
    ASSERT_TRUE(platform::xbase::Table::Create(outside + "fremd.dbf", {{"NAME", 'C', 10, 0}, {"INFO", 'M', 10, 0}}));
    const QByteArray outsideTable = readAll(outside + "fremd.dbf");
    const QByteArray outsideMemo = readAll(outside + "fremd.dbt");
    ASSERT_FALSE(outsideMemo.isEmpty());
    // Links in allowed folders: to a table, to a table not yet made, to a
    // memo file, and a folder.
    ASSERT_TRUE(QFile::link(outside + "fremd.dbf", project + "link.dbf"));
    ASSERT_TRUE(QFile::link(outside + "neu.dbf", zod + "/NEU.DBF"));
    ASSERT_TRUE(QFile::link(outside, project + "Ordner"));
    ASSERT_TRUE(platform::xbase::Table::Create(project + "eigen.dbf", {{"NAME", 'C', 10, 0}, {"INFO", 'M', 10, 0}}));
    ASSERT_TRUE(QFile::remove(project + "eigen.dbt"));
    ASSERT_TRUE(QFile::link(outside + "fremd.dbt", project + "eigen.dbt"));
    start();

    // Each name reaches an outside file through a link. OPEN is refused, so the APPEND and
    // assignments after it have no table to write to.
    for (const QString &name : {project + "link", project + "LINK.DBF", QString("NEU"), project + "Ordner/fremd",
                                project + "eigen"}) {
        messages.clear();
        execute("SACHDATEN", "OPEN|" + name);
        ASSERT_EQ(messages.entries().size(), 2) << name.toStdString();
        EXPECT_EQ(messages.entries()[1].caption, "Plandora Vandrel Fehler") << name.toStdString();
        EXPECT_EQ(server->OSACHDATEN(), nullptr) << name.toStdString();
        execute("SACHDATEN", "APPEND");
        execute("SACHDATEN", "NAME|fremd");
        execute("SACHDATEN", "INFO|fremd");

        messages.clear();
        // NEWFILE refuses the same name, so CREATE has nothing to build.
        execute("SACHDATEN", "NEWFILE|" + name);
        EXPECT_TRUE(server->CSACHDATEI().isEmpty()) << name.toStdString();
        execute("SACHDATEN", "NEWFIELD|ID|C|10");
        execute("SACHDATEN", "CREATE");
    }
    EXPECT_EQ(readAll(outside + "fremd.dbf"), outsideTable);
    EXPECT_EQ(readAll(outside + "fremd.dbt"), outsideMemo);
    EXPECT_FALSE(QFile::exists(outside + "neu.dbf"));
    // Outside there are still only fremd.dbf and fremd.dbt, both unchanged.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files).size(), 2);

    // The project folder itself may be reached through a link.
    ASSERT_TRUE(QFile::link(project, home.path() + "/Verweis"));
    messages.clear();
    // The link resolves into the project folder, so CREATE works and shows only its own box.
    execute("SACHDATEN", "NEWFILE|" + home.path() + "/Verweis/tabelle");
    execute("SACHDATEN", "NEWFIELD|ID|C|10");
    execute("SACHDATEN", "CREATE");
    ASSERT_EQ(messages.entries().size(), 1) << messages.entries().back().text.toStdString();
    EXPECT_TRUE(QFile::exists(project + "tabelle.DBF"));
}

TEST_F(ZemtTest, SachdatenRefusesFieldsATableCannotHold)
{
    start();
    execute("SACHDATEN", "NEWFILE|sach2");
    struct Case {
        const char *field;
        bool accepted;
    };
    // Accepted: C up to 254 and N up to 19. D, L and M may carry any length and are given their
    // fixed sizes. Refused: types B and G, C of 255 or 0, N of 20, N 5 with 4 decimals, decimals
    // on C, names that start with a digit, have eleven characters or are empty, two-letter types,
    // and negative lengths.
    const Case cases[] = {
        {"TEXT|C|254|0", true},  {"ZAHL|N|19|4", true},   {"DATUM|D|99|3", true},  {"JA|L|0", true},
        {"NOTIZ|M|1", true},     {"BIN|B|10|0", false},   {"BILD|G|10", false},    {"LANG|C|255", false},
        {"LEER|C|0", false},     {"VIEL|N|20|0", false},  {"DEZ|N|5|4", false},    {"CD|C|10|2", false},
        {"1ST|C|5", false},      {"ELF_ZEICHEN|C|5", false}, {"|C|5", false},   {"TYP|CN|5", false},
        {"NEG|N|-3", false},
    };
    for (const Case &c : cases) {
        messages.clear();
        execute("SACHDATEN", QString("NEWFIELD|") + c.field);
        EXPECT_EQ(messages.entries().isEmpty(), c.accepted) << c.field;
    }
    // Refused fields leave the list untouched. DATUM becomes 8,0, JA 1,0 and NOTIZ 10,0.
    const platform::xbase::FieldList expected = {{"TEXT", 'C', 254, 0}, {"ZAHL", 'N', 19, 4}, {"DATUM", 'D', 8, 0},
                                                 {"JA", 'L', 1, 0},     {"NOTIZ", 'M', 10, 0}};
    EXPECT_EQ(server->ASACHFELDER(), expected);
    messages.clear();
    execute("SACHDATEN", "CREATE");
    platform::xbase::Table t;
    ASSERT_TRUE(t.Open(zod + "/sach2", true, true));
    EXPECT_EQ(t.DbStruct(), expected);
}

TEST_F(ZemtTest, SachdatenOnAFullDiskAnswersEveryFailedWriteAndLosesNothingItAcknowledged)
{
    start();
    execute("SACHDATEN", "NEWFILE|sach6");
    execute("SACHDATEN", "NEWFIELD|NAME|C|20");
    execute("SACHDATEN", "NEWFIELD|NOTIZ|M|10");
    execute("SACHDATEN", "CREATE");
    ASSERT_TRUE(server->OSACHDATEN() && server->OSACHDATEN()->Used());
    messages.clear();

    // The memo file reaches the limit first, the table later.
    constexpr int kRows = 300;
    std::vector<QString> names, notes;  // what each acknowledged APPEND's record must hold
    int failures = 0;
    {
        // While this block runs, files may not grow past 4096 bytes.
        const dictionary_fixture::FileSizeLimit full(4096);
        for (int i = 1; i <= kRows; ++i) {
            // A failed APPEND is followed by an assignment that must fail as well, since no new
            // record is current.
            if (!server->EXECUTEREQUEST("SACHDATEN", "APPEND")) {
                ++failures;
                // The assignments of a record that was not appended do not
                // land in the record before it.
                EXPECT_FALSE(server->EXECUTEREQUEST("SACHDATEN", QStringLiteral("NAME|r%1").arg(i)));
                continue;
            }
            names.emplace_back();
            notes.emplace_back();
            // Only acknowledged writes are expected in the table; a field whose write failed is
            // expected to read empty.
            if (server->EXECUTEREQUEST("SACHDATEN", QStringLiteral("NAME|r%1").arg(i)))
                names.back() = QStringLiteral("r%1").arg(i);
            else
                ++failures;
            if (server->EXECUTEREQUEST("SACHDATEN", QStringLiteral("NOTIZ|Notiz %1").arg(i)))
                notes.back() = QStringLiteral("Notiz %1").arg(i);
            else
                ++failures;
        }
    }
    ASSERT_GT(int(names.size()), 0);
    ASSERT_LT(int(names.size()), kRows) << "the limit was not met";
    // Every failure said so, naming the table.
    ASSERT_EQ(messages.entries().size(), failures);
    for (const auto &m : messages.entries()) {
        EXPECT_EQ(m.caption, "Plandora Vandrel Fehler");
        EXPECT_TRUE(m.text.contains("sach6.DBF")) << m.text.toStdString();
    }

    platform::xbase::Table t;
    ASSERT_TRUE(t.Open(zod + "/sach6", true, true)) << t.lastError().toStdString();
    // The table holds exactly the acknowledged records, each with exactly the values acknowledged
    // for it.
    ASSERT_EQ(t.RecCount(), std::int64_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(t.GoTo(std::int64_t(i + 1)));
        EXPECT_EQ(t.FieldGetTrim("NAME").toString(), names[i]) << i;
        EXPECT_EQ(t.FieldGet("NOTIZ").toString(), notes[i]) << i;
    }
}
