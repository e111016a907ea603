#include "outside/vexastd/mydir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace outside::vexastd;

TEST(Wildcard, WindowsRules)
{
    struct Case {
        const char *mask, *name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "abc", true},          {"*.*", "a.b", true},           {"*.*", ".profile", true},
        {"*", "abc", true},            {"*.", "abc", true},            {"*.", "a.b", false},
        {"*.DWG", "plan.dwg", true},   {"*.DWG", "Plan.Dwg", true},    {"*.dwg", "a.b.DWG", true},
        {"*.dwg", "plan.dwg.bak", false}, {"*.dwg", "x.dwgx", false},  {"*.dwg", ".dwg", true},
        {"*.htm", "seite.html", false},  // no 8.3 names to match through
        {"abc.*", "abc", true},        {"abc.*", "ABC.txt", true},     {"abc.*", "abcd", false},
        {"a??", "a", true},            {"a??", "abc", true},           {"a??", "abcd", false},
        {"???.txt", "ab.txt", true},   {"???.txt", "abcd.txt", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},          {"ZOD*.NTX", "zod_proj.ntx", true}, {"*X*", "axb", true},
        {"grö*", "GRÖßE", true},       {"GRÖ*", "größe", true},        {"ä.txt", "Ä.TXT", true},
        {"", "abc", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesWildcard(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.mask << " ~ " << c.name;
}

TEST(MyDir, ListsMatchingFilesInNameOrderWithTheirData)
{
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    auto touch = [&](const char *name, const QByteArray &data = {}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    touch("B.dwg", "12345");
    touch("a.DWG");
    touch(".versteckt.dwg");
    touch("c.txt");
    touch("Plan.dwg.bak");
    ASSERT_TRUE(dir.mkdir("Ordner.dwg"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("B.dwg")).constData(), 0444), 0);

    const platform::Value rows = MyDir(tmp.path() + "/*.DWG");
    ASSERT_TRUE(rows.isArray());
    ASSERT_EQ(rows.toArray()->size(), 2u);
    const platform::Array a = *rows.toArray()->at(0).toArray();
    const platform::Array b = *rows.toArray()->at(1).toArray();
    EXPECT_EQ(a.at(0), platform::Value("a.DWG"));
    EXPECT_EQ(b.at(0), platform::Value("B.dwg"));
    EXPECT_EQ(b.at(1).toInteger(), 5);
    EXPECT_EQ(b.at(2).toDate().date, QFileInfo(dir.filePath("B.dwg")).lastModified().date());
    EXPECT_EQ(b.at(3).toString(), QFileInfo(dir.filePath("B.dwg")).lastModified().time().toString("HH:mm:ss"));
    EXPECT_EQ(b.at(4).toString(), "RA");
    EXPECT_EQ(a.at(4).toString(), "A");

    // The folder is found without case; "*.*" takes names without a dot too.
    touch("ohnepunkt");
    const QString upper = tmp.path().left(tmp.path().lastIndexOf('/') + 1) +
                          tmp.path().mid(tmp.path().lastIndexOf('/') + 1).toUpper();
    EXPECT_EQ(MyDir(upper + "/*.*").toArray()->size(), 5u);
    EXPECT_EQ(MyDir(tmp.path() + "/").toArray()->size(), 5u);
    EXPECT_TRUE(MyDir(tmp.path() + "/gibtsnicht/*.DWG").toArray()->empty());
    EXPECT_TRUE(MyDir(tmp.path() + "/*.PAT").toArray()->empty());
}

TEST(MyDir, ListDirectoryOptionsForFoldersAndHiddenEntries)
{
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    ASSERT_TRUE(dir.mkdir("sub"));
    ASSERT_TRUE(dir.mkdir(".git"));
    QFile(dir.filePath(".hidden")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    auto names = [&](ListOptions o) {
        QStringList out;
        for (const DirEntry &e : ListDirectory(tmp.path(), "*", o))
            out << e.name;
        return out;
    };
    EXPECT_EQ(names({}), QStringList{"file"});
    EXPECT_EQ(names({true, false}), (QStringList{".", "..", "file", "sub"}));
    EXPECT_EQ(names({true, true}), (QStringList{".", "..", ".git", ".hidden", "file", "sub"}));
    const std::vector<DirEntry> all = ListDirectory(tmp.path(), "sub", {true, false});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].isDir);
    EXPECT_EQ(all[0].size, 0);
}
