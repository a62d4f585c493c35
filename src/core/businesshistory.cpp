#include "core/businesshistory.h"

namespace kelvo {

const QList<HistoryKind> &historyKinds()
{
    static const QList<HistoryKind> kinds{
        {QStringLiteral("采购单"), QStringLiteral("SpeakforMasterTable"), QStringLiteral("SpeakforNo"),
         QStringLiteral("SpeakforDate"), QStringLiteral("SpeakforCustomerNo"), QStringLiteral("SpeakforUserNo"),
         QStringLiteral("SpeakforTotalPrice")},
        {QStringLiteral("采购入库单"), QStringLiteral("StockinMasterTable"), QStringLiteral("StockinNo"),
         QStringLiteral("StockinDate"), QStringLiteral("StockinCustomerNo"), QStringLiteral("StockinUserNo"),
         QStringLiteral("StockinTotalPrice")},
        {QStringLiteral("采购退货单"), QStringLiteral("BackoutMasterTable"), QStringLiteral("BackoutNo"),
         QStringLiteral("BackoutDate"), QStringLiteral("BackoutCustomerNo"), QStringLiteral("BackoutUserNo"),
         QStringLiteral("BackoutTotalPrice")},
        {QStringLiteral("付款单"), QStringLiteral("DueMasterTable"), QStringLiteral("DueNo"), QStringLiteral("DueDate"),
         QStringLiteral("DueCustomerNo"), QStringLiteral("DuePerson"), QStringLiteral("DuePrice")},
        {QStringLiteral("报价单"), QStringLiteral("QuotationMasterTable"), QStringLiteral("QuotationNo"),
         QStringLiteral("QuotationDate"), QStringLiteral("QuotationCustomerNo"), QStringLiteral("QuotationPerson"),
         QStringLiteral("QuotationTotalPrice")},
        {QStringLiteral("销售订单"), QStringLiteral("SalesSpeakforMasterTable"), QStringLiteral("SalesSpeakforNo"),
         QStringLiteral("SalesSpeakforDate"), QStringLiteral("SalesSpeakforCustomerNo"),
         QStringLiteral("SalesSpeakforPerson"), QStringLiteral("SalesSpeakforTotalPrice")},
        {QStringLiteral("销售出库单"), QStringLiteral("SalesMasterTable"), QStringLiteral("SalesNo"),
         QStringLiteral("SalesDate"), QStringLiteral("SalesCustomerNo"), QStringLiteral("SalesPerson"),
         QStringLiteral("SalesTotalPrice")},
        {QStringLiteral("销售退货单"), QStringLiteral("SalesBackoutMasterTable"), QStringLiteral("SalesBackoutNo"),
         QStringLiteral("SalesBackoutDate"), QStringLiteral("SalesBackoutCustomerNo"),
         QStringLiteral("SalesBackoutPerson"), QStringLiteral("SalesBackoutTotalPrice")},
        {QStringLiteral("收款单"), QStringLiteral("AcceptMasterTable"), QStringLiteral("AcceptNo"),
         QStringLiteral("AcceptDate"), QStringLiteral("AcceptCustomerNo"), QStringLiteral("AcceptPerson"),
         QStringLiteral("AcceptPrice")},
        {QStringLiteral("其它入库单"), QStringLiteral("InStocksMasterTable"), QStringLiteral("InStocksNo"),
         QStringLiteral("InStocksDate"), QString(), QStringLiteral("InStocksPerson"),
         QStringLiteral("InStocksTotalPrice")},
        {QStringLiteral("其它出库单"), QStringLiteral("OutStocksMasterTable"), QStringLiteral("OutStocksNo"),
         QStringLiteral("OutStocksDate"), QString(), QStringLiteral("OutStocksPerson"),
         QStringLiteral("OutStocksTotalPrice")},
        {QStringLiteral("库存盘点单"), QStringLiteral("CheckStocksMasterTable"), QStringLiteral("CheckStocksNo"),
         QStringLiteral("CheckStocksDate"), QString(), QStringLiteral("CheckStocksPerson"),
         QStringLiteral("CheckStockTotDiffPrice")},
        {QStringLiteral("库存调拨单"), QStringLiteral("MoveMasterTable"), QStringLiteral("MoveNo"),
         QStringLiteral("MoveDate"), QString(), QStringLiteral("MovePerson"), QStringLiteral("MoveTotalPrice")},
        {QStringLiteral("成本调整单"), QStringLiteral("CostMasterTable"), QStringLiteral("CostNo"),
         QStringLiteral("CostDate"), QString(), QStringLiteral("CostPerson"), QStringLiteral("CostTotalPrice")},
        {QStringLiteral("商品拆组单"), QStringLiteral("InOutStocksMasterTable"), QStringLiteral("InOutStocksNo"),
         QStringLiteral("InOutStocksDate"), QString(), QStringLiteral("InOutStocksPerson"),
         QStringLiteral("InTotalPrice")},
        {QStringLiteral("费用支出单"), QStringLiteral("OtherPaymentTable"), QStringLiteral("OtherPaymentNo"),
         QStringLiteral("OtherPaymentDate"), QStringLiteral("OtherPaymentCustomerNo"),
         QStringLiteral("OtherPaymentPerson"), QStringLiteral("OtherPaymentTotalPrice")},
        {QStringLiteral("其它收入单"), QStringLiteral("OtherAcceptTable"), QStringLiteral("OtherAcceptNo"),
         QStringLiteral("OtherAcceptDate"), QStringLiteral("OtherAcceptCustomerNo"),
         QStringLiteral("OtherAcceptPerson"), QStringLiteral("OtherAcceptTotalPrice")},
        {QStringLiteral("资金调拨单"), QStringLiteral("AccountMoveTable"), QStringLiteral("AccountMoveNo"),
         QStringLiteral("AccountMoveDate"), QString(), QStringLiteral("AccountMovePerson"),
         QStringLiteral("AccountMovePrice")},
    };
    return kinds;
}

}  // namespace kelvo

namespace kelvo::db::proc {

GetLSStatement GetLSSql(const QString &from, const QString &to)
{
    GetLSStatement s;
    QStringList branches;
    int n = 0;
    for (const HistoryKind &k : historyKinds()) {
        const QString f = QStringLiteral("lsFrom%1").arg(n);
        const QString t = QStringLiteral("lsTo%1").arg(n);
        ++n;
        s.params << qMakePair(f, QVariant(from)) << qMakePair(t, QVariant(to));
        // The kind word is a constant of the program, never a value typed in.
        branches << QStringLiteral("SELECT %1 AS LSNo, '%2' AS LSType, %3 AS LSDate, %4 AS LSCustomerNo, "
                                   "%5 AS LSPerson, %6 AS LSPrice FROM %7 WHERE %3 BETWEEN :%8 AND :%9")
                        .arg(k.number, k.type, k.date,
                             k.partner.isEmpty() ? QStringLiteral("''") : k.partner, k.person,
                             QStringLiteral("COALESCE(%1, 0)").arg(k.amount), k.table, f, t);
    }
    s.text = QStringLiteral("SELECT h.LSNo AS LSNo, h.LSType AS LSType, h.LSDate AS LSDate, "
                            "h.LSCustomerNo AS LSCustomerNo, COALESCE(c.CustomerName, '') AS LSCustomerName, "
                            "h.LSPerson AS LSPerson, COALESCE(u.UserName, '') AS LSPersonName, h.LSPrice AS LSPrice "
                            "FROM (") +
             branches.join(QStringLiteral(" UNION ALL ")) +
             QStringLiteral(") h LEFT JOIN CustomerTable c ON c.CustomerNo = h.LSCustomerNo "
                            "LEFT JOIN UserTable u ON u.UserNo = h.LSPerson "
                            "ORDER BY h.LSDate, h.LSNo");
    return s;
}

GetLSStatement GetLSSql(const QDate &from, const QDate &to)
{
    return GetLSSql(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
}

QSqlQuery GetLS(Database &db, const QDate &from, const QDate &to)
{
    const GetLSStatement s = GetLSSql(from, to);
    return db.exec(s.text, s.params);
}

}  // namespace kelvo::db::proc
