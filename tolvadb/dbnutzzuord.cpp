/*
 * Opens the supplied table NutzZuOr.DBF shared only when it exists, keeping that test in status_.
 * It then attaches the NTX index on UPPER(NUTZUNG), building the file first when it is missing.
 */
#include "dbnutzzuord.h"

#include "tolvadb.h"

#include "platform/core/filenames.h"

namespace tolvadb {

bool dbNutzZuOrd::Init()
{
    status_ = platform::fileExists(programFile(QStringLiteral("NutzZuOr.DBF")));
    if (!status_)
        return false;
    if (!MyServer::Init(programFile(QStringLiteral("NutzZuOr.DBF")), true))
        return false;
    ChkIndex();
    return true;
}

void dbNutzZuOrd::ChkIndex()
{
    const QString index = programFile(QStringLiteral("NUTZZUOR.NTX"));
    if (!platform::fileExists(index))
        CreateIndex(index, QStringLiteral("UPPER(NUTZUNG)"));
    SetIndex(index);
}

}  // namespace tolvadb
