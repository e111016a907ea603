#pragma once
// The dBASE III+ table format: file header, field descriptors and the text
// form of field values inside a record. Pure functions over bytes, so the
// table class, the tools and the fuzz targets share one reader.
//
// Layout: a 32-byte header (version, date of last update, record count,
// header length, record length, language driver), one 32-byte descriptor per
// field, 0x0D, then the records (a deletion flag byte, "*" or blank, and the
// fields as text), then 0x1A. C fields longer than 255 keep the high byte of
// their length in the decimals byte.

#include "platform/core/value.h"
#include "platform/xbase/field.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace platform::xbase {

enum class MemoKind { None, Dbt, Fpt };

constexpr unsigned char kVersionPlain = 0x03;  // no memo
constexpr unsigned char kVersionDbt = 0x83;    // with DBT memo (dBASE III)
constexpr unsigned char kVersionFpt = 0xF5;    // with FPT memo
constexpr unsigned char kLanguageCp1252 = 0x57;
// Header byte 28: the table has a structural CDX bag.
constexpr unsigned char kDbfStructuralBag = 0x01;
constexpr char kEofMarker = 0x1A;
constexpr char kFieldTerminator = 0x0D;
constexpr int kDbfPrefixSize = 32;
constexpr int kFieldDescriptorSize = 32;
constexpr int kMaxFieldNameLength = 10;
constexpr int kMaxRecordLength = 65535;
constexpr int kMaxNumericLength = 20;
constexpr int kMaxFields = (65535 - kDbfPrefixSize - 1) / kFieldDescriptorSize;

// A field with its place in the record (offset 0 is the deletion flag).
struct FieldLayout {
    FieldDef def;
    int offset = 0;
};

struct DbfHeader {
    unsigned char version = kVersionPlain;
    QDate lastUpdate;
    std::uint32_t recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    unsigned char language = kLanguageCp1252;
    std::vector<FieldLayout> fields;

    bool hasMemoFields() const;
    // The memo format the version byte declares (None for 0x03).
    MemoKind declaredMemo() const;
};

// Reads the 32-byte prefix and the descriptors. data holds at least the
// header length the prefix declares (or the whole file when shorter);
// fileSize is the size of the whole file, against which the header length
// and the record count are checked. On failure reason says what is wrong,
// in German, without the file name.
bool parseDbfHeader(const char *data, qint64 size, qint64 fileSize, DbfHeader *out, QString *reason);
// The header length the prefix declares; 0 when size < 32.
int declaredHeaderLength(const char *data, qint64 size);

// Checks a field list for creation and normalises it (names upper-cased and
// trimmed; D, L, M get their fixed lengths). False with a German reason.
bool checkFieldList(const FieldList &fields, FieldList *normalized, QString *reason);
// The header of a new, empty table with these (normalised) fields.
DbfHeader newHeader(const FieldList &fields, MemoKind memo, const QDate &today);
// The header bytes (prefix, descriptors, terminator) of h.
QByteArray headerBytes(const DbfHeader &h);
// Writes record count and date into the first 32 bytes of a header.
void putCountAndDate(char *prefix, std::uint32_t count, const QDate &date);
std::uint32_t countFromPrefix(const char *prefix);

// Record bytes. A blank record is all blanks (not deleted).
void blankRecord(const DbfHeader &h, char *record);

// The value a field's bytes stand for: C padded text, N integer (0 decimals)
// or float, D Date, L logic. Unreadable numbers read as 0, unreadable dates as
// the empty date. Not for M fields (see memoBlock).
Value decodeField(const FieldDef &f, const char *bytes);
// The blank value of a field's type, as read at end of file.
Value blankValue(const FieldDef &f);

// Encodes v into the field's bytes, converting where xBase does (text for an
// N or D field, numbers for a C field). Nil blanks the field. False with a
// German reason (without field and file names) when the value cannot be
// stored: a number too wide, a character outside cp1252, a wrong type;
// then nothing is written. Not for M fields.
bool encodeField(const FieldDef &f, const Value &v, char *bytes, QString *reason);

// Memo field contents: the block number as right-aligned text; blank is 0.
// ok is false when the bytes are not a number.
std::uint32_t memoBlock(const char *bytes, int length, bool *ok);
void putMemoBlock(char *bytes, int length, std::uint32_t block);

// Decodes a C field's bytes (cp1252).
QString decodeText(const char *bytes, int length);

}  // namespace platform::xbase
