/*
 * Opens the line-type table LINTYP.DBF of the program directory shared and attaches its two NTX
 * files. When the table is missing, it is first created empty under DBFNTX after the user is told.
 */
#include "dblintyp.h"

#include "tolvadb.h"

#include "platform/core/filenames.h"
#include "platform/core/messages.h"

namespace tolvadb {

namespace {
const QString kNumberIndex = QStringLiteral("LINTYP.NTX");
const QString kFileIndex = QStringLiteral("LINTYPN.NTX");
}  // namespace

outside::vexaserv::FieldList dbLinTyp::fieldList()
{
    return {{QStringLiteral("NR"), 'N', 4, 0}, {QStringLiteral("LTYP"), 'C', 80, 0},
            {QStringLiteral("LINDAT"), 'C', 50, 0}};
}

bool dbLinTyp::Init()
{
    if (!platform::fileExists(programFile(QStringLiteral("LINTYP.DBF")))) {
        platform::infoBox(QStringLiteral("Linientyp-Informationen"),
                          QStringLiteral("Ich erstelle jetzt die Linientyp-Informationen.\n"
                                         "Je nach Anzahl der in AutoCAD Map gespeicherten Linientypen und Ihrer "
                                         "PC-Ausrüstung kann dies einige Zeit in Anspruch nehmen!"));
        CreateLTyp();
    }
    // ChkIndex runs only on an open table, since it builds and attaches index files on this
    // server.
    if (!MyServer::Init(programFile(QStringLiteral("LINTYP.DBF")), true))
        return false;
    ChkIndex();
    return true;
}

void dbLinTyp::CreateLTyp()
{
    platform::xbase::Table::Create(programFile(QStringLiteral("LINTYP.DBF")), fieldList(),
                                   QStringLiteral("DBFNTX"));
}

void dbLinTyp::ChkIndex()
{
    if (!platform::fileExists(programFile(kNumberIndex)) || !platform::fileExists(programFile(kFileIndex))) {
        CreateIndex(programFile(kNumberIndex), QStringLiteral("STR(NR,4,0)"));
        // The key sorts by definition file, then by line-type name, both upper-cased.
        CreateIndex(programFile(kFileIndex), QStringLiteral("UPPER(LINDAT)+UPPER(LTYP)"));
        // ClearIndex drops any attached orders, so the two SetIndex calls below attach both files
        // in one fixed order, the number file first.
        ClearIndex();
    }
    SetIndex(programFile(kNumberIndex));
    SetIndex(programFile(kFileIndex));
}

}  // namespace tolvadb
