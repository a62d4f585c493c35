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

// Takes the turns of the items (ItemNo, case folded as the database
// compares it), waiting for those another transaction holds, in ascending
// order of their keys, so that two postings never wait for each other in a
// circle here (a turn the transaction holds already is taken again at
// once). PostgreSQL: a lock
// of the server for the transaction (an advisory lock keyed by the item),
// sent with the next statement that reaches the server; SQLite: nothing,
// the write transaction holds the whole file.
void takeItemTurns(Database &db, const QStringList &items);

// The key of an item's turn: the same on every workstation and program
// version (two items may share one; they then take their turns together).
qint32 itemTurnKey(const QString &itemNo);

}  // namespace kelvo::db
