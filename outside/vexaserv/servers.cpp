#include "servers.h"

#include "platform/xbase/indexorder.h"

namespace outside::vexaserv {

using platform::xbase::Table;

dbGeneralDBServer::dbGeneralDBServer()
{
    table_.bindClient(this);
}

dbGeneralDBServer::~dbGeneralDBServer()
{
    table_.unbindClient(this);
    table_.Close();
}

bool dbGeneralDBServer::fail(const QString &message)
{
    error_ = message;
    return false;
}

const QString &dbGeneralDBServer::lastError() const
{
    if (error_.isEmpty())
        return table_.lastError();
    return error_;
}

bool dbGeneralDBServer::Init(const QString &file, std::optional<bool> shared, bool readOnly, const QString &driver)
{
    error_.clear();
    if (table_.Used())
        Close();
    const QString drv = driver.trimmed().isEmpty() ? QStringLiteral("DBFNTX") : driver.trimmed().toUpper();
    if (!table_.Open(file, shared, readOnly, drv))
        return false;
    fields_ = table_.DbStruct();
    table_.GoTop();
    return true;
}

bool dbGeneralDBServer::Close()
{
    if (!table_.Used())
        return false;
    const bool ok = table_.Close();
    fields_.clear();
    return ok;
}

const FieldList &dbGeneralDBServer::Fields() const
{
    return fields_;
}

bool dbGeneralDBServer::FieldPut(Symbol field, const Value &value)
{
    return table_.FieldPut(field, value);
}

bool dbGeneralDBServer::FieldPut(int pos, const Value &value)
{
    return table_.FieldPut(pos, value);
}

bool dbGeneralDBServer::Append()
{
    return table_.Append();
}

bool dbGeneralDBServer::AppendDeferred()
{
    const bool deferred = table_.deferredAppend();
    table_.setDeferredAppend(true);
    const bool appended = Append();
    table_.setDeferredAppend(deferred);
    return appended;
}

namespace {
// Tries lock until it holds or patience has passed.
template <class Lock>
bool lockWithin(platform::Clock::Duration patience, Lock lock, const std::function<void()> &meanwhile = {})
{
    const platform::Stopwatch wait;
    while (!lock()) {
        if (wait.elapsed() >= patience)
            return false;
        if (meanwhile)
            meanwhile();
        platform::appClock().sleepFor(std::chrono::milliseconds(1));
    }
    return true;
}
}  // namespace

bool dbGeneralDBServer::FLockWithin(platform::Clock::Duration patience, const std::function<void()> &meanwhile)
{
    return lockWithin(patience, [this] { return FLock(); }, meanwhile);
}

bool dbGeneralDBServer::RLockWithin(long record, platform::Clock::Duration patience)
{
    return lockWithin(patience, [this, record] { return RLock(record); });
}

bool dbGeneralDBServer::Delete()
{
    return table_.Delete();
}

bool dbGeneralDBServer::Replace(Symbol field, const Value &value)
{
    if (!table_.Used() || table_.FieldPos(field) == 0)
        return false;
    platform::data::SuspendedNotification quiet(*this);
    bool ok = table_.GoTop();
    while (ok && !table_.EoF()) {
        ok = table_.FieldPut(field, value) && table_.SaveRecord();
        ok = table_.Skip(1) && ok;
    }
    return ok;
}

bool dbGeneralDBServer::SetIndex(const QString &file)
{
    QString err;
    return platform::xbase::SetIndex(table_, file, &err) || fail(err);
}

bool dbGeneralDBServer::CreateIndex(const QString &file, const QString &keyExpression)
{
    QString err;
    return platform::xbase::CreateIndex(table_, file, keyExpression, &err) || fail(err);
}

bool dbGeneralDBServer::CreateOrder(const QString &tag, const QString &bag, const QString &keyExpression)
{
    QString err;
    return platform::xbase::CreateOrder(table_, tag, bag, keyExpression, &err) || fail(err);
}

bool dbGeneralDBServer::ClearIndex()
{
    return platform::xbase::ClearIndex(table_);
}

QString dbGeneralDBServer::OrderKey() const
{
    const auto order = table_.order(table_.currentOrder());
    return order ? order->keyExpression() : QString();
}

Value dbGeneralDBServer::Notify(int code, const Value &arg)
{
    if (code == platform::xbase::kNotifyHolderName)
        return holderName();
    // A table opened again on new files may have other fields.
    if (code == platform::xbase::kNotifyFileChange && table_.Used())
        fields_ = table_.DbStruct();
    NotifyClients(code == platform::xbase::kNotifyFileChange ? platform::data::kNotifyFileChange : code, arg);
    return {};
}

CheckedLook lookFor(dbGeneralDBServer &server, const std::function<bool()> &look)
{
    if (!server.Used()) {
        const QString why = server.lastError();
        return {false, why.isEmpty() ? QStringLiteral("Die Tabelle ist nicht geöffnet.") : why};
    }
    const std::uint64_t before = server.table().failureCount();
    const bool found = look();
    if (server.table().failureCount() != before)
        return {false, server.table().lastError()};
    return {found, {}};
}

// --- MyServer ------------------------------------------------------------------

namespace {
MyServerExtension *g_extension = nullptr;
}

void MyServer::setExtension(MyServerExtension *extension)
{
    g_extension = extension;
}

MyServerExtension *MyServer::extension()
{
    return g_extension;
}

bool MyServer::CHKSTRUCFROMDIC(const QString &file, const QString &driver, const QString &entry, bool *newFields)
{
    if (newFields)
        *newFields = false;
    return g_extension && g_extension->CHKSTRUCFROMDIC(*this, file, driver, entry, newFields);
}

bool MyServer::CREATEFROMDIC(const QString &file, const QString &driver, const QString &entry)
{
    return g_extension && g_extension->CREATEFROMDIC(*this, file, driver, entry);
}

bool MyServer::CHKINDEXFROMDIC(const QString &file, const QString &driver, const QString &entry)
{
    return g_extension && g_extension->CHKINDEXFROMDIC(*this, file, driver, entry);
}

Value MyServer::GETNEWFIELDS(const Value &oldStruct, const Value &newStruct)
{
    return g_extension ? g_extension->GETNEWFIELDS(*this, oldStruct, newStruct) : Value();
}

long MyServer::RECCOUNT()
{
    return g_extension ? g_extension->RECCOUNT(*this) : RecCount();
}

void MyServer::finishStructureUpgrade(const QString &file)
{
    if (g_extension)
        g_extension->finishStructureUpgrade(*this, file);
}

}  // namespace outside::vexaserv
