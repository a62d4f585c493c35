// KELVO_DB_TEST
#include "db/database.h"
#include "db/dialect.h"
#include "db/prepared.h"
#include "db/sqlitestatements.h"
#include "db/schema.h"
#include "db/sql.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::db::Params;

class TestDatabaseLayer : public QObject {
    Q_OBJECT
private slots:
    void schemaBuildsAndRecordsVersion()
    {
        test::TestDatabase t;
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        QVERIFY(t->hasTable("numbertable"));
        QCOMPARE(t->canonicalTable("numbertable"), QStringLiteral("NumberTable"));
        const QStringList cols = t->columns("NumberTable");
        QCOMPARE(cols, (QStringList{"NumberFlag", "NumberTitle", "NumberYear", "NumberMonth", "NumberDay", "NumberID"}));
        // Running the upgrade again changes nothing.
        db::schema::upgrade(t.db());
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
    }

    void textComparesWithoutCase()
    {
        test::TestDatabase t;
        t->exec("INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag) VALUES (:A1, :A2, 1)",
                {{"A1", "Admin"}, {"A2", "FrmUser"}});
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = :A1 AND FormName = :A2",
                           {{"A1", "admin"}, {"A2", "frmUSER"}})
                     .toInt(),
                 1);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserDetailTable WHERE FormName LIKE :A1",
                           {{"A1", "frmu%"}})
                     .toInt(),
                 1);
        // A key differing only in case is the same key.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 t->exec("INSERT INTO SetUserDetailTable (UserNo, FormName) VALUES ('ADMIN','frmuser')"));
    }

    void likeEscapesWhatTheUserTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("found");
        QTest::newRow("percent") << "50%" << 1;
        QTest::newRow("underscore") << "a_b" << 1;
        QTest::newRow("underscore is no wildcard") << "x_y" << 0;
        QTest::newRow("quote") << "O'Neil" << 1;
        QTest::newRow("backslash") << "c:\\d" << 1;
    }
    void likeEscapesWhatTheUserTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, found);
        test::TestDatabase t;
        for (const char *name : {"50% off", "a_b", "xzy", "O'Neil shop", "c:\\dir"})
            t->exec("INSERT INTO ItemTable (ItemNo, ItemName) VALUES (:n, :n)", {{"n", QString::fromUtf8(name)}});
        const int n = t->scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemName LIKE :k" + db::dialect::likeEscape(),
                                {{"k", db::dialect::likeContains(typed)}})
                          .toInt();
        QCOMPARE(n, found);
    }

    // Values the engine cannot take as they are get a text a user
    // understands, before the server words them (with the value in it):
    // a NUL pasted into a text, a keyword longer than SQLite's LIKE takes.
    void valuesTheEngineCannotTakeAreRefusedInWords()
    {
        test::TestDatabase t;
        const QString withNul = QStringLiteral("商品") + QChar(0) + QStringLiteral("secret");
        try {
            t->exec("INSERT INTO ItemTable (ItemNo, ItemName) VALUES (:n, :m)", {{"n", "N1"}, {"m", withNul}});
            QFAIL("stored");
        } catch (const db::DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("NUL")), qPrintable(e.message()));
            QVERIFY(!e.message().contains("secret"));
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemNo = 'N1'").toInt(), 0);
        QVERIFY_THROWS_EXCEPTION(db::DbError, t->openReader("SELECT ItemNo FROM ItemTable WHERE ItemName = :m",
                                                            {{"m", withNul}}));
        // Half of a surrogate pair, alone or at the end: refused on both
        // engines alike, where one would swallow the next character and
        // the other store '?'.
        for (const QString &broken : {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
                                      QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b"),
                                      QStringLiteral("ab") + QChar(0xD83D)}) {
            try {
                t->exec("INSERT INTO ItemTable (ItemNo, ItemName) VALUES ('N3', :m)", {{"m", broken}});
                QFAIL("stored");
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("残缺字符")), qPrintable(e.message()));
            }
            QVERIFY_THROWS_EXCEPTION(db::DbError, t->openReader("SELECT ItemNo FROM ItemTable WHERE ItemName = :m",
                                                                {{"m", broken}}));
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemNo = 'N3'").toInt(), 0);
        // A whole pair is a character like any other.
        const QString pair = QStringLiteral("a\U0001F600b");
        t->exec("INSERT INTO ItemTable (ItemNo, ItemName) VALUES ('N4', :m)", {{"m", pair}});
        QCOMPARE(t->scalar("SELECT ItemName FROM ItemTable WHERE ItemNo = 'N4'").toString(), pair);
        // The connection goes on.
        t->exec("INSERT INTO ItemTable (ItemNo, ItemName) VALUES ('N2', :m)", {{"m", QString(60000, 'x')}});
        const QString keyword = db::dialect::likeContains(QString(60000, 'x'));
        const QString sql = "SELECT COUNT(*) FROM ItemTable WHERE ItemName LIKE :k" + db::dialect::likeEscape();
        if (t.isPostgres()) {
            QCOMPARE(t->scalar(sql, {{"k", keyword}}).toInt(), 1);
        } else {
            try {
                t->scalar(sql, {{"k", keyword}});
                QFAIL("searched");
            } catch (const db::DbError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("关键字过长")), qPrintable(e.message()));
            }
        }
        // A keyword of ordinary length still finds it.
        QCOMPARE(t->scalar(sql, {{"k", db::dialect::likeContains(QString(200, 'x'))}}).toInt(), 1);
    }

    void repeatedNamedParameters()
    {
        test::TestDatabase t;
        t->exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemSpec) VALUES (:a, :b, :a)", {{"a", "x1"}, {"b", "y"}});
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemNo = :a AND ItemSpec = :a AND ItemName <> :a",
                           {{"a", "x1"}})
                     .toInt(),
                 1);
    }

    void transactionsNestAndRollBack()
    {
        test::TestDatabase t;
        {
            db::Transaction outer(t.db());
            t->exec("INSERT INTO LockTable (LockYear) VALUES ('2001')");
            {
                db::Transaction inner(t.db());
                t->exec("INSERT INTO LockTable (LockYear) VALUES ('2002')");
                // not committed: only the inner work is undone
            }
            outer.commit();
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 1);
        {
            db::Transaction tr(t.db());
            t->exec("INSERT INTO LockTable (LockYear) VALUES ('2003')");
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 1);
        QVERIFY(!t->inTransaction());
        // A failing statement inside a transaction can be rolled back and the
        // connection stays usable.
        try {
            db::Transaction tr(t.db());
            t->exec("INSERT INTO NoSuchTable VALUES (1)");
            tr.commit();
            QFAIL("no error");
        } catch (const db::DbError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 1);
    }


    void committedSavepointsJoinTheirEnclosingLevel()
    {
        // A committed savepoint's work belongs to the level around it: it
        // stays when that level commits and goes when that level (or one
        // further out) rolls back, however many savepoints came and went at
        // the same level before.
        test::TestDatabase t;
        auto years = [&] {
            QStringList y;
            QSqlQuery q = t->exec("SELECT LockYear FROM LockTable ORDER BY LockYear");
            while (q.next())
                y << q.value(0).toString();
            return y.join(QLatin1Char(' '));
        };
        auto insert = [&](int year) { t->exec("INSERT INTO LockTable (LockYear) VALUES (:y)", {{"y", QString::number(year)}}); };
        {
            db::Transaction outer(t.db());
            for (int i = 0; i < 100; ++i) {
                db::Transaction inner(t.db());
                insert(2000 + i);
                inner.commit();
            }
            {
                db::Transaction middle(t.db());
                {
                    db::Transaction inner(t.db());
                    insert(2200);
                    inner.commit();
                }
                {
                    db::Transaction inner(t.db());
                    insert(2201);
                    inner.commit();
                }
                // not committed: both inner savepoints go with it
            }
            {
                db::Transaction middle(t.db());
                {
                    db::Transaction inner(t.db());
                    insert(2300);
                    inner.commit();
                }
                middle.commit();
            }
            try {
                db::Transaction inner(t.db());
                insert(2400);
                t->exec("INSERT INTO NoSuchTable VALUES (1)");
                inner.commit();
                QFAIL("no error");
            } catch (const db::DbError &) {
            }
            insert(2500);
            QCOMPARE(t->transactionDepth(), 1);
            outer.commit();
        }
        QVERIFY(!t->inTransaction());
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM LockTable WHERE LockYear < '2100'").toInt(), 100);
        QCOMPARE(years().section(QLatin1Char(' '), 100), QStringLiteral("2300 2500"));
        {
            db::Transaction outer(t.db());
            {
                db::Transaction inner(t.db());
                insert(2600);
                inner.commit();
            }
            // not committed: the committed savepoint goes too
        }
        QCOMPARE(years().section(QLatin1Char(' '), 100), QStringLiteral("2300 2500"));
        // The connection works as before once the transactions are over.
        auto other = t.connectAgain();
        QCOMPARE(other->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 102);
    }

    void commitWithAReadStillOpenKeepsTheWork()
    {
        // A screen may still hold a result it has not read to the end when
        // another command commits on the same connection.
        test::TestDatabase t;
        t->exec("INSERT INTO LockTable (LockYear) VALUES ('2001')");
        t->exec("INSERT INTO LockTable (LockYear) VALUES ('2002')");
        QSqlQuery open = t->exec("SELECT LockYear FROM LockTable ORDER BY LockYear");
        QVERIFY(open.next());
        {
            db::Transaction tr(t.db());
            t->exec("INSERT INTO LockTable (LockYear) VALUES ('2003')");
            tr.commit();
        }
        // (PostgreSQL drops the rest of a result read row by row when the
        // connection runs another statement: only the written work counts.)
        open = QSqlQuery();
        // The same with the read begun inside the transaction.
        {
            db::Transaction tr(t.db());
            t->exec("INSERT INTO LockTable (LockYear) VALUES ('2004')");
            open = t->exec("SELECT LockYear FROM LockTable ORDER BY LockYear");
            QVERIFY(open.next());
            tr.commit();
        }
        auto other = t.connectAgain();
        QCOMPARE(other->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 4);
        open = QSqlQuery();
        QCOMPARE(other->scalar("SELECT COUNT(*) FROM LockTable").toInt(), 4);
    }

    void failedStatementsAreFreedWithTheirTransaction()
    {
        // A statement with values that fails inside a transaction stays
        // prepared on PostgreSQL until the transaction is rolled back; a long
        // run of refusals must not pile them up on the connection.
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("prepared statements are a PostgreSQL matter");
        auto prepared = [&] { return t->scalar("SELECT COUNT(*) FROM pg_prepared_statements").toInt(); };
        const int before = prepared();
        for (int i = 0; i < 50; ++i) {
            try {
                db::Transaction outer(t.db());
                t->exec("INSERT INTO LockTable (LockYear) VALUES (:y)", {{"y", QString::number(2100 + i)}});
                if (i % 2) {
                    db::Transaction inner(t.db());
                    t->exec("INSERT INTO LockTable (LockYear, Month_1) VALUES (:y, :m)", {{"y", "x"}, {"m", "not a number"}});
                    inner.commit();
                }
                t->exec("INSERT INTO LockTable (LockYear, Month_1) VALUES (:y, :m)", {{"y", "x"}, {"m", "not a number"}});
                outer.commit();
                QFAIL("no error");
            } catch (const db::DbError &) {
            }
        }
        QVERIFY(!t->inTransaction());
        QCOMPARE(prepared(), before);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM LockTable WHERE LockYear >= '2100'").toInt(), 0);
    }
    void subtreeQueries()
    {
        test::TestDatabase t;
        const char *rows[][2] = {{"01", ""}, {"0101", "01"}, {"010101", "0101"}, {"02", ""}, {"(x)", "01"}};
        for (auto &r : rows)
            t->exec("INSERT INTO ItemTypeTable VALUES (:a, :a, :b)", {{"a", r[0]}, {"b", r[1]}});
        QStringList got;
        QSqlQuery q = t->exec("SELECT ItemTypeNo FROM ItemTypeTable WHERE ItemTypeNo IN (" +
                                  db::dialect::getItemType("A1") + ") ORDER BY ItemTypeNo",
                              {{"A1", "01"}});
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got, (QStringList{"(x)", "01", "0101", "010101"}));
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM (" + db::dialect::getItemType("A1") + ") s", {{"A1", "zz"}}).toInt(), 0);
    }

    void schemaNamesAreCanonical()
    {
        test::TestDatabase t;
        QSqlQuery q = t->exec("SELECT SetUserNo, UserName FROM SetUserView");
        const QSqlRecord r = q.record();
        QCOMPARE(t->fieldName(r.fieldName(0)), QStringLiteral("SetUserNo"));
        QCOMPARE(t->canonicalColumn("SetUserTable", "setuserpassword"),
                 QStringLiteral("SetUserPassword"));
        QCOMPARE(t->canonicalColumn("ProgramTable", "seq"), QStringLiteral("SEQ"));
        QCOMPARE(t->columns("PriceTable").first(), QStringLiteral("ID"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, t->canonicalTable("Drop Table x"));
    }

    void rowVersionMovesOnEveryUpdate()
    {
        test::TestDatabase t;
        db::schema::applyScript(t.db(), "CREATE TABLE RvTest (No $TEXT PRIMARY KEY, Note $TEXT, UserEditFlag $ROWVERSION)");
        t->exec("INSERT INTO RvTest (No, Note) VALUES ('a', 'x')");
        const qint64 v1 = t->scalar("SELECT UserEditFlag FROM RvTest WHERE No = 'a'").toLongLong();
        // An update that changes no value still moves the version.
        t->exec("UPDATE RvTest SET Note = Note WHERE No = 'a'");
        const qint64 v2 = t->scalar("SELECT UserEditFlag FROM RvTest WHERE No = 'a'").toLongLong();
        QVERIFY(v2 != v1);
        t->exec("UPDATE RvTest SET Note = 'y' WHERE No = 'a'");
        const qint64 v3 = t->scalar("SELECT UserEditFlag FROM RvTest WHERE No = 'a'").toLongLong();
        QVERIFY(v3 != v2 && v3 != v1);
        // A writer holding an old version finds no row.
        QSqlQuery q = t->exec("UPDATE RvTest SET Note = 'z' WHERE No = 'a' AND UserEditFlag = :v", {{"v", v1}});
        QCOMPARE(q.numRowsAffected(), 0);
    }

    void valueReadsAndChangedRows()
    {
        test::TestDatabase t;
        db::schema::applyScript(t.db(), "CREATE TABLE VrTest (No $TEXT PRIMARY KEY, Note $TEXT)");
        // A result without rows still names its columns.
        const db::Table none = db::table(t.db(), "SELECT No, Note FROM VrTest WHERE No = :n", {{"n", "a"}});
        QVERIFY(none.rows.isEmpty());
        QCOMPARE(none.columns.count(), 2);
        QCOMPARE(none.columns.fieldName(1).toLower(), QStringLiteral("note"));
        QVERIFY(!db::firstRow(t.db(), "SELECT No FROM VrTest"));

        t->exec("INSERT INTO VrTest (No, Note) VALUES ('a', 'x')");
        t->exec("INSERT INTO VrTest (No, Note) VALUES ('b', 'y')");
        QCOMPARE(db::column(t.db(), "SELECT Note FROM VrTest ORDER BY No"), (QStringList{"x", "y"}));
        const db::Table two = db::table(t.db(), "SELECT No, Note FROM VrTest ORDER BY No");
        QCOMPARE(two.columns.count(), 2);
        QCOMPARE(two.rows.size(), 2);
        // Each row holds the values in the columns' order, as the driver reads them.
        QCOMPARE(two.rows.at(1).size(), 2);
        QCOMPARE(two.rows.at(1).value(two.columns.indexOf("Note")).toString(), QStringLiteral("y"));
        QCOMPARE(two.rows.at(0).value(0), db::firstRow(t.db(), "SELECT No FROM VrTest ORDER BY No")->value(0));

        // A write reports the rows it changed; one that met no row, none.
        QCOMPARE(db::changedRows(t.db(), "UPDATE VrTest SET Note = :v WHERE No = :n", {{"v", "z"}, {"n", "a"}}), 1);
        QCOMPARE(db::changedRows(t.db(), "UPDATE VrTest SET Note = 'w'"), 2);
        QCOMPARE(db::changedRows(t.db(), "DELETE FROM VrTest WHERE No = :n", {{"n", "c"}}), 0);
        QCOMPARE(db::changedRows(t.db(), "DELETE FROM VrTest WHERE No = :n", {{"n", "b"}}), 1);
        QCOMPARE(db::firstRow(t.db(), "SELECT Note FROM VrTest WHERE No = 'a'")->value(0).toString(),
                 QStringLiteral("w"));
    }

    // A text that begins with U+FEFF keeps it on every way it is written
    // or compared (SQLite takes it for a byte-order mark where text is
    // bound in UTF-16 and drops it): bound to a statement, to a kept
    // statement run twice on the same values, to the layer's own SQLite
    // statements, and to the readers' statements.
    void textsKeepALeadingMark_data()
    {
        QTest::addColumn<QString>("text");
        const QChar mark(0xFEFF);
        QTest::newRow("the mark alone") << QString(mark);
        QTest::newRow("the mark, then text") << QString(mark) + QStringLiteral("带标记的仓库");
        QTest::newRow("two marks") << QString(2, mark) + QStringLiteral("a");
        QTest::newRow("a mark inside") << QStringLiteral("a") + mark + QStringLiteral("b");
        QTest::newRow("a mark at the end") << QStringLiteral("ab") + mark;
        QTest::newRow("no mark") << QStringLiteral("仓库");
    }
    void textsKeepALeadingMark()
    {
        QFETCH(QString, text);
        test::TestDatabase t;
        db::schema::applyScript(t.db(), "CREATE TABLE MarkTest (No INTEGER, Note $TEXT)");
        t->exec("INSERT INTO MarkTest (No, Note) VALUES (1, :v)", {{"v", text}});
        db::Prepared &kept = t->statement("INSERT INTO MarkTest (No, Note) VALUES (:n, :v)");
        kept.bind("n", 2).bind("v", text).exec();
        kept.finish();
        kept.exec();  // the same values again
        kept.finish();
        int written = 3;
        if (t->isSqlite()) {
            db::LiteStatement &own = db::liteStatement(t.db(), "INSERT INTO MarkTest (No, Note) VALUES (4, ?1)");
            db::LiteUse use(own);
            own.bind(1, text).run();
            ++written;
        }
        QSqlQuery rows = t->exec("SELECT Note, length(Note) FROM MarkTest ORDER BY No");
        int seen = 0;
        while (rows.next()) {
            ++seen;
            // Read through Qt's PostgreSQL driver a leading mark is still
            // dropped on the way out (its decoding); what is stored and
            // compared keeps it on both engines.
            if (t->isSqlite())
                QCOMPARE(rows.value(0).toString(), text);
            QCOMPARE(rows.value(1).toInt(), int(text.size()));
        }
        QCOMPARE(seen, written);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM MarkTest WHERE Note = :v", {{"v", text}}).toInt(), written);
        db::Prepared &count = t->statement("SELECT COUNT(*) FROM MarkTest WHERE Note = :v");
        QSqlQuery &c = count.bind("v", text).exec();
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toInt(), written);
        count.finish();
        for (const bool started : {false, true}) {
            const auto reader = started ? t->startReader("SELECT No FROM MarkTest WHERE Note = :v", {{"v", text}})
                                        : t->openReader("SELECT No FROM MarkTest WHERE Note = :v", {{"v", text}});
            int found = 0;
            while (reader->next())
                ++found;
            QCOMPARE(found, written);
        }
        // Nothing else matches: the mark is part of the value.
        if (text.startsWith(QChar(0xFEFF)))
            QCOMPARE(t->scalar("SELECT COUNT(*) FROM MarkTest WHERE Note = :v", {{"v", text.mid(1)}}).toInt(), 0);
    }

    void serverTimeAndDates()
    {
        test::TestDatabase t;
        const QString now = t->serverDateTime();
        QVERIFY(QDateTime::fromString(now, "yyyy-MM-dd HH:mm:ss").isValid());
        QCOMPARE(t->scalar("SELECT " + db::dialect::dateAddDays(t->engine(), ":d", ":n"),
                           {{"d", "2024-02-28"}, {"n", 2}})
                     .toString(),
                 QStringLiteral("2024-03-01"));
        QCOMPARE(t->scalar("SELECT " + db::dialect::daysBetween(t->engine(), ":a", ":b"),
                           {{"a", "2024-02-28"}, {"b", "2024-03-01"}})
                     .toInt(),
                 2);
        QCOMPARE(t->scalar("SELECT round(:v, 2)", {{"v", 2.675}}).toDouble() > 2.67, true);
    }

    void tempTablesBelongToTheConnection()
    {
        test::TestDatabase t;
        t->dropTempTable("ItemTemp");
        t->exec("CREATE TEMP TABLE ItemTemp AS SELECT 1 AS Selected, ItemNo, ItemName FROM ItemTable WHERE 1 = 0");
        t->exec("INSERT INTO ItemTemp VALUES (1, 'a', 'b')");
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTemp").toInt(), 1);
        auto other = t.connectAgain();
        QVERIFY_THROWS_EXCEPTION(db::DbError, other->exec("SELECT COUNT(*) FROM ItemTemp"));
        t->dropTempTable("ItemTemp");
        QVERIFY_THROWS_EXCEPTION(db::DbError, t->dropTempTable("x; drop table ItemTable"));
    }

    void namesFromTheCatalog()
    {
        test::TestDatabase t;
        t->exec("CREATE TEMP TABLE ItemTemp AS SELECT ItemNo FROM ItemTable WHERE 1 = 0");
        // A fresh connection: nothing looked up yet.
        auto fresh = t.connectAgain();
        for (db::Database *d : {&t.db(), fresh.get()}) {
            const QStringList tables = d->tableNames();
            const QStringList views = d->viewNames();
            QVERIFY(tables.size() > 100);
            QVERIFY(tables.contains(QStringLiteral("ItemTable")));   // as the schema spells it
            QVERIFY(tables.contains(QStringLiteral("SchemaVersion")));
            QVERIFY(!tables.contains(QStringLiteral("ItemTableView")));
            QVERIFY(!tables.contains(QStringLiteral("ItemTemp"), Qt::CaseInsensitive));
            QVERIFY(views.contains(QStringLiteral("ItemTableView")));
            QVERIFY(!views.contains(QStringLiteral("ItemTable")));
            for (const QString &n : tables + views)
                QVERIFY2(!n.startsWith(QLatin1String("sqlite_")) && d->hasTable(n), qPrintable(n));
        }
    }

    // Names that must never reach a statement: none of them is a table of
    // the schema with a row version.
    void rowVersionTriggerTakesOnlySchemaTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("two statements") << "StockinMasterTable_RowVersion ON StockinMasterTable; DROP TABLE UserTable; --";
        QTest::newRow("unknown") << "NoSuchTable";
        QTest::newRow("keyword") << "NULL";
        QTest::newRow("empty") << "";
        QTest::newRow("quoted") << "\"StockinMasterTable\"";
        QTest::newRow("a view") << "StockinMasterView";
        QTest::newRow("no row version") << "LockTable";
    }
    void rowVersionTriggerTakesOnlySchemaTables()
    {
        QFETCH(QString, name);
        test::TestDatabase t;
        QVERIFY_THROWS_EXCEPTION(db::DbError, t->createRowVersionTrigger(name));
        QVERIFY(t->hasTable("UserTable"));
        // A table of the schema in any case is taken.
        t->createRowVersionTrigger("stockinmastertable");
        t->exec("INSERT INTO StockinMasterTable (StockinNo) VALUES ('a')");
        const qint64 v = t->scalar("SELECT UserEditFlag FROM StockinMasterTable").toLongLong();
        t->exec("UPDATE StockinMasterTable SET StockinNo = StockinNo");
        QCOMPARE(t->scalar("SELECT UserEditFlag FROM StockinMasterTable").toLongLong(), v + 1);
    }

    void dropTempTableTakesOnlyTempTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("two statements") << "ItemTemp; DROP TABLE ItemTable";
        QTest::newRow("qualified") << "temp.ItemTable";
        QTest::newRow("quoted") << "\"ItemTable\"";
        QTest::newRow("comment") << "ItemTable--";
        QTest::newRow("a schema table") << "ItemTable";
        QTest::newRow("a schema table in other case") << "itemtable";
        QTest::newRow("a view") << "ItemTableView";
    }
    void dropTempTableTakesOnlyTempTables()
    {
        QFETCH(QString, name);
        test::TestDatabase t;
        t->exec("INSERT INTO ItemTable (ItemNo) VALUES ('I1')");
        t->exec("CREATE TEMP TABLE ItemTemp AS SELECT ItemNo FROM ItemTable");
        QVERIFY_THROWS_EXCEPTION(db::DbError, t->dropTempTable(name));
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTable").toInt(), 1);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTemp").toInt(), 1);
        QVERIFY(t->hasTable("ItemTableView"));
        // A name that is no table at all is nothing to drop.
        t->dropTempTable("NULL");
        t->dropTempTable("itemtemp");
        QVERIFY_THROWS_EXCEPTION(db::DbError, t->exec("SELECT COUNT(*) FROM ItemTemp"));
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTable").toInt(), 1);
    }
};

KELVO_TEST_GUILESS_MAIN(TestDatabaseLayer)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_database.moc"
