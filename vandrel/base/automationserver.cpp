#include "vandrel/base/automationserver.h"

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
    if (g_current == this)
        g_current = nullptr;
}

AutomationServer *AutomationServer::current()
{
    return g_current;
}

}  // namespace vandrel
