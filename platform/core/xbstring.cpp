#include "xbstring.h"

#include "cp1252.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

QString RTrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString LTrim(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString AllTrim(const QString &s)
{
    return LTrim(RTrim(s));
}

QString PadR(const QString &s, qsizetype len, QChar fill)
{
    if (len <= 0)
        return {};
    return s.size() >= len ? s.left(len) : s + QString(len - s.size(), fill);
}

QString PadL(const QString &s, qsizetype len, QChar fill)
{
    if (len <= 0)
        return {};
    return s.size() >= len ? s.left(len) : QString(len - s.size(), fill) + s;
}

QString Replicate(const QString &s, qsizetype count)
{
    return count > 0 ? s.repeated(count) : QString();
}

QString Space(qsizetype count)
{
    return count > 0 ? QString(count, QLatin1Char(' ')) : QString();
}

namespace {
// The first 15 significant digits of a (finite, not negative) as printf's
// %.14e gives them; returns the power of ten of the first digit.
int significantDigits(double a, char digits[15])
{
    char buf[40];
    // The shortest text that reads back as a is also a rounded to 15 digits
    // whenever it has no more than 15: a lies within half a unit of the 17th
    // significant digit of that text, far inside half a unit of the 15th. It
    // is much cheaper to get than the rounded text.
    char *end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
    const char *e = std::find(buf, end, 'e');
    int n = e - buf > 1 ? int(e - buf) - 1 : 1;  // digits of d[.ddd]
    if (n > 15) {
        end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14).ptr;
        e = std::find(buf, end, 'e');
        n = 15;
    }
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, size_t(n - 1));
    std::memset(digits + n, '0', size_t(15 - n));
    int exp = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exp);
    return exp;
}

// The text of a number with dec decimals, rounded half away from zero, from
// its 15 significant digits (taking it to 15 digits removes the binary noise:
// 2.675 is stored as 2.67499999... but rounds as 2.68, as users expect). out
// needs max(exp, 0) + dec + 4 bytes; returns the length written.
int fixedText(const char digits[15], int exp, int dec, char *out, bool *isZero)
{
    const int keep = exp + 1 + dec;  // number of digits that survive
    char *p = out;
    if (keep <= 0) {
        // everything is below the last decimal; only the first digit may round up
        const bool one = keep == 0 && digits[0] >= '5';
        *isZero = !one;
        *p++ = dec > 0 || !one ? '0' : '1';
        if (dec > 0) {
            *p++ = '.';
            std::memset(p, '0', size_t(dec));
            p += dec;
            if (one)
                p[-1] = '1';  // the rounded value is 10^-dec
        }
        return int(p - out);
    }
    // kept[1..keep] holds the digits of round(|n| * 10^dec); kept[0] a carry
    QVarLengthArray<char, 64> keptBuf(keep + 1);
    char *kept = keptBuf.data();
    kept[0] = '0';
    const int fromDigits = std::min(keep, 15);
    std::memcpy(kept + 1, digits, size_t(fromDigits));
    std::memset(kept + 1 + fromDigits, '0', size_t(keep - fromDigits));
    if (keep < 15 && digits[keep] >= '5') {
        int i = keep;
        while (kept[i] == '9')
            kept[i--] = '0';
        ++kept[i];
    }
    const char *k = kept[0] == '1' ? kept : kept + 1;
    const int n = int(kept + keep + 1 - k);
    *isZero = std::all_of(k, k + n, [](char c) { return c == '0'; });
    if (n > dec) {
        int first = 0;
        while (first < n - dec - 1 && k[first] == '0')
            ++first;
        std::memcpy(p, k + first, size_t(n - dec - first));
        p += n - dec - first;
    } else {
        *p++ = '0';
    }
    if (dec > 0) {
        *p++ = '.';
        const int zeros = std::max(0, dec - n);
        std::memset(p, '0', size_t(zeros));
        std::memcpy(p + zeros, k + std::max(0, n - dec), size_t(dec - zeros));
        p += dec;
    }
    return int(p - out);
}

// |n| * 10^dec as the integer it lies within rounding error of, when that
// is below 10^15 (most stored numbers): that integer is then also what
// rounding |n| to 15 digits first gives. -1 for the general way.
std::int64_t scaledInteger(double n, int dec)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (dec > 15)
        return -1;
    const double s = std::fabs(n) * kPow10[dec];
    if (!(s < 1e15))
        return -1;
    // s rounded to the nearest integer in the current rounding mode, as
    // nearbyint() rounds it, without its library call (every numeric field
    // of a table append comes here): below 2^52 the sum has no bits for a
    // fraction.
    constexpr double kTwo52 = 4503599627370496.0;
    const double k = (s + kTwo52) - kTwo52;
    // |s - k| bounds the distance of |n| from k / 10^dec well inside half a
    // unit of its 15th digit (the product is off by at most half an ulp).
    if (!(k < 1e15) || std::fabs(s - k) > 2e-16 * s)
        return -1;
    return std::int64_t(k);
}

// The number scaled / 10^dec, with its sign, right-aligned into the len
// bytes at out with blanks before it, written straight from its digits (a
// table append formats every numeric field so). False, with nothing
// written, when it does not fit.
bool putScaled(std::int64_t scaled, int dec, bool negative, int len, char *out)
{
    auto rest = std::uint64_t(scaled);
    int digits = 1;
    for (std::uint64_t d = rest; d >= 10; d /= 10)
        ++digits;
    const bool sign = negative && rest != 0;
    const int width = std::max(digits - dec, 1) + (dec > 0 ? dec + 1 : 0) + (sign ? 1 : 0);
    if (width > len)
        return false;
    char *p = out + len;
    for (int i = 0; i < dec; ++i) {
        *--p = char('0' + rest % 10);
        rest /= 10;
    }
    if (dec > 0)
        *--p = '.';
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (sign)
        *--p = '-';
    std::memset(out, ' ', size_t(p - out));
    return true;
}

bool isIntegral(double n)
{
    return std::isfinite(n) && std::floor(n) == n;
}
}  // namespace

bool StrIntoIfFits(double n, int len, int dec, char *out)
{
    if (len <= 0)
        return true;
    if (!std::isfinite(n))
        return false;
    dec = std::max(dec, 0);
    if (const std::int64_t scaled = scaledInteger(n, dec); scaled >= 0)
        return putScaled(scaled, dec, n < 0, len, out);
    char digits[15];
    const int exp = significantDigits(std::fabs(n), digits);
    QVarLengthArray<char, 64> textBuf(std::max(exp, 0) + dec + 5);
    char *text = textBuf.data() + 1;
    bool zero = false;
    int m = fixedText(digits, exp, dec, text, &zero);
    if (n < 0 && !zero) {
        *--text = '-';
        ++m;
    }
    if (m > len)
        return false;
    std::memset(out, ' ', size_t(len - m));
    std::memcpy(out + (len - m), text, size_t(m));
    return true;
}

bool StrInto(double n, int len, int dec, char *out)
{
    if (StrIntoIfFits(n, len, dec, out))
        return true;
    std::memset(out, '*', size_t(len));
    return false;
}

QString Str(double n, int len, int dec)
{
    if (len < 0) {
        len = 10;
        if (dec < 0) {
            dec = isIntegral(n) ? 0 : 2;
            if (dec > 0)
                len += dec + 1;
        }
    }
    if (dec < 0)
        dec = 0;
    if (len == 0)
        return {};
    QVarLengthArray<char, 64> text(len);
    StrInto(n, len, dec, text.data());
    return QString::fromLatin1(text.data(), len);
}

QString StrZero(double n, int len, int dec)
{
    QString s = Str(n, len, dec);
    if (s.startsWith(QLatin1Char('*')))
        return s;
    const bool negative = s.contains(QLatin1Char('-'));
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    if (negative) {
        s.replace(QLatin1Char('-'), QLatin1Char('0'));
        s[0] = QLatin1Char('-');
    }
    return s;
}

double Val(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    std::string text;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        text += char(s.at(i++).unicode());
    bool point = false;
    bool anyDigit = false;
    for (; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            text += char(c.unicode());
            anyDigit = true;
        } else if (c == QLatin1Char('.') && !point) {
            text += '.';
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return 0.0;
    return std::strtod(text.c_str(), nullptr);
}

QString SubStr(const QString &s, qsizetype start, qsizetype count)
{
    if (start < 0)
        start = s.size() + start + 1;
    if (start <= 0)
        start = 1;
    if (start > s.size())
        return {};
    if (count < 0)
        return s.mid(start - 1);
    return s.mid(start - 1, count);
}

QString Left(const QString &s, qsizetype count)
{
    return count <= 0 ? QString() : s.left(count);
}

QString Right(const QString &s, qsizetype count)
{
    return count <= 0 ? QString() : s.right(count);
}

qsizetype At(const QString &needle, const QString &hay)
{
    if (needle.isEmpty())
        return 0;
    return hay.indexOf(needle) + 1;
}

qsizetype RAt(const QString &needle, const QString &hay)
{
    if (needle.isEmpty())
        return 0;
    return hay.lastIndexOf(needle) + 1;
}

QString StrTran(const QString &s, const QString &search, const QString &replace, qsizetype start, qsizetype count)
{
    if (search.isEmpty() || count == 0)
        return s;
    if (start < 1)
        start = 1;
    QString out;
    qsizetype pos = 0;
    qsizetype seen = 0;
    qsizetype done = 0;
    while (true) {
        const qsizetype found = s.indexOf(search, pos);
        if (found < 0)
            break;
        ++seen;
        if (seen >= start && (count < 0 || done < count)) {
            out += QStringView(s).mid(pos, found - pos);
            out += replace;
            ++done;
        } else {
            out += QStringView(s).mid(pos, found - pos + search.size());
        }
        pos = found + search.size();
    }
    out += QStringView(s).mid(pos);
    return out;
}

QString DToS(const QDate &d)
{
    if (!d.isValid())
        return QString(8, QLatin1Char(' '));
    int y, m, day;
    d.getDate(&y, &m, &day);
    if (y < 0 || y > 9999)
        return QString::asprintf("%04d%02d%02d", y, m, day);
    const char16_t text[8] = {char16_t('0' + y / 1000),     char16_t('0' + y / 100 % 10), char16_t('0' + y / 10 % 10),
                              char16_t('0' + y % 10),       char16_t('0' + m / 10),       char16_t('0' + m % 10),
                              char16_t('0' + day / 10),     char16_t('0' + day % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

QDate SToD(const QString &s)
{
    const QString t = AllTrim(s);
    if (t.size() != 8)
        return {};
    bool ok1 = false, ok2 = false, ok3 = false;
    const int y = t.left(4).toInt(&ok1);
    const int m = t.mid(4, 2).toInt(&ok2);
    const int d = t.mid(6, 2).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return {};
    return QDate(y, m, d);  // invalid for impossible dates
}

QString DToC(const QDate &d)
{
    if (!d.isValid())
        return QStringLiteral("  .  .    ");
    return QString::asprintf("%02d.%02d.%04d", d.day(), d.month(), d.year());
}

QDate CToD(const QString &s)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int n = 0;
    bool inNumber = false;
    for (QChar c : s) {
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            if (!inNumber) {
                if (n == 3)
                    return {};
                inNumber = true;
                ++n;
            }
            if (++digits[n - 1] > 4)
                return {};
            parts[n - 1] = parts[n - 1] * 10 + (c.unicode() - '0');
        } else {
            inNumber = false;
        }
    }
    if (n != 3)
        return {};
    int year = parts[2];
    if (digits[2] <= 2)
        year += 1900;
    const QDate d(year, parts[1], parts[0]);
    return d.isValid() ? d : QDate();
}

int CompareCp1252(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (a.at(i) == b.at(i))
            continue;
        const auto ea = toCp1252(QString(a.at(i)));
        const auto eb = toCp1252(QString(b.at(i)));
        // characters outside cp1252 sort behind it, by code point
        const int ca = ea ? static_cast<unsigned char>(ea->at(0)) : 0x10000 + a.at(i).unicode();
        const int cb = eb ? static_cast<unsigned char>(eb->at(0)) : 0x10000 + b.at(i).unicode();
        return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

int CompareNonExact(const QString &left, const QString &right)
{
    const int c = CompareCp1252(left.left(right.size()), right);
    if (c != 0)
        return c;
    return left.size() < right.size() ? -1 : 0;
}

bool EqualNonExact(const QString &left, const QString &right)
{
    return CompareNonExact(left, right) == 0;
}

bool EqualExact(const QString &left, const QString &right)
{
    return left == right;
}

}  // namespace platform
