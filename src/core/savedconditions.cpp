/*
 * Stores and deletes named sets of query conditions, one ConditionTable row per condition, found
 * again by table and set name. Each write runs inside writeWithRight() for the acting user,
 * against the calling form's right to open.
 */
#include "core/savedconditions.h"

#include "core/rightcheck.h"
#include "db/database.h"

namespace kelvo {

bool addConditionSet(db::Database &db, const QString &rightsForm, const QString &table, const QString &name,
                     const QList<SavedCondition> &conditions)
{
    // Set inside the lambda and returned after it, so the caller learns whether the name was still
    // free.
    bool added = false;
    writeWithRight(db, db.actingUser(), rightsForm, Command::Open, [&] {
        // The test and the inserts under one lock: two stations storing the
        // same name at once cannot both pass the test.
        db.lockTableExclusive(QStringLiteral("ConditionTable"));
        // One row with that table and name is enough to count the name as taken. An empty
        // condition list under a free name returns true without storing a row.
        added = !db.scalar(QStringLiteral("SELECT 1 FROM ConditionTable WHERE ConditionTableName = :t AND "
                                          "ConditionName = :n LIMIT 1"),
                           {{QStringLiteral("t"), table}, {QStringLiteral("n"), name}})
                     .isValid();
        if (!added)
            return;
        for (const SavedCondition &c : conditions)
            db.exec(QStringLiteral("INSERT INTO ConditionTable (ConditionName, ConditionTableName, ConditionSeq, "
                                   "ConditionFieldName, ConditionType, ConditionKey, ConditionJoin, ConditionFieldNo) "
                                   "VALUES (:n, :t, :s, :f, :ty, :k, :j, :no)"),
                    {{QStringLiteral("n"), name},
                     {QStringLiteral("t"), table},
                     {QStringLiteral("s"), c.seq},
                     {QStringLiteral("f"), c.fieldName},
                     {QStringLiteral("ty"), c.type},
                     {QStringLiteral("k"), c.key},
                     {QStringLiteral("j"), c.join},
                     {QStringLiteral("no"), c.fieldNo}});
    });
    return added;
}

void deleteConditionSet(db::Database &db, const QString &rightsForm, const QString &table, const QString &name)
{
    writeWithRight(db, db.actingUser(), rightsForm, Command::Open, [&] {
        // Removes all rows of the set at once; a name without rows deletes nothing and passes
        // silently.
        db.exec(QStringLiteral("DELETE FROM ConditionTable WHERE ConditionTableName = :t AND ConditionName = :n"),
                {{QStringLiteral("t"), table}, {QStringLiteral("n"), name}});
    });
}

}  // namespace kelvo
