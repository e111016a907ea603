#pragma once
// xBase expressions: index keys, filters, relations and Locate conditions are
// text compiled once into an evaluator over the current record.
//
// Supported: field names (also FIELD->NAME and _FIELD->NAME), string ("..."
// '...' [...]), number, date (CTOD(...)), logic (.T. .F. .Y. .N.) literals;
// + - * / % (string + concatenates, a string - moves trailing blanks to the
// end; date + - number, date - date); comparisons = == <> != # < > <= >= $
// (string "=" follows SET EXACT OFF, "==" is exact, order is by cp1252 bytes);
// .AND. .OR. .NOT. ! and parentheses; the functions UPPER LOWER STR STRZERO
// DTOS DTOC CTOD SUBSTR LEFT RIGHT TRIM RTRIM LTRIM ALLTRIM VAL LEN IIF DELETED
// RECNO EMPTY. Names ignore case.
//
// The compiler gives every expression a static result type and width, which
// index keys need: UPPER(NAME) is as wide as NAME, STR(NR) as wide as the
// field NR, STR(P_NR,8,0) is 8 wide, DTOS(..) 8, a concatenation the sum.
// Results are not padded to that width (TRIM(NAME) is as wide as NAME but has
// no trailing blanks). Evaluation never fails: division by zero gives 0, a
// position beyond the end of a string gives "". Texts longer than 65535
// characters and nesting deeper than 200 levels are refused when compiling.
// A compiled expression keeps no reference to the schema or the text and may
// be evaluated from several threads at once.

#include "platform/core/value.h"
#include "platform/xbase/field.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::xbase {

// The fields an expression may name (at compile time).
class ExprSchema {
public:
    virtual ~ExprSchema() = default;
    // Index of the field with this name (any case), or -1.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual const FieldDef &field(int index) const = 0;
    // Where the field starts in a record's bytes, for schemas whose records
    // are bytes (a DBF table: the deletion flag, then the fields); -1 else.
    virtual int fieldOffset(int index) const
    {
        (void)index;
        return -1;
    }
};

// The record an expression is evaluated on.
class ExprRecord {
public:
    virtual ~ExprRecord() = default;
    // The value of field index: C text padded to its width, N a number, D a
    // Date (empty allowed), L a logic, M the memo text.
    virtual Value fieldValue(int index) const = 0;
    virtual bool isDeleted() const = 0;
    virtual std::int64_t recNo() const = 0;
    // The record's bytes as the schema's fieldOffset() lays them out, or
    // nullptr when the record is not held as bytes.
    virtual const char *recordBytes() const { return nullptr; }
};

struct ExprError {
    QString message;   // German, names the position
    int position = 0;  // 1-based character position of the fault in the text
};

class Expression {
public:
    enum class Type { Character, Numeric, Date, Logic };

    // nullptr on a syntax error, an unknown field or function, or a type
    // mismatch that can be seen at compile time; error then says what and where.
    // schema may be null: then no field names are known.
    static std::shared_ptr<const Expression> compile(const QString &text, const ExprSchema *schema,
                                                     ExprError *error = nullptr);

    virtual ~Expression() = default;
    virtual Value evaluate(const ExprRecord &record) const = 0;

    const QString &text() const { return text_; }
    Type type() const { return type_; }
    // Static width: characters of a Character result (the key length of an
    // index), digits of a Numeric one (with decimals()), 8 for Date, 1 for Logic.
    int width() const { return width_; }
    int decimals() const { return decimals_; }

    // Whether the result can be taken straight from a record's bytes: a
    // Character expression made only of text fields, UPPER() or LOWER() of
    // them and concatenations, compiled against a schema that lays out its
    // records as bytes. Index keys of that form (most are) are made without
    // decoding the record.
    bool hasByteForm() const { return !runs_.empty(); }
    // That result, cp1252-encoded (width() bytes), from the record's bytes:
    // the same bytes as the evaluated text in cp1252.
    void writeBytes(const char *record, char *out) const;

protected:
    // A stretch of the result: a field's bytes, mapped through a casing
    // table (nullptr: as they are).
    struct ByteRun {
        int offset;
        int length;
        const unsigned char *casing;
    };
    std::vector<ByteRun> runs_;

    QString text_;
    Type type_ = Type::Character;
    int width_ = 0;
    int decimals_ = 0;
};

using ExpressionRef = std::shared_ptr<const Expression>;

}  // namespace platform::xbase
