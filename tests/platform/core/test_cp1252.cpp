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

// The prefix is taken eight characters at a time and then one by one: a
// character at or above 0x80 stops it wherever it stands, and nothing after
// it is written.
TEST(Cp1252, AsciiPrefixStopsAtTheFirstWiderCharacter)
{
    const char16_t stops[] = {0x80, 0xE4, 0x100, 0x20AC, 0xFF7F, 0x017F};
    for (qsizetype length : {0, 1, 7, 8, 9, 15, 16, 17, 40}) {
        QString text(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            text[i] = QChar(char16_t(0x20 + (i * 7) % 0x60));  // 0x20..0x7F
        QByteArray out(length, '#');
        ASSERT_EQ(copyAsciiPrefix(text.constData(), length, out.data()), length);
        EXPECT_EQ(out, text.toLatin1()) << length;
        for (qsizetype at = 0; at < length; ++at) {
            for (char16_t stop : stops) {
                QString wide = text;
                wide[at] = QChar(stop);
                QByteArray bytes(length, '#');
                EXPECT_EQ(copyAsciiPrefix(wide.constData(), length, bytes.data()), at) << length << " " << at;
                EXPECT_EQ(bytes.left(at), text.toLatin1().left(at));
                EXPECT_EQ(bytes.mid(at), QByteArray(length - at, '#')) << length << " " << at;
            }
        }
    }
    // Only n characters are looked at.
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(copyAsciiPrefix(QStringLiteral("abcdefghij").constData(), 3, out), 3);
    EXPECT_EQ(QByteArray(out, 4), QByteArray("abc#"));
}
