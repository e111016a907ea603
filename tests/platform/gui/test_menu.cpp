/*
 * Tests menus run through a ShellWindow: a handler table ties item names to member functions of
 * the window, items and tool bar buttons share ids and enabled state, and the first item to claim
 * a key keeps it. A command may replace the menu while Qt is still working on the click that chose
 * it, and the status bar keeps named items and a progress bar. mainMenu builds a fresh menu on
 * each call. SetMenu hands it to a window, and the tests that do so then delete only the window.
 */
#include "guitest.h"

#include "platform/gui/menu.h"
#include "platform/gui/shellwindow.h"
#include "platform/gui/statusbar.h"
#include "tests/platform/testtime.h"

#include <QAction>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

using namespace platform;
using namespace platform::gui;

namespace {
// Extends ShellWindow's handler table by three commands, and each one only appends its name to
// calls so a test can see which command ran.
class Shell : public ShellWindow {
public:
    const Handlers &handlers() const override
    {
        // Built once as a function-local static, from the base window's table plus these entries,
        // and returned by reference on every call.
        static const Handlers table(ShellWindow::handlers(), {
                                                                 VANDREL_HANDLER(Shell, DATEIPROJEKTEXPLORER),
                                                                 VANDREL_HANDLER(Shell, EXTRASOBJEKTVERWALTUNG),
                                                                 VANDREL_HANDLER(Shell, AUSIS),
                                                             });
        return table;
    }
    void DATEIPROJEKTEXPLORER() { calls << "DATEIPROJEKTEXPLORER"; }
    void EXTRASOBJEKTVERWALTUNG() { calls << "EXTRASOBJEKTVERWALTUNG"; }
    void AUSIS() { calls << "AUSIS"; }
    QStringList calls;
};

// A part of the main menu: two popups, two items sharing Ctrl+O.
Menu *mainMenu()
{
    // Ids used by the tests: popups 26477 and 26484, items 32001, 32007 and 26485; 32001 and 26485
    // both show STRG+O in their text, which the accelerator test relies on.
    auto *m = new Menu;
    QMenu *datei = m->AddPopup(26477, "&Datei");
    m->AddItem(datei, 32001, "&Projektexplorer\tSTRG+O", "DATEIPROJEKTEXPLORER", "Projektmanager starten");
    m->AddSeparator(datei);
    m->AddItem(datei, 32007, "&Beenden\tALT+F4", "AUSIS", "Plandora Vandrel beenden");
    QMenu *objekte = m->AddPopup(26484, "&Objektverwaltung");
    m->AddItem(objekte, 26485, "&Aktuelles Profil bearbeiten\tSTRG+O", "EXTRASOBJEKTVERWALTUNG");
    auto images = std::make_shared<ImageList>();
    // One strip six 16-pixel images wide; the buttons below pick images 5 and 4 from it.
    QPixmap strip(16 * 6, 16);
    strip.fill(Qt::darkGreen);
    images->AddStrip(strip);
    m->SetToolBarImages(images);
    // The tool bar ends up as button for 32007, separator, button for 32001, which is the
    // three-action layout the tool bar test expects.
    m->AddToolBarButton(5, 32007, "Plandora Vandrel beenden");
    m->AddToolBarSeparator();
    m->AddToolBarButton(4, 32001, "Projektexplorer");
    return m;
}

class MenuTest : public GuiTest {
protected:
    void TearDown() override { settle(); }
};
}  // namespace

TEST_F(MenuTest, ItemTableInRegistrationOrder)
{
    std::unique_ptr<Menu> m(mainMenu());
    // Only items are listed, not popups or separators, in the order they were added: 32001, 32007,
    // 26485.
    ASSERT_EQ(m->Items().size(), 3u);
    EXPECT_EQ(m->Items()[0].id, 32001);
    EXPECT_EQ(m->Items()[0].name, Symbol("DATEIPROJEKTEXPLORER"));
    EXPECT_EQ(m->Items()[2].name, Symbol("EXTRASOBJEKTVERWALTUNG"));
    EXPECT_EQ(m->Items()[1].action->statusTip(), "Plandora Vandrel beenden");
    // Id 0 matches nothing, and a popup's id yields the action that opens it.
    EXPECT_EQ(m->GetItem(0), nullptr);
    EXPECT_EQ(m->GetItem(26484), m->GetPopup(26484)->menuAction());

    // The new item goes in front of the item with id 26485, so it becomes the first entry of that
    // popup; an unknown anchor id gives nullptr.
    QAction *neu = m->InsertItem(26485, 22848, "Festsetzungen überarbeiten", "EXTRASFESTSETZUNGEN");
    ASSERT_NE(neu, nullptr);
    EXPECT_EQ(m->GetPopup(26484)->actions().front(), neu);
    EXPECT_EQ(m->InsertItem(99999, 1, "x", "X"), nullptr);
}

TEST_F(MenuTest, TheFirstAcceleratorOfAKeyWins)
{
    auto *shell = new Shell;
    Menu *m = mainMenu();
    shell->SetMenu(m);
    // 32001 claims Ctrl+O first; 26485 is refused and keeps no shortcut, so the key below runs
    // only DATEIPROJEKTEXPLORER.
    EXPECT_TRUE(m->SetAccelerator(32001, QKeySequence("Ctrl+O")));
    EXPECT_FALSE(m->SetAccelerator(26485, QKeySequence("Ctrl+O")));
    EXPECT_TRUE(m->GetItem(26485)->shortcut().isEmpty());
    EXPECT_FALSE(m->SetAccelerator(4711, QKeySequence("Ctrl+N")));  // no such item

    shell->Show();
    shell->activateWindow();
    // The key click reaches the shortcut only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell, testtime::ms(5000)));
    QTest::keyClick(shell, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(shell->calls, QStringList{"DATEIPROJEKTEXPLORER"});
    delete shell;
}

TEST_F(MenuTest, ToolBarButtonsRunTheirItemsAndFollowTheirState)
{
    auto *shell = new Shell;
    Menu *m = mainMenu();
    shell->SetMenu(m);
    auto *bar = shell->findChild<QToolBar *>();
    ASSERT_NE(bar, nullptr);
    QList<QAction *> buttons = bar->actions();
    // buttons[0] belongs to 32007, buttons[2] to 32001.
    ASSERT_EQ(buttons.size(), 3);  // button, separator, button
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_EQ(buttons[2]->toolTip(), "Projektexplorer");
    EXPECT_FALSE(buttons[2]->icon().isNull());

    buttons[2]->trigger();
    EXPECT_EQ(shell->calls, QStringList{"DATEIPROJEKTEXPLORER"});
    // Disabling the item disables its button too, and triggering the disabled button runs nothing,
    // so calls stays at one.
    m->DisableItem(32001);
    EXPECT_FALSE(buttons[2]->isEnabled());
    buttons[2]->trigger();
    EXPECT_EQ(shell->calls.size(), 1);
    m->EnableItem(32001);
    EXPECT_TRUE(buttons[2]->isEnabled());
    // Two popups give two menu bar entries; tool bar buttons add none.
    EXPECT_EQ(shell->menuBar()->actions().size(), 2);
    delete shell;
}

namespace {
// A window whose command builds its menu anew, as windows do that rebuild
// what a command was chosen from.
class RebuildingShell : public ShellWindow {
public:
    const Handlers &handlers() const override
    {
        static const Handlers table(ShellWindow::handlers(), {VANDREL_HANDLER(RebuildingShell, AUSIS)});
        return table;
    }
    // Installs a new menu from inside the command, while the old menu's popup or button is still
    // delivering the click.
    void AUSIS()
    {
        SetMenu(mainMenu());
        ++rebuilt;
    }
    int rebuilt = 0;
};
}  // namespace

// Qt goes on working on the popup, the action and the tool bar button a
// click chose once the command returns: a command that replaces the menu
// must leave them whole until then.
TEST_F(MenuTest, ACommandMayReplaceTheMenuItWasChosenFrom)
{
    RebuildingShell shell;
    shell.SetMenu(mainMenu());
    shell.Show();
    for (const bool fromToolBar : {false, true}) {
        SCOPED_TRACE(fromToolBar ? "tool bar" : "menu");
        Menu *menu = shell.GetMenu();
        QMenu *popup = menu->GetPopup(26477);
        QAction *item = menu->GetItem(32007);
        auto *bar = shell.findChild<QToolBar *>();
        ASSERT_TRUE(popup && item && bar);
        // Objects destroyed while this is true are noted in gone; deletions after the click
        // returns are allowed.
        bool delivering = false;
        QStringList gone;
        QObject watch;  // ends the watch with this case
        const auto note = [&](QObject *object, const char *what) {
            // The connection lives on watch, so it ends with this loop turn and never touches gone
            // afterwards.
            QObject::connect(object, &QObject::destroyed, &watch, [&, what] {
                if (delivering)
                    gone << QString::fromLatin1(what);
            });
        };
        note(popup, "popup");
        note(item, "action");
        note(bar, "tool bar");
        delivering = true;
        if (fromToolBar) {
            // The first tool bar action is the 32007 button, whose command is AUSIS.
            QWidget *button = bar->widgetForAction(bar->actions().front());
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            popup->popup(shell.widget()->mapToGlobal(QPoint(10, 10)));
            // Clicks the centre of item 32007 in the open popup.
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(item).center());
        }
        delivering = false;
        EXPECT_EQ(gone.join(u',').toStdString(), "");
        EXPECT_NE(shell.GetMenu(), menu);
        // Lets the old menu's deferred clean-up finish before the next case reads the new menu.
        settle();
    }
    EXPECT_EQ(shell.rebuilt, 2);
    // The new menu's keys and items work; the old ones are gone.
    EXPECT_EQ(shell.findChildren<QToolBar *>().size(), 1);
    EXPECT_TRUE(shell.GetMenu()->RunCommand(32007));
    EXPECT_EQ(shell.rebuilt, 3);
    settle();
}

TEST_F(MenuTest, CheckMarksAreTheProgramsNotTheClicks)
{
    std::unique_ptr<Menu> m(mainMenu());
    EXPECT_FALSE(m->IsItemChecked(32001));
    m->CheckItem(32001);
    m->DisableItem(32001);
    // Disabling leaves the check mark alone.
    EXPECT_TRUE(m->IsItemChecked(32001));
    EXPECT_FALSE(m->IsItemEnabled(32001));
    m->EnableItem(32001);
    m->GetItem(32001)->trigger();
    // Triggering does not toggle the mark; only CheckItem and UncheckItem change it.
    EXPECT_TRUE(m->IsItemChecked(32001));
    m->UncheckItem(32001);
    EXPECT_FALSE(m->IsItemChecked(32001));
    // An unknown id reports false for both states.
    EXPECT_FALSE(m->IsItemEnabled(4711));
    EXPECT_FALSE(m->IsItemChecked(4711));
}

TEST_F(MenuTest, StatusBarMessageItemsAndProgress)
{
    auto *shell = new Shell;
    std::shared_ptr<StatusBar> bar = shell->GetStatusBar();
    // Each call returns the same shared bar.
    EXPECT_EQ(bar, shell->GetStatusBar());
    EXPECT_EQ(bar->className(), Symbol("StatusBar"));
    bar->SetMessage("2 Projekte geöffnet");
    EXPECT_EQ(bar->Message(), "2 Projekte geöffnet");
    bar->AddItem(Symbol("VERSION"), 80, "2.0");
    // Item names match regardless of case: "version" finds "VERSION"; an unknown name gives false.
    EXPECT_TRUE(bar->SetItemText(Symbol("version"), "2.1"));
    EXPECT_EQ(bar->ItemText(Symbol("VERSION")), "2.1");
    EXPECT_FALSE(bar->SetItemText(Symbol("DATUM"), "x"));
    QProgressBar *progress = bar->ProgressBar();
    ASSERT_NE(progress, nullptr);
    // The progress bar starts hidden, with a range up to 100.
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(progress->maximum(), 100);
    bar->ShowTime();
    EXPECT_EQ(bar->ItemText(Symbol("TIME")).size(), 8);
    delete shell;
    bar->SetMessage("gone");  // the bar went with its window: nothing happens
    // The shared pointer outlives the window, and the bar then reports itself destroyed.
    EXPECT_TRUE(bar->isDestroyed());
}
