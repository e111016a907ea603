#pragma once
// DDE over the session bus. A DdeServer serves one DDE service (bus name and
// object path from names.h) with its topics; a DdeClient holds a conversation
// with one topic of a service and sends executes, requests and pokes.
//
// As in DDE, the server's state is shared by all conversations: the bus calls
// carry the topic name each time and the server keeps nothing per client.
// Service, topic and item names ignore case (the system's casing rule).
//
// D-Bus interface org.vandrel.Dde (at the service's object path):
//   Connect(s topic) -> s        the topic's name as the server registered it
//   Execute(s topic, s command)
//   Request(s topic, s item) -> s
//   Poke(s topic, s item, s data)
//   Topics() -> as, Items(s topic) -> as, Service() -> s

#include "buscall.h"
#include "callerguard.h"
#include "platform/core/clock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

namespace platform::bus {

class Endpoint;

// The error types a DDE client reports. The first four are the classic ones
// that callers test; the others are failures of the transport.
enum class DdeError : int {
    None = -1,
    ServerNotFound = 0,
    OutOfMemory = 1,
    TopicNotFound = 2,
    ItemNotFound = 3,
    NotProcessed = 4,    // the server refused the execute or poke
    Timeout = 5,         // no answer in time
    AccessDenied = 6,    // the server refused the caller
    NotConnected = 7,    // no conversation is open
    Busy = 8,            // the server is busy (a box waits for the user): not processed
};
QString ddeErrorText(DdeError error);

class DdeTopic {
public:
    DdeTopic() = default;
    explicit DdeTopic(QString name, QStringList items = {}) : name_(std::move(name)), items_(std::move(items)) {}
    const QString &name() const { return name_; }
    const QStringList &items() const { return items_; }
    void addItem(const QString &item) { items_.append(item); }
    bool hasItem(const QString &item) const;

private:
    QString name_;
    QStringList items_;
};

// What a server callback receives. topic is the name as the server registered
// it; item and data are as the client sent them (data is the command text of an
// execute and the value of a poke).
struct DdeEvent {
    QString topic;
    QString item;
    QString data;
};

class DdeServer : public QObject {
    Q_OBJECT
public:
    // Starts serving the service at once; isRunning() tells whether that worked
    // (the bus name may belong to another process).
    explicit DdeServer(const QString &service, QDBusConnection connection = QDBusConnection::sessionBus(),
                       QObject *parent = nullptr);
    ~DdeServer() override;

    const QString &serviceName() const { return service_; }
    bool isRunning() const { return endpoint_ != nullptr; }
    QString errorString() const { return error_; }
    // Ends the service (the destructor does it too).
    void stop();

    // Adds a topic; one of the same name (without case) is replaced.
    void addTopic(const DdeTopic &topic);
    bool removeTopic(const QString &name);
    const DdeTopic *topic(const QString &name) const;
    QStringList topicNames() const;

    void setCallerGuard(const CallerGuard &guard) { guard_ = guard; }

protected:
    // The callbacks, each on the thread of the server. An execute or poke that
    // returns false reaches the client as "not processed"; a request that
    // returns nullopt as "item not found".
    virtual bool executeRequest(const DdeEvent &event);
    virtual std::optional<QString> dataRequest(const DdeEvent &event);
    virtual bool dataUpdate(const DdeEvent &event);

private:
    void handle(const QDBusMessage &call, const QDBusConnection &connection);
    int topicIndex(const QString &name) const;

    QString service_;
    QDBusConnection connection_;
    QString busName_;
    Endpoint *endpoint_ = nullptr;
    QString error_;
    std::vector<DdeTopic> topics_;
    CallerGuard guard_;
};

class DdeClient {
public:
    explicit DdeClient(const QString &service, QDBusConnection connection = QDBusConnection::sessionBus());
    virtual ~DdeClient() = default;
    DdeClient(const DdeClient &) = delete;
    DdeClient &operator=(const DdeClient &) = delete;

    const QString &serviceName() const { return service_; }
    // True when a process of our user serves the service; reports
    // ServerNotFound otherwise (a server of another user counts as absent).
    bool probe();
    // Opens the conversation with a topic of the service (closing an open one).
    bool connectTopic(const QString &topic);
    void disconnect();
    bool isConnected() const { return !topic_.isEmpty(); }
    const QString &topic() const { return topic_; }

    bool execute(const QString &command);
    std::optional<QString> request(const QString &item);
    bool poke(const QString &item, const QString &data);

    DdeError lastError() const { return lastError_; }
    QString lastErrorText() const { return lastErrorText_; }

    // How long a transaction waits for its answer. Generous by default: a
    // server callback may wait for the user in a modal box. With since, the
    // timeout bounds all transactions from that moment on together
    // (buscall.h: timeLeft).
    void setTimeout(std::chrono::milliseconds timeout, const std::optional<Stopwatch> &since = {})
    {
        timeout_ = timeout;
        since_ = since;
    }
    static constexpr std::chrono::milliseconds kDefaultTimeout{std::chrono::minutes(10)};

protected:
    // Called for every error of the client; the result is not used by the
    // base class (subclasses return false, as the classic callback does).
    virtual bool clientError(DdeError error);

private:
    std::optional<QVariantList> transact(const QString &method, const QVariantList &arguments);
    // The unique bus name of the service's server when one of our user serves
    // it; reports ServerNotFound otherwise.
    QString serverName();
    void fail(DdeError error, const QString &text);

    QString service_;
    QDBusConnection connection_;
    QString topic_;
    DdeError lastError_ = DdeError::None;
    QString lastErrorText_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    std::optional<Stopwatch> since_;
    StartWaits startWaits_;
};

}  // namespace platform::bus
