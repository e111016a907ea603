// The xBase expression compiler: lexer, recursive-descent parser with static
// typing, and the Expression that holds the compiled tree (expr_nodes.h).

#include "platform/xbase/expr.h"

#include "expr_nodes.h"

#include "platform/core/cp1252.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <vector>

namespace platform::xbase {

using namespace detail;

namespace {

// Nesting of parentheses, function calls and prefix operators the parser
// accepts, and the height of the compiled tree (long operator chains); both
// bound the recursion of compiling, evaluating and destroying.
constexpr int kMaxNesting = 200;
// Nesting counts only the levels entered through Nest, while height is read from each node that
// finish receives, so a flat chain such as A+A+...+A can exceed this height without ever nesting
// deeply.
constexpr int kMaxHeight = 500;
// Static numeric widths are kept within what a numeric field can hold.
constexpr int kMaxNumIntDigits = 20;
// numWidth clamps to these bounds, so numWidth(25, 20) gives 20 + 1 + 15 = 36.
constexpr int kMaxNumDecimals = 15;
// The largest static width of a STR result.
constexpr int kMaxStrWidth = 1024;
// Longer texts are refused; this keeps compiling (constant folding of long
// chains) and the widths of the results well within bounds.
constexpr int kMaxTextLength = 65535;

// ---------------------------------------------------------------------------
// Errors

struct CompileError {
    // Every compile problem travels as this value and is caught only in Expression::compile, which
    // copies it into the caller's ExprError and returns null; position is 1-based, like
    // Token::pos.
    QString message;
    int position;
};

// All error helpers end here; because it throws, a parser function never goes on after a failed
// check with an ill-typed or missing node.
[[noreturn]] void fail(int position, const QString &message)
{
    throw CompileError{message, position};
}

// The position is written into the message text as well as stored separately, so the message reads
// on its own.
[[noreturn]] void syntaxError(int position, const QString &what)
{
    fail(position, QStringLiteral("Syntaxfehler an Position %1: %2").arg(position).arg(what));
}

[[noreturn]] void typeError(int position, const QString &what)
{
    fail(position, QStringLiteral("Typfehler an Position %1: %2").arg(position).arg(what));
}

[[noreturn]] void tooDeep(int position)
{
    fail(position, QStringLiteral("Ausdruck zu tief verschachtelt an Position %1").arg(position));
}

// The final return is reached only for a value outside the four enumerators; it then yields an
// empty string.
QString typeName(Type t)
{
    switch (t) {
    case Type::Character: return QStringLiteral("Zeichenkette");
    case Type::Numeric: return QStringLiteral("Zahl");
    case Type::Date: return QStringLiteral("Datum");
    case Type::Logic: return QStringLiteral("logischer Wert");
    }
    return {};
}

// "eine Zeichenkette", "ein Datum", ...
QString typeWithArticle(Type t)
{
    switch (t) {
    case Type::Character: return QStringLiteral("eine Zeichenkette");
    case Type::Numeric: return QStringLiteral("eine Zahl");
    case Type::Date: return QStringLiteral("ein Datum");
    case Type::Logic: return QStringLiteral("einen logischen Wert");
    }
    return {};
}

// ---------------------------------------------------------------------------
// Lexer

enum class Tok {
    // End doubles as the sentinel that tokenize always appends, so the parser can peek past the
    // last real token without a bounds check.
    End, Number, String, True, False, Ident, LParen, RParen, Comma, Arrow,
    Plus, Minus, Star, Slash, Percent,
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Dollar,
    Not, And, Or,
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;      // 1-based
    QString text;     // as written (strings: the contents without quotes)
    // Digits before and after the point as written, used to size the literal; "12.50" gives 2 and
    // 2, ".5" gives 0 and 1, and numWidth later raises the 0 to 1.
    int intDigits = 0;  // numbers
    int decimals = 0;
};

// ASCII letters and underscore only; any other letter, such as an accented one, falls through to
// the "unerwartetes Zeichen" error in tokenize.
bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return isIdentStart(c) || (u >= '0' && u <= '9');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Only a–z are shifted, by 32, to A–Z, so keywords, aliases, function names and field names
// compare case-insensitively in ASCII alone; accented characters stay as they are.
QString upperAscii(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
    return out;
}

// Scans left to right; each branch advances i and continues, and any character no branch takes
// raises a syntax error. The result therefore either covers the whole text or is never returned.
std::vector<Token> tokenize(const QString &text)
{
    std::vector<Token> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // add moves i past the token itself, so the branches that use it need not advance i.
    auto add = [&](Tok kind, qsizetype start, qsizetype len) {
        Token t;
        t.kind = kind;
        t.pos = int(start + 1);
        t.text = text.mid(start, len);
        out.push_back(std::move(t));
        i = start + len;
    };
    while (i < n) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n') {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        // A number starts with a digit, or with a point directly followed by a digit, so ".5" is a
        // number while ".T." and ".AND." go to the dot branch below. A sign is never part of the
        // number; '-' is lexed as its own token.
        if (isDigit(c) || (u == '.' && isDigit(next))) {
            const qsizetype start = i;
            int intDigits = 0, decimals = 0;
            while (i < n && isDigit(text.at(i))) {
                ++i;
                ++intDigits;
            }
            // The point joins the number only when a digit follows, so "3." lexes as the number 3
            // and then a lone '.', which the dot branch rejects.
            if (i + 1 < n && text.at(i) == QLatin1Char('.') && isDigit(text.at(i + 1))) {
                ++i;
                while (i < n && isDigit(text.at(i))) {
                    ++i;
                    ++decimals;
                }
            }
            Token t;
            t.kind = Tok::Number;
            t.pos = int(start + 1);
            t.text = text.mid(start, i - start);
            t.intDigits = intDigits;
            t.decimals = decimals;
            out.push_back(std::move(t));
            continue;
        }
        // Three delimiters, no escapes: the string ends at the first matching closer, so a quote
        // can appear only inside a different delimiter, e.g. [it's]. An unterminated string is
        // reported at its opening delimiter.
        if (u == '"' || u == '\'' || u == '[') {
            const QChar close = u == '[' ? QLatin1Char(']') : c;
            const qsizetype end = text.indexOf(close, i + 1);
            if (end < 0)
                syntaxError(int(i + 1), QStringLiteral("Zeichenkette ohne Ende"));
            Token t;
            t.kind = Tok::String;
            t.pos = int(i + 1);
            t.text = text.mid(i + 1, end - i - 1);
            out.push_back(std::move(t));
            // Skips past the closing delimiter; the text of the token excludes both delimiters, so
            // "" yields an empty string token.
            i = end + 1;
            continue;
        }
        if (isIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(text.at(j)))
                ++j;
            add(Tok::Ident, i, j - i);
            continue;
        }
        // A dot word is letters only (no digit, no underscore) between two points; ".and."
        // uppercases to AND. Letters that form no known word, such as ".X.", are an unknown
        // operator; a point not followed by letters and a closing point is an unexpected
        // character.
        if (u == '.') {
            // .T. .F. .Y. .N. .AND. .OR. .NOT.
            qsizetype j = i + 1;
            while (j < n && isIdentStart(text.at(j)) && text.at(j) != QLatin1Char('_'))
                ++j;
            if (j < n && j > i + 1 && text.at(j) == QLatin1Char('.')) {
                const QString word = upperAscii(text.mid(i + 1, j - i - 1));
                Tok kind = Tok::End;
                if (word == QLatin1String("T") || word == QLatin1String("Y"))
                    kind = Tok::True;
                else if (word == QLatin1String("F") || word == QLatin1String("N"))
                    kind = Tok::False;
                else if (word == QLatin1String("AND"))
                    kind = Tok::And;
                else if (word == QLatin1String("OR"))
                    kind = Tok::Or;
                else if (word == QLatin1String("NOT"))
                    kind = Tok::Not;
                if (kind != Tok::End) {
                    add(kind, i, j - i + 1);
                    continue;
                }
                syntaxError(int(i + 1), QStringLiteral("unbekannter Operator '%1'").arg(text.mid(i, j - i + 1)));
            }
            syntaxError(int(i + 1), QStringLiteral("unerwartetes Zeichen '.'"));
        }
        // Single-character operators, with two-character forms decided by looking at next: '#',
        // '!=' and '<>' all become Ne, '!' alone is Not just like .NOT., and '==' (ExactEq) stays
        // distinct from '='.
        switch (u) {
        case '(': add(Tok::LParen, i, 1); continue;
        case ')': add(Tok::RParen, i, 1); continue;
        case ',': add(Tok::Comma, i, 1); continue;
        case '+': add(Tok::Plus, i, 1); continue;
        case '*': add(Tok::Star, i, 1); continue;
        case '/': add(Tok::Slash, i, 1); continue;
        case '%': add(Tok::Percent, i, 1); continue;
        case '$': add(Tok::Dollar, i, 1); continue;
        case '#': add(Tok::Ne, i, 1); continue;
        // "->" only has a use after the FIELD or _FIELD alias in parsePrimary; elsewhere it
        // reaches the parser as an unexpected token.
        case '-':
            if (next == QLatin1Char('>'))
                add(Tok::Arrow, i, 2);
            else
                add(Tok::Minus, i, 1);
            continue;
        case '=':
            if (next == QLatin1Char('='))
                add(Tok::ExactEq, i, 2);
            else
                add(Tok::Eq, i, 1);
            continue;
        case '!':
            if (next == QLatin1Char('='))
                add(Tok::Ne, i, 2);
            else
                add(Tok::Not, i, 1);
            continue;
        case '<':
            if (next == QLatin1Char('='))
                add(Tok::Le, i, 2);
            else if (next == QLatin1Char('>'))
                add(Tok::Ne, i, 2);
            else
                add(Tok::Lt, i, 1);
            continue;
        case '>':
            if (next == QLatin1Char('='))
                add(Tok::Ge, i, 2);
            else
                add(Tok::Gt, i, 1);
            continue;
        default:
            break;
        }
        // Reached by every character no case above takes, non-ASCII letters included.
        syntaxError(int(i + 1), QStringLiteral("unerwartetes Zeichen '%1'").arg(c));
    }
    // The end token sits one past the last character, so "unexpected end" errors point just after
    // the text.
    Token end;
    end.kind = Tok::End;
    end.pos = int(n + 1);
    out.push_back(std::move(end));
    return out;
}

// ---------------------------------------------------------------------------
// Numeric widths

int intDigitsOf(const Node &n)
{
    // Reverses numWidth: width 8 with 2 decimals gives 8 - 2 - 1 = 5 integer digits; the result is
    // never below 1.
    const int i = n.decimals > 0 ? n.width - n.decimals - 1 : n.width;
    return std::max(i, 1);
}

// Width of a number with i integer digits and d decimals.
int numWidth(int i, int d)
{
    // Example: 3 integer digits and 2 decimals give 3 + 1 + 2 = 6; 0 integer digits (".5") count
    // as 1, giving 3.
    i = std::clamp(i, 1, kMaxNumIntDigits);
    d = std::clamp(d, 0, kMaxNumDecimals);
    return d > 0 ? i + 1 + d : i;
}

int numDecimals(int d)
{
    return std::clamp(d, 0, kMaxNumDecimals);
}

// A constant number as an integer (truncated), when the node is a literal.
bool constantInt(const Node &n, long long *out)
{
    // Only numeric literals qualify, but since finish folds constant subtrees into literals, an
    // argument written as 2+3 qualifies too; field or other non-constant arguments return false.
    if (!n.isLiteral() || n.type != Type::Numeric)
        return false;
    // A literal reads no field, so an empty NullRecord is enough to get its value.
    const NullRecord none;
    *out = clampToLong(n.num(none), 1LL << 40);
    return true;
}

// ---------------------------------------------------------------------------
// Parser

enum class Fun {
    // The parser's own identity for each function; parseCall maps it to the node kind Fn, and TRIM
    // and RTRIM share one.
    Upper, Lower, Str, StrZero, Dtos, Dtoc, Ctod, SubStr, Left, Right, Trim, RTrim, LTrim, AllTrim, Val, Len, Iif,
    Deleted, RecNo, Empty,
};

// minArgs and maxArgs are checked in parseCall only after all arguments have been parsed and the
// closing parenthesis read.
struct FunInfo {
    const char *name;
    Fun fun;
    int minArgs;
    int maxArgs;
};

// Names are upper-case because lookup compares them against the name after upperAscii; the twenty
// entries are scanned linearly.
constexpr FunInfo kFunctions[] = {
    {"UPPER", Fun::Upper, 1, 1},     {"LOWER", Fun::Lower, 1, 1},     {"STR", Fun::Str, 1, 3},
    {"STRZERO", Fun::StrZero, 1, 3}, {"DTOS", Fun::Dtos, 1, 1},       {"DTOC", Fun::Dtoc, 1, 1},
    {"CTOD", Fun::Ctod, 1, 1},       {"SUBSTR", Fun::SubStr, 2, 3},   {"LEFT", Fun::Left, 2, 2},
    {"RIGHT", Fun::Right, 2, 2},     {"TRIM", Fun::Trim, 1, 1},       {"RTRIM", Fun::RTrim, 1, 1},
    {"LTRIM", Fun::LTrim, 1, 1},     {"ALLTRIM", Fun::AllTrim, 1, 1}, {"VAL", Fun::Val, 1, 1},
    {"LEN", Fun::Len, 1, 1},         {"IIF", Fun::Iif, 3, 3},         {"DELETED", Fun::Deleted, 0, 0},
    {"RECNO", Fun::RecNo, 0, 0},     {"EMPTY", Fun::Empty, 1, 1},
};

const FunInfo *findFunction(const QString &upperName)
{
    for (const FunInfo &f : kFunctions)
        if (upperName == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// pos is the position of the argument's first token, used to point type errors at the argument
// rather than at the function name.
struct Arg {
    NodePtr node;
    int pos;
};

// Precedence climbs from parseOr through parseAnd, parseNot, parseRelation, parseAdditive and
// parseMultiplicative to parseUnary and parsePrimary. Each binary loop is left-associative, checks
// the operand types as soon as the right operand is parsed, and passes the new node through
// finish, so type errors point at the operator and constants fold bottom-up.
class Parser {
public:
    // The whole text is tokenized here, before any parsing, so lexical errors surface from
    // constructing the Parser inside compile's try block.
    Parser(const QString &text, const ExprSchema *schema) : tokens_(tokenize(text)), schema_(schema) {}

    // The parse must consume every token: "A B" parses A, then fails at B as unexpected.
    NodePtr parse()
    {
        if (peek().kind == Tok::End)
            syntaxError(1, QStringLiteral("Ausdruck fehlt"));
        NodePtr n = parseOr();
        if (peek().kind != Tok::End)
            syntaxError(peek().pos, QStringLiteral("unerwartetes '%1'").arg(peek().text));
        return n;
    }

private:
    const Token &peek() const { return tokens_[pos_]; }
    // Never advances past the final End token, so repeated calls at the end keep returning End;
    // the references returned stay valid because tokens_ is not modified after construction.
    const Token &next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

    // Enters one level of nesting.
    struct Nest {
        // The counter rises on entry and falls in the destructor, also during stack unwinding.
        // Only parseOr, a prefix NOT and a prefix sign enter a level; parentheses and each
        // function argument go through parseOr, so each counts one level.
        Nest(Parser &p, int position) : p(p)
        {
            if (++p.depth_ > kMaxNesting)
                tooDeep(position);
        }
        ~Nest() { --p.depth_; }
        Parser &p;
    };

    // Folds a constant subtree and checks the height of the tree.
    NodePtr finish(NodePtr n, int position)
    {
        // A node marked constant that is not yet a literal is evaluated once here and replaced by
        // a literal with the same type, width and decimals, so "1+2" is stored as the literal 3
        // with the width computed for the sum.
        if (n->constant && !n->isLiteral()) {
            const NullRecord none;
            const Value v = n->value(none);
            n = makeLiteral(v, n->type, n->width, n->decimals);
        }
        // The height check comes after folding, so a folded subtree counts as a single literal.
        if (n->height > kMaxHeight)
            tooDeep(position);
        return n;
    }

    NodePtr parseOr()
    {
        Nest nest(*this, peek().pos);
        NodePtr left = parseAnd();
        while (peek().kind == Tok::Or) {
            const Token &op = next();
            NodePtr right = parseAnd();
            // The operator is shown upper-cased in the message, so ".or." reads as ".OR.".
            requireLogic(*left, *right, op);
            left = finish(makeOr(std::move(left), std::move(right)), op.pos);
        }
        return left;
    }

    NodePtr parseAnd()
    {
        NodePtr left = parseNot();
        while (peek().kind == Tok::And) {
            const Token &op = next();
            NodePtr right = parseNot();
            requireLogic(*left, *right, op);
            left = finish(makeAnd(std::move(left), std::move(right)), op.pos);
        }
        return left;
    }

    void requireLogic(const Node &a, const Node &b, const Token &op)
    {
        if (a.type != Type::Logic || b.type != Type::Logic)
            typeError(op.pos, QStringLiteral("%1 erwartet logische Werte, gefunden: %2 und %3")
                                  .arg(upperAscii(op.text), typeName(a.type), typeName(b.type)));
    }

    // NOT recurses on itself, so "!!X" is two nested negations, each counting one nesting level;
    // its operand is a full relation, so ".NOT. A = B" negates the comparison.
    NodePtr parseNot()
    {
        if (peek().kind == Tok::Not) {
            const Token &op = next();
            Nest nest(*this, op.pos);
            NodePtr a = parseNot();
            if (a->type != Type::Logic)
                typeError(op.pos, QStringLiteral("%1 erwartet einen logischen Wert, gefunden: %2")
                                      .arg(upperAscii(op.text), typeName(a->type)));
            return finish(makeNot(std::move(a)), op.pos);
        }
        return parseRelation();
    }

    // Comparisons chain left to right: "A = B = C" compares the logical result of A = B with C,
    // which must then be logical. Every operator requires both sides to have the same type, and
    // '$' requires both to be character.
    NodePtr parseRelation()
    {
        NodePtr left = parseAdditive();
        while (true) {
            const Tok k = peek().kind;
            CompareOp op;
            switch (k) {
            case Tok::Eq: op = CompareOp::Eq; break;
            case Tok::ExactEq: op = CompareOp::ExactEq; break;
            case Tok::Ne: op = CompareOp::Ne; break;
            case Tok::Lt: op = CompareOp::Lt; break;
            case Tok::Le: op = CompareOp::Le; break;
            case Tok::Gt: op = CompareOp::Gt; break;
            case Tok::Ge: op = CompareOp::Ge; break;
            // op is only a placeholder for '$'; that operator builds a contains node below and
            // never uses op.
            case Tok::Dollar: op = CompareOp::Eq; break;
            default: return left;
            }
            const Token &t = next();
            NodePtr right = parseAdditive();
            if (k == Tok::Dollar) {
                if (left->type != Type::Character || right->type != Type::Character)
                    typeError(t.pos, QStringLiteral("'$' erwartet Zeichenketten, gefunden: %1 und %2")
                                         .arg(typeName(left->type), typeName(right->type)));
                left = finish(makeContains(std::move(left), std::move(right)), t.pos);
            } else {
                if (left->type != right->type)
                    typeError(t.pos, QStringLiteral("'%1' vergleicht nur Werte gleichen Typs, gefunden: %2 und %3")
                                         .arg(t.text, typeName(left->type), typeName(right->type)));
                left = finish(makeCompare(op, std::move(left), std::move(right)), t.pos);
            }
        }
    }

    [[noreturn]] void binaryTypeError(const Token &op, const Node &a, const Node &b)
    {
        typeError(op.pos, QStringLiteral("'%1' ist für diese Typen nicht möglich, gefunden: %2 und %3")
                              .arg(op.text, typeName(a.type), typeName(b.type)));
    }

    // Accepted pairs: C+C concatenation, C-C makeConcatMinus, N±N arithmetic, D±N and N+D date
    // shifts (minus passes the negate flag), and D-D difference; N-D and every other mix are type
    // errors. Width example: 12.5 (2 integer digits, 1 decimal) + 100 (3 digits) gives numWidth(3,
    // 1) = 5.
    NodePtr parseAdditive()
    {
        NodePtr left = parseMultiplicative();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Token &op = next();
            const bool plus = op.kind == Tok::Plus;
            NodePtr right = parseMultiplicative();
            const Type a = left->type;
            const Type b = right->type;
            NodePtr n;
            if (a == Type::Character && b == Type::Character) {
                n = plus ? makeConcat(std::move(left), std::move(right))
                         : makeConcatMinus(std::move(left), std::move(right));
            } else if (a == Type::Numeric && b == Type::Numeric) {
                const int i = std::max(intDigitsOf(*left), intDigitsOf(*right));
                const int d = std::max(left->decimals, right->decimals);
                n = makeArith(plus ? ArithOp::Add : ArithOp::Sub, std::move(left), std::move(right), numWidth(i, d),
                              numDecimals(d));
            } else if (a == Type::Date && b == Type::Numeric) {
                n = makeDateAdd(std::move(left), std::move(right), !plus);
            } else if (plus && a == Type::Numeric && b == Type::Date) {
                // The operands are swapped so the date node always comes first, as in the D+N
                // case.
                n = makeDateAdd(std::move(right), std::move(left), false);
            } else if (!plus && a == Type::Date && b == Type::Date) {
                n = makeDateDiff(std::move(left), std::move(right));
            } else {
                // binaryTypeError never returns, so n is always set when finish is reached.
                binaryTypeError(op, *left, *right);
            }
            left = finish(std::move(n), op.pos);
        }
        return left;
    }

    // Product: integer digits and decimals add, 12.5 * 3 gives numWidth(3, 1) = 5. Quotient: the
    // dividend's integer digits plus the divisor's decimals, with at least 2 decimals, 10 / 4
    // gives numWidth(2, 2) = 5. Modulo: the divisor's integer digits and the larger decimal count.
    NodePtr parseMultiplicative()
    {
        NodePtr left = parseUnary();
        while (peek().kind == Tok::Star || peek().kind == Tok::Slash || peek().kind == Tok::Percent) {
            const Token &op = next();
            NodePtr right = parseUnary();
            if (left->type != Type::Numeric || right->type != Type::Numeric)
                binaryTypeError(op, *left, *right);
            const int ia = intDigitsOf(*left), ib = intDigitsOf(*right);
            const int da = left->decimals, db = right->decimals;
            ArithOp aop;
            int i, d;
            if (op.kind == Tok::Star) {
                aop = ArithOp::Mul;
                i = ia + ib;
                d = da + db;
            } else if (op.kind == Tok::Slash) {
                aop = ArithOp::Div;
                i = ia + db;
                d = std::max({2, da, db});
            } else {
                aop = ArithOp::Mod;
                i = ib;
                d = std::max(da, db);
            }
            left = finish(makeArith(aop, std::move(left), std::move(right), numWidth(i, d), numDecimals(d)), op.pos);
        }
        return left;
    }

    // A plus sign returns the operand unchanged and builds no node; a minus wraps it in a
    // negation. Each sign enters one nesting level, so "----1" counts four.
    NodePtr parseUnary()
    {
        if (peek().kind == Tok::Minus || peek().kind == Tok::Plus) {
            const Token &op = next();
            Nest nest(*this, op.pos);
            NodePtr a = parseUnary();
            if (a->type != Type::Numeric)
                typeError(op.pos, QStringLiteral("Vorzeichen '%1' erwartet eine Zahl, gefunden: %2")
                                      .arg(op.text, typeName(a->type)));
            if (op.kind == Tok::Plus)
                return a;
            return finish(makeNegate(std::move(a)), op.pos);
        }
        if (peek().kind == Tok::Not) {
            // A negation where an operand stands ("AKTIV = !DELETED()") reaches
            // as far as a negation at the start would: over comparisons, up to
            // the next .AND. or .OR.
            return parseNot();
        }
        return parsePrimary();
    }

    // The token is consumed before the switch, so error positions refer to the token just read.
    NodePtr parsePrimary()
    {
        const Token &t = next();
        switch (t.kind) {
        case Tok::Number: {
            bool ok = false;
            double v = t.text.toDouble(&ok);
            if (!ok || !std::isfinite(v))
                v = 0.0;  // only a literal beyond the range of a double
            // The width follows the digits as written: "1.50" gets width 4 with 2 decimals, while
            // "1.5" gets width 3 with 1.
            return makeLiteral(Value(v), Type::Numeric, numWidth(t.intDigits, t.decimals), numDecimals(t.decimals));
        }
        case Tok::String:
            // A string literal's width is its length, so "" has width 0.
            return makeLiteral(Value(t.text), Type::Character, int(t.text.size()), 0);
        case Tok::True:
        case Tok::False:
            return makeLiteral(Value(t.kind == Tok::True), Type::Logic, 1, 0);
        // Parentheses leave no node of their own; the inner tree is returned as it is.
        case Tok::LParen: {
            NodePtr n = parseOr();
            if (peek().kind != Tok::RParen)
                syntaxError(peek().pos, QStringLiteral("')' erwartet"));
            next();
            return n;
        }
        case Tok::Ident:
            if (peek().kind == Tok::LParen)
                return parseCall(t);
            // Only the FIELD or _FIELD alias, in any case, may come before "->"; the token after
            // the arrow must be an identifier and is looked up like a bare field name.
            if (peek().kind == Tok::Arrow) {
                const QString alias = upperAscii(t.text);
                if (alias != QLatin1String("FIELD") && alias != QLatin1String("_FIELD"))
                    syntaxError(t.pos, QStringLiteral("Alias %1 wird nicht unterstützt").arg(t.text));
                next();
                const Token &name = next();
                if (name.kind != Tok::Ident)
                    syntaxError(name.pos, QStringLiteral("Feldname erwartet"));
                return field(name);
            }
            return field(t);
        // Both cases throw; syntaxError never returns, so no value is returned after the switch.
        case Tok::End:
            syntaxError(t.pos, QStringLiteral("unerwartetes Ende des Ausdrucks"));
        default:
            syntaxError(t.pos, QStringLiteral("unerwartetes '%1'").arg(t.text));
        }
    }

    // The name is upper-cased before lookup, and with no schema every field is unknown. Type
    // letters, in either case: C and M become character with the field length (not below 0), N and
    // F numeric with width at least 1 and decimals clamped to 0..width, D a date of width 8, L a
    // logical value of width 1; any other letter is a type error.
    NodePtr field(const Token &t)
    {
        const QString name = upperAscii(t.text);
        const int index = schema_ ? schema_->fieldIndex(name) : -1;
        if (index < 0)
            fail(t.pos, QStringLiteral("Unbekanntes Feld %1 an Position %2").arg(name).arg(t.pos));
        const FieldDef &f = schema_->field(index);
        switch (f.type) {
        case 'C':
        case 'c':
        case 'M':
        case 'm':
            return makeField(index, Type::Character, std::max(f.length, 0), 0);
        case 'N':
        case 'n':
        case 'F':
        case 'f': {
            const int w = std::max(f.length, 1);
            const int d = std::clamp(f.decimals, 0, w);
            return makeField(index, Type::Numeric, w, d);
        }
        case 'D':
        case 'd':
            return makeField(index, Type::Date, 8, 0);
        case 'L':
        case 'l':
            return makeField(index, Type::Logic, 1, 0);
        default:
            break;
        }
        typeError(t.pos,
                  QStringLiteral("Feld %1 hat den nicht unterstützten Typ '%2'").arg(name, QChar::fromLatin1(f.type)));
    }

    // index is 0-based and is shown 1-based in the message.
    [[noreturn]] void argTypeError(const char *fn, int index, const Arg &a, Type wanted)
    {
        typeError(a.pos, QStringLiteral("%1 erwartet als %2. Argument %3, gefunden: %4")
                             .arg(QLatin1String(fn))
                             .arg(index + 1)
                             .arg(typeWithArticle(wanted), typeName(a.node->type)));
    }

    // The function name is looked up before the arguments are parsed, so an unknown name is
    // reported even when the arguments are faulty. Each argument is a full parseOr; the count is
    // checked only after the closing parenthesis. Every read of args[i].node must come before
    // take(i), because take moves the node out and leaves that slot empty.
    NodePtr parseCall(const Token &nameTok)
    {
        const QString name = upperAscii(nameTok.text);
        const FunInfo *info = findFunction(name);
        if (!info)
            fail(nameTok.pos, QStringLiteral("Unbekannte Funktion %1 an Position %2").arg(name).arg(nameTok.pos));
        next();  // ( ; each argument is one level deeper (parseOr)
        std::vector<Arg> args;
        if (peek().kind != Tok::RParen) {
            while (true) {
                const int pos = peek().pos;
                args.push_back(Arg{parseOr(), pos});
                if (peek().kind == Tok::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        if (peek().kind != Tok::RParen)
            syntaxError(peek().pos, QStringLiteral("')' erwartet"));
        next();
        const int argc = int(args.size());
        // The count error points at the function name, not at the surplus or missing argument.
        if (argc < info->minArgs || argc > info->maxArgs)
            fail(nameTok.pos, QStringLiteral("Falsche Anzahl von Argumenten für %1 an Position %2")
                                  .arg(QLatin1String(info->name))
                                  .arg(nameTok.pos));
        // The types the function takes, argument by argument.
        auto want = [&](int i, Type t) {
            if (i < argc && args[i].node->type != t)
                argTypeError(info->name, i, args[i], t);
        };
        // Absent optional arguments become null NodePtrs, which the make functions receive for the
        // arguments not written.
        auto take = [&](int i) { return i < argc ? std::move(args[i].node) : NodePtr(); };
        NodePtr n;
        switch (info->fun) {
        case Fun::Upper:
        case Fun::Lower:
        case Fun::Trim:
        case Fun::RTrim:
        case Fun::LTrim:
        case Fun::AllTrim: {
            want(0, Type::Character);
            const Fn fn = info->fun == Fun::Upper   ? Fn::Upper
                          : info->fun == Fun::Lower ? Fn::Lower
                          : info->fun == Fun::LTrim ? Fn::LTrim
                          : info->fun == Fun::AllTrim ? Fn::AllTrim
                                                      : Fn::Trim;  // TRIM and RTRIM
            n = makeStringFn(fn, take(0));
            break;
        }
        case Fun::Str:
        case Fun::StrZero: {
            want(0, Type::Numeric);
            want(1, Type::Numeric);
            want(2, Type::Numeric);
            const Node &num = *args[0].node;
            // STR defaults to width 10 and the number's decimals, capped at 8; when the number
            // node reports a field index of 0 or more, the field's own width and decimals are used
            // instead.
            int defaultLen = 10;
            int defaultDec = std::min(num.decimals, 8);
            if (num.fieldIndex() >= 0) {
                // STR(field): the field's own width and decimals
                defaultLen = num.width;
                defaultDec = num.decimals;
            }
            int width = defaultLen;
            long long len = 0;
            if (argc >= 2)
                width = constantInt(*args[1].node, &len) ? int(std::clamp<long long>(len, 0, kMaxStrWidth)) : 10;
            n = makeStr(info->fun == Fun::StrZero, take(0), take(1), take(2), width, defaultLen, defaultDec);
            break;
        }
        case Fun::Dtos:
            want(0, Type::Date);
            n = makeDtos(take(0));
            break;
        case Fun::Dtoc:
            want(0, Type::Date);
            n = makeDtoc(take(0));
            break;
        case Fun::Ctod:
            want(0, Type::Character);
            n = makeCtod(take(0));
            break;
        case Fun::SubStr:
        case Fun::Left:
        case Fun::Right: {
            want(0, Type::Character);
            want(1, Type::Numeric);
            want(2, Type::Numeric);
            // w is the static width of the string. SUBSTR with a constant start a > 0 gives w - a
            // + 1 (w 10, a 3 gives 8; a 11 or more gives 0), a negative start gives min(w, -a), a
            // start of 0 keeps w; a constant length c then caps the width, or zeroes it when c <=
            // 0. LEFT and RIGHT give min(w, a), or 0 when a <= 0. Non-constant arguments leave w.
            const long long w = args[0].node->width;
            long long a = 0, c = 0;
            long long width = w;
            if (info->fun == Fun::SubStr) {
                if (constantInt(*args[1].node, &a)) {
                    if (a > 0)
                        width = std::max(0LL, w - a + 1);
                    else if (a < 0)
                        width = std::min(w, -a);
                }
                if (argc == 3 && constantInt(*args[2].node, &c))
                    width = c <= 0 ? 0 : std::min(width, c);
            } else if (constantInt(*args[1].node, &a)) {
                width = a <= 0 ? 0 : std::min(w, a);
            }
            const Fn fn = info->fun == Fun::SubStr ? Fn::SubStr : info->fun == Fun::Left ? Fn::Left : Fn::Right;
            n = makeSubStr(fn, take(0), take(1), take(2), int(width));
            break;
        }
        case Fun::Val:
            want(0, Type::Character);
            n = makeVal(take(0));
            break;
        case Fun::Len:
            want(0, Type::Character);
            n = makeLen(take(0));
            break;
        case Fun::Iif: {
            // The condition must be logical and both branches must share a type. Numeric widths
            // are rebuilt from integer digits: 1.5 and 100 both have width 3, but the result gets
            // numWidth(3, 1) = 5.
            want(0, Type::Logic);
            const Node &a = *args[1].node;
            const Node &b = *args[2].node;
            if (a.type != b.type)
                typeError(args[2].pos, QStringLiteral("IIF-Zweige müssen vom selben Typ sein, gefunden: %1 und %2")
                                           .arg(typeName(a.type), typeName(b.type)));
            int width = std::max(a.width, b.width);
            int decimals = std::max(a.decimals, b.decimals);
            if (a.type == Type::Numeric)
                width = numWidth(std::max(intDigitsOf(a), intDigitsOf(b)), decimals);
            n = makeIif(take(0), take(1), take(2), width, decimals);
            break;
        }
        case Fun::Deleted:
            n = makeDeleted();
            break;
        case Fun::RecNo:
            n = makeRecNo();
            break;
        // EMPTY takes an argument of any type, so no want check is made.
        case Fun::Empty:
            n = makeEmpty(take(0));
            break;
        }
        // A call node marked constant is folded here just like an operator node.
        return finish(std::move(n), nameTok.pos);
    }

    // Filled once in the constructor and never changed afterwards, so the token references handed
    // out by peek and next stay valid.
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    // The current nesting level, raised and lowered only through Nest.
    int depth_ = 0;
    // May be null and is not owned; field lookups fail when it is null.
    const ExprSchema *schema_;
};

using CasingTable = std::array<unsigned char, 256>;

// Precomputes recase for all 256 byte values, so writeBytes maps each byte with a single table
// lookup.
CasingTable casingTable(unsigned char (*recase)(unsigned char))
{
    CasingTable t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = recase(static_cast<unsigned char>(c));
    return t;
}

// Both tables are function-local statics, built once on first use; None yields null, which
// writeBytes treats as a plain copy.
const unsigned char *casingOf(Node::Casing casing)
{
    static const CasingTable upper = casingTable(&upperCp1252Byte);
    static const CasingTable lower = casingTable(&lowerCp1252Byte);
    switch (casing) {
    case Node::Casing::Upper: return upper.data();
    case Node::Casing::Lower: return lower.data();
    case Node::Casing::None: break;
    }
    return nullptr;
}

// The root's type, width and decimals are copied into the Expression fields, so callers can read
// them without touching the tree.
class CompiledExpression final : public Expression {
public:
    CompiledExpression(const QString &text, NodePtr root, const ExprSchema *schema) : root_(std::move(root))
    {
        text_ = text;
        type_ = root_->type;
        width_ = root_->width;
        decimals_ = root_->decimals;
        findByteForm(schema);
    }
    // Each call walks the whole tree against the given record; the tree itself is not changed.
    Value evaluate(const ExprRecord &record) const override { return root_->value(record); }

private:
    // Text fields hold cp1252 bytes that decode and encode again unchanged,
    // and the casing of a character equals that of its byte, so the runs
    // give the evaluator's bytes exactly.
    void findByteForm(const ExprSchema *schema)
    {
        // The byte form exists only for a character result that the root can describe as a
        // sequence of field runs. Each run must be a 'C' field with a known offset, and the run
        // lengths must add up to the static width: two fields of 20 and 15 bytes give runs
        // totalling 35, which must equal width_. Otherwise runs_ stays empty.
        std::vector<Node::FieldRun> fields;
        if (!schema || type_ != Type::Character || !root_->fieldRuns(fields, Node::Casing::None))
            return;
        std::vector<ByteRun> runs;
        int total = 0;
        for (const Node::FieldRun &f : fields) {
            const FieldDef &def = schema->field(f.field);
            const int offset = schema->fieldOffset(f.field);
            // Only an upper-case 'C' qualifies, so lower-case 'c' and memo fields, though they are
            // typed as character, give up the byte form.
            if (def.type != 'C' || offset < 0)
                return;
            runs.push_back({offset, def.length, casingOf(f.casing)});
            total += def.length;
        }
        if (total == width_)
            runs_ = std::move(runs);
    }

    NodePtr root_;
};

}  // namespace

// Writes the runs back to back: out must hold the sum of the run lengths, and record must be the
// raw record bytes addressed by field offset. A run with a casing table maps each byte through it;
// a run without one is copied as it is.
void Expression::writeBytes(const char *record, char *out) const
{
    for (const ByteRun &run : runs_) {
        const char *in = record + run.offset;
        if (run.casing) {
            for (int i = 0; i < run.length; ++i)
                out[i] = char(run.casing[static_cast<unsigned char>(in[i])]);
        } else {
            std::memcpy(out, in, size_t(run.length));
        }
        out += run.length;
    }
}

// The length is checked before tokenizing, and that error points one past the limit. On success a
// given error is reset to its default; on failure it receives the message and position and null is
// returned. Only CompileError is caught here.
std::shared_ptr<const Expression> Expression::compile(const QString &text, const ExprSchema *schema,
                                                      ExprError *error)
{
    try {
        if (text.size() > kMaxTextLength)
            fail(kMaxTextLength + 1, QStringLiteral("Ausdruck zu lang (mehr als %1 Zeichen) an Position %2")
                                         .arg(kMaxTextLength)
                                         .arg(kMaxTextLength + 1));
        Parser parser(text, schema);
        NodePtr root = parser.parse();
        if (error)
            *error = ExprError{};
        // The compiled object is returned as a shared pointer to a const Expression, so the result
        // cannot be changed after compiling.
        return std::make_shared<CompiledExpression>(text, std::move(root), schema);
    } catch (const CompileError &e) {
        if (error) {
            error->message = e.message;
            error->position = e.position;
        }
        return nullptr;
    }
}

}  // namespace platform::xbase
