#pragma once
// The xBase string, number and date helpers that the whole system uses, with
// the rules of the original run time (1-based positions, blanks as padding,
// German dates with century, "." as decimal separator).

#include <QDate>
#include <QString>

namespace platform {

QString RTrim(const QString &s);  // trailing blanks
QString LTrim(const QString &s);  // leading blanks
QString AllTrim(const QString &s);
QString PadR(const QString &s, qsizetype len, QChar fill = QLatin1Char(' '));
QString PadL(const QString &s, qsizetype len, QChar fill = QLatin1Char(' '));
QString Replicate(const QString &s, qsizetype count);
QString Space(qsizetype count);

// STR(n[, len[, dec]]): right-aligned, rounded half away from zero; a result
// longer than len is len asterisks. Without len an integral number is 10 wide,
// any other 10 + 1 + 2 with two decimals; without dec there are no decimals.
QString Str(double n, int len = -1, int dec = -1);
// STR(n, len, dec) with len, dec >= 0 as len Latin-1 bytes into out, for
// callers that store the text; false when it does not fit (asterisks).
bool StrInto(double n, int len, int dec, char *out);
// As StrInto, but a number that does not fit writes nothing.
bool StrIntoIfFits(double n, int len, int dec, char *out);
// STRZERO: as STR, padded with zeros after the sign.
QString StrZero(double n, int len = 10, int dec = 0);
// VAL: leading blanks, sign, digits and one "."; stops at the first other
// character; no number gives 0.
double Val(const QString &s);

// 1-based; a start before 1 counts from the end (as in the original), 0 is 1.
QString SubStr(const QString &s, qsizetype start, qsizetype count = -1);
QString Left(const QString &s, qsizetype count);
QString Right(const QString &s, qsizetype count);
// Position of needle in hay, 1-based; 0 when absent or needle is empty.
qsizetype At(const QString &needle, const QString &hay);
qsizetype RAt(const QString &needle, const QString &hay);
// Replaces occurrences of search, from the start-th occurrence on (1-based),
// count of them (-1 for all).
QString StrTran(const QString &s, const QString &search, const QString &replace = {}, qsizetype start = 1,
                qsizetype count = -1);

// Dates. An invalid QDate is the empty date.
QString DToS(const QDate &d);  // yyyymmdd, 8 blanks when empty
QDate SToD(const QString &s);  // yyyymmdd; empty or invalid gives the empty date
QString DToC(const QDate &d);  // dd.mm.yyyy, "  .  .    " when empty
QDate CToD(const QString &s);  // dd.mm.yyyy (two-digit years are 19xx); invalid gives empty

// String comparison with the SET EXACT OFF rule: equal when the left string
// begins with the right one (an empty right string equals everything). Order
// is by cp1252 byte value.
int CompareNonExact(const QString &left, const QString &right);
bool EqualNonExact(const QString &left, const QString &right);
// "==": same length and same characters.
bool EqualExact(const QString &left, const QString &right);
// Plain ordering by cp1252 byte values (shorter first on a common prefix).
int CompareCp1252(const QString &a, const QString &b);

}  // namespace platform
