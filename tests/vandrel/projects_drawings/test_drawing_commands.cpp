// The drawings page's commands against the stand-in CAD host: opening each
// kind of file, creating drawings through the new-drawing dialog in both
// releases, the assignment, the raster module and erasing files.

#include "commandsfixture.h"

#include "platform/core/filelocks.h"
#include "platform/core/filenames.h"
#include "tolvadb/dbzeichn.h"
#include "vexaclas/core/registry.h"
#include "vandrel/base/services.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace commandstest;
using vandrel::TAB_ZEICHN;

// Release "15" runs before "14"; tests that loop over both reset the host and its state between
// releases.
const char *const kReleases[] = {"15", "14"};

// A drawing path in an AutoLISP string: backslash and quotation mark escaped.
QString lisp(QString path)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash put in front of each quote. Example: sk"iz\ze becomes "sk\"iz\\ze".
    path.replace(u'\\', QLatin1String("\\\\"));
    path.replace(u'"', QLatin1String("\\\""));
    return u'"' + path + u'"';
}

// For each release, starts the host, lists every file and opens one file of each kind, comparing
// the recorded commands, their channels and whether a new document was made.
TEST_F(CommandsTest, OpeningSendsTheCommandsOfEachKindOfFileInBothReleases)
{
    for (const char *release : kReleases) {
        SCOPED_TRACE(release);
        startHost(release);
        TAB_ZEICHN *page = drawings();
        ASSERT_TRUE(page);
        // With "*.*" the .dxf and .tcd files are listed next to the .dwg files.
        chooseType(page, QStringLiteral("*.*"));
        // The full path, with its quote and backslash, goes into the ropenex string, escaped by
        // lisp().
        const QString tcd = cad + QStringLiteral("sk\"iz\\ze.tcd");
        const struct {
            const char *name;
            QStringList commands;
            bool newDocument;
        } cases[] = {
            {"plan.dwg", {"pd "}, false},
            {"alt.dxf",
             {"(command \"_dxfin\" " + lisp(cad + "alt.dxf") + ") ", "(command \"_zoom\" \"_e\") ", "global ", "pd "},
             true},
            // The name's quotation mark and backslash cannot end the string.
            {"sk\"iz\\ze.tcd", {"(command " + lisp("ropenex&" + tcd) + ") ", "pd "}, false},
        };
        // The journal is cleared for each case, so commands() and the journal hold only that
        // case's traffic.
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            control->call("ClearJournal");
            select(page, QString::fromUtf8(c.name));
            page->PB_BEARBEITEN();
            EXPECT_EQ(commands(), c.commands);
            // One channel entry is expected per command: DDE for release 14, SendCommand for 15.
            const QStringList channel(c.commands.size(),
                                      QString::fromLatin1(release == QByteArray("14") ? "DDE" : "SendCommand"));
            EXPECT_EQ(strings(control->get("CommandChannels")), channel);
            EXPECT_EQ(control->get("Visible"), Value(true));
            // A DXF file is read into a new drawing made first.
            const QStringList journal = strings(control->get("Journal"));
            // The index of the first document-creation call, in either the Documents.Add or the
            // Document.New form; -1 when there is none.
            const int made = journal.indexOf(QRegularExpression(QStringLiteral("^Document(s\\.Add|\\.New) call.*")));
            if (c.newDocument) {
                EXPECT_GE(made, 0);
                // The new document must be made before the _dxfin import runs.
                EXPECT_LT(made, journal.indexOf(QRegularExpression(QStringLiteral(".*_dxfin.*"))));
            } else {
                EXPECT_EQ(made, -1) << journal.join('\n').toStdString();
            }
            // Only the DWG case checks which document the host shows.
            if (c.name == std::string("plan.dwg")) {
                EXPECT_EQ(control->get("ActiveDocumentName"), Value(cad + "plan.dwg"));
            }
        }
        EXPECT_TRUE(messages.entries().isEmpty());
        // Per-release cleanup: the project window is closed, the host is told to quit and awaited
        // until CHKOLEOPEN is false, and the program's host state is reset, so the next startHost
        // starts afresh.
        open("Alpha")->EndWindow();
        settle();
        control->call("Quit");
        ASSERT_TRUE(bustest::waitFor([] { return !vandrel::CHKOLEOPEN(); }));
        control.reset();
        vandrel::acadState() = vandrel::AcadState();
    }
}

// The host is only registered, not running; pressing Open with nothing selected starts it and then
// warns.
TEST_F(CommandsTest, OpeningWithoutAChoiceStartsTheHostThenWarns)
{
    registerHost("15");
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    ASSERT_FALSE(vandrel::CHKOLEOPEN());
    page->PB_BEARBEITEN();
    EXPECT_TRUE(vandrel::CHKOLEOPEN());
    // Attaching works here only because the press started the host.
    ASSERT_TRUE(attachControl());
    ASSERT_FALSE(messages.entries().isEmpty());
    EXPECT_EQ(messages.entries().last().caption, "Zeichnung bearbeiten!");
    EXPECT_EQ(messages.entries().last().text, "Bitte wählen Sie erste eine Zeichnung aus.");
    // Only the start's own commands reached the host.
    EXPECT_FALSE(commands().contains("pd "));
}

TEST_F(CommandsTest, AStartFileInTheFolderIsOpenedOnceAndOthersStay)
{
    startHost("15");
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    // Found without regard to case; used once.
    page->setSTARTDATEI(QStringLiteral("PLAN.DWG"));
    page->PB_BEARBEITEN();
    // The start file is emptied once opened, so a second press would not open it again.
    EXPECT_TRUE(page->STARTDATEI().isEmpty());
    EXPECT_EQ(control->get("ActiveDocumentName"), Value(cad + "plan.dwg"));
    // A name of no file there, or a path out of the folder, stays and opens nothing.
    mainwindowtest::writeFile(root + "fremd.dwg", "x");
    // fremd.dwg exists one level above CAD, so "../fremd.dwg" names a real file outside the
    // folder.
    for (const QString &start : {QStringLiteral("fehlt.dwg"), QStringLiteral("../fremd.dwg")}) {
        SCOPED_TRACE(start.toStdString());
        control->call("ClearJournal");
        messages.clear();
        page->setSTARTDATEI(start);
        page->PB_BEARBEITEN();
        EXPECT_EQ(page->STARTDATEI(), start);
        // In both cases the start file stays as set, no command reaches the host and exactly one
        // warning is shown.
        EXPECT_TRUE(commands().isEmpty());
        ASSERT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(messages.entries()[0].text, "Bitte wählen Sie erste eine Zeichnung aus.");
    }
}

// The new-drawing dialog answered as a user would: a name and OK, "Abbrechen" or Esc.
struct NewCase {
    const char *typed;      // nullptr: keep the proposed name
    const char *how;        // "ok", "abbrechen", "esc"
    const char *file;       // the drawing made or opened; nullptr for none
    // True when a new file is made (commands "pd " and "global "); false when an existing one is
    // opened ("pd " only).
    bool created;
};

TEST_F(CommandsTest, NewDrawingsInBothReleases)
{
    // Exists beforehand, so typing "BESTAND" opens it instead of making a new drawing.
    mainwindowtest::writeFile(cad + "Bestand.dwg", "x");
    // Per the table: "  klein.dwg  " is trimmed and keeps its own extension, while "Neu" and
    // "plan.dxf" get ".DWG" appended.
    const NewCase cases[] = {
        {nullptr, "ok", "ZEICHNG.DWG", true},
        {"Neu", "ok", "Neu.DWG", true},
        {"  klein.dwg  ", "ok", "klein.dwg", true},
        {"plan.dxf", "ok", "plan.dxf.DWG", true},
        // An existing drawing is opened, in its own spelling.
        {"BESTAND", "ok", "Bestand.dwg", false},
        {"Nichts", "abbrechen", nullptr, false},
        {"Nichts", "esc", nullptr, false},
    };
    for (const char *release : kReleases) {
        SCOPED_TRACE(release);
        startHost(release);
        TAB_ZEICHN *page = drawings();
        ASSERT_TRUE(page);
        vandrel::WDTAPM *project = open("Alpha");
        for (const NewCase &c : cases) {
            SCOPED_TRACE(std::string(c.how) + " " + (c.typed ? c.typed : "-"));
            control->call("ClearJournal");
            // Cleared first, so the later checks show whether this case set the host window.
            vandrel::programGlobals().hostDrawingWindow = 0;
            bool startingMeanwhile = false;
            int result = -1;
            // onDialog polls every 5 ms for the modal dialog. The lambda therefore runs while
            // PB_NEU waits in its modal loop, which is when drawingStarting is read.
            onDialog([&](vandrel::WDLGACADSTART &d) {
                startingMeanwhile = project->drawingStarting();
                EXPECT_EQ(d.ZEICHNUNGSNAME(), "ZEICHNG");
                if (c.typed)
                    d.setZEICHNUNGSNAME(QString::fromUtf8(c.typed));
                if (c.how == std::string("ok"))
                    d.ui.PB_OK->click();
                else if (c.how == std::string("abbrechen"))
                    d.ui.PB_ABBRUCH->click();
                else
                    QTest::keyClick(&d, Qt::Key_Escape);
                result = d.Result();
            });
            page->PB_NEU();
            EXPECT_TRUE(startingMeanwhile);
            EXPECT_FALSE(project->drawingStarting());
            // Expected dialog result: 1 for OK, 0 for Abbrechen, 2 for Esc.
            EXPECT_EQ(result, c.how == std::string("ok") ? 1 : c.how == std::string("abbrechen") ? 0 : 2);
            if (!c.file) {
                EXPECT_TRUE(commands().isEmpty());
                EXPECT_EQ(vandrel::programGlobals().hostDrawingWindow, 0);
                continue;
            }
            const QString path = cad + QString::fromUtf8(c.file);
            EXPECT_TRUE(QFileInfo(path).isFile());
            EXPECT_EQ(control->get("ActiveDocumentName"), Value(path));
            // "global " follows "pd " only for a newly made drawing.
            EXPECT_EQ(commands(), c.created ? QStringList({"pd ", "global "}) : QStringList({"pd "}));
            // The host window that shows the drawing is kept, maximised and in front.
            EXPECT_EQ(vandrel::programGlobals().hostDrawingWindow, 1);
            EXPECT_EQ(control->get("WindowShowCommand"), Value(3));
            EXPECT_TRUE(names(page->LV_DATEIEN).contains(QString::fromUtf8(c.file)));
        }
        EXPECT_TRUE(messages.entries().isEmpty());
        project->EndWindow();
        settle();
        control->call("Quit");
        ASSERT_TRUE(bustest::waitFor([] { return !vandrel::CHKOLEOPEN(); }));
        control.reset();
        vandrel::acadState() = vandrel::AcadState();
        // The files made here are removed, so the next release creates them again; Bestand.dwg
        // stays.
        for (const char *made : {"ZEICHNG.DWG", "Neu.DWG", "klein.dwg", "plan.dxf.DWG"})
            QFile::remove(cad + QLatin1String(made));
    }
}

TEST_F(CommandsTest, ANewDrawingStartsFromTheTemplateUnlessIgnored)
{
    startHost("15");
    const QString templ = home + "vorlage.dwt";
    mainwindowtest::writeFile(templ, "x");
    // The template is named under Extras as ACAD-Prototyp.
    vexaclas::RegistryWrite(mainwindowtest::kCU, mainwindowtest::key("Extras"), QStringLiteral("ACAD-Prototyp"), Value(templ));
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        control->call("ClearJournal");
        // When ignore is set, clicking CHKB_PROTOTYP changes the template choice; the single
        // Documents.Add call must name the template only when it was not clicked.
        onDialog([ignore](vandrel::WDLGACADSTART &d) {
            d.setZEICHNUNGSNAME(ignore ? QStringLiteral("ohne") : QStringLiteral("mit"));
            if (ignore)
                d.ui.CHKB_PROTOTYP->click();
            d.ui.PB_OK->click();
        });
        page->PB_NEU();
        const QStringList made = strings(control->get("Journal")).filter(QStringLiteral("Documents.Add"));
        // Exactly one document creation per press.
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(made[0].contains(templ), !ignore) << made[0].toStdString();
    }
}

// With the host only registered, pressing the assignment button starts nothing. Once the host
// runs, the button sends one PD_MapAttach command with the escaped path.
TEST_F(CommandsTest, AttachingSendsTheDrawingButStartsNoHost)
{
    registerHost("15");
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    select(page, QStringLiteral("plan.dwg"));
    EXPECT_TRUE(page->PBZUORDNEN_->isEnabled());
    page->PBZUORDNEN_->click();
    EXPECT_FALSE(vandrel::CHKOLEOPEN());
    EXPECT_FALSE(attachControl());

    startHost("15");
    page->PBZUORDNEN_->click();
    // The path is escaped by the same rule as for opening.
    EXPECT_EQ(commands(), QStringList({"(PD_MapAttach " + lisp(cad + "plan.dwg") + ") "}));
    EXPECT_EQ(control->get("Visible"), Value(true));
    // The view stays what the user chose: a command is no view button.
    EXPECT_TRUE(vexaclas::RegistryReadString(mainwindowtest::kCU, mainwindowtest::key("Projektmanager\\Ansicht"),
                                             QStringLiteral("Zeichnungen"))
                    .isEmpty());
}

// For each case the load flag and the program name are written under Extras before Open is
// pressed; the module paths come from Zusatz-CADOverlay and Zusatz-CADRaster.
TEST_F(CommandsTest, TheRasterModuleOfTheNamedProgramIsLoadedFirst)
{
    startHost("15");
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    select(page, QStringLiteral("plan.dwg"));
    const struct {
        int load;
        const char *program;
        const char *loaded;  // nullptr: nothing loaded
    } cases[] = {
        {1, "Autodesk Raster Design", "/opt/raster/OVERLAY.ARX"},
        {1, "Tessel Raster", "/opt/raster/CADRASTER.ARX"},
        // Naming neither maker: no module, and nothing asked of the host.
        {1, "Sonstiges", nullptr},
        {0, "Autodesk Raster Design", nullptr},
    };
    const QString extras = mainwindowtest::key("Extras");
    // Both module paths are set for every case, so only the flag and the program name decide which
    // one, if any, is loaded.
    vexaclas::RegistryWrite(mainwindowtest::kCU, extras, "Zusatz-CADOverlay", Value("/opt/raster/OVERLAY.ARX"));
    vexaclas::RegistryWrite(mainwindowtest::kCU, extras, "Zusatz-CADRaster", Value("/opt/raster/CADRASTER.ARX"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        control->call("ClearJournal");
        vexaclas::RegistryWrite(mainwindowtest::kCU, extras, "Zusatz-Rasterladen", Value(c.load));
        vexaclas::RegistryWrite(mainwindowtest::kCU, extras, "Zusatz-Rasterprogramm", Value(QString::fromUtf8(c.program)));
        page->PB_BEARBEITEN();
        const QStringList journal = strings(control->get("Journal"));
        const QStringList loads = journal.filter(QStringLiteral("LoadArx"));
        if (c.loaded) {
            // Exactly one LoadArx entry, naming the module of the chosen program.
            ASSERT_EQ(loads.size(), 1);
            EXPECT_TRUE(loads[0].contains(QString::fromUtf8(c.loaded))) << loads[0].toStdString();
            // Before the host is shown with the drawing.
            EXPECT_LT(journal.indexOf(loads[0]), journal.indexOf(journal.filter("Visible put").value(0)));
        } else {
            EXPECT_TRUE(loads.isEmpty());
        }
        // Whether or not a module loads, the drawing is opened by the same single command.
        EXPECT_EQ(commands(), QStringList({"pd "}));
    }
}

TEST_F(CommandsTest, ErasingActsOnlyOnAListedSelectedFile)
{
    startHost("15");
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    page->rescan();
    // The register row count before erasing, compared again after the file is gone.
    const int rowsBefore = [] {
        tolvadb::dbZeichn reg;
        reg.Init();
        return int(reg.RecCount());
    }();
    ASSERT_GT(rowsBefore, 0);

    // Nothing chosen yet: nothing to name, nothing asked.
    page->PB_LOESCHEN();
    EXPECT_TRUE(messages.entries().isEmpty());

    // "Nein" keeps the file; the question's default is "Nein".
    select(page, QStringLiteral("plan.dwg"));
    // The next question will be answered No.
    messages.answer(platform::MessageAnswer::No);
    page->PB_LOESCHEN();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, "Zeichnung löschen");
    EXPECT_EQ(messages.entries()[0].text, "Wollen Sie die Zeichnung\r\n" + cad + "plan.dwg\r\nwirklich löschen?");
    EXPECT_EQ(messages.entries()[0].defaultButton, platform::MessageAnswer::No);
    EXPECT_TRUE(QFile::exists(cad + "plan.dwg"));

    // A file in use stays, and the reason is told.
    {
        // The file is opened and held in use, so the erase fails while the descriptor stays open.
        const int fd = ::open(platform::nativePath(cad + "plan.dwg").constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(platform::holdInUse(fd, false));
        messages.clear();
        messages.answer(platform::MessageAnswer::Yes);
        page->PB_LOESCHEN();
        ::close(fd);
        // Two messages: the Yes/No question, then the warning.
        ASSERT_EQ(messages.entries().size(), 2);
        EXPECT_EQ(messages.entries()[1].kind, platform::MessageKind::Warning);
        EXPECT_TRUE(messages.entries()[1].text.startsWith("Die Zeichnung\r\n" + cad + "plan.dwg\r\nkann nicht gelöscht werden:\r\n"));
        // The text must be longer than its fixed start, so a reason really follows it.
        EXPECT_GT(messages.entries()[1].text.size(), (QString("Die Zeichnung\r\n") + cad + "plan.dwg\r\nkann nicht gelöscht werden:\r\n").size());
        EXPECT_TRUE(QFile::exists(cad + "plan.dwg"));
        // After the failure the selection is kept.
        EXPECT_EQ(page->CSELNAME(), "plan.dwg");
    }

    // "Ja" erases it; the selection and the commands on it go with it.
    messages.clear();
    messages.answer(platform::MessageAnswer::Yes);
    page->PB_LOESCHEN();
    EXPECT_EQ(messages.entries().size(), 1);
    EXPECT_FALSE(QFile::exists(cad + "plan.dwg"));
    EXPECT_FALSE(names(page->LV_DATEIEN).contains("plan.dwg"));
    EXPECT_TRUE(page->CSELNAME().isEmpty());
    EXPECT_EQ(page->FTNAME->text(), "<Zeichnung wählen>");
    for (QPushButton *b : {page->PB_BEARBEITEN_, page->PBZUORDNEN_, page->PBFLAECHE_})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    {
        tolvadb::dbZeichn reg;
        reg.Init();
        // Erasing the file leaves the register's row count unchanged.
        EXPECT_EQ(int(reg.RecCount()), rowsBefore);  // the register keeps its rows
    }

    // Neither a second erase nor "Öffnen" acts on the erased file: the host
    // would create it anew.
    messages.clear();
    control->call("ClearJournal");
    // The selection went with the file, so a second erase asks nothing.
    page->PB_LOESCHEN();
    EXPECT_TRUE(messages.entries().isEmpty());
    // Open then warns instead of sending the erased name to the host.
    page->PB_BEARBEITEN();
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].text, "Bitte wählen Sie erste eine Zeichnung aus.");
    EXPECT_FALSE(QFile::exists(cad + "plan.dwg"));
    EXPECT_TRUE(commands().isEmpty());
}

// Beta's drawings folder is "relativ/", so the page lists nothing and none of the four commands
// shows a message, starts the host or marks a drawing as starting.
TEST_F(CommandsTest, APageWithoutAnAbsoluteDrawingsFolderDoesNothing)
{
    registerHost("15");
    TAB_ZEICHN *page = drawings(QStringLiteral("Beta"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->LV_DATEIEN->ItemCount(), 0);
    page->PB_BEARBEITEN();
    page->PB_NEU();  // no dialog: it would wait for an answer here
    page->PB_LOESCHEN();
    page->PBZUORDNEN();
    EXPECT_TRUE(messages.entries().isEmpty());
    // No command started the host.
    EXPECT_FALSE(vandrel::CHKOLEOPEN());
    EXPECT_FALSE(open("Beta")->drawingStarting());
}

TEST_F(CommandsTest, TheBalanceButtonOpensTheAreaTableOfTheDrawing)
{
    QStringList opened;
    QList<platform::gui::Window *> owners;
    vandrel::DrawingWindowFactory factory;
    // Records each requested file, with " oben" appended when onTop is set, and the owner. It
    // returns nullptr, so no window is made.
    factory.balance = [&](platform::gui::Window *owner, const QString &file, bool onTop) -> platform::gui::Window * {
        opened << file + (onTop ? " oben" : "");
        owners << owner;
        return nullptr;
    };
    // Installed for this test only and cleared at the end.
    vandrel::services().drawingWindows = factory;
    mainwindowtest::writeFile(cad + "Plan.DWG", "x");
    mainwindowtest::writeFile(root + "SACHDATEN/FL_Plan.DBF", "x");
    TAB_ZEICHN *page = drawings();
    ASSERT_TRUE(page);
    select(page, QStringLiteral("Plan.DWG"));
    ASSERT_TRUE(page->PBFLAECHE_->isEnabled());
    page->PBFLAECHE_->click();
    // Example: Plan.DWG maps to SACHDATEN/FL_Plan.DBF, with no " oben", so the table is not
    // requested on top.
    EXPECT_EQ(opened, QStringList({root + "SACHDATEN/FL_Plan.DBF"}));
    // An MDI child of the main window, as the project window is.
    EXPECT_EQ(owners, QList<platform::gui::Window *>({shell()}));

    // Files that have no balance table, though a file of the name made the
    // old way lies there: a drawing of another type, and one whose name holds
    // a backslash (no writer makes a table of such a name).
    const struct {
        const char *mask, *drawing, *file;
    } none[] = {{"*.DXF", "alt.dxf", "FL_alt.dxf"}, {"*.DWG", "a\\b.DWG", "FL_a\\b.DBF"}};
    // Each file is made and then selected with its type filter; the assignment button is enabled
    // but the balance button is not.
    for (const auto &c : none) {
        SCOPED_TRACE(c.drawing);
        mainwindowtest::writeFile(cad + QString::fromLatin1(c.drawing), "x");
        mainwindowtest::writeFile(root + "SACHDATEN/" + QString::fromLatin1(c.file), "x");
        chooseType(page, QString::fromLatin1(c.mask));
        select(page, QString::fromLatin1(c.drawing));
        EXPECT_TRUE(page->PBZUORDNEN_->isEnabled());
        EXPECT_FALSE(page->PBFLAECHE_->isEnabled());
    }
    // Clears the recording factory, so later tests do not use it.
    vandrel::services().drawingWindows = {};
}

}  // namespace
