// KELVO_DB_TEST
// Employee advances and repayments: balances, journal and repaid amounts
// after each save, change and delete; cash and expense-claim repayments and
// the switch between them; the refusals; and what a second workstation
// meets (a repayment of an advance repaid meanwhile, an advance changed
// after a repayment, a document changed or deleted twice).
#include "core/advancedocs.h"
#include "core/loginstate.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

const QDate kDay(2026, 6, 10);

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();

    Fixture()
    {
        test::grantAllRights(db, "U1");
        test::addAccount(db, "A", 1000);
        test::addAccount(db, "B", 1000);
        test::seedExec(db, "INSERT INTO UserTypeTable (UserTypeNo, UserTypeName) VALUES ('D1', '财务部')");
        test::seedExec(db, "INSERT INTO UserTable (UserNo, UserName, UserTypeNo, EnabledFlag) VALUES ('E1', '张三', 'D1', '在职')");
    }
    static MoneySaveOptions options()
    {
        MoneySaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return o;
    }
    double balance(const QString &account)
    {
        return db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = :a", {{"a", account}}).toDouble();
    }
    double repaid(const QString &advance)
    {
        return db.scalar("SELECT JZOkPrice FROM JZTable WHERE JZNo = :n", {{"n", advance}}).toDouble();
    }
    QStringList journal(const QString &no)
    {
        return test::queryRows(db, "SELECT MoneyMoveType, MoneyMoveCase, AccountName, MoneyMovePrice, MoneyMoveNote "
                                   "FROM MoneyMoveTable WHERE MoneyMoveAppNo = :n", {{"n", no}});
    }
    QString version(const QString &table, const QString &key, const QString &no)
    {
        return currentRowVersion(db, table, key, no);
    }
    QString advance(double amount, const QString &account = "A", const QString &number = {}, const QString &seen = {},
                    db::Database *on = nullptr)
    {
        Advance a;
        a.number = number;
        a.date = kDay;
        a.person = "E1";
        a.dept = "D1";
        a.accountName = account;
        a.amount = Money::of(amount);
        a.purpose = "出差";
        a.dueDate = kDay.addDays(30);
        return saveAdvance(on ? *on : db, a, seen, options());
    }
    Repayment repayment(const QString &state, const QString &account = "A")
    {
        Repayment r;
        r.date = kDay;
        r.person = "E1";
        r.dept = "D1";
        r.state = state;
        r.accountName = account;
        r.summary = "还款";
        return r;
    }
    // A line as the screen fills it: the advance's open amount now.
    RepaymentLine line(const QString &advanceNo, double amount)
    {
        RepaymentLine l;
        l.advanceNo = advanceNo;
        l.openShown = Money::of(
            db.scalar("SELECT JZPrice - JZOkPrice FROM JZTable WHERE JZNo = :n", {{"n", advanceNo}}).toDouble());
        l.amount = Money::of(amount);
        return l;
    }
    QString save(const Repayment &r, const QList<RepaymentLine> &lines, const QList<RepaymentExpense> &expenses = {},
                 const QString &seen = {}, db::Database *on = nullptr)
    {
        return saveRepayment(on ? *on : db, r, lines, expenses, seen, options());
    }
    QString hkVersion(const QString &no) { return version("HKMasterTable", "HKNo", no); }
    QString jzVersion(const QString &no) { return version("JZTable", "JZNo", no); }
    QStringList all()
    {
        return test::tablesRows(db, {"AccountTable", "MoneyMoveTable", "JZTable", "HKMasterTable", "HKDetailTable1",
                                     "HKDetailTable2"});
    }
};

RepaymentExpense expense(const QString &type, double amount)
{
    RepaymentExpense e;
    e.moneyType = type;
    e.amount = Money::of(amount);
    e.invoiceType = "普通发票";
    return e;
}

}  // namespace

class TestAdvanceDocs : public QObject {
    Q_OBJECT

private slots:
    // Amounts are kept at the firm's amount places as the company options
    // hold them when the save runs: an advance's amount, a repayment's
    // lines and expense lines, each rounded half away from zero, the
    // repayment's amount their exact sum; the balance moves by what is
    // shown. An amount kept at 0, beyond money at those places, or expense
    // lines that no longer add up to the lines are refused and nothing is
    // written.
    void amountsAreKeptAtTheFirmsPlaces_data()
    {
        QTest::addColumn<int>("work");  // 0 advance, 1 cash repayment, 2 repayment by expense claim
        QTest::addColumn<int>("places");
        QTest::addColumn<QStringList>("typed");     // the amount or the lines (decimal texts)
        QTest::addColumn<QStringList>("expenses");  // a claim's expense lines
        QTest::addColumn<QString>("kept");          // "lines|total|balance of A", or the refusal
        const QStringList thirds{"0.33335", "0.33335", "0.33335"};
        QTest::newRow("advance: a third at two places") << 0 << 2 << QStringList{"0.33335"} << QStringList{}
                                                        << "0.3300|0.3300|999.6700";
        QTest::newRow("advance: five places at four") << 0 << 4 << QStringList{"227.26005"} << QStringList{}
                                                      << "227.2601|227.2601|772.7399";
        QTest::newRow("advance: kept at 0") << 0 << 2 << QStringList{"0.004"} << QStringList{}
                                            << advanceNotAbove0Text();
        QTest::newRow("advance: the largest amount rounded up")
            << 0 << 0 << QStringList{Money::fromUnits(Money::kMaxUnits).toString(4)} << QStringList{}
            << advanceAmountRangeText();
        for (int work : {1, 2}) {
            const char *n = work == 1 ? "cash repayment" : "claim";
            QTest::addRow("%s: three thirds at two places", n)
                << work << 2 << thirds << thirds << "0.3300 0.3300 0.3300|0.9900|" + QString(work == 1 ? "997.9900" : "997.0000");
            QTest::addRow("%s: five places at four", n)
                << work << 4 << QStringList{"0.12345", "0.00005", "0.10005"} << QStringList{"0.2237"}
                << "0.1235 0.0001 0.1001|0.2237|" + QString(work == 1 ? "997.2237" : "997.0000");
        }
        QTest::newRow("claim: expenses that add up only as typed")
            << 2 << 2 << QStringList{"0.01"} << QStringList{"0.005", "0.005"} << claimDiffersText();
        QTest::newRow("claim: expenses that add up only as kept")
            << 2 << 2 << QStringList{"0.33335"} << QStringList{"0.334"} << "0.3300|0.3300|997.0000";
    }
    void amountsAreKeptAtTheFirmsPlaces()
    {
        QFETCH(int, work);
        QFETCH(int, places);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, expenses);
        QFETCH(QString, kept);
        Fixture f;
        test::seedExec(f.db, "UPDATE CompanyTable SET Price = :p", {{"p", places}});
        auto money = [](const QString &text) { return *Money::parse(text); };
        const bool refused = !kept.front().isDigit();
        // A repayment settles three advances of 1.00 out of A.
        QStringList advances;
        if (work != 0)
            for (int i = 0; i < 3; ++i)
                advances << f.advance(1);
        const QStringList before = f.all();
        QString no;
        const auto act = [&] {
            if (work == 0) {
                Advance a;
                a.date = kDay;
                a.person = "E1";
                a.dept = "D1";
                a.accountName = "A";
                a.amount = money(typed.first());
                a.dueDate = kDay;
                no = saveAdvance(f.db, a, {}, Fixture::options());
                return;
            }
            QList<RepaymentLine> lines;
            for (int i = 0; i < typed.size(); ++i) {
                RepaymentLine l = f.line(advances[i], 0);
                l.amount = money(typed[i]);
                lines << l;
            }
            QList<RepaymentExpense> claimed;
            for (const QString &e : expenses) {
                RepaymentExpense x = expense("交通费", 0);
                x.amount = money(e);
                claimed << x;
            }
            no = f.save(f.repayment(work == 1 ? repaymentCash() : repaymentClaim()), lines,
                        work == 2 ? claimed : QList<RepaymentExpense>{});
        };
        if (refused) {
            QCOMPARE(test::refusal(act), kept);
            QCOMPARE(f.all(), before);
            return;
        }
        act();
        const QStringList want = kept.split('|');
        const QString balance =
            test::queryRows(f.db, "SELECT AccountBalance FROM AccountTable WHERE AccountName = 'A'", {}, 4).join(' ');
        if (work == 0) {
            QCOMPARE(test::queryRows(f.db, "SELECT JZPrice FROM JZTable WHERE JZNo = :n", {{"n", no}}, 4).join(' '), want[0]);
            QCOMPARE(test::queryRows(f.db, "SELECT MoneyMovePrice FROM MoneyMoveTable WHERE MoneyMoveAppNo = :n", {{"n", no}}, 4),
                     QStringList{want[1]});
            QCOMPARE(balance, want[2]);
            return;
        }
        QCOMPARE(test::queryRows(f.db, "SELECT HKDetailPrice FROM HKDetailTable1 ORDER BY Itm", {}, 4).join(' '), want[0]);
        QCOMPARE(test::queryRows(f.db, "SELECT HKPrice FROM HKMasterTable", {}, 4), QStringList{want[1]});
        // What each advance is repaid by is its line as kept.
        QCOMPARE(test::queryRows(f.db, "SELECT JZOkPrice FROM JZTable WHERE JZOkPrice <> 0 ORDER BY JZNo", {}, 4).join(' '),
                 want[0]);
        if (work == 1)
            QCOMPARE(test::queryRows(f.db, "SELECT MoneyMovePrice FROM MoneyMoveTable WHERE MoneyMoveAppNo = :n", {{"n", no}}, 4),
                     QStringList{want[1]});
        else
            QCOMPARE(test::queryRows(f.db, "SELECT $MSUM(HKDetailPrice1) FROM HKDetailTable2", {}, 4), QStringList{want[1]});
        QCOMPARE(balance, want[2]);
    }

    // 800 out of A, changed to 600 out of B: A whole again, one journal row
    // for B; deleting gives B its 600 back and leaves no row.
    void advanceChangedToAnotherAccount()
    {
        Fixture f;
        const QString no = f.advance(800);
        QVERIFY(no.startsWith("JZ"));
        QCOMPARE(f.balance("A"), 200.0);
        QCOMPARE(f.journal(no), QStringList{"减|员工借支|A|800.00|员工【张三】借支，用途【出差】"});
        QCOMPARE(test::queryRows(f.db, "SELECT JZPerson, JZDept, JZAccountName, JZPrice, JZOkPrice, JZWorkPerson "
                                       "FROM JZTable WHERE JZNo = :n", {{"n", no}}),
                 QStringList{"E1|D1|A|800.00|0.00|U1"});

        QCOMPARE(f.advance(600, "B", no, f.jzVersion(no)), no);
        QCOMPARE(f.balance("A"), 1000.0);
        QCOMPARE(f.balance("B"), 400.0);
        QCOMPARE(f.journal(no), QStringList{"减|员工借支|B|600.00|员工【张三】借支，用途【出差】"});

        deleteAdvance(f.db, no, f.jzVersion(no));
        QCOMPARE(f.balance("B"), 1000.0);
        QCOMPARE(f.journal(no), QStringList());
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM JZTable").toInt(), 0);
    }

    // With 300 repaid the advance may not go below 300; 300 itself is kept.
    void advanceNotBelowRepaid()
    {
        Fixture f;
        const QString no = f.advance(800);
        f.save(f.repayment(repaymentCash()), {f.line(no, 300)});
        QCOMPARE(test::refusal([&] { f.advance(200, "A", no, f.jzVersion(no)); }), advanceBelowRepaidText());
        QCOMPARE(f.balance("A"), 500.0);  // 1000 - 800 + 300
        f.advance(300, "A", no, f.jzVersion(no));
        QCOMPARE(f.repaid(no), 300.0);
        QCOMPARE(f.balance("A"), 1000.0);  // 1000 - 300 + 300
    }

    // Two advances of 300 and 200; 300 + 200 lowered to 300 + 50 in cash:
    // 350 into A, one journal row, two lines, the second advance open 150.
    // Lowering the first line to 100 moves its repaid amount in the same
    // transaction; deleting takes everything back.
    void cashRepayment()
    {
        Fixture f;
        const QString j1 = f.advance(300);
        const QString j2 = f.advance(200);
        const QStringList before = f.all();
        const QString no = f.save(f.repayment(repaymentCash()), {f.line(j1, 300), f.line(j2, 50)});
        QVERIFY(no.startsWith("HK"));
        QCOMPARE(f.balance("A"), 850.0);  // 1000 - 500 + 350
        QCOMPARE(f.journal(no), QStringList{"增|现金还款|A|350.00|员工【E1 张三】现金还款，摘要【还款】"});
        QCOMPARE(test::queryRows(f.db, "SELECT Itm, JKNo, HKDetailPrice FROM HKDetailTable1 ORDER BY Itm"),
                 (QStringList{"1|" + j1 + "|300.00", "2|" + j2 + "|50.00"}));
        QCOMPARE(test::queryRows(f.db, "SELECT HKState, HKAccountName, HKPrice, HKWorkPerson FROM HKMasterTable"),
                 QStringList{"现金|A|350.00|U1"});
        QCOMPARE(f.repaid(j1), 300.0);
        QCOMPARE(f.repaid(j2), 50.0);
        QCOMPARE(test::queryRows(f.db, "SELECT JZNo, JZPrice - JZOkPrice FROM JZTable WHERE JZPrice > JZOkPrice"),
                 QStringList{j2 + "|150.00"});

        // The change sees each advance open as before this repayment.
        QList<RepaymentLine> lines{f.line(j1, 100), f.line(j2, 50)};
        lines[0].openShown += Money::of(300);
        lines[1].openShown += Money::of(50);
        Repayment r = f.repayment(repaymentCash());
        r.number = no;
        QCOMPARE(f.save(r, lines, {}, f.hkVersion(no)), no);
        QCOMPARE(f.repaid(j1), 100.0);
        QCOMPARE(f.repaid(j2), 50.0);
        QCOMPARE(f.balance("A"), 650.0);
        QCOMPARE(f.journal(no), QStringList{"增|现金还款|A|150.00|员工【E1 张三】现金还款，摘要【还款】"});

        deleteRepayment(f.db, no, f.hkVersion(no));
        QCOMPARE(test::rowChanges(before, f.all()), QStringList());
    }

    // A claim moves no money and keeps its expense lines; 现金 ↔ 报销 takes
    // back and posts exactly what each mode posts.
    void claimAndSwitch()
    {
        Fixture f;
        const QString j1 = f.advance(350);
        QCOMPARE(test::refusal([&] {
                     f.save(f.repayment(repaymentClaim()), {f.line(j1, 350)}, {expense("差旅费", 349.99)});
                 }),
                 claimDiffersText());
        QCOMPARE(f.repaid(j1), 0.0);
        const QString no = f.save(f.repayment(repaymentClaim()), {f.line(j1, 350)},
                                  {expense("差旅费", 300), expense("招待费", 50)});
        QCOMPARE(f.balance("A"), 650.0);
        QCOMPARE(f.journal(no), QStringList());
        QCOMPARE(test::queryRows(f.db, "SELECT Itm, MoneyType, HKDetailPrice1, HKInvoiceType FROM HKDetailTable2 ORDER BY Itm"),
                 (QStringList{"1|差旅费|300.00|普通发票", "2|招待费|50.00|普通发票"}));
        QCOMPARE(f.repaid(j1), 350.0);

        // 报销 → 现金: nothing to take back, the money comes in.
        Repayment r = f.repayment(repaymentCash());
        r.number = no;
        RepaymentLine l{j1, Money::of(350), Money::of(350)};
        f.save(r, {l}, {}, f.hkVersion(no));
        QCOMPARE(f.balance("A"), 1000.0);
        QCOMPARE(f.journal(no).size(), 1);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM HKDetailTable2").toInt(), 0);
        QCOMPARE(f.repaid(j1), 350.0);

        // 现金 → 报销: the money goes back out, no journal row stays.
        r.state = repaymentClaim();
        f.save(r, {l}, {expense("差旅费", 350)}, f.hkVersion(no));
        QCOMPARE(f.balance("A"), 650.0);
        QCOMPARE(f.journal(no), QStringList());
        QCOMPARE(f.repaid(j1), 350.0);
    }

    // The refusals; each leaves every table as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("message");
        QTest::newRow("advance on an account without its row") << "advance-no-account" << "账户【X】不存在，请选择已有的账户！";
        QTest::newRow("cash repayment on an account without its row") << "repay-no-account"
                                                                       << "账户【X】不存在，请选择已有的账户！";
        QTest::newRow("negative 本次还款") << "negative" << negativeRepaymentText();
        QTest::newRow("本次还款 above the open amount") << "above" << repaymentAboveOpenText();
        QTest::newRow("repaid advance deleted") << "delete-repaid" << advanceRepaidText();
        QTest::newRow("advance named by a line of 0 deleted") << "delete-named" << advanceRepaidText();
        QTest::newRow("advance gone") << "gone" << advanceGoneText();
    }
    void refusals()
    {
        QFETCH(QString, work);
        QFETCH(QString, message);
        Fixture f;
        const QString j1 = f.advance(300);
        const QString j2 = f.advance(200);
        if (work == "delete-repaid")
            f.save(f.repayment(repaymentCash()), {f.line(j1, 100)});
        if (work == "delete-named")
            f.save(f.repayment(repaymentCash()), {f.line(j1, 100), f.line(j2, 0)});
        const QStringList before = f.all();
        QString got;
        if (work == "advance-no-account")
            got = test::refusal([&] { f.advance(100, "X"); });
        else if (work == "repay-no-account")
            got = test::refusal([&] { f.save(f.repayment(repaymentCash(), "X"), {f.line(j1, 100)}); });
        else if (work == "negative")
            got = test::refusal([&] { f.save(f.repayment(repaymentCash()), {f.line(j1, 300), f.line(j2, -100)}); });
        else if (work == "above")
            got = test::refusal([&] { f.save(f.repayment(repaymentCash()), {f.line(j1, 300.01)}); });
        else if (work == "delete-repaid")
            got = test::refusal([&] { deleteAdvance(f.db, j1, f.jzVersion(j1)); });
        else if (work == "delete-named")
            got = test::refusal([&] { deleteAdvance(f.db, j2, f.jzVersion(j2)); });
        else if (work == "gone")
            got = test::refusal(
                [&] { f.save(f.repayment(repaymentCash()), {f.line(j1, 100), RepaymentLine{"JZ0", Money::of(50), Money::of(50)}}); });
        QCOMPARE(got, message);
        QCOMPARE(test::rowChanges(before, f.all()), QStringList());
    }

    // Two workstations repay one advance from the same open amount: the
    // second is refused, the money and the repaid amount move once. The
    // screen's open amount counts at PriceDecimals.
    void twoRepaymentsOfOneAdvance()
    {
        Fixture f;
        auto other = f.t.connectAgain();
        const QString j1 = f.advance(300);
        const RepaymentLine seenHere = f.line(j1, 300);
        RepaymentLine seenThere = f.line(j1, 200);
        seenThere.openShown += Money::of(0.001);  // as shown at two places: the same
        f.save(f.repayment(repaymentCash()), {seenHere});
        QCOMPARE(test::refusal([&] { f.save(f.repayment(repaymentCash()), {seenThere}, {}, {}, other.get()); }),
                 advanceChangedText());
        QCOMPARE(f.repaid(j1), 300.0);
        QCOMPARE(f.balance("A"), 1000.0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM HKMasterTable").toInt(), 1);
    }

    // An advance loaded before a repayment elsewhere: its change and its
    // delete are refused by the row version, nothing moves.
    void advanceChangedAfterRepayment()
    {
        Fixture f;
        auto other = f.t.connectAgain();
        const QString j1 = f.advance(300);
        const QString loaded = f.jzVersion(j1);
        f.save(f.repayment(repaymentCash()), {f.line(j1, 100)}, {}, {}, other.get());
        const QStringList before = f.all();
        QCOMPARE(test::refusal([&] { f.advance(500, "A", j1, loaded); }),
                 QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
        QCOMPARE(test::refusal([&] { deleteAdvance(f.db, j1, loaded); }),
                 QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
        QCOMPARE(test::rowChanges(before, f.all()), QStringList());
    }

    // One repayment changed, then deleted, at two places from the same
    // loaded version: the second of each is refused, nothing is taken back twice.
    void oneRepaymentTwice()
    {
        Fixture f;
        auto other = f.t.connectAgain();
        const QString j1 = f.advance(300);
        const QString no = f.save(f.repayment(repaymentCash()), {f.line(j1, 300)});
        const QString loaded = f.hkVersion(no);
        Repayment r = f.repayment(repaymentCash());
        r.number = no;
        f.save(r, {RepaymentLine{j1, Money::of(300), Money::of(200)}}, {}, loaded, other.get());
        QCOMPARE(test::refusal([&] { f.save(r, {RepaymentLine{j1, Money::of(300), Money::of(100)}}, {}, loaded); }),
                 QString("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！"));
        QCOMPARE(f.repaid(j1), 200.0);
        QCOMPARE(f.balance("A"), 900.0);

        const QString now = f.hkVersion(no);
        deleteRepayment(*other, no, now);
        QVERIFY(!test::refusal([&] { deleteRepayment(f.db, no, now); }).isEmpty());
        QCOMPARE(f.repaid(j1), 0.0);
        QCOMPARE(f.balance("A"), 700.0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM MoneyMoveTable WHERE MoneyMoveAppNo = :n", {{"n", no}}).toInt(), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestAdvanceDocs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_advancedocs.moc"
