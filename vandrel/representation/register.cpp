#include "vandrel/representation/register.h"

#include "vandrel/representation/representationlog.h"
#include "vandrel/representation/wdtaobjverwdarstellung.h"
#include "vandrel/representation/wdtaobjverwdarstellunglin.h"
#include "vandrel/representation/wdtaobjverwdarstrspoly.h"
#include "vandrel/representation/wdtaobjverwrs.h"
#include "vandrel/representation/wdtaobjverwdarstellungbs.h"
#include "vandrel/representation/wdtaobjverwsymbole.h"
#include "vandrel/representation/wdtaobjverwschraff.h"
#include "vandrel/representation/wdtaobjverwvp.h"

namespace vandrel {

// Off unless asked for (QT_LOGGING_RULES="vandrel.representation.debug=true"),
// like the command trace: the pages write a line when they are made.
Q_LOGGING_CATEGORY(representationLog, "vandrel.representation", QtInfoMsg)

void registerRepresentation(Services &services)
{
    (void)services;  // the pages fill no hook
    registerAreaRepresentationPage();
    registerLineRepresentationPage();
    registerOffsetPolylinePage();
    registerEdgeSignaturePage();
    registerPolylineEdgeSignaturePage();
    registerSymbolPage();
    registerWideNarrowPage();
    registerHatchPatternPage();
}

}  // namespace vandrel
