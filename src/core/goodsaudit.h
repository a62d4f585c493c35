#pragma once
// The audit and cancel-audit of a goods document in one place: the master
// row is claimed inside the posting transaction (row version and status),
// the lines to post are read from the stored rows in that same transaction,
// never from a screen, and the status is set at the end. Stock, ledger and
// cost go through posting::StockPosting, money through posting::MoneyPosting.

#include "core/documentdesc.h"
#include "core/stockposting.h"

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// A date or date-and-time column as stored ("yyyy-MM-dd[ HH:mm:ss]").
QDate storedDate(const QVariant &v);
QDateTime storedDateTime(const QVariant &v);

// The refusal of a cancel-audit while a line is on a statement.
QString cancelAuditOnStatementText();  // "当前单据已产生过对帐单，无法进行反审作业！"

class GoodsAudit;
class QueuedWrites;
struct ClaimedDocument;
struct GoodsAuditKind;

// The ledger lines an audit posts for a document it claimed (or read).
using PostedLines = std::function<posting::DocumentLines(db::Database &db, GoodsAudit &audit, const ClaimedDocument &c)>;

// The stored lines with the partner's name in the note ("从厂商【%1】处购入商品"),
// as the audits of the documents with a partner post them.
PostedLines partnerNoteLines(const QString &note);

// How a kind's stored rows become stock lines.
struct GoodsAuditKind {
    const DocumentDescription *doc = nullptr;  // tables, key, date and status columns
    posting::MoveKind moveKind = posting::MoveKind::PurchaseReceipt;
    QString warehouseColumn;   // master: the warehouse of every line
    QString checkUserColumn;   // master: who audited or cancelled
    QString checkDateColumn;   // master: when
    QString quantityColumn = QStringLiteral("ItemQuantity");    // detail
    QString unitPriceColumn = QStringLiteral("ItemUnitPrice");  // detail
    QString discountColumn = QStringLiteral("Discount");        // detail; empty: no discount
    QString amountColumn = QStringLiteral("ItemPrice");         // detail
    QString taxColumn = QStringLiteral("TaxPrice");             // detail; empty: none
    // Detail: the statements a line is on (APNo / ARNo); empty: the kind
    // has no statements. A document with such a line is not cancel-audited.
    QString statementColumn;
    // The ledger lines the kind's audit posts; a ledger rebuild posts every
    // audited document of the kind again through them.
    PostedLines postedLines;
};

// A document claimed for its audit or cancel-audit, with what the postings
// need of its master row.
struct ClaimedDocument {
    QSqlRecord master;
    posting::StockDocument doc;
    QString partnerNo, partnerName, warehouseNo;
};

class GoodsAudit {
public:
    GoodsAudit(db::Database &db, GoodsAuditKind kind);

    // The audit's claim: the row version `seen` and the status "未审核"
    // (else RowVersionConflict with the audit's conflict text), then the
    // period lock of the document date.
    ClaimedDocument claimForAudit(const QString &number, const QString &seen);
    // The cancel-audit's claim: the stored status "已审核", then the lock,
    // then no line on a statement ("当前单据已产生过对帐单，无法进行反审作业！").
    ClaimedDocument claimForCancel(const QString &number);

    // The stored document as a claim would return it, without claiming it
    // (the ledger rebuild reads audited documents this way).
    ClaimedDocument read(const QString &number);

    // Inside the transaction: locks the master row when it still carries
    // the row version `seen` ("0x…") and the status `status`, and returns
    // it. Otherwise throws RowVersionConflict with `conflictMessage`.
    QSqlRecord claim(const QString &number, const QString &seen, const QString &status,
                     const QString &conflictMessage);
    // The same without a row version: the stored status decides (a
    // cancel-audit acts on the status the database holds now).
    QSqlRecord claimStatus(const QString &number, const QString &status, const QString &refusal);

    // The stored lines in line order, each with the master's warehouse, the
    // unit price after the discount and `note` as its ledger text.
    QList<posting::StockLine> storedLines(const QString &number, const QString &warehouseNo, const QString &note);
    // The master's number, date and entry time.
    posting::StockDocument stockDocument(const QSqlRecord &master) const;
    // Writes the status with the user and the date of the audit or cancel-audit.
    void setStatus(const QString &number, const QString &status, const QString &userNo, const QDate &date);
    // The same through `queue`, with the rows written after a number drawn.
    void setStatus(QueuedWrites &queue, const QString &number, const QString &status, const QString &userNo,
                   const QDate &date);

    const GoodsAuditKind &kind() const { return m_kind; }

private:
    db::Database &m_db;
    GoodsAuditKind m_kind;
};

}  // namespace kelvo
