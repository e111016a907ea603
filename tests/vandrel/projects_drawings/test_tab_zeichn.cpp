// The drawings page as the project window builds it: registered under its
// class name, its columns, properties and the listing of the drawings folder.

#include "tests/vandrel/projects_drawings/drawingsfixture.h"
#include "tests/vandrel/support/appendsnapshot.h"
#include "tests/platform/core/flock_peer.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

using namespace drawingstest;

TEST_F(DrawingsPageTest, TheProjectWindowShowsTheRealPageWithItsColumnsAndProperties)
{
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->PFAD(), root + QStringLiteral("CAD/"));
    EXPECT_EQ(page->TYP(), "*.DWG");
    EXPECT_EQ(page->CB_TYP->currentText(), "*.DWG");
    EXPECT_EQ(page->ICONINDEX(), 1);
    EXPECT_EQ(page->attributeFolder(), root + QStringLiteral("SACHDATEN/"));
    EXPECT_TRUE(page->STARTDATEI().isEmpty());
    EXPECT_NE(page->registerServer(), nullptr);
    EXPECT_TRUE(page->OCXPREVIEW->IsEmbedded());
    EXPECT_TRUE(page->OCXPREVIEW->AllowScale());

    const struct {
        const vexaclas::MyListView *list;
        const char *name, *caption;
        Qt::Alignment align;
    } columns[] = {
        {page->LV_DATEIEN, "Name", "Name", Qt::AlignLeft},
        {page->LV_DATEIEN, "Groesse", "Größe", Qt::AlignRight},
        {page->LV_DATEIEN, "Datum", "Geändert am", Qt::AlignRight},
        {page->LV_DATEIEN, "Uhrzeit", "Geändert um", Qt::AlignRight},
        {page->LVDATUM, "Z_Datum", "Änderung vom", Qt::AlignLeft},
        {page->LVDATUM, "Z_Satz", "", Qt::AlignLeft},
    };
    for (const auto &c : columns) {
        SCOPED_TRACE(c.name);
        const auto *column = c.list->GetColumn(Symbol(c.name));
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(column->Alignment() & Qt::AlignHorizontal_Mask, c.align);
    }
    EXPECT_EQ(page->LV_DATEIEN->ColumnCount(), 4);
    EXPECT_EQ(page->LVDATUM->ColumnCount(), 2);
    EXPECT_EQ(page->LVDATUM->GetColumn(Symbol("Z_Satz"))->Width(), 0);
    EXPECT_EQ(page->LV_DATEIEN->SavedCaptions(),
              QStringList({"Name", "Größe", "Geändert am", "Geändert um"}));
    EXPECT_EQ(page->LVDATUM->CurrentView(), ListView::Mode::Report);

    // Nothing is chosen yet: the commands on a drawing wait for one.
    EXPECT_FALSE(page->PB_BEARBEITEN_->isEnabled());
    EXPECT_FALSE(page->PBZUORDNEN_->isEnabled());
    EXPECT_FALSE(page->PBFLAECHE_->isEnabled());
    EXPECT_TRUE(page->PB_NEU_->isEnabled());
    QStringList types;
    for (int i = 0; i < page->CB_TYP->count(); ++i)
        types << page->CB_TYP->itemText(i);
    EXPECT_EQ(types, QStringList({"*.*", "*.DWG", "*.DXF", "*.TCD"}));  // sorted
    EXPECT_EQ(page->FTNAME->text(), "<Zeichnung wählen>");
}

TEST_F(DrawingsPageTest, ListsTheFilesOfTheChosenTypeWithoutRegardToCase)
{
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    // The window's own listing, with the image the window gave.
    EXPECT_EQ(names(page->LV_DATEIEN), QStringList({"B-Plan 12.DWG", "plan.dwg"}));
    const platform::gui::ListViewItem *plan = page->LV_DATEIEN->GetItem(2);
    EXPECT_EQ(plan->ImageIndex(), 1);
    EXPECT_EQ(plan->GetValue(Symbol("Groesse")).toInteger(), 1234);
    const QDateTime written = QFileInfo(root + QStringLiteral("CAD/plan.dwg")).lastModified();
    EXPECT_EQ(plan->GetValue(Symbol("Datum")).toDate().date, written.date());
    EXPECT_EQ(plan->GetText(Symbol("Uhrzeit")), written.time().toString(QStringLiteral("hh:mm:ss")));

    const struct {
        const char *mask;
        QStringList listed;
        bool newEnabled, previewEnabled;
    } cases[] = {
        {"*.DXF", {"alt.dxf"}, false, false},
        {"*.TCD", {"skizze.tcd"}, true, false},
        {"*.*", {"alt.dxf", "B-Plan 12.DWG", "liesmich.txt", "plan.dwg", "skizze.tcd"}, true, false},
        {"*.DWG", {"B-Plan 12.DWG", "plan.dwg"}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        chooseType(page, QString::fromLatin1(c.mask));
        EXPECT_EQ(page->TYP(), c.mask);
        EXPECT_EQ(names(page->LV_DATEIEN), c.listed);
        EXPECT_EQ(page->PB_NEU_->isEnabled(), c.newEnabled);
        EXPECT_EQ(page->CHKVORANSICHT->isEnabled(), c.previewEnabled);
    }

    // A rescan picks up a new file and drops an erased one.
    write(root + QStringLiteral("CAD/neu.DwG"), 5);
    QFile::remove(root + QStringLiteral("CAD/plan.dwg"));
    page->CREATELISTVIEWITEMS();
    EXPECT_EQ(names(page->LV_DATEIEN), QStringList({"B-Plan 12.DWG", "neu.DwG"}));
}

TEST_F(DrawingsPageTest, WithoutAnAbsoluteDrawingsFolderNothingIsListed)
{
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    // The work folder holds drawings that an empty or relative folder would name.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + QStringLiteral("CAD")));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("CAD")));
    write(QStringLiteral("CAD/relativ.dwg"), 3);
    for (const char *folder : {"", "   ", "CAD/", "./"}) {
        SCOPED_TRACE(folder);
        page->setPFAD(QString::fromLatin1(folder));
        page->CREATELISTVIEWITEMS();
        EXPECT_EQ(page->LV_DATEIEN->ItemCount(), 0);
    }
    QDir::setCurrent(before);
    // A missing folder lists nothing either.
    page->setPFAD(root + QStringLiteral("FEHLT/"));
    page->CREATELISTVIEWITEMS();
    EXPECT_EQ(page->LV_DATEIEN->ItemCount(), 0);
}

TEST_F(DrawingsPageTest, ViewButtonsAndMenuCommandsSetTheViewOfTheFileList)
{
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    const struct {
        void (TAB_ZEICHN::*command)();
        QRadioButton *TAB_ZEICHN::*button;
        ListView::Mode mode;
    } cases[] = {
        {&TAB_ZEICHN::VIEWDETAIL, &TAB_ZEICHN::RB_DETAIL, ListView::Mode::Report},
        {&TAB_ZEICHN::VIEWLIST, &TAB_ZEICHN::RB_LISTE, ListView::Mode::List},
        {&TAB_ZEICHN::VIEWSMALLICONS, &TAB_ZEICHN::RB_KLEIN, ListView::Mode::SmallIcon},
        {&TAB_ZEICHN::VIEWICONS, &TAB_ZEICHN::RB_GROSS, ListView::Mode::Icon},
    };
    for (const auto &c : cases) {
        (page->*c.command)();
        EXPECT_TRUE((page->*c.button)->isChecked());
        EXPECT_EQ(page->LV_DATEIEN->CurrentView(), c.mode);
    }
    // With no view button checked MODIFYVIEW leaves the view alone.
    page->VIEWLIST();
    page->RBG_ANSICHT->setExclusive(false);
    page->RB_LISTE->setChecked(false);
    page->MODIFYVIEW();
    EXPECT_EQ(page->LV_DATEIEN->CurrentView(), ListView::Mode::List);
}

TEST_F(DrawingsPageTest, TheRegisterFollowsTheDrawingsOfTheFolder)
{
    const QString cad = root + QStringLiteral("CAD/");
    setDate(cad + QStringLiteral("plan.dwg"), QDateTime(QDate(2026, 5, 4), QTime(8, 30, 0)));
    setDate(cad + QStringLiteral("B-Plan 12.DWG"), QDateTime(QDate(2025, 12, 24), QTime(23, 59, 58)));
    // Names the register cannot hold: listed, never registered.
    const QString tooLong = QString(101, u'x') + QStringLiteral(".dwg");
    write(cad + tooLong, 1);
    write(cad + QStringLiteral("Plan \u2603.dwg"), 1);

    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    page->rescan();
    EXPECT_EQ(page->LV_DATEIEN->ItemCount(), 4);
    const QStringList first{
        "1001|B-Plan 12.DWG|20251224|23:59:58", "1001|B-Plan 12.DWG||23:59:58",
        "1001|plan.dwg|20260504|08:30:00",      "1001|plan.dwg||08:30:00",
    };
    EXPECT_EQ(registerRows(), first);

    // The same day again, and a type that lists no drawings: nothing new.
    page->CB_TYP->setCurrentText(QStringLiteral("*.DXF"));
    page->ListBoxSelect({page, page->CB_TYP, Symbol("CB_TYP")});
    page->rescan();
    page->rescan();
    EXPECT_EQ(registerRows(), first);

    // A new day adds a dated row; the undated one keeps its time.
    setDate(cad + QStringLiteral("plan.dwg"), QDateTime(QDate(2026, 5, 6), QTime(10, 0, 1)));
    page->rescan();
    const QStringList newDay = first + QStringList{"1001|plan.dwg|20260506|10:00:01"};
    EXPECT_EQ(registerRows(), newDay);

    // Another project with a drawing of the same name gets rows of its own.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("beta/CAD")));
    write(root + QStringLiteral("beta/CAD/PLAN.DWG"), 1);
    setDate(root + QStringLiteral("beta/CAD/PLAN.DWG"), QDateTime(QDate(2026, 5, 4), QTime(9, 0, 0)));
    TAB_ZEICHN *other = drawings(open("Beta"));
    ASSERT_NE(other, nullptr);
    other->rescan();
    // A project whose folder is missing registers nothing.
    TAB_ZEICHN *missing = drawings(open("Nordstadt"));
    ASSERT_NE(missing, nullptr);
    missing->rescan();
    const QStringList all = first + QStringList{"1001|plan.dwg|20260506|10:00:01", "1002|PLAN.DWG|20260504|09:00:00",
                                                "1002|PLAN.DWG||09:00:00"};
    EXPECT_EQ(registerRows(), all);
}

// A rescan cut short right after it appended a drawing's row (a kill: only
// what is in the file counts) leaves no blank row in the register.
TEST_F(DrawingsPageTest, ARescanCutShortAfterAnAppendLeavesNoBlankRow)
{
    setDate(root + QStringLiteral("CAD/plan.dwg"), QDateTime(QDate(2026, 5, 4), QTime(8, 30, 0)));
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    QString copy;
    {
        const appendsnapshot::AppendSnapshot killed("ZEICHN", root + QStringLiteral("killed"));
        page->rescan();
        copy = killed.copy();
    }
    ASSERT_FALSE(copy.isEmpty()) << "no row was appended";
    platform::xbase::Table t;
    ASSERT_TRUE(t.Open(copy, true, true));
    EXPECT_EQ(t.RecCount(), 0);
    // Not cut short, each drawing of the folder has its two rows.
    EXPECT_EQ(registerRows().filter(QStringLiteral("1001|plan.dwg|")),
              (QStringList{"1001|plan.dwg|20260504|08:30:00", "1001|plan.dwg||08:30:00"}));
    EXPECT_EQ(registerRows().size(), 4);
}

// A register that cannot be read gets no rows: a peer added a row without
// the index, and another program holds the index, so it cannot be rebuilt.
// The sync cannot tell which rows are there, so it adds none (each would be
// a drawing's second); the page says why once, not at every rescan.
TEST_F(DrawingsPageTest, ARegisterThatCannotBeReadGetsNoRows)
{
    const QString cad = root + QStringLiteral("CAD/");
    setDate(cad + QStringLiteral("plan.dwg"), QDateTime(QDate(2026, 5, 4), QTime(8, 30, 0)));
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    page->rescan();
    const QStringList first = registerRows();
    ASSERT_EQ(first.size(), 4);
    window("Alpha")->EndWindow();
    settle();
    {
        platform::xbase::Table peer;
        ASSERT_TRUE(peer.Open(platform::resolveIn(home, "ZEICHN.DBF"), true, false, "DBFNTX"));
        ASSERT_TRUE(peer.Append() && peer.FieldPut("P_NR", 1002) && peer.FieldPut("Z_NAME", "fremd.dwg") &&
                    peer.Close());
    }
    std::optional<test_support::FlockPeer> other(std::in_place, QStringList{platform::resolveIn(home, "ZEICHN.NTX")});
    ASSERT_TRUE(other->holding());
    // A new day for one drawing: its dated row would be due.
    setDate(cad + QStringLiteral("plan.dwg"), QDateTime(QDate(2026, 5, 6), QTime(10, 0, 1)));
    messages.clear();
    page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 3; ++i) {
        page->rescan();
        QCoreApplication::processEvents();
    }
    const QStringList told = boxes().filter(QStringLiteral("Zeichnungsregister|"));
    ASSERT_EQ(told.size(), 1) << boxes().join('\n').toStdString();
    const QStringList lines = told[0].split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.first(), "Zeichnungsregister|Das Zeichnungsregister ZEICHN.DBF kann nicht gelesen werden; neue "
                             "Zeichnungsstände werden nicht eingetragen.");
    EXPECT_TRUE(told[0].contains("ZEICHN.NTX")) << told[0].toStdString();
    EXPECT_TRUE(lines.last().contains("anderen Programm")) << told[0].toStdString();
    other.reset();
    EXPECT_EQ(registerRows(), first + QStringList{"1002|fremd.dwg||"});
}

TEST_F(DrawingsPageTest, SelectionDateListAndNoteModes)
{
    const QString cad = root + QStringLiteral("CAD/");
    setDate(cad + QStringLiteral("plan.dwg"), QDateTime(QDate(2026, 5, 4), QTime(8, 30, 0)));
    write(root + QStringLiteral("SACHDATEN/FL_plan.DBF"), 1);
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    page->rescan();
    setDate(cad + QStringLiteral("plan.dwg"), QDateTime(QDate(2026, 5, 6), QTime(10, 0, 0)));
    page->rescan();
    tolvadb::dbZeichn *reg = page->registerServer();
    EXPECT_TRUE(page->ZINFO->isReadOnly());

    // A drawing with two dates and a balance table.
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    EXPECT_EQ(page->CSELNAME(), "plan.dwg");
    EXPECT_EQ(page->FTNAME->text(), "plan.dwg");
    EXPECT_TRUE(page->PB_BEARBEITEN_->isEnabled());
    EXPECT_TRUE(page->PBZUORDNEN_->isEnabled());
    EXPECT_TRUE(page->PBFLAECHE_->isEnabled());
    ASSERT_EQ(page->LVDATUM->ItemCount(), 2);
    QStringList dates;
    for (int i = 1; i <= page->LVDATUM->ItemCount(); ++i) {
        dates << page->LVDATUM->GetItem(i)->GetText(Symbol("Z_Datum"));
        EXPECT_EQ(page->LVDATUM->GetItem(i)->ImageIndex(), 2);  // no note yet
    }
    dates.sort();
    EXPECT_EQ(dates, QStringList({"04.05.2026", "06.05.2026"}));
    const long whole = page->NGESAMTSATZ();
    ASSERT_GT(whole, 0);
    EXPECT_TRUE(reg->EoF());
    EXPECT_TRUE(page->ZINFO->isReadOnly());

    // Detail mode: a date's row; overview mode: the undated row.
    press(page, page->RDBDETAIL);
    EXPECT_EQ(page->NDETAIL(), 1);
    EXPECT_TRUE(reg->EoF());
    platform::gui::ListViewItem *date = page->LVDATUM->GetItem(1);
    click(page, page->LVDATUM, date);
    EXPECT_EQ(reg->RecNo(), date->GetText(Symbol("Z_Satz")).toLong());
    EXPECT_FALSE(page->ZINFO->isReadOnly());
    press(page, page->RDBGESAMT);
    EXPECT_EQ(page->NDETAIL(), 2);
    EXPECT_EQ(reg->RecNo(), whole);
    EXPECT_TRUE(reg->FieldGet(Symbol("D_BEARB")).toDate().date.isNull());
    EXPECT_FALSE(page->ZINFO->isReadOnly());

    // Leaving the note edit stores the note of the drawing.
    page->ZINFO->setPlainText(QStringLiteral("Stand nach Abstimmung"));
    platform::gui::FocusChangeEvent left;
    left.window = page;
    left.control = page->ZINFO;
    left.name = Symbol("ZINFO");
    page->EditFocusChange(left);
    {
        tolvadb::dbZeichn other;
        ASSERT_TRUE(other.Init());
        ASSERT_TRUE(other.GoTo(whole));
        EXPECT_EQ(other.FieldGetTrim(Symbol("ZINFO")).toString(), "Stand nach Abstimmung");
    }

    // A drawing without register rows (DXF) must not show plan.dwg's note.
    page->CB_TYP->setCurrentText(QStringLiteral("*.DXF"));
    page->ListBoxSelect({page, page->CB_TYP, Symbol("CB_TYP")});
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "alt.dxf"));
    EXPECT_EQ(page->CSELNAME(), "alt.dxf");
    EXPECT_EQ(page->NGESAMTSATZ(), 0);
    EXPECT_EQ(page->LVDATUM->ItemCount(), 0);
    EXPECT_FALSE(page->PBFLAECHE_->isEnabled());
    EXPECT_TRUE(reg->EoF());
    EXPECT_TRUE(page->ZINFO->isReadOnly());

    // A click on an empty part disables the commands but keeps the name.
    click(page, page->LV_DATEIEN, nullptr);
    EXPECT_FALSE(page->PB_BEARBEITEN_->isEnabled());
    EXPECT_FALSE(page->PBZUORDNEN_->isEnabled());
    EXPECT_EQ(page->FTNAME->text(), "alt.dxf");
    EXPECT_EQ(page->LVDATUM->ItemCount(), 0);

    // A rescan leaves the note edit on no row.
    page->CB_TYP->setCurrentText(QStringLiteral("*.DWG"));
    page->ListBoxSelect({page, page->CB_TYP, Symbol("CB_TYP")});
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    EXPECT_FALSE(page->ZINFO->isReadOnly());
    page->rescan();
    EXPECT_TRUE(page->ZINFO->isReadOnly());
    EXPECT_TRUE(page->ZINFO->toPlainText().isEmpty());

    // Another project's page shows no note before a drawing or date is chosen:
    // not the note of plan.dwg that its register would stand on.
    for (const char *project : {"Beta", "Alpha"}) {
        SCOPED_TRACE(project);
        TAB_ZEICHN *next = drawings(open(QString::fromLatin1(project)));
        ASSERT_NE(next, nullptr);
        next->show();
        EXPECT_EQ(next->ZINFO->toPlainText(), QString());
        EXPECT_TRUE(next->ZINFO->isReadOnly());
    }
}

TEST_F(DrawingsPageTest, PreviewFollowsTheSwitchAndTheSelection)
{
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    const QString plan = root + QStringLiteral("CAD/plan.dwg");
    EXPECT_FALSE(page->LVORANSICHT());
    click(page, page->LV_DATEIEN, itemNamed(page->LV_DATEIEN, "plan.dwg"));
    EXPECT_TRUE(page->OCXPREVIEW->DwgName().isEmpty());
    EXPECT_EQ(page->OCXPREVIEW->ToolTipText(), "Voransicht ausgeschaltet!");

    press(page, page->CHKVORANSICHT);
    EXPECT_TRUE(page->LVORANSICHT());
    EXPECT_EQ(page->OCXPREVIEW->DwgName(), plan);
    EXPECT_EQ(page->OCXPREVIEW->ToolTipText(), QStringLiteral("Voransicht von ") + plan);

    // The file went away behind the page's back.
    QFile::remove(plan);
    page->SHOWVORANSICHT();
    EXPECT_TRUE(page->OCXPREVIEW->DwgName().isEmpty());
    EXPECT_EQ(page->OCXPREVIEW->ToolTipText(), plan + QStringLiteral(" hat kein Voransichtsbild"));

    // A new page starts with the preview on.
    auto *next = new TAB_ZEICHN(page->Owner());
    EXPECT_TRUE(next->LVORANSICHT());
    EXPECT_TRUE(next->CHKVORANSICHT->isChecked());
    delete next;
}

TEST_F(DrawingsPageTest, ViewTypeAndNoteModeAreKeptForTheNextPage)
{
    TAB_ZEICHN *page = drawings(open("Alpha"));
    ASSERT_NE(page, nullptr);
    // Nothing stored: details, drawings, neither note mode.
    auto *fresh = new TAB_ZEICHN(page->Owner());
    fresh->restoreSettings();
    EXPECT_EQ(fresh->LV_DATEIEN->CurrentView(), ListView::Mode::Report);
    EXPECT_EQ(fresh->TYP(), "*.DWG");
    EXPECT_EQ(fresh->NDETAIL(), 0);
    delete fresh;

    press(page, page->RB_LISTE);
    page->CB_TYP->setCurrentText(QStringLiteral("*.TCD"));
    page->ListBoxSelect({page, page->CB_TYP, Symbol("CB_TYP")});
    press(page, page->RDBGESAMT);

    auto *next = new TAB_ZEICHN(page->Owner());
    next->restoreSettings();
    // The last button clicked was the note mode: the view falls back to details.
    EXPECT_EQ(next->LV_DATEIEN->CurrentView(), ListView::Mode::Report);
    EXPECT_EQ(next->TYP(), "*.TCD");
    EXPECT_EQ(next->CB_TYP->currentText(), "*.TCD");
    EXPECT_TRUE(next->PB_NEU_->isEnabled());
    EXPECT_FALSE(next->PBZUORDNEN_->isEnabled());
    EXPECT_FALSE(next->CHKVORANSICHT->isEnabled());
    EXPECT_EQ(next->NDETAIL(), 2);
    EXPECT_TRUE(next->RDBGESAMT->isChecked());
    delete next;

    press(page, page->RB_KLEIN);
    auto *last = new TAB_ZEICHN(page->Owner());
    last->restoreSettings();
    EXPECT_EQ(last->LV_DATEIEN->CurrentView(), ListView::Mode::SmallIcon);
    EXPECT_TRUE(last->RB_KLEIN->isChecked());
    delete last;
}

}  // namespace
