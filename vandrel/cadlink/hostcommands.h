#pragma once
// Add-on commands from the windows in which the planner points at objects of
// the drawing: the command goes to the host's command line (ACADCMD) and the
// host may be brought to the front (ACADSHOW). Tests put a recorder in place
// of the host.

#include <QString>
#include <functional>

namespace vandrel {

struct HostCommandSink {
    std::function<void(const QString &command)> send;
    std::function<void()> show;
};
// Empty members fall back to ACADCMD and ACADSHOW.
void setHostCommandSink(HostCommandSink sink);

void sendToHost(const QString &command);
void showHost();

}  // namespace vandrel
