#include "xbstring.h"

#include "cp1252.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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
// |n| as a decimal text with dec decimals, rounded half away from zero. The
// number is first taken to 15 significant digits, which removes the binary
// noise (2.675 is stored as 2.67499999... but rounds as 2.68, as users expect).
std::string fixedAbs(double n, int dec, bool *isZero)
{
    char buf[64];
    // Same text as printf's %.14e, without its locale and format parsing.
    *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(n), std::chars_format::scientific, 14).ptr = '\0';
    // buf: d.dddddddddddddde[+-]xx
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 14);
    const int exp = std::atoi(buf + 17);
    // digits[i] has the place value 10^(exp - i)
    const int keep = exp + 1 + dec;  // number of digits that survive
    std::string kept;
    if (keep <= 0) {
        // everything is below the last decimal; only the first digit may round up
        kept = (keep == 0 && digits[0] >= '5') ? "1" : "0";
        if (kept == "1") {
            // the rounded value is 10^-dec
            std::string frac(dec, '0');
            if (dec > 0)
                frac.back() = '1';
            *isZero = false;
            return dec > 0 ? "0." + frac : "1";
        }
        *isZero = true;
        return dec > 0 ? "0." + std::string(dec, '0') : "0";
    }
    if (keep >= int(digits.size())) {
        kept = digits + std::string(keep - digits.size(), '0');
    } else {
        kept = digits.substr(0, keep);
        if (digits[keep] >= '5') {
            int i = keep - 1;
            while (i >= 0 && kept[i] == '9')
                kept[i--] = '0';
            if (i < 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[i];
        }
    }
    // kept holds the digits of round(|n| * 10^dec)
    std::string intPart = kept.size() > size_t(dec) ? kept.substr(0, kept.size() - dec) : "0";
    std::string frac = kept.size() > size_t(dec) ? kept.substr(kept.size() - dec)
                                                  : std::string(dec - kept.size(), '0') + kept;
    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size() - 1));
    *isZero = kept.find_first_not_of('0') == std::string::npos;
    return dec > 0 ? intPart + "." + frac : intPart;
}

bool isIntegral(double n)
{
    return std::isfinite(n) && std::floor(n) == n;
}
}  // namespace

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
    if (!std::isfinite(n))
        return QString(len, QLatin1Char('*'));
    bool zero = false;
    std::string text = fixedAbs(n, dec, &zero);
    if (n < 0 && !zero)
        text.insert(text.begin(), '-');
    if (int(text.size()) > len)
        return QString(len, QLatin1Char('*'));
    return PadL(QString::fromLatin1(text.data(), qsizetype(text.size())), len);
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
