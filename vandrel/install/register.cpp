/*
 * Registration hook of the installation library; it leaves the services untouched.
 */
#include "vandrel/install/register.h"

namespace vandrel {

void registerInstall(Services &services)
{
    (void)services;
}

}  // namespace vandrel
