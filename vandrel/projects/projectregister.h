#pragma once
// The project register PROJEKTE.DBF of the program directory (one record per
// planning project, NTX driver, DBT memo) with its name order PROJEKTE.NTX and
// number order PROJ_NR.NTX; the check that creates what is missing; the
// register's generated layout PM_DB_VO with the server PM_DB; and what every
// window does with the register through it: open it, find a project, add one.

#include "outside/vexaserv/layoutserver.h"
#include "tolvadb/projectfields.h"

#include <functional>
#include <memory>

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
// the order does not find it (an index left stale by another program), or
// the server has none, the records are read in file order. 0 when there is
// none; the record pointer is left where the search ended.
long findProjectRecord(outside::vexaserv::MyServer &server, const QString &upperName, long except = 0);
// The register's 29 fields in file order.
using tolvadb::projectFieldList;

// The register's field names, one per field of the layout: a name the
// layout does not have does not compile.
namespace pmfield {
#define VANDREL_PM_DB_NAME(field, type, length, caption) inline constexpr char field[] = #field;
VANDREL_PM_DB_FIELDS(VANDREL_PM_DB_NAME)
#undef VANDREL_PM_DB_NAME
}  // namespace pmfield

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

// The one way to the register: PM_DB on PROJEKTE.DBF with both index files
// (the name order current) and deleted records hidden. nullptr when the
// table or an index file cannot be opened; fault (when given) says why.
std::shared_ptr<PM_DB> openProjectRegister(QString *fault = nullptr);
// The register standing on the project of exactly that name (without
// trailing blanks, in upper case), or past its last record when it holds
// none (found, when given, tells which); nullptr when the register cannot
// be opened (fault, when given, says why).
std::shared_ptr<PM_DB> openProjectRecord(const QString &name, bool *found = nullptr, QString *fault = nullptr);
// The box of a window that could not open the register: the file and, as
// its last line, the fault that openProjectRegister gave.
void reportRegisterUnreadable(const QString &fault, QObject *owner = nullptr);

// A new project as its wizard collects it: the name as typed, the
// description (lines ending in CR LF) and the six folders completed
// (absolute, ending in "/").
struct ProjectDraft {
    QString name;
    QString description;
    QString drawings, texts, raster, attributes, tables, multimedia;
};

// Which record other than except has that name (without trailing blanks, in
// any case), as findProjectRecord finds it: 0 when none has. A register that
// could not be opened or read cannot say: unreadable then says why, and the
// name must be refused.
struct NameLook {
    long record = 0;
    QString unreadable;
};
NameLook lookUpProjectName(outside::vexaserv::MyServer &projects, const QString &name, long except = 0);
// The same in PROJEKTE.DBF opened for the look, read-only and without its
// indexes.
NameLook lookUpProjectName(const QString &name, long except = 0);

// The message when a record of the register has that name (without trailing
// blanks, in any case), or when the register could not be read (its reason
// on the last line); empty when none has.
QString projectNameTaken(outside::vexaserv::MyServer &projects, const QString &name);
// Creates the draft's folders part by part; why one could not be made, or
// empty.
QString MAKEPROJEKTPATHS(const ProjectDraft &draft);
// Writes PROJEKT.INI into the drawings folder; why it could not be written,
// or empty.
QString WRITEPROJEKTINI(const ProjectDraft &draft, long number);

// What adding a project answers: its record, or why there is none.
struct AddedProject {
    long record = 0;  // the project's record in the register; 0 when none was added
    QString fault;    // for the user; empty when added or when the caller gave up waiting
};
// Adds the draft to the register: a look whether the name is free, the
// folders, then under the register's lock the name checked again (of two
// adding one name the second sees the first), a PROJEKT.INI of another
// registered project in the drawings folder refused, the number drawn,
// PROJEKT.INI written and the record appended whole and committed. While
// another workstation holds the lock it is waited for up to ten seconds,
// meanwhile called over and over: it serves the program, and answers false
// once the project is no longer wanted (nothing is added then). The lock is
// let go before this answers.
AddedProject addProject(std::shared_ptr<PM_DB> projects, const ProjectDraft &draft,
                        const std::function<bool()> &meanwhile = {});

}  // namespace vandrel
