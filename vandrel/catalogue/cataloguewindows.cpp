/*
 * Registers the catalogue's start-up hooks: the object-profile update and a check server.
 */
#include "vandrel/catalogue/cataloguewindows.h"

#include "tolvadb/dbfestsetz.h"
#include "tolvadb/dbobjprof.h"
#include "vandrel/catalogue/catalogueupdate.h"

namespace vandrel {

void registerCatalogueWindows(StartServices &start)
{
    start.catalogueUpdate = [] { CHKUPDATEOBJEKTDBS(); };
    // Opens the current profile's catalogue and closes it at once; the Init result is ignored.
    startCheckServers().openAndCloseCatalogue = [] {
        tolvadb::dbFestsetz catalogue;
        catalogue.Init(tolvadb::GetCurrentProfile());
        catalogue.Close();
    };
}

}  // namespace vandrel
