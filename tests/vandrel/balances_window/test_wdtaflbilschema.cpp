// The schema page of the balance window on a small schema and area table,
// offscreen: the tree's texts, images, bold and order, the exact sums, the
// info line, another schema chosen, and when a selection zooms the host; its
// print list, the printout through its work table (read as PDF) and its sheet
// of the window's workbook (read back from the saved file).

#include "tests/platform/testtime.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbilschema.h"

#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/report/rpreport.h"
#include "platform/sheet/workbook.h"
#include "platform/xbase/table.h"
#include "tests/platform/core/flock_peer.h"
#include "tests/platform/gui/guitest.h"
#include "tests/platform/report/pdftext.h"
#include "tests/platform/sheet/xlsxdump.h"
#include "tolvadb/dbflbil.h"
#include "vandrel/base/programcontext.h"
#include "vandrel/cadlink/hostcommands.h"
#include "vexaclas/core/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "tests/platform/qtprint.h"
#include "vandrel/base/services.h"
#include "vandrel/balances/register.h"

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using tolvadb::balanceCreatedTablePath;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;

namespace {

// One row of the schema definition table FlBilDef, one member per field that makeSchemas writes.
// In kSchemaRows, ART 1 goes with rows that carry a code and ART 0 with groups that have none.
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

// One row of the area table: code (CODE_NR), designation (BEZEICHN), area (FLAECHE) and object id
// (OBJ_ID).
struct AreaRow {
    const char *code, *text;
    double value;
    const char *id;
};

// Under schema 1 these give WOHNBAUFLÄCHEN 50.05 + 1.50 = 51.55 and BAUFLÄCHEN 51.55 + 200.25 +
// 100.10 = 351.90. The top is 351.90 + 0.01 = 351.91. Five of the ten rows (0501, no code, 9999,
// 0800, 0900) stay outside the schema. Under schema 2 only the two 0100 rows count: 300.35, with 8
// rows outside.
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
        // The first callback records each host command. The second records "SHOW", so a test sees
        // both the command and the request to show the host.
        services().hostCommands = {[this](const QString &c) { sent << c; },
                                   [this] { sent << QStringLiteral("SHOW"); }};
        // Work folders of the printouts go here, where the test sees them.
        tmpBefore = qgetenv("TMPDIR");
        // TMPDIR points into tmp, so the printouts' work folders land where workFolders() looks.
        // TearDown restores the previous value.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        DesktopServices desktop;
        // Opening a file only records its local path and reports success; nothing is launched.
        desktop.open = [this](const QUrl &url, const QString &) {
            opened << url.toLocalFile();
            return true;
        };
        services().desktop = desktop;
    }
    void TearDown() override
    {
        // The preview service is cleared before the windows go, so no test's lambda outlives that
        // test's locals.
        platform::report::setPreviewService({});
        services().desktop = {};
        qputenv("TMPDIR", tmpBefore);
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        settle();
        services().hostCommands = {};
        platform::xbase::setProgramDirectory({});
    }
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }

    // The schemas, FlBil in the order given (its first record is shown first).
    void makeSchemas(std::initializer_list<std::pair<int, const char *>> schemas)
    {
        // Init is given no path, so FlBil opens in the program folder set in SetUp, where the
        // exclusive-open checks later look for it.
        tolvadb::dbFlBil bil;
        ASSERT_TRUE(bil.Init());
        for (const auto &[nr, name] : schemas) {
            ASSERT_TRUE(bil.Append());
            bil.FieldPut(Symbol("BIL_NR"), Value(nr));
            bil.FieldPut(Symbol("NAME"), QString::fromUtf8(name));
            ASSERT_TRUE(bil.SaveRecord());
        }
        // Both tables are closed before any window opens them.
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
        FLSERVER t(balanceCreatedTablePath(QStringLiteral("PLAN"), QStringLiteral("FL"), folder()));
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
    // QuickZoom is written before the window reads it. The schema page class is registered only
    // around this one openBalanceWindow call, so only windows built here get the TREE page.
    WDTAFLBIL *open(bool onTop = false, bool quickZoom = true)
    {
        vexaclas::Class_HKCU().WriteString(QLatin1String(kBalanceSettingsKey), QStringLiteral("QuickZoom"),
                                           quickZoom ? QStringLiteral("1") : QStringLiteral("0"));
        registerBalances(services());
        WDTAFLBIL *w = openBalanceWindow(nullptr, folder() + QStringLiteral("FL_PLAN.DBF"), onTop);
        platform::gui::WindowClasses::Unregister(Symbol("WDTAFLBILSCHEMA"));
        // EXPECT rather than ASSERT, because an ASSERT cannot return a pointer from this helper.
        EXPECT_TRUE(w);
        if (w)
            windows << w->widget();
        return w;
    }
    static WDTAFLBILSCHEMA *page(WDTAFLBIL *w)
    {
        // Null unless the first page is TREE, which is how a window built without the schema page
        // shows up.
        return w->pageNames().value(0) == Symbol("TREE") ? dynamic_cast<WDTAFLBILSCHEMA *>(w->pages()[0]) : nullptr;
    }
    // The tree, one line per item in shown order: indentation by depth, the
    // text, the image and "bold" for a bold text.
    static QStringList lines(platform::gui::TreeView *tree)
    {
        QStringList out;
        // Children are reached only through GetFirstChildItem and GetNextSiblingItem, so walking
        // the tree makes items that are built on demand.
        std::function<void(platform::gui::TreeViewItem *, int)> walk = [&](platform::gui::TreeViewItem *item, int depth) {
            for (; item; item = tree->GetNextSiblingItem(item)) {
                out << QString(depth * 2, u' ') + item->TextValue() + QStringLiteral(" |") +
                           QString::number(item->ImageIndex()) + (item->Bold() ? QStringLiteral(" bold") : QString());
                walk(tree->GetFirstChildItem(item), depth + 1);
            }
        };
        // A null item yields the first top-level item.
        walk(tree->GetFirstChildItem(nullptr), 0);
        return out;
    }
    static void choose(WDTAFLBILSCHEMA *p, const QString &schema)
    {
        platform::gui::ComboBox *box = p->ui.CMBSCHEMA;
        const int at = box->findText(schema);
        ASSERT_GE(at, 0) << schema.toStdString();
        box->setCurrentIndex(at);
        // setCurrentIndex alone does not emit activated, which a QComboBox emits only on user
        // choice. The page rebuilds on activated, so the signal is emitted by hand.
        emit box->activated(at);
    }
    // Walked as lines() walks, so that items still to be made are made.
    static platform::gui::TreeViewItem *itemWithText(platform::gui::TreeView *tree, const QString &prefix)
    {
        std::function<platform::gui::TreeViewItem *(platform::gui::TreeViewItem *)> find =
            [&](platform::gui::TreeViewItem *item) -> platform::gui::TreeViewItem * {
            for (; item; item = tree->GetNextSiblingItem(item)) {
                if (item->TextValue().startsWith(prefix))
                    return item;
                if (platform::gui::TreeViewItem *below = find(tree->GetFirstChildItem(item)))
                    return below;
            }
            return nullptr;
        };
        return find(tree->GetFirstChildItem(nullptr));
    }

    void installReport()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANDREL_SOURCE_DIR "/resources/default-home/FlBilSch.rpt"),
                                dir.filePath(QStringLiteral("FlBilSch.rpt"))));
    }
    // The printouts' work folders now in the temporary folder.
    QStringList workFolders() const
    {
        // Each printout makes its own folder named vandrel-flpr-*.
        return QDir(tmp.path()).entryList({QStringLiteral("vandrel-flpr-*")}, QDir::Dirs);
    }
    // The rows of a work table, field F without trailing blanks.
    static QStringList workRows(const QString &folder)
    {
        platform::xbase::Table t;
        QStringList rows;
        // An unreadable table yields a marker row rather than an empty list, so it cannot pass for
        // a printout with no lines.
        if (!t.Open(folder + QStringLiteral("/FLPR.DBF"), true, true))
            return {QStringLiteral("<not readable>")};
        for (t.GoTop(); !t.EoF(); t.Skip(1))
            rows << platform::RTrim(t.FieldGet(QStringLiteral("F")).toString());
        return rows;
    }

    QTemporaryDir dir, tmp;
    QByteArray tmpBefore;
    QList<QPointer<QWidget>> windows;
    QStringList sent, opened;
    platform::RecordingMessages boxes;
};

// The tree's lines as print entries: the text and the depth (1 for the top).
QList<std::pair<QString, int>> treeEntries(const QStringList &tree)
{
    QList<std::pair<QString, int>> out;
    for (const QString &line : tree) {
        const qsizetype indent = line.size() - line.trimmed().size();
        out.append({line.trimmed().section(QStringLiteral(" |"), 0, 0), int(indent / 2) + 1});
    }
    return out;
}

QList<std::pair<QString, int>> entries(const QList<SchemaPrintEntry> &list)
{
    QList<std::pair<QString, int>> out;
    for (const SchemaPrintEntry &e : list)
        out.append({e.text, e.level});
    return out;
}

// Image 1 marks the top and the groups and image 2 the area rows; only the top is bold. Gewerbe
// hangs under BAUFLÄCHEN, and the row spelled BAUFLÄCHEN is an area under WOHNBAUFLÄCHEN.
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
// The work table rows of each schema's printout, joined by "|".
const QString kSchemaOneRows = QStringLiteral(
    "GESAMTFLÄCHE    (351.91 m²)|\tBAUFLÄCHEN    (351.90 m²)|\t\tWOHNBAUFLÄCHEN    (51.55 m²)|"
    "\t\t\tBAUFLÄCHEN    (1.50 m²)|\t\t\tWohngebiet    (50.05 m²)|\t\tGewerbe    (200.25 m²)|"
    "\t\tGewerbe    (100.10 m²)|\tWald    (0.01 m²)");
const QString kSchemaTwoRows = QStringLiteral("SUMME    (300.35 m²)|\tGewerbe    (200.25 m²)|\tGewerbe    (100.10 m²)");
// 10 is every row of the area table. 5 is the rows whose code schema 1 does not place under its
// top.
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
    // The areas' items are made when first needed: the top and the two
    // groups exist before anything looks below them.
    int made = 0;
    // Counted before lines() runs, because that walk makes the remaining items.
    for (QTreeWidgetItemIterator it(p->ui.TRVSCHEMA); *it; ++it)
        ++made;
    EXPECT_EQ(made, 3);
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
    // Eight nodes: the five rows whose codes reach the top plus the three groups. VERKEHRSFLÄCHEN
    // (no row with code 0700), the two circling groups and the orphaned row are absent.
    ASSERT_EQ(p->aItems().size(), qsizetype(std::size(nodes)));
    for (size_t i = 0; i < std::size(nodes); ++i) {
        const SchemaNode &n = p->aItems()[qsizetype(i)];
        EXPECT_EQ(n.name.trimmed(), QString::fromUtf8(nodes[i].name)) << i;
        EXPECT_EQ(n.code, QString::fromUtf8(nodes[i].code)) << i;
        EXPECT_EQ(n.kind, nodes[i].kind) << i;
        EXPECT_EQ(n.parent, QString::fromUtf8(nodes[i].parent)) << i;
        // areaText prints the node's sum with two decimals, such as BAUFLÄCHEN at 51.55 + 200.25 +
        // 100.10 = 351.90.
        EXPECT_EQ(p->areaText(n), QString::fromUtf8(nodes[i].area)) << i;
        EXPECT_EQ(n.objectId.trimmed(), QString::fromUtf8(nodes[i].id)) << i;
    }
    w->Show();
    p->ui.TRVSCHEMA->expandAll();
    screenshot(w->widget(), "flbilschema");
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
    // The combo list is sorted, so Bebauungsplan comes first in it, while the schema shown is
    // still the table's first record.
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

    // Two rounds show that switching back and forth does not pile up nodes: schema 2 keeps exactly
    // SUMME and the two Gewerbe rows.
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

// Schema names are sought in the stored upper case: "ß" stays, as the
// table's index has it.
TEST_F(SchemaPageTest, ASchemaNameWithSharpSIsFoundWhenChosen)
{
    makeSchemas({{1, "Bebauungsplan"}, {2, "Straße"}});
    makeAreas();
    WDTAFLBIL *w = open();
    WDTAFLBILSCHEMA *p = page(w);
    ASSERT_TRUE(p);
    EXPECT_EQ(lines(p->ui.TRVSCHEMA), kSchemaOneTree);
    // The combo shows the name as written and the lookup finds it, so schema 2 is built.
    choose(p, QStringLiteral("Straße"));
    EXPECT_EQ(lines(p->ui.TRVSCHEMA), QStringList({"SUMME    (300.35 m²) |1 bold", "  Gewerbe    (200.25 m²) |2",
                                                   "  Gewerbe    (100.10 m²) |2"}));
    EXPECT_EQ(p->ui.FT_FEHLER->text(), QStringLiteral("10 Flächen vorhanden, 8 Flächen nicht im Schema enthalten!"));
}

TEST_F(SchemaPageTest, ClosingTheWindowClosesTheSchemaTables)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    WDTAFLBIL *w = open();
    ASSERT_TRUE(page(w));
    const auto exclusive = [this](const char *file) {
        platform::xbase::Table t;
        // Open succeeds only while no window still holds the file.
        return t.Open(dir.filePath(QLatin1String(file)), false, false, QStringLiteral("DBFCDX"));
    };
    EXPECT_FALSE(exclusive("FlBil.DBF"));
    EXPECT_FALSE(exclusive("FlBilDef.DBF"));
    w->EndWindow();
    settle();
    // Only after EndWindow and the pending events have run are both schema tables free again.
    EXPECT_TRUE(exclusive("FlBil.DBF"));
    EXPECT_TRUE(exclusive("FlBilDef.DBF"));
}

// A schema table that another program holds exclusively: the page would
// count every area as missing from an empty schema. A box says why, and the
// window shows its area table without the page; the next window has it again.
TEST_F(SchemaPageTest, ASchemaTableHeldByAnotherProgramLeavesThePageOutAndSaysWhy)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    for (const char *held : {"FlBil.DBF", "FlBilDef.DBF"}) {
        SCOPED_TRACE(held);
        const QString path = dir.filePath(QLatin1String(held));
        boxes.clear();
        {
            // The peer holds the file only within this block, so the window opened after it sees
            // both tables free.
            test_support::FlockPeer peer({path}, true);
            ASSERT_TRUE(peer.holding());
            WDTAFLBIL *w = open();
            ASSERT_TRUE(w);
            EXPECT_FALSE(page(w));
            // Without the page, the area table is the first and only page.
            EXPECT_EQ(w->pageNames().value(0), Symbol("FORM"));
            ASSERT_EQ(boxes.entries().size(), 1u);
            EXPECT_EQ(boxes.entries()[0].caption, QStringLiteral("SYSTEMFEHLER"));
            EXPECT_EQ(boxes.entries()[0].text, QStringLiteral("Ich konnte die Datei ") + QLatin1String(held) +
                                                   QStringLiteral(" nicht öffnen!\r\nDie Datei ") + path +
                                                   QStringLiteral(" wird von einem anderen Benutzer exklusiv verwendet."));
            w->EndWindow();
            settle();
        }
        boxes.clear();
        WDTAFLBIL *w = open();
        WDTAFLBILSCHEMA *p = page(w);
        ASSERT_TRUE(p);
        EXPECT_EQ(lines(p->ui.TRVSCHEMA), kSchemaOneTree);
        EXPECT_TRUE(boxes.entries().empty());
        w->EndWindow();
        settle();
    }
}

TEST_F(SchemaPageTest, WithoutSchemaEveryRowIsMissing)
{
    // FlBil gets no record, so no schema can be chosen, though FlBilDef still holds its rows.
    makeSchemas({});
    makeAreas();
    WDTAFLBILSCHEMA *p = page(open());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ui.CMBSCHEMA->ItemCount(), 0);
    EXPECT_EQ(p->ui.TRVSCHEMA->topLevelItemCount(), 0);
    EXPECT_TRUE(p->aItems().isEmpty());
    // With no schema, all 10 rows count as outside.
    EXPECT_EQ(p->ui.FT_FEHLER->text(), "10 Flächen vorhanden, 10 Flächen nicht im Schema enthalten!");

    // No print lines: the sheet is left to the next page, which creates the
    // application; the printout still shows, empty.
    EXPECT_TRUE(p->GETPRINTARRAY().isEmpty());
    auto *w = dynamic_cast<WDTAFLBIL *>(p->Owner());
    ASSERT_TRUE(w);
    // With no print lines, PBEXCEL leaves the window with no spreadsheet application.
    p->PBEXCEL();
    EXPECT_TRUE(w->EXCEL().isNil());
    installReport();
    QStringList rows = {"<not shown>"};
    platform::report::setPreviewService([&](const platform::report::PreviewRequest &) {
        // The work folder is read while the preview is still open, before the printout removes it.
        rows = workRows(tmp.filePath(workFolders().value(0)));
        return true;
    });
    EXPECT_TRUE(p->PBDRUCKEN());
    EXPECT_EQ(rows, QStringList());
}

TEST_F(SchemaPageTest, OnlyAreaItemsOfAWindowOnTopWithAutoZoomZoom)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    // Selecting the A2 item sends a zoom command with its object id, followed by SHOW.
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
        // Each case opens its own window with that case's on-top and quick-zoom settings. The
        // first case zooms: an area row with an object id in an on-top window with zoom on.
        WDTAFLBIL *w = open(c.onTop, c.quickZoom);
        WDTAFLBILSCHEMA *p = page(w);
        ASSERT_TRUE(p);
        sent.clear();
        // The search walks like lines(), so the item is made if it was not already.
        platform::gui::TreeViewItem *item = itemWithText(p->ui.TRVSCHEMA, QString::fromUtf8(c.item));
        ASSERT_TRUE(item) << c.item;
        p->ui.TRVSCHEMA->SelectItem(item);
        EXPECT_EQ(sent, c.expected) << c.item << " onTop " << c.onTop << " zoom " << c.quickZoom;
        w->EndWindow();
        settle();
    }
}

TEST_F(SchemaPageTest, ThePrintListIsTheTreeDepthFirst)
{
    makeSchemas({{1, "Bebauungsplan"}, {2, "Zweites"}});
    makeAreas();
    WDTAFLBILSCHEMA *p = page(open());
    ASSERT_TRUE(p);
    for (const char *schema : {"Bebauungsplan", "Zweites"}) {
        SCOPED_TRACE(schema);
        choose(p, QString::fromUtf8(schema));
        const QList<SchemaPrintEntry> list = p->GETPRINTARRAY();
        // The print list follows the tree depth first, with the same texts and levels.
        EXPECT_EQ(entries(list), treeEntries(lines(p->ui.TRVSCHEMA)));
        // Names as the nodes bear them: the groups' in upper case, the rows'
        // designations as stored.
        ASSERT_FALSE(list.isEmpty());
        // aItems lists the top last, and the print list starts with it.
        EXPECT_EQ(list[0].name, p->aItems().last().name);
    }
    choose(p, QStringLiteral("Bebauungsplan"));
    const QList<SchemaPrintEntry> list = p->GETPRINTARRAY();
    QStringList names;
    for (const SchemaPrintEntry &e : list)
        names << e.name.trimmed();
    EXPECT_EQ(names, (QStringList{"GESAMTFLÄCHE", "BAUFLÄCHEN", "WOHNBAUFLÄCHEN", "BAUFLÄCHEN", "Wohngebiet",
                                  "Gewerbe", "Gewerbe", "Wald"}));
    // The area row spelled BAUFLÄCHEN sits at level 4: top, BAUFLÄCHEN, WOHNBAUFLÄCHEN, then the
    // row.
    EXPECT_EQ(entries(list)[3], std::make_pair(QStringLiteral("BAUFLÄCHEN    (1.50 m²)"), 4));
}

TEST_F(SchemaPageTest, PrintingWritesTheWorkTableInAFolderOfItsOwnAndShowsTheReport)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    installReport();
    WDTAFLBILSCHEMA *p = page(open());
    ASSERT_TRUE(p);
    QTemporaryDir out;
    QStringList rows;
    platform::report::PreviewRequest seen;
    platform::report::setPreviewService([&](const platform::report::PreviewRequest &r) {
        // While the preview is open, exactly one work folder exists.
        EXPECT_EQ(workFolders().size(), 1);
        rows = workRows(tmp.filePath(workFolders().value(0)));
        seen = r;
        return platform::report::renderPdf(r, out.filePath(QStringLiteral("schema.pdf")));
    });
    EXPECT_TRUE(p->PBDRUCKEN());
    // One row per line, the level as tabs before the tree's text.
    EXPECT_EQ(rows, (QStringList{"GESAMTFLÄCHE    (351.91 m²)", "\tBAUFLÄCHEN    (351.90 m²)",
                                 "\t\tWOHNBAUFLÄCHEN    (51.55 m²)", "\t\t\tBAUFLÄCHEN    (1.50 m²)",
                                 "\t\t\tWohngebiet    (50.05 m²)", "\t\tGewerbe    (200.25 m²)",
                                 "\t\tGewerbe    (100.10 m²)", "\tWald    (0.01 m²)"}));
    EXPECT_EQ(seen.title, "Flächenbilanz");
    EXPECT_EQ(seen.printFile, "Flächenbilanz.prn");
    EXPECT_EQ(seen.caption, "Drucken");
    EXPECT_EQ(seen.progress, "Drucke Flächenbilanz...");
    // The work table is gone afterwards and never lay in the program folder.
    EXPECT_TRUE(workFolders().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("FLPR*")}, QDir::Files).isEmpty());

    // The PDF: one line per row, each level indented further than its parent.
    const QStringList pdf = pdftext::lines(out.filePath(QStringLiteral("schema.pdf")));
    QStringList texts;
    for (const QString &line : pdf)
        texts << line.simplified();
    // Under the title, what the printout shows: the schema and the drawing.
    const QStringList expected = {"Flächenbilanz nach Schema",
                                  "Schema: Bebauungsplan Zeichnung: " + folder() + "PLAN",
                                  "Schema, Gruppen und Flächen",
                                  "GESAMTFLÄCHE (351.91 m²)", "BAUFLÄCHEN (351.90 m²)", "WOHNBAUFLÄCHEN (51.55 m²)",
                                  "BAUFLÄCHEN (1.50 m²)", "Wohngebiet (50.05 m²)", "Gewerbe (200.25 m²)",
                                  "Gewerbe (100.10 m²)", "Wald (0.01 m²)", "Seite 1 von 1"};
    ASSERT_EQ(texts, expected);
    // Indentation is measured on the raw PDF lines, since simplified() removed it from texts.
    const auto indent = [&](int line) { return pdf[line].size() - pdf[line].trimmed().size(); };
    const int levels[] = {1, 2, 3, 4, 4, 3, 3, 2};
    // Every pair of tree lines is compared: a deeper level must be indented further and equal
    // levels equally. The offset 3 skips the three heading lines.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            if (levels[i] < levels[j]) {
                EXPECT_LT(indent(3 + i), indent(3 + j)) << i << " " << j;
            } else if (levels[i] == levels[j]) {
                EXPECT_EQ(indent(3 + i), indent(3 + j)) << i << " " << j;
            }
        }
    EXPECT_EQ(boxes.beeps(), 0);
}

TEST_F(SchemaPageTest, AWorkTableThatCannotBeMadeBeepsAndShowsNothing)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    installReport();
    WDTAFLBILSCHEMA *p = page(open());
    ASSERT_TRUE(p);
    // A stale work table of the program folder is never printed instead.
    ASSERT_TRUE(platform::xbase::Table::Create(dir.filePath(QStringLiteral("FLPR.DBF")),
                                               {{QStringLiteral("F"), 'C', 250, 0}}, QStringLiteral("DBFCDX")));
    int shown = 0;
    platform::report::setPreviewService([&](const platform::report::PreviewRequest &) {
        ++shown;
        return true;
    });
    // A temporary folder nobody can create folders in, not even root.
    qputenv("TMPDIR", "/proc");
    ASSERT_EQ(QDir::tempPath(), "/proc");
    EXPECT_FALSE(p->PBDRUCKEN());
    // TMPDIR is restored at once, so the next attempt and TearDown see the test's temporary
    // folder.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    EXPECT_EQ(shown, 0);
    // The failure beeps once and shows no box.
    EXPECT_EQ(boxes.beeps(), 1);
    EXPECT_TRUE(boxes.entries().isEmpty());
    // Without its template the report shows nothing either, silently.
    QFile::remove(dir.filePath(QStringLiteral("FlBilSch.rpt")));
    // This attempt leaves the beep count at 1: a report without its template fails without a
    // sound.
    EXPECT_FALSE(p->PBDRUCKEN());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(boxes.beeps(), 1);
    // Neither failed attempt left a work folder behind.
    EXPECT_TRUE(workFolders().isEmpty());
}

TEST_F(SchemaPageTest, TwoPrintsAtOnceEachPrintTheirOwnTree)
{
    makeSchemas({{1, "Bebauungsplan"}, {2, "Zweites"}});
    makeAreas();
    installReport();
    WDTAFLBILSCHEMA *first = page(open());
    WDTAFLBILSCHEMA *second = page(open());
    ASSERT_TRUE(first && second);
    choose(second, QStringLiteral("Zweites"));
    // The second prints while the first one's preview is open.
    QList<QStringList> folders;
    QList<QStringList> rows;
    platform::report::setPreviewService([&](const platform::report::PreviewRequest &) {
        // The outer call appends first, so folders[0] holds only the first print's folder. The
        // nested print then sees both.
        const bool outer = folders.isEmpty();
        folders << workFolders();
        if (outer) {
            // The nested call records its rows before the outer one does, so rows[0] holds both
            // trees. By the time the outer call records rows[1], the nested print has already
            // removed its folder.
            EXPECT_TRUE(second->PBDRUCKEN());
        }
        QStringList mine;
        for (const QString &f : workFolders())
            mine << workRows(tmp.filePath(f)).join(u'|');
        rows << mine;
        return true;
    });
    EXPECT_TRUE(first->PBDRUCKEN());
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].size(), 1);
    ASSERT_EQ(folders[1].size(), 2);
    EXPECT_TRUE(folders[1].contains(folders[0][0]));
    // While both were open each folder held its own tree.
    ASSERT_EQ(rows.size(), 2);
    QStringList both = rows[0];
    both.sort();
    QStringList expected{kSchemaOneRows, kSchemaTwoRows};
    expected.sort();
    EXPECT_EQ(both, expected);
    EXPECT_EQ(rows[1], QStringList{kSchemaOneRows});
    EXPECT_TRUE(workFolders().isEmpty());
    EXPECT_EQ(boxes.beeps(), 0);
}

TEST_F(SchemaPageTest, TwoProcessesPrintingAtOnceEachPrintTheirOwnTree)
{
    makeSchemas({{1, "Bebauungsplan"}, {2, "Zweites"}});
    makeAreas();
    installReport();
    // Each process holds its report until both work tables are written.
    QTemporaryDir out;
    const char *schemas[] = {"Bebauungsplan", "Zweites"};
    QProcess printers[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each helper makes its work folder in tmp, where workFolders() sees both.
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        printers[i].setProcessEnvironment(env);
        printers[i].start(QStringLiteral(PRINT_HELPER),
                          {dir.path(), folder() + QStringLiteral("FL_PLAN.DBF"), QString::fromUtf8(schemas[i]),
                           out.filePath(QStringLiteral("print%1.pdf").arg(i))});
    }
    for (QProcess &p : printers) {
        // A helper writes "printing" only after its work table is written, so once both have
        // answered, both tables exist together.
        ASSERT_TRUE(p.waitForReadyRead(testtime::ms(60000))) << p.readAllStandardError().toStdString();
        ASSERT_EQ(p.readLine().trimmed(), QByteArray("printing"));
    }
    const QStringList held = workFolders();
    ASSERT_EQ(held.size(), 2);
    QStringList rows;
    for (const QString &f : held)
        rows << workRows(tmp.filePath(f)).join(u'|');
    rows.sort();
    EXPECT_EQ(rows, (QStringList{kSchemaOneRows, kSchemaTwoRows}));
    for (QProcess &p : printers) {
        // The line lets the helper's getline return so its report renders. Closing the channel
        // ends its input.
        p.write("go\n");
        p.closeWriteChannel();
    }
    for (QProcess &p : printers) {
        ASSERT_TRUE(p.waitForFinished(testtime::ms(60000)));
        // Exit code 0 means the helper's PBDRUCKEN returned true.
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // Each printout shows its own tree, rendered while the other's table was there too.
    const auto printed = [&](int i) {
        QStringList texts;
        for (const QString &line : pdftext::lines(out.filePath(QStringLiteral("print%1.pdf").arg(i))))
            texts << line.simplified();
        return texts;
    };
    const QString head[] = {QStringLiteral("Flächenbilanz nach Schema"), QStringLiteral("Schema, Gruppen und Flächen")};
    const QString drawing = QStringLiteral(" Zeichnung: ") + folder() + QStringLiteral("PLAN");
    EXPECT_EQ(printed(0), (QStringList{head[0], "Schema: Bebauungsplan" + drawing, head[1], "GESAMTFLÄCHE (351.91 m²)", "BAUFLÄCHEN (351.90 m²)",
                                       "WOHNBAUFLÄCHEN (51.55 m²)", "BAUFLÄCHEN (1.50 m²)", "Wohngebiet (50.05 m²)",
                                       "Gewerbe (200.25 m²)", "Gewerbe (100.10 m²)", "Wald (0.01 m²)",
                                       "Seite 1 von 1"}));
    EXPECT_EQ(printed(1), (QStringList{head[0], "Schema: Zweites" + drawing, head[1], "SUMME (300.35 m²)", "Gewerbe (200.25 m²)",
                                       "Gewerbe (100.10 m²)", "Seite 1 von 1"}));
    EXPECT_TRUE(workFolders().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("FLPR*")}, QDir::Files).isEmpty());
}

TEST_F(SchemaPageTest, TheExportWritesSheetFourBeforeTheAreaSheet)
{
    makeSchemas({{1, "Bebauungsplan"}});
    makeAreas();
    WDTAFLBIL *w = open();
    w->PBEXCEL();
    // The workbook is saved and handed to the desktop open callback, which only records its path.
    ASSERT_EQ(opened.size(), 1);
    const xlsxtest::Book book = xlsxtest::readXlsx(opened[0]);
    // The saved file's folder is removed once the book has been read.
    QDir(QFileInfo(opened[0]).path()).removeRecursively();
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets, (QStringList{"Flächenbilanz", "Tabelle2", "Tabelle3", "Flächenbilanzschema"}));
    // The area page wrote its sheet into the workbook the schema page made.
    EXPECT_EQ(book.row(0, 9), (QStringList{"\"0100\"", "\"Gewerbe\"", "200.25", "0.020025", "\"A2\"", "0", "0", "0"}));
    const QString title = QStringLiteral("\"Flächenbilanzschema für ") + folder() + QStringLiteral("PLAN\"");
    // Sheet four has the title in row 1 and tree lines from row 5 on. Each level below the top
    // adds one empty leading cell.
    const std::vector<std::pair<int, QStringList>> rows = {
        {1, {title}},
        {5, {"\"GESAMTFLÄCHE    (351.91 m²)\""}},
        {6, {"", "\"BAUFLÄCHEN    (351.90 m²)\""}},
        {7, {"", "", "\"WOHNBAUFLÄCHEN    (51.55 m²)\""}},
        {8, {"", "", "", "\"BAUFLÄCHEN    (1.50 m²)\""}},
        {9, {"", "", "", "\"Wohngebiet    (50.05 m²)\""}},
        {10, {"", "", "\"Gewerbe    (200.25 m²)\""}},
        {11, {"", "", "\"Gewerbe    (100.10 m²)\""}},
        {12, {"", "\"Wald    (0.01 m²)\""}},
    };
    for (const auto &[r, cells] : rows)
        EXPECT_EQ(book.row(3, r), cells) << "row " << r;
    // No other rows of sheet four hold cells.
    EXPECT_EQ(book.cells[3].size(), rows.size());
}

TEST_F(SchemaPageTest, AWorkbookWithFourSheetsKeepsItsOtherCells)
{
    makeSchemas({{1, "Bebauungsplan"}, {2, "Zweites"}});
    makeAreas();
    WDTAFLBIL *w = open();
    WDTAFLBILSCHEMA *p = page(w);
    ASSERT_TRUE(p);
    choose(p, QStringLiteral("Zweites"));
    // Workbooks with four and with five sheets are both reused rather than replaced.
    for (int sheets : {4, 5}) {
        SCOPED_TRACE(sheets);
        auto application = std::make_shared<platform::sheet::Application>();
        platform::sheet::Workbook &book = application->Add();
        while (book.Count() < sheets)
            book.Add();
        book.Item(1)->setCell(1, 1, QStringLiteral("eigen"));
        platform::sheet::Worksheet &four = *book.Item(4);
        four.setCell(1, 1, QStringLiteral("alter Titel"));
        four.setCell(1, 2, QStringLiteral("daneben"));
        four.setCell(3, 1, 42.0);
        four.setCell(5, 1, QStringLiteral("überschrieben"));
        // setCell takes row then column. Row 5's first cell gets the top line, while its fourth
        // cell keeps its own value.
        four.setCell(5, 4, QStringLiteral("bleibt"));
        four.setCell(9, 1, QStringLiteral("darunter"));
        w->setEXCEL(Value(application));
        p->PBEXCEL();
        // The application handed in is kept and reused; no new one is created.
        EXPECT_EQ(w->EXCEL().objectAs<platform::sheet::Application>(), application);
        EXPECT_EQ(application->Count(), 1);
        EXPECT_EQ(book.Count(), sheets);
        // Only sheet four is renamed here: the first sheet keeps its name and its own cell.
        EXPECT_EQ(book.Item(1)->Name(), "Tabelle1");
        EXPECT_EQ(std::get<QString>(book.Item(1)->Cell(1, 1)), "eigen");
        EXPECT_EQ(four.Name(), "Flächenbilanzschema");
        EXPECT_EQ(std::get<QString>(four.Cell(1, 1)),
                  QStringLiteral("Flächenbilanzschema für ") + folder() + QStringLiteral("PLAN"));
        EXPECT_EQ(std::get<QString>(four.Cell(1, 2)), "daneben");
        EXPECT_EQ(std::get<double>(four.Cell(3, 1)), 42.0);
        EXPECT_EQ(std::get<QString>(four.Cell(5, 1)), "SUMME    (300.35 m²)");
        EXPECT_EQ(std::get<QString>(four.Cell(5, 4)), "bleibt");
        EXPECT_EQ(std::get<QString>(four.Cell(6, 2)), "Gewerbe    (200.25 m²)");
        EXPECT_EQ(std::get<QString>(four.Cell(7, 2)), "Gewerbe    (100.10 m²)");
        EXPECT_EQ(std::get<QString>(four.Cell(9, 1)), "darunter");
        EXPECT_TRUE(application->Visible());
    }
    // The window's reference to the shared application is cleared before the test ends.
    w->setEXCEL(Value());
}

}  // namespace
