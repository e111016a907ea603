#pragma once
// The drawing register ZEICHN.DBF of the program directory (one row per
// project, drawing and file date; NTX driver, DBT memo) with its index file
// ZEICHN.NTX, the check that creates what is missing before a project window
// is built, and DBZEICHNUNG_VO, the generated layout of the drawing table
// ACADDWG.DBF, which nothing creates.

#include "outside/vexaserv/layoutserver.h"

namespace vandrel {

using platform::Symbol;
using platform::Value;

// Creates ZEICHN.DBF when missing and ZEICHN.NTX when missing or the table
// was just created. Always true.
bool CHKZEICHNUNGSDB();

#define VANDREL_DBZEICHNUNG_FIELDS(X)                                                                                \
    X(PROJEKT, 'C', 8, "Projekt")                                                                                    \
    X(NAME, 'C', 150, "Name")                                                                                        \
    X(D_ERSTELL, 'D', 8, "D Erstell")                                                                                \
    X(T_ERSTELL, 'C', 8, "T Erstell")                                                                                \
    X(D_BEARB, 'D', 8, "D Bearb")                                                                                    \
    X(T_BEARB, 'C', 8, "T Bearb")                                                                                    \
    X(ZINFO, 'M', 10, "Zinfo")

#define VANDREL_DECLARE_DBZEICHNUNG_SPEC(field, type, length, caption)                                               \
    VEXASERV_FIELDSPEC_CLASS(DBZEICHNUNG_VO_##field)
VANDREL_DBZEICHNUNG_FIELDS(VANDREL_DECLARE_DBZEICHNUNG_SPEC)
#undef VANDREL_DECLARE_DBZEICHNUNG_SPEC

// The driver variable of this layout (CDRIVER) is the layout server's
// XDRIVER.
class DBZEICHNUNG_VO : public outside::vexaserv::LayoutServer {
public:
    DBZEICHNUNG_VO();
    Symbol className() const override { return Symbol("DBZEICHNUNG_VO"); }

    // Seven rows with plain FIELDSPEC objects.
    std::vector<outside::vexaserv::FieldDescRow> FIELDDESC() const override;
    // ACADDWG.NTX with the order "ACADDWG", "UPPER(PROJEKT)+UPPER(NAME)".
    std::vector<outside::vexaserv::IndexListRow> INDEXLIST() const override;

    bool Init(const Value &file = {}, const Value &shared = {}, const Value &readOnly = {},
              const Value &driver = {})
    {
        return InitLayout(file, shared, readOnly, driver);
    }
};

}  // namespace vandrel
