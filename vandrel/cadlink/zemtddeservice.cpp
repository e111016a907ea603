/*
 * Forwards every bus execute, request and poke to the referenced ZEMT_DDESERVER core, which must
 * outlive this service.
 */
#include "zemtddeservice.h"

#include "zemtddeserver.h"

namespace vandrel {

ZemtDdeService::ZemtDdeService(ZEMT_DDESERVER &core, const QString &service, QDBusConnection connection)
    : DdeServer(service, connection), core_(core)
{
}

bool ZemtDdeService::executeRequest(const platform::bus::DdeEvent &event)
{
    return core_.EXECUTEREQUEST(event.topic, event.data);
}

std::optional<QString> ZemtDdeService::dataRequest(const platform::bus::DdeEvent &event)
{
    // The core's reply text is always wrapped, so a request never answers with an empty optional.
    return core_.DATAREQUEST(event.topic, event.item);
}

bool ZemtDdeService::dataUpdate(const platform::bus::DdeEvent &event)
{
    return core_.DATAUPDATE(event.topic, event.item, event.data);
}

}  // namespace vandrel
