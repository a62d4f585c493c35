/*
 * Twenty totals windows driven by one table of rows, each holding the parts of a grouped select,
 * the captions and the kind of condition dialog. The definitions and the window members are
 * derived from that table once and found by form name. A window opens on the statement for the
 * business date, and its condition button builds the same select under the dialog's where-part;
 * both go through totalStatement(). TFrmFindTotal adds a chart or a jump to a partner's open items
 * where the definition asks for it. registerTotals() registers this one class under every form
 * name.
 */
#include "query/totals.h"

#include "core/helpers.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "query/linedialogs.h"
#include "query/registerquery.h"
#include "query/totalsdialogs.h"
#include "querybase/frmsearchbase.h"

#include <QAction>
#include <QToolBar>

namespace kelvo::query {

namespace {

// ---- the condition dialogs of the line views (check-box dialogs)

SearchBaseConfig dialog(const QString &formName, const QString &caption, const QList<SearchRow> &rows)
{
    SearchBaseConfig c;
    c.formName = formName;
    c.caption = caption;
    c.rows = rows;
    return c;
}

}  // namespace

// Used by the purchase order totals by item and by supplier. The rows name columns of
// SpeakforView, including some that neither total shows, because they filter lines before these
// are summed.
SearchBaseConfig quickSpeakforTotalDialog()
{
    return dialog(QStringLiteral("FrmFindQuickSpeakforTotal"), QStringLiteral("查询条件"),
                  {{QStringLiteral("chk_DD"), QStringLiteral("SpeakforDate"), {}},
                   {QStringLiteral("chk_Check"), QStringLiteral("SpeakforCheckStatus"), {}},
                   {QStringLiteral("chk_Customer"), QStringLiteral("SpeakforCustomerNo"), {}},
                   {QStringLiteral("chk_CustomerName"), QStringLiteral("VardonName"), {}},
                   {QStringLiteral("chk_Person"), QStringLiteral("SpeakforUserNo"), {}},
                   {QStringLiteral("chk_Dept"), QStringLiteral("SpeakforDept"), {}},
                   {QStringLiteral("chk_WorkPerson"), QStringLiteral("SpeakforWorkUser"), {}},
                   {QStringLiteral("chk_ItemNo"), QStringLiteral("ItemNo"), {}},
                   {QStringLiteral("chk_ItemName"), QStringLiteral("ItemName"), {}},
                   {QStringLiteral("chk_ItemTypeNo"), QStringLiteral("ItemTypeNo"), {}}});
}

namespace {

// The dialogs of the line detail screens, by class name.
std::function<SearchBaseConfig()> lineDialog(const QString &className)
{
    // Returns a function, not a configuration: the dialog is put together when the condition
    // button is pressed. The class name is captured by value because the function outlives this
    // call.
    return [className] { return lineDialogConfig(className); };
}

// ---- the twenty totals

enum class DialogKind { SearchBase, Payment, Accept, Expense, Income };

// def is the part handed out through totalDefinitions(); the rest serves the window and its
// registration. searchDialog is filled for the kind SearchBase and empty for the other four, whose
// dialogs are classes of their own.
struct TotalRow {
    TotalDefinition def;
    QString className, caption, conditionCaption;
    DialogKind dialog = DialogKind::SearchBase;
    std::function<SearchBaseConfig()> searchDialog;
};

// The item columns shown by the by-item totals. Each must also stand in kItemGroup, since a column
// that is not summed has to be grouped, so change the two together.
const QString kItemList = QStringLiteral(
    "ItemNo,ItemName,ItemSpec,ItemColor,ItemLogo,ItemMaterial,ItemDefine1,ItemDefine2,ItemUnit");
// Grouping by all nine columns means that lines of one ItemNo with different names or units give
// separate rows. Both constants are set during start-up, so totalRows() must not be called first
// from a static initialiser in another source file, where they may still be empty.
const QString kItemGroup = QStringLiteral(
    "Group by ItemNo,ItemName,ItemSpec,ItemColor,ItemLogo,ItemMaterial,ItemDefine1,ItemDefine2,ItemUnit Order by "
    "ItemNo");

// The commission rate of the employee in a column of SalesView, in
// percent (an empty rate is 0; no employee row leaves it empty).
QString rateOf(const QString &personColumn)
{
    // The subquery names SalesView outright and refers to the row outside it. A total using it
    // must therefore select from SalesView itself, under that name and without an alias.
    return QStringLiteral("(Select COALESCE(UserRate,0) From UserTable Where UserNo = SalesView.%1)").arg(personColumn);
}

QString commissionList(const QString &person, const QString &personName)
{
    // The rate subquery goes in twice, once as a column and once in the commission: sales of 2000
    // at a rate of 3 give 2000 * 3/100 = 60. Where the employee has no row, rate and commission
    // are both empty. The three texts are put in by one arg() call, so none of them is searched
    // for place markers again. The total must group by the person column, on which the rate
    // depends.
    return QStringLiteral("%1,%2,Sum(SalesQuantity) as TotSalesQuantity,$MSUM(TaxPrice) AS xTotSalesTaxPrice,"
                          "$MSUM(SalesPrice) as xTotSalesPrice,%3 AS UserRate,$MSUM(SalesPrice) * %3/100 AS SalesPersonRate")
        .arg(person, personName, rateOf(person));
}

// A total's row, appended to `rows`.
auto rowAdder(QList<TotalRow> &rows)
{
    // Holds `rows` by reference, so it may be used only while that list exists. The first seven
    // arguments are all strings and a swapped pair still compiles: form, caption, source, select
    // list, date column, grouping, button caption. The openItems fields have no argument here and
    // are set on the new row afterwards.
    return [&rows](const QString &form, const QString &caption, const QString &source, const QString &list,
                   const QString &dateColumn, const QString &groupOrder, const QString &conditionCaption,
                   DialogKind kind, std::function<SearchBaseConfig()> searchDialog, const PieChartConfig &pie) {
        TotalRow r;
        r.def.formName = form;
        r.def.source = source;
        r.def.selectList = list;
        r.def.dateColumn = dateColumn;
        r.def.groupOrder = groupOrder;
        r.def.pie = pie;
        r.className = QStringLiteral("T") + form;
        r.caption = caption;
        r.conditionCaption = conditionCaption;
        r.dialog = kind;
        r.searchDialog = std::move(searchDialog);
        rows << r;
    };
}

// 1-7: by item.
void totalsByItem(QList<TotalRow> &rows)
{
    // In the rows below, the pie's last value must be an alias from the select list, such as
    // SpeakforPrice, because the chart draws on the result of the total and not on the view.
    const auto add = rowAdder(rows);
    const QString set = QStringLiteral("条件设置");
    const auto sb = DialogKind::SearchBase;
    add(QStringLiteral("FrmFindSpeakforTotal"), QStringLiteral("采购单资料汇总(依产品)"), QStringLiteral("SpeakforView"),
        kItemList + QStringLiteral(",Sum(ItemQuantity) as SpeakforQuantity,$MSUM(TaxPrice) AS SpeakforTaxPrice,"
                                   "$MSUM(ItemPrice) as SpeakforPrice"),
        QStringLiteral("SpeakforDate"), kItemGroup, set, sb, quickSpeakforTotalDialog,
        {QStringLiteral("采购单资料图表(依产品)"), QStringLiteral("ItemName"), QStringLiteral("SpeakforPrice")});
    // Takes the dialog of the matching line screen. Its conditions go into the where-part, so they
    // pick lines of StockinView before these are added up.
    add(QStringLiteral("FrmFindStockinTotal"), QStringLiteral("采购入库单资料汇总(依产品)"), QStringLiteral("StockinView"),
        kItemList + QStringLiteral(",Sum(ItemQuantity) as StockinQuantity,$MSUM(TaxPrice) AS StockinTaxPrice,"
                                   "$MSUM(ItemPrice) as StockinPrice"),
        QStringLiteral("StockinDate"), kItemGroup, set, sb, lineDialog(QStringLiteral("TFrmFindQuickStockinDetailCase")),
        {QStringLiteral("采购入库单资料图表(依产品)"), QStringLiteral("ItemName"), QStringLiteral("StockinPrice")});
    add(QStringLiteral("FrmFindBackoutTotal"), QStringLiteral("采购退货单资料汇总(依产品)"), QStringLiteral("BackoutView"),
        kItemList + QStringLiteral(",Sum(ItemQuantity) as BackoutQuantity,$MSUM(TaxPrice) AS BackoutTaxPrice,"
                                   "$MSUM(ItemPrice) as BackoutPrice"),
        QStringLiteral("BackoutDate"), kItemGroup, set, sb, lineDialog(QStringLiteral("TFrmFindQuickBackoutDetailCase")),
        {QStringLiteral("采购退货单资料图表(依产品)"), QStringLiteral("ItemName"), QStringLiteral("BackoutPrice")});
    // The empty pie configuration has no value column, so this window gets neither a chart nor a
    // chart button.
    add(QStringLiteral("FrmFindQuotationTotal"), QStringLiteral("报价单资料汇总"), QStringLiteral("QuotationView"),
        kItemList + QStringLiteral(",Sum(QuotationQuantity) as TotQuotationQuantity,$MSUM(TaxPrice) As "
                                   "TotQuotationTaxPrice,$MSUM(QuotationPrice) as TotQuotationPrice"),
        QStringLiteral("QuotationDate"), kItemGroup, set, sb, lineDialog(QStringLiteral("TFrmFindQuickQuotationDetailCase")), {});
    // Writes its columns out because ItemSpec stands after ItemDefine2 here, unlike in kItemList.
    // Its select list and its Group by have to be kept in step by hand.
    add(QStringLiteral("FrmFindSalesSpeakforTotal"), QStringLiteral("销售订单资料汇总(依产品)"),
        QStringLiteral("SalesSpeakforView"),
        QStringLiteral("ItemNo,ItemName,ItemColor,ItemLogo,ItemMaterial,ItemDefine1,ItemDefine2,ItemSpec,ItemUnit,"
                       "Sum(SalesSpeakforQuantity) as TotSalesSpeakforQuantity,$MSUM(TaxPrice) AS "
                       "TotSalesSpeakforTaxPrice,$MSUM(SalesSpeakforPrice) as TotSalesSpeakforPrice"),
        QStringLiteral("SalesSpeakforDate"),
        QStringLiteral("Group by ItemNo,ItemName,ItemColor,ItemLogo,ItemMaterial,ItemDefine1,ItemDefine2,ItemSpec,"
                       "ItemUnit Order by ItemNo"),
        set, sb, lineDialog(QStringLiteral("TFrmFindQuickSalesSpeakforDetailCase")),
        {QStringLiteral("销售订单资料图表(依产品)"), QStringLiteral("ItemName"), QStringLiteral("TotSalesSpeakforPrice")});
    add(QStringLiteral("FrmFindSalesTotal"), QStringLiteral("销售出库单资料汇总(依产品)"), QStringLiteral("SalesView"),
        kItemList + QStringLiteral(",Sum(SalesQuantity) as TotSalesQuantity,$MSUM(TaxPrice) AS xTotSalesTaxPrice,"
                                   "$MSUM(SalesPrice) as xTotSalesPrice"),
        QStringLiteral("SalesDate"), kItemGroup, set, sb, lineDialog(QStringLiteral("TFrmFindQuickSalesDetailCase")),
        {QStringLiteral("销售出库单资料图表(依产品)"), QStringLiteral("ItemName"), QStringLiteral("xTotSalesPrice")});
    add(QStringLiteral("FrmFindSalesBackoutTotal"), QStringLiteral("销售退货单资料汇总(依产品)"),
        QStringLiteral("SalesBackoutView"),
        kItemList + QStringLiteral(",Sum(SalesBackoutQuantity) as TotBackoutQuantity,$MSUM(TaxPrice) AS "
                                   "TotBackoutTaxPrice,$MSUM(SalesBackoutPrice) as TotBackoutPrice"),
        QStringLiteral("SalesBackoutDate"), kItemGroup, QStringLiteral("设置条件"), sb, lineDialog(QStringLiteral("TFrmFindQuickSalesBackoutDetailCase")),
        {QStringLiteral("销售退货单资料图表(依产品)"), QStringLiteral("ItemName"), QStringLiteral("TotBackoutPrice")});
}

// 8-13: by supplier or customer, the largest amount first.
void totalsByPartner(QList<TotalRow> &rows)
{
    // Sorting uses the alias of the summed amount, which SQL allows in Order by. Renaming an alias
    // therefore means changing the select list, the Order by and the pie together.
    const auto add = rowAdder(rows);
    const QString set = QStringLiteral("条件设置");
    const auto sb = DialogKind::SearchBase;
    add(QStringLiteral("FrmFindSpeakforTotalByCustomer"), QStringLiteral("采购单资料汇总(依厂商)"),
        QStringLiteral("SpeakforView"),
        QStringLiteral("SpeakforCustomerNo,VardonName,Sum(ItemQuantity) as SpeakforQuantity,$MSUM(TaxPrice) AS "
                       "SpeakforTaxPrice,$MSUM(ItemPrice) as SpeakforPrice"),
        QStringLiteral("SpeakforDate"),
        QStringLiteral("Group by SpeakforCustomerNo,VardonName Order by SpeakforPrice DESC"), set, sb,
        quickSpeakforTotalDialog,
        {QStringLiteral("采购单资料图表(依厂商)"), QStringLiteral("VardonName"), QStringLiteral("SpeakforPrice")});
    add(QStringLiteral("FrmFindStockinTotalByCustomer"), QStringLiteral("采购入库单资料汇总(依厂商)"),
        QStringLiteral("StockinView"),
        QStringLiteral("StockinCustomerNo,VardonName,Sum(ItemQuantity) as StockinQuantity,$MSUM(TaxPrice) AS "
                       "StockinTaxPrice,$MSUM(ItemPrice) as StockinPrice"),
        QStringLiteral("StockinDate"), QStringLiteral("Group by StockinCustomerNo,VardonName Order by StockinPrice DESC"),
        QStringLiteral("条件查询"), sb, lineDialog(QStringLiteral("TFrmFindQuickStockinDetailCase")),
        {QStringLiteral("采购订单资料图表(依厂商)"), QStringLiteral("VardonName"), QStringLiteral("StockinPrice")});
    add(QStringLiteral("FrmFindBackoutTotalByCustomer"), QStringLiteral("采购退货单汇总(依厂商)"),
        QStringLiteral("BackoutView"),
        QStringLiteral("BackoutCustomerNo,VardonName,Sum(ItemQuantity) as BackoutQuantity,$MSUM(TaxPrice) AS "
                       "BackoutTaxPrice,$MSUM(ItemPrice) as BackoutPrice"),
        QStringLiteral("BackoutDate"), QStringLiteral("Group by BackoutCustomerNo,VardonName Order by BackoutPrice DESC"),
        set, sb, lineDialog(QStringLiteral("TFrmFindQuickBackoutDetailCase")),
        {QStringLiteral("采购退货单资料图表(依厂商)"), QStringLiteral("VardonName"), QStringLiteral("BackoutPrice")});
    add(QStringLiteral("FrmFindSalesSpeakforTotalByCustomer"), QStringLiteral("销售订单资料汇总(依客户)"),
        QStringLiteral("SalesSpeakforView"),
        QStringLiteral("SalesSpeakforCustomerNo,CustomerName,Sum(SalesSpeakforQuantity) as TotSalesSpeakforQuantity,"
                       "$MSUM(TaxPrice) AS TotSalesSpeakforTaxPrice,$MSUM(SalesSpeakforPrice) as xTotSalesSpeakforPrice"),
        QStringLiteral("SalesSpeakforDate"),
        QStringLiteral("Group by SalesSpeakforCustomerNo,CustomerName Order by xTotSalesSpeakforPrice DESC"), set, sb,
        lineDialog(QStringLiteral("TFrmFindQuickSalesSpeakforDetailCase")),
        {QStringLiteral("销售订单资料图表(依客户)"), QStringLiteral("CustomerName"),
         QStringLiteral("xTotSalesSpeakforPrice")});
    // Reads SalesView2, not the SalesView of the by-item total, and adds the sum of
    // SalesDetailFLPrice. Both totals share one condition dialog, so the columns it filters on
    // must exist in both views.
    add(QStringLiteral("FrmFindSalesTotalByCustomer"), QStringLiteral("销售出库单资料汇总(依客户)"),
        QStringLiteral("SalesView2"),
        QStringLiteral("SalesCustomerNo,CustomerName,Sum(SalesQuantity) as TotSalesQuantity,$MSUM(TaxPrice) AS "
                       "xTotSalesTaxPrice,$MSUM(SalesPrice) as xTotSalesPrice,$MSUM(SalesDetailFLPrice) AS "
                       "SalesTotalFLPrice"),
        QStringLiteral("SalesDate"),
        QStringLiteral("Group by SalesCustomerNo,CustomerName Order by xTotSalesPrice DESC"), QStringLiteral("条件查询"),
        sb, lineDialog(QStringLiteral("TFrmFindQuickSalesDetailCase")),
        {QStringLiteral("销售出库单资料图表(依客户)"), QStringLiteral("CustomerName"), QStringLiteral("xTotSalesPrice")});
    add(QStringLiteral("FrmFindSalesBackoutTotalByCustomer"), QStringLiteral("销售退货单资料汇总(依客户)"),
        QStringLiteral("SalesBackoutView"),
        QStringLiteral("SalesBackoutCustomerNo,CustomerName,Sum(SalesBackoutQuantity) as TotBackoutQuantity,"
                       "$MSUM(TaxPrice) AS TotBackoutTaxPrice,$MSUM(SalesBackoutPrice) as TotBackoutPrice"),
        QStringLiteral("SalesBackoutDate"),
        QStringLiteral("Group by SalesBackoutCustomerNo,CustomerName Order by TotBackoutPrice DESC"), set, sb,
        lineDialog(QStringLiteral("TFrmFindQuickSalesBackoutDetailCase")),
        {QStringLiteral("销售退货单资料图表(依厂商)"), QStringLiteral("CustomerName"), QStringLiteral("TotBackoutPrice")});
}

// 14, 15: every open payable and receivable by partner.
void openItemTotals(QList<TotalRow> &rows)
{
    // The date column is left empty for both, so totalOpeningStatement() adds no where-part and
    // the windows open on all rows of their views.
    const auto add = rowAdder(rows);
    const QString set = QStringLiteral("条件设置");
    add(QStringLiteral("FrmFindPaymentTotal"), QStringLiteral("应付帐款资料汇总"), QStringLiteral("CustomerPaymentView"),
        QStringLiteral("VardonNo,VardonName,$MSUM(CustomerTotPrice) AS TotCustomerTotalPrice,$MSUM(CustomerFreePrice) AS "
                       "TotCustomerFreePrice,$MSUM(CustomerPaymentPrice) as TotCustomerPayemntPrice,"
                       "$MSUM(CustomerPaymentOkPrice) as TotCustomerPaymentOkPrice,$MSUM(CustomerPaymentNoPrice) as "
                       "TotCustomerPaymentNoPrice"),
        QString(), QStringLiteral("Group by VardonNo,VardonName Order by VardonNo"), set, DialogKind::Payment, {}, {});
    // rows.last() is the row added just above, so these two lines must directly follow their
    // add(). The key has to be a column of the select list, because the window reads it from the
    // current grid row.
    rows.last().def.openItemsForm = QStringLiteral("FrmFindCustomerPayment");
    rows.last().def.openItemsKey = QStringLiteral("VardonNo");
    // The address is shown and so must be grouped too: a customer whose rows carry two addresses
    // appears twice.
    add(QStringLiteral("FrmFindAcceptTotal"), QStringLiteral("应收帐款资料汇总"), QStringLiteral("CustomerAcceptView"),
        QStringLiteral("CustomerNo,CustomerName,CustomerAddress,$MSUM(CustomerTotalPrice) AS TotCustomerTotalPrice,"
                       "$MSUM(CustomerFreePrice) AS TotCustomerFreePrice,$MSUM(CustomerAcceptPrice) as "
                       "TotCustomerAcceptPrice,$MSUM(CustomerAcceptOkPrice) as TotCustomerAcceptOkPrice,"
                       "$MSUM(CustomerAcceptNoPrice) as TotCustomerAcceptNoPrice"),
        QString(), QStringLiteral("Group by CustomerNo,CustomerName,CustomerAddress Order by CustomerNo"), set,
        DialogKind::Accept, {}, {});
    // Double click and button in this window open FrmFindCustomerAccept for the CustomerNo of the
    // current row.
    rows.last().def.openItemsForm = QStringLiteral("FrmFindCustomerAccept");
    rows.last().def.openItemsKey = QStringLiteral("CustomerNo");
}

// 16, 17: by clerk and by delivery person, with their commission.
void commissionTotals(QList<TotalRow> &rows)
{
    // Both totals group by the column passed to commissionList() as the person, which its rate
    // subquery needs. Changing that column means changing the Group by as well.
    const auto add = rowAdder(rows);
    const auto sb = DialogKind::SearchBase;
    add(QStringLiteral("FrmFindSalesTotalByUser"), QStringLiteral("销售出库单资料汇总(依经办人)"),
        QStringLiteral("SalesView"), commissionList(QStringLiteral("SalesPerson"), QStringLiteral("UserName")),
        QStringLiteral("SalesDate"), QStringLiteral("Group by SalesPerson,UserName Order by xTotSalesPrice DESC"),
        QStringLiteral("查询条件"), sb, lineDialog(QStringLiteral("TFrmFindQuickSalesDetailCase")),
        {QStringLiteral("销售出库单资料图表(依经办人)"), QStringLiteral("UserName"), QStringLiteral("xTotSalesPrice")});
    // Has no pie configuration, so unlike the total by clerk it offers no chart.
    add(QStringLiteral("FrmFindSalesTotalBySHPerson"), QStringLiteral("销售出库单汇总(依送货人)"),
        QStringLiteral("SalesView"),
        commissionList(QStringLiteral("SalesSHPerson"), QStringLiteral("SalesSHPersonName")),
        QStringLiteral("SalesDate"),
        QStringLiteral("Group by SalesSHPerson,SalesSHPersonName Order by xTotSalesPrice DESC"),
        QStringLiteral("快速查询"), sb, lineDialog(QStringLiteral("TFrmFindQuickSalesDetailCase")), {});
}

// 18-20: expenses and other income by type (and employee).
void cashTotals(QList<TotalRow> &rows)
{
    // Expenses and income run the same dialog class; the kind given here decides which of the two
    // it is told to serve.
    const auto add = rowAdder(rows);
    const QString set = QStringLiteral("条件设置");
    add(QStringLiteral("FrmFindOtherPaymentTotal"), QStringLiteral("费用支出资料汇总"), QStringLiteral("OtherPaymentView"),
        QStringLiteral("MoneyType,$MSUM(OtherPaymentPrice) as TotOtherPaymentPrice"), QStringLiteral("OtherPaymentDate"),
        QStringLiteral("Group by MoneyType Order by MoneyType"), set, DialogKind::Expense, {}, {});
    add(QStringLiteral("FrmFindOtherAcceptTotal"), QStringLiteral("其它收入资料汇总"), QStringLiteral("OtherAcceptView"),
        QStringLiteral("OtherAcceptMoneyType,$MSUM(OtherAcceptPrice) as TotOtherAcceptPrice"),
        QStringLiteral("OtherAcceptDate"),
        QStringLiteral("Group by OtherAcceptMoneyType Order by OtherAcceptMoneyType"), set, DialogKind::Income, {}, {});
    // Groups by employee and type: someone with expenses of three types gets three rows, which the
    // sort keeps together.
    add(QStringLiteral("FrmFindOtherPaymentTotalByUser"), QStringLiteral("费用支出资料汇总依经办人"),
        QStringLiteral("OtherPaymentView"),
        QStringLiteral("OtherPaymentPerson,UserName,MoneyType,$MSUM(OtherPaymentPrice) as TotOtherPaymentPrice"),
        QStringLiteral("OtherPaymentDate"),
        QStringLiteral("Group by OtherPaymentPerson,UserName,MoneyType Order by OtherPaymentPerson,MoneyType"), set,
        DialogKind::Expense, {}, {});
}

// The order of these calls becomes the order of the definitions, the members and the
// registrations. The look-ups go by form name and take the first match, so a form name must not
// occur twice.
QList<TotalRow> makeRows()
{
    QList<TotalRow> rows;
    totalsByItem(rows);
    totalsByPartner(rows);
    openItemTotals(rows);
    commissionTotals(rows);
    cashTotals(rows);
    return rows;
}

// Built on the first call and kept until the program ends. The condition callbacks made in
// memberOf() come back here when they run, long after the table is complete.
const QList<TotalRow> &totalRows()
{
    static const QList<TotalRow> rows = makeRows();
    return rows;
}

// The condition button of a total: its dialog, then the total under the
// dialog's where-part (nullopt: cancelled).
std::optional<db::Sql> runCondition(const TotalRow &row, QueryWindow *form)
{
    db::Database *db = &form->database();
    db::Sql where;
    // The SearchBase dialog supplies the where-part whole. The other dialogs supply terms to be
    // added, so these cases start with "where 1=1" and the dialog's text must continue from there;
    // with no terms the clause is still valid.
    switch (row.dialog) {
    case DialogKind::SearchBase: {
        // The configuration is built now, and the table name and the where-only switch are set
        // before exec(), since the dialog reads its result together during that call.
        TFrmSearchBase dlg(row.searchDialog(), form, db);
        dlg.TableName = row.def.source;
        dlg.WhereOnly = 1;
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        where = dlg.SQLCondition;
        break;
    }
    case DialogKind::Payment: {
        TFrmFindPaymentTotalCase dlg(form, db);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        where.text = QStringLiteral(" where 1=1 ");
        where += dlg.SQLCondition;
        break;
    }
    case DialogKind::Accept: {
        TFrmFindAcceptTotalCase dlg(form, db);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        where.text = QStringLiteral(" where 1=1");
        where += dlg.SQLCondition;
        break;
    }
    case DialogKind::Expense:
    case DialogKind::Income: {
        // Hint must be set before exec(): "1" for expenses, "2" for income. This dialog is given
        // no database.
        TFrmFindOtherPaymentTotalCase dlg(form);
        dlg.Hint = row.dialog == DialogKind::Expense ? QStringLiteral("1") : QStringLiteral("2");
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        where.text = QStringLiteral(" where 1=1 ");
        where += dlg.SQLCondition;
        break;
    }
    }
    // Source, columns and grouping stay those of the opening list; just the where-part changes.
    return totalStatement(row.def, where);
}

// Leaves the view name and the condition unset, because both callbacks deliver complete
// statements.
QueryMember memberOf(const TotalRow &row)
{
    QueryMember m;
    m.formName = row.def.formName;
    m.className = row.className;
    m.caption = row.caption;
    m.sqlFlag = QStringLiteral("2");
    const TotalDefinition def = row.def;
    // The lambda owns a copy of the definition and does not depend on the row. It runs at opening,
    // so the business date is taken then.
    m.sql = [def] { return totalOpeningStatement(def); };
    m.conditionCaption = row.conditionCaption;
    const QString form = row.def.formName;
    // Keeps the form name alone and finds the row again when the button is pressed. Members are
    // made from the table itself, so the name is found; nullopt after the loop would count as a
    // cancelled dialog.
    m.quickQuery = [form](QueryWindow *w) -> std::optional<db::Sql> {
        for (const TotalRow &r : totalRows())
            if (r.def.formName == form)
                return runCondition(r, w);
        return std::nullopt;
    };
    m.quickSearchBar = false;
    m.compoundQuery = false;
    // Leaves the double click free for the payable and receivable totals, which connect it to
    // openPartnerItems().
    m.detailOnDoubleClick = false;
    return m;
}

}  // namespace

// Copied once from the table, in its order. The list does not change afterwards, so the pointers
// given out by totalDefinition() stay valid.
const QList<TotalDefinition> &totalDefinitions()
{
    static const QList<TotalDefinition> defs = [] {
        QList<TotalDefinition> out;
        for (const TotalRow &r : totalRows())
            out << r.def;
        return out;
    }();
    return defs;
}

// Compares whole names without regard to case: "frmfindsalestotal" finds FrmFindSalesTotal but not
// FrmFindSalesTotalByUser. An unknown name gives nullptr, which callers must test.
const TotalDefinition *totalDefinition(const QString &formName)
{
    for (const TotalDefinition &d : totalDefinitions())
        if (d.formName.compare(formName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Each member carries its own copy of its definition inside the opening callback.
const QList<QueryMember> &totalMembers()
{
    static const QList<QueryMember> members = [] {
        QList<QueryMember> out;
        for (const TotalRow &r : totalRows())
            out << memberOf(r);
        return out;
    }();
    return members;
}

// Must match names by the same rule as totalDefinition(), because the window looks up its member
// and its definition under one name.
const QueryMember *totalMember(const QString &formName)
{
    for (const QueryMember &m : totalMembers())
        if (m.formName.compare(formName, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

// `where` may be empty; otherwise it must begin with a space and the word where, since nothing is
// put between it and the view name. For the expense total it gives "Select MoneyType,... From
// OtherPaymentView where 1=1 ... Group by MoneyType Order by MoneyType".
db::Sql totalStatement(const TotalDefinition &def, const db::Sql &where)
{
    db::Sql s;
    s.text = QStringLiteral("Select %1 From %2").arg(def.selectList, def.source);
    // Appends the text together with its bound values. It must come before the grouping, which SQL
    // expects after the where-part.
    s += where;
    s.text += QLatin1Char(' ') + def.groupOrder;
    return s;
}

db::Sql totalOpeningStatement(const TotalDefinition &def)
{
    db::Sql where;
    // A definition without a date column opens on every row; the others open on the lines of the
    // business date.
    if (!def.dateColumn.isEmpty()) {
        where.text = QStringLiteral(" where ");
        where += businessDateIs(def.dateColumn);
    }
    return totalStatement(def, where);
}

// ---------------------------------------------------------------- the window

namespace {
// The base class is constructed from this value in the initialiser list, where a null pointer
// could not be handled. An unknown form name yields a default member instead.
QueryMember memberFor(const QString &formName)
{
    const QueryMember *m = totalMember(formName);
    return m ? *m : QueryMember{};
}
// The counterpart of memberFor(): an unknown name gives an empty definition, so the window gets
// neither chart nor open items.
TotalDefinition definitionFor(const QString &formName)
{
    const TotalDefinition *d = totalDefinition(formName);
    return d ? *d : TotalDefinition{};
}
}  // namespace

TFrmFindTotal::TFrmFindTotal(const QString &formName, QWidget *parent, db::Database *db)
    : QueryWindow(memberFor(formName), parent, db), m_def(definitionFor(formName))
{
    // The base constructor has created the buttons and m_def is set by now; applyToolbar() needs
    // both.
    applyToolbar();
    // An empty value column marks a total without a chart, and then ChartButton is not created
    // here.
    if (!m_def.pie.valueColumn.isEmpty()) {
        m_chart = attachPieChart(this, m_def.pie);
        // "图表" between "栏位设置" and "列印".
        ChartButton = new QAction(QStringLiteral("图表"), this);
        ChartButton->setObjectName(QStringLiteral("dxBarButton8"));
        BarManager->insertAction(PrintButton, ChartButton);
        connect(ChartButton, &QAction::triggered, this, &TFrmFindTotal::ChartButtonClick);
    }
    if (!m_def.openItemsForm.isEmpty()) {
        // The inherited delete button is reused to open the partner's items. Its existing
        // connections to this window are removed first, otherwise one click would run both
        // actions. The order matters: the null slot matches every slot of this receiver, so a
        // later disconnect would take away the new connection too.
        disconnect(DeleteButton, SIGNAL(triggered(bool)), this, nullptr);
        connect(DeleteButton, &QAction::triggered, this, [this] { openPartnerItems(); });
        // A double click on a row does the same as the button.
        connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this] { openPartnerItems(); });
    }
}

// Only sets states and texts, so it can be called repeatedly. The delete button stays visible just
// for totals that lead to open items.
void TFrmFindTotal::applyToolbar()
{
    Panel3->hide();
    dxBarButton6->setVisible(false);
    dxBarButton7->setText(member().conditionCaption);
    DeleteButton->setVisible(!m_def.openItemsForm.isEmpty());
}

// Applied again after the base class has handled the event, so these settings hold over anything
// it does to the tool bar when showing.
void TFrmFindTotal::showEvent(QShowEvent *e)
{
    QueryWindow::showEvent(e);
    applyToolbar();
}

// Reached from ChartButton, which the constructor creates only after attaching the chart.
void TFrmFindTotal::ChartButtonClick() { togglePieChart(this); }

// Returns nullptr without a message when the total has no open-items window, the list is empty or
// no row is current. The result can also be null if the window was not opened.
QWidget *TFrmFindTotal::openPartnerItems()
{
    if (m_def.openItemsForm.isEmpty() || recordCount() == 0 || DBGridEh1->currentRow() < 0)
        return nullptr;
    // The right tested is the one for the window to be opened; being allowed to see this total is
    // not enough.
    if (!HasPermission(m_def.openItemsForm)) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"), this);
        return nullptr;
    }
    // Read before the other window opens, so the key is that of the row the user chose.
    const QString key = DBGridEh1->currentValue(m_def.openItemsKey).toString();
    // Open first (its opening list runs when it shows), then the partner's.
    QWidget *w = ui::showForm(m_def.openItemsForm);
    // The cast gives null for a null pointer and for a window that is not a QueryWindow; the
    // second then just keeps its opening list. PresetKey has to be set before RequeryForKey(),
    // which works from it.
    if (auto *f = qobject_cast<QueryWindow *>(w)) {
        f->PresetKey = key;
        f->RequeryForKey();
    }
    return w;
}

void registerTotals(ui::ScreenRegistry &screens)
{
    // All rows share the class TFrmFindTotal, and the form name passed to its constructor tells
    // them apart. The factory keeps its own copy of the name because it is called long after this
    // loop, once for each window opened.
    for (const TotalRow &r : totalRows()) {
        const QString form = r.def.formName;
        screens.add({form, r.className, ui::ScreenKind::MdiChild,
                     [form](QWidget *parent) -> QWidget * { return new TFrmFindTotal(form, parent); }});
    }
}

}  // namespace kelvo::query

#include "moc_totals.cpp"
