/*
 * Creates, indexes and opens the two balance schema tables of the program directory, FlBil.DBF and
 * FlBilDef.DBF, and looks schemas up by name. Each Init first creates a missing table, then has
 * CheckIndex build a missing CDX bag with createOrdersApart, and only then opens the table shared
 * under DBFCDX, so the open finds the bag already on disk. choices and SeekName work on the open
 * FlBil table, and schemaKey and nameKey build the strings that FlBilDef's keys and PARENTNAME
 * use. openSchemaTables opens the schema table before the row table and stops at the first
 * failure.
 */
#include "dbflbil.h"

#include "tolvadb.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/xbstring.h"

namespace tolvadb {

using platform::xbase::Table;

namespace {
// One driver name for create, bag build and open, so that the table, its bag and the server agree.
const QString kCdx = QStringLiteral("DBFCDX");
}

// --- dbFlBil ---------------------------------------------------------------

outside::vexaserv::FieldList dbFlBil::fieldList()
{
    return {{QStringLiteral("BIL_NR"), 'N', 3, 0}, {QStringLiteral("NAME"), 'C', kNameWidth, 0}};
}

bool dbFlBil::Init()
{
    if (!platform::fileExists(programFile(QStringLiteral("FlBil.DBF"))))
        CreateFlBil();
    CheckIndex();
    return MyServer::Init(programFile(QStringLiteral("FlBil.DBF")), true, false, kCdx);
}

std::vector<std::pair<QString, platform::Value>> dbFlBil::choices()
{
    std::vector<std::pair<QString, platform::Value>> out;
    if (!Used())
        return out;
    // The walk moves the record pointer, so it is put back on this record afterwards and the
    // caller's position survives.
    const long before = RecNo();
    for (GoTop(); !EoF(); Skip(1))
        out.emplace_back(platform::RTrim(FieldGet(platform::Symbol("NAME")).toString()),
                         FieldGet(platform::Symbol("BIL_NR")));
    GoTo(before);
    return out;
}

bool dbFlBil::SeekName(const QString &name)
{
    // The table stays on order FlBilN after the call.
    SetOrder(QStringLiteral("FlBilN"));
    // The key is padded to the full field width: "Bilanz " becomes "BILANZ" plus 14 blanks, 20
    // characters, so only a stored name equal to it as a whole is found.
    return Seek(platform::Value(platform::PadR(nameKey(name), kNameWidth)));
}

QString dbFlBil::schemaKey(int bilNr)
{
    // For 7 this gives "  7", the three places that STR(BIL_NR,3,0) writes at the start of every
    // FlBilDef key.
    return QString::number(bilNr).rightJustified(3, u' ');
}

QString dbFlBil::nameKey(const QString &name)
{
    return platform::upperCp1252(platform::RTrim(name));
}

void dbFlBil::CreateFlBil()
{
    Table::Create(programFile(QStringLiteral("FlBil.DBF")), fieldList(), kCdx);
}

bool dbFlBil::CheckIndex()
{
    const QString bag = programFile(QStringLiteral("FlBil.CDX"));
    // An existing bag is kept as it is, whatever orders it holds.
    if (platform::fileExists(bag))
        return false;
    return createOrdersApart(programFile(QStringLiteral("FlBil.DBF")), kCdx, bag,
                             {{QStringLiteral("BIL_NR"), QStringLiteral("STR(BIL_NR,3,0)")},
                              {QStringLiteral("FlBilN"), QStringLiteral("UPPER(NAME)")}});
}

// --- dbFlBilDef ------------------------------------------------------------

outside::vexaserv::FieldList dbFlBilDef::fieldList()
{
    return {{QStringLiteral("BIL_NR"), 'N', 3, 0},      {QStringLiteral("EBENE"), 'N', 3, 0},
            {QStringLiteral("ART"), 'N', 1, 0},         {QStringLiteral("NAME"), 'C', 150, 0},
            {QStringLiteral("CODE_NR"), 'C', 10, 0},    {QStringLiteral("PARENTCODE"), 'C', 10, 0},
            {QStringLiteral("PARENTNAME"), 'C', 150, 0}};
}

// The table is tested, created and opened at one path of the program
// directory: a test in one folder and a create in another could replace an
// existing schema table by an empty one.
bool dbFlBilDef::Init()
{
    if (!platform::fileExists(programFile(QStringLiteral("FlBilDef.DBF"))))
        CreateFlBilDef();
    CheckIndex();
    return MyServer::Init(programFile(QStringLiteral("FlBilDef.DBF")), true, false, kCdx);
}

void dbFlBilDef::CreateFlBilDef()
{
    Table::Create(programFile(QStringLiteral("FlBilDef.DBF")), fieldList(), kCdx);
}

bool dbFlBilDef::CheckIndex()
{
    const QString bag = programFile(QStringLiteral("FlBilDef.CDX"));
    if (platform::fileExists(bag))
        return false;
    createOrdersApart(programFile(QStringLiteral("FlBilDef.DBF")), kCdx, bag,
                      {{QStringLiteral("EBENE"), QStringLiteral("STR(BIL_NR,3,0)+STR(EBENE,3,0)")},
                       {QStringLiteral("ART"), QStringLiteral("STR(BIL_NR,3,0)+STR(ART,1,0)")},
                       {QStringLiteral("CODE"), QStringLiteral("STR(BIL_NR,3,0)+CODE_NR+PARENTNAME")},
                       {QStringLiteral("NAME"), QStringLiteral("STR(BIL_NR,3,0)+UPPER(NAME)")},
                       {QStringLiteral("PARENTCODE"), QStringLiteral("STR(BIL_NR,3,0)+PARENTCODE")},
                       {QStringLiteral("PARENTNAME"), QStringLiteral("STR(BIL_NR,3,0)+UPPER(PARENTNAME)")}});
    return true;
}

bool openSchemaTables(dbFlBil &schemas, dbFlBilDef &rows, QObject *owner)
{
    if (!schemas.Init()) {
        reportOpenFailure(schemas, programFile(QStringLiteral("FlBil.DBF")), owner);
        return false;
    }
    if (!rows.Init()) {
        reportOpenFailure(rows, programFile(QStringLiteral("FlBilDef.DBF")), owner);
        return false;
    }
    return true;
}

}  // namespace tolvadb
