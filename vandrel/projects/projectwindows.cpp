/*
 * Gives the program start its register check, which creates missing register files.
 */
#include "vandrel/projects/projectwindows.h"

#include "vandrel/projects/projectregister.h"

namespace vandrel {

void registerProjectWindows(StartServices &start)
{
    start.projectRegisterCheck = [] { return CHKPROJEKTDB(); };
}

}  // namespace vandrel
