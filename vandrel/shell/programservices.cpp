#include "vandrel/shell/programservices.h"

#include "tolvadb/dbflbil.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/shell/startchecks.h"

namespace vandrel {

StartServices installProgramServices()
{
    StartCheckServers checks;
    checks.openAndCloseBalanceSchemas = [] {
        tolvadb::dbFlBil schemas;
        schemas.Init();
        schemas.Close();
        tolvadb::dbFlBilDef nodes;
        nodes.Init();
        nodes.Close();
    };
    setStartCheckServers(checks);

    StartServices services;
    services.projectRegisterCheck = [] { return CHKPROJEKTDB(); };
    return services;
}

}  // namespace vandrel
