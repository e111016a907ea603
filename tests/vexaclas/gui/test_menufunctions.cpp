#include "tests/platform/gui/guitest.h"

#include "vexaclas/menufunctions.h"

#include <QAction>

using namespace platform;
using namespace vexaclas;

namespace {
class MenuFunctionsTest : public GuiTest {
protected:
    void SetUp() override
    {
        QMenu *p = menu.AddPopup(10, "&Datei");
        menu.AddItem(p, 101, "&Neu", "NEU");
        menu.AddItem(p, 102, "&Öffnen", "OEFFNEN");
        menu.AddItem(p, 103, "Ö&ffnen (alt)", "OEFFNEN");  // a second item of the same name
        menu.AddItem(p, 104, "&Löschen", "LOESCHEN");
    }
    QString enabled() const
    {
        QString s;
        for (int id : {101, 102, 103, 104})
            s += menu.IsItemEnabled(id) ? '1' : '0';
        return s;
    }
    Menu menu;
};

std::vector<Symbol> syms(std::initializer_list<const char *> names)
{
    std::vector<Symbol> out;
    for (const char *n : names)
        out.emplace_back(n);
    return out;
}
}  // namespace

TEST_F(MenuFunctionsTest, TheFirstItemOfANameWins)
{
    EXPECT_EQ(MenuGetID(menu, Symbol("oeffnen")), 102);
    EXPECT_EQ(MenuGetID(menu, Symbol("NICHTDA")), 0);
    MenuEnableAll(menu, false, syms({"OEFFNEN"}));
    EXPECT_EQ(enabled(), "1011");
    EXPECT_FALSE(MenuIsEnabled(menu, Symbol("OEFFNEN")));
    EXPECT_EQ(&menu.Items(), &menu.Items());  // the table itself, not a copy
}

TEST_F(MenuFunctionsTest, EnableAllWithNamesOrExceptions)
{
    MenuEnableAll(menu, false, std::nullopt, syms({"LOESCHEN"}));
    EXPECT_EQ(enabled(), "0001");
    MenuEnableAll(menu);
    EXPECT_EQ(enabled(), "1111");
    MenuEnableAll(menu, false, syms({"NEU", "NICHTDA"}), syms({"NEU"}));  // names given: no exceptions
    EXPECT_EQ(enabled(), "0111");
}

TEST_F(MenuFunctionsTest, AktivierenSwitchesTwoListsInOppositeDirections)
{
    MenuEnableAll(menu, false);
    Menu_aktivieren(menu, {}, {"NEU", "LOESCHEN"}, true);
    EXPECT_EQ(enabled(), "1001");
    Menu_aktivieren(menu, {"NEU"}, {"LOESCHEN", "NICHTDA"}, false);
    EXPECT_EQ(enabled(), "1000");
    Menu_aktivieren(menu, {"NEU"}, {"OEFFNEN"}, true);
    EXPECT_EQ(enabled(), "0100");
}

TEST_F(MenuFunctionsTest, CheckAndEnableStates)
{
    menu.CheckItem(101);
    menu.DisableItem(101);
    EXPECT_TRUE(MenuIsChecked(menu, Symbol("NEU")));
    EXPECT_FALSE(MenuIsEnabled(menu, Symbol("NEU")));
    menu.CheckItem(104);
    EXPECT_TRUE(MenuIsChecked(menu, Symbol("LOESCHEN")));
    EXPECT_TRUE(MenuIsEnabled(menu, Symbol("LOESCHEN")));
    EXPECT_FALSE(MenuIsChecked(menu, Symbol("NICHTDA")));
    EXPECT_FALSE(MenuIsEnabled(menu, Symbol("NICHTDA")));
}
