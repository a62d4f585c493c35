// KELVO_DB_TEST
// Amounts are exact decimals with four places: a few hundred generated
// deliveries and returns (quantities, prices with cents, discounts, 13 % and
// 17 % tax, money received at audit, a discount on the header) with partial
// receipts, advance write-offs and cancelled audits store every line, total,
// open amount and balance as the exact decimal computation in integers gives
// it; every amount column holds four places at most; an older database
// with residues in its amounts ends settled, and on PostgreSQL numeric.
#include "core/helpers.h"
#include "core/moneyposting.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "db/database.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <random>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

const QDate kDay(2026, 6, 10);

// Half away from zero: n / d for d > 0.
qint64 divRound(__int128 n, __int128 d)
{
    const __int128 q = (n < 0 ? -n : n) * 2 + d;
    const __int128 r = q / (2 * d);
    return qint64(n < 0 ? -r : r);
}

// An amount in cents as the stored double: the nearest double to the decimal.
double cents(qint64 c) { return double(c) / 100.0; }
// The same amount as money.
Money money(qint64 c) { return Money::fromUnits(c * (Money::kUnitsPerOne / 100)); }

// A line with quantity in hundredths, price in cents, discount in tenths of
// a per cent and a whole tax rate: tax and amount in cents, prices without
// tax: tax = R(q·p·d/100 · r/100), amount = R(q·p·d/100 + tax).
struct RefLine {
    qint64 q100, p100, d10, rate;
    qint64 tax = 0, amount = 0;
    void compute()
    {
        // q·p·d in units of 10^-2 · 10^-2 · 10^-1 = 10^-5; over 100 it is
        // the line's gross in 10^-5 cents.
        const __int128 gross = __int128(q100) * p100 * d10;
        tax = divRound(gross * rate, 10000000);
        amount = divRound(gross + __int128(tax) * 100000, 100000);
    }
};

struct RefDoc {
    bool isReturn = false;
    QString number;
    QList<RefLine> lines;
    qint64 free = 0, received = 0;
    qint64 total() const
    {
        qint64 t = 0;
        for (const RefLine &l : lines)
            t += l.amount;
        return t;
    }
    qint64 tax() const
    {
        qint64 t = 0;
        for (const RefLine &l : lines)
            t += l.tax;
        return t;
    }
};

// The columns that hold amounts, by table (the field dictionary's "Price"
// and "TotalPrice" fields).
QList<QPair<QString, QString>> amountColumns(db::Database &db)
{
    QList<QPair<QString, QString>> out;
    QSet<QString> amounts;
    QSqlQuery f = db.exec("SELECT FieldNo FROM DBFieldTable WHERE FieldType IN ('Price', 'TotalPrice')");
    while (f.next())
        amounts.insert(f.value(0).toString().toLower());
    for (const char *t : {"SalesMasterTable", "SalesDetailTable", "SalesBackoutMasterTable", "SalesBackoutDetailTable",
                          "ItemMoveTable", "CustomerAcceptTable", "AcceptMasterTable", "AcceptDetailTable",
                          "AcceptCXTable", "AccountTable", "MoneyMoveTable"})
        for (const QString &c : db.columns(t))
            if (amounts.contains(c.toLower()))
                out.append({QString(t), c});
    return out;
}

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addWarehouse(db, "W1", "主仓");
        for (int c = 1; c <= 3; ++c)
            test::addPartner(db, QString("C%1").arg(c), QString("客户%1").arg(c), "客户");
        test::addEmployee(db, "E1", "张三");
        QList<test::TestItem> items;
        for (int i = 1; i <= 6; ++i)
            items.append({QString("I%1").arg(i), "个", "箱", 12, false, 3});
        test::addItems(db, items);
        for (int i = 1; i <= 6; ++i)
            test::seedExec(db, "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', :i, 1000000)",
                    {{"i", QString("I%1").arg(i)}});
        test::addAccount(db, "现金", 0);
        test::openAllMonths(db, 2026);
    }

    SalesSaveOptions saveOptions() const
    {
        SalesSaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        o.quantityDecimals = 2;
        o.priceDecimals = 2;
        o.totalDecimals = 2;
        return o;
    }

    SalesAuditOptions auditOptions() const
    {
        SalesAuditOptions o;
        o.costType = 1;
        o.userNo = "U1";
        o.today = kDay;
        o.businessDate = kDay;
        return o;
    }

    QString save(const RefDoc &d, const QString &customer)
    {
        SalesHeader h;
        h.date = kDay;
        h.customerNo = customer;
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.paymentType = "现金";
        h.paymentAccount = d.received != 0 ? QString("现金") : QString();
        h.freePrice = Money::of(cents(d.free));
        h.paymentPrice = Money::of(cents(d.received));
        h.endDate = kDay.addDays(30);
        QList<SalesLine> lines;
        int itm = 0;
        for (const RefLine &l : d.lines) {
            SalesLine s;
            s.itm = ++itm;
            s.itemNo = QString("I%1").arg(1 + itm % 6);
            s.unit = "个";
            s.quantity = double(l.q100) / 100.0;
            s.unitPrice = cents(l.p100);
            s.discount = double(l.d10) / 10.0;
            s.rate = double(l.rate);
            lines.append(s);
        }
        return d.isReturn ? saveNewSalesBackout(db, h, lines, saveOptions())
                          : saveNewSales(db, h, lines, {}, saveOptions());
    }

    void audit(const RefDoc &d)
    {
        if (d.isReturn) {
            SalesReturnAuditOptions o;
            o.userNo = "U1";
            o.today = kDay;
            auditSalesBackout(db, d.number, currentRowVersion(db, "SalesBackoutMasterTable", "SalesBackoutNo", d.number),
                              o);
        }
        else
            auditSales(db, d.number, currentRowVersion(db, "SalesMasterTable", "SalesNo", d.number), false,
                       auditOptions());
    }
};

}  // namespace

class TestExactMoney : public QObject {
    Q_OBJECT
private slots:
    // The cases call the postings and document services in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    void generatedDocumentsAreExact()
    {
        Fixture f;
        db::Database &db = f.db;
        std::mt19937 rng(59);
        auto pick = [&rng](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
        const qint64 discounts[] = {1000, 955, 900, 880, 1000};

        struct Open {
            QString customer, number;
            qint64 payable, settled;
        };
        QMap<QString, Open> open;  // by source document
        QMap<QString, RefDoc> docs;
        qint64 cash = 0;           // the account, in cents
        int serial = 0;

        for (int n = 0; n < 240; ++n) {
            RefDoc d;
            d.isReturn = pick(0, 5) == 0;
            const QString customer = QString("C%1").arg(pick(1, 3));
            for (int k = 0, lines = int(pick(1, 4)); k < lines; ++k) {
                RefLine l;
                l.q100 = pick(0, 3) == 0 ? pick(1, 5000) : pick(1, 60) * 100;
                l.p100 = pick(1, 2000000);
                l.d10 = discounts[pick(0, 4)];
                l.rate = pick(0, 1) ? 13 : 17;
                l.compute();
                d.lines << l;
            }
            const qint64 total = d.total();
            if (!d.isReturn) {
                d.free = pick(0, 3) == 0 ? pick(0, total / 10) : 0;
                // Received at audit: nothing, part or all.
                const qint64 r = pick(0, 2);
                d.received = r == 0 ? 0 : r == 1 ? pick(1, total - d.free) : total - d.free;
            }
            runDocumentTransaction(db, [&] { d.number = f.save(d, customer); });
            runDocumentTransaction(db, [&] { f.audit(d); });
            const qint64 payable = d.isReturn ? -total : total - d.free;
            open.insert(d.number, {customer, d.number, payable, d.received});
            cash += d.received;
            docs.insert(d.number, d);

            // Now and then a receipt of money over open items of the
            // customer, each line taking part of what is open.
            if (pick(0, 2) == 0) {
                MoneyDocument m;
                m.number = QString("XSM%1").arg(++serial);
                m.date = kDay;
                m.customerNo = customer;
                m.type = "应收款";
                m.accountName = "现金";
                m.workUser = "U1";
                m.workDate = kDay;
                QList<MoneyDocumentLine> lines;
                qint64 sum = 0;
                for (auto it = open.begin(); it != open.end(); ++it) {
                    if (it->customer != customer || it->payable <= 0 || it->payable == it->settled)
                        continue;
                    const qint64 left = it->payable - it->settled;
                    const qint64 part = pick(0, 1) ? left : pick(1, left);
                    MoneyDocumentLine l;
                    l.appNo = it->number;
                    l.payable = money(it->payable);
                    l.settledBefore = money(it->settled);
                    l.openBefore = money(left);
                    l.amount = money(part);
                    lines << l;
                    it->settled += part;
                    sum += part;
                }
                if (!lines.isEmpty()) {
                    m.amount = m.linesTotal = money(sum);
                    runDocumentTransaction(db, [&] {
                        MoneyPosting p(db);
                        p.insertDocument(Side::Receivable, m);
                        for (const MoneyDocumentLine &l : lines)
                            p.insertLine(Side::Receivable, m, l);
                        JournalEntry e;
                        e.date = kDay;
                        e.moveCase = "客户收款";
                        e.appNo = m.number;
                        e.accountName = m.accountName;
                        e.amount = m.amount;
                        p.moneyIn(e);
                    });
                    cash += sum;
                }
            }
            // Now and then an advance receipt written off in two parts.
            if (pick(0, 5) == 0) {
                const qint64 amount = pick(2, 500000);
                const qint64 first = pick(1, amount - 1);
                const QString pre = QString("YS%1").arg(++serial);
                runDocumentTransaction(db, [&] {
                    MoneyPosting p(db);
                    MoneyDocument a;
                    a.number = pre;
                    a.date = kDay;
                    a.customerNo = customer;
                    a.type = "预收款";
                    a.accountName = "现金";
                    a.amount = a.linesTotal = money(amount);
                    p.insertDocument(Side::Receivable, a);
                    for (const qint64 part : {first, amount - first}) {
                        MoneyDocument w = a;
                        w.number = QString("YZ%1").arg(++serial);
                        w.type = "预收转应收";
                        w.amount = w.linesTotal = money(part);
                        p.insertDocument(Side::Receivable, w);
                        p.writeOff(Side::Receivable, w.number, pre, money(part));
                    }
                });
                QVERIFY(MoneyPosting(db).prepaymentLeft(Side::Receivable, pre) == Money());
                QCOMPARE(db.scalar("SELECT NoAcceptPrice FROM AcceptCXView WHERE AcceptNo = :n", {{"n", pre}}).toDouble(),
                         0.0);
            }
            // Now and then a delivery without receipts is cancelled.
            if (pick(0, 9) == 0 && !d.isReturn && d.received == 0 && open[d.number].settled == 0) {
                runDocumentTransaction(db, [&] { cancelAuditSales(db, d.number, f.auditOptions()); });
                open.remove(d.number);
                docs.remove(d.number);
            }
        }
        QVERIFY(docs.size() > 150);

        // Every line and total as computed in integers.
        int lines = 0;
        for (const RefDoc &d : std::as_const(docs)) {
            const QString master = d.isReturn ? "SalesBackoutMasterTable" : "SalesMasterTable";
            const QString prefix = d.isReturn ? "SalesBackout" : "Sales";
            QSqlQuery m = db.exec(QString("SELECT %1TotalPrice, %1TotalTaxPrice FROM %2 WHERE %1No = :n").arg(prefix, master),
                                  {{"n", d.number}});
            QVERIFY(m.next());
            QVERIFY2(m.value(0).toDouble() == cents(d.total()),
                     qPrintable(d.number + ": " + m.value(0).toString() + " / " + QString::number(d.total())));
            QVERIFY2(m.value(1).toDouble() == cents(d.tax()), qPrintable(d.number + ": " + m.value(1).toString()));
            QSqlQuery l = db.exec(QString("SELECT TaxPrice, %1Price FROM %1DetailTable WHERE %1No = :n ORDER BY Itm")
                                      .arg(prefix),
                                  {{"n", d.number}});
            for (const RefLine &r : d.lines) {
                QVERIFY(l.next());
                QVERIFY2(l.value(0).toDouble() == cents(r.tax) && l.value(1).toDouble() == cents(r.amount),
                         qPrintable(QString("%1: %2 %3 / %4 %5")
                                        .arg(d.number, l.value(0).toString(), l.value(1).toString())
                                        .arg(r.tax)
                                        .arg(r.amount)));
                ++lines;
            }
        }
        QVERIFY(lines > 300);

        // Every open item: payable, settled and open exactly; one paid to
        // the cent is open by exactly 0.
        int settled = 0;
        for (const Open &o : std::as_const(open)) {
            QSqlQuery q = db.exec("SELECT CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice "
                                  "FROM CustomerAcceptTable WHERE CustomerAcceptNo = :n",
                                  {{"n", o.number}});
            QVERIFY(q.next());
            QVERIFY2(q.value(0).toDouble() == cents(o.payable) && q.value(1).toDouble() == cents(o.settled) &&
                         q.value(2).toDouble() == cents(o.payable - o.settled),
                     qPrintable(QString("%1: %2 %3 %4 / %5 %6")
                                    .arg(o.number, q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                                    .arg(o.payable)
                                    .arg(o.settled)));
            if (o.payable > 0 && o.payable == o.settled)
                ++settled;
        }
        QVERIFY(settled > 20);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable WHERE CustomerAcceptNoPrice = 0 "
                           "AND CustomerAcceptPrice > 0")
                     .toInt(),
                 settled);

        // Totals of the customers and the account, exactly.
        for (int c = 1; c <= 3; ++c) {
            const QString customer = QString("C%1").arg(c);
            qint64 due = 0;
            for (const Open &o : std::as_const(open))
                if (o.customer == customer)
                    due += o.payable - o.settled;
            QVERIFY2(db.scalar(db.ddl("SELECT $MSUM(CustomerAcceptNoPrice) FROM CustomerAcceptTable WHERE CustomerNo = :c"),
                               {{"c", customer}})
                             .toDouble() == cents(due),
                     qPrintable(customer));
        }
        QVERIFY(db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'").toDouble() == cents(cash));
        QVERIFY(db.scalar(db.ddl("SELECT $MSUM(CASE WHEN MoneyMoveType = '增' THEN MoneyMovePrice ELSE -MoneyMovePrice END) "
                                 "FROM MoneyMoveTable WHERE AccountName = '现金'"))
                    .toDouble() == cents(cash));

        // Every amount the postings stored (ledger and costs included) has
        // four places at most.
        for (const auto &[table, column] : amountColumns(db))
            QVERIFY2(db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 <> ROUND(%2, 4)").arg(table, column)).toInt() == 0,
                     qPrintable(table + "." + column));
    }

    // The exact sum: 0.1 seven times is 0.7, and less 0.7 it is 0; NULLs
    // are left out, no row gives NULL.
    void exactSumOfAmounts()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        for (int i = 0; i < 7; ++i)
            test::seedExec(db, "INSERT INTO MoneyMoveTable (MoneyMoveType, AccountName, MoneyMovePrice) VALUES ('增', 'A', 0.1)");
        test::seedExec(db, "INSERT INTO MoneyMoveTable (MoneyMoveType, AccountName, MoneyMovePrice) VALUES ('减', 'A', NULL)");
        test::seedExec(db, "INSERT INTO MoneyMoveTable (MoneyMoveType, AccountName, MoneyMovePrice) VALUES ('减', 'A', -0.7)");
        QVERIFY(db.scalar(db.ddl("SELECT $MSUM(MoneyMovePrice) FROM MoneyMoveTable WHERE MoneyMovePrice > 0")).toDouble() == 0.7);
        QVERIFY(db.scalar(db.ddl("SELECT $MSUM(MoneyMovePrice) FROM MoneyMoveTable")).toDouble() == 0.0);
        QVERIFY(db.scalar(db.ddl("SELECT $MSUM(MoneyMovePrice) FROM MoneyMoveTable WHERE AccountName = 'B'")).isNull());
        // Large amounts keep their cents.
        test::seedExec(db, "INSERT INTO MoneyMoveTable (MoneyMoveType, AccountName, MoneyMovePrice) VALUES ('增', 'L', 234881.3), "
                "('增', 'L', 142898400.51), ('增', 'L', 0.0001)");
        QVERIFY(db.scalar(db.ddl("SELECT $MSUM(MoneyMovePrice) FROM MoneyMoveTable WHERE AccountName = 'L'")).toDouble() ==
                143133281.8101);
    }

    // A database of the step before exact amounts, with residues of binary
    // floating point in its amounts: the upgrade leaves every amount at four
    // places, residues at 0, and on PostgreSQL the columns numeric.
    void olderAmountsAreSettledOnUpgrade()
    {
        test::TestDatabase t(true, 32);
        db::Database &db = t.db();
        const double residue = 0.3 - 0.1 - 0.2;
        test::seedExec(db, "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesTotalPrice, SalesTotalTaxPrice, SalesFreePrice) "
                "VALUES ('XC1', '2026-06-10', :t, :x, :f)",
                {{"t", 0.1 + 0.2}, {"x", 234881.295}, {"f", residue}});
        test::seedExec(db, "INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, "
                "ItemMoveInQuantity, ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveStocksQuantity, "
                "ItemMoveStocksUnitPrice, ItemMoveStocksPrice) VALUES ('2026-06-10', 'RK1', 1, 'W1', 'A', '入库', "
                "3, :u, :p, 3, :u, :p)",
                {{"u", 1.0 / 3.0}, {"p", 0.1 + 0.2 + 0.7}});
        test::seedExec(db, "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerAcceptPrice, "
                "CustomerAcceptOkPrice, CustomerAcceptNoPrice) VALUES ('C1', 'XC1', 0.3, :ok, :no)",
                {{"ok", 0.1 + 0.2}, {"no", residue}});
        // A total that was let through as not finite before numbers were
        // refused where they are typed.
        test::seedExec(db, "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesTotalPrice) VALUES ('XC2', '2026-06-10', :t)",
                {{"t", std::numeric_limits<double>::infinity()}});
        db::schema::upgrade(db);

        QSqlQuery m = db.exec("SELECT SalesTotalPrice, SalesTotalTaxPrice, SalesFreePrice FROM SalesMasterTable "
                              "WHERE SalesNo = 'XC1'");
        QVERIFY(m.next());
        QVERIFY(m.value(0).toDouble() == 0.3);
        QVERIFY(m.value(1).toDouble() == 234881.295);
        QVERIFY(m.value(2).toDouble() == 0.0);
        QSqlQuery l = db.exec("SELECT ItemMoveInUnitPrice, ItemMoveInPrice, ItemMoveStocksPrice FROM ItemMoveTable");
        QVERIFY(l.next());
        QVERIFY(l.value(0).toDouble() == 1.0 / 3.0);  // a unit cost stays floating
        QVERIFY(l.value(1).toDouble() == 1.0);
        QVERIFY(l.value(2).toDouble() == 1.0);
        QVERIFY(db.scalar("SELECT CustomerAcceptNoPrice FROM CustomerAcceptTable").toDouble() == 0.0);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable WHERE CustomerAcceptNoPrice <> 0").toInt(), 0);
        // PostgreSQL holds no infinite amount: the upgrade leaves it empty
        // (SQLite keeps what the file holds).
        const QVariant infinite = db.scalar("SELECT SalesTotalPrice FROM SalesMasterTable WHERE SalesNo = 'XC2'");
        QVERIFY(db.isPostgres() ? infinite.isNull() : std::isinf(infinite.toDouble()));
        if (db.isPostgres()) {
            const auto type = [&](const QString &table, const QString &column) {
                return db
                    .scalar("SELECT data_type || ',' || COALESCE(numeric_precision, 0) || ',' || COALESCE(numeric_scale, 0) "
                            "FROM information_schema.columns WHERE table_name = lower(:t) AND column_name = lower(:c)",
                            {{"t", table}, {"c", column}})
                    .toString();
            };
            QCOMPARE(type("SalesMasterTable", "SalesTotalPrice"), QString("numeric,19,4"));
            QCOMPARE(type("ItemMoveTable", "ItemMoveStocksPrice"), QString("numeric,1000,4"));  // computed from unit costs
            QCOMPARE(type("AccountTable", "AccountBalance"), QString("numeric,19,4"));
            QCOMPARE(type("ItemMoveTable", "ItemMoveInUnitPrice"), QString("double precision,53,0"));
            QCOMPARE(type("SalesDetailTable", "SalesQuantity"), QString("double precision,53,0"));
            QCOMPARE(type("SalesDetailTable", "Discount"), QString("double precision,53,0"));
            // Every amount column of the field dictionary.
            QCOMPARE(db.scalar("SELECT COUNT(*) FROM information_schema.columns c JOIN DBFieldTable f "
                               "ON lower(f.FieldNo) = c.column_name WHERE f.FieldType IN ('Price', 'TotalPrice') "
                               "AND c.table_schema = current_schema() AND c.data_type = 'double precision' "
                               "AND c.table_name LIKE '%table'")
                         .toInt(),
                     0);
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestExactMoney)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_exactmoney.moc"
