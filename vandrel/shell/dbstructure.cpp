/*
 * Reads the data dictionary, which is held in three DBFCDX tables. DATABASE gives each entry a
 * number, STRUCTURE holds its field rows and INDEX its index rows, both keyed by that number.
 * DBSTRUCTURE is itself the server on DATABASE and owns one server for each child table; INIT
 * opens all three, builds any missing index bags first and records the first damage found. Lookups
 * find the entry by name on the NAME order, read the child rows that carry its number, then put
 * DATABASE back on the NR order. CLOSE, which the destructor also runs, closes the children before
 * DATABASE.
 */
#include "dbstructure.h"

#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"

namespace vandrel {

using platform::Value;
using platform::xbase::Table;

namespace {
const QString kDriver = QStringLiteral("DBFCDX");
// Field that links a STRUCTURE or INDEX row to its DATABASE entry.
const Symbol kNr("NR");

// Builds the dictionary table's one missing bag order in a server of its own.
void ensureBag(const QString &table, const QString &order, const QString &key)
{
    // The build is skipped as soon as the table's .CDX bag exists at all.
    if (platform::fileExists(Table::resolveTableName(table + QStringLiteral(".CDX"))))
        return;
    MyServer builder;
    if (builder.Init(table, false, false, kDriver))
        builder.CreateOrder(order, table, key);
}

// Builds the bag if needed, then opens the child with its NR order current; false if the open or
// the order switch fails.
bool openChild(MyServer &server, const QString &table, const QString &order, const QString &key)
{
    ensureBag(table, order, key);
    return server.Init(table, true, false, kDriver) && server.SetOrder(order);
}

// The entry number as the relations and keys write it: four places.
QString nrKey(long nr)
{
    return platform::Str(double(nr), 4, 0);
}
}  // namespace

// Both child servers are allocated up front, so CLOSE and the destructor can call them even when
// INIT never ran.
DBSTRUCTURE::DBSTRUCTURE() : structure_(std::make_unique<MyServer>()), index_(std::make_unique<MyServer>()) {}

DBSTRUCTURE::~DBSTRUCTURE()
{
    CLOSE();
}

bool DBSTRUCTURE::INIT()
{
    // Without DATABASE nothing is opened and the user is told to reinstall the program.
    if (!platform::fileExists(Table::resolveTableName(QStringLiteral("DATABASE")))) {
        platform::warningBox(QStringLiteral("Dateninkonsistenz"),
                             QStringLiteral("Ich konnte die Datenbanken nicht initialisieren!\r\n"
                                            "Bitte installieren Sie das Programm neu!"));
        return false;
    }
    const QString database = QStringLiteral("DATABASE");
    // A missing DATABASE.CDX is rebuilt with the two orders the lookups need: NR on the number and
    // NAME on the upper-cased name.
    if (!platform::fileExists(Table::resolveTableName(QStringLiteral("DATABASE.CDX")))) {
        MyServer builder;
        if (builder.Init(database, false, false, kDriver)) {
            builder.CreateOrder(QStringLiteral("NR"), database, QStringLiteral("STR(NR)"));
            builder.CreateOrder(QStringLiteral("NAME"), database, QStringLiteral("UPPER(NAME)"));
        }
    }
    bool ok = MyServer::Init(database, true, false, kDriver) && SetOrder(QStringLiteral("NR"));
    noteDamage(*this, database);
    // openChild stays on the left of && ok, so each child is still opened and checked after an
    // earlier failure.
    ok = openChild(*structure_, QStringLiteral("STRUCTURE"), QStringLiteral("NR"),
                   QStringLiteral("STR(NR)+UPPER(NAME)")) && ok;
    noteDamage(*structure_, QStringLiteral("STRUCTURE"));
    ok = openChild(*index_, QStringLiteral("INDEX"), QStringLiteral("NR"), QStringLiteral("STR(NR)")) && ok;
    noteDamage(*index_, QStringLiteral("INDEX"));
    return ok;
}

// Keeps only the first problem found. An open table reports its open warning; an existing table
// that did not open reports the server's last error, or its path when that error is empty; a
// missing file records nothing.
void DBSTRUCTURE::noteDamage(MyServer &server, const QString &table)
{
    if (!damage_.isEmpty())
        return;
    const QString path = Table::resolveTableName(table);
    if (server.Used())
        damage_ = server.table().openWarning();
    else if (platform::fileExists(path))
        damage_ = server.lastError().isEmpty() ? path : server.lastError();
    if (!damage_.isEmpty())
        damagedFile_ = path;
}

bool DBSTRUCTURE::seekEntry(const QString &cName, long *nr)
{
    // Switches DATABASE to the NAME order; GETSTRUCTURE and GETINDEX switch it back to NR
    // afterwards.
    if (!Used() || !SetOrder(QStringLiteral("NAME")))
        return false;
    // The whole name: a seek alone would take "ZEMT" for "ZEMTX".
    const QString name = platform::upperCp1252(platform::AllTrim(cName));
    if (name.isEmpty() || !Seek(Value(name)) ||
        platform::upperCp1252(platform::RTrim(FieldGet(Symbol("NAME")).toString())) != name)
        return false;
    *nr = long(FieldGet(kNr).toInteger());
    return true;
}

template <class Row>
void DBSTRUCTURE::readRows(MyServer &child, long nr, Row row)
{
    // What the relation on STR(NR) does: the child's first row of the entry.
    if (!child.Used() || !child.Seek(Value(nrKey(nr))))
        return;
    // Rows are read while NR still matches, because the child is ordered by number and the seek
    // lands on the entry's first row.
    while (!child.EoF() && long(child.FieldGet(kNr).toInteger()) == nr) {
        row(child);
        child.Skip(1);
    }
}

FieldList DBSTRUCTURE::GETSTRUCTURE(const QString &cName)
{
    FieldList fields;
    long nr = 0;
    if (seekEntry(cName, &nr))
        readRows(*structure_, nr, [&fields](MyServer &s) {
            // The type is stored as text and reduced to its first character in upper case; a blank
            // type becomes a space.
            const QString type = platform::AllTrim(s.FieldGet(Symbol("TYPE")).toString());
            fields.push_back({platform::AllTrim(s.FieldGet(Symbol("NAME")).toString()),
                              type.isEmpty() ? ' ' : type.at(0).toUpper().toLatin1(),
                              int(s.FieldGet(Symbol("LENGTH")).toInteger()),
                              int(s.FieldGet(Symbol("DECS")).toInteger())});
        });
    // Restores the NR order that seekEntry replaced, whether or not the entry was found.
    SetOrder(QStringLiteral("NR"));
    return fields;
}

DictionaryIndexList DBSTRUCTURE::GETINDEX(const QString &cName)
{
    DictionaryIndexList list;
    long nr = 0;
    if (seekEntry(cName, &nr))
        readRows(*index_, nr, [&list](MyServer &s) {
            list.push_back({platform::RTrim(s.FieldGet(Symbol("FILENAME")).toString()),
                            platform::RTrim(s.FieldGet(Symbol("INDEXNAME")).toString()),
                            platform::RTrim(s.FieldGet(Symbol("INDEXKEY")).toString())});
        });
    SetOrder(QStringLiteral("NR"));
    return list;
}

QString DBSTRUCTURE::GETDEFAULTVALUE(const QString &cName, const QString &cField)
{
    long nr = 0;
    const QString field = platform::upperCp1252(platform::AllTrim(cField));
    // An empty field name, an unknown entry or a closed STRUCTURE table all give an empty default.
    if (field.isEmpty() || !seekEntry(cName, &nr) || !structure_->Used())
        return {};
    // Seeks the composite key of number plus field name and checks both parts, so a near match on
    // another field or entry gives no default.
    if (!structure_->Seek(Value(nrKey(nr) + field)) ||
        platform::upperCp1252(platform::RTrim(structure_->FieldGet(Symbol("NAME")).toString())) != field ||
        long(structure_->FieldGet(kNr).toInteger()) != nr)
        return {};
    return platform::RTrim(structure_->FieldGet(Symbol("DEFAULT")).toString());
}

// Children first, then DATABASE; the result is that of closing DATABASE.
bool DBSTRUCTURE::CLOSE()
{
    index_->Close();
    structure_->Close();
    return Close();
}

// Each field becomes a four-element array of name, one-letter type, length and decimals, the shape
// fieldListFrom reads back.
Value fieldListValue(const FieldList &fields)
{
    platform::Array rows;
    for (const auto &f : fields)
        rows.push_back(Value::array({Value(f.name), Value(QString(QLatin1Char(f.type))), Value(f.length),
                                     Value(f.decimals)}));
    return Value::array(std::move(rows));
}

// Input that is not an array gives an empty list; rows that are not arrays or have fewer than four
// elements are skipped, and a blank type becomes a space.
FieldList fieldListFrom(const Value &rows)
{
    FieldList fields;
    if (const auto array = rows.toArray())
        for (const Value &row : *array) {
            const auto r = row.toArray();
            if (!r || r->size() < 4)
                continue;
            const QString type = r->at(1).toString();
            fields.push_back({r->at(0).toString(), type.isEmpty() ? ' ' : type.at(0).toLatin1(),
                              int(r->at(2).toInteger()), int(r->at(3).toInteger())});
        }
    return fields;
}

}  // namespace vandrel
