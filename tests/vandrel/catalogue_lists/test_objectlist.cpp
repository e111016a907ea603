// The object list window over small balance tables of one drawing, offscreen.

#include "tests/platform/bus/bustest.h"
#include "tests/platform/gui/guitest.h"

#include "platform/core/fileclaims.h"
#include "platform/core/messages.h"
#include "platform/gui/treeview.h"
#include "platform/xbase/table.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/cadlink/hostcommands.h"
#include "vandrel/catalogue/register.h"
#include "vandrel/catalogue/wexplobjtop.h"
#include "tolvadb/balancetables.h"
#include "vandrel/base/services.h"

#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using platform::gui::TreeView;
using platform::gui::TreeViewItem;
using tolvadb::balanceCreatedTablePath;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;

namespace {

// One record of a balance table: key, description, size and object identifier.
struct Row {
    const char *code;
    const char *text;
    double size;
    const char *object;
};

class ObjectListTest : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        // As the program runs: deleted rows hidden.
        hiddenBefore = platform::xbase::deletedHiddenDefault();
        platform::xbase::setDeletedHiddenDefault(true);
        services().hostCommands = {[this](const QString &c) { sent << c; }, [this] { ++shown; }};
    }
    void TearDown() override
    {
        // Only windows still alive are deleted: a QPointer to a deleted window yields null, and
        // deleting null does nothing.
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        settle();
        services().hostCommands = {};
        platform::xbase::setDeletedHiddenDefault(hiddenBefore);
    }
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }
    // For example, file("FL") is <dir>/SACHDATEN/FL_PLAN.DBF.
    QString file(const QString &kind) const { return folder() + kind + QStringLiteral("_PLAN.DBF"); }
    // A table of kind "FL", "LI" or "ME" of the drawing PLAN with the rows in
    // this record order.
    void makeTable(const QString &kind, const QString &decimals, const std::vector<Row> &rows)
    {
        // The table is created with the given decimals and opened at the path CREATEOBJEKTDB uses;
        // each row is then appended, filled and saved in order.
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("PLAN"), decimals, kind, folder()));
        FLSERVER t(balanceCreatedTablePath(QStringLiteral("PLAN"), kind, folder()));
        ASSERT_TRUE(t.Used());
        for (const Row &r : rows) {
            ASSERT_TRUE(t.Append());
            t.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
            t.FieldPut(Symbol("BEZEICHN"), QString::fromUtf8(r.text));
            t.FieldPut(Symbol("FLAECHE"), Value(r.size));
            t.FieldPut(Symbol("OBJ_ID"), QString::fromUtf8(r.object));
            ASSERT_TRUE(t.SaveRecord());
        }
        // Closed so that the window under test is the only one holding the table.
        t.Close();
    }
    WEXPLOBJTOP *open(const QString &in = {})
    {
        // An empty argument means folder(); the widget is tracked so TearDown deletes it.
        auto *w = new WEXPLOBJTOP(nullptr, in.isEmpty() ? folder() : in, QStringLiteral("PLAN"));
        windows << w->widget();
        return w;
    }
    // The tree as "parent>name|text|image|bold|value" lines in tree order.
    static QStringList shape(const TreeView &tree)
    {
        QStringList out;
        // Walks depth-first in tree order, so an item's line comes before its children's lines.
        // Top-level items have an empty parent name, and the bold column holds B or nothing.
        std::function<void(TreeViewItem *)> walk = [&](TreeViewItem *parent) {
            for (TreeViewItem *c = tree.GetFirstChildItem(parent); c; c = tree.GetNextSiblingItem(c)) {
                out << QStringLiteral("%1>%2|%3|%4|%5|%6")
                           .arg(parent ? parent->NameSym().name() : QString(), c->NameSym().name(), c->TextValue())
                           .arg(c->ImageIndex())
                           .arg(c->Bold() ? "B" : "")
                           .arg(c->GetValue().toString());
                walk(c);
            }
        };
        walk(nullptr);
        return out;
    }

    QTemporaryDir dir;
    bustest::TemporaryRegistry registry;
    platform::RecordingMessages boxes;
    QList<QPointer<QWidget>> windows;
    QStringList sent;
    int shown = 0;
    bool hiddenBefore = false;
};

}  // namespace

TEST_F(ObjectListTest, TreeHoldsTheThreeTablesInRecordOrderWithTheirDecimals)
{
    // With two decimals, 1234.5 shows as 1234.50m² and 7 as 7.00m². The row without a key is left
    // out, and the row without an identifier keeps its key alone as item name.
    makeTable("FL", "2", {{"01210", "Allgemeines Wohngebiet", 1234.5, "1A"},
                          {"01110", "Kleinsiedlung", 7, "2B"},
                          {"", "ohne Schlüssel", 3, "3C"},
                          {"01300", "ohne Kennung", 0.25, ""}});
    // With one decimal, 12.25 shows as 12.3m.
    makeTable("LI", "1", {{"03040", "Baulinie", 12.25, "L1"}});
    // Points show no size; the third point is deleted below.
    makeTable("ME", "0", {{"02010", "Baum", 1, "P1"}, {"02010", "Baum", 1, "P2"}, {"02020", "gelöscht", 1, "P3"}});
    {
        // Scoped so this handle is closed before the window opens the table; the deleted record
        // stays hidden because SetUp hides deleted rows.
        FLSERVER points(balanceCreatedTablePath(QStringLiteral("PLAN"), QStringLiteral("ME"), folder()));
        ASSERT_TRUE(points.GoTo(3) && points.Delete());
    }
    WEXPLOBJTOP *w = open();
    // An item name is the key followed by the identifier: 01210 and 1A give 012101A.
    EXPECT_EQ(shape(*w->TreeView()),
              QStringList({
                  ">ZEMTROOT|Plandora-Objekte|1|B|",
                  "ZEMTROOT>FLAECHEN|Flächen|2|B|",
                  "FLAECHEN>012101A|01210 Allgemeines Wohngebiet (1234.50m²)|2||1A",
                  "FLAECHEN>011102B|01110 Kleinsiedlung (7.00m²)|2||2B",
                  "FLAECHEN>01300|01300 ohne Kennung (0.25m²)|2||",
                  "ZEMTROOT>LINIEN|Linien|3|B|",
                  "LINIEN>03040L1|03040 Baulinie (12.3m)|3||L1",
                  "ZEMTROOT>PUNKTE|Punkte|4|B|",
                  "PUNKTE>02010P1|02010 Baum|4||P1",
                  "PUNKTE>02010P2|02010 Baum|4||P2",
              }));
    // The root is open, the kinds start closed.
    EXPECT_TRUE(w->TreeView()->GetItem(Symbol("ZEMTROOT"))->isExpanded());
    EXPECT_FALSE(w->TreeView()->GetItem(Symbol("FLAECHEN"))->isExpanded());
    EXPECT_EQ(w->TreeView()->GetImageList()->Count(), 4);
    EXPECT_EQ(w->TreeView()->GetImageList()->ImageSize(), QSize(16, 16));
    EXPECT_EQ(w->TreeView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w->Caption(), "Plandora-Objekte");
    // The window is built hidden.
    EXPECT_FALSE(w->isVisible());
    // Nothing is held open once the tree is built.
    for (const char *kind : {"FL", "LI", "ME"})
        EXPECT_FALSE(platform::isFileInUse(file(kind))) << kind;
}

TEST_F(ObjectListTest, MissingAndEmptyTablesGetNoKindItem)
{
    struct Case {
        bool area, line, point;  // table with rows
        bool emptyArea;          // an area table without rows
        QStringList kinds;
    };
    const Case cases[] = {
        {false, true, false, false, {"LINIEN"}},
        {false, false, false, true, {}},
        {false, true, true, true, {"LINIEN", "PUNKTE"}},
        {true, false, true, false, {"FLAECHEN", "PUNKTE"}},
        {false, false, false, false, {}},
    };
    for (const Case &c : cases) {
        // All three tables are removed before each case, so earlier cases leave nothing behind;
        // removing a missing file is not checked.
        for (const char *kind : {"FL", "LI", "ME"})
            platform::eraseFile(file(kind));
        if (c.area || c.emptyArea)
            makeTable("FL", "2", c.area ? std::vector<Row>{{"01210", "WA", 1, "A"}} : std::vector<Row>{});
        if (c.line)
            makeTable("LI", "2", {{"03040", "Baulinie", 10, "L1"}, {"03050", "Baugrenze", 2.5, "L2"}});
        if (c.point)
            makeTable("ME", "0", {{"02010", "Baum", 1, "P1"}});
        WEXPLOBJTOP *w = open();
        QStringList kinds;
        TreeView &tree = *w->TreeView();
        for (TreeViewItem *k = tree.GetFirstChildItem(tree.GetItem(Symbol("ZEMTROOT"))); k; k = tree.GetNextSiblingItem(k))
            kinds << k->NameSym().name();
        // A kind appears only for a table that exists and has rows; the empty area table gives no
        // item.
        EXPECT_EQ(kinds, c.kinds);
        if (c.line) {
            TreeViewItem *first = tree.GetFirstChildItem(tree.GetItem(Symbol("LINIEN")));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->TextValue(), "03040 Baulinie (10.00m)");
            EXPECT_EQ(first->ImageIndex(), 3);
            EXPECT_EQ(tree.GetNextSiblingItem(first)->TextValue(), "03050 Baugrenze (2.50m)");
        }
        // An empty table is not left open either: it can be made again.
        if (c.emptyArea) {
            EXPECT_TRUE(CREATEOBJEKTDB(QStringLiteral("PLAN"), "2", "FL", folder()));
        }
        // Each case deletes its window before the next case erases the tables.
        delete w->widget();
    }
    // Missing or empty tables raise no box.
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(ObjectListTest, FolderAndNameAreJoinedWithOneSlash)
{
    makeTable("ME", "0", {{"02010", "Baum", 1, "P1"}});
    QString bare = folder();
    // Without the trailing slash, the window must put one between the folder and the table name.
    bare.chop(1);
    for (const QString &in : {folder(), bare}) {
        WEXPLOBJTOP *w = open(in);
        EXPECT_TRUE(w->TreeView()->GetItem(Symbol("02010P1"))) << in.toStdString();
    }
}

TEST_F(ObjectListTest, SelectingAnObjectZoomsTheHostToIt)
{
    makeTable("FL", "2", {{"01210", "WA", 1, "1A"}, {"01300", "ohne Kennung", 2, ""}, {"01400", "Zitat", 3, "X\"Y"}});
    makeTable("ME", "0", {{"02010", "Baum", 1, "P1"}});
    WEXPLOBJTOP *w = open();
    w->SHOW();
    TreeView &tree = *w->TreeView();
    struct Case {
        const char *item;
        QStringList sent;
    };
    // Kind items, the root and an object without an identifier send nothing; each command sent
    // also brings the host to the front once.
    const Case cases[] = {
        {"012101A", {"(C:OBJZEIG \"1A\") "}},
        {"FLAECHEN", {}},
        {"ZEMTROOT", {}},
        {"01300", {}},  // an object without identifier
        {"01400X\"Y", {"(C:OBJZEIG \"X\\\"Y\") "}},  // the quote stays inside the string
        {"02010P1", {"(C:OBJZEIG \"P1\") "}},
    };
    for (const Case &c : cases) {
        sent.clear();
        shown = 0;
        ASSERT_TRUE(tree.SelectItem(Symbol(c.item))) << c.item;
        EXPECT_EQ(sent, c.sent) << c.item;
        EXPECT_EQ(shown, c.sent.size()) << c.item;
        EXPECT_EQ(w->currentItem(), tree.GetItem(Symbol(c.item)));
    }

    // The arrow keys zoom to every object passed; a double click adds nothing.
    tree.GetItem(Symbol("FLAECHEN"))->setExpanded(true);
    tree.SelectItem(Symbol("FLAECHEN"));
    sent.clear();
    for (int i = 0; i < 3; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(&tree, &down);
    }
    EXPECT_EQ(sent, QStringList({"(C:OBJZEIG \"1A\") ", "(C:OBJZEIG \"X\\\"Y\") "}));
    sent.clear();
    platform::gui::TreeViewMouseEvent click;
    click.item = tree.GetItem(Symbol("012101A"));
    // A double click on an object sends nothing beyond what selecting it sent.
    w->TreeViewMouseButtonDoubleClick(click);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(ObjectListTest, ShowHideAndAusblendenKeepThePosition)
{
    makeTable("ME", "0", {{"02010", "Baum", 1, "P1"}});
    WEXPLOBJTOP *w = open();
    EXPECT_FALSE(w->VISIBLE());
    w->SHOW();
    EXPECT_TRUE(w->isVisible());
    // The window is shown on top at (10,10), 300 by 500 in size, with pane 2 of zero width.
    EXPECT_TRUE(w->IsTopMost());
    EXPECT_TRUE(w->VISIBLE());
    EXPECT_EQ(w->Origin(), QPoint(10, 10));
    EXPECT_EQ(w->size(), QSize(300, 500));
    EXPECT_EQ(w->GetPaneSize(2).width(), 0);

    w->SetOrigin(QPoint(40, 70));
    // HIDE keeps the position it had, (40,70), and SHOW returns there even though the origin was
    // moved while hidden.
    w->HIDE();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->VISIBLE());  // hidden, still wanted
    w->SetOrigin(QPoint(200, 200));
    w->SHOW();
    EXPECT_EQ(w->Origin(), QPoint(40, 70));

    // AUSBLENDEN clears VISIBLE as well, while Show still brings back the kept position.
    w->AUSBLENDEN();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->VISIBLE());
    w->Show();  // as the project window shows it
    EXPECT_TRUE(w->VISIBLE());
    EXPECT_EQ(w->Origin(), QPoint(40, 70));

    // DESTROY empties the caption and forgets the selected item on its way.
    w->TreeView()->SelectItem(Symbol("02010P1"));
    ASSERT_TRUE(w->currentItem());
    QPointer<WEXPLOBJTOP> gone(w);
    w->DESTROY();
    ASSERT_TRUE(gone);  // deleted once pending events run
    EXPECT_TRUE(w->isDestroyed());
    EXPECT_EQ(w->Caption(), "");
    EXPECT_EQ(w->currentItem(), nullptr);
    settle();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(ObjectListTest, TheProjectWindowsHookOpensTheWindowHiddenWithoutOwner)
{
    makeTable("LI", "2", {{"03040", "Baulinie", 10, "L1"}});
    // registerCatalogue fills the services, including the drawing windows hook used next.
    registerCatalogue(services());
    platform::gui::Window *w = services().drawingWindows.objectList(folder(), QStringLiteral("PLAN"));
    // The hook is cleared and the four window classes are unregistered, so later tests start
    // without them.
    services().drawingWindows = {};
    for (const char *name : {"WDTAOBJVERW", "WDTAOBJEKTPROFIL", "WDTAOBJVERWINFO", "WDTAFESTSETZ"})
        platform::gui::WindowClasses::Unregister(Symbol(name));
    auto *list = dynamic_cast<WEXPLOBJTOP *>(w);
    ASSERT_TRUE(list);
    // Tracked so that TearDown deletes it.
    windows << w->widget();
    EXPECT_TRUE(w->widget()->isWindow());
    EXPECT_FALSE(w->widget()->isVisible());
    EXPECT_EQ(w->Owner(), nullptr);
    EXPECT_TRUE(list->TreeView()->GetItem(Symbol("03040L1")));
}
