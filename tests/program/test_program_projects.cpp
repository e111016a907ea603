// Projects, drawings and the balance window in the running program, driven as
// a user does: the new-project wizard, the drawings tab of a project window,
// and the balance window with its schema page, AutoZoom and spreadsheet
// export. One program start for the group. The wizard makes a project of its
// own; the other tests work on a project that was there before the start,
// opened from the explorer, whose drawing's balance table the CAD add-on
// writes over automation.

#include "tests/platform/testtime.h"
#include "tests/program/programsession.h"
#include "tests/program/projectsetup.h"

#include "outside/vexaserv/autoinc.h"
#include "outside/vexastd/inifilespec.h"
#include "platform/xbase/table.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/sheet/xlsxdump.h"
#include "tests/vandrel/support/damagedbalances.h"
#include "tolvadb/dbflbil.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

using namespace programtest;

namespace {

using platform::Symbol;
using platform::Value;
using platform::registry::HKEY_CURRENT_USER;
using platform::registry::HKEY_LOCAL_MACHINE;

const QString kProject = QStringLiteral("Nordpark");  // made by the wizard
const QString kExisting = QStringLiteral("Feldmark");  // there before the start
// kExisting's number: past the project counter, as when AUTOINC.DBF was
// restored from a backup taken before kExisting was made.
constexpr int kExistingNumber = 1001;
const QString kSettings = QStringLiteral("SOFTWARE\\Norvane\\Vandrel2000");

// A second balance schema beside the installation's "Bebauungsplan": its top
// and one group with one of the drawing's three areas.
bool addSecondSchema(const QString &home)
{
    platform::xbase::setProgramDirectory(home);
    tolvadb::dbFlBil bil;
    bool ok = bil.Init() && bil.Append();
    if (ok) {
        bil.FieldPut(Symbol("BIL_NR"), Value(2));
        bil.FieldPut(Symbol("NAME"), QStringLiteral("Zweitbilanz"));
        ok = bil.SaveRecord();
    }
    bil.Close();
    tolvadb::dbFlBilDef def;
    ok = ok && def.Init();
    const struct {
        int ebene, art;
        const char *name, *code, *parent;
    } rows[] = {{1, 0, "Summe Zweitbilanz", "", "ROOT"},
                {2, 0, "Wohnen", "", "SUMME ZWEITBILANZ"},
                {2, 1, "01130 Allgemeine Wohngebiete (WA)", "01130", "WOHNEN"}};
    for (const auto &r : rows) {
        ok = ok && def.Append();
        if (!ok)
            break;
        def.FieldPut(Symbol("BIL_NR"), Value(2));
        def.FieldPut(Symbol("EBENE"), Value(r.ebene));
        def.FieldPut(Symbol("ART"), Value(r.art));
        def.FieldPut(Symbol("NAME"), QString::fromUtf8(r.name));
        def.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
        def.FieldPut(Symbol("PARENTNAME"), QString::fromUtf8(r.parent));
        ok = def.SaveRecord();
    }
    def.Close();
    platform::xbase::setProgramDirectory({});
    return ok;
}

// The counter of project numbers set to value, as a restored AUTOINC.DBF has it.
bool setProjectCounter(const QString &home, long value)
{
    outside::vexaserv::dbAutoInc counter;
    const bool ok = counter.Init(home + QStringLiteral("AUTOINC.DBF"), true, false, QStringLiteral("DBFNTX")) &&
                    counter.Seek(Value(QStringLiteral("P_NR"))) &&
                    counter.FieldPut(Symbol("COUNTER"), Value(qint64(value))) && counter.Commit();
    counter.Close();
    return ok;
}

bool startsWithAny(const QStringList &names, const QString &prefix)
{
    return std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.startsWith(prefix); });
}

// A call on the object of project kExisting's window, as the CAD add-on makes it.
QStringList onProject(const QStringList &call)
{
    const QStringList project{"--active", "Vandrel2000.Application", "get", "APPLICATIONWINDOW", ":", "get",
                              "OPENPROJECTS", ":", "call", "Item", kExisting, ":"};
    return project + call;
}

class ProgramProjects : public ProgramSuite<ProgramProjects> {
    friend ProgramSuite;  // calls the hooks below

protected:
    static bool arrange()
    {
        EXPECT_TRUE(addSecondSchema(session->home()));
        EXPECT_TRUE(addProject(session->home(), kExisting, kExistingNumber, existingFolder()));
        EXPECT_TRUE(setProjectCounter(session->home(), kExistingNumber - 1));
        // The spreadsheet class, its server a program that records the file
        // it is given (as scripts/register-spreadsheet registers xdg-open).
        const Outcome registered =
            session->run(QStringLiteral("vandrel-automation"),
                         {"--register", "Excel.Application.9", "{F22640C7-2EEC-490E-9157-402517300FDA}",
                          session->recordingOpener()});
        EXPECT_EQ(registered.exitCode, 0) << registered.out.toStdString();
        return true;
    }

    static QString existingFolder() { return session->userHome() + u'/' + kExisting; }

    // The window of project kExisting, opened from the explorer the first
    // time, with the balance table of its drawing PLAN written by the add-on.
    static Accessible existingProject()
    {
        if (const Accessible open = session->findWindow(kExisting))
            return open;
        const Accessible window = openFromExplorer(*session, kExisting);
        if (!window)
            return {};
        const Outcome written = session->run(
            QStringLiteral("vandrel-automation"),
            onProject({"call", "CREATEDB", "PLAN", "2", "FL", ":",                                          //
                       "call", "WRITEDB", "01130", "Allgemeine Wohngebiete (WA)", "num:1234.5", "A1", ":",  //
                       "call", "WRITEDB", "06010", "Strassenverkehrsflaechen", "num:200", "B1", ":",        //
                       "call", "WRITEDB", "09110", "Parkanlage", "num:300", "C1", ":",                     //
                       "call", "CLOSEDB"}));
        EXPECT_EQ(written.exitCode, 0) << written.out.toStdString();
        EXPECT_TRUE(QFileInfo::exists(existingFolder() + QStringLiteral("/SACHDAT/FL_PLAN.DBF")));
        return window;
    }

    // The window of project kExisting with its drawings page shown.
    static Accessible existingProjectOnItsDrawings()
    {
        const Accessible project = existingProject();
        const Accessible tab = project ? session->waitForObject(project, QStringLiteral("page tab"),
                                                                QStringLiteral("Zeichnungen"))
                                       : Accessible();
        if (!tab)
            return {};
        session->click(tab);
        return project;
    }

    // The add-on's balance window (kept on top, with AutoZoom) for drawing PLAN.
    static Accessible balanceWindowOfTheAddOn()
    {
        if (!existingProject())
            return {};
        const Outcome shown =
            session->run(QStringLiteral("vandrel-automation"), onProject({"call", "SHOWFLBIL", "PLAN"}));
        EXPECT_EQ(shown.exitCode, 0) << shown.out.toStdString();
        return session->waitForWindow(QStringLiteral("Bilanz"));
    }
    static void closeBalanceWindow(const Accessible &window)
    {
        session->click(session->waitForObject(window, QStringLiteral("push button"), QStringLiteral("Abbrechen")));
        EXPECT_TRUE(waitFor([&] { return !session->info(window).visible; })) << "\"&Abbrechen\" closes the window";
    }
};

TEST_F(ProgramProjects, WizardMakesAProjectFromATypedName)
{
    session->key(QStringLiteral("ctrl+n"));  // Datei > Projekt neu
    const Accessible wizard = session->waitForWindow(QStringLiteral("Plandora Vandrel Projekt-Assistent"));
    ASSERT_TRUE(wizard);
    // A failed step leaves the modal wizard open; cancelled, it keeps out of
    // the other tests' way.
    const auto cancel = qScopeGuard([&] {
        if (session->info(wizard).visible)
            session->click(session->find(wizard, QStringLiteral("push button"), QStringLiteral("Abbrechen")));
    });
    const Accessible next = session->waitForObject(wizard, QStringLiteral("push button"), QStringLiteral("Weiter >"));
    const Accessible name = session->waitForObject(wizard, QStringLiteral("text"), QString());
    ASSERT_TRUE(next && name);
    EXPECT_FALSE(session->info(next).enabled) << "no name typed yet";

    session->click(name);
    session->type(kProject);
    ASSERT_TRUE(waitFor([&] { return session->info(next).enabled; }))
        << "\"Weiter >\" stays disabled after a name is typed\n"
        << session->describe(wizard).toStdString();

    // The folder pages propose folders under the user's home; each is taken.
    for (const char *page : {"Verzeichnis für Zeichnungen", "Verzeichnis für Rasterdaten", "Verzeichnis für Sachdaten",
                             "Verzeichnis für Texte und Schriftverkehr", "Verzeichnis für Tabellen",
                             "Verzeichnis für Multimedia-Daten", "Projektinformationen"}) {
        session->key(QStringLiteral("alt+w"));
        ASSERT_TRUE(session->waitForObject(wizard, QStringLiteral("panel"), QString::fromUtf8(page)))
            << session->describe(wizard).toStdString();
    }
    const Accessible finish = session->waitForObject(wizard, QStringLiteral("push button"), QStringLiteral("Fertig"));
    ASSERT_TRUE(finish && waitFor([&] { return session->info(finish).visible; }));
    session->type(QStringLiteral("Neubaugebiet am Nordrand"));
    session->key(QStringLiteral("alt+f"));
    const Accessible project = session->waitForWindow(kProject);
    ASSERT_TRUE(project) << "the new project's window opens";
    // Closed again (Datei > Projekt schließen), it leaves the room to the others.
    const auto close = qScopeGuard([&] {
        session->focusWindow(QStringLiteral("Plandora Vandrel Manager"));
        session->key(QStringLiteral("ctrl+F4"));
        EXPECT_TRUE(waitFor([&] { return !session->info(project).visible; }));
    });

    const QString folder = session->userHome() + u'/' + kProject;
    const QList<QVariantMap> rows = ProgramSession::readTable(session->home() + QStringLiteral("PROJEKTE.DBF"));
    const auto made = std::find_if(rows.begin(), rows.end(),
                                   [](const QVariantMap &r) { return r.value("NAME").toString().trimmed() == kProject; });
    ASSERT_NE(made, rows.end()) << "no row in PROJEKTE.DBF";
    EXPECT_EQ(rows.size(), 2);
    const QVariantMap &row = *made;
    // Past every number in the register, though the counter stood behind it.
    const int number = row.value("P_NR").toInt();
    for (const QVariantMap &other : rows) {
        if (&other != &row) {
            EXPECT_GT(number, other.value("P_NR").toInt()) << other.value("NAME").toString().toStdString();
        }
    }
    EXPECT_EQ(row.value("INFO").toString(), QStringLiteral("Neubaugebiet am Nordrand"));
    for (const ProjectFolder &f : kProjectFolders) {
        const QString expected = folder + u'/' + QLatin1String(f.sub) + u'/';
        EXPECT_EQ(row.value(QLatin1String(f.field)).toString().trimmed(), expected) << f.field;
        EXPECT_TRUE(QFileInfo(expected).isDir()) << expected.toStdString();
    }
    outside::vexastd::IniFileSpec ini(folder + QStringLiteral("/CAD/PROJEKT.INI"));
    EXPECT_EQ(ini.GetString(QStringLiteral("ALLGEMEIN"), QStringLiteral("Name")), kProject);
    EXPECT_EQ(ini.GetString(QStringLiteral("ALLGEMEIN"), QStringLiteral("Nummer")), QString::number(number));
}

TEST_F(ProgramProjects, DrawingClickedEnablesBalanceAndTheViewIsTheUsersSetting)
{
    const Accessible project = existingProjectOnItsDrawings();
    ASSERT_TRUE(project);
    const Accessible balance = session->waitForObject(project, QStringLiteral("push button"), QStringLiteral("Bilanz"));
    const Accessible plan = session->waitForObject(project, QStringLiteral("tree item"), QStringLiteral("PLAN.DWG"));
    ASSERT_TRUE(balance && plan);
    EXPECT_FALSE(session->info(balance).enabled) << "no drawing chosen yet";
    session->click(plan);
    EXPECT_TRUE(waitFor([&] { return session->info(balance).enabled; }))
        << "a click on a drawing with a balance table enables \"&Bilanz\"";

    const Accessible list = session->waitForObject(project, QStringLiteral("radio button"), QStringLiteral("Liste"));
    ASSERT_TRUE(list);
    session->click(list);
    const QString views = kSettings + QStringLiteral("\\Projektmanager\\Ansicht");
    EXPECT_TRUE(waitFor([&] {
        return ProgramSession::registryValue(HKEY_CURRENT_USER, views, QStringLiteral("Zeichnungen")) ==
               QLatin1String("RB_LISTE");
    })) << "the view is stored for the user";
    EXPECT_TRUE(ProgramSession::registryValue(HKEY_LOCAL_MACHINE, views, QStringLiteral("Zeichnungen")).isNull())
        << "and not for the machine";

    ASSERT_TRUE(session->info(balance).enabled);
    session->click(balance);
    const Accessible window = session->waitForWindow(QStringLiteral("Bilanz"));
    ASSERT_TRUE(window) << "\"&Bilanz\" opens the balance window";
    EXPECT_TRUE(session->find(window, QStringLiteral("page tab"), QStringLiteral("Tabelle Flächen")));
    // An inner window of the main window, inside its MDI area, not a window
    // of its own.
    Accessible area;
    for (const Accessible &top : session->children(session->root()))
        if (session->info(top).name.startsWith(QLatin1String("Plandora Vandrel Manager")))
            for (const Accessible &child : session->children(top))
                if (session->info(child).role == QLatin1String("layered pane"))
                    area = child;
    ASSERT_TRUE(area) << "no MDI area in the main window";
    const QList<Accessible> inner = session->children(area);
    EXPECT_TRUE(inner.contains(window)) << "the balance window is not an inner window of the main window";
    EXPECT_TRUE(waitFor([&] { return session->info(area).extents.contains(session->info(window).extents.topLeft()); }))
        << "the balance window opens outside the main window's area";
    closeBalanceWindow(window);
}

// "Neu erstellen" proposes the name "ZEICHNG", selected: what the user
// types replaces it.
TEST_F(ProgramProjects, NewDrawingsNameIsReplacedByWhatIsTyped)
{
    const Accessible project = existingProjectOnItsDrawings();
    ASSERT_TRUE(project);
    const Accessible create =
        session->waitForObject(project, QStringLiteral("push button"), QStringLiteral("Neu erstellen"));
    ASSERT_TRUE(create);
    session->click(create);
    const QString title = QStringLiteral("Plandora Vandrel - Neue Zeichnung");
    const Accessible dialog = session->waitForWindow(title);
    ASSERT_TRUE(dialog);
    const auto cancel = qScopeGuard([&] {
        session->click(session->find(dialog, QStringLiteral("push button"), QStringLiteral("Abbrechen")));
        EXPECT_TRUE(waitFor([&] { return !session->info(dialog).visible; }));
    });
    const Accessible name = session->waitForObject(dialog, QStringLiteral("text"), QString());
    ASSERT_TRUE(name);
    EXPECT_EQ(session->text(name), QStringLiteral("ZEICHNG"));
    session->focusWindow(title);
    session->type(QStringLiteral("Plan"));
    EXPECT_TRUE(waitFor([&] { return session->text(name).contains(QLatin1String("Plan")); }));
    EXPECT_EQ(session->text(name).toStdString(), "Plan");
}

// The add-on opens a drawing's balance table whose FLAECHE field lost its
// name: the user reads a box naming file and field, and once it is confirmed
// the add-on's open is refused and nothing is read.
TEST_F(ProgramProjects, DamagedBalanceTableIsNamedWhenTheAddOnOpensIt)
{
    ASSERT_TRUE(existingProject());
    const damagedbalances::Case &damaged = damagedbalances::kCases[0];
    damagedbalances::write(existingFolder() + QStringLiteral("/SACHDAT/"), QStringLiteral("KAPUTT"), damaged);
    QProcess addOn;
    addOn.start(session->binary(QStringLiteral("vandrel-dde")),
                {"--timeout", testtime::secondsText(60), kExisting.toUpper(), "FLAECHEN", "execute", "OPEN|KAPUTT|FL", "request", "FLAECHE"});
    const Accessible box = session->waitForWindow(QStringLiteral("Achtung"));
    ASSERT_TRUE(box) << "no box for the damaged table";
    const QStringList names = session->namesUnder(box);
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const QString &n) {
        return n.contains(QLatin1String("FL_KAPUTT")) && n.contains(QLatin1String("FLAECHE"));
    })) << names.join(u'|').toStdString();
    session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return addOn.state() == QProcess::NotRunning || addOn.waitForFinished(100); }))
        << "the add-on did not finish";
    EXPECT_EQ(addOn.exitCode(), 5) << "the open is refused";
    EXPECT_TRUE(addOn.readAllStandardOutput().isEmpty());
}

// Another xBase program has a balance table open (it holds the file with
// flock(), as such programs do on Linux): the add-on's INIT and CREATEDB show
// the box, are answered as refused, and the table stays as it was.
TEST_F(ProgramProjects, ABalanceTableAnotherProgramHasOpenIsNotMadeAnew)
{
    ASSERT_TRUE(existingProject());
    const QString table = existingFolder() + QStringLiteral("/SACHDAT/FL_PEER.DBF");
    ASSERT_TRUE(QFile::copy(existingFolder() + QStringLiteral("/SACHDAT/FL_PLAN.DBF"), table));
    const auto erase = qScopeGuard([&] { QFile::remove(table); });
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    test_support::FlockPeer peer({table});
    ASSERT_TRUE(peer.holding());
    struct Case {
        QString tool;
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {QStringLiteral("vandrel-dde"), {kExisting.toUpper(), "FLAECHEN", "execute", "INIT|PEER|2|FL"}, 5},
        {QStringLiteral("vandrel-automation"), onProject({"call", "CREATEDB", "PEER", "2", "FL"}), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        QProcess client;
        client.setProcessEnvironment(session->environment());
        client.start(session->binary(c.tool), QStringList{"--timeout", testtime::secondsText(60)} + c.arguments);
        const Accessible box = session->waitForWindow(QStringLiteral("Fehler beim Erzeugen der Sachdatenbank!"));
        ASSERT_TRUE(box) << "no box";
        session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
        ASSERT_TRUE(waitFor([&] { return client.state() == QProcess::NotRunning || client.waitForFinished(100); }))
            << "the client did not finish";
        EXPECT_EQ(client.exitCode(), c.exitCode) << client.readAllStandardError().toStdString();
        QFile now(table);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.readAll(), bytes);
    }
}

// The add-on opens a balance table the drawing does not have, and writes
// with no table open: the user reads the box, and once it is confirmed the
// add-on hears that nothing was done.
TEST_F(ProgramProjects, MissingBalanceTableAndWriteWithoutATableAreRefusedAfterTheBox)
{
    ASSERT_TRUE(existingProject());
    struct Case {
        const char *command, *caption, *text;
    };
    for (const Case &c : {Case{"OPEN|FEHLT|FL", "Achtung", "Datei FL_FEHLT nicht gefunden!"},
                          Case{"WRITE|01100|Wohnen|12.5|A1", "Write", "Datenbank nicht geöffnet!"}}) {
        SCOPED_TRACE(c.command);
        QProcess addOn;
        addOn.start(session->binary(QStringLiteral("vandrel-dde")),
                    {"--timeout", testtime::secondsText(60), kExisting.toUpper(), "FLAECHEN", "execute", "CLOSE", "execute",
                     QString::fromUtf8(c.command)});
        const Accessible box = session->waitForWindow(QString::fromUtf8(c.caption));
        ASSERT_TRUE(box) << "no box";
        const QStringList names = session->namesUnder(box);
        EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                [&](const QString &n) { return n.contains(QString::fromUtf8(c.text)); }))
            << names.join(u'|').toStdString();
        session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
        ASSERT_TRUE(waitFor([&] { return addOn.state() == QProcess::NotRunning || addOn.waitForFinished(100); }))
            << "the add-on did not finish";
        EXPECT_EQ(addOn.exitCode(), 5) << "the command is refused";
    }
    EXPECT_FALSE(QFileInfo::exists(existingFolder() + QStringLiteral("/SACHDAT/FL_FEHLT.DBF")));
}

TEST_F(ProgramProjects, BalanceWindowShowsTheChosenSchema)
{
    const Accessible window = balanceWindowOfTheAddOn();
    ASSERT_TRUE(window);
    // The installation's schema first, with all three areas.
    const Accessible schemas = session->waitForObject(window, QStringLiteral("combo box"), QString());
    const Accessible tree = session->waitForObject(window, QStringLiteral("tree"), QString());
    ASSERT_TRUE(schemas && tree);
    EXPECT_EQ(session->info(schemas).name, QStringLiteral("Bebauungsplan"));
    EXPECT_TRUE(startsWithAny(session->namesUnder(tree), QStringLiteral("PLANGEBIET GESAMT    (1734.50 m²)")))
        << session->namesUnder(tree).join(u'|').toStdString();
    EXPECT_TRUE(session->find(window, QStringLiteral("label"), QStringLiteral("3 Flächen vorhanden")));

    session->click(schemas);
    const Accessible second = session->waitForObject(schemas, QStringLiteral("list item"), QStringLiteral("Zweitbilanz"));
    ASSERT_TRUE(second);
    session->click(second);
    EXPECT_TRUE(waitFor([&] {
        return startsWithAny(session->namesUnder(tree), QStringLiteral("SUMME ZWEITBILANZ    (1234.50 m²)"));
    })) << "choosing another schema rebuilds the tree: " << session->namesUnder(tree).join(u'|').toStdString();
    EXPECT_FALSE(startsWithAny(session->namesUnder(tree), QStringLiteral("PLANGEBIET GESAMT")));
    EXPECT_TRUE(session->find(window, QStringLiteral("label"),
                              QStringLiteral("3 Flächen vorhanden, 2 Flächen nicht im Schema enthalten!")));
    closeBalanceWindow(window);
}

TEST_F(ProgramProjects, AutoZoomIsStoredForTheUser)
{
    const Accessible window = balanceWindowOfTheAddOn();
    ASSERT_TRUE(window);
    const Accessible zoom = session->waitForObject(window, QStringLiteral("check box"), QStringLiteral("AutoZoom"));
    ASSERT_TRUE(zoom);
    const QString key = kSettings + QStringLiteral("\\Projekt");
    const bool was = session->info(zoom).checked;
    for (const bool on : {!was, was}) {
        session->click(zoom);
        EXPECT_TRUE(waitFor([&] {
            return ProgramSession::registryValue(HKEY_CURRENT_USER, key, QStringLiteral("QuickZoom")) ==
                   QLatin1String(on ? "1" : "0");
        })) << "AutoZoom " << (on ? "on" : "off") << " is stored as QuickZoom";
        EXPECT_EQ(session->info(zoom).checked, on);
    }
    closeBalanceWindow(window);
}

TEST_F(ProgramProjects, SpreadsheetButtonHandsTheWorkbookToTheSpreadsheetProgram)
{
    const Accessible window = balanceWindowOfTheAddOn();
    ASSERT_TRUE(window);
    const Accessible excel = session->waitForObject(window, QStringLiteral("push button"), QStringLiteral("Excel2000"));
    ASSERT_TRUE(excel) << "the button shows while the spreadsheet class is registered";
    session->click(excel);
    ASSERT_TRUE(waitFor([&] { return !session->openedFiles().isEmpty(); }))
        << "\"&Excel2000\" hands no workbook to the spreadsheet program";
    const QString book = session->openedFiles().constFirst();
    EXPECT_TRUE(book.startsWith(session->temporaryFolder() + u'/')) << book.toStdString();
    EXPECT_TRUE(book.endsWith(QStringLiteral("/Bilanz PLAN.xlsx"))) << book.toStdString();
    const xlsxtest::Book read = xlsxtest::readXlsx(book);
    ASSERT_TRUE(read.ok) << book.toStdString();
    // One sheet per page: the area table, and the schema after the
    // workbook's empty sheets.
    ASSERT_EQ(read.sheets, (QStringList{"Flächenbilanz", "Tabelle2", "Tabelle3", "Flächenbilanzschema"}));
    EXPECT_EQ(read.row(0, 7), (QStringList{"\"01130\"", "\"Allgemeine Wohngebiete (WA)\"", "1234.5", "0.12345",
                                          "\"A1\"", "0", "0", "0"}));
    EXPECT_EQ(read.row(3, 5), QStringList{"\"PLANGEBIET GESAMT    (1734.50 m²)\""});
    closeBalanceWindow(window);
}

// On a desktop without a program for .xlsx the opener ends with a failure
// status: the user reads that no program opened the workbook, and where it is.
TEST_F(ProgramProjects, SpreadsheetButtonSaysWhereTheWorkbookIsWhenNoProgramOpensIt)
{
    const Accessible window = balanceWindowOfTheAddOn();
    ASSERT_TRUE(window);
    session->setOpenerStatus(3);
    const auto normal = qScopeGuard([] { session->setOpenerStatus(0); });
    const qsizetype before = session->openedFiles().size();
    session->click(session->waitForObject(window, QStringLiteral("push button"), QStringLiteral("Excel2000")));
    ASSERT_TRUE(waitFor([&] { return session->openedFiles().size() > before; })) << "no workbook handed over";
    const QString book = session->openedFiles().constLast();
    // The box has the balance window's caption.
    Accessible box;
    QStringList said;
    const bool shown = waitFor([&] {
        for (const Accessible &top : session->children(session->root()))
            if (top != window && session->info(top).name == QLatin1String("Bilanz")) {
                box = top;
                said = session->namesUnder(top);
                return true;
            }
        return false;
    });
    ASSERT_TRUE(shown) << "no box says that no program opened " << book.toStdString();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const QString &n) {
        return n.contains(book) && n.contains(QStringLiteral("wurde von keinem Programm geöffnet"));
    })) << said.join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(book));
    session->click(session->waitForObject(box, QStringLiteral("push button"), QStringLiteral("OK")));
    EXPECT_TRUE(waitFor([&] { return !session->info(box).visible; }));
    closeBalanceWindow(window);
}

// Every command of the add-on that the program does not carry out and says
// so in a box (or a beep, or says nothing, where there is nothing to show):
// once the boxes are confirmed the add-on hears that it was not done
// (vandrel-dde exits with 5, vandrel-automation with 3 for a refusal), or
// gets the answer that says so.
TEST_F(ProgramProjects, EveryRefusalIsAnsweredAsOneAfterItsBoxes)
{
    ASSERT_TRUE(existingProject());
    const QString attributes = existingFolder() + QStringLiteral("/SACHDAT/");
    // A balance table another program holds open cannot be created anew.
    ASSERT_TRUE(QFile::copy(attributes + "FL_PLAN.DBF", attributes + "FL_BUSY.DBF"));
    platform::xbase::Table busy;
    ASSERT_TRUE(busy.Open(attributes + "FL_BUSY.DBF", true, true));
    // A conversion table of the program directory without the field asked for.
    ASSERT_TRUE(platform::xbase::Table::Create(session->home() + "KONV.DBF", {{"CODE", 'C', 10, 0}}, "DBFCDX"));
    const QString service = kExisting.toUpper();
    struct Box {
        const char *caption, *text;
    };
    struct Case {
        const char *what;
        QString tool;
        QStringList arguments;
        std::vector<Box> boxes;  // confirmed in this order
        int exitCode;
        QString answer;  // the client's output, where it answers
    };
    const QString dde = QStringLiteral("vandrel-dde"), automation = QStringLiteral("vandrel-automation");
    const QString app = QStringLiteral("Vandrel2000.Application");
    const Case cases[] = {
        {"an attribute table named outside the folders", dde, {"ZEMT", "SACHDATEN", "execute", "NEWFILE|../x"},
         {{"Plandora Vandrel Fehler", "Der Dateiname ../x ist nicht zulässig!"}}, 5, {}},
        {"an attribute table that is the program's own", dde,
         {"ZEMT", "SACHDATEN", "execute", "NEWFILE|ZEMT.DBF", "execute", "NEWFIELD|X|C|10", "execute", "CREATE"},
         {{"create", "ZEMT.DBF"}, {"Plandora Vandrel Fehler", "gehört zum Programm und wird nicht verändert!"}}, 5,
         {}},
        {"an attribute field no table can hold", dde, {"ZEMT", "SACHDATEN", "execute", "NEWFIELD|1X|C|10"},
         {{"Plandora Vandrel Fehler", "Das Feld 1X|C|10 ist nicht zulässig!"}}, 5, {}},
        {"an attribute table created without a name", dde,
         {"ZEMT", "SACHDATEN", "execute", "NEWFILE|../x", "execute", "CREATE"},
         {{"Plandora Vandrel Fehler", "Der Dateiname ../x ist nicht zulässig!"}}, 5, {}},
        {"an attribute table opened outside the folders", dde, {"ZEMT", "SACHDATEN", "execute", "OPEN|/etc/x.dbf"},
         {{"open", "/etc/x.dbf"}, {"Plandora Vandrel Fehler", "Der Dateiname /etc/x.dbf ist nicht zulässig!"}}, 5,
         {}},
        {"the program's own table opened as an attribute table", dde, {"ZEMT", "SACHDATEN", "execute", "OPEN|ZEMT"},
         {{"open", "ZEMT"}, {"Plandora Vandrel Fehler", "gehört zum Programm und wird nicht verändert!"}}, 5, {}},
        {"a record appended with no attribute table open", dde, {"ZEMT", "SACHDATEN", "execute", "APPEND"}, {}, 5,
         {}},
        {"a designation that is not in the catalogue", dde, {"ZEMT", "FESTSETZUNG", "execute", "99999"},
         {{"Suche...", "99999 nicht gefunden!"}}, 5, {}},
        {"a setting without its value (a beep)", dde, {"ZEMT", "PLANDORA_INI", "execute", "ACAD|Profil"}, {}, 5, {}},
        {"a message box of no known kind", dde, {"ZEMT", "MESSAGES", "execute", "BUNT|Text"},
         {{"Programmfehler", "Messagebox BUNT nicht verfügbar!"}}, 5, {}},
        {"a land-use code without the assignment table", dde, {"ZEMT", "ZUORDNUNG", "execute", "1234"},
         {{"Fehler", "Datenbank mit Zuordnungstabelle nicht gefunden!"}}, 5, {}},
        {"a layer group that is not there", dde,
         {"ZEMT", "LAYERGRUPPEN", "execute", "OPEN", "execute", "INIT_GRUPPE|FEHLT", "execute", "CLOSE"},
         {{"Layergruppe", "Ich habe die Layergruppe FEHLT nicht gefunden!"}}, 5, {}},
        {"a law text that is not there", dde, {"ZEMT", "GESETZE", "execute", "BAUGB"}, {}, 5, {}},
        {"a balance table that cannot be created", dde, {service, "FLAECHEN", "execute", "INIT|BUSY|2|FL"},
         {{"Fehler beim Erzeugen der Sachdatenbank!", "SACHDAT/FL_BUSY mit einem"}}, 5, {}},
        {"a balance table that is not there", dde, {service, "FLAECHEN", "execute", "OPEN|FEHLT|FL"},
         {{"Achtung", "Datei FL_FEHLT nicht gefunden!"}}, 5, {}},
        {"a balance row with no table open", dde,
         {service, "FLAECHEN", "execute", "CLOSE", "execute", "WRITE|01100|Wohnen|12.5|A1"},
         {{"Write", "Datenbank nicht geöffnet!"}}, 5, {}},
        {"a law text asked for by automation", automation, {"--active", app, "call", "SHOWGESETZ", "BAUGB"},
         {{"Plandora Vandrel", "BAUGB.HLP nicht gefunden!"}}, 3, {}},
        {"a message of no known type by automation", automation,
         {"--active", app, "call", "SHOWMESSAGE", "BUNT", "Text"},
         {{"Programmfehler", "Messagebox vom Typ BUNT nicht verfügbar!"}}, 3, {}},
        {"a customer table that is not there", automation, {"--active", app, "call", "OPENDBTARROW", "FEHLT.DBF"},
         {{"Achtung", "Ich habe die Datei FEHLT.DBF nicht gefunden!"}}, 3, {}},
        {"a conversion table without its index field", automation,
         {"--active", app, "call", "OPENKONVERTDB", "KONV.DBF", "FEHLT", ":", "get", "STATUS"},
         {{"Datenkonvertierung", "Das Feld FEHLT ist in der Datenbank nicht vorhanden!"},
          {"Datenkonvertierung", "Ich konnte die Sortierung nicht erzeugen!"}},
         0, QStringLiteral(".F.")},
        {"a balance table that cannot be created, by automation", automation,
         onProject({"call", "CREATEDB", "BUSY", "2", "FL"}),
         {{"Fehler beim Erzeugen der Sachdatenbank!", "SACHDAT/FL_BUSY mit einem"}}, 3, {}},
        {"a balance row with no table open, by automation", automation,
         onProject({"call", "CLOSEDB", ":", "call", "WRITEDB", "01100", "Wohnen", "num:12.5", "A1"}),
         {{"Write", "Datenbank nicht geöffnet!"}}, 3, {}},
        {"an object list without a drawing", automation, onProject({"call", "SHOWOBJLIST", ""}),
         {{"Objektliste", "Kein Dateiname für Objektliste angegeben!"}}, 3, {}},
        {"a balance window without a drawing", automation, onProject({"call", "SHOWFLBIL", ""}),
         {{"Bilanz", "Kein Dateiname für Bilanz angegeben!"}}, 3, {}},
        {"a balance table that is not there, by automation", automation, onProject({"call", "OPENDB", "FEHLT", "FL"}),
         {{"Achtung", "Datei FL_FEHLT nicht gefunden!"}}, 0, QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QProcess client;
        client.setProcessEnvironment(session->environment());
        QStringList arguments = c.arguments;
        arguments.prepend(testtime::secondsText(60));
        arguments.prepend(QStringLiteral("--timeout"));
        client.start(session->binary(c.tool), arguments);
        for (const Box &expected : c.boxes) {
            const Accessible box = session->waitForWindow(QString::fromUtf8(expected.caption));
            ASSERT_TRUE(box) << "no box " << expected.caption;
            const QStringList names = session->namesUnder(box);
            EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                    [&](const QString &n) { return n.contains(QString::fromUtf8(expected.text)); }))
                << names.join(u'|').toStdString();
            session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("OK")));
            ASSERT_TRUE(waitFor([&] { return !session->info(box).visible; })) << "the box stayed";
        }
        ASSERT_TRUE(waitFor([&] { return client.state() == QProcess::NotRunning || client.waitForFinished(100); }))
            << "the client did not finish";
        EXPECT_EQ(client.exitCode(), c.exitCode) << client.readAllStandardError().toStdString();
        if (!c.answer.isNull()) {
            EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput()).trimmed().split(u'\n').last(), c.answer);
        }
    }
    busy.Close();
    EXPECT_TRUE(QFile::remove(attributes + "FL_BUSY.DBF"));
    QFile::remove(session->home() + "KONV.DBF");
}

// Types a name into the information tab of a project's window and presses
// the "S&peichern" of name and folders that it enabled; the name's field goes
// to field.
void saveTypedName(ProgramSession &session, const Accessible &project, const QString &typed, Accessible *field = nullptr)
{
    session.click(session.waitForObject(project, QStringLiteral("page tab"), QStringLiteral("Projektinformationen")));
    const Accessible name = session.waitForObject(project, QStringLiteral("text"), QStringLiteral("Name:"));
    ASSERT_TRUE(name) << session.describe(project, 8).toStdString();
    if (field)
        *field = name;
    session.click(name);
    session.key(QStringLiteral("ctrl+a"));
    session.type(typed);
    ASSERT_TRUE(waitFor([&] { return session.text(name) == typed; })) << session.text(name).toStdString();
    Accessible save;
    ASSERT_TRUE(waitFor([&] {
        for (const Accessible &button : session.findAll(project, QStringLiteral("push button"), "Speichern"))
            if (session.info(button).enabled)
                save = button;
        return bool(save);
    })) << session.describe(project, 8).toStdString();
    session.click(save);
}

// Another program added a project to PROJEKTE.DBF without the name index and
// holds that index, so it cannot be rebuilt: the information tab still
// refuses that project's name, read from the table itself, and stores
// nothing.
TEST_F(ProgramProjects, TheInformationTabRefusesANameOnlyTheTableHolds)
{
    const Accessible project = existingProject();
    ASSERT_TRUE(project);
    const QString dbf = session->home() + QStringLiteral("PROJEKTE.DBF");
    const QString taken = QStringLiteral("Fremdprojekt");
    std::int64_t added = 0;
    {
        platform::xbase::Table peer;
        ASSERT_TRUE(peer.Open(dbf, true, false, "DBFNTX"));
        ASSERT_TRUE(peer.Append() && peer.FieldPut("NAME", taken) && peer.FieldPut("P_NR", 4711));
        added = peer.RecNo();
        ASSERT_TRUE(peer.Close());
    }
    std::optional<test_support::FlockPeer> other(std::in_place, QStringList{session->home() + "PROJEKTE.NTX"});
    ASSERT_TRUE(other->holding());
    // The other program's project goes again with the test.
    const auto remove = qScopeGuard([&] {
        other.reset();
        platform::xbase::Table peer;
        if (peer.Open(dbf, true, false, "DBFNTX") && peer.GoTo(added) && peer.RLock()) {
            peer.Delete();
            peer.Commit();
        }
    });
    Accessible name;
    ASSERT_NO_FATAL_FAILURE(saveTypedName(*session, project, taken, &name));
    const Accessible question = session->waitForWindow(QStringLiteral("Projektänderungen"));
    ASSERT_TRUE(question);
    session->click(session->find(question, QStringLiteral("push button"), QStringLiteral("Ja")));
    ASSERT_TRUE(waitFor([&] { return !session->info(question).visible; }));
    const Accessible refused = session->waitForWindow(QStringLiteral("Projektänderungen"));
    ASSERT_TRUE(refused);
    const QString said = session->namesUnder(refused).join(u'|');
    EXPECT_TRUE(said.contains(QStringLiteral("Das Projekt >") + taken + QStringLiteral("< existiert bereits!")))
        << said.toStdString();
    session->click(session->find(refused, QStringLiteral("push button"), QStringLiteral("OK")));
    ASSERT_TRUE(waitFor([&] { return !session->info(refused).visible; }));
    const QList<QVariantMap> rows = ProgramSession::readTable(dbf);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const QVariantMap &r) { return r.value("NAME").toString().trimmed() == taken; }),
              1);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [&](const QVariantMap &r) { return r.value("NAME").toString().trimmed() == kExisting; }),
              1);
    // The name as stored again, so the window goes on as before.
    session->click(name);
    session->key(QStringLiteral("ctrl+a"));
    session->type(kExisting);
}

// The explorer's project entry in its tree pane (the one with the register's
// top entry).
Accessible explorerEntry(ProgramSession &session, const Accessible &explorer, const QString &name)
{
    for (const Accessible &pane : session.findAll(explorer, QStringLiteral("tree")))
        if (session.find(pane, QString(), QStringLiteral("Plandora Vandrel-Projekte")))
            return session.find(pane, QStringLiteral("tree item"), name);
    return {};
}

// Chooses the explorer's context menu item at place (1: "Projekt öffnen", 2:
// "Projekt neu", 3: "Projekt löschen") for project name's entry: a right
// click, then the keys (a popup is not in the accessibility tree).
bool chooseInExplorer(ProgramSession &session, const Accessible &explorer, const QString &name, int place)
{
    const Accessible entry = explorerEntry(session, explorer, name);
    if (!entry) {
        ADD_FAILURE() << "the explorer lists no " << name.toStdString() << '\n'
                      << session.describe(explorer, 12).toStdString();
        return false;
    }
    session.click(entry);
    session.click(entry, 3);
    for (int i = 0; i < place; ++i)
        session.key(QStringLiteral("Down"));
    session.key(QStringLiteral("Return"));
    return true;
}

// The explorer's context menu in a program of its own: a project deleted from
// it, after it was opened and closed or never opened, leaves the program
// running (the command rebuilds the tree and the menu it was chosen from).
class ProgramExplorerMenu : public ProgramSuite<ProgramExplorerMenu> {
    friend ProgramSuite;

protected:
    static bool arrange()
    {
        bool ok = true;
        for (const auto &[name, number] : kProjects)
            ok = addProject(session->home(), name, number, session->userHome() + u'/' + name) && ok;
        EXPECT_TRUE(ok);
        return ok;
    }
    static inline const std::pair<QString, int> kProjects[] = {
        {QStringLiteral("Altlast"), 2001}, {QStringLiteral("Brache"), 2002}, {QStringLiteral("Deponie"), 2003}};

    static Accessible entryOf(const Accessible &explorer, const QString &name)
    {
        return explorerEntry(*session, explorer, name);
    }
    static bool choose(const Accessible &explorer, const QString &name, int place)
    {
        return chooseInExplorer(*session, explorer, name, place);
    }
};

TEST_F(ProgramExplorerMenu, AProjectDeletedFromTheContextMenuLeavesTheProgramRunning)
{
    // Opened from the explorer and closed again (Datei > Projekt schließen).
    const Accessible project = openFromExplorer(*session, QStringLiteral("Altlast"));
    ASSERT_TRUE(project);
    session->focusWindow(QStringLiteral("Plandora Vandrel Manager"));
    session->key(QStringLiteral("ctrl+F4"));
    ASSERT_TRUE(waitFor([&] { return !session->info(project).visible; }));
    const Accessible explorer = session->waitForWindow(QStringLiteral("Projekt-Explorer"));
    ASSERT_TRUE(explorer);

    // The opened one, then one never opened, each deleted from the menu.
    for (const QString &name : {QStringLiteral("Altlast"), QStringLiteral("Brache")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(choose(explorer, name, 3));
        const Accessible box = session->waitForWindow(QStringLiteral("Projekt löschen"));
        ASSERT_TRUE(box);
        session->click(session->waitForObject(box, QStringLiteral("push button"), QStringLiteral("Ja")));
        ASSERT_TRUE(waitFor([&] { return !entryOf(explorer, name); })) << "the tree still lists it";
        ASSERT_TRUE(session->running()) << session->programErrors().toStdString();
    }
    // The menu, built anew, still works: the last project opens from it.
    ASSERT_TRUE(choose(explorer, QStringLiteral("Deponie"), 1));
    const Accessible last = session->waitForWindow(QStringLiteral("Deponie"));
    EXPECT_TRUE(last) << "\"Projekt öffnen\" opens no window";
    EXPECT_TRUE(session->running()) << session->programErrors().toStdString();

    QStringList names;
    for (const QVariantMap &row : ProgramSession::readTable(session->home() + QStringLiteral("PROJEKTE.DBF")))
        names << row.value("NAME").toString().trimmed();
    EXPECT_EQ(names.join(u',').toStdString(), "Deponie");
}

// A project renamed on its information tab ("Speichern", "Ja", "Ja": stored,
// then its window closed) is listed under its new name in the explorer that
// stayed open, and that entry's "Projekt öffnen" opens it. A program of its
// own.
class ProgramExplorerRename : public ProgramSuite<ProgramExplorerRename> {
    friend ProgramSuite;

protected:
    static bool arrange()
    {
        const bool ok = addProject(session->home(), kBefore, 2101, session->userHome() + u'/' + kBefore);
        EXPECT_TRUE(ok);
        return ok;
    }
    static inline const QString kBefore = QStringLiteral("Beta");
    static inline const QString kAfter = QStringLiteral("Gamma");
};

TEST_F(ProgramExplorerRename, AProjectRenamedOnItsInformationTabIsListedUnderItsNewName)
{
    const Accessible project = openFromExplorer(*session, kBefore);
    ASSERT_TRUE(project);
    const Accessible explorer = session->waitForWindow(QStringLiteral("Projekt-Explorer"));
    ASSERT_TRUE(explorer);
    ASSERT_NO_FATAL_FAILURE(saveTypedName(*session, project, kAfter));
    // Stored, then the project's window closed.
    for (int question = 0; question < 2; ++question) {
        const Accessible box = session->waitForWindow(QStringLiteral("Projektänderungen"));
        ASSERT_TRUE(box);
        session->click(session->find(box, QStringLiteral("push button"), QStringLiteral("Ja")));
        ASSERT_TRUE(waitFor([&] { return !session->info(box).visible; }));
    }
    ASSERT_TRUE(waitFor([&] { return !session->info(project).visible; })) << "the project's window stays";

    Accessible renamed;
    ASSERT_TRUE(waitFor([&] { return bool(renamed = explorerEntry(*session, explorer, kAfter)); }))
        << "the explorer's tree does not list " << kAfter.toStdString() << '\n'
        << session->describe(explorer, 12).toStdString();
    EXPECT_FALSE(explorerEntry(*session, explorer, kBefore));
    ASSERT_TRUE(chooseInExplorer(*session, explorer, kAfter, 1));
    EXPECT_TRUE(session->waitForWindow(kAfter)) << "\"Projekt öffnen\" opens no window";
    EXPECT_FALSE(session->findWindow(QStringLiteral("Projekt laden"))) << "a box says the project is missing";
}

}  // namespace
