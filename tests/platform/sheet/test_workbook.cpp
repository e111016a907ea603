// The workbook model: sheets, cells, fitting, the row limit and the .xlsx file.

#include "platform/sheet/workbook.h"
#include "tests/platform/sheet/xlsxdump.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/platform/qtprint.h"

using namespace platform::sheet;

namespace {

TEST(Workbook, NewBookHasThreeEmptySheetsAndAddsAtTheEnd)
{
    // A new application holds no workbook and so has no active one.
    Application app;
    EXPECT_EQ(app.Count(), 0);
    EXPECT_EQ(app.ActiveWorkbook(), nullptr);
    // Add() makes the new book the active one and gives it three sheets.
    Workbook &book = app.Add();
    EXPECT_EQ(app.Count(), 1);
    EXPECT_EQ(app.ActiveWorkbook(), &book);
    ASSERT_EQ(book.Count(), 3);
    for (int i = 1; i <= 3; ++i) {
        // Sheets are numbered from 1.
        EXPECT_EQ(book.Item(i)->Name(), QStringLiteral("Tabelle%1").arg(i));
        EXPECT_EQ(book.Item(i)->usedRows(), 0);
    }
    EXPECT_EQ(book.activeNumber(), 1);
    Worksheet &fourth = book.Add();
    EXPECT_EQ(book.Count(), 4);
    EXPECT_EQ(book.Item(4), &fourth);
    EXPECT_EQ(fourth.Name(), "Tabelle4");
    // Numbers outside 1..Count() give nullptr.
    for (int outside : {0, -1, 5})
        EXPECT_EQ(book.Item(outside), nullptr) << outside;
    fourth.Activate();
    EXPECT_EQ(book.ActiveSheet(), &fourth);
}

TEST(Workbook, CellsHoldTextOrNumberAndFitToTheWidestText)
{
    Workbook book;
    Worksheet &s = *book.Item(1);
    EXPECT_TRUE(s.setCell(1, 1, QStringLiteral("Schlüssel")));
    EXPECT_TRUE(s.setCell(3, 2, 2.5));
    EXPECT_TRUE(s.setCell(4, 2, -1234.125));
    // "1E3" stays text; it is not read as a number.
    EXPECT_TRUE(s.setCell(2, 1, QStringLiteral("1E3")));
    // Row 0, column 0 and a column past kMaxColumns are refused.
    for (const auto &[row, column] : {std::pair{0LL, 1}, std::pair{1LL, 0}, std::pair{1LL, kMaxColumns + 1}})
        EXPECT_FALSE(s.setCell(row, column, 1.0)) << row << "," << column;
    EXPECT_EQ(std::get<QString>(s.Cell(2, 1)), "1E3");
    EXPECT_EQ(std::get<double>(s.Cell(3, 2)), 2.5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.Cell(3, 1)));
    // A cell beyond the used rows reads as empty.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.Cell(99, 1)));
    // usedRows() is the highest row set, here 4.
    EXPECT_EQ(s.usedRows(), 4);

    s.AutoFit(1);
    s.AutoFit(2);
    // A column with no cells keeps width 0.
    s.AutoFit(3);  // empty: keeps the default
    EXPECT_EQ(s.columnWidth(1), 10);  // "Schlüssel" and a margin
    EXPECT_EQ(s.columnWidth(2), 10);  // "-1234.125"
    EXPECT_EQ(s.columnWidth(3), 0);
}

TEST(Workbook, RowsPastTheLimitAreLeftOutAndCounted)
{
    const struct {
        std::int64_t limit, lastRow, kept, leftOut;
    } cases[] = {{5, 5, 5, 0}, {5, 6, 5, 1}, {5, 70000, 5, 69995}, {kMaxRows, 65537, 65537, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lastRow);
        Workbook book(c.limit);
        Worksheet &s = *book.Item(1);
        // Row numbers past 65535 stay apart: nothing wraps onto the top.
        for (std::int64_t r = 1; r <= c.lastRow; ++r) {
            s.setCell(r, 1, double(r));
            // A second cell in a row adds nothing to the count.
            s.setCell(r, 2, double(r));  // a row counts once
        }
        // For limit 5 and last row 5 this row 6 is empty, so the count stays 0.
        s.setCell(c.lastRow + 1, 1, platform::sheet::CellValue());  // an empty cell is nothing left out
        EXPECT_EQ(s.usedRows(), c.kept);
        EXPECT_EQ(s.rowsLeftOut(), c.leftOut);
        EXPECT_EQ(std::get<double>(s.Cell(1, 1)), 1.0);
        EXPECT_EQ(std::get<double>(s.Cell(c.kept, 1)), double(c.kept));
    }
}

TEST(Workbook, SavedFileShowsSheetsInOrderActiveSheetCellsAndWidths)
{
    QTemporaryDir dir;
    Application app;
    Workbook &book = app.Add();
    // The book now has four sheets; the second is renamed and made active below.
    book.Add();
    book.Item(2)->setName(QStringLiteral("Längenbilanz"));
    Worksheet &s = *book.Item(2);
    s.setCell(1, 1, QStringLiteral("Länge m"));
    s.setCell(1, 2, QStringLiteral("00017"));
    // 0.1 + 0.2 reads back as "0.3", since row() prints 15 significant digits.
    s.setCell(2, 1, 0.1 + 0.2);
    s.setCell(2, 3, -7.0);
    s.setCell(70000, 1, QStringLiteral("weit unten"));
    s.setCell(3, 1, 0.000015);
    // Column 1 gets three decimals, so 0.000015 carries the format "0.000" but keeps its full
    // value.
    s.setDecimals(1, 3);
    s.AutoFit(1);
    s.Activate();
    const QString path = dir.filePath(QStringLiteral("Bilanz PLAN.xlsx"));
    QString error;
    ASSERT_TRUE(book.saveAs(path, &error)) << error.toStdString();

    const xlsxtest::Book read = xlsxtest::readXlsx(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.sheets, (QStringList{"Tabelle1", "Längenbilanz", "Tabelle3", "Tabelle4"}));
    // The active sheet is given counted from 0: 1 is Längenbilanz.
    EXPECT_EQ(read.active, 1);
    EXPECT_TRUE(read.cells[0].empty());
    // "00017" stays text and keeps its leading zeros.
    EXPECT_EQ(read.row(1, 1), (QStringList{"\"Länge m\"", "\"00017\""}));
    EXPECT_EQ(read.row(1, 2), (QStringList{"0.3", "", "-7"}));
    // Row 70000 is saved, as this book's limit is not lowered.
    EXPECT_EQ(read.row(1, 70000), (QStringList{"\"weit unten\""}));
    // Numbers of a column with decimals carry a fixed format; others none.
    EXPECT_EQ(read.cells[1].at({2, 1}).format, "0.000");
    EXPECT_EQ(read.cells[1].at({3, 1}).format, "0.000");
    EXPECT_EQ(read.cells[1].at({3, 1}).number, 0.000015);
    EXPECT_EQ(read.cells[1].at({2, 3}).format, "General");
    // The widest text in column 1, "weit unten", has 10 characters; with the margin that is 11,
    // read back without its fraction.
    EXPECT_EQ(read.widths[1].at(1), 11);
}

TEST(Workbook, SaveFailsWithAReasonForBadSheetNamesAndFolders)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        const char *folder;
    } cases[] = {{"Blatt[1]", ""}, {"Tabelle2", ""}, {"Gut", "/fehlt/"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook book;
        book.Item(1)->setName(QString::fromUtf8(c.name));  // "Tabelle2" twice
        // An empty folder means the temporary directory.
        const QString path = (*c.folder ? QString::fromLatin1(c.folder) : dir.path() + u'/') + QStringLiteral("b.xlsx");
        QString error;
        EXPECT_FALSE(book.saveAs(path, &error));
        EXPECT_FALSE(error.isEmpty());
        // A failed save leaves no file.
        EXPECT_FALSE(QFile::exists(path));
    }
}

}  // namespace
