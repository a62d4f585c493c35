#pragma once
// The master rows that documents and other master rows name (items,
// partners, warehouses, employees, accounts, movement types, categories),
// guarded against a second workstation:
//
// - A write that names master rows (a document save or audit, an item's
//   category) calls MasterRefs::require inside its transaction. It locks each
//   row it names (PostgreSQL: FOR KEY SHARE; SQLite's write transaction holds
//   the whole database) and refuses with MasterMissing when one is gone.
// - A delete goes through deleteMasterRow / deleteCategory: inside one
//   transaction it locks the row for update, checks every usage again and
//   only then deletes. Either the delete waits for a document that names the
//   row and then sees it, or the document waits for the delete and then finds
//   the row gone: neither slips past the other.
//
// The screens ask masterUsageRefusal / categoryRefusal first, for the
// friendly answer before their question; the transaction checks again.

#include "core/masterkind.h"
#include "core/rightcheck.h"
#include "core/stockposting.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kelvo::db {
class Database;
}

namespace kelvo::masters {

// A row a write names is missing (never there, or deleted at another
// workstation); message() names it for the user.
class MasterMissing : public posting::PostingRefused {
public:
    MasterMissing(Master kind, const QString &key);
    Master kind() const { return m_kind; }
    QString key() const { return m_key; }

private:
    Master m_kind;
    QString m_key;
};

// The master rows one write names. Empty keys are passed over, each key is
// locked once; require() reads every kind's keys in a few statements.
class MasterRefs {
public:
    MasterRefs &add(Master kind, const QString &key);
    MasterRefs &addAll(Master kind, const QStringList &keys);
    // A movement type: its direction ("入库"/"出库") and name.
    MasterRefs &addMoveType(const QString &direction, const QString &name);
    // Locks every named row until the transaction ends; throws MasterMissing
    // for the first one that does not exist.
    void require(db::Database &db) const;

private:
    QList<std::pair<Master, QStringList>> m_refs;
};

// Shorthand for one row.
void requireMaster(db::Database &db, Master kind, const QString &key);

// ---- Writing master rows

// One row of a master table as an editor writes it.
struct MasterRowWrite {
    QString table;      // ItemTable, CustomerTable, ... (checked against the schema)
    QString keyColumn;  // its key column
    QVariantMap values; // column -> value; column names are checked against the table
    bool add = true;    // false: modify the row of oldKey
    QVariant oldKey;
    // The row version the editor read (UserEditFlag); when valid the row is
    // changed only while it still has it.
    QVariant seenVersion;
    // Columns that name other master rows (an item's category and supplier).
    // A modified row checks only the ones whose value it changes (storedValues):
    // an old row keeps what it named.
    QList<std::pair<QString, Master>> references;
    QVariantMap storedValues;
};

// The row changed or went at another workstation since it was read.
class MasterRowChanged : public db::DbError {
public:
    MasterRowChanged();
};
// "资料已被其他用户修改，请重新读取。"
QString rowChangedText();

// The key of a new row, or the new key of a modified one, is another row's.
class MasterKeyTaken : public db::DbError {
public:
    explicit MasterKeyTaken(const QString &key);
};
// "资料【W01】已存在！"
QString masterKeyTakenText(const QString &key);
// Whether the table holds a row of that key (compared as the key column
// compares: without regard to case).
bool masterKeyTaken(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key);
// The key the write gives a row that did not have it before (a new row's,
// a modified row's changed key); invalid when it keeps its key.
QVariant newMasterKey(const MasterRowWrite &row);

// Inserts or updates the row in the caller's transaction: the rows it names
// are locked and must exist (MasterMissing), a new key must be free
// (MasterKeyTaken), a modified row must still be the one read
// (MasterRowChanged), every text a single line (MasterTextRefused,
// mastertexts.h). Returns the row's key.
QVariant writeMasterRow(db::Database &db, const MasterRowWrite &row);

// The kind of a master table (a table of no kind: std::logic_error).
Master masterOfTable(db::Database &db, const QString &table);
// The acting user's right to give the command on rows of the kind: the
// right of its list's form, for categories the category flags of his
// rights row (inside the transaction that writes; RightRefused).
void requireMasterRight(db::Database &db, Master kind, Command command);

// ---- Deleting master rows

// The first usage that keeps the row, as the text for the user; empty when
// the row may go. key: the key column(s) (MoveType: type and name).
QString masterUsageRefusal(db::Database &db, Master kind, const QStringList &key);

// Deletes the row and the rows that go with it (an item's zero stock rows,
// an account's opening journal row) in one transaction, after locking the
// row and checking every usage again. Returns the refusal text when the row
// is in use (nothing deleted), rowGoneText() when another workstation
// deleted it meanwhile, an empty text when it is deleted. Throws db::DbError
// when the database fails.
QString deleteMasterRow(db::Database &db, Master kind, const QStringList &key);

// The documents and rows that keep a row from its delete, in the order they
// are asked (beside them: stock rows, an account's journal).
struct UsageSite {
    QString table, column, label;
};
QList<UsageSite> masterUsageSites(Master kind);

// "资料已被其他用户删除，请重新读取。"
QString rowGoneText();

// Categories (item, partner and employee categories; the last are the departments).
enum class CategoryRefusal { None, Gone, HasChildren, HasMembers };
CategoryRefusal categoryRefusal(db::Database &db, Master kind, const QString &typeNo);
// Deletes the category when it has no children and no members, checked
// again inside the transaction under the row's lock.
CategoryRefusal deleteCategory(db::Database &db, Master kind, const QString &typeNo);

// Writes of a category, each in one transaction; the parent (empty: none)
// is locked and must exist (MasterMissing), checked inside it; number, name
// and parent are single lines (MasterTextRefused).
enum class CategoryWriteRefusal {
    None,
    Taken,           // a new category's number is taken
    ParentInSubtree  // the parent lies in the category's own subtree (or is itself)
};
// A new category of number, name and parent.
CategoryWriteRefusal addCategory(db::Database &db, Master kind, const QString &typeNo, const QString &name,
                                 const QString &parent);
// The name and parent of category typeNo. Moving it under itself or one of
// its own descendants is refused, checked inside the transaction that
// writes (the editor asks the same first, for its friendly answer).
CategoryWriteRefusal modifyCategory(db::Database &db, Master kind, const QString &typeNo, const QString &name,
                                    const QString &parent);
// Whether candidate is typeNo or lies below it.
// Whether a category of that number exists.
bool categoryTaken(db::Database &db, Master kind, const QString &typeNo);
bool isInCategorySubtree(db::Database &db, Master kind, const QString &typeNo, const QString &candidate);

}  // namespace kelvo::masters
