#pragma once
// The DDE service in front of a transport-neutral server core (the
// application's and each open project's DDE server): it hands every execute,
// request and poke of the bus to the core.
//
// A callback may show a modal box, and the box's event loop may let the
// core's owner go (the main window, a project window) and the core with it.
// So the core does not delete its service but retires it (DdeServiceHandle
// does): the service stops serving, forgets the core and deletes itself once
// no callback runs in it. And a callback that showed a box asks its core's
// CoreLife token whether the core still exists before it touches it again.

#include "platform/bus/dde.h"

#include <functional>
#include <memory>
#include <vector>

namespace vandrel {

class CoreDdeService : public platform::bus::DdeServer {
public:
    // The core's callbacks. An execute or poke that answers false reaches the
    // client as "not processed".
    struct Core {
        std::function<bool(const QString &topic, const QString &command)> execute;
        // A request answered with nullopt is refused.
        std::function<std::optional<QString>(const QString &topic, const QString &item)> request;
        std::function<bool(const QString &topic, const QString &item, const QString &data)> poke;
    };

    CoreDdeService(Core core, const QString &service, QDBusConnection connection);
    // Ends the service and forgets the core; the object goes at once, or
    // after the last callback that runs in it.
    void retire();

protected:
    bool executeRequest(const platform::bus::DdeEvent &event) override;
    std::optional<QString> dataRequest(const platform::bus::DdeEvent &event) override;
    bool dataUpdate(const platform::bus::DdeEvent &event) override;

private:
    struct Running {
        explicit Running(CoreDdeService &s);
        ~Running();
        CoreDdeService &service;
    };
    Core core_;
    bool retired_ = false;
    int depth_ = 0;
};

// The callbacks of a server core that answers EXECUTEREQUEST, DATAREQUEST and
// DATAUPDATE, as both DDE servers do.
template <class Server>
CoreDdeService::Core coreCallbacks(Server &server)
{
    CoreDdeService::Core core;
    core.execute = [&server](const QString &topic, const QString &command) {
        return server.EXECUTEREQUEST(topic, command);
    };
    core.request = [&server](const QString &topic, const QString &item) {
        return std::optional<QString>(server.DATAREQUEST(topic, item));
    };
    core.poke = [&server](const QString &topic, const QString &item, const QString &data) {
        return server.DATAUPDATE(topic, item, data);
    };
    return core;
}

struct RetireDdeService {
    void operator()(CoreDdeService *service) const { service->retire(); }
};
// How a core holds its service: resetting or destroying the handle retires it.
using DdeServiceHandle = std::unique_ptr<CoreDdeService, RetireDdeService>;

// What a server core serves: its topics, kept from their registration on,
// and the service on the bus once the core serves (none before, nor when the
// bus name belongs to another process). A topic of a name already registered
// (without case) replaces that one, on the bus too.
class CoreDdeTopics {
public:
    // Starts the service with the topics so far; false when the bus name
    // could not be had.
    bool serve(CoreDdeService::Core core, const QString &service, QDBusConnection connection);
    bool isServed() const { return bus_ != nullptr; }
    // Ends the service; the topics stay.
    void retire() { bus_.reset(); }
    void add(const platform::bus::DdeTopic &topic);
    const std::vector<platform::bus::DdeTopic> &topics() const { return topics_; }

private:
    std::vector<platform::bus::DdeTopic> topics_;
    DdeServiceHandle bus_;
};

// Held by a core for its lifetime. A callback takes the token before a modal
// box and, after it, touches the core only while the token is still true.
class CoreLife {
public:
    CoreLife() = default;
    ~CoreLife() { *alive_ = false; }
    CoreLife(const CoreLife &) = delete;
    CoreLife &operator=(const CoreLife &) = delete;
    std::shared_ptr<const bool> token() const { return alive_; }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vandrel
