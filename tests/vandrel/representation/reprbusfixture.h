#pragma once
// The catalogue window with the representation pages on a test home, and the
// application DDE server "ZEMT" on the test's private bus, read by vandrel-dde
// as the CAD-side add-on reads it.

#include "tests/vandrel/catalogue_window/addonfixture.h"
#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"

#include "vandrel/representation/representationwindows.h"
#include "vandrel/shell/zemtddestart.h"

namespace reprbustest {

using namespace objverwtest;

class RepresentationOnTheBus : public RecordCommandsTest {
protected:
    void SetUp() override
    {
        RecordCommandsTest::SetUp();
        bustest::app();
        ASSERT_TRUE(vandrel::startZemtDdeServer(shell()));
        // The pages registered here go again with the test.
        const char *const pages[] = {"WDTAOBJVERWDARSTELLUNG", "WDTAOBJVERWDARSTELLUNGLIN", "WDTAOBJVERWSYMBOLE",
                                     "WDTAOBJVERWSCHRAFF",     "WDTAOBJVERWRS",             "WDTAOBJVERWVP",
                                     "WDTAOBJVERWDARSTELLUNGBS", "WDTAOBJVERWDARSTRSPOLY"};
        QList<Symbol> before;
        for (const char *page : pages)
            if (platform::gui::WindowClasses::Has(Symbol(page)))
                before << Symbol(page);
        vandrel::registerRepresentationWindows();
        for (const char *page : pages)
            if (platform::gui::WindowClasses::Has(Symbol(page)) && !before.contains(Symbol(page)))
                registered << Symbol(page);
    }
};

}  // namespace reprbustest
