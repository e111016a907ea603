#include "guitest.h"

#include "platform/gui/controls.h"
#include "platform/gui/listview.h"
#include "platform/gui/treeview.h"
#include "tests/platform/testtime.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <functional>

using namespace platform;
using namespace platform::gui;

namespace {
class ControlsTest : public GuiTest {};

ListViewItem *row(const QString &name, const Value &size)
{
    auto *item = new ListViewItem;
    item->SetValue(Symbol("Name"), name);
    item->SetValue(Symbol("Groesse"), size);
    return item;
}

QStringList names(const ListView &lv)
{
    QStringList out;
    for (int i = 1; i <= lv.ItemCount(); ++i)
        out << lv.GetItem(i)->GetText(Symbol("Name"));
    return out;
}
}  // namespace

TEST_F(ControlsTest, ListViewColumnsAndTypedCells)
{
    ListView lv;
    lv.AddColumn(Symbol("Name"), "Name", 25);
    ListViewColumn *size = lv.AddColumn(Symbol("Groesse"), "Größe", 10, Qt::AlignRight);
    EXPECT_EQ(lv.ColumnCount(), 2);
    EXPECT_EQ(lv.GetColumn(2), size);
    EXPECT_EQ(lv.GetColumn(Symbol("groesse")), size);
    EXPECT_EQ(lv.GetColumn(3), nullptr);
    size->SetCaption("Größe >");
    EXPECT_EQ(lv.model()->headerData(1, Qt::Horizontal).toString(), "Größe >");

    ListViewItem *a = lv.AddItem(row("b.dwg", 2048));
    EXPECT_EQ(a->GetValue(Symbol("Groesse")), Value(2048));
    EXPECT_EQ(lv.model()->index(0, 1).data().toString(), "2048");
    a->SetValue(Symbol("Groesse"), 1.5, "1,5 KB");
    EXPECT_EQ(lv.model()->index(0, 1).data().toString(), "1,5 KB");
    EXPECT_EQ(a->GetValue(Symbol("Groesse")).toNumber(), 1.5);
    EXPECT_TRUE(a->GetValue(Symbol("Datum")).isNil());
}

TEST_F(ControlsTest, ListViewSortsStablyWithItsRoutine)
{
    ListView lv;
    lv.AddColumn(Symbol("Name"), "Name");
    lv.AddColumn(Symbol("Groesse"), "Größe");
    for (auto [n, s] : std::vector<std::pair<const char *, int>>{{"a", 3}, {"b", 1}, {"c", 3}, {"d", 2}})
        lv.AddItem(row(n, s));
    lv.SelectItem(lv.GetItem(2));
    lv.EnableSort([](const ListViewItem &x, const ListViewItem &y) {
        return int(x.GetValue(Symbol("Groesse")).toInteger() - y.GetValue(Symbol("Groesse")).toInteger());
    });
    lv.SortItems();
    EXPECT_EQ(names(lv), (QStringList{"b", "d", "a", "c"}));
    EXPECT_EQ(lv.SelectedItem()->GetText(Symbol("Name")), "b");  // the selection goes with its item
}

TEST_F(ControlsTest, ListViewWithASortStyleInsertsByText)
{
    ListView lv;
    lv.AddColumn(Symbol("Name"), "Name");
    lv.SetSortStyle(ListView::kSortAscending);
    for (const char *n : {"Plan", "alt", "Zeichnung", "Bestand"})
        lv.AddItem(row(n, 0));
    EXPECT_EQ(names(lv), (QStringList{"alt", "Bestand", "Plan", "Zeichnung"}));
    lv.DeleteAll();
    lv.SetSortStyle(ListView::kSortDescending | 0x4000);
    EXPECT_EQ(lv.SortStyle(), ListView::kSortDescending);
    for (const char *n : {"Plan", "alt", "Zeichnung"})
        lv.AddItem(row(n, 0));
    EXPECT_EQ(names(lv), (QStringList{"Zeichnung", "Plan", "alt"}));
}

TEST_F(ControlsTest, SortedListViewsPutANewItemAfterItsEqualsWhateverTheFillOrder)
{
    // A bulk fill in scrambled order ends in the order of the names without
    // case, equals in the order they came.
    for (const int style : {int(ListView::kSortAscending), int(ListView::kSortDescending)}) {
        SCOPED_TRACE(style);
        ListView lv;
        lv.AddColumn(Symbol("Name"), "Name");
        lv.SetSortStyle(style);
        QStringList added;
        for (int i = 0; i < 500; ++i) {
            const int k = (i * 7919) % 500;
            added << QStringLiteral("%1%2").arg(QChar(k % 2 ? u'n' : u'N')).arg(k / 2, 3, 10, QLatin1Char('0'));
            lv.AddItem(row(added.back().toUtf8().constData(), 0));
        }
        QStringList expected = added;
        std::stable_sort(expected.begin(), expected.end(), [style](const QString &a, const QString &b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return style == ListView::kSortAscending ? c < 0 : c > 0;
        });
        EXPECT_EQ(names(lv), expected);
    }
}

TEST_F(ControlsTest, ListViewItemsKeepTheirRowsThroughInsertsDeletesAndSorts)
{
    // Inserted in the middle, deleted from the middle and sorted: an item's
    // changes, selection and deletion still reach its own row of the view.
    ListView lv;
    lv.AddColumn(Symbol("Name"), "Name");
    lv.AddColumn(Symbol("Groesse"), "Größe");
    lv.SetSortStyle(ListView::kSortAscending);
    ListViewItem *d = lv.AddItem(row("d", 1));
    ListViewItem *b = lv.AddItem(row("b", 2));
    ListViewItem *c = lv.AddItem(row("c", 3));
    ListViewItem *a = lv.AddItem(row("a", 4));
    const auto shown = [&lv](int r, int col) { return lv.model()->index(r, col).data().toString(); };
    lv.DeleteItem(b);
    EXPECT_EQ(names(lv), (QStringList{"a", "c", "d"}));
    c->SetValue(Symbol("Groesse"), 30);
    d->SetValue(Symbol("Groesse"), 10);
    EXPECT_EQ(shown(1, 1), "30");
    EXPECT_EQ(shown(2, 1), "10");
    lv.SelectItem(d);
    EXPECT_EQ(lv.SelectedItem(), d);
    lv.EnableSort([](const ListViewItem &x, const ListViewItem &y) {
        return int(x.GetValue(Symbol("Groesse")).toInteger() - y.GetValue(Symbol("Groesse")).toInteger());
    });
    lv.SortItems();
    EXPECT_EQ(names(lv), (QStringList{"a", "d", "c"}));
    EXPECT_EQ(lv.SelectedItem(), d);
    a->SetValue(Symbol("Name"), QStringLiteral("e"));
    EXPECT_EQ(shown(0, 0), "e");
    lv.DeleteItem(d);
    EXPECT_EQ(names(lv), (QStringList{"e", "c"}));
    EXPECT_EQ(shown(1, 1), "30");
    lv.SelectItem(c);
    EXPECT_EQ(lv.SelectedItem(), c);
    EXPECT_EQ(lv.ItemCount(), 2);
}

TEST_F(ControlsTest, ListViewReportsHeaderClicksAndModes)
{
    ListView lv;
    lv.AddColumn(Symbol("Name"), "Name");
    lv.AddColumn(Symbol("Groesse"), "Größe");
    QSignalSpy clicks(&lv, &ListView::columnClicked);
    emit lv.reportView()->header()->sectionClicked(1);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.front().front().toInt(), 2);
    for (ListView::Mode m : {ListView::Mode::Icon, ListView::Mode::SmallIcon, ListView::Mode::List}) {
        lv.ViewAs(m);
        EXPECT_EQ(lv.currentWidget(), static_cast<QWidget *>(lv.iconView()));
    }
    lv.ViewAs(ListView::Mode::Report);
    EXPECT_EQ(lv.currentWidget(), static_cast<QWidget *>(lv.reportView()));
}

TEST_F(ControlsTest, CutNamesShowTheWholeTextAsToolTip)
{
    const QString longName = "Flächen für den Gemeinbedarf mit der Zweckbestimmung Schule und Sportanlagen";
    TreeView tree;
    tree.AddItem({}, new TreeViewItem(Symbol("A"), "Kurz"));
    tree.AddItem({}, new TreeViewItem(Symbol("B"), longName));
    ListBox list;
    list.AddItem("Kurz");
    list.AddItem(longName);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(&tree), static_cast<QAbstractItemView *>(&list)}) {
        SCOPED_TRACE(view->metaObject()->className());
        view->resize(160, 120);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view, testtime::ms(5000)));
        const QModelIndex shortOne = view->model()->index(0, 0), longOne = view->model()->index(1, 0);
        // The tree cuts the name with "...", the list lets it run past its edge.
        EXPECT_LT(view->visualRect(longOne).intersected(view->viewport()->rect()).width(),
                  view->fontMetrics().horizontalAdvance(longName));
        EXPECT_EQ(toolTipOn(*view, shortOne), QString());
        EXPECT_EQ(toolTipOn(*view, longOne), longName);
        // Wide enough, nothing is cut and nothing shows.
        view->resize(view->fontMetrics().horizontalAdvance(longName) + 200, 120);
        EXPECT_EQ(toolTipOn(*view, longOne), QString());
        view->hide();
    }
}

TEST_F(ControlsTest, ListViewBatchReachesTheViewsAtItsEnd)
{
    ListView lv;
    lv.AddColumn(Symbol("Name"), "Name", 25);
    lv.AddColumn(Symbol("Groesse"), "Größe", 10, Qt::AlignRight);
    lv.AddItem(row("a", 1));
    QSignalSpy inserted(lv.model(), &QAbstractItemModel::rowsInserted);
    lv.BeginBatch();
    lv.AddItem(row("b", 2));
    ListViewItem *c = lv.AddItem(row("c", 3));
    c->SetNumber(Symbol("Groesse"), 2.345, 2);
    EXPECT_EQ(lv.ItemCount(), 3);
    EXPECT_EQ(lv.GetItem(3), c);
    EXPECT_EQ(lv.model()->rowCount(), 1);
    lv.EndBatch();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 1);
    EXPECT_EQ(inserted.front().at(2).toInt(), 2);
    EXPECT_EQ(lv.model()->rowCount(), 3);
    EXPECT_EQ(names(lv), QStringList({"a", "b", "c"}));
    // Rounded half away from zero, in the program's number format.
    EXPECT_EQ(lv.model()->index(2, 1).data().toString(), "2.35");
    EXPECT_EQ(c->GetValue(Symbol("Groesse")).toNumber(), 2.345);
    c->SetNumber(Symbol("Groesse"), -3, 0);
    EXPECT_EQ(c->GetText(Symbol("Groesse")), "-3");
}

TEST_F(ControlsTest, TreeViewFindsItemsByName)
{
    TreeView tv;
    QSignalSpy changes(&tv, &TreeView::selectionChangedItems);
    EXPECT_TRUE(tv.AddItem({}, new TreeViewItem(Symbol("PROJEKT"), "Projekte", "Projekte", 0, 0, true)));
    EXPECT_TRUE(tv.AddItem(Symbol("PROJEKT"), new TreeViewItem(Symbol("P_1000"), "Am Markt", "Am Markt", 2, 1)));
    EXPECT_TRUE(tv.AddItem(Symbol("P_1000"), new TreeViewItem(Symbol("Zeichnungen17"), "Zeichnungen")));
    EXPECT_FALSE(tv.AddItem(Symbol("P_9999"), new TreeViewItem(Symbol("X"), "x")));
    EXPECT_EQ(tv.GetItem(Symbol("x")), nullptr);
    EXPECT_TRUE(tv.GetItem(Symbol("projekt"))->Bold());
    EXPECT_EQ(tv.GetFirstChildItem(tv.GetItem(Symbol("PROJEKT")))->NameSym(), Symbol("P_1000"));
    EXPECT_EQ(tv.GetParentItem(tv.GetItem(Symbol("ZEICHNUNGEN17")))->TextValue(), "Am Markt");

    EXPECT_TRUE(tv.SelectItem(Symbol("P_1000")));  // the program's selection is reported too
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.front().front().value<TreeViewItem *>(), tv.GetItem(Symbol("P_1000")));

    EXPECT_TRUE(tv.DeleteItem(Symbol("P_1000")));
    EXPECT_EQ(tv.GetItem(Symbol("P_1000")), nullptr);
    EXPECT_EQ(tv.GetItem(Symbol("Zeichnungen17")), nullptr);
    tv.DeleteAll();
    EXPECT_EQ(tv.GetItem(Symbol("PROJEKT")), nullptr);
}

TEST_F(ControlsTest, TreeViewTakesChildrenInOneInsertion)
{
    TreeView tv;
    auto images = std::make_shared<ImageList>(QSize(16, 16));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    images->Add(QIcon(pixmap));
    tv.SetImageList(images);
    auto *top = new TreeViewItem(Symbol("TOP"), "Top");
    ASSERT_TRUE(tv.AddChild(nullptr, top));
    QSignalSpy inserted(tv.model(), &QAbstractItemModel::rowsInserted);
    EXPECT_TRUE(tv.AddChildren(top, {new TreeViewItem(QStringLiteral("a1"), "A", Value("1"), 1, 1),
                                     new TreeViewItem(QStringLiteral("b2"), "B", Value("2"), 1, 1)}));
    EXPECT_EQ(inserted.size(), 1);
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(tv.GetItem(QStringLiteral("A1"))->TextValue(), "A");
    EXPECT_EQ(tv.GetNextSiblingItem(tv.GetItem(QStringLiteral("a1"))), tv.GetItem(QStringLiteral("B2")));
    EXPECT_FALSE(tv.GetItem(QStringLiteral("b2"))->icon(0).isNull());
    auto *loose = new TreeViewItem(Symbol("LOOSE"), "Loose");
    EXPECT_FALSE(tv.AddChildren(loose, {new TreeViewItem(QStringLiteral("c3"), "C")}));
    EXPECT_EQ(tv.GetItem(QStringLiteral("c3")), nullptr);
    delete loose;
}

// Children promised to an item are made once, when first needed, after the
// children it has; until then the item shows that it has children.
TEST_F(ControlsTest, TreeViewMakesChildrenPromisedWhenFirstNeeded)
{
    const struct {
        const char *how;
        std::function<void(TreeView &, TreeViewItem *top, TreeViewItem *sub)> need;
    } cases[] = {
        {"expanded", [](TreeView &tv, TreeViewItem *top, TreeViewItem *) { tv.expandItem(top); }},
        {"first child", [](TreeView &tv, TreeViewItem *top, TreeViewItem *) { tv.GetFirstChildItem(top); }},
        {"next sibling", [](TreeView &tv, TreeViewItem *, TreeViewItem *sub) { tv.GetNextSiblingItem(sub); }},
        {"found by name", [](TreeView &tv, TreeViewItem *, TreeViewItem *) { tv.GetItem(QStringLiteral("a3")); }},
        {"all made", [](TreeView &tv, TreeViewItem *, TreeViewItem *) { tv.MakeAllChildren(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TreeView tv;
        int made = 0;
        const auto later = [&made](const QString &a, const QString &b) {
            return [&made, a, b] {
                ++made;
                return QList<TreeViewItem *>{new TreeViewItem(a, a), new TreeViewItem(b, b)};
            };
        };
        auto *top = new TreeViewItem(Symbol("TOP"), "Top");
        ASSERT_TRUE(tv.AddChild(nullptr, top));
        auto *sub = new TreeViewItem(Symbol("SUB"), "Sub");
        ASSERT_TRUE(tv.AddChild(top, sub));
        ASSERT_TRUE(tv.AddChildrenLater(top, later("a1", "a2")));
        ASSERT_TRUE(tv.AddChildrenLater(top, later("a3", "a4")));
        EXPECT_EQ(tv.GetItem(Symbol("SUB")), sub);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(top->childCount(), 1);
        EXPECT_EQ(top->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

        c.need(tv, top, sub);
        EXPECT_EQ(made, 2);
        QStringList children;
        for (TreeViewItem *i = tv.GetFirstChildItem(top); i; i = tv.GetNextSiblingItem(i))
            children << i->TextValue();
        EXPECT_EQ(children, QStringList({"Sub", "a1", "a2", "a3", "a4"}));
        EXPECT_EQ(tv.GetItem(QStringLiteral("A4"))->parent(), top);
        tv.expandItem(top);
        EXPECT_EQ(made, 2);
    }

    // Promises nobody needed go with their items; a loose item takes none.
    TreeView tv;
    auto *top = new TreeViewItem(Symbol("TOP"), "Top");
    ASSERT_TRUE(tv.AddChild(nullptr, top));
    bool made = false;
    ASSERT_TRUE(tv.AddChildrenLater(top, [&made] {
        made = true;
        return QList<TreeViewItem *>();
    }));
    tv.DeleteAll();
    EXPECT_EQ(tv.GetItem(QStringLiteral("x")), nullptr);
    EXPECT_FALSE(made);
    TreeViewItem loose(Symbol("LOOSE"), "Loose");
    EXPECT_FALSE(tv.AddChildrenLater(&loose, [] { return QList<TreeViewItem *>(); }));
}

TEST_F(ControlsTest, TreeViewNamesFollowItemsTakenOutAndDeleted)
{
    std::unique_ptr<TreeViewItem> outside;
    {
        TreeView tv;
        ASSERT_TRUE(tv.AddItem({}, new TreeViewItem(Symbol("TOP"), "top")));
        auto *first = new TreeViewItem(Symbol("A"), "first");
        ASSERT_TRUE(tv.AddItem(Symbol("TOP"), first));
        // A second item of a name is in the tree but not found by it.
        ASSERT_TRUE(tv.AddItem(Symbol("TOP"), new TreeViewItem(Symbol("A"), "second")));
        EXPECT_EQ(tv.GetItem(Symbol("A")), first);

        // Taken out of the tree, an item is not found; a new item of its
        // name is, also after the one taken out is deleted.
        TreeViewItem *top = tv.GetItem(Symbol("TOP"));
        outside.reset(static_cast<TreeViewItem *>(top->takeChild(top->indexOfChild(first))));
        EXPECT_EQ(tv.GetItem(Symbol("A")), nullptr);
        auto *third = new TreeViewItem(Symbol("A"), "third");
        ASSERT_TRUE(tv.AddItem(Symbol("TOP"), third));
        EXPECT_EQ(tv.GetItem(Symbol("A")), third);
        outside.reset();
        EXPECT_EQ(tv.GetItem(Symbol("A")), third);

        // An item deleted directly leaves its name; the tree's own clear too.
        delete third;
        EXPECT_EQ(tv.GetItem(Symbol("A")), nullptr);
        ASSERT_TRUE(tv.AddItem(Symbol("TOP"), new TreeViewItem(Symbol("B"), "b")));
        tv.clear();
        EXPECT_EQ(tv.GetItem(Symbol("B")), nullptr);
        EXPECT_EQ(tv.GetItem(Symbol("TOP")), nullptr);

        // An item taken out outlives the tree.
        ASSERT_TRUE(tv.AddItem({}, new TreeViewItem(Symbol("C"), "c")));
        outside.reset(static_cast<TreeViewItem *>(tv.takeTopLevelItem(0)));
        ASSERT_TRUE(tv.AddItem({}, new TreeViewItem(Symbol("D"), "d")));
    }
    EXPECT_EQ(outside->TextValue(), "c");
    outside.reset();
}

TEST_F(ControlsTest, TreeViewItemsNamedFromDataLeaveNoSymbolsBehind)
{
    // A tree of one item per record, filled and dropped again and again,
    // must not grow the program's symbol table.
    const qsizetype before = Symbol::internedCount();
    for (int round = 0; round < 2; ++round) {
        TreeView tv;
        auto *top = new TreeViewItem(QStringLiteral("Gesamt"), "top");
        ASSERT_TRUE(tv.AddChild(nullptr, top));
        for (int i = 0; i < 20000; ++i) {
            auto *group = new TreeViewItem(QStringLiteral("gruppe ä%1-%2").arg(i).arg(round), "g");
            ASSERT_TRUE(tv.AddChild(top, group));
            ASSERT_TRUE(tv.AddChild(group, new TreeViewItem(QStringLiteral("Fläche%1-%2").arg(i).arg(round),
                                                            QString::number(i))));
        }
        // Found by name as symbols are: upper-cased by the same rules.
        TreeViewItem *group = tv.GetItem(QStringLiteral("GRUPPE Ä17-%1").arg(round));
        ASSERT_TRUE(group);
        EXPECT_EQ(group->Name(), QStringLiteral("GRUPPE Ä17-%1").arg(round));
        EXPECT_EQ(tv.GetFirstChildItem(group), tv.GetItem(QStringLiteral("fläche17-%1").arg(round)));
        EXPECT_EQ(tv.GetFirstChildItem(group)->TextValue(), "17");
        // A parent of another tree refuses the item.
        TreeView other;
        EXPECT_FALSE(other.AddChild(group, new TreeViewItem(QStringLiteral("X"), "x")));
        EXPECT_EQ(group->childCount(), 1);
        EXPECT_EQ(Symbol::internedCount(), before);
        // The symbol of a name finds the item too.
        if (round == 1) {
            EXPECT_EQ(tv.GetItem(Symbol("Gesamt")), top);
        }
    }
    EXPECT_LE(Symbol::internedCount(), before + 1);
}

TEST_F(ControlsTest, TabControlNamesImagesAndUserChoices)
{
    TabControl tabs;
    auto images = std::make_shared<ImageList>(QSize(8, 8));
    QPixmap red(8, 8), green(8, 8);
    red.fill(Qt::red);
    green.fill(Qt::green);
    images->Add(red);
    images->Add(green);
    tabs.SetImageList(images);
    QSignalSpy chosen(&tabs, &TabControl::userSelected);
    QWidget a, b;
    EXPECT_TRUE(tabs.AppendTab(Symbol("TAB_INFO"), "&Projektinformationen", &a));
    EXPECT_TRUE(tabs.AppendTab(Symbol("ZEICHNUNGEN"), "&Zeichnungen", &b, 2));
    EXPECT_FALSE(tabs.AppendTab(Symbol("tab_info"), "doppelt", new QWidget));
    EXPECT_FALSE(tabs.AppendTab(Symbol("LEER"), "leer", nullptr));
    EXPECT_EQ(tabs.TabCount(), 2);
    EXPECT_EQ(tabs.TabImage(Symbol("ZEICHNUNGEN")), 2);
    EXPECT_TRUE(tabs.SetTabImage(Symbol("ZEICHNUNGEN"), 1));
    EXPECT_TRUE(tabs.AddTipText(Symbol("ZEICHNUNGEN"), "Liste der Zeichnungen"));
    EXPECT_EQ(tabs.tabToolTip(1), "Liste der Zeichnungen");
    EXPECT_TRUE(tabs.SelectTab(Symbol("zeichnungen")));
    EXPECT_EQ(tabs.CurrentTab(), Symbol("ZEICHNUNGEN"));
    EXPECT_EQ(chosen.size(), 0);  // the program's choices are not the user's

    tabs.resize(400, 200);
    tabs.show();
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(0).center());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(tabs.CurrentPage(), &a);
}

TEST_F(ControlsTest, ListAndComboBoxes)
{
    ListBox box;
    QSignalSpy user(&box, &ListBox::userSelected);
    box.FillUsing({{"Beta", 2}, {"alpha", 1}, {"Gamma", {}}});
    EXPECT_EQ(box.FindItem("GA"), 3);
    EXPECT_EQ(box.FindItem("b", 2), 0);
    EXPECT_EQ(box.GetItemValue(3), Value("Gamma"));  // without a value the text serves
    box.SetValue(1);
    EXPECT_EQ(box.CurrentItem(), "alpha");
    EXPECT_EQ(user.size(), 0);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(user.size(), 1);
    EXPECT_EQ(box.CurrentValue(), Value("Gamma"));

    ComboBox combo;
    combo.SetSorted(true);
    for (const char *t : {"Mitte", "nord", "Ost", "Ahrweiler"})
        combo.AddItem(t);
    QStringList order;
    for (int i = 0; i < combo.count(); ++i)
        order << combo.itemText(i);
    EXPECT_EQ(order, (QStringList{"Ahrweiler", "Mitte", "nord", "Ost"}));
    combo.SetValue("nord");
    EXPECT_EQ(combo.CurrentItemNo(), 3);
    combo.setEditable(true);
    combo.SetValue("Neustadt  ");
    EXPECT_EQ(combo.currentText(), "Neustadt");
    EXPECT_EQ(combo.CurrentValue(), Value("Neustadt"));
    // Typing the beginning of an entry completes nothing (Qt completes only
    // in a focused box).
    combo.show();
    combo.activateWindow();
    combo.lineEdit()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&combo, testtime::ms(5000)));
    combo.lineEdit()->clear();
    QTest::keyClicks(combo.lineEdit(), "Mi");
    EXPECT_EQ(combo.currentText(), "Mi");
}

// A text is a proposal, selected whenever its edit has the focus, from the
// moment the edit is shown or reached by Tab until the user types or clicks
// there; a window that comes back to the front finds its edit as left.
TEST_F(ControlsTest, AProposedTextIsSelectedUntilTheUserTypesOrClicks)
{
    QWidget form;
    auto *a = new SingleLineEdit(&form);
    auto *b = new SingleLineEdit(&form);
    auto *box = new ComboBox(&form);
    b->move(0, 30);
    box->move(0, 60);
    box->setEditable(true);
    a->setText("Wohngebiet");
    b->setText("Mischgebiet");
    box->AddItem("Bebauungsplan");
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, testtime::ms(5000)));
    ASSERT_TRUE(a->hasFocus());  // the window opened with it
    EXPECT_EQ(a->selectedText(), "Wohngebiet");
    a->setText("Gewerbegebiet");  // the program's proposal meanwhile
    EXPECT_EQ(a->selectedText(), "Gewerbegebiet");
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_EQ(b->selectedText(), "Mischgebiet");
    QTest::keyClick(b, Qt::Key_Tab);
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(box->lineEdit()->selectedText(), "Bebauungsplan");
    box->setEditText("Flächennutzungsplan");
    EXPECT_EQ(box->lineEdit()->selectedText(), "Flächennutzungsplan");
    QTest::keyClicks(box, "Plan");
    EXPECT_EQ(box->currentText(), "Plan");
    box->setEditText("Neu");  // typed into, the box holds the user's text
    EXPECT_FALSE(box->lineEdit()->hasSelectedText());

    QTest::keyClick(box, Qt::Key_Backtab);
    EXPECT_EQ(b->selectedText(), "Mischgebiet");
    QTest::keyClicks(b, "Dorf");
    EXPECT_EQ(b->text(), "Dorf");
    b->setText("Dorfgebiet");
    EXPECT_FALSE(b->hasSelectedText());
    b->setCursorPosition(3);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, testtime::ms(5000)));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, testtime::ms(5000)));
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(b->hasSelectedText());
    EXPECT_EQ(b->cursorPosition(), 3);

    // A click puts the caret where it is; the text is then no proposal.
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() - 4, a->height() / 2));
    EXPECT_TRUE(a->hasFocus());
    EXPECT_FALSE(a->hasSelectedText());
    EXPECT_EQ(a->cursorPosition(), a->text().size());
    a->setText("Sondergebiet");
    EXPECT_FALSE(a->hasSelectedText());
}

TEST_F(ControlsTest, RadioButtonGroupAllowsNonePressed)
{
    RadioButtonGroup group;
    auto *a = new QRadioButton("flächenhaft", &group);
    a->setObjectName("RDBFLAECHE");
    auto *b = new QRadioButton("linear", &group);
    b->setObjectName("RDBLINIE");
    group.CollectButtons();
    EXPECT_EQ(group.ButtonValue(a), Value("RDBFLAECHE"));  // the name until a value is given
    group.SetButtonValue(a, 1);
    group.SetButtonValue(b, 2);
    group.SetValue(2.0);
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(group.GetValue(), Value(2));
    group.SetValue(0);
    EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_TRUE(group.GetValue().isNil());
}

TEST_F(ControlsTest, AnimationAndExtendedListStyles)
{
    Animation movie;
    EXPECT_FALSE(movie.Open("/nonexistent/kopieren.gif"));
    movie.Play();
    EXPECT_FALSE(movie.IsPlaying());

    ListView lv;
    lv.AddExStyle(ListView::kExGridLines);
    lv.AddExStyle(ListView::kExHeaderDragDrop | ListView::kExFullRowSelect);
    EXPECT_EQ(lv.ExStyle(), 0x31u);
    EXPECT_TRUE(lv.reportView()->header()->sectionsMovable());
}
