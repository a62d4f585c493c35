#pragma once
// The cost procedure run so that one item's trouble stops only that item.
// Where the procedure refuses the costs of an item (db::proc::CostRefused:
// goods on hand left worth less than zero after a return to the supplier,
// a line beyond what its goods cost, ...), what that run wrote is taken
// back (a savepoint) and, unless the caller itself moves that item, the
// procedure runs again with the item set aside: its rows stay as they are
// and stale, every other item is recomputed. A posting that moves the item
// is refused, its message naming the document after which the costs broke
// and that it is to be cancel-audited first.

#include "db/costing.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kelvo::db {
class Database;
}

namespace kelvo::posting {

// An item the procedure could not recompute, left stale.
struct ItemLeft {
    QString itemNo;
    QString warehouseNo;
    QString document;  // the document after which its costs broke, where known
    QString message;   // the procedure's refusal
};

// Runs db::proc::RunCostProcedure(db, costType, scope) with items set aside
// as above; ownItems (item numbers in lower case) are the items the caller
// moves, whose refusal is thrown (CostRefused). The items of `brokenBefore`
// (lower case; those stale on their own, which a posting of other items
// does not try again) are set aside from the start. Returns the items the
// run found broken and left.
QList<ItemLeft> recomputeSettingAside(db::Database &db, int costType, const db::proc::RecomputeScope *scope,
                                      const QSet<QString> &ownItems, const QSet<QString> &brokenBefore = {});

// "，请先反审核单据【X】" where the refusal names the document X after which
// the costs broke and X is none of `own` (the documents being posted),
// else empty.
QString undoHint(const QString &document, const QStringList &own = {});

// What an item left says: the refusal and the hint, one line.
QString leftText(const ItemLeft &left);

}  // namespace kelvo::posting
