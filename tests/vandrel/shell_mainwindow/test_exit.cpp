// The exit decisions of the main window: confirmation, the windows' own
// save questions, geometry, CAD host.

#include "platform/registry/registry.h"
#include "shellfixture.h"
#include "tests/platform/qtprint.h"
#include "tests/vandrel/install/cataloguehome.h"
#include "vandrel/base/services.h"
#include "vandrel/catalogue/wdtaobjverw.h"

#include <QPushButton>

using namespace vandrel;
using platform::MessageAnswer;
using platform::Symbol;
using platform::Value;
using shelltest::kCU;
using shelltest::key;
using shelltest::ShellTest;

namespace {

// Missing leaves an option out of the registry, so a case can test the program's default for an
// option that was never stored. Zero and One write 0 and 1.
enum class Setting { Missing, Zero, One };

// Writes the option under the current user's Extras key. Missing returns before any write, so the
// option stays as the loop's key deletion left it. With asString the number is stored as text, so
// One gives the string "1" instead of the integer 1; the keep-size option is written this way.
void put(const char *name, Setting s, bool asString = false)
{
    if (s == Setting::Missing)
        return;
    const int v = s == Setting::One ? 1 : 0;
    vexaclas::RegistryWrite(kCU, key("Extras"), QString::fromUtf8(name),
                            asString ? Value(QString::number(v)) : Value(v));
}

}  // namespace

// Each row sets the three exit options and how the host behaves, then queues answers for the boxes
// it expects. It checks whether QueryClose agrees to close, which boxes appeared and in what
// order, how often the host was ended or shown, and whether the window geometry was written.
TEST_F(ShellTest, ExitDecisionTable)
{
    // Boxes are compared as "caption|text" strings. The quits and shows fields count the calls to
    // the host's quit and show.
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
    // The two boxes the table expects most: the program's own end confirmation and the question
    // about ending the host.
    const QString ask = "Plandora Vandrel|Das Programm wird beendet!";
    const QString askHost = "Programmende|Soll ich auch AutoCAD Map beenden?";
    // Read across the rows: keep-size Missing stores geometry just as One does, while Zero does
    // not. Ask-host Missing ends the host without a question. A No to the host question shows the
    // host instead of ending it. A refused confirmation stops before any host step. A quit that
    // returns an error text adds a box quoting that text, and the window still closes.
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
    // Both keys are deleted before every row so that options or geometry from the previous row
    // cannot leak in. The Breite check of 0 in the else branch depends on Fenster being gone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::registry::RegDeleteKey(platform::registry::HKEY_CURRENT_USER, key("Extras"));
        platform::registry::RegDeleteKey(platform::registry::HKEY_CURRENT_USER, key("Fenster"));
        put("Allgemein-Beenden_Bestätigen", c.confirm);
        put("Allgemein-Größe_Merken", c.keepSize, true);
        put("Allgemein-ACADEnde_Bestätigen", c.askHost);
        int quits = 0, shows = 0;
        // The host is replaced through services(), so no real host is touched. An empty string
        // from quit means the host ended without error; a non-empty hostError becomes the text of
        // the box that follows.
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
        // Answers are taken in the order the boxes come: the confirmation first, then the host
        // question. The host answer is queued only when that box can appear: the option is One,
        // the host runs, and the confirmation was not refused (closes).
        messages.clear();
        if (c.confirm == Setting::One)
            messages.answer(c.confirmAnswer);
        if (c.askHost == Setting::One && c.hostRunning && c.closes)
            messages.answer(c.hostAnswer);
        // The window starts at (-30, 20) and 500x300. The geometry checks expect X 0, Y of at
        // least 0, and 640x480 to be stored, so a negative left edge and a size below 640x480 are
        // not written as they stand.
        shell()->SetOrigin(QPoint(-30, 20));
        shell()->SetSize(QSize(500, 300));
        EXPECT_EQ(shell()->QueryClose(), c.closes);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(quits, c.quits);
        EXPECT_EQ(shows, c.shows);
        const QString fenster = key("Fenster");
        // When geometry is expected, the values are read back from Fenster. Otherwise a width of 0
        // shows that nothing was written for this row.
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

// At 800x600, above the 640x480 seen in the table, the size is stored unchanged.
TEST_F(ShellTest, LargeWindowKeepsItsSize)
{
    shell()->SetOrigin(QPoint(10, 20));
    shell()->SetSize(QSize(800, 600));
    ASSERT_TRUE(shell()->QueryClose());
    EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Breite"), 800);
    EXPECT_EQ(vexaclas::RegistryReadInt(kCU, key("Fenster"), "Hoehe"), 600);
}

namespace {

// The main window over a program home of the default installation, with the
// catalogue window as its menu opens it.
class CatalogueExitTest : public ShellTest, public ::testing::WithParamInterface<MessageAnswer> {
protected:
    // The catalogue home must be in place and the window class registered before the menu command
    // can create the catalogue window. The boxes from startup are cleared so that boxes() holds
    // only the exit's boxes.
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(cataloguehome::prepare(home));
        registerCatalogueWindow();
        messages.clear();
    }
    // The class registered in SetUp is unregistered before the base fixture ends the main window.
    // The log in programGlobals is reset after the base teardown.
    void TearDown() override
    {
        platform::gui::WindowClasses::Unregister(Symbol("WDTAOBJVERW"));
        ShellTest::TearDown();
        programGlobals().log.reset();
    }
    // The name stored for the entry with that key.
    QString storedName(const QString &key) const
    {
        // Looks the entry up in ZEMTSTD.DBF of the prepared home. The test reads an empty result
        // as "not stored".
        return cataloguehome::entryName(platform::resolveIn(home, "ZEMTSTD.DBF"), key);
    }
};

}  // namespace

// A new entry whose name was typed over and not applied ("Übernehmen" lit):
// the program's end asks the catalogue window's save question after its own
// confirmation. Yes writes the name and No drops it, and the program ends;
// Cancel keeps the program running with the window and its change.
TEST_P(CatalogueExitTest, AnUnsavedEntryIsAskedForAtTheEnd)
{
    const MessageAnswer answer = GetParam();
    // With the confirmation option set to 1, the program's own question comes before the
    // catalogue's save question.
    vexaclas::RegistryWrite(kCU, key("Extras"), "Allgemein-Beenden_Bestätigen", Value(1));
    shell()->DispatchCommand(Symbol("EXTRASOBJEKTVERWALTUNG"));
    // QPointer becomes null once the window object is deleted, which is how the test sees that the
    // window went away entirely.
    QPointer<WDTAOBJVERW> window;
    for (platform::gui::Window *child : shell()->Children())
        if (auto *catalogue = dynamic_cast<WDTAOBJVERW *>(child))
            window = catalogue;
    ASSERT_TRUE(window && window->opened());
    // A new entry 99001 gets a typed name. CHKPBSAVE then enables the save button, showing there
    // is an unapplied change, and nothing is written yet.
    window->NEWENTRY("99001");
    window->ui.TYPUS->setText("Neu");
    window->CHKPBSAVE();
    ASSERT_TRUE(window->ui.PBSAVE->isEnabled());
    ASSERT_EQ(storedName("99001"), "");
    messages.clear();
    // The first Yes answers the end confirmation; the parameter answers the catalogue window's
    // save question.
    messages.answer(MessageAnswer::Yes);
    messages.answer(answer);

    const bool ends = answer != MessageAnswer::Cancel;
    EXPECT_EQ(shell()->EndWindow(), ends);
    EXPECT_EQ(boxes(), (QStringList{"Plandora Vandrel|Das Programm wird beendet!",
                                    "Objektverwaltung|Soll ich die geänderten Daten speichern?"}));
    if (ends) {
        // Right after EndWindow the window is either gone or marked destroyed. Its deletion
        // finishes only when the deferred deletes are processed; after that, Yes has stored "Neu"
        // and No has stored nothing.
        EXPECT_TRUE(!window || window->isDestroyed());
        // Gone whole: what a window leaves in its table is written by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window);
        EXPECT_EQ(storedName("99001"), answer == MessageAnswer::Yes ? "Neu" : "");
        return;
    }
    // Cancel keeps both windows alive, leaves the entry unsaved, and keeps the window's change
    // flag and typed text.
    ASSERT_TRUE(window && !window->isDestroyed());
    EXPECT_FALSE(shell()->isDestroyed());
    EXPECT_EQ(storedName("99001"), "");
    EXPECT_TRUE(window->LGEAENDERT());
    EXPECT_EQ(window->ui.TYPUS->text().trimmed(), "Neu");
}

// The name generator turns each answer into a readable test name (Yes, No, Cancel) for the
// parameterized cases.
INSTANTIATE_TEST_SUITE_P(EachAnswer, CatalogueExitTest,
                         ::testing::Values(MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel),
                         [](const ::testing::TestParamInfo<MessageAnswer> &info) {
                             return info.param == MessageAnswer::Yes  ? std::string("Yes")
                                    : info.param == MessageAnswer::No ? std::string("No")
                                                                      : std::string("Cancel");
                         });
