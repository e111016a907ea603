// What the catalogue window's changes tell the others on the bus: the
// application DDE server, read by vandrel-dde as the CAD-side add-on does,
// the outside automation server "RURADuve.Application", and the stand-in
// CAD host that draws the entry.

#include "addonfixture.h"
#include "recordcommandsfixture.h"
#include "tests/vandrel/cadlink_host/busservices.h"

#include "platform/bus/automation.h"
#include "platform/bus/automationclient.h"
#include "platform/bus/automationserver.h"
#include "tools/cadhost/registration.h"
#include "vandrel/cadlink/acadhost.h"
#include "vandrel/cadlink/acadstart.h"
#include "vandrel/cadlink/zemtddeserver.h"
#include "vandrel/catalogue/wexplfstop.h"

using namespace objverwtest;
using namespace std::chrono_literals;
using platform::MessageAnswer;
namespace bus = platform::bus;

namespace {

// Records what it is told.
class FakeRuraDuve final : public bus::AutomationObject {
public:
    // Registers two bus methods, and each call appends one line to heard, so the tests can compare
    // the exact order of calls. Notify records its first argument as a number, or -1 when it is
    // called with no arguments.
    FakeRuraDuve()
    {
        addMethod(QStringLiteral("RefreshObjList"), [this](const std::vector<Value> &) {
            heard << QStringLiteral("RefreshObjList");
            return Value();
        });
        addMethod(QStringLiteral("Notify"), [this](const std::vector<Value> &a) {
            heard << QStringLiteral("Notify ") + QString::number(a.empty() ? -1 : a[0].toNumber());
            return Value();
        });
    }
    Symbol className() const override { return Symbol("RURADUVE"); }
    // Every call in order of arrival, for example "RefreshObjList" followed by "Notify 10".
    QStringList heard;
};

const bus::ClassId kRuraDuveClass = bus::ClassId::fromString(QStringLiteral("{6F1C2B9A-3D4E-4F50-8A61-7B8C9D0E1F23}"));

class CommandsOnTheBus : public RecordCommandsTest {
protected:
    // The base setup runs first. applicationDde is set to the catalogue's DDE parts before
    // startZemtServer is called, and a failed start aborts the test.
    void SetUp() override
    {
        RecordCommandsTest::SetUp();
        bustest::app();
        vandrel::services().applicationDde = vandrel::catalogueDdeParts();
        ASSERT_TRUE(startZemtServer());
    }
    // "RURADuve.Application" registered and running.
    void runRuraDuve()
    {
        // Maps the name RURADuve.Application to kRuraDuveClass before the server starts. A failed
        // ASSERT here returns only from runRuraDuve, so callers go on unless they check.
        ASSERT_TRUE(bustest::writeClassesRoot(QStringLiteral("RURADuve.Application\\CLSID"), kRuraDuveClass.toString()));
        // The server shares ownership of fake through the shared_ptr, and the fixture keeps its
        // own pointer to read heard.
        ruraDuve = std::make_unique<bus::AutomationServer>(kRuraDuveClass, fake, bustest::connection("ruraduve"));
        ASSERT_TRUE(ruraDuve->start()) << ruraDuve->errorString().toStdString();
    }
    // A fresh fake for each test, so heard starts empty every time.
    std::shared_ptr<FakeRuraDuve> fake = std::make_shared<FakeRuraDuve>();
    std::unique_ptr<bus::AutomationServer> ruraDuve;
};

}  // namespace

TEST_F(CommandsOnTheBus, AnAppliedNewEntryReachesTheAddOnAndRuraDuve)
{
    runRuraDuve();
    ASSERT_TRUE(open());
    typeKey("05031");
    window->PBNEU();
    ASSERT_EQ(currentKey(), QStringLiteral("05031"));
    window->ui.TYPUS->setText(QStringLiteral("Bahnanlagen, neu"));
    // PBNEU and editing TYPUS alone leave heard empty; only the save below speaks.
    EXPECT_TRUE(fake->heard.isEmpty());  // creating tells nobody yet

    // Saving the new entry lets the add-on read both fields and sends exactly one RefreshObjList.
    window->PBSAVE();
    EXPECT_EQ(addOnFields("05031", {"TYPUS", "CODE_NR"}),
              (QStringList{"Bahnanlagen, neu", "05031"}));
    EXPECT_EQ(fake->heard, QStringList{"RefreshObjList"});

    // A change that leaves the tree as it is: Notify 10.
    window->catalogue()->FieldPut(Symbol("RECHT"), QStringLiteral("§ 9 BauGB"));
    // A second save that changes only RECHT adds "Notify 10" and no further RefreshObjList.
    window->PBSAVE();
    EXPECT_EQ(fake->heard, (QStringList{"RefreshObjList", "Notify 10"}));

    // A refused write tells nobody.
    choose("05030");
    const QString text = storedText("05030");
    {
        // A second server locks the window's current record. The save then raises one message,
        // heard stays at two entries, and the add-on still reads the old text.
        outside::vexaserv::MyServer other;
        ASSERT_TRUE(other.Init(tolvadb::GetCurrentProfile(), true, false, QStringLiteral("DBFCDX")));
        other.GoTo(window->catalogue()->RecNo());
        ASSERT_TRUE(other.RLock());
        window->ui.TYPUS->setText(QStringLiteral("Bahnanlagen, gesperrt"));
        window->PBSAVE();
        EXPECT_EQ(messages.entries().size(), 1);
        EXPECT_EQ(fake->heard.size(), 2);
        EXPECT_EQ(addOnFields("05030", {"TYPUS"}), QStringList{text});
        other.Unlock();
    }
    // No is queued for the question about unsaved edits when leaving 05030.
    messages.answer(MessageAnswer::No);  // the save question before leaving
    choose("05031");

    // A delete: the add-on no longer finds the entry, and hears so.
    messages.answer(MessageAnswer::Yes);
    // With Yes answered, the delete adds a RefreshObjList, and a request for CODE_NR of 05031
    // yields one empty string.
    window->PBLOESCHEN();
    EXPECT_EQ(fake->heard, (QStringList{"RefreshObjList", "Notify 10", "RefreshObjList"}));
    EXPECT_EQ(objverwtest::addOn({"FESTSETZUNG", "execute", "05031", "request", "CODE_NR"}, 5), QStringList{""});
}

TEST_F(CommandsOnTheBus, WithoutRuraDuveNothingIsSaidAndNothingWaits)
{
    // The fake clock stays at 0ms only if no code path sleeps or waits for a RuraDuve that was
    // never started.
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    ASSERT_TRUE(open());
    choose("05030");
    window->ui.TYPUS->setText(QStringLiteral("Bahnanlagen, ohne"));
    window->PBSAVE();
    window->catalogue()->FieldPut(Symbol("RECHT"), QStringLiteral("§ 9 BauGB"));
    window->PBSAVE();
    EXPECT_EQ(clock.now(), 0ms);
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(storedText("05030"), QStringLiteral("Bahnanlagen, ohne"));
}

TEST_F(CommandsOnTheBus, ANewDesignationIsDrawnInTheStandInHostAndReadByTheAddOn)
{
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST), QStringLiteral("15")));
    vandrel::setAcadServices(hosttest::servicesOverTheBus(5000));
    vandrel::ACADSTART();
    messages.clear();  // the start's own notice of the support path
    bus::RemoteObjectRef control = bus::attachClass(cadhost::standInControlClassId());
    ASSERT_TRUE(control);
    // Empties the journal, so Commands below holds only what PBDRAW sends.
    control->call("ClearJournal");

    ASSERT_TRUE(open());
    typeKey("05031");
    window->PBNEU();
    window->ui.TYPUS->setText(QStringLiteral("Bahnanlagen, neu"));
    window->catalogue()->FieldPut(Symbol("FLAECHE"), Value(2));  // as the page "Topologie" does
    window->PBSAVE();
    ASSERT_EQ(selectedItem(), QStringLiteral("05031"));
    window->PBDRAW();
    EXPECT_TRUE(messages.entries().isEmpty()) << boxes().join('\n').toStdString();
    QStringList commands;
    // If Commands is not an array, the list stays empty and the next expectation fails.
    if (const auto a = control->get("Commands").toArray())
        for (const Value &v : *a)
            commands.append(v.toString());
    EXPECT_EQ(commands, QStringList{"pd-markierung 05031 "});
    // The add-on's command then reads the designation.
    EXPECT_EQ(addOnFields("05031", {"FLAECHE", "TYPUS"}),
              (QStringList{"2", "Bahnanlagen, neu"}));

    // Quits the host and resets the global CAD state and services, so later tests start from the
    // defaults.
    control->call("Quit");
    control.reset();
    vandrel::acadState() = vandrel::AcadState();
    vandrel::setAcadServices(vandrel::defaultAcadServices());
}
