#pragma once
// The outputs of a balance table of a drawing: printing through the kind's
// report template and writing the kind's worksheet into the spreadsheet
// workbook of the balance window, plus saving that workbook. The table pages
// call these; the balance window's export runs them page by page.

#include "platform/core/value.h"
#include "platform/sheet/workbook.h"
#include "tolvadb/balancetables.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace outside::vexaserv {
class dbGeneralDBServer;
}

namespace vandrel {

class BalanceHost;

using tolvadb::BalanceKind;

// What tells the three kinds' outputs apart.
struct BalanceDescription {
    const char *name;    // "Flächenbilanz"
    const char *plural;  // "Flächen"
    double divisor;      // to the converted value; 0: none
    const char *report;
    int sheet;
    bool activate;
    int lastFitted;
    const char *detailTitle;
    std::vector<const char *> detailHeader;
    const char *runTitle;
    std::vector<const char *> runHeader;
    // The clipboard text's headers, tab-separated.
    const char *clipboardDetailHeader;
    const char *clipboardRunHeader;
    // The table page's captions of the value and of the converted value
    // (nullptr where there is no divisor).
    const char *valueCaption;
    const char *convertedCaption;
};
const BalanceDescription &balanceDescription(BalanceKind kind);

// "Flächenbilanz", "Längenbilanz", "Mengenbilanz".
QString balanceName(BalanceKind kind);
// The report template of the kind ("flbil.rpt", "Linbil.rpt", "Mengbil.rpt").
QString balanceReportTemplate(BalanceKind kind);

// A run: consecutive rows whose trimmed keys are equal. Its sum is kept as a
// whole number of the value field's last decimal place, so adding many
// values loses nothing; it is divided only when it is put out.
struct BalanceRun {
    QString key;   // trimmed
    QString text;  // the first row's designation, trimmed
    std::int64_t units = 0;
};
struct BalanceRuns {
    int decimals = 0;  // of the value field FLAECHE
    std::vector<BalanceRun> runs;
    // Adds a row: a new run when its key differs from the last run's.
    void add(const QString &key, const QString &text, std::int64_t units);
    double sum(const BalanceRun &run) const;
    // The sum divided by divisor, from the exact sum.
    double converted(const BalanceRun &run, double divisor) const;
};
// Sums are kept in whole units of the value field's last decimal place, so
// adding many values loses nothing; the text comes from the whole number,
// with dec decimals and a point.
std::int64_t balanceUnits(double value, int dec);
QString balanceUnitsText(std::int64_t units, int dec);

// The field positions a balance table's outputs read (0: the table lacks
// the field) and the decimals of its number fields.
struct BalanceFields {
    explicit BalanceFields(const outside::vexaserv::dbGeneralDBServer &t);
    int code, text, value, id;
    int extra[3];              // WERT1..WERT3
    int decimals = 0;          // of the value field FLAECHE
    int extraDecimals[3] = {}; // of WERT1..WERT3
};

// Makes the CAD host zoom to the object and brings the host to the front.
void zoomHostTo(const QString &objectId);

// Prints the table through the kind's report (alias "fl_bi"); nothing when
// the report is not valid. False when nothing was shown.
// dateiname: the balance window's DATEINAME, which the printout names.
bool printBalance(QWidget *owner, const QString &tablePath, BalanceKind kind, const QString &dateiname);

// The spreadsheet application the balance window keeps in EXCEL for all its
// pages, created there when it holds none.
std::shared_ptr<platform::sheet::Application> balanceApplication(BalanceHost &window);
// The application's active workbook, with the application shown; a workbook
// is added when it has none.
platform::sheet::Workbook &balanceWorkbook(platform::sheet::Application &application);

// Writes the kind's worksheet of the application's active workbook (added
// when it has none): detail rows, then one row per run. Rows past the
// sheet's limit are left out and a warning box owned by owner says how many.
// dateiname: the balance window's area table path, for the title. False
// when the workbook lacks the kind's sheet, or, after a box naming the
// fault, when the table cannot be read as a balance.
bool exportBalance(platform::sheet::Application &application, outside::vexaserv::dbGeneralDBServer &table,
                   BalanceKind kind, const QString &dateiname, QObject *owner = nullptr);

// A warning box owned by owner when rows past the sheet's limit were left
// out, saying how many.
void warnRowsLeftOut(const platform::sheet::Worksheet &sheet, const QString &caption, QObject *owner);

// A field's text without the blanks that pad it to the field's width, cut
// off the string read rather than copied.
QString rtrimmed(QString s);
// A text field read row after row: a row whose stored bytes equal the row
// before's gets that row's string, neither decoded again nor held twice (a
// table read in key order repeats its keys and designations). The text is
// without the blanks that pad it to the field's width.
class RepeatedText {
public:
    explicit RepeatedText(int pos) : pos_(pos) {}
    const QString &read(const outside::vexaserv::dbGeneralDBServer &t);
    // Whether the last read gave another text than the one before.
    bool changed() const { return changed_; }

private:
    int pos_;
    bool read_ = false;
    bool changed_ = false;
    QByteArray bytes_;
    QString text_;
};
// The line under a printout's title that names the drawing:
// "Zeichnung: " and the area table's path as titles show it
// (tolvadb::balanceTableStem).
QString balanceSubject(const QString &areaPath);

// Saves the workbook as "Bilanz " + drawing + ".xlsx" in a new folder of its
// own under the system's temporary folder; answers the file's path, or an
// empty text with a German reason.
QString saveBalanceWorkbook(const platform::sheet::Workbook &book, const QString &areaPath, QString *error);

}  // namespace vandrel
