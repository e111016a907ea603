// The menus: every item reaches a handler, the accelerators, the tool bars
// and their pictures.

#include "shellfixture.h"
#include "vandrel/base/utilities.h"
#include "vandrel/base/resources.h"
#include "vandrel/shell/shellmenus.h"
#include "vandrel/base/stddatawindow.h"
#include "platform/xbase/table.h"

#include <QAction>
#include <QToolBar>

using namespace vandrel;
using platform::Symbol;
using platform::gui::Menu;
using shelltest::ShellTest;

namespace {

// Uses the first QToolBar found among the window's descendants. A window without a tool bar gives
// an empty list, so size checks fail instead of crashing.
QList<QAction *> toolButtons(QWidget *window)
{
    QToolBar *bar = window->findChild<QToolBar *>();
    return bar ? bar->actions() : QList<QAction *>();
}

}  // namespace

// An item passes if the main window has a method of that name, or if its upper-cased name is one
// of the listed window classes. MENUGETID finds an item's id by name and gives 0 for an unknown
// name. The applications item starts out disabled.
TEST_F(ShellTest, EveryMainMenuItemReachesAMethodOrAWindowClass)
{
    // The delete-project dialog is a window class of the project windows.
    const QStringList windowClasses{"WDLGPROJEKTLOESCHEN"};
    for (const auto &item : shell()->menu()->Items())
        EXPECT_TRUE(shell()->hasMethod(item.name) || windowClasses.contains(item.name.name().toUpper()))
            << item.name.name().toStdString();
    EXPECT_EQ(MENUGETID(*shell()->menu(), "AUSIS"), 32007);
    EXPECT_EQ(MENUGETID(*shell()->menu(), "NICHTDA"), 0);
    EXPECT_FALSE(shell()->menu()->IsItemEnabled(kIdAnwendungen));
}

// Ctrl+O is a real shortcut only on the explorer item. The profile item shows "STRG+O" only as
// text after a tab, so only one item holds the key.
TEST_F(ShellTest, CtrlOBelongsToTheExplorerAndTheProfileItemOnlyShowsIt)
{
    Menu *m = shell()->menu();
    EXPECT_EQ(m->GetItem(kIdProjektexplorer)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_TRUE(m->GetItem(kIdAktuellesProfil)->shortcut().isEmpty());
    EXPECT_TRUE(m->GetItem(kIdAktuellesProfil)->text().endsWith("\tSTRG+O"));
    EXPECT_EQ(m->GetItem(kIdProjektNeu)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(m->GetItem(kIdBeenden)->shortcut(), QKeySequence("Alt+F4"));
}

// Separators are written as "---", so one comparison checks both the order and the grouping of the
// buttons. Every button that is not a separator must have an icon.
TEST_F(ShellTest, MainToolBarHasTheButtonsInOrder)
{
    const QList<QAction *> buttons = toolButtons(shell());
    QStringList tips;
    for (QAction *a : buttons) {
        tips << (a->isSeparator() ? QStringLiteral("---") : a->toolTip());
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    }
    EXPECT_EQ(tips, (QStringList{"Plandora Vandrel beenden", "---", "Neues Projekt", "Projektexplorer",
                                 "Projekt löschen", "---", "Plandora Vandrel Voreinstellungen", "Objekte verwalten",
                                 "---", "Flächenbilanzen verwalten", "---", "Datenreorganisation", "---",
                                 "Projekt schließen", "---", "Info über Plandora Vandrel", "---",
                                 "Zu AutoCAD Map umschalten"}));
}

// STDDATAWINDOW needs a table to open, so a one-field empty table is created first. DDEOBJZEIG is
// skipped because no method for it is expected on this window; every other record menu item must
// be a method of it. The window is ended at the close.
TEST_F(ShellTest, RecordMenuItemsReachTheRecordWindowsMethods)
{
    platform::xbase::Table::Create(home + "LEER.DBF", {{"NAME", 'C', 10, 0}});
    auto *w = new STDDATAWINDOW(shell(), home + "LEER.DBF");
    for (const auto &item : w->GetMenu()->Items()) {
        // Showing elements in the drawing is the template catalogue's own.
        if (item.name == Symbol("DDEOBJZEIG"))
            continue;
        EXPECT_TRUE(w->hasMethod(item.name)) << item.name.name().toStdString();
    }
    EXPECT_EQ(toolButtons(w).size(), 14);
    w->EndWindow();
}

// Generated menus are built without an owner, so unique_ptr deletes them. The check uses ids and
// shortcuts of single items and the item count of the layer-group menu.
TEST_F(ShellTest, GeneratedMenusHaveTheirItemsAndKeys)
{
    std::unique_ptr<Menu> pm(MNUPROJEKTMANAGER_VO(nullptr));
    EXPECT_EQ(pm->GetItem(32001)->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(MENUGETID(*pm, "FILEEXIT"), 26458);
    std::unique_ptr<Menu> lg(MNULAYERGRUPPE_VO(nullptr));
    EXPECT_EQ(lg->Items().size(), 3u);
    EXPECT_EQ(MENUGETID(*lg, "GRUPPELOESCHEN"), 26014);
}

// Lookups by different spellings of one name must give the same image, and an unknown name gives a
// null pixmap. Both tool-bar strip accessors must give the same size.
TEST_F(ShellTest, ResourcesAreFoundWithoutRegardToCase)
{
    EXPECT_FALSE(AAAAPPICO().isNull());
    EXPECT_EQ(shellResource("aaaappico").toImage(), shellResource("AAAAppIco").toImage());
    EXPECT_TRUE(shellResource("NICHTDA").isNull());
    const QPixmap strip = BMPTB();
    EXPECT_EQ(strip.size(), QSize(2160, 16));
    EXPECT_EQ(BMPTOOLBAR_VO().size(), QSize(2160, 16));
    for (const char *name : {"ICOINFO", "ICOQUESTION", "ICONEU_VO", "ICON", "AICOPLANDORA", "ICOLAYER", "ICOLAYER1",
                             "ICOLAYER2", "ICODIRSEL", "ICODRAG"})
        EXPECT_TRUE(hasShellResource(name)) << name;
}
