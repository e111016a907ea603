// The menus of the started program on the program's own registration
// (installProgramServices, as the process entry calls it): every item of the
// main window and of the designation tool window runs a method of its window
// or opens a window that a linked subsystem registers; an item whose window
// no linked subsystem contains yet says so in one information box.

#include "startfixture.h"

#include "platform/gui/window.h"
#include "vandrel/base/mainwindow.h"
#include "vandrel/base/utilities.h"
#include "vandrel/catalogue/wexplfstop.h"
#include "vandrel/shell/myshellwindow.h"
#include "vexaclas/mydatawindow.h"
#include "vandrel/base/services.h"

#include <QApplication>
#include <QTimer>

using namespace starttest;
using platform::gui::Menu;
using platform::gui::Window;
using platform::gui::WindowClasses;

namespace {

const QString kNotContained =
    QStringLiteral("Plandora Vandrel|Diese Funktion ist in dieser Version noch nicht enthalten.");

// How an item is answered: by a method of its window (the shell's own
// commands), or by a window that the projects, catalogue, representation or
// balances library registers.
enum class Answer { Method, SubsystemWindow };

struct Expected {
    const char *name;
    Answer answer;
};

// Every item of the started main window (with the revision item and one
// recent project) and of the tool window's context menu.
const Expected kMainMenu[] = {
    {"DATEIPROJEKTEXPLORER", Answer::SubsystemWindow},
    {"DATEIPROJEKTNEU", Answer::SubsystemWindow},
    {"WDLGPROJEKTLOESCHEN", Answer::SubsystemWindow},
    {"CLOSEPROJEKT", Answer::Method},
    {"OPENPROJECT1", Answer::SubsystemWindow},
    {"AUSIS", Answer::Method},
    {"EXTRASFESTSETZUNGEN", Answer::SubsystemWindow},
    {"EXTRASOBJEKTVERWALTUNG", Answer::SubsystemWindow},
    {"OBJEKTPROFILE", Answer::SubsystemWindow},
    {"GESETZEBAUGB", Answer::Method},
    {"GESETZEBAUNVO", Answer::Method},
    {"GESETZEBNATSCHG", Answer::Method},
    {"EXTRASVOREINSTELLUNGEN", Answer::Method},
    {"EXTRASFLBIL", Answer::SubsystemWindow},
    {"EXTRASREORGANISATION", Answer::Method},
    {"SHOWLIZENZ", Answer::Method},
    {"ANWENDUNGEN_SICAD", Answer::Method},
    {"DATEIMANAGER", Answer::Method},
    {"EXPLORER", Answer::Method},
    {"WINDOWCASCADE", Answer::Method},
    {"WINDOWTILE", Answer::Method},
    {"AUTOCADANZEIGEN", Answer::Method},
    {"Vexa_INFO", Answer::Method},
    {"SHOWMEMORY", Answer::Method},
};
const Expected kToolWindowMenu[] = {
    {"AUSBLENDEN", Answer::Method},
    {"ACADCMD", Answer::Method},
    {"SHOWOBJEKTVERWALTUNG", Answer::SubsystemWindow},
};

// A window class registered for the length of a test.
struct Registered {
    Registered(const char *name, WindowClasses::Factory factory) : name(name)
    {
        WindowClasses::Register(this->name, std::move(factory));
    }
    ~Registered() { WindowClasses::Unregister(name); }
    Symbol name;
};

class ProgramRegistryTest : public StartedProgramTest {
protected:
    // Runs the item as choosing it does and tells what it did: the box, or
    // the new window of the main window (closed again).
    QString answerOf(Menu *menu, int id, Window *main)
    {
        messages.clear();
        const QList<Window *> before = ownedBy(main);
        // A modal dialog runs inside the command: note it and cancel it.
        QString modal;
        // The check goes with this call: when no dialog ran, it must not fire
        // in a later command's event loop, after modal is gone.
        QObject scope;
        QTimer::singleShot(0, &scope, [&modal] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                modal = w->objectName();
                w->close();
            }
        });
        EXPECT_TRUE(menu->RunCommand(id));
        if (!modal.isEmpty())
            return QStringLiteral("window ") + modal;
        QList<Window *> opened;
        for (Window *w : ownedBy(main))
            if (!before.contains(w))
                opened << w;
        const QStringList said = boxes(MessageKind::Information);
        if (!opened.isEmpty()) {
            const QString name = opened.front()->widget()->objectName();
            for (Window *w : opened)
                w->EndWindow();
            return said.isEmpty() ? QStringLiteral("window ") + name : said.join(u'\n');
        }
        return said.join(u'\n');
    }
    // The designation tool window that the application DDE server built.
    WEXPLFSTOP *toolWindow(MYSHELLWINDOW *shell)
    {
        return shell && shell->ODDESERVER() ? dynamic_cast<WEXPLFSTOP *>(shell->ODDESERVER()->OFSPOPUP()) : nullptr;
    }
};

// The menu has exactly the items of the table, and those answered by a
// method find it in the window the menu belongs to.
void expectItems(const Menu &menu, const Expected *begin, const Expected *end, Window *window)
{
    QStringList items, expected;
    for (const auto &item : menu.Items())
        items << item.name.name().toUpper();
    for (const Expected *e = begin; e != end; ++e) {
        expected << QString::fromLatin1(e->name).toUpper();
        if (e->answer == Answer::Method) {
            EXPECT_TRUE(window->hasMethod(Symbol(e->name))) << e->name;
        }
    }
    items.sort();
    expected.sort();
    EXPECT_EQ(items, expected) << "a new item needs its line in the table";
}

}  // namespace

TEST_F(ProgramRegistryTest, EveryItemIsAMethodOfItsWindowOrAWindowOfASubsystem)
{
    MYSHELLWINDOW *shell = start();
    ASSERT_TRUE(shell);
    // The start itself says nothing of the windows it cannot open.
    EXPECT_FALSE(boxes(MessageKind::Information).contains(kNotContained));
    expectItems(*shell->menu(), std::begin(kMainMenu), std::end(kMainMenu), shell);
    WEXPLFSTOP *tool = toolWindow(shell);
    ASSERT_TRUE(tool);
    expectItems(*tool->contextMenu(), std::begin(kToolWindowMenu), std::end(kToolWindowMenu), tool);
    // The CAD link's registration gives the host commands of the main window.
    EXPECT_TRUE(services().host.running && services().host.show && services().host.quit);
}

TEST_F(ProgramRegistryTest, ItemsOfSubsystemWindowsOpenThemOrSayTheyAreNotContained)
{
    MYSHELLWINDOW *shell = start();
    ASSERT_TRUE(shell);
    for (const Expected &e : kMainMenu) {
        if (e.answer != Answer::SubsystemWindow)
            continue;
        const int id = MENUGETID(*shell->menu(), QString::fromLatin1(e.name));
        ASSERT_NE(id, 0) << e.name;
        // The explorer opened at start: its item would only bring it forward.
        if (Window *list = windowFromHandle(shell->NPROJEKTLADEN()))
            list->EndWindow();
        const QString answer = answerOf(shell->menu(), id, shell);
        EXPECT_TRUE(answer == kNotContained || answer.startsWith(QLatin1String("window ")))
            << e.name << ": " << answer.toStdString();
    }
    WEXPLFSTOP *tool = toolWindow(shell);
    ASSERT_TRUE(tool);
    EXPECT_EQ(answerOf(tool->contextMenu(), kIdExplFsTopObjektverwaltung, shell), QStringLiteral("window WDTAOBJVERW"));
    EXPECT_EQ(answerOf(shell->menu(), kIdFestsetzungenUeberarbeiten, shell), QStringLiteral("window WDTAFESTSETZ"));
}

TEST_F(ProgramRegistryTest, ARegisteredWindowClassTakesItsItemOver)
{
    // What a subsystem's registration does: the explorer opens at start and
    // from its item, once; the profile manager opens from its item.
    const Registered profileClass("WDTAOBJEKTPROFIL", [](Window *owner) {
        auto *w = new vexaclas::MyDataWindow(owner);
        w->widget()->setObjectName(QStringLiteral("WDTAOBJEKTPROFIL"));
        return w;
    });
    MYSHELLWINDOW *shell = start();
    ASSERT_TRUE(shell);
    Window *explorer = windowFromHandle(shell->NPROJEKTLADEN());
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->Caption(), QStringLiteral("Projekt-Explorer"));
    EXPECT_EQ(explorer->Owner(), shell);
    EXPECT_TRUE(explorer->widget()->isVisible());
    const QList<Window *> before = ownedBy(shell);
    ASSERT_TRUE(shell->menu()->RunCommand(kIdProjektexplorer));  // focuses the open one
    EXPECT_EQ(windowFromHandle(shell->NPROJEKTLADEN()), explorer);
    EXPECT_EQ(ownedBy(shell), before);
    EXPECT_EQ(answerOf(shell->menu(), kIdObjektprofile, shell), "window WDTAOBJEKTPROFIL");
    // A registered class that makes no window has told why itself: no box follows.
    WindowClasses::Register(profileClass.name, [](Window *) -> Window * { return nullptr; });
    EXPECT_EQ(answerOf(shell->menu(), kIdObjektprofile, shell), QString());
    EXPECT_EQ(answerOf(shell->menu(), kIdProjektNeu, shell), "window wdtaProjektNeu_VO");
}
