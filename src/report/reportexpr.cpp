/*
 * Turns a report text such as "Total [SUM(Qty)]" into literal pieces and expression trees, and
 * evaluates these against a row, a range of rows and page numbers. ReportText splits the text at
 * its brackets and builds an Expression for each bracketed part; Parser pulls tokens from Lexer
 * one at a time and builds a tree of ExprNode, which evalNode walks with the caller's EvalContext.
 * Syntax errors throw ReportError while the tree is built, but an unknown function or a text that
 * is not a number throws only on evaluation. One tree serves many rows and contexts, and the only
 * thing evaluation writes into it is the field index cache of name nodes.
 */
#include "report/reportexpr.h"

#include "core/helpers.h"
#include "report/reportdata.h"
#include "report/reporttemplate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace kelvo::report {

namespace {

enum class Tok { End, Number, String, Name, QuotedName, Op };

// number is set only for Tok::Number. For String and QuotedName the text is the content without
// its quotes, with doubled quotes already reduced to one.
struct Token {
    Tok type = Tok::End;
    QString text;
    double number = 0;
};

class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}
    // Returns End once the input is used up, and again on each further call, so the parser may
    // look past the last token. The tests below run in a fixed order: a number is tried before the
    // operators, so ".5" is a number while the dot in "Orders.Qty" is an operator.
    Token next()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        if (m_pos >= m_s.size())
            return t;
        const QChar c = m_s.at(m_pos);
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1).isDigit())) {
            const int start = m_pos;
            while (m_pos < m_s.size() && (m_s.at(m_pos).isDigit() || m_s.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            t.type = Tok::Number;
            t.text = m_s.mid(start, m_pos - start);
            bool ok = false;
            t.number = t.text.toDouble(&ok);
            if (!ok)
                throw ReportError(QStringLiteral("表达式中的数字有误：") + t.text);
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            ++m_pos;
            QString out;
            for (;;) {
                if (m_pos >= m_s.size())
                    throw ReportError(QStringLiteral("表达式中的引号没有结束：") + m_s);
                const QChar d = m_s.at(m_pos++);
                if (d == q) {
                    // A doubled quote stands for one quote character inside the text: 'it''s'
                    // gives it's. A single one ends the token.
                    if (m_pos < m_s.size() && m_s.at(m_pos) == q) {
                        out += q;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                out += d;
            }
            // Single quotes make a string, double quotes a name. Quoting lets a name hold
            // characters that would otherwise split it, such as "Unit-Price".
            t.type = q == QLatin1Char('\'') ? Tok::String : Tok::QuotedName;
            t.text = out;
            return t;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c.unicode() > 0x7f) {
            const int start = m_pos;
            while (m_pos < m_s.size()) {
                const QChar d = m_s.at(m_pos);
                // Digits and # may continue a name but not start one: "No#2" is one name, while
                // "A-1" gives A, - and 1. Other characters beyond ASCII stay in the name, apart
                // from spaces and the full-width punctuation in isOpChar.
                if (d.isLetterOrNumber() || d == QLatin1Char('_') || d == QLatin1Char('#') ||
                    (d.unicode() > 0x7f && !d.isSpace() && !isOpChar(d)))
                    ++m_pos;
                else
                    break;
            }
            t.type = Tok::Name;
            t.text = m_s.mid(start, m_pos - start);
            return t;
        }
        static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        const QString two = m_s.mid(m_pos, 2);
        // Must come before the single-character test, or "<=" would be read as "<" followed by
        // "=".
        if (twoChar.contains(two)) {
            m_pos += 2;
            t.type = Tok::Op;
            t.text = two;
            return t;
        }
        if (QStringLiteral("+-*/(),=<>.").contains(c)) {
            ++m_pos;
            t.type = Tok::Op;
            t.text = c;
            return t;
        }
        throw ReportError(QStringLiteral("表达式中有无法识别的字符“%1”：%2").arg(c).arg(m_s));
    }

private:
    static bool isOpChar(QChar d)
    {
        // Full-width punctuation ends a name as well.
        return d == QChar(0xFF08) || d == QChar(0xFF09) || d == QChar(0xFF0C) || d == QChar(0x3001);
    }
    QString m_s;
    int m_pos = 0;
};

}  // namespace

// One node of a parsed expression. Nodes are shared by pointer and, apart from the mutable cache,
// do not change once parsing is done.
struct ExprNode {
    enum Kind { Number, String, Name, Func, Binary, Negate } kind = Number;
    double number = 0;
    QString text;  // string value, name, function name or operator
    // Operands in source order: two for Binary, one for Negate, any number for Func, none for the
    // other kinds.
    QList<std::shared_ptr<ExprNode>> args;
    int depth = 1;  // of the tree below and with this node
    // Field index cache for names.
    mutable const ReportData *cachedData = nullptr;
    // -1 means the data has no field of this name. The value counts only for the data object that
    // cachedData points at.
    mutable int cachedField = -1;
};

namespace {

// Recursive descent with one token of lookahead: m_tok is the next token not yet used. Precedence
// follows from the call chain, loosest first: comparison, additive, multiplicative, unary,
// primary. Each method leaves m_tok on the first token after what it read.
class Parser {
public:
    explicit Parser(const QString &s)
        : m_lex(s), m_src(s.size() > 80 ? s.left(80) + QStringLiteral("…") : s)
    {
        advance();
    }
    std::shared_ptr<ExprNode> parse()
    {
        auto n = comparison();
        // Anything left over is an error. Without this test "a b" would quietly evaluate as a
        // alone.
        if (m_tok.type != Tok::End)
            throw ReportError(QStringLiteral("表达式有误：") + m_src);
        return n;
    }

private:
    void advance() { m_tok = m_lex.next(); }
    bool isOp(const char *op) const { return m_tok.type == Tok::Op && m_tok.text == QLatin1String(op); }
    void expect(const char *op)
    {
        if (!isOp(op))
            throw ReportError(QStringLiteral("表达式缺少“%1”：%2").arg(QLatin1String(op), m_src));
        advance();
    }
    std::shared_ptr<ExprNode> binary(const QString &op, std::shared_ptr<ExprNode> l, std::shared_ptr<ExprNode> r)
    {
        auto n = std::make_shared<ExprNode>();
        n->kind = ExprNode::Binary;
        n->text = op;
        n->args = {l, r};
        return deepened(n);
    }
    // Evaluating a node recurses through its tree: a long chain such as
    // 1+1+…+1 is as deep as its terms, so the depth of the tree is bounded
    // as well.
    static constexpr int kMaxTreeDepth = 1000;
    std::shared_ptr<ExprNode> deepened(std::shared_ptr<ExprNode> n) const
    {
        // Children are complete before their parent is made, so one look at their depths is
        // enough. A leaf has depth 1 and 1+1 has depth 2, so a chain of 1000 terms just fits and
        // one of 1001 throws. Freeing the tree recurses in the same way and is bounded with it.
        for (const auto &a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxTreeDepth)
            throw ReportError(QStringLiteral("表达式过长（超过%1层运算）：%2").arg(kMaxTreeDepth).arg(m_src));
        return n;
    }
    // Brackets, function calls and signs nest by recursion: a bound keeps a
    // template's expression from exhausting the stack.
    static constexpr int kMaxDepth = 200;
    // Counts a level for as long as it is in scope. Every recursive path passes through
    // comparison() or unary(), so only those two hold one. A pair of brackets costs two levels and
    // a sign one: 99 nested brackets around a number reach 2 * 99 + 2 = 200 and pass, 100 throw.
    struct Nested {
        explicit Nested(Parser &p) : m_p(p)
        {
            if (++m_p.m_depth > kMaxDepth)
                throw ReportError(QStringLiteral("表达式嵌套超过%1层：%2").arg(kMaxDepth).arg(m_p.m_src));
        }
        ~Nested() { --m_p.m_depth; }
        Parser &m_p;
    };
    std::shared_ptr<ExprNode> comparison()
    {
        const Nested nested(*this);
        auto l = additive();
        // An if, not a loop: comparisons do not chain. In "a = b = c" the second = is left over
        // and raises an error; "(a = b) = c" is accepted.
        if (m_tok.type == Tok::Op &&
            (m_tok.text == QLatin1String("=") || m_tok.text == QLatin1String("<>") || m_tok.text == QLatin1String("<") ||
             m_tok.text == QLatin1String(">") || m_tok.text == QLatin1String("<=") || m_tok.text == QLatin1String(">="))) {
            const QString op = m_tok.text;
            advance();
            l = binary(op, l, additive());
        }
        return l;
    }
    std::shared_ptr<ExprNode> additive()
    {
        auto l = multiplicative();
        // Looping and passing the tree so far as the left operand makes the operators group to the
        // left: 10-3-2 is (10-3)-2 = 5. The loop also keeps long chains from using up nesting
        // levels, so deepened() has to bound them.
        while (isOp("+") || isOp("-")) {
            const QString op = m_tok.text;
            advance();
            l = binary(op, l, multiplicative());
        }
        return l;
    }
    std::shared_ptr<ExprNode> multiplicative()
    {
        auto l = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_tok.text;
            advance();
            l = binary(op, l, unary());
        }
        return l;
    }
    std::shared_ptr<ExprNode> unary()
    {
        const Nested nested(*this);
        if (isOp("-")) {
            advance();
            auto n = std::make_shared<ExprNode>();
            n->kind = ExprNode::Negate;
            // The operand is another unary, so signs may repeat (--5 is 5) and bind tighter than
            // any binary operator: -2*3 is (-2)*3.
            n->args = {unary()};
            return deepened(n);
        }
        if (isOp("+")) {
            advance();
            return unary();
        }
        return primary();
    }
    std::shared_ptr<ExprNode> primary()
    {
        auto n = std::make_shared<ExprNode>();
        switch (m_tok.type) {
        case Tok::Number:
            n->kind = ExprNode::Number;
            n->number = m_tok.number;
            advance();
            return n;
        case Tok::String:
            n->kind = ExprNode::String;
            n->text = m_tok.text;
            advance();
            return n;
        // A quoted name is complete in itself: an opening bracket or a dot after it is not read as
        // a call or a prefix and ends in an error.
        case Tok::QuotedName:
            n->kind = ExprNode::Name;
            n->text = m_tok.text;
            advance();
            return n;
        case Tok::Name: {
            const QString name = m_tok.text;
            advance();
            if (isOp("(")) {
                advance();
                n->kind = ExprNode::Func;
                // Upper case makes function names case-insensitive, since evalFunc compares with
                // upper-case names. Whether the function exists and how many arguments it takes is
                // checked there, not here.
                n->text = name.toUpper();
                if (!isOp(")")) {
                    n->args.append(comparison());
                    while (isOp(",")) {
                        advance();
                        n->args.append(comparison());
                    }
                }
                expect(")");
                return deepened(n);
            }
            n->kind = ExprNode::Name;
            n->text = name;
            if (isOp(".")) {  // data set prefix: the field is the part after the dot
                advance();
                if (m_tok.type != Tok::Name && m_tok.type != Tok::QuotedName)
                    throw ReportError(QStringLiteral("表达式有误：") + m_src);
                // The prefix is dropped: Orders.Qty is looked up as Qty. Only one prefix is read,
                // so a second dot is an error.
                n->text = m_tok.text;
                advance();
            }
            return n;
        }
        case Tok::Op:
            if (isOp("(")) {
                advance();
                auto inner = comparison();
                expect(")");
                return inner;
            }
            break;
        case Tok::End:
            break;
        }
        throw ReportError(QStringLiteral("表达式有误：") + m_src);
    }

    Lexer m_lex;
    QString m_src;
    int m_depth = 0;
    Token m_tok;
};

bool isNumberVariant(const QVariant &v)
{
    // A Boolean takes part in arithmetic as 0 or 1.
    return IsNumericValue(v) || v.typeId() == QMetaType::Bool;
}

// Used by COUNT: a zero or a text of spaces is not empty and is counted.
bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Null and blank text count as 0, and text holding a number is accepted with spaces around it ("
// 12 " is 12). Other text throws instead of silently dropping out of a sum.
double toNumber(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (isNumberVariant(v))
        return v.toDouble();
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return 0;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("“%1”不是有效的数值").arg(s));
    return d;
}

QVariant evalNode(const ExprNode &n, const EvalContext &ctx);

// Resolves a name in a fixed order: data field, the data's lookup, the variable provider, then
// PAGE and PAGECOUNT. A field that exists wins even when its value is null; the lookup and the
// provider pass a name on by returning an invalid value. A name nobody knows gives an invalid
// value, which prints as nothing and counts as 0.
QVariant evalName(const ExprNode &n, const EvalContext &ctx)
{
    if (ctx.data) {
        // Finding a field by name for each row of a SUM would be repeated work, so the index is
        // kept until the node is evaluated against another data object.
        if (n.cachedData != ctx.data) {
            n.cachedData = ctx.data;
            n.cachedField = ctx.data->fieldIndex(n.text);
        }
        if (n.cachedField >= 0)
            return ctx.data->value(ctx.row, n.cachedField);
        if (ctx.data->lookup) {
            const QVariant v = ctx.data->lookup(*ctx.data, ctx.row, n.text);
            if (v.isValid())
                return v;
        }
    }
    if (ctx.variable) {
        const QVariant v = ctx.variable(n.text);
        if (v.isValid())
            return v;
    }
    if (n.text.compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0)
        return ctx.page;
    if (n.text.compare(QLatin1String("PAGECOUNT"), Qt::CaseInsensitive) == 0)
        return ctx.pageCount;
    return {};
}

QVariant evalFunc(const ExprNode &n, const EvalContext &ctx)
{
    const QString &f = n.text;
    // Has to run before the arguments are touched: the parser accepts SUM() with an empty list, on
    // which first() is not allowed.
    auto argc = [&](int want) {
        if (n.args.size() != want)
            throw ReportError(QStringLiteral("函数%1的参数个数不对").arg(f));
    };
    if (f == QLatin1String("SUM")) {
        argc(1);
        EvalContext c = ctx;
        double sum = 0;
        // The range is half open: aggFrom 2 and aggTo 5 visit rows 2, 3 and 4, and an empty range
        // gives 0. Only the row changes in the copied context, so an aggregate inside the argument
        // still covers the whole range.
        for (int r = ctx.aggFrom; r < ctx.aggTo; ++r) {
            c.row = r;
            sum += toNumber(evalNode(*n.args.first(), c));
        }
        return sum;
    }
    if (f == QLatin1String("SUMONEUNIT")) {
        // Quantities add up only in one unit: the sum when every row has
        // the same unit, else nothing.
        argc(2);
        EvalContext c = ctx;
        double sum = 0;
        QString unit;
        for (int r = ctx.aggFrom; r < ctx.aggTo; ++r) {
            c.row = r;
            // The second argument is the unit. It is compared as formatted, trimmed text, with
            // case significant; the first row sets the unit, and the first row that differs ends
            // the loop with an invalid value, which prints as nothing.
            const QString u = formatValue(evalNode(*n.args.at(1), c)).trimmed();
            if (r == ctx.aggFrom)
                unit = u;
            else if (u != unit)
                return {};
            sum += toNumber(evalNode(*n.args.first(), c));
        }
        return sum;
    }
    if (f == QLatin1String("COUNT")) {
        // COUNT() gives the number of rows in the range; COUNT(x) only those where x is not empty.
        if (n.args.isEmpty())
            return ctx.aggTo - ctx.aggFrom;
        argc(1);
        EvalContext c = ctx;
        int count = 0;
        for (int r = ctx.aggFrom; r < ctx.aggTo; ++r) {
            c.row = r;
            if (!isEmptyValue(evalNode(*n.args.first(), c)))
                ++count;
        }
        return count;
    }
    if (f == QLatin1String("DGBTOBIG5")) {
        argc(1);
        return DGBToBig5(evalNode(*n.args.first(), ctx));
    }
    if (f == QLatin1String("CHINESEMONEY")) {
        argc(1);
        return ChineseMoney(evalNode(*n.args.first(), ctx));
    }
    if (f == QLatin1String("CHINESEMONEYWORDS")) {
        argc(1);
        return ChineseMoneyWords(evalNode(*n.args.first(), ctx));
    }
    throw ReportError(QStringLiteral("未知的函数：") + f);
}

QVariant evalNode(const ExprNode &n, const EvalContext &ctx)
{
    switch (n.kind) {
    case ExprNode::Number:
        return n.number;
    case ExprNode::String:
        return n.text;
    case ExprNode::Name:
        return evalName(n, ctx);
    case ExprNode::Func:
        return evalFunc(n, ctx);
    case ExprNode::Negate:
        return -toNumber(evalNode(*n.args.first(), ctx));
    case ExprNode::Binary: {
        const QVariant l = evalNode(*n.args.at(0), ctx);
        const QVariant r = evalNode(*n.args.at(1), ctx);
        const QString &op = n.text;
        // Null goes along with numbers, so null + 5 is 5. A single text operand makes + join and
        // comparisons work on text: '5' + 3 is "53". The other arithmetic operators always
        // convert, so '5' - 3 is 2.
        const bool numeric = (isNumberVariant(l) || !l.isValid() || l.isNull()) &&
                             (isNumberVariant(r) || !r.isValid() || r.isNull());
        if (op == QLatin1String("+")) {
            if (numeric)
                return toNumber(l) + toNumber(r);
            return formatValue(l) + formatValue(r);
        }
        if (op == QLatin1String("-"))
            return toNumber(l) - toNumber(r);
        if (op == QLatin1String("*"))
            return toNumber(l) * toNumber(r);
        if (op == QLatin1String("/")) {
            const double d = toNumber(r);
            // Division by zero gives 0, so a row with a zero divisor does not stop the report.
            return d == 0 ? 0.0 : toNumber(l) / d;
        }
        int cmp;
        if (numeric) {
            const double a = toNumber(l), b = toNumber(r);
            cmp = a < b ? -1 : (a > b ? 1 : 0);
        } else {
            // Dates arrive here too. Their year-month-day text sorts in date order for four-digit
            // years, and a date equals a date-time at midnight because both format alike. Numbers
            // held as text compare character by character: '10' < '9' is true.
            cmp = formatValue(l).compare(formatValue(r), Qt::CaseInsensitive);
        }
        if (op == QLatin1String("="))
            return cmp == 0;
        if (op == QLatin1String("<>"))
            return cmp != 0;
        if (op == QLatin1String("<"))
            return cmp < 0;
        if (op == QLatin1String(">"))
            return cmp > 0;
        if (op == QLatin1String("<="))
            return cmp <= 0;
        // Only >= is left, as the parser makes Binary nodes from no other operator.
        return cmp >= 0;
    }
    }
    return {};
}

}  // namespace

// The parser is a temporary; the tree keeps its own copies of all texts. A syntax error throws
// from here, so a constructed Expression always has a root.
Expression::Expression(const QString &source) : m_source(source), m_root(Parser(source).parse()) {}

Expression::~Expression() = default;

QVariant Expression::evaluate(const EvalContext &ctx) const { return evalNode(*m_root, ctx); }

// Splits the text into parts in reading order. A "]" outside an expression is ordinary text, and
// an error inside a bracketed expression throws from this constructor.
ReportText::ReportText(const QString &text)
{
    // "[[" writes a literal bracket.
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
                literal += c;
                i += 2;
                continue;
            }
            // Find the closing bracket outside quotes.
            int j = i + 1;
            // Holds the open quote character, null outside quotes, so that the bracket in "[Name +
            // ']']" does not end the expression. A doubled quote closes and reopens at once, which
            // leaves the state right. A quote left open hides the closing bracket, and the rest
            // becomes plain text.
            QChar quote;
            for (; j < text.size(); ++j) {
                const QChar d = text.at(j);
                if (!quote.isNull()) {
                    if (d == quote)
                        quote = QChar();
                } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                    quote = d;
                } else if (d == QLatin1Char(']')) {
                    break;
                }
            }
            if (j >= text.size()) {  // no closing bracket: plain text
                literal += text.mid(i);
                break;
            }
            // Flushed before the expression to keep the order. Empty literals are not stored, so
            // "[Qty]" gives exactly one part.
            if (!literal.isEmpty())
                m_parts.append({literal, nullptr});
            literal.clear();
            m_parts.append({QString(), std::make_shared<Expression>(text.mid(i + 1, j - i - 1))});
            i = j + 1;
            continue;
        }
        literal += c;
        ++i;
    }
    if (!literal.isEmpty())
        m_parts.append({literal, nullptr});
}

QString ReportText::evaluate(const EvalContext &ctx, const QString &format) const
{
    QString out;
    for (const Part &p : m_parts)
        out += p.expr ? formatValue(p.expr->evaluate(ctx), format) : p.literal;
    return out;
}

// A lone expression keeps its type and ignores the format, so a number stays a number; mixed
// content comes back as formatted text.
QVariant ReportText::value(const EvalContext &ctx, const QString &format) const
{
    if (isSingleExpression())
        return m_parts.first().expr->evaluate(ctx);
    return evaluate(ctx, format);
}

// The format applies to numbers only; dates and Booleans have a fixed form, and null and byte
// arrays give an empty text.
QString formatValue(const QVariant &v, const QString &format)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return {};
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight is taken as a date without a time.
        if (dt.time() == QTime(0, 0))
            return dt.toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        break;
    }
    if (!isNumberVariant(v))
        return v.toString();
    const double d = v.toDouble();
    if (!format.isEmpty()) {
        // After the point a 0 is a digit always shown, a # one shown when it
        // is not a trailing zero: "0.00##" gives 2.50 and 2.4773.
        const int dot = format.indexOf(QLatin1Char('.'));
        int decimals = 0, shown = 0;
        if (dot >= 0)
            for (int i = dot + 1; i < format.size() && (format.at(i) == QLatin1Char('0') || format.at(i) == QLatin1Char('#')); ++i) {
                ++decimals;
                if (format.at(i) == QLatin1Char('0'))
                    shown = decimals;
            }
        // A comma anywhere in the format turns on grouping: "#,##0.00" gives 1,234.50 for 1234.5.
        // Otherwise what stands before the point has no effect.
        QString text = format.contains(QLatin1Char(',')) ? QLocale(QLocale::English).toString(d, 'f', decimals)
                                                        : QString::number(d, 'f', decimals);
        // At most the # places are dropped, which keeps the zeros of whole numbers: "0" leaves 100
        // alone. With "0.##" the value 3 goes from "3.00" to "3.", and the point is removed next.
        for (int optional = decimals - shown; optional > 0 && text.endsWith(QLatin1Char('0')); --optional)
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    // Whole numbers use their own conversion, so large ones do not lose digits by way of a double.
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        return v.toString();
    // Ten decimals hide binary rounding: 0.1 + 0.2 becomes "0.3000000000" and then "0.3". The
    // point stops the loop, so 100 keeps its zeros. A tiny negative value ends as "-0", hence the
    // last test.
    QString s = QString::number(d, 'f', 10);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString DGBToBig5(const QVariant &s) { return ToTraditionalChinese(formatValue(s)); }

// Null is passed on as 0. Other values go through their formatted text, so a number held as text
// works too; text that is not a number, blank text included, throws.
QString ChineseMoney(const QVariant &d)
{
    if (!d.isValid() || d.isNull())
        return ToChineseCapitalDigits(0);
    const QString s = formatValue(d).trimmed();
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("“%1”不是有效的数值").arg(s));
    return ToChineseCapitalDigits(value);
}

QString ChineseMoneyWords(const QVariant &d)
{
    if (!d.isValid() || d.isNull())
        return ToChineseMoneyWords(0);
    const QString s = formatValue(d).trimmed();
    bool ok = false;
    const double value = s.toDouble(&ok);
    if (!ok)
        throw ReportError(QStringLiteral("“%1”不是有效的数值").arg(s));
    return ToChineseMoneyWords(value);
}

// Parses each distinct text once. A text that fails to parse throws before anything is inserted.
// The reference points at the shared object rather than into the map, so later insertions do not
// move it.
const ReportText &TextCache::get(const QString &text)
{
    auto it = m_texts.find(text);
    if (it == m_texts.end())
        it = m_texts.insert(text, std::make_shared<ReportText>(text));
    return *it.value();
}

}  // namespace kelvo::report
