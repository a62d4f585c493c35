#include "db/procedures.h"

namespace kelvo::db::proc {

namespace {
std::optional<double> policyPrice(Database &db, const QString &partnerNo, const QString &itemNo, const QString *unit,
                                  const QDate &date, double quantity, bool sales)
{
    QString sql = QStringLiteral(
        "SELECT p.UnitPrice FROM PriceTable p "
        "WHERE p.ItemNo = :item AND p.PriceType = :type "
        "AND (p.ObjectNo = :partner OR ((p.ObjectNo = '' OR p.ObjectNo IS NULL) AND p.CustomerGrade <> '' "
        "     AND p.CustomerGrade = (SELECT c.CustomerGrade FROM CustomerTable c WHERE c.CustomerNo = :partner))) "
        "AND substr(p.StartDate,1,10) <= :day "
        "AND (p.EndDate IS NULL OR p.EndDate = '' OR substr(p.EndDate,1,10) >= :day) "
        "AND p.Qty <= :qty ");
    Params params{{QStringLiteral("item"), itemNo},
                  {QStringLiteral("type"), sales ? QStringLiteral("售价") : QStringLiteral("进价")},
                  {QStringLiteral("partner"), partnerNo},
                  {QStringLiteral("day"), date.toString(QStringLiteral("yyyy-MM-dd"))},
                  {QStringLiteral("qty"), quantity}};
    if (unit) {
        sql += QStringLiteral("AND p.ItemUnit = :unit ");
        params.append({QStringLiteral("unit"), *unit});
    }
    sql += QStringLiteral("ORDER BY CASE WHEN p.ObjectNo = :partner THEN 0 ELSE 1 END, p.Qty DESC, p.StartDate DESC, "
                          "p.ID DESC LIMIT 1");
    QSqlQuery q = db.exec(sql, params);
    if (q.next())
        return q.value(0).toDouble();
    return std::nullopt;
}
}  // namespace

std::optional<double> GetPrice(Database &db, const QString &partnerNo, const QString &itemNo, const QDate &date,
                               double quantity, bool sales)
{
    return policyPrice(db, partnerNo, itemNo, nullptr, date, quantity, sales);
}

std::optional<double> GetPrice_1(Database &db, const QString &partnerNo, const QString &itemNo, const QString &unit,
                                 const QDate &date, double quantity, bool sales)
{
    return policyPrice(db, partnerNo, itemNo, &unit, date, quantity, sales);
}

std::optional<double> GetNearSalesPrice(Database &db, const QString &itemNo, const QString &unit,
                                        const QString &customerNo)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.ItemUnitPrice FROM SalesDetailTable d "
                                         "JOIN SalesMasterTable m ON m.SalesNo = d.SalesNo "
                                         "WHERE d.ItemNo = :item AND d.ItemUnit = :unit AND m.SalesCustomerNo = :cust "
                                         "ORDER BY m.SalesDate DESC, m.CreateTime DESC, d.SalesNo DESC, d.Itm DESC "
                                         "LIMIT 1"),
                          {{QStringLiteral("item"), itemNo},
                           {QStringLiteral("unit"), unit},
                           {QStringLiteral("cust"), customerNo}});
    if (q.next())
        return q.value(0).toDouble();
    return std::nullopt;
}

}  // namespace kelvo::db::proc
