/*
 * Answers short questions about master data with one query each and builds the tip texts shown to
 * the user. The yes/no checks share exists, the unit functions build on itemUnits, and
 * typedItemNos reduces the rows of typedItems to their numbers. Nothing is cached, so each call
 * reads the database as it is at that moment. Values are passed as bound parameters, while the SQL
 * text is put together from fixed parts and the caller's kindCondition.
 */
#include "core/lookups.h"

#include "core/helpers.h"
#include "db/database.h"
#include "db/procedures.h"
#include "db/dialect.h"
#include "db/sql.h"

#include <QSqlQuery>
#include <algorithm>

namespace kelvo::lookups {

namespace {
// The statements select the constant 1, which is never NULL, so a valid result means that a row
// was found. Each statement must name its one parameter :A1.
bool exists(db::Database &db, const QString &sql, const QString &number)
{
    return db.scalar(sql, {{QStringLiteral("A1"), number}}).isValid();
}

// Rounds first and then prints a fixed number of digits, so 0.5 with 2 decimals reads "0.50".
// Negative decimals print no fraction digits.
QString decimalText(double v, int decimals)
{
    return QString::number(RoundTo(v, decimals), 'f', std::max(0, decimals));
}
}  // namespace

// The condition is appended after the closed brackets, so it has to begin with " And" and narrows
// the whole match.
bool isActivePartner(db::Database &db, const QString &number, const QString &kindCondition)
{
    return exists(db,
                  QStringLiteral("Select 1 From CustomerTable where (EnabledFlag = '正常') And (CustomerNo = :A1)") +
                      kindCondition,
                  number);
}

bool isPersonAtWork(db::Database &db, const QString &number)
{
    return exists(db, QStringLiteral("Select 1 From UserTable where (EnabledFlag = '在职') and (UserNo = :A1)"),
                  number);
}

bool isWarehouse(db::Database &db, const QString &number)
{
    return exists(db, QStringLiteral("Select 1 From WarehouseTable where (WarehouseNo = :A1)"), number);
}

bool isDepartment(db::Database &db, const QString &number)
{
    // An empty number is answered with false before any query, so a row with an empty number
    // cannot match it.
    return !number.isEmpty() && exists(db, QStringLiteral("Select 1 From UserTypeTable Where UserTypeNo = :A1"), number);
}

bool isServiceItem(db::Database &db, const QString &itemNo)
{
    // An unknown item or a NULL flag gives an empty text and so counts as not being a service.
    return db.scalar(QStringLiteral("Select ItemService From ItemTable Where ItemNo = :A1"),
                     {{QStringLiteral("A1"), itemNo}})
               .toString()
               .trimmed() == QStringLiteral("是");
}

std::optional<db::proc::ItemUnits> itemUnits(db::Database &db, const QString &itemNo)
{
    QSqlQuery q = db.exec(QStringLiteral("Select ItemUnit,ItemUnit1,ItemUnitRelation From ItemTable Where ItemNo = :A1"),
                          {{QStringLiteral("A1"), itemNo}});
    if (!q.next())
        return std::nullopt;
    // The values are read by position, so the order of the selected columns must stay as it is.
    return db::proc::ItemUnits{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()};
}

QStringList unitChoices(db::Database &db, const QString &itemNo)
{
    const auto units = itemUnits(db, itemNo);
    if (!units)
        return {};
    QStringList choices{units->mainUnit};
    // Main 瓶 with second 箱 offers both; an empty second unit, or 瓶 again, offers 瓶 alone.
    if (!units->secondUnit.isEmpty() && units->secondUnit != units->mainUnit)
        choices << units->secondUnit;
    return choices;
}

double stockIn(db::Database &db, const QString &itemNo, const QString &warehouseNo, const QString &unit)
{
    QSqlQuery q = db.exec(QStringLiteral("Select ItemUnit, StocksQuantity, StocksQuantity1 From StocksView Where "
                                         "ItemNo = :A1 And WarehouseNo = :A2"),
                          {{QStringLiteral("A1"), itemNo}, {QStringLiteral("A2"), warehouseNo}});
    if (!q.next())
        return 0;
    // Any unit other than the main one, even one the item does not have, gets the secondary
    // quantity. Blanks around the names do not matter.
    return q.value(0).toString().trimmed() == unit.trimmed() ? q.value(1).toDouble() : q.value(2).toDouble();
}

QString unitRelationTip(db::Database &db, const QString &itemNo)
{
    const auto units = itemUnits(db, itemNo);
    if (!units)
        return {};
    // Fifteen significant digits print 24 as "24" and keep binary rounding noise out of relations
    // such as 0.1.
    return QStringLiteral("主副单位之间的换算关系为【") + QString::number(units->relation, 'g', 15) + units->mainUnit +
           QStringLiteral("=1") + units->secondUnit + QStringLiteral("】");
}

QString stockTip(db::Database &db, const QString &itemNo, const QString &unit, int quantityDecimals)
{
    QSqlQuery q = db.exec(QStringLiteral("Select * From StocksView Where ItemNo = :A1 Order by WarehouseNo"),
                          {{QStringLiteral("A1"), itemNo}});
    QString text;
    while (q.next()) {
        // The main unit is recognised without regard to case; every other unit is shown with the
        // secondary quantity.
        const bool main = q.value(QStringLiteral("ItemUnit")).toString().compare(unit, Qt::CaseInsensitive) == 0;
        const double qty = main ? q.value(QStringLiteral("StocksQuantity")).toDouble()
                                : q.value(QStringLiteral("StocksQuantity1")).toDouble();
        text += q.value(QStringLiteral("WarehouseNo")).toString() + QStringLiteral("库=") +
                decimalText(qty, quantityDecimals) + unit + (main ? QStringLiteral("；") : QStringLiteral(";"));
    }
    // Without a stock row the brackets hold a plain 0, with no warehouse and no unit.
    return QStringLiteral("当前库存数量为【") + (text.isEmpty() ? QStringLiteral("0") : text) + QStringLiteral("】");
}

QString priceTip(db::Database &db, const QString &itemNo, const QString &unit, int priceDecimals,
                 bool hidePurchasePrices)
{
    QString text;
    // When no price is found, the text stays empty and the tip shows empty brackets.
    if (const auto p = db::proc::GetNearPrice(db, itemNo, unit)) {
        const QString sales = QStringLiteral("最近售价=") + decimalText(p->OutPrice, priceDecimals) + QStringLiteral(";");
        if (hidePurchasePrices)
            text = sales;
        else
            text = QStringLiteral("最近进价=") + decimalText(p->InPrice, priceDecimals) + QStringLiteral(";") + sales +
                   QStringLiteral("平均单价=") + decimalText(p->AreaPrice, priceDecimals) + QStringLiteral(";");
    }
    return QStringLiteral("当前商品价格信息为【") + text + QStringLiteral("】");
}

std::optional<std::array<bool, 12>> openMonths(db::Database &db, int year)
{
    QSqlQuery q = db.exec(QStringLiteral("Select * From LockTable where LockYear = :A1"),
                          {{QStringLiteral("A1"), QString::number(year)}});
    if (!q.next())
        return std::nullopt;
    std::array<bool, 12> open{};
    // Index 0 is Month_1 and index 11 is Month_12. A NULL flag reads as 0, so that month is not
    // open.
    for (int m = 0; m < 12; ++m)
        open[m] = q.value(QStringLiteral("Month_%1").arg(m + 1)).toInt() != 0;
    return open;
}

QList<QSqlRecord> typedItems(db::Database &db, const QString &typed, bool likeSearch)
{
    const QString t = typed.trimmed();
    // The escape clause belongs to a single Like, so it is repeated after each of the three.
    if (likeSearch)
        return db::rows(db,
                        QStringLiteral("Select * From ItemTable where (EnabledFlag = '正常') and (ItemNo Like :A1") +
                            db::dialect::likeEscape() + QStringLiteral(" or ItemBarCode Like :A1") +
                            db::dialect::likeEscape() + QStringLiteral(" Or ItemQuick Like :A1") +
                            db::dialect::likeEscape() + QStringLiteral(") Order by ItemNo"),
                        {{QStringLiteral("A1"), db::dialect::likeContains(t)}});
    return db::rows(db,
                    QStringLiteral("Select * From ItemTable where (EnabledFlag = '正常') and "
                                   "(ItemNo = :A1 or ItemBarCode = :A1 Or ItemQuick = :A1) Order by ItemNo"),
                    {{QStringLiteral("A1"), t}});
}

QStringList typedItemNos(db::Database &db, const QString &typed, bool likeSearch)
{
    QStringList out;
    // One text can find several items, for example one by its number and another by its quick
    // code, so callers must expect more than one result.
    for (const QSqlRecord &r : typedItems(db, typed, likeSearch))
        out << r.value(QStringLiteral("ItemNo")).toString();
    return out;
}

QHash<QString, QString> defineCaptions(db::Database &db, const QString &prefix)
{
    db::Params p;
    // With the prefix ItemDefine, A1 is bound to "ItemDefine1" and A6 to "ItemDefine6".
    for (int i = 0; i < 6; ++i)
        p.append({QStringLiteral("A%1").arg(i + 1), prefix + QString::number(i + 1)});
    QHash<QString, QString> captions;
    for (const QSqlRecord &f :
         db::rows(db,
                  QStringLiteral("Select FieldNo, FieldChineseName From DBFieldTable Where FieldNo=:A1 Or FieldNo=:A2 "
                                 "Or FieldNo=:A3 Or FieldNo=:A4 Or FieldNo=:A5 Or FieldNo=:A6"),
                  p))
        captions.insert(f.value(0).toString().toLower(), f.value(1).toString());
    return captions;
}

QStringList accountNames(db::Database &db)
{
    return db::column(db, QStringLiteral("Select AccountName From AccountTable Order by AccountName"));
}

QStringList moveNames(db::Database &db, const QString &direction)
{
    return db::column(db, QStringLiteral("Select MoveName From MoveTypeTable Where MoveType = :A1 Order by MoveName"),
                      {{QStringLiteral("A1"), direction}});
}

}  // namespace kelvo::lookups
