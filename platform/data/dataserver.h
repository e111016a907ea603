#pragma once
// What a data window needs of a table server. The table servers implement
// it; MemoryServer is a small implementation over rows held in memory.
//
// Records are numbered from 1. The server stands on one record at a time;
// past the last record it is at end of file (EoF, RecNo() = RecCount() + 1),
// before the first at begin of file (BoF). Every move of the record pointer
// and every reload tells the registered clients through Notify.

#include "platform/core/value.h"
#include "platform/xbase/field.h"

#include <vector>

namespace platform::data {

using xbase::FieldDef;
using xbase::FieldList;

// Notification codes that servers send to their clients.
enum : int {
    kNotifyRecordChange = 3,  // the record pointer moved or the record changed: reload it
    kNotifyFileChange = 10,   // the rows changed (appended, deleted, reordered): reload all
};

class DataServer;

class DataClient {
public:
    virtual ~DataClient() = default;
    virtual void Notify(int code, const Value &description) = 0;
    // The server is going away; forget it.
    virtual void ServerGone(DataServer *server) = 0;
    // What the client is as the user knows it (a window's caption), for a
    // message that names who holds the server's table; empty by default.
    virtual QString holderName() const { return {}; }
};

class DataServer {
public:
    DataServer() = default;
    DataServer(const DataServer &) = delete;
    DataServer &operator=(const DataServer &) = delete;
    virtual ~DataServer();

    virtual const FieldList &Fields() const = 0;
    // The current record's field; nil for an unknown name or at EoF.
    virtual Value FieldGet(Symbol field) const = 0;
    virtual bool FieldPut(Symbol field, const Value &value) = 0;

    virtual long RecNo() const = 0;
    virtual long RecCount() const = 0;
    virtual bool GoTo(long record) = 0;
    virtual bool GoTop() = 0;
    virtual bool GoBottom() = 0;
    virtual bool Skip(long count = 1) = 0;
    virtual bool EoF() const = 0;
    virtual bool BoF() const = 0;

    // Position of a field (0-based) by name, -1 when unknown.
    int FieldIndex(Symbol field) const;

    // Clients hear every notification until they unregister.
    void RegisterClient(DataClient *client);
    void UnRegisterClient(DataClient *client);
    bool HasClient(const DataClient *client) const;
    // While suspended (calls nest) no notification goes out.
    void SuspendNotification() { ++suspended_; }
    void ResetNotification();
    // Tells every client, in registration order.
    void NotifyClients(int code, const Value &description = {});
    // The first name a client gives (DataClient::holderName); empty when none does.
    QString holderName() const;

private:
    std::vector<DataClient *> clients_;
    int suspended_ = 0;
};

// Notifications stay suspended for the guard's lifetime.
class SuspendedNotification {
public:
    explicit SuspendedNotification(DataServer &s) : s_(s) { s_.SuspendNotification(); }
    ~SuspendedNotification() { s_.ResetNotification(); }
    SuspendedNotification(const SuspendedNotification &) = delete;
    SuspendedNotification &operator=(const SuspendedNotification &) = delete;

private:
    DataServer &s_;
};

}  // namespace platform::data
