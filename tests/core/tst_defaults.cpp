// KELVO_DB_TEST
// Contents of a new database, and the clearing that returns a database to
// that state in one transaction.
#include "core/defaults.h"
#include "core/helpers.h"
#include "core/password.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The year lies outside 2011 to 2016, so LockTable gets six fixed years plus this one, which is
// the 7 the tests expect.
const QDate kBusinessDate(2026, 5, 20);

// Runs one COUNT per table and keys the result by the name as spelt in the list. The table name is
// spliced into the text because SQL cannot bind an identifier as a parameter.
QMap<QString, int> rowCounts(db::Database &db, const QStringList &tables)
{
    QMap<QString, int> out;
    for (const QString &t : tables)
        out.insert(t, db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt());
    return out;
}

// One row in every column of every clearable table: the literal '1' fits
// every column type on both engines.
void fillEveryTable(db::Database &db)
{
    // The tables and columns are read from the database itself, so a table added to the clearable
    // set is filled without a change here.
    for (const QString &t : clearableTables(db)) {
        const QStringList cols = db.columns(t);
        QStringList vals;
        for (int i = 0; i < cols.size(); ++i)
            vals << QStringLiteral("'1'");
        // Tables that already hold default rows keep them: '1' is a new key.
        test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(','), vals.join(',')));
    }
    // These rows go into tables that a clearing must leave alone. The company row already exists,
    // so it is renamed: the changed name later tells a kept row from a newly made default.
    test::seedExec(db, "INSERT INTO ReportTable (ReportType, ReportName, ReportDesignUser) VALUES ('销售出库单', '模板一', 'Admin')");
    test::seedExec(db, "INSERT INTO DBFieldTable (FieldNo, FieldChineseName) VALUES ('KeepMeField', '保留')");
    test::seedExec(db, "UPDATE CompanyTable SET CompanyName = '示例公司'");
}

// The default rows each table holds right after a clearing.
QMap<QString, int> defaultCounts(db::Database &db)
{
    // Admin holds one detail row per program, so this count is read from ProgramTable, which a
    // clearing keeps, instead of being written as a number.
    const int programs = db.scalar("SELECT COUNT(*) FROM ProgramTable").toInt();
    // A table missing from this map is expected to be empty after a clearing.
    return {{"UserTypeTable", 1},      {"UserTable", 1},          {"SetUserTable", 1},
            {"SetUserDetailTable", programs},
            {"ItemTypeTable", 1},      {"CustomerTypeTable", 1},  {"PaymentTypeTable", 2},
            {"InvoiceTypeTable", 3},   {"CustomerGradeTable", 2}, {"MoveTypeTable", 2},
            {"LockTable", 7}};
}

}  // namespace

// Qt Test runs the private slots in this order and uses each _data slot to feed the test of the
// same name. Each test that needs a database builds its own. Q_OBJECT in a .cpp file needs the moc
// output included at the end.
class TestDefaults : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseLetsAdminLogIn();
    void passwordHashesKeepTheirCost();
    void programTableCoversTheCommandKeys();
    void clearingLeavesSurvivorsAndDefaults_data();
    void clearingLeavesSurvivorsAndDefaults();
    void failedClearingChangesNothing_data();
    void failedClearingChangesNothing();
};

void TestDefaults::passwordHashesKeepTheirCost()
{
    // The test programs hash at the least cost; the program at libsodium's
    // interactive cost (64 MiB, two passes). Either hash verifies under
    // either setting, since each carries its own cost.
    const QString cheap = hashPassword("pw");
    // The cost setting outlives this function, so no check stands between here and the reset to
    // Least. A failing QVERIFY returns at once and would leave the later tests hashing at the dear
    // cost; that is why the result is kept in cheapOk and checked afterwards.
    setPasswordHashCost(PasswordHashCost::Interactive);
    const QString dear = hashPassword("pw");
    const bool cheapOk = verifyPassword(cheap, "pw");
    setPasswordHashCost(PasswordHashCost::Least);
    // The hash text gives memory in KiB: 64 MiB is 65536.
    QVERIFY2(dear.contains("$m=65536,t=2,"), qPrintable(dear));
    QVERIFY2(!cheap.contains("$m=65536,"), qPrintable(cheap));
    QVERIFY(cheapOk);
    QVERIFY(verifyPassword(dear, "pw"));
    QVERIFY(!verifyPassword(dear, "Pw"));
}

void TestDefaults::newDatabaseLetsAdminLogIn()
{
    test::TestDatabase t(false);
    createDatabaseContents(t.db(), kBusinessDate);
    QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());

    QSqlQuery q = t->exec("SELECT SetUserPassword, UserName, AddUserType, DesignReport, ShowAppPrice, ShowInPrice "
                          "FROM SetUserView WHERE SetUserNo = 'Admin'");
    QVERIFY(q.next());
    const QString stored = q.value(0).toString();
    // Admin starts with an empty password, but the column must not be empty: it holds a hash that
    // accepts "" and refuses "x".
    QVERIFY2(isPasswordHash(stored), "the empty password is kept as a hash");
    QVERIFY(verifyPassword(stored, ""));
    QVERIFY(!verifyPassword(stored, "x"));
    QCOMPARE(q.value(1).toString(), QString("Admin"));
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(q.value(4).toInt(), 0);
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(t->scalar("SELECT UserWorkDate FROM UserTable WHERE UserNo = 'Admin'").toString(), QString("2026-05-20"));

    // Every form of ProgramTable, every flag.
    const int programs = t->scalar("SELECT COUNT(*) FROM ProgramTable").toInt();
    QVERIFY(programs > 100);
    // The join counts only programs whose Admin row has all four flags set, so a missing row or a
    // flag left at 0 brings the count below programs.
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ProgramTable p JOIN SetUserDetailTable d ON d.FormName = p.FormName "
                       "WHERE d.UserNo = 'Admin' AND d.SearchFlag = 1 AND d.AddFlag = 1 AND d.CheckFlag = 1 "
                       "AND d.UnCheckFlag = 1")
                 .toInt(),
             programs);
    // The form name is given in another letter case than the key FrmAccountMove, so the lookup
    // must ignore case. An unknown form must be refused, even to Admin.
    QVERIFY(HasPermission(t.db(), "Admin", "frmaccountmove"));
    QVERIFY(HasPermission(t.db(), "Admin", "FrmClear"));
    QVERIFY(!HasPermission(t.db(), "Admin", "FrmNoSuchForm"));

    // Open periods: 2011 to 2016 and the business year.
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 7);
    // Three open months at 1 each add up to 3, which samples the start, middle and end of the year
    // in one query.
    QCOMPARE(t->scalar("SELECT Month_1 + Month_6 + Month_12 FROM LockTable WHERE LockYear = '2026'").toInt(), 3);
    QCOMPARE(t->scalar("SELECT Month_5 FROM LockTable WHERE LockYear = '2013'").toInt(), 1);

    QCOMPARE(t->scalar("SELECT COUNT(*) FROM CompanyTable").toInt(), 1);
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ComputeTable").toInt(), 1);
    // Dates kept as yyyy-MM-dd text sort in date order, so a plain string comparison is enough.
    QVERIFY(t->scalar("SELECT ComputeDate FROM ComputeTable").toString() < QString("2000-01-01"));
    QCOMPARE(t->scalar("SELECT SEQ FROM InvoiceTypeTable WHERE InvoiceType = '增值税发票'").toInt(), 2);
    QCOMPARE(t->scalar("SELECT MoveName FROM MoveTypeTable WHERE MoveType = '出库'").toString(), QString("领料出库"));

    // Running it again on the same database adds nothing.
    createDatabaseContents(t.db(), kBusinessDate.addYears(1));
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserTable").toInt(), 1);
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM CompanyTable").toInt(), 1);
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ComputeTable").toInt(), 1);
}

void TestDefaults::programTableCoversTheCommandKeys()
{
    test::TestDatabase t;
    for (const char *key : {"FrmClear", "FrmStartProcess", "frmCreateItemMove", "FrmBackout", "FrmAccountMove",
                            "FrmLock", "FrmComputeStocks", "FrmBackupRestore", "FrmPurview", "FrmCompany",
                            "FrmPublicFirstField", "FrmPrice", "frmItemInOut", "FrmInStocks", "FrmFindLS",
                            "FrmItemMinStocks", "FrmFindItemMaxStocks", "frmPrintSet", "frmSetDefine"})
        QVERIFY2(t->scalar("SELECT COUNT(*) FROM ProgramTable WHERE FormName = :f", {{"f", QString(key)}}).toInt() == 1,
                 key);
    // Counts the offending rows, so 0 means every page name is known and no description is empty.
    // With six names allowed here, the six distinct ones found next show that each page is in use.
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ProgramTable WHERE FormType NOT IN "
                       "('Base','Speakfor','Sales','Stocks','Finance','System') OR FormDesc = ''")
                 .toInt(),
             0);
    QCOMPARE(t->scalar("SELECT COUNT(DISTINCT FormType) FROM ProgramTable").toInt(), 6);
    // Display order is unique within a page.
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM (SELECT FormType, SEQ FROM ProgramTable GROUP BY FormType, SEQ "
                       "HAVING COUNT(*) > 1) x")
                 .toInt(),
             0);
}

void TestDefaults::clearingLeavesSurvivorsAndDefaults_data()
{
    QTest::addColumn<bool>("fresh");
    QTest::newRow("the connection that made the database") << false;
    // A new connection has not looked up any name yet.
    QTest::newRow("a fresh connection") << true;
}

void TestDefaults::clearingLeavesSurvivorsAndDefaults()
{
    QFETCH(bool, fresh);
    test::TestDatabase t(false);
    createDatabaseContents(t.db(), kBusinessDate);
    fillEveryTable(t.db());
    // Declared outside the if so that the second connection lives as long as the reference db
    // below. It is opened after the filling, and stays null in the other data row.
    std::unique_ptr<db::Database> other;
    if (fresh)
        other = t.connectAgain();
    db::Database &db = fresh ? *other : t.db();
    const QStringList clearable = clearableTables(db);
    // The checks read through t while db does the clearing, so in the fresh case they see only
    // what the clearing has committed.
    QCOMPARE(clearable, clearableTables(t.db()));
    QVERIFY(clearable.size() > 90);
    for (const QString &s : clearingSurvivors())
        QVERIFY2(!clearable.contains(s, Qt::CaseInsensitive), qPrintable(s));
    QVERIFY(clearable.contains("ItemMoveTable", Qt::CaseInsensitive));
    QVERIFY(clearable.contains("GridSetTable", Qt::CaseInsensitive));

    const int programs = t->scalar("SELECT COUNT(*) FROM ProgramTable").toInt();
    const int versions = t->scalar("SELECT COUNT(*) FROM SchemaVersion").toInt();

    // The clearing acts for the administrator the contents made.
    db.setWorkingUser({"Admin", {}});
    // The date differs from kBusinessDate, so the 2030 values checked below can only come from the
    // clearing, not from the first filling.
    clearDatabase(db, QDate(2030, 2, 1));

    const QMap<QString, int> defaults = defaultCounts(t.db());
    const QMap<QString, int> counts = rowCounts(t.db(), clearable);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Zero stands unless a default count matches the name, ignoring case. LockTable, for
        // example, goes from 7 defaults plus 1 filled row, 8 in all, back to 7.
        int expected = 0;
        for (auto d = defaults.cbegin(); d != defaults.cend(); ++d)
            if (d.key().compare(it.key(), Qt::CaseInsensitive) == 0)
                expected = d.value();
        QVERIFY2(it.value() == expected, qPrintable(QString("%1: %2 rows, expected %3").arg(it.key()).arg(it.value()).arg(expected)));
    }
    // Survivors keep their rows.
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ProgramTable").toInt(), programs);
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM SchemaVersion").toInt(), versions);
    QCOMPARE(t->scalar("SELECT ReportDesignUser FROM ReportTable WHERE ReportName = '模板一'").toString(),
             QString("Admin"));
    QCOMPARE(t->scalar("SELECT FieldChineseName FROM DBFieldTable WHERE FieldNo = 'KeepMeField'").toString(),
             QString("保留"));
    QCOMPARE(t->scalar("SELECT CompanyName FROM CompanyTable").toString(), QString("示例公司"));
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ComputeTable").toInt(), 1);
    // The business date of the clearing: Admin's entry date and an open year.
    QCOMPARE(t->scalar("SELECT UserWorkDate FROM UserTable").toString(), QString("2030-02-01"));
    QCOMPARE(t->scalar("SELECT Month_2 FROM LockTable WHERE LockYear = '2030'").toInt(), 1);
    QVERIFY(verifyPassword(t->scalar("SELECT SetUserPassword FROM SetUserTable").toString(), ""));
}

void TestDefaults::failedClearingChangesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    // The first row fails while old rows are being removed, the second when the defaults are being
    // put back, so the rollback has to undo deletes and inserts alike.
    QTest::newRow("a delete half way") << "ItemTable" << "DELETE";
    QTest::newRow("the last default row") << "LockTable" << "INSERT";
}

void TestDefaults::failedClearingChangesNothing()
{
    QFETCH(QString, table);
    QFETCH(QString, event);
    test::TestDatabase t(false);
    createDatabaseContents(t.db(), kBusinessDate);
    fillEveryTable(t.db());
    const QStringList clearable = clearableTables(t.db());
    const QMap<QString, int> before = rowCounts(t.db(), clearable);
    // Set up only after the filling, because a trigger on LockTable inserts would already reject
    // the row that fillEveryTable adds. It is a named object so that it lasts through the
    // clearing.
    const test::FailingTrigger failure(t.db(), table, event);
    t.db().setWorkingUser({"Admin", {}});

    QVERIFY_THROWS_EXCEPTION(db::DbError, clearDatabase(t.db(), kBusinessDate));
    // The failed clearing must have ended its own transaction; otherwise the counts below would be
    // read inside one that is still open.
    QVERIFY(!t->inTransaction());
    QCOMPARE(rowCounts(t.db(), clearable), before);
    // Equal counts could hide rows that were deleted and replaced, so two of the filled rows are
    // looked up by their key '1', which no clearing would put back.
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemNo = '1'").toInt(), 1);
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserTable WHERE SetUserNo = '1'").toInt(), 1);
}

KELVO_TEST_GUILESS_MAIN(TestDefaults)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_defaults.moc"
