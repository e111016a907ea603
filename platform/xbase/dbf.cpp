/*
 * Reads and writes the dBASE table header and turns single field values into record bytes and
 * back. parseDbfHeader checks the prefix and the descriptors against the buffer and the file size,
 * and builds FieldLayouts whose offsets start at 1, behind the deletion flag. For a new table,
 * checkFieldList normalises a field list, newHeader lays it out and headerBytes writes it.
 * decodeField and encodeField pick a helper by the field's type letter, and refusals come back as
 * German text through fail. Memo fields hold a block number as right-aligned text, read by
 * memoBlock and written by putMemoBlock.
 */
#include "dbf.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"
#include "platform/xbase/bytes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform::xbase {

namespace {
using namespace bytes;

bool isFixedLength(char type)
{
    // D, L and M are the types whose width comes from the type alone; C, N and F carry their own.
    return type == 'D' || type == 'L' || type == 'M';
}

int fixedLength(char type)
{
    // Any type other than D or L gives 10, the memo width; callers pass only D, L or M here.
    return type == 'D' ? 8 : type == 'L' ? 1 : 10;
}

bool isNumeric(char type)
{
    return type == 'N' || type == 'F';
}

// Digits of a stored number; blank reads as 0, anything unreadable too.
Value parseNumber(const char *p, int len, int decimals)
{
    // Blanks and NULs are trimmed at both ends, so "  12 " with len 5 leaves i=2, end=4 and parses
    // "12".
    int i = 0;
    while (i < len && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    int end = len;
    while (end > i && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    // The decimals decide the kind of the result, even for blank or unreadable text: 0 decimals
    // give an integer 0, more give 0.0.
    const bool asFloat = decimals > 0;
    if (i == end)
        return asFloat ? Value(0.0) : Value(0);
    const char *first = p + i;
    const char *last = p + end;
    // from_chars takes a leading '-' but not a '+', so a '+' is stepped over.
    if (*first == '+')
        ++first;
    // The integer parse must use up all the text. "12.5" in a 0-decimal field stops at the '.',
    // and a 20-digit number fails as out of range. Both fall through to the double parse and come
    // back as floats.
    if (!asFloat) {
        std::int64_t n = 0;
        const auto r = std::from_chars(first, last, n);
        if (r.ec == std::errc() && r.ptr == last)
            return Value(n);
    }
    double d = 0;
    // Fixed format only, so exponents are not read. Trailing junk or an infinite result reads as
    // zero of the field's kind.
    const auto r = std::from_chars(first, last, d, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(d))
        return asFloat ? Value(0.0) : Value(0);
    return Value(d);
}

QDate parseDate(const char *p)
{
    // All eight bytes must be digits in year, month, day order; a blank or partly blank field
    // gives the null QDate.
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return {};
        v[i] = p[i] - '0';
    }
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    return QDate(y, m, d);  // invalid for impossible dates, which reads as empty
}

void putRight(char *bytes, int length, const char *text, int n)
{
    // n must not exceed length. The text goes at the right and blanks fill the left.
    std::memset(bytes, ' ', size_t(length - n));
    std::memcpy(bytes + (length - n), text, size_t(n));
}

bool encodeNumber(const FieldDef &f, const Value &v, char *bytes, QString *reason)
{
    double d = 0;
    if (v.isInteger()) {
        // Integers are formatted exactly; Str() goes through a double.
        char digits[24];
        // 24 bytes hold any 64-bit integer, which needs at most 20 characters with its sign.
        const int n = int(std::to_chars(digits, digits + sizeof digits, v.toInteger()).ptr - digits);
        // The width counts the digits, plus a point and zeros when there are decimals. 42 in
        // N(6,2) gives n=2 and width=5, so the bytes are " 42.00": one blank, "42", '.' at index
        // 3, then two zeros.
        const int width = n + (f.decimals > 0 ? f.decimals + 1 : 0);
        if (width > f.length)
            return fail(reason, QStringLiteral("Der Wert %1 ist zu groß für die Feldbreite %2,%3.")
                                    .arg(v.toInteger())
                                    .arg(f.length)
                                    .arg(f.decimals));
        std::memset(bytes, ' ', size_t(f.length - width));
        std::memcpy(bytes + (f.length - width), digits, size_t(n));
        if (f.decimals > 0) {
            char *frac = bytes + (f.length - f.decimals - 1);
            *frac = '.';
            std::memset(frac + 1, '0', size_t(f.decimals));
        }
        return true;
    }
    // Floats go straight to formatting. A string must start with a digit, sign or point once
    // trimmed; an empty string is let through to Val.
    if (v.isFloat()) {
        d = v.toNumber();
    } else if (v.isString()) {
        const QString t = AllTrim(v.toString());
        if (!t.isEmpty()) {
            const QChar c = t.at(0);
            if (!(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')))
                return fail(reason, QStringLiteral("Der Text \"%1\" ist keine Zahl.").arg(t));
        }
        d = Val(t);
    } else {
        return fail(reason, QStringLiteral("Ein Wert vom Typ %1 passt nicht in ein numerisches Feld.")
                                .arg(QChar::fromLatin1(v.typeLetter())));
    }
    // A non-finite number is refused before StrIntoIfFits sees it.
    if (!std::isfinite(d))
        return fail(reason, QStringLiteral("Der Wert ist keine endliche Zahl."));
    // A false from StrIntoIfFits is reported as a value too wide for length and decimals; 17
    // significant digits show the double in full.
    if (!StrIntoIfFits(d, f.length, f.decimals, bytes))
        return fail(reason, QStringLiteral("Der Wert %1 ist zu groß für die Feldbreite %2,%3.")
                                .arg(d, 0, 'g', 17)
                                .arg(f.length)
                                .arg(f.decimals));
    return true;
}

// Year, month and day of a Julian day in the proleptic Gregorian calendar
// (as QDate has them), by integer arithmetic: QDate::getDate goes through
// the calendar machinery, on every date a table append writes.
void civilDate(qint64 julianDay, int *year, int *month, int *day)
{
    // Counting from March 1 puts the leap day at the end of each year. A z of 0 gives day 1, month
    // 3, year 0.
    const qint64 z = julianDay - 1721120;  // days since 0000-03-01
    // An era is 400 years, which is 146097 days. Subtracting 146096 makes the division round
    // toward minus infinity for days before year 0.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    // The terms correct for the leap days every 4 years (1460 days), every 100 years (36524) and
    // every 400 years (146096) inside the era.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // from March 1
    // The months from March follow a 153-days-per-five-months pattern. Values 10 and 11 are
    // January and February, which belong to the following year, hence the +1 on the year below.
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    *day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    *month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    *year = int(yearOfEra + era * 400 + (*month <= 2 ? 1 : 0));
}

bool encodeDate(const FieldDef &f, const Value &v, char *bytes, QString *reason)
{
    QDate d;
    if (v.isDate()) {
        d = v.toDate().date;
    } else if (v.isString()) {
        const QString t = AllTrim(v.toString());
        if (!t.isEmpty()) {
            // Eight digits are read as the stored yyyymmdd form; any other text goes to CToD.
            // Blank text leaves d null, which is written as blanks.
            const bool dtos = t.size() == 8 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
            d = dtos ? SToD(t) : CToD(t);
            if (!d.isValid())
                return fail(reason, QStringLiteral("Der Text \"%1\" ist kein gültiges Datum.").arg(t));
        }
    } else {
        return fail(reason, QStringLiteral("Ein Wert vom Typ %1 passt nicht in ein Datumsfeld.")
                                .arg(QChar::fromLatin1(v.typeLetter())));
    }
    // The range keeps the year to four digits, so the eight-digit text below always fits.
    static const QDate first(1, 1, 1), last(9999, 12, 31);
    if (d.isValid() && (d < first || d > last))
        return fail(reason, QStringLiteral("Das Datum liegt außerhalb der Jahre 1 bis 9999."));
    char text[8];
    if (d.isValid()) {
        int y, m, day;
        civilDate(d.toJulianDay(), &y, &m, &day);
        const int digits[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, day / 10, day % 10};
        for (int i = 0; i < 8; ++i)
            text[i] = char('0' + digits[i]);
    } else {
        std::memset(text, ' ', sizeof text);
    }
    // D fields are 8 bytes wide after parseDbfHeader and checkFieldList; the min only bounds the
    // copy.
    std::memcpy(bytes, text, size_t(f.length < 8 ? f.length : 8));
    return true;
}

bool encodeLogic(const Value &v, char *bytes, QString *reason)
{
    if (v.isLogic()) {
        bytes[0] = v.toLogic() ? 'T' : 'F';
        return true;
    }
    if (v.isString()) {
        // Text matches after trimming and upper-casing, so " .t. " and "j" mean true. Empty text
        // means false, and anything else is refused.
        const QString t = AllTrim(v.toString()).toUpper();
        if (t.isEmpty() || t == QLatin1String("F") || t == QLatin1String(".F.") || t == QLatin1String("N")) {
            bytes[0] = 'F';
            return true;
        }
        if (t == QLatin1String("T") || t == QLatin1String(".T.") || t == QLatin1String("Y") ||
            t == QLatin1String("J")) {
            bytes[0] = 'T';
            return true;
        }
        return fail(reason, QStringLiteral("Der Text \"%1\" ist kein Wahrheitswert.").arg(t));
    }
    return fail(reason, QStringLiteral("Ein Wert vom Typ %1 passt nicht in ein logisches Feld.")
                            .arg(QChar::fromLatin1(v.typeLetter())));
}

bool encodeText(const FieldDef &f, const Value &v, char *bytes, QString *reason)
{
    // Only a string the value yields through stringIf is stored; a null from it is refused,
    // whatever the type.
    const QString *text = v.stringIf();
    if (!text)
        return fail(reason, QStringLiteral("Ein Wert vom Typ %1 passt nicht in ein Zeichenfeld.")
                                .arg(QChar::fromLatin1(v.typeLetter())));
    const QString &s = *text;
    // Each character becomes one byte, so at most length characters are written and the rest are
    // cut off.
    const qsizetype n = std::min<qsizetype>(s.size(), f.length);
    // Every character is checked before a byte is written, those cut off at
    // the field's end too: refusing only what happens to fit would make the
    // outcome depend on the width.
    if (const qsizetype bad = firstNonCp1252(s); bad >= 0) {
        // A character past the cut-off is named without its code point; one inside the field also
        // gets it as four hex digits.
        if (bad >= n)
            return fail(reason,
                        QStringLiteral("Das Zeichen \"%1\" ist in Windows-1252 nicht darstellbar.").arg(s.at(bad)));
        return fail(reason, QStringLiteral("Das Zeichen \"%1\" (U+%2) ist in Windows-1252 nicht darstellbar.")
                                .arg(s.at(bad))
                                .arg(s.at(bad).unicode(), 4, 16, QLatin1Char('0')));
    }
    // copyAsciiPrefix writes the leading run and returns where it stopped. Later characters go out
    // as their own code when hasOwnByte says so, and through cp1252Byte otherwise.
    for (qsizetype i = copyAsciiPrefix(s.constData(), n, bytes); i < n; ++i) {
        const char16_t u = s.at(i).unicode();
        bytes[i] = char(hasOwnByte(u) ? u : cp1252Byte(s.at(i)));
    }
    // Shorter text is padded with blanks to the full width.
    std::memset(bytes + n, ' ', size_t(f.length - n));
    return true;
}
}  // namespace

bool DbfHeader::hasMemoFields() const
{
    for (const FieldLayout &f : fields)
        if (f.def.type == 'M')
            return true;
    return false;
}

MemoKind DbfHeader::declaredMemo() const
{
    // Only the DBT and FPT version bytes declare a memo file; 0x03 and anything else give None.
    switch (version) {
    case kVersionDbt: return MemoKind::Dbt;
    case kVersionFpt: return MemoKind::Fpt;
    default: return MemoKind::None;
    }
}

int declaredHeaderLength(const char *data, qint64 size)
{
    // Bytes 8 and 9, little-endian, give the header length, so a caller knows how much to read
    // before parseDbfHeader. It is 0 for fewer than 32 bytes.
    return size < kDbfPrefixSize ? 0 : le16(data + 8);
}

bool parseDbfHeader(const char *data, qint64 size, qint64 fileSize, DbfHeader *out, QString *reason)
{
    if (size < kDbfPrefixSize || fileSize < kDbfPrefixSize)
        return fail(reason, QStringLiteral("Die Datei ist kürzer als ein Tabellenkopf."));
    DbfHeader h;
    h.version = static_cast<unsigned char>(data[0]);
    // Only the plain, DBT and FPT version bytes are accepted.
    if (h.version != kVersionPlain && h.version != kVersionDbt && h.version != kVersionFpt)
        return fail(reason, QStringLiteral("Das Tabellenformat 0x%1 wird nicht unterstützt.")
                                .arg(h.version, 2, 16, QLatin1Char('0')));
    // The year is stored as an offset from 1900. Impossible month or day bytes give an invalid
    // QDate here rather than a refusal.
    h.lastUpdate = QDate(1900 + static_cast<unsigned char>(data[1]), static_cast<unsigned char>(data[2]),
                         static_cast<unsigned char>(data[3]));
    h.recordCount = le32(data + 4);
    h.headerLength = le16(data + 8);
    h.recordLength = le16(data + 10);
    h.language = static_cast<unsigned char>(data[29]);
    // The smallest header is 32 + 32 + 1 = 65 bytes: the prefix, one descriptor and the
    // terminator.
    if (h.headerLength < kDbfPrefixSize + kFieldDescriptorSize + 1)
        return fail(reason, QStringLiteral("Die Kopflänge %1 ist zu klein.").arg(h.headerLength));
    // The declared length must lie inside both the file and the bytes handed in, or the descriptor
    // loop could read past data.
    if (h.headerLength > fileSize || h.headerLength > size)
        return fail(reason, QStringLiteral("Die Kopflänge %1 reicht über das Dateiende.").arg(h.headerLength));
    // A record needs at least the deletion flag and one byte of field.
    if (h.recordLength < 2)
        return fail(reason, QStringLiteral("Die Satzlänge %1 ist zu klein.").arg(h.recordLength));

    int pos = kDbfPrefixSize;
    // The offset starts at 1 because byte 0 of each record is the deletion flag.
    int offset = 1;
    for (;;) {
        // This runs before data[pos] is read, so a missing terminator is caught at the header's
        // end.
        if (pos >= h.headerLength)
            return fail(reason, QStringLiteral("Die Feldbeschreibungen haben keinen Abschluss."));
        if (data[pos] == kFieldTerminator)
            break;
        if (pos + kFieldDescriptorSize > h.headerLength)
            return fail(reason, QStringLiteral("Die Feldbeschreibungen reichen über die Kopflänge %1.")
                                    .arg(h.headerLength));
        const char *d = data + pos;
        int nameLen = 0;
        // Names are up to 11 bytes, cut at the first NUL.
        while (nameLen < 11 && d[nameLen] != '\0')
            ++nameLen;
        FieldDef f;
        f.name = upperCp1252(AllTrim(fromCp1252(d, nameLen)));
        const int number = int(h.fields.size()) + 1;
        if (f.name.isEmpty())
            return fail(reason, QStringLiteral("Feld %1 hat keinen Namen.").arg(number));
        f.type = char(upperCp1252Byte(static_cast<unsigned char>(d[11])));
        const int lo = static_cast<unsigned char>(d[16]);
        const int hi = static_cast<unsigned char>(d[17]);
        switch (f.type) {
        case 'C':
            // C fields take 16 bits of length, with the decimals byte as the high half: lo 0x2C
            // and hi 0x01 give 300.
            f.length = lo | (hi << 8);
            break;
        case 'N':
        case 'F':
            f.length = lo;
            f.decimals = hi;
            // Numbers may be 1 to 32 wide when read, and any decimals must leave room for at least
            // one more byte.
            if (f.length < 1 || f.length > 32 || (f.decimals > 0 && f.decimals >= f.length))
                return fail(reason, QStringLiteral("Das numerische Feld %1 hat die ungültige Breite %2,%3.")
                                        .arg(f.name)
                                        .arg(f.length)
                                        .arg(f.decimals));
            break;
        case 'D':
        case 'L':
        case 'M':
            f.length = lo;
            if (f.length != fixedLength(f.type))
                return fail(reason, QStringLiteral("Das Feld %1 vom Typ %2 hat die ungültige Länge %3.")
                                        .arg(f.name)
                                        .arg(QChar::fromLatin1(f.type))
                                        .arg(f.length));
            break;
        default:
            return fail(reason, QStringLiteral("Das Feld %1 hat den nicht unterstützten Typ \"%2\".")
                                    .arg(f.name, QString(QChar(fromCp1252(d + 11, 1).at(0)))));
        }
        if (f.length < 1)
            return fail(reason, QStringLiteral("Das Feld %1 hat die Länge 0.").arg(f.name));
        h.fields.push_back({f, offset});
        offset += f.length;
        // The running offset is checked after every field, so a long descriptor list stops before
        // the sum overflows.
        if (offset > kMaxRecordLength)
            return fail(reason, QStringLiteral("Die Felder sind zusammen länger als ein Satz sein kann."));
        pos += kFieldDescriptorSize;
    }
    if (h.fields.empty())
        return fail(reason, QStringLiteral("Die Tabelle hat keine Felder."));
    // The record length must equal the flag byte plus all the field lengths.
    if (offset != h.recordLength)
        return fail(reason, QStringLiteral("Die Satzlänge %1 passt nicht zur Summe der Feldlängen %2.")
                                .arg(h.recordLength)
                                .arg(offset));
    // 64-bit arithmetic: a count up to 2^32-1 times a length up to 65535 overflows int.
    const qint64 needed = qint64(h.headerLength) + qint64(h.recordCount) * h.recordLength;
    if (needed > fileSize)
        return fail(reason, QStringLiteral("Die Satzanzahl %1 im Kopf reicht über das Dateiende.").arg(h.recordCount));
    *out = std::move(h);
    return true;
}

bool checkFieldList(const FieldList &fields, FieldList *normalized, QString *reason)
{
    if (fields.empty())
        return fail(reason, QStringLiteral("Die Feldliste ist leer."));
    if (int(fields.size()) > kMaxFields)
        return fail(reason, QStringLiteral("Die Feldliste hat mehr als %1 Felder.").arg(kMaxFields));
    FieldList out;
    out.reserve(fields.size());
    // 1 counts the deletion flag, so the fields together may take at most 65534 bytes.
    int recordLength = 1;
    for (const FieldDef &in : fields) {
        FieldDef f;
        f.name = upperCp1252(AllTrim(in.name));
        f.type = char(upperCp1252Byte(static_cast<unsigned char>(in.type)));
        f.length = in.length;
        f.decimals = in.decimals;
        // A name is upper-cased and trimmed before it is checked. It must be 1 to 10 characters,
        // start with A-Z and go on with A-Z, 0-9 or '_', so "name" passes as NAME.
        bool nameOk = !f.name.isEmpty() && f.name.size() <= kMaxFieldNameLength && f.name.at(0) >= QLatin1Char('A') &&
                      f.name.at(0) <= QLatin1Char('Z');
        for (QChar c : f.name)
            nameOk = nameOk && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                                (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'));
        if (!nameOk)
            return fail(reason, QStringLiteral("Der Feldname \"%1\" ist ungültig.").arg(in.name));
        // Duplicates are compared after normalising, so "Name" and "NAME " collide.
        for (const FieldDef &o : out)
            if (o.name == f.name)
                return fail(reason, QStringLiteral("Der Feldname %1 kommt doppelt vor.").arg(f.name));
        if (isFixedLength(f.type)) {
            // Any length and decimals given for D, L or M are replaced by the type's own.
            f.length = fixedLength(f.type);
            f.decimals = 0;
        } else if (f.type == 'C') {
            f.decimals = 0;
            if (f.length < 1 || f.length > kMaxRecordLength - 1)
                return fail(reason, QStringLiteral("Das Zeichenfeld %1 hat die ungültige Länge %2.")
                                        .arg(f.name)
                                        .arg(f.length));
        } else if (isNumeric(f.type)) {
            // Decimals from 1 up must leave two bytes, for a digit and the point: N(5,3) passes,
            // N(4,3) is refused.
            if (f.length < 1 || f.length > kMaxNumericLength || f.decimals < 0 || f.decimals > 15 ||
                (f.decimals > 0 && f.decimals > f.length - 2))
                return fail(reason, QStringLiteral("Das numerische Feld %1 hat die ungültige Breite %2,%3.")
                                        .arg(f.name)
                                        .arg(f.length)
                                        .arg(f.decimals));
        } else {
            return fail(reason, QStringLiteral("Das Feld %1 hat den unbekannten Typ \"%2\".")
                                    .arg(f.name, QString(QChar::fromLatin1(in.type))));
        }
        recordLength += f.length;
        if (recordLength > kMaxRecordLength)
            return fail(
                reason, QStringLiteral("Die Felder sind zusammen länger als %1 Bytes.").arg(kMaxRecordLength - 1));
        out.push_back(f);
    }
    *normalized = std::move(out);
    return true;
}

DbfHeader newHeader(const FieldList &fields, MemoKind memo, const QDate &today)
{
    DbfHeader h;
    int offset = 1;
    for (const FieldDef &f : fields) {
        h.fields.push_back({f, offset});
        offset += f.length;
    }
    // Without an M field the version is plain. With one, only Fpt asks for FPT; None and Dbt both
    // give the DBT version.
    h.version = !h.hasMemoFields() ? kVersionPlain : memo == MemoKind::Fpt ? kVersionFpt : kVersionDbt;
    h.lastUpdate = today;
    // A prefix, one descriptor per field and the terminator: three fields give 32 + 96 + 1 = 129.
    h.headerLength = kDbfPrefixSize + kFieldDescriptorSize * int(fields.size()) + 1;
    h.recordLength = offset;
    return h;
}

QByteArray headerBytes(const DbfHeader &h)
{
    // The buffer starts zeroed, so unused descriptor bytes and the padding behind a short name
    // stay 0.
    QByteArray out(h.headerLength, '\0');
    char *p = out.data();
    p[0] = char(h.version);
    putCountAndDate(p, h.recordCount, h.lastUpdate);
    putLe16(p + 8, unsigned(h.headerLength));
    putLe16(p + 10, unsigned(h.recordLength));
    p[29] = char(h.language);
    int pos = kDbfPrefixSize;
    for (const FieldLayout &fl : h.fields) {
        char *d = p + pos;
        // A name cp1252 cannot hold is written empty; otherwise at most 10 bytes are kept.
        const QByteArray name = toCp1252(fl.def.name).value_or(QByteArray()).left(kMaxFieldNameLength);
        std::memcpy(d, name.constData(), size_t(name.size()));
        d[11] = fl.def.type;
        if (h.version == kVersionFpt)
            putLe32(d + 12, std::uint32_t(fl.offset));  // the displacement FoxPro readers expect
        // C lengths above 255 put their high byte where the decimals go, as parseDbfHeader reads
        // them back.
        if (fl.def.type == 'C') {
            d[16] = char(fl.def.length & 0xFF);
            d[17] = char((fl.def.length >> 8) & 0xFF);
        } else {
            d[16] = char(fl.def.length);
            d[17] = char(fl.def.decimals);
        }
        pos += kFieldDescriptorSize;
    }
    p[pos] = kFieldTerminator;
    return out;
}

void putCountAndDate(char *prefix, std::uint32_t count, const QDate &date)
{
    // An invalid date leaves bytes 1-3 as they were. The year is clamped so that the byte holds
    // 1900 to 2155.
    if (date.isValid()) {
        prefix[1] = char(std::clamp(date.year() - 1900, 0, 255));
        prefix[2] = char(date.month());
        prefix[3] = char(date.day());
    }
    putLe32(prefix + 4, count);
}

std::uint32_t countFromPrefix(const char *prefix)
{
    return le32(prefix + 4);
}

void blankRecord(const DbfHeader &h, char *record)
{
    // The deletion flag becomes a blank too, so the record counts as not deleted.
    std::memset(record, ' ', size_t(h.recordLength));
}

QString decodeText(const char *bytes, int length)
{
    return fromCp1252(bytes, length);
}

Value decodeField(const FieldDef &f, const char *bytes)
{
    switch (f.type) {
    case 'C': return Value(decodeText(bytes, f.length));
    case 'N':
    case 'F': return parseNumber(bytes, f.length, f.decimals);
    case 'D': return Value(Date{parseDate(bytes)});
    case 'L': {
        const char c = bytes[0];
        // T, Y or J in either case read as true; any other byte, a blank included, reads as false.
        return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 'J' || c == 'j');
    }
    // M and unknown types decode as nil; memo contents go through memoBlock.
    default: return Value();
    }
}

Value blankValue(const FieldDef &f)
{
    switch (f.type) {
    case 'C': return Value(Space(f.length));
    case 'N':
    case 'F': return f.decimals > 0 ? Value(0.0) : Value(0);
    case 'D': return Value(Date{});
    case 'L': return Value(false);
    case 'M': return Value(QString());
    default: return Value();
    }
}

bool encodeField(const FieldDef &f, const Value &v, char *bytes, QString *reason)
{
    // Nil blanks the whole field for every type, an M field included, before the type is looked
    // at.
    if (v.isNil()) {
        std::memset(bytes, ' ', size_t(f.length));
        return true;
    }
    switch (f.type) {
    case 'C': return encodeText(f, v, bytes, reason);
    case 'N':
    case 'F': return encodeNumber(f, v, bytes, reason);
    case 'D': return encodeDate(f, v, bytes, reason);
    case 'L': return encodeLogic(v, bytes, reason);
    // M and any other type letter are refused here.
    default: return fail(reason, QStringLiteral("Memofelder werden über die Memodatei geschrieben."));
    }
}

std::uint32_t memoBlock(const char *bytes, int length, bool *ok)
{
    *ok = true;
    int i = 0;
    // Leading blanks and NULs are skipped, so an all-blank field gives 0 with ok still true.
    while (i < length && (bytes[i] == ' ' || bytes[i] == '\0'))
        ++i;
    std::uint64_t n = 0;
    int digits = 0;
    for (; i < length && bytes[i] >= '0' && bytes[i] <= '9'; ++i, ++digits)
        n = n * 10 + std::uint64_t(bytes[i] - '0');
    for (; i < length; ++i)
        if (bytes[i] != ' ' && bytes[i] != '\0')
            *ok = false;
    if (n > 0xFFFFFFFFull)
        *ok = false;
    return *ok ? std::uint32_t(n) : 0;
}

void putMemoBlock(char *bytes, int length, std::uint32_t block)
{
    // Block 0 is written as blanks, which memoBlock reads back as 0.
    if (block == 0) {
        std::memset(bytes, ' ', size_t(length));
        return;
    }
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, block);
    // The block's digits go at the right: 42 in 10 bytes gives eight blanks and "42".
    putRight(bytes, length, buf, int(r.ptr - buf));
}

}  // namespace platform::xbase
