#pragma once
// Writes of master rows whose editors keep a row version of their own: the
// movement types, the price policies and the items' bills of materials. Each
// runs in one transaction and changes a row only while it still has the
// version the editor read (UserEditFlag); a row changed or deleted at
// another workstation meanwhile is refused with the text returned, and
// nothing is written. The editors keep their checks and questions, asked
// before. A text that is no single line is refused with MasterTextRefused
// (mastertexts.h), nothing written.

#include "base/money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace kelvo::db {
class Database;
}

namespace kelvo::masters {

// ---- Movement types (MoveTypeTable, keyed by direction and name)

struct MoveTypeWrite {
    QString type;    // "入库" / "出库"
    QString name;
    QString note;    // MoveNote: the prefix of its documents
    bool add = true;
    // The row modified: its direction, name and version as read.
    QString oldType, oldName;
    QVariant seenVersion;
};

// Empty when written; rowChangedText() when the row changed or went
// meanwhile; moveTypeTakenText() when the direction already has a type of
// that name. Throws db::DbError when the database fails otherwise.
QString writeMoveType(db::Database &db, const MoveTypeWrite &w);
// "资料【领用】已存在！"
QString moveTypeTakenText(const QString &name);

// ---- Price policies (PriceTable)

struct PricePolicy {
    QString objectNo, priceType, customerGrade, itemNo, itemUnit;
    double qty = 0, unitPrice = 0;
    QString startDate;
    QVariant endDate;  // null: open-ended
    QString customerItemNo, note, workDate, workUser;
};

struct PricePolicyWritten {
    QString refusal;  // empty: written
    qint64 id = 0;    // the row's ID
    QVariant version; // its row version after the write
};

// id invalid: a new policy; otherwise the policy of that ID, while it still
// has seenVersion (refusal rowChangedText() otherwise). Throws db::DbError
// when the database fails.
PricePolicyWritten writePricePolicy(db::Database &db, const PricePolicy &p, const QVariant &id,
                                    const QVariant &seenVersion);

// Deletes the policy of that ID in its own transaction (a policy deleted
// meanwhile: nothing). Throws db::DbError when the database fails.
void deletePricePolicy(db::Database &db, qint64 id);

// ---- Items

// The item's picture (empty: none), in the caller's transaction that writes
// the item's row.
void writeItemPicture(db::Database &db, const QString &itemNo, const QByteArray &picture);

// ---- Lists without usage rules

// Deletes the row of a master list whose rows nothing else names (table and
// key column are fixed names of the list, checked against the schema), in
// its own transaction. Throws db::DbError when the database fails.
void deleteListRow(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key);

// ---- Bills of materials (ItemInOutMasterTable, ItemInOutDetailTable)

struct BillLine {
    QString itemNo, unit;
    double quantity = 0, unitPrice = 0;
    Money amount;
    QString note;
};

struct BillOfMaterials {
    QString itemNo;  // the product: the bill's number
    QString date, unit;
    double unitPrice = 0;
    QString note, workDate, workUser;
    QList<BillLine> lines;
};

// "当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"
QString billChangedText();

// seenVersion invalid: a new bill, written only while the item has none (a
// bill another workstation made meanwhile is not overwritten); otherwise the
// bill read with that version. The product and its parts must exist
// (MasterMissing), and every text of the bill a single line
// (MasterTextRefused). Returns billChangedText() when refused, empty when
// written. Throws db::DbError when the database fails.
QString writeBillOfMaterials(db::Database &db, const BillOfMaterials &bill, const QVariant &seenVersion);
// Deletes the bill and its lines while it still has seenVersion; the same
// answers.
QString deleteBillOfMaterials(db::Database &db, const QString &itemNo, const QVariant &seenVersion);

}  // namespace kelvo::masters
