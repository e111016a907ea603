#pragma once
// The code map PD_CODE.DBF: current key numbers (CODE_VDR) beside the keys
// of the older generation (CODE_14), with one order on each. The program
// never creates the table; without it the server stays closed.

#include "outside/vexaserv/servers.h"

namespace vandrel {

class dbCodeUpdate : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbCodeUpdate"); }

    // Builds PD_CODE.CDX when missing, opens the map shared and selects
    // "CODE_14".
    bool Init();
};
using DBCODEUPDATE = dbCodeUpdate;

}  // namespace vandrel
