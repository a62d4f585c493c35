/*
 * Adds, changes and deletes entries of dictionaries whose table and columns are known only at run
 * time. Inside writeWithRight, dictionaryNames first turns the dictionary's name into names from
 * the schema; adding and changing then check the two texts, and last the statement is built. Names
 * are placed in the SQL text, the entry's values are bound.
 */
#include "core/dictionaries.h"

#include "core/mastertexts.h"
#include "core/rightcheck.h"
#include "db/database.h"
#include "db/sql.h"

#include <QSqlQuery>

namespace kelvo {

namespace {

// The table and columns of a dictionary as the schema spells them.
struct DictionaryNames {
    QString table, code, name, seq;
    QString codeLabel, nameLabel;  // the captions of the two columns
};

// Reads the dictionary's row in BaseProgramTable and resolves it against the real schema. An
// unknown dictionary or a table that does not exist throws, so no statement is built from an
// unresolved name.
DictionaryNames dictionaryNames(db::Database &db, const QString &dictionary)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT BaseTableName, BaseField1, BaseField2, BaseFieldName1, BaseFieldName2 "
                                         "FROM BaseProgramTable WHERE BaseProgramName = :n"),
                          {{QStringLiteral("n"), dictionary}});
    if (!q.next())
        throw db::DbError(QStringLiteral("unknown dictionary: %1").arg(dictionary));
    const QString wanted = q.value(0).toString().trimmed();
    const QString code = q.value(1).toString(), name = q.value(2).toString();
    const QString codeLabel = q.value(3).toString().trimmed(), nameLabel = q.value(4).toString().trimmed();
    // The values are copied out by now, so the query is closed before the schema look-ups begin.
    q.finish();
    // Matching ignores case, and the schema's own spelling is returned instead of the one stored
    // in BaseProgramTable.
    for (const QString &t : db.tableNames())
        if (t.compare(wanted, Qt::CaseInsensitive) == 0)
            return {t,         db.canonicalColumn(t, code), db.canonicalColumn(t, name),
                    db.canonicalColumn(t, QStringLiteral("SEQ")), codeLabel, nameLabel};
    throw db::DbError(QStringLiteral("unknown table: %1").arg(wanted));
}

// The entry's two texts are single lines, refused before anything is written.
void requireSingleLineDictionaryTexts(const DictionaryNames &d, const DictionaryEntry &e)
{
    masters::requireSingleLineText(d.table, d.code, d.codeLabel, e.code);
    masters::requireSingleLineText(d.table, d.name, d.nameLabel, e.name);
}

// The names c, n and s must match the placeholders in both the INSERT and the UPDATE.
db::Params entryParams(const DictionaryEntry &e)
{
    return {{QStringLiteral("c"), e.code}, {QStringLiteral("n"), e.name}, {QStringLiteral("s"), e.seq}};
}

}  // namespace

void addDictionaryEntry(db::Database &db, const QString &dictionary, const DictionaryEntry &entry)
{
    writeWithRight(db, db.actingUser(), QStringLiteral("FrmBase"), Command::Add, [&] {
        const DictionaryNames d = dictionaryNames(db, dictionary);
        requireSingleLineDictionaryTexts(d, entry);
        db.exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:c, :n, :s)").arg(d.table, d.code, d.name, d.seq),
                entryParams(entry));
    });
}

void changeDictionaryEntry(db::Database &db, const QString &dictionary, const QString &oldCode,
                           const DictionaryEntry &entry)
{
    writeWithRight(db, db.actingUser(), QStringLiteral("FrmBase"), Command::Edit, [&] {
        const DictionaryNames d = dictionaryNames(db, dictionary);
        requireSingleLineDictionaryTexts(d, entry);
        db::Params p = entryParams(entry);
        // The old code is bound apart from the new one because the key itself may change: renaming
        // 01 to 02 binds k = 01 and c = 02. If no row has the old code, nothing changes and no
        // error is raised here.
        p.append({QStringLiteral("k"), oldCode});
        db.exec(QStringLiteral("UPDATE %1 SET %2 = :c, %3 = :n, %4 = :s WHERE %2 = :k").arg(d.table, d.code, d.name, d.seq),
                p);
    });
}

void deleteDictionaryEntry(db::Database &db, const QString &dictionary, const QString &code)
{
    writeWithRight(db, db.actingUser(), QStringLiteral("FrmBase"), Command::Delete, [&] {
        const DictionaryNames d = dictionaryNames(db, dictionary);
        // A code that is not in the table deletes nothing, without an error.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :k").arg(d.table, d.code), {{QStringLiteral("k"), code}});
    });
}

}  // namespace kelvo
