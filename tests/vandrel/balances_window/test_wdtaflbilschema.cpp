// The schema page of the balance window on a small schema and area table,
// offscreen: the tree's texts, images, bold and order, the exact sums, the
// info line, another schema chosen, and when a selection zooms the host.

#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbilschema.h"

#include "platform/xbase/table.h"
#include "tests/platform/gui/guitest.h"
#include "tolvadb/dbflbil.h"
#include "vandrel/cadlink/hostcommands.h"
#include "vexaclas/registry.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vandrel;
using platform::Symbol;
using platform::Value;

namespace {

struct DefRow {
    int bilNr, ebene, art;
    const char *name, *code, *parentCode, *parentName;
};

// Schema 1: the top, a group with an area and a subgroup (whose area's code
// sorts after the group's own), an area directly under the top, a group
// without measured areas, a group under a name no row bears, two groups
// naming each other and one code under two groups. Schema 2: one area under its top.
const DefRow kSchemaRows[] = {
    {2, 1, 0, "Summe", "", "", "ROOT"},
    {2, 2, 1, "Gewerbe", "0100", "0", "SUMME"},
    {1, 1, 0, "Gesamtfläche", "", "", "ROOT"},
    {1, 2, 0, "Bauflächen", "", "0", "GESAMTFLÄCHE"},
    {1, 2, 0, "Wohnbauflächen", "", "GRUP", "BAUFLÄCHEN"},
    {1, 2, 0, "Verkehrsflächen", "", "0", "GESAMTFLÄCHE"},
    {1, 2, 1, "Gewerbe", "0100", "GRUP", "WOHNBAUFLÄCHEN"},  // the smaller parent name below wins
    {1, 2, 1, "Gewerbe", "0100", "GRUP", "BAUFLÄCHEN"},
    {1, 2, 1, "Wohngebiet", "0200", "GRUP", "WOHNBAUFLÄCHEN"},
    {1, 2, 1, "Wald", "05010", "0", "GESAMTFLÄCHE"},
    {1, 2, 1, "Straße", "0700", "GRUP", "VERKEHRSFLÄCHEN"},
    {1, 2, 1, "Verwaist", "0800", "GRUP", "NIRGENDWO"},
    {1, 2, 0, "Kreis1", "", "GRUP", "KREIS2"},
    {1, 2, 0, "Kreis2", "", "GRUP", "KREIS1"},
    {1, 2, 1, "Im Kreis", "0900", "GRUP", "KREIS1"},
};

struct AreaRow {
    const char *code, *text;
    double value;
    const char *id;
};

const AreaRow kAreaRows[] = {
    {"0100", "Gewerbe", 100.10, "A1"},
    {"0100", "Gewerbe", 200.25, "A2"},      // two objects of one code
    {"0200", "Wohngebiet", 50.05, "B1"},
    {"05010", "Wald", 0.01, "C1"},
    {"0501", "Waldrand", 7, "P1"},          // a prefix of "05010"
    {"", "Leer", 3, "E1"},                  // no code
    {"9999", "Unbekannt", 4, "M1"},         // not in the schema
    {"0200", "BAUFLÄCHEN", 1.5, ""},        // spelled like a group
    {"0800", "Verwaist", 2, "O1"},          // its parent is no row
    {"0900", "Im Kreis", 5, "K1"},          // its groups never reach the top
};

class SchemaPageTest : public GuiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        platform::xbase::setProgramDirectory(dir.path());
        setHostCommandSink({[this](const QString &c) { sent << c; }, [this] { sent << QStringLiteral("SHOW"); }});
    }
    void TearDown() override
    {
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        settle();
        setHostCommandSink({});
        platform::xbase::setProgramDirectory({});
    }
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }

    // The schemas, FlBil in the order given (its first record is shown first).
    void makeSchemas(std::initializer_list<std::pair<int, const char *>> schemas)
    {
        tolvadb::dbFlBil bil;
        ASSERT_TRUE(bil.Init());
        for (const auto &[nr, name] : schemas) {
            ASSERT_TRUE(bil.Append());
            bil.FieldPut(Symbol("BIL_NR"), Value(nr));
            bil.FieldPut(Symbol("NAME"), QString::fromUtf8(name));
            ASSERT_TRUE(bil.SaveRecord());
        }
        bil.Close();
        tolvadb::dbFlBilDef def;
        ASSERT_TRUE(def.Init());
        for (const DefRow &r : kSchemaRows) {
            ASSERT_TRUE(def.Append());
            def.FieldPut(Symbol("BIL_NR"), Value(r.bilNr));
            def.FieldPut(Symbol("EBENE"), Value(r.ebene));
            def.FieldPut(Symbol("ART"), Value(r.art));
            def.FieldPut(Symbol("NAME"), QString::fromUtf8(r.name));
            def.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
            def.FieldPut(Symbol("PARENTCODE"), QString::fromUtf8(r.parentCode));
            def.FieldPut(Symbol("PARENTNAME"), QString::fromUtf8(r.parentName));
            ASSERT_TRUE(def.SaveRecord());
        }
        def.Close();
    }
    void makeAreas()
    {
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("PLAN"), QStringLiteral("2"), QStringLiteral("FL"), folder()));
        FLSERVER t(balanceTableBase(QStringLiteral("PLAN"), QStringLiteral("FL"), folder()));
        ASSERT_TRUE(t.Used());
        for (const AreaRow &r : kAreaRows) {
            ASSERT_TRUE(t.Append());
            t.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
            t.FieldPut(Symbol("BEZEICHN"), QString::fromUtf8(r.text));
            t.FieldPut(Symbol("FLAECHE"), Value(r.value));
            t.FieldPut(Symbol("OBJ_ID"), QString::fromUtf8(r.id));
            ASSERT_TRUE(t.SaveRecord());
        }
    }
    WDTAFLBIL *open(bool onTop = false, bool quickZoom = true)
    {
        vexaclas::Class_HKCU().WriteString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom"),
                                           quickZoom ? QStringLiteral("1") : QStringLiteral("0"));
        registerBalanceWindows();
        auto *w = new WDTAFLBIL(nullptr, folder() + QStringLiteral("FL_PLAN.DBF"), onTop);
        platform::gui::WindowClasses::Unregister(Symbol("WDTAFLBILSCHEMA"));
        windows << w->widget();
        return w;
    }
    static WDTAFLBILSCHEMA *page(WDTAFLBIL *w)
    {
        return w->pageNames().value(0) == Symbol("TREE") ? dynamic_cast<WDTAFLBILSCHEMA *>(w->pages()[0]) : nullptr;
    }
    // The tree, one line per item in shown order: indentation by depth, the
    // text, the image and "bold" for a bold text.
    static QStringList lines(platform::gui::TreeView *tree)
    {
        QStringList out;
        std::function<void(platform::gui::TreeViewItem *, int)> walk = [&](platform::gui::TreeViewItem *item, int depth) {
            for (; item; item = tree->GetNextSiblingItem(item)) {
                out << QString(depth * 2, u' ') + item->TextValue() + QStringLiteral(" |") +
                           QString::number(item->ImageIndex()) + (item->Bold() ? QStringLiteral(" bold") : QString());
                walk(tree->GetFirstChildItem(item), depth + 1);
            }
        };
        walk(tree->GetFirstChildItem(nullptr), 0);
        return out;
    }
    static void choose(WDTAFLBILSCHEMA *p, const QString &schema)
    {
        platform::gui::ComboBox *box = p->ui.CMBSCHEMA;
        const int at = box->findText(schema);
        ASSERT_GE(at, 0) << schema.toStdString();
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    static platform::gui::TreeViewItem *itemWithText(platform::gui::TreeView *tree, const QString &prefix)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).startsWith(prefix))
                return dynamic_cast<platform::gui::TreeViewItem *>(*it);
        return nullptr;
    }

    QTemporaryDir dir;
    QList<QPointer<QWidget>> windows;
    QStringList sent;
};

const QStringList kSchemaOneTree = {
    "GESAMTFLÄCHE    (351.91 m²) |1 bold",
    "  BAUFLÄCHEN    (351.90 m²) |1",
    "    WOHNBAUFLÄCHEN    (51.55 m²) |1",
    "      BAUFLÄCHEN    (1.50 m²) |2",
    "      Wohngebiet    (50.05 m²) |2",
    "    Gewerbe    (200.25 m²) |2",
    "    Gewerbe    (100.10 m²) |2",
    "  Wald    (0.01 m²) |2",
};
const QString kSchemaOneInfo = QStringLiteral("10 Flächen vorhanden, 5 Flächen nicht im Schema enthalten!");

TEST_F(SchemaPageTest, TheTreeSumsTheAreaRowsAlongTheSchema)
{
    makeSchemas({{1, "Bebauungsplan"}, {2, "Zweites"}});
    makeAreas();
    WDTAFLBIL *w = open();
    WDTAFLBILSCHEMA *p = page(w);
    ASSERT_TRUE(p);
    EXPECT_EQ(w->ui.TABFLBIL->currentIndex(), 0);
    EXPECT_EQ(p->ui.CMBSCHEMA->CurrentItem(), "Bebauungsplan");
    EXPECT_EQ(lines(p->ui.TRVSCHEMA), kSchemaOneTree);
    EXPECT_EQ(p->ui.FT_FEHLER->text(), kSchemaOneInfo);
    // Nothing is expanded by the page.
    EXPECT_FALSE(p->ui.TRVSCHEMA->topLevelItem(0)->isExpanded());

    // The nodes: the rows in code order, then the groups as first met, the
    // top last; sums are exact.
    const struct {
        const char *name, *code;
        int kind;
        const char *parent;
        const char *area, *id;
    } nodes[] = {
        {"Gewerbe", "0100", 1, "BAUFLÄCHEN", "100.10", "A1"},
        {"Gewerbe", "0100", 1, "BAUFLÄCHEN", "200.25", "A2"},
        {"Wohngebiet", "0200", 1, "WOHNBAUFLÄCHEN", "50.05", "B1"},
        {"BAUFLÄCHEN", "0200", 1, "WOHNBAUFLÄCHEN", "1.50", ""},
        {"Wald", "05010", 1, "GESAMTFLÄCHE", "0.01", "C1"},
        {"BAUFLÄCHEN", "", 0, "GESAMTFLÄCHE", "351.90", ""},
        {"WOHNBAUFLÄCHEN", "", 0, "BAUFLÄCHEN", "51.55", ""},
        {"GESAMTFLÄCHE", "", 0, "ROOT", "351.91", ""},
    };
    ASSERT_EQ(p->aItems().size(), qsizetype(std::size(nodes)));
    for (size_t i = 0; i < std::size(nodes); ++i) {
        const SchemaNode &n = p->aItems()[qsizetype(i)];
        EXPECT_EQ(n.name.trimmed(), QString::fromUtf8(nodes[i].name)) << i;
        EXPECT_EQ(n.code, QString::fromUtf8(nodes[i].code)) << i;
        EXPECT_EQ(n.kind, nodes[i].kind) << i;
        EXPECT_EQ(n.parent, QString::fromUtf8(nodes[i].parent)) << i;
        EXPECT_EQ(p->areaText(n), QString::fromUtf8(nodes[i].area)) << i;
        EXPECT_EQ(n.objectId.trimmed(), QString::fromUtf8(nodes[i].id)) << i;
    }
}

TEST_F(SchemaPageTest, AnotherSchemaChosenRebuildsFromScratch)
{
    // The schema table's first record is shown first, whatever the sorted
    // list puts first.
    makeSchemas({{2, "Zweites"}, {1, "Bebauungsplan"}});
    makeAreas();
    WDTAFLBIL *w = open();
    WDTAFLBILSCHEMA *p = page(w);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ui.CMBSCHEMA->itemText(0), "Bebauungsplan");
    EXPECT_EQ(p->ui.CMBSCHEMA->CurrentItem(), "Zweites");
    const QStringList second = {
        "SUMME    (300.35 m²) |1 bold",
        "  Gewerbe    (200.25 m²) |2",
        "  Gewerbe    (100.10 m²) |2",
    };
    const QString secondInfo = QStringLiteral("10 Flächen vorhanden, 8 Flächen nicht im Schema enthalten!");
    EXPECT_EQ(lines(p->ui.TRVSCHEMA), second);
    EXPECT_EQ(p->ui.FT_FEHLER->text(), secondInfo);

    for (int round = 0; round < 2; ++round) {
        choose(p, QStringLiteral("Bebauungsplan"));
        EXPECT_EQ(lines(p->ui.TRVSCHEMA), kSchemaOneTree) << round;
        EXPECT_EQ(p->ui.FT_FEHLER->text(), kSchemaOneInfo) << round;
        choose(p, QStringLiteral("Zweites"));
        EXPECT_EQ(lines(p->ui.TRVSCHEMA), second) << round;
        EXPECT_EQ(p->ui.FT_FEHLER->text(), secondInfo) << round;
        EXPECT_EQ(p->aItems().size(), 3) << round;
    }
}

TEST_F(SchemaPageTest, ClosingTheWindowClosesTheSchemaTables)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    WDTAFLBIL *w = open();
    ASSERT_TRUE(page(w));
    const auto exclusive = [this](const char *file) {
        platform::xbase::Table t;
        return t.Open(dir.filePath(QLatin1String(file)), false, false, QStringLiteral("DBFCDX"));
    };
    EXPECT_FALSE(exclusive("FlBil.DBF"));
    EXPECT_FALSE(exclusive("FlBilDef.DBF"));
    w->EndWindow();
    settle();
    EXPECT_TRUE(exclusive("FlBil.DBF"));
    EXPECT_TRUE(exclusive("FlBilDef.DBF"));
}

TEST_F(SchemaPageTest, WithoutSchemaEveryRowIsMissing)
{
    makeSchemas({});
    makeAreas();
    WDTAFLBILSCHEMA *p = page(open());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ui.CMBSCHEMA->ItemCount(), 0);
    EXPECT_EQ(p->ui.TRVSCHEMA->topLevelItemCount(), 0);
    EXPECT_TRUE(p->aItems().isEmpty());
    EXPECT_EQ(p->ui.FT_FEHLER->text(), "10 Flächen vorhanden, 10 Flächen nicht im Schema enthalten!");
}

TEST_F(SchemaPageTest, OnlyAreaItemsOfAWindowOnTopWithAutoZoomZoom)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    const QStringList zoomA2 = {QStringLiteral("(C:OBJZEIG \"A2\") "), QStringLiteral("SHOW")};
    const struct {
        bool onTop, quickZoom;
        const char *item;
        QStringList expected;
    } cases[] = {
        {true, true, "Gewerbe    (200.25", zoomA2},
        {true, true, "GESAMTFLÄCHE", {}},        // the top
        {true, true, "WOHNBAUFLÄCHEN", {}},      // a group
        {true, true, "BAUFLÄCHEN    (1.50", {}}, // an area row without object id
        {true, false, "Gewerbe    (200.25", {}},
        {false, true, "Gewerbe    (200.25", {}},
    };
    for (const auto &c : cases) {
        WDTAFLBIL *w = open(c.onTop, c.quickZoom);
        WDTAFLBILSCHEMA *p = page(w);
        ASSERT_TRUE(p);
        sent.clear();
        platform::gui::TreeViewItem *item = itemWithText(p->ui.TRVSCHEMA, QString::fromUtf8(c.item));
        ASSERT_TRUE(item) << c.item;
        p->ui.TRVSCHEMA->SelectItem(item);
        EXPECT_EQ(sent, c.expected) << c.item << " onTop " << c.onTop << " zoom " << c.quickZoom;
        w->EndWindow();
        settle();
    }
}

}  // namespace
