// KELVO_DB_TEST
// Money posting: open items with settled and open amounts, payments and
// receipts of money, write-offs, account balances and the journal.
#include "core/moneyposting.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <QThread>
#include <atomic>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <sqlite3.h>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;

namespace {

// Every item, document and journal entry built by the helpers below carries this one date, so no
// result hangs on the day the tests run.
const QDate kDay(2026, 4, 1);

// Commits only when work returns. An exception from work skips the commit and passes on to the
// caller, and the tests count on the abandoned transaction leaving no trace of what work had
// already written.
void inTransaction(db::Database &db, const std::function<void()> &work)
{
    db::Transaction t(db);
    work();
    t.commit();
}

// Creates the account at 0 and then posts the opening amount as an ordinary receipt. Writing the
// amount straight into AccountBalance would leave it without a journal row, and randomSequences
// compares each balance with the sum of its journal rows.
void openAccount(db::Database &db, const QString &name, double opening)
{
    test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance) VALUES (:n, 0)", {{"n", name}});
    JournalEntry e;
    e.date = kDay;
    e.moveCase = "期初余额";
    e.appNo = "00000000000";
    e.note = "账号【" + name + "】期初余额";
    e.accountName = name;
    e.amount = Money::of(opening);
    MoneyPosting(db).moneyIn(e);
}

// Reads the stored balance and not a sum over the journal, so a posting that changed only one of
// the two shows up when tests look at both.
double balance(db::Database &db, const QString &account)
{
    return db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = :n", {{"n", account}}).toDouble();
}

// A negative total makes a return item. The discount is handed on separately and lowers what has
// to be paid: a total of 100 with a discount of 10 is stored as a payable amount of 90.
OpenItem item(const QString &customer, const QString &no, double total, double discount = 0)
{
    OpenItem i;
    i.customerNo = customer;
    i.date = kDay;
    i.summary = total >= 0 ? "采购商品应付款" : "采购退货款";
    i.number = no;
    i.endDate = kDay.addDays(30);
    i.total = Money::of(total);
    i.discount = Money::of(discount);
    return i;
}

// The header's amount and its lines total start out equal. A caller that adds lines afterwards has
// to raise both before inserting the document, as randomSequences does.
MoneyDocument document(const QString &no, const QString &customer, const QString &type, const QString &account,
                       double amount)
{
    MoneyDocument d;
    d.number = no;
    d.date = kDay;
    d.customerNo = customer;
    d.type = type;
    d.accountName = account;
    d.amount = Money::of(amount);
    d.linesTotal = d.amount;
    d.workUser = "U1";
    d.workDate = kDay;
    return d;
}

// Takes the document's number as appNo, which ties the journal row to the document:
// modifiedPaymentMovesBetweenAccounts finds the row by it. The entry holds no direction; the
// caller gives one by choosing moneyIn or moneyOut.
JournalEntry journal(const MoneyDocument &d, const QString &moveCase)
{
    JournalEntry e;
    e.date = d.date;
    e.moveCase = moveCase;
    e.appNo = d.number;
    e.accountName = d.accountName;
    e.amount = d.amount;
    return e;
}

// Holds plain doubles as read from the database, not Money, so that a tiny leftover in a stored
// amount stays visible to an exact comparison.
struct ItemState {
    double payable, ok, open;
};

// Both queries return payable, settled and open in the same order, so one reader serves both
// sides. A number without an item gives NaN in all three fields, which is equal to no number and
// so fails the checks made on it instead of passing as 0.
ItemState openItem(db::Database &db, Side side, const QString &no)
{
    const QString sql = side == Side::Payable
                            ? "SELECT CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice "
                              "FROM CustomerPaymentTable WHERE CustomerPaymentNo = :n"
                            : "SELECT CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice "
                              "FROM CustomerAcceptTable WHERE CustomerAcceptNo = :n";
    QSqlQuery q = db.exec(sql, {{"n", no}});
    if (!q.next())
        return {NAN, NAN, NAN};
    return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
}

// A snapshot of the ten tables that money posting is checked on. Each row is prefixed with its
// table's name, so equal rows of two tables stay distinct, and comparing two snapshots shows
// whether a step changed anything.
QStringList moneyTables(db::Database &db)
{
    QStringList all;
    for (const char *t : {"CustomerPaymentTable", "CustomerAcceptTable", "DueMasterTable", "DueDetailTable",
                          "AcceptMasterTable", "AcceptDetailTable", "CXTable", "AcceptCXTable", "MoneyMoveTable",
                          "AccountTable"}) {
        for (const QString &r : test::tableRows(db, t, {}, 4))
            all << QString(t) + ":" + r;
    }
    return all;
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }


// SQLite's busy handler for a connection that waits for another one's
// write lock: notes that it waited, and tries again every millisecond, up
// to about the tests' net for a hang (as the connection's own busy
// timeout would).
int noteBusyWait(void *waited, int tries)
{
    // SQLite hands back the pointer registered with the handler. The flag is atomic because the
    // second workstation's thread sets it while the test's thread polls it.
    static_cast<std::atomic<bool> *>(waited)->store(true);
    sqlite3_sleep(1);
    // SQLite counts the earlier calls for the same wait in tries. A result of 1 makes it try the
    // lock again, and 0 makes the waiting statement fail as busy.
    return tries < test::kWorkWaitMs ? 1 : 0;
}

// Two workstations doing the same thing at once: the first does `work` in
// a transaction it keeps open while the second, on its own connection in a
// thread, starts the same work as a document transaction; once the second
// waits for the first (for a row lock on PostgreSQL, for the write lock on
// SQLite), the first commits. The second must see the first one's change.
// Returns the second one's refusal ("" when it went through).
QString secondWorkstation(test::TestDatabase &t, const std::function<void(db::Database &)> &work)
{
    db::Database &first = t.db();
    QString refusal, failure;
    std::atomic<bool> busyWaited{false};
    first.begin();
    // The first workstation's change must be made, and still be uncommitted, before the thread
    // starts. Otherwise the second one would find no lock to wait for.
    work(first);
    // The thread's code refers to this function's local variables, so the function must not return
    // before the thread has ended.
    std::unique_ptr<QThread> other(QThread::create([&] {
        // The connection is opened inside the thread because Qt allows a database connection to be
        // used only from the thread that created it.
        auto db = t.connectAgain();
        if (db->isSqlite())
            sqlite3_busy_handler(static_cast<sqlite3 *>(db->sqliteConnection()), &noteBusyWait, &busyWaited);
        // No exception may leave the thread's function, as that would end the whole program. A
        // refusal by the posting rules is kept apart from other errors, since some callers expect
        // the first and none expects the second.
        try {
            runDocumentTransaction(*db, [&] { work(*db); });
        } catch (const PostingRefused &e) {
            refusal = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }));
    other->start();
    // The wait is observed in two ways. On PostgreSQL a third connection watches for a session
    // that is waiting for a lock; on SQLite the busy handler's flag tells it.
    bool waited = false;
    if (t.isPostgres()) {
        std::unique_ptr<db::Database> watch = t.connectAgain();
        waited = test::waitUntilWaitingForLock(*watch);
    } else {
        waited = QTest::qWaitFor([&] { return busyWaited.load(); }, test::kWorkWaitMs);
    }
    // The commit comes even when no wait was seen, because the second workstation may still need
    // the lock to finish and wait() would otherwise hang. Once wait() returns, the thread has
    // ended and the strings it wrote can be read without a mutex.
    first.commit();
    other->wait();
    // Without an observed wait the two runs may simply have followed each other, and the right
    // result would say nothing about locking. The text matches no expected refusal, so the calling
    // test fails.
    if (!waited)
        return "failure: the second workstation never waited for the first";
    if (!failure.isEmpty())
        return "failure: " + failure;
    return refusal;
}
}  // namespace

// Each test creates a TestDatabase of its own, so numbers such as FK1 or X1 can appear in several
// tests without meeting. Changes go through MoneyPosting inside a transaction, and the results are
// then read back with plain SQL or the helpers above.
class TestMoneyPosting : public QObject {
    Q_OBJECT
private slots:
    // The cases call the money posting service in transactions of their own, as
    // the document services' checked writes call it: no user's right is
    // checked in them.
    void initTestCase() { db::Database::setWriteChecksRequired(false); }

    void returnItemIsPaidTowardsZero()
    {
        test::TestDatabase t;
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).insertOpenItem(Side::Payable, item("V1", "CT1", -50)); });
        const MoneyDocument refund = document("FK1", "V1", "应付款", "现金", -20);
        inTransaction(t.db(), [&] {
            MoneyPosting m(t.db());
            m.insertDocument(Side::Payable, refund);
            MoneyDocumentLine l;
            l.appNo = "CT1";
            l.summary = "采购退货帐款";
            // One assignment fills three fields: the return is worth -50 and nothing has been
            // settled on it yet, so its payable, open and total amounts are the same.
            l.payable = l.openBefore = l.total = Money::of(-50);
            l.amount = Money::of(-20);
            m.insertLine(Side::Payable, refund, l);
        });
        // Settling -20 on an item of -50 gives a settled amount of -20 and leaves -50 + 20 = -30
        // open. Both move with the item's sign.
        const ItemState s = openItem(t.db(), Side::Payable, "CT1");
        QCOMPARE(s.ok, -20.0);
        QCOMPARE(s.open, -30.0);
        // Paying back more than is open would turn the item positive.
        QString refused;
        try {
            inTransaction(t.db(), [&] { MoneyPosting(t.db()).settle(Side::Payable, "V1", "CT1", Money::of(-30.01)); });
        } catch (const PostingRefused &e) {
            refused = e.message();
        }
        // For a return the limit is a lower bound: -30.01 against an open -30 would leave +0.01.
        // The message therefore says the payment may not be less than the open amount, where an
        // ordinary item's message says it may not be greater.
        QCOMPARE(refused, QString("编号为【CT1】的单据本次付款金额不可小于未付金额！"));
        QCOMPARE(openItem(t.db(), Side::Payable, "CT1").open, -30.0);
    }

    // An item paid to the cent in parts is settled: its open amount is
    // exactly 0, no list of open items shows it, and the next payment does
    // not take it for a return. The same for account balances and what a
    // prepayment has left after write-offs in parts.
    void paidToTheCentInPartsIsSettled_data()
    {
        // The side travels through the data table as an int and is cast back to Side in the test.
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QList<double>>("parts");
        // In plain doubles 0.3 - 0.1 - 0.2 gives about -2.8e-17 and not 0, which a query for open
        // amounts other than 0 would still find.
        QTest::newRow("receivable 0.30 by 0.10 and 0.20") << int(Side::Receivable) << 0.30 << 0.0 << QList<double>{0.10, 0.20};
        QTest::newRow("receivable 0.70 by seven 0.10")
            << int(Side::Receivable) << 0.70 << 0.0 << QList<double>(7, 0.10);
        // The discount comes off first: 10.30 - 0.10 makes 10.20 payable, and a single payment of
        // that sum must leave exactly 0.
        QTest::newRow("10.30 less 0.10, paid 10.20") << int(Side::Receivable) << 10.30 << 0.10 << QList<double>{10.20};
        QTest::newRow("payable 0.30 by 0.10 and 0.20") << int(Side::Payable) << 0.30 << 0.0 << QList<double>{0.10, 0.20};
        QTest::newRow("payable by thirds of cents")
            << int(Side::Payable) << 1.00 << 0.0 << QList<double>{0.33, 0.33, 0.34};
    }
    void paidToTheCentInPartsIsSettled()
    {
        QFETCH(int, side);
        QFETCH(double, total);
        QFETCH(double, discount);
        QFETCH(QList<double>, parts);
        test::TestDatabase t;
        const Side s = Side(side);
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).insertOpenItem(s, item("C1", "X1", total, discount)); });
        // Each part is settled in its own transaction, so the open amount is stored and read again
        // between parts. A rounding residue would have to survive that to be seen below.
        for (double part : parts)
            inTransaction(t.db(), [&] { MoneyPosting(t.db()).settle(s, "C1", "X1", Money::of(part)); });
        const ItemState st = openItem(t.db(), s, "X1");
        QVERIFY2(st.open == 0.0, qPrintable(QString::number(st.open, 'g', 17)));  // exactly, not nearly
        QCOMPARE(st.ok, st.payable);
        const QString table = s == Side::Payable ? "CustomerPaymentTable" : "CustomerAcceptTable";
        const QString open = s == Side::Payable ? "CustomerPaymentNoPrice" : "CustomerAcceptNoPrice";
        // The same exact test made by the database, in the form a list of open items would use. A
        // residue too small to show on a screen would still be counted here.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM " + table + " WHERE " + open + " <> 0").toInt(), 0);
        // Nothing more can be paid on it, not even a cent.
        QVERIFY_THROWS_EXCEPTION(PostingRefused,
                                 inTransaction(t.db(), [&] { MoneyPosting(t.db()).settle(s, "C1", "X1", Money::of(0.01)); }));

        // The account that took the parts and gave them back is where it was.
        openAccount(t.db(), "现金", 0);
        // The first pass takes in all the parts and the second pays them all out again, so the
        // balance goes from 0 up to the full sum and back in as many steps.
        for (bool in : {true, false})
            for (double part : parts)
                inTransaction(t.db(), [&] {
                    JournalEntry e = journal(document("J", "C1", "应收款", "现金", part), "收款");
                    in ? MoneyPosting(t.db()).moneyIn(e) : MoneyPosting(t.db()).moneyOut(e);
                });
        QVERIFY(balance(t.db(), "现金") == 0.0);

        // A prepayment written off in the same parts has nothing left, and
        // the write-off picker no longer offers it.
        const double paid = std::accumulate(parts.cbegin(), parts.cend(), 0.0);
        // The sum of the parts is made in doubles and may be slightly off, as 0.1 + 0.2 is
        // 0.30000000000000004. document() turns it into Money, and the exact check for nothing
        // left relies on that noise being gone.
        const MoneyDocument pre = document("PRE", "C1", s == Side::Payable ? "预付款" : "预收款", "现金", paid);
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).insertDocument(s, pre); });
        for (int i = 0; i < parts.size(); ++i)
            inTransaction(t.db(), [&] {
                MoneyPosting m(t.db());
                const QString no = QStringLiteral("WO%1").arg(i);
                // The write-off's own document and the write-off against PRE share one
                // transaction, so neither can be stored without the other.
                m.insertDocument(s, document(no, "C1", s == Side::Payable ? "预付转应付款" : "预收转应收款", "现金",
                                             parts.at(i)));
                m.writeOff(s, no, "PRE", Money::of(parts.at(i)));
            });
        // What is left is checked twice: as the posting service works it out, and as the view
        // returns it. The two must agree on exactly nothing.
        QVERIFY(MoneyPosting(t.db()).prepaymentLeft(s, "PRE") == Money());
        const QString view = s == Side::Payable ? "SELECT NoDuePrice FROM DueCXView WHERE DueNo = 'PRE'"
                                                : "SELECT NoAcceptPrice FROM AcceptCXView WHERE AcceptNo = 'PRE'";
        QVERIFY(t->scalar(view).toDouble() == 0.0);
    }

    // A database whose amounts were moved in binary floating point before
    // they were kept to four places: opened by this version, every residue
    // below half of the smallest unit is 0, other amounts as they were.
    void olderResiduesAreSettledOnUpgrade()
    {
        test::TestDatabase t(true, 31);
        db::Database &db = t.db();
        const double residue = 0.3 - 0.1 - 0.2;  // -2.8e-17
        // Makes sure the seeded value really is a residue. If it came out as 0, the row would pass
        // after the upgrade without proving anything.
        QVERIFY(residue != 0.0);
        test::seedExec(db, "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerTotalPrice, "
                "CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice) VALUES ('C1', 'XC1', 0.3, 0.3, :ok, :no)",
                {{"ok", 0.1 + 0.2}, {"no", residue}});
        test::seedExec(db, "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerTotalPrice, "
                "CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice) VALUES ('C1', 'XC2', 9.99, 9.99, 5, 4.99)");
        // Adding 1e-16 to 0.7 moves it to the next double above, so the settled amount is off as
        // well as the open one. Both columns need cleaning.
        test::seedExec(db, "INSERT INTO CustomerPaymentTable (CustomerNo, CustomerPaymentNo, CustomerTotPrice, "
                "CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice) VALUES ('V1', 'CG1', 0.7, 0.7, :ok, :no)",
                {{"ok", 0.7 + 1e-16}, {"no", -1.8e-15}});
        // This residue is positive, about 5.6e-17, while the open amounts above have negative
        // ones, so both signs are covered. The other account uses all four decimal places and must
        // come through unchanged.
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('现金', :b), ('银行', 1234.5678)",
                {{"b", 0.1 + 0.2 - 0.3}});
        test::seedExec(db, "INSERT INTO JZTable (JZNo, JZPrice, JZOkPrice) VALUES ('JZ1', 0.3, :ok)", {{"ok", 0.1 + 0.2}});

        // The rows have to be in place before this call, since the upgrade itself is what cleans
        // them.
        db::schema::upgrade(db);
        QVERIFY(openItem(db, Side::Receivable, "XC1").open == 0.0);
        QCOMPARE(openItem(db, Side::Receivable, "XC1").ok, 0.3);
        QCOMPARE(openItem(db, Side::Receivable, "XC2").open, 4.99);
        QVERIFY(openItem(db, Side::Payable, "CG1").open == 0.0);
        QCOMPARE(openItem(db, Side::Payable, "CG1").ok, 0.7);
        QVERIFY(balance(db, "现金") == 0.0);
        QCOMPARE(balance(db, "银行"), 1234.5678);
        QCOMPARE(db.scalar("SELECT JZOkPrice FROM JZTable WHERE JZNo = 'JZ1'").toDouble(), 0.3);
        // Only XC2, with its real 4.99, may still count as open. XC1 counted as well would mean
        // its residue survived.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable WHERE CustomerAcceptNoPrice <> 0").toInt(), 1);
    }

    // The column open is the open amount expected after the attempt. The test's item has a total
    // of 100 and a discount of 10, so each row starts from 90 open and nothing settled.
    void settlementLimits_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("open");
        QTest::addColumn<bool>("refused");
        QTest::newRow("payable, exactly what is open") << int(Side::Payable) << 90.0 << 0.0 << false;
        QTest::newRow("payable, one cent more") << int(Side::Payable) << 90.01 << 90.0 << true;
        QTest::newRow("payable, nothing") << int(Side::Payable) << 0.0 << 90.0 << false;
        // A negative line takes settlement back. With nothing settled before, it gives a settled
        // amount of -10 and 90 + 10 = 100 open, which is accepted although it is more than the
        // payable amount.
        QTest::newRow("payable, negative line") << int(Side::Payable) << -10.0 << 100.0 << false;
        QTest::newRow("receivable, part") << int(Side::Receivable) << 40.0 << 50.0 << false;
        QTest::newRow("receivable, too much") << int(Side::Receivable) << 91.0 << 90.0 << true;
    }
    void settlementLimits()
    {
        QFETCH(int, side);
        QFETCH(double, amount);
        QFETCH(double, open);
        QFETCH(bool, refused);
        test::TestDatabase t;
        const Side s = Side(side);
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).insertOpenItem(s, item("C1", "X1", 100, 10)); });
        bool wasRefused = false;
        try {
            inTransaction(t.db(), [&] { MoneyPosting(t.db()).settle(s, "C1", "X1", Money::of(amount)); });
        } catch (const PostingRefused &) {
            wasRefused = true;
        }
        QCOMPARE(wasRefused, refused);
        const ItemState st = openItem(t.db(), s, "X1");
        QCOMPARE(st.payable, 90.0);
        QCOMPARE(st.open, open);
        // Holds after a refusal too: the settled amount is then still 0 and the open amount equals
        // the payable 90.
        QVERIFY(near(st.open, st.payable - st.ok));
    }

    // An item can be deleted only while nothing is settled on it. Settling 30 blocks the deletion,
    // and settling -30 brings the settled amount back to 0 and frees it.
    void cancelAuditRefusedWhileSettled()
    {
        test::TestDatabase t;
        inTransaction(t.db(), [&] {
            MoneyPosting m(t.db());
            m.insertOpenItem(Side::Receivable, item("C1", "XC1", 100));
            m.settle(Side::Receivable, "C1", "XC1", Money::of(30));
        });
        QString refused;
        try {
            inTransaction(t.db(), [&] { MoneyPosting(t.db()).deleteOpenItem(Side::Receivable, "XC1"); });
        } catch (const PostingRefused &e) {
            refused = e.message();
        }
        QCOMPARE(refused, QString("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
        inTransaction(t.db(), [&] {
            // Both steps run in one transaction, so the deletion has to see the settlement that
            // was taken back just before it and is not yet committed.
            MoneyPosting m(t.db());
            m.settle(Side::Receivable, "C1", "XC1", Money::of(-30));
            m.deleteOpenItem(Side::Receivable, "XC1");
        });
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM CustomerAcceptTable").toInt(), 0);
    }

    void writeOffNeverExceedsWhatIsLeft()
    {
        test::TestDatabase t;
        openAccount(t.db(), "现金", 1000);
        const MoneyDocument pre = document("FK1", "V1", "预付款", "现金", 500);
        inTransaction(t.db(), [&] {
            MoneyPosting m(t.db());
            m.insertDocument(Side::Payable, pre);
            // Only the prepayment itself moves money. The write-offs below use up what was already
            // paid, so no journal entry is posted for them.
            m.moneyOut(journal(pre, "预付款"));
            m.insertDocument(Side::Payable, document("FK2", "V1", "预付转应付款", "现金", 300));
            m.writeOff(Side::Payable, "FK2", "FK1", Money::of(300));
            m.insertDocument(Side::Payable, document("FK3", "V1", "预付转应付款", "现金", 200));
            m.writeOff(Side::Payable, "FK3", "FK1", Money::of(200));
        });
        // 500 less 300 and 200 leaves nothing, so even the smallest amount tried next, 0.01, must
        // be refused.
        QCOMPARE(MoneyPosting(t.db()).prepaymentLeft(Side::Payable, "FK1"), Money());
        QString refused;
        try {
            inTransaction(t.db(), [&] {
                MoneyPosting m(t.db());
                m.insertDocument(Side::Payable, document("FK4", "V1", "预付转应付款", "现金", 0.01));
                m.writeOff(Side::Payable, "FK4", "FK1", Money::of(0.01));
            });
        } catch (const PostingRefused &e) {
            refused = e.message();
        }
        QCOMPARE(refused, QString("编号为【FK1】的单据已被其它用户冲销,您无法进行预付冲销作业！"));
        // FK1, FK2 and FK3 remain. FK4 had been inserted before its write-off was refused, so a
        // count of 4 would mean the refused transaction was not undone as a whole.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM DueMasterTable").toInt(), 3);
        // A consumed prepayment cannot be taken back.
        QVERIFY_THROWS_EXCEPTION(PostingRefused, MoneyPosting(t.db()).removeDocument(Side::Payable, "FK1"));
    }

    void modifiedPaymentMovesBetweenAccounts()
    {
        test::TestDatabase t;
        openAccount(t.db(), "A", 1000);
        openAccount(t.db(), "B", 1000);
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).insertOpenItem(Side::Payable, item("V1", "CR1", 300)); });
        // Posts a whole payment: header, one line that settles CR1, and the money leaving the
        // account. It opens no transaction, so the caller can join it with the removal of the
        // earlier version.
        auto pay = [&](const QString &account, double amount) {
            const MoneyDocument d = document("FK1", "V1", "应付款", account, amount);
            MoneyPosting m(t.db());
            m.insertDocument(Side::Payable, d);
            MoneyDocumentLine l;
            l.appNo = "CR1";
            l.amount = Money::of(amount);
            m.insertLine(Side::Payable, d, l);
            m.moneyOut(journal(d, "采购付款"));
        };
        inTransaction(t.db(), [&] { pay("A", 100); });
        inTransaction(t.db(), [&] {
            // Changing a document means removing it and posting it again under the same number.
            // The removal gives A its 100 back and reopens CR1 to 300; the new payment then takes
            // 80 from B, leaving 920 there and 220 open on the item.
            MoneyPosting(t.db()).removeDocument(Side::Payable, "FK1");
            pay("B", 80);
        });
        QCOMPARE(balance(t.db(), "A"), 1000.0);
        QCOMPARE(balance(t.db(), "B"), 920.0);
        // The removal must take the old journal row with it. If it stayed, there would be two rows
        // for FK1, one of them still on account A.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM MoneyMoveTable WHERE MoneyMoveAppNo = 'FK1'").toInt(), 1);
        QCOMPARE(t->scalar("SELECT AccountName FROM MoneyMoveTable WHERE MoneyMoveAppNo = 'FK1'").toString(), QString("B"));
        QCOMPARE(openItem(t.db(), Side::Payable, "CR1").open, 220.0);
    }

    // Random open items, payments and receipts, prepayments, write-offs,
    // removals and cancel-audits. After every step: open = payable −
    // settled on every item and never past 0, every balance = its opening
    // plus its journal, no prepayment consumed beyond its amount, and a
    // refused step changed nothing. Removing everything leaves the
    // openings.
    void randomSequences()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const QStringList accounts{"现金", "银行"};
        openAccount(db, accounts[0], 1000);
        openAccount(db, accounts[1], 5000);
        const QStringList start = moneyTables(db);

        // A fixed seed repeats the same sequence on every run with one standard library. Another
        // library may draw other numbers, because the standard fixes the generator's output but
        // not that of the distributions.
        std::mt19937 rng(42);
        // Returns 0 to n - 1. n must be at least 1, so a caller that picks from a list has to know
        // that the list is not empty.
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        // Returns an amount from 0 to max rounded to cents. With max 1 it also serves as a share
        // in steps of a hundredth.
        auto money = [&](double max) { return std::round(std::uniform_real_distribution<double>(0, max)(rng) * 100) / 100; };
        struct Item {
            Side side;
            QString customer, no;
        };
        struct Doc {
            Side side;
            QString no;
        };
        // These lists follow what was committed: entries are added or removed only after attempt()
        // returned true. docs holds all kinds of documents in order of creation, which the final
        // clean-up depends on.
        QList<Item> items;
        QList<Doc> docs, prepayments;
        int refusals = 0, serial = 0;

        // Compares the stored amounts with each other and not with a second calculation in the
        // test, so it holds for whatever sequence was drawn.
        auto check = [&]() {
            for (const char *sql : {"SELECT CustomerPaymentPrice, CustomerPaymentOkPrice, CustomerPaymentNoPrice "
                                    "FROM CustomerPaymentTable",
                                    "SELECT CustomerAcceptPrice, CustomerAcceptOkPrice, CustomerAcceptNoPrice "
                                    "FROM CustomerAcceptTable"}) {
                QSqlQuery q = db.exec(sql);
                while (q.next()) {
                    const double p = q.value(0).toDouble(), ok = q.value(1).toDouble(), open = q.value(2).toDouble();
                    QVERIFY(near(open, p - ok));
                    // The sign of the payable amount decides which way is too far: a positive item
                    // may not go below 0 and a return may not go above it, give or take rounding.
                    QVERIFY(p >= 0 ? open > -1e-6 : open < 1e-6);
                }
            }
            // Rows marked 增 add to the account and the others subtract. The opening needs no term
            // of its own because openAccount posted it as a journal row, and COALESCE turns the
            // sum over no rows into 0.
            QSqlQuery a = db.exec("SELECT a.AccountName, a.AccountBalance, "
                                  "(SELECT COALESCE(SUM(CASE WHEN m.MoneyMoveType = '增' THEN m.MoneyMovePrice "
                                  "ELSE -m.MoneyMovePrice END), 0) FROM MoneyMoveTable m "
                                  "WHERE m.AccountName = a.AccountName) FROM AccountTable a");
            while (a.next())
                QVERIFY2(near(a.value(1).toDouble(), a.value(2).toDouble()), qPrintable(a.value(0).toString()));
            for (const Doc &p : prepayments)
                QVERIFY(MoneyPosting(db).prepaymentLeft(p.side, p.no) >= Money());
        };
        // Returns true when the work was committed and false when it was refused, having compared
        // the tables with their state before. Only PostingRefused counts as a refusal; other
        // exceptions go on and fail the test.
        auto attempt = [&](const std::function<void()> &work) {
            const QStringList before = moneyTables(db);
            try {
                inTransaction(db, work);
                return true;
            } catch (const PostingRefused &) {
                ++refusals;
                const QStringList after = moneyTables(db);
                if (after != before)
                    qWarning() << "refused step left changes";
                // QCOMPARE leaves the enclosing function with a plain return, which does not
                // compile in a lambda that returns bool. The inner lambda returns nothing and so
                // can hold it.
                [&] { QCOMPARE(after, before); }();
                return false;
            }
        };

        for (int n = 0; n < 120; ++n) {
            const Side side = pick(2) ? Side::Payable : Side::Receivable;
            const QString customer = QString("P%1").arg(pick(3));
            const QString account = accounts[pick(2)];
            // Six equally likely draws, two of which mean a payment or receipt. A draw of 4
            // without prepayments or 5 without documents does nothing in that step except run the
            // check.
            const int op = pick(6);
            // Until three items exist, a step creates one whatever was drawn. The later branches
            // can therefore pick from items without testing for an empty list.
            if (op == 0 || items.size() < 3) {
                // A source document's audit: its open item, sometimes a return.
                const Item it{side, customer, QString("S%1").arg(++serial)};
                // One item in four is a return. The size is between 50 and 550 and the discount at
                // most 20, so an ordinary item always keeps at least 30 to pay.
                const double total = (pick(4) == 0 ? -1 : 1) * (50 + money(500));
                if (attempt([&] { MoneyPosting(db).insertOpenItem(side, item(customer, it.no, total, money(20))); }))
                    items << it;
            } else if (op == 1 || op == 2) {
                // A payment or receipt over some open items of one partner.
                QList<Item> mine;
                for (const Item &i : items)
                    if (i.side == side && i.customer == customer)
                        mine << i;
                // With no item of this partner on this side there is nothing to pay. The step is
                // skipped together with its check, as no table was touched.
                if (mine.isEmpty())
                    continue;
                const MoneyDocument d = document(QString("M%1").arg(++serial), customer,
                                                 side == Side::Payable ? "应付款" : "应收款", account, 0);
                if (attempt([&] {
                        MoneyPosting m(db);
                        // The header is stored before its lines but must carry their total. The
                        // lines are therefore drawn first and summed into this copy, and only then
                        // is anything inserted.
                        MoneyDocument head = d;
                        QList<MoneyDocumentLine> lines;
                        // At least one line and at most as many as there are items, the bound
                        // being drawn anew on each round. The same item may come up twice: two
                        // lines of 60 on an open 100 each fit alone, but the second then finds
                        // only 40 and the document is refused.
                        for (int k = 0; k < 1 + pick(int(mine.size())); ++k) {
                            const Item &i = mine[pick(int(mine.size()))];
                            const ItemState s = openItem(db, side, i.no);
                            MoneyDocumentLine l;
                            l.appNo = i.no;
                            l.payable = Money::of(s.payable);
                            l.settledBefore = Money::of(s.ok);
                            l.openBefore = Money::of(s.open);
                            // Mostly within what is open, sometimes more.
                            l.amount = Money::of(std::round(s.open * (pick(5) == 0 ? 1.3 : money(1)) * 100) / 100);
                            head.amount += l.amount;
                            lines << l;
                        }
                        head.linesTotal = head.amount;
                        m.insertDocument(side, head);
                        for (const MoneyDocumentLine &l : lines)
                            m.insertLine(side, head, l);
                        if (side == Side::Payable)
                            m.moneyOut(journal(head, "采购付款"));
                        else
                            m.moneyIn(journal(head, "客户收款"));
                    }))
                    docs << Doc{side, d.number};
            } else if (op == 3) {
                // A prepayment or advance receipt.
                const MoneyDocument d = document(QString("Y%1").arg(++serial), customer,
                                                 side == Side::Payable ? "预付款" : "预收款", account, 100 + money(400));
                // The document and its movement of money are posted together: a prepayment leaves
                // the account, an advance receipt enters it.
                if (attempt([&] {
                        MoneyPosting m(db);
                        m.insertDocument(side, d);
                        if (side == Side::Payable)
                            m.moneyOut(journal(d, "预付款"));
                        else
                            m.moneyIn(journal(d, "预收款"));
                    })) {
                    docs << Doc{side, d.number};
                    prepayments << Doc{side, d.number};
                }
            } else if (op == 4 && !prepayments.isEmpty()) {
                // A write-off of a prepayment, sometimes of more than is left.
                const Doc p = prepayments[pick(int(prepayments.size()))];
                const double left = MoneyPosting(db).prepaymentLeft(p.side, p.no).toDouble();
                // The added cent keeps the amount above 0 and makes some write-offs go too far.
                // With 200 left, a factor of 1.2 gives 240.01 and a share of 1.00 gives 200.01,
                // both too much; with nothing left, 0.01 is tried.
                const double amount = std::round(left * (pick(4) == 0 ? 1.2 : money(1)) * 100) / 100 + 0.01;
                const MoneyDocument d = document(QString("W%1").arg(++serial), customer,
                                                 p.side == Side::Payable ? "预付转应付款" : "预收转应收", account, amount);
                if (attempt([&] {
                        MoneyPosting m(db);
                        m.insertDocument(p.side, d);
                        m.writeOff(p.side, d.number, p.no, Money::of(amount));
                    }))
                    docs << Doc{p.side, d.number};
            } else if (op == 5 && !docs.isEmpty()) {
                // Deleting a document, or cancelling a source document's audit.
                if (pick(2)) {
                    const int k = pick(int(docs.size()));
                    // Refusals are expected here, for example when the chosen document is a
                    // prepayment that a write-off has already used. The document then stays in the
                    // list.
                    if (attempt([&] { MoneyPosting(db).removeDocument(docs[k].side, docs[k].no); }))
                        docs.removeAt(k);
                } else {
                    const int k = pick(int(items.size()));
                    if (attempt([&] { MoneyPosting(db).deleteOpenItem(items[k].side, items[k].no); }))
                        items.removeAt(k);
                }
            }
            check();
        }
        // Guards the test itself: a run without a refusal, or with hardly any documents at the
        // end, would pass all the checks above without having tried much.
        QVERIFY(refusals > 0);
        QVERIFY(docs.size() > 10);

        // Removing every document (consumers before what they consume) and
        // every open item leaves the openings.
        inTransaction(db, [&] {
            MoneyPosting m(db);
            // Going backwards takes write-offs away before the prepayments they were made from,
            // which could not be removed otherwise. The open items come last, once the removed
            // payments have left nothing settled on them.
            for (int k = int(docs.size()) - 1; k >= 0; --k)
                m.removeDocument(docs[k].side, docs[k].no);
            for (const Item &i : items)
                m.deleteOpenItem(i.side, i.no);
        });
        // The snapshot was taken right after the two openings were posted, so equality shows that
        // the removals gave back every balance and left no row behind in these tables.
        QCOMPARE(moneyTables(db), start);
    }

    void journalNeedsAnExistingAccount()
    {
        test::TestDatabase t;
        openAccount(t.db(), "现金", 100);
        const QStringList before = moneyTables(t.db());
        // The account name differs from the existing 现金 in its second character, like a slip in
        // typing. Both directions must refuse it instead of creating an account or posting a
        // journal row without one.
        JournalEntry e = journal(document("FK1", "V1", "应付款", "现全", 30), "采购付款");
        for (bool out : {true, false}) {
            QString refused;
            try {
                inTransaction(t.db(), [&] {
                    MoneyPosting m(t.db());
                    if (out)
                        m.moneyOut(e);
                    else
                        m.moneyIn(e);
                });
            } catch (const PostingRefused &r) {
                refused = r.message();
            }
            QCOMPARE(refused, QString("账户【现全】不存在，请选择已有的账户！"));
            QCOMPARE(moneyTables(t.db()), before);
        }
        // The name compares without case, as every key does.
        test::seedExec(t, "INSERT INTO AccountTable (AccountName, AccountBalance) VALUES ('Bank', 0)");
        e.accountName = "BANK";
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).moneyIn(e); });
        // The entry said BANK and the stored name is Bank. The 30 must arrive on the existing
        // account.
        QCOMPARE(balance(t.db(), "Bank"), 30.0);
    }

    // Two workstations on one row at once: the second sees the first.
    void twoWorkstationsSettleOnePayable()
    {
        test::TestDatabase t;
        inTransaction(t.db(), [&] { MoneyPosting(t.db()).insertOpenItem(Side::Payable, item("V1", "CR1", 100)); });
        // Both try to settle the full 100. The second must read the open amount only after the
        // first has committed, find 0 and be refused; working from the earlier 100 it would settle
        // the item twice.
        const QString refused =
            secondWorkstation(t, [](db::Database &db) { MoneyPosting(db).settle(Side::Payable, "V1", "CR1", Money::of(100)); });
        QCOMPARE(refused, QString("编号为【CR1】的单据本次付款金额不可大于未付金额！"));
        const ItemState s = openItem(t.db(), Side::Payable, "CR1");
        QCOMPARE(s.ok, 100.0);
        QCOMPARE(s.open, 0.0);
    }

    void twoWorkstationsWriteOffOnePrepayment()
    {
        test::TestDatabase t;
        openAccount(t.db(), "现金", 1000);
        const MoneyDocument pre = document("FK1", "V1", "预付款", "现金", 100);
        inTransaction(t.db(), [&] {
            MoneyPosting m(t.db());
            m.insertDocument(Side::Payable, pre);
            m.moneyOut(journal(pre, "预付款"));
        });
        int serial = 0;
        // The work runs once on the test's thread and once on the second workstation's, and both
        // count up the same serial.
        QMutex serialMutex;
        const QString refused = secondWorkstation(t, [&](db::Database &db) {
            QString no;
            {
                QMutexLocker l(&serialMutex);
                // Gives FK2 to the first workstation and FK3 to the second, as FK1 is the
                // prepayment. With different numbers the two can collide only over the prepayment,
                // not over a document number.
                no = QString("FK%1").arg(++serial + 1);
            }
            MoneyPosting m(db);
            m.insertDocument(Side::Payable, document(no, "V1", "预付转应付款", "现金", 100));
            m.writeOff(Side::Payable, no, "FK1", Money::of(100));
        });
        QCOMPARE(refused, QString("编号为【FK1】的单据已被其它用户冲销,您无法进行预付冲销作业！"));
        QCOMPARE(MoneyPosting(t.db()).prepaymentLeft(Side::Payable, "FK1"), Money());
        // One write-off row remains, the first workstation's. The refused one must leave neither a
        // row here nor anything taken from the prepayment.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM CXTable").toInt(), 1);
    }

    void twoWorkstationsMoveOneAccount()
    {
        test::TestDatabase t;
        openAccount(t.db(), "现金", 1000);
        int serial = 0;
        QMutex serialMutex;
        const QString refused = secondWorkstation(t, [&](db::Database &db) {
            QString no;
            {
                QMutexLocker l(&serialMutex);
                no = QString("FY%1").arg(++serial);
            }
            MoneyPosting(db).moneyOut(journal(document(no, "V1", "费用", "现金", 30), "费用支出"));
        });
        // Unlike in the two tests above, both changes are allowed, so no refusal is expected. The
        // failure texts of secondWorkstation would show up here as well.
        QCOMPARE(refused, QString());
        // 1000 - 30 - 30 = 940. If the second workstation had worked from the balance it saw
        // before the first committed, one payment would be lost and 970 would remain.
        QCOMPARE(balance(t.db(), "现金"), 940.0);
        // The opening receipt and one row for each of the two payments.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM MoneyMoveTable").toInt(), 3);
    }
};

KELVO_TEST_GUILESS_MAIN(TestMoneyPosting)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneyposting.moc"
