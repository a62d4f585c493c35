// KELVO_DB_TEST
// Payments and receipts of money: each type on both sides, a change that
// moves to another account, deletion restoring everything, the sign rule,
// 自动分配, write-offs and the refusals a second workstation meets.
#include "core/loginstate.h"
#include "core/moneydocs.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "fixtures.h"
#include "sidetype.h"
#include "report/defaulttemplates.h"
#include "report/reportdata.h"
#include "report/reportengine.h"
#include "report/reporttemplate.h"
#include "testdb.h"
#include "waits.h"

#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;


namespace {

const QDate kDay(2026, 6, 10);

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    Side side;

    explicit Fixture(Side side) : side(side)
    {
        test::grantAllRights(db, "U1");
        test::addPartner(db, "P1", "甲公司", "客户/厂商");
        test::addPartner(db, "P2", "乙公司", "客户/厂商");
        test::addEmployee(db, "E1", "张三");
        test::addAccount(db, "A", 1000);
        test::addAccount(db, "B", 1000);
        const test::SeedWrites seed(db);  // the open items as earlier documents left them
        runDocumentTransaction(db, [&] {
            MoneyPosting m(db);
            for (const auto &[no, total] : QList<std::pair<QString, double>>{{"I1", 300}, {"I2", -50}, {"I3", 100}}) {
                OpenItem item;
                item.customerNo = "P1";
                item.date = kDay;
                item.summary = "货款";
                item.number = no;
                item.total = Money::of(total);
                m.insertOpenItem(side, item);
            }
        });
    }
    QString itemTable() const { return side == Side::Payable ? "CustomerPaymentTable" : "CustomerAcceptTable"; }
    QString itemKey() const { return side == Side::Payable ? "CustomerPaymentNo" : "CustomerAcceptNo"; }
    QString master() const { return side == Side::Payable ? "DueMasterTable" : "AcceptMasterTable"; }
    QString key() const { return side == Side::Payable ? "DueNo" : "AcceptNo"; }
    double open(const QString &item)
    {
        return db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n")
                             .arg(side == Side::Payable ? "CustomerPaymentNoPrice" : "CustomerAcceptNoPrice", itemTable(),
                                  itemKey()),
                         {{"n", item}})
            .toDouble();
    }
    double balance(const QString &account)
    {
        return db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = :a", {{"a", account}}).toDouble();
    }
    // An open item of the partner's, as an earlier document left it.
    void addItem(const QString &no, Money total, const QString &partner = "P1")
    {
        const test::SeedWrites seed(db);
        runDocumentTransaction(db, [&] {
            OpenItem item;
            item.customerNo = partner;
            item.date = kDay;
            item.summary = "货款";
            item.number = no;
            item.total = total;
            MoneyPosting(db).insertOpenItem(side, item);
        });
    }
    // A line on an item as the screen loads it, paying `amount`.
    MoneyDocumentLine line(const QString &item, double amount)
    {
        MoneyDocumentLine l;
        l.appNo = item;
        l.appDate = kDay;
        l.openBefore = Money::of(open(item));
        l.total = l.payable = l.openBefore;
        l.amount = Money::of(amount);
        return l;
    }
    MoneyDocument doc(int type, double amount, const QString &account = "A", const QString &partner = "P1")
    {
        MoneyDocument d;
        d.date = kDay;
        d.person = "E1";
        d.customerNo = partner;
        d.type = moneyDocumentTypes(side)[type];
        d.accountName = account;
        d.paymentType = "现金";
        d.amount = Money::of(amount);
        return d;
    }
    static MoneySaveOptions options()
    {
        MoneySaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return o;
    }
    QString save(const MoneyDocument &d, const QList<MoneyDocumentLine> &lines, const QList<WriteOffEntry> &w = {},
                 const QString &seen = {})
    {
        return saveMoneyDocument(db, side, d, lines, w, seen, options());
    }
    QString version(const QString &no) { return currentRowVersion(db, master(), key(), no); }
    QStringList all()
    {
        return test::tablesRows(db, {itemTable(), "AccountTable", "MoneyMoveTable", master(),
                                     side == Side::Payable ? "DueDetailTable" : "AcceptDetailTable",
                                     side == Side::Payable ? "CXTable" : "AcceptCXTable"});
    }
    QStringList journal()
    {
        return test::queryRows(db, "SELECT MoneyMoveType, MoneyMoveCase, AccountName, MoneyMovePrice, MoneyMoveNote "
                                   "FROM MoneyMoveTable ORDER BY MoneyMoveAppNo");
    }
    QString refusal(const std::function<void()> &work)
    {
        try {
            work();
        } catch (const PostingRefused &e) {
            return QString(e.what());
        } catch (const db::DbError &e) {
            return e.message();
        }
        return {};
    }
};

}  // namespace

class TestMoneyDocs : public QObject {
    Q_OBJECT

private slots:

    // Each type on both sides, then its deletion restores every table.
    void types_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("balance");  // of account A after the save
        QTest::addColumn<QString>("journal");
        QTest::addColumn<QString>("opens");  // I1, I2 after the save
        QTest::newRow("应付款") << Side::Payable << 0 << 750.0 << "减|采购付款|A|250.00|支付厂商【P1 甲公司】货款" << "0|0";
        QTest::newRow("预付款") << Side::Payable << 1 << 500.0 << "减|预付款|A|500.00|支付厂商【P1 甲公司】预付款" << "300|-50";
        QTest::newRow("预付转应付款") << Side::Payable << 2 << 500.0 << "" << "0|0";
        QTest::newRow("费用冲销") << Side::Payable << 3 << 1000.0 << "" << "0|0";
        QTest::newRow("应收款") << Side::Receivable << 0 << 1250.0 << "增|客户收款|A|250.00|收取客户【P1 甲公司】货款" << "0|0";
        QTest::newRow("预收款") << Side::Receivable << 1 << 1500.0 << "增|预收款|A|500.00|收取客户【P1 甲公司】预收款" << "300|-50";
        QTest::newRow("预收转应收") << Side::Receivable << 2 << 1500.0 << "" << "0|0";
        QTest::newRow("冲销费用") << Side::Receivable << 3 << 1000.0 << "" << "0|0";
    }
    void types()
    {
        QFETCH(Side, side);
        QFETCH(int, type);
        QFETCH(double, balance);
        QFETCH(QString, journal);
        QFETCH(QString, opens);
        Fixture f(side);
        QString prepayment;
        if (type == 2)  // a prepayment of 500 to write 250 of off
            prepayment = f.save(f.doc(1, 500), {});
        const QStringList before = f.all();
        const QList<MoneyDocumentLine> lines{f.line("I1", 300), f.line("I2", -50)};
        const double amount = type == 1 ? 500 : 250;
        const QString no = f.save(f.doc(type, amount), type == 1 ? QList<MoneyDocumentLine>() : lines,
                                  type == 2 ? QList<WriteOffEntry>{{prepayment, Money::of(250)}} : QList<WriteOffEntry>{});
        QVERIFY(no.startsWith(side == Side::Payable ? "FK" : "XS"));
        QCOMPARE(f.balance("A"), balance);
        QCOMPARE(QString("%1|%2").arg(f.open("I1")).arg(f.open("I2")), opens);
        QStringList rows = f.journal();
        if (type == 2)
            rows.removeFirst();  // the prepayment's own
        QCOMPARE(rows, journal.isEmpty() ? QStringList() : QStringList{journal});
        QCOMPARE(test::queryRows(f.db, QString("SELECT %1 FROM %2 WHERE %3 = :n")
                                           .arg(side == Side::Payable ? "DueTotPrice" : "AcceptTotPrice", f.master(), f.key()),
                                 {{"n", no}}),
                 QStringList({type == 1 ? "0.00" : "250.00"}));
        if (type == 2) {
            QCOMPARE(MoneyPosting(f.db).prepaymentLeft(side, prepayment), Money::of(250));
            // Consumed: the prepayment can be neither changed nor deleted.
            const QString what = side == Side::Payable ? "预付款" : "预收款";
            const QString doc = side == Side::Payable ? "付款单" : "收款单";
            QCOMPARE(f.refusal([&] { deleteMoneyDocument(f.db, side, prepayment, f.version(prepayment)); }),
                     QString("当前%1已被单号为【%2】的%3所冲销,您无法进行删除作业！").arg(what, no, doc));
            MoneyDocument change = f.doc(1, 400);
            change.number = prepayment;
            QCOMPARE(f.refusal([&] { f.save(change, {}, {}, f.version(prepayment)); }),
                     QString("当前%1已被单号为【%2】的%3所冲销,您无法进行修改作业！").arg(what, no, doc));
        }
        deleteMoneyDocument(f.db, side, no, f.version(no));
        QCOMPARE(f.all(), before);
    }

    // A change of 250 on account A to 200 on account B: A gets its 250
    // back, B gives 200, one journal row; the items are settled anew.
    void changeToAnotherAccount()
    {
        Fixture f(Side::Payable);
        const QString no = f.save(f.doc(0, 250), {f.line("I1", 300), f.line("I2", -50)});
        MoneyDocumentLine l1 = f.line("I1", 250);
        l1.openBefore = Money::of(300);  // as the screen shows it while changing: open plus this payment's
        MoneyDocumentLine l2 = f.line("I2", -50);
        l2.openBefore = Money::of(-50);
        MoneyDocument d = f.doc(0, 200, "B");
        d.number = no;
        QCOMPARE(f.save(d, {l1, l2}, {}, f.version(no)), no);
        QCOMPARE(f.balance("A"), 1000.0);
        QCOMPARE(f.balance("B"), 800.0);
        QCOMPARE(f.journal(), QStringList({"减|采购付款|B|200.00|支付厂商【P1 甲公司】货款"}));
        QCOMPARE(f.open("I1"), 50.0);
        QCOMPARE(f.open("I2"), 0.0);
        // The row version moved on: a stale second change is refused.
        const QString old = f.version(no);
        f.save(d, {l1, l2}, {}, old);
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, f.save(d, {l1, l2}, {}, old));
    }

    // The sign rule on an open 100 and on a return's open −50.
    void signRule_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal");
        for (double a : {100.0, 40.0, 0.0})
            QTest::addRow("100 by %g", a) << "I3" << a << "";
        QTest::newRow("100 by 100.01") << "I3" << 100.01 << "本次收款金额不可大于未收金额！";
        // Never against the item: nothing taken back from what is owed,
        // nothing paid further on a return.
        QTest::newRow("100 by -10") << "I3" << -10.0 << "本次收款不可小于零，请您重新录入。";
        QTest::newRow("100 by -0.01") << "I3" << -0.01 << "本次收款不可小于零，请您重新录入。";
        for (double a : {-50.0, -20.0, 0.0})
            QTest::addRow("-50 by %g", a) << "I2" << a << "";
        QTest::newRow("-50 by 30") << "I2" << 30.0 << "本次收款不可大于零，请您重新录入。";
        QTest::newRow("-50 by -60") << "I2" << -60.0 << "本次收款金额不可小于未收金额！";
    }
    void signRule()
    {
        QFETCH(QString, item);
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        Fixture f(Side::Receivable);
        const double open = f.open(item);
        QCOMPARE(f.refusal([&] { f.save(f.doc(3, amount), {f.line(item, amount)}); }), refusal);
        QCOMPARE(f.open(item), refusal.isEmpty() ? open - amount : open);
    }

    // Write-offs add up to the amount exactly, at any size: large sums are
    // accepted to the cent and leave their prepayments at exactly 0; a sum
    // a cent short is refused and writes nothing.
    void writeOffSums_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QStringList>("prepayments");
        QTest::addColumn<QStringList>("writeOffs");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        const QStringList near2e10{"18210568302.30", "0.21", "0.87"};
        // Next to the bound of amounts (100,000,000,000), which no amount passes.
        const QStringList nearBound{"99999999999.52", "0.15", "0.18"};
        for (Side side : {Side::Payable, Side::Receivable}) {
            const char *name = side == Side::Payable ? "payable" : "receivable";
            QTest::addRow("%s: three parts near 2e10", name) << side << near2e10 << near2e10 << "18210568303.38" << true;
            QTest::addRow("%s: three parts near the bound", name) << side << nearBound << nearBound << "99999999999.85" << true;
            QTest::addRow("%s: a cent short near the bound", name)
                << side << nearBound << QStringList{"99999999999.52", "0.15", "0.17"} << "99999999999.85" << false;
            QTest::addRow("%s: a cent over", name)
                << side << QStringList{"0.10", "0.20"} << QStringList{"0.10", "0.20"} << "0.29" << false;
        }
    }
    void writeOffSums()
    {
        QFETCH(Side, side);
        QFETCH(QStringList, prepayments);
        QFETCH(QStringList, writeOffs);
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        Fixture f(side);
        const auto money = [](const QString &text) { return *Money::parse(text); };
        QList<WriteOffEntry> entries;
        for (int i = 0; i < prepayments.size(); ++i) {
            MoneyDocument p = f.doc(1, 0);
            p.amount = money(prepayments[i]);
            entries.append({f.save(p, {}), money(writeOffs[i])});
        }
        // An item the write-off settles whole: its line gives the amount.
        f.addItem("W1", money(amount));
        const QStringList before = f.all();
        MoneyDocument d = f.doc(2, 0);
        d.amount = money(amount);
        MoneyDocumentLine l = f.line("W1", 0);
        l.amount = money(amount);
        const QString refusal = f.refusal([&] { f.save(d, {l}, entries); });
        if (!accepted) {
            QCOMPARE(refusal, side == Side::Payable ? QString("预付冲销合计需等于付款金额！") : QString("预收冲销合计需等于收款金额！"));
            QCOMPARE(f.all(), before);
            return;
        }
        QCOMPARE(refusal, QString());
        for (const WriteOffEntry &e : entries)
            QCOMPARE(MoneyPosting(f.db).prepaymentLeft(side, e.prepaymentNo), Money());
        QCOMPARE(test::queryRows(f.db, QString("SELECT %1 FROM %2 WHERE %1 <> 0 AND %3 NOT IN (SELECT YFNo FROM %4)")
                                           .arg(side == Side::Payable ? "DuePrice" : "AcceptPrice", f.master(), f.key(),
                                                side == Side::Payable ? "CXTable" : "AcceptCXTable")),
                 QStringList{amount});
    }

    void allocate_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("open");
        QTest::addColumn<QList<double>>("lines");
        QTest::newRow("fits") << 120.0 << QList<double>{100, 50, 30} << QList<double>{100, 20, 0};
        QTest::newRow("return first") << 120.0 << QList<double>{-50, 100, 80} << QList<double>{-50, 100, 70};
        QTest::newRow("more than open") << 160.0 << QList<double>{100, -30, 50} << QList<double>{100, -30, 50};
        QTest::newRow("nothing") << 0.0 << QList<double>{100, 50} << QList<double>{0, 0};
        // Cents are taken exactly: what is left after a line is the exact
        // difference, so the last share is the cents left, not a residue.
        QTest::newRow("0.30 over 0.10 and 0.20") << 0.30 << QList<double>{0.10, 0.20, 5} << QList<double>{0.10, 0.20, 0};
        QTest::newRow("0.70 over seven 0.10")
            << 0.70 << QList<double>{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 1} << QList<double>{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0};
        QTest::newRow("10.20 over 10.30 less a return of 0.10")
            << 10.20 << QList<double>{-0.10, 10.30, 3} << QList<double>{-0.10, 10.30, 0};
    }
    void allocate()
    {
        QFETCH(double, amount);
        QFETCH(QList<double>, open);
        QFETCH(QList<double>, lines);
        QList<Money> openMoney;
        for (double o : open)
            openMoney << Money::of(o);
        const QList<Money> shares = allocateAmount(Money::of(amount), openMoney);
        QCOMPARE(shares.size(), lines.size());
        for (int i = 0; i < shares.size(); ++i)  // exactly, not nearly
            QVERIFY2(shares[i] == Money::of(lines[i]), qPrintable(QString("%1: %2").arg(i).arg(shares[i].toString(4))));
    }

    // Refusals inside the transaction, each leaving every table as it was.
    void refusals()
    {
        Fixture f(Side::Payable);
        const QString prepayment = f.save(f.doc(1, 500), {});
        // An item paid elsewhere after the lines were loaded, past what the
        // line pays: what is open now and what was typed are named.
        MoneyDocumentLine stale = f.line("I1", 100);
        test::seedExec(f.db, "UPDATE CustomerPaymentTable SET CustomerPaymentNoPrice = 60, CustomerPaymentOkPrice = 240 "
                  "WHERE CustomerPaymentNo = 'I1'");
        const QStringList paidElsewhere = f.all();
        QCOMPARE(f.refusal([&] { f.save(f.doc(0, 100), {stale}); }),
                 QString("此单款项可能被其它用户支付，本次付款金额不可大于未付金额！\n现未付金额【60.00】，本次付款金额【100.00】。"));
        try {
            f.save(f.doc(0, 100), {f.line("I3", 0), stale});
            QFAIL("saved on a stale line");
        } catch (const LineRefused &e) {
            QCOMPARE(e.itm(), 2);
            QCOMPARE(e.column(), 9);
        }
        // An item that is gone.
        QCOMPARE(f.refusal([&] { f.save(f.doc(0, 5), {MoneyDocumentLine{"GONE", kDay, {}, Money::of(5), {}, Money::of(5), {}, Money::of(5), Money::of(5), {}}}); }),
                 QString("此单款项可能被其它用户支付，本次付款金额不可大于未付金额！"));
        // An account that is not there.
        QCOMPARE(f.refusal([&] { f.save(f.doc(3, 10, "NOPE"), {f.line("I3", 10)}); }),
                 QString("您必需选择一个有效的付款帐号。"));
        // Write-offs: the sum is the amount, of this partner's prepayments, not below 0.
        QCOMPARE(f.refusal([&] { f.save(f.doc(2, 100), {f.line("I3", 100)}, {{prepayment, Money::of(90)}}); }),
                 QString("预付冲销合计需等于付款金额！"));
        f.addItem("J1", Money::of(100), "P2");  // the other partner's, to write off against
        const QStringList withJ1 = f.all();
        QCOMPARE(f.refusal([&] { f.save(f.doc(2, 100, "A", "P2"), {f.line("J1", 100)}, {{prepayment, Money::of(100)}}); }),
                 QString("编号为【%1】的单据不是当前厂商的预付款，您无法进行预付冲销作业！").arg(prepayment));
        QCOMPARE(f.refusal([&] { f.save(f.doc(2, 0), {f.line("I3", 0)}, {{prepayment, Money::of(10)}, {prepayment, Money::of(-10)}}); }),
                 QString("本次冲销不可小于零！"));
        QCOMPARE(f.all(), withJ1);
    }

    // Every type but the prepayment takes its amount from its lines: with
    // no lines, or lines that give another amount, it is refused before
    // anything is written, whatever the amount's sign.
    void amountFromLines_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QList<double>>("lines");  // on I1, I2, I3 in turn
        QTest::addColumn<bool>("noLines");         // refused for its lines missing, else for the sum
        for (const Side side : {Side::Payable, Side::Receivable}) {
            const char *s = side == Side::Payable ? "payment" : "receipt";
            for (const int type : {0, 2, 3}) {
                // (No lines give 0: an amount is said to differ first.)
                QTest::addRow("%s %d, no lines, -5", s, type) << side << type << -5.0 << QList<double>{} << false;
                QTest::addRow("%s %d, no lines, 0", s, type) << side << type << 0.0 << QList<double>{} << true;
                QTest::addRow("%s %d, no lines, 5", s, type) << side << type << 5.0 << QList<double>{} << false;
                QTest::addRow("%s %d, lines give 100, 99.99", s, type) << side << type << 99.99 << QList<double>{100} << false;
                QTest::addRow("%s %d, lines give 250, -250", s, type) << side << type << -250.0 << QList<double>{300, -50} << false;
            }
        }
    }
    void amountFromLines()
    {
        QFETCH(Side, side);
        QFETCH(int, type);
        QFETCH(double, amount);
        QFETCH(QList<double>, lines);
        QFETCH(bool, noLines);
        Fixture f(side);
        const QString prepayment = f.save(f.doc(1, 500), {});
        const QStringList before = f.all();
        QList<MoneyDocumentLine> ls;
        const char *items[] = {"I1", "I2", "I3"};
        for (int i = 0; i < lines.size(); ++i)
            ls << f.line(items[i], lines[i]);
        const QList<WriteOffEntry> entries =
            type == 2 && amount != 0 ? QList<WriteOffEntry>{{prepayment, Money::of(amount)}} : QList<WriteOffEntry>{};
        const bool pay = side == Side::Payable;
        QCOMPARE(f.refusal([&] { f.save(f.doc(type, amount), ls, entries); }),
                 noLines ? QString(pay ? "当付款类型不为预付款时，必需有付款明细！" : "当收款类型不为预收款时，必需有收款明细！")
                         : QString(pay ? "当付款类型不为预付款时，付款金额需等于本次付款合计！"
                                       : "当收款类型不为预收款时，收款金额需等于本次付款合计！"));
        QCOMPARE(f.all(), before);
    }

    // Two workstations: both write off 300 of one advance of 500 (the
    // second is refused and leaves nothing); both delete one receipt (the
    // second is refused, balances moved once).
    void secondWorkstation()
    {
        Fixture f(Side::Receivable);
        const QString advance = f.save(f.doc(1, 500), {});
        std::unique_ptr<db::Database> other = f.t.connectAgain();
        f.addItem("I4", Money::of(300));
        const QString first = f.save(f.doc(2, 300), {f.line("I1", 300)}, {{advance, Money::of(300)}});
        const QStringList afterFirst = f.all();
        const MoneyDocumentLine l = f.line("I4", 300);
        QCOMPARE(f.refusal([&] {
                     saveMoneyDocument(*other, Side::Receivable, f.doc(2, 300), {l}, {{advance, Money::of(300)}}, {},
                                       Fixture::options());
                 }),
                 QString("编号为【%1】的单据已被其它用户冲销,您无法进行预收冲销作业！").arg(advance));
        QCOMPARE(f.all(), afterFirst);

        const QString seen = f.version(first);
        deleteMoneyDocument(*other, Side::Receivable, first, seen);
        QVERIFY_THROWS_EXCEPTION(RowVersionConflict, deleteMoneyDocument(f.db, Side::Receivable, first, seen));
        QCOMPARE(f.open("I1"), 300.0);
        QCOMPARE(f.balance("A"), 1500.0);
        QCOMPARE(MoneyPosting(f.db).prepaymentLeft(Side::Receivable, advance), Money::of(500));
    }

    // Two workstations settle one item, each from what its screen read,
    // in generated orders and splits of a generated open amount at two and
    // four places. What the model below says is open when a save comes is
    // what bounds it: all of it goes through at the first save, more is
    // refused naming what is open and what was typed, and nothing is ever
    // settled past the item's total. A refused screen reads the item anew
    // and its clerk types what is open now when that is less.
    void workstationsSettleWhatIsOpenNow()
    {
        const int cases = qEnvironmentVariableIntValue("KELVO_SETTLE_CASES") > 0
                              ? qEnvironmentVariableIntValue("KELVO_SETTLE_CASES") : 40;
        const quint32 base = qEnvironmentVariableIsSet("KELVO_SETTLE_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KELVO_SETTLE_SEED")) : 20261216u;
        for (const Side side : {Side::Receivable, Side::Payable}) {
            Fixture f(side);
            std::unique_ptr<db::Database> other = f.t.connectAgain();
            db::Database *const stations[2] = {&f.db, other.get()};
            const bool pay = side == Side::Payable;
            // The amounts as a clerk reads them, written apart from the
            // program's own: whole units of a ten-thousandth, two places
            // at least, trailing zeros past them dropped.
            auto shown = [](qint64 units) {
                const qint64 a = units < 0 ? -units : units;
                QString frac = QString::number(a % 10000).rightJustified(4, '0');
                while (frac.size() > 2 && frac.endsWith('0'))
                    frac.chop(1);
                return QString("%1%2.%3").arg(units < 0 ? "-" : "").arg(a / 10000).arg(frac);
            };
            for (int c = 0; c < cases; ++c) {
                const quint32 seed = base + quint32(c) + (pay ? 100000u : 0u);
                QRandomGenerator rng(seed);
                const int places = rng.bounded(2) ? 2 : 4;
                const qint64 step = places == 2 ? 100 : 1;
                const qint64 total = step * (1 + rng.bounded(1000000));
                const QString item = QString("G%1").arg(seed);
                f.addItem(item, Money::fromUnits(total));
                qint64 open = total;  // the model
                struct Screen {
                    bool loaded = false;
                    qint64 seen = 0, typed = 0;
                } screens[2];
                QStringList story;
                auto typeOn = [&](Screen &s, qint64 seen, qint64 wish) {
                    s.loaded = seen > 0;
                    s.seen = seen;
                    s.typed = wish;
                };
                for (int event = 0; event < 8; ++event) {
                    const int w = rng.bounded(2);
                    Screen &s = screens[w];
                    if (!s.loaded) {
                        // All that is open, a part of it, or a step more.
                        const int how = rng.bounded(4);
                        const qint64 wish = how == 0 ? open + step
                                            : how == 1 ? step * (1 + rng.bounded(int(std::max<qint64>(open / step, 1))))
                                                       : open;
                        typeOn(s, open, wish);
                        if (s.loaded)
                            story << QString("%1 reads %2, types %3").arg(w).arg(shown(open), shown(wish));
                        continue;
                    }
                    MoneyDocument d = f.doc(0, 0);
                    d.amount = Money::fromUnits(s.typed);
                    MoneyDocumentLine l;
                    l.appNo = item;
                    l.appDate = kDay;
                    l.total = l.payable = Money::fromUnits(total);
                    l.openBefore = Money::fromUnits(s.seen);
                    l.amount = Money::fromUnits(s.typed);
                    const QString got = f.refusal([&] {
                        saveMoneyDocument(*stations[w], side, d, {l}, {}, {}, Fixture::options());
                    });
                    QString want;
                    if (s.typed > s.seen)
                        want = pay ? "本次付款金额不可大于未付金额！" : "本次收款金额不可大于未收金额！";
                    else if (s.typed > open)
                        want = QString(pay ? "此单款项可能被其它用户支付，本次付款金额不可大于未付金额！\n现未付金额【%1】，本次付款金额【%2】。"
                                           : "此单款项可能被其它用户收取，本次收款金额不可大于未收金额！\n现未收金额【%1】，本次收款金额【%2】。")
                                   .arg(shown(open), shown(s.typed));
                    story << QString("%1 saves %2: %3").arg(w).arg(shown(s.typed), got.isEmpty() ? "stored" : got);
                    const QString where = QString("seed %1 (%2 places)\n  %3").arg(seed).arg(places).arg(story.join("\n  "));
                    QVERIFY2(got == want, qPrintable(where + "\n  expected: " + (want.isEmpty() ? "stored" : want)));
                    if (want.isEmpty()) {
                        open -= s.typed;
                        s.loaded = false;
                    } else {
                        // The screen reads the item anew; what was typed
                        // stays unless more than is open now.
                        typeOn(s, open, std::min(s.typed, open));
                    }
                    QVERIFY2(Money::of(f.open(item)) == Money::fromUnits(open), qPrintable(where));
                    QVERIFY2(open >= 0, qPrintable(where));
                }
            }
        }
    }

    // A receipt draws its number once its open items are locked: while it
    // waits for an item that another workstation holds, an advance of the
    // same series goes through, and the receipt takes the next serial.
    void aReceiptWaitingForAnItemHoldsNoNumber()
    {
        Fixture f(Side::Receivable);
        if (!f.t.isPostgres())
            QSKIP("SQLite has one writer at a time: the whole file is the lock");
        const MoneyDocumentLine l = f.line("I1", 300);
        auto holder = f.t.connectAgain();
        holder->begin();
        holder->exec("SELECT CustomerAcceptNo FROM CustomerAcceptTable WHERE CustomerAcceptNo = 'I1'" +
                     holder->forUpdate());
        QString waited, waitedError;
        std::function<std::unique_ptr<db::Database>()> opener = f.db.anotherOpener();
        QThread *waiter = QThread::create([&] {
            try {
                auto db = opener();
                waited = saveMoneyDocument(*db, Side::Receivable, f.doc(0, 300), {l}, {}, {}, Fixture::options());
            } catch (const db::DbError &e) {
                waitedError = e.message();
            }
        });
        waiter->start();
        QVERIFY(test::waitUntilWaitingForLock(f.db));
        // A wait for the series here would end at the lock timeout (below
        // the connection's answer bound).
        f.db.exec("SET lock_timeout = 10000");
        QString advance;
        try {
            advance = f.save(f.doc(1, 100), {});
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        f.db.exec("SET lock_timeout = 0");
        QVERIFY(waiter->isRunning());
        holder->rollback();
        QVERIFY(waiter->wait(test::kWorkWaitMs));
        delete waiter;
        QCOMPARE(waitedError, QString());
        QVERIFY2(advance.endsWith("001"), qPrintable(advance));
        QCOMPARE(waited, advance.chopped(1) + "2");
        QCOMPARE(f.open("I1"), 0.0);
        QCOMPARE(f.balance("A"), 1400.0);
    }

    // The shipped templates print a saved document from its report view.
    void shippedTemplates_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("view");
        QTest::newRow("付款单") << Side::Payable << "付款单" << "RDue";
        QTest::newRow("收款单") << Side::Receivable << "收款单" << "RAccept";
    }
    void shippedTemplates()
    {
        QFETCH(Side, side);
        QFETCH(QString, group);
        QFETCH(QString, view);
        Fixture f(side);
        const QString no = f.save(f.doc(0, 250), {f.line("I1", 300), f.line("I2", -50)});
        const QByteArray xml = f.db.scalar("SELECT ReportFileName FROM ReportTable WHERE ReportType = :g AND ReportName = :n",
                                           {{"g", group}, {"n", report::defaultTemplateName()}})
                                   .toByteArray();
        const report::ReportTemplate tmpl = report::ReportTemplate::fromXml(xml);
        // Laid out by hand as a document, not the automatic form.
        QVERIFY(tmpl.autoLayout == report::AutoLayout::None);
        QSqlQuery q = f.db.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = :n").arg(view, f.key()), {{"n", no}});
        report::ReportData data = report::ReportData::fromQuery(q, &f.db);
        data.loadCaptions(f.db);
        QCOMPARE(data.rowCount(), 2);
        report::ReportEngine e(tmpl, data);
        e.prepare();
        QString text;
        for (const report::PageText &p : e.pageTexts(0))
            text += p.text + QLatin1Char('\n');
        QVERIFY2(text.contains(no) && text.contains("I1") && text.contains("I2"), qPrintable(text));
    }

    // Opening amounts: written on the business date, replaced, removed by
    // 0, and frozen on both sides once either is partly settled.
    void openingBalances()
    {
        Fixture f(Side::Payable);
        const QDate business(2026, 1, 5);
        auto openings = [&] {
            return test::queryRows(f.db, "SELECT 'P', CustomerPaymentDate, CustomerPaymentSummary, CustomerPaymentNoPrice "
                                         "FROM CustomerPaymentTable WHERE CustomerPaymentNo = '00000000000' UNION ALL "
                                         "SELECT 'A', CustomerAcceptDate, CustomerAcceptSummary, CustomerAcceptNoPrice "
                                         "FROM CustomerAcceptTable WHERE CustomerAcceptNo = '00000000000' ORDER BY 1");
        };
        setOpeningBalances(f.db, "P1", Money::of(120), Money::of(-30), business);
        QCOMPARE(openings(), QStringList({"A|2026-01-05|期初应收款|-30.00", "P|2026-01-05|期初应付款|120.00"}));
        setOpeningBalances(f.db, "P1", Money::of(80), Money::of(0), business);
        QCOMPARE(openings(), QStringList({"P|2026-01-05|期初应付款|80.00"}));
        setOpeningBalances(f.db, "P1", Money::of(0), Money::of(0), business);
        QCOMPARE(openings(), QStringList());

        setOpeningBalances(f.db, "P1", Money::of(100), Money::of(50), business);
        f.save(f.doc(0, 40), {f.line("00000000000", 40)});
        const QStringList paid = openings();
        QCOMPARE(f.refusal([&] { setOpeningBalances(f.db, "P1", Money::of(100), Money::of(70), business); }),
                 QString("初始应付资料已有付款记录您无法进行更改！"));
        QCOMPARE(openings(), paid);
    }
};

KELVO_TEST_GUILESS_MAIN(TestMoneyDocs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneydocs.moc"
