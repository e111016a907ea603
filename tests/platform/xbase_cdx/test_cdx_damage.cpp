// Damaged and foreign files are reported, never trusted and never a crash.
#include "cdx_test_util.h"

#include "platform/xbase/cdx.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace platform::xbase;
using namespace cdxtest;

namespace {

// A 1024-byte bag header and a 512-byte directory leaf come first, so the first tag added (BIG in
// makeBigBag) has its header at 1536.
constexpr qsizetype kTagHeader = 1536;  // the first tag's header in a fresh bag

// Opens a bag and uses every tag: checks it, walks both ways, seeks, changes
// it. Returns the first error.
CdxError useBag(const QString &path)
{
    // On failure open returns null and fills error, which becomes the result. Damage found while
    // opening therefore counts like damage found later.
    CdxError error;
    auto bag = CdxBag::open(path, CdxShare::Shared, &error);
    if (!bag)
        return error;
    // The statuses of seek, count, insert and remove pass through this lambda and are dropped. A
    // refused or missing key is no error here; only a bag that turned damaged is.
    const auto failed = [&](CdxStatus st) { return st == CdxStatus::Failed; };
    for (CdxTag *tag : bag->tags()) {
        CdxCursor c(tag);
        // Each walk stops at the first status other than Ok, so a broken chain or node ends it
        // rather than being followed further.
        for (auto st = c.first(); st == CdxStatus::Ok; st = c.next()) {
        }
        for (auto st = c.last(); st == CdxStatus::Ok; st = c.prev()) {
        }
        // Checking here reports damage found by the walks before the writes below touch the file.
        if (bag->isDamaged())
            return bag->error();
        failed(c.seek(view("K5")));
        std::int64_t n = 0;
        failed(tag->count(&n));
        // Every key makeBigBag writes is K followed by six digits from 100000, so neither K77777
        // nor K00010 exists. On an intact tag the insert adds a new entry and the remove only
        // searches.
        failed(tag->insert(view("K77777"), 99999));
        failed(tag->remove(view("K00010"), 10));
        if (bag->isDamaged())
            return bag->error();
    }
    bag->verify();
    return bag->error();
}

// A bag whose tag BIG is a three-level tree with its header at 1536.
void makeBigBag(const QString &path, bool withSmallTag)
{
    auto bag = CdxBag::create(path);
    // Since 37 and 4000 share no factor, r * 37 % 4000 takes each value from 0 to 3999 exactly
    // once for r from 1 to 4000. The keys K100000 to K103999 therefore arrive unique and out of
    // order: r = 1 gives K100037, and r = 2 gives K100074.
    CdxKeyList list(10);
    for (std::uint32_t r = 1; r <= 4000; ++r)
        list.append(view("K" + std::to_string(100000 + r * 37 % 4000)), r);
    // BIG is added first, so its header is the one at kTagHeader.
    bag->addTag("BIG", "K", list);
    // With SMALL present, useBag also works a second tag after BIG.
    if (withSmallTag) {
        CdxKeyList small(4);
        small.append(view("A"), 1);
        bag->addTag("SMALL", "K", small);
    }
}

// Offset of the root's first child, and of the leftmost leaf.
qsizetype firstChild(const QByteArray &f, qsizetype node)
{
    // The offset 12 + 10 + 4 fits BIG's key width of 10. The child offset there is read
    // big-endian, unlike the little-endian root offset in the tag header.
    return qsizetype(be32(f, node + 12 + 10 + 4));
}

qsizetype leftmostLeaf(const QByteArray &f)
{
    // The tag header's first four bytes hold the root's offset, as the byte layout in the format
    // tests shows with root 2560.
    qsizetype node = qsizetype(le32(f, kTagHeader));
    // A node whose first byte has the 2 bit set is a leaf. The descent follows first children with
    // no guard against cycles, so it needs an intact tree. In LeafCountTooLarge the second call
    // still finds the same leaf, because the first write touched only byte 2 of that leaf.
    while (!(f[node] & 2))
        node = firstChild(f, node);
    return node;
}

// name serves as both the test name and the damaged copy's file name. mutate edits a copy of
// base.cdx's bytes in place.
struct DamageCase {
    const char *name;
    std::function<void(QByteArray &)> mutate;
};

// The cases hit the bag header below 1024, BIG's header at kTagHeader, its root and its leftmost
// leaf, plus truncation and foreign content. Each must end as a Damaged error from useBag.
const DamageCase kDamage[] = {
    {"EmptyFile", [](QByteArray &f) { f.clear(); }},
    {"ShorterThanTheHeader", [](QByteArray &f) { f.truncate(1000); }},
    {"CutInTheMiddle", [](QByteArray &f) { f.truncate(f.size() / 2 / 512 * 512); }},
    {"NotCompound", [](QByteArray &f) { f[14] = 0; }},
    {"ForeignBytes", [](QByteArray &f) { f = QByteArray(4096, '\x03'); }},
    {"DirectoryRootBeyondTheFile", [](QByteArray &f) { setLe32(f, 0, 0x00F00000); }},
    {"DirectoryRootNotOnAPage", [](QByteArray &f) { setLe32(f, 0, 1030); }},
    {"DirectoryKeyLengthZero", [](QByteArray &f) { f[12] = 0; }},
    {"TagKeyLengthTooLong", [](QByteArray &f) { f[kTagHeader + 12] = char(0x2C); f[kTagHeader + 13] = 1; }},
    {"TagRootBeyondTheFile", [](QByteArray &f) { setLe32(f, kTagHeader, std::uint32_t(f.size()) + 512); }},
    {"TagRootIsTheHeader", [](QByteArray &f) { setLe32(f, kTagHeader, kTagHeader); }},
    {"LeafCountTooLarge", [](QByteArray &f) { f[leftmostLeaf(f) + 2] = char(0x90); f[leftmostLeaf(f) + 3] = 1; }},
    {"RecordBitsTooWide", [](QByteArray &f) { f[leftmostLeaf(f) + 20] = 40; }},
    {"NoBytesPerEntry", [](QByteArray &f) { f[leftmostLeaf(f) + 23] = 0; }},
    {"CountsOverlapTheKeys", [](QByteArray &f) { f[leftmostLeaf(f) + 22] = 8; f[leftmostLeaf(f) + 21] = 0; }},
    {"InteriorCountZero",
     [](QByteArray &f) {
         const qsizetype root = qsizetype(le32(f, kTagHeader));
         // A root claiming no keys leaves no child to descend to.
         f[root + 2] = 0;
     }},
    {"InteriorCountTooLarge",
     [](QByteArray &f) {
         const qsizetype root = qsizetype(le32(f, kTagHeader));
         f[root + 2] = 100;
     }},
    {"ChildIsItsParent",
     [](QByteArray &f) {
         const qsizetype root = qsizetype(le32(f, kTagHeader));
         // Pointing the first child back at the root makes a cycle that a descent would otherwise
         // never leave.
         setBe32(f, root + 12 + 10 + 4, std::uint32_t(root));
     }},
    {"InteriorKeysOutOfOrder",
     [](QByteArray &f) {
         const qsizetype root = qsizetype(le32(f, kTagHeader));
         // Writing 'Z' over the first key's first byte puts that key above the keys after it.
         f[root + 12] = 'Z';
     }},
    {"LeafPointsToItself",
     [](QByteArray &f) {
         const qsizetype leaf = leftmostLeaf(f);
         // Offset 8 is the link LeafChainGoesBack reads as the next leaf. Pointing it at the leaf
         // itself makes a forward walk return to the same leaf.
         setLe32(f, leaf + 8, std::uint32_t(leaf));
     }},
    {"LeafChainGoesBack",
     [](QByteArray &f) {
         const qsizetype leaf = leftmostLeaf(f);
         const qsizetype next = qsizetype(le32(f, leaf + 8));
         // The second leaf's link now leads back to the first, forming a loop of two leaves.
         setLe32(f, next + 8, std::uint32_t(leaf));
     }},
    {"RandomPages",
     [](QByteArray &f) {
         // The fixed seed gives the same garbage in every run. Only bytes from 3072 on change,
         // past the bag header, directory leaf and BIG's header.
         std::mt19937 rng(99);
         for (qsizetype i = 3072; i < f.size(); ++i)
             f[i] = char(rng());
     }},
};

// One base.cdx is built for the whole suite, and each case writes its damaged copy beside it under
// its own name.
class CdxDamage : public ::testing::TestWithParam<DamageCase> {
protected:
    static void SetUpTestSuite()
    {
        base = new QTemporaryDir;
        makeBigBag(base->filePath("base.cdx"), true);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the directory, along with base.cdx and every damaged
        // copy.
        delete base;
        base = nullptr;
    }
    static QTemporaryDir *base;
};

QTemporaryDir *CdxDamage::base = nullptr;

}  // namespace

TEST(CdxDamageBase, TheUndamagedBagIsFine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fine.cdx");
    makeBigBag(path, false);
    // The cases rely on an interior root.
    const QByteArray f = readFile(path);
    EXPECT_EQ(f[le32(f, kTagHeader)] & 2, 0);
    // gtest evaluates the streamed message only on failure, so the second useBag call runs just to
    // print the error.
    EXPECT_TRUE(useBag(path).ok()) << useBag(path).message.toStdString();
}

TEST_P(CdxDamage, IsReportedNamingTheFile)
{
    const QString path = base->filePath(QStringLiteral("%1.cdx").arg(GetParam().name));
    QByteArray file = readFile(base->filePath("base.cdx"));
    // Makes sure the suite's base file exists before it is mutated.
    ASSERT_GT(file.size(), 0);
    GetParam().mutate(file);
    ASSERT_TRUE(writeFile(path, file));
    const CdxError error = useBag(path);
    EXPECT_EQ(error.kind, CdxFailure::Damaged) << error.message.toStdString();
    // The message must carry the full path of the damaged file.
    EXPECT_TRUE(error.message.contains(path)) << error.message.toStdString();
}

TEST(CdxDamageBase, ABadRootShowsOnOpening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("root.cdx");
    makeBigBag(path, true);
    QByteArray f = readFile(path);
    // This is the same damage as TagRootBeyondTheFile, but here open itself must refuse, before
    // any cursor work.
    setLe32(f, kTagHeader, std::uint32_t(f.size()) + 512);
    ASSERT_TRUE(writeFile(path, f));
    CdxError error;
    EXPECT_FALSE(CdxBag::open(path, CdxShare::Exclusive, &error));
    EXPECT_EQ(error.kind, CdxFailure::Damaged);
    EXPECT_TRUE(error.message.contains("root.cdx")) << error.message.toStdString();
}

// Case names become test names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Files, CdxDamage, ::testing::ValuesIn(kDamage),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CdxDamageBase, ADamagedBagRefusesFurtherWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.cdx");
    makeBigBag(path, false);
    QByteArray f = readFile(path);
    // This is the same damage as NoBytesPerEntry.
    f[leftmostLeaf(f) + 23] = 0;
    ASSERT_TRUE(writeFile(path, f));
    auto bag = CdxBag::open(path, CdxShare::Exclusive);
    ASSERT_TRUE(bag);  // the leaves are read when used
    CdxTag *tag = bag->tag("BIG");
    CdxCursor c(tag);
    // first descends to the leftmost leaf, which is the damaged one, and this marks the bag
    // damaged.
    EXPECT_EQ(c.first(), CdxStatus::Failed);
    EXPECT_TRUE(bag->isDamaged());
    // Even what would work on an intact part is refused now.
    EXPECT_EQ(c.last(), CdxStatus::Failed);
    // On an intact tag, K100001 with record 5000 would be a new entry; the damaged flag refuses it
    // anyway.
    EXPECT_EQ(tag->insert(view("K100001"), 5000), CdxStatus::Failed);
    EXPECT_EQ(bag->error().kind, CdxFailure::Damaged);
}
