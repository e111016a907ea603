#include "tolvadb.h"

#include "outside/vexaserv/autoinc.h"
#include "platform/core/filenames.h"
#include "platform/core/messages.h"
#include "platform/xbase/indexorder.h"
#include "platform/xbase/table.h"
#include "vexaclas/core/globals.h"

#include <QSet>
#include <algorithm>
#include <iterator>
#include <QStringList>

namespace tolvadb {

const char *libraryName()
{
    return "Tolvadb";
}

namespace {
std::function<void(const QString &)> &logSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}
}  // namespace

void setLogSink(std::function<void(const QString &line)> sink)
{
    logSink() = std::move(sink);
}

void writeLog(const QString &line)
{
    if (logSink())
        logSink()(line);
}

QString programFile(const QString &name)
{
    return platform::resolveIn(platform::xbase::programDirectory(), name);
}

namespace {

// The tables of the program directory that the program creates or reads
// under fixed names.
const QStringList &fixedProgramTables()
{
    static const QStringList names = {
        "DATABASE", "STRUCTURE", "INDEX",  "ZEMT",   "ZEMTSTD",    "ObjProf",  "PD_CODE",  "LINTYP",
        "LayGp",    "LayGPI",    "FlBil",  "FlBilDef", "AUTOINC",  "PROJEKTE", "ZEICHN",   "ACADDWG",
        "NutzZuOr", "SCHRAFFBMP", "quenmark", "U529____", "tmp",
    };
    return names;
}

// Appends the trimmed texts of one field of a program table; false when the
// table exists and cannot be read.
bool addNames(const QString &table, const char *field, QStringList &names)
{
    const QString path = platform::xbase::Table::resolveTableName(table);
    if (!platform::fileExists(path))
        return true;
    platform::xbase::Table t;
    if (!t.Open(path, true, true))
        return false;
    const int pos = t.FieldPos(platform::Symbol(field));
    if (pos <= 0)
        return false;
    for (t.GoTop(); !t.EoF(); t.Skip(1)) {
        QString name = t.FieldGet(pos).toString().trimmed();
        if (name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
            name.chop(4);
        if (!name.isEmpty())
            names.append(platform::fileNamePart(name.replace(QLatin1Char('\\'), QLatin1Char('/'))));
    }
    return true;
}

}  // namespace

bool isProgramTable(const QString &path)
{
    const QString dir = platform::xbase::programDirectory();
    const QString real = platform::realPath(path);
    const QString realDir = platform::realPath(dir);
    if (dir.isEmpty() || real.isEmpty() || realDir.isEmpty())
        return !dir.isEmpty();
    if (platform::folderPart(real) != platform::folderValue(realDir))
        return false;
    QString base = platform::fileNamePart(real);
    if (base.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
        base.chop(4);
    if (base.endsWith(QLatin1String("_New"), Qt::CaseInsensitive))
        base.chop(4);
    QStringList names = fixedProgramTables();
    const bool listed = addNames(QStringLiteral("DATABASE"), "NAME", names) &&
                        addNames(QStringLiteral("ObjProf"), "DATEI", names);
    if (!listed && platform::fileExists(real))
        return true;
    return names.contains(base, Qt::CaseInsensitive);
}

}  // namespace tolvadb

namespace tolvadb {

bool createOrders(outside::vexaserv::dbGeneralDBServer &server, const QString &bag,
                  const std::vector<OrderDef> &orders)
{
    bool first = false;
    for (size_t i = 0; i < orders.size(); ++i) {
        const bool ok = server.CreateOrder(orders[i].tag, bag, orders[i].key);
        if (i == 0)
            first = ok;
    }
    return first;
}

bool createOrdersApart(const QString &table, const QString &driver, const QString &bag,
                       const std::vector<OrderDef> &orders)
{
    outside::vexaserv::MyServer temporary;
    if (!temporary.Init(table, {}, false, driver))
        return false;
    const bool ok = createOrders(temporary, bag, orders);
    temporary.Close();
    return ok;
}

void warnOnceAbout(const QString &path, const QString &caption, const QString &text)
{
    static QSet<QString> warned;
    if (warned.contains(path))
        return;
    warned.insert(path);
    platform::warningBox(caption, text);
}

QString openFailureText(const QString &path, const QString &reason)
{
    return QStringLiteral("Ich konnte die Datei ") + platform::fileNamePart(path) + QStringLiteral(" nicht öffnen!\r\n") +
        reason;
}

void reportOpenFailure(const outside::vexaserv::dbGeneralDBServer &server, const QString &path, QObject *owner)
{
    const QString reason = server.lastError().isEmpty()
        ? QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(path)
        : server.lastError();
    platform::warningBox(QStringLiteral("SYSTEMFEHLER"), openFailureText(path, reason), owner);
}

long newCounterNumber(const QString &key)
{
    const auto inUse = [key] { return highestCounterNumber(key); };
    if (const auto counter =
            vexaclas::GetGlobal(platform::Symbol("DBZAEHLER")).objectAs<outside::vexaserv::dbAutoInc>())
        return counter->NewID(key, inUse);
    outside::vexaserv::dbAutoInc counter;
    return counter.Init() ? counter.NewID(key, inUse) : 0;
}

namespace {

// A table numbered under a counter key, and the order (an NTX file beside it,
// or a tag of its structural bag) whose key leads with the number, if any.
struct Numbered {
    const char *key, *table, *field, *driver, *order;
};

// Puts the table on the record with the highest number through its number
// order: the last key, a few index pages away. False when the order is
// missing, cannot be opened, does not lead with the number or finds no
// record; the caller then reads every record. An NTX file that does not fit
// the table (another program appended without it) is refused on a read-only
// open, so it cannot hide a number; the bag's tags are checked when the table
// opens. Keys are STR() text, which sorts by value for the numbers counters
// hand out (never negative).
bool standOnHighest(platform::xbase::Table &table, const Numbered &n)
{
    if (!n.order)
        return false;
    const QString order = QLatin1String(n.order);
    if (table.orderPos(order) == 0) {
        const QString index = platform::xbase::indexPath(table, order, QStringLiteral(".NTX"));
        if (table.driver() != QLatin1String("DBFNTX") || !platform::fileExists(index) ||
            !platform::xbase::SetIndex(table, index))
            return false;
    }
    const int pos = table.orderPos(order);
    if (pos == 0)
        return false;
    const QString key = table.order(pos)->keyExpression().toUpper().remove(u' ');
    const QString field = QLatin1String(n.field);
    if (key != field && !key.startsWith(QStringLiteral("STR(") + field + u','))
        return false;
    return table.SetOrder(pos) && table.GoBottom() && !table.EoF();
}

}  // namespace

std::optional<long> highestCounterNumber(const QString &key, const QString &folder)
{
    static const Numbered numbered[] = {
        {"P_NR", "PROJEKTE.DBF", "P_NR", "DBFNTX", "PROJ_NR"},
        {"BIL_NR", "FlBil.DBF", "BIL_NR", "DBFCDX", "BIL_NR"},
        {"LG", "LayGp.DBF", "LG_NR", "DBFCDX", "NR"},
        {"OBJPROF", "ObjProf.DBF", "NR", "DBFNTX", nullptr},  // one row per profile
    };
    const QString wanted = key.trimmed().toUpper();
    const auto it = std::find_if(std::begin(numbered), std::end(numbered),
                                 [&](const Numbered &n) { return wanted == QLatin1String(n.key); });
    if (it == std::end(numbered))
        return 0;
    const QString path = folder.isEmpty() ? programFile(QLatin1String(it->table))
                                          : platform::resolveIn(folder, QLatin1String(it->table));
    if (!platform::fileExists(path))
        return 0;
    platform::xbase::Table table;
    table.setDeletedHidden(false);
    if (!table.Open(path, true, true, QLatin1String(it->driver)))
        return std::nullopt;
    const int pos = table.FieldPos(QLatin1String(it->field));
    if (pos <= 0)
        return std::nullopt;
    if (standOnHighest(table, *it))
        return std::max(0L, long(table.FieldGet(pos).toInteger()));
    table.SetOrder(0);
    long highest = 0;
    for (bool ok = table.GoTop(); !table.EoF(); ok = table.Skip(1)) {
        if (!ok)
            return std::nullopt;
        highest = std::max(highest, long(table.FieldGet(pos).toInteger()));
    }
    return highest;
}

}  // namespace tolvadb
