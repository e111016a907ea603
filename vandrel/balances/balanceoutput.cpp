/*
 * Builds the printed report and the spreadsheet export of the three balances (areas, lengths,
 * quantities) from a balance table. balanceDescription supplies each kind's sheet texts and
 * headers, report template, sheet index and unit divisor. exportBalance walks the table once. It
 * writes a detail row per record while BalanceRuns adds up consecutive records with equal keys as
 * integers scaled by the value field's decimals, then writes those run totals below the details.
 * The other helpers share the host window's spreadsheet application, save a workbook into a fresh
 * temporary folder, send a zoom command to the CAD host, and tell whether a field's text changed
 * between records.
 */
#include "balanceoutput.h"

#include "outside/vexaserv/servers.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "platform/report/rpreport.h"
#include "tolvadb/balancetables.h"
#include "vandrel/balances/balancehost.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vandrel/cadlink/hostcommands.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdlib>

namespace vandrel {

using platform::sheet::CellValue;
using platform::sheet::Worksheet;
using tolvadb::balanceLayoutFault;
using tolvadb::reportBalanceFault;

// The three descriptions are function-local statics, built once on first use. Any kind that is
// neither Areas nor Lines gets the quantities description. Quantities has a divisor of 0, which
// elsewhere removes the value and converted-value columns.
const BalanceDescription &balanceDescription(BalanceKind kind)
{
    static const BalanceDescription areas{"Flächenbilanz",
                                          "Flächen",
                                          10000,
                                          "flbil.rpt",
                                          1,
                                          false,
                                          5,
                                          "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)",
                                          {"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha", "ID", "WERT1", "WERT2", "WERT3"},
                                          "Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)",
                                          {"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha"},
                                          "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tWERT1\tWERT2\tWERT3",
                                          "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha",
                                          "Fläche (m²)",
                                          "Fläche (ha)"};
    static const BalanceDescription lines{"Längenbilanz",
                                          "Längen",
                                          1000,
                                          "Linbil.rpt",
                                          2,
                                          true,
                                          5,
                                          "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)",
                                          {"Schlüssel", "Bezeichnung", "Länge m", "Länge km", "ID", "WERT1", "WERT2", "WERT3"},
                                          "Kumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)",
                                          {"Schlüssel", "Bezeichnung", "Länge m", "Länge km"},
                                          "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\tWERT1\tWERT2\tWERT3",
                                          "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km",
                                          "Länge (m)",
                                          "Länge (km)"};
    static const BalanceDescription quantities{"Mengenbilanz",
                                               "Mengen",
                                               0,
                                               "Mengbil.rpt",
                                               3,
                                               true,
                                               3,
                                               "Einzelnachweis der Objekte (aufgelistet nach Schlüsselnummer)",
                                               {"Schlüssel", "Bezeichnung", "ID", "WERT1", "WERT2", "WERT3"},
                                               "Kumulierter Nachweis der Objekte (aufgelistet nach Schlüsselnummer)",
                                               {"Schlüssel", "Bezeichnung", "Anzahl"},
                                               "SCHLÜSSEL\tBEZEICHNUNG\tANZAHL\tWERT1\tWERT2\tWERT3",
                                               "SCHLÜSSEL\tBEZEICHNUNG",
                                               "Anzahl",
                                               nullptr};
    switch (kind) {
    case BalanceKind::Areas:
        return areas;
    case BalanceKind::Lines:
        return lines;
    case BalanceKind::Quantities:
        break;
    }
    return quantities;
}

namespace {

// Returns 10 to the power decimals. For example, 2 decimals give 100.0, the factor between a value
// and its integer units.
double scale(int decimals)
{
    return std::pow(10.0, decimals);
}

QString trimmedText(const outside::vexaserv::dbGeneralDBServer &t, int pos)
{
    return t.FieldGet(pos).toString().trimmed();
}

// One row of cells from column 1 on.
void putRow(Worksheet &sheet, std::int64_t row, const std::vector<CellValue> &cells)
{
    // Spreadsheet columns count from 1, so cells[0] goes into column 1.
    for (std::size_t c = 0; c < cells.size(); ++c)
        sheet.setCell(row, int(c) + 1, cells[c]);
}

std::vector<CellValue> textCells(const std::vector<const char *> &texts)
{
    std::vector<CellValue> cells;
    for (const char *t : texts)
        cells.emplace_back(QString::fromUtf8(t));
    return cells;
}

}  // namespace

QString balanceName(BalanceKind kind)
{
    return QString::fromUtf8(balanceDescription(kind).name);
}

QString balanceReportTemplate(BalanceKind kind)
{
    return QString::fromUtf8(balanceDescription(kind).report);
}

BalanceFields::BalanceFields(const outside::vexaserv::dbGeneralDBServer &t)
    : code(t.FieldPos(platform::Symbol("CODE_NR"))), text(t.FieldPos(platform::Symbol("BEZEICHN"))),
      value(t.FieldPos(platform::Symbol("FLAECHE"))), id(t.FieldPos(platform::Symbol("OBJ_ID"))),
      extra{t.FieldPos(platform::Symbol("WERT1")), t.FieldPos(platform::Symbol("WERT2")),
            t.FieldPos(platform::Symbol("WERT3"))}
{
    // FieldPos positions are 1-based, and a position of 0 or less means the field is absent. An
    // absent field counts as having 0 decimals.
    const auto decimalsOf = [&t](int pos) { return pos > 0 ? t.Fields()[size_t(pos - 1)].decimals : 0; };
    decimals = decimalsOf(value);
    for (int i = 0; i < 3; ++i)
        extraDecimals[i] = decimalsOf(extra[i]);
}

double BalanceRuns::sum(const BalanceRun &run) const
{
    // Converts the integer units back into a value. For example, 1284 units with 2 decimals give
    // 12.84.
    return double(run.units) / scale(decimals);
}

double BalanceRuns::converted(const BalanceRun &run, double divisor) const
{
    // Like sum, but also divides by the kind's divisor. For example, 1284 units, 2 decimals and
    // divisor 10000 give 0.1284, turning m² into ha.
    return double(run.units) / (scale(decimals) * divisor);
}

std::int64_t balanceUnits(double value, int dec)
{
    // Rounds to the nearest whole unit, with halves rounded away from zero. For example, 12.34
    // with 2 decimals gives 1234.
    return std::llround(value * scale(dec));
}

QString balanceUnitsText(std::int64_t units, int dec)
{
    const bool negative = units < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64 gets a
    // magnitude without overflow.
    const std::uint64_t a = negative ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    const auto unit = std::uint64_t(std::llround(scale(dec)));
    QString out = negative && a ? QStringLiteral("-") : QString();
    out += QString::number(a / unit);
    // The fraction is zero-padded to dec digits. For example, units -5 with dec 2 give a = 5 and
    // unit = 100, producing "-0.05". With dec 0 only the integer part is printed.
    if (dec > 0)
        out += u'.' + QString::number(a % unit).rightJustified(dec, u'0');
    return out;
}

void zoomHostTo(const QString &objectId)
{
    // Sends the show-object command for the id first, then brings the host to the front.
    sendToHost(addon::showObject(objectId));
    showHost();
}

void BalanceRuns::add(const QString &key, const QString &text, std::int64_t units)
{
    // Only adjacent records with an equal key merge into one run, so a table that is not sorted by
    // key gives several runs for the same key. A run keeps the text of its first record.
    if (runs.empty() || runs.back().key != key)
        runs.push_back({key, text, 0});
    runs.back().units += units;
}

bool printBalance(QWidget *owner, const QString &tablePath, BalanceKind kind, const QString &dateiname)
{
    const QString name = balanceName(kind);
    // The report gets the template and the table path, and the parameter "fl_bi" is also bound to
    // the table path. An invalid report returns false before anything is shown.
    platform::report::RpReport report(owner, balanceReportTemplate(kind), tablePath, {{QStringLiteral("fl_bi"), tablePath}});
    if (!report.IsValid())
        return false;
    report.SetSubject(balanceSubject(dateiname));
    const bool shown = report.PrintPreview(name, name + QStringLiteral(".prn"), QStringLiteral("Drucken"),
                                           QStringLiteral("Drucke %1...").arg(name));
    // Closes the report whether or not the preview was shown. The result reports only the preview.
    report.Close();
    return shown;
}

std::shared_ptr<platform::sheet::Application> balanceApplication(BalanceHost &window)
{
    // Reuses the spreadsheet application the window keeps. When the window holds none, a new one
    // is created and stored back, so the window's other pages share it.
    auto application = window.EXCEL().objectAs<platform::sheet::Application>();
    if (!application) {
        application = std::make_shared<platform::sheet::Application>();
        window.setEXCEL(platform::Value(application));
    }
    return application;
}

platform::sheet::Workbook &balanceWorkbook(platform::sheet::Application &application)
{
    application.setVisible(true);
    // Ensures at least one workbook exists before the active workbook is dereferenced.
    if (application.Count() == 0)
        application.Add();
    return *application.ActiveWorkbook();
}

bool exportBalance(platform::sheet::Application &application, outside::vexaserv::dbGeneralDBServer &table,
                   BalanceKind kind, const QString &dateiname, QObject *owner)
{
    const BalanceDescription &k = balanceDescription(kind);
    // Not a row of a damaged table reaches the sheet: its sums would be wrong.
    if (const auto fault = balanceLayoutFault(table)) {
        reportBalanceFault(*fault, QString::fromUtf8(k.name), owner);
        return false;
    }
    Worksheet *sheet = balanceWorkbook(application).Item(k.sheet);
    if (!sheet)
        return false;
    sheet->setName(QString::fromUtf8(k.name));
    if (k.activate)
        sheet->Activate();

    // Moving through the table updates no window bound to it.
    const platform::data::SuspendedNotification quiet(table);
    const BalanceFields f(table);
    BalanceRuns runs;
    runs.decimals = f.decimals;
    // Values and sums show the field's decimals, converted values the
    // program's two, as in the copied text.
    sheet->setDecimals(3, f.decimals);
    if (k.divisor != 0)
        sheet->setDecimals(4, 2);
    // Layout: the title is in row 1, the detail title in row 4, the header in row 6, and data
    // begins in row 7.
    std::int64_t row = 1;
    sheet->setCell(row, 1, QString::fromUtf8(k.name) + QStringLiteral(" für ") + tolvadb::balanceTableStem(dateiname));
    row += 3;
    sheet->setCell(row, 1, QString::fromUtf8(k.detailTitle));
    row += 2;
    putRow(*sheet, row, textCells(k.detailHeader));
    ++row;
    std::vector<CellValue> cells;
    // row advances together with the record pointer, so after the loop it is one past the last
    // detail row.
    for (table.GoTop(); !table.EoF(); table.Skip(1), ++row) {
        cells.clear();
        const QString key = trimmedText(table, f.code);
        const QString text = trimmedText(table, f.text);
        const double value = table.FieldGet(f.value).toNumber();
        runs.add(key, text, balanceUnits(value, f.decimals));
        cells.emplace_back(key);
        cells.emplace_back(text);
        // With a divisor, the row is key, text, value, converted value, id and the three extra
        // values, eight cells. Without one (quantities), it is key, text, id and the extras, six
        // cells.
        if (k.divisor != 0) {
            cells.emplace_back(value);
            cells.emplace_back(value / k.divisor);
        }
        // The identifier is text, also when it looks like a number.
        cells.emplace_back(platform::RTrim(table.FieldGet(f.id).toString()));
        for (int pos : f.extra)
            cells.emplace_back(table.FieldGet(pos).toNumber());
        putRow(*sheet, row, cells);
    }

    // Leaves the table positioned on its first record after the walk.
    table.GoTop();
    // The run title comes three rows below the last detail row, and its header two rows below the
    // title.
    row += 3;
    sheet->setCell(row, 1, QString::fromUtf8(k.runTitle));
    row += 2;
    putRow(*sheet, row, textCells(k.runHeader));
    ++row;
    for (const BalanceRun &run : runs.runs) {
        cells.clear();
        cells.emplace_back(run.key);
        cells.emplace_back(run.text);
        cells.emplace_back(runs.sum(run));
        if (k.divisor != 0)
            cells.emplace_back(runs.converted(run, k.divisor));
        putRow(*sheet, row++, cells);
    }
    // Columns 2 up to the kind's lastFitted are fitted to their contents. Column 1 is left as it
    // is.
    for (int c = 2; c <= k.lastFitted; ++c)
        sheet->AutoFit(c);

    warnRowsLeftOut(*sheet, QString::fromUtf8(k.name), owner);
    return true;
}

void warnRowsLeftOut(const Worksheet &sheet, const QString &caption, QObject *owner)
{
    // Warns only when the sheet dropped rows beyond its row limit. The message uses the singular
    // for exactly one row.
    if (const std::int64_t leftOut = sheet.rowsLeftOut(); leftOut > 0)
        platform::warningBox(caption,
                             QStringLiteral("Das Tabellenblatt \"%1\" fasst nur %2 Zeilen.\n").arg(sheet.Name()).arg(sheet.rowLimit()) +
                                 (leftOut == 1 ? QStringLiteral("1 Zeile wurde ausgelassen.")
                                               : QStringLiteral("%1 Zeilen wurden ausgelassen.").arg(leftOut)),
                             owner);
}

// Removes trailing spaces only. Leading spaces, and trailing tabs or other whitespace, are kept,
// unlike QString::trimmed.
QString rtrimmed(QString s)
{
    const QChar *d = s.constData();
    qsizetype n = s.size();
    while (n > 0 && d[n - 1] == u' ')
        --n;
    s.truncate(n);
    return s;
}

const QString &RepeatedText::read(const outside::vexaserv::dbGeneralDBServer &t)
{
    // Compares the field's raw bytes first, so decoding is skipped when a record repeats the
    // previous record's bytes. A position of 0 or less reads as empty.
    const QByteArrayView now = pos_ > 0 ? t.table().FieldBytes(pos_) : QByteArrayView();
    // Treated as changed on the first read, on empty bytes, and on any byte difference.
    changed_ = !read_ || now.isEmpty() || now != QByteArrayView(bytes_);
    if (changed_) {
        bytes_ = now.toByteArray();
        const QString text = pos_ > 0 ? rtrimmed(t.FieldGet(pos_).toString()) : QString();
        // An equal text decoded again (a memo field) still shares the string.
        if (!read_ || text != text_)
            text_ = text;
        else
            changed_ = false;
        // From here on, read_ is true, so later calls compare against the bytes stored here.
        read_ = true;
    }
    return text_;
}

QString balanceSubject(const QString &areaPath)
{
    return QStringLiteral("Zeichnung: ") + tolvadb::balanceTableStem(areaPath);
}

QString saveBalanceWorkbook(const platform::sheet::Workbook &book, const QString &areaPath, QString *error)
{
    // A folder of its own: two exports of one drawing at once never meet.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/vandrel-bilanz-XXXXXX"));
    // mkdtemp replaces the XXXXXX in the buffer in place, so pattern must be a writable byte array
    // in the file system's encoding. On failure, the error is set only when the caller passed a
    // pointer.
    if (!mkdtemp(pattern.data())) {
        if (error)
            *error = QStringLiteral("Im temporären Verzeichnis %1 kann kein Ordner angelegt werden.")
                         .arg(QDir::tempPath());
        return {};
    }
    // The file name is built from the folder that mkdtemp created, decoded back from the file
    // system's encoding.
    const QString path = QFile::decodeName(pattern) + QStringLiteral("/Bilanz ") + tolvadb::balanceDrawing(areaPath) +
                         QStringLiteral(".xlsx");
    // An empty path means the save failed. saveAs fills in error itself.
    if (!book.saveAs(path, error))
        return {};
    return path;
}

}  // namespace vandrel
