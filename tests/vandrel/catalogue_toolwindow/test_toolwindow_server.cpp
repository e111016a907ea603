// The designation tool window as the application DDE server keeps it: built
// anew on a profile switch, destroyed with the server.
#include "toolwindowfixture.h"

#include "platform/core/fileclaims.h"
#include "platform/gui/treeview.h"
#include "platform/xbase/table.h"
#include "tests/platform/qtprint.h"
#include "tests/vandrel/install/cataloguehome.h"

#include <QPointer>

using namespace vandrel;
using platform::Symbol;

TEST_F(ToolWindowTest, UpdateServerFollowsAProfileSwitch)
{
    addLineProfile();
    start();
    execute("FESTSETZUNG", "03040");
    EXPECT_EQ(request("FESTSETZUNG", "TYPUS"), "Baulinie");
    EXPECT_FALSE(server->topics()[1].items().contains("S_LTYP"));

    ini->WriteString("System", "Profil", "Linien");
    server->UPDATESERVER();
    // The new catalogue stands on its first record; the topic lists its fields.
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "03000");
    EXPECT_EQ(server->topics()[1].items(),
              QStringList({"CODE_NR", "TYPUS", "FLAECHE", "S_LTYP", "T_LTYP", "POPUPVISIBLE", "VNDRL_CODE", "14_CODE"}));
    EXPECT_EQ(server->topics().size(), 8u);
    execute("FESTSETZUNG", "03040");
    EXPECT_EQ(request("FESTSETZUNG", "S_LTYP"), "acad.lin|BORDER");
    // The tool window was rebuilt from the new catalogue.
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->catalogue(), server->ODBFESTSETZ());
    EXPECT_TRUE(popup->TreeView()->GetItem(Symbol("03050")));
    EXPECT_FALSE(popup->TreeView()->GetItem(Symbol("01110")));
    EXPECT_EQ(server->NOTIFY(10), server->ODBFESTSETZ()->Notify(10));
}

TEST_F(ToolWindowTest, DestroyClosesTablesLogAndToolWindow)
{
    ASSERT_TRUE(platform::xbase::Table::Create(zod + "/NutzZuOr.DBF", {{"NUTZUNG", 'C', 10, 0}, {"CODE_NR", 'C', 5, 0}}));
    start();
    execute("LAYERGRUPPEN", "OPEN");
    execute("SACHDATEN", "NEWFILE|sach3");
    execute("SACHDATEN", "NEWFIELD|ID|C|10");
    execute("SACHDATEN", "CREATE");
    execute("FESTSETZUNG", "SHOWPOPUP");
    QPointer<WEXPLFSTOP> popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(popup);
    tolvadb::dbFestsetz *catalogue = server->ODBFESTSETZ();

    server->DESTROY();
    settle();
    EXPECT_FALSE(popup);
    EXPECT_EQ(server->OFSPOPUP(), nullptr);
    EXPECT_FALSE(catalogue->Used());
    EXPECT_EQ(server->OSACHDATEN(), nullptr);
    // Nothing holds the files any more: each can be replaced.
    for (const char *name : {"sach3.DBF", "NutzZuOr.DBF", "LayGp.DBF", "LayGPI.DBF", "LINTYP.DBF", "ZEMTSTD.DBF"})
        EXPECT_TRUE(platform::eraseFile(file(name)).ok()) << name;
}

// The standard catalogue made anew under the server (gone, and made from the
// template again by the next catalogue the program opens): the server's
// catalogue takes up the new files, the tool window's tree shows their rows
// and the catalogue stays on the add-on's designation.
TEST_F(ToolWindowTest, TheTreeShowsTheRowsOfACatalogueMadeAnew)
{
    tolvadb::dbFestsetz().ChkStdDBF();
    ASSERT_TRUE(cataloguehome::renameEntry(file("ZEMTSTD.DBF"), "01110", "Vorher WS"));
    start();
    auto *popup = dynamic_cast<WEXPLFSTOP *>(server->OFSPOPUP());
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->TreeView()->GetItem(Symbol("01110")));
    ASSERT_EQ(popup->TreeView()->GetItem(Symbol("01110"))->TextValue(), "01110 Vorher WS");
    execute("FESTSETZUNG", "01130");

    ASSERT_TRUE(QFile::remove(file("ZEMTSTD.DBF")));
    tolvadb::dbFestsetz().ChkStdDBF();
    EXPECT_TRUE(messages.entries().isEmpty());
    EXPECT_EQ(popup->catalogue(), server->ODBFESTSETZ());
    ASSERT_TRUE(popup->TreeView()->GetItem(Symbol("01110")));
    EXPECT_EQ(popup->TreeView()->GetItem(Symbol("01110"))->TextValue(), "01110 Kleinsiedlungsgebiete (WS)");
    // The add-on's designation stays chosen.
    EXPECT_EQ(request("FESTSETZUNG", "CODE_NR"), "01130");
}
