// The document lists: one query screen per document kind, one row per
// document, opening on the documents of the business date ordered by
// number. The condition button opens the kind's condition dialog
// (listdialogs.h), whose statement replaces the list's; "查看明细" and a
// double click open the current row's document in its form by its number.
//
// The sales-statement list offers no "查看明细" button (a double click
// still opens the statement); the other stock-in list has no "列印".
#include "query/frmfindspeakfor.h"
#include "query/listdialogs.h"

namespace kelvo::query {

namespace {

struct ListRow {
    const char *formName;
    const char *caption;
    const char *view;
    const char *numberColumn;
    const char *dateColumn;
    const char *dialog;  // the condition dialog's class
    const char *conditionCaption;
    const char *documentForm;
};

// Form "FrmFindX" is class "TFrmFindX".
const ListRow kLists[] = {
    {"FrmFindSpeakfor1", "采购单资料查询", "SpeakforMasterView", "SpeakforNo", "SpeakforDate",
     "TFrmFindQuickSpeakforCase", "条件设置", "FrmSpeakfor"},
    {"FrmFindStockin", "采购入库单查询", "StockinMasterView", "StockinNo", "StockinDate", "TFrmFindQuickStockinCase",
     "条件设置", "FrmStockin"},
    {"FrmFindBackout", "采购退货单查询", "BackoutMasterView", "BackoutNo", "BackoutDate", "TfrmFindQuickBackoutCase",
     "条件设置", "FrmBackout"},
    {"FrmFindDue", "付款单资料查询", "DueView", "DueNo", "DueDate", "TFrmFindQuickDueCase", "条件设置", "FrmDue"},
    {"FrmFindQuotation", "报价单资料查询", "QuotationMasterView", "QuotationNo", "QuotationDate",
     "TFrmFindQuickQuotationCase", "条件设置", "FrmQuotation"},
    {"FrmFindSalesSpeakfor", "销售订单资料查询", "SalesSpeakforMasterView", "SalesSpeakforNo", "SalesSpeakforDate",
     "TFrmFindQuickSalesSpeakforCase", "查询条件", "FrmSalesSpeakfor"},
    {"FrmFindSales", "销售出库单资料查询", "SalesMasterView", "SalesNo", "SalesDate", "TFrmFindQuickSalesCase",
     "条件设置", "FrmSales"},
    {"FrmFindSalesBackout", "销售退货单资料查询", "SalesBackoutMasterView", "SalesBackoutNo", "SalesBackoutDate",
     "TFrmFindQuickSalesBackoutCase", "条件设置", "FrmSalesBackout"},
    {"FrmFindAccept", "销售收款资料查询", "AcceptView", "AcceptNo", "AcceptDate", "TFrmFindQuickAcceptCase", "条件设置",
     "FrmAccept"},
    {"FrmFindInStocks", "其它入库单资料查询", "InStocksMasterView", "InStocksNo", "InStocksDate",
     "TFrmFindQuickInStocksCase", "条件设置", "FrmInStocks"},
    {"FrmFindOutStocks", "其它出库单资料查询", "OutStocksMasterView", "OutStocksNo", "OutStocksDate",
     "TFrmFindQuickOutStocksCase", "条件设置", "FrmOutStocks"},
    {"FrmFindCheckStocks", "库存盘点单资料查询", "CheckStocksMasterView", "CheckStocksNo", "CheckStocksDate",
     "TFrmFindQuickCheckStocksCase", "条件设置", "FrmCheckStocks"},
    {"FrmFindOtherPayment", "费用支出资料查询", "OtherPaymentMasterView", "OtherPaymentNo", "OtherPaymentDate",
     "TFrmFindQuickOtherPaymentCase", "条件设置", "FrmOtherPayment"},
    {"FrmFindOtherAccept", "其它收入资料查询", "OtherAcceptMasterView", "OtherAcceptNo", "OtherAcceptDate",
     "TFrmFindQuickOtherAcceptCase", "条件设置", "FrmOtherAccept"},
    {"FrmFindMove", "库存调拨单资料查询", "MoveMasterView", "MoveNo", "MoveDate", "TFrmFindQuickMoveCase", "条件设置",
     "FrmMoveStocks"},
    {"FrmFindCost", "成本调整单查询", "CostMasterView", "CostNo", "CostDate", "TFrmFindQuickCostCase", "条件设置",
     "FrmCost"},
    {"FrmFindAP", "采购对帐单查询", "APMasterView", "APNo", "APDate", "TFrmFindQuickAPCase", "快速查询", "FrmAP"},
    {"FrmFindAR", "销售对帐单查询", "ARMasterView", "ARNo", "ARDate", "TFrmFindQuickARCase", "条件设置", "FrmAR"},
    {"FrmFindJZ", "员工借款单查询", "JZView", "JZNo", "JZDate", "TFrmFindQuickJZCase", "快速查询", "FrmJZ"},
    {"FrmFindHK", "员工还款单查询", "HKMasterView", "HKNo", "HKDate", "TFrmFindQuickHKCase", "快速查询", "FrmHK"},
};

QueryMember listMember(const ListRow &r)
{
    QueryMember m;
    m.formName = QString::fromUtf8(r.formName);
    m.className = QLatin1Char('T') + m.formName;
    m.caption = QString::fromUtf8(r.caption);
    m.tableName = QString::fromUtf8(r.view);
    m.sortFieldName = QString::fromUtf8(r.numberColumn);
    m.defaultCondition = QStringLiteral("2");
    const QString date = QString::fromUtf8(r.dateColumn);
    m.condition = [date] { return businessDateIs(date); };
    m.detailForm = QString::fromUtf8(r.documentForm);
    m.detailNumberColumn = m.sortFieldName;
    m.conditionCaption = QString::fromUtf8(r.conditionCaption);
    const QString dialog = QString::fromUtf8(r.dialog);
    if (dialog == QLatin1String("TFrmFindQuickJZCase")) {
        m.quickQuery = [](TFrmFindSpeakfor *form) -> std::optional<db::Sql> {
            TFrmFindQuickJZCase dlg(form, &form->database());
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return dlg.SQL;
        };
    } else if (dialog == QLatin1String("TFrmFindQuickHKCase")) {
        m.quickQuery = [](TFrmFindSpeakfor *form) -> std::optional<db::Sql> {
            TFrmFindQuickHKCase dlg(form, &form->database());
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return dlg.SQL;
        };
    } else {
        m.searchDialog = documentListDialog(dialog);
    }
    if (m.formName == QLatin1String("FrmFindInStocks"))
        m.printButton = false;
    if (m.formName == QLatin1String("FrmFindAR"))
        m.detailButton = false;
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

namespace {
const bool g_documentlistsRegistered = (registerQueryMembers(documentListMembers()), true);
}  // namespace

}  // namespace kelvo::query
