// The area table FL_PLAN the balance benchmarks read, filled with generated rows.
#pragma once

#include "platform/xbase/table.h"
#include "tolvadb/balancetables.h"

#include <QString>
#include <QStringList>

namespace vandrel::bench {

// Creates FL_PLAN in folder with rows rows and returns the path of its table.
// The rows take turns over codes; without codes, over 9000 spread ones, so
// that the code order is not the record order.
inline QString makeAreaTable(const QString &folder, int rows, QStringList codes = {})
{
    if (codes.isEmpty())
        for (int c = 1000; c < 10000; ++c)
            codes << QStringLiteral("%1").arg(c, 5, 10, QLatin1Char('0'));
    tolvadb::CREATEOBJEKTDB("PLAN", "2", "FL", folder);
    platform::xbase::Table t;
    t.Open(folder + "FL_PLAN", false, false, "DBFCDX");
    for (int i = 0; i < rows; ++i) {
        const int c = int((qint64(i) * 7919) % codes.size());
        t.Append();
        t.FieldPut(QStringLiteral("CODE_NR"), codes[c]);
        t.FieldPut(QStringLiteral("BEZEICHN"), QStringLiteral("Fläche %1").arg(c % 40));
        t.FieldPut(QStringLiteral("OBJ_ID"), QStringLiteral("ID%1").arg(i));
        t.FieldPut(QStringLiteral("FLAECHE"), double(i % 5000) * 1.25 + 0.05);
        t.FieldPut(QStringLiteral("WERT1"), double(i % 7));
    }
    t.Close();
    return folder + "FL_PLAN.DBF";
}

}  // namespace vandrel::bench
