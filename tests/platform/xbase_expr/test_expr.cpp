#include "platform/xbase/expr.h"

#include "platform/core/xbstring.h"

#include <gtest/gtest.h>

#include <thread>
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


TEST_F(ExprTest, TypesAndWidths)
{
    struct Case {
        const char *text;
        T type;
        int width;
        int decimals;
    };
    const Case cases[] = {
        // the index keys of the system
        {"UPPER(SEARCHKEY)", T::Character, 20, 0},
        {"STR(NR)", T::Character, 5, 0},
        {"STR(NR)+UPPER(NAME)", T::Character, 35, 0},
        {"UPPER(NAME)", T::Character, 30, 0},
        {"STR(P_NR,8,0)", T::Character, 8, 0},
        {"STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)", T::Character, 116, 0},
        {"upper(code_nr)", T::Character, 5, 0},
        {"upper(alt_code)", T::Character, 10, 0},
        {"STR(BIL_NR,3,0)+CODE_NR+PARENTNAME", T::Character, 163, 0},
        {"STR(BIL_NR,3,0)+UPPER(PARENTNAME)", T::Character, 158, 0},
        {"STR(LG_NR,4,0)+UPPER(NAME)", T::Character, 34, 0},
        {"UPPER(LINDAT)+UPPER(LTYP)", T::Character, 10, 0},
        {"UPPER(CODE_VDR)", T::Character, 12, 0},
        // fields and literals
        {"NR", T::Numeric, 5, 0},
        {"BETRAG", T::Numeric, 10, 2},
        {"D_BEARB", T::Date, 8, 0},
        {"AKTIV", T::Logic, 1, 0},
        {"NOTIZ", T::Character, 10, 0},
        {"FIELD->NAME", T::Character, 30, 0},
        {"_field->nr", T::Numeric, 5, 0},
        {"'abc'", T::Character, 3, 0},
        {"[x]", T::Character, 1, 0},
        {"\"\"", T::Character, 0, 0},
        {"123", T::Numeric, 3, 0},
        {"12.50", T::Numeric, 5, 2},
        {".T.", T::Logic, 1, 0},
        // functions
        {"STR(BETRAG)", T::Character, 10, 0},
        {"STR(NR*2)", T::Character, 10, 0},
        {"STR(NR,7)", T::Character, 7, 0},
        {"STR(NR,NR)", T::Character, 10, 0},  // length not known before evaluation
        {"STR(NR,2+3)", T::Character, 5, 0},  // constant
        {"STRZERO(NR)", T::Character, 5, 0},
        {"STRZERO(NR,8)", T::Character, 8, 0},
        {"STRZERO(7)", T::Character, 10, 0},
        {"DTOS(D_BEARB)", T::Character, 8, 0},
        {"DTOC(D_BEARB)", T::Character, 10, 0},
        {"CTOD('01.01.2024')", T::Date, 8, 0},
        {"SUBSTR(NAME,3)", T::Character, 28, 0},
        {"SUBSTR(NAME,3,4)", T::Character, 4, 0},
        {"SUBSTR(NAME,29,10)", T::Character, 2, 0},
        {"SUBSTR(NAME,40)", T::Character, 0, 0},
        {"SUBSTR(NAME,-5)", T::Character, 5, 0},
        {"SUBSTR(NAME,NR)", T::Character, 30, 0},
        {"SUBSTR(NAME,NR,3)", T::Character, 3, 0},
        {"LEFT(NAME,4)", T::Character, 4, 0},
        {"LEFT(NAME,NR)", T::Character, 30, 0},
        {"RIGHT(NAME,40)", T::Character, 30, 0},
        {"TRIM(NAME)+LTRIM(CODE_NR)+RTRIM(LTYP)+ALLTRIM(LINDAT)", T::Character, 45, 0},
        {"LOWER(NAME)", T::Character, 30, 0},
        {"IIF(AKTIV,NAME,CODE_NR)", T::Character, 30, 0},
        {"IIF(AKTIV,BETRAG,NR)", T::Numeric, 10, 2},
        {"VAL(CODE_NR)", T::Numeric, 10, 0},
        {"LEN(NAME)", T::Numeric, 10, 0},
        {"RECNO()", T::Numeric, 10, 0},
        {"DELETED()", T::Logic, 1, 0},
        // operators
        {"NAME+CODE_NR", T::Character, 35, 0},
        {"NAME-CODE_NR", T::Character, 35, 0},
        {"NR+BETRAG", T::Numeric, 10, 2},
        {"NR*BETRAG", T::Numeric, 15, 2},
        {"-NR", T::Numeric, 5, 0},
        {"D_BEARB+1", T::Date, 8, 0},
        {"1+D_BEARB", T::Date, 8, 0},
        {"D_BEARB-D_LEER", T::Numeric, 10, 0},
        {"NR=1", T::Logic, 1, 0},
        {"'a'$NAME .AND. !AKTIV", T::Logic, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ExpressionRef x = compile(QString::fromUtf8(c.text));
        ASSERT_TRUE(x);
        EXPECT_EQ(x->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(x->type(), c.type);
        EXPECT_EQ(x->width(), c.width);
        EXPECT_EQ(x->decimals(), c.decimals);
        // a key never comes out longer than its static width
        const bool unbounded = QLatin1String(c.text) == QLatin1String("NOTIZ") ||  // memo text
                               QLatin1String(c.text) == QLatin1String("STR(NR,NR)");
        if (c.type == T::Character && !unbounded) {
            EXPECT_LE(x->evaluate(record).toString().size(), c.width);
        }
    }
}

TEST_F(ExprTest, IndexKeysOfTheSystem)
{
    EXPECT_EQ(eval("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)"),
              Value(QStringLiteral("    1234") + PadR(QStringLiteral("STRAßENVERKEHRSFLÄCHE ÖFFENTLICH"), 100) +
                    QStringLiteral("20240307")));
    record.set("D_BEARB", Date{});
    const QString key = eval("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)").toString();
    EXPECT_EQ(key.size(), 116);
    EXPECT_EQ(key.right(8), QString(8, QLatin1Char(' ')));  // an empty date gives 8 blanks

    EXPECT_EQ(eval("UPPER(SEARCHKEY)"), Value(PadR(QStringLiteral("MÜLLER STRAßE"), 20)));
    EXPECT_EQ(eval("STR(NR)+UPPER(NAME)"), Value(QStringLiteral("   42") + PadR("BEBAUUNGSPLAN NORD", 30)));
    EXPECT_EQ(eval("upper(code_nr)"), Value(QStringLiteral("AB1  ")));
    EXPECT_EQ(eval("upper(alt_code)"), Value(QStringLiteral("X-9       ")));
    EXPECT_EQ(eval("STR(BIL_NR,3,0)+CODE_NR+PARENTNAME"),
              Value(QStringLiteral("  7ab1  ") + PadR("Wohngebiet", 155)));
    EXPECT_EQ(eval("STR(BIL_NR,3,0)+UPPER(PARENTNAME)"), Value(QStringLiteral("  7") + PadR("WOHNGEBIET", 155)));
    EXPECT_EQ(eval("STR(LG_NR,4,0)+UPPER(NAME)"), Value(QStringLiteral("  12") + PadR("BEBAUUNGSPLAN NORD", 30)));
    EXPECT_EQ(eval("UPPER(LINDAT)+UPPER(LTYP)"), Value(QStringLiteral("LINIE   A ")));
    EXPECT_EQ(eval("UPPER(CODE_VDR)"), Value(PadR(QStringLiteral("VDR-Ä"), 12)));
}

TEST_F(ExprTest, Evaluation)
{
    struct Case {
        const char *text;
        Value expected;
    };
    const QString blanks8(8, QLatin1Char(' '));
    const Case cases[] = {
        // literals
        {"'abc'", "abc"},
        {"\"a'b\"", "a'b"},
        {"[a\"b']", "a\"b'"},
        {"123", 123},
        {"12.5", 12.5},
        {".5", 0.5},
        {".T.", true},
        {".f.", false},
        {".y.", true},
        {".N.", false},
        // arithmetic and precedence
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"-2*3", -6},
        {"- -2", 2},
        {"+5", 5},
        {"10-2-3", 5},
        {"2*3-4/2", 4},
        {"7/2", 3.5},
        {"1/0", 0},  // division by zero gives 0
        {"7%3", 1},
        {"5%0", 0},
        {"NR+1", 43},
        {"BETRAG*2", 2469.0},
        {"ZAHL", -17},
        {"-ZAHL", 17},
        // strings
        {"'ab'+'cd'", "abcd"},
        {"'ab  '-'cd'", "abcd  "},
        {"'ab'-'cd  '", "abcd  "},
        {"CODE_NR-LTYP+'|'", "ab1a   |"},
        {"UPPER('straße äöü')", "STRAßE ÄÖÜ"},
        {"UPPER('àéîõüÿšœžµ')", "ÀÉÎÕÜŸŠŒŽµ"},
        {"LOWER('ÄÖÜ SS ß')", "äöü ss ß"},
        {"TRIM('  a  ')", "  a"},
        {"RTRIM('  a  ')", "  a"},
        {"LTRIM('  a  ')", "a  "},
        {"ALLTRIM('  a  ')", "a"},
        {"ALLTRIM('   ')", ""},
        {"LEN(NAME)", 30},
        {"LEN(TRIM(NAME))", 18},
        {"LEN('')", 0},
        {"LEN('äöü')", 3},
        {"VAL('12.5')", 12.5},
        {"VAL(' -3x')", -3},
        {"VAL('abc')", 0},
        {"SUBSTR('abcdef',2,3)", "bcd"},
        {"SUBSTR('abcdef',5)", "ef"},
        {"SUBSTR('abc',10)", ""},
        {"SUBSTR('abc',-2)", "bc"},
        {"SUBSTR('abc',0,2)", "ab"},
        {"SUBSTR('abc',2,-1)", ""},
        {"SUBSTR('abc',2,100)", "bc"},
        {"SUBSTR(NAME,NR-32,4)", "plan"},
        {"LEFT('abc',2)", "ab"},
        {"LEFT('abc',10)", "abc"},
        {"LEFT('abc',-1)", ""},
        {"RIGHT('abc',2)", "bc"},
        {"RIGHT('abc',0)", ""},
        {"RIGHT(TRIM(NAME),4)", "Nord"},
        // STR and STRZERO
        {"STR(NR)", "   42"},
        {"STR(42)", "        42"},
        {"STR(BETRAG)", "   1234.50"},
        {"STR(ZAHL)", "   -17"},
        {"STR(NR,4)", "  42"},
        {"STR(1234.567,8,2)", " 1234.57"},
        {"STR(-1.5,5,1)", " -1.5"},
        {"STR(2.5,3)", "  3"},
        {"STR(123456,3)", "***"},
        {"STR(NR,NR-40)", "42"},
        {"STR(NR,NR-41)", "*"},
        {"STR(1,0)", ""},
        {"STR(1,-3)", ""},
        {"STR(1,3,5)", "***"},
        {"STR(7/2)", "      3.50"},
        {"STR(RECNO())", "        17"},
        {"STRZERO(NR)", "00042"},
        {"STRZERO(-5,4)", "-005"},
        {"STRZERO(NR,6,1)", "0042.0"},
        {"STRZERO(12)", "0000000012"},
        // dates
        {"DTOS(D_BEARB)", "20240307"},
        {"DTOS(D_LEER)", blanks8},
        {"DTOC(D_BEARB)", "07.03.2024"},
        {"DTOC(D_LEER)", "  .  .    "},
        {"DTOS(CTOD('01.02.2023'))", "20230201"},
        {"DTOS(CTOD('1.2.23'))", "19230201"},
        {"DTOS(CTOD('31.02.2023'))", blanks8},
        {"DTOS(CTOD('xx'))", blanks8},
        {"D_BEARB+30", QDate(2024, 4, 6)},
        {"30+D_BEARB", QDate(2024, 4, 6)},
        {"D_BEARB-7", QDate(2024, 2, 29)},
        {"D_BEARB-CTOD('01.01.2024')", 66},
        {"CTOD('01.01.2024')-D_BEARB", -66},
        {"D_BEARB-D_LEER", 0},
        {"DTOS(D_LEER+5)", blanks8},
        {"DTOS(D_BEARB+1000000000)", blanks8},  // beyond any date
        {"D_BEARB>D_LEER", true},
        {"D_LEER<D_BEARB", true},
        {"D_LEER=CTOD('')", true},
        {"D_BEARB=CTOD('07.03.2024')", true},
        {"D_BEARB<=CTOD('06.03.2024')", false},
        // string comparisons: "=" with SET EXACT OFF, "==" exact, order by cp1252 bytes
        {"'ABC'='AB'", true},
        {"'AB'='ABC'", false},
        {"'ABC'=''", true},
        {"''='A'", false},
        {"'ABC'=='AB'", false},
        {"'AB'=='AB'", true},
        {"'AB '=='AB'", false},
        {"'ABC'<>'AB'", false},
        {"'ABC'!='ABD'", true},
        {"'ABC'#'X'", true},
        {"'A'<'B'", true},
        {"'AB'<'ABC'", true},
        {"'ABC'>'AB'", false},
        {"'ABC'>='AB'", true},
        {"'ABC'<='AB'", true},
        {"'a'>'B'", true},
        {"'Z'<'ä'", true},
        {"'ß'<'ä'", true},
        {"'Ü'<'ü'", true},
        {"NAME='Bebauung'", true},
        {"NAME=='Bebauungsplan Nord'", false},
        {"TRIM(NAME)=='Bebauungsplan Nord'", true},
        {"UPPER(NAME)='BEBAUUNGSPLAN'", true},
        {"'b'$'abc'", true},
        {"'x'$'abc'", false},
        {"''$'abc'", false},
        {"'plan'$NAME", true},
        {"'Notiz'$NOTIZ", true},
        // other comparisons
        {"NR=42", true},
        {"NR==42", true},
        {"NR<>42", false},
        {"NR#41", true},
        {"NR>41.5", true},
        {"BETRAG>=1234.5", true},
        {"BETRAG<1234.5", false},
        {"ZAHL<0", true},
        {".T.=.T.", true},
        {".F.<.T.", true},
        {"AKTIV<>.F.", true},
        // logic and its precedence
        {".T. .AND. .F.", false},
        {".T. .OR. .F.", true},
        {".NOT. .T.", false},
        {"!.T.", false},
        {"!AKTIV", false},
        {"!!AKTIV", true},
        {".T. .OR. .T. .AND. .F.", true},
        {"(.T. .OR. .T.) .AND. .F.", false},
        {".NOT. .F. .AND. .F.", false},
        {"!(.F. .AND. .F.)", true},
        {".NOT. NR = 42", false},
        {"1 < 2 .AND. 'a' = 'a'", true},
        {"NR=42 .AND. .NOT. AKTIV .OR. CODE_NR='ab'", true},
        {"1+2=3 .and. 2*3>5 .or. .f.", true},
        {"AKTIV = !AKTIV", false},
        {"AKTIV == .NOT. DELETED()", true},
        {"NR > 1 .AND. AKTIV = !DELETED() .AND. .T.", true},
        {"!AKTIV = .F.", true},  // !(AKTIV = .F.)
        {".F. = !NR = 42", true},  // .F. = !(NR = 42)
        // functions of every type
        {"IIF(AKTIV,'ja','nein')", "ja"},
        {"IIF(NR>50,1,2)", 2},
        {"IIF(.F.,D_BEARB,D_LEER)", Date{}},
        {"IIF(AKTIV,.F.,.T.)", false},
        {"DELETED()", false},
        {"RECNO()", 17},
        {"EMPTY(LEER)", true},
        {"EMPTY(NAME)", false},
        {"EMPTY(D_LEER)", true},
        {"EMPTY(0)", true},
        {"EMPTY(.F.)", true},
        // names ignore case, FIELD-> and _FIELD->
        {"upper(Name)=Upper(NAME)", true},
        {"Field->Nr+_FIELD->nr+field -> NR", 126},
        {"iif(aktiv,1,2)+recno()+len(ltyp)", 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Value v = eval(QString::fromUtf8(c.text));
        EXPECT_EQ(v, c.expected) << v.debugString().toStdString();
    }
}

TEST_F(ExprTest, ValuesHaveTheStaticType)
{
    EXPECT_TRUE(eval("NR").isInteger());
    EXPECT_TRUE(eval("NR*2").isInteger());
    EXPECT_TRUE(eval("BETRAG").isFloat());
    EXPECT_TRUE(eval("7/2").isFloat());
    EXPECT_TRUE(eval("D_LEER").isDate());
    EXPECT_TRUE(eval("DTOC(D_LEER)").isString());
    EXPECT_TRUE(eval("AKTIV").isLogic());
}

TEST_F(ExprTest, RecordStateAndFunctionsOfTheRecord)
{
    ExpressionRef x = compile("IIF(DELETED(),'D','-')+STR(RECNO(),5)");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->evaluate(record), Value("-   17"));
    record.deleted = true;
    record.recno = 100000;
    EXPECT_EQ(x->evaluate(record), Value("D*****"));
    record.recno = 99999;
    EXPECT_EQ(x->evaluate(record), Value("D99999"));
}

TEST_F(ExprTest, StrOfFieldsMatchesPlatformStr)
{
    // STR formats integral numbers without platform::Str on the hot path;
    // both must agree everywhere.
    ExpressionRef one = compile("STR(ZAHL)");
    ExpressionRef two = compile("STR(ZAHL,4)");
    ExpressionRef three = compile("STR(ZAHL,9,2)");
    ExpressionRef zero = compile("STRZERO(ZAHL,7)");
    ExpressionRef wide = compile("STR(ZAHL,20)");
    const double values[] = {0,     -0.0,     1,      -1,       9,       -9,     999,    -999, 1000, -1000,
                             99999, -99999,   999999, -999999,  1234567, 0.5,    -0.5,   2.5,  1e14, -1e14,
                             1e15,  999999999999999.0, 123456789012345678.0, 1e300, -1e300, 0.0049, 12.345};
    for (double v : values) {
        SCOPED_TRACE(v);
        record.set("ZAHL", v);
        EXPECT_EQ(one->evaluate(record).toString(), Str(v, 6, 0));
        EXPECT_EQ(two->evaluate(record).toString(), Str(v, 4, 0));
        EXPECT_EQ(three->evaluate(record).toString(), Str(v, 9, 2));
        EXPECT_EQ(zero->evaluate(record).toString(), StrZero(v, 7, 0));
        EXPECT_EQ(wide->evaluate(record).toString(), Str(v, 20, 0));
        record.set("ZAHL", Value(static_cast<long long>(v < 9e18 && v > -9e18 ? v : 0)));
    }
}

TEST_F(ExprTest, ValuesOfOtherTypesInTheRecordDoNotCrash)
{
    // A record that breaks its promise gives empty values, never a crash.
    record.set("NR", "text");
    record.set("D_BEARB", 5);
    record.set("AKTIV", Value());
    record.set("NOTIZ", 3.5);
    EXPECT_EQ(eval("NR"), Value(0));
    EXPECT_EQ(eval("DTOS(D_BEARB)"), Value(QString(8, QLatin1Char(' '))));
    EXPECT_EQ(eval("AKTIV"), Value(false));
    EXPECT_EQ(eval("NOTIZ"), Value(""));
}

TEST_F(ExprTest, Errors)
{
    struct Case {
        const char *text;
        const char *message;
        int position;
    };
    const Case cases[] = {
        {"", "Syntaxfehler an Position 1: Ausdruck fehlt", 1},
        {"   ", "Syntaxfehler an Position 1: Ausdruck fehlt", 1},
        {"(1 + 2", "Syntaxfehler an Position 7: ')' erwartet", 7},
        {"UPPER(NAME", "Syntaxfehler an Position 11: ')' erwartet", 11},
        {"UPPER(NAME NR)", "Syntaxfehler an Position 12: ')' erwartet", 12},
        {"XYZ", "Unbekanntes Feld XYZ an Position 1", 1},
        {"NAME + xyz", "Unbekanntes Feld XYZ an Position 8", 8},
        {"FIELD->Xyz", "Unbekanntes Feld XYZ an Position 8", 8},
        {"UPPER", "Unbekanntes Feld UPPER an Position 1", 1},
        {"FOO(1)", "Unbekannte Funktion FOO an Position 1", 1},
        {"1 + foo()", "Unbekannte Funktion FOO an Position 5", 5},
        {"STR()", "Falsche Anzahl von Argumenten für STR an Position 1", 1},
        {"STR(1,2,3,4)", "Falsche Anzahl von Argumenten für STR an Position 1", 1},
        {"'x'+deleted(1)", "Falsche Anzahl von Argumenten für DELETED an Position 5", 5},
        {"IIF(.T., 1)", "Falsche Anzahl von Argumenten für IIF an Position 1", 1},
        {"SUBSTR('a')", "Falsche Anzahl von Argumenten für SUBSTR an Position 1", 1},
        {"UPPER(NR)", "Typfehler an Position 7: UPPER erwartet als 1. Argument eine Zeichenkette, gefunden: Zahl", 7},
        {"STR(NR, 'a')", "Typfehler an Position 9: STR erwartet als 2. Argument eine Zahl, gefunden: Zeichenkette", 9},
        {"DTOS(NAME)", "Typfehler an Position 6: DTOS erwartet als 1. Argument ein Datum, gefunden: Zeichenkette", 6},
        {"IIF(1, 2, 3)",
         "Typfehler an Position 5: IIF erwartet als 1. Argument einen logischen Wert, gefunden: Zahl", 5},
        {"IIF(AKTIV, 1, 'a')",
         "Typfehler an Position 15: IIF-Zweige müssen vom selben Typ sein, gefunden: Zahl und Zeichenkette", 15},
        {"'a' + 1",
         "Typfehler an Position 5: '+' ist für diese Typen nicht möglich, gefunden: Zeichenkette und Zahl", 5},
        {"D_BEARB + D_BEARB",
         "Typfehler an Position 9: '+' ist für diese Typen nicht möglich, gefunden: Datum und Datum", 9},
        {"1 - D_BEARB", "Typfehler an Position 3: '-' ist für diese Typen nicht möglich, gefunden: Zahl und Datum", 3},
        {"'a' * 2",
         "Typfehler an Position 5: '*' ist für diese Typen nicht möglich, gefunden: Zeichenkette und Zahl", 5},
        {"-'a'", "Typfehler an Position 1: Vorzeichen '-' erwartet eine Zahl, gefunden: Zeichenkette", 1},
        {"'a' .AND. 'b'",
         "Typfehler an Position 5: .AND. erwartet logische Werte, gefunden: Zeichenkette und Zeichenkette", 5},
        {"AKTIV .or. 1", "Typfehler an Position 7: .OR. erwartet logische Werte, gefunden: logischer Wert und Zahl", 7},
        {".NOT. 1", "Typfehler an Position 1: .NOT. erwartet einen logischen Wert, gefunden: Zahl", 1},
        {"NR = 'a'",
         "Typfehler an Position 4: '=' vergleicht nur Werte gleichen Typs, gefunden: Zahl und Zeichenkette", 4},
        {"1 $ 'a'", "Typfehler an Position 3: '$' erwartet Zeichenketten, gefunden: Zahl und Zeichenkette", 3},
        {"'abc", "Syntaxfehler an Position 1: Zeichenkette ohne Ende", 1},
        {"NAME = [abc", "Syntaxfehler an Position 8: Zeichenkette ohne Ende", 8},
        {"NR ~ 1", "Syntaxfehler an Position 4: unerwartetes Zeichen '~'", 4},
        {"NAME = 'ä' + ö", "Syntaxfehler an Position 14: unerwartetes Zeichen 'ö'", 14},
        {"1 +", "Syntaxfehler an Position 4: unerwartetes Ende des Ausdrucks", 4},
        {"NR NR", "Syntaxfehler an Position 4: unerwartetes 'NR'", 4},
        {"(NR))", "Syntaxfehler an Position 5: unerwartetes ')'", 5},
        {"STR(1,,2)", "Syntaxfehler an Position 7: unerwartetes ','", 7},
        {".X.", "Syntaxfehler an Position 1: unbekannter Operator '.X.'", 1},
        {"NR . 1", "Syntaxfehler an Position 4: unerwartetes Zeichen '.'", 4},
        {"KUNDE->NAME", "Syntaxfehler an Position 1: Alias KUNDE wird nicht unterstützt", 1},
        {"FIELD->1", "Syntaxfehler an Position 8: Feldname erwartet", 8},
        {"1 + !AKTIV",
         "Typfehler an Position 3: '+' ist für diese Typen nicht möglich, gefunden: Zahl und logischer Wert", 3},
        {"NR = -!AKTIV", "Typfehler an Position 6: Vorzeichen '-' erwartet eine Zahl, gefunden: logischer Wert", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ExprError e;
        EXPECT_FALSE(Expression::compile(QString::fromUtf8(c.text), &schema, &e));
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        EXPECT_EQ(e.position, c.position);
    }
}

TEST_F(ExprTest, WithoutSchemaNoFieldIsKnown)
{
    ExprError e;
    EXPECT_FALSE(Expression::compile("NAME", nullptr, &e));
    EXPECT_EQ(e.message, QStringLiteral("Unbekanntes Feld NAME an Position 1"));
    ExpressionRef x = Expression::compile("UPPER('a')+DTOS(CTOD('24.12.2023'))", nullptr);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->evaluate(record), Value("A20231224"));
    EXPECT_FALSE(Expression::compile("(", nullptr));  // no error object: still no crash
}

TEST_F(ExprTest, UnsupportedFieldTypeIsACompileError)
{
    class OddSchema final : public ExprSchema {
    public:
        int fieldIndex(const QString &) const override { return 0; }
        const FieldDef &field(int) const override { return f; }
        FieldDef f{"BILD", 'G', 10, 0};
    } odd;
    ExprError e;
    EXPECT_FALSE(Expression::compile("BILD", &odd, &e));
    EXPECT_EQ(e.message, QStringLiteral("Typfehler an Position 1: Feld BILD hat den nicht unterstützten Typ 'G'"));
}

TEST_F(ExprTest, NestingIsBounded)
{
    // Deep nesting is refused with an error instead of overflowing the stack.
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QStringLiteral("NR") + QString(depth, QLatin1Char(')'));
    };
    EXPECT_TRUE(Expression::compile(nested(199), &schema));
    EXPECT_FALSE(Expression::compile(nested(200), &schema));
    const auto calls = [](int depth) {
        return QStringLiteral("UPPER(").repeated(depth) + QStringLiteral("NAME") + QString(depth, QLatin1Char(')'));
    };
    EXPECT_TRUE(Expression::compile(calls(199), &schema));
    EXPECT_FALSE(Expression::compile(calls(200), &schema));
    ExprError e;
    EXPECT_FALSE(Expression::compile(nested(1000), &schema, &e));
    EXPECT_TRUE(e.message.startsWith(QStringLiteral("Ausdruck zu tief verschachtelt an Position ")))
        << e.message.toStdString();
    EXPECT_FALSE(Expression::compile(QString(5000, QLatin1Char('-')) + QStringLiteral("NR"), &schema, &e));
    EXPECT_FALSE(Expression::compile(QString(5000, QLatin1Char('!')) + QStringLiteral("AKTIV"), &schema, &e));
    EXPECT_FALSE(Expression::compile(QStringLiteral("UPPER(").repeated(5000) + QStringLiteral("NAME") +
                                         QString(5000, QLatin1Char(')')),
                                     &schema, &e));
    // Long operator chains of fields build a deep tree: refused too.
    EXPECT_FALSE(Expression::compile(QStringLiteral("NR+").repeated(20000) + QStringLiteral("NR"), &schema, &e));
    EXPECT_TRUE(e.message.startsWith(QStringLiteral("Ausdruck zu tief verschachtelt"))) << e.message.toStdString();
    // ... but long concatenations and constant chains are flat.
    ExpressionRef cat = compile(QStringLiteral("NAME+").repeated(2000) + QStringLiteral("NAME"));
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->width(), 30 * 2001);
    EXPECT_EQ(cat->evaluate(record).toString().size(), 30 * 2001);
    ExpressionRef sum = compile(QStringLiteral("1+").repeated(20000) + QStringLiteral("1"));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->evaluate(record), Value(20001));
    ExpressionRef text = compile(QStringLiteral("'ab'+").repeated(10000) + QStringLiteral("''"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->evaluate(record).toString().size(), 20000);
    // Beyond 65535 characters a text is refused outright.
    EXPECT_FALSE(Expression::compile(QString(70000, QLatin1Char(' ')) + QStringLiteral("NR"), &schema, &e));
    EXPECT_EQ(e.message, QStringLiteral("Ausdruck zu lang (mehr als 65535 Zeichen) an Position 65536"));
}

TEST_F(ExprTest, CompiledExpressionIsIndependentOfTheText)
{
    // Evaluation needs nothing of the compile step: the schema may be gone.
    ExpressionRef x;
    {
        FakeSchema temporary;
        x = Expression::compile("UPPER(code_nr)+STR(NR,3)", &temporary);
    }
    ASSERT_TRUE(x);
    EXPECT_EQ(x->evaluate(record), Value("AB1   42"));
    EXPECT_EQ(x->text(), QStringLiteral("UPPER(code_nr)+STR(NR,3)"));
}

TEST_F(ExprTest, FirstVersionSmoke)
{
    EXPECT_EQ(eval("UPPER(NAME)"), Value(PadR("BEBAUUNGSPLAN NORD", 30)));
    EXPECT_EQ(eval("STR(P_NR,8,0)+UPPER(Z_NAME)+DTOS(D_BEARB)"),
              Value(QStringLiteral("    1234") + PadR(QStringLiteral("STRAßENVERKEHRSFLÄCHE ÖFFENTLICH"), 100) +
                    QStringLiteral("20240307")));
    EXPECT_EQ(eval("NR = 42 .AND. .NOT. AKTIV .OR. CODE_NR = 'ab'"), Value(true));
}

TEST_F(ExprTest, OneExpressionServesSeveralThreads)
{
    ExpressionRef x = compile("STR(NR,6)+UPPER(NAME)+IIF(NR>2,'x','y')");
    ASSERT_TRUE(x);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            FakeRecord own(schema);
            own.set("NR", t);
            const Value expected(Str(t, 6) + PadR("BEBAUUNGSPLAN NORD", 30) + (t > 2 ? "x" : "y"));
            for (int i = 0; i < 2000; ++i)
                wrong[size_t(t)] += x->evaluate(own) != expected;
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}
