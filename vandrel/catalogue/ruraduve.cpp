/*
 * Reaches the automation server through the platform bus and attaches to a running instance before
 * starting a new one.
 */
#include "ruraduve.h"

#include "platform/bus/automationclient.h"

namespace vandrel {

void callRuraDuve(const QString &member, const std::vector<platform::Value> &args)
{
    const QString progId = QStringLiteral("RURADuve.Application");
    try {
        platform::bus::RemoteObjectRef server;
        try {
            server = platform::bus::GetActiveObject(progId);
        } catch (const platform::bus::AutomationError &) {
            server = platform::bus::CreateObject(progId);
        }
        // A null reference means no call is made; a failure inside the call falls to the outer
        // catch and is dropped.
        if (server)
            server->call(member, args);
    } catch (const platform::bus::AutomationError &) {
    }
}

}  // namespace vandrel
