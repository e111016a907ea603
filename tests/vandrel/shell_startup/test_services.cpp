// The program's seams: every subsystem fills its own hooks in the one
// services object, and no subsystem's register function empties another's.

#include "platform/gui/application.h"
#include "vandrel/balances/register.h"
#include "vandrel/base/services.h"
#include "vandrel/catalogue/register.h"
#include "vandrel/shell/programservices.h"

#include <gtest/gtest.h>
#include <utility>

using namespace vandrel;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::gui::ensureApplication(); }
    void TearDown() override { services() = {}; }
};

}  // namespace

TEST_F(ServicesTest, TwoSubsystemsFillTheDrawingWindowFactoryAndBothMembersStaySet)
{
    using Register = void (*)(Services &);
    const std::pair<Register, Register> orders[] = {{registerCatalogue, registerBalances},
                                                    {registerBalances, registerCatalogue}};
    for (const auto &[first, second] : orders) {
        services() = {};
        first(services());
        second(services());
        const DrawingWindowFactory &windows = services().drawingWindows;
        EXPECT_TRUE(windows.objectList);
        EXPECT_TRUE(windows.balance);
        // The start check's servers come from the same two subsystems.
        EXPECT_TRUE(services().startChecks.openAndCloseCatalogue);
        EXPECT_TRUE(services().startChecks.openAndCloseBalanceSchemas);
    }
}

TEST_F(ServicesTest, TheCompositionRootFillsEveryHook)
{
    services() = {};
    installProgramServices();
    const Services &s = services();
    const std::pair<const char *, bool> hooks[] = {
        {"start.catalogueUpdate", bool(s.start.catalogueUpdate)},
        {"start.ddeServer", bool(s.start.ddeServer)},
        {"start.mapVersion", bool(s.start.mapVersion)},
        {"start.projectRegisterCheck", bool(s.start.projectRegisterCheck)},
        {"startChecks.openAndCloseCatalogue", bool(s.startChecks.openAndCloseCatalogue)},
        {"startChecks.openAndCloseBalanceSchemas", bool(s.startChecks.openAndCloseBalanceSchemas)},
        {"hostStarter", bool(s.hostStarter)},
        {"host.running", bool(s.host.running)},
        {"host.quit", bool(s.host.quit)},
        {"host.show", bool(s.host.show)},
        {"projectWindow.create", bool(s.projectWindow.create)},
        {"projectWindow.seek", bool(s.projectWindow.seek)},
        {"projectWindow.automation", bool(s.projectWindow.automation)},
        {"drawingWindows.objectList", bool(s.drawingWindows.objectList)},
        {"drawingWindows.balance", bool(s.drawingWindows.balance)},
        {"applicationDde.newFsPopup", bool(s.applicationDde.newFsPopup)},
        {"applicationDde.openCodeMap", bool(s.applicationDde.openCodeMap)},
        {"desktop.open", bool(s.desktop.open)},
        {"desktop.start", bool(s.desktop.start)},
    };
    for (const auto &[name, filled] : hooks)
        EXPECT_TRUE(filled) << name;
}
