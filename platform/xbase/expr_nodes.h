#pragma once
// Internals of the expression compiler: the evaluator tree. Every node has a
// static type, width and decimals fixed by the compiler; evaluation goes
// through the typed entry points (str/appendStr, num, date, logic), so there
// are no name lookups, no type tests and no parsing at evaluation time.

#include "platform/xbase/expr.h"

#include <memory>
#include <vector>

namespace platform::xbase::detail {

using Type = Expression::Type;

class Node {
public:
    Node(Type type, int width, int decimals, bool constant)
        : type(type), width(width), decimals(decimals), constant(constant)
    {
    }
    virtual ~Node() = default;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Character nodes implement appendStr (and str where they already hold a
    // whole string, to share it without copying).
    virtual void appendStr(const ExprRecord &r, QString &out) const;
    virtual QString str(const ExprRecord &r) const;
    virtual double num(const ExprRecord &) const { return 0.0; }
    virtual Date date(const ExprRecord &) const { return {}; }
    virtual bool logic(const ExprRecord &) const { return false; }

    // The result as a Value of the node's type.
    Value value(const ExprRecord &r) const;

    // The field index of a plain field reference, else -1.
    virtual int fieldIndex() const { return -1; }
    // For a result made only of Character fields, UPPER() or LOWER() of them
    // and concatenations: appends its fields in order with their casing and
    // answers true; false for every other node.
    enum class Casing { None, Upper, Lower };
    struct FieldRun {
        int field;
        Casing casing;
    };
    virtual bool fieldRuns(std::vector<FieldRun> &out, Casing casing) const
    {
        (void)out;
        (void)casing;
        return false;
    }
    // A literal (also a folded constant).
    virtual bool isLiteral() const { return false; }
    // The height of the subtree (a leaf is 1).
    int height = 1;

    const Type type;
    const int width;
    const int decimals;
    // True when the value does not depend on the record (fields, DELETED()
    // and RECNO() do); such subtrees are folded into literals.
    const bool constant;
};

using NodePtr = std::unique_ptr<Node>;

// A record without fields, for folding constants.
class NullRecord final : public ExprRecord {
public:
    Value fieldValue(int) const override { return {}; }
    bool isDeleted() const override { return false; }
    std::int64_t recNo() const override { return 0; }
};

// Leaves.
NodePtr makeLiteral(const Value &v, Type type, int width, int decimals);
NodePtr makeField(int index, Type type, int width, int decimals);
NodePtr makeDeleted();
NodePtr makeRecNo();

// Operators. The compiler has checked the operand types.
NodePtr makeConcat(NodePtr a, NodePtr b);       // C + C
NodePtr makeConcatMinus(NodePtr a, NodePtr b);  // C - C
enum class ArithOp { Add, Sub, Mul, Div, Mod };
NodePtr makeArith(ArithOp op, NodePtr a, NodePtr b, int width, int decimals);  // N op N
NodePtr makeNegate(NodePtr a);
NodePtr makeDateAdd(NodePtr date, NodePtr days, bool subtract);  // D + N, N + D, D - N
NodePtr makeDateDiff(NodePtr a, NodePtr b);                      // D - D
enum class CompareOp { Eq, ExactEq, Ne, Lt, Le, Gt, Ge };
NodePtr makeCompare(CompareOp op, NodePtr a, NodePtr b);  // same types
NodePtr makeContains(NodePtr needle, NodePtr hay);        // C $ C
NodePtr makeAnd(NodePtr a, NodePtr b);
NodePtr makeOr(NodePtr a, NodePtr b);
NodePtr makeNot(NodePtr a);

// Functions.
enum class Fn {
    Upper, Lower, Trim, LTrim, AllTrim,  // makeStringFn: C -> C of the same width
    SubStr, Left, Right,                 // makeSubStr
};
NodePtr makeStringFn(Fn fn, NodePtr arg);
// STR/STRZERO: len/dec are the child nodes when given; defaultLen/defaultDec
// apply when they are absent (defaultDec -1: none).
NodePtr makeStr(bool zero, NodePtr n, NodePtr len, NodePtr dec, int width, int defaultLen, int defaultDec);
NodePtr makeDtos(NodePtr d);
NodePtr makeDtoc(NodePtr d);
NodePtr makeCtod(NodePtr c);
NodePtr makeSubStr(Fn fn, NodePtr s, NodePtr a, NodePtr b, int width);  // SubStr(s,a[,b]) Left(s,a) Right(s,a)
NodePtr makeVal(NodePtr c);
NodePtr makeLen(NodePtr c);
NodePtr makeIif(NodePtr cond, NodePtr a, NodePtr b, int width, int decimals);
NodePtr makeEmpty(NodePtr a);

// Numeric helpers shared by nodes and compiler.
// A count or position from a number: truncated toward zero and clamped, so
// huge, infinite or NaN values never overflow.
long long clampToLong(double n, long long limit);

}  // namespace platform::xbase::detail
