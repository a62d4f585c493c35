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

// A line screen's own words and order; its form name (the kind's first or
// second line screen), its view where the kind has a line view, and the
// date and number columns are its kind's, from the registry of document
// kinds.
struct LineScreen {
    const char *detailForm;  // the form of the kind, as the screen names it
    const char *caption;
    const char *view;  // nullptr: the kind's line view
    const char *sort;  // nullptr: by the kind's number, then line
    const char *conditionCaption;
    const char *conditionButton = "dxBarButton7";  // the condition button's name
    int screen = 0;  // which of the kind's line screens
};

QueryMember lineMember(const LineScreen &l)
{
    QueryMember m;
    m.detailForm = QLatin1String(l.detailForm);
    const DocumentDescription &kind = describedKind(m.detailForm);
    m.formName = kind.lineListForms.value(l.screen);
    m.className = QStringLiteral("T") + m.formName;
    m.caption = QString::fromUtf8(l.caption);
    m.tableName = l.view ? QLatin1String(l.view) : kind.lineView;
    m.sortFieldName = l.sort ? QLatin1String(l.sort) : kind.keyColumn + QStringLiteral(",Itm");
    m.defaultCondition = QStringLiteral("2");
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

// The quick queries on a kind's date and status: its documents of the
// business date, its unaudited and its audited ones.
QueryMember::QuickQueryItem todayOf(const QueryMember &m, const QString &caption)
{
    return todayItem(caption, describedKind(m.detailForm).dateColumn);
}

QueryMember::QuickQueryItem statusOf(const QueryMember &m, const QString &caption, const QString &status)
{
    return equalsItem(caption, describedKind(m.detailForm).statusColumn, status);
}

// 今日, 已审核, 未审核 of the stock documents.
QList<QueryMember::QuickQueryItem> stockQuickQueries(const QueryMember &m)
{
    return {todayOf(m, QStringLiteral("今日单据")), statusOf(m, QStringLiteral("已审核单据"), QStringLiteral("已审核")),
            statusOf(m, QStringLiteral("未审核单据"), QStringLiteral("未审核"))};
}

std::function<QStringList()> purchasePrices()
{
    return [] { return QueryMember::purchasePriceColumns({}); };
}

// The purchase documents' lines and the payments'.
QList<QueryMember> purchaseLineMembers()
{
    QList<QueryMember> out;
    const QString unaudited = QStringLiteral("未审核"), audited = QStringLiteral("已审核");

    {
        QueryMember m = lineMember({"FrmSpeakfor", "采购单明细资料查询", nullptr, nullptr, "条件设置"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmQuickSpeakforDetailCase"));
        m.quickQueries = {todayOf(m, QStringLiteral("今日采购订单")),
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
        QueryMember m = lineMember({"FrmStockin", "采购入库单明细查询", nullptr, nullptr, "查询条件"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickStockinDetailCase"));
        m.emptyListMessage = QStringLiteral("没有可供查询的单据！");
        m.quickQueries = {todayOf(m, QStringLiteral("今日入库单")),
                          statusOf(m, QStringLiteral("未审核单据"), unaudited),
                          statusOf(m, QStringLiteral("已审核单据"), audited),
                          handEnteredItem(QStringLiteral("手工生成的入库单据"), QStringLiteral("SpeakforNo"))};
        m.hiddenColumns = purchasePrices();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmBackout", "采购退货单明细查询", nullptr, nullptr, "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickBackoutDetailCase"));
        m.quickQueries = {todayOf(m, QStringLiteral("今日退货单")),
                          statusOf(m, QStringLiteral("未审核退货单"), unaudited),
                          statusOf(m, QStringLiteral("已审核退货单"), audited),
                          handEnteredItem(QStringLiteral("手工产生的入库单"), QStringLiteral("StockinNo"))};
        m.hiddenColumns = purchasePrices();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmDue", "单据付款明细查询", "DueDetailView", "DueNo,AppNo", "快速查询"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickDueDetailCase"));
        out << m;
    }
    return out;
}

// The sales documents' lines and the receipts'.
QList<QueryMember> salesLineMembers()
{
    QList<QueryMember> out;
    const QString unaudited = QStringLiteral("未审核"), audited = QStringLiteral("已审核");

    {
        QueryMember m = lineMember({"FrmQuotation", "报价单明细资料查询", nullptr, nullptr, "快速查询"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickQuotationDetailCase"));
        m.emptyListMessage = QStringLiteral("没有可供查询的单据！");
        m.detailButton = true;
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmSalesSpeakfor", "销售订单明细资料查询", nullptr, nullptr, "条件设置"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesSpeakforDetailCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmSales", "销售出库单明细查询", nullptr, nullptr, "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesDetailCase"));
        m.quickQueries = {todayOf(m, QStringLiteral("今日销售单")),
                          statusOf(m, QStringLiteral("未审核销售单"), unaudited),
                          statusOf(m, QStringLiteral("已审核销售单"), audited),
                          handEnteredItem(QStringLiteral("手工产生的销售单"), QStringLiteral("SalesSpeakforNo"))};
        out << m;
    }
    {
        // Ordered by the source delivery's number; opens the return itself.
        QueryMember m = lineMember({"FrmSalesBackout", "销售退货单明细查询", nullptr, "SalesNo,Itm", "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesBackoutDetailCase"));
        m.quickQueries = {todayOf(m, QStringLiteral("今日退货单")),
                          statusOf(m, QStringLiteral("未审核单据"), unaudited),
                          statusOf(m, QStringLiteral("已审核单据"), audited),
                          handEnteredItem(QStringLiteral("手工产生的单据"), QStringLiteral("SalesNo"))};
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmAccept", "销售收款明细查询", "AcceptDetailView", "AcceptNo,AppNo", "条件设置"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickAcceptDetailCase"));
        out << m;
    }
    return out;
}

// The stock documents' lines and the cost adjustments'.
QList<QueryMember> stockLineMembers()
{
    QList<QueryMember> out;

    {
        QueryMember m = lineMember({"FrmInStocks", "其它入库单明细查询", nullptr, nullptr, "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickInStocksDetailCase"));
        m.quickQueries = stockQuickQueries(m);
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmOutStocks", "其它出库单明细查询", nullptr, nullptr, "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickOutStocksDetailCase"));
        m.quickQueries = stockQuickQueries(m);
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmMoveStocks", "调拨单明细资料查询", nullptr, nullptr, "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickMoveDetailCase"));
        m.quickMenuCaption = QStringLiteral("相关查询");
        m.quickQueries = stockQuickQueries(m);
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmCheckStocks", "库存盘点单明细查询", nullptr, nullptr, "条件设置", "dxbrbtn3"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickCheckStocksDetailCase"));
        m.quickQueries = stockQuickQueries(m);
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmCost", "成本调整单明细查询", nullptr, "CostNo", "条件设置"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickCostDetailCase"));
        out << m;
    }
    return out;
}

// The cash documents', the statements' and the employee advances' lines.
QList<QueryMember> moneyLineMembers()
{
    QList<QueryMember> out;

    {
        QueryMember m = lineMember({"FrmOtherPayment", "费用支出明细查询", nullptr, nullptr, "条件设置"});
        // The dialog of the expense payment list, over the lines.
        m.searchDialog = documentListDialog(QStringLiteral("TFrmFindQuickOtherPaymentCase"));
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmOtherAccept", "其它收入明细查询", nullptr, nullptr, "条件设置"});
        m.searchDialog = documentListDialog(QStringLiteral("TFrmFindQuickOtherAcceptCase"));
        out << m;
    }
    {
        // The statement lines open nothing and say nothing on an empty list.
        QueryMember m = lineMember({"FrmAP", "采购对帐单明细查询", "APView", "APNo", "快速查询"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickApDetailCase"));
        m.emptyListMessage = QString();
        out << m;
    }
    {
        QueryMember m = lineMember({"FrmAR", "销售对帐单明细资料查询", "ARView", "ARNo", "条件设置"});
        m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickARDetailCase"));
        m.emptyListMessage = QString();
        out << m;
    }
    for (int kind = 1; kind <= 2; ++kind) {
        QueryMember m = kind == 1 ? lineMember({"FrmHK", "员工借支还款明细查询", "HKDetailView1", "HKNo", "快速查询"})
                                  : lineMember({.detailForm = "FrmHK",
                                                .caption = "员工还款报销明细查询",
                                                .view = "HKDetailView2",
                                                .sort = "HKNo",
                                                .conditionCaption = "快速查询",
                                                .screen = 1});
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

QList<QueryMember> lineMembers()
{
    return purchaseLineMembers() + salesLineMembers() + stockLineMembers() + moneyLineMembers();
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
