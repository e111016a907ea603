/*
 * Registers the area representation, offset polyline and hatch pattern pages, and defines the
 * pages' logging category with every level, debug too, on by default.
 */
#include "vandrel/representation/representationwindows.h"

#include "vandrel/representation/representationlog.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"
#include "vandrel/representation/wdtaobjverwschraff.h"
#include "vandrel/representation/wdtaobjverwvp.h"

namespace vandrel {

Q_LOGGING_CATEGORY(representationLog, "vandrel.representation")

void registerRepresentationWindows()
{
    registerAreaRepresentationPage();
    registerOffsetPolylinePage();
    registerHatchPatternPage();
}

}  // namespace vandrel
