// KELVO_DB_TEST
// The test databases themselves: on PostgreSQL a test process hands a
// finished test's database to the next test after emptying it, so every
// test must still find what a new copy of the template holds, and a
// database that cannot be emptied with certainty must not serve again.
#include "db/database.h"
#include "testdb.h"

#include <QtTest>

#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

struct Contents {
    int companies = 0;
    QString companyName;
    int fieldRows = 0;
    int prices = 0;
    int units = 0;
    bool operator==(const Contents &) const = default;
};

Contents contents(db::Database &db)
{
    Contents c;
    c.companies = db.scalar("SELECT COUNT(*) FROM CompanyTable").toInt();
    c.companyName = db.scalar("SELECT MAX(CompanyName) FROM CompanyTable").toString();
    c.fieldRows = db.scalar("SELECT COUNT(*) FROM DbFieldTable").toInt();
    c.prices = db.scalar("SELECT COUNT(*) FROM PriceTable").toInt();
    c.units = db.scalar("SELECT COUNT(*) FROM ItemUnitTable").toInt();
    return c;
}

// The ID the next price row gets (and takes back out again).
int nextPriceId(db::Database &db)
{
    db::Transaction t(db);
    db.exec("INSERT INTO PriceTable (ItemNo) VALUES (:i)", {{"i", "probe"}});
    const int id = db.scalar("SELECT MAX(ID) FROM PriceTable").toInt();
    t.rollback();
    return id;
}

class TestTestDatabase : public QObject {
    Q_OBJECT
private slots:
    // Rows written to empty tables and to tables the schema steps fill,
    // rows deleted, an identity drawn: the next test sees none of it. Twice
    // over: the second time the tables written to hold the pages of rows
    // emptied before.
    void nextTestFindsANewDatabase()
    {
        for (int round = 0; round < 2; ++round) {
            Contents fresh;
            int firstId = 0;
            QString name;
            {
                test::TestDatabase t;
                t.installAsAppDb();
                fresh = contents(t.db());
                firstId = nextPriceId(t.db());
                name = t.settings().database;
                t->exec("UPDATE CompanyTable SET CompanyName = :n", {{"n", "改过的公司"}});
                t->exec("DELETE FROM DbFieldTable WHERE FieldNo IN (SELECT FieldNo FROM DbFieldTable ORDER BY FieldNo LIMIT 5)");
                t->exec("INSERT INTO PriceTable (ItemNo, UnitPrice) VALUES (:i, 1)", {{"i", "A"}});
                t->exec("INSERT INTO PriceTable (ItemNo, UnitPrice) VALUES (:i, 2)", {{"i", "B"}});
                t->exec("INSERT INTO ItemUnitTable (ItemUnit) VALUES (:u)", {{"u", "箱"}});
                QVERIFY(!(contents(t.db()) == fresh));
            }
            test::TestDatabase t;
            t.installAsAppDb();
            if (t.isPostgres())
                QCOMPARE(t.settings().database, name);  // served again, not made anew
            QCOMPARE(contents(t.db()).companyName, fresh.companyName);
            QVERIFY(contents(t.db()) == fresh);
            QCOMPARE(nextPriceId(t.db()), firstId);
        }
    }

    void unsureDatabaseIsNotServedAgain_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a table made") << "table";
        QTest::newRow("a setting made with SET") << "setting";
        QTest::newRow("a transaction left open") << "transaction";
        QTest::newRow("another connection still open") << "connection";
        // The database's structure, anywhere in it (the server only).
        QTest::newRow("an index made") << "index";
        QTest::newRow("a column dropped") << "column";
        QTest::newRow("a function made") << "function";
        QTest::newRow("a view dropped") << "view";
        QTest::newRow("a trigger made and dropped") << "trigger";
        QTest::newRow("a table in a schema of its own") << "schema";
    }

    // Whatever the emptying cannot undo sends the database away: the next
    // test gets another one, without a trace of it.
    void unsureDatabaseIsNotServedAgain()
    {
        QFETCH(QString, what);
        QString name;
        std::unique_ptr<db::Database> other;
        {
            test::TestDatabase t;
            name = t.settings().database;
            t->exec("INSERT INTO ItemUnitTable (ItemUnit) VALUES (:u)", {{"u", "箱"}});
            if (what == "table") {
                t->exec("CREATE TABLE KelvoExtra (x INTEGER)");
            } else if (what == "setting") {
                if (t.isPostgres())
                    t->exec("SET statement_timeout = 4321");
            } else if (what == "transaction") {
                t->begin();
            } else if (what == "index" || what == "column" || what == "function" || what == "view" ||
                       what == "trigger" || what == "schema") {
                if (!t.isPostgres())
                    QSKIP("the server's catalogs");
                if (what == "index")
                    t->exec("CREATE INDEX kelvo_extra_index ON ItemUnitTable (ItemUnit)");
                else if (what == "column")
                    t->exec("ALTER TABLE ItemUnitTable ADD COLUMN kelvo_extra INTEGER; "
                            "ALTER TABLE ItemUnitTable DROP COLUMN kelvo_extra");
                else if (what == "function")
                    t->exec("CREATE FUNCTION kelvo_extra() RETURNS integer AS 'SELECT 1' LANGUAGE sql");
                else if (what == "view")
                    t->exec("DROP VIEW ItemTableView");
                else if (what == "trigger")
                    t->exec("CREATE FUNCTION kelvo_extra_trigger() RETURNS trigger AS $$ BEGIN RETURN NEW; END $$ "
                            "LANGUAGE plpgsql; CREATE TRIGGER kelvo_extra BEFORE INSERT ON ItemUnitTable FOR EACH ROW "
                            "EXECUTE FUNCTION kelvo_extra_trigger(); DROP TRIGGER kelvo_extra ON ItemUnitTable; "
                            "DROP FUNCTION kelvo_extra_trigger()");
                else
                    t->exec("CREATE SCHEMA kelvo_extra; CREATE TABLE kelvo_extra.t (x INTEGER)");
            } else {
                other = t.connectAgain();
                other->scalar("SELECT COUNT(*) FROM ItemUnitTable");
            }
        }
        test::TestDatabase t;
        other.reset();
        if (t.isPostgres()) {
            QVERIFY(t.settings().database != name);
            QVERIFY(t->scalar("SELECT current_setting('statement_timeout')").toString() != "4321ms");
        }
        QVERIFY(!t->hasTable("KelvoExtra"));
        QVERIFY(t->hasTable("ItemTableView"));
        if (t.isPostgres()) {
            QCOMPARE(t->scalar("SELECT count(*) FROM pg_proc WHERE proname LIKE 'kelvo_extra%'").toInt(), 0);
            QCOMPARE(t->scalar("SELECT count(*) FROM pg_namespace WHERE nspname = 'kelvo_extra'").toInt(), 0);
            QCOMPARE(t->scalar("SELECT count(*) FROM pg_class WHERE relname = 'kelvo_extra_index'").toInt(), 0);
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemUnitTable").toInt(), 0);
    }
};

KELVO_TEST_GUILESS_MAIN(TestTestDatabase)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_testdatabase.moc"
