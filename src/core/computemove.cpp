/*
 * Turns the movement ledger into period totals with a single grouped SELECT, and runs it for
 * callers that want values. ComputeMoveSql writes the text and gathers the bound values in the
 * same object; ComputeMove executes that pair and reads each row by column position. The select
 * list, computeMoveFields and the reading loop therefore have to keep one order, and a new column
 * must go into all three. The counter behind the parameter names is the one piece of changing
 * state the calls share.
 */
#include "core/computemove.h"
#include "core/moneyposting.h"

#include <QAtomicInteger>
#include <QSqlQuery>

namespace kelvo::proc {

namespace {

// Parameter names of their own for every statement, so that a statement
// can stand inside a larger one beside other bound fragments.
QString paramName(const char *what)
{
    // Atomic, so statements built in several threads at once still draw different numbers. The
    // increment comes first: the first name asked for with "from" is cm1_from.
    static QAtomicInteger<quint32> serial;
    return QStringLiteral("cm%1_%2").arg(++serial).arg(QLatin1String(what));
}

}  // namespace

const QStringList &computeMoveFields()
{
    // Built on the first call and handed out by reference afterwards. An index here is the column
    // position in the result: 6 is MoveStartQuantity, read as value(6) in ComputeMove.
    static const QStringList fields = {
        QStringLiteral("WarehouseNo"),       QStringLiteral("WarehouseName"),  QStringLiteral("ItemNo"),
        QStringLiteral("ItemName"),          QStringLiteral("ItemSpec"),       QStringLiteral("ItemUnit"),
        QStringLiteral("MoveStartQuantity"), QStringLiteral("MoveStartPrice"), QStringLiteral("MoveInQuantity"),
        QStringLiteral("MoveInPrice"),       QStringLiteral("MoveOutQuantity"), QStringLiteral("MoveOutPrice"),
        QStringLiteral("MoveEndQuantity"),   QStringLiteral("MoveEndPrice")};
    return fields;
}

MoveStatement ComputeMoveSql(const QString &dateFrom, const QString &dateTo, const QString &warehouseNo,
                             const QString &itemNo)
{
    MoveStatement s;
    // Stores the name without a colon and returns the placeholder with one, so the caller's value
    // goes into the parameters and not into the SQL text.
    auto bind = [&s](const char *what, const QString &value) {
        const QString name = paramName(what);
        s.params.append({name, value});
        return QLatin1Char(':') + name;
    };
    // Each date is bound once although the lower one is compared in many expressions: the
    // statement holds both in a one-row subquery p, whose cross join adds no ledger rows.
    const QString from = bind("from", dateFrom);
    const QString to = bind("to", dateTo);
    // These conditions go inside the grouped subquery, so rows of other warehouses or items are
    // dropped before anything is summed.
    QString narrow;
    if (!warehouseNo.isEmpty())
        narrow += QStringLiteral(" AND l.WarehouseNo = ") + bind("wh", warehouseNo);
    if (!itemNo.isEmpty())
        narrow += QStringLiteral(" AND l.ItemNo = ") + bind("item", itemNo);

    // Before the period: the balance; within it: in and out apart.
    const QString before = QStringLiteral("l.ItemMoveDate < p.DateFrom");
    // Needs no upper limit, because the WHERE of the subquery already removes rows after DateTo.
    // The dates are compared as text, which follows the calendar only for the yyyy-MM-dd form.
    const QString within = QStringLiteral("l.ItemMoveDate >= p.DateFrom");
    // Quantities summed as SUM, amounts as the exact sum of money.
    auto sumIf = [](const QString &when, const QString &what, const QString &alias) {
        return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END) AS %3").arg(when, what, alias);
    };
    auto moneyIf = [](const QString &when, const QString &what, const QString &alias) {
        return QStringLiteral("$MSUM(CASE WHEN %1 THEN %2 ELSE 0 END) AS %3").arg(when, what, alias);
    };
    // A null counts as zero. Without this, a row with 5 in and a null out would give null for in -
    // out, and SUM would skip the 5.
    const QString inQ = QStringLiteral("COALESCE(l.ItemMoveInQuantity, 0)");
    const QString outQ = QStringLiteral("COALESCE(l.ItemMoveOutQuantity, 0)");
    const QString inP = QStringLiteral("COALESCE(l.ItemMoveInPrice, 0)");
    const QString outP = QStringLiteral("COALESCE(l.ItemMoveOutPrice, 0)");

    // The inner query sums per pair, the outer one adds names and the closing quantity: 10 before
    // the period, 5 in and 3 out give 12. The left joins keep a pair whose warehouse or item has
    // no master row. MoveRows counts the period's rows, so a pair whose movements cancel out is
    // still listed, while rounding to six decimals keeps a floating-point remainder such as
    // 0.0000001 from passing as an opening balance.
    s.text =
        QStringLiteral(
            "SELECT t.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, t.ItemNo AS ItemNo, "
            "i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemUnit AS ItemUnit, "
            "t.MoveStartQuantity AS MoveStartQuantity, t.MoveStartPrice AS MoveStartPrice, "
            "t.MoveInQuantity AS MoveInQuantity, t.MoveInPrice AS MoveInPrice, "
            "t.MoveOutQuantity AS MoveOutQuantity, t.MoveOutPrice AS MoveOutPrice, "
            "t.MoveStartQuantity + t.MoveInQuantity - t.MoveOutQuantity AS MoveEndQuantity, "
            "t.MoveEndPrice AS MoveEndPrice "
            "FROM (SELECT l.WarehouseNo AS WarehouseNo, l.ItemNo AS ItemNo, ") +
        sumIf(before, inQ + QStringLiteral(" - ") + outQ, QStringLiteral("MoveStartQuantity")) +
        QStringLiteral(", ") +
        moneyIf(before, inP + QStringLiteral(" - ") + outP, QStringLiteral("MoveStartPrice")) + QStringLiteral(", ") +
        sumIf(within, inQ, QStringLiteral("MoveInQuantity")) + QStringLiteral(", ") +
        moneyIf(within, inP, QStringLiteral("MoveInPrice")) + QStringLiteral(", ") +
        sumIf(within, outQ, QStringLiteral("MoveOutQuantity")) + QStringLiteral(", ") +
        moneyIf(within, outP, QStringLiteral("MoveOutPrice")) + QStringLiteral(", ") +
        // The closing amount is the exact sum of every row up to the end, not
        // a difference of sums.
        QStringLiteral("$MSUM(%1 - %2) AS MoveEndPrice, ").arg(inP, outP) +
        sumIf(within, QStringLiteral("1"), QStringLiteral("MoveRows")) +
        QStringLiteral(" FROM ItemMoveTable l CROSS JOIN (SELECT CAST(%1 AS TEXT) AS DateFrom, "
                       "CAST(%2 AS TEXT) AS DateTo) p "
                       "WHERE l.ItemMoveDate <= p.DateTo")
            .arg(from, to) +
        narrow +
        QStringLiteral(
            " GROUP BY l.WarehouseNo, l.ItemNo) t "
            "LEFT JOIN WarehouseTable w ON w.WarehouseNo = t.WarehouseNo "
            "LEFT JOIN ItemTable i ON i.ItemNo = t.ItemNo "
            "WHERE t.MoveRows > 0 OR round(t.MoveStartQuantity, 6) <> 0 OR round(t.MoveStartPrice, 6) <> 0 "
            "ORDER BY t.WarehouseNo, t.ItemNo");
    return s;
}

QList<MoveTotal> ComputeMove(db::Database &db, const QString &dateFrom, const QString &dateTo,
                             const QString &warehouseNo, const QString &itemNo)
{
    const MoveStatement s = ComputeMoveSql(dateFrom, dateTo, warehouseNo, itemNo);
    // Text and parameters must come from the same ComputeMoveSql call, since another call produces
    // other parameter names.
    QSqlQuery q = db.exec(s.text, s.params);
    QList<MoveTotal> out;
    while (q.next()) {
        MoveTotal r;
        r.WarehouseNo = q.value(0).toString();
        r.WarehouseName = q.value(1).toString();
        r.ItemNo = q.value(2).toString();
        r.ItemName = q.value(3).toString();
        r.ItemSpec = q.value(4).toString();
        r.ItemUnit = q.value(5).toString();
        r.MoveStartQuantity = q.value(6).toDouble();
        // An amount that is refused here ends the whole call by exception, so the caller gets no
        // partial list.
        r.MoveStartPrice = posting::storedMoney(q.value(7), QStringLiteral("期初金额"));
        r.MoveInQuantity = q.value(8).toDouble();
        r.MoveInPrice = posting::storedMoney(q.value(9), QStringLiteral("入库金额"));
        r.MoveOutQuantity = q.value(10).toDouble();
        r.MoveOutPrice = posting::storedMoney(q.value(11), QStringLiteral("出库金额"));
        r.MoveEndQuantity = q.value(12).toDouble();
        r.MoveEndPrice = posting::storedMoney(q.value(13), QStringLiteral("期末金额"));
        out << r;
    }
    return out;
}

}  // namespace kelvo::proc
