#pragma once
// The data dictionary: DATABASE.DBF (one row per entry), STRUCTURE.DBF (its
// fields) and INDEX.DBF (its index orders) in the program directory, each
// with its own bag. The program only reads them. The installation builds the
// bags with their tables; a bag that an older installation left out is built
// at the first open, which holds its table exclusively for that moment.
// DBSTRUCTURE reads entries: the fields of an entry come in the order of
// their upper-cased names (the key of STRUCTURE.CDX).

#include "outside/vexaserv/servers.h"

#include <chrono>
#include <memory>
#include <vector>

namespace tolvadb {

using outside::vexaserv::MyServer;
using platform::Symbol;
using platform::xbase::FieldList;

struct DictionaryIndex {
    QString bag;
    QString order;
    QString key;
};
using DictionaryIndexList = std::vector<DictionaryIndex>;

// An order of a dictionary table's bag, which bears the table's name.
struct DictionaryOrder {
    QString order;
    QString key;
};
// The orders of the bag of "DATABASE", "STRUCTURE" or "INDEX", in the order
// they are created; the first is the one the reader opens with.
std::vector<DictionaryOrder> dictionaryBagOrders(const QString &table);

// How long opening the dictionary waits for a table that another start holds
// exclusively (while it builds a bag an older installation left out) before
// it takes the refusal for damage.
inline constexpr std::chrono::seconds kDictionaryInUseWait{5};

class DBSTRUCTURE : public MyServer {
public:
    DBSTRUCTURE();
    ~DBSTRUCTURE() override;
    Symbol className() const override { return Symbol("DBSTRUCTURE"); }

    // Opens the three tables (warning box when DATABASE.DBF is missing).
    bool INIT();
    // Empty when the entry, its rows or the dictionary are missing.
    FieldList GETSTRUCTURE(const QString &cName);
    DictionaryIndexList GETINDEX(const QString &cName);
    // The default text of a field, right-trimmed; empty when missing.
    QString GETDEFAULTVALUE(const QString &cName, const QString &cField);
    bool CLOSE();
    // Empty unless a dictionary table is there but damaged (the engine opened
    // it read-only, or could not open it at all); then the reason, naming
    // the file. Nothing may be built from a damaged dictionary.
    const QString &damage() const { return damage_; }
    const QString &damagedFile() const { return damagedFile_; }

private:
    void noteDamage(MyServer &server, const QString &table);

    bool seekEntry(const QString &cName, long *nr);
    template <class Row>
    void readRows(MyServer &child, long nr, Row row);

    std::unique_ptr<MyServer> structure_;
    std::unique_ptr<MyServer> index_;
    QString damage_;
    QString damagedFile_;
};

// A field list as the dynamic value of rows {name, type, length, decimals}
// and back.
platform::Value fieldListValue(const FieldList &fields);
FieldList fieldListFrom(const platform::Value &rows);

}  // namespace tolvadb
