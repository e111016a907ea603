// Several handles and processes on one bag.
#include "cdx_test_util.h"

#include "platform/core/fileclaims.h"
#include "platform/xbase/cdx.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::xbase;
using namespace cdxtest;

namespace {

std::string keyFor(int writer, int i)
{
    // Keys of all writers interleave, so they meet in the same leaves.
    return pad(std::to_string(i % 50) + "-" + std::to_string(writer), 10);
}

std::unique_ptr<CdxBag> makeBag(const QString &path)
{
    auto bag = CdxBag::create(path);
    CdxKeyList a(10);
    CdxKeyList b(12);
    for (std::uint32_t r = 1; r <= 1000; ++r) {
        a.append(view(pad("seed" + std::to_string(r), 10)), r);
        b.append(view(pad("x" + std::to_string(r), 12)), r);
    }
    bag->addTag("A", "A", a);
    bag->addTag("B", "B", b);
    return bag;
}

}  // namespace

TEST(CdxSharing, OpenModesExcludeEachOther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("modes.cdx");
    makeBag(path).reset();
    CdxError error;
    {
        auto exclusive = CdxBag::open(path, CdxShare::Exclusive);
        ASSERT_TRUE(exclusive);
        EXPECT_FALSE(CdxBag::open(path, CdxShare::Shared, &error));
        EXPECT_EQ(error.kind, CdxFailure::InUse);
        EXPECT_TRUE(error.message.contains(path));
    }
    auto shared1 = CdxBag::open(path, CdxShare::Shared);
    auto shared2 = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(shared1 && shared2);
    EXPECT_FALSE(CdxBag::open(path, CdxShare::Exclusive, &error));
    EXPECT_EQ(error.kind, CdxFailure::InUse);
    EXPECT_FALSE(CdxBag::create(path, CdxShare::Exclusive, &error));
    EXPECT_EQ(error.kind, CdxFailure::InUse);
    EXPECT_TRUE(platform::isFileInUse(path));
    EXPECT_FALSE(CdxBag::open(dir.filePath("missing.cdx"), CdxShare::Shared, &error));
    EXPECT_EQ(error.kind, CdxFailure::NotFound);

    auto reader = CdxBag::open(path, CdxShare::Shared, &error, true);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->tag("A")->insert(view("X"), 1), CdxStatus::Failed);
    EXPECT_EQ(reader->error().kind, CdxFailure::Refused);
}

TEST(CdxSharing, AnotherHandlesChangesShowOnTheNextOperation)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("two.cdx");
    makeBag(path).reset();
    auto one = CdxBag::open(path, CdxShare::Shared);
    auto two = CdxBag::open(path, CdxShare::Shared);
    ASSERT_TRUE(one && two);
    CdxTag *a1 = one->tag("A");
    CdxTag *a2 = two->tag("A");
    // Both handles have the pages cached.
    EXPECT_EQ(walkForward(a1).size(), 1000u);
    EXPECT_EQ(walkForward(a2).size(), 1000u);
    CdxCursor c2(a2);
    ASSERT_EQ(c2.seek(view("seed5")), CdxStatus::Ok);
    ASSERT_EQ(c2.recno(), 5u);

    ASSERT_EQ(a1->insert(view("seed5"), 4), CdxStatus::Ok);
    ASSERT_EQ(a1->remove(view(pad("seed50", 10)), 50), CdxStatus::Ok);
    CdxCursor c1(a1);
    EXPECT_EQ(c1.seek(view("seed5")), CdxStatus::Ok);
    EXPECT_EQ(c1.recno(), 4u);

    // The other handle sees the new entry and misses the removed one at once.
    CdxCursor probe(a2);
    EXPECT_EQ(probe.seek(view("seed5")), CdxStatus::Ok);
    EXPECT_EQ(probe.recno(), 4u);
    EXPECT_EQ(probe.seekEntry(view("seed50"), 50), CdxStatus::NotFound);
    // Its old cursor moves on from where it stood.
    EXPECT_EQ(c2.next(), CdxStatus::Ok);
    EXPECT_EQ(str(c2.key()), pad("seed500", 10));

    // A tag added by one handle appears in the other; a removed one goes.
    CdxKeyList list(4);
    list.append(view("Q"), 1);
    ASSERT_EQ(one->addTag("NEW", "Q", list), CdxStatus::Ok);
    ASSERT_EQ(one->removeTag("B"), CdxStatus::Ok);
    ASSERT_TRUE(two->tag("new"));
    const auto tags = two->tags();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags.back()->name(), "NEW");
    EXPECT_EQ(two->tag("B"), nullptr);
    EXPECT_EQ(two->verify(), CdxStatus::Ok);
}

TEST(CdxSharing, HandlesTakingTurnsLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("turns.cdx");
    makeBag(path).reset();
    std::vector<std::unique_ptr<CdxBag>> handles;
    for (int h = 0; h < 3; ++h)
        handles.push_back(CdxBag::open(path, CdxShare::Shared));
    std::set<Entry> expected;
    for (int i = 0; i < 3000; ++i) {
        const int h = i % 3;
        CdxBag &bag = *handles[std::size_t(h)];
        // A record's keys go into both tags under one lock, as a table does.
        ASSERT_EQ(bag.lock(true), CdxStatus::Ok);
        ASSERT_EQ(bag.tag("A")->insert(view(keyFor(h, i)), std::uint32_t(2000 + i)), CdxStatus::Ok);
        ASSERT_EQ(bag.tag("B")->insert(view(keyFor(h, i)), std::uint32_t(2000 + i)), CdxStatus::Ok);
        ASSERT_EQ(bag.unlock(), CdxStatus::Ok);
        expected.insert({keyFor(h, i), std::uint32_t(2000 + i)});
        if (i % 5 == 4) {
            // Another handle takes out what a third one put in a moment ago.
            const int j = i - 3;
            ASSERT_EQ(bag.tag("A")->remove(view(keyFor(j % 3, j)), std::uint32_t(2000 + j)), CdxStatus::Ok);
            expected.erase({keyFor(j % 3, j), std::uint32_t(2000 + j)});
        }
    }
    for (auto &bag : handles) {
        std::int64_t n = 0;
        ASSERT_EQ(bag->tag("A")->count(&n), CdxStatus::Ok);
        EXPECT_EQ(n, 1000 + std::int64_t(expected.size()));
        ASSERT_EQ(bag->tag("B")->count(&n), CdxStatus::Ok);
        EXPECT_EQ(n, 4000);
    }
    std::set<Entry> found;
    for (const Entry &e : walkForward(handles[0]->tag("A")))
        if (e.second > 1000)
            found.insert(e);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(handles[1]->verify(), CdxStatus::Ok);
    // A read lock is not raised to a write lock.
    ASSERT_EQ(handles[2]->lock(false), CdxStatus::Ok);
    EXPECT_EQ(handles[2]->tag("A")->insert(view("Z"), 1), CdxStatus::Failed);
    EXPECT_EQ(handles[2]->error().kind, CdxFailure::Refused);
    handles[2]->unlock();
    // An exclusive handle holds no system locks, so there is nothing to raise.
    handles.clear();
    auto alone = CdxBag::open(path, CdxShare::Exclusive);
    ASSERT_EQ(alone->lock(false), CdxStatus::Ok);
    EXPECT_EQ(alone->tag("A")->insert(view("Z"), 1), CdxStatus::Ok);
    EXPECT_EQ(alone->unlock(), CdxStatus::Ok);
}

TEST(CdxSharing, ProcessesInsertingAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fork.cdx");
    makeBag(path).reset();
    constexpr int kWriters = 4;
    constexpr int kEach = 400;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            {
                auto bag = CdxBag::open(path, CdxShare::Shared);
                if (!bag)
                    ::_exit(2);
                CdxTag *a = bag->tag("A");
                CdxTag *b = bag->tag("B");
                for (int i = 0; i < kEach; ++i) {
                    const std::uint32_t recno = std::uint32_t(10000 + w * kEach + i);
                    failures += a->insert(view(keyFor(w, i)), recno) != CdxStatus::Ok;
                    // Readers run between the writers.
                    CdxCursor c(b);
                    failures += c.seek(view("x1")) != CdxStatus::Ok;
                    failures += b->insert(view(keyFor(w, i)), recno) != CdxStatus::Ok;
                    if (i % 4 == 0)
                        failures += a->remove(view(keyFor(w, i)), recno) != CdxStatus::Ok;
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto bag = CdxBag::open(path, CdxShare::Exclusive);
    ASSERT_TRUE(bag);
    ASSERT_EQ(bag->verify(), CdxStatus::Ok) << bag->error().message.toStdString();
    std::int64_t n = 0;
    ASSERT_EQ(bag->tag("A")->count(&n), CdxStatus::Ok);
    EXPECT_EQ(n, 1000 + kWriters * kEach * 3 / 4);
    ASSERT_EQ(bag->tag("B")->count(&n), CdxStatus::Ok);
    EXPECT_EQ(n, 1000 + kWriters * kEach);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kEach; ++i) {
            CdxCursor c(bag->tag("A"));
            const std::uint32_t recno = std::uint32_t(10000 + w * kEach + i);
            EXPECT_EQ(c.seekEntry(view(keyFor(w, i)), recno), i % 4 == 0 ? CdxStatus::NotFound : CdxStatus::Ok);
        }
}
