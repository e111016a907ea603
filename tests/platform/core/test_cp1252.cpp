#include "platform/core/cp1252.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Cp1252, RoundTripsEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    const auto back = toCp1252(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp1252, KnownCharacters)
{
    EXPECT_EQ(fromCp1252(QByteArray("\x80")), QString(QChar(0x20AC)));  // €
    EXPECT_EQ(fromCp1252(QByteArray("\xe4\xf6\xfc\xdf")), QStringLiteral("äöüß"));
    EXPECT_EQ(*toCp1252(QStringLiteral("Fläche €")), QByteArray("Fl\xe4" "che \x80"));
}

TEST(Cp1252, RefusesCharactersOutsideTheCodePage)
{
    const QString text = QStringLiteral("ab\u0100c");  // Ā is not in cp1252
    EXPECT_FALSE(toCp1252(text).has_value());
    EXPECT_EQ(firstNonCp1252(text), 2);
    EXPECT_EQ(firstNonCp1252(QStringLiteral("Maßstab €")), -1);
    EXPECT_FALSE(isCp1252(QChar(0x4E2D)));
}

TEST(Cp1252, UpperAndLowerKeepLengthAndSharpS)
{
    struct Case {
        const char *in, *upper, *lower;
    };
    const Case cases[] = {
        {"straße", "STRAßE", "straße"},
        {"äöü ÄÖÜ", "ÄÖÜ ÄÖÜ", "äöü äöü"},
        {"€ 10,- µ", "€ 10,- µ", "€ 10,- µ"},
        {"œ š ž ÿ à þ", "Œ Š Ž Ÿ À Þ", "œ š ž ÿ à þ"},
        {"÷ ×", "÷ ×", "÷ ×"},
        {"abc", "ABC", "abc"},
    };
    for (const Case &c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(upperCp1252(in), QString::fromUtf8(c.upper)) << c.in;
        EXPECT_EQ(lowerCp1252(upperCp1252(in)), QString::fromUtf8(c.lower)) << c.in;
        EXPECT_EQ(upperCp1252(in).size(), in.size());
    }
    EXPECT_EQ(upperCp1252Byte(0xDF), 0xDF);  // ß
    EXPECT_EQ(upperCp1252Byte(0xE4), 0xC4);  // ä
    EXPECT_EQ(upperCp1252(QChar(0x0101)), QChar(0x0101));  // outside cp1252: unchanged
    EXPECT_TRUE(equalsIgnoreCase(QStringLiteral("Plandora.INI"), QStringLiteral("PLANDORA.ini")));
    EXPECT_TRUE(equalsIgnoreCase(QStringLiteral("FL_Plan.dbf"), QStringLiteral("FL_PLAN.DBF")));
    EXPECT_FALSE(equalsIgnoreCase(QStringLiteral("straße"), QStringLiteral("STRASSE")));
}
