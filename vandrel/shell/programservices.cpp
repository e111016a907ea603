#include "vandrel/shell/programservices.h"

#include "tolvadb/dbflbil.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/cadlink/cadlinkwindows.h"
#include "vandrel/catalogue/cataloguewindows.h"
#include "vandrel/projects/projectwindows.h"
#include "vandrel/representation/representationwindows.h"
#include "vandrel/shell/datadictionary.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/zemtddestart.h"

namespace vandrel {

StartServices installProgramServices()
{
    // Every table server checks its layout against the data dictionary.
    installDataDictionary();

    StartServices services;
    registerCadLinkWindows(services);
    registerProjectWindows(services);
    registerCatalogueWindows(services);
    registerRepresentationWindows();
    registerBalanceWindows();

    // The balance schemas' tables have no library of their own yet.
    startCheckServers().openAndCloseBalanceSchemas = [] {
        tolvadb::dbFlBil schemas;
        schemas.Init();
        schemas.Close();
        tolvadb::dbFlBilDef nodes;
        nodes.Init();
        nodes.Close();
    };
    // The application DDE server joins the CAD link's server, the
    // catalogue's tool window and the main window.
    services.ddeServer = [](MainWindow *main) { startZemtDdeServer(dynamic_cast<MYSHELLWINDOW *>(main)); };
    return services;
}

}  // namespace vandrel
