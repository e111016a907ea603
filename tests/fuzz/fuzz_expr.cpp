// Compiles arbitrary text against a small schema and evaluates what compiles:
// neither step may crash, hang or overflow the stack, a refusal names a
// position in the text, and a result has the expression's static type.
#include "platform/xbase/expr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace platform;
using namespace platform::xbase;

namespace {

class Schema final : public ExprSchema {
public:
    int fieldIndex(const QString &name) const override
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    const FieldDef &field(int index) const override { return fields.at(size_t(index)); }
    FieldList fields{{"NAME", 'C', 10, 0}, {"NR", 'N', 5, 0},  {"BETRAG", 'N', 10, 2}, {"D", 'D', 8, 0},
                     {"L", 'L', 1, 0},     {"M", 'M', 10, 0},  {"E", 'D', 8, 0},       {"BIG", 'N', 20, 4}};
};

class Record final : public ExprRecord {
public:
    Value fieldValue(int index) const override { return values.at(size_t(index)); }
    bool isDeleted() const override { return true; }
    std::int64_t recNo() const override { return 123456789; }
    // every value nil: a record that breaks its promise must not matter either
    void clear() { values.assign(values.size(), Value()); }
    std::vector<Value> values{Value(QStringLiteral("Maß ä x   ")), Value(-4711),   Value(-12345.67),
                              Value(QDate(2024, 2, 29)),            Value(true),
                              Value(QStringLiteral("memo text with Ümläuts and more than ten characters")),
                              Value(Date{}), Value(1e19)};
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Schema schema;
    static const Record record;
    static const Record broken = [] {
        Record r;
        r.clear();
        return r;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ExprError error;
    const ExpressionRef x = Expression::compile(text, &schema, &error);
    if (!x) {
        check(!error.message.isEmpty());
        check(error.position >= 1 && error.position <= text.size() + 1);
        return 0;
    }
    x->evaluate(broken);
    const Value v = x->evaluate(record);
    switch (x->type()) {
    case Expression::Type::Character:
        check(v.isString());
        check(x->width() >= 0);
        break;
    case Expression::Type::Numeric: check(v.isNumeric()); break;
    case Expression::Type::Date: check(v.isDate()); break;
    case Expression::Type::Logic: check(v.isLogic()); break;
    }
    return 0;
}
