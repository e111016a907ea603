/*
 * Builds and evaluates the tree behind a compiled expression. Each node class computes one
 * operator, function, field or literal over the record passed in, and answers through the accessor
 * that matches its static type: appendStr for text, num, date or logic. Text nodes append to one
 * shared QString, so a chain such as UPPER(A)+STR(B,8)+DTOS(C) fills a single buffer, while str()
 * and value() wrap that call. Every constructor records the node's height (the tallest child plus
 * one) and whether all its children are constant. The factory functions at the end are the only
 * way to create nodes.
 */
#include "expr_nodes.h"

#include "platform/core/cp1252.h"
#include "platform/core/xbstring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace platform::xbase::detail {

// ---------------------------------------------------------------------------
// Node basics

void Node::appendStr(const ExprRecord &, QString &) const {}

// Fresh-string form of appendStr. The reserve uses the static width clamped to 0..4096, so a huge
// declared width does not allocate a large buffer up front; STR(P_NR,8,0) reserves 8.
QString Node::str(const ExprRecord &r) const
{
    QString s;
    s.reserve(std::clamp(width, 0, 4096));
    appendStr(r, s);
    return s;
}

// Wraps the accessor chosen by the static type into a Value. The child accessors are reached only
// through this switch, so a node answers only for its own type.
Value Node::value(const ExprRecord &r) const
{
    switch (type) {
    case Type::Character:
        return Value(str(r));
    case Type::Numeric: {
        const double n = num(r);
        // Integral results of integral expressions come back as integers.
        if (decimals == 0 && std::isfinite(n) && std::floor(n) == n && std::fabs(n) < 9.0e15)
            return Value(static_cast<long long>(n));
        // Non-integral results and expressions with decimals stay doubles: 3.0 with decimals 2
        // gives 3.0, and 3.5 with decimals 0 also stays 3.5. The 9.0e15 bound keeps the integer
        // conversion below 2^53, where doubles are still exact.
        return Value(n);
    }
    case Type::Date:
        return Value(date(r));
    case Type::Logic:
        return Value(logic(r));
    }
    // Reached only for a value outside the enum; it gives an empty Value.
    return {};
}

// Maps a double into [-limit, limit] for use as a count or position. NaN gives 0, infinities and
// large values give the bound, and anything else is truncated: clampToLong(1e30, 1024) is 1024,
// and clampToLong(-3.7, 1024) is -3.
long long clampToLong(double n, long long limit)
{
    if (std::isnan(n))
        return 0;
    if (n >= double(limit))
        return limit;
    if (n <= -double(limit))
        return -limit;
    return static_cast<long long>(n);  // truncates toward zero
}

namespace {

// Null entries stand for absent optional arguments and are skipped. A list with only nulls gives
// 1, which is the height of a leaf.
int heightOf(std::initializer_list<const Node *> children)
{
    int h = 0;
    for (const Node *c : children)
        if (c)
            h = std::max(h, c->height);
    return h + 1;
}

// Absent arguments count as constant, so STR(5) with no length is constant exactly when 5 is.
bool allConstant(std::initializer_list<const Node *> children)
{
    for (const Node *c : children)
        if (c && !c->constant)
            return false;
    return true;
}

// Days from the Julian day of the empty date: dates are kept as QDate.
constexpr long long kMaxDays = 100000000;  // far beyond year 9999 either way

// ---------------------------------------------------------------------------
// Leaves

class Literal final : public Node {
public:
    // Only the member matching t is filled. The others keep their defaults, so calling num() on a
    // Character literal gives 0 and str() on a Numeric one gives "".
    Literal(const Value &v, Type t, int w, int d) : Node(t, w, d, true)
    {
        switch (t) {
        case Type::Character: s_ = v.toString(); break;
        case Type::Numeric: n_ = v.toNumber(); break;
        case Type::Date: d_ = v.toDate(); break;
        case Type::Logic: b_ = v.toLogic(); break;
        }
    }
    void appendStr(const ExprRecord &, QString &out) const override { out += s_; }
    // Returns the stored text directly instead of going through an empty buffer.
    QString str(const ExprRecord &) const override { return s_; }
    double num(const ExprRecord &) const override { return n_; }
    Date date(const ExprRecord &) const override { return d_; }
    bool logic(const ExprRecord &) const override { return b_; }
    bool isLiteral() const override { return true; }

private:
    QString s_;
    double n_ = 0;
    Date d_;
    bool b_ = false;
};

class Field final : public Node {
public:
    Field(int index, Type t, int w, int d) : Node(t, w, d, false), index_(index) {}
    // Only string values are appended; a field whose value is not a string adds nothing. C fields
    // arrive padded to their width, so the appended text is as wide as the field.
    void appendStr(const ExprRecord &r, QString &out) const override
    {
        const Value v = r.fieldValue(index_);
        if (v.isString())
            out += v.toString();
    }
    QString str(const ExprRecord &r) const override
    {
        const Value v = r.fieldValue(index_);
        return v.isString() ? v.toString() : QString();
    }
    double num(const ExprRecord &r) const override { return r.fieldValue(index_).toNumber(); }
    Date date(const ExprRecord &r) const override { return r.fieldValue(index_).toDate(); }
    bool logic(const ExprRecord &r) const override { return r.fieldValue(index_).toLogic(); }
    int fieldIndex() const override { return index_; }
    // Only Character fields give a run, which carries the casing that an enclosing UPPER or LOWER
    // handed down. Any other type returns false, and the expression then has no byte form.
    bool fieldRuns(std::vector<FieldRun> &out, Casing casing) const override
    {
        if (type != Type::Character)
            return false;
        out.push_back({index_, casing});
        return true;
    }

private:
    int index_;
};

class Deleted final : public Node {
public:
    // The deletion flag of the record, with static width 1.
    Deleted() : Node(Type::Logic, 1, 0, false) {}
    bool logic(const ExprRecord &r) const override { return r.isDeleted(); }
};

class RecNo final : public Node {
public:
    // Static width 10, the width used when RECNO() appears inside a key.
    RecNo() : Node(Type::Numeric, 10, 0, false) {}
    double num(const ExprRecord &r) const override { return double(r.recNo()); }
};

// ---------------------------------------------------------------------------
// Character operators

class Concat final : public Node {
public:
    // Width and height arrive precomputed from makeConcat because the parts are already flattened.
    // The height is assigned after the base is built, since the Node constructor does not take it.
    Concat(std::vector<NodePtr> parts, int width, int height, bool constant)
        : Node(Type::Character, width, 0, constant), parts_(std::move(parts))
    {
        this->height = height;
    }
    void appendStr(const ExprRecord &r, QString &out) const override
    {
        for (const NodePtr &p : parts_)
            p->appendStr(r, out);
    }
    // Leaves this node with no parts. makeConcat calls it only on a node it is about to discard.
    std::vector<NodePtr> takeParts() { return std::move(parts_); }
    // Every part must yield runs. A single literal or non-field part returns false, and the key
    // then goes through the evaluator.
    bool fieldRuns(std::vector<FieldRun> &out, Casing casing) const override
    {
        for (const NodePtr &p : parts_)
            if (!p->fieldRuns(out, casing))
                return false;
        return true;
    }

private:
    std::vector<NodePtr> parts_;
};

// a - b: a's trailing blanks go to the end of the result.
class ConcatMinus final : public Node {
public:
    ConcatMinus(NodePtr a, NodePtr b)
        : Node(Type::Character, a->width + b->width, 0, allConstant({a.get(), b.get()})), a_(std::move(a)),
          b_(std::move(b))
    {
        height = heightOf({a_.get(), b_.get()});
    }
    // Works only on the text appended from start, so earlier parts of an enclosing concatenation
    // are untouched. "AB  " - "CD" gives "ABCD  ": two blanks are cut from a and appended after b.
    void appendStr(const ExprRecord &r, QString &out) const override
    {
        const qsizetype start = out.size();
        a_->appendStr(r, out);
        qsizetype end = out.size();
        while (end > start && out.at(end - 1) == QLatin1Char(' '))
            --end;
        const qsizetype blanks = out.size() - end;
        out.truncate(end);
        b_->appendStr(r, out);
        if (blanks > 0)
            out.append(QString(blanks, QLatin1Char(' ')));
    }

private:
    NodePtr a_, b_;
};

class StringFn final : public Node {
public:
    // The result keeps the argument's width even for TRIM, whose actual text may be shorter.
    StringFn(Fn fn, NodePtr a) : Node(Type::Character, a->width, 0, a->constant), fn_(fn), a_(std::move(a))
    {
        height = a_->height + 1;
    }
    void appendStr(const ExprRecord &r, QString &out) const override
    {
        const qsizetype start = out.size();
        a_->appendStr(r, out);
        // The casing and trimming below touch only the range from start onward, which is the text
        // this call appended.
        switch (fn_) {
        case Fn::Upper:
            recase(out, start, upperTable(), &upperCp1252);
            break;
        case Fn::Lower:
            recase(out, start, lowerTable(), &lowerCp1252);
            break;
        case Fn::Trim:
            rtrim(out, start);
            break;
        case Fn::LTrim:
            ltrim(out, start);
            break;
        case Fn::AllTrim:
            rtrim(out, start);
            ltrim(out, start);
            break;
        // Any other Fn appends the argument unchanged.
        default:
            break;
        }
    }
    bool fieldRuns(std::vector<FieldRun> &out, Casing casing) const override
    {
        // Casing over casing is not one table: such keys take the evaluator.
        if (casing != Casing::None || (fn_ != Fn::Upper && fn_ != Fn::Lower))
            return false;
        return a_->fieldRuns(out, fn_ == Fn::Upper ? Casing::Upper : Casing::Lower);
    }

private:
    using Table = std::array<char16_t, 256>;
    // The casing of the first 256 code points, taken once from the platform
    // rules; a key of 100 characters is cased by table lookups.
    static Table makeTable(QChar (*recase)(QChar))
    {
        // One entry per code point 0..255, filled with the result of the given casing function, so
        // the lookup in recase() matches a direct call.
        Table t{};
        for (int u = 0; u < 256; ++u)
            t[size_t(u)] = recase(QChar(char16_t(u))).unicode();
        return t;
    }
    static const Table &upperTable()
    {
        // A function-local static, built on first use. The language guarantees its initialisation
        // is thread-safe even when several evaluations start at once.
        static const Table t = makeTable(&upperCp1252);
        return t;
    }
    static const Table &lowerTable()
    {
        static const Table t = makeTable(&lowerCp1252);
        return t;
    }
    // Code points below 256 are cased by table lookup; any others call the casing function one
    // character at a time. An empty appended range returns before touching the buffer.
    static void recase(QString &out, qsizetype start, const Table &table, QChar (*recase)(QChar))
    {
        const qsizetype end = out.size();
        if (end <= start)
            return;
        QChar *d = out.data();
        for (qsizetype i = start; i < end; ++i) {
            const char16_t u = d[i].unicode();
            d[i] = u < 256 ? QChar(table[u]) : recase(d[i]);
        }
    }
    // Removes only spaces from the end of the appended range; tabs and line breaks stay.
    static void rtrim(QString &out, qsizetype start)
    {
        qsizetype end = out.size();
        while (end > start && out.at(end - 1) == QLatin1Char(' '))
            --end;
        out.truncate(end);
    }
    // Removes leading spaces of the appended range in one remove() call, so the cost is a single
    // shift however many blanks there are.
    static void ltrim(QString &out, qsizetype start)
    {
        qsizetype i = start;
        while (i < out.size() && out.at(i) == QLatin1Char(' '))
            ++i;
        if (i > start)
            out.remove(start, i - start);
    }

    Fn fn_;
    NodePtr a_;
};

// STR and STRZERO.
constexpr long long kMaxStrLen = 1024;

// The fast path formats the digits backwards into buf and right-aligns them in len columns. For
// n=42 and len=5 the result is "   42"; for n=-7 and len=1 the digits "-7" need 2 columns, so the
// result is "*".
void appendNumber(QString &out, bool zero, double n, int len, int dec)
{
    // The common case of index keys (an integral number without decimals) is
    // formatted here without the allocations of platform::Str; the result is
    // the same (Str keeps 15 significant digits, so only smaller numbers).
    if (!zero && dec <= 0 && len > 0 && std::isfinite(n) && std::fabs(n) < 1e15 && std::floor(n) == n) {
        char buf[24];
        int p = sizeof buf;
        long long v = static_cast<long long>(n);
        const bool negative = v < 0;
        // The magnitude is taken in unsigned arithmetic. The sign is written separately, after the
        // digits.
        unsigned long long u = static_cast<unsigned long long>(v);
        if (negative)
            u = 0ULL - u;
        do {
            buf[--p] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (negative)
            buf[--p] = '-';
        const int digits = int(sizeof buf) - p;
        // When the number does not fit, the result is len asterisks, so the static width is still
        // kept.
        if (digits > len) {
            out.append(QString(len, QLatin1Char('*')));
            return;
        }
        const qsizetype start = out.size();
        out.resize(start + len);
        QChar *d = out.data() + start;
        const int pad = len - digits;
        for (int i = 0; i < pad; ++i)
            d[i] = QLatin1Char(' ');
        for (int i = 0; i < digits; ++i)
            d[pad + i] = QLatin1Char(buf[p + i]);
        return;
    }
    // STRZERO, decimals, fractions, non-finite values and magnitudes of 1e15 or more go to the
    // general formatters.
    out += zero ? StrZero(n, len, dec) : Str(n, len, dec);
}

class StrNode final : public Node {
public:
    // defaultLen and defaultDec apply when no length argument is given; STR(NR), for example, uses
    // them. A length or decimals argument that is a literal is read once here against a record
    // object, which literals ignore, and its node is then dropped. A constant but non-literal
    // argument such as 4+4 stays a node and is evaluated on every record.
    StrNode(bool zero, NodePtr n, NodePtr len, NodePtr dec, int width, int defaultLen, int defaultDec)
        : Node(Type::Character, width, 0, allConstant({n.get(), len.get(), dec.get()})), zero_(zero),
          n_(std::move(n)), len_(std::move(len)), dec_(std::move(dec)), defaultLen_(defaultLen),
          defaultDec_(defaultDec)
    {
        height = heightOf({n_.get(), len_.get(), dec_.get()});
        // Constant lengths are taken once.
        const NullRecord none;
        if (len_ && len_->isLiteral()) {
            hasConstLen_ = true;
            // Clamped to kMaxStrLen, so STR(n, 1e9) formats at most 1024 characters, and a NaN
            // length becomes 0.
            constLen_ = int(clampToLong(len_->num(none), kMaxStrLen));
            len_.reset();
        }
        if (dec_ && dec_->isLiteral()) {
            hasConstDec_ = true;
            constDec_ = int(clampToLong(dec_->num(none), kMaxStrLen));
            dec_.reset();
        }
    }
    void appendStr(const ExprRecord &r, QString &out) const override
    {
        const double n = n_->num(r);
        int len = defaultLen_;
        int dec = defaultDec_;
        bool lenGiven = false;
        if (hasConstLen_) {
            len = constLen_;
            lenGiven = true;
        } else if (len_) {
            len = int(clampToLong(len_->num(r), kMaxStrLen));
            lenGiven = true;
        }
        // The decimals come from a literal, a computed argument, 0 when only a length was given,
        // or otherwise the default. STR(P_NR,8) therefore shows no decimals even when the default
        // has some.
        if (hasConstDec_)
            dec = constDec_;
        else if (dec_)
            dec = int(clampToLong(dec_->num(r), kMaxStrLen));
        else if (lenGiven)
            dec = 0;  // STR(n, len): no decimals
        // Zero or negative lengths append nothing, so the result is "".
        if (len <= 0)
            return;  // nothing to show (a negative length is no length)
        if (dec < 0)
            dec = 0;
        if (dec >= len)
            dec = len;  // cannot fit: asterisks, but without a huge formatting
        appendNumber(out, zero_, n, len, dec);
    }

private:
    bool zero_;
    NodePtr n_, len_, dec_;
    int defaultLen_;
    int defaultDec_;
    bool hasConstLen_ = false;
    bool hasConstDec_ = false;
    int constLen_ = 0;
    int constDec_ = 0;
};

// An empty date gives eight blanks, which keeps a key's width at 8. It also sorts empty dates
// before all others in byte order, because a blank is below '0'. Years 1..9999 are written digit
// by digit as a four-digit year followed by a two-digit month and day; other years go to DToS.
void appendDtos(QString &out, const Date &d)
{
    if (d.isEmpty()) {
        out.append(QString(8, QLatin1Char(' ')));
        return;
    }
    int y = 0, m = 0, day = 0;
    d.date.getDate(&y, &m, &day);
    if (y < 1 || y > 9999) {
        out += DToS(d.date);
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + 8);
    QChar *p = out.data() + start;
    p[0] = QLatin1Char(char('0' + y / 1000));
    p[1] = QLatin1Char(char('0' + y / 100 % 10));
    p[2] = QLatin1Char(char('0' + y / 10 % 10));
    p[3] = QLatin1Char(char('0' + y % 10));
    p[4] = QLatin1Char(char('0' + m / 10));
    p[5] = QLatin1Char(char('0' + m % 10));
    p[6] = QLatin1Char(char('0' + day / 10));
    p[7] = QLatin1Char(char('0' + day % 10));
}

class Dtos final : public Node {
public:
    // The static width is 8, the length of the YYYYMMDD text.
    explicit Dtos(NodePtr d) : Node(Type::Character, 8, 0, d->constant), d_(std::move(d)) { height = d_->height + 1; }
    void appendStr(const ExprRecord &r, QString &out) const override { appendDtos(out, d_->date(r)); }

private:
    NodePtr d_;
};

class Dtoc final : public Node {
public:
    // The static width is 10, used for DTOC inside a key.
    explicit Dtoc(NodePtr d) : Node(Type::Character, 10, 0, d->constant), d_(std::move(d)) { height = d_->height + 1; }
    void appendStr(const ExprRecord &r, QString &out) const override { out += DToC(d_->date(r).date); }

private:
    NodePtr d_;
};

class SubStrNode final : public Node {
public:
    // The compiler supplies the width. SUBSTR takes an optional count in b; LEFT and RIGHT use
    // only a.
    SubStrNode(Fn fn, NodePtr s, NodePtr a, NodePtr b, int width)
        : Node(Type::Character, width, 0, allConstant({s.get(), a.get(), b.get()})), fn_(fn), s_(std::move(s)),
          a_(std::move(a)), b_(std::move(b))
    {
        height = heightOf({s_.get(), a_.get(), b_.get()});
    }
    void appendStr(const ExprRecord &r, QString &out) const override
    {
        const QString s = s_->str(r);
        // A limit of 2^40 keeps the positions far from overflow in the qsizetype arithmetic below,
        // however large the number given.
        const long long limit = 1LL << 40;
        const long long a = clampToLong(a_->num(r), limit);
        switch (fn_) {
        case Fn::SubStr: {
            // A negative start counts from the end: SUBSTR("ABCDE", -2) sets start to 4 and gives
            // "DE". A start that is still 0 or negative becomes 1, and a start past the end gives
            // "".
            long long start = a;
            if (start < 0)
                start = s.size() + start + 1;
            if (start <= 0)
                start = 1;
            if (start > s.size())
                return;
            // Without b the substring runs to the end. A count of 0 or less gives "", and a count
            // beyond the end is cut: SUBSTR("ABCDE",2,10) gives "BCDE".
            long long count = s.size() - start + 1;
            if (b_) {
                const long long c = clampToLong(b_->num(r), limit);
                if (c <= 0)
                    return;
                count = std::min(count, c);
            }
            out += QStringView(s).mid(start - 1, count);
            break;
        }
        case Fn::Left:
            // LEFT("ABC",5) gives "ABC"; a count of 0 or less gives "". RIGHT works the same way
            // from the end.
            if (a > 0)
                out += QStringView(s).left(std::min<long long>(a, s.size()));
            break;
        case Fn::Right:
            if (a > 0)
                out += QStringView(s).right(std::min<long long>(a, s.size()));
            break;
        default:
            break;
        }
    }

private:
    Fn fn_;
    NodePtr s_, a_, b_;
};

class Iif final : public Node {
public:
    // The type is taken from the a branch, and the width and decimals come from the compiler.
    Iif(NodePtr c, NodePtr a, NodePtr b, int width, int decimals)
        : Node(a->type, width, decimals, allConstant({c.get(), a.get(), b.get()})), c_(std::move(c)),
          a_(std::move(a)), b_(std::move(b))
    {
        height = heightOf({c_.get(), a_.get(), b_.get()});
    }
    // Each accessor call evaluates the condition again and then evaluates only the chosen branch.
    const Node &pick(const ExprRecord &r) const { return c_->logic(r) ? *a_ : *b_; }
    void appendStr(const ExprRecord &r, QString &out) const override { pick(r).appendStr(r, out); }
    QString str(const ExprRecord &r) const override { return pick(r).str(r); }
    double num(const ExprRecord &r) const override { return pick(r).num(r); }
    Date date(const ExprRecord &r) const override { return pick(r).date(r); }
    bool logic(const ExprRecord &r) const override { return pick(r).logic(r); }

private:
    NodePtr c_, a_, b_;
};

// ---------------------------------------------------------------------------
// Numbers

class Arith final : public Node {
public:
    // The result width and decimals are computed by the compiler and stored as given.
    Arith(ArithOp op, NodePtr a, NodePtr b, int width, int decimals)
        : Node(Type::Numeric, width, decimals, allConstant({a.get(), b.get()})), op_(op), a_(std::move(a)),
          b_(std::move(b))
    {
        height = heightOf({a_.get(), b_.get()});
    }
    double num(const ExprRecord &r) const override
    {
        const double a = a_->num(r);
        const double b = b_->num(r);
        switch (op_) {
        case ArithOp::Add: return a + b;
        case ArithOp::Sub: return a - b;
        case ArithOp::Mul: return a * b;
        // Division by zero gives 0.0 instead of infinity or NaN.
        case ArithOp::Div: return b == 0.0 ? 0.0 : a / b;
        case ArithOp::Mod: {
            if (b == 0.0)
                return 0.0;
            // fmod keeps the sign of a, so -7 % 3 gives -1. A NaN result, for example from an
            // infinite a, becomes 0.
            const double m = std::fmod(a, b);
            return std::isfinite(m) ? m : 0.0;
        }
        }
        return 0.0;
    }

private:
    ArithOp op_;
    NodePtr a_, b_;
};

class Negate final : public Node {
public:
    // Keeps the operand's width and decimals.
    explicit Negate(NodePtr a) : Node(Type::Numeric, a->width, a->decimals, a->constant), a_(std::move(a))
    {
        height = a_->height + 1;
    }
    double num(const ExprRecord &r) const override { return -a_->num(r); }

private:
    NodePtr a_;
};

class ValNode final : public Node {
public:
    // The static width is 10 with no decimals, but value() still returns a double for a fractional
    // result, because it also checks floor().
    explicit ValNode(NodePtr c) : Node(Type::Numeric, 10, 0, c->constant), c_(std::move(c)) { height = c_->height + 1; }
    double num(const ExprRecord &r) const override { return Val(c_->str(r)); }

private:
    NodePtr c_;
};

class LenNode final : public Node {
public:
    explicit LenNode(NodePtr c) : Node(Type::Numeric, 10, 0, c->constant), c_(std::move(c)) { height = c_->height + 1; }
    // Counts the QString's UTF-16 units of the full string, trailing blanks included; LEN(NAME) is
    // the field width.
    double num(const ExprRecord &r) const override { return double(c_->str(r).size()); }

private:
    NodePtr c_;
};

// ---------------------------------------------------------------------------
// Dates

Date addDays(const Date &d, double days)
{
    // An empty date stays empty whatever number is added.
    if (d.isEmpty())
        return d;
    // The day count is clamped to kMaxDays before QDate::addDays, so huge or NaN offsets cannot
    // overflow.
    const long long n = clampToLong(days, kMaxDays);
    const QDate out = d.date.addDays(n);
    // Results outside the years 1..9999 become the empty date.
    if (!out.isValid() || out.year() < 1 || out.year() > 9999)
        return {};
    return Date{out};
}

class DateAdd final : public Node {
public:
    DateAdd(NodePtr d, NodePtr n, bool subtract)
        : Node(Type::Date, 8, 0, allConstant({d.get(), n.get()})), d_(std::move(d)), n_(std::move(n)),
          subtract_(subtract)
    {
        height = heightOf({d_.get(), n_.get()});
    }
    Date date(const ExprRecord &r) const override
    {
        const double n = n_->num(r);
        // Subtraction is done by negating the day count.
        return addDays(d_->date(r), subtract_ ? -n : n);
    }

private:
    NodePtr d_, n_;
    bool subtract_;
};

class DateDiff final : public Node {
public:
    DateDiff(NodePtr a, NodePtr b)
        : Node(Type::Numeric, 10, 0, allConstant({a.get(), b.get()})), a_(std::move(a)), b_(std::move(b))
    {
        height = heightOf({a_.get(), b_.get()});
    }
    double num(const ExprRecord &r) const override
    {
        const Date a = a_->date(r);
        const Date b = b_->date(r);
        if (a.isEmpty() || b.isEmpty())
            return 0.0;  // a difference to an empty date is no number of days
        // daysTo counts from b to a, so the result is a minus b and is positive when a is later.
        return double(b.date.daysTo(a.date));
    }

private:
    NodePtr a_, b_;
};

class Ctod final : public Node {
public:
    explicit Ctod(NodePtr c) : Node(Type::Date, 8, 0, c->constant), c_(std::move(c)) { height = c_->height + 1; }
    // The text result of the argument is converted and wrapped in a Date.
    Date date(const ExprRecord &r) const override { return Date{CToD(c_->str(r))}; }

private:
    NodePtr c_;
};

// ---------------------------------------------------------------------------
// Logic

// Ordering: -1, 0, 1. Empty dates sort first.
int compareDates(const Date &a, const Date &b)
{
    // Two empty dates are equal; an empty date is below every other date.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    return a.date < b.date ? -1 : (b.date < a.date ? 1 : 0);
}

// Turns a -1/0/1 ordering into the operator's result. Eq and ExactEq mean the same thing for
// non-text types.
bool fromOrder(CompareOp op, int c)
{
    switch (op) {
    case CompareOp::Eq:
    case CompareOp::ExactEq: return c == 0;
    case CompareOp::Ne: return c != 0;
    case CompareOp::Lt: return c < 0;
    case CompareOp::Le: return c <= 0;
    case CompareOp::Gt: return c > 0;
    case CompareOp::Ge: return c >= 0;
    }
    return false;
}

class Compare final : public Node {
public:
    Compare(CompareOp op, NodePtr a, NodePtr b)
        : Node(Type::Logic, 1, 0, allConstant({a.get(), b.get()})), op_(op), a_(std::move(a)), b_(std::move(b))
    {
        height = heightOf({a_.get(), b_.get()});
    }
    bool logic(const ExprRecord &r) const override
    {
        // The left operand's type selects the comparison, and both sides are read through that
        // accessor.
        switch (a_->type) {
        case Type::Character: {
            const QString a = a_->str(r);
            const QString b = b_->str(r);
            switch (op_) {
            case CompareOp::ExactEq: return EqualExact(a, b);
            case CompareOp::Eq: return EqualNonExact(a, b);
            case CompareOp::Ne: return !EqualNonExact(a, b);
            // Text ordering uses the non-exact comparison, as "=" does, so < and > follow SET
            // EXACT OFF.
            default: return fromOrder(op_, CompareNonExact(a, b));
            }
        }
        case Type::Numeric: {
            const double a = a_->num(r);
            const double b = b_->num(r);
            // A NaN operand compares neither less nor greater than anything, so it counts as
            // equal.
            return fromOrder(op_, a < b ? -1 : (b < a ? 1 : 0));
        }
        case Type::Date:
            return fromOrder(op_, compareDates(a_->date(r), b_->date(r)));
        case Type::Logic: {
            // .F. orders below .T.
            const int a = a_->logic(r) ? 1 : 0;
            const int b = b_->logic(r) ? 1 : 0;
            return fromOrder(op_, a - b);
        }
        }
        return false;
    }

private:
    CompareOp op_;
    NodePtr a_, b_;
};

class Contains final : public Node {
public:
    Contains(NodePtr a, NodePtr b)
        : Node(Type::Logic, 1, 0, allConstant({a.get(), b.get()})), a_(std::move(a)), b_(std::move(b))
    {
        height = heightOf({a_.get(), b_.get()});
    }
    // The first operand is the needle and the second the text searched. The result is true when At
    // reports a positive position.
    bool logic(const ExprRecord &r) const override { return At(a_->str(r), b_->str(r)) > 0; }

private:
    NodePtr a_, b_;
};

class AndOr final : public Node {
public:
    AndOr(bool isAnd, NodePtr a, NodePtr b)
        : Node(Type::Logic, 1, 0, allConstant({a.get(), b.get()})), and_(isAnd), a_(std::move(a)), b_(std::move(b))
    {
        height = heightOf({a_.get(), b_.get()});
    }
    bool logic(const ExprRecord &r) const override
    {
        // Short-circuits: b is not evaluated when a already decides the result.
        return and_ ? (a_->logic(r) && b_->logic(r)) : (a_->logic(r) || b_->logic(r));
    }

private:
    bool and_;
    NodePtr a_, b_;
};

class Not final : public Node {
public:
    explicit Not(NodePtr a) : Node(Type::Logic, 1, 0, a->constant), a_(std::move(a)) { height = a_->height + 1; }
    bool logic(const ExprRecord &r) const override { return !a_->logic(r); }

private:
    NodePtr a_;
};

class EmptyNode final : public Node {
public:
    explicit EmptyNode(NodePtr a) : Node(Type::Logic, 1, 0, a->constant), a_(std::move(a)) { height = a_->height + 1; }
    // Text is empty when it holds only blanks, tabs, CR or LF, which includes "". A number is
    // empty when it is 0, a date when it is the empty date, and a logic when it is .F.
    bool logic(const ExprRecord &r) const override
    {
        switch (a_->type) {
        case Type::Character: {
            const QString s = a_->str(r);
            for (QChar c : s)
                if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') &&
                    c != QLatin1Char('\n'))
                    return false;
            return true;
        }
        case Type::Numeric: return a_->num(r) == 0.0;
        case Type::Date: return a_->date(r).isEmpty();
        case Type::Logic: return !a_->logic(r);
        }
        // Reached only for a type outside the enum.
        return true;
    }

private:
    NodePtr a_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Factories

NodePtr makeLiteral(const Value &v, Type type, int width, int decimals)
{
    return std::make_unique<Literal>(v, type, width, decimals);
}

NodePtr makeField(int index, Type type, int width, int decimals)
{
    return std::make_unique<Field>(index, type, width, decimals);
}

NodePtr makeDeleted()
{
    return std::make_unique<Deleted>();
}

NodePtr makeRecNo()
{
    return std::make_unique<RecNo>();
}

// Flattens chains: A+B gives parts [A,B], and adding C takes those parts and gives [A,B,C] instead
// of a nested node. For leaves the height stays 2 however long the chain grows.
NodePtr makeConcat(NodePtr a, NodePtr b)
{
    const int width = a->width + b->width;
    const bool constant = a->constant && b->constant;
    // A chain a + b + c + ... becomes one flat node; the parts of the left
    // side are taken over as they are, so a long chain costs linear time.
    int height = 0;
    std::vector<NodePtr> parts;
    // The parts are moved out of the left node, which is then destroyed together with a.
    if (auto *c = dynamic_cast<Concat *>(a.get())) {
        height = c->height;
        parts = c->takeParts();
    } else {
        height = a->height + 1;
        parts.push_back(std::move(a));
    }
    if (auto *c = dynamic_cast<Concat *>(b.get())) {
        height = std::max(height, c->height);
        for (NodePtr &q : c->takeParts())
            parts.push_back(std::move(q));
    } else {
        height = std::max(height, b->height + 1);
        parts.push_back(std::move(b));
    }
    return std::make_unique<Concat>(std::move(parts), width, height, constant);
}

NodePtr makeConcatMinus(NodePtr a, NodePtr b)
{
    return std::make_unique<ConcatMinus>(std::move(a), std::move(b));
}

NodePtr makeArith(ArithOp op, NodePtr a, NodePtr b, int width, int decimals)
{
    return std::make_unique<Arith>(op, std::move(a), std::move(b), width, decimals);
}

NodePtr makeNegate(NodePtr a)
{
    return std::make_unique<Negate>(std::move(a));
}

NodePtr makeDateAdd(NodePtr date, NodePtr days, bool subtract)
{
    return std::make_unique<DateAdd>(std::move(date), std::move(days), subtract);
}

NodePtr makeDateDiff(NodePtr a, NodePtr b)
{
    return std::make_unique<DateDiff>(std::move(a), std::move(b));
}

NodePtr makeCompare(CompareOp op, NodePtr a, NodePtr b)
{
    return std::make_unique<Compare>(op, std::move(a), std::move(b));
}

// The argument order matches a $ b: the needle first, then the text searched.
NodePtr makeContains(NodePtr needle, NodePtr hay)
{
    return std::make_unique<Contains>(std::move(needle), std::move(hay));
}

NodePtr makeAnd(NodePtr a, NodePtr b)
{
    return std::make_unique<AndOr>(true, std::move(a), std::move(b));
}

NodePtr makeOr(NodePtr a, NodePtr b)
{
    return std::make_unique<AndOr>(false, std::move(a), std::move(b));
}

NodePtr makeNot(NodePtr a)
{
    return std::make_unique<Not>(std::move(a));
}

NodePtr makeStringFn(Fn fn, NodePtr arg)
{
    return std::make_unique<StringFn>(fn, std::move(arg));
}

// n is the number, and len and dec are optional nodes that may be null.
NodePtr makeStr(bool zero, NodePtr n, NodePtr len, NodePtr dec, int width, int defaultLen, int defaultDec)
{
    return std::make_unique<StrNode>(zero, std::move(n), std::move(len), std::move(dec), width, defaultLen,
                                     defaultDec);
}

NodePtr makeDtos(NodePtr d)
{
    return std::make_unique<Dtos>(std::move(d));
}

NodePtr makeDtoc(NodePtr d)
{
    return std::make_unique<Dtoc>(std::move(d));
}

NodePtr makeCtod(NodePtr c)
{
    return std::make_unique<Ctod>(std::move(c));
}

NodePtr makeSubStr(Fn fn, NodePtr s, NodePtr a, NodePtr b, int width)
{
    return std::make_unique<SubStrNode>(fn, std::move(s), std::move(a), std::move(b), width);
}

NodePtr makeVal(NodePtr c)
{
    return std::make_unique<ValNode>(std::move(c));
}

NodePtr makeLen(NodePtr c)
{
    return std::make_unique<LenNode>(std::move(c));
}

// The width and decimals are given by the compiler; the result type follows the a branch.
NodePtr makeIif(NodePtr cond, NodePtr a, NodePtr b, int width, int decimals)
{
    return std::make_unique<Iif>(std::move(cond), std::move(a), std::move(b), width, decimals);
}

// EMPTY() applies to a value of any of the four types.
NodePtr makeEmpty(NodePtr a)
{
    return std::make_unique<EmptyNode>(std::move(a));
}

}  // namespace platform::xbase::detail
