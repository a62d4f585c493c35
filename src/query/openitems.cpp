/*
 * Builds the configuration of eight open-item windows and hands it to the screen registry. Each
 * block in openItemMembers starts from base, which fills the common fields, then adds conditions,
 * a search dialog and the way to a row's document. Four lists find the document form from the
 * prefix of the row's number through formOfNumberAmong; the other four name a fixed form. The
 * conditions are stored as functions, so their SQL is made when a window asks for it and not when
 * the list is built. The money journal uses formOfNumberAmong too, with its own prefixes.
 */
#include "query/openitems.h"

#include "core/documentdesc.h"
#include "core/documentkinds.h"
#include "platform/screenregistry.h"
#include "query/registerquery.h"

namespace kelvo::query {

namespace {

// For text without values to bind. The callers pass fixed column names and literals; a partner key
// goes through bind instead, as in openItemList.
db::Sql plain(const QString &text)
{
    db::Sql s;
    s.text = text;
    return s;
}

QueryMember base(const QString &form, const QString &caption, const QString &table, const QString &sort)
{
    QueryMember m;
    m.formName = form;
    // The class name is the form name with a T in front, so FrmFindDueCX gives TFrmFindDueCX; one
    // argument keeps the two in step.
    m.className = QStringLiteral("T") + form;
    m.caption = caption;
    m.tableName = table;
    m.sortFieldName = sort;
    m.conditionCaption = QStringLiteral("条件设置");
    return m;
}

// An open-item list: the items with an amount left, all or one partner's.
void openItemList(QueryMember &m, const QString &openColumn, const QString &partnerColumn)
{
    m.defaultCondition = QStringLiteral("2");
    // The test is for not equal to zero, so a negative amount stays listed: 120 and -50 show, 0
    // does not. The column name is captured by value because the stored function outlives this
    // call.
    m.condition = [openColumn] { return plain(openColumn + QStringLiteral(" <> 0")); };
    // Used when an opener gives a partner key. The open-amount test is repeated here because this
    // statement is built whole and does not go through m.condition; a change to one has to be made
    // in both. The key is bound, while the column names are written into the text and must come
    // from code.
    m.keyedStatement = [openColumn, partnerColumn](QueryWindow *form,
                                                   const QString &key) -> std::optional<db::Sql> {
        db::Sql s;
        s.text = QStringLiteral("Select * From ") + form->database().canonicalTable(form->TableName) +
                 QStringLiteral(" Where ") + openColumn + QStringLiteral(" <> 0 and ") + partnerColumn +
                 QStringLiteral(" = ") + s.bind(key);
        return s;
    };
}

// The kinds whose audit writes the open items of each side.
const QStringList &payablePrefixes()
{
    // Filled on the first call and kept for the rest of the run. The reference returned stays
    // valid because the list is static.
    static const QStringList prefixes = openItemPrefixes(OpenItemSide::Payable);
    return prefixes;
}
const QStringList &receivablePrefixes()
{
    static const QStringList prefixes = openItemPrefixes(OpenItemSide::Receivable);
    return prefixes;
}

}  // namespace

QString formOfNumberAmong(const QString &number, const QStringList &prefixes)
{
    // Case does not matter, since the prefix is raised before the lookup: "cr0001" gives "CR". A
    // number shorter than two characters, or a prefix outside the list given, yields an empty form
    // name.
    const QString prefix = number.left(2).toUpper();
    if (prefix.size() < 2 || !prefixes.contains(prefix))
        return {};
    // Quotations were once numbered "SB".
    if (prefix == QLatin1String("SB"))
        return documentKind(QStringLiteral("BJ"))->formName;
    // If a listed prefix has no document kind, the null test turns that into an empty name too.
    const DocumentKind *k = documentKind(prefix);
    return k ? k->formName : QString();
}

SearchBaseConfig paymentDayCase()
{
    // Each row holds the name of a check box, the column it stands for and an optional text. The
    // payables list and the payables ageing list share this dialog, so the columns have to be
    // present in both CustomerPaymentView and FindCustomerPaymentDayView.
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickPaymentDayCase");
    c.caption = QStringLiteral("条件设置");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("CustomerEndDate"), QStringLiteral("结帐日期")},
              {QStringLiteral("chk_AppNo"), QStringLiteral("CustomerPaymentNo"), QStringLiteral("来源单号")},
              {QStringLiteral("chk_Customer"), QStringLiteral("VardonNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("VardonName"), {}},
              {QStringLiteral("chk_Summary"), QStringLiteral("CustomerPaymentSummary"), {}}};
    return c;
}

SearchBaseConfig acceptDayCase()
{
    // Shared by the receivables list and the receivables ageing list, so its columns have to be
    // present in both of their views.
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickAcceptDayCase");
    c.caption = QStringLiteral("条件设置");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("CustomerEndDate"), QStringLiteral("结帐日期")},
              {QStringLiteral("chk_AppNo"), QStringLiteral("CustomerAcceptNo"), QStringLiteral("来源单号")},
              {QStringLiteral("chk_Customer"), QStringLiteral("CustomerNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("CustomerName"), {}},
              {QStringLiteral("chk_Summary"), QStringLiteral("CustomerAcceptSummary"), {}}};
    return c;
}

SearchBaseConfig dueCXCase()
{
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickDueCXCase");
    c.caption = QStringLiteral("条件设置");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("DueDate"), {}},
              {QStringLiteral("chk_AppNo"), QStringLiteral("DueNo"), {}},
              {QStringLiteral("chk_Customer"), QStringLiteral("DueCustomerNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("VardonName"), {}},
              {QStringLiteral("chk_Person"), QStringLiteral("DuePerson"), {}},
              {QStringLiteral("chk_Dept"), QStringLiteral("DueDept"), QStringLiteral("部    门")},
              {QStringLiteral("chk_OtherNo"), QStringLiteral("DueOtherNo"), {}},
              {QStringLiteral("chk_WorkPerson"), QStringLiteral("DueWorkUserNo"), {}}};
    return c;
}

SearchBaseConfig dueCXProcessCase()
{
    // Check box names known from the other dialogs are tied to other columns here: chk_AppNo
    // stands for YFNo and chk_Summary for FKNo, the column from which the detail step takes its
    // number as well.
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickDueCXProcessCase");
    c.caption = QStringLiteral("条件设置");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("DueDate"), {}},
              {QStringLiteral("chk_AppNo"), QStringLiteral("YFNo"), QStringLiteral("付款单号")},
              {QStringLiteral("chk_Customer"), QStringLiteral("DueCustomerNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("VardonName"), {}},
              {QStringLiteral("chk_Person"), QStringLiteral("DuePerson"), {}},
              {QStringLiteral("chk_Dept"), QStringLiteral("DueDept"), QStringLiteral("部    门")},
              {QStringLiteral("chk_OtherNo"), QStringLiteral("DueOtherNo"), {}},
              {QStringLiteral("chk_Summary"), QStringLiteral("FKNo"), QStringLiteral("冲销单号")}};
    return c;
}

SearchBaseConfig acceptCXProcessCase()
{
    // As in dueCXProcessCase, chk_Summary stands for the write-off number. The column is spelled
    // FkNo here, as in the detail column of the member that uses this dialog.
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickAcceptCXProcessCase");
    c.caption = QStringLiteral("条件设置");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("AcceptDate"), {}},
              {QStringLiteral("chk_AppNo"), QStringLiteral("YFNo"), QStringLiteral("付款单号")},
              {QStringLiteral("chk_Customer"), QStringLiteral("AcceptCustomerNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("CustomerName"), {}},
              {QStringLiteral("chk_Person"), QStringLiteral("AcceptPerson"), {}},
              {QStringLiteral("chk_Dept"), QStringLiteral("AcceptDept"), QStringLiteral("部    门")},
              {QStringLiteral("chk_OtherNo"), QStringLiteral("AcceptOtherNo"), {}},
              {QStringLiteral("chk_Summary"), QStringLiteral("FkNo"), QStringLiteral("冲销单号")},
              {QStringLiteral("chk_WorkPerson"), QStringLiteral("AcceptWorkUser"), {}}};
    return c;
}

SearchBaseConfig acceptCase()
{
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickAcceptCase");
    c.caption = QStringLiteral("查询条件");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("AcceptDate"), {}},
              {QStringLiteral("chk_AppNo"), QStringLiteral("AcceptNo"), {}},
              {QStringLiteral("chk_Customer"), QStringLiteral("AcceptCustomerNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("CustomerName"), {}},
              {QStringLiteral("chk_Person"), QStringLiteral("AcceptPerson"), {}},
              {QStringLiteral("chk_Dept"), QStringLiteral("AcceptDept"), {}},
              {QStringLiteral("chk_OtherNo"), QStringLiteral("AcceptOtherNo"), {}},
              {QStringLiteral("chk_WorkPerson"), QStringLiteral("AcceptWorkUser"), {}},
              {QStringLiteral("chk_Summary"), QStringLiteral("AcceptInvoiceNo"), QStringLiteral("发票号码")}};
    return c;
}

QList<QueryMember> openItemMembers()
{
    QList<QueryMember> out;
    // Makes the detail function for a set of prefixes. The returned function holds its own copy of
    // the list, so it can be stored in a member after this call has ended.
    auto byPrefix = [](const QStringList &prefixes) {
        return [prefixes](QueryWindow *, const QString &number) { return formOfNumberAmong(number, prefixes); };
    };

    {
        QueryMember m = base(QStringLiteral("FrmFindCustomerPayment"), QStringLiteral("应付帐款资料查询"),
                             QStringLiteral("CustomerPaymentView"), QStringLiteral("CustomerPaymentDate"));
        openItemList(m, QStringLiteral("CustomerPaymentNoPrice"), QStringLiteral("VardonNo"));
        m.searchDialog = paymentDayCase();
        m.detailNumberColumn = QStringLiteral("CustomerPaymentNo");
        // A prefix found only on the receivable side yields an empty form name here.
        m.detailFormOf = byPrefix(payablePrefixes());
        m.emptyListMessage = QString();
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindCustomerAccept"), QStringLiteral("应收帐款资料查询"),
                             QStringLiteral("CustomerAcceptView"), QStringLiteral("CustomerAcceptDate"));
        openItemList(m, QStringLiteral("CustomerAcceptNoPrice"), QStringLiteral("CustomerNo"));
        m.searchDialog = acceptDayCase();
        m.detailNumberColumn = QStringLiteral("CustomerAcceptNo");
        m.detailFormOf = byPrefix(receivablePrefixes());
        m.emptyListMessage = QString();
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindCustomerPaymentDay"), QStringLiteral("应付帐款帐龄查询"),
                             QStringLiteral("FindCustomerPaymentDayView"), QStringLiteral("CustomerPaymentYear"));
        // The two ageing lists set neither a condition nor a keyed statement, so nothing in their
        // configuration narrows the view at the start.
        m.searchDialog = paymentDayCase();
        m.conditionCaption = QStringLiteral("快速查询");
        m.detailNumberColumn = QStringLiteral("CustomerPaymentNo");
        m.detailFormOf = byPrefix(payablePrefixes());
        m.emptyListMessage = QString();
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindCustomerAcceptDay"), QStringLiteral("应收帐款帐龄查询"),
                             QStringLiteral("FindCustomerAcceptDayView"), QStringLiteral("CustomerAcceptYear"));
        m.searchDialog = acceptDayCase();
        m.detailNumberColumn = QStringLiteral("CustomerAcceptNo");
        m.detailFormOf = byPrefix(receivablePrefixes());
        m.emptyListMessage = QString();
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindDueCX"), QStringLiteral("预付款余额查询"),
                             QStringLiteral("DueCXView"), QStringLiteral("DueNo"));
        m.defaultCondition = QStringLiteral("2");
        m.condition = [] { return plain(QStringLiteral("NoDuePrice <> 0")); };
        m.searchDialog = dueCXCase();
        m.conditionCaption = QStringLiteral("快速查询");
        m.detailForm = QStringLiteral("FrmDue");
        m.detailNumberColumn = QStringLiteral("DueNo");
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindDueCXProcess"), QStringLiteral("预付款冲帐过程查询"),
                             QStringLiteral("DueCXProcessView"), QStringLiteral("YFNo"));
        m.defaultCondition = QStringLiteral("2");
        // Wrapped in a function so that the business date is looked up when the condition is
        // needed, not when the members are registered.
        m.condition = [] { return businessDateIs(QStringLiteral("DueDate")); };
        m.searchDialog = dueCXProcessCase();
        // The payment that did the write-off.
        m.detailForm = QStringLiteral("FrmDue");
        m.detailNumberColumn = QStringLiteral("FKNo");
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindAcceptCX"), QStringLiteral("预收帐款余额查询"),
                             QStringLiteral("AcceptCXView"), QStringLiteral("AcceptNo"));
        m.defaultCondition = QStringLiteral("2");
        m.condition = [] { return plain(QStringLiteral("NoAcceptPrice <> 0")); };
        m.searchDialog = acceptCase();
        m.detailForm = QStringLiteral("FrmAccept");
        m.detailNumberColumn = QStringLiteral("AcceptNo");
        m.emptyListMessage = QStringLiteral("没有可供查看的单据！");
        m.detailButton = false;
        out << m;
    }
    {
        QueryMember m = base(QStringLiteral("FrmFindAcceptCXProcess"), QStringLiteral("预收款冲帐过程查询"),
                             QStringLiteral("AcceptCXProcessView"), QStringLiteral("YFNo"));
        m.defaultCondition = QStringLiteral("2");
        m.condition = [] { return businessDateIs(QStringLiteral("AcceptDate")); };
        m.searchDialog = acceptCXProcessCase();
        // The receipt that did the write-off.
        m.detailForm = QStringLiteral("FrmAccept");
        m.detailNumberColumn = QStringLiteral("FkNo");
        m.detailButton = false;
        out << m;
    }
    return out;
}

void registerOpenItems(ui::ScreenRegistry &screens)
{
    // The members, with their prefix lists and dialog rows, are built during this call; the
    // functions stored in them run later.
    registerQueryMembers(screens, openItemMembers());
}

}  // namespace kelvo::query
