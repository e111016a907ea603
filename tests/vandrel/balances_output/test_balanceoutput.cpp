// The balance outputs: each kind's report as PDF, each kind's worksheet in the
// workbook of the balance window's export, saving and opening that workbook.

#include "tests/platform/testtime.h"
#include "vandrel/balances/balanceoutput.h"

#include "platform/core/messages.h"
#include "platform/report/rpreport.h"
#include "tests/platform/bus/bustest.h"
#include "tests/platform/gui/guitest.h"
#include "tests/platform/report/pdftext.h"
#include "tests/platform/sheet/xlsxdump.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbiltable.h"
#include "vandrel/base/programcontext.h"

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

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using tolvadb::balanceCreatedTablePath;
using tolvadb::CREATEOBJEKTDB;
using tolvadb::FLSERVER;

namespace {

// One record of a balance table; makeTable writes its members, in order, to the fields CODE_NR,
// BEZEICHN, FLAECHE, OBJ_ID, WERT1, WERT2 and WERT3.
struct Row {
    const char *code, *text;
    double value;
    const char *id;
    int w1, w2, w3;
};

// Record order; the tables list them by key. 0.70 + 0.10 is not 0.80 in
// binary floating point; 1.005 is a rounding tie stored as 1.01.
const std::vector<Row> kAreas{{"99200", "Wald", 2500, "00017", 1, -2, 3},
                              {"99100", "Wohnen", 0.70, "1E3", 0, 0, -1},
                              {"99100", "Wohnen", 0.10, "100", 0, 0, 0},
                              {"99300", "Grün", 1.005, "A-7", 0, 0, 0}};
// Key 99100 appears three times with counts 2, 3 and 5, so its cumulative row and its report sum
// must both show 10. The ME table is created with zero decimals.
const std::vector<Row> kCounts{{"99500", "Mast", 1, "00017", 0, 0, 0},
                               {"99100", "Baum", 2, "1E3", -5, 0, 0},
                               {"99100", "Baum", 3, "100", 0, 0, 0},
                               {"99100", "Baum", 5, "7", 0, 0, 0}};

// Each test builds its tables in a temporary SACHDATEN folder. It replaces the desktop's open call
// with a recorder, so exported workbooks are collected in opened instead of being shown. Message
// boxes land in boxes, where the tests can check them.
class BalanceOutputTest : public GuiTest {
protected:
    void SetUp() override
    {
        // Tables are created directly in this folder, so it must exist before any makeTable call.
        ASSERT_TRUE(QDir().mkpath(folder()));
        // The report test copies its templates into home, which acts as the program directory
        // here.
        setProgramDirectory(home.path());
        DesktopServices desktop;
        // Records the local path of every URL handed to the desktop and reports success without
        // launching anything.
        desktop.open = [this](const QUrl &url, const QString &) {
            opened << url.toLocalFile();
            return true;
        };
        services().desktop = desktop;
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it must not outlive the test.
        services().desktop = {};
        // QPointer yields null for a widget that is already gone, and deleting null does nothing.
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        settle();
        // Runs after the windows are deleted, so no window still refers to the workbook folders.
        removeOpened();
    }
    // The workbooks handed to the desktop, each in a folder of its own.
    void removeOpened()
    {
        // Each workbook sits in a folder of its own, so the whole parent folder is removed, not
        // just the file.
        for (const QString &file : opened)
            QDir(QFileInfo(file).path()).removeRecursively();
        opened.clear();
    }
    // The trailing slash matters because areaPath, makeTable and the expected titles append to
    // this string directly.
    QString folder() const { return dir.path() + QStringLiteral("/SACHDATEN/"); }
    // Only this path is passed to the window; the test with all three kinds shows that the line
    // and quantity tables are found from it.
    QString areaPath() const { return folder() + QStringLiteral("FL_PLAN.DBF"); }
    // Creates the table of one kind for the drawing PLAN with the given decimals, then appends
    // each row in the given order. A failed ASSERT here returns only from this helper, so the
    // calling test runs on.
    void makeTable(const QString &kind, const std::vector<Row> &rows, const char *decimals = "2")
    {
        ASSERT_TRUE(CREATEOBJEKTDB(QStringLiteral("PLAN"), QLatin1String(decimals), kind, folder()));
        FLSERVER t(balanceCreatedTablePath(QStringLiteral("PLAN"), kind, folder()));
        ASSERT_TRUE(t.Used());
        for (const Row &r : rows) {
            ASSERT_TRUE(t.Append());
            t.FieldPut(Symbol("CODE_NR"), QString::fromUtf8(r.code));
            t.FieldPut(Symbol("BEZEICHN"), QString::fromUtf8(r.text));
            t.FieldPut(Symbol("FLAECHE"), Value(r.value));
            t.FieldPut(Symbol("OBJ_ID"), QString::fromUtf8(r.id));
            t.FieldPut(Symbol("WERT1"), Value(r.w1));
            t.FieldPut(Symbol("WERT2"), Value(r.w2));
            t.FieldPut(Symbol("WERT3"), Value(r.w3));
            ASSERT_TRUE(t.SaveRecord());
        }
    }
    // Exports through the window's button and reads the workbook it opened.
    xlsxtest::Book exportWindow()
    {
        // Opened without a parent; the fixture deletes it in TearDown.
        WDTAFLBIL *w = openBalanceWindow(nullptr, areaPath());
        if (!w) {
            ADD_FAILURE() << "no balance window";
            return {};
        }
        windows << w->widget();
        w->PBEXCEL();
        // After the button the window must hold no EXCEL object.
        EXPECT_TRUE(w->EXCEL().isNil());
        // Each press hands exactly one workbook to the desktop; opened starts empty for each
        // export.
        EXPECT_EQ(opened.size(), 1);
        if (opened.size() != 1)
            return {};
        // The name comes from the drawing's name, PLAN.
        EXPECT_EQ(QFileInfo(opened[0]).fileName(), "Bilanz PLAN.xlsx");
        return xlsxtest::readXlsx(opened[0]);
    }
    // Gives the title cell as the dump shows a text cell, in quotes. For example,
    // title("Flächenbilanz", ".../SACHDATEN/PLAN") gives "\"Flächenbilanz für
    // .../SACHDATEN/PLAN\"".
    static QString title(const char *kind, const QString &area)
    {
        return QStringLiteral("\"%1 für %2\"").arg(QString::fromUtf8(kind), area);
    }

    // dir holds the tables; home is the program directory.
    QTemporaryDir dir, home;
    bustest::TemporaryRegistry registry;
    platform::RecordingMessages boxes;
    QList<QPointer<QWidget>> windows;
    QStringList opened;
};

using Rows = std::vector<std::pair<int, QStringList>>;

// Besides comparing each named row, this requires the last used row to be the highest one named
// and allows no cell in an unnamed row. The gaps (rows 2–3, 5, 11–13 and 15) must therefore stay
// blank.
void expectRows(const xlsxtest::Book &book, int sheet, const Rows &rows)
{
    SCOPED_TRACE(book.sheets.value(sheet).toStdString());
    int last = 0;
    for (const auto &[r, cells] : rows) {
        EXPECT_EQ(book.row(sheet, r), cells) << "row " << r;
        last = std::max(last, r);
    }
    EXPECT_EQ(book.lastRow(sheet), last);
    // Only the rows named hold cells.
    for (const auto &[pos, cell] : book.cells[std::size_t(sheet)])
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto &r) { return r.first == pos.first; }))
            << "row " << pos.first;
}

TEST_F(BalanceOutputTest, EachKindWritesItsSheetWithDetailRowsAndExactSums)
{
    makeTable("FL", kAreas);
    makeTable("LI", kAreas);
    makeTable("ME", kCounts, "0");
    // The detail rows are sorted by key, and records with equal keys keep their record order (0.7
    // before 0.1). Hectares are square metres divided by 10000 (2500 gives 0.25); kilometres are
    // metres divided by 1000 (2500 gives 2.5).
    const xlsxtest::Book book = exportWindow();
    ASSERT_TRUE(book.ok);
    EXPECT_EQ(book.sheets, (QStringList{"Flächenbilanz", "Längenbilanz", "Mengenbilanz"}));
    // In every case of the next test, the active sheet is the last kind written.
    EXPECT_EQ(book.active, 2);
    // The title uses the area table's path without "FL_" and ".DBF".
    const QString plan = folder() + QStringLiteral("PLAN");
    expectRows(book, 0,
               {{1, {title("Flächenbilanz", plan)}},
                {4, {"\"Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\""}},
                {6, {"\"Schlüssel\"", "\"Bezeichnung\"", "\"Größe m²\"", "\"Größe ha\"", "\"ID\"", "\"WERT1\"",
                     "\"WERT2\"", "\"WERT3\""}},
                {7, {"\"99100\"", "\"Wohnen\"", "0.7", "7e-05", "\"1E3\"", "0", "0", "-1"}},
                {8, {"\"99100\"", "\"Wohnen\"", "0.1", "1e-05", "\"100\"", "0", "0", "0"}},
                {9, {"\"99200\"", "\"Wald\"", "2500", "0.25", "\"00017\"", "1", "-2", "3"}},
                {10, {"\"99300\"", "\"Grün\"", "1.01", "0.000101", "\"A-7\"", "0", "0", "0"}},
                {14, {"\"Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\""}},
                {16, {"\"Schlüssel\"", "\"Bezeichnung\"", "\"Größe m²\"", "\"Größe ha\""}},
                {17, {"\"99100\"", "\"Wohnen\"", "0.8", "8e-05"}},
                {18, {"\"99200\"", "\"Wald\"", "2500", "0.25"}},
                {19, {"\"99300\"", "\"Grün\"", "1.01", "0.000101"}}});
    // The sums are exact, not the floating-point sum 0.7999999999999999.
    EXPECT_EQ(book.cells[0].at({17, 3}).number, 0.8);
    // 0.8 m² divided by 10000 is 0.00008 ha, exactly.
    EXPECT_EQ(book.cells[0].at({17, 4}).number, 0.00008);
    EXPECT_EQ(book.cells[1].at({17, 3}).number, 0.8);
    // 0.8 m divided by 1000 is 0.0008 km.
    EXPECT_EQ(book.cells[1].at({17, 4}).number, 0.0008);
    // Values show the field's decimals, converted values two, never as an
    // exponent: 0.00008 ha shows as "0.00".
    for (const int r : {7, 17}) {
        EXPECT_EQ(book.cells[0].at({r, 3}).format, "0.00") << r;
        EXPECT_EQ(book.cells[0].at({r, 4}).format, "0.00") << r;
        EXPECT_EQ(book.cells[1].at({r, 4}).format, "0.00") << r;
    }
    // Columns 2 to 5 fit their widest text.
    EXPECT_EQ(book.widths[0].at(2), 12);  // "Bezeichnung"
    // Column 6 and those after it get no width.
    EXPECT_EQ(book.widths[0].count(6), 0u);

    expectRows(book, 1,
               {{1, {title("Längenbilanz", plan)}},
                {4, {"\"Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)\""}},
                {6, {"\"Schlüssel\"", "\"Bezeichnung\"", "\"Länge m\"", "\"Länge km\"", "\"ID\"", "\"WERT1\"",
                     "\"WERT2\"", "\"WERT3\""}},
                {7, {"\"99100\"", "\"Wohnen\"", "0.7", "0.0007", "\"1E3\"", "0", "0", "-1"}},
                {8, {"\"99100\"", "\"Wohnen\"", "0.1", "0.0001", "\"100\"", "0", "0", "0"}},
                {9, {"\"99200\"", "\"Wald\"", "2500", "2.5", "\"00017\"", "1", "-2", "3"}},
                {10, {"\"99300\"", "\"Grün\"", "1.01", "0.00101", "\"A-7\"", "0", "0", "0"}},
                {14, {"\"Kumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)\""}},
                {16, {"\"Schlüssel\"", "\"Bezeichnung\"", "\"Länge m\"", "\"Länge km\""}},
                {17, {"\"99100\"", "\"Wohnen\"", "0.8", "0.0008"}},
                {18, {"\"99200\"", "\"Wald\"", "2500", "2.5"}},
                {19, {"\"99300\"", "\"Grün\"", "1.01", "0.00101"}}});
    // Quantities have no size columns, so ID moves to column 3 and the cumulative row holds the
    // count, 2 + 3 + 5 = 10 for 99100.
    expectRows(book, 2,
               {{1, {title("Mengenbilanz", plan)}},
                {4, {"\"Einzelnachweis der Objekte (aufgelistet nach Schlüsselnummer)\""}},
                {6, {"\"Schlüssel\"", "\"Bezeichnung\"", "\"ID\"", "\"WERT1\"", "\"WERT2\"", "\"WERT3\""}},
                {7, {"\"99100\"", "\"Baum\"", "\"1E3\"", "-5", "0", "0"}},
                {8, {"\"99100\"", "\"Baum\"", "\"100\"", "0", "0", "0"}},
                {9, {"\"99100\"", "\"Baum\"", "\"7\"", "0", "0", "0"}},
                {10, {"\"99500\"", "\"Mast\"", "\"00017\"", "0", "0", "0"}},
                {14, {"\"Kumulierter Nachweis der Objekte (aufgelistet nach Schlüsselnummer)\""}},
                {16, {"\"Schlüssel\"", "\"Bezeichnung\"", "\"Anzahl\""}},
                {17, {"\"99100\"", "\"Baum\"", "10"}},
                {18, {"\"99500\"", "\"Mast\"", "1"}}});
    // Column 4 of the quantities sheet gets no width.
    EXPECT_EQ(book.widths[2].count(4), 0u);
    // A successful export shows no message box.
    EXPECT_TRUE(boxes.entries().isEmpty());
}

TEST_F(BalanceOutputTest, PresentTablesDecideTheWrittenSheetsAndTheActiveOne)
{
    // Each case lists the sheet names by position, the active index and the sheet indices expected
    // to hold no cells.
    const struct {
        bool area, lines, quantities;
        QStringList sheets;
        int active;
        std::vector<int> empty;
    } cases[] = {
        {false, true, true, {"Tabelle1", "Längenbilanz", "Mengenbilanz"}, 2, {0}},
        {false, true, false, {"Tabelle1", "Längenbilanz", "Tabelle3"}, 1, {0, 2}},
        {true, false, false, {"Flächenbilanz", "Tabelle2", "Tabelle3"}, 0, {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheets.join(u',').toStdString());
        // A fresh folder per case keeps tables from the previous case out. Clearing opened keeps
        // exportWindow's one-workbook check valid.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        removeOpened();
        if (c.area)
            makeTable("FL", kAreas);
        if (c.lines)
            makeTable("LI", kAreas);
        if (c.quantities)
            makeTable("ME", kCounts, "0");
        const xlsxtest::Book book = exportWindow();
        ASSERT_TRUE(book.ok);
        EXPECT_EQ(book.sheets, c.sheets);
        EXPECT_EQ(book.active, c.active);
        for (int s = 0; s < 3; ++s) {
            const bool empty = std::find(c.empty.begin(), c.empty.end(), s) != c.empty.end();
            EXPECT_EQ(book.cells[std::size_t(s)].empty(), empty) << s;
        }
        // The next case opens a new window, which reads that case's tables.
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        windows.clear();
    }
}

TEST_F(BalanceOutputTest, AFailedSaveWarnsAndOpensNothing)
{
    makeTable("FL", kAreas);
    // Kept so the variable can be restored after the press.
    const QByteArray before = qgetenv("TMPDIR");
    // A temporary folder nobody can create folders in, not even root.
    qputenv("TMPDIR", "/proc");
    // Stops the test if Qt does not take the temporary folder from TMPDIR.
    ASSERT_EQ(QDir::tempPath(), "/proc");
    WDTAFLBIL *w = openBalanceWindow(nullptr, areaPath());
    ASSERT_TRUE(w);
    windows << w->widget();
    w->PBEXCEL();
    qputenv("TMPDIR", before);
    // A failed save hands nothing to the desktop and shows one warning captioned "Bilanz".
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(boxes.entries().size(), 1);
    EXPECT_EQ(boxes.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(boxes.entries()[0].caption, "Bilanz");
    EXPECT_TRUE(boxes.entries()[0].text.startsWith("Die Arbeitsmappe konnte nicht gespeichert werden."));
    EXPECT_TRUE(w->EXCEL().isNil());
}

TEST_F(BalanceOutputTest, RowsPastTheSheetsLimitAreLeftOutAndCounted)
{
    makeTable("FL", kAreas);
    // Opens the area table directly so exportBalance can run against an Application with a chosen
    // row limit.
    FLSERVER table(balanceCreatedTablePath(QStringLiteral("PLAN"), QStringLiteral("FL"), folder()));
    // Four rows in three runs need 19 sheet rows; 11 to 13 and 15 stay empty.
    const struct {
        std::int64_t limit, leftOut, lastKept;
        const char *text;  // nullptr: no box
    } cases[] = {
        {12, 5, 10, "Das Tabellenblatt \"Flächenbilanz\" fasst nur 12 Zeilen.\n5 Zeilen wurden ausgelassen."},
        {18, 1, 18, "Das Tabellenblatt \"Flächenbilanz\" fasst nur 18 Zeilen.\n1 Zeile wurde ausgelassen."},
        {19, 0, 19, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.limit);
        boxes.clear();
        // The sheet rows are 1, 4, 6, 7–10, 14, 16 and 17–19. With limit 12, the five rows 14, 16,
        // 17, 18 and 19 are dropped and row 10 is the last one kept. With limit 18 only row 19 is
        // dropped. With limit 19 nothing is dropped.
        platform::sheet::Application app(c.limit);
        ASSERT_TRUE(exportBalance(app, table, BalanceKind::Areas, areaPath()));
        // Item is counted from 1, and the area sheet is the first.
        platform::sheet::Worksheet &sheet = *app.ActiveWorkbook()->Item(1);
        EXPECT_EQ(sheet.rowsLeftOut(), c.leftOut);
        EXPECT_EQ(sheet.usedRows(), c.lastKept);
        // Row 10 is the last detail row, and every limit keeps it.
        EXPECT_EQ(std::get<QString>(sheet.Cell(10, 1)), "99300");
        // A box appears only when rows were left out; it is captioned with the sheet's name and
        // uses the singular for one row.
        ASSERT_EQ(boxes.entries().size(), c.text ? 1 : 0);
        if (c.text) {
            EXPECT_EQ(boxes.entries()[0].caption, "Flächenbilanz");
            EXPECT_EQ(boxes.entries()[0].text, QString::fromUtf8(c.text));
        }
    }
}

TEST_F(BalanceOutputTest, EachKindPrintsItsReportWithSumsPerKey)
{
    // Later the test removes Mengbil.rpt to show a report without its template.
    for (const char *name : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VANDREL_SOURCE_DIR "/resources/default-home/") + QLatin1String(name),
                                home.filePath(QLatin1String(name))));
    makeTable("FL", kAreas);
    makeTable("LI", kAreas);
    makeTable("ME", kCounts, "0");
    // The window holds the three tables open meanwhile, as the pages print.
    WDTAFLBIL *window = openBalanceWindow(nullptr, areaPath());
    ASSERT_TRUE(window);
    windows << window->widget();
    // One page per table, in the order areas, lines, quantities; the case table below follows that
    // order.
    ASSERT_EQ(window->pageNames().size(), 3);
    QTemporaryDir out;
    // Reports are written as PDFs into out instead of being previewed; the service is reset at the
    // end.
    platform::report::setPreviewService(platform::report::pdfPreviewService(out.path()));
    const struct {
        BalanceKind kind;
        const char *table, *pdf;
        QStringList lines;
    } cases[] = {
        {BalanceKind::Areas,
         "FL",
         "Flächenbilanz.pdf",
         {"Flächenbilanz", "Zeichnung: PLAN", "Schlüssel Bezeichnung Größe m² Größe ha ID Wert 1 Wert 2 Wert 3",
          "99100 Wohnen 0.70 0.0001 1E3 0 0 -1", "99100 Wohnen 0.10 0.0000 100 0 0 0", "Summe 99100 0.80 0.0001",
          "99200 Wald 2500.00 0.2500 00017 1 -2 3", "Summe 99200 2500.00 0.2500", "99300 Grün 1.01 0.0001 A-7 0 0 0",
          "Summe 99300 1.01 0.0001", "Seite 1 von 1"}},
        {BalanceKind::Lines,
         "LI",
         "Längenbilanz.pdf",
         {"Längenbilanz", "Zeichnung: PLAN", "Schlüssel Bezeichnung Länge m Länge km ID Wert 1 Wert 2 Wert 3",
          "99100 Wohnen 0.70 0.001 1E3 0 0 -1", "99100 Wohnen 0.10 0.000 100 0 0 0", "Summe 99100 0.80 0.001",
          "99200 Wald 2500.00 2.500 00017 1 -2 3", "Summe 99200 2500.00 2.500", "99300 Grün 1.01 0.001 A-7 0 0 0",
          "Summe 99300 1.01 0.001", "Seite 1 von 1"}},
        {BalanceKind::Quantities,
         "ME",
         "Mengenbilanz.pdf",
         {"Mengenbilanz", "Zeichnung: PLAN", "Schlüssel Bezeichnung Anzahl ID Wert 1 Wert 2 Wert 3", "99100 Baum 2 1E3 -5 0 0",
          "99100 Baum 3 100 0 0 0", "99100 Baum 5 7 0 0 0", "Summe 99100 10", "99500 Mast 1 00017 0 0 0",
          "Summe 99500 1", "Seite 1 von 1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pdf);
        // Each page's "&Drucken..." prints its own table.
        auto *page = dynamic_cast<WDTAFLBILTABLE *>(window->pages().value(int(&c - cases)));
        ASSERT_TRUE(page);
        page->PBDRUCKEN();
        ASSERT_TRUE(QFileInfo::exists(out.filePath(QString::fromUtf8(c.pdf))));
        QStringList lines;
        for (const QString &line : pdftext::lines(out.filePath(QString::fromUtf8(c.pdf))))
            lines << line.simplified();
        // The drawing's line holds the area table's path without "FL_" and ".DBF".
        ASSERT_GE(lines.size(), 2);
        // The full path depends on the temporary folder, so it is checked here and then replaced
        // with a fixed text before the whole comparison.
        EXPECT_EQ(lines[1], QStringLiteral("Zeichnung: ") + folder() + QStringLiteral("PLAN"));
        lines[1] = QStringLiteral("Zeichnung: PLAN");
        EXPECT_EQ(lines, c.lines);
    }
    // Without its template a report shows nothing.
    QFile::remove(home.filePath(QStringLiteral("Mengbil.rpt")));
    // Without the quantities template, printing reports failure.
    EXPECT_FALSE(printBalance(nullptr, areaPath(), BalanceKind::Quantities, areaPath()));
    platform::report::setPreviewService({});
}

TEST_F(BalanceOutputTest, TwoProcessesExportingOneDrawingGetTwoCompleteWorkbooks)
{
    makeTable("FL", kAreas);
    makeTable("ME", kCounts, "0");
    QProcess first, second;
    // Both helpers start before either is waited for, so their exports run at the same time.
    for (QProcess *p : {&first, &second})
        p->start(QStringLiteral(EXPORT_HELPER), {areaPath()});
    QStringList paths;
    for (QProcess *p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(testtime::ms(120000)));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // Each helper prints the path of the workbook its export handed to the desktop.
        paths << QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
    }
    // Added to opened so that TearDown's removeOpened deletes their folders.
    opened << paths;  // removed after the test
    // Each export writes into its own folder under the temporary folder, so the two workbooks keep
    // the same file name without clashing.
    EXPECT_NE(paths[0], paths[1]);
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo(path).fileName(), "Bilanz PLAN.xlsx");
        EXPECT_TRUE(QFileInfo(path).path().startsWith(QDir::tempPath() + QStringLiteral("/vandrel-bilanz-")));
        const xlsxtest::Book book = xlsxtest::readXlsx(path);
        ASSERT_TRUE(book.ok);
        // There is no line table, so the second sheet keeps its placeholder name.
        EXPECT_EQ(book.sheets, (QStringList{"Flächenbilanz", "Tabelle2", "Mengenbilanz"}));
        // Three area keys end at row 19; two quantity keys end at row 18.
        EXPECT_EQ(book.lastRow(0), 19);
        EXPECT_EQ(book.lastRow(2), 18);
    }
}

}  // namespace
