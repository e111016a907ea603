// The designation tool window drawing in the stand-in CAD host, with
// vandrel-dde acting as the CAD-side add-on.
#include "tests/vandrel/cadlink_zemtdde/addon.h"
#include "tests/vandrel/cadlink_host/busservices.h"
#include "toolwindowfixture.h"

#include "platform/bus/automationclient.h"
#include "tools/cadhost/registration.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/acadstart.h"

using namespace vandrel;
using platform::Symbol;
using platform::Value;
using zemtaddon::addOn;
using zemtaddon::Outcome;
namespace bus = platform::bus;

namespace {

// ToolWindowTest run with OnTheBus.
class ToolWindowBus : public OnTheBus<ToolWindowTest> {};

}  // namespace

TEST_F(ToolWindowBus, ToolWindowDrawsInTheHostAndTheAddOnReadsThatDesignation)
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST), QStringLiteral("15")));
    setAcadServices(hosttest::servicesOverTheBus(5000));
    ACADSTART();
    ASSERT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isObject());
    bus::RemoteObjectRef control = bus::attachClass(standInControlClassId());
    ASSERT_TRUE(control);
    control->call("ClearJournal");

    // The add-on asks for the tool window; the planner draws from it.
    ASSERT_EQ(addOn({"FESTSETZUNG", "execute", "SHOWPOPUP", "request", "POPUPVISIBLE"}).lines, QStringList({"1"}));
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->TreeView()->SelectItem(Symbol("01110")));
    ASSERT_TRUE(popup->contextMenu()->RunCommand(kIdExplFsTopZeichnen));
    QStringList commands;
    // The host's journal comes back as an array of command strings.
    if (const auto a = control->get("Commands").toArray())
        for (const Value &v : *a)
            commands.append(v.toString());
    EXPECT_EQ(commands, QStringList({"pd-fläche 01110 "}));

    // The add-on's command reads the designation's fields.
    const Outcome o = addOn({"FESTSETZUNG", "request", "CODE_NR", "request", "FLAECHE", "request", "L_F_NAM",
                             "request", "L_F_FAR", "request", "MODE"});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    // Answers in the order of the requests: key, FLAECHE, L_F_NAM, L_F_FAR, MODE.
    EXPECT_EQ(o.lines, QStringList({"01110", "1", "bf-01110", "11", "UM_FL"}));

    // Quits the host and restores the default link state and services for later tests.
    control->call("Quit");
    control.reset();
    acadState() = AcadState();
    setAcadServices(defaultAcadServices());
}
