#include "cp1252.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform {

namespace {
// 0x80..0x9F; zero marks the undefined bytes (they map to U+0080 + n).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

char16_t decodeByte(unsigned char b)
{
    if (b < 0x80 || b >= 0xA0)
        return b;
    const char16_t u = kHigh[b - 0x80];
    return u ? u : char16_t(b);
}

// -1 when the character has no cp1252 byte.
int encodeChar(char16_t u)
{
    if (hasOwnByte(u))
        return u;
    if (u >= 0x80 && u < 0xA0)
        return kHigh[u - 0x80] == 0 ? int(u) : -1;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}
}  // namespace

QString fromCp1252(const char *data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < size; ++i)
        d[i] = QChar(decodeByte(static_cast<unsigned char>(data[i])));
    return out;
}

QString fromCp1252(const QByteArray &bytes)
{
    return fromCp1252(bytes.constData(), bytes.size());
}

#ifdef __SSE2__
namespace {
// The eight characters at in, loaded into w; true when none has a bit above
// 0x7F.
bool asciiBlock(const char16_t *in, __m128i &w)
{
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(w, high), _mm_setzero_si128())) == 0xFFFF;
}
}  // namespace
#endif

qsizetype copyAsciiPrefix(const QChar *text, qsizetype n, char *out)
{
    const auto *in = reinterpret_cast<const char16_t *>(text);
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight characters at once: none has a bit above 0x7F, so packing them
    // into bytes keeps every one.
    for (__m128i w; i + 8 <= n && asciiBlock(in + i, w); i += 8)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(w, w));
#endif
    for (; i < n && in[i] < 0x80; ++i)
        out[i] = static_cast<char>(in[i]);
    return i;
}

qsizetype firstNonCp1252(const QString &text)
{
    const auto *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Text is mostly ASCII, and every ASCII character has its byte.
    for (__m128i w; i + 8 <= n && asciiBlock(in + i, w); i += 8) {
    }
#endif
    for (; i < n; ++i)
        if (!hasOwnByte(in[i]) && encodeChar(in[i]) < 0)
            return i;
    return -1;
}

bool isCp1252(QChar c)
{
    return encodeChar(c.unicode()) >= 0;
}

int cp1252Byte(QChar c)
{
    return encodeChar(c.unicode());
}

std::optional<QByteArray> toCp1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = encodeChar(text.at(i).unicode());
        if (b < 0)
            return std::nullopt;
        d[i] = static_cast<char>(b);
    }
    return out;
}

unsigned char upperCp1252Byte(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)  // à..þ except ÷
        return c - 32;
    switch (c) {
    case 0x9A: return 0x8A;  // š
    case 0x9C: return 0x8C;  // œ
    case 0x9E: return 0x8E;  // ž
    case 0xFF: return 0x9F;  // ÿ
    default: return c;       // ß, µ and everything else stay
    }
}

unsigned char lowerCp1252Byte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)  // À..Þ except ×
        return c + 32;
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

QChar upperCp1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? QChar(u - 32) : c;
    const int b = encodeChar(u);
    if (b < 0)
        return c;
    return QChar(decodeByte(upperCp1252Byte(static_cast<unsigned char>(b))));
}

QChar lowerCp1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? QChar(u + 32) : c;
    const int b = encodeChar(u);
    if (b < 0)
        return c;
    return QChar(decodeByte(lowerCp1252Byte(static_cast<unsigned char>(b))));
}

QString upperCp1252(const QString &text)
{
    QString out = text;
    QChar *d = out.data();
    for (qsizetype i = 0; i < out.size(); ++i)
        d[i] = upperCp1252(d[i]);
    return out;
}

QString lowerCp1252(const QString &text)
{
    QString out = text;
    QChar *d = out.data();
    for (qsizetype i = 0; i < out.size(); ++i)
        d[i] = lowerCp1252(d[i]);
    return out;
}

bool equalsIgnoreCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upperCp1252(a.at(i)) != upperCp1252(b.at(i)))
            return false;
    return true;
}

}  // namespace platform
