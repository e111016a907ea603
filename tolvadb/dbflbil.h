#pragma once
// The balance schema servers: dbFlBil on FlBil.DBF (one row per schema) and
// dbFlBilDef on FlBilDef.DBF (the tree of groups and designations of every
// schema). Both create their missing table and index bag and then add nothing
// of their own; every user selects the order it needs.

#include "outside/vexaserv/servers.h"

#include <utility>
#include <vector>

class QObject;

namespace tolvadb {

class dbFlBil : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbFlBil"); }

    // Opens FlBil.DBF of the program directory shared, creating the table and
    // its bag when they are missing.
    bool Init();
    void CreateFlBil();
    // Builds FlBil.CDX when it is missing; true when the "BIL_NR" order was
    // built just now.
    bool CheckIndex();

    static outside::vexaserv::FieldList fieldList();

    // Every schema in the current order as (name without trailing blanks,
    // BIL_NR), for a choice of schemas; the table stays on its record.
    std::vector<std::pair<QString, platform::Value>> choices();

    // Stands on the schema of this name, the whole stored name sought as the
    // name index holds it; false when there is none.
    bool SeekName(const QString &name);

    // The width of a schema's NAME.
    static constexpr int kNameWidth = 20;
    // The PARENTNAME of a schema's top group.
    static inline const QString kRoot = QStringLiteral("ROOT");
    // The schema number as every key of FlBilDef begins with it.
    static QString schemaKey(int bilNr);
    // How schema rows name each other: without trailing blanks, upper-cased
    // as PARENTNAME stores them.
    static QString nameKey(const QString &name);
};

class dbFlBilDef : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbFlBilDef"); }

    // Opens FlBilDef.DBF of the program directory shared, creating the table
    // and its bag when they are missing.
    bool Init();
    void CreateFlBilDef();
    // Builds FlBilDef.CDX when it is missing; true when it was built just now.
    bool CheckIndex();

    static outside::vexaserv::FieldList fieldList();
};

// Opens both schema tables for a window; when one cannot be opened, a box
// (reportOpenFailure) says why and the answer is false.
bool openSchemaTables(dbFlBil &schemas, dbFlBilDef &rows, QObject *owner = nullptr);

}  // namespace tolvadb
