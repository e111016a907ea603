#include "vandrel/shell/register.h"

#include "vandrel/shell/datadictionary.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/zemtddestart.h"

namespace vandrel {

void registerShell(Services &services)
{
    // Every table server checks its layout against the data dictionary.
    installDataDictionary();
    services.start.ddeServer = [](MainWindow *main) { startZemtDdeServer(dynamic_cast<MYSHELLWINDOW *>(main)); };
}

}  // namespace vandrel
