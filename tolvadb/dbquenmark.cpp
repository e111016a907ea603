/*
 * Opens the supplied table quenmark.DBF shared under DBFCDX only when it exists, building its bag
 * Quenmark.CDX with the order sb_code beforehand. Init is true only when both the open and the
 * selection of sb_code succeed.
 */
#include "dbquenmark.h"

#include "tolvadb.h"

#include "platform/core/filenames.h"

namespace tolvadb {

namespace {
const QString kCdx = QStringLiteral("DBFCDX");
}

bool dbQuenmark::Init()
{
    status_ = platform::fileExists(programFile(QStringLiteral("quenmark.DBF")));
    if (!status_)
        return false;
    ChkIndex();
    return MyServer::Init(programFile(QStringLiteral("quenmark.DBF")), true, false, kCdx) &&
           SetOrder(QStringLiteral("sb_code"));
}

void dbQuenmark::ChkIndex()
{
    const QString bag = programFile(QStringLiteral("Quenmark.CDX"));
    if (platform::fileExists(bag))
        return;
    createOrdersApart(programFile(QStringLiteral("quenmark.DBF")), kCdx, bag,
                      {{QStringLiteral("sb_code"), QStringLiteral("UPPER(SB_CODE)")}});
}

}  // namespace tolvadb
