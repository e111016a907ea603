#pragma once
// The layer group servers: dbLG on LayGp.DBF (one row per group) and dbLGI on
// LayGPI.DBF (one row per member layer). Each open erases its bag and builds
// it anew; while somebody else holds the bag open the erase fails and the
// existing bag is used. A dbLGI carries a dbLG of its own, whose current row
// is the group that Layergruppe names and Append fills in.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbLG : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbLG"); }

    // Opens LayGp.DBF of the program directory shared with a fresh bag.
    bool Init();
    // Appends a record and gives it the next number of the counter "LG" (the
    // named global DBZAEHLER); a failed append changes no record.
    bool Append() override;

    void CreateDbLayGroup();
    void CheckIndex();

    static outside::vexaserv::FieldList fieldList();
};

class dbLGI : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbLGI"); }

    // Opens its own dbLG, then LayGPI.DBF of the program directory shared
    // with a fresh bag.
    bool Init();
    // Closes the own dbLG, then itself.
    bool Close() override;
    // NAME of the own dbLG's current row without trailing blanks.
    QString Layergruppe() const;
    // Appends a record and gives it LG_NR of the own dbLG's current row; a
    // failed append changes no record.
    bool Append() override;

    dbLG &LayerGroups() { return groups_; }

    void CreateDbLGI();
    void CheckIndex();

    static outside::vexaserv::FieldList fieldList();

private:
    dbLG groups_;
};

}  // namespace tolvadb
