/*
 * Creates and opens the profile table OBJPROF and finds the catalogue file of the current profile.
 * GetCurrentProfile opens its own dbObjProf and takes the profile name from the HKCU registry
 * value, else from the OINI object's System/Profil entry, else ZEMTSTD. It locates the row
 * carrying that exact name and returns its DATEI. A missing row or a missing catalogue table gives
 * ZEMTSTD, and the profile server is closed before the result is returned.
 */
#include "dbobjprof.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"

namespace tolvadb {

using platform::xbase::FieldList;
using platform::xbase::Table;

const QString kProfileRegistryKey = QStringLiteral("Software\\Norvane\\Vandrel2000");
const QString kProfileRegistryValue = QStringLiteral("Currentprofile");

namespace {
const QString kStandardFile = QStringLiteral("ZEMTSTD");
}

FieldList dbObjProf::fieldList()
{
    return {{QStringLiteral("NR"), 'N', 4, 0},
            {QStringLiteral("NAME"), 'C', 80, 0},
            {QStringLiteral("DATEI"), 'C', 10, 0},
            {QStringLiteral("INFO"), 'M', 10, 0}};
}

bool dbObjProf::CreateObjProf()
{
    return Table::Create(platform::joinPath(platform::xbase::programDirectory(), QStringLiteral("ObjProf")),
                         fieldList(), QStringLiteral("DBFNTX"));
}

bool dbObjProf::Init()
{
    if (!platform::fileExists(Table::resolveTableName(QStringLiteral("OBJPROF"))) && !CreateObjProf())
        return false;
    return MyServer::Init(QStringLiteral("ObjProf"), true);
}

QString GetCurrentProfile()
{
    dbObjProf profiles;
    profiles.Init();

    QString name = vexaclas::Class_HKCU().GetString(kProfileRegistryKey, kProfileRegistryValue);
    if (name.isEmpty()) {
        const auto ini = vexaclas::GetGlobal(Symbol("OINI")).objectAs<outside::vexastd::IniFileSpec>();
        // When OINI is no IniFileSpec object, the standard file is taken directly.
        name = ini ? ini->GetString(QStringLiteral("System"), QStringLiteral("Profil")) : kStandardFile;
    }
    name = platform::AllTrim(name);
    // A name of blanks only, from either source, also falls back to the standard file.
    if (name.isEmpty())
        name = kStandardFile;

    // The whole name must match: a prefix would let "Plan" open "Plan alt".
    QString result = kStandardFile;
    const bool found = profiles.Locate(
        [&name](const Table &t) { return platform::RTrim(t.FieldGet(QStringLiteral("NAME")).toString()) == name; });
    // When no row matches, ZEMTSTD is kept without a warning.
    if (found) {
        result = platform::RTrim(profiles.FieldGet(Symbol("DATEI")).toString());
        // DATEI holds only a base name, so the table test adds .DBF.
        if (!platform::fileExists(Table::resolveTableName(result + QStringLiteral(".DBF")))) {
            platform::warningBox(QStringLiteral("Objektprofil"),
                                 QStringLiteral("Die Objektdatenbank (") + result + QStringLiteral(")\r\n") +
                                     QStringLiteral("ist nicht vorhanden!\r\n") +
                                     QStringLiteral("Ich verwende die Daten des Profils 'Standard'."));
            result = kStandardFile;
        }
    }
    profiles.Close();
    return result;
}

}  // namespace tolvadb
