#include "core/analyses.h"
#include "core/costitemsleft.h"
#include "core/docwords.h"
#include "core/moneyposting.h"

#include "core/firmrules.h"
#include "core/rightcheck.h"
#include "core/stockposting.h"
#include "db/costing.h"

#include <QSqlQuery>

namespace kelvo::proc {

namespace {

const QString kDeliveryCase = QStringLiteral("销售出库");
const QString kReturnCase = QStringLiteral("销售退货");
const QString kMoveOut = QStringLiteral("出库");
const QString kCostAdjustCase = QStringLiteral("成本调整");

// What differs between the two statistics: the key column of each kind
// of document and the table the key's name comes from.
struct TotalKind {
    const char *salesKey;
    const char *returnKey;
    const char *keyAlias;
    const char *nameAlias;
    const char *nameJoin;  // joins alias n on x.K
    const char *nameColumn;
};

db::Sql salesTotal(const TotalKind &k, const QString &key, const QString &from, const QString &to)
{
    db::Sql s;
    const QString keyTerm = key.trimmed().isEmpty() ? QString() : QStringLiteral(" AND m.%1 = %2").arg(QLatin1String(k.salesKey), s.bind(key.trimmed()));
    const QString deliveries =
        QStringLiteral("SELECT m.%1 AS K, COALESCE((SELECT SUM(d.SalesQuantity) FROM SalesDetailTable d WHERE "
                       "d.SalesNo = m.SalesNo), 0) AS SQ, COALESCE(m.SalesTotalPrice, 0) AS SP, "
                       "COALESCE(m.SalesFreePrice, 0) AS SF, 0 AS BQ, 0 AS BP, COALESCE((SELECT "
                       "$MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l WHERE l.RelationNo = m.SalesNo AND l.MoveCase = "
                       "%2), 0) AS C FROM SalesMasterTable m WHERE m.SalesStatus = %3 AND m.SalesDate BETWEEN %4 AND %5")
            .arg(QLatin1String(k.salesKey), s.bind(kDeliveryCase), s.bind(kAudited), s.bind(from), s.bind(to)) +
        keyTerm;
    const QString returnKeyTerm =
        key.trimmed().isEmpty() ? QString() : QStringLiteral(" AND b.%1 = %2").arg(QLatin1String(k.returnKey), s.bind(key.trimmed()));
    const QString returns =
        QStringLiteral("SELECT b.%1, 0, 0, 0, COALESCE((SELECT SUM(d.SalesBackoutQuantity) FROM "
                       "SalesBackoutDetailTable d WHERE d.SalesBackoutNo = b.SalesBackoutNo), 0), "
                       "COALESCE(b.SalesBackoutTotalPrice, 0), COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM "
                       "ItemMoveTable l WHERE l.RelationNo = b.SalesBackoutNo AND l.MoveCase = %2), 0) FROM "
                       "SalesBackoutMasterTable b WHERE b.SalesBackoutStatus = %3 AND b.SalesBackoutDate BETWEEN %4 AND %5")
            .arg(QLatin1String(k.returnKey), s.bind(kReturnCase), s.bind(kAudited), s.bind(from), s.bind(to)) +
        returnKeyTerm;
    // The shortfall adjustments booked in the period against a delivery of
    // the key count with its cost (see GetCompanyLR).
    const QString corrected = db::proc::shortfallCorrectedSql(QStringLiteral("l.RelationNo"), s);
    const QString adjustments =
        QStringLiteral("SELECT m.%1, 0, 0, 0, 0, 0, l.ItemMoveOutPrice FROM ItemMoveTable l JOIN SalesMasterTable m ON "
                       "m.SalesNo = %2 WHERE l.MoveType = %3 AND l.MoveCase = %4 AND m.SalesStatus = %5 AND "
                       "l.ItemMoveDate BETWEEN %6 AND %7")
            .arg(QLatin1String(k.salesKey), corrected, s.bind(kMoveOut), s.bind(kCostAdjustCase), s.bind(kAudited),
                 s.bind(from), s.bind(to)) +
        (key.trimmed().isEmpty() ? QString() : QStringLiteral(" AND m.%1 = %2").arg(QLatin1String(k.salesKey), s.bind(key.trimmed())));
    s.text = QStringLiteral("SELECT x.K AS %1, n.%2 AS %3, SUM(x.SQ) AS SalesQuantity1, $MSUM(x.SP) AS SalesPrice1, "
                            "$MSUM(x.SF) AS SFreePrice, SUM(x.BQ) AS BackoutQuantity1, $MSUM(x.BP) AS BackoutPrice1, "
                            "$MSUM(x.SP - x.SF - x.BP) AS SNetPrice, $MSUM(x.C) AS SCostPrice, "
                            "$MSUM(x.SP - x.SF - x.BP - x.C) AS SRatePrice FROM (")
                 .arg(QLatin1String(k.keyAlias), QLatin1String(k.nameColumn), QLatin1String(k.nameAlias)) +
             deliveries + QStringLiteral(" UNION ALL ") + returns + QStringLiteral(" UNION ALL ") + adjustments +
             QStringLiteral(") x LEFT JOIN %1 GROUP BY x.K, n.%2 ORDER BY x.K")
                 .arg(QLatin1String(k.nameJoin), QLatin1String(k.nameColumn));
    return s;
}

}  // namespace

db::Sql GetSalesTotalByCustomer(const QString &key, const QString &from, const QString &to)
{
    static const TotalKind k{"SalesCustomerNo", "SalesBackoutCustomerNo", "SCustomerNo", "SCustomerName",
                             "CustomerTable n ON n.CustomerNo = x.K", "CustomerName"};
    return salesTotal(k, key, from, to);
}

db::Sql GetSalesTotalByUser(const QString &key, const QString &from, const QString &to)
{
    static const TotalKind k{"SalesPerson", "SalesBackoutPerson", "SUserNo", "SUserName",
                             "UserTable n ON n.UserNo = x.K", "UserName"};
    return salesTotal(k, key, from, to);
}

db::Sql GetCompanyLR(const QString &from, const QString &to, int costType)
{
    // The cost method only decides how the ledger's costs were computed;
    // the statement reads them as they stand.
    (void)costType;
    db::Sql s;
    auto period = [&](const char *column) {
        return QStringLiteral("%1 BETWEEN %2 AND %3").arg(QLatin1String(column), s.bind(from), s.bind(to));
    };
    const QString sales =
        QStringLiteral("ROUND(COALESCE((SELECT $MSUM(m.SalesTotalPrice) FROM SalesMasterTable m WHERE m.SalesStatus = %1 AND %2), 0) "
                       "- COALESCE((SELECT $MSUM(b.SalesBackoutTotalPrice) FROM SalesBackoutMasterTable b WHERE "
                       "b.SalesBackoutStatus = %3 AND %4), 0), 4)")
            .arg(s.bind(kAudited), period("m.SalesDate"), s.bind(kAudited), period("b.SalesBackoutDate"));
    const QString free = QStringLiteral("COALESCE((SELECT $MSUM(m.SalesFreePrice) FROM SalesMasterTable m WHERE "
                                        "m.SalesStatus = %1 AND %2), 0)")
                             .arg(s.bind(kAudited), period("m.SalesDate"));
    // The cost of sales: what the period's deliveries left with less what
    // its returns took back, and the shortfall adjustments booked in the
    // period against deliveries (goods that came in to cover pieces a
    // delivery took beyond the stock: the difference from what they were
    // priced at is part of what that delivery cost, in the period the
    // adjustment stands in, so that over all periods the cost of sales is
    // what the goods cost).
    const QString corrected = db::proc::shortfallCorrectedSql(QStringLiteral("l.RelationNo"), s);
    const QString cost =
        QStringLiteral("ROUND(COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l JOIN SalesMasterTable m ON "
                       "m.SalesNo = l.RelationNo WHERE l.MoveCase = %1 AND m.SalesStatus = %2 AND %3), 0) + "
                       "COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l JOIN SalesBackoutMasterTable b ON "
                       "b.SalesBackoutNo = l.RelationNo WHERE l.MoveCase = %4 AND b.SalesBackoutStatus = %5 AND %6), 0) + "
                       "COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l JOIN SalesMasterTable m ON "
                       "m.SalesNo = %7 WHERE l.MoveType = %8 AND l.MoveCase = %9 AND m.SalesStatus = %10 AND %11), 0), 4)")
            .arg(s.bind(kDeliveryCase), s.bind(kAudited), period("m.SalesDate"), s.bind(kReturnCase), s.bind(kAudited),
                 period("b.SalesBackoutDate"), corrected, s.bind(kMoveOut), s.bind(kCostAdjustCase))
            .arg(s.bind(kAudited), period("l.ItemMoveDate"));
    const QString income = QStringLiteral("COALESCE((SELECT $MSUM(a.OtherAcceptTotalPrice) FROM OtherAcceptTable a WHERE %1), 0)")
                               .arg(period("a.OtherAcceptDate"));
    const QString expense =
        QStringLiteral("COALESCE((SELECT $MSUM(e.OtherPaymentTotalPrice) FROM OtherPaymentTable e WHERE %1), 0)")
            .arg(period("e.OtherPaymentDate"));
    s.text = QStringLiteral("SELECT p.S AS TotSalesPrice, p.F AS TotFreePrice, p.C AS TotCostPrice, p.I AS "
                            "TotAcceptPrice, p.E AS TotPaymentPrice, ROUND(p.S - p.F - p.C - p.E + p.I, 4) AS TotRatePrice "
                            "FROM (SELECT %1 AS S, %2 AS F, %3 AS C, %4 AS I, %5 AS E) p")
                 .arg(sales, free, cost, income, expense);
    return s;
}

CompanyProfit companyProfit(db::Database &db, const QString &from, const QString &to, int costType)
{
    const db::Sql s = GetCompanyLR(from, to, costType);
    QSqlQuery q = db.exec(s.text, s.params);
    CompanyProfit p;
    if (q.next()) {
        p.sales = posting::storedMoney(q.value(0));
        p.free = posting::storedMoney(q.value(1));
        p.cost = posting::storedMoney(q.value(2));
        p.income = posting::storedMoney(q.value(3));
        p.expense = posting::storedMoney(q.value(4));
    }
    return p;
}

bool ledgerHasStaleRows(db::Database &db)
{
    // The firm's marker, or an item stale on its own.
    const QVariant c = db.scalar(QStringLiteral("SELECT MIN(d) FROM (SELECT ComputeDate AS d FROM ComputeTable "
                                                "UNION ALL SELECT StaleFrom FROM ItemCostStale) s"));
    const QString since = c.isValid() && !c.isNull() ? c.toString() : db::proc::NothingStale();
    return since < db::proc::NothingStale();
}

QString leftItemsText(const LedgerCostRefresh &refresh)
{
    if (refresh.left.isEmpty())
        return {};
    return QStringLiteral("以下商品的成本未能重新计算（其余商品的成本已重新计算）：\n") +
           refresh.left.join(QLatin1Char('\n'));
}

QString companyProfitForm() { return QStringLiteral("FrmFindCompanyRate"); }

LedgerCostRefresh refreshLedgerCosts(db::Database &db) { return refreshLedgerCosts(db, companyProfitForm()); }

LedgerCostRefresh refreshLedgerCosts(db::Database &db, const QString &formName)
{
    // Costs stale since long ago take their time to compute again.
    db::Database::LongWork longWork(db);
    LedgerCostRefresh done;
    writeWithRight(db, db.actingUser(), formName, Command::Open, [&] {
        done = {};
        // The cost method as the firm's options hold it now, not as the
        // login read it.
        done.costType = readFirmRules(db).costType;
        if (!ledgerHasStaleRows(db))
            return;
        // Something to recompute: the ledger and the stock are held only
        // now, and whether it is still stale read again under them.
        db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
        db.lockTableExclusive(QStringLiteral("StocksTable"));
        if (!ledgerHasStaleRows(db))
            return;
        for (const posting::ItemLeft &l : posting::recomputeSettingAside(db, done.costType, nullptr, {}))
            done.left << posting::leftText(l);
        done.recomputed = true;
    });
    return done;
}

}  // namespace kelvo::proc
