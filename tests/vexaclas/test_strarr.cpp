#include "vexaclas/strarr.h"
#include "vexaclas/wininfo.h"

#include "platform/core/messages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/utsname.h>

using namespace vexaclas;

TEST(StrArr, SplitsAtEverySeparator)
{
    struct Case {
        const char *in;
        const char *sep;  // nullptr: the default
        QStringList parts;
    };
    const Case cases[] = {
        {"a|b|c", nullptr, {"a", "b", "c"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"a|b|", "|", {"a", "b", ""}},
        {"", "|", {""}},
        {"abc", "|", {"abc"}},
        {"|abc", "|", {"", "abc"}},  // leading separator and no other
        {"|a|b", "|", {"", "a", "b"}},
        {"||", "|", {"", "", ""}},
        {"C:\\ZOD\\plan.dwg", "\\", {"C:", "ZOD", "plan.dwg"}},
        {"a<>b<>c", "<>", {"a", "b", "c"}},  // several characters: resume behind the whole separator
        {"a<>>b", "<>", {"a", ">b"}},
        {"abc", "", {"abc"}},
    };
    for (const Case &c : cases) {
        const StrArr s = c.sep ? StrArr(QString::fromUtf8(c.in), QString::fromUtf8(c.sep))
                               : StrArr(QString::fromUtf8(c.in));
        EXPECT_EQ(s.AStrings(), c.parts) << c.in;
        EXPECT_EQ(s.StrCount(), std::uint32_t(c.parts.size())) << c.in;
        EXPECT_EQ(s.slen(), std::uint32_t(QString::fromUtf8(c.in).size())) << c.in;
    }
    EXPECT_EQ(StrArr(QStringLiteral("x")).Trennzeichen(), QStringLiteral("|"));
    EXPECT_EQ(StrArr(QStringLiteral("a|b|")).slen(), 4u);
    // REORG.TXT text after its line breaks became "|": the trailing break gives an empty last part
    EXPECT_EQ(StrArr(QStringLiteral("ZOD\\*.NTX|ZOD\\*.CDX|")).StrCount(), 3u);
}

TEST(WinInfo, FillsFromUname)
{
    struct utsname u;
    std::memset(&u, 0, sizeof u);
    std::strcpy(u.sysname, "Linux");
    std::strcpy(u.release, "6.1.0-18-amd64");
    WinInfo w;
    w.InitFrom(&u);
    EXPECT_EQ(w.Name(), QStringLiteral("Linux"));
    EXPECT_EQ(w.Version(), QStringLiteral("6.1"));
    EXPECT_EQ(w.Build(), QStringLiteral("0"));
    EXPECT_EQ(w.Zusatz(), QStringLiteral("18-amd64"));

    std::strcpy(u.release, "5.15 ");
    w.InitFrom(&u);
    EXPECT_EQ(w.Version(), QStringLiteral("5.15"));
    EXPECT_EQ(w.Zusatz(), QString());

    WinInfo real;
    real.Init();
    EXPECT_FALSE(real.Name().isEmpty());
    EXPECT_TRUE(real.Version().contains(QLatin1Char('.')));
}

TEST(WinInfo, FailedQueryWarnsAndLeavesFieldsEmpty)
{
    platform::RecordingMessages rec;
    WinInfo w;
    w.InitFrom(nullptr);
    ASSERT_EQ(rec.entries().size(), 1);
    EXPECT_EQ(rec.entries()[0].kind, platform::MessageKind::Warning);
    EXPECT_EQ(rec.entries()[0].caption, QStringLiteral("Betriebssystem-Informationen"));
    EXPECT_EQ(rec.entries()[0].text, QStringLiteral("Die Versioninfo kann nicht gelesen werden!"));
    EXPECT_TRUE(w.Name().isEmpty() && w.Version().isEmpty() && w.Build().isEmpty() && w.Zusatz().isEmpty());
}
