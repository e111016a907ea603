#pragma once
// Registers the representation page classes for a catalogue window test and
// notes those that were not registered before, so the test's teardown
// removes them again.

#include "vandrel/representation/register.h"

#include "platform/gui/window.h"

#include <QList>

namespace reprtest {

inline void registerRepresentationPages(QList<platform::Symbol> &registered)
{
    const char *const pages[] = {"WDTAOBJVERWDARSTELLUNG",   "WDTAOBJVERWDARSTELLUNGLIN", "WDTAOBJVERWSYMBOLE",
                                 "WDTAOBJVERWSCHRAFF",       "WDTAOBJVERWRS",             "WDTAOBJVERWVP",
                                 "WDTAOBJVERWDARSTELLUNGBS", "WDTAOBJVERWDARSTRSPOLY"};
    QList<platform::Symbol> before;
    for (const char *page : pages)
        if (platform::gui::WindowClasses::Has(platform::Symbol(page)))
            before << platform::Symbol(page);
    vandrel::registerRepresentation(vandrel::services());
    for (const char *page : pages)
        if (platform::gui::WindowClasses::Has(platform::Symbol(page)) && !before.contains(platform::Symbol(page)))
            registered << platform::Symbol(page);
}

}  // namespace reprtest
