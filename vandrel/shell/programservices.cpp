#include "vandrel/shell/programservices.h"

#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbflbil.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/acadstart.h"
#include "vandrel/catalogue/catalogueupdate.h"
#include "vandrel/projects/projectregister.h"
#include "vandrel/shell/datadictionary.h"
#include "vandrel/shell/myshellwindow.h"
#include "vandrel/shell/programglobals.h"
#include "vandrel/shell/startchecks.h"
#include "vandrel/shell/zemtddestart.h"

namespace vandrel {

namespace {

// An error text of a guarded host call, null when it went through.
QString hostError(const std::function<void()> &calls)
{
    try {
        calls();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

StartServices installProgramServices()
{
    // Every table server checks its layout against the data dictionary.
    installDataDictionary();

    StartCheckServers checks;
    checks.openAndCloseCatalogue = [] {
        tolvadb::dbFestsetz catalogue;
        catalogue.Init(tolvadb::GetCurrentProfile());
        catalogue.Close();
    };
    checks.openAndCloseBalanceSchemas = [] {
        tolvadb::dbFlBil schemas;
        schemas.Init();
        schemas.Close();
        tolvadb::dbFlBilDef nodes;
        nodes.Init();
        nodes.Close();
    };
    setStartCheckServers(checks);

    // The CAD host: started from INITGLOBALS, logged through LOGGING, ended
    // or shown by the exit sequence.
    acadServices().log = [](const QString &line) { LOGGING(line); };
    setHostStarter([] { ACADSTART(); });
    HostControl host;
    host.running = [] { return CHKOLEOPEN(); };
    host.quit = [] {
        return hostError([] {
            ACADSETPROPERTY(platform::Symbol("VISIBLE"), platform::Value(true));
            ACADUNLOADARX({QStringLiteral("dunmark"), QStringLiteral("imagefit")});
            ACADSHOW();
            ACADMETHOD(platform::Symbol("QUIT"));
        });
    };
    host.show = [] {
        return hostError([] { ACADSETPROPERTY(platform::Symbol("VISIBLE"), platform::Value(true)); });
    };
    setHostControl(host);

    StartServices services;
    services.catalogueUpdate = [] { CHKUPDATEOBJEKTDBS(); };
    services.ddeServer = [](MYSHELLWINDOW *shell) { startZemtDdeServer(shell); };
    services.mapVersion = [] { return GETMAPVERSION(); };
    services.projectRegisterCheck = [] { return CHKPROJEKTDB(); };
    return services;
}

}  // namespace vandrel
