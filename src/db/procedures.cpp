/*
 * Answers the questions that documents ask of the database: which price applies, what a user may
 * do, what a partner owes or is owed, and which document number comes next. The price functions
 * either pick one row of the price table through policyPrice or take the newest matching document
 * line, converting between an item's two units where needed. The number functions share
 * NumberTable: RaiseNumberSeries lifts its counters to the numbers already found in a table, and
 * DrawNumber takes the next one inside the caller's transaction. Apart from those two, the
 * functions only read. A missing answer is mostly an empty optional, but some prices fall back to
 * 0 or to the price given.
 */
#include "db/procedures.h"

#include <QRegularExpression>

#include "db/costing.h"
#include "db/pgrows.h"

namespace kelvo::db::proc {

namespace {
// Lets the database choose the one price row that applies. A row qualifies when it names the
// partner, or names no partner and has either the partner's grade or no grade; its dates must
// include the day and its Qty must not exceed the quantity. A null unit accepts a row in whatever
// unit it is written, so the unit is returned beside the price.
std::optional<PolicyPrice> policyPrice(Database &db, const QString &partnerNo, const QString &itemNo,
                                       const QString *unit, const QDate &date, double quantity, bool sales)
{
    // Dates are compared as text by their first ten characters, which works because yyyy-MM-dd
    // sorts as it reads; both end days count. A missing EndDate leaves the price open, but a NULL
    // StartDate never passes. A partner absent from CustomerTable gets no grade row, since the
    // subquery is then NULL.
    QString sql = QStringLiteral(
        "SELECT p.UnitPrice, p.ItemUnit FROM PriceTable p "
        "WHERE p.ItemNo = :item AND p.PriceType = :type "
        "AND (p.ObjectNo = :partner OR ((p.ObjectNo = '' OR p.ObjectNo IS NULL) AND "
        "     ((p.CustomerGrade <> '' "
        "       AND p.CustomerGrade = (SELECT c.CustomerGrade FROM CustomerTable c WHERE c.CustomerNo = :partner)) "
        "      OR p.CustomerGrade = '' OR p.CustomerGrade IS NULL))) "
        "AND substr(p.StartDate,1,10) <= :day "
        "AND (p.EndDate IS NULL OR p.EndDate = '' OR substr(p.EndDate,1,10) >= :day) "
        "AND p.Qty <= :qty ");
    // The price type is matched against the stored words for a selling and a buying price, so
    // these literals are data and must stay as the table has them.
    Params params{{QStringLiteral("item"), itemNo},
                  {QStringLiteral("type"), sales ? QStringLiteral("售价") : QStringLiteral("进价")},
                  {QStringLiteral("partner"), partnerNo},
                  {QStringLiteral("day"), date.toString(QStringLiteral("yyyy-MM-dd"))},
                  {QStringLiteral("qty"), quantity}};
    // An empty unit is still a filter; only a null pointer leaves it out.
    if (unit) {
        sql += QStringLiteral("AND p.ItemUnit = :unit ");
        params.append({QStringLiteral("unit"), *unit});
    }
    // Added last because the unit filter belongs to the WHERE. The partner's own row beats a grade
    // row, which beats a general one, before quantity is looked at: for 50 pieces, general rows
    // from 10 and from 40 give the one from 40, but a partner's row from 1 wins over both. ID
    // settles what is left, so the choice is repeatable.
    sql += QStringLiteral("ORDER BY CASE WHEN p.ObjectNo = :partner THEN 0 WHEN p.CustomerGrade <> '' THEN 1 ELSE 2 END, p.Qty DESC, p.StartDate DESC, "
                          "p.ID DESC LIMIT 1");
    QSqlQuery q = db.exec(sql, params);
    if (q.next())
        return PolicyPrice{q.value(0).toDouble(), q.value(1).toString()};
    return std::nullopt;
}
}  // namespace

// Drops the unit of the row found, so the price may be per either unit of the item. GetPolicyPrice
// keeps the unit, and GetPrice_1 fixes it beforehand.
std::optional<double> GetPrice(Database &db, const QString &partnerNo, const QString &itemNo, const QDate &date,
                               double quantity, bool sales)
{
    if (const auto p = policyPrice(db, partnerNo, itemNo, nullptr, date, quantity, sales))
        return p->unitPrice;
    return std::nullopt;
}

std::optional<PolicyPrice> GetPolicyPrice(Database &db, const QString &partnerNo, const QString &itemNo,
                                          const QDate &date, double quantity, bool sales)
{
    return policyPrice(db, partnerNo, itemNo, nullptr, date, quantity, sales);
}

// Looks only at prices written in this unit and converts nothing: a price kept in the item's other
// unit gives no answer here.
std::optional<double> GetPrice_1(Database &db, const QString &partnerNo, const QString &itemNo, const QString &unit,
                                 const QDate &date, double quantity, bool sales)
{
    if (const auto p = policyPrice(db, partnerNo, itemNo, &unit, date, quantity, sales))
        return p->unitPrice;
    return std::nullopt;
}

double UnitPriceIn(Database &db, const QString &itemNo, double price, const QString &fromUnit, const QString &toUnit)
{
    // Equal units need no item, so this path costs no query.
    if (fromUnit.compare(toUnit, Qt::CaseInsensitive) == 0)
        return price;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation FROM ItemTable WHERE ItemNo = :i"),
                          {{QStringLiteral("i"), itemNo}});
    // An unknown item has no ratio to convert by, and its price comes back unchanged. The caller
    // cannot tell this from a conversion.
    if (!q.next())
        return price;
    const ItemUnits units{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()};
    return convertUnitPrice(units, price, fromUnit, toUnit);
}

// Takes the newest line for this customer, item and exact unit, whatever the document's status;
// GetNearPrice, by contrast, wants audited documents and converts units. Document and line number
// break ties within the same date and time.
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

// The purchase side of GetNearSalesPrice, also without regard to status. The COALESCE in the order
// is needed because PostgreSQL puts NULL first in a descending sort and SQLite puts it last.
std::optional<double> GetNearStockinPrice(Database &db, const QString &itemNo, const QString &unit,
                                          const QString &supplierNo)
{
    // A missing date or time counts as the oldest on both engines.
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.ItemUnitPrice FROM StockinDetailTable d "
                                         "JOIN StockinMasterTable m ON m.StockinNo = d.StockinNo "
                                         "WHERE d.ItemNo = :item AND d.ItemUnit = :unit AND m.StockinCustomerNo = :supp "
                                         "ORDER BY COALESCE(m.StockinDate, '') DESC, COALESCE(m.CreateTime, '') DESC, "
                                         "d.StockinNo DESC, d.Itm DESC "
                                         "LIMIT 1"),
                          {{QStringLiteral("item"), itemNo},
                           {QStringLiteral("unit"), unit},
                           {QStringLiteral("supp"), supplierNo}});
    if (q.next())
        return q.value(0).toDouble();
    return std::nullopt;
}

// Lists the programs with this user's rights to them. The user is tested in the join and not in a
// WHERE, so a program without a rights row for the user stays in the list with its flags off.
QList<UserPurviewRow> GetUserPurview(Database &db, const QString &userNo)
{
    // FormName and UserNo compare without case on both engines.
    QSqlQuery q = db.exec(QStringLiteral(
                              "SELECT p.FormName, p.FormDesc, p.FormType, p.SEQ, d.AddFlag, d.EditFlag, d.DeleteFlag, "
                              "d.SearchFlag, d.SetFlag, d.GridSetFlag, d.ExportFlag, d.PrintFlag, d.SelectFlag, "
                              "d.CheckFlag, d.UnCheckFlag "
                              "FROM ProgramTable p LEFT JOIN SetUserDetailTable d "
                              "ON d.FormName = p.FormName AND d.UserNo = :u "
                              "ORDER BY p.FormType, p.SEQ, p.FormName"),
                          {{QStringLiteral("u"), userNo}});
    QList<UserPurviewRow> out;
    while (q.next()) {
        UserPurviewRow r;
        r.FormName = q.value(0).toString();
        r.FormDESC = q.value(1).toString();
        r.FormType = q.value(2).toString();
        r.SEQ = q.value(3).toInt();
        // Flags go by position: AddFlag is column 4 and flags[0], UnCheckFlag is column 14 and
        // flags[10]. A change to the SELECT's order moves rights from one flag to another.
        for (int i = 0; i < 11; ++i)
            r.flags[size_t(i)] = q.value(4 + i).toInt() != 0;  // NULL (no row) is off
        out.append(r);
    }
    return out;
}

namespace {
// Unit price of the latest line of an audited document of the item in
// either of its units, converted into `unit`; 0 without such a line.
double latestLinePrice(Database &db, const QString &sql, const QString &itemNo, const ItemUnits &units,
                       const QString &unit)
{
    // An item without a second unit binds its main unit twice, so that lines with a blank unit are
    // not picked up.
    QSqlQuery q = db.exec(sql, {{QStringLiteral("item"), itemNo},
                                {QStringLiteral("unit0"), units.mainUnit},
                                {QStringLiteral("unit1"), units.secondUnit.isEmpty() ? units.mainUnit : units.secondUnit}});
    if (!q.next())
        return 0;
    const double price = q.value(0).toDouble();
    const QString lineUnit = q.value(1).toString();
    // The queries passed in admit only the item's two units, so a line not in the main unit is in
    // the second. They must select the price first and the unit next.
    const bool lineMain = lineUnit.compare(units.mainUnit, Qt::CaseInsensitive) == 0;
    const bool wantMain = unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0;
    if (lineMain == wantMain)
        return price;
    // Without a positive ratio the price cannot be carried over, and 0 is returned as if there
    // were no line.
    if (units.relation <= 0)
        return 0;
    // relation is how many main units make one second unit. At 12, a line price of 24 per second
    // unit is 2 per main unit, and 2 per main unit is 24 per second.
    return wantMain ? price / units.relation : price * units.relation;
}
}  // namespace

// Gathers the last audited purchase price, the last audited sales price and a cost price, in the
// unit asked for. No answer means an unknown item or a unit that is not one of the item's two.
std::optional<NearPrice> GetNearPrice(Database &db, const QString &itemNo, const QString &unit)
{
    QSqlQuery item = db.exec(QStringLiteral("SELECT ItemUnit, ItemUnit1, ItemUnitRelation FROM ItemTable WHERE ItemNo = :i"),
                             {{QStringLiteral("i"), itemNo}});
    if (!item.next())
        return std::nullopt;
    ItemUnits units;
    units.mainUnit = item.value(0).toString();
    units.secondUnit = item.value(1).toString();
    units.relation = item.value(2).toDouble();
    const bool isMain = unit.compare(units.mainUnit, Qt::CaseInsensitive) == 0;
    // A blank second unit must not count as a match.
    const bool isSecond = !units.secondUnit.isEmpty() && unit.compare(units.secondUnit, Qt::CaseInsensitive) == 0;
    // The empty unit is refused by itself because it would equal a blank main unit.
    if (unit.isEmpty() || (!isMain && !isSecond))
        return std::nullopt;

    NearPrice r;
    // Only documents with the stored status word for audited count. A 0 here or in OutPrice can
    // mean that no such line exists, or that its unit could not be converted.
    r.InPrice = latestLinePrice(
        db,
        QStringLiteral("SELECT d.ItemUnitPrice, d.ItemUnit FROM StockinDetailTable d "
                       "JOIN StockinMasterTable m ON m.StockinNo = d.StockinNo "
                       "WHERE d.ItemNo = :item AND (d.ItemUnit = :unit0 OR d.ItemUnit = :unit1) "
                       "AND m.StockinCheckStatus = '已审核' "
                       "ORDER BY m.StockinDate DESC, m.CreateTime DESC, d.StockinNo DESC, d.Itm DESC LIMIT 1"),
        itemNo, units, unit);
    r.OutPrice = latestLinePrice(
        db,
        QStringLiteral("SELECT d.ItemUnitPrice, d.ItemUnit FROM SalesDetailTable d "
                       "JOIN SalesMasterTable m ON m.SalesNo = d.SalesNo "
                       "WHERE d.ItemNo = :item AND (d.ItemUnit = :unit0 OR d.ItemUnit = :unit1) "
                       "AND m.SalesStatus = '已审核' "
                       "ORDER BY m.SalesDate DESC, m.CreateTime DESC, d.SalesNo DESC, d.Itm DESC LIMIT 1"),
        itemNo, units, unit);
    r.AreaPrice = GetCostPrice(db, QString(), itemNo, unit, 1);
    return r;
}

// Makes the same call as the AreaPrice of GetNearPrice except for the last argument, 3 instead of
// 1, so the two figures are not interchangeable.
double GetSalesCostPrice(Database &db, const QString &itemNo, const QString &unit)
{
    return GetCostPrice(db, QString(), itemNo, unit, 3);
}

// Builds four single-row selects, so the answer has four rows in SEQ order even for a customer
// with no documents: the outer COALESCE turns an empty sum into 0. The inner one does so for
// write-offs: a prepayment of 100 counts 100 with none and 70 after 30. $MSUM is no SQL function
// and has to be replaced before a server sees the text.
QString GetPaymeytAcceptPriceSql()
{
    // Prepayments and advance receipts count what their write-offs left;
    // open items count payable minus settled.
    return QStringLiteral(
        "SELECT PaymentAcceptType, ROUND(PaymentAcceptPrice, 4) AS PaymentAcceptPrice FROM ("
        "SELECT 1 AS SEQ, '预付款' AS PaymentAcceptType, COALESCE((SELECT $MSUM(m.DuePrice - COALESCE((SELECT $MSUM(x.CXPrice) "
        "FROM CXTable x WHERE x.YFNo = m.DueNo), 0)) FROM DueMasterTable m WHERE m.DueCustomerNo = :A1 "
        "AND m.DueType = '预付款'), 0) AS PaymentAcceptPrice "
        "UNION ALL SELECT 2, '应付款', COALESCE((SELECT $MSUM(CustomerPaymentPrice - CustomerPaymentOkPrice) "
        "FROM CustomerPaymentTable WHERE CustomerNo = :A2), 0) "
        "UNION ALL SELECT 3, '预收款', COALESCE((SELECT $MSUM(m.AcceptPrice - COALESCE((SELECT $MSUM(x.CXPrice) "
        "FROM AcceptCXTable x WHERE x.YFNo = m.AcceptNo), 0)) FROM AcceptMasterTable m WHERE m.AcceptCustomerNo = :A3 "
        "AND m.AcceptType = '预收款'), 0) "
        "UNION ALL SELECT 4, '应收款', COALESCE((SELECT $MSUM(CustomerAcceptPrice - CustomerAcceptOkPrice) "
        "FROM CustomerAcceptTable WHERE CustomerNo = :A4), 0)"
        ") b ORDER BY SEQ");
}

QList<PaymentAcceptRow> GetPaymeytAcceptPrice(Database &db, const QString &customerNo)
{
    QList<PaymentAcceptRow> out;
    // The four placeholders stand for the same customer, one for each balance; one left out would
    // make its balance 0 instead of failing.
    QSqlQuery q = db.exec(GetPaymeytAcceptPriceSql(), {{QStringLiteral("A1"), customerNo},
                                                        {QStringLiteral("A2"), customerNo},
                                                        {QStringLiteral("A3"), customerNo},
                                                        {QStringLiteral("A4"), customerNo}});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toDouble()});
    return out;
}

// Lifts the counters in NumberTable to the highest serials found in a column of document numbers,
// so that numbers drawn later do not repeat them. Counters already higher are left as they are,
// which makes a second run harmless.
void RaiseNumberSeries(Database &db, const QString &table, const QString &column, const QString &title)
{
    // Names of tables and columns cannot be bound as values and are written into the text, so
    // anything but a plain identifier is refused first.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!name.match(table).hasMatch() || !name.match(column).hasMatch())
        throw DbError(QStringLiteral("no table or column name: %1.%2").arg(table, column));
    const bool pg = db.isPostgres();
    // Both patterns ask for a non-digit followed by exactly nine digits at the end; ten digits in
    // a row, or a number without a prefix, do not match. This is what lets the statement cut the
    // flag off at length - 9.
    const QString nine = pg ? QStringLiteral("n ~ '^.*[^0-9][0-9]{9}$'")
                            : QStringLiteral("n GLOB '*[^0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]'");
    // SQLite's MAX with two arguments compares values within a row, as GREATEST does on
    // PostgreSQL.
    const QString higher = pg ? QStringLiteral("GREATEST(NumberTable.NumberID, excluded.NumberID)")
                              : QStringLiteral("MAX(NumberTable.NumberID, excluded.NumberID)");
    // Per month: the serial is the last five digits; per day: the last three.
    for (const bool daily : {false, true}) {
        // The digits do not say which kind a number is, so it is read both ways. "XS240115003" has
        // flag XS, year 2024 and month 01; by month it raises day '00' to 15003, by day it raises
        // day '15' to 3.
        const QString day = daily ? QStringLiteral("substr(n, length(n) - 4, 2)") : QStringLiteral("'00'");
        const QString serial = daily ? QStringLiteral("substr(n, length(n) - 2, 3)") : QStringLiteral("substr(n, length(n) - 4, 5)");
        // The title is used for a new counter only; a conflict changes NumberID and nothing else.
        // The six texts go through one arg call, so a percent sign in one is not taken for a place
        // of another.
        db.exec(QStringLiteral("INSERT INTO NumberTable (NumberFlag, NumberTitle, NumberYear, NumberMonth, NumberDay, NumberID) "
                               "SELECT substr(n, 1, length(n) - 9), :t, '20' || substr(n, length(n) - 8, 2), "
                               "substr(n, length(n) - 6, 2), %3, MAX(CAST(%4 AS INTEGER)) "
                               "FROM (SELECT CAST(%2 AS TEXT) AS n FROM %1) x WHERE %5 "
                               "GROUP BY 1, 3, 4, 5 "
                               "ON CONFLICT (NumberFlag, NumberYear, NumberMonth, NumberDay) DO UPDATE SET NumberID = %6")
                    .arg(table, column, day, serial, nine, higher),
                {{QStringLiteral("t"), title}});
    }
}

// Takes the next serial of a series and stores it, starting at 1 for a new series. No answer means
// the series is used up to maxSerial, or that the server's function gave none.
std::optional<int> DrawNumber(Database &db, const QString &flag, const QString &title, const QString &year,
                              const QString &month, const QString &day, int maxSerial)
{
    // The raised counter must commit or roll back with the document that uses it; on its own it
    // could leave a gap, or let two documents read the same last serial.
    if (!db.inTransaction())
        throw DbError(QStringLiteral("a document number needs a transaction"));
    if (db.isPostgres()) {
        // One round trip (with the BEGIN when it is the transaction's first
        // statement); the series' lock is held from here to the commit.
        const auto rows = db.runPg(QStringLiteral("SELECT kelvo_draw_number(CAST(:f AS citext), CAST(:t AS citext), "
                                                  "CAST(:y AS citext), CAST(:m AS citext), CAST(:d AS citext), "
                                                  "CAST(:x AS integer))"),
                                   {{QStringLiteral("f"), flag},
                                    {QStringLiteral("t"), title},
                                    {QStringLiteral("y"), year},
                                    {QStringLiteral("m"), month},
                                    {QStringLiteral("d"), day},
                                    {QStringLiteral("x"), maxSerial}});
        // No rows and a NULL are treated like a used-up series, so callers have one case to
        // handle.
        if (!rows || rows->size() < 1 || rows->isNull(0, 0))
            return std::nullopt;
        return rows->value(0, 0).toInt();
    }
    // SQLite: the write transaction (BEGIN IMMEDIATE) already holds the file.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NumberYear, NumberID FROM NumberTable WHERE NumberFlag = :f AND "
                                         "NumberMonth = :m AND NumberDay = :d AND SUBSTR(NumberYear, 3, 2) = :yy"),
                          {{QStringLiteral("f"), flag},
                           {QStringLiteral("m"), month},
                           {QStringLiteral("d"), day},
                           {QStringLiteral("yy"), year.mid(2, 2)}});
    // Years are matched by their last two digits, as document numbers hold no more. If "2024"
    // stands at 7 and another year ending in 24 stands at 9, last becomes 9 and own is true, so 10
    // is drawn and written to the 2024 row.
    bool own = false;
    int last = 0;
    while (q.next()) {
        own = own || q.value(0).toString() == year;
        last = std::max(last, q.value(1).toInt());
    }
    // Ends the read before the same table is written below.
    q.finish();
    // With maxSerial 999, a last serial of 998 still gives 999, and 999 gives nothing. The test
    // also keeps last + 1 from overflowing.
    if (last < 0 || last >= maxSerial)
        return std::nullopt;
    Params key{{QStringLiteral("f"), flag},
               {QStringLiteral("y"), year},
               {QStringLiteral("m"), month},
               {QStringLiteral("d"), day},
               {QStringLiteral("n"), last + 1}};
    // Only a row for the exact year is updated. If just a year with the same two digits was found,
    // this year gets a row of its own that carries on from that serial.
    if (own) {
        db.exec(QStringLiteral("UPDATE NumberTable SET NumberID = :n WHERE NumberFlag = :f AND NumberYear = :y AND "
                               "NumberMonth = :m AND NumberDay = :d"),
                key);
    } else {
        // The title is bound for the INSERT alone, as the UPDATE has no place for it.
        key.append({QStringLiteral("t"), title});
        db.exec(QStringLiteral("INSERT INTO NumberTable (NumberFlag, NumberTitle, NumberYear, NumberMonth, NumberDay, "
                               "NumberID) VALUES (:f, :t, :y, :m, :d, :n)"),
                key);
    }
    return last + 1;
}

}  // namespace kelvo::db::proc
