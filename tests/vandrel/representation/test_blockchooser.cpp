// The block chooser on drawing folders the tests make: listing and order,
// the grid paged by the scroll bar, presses in the list, clicks on the cells
// and the result after OK, "Abbrechen", Escape and the close box.

#include "tests/platform/gui/guitest.h"
#include "tests/vandrel/support/dwgfixture.h"

#include "platform/gui/listview.h"
#include "vandrel/cadlink/dwgctrl.h"
#include "vandrel/representation/wdlgdwgchoice.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using vandrel::WDLGDWGCHOICE;

namespace {

// Each test makes its drawing folders in a temporary folder. The helpers read the dialog's list
// rows, its nine cells and the visible frames as plain text for comparison.
class BlockChooserTest : public GuiTest {
protected:
    // A folder of drawings with previews (made when missing).
    QString folder(const QString &name, const QStringList &drawings)
    {
        // mkpath also succeeds for an existing folder. Every listed name is written with a
        // preview, whatever its extension, so only the dialog's mask decides what gets listed.
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        for (const QString &d : drawings)
            EXPECT_TRUE(dwgfixture::writeFile(path + u'/' + d, dwgfixture::dwgWithPreview()));
        return path;
    }
    // Drawings "B01.dwg" .. in one folder.
    QString numbered(int count)
    {
        QStringList names;
        // Numbers are padded to two digits so that name order equals number order: B10 comes after
        // B09. numbered(12) makes folder "n12" with B01.dwg to B12.dwg.
        for (int i = 1; i <= count; ++i)
            names << QStringLiteral("B%1.dwg").arg(i, 2, 10, QLatin1Char('0'));
        return folder(QStringLiteral("n%1").arg(count), names);
    }
    // The list's rows as "name|folder|number".
    static QStringList rows(const WDLGDWGCHOICE &d)
    {
        QStringList out;
        const auto *lv = d.ui.LVDWG;
        // The list is 1-based. In the first test the Nummer column holds each row's position, 1 to
        // 6.
        for (int i = 1; i <= lv->ItemCount(); ++i) {
            const auto *item = lv->GetItem(i);
            out << item->GetText(platform::Symbol("Name")) + u'|' + item->GetText(platform::Symbol("Pfad")) + u'|' +
                       item->GetText(platform::Symbol("Nummer"));
        }
        return out;
    }
    // The drawing of each cell.
    static QStringList cells(const WDLGDWGCHOICE &d)
    {
        QStringList out;
        for (int k = 1; k <= 9; ++k)
            out << d.cell(k)->DwgName();
        return out;
    }
    // The numbers of the visible frames ("" none).
    static QString frames(const WDLGDWGCHOICE &d)
    {
        QString out;
        // A single visible frame gives its number, such as "1". Two visible frames would give "15"
        // and fail the check.
        const QGroupBox *all[] = {d.ui.GRB1, d.ui.GRB2, d.ui.GRB3, d.ui.GRB4, d.ui.GRB5,
                                  d.ui.GRB6, d.ui.GRB7, d.ui.GRB8, d.ui.GRB9};
        for (int k = 0; k < 9; ++k)
            if (!all[k]->isHidden())
                out += QString::number(k + 1);
        return out;
    }
    // The name of the selected list row ("" none).
    static QString selectedRow(const WDLGDWGCHOICE &d)
    {
        const auto *item = d.ui.LVDWG->SelectedItem();
        return item ? item->GetText(platform::Symbol("Name")) : QString();
    }
    // A mouse press on list row (1-based) as the user makes it.
    static void pressRow(WDLGDWGCHOICE &d, int row)
    {
        // The 1-based row becomes the model's 0-based index. The row is scrolled into view first,
        // because the rectangle of an off-screen row would put the click outside the viewport. A
        // real mouse click goes through the view's own press handling.
        QTreeView *view = d.ui.LVDWG->reportView();
        const QModelIndex index = view->model()->index(row - 1, 0);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    // QTest clicks at the centre of the cell widget.
    static void clickCell(WDLGDWGCHOICE &d, int k) { QTest::mouseClick(d.cell(k), Qt::LeftButton); }
    // Runs the dialog modally and acts on it as the user.
    static void runShown(WDLGDWGCHOICE &d, const std::function<void()> &act) { runModal(d, act); }
    // n empty strings, one for each cell that shows no drawing.
    static QStringList empty(int n) { return QStringList(n, QString()); }

    // Removed with all its folders when the fixture is destroyed.
    QTemporaryDir dir;
};

}  // namespace

TEST_F(BlockChooserTest, FoldersListedInOrderSortedWithoutCaseDuplicatesKeepFolderOrder)
{
    // Only names ending in ".dwg", in any case, are listed. "notiz.txt" and "plan.dwg.bak" are
    // not.
    const QString a = folder(QStringLiteral("a"), {"zeta.DWG", "Baum.dwg", "mitte.Dwg", "notiz.txt", "plan.dwg.bak"});
    QDir().mkpath(a + QStringLiteral("/ordner.dwg"));  // a folder matching the mask is no drawing
    const QString b = folder(QStringLiteral("b"), {"baum.DWG", QStringLiteral("Äpfel.dwg"), "anbau.dwg"});
    // A missing folder passed between two others is skipped, and the folders after it are still
    // read.
    const QString missing = dir.filePath(QStringLiteral("fehlt"));

    WDLGDWGCHOICE d(nullptr, {a, missing, b});
    EXPECT_EQ(d.Caption(), QStringLiteral("Datei für Block wählen..."));
    // Upper case by the 8-bit code page: "Ä" after "Z"; the two "baum" in the order of their folders.
    EXPECT_EQ(rows(d), QStringList({"anbau.dwg|" + b + "|1", "Baum.dwg|" + a + "|2", "baum.DWG|" + b + "|3",
                                    "mitte.Dwg|" + a + "|4", "zeta.DWG|" + a + "|5",
                                    QStringLiteral("Äpfel.dwg|") + b + "|6"}));
    // Six drawings fill cells 1 to 6 in list order. Cells 7 to 9 stay empty.
    EXPECT_EQ(cells(d), QStringList({b + "/anbau.dwg", a + "/Baum.dwg", b + "/baum.DWG", a + "/mitte.Dwg",
                                     a + "/zeta.DWG", b + QStringLiteral("/Äpfel.dwg"), "", "", ""}));
    for (int k = 1; k <= 6; ++k)
        EXPECT_FALSE(d.cell(k)->Preview().isNull()) << k;
    // The hidden label of cell 2 still carries that cell's path.
    EXPECT_EQ(d.ui.FTDWG2->text(), a + "/Baum.dwg");
    EXPECT_TRUE(d.ui.FTDWG2->isHidden());
    EXPECT_TRUE(d.ui.FTMAX->isHidden());
    EXPECT_TRUE(d.ui.FTVAL->isHidden());
    for (int k = 1; k <= 9; ++k) {
        EXPECT_TRUE(d.cell(k)->IsEmbedded()) << k;
        EXPECT_TRUE(d.cell(k)->AllowScale()) << k;
    }
    // Opened with the first drawing chosen and framed.
    EXPECT_EQ(frames(d), "1");
    EXPECT_EQ(selectedRow(d), "anbau.dwg");
    EXPECT_EQ(d.selection(), b + "/anbau.dwg");
    // The result is the upper-case name without the extension: "anbau.dwg" gives "ANBAU".
    EXPECT_EQ(d.DWG(), "ANBAU");
    // The bar runs from 1 to the number of drawings. The page step is the nine cells of the grid,
    // and value 1 puts the first drawing in cell 1.
    EXPECT_EQ(d.ui.VSCDWG->minimum(), 1);
    EXPECT_EQ(d.ui.VSCDWG->maximum(), 6);
    EXPECT_EQ(d.ui.VSCDWG->pageStep(), 9);
    EXPECT_EQ(d.ui.VSCDWG->value(), 1);
}

TEST_F(BlockChooserTest, NothingToListGivesEmptyGridAndEmptyResult)
{
    const QString none = folder(QStringLiteral("leer"), {"liesmich.txt"});
    const struct {
        const char *name;
        QStringList dirs;
    } cases[] = {
        {"no folders", {}},
        {"missing folder", {dir.filePath(QStringLiteral("fehlt"))}},
        {"folder without drawings", {none}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WDLGDWGCHOICE d(nullptr, c.dirs);
        EXPECT_EQ(d.ui.LVDWG->ItemCount(), 0);
        EXPECT_EQ(cells(d), empty(9));
        // Frame 1 is shown even when there is nothing to frame.
        EXPECT_EQ(frames(d), "1");
        EXPECT_EQ(d.selection(), "");
        runShown(d, [&] { d.ui.PBOK->click(); });
        EXPECT_EQ(d.DWG(), "");
    }
}

TEST_F(BlockChooserTest, FewerThanNineLeaveTheLastCellsEmptyAlsoAfterScrolling)
{
    const QString f = folder(QStringLiteral("f"), {"c.dwg", "a.dwg", "b.dwg"});
    WDLGDWGCHOICE d(nullptr, {f});
    EXPECT_EQ(cells(d), QStringList({f + "/a.dwg", f + "/b.dwg", f + "/c.dwg"}) + empty(6));
    // One step down gives value 2, so cell 1 shows the second drawing. A page step of 9 from 2
    // stops at the maximum, 3, leaving only c.dwg.
    d.ui.VSCDWG->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(cells(d), QStringList({f + "/b.dwg", f + "/c.dwg"}) + empty(7));
    d.ui.VSCDWG->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d.ui.VSCDWG->value(), 3);
    EXPECT_EQ(cells(d), QStringList({f + "/c.dwg"}) + empty(8));
}

TEST_F(BlockChooserTest, ScrollBarSlidesTheGridOneFilePerStep)
{
    const QString f = numbered(20);
    // The nine drawings expected from position first on. Numbers above 20 are empty cells.
    const auto from = [&](int first) {
        QStringList out;
        for (int i = first; i < first + 9; ++i)
            out << (i <= 20 ? f + QStringLiteral("/B%1.dwg").arg(i, 2, 10, QLatin1Char('0')) : QString());
        return out;
    };
    WDLGDWGCHOICE d(nullptr, {f});
    QScrollBar *bar = d.ui.VSCDWG;
    const struct {
        const char *name;
        std::function<void()> move;
        int position;
    } steps[] = {
        {"line down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 2},
        {"page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, 11},
        {"line up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, 10},
        {"thumb dragged", [&] { bar->setSliderPosition(17); }, 17},
        {"to the end", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }, 20},
        {"page down at the end", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, 20},
        {"to the start", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }, 1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        s.move();
        EXPECT_EQ(bar->value(), s.position);
        EXPECT_EQ(cells(d), from(s.position));
        EXPECT_EQ(d.ui.FTVAL->text(), QStringLiteral("SCBar-Wert: %1").arg(s.position));
        EXPECT_EQ(d.ui.FTMAX->text(), QStringLiteral("SCBar-Max: 20"));
    }
    // Scrolling moves neither the frame nor the choice.
    EXPECT_EQ(frames(d), "1");
    EXPECT_EQ(d.DWG(), "B01");

    // Exactly nine files: the bar still moves through 2 .. 9.
    const QString nine = numbered(9);
    WDLGDWGCHOICE n(nullptr, {nine});
    for (int p = 2; p <= 9; ++p) {
        n.ui.VSCDWG->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(n.cell(1)->DwgName(), nine + QStringLiteral("/B%1.dwg").arg(p, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(n.cell(11 - p)->DwgName(), "") << p;
    }
    EXPECT_EQ(n.ui.VSCDWG->value(), 9);
}

TEST_F(BlockChooserTest, ListPressMovesTheRowIntoTheFramedFirstCell)
{
    const QString f = numbered(20);
    WDLGDWGCHOICE d(nullptr, {f});
    runShown(d, [&] {
        // Cell 5 is framed first, to show that the list press moves the frame back to cell 1.
        clickCell(d, 5);
        pressRow(d, 20);
        EXPECT_EQ(frames(d), "1");
        // After a list press the test expects the bare name, not a path.
        EXPECT_EQ(d.selection(), "B20.dwg");
        EXPECT_EQ(d.ui.VSCDWG->value(), 20);
        EXPECT_EQ(cells(d), QStringList({f + "/B20.dwg"}) + empty(8));

        // Row 7 scrolls the grid to 7, so cells 1 to 9 hold B07 to B15.
        pressRow(d, 7);
        EXPECT_EQ(d.ui.VSCDWG->value(), 7);
        EXPECT_EQ(d.cell(1)->DwgName(), f + "/B07.dwg");
        EXPECT_EQ(d.cell(9)->DwgName(), f + "/B15.dwg");
        EXPECT_EQ(selectedRow(d), "B07.dwg");

        // Keys move the list's row but neither the grid nor the choice.
        QTest::keyClick(d.ui.LVDWG->reportView(), Qt::Key_Down);
        EXPECT_EQ(d.ui.VSCDWG->value(), 7);
        EXPECT_EQ(d.selection(), "B07.dwg");
        d.ui.PBOK->click();
    });
    EXPECT_EQ(d.Result(), 1);
    EXPECT_EQ(d.DWG(), "B07");
}

TEST_F(BlockChooserTest, CellClicksFrameTheCellAndSelectItsRow)
{
    const QString a = folder(QStringLiteral("a"), {"baum.dwg", "eiche.dwg"});
    const QString b = folder(QStringLiteral("b"), {"Baum.DWG"});
    WDLGDWGCHOICE d(nullptr, {a, b});
    // The two "baum" sort together, a's before b's, ahead of "eiche".
    ASSERT_EQ(cells(d), QStringList({a + "/baum.dwg", b + "/Baum.DWG", a + "/eiche.dwg"}) + empty(6));
    const struct {
        int cell;
        QString selection, row, dwg;
    } cases[] = {
        {3, a + "/eiche.dwg", "eiche.dwg", "EICHE"},
        // The second "baum" has its own row, but the first of that name is selected.
        {2, b + "/Baum.DWG", "baum.dwg", "BAUM"},
        {1, a + "/baum.dwg", "baum.dwg", "BAUM"},
        // An empty cell: framed, nothing selected in the list, no result.
        {9, "", "", ""},
        {4, "", "", ""},
    };
    runShown(d, [&] {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.cell);
            clickCell(d, c.cell);
            EXPECT_EQ(frames(d), QString::number(c.cell));
            EXPECT_EQ(d.selection(), c.selection);
            EXPECT_EQ(selectedRow(d), c.row);
            EXPECT_EQ(d.DWG(), c.dwg);
            if (c.cell == 2) {
                EXPECT_EQ(d.ui.LVDWG->SelectedItem(), d.ui.LVDWG->GetItem(1));
            }
        }
        d.ui.PBOK->click();
    });
    // The last click was on the empty cell 4, so OK returns nothing.
    EXPECT_EQ(d.DWG(), "");
}

TEST_F(BlockChooserTest, ResultIsTheUpperCaseNameWithoutAnyDwg)
{
    // Sorted by upper-case name: A.DWG.DWG, baum.dwg, Straße.Dwg, x.dwg.dwg. Every ".dwg" is
    // removed, so "A.DWG.DWG" gives "A", and the expected result keeps "ß".
    const QString f = folder(QStringLiteral("f"), {"A.DWG.DWG", "baum.dwg", "x.dwg.dwg", "Straße.Dwg"});
    WDLGDWGCHOICE d(nullptr, {f});
    const QStringList expected = {"A", "BAUM", QStringLiteral("STRAßE"), "X"};
    for (int k = 1; k <= 4; ++k) {
        // The handlers by name, as the cells call them.
        d.callMethod(platform::Symbol(QStringLiteral("OCXDWG%1CLICK").arg(k)));
        EXPECT_EQ(d.DWG(), expected[k - 1]) << k;
    }
}

TEST_F(BlockChooserTest, DrawingWithoutPreviewStaysListedWithAnEmptyCell)
{
    const QString f = folder(QStringLiteral("f"), {"gut.dwg"});
    // Content without a preview. The drawing is listed all the same.
    ASSERT_TRUE(dwgfixture::writeFile(f + QStringLiteral("/kaputt.dwg"), "kein Bild"));
    WDLGDWGCHOICE d(nullptr, {f});
    EXPECT_EQ(cells(d), QStringList({f + "/gut.dwg", f + "/kaputt.dwg"}) + empty(7));
    EXPECT_FALSE(d.cell(1)->Preview().isNull());
    EXPECT_TRUE(d.cell(2)->Preview().isNull());
    d.OCXDWG2CLICK();
    EXPECT_EQ(d.DWG(), "KAPUTT");
}

TEST_F(BlockChooserTest, OkKeepsTheChoiceCancelEmptiesIt)
{
    const QString f = folder(QStringLiteral("f"), {"Zaun.dwg", "Baum.dwg"});
    const struct {
        const char *name;
        std::function<void(WDLGDWGCHOICE &)> act;
        QString dwg;
    } cases[] = {
        {"OK at once", [](WDLGDWGCHOICE &d) { d.ui.PBOK->click(); }, "BAUM"},
        {"Return", [](WDLGDWGCHOICE &d) { QTest::keyClick(&d, Qt::Key_Return); }, "BAUM"},
        {"cell, then OK", [](WDLGDWGCHOICE &d) { clickCell(d, 2); d.ui.PBOK->click(); }, "ZAUN"},
        {"Abbrechen", [](WDLGDWGCHOICE &d) { clickCell(d, 2); d.ui.PBABBRUCH->click(); }, ""},
        {"Escape", [](WDLGDWGCHOICE &d) { clickCell(d, 2); QTest::keyClick(&d, Qt::Key_Escape); }, ""},
        {"close box", [](WDLGDWGCHOICE &d) { clickCell(d, 2); d.close(); }, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WDLGDWGCHOICE d(nullptr, {f});
        runShown(d, [&] { c.act(d); });
        EXPECT_NE(d.Result(), 99);  // ended by the action, not by the test
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.DWG(), c.dwg);
    }
}

TEST_F(BlockChooserTest, LayoutAsDesigned)
{
    const QString f = numbered(12);
    WDLGDWGCHOICE d(nullptr, {f});
    EXPECT_EQ(d.ui.PBOK->text(), "OK");
    EXPECT_EQ(d.ui.PBABBRUCH->text(), "Abbrechen");
    EXPECT_TRUE(d.ui.PBOK->isDefault());
    EXPECT_EQ(d.ui.GRBVORANSICHT->title(), "Voransicht");
    const auto *lv = d.ui.LVDWG;
    // The rows() helper reads the columns by key, while here they are checked by position. Column
    // 3 has no caption and zero width.
    ASSERT_EQ(lv->ColumnCount(), 4);
    QStringList captions;
    for (int i = 1; i <= 4; ++i)
        captions << lv->GetColumn(i)->Caption();
    EXPECT_EQ(captions, QStringList({"Name", "Pfad", "", "Dummy"}));
    EXPECT_EQ(lv->GetColumn(3)->Width(), 0);
    // Cells in reading order: rows top to bottom, left to right in each.
    for (int k = 1; k <= 9; ++k) {
        const QRect r = d.cell(k)->geometry();
        // A cell that is not first in its row must start right of the cell before it. A cell below
        // the first row must start below the cell three before it.
        if (k % 3 != 1) {
            EXPECT_GT(r.left(), d.cell(k - 1)->geometry().right()) << k;
        }
        if (k > 3) {
            EXPECT_GT(r.top(), d.cell(k - 3)->geometry().bottom()) << k;
        }
    }
    // Scrolled one step with cell 5 framed, so the screenshot shows a moved grid and a frame away
    // from cell 1.
    runShown(d, [&] {
        d.ui.VSCDWG->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        clickCell(d, 5);
        screenshot(&d, "chooser");
    });
}
