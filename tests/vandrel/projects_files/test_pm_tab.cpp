// The file pages as the project window builds them: properties, columns,
// masks, the settings kept per page, listing, selection and the rule that a
// page without an absolute folder lists nothing.

#include "tests/vandrel/projects_files/filesfixture.h"

#include "platform/core/clock.h"

#include <QFileSystemWatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace filestest;

// Each of the five pages must exist as a PM_TAB under its tab name, with its own display name, a
// folder below the project root and an icon index. Each starts with no start file, "Öffnen"
// disabled, "Neu" enabled, large icons, and the same five column captions.
TEST_F(FilePagesTest, TheFiveFilePagesAreRealPagesWithTheirNamesFoldersAndColumns)
{
    vandrel::WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    const struct {
        const char *tab, *name, *folder;
        int icon;
    } pages[] = {
        {"RASTER", "Rasterdaten", "RASTER/", 2},   {"SACHDATEN", "Sachdaten", "SACHDATEN/", 4},
        {"TEXTE", "Texte", "TEXTE/", 2},           {"TABELLEN", "Tabellen", "TABELLEN/", 3},
        {"MULTIMEDIA", "Multimedia", "MULTIMEDIA/", 5},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.tab);
        PM_TAB *page = filePage(w, p.tab);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->NAME(), p.name);
        EXPECT_EQ(page->PFAD(), root + QString::fromLatin1(p.folder));
        EXPECT_EQ(page->ICONINDEX(), p.icon);
        EXPECT_TRUE(page->STARTDATEI().isEmpty());
        EXPECT_FALSE(page->ui.PB_BEARBEITEN->isEnabled());
        EXPECT_TRUE(page->ui.PB_NEU->isEnabled());
        EXPECT_TRUE(page->ui.RB_GROSS->isChecked());
        EXPECT_EQ(page->ui.LV_DATEIEN->CurrentView(), ListView::Mode::Icon);
        EXPECT_EQ(page->ui.LV_DATEIEN->SavedCaptions(),
                  QStringList({"Name", "Größe", "Geändert am", "Geändert um", ""}));
    }

    PM_TAB *page = filePage(w);
    const struct {
        const char *name;
        int width;
        Qt::Alignment align;
    } columns[] = {{"Name", 25, Qt::AlignLeft},
                   {"Groesse", 10, Qt::AlignRight},
                   {"Datum", 10, Qt::AlignRight},
                   {"Uhrzeit", 10, Qt::AlignRight},
                   {"Dummy", 1, Qt::AlignLeft}};
    for (const auto &c : columns) {
        SCOPED_TRACE(c.name);
        const auto *column = page->ui.LV_DATEIEN->GetColumn(Symbol(c.name));
        ASSERT_NE(column, nullptr);
        // Vertical alignment bits are masked off, so only the horizontal alignment is compared:
        // left for Name and Dummy, right for size, date and time.
        EXPECT_EQ(column->Alignment() & Qt::AlignHorizontal_Mask, c.align);
    }
    EXPECT_EQ(page->ui.LV_DATEIEN->ColumnCount(), 5);

    // The 34 masks, shown sorted.
    QStringList masks;
    for (int i = 0; i < page->ui.CB_TYP->count(); ++i)
        masks << page->ui.CB_TYP->itemText(i);
    EXPECT_EQ(masks.size(), 34);
    // The combo box must hold exactly the masks of kMasks in sorted order; the count is checked on
    // both sides.
    QStringList sorted = PM_TAB::kMasks;
    sorted.sort();
    EXPECT_EQ(masks, sorted);
    EXPECT_EQ(PM_TAB::kMasks.size(), 34);
}

// Before its first show the page uses the host's mask. On show it reads the Dateityp and Ansicht
// values stored under its own name "Texte"; the value stored under "Tabellen" has no effect.
TEST_F(FilePagesTest, ShowingRestoresTheStoredMaskAndViewOfThePage)
{
    vandrel::WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    PM_TAB *page = filePage(w);
    ASSERT_NE(page, nullptr);
    // The host's mask lists the documents until the page is first shown.
    EXPECT_EQ(page->TYP(), "*.DOC");
    EXPECT_EQ(names(page->ui.LV_DATEIEN), QStringList({"bericht.doc"}));
    store("Dateityp", "Texte", "*.TXT");
    store("Ansicht", "Texte", "RB_LISTE");
    store("Dateityp", "Tabellen", "*.WK?");  // another page's value is not this one's
    shell()->widget()->show();
    // Selecting the tab makes the page visible, and that first show performs the restore.
    ASSERT_TRUE(w->tabs()->SelectTab(Symbol("TEXTE")));
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(page->TYP(), "*.TXT");
    EXPECT_EQ(page->ui.CB_TYP->currentText(), "*.TXT");
    EXPECT_EQ(names(page->ui.LV_DATEIEN), QStringList({"brief.txt", "Notiz.TXT"}));
    EXPECT_EQ(page->ui.LV_DATEIEN->CurrentView(), ListView::Mode::List);
    EXPECT_TRUE(page->ui.RB_LISTE->isChecked());

    // Tracing the cases: no value or only blanks gives "*.*". "rb_klein" still selects small
    // icons, so view names match regardless of case. Both "RB_KEINE" and an empty name leave the
    // previous view, small icons, in place.
    const struct {
        const char *mask;  // nullptr: no value
        const char *view;
        const char *shownMask;
        ListView::Mode shownView;
    } cases[] = {
        {"*.WK?", "RB_DETAIL", "*.WK?", ListView::Mode::Report},
        {nullptr, "rb_klein", "*.*", ListView::Mode::SmallIcon},
        {"   ", "RB_KEINE", "*.*", ListView::Mode::SmallIcon},  // unknown view: unchanged
        {"", "", "*.*", ListView::Mode::SmallIcon},
        {"*.DOC", "RB_GROSS", "*.DOC", ListView::Mode::Icon},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask ? c.mask : "(none)");
        // The value is removed first so that a case without a mask really has none, rather than
        // inheriting the previous case's.
        unstore("Dateityp", QStringLiteral("Texte"));
        if (c.mask)
            store("Dateityp", "Texte", QString::fromLatin1(c.mask));
        store("Ansicht", "Texte", QString::fromLatin1(c.view));
        // Hiding and showing again makes the page read the stored values anew.
        page->hide();
        page->show();
        EXPECT_EQ(page->TYP(), c.shownMask);
        EXPECT_EQ(page->ui.CB_TYP->currentText(), c.shownMask);
        EXPECT_EQ(page->ui.LV_DATEIEN->CurrentView(), c.shownView);
    }
}

// Masks match without regard to case: "*.TXT" takes brief.txt and Notiz.TXT, "*.WK?" takes wk1,
// WK3 and wks, "*.*" takes all six files, and "*.AVI" takes none. Each choice is stored under
// Dateityp for "Texte" only.
TEST_F(FilePagesTest, MasksListFilesWithoutCaseAndAreKeptPerPage)
{
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    const struct {
        const char *mask;
        QStringList listed;
    } cases[] = {
        {"*.TXT", {"brief.txt", "Notiz.TXT"}},
        {"*.WK?", {"alt.wks", "TAB.WK3", "tabelle.wk1"}},
        {"*.WKS", {"alt.wks"}},
        {"*.AVI", {}},
        {"*.*", {"alt.wks", "bericht.doc", "brief.txt", "Notiz.TXT", "TAB.WK3", "tabelle.wk1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        chooseType(page, QString::fromLatin1(c.mask));
        EXPECT_EQ(page->TYP(), c.mask);
        QStringList listed = names(page->ui.LV_DATEIEN);
        QStringList expected = c.listed;
        // Both lists are sorted the same way, so only which files are listed is compared, not
        // their order.
        listed.sort(Qt::CaseInsensitive);
        expected.sort(Qt::CaseInsensitive);
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(stored("Dateityp", "Texte"), c.mask);
    }
    EXPECT_TRUE(stored("Dateityp", "Tabellen").isEmpty());
    // The item image is the page's.
    EXPECT_EQ(page->ui.LV_DATEIEN->GetItem(1)->ImageIndex(), 2);

    // The view buttons write their name under the page's name.
    page->ui.RB_DETAIL->setChecked(true);
    // The radio button is checked first and the click then passed to the page by hand, as the
    // control would report it.
    page->ButtonClick({page, page->ui.RB_DETAIL, Symbol("RB_DETAIL")});
    EXPECT_EQ(page->ui.LV_DATEIEN->CurrentView(), ListView::Mode::Report);
    EXPECT_EQ(stored("Ansicht", "Texte"), "RB_DETAIL");
}

// The selection outlives a click on an empty part of the list. A double click selects and opens
// the file. A start file takes precedence once and is then cleared, and closing the page drops the
// selection.
TEST_F(FilePagesTest, SelectionDoubleClickAndStartFile)
{
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    chooseType(page, QStringLiteral("*.TXT"));
    platform::gui::ListViewItem *brief = itemNamed(page, QStringLiteral("brief.txt"));
    ASSERT_NE(brief, nullptr);

    // Nothing selected: a double click on an empty part and "Öffnen" do nothing.
    doubleClick(page, nullptr);
    // With nothing selected and no start file, "Öffnen" has nothing to open.
    page->PB_BEARBEITEN();
    EXPECT_TRUE(opened.isEmpty());

    click(page, brief);
    EXPECT_EQ(page->SELECTEDITEM(), brief);
    EXPECT_TRUE(page->ui.PB_BEARBEITEN->isEnabled());
    // An empty part disables "Öffnen" but keeps the file.
    click(page, nullptr);
    EXPECT_FALSE(page->ui.PB_BEARBEITEN->isEnabled());
    EXPECT_EQ(page->SELECTEDITEM(), brief);
    // Even with a kept selection, a double click on an empty part opens nothing.
    doubleClick(page, nullptr);
    EXPECT_TRUE(opened.isEmpty());

    // A double click on a file selects and opens it.
    platform::gui::ListViewItem *notiz = itemNamed(page, QStringLiteral("Notiz.TXT"));
    doubleClick(page, notiz);
    EXPECT_EQ(page->SELECTEDITEM(), notiz);
    EXPECT_TRUE(page->ui.PB_BEARBEITEN->isEnabled());
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(texts + "Notiz.TXT")}));

    // The start file comes first, once, spelt as the folder spells it; a
    // name that leaves the folder opens nothing.
    const struct {
        const char *start;
        const char *opens;  // nullptr: nothing
    } cases[] = {
        {"BRIEF.TXT", "brief.txt"},
        {"  neu.txt ", "neu.txt"},  // not checked for existence
        {"../geheim.txt", nullptr},
        {"/etc/passwd", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        opened.clear();
        page->setSTARTDATEI(QString::fromLatin1(c.start));
        page->PB_BEARBEITEN();
        EXPECT_TRUE(page->STARTDATEI().isEmpty());
        EXPECT_EQ(opened, c.opens ? QList<QUrl>({QUrl::fromLocalFile(texts + c.opens)}) : QList<QUrl>());
    }
    // Without a start file the selection is opened again.
    opened.clear();
    // Once the start file is used up, "Öffnen" falls back to the selected Notiz.TXT.
    page->PB_BEARBEITEN();
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(texts + "Notiz.TXT")}));

    // Closing forgets the selection.
    page->Close();
    EXPECT_EQ(page->SELECTEDITEM(), nullptr);
}

TEST_F(FilePagesTest, TheProjectWindowOpensAStartFileOnItsTab)
{
    // Opening the window with a tab and a start file opens that file once, without a further call,
    // and leaves the start file cleared.
    vandrel::WDTAPM *w = open("Alpha", "TEXTE", Value("brief.txt"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(texts + "brief.txt")}));
    EXPECT_TRUE(filePage(w)->STARTDATEI().isEmpty());
}

// The page's folder is set to empty, blank or relative values while the working directory holds
// the six files. Listing finds nothing, and opening, "Neu" and erasing neither act nor show a
// message. All six files remain.
TEST_F(FilePagesTest, WithoutAnAbsoluteFolderThePageListsNothingAndItsCommandsDoNothing)
{
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    chooseType(page, QStringLiteral("*.*"));
    ASSERT_FALSE(names(page->ui.LV_DATEIEN).isEmpty());
    // The work folder holds files that an empty or relative folder would name.
    const QString before = QDir::currentPath();
    // The working directory is the texts folder, so resolving a relative folder against it would
    // find the files.
    ASSERT_TRUE(QDir::setCurrent(texts));
    for (const char *folder : {"", "   ", "TEXTE/", "./"}) {
        SCOPED_TRACE(folder);
        page->setPFAD(QString::fromLatin1(folder));
        page->CREATELISTVIEWITEMS();
        EXPECT_EQ(page->ui.LV_DATEIEN->ItemCount(), 0);
        page->setSTARTDATEI(QStringLiteral("brief.txt"));
        page->PB_BEARBEITEN();
        page->PB_NEU();
        page->PB_LOESCHEN();
    }
    QDir::setCurrent(before);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(folderEntries().size(), 6);
}

// A fake clock drives the rescan timer. A hidden page arms no timer. Once shown, activation and a
// change in the watched folder each arm it, and the list changes only once the full delay has
// passed. The timer does not arm itself again after it fires.
TEST_F(FilePagesTest, ShowingActivationAndFolderChangesRescanAfterAQuietMoment)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    vandrel::WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    PM_TAB *page = filePage(w);
    ASSERT_NE(page, nullptr);
    store("Dateityp", "Texte", "*.TXT");
    // A hidden page waits for its show.
    page->requestRescan();
    EXPECT_FALSE(page->HasTimer(PM_TAB::kRescanTimer));
    shell()->widget()->show();
    ASSERT_TRUE(w->tabs()->SelectTab(Symbol("TEXTE")));
    const QStringList before{"brief.txt", "Notiz.TXT"};
    EXPECT_EQ(names(page->ui.LV_DATEIEN), before);
    // Moves the fake clock on, runs the window timers that are now due, and returns the list as it
    // then stands.
    const auto step = [&](std::chrono::milliseconds d) {
        clock.advance(d);
        platform::gui::runDueWindowTimers();
        return names(page->ui.LV_DATEIEN);
    };

    // Back from the program with a new text: one rescan after the delay.
    write(texts + "neu.txt", 1);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(page, &activate);
    EXPECT_TRUE(page->HasTimer(PM_TAB::kRescanTimer));
    // With 50 ms of the delay still to go, neo.txt is not yet listed; the last 50 ms bring the
    // rescan.
    EXPECT_EQ(step(PM_TAB::kRescanDelay - std::chrono::milliseconds(50)), before);
    EXPECT_EQ(step(std::chrono::milliseconds(50)), QStringList({"brief.txt", "neu.txt", "Notiz.TXT"}));
    EXPECT_FALSE(page->HasTimer(PM_TAB::kRescanTimer));

    // The folder is watched.
    EXPECT_EQ(page->watcher()->directories(), QStringList({texts}));
    // The change signal comes from the real file system, so the test waits up to ten seconds for
    // it before checking the timer.
    QSignalSpy changed(page->watcher(), &QFileSystemWatcher::directoryChanged);
    ASSERT_TRUE(QFile::remove(texts + "neu.txt"));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(page->HasTimer(PM_TAB::kRescanTimer));
    // After the full delay the removed file is gone from the list again.
    EXPECT_EQ(step(PM_TAB::kRescanDelay), before);
}

// Each menu command runs the page's own command: "Bearbeiten" opens the selection, "Neu" starts a
// program in the page's folder, and "Liste" switches the view and its radio button.
TEST_F(FilePagesTest, TheContextMenuReachesThePagesCommands)
{
    PM_TAB *page = filePage(open("Alpha"));
    ASSERT_NE(page, nullptr);
    chooseType(page, QStringLiteral("*.TXT"));
    vandrel::PM_MENU *menu = page->contextMenu();
    ASSERT_NE(menu, nullptr);
    // Nothing selected: "&Bearbeiten" has nothing to open.
    menu->RunCommand(vandrel::PM_MENU::kBearbeiten);
    EXPECT_TRUE(opened.isEmpty());
    click(page, itemNamed(page, QStringLiteral("brief.txt")));
    menu->RunCommand(vandrel::PM_MENU::kBearbeiten);
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(texts + "brief.txt")}));
    menu->RunCommand(vandrel::PM_MENU::kNeu);
    ASSERT_EQ(started.size(), 1);
    // Element 1 of a recorded start is its working folder.
    EXPECT_EQ(started[0].value(1), texts);
    menu->RunCommand(vandrel::PM_MENU::kListe);
    EXPECT_EQ(page->ui.LV_DATEIEN->CurrentView(), ListView::Mode::List);
    EXPECT_TRUE(page->ui.RB_LISTE->isChecked());
}

}  // namespace
