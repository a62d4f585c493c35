#pragma once
// The turn of a posting on an item. Postings that touch the same item take
// their turn on it, one after the other, whatever warehouses they touch:
// under the monthly average an item's warehouses are priced together, and
// what one posting reads of an item another one could change under it.
// Postings of other items go on at the same time. A posting takes the
// turns of its items before it takes their pairs (see PairRows) and holds
// them until its transaction ends.

#include "db/database.h"

#include <QStringList>

namespace kelvo::db {

// Takes the turns of the items for the caller's transaction, as the pairs
// are taken (PairRows): those that are free all at once; where one is busy,
// none of them is held while it is waited for (then all are tried again),
// so that a posting waiting for one item holds up no posting of its other
// items. A turn the transaction holds already is taken again at once.
// PostgreSQL: the item's row (ItemTable) locked as an update of it would
// lock it, which a posting's reading of the item (a key share) does not
// wait for, and which costs the server no lock entry however many items a
// posting holds. An item without a row has no turn. SQLite, or outside a
// transaction: nothing (SQLite's write transaction holds the whole file).
void takeItemTurns(Database &db, const QStringList &items);

}  // namespace kelvo::db
