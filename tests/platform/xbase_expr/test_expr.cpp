#include "platform/xbase/expr.h"

#include "platform/core/xbstring.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;
using namespace platform::xbase;

namespace {

// A tiny table: fields and one record.
class FakeSchema final : public ExprSchema {
public:
    FakeSchema()
    {
        fields_ = {
            {"SEARCHKEY", 'C', 20, 0}, {"NR", 'N', 5, 0},         {"NAME", 'C', 30, 0},
            {"P_NR", 'N', 8, 0},       {"Z_NAME", 'C', 100, 0},   {"D_BEARB", 'D', 8, 0},
            {"CODE_NR", 'C', 5, 0},    {"ALT_CODE", 'C', 10, 0},  {"BIL_NR", 'N', 3, 0},
            {"PARENTNAME", 'C', 155, 0}, {"LG_NR", 'N', 4, 0},    {"LINDAT", 'C', 8, 0},
            {"LTYP", 'C', 2, 0},       {"CODE_VDR", 'C', 12, 0},  {"BETRAG", 'N', 10, 2},
            {"AKTIV", 'L', 1, 0},      {"NOTIZ", 'M', 10, 0},     {"D_LEER", 'D', 8, 0},
            {"ZAHL", 'N', 6, 0},       {"LEER", 'C', 10, 0},
        };
    }
    int fieldIndex(const QString &name) const override
    {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    const FieldDef &field(int index) const override { return fields_.at(size_t(index)); }
    const FieldList &fields() const { return fields_; }

private:
    FieldList fields_;
};

class FakeRecord final : public ExprRecord {
public:
    explicit FakeRecord(const FakeSchema &schema) : schema_(schema)
    {
        values_.resize(schema.fields().size());
        set("SEARCHKEY", QStringLiteral("Müller straße"));
        set("NR", 42);
        set("NAME", QStringLiteral("Bebauungsplan Nord"));
        set("P_NR", 1234);
        set("Z_NAME", QStringLiteral("Straßenverkehrsfläche öffentlich"));
        set("D_BEARB", QDate(2024, 3, 7));
        set("CODE_NR", QStringLiteral("ab1"));
        set("ALT_CODE", QStringLiteral("x-9"));
        set("BIL_NR", 7);
        set("PARENTNAME", QStringLiteral("Wohngebiet"));
        set("LG_NR", 12);
        set("LINDAT", QStringLiteral("linie"));
        set("LTYP", QStringLiteral("a"));
        set("CODE_VDR", QStringLiteral("vdr-ä"));
        set("BETRAG", 1234.5);
        set("AKTIV", true);
        set("NOTIZ", QStringLiteral("Eine längere Notiz mit Text"));
        set("D_LEER", Date{});
        set("ZAHL", -17);
        set("LEER", QString());
    }
    // C values are padded to the field's width, as a table gives them.
    void set(const char *name, const Value &v)
    {
        const int i = schema_.fieldIndex(QString::fromLatin1(name));
        const FieldDef &f = schema_.field(i);
        values_[size_t(i)] = f.type == 'C' ? Value(PadR(v.toString(), f.length)) : v;
    }
    Value fieldValue(int index) const override { return values_.at(size_t(index)); }
    bool isDeleted() const override { return deleted; }
    std::int64_t recNo() const override { return recno; }

    bool deleted = false;
    std::int64_t recno = 17;

private:
    const FakeSchema &schema_;
    std::vector<Value> values_;
};

class ExprTest : public ::testing::Test {
protected:
    ExpressionRef compile(const QString &text)
    {
        ExprError e;
        ExpressionRef x = Expression::compile(text, &schema, &e);
        EXPECT_TRUE(x) << text.toStdString() << ": " << e.message.toStdString();
        return x;
    }
    Value eval(const QString &text)
    {
        ExpressionRef x = compile(text);
        return x ? x->evaluate(record) : Value();
    }
    QString error(const QString &text)
    {
        ExprError e;
        ExpressionRef x = Expression::compile(text, &schema, &e);
        EXPECT_FALSE(x) << text.toStdString();
        return e.message;
    }

    FakeSchema schema;
    FakeRecord record{schema};
};

using T = Expression::Type;

}  // namespace

TEST_F(ExprTest, FirstVersionSmoke)
{
    EXPECT_EQ(eval("UPPER(NAME)"), Value(PadR("BEBAUUNGSPLAN NORD", 30)));
    EXPECT_EQ(eval("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)"),
              Value(QStringLiteral("    1234") + PadR(QStringLiteral("STRAßENVERKEHRSFLÄCHE ÖFFENTLICH"), 100) +
                    QStringLiteral("20240307")));
    EXPECT_EQ(eval("NR = 42 .AND. .NOT. AKTIV .OR. CODE_NR = 'ab'"), Value(true));
}
