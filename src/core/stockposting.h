#pragma once
// Stock posting: what the audit of a goods document writes into StocksTable,
// ItemMoveTable, StockinUnitPriceTable and ComputeTable, and how its
// cancel-audit takes it back. Every audit and cancel-audit of purchase
// receipts and returns, deliveries and sales returns, other stock-in and
// stock-out documents, transfers, stock counts, assembly documents and cost
// adjustments posts through this one service.
//
// The caller opens the transaction, calls the posting and commits (see
// runDocumentTransaction). A refusal throws PostingRefused (a db::DbError)
// with the message to show, and the caller rolls everything back. Each
// posting runs inside a savepoint of the caller's transaction and rolls
// back to it before a failure leaves it, so the connection is usable again
// at once (its prepared statements can be freed on PostgreSQL).
//
// Several workstations: a posting first takes the cost rows of every
// warehouse and item its lines touch, creating the missing ones, in one
// order (warehouse, item; see db::proc::PairRows), and changes stock, ledger
// and cost of a pair only while it holds that row. Postings over the same
// pairs therefore follow each other and never wait in a circle; postings
// over other pairs do not wait at all. On SQLite the write transaction
// (BEGIN IMMEDIATE) already holds the whole database.
//
// Statements: a posting reads its items, takes its pairs, reads their last
// ledger rows, and writes the ledger, the stock and the cost rows with
// statements of up to fifty pairs or rows each (prepared once per
// connection): a few statements for every fifty lines, nothing read or
// written line by line. The stock changes and the
// ledger rows are kept until the posting closes (finishAudit), and the
// pairs are held from the statement that takes them to the commit.
//
// Costs: a document whose rows of a pair come after the last ledger row of
// that pair (the usual case) appends: the running balance and the out costs
// are computed from that last row, without reading the ledger. A document
// dated back (or whose lines do not follow the ledger order) has the pair
// recomputed from its own position on, and so are both pairs of a
// transfer, whose receiving row takes the amount its issuing row leaves
// with. Either way the cost row then holds the ledger's closing average
// (see db/costing.h).
//
// Order: the rows of one date and one entry second stand in the order of
// their postings, never of their document numbers. A posting draws its
// number (ItemMovePostNo) with the first statement that holds its pairs, so
// a later posting on a pair always draws the larger one; a rebuild writes
// each document's rows with the number its audit drew.

#include "base/money.h"
#include "db/costing.h"
#include "db/database.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace kelvo {
struct LoginState;
}

namespace kelvo::posting {

// A posting that must not go through; message() is the text for the user.
class PostingRefused : public db::DbError {
public:
    using db::DbError::DbError;
};

enum class MoveKind;

// Negative stock with the company option ZeroStock on.
class StockShortage : public PostingRefused {
public:
    StockShortage(const QString &message, const QString &itemNo, const QString &warehouseNo, int itm)
        : PostingRefused(message), m_itemNo(itemNo), m_warehouseNo(warehouseNo), m_itm(itm)
    {
    }
    // The same naming the kind and document of the short line, for a
    // posting of several documents (an assembly part under a delivery).
    StockShortage(const QString &message, const QString &itemNo, const QString &warehouseNo, int itm, MoveKind kind,
                  const QString &documentNo)
        : PostingRefused(message), m_itemNo(itemNo), m_warehouseNo(warehouseNo), m_itm(itm), m_kind(int(kind)),
          m_documentNo(documentNo)
    {
    }
    QString itemNo() const { return m_itemNo; }
    QString warehouseNo() const { return m_warehouseNo; }
    int itm() const { return m_itm; }  // the line whose item cell the form selects
    MoveKind kind() const { return MoveKind(m_kind); }
    QString documentNo() const { return m_documentNo; }  // RelationNo of the short line

private:
    QString m_itemNo;
    QString m_warehouseNo;
    int m_itm;
    int m_kind = 0;
    QString m_documentNo;
};

// The line's unit is not one of the item's units (or the item is gone);
// only an audit refuses so, a cancel-audit converts nothing.
class UnitConversionFailed : public PostingRefused {
public:
    using PostingRefused::PostingRefused;
};

// The movement kinds of the ledger. Returns carry the direction of the
// movement they undo with negative quantities; a cost adjustment moves an
// amount with quantity 0.
enum class MoveKind {
    PurchaseReceipt,  // 入库 采购入库 ("CR")
    PurchaseReturn,   // 入库 采购退货 ("CT"), quantity, amount and tax negated
    SalesDelivery,    // 出库 销售出库 ("XC")
    SalesReturn,      // 出库 销售退货 ("ST"), quantity negated
    OtherIn,          // 入库 其它入库
    OtherOut,         // 出库 其它出库
    TransferIn,       // 入库 调拨入库 ("DB"), receiving warehouse
    TransferOut,      // 出库 调拨出库, issuing warehouse
    StockCount,       // 出库 盘点出库 ("PD"), quantity = book minus counted
    AssemblyIn,       // 入库 拆组入库 ("CZ"), product lines
    AssemblyOut,      // 出库 拆组出库, part lines
    CostAdjustment,   // 入库 成本调整 ("CB"), amount only
};

QString moveTypeOf(MoveKind kind);  // "入库" or "出库"
QString moveCaseOf(MoveKind kind);  // "采购入库" ...
bool isIncoming(MoveKind kind);

struct PostingOptions {
    int costType = 1;  // 1 moving average, 2 monthly average, other fixed cost
    bool zeroStock = false;
    int unitPriceDecimals = 2;
    // Set by fromLogin(): the three above are read from the stored company
    // options when the posting starts (see core/firmrules.h).
    bool storedRules = false;
    static PostingOptions fromLogin(const LoginState &login);
    // These options with the stored rules when storedRules is set; as they
    // are otherwise.
    PostingOptions asStored(db::Database &db) const;
};

struct StockDocument {
    QString number;       // RelationNo of the ledger rows
    QDate date;           // document date
    QDateTime createTime;  // CreateTime of the master: entry time of the document
    // ItemMovePostNo of its ledger rows when set (a rebuild keeps the number
    // the audit drew); an audit otherwise draws the posting's own number.
    qint64 postNo = 0;
};

struct StockLine {
    MoveKind kind = MoveKind::OtherIn;
    int itm = 0;           // line position
    QString warehouseNo;
    QString itemNo;
    QString unit;          // unit of the line as entered
    double quantity = 0;   // as entered, in `unit`; as on the document (returns positive)
    double unitPrice = 0;  // per `unit`; purchase lines after the discount
    Money amount;          // line amount; a cost adjustment's adjustment
    Money tax;             // purchase lines
    QString note;          // MoveNote of the ledger row
    QDateTime workTime;    // when set, the row's ItemMoveWorkDate instead of the document's CreateTime
    // Order of the negative-stock test among the lines of a posting:
    // lower first, then in posting order (a delivery tests each line's item
    // before the parts of its assembly, which were posted first).
    int checkRank = 0;
};

// One document of a posting that takes several under one closing step.
struct DocumentLines {
    StockDocument doc;
    QList<StockLine> lines;
};

// What one line posted, in the item's main unit.
struct PostedLine {
    double quantity = 0;  // q
    double unitPrice = 0; // p, rounded to the unit-price decimals
    bool service = false;
};

class StockPosting {
public:
    StockPosting(db::Database &db, const PostingOptions &options);
    ~StockPosting();
    StockPosting(const StockPosting &) = delete;
    StockPosting &operator=(const StockPosting &) = delete;

    // Audit, whole document: every line, then the closing steps.
    void audit(const StockDocument &doc, const QList<StockLine> &lines);
    // Audit in steps, for writers that post money between the lines and
    // the closing: lockPairs with every line first, then postLine for each
    // line in order, then finishAudit. (A line whose pair was not locked
    // first is locked when it is posted, out of the canonical order; a
    // deadlock that this may cause is retried by runDocumentTransaction.)
    void lockPairs(const QList<StockLine> &lines);
    PostedLine postLine(const StockDocument &doc, const StockLine &line);
    void finishAudit(const StockDocument &doc);

    // Cancel-audit: takes back exactly what the audit posted, as the
    // document's ledger rows hold it (never the lines converted again with
    // the item's units as they are now), deletes those rows, restores the
    // cost rows from the remaining ledger and runs the closing steps with
    // the cancel-audit's messages. The lines give the kind and test order of
    // each row and the service lines whose cost row goes back to 0.
    void cancelAudit(const StockDocument &doc, const QList<StockLine> &lines);

    // Several documents under one closing step (a delivery with the
    // assembly documents its audit generates): the items of all their lines
    // read at once, every pair locked first, each document's lines posted
    // (or taken back) in the order given, then one negative-stock test and
    // one cost closing. A shortage names the kind and document of its line.
    void audit(const QList<DocumentLines> &documents);
    void cancelAudit(const QList<DocumentLines> &documents);

    // The ledger rows the audits of these documents write, and nothing
    // else: no stock, no cost row, no recompute date, no cost procedure
    // (the balance columns are left 0 for it). Service lines write none; a
    // line whose unit no longer converts writes quantity and price 0.
    void writeLedger(const QList<DocumentLines> &documents);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Runs one document's work as one transaction: begin, work, commit. When
// PostgreSQL reports a serialization failure or a deadlock (the posting
// lost a race for a row), everything is rolled back and the work runs
// again, up to `attempts` times in all, before the failure reaches the
// caller; a refusal or any other failure is rolled back and passed on at
// once. Inside a transaction the caller already holds, the work just runs
// (a retry would have to repeat the caller's transaction). Returns how many
// times the work was run again.
int runDocumentTransaction(db::Database &db, const std::function<void()> &work, int attempts = 5);

}  // namespace kelvo::posting
