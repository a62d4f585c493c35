#pragma once
// The turn of a posting on an item. Postings that touch the same item take
// their turn on it, one after the other, whatever warehouses they touch:
// under the monthly average an item's warehouses are priced together, and
// what one posting reads of an item another one could change under it.
// Postings of other items go on at the same time. A posting takes the
// turns of its items before it takes their pairs (see PairRows), in one
// canonical order, and holds them until its transaction ends.

#include "db/database.h"

#include <QStringList>

namespace kelvo::db {

// Takes the turns of the items, waiting for those another transaction
// holds, in the order of their numbers as the database sorts them, so that
// two postings never wait for each other in a circle here (a turn the
// transaction holds already is taken again at once). PostgreSQL: the item's
// row (ItemTable) locked for the transaction as an update of it would lock
// it, which a posting's reading of the item (a key share) does not wait
// for, and which costs the server no lock entry however many items a
// posting holds; sent with the next statement that reaches the server.
// An item without a row has no turn. SQLite: nothing, the write
// transaction holds the whole file.
void takeItemTurns(Database &db, const QStringList &items);

}  // namespace kelvo::db
