// The program started in this process (program services, default home,
// stand-in CAD host, own bus) opens a project as its recent-list item does;
// the add-on's two ways in write and read balances, and another program reads
// the files.

#include "tests/vandrel/shell_startup/startfixture.h"

#include "outside/vexaserv/servers.h"
#include "tools/cadhost/registration.h"
#include "platform/gui/treeview.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/catalogue/wexplobjtop.h"
#include "vandrel/shell/myshellwindow.h"
#include "vexaclas/core/registry.h"

#include <QApplication>
#include <QProcess>

using namespace starttest;

namespace {

// Starts the tool and waits until the process has stopped running, then returns its standard
// output split into non-empty lines. If exitCode is given, the exit code is handed back unchecked.
// Otherwise a non-zero code fails the test, with the tool's standard error as the message.
QStringList runTool(const QString &tool, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(tool, arguments);
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "tool did not finish";
    if (exitCode)
        *exitCode = p.exitCode();
    else
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Empty lines are dropped, so a trailing newline adds no element; the callers compare the tail
    // of this list.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class ProgramBalances : public StartTest {
protected:
    void TearDown() override
    {
        // The order is the program first, then the host registration, then the base fixture's
        // teardown.
        app.reset();
        cadhost::unregisterStandInHost();
        StartTest::TearDown();
    }
    std::unique_ptr<VDR2000> app;
};

TEST_F(ProgramBalances, AddOnWritesAndReadsBalancesOfAProjectOpenedFromTheRecentList)
{
    // Recent-list entry "1" names project "Nord"; it is checked later as recentNames().value(0).
    vexaclas::RegistryWrite(kCU, key("Projekte"), QStringLiteral("1"), Value(QStringLiteral("Nord")));
    // The stand-in host, with a profile whose support path is complete, so
    // that the start asks nothing.
    ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST_TOOL), "15"));
    // The version key of release "15", matching the registration above; CurVer names the profile
    // subkey used when the profile path is built.
    const QString r15 = QStringLiteral("Software\\Autodesk\\AutoCAD\\R15.0");
    vexaclas::Class_HKLM().WriteString(r15, "CurVer", "ACAD-1:407");
    QStringList support;
    // Five support folders are made under the temporary directory and joined with ';' into
    // SupportPath; support[3], the USR folder, also serves as the printer style path.
    for (const char *name : {"SYS", "PRG", "GFK", "USR", "MNU"}) {
        support << tmp.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(support.back());
    }
    const QString profile = r15 + "\\ACAD-1:407\\Profiles\\Plandora Vandrel";
    vexaclas::Class_HKCU().WriteString(profile, "SupportPath", support.join(';'));
    vexaclas::Class_HKCU().WriteString(profile, "PrinterStyleSheetPath", support[3]);
    writeFile(home + "Plandora.INI", "[System]\r\nLogging=1\r\nACADVERSION=15\r\n");
    app = makeApp();
    ASSERT_TRUE(app->StartUp());
    EXPECT_FALSE(vandrel::CACADVERSION().isEmpty()) << "the stand-in host was not reached";
    // The trailing slash lets the table file names be appended directly, as in data +
    // "FL_Plan.DBF".
    const QString data = tmp.path() + "/nord/SACHDATEN/";
    ASSERT_TRUE(QDir().mkpath(data));
    {
        // Scoped, so the table object ends before the shell window is asked for the project.
        outside::vexaserv::MyServer projects;
        // The && chain stops at the first failing step, so Append runs only after the table and
        // both indexes are set.
        ASSERT_TRUE(projects.Init(QStringLiteral("PROJEKTE")) && projects.SetIndex(QStringLiteral("PROJEKTE")) &&
                    projects.SetIndex(QStringLiteral("PROJ_NR")) && projects.Append());
        projects.FieldPut(Symbol("NAME"), QStringLiteral("Nord"));
        // Project number 7 and data folder S_PFAD: the balance files checked below are expected
        // inside that folder.
        projects.FieldPut(Symbol("P_NR"), 7);
        projects.FieldPut(Symbol("S_PFAD"), data);
        ASSERT_TRUE(projects.Commit());
    }
    MYSHELLWINDOW *main = app->APPLICATIONWINDOW();
    ASSERT_TRUE(main);
    ASSERT_EQ(main->recentNames().value(0), "Nord");
    // Opens the project by the name the recent list shows, as choosing that entry does.
    main->DATEIPROJEKTBEARBEITEN(main->recentNames().value(0));
    ASSERT_TRUE(main->ISOPENPROJEKT("Nord"));

    // Shared prefix of both automation runs: get APPLICATIONWINDOW, then ACTIVEDOCUMENT, with each
    // step ended by ':'.
    const QStringList project = {"--active", "Vandrel2000.Application", "get", "APPLICATIONWINDOW", ":",
                                 "get",      "ACTIVEDOCUMENT",          ":"};
    // Creates table Plan of kind FL and writes two records, each a code, a name, a numeric area
    // and an object id. It then asks NUMDB and closes the table.
    const QStringList written = runTool(
        VANDREL_AUTOMATION_TOOL,
        project + QStringList{"call", "CREATEDB", "Plan", "1", "FL", ":", "call", "WRITEDB", "01100", "Wohnen",
                              "num:12.25", "A1", ":", "call", "WRITEDB", "00500", "Grün", "num:3", "B2", ":", "call",
                              "NUMDB", ":", "call", "CLOSEDB"});
    // The last two output lines must be "2" and "1": NUMDB's count after the two writes, followed
    // by CLOSEDB's result.
    EXPECT_EQ(written.mid(written.size() - 2), QStringList({"2", "1"}));
    // A second run reopens Plan/FL and asks for the handle and the running number.
    const QStringList read = runTool(
        VANDREL_AUTOMATION_TOOL, project + QStringList{"call", "OPENDB", "Plan", "FL", ":", "call", "GETHANDLE", ":",
                                                       "call", "GETLFDNUM", ":", "call", "CLOSEDB"});
    // One line is expected per call, in order: OPENDB, GETHANDLE, GETLFDNUM, CLOSEDB.
    EXPECT_EQ(read.mid(read.size() - 4), QStringList({"1", "B2", "1", "1"}));

    // The DDE tool talks to service NORD, topic FLAECHEN. It creates Plan of kind ME, writes one
    // record, closes and reopens it, then requests SATZ. Only the request prints anything.
    const QStringList dde = runTool(VANDREL_DDE_TOOL,
                                    {"NORD", "FLAECHEN", "execute", "INIT|Plan|0|ME", "execute", "WRITE|07|Baum|3|T1",
                                     "execute", "CLOSE", "execute", "OPEN|Plan|ME", "request", "SATZ", "execute",
                                     "CLOSE"});
    // The requested record returns the written fields unchanged, joined by '|'.
    EXPECT_EQ(dde, QStringList({"07|Baum|3|T1"}));

    // A separate Python process reads both DBF files with dbfread in cp1252. For each record it
    // prints the trimmed code, the area and the trimmed object id.
    const QStringList outside = runTool(
        "/usr/bin/python3",
        {"-c",
         "import sys, dbfread\n"
         "for f in sys.argv[1:]:\n"
         "    for r in dbfread.DBF(f, encoding='cp1252'): print(r['CODE_NR'].strip(), r['FLAECHE'], r['OBJ_ID'].strip())",
         data + "FL_Plan.DBF", data + "ME_Plan.DBF"});
    // Example: 12.25 written comes back as 12.3, and 3 as 3.0 in the FL file, but as 3 in the ME
    // file. The ME record follows the two FL records because the files are read in argument order.
    EXPECT_EQ(outside, QStringList({"01100 12.3 A1", "00500 3.0 B2", "07 3 T1"}));

    // The add-on asks for the drawing's object list: the window floats above
    // all, owned by nobody, with the area and point objects in record order.
    runTool(VANDREL_AUTOMATION_TOOL, project + QStringList{"call", "SHOWOBJLIST", "Plan"});
    // The last WEXPLOBJTOP found among the top-level widgets that is not being destroyed wins.
    vandrel::WEXPLOBJTOP *list = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *candidate = dynamic_cast<vandrel::WEXPLOBJTOP *>(w); candidate && !candidate->isDestroyed())
            list = candidate;
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->IsTopMost());
    EXPECT_EQ(list->Owner(), nullptr);
    QStringList items;
    // A kind without a group node in the tree is skipped by the null check, so it adds no items.
    for (const char *kind : {"FLAECHEN", "LINIEN", "PUNKTE"})
        if (platform::gui::TreeViewItem *k = list->TreeView()->GetItem(Symbol(kind)))
            for (int i = 0; i < k->childCount(); ++i)
                items << k->child(i)->text(0);
    // Area objects show the code, the name and the area with one decimal and m²; the point object
    // shows only its code and name.
    EXPECT_EQ(items, QStringList({"01100 Wohnen (12.3m²)", "00500 Grün (3.0m²)", "07 Baum"}));
}

}  // namespace
