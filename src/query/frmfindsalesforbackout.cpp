/*
 * Builds UNION ALL statements over delivery and return lines and describes the window that lists
 * them. The first show picks a statement, by date or by PresetKey, and stores it in SQL before the
 * base window handles the event. Later the condition button can supply another: the dialog returns
 * bare terms, conditionStatement() puts them into both halves, and a cancelled dialog yields no
 * statement. The builders are static and use no window, so the lambdas in member() can call them
 * directly.
 */
#include "query/frmfindsalesforbackout.h"

#include "platform/session.h"
#include "platform/screenregistry.h"
#include "query/linedialogs.h"
#include "query/registerquery.h"

#include <QAction>
#include <QRegularExpression>

namespace kelvo::query {

namespace {

const QString kUnion = QStringLiteral("\nUnion All\n");

// The same text with placeholders of its own, so that one set of terms can
// stand twice in a statement.
db::Sql rebound(const db::Sql &s)
{
    db::Sql out;
    out.text = s.text;
    for (const auto &p : s.params) {
        const QString name = db::Sql::uniqueName();
        // The word boundary keeps a placeholder from matching the start of a longer one: renaming
        // :a1 without it would also damage :a10.
        out.text.replace(QRegularExpression(QStringLiteral(":%1\\b").arg(QRegularExpression::escape(p.first))),
                         QStringLiteral(":") + name);
        out.params.append({name, p.second});
    }
    return out;
}

}  // namespace

db::Sql TFrmFindSalesForBackout::dateStatement()
{
    const QString day = login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"));
    db::Sql s;
    s.text = QStringLiteral("Select * From SalesView1 Where AppDate =") + s.bind(day) + kUnion +
             QStringLiteral("Select * From SalesBackoutView1 Where AppDate =") + s.bind(day);
    return s;
}

db::Sql TFrmFindSalesForBackout::keyedStatementFor(const QString &key)
{
    db::Sql s;
    const QString audited = QStringLiteral("已审核");
    // Each half binds the key and the status for itself, four values in all, so the halves share
    // no placeholder.
    s.text = QStringLiteral("Select * From SalesView1 Where AppNo = %1 And AppStatus = %2").arg(s.bind(key), s.bind(audited)) +
             kUnion +
             QStringLiteral("Select * From SalesBackoutView1 Where AppNo = %1 and AppStatus =%2")
                 .arg(s.bind(key), s.bind(audited));
    return s;
}

db::Sql TFrmFindSalesForBackout::conditionStatement(const db::Sql &terms)
{
    db::Sql s;
    // The 1=1 gives terms that start with "and" something to follow. With no box ticked there are
    // no terms, and both views are listed whole.
    s.text = QStringLiteral("Select * From SalesView1 where 1=1");
    s += terms;
    s.text += kUnion + QStringLiteral("Select * From SalesBackoutView1 Where 1=1");
    s += rebound(terms);
    return s;
}

QString TFrmFindSalesForBackout::formOfNumber(const QString &number)
{
    if (number.isEmpty())
        return {};
    // XC0001 gives FrmSales; a number with another prefix gives FrmSalesBackout.
    return number.left(2) == QLatin1String("XC") ? QStringLiteral("FrmSales") : QStringLiteral("FrmSalesBackout");
}

QueryMember TFrmFindSalesForBackout::member()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindSalesForBackout");
    m.className = QStringLiteral("TFrmFindSalesForBackout");
    m.caption = QStringLiteral("销货出库单明细资料查询(含退货)");
    m.sqlFlag = QStringLiteral("2");
    m.conditionCaption = QStringLiteral("条件查询");
    m.quickQuery = [](QueryWindow *form) -> std::optional<db::Sql> {
        TfrmFindSalesForBackoutCase dlg(form, &form->database());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return conditionStatement(dlg.SQLCondition);
    };
    m.detailForm = QStringLiteral("FrmSales");
    m.detailNumberColumn = QStringLiteral("AppNo");
    m.detailFormOf = [](QueryWindow *, const QString &number) { return formOfNumber(number); };
    m.emptyListMessage = QStringLiteral("没有可供查看的单据！");
    m.detailButton = false;
    m.detailOnDoubleClick = true;
    m.quickSearchBar = false;
    m.compoundQuery = false;
    m.keyedStatement = [](QueryWindow *, const QString &key) -> std::optional<db::Sql> {
        return keyedStatementFor(key);
    };
    return m;
}

TFrmFindSalesForBackout::TFrmFindSalesForBackout(QWidget *parent, db::Database *db)
    : QueryWindow(member(), parent, db)
{
    // One action under two names, not a second button: both pointers lead to the same QAction,
    // which the base constructor must have created by now.
    dxBarButton8 = dxBarButton7;
    dxBarButton8->setObjectName(QStringLiteral("dxBarButton8"));
    dxBarButton8->setText(QStringLiteral("条件查询"));
}

void TFrmFindSalesForBackout::showEvent(QShowEvent *e)
{
    // The opening statement: the business date, or the key set before showing.
    if (m_firstShow) {
        // Cleared at once, so a later show keeps the statement the window holds; a PresetKey set
        // after the first show is not read here.
        m_firstShow = false;
        SQLFlag = QStringLiteral("2");
        SQL = PresetKey.isEmpty() ? dateStatement() : keyedStatementFor(PresetKey);
    }
    QueryWindow::showEvent(e);
}

void registerFrmFindSalesForBackout(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmFindSalesForBackout"), QStringLiteral("TFrmFindSalesForBackout"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmFindSalesForBackout(parent); }});
}

}  // namespace kelvo::query

#include "moc_frmfindsalesforbackout.cpp"
