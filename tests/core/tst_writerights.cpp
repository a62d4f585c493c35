// KELVO_DB_TEST
// Every write of the core checks the right of the user working on the
// connection by itself, as a tool's direct call makes it: each described
// kind's save, change, audit, cancel-audit and delete, and the services of
// the ledger, the order status, invoices, master rows, dictionaries,
// templates, saved conditions, rights and the backup list.
// A user without a rights row, or with one that lacks the command, is
// refused and nothing is written; the same call with the right goes
// through.
#include "core/advancedocs.h"
#include "core/assemblydoc.h"
#include "core/backuplist.h"
#include "core/cashdocs.h"
#include "core/costadjust.h"
#include "core/defaults.h"
#include "core/dictionaries.h"
#include "core/documentdesc.h"
#include "core/firmsettings.h"
#include "core/gridlayouts.h"
#include "core/ledgerrebuild.h"
#include "core/masterrows.h"
#include "core/masterwrites.h"
#include "core/moneydocs.h"
#include "core/orderdoc.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/quotationdoc.h"
#include "core/reporttable.h"
#include "core/rightcheck.h"
#include "core/rights.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesinvoice.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "core/savedconditions.h"
#include "core/statements.h"
#include "core/stockdocs.h"
#include "core/stockledger.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

const QDate kDay(2026, 6, 10);

// A write of the core for the user (his number, as a tool passes it in the
// options) on a document number (empty for a new one); returns the number
// it drew, if any.
using KindWrite = std::function<QString(db::Database &, const QString &user, const QString &no)>;

// The core's writes of one kind by command; a kind without an audit has
// none for Audit and CancelAudit.
struct KindWrites {
    QMap<Command, KindWrite> writes;
    // The writes go through one after another from a new document
    // (Add, Edit, Audit, CancelAudit, Delete) with the fixture's rows;
    // otherwise they run on a number that is not stored, where only the
    // refusal of the right is asked for.
    bool lifecycle = false;
};

QString seen(db::Database &db, const DocumentDescription &k, const QString &no)
{
    return currentRowVersion(db, k.masterTable, k.keyColumn, no);
}

GoodsHeader goodsHeader(const QString &no)
{
    GoodsHeader h;
    h.number = no;
    h.date = kDay;
    h.customerNo = "P1";
    h.userNo = "E1";
    h.warehouseNo = "W1";
    h.endDate = kDay.addDays(30);
    return h;
}

GoodsLine goodsLine(double quantity)
{
    GoodsLine l;
    l.itm = 1;
    l.itemNo = "A";
    l.unit = "个";
    l.quantity = quantity;
    l.unitPrice = 10;
    return l;
}

PurchaseSaveOptions goodsOptions(const QString &u)
{
    PurchaseSaveOptions o;
    o.userNo = u;
    o.today = kDay;
    return o;
}

StockDocOptions stockOptions(const QString &u)
{
    StockDocOptions o;
    o.userNo = u;
    o.today = kDay;
    return o;
}

// The writes of a goods kind: save and change through saveNew/saveChanged
// of its own, the audits by their options.
template <class AuditOptions>
KindWrites goodsWrites(const QString &form,
                       std::function<QString(db::Database &, const GoodsHeader &, const QString &u)> saveNew,
                       std::function<void(db::Database &, const GoodsHeader &, const QString &seen, const QString &u)> saveChanged,
                       void (*remove)(db::Database &, const QString &, const QString &),
                       std::function<void(db::Database &, const QString &, const QString &, const AuditOptions &)> audit,
                       void (*cancel)(db::Database &, const QString &, const AuditOptions &))
{
    const DocumentDescription &k = describedKind(form);
    auto options = [](const QString &u) {
        AuditOptions o;
        o.userNo = u;
        o.today = kDay;
        return o;
    };
    KindWrites w;
    w.lifecycle = true;
    w.writes[Command::Add] = [=](db::Database &db, const QString &u, const QString &) {
        return saveNew(db, goodsHeader({}), u);
    };
    w.writes[Command::Edit] = [=, &k](db::Database &db, const QString &u, const QString &no) {
        saveChanged(db, goodsHeader(no), seen(db, k, no), u);
        return no;
    };
    w.writes[Command::Audit] = [=, &k](db::Database &db, const QString &u, const QString &no) {
        audit(db, no, seen(db, k, no), options(u));
        return no;
    };
    w.writes[Command::CancelAudit] = [=](db::Database &db, const QString &u, const QString &no) {
        cancel(db, no, options(u));
        return no;
    };
    w.writes[Command::Delete] = [=, &k](db::Database &db, const QString &, const QString &no) {
        remove(db, no, seen(db, k, no));
        return no;
    };
    return w;
}

KindWrites orderWrites(const DocumentDescription &k)
{
    auto header = [](const QString &no) {
        OrderHeader h;
        h.number = no;
        h.date = kDay;
        h.customerNo = "P1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        return h;
    };
    auto lines = [] {
        OrderLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 5;
        l.unitPrice = 10;
        l.needDate = kDay;
        return QList<OrderLine>{l};
    };
    auto options = [](const QString &u) {
        OrderSaveOptions o;
        o.userNo = u;
        o.today = kDay;
        return o;
    };
    KindWrites w;
    w.lifecycle = true;
    w.writes[Command::Add] = [=, &k](db::Database &db, const QString &u, const QString &) {
        return saveNewOrder(db, k, header({}), lines(), options(u));
    };
    w.writes[Command::Edit] = [=, &k](db::Database &db, const QString &u, const QString &no) {
        saveChangedOrder(db, k, header(no), lines(), seen(db, k, no), options(u));
        return no;
    };
    w.writes[Command::Audit] = [&k](db::Database &db, const QString &u, const QString &no) {
        auditOrder(db, k, no, seen(db, k, no), u, kDay);
        return no;
    };
    w.writes[Command::CancelAudit] = [&k](db::Database &db, const QString &, const QString &no) {
        cancelAuditOrder(db, k, no, false);
        return no;
    };
    w.writes[Command::Delete] = [&k](db::Database &db, const QString &, const QString &no) {
        deleteOrder(db, k, no, seen(db, k, no));
        return no;
    };
    return w;
}

KindWrites quotationWrites(const DocumentDescription &k)
{
    auto header = [](const QString &no) {
        QuotationHeader h;
        h.number = no;
        h.date = kDay;
        h.customerNo = "P1";
        return h;
    };
    auto lines = [] {
        QuotationLine l;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 5;
        l.unitPrice = 10;
        return QList<QuotationLine>{l};
    };
    auto options = [](const QString &u) {
        QuotationSaveOptions o;
        o.userNo = u;
        o.today = kDay;
        return o;
    };
    KindWrites w;
    w.lifecycle = true;
    w.writes[Command::Add] = [=](db::Database &db, const QString &u, const QString &) {
        return saveNewQuotation(db, header({}), lines(), options(u));
    };
    w.writes[Command::Edit] = [=, &k](db::Database &db, const QString &u, const QString &no) {
        saveChangedQuotation(db, header(no), lines(), seen(db, k, no), options(u));
        return no;
    };
    w.writes[Command::Delete] = [&k](db::Database &db, const QString &, const QString &no) {
        deleteQuotation(db, no, seen(db, k, no));
        return no;
    };
    return w;
}

// Delete, audit and cancel-audit of a stock document (by its description).
void stockDocCommands(KindWrites &w, const DocumentDescription &k)
{
    w.writes[Command::Audit] = [&k](db::Database &db, const QString &u, const QString &no) {
        auditStockDoc(db, k, no, seen(db, k, no), stockOptions(u));
        return no;
    };
    w.writes[Command::CancelAudit] = [&k](db::Database &db, const QString &u, const QString &no) {
        cancelAuditStockDoc(db, k, no, stockOptions(u));
        return no;
    };
    w.writes[Command::Delete] = [&k](db::Database &db, const QString &, const QString &no) {
        deleteStockDoc(db, k, no, seen(db, k, no));
        return no;
    };
}

KindWrites stockWrites(const DocumentDescription &k)
{
    auto header = [&k](const QString &no) {
        StockDocHeader h;
        h.number = no;
        h.date = kDay;
        h.warehouseNo = "W1";
        h.person = "E1";
        if (k.moveDirection.isEmpty())
            h.toWarehouseNo = "W2";
        else
            h.moveType = k.moveDirection == QStringLiteral("入库") ? QStringLiteral("盘盈") : QStringLiteral("领用");
        return h;
    };
    auto lines = [] {
        StockDocLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 2;
        l.unitPrice = 10;
        return QList<StockDocLine>{l};
    };
    KindWrites w;
    w.lifecycle = true;
    w.writes[Command::Add] = [=, &k](db::Database &db, const QString &u, const QString &) {
        return saveNewStockDoc(db, k, header({}), lines(), stockOptions(u));
    };
    w.writes[Command::Edit] = [=, &k](db::Database &db, const QString &u, const QString &no) {
        saveChangedStockDoc(db, k, header(no), lines(), seen(db, k, no), stockOptions(u));
        return no;
    };
    stockDocCommands(w, k);
    return w;
}

// The kinds whose saves take a shape of their own: a save of an empty
// document and the family's delete, audit and cancel-audit on a number not
// stored.
KindWrites ownShapeWrites(const DocumentDescription &k)
{
    const QString form = k.formName;
    auto money = [](const QString &u) {
        MoneySaveOptions o;
        o.userNo = u;
        o.today = kDay;
        return o;
    };
    auto cash = [](const QString &u) {
        CashSaveOptions o;
        o.userNo = u;
        o.workDate = kDay;
        return o;
    };
    auto statement = [](const QString &u) {
        StatementOptions o;
        o.userNo = u;
        o.today = kDay;
        return o;
    };
    KindWrites w;
    std::function<QString(db::Database &, const QString &, const QString &)> save;
    std::function<void(db::Database &, const QString &)> remove;
    if (form == "FrmDue" || form == "FrmAccept") {
        const posting::Side side = form == "FrmDue" ? posting::Side::Payable : posting::Side::Receivable;
        save = [=](db::Database &db, const QString &u, const QString &no) {
            posting::MoneyDocument d;
            d.number = no;
            d.date = kDay;
            d.customerNo = "P1";
            return saveMoneyDocument(db, side, d, {}, {}, {}, money(u));
        };
        remove = [=](db::Database &db, const QString &no) { deleteMoneyDocument(db, side, no, {}); };
    } else if (form == "FrmAP" || form == "FrmAR") {
        const posting::Side side = form == "FrmAP" ? posting::Side::Payable : posting::Side::Receivable;
        save = [=](db::Database &db, const QString &u, const QString &no) {
            StatementHeader h;
            h.number = no;
            h.date = kDay;
            h.customerNo = "P1";
            return saveStatement(db, side, h, {}, {}, statement(u));
        };
        remove = [=](db::Database &db, const QString &no) { deleteStatement(db, side, no, {}); };
        w.writes[Command::Audit] = [=](db::Database &db, const QString &u, const QString &no) {
            return auditStatement(db, side, no, {}, statement(u));
        };
        w.writes[Command::CancelAudit] = [=](db::Database &db, const QString &u, const QString &no) {
            cancelAuditStatement(db, side, no, statement(u));
            return no;
        };
    } else if (form == "FrmOtherPayment" || form == "FrmOtherAccept") {
        save = [=, &k](db::Database &db, const QString &u, const QString &no) {
            CashDocument d;
            d.number = no;
            d.date = kDay;
            CashLine l;
            l.amount = Money::of(5);
            return saveCashDocument(db, k, d, {l}, {}, cash(u));
        };
        remove = [&k](db::Database &db, const QString &no) { deleteCashDocument(db, k, no, {}); };
    } else if (form == "FrmAccountMove") {
        save = [=](db::Database &db, const QString &u, const QString &no) {
            AccountMove m;
            m.number = no;
            m.date = kDay;
            m.outAccount = "现金";
            m.inAccount = "银行";
            m.amount = Money::of(5);
            return saveAccountMove(db, m, {}, cash(u));
        };
        remove = [](db::Database &db, const QString &no) { deleteAccountMove(db, no, {}); };
    } else if (form == "FrmJZ") {
        save = [=](db::Database &db, const QString &u, const QString &no) {
            Advance a;
            a.number = no;
            a.date = kDay;
            a.person = "E1";
            a.amount = Money::of(5);
            return saveAdvance(db, a, {}, money(u));
        };
        remove = [](db::Database &db, const QString &no) { deleteAdvance(db, no, {}); };
    } else if (form == "FrmHK") {
        save = [=](db::Database &db, const QString &u, const QString &no) {
            Repayment r;
            r.number = no;
            r.date = kDay;
            r.person = "E1";
            return saveRepayment(db, r, {}, {}, {}, money(u));
        };
        remove = [](db::Database &db, const QString &no) { deleteRepayment(db, no, {}); };
    } else if (form == "FrmCost") {
        save = [](db::Database &db, const QString &u, const QString &no) {
            StockDocHeader h;
            h.number = no;
            h.date = kDay;
            h.warehouseNo = "W1";
            return saveCostAdjustment(db, h, {}, {}, stockOptions(u));
        };
        remove = [](db::Database &db, const QString &no) { deleteCostAdjustment(db, no, {}); };
        w.writes[Command::Audit] = [](db::Database &db, const QString &u, const QString &no) {
            auditCostAdjustment(db, no, {}, stockOptions(u));
            return no;
        };
        w.writes[Command::CancelAudit] = [](db::Database &db, const QString &u, const QString &no) {
            cancelAuditCostAdjustment(db, no, stockOptions(u));
            return no;
        };
    } else if (form == "FrmInOutStocks") {
        save = [](db::Database &db, const QString &u, const QString &no) {
            AssemblyHeader h;
            h.number = no;
            h.date = kDay;
            return saveAssembly(db, h, {}, {}, {}, stockOptions(u));
        };
        remove = [](db::Database &db, const QString &no) { deleteAssembly(db, no, {}); };
        w.writes[Command::Audit] = [](db::Database &db, const QString &u, const QString &no) {
            auditAssembly(db, no, {}, stockOptions(u));
            return no;
        };
        w.writes[Command::CancelAudit] = [](db::Database &db, const QString &u, const QString &no) {
            cancelAuditAssembly(db, no, stockOptions(u));
            return no;
        };
    } else if (form == "FrmCheckStocks") {
        save = [](db::Database &db, const QString &u, const QString &no) {
            StockDocHeader h;
            h.number = no;
            h.date = kDay;
            h.warehouseNo = "W1";
            QList<StockCountLine> lines;
            return saveStockCount(db, h, lines, {}, stockOptions(u));
        };
        stockDocCommands(w, k);
    } else {
        return w;
    }
    w.writes[Command::Add] = [save](db::Database &db, const QString &u, const QString &) { return save(db, u, {}); };
    w.writes[Command::Edit] = save;
    if (remove)
        w.writes[Command::Delete] = [remove](db::Database &db, const QString &, const QString &no) {
            remove(db, no);
            return no;
        };
    return w;
}

KindWrites writesOf(const DocumentDescription &k)
{
    const QString form = k.formName;
    if (form == "FrmStockin")
        return goodsWrites<PurchaseAuditOptions>(
            form,
            [](db::Database &db, const GoodsHeader &h, const QString &u) {
                return saveNewStockin(db, h, {goodsLine(5)}, {}, goodsOptions(u));
            },
            [](db::Database &db, const GoodsHeader &h, const QString &s, const QString &u) {
                saveChangedStockin(db, h, {goodsLine(6)}, s, goodsOptions(u));
            },
            &deleteStockin,
            [](db::Database &db, const QString &no, const QString &s, const PurchaseAuditOptions &o) {
                auditStockin(db, no, s, std::nullopt, o);
            },
            &cancelAuditStockin);
    if (form == "FrmBackOut")
        return goodsWrites<PurchaseAuditOptions>(
            form,
            [](db::Database &db, const GoodsHeader &h, const QString &u) {
                return saveNewBackout(db, h, {goodsLine(1)}, goodsOptions(u));
            },
            [](db::Database &db, const GoodsHeader &h, const QString &s, const QString &u) {
                saveChangedBackout(db, h, {goodsLine(2)}, s, goodsOptions(u));
            },
            &deleteBackout, &auditBackout, &cancelAuditBackout);
    if (form == "FrmSales")
        return goodsWrites<SalesAuditOptions>(
            form,
            [](db::Database &db, const GoodsHeader &h, const QString &u) {
                return saveNewSales(db, h, {goodsLine(1)}, {}, goodsOptions(u));
            },
            [](db::Database &db, const GoodsHeader &h, const QString &s, const QString &u) {
                saveChangedSales(db, h, {goodsLine(2)}, s, goodsOptions(u));
            },
            &deleteSales,
            [](db::Database &db, const QString &no, const QString &s, const SalesAuditOptions &o) {
                auditSales(db, no, s, false, o);
            },
            &cancelAuditSales);
    if (form == "FrmSalesBackout")
        return goodsWrites<SalesReturnAuditOptions>(
            form,
            [](db::Database &db, const GoodsHeader &h, const QString &u) {
                return saveNewSalesBackout(db, h, {goodsLine(1)}, goodsOptions(u));
            },
            [](db::Database &db, const GoodsHeader &h, const QString &s, const QString &u) {
                saveChangedSalesBackout(db, h, {goodsLine(2)}, s, goodsOptions(u));
            },
            &deleteSalesBackout, &auditSalesBackout, &cancelAuditSalesBackout);
    if (!k.prepaymentForm.isEmpty())
        return orderWrites(k);
    if (form == "FrmQuotation")
        return quotationWrites(k);
    if (k.stockMove && !k.countedLines)
        return stockWrites(k);
    return ownShapeWrites(k);
}

// The rows of every table, to see that nothing was written.
QStringList rowCounts(db::Database &db)
{
    QStringList counts;
    for (const QString &table : db.tableNames())
        counts << table + ":" + db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toString();
    return counts;
}

// The message a write ends in, whatever it throws; empty when it went through.
QString outcome(const std::function<void()> &work)
{
    try {
        return test::refusal(work);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// Every flag of a form but the command's (Open: no row of the form at all).
FormRights allBut(Command command)
{
    FormRights r = FormRights::all();
    switch (command) {
    case Command::Open:
        break;
    case Command::Add:
        r.add = false;
        break;
    case Command::Edit:
        r.edit = false;
        break;
    case Command::Delete:
        r.remove = false;
        break;
    case Command::Audit:
        r.check = false;
        break;
    case Command::CancelAudit:
        r.uncheck = false;
        break;
    case Command::Set:
        r.set = false;
        break;
    }
    return r;
}

// Master rows the documents name, an administrator (ADM) who holds every
// right, stock of A in W1, an employee E9 without a rights row and a clerk
// E8 whose rights each case sets.
class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::addItems(db, {{"A", "个", "", 1}});
        test::addPartner(db, "P1", "甲公司", "客户/厂商");
        test::addWarehouse(db, "W1", "总仓");
        test::addWarehouse(db, "W2", "门市仓");
        test::addEmployee(db, "E1", "张三");
        test::addEmployee(db, "E9", "王五");
        test::addAccount(db, "现金", 100);
        test::addAccount(db, "银行", 100);
        test::openAllMonths(db, 2026);
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', 'PY'), "
                "('出库', '领用', 'LY')");
        test::grantAllRights(db, "ADM");
        const QString no = saveNewStockin(db, goodsHeader({}), {goodsLine(100)}, {}, goodsOptions("ADM"));
        PurchaseAuditOptions o;
        o.userNo = "ADM";
        o.today = kDay;
        auditStockin(db, no, seen(db, describedKind("FrmStockin"), no), std::nullopt, o);
    }
    void actAs(const QString &user) { db.setWorkingUser({user, kDay}); }
};

// How a service's right is given.
enum class Needs {
    Form,  // a form's command (form, command)
    Flag,  // a flag of the user's rights row (form names it)
    User,  // the user's own rows: the user the connection works for, who may log in
};

// A service's write (one type of this test's own for the data columns).
struct ServiceWrite {
    std::function<void(db::Database &)> run;
};

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Needs)
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::ServiceWrite)
namespace { namespace KELVO_TEST_SCOPE {

class TestWriteRights : public QObject {
    Q_OBJECT

private slots:
    // Each described kind, each command it has, called on the core as a
    // user without a rights row and as one whose rights row of the kind's
    // form lacks the command: refused, nothing written. Given the command,
    // the same call goes through (for the kinds whose writes the fixture
    // lets run from a new document to its delete) or at least is not
    // refused for the right.
    void everyKindsWritesCheckTheirRight_data()
    {
        QTest::addColumn<QString>("form");
        for (const DocumentDescription &d : documentDescriptions())
            QTest::newRow(qPrintable(d.formName)) << d.formName;
    }
    void everyKindsWritesCheckTheirRight()
    {
        QFETCH(QString, form);
        Fixture f;
        const DocumentDescription &kind = describedKind(form);
        const KindWrites w = writesOf(kind);
        QVERIFY2(w.writes.contains(Command::Add), "a described kind without its writes in this test");
        QVERIFY(w.writes.contains(Command::Edit) && w.writes.contains(Command::Delete));
        const bool audited = !kind.statusColumn.isEmpty();
        QCOMPARE(w.writes.contains(Command::Audit), audited);
        QCOMPARE(w.writes.contains(Command::CancelAudit), audited);
        test::TestUser clerk(f.db, "E8", "赵六");
        const QString rightsForm = kindRightsForm(kind);
        QString no = w.lifecycle ? QString() : QStringLiteral("X0001");
        QList<Command> commands{Command::Add, Command::Edit};
        if (audited)
            commands << Command::Audit << Command::CancelAudit;
        commands << Command::Delete;
        for (Command c : commands) {
            const KindWrite write = w.writes.value(c);
            clerk.grant(rightsForm, allBut(c));
            const QStringList before = rowCounts(f.db);
            for (const QString user : {"E9", "E8", ""}) {
                f.actAs(user);
                QCOMPARE(outcome([&] { write(f.db, user, no); }), noRightText());
                QCOMPARE(rowCounts(f.db), before);
            }
            clerk.grant(rightsForm);
            f.actAs("E8");
            QString drawn;
            const QString result = outcome([&] { drawn = write(f.db, "E8", no); });
            if (w.lifecycle) {
                QCOMPARE(result, QString());
                if (c == Command::Add) {
                    no = drawn;
                    QVERIFY(!no.isEmpty());
                }
            } else {
                QVERIFY2(result != noRightText(), qPrintable(result));
            }
        }
        if (w.lifecycle)
            QVERIFY(!f.db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :n").arg(kind.masterTable, kind.keyColumn),
                                 {{"n", no}})
                         .isValid());
    }

    // A write inside a checked write of the same transaction takes that
    // right as its own: the document screens' commands, which check the
    // kind's right before they call the core, do not read it twice; the
    // clerk who may add receipts but not open the rebuild adds one inside
    // his checked write.
    void aScreensCheckedWriteCoversTheCore()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E8", "赵六");
        FormRights add;
        add.search = add.add = true;
        clerk.grant("FrmStockin", add);
        f.actAs("E8");
        QString no;
        writeWithRight(f.db, "E8", "FrmStockin", Command::Add,
                       [&] { no = saveNewStockin(f.db, goodsHeader({}), {goodsLine(1)}, {}, goodsOptions("E8")); });
        QVERIFY(!no.isEmpty());
        QCOMPARE(outcome([&] { rebuildItemMoves(f.db, posting::PostingOptions()); }), noRightText());
    }

    // The core services beside the documents, each with the right it needs:
    // a form's command, a flag of the user's rights row, or only a user who
    // may work (his own settings, shared helpers). Refused for a user
    // without a rights row, and for one whose rights row lacks the right
    // (where a right of its own is needed); not refused for the right once
    // he has it.
    void servicesCheckTheirRight_data()
    {
        QTest::addColumn<Needs>("needs");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("commandNo");
        QTest::addColumn<ServiceWrite>("service");
        using Run = std::function<void(db::Database &)>;
        auto form = [](const char *name, const QString &f, Command c, Run w) {
            QTest::newRow(name) << Needs::Form << f << int(c) << ServiceWrite{w};
        };
        auto flag = [](const char *name, const QString &f, Run w) {
            QTest::newRow(name) << Needs::Flag << f << int(Command::Open) << ServiceWrite{w};
        };
        auto user = [](const char *name, Run w) {
            QTest::newRow(name) << Needs::User << QString() << int(Command::Open) << ServiceWrite{w};
        };
        form("ledger rebuild", "frmCreateItemMove", Command::Open,
             [](db::Database &db) { rebuildItemMoves(db, posting::PostingOptions()); });
        form("stock recount", "frmComputeStocks", Command::Open,
             [](db::Database &db) { recomputeStockQuantities(db, {}, {}, 2); });
        form("month closing", "frmStartProcess", Command::Edit, [](db::Database &db) {
            MonthCloseOptions o;
            closeMonth(db, 2026, 5, o);
        });
        form("clearing the database", "FrmClear", Command::Open,
             [](db::Database &db) { clearDatabase(db, kDay); });
        form("invoice changes", "FrmInputSalesInvoice", Command::Open,
             [](db::Database &db) { writeInvoiceChanges(db, {{"XS0001", "FP1", {}}}); });
        form("order status", "FrmChangeSalesSpeakforStatus", Command::Open, [](db::Database &db) {
            changeOrderStatus(db, describedKind("FrmSalesSpeakfor"), {"XD0001"}, "已审核", "已终止");
        });
        form("movement type", "FrmMoveType", Command::Add, [](db::Database &db) {
            masters::MoveTypeWrite w;
            w.type = "入库";
            w.name = "赠品";
            masters::writeMoveType(db, w);
        });
        form("price policy", "FrmPrice", Command::Add, [](db::Database &db) {
            masters::PricePolicy p;
            p.itemNo = "A";
            p.itemUnit = "个";
            p.startDate = "2026-06-01";
            masters::writePricePolicy(db, p, {}, {});
        });
        form("price policy delete", "FrmPrice", Command::Delete, [](db::Database &db) { masters::deletePricePolicy(db, 1); });
        form("item picture", "FrmItem", Command::Edit,
             [](db::Database &db) { masters::writeItemPicture(db, "A", QByteArray("png")); });
        form("list row delete", "FrmWarehouse", Command::Delete,
             [](db::Database &db) { masters::deleteListRow(db, "WarehouseTable", "WarehouseNo", "W2"); });
        form("bill of materials", "frmItemInOut", Command::Add, [](db::Database &db) {
            masters::BillOfMaterials b;
            b.itemNo = "A";
            b.date = "2026-06-10";
            b.unit = "个";
            masters::writeBillOfMaterials(db, b, {});
        });
        form("bill of materials delete", "frmItemInOut", Command::Delete,
             [](db::Database &db) { masters::deleteBillOfMaterials(db, "A", 1); });
        form("dictionary add", "FrmBase", Command::Add,
             [](db::Database &db) { addDictionaryEntry(db, firstDictionary(db), {"Z9", "新", 9}); });
        form("dictionary change", "FrmBase", Command::Edit,
             [](db::Database &db) { changeDictionaryEntry(db, firstDictionary(db), "Z9", {"Z8", "改", 8}); });
        form("dictionary delete", "FrmBase", Command::Delete,
             [](db::Database &db) { deleteDictionaryEntry(db, firstDictionary(db), "Z9"); });
        form("backup listed", "FrmBackupRestore", Command::Edit,
             [](db::Database &db) { recordBackup(db, "/srv/b/kelvo.bak"); });
        form("backup unlisted", "FrmBackupRestore", Command::Edit,
             [](db::Database &db) { unrecordBackup(db, "/srv/b/kelvo.bak"); });
        form("backup row delete", "FrmBackupRestore", Command::Delete,
             [](db::Database &db) { deleteBackupRow(db, "ADM", "/srv/b/kelvo.bak"); });
        form("rights added", "FrmPurview", Command::Add, [](db::Database &db) {
            UserRights r;
            r.userNo = "E1";
            addUserRights(db, db.actingUser(), r);
        });
        form("rights changed", "FrmPurview", Command::Edit, [](db::Database &db) {
            UserRights r;
            r.userNo = "E9";
            changeUserRights(db, db.actingUser(), r);
        });
        flag("template design", "DesignReport",
             [](db::Database &db) { saveReportDesign(db, "测试单", "标准报表", QByteArray("<x/>")); });
        flag("template added", "AddReport", [](db::Database &db) { addReport(db, "测试单", "新报表", "pub"); });
        flag("template renamed", "AddReport",
             [](db::Database &db) { renameReport(db, "测试单", "标准报表", "改名"); });
        flag("template deleted", "DeleteReport", [](db::Database &db) { deleteReport(db, "测试单", "标准报表"); });
        form("shipped templates", "FrmFindCheckStocksReport", Command::Open, [](db::Database &db) {
            addMissingTemplates(db, "FrmFindCheckStocksReport", {{"进货单", "标准报表", QByteArray("<x/>")}});
        });
        form("condition set saved", "FrmFindStockin", Command::Open, [](db::Database &db) {
            addConditionSet(db, "FrmFindStockin", "ItemTable", "常用", {{"1", "ItemNo", "等于", "A", "并且", "ItemNo"}});
        });
        form("condition set deleted", "FrmFindStockin", Command::Open,
             [](db::Database &db) { deleteConditionSet(db, "FrmFindStockin", "ItemTable", "常用"); });
        // His own rows: the user the connection works for, who may log in.
        user("own password", [](db::Database &db) { firm::changePassword(db, db.actingUser(), "旧", "新"); });
        user("own layout", [](db::Database &db) {
            storeGridColumns(db, db.actingUser(), "FrmItem", "DBGridEh1", {{"ItemNo", "编号", 80, true}});
        });
    }
    void servicesCheckTheirRight()
    {
        QFETCH(Needs, needs);
        QFETCH(QString, right);
        QFETCH(int, commandNo);
        QFETCH(ServiceWrite, service);
        const Command command = Command(commandNo);
        const auto &write = service.run;
        Fixture f;
        // The rows the services find: a template, a backup row, a rights row
        // of E9, a layout of the clerk's.
        test::seedExec(f.db, "INSERT INTO ReportTable (ReportType, ReportName, ReportFileName) VALUES ('测试单', '标准报表', "
                  "'<r/>')");
        test::seedExec(f.db, "INSERT INTO BackupTable (UserNo, BackupFileName) VALUES ('ADM', '/srv/b/kelvo.bak')");
        test::TestUser clerk(f.db, "E8", "赵六");
        const QStringList before = rowCounts(f.db);
        for (const QString user : {"E9", ""}) {
            f.actAs(user);
            QCOMPARE(outcome([&] { write(f.db); }), noRightText());
            QCOMPARE(rowCounts(f.db), before);
        }
        f.actAs("E8");
        if (needs == Needs::Form) {
            if (command != Command::Open)
                clerk.grant(right, allBut(command));
            const QStringList granted = rowCounts(f.db);
            QCOMPARE(outcome([&] { write(f.db); }), noRightText());
            QCOMPARE(rowCounts(f.db), granted);
            clerk.grant(right);
        } else if (needs == Needs::Flag) {
            QStringList others = userRightFlags();
            others.removeAll(right);
            clerk.allow(others);
            QCOMPARE(outcome([&] { write(f.db); }), noRightText());
            QCOMPARE(rowCounts(f.db), before);
            clerk.allow({right});
        }
        if (right == "FrmPurview")
            clerk.grant("FrmX");  // a keeper gives the rights he holds
        QVERIFY2(outcome([&] { write(f.db); }) != noRightText(), qPrintable(right));
    }

    // A grid's first layout is made from the field dictionary; a field
    // without a dictionary row stores nothing and is named.
    void layoutSeedNamesAMissingField()
    {
        Fixture f;
        QCOMPARE(seedGridLayout(f.db, "ADM", "FrmItem", "DBGridEh1", {"ItemNo", "UserEditFlag"}), QString());
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM GridSetTable WHERE UserNo = 'ADM'").toInt(), 1);
        const QStringList before = rowCounts(f.db);
        QCOMPARE(seedGridLayout(f.db, "ADM", "FrmNew", "G", {"ItemNo", "NoSuchField"}), QString("NoSuchField"));
        QCOMPARE(rowCounts(f.db), before);
    }

    // A grid's default layout is only ever the logged-in user's own: the
    // user the connection works for, who may log in. Any other number, or
    // a connection that works for nobody, is refused and writes nothing.
    void layoutSeedIsTheLoggedInUsersOwn_data()
    {
        QTest::addColumn<QString>("acting");  // the user the connection works for
        QTest::addColumn<QString>("userNo");  // the number the call names
        QTest::addColumn<QString>("refused");  // empty: seeded
        QTest::newRow("his own") << "U1" << "U1" << QString();
        QTest::newRow("Admin his own") << "Admin" << "Admin" << QString();
        QTest::newRow("another user") << "U1" << "U2" << ownLayoutOnlyText();
        QTest::newRow("Admin while U1 works") << "U1" << "Admin" << ownLayoutOnlyText();
        QTest::newRow("U1 while Admin works") << "Admin" << "U1" << ownLayoutOnlyText();
        QTest::newRow("a number of nobody") << "U1" << "NOBODY" << ownLayoutOnlyText();
        QTest::newRow("his number in other letters") << "U1" << "u1" << ownLayoutOnlyText();
        QTest::newRow("his number padded") << "U1" << "U1 " << ownLayoutOnlyText();
        QTest::newRow("no number") << "U1" << "" << ownLayoutOnlyText();
        QTest::newRow("working for one without rows") << "GHOST" << "GHOST" << noRightText();
        QTest::newRow("nobody logged in, a user's number") << "" << "U1" << noLoggedInUserText();
        QTest::newRow("nobody logged in, Admin's number") << "" << "Admin" << noLoggedInUserText();
        QTest::newRow("nobody logged in, no number") << "" << "" << noLoggedInUserText();
    }
    void layoutSeedIsTheLoggedInUsersOwn()
    {
        QFETCH(QString, acting);
        QFETCH(QString, userNo);
        QFETCH(QString, refused);
        test::TestDatabase t;
        db::Database &db = t.db();
        // Two users who may log in (no right of any form: a layout needs
        // none) beside the installation's Admin, who holds every right.
        test::TestUser u1(db, "U1", "张三");
        test::TestUser u2(db, "U2", "李四");
        test::writeAllRights(db, "Admin");
        db.setWorkingUser({acting, kDay});
        const QStringList before = test::tableRows(db, "GridSetTable");
        QCOMPARE(outcome([&] { seedGridLayout(db, userNo, "FrmItem", "DBGridEh1", {"ItemNo", "ItemName", "UserEditFlag"}); }),
                 refused);
        const QStringList changes = test::rowChanges(before, test::tableRows(db, "GridSetTable"));
        if (!refused.isEmpty()) {
            QCOMPARE(changes, QStringList());
            return;
        }
        QCOMPARE(changes.size(), 2);
        for (const QString &line : changes)
            QVERIFY2(line.startsWith("+ " + acting + "|FrmItem|DBGridEh1|"), qPrintable(line));
        // Built once: a second call finds his rows and adds none.
        const QStringList seeded = test::tableRows(db, "GridSetTable");
        QCOMPARE(outcome([&] { seedGridLayout(db, userNo, "FrmItem", "DBGridEh1", {"ItemNo"}); }), QString());
        QCOMPARE(test::tableRows(db, "GridSetTable"), seeded);
    }

private:
    static QString firstDictionary(db::Database &db)
    {
        return db.scalar("SELECT BaseProgramName FROM BaseProgramTable ORDER BY BaseProgramName LIMIT 1").toString();
    }
};

KELVO_TEST_GUILESS_MAIN(TestWriteRights)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_writerights.moc"
