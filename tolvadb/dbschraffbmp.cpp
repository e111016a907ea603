#include "dbschraffbmp.h"

#include "tolvadb.h"

#include "platform/core/filenames.h"

namespace tolvadb {

using platform::xbase::MemoKind;

outside::vexaserv::FieldList dbSchraffBmp::fieldList()
{
    return {{QStringLiteral("CODE_NR"), 'N', 4, 0}, {QStringLiteral("NAME"), 'C', 220, 0},
            {QStringLiteral("BMP"), 'M', 10, 0}};
}

// The table is made with FPT memos; opened under the default NTX driver the
// server would stand on a driver that does not match its memo file. The
// memo file the table was opened with decides the driver.
bool dbSchraffBmp::Init()
{
    const QString file = programFile(QStringLiteral("SCHRAFFBMP.DBF"));
    if (!MyServer::Init(file, true))
        return false;
    if (table().memoKind() == MemoKind::Fpt && !MyServer::Init(file, true, false, QStringLiteral("DBFCDX")))
        return false;
    ChkIndex();
    return true;
}

void dbSchraffBmp::CreateDbSchraffBmp()
{
    platform::xbase::Table::Create(programFile(QStringLiteral("SCHRAFFBMP.DBF")), fieldList(),
                                   QStringLiteral("DBFCDX"));
}

}  // namespace tolvadb
