#include "autoinc.h"

#include "platform/core/clock.h"
#include "platform/core/cp1252.h"
#include "platform/core/filenames.h"
#include "platform/xbase/indexorder.h"

#include <algorithm>
#include <chrono>

namespace outside::vexaserv {

namespace {
const QString kKeyExpression = QStringLiteral("UPPER(SEARCHKEY)");
constexpr auto kLockWait = std::chrono::seconds(10);
}  // namespace

FieldList dbAutoInc::fieldList()
{
    return {{QStringLiteral("SEARCHKEY"), 'C', 20, 0}, {QStringLiteral("COUNTER"), 'N', 10, 0}};
}

bool dbAutoInc::Init(const QString &file, std::optional<bool> shared, bool readOnly, const QString &driver)
{
    const QString path = platform::xbase::Table::resolveTableName(file);
    if (!platform::fileExists(path)) {
        QString err;
        if (!platform::xbase::Table::Create(path, fieldList(), driver, &err))
            return fail(err);
    }
    if (!MyServer::Init(path, shared, readOnly, driver))
        return false;
    const QString ext = platform::xbase::indexExtension(table());
    if (ext == QLatin1String(".CDX")) {
        if (table().orderPos(QStringLiteral("SEARCHKEY")) == 0 &&
            !CreateOrder(QStringLiteral("SEARCHKEY"), {}, kKeyExpression))
            return false;
        return SetOrder(QStringLiteral("SEARCHKEY"));
    }
    const QString index = platform::xbase::indexPath(table(), QStringLiteral("AUTOINC"), ext);
    if (platform::fileExists(index) && SetIndex(index))
        return true;
    if (CreateIndex(index, kKeyExpression))
        return true;
    // Left open without its order: every look for a key names why.
    table().noteIndexFailure(lastError());
    return false;
}

long dbAutoInc::NewID(const QString &key, const HighestInUse &highestInUse)
{
    if (!Used() || key.trimmed().isEmpty())
        return 0;
    if (!FLockWithin(kLockWait)) {
        fail(QStringLiteral("Die Zählerdatei %1 ist gesperrt; es konnte keine neue Nummer vergeben werden.")
                 .arg(FileSpec()));
        return 0;
    }
    platform::data::SuspendedNotification quiet(*this);
    // Asked under the lock at every draw: a counter left behind its table (a
    // counter table restored from an older backup) must not hand out a
    // number in use.
    const std::optional<long> inUse = highestInUse ? highestInUse() : std::optional<long>(0);
    if (!inUse) {
        Unlock();
        fail(QStringLiteral("Die vergebenen Nummern zum Zähler %1 können nicht gelesen werden; es konnte keine neue "
                            "Nummer vergeben werden.")
                 .arg(key.trimmed()));
        return 0;
    }
    const QString upper = platform::upperCp1252(key.trimmed());
    long counter = 0;
    bool ok;
    // A key is added only where the table says it has none: a second row of
    // a key would hand out its numbers again.
    const CheckedLook row = lookFor(*this, [&] { return Seek(Value(upper)); });
    if (!row.unreadable.isEmpty()) {
        Unlock();
        fail(QStringLiteral("Der Zähler %1 kann in der Zählerdatei %2 nicht gelesen werden; es konnte keine neue "
                            "Nummer vergeben werden.\r\n%3")
                 .arg(key.trimmed(), FileSpec(), row.unreadable));
        return 0;
    }
    if (row.found) {
        ok = Refresh();
        counter = long(FieldGet(Symbol("COUNTER")).toInteger());
    } else {
        ok = AppendDeferred() && FieldPut(Symbol("SEARCHKEY"), Value(key.trimmed()));
    }
    const long id = std::max({counter, *inUse, 0L}) + 1;
    ok = ok && FieldPut(Symbol("COUNTER"), Value(id)) && Commit();
    Unlock();
    return ok ? id : 0;
}

}  // namespace outside::vexaserv
