#pragma once
// A report template as read from its file (the format is in README.md) and
// the report it gives over one table: its lines, laid out on pages.

#include "platform/xbase/expr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPainter;
class QPrinter;

namespace platform::xbase {
class Table;
}

namespace platform::report {

struct ReportColumn {
    QString expression;
    QString caption;
    int width = 10;
    // Qt::AlignLeft, AlignRight or AlignHCenter; 0: by the value's type.
    int alignment = 0;
    std::optional<int> decimals;
    bool sum = false;
};

struct ReportTemplate {
    QString title;
    QString alias;
    QString order;
    QString group;
    QString groupCaption;
    QList<ReportColumn> columns;
    bool pageNumbers = false;
};

// Reads a template; nullopt with a German reason when the file is missing,
// unreadable or not in the format.
std::optional<ReportTemplate> readReportTemplate(const QString &path, QString *error = nullptr);

// The report of a template over a table: every line it prints, made once.
class ReportDocument {
public:
    struct Line {
        enum Kind { Detail, Sum } kind = Detail;
        QStringList cells;  // one per column; empty in a sum line's columns without sum
        QString label;      // a sum line's caption
    };

    // Compiles the template's expressions against the table and reads every
    // visible row from the top. nullopt with a German reason when an
    // expression does not compile.
    static std::optional<ReportDocument> make(const ReportTemplate &tpl, platform::xbase::Table &table,
                                              QString *error = nullptr);

    const QList<Line> &lines() const { return lines_; }
    // The line printed under the title; none when empty.
    void setSubject(const QString &subject) { subject_ = subject; }
    // Whether a column holds numbers (right-aligned by default).
    bool numericColumn(int column) const { return numeric_.value(column); }

    // Paints the report onto the printer's pages; progress(page, pages)
    // after each page.
    void paint(QPrinter &printer, const std::function<void(int, int)> &progress = {}) const;

private:
    ReportTemplate tpl_;
    QList<Line> lines_;
    QList<bool> numeric_;
    QString subject_;
};

}  // namespace platform::report
