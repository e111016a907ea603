#pragma once
// Customer code conversions for automation clients: outside codes translated
// into designation key numbers (CODE_NR) through the land-use assignment
// table, the Quenmark table or a customer conversion table (DBKONVERTIERUNG),
// and a customer table read by CAD object handle (dbTarrow).
//
// dbTarrow and DBKONVERTIERUNG are table servers that clients receive as
// automation objects and call directly. Each opens a table of the program
// directory shared with the CDX driver; its bag (same base name, ".CDX") holds
// one order on "UPPER(" + index field + ")", built on demand. Table names from
// clients are plain file names of the program directory; an index field goes
// into the key only when the table has it.

#include "outside/vexaserv/servers.h"
#include "platform/bus/automation.h"

#include <QString>
#include <memory>

namespace tolvadb {
class dbNutzZuOrd;
class dbQuenmark;
}  // namespace tolvadb

namespace vandrel {

// The field at pos of the server's current record as text, trimmed on both
// sides: numbers with their declared decimals and "." as separator, dates as
// dd.mm.yyyy, logicals as .T./.F.
QString fieldText(const outside::vexaserv::dbGeneralDBServer &server, int pos);

// Seeks key (trimmed, upper-cased) in the server's current order and stays
// on the row only when the row's field holds exactly that key; a row whose
// key merely begins with it is no match. Otherwise the server stands at end
// of file.
bool seekCode(outside::vexaserv::dbGeneralDBServer &server, const QString &key, const QString &field);

// The common part of the two customer table classes.
class CustomerTableServer : public outside::vexaserv::MyServer, public platform::bus::Dispatchable {
public:
    // TRUE when the table file existed in the program directory at
    // construction and its order is there or could be built.
    bool STATUS() const { return status_; }
    // The index field in force, as given.
    const QString &indexField() const { return indexField_; }

    platform::Value invoke(platform::bus::InvokeKind kind, const QString &member,
                           const std::vector<platform::Value> &args) override;
    QStringList memberNames() const override;

protected:
    // The construction of both classes: the name is upper-cased and gets
    // ".DBF" when it lacks it; an empty index field takes defaultField.
    CustomerTableServer(const QString &file, const QString &indexField, const QString &defaultField,
                        const QString &order);
    platform::bus::AutomationObject &members() { return *members_; }
    // Seeks key in the order of the index field.
    bool seek(const QString &key);

private:
    bool checkIndex(const QString &path);

    QString order_;
    QString indexField_;
    QString fileName_;
    bool status_ = false;
    std::shared_ptr<platform::bus::AutomationObject> members_;
};

// A customer table found by CAD object handle: order "myorder", index field
// HANDLE unless given.
class dbTarrow final : public CustomerTableServer {
public:
    explicit dbTarrow(const QString &file, const QString &indexField = {});
    platform::Symbol className() const override { return platform::Symbol("dbTarrow"); }

    // "1" when the handle (trimmed, upper-cased) was found, else "0".
    QString SEEK(const QString &handle);
    // The field of the current record as text; "(Feld NAME nicht vorhanden)"
    // when the table has no such field.
    QString FIELDGET(const QString &field);
    // Every field name followed by ";".
    QString GETFIELDLIST() const;
    // "1" when the table closed, else "0".
    QString CLOSE();
};

// A customer conversion table: outside code to CODE_NR, order "fremd_code",
// index field FREMD_CODE unless given.
class DBKONVERTIERUNG final : public CustomerTableServer {
public:
    explicit DBKONVERTIERUNG(const QString &file, const QString &indexField = {});
    platform::Symbol className() const override { return platform::Symbol("DBKONVERTIERUNG"); }

    // CODE_NR of the code's row (code trimmed, upper-cased), "" without one.
    QString KONVERTCODE(const QString &code);
    bool CLOSE();
};

// The conversion members of the application object with the table servers
// they keep between calls.
class CodeConversions {
public:
    CodeConversions();
    ~CodeConversions();
    CodeConversions(const CodeConversions &) = delete;
    CodeConversions &operator=(const CodeConversions &) = delete;

    // The land-use assignment (NutzZuOr.DBF): "1" when the server was opened
    // or closed by the call, "0" when it already was.
    QString OPENARCINFODB();
    QString CLOSEARCINFODB();
    // CODE_NR of the land-use code, "" without a row; opens the server first.
    QString CODEARCINFOTOVDR(const QString &code);
    // The same on quenmark.DBF.
    QString OPENQUENMARKDB();
    QString CLOSEQUENMARKDB();
    QString CODEQUENMARKTOVDR(const QString &code);
    // A new dbTarrow on the file of the program directory, held in DBTARROW;
    // without such a file the "Achtung" box, then refused
    // (AutomationException), and DBTARROW stays as it was.
    // An empty name takes "U529____.DBF".
    std::shared_ptr<dbTarrow> OPENDBTARROW(const QString &file = {});
    std::shared_ptr<dbTarrow> DBTARROW() const { return tarrow_; }
    // A new conversion table; the caller owns it.
    std::shared_ptr<DBKONVERTIERUNG> OPENKONVERTDB(const QString &file, const QString &indexField);

    // The servers held (null when none).
    std::shared_ptr<tolvadb::dbNutzZuOrd> ODBNUTZZUORD() const { return landUse_; }
    std::shared_ptr<tolvadb::dbQuenmark> ODBQUENMARK() const { return quenmark_; }

    // Adds the members to the application object's automation object.
    static void addMembers(platform::bus::AutomationObject &object, std::shared_ptr<CodeConversions> conversions);

private:
    std::shared_ptr<tolvadb::dbNutzZuOrd> landUse_;
    std::shared_ptr<tolvadb::dbQuenmark> quenmark_;
    std::shared_ptr<dbTarrow> tarrow_;
};

}  // namespace vandrel
