// The drawings page between the user's clicks: its context menu and double
// click reach the page's commands only with a listed file; the selection
// outlives a rescan by name and goes with its file; rescans come when the
// page shows, its window is activated and the folder changes, one per burst.

#include "tests/vandrel/projects_drawings/drawingsfixture.h"

#include "platform/core/clock.h"
#include "vandrel/projects/pm_menu.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QAction>
#include <QMenu>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTreeView>
#include <QFileSystemWatcher>

#include <gtest/gtest.h>

namespace {

using namespace drawingstest;
using vandrel::PM_MENU;

// The page with its file commands recorded, each with the file it would act on.
class RecordingPage : public TAB_ZEICHN {
public:
    using TAB_ZEICHN::TAB_ZEICHN;
    void PB_BEARBEITEN() override { calls << QStringLiteral("PB_BEARBEITEN ") + selectedFile(); }
    void PB_NEU() override { calls << QStringLiteral("PB_NEU"); }
    void PB_LOESCHEN() override { calls << QStringLiteral("PB_LOESCHEN ") + selectedFile(); }
    QStringList calls;
};

class DrawingsUseTest : public DrawingsPageTest {
protected:
    TAB_ZEICHN *makePage(platform::gui::Window *owner) override { return new RecordingPage(owner); }
    RecordingPage *recording(vandrel::WDTAPM *w) { return dynamic_cast<RecordingPage *>(drawings(w)); }
    // Shows the program and the drawings tab.
    RecordingPage *shown(vandrel::WDTAPM *w)
    {
        shell()->widget()->show();
        w->tabs()->SelectTab(Symbol("ZEICHNUNGEN"));
        RecordingPage *page = recording(w);
        EXPECT_TRUE(page && page->isVisible());
        return page;
    }
    // Project Alpha's page after plan.dwg was saved on each of the days.
    RecordingPage *planSavedOn(const QList<QDate> &days)
    {
        RecordingPage *page = recording(open("Alpha"));
        for (const QDate &day : days) {
            setDate(cad(root, "plan.dwg"), QDateTime(day, QTime(8, 0, 0)));
            if (page)
                page->rescan();
        }
        return page;
    }
    static QString cad(const QString &root, const char *name) { return root + QStringLiteral("CAD/") + QString::fromUtf8(name); }
};

TEST_F(DrawingsUseTest, TheContextMenuOfTheFileList)
{
    RecordingPage *page = recording(open("Alpha"));
    ASSERT_NE(page, nullptr);
    PM_MENU *menu = page->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(page->LV_DATEIEN->ContextMenu(), menu);
    ASSERT_EQ(menu->TopLevelPopups().size(), 1);
    QMenu *popup = menu->GetPopup(16504);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), "X");
    QStringList shown;
    for (const QAction *a : popup->actions())
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(shown, QStringList({"&Bearbeiten", "-", "&Neu...", "-", "&Löschen...", "-", "&Ansicht"}));
    QStringList views;
    for (const QAction *a : menu->GetPopup(16511)->actions())
        views << a->text();
    EXPECT_EQ(views, QStringList({"&Große Symbole", "&Kleine Symbole", "&Liste", "&Details"}));

    const struct {
        int id;
        const char *name;
    } items[] = {{16505, "PB_BEARBEITEN"}, {16507, "PB_NEU"},   {16509, "PB_LOESCHEN"}, {16512, "VIEWICONS"},
                 {16513, "VIEWSMALLICONS"}, {16514, "VIEWLIST"}, {16515, "VIEWDETAIL"}};
    for (const auto &i : items) {
        SCOPED_TRACE(i.name);
        ASSERT_NE(menu->GetItem(i.id), nullptr);
        EXPECT_EQ(menu->GetItem(i.id)->objectName(), i.name);
        EXPECT_TRUE(menu->IsItemEnabled(i.id));
    }

    // The views through the menu, as the view buttons show them.
    const struct {
        int id;
        QRadioButton *TAB_ZEICHN::*button;
        ListView::Mode mode;
    } viewCases[] = {
        {16514, &TAB_ZEICHN::RB_LISTE, ListView::Mode::List},
        {16512, &TAB_ZEICHN::RB_GROSS, ListView::Mode::Icon},
        {16513, &TAB_ZEICHN::RB_KLEIN, ListView::Mode::SmallIcon},
        {16515, &TAB_ZEICHN::RB_DETAIL, ListView::Mode::Report},
    };
    for (const auto &c : viewCases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(menu->RunCommand(c.id));
        EXPECT_EQ(page->LV_DATEIEN->CurrentView(), c.mode);
        EXPECT_TRUE((page->*c.button)->isChecked());
    }
    EXPECT_TRUE(page->calls.isEmpty());
}

TEST_F(DrawingsUseTest, MenuAndDoubleClickActOnlyOnAListedSelectedFile)
{
    RecordingPage *page = recording(open("Alpha"));
    ASSERT_NE(page, nullptr);
    PM_MENU *menu = page->contextMenu();
    const auto run = [&](int id) {
        page->calls.clear();
        menu->RunCommand(id);
        return page->calls;
    };

    // Nothing ever selected: only "&Neu..." has something to do.
    EXPECT_EQ(run(PM_MENU::kBearbeiten), QStringList());
    EXPECT_EQ(run(PM_MENU::kLoeschen), QStringList());
    EXPECT_EQ(run(PM_MENU::kNeu), QStringList({"PB_NEU"}));
    page->calls.clear();
    doubleClick(page, page->LV_DATEIEN, nullptr);
    EXPECT_EQ(page->calls, QStringList());

    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    EXPECT_EQ(run(PM_MENU::kBearbeiten), QStringList({"PB_BEARBEITEN plan.dwg"}));
    EXPECT_EQ(run(PM_MENU::kLoeschen), QStringList({"PB_LOESCHEN plan.dwg"}));

    // A click on an empty part keeps the selected drawing for the menu.
    click(page, page->LV_DATEIEN, nullptr);
    EXPECT_EQ(run(PM_MENU::kBearbeiten), QStringList({"PB_BEARBEITEN plan.dwg"}));

    // A double click opens the file under the mouse; on an empty part or in
    // the date list it does nothing.
    page->calls.clear();
    doubleClick(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "B-Plan 12.DWG"));
    EXPECT_EQ(page->calls, QStringList({"PB_BEARBEITEN B-Plan 12.DWG"}));
    EXPECT_EQ(page->CSELNAME(), "B-Plan 12.DWG");
    EXPECT_TRUE(page->PB_BEARBEITEN_->isEnabled());
    page->calls.clear();
    doubleClick(page, page->LV_DATEIEN, nullptr);
    page->rescan();
    ASSERT_GT(page->LVDATUM->ItemCount(), 0);
    doubleClick(page, page->LVDATUM, page->LVDATUM->GetItem(1));
    EXPECT_EQ(page->calls, QStringList());

    // Once the file is gone neither names it.
    ASSERT_TRUE(QFile::remove(cad(root, "B-Plan 12.DWG")));
    page->rescan();
    EXPECT_EQ(run(PM_MENU::kBearbeiten), QStringList());
    EXPECT_EQ(run(PM_MENU::kLoeschen), QStringList());
}

TEST_F(DrawingsUseTest, TheMouseOverTheListReachesMenuAndCommand)
{
    RecordingPage *page = shown(open("Alpha"));
    ASSERT_NE(page, nullptr);
    page->VIEWDETAIL();
    QTreeView *view = page->LV_DATEIEN->reportView();
    const QRect plan = view->visualRect(view->model()->index(1, 0));
    ASSERT_TRUE(plan.isValid());

    // A right click opens the context menu where the mouse is.
    QContextMenuEvent right(QContextMenuEvent::Mouse, plan.center(), view->viewport()->mapToGlobal(plan.center()));
    QCoreApplication::sendEvent(view->viewport(), &right);
    QMenu *popup = page->contextMenu()->GetPopup(PM_MENU::kPopup);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();

    // A double click on a file opens it; below the files nothing happens.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, plan.center());
    EXPECT_EQ(page->calls, QStringList({"PB_BEARBEITEN plan.dwg"}));
    page->calls.clear();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(plan.center().x(), view->viewport()->height() - 3));
    EXPECT_EQ(page->calls, QStringList());
}

TEST_F(DrawingsUseTest, TheSelectionOutlivesARescanByNameAndGoesWithItsFile)
{
    write(root + QStringLiteral("SACHDATEN/FL_plan.DBF"), 1);
    RecordingPage *page = recording(open("Alpha"));
    ASSERT_NE(page, nullptr);
    page->rescan();
    press(page, page->CHKVORANSICHT);

    // Kept: the file is still listed, whatever else came and went.
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    write(cad(root, "aaa.dwg"), 1);
    ASSERT_TRUE(QFile::remove(cad(root, "B-Plan 12.DWG")));
    page->rescan();
    ASSERT_NE(page->SELECTEDITEM(), nullptr);
    EXPECT_EQ(page->SELECTEDITEM()->GetText(Symbol("Name")), "plan.dwg");
    EXPECT_EQ(page->LV_DATEIEN->SelectedItem(), page->SELECTEDITEM());
    EXPECT_EQ(page->selectedFile(), "plan.dwg");
    EXPECT_TRUE(page->PB_BEARBEITEN_->isEnabled());
    EXPECT_EQ(page->LVDATUM->ItemCount(), 1);

    // Cleared once the list no longer holds it.
    const struct {
        const char *how;
        std::function<void()> act;
    } cases[] = {
        {"erased", [&] { QFile::remove(cad(root, "plan.dwg")); }},
        {"renamed", [&] { QFile::rename(cad(root, "plan.dwg"), cad(root, "plan2.dwg")); }},
        {"another type listed", [&] { chooseType(page, QStringLiteral("*.DXF")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        chooseType(page, QStringLiteral("*.DWG"));
        write(cad(root, "plan.dwg"), 1);
        page->rescan();
        click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
        press(page, page->RDBGESAMT);
        ASSERT_FALSE(page->ZINFO->isReadOnly());
        ASSERT_TRUE(page->PBFLAECHE_->isEnabled());
        c.act();
        page->rescan();
        EXPECT_EQ(page->SELECTEDITEM(), nullptr);
        EXPECT_EQ(page->selectedFile(), "");
        EXPECT_EQ(page->CSELNAME(), "");
        EXPECT_EQ(page->FTNAME->text(), "<Zeichnung wählen>");
        EXPECT_EQ(page->LV_DATEIEN->SelectedItem(), nullptr);
        for (QPushButton *b : {page->PB_BEARBEITEN_, page->PBZUORDNEN_, page->PBFLAECHE_})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_EQ(page->LVDATUM->ItemCount(), 0);
        EXPECT_EQ(page->NGESAMTSATZ(), 0);
        EXPECT_TRUE(page->ZINFO->isReadOnly());
        EXPECT_TRUE(page->OCXPREVIEW->DwgName().isEmpty());
    }
}

TEST_F(DrawingsUseTest, ARescanLeavesTheFocusInTheNoteEdit)
{
    RecordingPage *page = shown(open("Alpha"));
    ASSERT_NE(page, nullptr);
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    press(page, page->RDBGESAMT);
    const long whole = page->NGESAMTSATZ();
    page->ZINFO->setFocus();
    page->ZINFO->setPlainText(QStringLiteral("Stand vom Mai"));
    QTextCursor cursor = page->ZINFO->textCursor();
    cursor.setPosition(5);
    page->ZINFO->setTextCursor(cursor);
    page->rescan();
    EXPECT_EQ(page->window()->focusWidget(), page->ZINFO);
    // The note goes on where it was.
    EXPECT_EQ(page->registerServer()->RecNo(), whole);
    EXPECT_FALSE(page->ZINFO->isReadOnly());
    EXPECT_EQ(page->ZINFO->toPlainText(), "Stand vom Mai");
    EXPECT_EQ(page->ZINFO->textCursor().position(), 5);
    // Unless the drawing went away meanwhile.
    ASSERT_TRUE(QFile::remove(cad(root, "plan.dwg")));
    page->rescan();
    EXPECT_TRUE(page->ZINFO->isReadOnly());
    EXPECT_TRUE(page->registerServer()->EoF());
    write(cad(root, "plan.dwg"), 1);
    page->rescan();
    // Anywhere else the rescan puts the focus on the file list.
    page->CB_TYP->setFocus();
    page->rescan();
    EXPECT_EQ(page->window()->focusWidget(), page->LV_DATEIEN);
}

TEST_F(DrawingsUseTest, ActivationAndFolderChangesRescanOnceAfterAQuietMoment)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    vandrel::WDTAPM *w = open("Alpha");
    ASSERT_NE(w, nullptr);
    RecordingPage *page = recording(w);
    ASSERT_NE(page, nullptr);

    // A hidden page waits for its show.
    ASSERT_FALSE(page->isVisible());
    page->requestRescan();
    EXPECT_FALSE(page->HasTimer(TAB_ZEICHN::kRescanTimer));

    ASSERT_EQ(shown(w), page);
    EXPECT_EQ(names(page->LV_DATEIEN), QStringList({"B-Plan 12.DWG", "plan.dwg"}));
    const auto step = [&](std::chrono::milliseconds d) {
        clock.advance(d);
        platform::gui::runDueWindowTimers();
        return names(page->LV_DATEIEN);
    };
    const QStringList before{"B-Plan 12.DWG", "plan.dwg"};
    const QStringList after{"B-Plan 12.DWG", "neu.dwg", "plan.dwg"};

    // The program's window comes back to the front, then the project window.
    write(cad(root, "neu.dwg"), 1);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(page, &activate);
    EXPECT_TRUE(page->HasTimer(TAB_ZEICHN::kRescanTimer));
    EXPECT_EQ(step(TAB_ZEICHN::kRescanDelay - std::chrono::milliseconds(50)), before);
    page->requestRescan();
    EXPECT_EQ(step(TAB_ZEICHN::kRescanDelay - std::chrono::milliseconds(50)), before);
    EXPECT_EQ(step(std::chrono::milliseconds(50)), after);
    EXPECT_FALSE(page->HasTimer(TAB_ZEICHN::kRescanTimer));

    // The folder is watched, and the selected drawing, which a save in place
    // changes without touching the folder.
    QFileSystemWatcher *watcher = page->watcher();
    EXPECT_EQ(watcher->directories(), QStringList({root + QStringLiteral("CAD/")}));
    EXPECT_TRUE(watcher->files().isEmpty());
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    EXPECT_EQ(watcher->files(), QStringList({cad(root, "plan.dwg")}));

    QSignalSpy changed(watcher, &QFileSystemWatcher::directoryChanged);
    ASSERT_TRUE(QFile::remove(cad(root, "neu.dwg")));
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(page->HasTimer(TAB_ZEICHN::kRescanTimer));
    EXPECT_EQ(step(TAB_ZEICHN::kRescanDelay), before);
    EXPECT_EQ(page->CSELNAME(), "plan.dwg");
}

TEST_F(DrawingsUseTest, TheDateListShowsWhetherADateHasANote)
{
    RecordingPage *page = planSavedOn({QDate(2026, 5, 4), QDate(2026, 5, 6)});
    ASSERT_NE(page, nullptr);
    const auto dateItem = [&](const char *date) -> platform::gui::ListViewItem * {
        for (int i = 1; i <= page->LVDATUM->ItemCount(); ++i)
            if (page->LVDATUM->GetItem(i)->GetText(Symbol("Z_Datum")) == QLatin1String(date))
                return page->LVDATUM->GetItem(i);
        return nullptr;
    };
    const auto noteOn = [&](const char *date, const QString &note) {
        click(page, page->LVDATUM, dateItem(date));
        page->ZINFO->setPlainText(note);
        // Choosing the drawing again refills the list from the register.
        click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    };
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    press(page, page->RDBDETAIL);
    ASSERT_EQ(page->LVDATUM->ItemCount(), 2);
    noteOn("04.05.2026", QStringLiteral("  \n "));  // blanks are no note
    noteOn("06.05.2026", QStringLiteral("geprüft"));
    platform::gui::ListViewItem *without = dateItem("04.05.2026");
    platform::gui::ListViewItem *with = dateItem("06.05.2026");
    ASSERT_TRUE(without && with);
    EXPECT_EQ(without->ImageIndex(), 2);
    EXPECT_EQ(with->ImageIndex(), 1);
    // The record numbers stay hidden after the columns were sized.
    EXPECT_EQ(page->LVDATUM->GetColumn(Symbol("Z_Satz"))->Width(), 0);
    EXPECT_TRUE(page->LVDATUM->reportView()->isColumnHidden(1));
    // The list has the two pictures, and they differ.
    const auto picture = [&](platform::gui::ListViewItem *item) {
        QAbstractItemModel *model = page->LVDATUM->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (page->LVDATUM->GetItem(row + 1) == item)
                return model->data(model->index(row, 0), Qt::DecorationRole).value<QIcon>();
        return QIcon();
    };
    ASSERT_FALSE(picture(without).isNull());
    ASSERT_FALSE(picture(with).isNull());
    EXPECT_NE(picture(without).pixmap(16).toImage(), picture(with).pixmap(16).toImage());
}

TEST_F(DrawingsUseTest, WhichNoteADateClickShowsInEachNoteMode)
{
    RecordingPage *page = planSavedOn({QDate(2026, 5, 4)});
    ASSERT_NE(page, nullptr);
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    const long whole = page->NGESAMTSATZ();
    ASSERT_GT(whole, 0);
    ASSERT_EQ(page->LVDATUM->ItemCount(), 1);
    const long dated = page->LVDATUM->GetItem(1)->GetText(Symbol("Z_Satz")).toLong();
    tolvadb::dbZeichn *reg = page->registerServer();

    // Mode 0 (no "Detailinfo" stored) and 2 show the general note, 1 the date's.
    const struct {
        int mode;
        long record;
    } cases[] = {{0, whole}, {1, dated}, {2, whole}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        page->RBGDETAIL->setExclusive(false);
        for (QAbstractButton *b : page->RBGDETAIL->buttons())
            b->setChecked(false);
        page->RBGDETAIL->setExclusive(true);
        if (c.mode)
            press(page, c.mode == 1 ? static_cast<QAbstractButton *>(page->RDBDETAIL) : page->RDBGESAMT);
        else
            page->ButtonClick({page, page->RDBDETAIL, Symbol("RDBDETAIL")});
        EXPECT_EQ(page->NDETAIL(), c.mode);
        // Selecting the drawing shows a note only in mode 2.
        click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
        EXPECT_EQ(reg->EoF(), c.mode != 2);
        click(page, page->LVDATUM, page->LVDATUM->GetItem(1));
        EXPECT_EQ(reg->RecNo(), c.record);
        EXPECT_FALSE(page->ZINFO->isReadOnly());
    }
}

}  // namespace

