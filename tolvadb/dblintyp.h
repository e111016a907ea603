#pragma once
// The line-type server on LINTYP.DBF: line-type number to the CAD host's
// line-type name and definition file. The table is created empty, after
// telling the user, when it is missing; rows come from outside the program.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbLinTyp : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbLinTyp"); }

    // Opens LINTYP.DBF of the program directory shared with LINTYP.NTX (by
    // number, controlling) and LINTYPN.NTX.
    bool Init();
    void ReadLTyp() {}

    void CreateLTyp();
    // Builds both index files when either is missing, then opens both.
    void ChkIndex();

    static outside::vexaserv::FieldList fieldList();
};

}  // namespace tolvadb
