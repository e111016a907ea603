#pragma once
// Add-on commands from the windows in which the planner points at objects of
// the drawing: the command goes to the host's command line (ACADCMD) and the
// host may be brought to the front (ACADSHOW). Tests put a recorder in place
// of the host (services().hostCommands).

#include <QString>
#include <functional>

namespace vandrel {

void sendToHost(const QString &command);
void showHost();

}  // namespace vandrel
