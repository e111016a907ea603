#include "platform/core/value.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
class Thing : public Object {
public:
    Symbol className() const override { return Symbol("Thing"); }
    int released = 0;

protected:
    void onDestroy() override { ++released; }
};
}  // namespace

TEST(Symbol, InternedUpperCaseAndComparedByIdentity)
{
    EXPECT_EQ(Symbol("oIni"), Symbol("OINI"));
    EXPECT_EQ(Symbol("oIni").name(), QStringLiteral("OINI"));
    EXPECT_EQ(Symbol(QStringLiteral("größe")).name(), QStringLiteral("GRÖßE"));  // ß stays
    EXPECT_NE(Symbol("A"), Symbol("B"));
    EXPECT_TRUE(Symbol().isEmpty());
    EXPECT_TRUE(Symbol("").isEmpty());
    EXPECT_EQ(Symbol("oini").id(), Symbol("OINI").id());
}

TEST(Value, TypesAndAccessors)
{
    EXPECT_TRUE(Value().isNil());
    EXPECT_EQ(Value().typeLetter(), 'U');
    EXPECT_TRUE(Value(true).toLogic());
    EXPECT_EQ(Value(42).toInteger(), 42);
    EXPECT_EQ(Value(2.75).toInteger(), 2);
    EXPECT_EQ(Value(-2.75).toInteger(), -2);
    EXPECT_DOUBLE_EQ(Value(7).toNumber(), 7.0);
    EXPECT_EQ(Value("abc").toString(), QStringLiteral("abc"));
    EXPECT_EQ(Value(Symbol("x")).toString(), QStringLiteral("X"));
    EXPECT_EQ(Value(QDate(2024, 2, 29)).toDate().date, QDate(2024, 2, 29));
    EXPECT_TRUE(Value(Date{}).toDate().isEmpty());
    EXPECT_EQ(Value(Date{}).typeLetter(), 'D');
    // A value of another type reads as the empty value of the asked type.
    EXPECT_FALSE(Value("yes").toLogic());
    EXPECT_EQ(Value("12").toInteger(), 0);
    EXPECT_TRUE(Value(12).toString().isEmpty());
    EXPECT_FALSE(Value(12).toObject());
    const std::string letters = {Value(1).typeLetter(), Value(1.5).typeLetter(), Value("").typeLetter(),
                                 Value::array().typeLetter(), Value::block({}).typeLetter(),
                                 Value(Symbol("s")).typeLetter()};
    EXPECT_EQ(letters, "NNCABS");
}

TEST(Value, EqualityByValueAndByIdentity)
{
    EXPECT_EQ(Value(2), Value(2.0));
    EXPECT_NE(Value(2), Value("2"));
    EXPECT_EQ(Value("a"), Value("a"));
    EXPECT_EQ(Value(Date{}), Value(Date{}));
    EXPECT_NE(Value(QDate(2020, 1, 1)), Value(Date{}));
    EXPECT_EQ(Value(), Value(nullptr));
    const Value a = Value::array({1, 2});
    const Value same = a;
    EXPECT_EQ(a, same);
    EXPECT_NE(a, Value::array({1, 2}));  // another array with equal elements
    auto t = std::make_shared<Thing>();
    EXPECT_EQ(Value(t), Value(t));
    EXPECT_NE(Value(t), Value(std::make_shared<Thing>()));
}

TEST(Value, ArraysAreSharedReferences)
{
    Value a = Value::array({1, "two"});
    Value b = a;
    b.toArray()->push_back(Value(3.5));
    ASSERT_EQ(a.toArray()->size(), 3u);
    EXPECT_EQ(a.toArray()->at(2), Value(3.5));
    EXPECT_EQ(a.debugString(), QStringLiteral("{1, \"two\", 3.5}"));
}

TEST(Value, CodeBlocksEvaluate)
{
    const Value add = Value::block([](const std::vector<Value> &args) {
        return Value(args.at(0).toInteger() + args.at(1).toInteger());
    }, QStringLiteral("|a,b| a+b"));
    EXPECT_EQ(add.eval({2, 3}), Value(5));
    EXPECT_TRUE(Value(1).eval().isNil());
}

TEST(Object, DestroyRunsOnceAndLeavesAShell)
{
    auto t = std::make_shared<Thing>();
    const Value holder = t;
    t->Destroy();
    t->Destroy();
    EXPECT_EQ(t->released, 1);
    EXPECT_TRUE(holder.objectAs<Thing>()->isDestroyed());
    EXPECT_EQ(holder.toObject()->className(), Symbol("THING"));
}
