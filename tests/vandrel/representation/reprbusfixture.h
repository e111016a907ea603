#pragma once
// The catalogue window with the representation pages on a test home, and the
// application DDE server "ZEMT" on the test's private bus, read by vandrel-dde
// as the CAD-side add-on reads it.

#include "tests/vandrel/catalogue_window/addonfixture.h"
#include "tests/vandrel/catalogue_window/recordcommandsfixture.h"

#include "tests/vandrel/representation/reprpages.h"
#include "vandrel/catalogue/wexplfstop.h"

namespace reprbustest {

using namespace objverwtest;

class ReprBusTest : public RecordCommandsTest {
protected:
    void SetUp() override
    {
        RecordCommandsTest::SetUp();
        bustest::app();
        vandrel::services().applicationDde = vandrel::catalogueDdeParts();
        ASSERT_TRUE(startZemtServer());
        reprtest::registerRepresentationPages(registered);
    }
    // The page of tab index (0-based) as its class.
    template <class P>
    P *page(int index) const
    {
        return dynamic_cast<P *>(window->ATABS()[index]);
    }
    // "Übernehmen" as the user presses it, once the window's check of a
    // second has enabled it.
    void apply()
    {
        tick(clock);
        ASSERT_EQ(window->ui.PBSAVE->text(), QStringLiteral("Übernehmen"));
        ASSERT_TRUE(window->ui.PBSAVE->isEnabled());
        window->ui.PBSAVE->click();
    }

    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
};

}  // namespace reprbustest
