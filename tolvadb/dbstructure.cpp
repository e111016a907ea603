/*
 * Reads the data dictionary held in the tables DATABASE, STRUCTURE and INDEX, whose rows are tied
 * together by the entry number NR. DBSTRUCTURE is itself the server on DATABASE and owns servers
 * on the other two. INIT opens all three shared under DBFCDX, building a missing bag first and
 * keeping the first damage it meets. GETSTRUCTURE, GETINDEX and GETDEFAULTVALUE find an entry by
 * its exact upper-cased name in order NAME, then read the child rows carrying its NR.
 * fieldListValue and fieldListFrom turn a FieldList into an array of four-element rows and back.
 */
#include "dbstructure.h"

#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/core/xbstring.h"

namespace tolvadb {

using platform::Value;
using platform::xbase::Table;

namespace {
const QString kDriver = QStringLiteral("DBFCDX");
const Symbol kNr("NR");

// Builds the bag of a dictionary table that an older installation left out,
// in a server of its own that holds the table exclusively meanwhile. While
// another start has the table open the build is left to it.
void ensureBag(const QString &table)
{
    if (platform::fileExists(Table::resolveTableName(table + QStringLiteral(".CDX"))))
        return;
    MyServer builder;
    // The second argument false opens the table exclusively; when that fails because another start
    // has the table, no order is built here.
    if (builder.Init(table, false, false, kDriver))
        for (const DictionaryOrder &o : dictionaryBagOrders(table))
            builder.CreateOrder(o.order, table, o.key);
}

// Opens a dictionary table shared with the first order of its bag current. A
// table that another start holds exclusively for a moment is waited for.
bool openTable(MyServer &server, const QString &table)
{
    ensureBag(table);
    const platform::Stopwatch waited;
    while (!server.Init(table, true, false, kDriver)) {
        // Only a refusal because the table is in use is retried, every 20 ms until
        // kDictionaryInUseWait has passed; any other failure ends at once.
        if (!server.table().openRefusedInUse() || waited.elapsed() >= kDictionaryInUseWait)
            return false;
        platform::appClock().sleepFor(std::chrono::milliseconds(20));
    }
    // For each of the three tables this is order NR, which readRows relies on to find rows by
    // number.
    return server.SetOrder(dictionaryBagOrders(table).front().order);
}

// The entry number as the relations and keys write it: four places.
QString nrKey(long nr)
{
    return platform::Str(double(nr), 4, 0);
}
}  // namespace

std::vector<DictionaryOrder> dictionaryBagOrders(const QString &table)
{
    const QString name = table.toUpper();
    if (name == QLatin1String("DATABASE"))
        return {{QStringLiteral("NR"), QStringLiteral("STR(NR)")},
                {QStringLiteral("NAME"), QStringLiteral("UPPER(NAME)")}};
    if (name == QLatin1String("STRUCTURE"))
        return {{QStringLiteral("NR"), QStringLiteral("STR(NR)+UPPER(NAME)")}};
    if (name == QLatin1String("INDEX"))
        return {{QStringLiteral("NR"), QStringLiteral("STR(NR)")}};
    return {};
}

DBSTRUCTURE::DBSTRUCTURE() : structure_(std::make_unique<MyServer>()), index_(std::make_unique<MyServer>()) {}

DBSTRUCTURE::~DBSTRUCTURE()
{
    CLOSE();
}

bool DBSTRUCTURE::INIT()
{
    if (!platform::fileExists(Table::resolveTableName(QStringLiteral("DATABASE")))) {
        platform::warningBox(QStringLiteral("Dateninkonsistenz"),
                             QStringLiteral("Ich konnte die Datenbanken nicht initialisieren!\r\n"
                                            "Bitte installieren Sie das Programm neu!"));
        return false;
    }
    const QString database = QStringLiteral("DATABASE");
    bool ok = openTable(*this, database);
    noteDamage(*this, database);
    // Each table is opened even after an earlier failure, because the call stands before && ok, so
    // noteDamage sees all three.
    ok = openTable(*structure_, QStringLiteral("STRUCTURE")) && ok;
    noteDamage(*structure_, QStringLiteral("STRUCTURE"));
    ok = openTable(*index_, QStringLiteral("INDEX")) && ok;
    noteDamage(*index_, QStringLiteral("INDEX"));
    return ok;
}

void DBSTRUCTURE::noteDamage(MyServer &server, const QString &table)
{
    // Only the first damaged table is recorded.
    if (!damage_.isEmpty())
        return;
    const QString path = Table::resolveTableName(table);
    // An open table reports its open warning, which may be empty. An unopened table whose file
    // exists reports the last error, or its path when there is no error text, and a missing file
    // reports nothing.
    if (server.Used())
        damage_ = server.table().openWarning();
    else if (platform::fileExists(path))
        damage_ = server.lastError().isEmpty() ? path : server.lastError();
    if (!damage_.isEmpty())
        damagedFile_ = path;
}

bool DBSTRUCTURE::seekEntry(const QString &cName, long *nr)
{
    // Switches DATABASE to order NAME; GETSTRUCTURE and GETINDEX switch it back to NR.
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
    // The rows of one entry lie together in the child's order NR, and the loop stops at the first
    // row of another number or at the end. In STRUCTURE the rows come by upper-cased field name,
    // because its NR key continues with UPPER(NAME).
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
            const QString type = platform::AllTrim(s.FieldGet(Symbol("TYPE")).toString());
            // A blank TYPE becomes ' '; otherwise the type is its first character, upper-cased.
            fields.push_back({platform::AllTrim(s.FieldGet(Symbol("NAME")).toString()),
                              type.isEmpty() ? ' ' : type.at(0).toUpper().toLatin1(),
                              int(s.FieldGet(Symbol("LENGTH")).toInteger()),
                              int(s.FieldGet(Symbol("DECS")).toInteger())});
        });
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
    if (field.isEmpty() || !seekEntry(cName, &nr) || !structure_->Used())
        return {};
    // The key copies the order STR(NR)+UPPER(NAME), so entry 12 and field NAME seek "  12NAME".
    // The checks after the seek reject a hit on a longer field name such as NAMEX or on another
    // entry.
    if (!structure_->Seek(Value(nrKey(nr) + field)) ||
        platform::upperCp1252(platform::RTrim(structure_->FieldGet(Symbol("NAME")).toString())) != field ||
        long(structure_->FieldGet(kNr).toInteger()) != nr)
        return {};
    return platform::RTrim(structure_->FieldGet(Symbol("DEFAULT")).toString());
}

bool DBSTRUCTURE::CLOSE()
{
    index_->Close();
    structure_->Close();
    return Close();
}

Value fieldListValue(const FieldList &fields)
{
    platform::Array rows;
    for (const auto &f : fields)
        rows.push_back(Value::array({Value(f.name), Value(QString(QLatin1Char(f.type))), Value(f.length),
                                     Value(f.decimals)}));
    return Value::array(std::move(rows));
}

FieldList fieldListFrom(const Value &rows)
{
    FieldList fields;
    if (const auto array = rows.toArray())
        for (const Value &row : *array) {
            const auto r = row.toArray();
            // A row that is no array or has fewer than four elements is skipped; a value that is
            // no array gives an empty list.
            if (!r || r->size() < 4)
                continue;
            const QString type = r->at(1).toString();
            fields.push_back({r->at(0).toString(), type.isEmpty() ? ' ' : type.at(0).toLatin1(),
                              int(r->at(2).toInteger()), int(r->at(3).toInteger())});
        }
    return fields;
}

}  // namespace tolvadb
