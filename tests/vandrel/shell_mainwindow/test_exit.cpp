// The exit decisions of the main window: confirmation, geometry, CAD host.

#include "platform/registry/registry.h"
#include "shellfixture.h"
#include "vandrel/base/services.h"

using namespace vandrel;
using platform::MessageAnswer;
using platform::Value;
using shelltest::kCU;
using shelltest::key;
using shelltest::ShellTest;

namespace {

enum class Setting { Missing, Zero, One };

void put(const char *name, Setting s, bool asString = false)
{
    if (s == Setting::Missing)
        return;
    const int v = s == Setting::One ? 1 : 0;
    vexaclas::RegistryWrite(kCU, key("Extras"), QString::fromUtf8(name),
                            asString ? Value(QString::number(v)) : Value(v));
}

}  // namespace

TEST_F(ShellTest, ExitDecisionTable)
{
    struct Case {
        const char *what;
        Setting confirm;
        MessageAnswer confirmAnswer;
        Setting keepSize;
        bool hostRunning;
        Setting askHost;
        MessageAnswer hostAnswer;
        QString hostError;
        // expected
        bool closes;
        QStringList boxes;
        int quits, shows;
        bool geometryStored;
    };
    const QString ask = "Plandora Vandrel|Das Programm wird beendet!";
    const QString askHost = "Programmende|Soll ich auch AutoCAD Map beenden?";
    const Case cases[] = {
        {"all missing: no question, geometry, host ended", Setting::Missing, MessageAnswer::Yes, Setting::Missing,
         true, Setting::Missing, MessageAnswer::Yes, {}, true, {}, 1, 0, true},
        {"asked and refused", Setting::One, MessageAnswer::No, Setting::Missing, true, Setting::One,
         MessageAnswer::Yes, {}, false, {ask}, 0, 0, false},
        {"asked, host asked and kept", Setting::One, MessageAnswer::Yes, Setting::One, true, Setting::One,
         MessageAnswer::No, {}, true, {ask, askHost}, 0, 1, true},
        {"host asked and ended", Setting::Zero, MessageAnswer::Yes, Setting::Zero, true, Setting::One,
         MessageAnswer::Yes, {}, true, {askHost}, 1, 0, false},
        {"host ended without a question", Setting::Zero, MessageAnswer::Yes, Setting::One, true, Setting::Zero,
         MessageAnswer::Yes, {}, true, {}, 1, 0, true},
        {"no host", Setting::Zero, MessageAnswer::Yes, Setting::One, false, Setting::One, MessageAnswer::Yes, {},
         true, {}, 0, 0, true},
        {"host does not answer", Setting::Zero, MessageAnswer::Yes, Setting::Zero, true, Setting::Zero,
         MessageAnswer::Yes, "Zeitüberschreitung", true,
         {"AutoCAD Map|AutoCAD Map reagiert nicht auf Befehle!\r\n(Zeitüberschreitung)\r\nBitte überprüfen Sie, "
          "ob AutoCAD Map\r\nnoch eine Eingabe erwartet\r\nund drücken Sie dann 'OK'"},
         1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::registry::RegDeleteKey(platform::registry::HKEY_CURRENT_USER, key("Extras"));
        platform::registry::RegDeleteKey(platform::registry::HKEY_CURRENT_USER, key("Fenster"));
        put("Allgemein-Beenden_Bestätigen", c.confirm);
        put("Allgemein-Größe_Merken", c.keepSize, true);
        put("Allgemein-ACADEnde_Bestätigen", c.askHost);
        int quits = 0, shows = 0;
        HostControl host;
        host.running = [&] { return c.hostRunning; };
        host.quit = [&] {
            ++quits;
            return c.hostError.isEmpty() ? QString() : c.hostError;
        };
        host.show = [&] {
            ++shows;
            return QString();
        };
        services().host = host;
        messages.clear();
        if (c.confirm == Setting::One)
            messages.answer(c.confirmAnswer);
        if (c.askHost == Setting::One && c.hostRunning && c.closes)
            messages.answer(c.hostAnswer);
        shell()->SetOrigin(QPoint(-30, 20));
        shell()->SetSize(QSize(500, 300));
        EXPECT_EQ(shell()->QueryClose(), c.closes);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(quits, c.quits);
        EXPECT_EQ(shows, c.shows);
        const QString fenster = key("Fenster");
        if (c.geometryStored) {
            EXPECT_EQ(vexaclas::RegistryReadInt(kCU, fenster, "X"), 0);
            EXPECT_GE(vexaclas::RegistryReadInt(kCU, fenster, "Y"), 0);
            EXPECT_EQ(vexaclas::RegistryReadInt(kCU, fenster, "Breite"), 640);
            EXPECT_EQ(vexaclas::RegistryReadInt(kCU, fenster, "Hoehe"), 480);
        } else {
            EXPECT_EQ(vexaclas::RegistryReadInt(kCU, fenster, "Breite"), 0);
        }
    }
}

TEST_F(ShellTest, LargeWindowKeepsItsSize)
{
    shell()->SetOrigin(QPoint(10, 20));
    shell()->SetSize(QSize(800, 600));
    ASSERT_TRUE(shell()->QueryClose());
    EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite"), 800);
    EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Hoehe"), 600);
}
