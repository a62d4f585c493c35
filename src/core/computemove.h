#pragma once
// ComputeMove: the stock movement totals of a period, one row per warehouse
// and item, read from the movement ledger (ItemMoveTable) in one statement:
//
//   opening  the balance of every ledger row dated before the period
//   in, out  the in and out quantities and amounts of the rows in the period
//   closing  opening + in - out (the balance of every row up to its end)
//
// Quantities are in the item's main unit and amounts are the ledger's cost
// amounts; returns count as they stand in the ledger (negative quantities of
// their direction) and a cost adjustment moves an amount only. A warehouse
// and item pair is listed when it has a ledger row in the period or an
// opening balance other than zero; pairs are ordered by warehouse and item.
// An empty warehouse or item number means every warehouse or item; dates
// are "yyyy-MM-dd" texts and both ends belong to the period.
//
//   const auto s = kelvo::proc::ComputeMoveSql("2024-03-01", "2024-03-31", "W01", "");
//   QSqlQuery q = db.exec(s.text, s.params);      // a grid's statement
//   for (const auto &r : kelvo::proc::ComputeMove(db, "2024-03-01", "2024-03-31", "", ""))
//       ...;                                      // the rows as values
//
// Result columns (each has its caption in DBFieldTable): WarehouseNo,
// WarehouseName, ItemNo, ItemName, ItemSpec, ItemUnit, MoveStartQuantity,
// MoveStartPrice, MoveInQuantity, MoveInPrice, MoveOutQuantity,
// MoveOutPrice, MoveEndQuantity, MoveEndPrice.

#include "base/money.h"
#include "db/database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::proc {

struct MoveStatement {
    QString text;
    db::Params params;
};

// The statement, every value bound.
MoveStatement ComputeMoveSql(const QString &dateFrom, const QString &dateTo, const QString &warehouseNo,
                             const QString &itemNo);

// The result columns in their order.
const QStringList &computeMoveFields();

// Quantities as numbers, the amounts (the *Price columns) as money.
struct MoveTotal {
    QString WarehouseNo, WarehouseName, ItemNo, ItemName, ItemSpec, ItemUnit;
    double MoveStartQuantity = 0;
    Money MoveStartPrice;
    double MoveInQuantity = 0;
    Money MoveInPrice;
    double MoveOutQuantity = 0;
    Money MoveOutPrice;
    double MoveEndQuantity = 0;
    Money MoveEndPrice;
};

// Runs the statement; throws db::DbError (and posting::PostingRefused for
// an amount beyond the range of money).
QList<MoveTotal> ComputeMove(db::Database &db, const QString &dateFrom, const QString &dateTo,
                             const QString &warehouseNo, const QString &itemNo);

}  // namespace kelvo::proc
