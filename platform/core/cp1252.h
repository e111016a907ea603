#pragma once
// Windows-1252 at the file boundary, and the upper/lower-casing rules of the
// original system: a-z and the accented letters of cp1252 map to their
// capitals, while ß (and µ) stay as they are so that keys keep their length.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Decodes cp1252. The five bytes that cp1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) decode to the C1 control of the same number, as Windows
// does, so every byte string survives a round trip.
QString fromCp1252(const QByteArray &bytes);
QString fromCp1252(const char *data, qsizetype size);

// Encodes to cp1252; nullopt when the text holds a character outside cp1252.
std::optional<QByteArray> toCp1252(const QString &text);
// Writes the leading characters of text[0, n) that lie below 0x80 into out
// as their bytes, several at a time, and answers how many: encoders take
// these before their per-character loop, as table texts are mostly such.
qsizetype copyAsciiPrefix(const QChar *text, qsizetype n, char *out);
// Index of the first character that cp1252 cannot hold, or -1.
qsizetype firstNonCp1252(const QString &text);
bool isCp1252(QChar c);
// The cp1252 byte of c (0..255), or -1.
int cp1252Byte(QChar c);
// Whether the cp1252 byte of u is u itself (below 0x80 and 0xA0-0xFF, the
// letters of German text among them): encoders take these without a call.
constexpr bool hasOwnByte(char16_t u)
{
    return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
}

// Single byte forms of the casing rules (for comparisons on raw table bytes).
unsigned char upperCp1252Byte(unsigned char c);
unsigned char lowerCp1252Byte(unsigned char c);

// Casing over text; characters outside cp1252 stay unchanged.
QChar upperCp1252(QChar c);
QChar lowerCp1252(QChar c);
QString upperCp1252(const QString &text);
QString lowerCp1252(const QString &text);

// Case-insensitive equality by the rules above.
bool equalsIgnoreCase(const QString &a, const QString &b);

}  // namespace platform
