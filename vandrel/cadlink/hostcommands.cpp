#include "vandrel/cadlink/hostcommands.h"

#include "vandrel/base/services.h"
#include "vandrel/cadlink/acadhost.h"

namespace vandrel {

void sendToHost(const QString &command)
{
    if (const HostCommandSink &sink = services().hostCommands; sink.send)
        sink.send(command);
    else
        ACADCMD(command);
}

void showHost()
{
    if (const HostCommandSink &sink = services().hostCommands; sink.show)
        sink.show();
    else
        ACADSHOW();
}

}  // namespace vandrel
