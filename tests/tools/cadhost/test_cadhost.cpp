// The host functions against the real stand-in host, started through its
// registration on a private bus.

#include "outside/vexastd/inifilespec.h"
#include "platform/bus/automationclient.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "tests/platform/bus/bustest.h"
#include "tests/vandrel/cadlink_host/busservices.h"
#include "tools/cadhost/registration.h"
#include "vandrel/cadlink/acadstart.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vandrel/cadlink/mapapplication.h"
#include "vexaclas/core/globals.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace vandrel;
using platform::Symbol;
using platform::Value;
namespace bus = platform::bus;

// Collects the text of each element of an array value, in order; a value that is not an array
// gives an empty list, so a comparison against an expected list fails instead of dereferencing
// nothing.
QStringList strings(const Value &v)
{
    QStringList out;
    if (const auto a = v.toArray()) {
        for (const Value &e : *a)
            out.append(e.toString());
    }
    return out;
}

// How long the host functions wait for each answer of the host (scaled).
constexpr int kHostCallTimeoutMs = 700;

// Each test talks to a freshly registered host: SetUp clears the display variables, registers the
// host for release "15", routes the host services over the bus with a log that fills logLines, and
// writes a ZOD folder holding an INI file with logging on, which the CDBKPATH and OINI globals
// point to. TearDown quits an attached host and puts state, globals and services back to their
// defaults.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bustest::app();
        // Both display variables are cleared in this process, so the host started from here
        // inherits neither.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        // The second argument is the release the host reports; the first test expects CACADVERSION
        // to read "15.0" from this registration.
        ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST), QStringLiteral("15")));
        AcadServices s = hosttest::servicesOverTheBus(kHostCallTimeoutMs);
        // Replacing only the log keeps the bus-backed calls from servicesOverTheBus while each
        // logged line lands in logLines, which the first test prints if the host object was never
        // set.
        s.log = [this](const QString &line) { logLines.append(line); };
        setAcadServices(std::move(s));
        QDir(home.path()).mkpath("ZOD");
        const QString zod = home.path() + "/ZOD/";
        QFile ini(zod + "Plandora.INI");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The INI file is written with CRLF line ends and a single System section that switches
        // logging on.
        ini.write("[System]\r\nLogging=1\r\n");
        ini.close();
        vexaclas::SetGlobal(Symbol("CDBKPATH"), zod);
        vexaclas::SetGlobal(Symbol("OINI"), Value(std::make_shared<outside::vexastd::IniFileSpec>(zod + "Plandora.INI")));
    }
    void TearDown() override
    {
        // Quitting through the control object ends the host process; tests that end the host
        // themselves reset control first, so no call goes to a server that is gone.
        if (control)
            control->call("Quit");
        control.reset();
        // Host state, globals and services are reset so the next test starts with no host object
        // and the default services.
        acadState() = AcadState();
        vexaclas::AxitGlobal();
        setAcadServices(defaultAcadServices());
    }
    bus::RemoteObjectRef attachControl()
    {
        // The reference is kept in the fixture as well as returned, so TearDown can still quit the
        // host when a test does not.
        control = bus::attachClass(standInControlClassId());
        return control;
    }
    // Builds a path under the temporary home with no trailing separator, the form compared against
    // the SupportPath entries and PrinterStyleSheetPath the host reports.
    QString entry(const char *folder) const { return home.path() + "/" + folder; }

    // Members are destroyed in reverse order, so control goes first and the temporary registry it
    // was attached through goes last.
    bustest::TemporaryRegistry registry;
    QTemporaryDir home;
    // Collects the messages shown during the test; several tests expect it to stay empty after
    // guarded host calls.
    platform::RecordingMessages messages;
    QStringList logLines;
    bus::RemoteObjectRef control;
};

// After ACADSTART the host must hold exactly two commands, both sent through SendCommand, the
// profile, a support path that begins with the SYS and PRG entries, the USR style sheet path, one
// loaded LISP file and an initialised menu, with the window still hidden.
TEST_F(StandInTest, StartAttachesSetsUpTheHostAndLoadsTheAddOn)
{
    ACADSTART();
    ASSERT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isObject()) << logLines.join('\n').toStdString();
    EXPECT_EQ(CACADVERSION(), QStringLiteral("15.0"));
    attachControl();
    EXPECT_EQ(strings(control->get("Commands")), QStringList({addon::kLoadAddOn, addon::kMenuInit}));
    EXPECT_EQ(strings(control->get("CommandChannels")), QStringList({"SendCommand", "SendCommand"}));
    EXPECT_EQ(control->get("ActiveProfile"), Value(QStringLiteral("Plandora Vandrel")));
    EXPECT_TRUE(control->get("SupportPath").toString().startsWith(entry("SYS") + ";" + entry("PRG") + ";"));
    EXPECT_EQ(control->get("PrinterStyleSheetPath"), Value(entry("USR")));
    EXPECT_EQ(strings(control->get("LoadedLisp")), QStringList({"vandrel.vlx"}));
    EXPECT_EQ(control->get("MenuInitialised"), Value(true));
    EXPECT_EQ(control->get("Visible"), Value(false));
    EXPECT_TRUE(CHKOLEOPEN());

    // The add-on version, with a USERS1 value that must come back unchanged.
    const QString tricky = QStringLiteral("a\"b\\c");
    // A quote and a backslash in USERS1 check that the text is escaped on its way into a command;
    // the host must get back exactly what was set.
    control->call("SetVariable", {"USERS1", tricky});
    control->put("MapVersion", "6.0");
    EXPECT_EQ(GETMAPVERSION(), QStringLiteral("6.0"));
    EXPECT_EQ(control->call("Variable", {"USERS1"}), Value(tricky));
    // GETMAPVERSION leaves as its last command the text restoreUsers1 makes of the value, which is
    // how USERS1 keeps its content.
    EXPECT_EQ(strings(control->get("Commands")).last(), addon::restoreUsers1(tricky));

    // Shown maximised and in front through the window found by the caption.
    ACADSHOW();
    EXPECT_EQ(control->get("WindowShowCommand"), Value(3));
    EXPECT_EQ(control->get("WindowForeground"), Value(true));
}

// Each InjectFailure names the call, the kind of failure and how many times it fails before
// succeeding. The journal must show each failure exactly that many times, yet Commands holds one
// entry: retried sends do not repeat the command, and the variable still reads 1.
TEST_F(StandInTest, InjectedFailuresAreRetried)
{
    ACADSTART();
    attachControl();
    // Journal and messages are cleared after the start so the counts below measure only this
    // command and this variable read.
    control->call("ClearJournal");
    messages.clear();
    control->call("InjectFailure", {"SendCommand", "busy", 3});
    control->call("InjectFailure", {"Caption", "exception", 2});
    control->call("InjectFailure", {"GetVariable", "disconnect", 2});
    ACADCMD(addon::kDrawingOpened);
    EXPECT_EQ(ACADVAR(Symbol("MEASUREMENT")), Value(1));
    const QStringList journal = strings(control->get("Journal"));
    EXPECT_EQ(journal.filter("Fehler busy: SendCommand").size(), 3);
    EXPECT_EQ(journal.filter("Fehler exception: Caption").size(), 2);
    EXPECT_EQ(journal.filter("Fehler disconnect: GetVariable").size(), 2);
    EXPECT_EQ(strings(control->get("Commands")), QStringList({addon::kDrawingOpened}));
    EXPECT_TRUE(messages.entries().isEmpty());  // guarded calls show nothing

    // A call that gets no answer is given up by the client and tried again.
    control->put("NoReplyMilliseconds", 2 * testtime::ms(kHostCallTimeoutMs));
    control->call("InjectFailure", {"Visible", "noreply", 1});
    ACADSETPROPERTY(Symbol("VISIBLE"), true);
    EXPECT_EQ(control->get("Visible"), Value(true));
}

// A host that has ended (another program quit it) is not waited for as a
// busy one: every host call gives up at its first failure with its default
// result, in both releases' forms, nested ones included.
TEST_F(StandInTest, AHostThatHasEndedIsNotWaitedFor)
{
    ACADSTART();
    ASSERT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isObject());
    // The remote object is taken before the host is quit, so serverGone can still be polled once
    // control is reset.
    const auto host = acadState().host.objectAs<bus::RemoteObject>();
    ASSERT_TRUE(host);
    attachControl()->call("Quit");
    control.reset();
    messages.clear();
    // Waiting until the client sees the server gone keeps the calls below from reaching a host
    // that is still shutting down.
    ASSERT_TRUE(bustest::waitFor([&] { return host->serverGone(); }));

    // With the fake clock installed, any pause a host call takes through the clock shows up in
    // clock.now(), which must stay below kHostRetryPause at the end.
    platform::FakeClock clock;
    const platform::ScopedClock installed(clock);
    for (const char *version : {"15.0", "14.01"}) {
        SCOPED_TRACE(version);
        // Setting the version selects which release's form each host call takes; "14.01" runs the
        // same calls in release 14 form.
        acadState().version = QString::fromLatin1(version);
        EXPECT_EQ(ACADGETPROPERTY(Symbol("CAPTION")), Value());
        EXPECT_EQ(ACADSETPROPERTY(Symbol("SUPPORTPATH"), QStringLiteral("/x")), Value());
        // The defaults on an ended host differ by call: an empty Value for properties and methods,
        // false for a variable, "?" for the map version, false for opening a drawing.
        EXPECT_EQ(ACADVAR(Symbol("ACADVER")), Value(false));
        EXPECT_EQ(ACADMETHOD(Symbol("LISTARX")), Value());
        ACADCMD(addon::kDrawingOpened);
        EXPECT_EQ(GETMAPVERSION(), QStringLiteral("?"));
        EXPECT_FALSE(ACADOPEN(home.path() + "/Plan 2.dwg"));
        EXPECT_FALSE(CHKOLEOPEN());
    }
    EXPECT_LT(clock.now(), kHostRetryPause) << "a host call waited for the ended host";
    EXPECT_TRUE(messages.entries().isEmpty());
}

// Setting Release to "14" on the host and the client's version to "14.01" sends both commands over
// DDE, while SUPPORTPATH still reads the same value the host holds.
TEST_F(StandInTest, Release14CommandsTravelOverDde)
{
    ACADSTART();
    attachControl();
    control->put("Release", "14");
    control->call("ClearJournal");
    acadState().version = QStringLiteral("14.01");
    ACADCMD(addon::kDrawingOpened);
    ACADCMD(addon::showObject("A7"));
    EXPECT_EQ(strings(control->get("Commands")), QStringList({addon::kDrawingOpened, addon::showObject("A7")}));
    EXPECT_EQ(strings(control->get("CommandChannels")), QStringList({"DDE", "DDE"}));
    EXPECT_EQ(ACADGETPROPERTY(Symbol("SUPPORTPATH")).toString(), control->get("SupportPath").toString());
}

// Opening a missing drawing creates the file and makes it active; after ACADNEW a second open of
// the same file returns false and the active name stays unchanged.
TEST_F(StandInTest, DrawingsAreCreatedAndOpened)
{
    ACADSTART();
    attachControl();
    const QString file = home.path() + "/Plan 1.dwg";
    EXPECT_TRUE(ACADOPEN(file));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(control->get("ActiveDocumentName"), Value(file));
    ACADNEW();
    EXPECT_FALSE(ACADOPEN(file));
    EXPECT_EQ(control->get("ActiveDocumentName"), Value(file));
    EXPECT_EQ(ACADMETHOD(Symbol("ZOOMEXTENTS")), Value());
}

}  // namespace

namespace {
// The map application class against the stand-in in release 14 mode, whose
// DDE service carries the AutoLISP texts.
TEST_F(StandInTest, MapApplicationStartsTheAddOnAndQueriesTheHost)
{
    // Registering again with release "14" replaces the fixture's release 15 registration, so the
    // map application starts a host whose commands travel over DDE.
    ASSERT_TRUE(cadhost::registerStandInHost(QStringLiteral(VANDREL_CADHOST), QStringLiteral("14")));
    MapApplicationOptions options;
    // The client waits 2000 ms for each answer, unlike the fixture's scaled host call timeout.
    options.client = bustest::clientOptions(2000);
    MAPAPPLICATION map(QStringLiteral("AutoCAD.Application"), QStringLiteral("Plandora Vandrel"), {}, options);
    attachControl();
    ASSERT_TRUE(control);
    EXPECT_EQ(control->get("ActiveProfile").toString(), "Plandora Vandrel");
    EXPECT_EQ(map.AKTPROFIL(), "Plandora Vandrel");
    const QStringList started = strings(control->get("Commands"));
    // Each startup text ends in a space; the failure message lists every command the host
    // received.
    EXPECT_TRUE(started.contains("(load \"start\") ")) << started.join(" | ").toStdString();
    EXPECT_TRUE(started.contains("(s::startup) "));
    EXPECT_EQ(strings(control->get("CommandChannels")).value(0), "DDE");

    control->put("MapVersion", "3.0");
    control->call("SetVariable", {Value("USERS1"), Value("saved \"x\"")});
    // MAPVERSION reads the version set on the host, and USERS1, holding quotes, must read back
    // unchanged afterwards.
    EXPECT_EQ(map.MAPVERSION(), "3.0");
    EXPECT_EQ(control->call("Variable", {Value("USERS1")}).toString(), "saved \"x\"");

    control->call("ClearJournal");
    // The journal is cleared just before SHOW, so its window entry can only come from this call.
    map.SHOW();
    EXPECT_TRUE(strings(control->get("Journal")).join("|").contains("Fenster anzeigen"))
        << strings(control->get("Journal")).join("|").toStdString();

    map.LOADARX("dunmark");
    // ISARX is true only for the module loaded by name, so "imagefit" stays false.
    EXPECT_TRUE(map.ISARX("dunmark"));
    EXPECT_FALSE(map.ISARX("imagefit"));
    map.QUIT();
    // QUIT has ended the host, so the reference is dropped and TearDown sends no Quit to it.
    control.reset();  // the stand-in has ended
}
}  // namespace
