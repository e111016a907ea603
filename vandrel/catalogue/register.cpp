/*
 * Fills the catalogue's part of the application's Services. It sets the update run at start, a
 * factory for the project window's object list, a start check and the DDE parts. Each hook is
 * stored as a lambda to be called later, so only the four window registrations run here.
 */
#include "vandrel/catalogue/register.h"

#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/base/openedwindow.h"
#include "vandrel/catalogue/catalogueupdate.h"
#include "vandrel/catalogue/wdtaobjektprofil.h"
#include "vandrel/catalogue/wdtaobjverw.h"
#include "vandrel/catalogue/wdtaobjverwinfo.h"
#include "vandrel/catalogue/wdtafestsetz.h"
#include "vandrel/catalogue/wexplfstop.h"
#include "vandrel/catalogue/wexplobjtop.h"

namespace vandrel {

void registerCatalogue(Services &services)
{
    services.start.catalogueUpdate = [] { CHKUPDATEOBJEKTDBS(); };
    registerCatalogueWindow();
    registerCatalogueInfoPage();
    registerProfileWindow();
    registerMasterCatalogueWindow();
    // The project window's SHOWOBJLIST: owned by the application, not the project.
    services.drawingWindows.objectList = [](const QString &folder, const QString &drawing) -> platform::gui::Window * {
        // The list window is made with no owner; folder and drawing come straight from the caller.
        return new WEXPLOBJTOP(nullptr, folder, drawing);
    };
    services.startChecks.openAndCloseCatalogue = [] {
        // Opening the current profile's catalogue and closing it again is the whole check.
        tolvadb::dbFestsetz catalogue;
        catalogue.Init(tolvadb::GetCurrentProfile());
        catalogue.Close();
    };
    services.applicationDde = catalogueDdeParts();
}

}  // namespace vandrel
