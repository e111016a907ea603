/*
 * CoreDdeService hands the bus's execute, request and poke events to the callbacks in its Core. A
 * Running guard counts the callbacks in progress, so that retire() can delay deletion until the
 * last of them returns. CoreDdeTopics keeps every registered topic and adds the whole list to each
 * service that serve() starts.
 */
#include "vandrel/base/ddeservice.h"

#include <algorithm>

namespace vandrel {

CoreDdeService::CoreDdeService(Core core, const QString &service, QDBusConnection connection)
    : DdeServer(service, connection), core_(std::move(core))
{
}

// Stopping comes first so that no new events arrive. The object is deleted here only when no
// callback is on the stack; otherwise the last Running destructor schedules the deletion.
void CoreDdeService::retire()
{
    stop();
    core_ = {};
    retired_ = true;
    if (depth_ == 0)
        delete this;
}

CoreDdeService::Running::Running(CoreDdeService &s) : service(s)
{
    ++service.depth_;
}

CoreDdeService::Running::~Running()
{
    // The bus still answers the call through the service after this.
    if (--service.depth_ == 0 && service.retired_)
        service.deleteLater();
}

bool CoreDdeService::executeRequest(const platform::bus::DdeEvent &event)
{
    Running running(*this);
    // A copy: retiring the service during the call empties core_.
    const auto execute = core_.execute;
    // After retire() the function is empty, and the execute answers false.
    return execute && execute(event.topic, event.data);
}

std::optional<QString> CoreDdeService::dataRequest(const platform::bus::DdeEvent &event)
{
    Running running(*this);
    const auto request = core_.request;
    // Without a request callback the answer is an empty string, not nullopt, so the request is
    // answered rather than refused.
    return request ? request(event.topic, event.item) : std::optional<QString>(QString());
}

bool CoreDdeService::dataUpdate(const platform::bus::DdeEvent &event)
{
    Running running(*this);
    const auto poke = core_.poke;
    return poke && poke(event.topic, event.item, event.data);
}

bool CoreDdeTopics::serve(CoreDdeService::Core core, const QString &service, QDBusConnection connection)
{
    // Any earlier service in the handle is retired through the handle's deleter.
    bus_.reset(new CoreDdeService(std::move(core), service, connection));
    if (!bus_->isRunning()) {
        // Resetting retires the new service, and isServed() then answers false.
        bus_.reset();
        return false;
    }
    // Topics added before serve() reach the bus here.
    for (const platform::bus::DdeTopic &t : topics_)
        bus_->addTopic(t);
    return true;
}

void CoreDdeTopics::add(const platform::bus::DdeTopic &topic)
{
    // The names are compared without case, so "Data" replaces an earlier "DATA".
    auto same = std::find_if(topics_.begin(), topics_.end(), [&](const platform::bus::DdeTopic &t) {
        return t.name().compare(topic.name(), Qt::CaseInsensitive) == 0;
    });
    if (same != topics_.end())
        *same = topic;
    else
        topics_.push_back(topic);
    if (bus_)
        bus_->addTopic(topic);
}

}  // namespace vandrel
