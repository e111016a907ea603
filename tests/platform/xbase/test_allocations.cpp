// Heap allocations of repeated table operations: once its buffers are there,
// a seek through an NTX or CDX order allocates nothing. malloc is interposed
// for this whole program and counts while a test asks it to; the sanitizers
// bring an allocator of their own, so under them the count is not taken.
#include "xbase_test.h"

#include "platform/xbase/indexorder.h"

#include <atomic>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define VANDREL_COUNTS_ALLOCATIONS 0
#else
#define VANDREL_COUNTS_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// The allocations made while f runs.
template <class F>
long allocationsOf(F &&f)
{
    g_allocations = 0;
    g_counting = true;
    f();
    g_counting = false;
    return g_allocations;
}
}  // namespace

#if VANDREL_COUNTS_ALLOCATIONS
namespace {
void counted()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t n, size_t size);
void *__libc_realloc(void *p, size_t size);

void *malloc(size_t size)
{
    counted();
    return __libc_malloc(size);
}

void *calloc(size_t n, size_t size)
{
    counted();
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t size)
{
    counted();
    return __libc_realloc(p, size);
}
}
#endif

using namespace xbase_test;

TEST_F(TableTest, ARepeatedSeekAllocatesNothing)
{
#if !VANDREL_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizers' allocator is not counted";
#endif
    // The interposed malloc sees what Qt and the engine allocate.
    EXPECT_GT(allocationsOf([] { QByteArray(100, 'x').detach(); }), 0);
    constexpr int kRecords = 300;
    const auto keyOf = [](int i) { return QStringLiteral("K%1").arg((i * 37) % kRecords, 4, 10, QLatin1Char('0')); };
    struct Case {
        const char *driver;
        bool shared;
    };
    for (const Case c : {Case{"DBFNTX", false}, Case{"DBFCDX", false}, Case{"DBFNTX", true}, Case{"DBFCDX", true}}) {
        SCOPED_TRACE(std::string(c.driver) + (c.shared ? " shared" : " exclusive"));
        const QString driver = QLatin1String(c.driver);
        ASSERT_TRUE(Table::Create("S", {{"KEY", 'C', 10, 0}, {"NR", 'N', 5, 0}}, driver, nullptr,
                                  Table::IfExists::Replace));
        QFile::remove(path("S.CDX"));
        QFile::remove(path("S.NTX"));
        Table t;
        ASSERT_TRUE(t.Open("S", c.shared, false, driver)) << t.lastError().toStdString();
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_TRUE(t.Append());
            ASSERT_TRUE(t.FieldPut(1, keyOf(i)));
            ASSERT_TRUE(t.FieldPut(2, i));
        }
        ASSERT_TRUE(driver == QLatin1String("DBFCDX") ? CreateOrder(t, "KEY", {}, "KEY") : CreateIndex(t, "S", "KEY"));
        std::vector<Value> keys;
        for (int i = 0; i < kRecords; ++i)
            keys.emplace_back(keyOf(i * 7 % kRecords));
        const Value partial(QStringLiteral("K01"));
        const Value missing(QStringLiteral("K0000A"));
        const auto seekAll = [&] {
            for (const Value &k : keys)
                t.Seek(k);
            t.Seek(partial, false, true);
            t.Seek(missing, true);
            t.Seek(missing);
        };
        seekAll();  // the buffers grow to their size once
        EXPECT_EQ(allocationsOf(seekAll), 0);
        // What the seeks found is there to be read.
        ASSERT_TRUE(t.Seek(keys[5]));
        EXPECT_EQ(t.FieldGetTrim(1), keys[5]);
        EXPECT_EQ(keyOf(int(t.FieldGet(2).toInteger())), keys[5].toString());
        ASSERT_TRUE(t.Seek(partial, false, true));
        EXPECT_EQ(t.FieldGetTrim(1), Value(QStringLiteral("K0199")));
        EXPECT_FALSE(t.Seek(missing, true));
        EXPECT_EQ(t.FieldGetTrim(1), Value(QStringLiteral("K0001")));
    }
}
