#include "platform/core/xbstring.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace platform;

TEST(XbString, Str)
{
    struct Case {
        double n;
        int len, dec;
        const char *out;
    };
    const Case cases[] = {
        {42, -1, -1, "        42"},      // integral: 10 wide
        {-7, -1, -1, "        -7"},
        {3.14159, -1, -1, "         3.14"}, // 10 + 1 + 2
        {1000, 8, 0, "    1000"},        // STR(P_NR,8,0)
        {12.5, 3, -1, " 13"},            // half away from zero
        {-12.5, 4, -1, " -13"},
        {2.675, 6, 2, "  2.68"},         // decimal rounding, not binary
        {1.005, 5, 2, " 1.01"},
        {0.004, 5, 2, " 0.00"},
        {-0.004, 5, 2, " 0.00"},         // no negative zero
        {0.005, 5, 2, " 0.01"},
        {0.5, 1, 0, "1"},
        {9.999, 5, 2, "10.00"},
        {123456, 5, 0, "*****"},         // overflow
        {-1234, 4, 0, "****"},           // the sign needs a place
        {99.5, 2, 0, "**"},              // overflow after rounding
        {5, 0, 0, ""},
        {1e15, 16, 0, "1000000000000000"},
        {0.1, 6, 3, " 0.100"},
        {1234.567, 10, 3, "  1234.567"},             // digits as stored
        {-2.5, 10, 2, "     -2.50"},
        {0.1 + 0.2, 6, 2, "  0.30"},
        {4.35, 5, 1, "  4.4"},                        // 4.3499999... rounds as 4.35
        {1234567890123.456, 18, 3, " 1234567890123.460"}, // 15 significant digits
        {999999999999999.4, 16, 0, " 999999999999999"},
        {999999999999999.6, 16, 0, "1000000000000000"},   // rounds up to 10^15
        {99999999999999.95, 17, 1, "100000000000000.0"},  // 15 digits round it up
        {1.0000000000000002, 18, 16, "1.0000000000000000"},
        {0, 5, 2, " 0.00"},
        {0.001234, 8, 6, "0.001234"},                 // fewer digits than decimals
        {-1.5, 4, 1, "-1.5"},                          // exactly as wide as the field
        {-1.5, 3, 1, "***"},
        {-123456789012.25, 16, 2, "-123456789012.25"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Str(c.n, c.len, c.dec), QString::fromLatin1(c.out)) << c.n << " " << c.len << " " << c.dec;
}

TEST(XbString, StrIntoWritesTheFieldBytes)
{
    char bytes[8];
    EXPECT_TRUE(StrInto(-12.345, 8, 2, bytes));
    EXPECT_EQ(std::string(bytes, 8), "  -12.35");
    EXPECT_FALSE(StrInto(123456.5, 8, 2, bytes));
    EXPECT_EQ(std::string(bytes, 8), "********");
    // The form for a field that keeps its bytes when the number is refused.
    EXPECT_TRUE(StrIntoIfFits(-12.345, 8, 2, bytes));
    EXPECT_EQ(std::string(bytes, 8), "  -12.35");
    for (const double refused : {123456.5, 1e300, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(StrIntoIfFits(refused, 8, 2, bytes)) << refused;
        EXPECT_EQ(std::string(bytes, 8), "  -12.35") << refused;
    }
}

TEST(XbString, StrZero)
{
    EXPECT_EQ(StrZero(42, 5), QStringLiteral("00042"));
    EXPECT_EQ(StrZero(-5, 4), QStringLiteral("-005"));
    EXPECT_EQ(StrZero(3.5, 6, 2), QStringLiteral("003.50"));
    EXPECT_EQ(StrZero(123456, 3), QStringLiteral("***"));
    EXPECT_EQ(StrZero(7), QStringLiteral("0000000007"));
}

TEST(XbString, Val)
{
    struct Case {
        const char *in;
        double out;
    };
    const Case cases[] = {
        {"12", 12},     {"  12.5abc", 12.5}, {"-3.25", -3.25}, {"+4", 4}, {"", 0},      {"abc", 0},
        {"1.2.3", 1.2}, {"1,5", 1},          {".5", 0.5},      {"-", 0},  {"  -0", 0}, {"1e3", 1},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.in)), c.out) << c.in;
    EXPECT_EQ(Val(Str(1234.56, 10, 2)), 1234.56);
}

TEST(XbString, TrimPadAndSubstrings)
{
    EXPECT_EQ(RTrim(QStringLiteral("  ab  ")), QStringLiteral("  ab"));
    EXPECT_EQ(LTrim(QStringLiteral("  ab  ")), QStringLiteral("ab  "));
    EXPECT_EQ(AllTrim(QStringLiteral("  ab  ")), QStringLiteral("ab"));
    EXPECT_EQ(AllTrim(QStringLiteral("   ")), QString());
    EXPECT_EQ(PadR(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    EXPECT_EQ(PadR(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(PadL(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("007"));
    EXPECT_EQ(PadR(QStringLiteral("x"), 0), QString());
    EXPECT_EQ(SubStr(QStringLiteral("abcdef"), 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(SubStr(QStringLiteral("abcdef"), 5), QStringLiteral("ef"));
    EXPECT_EQ(SubStr(QStringLiteral("abcdef"), -2), QStringLiteral("ef"));
    EXPECT_EQ(SubStr(QStringLiteral("abcdef"), 0, 2), QStringLiteral("ab"));
    EXPECT_EQ(SubStr(QStringLiteral("abc"), 9), QString());
    EXPECT_EQ(Left(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(Right(QStringLiteral("abc"), 2), QStringLiteral("bc"));
    EXPECT_EQ(Left(QStringLiteral("abc"), -1), QString());
    EXPECT_EQ(At(QStringLiteral("c"), QStringLiteral("abcabc")), 3);
    EXPECT_EQ(RAt(QStringLiteral("c"), QStringLiteral("abcabc")), 6);
    EXPECT_EQ(At(QStringLiteral("x"), QStringLiteral("abc")), 0);
    EXPECT_EQ(At(QString(), QStringLiteral("abc")), 0);
    EXPECT_EQ(Replicate(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(Space(3), QStringLiteral("   "));
}

TEST(XbString, StrTran)
{
    const QString s = QStringLiteral("a-b-c-d");
    EXPECT_EQ(StrTran(s, QStringLiteral("-")), QStringLiteral("abcd"));
    EXPECT_EQ(StrTran(s, QStringLiteral("-"), QStringLiteral("+")), QStringLiteral("a+b+c+d"));
    EXPECT_EQ(StrTran(s, QStringLiteral("-"), QStringLiteral("+"), 2), QStringLiteral("a-b+c+d"));
    EXPECT_EQ(StrTran(s, QStringLiteral("-"), QStringLiteral("+"), 2, 1), QStringLiteral("a-b+c-d"));
    EXPECT_EQ(StrTran(QStringLiteral("C:\\ZOD\\ZOD"), QStringLiteral("ZOD"), QStringLiteral("SYS")),
              QStringLiteral("C:\\SYS\\SYS"));
    EXPECT_EQ(StrTran(s, QString(), QStringLiteral("+")), s);
}

TEST(XbString, Dates)
{
    EXPECT_EQ(DToS(QDate(2024, 2, 9)), QStringLiteral("20240209"));
    EXPECT_EQ(DToS(QDate()), QStringLiteral("        "));
    EXPECT_EQ(DToC(QDate(2024, 2, 9)), QStringLiteral("09.02.2024"));
    EXPECT_EQ(DToC(QDate()), QStringLiteral("  .  .    "));
    EXPECT_EQ(SToD(QStringLiteral("20240229")), QDate(2024, 2, 29));
    EXPECT_FALSE(SToD(QStringLiteral("20230229")).isValid());
    EXPECT_FALSE(SToD(QStringLiteral("        ")).isValid());
    struct Case {
        const char *in;
        QDate out;
    };
    const Case cases[] = {
        {"09.02.2024", QDate(2024, 2, 9)},
        {"9.2.2024", QDate(2024, 2, 9)},
        {"31.12.99", QDate(1999, 12, 31)},
        {"29.02.2023", QDate()},
        {"32.01.2024", QDate()},
        {"  .  .    ", QDate()},
        {"", QDate()},
        {"01.02", QDate()},
        {"01.02.2024.5", QDate()},
        {"abc", QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CToD(QString::fromLatin1(c.in)), c.out) << c.in;
    EXPECT_EQ(CToD(DToC(QDate(1900, 1, 1))), QDate(1900, 1, 1));
}

TEST(XbString, Comparisons)
{
    // SET EXACT OFF: the left side only has to begin with the right one.
    EXPECT_TRUE(EqualNonExact(QStringLiteral("abc"), QStringLiteral("ab")));
    EXPECT_TRUE(EqualNonExact(QStringLiteral("abc"), QString()));
    EXPECT_FALSE(EqualNonExact(QStringLiteral("ab"), QStringLiteral("abc")));
    EXPECT_FALSE(EqualNonExact(QString(), QStringLiteral("a")));
    EXPECT_TRUE(EqualNonExact(QStringLiteral("ab "), QStringLiteral("ab")));
    EXPECT_FALSE(EqualExact(QStringLiteral("ab "), QStringLiteral("ab")));
    EXPECT_TRUE(EqualExact(QStringLiteral("ab"), QStringLiteral("ab")));
    EXPECT_LT(CompareNonExact(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    EXPECT_GT(CompareNonExact(QStringLiteral("b"), QStringLiteral("abc")), 0);
    // cp1252 byte order: "€" (0x80) sorts before "ä" (0xE4) and after "z".
    EXPECT_LT(CompareCp1252(QStringLiteral("z"), QStringLiteral("€")), 0);
    EXPECT_LT(CompareCp1252(QStringLiteral("€"), QStringLiteral("ä")), 0);
    EXPECT_LT(CompareCp1252(QStringLiteral("Z"), QStringLiteral("a")), 0);
    EXPECT_EQ(CompareCp1252(QStringLiteral("same"), QStringLiteral("same")), 0);
}
