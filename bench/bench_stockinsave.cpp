// A 500-line purchase receipt paid at audit, over a movement ledger of
// `ledger rows`, three ways:
//   (a) bare: 500 prepared inserts into StockinDetailTable and 500 into
//       ItemMoveTable in one transaction (rolled back);
//   (b) the audit service: auditStockin of a stored 500-line receipt with
//       its cash payment (the receipt stored beforehand by saveNewStockin,
//       timed apart);
//   (c) the receipt form, offscreen: 500 lines typed into the grid (not
//       timed), then 保存 and 审核 through the toolbar.
// Each is the median of `runs`; it prints c/b and b/a.
//
//   bench_stockinsave sqlite|pg [ledger rows, default 200000] [runs, default 3]
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).

#include "benchmain.h"
#include "platform/session.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/rights.h"
#include "core/rowversion.h"
#include "db/costing.h"
#include "db/prepared.h"
#include "fixtures.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "purchase/frmstockin.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;

// With two warehouses this makes 4000 item and warehouse pairs. It must stay at or above kLines,
// or a receipt would name the same item twice.
constexpr int kItems = 2000;
constexpr int kLines = 500;
// The ledger's first day. The default 200000 rows give 200000 / 4000 = 50 days per pair, so it
// ends on 2024-02-19 and the receipts are dated 2024-02-20.
const QDate kStart(2024, 1, 1);

// The number is padded to five digits (7 gives IT00007). The fill and the receipts both build
// their keys here, so a receipt line always finds its item.
QString itemNo(int i) { return QString("IT%1").arg(i, 5, 10, QChar('0')); }

// Sorts its own copy, so the caller's list keeps the order of the runs. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Items, partners and a ledger of `rows` rows (one a day per pair of item
// and warehouse, receipts and deliveries with their running balances).
// Returns the last date used.
QDate generate(db::Database &db, int rows)
{
    const QStringList whs{"W1", "W2"};
    const int pairs = kItems * int(whs.size());
    // Whole rows per pair, rounded down: 10000 rows over 4000 pairs gives 2 each, 8000 in all. The
    // floor of 1 gives each pair a movement even when fewer rows are asked for.
    const int perPair = std::max(1, rows / pairs);
    db::Transaction t(db);
    db.exec("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
            "VALUES ('GY01', '华东五金', '厂商', '正常')");
    db.exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '总仓'), ('W2', '门市仓')");
    db.exec("INSERT INTO UserTypeTable (UserTypeNo, UserTypeName) VALUES ('D1', '采购部')");
    db.exec("INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES ('D1', 'E01', '张三', '在职')");
    db.exec("INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('现金帐户', 1000000000)");
    {
        // :n stands twice in the statement, so one bind fills both the item's number and its name.
        db::Prepared item(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, "
                              "ItemUnitPrice, ItemService, EnabledFlag) VALUES (:n, :n, '个', '箱', 12, 10, '否', '正常')");
        for (int i = 0; i < kItems; ++i)
            item.bind("n", itemNo(i)).exec();
    }
    db::Prepared insert(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                            "MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                            "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                            "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) "
                            "VALUES (:d, :r, 1, :w, :i, :t, :c, '', :iq, :iu, :ip, :oq, :ou, :op, :bq, :bu, :bp, 0, :wd)");
    // Stock and cost get one row per pair, written after the pair's last movement, so they agree
    // with the final balance in its ledger.
    db::Prepared stock(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES (:w, :i, :q)");
    db::Prepared cost(db, "INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, "
                          "MonthAreaUnitPrice) VALUES (:i, :w, :a, :n, 0)");
    // Runs on across all pairs, so no two ledger rows share a RelationNo whatever their prefix.
    long serial = 0;
    QDate last = kStart;
    for (int p = 0; p < pairs; ++p) {
        // Neighbouring pairs share an item: p = 4 is W1 with IT00002, p = 5 is W2 with IT00002.
        const QString wh = whs[p % 2];
        const QString it = itemNo(p / 2);
        // Starts anew for each pair, as quantity and cost are carried per item and warehouse.
        db::proc::CostState s;
        double nearIn = 0;
        for (int k = 0; k < perPair; ++k) {
            const QDate day = kStart.addDays(k);
            last = std::max(last, day);
            // Goods come in while fewer than 100 are in stock. The first movement is thus a
            // receipt, and since a delivery takes at most 29, stock cannot go negative. Pair 0
            // receives 40, 47 and 54 to reach 141, then delivers 14 and is left with 127.
            const bool receipt = s.qty < 100;
            const double q = receipt ? 40 + (k * 7 + p) % 20 : 5 + (k * 3 + p) % 25;
            double iq = 0, iu = 0, ip = 0, oq = 0, ou = 0, op = 0;
            if (receipt) {
                iq = q;
                // Prices run from 8.0 to 11.9 in steps of 0.1, so the average cost keeps moving.
                // Dividing by 10.0 rather than 10 keeps the decimals.
                iu = 8 + ((k + p) % 40) / 10.0;
                ip = q * iu;
                s.receive(iq, ip);
                nearIn = iu;
            } else {
                oq = q;
                // A delivery is valued by the running cost, not by a price of its own; its unit
                // price is then derived from that amount. The quantity is at least 5, so the
                // division is defined.
                op = s.issue(oq).toDouble();
                ou = op / oq;
            }
            // Bound after receive or issue has changed the state, so the balance columns show the
            // stock after this movement.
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
    // The rows above already carry their running balances, so the compute date is set to the value
    // NothingStale gives.
    db.exec("UPDATE ComputeTable SET ComputeDate = :s", {{"s", db::proc::NothingStale()}});
    t.commit();
    // Run once the rows are committed, so the planner's statistics describe the full ledger and
    // the timed statements get realistic plans.
    db.exec("ANALYZE");
    return last;
}

// The lines of run `run`: 500 items, a fresh range each run.
QList<PurchaseLine> receiptLines(int run)
{
    QList<PurchaseLine> lines;
    for (int i = 0; i < kLines; ++i) {
        PurchaseLine l;
        l.itm = i + 1;
        // Run 0 takes items 0 to 499 and run 3 takes 1500 to 1999; run 4 wraps round to item 0
        // again.
        l.itemNo = itemNo((run * kLines + i) % kItems);
        l.unit = "个";
        // 10 at 9.5 is 95, and 13% tax on it is 12.35, together 107.35: the same figures
        // bareInserts writes as constants.
        l.quantity = 10;
        l.unitPrice = 9.5;
        l.rate = 13;
        lines << l;
    }
    return lines;
}

// The partner, user, department, warehouse and account are those generate inserted. The amount
// paid is left open, since it depends on the lines; the caller sets it.
PurchaseHeader receiptHeader(const QDate &date)
{
    PurchaseHeader h;
    h.date = date;
    h.endDate = date;
    h.customerNo = "GY01";
    h.userNo = "E01";
    h.dept = "D1";
    h.warehouseNo = "W1";
    h.paymentType = "现金";
    h.paymentAccount = "现金帐户";
    return h;
}

double bareInserts(db::Database &db, const QDate &date)
{
    QElapsedTimer timer;
    // Started before the transaction and the two prepares, so their cost counts towards (a).
    timer.start();
    db.begin();
    db::Prepared detail(db, "INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, "
                            "ItemUnitPrice, Discount, Rate, TaxPrice, ItemPrice, SpeakforNo, SpeakforItm, EstItm, "
                            "APQuantity, APNo, StockinDetailNote) VALUES (:A1, :A11, :A2, :A21, :A3, :A4, :A41, :A42, "
                            ":A43, :A5, :A6, :A61, :A62, :A63, :A64, :A7)");
    db::Prepared move(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                          "MoveCase, MoveNote, ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, "
                          "ItemMoveOutQuantity, ItemMoveOutUnitPrice, ItemMoveOutPrice, ItemMoveStocksQuantity, "
                          "ItemMoveStocksUnitPrice, ItemMoveStocksPrice, ItemMoveInTaxPrice, ItemMoveWorkDate) VALUES "
                          "(:A1, :A2, :A21, :A3, :A4, :A5, :A6, :A7, :A8, :A81, :A9, :A10, :A13, :A14, :A15, :A16, "
                          ":A17, :A18, :A19)");
    const QString d = date.toString("yyyy-MM-dd");
    for (int i = 0; i < kLines; ++i) {
        // Every value is a constant, so nothing is looked up or calculated. SpeakforItm is bound
        // as a null of type int, which keeps the parameter's type known.
        detail.bind("A1", "BASE")
            .bind("A11", i + 1)
            .bind("A2", itemNo(i))
            .bind("A21", "个")
            .bind("A3", 10.0)
            .bind("A4", 9.5)
            .bind("A41", 100.0)
            .bind("A42", 13.0)
            .bind("A43", 12.35)
            .bind("A5", 107.35)
            .bind("A6", "")
            .bind("A61", QVariant(QMetaType(QMetaType::Int)))
            .bind("A62", i + 1)
            .bind("A63", 10.0)
            .bind("A64", "")
            .bind("A7", "")
            .exec();
        // The stock balances go in as zeros: the baseline neither reads the ledger nor works out a
        // cost, which is the work (b) adds.
        move.bind("A1", d)
            .bind("A2", "BASE")
            .bind("A21", i + 1)
            .bind("A3", "W1")
            .bind("A4", itemNo(i))
            .bind("A5", "入库")
            .bind("A6", "采购入库")
            .bind("A7", "从厂商【华东五金】处购入商品")
            .bind("A8", 10.0)
            .bind("A81", 10.74)
            .bind("A9", 107.35)
            .bind("A10", 0.0)
            .bind("A13", 0.0)
            .bind("A14", 0.0)
            .bind("A15", 0.0)
            .bind("A16", 0.0)
            .bind("A17", 0.0)
            .bind("A18", 12.35)
            .bind("A19", d + " 15:00:00")
            .exec();
    }
    // Read before the rollback, so (a) contains neither a commit nor the undoing.
    const double ms = timer.nsecsElapsed() / 1e6;
    // Leaves the ledger as it was for (b) and lets the next round insert the same BASE rows again.
    db.rollback();
    return ms;
}

// Returns 0 when the figures were printed, 1 when something failed or the form did not reach 已审核,
// and 2 for wrong arguments.
int benchMain(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::useProgramSession(&login);  // the test users log in to the screens
    const QStringList args = app.arguments();
    if (args.size() < 2 || (args[1] != "sqlite" && args[1] != "pg")) {
        std::fprintf(stderr, "usage: bench_stockinsave sqlite|pg [ledger rows] [runs]\n");
        return 2;
    }
    qputenv("KELVO_TEST_ENGINE", args[1].toLatin1());
    // Text that is no number becomes 0, which generate raises to one row per pair.
    const int rows = args.size() > 2 ? args[2].toInt() : 200000;
    const int runs = args.size() > 3 ? qMax(1, args[3].toInt()) : 3;

    try {
        test::TestDatabase t;
        t.installAsAppDb();
        db::Database &db = t.db();
        QElapsedTimer fillTimer;
        fillTimer.start();
        // One day after the last movement, so the receipts go at the end of each item's ledger and
        // not in among older rows.
        const QDate date = generate(db, rows).addDays(1);
        const double fillS = fillTimer.elapsed() / 1000.0;
        {
            // Builds one row for the receipt's year with all twelve Month columns set to 1. Any
            // row of that year is deleted first, so there is just one.
            QString cols = "LockYear", vals = QString("'%1'").arg(date.year());
            for (int m = 1; m <= 12; ++m) {
                cols += QString(", Month_%1").arg(m);
                vals += ", 1";
            }
            db.exec("DELETE FROM LockTable WHERE LockYear = :y", {{"y", QString::number(date.year())}});
            db.exec("INSERT INTO LockTable (" + cols + ") VALUES (" + vals + ")");
        }
        test::TestUser user(db, "T01", "测试员");
        // The login comes before the loop because the save and audit options are taken from it.
        user.grant("FrmStockin", FormRights::all()).logIn(date);
        QTemporaryDir dir;
        // Points the program's folder at a temporary one, so files kept beside the program stay
        // out of the real folder. The path is given its closing slash here.
        login().ExePath = dir.path() + "/";
        ui::MessageRecorder messages;

        QList<double> bare, service, serviceSave, form, formSave, formAudit;
        // Counts receipts, not rounds: each round takes one range for (b) and the next for (c), so
        // the two do not touch the same items within a round.
        int run = 0;
        for (int r = 0; r < runs; ++r) {
            bare << bareInserts(db, date);

            // (b) the audit service over a stored receipt.
            const QList<PurchaseLine> lines = receiptLines(run++);
            const PurchaseSaveOptions so = PurchaseSaveOptions::fromLogin(login());
            PurchaseHeader h = receiptHeader(date);
            // Taken from the same lines and options as the save below, so the cash payment covers
            // the whole receipt.
            h.paymentPrice = purchaseTotals(lines, so).amount;
            QElapsedTimer e;
            e.start();
            const QString no = saveNewStockin(db, h, lines, {}, so);
            serviceSave << e.nsecsElapsed() / 1e6;
            // The audit is handed the row version its caller has seen, so it is read after the
            // save; the restart below keeps this query out of both timings.
            const QString seen = currentRowVersion(db, "StockinMasterTable", "StockinNo", no);
            e.restart();
            auditStockin(db, no, seen, std::nullopt, PurchaseAuditOptions::fromLogin(login()));
            service << e.nsecsElapsed() / 1e6;

            // (c) the form: lines typed (not timed), 保存 and 审核.
            purchase::TFrmStockin w;
            w.resize(1280, 720);
            w.show();
            // Lets the window handle its pending show events before a new receipt is begun.
            QCoreApplication::processEvents();
            w.AddButtonClick();
            w.Edit4->setFocus();  // the boxes are filled as records, not typed
            w.DBEditEh1->setRecord("GY01", "华东五金");
            w.DBEditEh2->setRecord("E01", "张三");
            w.DBEditEh3->setRecord("W1", "总仓");
            const QList<PurchaseLine> formLines = receiptLines(run++);
            w.AGrid->ensureRows(kLines);
            for (int i = 0; i < kLines; ++i) {
                const PurchaseLine &l = formLines[i];
                w.AGrid->setText(i, 1, l.itemNo);
                w.AGrid->setText(i, 9, l.unit);
                w.AGrid->setNumber(i, 10, l.quantity);
                w.AGrid->setNumber(i, 11, l.unitPrice);
                w.AGrid->setNumber(i, 12, 100);
                w.AGrid->setNumber(i, 13, l.rate);
                // Comes after the row's cells are set, since it works from their values.
                w.lines()->recalcRow(i);
            }
            // Told once for all the lines, and before 全付, which needs their total to pay in full.
            w.linesChanged(0);
            w.SpeedButton1Click();  // 全付
            w.Combobox3->setCurrentIndex(w.Combobox3->findText("现金帐户"));
            // Drops what filling the form may have reported, so that any message found afterwards
            // comes from 保存 or 审核.
            messages.clear();
            e.restart();
            w.SaveButton->trigger();
            // The clock is read but not restarted, so the next reading covers both steps and the
            // audit is the difference: 120 ms saved and 300 ms in total leave 180 ms.
            const double saved = e.nsecsElapsed() / 1e6;
            w.CheckButton->trigger();
            const double total = e.nsecsElapsed() / 1e6;
            // Silence alone proves nothing, as triggering a disabled action does nothing and says
            // nothing; the status must have changed too. One failed round ends the program before
            // any figure is printed.
            if (!messages.messages.isEmpty() || w.currentStatus() != "已审核") {
                std::fprintf(stderr, "the form did not save and audit: %s\n", qPrintable(messages.last()));
                return 1;
            }
            form << total;
            formSave << saved;
            formAudit << total - saved;
        }
        // Each median is taken on its own, so those of 保存 and 审核 need not add up to that of the
        // whole.
        const double a = median(bare), b = median(service), c = median(form);
        std::printf("%s, ledger of %d rows (filled in %.1f s), %d-line receipt, median of %d runs\n",
                    qPrintable(args[1]), rows, fillS, kLines, runs);
        std::printf("(a) bare inserts, 500 detail + 500 ledger rows  %9.1f ms\n", a);
        std::printf("(b) auditStockin with payment                   %9.1f ms   b/a %.1f\n", b, a > 0 ? b / a : 0);
        std::printf("    saveNewStockin of the receipt before it       %9.1f ms   /a %.2f\n", median(serviceSave),
                    a > 0 ? median(serviceSave) / a : 0);
        std::printf("(c) form: 保存 + 审核 with payment               %9.1f ms   c/b %.2f\n", c, b > 0 ? c / b : 0);
        std::printf("    of which 保存 %.1f ms, 审核 %.1f ms (审核 / b %.2f)\n", median(formSave), median(formAudit),
                    b > 0 ? median(formAudit) / b : 0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

// Stands outside the unnamed namespace: within it the function would have internal linkage and
// main could not reach it.
KELVO_BENCH_MAIN(bench_stockinsave)
