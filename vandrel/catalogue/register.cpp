#include "vandrel/catalogue/register.h"

#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/catalogue/cataloguewindows.h"
#include "vandrel/catalogue/catalogueupdate.h"
#include "vandrel/catalogue/wdtaobjektprofil.h"
#include "vandrel/catalogue/wdtaobjverw.h"
#include "vandrel/catalogue/wdtaobjverwinfo.h"
#include "vandrel/catalogue/wdtafestsetz.h"
#include "vandrel/catalogue/wexplfstop.h"
#include "vandrel/catalogue/wexplobjtop.h"

#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"
#include "vandrel/base/mainwindow.h"
#include "vexaclas/core/globals.h"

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
        return new WEXPLOBJTOP(nullptr, folder, drawing);
    };
    // The catalogue server's standard-catalogue check shows its progress in
    // the main window's status bar (the named global OSTATUSBAR).
    tolvadb::dbFestsetz::setStatusReport([](const QString &text) {
        using platform::gui::StatusBar;
        if (const auto bar = vexaclas::GetGlobal(platform::Symbol("OSTATUSBAR")).objectAs<StatusBar>())
            bar->SetMessage(text);
    });
    services.startChecks.openAndCloseCatalogue = [] {
        tolvadb::dbFestsetz catalogue;
        catalogue.Init(tolvadb::GetCurrentProfile());
        catalogue.Close();
    };
    services.applicationDde = catalogueDdeParts();
}

}  // namespace vandrel
