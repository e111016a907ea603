#include "vexaclas/core/globals.h"

#include <gtest/gtest.h>

using namespace vexaclas;
using platform::Object;

namespace {
// Stand-ins for the drawing-resource classes; only the class name counts.
class Resource : public Object {
public:
    explicit Resource(const char *cls) : cls_(cls) {}
    Symbol className() const override { return cls_; }
    int destroyed = 0;

protected:
    void onDestroy() override { ++destroyed; }

private:
    Symbol cls_;
};

class FontChild : public Resource {  // a class derived from Font
public:
    FontChild() : Resource("MyFont") {}
};

std::shared_ptr<Resource> make(const char *cls)
{
    return std::make_shared<Resource>(cls);
}

class Globals : public ::testing::Test {
protected:
    void SetUp() override { AxitGlobal(); }
    void TearDown() override { AxitGlobal(); }
};
}  // namespace

TEST_F(Globals, GetOfUnknownNameIsNilAndAddsNothing)
{
    EXPECT_TRUE(GetGlobal(Symbol("OINI")).isNil());
    EXPECT_TRUE(GlobalNames().empty());
    EXPECT_EQ(SetGlobal(Symbol("OINI"), 5), Value(5));
    EXPECT_EQ(GlobalNames(), std::vector<Symbol>{Symbol("OINI")});
}

TEST_F(Globals, SetAndAddReplaceInPlaceAndReturnTheOldValue)
{
    const Symbol n("CDBKPATH");
    EXPECT_EQ(SetGlobal(n, 1), Value(1));
    EXPECT_EQ(SetGlobal(Symbol("OTHER"), "x"), Value("x"));
    EXPECT_EQ(SetGlobal(n, 2), Value(1));
    EXPECT_EQ(GetGlobal(n), Value(2));
    EXPECT_EQ(AddGlobal(n, 3), Value(2));
    EXPECT_EQ(GetGlobal(n), Value(3));
    EXPECT_EQ(GlobalNames(), (std::vector<Symbol>{n, Symbol("OTHER")}));
    // names are symbols: the spelling's case does not matter, the symbol does
    EXPECT_EQ(GetGlobal(Symbol("cdbkpath")), Value(3));
}

TEST_F(Globals, ReadersGetTheStoredObjectItself)
{
    auto ini = make("IniFileSpec");
    SetGlobal(Symbol("OINI"), ini);
    EXPECT_EQ(GetGlobal(Symbol("OINI")).toObject().get(), ini.get());
}

TEST_F(Globals, KillRemovesAndKeepsTheOrderOfTheOthers)
{
    SetGlobal(Symbol("A"), 1);
    SetGlobal(Symbol("B"), 2);
    SetGlobal(Symbol("C"), 3);
    EXPECT_EQ(KillGlobal(Symbol("B")), Value(2));
    EXPECT_EQ(GlobalNames(), (std::vector<Symbol>{Symbol("A"), Symbol("C")}));
    EXPECT_TRUE(KillGlobal(Symbol("NOPE")).isNil());
    EXPECT_EQ(GlobalNames().size(), 2u);
    EXPECT_TRUE(GetGlobal(Symbol("B")).isNil());
}

TEST_F(Globals, KillDestroysOnlyReleasableClasses)
{
    auto brush = make("Brush");
    auto ini = make("IniFileSpec");
    SetGlobal(Symbol("GOBRUSHFOCUS"), brush);
    SetGlobal(Symbol("OINI"), ini);
    SetGlobal(Symbol("CGFKPATH"), "/x/GFK/");
    const Value killed = KillGlobal(Symbol("GOBRUSHFOCUS"));
    EXPECT_EQ(killed.toObject().get(), brush.get());
    EXPECT_EQ(brush->destroyed, 1);
    EXPECT_TRUE(brush->isDestroyed());  // a safe empty shell for other holders
    KillGlobal(Symbol("OINI"));
    KillGlobal(Symbol("CGFKPATH"));
    EXPECT_EQ(ini->destroyed, 0);
    EXPECT_TRUE(GlobalNames().empty());
}

TEST_F(Globals, AxitDestroysEachReleasableOnceAndEmptiesTheTable)
{
    auto font = make("Font");
    auto brush = make("Brush");
    auto draw = make("DrawObject");
    auto help = make("HelpDisplay");
    auto derived = std::make_shared<FontChild>();
    auto counter = make("dbAutoInc");
    SetGlobal(Symbol("EDITFONT"), font);
    SetGlobal(Symbol("NULLOBJ"), std::shared_ptr<Resource>());  // null reference
    SetGlobal(Symbol("GOBRUSHFOCUS"), brush);
    SetGlobal(Symbol("D"), draw);
    SetGlobal(Symbol("H"), help);
    SetGlobal(Symbol("SUBFONT"), derived);
    SetGlobal(Symbol("DBZAEHLER"), counter);
    SetGlobal(Symbol("SAMEBRUSH"), brush);  // one object under two names
    SetGlobal(Symbol("GLEDITSELECTALL"), true);
    EXPECT_TRUE(AxitGlobal().isNil());
    EXPECT_TRUE(AxitGlobal().isNil());
    for (const auto &r : {font, brush, draw, help})
        EXPECT_EQ(r->destroyed, 1) << r->className().name().toStdString();
    EXPECT_EQ(derived->destroyed, 0);
    EXPECT_EQ(counter->destroyed, 0);
    EXPECT_TRUE(GlobalNames().empty());
    EXPECT_TRUE(GetGlobal(Symbol("EDITFONT")).isNil());
    EXPECT_EQ(SetGlobal(Symbol("OINI"), 7), Value(7));  // usable again
}

TEST_F(Globals, IsInstanceInListComparesTheOwnClassOnly)
{
    const Value font = make("Font");
    const Value derived = std::make_shared<FontChild>();
    const Value list = Value::array({Symbol("Brush"), Symbol("Font")});
    EXPECT_TRUE(IsInstanceInList(font, list));
    EXPECT_FALSE(IsInstanceInList(derived, list));
    EXPECT_FALSE(IsInstanceInList(Value("Font"), list));
    EXPECT_FALSE(IsInstanceInList(Value(std::shared_ptr<Resource>()), list));
    EXPECT_FALSE(IsInstanceInList(font, Value::array()));
}
