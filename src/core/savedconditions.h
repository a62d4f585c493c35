#pragma once
// The named condition sets of the compound query (ConditionTable), kept per
// table or view and shared by every user. The query screens that offer them
// are open to whoever may open the screen that called the builder, and the
// sets have no right of their own: their writes need a user who may work
// (a rights row and an employee row), read in the transaction that writes.

#include <QList>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// One condition of a set, in the order of its columns.
struct SavedCondition {
    QString seq, fieldName, type, key, join, fieldNo;
};

// Stores the set under its name for the table; false (nothing stored) when
// the table already has a set of that name. Two workstations storing the
// same name at once: one of them is told so. The sets are shared by every
// user of the query window they are kept for: the write needs the right to
// use that window (its form's right to open, rightsForm).
bool addConditionSet(db::Database &db, const QString &rightsForm, const QString &table, const QString &name,
                     const QList<SavedCondition> &conditions);
// Deletes the set of that name of the table (the same right).
void deleteConditionSet(db::Database &db, const QString &rightsForm, const QString &table, const QString &name);

}  // namespace kelvo
