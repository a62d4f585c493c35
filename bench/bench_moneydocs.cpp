// Payments and receipts of money at scale: saving then deleting a payment
// of type 应付款 and a receipt of type 应收款 of `lines` lines (default
// 1,000), each line settling an open item of its own, through the save
// service; beside inserting as many detail lines and updating as many open
// items with plain prepared statements in one transaction. And the payment
// and receipt screens (offscreen) loading the partner's open items into
// their grid, beside the bare select of the same rows.
//
//   bench_moneydocs [sqlite|pg] [lines, default 1000]
//
// PostgreSQL is reached as the tests reach it (KELVO_PG_HOST, KELVO_PG_PORT,
// KELVO_PG_USER; scripts/test.sh shows how to start a private server).
#include "benchmain.h"
#include "platform/session.h"
#include "core/moneydocs.h"
#include "core/rowversion.h"
#include "db/prepared.h"
#include "finance/frmaccept.h"
#include "finance/frmdue.h"
#include "fixtures.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace { namespace KELVO_BENCH_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

const QDate kDay(2026, 6, 10);

QString itemNo(int i) { return QString("D%1").arg(i, 7, 10, QChar('0')); }

void fill(db::Database &db, int lines)
{
    test::addPartner(db, "P1", "甲公司", "客户/厂商");
    test::addEmployee(db, "E1", "张三");
    test::addAccount(db, "现金", 1000000);
    db::Transaction t(db);
    MoneyPosting money(db);
    for (Side side : {Side::Payable, Side::Receivable})
        for (int i = 0; i < lines; ++i) {
            OpenItem item;
            item.customerNo = "P1";
            item.date = kDay;
            item.number = itemNo(i);
            item.total = Money::of(100 + i % 50);
            money.insertOpenItem(side, item);
        }
    t.commit();
}

double ms(QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e6; }

// The service: save, then delete; returns both times.
std::pair<double, double> service(db::Database &db, Side side, int lines)
{
    MoneyDocument doc;
    doc.date = kDay;
    doc.person = "E1";
    doc.customerNo = "P1";
    doc.type = moneyDocumentTypes(side)[0];
    doc.accountName = "现金";
    QList<MoneyDocumentLine> rows;
    for (int i = 0; i < lines; ++i) {
        MoneyDocumentLine l;
        l.appNo = itemNo(i);
        l.appDate = kDay;
        l.total = l.payable = l.openBefore = Money::of(100 + i % 50);
        l.amount = Money::of(10);
        doc.amount += l.amount;
        rows << l;
    }
    MoneySaveOptions o;
    o.userNo = "U1";
    o.today = kDay;
    QElapsedTimer timer;
    timer.start();
    const QString no = saveMoneyDocument(db, side, doc, rows, {}, {}, o);
    const double save = ms(timer);
    const QString seen = currentRowVersion(db, side == Side::Payable ? "DueMasterTable" : "AcceptMasterTable",
                                           side == Side::Payable ? "DueNo" : "AcceptNo", no);
    timer.restart();
    deleteMoneyDocument(db, side, no, seen);
    return {save, ms(timer)};
}

// The bare work: the detail lines inserted and the open items updated with
// prepared statements in one transaction, rolled back.
double bare(db::Database &db, Side side, int lines)
{
    const bool pay = side == Side::Payable;
    QElapsedTimer timer;
    timer.start();
    db.begin();
    db::Prepared insert(db, pay ? "INSERT INTO DueDetailTable (DueNo, AppNo, AppDate, DueSummary, DueAllPrice, DueFreePrice, "
                                  "DuePrice, DueOkPrice, DueNoPrice, DueDetailPrice, DueNote) VALUES ('BARE', :a, :d, '', "
                                  ":t, 0, :t2, 0, :o, :x, '')"
                                : "INSERT INTO AcceptDetailTable (AcceptNo, AppNo, AppDate, AcceptSummary, AcceptAllPrice, "
                                  "AcceptFreePrice, AcceptPrice, AcceptOKPrice, AcceptNoPrice, AcceptDetailPrice, "
                                  "AcceptNote) VALUES ('BARE', :a, :d, '', :t, 0, :t2, 0, :o, :x, '')");
    db::Prepared update(db, pay ? "UPDATE CustomerPaymentTable SET CustomerPaymentOkPrice = CustomerPaymentOkPrice + :x, "
                                  "CustomerPaymentNoPrice = CustomerPaymentNoPrice - :y WHERE CustomerPaymentNo = :a AND "
                                  "CustomerNo = 'P1'"
                                : "UPDATE CustomerAcceptTable SET CustomerAcceptOkPrice = CustomerAcceptOkPrice + :x, "
                                  "CustomerAcceptNoPrice = CustomerAcceptNoPrice - :y WHERE CustomerAcceptNo = :a AND "
                                  "CustomerNo = 'P1'");
    for (int i = 0; i < lines; ++i) {
        insert.bind("a", itemNo(i))
            .bind("d", kDay.toString("yyyy-MM-dd"))
            .bind("t", 100.0)
            .bind("t2", 100.0)
            .bind("o", 100.0)
            .bind("x", 10.0)
            .exec();
        update.bind("x", 10.0).bind("y", 10.0).bind("a", itemNo(i)).exec();
    }
    const double t = ms(timer);
    db.rollback();
    return t;
}

// The open items loaded into the screen's grid, and the bare select of
// the same rows (every column read); medians of three.
std::pair<double, double> gridLoad(db::Database &db, Side side)
{
    const bool pay = side == Side::Payable;
    std::unique_ptr<finance::MoneyDocumentForm> w;
    if (pay)
        w = std::make_unique<finance::TFrmDue>(nullptr, &db);
    else
        w = std::make_unique<finance::TFrmAccept>(nullptr, &db);
    w->resize(1280, 720);
    w->show();
    QCoreApplication::processEvents();
    w->AddButtonClick();
    w->DBEditEh2->setRecord("P1", "甲公司");
    QList<double> screen, bare;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        w->loadOpenItems();
        QCoreApplication::processEvents();
        screen << ms(timer);
        timer.restart();
        QSqlQuery q = db.exec(pay ? "SELECT * FROM CustomerPaymentTable WHERE CustomerNo = 'P1' AND "
                                    "CustomerPaymentNoPrice <> 0 ORDER BY CustomerPaymentNo"
                                  : "SELECT * FROM CustomerAcceptTable WHERE CustomerNo = 'P1' AND "
                                    "CustomerAcceptNoPrice <> 0 ORDER BY CustomerAcceptNo");
        int cells = 0;
        while (q.next())
            for (int c = 0; c < q.record().count(); ++c)
                cells += q.value(c).toString().size();
        bare << ms(timer);
    }
    std::sort(screen.begin(), screen.end());
    std::sort(bare.begin(), bare.end());
    return {screen[1], bare[1]};
}

int benchMain(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::useProgramSession(&login);  // the test users log in to the screens
    login().reset();
    const QString engine = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("sqlite");
    const int lines = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    qputenv("KELVO_TEST_ENGINE", engine == "pg" ? "pg" : "sqlite");
    try {
        test::TestDatabase t;
        db::Database &db = t.db();
        // The tool's user, who saves directly through the core: every right.
        test::grantAllRights(db, "U1");
        fill(db, lines);
        test::openAllMonths(db, 2026);
        for (Side side : {Side::Payable, Side::Receivable}) {
            const char *name = side == Side::Payable ? "payment" : "receipt";
            bare(db, side, lines);  // warms the caches
            QList<double> b, s, d;
            for (int run = 0; run < 3; ++run) {
                b << bare(db, side, lines);
                const auto [save, del] = service(db, side, lines);
                s << save;
                d << del;
            }
            std::sort(b.begin(), b.end());
            std::sort(s.begin(), s.end());
            std::sort(d.begin(), d.end());
            printf("%s: bare %d line inserts and item updates %8.1f ms; save %8.1f ms (%.1f×), delete %8.1f ms (%.1f×)\n",
                   name, lines, b[1], s[1], s[1] / b[1], d[1], d[1] / b[1]);
        }
        // The screens' user: every right on both forms.
        test::TestUser user(db, "T01", "测试员");
        user.grant("FrmDue", FormRights::all()).grant("FrmAccept", FormRights::all()).logIn(kDay);
        QTemporaryDir dir;
        login().ExePath = dir.path() + "/";
        for (Side side : {Side::Payable, Side::Receivable}) {
            const auto [screen, bareSelect] = gridLoad(db, side);
            printf("%s screen: %d open items into the grid %8.1f ms, bare select %6.1f ms (%.1f×)\n",
                   side == Side::Payable ? "payment" : "receipt", lines, screen, bareSelect, screen / bareSelect);
        }
    } catch (const db::DbError &e) {
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_moneydocs)
