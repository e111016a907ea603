#pragma once
// The hatch bitmap server on SCHRAFFBMP.DBF: one row per hatch with its
// bitmap in the memo field BMP. Nothing creates the table on its own.

#include "outside/vexaserv/servers.h"

namespace tolvadb {

class dbSchraffBmp : public outside::vexaserv::MyServer {
public:
    platform::Symbol className() const override { return platform::Symbol("dbSchraffBmp"); }

    // Opens SCHRAFFBMP.DBF of the program directory shared, with the driver
    // that fits the table's memo file; false when the table is missing.
    bool Init();
    // Creates SCHRAFFBMP.DBF (FPT memo, so that the bitmaps keep every byte).
    void CreateDbSchraffBmp();
    void ChkIndex() {}

    static outside::vexaserv::FieldList fieldList();
};

}  // namespace tolvadb
