/*
 * Opens the code map PD_CODE read through its CODE_14 order; when the table exists without its CDX
 * bag, a non-shared server first builds both upper-cased orders.
 */
#include "dbcodeupdate.h"

#include "platform/core/filenames.h"

namespace tolvadb {

namespace {
const QString kTable = QStringLiteral("PD_CODE");
const QString kDriver = QStringLiteral("DBFCDX");
}  // namespace

bool dbCodeUpdate::Init()
{
    using platform::xbase::Table;
    if (!platform::fileExists(Table::resolveTableName(kTable)))
        return false;
    if (!platform::fileExists(Table::resolveTableName(kTable + QStringLiteral(".CDX")))) {
        MyServer builder;
        if (builder.Init(kTable, false, false, kDriver)) {
            builder.CreateOrder(QStringLiteral("CODE_VDR"), kTable, QStringLiteral("UPPER(CODE_VDR)"));
            builder.CreateOrder(QStringLiteral("CODE_14"), kTable, QStringLiteral("UPPER(CODE_14)"));
        }
    }
    // Init also fails when CODE_14 cannot be selected, e.g. a bag that lacks that order.
    return MyServer::Init(kTable, true, false, kDriver) && SetOrder(QStringLiteral("CODE_14"));
}

}  // namespace tolvadb
