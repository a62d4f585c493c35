// The line detail screens: one row per document line, with its document's
// columns beside the line's own. Each opens on the lines dated on the
// business date, in number and line order; its condition dialog
// (linedialogs.h), the quick queries of its menu, the quick search and the
// compound query replace the list. A double click (and "查看明细" where the
// screen shows it) opens the row's document.
//
// Purchase order, receipt and return lines hide the purchase prices from a
// user who may not see them (ShowInPrice); the other screens keep theirs.
#include "query/linedetails.h"
#include "core/documentdesc.h"
#include "platform/screenregistry.h"
#include "query/linedialogs.h"
#include "query/listdialogs.h"
#include "query/registerquery.h"

namespace kelvo::query {

namespace {

const QString kDefaultEmpty = QStringLiteral("没有可供查看的单据！");

// A line screen's own words and view; the date and number columns are its
// kind's, from the registry of document kinds.
struct LineScreen {
    const char *formName;
    const char *caption;
    const char *view;
    const char *sort;
    const char *conditionCaption;
    const char *detailForm;  // the form of the kind, as the screen names it
    const char *conditionButton = "dxBarButton7";  // the condition button's name
};

QueryMember lineMember(const LineScreen &l)
{
    QueryMember m;
    m.formName = QLatin1String(l.formName);
    m.className = QStringLiteral("T") + m.formName;
    m.caption = QString::fromUtf8(l.caption);
    m.tableName = QLatin1String(l.view);
    m.sortFieldName = QLatin1String(l.sort);
    m.defaultCondition = QStringLiteral("2");
    m.detailForm = QLatin1String(l.detailForm);
    const DocumentDescription &kind = describedKind(m.detailForm);
    const QString dateColumn = kind.dateColumn;
    m.condition = [dateColumn] { return businessDateIs(dateColumn); };
    m.conditionCaption = QString::fromUtf8(l.conditionCaption);
    m.detailNumberColumn = kind.keyColumn;
    m.emptyListMessage = kDefaultEmpty;
    m.detailButton = false;
    m.detailOnDoubleClick = true;
    const QString button = QLatin1String(l.conditionButton);
    if (button != QLatin1String("dxBarButton7"))
        m.afterShow = [button](QueryWindow *form) { form->dxBarButton7->setObjectName(button); };
    return m;
}

// A quick query on a column's value.
QueryMember::QuickQueryItem equalsItem(const QString &caption, const QString &column, const QString &value)
{
    return {caption, [column, value] {
                db::Sql s;
                s.text = QStringLiteral("%1=%2").arg(column, s.bind(value));
                return s;
            }};
}

// A quick query on lines entered by hand: no source document number.
QueryMember::QuickQueryItem handEnteredItem(const QString &caption, const QString &column)
{
    return {caption, [column] {
                db::Sql s;
                const QString empty = QStringLiteral("");
                s.text = QStringLiteral("COALESCE(%1,%2)=%3").arg(column, s.bind(empty), s.bind(empty));
                return s;
            }};
}

QueryMember::QuickQueryItem todayItem(const QString &caption, const QString &column)
{
    return {caption, [column] { return businessDateIs(column); }};
}

// 今日, 已审核, 未审核 of the stock documents.
QList<QueryMember::QuickQueryItem> stockQuickQueries(const QString &dateColumn, const QString &statusColumn)
{
    return {todayItem(QStringLiteral("今日单据"), dateColumn),
            equalsItem(QStringLiteral("已审核单据"), statusColumn, QStringLiteral("已审核")),
            equalsItem(QStringLiteral("未审核单据"), statusColumn, QStringLiteral("未审核"))};
}

std::function<QStringList()> purchasePrices()
{
    return [] { return QueryMember::purchasePriceColumns({}); };
}

QList<QueryMember> lineMembers()
{
    QList<QueryMember> out;
    const QString unaudited = QStringLiteral("未审核"), audited = QStringLiteral("已审核");

    {
        QueryMember m = lineMember({"FrmFindSpeakforDetail", "采购单明细资料查询", "SpeakforView", "SpeakforNo,Itm",
                                    "条件设置", "FrmSpeakfor"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmQuickSpeakforDetailCase"));
        m.quickQueries = {todayItem(QStringLiteral("今日采购订单"), QStringLiteral("SpeakforDate")),
                          {QStringLiteral("未到货订单"),
                           [] {
                               db::Sql s;
                               s.text =
                                   QStringLiteral("COALESCE(ItemQuantity,0) <> COALESCE(SpeakforStockinQuantity,0)");
                               return s;
                           }},
                          {QStringLiteral("已全部到货订单"), [] {
                               db::Sql s;
                               s.text =
                                   QStringLiteral("COALESCE(ItemQuantity,0) = COALESCE(SpeakforStockinQuantity,0)");
                               return s;
                           }}};
        m.hiddenColumns = purchasePrices();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindStockinDetail", "采购入库单明细查询", "StockinView", "StockinNo,Itm",
                                    "查询条件", "FrmStockin"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickStockinDetailCase"));
        m.emptyListMessage = QStringLiteral("没有可供查询的单据！");
        m.quickQueries = {todayItem(QStringLiteral("今日入库单"), QStringLiteral("StockinDate")),
                          equalsItem(QStringLiteral("未审核单据"), QStringLiteral("StockinCheckStatus"), unaudited),
                          equalsItem(QStringLiteral("已审核单据"), QStringLiteral("StockinCheckStatus"), audited),
                          handEnteredItem(QStringLiteral("手工生成的入库单据"), QStringLiteral("SpeakforNo"))};
        m.hiddenColumns = purchasePrices();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindBackoutDetail", "采购退货单明细查询", "BackoutView", "BackoutNo,Itm",
                                    "条件设置", "FrmBackout", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickBackoutDetailCase"));
        m.quickQueries = {todayItem(QStringLiteral("今日退货单"), QStringLiteral("BackoutDate")),
                          equalsItem(QStringLiteral("未审核退货单"), QStringLiteral("BackoutCheckStatus"), unaudited),
                          equalsItem(QStringLiteral("已审核退货单"), QStringLiteral("BackoutCheckStatus"), audited),
                          handEnteredItem(QStringLiteral("手工产生的入库单"), QStringLiteral("StockinNo"))};
        m.hiddenColumns = purchasePrices();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindDueDetail", "单据付款明细查询", "DueDetailView", "DueNo,AppNo",
                                    "快速查询", "FrmDue"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickDueDetailCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindQuotationDetail", "报价单明细资料查询", "QuotationView", "QuotationNo,Itm",
                                    "快速查询", "FrmQuotation"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickQuotationDetailCase"));
        m.emptyListMessage = QStringLiteral("没有可供查询的单据！");
        m.detailButton = true;
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindSalesSpeakforDetail", "销售订单明细资料查询", "SalesSpeakforView",
                                    "SalesSpeakforNo,Itm", "条件设置", "FrmSalesSpeakfor"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesSpeakforDetailCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindSalesDetail", "销售出库单明细查询", "SalesView", "SalesNo,Itm",
                                    "条件设置", "FrmSales", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesDetailCase"));
        m.quickQueries = {todayItem(QStringLiteral("今日销售单"), QStringLiteral("SalesDate")),
                          equalsItem(QStringLiteral("未审核销售单"), QStringLiteral("SalesStatus"), unaudited),
                          equalsItem(QStringLiteral("已审核销售单"), QStringLiteral("SalesStatus"), audited),
                          handEnteredItem(QStringLiteral("手工产生的销售单"), QStringLiteral("SalesSpeakforNo"))};
        out << m;
    }
    {
        // Ordered by the source delivery's number; opens the return itself.
        QueryMember m = lineMember({"FrmFindSalesBackoutDetail", "销售退货单明细查询", "SalesBackoutView", "SalesNo,Itm",
                                    "条件设置", "FrmSalesBackout", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesBackoutDetailCase"));
        m.quickQueries = {todayItem(QStringLiteral("今日退货单"), QStringLiteral("SalesBackoutDate")),
                          equalsItem(QStringLiteral("未审核单据"), QStringLiteral("SalesBackoutStatus"), unaudited),
                          equalsItem(QStringLiteral("已审核单据"), QStringLiteral("SalesBackoutStatus"), audited),
                          handEnteredItem(QStringLiteral("手工产生的单据"), QStringLiteral("SalesNo"))};
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindAcceptDetail", "销售收款明细查询", "AcceptDetailView", "AcceptNo,AppNo",
                                    "条件设置", "FrmAccept"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickAcceptDetailCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindInStocksDetail", "其它入库单明细查询", "InStocksView", "InStocksNo,Itm",
                                    "条件设置", "FrmInStocks", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickInStocksDetailCase"));
        m.quickQueries = stockQuickQueries(QStringLiteral("InStocksDate"), QStringLiteral("InStocksStatus"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindOutStocksDetail", "其它出库单明细查询", "OutStocksView", "OutStocksNo,Itm",
                                    "条件设置", "FrmOutStocks", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickOutStocksDetailCase"));
        m.quickQueries = stockQuickQueries(QStringLiteral("OutStocksDate"), QStringLiteral("OutStocksStatus"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindMoveDetail", "调拨单明细资料查询", "MoveView", "MoveNo,Itm",
                                    "条件设置", "FrmMoveStocks", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickMoveDetailCase"));
        m.quickMenuCaption = QStringLiteral("相关查询");
        m.quickQueries = stockQuickQueries(QStringLiteral("MoveDate"), QStringLiteral("MoveStatus"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindCheckStocksDetail", "库存盘点单明细查询", "CheckStocksView", "CheckStocksNo,Itm",
                                    "条件设置", "FrmCheckStocks", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickCheckStocksDetailCase"));
        m.quickQueries = stockQuickQueries(QStringLiteral("CheckStocksDate"), QStringLiteral("CheckStocksStatus"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindCostDetail", "成本调整单明细查询", "CostView", "CostNo", "条件设置", "FrmCost"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickCostDetailCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindOtherPaymentDetail", "费用支出明细查询", "OtherPaymentView", "OtherPaymentNo,Itm",
                                    "条件设置", "FrmOtherPayment"});
        // The dialog of the expense payment list, over the lines.
        m.searchDialog = documentListDialog(QStringLiteral("TFrmFindQuickOtherPaymentCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindOtherAcceptDetail", "其它收入明细查询", "OtherAcceptView", "OtherAcceptNo,Itm",
                                    "条件设置", "FrmOtherAccept"});
        m.searchDialog = documentListDialog(QStringLiteral("TFrmFindQuickOtherAcceptCase"));
        out << m;
    }
    {
        // The statement lines open nothing and say nothing on an empty list.
        QueryMember m = lineMember({"FrmFindAPDetail", "采购对帐单明细查询", "APView", "APNo", "快速查询", "FrmAP"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickApDetailCase"));
        m.emptyListMessage = QString();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmFindARDetail", "销售对帐单明细资料查询", "ARView", "ARNo", "条件设置", "FrmAR"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickARDetailCase"));
        m.emptyListMessage = QString();
        out << m;
    }
    for (int kind = 1; kind <= 2; ++kind) {
        QueryMember m = kind == 1 ? lineMember({"FrmFindHKDetail1", "员工借支还款明细查询", "HKDetailView1", "HKNo",
                                                "快速查询", "FrmHK"})
                                  : lineMember({"FrmFindHKDetail2", "员工还款报销明细查询", "HKDetailView2", "HKNo",
                                                "快速查询", "FrmHK"});
        // The base's message on an empty list.
        m.emptyListMessage = std::nullopt;
        m.detailButton = true;
        m.quickQuery = [kind](QueryWindow *form) -> std::optional<db::Sql> {
            if (kind == 1) {
                TFrmFindQuickHKDetailCase1 dlg(form, &form->database());
                if (dlg.exec() != QDialog::Accepted)
                    return std::nullopt;
                return dlg.SQL;
            }
            TFrmFindQuickHKDetailCase2 dlg(form, &form->database());
            if (dlg.exec() != QDialog::Accepted)
                return std::nullopt;
            return dlg.SQL;
        };
        out << m;
    }
    return out;
}

}  // namespace

const QList<QueryMember> &lineDetailMembers()
{
    static const QList<QueryMember> members = lineMembers();
    return members;
}

void registerLineDetails(ui::ScreenRegistry &screens)
{
    registerQueryMembers(screens, lineDetailMembers());
}

}  // namespace kelvo::query
