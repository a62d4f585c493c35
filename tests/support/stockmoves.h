#pragma once
// A ledger built of audited one-line documents: an other stock-in (the
// description of FrmInStocks, for 盘盈) or stock-out (FrmOutStocks, for 领用) by E1 of `item` into or out of
// `warehouse` on `day`, saved and audited by U1 on that day under moving
// average. The move types 盘盈 and 领用 must be in MoveTypeTable.

#include "core/documentdesc.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"

#include <QDate>

namespace kelvo::test {

inline QString postStockMove(db::Database &db, const DocumentDescription &kind, const QString &warehouse, const QString &item,
                             const QDate &day, double quantity, double price)
{
    StockDocHeader h;
    h.date = day;
    h.warehouseNo = warehouse;
    h.person = QStringLiteral("E1");
    h.moveType = kind.moveDirection == QStringLiteral("入库") ? QStringLiteral("盘盈") : QStringLiteral("领用");
    StockDocLine l;
    l.itm = 1;
    l.itemNo = item;
    l.unit = QStringLiteral("个");
    l.quantity = quantity;
    l.unitPrice = price;
    // U1 writes the fixture's documents: every right.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM SetUserTable WHERE SetUserNo = 'U1'")).isValid())
        writeAllRights(db, QStringLiteral("U1"));
    StockDocOptions o;
    o.userNo = QStringLiteral("U1");
    o.today = day;
    o.posting.costType = 1;
    const QString no = saveNewStockDoc(db, kind, h, {l}, o);
    auditStockDoc(db, kind, no, currentRowVersion(db, kind.masterTable, kind.keyColumn, no), o);
    return no;
}

}  // namespace kelvo::test
