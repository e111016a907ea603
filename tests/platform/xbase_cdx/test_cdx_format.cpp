// The file layout, tags and searching of compound index bags.
#include "cdx_test_util.h"

#include "platform/core/xbstring.h"
#include "platform/xbase/cdx.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace platform::xbase;
using namespace cdxtest;

namespace {

// Each int is cut to a char, so byte values such as 0xFF can be listed as they appear in the file.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Builds a tag from (key, recno) pairs.
CdxTag *addTag(CdxBag &bag, const QString &name, const QString &expr, int width, const std::vector<Entry> &entries)
{
    // width becomes the key width of the whole list. Entries may come in any order: the small bag
    // below passes B, AB, ABC and reads them back sorted.
    CdxKeyList list(width);
    for (const auto &[key, recno] : entries)
        list.append(view(key), recno);
    CdxTag *tag = nullptr;
    // EXPECT is used because gtest's fatal assertions cannot appear in a function that returns a
    // value. On failure the caller gets whatever addTag left in tag, or nullptr if it set nothing.
    EXPECT_EQ(bag.addTag(name, expr, list, &tag), CdxStatus::Ok) << bag.error().message.toStdString();
    return tag;
}

}  // namespace

TEST(CdxFormat, SmallBagHasTheDocumentedBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("small.cdx");
    {
        auto bag = CdxBag::create(path);
        ASSERT_TRUE(bag);
        addTag(*bag, "name", "UPPER(NAME)", 4, {{"B   ", 3}, {"AB  ", 1}, {"ABC ", 2}});
    }
    const QByteArray file = readFile(path);
    ASSERT_EQ(file.size(), 3072);  // bag header, directory leaf, tag header, tag leaf

    // Bag header: directory root 1024, no free list, change counter 1, key
    // length 10, compact compound bag (0xE0, as other programs demand),
    // signature, pool lengths.
    QByteArray head(1024, '\0');
    head.replace(0, 16, bytes({0x00, 0x04, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 10, 0, 0xE0, 1}));
    // Every byte not replaced must stay zero, so stray data anywhere in the 1024-byte header fails
    // the comparison.
    head.replace(504, 8, bytes({2, 0, 1, 0, 0, 0, 1, 0}));
    // Comparing spaced hex strings makes a mismatch print the differing bytes readably.
    EXPECT_EQ(file.left(1024).toHex(' '), head.toHex(' '));

    // Directory leaf: root and leaf, one key; 3-byte entries of 16 record
    // bits and 4 bits each for duplicate and trailing counts; "NAME" with six
    // trailing blanks pointing to the tag header at 1536.
    QByteArray dirLeaf(512, '\0');
    dirLeaf.replace(0, 27, bytes({3, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE1, 0x01,
                                  0xFF, 0xFF, 0, 0, 0x0F, 0x0F, 16, 4, 4, 3, 0x00, 0x06, 0x60}));
    // Keys sit at the end of the page. The tag created as "name" is stored in capitals.
    dirLeaf.replace(508, 4, "NAME");
    EXPECT_EQ(file.mid(1024, 512).toHex(' '), dirLeaf.toHex(' '));

    // Tag header: root 2560, key length 4, key expression pool.
    QByteArray tagHead(1024, '\0');
    tagHead.replace(0, 16, bytes({0x00, 0x0A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 0x60, 1}));
    tagHead.replace(504, 8, bytes({13, 0, 1, 0, 0, 0, 12, 0}));
    // The expression text starts at 512, half-way into the 1024-byte tag header.
    tagHead.replace(512, 11, "UPPER(NAME)");
    EXPECT_EQ(file.mid(1536, 1024).toHex(' '), tagHead.toHex(' '));

    // Tag leaf: "AB  "/1, "ABC "/2 sharing "AB", "B   "/3; 2-byte entries of
    // 8 record bits; key remainders "AB", "C", "B" packed from the end.
    QByteArray leaf(512, '\0');
    leaf.replace(0, 30, bytes({3, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDE, 0x01, 0xFF,
                               0, 0, 0, 0x0F, 0x0F, 8, 4, 4, 2, 0x01, 0x20, 0x02, 0x12, 0x03, 0x30}));
    // Packed from the end, the first entry's remainder comes last: "AB" fills 510 and 511, "C"
    // fills 509, and "B" fills 508.
    leaf.replace(508, 4, "BCAB");
    EXPECT_EQ(file.mid(2560, 512).toHex(' '), leaf.toHex(' '));

    // And it reads back.
    auto bag = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(bag);
    // The tag is looked up as NAME although it was created as name.
    CdxTag *tag = bag->tag("NAME");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->keyExpression(), "UPPER(NAME)");
    EXPECT_EQ(tag->keyWidth(), 4);
    EXPECT_TRUE(tag->isMaintainable());
    // The entries come back in key order although they were added as B, AB, ABC.
    EXPECT_EQ(walkForward(tag), (std::vector<Entry>{{"AB  ", 1}, {"ABC ", 2}, {"B   ", 3}}));
    EXPECT_EQ(bag->verify(), CdxStatus::Ok);
}

TEST(CdxFormat, BagsOfEarlierVersionsWithoutTheBagBitStillOpen)
{
    // Bags written before carried 0x60 at offset 14; they open, walk and seek
    // as before, a read-only open leaves the byte alone, the first change sets 0xE0.
    QTemporaryDir dir;
    const QString path = dir.filePath("old.cdx");
    std::vector<Entry> names;
    std::vector<Entry> codes;
    // 3001 is prime and 7919 is no multiple of it, so r * 7919 % 3001 yields 3000 distinct names
    // in scrambled order. The codes repeat every 50 records, giving 60 records per code.
    for (std::uint32_t r = 1; r <= 3000; ++r) {
        names.push_back({pad("N" + std::to_string(r * 7919 % 3001), 12), r});
        codes.push_back({pad(std::to_string(r % 50), 4), r});
    }
    {
        auto bag = CdxBag::create(path);
        ASSERT_TRUE(bag);
        addTag(*bag, "NAME", "UPPER(NAME)", 12, names);
        addTag(*bag, "CODE", "CODE", 4, codes);
    }
    QByteArray file = readFile(path);
    // The writer's own value must be 0xE0 before it is set back to 0x60.
    ASSERT_EQ(std::uint8_t(file[14]), 0xE0);
    file[14] = char(0x60);
    ASSERT_TRUE(writeFile(path, file));
    // Entry pairs sort by key, then by record number, which is the order the walks must give.
    std::sort(names.begin(), names.end());
    std::sort(codes.begin(), codes.end());

    // The read-only pass runs first, so its check of byte 14 sees 0x60 before the writable pass
    // changes the file.
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        auto bag = CdxBag::open(path, CdxShare::Shared, nullptr, readOnly);
        ASSERT_TRUE(bag);
        std::vector<QString> tags;
        for (CdxTag *t : bag->tags())
            tags.push_back(t->name());
        // The tags come in creation order, not alphabetical order, in which CODE would precede
        // NAME.
        EXPECT_EQ(tags, (std::vector<QString>{"NAME", "CODE"}));
        EXPECT_EQ(walkForward(bag->tag("NAME")), names);
        std::vector<Entry> backward = walkBackward(bag->tag("CODE"));
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, codes);
        CdxCursor c(bag->tag("CODE"));
        // Records with code 17 are 17, 67, 117 and so on. Because equal keys stand in record
        // order, the seek lands on the lowest, 17.
        ASSERT_EQ(c.seek(view("17")), CdxStatus::Ok);
        EXPECT_EQ(c.recno(), 17u);
        EXPECT_EQ(bag->verify(), CdxStatus::Ok);
        if (!readOnly) {
            // Only the writable pass changes the bag: code 17 gains record 3001.
            ASSERT_EQ(bag->tag("CODE")->insert(view("17"), 3001), CdxStatus::Ok);
        }
        // Closing the handle before reading byte 14 lets the change reach the file.
        bag.reset();
        EXPECT_EQ(std::uint8_t(readFile(path)[14]), readOnly ? 0x60 : 0xE0);
    }
    auto bag = CdxBag::open(path, CdxShare::Exclusive);
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->verify(), CdxStatus::Ok);
    std::int64_t n = 0;
    EXPECT_EQ(bag->tag("CODE")->count(&n), CdxStatus::Ok);
    // This is the 3000 entries from the build plus the one inserted in the writable pass.
    EXPECT_EQ(n, 3001);
}

TEST(CdxFormat, TagNamesIgnoreCaseAndKeepTheirOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("FlBil.cdx");
    {
        auto bag = CdxBag::create(path);
        ASSERT_TRUE(bag);
        // Tags are stored and listed under upper-case names, as the expected list below shows.
        addTag(*bag, "FlBiln", "UPPER(NAME)", 20, {{"A", 1}});
        addTag(*bag, "sb_code", "UPPER(SB_CODE)", 5, {{"X", 1}});
        addTag(*bag, "BIL_NR", "STR(BIL_NR,3)", 3, {{"  1", 1}});
        // The same names in other case replace the tags.
        addTag(*bag, "FlBilN", "UPPER(NAME)", 20, {{"B", 2}, {"C", 3}});
        addTag(*bag, "SB_CODE", "SB_CODE", 5, {{"Y", 4}});
        // Lookup ignores case and returns the same tag object.
        EXPECT_EQ(bag->tag("flbiln"), bag->tag("FLBILN"));
    }
    auto bag = CdxBag::open(dir.filePath("FLBIL.CDX"), CdxShare::Exclusive);  // file names ignore case too
    ASSERT_TRUE(bag);
    std::vector<QString> names;
    for (CdxTag *t : bag->tags())
        names.push_back(t->name());
    // Creation order; a replaced tag keeps its place.
    EXPECT_EQ(names, (std::vector<QString>{"FLBILN", "SB_CODE", "BIL_NR"}));
    // The replaced tag holds only the new entries, B/2 and C/3, padded to the width of 20.
    EXPECT_EQ(walkForward(bag->tag("flBILn")), (std::vector<Entry>{{pad("B", 20), 2}, {pad("C", 20), 3}}));
    // The replacement also brings its own key expression.
    EXPECT_EQ(bag->tag("Sb_Code")->keyExpression(), "SB_CODE");

    EXPECT_EQ(bag->removeTag("fLbIlN"), CdxStatus::Ok);
    EXPECT_EQ(bag->tag("FLBILN"), nullptr);
    // Once removed, the tag is gone under every spelling.
    EXPECT_EQ(bag->removeTag("FLBILN"), CdxStatus::NotFound);
    EXPECT_EQ(bag->tags().size(), 2u);
    EXPECT_EQ(bag->verify(), CdxStatus::Ok);

    // Names the format cannot hold are refused.
    CdxKeyList list(4);
    // ELEVENCHARS has eleven characters. The refusal sets the error kind Refused and does not mark
    // the bag damaged.
    EXPECT_EQ(bag->addTag("ELEVENCHARS", "X", list), CdxStatus::Failed);
    EXPECT_EQ(bag->error().kind, CdxFailure::Refused);
    EXPECT_EQ(bag->addTag("A B", "X", list), CdxStatus::Failed);
    // A blank in the name and a key width of 241 are refused in the same way.
    EXPECT_EQ(bag->addTag("WIDE", "X", CdxKeyList(241)), CdxStatus::Failed);
    EXPECT_FALSE(bag->isDamaged());
}

TEST(CdxFormat, ManyTagsSplitTheDirectory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("many.cdx");
    {
        auto bag = CdxBag::create(path);
        // Names run from T000 to T149, zero-padded to three digits, and each tag has one key with
        // record i + 1.
        for (int i = 0; i < 150; ++i)
            addTag(*bag, QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')), "X", 6,
                   {{pad(std::to_string(i), 6), std::uint32_t(i + 1)}});
        // Every third tag is removed by its lower-case name: 50 of 150, leaving 100, with T000
        // among the removed.
        for (int i = 0; i < 150; i += 3)
            ASSERT_EQ(bag->removeTag(QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'))), CdxStatus::Ok);
    }
    auto bag = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->verify(), CdxStatus::Ok);
    const auto tags = bag->tags();
    ASSERT_EQ(tags.size(), 100u);
    // T000 was removed, so T001 comes first.
    EXPECT_EQ(tags.front()->name(), "T001");
    CdxTag *t = bag->tag("T149");
    ASSERT_TRUE(t);
    // 149 is not a multiple of 3, so T149 survives with record 150.
    EXPECT_EQ(walkForward(t), (std::vector<Entry>{{pad("149", 6), 150}}));
}

// Each case is one seek and where it must leave the cursor. status is Ok for a match; otherwise it
// is NotFound, and the cursor stands on the next greater key or past the end.
struct SeekCase {
    const char *name;
    std::string prefix;
    CdxStatus status;
    std::string key;  // where the cursor lands; empty: past the end
    std::uint32_t recno;
};

class CdxSeek : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dir is a member, so the file lives as long as the fixture.
        bag = CdxBag::create(dir.filePath("seek.cdx"));
        ASSERT_TRUE(bag);
        // Text keys as UPPER(NAME) gives them (C 10).
        text = addTag(*bag, "NAME", "UPPER(NAME)", 10,
                      {{pad("MÜLLER", 10), 4}, {pad("MEIER", 10), 2}, {pad("MEIER", 10), 1}, {pad("MAIER", 10), 3},
                       {pad("ZANDER", 10), 5}, {pad("MEIERHOF", 10), 6}});
        // Numeric keys as STR(NR,8,2) gives them.
        std::vector<Entry> numbers;
        // Record numbers follow the list order: -5.5 is 1, 12.25 is 4, and 100 is 5.
        for (const double n : {-5.5, 0.0, 3.0, 12.25, 100.0, 1234.5})
            numbers.push_back({platform::Str(n, 8, 2).toStdString(), std::uint32_t(numbers.size() + 1)});
        number = addTag(*bag, "NR", "STR(NR,8,2)", 8, numbers);
        // Date keys as DTOS(DATUM): the empty date gives eight blanks.
        std::vector<Entry> dates;
        // Again the list order applies: 2001-03-15 is 1, the empty date is 2, 1999-12-31 is 3, and
        // 2001-03-02 is 4.
        for (const QDate &d : {QDate(2001, 3, 15), QDate(), QDate(1999, 12, 31), QDate(2001, 3, 2)})
            dates.push_back({platform::DToS(d).toStdString(), std::uint32_t(dates.size() + 1)});
        date = addTag(*bag, "DATUM", "DTOS(DATUM)", 8, dates);
    }

    // Each case gets a fresh cursor, so no case depends on where the one before left off.
    void check(CdxTag *tag, const std::vector<SeekCase> &cases)
    {
        for (const SeekCase &c : cases) {
            CdxCursor cursor(tag);
            EXPECT_EQ(cursor.seek(view(c.prefix)), c.status) << c.name;
            if (c.key.empty()) {
                EXPECT_TRUE(cursor.atEnd()) << c.name;
            } else {
                ASSERT_TRUE(cursor.isValid()) << c.name;
                // Expected keys are written unpadded and padded here to the tag's width.
                EXPECT_EQ(str(cursor.key()), pad(c.key, tag->keyWidth())) << c.name;
                EXPECT_EQ(cursor.recno(), c.recno) << c.name;
            }
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CdxBag> bag;
    CdxTag *text = nullptr;
    CdxTag *number = nullptr;
    CdxTag *date = nullptr;
};

TEST_F(CdxSeek, TextKeysMatchByPrefix)
{
    const std::string mueller = pad("MÜLLER", 10);
    // In order, the keys start MAIER/3, MEIER/1, MEIER/2, MEIERHOF/6 and end with ZANDER/5. A
    // prefix lands on the first key it begins, so both ME and MEIER give MEIER/1. The over-long
    // prefix is cut to ten bytes, which leaves exactly ZANDER with its blanks.
    check(text, {
                    {"exact key", pad("MEIER", 10), CdxStatus::Ok, "MEIER", 1},
                    {"without blanks", "MEIER", CdxStatus::Ok, "MEIER", 1},
                    {"prefix", "ME", CdxStatus::Ok, "MEIER", 1},
                    {"prefix of a longer key", "MEIERH", CdxStatus::Ok, "MEIERHOF", 6},
                    {"cp1252 letter", mueller.substr(0, 2), CdxStatus::Ok, mueller, 4},
                    {"missing, lands on next", "MB", CdxStatus::NotFound, "MEIER", 1},
                    {"missing at the top", "A", CdxStatus::NotFound, "MAIER", 3},
                    {"missing past the end", "ZZ", CdxStatus::NotFound, "", 0},
                    {"longer than the key is cut", pad("ZANDER", 12) + "XX", CdxStatus::Ok, "ZANDER", 5},
                    {"empty finds the first", "", CdxStatus::Ok, "MAIER", 3},
                });
}

TEST_F(CdxSeek, NumericAndDateKeys)
{
    // A missing number lands on the next greater key in byte order. "   50.00" sorts before "
    // 100.00" because a blank is below '1'.
    check(number, {
                      {"STR exact", "   12.25", CdxStatus::Ok, "   12.25", 4},
                      {"STR of another number", platform::Str(100, 8, 2).toStdString(), CdxStatus::Ok, "  100.00", 5},
                      {"STR negative", "   -5.50", CdxStatus::Ok, "   -5.50", 1},
                      {"STR missing", "   50.00", CdxStatus::NotFound, "  100.00", 5},
                  });
    // Eight blanks match only record 2, the empty date. 200103 matches both March 2001 dates and
    // lands on the lower one, 20010302. 2000 is missing and lands there too, while 2002 is above
    // every key.
    check(date, {
                    {"empty date", "        ", CdxStatus::Ok, "        ", 2},
                    {"DTOS exact", "20010302", CdxStatus::Ok, "20010302", 4},
                    {"year and month", "200103", CdxStatus::Ok, "20010302", 4},
                    {"missing", "2000", CdxStatus::NotFound, "20010302", 4},
                    {"past the end", "2002", CdxStatus::NotFound, "", 0},
                });
}

TEST_F(CdxSeek, SeekEntryFindsARecordOrItsSuccessor)
{
    CdxCursor c(text);
    // seekEntry matches key and record number together.
    EXPECT_EQ(c.seekEntry(view("MEIER"), 2), CdxStatus::Ok);
    EXPECT_EQ(c.recno(), 2u);
    // Record 3 is no MEIER: the cursor continues where it would be.
    EXPECT_EQ(c.seekEntry(view("MEIER"), 3), CdxStatus::NotFound);
    EXPECT_EQ(str(c.key()), pad("MEIERHOF", 10));
    EXPECT_EQ(c.seekEntry(view("ZZ"), 1), CdxStatus::NotFound);
    EXPECT_TRUE(c.atEnd());
}

TEST(CdxWalk, EqualKeysInRecordOrderBothWays)
{
    QTemporaryDir dir;
    auto bag = CdxBag::create(dir.filePath("walk.cdx"));
    std::vector<Entry> entries;
    std::mt19937 rng(7);
    for (std::uint32_t r = 1; r <= 3000; ++r)
        entries.push_back({pad(std::string(1, char('A' + rng() % 5)), 6), r});
    // The entries are shuffled so the build does not receive them in order.
    std::shuffle(entries.begin(), entries.end(), rng);
    CdxTag *tag = addTag(*bag, "K", "K", 6, entries);
    // Sorted Entry pairs list each key's records in ascending order, which both walks must
    // reproduce.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(walkForward(tag), entries);
    std::vector<Entry> back = walkBackward(tag);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, entries);

    // The ends: next past the last stays at the end, prev from there is the last.
    CdxCursor c(tag);
    ASSERT_EQ(c.last(), CdxStatus::Ok);
    EXPECT_EQ(c.next(), CdxStatus::NotFound);
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(c.prev(), CdxStatus::Ok);
    EXPECT_EQ(c.recno(), entries.back().second);
    ASSERT_EQ(c.first(), CdxStatus::Ok);
    EXPECT_EQ(c.prev(), CdxStatus::NotFound);
    EXPECT_TRUE(c.atBegin());
    EXPECT_EQ(c.next(), CdxStatus::Ok);
    EXPECT_EQ(c.recno(), entries.front().second);
    std::int64_t n = 0;
    EXPECT_EQ(tag->count(&n), CdxStatus::Ok);
    EXPECT_EQ(n, 3000);
}

TEST(CdxWalk, CursorContinuesAfterItsEntryChanged)
{
    QTemporaryDir dir;
    auto bag = CdxBag::create(dir.filePath("move.cdx"));
    std::vector<Entry> entries;
    for (std::uint32_t r = 1; r <= 2000; ++r)
        entries.push_back({pad(std::to_string(r * 7 % 1000), 5), r});
    CdxTag *tag = addTag(*bag, "K", "K", 5, entries);
    std::sort(entries.begin(), entries.end());

    CdxCursor c(tag);
    // The cursor stands on entries[500] before anything changes.
    ASSERT_EQ(c.seekEntry(view(entries[500].first), entries[500].second), CdxStatus::Ok);
    // The record's key changes: its old entry goes, a new one comes far away.
    ASSERT_EQ(tag->remove(view(entries[500].first), entries[500].second), CdxStatus::Ok);
    ASSERT_EQ(tag->insert(view("ZZZZZ"), entries[500].second), CdxStatus::Ok);
    // Copies of the cursor taken after its entry was removed still step to that entry's old
    // neighbours, entries[501] and entries[499]. The new ZZZZZ entry does not come between them.
    CdxCursor succ = c;
    EXPECT_EQ(succ.next(), CdxStatus::Ok);
    EXPECT_EQ(Entry(str(succ.key()), succ.recno()), entries[501]);
    CdxCursor pred = c;
    EXPECT_EQ(pred.prev(), CdxStatus::Ok);
    EXPECT_EQ(Entry(str(pred.key()), pred.recno()), entries[499]);
    // Whole leaves around the cursor vanish.
    for (int i = 400; i < 700; ++i) {
        // entries[500] is already gone, so this loop removes the other 299 of entries 400 to 699.
        if (i != 500) {
            ASSERT_EQ(tag->remove(view(entries[std::size_t(i)].first), entries[std::size_t(i)].second), CdxStatus::Ok);
        }
    }
    // succ stands on entries[501], which is now removed, and its next is the first survivor after
    // it, entries[700].
    EXPECT_EQ(succ.next(), CdxStatus::Ok);
    EXPECT_EQ(Entry(str(succ.key()), succ.recno()), entries[700]);
    // pred stands on entries[499], also removed, and next from there reaches entries[700] as well.
    EXPECT_EQ(pred.next(), CdxStatus::Ok);
    EXPECT_EQ(Entry(str(pred.key()), pred.recno()), entries[700]);
    EXPECT_EQ(bag->verify(), CdxStatus::Ok);
}

TEST(CdxTags, ForeignFlagsAreReadButNotMaintained)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("flags.cdx");
    {
        // The three tags are built alike; their flags are set afterwards by editing bytes.
        auto bag = CdxBag::create(path);
        for (const char *name : {"UNIQ", "FILTER", "DESC"}) {
            addTag(*bag, name, "K", 4, {{"A   ", 1}, {"B   ", 2}});
        }
    }
    QByteArray file = readFile(path);
    // The tag headers follow one another after the directory leaf, each with its leaf.
    const qsizetype headers[3] = {1536, 3072, 4608};
    file[headers[0] + 14] = char(file[headers[0] + 14] | 0x01);  // unique
    file[headers[1] + 14] = char(file[headers[1] + 14] | 0x08);  // FOR condition
    // The FOR text goes two bytes past the pool start at 512, behind the one-character key
    // expression. It takes six bytes: five characters and a zero byte.
    file.replace(headers[1] + 512 + 2, 6, QByteArray("K>\"A\"", 6));
    file[headers[2] + 502] = 1;  // descending
    // A descending tag holds its keys the other way round.
    const std::uint32_t descRoot = le32(file, headers[2]);
    QByteArray &f = file;
    std::swap(f[descRoot + 511], f[descRoot + 510]);  // the two one-byte keys "A", "B"
    ASSERT_TRUE(writeFile(path, file));

    auto bag = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(bag);
    CdxTag *uniq = bag->tag("UNIQ");
    CdxTag *filter = bag->tag("FILTER");
    CdxTag *desc = bag->tag("DESC");
    ASSERT_TRUE(uniq && filter && desc);
    EXPECT_TRUE(uniq->isUnique());
    EXPECT_EQ(filter->forExpression(), "K>\"A\"");
    EXPECT_TRUE(desc->isDescending());
    // Each flag leaves the tag readable but not maintainable: insert fails with Refused, and the
    // bag is not marked damaged.
    for (CdxTag *t : {uniq, filter, desc}) {
        EXPECT_FALSE(t->isMaintainable());
        EXPECT_EQ(t->insert(view("C"), 3), CdxStatus::Failed);
        EXPECT_EQ(bag->error().kind, CdxFailure::Refused);
    }
    EXPECT_EQ(walkForward(uniq), (std::vector<Entry>{{"A   ", 1}, {"B   ", 2}}));
    // The keys were swapped but the record numbers were not, so B now carries record 1.
    EXPECT_EQ(walkForward(desc), (std::vector<Entry>{{"B   ", 1}, {"A   ", 2}}));
    CdxCursor c(uniq);
    EXPECT_EQ(c.seek(view("B")), CdxStatus::Ok);
    CdxCursor d(desc);
    // Seeking in the descending tag fails without marking the bag damaged.
    EXPECT_EQ(d.seek(view("B")), CdxStatus::Failed);
    EXPECT_FALSE(bag->isDamaged());
}

TEST(CdxTags, FreedPagesAreUsedAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("reuse.cdx");
    auto bag = CdxBag::create(path);
    std::vector<Entry> entries;
    for (std::uint32_t r = 1; r <= 5000; ++r)
        entries.push_back({pad(std::to_string(r), 10), r});
    // The file size after this first build and flush is the mark every later state must match.
    addTag(*bag, "A", "A", 10, entries);
    ASSERT_EQ(bag->flush(), CdxStatus::Ok);
    const qint64 once = QFileInfo(path).size();
    // Adding under the same name replaces the tag, five times over.
    for (int round = 0; round < 5; ++round)
        addTag(*bag, "A", "A", 10, entries);
    ASSERT_EQ(bag->flush(), CdxStatus::Ok);
    // Each rebuild takes the pages and the header the one before left.
    EXPECT_EQ(QFileInfo(path).size(), once);
    // A removed tag's pages serve the next tag.
    ASSERT_EQ(bag->removeTag("A"), CdxStatus::Ok);
    addTag(*bag, "B", "B", 10, entries);
    ASSERT_EQ(bag->flush(), CdxStatus::Ok);
    // B is built from A's freed pages, so the file again keeps its size.
    EXPECT_EQ(QFileInfo(path).size(), once);
    EXPECT_EQ(bag->verify(), CdxStatus::Ok);
}

TEST(CdxTags, RemovingAKeyCanGrowItsLeaf)
{
    // "5        x" shares nine bytes (with the blanks) with "5" but none with
    // "4": once "5" is gone it stores all ten, more than "5" freed. The bulk
    // build packs the first leaf to the last byte, so it must split.
    QTemporaryDir dir;
    const QString path = dir.filePath("grow.cdx");
    {
        auto bag = CdxBag::create(path);
        std::vector<Entry> entries{{pad("4", 10), 1}, {pad("5", 10), 2}, {"5        x", 3}};
        // 596 entries of 7 follow them, records 4 to 599, making 599 entries in all.
        for (std::uint32_t r = 4; r < 600; ++r)
            entries.push_back({pad("7", 10), r});
        CdxTag *tag = addTag(*bag, "T", "K", 10, entries);
        // verify runs on the same handle right after the split, before the bag is closed and
        // reopened.
        ASSERT_EQ(tag->remove(view("5"), 2), CdxStatus::Ok);
        EXPECT_EQ(bag->verify(), CdxStatus::Ok);
    }
    auto bag = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(bag);
    EXPECT_EQ(bag->verify(), CdxStatus::Ok) << bag->error().message.toStdString();
    const auto all = walkForward(bag->tag("T"));
    // 599 entries were built and one was removed.
    ASSERT_EQ(all.size(), 598u);
    // "5        x" now follows "4" directly and is stored with all ten bytes.
    EXPECT_EQ(all[1], Entry("5        x", 3));
}
