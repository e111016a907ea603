#pragma once
// Reads an .xlsx file back through tests/platform/sheet/xlsxdump.py (Python's
// standard library only), so the tests see what another reader sees.

#include "tests/platform/testtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <cmath>
#include <QStringList>
#include <map>
#include <utility>

namespace xlsxtest {

struct Cell {
    bool text = false;
    QString string;
    double number = 0;
    QString format;  // a number's format code ("General", "0.00")
};

struct Book {
    bool ok = false;
    QStringList sheets;
    int active = -1;
    // Per sheet: (row, column) -> cell.
    std::vector<std::map<std::pair<int, int>, Cell>> cells;
    // Per sheet: column -> width in whole characters (the file adds a
    // fraction for the cell's padding).
    std::vector<std::map<int, double>> widths;

    // The cells of one row from column 1 to the last filled, as texts:
    // strings in quotes, numbers with 15 significant digits ("12", "-1.01").
    QStringList row(int sheet, int r) const
    {
        QStringList out;
        int last = 0;
        for (const auto &[pos, c] : cells[std::size_t(sheet)])
            if (pos.first == r)
                last = std::max(last, pos.second);
        for (int col = 1; col <= last; ++col) {
            const auto it = cells[std::size_t(sheet)].find({r, col});
            if (it == cells[std::size_t(sheet)].end())
                out << QString();
            else if (it->second.text)
                out << QLatin1Char('"') + it->second.string + QLatin1Char('"');
            else
                out << QString::number(it->second.number, 'g', 15);
        }
        return out;
    }
    int lastRow(int sheet) const
    {
        int last = 0;
        for (const auto &[pos, c] : cells[std::size_t(sheet)])
            last = std::max(last, pos.first);
        return last;
    }
};

inline Book readXlsx(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral(VANDREL_SOURCE_DIR "/tests/platform/sheet/xlsxdump.py"), path});
    Book book;
    if (!p.waitForFinished(testtime::ms(60000)) || p.exitCode() != 0)
        return book;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const auto &s : o[QLatin1String("sheets")].toArray())
        book.sheets << s.toString();
    book.active = o[QLatin1String("active")].toInt();
    for (const auto &sheet : o[QLatin1String("cells")].toArray()) {
        auto &map = book.cells.emplace_back();
        for (const auto &cv : sheet.toArray()) {
            const QJsonArray a = cv.toArray();
            Cell c;
            c.text = a[2].toString() == QLatin1String("s");
            if (c.text)
                c.string = a[3].toString();
            else {
                c.number = a[3].toDouble();
                c.format = a[4].toString();
            }
            map[{a[0].toInt(), a[1].toInt()}] = c;
        }
    }
    for (const auto &w : o[QLatin1String("widths")].toArray()) {
        auto &map = book.widths.emplace_back();
        const QJsonObject wo = w.toObject();
        for (auto it = wo.begin(); it != wo.end(); ++it)
            map[it.key().toInt()] = std::floor(it.value().toDouble());
    }
    book.ok = true;
    return book;
}

}  // namespace xlsxtest
