// Index orders through the plug-in interface: navigation in key order, seek,
// and the maintenance calls on every write, with an in-memory order.
#include "xbase_test.h"

using namespace xbase_test;

namespace {
class Orders : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        makePeople("O", {{"Carl", 1}, {"anna", 2}, {"Bert", 3}, {"anna", 4}, {"dora", 5}, {"Anton", 6}});
        ASSERT_TRUE(t.Open("O"));
        order = MemoryOrder::upperOf(t, QStringLiteral("NAME"));
        ASSERT_TRUE(t.buildOrder(*order));
        ASSERT_EQ(t.addOrder(order), 1);
        ASSERT_TRUE(t.SetOrder(QStringLiteral("name")));
    }
    std::vector<std::int64_t> recNos()
    {
        std::vector<std::int64_t> out;
        for (t.GoTop(); !t.EoF(); t.Skip())
            out.push_back(t.RecNo());
        return out;
    }
    Table t;
    std::shared_ptr<MemoryOrder> order;
};
}  // namespace

TEST_F(Orders, NavigatesInKeyOrderWithEqualKeysInRecordOrder)
{
    EXPECT_EQ(recNos(), (std::vector<std::int64_t>{2, 4, 6, 3, 1, 5}));
    EXPECT_EQ(namesBackward(t), QStringList({"dora", "Carl", "Bert", "Anton", "anna", "anna"}));
    ASSERT_TRUE(t.GoTop());
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_TRUE(t.BoF());
    EXPECT_EQ(t.RecNo(), 2);
    ASSERT_TRUE(t.GoBottom());
    ASSERT_TRUE(t.Skip());
    EXPECT_TRUE(t.EoF());
    ASSERT_TRUE(t.Skip(-2));
    EXPECT_EQ(t.RecNo(), 1);
    // GoTo enters the order anywhere; Skip goes on from there.
    ASSERT_TRUE(t.GoTo(6));
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.RecNo(), 3);
    ASSERT_TRUE(t.SetOrder(0));
    EXPECT_EQ(recNos(), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Orders, SeekMatchesPartialKeys)
{
    struct Case {
        QString key;
        bool soft;
        bool last;
        bool found;
        std::int64_t recNo;  // 0: end of file
    };
    const std::vector<Case> cases = {
        {"ANNA", false, false, true, 2},
        {"ANNA", false, true, true, 4},
        {"AN", false, false, true, 2},
        {"ANT", false, false, true, 6},
        {"B", false, false, true, 3},
        {"ANNE", false, false, false, 0},
        {"ANNE", true, false, false, 6},  // soft: the next greater key
        {"ZZ", true, false, false, 0},
        {"", false, false, true, 2},
        {"anna", false, false, false, 0},  // keys are upper case; the caller upper-cases
    };
    for (const Case &c : cases) {
        EXPECT_EQ(t.Seek(c.key, c.soft, c.last), c.found) << c.key.toStdString();
        EXPECT_EQ(t.Found(), c.found);
        EXPECT_EQ(t.EoF() ? 0 : t.RecNo(), c.recNo) << c.key.toStdString();
    }
    EXPECT_FALSE(t.Seek(42));  // a number does not fit a character key
    EXPECT_FALSE(t.lastError().isEmpty());
    ASSERT_TRUE(t.SetOrder(0));
    EXPECT_FALSE(t.Seek(QStringLiteral("ANNA")));
}

TEST_F(Orders, SeekPassesOverHiddenRecords)
{
    ASSERT_TRUE(t.GoTo(2));
    ASSERT_TRUE(t.Delete());
    t.setDeletedHidden(true);
    EXPECT_TRUE(t.Seek(QStringLiteral("ANNA")));
    EXPECT_EQ(t.RecNo(), 4);
    ASSERT_TRUE(t.GoTo(4));
    ASSERT_TRUE(t.Delete());
    EXPECT_FALSE(t.Seek(QStringLiteral("ANNA")));
    EXPECT_TRUE(t.EoF());
    EXPECT_FALSE(t.Seek(QStringLiteral("ANNA"), true));
    EXPECT_EQ(t.RecNo(), 6);
    t.SetFilter([](const Table &r) { return r.FieldGet("NR").toInteger() != 6; });
    EXPECT_TRUE(t.Seek(QStringLiteral("B"), false, true));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_FALSE(t.Seek(QStringLiteral("ANT")));
}

TEST_F(Orders, WritesMaintainTheOrderAndSkipFindsTheSuccessor)
{
    ASSERT_TRUE(t.Seek(QStringLiteral("BERT")));
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("Axel")));
    EXPECT_TRUE(order->entries.count({QByteArray("BERT      "), 3}));  // not written yet
    ASSERT_TRUE(t.Skip());  // written first, then the successor of its new key
    EXPECT_FALSE(order->entries.count({QByteArray("BERT      "), 3}));
    EXPECT_TRUE(order->entries.count({QByteArray("AXEL      "), 3}));
    EXPECT_EQ(t.RecNo(), 1);  // Carl: the successor of the new key
    EXPECT_EQ(names(t), QStringList({"anna", "anna", "Anton", "Axel", "Carl", "dora"}));

    ASSERT_TRUE(t.Append());
    EXPECT_TRUE(order->entries.count({QByteArray(10, ' '), 7}));
    ASSERT_TRUE(t.FieldPut("NAME", QStringLiteral("Berta")));
    ASSERT_TRUE(t.SaveRecord());
    EXPECT_EQ(order->entries.size(), 7u);
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("Axel")));
}

TEST_F(Orders, ASkipAfterAnotherHandleChangedTheKeyStartsFromTheOldPlace)
{
    // Two handles on one file share one order, as two users share an index.
    Table other;
    ASSERT_TRUE(other.Open("O"));
    other.addOrder(order);
    ASSERT_TRUE(t.Seek(QStringLiteral("BERT")));
    ASSERT_TRUE(other.GoTo(3));
    ASSERT_TRUE(other.FieldPut("NAME", QStringLiteral("Zora")));
    ASSERT_TRUE(other.SaveRecord());
    ASSERT_TRUE(t.Skip());
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("Carl")));
    ASSERT_TRUE(t.Skip(-1));
    EXPECT_EQ(t.FieldGetTrim("NAME"), Value(QStringLiteral("Anton")));
}

TEST_F(Orders, PackAndZapRebuildTheOrders)
{
    for (std::int64_t r : {1, 4}) {
        ASSERT_TRUE(t.GoTo(r));
        ASSERT_TRUE(t.Delete());
    }
    t.Close();
    ASSERT_TRUE(t.Open("O", false));
    order = MemoryOrder::upperOf(t, QStringLiteral("NAME"));
    ASSERT_TRUE(t.buildOrder(*order));
    t.addOrder(order);
    ASSERT_TRUE(t.SetOrder(1));
    ASSERT_TRUE(t.Pack());
    EXPECT_EQ(order->rebuilds, 2);
    EXPECT_EQ(recNos(), (std::vector<std::int64_t>{1, 4, 2, 3}));  // anna Anton Bert dora
    EXPECT_EQ(names(t), QStringList({"anna", "Anton", "Bert", "dora"}));
    ASSERT_TRUE(t.Zap());
    EXPECT_TRUE(order->entries.empty());
    ASSERT_TRUE(t.GoTop());
    EXPECT_TRUE(t.EoF());
}
