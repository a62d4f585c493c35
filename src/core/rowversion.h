#pragma once
// Row-version checks of documents. Each runs inside the caller's
// transaction together with the write it guards, so a document changed,
// audited or cancelled at another workstation in the meantime is refused
// and nothing is written twice.
//
//   runDocumentTransaction(db, [&] {
//       if (!claimRowVersion(db, "StockinMasterTable", "StockinNo", no, seen, "StockinCheckStatus", "未审核"))
//           throw RowVersionConflict();
//       ... the change ...
//   });

#include <QString>
#include <QVariant>

#include "db/database.h"

namespace kelvo {

// The message shown when a document was changed elsewhere.
QString rowVersionConflictText();  // "单据已被其他用户修改，请重新读取。"

// Thrown by a screen's transaction when a claim fails; carries the message.
class RowVersionConflict : public db::DbError {
public:
    explicit RowVersionConflict(const QString &message = rowVersionConflictText());
};

// The stored row version of a row as the "0x…" literal; empty when the row
// does not exist.
QString currentRowVersion(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key);

// Moves the row's version on when it still has the version `seen` (a "0x…"
// literal as ToHexLiteral writes it) and, when statusColumn is given, the
// status `status`: "UPDATE table SET keyColumn = keyColumn WHERE keyColumn =
// :key AND UserEditFlag = :seen [AND statusColumn = :status]". True when the
// row matched (it is then locked until the transaction ends); false when
// another workstation changed it, it has another status or it is gone.
// Names are checked against the schema.
bool claimRowVersion(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key,
                     const QString &seen, const QString &statusColumn = {}, const QVariant &status = {});

// Moves the row's version on whatever it is (a source document whose lines
// a save changed, so that a screen still showing it is refused). False when
// the row does not exist.
bool touchRowVersion(db::Database &db, const QString &table, const QString &keyColumn, const QVariant &key);

}  // namespace kelvo
