#pragma once
// Table servers: the base classes every table class of the system derives
// from. dbGeneralDBServer <- dbBufferedServer <- MyServer sit on the table
// engine (platform::xbase::Table); windows bind to them as data servers.
//
// A server opens its table in Init (shared unless told otherwise, driver
// "DBFNTX" unless told otherwise); with "DBFCDX" the table's structural bag
// opens with it. Every operation on a server whose table is not open is a
// safe no-op. Bound windows hear the table's notifications: 3 after every
// move of the record pointer.

#include "platform/core/clock.h"
#include "platform/core/object.h"
#include "platform/core/value.h"
#include "platform/data/dataserver.h"
#include "platform/xbase/table.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace outside::vexaserv {

using platform::Symbol;
using platform::Value;
using platform::xbase::FieldList;

class dbGeneralDBServer : public platform::Object,
                          public platform::data::DataServer,
                          public platform::xbase::TableClient {
public:
    dbGeneralDBServer();
    ~dbGeneralDBServer() override;
    Symbol className() const override { return Symbol("dbGeneralDBServer"); }

    // file: a table name with or without folder and ".DBF" (a bare name is
    // taken from the program directory). shared: nullopt takes the program's
    // default (shared). driver: "DBFNTX" (default) or "DBFCDX".
    virtual bool Init(const QString &file, std::optional<bool> shared = {}, bool readOnly = false,
                      const QString &driver = {});
    virtual bool Close();
    bool Used() const { return table_.Used(); }
    QString FileSpec() const { return table_.FileSpec(); }
    QString Driver() const { return table_.driver(); }
    const QString &lastError() const;

    // Fields.
    const FieldList &Fields() const override;
    FieldList DbStruct() const { return table_.DbStruct(); }
    int FCount() const { return table_.FCount(); }
    int FieldPos(Symbol field) const { return table_.FieldPos(field); }
    QString FieldName(int pos) const { return table_.FieldName(pos); }
    Value FieldGet(Symbol field) const override { return table_.FieldGet(field); }
    Value FieldGet(int pos) const { return table_.FieldGet(pos); }
    Value FieldGetTrim(Symbol field) const { return table_.FieldGetTrim(field); }
    bool FieldPut(Symbol field, const Value &value) override;
    bool FieldPut(int pos, const Value &value);

    // Navigation.
    long RecNo() const override { return long(table_.RecNo()); }
    long RecCount() const override { return long(const_cast<platform::xbase::Table &>(table_).RecCount()); }
    bool GoTo(long record) override { return table_.GoTo(record); }
    bool GoTop() override { return table_.GoTop(); }
    bool GoBottom() override { return table_.GoBottom(); }
    bool Skip(long count = 1) override { return table_.Skip(count); }
    bool EoF() const override { return table_.EoF(); }
    bool BoF() const override { return table_.BoF(); }
    bool Deleted() const { return table_.Deleted(); }
    bool Seek(const Value &key, bool softSeek = false, bool last = false)
    {
        return table_.Seek(key, softSeek, last);
    }
    bool Found() const { return table_.Found(); }
    bool Locate(const QString &condition) { return table_.Locate(condition); }
    bool Locate(platform::xbase::Table::Predicate condition) { return table_.Locate(std::move(condition)); }
    bool Continue() { return table_.Continue(); }
    bool SetFilter(const QString &expression) { return table_.SetFilter(expression); }
    void ClearFilter() { table_.ClearFilter(); }
    // Deleted records hidden for this server (nullopt: the program's default).
    void SetDeleted(std::optional<bool> hidden) { table_.setDeletedHidden(hidden); }
    bool DeletedHidden() const { return table_.deletedHidden(); }

    // Records.
    virtual bool Append();
    // Append with this one record deferred (see Table::Append): it reaches
    // the file with its fields at its first write, so a writer cut short in
    // between leaves no blank record.
    bool AppendDeferred();
    virtual bool Delete();
    bool RecallRecord() { return table_.Recall(); }
    bool EmptyRecord() { return table_.EmptyRecord(); }
    bool SaveRecord() { return table_.SaveRecord(); }
    bool Commit() { return table_.Commit(); }
    bool Refresh() { return table_.Refresh(); }
    bool Pack() { return table_.Pack(); }
    bool Zap() { return table_.Zap(); }
    bool AppendDB(const QString &source, const QString &driver = {}) { return table_.AppendDB(source, driver); }
    bool CopyDB(const QString &target) { return table_.CopyDB(target); }
    // Puts value into field of every record from the top (a REPLACE ALL).
    bool Replace(Symbol field, const Value &value);

    // Locks.
    bool RLock(long record = 0) { return table_.RLock(record); }
    bool FLock() { return table_.FLock(); }
    // FLock and RLock, tried again while another user holds a lock, for up
    // to patience on the program's clock; meanwhile is called between the
    // tries (a window that waits keeps painting through it).
    bool FLockWithin(platform::Clock::Duration patience, const std::function<void()> &meanwhile = {});
    bool RLockWithin(long record, platform::Clock::Duration patience);
    bool Unlock(long record = 0) { return table_.Unlock(record); }

    // Orders.
    bool SetIndex(const QString &file);
    bool CreateIndex(const QString &file, const QString &keyExpression);
    bool CreateOrder(const QString &tag, const QString &bag, const QString &keyExpression);
    bool ClearIndex();
    bool SetOrder(const QString &name) { return table_.SetOrder(name); }
    bool SetOrder(int pos) { return table_.SetOrder(pos); }
    int IndexOrd() const { return table_.currentOrder(); }
    QString OrderKey() const;
    int OrderCount() const { return table_.orderCount(); }

    // Hands code to the bound windows; nothing is heard between
    // SuspendNotification and ResetNotification. The table's own
    // notifications arrive here too.
    Value Notify(int code, const Value &arg = {}) override;

    platform::xbase::Table &table() { return table_; }
    const platform::xbase::Table &table() const { return table_; }

protected:
    void onDestroy() override { Close(); }
    bool fail(const QString &message);

private:
    platform::xbase::Table table_;
    mutable QString error_;
    mutable FieldList fields_;
};

// A look that a check relies on (is a name, key or number taken?): whether
// it found, or why the table could not say (not open, without the order the
// look seeks in, a failed read). A check passes only on an answer it could
// read; unreadable refuses what it guards.
struct CheckedLook {
    bool found = false;
    QString unreadable;  // empty when the table could say
};
// Runs look (a seek, locate or scan of server) and tells its answer apart
// from a failure of the table meanwhile.
CheckedLook lookFor(dbGeneralDBServer &server, const std::function<bool()> &look);

class dbBufferedServer : public dbGeneralDBServer {
public:
    Symbol className() const override { return Symbol("dbBufferedServer"); }
};

class MyServer;

// The methods the program adds to every table server (its data-dictionary
// checks). The library only forwards them; the program installs the
// implementation at start-up, so the servers do not depend on the program.
class MyServerExtension {
public:
    virtual ~MyServerExtension() = default;
    virtual bool CHKSTRUCFROMDIC(MyServer &server, const QString &file, const QString &driver,
                                 const QString &entry, bool *newFields) = 0;
    virtual bool CREATEFROMDIC(MyServer &server, const QString &file, const QString &driver,
                               const QString &entry) = 0;
    virtual bool CHKINDEXFROMDIC(MyServer &server, const QString &file, const QString &driver,
                                 const QString &entry) = 0;
    virtual Value GETNEWFIELDS(MyServer &server, const Value &oldStruct, const Value &newStruct) = 0;
    virtual long RECCOUNT(MyServer &server) = 0;
    // The caller finished its own pass over the new fields that the check
    // reported (lNew); until then the check keeps reporting them.
    virtual void finishStructureUpgrade(MyServer &, const QString &) {}
};

class MyServer : public dbBufferedServer {
public:
    Symbol className() const override { return Symbol("MyServer"); }

    // Installs the program's extension (nullptr removes it); the caller keeps
    // it alive.
    static void setExtension(MyServerExtension *extension);
    static MyServerExtension *extension();

    // Without an installed extension these answer false / nil / the plain
    // record count.
    bool CHKSTRUCFROMDIC(const QString &file, const QString &driver, const QString &entry, bool *newFields);
    bool CREATEFROMDIC(const QString &file, const QString &driver, const QString &entry);
    bool CHKINDEXFROMDIC(const QString &file, const QString &driver, const QString &entry);
    Value GETNEWFIELDS(const Value &oldStruct, const Value &newStruct);
    long RECCOUNT();
    void finishStructureUpgrade(const QString &file);
};

}  // namespace outside::vexaserv
