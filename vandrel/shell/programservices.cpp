#include "vandrel/shell/programservices.h"

#include "vandrel/balances/register.h"
#include "vandrel/cadlink/register.h"
#include "vandrel/catalogue/register.h"
#include "vandrel/projects/register.h"
#include "vandrel/representation/register.h"
#include "vandrel/shell/register.h"

namespace vandrel {

void installProgramServices()
{
    Services &all = services();
    registerCadLink(all);
    registerProjects(all);
    registerCatalogue(all);
    registerRepresentation(all);
    registerBalances(all);
    registerShell(all);
}

}  // namespace vandrel
