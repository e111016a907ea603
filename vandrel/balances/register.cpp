/*
 * Registers the balance windows and fills two service hooks: drawingWindows.balance opens the
 * balance window, and the start check opens and closes each balance schema table once.
 */
#include "vandrel/balances/register.h"

#include "tolvadb/dbflbil.h"
#include "vandrel/balances/wdtaflbil.h"
#include "vandrel/balances/wdtaflbildef.h"
#include "vandrel/balances/wdtaflbilschema.h"

namespace vandrel {

void registerBalances(Services &services)
{
    services.drawingWindows.balance = [](platform::gui::Window *owner, const QString &file, bool onTop) {
        return openBalanceWindow(owner, file, onTop);
    };
    // Each table is opened and closed again at once; neither stays open.
    services.startChecks.openAndCloseBalanceSchemas = [] {
        tolvadb::dbFlBil schemas;
        schemas.Init();
        schemas.Close();
        tolvadb::dbFlBilDef nodes;
        nodes.Init();
        nodes.Close();
    };
    registerBalanceSchemaPage();
    registerBalanceSchemaEditor();
}

}  // namespace vandrel
