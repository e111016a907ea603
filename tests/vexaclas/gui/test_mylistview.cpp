#include "tests/platform/gui/guitest.h"

#include "vexaclas/mydatawindow.h"

#include "platform/gui/explorerwindow.h"

#include <QHeaderView>
#include <QTreeView>

using namespace platform;
using namespace platform::gui;
using namespace vexaclas;

namespace {
class MyListViewTest : public GuiTest {};

// A window that names the sort column itself, as the project explorer does.
class Owner : public DataWindow, public LVClickedSource {
public:
    Owner() : DataWindow(nullptr) {}
    Symbol symLVClicked() const override { return column; }
    Symbol column{"WERT"};
};

std::vector<Value> sorted(MyListView &lv, const std::vector<Value> &values, int style)
{
    lv.DeleteAll();
    lv.SetSortStyle(0);
    for (const Value &v : values) {
        auto *item = new ListViewItem;
        item->SetValue(Symbol("WERT"), v);
        lv.AddItem(item);
    }
    lv.SetSortStyle(style);
    lv.SortItems();
    std::vector<Value> out;
    for (int i = 1; i <= lv.ItemCount(); ++i)
        out.push_back(lv.GetItem(i)->GetValue(Symbol("WERT")));
    return out;
}
}  // namespace

TEST_F(MyListViewTest, SortsByTheOwnersColumnWithTypedValues)
{
    Owner owner;
    auto *lv = new MyListView(owner.Surface());
    lv->AddColumn(Symbol("WERT"), "Wert");
    const int desc = ListView::kSortDescending;
    const QDate d1(2023, 12, 31), d2(2024, 1, 2);
    struct Case {
        const char *what;
        std::vector<Value> in;
        int style;
        std::vector<Value> out;
    };
    const std::vector<Case> cases{
        {"numbers, no style: greatest first", {3, 1, 2}, 0, {3, 2, 1}},
        {"numbers, descending bit: smallest first", {3, 1, 2}, desc, {1, 2, 3}},
        {"ascending bit alone does not matter", {3, 1, 2}, ListView::kSortAscending, {3, 2, 1}},
        {"numbers by size, not text", {10, 9.5, 100}, desc, {9.5, 10, 100}},
        {"dates in time order", {d2, d1, Date{}}, desc, {Date{}, d1, d2}},
        {"texts by cp1252 order", {"b", "Z", "ä", "a"}, desc, {"Z", "a", "b", "ä"}},
        // Empty values equal everything, so the stable sort leaves them where they are.
        {"empty values compare equal", {2, Value(), 1}, desc, {2, Value(), 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sorted(*lv, c.in, c.style), c.out);
    }
}

TEST_F(MyListViewTest, AnOwnerWithoutTheClickedColumnIsWarnedOncePerSort)
{
    RecordingMessages rec;
    ExplorerWindow plain(nullptr);  // no symLVClicked
    auto *lv = new MyListView(&plain);
    lv->setObjectName("LISTE");
    lv->AddColumn(Symbol("WERT"), "Wert");
    EXPECT_EQ(sorted(*lv, {3, 1, 2, 5, 4}, 0), (std::vector<Value>{3, 1, 2, 5, 4}));
    ASSERT_EQ(rec.entries().size(), 1);
    EXPECT_EQ(rec.entries()[0].kind, MessageKind::Warning);
    EXPECT_EQ(rec.entries()[0].caption, "Listen-Sortierung");
    EXPECT_EQ(rec.entries()[0].text, "Sortierung nicht möglich, 'symLVClicked' fehlt!");
}

TEST_F(MyListViewTest, AutoSizeFitsHeaderAndContents)
{
    Owner owner;
    auto *lv = new MyListView(owner.Surface());
    lv->AutoSize();  // no columns: nothing to do
    lv->AddColumn(Symbol("NAME"), "Ein recht langer Spaltentitel", 1);
    lv->AddColumn(Symbol("WERT"), "W", 1);
    auto *item = new ListViewItem;
    item->SetValue(Symbol("WERT"), "ein sehr viel längerer Eintrag als der Titel");
    lv->AddItem(item);
    lv->resize(2000, 300);
    lv->AutoSize();
    QHeaderView *header = lv->reportView()->header();
    EXPECT_GE(lv->GetColumn(1)->Width(), header->sectionSizeHint(0));
    EXPECT_GE(lv->GetColumn(2)->Width(), lv->fontMetrics().horizontalAdvance(item->GetText(Symbol("WERT"))));
}
