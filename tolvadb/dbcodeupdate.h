#pragma once
// The code map PD_CODE.DBF: current key numbers (CODE_VDR) beside the keys
// of the older generation (CODE_14), with one order on each. The program
// never creates the table; without it the server stays closed. Read by the
// catalogue update and by the DDE server "ZEMT" (SEARCH_CODE_14,
// SEARCH_CODE_VDR).

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbCodeUpdate : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbCodeUpdate"); }

    // Builds PD_CODE.CDX when missing, opens the map shared and selects
    // "CODE_14".
    bool Init();
};
using DBCODEUPDATE = dbCodeUpdate;

}  // namespace tolvadb
