// "Aktuell" as the other programs on the bus see it: the application DDE
// server "ZEMT" serves the new current profile's catalogue, and the
// automation server "RURADuve.Application" hears OpenServer.

#include "profilefixture.h"

#include "platform/bus/automation.h"
#include "platform/bus/automationserver.h"
#include "platform/bus/classes.h"
#include "tests/platform/testtime.h"
#include "vandrel/catalogue/wexplfstop.h"

#include <QProcess>

namespace {

using platform::Value;
using profiletest::ProfileTest;
namespace bus = platform::bus;

const bus::ClassId kRuraduve = bus::ClassId::fromString(QStringLiteral("{5E1F7A30-2B4C-4D5E-8F60-718293A4B5C6}"));

// Stands in for the automation server: notes every OpenServer.
class FakeRuraduve final : public bus::AutomationObject {
public:
    FakeRuraduve()
    {
        addMethod(QStringLiteral("OpenServer"), [this](const std::vector<Value> &a) {
            opened << (a.empty() ? QStringLiteral("?") : a[0].toString());
            return Value(true);
        });
    }
    platform::Symbol className() const override { return platform::Symbol("RURADUVE"); }
    QStringList opened;
};

// What the CAD-side add-on reads of the catalogue: the TYPUS of a key.
QString typusOf(const QString &key)
{
    QProcess p;
    p.start(QStringLiteral(VANDREL_DDE_TOOL),
            {"--timeout", testtime::secondsText(20), "ZEMT", "FESTSETZUNG", "execute", key, "request", "TYPUS"});
    EXPECT_TRUE(bustest::waitFor([&] { return p.state() == QProcess::NotRunning; })) << "vandrel-dde did not finish";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST_F(ProfileTest, AktuellSwitchesTheDdeServerAndTellsTheAutomationServer)
{
    // The new profile's catalogue differs from the standard one in one text.
    addProfilesWithFiles({{"Entwurf", "ZEMT0901", ""}});
    {
        platform::xbase::Table t;
        ASSERT_TRUE(t.Open(catalogue("ZEMT0901"), false));
        ASSERT_TRUE(t.Locate([](const platform::xbase::Table &r) {
            return platform::AllTrim(r.FieldGet(QStringLiteral("CODE_NR")).toString()) == "01110";
        }));
        ASSERT_TRUE(t.FieldPut(QStringLiteral("TYPUS"), Value(QStringLiteral("Entwurfsgebiet"))));
        t.Close();
    }
    storeInRegistry("Standard");
    vandrel::services().applicationDde = vandrel::catalogueDdeParts();
    ASSERT_NE(startZemtServer(), nullptr);
    ASSERT_TRUE(bus::setClassesRootDefault(QStringLiteral("RURADuve.Application\\CLSID"), kRuraduve.toString()));
    auto fake = std::make_shared<FakeRuraduve>();
    bus::AutomationServer server(kRuraduve, fake, bustest::connection(QStringLiteral("ruraduve")));
    ASSERT_TRUE(server.start()) << server.errorString().toStdString();

    ASSERT_NE(openProfiles(), nullptr);
    EXPECT_EQ(typusOf("01110"), "Kleinsiedlungsgebiete (WS)");
    chooseFile("ZEMT0901");
    profiles->ui.PBAKTUELL->click();
    EXPECT_EQ(fake->opened, QStringList{"ZEMT0901"});
    EXPECT_EQ(typusOf("01110"), "Entwurfsgebiet");
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();

    // Back to the standard profile; without the automation server nothing is said.
    server.stop();
    chooseFile("ZEMTSTD");
    profiles->ui.PBAKTUELL->click();
    EXPECT_EQ(typusOf("01110"), "Kleinsiedlungsgebiete (WS)");
    EXPECT_EQ(fake->opened, QStringList{"ZEMT0901"});
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_TRUE(profiles->ui.PBOK->isEnabled());
}

}  // namespace
