#pragma once
// Items and stock lines of the cost tests: an item counted in 个 with a
// case (箱) of 12, and a line of a warehouse and item moving a quantity
// for an amount, its unit price the amount over the quantity.

#include "core/stockposting.h"
#include "db/database.h"

namespace kelvo::test {

inline void addCostItem(db::Database &db, const QString &no)
{
    db.exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, ItemService) "
            "VALUES (:n, :n, '个', '箱', 12, 0, '否')",
            {{"n", no}});
}

inline posting::StockLine costLine(posting::MoveKind kind, const QString &wh, const QString &item, double qty,
                                   Money amount, int itm = 1)
{
    posting::StockLine l;
    l.kind = kind;
    l.itm = itm;
    l.warehouseNo = wh;
    l.itemNo = item;
    l.unit = QStringLiteral("个");
    l.quantity = qty;
    l.amount = amount;
    l.unitPrice = qty != 0 ? amount.toDouble() / qty : 0;
    return l;
}

}  // namespace kelvo::test
