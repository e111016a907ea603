// The key-number tree and the designation tool window.
#include "toolwindowfixture.h"

#include "platform/gui/treeview.h"
#include "vandrel/catalogue/keytree.h"
#include "vandrel/base/services.h"

#include <QTimer>

using namespace vandrel;
using platform::Symbol;
using platform::gui::TreeView;
using platform::gui::TreeViewItem;

namespace {

// The tree as "parent>child" lines in tree order.
QStringList shape(const TreeView &tree)
{
    // Walks depth-first from the invisible top (nullptr parent) and writes each child before its
    // own children, so the lines follow tree order; a top-level item gets an empty parent name, as
    // in ">ZEMTROOT".
    QStringList out;
    // Held in a std::function because the lambda calls itself.
    std::function<void(TreeViewItem *)> walk = [&](TreeViewItem *parent) {
        for (TreeViewItem *c = tree.GetFirstChildItem(parent); c; c = tree.GetNextSiblingItem(c)) {
            out.append((parent ? parent->NameSym().name() : QString()) + ">" + c->NameSym().name());
            walk(c);
        }
    };
    walk(nullptr);
    return out;
}

// The tree's pictures need the application.
class KeyTreeRules : public GuiTest {};

// Builds a key tree from a table of the given keys and returns its shape.
class KeyTree : public ZemtTest {
protected:
    QStringList build(const QStringList &keys)
    {
        // Each call makes a new table T1, T2, ... so several builds in one test share no rows.
        const QString name = QString("T%1").arg(++tables);
        EXPECT_TRUE(platform::xbase::Table::Create(zod + "/" + name + ".DBF", {{"CODE_NR", 'C', 5, 0}, {"TYPUS", 'C', 20, 0}}));
        std::vector<std::vector<std::pair<const char *, platform::Value>>> rows;
        for (const QString &k : keys)
            rows.push_back({{"CODE_NR", k}, {"TYPUS", "T" + k}});
        addRows(name, rows);
        outside::vexaserv::MyServer s;
        EXPECT_TRUE(s.Init(name));
        TreeView tree;
        buildKeyTree(tree, s);
        // The builder must leave the catalogue on its first record after walking all of them.
        EXPECT_EQ(s.RecNo(), 1);
        const QStringList result = shape(tree);
        // Every expected shape below starts with ZEMTROOT, so these root checks run in each build.
        if (TreeViewItem *root = tree.GetItem(Symbol("ZEMTROOT"))) {
            EXPECT_EQ(root->TextValue(), "Festsetzungen");
            EXPECT_TRUE(root->Bold());
            EXPECT_EQ(root->ImageIndex(), 1);
        }
        return result;
    }
    int tables = 0;
};

}  // namespace

TEST_F(KeyTreeRules, LevelsAndImages)
{
    struct Case {
        const char *key;
        int level, image;
    };
    // Levels as the cases show them: "01000" (group) is 2, "01100" (sub-group) is 1, "01110" is 0,
    // and keys shorter than five characters such as "1" or "0100" are 0.
    const Case cases[] = {
        {"01000", 2, 2}, {"01100", 1, 2}, {"01110", 0, 2}, {"00100", 1, 1}, {"15050", 0, 16},
        {"16000", 2, 17}, {"99010", 0, 17}, {"AB000", 2, 1}, {"1", 0, 2},   {"0100", 0, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(keyLevel(c.key), c.level) << c.key;
        EXPECT_EQ(keyImage(c.key), c.image) << c.key;
    }
    // The image list has 17 entries.
    EXPECT_EQ(keyTreeImages()->Count(), 17);
}

TEST_F(KeyTree, ParentsFollowTheLastGroupAndSubGroup)
{
    // Groups hang under the root, sub-groups under the last group, and designations under the last
    // sub-group.
    EXPECT_EQ(build({"01000", "01100", "01110", "01120", "01200", "01210", "02000", "02010"}),
              QStringList({">ZEMTROOT", "ZEMTROOT>01000", "01000>01100", "01100>01110", "01100>01120", "01000>01200",
                           "01200>01210", "ZEMTROOT>02000", "02000>02010"}));
    // A designation whose sub-group is missing hangs under the last sub-group
    // seen, even of another group; a sub-group without its group under the root.
    EXPECT_EQ(build({"01000", "01100", "02110"}),
              QStringList({">ZEMTROOT", "ZEMTROOT>01000", "01000>01100", "01100>02110"}));
    // The empty key yields no item, so 04110 still hangs under 03100; 03100 has no group and so
    // sits under the root.
    EXPECT_EQ(build({"03100", "03110", "", "04110"}),
              QStringList({">ZEMTROOT", "ZEMTROOT>03100", "03100>03110", "03100>04110"}));
    // An empty table gives only the root.
    EXPECT_EQ(build({}), QStringList({">ZEMTROOT"}));
}

TEST_F(ToolWindowTest, ToolWindowIsCreatedHiddenWithTheCatalogueTree)
{
    start();
    // The cast checks that the server's tool window is the concrete WEXPLFSTOP.
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(popup);
    // VISIBLE() is the wanted state and isVisible() the widget's; both start false.
    EXPECT_FALSE(popup->VISIBLE());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->Caption(), "Plandora Vandrel Festsetzungen");
    EXPECT_EQ(popup->catalogue(), server->ODBFESTSETZ());
    TreeViewItem *item = popup->TreeView()->GetItem(Symbol("01110"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->TextValue(), "01110 Kleinsiedlungsgebiete (WS)");
    EXPECT_EQ(item->ImageIndex(), 2);
    EXPECT_EQ(popup->TreeView()->GetParentItem(item)->NameSym(), Symbol("01100"));
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "0");
    // The catalogue stays on the record the tree build returned to.
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01000");  // the build leaves the first record
}

TEST_F(ToolWindowTest, PopupVisibleFollowsShowHideAndClose)
{
    start();
    execute("FESTSETZUNG", "SHOWPOPUP");
    FsPopup *first = server->OFSPOPUP();
    auto *popup = dynamic_cast<WEXPLFSTOP *>(first);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->IsTopMost());
    EXPECT_EQ(popup->size(), QSize(300, 500));
    EXPECT_EQ(popup->Origin(), QPoint(10, 10));
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "1");
    // The command is taken in lower case too, and a second SHOWPOPUP reuses the window.
    execute("FESTSETZUNG", "showpopup");
    EXPECT_EQ(server->OFSPOPUP(), first);  // one window
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "1");

    execute("FESTSETZUNG", "HIDEPOPUP");
    EXPECT_FALSE(popup->isVisible());
    // HIDEPOPUP hides the widget but keeps it wanted; POPUPVISIBLE follows the widget and reports
    // "0".
    EXPECT_TRUE(popup->VISIBLE());  // hidden, still wanted
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "0");

    execute("FESTSETZUNG", "SHOWPOPUP");
    // The context menu's hide command clears the wanted state as well.
    ASSERT_TRUE(popup->contextMenu()->RunCommand(kIdExplFsTopAusblenden));
    EXPECT_FALSE(popup->VISIBLE());
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "0");

    // The planner closes it: the server forgets it; HIDEPOPUP makes a new,
    // hidden one.
    execute("FESTSETZUNG", "SHOWPOPUP");
    // The QPointer turns null once the window is deleted.
    QPointer<WEXPLFSTOP> closed(popup);
    popup->EndWindow();
    // Lets the deferred deletion run.
    settle();
    EXPECT_FALSE(closed);
    EXPECT_EQ(server->OFSPOPUP(), nullptr);
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "0");
    // With no window left, HIDEPOPUP creates a new one, hidden, with its tree.
    execute("FESTSETZUNG", "HIDEPOPUP");
    auto *second = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(second->TreeView()->GetItem(Symbol("01110")));
    EXPECT_EQ(request("FESTSETZUNG", "POPUPVISIBLE"), "0");
}

TEST_F(ToolWindowTest, DrawCommandSendsTheKeyAndLeavesTheCatalogueOnIt)
{
    start();
    QStringList sent;
    // Records every command the tool window sends to the host.
    services().toolWindowCommands = [&](const QString &c) { sent.append(c); };
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(popup);
    platform::gui::Menu *menu = popup->contextMenu();

    struct Case {
        const char *key;
        const char *command;  // nullptr: nothing is sent
        bool drawable;
    };
    // A command reads "pd-<kind> <key> " with a trailing space; the sub-group, the group and the
    // root send nothing, and only the group's draw menu entry is disabled.
    const Case cases[] = {
        {"01110", "pd-fläche 01110 ", true},
        {"03040", "pd-markierung 03040 ", true},
        {"02010", "pd-punkt 02010 ", true},
        {"01100", nullptr, true},   // a sub-group has no kind
        {"01000", nullptr, false},  // a group cannot be drawn
        {"ZEMTROOT", nullptr, true},
    };
    for (const Case &c : cases) {
        sent.clear();
        ASSERT_TRUE(popup->TreeView()->SelectItem(Symbol(c.key))) << c.key;
        EXPECT_EQ(menu->IsItemEnabled(kIdExplFsTopZeichnen), c.drawable) << c.key;
        // Calling ACADCMD directly skips the menu's enabled state, so the group case also shows
        // that nothing is sent.
        popup->ACADCMD();
        EXPECT_EQ(sent, c.command ? QStringList{QString::fromUtf8(c.command)} : QStringList()) << c.key;
    }

    // The shared catalogue stays on the drawn designation for the add-on.
    popup->TreeView()->SelectItem(Symbol("01210"));
    sent.clear();
    ASSERT_TRUE(menu->RunCommand(kIdExplFsTopZeichnen));
    EXPECT_EQ(sent, QStringList({"pd-fläche 01210 "}));
    // Drawing moves the shared catalogue to the drawn key, so its fields, such as L_F_NAM
    // "bf-01210", can be read.
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01210");
    EXPECT_EQ(request("FESTSETZUNG", "L_F_NAM"), "bf-01210");
}

TEST_F(ToolWindowTest, DrawCommandGivesUpAfterAFewFailedSends)
{
    start();
    int calls = 0;
    services().toolWindowCommands = [&](const QString &) {
        ++calls;
        // Every send throws, so ACADCMD stops after kDrawAttempts calls and shows no message box.
        throw std::runtime_error("host gone");
    };
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    popup->TreeView()->SelectItem(Symbol("01110"));
    popup->ACADCMD();
    EXPECT_EQ(calls, WEXPLFSTOP::kDrawAttempts);
    EXPECT_TRUE(messages.entries().isEmpty());

    calls = 0;
    services().toolWindowCommands = [&](const QString &) {
        // One failure and then a success: exactly two calls, with no retry after the success.
        if (++calls == 1)
            throw std::runtime_error("once");
    };
    popup->ACADCMD();
    EXPECT_EQ(calls, 2);
}

TEST_F(ToolWindowTest, TreeBuildLetsNothingMoveTheSharedCatalogueMeanwhile)
{
    start();
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    // A request of the add-on waiting in the event queue while the tree is
    // rebuilt runs only after the build.
    QStringList seen;
    // The zero-delay timer queues the add-on's request; it must not run while INITDATA builds the
    // tree.
    QTimer::singleShot(0, [&] {
        execute("FESTSETZUNG", "01210");
        seen.append(request("FESTSETZUNG", "CODE_NR"));
    });
    popup->INITDATA();
    EXPECT_TRUE(seen.isEmpty());
    // One line per catalogue record plus the root's line.
    EXPECT_EQ(shape(*popup->TreeView()).size(), server->ODBFESTSETZ()->RecCount() + 1);
    settle();
    // After settle the queued request has run and moved the catalogue to 01210.
    EXPECT_EQ(seen, QStringList({"01210"}));
    EXPECT_EQ(request("FESTSETZUNG", "TYPUS"), "Dorfgebiete (MD)");
}

TEST_F(ToolWindowTest, ObjektverwaltungIsOpenedThroughTheMainWindow)
{
    // Stands in for the main window: its handler table adds EXTRASOBJEKTVERWALTUNG to the base
    // handlers and counts calls.
    struct Shell : platform::gui::ExplorerWindow {
        Shell() : ExplorerWindow(nullptr) {}
        const platform::gui::Handlers &handlers() const override
        {
            // Built once and chained to ExplorerWindow's handlers.
            static const platform::gui::Handlers table(ExplorerWindow::handlers(),
                                                       {VANDREL_HANDLER(Shell, EXTRASOBJEKTVERWALTUNG)});
            return table;
        }
        void EXTRASOBJEKTVERWALTUNG() { ++opened; }
        int opened = 0;
    };
    auto *shell = new Shell;
    ZemtOwner owner = makeOwner();
    owner.window = shell;
    // The server is made by hand, not through start(), so that its owner window is the shell.
    server = std::make_unique<ZEMT_DDESERVER>();
    server->INIT("ZEMT", owner);
    EXPECT_EQ(server->OWNER(), shell);
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    // The menu command reaches the owner window's handler.
    ASSERT_TRUE(popup->contextMenu()->RunCommand(kIdExplFsTopObjektverwaltung));
    EXPECT_EQ(shell->opened, 1);
    // The server, which holds the shell as owner, goes before the shell is deleted.
    server.reset();
    delete shell;
}
