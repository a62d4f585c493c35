// The audit and cancel-audit of a 500-line delivery (a tenth of its lines
// assembled from two parts each, received at audit) over a large movement
// ledger, beside the stock posting of the same lines alone and the bare
// insert of 500 ledger rows in one transaction; and the same audit and
// cancel-audit clicked on the delivery screen (offscreen) for a delivery
// saved beforehand.
//
//   bench_salesaudit [sqlite|pg] [ledger rows, default 100000; 1000000 for the full size]
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).
#include "benchmain.h"
#include "platform/session.h"
#include "core/moneyposting.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salessave.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/prepared.h"
#include "core/rights.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "sales/frmsales.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;
namespace proc = kelvo::db::proc;

constexpr int kItems = 2000;
constexpr int kLines = 500;
constexpr int kParts = 100;  // the last items are the parts of the bills
const QDate kStart(2024, 1, 1);

QString itemNo(int i) { return QString("IT%1").arg(i, 5, 10, QChar('0')); }

// The ledger as bench_posting makes it: every pair of item and warehouse
// gets its share of rows, one a day, with balances and costs as the moving
// average computes them. Returns the last date used.
QDate generate(db::Database &db, int rows)
{
    std::mt19937 rng(42);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QStringList whs{"W1", "W2"};
    const int pairs = kItems * int(whs.size());
    const int perPair = std::max(1, rows / pairs);
    db::Transaction t(db);
    {
        db::Prepared item(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, "
                              "ItemService, ItemUnitPrice) VALUES (:n, :n, '个', '箱', 12, '否', 10)");
        for (int i = 0; i < kItems; ++i)
            item.bind("n", itemNo(i)).exec();
    }
    db::Prepared insert(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                            "MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                            "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                            "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES "
                            "(:d, :r, 1, :w, :i, :t, :c, '', :iq, :iu, :ip, :oq, :ou, :op, :bq, :bu, :bp, 0, :wd)");
    db::Prepared stock(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES (:w, :i, :q)");
    db::Prepared cost(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                          "MonthAreaUnitPrice) VALUES (:i, :w, :a, :n, 0)");
    long serial = 0;
    QDate last = kStart;
    for (int p = 0; p < pairs; ++p) {
        const QString wh = whs[p % 2];
        const QString it = itemNo(p / 2);
        proc::CostState s;
        double nearIn = 0;
        for (int k = 0; k < perPair; ++k) {
            const QDate day = kStart.addDays(k);
            last = std::max(last, day);
            const bool receipt = s.qty < 100;
            const double q = receipt ? uniform(20, 60) : uniform(5, 30);
            double iq = 0, iu = 0, ip = 0, oq = 0, ou = 0, op = 0;
            if (receipt) {
                iq = q;
                iu = uniform(80, 120) / 10.0;
                ip = q * iu;
                s.receive(iq, ip);
                nearIn = iu;
            } else {
                oq = q;
                op = s.issue(oq).toDouble();
                ou = op / oq;
            }
            insert.bind("d", day.toString("yyyy-MM-dd"))
                .bind("r", QString("%1%2").arg(receipt ? "CR" : "XC").arg(++serial, 9, 10, QChar('0')))
                .bind("w", wh)
                .bind("i", it)
                .bind("t", receipt ? QString("入库") : QString("出库"))
                .bind("c", receipt ? QString("采购入库") : QString("销售出库"))
                .bind("iq", iq)
                .bind("iu", iu)
                .bind("ip", ip)
                .bind("oq", oq)
                .bind("ou", ou)
                .bind("op", op)
                .bind("bq", s.qty)
                .bind("bu", s.unit)
                .bind("bp", s.value())
                .bind("wd", day.toString("yyyy-MM-dd") + " 10:00:00")
                .exec();
        }
        stock.bind("w", wh).bind("i", it).bind("q", s.qty).exec();
        cost.bind("i", it).bind("w", wh).bind("a", s.unit).bind("n", nearIn).exec();
    }
    db.exec("UPDATE ComputeTable SET ComputeDate = :s", {{"s", proc::NothingStale()}});
    // The firm: a warehouse, a customer, an account; bills of materials of
    // every item but the parts: two parts each, one of them in boxes.
    db.exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '主仓')");
    db.exec("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
            "VALUES ('C1', '华东商贸', '客户', '正常')");
    db.exec("INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('现金', 0)");
    db::Prepared bill(db, "INSERT INTO ItemInOutMasterTable (ItemInOutNo, ItemInOutUnit, ItemInOutMasterUniPrice) "
                          "VALUES (:n, '个', 30)");
    db::Prepared part(db, "INSERT INTO ItemInOutDetailTable (ItemInOutNo, Itm, ItemNo, ItemUnit, ItemInOutQuantity, "
                          "ItemUnitPrice, ItemInOutPrice) VALUES (:n, :k, :p, :u, :q, 10, 10)");
    for (int i = 0; i < kItems - kParts; ++i) {
        bill.bind("n", itemNo(i)).exec();
        for (int k = 1; k <= 2; ++k)
            part.bind("n", itemNo(i))
                .bind("k", k)
                .bind("p", itemNo(kItems - kParts + (i * 2 + k) % kParts))
                .bind("u", k == 1 ? "个" : "箱")
                .bind("q", k == 1 ? 2.0 : 0.5)
                .exec();
    }
    t.commit();
    db.exec("ANALYZE");
    return last;
}

// A 500-line delivery of items offset.., every tenth line assembled.
QString saveDelivery(db::Database &db, const QDate &date, int offset, double received)
{
    SalesHeader h;
    h.date = date;
    h.customerNo = "C1";
    h.userNo = "E1";
    h.warehouseNo = "W1";
    h.paymentType = "现金";
    h.paymentAccount = "现金";
    h.paymentPrice = Money::of(received);
    h.endDate = date.addDays(30);
    QList<SalesLine> lines;
    for (int i = 0; i < kLines; ++i) {
        SalesLine l;
        l.itm = i + 1;
        l.itemNo = itemNo(offset + i);
        l.unit = i % 5 == 0 ? "箱" : "个";
        l.quantity = 3;
        l.unitPrice = l.unit == "箱" ? 150 : 15;
        l.assemble = i % 10 == 3;
        lines << l;
    }
    SalesSaveOptions o;
    o.userNo = "T01";  // the logged-in user the connection acts for
    o.today = date;
    return saveNewSales(db, h, lines, {}, o);
}

// The delivery's own lines as the audit posts them.
QList<StockLine> deliveryLines(int offset)
{
    QList<StockLine> lines;
    for (int i = 0; i < kLines; ++i) {
        StockLine l;
        l.kind = MoveKind::SalesDelivery;
        l.itm = i + 1;
        l.warehouseNo = "W1";
        l.itemNo = itemNo(offset + i);
        l.unit = i % 5 == 0 ? "箱" : "个";
        l.quantity = 3;
        l.unitPrice = l.unit == "箱" ? 150 : 15;
        l.amount = Money::of(l.quantity * l.unitPrice);
        l.note = "出售商品给【华东商贸】";
        lines << l;
    }
    return lines;
}

// The same lines with the assembly documents the audit generates for the
// marked ones (product in, two parts out), all under one closing step.
QList<DocumentLines> withAssemblies(const StockDocument &delivery, const QList<StockLine> &lines)
{
    QList<DocumentLines> docs;
    for (const StockLine &l : lines) {
        if ((l.itm - 1) % 10 != 3)
            continue;
        DocumentLines a;
        a.doc = delivery;
        a.doc.number = QString("%1-%2").arg(delivery.number).arg(l.itm);
        StockLine in = l;
        in.kind = MoveKind::AssemblyIn;
        in.itm = 1;
        in.unitPrice = 30;
        in.amount = Money::of(in.quantity * 30);
        in.workTime = delivery.createTime.addSecs(-3600);
        a.lines << in;
        const int i = l.itemNo.mid(2).toInt();
        for (int k = 1; k <= 2; ++k) {
            StockLine p;
            p.kind = MoveKind::AssemblyOut;
            p.itm = k;
            p.warehouseNo = l.warehouseNo;
            p.itemNo = itemNo(kItems - kParts + (i * 2 + k) % kParts);
            p.unit = k == 1 ? "个" : "箱";
            p.quantity = (k == 1 ? 2.0 : 0.5) * l.quantity;
            p.unitPrice = 10;
            p.amount = Money::of(p.quantity * 10);
            a.lines << p;
        }
        docs << a;
    }
    docs << DocumentLines{delivery, lines};
    return docs;
}

double bareInsertMs(db::Database &db, const QDate &date)
{
    QElapsedTimer timer;
    timer.start();
    db.begin();
    db::Prepared insert(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                            "MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                            "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                            "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES "
                            "(:A1, 'BASE', :A21, 'W1', :A4, '出库', '销售出库', '出售商品给【乙】', 0, 0, 0, 3, 0, 0, 0, 0, "
                            "0, 0, :A19)");
    for (int i = 0; i < kLines; ++i)
        insert.bind("A1", date.toString("yyyy-MM-dd"))
            .bind("A21", i + 1)
            .bind("A4", itemNo(i))
            .bind("A19", date.toString("yyyy-MM-dd") + " 15:00:00")
            .exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    db.rollback();
    return ms;
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::useProgramSession(&login);  // the test users log in to the screens
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    qputenv("KELVO_TEST_ENGINE", engine == "pg" ? "pg" : "sqlite");
    login().reset();
    try {
        test::TestDatabase t;
        t.installAsAppDb();
        db::Database &db = t.db();
        // The tool's user, who saves directly through the core: every right.
        test::grantAllRights(db, "U1");
        test::addEmployee(db, "E1", "张三");
        QElapsedTimer timer;
        timer.start();
        const QDate today = generate(db, rows).addDays(1);
        test::openAllMonths(db, today.year());
        printf("engine %s: ledger of %lld rows generated in %.1f s\n", qPrintable(engine),
               db.scalar("SELECT COUNT(*) FROM ItemMoveTable").toLongLong(), timer.nsecsElapsed() / 1e9);

        // The screen's user: every right on the delivery screen.
        test::TestUser user(db, "T01", "测试员");
        user.grant("FrmSales", FormRights::all()).logIn(today);
        QTemporaryDir dir;
        login().ExePath = dir.path() + "/";
        login().CostType = 1;
        ui::MessageRecorder messages;

        SalesAuditOptions o;
        o.costType = 1;
        o.userNo = "T01";
        o.today = today;
        o.businessDate = today;
        PostingOptions po = o.postingOptions();

        QList<double> base, alone, cancelAlone, both, cancelBoth, audit, cancel, screenAudit, screenCancel;
        bareInsertMs(db, today);  // warms the caches as a running program has them
        for (int run = 0; run < 3; ++run) {
            const int offset = run * kLines;
            base << bareInsertMs(db, today);
            // The delivery's lines posted alone, as their own document, and
            // the delivery audited, each first on every other run (the first
            // to touch the pairs reads them from cold pages).
            StockDocument d;
            d.number = QString("XP9%1").arg(run);
            d.date = today;
            d.createTime = QDateTime(today, QTime(9, 0));
            const QList<StockLine> lines = deliveryLines(offset);
            const QList<DocumentLines> docs = withAssemblies(d, lines);
            auto postAlone = [&] {
                alone << msOf([&] { runDocumentTransaction(db, [&] { StockPosting(db, po).audit(d, lines); }); });
                cancelAlone << msOf(
                    [&] { runDocumentTransaction(db, [&] { StockPosting(db, po).cancelAudit(d, lines); }); });
                both << msOf([&] { runDocumentTransaction(db, [&] { StockPosting(db, po).audit(docs); }); });
                cancelBoth << msOf([&] { runDocumentTransaction(db, [&] { StockPosting(db, po).cancelAudit(docs); }); });
            };
            if (run % 2 == 0)
                postAlone();
            const QString no = saveDelivery(db, today, offset, 100);
            const QString seen = currentRowVersion(db, "SalesMasterTable", "SalesNo", no);
            audit << msOf([&] { auditSales(db, no, seen, false, o); });
            {
                db::Transaction tx(db);
                // The receipt of the audit goes first, as in the receipt form.
                MoneyPosting(db).removeDocument(
                    Side::Receivable,
                    db.scalar("SELECT AcceptNo FROM AcceptDetailTable WHERE AppNo = :n", {{"n", no}}).toString());
                tx.commit();
            }
            cancel << msOf([&] { cancelAuditSales(db, no, o); });
            if (run % 2 == 1)
                postAlone();

            // The screen: the saved delivery shown, 审核 clicked, its receipt
            // removed as the receipt form does, 反审 clicked and answered.
            const QString shown = saveDelivery(db, today, offset, 100);
            sales::TFrmSales w;
            w.resize(1280, 720);
            w.show();
            QCoreApplication::processEvents();
            w.OpenByNumber(shown);
            QCoreApplication::processEvents();
            messages.clear();
            screenAudit << msOf([&] { w.CheckButton->trigger(); });
            if (!messages.messages.isEmpty() || w.currentStatus() != QStringLiteral("已审核")) {
                fprintf(stderr, "the screen did not audit: %s\n", qPrintable(messages.last()));
                return 1;
            }
            {
                db::Transaction tx(db);
                MoneyPosting(db).removeDocument(
                    Side::Receivable,
                    db.scalar("SELECT AcceptNo FROM AcceptDetailTable WHERE AppNo = :n", {{"n", shown}}).toString());
                tx.commit();
            }
            messages.answer(true);  // the cancel question
            screenCancel << msOf([&] { w.CancelCheckButton->trigger(); });
            if (w.currentStatus() != QStringLiteral("未审核")) {
                fprintf(stderr, "the screen did not cancel the audit: %s\n", qPrintable(messages.last()));
                return 1;
            }
        }
        const int assembled = kLines / 10;  // every tenth line (saveDelivery)
        const double b = median(base), a = median(alone), ca = median(cancelAlone);
        const double a2 = median(both), ca2 = median(cancelBoth), sa = median(audit), sc = median(cancel);
        printf("bare insert of %d ledger rows, one transaction:             %8.1f ms\n", kLines, b);
        printf("StockPosting::audit of the delivery's %d lines:             %8.1f ms  %.1f x bare\n", kLines, a, a / b);
        printf("  the same with its %d assembly documents, one closing:     %8.1f ms  %.1f x bare\n", assembled, a2,
               a2 / b);
        printf("auditSales (%d assembled, received at audit):                %8.1f ms  %.2f x / %.2f x the postings, "
               "%.1f x bare\n",
               assembled, sa, sa / a, sa / a2, sa / b);
        printf("StockPosting::cancelAudit of the delivery's lines:           %8.1f ms  %.1f x bare\n", ca, ca / b);
        printf("  the same with its assembly documents:                      %8.1f ms  %.1f x bare\n", ca2, ca2 / b);
        printf("cancelAuditSales:                                            %8.1f ms  %.2f x / %.2f x the postings, "
               "%.1f x bare\n",
               sc, sc / ca, sc / ca2, sc / b);
        const double wa = median(screenAudit), wc = median(screenCancel);
        printf("审核 clicked on the delivery screen:                          %8.1f ms  %.2f x auditSales, %.2f x the "
               "postings with assemblies\n",
               wa, wa / sa, wa / a2);
        printf("反审 clicked on the delivery screen:                          %8.1f ms  %.2f x cancelAuditSales\n", wc,
               wc / sc);
    } catch (const db::DbError &e) {
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_salesaudit)
