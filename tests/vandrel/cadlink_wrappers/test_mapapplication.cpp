// The map application class against the in-test host: profile switch and
// add-on start, the DDE queries that borrow USERS1, ARX modules, and the
// bounds of its repetitions (on a fake clock).

#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "testhost.h"
#include "vandrel/cadlink/mapapplication.h"

using namespace vandrel;
using testhost::HostFixture;

namespace {

// These are the exact start commands sent over DDE, trailing blank included. The journal
// comparisons below match them character for character.
const QString kLoadStart = QStringLiteral("(load \"start\") ");
const QString kStartup = QStringLiteral("(s::startup) ");

// messages collects the boxes and beeps of the code under test. shown collects the titles SHOW
// passes to the window callback.
class MapApplicationTest : public HostFixture {
protected:
    MapApplicationOptions mapOptions()
    {
        MapApplicationOptions o;
        o.client = options;
        // The callback only records the title, so SHOW can be checked without a real window.
        o.showWindow = [this](const QString &title) { shown << title; };
        return o;
    }
    // The constructor already talks to the host, so each test reads the journal right after make.
    std::unique_ptr<MAPAPPLICATION> make(const QString &profile, const std::optional<QString> &group = {})
    {
        return std::make_unique<MAPAPPLICATION>(QStringLiteral("autocad.application"), profile, group, mapOptions());
    }

    platform::RecordingMessages messages;
    QStringList shown;
};

TEST_F(MapApplicationTest, ProfileSwitchAndAddOnStart)
{
    struct Case {
        const char *name;
        QString active;
        QString profile;
        std::optional<QString> group;
        QStringList journal;
    };
    const QString sarkil = QStringLiteral("(ARXLOAD \"sarkil\") ");
    // Each case gives the profile the host reports, the profile asked for, the menu group, and the
    // exact commands expected. When the host reports Alt but Vandrel is asked for, the assignment
    // is sent twice before the two start commands. The group vandrel-sarkil puts the ARX load
    // ahead of the start commands.
    const Case cases[] = {
        {"empty profile: unchanged, started at once", QStringLiteral("Alt"), QString(), QStringLiteral("Vandrel"),
         {kLoadStart, kStartup}},
        {"empty profile and group: nothing sent", QStringLiteral("Alt"), QString(), std::nullopt, {}},
        {"already active: set once more, started", QStringLiteral("Vandrel"), QStringLiteral("Vandrel"), std::nullopt,
         {QStringLiteral("ActiveProfile=Vandrel"), kLoadStart, kStartup}},
        {"other profile: started in the second pass", QStringLiteral("Alt"), QStringLiteral("Vandrel"), std::nullopt,
         {QStringLiteral("ActiveProfile=Vandrel"), QStringLiteral("ActiveProfile=Vandrel"), kLoadStart, kStartup}},
        {"SARKIL wins over VANDREL", QStringLiteral("P"), QStringLiteral("P"), QStringLiteral("vandrel-sarkil"),
         {QStringLiteral("ActiveProfile=P"), sarkil, kLoadStart, kStartup}},
        {"other group: nothing started", QStringLiteral("P"), QStringLiteral("P"), QStringLiteral("Planung"),
         {QStringLiteral("ActiveProfile=P")}},
    };
    for (const Case &c : cases) {
        // All cases share one host state, so the journal and the active profile are reset for each
        // case.
        state.journal.clear();
        state.activeProfile = c.active;
        const auto map = make(c.profile, c.group);
        EXPECT_EQ(state.journal, c.journal) << c.name;
        EXPECT_EQ(map->PROFIL(), c.profile) << c.name;
        // With an empty profile, AKTPROFIL reports what the host already had active, for example
        // Alt; otherwise it reports the profile asked for.
        EXPECT_EQ(map->AKTPROFIL(), c.profile.isEmpty() ? c.active : c.profile) << c.name;
        EXPECT_TRUE(map->OCOMSERVER()) << c.name;
    }
    EXPECT_TRUE(messages.entries().isEmpty());
}

TEST_F(MapApplicationTest, ErrorsOfTheHostDuringTheStart)
{
    // Errors of the automation client come back silently, the host's after a box.
    state.profileFailures = 2;
    // Two DispatchErrors in a row from the profile getter still lead to exactly one start and no
    // box.
    make(QStringLiteral("Vandrel"));
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(state.journal.count(kStartup), 1);

    state.journal.clear();
    state.profileFailures = 1;
    // One failure from this source ends in a warning carrying the exception's text, and the start
    // still goes on.
    state.failureSource = QStringLiteral("AutoCAD");
    make(QStringLiteral("Vandrel"));
    ASSERT_EQ(messages.entries().size(), 1);
    EXPECT_EQ(messages.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(messages.entries()[0].caption, QStringLiteral("Systemmeldung"));
    EXPECT_EQ(messages.entries()[0].text, QStringLiteral("Profil nicht lesbar"));
    EXPECT_EQ(state.journal.count(kStartup), 1);

    // Any other error beeps and goes on to the caller.
    state.profileFailures = 1;
    state.failureSource = QStringLiteral("Fremd");
    // Any other source is not absorbed: the exception reaches the test and exactly one beep is
    // recorded.
    EXPECT_THROW(make(QStringLiteral("Vandrel")), platform::bus::AutomationError);
    EXPECT_EQ(messages.beeps(), 1);
}

TEST_F(MapApplicationTest, RepetitionsEndAtTheLimit)
{
    platform::FakeClock clock;
    // Every read of the fake clock advances it by one second, so the repetitions run out after a
    // bounded number of reads instead of in real time.
    clock.setStepPerRead(std::chrono::seconds(1));
    platform::ScopedClock useClock(clock);

    // The host never reports the profile active: the start gives up.
    state.profileSwitches = false;
    const auto map = make(QStringLiteral("Vandrel"));
    EXPECT_FALSE(state.journal.contains(kStartup));
    // At least two assignments show the switch was tried more than once before the start gave up.
    EXPECT_GE(state.journal.count(QStringLiteral("ActiveProfile=Vandrel")), 2);

    // The host keeps failing.
    state.profileFailures = 1000000;
    state.journal.clear();
    make(QStringLiteral("Vandrel"));
    EXPECT_TRUE(state.journal.isEmpty());

    // No DDE service: EXECUTE and MAPVERSION give up.
    dde.reset();
    map->EXECUTE(QStringLiteral("(princ) "));
    EXPECT_EQ(map->MAPVERSION(), QString());
    EXPECT_FALSE(map->ISMENU(QStringLiteral("ACAD")));
}

TEST_F(MapApplicationTest, QueriesBorrowUsers1AndGiveItBack)
{
    const auto map = make(QString());
    // The version reaches the map application through USERS1, and USERS1 is then set back to
    // "vorher".
    EXPECT_EQ(map->MAPVERSION(), QStringLiteral("Map 4.0"));
    EXPECT_EQ(state.variables.value(QStringLiteral("USERS1")), Value("vorher"));
    EXPECT_TRUE(map->ISMENU(QStringLiteral("vandrel")));
    // The host leaves USERS1 alone for a group it does not know, and ISMENU answers false.
    EXPECT_FALSE(map->ISMENU(QStringLiteral("SARKIL")));
    EXPECT_EQ(state.variables.value(QStringLiteral("USERS1")), Value("vorher"));

    // Texts put into AutoLISP cannot leave their string literal.
    const QString hostile = QStringLiteral("a\\\") (command \"_quit\") \"");
    // USERS1 now holds quotes and backslashes, so the command that restores it at the end must
    // escape them as well.
    state.variables.insert(QStringLiteral("USERS1"), hostile);
    state.journal.clear();
    EXPECT_FALSE(map->ISMENU(hostile + QStringLiteral("x")));
    EXPECT_EQ(map->MAPVERSION(), QStringLiteral("Map 4.0"));
    EXPECT_EQ(state.variables.value(QStringLiteral("USERS1")), Value(hostile));
    // This is the hostile text with a backslash put before each backslash and each quote, the form
    // lispText produces. For example, C:\Plan "A" becomes C:\\Plan \"A\".
    const QString escaped = QStringLiteral("a\\\\\\\") (command \\\"_quit\\\") \\\"");
    // The first command sent is the menu query and the last one restores USERS1. Both carry the
    // escaped text, which the host's literal pattern captures whole.
    EXPECT_EQ(state.journal.first(),
              QStringLiteral("(setvar \"users1\" (menugroup \"%1x\")) ").arg(escaped));
    EXPECT_EQ(state.journal.last(), QStringLiteral("(setvar \"users1\" \"%1\") ").arg(escaped));
    EXPECT_EQ(lispText(QStringLiteral("C:\\Plan \"A\"")), QStringLiteral("C:\\\\Plan \\\"A\\\""));

    // Without a document ISMENU ends at once with FALSE.
    state.hasDocument = false;
    state.journal.clear();
    EXPECT_FALSE(map->ISMENU(QStringLiteral("ACAD")));
    EXPECT_TRUE(state.journal.isEmpty());
}

TEST_F(MapApplicationTest, ArxModulesShowProfileAndQuit)
{
    const auto map = make(QString());
    // Module names are compared whole and without case, so "sarkil" without its extension is not
    // found.
    EXPECT_TRUE(map->ISARX(QStringLiteral("sarkil.arx")));
    EXPECT_FALSE(map->ISARX(QStringLiteral("sarkil")));
    // LOADARX returns the application, so calls chain. Only one call reaches the host: Sarkil.arx
    // is already loaded, and neu.arx and NEU.ARX differ only in case.
    map->LOADARX(QStringLiteral("Sarkil.arx")).LOADARX(QStringLiteral("neu.arx")).LOADARX(QStringLiteral("NEU.ARX"));
    EXPECT_EQ(state.journal, QStringList{QStringLiteral("LoadArx(NEU.ARX)")});

    map->SHOW();
    // SHOW hands the host's caption to the window callback.
    EXPECT_EQ(shown, QStringList{QStringLiteral("AutoCAD Map 2000 - [Zeichnung1.dwg]")});
    map->SetPROFIL(QStringLiteral("Neu"));
    EXPECT_EQ(map->PROFIL(), QStringLiteral("Neu"));

    // After QUIT the object reports no active profile and no server, and ISARX answers false even
    // for a module the host had loaded.
    map->QUIT();
    EXPECT_TRUE(state.journal.contains(QStringLiteral("Quit")));
    EXPECT_EQ(map->AKTPROFIL(), QString());
    EXPECT_FALSE(map->OCOMSERVER());
    EXPECT_FALSE(map->ISARX(QStringLiteral("SARKIL.ARX")));
}

}  // namespace
