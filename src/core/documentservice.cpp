/*
 * Puts the core's save, delete, audit and cancel-audit functions behind the service interfaces. A
 * service keeps the rights form of its kind and whatever tells its documents apart: function
 * pointers, a description or a side. Each write it supports goes through guarded, and the core
 * function runs inside as a lambda, with options built there from the user and date of the
 * connection. The services are function statics made on first use; they hold no state of a
 * document and get the database with each call, so one instance serves all callers.
 */
#include "core/documentservice.h"

#include "core/advancedocs.h"
#include "core/assemblydoc.h"
#include "core/costadjust.h"
#include "core/documentdesc.h"
#include "core/loginstate.h"
#include "core/moneydocs.h"
#include "core/rightcheck.h"
#include "core/purchaseaudit.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "core/statements.h"

#include <QDate>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace kelvo {

// An empty answer lets the screen go on to its question. A family that does not override this
// leaves the decision to the test its remove makes inside the transaction.
QString DocumentService::deleteRefusal(db::Database &, const QString &) const { return {}; }

QString DocumentService::cancelAuditRefusal(db::Database &, const QString &) const { return {}; }

// Families without an audit, such as quotations and those built on RemoveService, inherit this. It
// throws before any right is checked or transaction opened, so nothing has to be undone.
void DocumentService::audit(db::Database &, const QString &, const QString &) const
{
    throw posting::PostingRefused(QStringLiteral("当前单据无需审核。"));
}

void DocumentService::cancelAudit(db::Database &, const QString &) const
{
    throw posting::PostingRefused(QStringLiteral("当前单据无需反审。"));
}

namespace {

// Every write of a service runs in one transaction that first checks the
// acting user's right for the command on the kind's form.
void guarded(db::Database &db, const QString &form, Command command, const std::function<void()> &work)
{
    // The callers' lambdas capture locals by reference, and the saves return a number the lambda
    // sets, so work has to have run by the time this call returns. A refusal thrown in work is not
    // caught here. The right is asked of actingUser, while the options take workingUser.
    writeWithRight(db, db.actingUser(), form, command, work);
}

// The login the options of a service's write start from: the user working
// on the connection and his business date. The firm's rules (cost method,
// decimals, tax rules, ...) the writes read stored, inside their
// transaction (storedRules).
LoginState workingLogin(const db::Database &db)
{
    // Only these two fields are set and the others keep the defaults of LoginState. An option that
    // a fromLogin copies from another field therefore carries that default and not the firm's
    // stored rule.
    LoginState l;
    l.CurrentUserNo = db.workingUser().userNo;
    l.BusinessDate = db.workingUser().businessDate;
    return l;
}

// The rights row of a described kind.
QString rightsFormOf(const QString &formName)
{
    // The services keep this result and not formName, because kindRightsForm decides from the
    // description which form the rights are looked up under.
    return kindRightsForm(describedKind(formName));
}

// ---------------------------------------------------------------- goods documents

// The core functions of one goods kind.
struct GoodsWrites {
    // The factories below fill these members by position. remove and audit have the same
    // signature, so exchanging the two would compile and make a delete run the audit. Plain
    // pointers suffice because the lambdas given here capture nothing.
    QString (*saveNew)(db::Database &, const GoodsHeader &, const QList<GoodsLine> &, const QMap<QString, QString> &);
    void (*saveChanged)(db::Database &, const GoodsHeader &, const QList<GoodsLine> &, const QString &);
    void (*remove)(db::Database &, const QString &, const QString &);
    void (*audit)(db::Database &, const QString &, const QString &);
    void (*cancelAudit)(db::Database &, const QString &);
    // May be null for a kind that has no check ahead of the question; the five members above are
    // called without a test and must be set.
    QString (*cancelRefusal)(db::Database &, const QString &);
};

// One class serves the four goods kinds: the rights form and the table of core functions make the
// whole difference between them. Each write picks the Command whose right is needed and passes its
// arguments on unchanged.
class GoodsKindService final : public GoodsService {
public:
    GoodsKindService(const QString &formName, GoodsWrites writes)
        : m_form(rightsFormOf(formName)), m_writes(writes)
    {
    }
    QString saveNew(db::Database &db, const GoodsHeader &header, const QList<GoodsLine> &lines,
                    const QMap<QString, QString> &sourceVersions) const override
    {
        // guarded returns nothing, so the lambda leaves the drawn number here. When the save
        // throws, the return is not reached and no number gets out.
        QString number;
        guarded(db, m_form, Command::Add, [&] { number = m_writes.saveNew(db, header, lines, sourceVersions); });
        return number;
    }
    void saveChanged(db::Database &db, const GoodsHeader &header, const QList<GoodsLine> &lines,
                     const QString &seen) const override
    {
        guarded(db, m_form, Command::Edit, [&] { m_writes.saveChanged(db, header, lines, seen); });
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { m_writes.remove(db, number, seen); });
    }
    void audit(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Audit, [&] { m_writes.audit(db, number, seen); });
    }
    void cancelAudit(db::Database &db, const QString &number) const override
    {
        // The interface hands over no row version for a cancel-audit, so the core function has
        // only the number to go by, unlike audit, which gets the version the screen loaded.
        guarded(db, m_form, Command::CancelAudit, [&] { m_writes.cancelAudit(db, number); });
    }
    QString cancelAuditRefusal(db::Database &db, const QString &number) const override
    {
        // Runs outside guarded, so it checks no right: it only tells the screen early what would
        // refuse. Without a function the answer is empty, which means nothing refuses.
        return m_writes.cancelRefusal ? m_writes.cancelRefusal(db, number) : QString();
    }

private:
    QString m_form;
    GoodsWrites m_writes;
};

}  // namespace

const GoodsService &stockinService()
{
    // The entries follow the order of GoodsWrites: saveNew, saveChanged, remove, audit,
    // cancelAudit, cancelRefusal. The lambdas adapt core functions that want options to the common
    // signatures; deleteStockin fits as it is.
    static const GoodsKindService service(
        QStringLiteral("FrmStockin"),
        {[](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QMap<QString, QString> &v) {
             // The options are made on each call and not with the static service, since user and
             // business date belong to the connection in use and can differ from one call to the
             // next.
             return saveNewStockin(db, h, l, v, PurchaseSaveOptions::fromLogin(workingLogin(db)));
         },
         [](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QString &seen) {
             saveChangedStockin(db, h, l, seen, PurchaseSaveOptions::fromLogin(workingLogin(db)));
         },
         &deleteStockin,
         [](db::Database &db, const QString &no, const QString &seen) {
             auditStockin(db, no, seen, std::nullopt, PurchaseAuditOptions::fromLogin(workingLogin(db)));
         },
         [](db::Database &db, const QString &no) { cancelAuditStockin(db, no, PurchaseAuditOptions::fromLogin(workingLogin(db))); },
         nullptr});
    return service;
}

const GoodsService &backoutService()
{
    static const GoodsKindService service(
        QStringLiteral("FrmBackOut"),
        {[](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QMap<QString, QString> &) {
             // saveNewBackout takes no source versions, so the parameter is left unnamed; it has
             // to stay in the lambda to match the pointer type of GoodsWrites.
             return saveNewBackout(db, h, l, PurchaseSaveOptions::fromLogin(workingLogin(db)));
         },
         [](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QString &seen) {
             saveChangedBackout(db, h, l, seen, PurchaseSaveOptions::fromLogin(workingLogin(db)));
         },
         &deleteBackout,
         [](db::Database &db, const QString &no, const QString &seen) {
             auditBackout(db, no, seen, PurchaseAuditOptions::fromLogin(workingLogin(db)));
         },
         [](db::Database &db, const QString &no) { cancelAuditBackout(db, no, PurchaseAuditOptions::fromLogin(workingLogin(db))); },
         nullptr});
    return service;
}

const GoodsService &salesService()
{
    static const GoodsKindService service(
        QStringLiteral("FrmSales"),
        {[](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QMap<QString, QString> &v) {
             return saveNewSales(db, h, l, v, SalesSaveOptions::salesFromLogin(workingLogin(db)));
         },
         [](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QString &seen) {
             saveChangedSales(db, h, l, seen, SalesSaveOptions::salesFromLogin(workingLogin(db)));
         },
         &deleteSales,
         [](db::Database &db, const QString &no, const QString &seen) {
             // The interface's audit carries just number and version, so the further choice
             // auditSales offers is fixed at false here.
             auditSales(db, no, seen, false, SalesAuditOptions::fromLogin(workingLogin(db)));
         },
         [](db::Database &db, const QString &no) { cancelAuditSales(db, no, SalesAuditOptions::fromLogin(workingLogin(db))); },
         &cancelAuditSalesRefusal});
    return service;
}

const GoodsService &salesBackoutService()
{
    // The saves use the same options as a sales delivery, whereas audit and cancel-audit take
    // SalesReturnAuditOptions. Like the delivery, this kind has a refusal function, so the screen
    // can learn of a refusal before it asks the user.
    static const GoodsKindService service(
        QStringLiteral("FrmSalesBackout"),
        {[](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QMap<QString, QString> &) {
             return saveNewSalesBackout(db, h, l, SalesSaveOptions::salesFromLogin(workingLogin(db)));
         },
         [](db::Database &db, const GoodsHeader &h, const QList<GoodsLine> &l, const QString &seen) {
             saveChangedSalesBackout(db, h, l, seen, SalesSaveOptions::salesFromLogin(workingLogin(db)));
         },
         &deleteSalesBackout,
         [](db::Database &db, const QString &no, const QString &seen) {
             auditSalesBackout(db, no, seen, SalesReturnAuditOptions::fromLogin(workingLogin(db)));
         },
         [](db::Database &db, const QString &no) {
             cancelAuditSalesBackout(db, no, SalesReturnAuditOptions::fromLogin(workingLogin(db)));
         },
         &cancelAuditSalesBackoutRefusal});
    return service;
}

// ---------------------------------------------------------------- stock documents

namespace {

// Serves any kind with a stockMove through one set of core functions, which get the description
// with each call and tell the kinds apart by it. No function table is needed as for the goods
// kinds.
class StockKindService final : public StockDocService {
public:
    explicit StockKindService(const DocumentDescription &kind) : m_kind(kind), m_form(rightsFormOf(kind.formName)) {}
    QString saveNew(db::Database &db, const StockDocHeader &header, const QList<StockDocLine> &lines,
                    const QMap<QString, QString> &) const override
    {
        QString number;
        // Building the options inside the lambda keeps the reading of user and date together with
        // the write, after guarded has been entered.
        guarded(db, m_form, Command::Add,
                [&] { number = saveNewStockDoc(db, m_kind, header, lines, StockDocOptions::fromLogin(workingLogin(db))); });
        return number;
    }
    void saveChanged(db::Database &db, const StockDocHeader &header, const QList<StockDocLine> &lines,
                     const QString &seen) const override
    {
        guarded(db, m_form, Command::Edit,
                [&] { saveChangedStockDoc(db, m_kind, header, lines, seen, StockDocOptions::fromLogin(workingLogin(db))); });
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { deleteStockDoc(db, m_kind, number, seen); });
    }
    void audit(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Audit,
                [&] { auditStockDoc(db, m_kind, number, seen, StockDocOptions::fromLogin(workingLogin(db))); });
    }
    void cancelAudit(db::Database &db, const QString &number) const override
    {
        guarded(db, m_form, Command::CancelAudit,
                [&] { cancelAuditStockDoc(db, m_kind, number, StockDocOptions::fromLogin(workingLogin(db))); });
    }

private:
    // A reference, not a copy: the description has to outlive the service, which lives in a static
    // until the program ends. A description made on the stack must not be passed in.
    const DocumentDescription &m_kind;
    QString m_form;
};

}  // namespace

const StockDocService &stockDocService(const DocumentDescription &kind)
{
    // The first lambda selects the kinds that get a service and the second makes it. The
    // unique_ptr keeps each service at a fixed address, so the references handed out do not depend
    // on how the container stores its entries.
    static const PerKind<std::unique_ptr<StockKindService>> services(
        [](const DocumentDescription &d) { return d.stockMove.has_value(); },
        [](const DocumentDescription &d) { return std::make_unique<StockKindService>(d); });
    return *services.of(kind, "no stock document kind: ");
}

namespace {

// Delete, audit and cancel-audit of a stock document with a core of its own.
class StockWritesService final : public DocumentService {
public:
    using Remove = void (*)(db::Database &, const QString &, const QString &);
    using Audit = void (*)(db::Database &, const QString &, const QString &, const StockDocOptions &);
    using Cancel = void (*)(db::Database &, const QString &, const StockDocOptions &);
    // The three pointer types differ from each other, so arguments given in the wrong order do not
    // compile. Audit and Cancel take StockDocOptions themselves, which lets the core functions be
    // passed directly, without adapting lambdas.
    StockWritesService(const QString &formName, Remove remove, Audit audit, Cancel cancel)
        : m_form(rightsFormOf(formName)), m_remove(remove), m_audit(audit), m_cancel(cancel)
    {
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { m_remove(db, number, seen); });
    }
    void audit(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Audit, [&] { m_audit(db, number, seen, StockDocOptions::fromLogin(workingLogin(db))); });
    }
    void cancelAudit(db::Database &db, const QString &number) const override
    {
        guarded(db, m_form, Command::CancelAudit, [&] { m_cancel(db, number, StockDocOptions::fromLogin(workingLogin(db))); });
    }

private:
    QString m_form;
    Remove m_remove;
    Audit m_audit;
    Cancel m_cancel;
};

}  // namespace

const DocumentService &costAdjustService()
{
    // Only the writes after the save go through this service; a new or changed adjustment is saved
    // by calling its core directly, as is an assembly below.
    static const StockWritesService service(QStringLiteral("FrmCost"), &deleteCostAdjustment, &auditCostAdjustment, &cancelAuditCostAdjustment);
    return service;
}

const DocumentService &assemblyService()
{
    static const StockWritesService service(QStringLiteral("FrmInOutStocks"), &deleteAssembly, &auditAssembly, &cancelAuditAssembly);
    return service;
}

// ---------------------------------------------------------------- money

namespace {

// A family whose only write of its own here is the delete.
class RemoveService final : public DocumentService {
public:
    // Takes a std::function where the classes above take plain pointers, because the delete of a
    // cash document captures the form name of its kind. Audit and cancel-audit stay with the base
    // class, which refuses them.
    RemoveService(const QString &formName, std::function<void(db::Database &, const QString &, const QString &)> remove)
        : m_form(rightsFormOf(formName)), m_remove(std::move(remove))
    {
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { m_remove(db, number, seen); });
    }

private:
    QString m_form;
    std::function<void(db::Database &, const QString &, const QString &)> m_remove;
};

}  // namespace

const DocumentService &moneyDocumentService(posting::Side side)
{
    // The interface's remove has no side, so each service binds its own in the lambda. The form
    // and the side must agree: the form decides whose right is checked, the side which document is
    // deleted.
    static const RemoveService payable(QStringLiteral("FrmDue"), [](db::Database &db, const QString &no, const QString &seen) {
        deleteMoneyDocument(db, posting::Side::Payable, no, seen);
    });
    static const RemoveService receivable(QStringLiteral("FrmAccept"), [](db::Database &db, const QString &no, const QString &seen) {
        deleteMoneyDocument(db, posting::Side::Receivable, no, seen);
    });
    // Any value other than Payable gets the receivable service.
    return side == posting::Side::Payable ? payable : receivable;
}

const DocumentService &cashDocumentService(const DocumentDescription &kind)
{
    static const PerKind<std::unique_ptr<RemoveService>> services(
        &isCashDocumentKind,
        [](const DocumentDescription &d) {
            // The lambda outlives this call, so it captures its own copy of the name; a reference
            // to the local would dangle. The description is looked up again by that name at each
            // delete, so the service holds no reference to d.
            const QString form = d.formName;
            return std::make_unique<RemoveService>(form, [form](db::Database &db, const QString &no, const QString &seen) {
                deleteCashDocument(db, describedKind(form), no, seen);
            });
        });
    return *services.of(kind, "not a cash document with lines: ");
}

namespace {

class StatementKindService final : public DocumentService {
public:
    // The side settles both the rights form and the documents the core works on: Payable checks
    // the rights of FrmAP, Receivable those of FrmAR.
    explicit StatementKindService(posting::Side side)
        : m_side(side),
          m_form(rightsFormOf(side == posting::Side::Payable ? QStringLiteral("FrmAP") : QStringLiteral("FrmAR")))
    {
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { deleteStatement(db, m_side, number, seen); });
    }
    void audit(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Audit,
                [&] { auditStatement(db, m_side, number, seen, StatementOptions::fromLogin(workingLogin(db))); });
    }
    void cancelAudit(db::Database &db, const QString &number) const override
    {
        guarded(db, m_form, Command::CancelAudit,
                [&] { cancelAuditStatement(db, m_side, number, StatementOptions::fromLogin(workingLogin(db))); });
    }

private:
    posting::Side m_side;
    QString m_form;
};

}  // namespace

const DocumentService &statementService(posting::Side side)
{
    // Both are made on the first call, whichever side it asks for.
    static const StatementKindService payable(posting::Side::Payable), receivable(posting::Side::Receivable);
    return side == posting::Side::Payable ? payable : receivable;
}

const DocumentService &advanceService()
{
    // deleteAdvance has the signature of remove, so it goes in without a lambda, as do the deletes
    // of the next two services.
    static const RemoveService service(QStringLiteral("FrmJZ"), &deleteAdvance);
    return service;
}

const DocumentService &accountMoveService()
{
    static const RemoveService service(QStringLiteral("FrmAccountMove"), &deleteAccountMove);
    return service;
}

const DocumentService &repaymentService()
{
    static const RemoveService service(QStringLiteral("FrmHK"), &deleteRepayment);
    return service;
}

// ---------------------------------------------------------------- orders

namespace {

// Purchase and sales orders share this class, and the description tells them apart in each core
// call. It adds to the common writes a delete refusal and a cancel-audit that carries the user's
// answer on the prepayment.
class DescribedOrderService final : public OrderService {
public:
    explicit DescribedOrderService(const DocumentDescription &kind) : m_kind(kind), m_form(rightsFormOf(kind.formName))
    {
    }
    const DocumentDescription &kind() const override { return m_kind; }
    QString saveNew(db::Database &db, const OrderHeader &header, const QList<OrderLine> &lines,
                    const QMap<QString, QString> &) const override
    {
        QString number;
        // The options depend on the kind as well as on the login, so the description goes into
        // fromLogin too. The source versions are not passed on, as saveNewOrder has no place for
        // them.
        guarded(db, m_form, Command::Add,
                [&] { number = saveNewOrder(db, m_kind, header, lines, OrderSaveOptions::fromLogin(workingLogin(db), m_kind)); });
        return number;
    }
    void saveChanged(db::Database &db, const OrderHeader &header, const QList<OrderLine> &lines,
                     const QString &seen) const override
    {
        guarded(db, m_form, Command::Edit,
                [&] { saveChangedOrder(db, m_kind, header, lines, seen, OrderSaveOptions::fromLogin(workingLogin(db), m_kind)); });
    }
    QString deleteRefusal(db::Database &db, const QString &number) const override
    {
        // Read without a right check, for the screen to show before it asks; deleteOrder in remove
        // does the actual write under guarded.
        return orderDeleteRefusal(db, m_kind, number);
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { deleteOrder(db, m_kind, number, seen); });
    }
    void audit(db::Database &db, const QString &number, const QString &seen) const override
    {
        // Unlike the other audits here this one takes no options: the acting user and the
        // computer's current date go in directly, not the working user and business date of
        // workingLogin.
        guarded(db, m_form, Command::Audit,
                [&] { auditOrder(db, m_kind, number, seen, db.actingUser(), QDate::currentDate()); });
    }
    void cancelAudit(db::Database &db, const QString &number, bool removePrepayment) const override
    {
        guarded(db, m_form, Command::CancelAudit,
                [&] { cancelAuditOrder(db, m_kind, number, removePrepayment); });
    }
    // A caller that knows only DocumentService has no answer to give, so the prepayment is not
    // asked to be removed. Both overloads are overridden here because overriding one alone would
    // hide the other in this class.
    void cancelAudit(db::Database &db, const QString &number) const override { cancelAudit(db, number, false); }

private:
    // Held by reference and also handed out by kind(), so the description must live as long as the
    // service.
    const DocumentDescription &m_kind;
    QString m_form;
};

// There is one quotation kind, so the core functions need no description and the rights form is
// fixed. Audit and cancel-audit are not overridden, and the base class refuses them.
class QuotationKindService final : public QuotationService {
public:
    QuotationKindService() : m_form(rightsFormOf(QStringLiteral("FrmQuotation"))) {}
    QString saveNew(db::Database &db, const QuotationHeader &header, const QList<QuotationLine> &lines,
                    const QMap<QString, QString> &) const override
    {
        QString number;
        guarded(db, m_form, Command::Add,
                [&] { number = saveNewQuotation(db, header, lines, QuotationSaveOptions::fromLogin(workingLogin(db))); });
        return number;
    }
    void saveChanged(db::Database &db, const QuotationHeader &header, const QList<QuotationLine> &lines,
                     const QString &seen) const override
    {
        guarded(db, m_form, Command::Edit,
                [&] { saveChangedQuotation(db, header, lines, seen, QuotationSaveOptions::fromLogin(workingLogin(db))); });
    }
    void remove(db::Database &db, const QString &number, const QString &seen) const override
    {
        guarded(db, m_form, Command::Delete, [&] { deleteQuotation(db, number, seen); });
    }

private:
    QString m_form;
};

}  // namespace

const OrderService &orderService(const DocumentDescription &kind)
{
    // A non-empty prepaymentForm is what marks a description as an order. A new kind with one gets
    // its service here without being listed, and its audit will then run through auditOrder.
    static const PerKind<std::unique_ptr<DescribedOrderService>> services(
        [](const DocumentDescription &d) { return !d.prepaymentForm.isEmpty(); },
        [](const DocumentDescription &d) { return std::make_unique<DescribedOrderService>(d); });
    return *services.of(kind, "not an order kind: ");
}

const QuotationService &quotationService()
{
    static const QuotationKindService service;
    return service;
}

}  // namespace kelvo
