// The document lists: one query screen per document kind, one row per
// document, opening on the documents of the business date ordered by
// number. The condition button opens the kind's condition dialog
// (listdialogs.h), whose statement replaces the list's; "查看明细" and a
// double click open the current row's document in its form by its number.
//
// The sales-statement list offers no "查看明细" button (a double click
// still opens the statement); the other stock-in list has no "列印".
#include "core/documentdesc.h"
#include "platform/screenregistry.h"
#include "query/listdialogs.h"
#include "query/registerquery.h"
#include "querybase/querywindow.h"

namespace kelvo::query {

namespace {

// The condition dialogs of their own (the advances' and repayments'): OK
// hands back the whole statement.
template <class Dialog>
std::optional<db::Sql> ownDialog(QueryWindow *form)
{
    Dialog dlg(form, &form->database());
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.SQL;
}

// A list's own words and whatever it has of its own; its form name, view,
// number and date columns and the form that opens its documents come from
// the registry of document kinds.
struct ListRow {
    const char *kind;  // the form of the kind listed
    const char *caption;
    const char *dialog;  // the condition dialog's class (a check-box dialog)
    const char *conditionCaption;
    std::optional<db::Sql> (*quickQuery)(QueryWindow *) = nullptr;  // a dialog of its own instead
    bool printButton = true;
    bool detailButton = true;
};

const ListRow kLists[] = {
    {"FrmSpeakfor", "采购单资料查询", "TFrmFindQuickSpeakforCase", "条件设置"},
    {"FrmStockin", "采购入库单查询", "TFrmFindQuickStockinCase", "条件设置"},
    {"FrmBackOut", "采购退货单查询", "TfrmFindQuickBackoutCase", "条件设置"},
    {"FrmDue", "付款单资料查询", "TFrmFindQuickDueCase", "条件设置"},
    {"FrmQuotation", "报价单资料查询", "TFrmFindQuickQuotationCase", "条件设置"},
    {"FrmSalesSpeakfor", "销售订单资料查询", "TFrmFindQuickSalesSpeakforCase", "查询条件"},
    {"FrmSales", "销售出库单资料查询", "TFrmFindQuickSalesCase", "条件设置"},
    {"FrmSalesBackout", "销售退货单资料查询", "TFrmFindQuickSalesBackoutCase", "条件设置"},
    {"FrmAccept", "销售收款资料查询", "TFrmFindQuickAcceptCase", "条件设置"},
    {"FrmInStocks", "其它入库单资料查询", "TFrmFindQuickInStocksCase", "条件设置", nullptr, false},
    {"FrmOutStocks", "其它出库单资料查询", "TFrmFindQuickOutStocksCase", "条件设置"},
    {"FrmCheckStocks", "库存盘点单资料查询", "TFrmFindQuickCheckStocksCase", "条件设置"},
    {"FrmOtherPayment", "费用支出资料查询", "TFrmFindQuickOtherPaymentCase", "条件设置"},
    {"FrmOtherAccept", "其它收入资料查询", "TFrmFindQuickOtherAcceptCase", "条件设置"},
    {"FrmMoveStocks", "库存调拨单资料查询", "TFrmFindQuickMoveCase", "条件设置"},
    {"FrmCost", "成本调整单查询", "TFrmFindQuickCostCase", "条件设置"},
    {"FrmAP", "采购对帐单查询", "TFrmFindQuickAPCase", "快速查询"},
    {"FrmAR", "销售对帐单查询", "TFrmFindQuickARCase", "条件设置", nullptr, true, false},
    {"FrmJZ", "员工借款单查询", nullptr, "快速查询", &ownDialog<TFrmFindQuickJZCase>},
    {"FrmHK", "员工还款单查询", nullptr, "快速查询", &ownDialog<TFrmFindQuickHKCase>},
};

QueryMember listMember(const ListRow &r)
{
    const DocumentDescription &kind = describedKind(QString::fromUtf8(r.kind));
    QueryMember m;
    // Form "FrmFindX" is class "TFrmFindX".
    m.formName = kind.listForm;
    m.className = QLatin1Char('T') + m.formName;
    m.caption = QString::fromUtf8(r.caption);
    m.tableName = kind.masterView;
    m.sortFieldName = kind.keyColumn;
    m.defaultCondition = QStringLiteral("2");
    const QString date = kind.dateColumn;
    m.condition = [date] { return businessDateIs(date); };
    m.detailForm = kind.formName;
    m.detailNumberColumn = m.sortFieldName;
    m.conditionCaption = QString::fromUtf8(r.conditionCaption);
    if (r.quickQuery)
        m.quickQuery = r.quickQuery;
    else
        m.searchDialog = documentListDialog(QLatin1String(r.dialog));
    m.printButton = r.printButton;
    m.detailButton = r.detailButton;
    return m;
}

}  // namespace

// The twenty document lists (also read by the tests).
const QList<QueryMember> &documentListMembers()
{
    static const QList<QueryMember> members = [] {
        QList<QueryMember> l;
        for (const ListRow &r : kLists)
            l << listMember(r);
        return l;
    }();
    return members;
}

void registerDocumentLists(ui::ScreenRegistry &screens)
{
    registerQueryMembers(screens, documentListMembers());
}

}  // namespace kelvo::query
