/*
 * Fills the shell's start hook, which hands the main window to the application DDE server's start.
 */
#include "vandrel/shell/register.h"

#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/zemtddestart.h"

namespace vandrel {

void registerShell(Services &services)
{
    // The dynamic_cast passes nullptr when the main window is not a MYSHELLWINDOW.
    services.start.ddeServer = [](MainWindow *main) { startZemtDdeServer(dynamic_cast<MYSHELLWINDOW *>(main)); };
}

}  // namespace vandrel
