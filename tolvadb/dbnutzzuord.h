#pragma once
// The land-use code assignment server on NutzZuOr.DBF: outside land-use code
// (NUTZUNG) to designation key (CODE_NR). The table is supplied by the
// installation, never created here; Status says whether it was there.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbNutzZuOrd : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbNutzZuOrd"); }

    // Opens NutzZuOr.DBF of the program directory shared with NUTZZUOR.NTX
    // when the table exists; otherwise the server stays unopened.
    bool Init();
    // The table existed at Init.
    bool Status() const { return status_; }
    // Builds NUTZZUOR.NTX on the open table when missing, then opens it.
    void ChkIndex();

private:
    bool status_ = false;
};

}  // namespace tolvadb
