#pragma once
// The writes behind the document frame's commands 保存, 删除, 审核 and 反审,
// one service per family of document kinds (goods documents with a
// partner, stock documents, orders, quotations). Each write is one
// transaction of the core that claims the stored document by the row
// version its screen loaded and tests its status there; a refusal throws
// posting::PostingRefused or RowVersionConflict with the text to show.
// The screen's frame runs the commands in one order for every kind and
// holds the words it shows around them (documents/documentform.h).

#include "core/cashdocs.h"
#include "core/docwords.h"
#include "core/moneyposting.h"
#include "core/orderdoc.h"
#include "core/purchasesave.h"
#include "core/quotationdoc.h"
#include "core/stockdocs.h"

#include <QList>
#include <QMap>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// What every family's service offers; the save is typed per family below.
class DocumentService {
public:
    virtual ~DocumentService() = default;
    // The stored document's status read before the question of a delete
    // or a cancel-audit refuses it (empty: nothing refuses); the write
    // tests it again inside its transaction.
    virtual QString deleteRefusal(db::Database &db, const QString &number) const;
    virtual QString cancelAuditRefusal(db::Database &db, const QString &number) const;
    // 删除 of the document loaded with the row version `seen`.
    virtual void remove(db::Database &db, const QString &number, const QString &seen) const = 0;
    // 审核 and 反审 as the kind does them without an answer of the user
    // (a kind without an audit refuses them).
    virtual void audit(db::Database &db, const QString &number, const QString &seen) const;
    virtual void cancelAudit(db::Database &db, const QString &number) const;
};

// A family's typed save: a new document returns the number it drew; a
// change claims the stored one loaded with `seen`. `sourceVersions`: the
// row version ("0x…") of every source document a picker handed over, by
// number (refused when one moved on since).
template <class Header, class Line>
class FamilyService : public DocumentService {
public:
    using HeaderType = Header;
    using LineType = Line;
    virtual QString saveNew(db::Database &db, const Header &header, const QList<Line> &lines,
                            const QMap<QString, QString> &sourceVersions) const = 0;
    virtual void saveChanged(db::Database &db, const Header &header, const QList<Line> &lines,
                             const QString &seen) const = 0;
};

// Purchase receipts and returns, sales deliveries and returns.
using GoodsService = FamilyService<GoodsHeader, GoodsLine>;
const GoodsService &stockinService();
const GoodsService &backoutService();
const GoodsService &salesService();
const GoodsService &salesBackoutService();

// The stock documents of one kind, by its description (one with
// stockMove; the count saves through its own core).
using StockDocService = FamilyService<StockDocHeader, StockDocLine>;
const StockDocService &stockDocService(const DocumentDescription &kind);
// Cost adjustments and assemblies: their saves take lines of their own
// (core/costadjust.h, core/assemblydoc.h); delete, audit and cancel-audit
// as every stock document.
const DocumentService &costAdjustService();
const DocumentService &assemblyService();

// Payments and receipts of money (one per side) and cash documents
// (expense, income): the save takes a document of its own shape
// (core/moneydocs.h, core/cashdocs.h), the delete is the family's; no audit.
const DocumentService &moneyDocumentService(posting::Side side);
const DocumentService &cashDocumentService(const DocumentDescription &kind);
// Staff advances and account transfers, the same way.
const DocumentService &advanceService();
const DocumentService &accountMoveService();
// Repayments of advances (core/advancedocs.h).
const DocumentService &repaymentService();

// Purchase and sales statements: the save takes the statement's own shape
// (core/statements.h); delete, audit and cancel-audit are the family's.
const DocumentService &statementService(posting::Side side);

// Purchase and sales orders: the audit books the prepayment or advance;
// a cancel-audit's answer whether to remove it comes from the screen.
class OrderService : public FamilyService<OrderHeader, OrderLine> {
public:
    virtual const DocumentDescription &kind() const = 0;
    virtual void cancelAudit(db::Database &db, const QString &number, bool removePrepayment) const = 0;
    using DocumentService::cancelAudit;
};
// The service of an order kind (a description with a prepayment kind).
const OrderService &orderService(const DocumentDescription &kind);

// Quotations: no audit.
using QuotationService = FamilyService<QuotationHeader, QuotationLine>;
const QuotationService &quotationService();

}  // namespace kelvo
