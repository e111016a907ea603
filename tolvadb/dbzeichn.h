#pragma once
// The drawing register server on ZEICHN.DBF: one row per project, drawing and
// file date, with the user's note in ZINFO.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbZeichn : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbZeichn"); }

    // Opens ZEICHN.DBF of the program directory shared with ZEICHN.NTX,
    // creating the register and its index file when they are missing.
    bool Init();
    // Creates ZEICHN.DBF (in the folder of the named global CDBKPATH, the
    // program directory) when it is missing.
    void CheckFile();

    // The register's layout and index key; every creator of the register
    // uses these.
    static outside::vexaserv::FieldList fieldList();
    static QString keyExpression();
};

}  // namespace tolvadb
