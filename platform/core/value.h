#pragma once
// The system's dynamic value: nil, logic, integer, float, string, date, symbol,
// array, code block or object reference. Arrays, code blocks and objects are
// references: copying a Value shares them, as the original run time does.

#include "object.h"
#include "symbol.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

namespace platform {

class Value;
using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;

struct CodeBlock {
    std::function<Value(const std::vector<Value> &)> fn;
    QString source;  // the block's text, where it came from one
};
using CodeBlockRef = std::shared_ptr<const CodeBlock>;

// A date value; a null QDate is the empty date.
struct Date {
    QDate date;
    bool isEmpty() const { return !date.isValid(); }
    friend bool operator==(const Date &a, const Date &b)
    {
        return a.isEmpty() ? b.isEmpty() : (!b.isEmpty() && a.date == b.date);
    }
};

enum class ValueType { Nil, Logic, Integer, Float, String, Date, Symbol, Array, CodeBlock, Object };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t(i)) {}
    Value(unsigned i) : v_(std::int64_t(i)) {}
    Value(long i) : v_(std::int64_t(i)) {}
    Value(long long i) : v_(std::int64_t(i)) {}
    Value(unsigned long i) : v_(std::int64_t(i)) {}
    Value(double d) : v_(d) {}
    Value(const QString &s) : v_(s) {}
    Value(const char *s) : v_(QString::fromUtf8(s)) {}
    Value(Date d) : v_(d) {}
    Value(const QDate &d) : v_(Date{d}) {}
    Value(Symbol s) : v_(s) {}
    Value(ArrayRef a) : v_(std::move(a)) {}
    Value(CodeBlockRef b) : v_(std::move(b)) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(std::shared_ptr<T> o) : v_(ObjectRef(std::move(o)))
    {
    }

    static Value array(std::initializer_list<Value> items = {});
    static Value array(Array items);
    static Value block(std::function<Value(const std::vector<Value> &)> fn, QString source = {});

    ValueType type() const { return static_cast<ValueType>(v_.index()); }
    bool isNil() const { return type() == ValueType::Nil; }
    bool isLogic() const { return type() == ValueType::Logic; }
    bool isInteger() const { return type() == ValueType::Integer; }
    bool isFloat() const { return type() == ValueType::Float; }
    bool isNumeric() const { return isInteger() || isFloat(); }
    bool isString() const { return type() == ValueType::String; }
    bool isDate() const { return type() == ValueType::Date; }
    bool isSymbol() const { return type() == ValueType::Symbol; }
    bool isArray() const { return type() == ValueType::Array; }
    bool isCodeBlock() const { return type() == ValueType::CodeBlock; }
    bool isObject() const { return type() == ValueType::Object; }

    // Accessors give the type's empty value when the value is of another type.
    bool toLogic() const;
    std::int64_t toInteger() const;  // a float is truncated toward zero
    double toNumber() const;
    QString toString() const;        // only strings (and symbols' names)
    // The string held, without a copy; nullptr for a value of another type.
    const QString *stringIf() const { return std::get_if<QString>(&v_); }
    Date toDate() const;
    Symbol toSymbol() const;
    ArrayRef toArray() const;
    CodeBlockRef toCodeBlock() const;
    ObjectRef toObject() const;
    template <class T>
    std::shared_ptr<T> objectAs() const
    {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // Runs a code block; nil for any other value.
    Value eval(const std::vector<Value> &args = {}) const;

    // The type letter of the original run time: U L N C D S A B O.
    char typeLetter() const;
    // A readable form for logs and test messages.
    QString debugString() const;

    // Same type and value; integers and floats compare by number; arrays, code
    // blocks and objects by identity.
    friend bool operator==(const Value &a, const Value &b);
    friend bool operator!=(const Value &a, const Value &b) { return !(a == b); }

private:
    std::variant<std::monostate, bool, std::int64_t, double, QString, Date, Symbol, ArrayRef, CodeBlockRef, ObjectRef> v_;
};

}  // namespace platform
