// KELVO_DB_TEST
// The shared test fixtures: table snapshots, failing triggers, a logged-in
// user with chosen rights.

#include "core/loginstate.h"
#include "core/password.h"
#include "core/rights.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The values are bound as parameters, not spliced into the text, so kNull reaches the column as
// NULL while "" is stored as an empty string. The snapshot tests below rely on that difference.
void addAccount(db::Database &db, const QVariant &name, const QVariant &no, const QVariant &bank,
                const QVariant &balance, const QVariant &note)
{
    test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountNo, AccountBank, AccountBalance, AccountNote) "
            "VALUES (:a, :n, :b, :x, :o)",
            {{"a", name}, {"n", no}, {"b", bank}, {"x", balance}, {"o", note}});
}

// A null variant that still carries the string type; unlike "", it reads back as NULL in a
// snapshot.
const QVariant kNull = QVariant(QMetaType::fromType<QString>());

}  // namespace

// Each slot builds its own TestDatabase, so no rows pass from one slot to the next. A slot ending
// in _data fills the table from which QtTest runs the slot of the same name, once per row.
class TestFixtures : public QObject {
    Q_OBJECT

private slots:
    void rowsAsText();
    void rowsInAFixedOrder();
    void namesAreChecked();
    void rowChanges_data();
    void rowChanges();
    void failingTrigger_data();
    void failingTrigger();
    void failingTriggerCountsInsideTransactions();
    void userWithChosenRights();
};

void TestFixtures::rowsAsText()
{
    test::TestDatabase t;
    addAccount(t.db(), "B", kNull, "", 1.5, "x");
    // At six decimals this rounds to zero, and the expected text is 0.000000 without a minus sign.
    // A snapshot must not differ over the sign of a rounding remainder.
    addAccount(t.db(), "A", "7", "b", -0.0000001, kNull);
    QCOMPARE(test::tableRows(t.db(), "accounttable", "AccountName"),
             QStringList({"A|7|b|0.000000|NULL", "B|NULL||1.500000|x"}));
    // The last argument is the number of decimals: 1.5 reads 1.50 here and 1.500000 with the
    // default of six.
    QCOMPARE(test::tableRows(t.db(), "AccountTable", "AccountName", 2), QStringList({"A|7|b|0.00|NULL", "B|NULL||1.50|x"}));
    // With several tables each line starts with its table's name. WarehouseTable has no rows here,
    // so it adds no line at all.
    QCOMPARE(test::tablesRows(t.db(), {"AccountTable", "WarehouseTable"}, 1),
             QStringList({"AccountTable:A|7|b|0.0|NULL", "AccountTable:B|NULL||1.5|x"}));
}

void TestFixtures::rowsInAFixedOrder()
{
    // The same rows written in another order read the same, also when the
    // order columns tie.
    test::TestDatabase t;
    // Three of the four rows share the bank "same", so ordering by AccountBank alone leaves their
    // order open.
    const QList<QStringList> rows = {{"C", "same"}, {"A", "same"}, {"B", "other"}, {"D", "same"}};
    QStringList byBank[2], sorted[2];
    for (int pass = 0; pass < 2; ++pass) {
        test::seedExec(t, "DELETE FROM AccountTable");
        for (int i = 0; i < rows.size(); ++i) {
            // The first pass inserts C, A, B, D, the second D, B, A, C.
            const QStringList &r = rows[pass == 0 ? i : rows.size() - 1 - i];
            addAccount(t.db(), r[0], "", r[1], 0, "");
        }
        byBank[pass] = test::tableRows(t.db(), "AccountTable", "AccountBank");
        sorted[pass] = test::tableRows(t.db(), "AccountTable");
    }
    QCOMPARE(byBank[1], byBank[0]);
    QCOMPARE(sorted[1], sorted[0]);
    QCOMPARE(byBank[0].first(), QString("B||other|0.000000|"));
    // The tied rows come as A, C, D, which is neither insertion order, so the remaining columns
    // must settle a tie.
    QCOMPARE(byBank[0].mid(1), QStringList({"A||same|0.000000|", "C||same|0.000000|", "D||same|0.000000|"}));
}

// Table and column names cannot be bound as SQL parameters, so the fixtures have to refuse bad
// ones themselves. Each call here must end in a DbError.
void TestFixtures::namesAreChecked()
{
    test::TestDatabase t;
    QVERIFY_THROWS_EXCEPTION(db::DbError, test::tableRows(t.db(), "NoSuchTable"));
    QVERIFY_THROWS_EXCEPTION(db::DbError, test::tableRows(t.db(), "AccountTable", "AccountName; DELETE FROM ItemTable"));
    QVERIFY_THROWS_EXCEPTION(db::DbError, test::FailingTrigger(t.db(), "AccountTable", "TRUNCATE"));
    QVERIFY_THROWS_EXCEPTION(db::DbError, test::FailingTrigger(t.db(), "AccountTable x", "INSERT"));
    // Rows are counted from 1, so 0 is refused as a position.
    QVERIFY_THROWS_EXCEPTION(db::DbError, test::FailingTrigger(t.db(), "AccountTable", "INSERT", 0));
    test::TestUser user(t.db());
    QVERIFY_THROWS_EXCEPTION(db::DbError, user.allow({"NoSuchFlag"}));
    // SetUserPassword is a real column of SetUserTable, but it is not a right: a name must be more
    // than an existing column to be allowed.
    QVERIFY_THROWS_EXCEPTION(db::DbError, user.allow({"SetUserPassword"}));
}

void TestFixtures::rowChanges_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("changes");
    QTest::newRow("nothing") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{};
    QTest::newRow("order alone") << QStringList{"a", "b"} << QStringList{"b", "a"} << QStringList{};
    QTest::newRow("one changed") << QStringList{"a", "b"} << QStringList{"a", "c"} << QStringList{"- b", "+ c"};
    // Rows are compared as a multiset. One b pairs with the b that stayed, so a and the other b
    // are reported gone and c as new, with the removals listed first.
    QTest::newRow("a twin gone") << QStringList{"a", "b", "b"} << QStringList{"b", "c"}
                                 << QStringList{"- a", "- b", "+ c"};
    QTest::newRow("a twin added") << QStringList{"b"} << QStringList{"b", "b"} << QStringList{"+ b"};
}

void TestFixtures::rowChanges()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, changes);
    QCOMPARE(test::rowChanges(before, after), changes);
}

void TestFixtures::failingTrigger_data()
{
    // Each statement runs on its own; "ok" or "fail" for each.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("kind");
    // Which affected row is the first to be refused, counted from the creation of the trigger.
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<int>("rowsAfter");

    const QString ins = "INSERT INTO AccountTable (AccountName) VALUES ('%1')";
    QTest::newRow("the first insert") << "AccountTable" << "insert" << 1 << QStringList{}
                                      << QStringList{ins.arg("A"), ins.arg("B")} << QStringList{"fail", "fail"} << 0;
    // A and B take the count to two and C would be the third. Its refusal leaves the count at two,
    // so D is again the third and fails as well.
    QTest::newRow("the third insert and later ones")
        << "AccountTable" << "INSERT" << 3 << QStringList{}
        << QStringList{ins.arg("A"), ins.arg("B"), ins.arg("C"), ins.arg("D")}
        << QStringList{"ok", "ok", "fail", "fail"} << 2;
    // The insert of B and the update pass uncounted. The delete is refused at its first row, so A
    // and B both stay.
    QTest::newRow("other statements are not counted")
        << "AccountTable" << "DELETE" << 1 << QStringList{ins.arg("A")}
        << QStringList{ins.arg("B"), "UPDATE AccountTable SET AccountNote = 'x'", "DELETE FROM AccountTable"}
        << QStringList{"ok", "ok", "fail"} << 2;
    // Rows are counted, not statements: the first deleted row is within the limit, the second
    // raises the error, and the database undoes the whole statement, leaving all three.
    QTest::newRow("a delete of many rows fails as a whole")
        << "AccountTable" << "DELETE" << 2 << QStringList{ins.arg("A"), ins.arg("B"), ins.arg("C")}
        << QStringList{"DELETE FROM AccountTable"} << QStringList{"fail"} << 3;
    // The row version's own update does not count as a second update.
    const QString upd = "UPDATE ItemInOutMasterTable SET ItemInOutMasterNote = '%1'";
    QTest::newRow("the second update of a row-versioned table")
        << "ItemInOutMasterTable" << "Update" << 2
        << QStringList{"INSERT INTO ItemInOutMasterTable (ItemInOutNo) VALUES ('R1')"}
        << QStringList{upd.arg("x"), upd.arg("y"), upd.arg("z")} << QStringList{"ok", "fail", "fail"} << 1;
}

void TestFixtures::failingTrigger()
{
    QFETCH(QString, table);
    QFETCH(QString, kind);
    QFETCH(int, n);
    QFETCH(QStringList, setup);
    QFETCH(QStringList, statements);
    QFETCH(QStringList, outcomes);
    QFETCH(int, rowsAfter);

    test::TestDatabase t;
    // The setup runs before the trigger exists, so its rows are not counted.
    for (const QString &s : setup)
        t->exec(s);
    // Taken before the trigger is made, so that a helper table left behind would show in the
    // comparison after the block.
    const QStringList tablesBefore = t->tableNames();
    {
        test::FailingTrigger failing(t.db(), table, kind, n);
        QStringList got;
        for (const QString &s : statements) {
            try {
                t->exec(s);
                got << "ok";
            } catch (const db::DbError &e) {
                // The text must be the trigger's own; a statement failing for another reason would
                // otherwise pass as the expected refusal.
                QVERIFY2(e.message().contains(failing.message()), qPrintable(e.message()));
                got << "fail";
            }
        }
        QCOMPARE(got, outcomes);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM " + table).toInt(), rowsAfter);
    }
    // Gone without a trace: the refused statements pass now.
    QCOMPARE(t->tableNames(), tablesBefore);
    // In PostgreSQL a trigger's function is an object of its own and outlives a dropped trigger,
    // so pg_proc is searched; SQLite lists its triggers in sqlite_master.
    if (t->isPostgres())
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM pg_proc WHERE proname LIKE 'kelvo_fail%'").toInt(), 0);
    else
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'kelvo_fail%'").toInt(), 0);
    for (int i = 0; i < statements.size(); ++i)
        if (outcomes[i] == "fail")
            t->exec(statements[i]);
}

void TestFixtures::failingTriggerCountsInsideTransactions()
{
    test::TestDatabase t;
    auto other = t.connectAgain();  // as the program's own connection
    const QString ins = "INSERT INTO AccountTable (AccountName) VALUES ('%1')";
    // The trigger is made on the test's connection, but the inserts come over the other one, so it
    // must work across connections.
    test::FailingTrigger failing(t.db(), "AccountTable", "INSERT", 2);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A rolled-back transaction takes its rows off the count: the retry
        // fails at the same row.
        other->begin();
        other->exec(ins.arg("A"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, other->exec(ins.arg("B")));
        // PostgreSQL accepts no further statement in a transaction after an error, so the rollback
        // has to come before the next query on this connection.
        other->rollback();
        QCOMPARE(failing.count(), 0);
    }
    other->exec(ins.arg("A"));
    QCOMPARE(failing.count(), 1);
    // Removed by hand while the object still lives: B would be the second row and be refused, but
    // now it and C pass.
    failing.remove();
    other->exec(ins.arg("B"));
    other->exec(ins.arg("C"));
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM AccountTable").toInt(), 3);
}

void TestFixtures::userWithChosenRights()
{
    test::TestDatabase t;
    // The program's login state is shared by the whole process, so it is emptied and marked
    // "Before". The connection keeps a working user of its own, which is marked too, and both
    // marks are checked at the end.
    test::programSession().reset();
    test::programSession().CurrentUserNo = "Before";
    t->setWorkingUser({"Before", QDate(2031, 1, 1)});
    FormRights itemRights;
    itemRights.add = itemRights.search = true;
    {
        test::TestUser user(t.db(), "T01");
        QCOMPARE(t->scalar("SELECT UserName FROM UserTable WHERE UserNo = 'T01'").toString(), QString("测试员"));
        // Without a rights argument grant() gives every right on the form. Form and flag names
        // match in any letter case.
        user.grant("FrmItem", itemRights).grant("frmwarehouse").allow({"AddItemType", "showinprice"});
        user.setPassword("pw");

        QCOMPARE(ReadFormRights(t.db(), "T01", "FRMITEM"), itemRights);
        QVERIFY(ReadFormRights(t.db(), "T01", "FrmWarehouse").isAll());
        QVERIFY(ReadFormRights(t.db(), "T01", "FrmCustomer").isNone());
        user.grant("FrmItem", FormRights{});  // replaces the earlier row
        QVERIFY(ReadFormRights(t.db(), "T01", "FrmItem").isNone());
        // Two rows, FrmItem and the warehouse form: the second grant for FrmItem took the place of
        // the first, and an empty set of rights still keeps its row.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'T01'").toInt(), 2);
        const QString stored = t->scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'T01'").toString();
        QVERIFY(isPasswordHash(stored));
        QVERIFY(verifyPassword(stored, "pw"));

        QCOMPARE(test::programSession().CurrentUserNo, QString("Before"));  // not before logIn()
        QCOMPARE(t->actingUser(), QString("Before"));
        user.logIn(QDate(2031, 2, 3));
        // A reference, so the login of the second user further down shows through it too.
        const LoginState &l = test::programSession();
        // He works on the connection on that date.
        QCOMPARE(t->workingUser().userNo, QString("T01"));
        QCOMPARE(t->workingUser().businessDate, QDate(2031, 2, 3));
        QCOMPARE(user.state().CurrentUserNo, QString("T01"));
        QCOMPARE(l.CurrentUserNo, QString("T01"));
        QCOMPARE(l.CurrentUserName, QString("测试员"));
        QCOMPARE(l.BusinessDate, QDate(2031, 2, 3));
        QVERIFY(l.AddItemType);
        QVERIFY(l.ShowInPrice);
        QVERIFY(!l.EditItemType);
        QVERIFY(!l.AddUserType);

        test::TestUser boss(t.db(), "T02", "老板");
        boss.allowAll().logIn();
        // AddUserType was false for T01 a few lines above; allowAll() must turn on flags that no
        // test named.
        QVERIFY(l.AddUserType && l.DeleteCustomerType && l.SelfCheck && l.DesignReport && l.ShowAppPrice);
        QCOMPARE(l.CurrentUserNo, QString("T02"));
        QCOMPARE(t->actingUser(), QString("T02"));
    }
    // Each user puts back the login state and the connection's user it found.
    QCOMPARE(test::programSession().CurrentUserNo, QString("Before"));
    QVERIFY(!test::programSession().AddItemType);
    QCOMPARE(t->workingUser().userNo, QString("Before"));
    QCOMPARE(t->workingUser().businessDate, QDate(2031, 1, 1));
}

KELVO_TEST_GUILESS_MAIN(TestFixtures)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_fixtures.moc"
