#pragma once
// The project register PROJEKTE.DBF of the program directory (one record per
// planning project, NTX driver, DBT memo) with its name order PROJEKTE.NTX and
// number order PROJ_NR.NTX; the check that creates what is missing; and the
// register's generated layout PM_DB_VO with the server PM_DB through which a
// project window reads and edits its project.

#include "outside/vexaserv/layoutserver.h"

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
FieldList projectFieldList();

// The field-specification class of every register field: PM_DB_VO_ + name.
#define VANDREL_PM_DB_FIELDS(X)                                                                                      \
    X(P_NR, 'N', 8, "P Nr")                                                                                          \
    X(NAME, 'C', 256, "Name")                                                                                        \
    X(INFO, 'M', 10, "Info")                                                                                         \
    X(VERZEICHN, 'C', 256, "Verzeichn")                                                                              \
    X(T_PFAD, 'C', 256, "T Pfad")                                                                                    \
    X(K_PFAD, 'C', 256, "K Pfad")                                                                                    \
    X(Z_PFAD, 'C', 256, "Z Pfad")                                                                                    \
    X(S_PFAD, 'C', 256, "S Pfad")                                                                                    \
    X(R_PFAD, 'C', 256, "R Pfad")                                                                                    \
    X(M_PFAD, 'C', 256, "M Pfad")                                                                                    \
    X(T_EXT, 'C', 3, "T Ext")                                                                                        \
    X(K_EXT, 'C', 3, "K Ext")                                                                                        \
    X(Z_EXT, 'C', 3, "Z Ext")                                                                                        \
    X(S_EXT, 'C', 3, "S Ext")                                                                                        \
    X(R_EXT, 'C', 3, "R Ext")                                                                                        \
    X(M_EXT, 'C', 3, "M Ext")                                                                                        \
    X(FIRSTTIME, 'C', 8, "Firsttime")                                                                                \
    X(FIRSTWRITE, 'D', 8, "Firstwrite")                                                                              \
    X(LASTTIME, 'C', 8, "Lasttime")                                                                                  \
    X(LASTWRITE, 'D', 8, "Lastwrite")                                                                                \
    X(ERZEUGER, 'C', 20, "Erzeuger")                                                                                 \
    X(BEARBEITER, 'C', 20, "Bearbeiter")                                                                             \
    X(INFO_1, 'C', 30, "Info 1")                                                                                     \
    X(INFO_2, 'C', 30, "Info 2")                                                                                     \
    X(INFO_3, 'C', 30, "Info 3")                                                                                     \
    X(USER, 'C', 20, "User")                                                                                         \
    X(AKT_ZEICH, 'C', 8, "Akt Zeich")                                                                                \
    X(LW, 'C', 2, "Lw")                                                                                              \
    X(ART, 'C', 10, "Art")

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
