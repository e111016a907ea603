#include "workbook.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <map>
#include <xlsxwriter.h>

namespace platform::sheet {

Worksheet::Worksheet(Workbook &book, QString name, std::int64_t rowLimit)
    : book_(book), name_(std::move(name)), rowLimit_(rowLimit)
{
}

void Worksheet::Activate()
{
    for (int i = 0; i < book_.Count(); ++i)
        if (book_.sheets_[std::size_t(i)].get() == this)
            book_.active_ = i + 1;
}

bool Worksheet::setCell(std::int64_t row, int column, const CellValue &value)
{
    if (row < 1 || column < 1 || column > kMaxColumns)
        return false;
    if (row > rowLimit_) {
        if (row > lastLeftOut_ && !std::holds_alternative<std::monostate>(value)) {
            ++leftOut_;
            lastLeftOut_ = row;
        }
        return false;
    }
    if (std::int64_t(rows_.size()) < row) {
        if (std::holds_alternative<std::monostate>(value))
            return true;
        rows_.resize(std::size_t(row));
    }
    std::vector<CellValue> &cells = rows_[std::size_t(row - 1)];
    if (int(cells.size()) < column)
        cells.resize(std::size_t(column));
    cells[std::size_t(column - 1)] = value;
    return true;
}

CellValue Worksheet::Cell(std::int64_t row, int column) const
{
    if (row < 1 || row > std::int64_t(rows_.size()) || column < 1)
        return {};
    const std::vector<CellValue> &cells = rows_[std::size_t(row - 1)];
    return column <= int(cells.size()) ? cells[std::size_t(column - 1)] : CellValue();
}

void Worksheet::AutoFit(int column)
{
    if (column < 1 || column > kMaxColumns)
        return;
    qsizetype widest = 0;
    for (const std::vector<CellValue> &cells : rows_) {
        if (int(cells.size()) < column)
            continue;
        const CellValue &v = cells[std::size_t(column - 1)];
        if (const QString *text = std::get_if<QString>(&v))
            widest = std::max(widest, text->size());
        else if (const double *number = std::get_if<double>(&v))
            widest = std::max(widest, numberText(*number, decimals(column)).size());
    }
    if (widest == 0)
        return;
    if (int(widths_.size()) < column)
        widths_.resize(std::size_t(column));
    // One character of margin, as the spreadsheet leaves beside the text.
    widths_[std::size_t(column - 1)] = double(widest) + 1;
}

double Worksheet::columnWidth(int column) const
{
    return column >= 1 && column <= int(widths_.size()) ? widths_[std::size_t(column - 1)] : 0;
}

void Worksheet::setDecimals(int column, int decimals)
{
    if (column < 1 || column > kMaxColumns)
        return;
    if (int(decimals_.size()) < column)
        decimals_.resize(std::size_t(column), -1);
    decimals_[std::size_t(column - 1)] = decimals < 0 ? -1 : std::min(decimals, 15);
}

int Worksheet::decimals(int column) const
{
    return column >= 1 && column <= int(decimals_.size()) ? decimals_[std::size_t(column - 1)] : -1;
}

Workbook::Workbook(std::int64_t rowLimit) : rowLimit_(rowLimit)
{
    for (int i = 0; i < 3; ++i)
        Add();
}

Worksheet &Workbook::Add()
{
    const QString name = QStringLiteral("Tabelle%1").arg(sheets_.size() + 1);
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(*this, name, rowLimit_)));
    return *sheets_.back();
}

Worksheet *Workbook::Item(int number)
{
    return number >= 1 && number <= Count() ? sheets_[std::size_t(number - 1)].get() : nullptr;
}

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

bool Workbook::saveAs(const QString &path, QString *error) const
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    // Rows go out in order, so the library need not hold the sheets again.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(file.constData(), &options);
    if (!book)
        return fail(error, QStringLiteral("Die Arbeitsmappe %1 konnte nicht angelegt werden.").arg(path));
    // One format per number of decimals, made when first needed.
    std::map<int, lxw_format *> fixed;
    const auto formatFor = [&](int decimals) -> lxw_format * {
        if (decimals < 0)
            return nullptr;
        lxw_format *&f = fixed[decimals];
        if (!f) {
            f = workbook_add_format(book);
            const QByteArray code = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
            format_set_num_format(f, code.constData());
        }
        return f;
    };
    for (int i = 0; i < Count(); ++i) {
        const Worksheet &sheet = *sheets_[std::size_t(i)];
        const QByteArray name = sheet.name_.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
        if (!ws) {
            workbook_close(book);
            QFile::remove(path);
            return fail(error, QStringLiteral("Der Name \"%1\" ist als Name eines Tabellenblatts nicht zulässig.")
                                   .arg(sheet.name_));
        }
        for (int c = 0; c < int(sheet.widths_.size()); ++c)
            if (sheet.widths_[std::size_t(c)] > 0)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.widths_[std::size_t(c)], nullptr);
        for (std::size_t r = 0; r < sheet.rows_.size(); ++r) {
            const std::vector<CellValue> &cells = sheet.rows_[r];
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const CellValue &v = cells[c];
                if (const QString *text = std::get_if<QString>(&v)) {
                    const QByteArray utf8 = text->toUtf8();
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), utf8.constData(), nullptr);
                } else if (const double *number = std::get_if<double>(&v)) {
                    worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), *number,
                                           formatFor(sheet.decimals(int(c) + 1)));
                }
            }
        }
        if (i + 1 == active_)
            worksheet_activate(ws);
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        QFile::remove(path);
        return fail(error, QStringLiteral("Die Arbeitsmappe %1 konnte nicht gespeichert werden: %2")
                               .arg(path, QString::fromUtf8(lxw_strerror(result))));
    }
    return true;
}

Workbook &Application::Add()
{
    books_.push_back(std::make_unique<Workbook>(rowLimit_));
    return *books_.back();
}

Workbook *Application::Item(int number)
{
    return number >= 1 && number <= Count() ? books_[std::size_t(number - 1)].get() : nullptr;
}

QString numberText(double value, int decimals)
{
    return decimals < 0 ? numberText(value) : QString::number(value, 'f', decimals);
}

QString numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

}  // namespace platform::sheet
