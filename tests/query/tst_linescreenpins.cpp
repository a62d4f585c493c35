// The line detail screens, their form names, views and quick queries read
// off the kinds' descriptions, against the screens as they were written out
// by hand before: form and class name, view, order, the form that opens a
// row and its number column, and each quick query's caption and statement.
#include "query/linedetails.h"

#include <QRegularExpression>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

// One quick query as expected. The condition is stored with its parameter names already reduced,
// so it matches only what shape() makes of a derived query, not the raw statement.
struct PinnedQuery {
    const char *caption;
    const char *condition;  // its placeholders as ":?"
};

// kScreens fills this by position. The six names are plain strings, so two swapped in a row still
// compile and show up only as a failed comparison. Their order is also the order in which both
// shape() overloads join them.
struct PinnedScreen {
    const char *formName, *className, *view, *sort, *detailForm, *numberColumn;
    // An empty list is an expectation too: the screen must then have no quick query, since one
    // more would add a line on the derived side and shift all that follow.
    QList<PinnedQuery> quickQueries;
};

// Copied once from the screens as they stood.
const QList<PinnedScreen> kScreens{
    {"FrmFindSpeakforDetail", "TFrmFindSpeakforDetail", "SpeakforView", "SpeakforNo,Itm", "FrmSpeakfor", "SpeakforNo", {{"今日采购订单", "SpeakforDate=:?"}, {"未到货订单", "COALESCE(ItemQuantity,0) <> COALESCE(SpeakforStockinQuantity,0)"}, {"已全部到货订单", "COALESCE(ItemQuantity,0) = COALESCE(SpeakforStockinQuantity,0)"}}},
    {"FrmFindStockinDetail", "TFrmFindStockinDetail", "StockinView", "StockinNo,Itm", "FrmStockin", "StockinNo", {{"今日入库单", "StockinDate=:?"}, {"未审核单据", "StockinCheckStatus=:?"}, {"已审核单据", "StockinCheckStatus=:?"}, {"手工生成的入库单据", "COALESCE(SpeakforNo,:?)=:?"}}},
    {"FrmFindBackoutDetail", "TFrmFindBackoutDetail", "BackoutView", "BackoutNo,Itm", "FrmBackout", "BackoutNo", {{"今日退货单", "BackoutDate=:?"}, {"未审核退货单", "BackoutCheckStatus=:?"}, {"已审核退货单", "BackoutCheckStatus=:?"}, {"手工产生的入库单", "COALESCE(StockinNo,:?)=:?"}}},
    {"FrmFindDueDetail", "TFrmFindDueDetail", "DueDetailView", "DueNo,AppNo", "FrmDue", "DueNo", {}},
    {"FrmFindQuotationDetail", "TFrmFindQuotationDetail", "QuotationView", "QuotationNo,Itm", "FrmQuotation", "QuotationNo", {}},
    {"FrmFindSalesSpeakforDetail", "TFrmFindSalesSpeakforDetail", "SalesSpeakforView", "SalesSpeakforNo,Itm", "FrmSalesSpeakfor", "SalesSpeakforNo", {}},
    {"FrmFindSalesDetail", "TFrmFindSalesDetail", "SalesView", "SalesNo,Itm", "FrmSales", "SalesNo", {{"今日销售单", "SalesDate=:?"}, {"未审核销售单", "SalesStatus=:?"}, {"已审核销售单", "SalesStatus=:?"}, {"手工产生的销售单", "COALESCE(SalesSpeakforNo,:?)=:?"}}},
    {"FrmFindSalesBackoutDetail", "TFrmFindSalesBackoutDetail", "SalesBackoutView", "SalesNo,Itm", "FrmSalesBackout", "SalesBackoutNo", {{"今日退货单", "SalesBackoutDate=:?"}, {"未审核单据", "SalesBackoutStatus=:?"}, {"已审核单据", "SalesBackoutStatus=:?"}, {"手工产生的单据", "COALESCE(SalesNo,:?)=:?"}}},
    {"FrmFindAcceptDetail", "TFrmFindAcceptDetail", "AcceptDetailView", "AcceptNo,AppNo", "FrmAccept", "AcceptNo", {}},
    {"FrmFindInStocksDetail", "TFrmFindInStocksDetail", "InStocksView", "InStocksNo,Itm", "FrmInStocks", "InStocksNo", {{"今日单据", "InStocksDate=:?"}, {"已审核单据", "InStocksStatus=:?"}, {"未审核单据", "InStocksStatus=:?"}}},
    {"FrmFindOutStocksDetail", "TFrmFindOutStocksDetail", "OutStocksView", "OutStocksNo,Itm", "FrmOutStocks", "OutStocksNo", {{"今日单据", "OutStocksDate=:?"}, {"已审核单据", "OutStocksStatus=:?"}, {"未审核单据", "OutStocksStatus=:?"}}},
    {"FrmFindMoveDetail", "TFrmFindMoveDetail", "MoveView", "MoveNo,Itm", "FrmMoveStocks", "MoveNo", {{"今日单据", "MoveDate=:?"}, {"已审核单据", "MoveStatus=:?"}, {"未审核单据", "MoveStatus=:?"}}},
    {"FrmFindCheckStocksDetail", "TFrmFindCheckStocksDetail", "CheckStocksView", "CheckStocksNo,Itm", "FrmCheckStocks", "CheckStocksNo", {{"今日单据", "CheckStocksDate=:?"}, {"已审核单据", "CheckStocksStatus=:?"}, {"未审核单据", "CheckStocksStatus=:?"}}},
    {"FrmFindCostDetail", "TFrmFindCostDetail", "CostView", "CostNo", "FrmCost", "CostNo", {}},
    {"FrmFindOtherPaymentDetail", "TFrmFindOtherPaymentDetail", "OtherPaymentView", "OtherPaymentNo,Itm", "FrmOtherPayment", "OtherPaymentNo", {}},
    {"FrmFindOtherAcceptDetail", "TFrmFindOtherAcceptDetail", "OtherAcceptView", "OtherAcceptNo,Itm", "FrmOtherAccept", "OtherAcceptNo", {}},
    {"FrmFindAPDetail", "TFrmFindAPDetail", "APView", "APNo", "FrmAP", "APNo", {}},
    {"FrmFindARDetail", "TFrmFindARDetail", "ARView", "ARNo", "FrmAR", "ARNo", {}},
    {"FrmFindHKDetail1", "TFrmFindHKDetail1", "HKDetailView1", "HKNo", "FrmHK", "HKNo", {}},
    {"FrmFindHKDetail2", "TFrmFindHKDetail2", "HKDetailView2", "HKNo", "FrmHK", "HKNo", {}},
};

// Flattens a screen to text: one line of six names, then one indented line for each quick query.
// "FrmFindDueDetail" gives one line, "FrmFindSpeakforDetail" four. The overload for PinnedScreen
// has to keep exactly the same layout, or equal screens would compare as different.
QStringList shape(const QueryMember &m)
{
    QStringList out{QStringList{m.formName, m.className, m.tableName, m.sortFieldName, m.detailForm,
                                m.detailNumberColumn}
                        .join(QLatin1Char(' '))};
    // Replaces the whole name after the colon, so ":d" and ":status1" both become ":?". Parameter
    // names and bound values are therefore not compared: the two status queries of a screen have
    // the same condition here and differ by caption alone.
    static const QRegularExpression placeholder(QStringLiteral(":\\w+"));
    // replace() changes the string in place, hence the QString copy of the condition. Passing both
    // texts to one arg() call fills them in a single pass, so a percent sign in the first is not
    // taken for a place marker.
    for (const QueryMember::QuickQueryItem &q : m.quickQueries)
        out << QStringLiteral("  %1: %2").arg(q.caption, QString(q.condition().text).replace(placeholder, QStringLiteral(":?")));
    return out;
}

// The expected side of the comparison. No placeholder is replaced, because the table already has
// ":?".
QStringList shape(const PinnedScreen &s)
{
    // The six names are plain ASCII, so Latin-1 is enough for them. The captions below are Chinese
    // and must be read as UTF-8, or each byte would become a character of its own.
    QStringList out{QStringList{QLatin1String(s.formName), QLatin1String(s.className), QLatin1String(s.view),
                                QLatin1String(s.sort), QLatin1String(s.detailForm), QLatin1String(s.numberColumn)}
                        .join(QLatin1Char(' '))};
    for (const PinnedQuery &q : s.quickQueries)
        out << QStringLiteral("  %1: %2").arg(QString::fromUtf8(q.caption), QString::fromUtf8(q.condition));
    return out;
}

// A Q_OBJECT class declared in a .cpp needs the include of its .moc at the end of the file.
class TestLineScreenPins : public QObject {
    Q_OBJECT
private slots:
    // The order of the screens is checked along with their content: kScreens has to follow the
    // order of lineDetailMembers().
    void screensAsPinned()
    {
        QStringList derived, pinned;
        for (const QueryMember &m : lineDetailMembers())
            derived << shape(m);
        for (const PinnedScreen &s : kScreens)
            pinned << shape(s);
        // The common part is compared before the sizes, because QCOMPARE leaves the function at
        // the first failure. This way a screen missing in the middle is reported by the first line
        // that differs, not merely by two counts.
        for (int i = 0; i < qMin(derived.size(), pinned.size()); ++i)
            QCOMPARE(derived.at(i), pinned.at(i));
        // Catches what the loop can't reach: lines left over at the end of the longer list.
        QCOMPARE(derived.size(), pinned.size());
    }
};

KELVO_TEST_GUILESS_MAIN(TestLineScreenPins)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_linescreenpins.moc"
