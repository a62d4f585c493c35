#pragma once
// The writes behind the document frame's commands 保存, 删除, 审核 and 反审,
// one service per family of document kinds (goods documents with a
// partner, stock documents, orders, quotations). Each write is one
// transaction of the core that claims the stored document by the row
// version its screen loaded and tests its status there; a refusal throws
// posting::PostingRefused or RowVersionConflict with the text to show.
//
// The service also holds the words of its kind's commands: the refusals
// the screen shows before anything is written, the questions asked before
// a transaction begins and the texts of a failed write. The screen's frame
// runs the commands in one order for every kind (documents/documentform.h).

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

// The words of one kind's commands. An empty refusal means the kind has
// none (the command ends quietly, or the core's own refusal is shown).
struct CommandWords {
    // 保存 (the reason in %1).
    QString addFailed = QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。");
    QString changeFailed = QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。");
    // The document moved on at another workstation since it was loaded:
    // refused before a change is saved and before a delete.
    QString changedElsewhere = kChanged;
    // 删除.
    QString nothingToDelete;
    QString auditedDelete = QStringLiteral("当前单据已审核，您无法进行删除作业。");
    QString closedDelete;  // a closed document (an order 已终止)
    // The document's number in %1 where the question names it.
    QString deleteQuestion = QStringLiteral("确定要进行删除作业吗？");
    QString deleteFailed = QStringLiteral("作业删除过程中发生错误，请您稍候再试。");
    // 审核.
    bool auditChecksMonth = true;  // the period lock of the document date
    QString auditInEntry = QStringLiteral("当前单据处在新增或修改的状态，您无法进行审核作业。");
    QString nothingToAudit;
    QString alreadyAudited = QStringLiteral("当前单据已被审核，您无法进行审核作业。");
    QString closedAudit;
    // Tested before the audit's question (none: the transaction's test only).
    QString auditChanged;
    // A stock shortage, the item's number in %1 (empty: the core's message).
    QString auditShortage;
    QString auditFailed = QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。");
    // 反审.
    QString closedCancel;
    QString notAudited = QStringLiteral("当前单据未被审核，您无法进行反审作业。");
    QString cancelQuestion = QStringLiteral("反审后相关帐务将会被取消，您确定要反审核当前单据吗？");
    QString cancelShortage;
    QString cancelFailed = QStringLiteral("单据反审过程中发生错误，错误原因为【%1】。");
};

// What every family's service offers; the save is typed per family below.
class DocumentService {
public:
    virtual ~DocumentService() = default;
    virtual const CommandWords &words() const = 0;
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
