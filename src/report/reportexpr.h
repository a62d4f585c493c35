#pragma once
// Expressions of report texts. A text is literal text with expressions in
// square brackets: "第[PAGE]页 共[PAGECOUNT]页", "[公司名称]",
// "合计：[SUM(Amount)]", "[ChineseMoney(SUM(Amount))]".
//
// An expression is made of
//   - names: a field of the data by name or caption (also written
//     数据来源."字段" or RMDBDataSet1."Field", or in double quotes), else a
//     report variable, else PAGE (page number) or PAGECOUNT (page count);
//   - numbers, 'text' in single quotes;
//   - + - * / (+ joins texts), comparisons = <> < > <= >=, parentheses;
//   - functions SUM(x), SUMONEUNIT(x, unit) (the sum when all rows have
//     one unit, else nothing), COUNT(), COUNT(x) over the band's rows (a group's
//     rows in its footer, the page's rows in the page footer, else every
//     row), DGBToBig5(s), ChineseMoney(d) (digits for the boxes of a
//     pre-printed form), ChineseMoneyWords(d) (the amount in words).

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace kelvo::report {

class ReportData;

struct EvalContext {
    const ReportData *data = nullptr;
    int row = -1;                 // current row for field values
    int aggFrom = 0, aggTo = 0;   // rows of SUM and COUNT: [aggFrom, aggTo)
    int page = 1, pageCount = 1;
    // Report variables the program answers (company name, report maker ...);
    // an invalid QVariant leaves the name unknown.
    std::function<QVariant(const QString &)> variable;
};

struct ExprNode;

class Expression {
public:
    // Throws ReportError on a syntax error.
    explicit Expression(const QString &source);
    ~Expression();
    QVariant evaluate(const EvalContext &ctx) const;  // throws ReportError
    QString source() const { return m_source; }

private:
    QString m_source;
    std::shared_ptr<ExprNode> m_root;
};

// A text with bracketed expressions, compiled once.
class ReportText {
public:
    explicit ReportText(const QString &text);
    // The text with every expression replaced by its formatted value.
    QString evaluate(const EvalContext &ctx, const QString &format = {}) const;
    // The single value when the text is exactly one expression, else the text.
    QVariant value(const EvalContext &ctx, const QString &format = {}) const;
    bool isSingleExpression() const { return m_parts.size() == 1 && m_parts.first().expr; }

private:
    struct Part {
        QString literal;
        std::shared_ptr<Expression> expr;
    };
    QList<Part> m_parts;
};

// Display text of a value: numbers by format ("0.00", "#,##0.00") or without
// trailing zeros, dates as yyyy-MM-dd.
QString formatValue(const QVariant &v, const QString &format = {});

// The two text functions that templates may call.
QString DGBToBig5(const QVariant &s);
QString ChineseMoney(const QVariant &d);  // throws ReportError when d is no number
// The amount in words ("壹佰零壹元柒角整"); throws ReportError when d is no number.
QString ChineseMoneyWords(const QVariant &d);

// Compiles texts once per rendering.
class TextCache {
public:
    const ReportText &get(const QString &text);

private:
    QHash<QString, std::shared_ptr<ReportText>> m_texts;
};

}  // namespace kelvo::report
