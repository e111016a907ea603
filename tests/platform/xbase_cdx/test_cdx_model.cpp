// Maintenance of a tag against a model: thousands of random inserts and
// removes, compared entry by entry, with the tree checked along the way.
#include "cdx_test_util.h"

#include "platform/xbase/cdx.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

using namespace platform::xbase;
using namespace cdxtest;

namespace {

using KeyMaker = std::function<std::string(std::mt19937 &)>;

// Each case describes one kind of key. width is the tag's key width, and key draws keys from the
// shared generator, so each case repeats from the fixed seed.
struct ModelCase {
    const char *name;
    int width;
    KeyMaker key;
    std::size_t initial;  // entries of the bulk build before the random work
    int operations;
};

// The length is uniform between minLen and maxLen inclusive; a minLen of zero allows the empty
// string.
std::string pick(std::mt19937 &rng, const std::string &alphabet, int minLen, int maxLen)
{
    const int len = minLen + int(rng() % unsigned(maxLen - minLen + 1));
    std::string s;
    for (int i = 0; i < len; ++i)
        s += alphabet[rng() % alphabet.size()];
    return s;
}

// The result is never 0 and never above 0x7FFFFFFF, so the record number 0xFFFFFFF0 used for
// absent entries cannot occur. One roll in eight spans the full range, and one more spans up to
// 0xFFFFFF.
std::uint32_t randomRecno(std::mt19937 &rng)
{
    // Mostly small numbers, now and then large ones that widen the packed entries.
    switch (rng() % 8) {
    case 0:
        return 1 + rng() % 0x7FFFFFFFu;
    case 1:
        return 1 + rng() % 0xFFFFFFu;
    default:
        return 1 + rng() % 5000;
    }
}

const ModelCase kCases[] = {
    {"ShortText", 10, [](std::mt19937 &r) { return pad(pick(r, "ABCDEFGH", 1, 6), 10); }, 0, 20000},
    {"ShortTextAfterBulkBuild", 10, [](std::mt19937 &r) { return pad(pick(r, "ABCDEFGH", 1, 6), 10); }, 5000, 20000},
    {"ManyDuplicates", 8, [](std::mt19937 &r) { return pad(std::to_string(r() % 20), 8); }, 2000, 20000},
    // Long keys sharing long prefixes, ending in blanks or not: the compression's hard cases.
    {"LongSharedPrefixes", 163,
     [](std::mt19937 &r) {
         static const std::string prefixes[] = {std::string(150, 'X'), std::string(100, 'X') + std::string(40, ' '),
                                                std::string(162, 'X'), std::string(80, 'X') + "Y"};
         return pad(prefixes[r() % 4] + pick(r, "AB ", 0, 12), 163);
     },
     1000, 12000},
    {"LongIncompressible", 163, [](std::mt19937 &r) { return pick(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 163, 163); }, 300,
     6000},
    {"TrailingBlanks", 30,
     [](std::mt19937 &r) {
         // Blanks can fall anywhere, so after padding a key may be all blanks or end in blanks.
         std::string s = pick(r, "A ", 0, 30);
         return pad(s, 30);
     },
     500, 20000},
};

class CdxModel : public ::testing::TestWithParam<ModelCase> {};

// Compares the forward walk and the count with the model. An ASSERT failure returns only from this
// helper, so the caller carries on.
void expectSame(CdxTag *tag, const std::set<Entry> &model, const char *when)
{
    const std::vector<Entry> expected(model.begin(), model.end());
    ASSERT_EQ(walkForward(tag), expected) << when;
    std::int64_t n = -1;
    ASSERT_EQ(tag->count(&n), CdxStatus::Ok);
    ASSERT_EQ(n, std::int64_t(model.size())) << when;
}

}  // namespace

TEST_P(CdxModel, RandomInsertsAndRemovesMatchTheModel)
{
    const ModelCase &mc = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("model.cdx");
    std::mt19937 rng(12345);
    // The model is ordered by key, then by record number, the same order as the tag.
    std::set<Entry> model;
    std::vector<Entry> present;  // the model's entries for picking at random

    auto bag = CdxBag::create(path);
    ASSERT_TRUE(bag);
    CdxKeyList list(mc.width);
    // Only entries new to the model go into the bulk list, so the list and the model hold the same
    // set.
    while (model.size() < mc.initial) {
        Entry e{mc.key(rng), randomRecno(rng)};
        if (model.insert(e).second) {
            present.push_back(e);
            list.append(view(e.first), e.second);
        }
    }
    CdxTag *tag = nullptr;
    ASSERT_EQ(bag->addTag("T", "KEY", list, &tag), CdxStatus::Ok);
    // A second tag in the same bag shares its pages' allocation.
    CdxTag *other = nullptr;
    // OTHER starts empty with width 6 and grows by inserts between those on T, so both tags take
    // pages from the same bag as they change.
    ASSERT_EQ(bag->addTag("OTHER", "KEY", CdxKeyList(6), &other), CdxStatus::Ok);
    std::set<Entry> otherModel;

    for (int op = 1; op <= mc.operations; ++op) {
        // Grow for the first half, then shrink towards empty.
        const bool growing = op < mc.operations / 2;
        const unsigned roll = rng() % 100;
        // Inserting an entry the model already holds must still return Ok. The model keeps one
        // copy, and expectSame checks that the tag does too.
        if (present.empty() || roll < (growing ? 65u : 30u)) {
            Entry e{mc.key(rng), randomRecno(rng)};
            ASSERT_EQ(tag->insert(view(e.first), e.second), CdxStatus::Ok) << bag->error().message.toStdString();
            if (model.insert(e).second)
                present.push_back(e);
        } else if (roll < 97) {
            // Removal picks from present. Moving the last element into the hole keeps each removal
            // constant-time.
            const std::size_t i = rng() % present.size();
            const Entry e = present[i];
            ASSERT_EQ(tag->remove(view(e.first), e.second), CdxStatus::Ok) << bag->error().message.toStdString();
            model.erase(e);
            present[i] = present.back();
            present.pop_back();
        } else {
            // Rolls 97 to 99 try to remove an entry that cannot exist, since randomRecno never
            // returns 0xFFFFFFF0; the tag must answer NotFound.
            Entry e{mc.key(rng), 0xFFFFFFF0u};
            if (!model.count(e)) {
                ASSERT_EQ(tag->remove(view(e.first), e.second), CdxStatus::NotFound);
            }
        }
        if (op % 3 == 0) {
            // Every third operation adds to OTHER. The record number op never repeats, so each of
            // these inserts is new.
            const Entry e{pad(std::to_string(op % 997), 6), std::uint32_t(op)};
            ASSERT_EQ(other->insert(view(e.first), e.second), CdxStatus::Ok);
            otherModel.insert(e);
        }
        // Every 500 operations a cursor checks both neighbours against the model, including
        // NotFound at either end.
        if (op % 500 == 0 && !present.empty()) {
            // A cursor on a random entry steps to the model's neighbours.
            const Entry e = present[rng() % present.size()];
            CdxCursor c(tag);
            ASSERT_EQ(c.seekEntry(view(e.first), e.second), CdxStatus::Ok);
            auto it = model.find(e);
            CdxCursor n = c;
            // next is taken on the copy n, so c still stands on e for the prev check.
            if (std::next(it) == model.end()) {
                EXPECT_EQ(n.next(), CdxStatus::NotFound);
            } else {
                ASSERT_EQ(n.next(), CdxStatus::Ok);
                EXPECT_EQ(Entry(str(n.key()), n.recno()), *std::next(it));
            }
            if (it == model.begin()) {
                EXPECT_EQ(c.prev(), CdxStatus::NotFound);
            } else {
                ASSERT_EQ(c.prev(), CdxStatus::Ok);
                EXPECT_EQ(Entry(str(c.key()), c.recno()), *std::prev(it));
            }
        }
        // A full verify and comparison runs every 4000 operations, not after each one.
        if (op % 4000 == 0) {
            ASSERT_EQ(bag->verify(), CdxStatus::Ok) << bag->error().message.toStdString() << " after " << op;
            expectSame(tag, model, "during");
        }
    }
    ASSERT_EQ(bag->verify(), CdxStatus::Ok) << bag->error().message.toStdString();
    expectSame(tag, model, "at the end");
    expectSame(other, otherModel, "second tag");

    // Everything on disk: a fresh handle reads the same, both ways.
    bag.reset();
    // Reopening after the handle is destroyed shows that the state was written to the file.
    bag = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(bag);
    ASSERT_EQ(bag->verify(), CdxStatus::Ok) << bag->error().message.toStdString();
    // The tag is looked up in lower case as t.
    tag = bag->tag("t");
    expectSame(tag, model, "reopened");
    std::vector<Entry> back = walkBackward(tag);
    // The backward walk must equal the model in reverse.
    EXPECT_TRUE(std::equal(back.begin(), back.end(), model.rbegin(), model.rend()));

    // Emptied completely, the tree shrinks back to one leaf.
    for (const Entry &e : std::vector<Entry>(model.begin(), model.end()))
        ASSERT_EQ(tag->remove(view(e.first), e.second), CdxStatus::Ok);
    ASSERT_EQ(bag->verify(), CdxStatus::Ok) << bag->error().message.toStdString();
    expectSame(tag, {}, "emptied");
    CdxCursor c(tag);
    // Once the tag is emptied, first finds nothing and leaves the cursor at the end.
    EXPECT_EQ(c.first(), CdxStatus::NotFound);
    EXPECT_TRUE(c.atEnd());
}

// Case names become test names.
INSTANTIATE_TEST_SUITE_P(Keys, CdxModel, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });
