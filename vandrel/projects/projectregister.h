#pragma once
// The project register PROJEKTE.DBF of the program directory (one record per
// planning project, NTX driver, DBT memo) with its name order PROJEKTE.NTX and
// number order PROJ_NR.NTX; the check that creates what is missing; and the
// register's generated layout PM_DB_VO with the server PM_DB through which a
// project window reads and edits its project.

#include "outside/vexaserv/layoutserver.h"
#include "tolvadb/projectfields.h"

namespace vandrel {

using outside::vexaserv::FieldList;
using platform::Symbol;
using platform::Value;

// Creates PROJEKTE.DBF when missing, and both index files when either is
// missing or the table was just created; true when PROJEKTE.DBF exists then
// and can be used; otherwise reason (when given) says why not.
bool CHKPROJEKTDB(QString *reason = nullptr);
// The record whose NAME, without trailing blanks and upper-cased, equals
// upperName, sought in the server's current order (the name order); records
// whose names only begin with it do not count, nor the record except. When
// the order does not find it (an index left stale by another program), the
// records are read in file order. 0 when there is none; the record pointer
// is left where the search ended.
long findProjectRecord(outside::vexaserv::MyServer &server, const QString &upperName, long except = 0);
// The register's 29 fields in file order.
using tolvadb::projectFieldList;

// The field-specification class of every register field: PM_DB_VO_ + name.
#define VANDREL_DECLARE_PM_DB_SPEC(field, type, length, caption) VEXASERV_FIELDSPEC_CLASS(PM_DB_VO_##field)
VANDREL_PM_DB_FIELDS(VANDREL_DECLARE_PM_DB_SPEC)
#undef VANDREL_DECLARE_PM_DB_SPEC

class PM_DB_VO : public outside::vexaserv::LayoutServer {
public:
    PM_DB_VO();
    Symbol className() const override { return Symbol("PM_DB_VO"); }

    // 29 rows; the file's order except that M_PFAD and M_EXT stand last.
    std::vector<outside::vexaserv::FieldDescRow> FIELDDESC() const override;
    // PROJEKTE.NTX (order "PROJEKTE", "UPPER(NAME)"), then PROJ_NR.NTX
    // (order "PROJ_NR", "STR(P_NR,8,0)").
    std::vector<outside::vexaserv::IndexListRow> INDEXLIST() const override;
};

class PM_DB : public PM_DB_VO {
public:
    Symbol className() const override { return Symbol("PM_DB"); }

    // Opens the register always shared and writable, whatever shared and
    // readOnly say; a text file replaces the table name, a text or array
    // driver the driver.
    bool Init(const Value &file = {}, const Value &shared = {}, const Value &readOnly = {},
              const Value &driver = {});
};

}  // namespace vandrel
