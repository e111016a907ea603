/*
 * Tracks the most recently constructed AutomationServer for current(), and refuseCall turns a
 * reason into an automation exception raised under the name "Vandrel".
 */
#include "vandrel/base/automationserver.h"

#include "platform/bus/automation.h"

namespace vandrel {

namespace {
AutomationServer *g_current = nullptr;
}  // namespace

AutomationServer::AutomationServer()
{
    g_current = this;
}

AutomationServer::~AutomationServer()
{
    // A server destroyed after a newer one was built leaves the newer one current.
    if (g_current == this)
        g_current = nullptr;
}

AutomationServer *AutomationServer::current()
{
    return g_current;
}

void refuseCall(const QString &why)
{
    throw platform::bus::AutomationException(QStringLiteral("Vandrel"), why);
}

}  // namespace vandrel
