// KELVO_DB_TEST
// Expense payments, other income and account transfers: balances and the
// journal after each save, change and delete; the refusals of the core; two
// workstations changing or deleting one document (money moved once); the
// kinds' descriptions and shipped templates.
#include "core/cashdocs.h"
#include "core/documentdesc.h"
#include "core/documentservice.h"
#include "core/loginstate.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The two cash documents with lines, by their descriptions.
const DocumentDescription &expenseKind() { return describedKind(QStringLiteral("FrmOtherPayment")); }
// The reference refers to the one description object that describedKind hands out. Bind it as a
// reference and don't copy it, because isExpense below recognises the kind by address.
const DocumentDescription &incomeKind() { return describedKind(QStringLiteral("FrmOtherAccept")); }
// Compares addresses, not contents, so a copied description would count as income. The sign,
// tables and texts expected below all hang on this answer.
bool isExpense(const DocumentDescription &k) { return &k == &expenseKind(); }

namespace {

// The document date, deliberately one day before the workDate in options(), so a test can tell
// which of the two dates ended up in a column.
const QDate kDay(2026, 6, 10);

// A seeded database plus builders for valid input. Each test body creates its own, so the queries
// without a WHERE clause see only what that one data row wrote.
class Fixture {
public:
    test::TestDatabase t;
    // A reference into t. Members are initialised in the order of declaration, so t has to stay
    // above it.
    db::Database &db = t.db();

    Fixture()
    {
        // U1 is the user that options() names for each save.
        test::grantAllRights(db, "U1");
        test::seedExec(db, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '财务部')");
        // The employee's number and name both turn up in the expense's journal text, so changing
        // either here breaks the text expected in expenseAndIncome().
        test::seedExec(db, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E1', '张三', '在职')");
        // The start balances are part of the expected figures: A holds less than the 80 an expense
        // takes from it, B has a round 1000, and C is empty and serves as a third account or one
        // to be filled.
        test::addAccount(db, "A", 50);
        test::addAccount(db, "B", 1000);
        test::addAccount(db, "C", 0);
    }
    static CashSaveOptions options()
    {
        CashSaveOptions o;
        o.userNo = "U1";
        o.workDate = QDate(2026, 6, 11);
        return o;
    }
    // A valid header without a number, which is how a new document is saved. To change a stored
    // document, a test sets number itself and passes the version it has seen.
    static CashDocument doc(const QString &account = "A")
    {
        CashDocument d;
        d.date = kDay;
        d.person = "E1";
        d.dept = "D1";
        d.otherNo = "R-1";
        d.paymentType = "现金";
        d.accountName = account;
        d.summary = "差旅";
        return d;
    }
    // One valid line for each amount, with everything but the amount the same. The amounts go
    // through double, so a test that needs exact decimals replaces them with parsed Money
    // afterwards.
    static QList<CashLine> lines(const QList<double> &amounts)
    {
        QList<CashLine> out;
        for (double a : amounts)
            out << CashLine{"交通费", Money::of(a), "普通发票", "F1", ""};
        return out;
    }
    // The account giving the money comes first, the one receiving it second. As with doc(), the
    // number stays empty and makes it a new transfer.
    static AccountMove move(const QString &from, const QString &to, double amount)
    {
        AccountMove m;
        m.date = kDay;
        m.person = "E1";
        m.dept = "D1";
        m.outAccount = from;
        m.inAccount = to;
        m.amount = Money::of(amount);
        m.summary = "存款";
        return m;
    }
    // Works for the two kinds with lines only: whatever is not the expense falls through to the
    // income's table. The transfer tests spell out their table names instead.
    static QString master(const DocumentDescription &k) { return isExpense(k) ? "OtherPaymentTable" : "OtherAcceptTable"; }
    static QString key(const DocumentDescription &k) { return isExpense(k) ? "OtherPaymentNo" : "OtherAcceptNo"; }
    // Reads the version of the row as it is now. A successful change gives the row a new one, so a
    // value read before a save is stale after it; the tests use exactly that to play a second
    // workstation.
    QString version(const QString &table, const QString &keyColumn, const QString &no)
    {
        return currentRowVersion(db, table, keyColumn, no);
    }
    // As a double this suits whole amounts. Where places matter, the tests compare the text from
    // queryRows instead.
    double balance(const QString &account)
    {
        return db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = :a", {{"a", account}}).toDouble();
    }
    QStringList balances() { return test::queryRows(db, "SELECT AccountName, AccountBalance FROM AccountTable ORDER BY AccountName"); }
    // One text per journal row, its columns joined by '|', so an empty column shows as two bars in
    // a row or a bar at the end. The query has no order of its own, hence the sort.
    QStringList journal()
    {
        // Sorted as text: "减" before "增".
        QStringList rows = test::queryRows(db, "SELECT MoneyMoveType, MoneyMoveCase, AccountName, MoneyMovePrice, "
                                               "MoneyMoveNote, MoneyMoveOtherNo, MoneyMovePaymentType FROM MoneyMoveTable");
        rows.sort();
        return rows;
    }
    // The snapshot for "nothing was written" and "everything is back as before". A table that a
    // cash save starts to write must be added here, or those checks will not notice it.
    QStringList all()
    {
        return test::tablesRows(db, {"AccountTable", "MoneyMoveTable", "OtherPaymentTable", "OtherPaymentDetailTable",
                                     "OtherAcceptTable", "OtherAcceptDetailTable", "AccountMoveTable"});
    }
};

}  // namespace

// Qt runs each test once for every row of the function with the same name plus _data, and the
// columns are fetched by name, so the names in QFETCH must match those in addColumn.
class TestCashDocs : public QObject {
    Q_OBJECT

private slots:

    // Saved, changed to another account and amount, deleted: the balance
    // moves by the total (below 0 is allowed), one journal row names the
    // account of the moment, the delete leaves every table as before.
    void expenseAndIncome_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("expense") << QString("FrmOtherPayment");
        QTest::newRow("income") << QString("FrmOtherAccept");
    }
    void expenseAndIncome()
    {
        QFETCH(QString, form);
        const DocumentDescription &kind = describedKind(form);
        Fixture f;
        // Taken before the first save and compared after the delete, so save, change and delete
        // together must cancel out to the last column.
        const QStringList before = f.all();
        // An expense lowers the account and an income raises it; the expected balances below are
        // written once for both by means of this factor.
        const double sign = isExpense(kind) ? -1 : 1;
        // No number and an empty version mean a new document. The two lines add up to 80, the
        // figure expected in the balance, the journal and the total.
        const QString no = saveCashDocument(f.db, kind, Fixture::doc("A"), Fixture::lines({30, 50}), {}, Fixture::options());
        QVERIFY(no.startsWith(isExpense(kind) ? "QF" : "QS"));
        QCOMPARE(f.balance("A"), 50 + sign * 80);  // the expense leaves -30
        // The expense's text names the employee by number and name, while the income's carries the
        // summary only.
        const QString text = isExpense(kind) ? "支付员工【E1 张三】费用，摘要【差旅】" : "收取其它收入款，摘要【差旅】";
        const QString dir = isExpense(kind) ? "减" : "增";
        const QString kase = isExpense(kind) ? "费用支出" : "其它收入";
        // Gives a list with a single joined text, so comparing it with journal() also proves that
        // there is exactly one journal row.
        auto row = [&](const QString &account, const QString &amount) {
            return QStringList{QStringList{dir, kase, account, amount, text, "R-1", "现金"}.join('|')};
        };
        QCOMPARE(f.journal(), row("A", "80.00"));
        // The columns of both tables differ only in this prefix, which lets one query text serve
        // both kinds.
        const QString p = isExpense(kind) ? "OtherPayment" : "OtherAccept";
        // U1 and 2026-06-11 come from the options, not from the document, whose date is the 10th.
        // The bar at the end is the empty customer number.
        QCOMPARE(test::queryRows(f.db, QStringLiteral("SELECT %1TotalPrice, %1Account, %1Person, %1Dept, %1WorkPerson, "
                                                      "%1WorkDate, %1CustomerNo FROM %2")
                                           .arg(p, Fixture::master(kind))),
                 QStringList{"80.00|A|E1|D1|U1|2026-06-11|"});
        // Lines are numbered from 1 in the order in which they were handed over.
        QCOMPARE(test::queryRows(f.db, QStringLiteral("SELECT Itm, %1Price FROM %2 ORDER BY Itm")
                                           .arg(p, isExpense(kind) ? "OtherPaymentDetailTable"
                                                                             : "OtherAcceptDetailTable")),
                 (QStringList{"1|30.00", "2|50.00"}));

        // A change to account B and 120: A gets its 80 back, B moves by 120.
        const QString seen = f.version(Fixture::master(kind), Fixture::key(kind), no);
        // The number turns the save into a change of the stored document, and the version in seen
        // must still be the current one. The same number has to come back.
        CashDocument changed = Fixture::doc("B");
        changed.number = no;
        QCOMPARE(saveCashDocument(f.db, kind, changed, Fixture::lines({120}), seen, Fixture::options()), no);
        // The old effect is undone on the old account before the new one counts: A returns to 50,
        // B goes to 880 for the expense or 1120 for the income.
        QCOMPARE(f.balance("A"), 50.0);
        QCOMPARE(f.balance("B"), 1000 + sign * 120);
        // Still a single row, now naming B and 120: the journal shows the document as it stands
        // and keeps no trace of the earlier 80.
        QCOMPARE(f.journal(), row("B", "120.00"));
        // The version must change with the save, otherwise a second workstation holding the old
        // one could not be told apart.
        QVERIFY(f.version(Fixture::master(kind), Fixture::key(kind), no) != seen);

        // Needs the version after the change; the one in seen is stale by now and would be
        // refused.
        deleteCashDocument(f.db, kind, no, f.version(Fixture::master(kind), Fixture::key(kind), no));
        QCOMPARE(f.all(), before);
    }

    // 500 from A to B, changed to 300 from A to C, deleted.
    void transfer()
    {
        Fixture f;
        // With all balances at 0, each balance read later is simply the sum of what was moved.
        test::seedExec(f.db, "UPDATE AccountTable SET AccountBalance = 0");
        const QStringList before = f.all();
        const QString no = saveAccountMove(f.db, Fixture::move("A", "B", 500), {}, Fixture::options());
        QVERIFY(no.startsWith("MM"));
        // Both sides move by the same amount in opposite directions, so the balances still add up
        // to 0.
        QCOMPARE(f.balances(), (QStringList{"A|-500.00", "B|500.00", "C|0.00"}));
        const QString text = "由帐户【A】调入【B】金额，摘要【存款】";
        // A transfer writes two journal rows with the same text, one per account. The two bars at
        // the end are the other number and the payment type, which a transfer leaves empty.
        QCOMPARE(f.journal(), (QStringList{"减|帐户调拨|A|500.00|" + text + "||", "增|帐户调拨|B|500.00|" + text + "||"}));
        // The out account is stored in AccountMoveIn, the in account in AccountMoveOut.
        QCOMPARE(test::queryRows(f.db, "SELECT AccountMoveIn, AccountMoveOut, AccountMovePrice FROM AccountMoveTable"),
                 QStringList{"A|B|500.00"});

        AccountMove changed = Fixture::move("A", "C", 300);
        changed.number = no;
        QCOMPARE(saveAccountMove(f.db, changed, f.version("AccountMoveTable", "AccountMoveNo", no), Fixture::options()),
                 no);
        // The 500 is taken back from both sides before the 300 moves: A goes -500 + 500 - 300 =
        // -300, B returns to 0 and C gets 300.
        QCOMPARE(f.balances(), (QStringList{"A|-300.00", "B|0.00", "C|300.00"}));
        // The change replaces the pair of rows; two more would make it 4.
        QCOMPARE(f.journal().size(), 2);

        deleteAccountMove(f.db, no, f.version("AccountMoveTable", "AccountMoveNo", no));
        QCOMPARE(f.all(), before);
    }

    // Amounts arrive as money and are kept at the firm's amount places as
    // the company options hold them when the save runs, each rounded half
    // away from zero before anything is stored: every engine keeps lines
    // whose sum is the total, the journal row and the balance's move. A
    // line kept at 0, or one money cannot keep at those places, is refused
    // on its line and nothing is written.
    void amountsAreKeptAtTheFirmsPlaces_data()
    {
        // The amounts are given as text because a half such as 0.00005 has no exact double, and a
        // value slightly off would round the other way.
        QTest::addColumn<int>("work");  // 0 expense, 1 income, 2 transfer A -> B
        QTest::addColumn<int>("places");
        QTest::addColumn<QStringList>("typed");  // decimal texts
        QTest::addColumn<QStringList>("lines");  // empty: refused
        QTest::addColumn<QString>("total");      // or the refusal
        // Shows that lines are rounded before they are added: each becomes 0.33 and the total is
        // 0.99, while rounding the plain sum of 1.00005 would give 1.00 and no longer match the
        // lines.
        const QStringList thirds{"0.33335", "0.33335", "0.33335"};
        // The largest amount that Money can represent, far beyond the bound for a document's
        // amounts.
        const QString largest = Money::fromUnits(Money::kMaxUnits).toString(4);
        const char *names[] = {"expense", "income", "transfer"};
        for (int work = 0; work < 3; ++work) {
            const char *n = names[work];
            if (work < 2) {
                QTest::addRow("%s: three thirds at two places", n)
                    << work << 2 << thirds << QStringList{"1|0.3300", "2|0.3300", "3|0.3300"} << "0.9900";
                // The halves go up: 0.1235 + 0.0001 + 10.1001 = 10.2237. The plain sum is
                // 10.22355, which would round to 10.2236, so this row too tells the two orders
                // apart.
                QTest::addRow("%s: five places at four", n)
                    << work << 4 << QStringList{"0.12345", "0.00005", "10.10005"}
                    << QStringList{"1|0.1235", "2|0.0001", "3|10.1001"} << "10.2237";
                QTest::addRow("%s: half a unit below at four", n)
                    << work << 4 << QStringList{"1.00004", "2.00006"}
                    << QStringList{"1|1.0000", "2|2.0001"} << "3.0001";
                // 0.5 goes up to 1 and 1.4999 goes down to 1, so the total is 2.
                QTest::addRow("%s: halves at no places", n) << work << 0 << QStringList{"0.5", "1.4999"}
                                                            << QStringList{"1|1.0000", "2|1.0000"} << "2.0000";
                // 0.004 is above zero as typed but becomes 0.00 at two places, so the check for
                // zero has to look at the rounded amount.
                QTest::addRow("%s: a line kept at 0", n) << work << 2 << QStringList{"1", "0.004"}
                                                         << QStringList{} << cashAmountText();
                QTest::addRow("%s: the largest amount rounded up", n)
                    << work << 0 << QStringList{largest} << QStringList{}
                    << "第【1】项的金额不是有效的数字或超出可记录的范围，请您重新录入。";
                // The bound of amounts: kept to the last place at it, refused
                // a unit of the last place beyond it; lines within it whose
                // total lies beyond are refused too.
                QTest::addRow("%s: at the bound, two places", n)
                    << work << 2 << QStringList{"99999999999.99", "0.01"}
                    << QStringList{"1|99999999999.9900", "2|0.0100"} << "100000000000.0000";
                QTest::addRow("%s: at the bound, four places", n)
                    << work << 4 << QStringList{"100000000000"} << QStringList{"1|100000000000.0000"}
                    << "100000000000.0000";
                // The first line is fine; the refusal must name the second, counted from 1.
                QTest::addRow("%s: a cent beyond the bound", n)
                    << work << 2 << QStringList{"1", "100000000000.01"} << QStringList{}
                    << "第【2】项的金额不是有效的数字或超出可记录的范围，请您重新录入。";
                QTest::addRow("%s: a ten-thousandth beyond the bound", n)
                    << work << 4 << QStringList{"100000000000.0001"} << QStringList{}
                    << "第【1】项的金额不是有效的数字或超出可记录的范围，请您重新录入。";
                // Each line passes on its own, but together they make 100000000000.01, a cent over
                // the bound, so the total needs its own check.
                QTest::addRow("%s: lines within whose total is beyond", n)
                    << work << 2 << QStringList{"60000000000", "40000000000.01"} << QStringList{}
                    << "明细金额合计超出金额范围，请您重新录入。";
            } else {
                // A transfer has no lines, so that column stays empty here even for amounts that
                // are accepted; only the total column tells whether a row is refused.
                QTest::addRow("%s: a third at two places", n)
                    << work << 2 << QStringList{"0.33335"} << QStringList{} << "0.3300";
                QTest::addRow("%s: five places at four", n)
                    << work << 4 << QStringList{"227.26005"} << QStringList{} << "227.2601";
                QTest::addRow("%s: kept at 0", n) << work << 2 << QStringList{"0.004"} << QStringList{}
                                                  << "调拨金额不可小于或等于零，请您重新录入。";
                QTest::addRow("%s: the largest amount rounded up", n)
                    << work << 0 << QStringList{largest} << QStringList{}
                    << "调拨金额不是有效的金额或超出可记录的范围，请您重新录入。";
                // One ten-thousandth below the bound; the next row sits exactly on it and is
                // accepted as well.
                QTest::addRow("%s: at the bound, four places", n)
                    << work << 4 << QStringList{"99999999999.9999"} << QStringList{} << "99999999999.9999";
                QTest::addRow("%s: at the bound, two places", n)
                    << work << 2 << QStringList{"100000000000.00"} << QStringList{} << "100000000000.0000";
                QTest::addRow("%s: a cent beyond the bound", n)
                    << work << 2 << QStringList{"100000000000.01"} << QStringList{}
                    << "调拨金额不是有效的金额或超出可记录的范围，请您重新录入。";
            }
        }
    }
    void amountsAreKeptAtTheFirmsPlaces()
    {
        QFETCH(int, work);
        QFETCH(int, places);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, lines);
        QFETCH(QString, total);
        QList<Money> amounts;
        // The parse result is used without a check, so every text in the data rows must be a valid
        // decimal number.
        for (const QString &t : typed)
            amounts << *Money::parse(t);
        Fixture f;
        // Starting from 0, the final balance can be compared directly with the total.
        test::seedExec(f.db, "UPDATE AccountTable SET AccountBalance = 0");
        // The firm's places as stored, whatever the options handed over say.
        test::seedExec(f.db, "UPDATE CompanyTable SET Price = :p", {{"p", places}});
        // Taken after the seeding above, so that a refused save is compared with the state it
        // really started from.
        const QStringList before = f.all();
        // An accepted total starts with a digit and a refusal text does not. The totals in the
        // data are therefore never negative and never empty.
        const bool refused = !total.front().isDigit();
        const auto act = [&] {
            if (work == 2) {
                AccountMove m = Fixture::move("A", "B", 1);
                m.amount = amounts.first();
                saveAccountMove(f.db, m, {}, Fixture::options());
                return;
            }
            // The lines are built with 1 as a filler and then get the parsed amounts, because
            // lines() takes doubles and would lose the exact decimals.
            QList<CashLine> l = Fixture::lines(QList<double>(typed.size(), 1));
            for (int i = 0; i < amounts.size(); ++i)
                l[i].amount = amounts[i];
            saveCashDocument(f.db, work == 0 ? expenseKind() : incomeKind(), Fixture::doc("A"), l, {}, Fixture::options());
        };
        if (refused) {
            QCOMPARE(test::refusal(act), total);
            QCOMPARE(f.all(), before);
            return;
        }
        act();
        const QString out = "-" + total;
        if (work == 2) {
            // The last argument asks for four decimal places, so a stray digit beyond the firm's
            // places would show; without it the texts come with two.
            QCOMPARE(test::queryRows(f.db, "SELECT AccountMovePrice FROM AccountMoveTable", {}, 4), QStringList{total});
            QCOMPARE(test::queryRows(f.db, "SELECT MoneyMoveType, MoneyMovePrice FROM MoneyMoveTable ORDER BY MoneyMoveType", {}, 4),
                     (QStringList{"减|" + total, "增|" + total}));
            // C takes no part in the transfer and is left out.
            QCOMPARE(test::queryRows(f.db, "SELECT AccountName, AccountBalance FROM AccountTable WHERE AccountName <> 'C' "
                                           "ORDER BY AccountName", {}, 4),
                     (QStringList{"A|" + out, "B|" + total}));
            return;
        }
        const bool expense = work == 0;
        const QString p = expense ? "OtherPayment" : "OtherAccept";
        // The lines are read first, then the total, the journal and the balance: all four must
        // agree on the rounded amounts.
        QCOMPARE(test::queryRows(f.db, QStringLiteral("SELECT Itm, %1Price FROM %1DetailTable ORDER BY Itm").arg(p), {}, 4),
                 lines);
        QCOMPARE(test::queryRows(f.db, QStringLiteral("SELECT %1TotalPrice FROM %1Table").arg(p), {}, 4), QStringList{total});
        QCOMPARE(test::queryRows(f.db, "SELECT MoneyMovePrice FROM MoneyMoveTable", {}, 4), QStringList{total});
        QCOMPARE(test::queryRows(f.db, "SELECT AccountBalance FROM AccountTable WHERE AccountName = 'A'", {}, 4),
                 QStringList{expense ? out : total});
    }

    // A balance that would leave the range of money is refused on either
    // engine with the account's name, and nothing is written: receipts
    // or payments that add up beyond it, a transfer into a full account.
    void balanceBeyondMoneyRange_data()
    {
        // The numbers differ from the other tests: here 0 is the income and 1 the expense.
        QTest::addColumn<int>("work");  // 0 income, 1 expense, 2 transfer B -> C, 3 transfer C -> B
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("twice");  // the first of two goes through
        // Every amount lies within the bound of amounts (1e11); the
        // balances start next to the end of money's range.
        QTest::newRow("two receipts of 6e10") << 0 << 922250000000000.0 << 6e10 << true;
        // The mirror of the row above. The first payment leads to -922310000000000, still inside
        // the range; the second would reach -922370000000000, beyond about -922337203685477.
        QTest::newRow("two payments of 6e10") << 1 << -922250000000000.0 << 6e10 << true;
        // A single transfer is enough here: 922300000000000 + 100000000000 = 922400000000000, past
        // the end of the range. The last row does the same below zero.
        QTest::newRow("a transfer into a full account") << 2 << 922300000000000.0 << 1e11 << false;
        QTest::newRow("a transfer out of an account far below 0") << 3 << -922300000000000.0 << 1e11 << false;
    }
    void balanceBeyondMoneyRange()
    {
        QFETCH(int, work);
        QFETCH(double, start);
        QFETCH(double, amount);
        QFETCH(bool, twice);
        Fixture f;
        // C is the account at the edge in all four cases, whichever side of the transfer it is on,
        // so one refusal text fits them all.
        test::seedExec(f.db, "UPDATE AccountTable SET AccountBalance = :b WHERE AccountName = 'C'", {{"b", start}});
        const auto o = Fixture::options();
        const auto act = [&] {
            switch (work) {
            case 0: saveCashDocument(f.db, incomeKind(), Fixture::doc("C"), Fixture::lines({amount}), {}, o); break;
            case 1: saveCashDocument(f.db, expenseKind(), Fixture::doc("C"), Fixture::lines({amount}), {}, o); break;
            case 2: saveAccountMove(f.db, Fixture::move("B", "C", amount), {}, o); break;
            default: saveAccountMove(f.db, Fixture::move("C", "B", amount), {}, o); break;
            }
        };
        // The first save must succeed and stay. The snapshot comes after it, so the comparison
        // below is about the second save alone.
        if (twice)
            act();
        const QStringList before = f.all();
        QCOMPARE(test::refusal(act), QString("账户【C】的余额超出金额范围"));
        // For a transfer this also covers B, whose half would have been possible: it must not
        // remain when C's half is refused.
        QCOMPARE(f.all(), before);
        // The largest balance money holds is reached, not passed, by an
        // amount at the bound.
        test::seedExec(f.db, "UPDATE AccountTable SET AccountBalance = 922237203685477 WHERE AccountName = 'C'");
        // 922237203685477 + 100000000000 = 922337203685477 is still accepted; the single unit
        // added next is one too many.
        saveCashDocument(f.db, incomeKind(), Fixture::doc("C"), Fixture::lines({1e11}), {}, o);
        QCOMPARE(test::queryRows(f.db, "SELECT AccountBalance FROM AccountTable WHERE AccountName = 'C'"),
                 QStringList{"922337203685477.00"});
        QCOMPARE(test::refusal([&] {
                     saveCashDocument(f.db, incomeKind(), Fixture::doc("C"), Fixture::lines({1}), {}, o);
                 }),
                 QString("账户【C】的余额超出金额范围"));
    }

    // Each refusal leaves every table as it was.
    void refusals_data()
    {
        // An index into the works array in refusals(). Rows and array entries must stay in the
        // same order, so a new case goes in the same place in both.
        QTest::addColumn<int>("work");
        QTest::addColumn<QString>("message");
        QTest::newRow("expense on an account without a row") << 0 << "账户【现金柜】不存在，请选择已有的账户！";
        QTest::newRow("income on an account without a row") << 1 << "账户【现金柜】不存在，请选择已有的账户！";
        QTest::newRow("transfer out of an account without a row") << 2 << "账户【现金柜】不存在，请选择已有的账户！";
        QTest::newRow("transfer into an account without a row") << 3 << "账户【现金柜】不存在，请选择已有的账户！";
        QTest::newRow("change to an account without a row") << 4 << "账户【现金柜】不存在，请选择已有的账户！";
        QTest::newRow("line without a type") << 5 << "费用类型不可为空!";
        QTest::newRow("income line without a type") << 6 << "其它收入不可为空!";
        QTest::newRow("amount 0") << 7 << "金额不可小于或等于零，请重新录入！";
        // Without any line the refusal is the same as for a line without a type.
        QTest::newRow("no lines") << 8 << "费用类型不可为空!";
        QTest::newRow("transfer without out account") << 9 << "调出帐号不可为空！";
        QTest::newRow("transfer without in account") << 10 << "调入帐号不可为空！";
        QTest::newRow("transfer between equal accounts") << 11 << "调出帐号和调入帐号相同无法实现调拨！";
        QTest::newRow("transfer of 0") << 12 << "调拨金额不可小于或等于零，请您重新录入。";
    }
    void refusals()
    {
        QFETCH(int, work);
        QFETCH(QString, message);
        Fixture f;
        // A stored expense, so that there is a document to change in case 4 and rows that a
        // refused save could damage in the others.
        const QString stored = saveCashDocument(f.db, expenseKind(), Fixture::doc("A"), Fixture::lines({10}), {},
                                                Fixture::options());
        const QStringList before = f.all();
        const auto o = Fixture::options();
        // Valid except for the type, so nothing else can cause the refusal.
        QList<CashLine> untyped = Fixture::lines({10});
        untyped[0].type.clear();
        // All thirteen entries are built for each data row, but only the one picked by work runs.
        const std::function<void()> works[] = {
            [&] { saveCashDocument(f.db, expenseKind(), Fixture::doc("现金柜"), Fixture::lines({10}), {}, o); },
            [&] { saveCashDocument(f.db, incomeKind(), Fixture::doc("现金柜"), Fixture::lines({10}), {}, o); },
            [&] { saveAccountMove(f.db, Fixture::move("现金柜", "B", 10), {}, o); },
            [&] { saveAccountMove(f.db, Fixture::move("B", "现金柜", 10), {}, o); },
            [&] {
                // The number and version are right and only the account is missing, so the refusal
                // must leave the stored document and its 10 on account A untouched.
                CashDocument d = Fixture::doc("现金柜");
                d.number = stored;
                saveCashDocument(f.db, expenseKind(), d, Fixture::lines({10}),
                                 f.version("OtherPaymentTable", "OtherPaymentNo", stored), o);
            },
            [&] { saveCashDocument(f.db, expenseKind(), Fixture::doc(), untyped, {}, o); },
            [&] { saveCashDocument(f.db, incomeKind(), Fixture::doc(), untyped, {}, o); },
            [&] { saveCashDocument(f.db, expenseKind(), Fixture::doc(), Fixture::lines({10, 0}), {}, o); },
            [&] { saveCashDocument(f.db, expenseKind(), Fixture::doc(), {}, {}, o); },
            [&] { saveAccountMove(f.db, Fixture::move("", "B", 10), {}, o); },
            [&] { saveAccountMove(f.db, Fixture::move("A", "", 10), {}, o); },
            [&] { saveAccountMove(f.db, Fixture::move("A", "A", 10), {}, o); },
            [&] { saveAccountMove(f.db, Fixture::move("A", "B", 0), {}, o); },
        };
        QCOMPARE(test::refusal(works[work]), message);
        QCOMPARE(f.all(), before);
    }

    // Two workstations hold the same version of one document: the second
    // change or delete is refused, and the money moved once.
    void twoWorkstations_data()
    {
        // The numbering is the order of the names array below, and again differs from
        // balanceBeyondMoneyRange().
        QTest::addColumn<int>("kind");  // 0 expense, 1 income, 2 transfer
        QTest::addColumn<bool>("firstDeletes");
        QTest::addColumn<bool>("secondDeletes");
        const char *names[] = {"expense", "income", "transfer"};
        for (int k = 0; k < 3; ++k) {
            QTest::addRow("%s changed twice", names[k]) << k << false << false;
            QTest::addRow("%s deleted twice", names[k]) << k << true << true;
            QTest::addRow("%s changed, then deleted", names[k]) << k << false << true;
            QTest::addRow("%s deleted, then changed", names[k]) << k << true << false;
        }
    }
    void twoWorkstations()
    {
        QFETCH(int, kind);
        QFETCH(bool, firstDeletes);
        QFETCH(bool, secondDeletes);
        Fixture f;
        // A second connection to the same database plays the other workstation.
        auto other = f.t.connectAgain();
        const auto o = Fixture::options();
        const bool transfer = kind == 2;
        // For a transfer this holds the income kind, but nothing on the transfer's path uses it.
        const DocumentDescription &ck = kind == 0 ? expenseKind() : incomeKind();
        const QString table = transfer ? "AccountMoveTable" : Fixture::master(ck);
        const QString keyColumn = transfer ? "AccountMoveNo" : Fixture::key(ck);
        const QString no = transfer ? saveAccountMove(f.db, Fixture::move("B", "A", 100), {}, o)
                                    : saveCashDocument(f.db, ck, Fixture::doc("B"), Fixture::lines({100}), {}, o);
        // Read once, before either action, and used by both: that is what makes the second one
        // stale.
        const QString seen = f.version(table, keyColumn, no);
        // Does the same work on whichever connection it is given. A change lowers the amount from
        // 100 to 40, so a change applied twice or not at all would show in the balance.
        auto act = [&](db::Database &db, bool remove) {
            if (transfer) {
                if (remove) {
                    deleteAccountMove(db, no, seen);
                } else {
                    AccountMove m = Fixture::move("B", "A", 40);
                    m.number = no;
                    saveAccountMove(db, m, seen, o);
                }
            } else if (remove) {
                deleteCashDocument(db, ck, no, seen);
            } else {
                CashDocument d = Fixture::doc("B");
                d.number = no;
                saveCashDocument(db, ck, d, Fixture::lines({40}), seen, o);
            }
        };
        act(f.db, firstDeletes);
        const QStringList after = f.all();
        // The same text is expected whether the row was changed or is gone altogether, and for a
        // change as well as a delete.
        QCOMPARE(test::refusal([&] { act(*other, secondDeletes); }), cashChangedText());
        QCOMPARE(f.all(), after);
        // What the document still moves after the first action: nothing once deleted, 40 once
        // changed. B then stands at 960 for an expense or a transfer and at 1040 for an income.
        const double moved = firstDeletes ? 0 : 40;
        const double sign = kind == 0 || transfer ? -1 : 1;
        QCOMPARE(f.balance("B"), 1000 + sign * moved);
        // Only the transfer touches A, which goes from 50 to 90 after the change.
        QCOMPARE(f.balance("A"), transfer ? 50 + moved : 50.0);
    }

    // The cash kinds name tables and columns that exist, those with lines
    // all their save and screen read, and each prints through a shipped
    // template of its report group.
    void descriptions()
    {
        Fixture f;
        for (const char *form : {"FrmOtherPayment", "FrmOtherAccept", "FrmAccountMove"}) {
            // This lookup returns a pointer that is checked first, so an unknown form fails here
            // with its name instead of being dereferenced.
            const DocumentDescription *k = documentDescription(QLatin1String(form));
            QVERIFY2(k, form);
            QVERIFY(f.db.hasColumn(k->masterTable, k->keyColumn) && f.db.hasColumn(k->masterTable, k->dateColumn));
            QVERIFY(f.db.hasColumn(k->masterView, k->keyColumn) && f.db.hasColumn(k->reportView, k->reportSort));
            // A kind with no detail table skips the checks on lines.
            if (!k->detailTable.isEmpty()) {
                QVERIFY(f.db.hasColumn(k->detailTable, k->keyColumn) && f.db.hasColumn(k->lineView, k->keyColumn));
                // What its save and screen read of it: the side, the journal's
                // words, the refusals and the dictionary of its line types.
                QVERIFY2(k->moneySign == -1 || k->moneySign == 1, form);
                QVERIFY2(!k->journalCase.isEmpty() && !k->journalNote.isEmpty(), form);
                // These texts are what the user gets when a save is refused, so an empty one would
                // be a refusal without a reason.
                QVERIFY2(!k->noNumberRefusal.isEmpty() && !k->noLineTypeText.isEmpty(), form);
                QVERIFY2(f.db.hasColumn(k->lineTypeTable, k->lineTypeListColumn), form);
            }
            // Exactly one template per group: 0 would leave the kind without a shipped printout,
            // and a second one fails too.
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ReportTable WHERE ReportType = :t", {{"t", k->reportGroup}}).toInt(),
                     1);
        }
        // The advance's group ships with them.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ReportTable WHERE ReportType = '员工借支单'").toInt(), 1);
    }

    // The saves, the delete and the service take the cash documents with
    // lines only, each its own service; another kind is the caller's fault
    // and writes nothing.
    void otherKindsRefused()
    {
        Fixture f;
        const QStringList before = f.all();
        // Compares addresses: the two kinds must not share one service object.
        QVERIFY(&cashDocumentService(expenseKind()) != &cashDocumentService(incomeKind()));
        for (const char *form : {"FrmAccountMove", "FrmStockin", "FrmJZ"}) {
            const DocumentDescription &k = describedKind(QLatin1String(form));
            // A wrong kind is a programming error and throws std::logic_error, unlike the refusals
            // above, whose text is meant for the user.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, saveCashDocument(f.db, k, Fixture::doc("A"), Fixture::lines({10}), {},
                                                                        Fixture::options()));
            // No document with this number was saved here, so the exception has to come from the
            // kind itself and not from a search for the row.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, deleteCashDocument(f.db, k, "QF0001", {}));
            QVERIFY_THROWS_EXCEPTION(std::logic_error, cashDocumentService(k));
        }
        QCOMPARE(f.all(), before);
    }
};

// The class with Q_OBJECT lives in this .cpp, so its generated moc code has to be included here,
// after the class is complete.
KELVO_TEST_GUILESS_MAIN(TestCashDocs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_cashdocs.moc"
