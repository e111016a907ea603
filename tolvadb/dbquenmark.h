#pragma once
// The Quenmark code translation server on quenmark.DBF: Quenmark code
// (SB_CODE) to designation key (CODE_NR). The table is supplied by the
// installation, never created here; Status says whether it was there.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbQuenmark : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbQuenmark"); }

    // Opens quenmark.DBF of the program directory shared with its order
    // "sb_code" when the table exists; otherwise the server stays unopened.
    bool Init();
    // The table existed at Init.
    bool Status() const { return status_; }
    // Builds the bag Quenmark.CDX when missing.
    void ChkIndex();

private:
    bool status_ = false;
};

}  // namespace tolvadb
