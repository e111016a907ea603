#include "vandrel/cadlink/hostcommands.h"

#include "vandrel/cadlink/acadhost.h"

namespace vandrel {

namespace {

HostCommandSink &sink()
{
    static HostCommandSink s;
    return s;
}

}  // namespace

void setHostCommandSink(HostCommandSink s)
{
    sink() = std::move(s);
}

void sendToHost(const QString &command)
{
    if (sink().send)
        sink().send(command);
    else
        ACADCMD(command);
}

void showHost()
{
    if (sink().show)
        sink().show();
    else
        ACADSHOW();
}

}  // namespace vandrel
