#pragma once
// A program home made by the default installation, with the program set up
// on it as its start leaves it for the catalogue windows: deleted records
// hidden, the INI object and the catalogue folder as program globals, a log
// (computer "PC7"), and the standard profile's catalogue made from the
// master catalogue.

#include "outside/vexastd/inifilespec.h"
#include "outside/vexastd/logfile.h"
#include "platform/core/filenames.h"
#include "platform/xbase/table.h"
#include "tolvadb/dbfestsetz.h"
#include "vandrel/base/programglobals.h"
#include "vandrel/install/defaulthome.h"
#include "vexaclas/core/globals.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace cataloguehome {

// The INI object; nullptr, with the test failed, when the home could not be made.
inline std::shared_ptr<outside::vexastd::IniFileSpec> prepare(const QString &home)
{
    QString error;
    if (!vandrel::createDefaultHome(home, &error)) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    platform::xbase::setDeletedHiddenDefault(true);
    auto ini = std::make_shared<outside::vexastd::IniFileSpec>(home + "Plandora.INI");
    vexaclas::SetGlobal(platform::Symbol("OINI"), platform::Value(std::static_pointer_cast<platform::Object>(ini)));
    vexaclas::SetGlobal(platform::Symbol("CDBKPATH"), platform::Value(home));
    auto &g = vandrel::programGlobals();
    g.computerName = QStringLiteral("PC7");
    g.log = std::make_shared<outside::vexastd::LogFile>(home + "PC7.LOG");
    tolvadb::dbFestsetz().ChkStdDBF();
    if (!QFile::exists(platform::resolveIn(home, "ZEMTSTD.DBF"))) {
        ADD_FAILURE() << "the standard catalogue was not made";
        return nullptr;
    }
    return ini;
}

// The name (TYPUS) of the catalogue entry with that key; "<missing>" when
// the table has none. Leaves the table on that entry.
inline QString entryName(platform::xbase::Table &table, const QString &key)
{
    for (table.GoTop(); !table.EoF(); table.Skip(1))
        if (table.FieldGet(QStringLiteral("CODE_NR")).toString().trimmed() == key)
            return table.FieldGet(QStringLiteral("TYPUS")).toString().trimmed();
    return QStringLiteral("<missing>");
}
inline QString entryName(const QString &file, const QString &key)
{
    platform::xbase::Table table;
    return table.Open(file, true, true, QStringLiteral("DBFCDX")) ? entryName(table, key) : QStringLiteral("<not opened>");
}

// Names the catalogue entry with that key anew in the table file (shared,
// under a record lock), as a user does in the catalogue window; false when
// there is no such entry.
inline bool renameEntry(const QString &file, const QString &key, const QString &name)
{
    platform::xbase::Table table;
    return table.Open(file, true, false, QStringLiteral("DBFCDX")) &&
           entryName(table, key) != QLatin1String("<missing>") && table.RLock() &&
           table.FieldPut(QStringLiteral("TYPUS"), name) && table.Commit() && table.Unlock();
}

}  // namespace cataloguehome
