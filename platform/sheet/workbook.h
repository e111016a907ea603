#pragma once
// A spreadsheet application in the process: workbooks of worksheets of cells
// holding a text or a number, kept in memory and saved as an .xlsx file.
//
// Numbers count from 1 as the spreadsheet's own do: workbook 1, sheet 1, row
// 1, column 1 (column A). A new workbook holds three empty sheets "Tabelle1"
// to "Tabelle3", the first of them active. Rows beyond the sheet's row limit
// (the format's 1,048,576 unless a test asks for fewer) are left out; the
// sheet counts how many, so the caller can say so.

#include "platform/core/object.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace platform::sheet {

inline constexpr std::int64_t kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// Empty, a text or a number.
using CellValue = std::variant<std::monostate, QString, double>;

class Workbook;

class Worksheet {
public:
    const QString &Name() const { return name_; }
    void setName(const QString &name) { name_ = name; }
    // Makes this the active sheet of its workbook.
    void Activate();

    // Sets a cell; false (and nothing stored) for a row past the row limit,
    // which then counts as left out, or for a position outside the sheet.
    bool setCell(std::int64_t row, int column, const CellValue &value);
    CellValue Cell(std::int64_t row, int column) const;

    // Widens the column to its widest text (numbers as the sheet shows them);
    // an empty column keeps the default width.
    void AutoFit(int column);
    // The column's width in characters; 0 while it has the default width.
    double columnWidth(int column) const;
    // Numbers in the column show with a fixed number of decimals (a format
    // such as "0.00" in the file); -1, the default, shows them as they are.
    void setDecimals(int column, int decimals);
    int decimals(int column) const;

    // The highest row that holds a cell (0 when empty).
    std::int64_t usedRows() const { return std::int64_t(rows_.size()); }
    std::int64_t rowLimit() const { return rowLimit_; }
    // How many rows past the limit were written to (rows are counted once
    // as long as they are written in rising order, as an export does).
    std::int64_t rowsLeftOut() const { return leftOut_; }

private:
    friend class Workbook;
    Worksheet(Workbook &book, QString name, std::int64_t rowLimit);

    Workbook &book_;
    QString name_;
    std::int64_t rowLimit_;
    std::int64_t leftOut_ = 0;
    std::int64_t lastLeftOut_ = 0;
    std::vector<std::vector<CellValue>> rows_;
    std::vector<double> widths_;
    std::vector<int> decimals_;
};

class Workbook {
public:
    explicit Workbook(std::int64_t rowLimit = kMaxRows);
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Worksheets: their number, one added at the end, one by number
    // (nullptr outside 1..Count).
    int Count() const { return int(sheets_.size()); }
    Worksheet &Add();
    Worksheet *Item(int number);
    Worksheet *ActiveSheet() { return Item(active_); }
    int activeNumber() const { return active_; }

    // Writes the workbook as an .xlsx file (replacing one there); false with
    // a German reason when the sheet names or the file do not allow it.
    bool saveAs(const QString &path, QString *error = nullptr) const;

private:
    friend class Worksheet;
    std::int64_t rowLimit_;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    int active_ = 1;
};

// The application: its workbooks (Workbooks Count, Add, Item) and the
// worksheets of the active one, the last added.
class Application final : public Object {
public:
    explicit Application(std::int64_t rowLimit = kMaxRows) : rowLimit_(rowLimit) {}
    Symbol className() const override { return Symbol("Excel.Application"); }

    bool Visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    int Count() const { return int(books_.size()); }
    Workbook &Add();
    Workbook *Item(int number);
    // The active workbook's sheets; nullptr without a workbook.
    Workbook *ActiveWorkbook() { return books_.empty() ? nullptr : books_.back().get(); }

private:
    std::int64_t rowLimit_;
    bool visible_ = false;
    std::vector<std::unique_ptr<Workbook>> books_;
};

// The text a number shows as in a cell of the default format: up to 15
// significant digits, no exponent for ordinary sizes ("2.5", "-1.01", "100").
QString numberText(double value);
// The text of a number with a fixed number of decimals; numberText for -1.
QString numberText(double value, int decimals);

}  // namespace platform::sheet
