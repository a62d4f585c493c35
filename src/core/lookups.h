#pragma once
// The small look-ups that screens ask of the master data over and over: does
// a number name an active partner, an employee at work, a warehouse, a
// department; is an item a service; its units; the account and movement
// names the lists offer; the reminders a line grid
// shows under the cell; which months of a year are open. Each reads with
// bound values only.

#include "db/costing.h"

#include <QList>
#include <QSqlRecord>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kelvo::db {
class Database;
}

namespace kelvo::lookups {

// kindCondition is fixed text of the caller (the partner kinds, " And ..."),
// never typed input.
bool isActivePartner(db::Database &db, const QString &number, const QString &kindCondition);
bool isPersonAtWork(db::Database &db, const QString &number);
bool isWarehouse(db::Database &db, const QString &number);
bool isDepartment(db::Database &db, const QString &number);

// A service item (ItemService 是) keeps no stock.
bool isServiceItem(db::Database &db, const QString &itemNo);

// The item's main and secondary unit and their relation; nullopt for an
// unknown item.
std::optional<db::proc::ItemUnits> itemUnits(db::Database &db, const QString &itemNo);

// The units a line of the item may take: the main unit, and the secondary
// unit when it has one of another name. Empty for an unknown item.
QStringList unitChoices(db::Database &db, const QString &itemNo);

// The item's stock in a warehouse, in `unit` (the main unit's quantity when
// `unit` is the main unit, else the secondary's); 0 without a stock row.
double stockIn(db::Database &db, const QString &itemNo, const QString &warehouseNo, const QString &unit);

// The reminders under a line grid (empty when the item is unknown):
// "主副单位之间的换算关系为【24瓶=1箱】";
QString unitRelationTip(db::Database &db, const QString &itemNo);
// "当前库存数量为【01库=12.00瓶；02库=0.50箱;】" (the quantity in `unit`
// in every warehouse, ； after the main unit, ; after the secondary);
QString stockTip(db::Database &db, const QString &itemNo, const QString &unit, int quantityDecimals);
// "当前商品价格信息为【最近进价=…;最近售价=…;平均单价=…;】", in `unit`;
// without the purchase price and the average cost when those are hidden
// from the user.
QString priceTip(db::Database &db, const QString &itemNo, const QString &unit, int priceDecimals,
                 bool hidePurchasePrices);

// The active items a typed text finds by number, barcode or quick code
// (likeSearch: those that contain it), whole rows of ItemTable in number
// order.
QList<QSqlRecord> typedItems(db::Database &db, const QString &typed, bool likeSearch);
// Their item numbers, in the same order (an item typed on a document or bill
// line: the stopped items are left out; with likeSearch, the company option
// ItemSearch, '%' and '_' match themselves).
QStringList typedItemNos(db::Database &db, const QString &typed, bool likeSearch);

// The captions of the user-defined fields <prefix>1 … <prefix>6 (CustomerDefine,
// ItemDefine), keyed by their lower-case field names; a field without a row is missing.
QHash<QString, QString> defineCaptions(db::Database &db, const QString &prefix);
// The names of the money accounts, in name order.
QStringList accountNames(db::Database &db);
// The stock movement kinds of one direction ("增" or "减"), in name order.
QStringList moveNames(db::Database &db, const QString &direction);

// The months of a year: true where the month is open for documents (its
// flag set in LockTable). nullopt when the year has no row there.
std::optional<std::array<bool, 12>> openMonths(db::Database &db, int year);

}  // namespace kelvo::lookups
