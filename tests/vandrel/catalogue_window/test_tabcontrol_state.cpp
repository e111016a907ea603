// The catalogue window's tab control and the state its pages read.

#include "tests/platform/gui/guitest.h"

#include "platform/data/memoryserver.h"
#include "vandrel/catalogue/mytabcontrol.h"
#include "vandrel/catalogue/objverwstate.h"

#include <memory>

using platform::Symbol;
using platform::Value;
using vandrel::MYTABCONTROL;
using vandrel::ObjVerwState;

class TabControlTest : public GuiTest {};

TEST_F(TabControlTest, ListsFollowEveryAppendInOrderAlsoWhenTheBaseRefuses)
{
    MYTABCONTROL tabs;
    EXPECT_TRUE(tabs.ATABS().isEmpty());
    EXPECT_TRUE(tabs.ANAMESYM().empty());

    QWidget a, b, c;
    EXPECT_TRUE(tabs.APPENDTAB(Symbol("ART"), "Topologie", &a, 2));
    EXPECT_TRUE(tabs.APPENDTAB(Symbol("SBL"), "Symbol", &b, 2));
    EXPECT_TRUE(tabs.APPENDTAB(Symbol("INFO"), "Info", &c, 1));
    ASSERT_EQ(tabs.ATABS().size(), 3);
    ASSERT_EQ(tabs.ANAMESYM().size(), 3u);
    EXPECT_EQ(tabs.ATABS()[1], &b);
    EXPECT_EQ(tabs.ANAMESYM()[1], Symbol("SBL"));
    EXPECT_EQ(tabs.TabImage(Symbol("INFO")), 1);

    // A taken name: the base refuses, the lists still grow; the same page
    // appended again is recorded again.
    EXPECT_FALSE(tabs.APPENDTAB(Symbol("SBL"), "Symbol", &b, 2));
    EXPECT_EQ(tabs.TabCount(), 3);
    ASSERT_EQ(tabs.ATABS().size(), 4);
    EXPECT_EQ(tabs.ATABS()[3], &b);
    EXPECT_EQ(tabs.ANAMESYM()[3], Symbol("SBL"));
    // A missing page is refused by the base and recorded as well.
    EXPECT_FALSE(tabs.APPENDTAB(Symbol("X"), "X", nullptr, 2));
    EXPECT_EQ(tabs.ATABS().size(), 5);
    EXPECT_EQ(tabs.ATABS()[4], nullptr);
    EXPECT_EQ(tabs.ANAMESYM().size(), 5u);
}

namespace {

platform::xbase::FieldList catalogueFields()
{
    return {{"CODE_NR", 'C', 5, 0}, {"FLAECHE", 'N', 1, 0}, {"MODE", 'C', 10, 0}, {"DARST_N_SW", 'C', 1, 0},
            {"DARST_N_F", 'C', 1, 0}, {"MITSYMB", 'C', 1, 0}};
}

// The flags in the order of the state's members, as a text of 0 and 1.
std::string flags(const ObjVerwState &s)
{
    const bool all[] = {s.LSWSCHRAFF, s.LFARBSCHRAFF, s.LSWRS, s.LFARBRS, s.LSWPO, s.LFARBPO, s.LSWBS, s.LFARBBS,
                        s.LSWPS,      s.LFARBPS,      s.LSWUS, s.LFARBUS, s.LSWKO, s.LFARBKO, s.LSWUM, s.LFARBUM};
    std::string out;
    for (bool b : all)
        out += b ? '1' : '0';
    return out;
}

}  // namespace

TEST(ObjVerwStateTest, DerivationFromTheRecord)
{
    struct Case {
        const char *key;
        int flaeche;
        const char *mode;
        const char *neutralSw, *neutralF, *symbol;
        int ntopo;
        //                 HA  RS  PO  BS  PS  US  KO  UM (sw, colour)
        const char *flags;
        int linientyp;
        bool lswNeutral, lfarbNeutral, noSymbol;
    };
    const Case cases[] = {
        {"03000", 0, "", "", "", "", 99, "0000000000000000", 0, false, false, true},
        {"03100", 0, "", "", "", "1", 0, "0000000000000000", 0, false, false, false},
        {"  03000 ", 0, "", "", "", "", 99, "0000000000000000", 0, false, false, true},
        {"03000", 1, "KO_UM", "", "", "", 1, "0000000000001001", 0, false, false, true},
        {"04110", 1, "HA_RS", "1", "0", "0", 1, "1001000000000000", 0, true, false, true},
        {"04120", 1, "BS_PS", "0", "1", "1", 1, "0000001001000000", 0, false, true, false},
        {"04130", 1, "US_PO", "", "", "", 1, "0000010000100000", 0, false, false, true},
        {"04140", 1, "FL_FL", "", "", "", 1, "0000000000000000", 0, false, false, true},
        {"05010", 2, "MARKI6", "", "", "", 2, "0010000000000000", 4, false, false, true},
        {"05020", 2, "MARKI6    ", "", "", "", 2, "0010000000000000", 4, false, false, true},
        {"05030", 2, "marki2", "", "", "", 2, "0000000000000000", 2, false, false, true},
        {"05040", 2, "MARKI7", "", "", "", 2, "0000000000000000", 0, false, false, true},
        {"05050", 2, "  MARKI3", "", "", "", 2, "0000000000000000", 3, false, false, true},
        {"06010", 3, "PUNKT", "", "", "", 3, "0000000000000000", 0, false, false, true},
        // A new entry that is not a copy: no kind, MODE "MARKI".
        {"07010", 0, "MARKI", "", "", "", 0, "0000000000000000", 1, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.mode);
        platform::data::MemoryServer server(catalogueFields());
        server.Append({Value(QString(c.key)), Value(c.flaeche), Value(QString(c.mode)), Value(QString(c.neutralSw)),
                       Value(QString(c.neutralF)), Value(QString(c.symbol))});
        ObjVerwState state;
        state.derive(server);
        EXPECT_EQ(state.NTOPO, c.ntopo);
        EXPECT_EQ(flags(state), c.flags);
        EXPECT_EQ(state.LINIENTYP, c.linientyp);
        EXPECT_EQ(state.LSWNEUTRAL, c.lswNeutral);
        EXPECT_EQ(state.LFARBNEUTRAL, c.lfarbNeutral);
        EXPECT_EQ(state.LNOSYMBOL, c.noSymbol);
    }

    // Past the last record (the root item selected): nothing to edit, and
    // every flag of the previous record gone.
    platform::data::MemoryServer server(catalogueFields());
    server.Append({Value(QStringLiteral("04110")), Value(1), Value(QStringLiteral("HA_RS"))});
    ObjVerwState state;
    state.derive(server);
    ASSERT_EQ(state.NTOPO, 1);
    server.Skip(1);
    ASSERT_TRUE(server.EoF());
    state.derive(server);
    EXPECT_EQ(state.NTOPO, 99);
    EXPECT_EQ(flags(state), "0000000000000000");
}

TEST(ObjVerwStateTest, FassungCommandsAndTheFlagsReadFromIt)
{
    ObjVerwState s;
    EXPECT_EQ(s.CFASSUNG(), QString());
    EXPECT_FALSE(s.LSWFASSUNG());
    const std::pair<const char *, const char *> steps[] = {
        {"+F", "XF"}, {"+S", "SF"}, {"-F", "SY"}, {"+X", "SY"}, {"-S", "XY"}, {"-S", "XY"}, {"+S", "SY"},
    };
    for (const auto &[command, expected] : steps) {
        s.setCFASSUNG(command);
        EXPECT_EQ(s.CFASSUNG(), QString(expected)) << command;
        EXPECT_EQ(s.LSWFASSUNG(), QString(expected).contains('S')) << command;
        EXPECT_EQ(s.LFARBFASSUNG(), QString(expected).contains('F')) << command;
    }
    // An unknown command on an empty value still makes it "XY"; a record
    // change does not reset it.
    ObjVerwState fresh;
    fresh.setCFASSUNG("??");
    EXPECT_EQ(fresh.CFASSUNG(), QString("XY"));
    platform::data::MemoryServer server(catalogueFields());
    server.Append({Value(QStringLiteral("04110")), Value(1)});
    s.derive(server);
    EXPECT_EQ(s.CFASSUNG(), QString("SY"));
}
