/*
 * Keeps the drawing register on the NTX driver. Init lets CheckFile create ZEICHN.DBF from
 * fieldList when it is absent, then opens it. It builds ZEICHN.NTX from keyExpression only when
 * that file is missing, so an existing index file is used as it is, whatever key it holds.
 */
#include "dbzeichn.h"

#include "tolvadb.h"

#include "platform/core/filenames.h"
#include "vexaclas/core/globals.h"

namespace tolvadb {

namespace {
const QString kNtx = QStringLiteral("DBFNTX");
}

outside::vexaserv::FieldList dbZeichn::fieldList()
{
    return {{QStringLiteral("P_NR"), 'N', 8, 0},     {QStringLiteral("Z_NAME"), 'C', 100, 0},
            {QStringLiteral("D_ERSTELL"), 'D', 8, 0}, {QStringLiteral("T_ERSTELL"), 'C', 8, 0},
            {QStringLiteral("D_BEARB"), 'D', 8, 0},   {QStringLiteral("T_BEARB"), 'C', 8, 0},
            {QStringLiteral("ZINFO"), 'M', 10, 0}};
}

QString dbZeichn::keyExpression()
{
    // Rows sort by project, then upper-cased drawing name, then edit date. P_NR 42 becomes "
    // 42", eight wide, so 42 sorts before 100, and DTOS adds the date as YYYYMMDD.
    return QStringLiteral("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)");
}

bool dbZeichn::Init()
{
    CheckFile();
    if (!MyServer::Init(programFile(QStringLiteral("ZEICHN.DBF")), true, false, kNtx))
        return false;
    const QString index = programFile(QStringLiteral("ZEICHN.NTX"));
    if (!platform::fileExists(index)) {
        CreateIndex(index, keyExpression());
        ClearIndex();
    }
    return SetIndex(index);
}

void dbZeichn::CheckFile()
{
    if (platform::fileExists(programFile(QStringLiteral("ZEICHN.DBF"))))
        return;
    // CDBKPATH names the program directory; without it the bare name lands
    // there as well.
    const QString folder = vexaclas::GetGlobal(platform::Symbol("CDBKPATH")).toString();
    const QString file = folder.isEmpty() ? programFile(QStringLiteral("ZEICHN.DBF"))
                                          : platform::joinPath(folder, QStringLiteral("ZEICHN.DBF"));
    platform::xbase::Table::Create(file, fieldList(), kNtx);
}

}  // namespace tolvadb
