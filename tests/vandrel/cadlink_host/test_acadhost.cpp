// The CAD host functions against the stand-in host's objects in-process, with
// the fake clock: retry rules, release forms, start and set-up, drawings and
// the add-on version query.

#include "fakehost.h"

#include "outside/vexastd/inifilespec.h"
#include "platform/core/messages.h"
#include "tests/platform/bus/bustest.h"
#include "vandrel/cadlink/acadstart.h"
#include "vandrel/cadlink/addoncommands.h"
#include "vexaclas/core/globals.h"
#include "vexaclas/core/registry.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace vandrel;
using fakehost::Step;
using platform::Symbol;
using platform::Value;
using std::chrono::milliseconds;

// Replaces every host service with a lambda that records what it was asked and answers from the
// current host state. The shared script governs every host object handed out.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.clock = &clock;
        // The host is started before the services are installed, so acadState().host is already
        // set when a test begins.
        startHost(QStringLiteral("15"));
        AcadServices s;
        s.getActiveObject = [this](const QString &progId) {
            progIds.append(progId);
            // With running false, asking for the running object fails. Tests use this to stand for
            // a host that is not running.
            if (!running)
                throw HostError(kAutomationClientSubsystem, QStringLiteral("Kein laufendes Objekt"));
            return hostValue();
        };
        s.createObject = [this](const QString &progId) {
            progIds.append(progId);
            if (!canCreate)
                throw HostError(kAutomationClientSubsystem, QStringLiteral("Server nicht startbar"));
            ++created;
            // Each create makes a fresh host state of the current release, and a test can count
            // the creations.
            startHost(release);
            return hostValue();
        };
        s.openDde = [this](const QString &service) -> std::unique_ptr<HostDdeConversation> {
            services.append(service);
            // Every DDE open makes a new conversation, which counts itself in conversations.
            return std::make_unique<fakehost::Conversation>(*state, script, conversations);
        };
        s.findWindow = [this](const QString &title) -> quintptr {
            windowSearches.append(title);
            // Window handle 7 is found only when the title equals the current caption.
            return title == state->caption ? 7 : 0;
        };
        s.showMaximized = [this](quintptr w) { shown.append(qint64(w)); };
        s.setForeground = [this](quintptr w) { foreground.append(qint64(w)); };
        s.log = [this](const QString &line) { logLines.append(line); };
        setAcadServices(std::move(s));
    }

    void TearDown() override
    {
        // The global host state and services are reset so that the next test starts without this
        // test's host.
        acadState() = AcadState();
        setAcadServices(defaultAcadServices());
        vexaclas::AxitGlobal();
    }

    void startHost(const QString &rel)
    {
        release = rel;
        // Replaced states stay alive, so a test can read a previous host's journal (the restart
        // test reads previousStates.back()).
        previousStates.push_back(std::move(state));
        state = std::make_unique<cadhost::HostState>(rel);
        application = std::make_shared<cadhost::Application>(*state);
        running = true;
        // A host that is asked to quit stops counting as running, so the next getActiveObject call
        // fails.
        QObject::connect(state.get(), &cadhost::HostState::quitRequested, [this] { running = false; });
        acadState().host = hostValue();
        // Release "14" gives the version "14.01"; any other release gives "15.0".
        acadState().version = rel == QLatin1String("14") ? QStringLiteral("14.01") : QStringLiteral("15.0");
    }
    // Each call makes a new proxy over the current application, and they all share the one script.
    Value hostValue() { return Value(std::make_shared<fakehost::Proxy>(application, script)); }
    // No host object: every call must give up at its first failure. Each
    // clock read lets a millisecond pass, so that a call that retried at once
    // would still end; a retry with its pause would let kHostRetryPause pass.
    void noHost()
    {
        acadState().host = Value();
        clock.setStepPerRead(milliseconds(1));
    }
    QStringList journalWith(const QString &part) const { return state->journalEntries().filter(part); }

    bustest::TemporaryRegistry registry;
    platform::FakeClock clock;
    // Declared after clock, so it is built after the clock exists and destroyed before it.
    platform::ScopedClock scopedClock{clock};
    platform::RecordingMessages messages;
    fakehost::Script script;
    QString release;
    std::vector<std::unique_ptr<cadhost::HostState>> previousStates;
    std::unique_ptr<cadhost::HostState> state;
    // Declared after state and previousStates, so it is destroyed before the host states.
    std::shared_ptr<cadhost::Application> application;
    bool running = true;
    bool canCreate = true;
    int created = 0;
    int conversations = 0;
    QStringList progIds, services, windowSearches, logLines;
    QList<qint64> shown, foreground;
};

// --- guarded calls -------------------------------------------------------

TEST_F(HostTest, GuardedCallRetriesWithinSixtySecondsOfItsStart)
{
    // One scenario: the number of failing attempts and their durations, with the result and the
    // number of caption calls expected.
    struct Case {
        const char *what;
        std::vector<int> failAfterMs;  // each attempt lets this much time pass, then fails
        bool expectValue;
        int expectCalls;
    };
    const Case cases[] = {
        // Each failure is followed by the 100 ms pause: fails at 10, 20.1, ...,
        // 50.4 s and at 60.5 s, where it gives up.
        {"fails forever", std::vector<int>(20, 10000), false, 6},
        {"succeeds after failing at 59.9 s", {59900}, true, 2},
        {"fails at exactly 60.00 s and is tried again", {60000}, true, 2},
        {"fails at 60.01 s and gives up", {60010}, false, 1},
        {"fails at 30 s and 60 s, then succeeds", {30000, 29900}, true, 3},
    };
    // Example for the last case: the first attempt fails at 30.0 s and the pause moves to 30.1 s.
    // The second fails after 29.9 s at exactly 60.0 s, which is still within the limit, so a third
    // attempt succeeds, giving 3 calls.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Steps and counts are cleared for each case, but the clock is not. Each case depends only
        // on its own call's start time.
        script.steps.clear();
        script.calls.clear();
        for (int ms : c.failAfterMs)
            script.add(QStringLiteral("Caption"), Step{ms, true});
        // The step queued under "Caption" matches this read because Script keys are upper-cased.
        const Value caption = ACADGETPROPERTY(Symbol("CAPTION"));
        EXPECT_EQ(caption, c.expectValue ? Value(QStringLiteral("AutoCAD Map")) : Value());
        EXPECT_EQ(script.calls.value(QStringLiteral("CAPTION")), c.expectCalls);
    }
}

TEST_F(HostTest, NestedGuardedCallsKeepTheirOwnStart)
{
    // USERS1 is preset so that the restore command can be checked against "abc".
    state->setVariable(QStringLiteral("USERS1"), QStringLiteral("abc"));
    // The first read of USERS1 takes 50 s; then the command's SendCommand fails
    // at 80 s and, after the pause, at 110 s (30 and 60 s after ACADCMD began)
    // and is still retried, although GETMAPVERSION began more than 60 s before.
    script.add(QStringLiteral("GetVariable"), Step{50000, false});
    script.add(QStringLiteral("SendCommand"), Step{30000, true});
    script.add(QStringLiteral("SendCommand"), Step{29900, true});
    EXPECT_EQ(GETMAPVERSION(), QStringLiteral("4.5"));
    // The query comes first and the restore of USERS1 second. The restore still reached the host
    // after its two failures.
    EXPECT_EQ(state->commands(), QStringList({addon::kMapVersionQuery, addon::restoreUsers1("abc")}));
}

TEST_F(HostTest, CommandAfterASlowCaptionReadIsTriedOnceMore)
{
    // The caption read fails at 50 s and 100 s and gives up; the command's own
    // attempts counted from ACADCMD's start are then past 60 s: one attempt.
    script.add(QStringLiteral("Caption"), Step{50000, true}, 2);
    script.add(QStringLiteral("SendCommand"), Step{0, true});
    ACADCMD(QStringLiteral("pd "));
    EXPECT_EQ(script.calls.value(QStringLiteral("SENDCOMMAND")), 1);
    // The caption read gave up, so no caption was remembered for later fallback.
    EXPECT_TRUE(acadState().lastCaption.isNil());
    // The single failed attempt left no command in the host.
    EXPECT_TRUE(state->commands().isEmpty());
}

TEST_F(HostTest, WithoutHostObjectCallsGiveUpAtOnceWithTheirDefaults)
{
    noHost();
    const auto before = clock.now();
    int attempts = 0;
    // The second argument is what guardedCall gives back when it gives up.
    const Value giveUp = QStringLiteral("aufgegeben");
    EXPECT_EQ(guardedCall([&]() -> Value { ++attempts; throw std::runtime_error("kein Host"); }, giveUp), giveUp);
    EXPECT_EQ(attempts, 1);
    // A body that needs no host still runs and gives its value.
    EXPECT_EQ(guardedCall([&]() -> Value { return 5; }, giveUp), Value(5));

    EXPECT_EQ(ACADSETPROPERTY(Symbol("VISIBLE"), false), Value());
    EXPECT_EQ(ACADGETPROPERTY(Symbol("CAPTION")), Value());
    // The variable read gives false where the other calls give nil.
    EXPECT_EQ(ACADVAR(Symbol("ACADVER")), Value(false));
    EXPECT_EQ(ACADMETHOD(Symbol("LISTARX")), Value());
    EXPECT_EQ(GETMAPVERSION(), QStringLiteral("?"));
    EXPECT_EQ(ACADHANDLE(), quintptr(0));
    ACADCMD(QStringLiteral("pd "));
    EXPECT_FALSE(ACADOPEN(QStringLiteral("/nicht/da.dwg")));
    // Release 14 sends by DDE, which needs no host object; a failing
    // conversation still gives up at once.
    acadState().version = QStringLiteral("14.01");
    // Far more failures are queued than any retry could use up, so a count of 1 shows there was no
    // retry.
    script.add(QStringLiteral("Execute"), Step{0, true}, 1000);
    ACADCMD(QStringLiteral("pd "));
    EXPECT_EQ(script.calls.value(QStringLiteral("EXECUTE")), 1);
    // The whole sequence took less than one pause, so no call waited between attempts.
    EXPECT_LT(clock.now() - before, kHostRetryPause);
    // An empty journal shows that no member of the host was reached.
    EXPECT_TRUE(state->journalEntries().isEmpty());
}

TEST_F(HostTest, FailingAttemptsAreSpacedOnTheClockUntilTheLimit)
{
    struct Case {
        const char *what;
        int failures;  // attempts that fail before one succeeds
        bool expectValue;
        int expectAttempts;
    };
    // The bodies take no clock time, so attempts fall every 0.1 s. Attempts at 0 to 60.0 s make
    // 601. For "fails forever", the 602nd, at 60.1 s, fails past the limit, and the call gives up
    // with false. With 300 failures, the 301st attempt, at 30.0 s, succeeds.
    const Case cases[] = {
        // Attempts at 0, 0.1, ..., 60.0 s fail and are tried again; the one at
        // 60.1 s fails after the limit.
        {"fails forever", 1000000, false, 602},
        {"fails for 30 s, then succeeds", 300, true, 301},
        {"fails until 60.0 s, then succeeds", 601, true, 602},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<milliseconds> times;
        const Value result = guardedCall(
            [&]() -> Value {
                times.push_back(clock.now());
                if (int(times.size()) <= c.failures)
                    throw HostError(kHostSubsystem, QStringLiteral("beschäftigt"));
                return QStringLiteral("Wert");
            },
            false);
        EXPECT_EQ(result, c.expectValue ? Value(QStringLiteral("Wert")) : Value(false));
        ASSERT_EQ(int(times.size()), c.expectAttempts);
        // Each gap equals exactly one pause, because the body itself lets no time pass.
        for (size_t i = 1; i < times.size(); ++i)
            ASSERT_EQ(times[i] - times[i - 1], kHostRetryPause) << "attempt " << i;
    }
}

TEST_F(HostTest, EventsRunBetweenAttemptsWithoutNesting)
{
    bustest::app();
    QStringList order;
    QObject receiver;
    const auto failing = [&](const QString &name, int failures) {
        // Each guarded call gets its own failure counter n, so the outer and nested calls count
        // separately.
        return guardedCall([&order, name, failures, n = 0]() mutable -> Value {
            order << name;
            if (++n <= failures)
                throw HostError(kHostSubsystem, QStringLiteral("beschäftigt"));
            return true;
        });
    };
    // A timer due now starts another guarded call while the first one waits.
    // What that handler posts must not run inside the nested call's pauses;
    // it runs in the outer call's next pause (the nested call used up the
    // current one's time).
    QTimer::singleShot(0, &receiver, [&] {
        order << "timer";
        QMetaObject::invokeMethod(&receiver, [&] { order << "posted"; }, Qt::QueuedConnection);
        failing("nested", 2);
        order << "nested done";
    });
    EXPECT_EQ(failing("outer", 2), Value(true));
    // The outer call's first attempt fails, and its pause runs the timer. The nested call makes
    // three attempts and returns, and the outer call's second attempt follows at once. Only the
    // next outer pause runs the posted call, and then the third outer attempt succeeds.
    EXPECT_EQ(order.join(' '), "outer timer nested nested nested nested done outer posted outer");
}

// --- release forms ---------------------------------------------------------

TEST_F(HostTest, PropertiesFollowTheReleaseTable)
{
    struct Case {
        const char *release;
        const char *property;
        const char *journalled;  // member that must have been called; empty: no host call
        Value expect;
    };
    // With an empty release, the release-dependent properties give nil and make no host call.
    // CAPTION and VISIBLE are read whatever the release. Release 14 gives an empty string for the
    // printer style sheet path, again without a call.
    const Case cases[] = {
        {"14", "SUPPORTPATH", "Preferences.SupportPath get", QStringLiteral("/opt/cadhost/support")},
        {"15", "SUPPORTPATH", "Files.SupportPath get", QStringLiteral("/opt/cadhost/support")},
        {"", "SUPPORTPATH", "", Value()},
        {"14", "PRINTERSTYLESHEETPATH", "", QString()},
        {"15", "PRINTERSTYLESHEETPATH", "Files.PrinterStyleSheetPath get", QString()},
        {"", "PRINTERSTYLESHEETPATH", "", Value()},
        {"14", "ACTIVEPROFILE", "Preferences.ActiveProfile get", QStringLiteral("<<Unbenanntes Profil>>")},
        {"15", "ACTIVEPROFILE", "Profiles.ActiveProfile get", QStringLiteral("<<Unbenanntes Profil>>")},
        {"", "ACTIVEPROFILE", "", Value()},
        {"", "CAPTION", "Application.Caption get", QStringLiteral("AutoCAD Map")},
        {"", "VISIBLE", "Application.Visible get", true},
        {"15", "UNKNOWN", "", Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.release, c.property).toStdString());
        // A fresh host for each case gives each case an empty journal. An empty release still runs
        // against release-15 objects.
        startHost(QString::fromLatin1(c.release).isEmpty() ? QStringLiteral("15") : QString::fromLatin1(c.release));
        // This overrides the version set by startHost, so the release table is looked up with the
        // raw release text.
        acadState().version = QString::fromLatin1(c.release);
        EXPECT_EQ(ACADGETPROPERTY(Symbol(c.property)), c.expect);
        if (*c.journalled)
            EXPECT_EQ(journalWith(QString::fromLatin1(c.journalled)).size(), 1);
        else
            EXPECT_TRUE(state->journalEntries().isEmpty()) << state->journalEntries().join('|').toStdString();
    }
}

TEST_F(HostTest, SettingPropertiesFollowsTheReleaseTable)
{
    for (const char *rel : {"14", "15"}) {
        SCOPED_TRACE(rel);
        startHost(QString::fromLatin1(rel));
        ACADSETPROPERTY(Symbol("SUPPORTPATH"), QStringLiteral("/a;/b"));
        EXPECT_EQ(state->supportPath(), QStringLiteral("/a;/b"));
        ACADSETPROPERTY(Symbol("PRINTERSTYLESHEETPATH"), QStringLiteral("/usr/styles"));
        // Release 14 has no printer style sheet path, so the write leaves it empty.
        EXPECT_EQ(state->printerStyleSheetPath(), rel == QByteArray("15") ? QStringLiteral("/usr/styles") : QString());
        ACADSETPROPERTY(Symbol("VISIBLE"), false);
        EXPECT_FALSE(state->visible);
    }
    startHost(QStringLiteral("15"));
    // An unknown version such as "13" writes nothing to the host.
    acadState().version = QStringLiteral("13");
    ACADSETPROPERTY(Symbol("SUPPORTPATH"), QStringLiteral("/x"));
    EXPECT_TRUE(state->journalEntries().isEmpty());
}

TEST_F(HostTest, VisibleIsTrueOnlyForMinusOne)
{
    const Value values[] = {-1, 1, 0, true, QStringLiteral("-1")};
    for (const Value &v : values) {
        // Gives ACADGETPROPERTY a host whose Visible returns each value in turn, without going
        // through the host state.
        struct Holder : platform::bus::AutomationObject {
            Symbol className() const override { return Symbol("APP"); }
        };
        auto holder = std::make_shared<Holder>();
        holder->addProperty(QStringLiteral("Visible"), [v] { return v; });
        acadState().host = Value(holder);
        // The expectation is true only when v is numeric and equal to -1, which holds only for the
        // first value. true, 1, 0 and the string "-1" expect false.
        EXPECT_EQ(ACADGETPROPERTY(Symbol("VISIBLE")), Value(v == Value(-1) && v.isNumeric())) << v.debugString().toStdString();
    }
}

TEST_F(HostTest, UnloadArxUnloadsOnlyListedNames)
{
    state->loadedArx = {QStringLiteral("DUNMARK.ARX"), QStringLiteral("IMAGEFIT.ARX.BAK"), QStringLiteral("MAP.ARX")};
    ACADUNLOADARX({QStringLiteral("dunmark"), QStringLiteral("imagefit"), QStringLiteral("map.arx"),
                   QStringLiteral("absent")});
    // "dunmark" and "map.arx" both match loaded names, so two unloads are made. "imagefit" does
    // not match the name with the .BAK ending, and "absent" makes no call.
    EXPECT_EQ(state->loadedArx, QStringList({QStringLiteral("IMAGEFIT.ARX.BAK")}));
    EXPECT_EQ(journalWith(QStringLiteral("UnloadArx")).size(), 2);
}

TEST_F(HostTest, OpenOnRelease2000ActivatesOnlyTheSameFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    const QString a = dir.path() + "/a/Plan.dwg", b = dir.path() + "/b/Plan.dwg";
    ASSERT_TRUE(cadhost::writeDrawing(a, "15", "Plan.dwg") && cadhost::writeDrawing(b, "15", "Plan.dwg"));
    ACADMETHOD(Symbol("OPEN"), Value::array({a}));
    // The new host already has one document, so a single open gives two.
    ASSERT_EQ(application->documents().size(), 2u);
    // Same name from another folder: opened, not the other one activated.
    ACADMETHOD(Symbol("OPEN"), Value::array({b}));
    ASSERT_EQ(application->documents().size(), 3u);
    EXPECT_EQ(application->activeDocument()->fullName, b);
    // The same path in other case: the open document is activated.
    ACADMETHOD(Symbol("OPEN"), Value::array({dir.path() + "/A/PLAN.DWG"}));
    EXPECT_EQ(application->documents().size(), 3u);
    EXPECT_EQ(application->activeDocument()->fullName, a);
    // Release 14: the active document opens the file.
    startHost(QStringLiteral("14"));
    ACADMETHOD(Symbol("OPEN"), Value::array({b}));
    EXPECT_EQ(journalWith(QStringLiteral("Document.Open call")).size(), 1);
    EXPECT_EQ(application->activeDocument()->fullName, b);
}

TEST_F(HostTest, HandleWithoutCaptionIsNullAndShowsNothing)
{
    // A 70 s failing attempt ends past the 60 s limit, so the read gives up after one try.
    script.add(QStringLiteral("Caption"), Step{70000, true});
    EXPECT_EQ(ACADHANDLE(), quintptr(0));
    // The first step was used up by ACADHANDLE, so the show needs a step of its own.
    script.add(QStringLiteral("Caption"), Step{70000, true});
    ACADSHOW();
    EXPECT_TRUE(windowSearches.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    // With a caption: found, shown maximised and brought to the front.
    ACADSHOW();
    EXPECT_EQ(windowSearches, QStringList({QStringLiteral("AutoCAD Map")}));
    EXPECT_EQ(shown, QList<qint64>({7}));
    EXPECT_EQ(foreground, QList<qint64>({7}));
    // A failing read falls back on the caption the last command remembered.
    ACADCMD(QStringLiteral("pd "));
    script.add(QStringLiteral("Caption"), Step{70000, true});
    EXPECT_EQ(ACADHANDLE(), quintptr(7));
}

TEST_F(HostTest, OleErrorHandsErrorsOnByTheirSubsystem)
{
    bool standardCalled = false;
    // Records whether the standard error handler was reached.
    vexaclas::SetGlobal(Symbol("BSTDERROR"), Value::block([&](const std::vector<Value> &) {
                            standardCalled = true;
                            return Value();
                        }));
    // Client-subsystem errors are rethrown without any message.
    EXPECT_THROW(OLEERROR(HostError(kAutomationClientSubsystem, "weg")), HostError);
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_THROW(OLEERROR(HostError(kHostSubsystem, "Ungültige Eingabe")), HostError);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Systemmeldung"));
    EXPECT_EQ(messages.entries()[0].text, QStringLiteral("Ungültige Eingabe"));
    EXPECT_EQ(messages.beeps(), 0);
    EXPECT_FALSE(standardCalled);
    // An error from any other subsystem beeps, goes to BSTDERROR and gives nil instead of
    // throwing.
    EXPECT_EQ(OLEERROR(HostError(QStringLiteral("DBFCDX"), "kaputt")), Value());
    EXPECT_EQ(messages.beeps(), 1);
    EXPECT_TRUE(standardCalled);
}

TEST_F(HostTest, ChkOleOpenAsksForTheRunningObjectOnly)
{
    QTemporaryDir dir;
    QFile f(dir.path() + "/Plandora.INI");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // ACADVERSION=15 in the INI decides the program id asked for below.
    f.write("[System]\r\nACADVERSION=15\r\n");
    f.close();
    vexaclas::SetGlobal(Symbol("OINI"), Value(std::make_shared<outside::vexastd::IniFileSpec>(f.fileName())));
    EXPECT_TRUE(CHKOLEOPEN());
    running = false;
    EXPECT_FALSE(CHKOLEOPEN());
    EXPECT_EQ(progIds, QStringList({"AutoCAD.Application.15", "AutoCAD.Application.15"}));
    // Neither check tried to start a host.
    EXPECT_EQ(created, 0);
}

// --- command transport -------------------------------------------------------

TEST_F(HostTest, CommandsTravelUnchangedByRelease)
{
    // Holds quotes and backslashes, to show that the command reaches the host unchanged.
    const QString text = QStringLiteral("(princ \"a\\\\b \\\"c\\\"\") ");
    ACADCMD(addon::kMenuInit);
    ACADCMD(text);
    EXPECT_EQ(state->commands(), QStringList({addon::kMenuInit, text}));
    EXPECT_EQ(state->commandChannels(), QStringList({"SendCommand", "SendCommand"}));
    EXPECT_EQ(acadState().lastCaption, Value(QStringLiteral("AutoCAD Map")));
    // Release 15 sends through SendCommand and opens no DDE conversation.
    EXPECT_EQ(conversations, 0);

    startHost(QStringLiteral("14"));
    // Both failures come within the first command, which retries and then succeeds, so the second
    // command runs without a failure.
    script.add(QStringLiteral("Execute"), Step{1000, true}, 2);  // retried in the same call
    ACADCMD(QStringLiteral("pd "));
    ACADCMD(addon::kMenuInit);
    EXPECT_EQ(state->commands(), QStringList({"pd ", addon::kMenuInit}));
    EXPECT_EQ(state->commandChannels(), QStringList({"DDE", "DDE"}));
    // One conversation is opened for each command.
    EXPECT_EQ(conversations, 2);
    EXPECT_EQ(services.value(0), QStringLiteral("autocad.r14.dde"));

    startHost(QStringLiteral("15"));
    // With an unknown version no command is sent, and only the caption is read.
    acadState().version = QStringLiteral("12.0");
    ACADCMD(QStringLiteral("pd "));
    EXPECT_TRUE(state->commands().isEmpty());
    EXPECT_EQ(journalWith(QStringLiteral("Application.Caption get")).size(), 1);
}

// --- start and set-up ----------------------------------------------------------

class StartTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // Starts with no host attached and no host running, so ACADSTART must attach or create one
        // itself.
        acadState() = AcadState();
        running = false;
        QDir(home.path()).mkpath("ZOD");
        zod = home.path() + "/ZOD/";
        // The INI file is written into this folder, so ACADSTART reads it from there.
        vexaclas::SetGlobal(Symbol("CDBKPATH"), zod);
        writeIni("[System]\r\n");
    }
    void writeIni(const QByteArray &text)
    {
        QFile f(zod + "Plandora.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // The INI is read again after each write and published as the OINI global.
        ini = std::make_shared<outside::vexastd::IniFileSpec>(zod + "Plandora.INI");
        vexaclas::SetGlobal(Symbol("OINI"), Value(ini));
    }
    QString entry(const char *folder) const { return home.path() + "/" + folder; }
    QString allEntries() const
    {
        // The five folders beside home in this order, each followed by ";". This is the text the
        // support path is expected to begin with.
        return entry("SYS") + ";" + entry("PRG") + ";" + entry("GFK") + ";" + entry("USR") + ";" + entry("MNU") + ";";
    }

    QTemporaryDir home;
    QString zod;
    std::shared_ptr<outside::vexastd::IniFileSpec> ini;
};

TEST_F(StartTest, ProfileNameByPrecedence)
{
    struct Case {
        const char *registryValue;
        const char *iniValue;
        const char *expect;
    };
    const Case cases[] = {
        {"Reg-Profil", "Ini-Profil", "Reg-Profil"},
        {"", "Ini-Profil", "Ini-Profil"},
        {"", "", "Plandora Vandrel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expect);
        vexaclas::RegistryCUWrite("SOFTWARE\\Norvane\\Vandrel2000\\Extras", "ACAD-Profil", c.registryValue);
        // LoadMap=0 lets ACADSTART log the profile without attaching a host, and noHost keeps it
        // from waiting.
        writeIni(QByteArray("[System]\r\nLoadMap=0\r\n[ACAD]\r\nProfil=") + c.iniValue + "\r\n");
        logLines.clear();
        noHost();
        ACADSTART();
        EXPECT_TRUE(logLines.contains(QStringLiteral("Aktuelles AutoCAD-Profil (vor AutoCAD-Start): ") + c.expect))
            << logLines.join('|').toStdString();
    }
}

TEST_F(StartTest, LoadMapZeroAttachesNothing)
{
    writeIni("[System]\r\nLoadMap=0\r\n");
    noHost();
    const auto before = clock.now();
    ACADSTART();
    EXPECT_LT(clock.now() - before, kHostRetryPause);  // nothing waited for a host
    EXPECT_TRUE(progIds.isEmpty());
    // No host object was published.
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isNil());
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(StartTest, Release2000AttachSetsProfileAndSupportPathAndLoadsTheAddOn)
{
    writeIni("[System]\r\nACADVERSION=15\r\n");
    startHost(QStringLiteral("15"));
    // Clears the attachment made by startHost, so ACADSTART must find the running host through
    // getActiveObject.
    acadState() = AcadState();
    ACADSTART();
    EXPECT_EQ(progIds.value(0), QStringLiteral("AutoCAD.Application.15"));
    // The host was running, so it was attached, not created.
    EXPECT_EQ(created, 0);
    EXPECT_EQ(CACADVERSION(), QStringLiteral("15.0"));
    EXPECT_EQ(state->activeProfile(), QStringLiteral("Plandora Vandrel"));
    EXPECT_EQ(journalWith(QStringLiteral("Profiles.CopyProfile")).size(), 1);
    // The missing entries are put in front of the existing path.
    EXPECT_EQ(state->supportPath(), allEntries() + "/opt/cadhost/support");
    // The printer style sheet path is set to the USR folder.
    EXPECT_EQ(state->printerStyleSheetPath(), entry("USR"));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("AutoCAD Support-Pfad"));
    EXPECT_EQ(messages.entries()[0].text,
              "Der eingestellte AutoCAD-Supportpfad muß um den Eintrag\r\n" + entry("SYS") + ";\r\n" + entry("PRG") +
                  ";\r\n" + entry("GFK") + ";\r\n" + entry("USR") + ";\r\n" + entry("MNU") +
                  ";\r\nerweitert werden!\r\n\r\nIch nehme diese Änderung jetzt vor!");
    EXPECT_EQ(state->commands(), QStringList({addon::kLoadAddOn, addon::kMenuInit}));
    // The host is left invisible after the set-up.
    EXPECT_FALSE(state->visible);
    EXPECT_TRUE(state->menuInitialised);
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isObject());
    // A second start finds the profile listed: nothing copied, no box.
    messages.clear();
    // Clears the journal, so the check below covers only the second start.
    state->clearJournal();
    ACADSTART();
    EXPECT_TRUE(journalWith(QStringLiteral("CopyProfile")).isEmpty());
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(StartTest, ProfilePresettingWritesStandardOnlyForAListedProfile)
{
    const QString key = "Software\\Autodesk\\AutoCAD\\R15.0\\ACAD-1:407\\Profiles";
    // Creates the listed profile the default should point to.
    vexaclas::Class_HKCU().CreateKey(key + "\\Plandora Vandrel 2000");
    writeIni("[System]\r\nLoadMap=0\r\n");
    noHost();
    ACADSTART();
    EXPECT_EQ(vexaclas::Class_HKCU().GetString(key, "(Standard)"), QStringLiteral("Plandora Vandrel"));
    // Without a release-2000 installation nothing is written.
    vexaclas::Class_HKLM().WriteString("Software\\Autodesk\\AutoCAD\\R15.0", "CurVer", "");
    vexaclas::Class_HKCU().WriteString(key, "(Standard)", "x");
    ACADSTART();
    EXPECT_EQ(vexaclas::Class_HKCU().GetString(key, "(Standard)"), QStringLiteral("x"));
}

TEST_F(StartTest, SupportPathCases)
{
    startHost(QStringLiteral("15"));
    const QString sys = home.path() + "/SYS/";
    struct Case {
        const char *what;
        QString before;
        bool terrain;
        bool expectComplete;
        QString expectAfter;
    };
    QDir(home.path()).mkpath("DGM");
    const QString dgmFile = home.path() + "/DGM/DUNMARK.ARX";
    const QString lower = allEntries().toLower();
    // The order matters, because the terrain case creates a file that stays for the later checks.
    // A lower-cased path still counts as complete. With the terrain module present, the DGM entry
    // goes in front, the path counts as incomplete, and a box is shown.
    const Case cases[] = {
        {"complete", allEntries() + "/x", false, true, allEntries() + "/x"},
        {"other letter case", lower, false, true, lower},
        {"terrain module installed", allEntries(), true, false, entry("DGM") + ";" + allEntries()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.terrain)
            QFile(dgmFile).open(QIODevice::WriteOnly);
        state->setSupportPath(c.before);
        messages.clear();
        EXPECT_EQ(CHKACADSUPPORTPATH(sys, "Plandora Vandrel"), c.expectComplete);
        EXPECT_EQ(state->supportPath(), c.expectAfter);
        EXPECT_EQ(messages.entries().size(), c.expectComplete ? 0 : 1);
    }
    // "SYS" also as a parent folder: only the last folder names the entry,
    // and every entry is added once.
    state->setSupportPath("");
    messages.clear();
    CHKACADSUPPORTPATH("/data/SYS/plan/SYS/", "x");
    EXPECT_EQ(state->supportPath(), "/data/SYS/plan/SYS;/data/SYS/plan/PRG;/data/SYS/plan/GFK;/data/SYS/plan/USR;"
                                    "/data/SYS/plan/MNU;");
    // The USR entry derived from the same folder also becomes the printer style sheet path.
    EXPECT_EQ(state->printerStyleSheetPath(), QStringLiteral("/data/SYS/plan/USR"));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries().front().text.count("/data/SYS/plan/SYS;"), 1);
}

TEST_F(StartTest, Release14RestartsOnceAfterAddingToTheSupportPath)
{
    startHost(QStringLiteral("14"));
    // The host must be created, since none is running.
    running = false;
    acadState() = AcadState();
    const auto before = clock.now();
    ACADSTART();
    EXPECT_EQ(created, 2);  // the first instance, then the one after the restart
    // The first instance was told to quit before the restart.
    EXPECT_EQ(previousStates.back()->journalEntries().filter("Beenden").size(), 1);
    QStringList captions;
    for (const auto &m : messages.entries())
        captions.append(m.caption);
    // Two boxes with different captions: the support-path notice and then a second one.
    EXPECT_EQ(captions, QStringList({"AutoCAD Support-Pfad", "AutoCAD Supportpfad"}));
    // The restart waited at least 5 s on the clock.
    EXPECT_GE(clock.now() - before, milliseconds(5000));
    EXPECT_EQ(state->commands(), QStringList({addon::kLoadAddOn, addon::kMenuInit}));
    // Release 14 loads the add-on and initialises the menu by DDE.
    EXPECT_EQ(state->commandChannels(), QStringList({"DDE", "DDE"}));
}

TEST_F(StartTest, RestartsAndVersionReadsAreBounded)
{
    // The support path is never taken: every pass restarts, up to the bound.
    startHost(QStringLiteral("14"));
    running = false;
    acadState() = AcadState();
    // Each clock read lets 1 s pass, so waits inside the start end quickly.
    clock.setStepPerRead(milliseconds(1000));
    // Every support-path write fails, so the path is never taken and each pass restarts.
    script.add(QStringLiteral("PUT SupportPath"), Step{0, true}, 100000);
    ACADSTART();
    // The first start plus one for each allowed restart.
    EXPECT_EQ(created, kMaxHostRestarts + 1);
    EXPECT_EQ(logLines.filter("Neustarts").size(), 1);

    // A host that never answers the version read.
    startHost(QStringLiteral("15"));
    // The host is running, so it is attached, not created.
    running = true;
    acadState() = AcadState();
    logLines.clear();
    script.steps.clear();
    // The version variable can never be read. Each read is logged until the bound, and the host
    // object is still published.
    script.add(QStringLiteral("GetVariable"), Step{0, true}, 100000);
    ACADSTART();
    EXPECT_EQ(logLines.filter("Lese AutoCAD-Version - Recovering").size(), kMaxVersionReads);
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isObject());
}

TEST_F(StartTest, HostThatCannotStartShowsTheBox)
{
    canCreate = false;
    noHost();
    const auto before = clock.now();
    ACADSTART();
    // A host that cannot start causes no wait, just the box.
    EXPECT_LT(clock.now() - before, kHostRetryPause);
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Start von AutoCAD"));
    EXPECT_TRUE(vexaclas::GetGlobal(Symbol("OACAD")).isNil());
}

// --- drawings ------------------------------------------------------------------

TEST_F(HostTest, NewDrawingByReleaseAndDocumentMode)
{
    ACADNEW();
    // Release 15 with no SDI setting adds a document through Documents.Add.
    EXPECT_EQ(journalWith("Documents.Add call").size(), 1);
    state->setVariable("SDI", 1);
    ACADNEW("/t.dwt");
    // With SDI=1, the active document's New is called with the template.
    EXPECT_EQ(journalWith("Document.New call \"/t.dwt\"").size(), 1);
    startHost(QStringLiteral("14"));
    ACADNEW();
    // Release 14 calls New with an empty template name.
    EXPECT_EQ(journalWith("Document.New call \"\"").size(), 1);
    // Each of the three new drawings so far brought the window to the front.
    EXPECT_EQ(shown.size(), 3);  // brought to the front each time
    startHost(QStringLiteral("15"));
    acadState().version = "12";
    ACADNEW();
    EXPECT_TRUE(journalWith("New").isEmpty());
    EXPECT_TRUE(journalWith("Add").isEmpty());
    // An unknown version creates nothing, but the window is still brought to the front.
    EXPECT_EQ(shown.size(), 4);
}

TEST_F(HostTest, OpenDrawingCases)
{
    QTemporaryDir dir;
    const QString existing = dir.path() + "/alt.dwg", missing = dir.path() + "/neu.dwg";
    ASSERT_TRUE(cadhost::writeDrawing(existing, "15", "alt.dwg"));
    state->visible = false;
    // An existing file is opened and activated, the host is made visible, and ACADOPEN returns
    // false.
    EXPECT_FALSE(ACADOPEN(existing));
    EXPECT_TRUE(state->visible);
    EXPECT_EQ(application->activeDocument()->fullName, existing);

    // A missing file gives a new drawing saved under that name, and ACADOPEN returns true.
    EXPECT_TRUE(ACADOPEN(missing));
    EXPECT_TRUE(QFile::exists(missing));
    QFile f(missing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("AC1015"));

    // The new drawing cannot be created: nothing is saved, no success.
    const QString other = dir.path() + "/anders.dwg";
    // The document add fails past the limit, so no drawing is created.
    script.add("Add", Step{70000, true});
    EXPECT_FALSE(ACADOPEN(other));
    EXPECT_FALSE(QFile::exists(other));
    // The only SaveAs is the one for the missing file above.
    EXPECT_EQ(journalWith("SaveAs").size(), 1);  // only the earlier one
}

// --- add-on version ------------------------------------------------------------

TEST_F(HostTest, MapVersionQueryRestoresUsers1Exactly)
{
    // Quotes, backslashes and parentheses check that the restore text is escaped, so the old value
    // comes back exactly.
    const QString values[] = {"abc", "", "a\"b\\c) (command \"_quit\""};
    for (const QString &previous : values) {
        SCOPED_TRACE(previous.toStdString());
        state->clearJournal();
        state->setVariable("USERS1", previous);
        EXPECT_EQ(GETMAPVERSION(), QStringLiteral("4.5"));
        // The first command stores the add-on's version in USERS1 for reading, and the second puts
        // back the previous value.
        EXPECT_EQ(state->commands(), QStringList({"(setvar \"users1\" (map_version)) ", addon::restoreUsers1(previous)}));
        EXPECT_EQ(state->variable("USERS1"), Value(previous));
    }
    EXPECT_EQ(addon::restoreUsers1(""), QStringLiteral("(setvar \"users1\" \"\") "));
    EXPECT_EQ(addon::restoreUsers1("abc"), QStringLiteral("(setvar \"users1\" \"abc\") "));
}

TEST(AddOnCommands, TextsAndEscaping)
{
    EXPECT_EQ(addon::drawDesignation(1, "12345"), QStringLiteral("pd-fläche 12345 "));
    // White space and line breaks are dropped from the designation: "1 2\n3" becomes "123".
    EXPECT_EQ(addon::drawDesignation(2, "1 2\n3"), QStringLiteral("pd-markierung 123 "));
    EXPECT_EQ(addon::drawDesignation(3, "7"), QStringLiteral("pd-punkt 7 "));
    // Kind 0 has no command text.
    EXPECT_EQ(addon::drawDesignation(0, "7"), QString());
    EXPECT_EQ(addon::showObject("1A"), QStringLiteral("(C:OBJZEIG \"1A\") "));
    // A quote in the argument is escaped with a backslash.
    EXPECT_EQ(addon::showTemplateObject("x\"y"), QStringLiteral("(C:OBZEIG \"x\\\"y\") "));
    // Backslashes are doubled inside the quoted path.
    EXPECT_EQ(addon::mapAttach("/p/a\\b.dwg"), QStringLiteral("(PD_MapAttach \"/p/a\\\\b.dwg\") "));
}

}  // namespace
