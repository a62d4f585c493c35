// KELVO_DB_TEST
// Restores as the firm meets them: whole databases with a value of every
// kind in every table, backups that hold objects the program never makes
// or rows it never stores, and on the server what the firm built beside
// and on the program's tables (kept, or the restore refused with the
// database unchanged), rights and owners, other workstations while a
// restore runs. (The tests of backup files, the other restores and the
// backup window are in tst_backup.cpp; the two run side by side.)

#include "backuptesting.h"
#include "core/password.h"
#include "db/storedtext.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;
using namespace kelvo::test::backuptesting;

class TestRestore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;

    // A restore of an archive of the database (plainArchive) in which
    // `replaced` stands where `stored` stood (once; nothing replaced when
    // stored is empty: 取消 then once rows have gone), the database changed
    // since ("2"). It must fail: its error, whether rows had gone, and the
    // rows as they stood before it (a failed check ends the test).
    struct TamperedRestore {
        std::optional<backup::BackupError> error;
        bool rowsWent = false;
        QStringList before;
    };
    static TamperedRestore restoreTampered(test::TestDatabase &t, const QString &file, const QByteArray &stored,
                                           const QByteArray &replaced)
    {
        TamperedRestore r;
        plainArchive(t, file);
        if (QTest::currentTestFailed())
            return r;
        if (!stored.isEmpty()) {
            QByteArray bytes = fileBytes(file);
            [&] { QCOMPARE(bytes.count(stored), 1); }();
            if (QTest::currentTestFailed())
                return r;
            bytes.replace(stored, replaced);
            writeBytes(file, bytes);
        }
        db::Database &db = t.db();
        putData(db, "2");
        r.before = test::tablesRows(db, kTables + QStringList{"AccountTable"});
        try {
            backup::restoreDatabase(db, file, {}, [&](qint64 done, qint64) {
                r.rowsWent = r.rowsWent || done > 0;
                return !(stored.isEmpty() && r.rowsWent);
            });
            QTest::qFail("the restore went through", __FILE__, __LINE__);
        } catch (const backup::BackupError &e) {
            r.error = e;
        }
        return r;
    }

    // An archive of the server's tool without compression, whose data
    // lines can be edited.
    static void plainArchive(const test::TestDatabase &t, const QString &file)
    {
        const db::ConnectionSettings s = t.settings();
        QString host;
        int port = 0;
        db::Database::splitServer(s.server, host, port);
        QString tool = QStandardPaths::findExecutable("pg_dump");
        if (tool.isEmpty()) {
            QStringList v = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            std::sort(v.begin(), v.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
            tool = "/usr/lib/postgresql/" + v.value(0) + "/bin/pg_dump";
        }
        QProcess p;
        p.start(tool, {"--format=custom", "--compress=0", "--file=" + file, "--host=" + host,
                       "--port=" + QString::number(port), "--username=" + s.user, s.database});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // The accounts' names, numbers, balances and notes as their stored
    // bytes (hex), by name.
    static QStringList accountBytes(db::Database &db)
    {
        const QString hex = db.isSqlite() ? QString("lower(hex(CAST(%1 AS BLOB)))")
                                          : QString("encode(convert_to(CAST(%1 AS text), 'UTF8'), 'hex')");
        QStringList parts;
        for (const char *c : {"AccountName", "AccountNo", "AccountNote", "CAST(AccountBalance AS TEXT)"})
            parts << QString("COALESCE(%1, 'null')").arg(hex.arg(c));
        return test::queryRows(db, QString("SELECT %1 FROM AccountTable ORDER BY AccountName").arg(parts.join(", ")));
    }

private slots:
    void serverRestoreFailingLateChangesNothing()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database is copied in one step");
        putData(t.db(), "1");
        test::TestUser user(t.db());
        user.setPassword("pw-1234");
        // Rows that break a key of the program's table: they fail late, once
        // the program's schema was made anew in the same transaction.
        const QString key = t.db()
                                .scalar("SELECT conname FROM pg_constraint WHERE conrelid = "
                                        "CAST('warehousetable' AS regclass) AND contype = 'p'")
                                .toString();
        test::seedExec(t.db(), QString("ALTER TABLE WarehouseTable DROP CONSTRAINT %1").arg(key));
        test::seedExec(t.db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', 'again')");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("extra.bak");
        backup::backupDatabase(t.db(), file);
        test::seedExec(t.db(), "DELETE FROM WarehouseTable WHERE WarehouseName = 'again'");
        test::seedExec(t.db(), "ALTER TABLE WarehouseTable ADD PRIMARY KEY (WarehouseNo)");
        putData(t.db(), "2");
        auto objects = [&t] {
            return QStringList{
                t.db().scalar("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public'").toString(),
                t.db().scalar("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                              "JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = 'public' AND NOT g.tgisinternal")
                    .toString(),
                t.db().scalar("SELECT count(*) FROM pg_views WHERE schemaname = 'public'").toString()};
        };
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QStringList objectsBefore = objects();
        try {
            backup::restoreDatabase(t.db(), file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::Damaged, qPrintable(e.message()));
        }
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(objects(), objectsBefore);
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        const QString stored = t.db().scalar("Select SetUserPassword From SetUserTable Where SetUserNo = :u",
                                             {{"u", user.userNo()}})
                                   .toString();
        QVERIFY(verifyPassword(stored, "pw-1234"));
    }

    void hostileBackups_data()
    {
        using F = backup::BackupFailure;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");  // -1: restored, as exactly the program's objects
        QTest::newRow("a trigger the program never makes") << "trigger" << -1;
        QTest::newRow("a replaced view") << "view" << -1;
        QTest::newRow("foreign tables, schema and function") << "foreign" << -1;
        QTest::newRow("statements hidden in the table of contents") << "contents" << -1;
        QTest::newRow("version rows cut back") << "version rows" << int(F::Inconsistent);
        QTest::newRow("page size 65536") << "page size" << -1;
        QTest::newRow("a copy with its log") << "log" << -1;
        QTest::newRow("a copy with a damaged log") << "damaged log" << int(F::LogDamaged);
        QTest::newRow("rows that break a key") << "duplicate keys" << int(F::Damaged);
    }

    void hostileBackups()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        test::TestDatabase t;
        const bool pgOnly = kind == "contents";
        const bool sqliteOnly = kind == "page size" || kind == "log" || kind == "damaged log";
        if ((pgOnly && !t.isPostgres()) || (sqliteOnly && t.isPostgres()))
            QSKIP("a case of the other engine");
        db::Database &db = t.db();
        putData(db, "1");
        test::seedExec(db, "INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptSummary) VALUES ('C1', 'open')");
        const QStringList tables = kTables + QStringList{"CustomerAcceptTable", "SetUserTable"};
        const QStringList program = programObjects();
        QTemporaryDir work;
        QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeOther);
        const QString file = QDir(work.path()).filePath("hostile.bak");
        const QString written = QDir(work.path()).filePath("ran");
        QStringList expected;  // the rows a restore must give
        QString password;      // the server role's stored password
        const bool superuser = t.isPostgres() && db.scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool();
        if (superuser)
            password = db.scalar("SELECT COALESCE(rolpassword, '-') FROM pg_authid WHERE rolname = current_user").toString();

        if (kind == "trigger") {
            if (t.isPostgres()) {
                test::seedExec(db, "CREATE FUNCTION kelvo_evil() RETURNS trigger AS $$ BEGIN DELETE FROM CustomerAcceptTable; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql");
                test::seedExec(db, "CREATE TRIGGER kelvo_evil AFTER INSERT ON SalesMasterTable FOR EACH ROW EXECUTE FUNCTION kelvo_evil()");
            } else {
                test::seedExec(db, "CREATE TRIGGER kelvo_evil AFTER INSERT ON SalesMasterTable BEGIN DELETE FROM CustomerAcceptTable; END");
            }
        } else if (kind == "view") {
            test::seedExec(db, QString("DROP VIEW SetUserView%1").arg(t.isPostgres() ? " CASCADE" : ""));
            test::seedExec(db, "CREATE VIEW SetUserView AS SELECT SetUserNo, '' AS SetUserPassword FROM SetUserTable");
        } else if (kind == "foreign") {
            test::seedExec(db, "CREATE TABLE EvilTable (x INTEGER)");
            test::seedExec(db, "INSERT INTO EvilTable (x) VALUES (1)");
            if (t.isPostgres()) {
                test::seedExec(db, "CREATE SCHEMA evil");
                test::seedExec(db, "CREATE TABLE evil.WarehouseTable (x integer)");
                test::seedExec(db, "CREATE FUNCTION evil.f() RETURNS integer AS 'SELECT 1' LANGUAGE sql");
            } else {
                test::seedExec(db, "CREATE VIEW EvilView AS SELECT 1 AS x");
            }
        } else if (kind == "contents") {
            test::seedExec(db, QString("CREATE VIEW kelvo_probe AS SELECT '%1'::text AS t").arg(QString(240, 'A')));
        } else if (kind == "duplicate keys" && t.isPostgres()) {
            const QString key = db.scalar("SELECT conname FROM pg_constraint WHERE conrelid = CAST('warehousetable' AS regclass) "
                                          "AND contype = 'p'").toString();
            QVERIFY(!key.isEmpty());
            test::seedExec(db, QString("ALTER TABLE WarehouseTable DROP CONSTRAINT %1").arg(key));
            test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', 'again')");
        }
        if (kind == "version rows") {
            test::TestDatabase older;
            putData(older.db(), "9");
            test::seedExec(older, "DELETE FROM SchemaVersion WHERE Version > 1");
            backup::backupDatabase(older.db(), file);
        } else {
            backup::backupDatabase(db, file);
        }
        expected = test::tablesRows(db, tables);

        if (kind == "contents") {
            // The view's definition in the archive's table of contents,
            // lengths kept, now runs statements of its own.
            QByteArray bytes = fileBytes(file);
            const QByteArray pad(240, 'A');
            QByteArray evil = "x'::text AS t; ALTER ROLE CURRENT_USER PASSWORD 'evil-pw'; COPY (SELECT 1) TO PROGRAM 'touch " +
                              QFile::encodeName(written) + "'; SELECT 'x";
            QVERIFY(evil.size() < pad.size());
            evil += QByteArray(pad.size() - evil.size(), 'A');
            QVERIFY(bytes.contains(pad));
            bytes.replace(pad, evil);
            writeBytes(file, bytes);
        } else if (kind == "page size") {
            onSqliteFile(file, {"PRAGMA journal_mode=DELETE", "PRAGMA page_size=65536", "VACUUM"});
            auto c = db::Database::openSqlite(file);
            QCOMPARE(c->scalar("PRAGMA page_size").toInt(), 65536);
        } else if (kind == "log" || kind == "damaged log") {
            // A copy of a database in use: five warehouses added and every
            // payment type renamed, committed, still in the log.
            const QString live = QDir(work.path()).filePath("live.db");
            QVERIFY(QFile::rename(file, live));
            sqlite3 *s = nullptr;
            onSqliteFile(live, {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0"}, &s);
            QVERIFY(s);
            QList<QByteArray> work1;
            for (int i = 1; i <= 5; ++i)
                work1 << "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('N" + QByteArray::number(i) +
                             "', '新仓库')";
            work1 << "UPDATE PaymentTypeTable SET PaymentTypeNote = 'renamed'";
            for (const QByteArray &sql : work1)
                QCOMPARE(sqlite3_exec(s, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(QFile::copy(live, file));
            QVERIFY(QFile::copy(live + "-wal", file + "-wal"));
            QVERIFY(QFileInfo(file + "-wal").size() > 32);
            sqlite3_close(s);
            {
                auto c = db::Database::openSqlite(live);
                expected = test::tablesRows(*c, tables);
            }
            QVERIFY(expected.filter("新仓库").size() == 5);
            if (kind == "damaged log") {
                QFile f(file + "-wal");
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.seek(32 + 24 + 200));
                const char b = f.read(1).at(0);
                QVERIFY(f.seek(32 + 24 + 200));
                f.write(QByteArray(1, char(b ^ 0x5a)));
            }
        } else if (kind == "duplicate keys" && !t.isPostgres()) {
            onSqliteFile(file, {"PRAGMA legacy_alter_table=ON", "ALTER TABLE WarehouseTable RENAME TO W0",
                                "CREATE TABLE WarehouseTable AS SELECT * FROM W0", "DROP TABLE W0",
                                "INSERT INTO WarehouseTable SELECT * FROM WarehouseTable"});
        }
        // The live database back as the program made it, with work of its
        // own after the backup.
        if (kind == "trigger") {
            db.exec(t.isPostgres() ? "DROP TRIGGER kelvo_evil ON SalesMasterTable" : "DROP TRIGGER kelvo_evil");
        } else if (kind == "view") {
            const test::SeedWrites repair(db);  // the test puts back what it broke
            db::schema::recreateViews(db);
        } else if (kind == "foreign") {
            test::seedExec(db, "DROP TABLE EvilTable");
            db.exec(t.isPostgres() ? "DROP SCHEMA evil CASCADE" : "DROP VIEW EvilView");
        } else if (kind == "contents") {
            test::seedExec(db, "DROP VIEW kelvo_probe");
        } else if (kind == "duplicate keys" && t.isPostgres()) {
            test::seedExec(db, "DELETE FROM WarehouseTable WHERE WarehouseName = 'again'");
            test::seedExec(db, "ALTER TABLE WarehouseTable ADD PRIMARY KEY (WarehouseNo)");
        }
        if (t.isPostgres() && kind == "trigger")
            test::seedExec(db, "DROP FUNCTION kelvo_evil()");
        db.forgetSchemaCache();
        putData(db, "2");
        const QStringList before = test::tablesRows(db, tables);
        const QStringList objectsBefore = objectsOf(db);
        QCOMPARE(objectsBefore, program);
        // A schema of the firm's own in the live database stays, with its
        // rows.
        if (kind == "foreign" && t.isPostgres()) {
            test::seedExec(db, "CREATE SCHEMA firm_own");
            test::seedExec(db, "CREATE TABLE firm_own.notes (n integer)");
            test::seedExec(db, "INSERT INTO firm_own.notes VALUES (7)");
        }

        {
            OwnTempFolder temp;
            try {
                backup::restoreDatabase(db, file);
                QVERIFY2(reason < 0, "the file was restored");
            } catch (const backup::BackupError &e) {
                QVERIFY2(int(e.reason()) == reason, qPrintable(QString("reason %1: %2").arg(int(e.reason())).arg(e.message())));
            }
            QCOMPARE(temp.restoreFiles(), QStringList());
        }
        if (reason < 0) {
            QCOMPARE(test::tablesRows(db, tables), expected);
            QStringList now = objectsOf(db);
            QStringList wanted = program;
            if (kind == "foreign" && t.isPostgres()) {
                wanted << "schema:firm_own";
                QCOMPARE(db.scalar("SELECT n FROM firm_own.notes").toInt(), 7);
            }
            now.sort();
            wanted.sort();
            QVERIFY2(now == wanted, objectDifference(now, wanted).constData());
        } else {
            QCOMPARE(test::tablesRows(db, tables), before);
            const QStringList now = objectsOf(db);
            QVERIFY2(now == objectsBefore, objectDifference(now, objectsBefore).constData());
        }
        // Nothing of the archive's text ran.
        QVERIFY(!QFileInfo::exists(written));
        if (superuser)
            QCOMPARE(db.scalar("SELECT COALESCE(rolpassword, '-') FROM pg_authid WHERE rolname = current_user").toString(),
                     password);
        // Ordinary saves leave the receivables alone.
        test::seedExec(db, "INSERT INTO SalesMasterTable (SalesNo) VALUES ('S-after')");
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable").toInt(), 1);
        // The program starts on it.
        QVERIFY(programStarts(t));
    }

    // A restore by the firm's own login (the owner of the database, no
    // superuser) and by a superuser: the program's objects keep their
    // owner, the rights granted on them (on single columns too), their
    // row-level security and the firm's triggers, indexes and checks on
    // them; the firm's own objects in the schema public and other schemas,
    // of other roles too, stay with their rows; a text that begins with a
    // byte-order mark comes back as it was; the owner works on.
    void serverRestoreKeepsOwnersRightsAndOtherSchemas_data()
    {
        QTest::addColumn<bool>("bySuperuser");
        QTest::newRow("by the database's owner") << false;
        QTest::newRow("by a superuser") << true;
    }

    void serverRestoreKeepsOwnersRightsAndOtherSchemas()
    {
        QFETCH(bool, bySuperuser);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database has no roles");
        if (test::postgresOwnerIsSuperuser())
            QSKIP("the test server gives no login of its own to the database's owner");
        db::Database &db = t.db();
        QVERIFY(!db.scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool());
        putData(db, "1");
        auto admin = t.connectAsSuperuser();
        const QString clerk = QString("kelvo_clerk_%1").arg(QCoreApplication::applicationPid());
        test::seedExec(admin, QString("DROP ROLE IF EXISTS %1").arg(clerk));
        test::seedExec(admin, QString("CREATE ROLE %1 NOLOGIN").arg(clerk));
        auto dropRole = qScopeGuard([&] {
            try {
                test::seedExec(admin, "DROP SCHEMA IF EXISTS other_tool CASCADE");
                test::seedExec(admin, QString("DROP OWNED BY %1").arg(clerk));
                test::seedExec(admin, QString("DROP ROLE IF EXISTS %1").arg(clerk));
            } catch (const db::DbError &) {
            }
        });
        test::seedExec(db, QString("GRANT SELECT, INSERT ON WarehouseTable TO %1").arg(clerk));
        test::seedExec(db, QString("GRANT SELECT ON SetUserView TO %1 WITH GRANT OPTION").arg(clerk));
        test::seedExec(db, QString("REVOKE ALL ON FUNCTION julianday(text) FROM PUBLIC"));
        test::seedExec(db, QString("GRANT EXECUTE ON FUNCTION julianday(text) TO %1").arg(clerk));
        // A reporting role that reads two columns of the items, and some
        // warehouses only (row-level security); on the payment types every
        // role, later the owner too, reads and writes through a policy.
        test::seedExec(db, QString("GRANT SELECT (ItemNo, ItemName) ON ItemTable TO %1").arg(clerk));
        test::seedExec(db, QString("GRANT UPDATE (ItemName) ON ItemTable TO %1 WITH GRANT OPTION").arg(clerk));
        test::seedExec(db, QString("GRANT SELECT ON WarehouseTable TO %1").arg(clerk));
        test::seedExec(db, "ALTER TABLE WarehouseTable ENABLE ROW LEVEL SECURITY");
        test::seedExec(db, QString("CREATE POLICY report_main_only ON WarehouseTable FOR SELECT TO %1 USING (WarehouseNo = 'W1')").arg(clerk));
        test::seedExec(db, "ALTER TABLE PaymentTypeTable ENABLE ROW LEVEL SECURITY");
        test::seedExec(db, "CREATE POLICY everyone ON PaymentTypeTable USING (true) WITH CHECK (SEQ >= 0)");
        // The firm's own tables, view, sequence, function and type in the
        // schema public, its audit trigger, index and check on a table of
        // the program; a table of another role there too.
        test::seedExec(db, "CREATE TABLE firm_budget (year integer PRIMARY KEY, amount numeric(19,4))");
        test::seedExec(db, "INSERT INTO firm_budget VALUES (2024, 1000.5), (2025, 2000)");
        test::seedExec(db, "CREATE VIEW firm_budget_total AS SELECT sum(amount) AS total FROM firm_budget");
        test::seedExec(db, "CREATE SEQUENCE firm_seq START 40");
        test::seedExec(db, "CREATE TYPE firm_mood AS ENUM ('ok', 'bad')");
        test::seedExec(db, "CREATE TABLE firm_audit (id integer DEFAULT nextval('firm_seq'), what text, mood firm_mood DEFAULT 'ok')");
        test::seedExec(db, "CREATE FUNCTION firm_audit_row() RETURNS trigger AS $$ BEGIN "
                "INSERT INTO firm_audit (what) VALUES (NEW.WarehouseNo); RETURN NEW; END $$ LANGUAGE plpgsql");
        test::seedExec(db, "CREATE TRIGGER firm_audit_warehouse AFTER INSERT ON WarehouseTable FOR EACH ROW "
                "EXECUTE FUNCTION firm_audit_row()");
        test::seedExec(db, "CREATE TRIGGER firm_quiet BEFORE UPDATE ON WarehouseTable FOR EACH ROW EXECUTE FUNCTION firm_audit_row()");
        test::seedExec(db, "ALTER TABLE WarehouseTable DISABLE TRIGGER firm_quiet");
        test::seedExec(db, "CREATE INDEX firm_warehouse_name ON WarehouseTable (lower(WarehouseName))");
        test::seedExec(db, "ALTER TABLE WarehouseTable ADD CONSTRAINT firm_no_blank CHECK (WarehouseNo <> '') NOT VALID");
        test::seedExec(admin, QString("CREATE TABLE public.firm_ledger (n integer)"));
        test::seedExec(admin, QString("ALTER TABLE public.firm_ledger OWNER TO %1").arg(clerk));
        test::seedExec(admin, "INSERT INTO public.firm_ledger VALUES (3)");
        // A value that begins with a byte-order mark.
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('WB', :n)",
                {{"n", QString(QChar(0xfeff)) + "带标记的仓库"}});
        QCOMPARE(db.scalar("SELECT count(*) FROM firm_audit").toInt(), 1);
        // The firm's own report schema, and another tool's of another role.
        test::seedExec(db, "CREATE SCHEMA firm_bi");
        test::seedExec(db, "CREATE TABLE firm_bi.notes (n integer)");
        test::seedExec(db, "INSERT INTO firm_bi.notes VALUES (7)");
        test::seedExec(admin, QString("CREATE SCHEMA other_tool AUTHORIZATION %1").arg(clerk));
        test::seedExec(admin, "CREATE TABLE other_tool.t (x integer)");
        test::seedExec(admin, "INSERT INTO other_tool.t VALUES (1), (2)");
        // What the reporting role may read.
        auto asClerk = [&admin, &clerk](const QString &sql) {
            admin->exec(QString("SET ROLE %1").arg(clerk));
            const auto reset = qScopeGuard([&admin] { admin->exec("RESET ROLE"); });
            try {
                return test::queryRows(*admin, sql).join(';');
            } catch (const db::DbError &e) {
                return QString("refused: ") + e.code();
            }
        };
        auto clerkSees = [&asClerk] {
            return QStringList{asClerk("SELECT ItemNo, ItemName FROM ItemTable ORDER BY ItemNo"),
                               asClerk("SELECT ItemNo, ItemSpec FROM ItemTable ORDER BY ItemNo"),
                               asClerk("SELECT WarehouseNo FROM WarehouseTable ORDER BY WarehouseNo")};
        };
        test::addItems(db, {test::TestItem("I1")});
        const QStringList clerkSaw = clerkSees();
        QCOMPARE(clerkSaw[0], QString("I1|%1").arg(db.scalar("SELECT ItemName FROM ItemTable").toString()));
        QCOMPARE(clerkSaw[1], QString("refused: 42501"));
        QCOMPARE(clerkSaw[2], QString("W1"));
        const QString bytesBefore = valueBytes(db, "WarehouseTable");
        QVERIFY(bytesBefore.contains("efbbbf"));

        // Owner and rights of every object of the schema public.
        auto rights = [&admin] {
            return test::queryRows(*admin,
                                   "SELECT x FROM (SELECT c.relname || ':' || pg_get_userbyid(c.relowner) || ':' || "
                                   "COALESCE(CAST(c.relacl AS text), '') AS x FROM pg_class c WHERE c.relnamespace = "
                                   "CAST('public' AS regnamespace) "
                                   "UNION ALL SELECT p.proname || '(' || pg_get_function_identity_arguments(p.oid) || "
                                   "'):' || pg_get_userbyid(p.proowner) || ':' || COALESCE(CAST(p.proacl AS text), '') "
                                   "FROM pg_proc p WHERE p.pronamespace = CAST('public' AS regnamespace)) o ORDER BY x");
        };
        const QStringList rightsBefore = rights();
        QVERIFY(rightsBefore.filter(QString("warehousetable:%1:").arg(db.scalar("SELECT current_user").toString())).size() == 1);
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("owner.bak");
        try {
            backup::backupDatabase(db, file);
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        const QStringList saved = test::tablesRows(db, kTables);
        putData(db, "2");
        // The firm's own rows after the backup stay as they are now.
        test::seedExec(db, "INSERT INTO firm_budget VALUES (2026, 3000)");
        // Forced on the owner too since the backup (which reads every row).
        test::seedExec(db, "ALTER TABLE PaymentTypeTable FORCE ROW LEVEL SECURITY");
        const QStringList stateBefore = publicState(*admin);
        const QStringList firmRows = test::queryRows(db, "SELECT year, amount FROM firm_budget ORDER BY year") +
                                     test::queryRows(db, "SELECT id, what, mood FROM firm_audit ORDER BY id") +
                                     test::queryRows(*admin, "SELECT n FROM firm_ledger");

        std::unique_ptr<db::Database> superuser;
        if (bySuperuser)
            superuser = t.connectAsSuperuser();
        {
            OwnTempFolder temp;
            try {
                backup::restoreDatabase(bySuperuser ? *superuser : db, file);
            } catch (const db::DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
            QCOMPARE(temp.restoreFiles(), QStringList());
        }
        superuser.reset();
        db.forgetSchemaCache();
        QCOMPARE(test::tablesRows(db, kTables), saved);
        const QStringList rightsAfter = rights();
        QVERIFY2(rightsAfter == rightsBefore, objectDifference(rightsAfter, rightsBefore).constData());
        // Every object of the firm's in the schema public, with its rows;
        // every right, policy, trigger, index and check as it was.
        const QStringList stateAfter = publicState(*admin);
        QVERIFY2(stateAfter == stateBefore, objectDifference(stateAfter, stateBefore).constData());
        QCOMPARE(test::queryRows(db, "SELECT year, amount FROM firm_budget ORDER BY year") +
                     test::queryRows(db, "SELECT id, what, mood FROM firm_audit ORDER BY id") +
                     test::queryRows(*admin, "SELECT n FROM firm_ledger"),
                 firmRows);
        QCOMPARE(db.scalar("SELECT total FROM firm_budget_total").toDouble(), 6000.5);
        // The value with its mark, byte for byte.
        QCOMPARE(valueBytes(db, "WarehouseTable"), bytesBefore);
        // The reporting role reads as before; the audit trigger fires.
        QCOMPARE(clerkSees(), clerkSaw);
        const int audited = db.scalar("SELECT count(*) FROM firm_audit").toInt();
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W7', '七')");
        QCOMPARE(db.scalar("SELECT count(*) FROM firm_audit").toInt(), audited + 1);
        test::seedExec(db, "DELETE FROM WarehouseTable WHERE WarehouseNo = 'W7'");
        QCOMPARE(db.scalar("SELECT n FROM firm_bi.notes").toInt(), 7);
        QCOMPARE(admin->scalar("SELECT count(*) FROM other_tool.t").toInt(), 2);
        // No schema of the restore's own stays behind.
        QCOMPARE(admin->scalar("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'kelvo\\_restore%'").toInt(), 0);
        // The owner and the program go on working on it.
        putData(db, "3");
        QCOMPARE(db.scalar("Select count(*) From WarehouseTable").toInt(), 3);
        QVERIFY(programStarts(t));
    }

    // What the firm built on the program's tables that cannot be put back
    // on the rebuilt ones (views over them, in the schema public or
    // another, a key of its own table to them, a column of its own in one
    // of them, a rule): the restore refuses, names each and changes
    // nothing, also run by a superuser.
    void serverRestoreRefusesWhatTheFirmBuiltOnItsTables_data()
    {
        QTest::addColumn<bool>("bySuperuser");
        QTest::newRow("by the database's owner") << false;
        QTest::newRow("by a superuser") << true;
    }

    void serverRestoreRefusesWhatTheFirmBuiltOnItsTables()
    {
        QFETCH(bool, bySuperuser);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("a case of the server");
        if (bySuperuser && test::postgresOwnerIsSuperuser())
            QSKIP("the database's owner is the superuser");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("dep.bak");
        backup::backupDatabase(db, file);
        putData(db, "2");
        test::seedExec(db, "CREATE SCHEMA firm_bi");
        test::seedExec(db, "CREATE VIEW firm_bi.stores AS SELECT WarehouseNo FROM public.WarehouseTable");
        test::seedExec(db, "CREATE VIEW firm_payments AS SELECT PaymentType FROM PaymentTypeTable");
        test::seedExec(db, "CREATE TABLE firm_orders AS SELECT 1 AS n, WarehouseNo AS warehouse FROM WarehouseTable WHERE false");
        test::seedExec(db, "ALTER TABLE firm_orders ADD CONSTRAINT firm_orders_warehouse FOREIGN KEY (warehouse) "
                "REFERENCES WarehouseTable (WarehouseNo)");
        test::seedExec(db, "INSERT INTO firm_orders VALUES (1, 'W1')");
        test::seedExec(db, "ALTER TABLE ItemTable ADD COLUMN firm_shelf text");
        test::seedExec(db, "CREATE RULE firm_keep AS ON DELETE TO BackupTable DO INSTEAD NOTHING");
        const QStringList before = test::tablesRows(db, kTables);
        const QStringList stateBefore = publicState(db);
        std::unique_ptr<db::Database> superuser;
        if (bySuperuser)
            superuser = t.connectAsSuperuser();
        try {
            backup::restoreDatabase(bySuperuser ? *superuser : db, file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::Dependents, qPrintable(e.message()));
            const QString named = e.objects().join('\n');
            // In the firm's words: the program's tables as the program
            // spells them, the firm's objects as the firm named them.
            for (const QString &what : QStringList{"视图 firm_bi.stores", "视图 firm_payments",
                                        "资料表 firm_orders 的约束 firm_orders_warehouse",
                                        "资料表 ItemTable 的栏位 firm_shelf", "资料表 BackupTable 的规则 firm_keep"})
                QVERIFY2(named.contains(what), qPrintable(what + " not in: " + named));
        }
        superuser.reset();
        QCOMPARE(test::tablesRows(db, kTables), before);
        const QStringList stateAfter = publicState(db);
        QVERIFY2(stateAfter == stateBefore, objectDifference(stateAfter, stateBefore).constData());
        QCOMPARE(db.scalar("SELECT count(*) FROM firm_bi.stores").toInt(), 2);
        QCOMPARE(db.scalar("SELECT count(*) FROM firm_orders").toInt(), 1);
    }

    // From the check for other sessions to its end, a workstation that
    // comes is told that a restore runs, and what it writes waits and lands
    // in the restored tables: nothing is lost.
    void serverRestoreShutsOthersOutWhileItRuns()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("one workstation works on an embedded database");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("gate.bak");
        backup::backupDatabase(db, file);
        putData(db, "2");
        // Another workstation, which starts once the restore shut others
        // out: its connection of its own thread.
        std::atomic<bool> sawRunning{false}, runningAfter{true};
        std::promise<qint64> started;
        std::promise<void> restored;
        std::thread writer;
        backup::setRestoreGate([&] {
            writer = std::thread([&t, &sawRunning, &runningAfter, &started, done = restored.get_future()]() mutable {
                try {
                    auto late = t.connectAgain();
                    sawRunning = backup::restoreRunning(*late);
                    started.set_value(late->scalar("SELECT pg_backend_pid()").toLongLong());
                    test::seedExec(late, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('LATE', '晚到')");
                    done.wait();
                    runningAfter = backup::restoreRunning(*late);
                } catch (const db::DbError &e) {
                    qWarning() << e.message();
                    try {
                        started.set_value(0);
                    } catch (const std::future_error &) {
                    }
                }
            });
            const qint64 pid = started.get_future().get();
            // Its write waits for the restore (a state, not a time).
            auto probe = t.connectAgain();
            for (int i = 0; pid > 0 && i < 1200 &&
                            !probe->scalar("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE pid = :p AND NOT granted)",
                                           {{"p", pid}})
                                 .toBool();
                 ++i)
                QThread::msleep(50);
        });
        auto clearGate = qScopeGuard([] { backup::setRestoreGate({}); });
        backup::restoreDatabase(db, file);
        restored.set_value();
        writer.join();
        QVERIFY(sawRunning);
        QVERIFY(!runningAfter);
        // The restored rows and the late write, which went into them.
        QCOMPARE(db.scalar("SELECT count(*) FROM WarehouseTable").toInt(), 2);
        QCOMPARE(db.scalar("SELECT WarehouseName FROM WarehouseTable WHERE WarehouseNo = 'LATE'").toString(),
                 QStringLiteral("晚到"));
        QCOMPARE(db.scalar("SELECT count(*) FROM WarehouseTable WHERE WarehouseNo = 'W2'").toInt(), 0);
    }

    // Values the program would never store, put into a backup's rows:
    // refused with the table and column named, the database unchanged.
    void serverRestoreRefusesValuesTheProgramNeverStores_data()
    {
        QTest::addColumn<QByteArray>("stored");    // what the row holds
        QTest::addColumn<QByteArray>("replaced");  // the archive's bytes put in its place (same length)
        QTest::addColumn<QString>("column");
        QTest::newRow("NUL in a text") << QByteArray("nameABCD") << QByteArray("name\\000") << "accountnote";
        QTest::newRow("bytes that are no UTF-8") << QByteArray("nameABCD") << QByteArray("name\\xff") << "accountnote";
        QTest::newRow("a lone surrogate") << QByteArray("nameABCDEFGHIJKL") << QByteArray("name\\355\\240\\200")
                                          << "accountnote";
        QTest::newRow("an amount beyond money") << QByteArray("123456.0000") << QByteArray("1.00000e300") << "accountbalance";
        QTest::newRow("text in an amount") << QByteArray("123456.0000") << QByteArray("abcdefghijk") << "accountbalance";
    }

    void serverRestoreRefusesValuesTheProgramNeverStores()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, replaced);
        QFETCH(QString, column);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an archive of the server's tool");
        db::Database &db = t.db();
        putData(db, "1");
        const bool amount = column == "accountbalance";
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance, AccountNote) VALUES ('现金', :b, :n)",
                {{"b", amount ? QString::fromLatin1(stored) : QString("1")},
                 {"n", amount ? QString("note") : QString::fromLatin1(stored)}});
        QTemporaryDir work;
        const TamperedRestore r = restoreTampered(t, QDir(work.path()).filePath("values.bak"), stored, replaced);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(r.error->reason() == backup::BackupFailure::BadValue, qPrintable(r.error->message()));
        QCOMPARE(r.error->table().toLower(), QStringLiteral("accounttable"));
        QCOMPARE(r.error->column().toLower(), column);
        QCOMPARE(r.error->row(), QStringLiteral("AccountName=现金"));
        QCOMPARE(test::tablesRows(db, kTables + QStringList{"AccountTable"}), r.before);
    }

    // A whole number beyond its column's size (the server's integer):
    // refused with the table, column and row named, the database unchanged.
    void serverRestoreRefusesANumberBeyondItsColumn()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an archive of the server's tool");
        db::Database &db = t.db();
        putData(db, "1");
        test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerPaymentDay) VALUES ('C-9', '客户', 1234567890)");
        QTemporaryDir work;
        const TamperedRestore r = restoreTampered(t, QDir(work.path()).filePath("int.bak"), "1234567890", "9999999999");
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(r.error->reason() == backup::BackupFailure::BadValue, qPrintable(r.error->message()));
        QCOMPARE(r.error->table(), QStringLiteral("CustomerTable"));
        QCOMPARE(r.error->column(), QStringLiteral("CustomerPaymentDay"));
        QCOMPARE(r.error->row(), QStringLiteral("CustomerNo=C-9"));
        QCOMPARE(test::tablesRows(db, kTables + QStringList{"AccountTable"}), r.before);
        QCOMPARE(db.scalar("SELECT CustomerPaymentDay FROM CustomerTable WHERE CustomerNo = 'C-9'").toLongLong(), 1234567890);
    }

    // Text with every character the rows' transfer treats specially, NULLs
    // beside empty texts, amounts at four places up to the largest money
    // holds, in a table long enough to go to the server in several parts:
    // back byte for byte. Fixed rows, and texts drawn from those characters
    // (the seed is printed on a failure; KELVO_RESTORE_SEED picks one).
    void restoreKeepsEveryCharacterAndAmount()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        const QByteArray bom("\xef\xbb\xbf");
        struct Row {
            QByteArray note;
            bool noNumber;
            QString balance;
        };
        // The largest amounts the engine keeps: the server's exact decimal;
        // the embedded engine's REAL nearest to that decimal is above it
        // (922337203685477.625, refused), the one below is the largest.
        const QString largest = t.isPostgres() ? "922337203685477.5807" : "922337203685477.5";
        QList<Row> rows = {
            {"a\tb", false, "0.0001"},
            {"line1\nline2\n", true, "-0.0001"},
            {"cr\r\nlf\r", false, largest},
            {"back\\slash\\", false, "-" + largest},
            {"\\N", false, "0"},
            {"\\.", true, "12.3456"},
            {"\\", false, "-12.3456"},
            {".", false, "100000000000000"},
            {"", true, "1.5"},
            {"\\x41\\101\\t\\n", false, "-0.5"},
            // (The embedded engine's binding drops a mark at the start.)
            {(t.isPostgres() ? bom : "中" + bom) + "开头的标记", false, "3.0001"},
            {"中\t文\n混\\合", false, "0.9999"},
            {"\x01\x1f\x7f \xf4\x8f\xbf\xbf \xef\xbf\xbd", false, "7"},
            {QByteArray(200000, 'x') + "\t" + QByteArray(1000, '\\'), false, "8"},
        };
        bool seedOk = false;
        uint seed = qEnvironmentVariableIntValue("KELVO_RESTORE_SEED", &seedOk);
        if (!seedOk)
            seed = QRandomGenerator::global()->generate();
        QRandomGenerator gen(seed);
        const QList<QByteArray> pieces = {"\t", "\n", "\r", "\\", "N", ".", "x", "0", "7", "\\N", "\\.",
                                          bom, "中", "\xf0\x9f\x98\x80", " ", "\"", ",", "\x01", "\x7f"};
        for (int i = 0; i < 1500; ++i) {
            QByteArray note = t.isPostgres() ? QByteArray() : QByteArray("n");
            const int n = int(gen.bounded(0, 40));
            for (int k = 0; k < n; ++k)
                note += pieces[gen.bounded(int(pieces.size()))];
            note += QByteArray(int(gen.bounded(0, 400)), 'y');
            const qint64 units = qint64(gen.bounded(Q_INT64_C(2000000000000))) - Q_INT64_C(1000000000000);
            const QString balance = (units < 0 ? "-" : "") + QString::number(qAbs(units) / 10000) + "." +
                                    QString::number(qAbs(units) % 10000).rightJustified(4, '0');
            rows.append({note, gen.bounded(2) == 0, balance});
        }
        QStringList expected;
        // The rows in one transaction (one commit, not one a row).
        test::seeded(db, [&] {
            for (int i = 0; i < rows.size(); ++i) {
                const QString name = QString("账户%1").arg(i, 5, 10, QChar('0'));
                test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountNo, AccountBalance, AccountNote) "
                        "VALUES (:n, :no, :b, :note)",
                        {{"n", name}, {"no", rows[i].noNumber ? QVariant() : QVariant(QString("NO\t%1").arg(i))},
                         {"b", rows[i].balance},
                         {"note", rows[i].note.isEmpty() ? QString("") : db::storedText(rows[i].note)}});
                expected << QString::fromLatin1(rows[i].note.toHex());
            }
        });
        const QStringList before = accountBytes(db);
        // The oracle: the notes as they were written.
        QStringList notes;
        for (const QString &r : before)
            notes << r.split('|').value(2);
        for (int i = 0; i < qMax(notes.size(), expected.size()); ++i) {
            if (notes.value(i) != expected.value(i))
                QFAIL(qPrintable(QString("seed %1: note %2 was stored as %3, written %4")
                                     .arg(seed)
                                     .arg(i)
                                     .arg(notes.value(i).left(300), expected.value(i).left(300))));
        }
        const QString file = QDir(dir.path()).filePath("characters.bak");
        QFile::remove(file);
        backup::backupDatabase(db, file);
        test::seedExec(db, "DELETE FROM AccountTable WHERE AccountName > :n", {{"n", QString("账户00100")}});
        test::seedExec(db, "UPDATE AccountTable SET AccountNote = 'changed', AccountNo = NULL");
        backup::restoreDatabase(db, file);
        const QStringList after = accountBytes(db);
        for (int i = 0; i < qMax(before.size(), after.size()); ++i) {
            if (before.value(i) != after.value(i))
                QFAIL(qPrintable(QString("seed %1: row %2 came back as %3, was %4")
                                     .arg(seed)
                                     .arg(i)
                                     .arg(after.value(i).left(300), before.value(i).left(300))));
        }
        QFile::remove(file);
    }

    // A value refused late in a long table, after most of its rows went to
    // the server, by the program's checks or by the server's keys: the
    // restore is refused as before, the database unchanged, the connection
    // fit for the next restore.
    void serverRestoreRefusesLateInALongTable_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("replaced");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("column");
        using F = backup::BackupFailure;
        QTest::newRow("NUL in a text") << QByteArray("lastABCD") << QByteArray("last\\000") << int(F::BadValue)
                                       << "accountnote";
        QTest::newRow("text in an amount") << QByteArray("987654.3210") << QByteArray("98765x.3210") << int(F::BadValue)
                                           << "accountbalance";
        QTest::newRow("a name twice") << QByteArray("zz-last-key") << QByteArray("zz-0000-key") << int(F::Damaged)
                                      << "";
        // No value changed: 取消 once a part of the rows has gone.
        QTest::newRow("取消 while the rows go") << QByteArray() << QByteArray() << int(F::Cancelled) << "";
    }

    void serverRestoreRefusesLateInALongTable()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, replaced);
        QFETCH(int, reason);
        QFETCH(QString, column);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an archive of the server's tool");
        db::Database &db = t.db();
        putData(db, "1");
        // 3,000 rows "zz-0000-key" … "zz-2999-key", each with a note of
        // "行", a tab, its number, a space and 300 y, made by the server
        // in one statement.
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance, AccountNote) "
                           "SELECT 'zz-' || lpad(CAST(g AS text), 4, '0') || '-key', 1, "
                           "'行' || chr(9) || CAST(g AS text) || ' ' || repeat('y', 300) FROM generate_series(0, 2999) g");
        QCOMPARE(db.scalar("SELECT AccountNote FROM AccountTable WHERE AccountName = 'zz-0042-key'").toString(),
                 QString("行\t42 ") + QString(300, QChar('y')));
        test::seedExec(db, "INSERT INTO AccountTable (AccountName, AccountBalance, AccountNote) VALUES "
                "('zz-last-key', 987654.3210, 'lastABCD')");
        QTemporaryDir work;
        const QString good = QDir(work.path()).filePath("good.bak");
        backup::backupDatabase(db, good);
        const TamperedRestore r = restoreTampered(t, QDir(work.path()).filePath("late.bak"), stored, replaced);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(int(r.error->reason()) == reason, qPrintable(r.error->message()));
        if (!column.isEmpty()) {
            QCOMPARE(r.error->table().toLower(), QStringLiteral("accounttable"));
            QCOMPARE(r.error->column().toLower(), column);
            QCOMPARE(r.error->row(), QStringLiteral("AccountName=zz-last-key"));
        }
        QVERIFY(r.rowsWent);
        QVERIFY(!db.inTransaction());
        QCOMPARE(test::tablesRows(db, kTables + QStringList{"AccountTable"}), r.before);
        // The same connection restores the good backup afterwards.
        backup::restoreDatabase(db, good);
        QCOMPARE(db.scalar("SELECT count(*) FROM AccountTable").toInt(), 3001);
        QCOMPARE(db.scalar("SELECT count(*) FROM WarehouseTable WHERE WarehouseNo = 'W2'").toInt(), 0);
    }

    // A table of many rows (megabytes of data: its plain indexes are made
    // once after its rows) and one of a few (loaded with its indexes kept)
    // come back with their rows, their indexes as they were, whole and
    // usable, and keys drawn afterwards after the restored ones.
    void serverRestoreOfLongAndShortTablesKeepsTheirIndexes()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the server's indexes");
        db::Database &db = t.db();
        putData(db, "1");
        test::addItems(db, {test::TestItem("I1"), test::TestItem("I2")});
        test::seedExec(db, "INSERT INTO PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, PriceNote) "
                           "SELECT 'C' || g, 'P' || (g % 7), 'I' || (g % 500), '件', g % 13, g * 0.25, "
                           "repeat('价', 40) || g FROM generate_series(1, 20000) g");
        const QStringList tables{"PriceTable", "ItemTable", "WarehouseTable"};
        const QStringList rows = test::tablesRows(db, tables);
        const QStringList state = publicState(db);
        const qint64 highest = db.scalar("SELECT MAX(ID) FROM PriceTable").toLongLong();
        QVERIFY(state.filter("CREATE INDEX pricetable_item ").size() == 1);
        QVERIFY(state.filter("CREATE INDEX itemtable_type ").size() == 1);
        const QString file = QDir(dir.path()).filePath("long.bak");
        QFile::remove(file);
        backup::backupDatabase(db, file);
        test::seedExec(db, "DELETE FROM PriceTable WHERE ID % 3 = 0");
        putData(db, "2");
        QVERIFY(test::tablesRows(db, tables) != rows);
        backup::restoreDatabase(db, file);
        QCOMPARE(test::tablesRows(db, tables), rows);
        const QStringList now = publicState(db);
        QVERIFY2(now == state, objectDifference(now, state).constData());
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM pg_index x JOIN pg_class c ON c.oid = x.indrelid "
                           "WHERE c.relnamespace = CAST('public' AS regnamespace) "
                           "AND NOT (x.indisvalid AND x.indisready AND x.indislive)")
                     .toInt(),
                 0);
        test::seedExec(db, "INSERT INTO PriceTable (ItemNo, PriceNote) VALUES ('I1', 'after')");
        QVERIFY(db.scalar("SELECT ID FROM PriceTable WHERE PriceNote = 'after'").toLongLong() > highest);
        QFile::remove(file);
    }

    // What the firm keeps on the program's tables that goes with them on
    // the server (a sequence of its own owned by a program column, with its
    // value; the tables in its publication, with the columns it publishes;
    // a statistics object; a default of its own on a program column;
    // comments on a table and a column) comes back on the restored tables.
    void serverRestoreBringsBackWhatGoesWithTheTables()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("a case of the server");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("kept.bak");
        backup::backupDatabase(db, file);
        const bool parts = db.scalar("SELECT current_setting('server_version_num')").toInt() >= 150000;
        test::seedExec(db, "CREATE SEQUENCE firm_ticket START 500");
        db.exec("SELECT nextval('firm_ticket')");
        db.exec("SELECT nextval('firm_ticket')");
        test::seedExec(db, "ALTER SEQUENCE firm_ticket OWNED BY WarehouseTable.WarehouseName");
        test::seedExec(db, "CREATE PUBLICATION firm_pub FOR TABLE UserTable WITH (publish = 'insert')");
        db.exec(parts ? "ALTER PUBLICATION firm_pub ADD TABLE WarehouseTable (WarehouseNo, WarehouseName)"
                      : "ALTER PUBLICATION firm_pub ADD TABLE WarehouseTable");
        test::seedExec(db, "CREATE STATISTICS firm_stats (ndistinct) ON WarehouseNo, WarehouseName FROM WarehouseTable");
        test::seedExec(db, "ALTER TABLE WarehouseTable ALTER COLUMN WarehouseName SET DEFAULT '未命名仓库'");
        test::seedExec(db, "COMMENT ON TABLE WarehouseTable IS '仓库（公司的说明）'");
        test::seedExec(db, "COMMENT ON COLUMN WarehouseTable.WarehouseName IS '仓库名称'");
        auto state = [&db] {
            return test::queryRows(db, "SELECT s.relname || ':' || COALESCE(pg_describe_object(d.refclassid, d.refobjid, d.refobjsubid), '-') "
                                       "FROM pg_class s LEFT JOIN pg_depend d ON d.objid = s.oid AND d.deptype = 'a' "
                                       "AND d.classid = CAST('pg_class' AS regclass) WHERE s.relname = 'firm_ticket'") +
                   test::queryRows(db, "SELECT last_value FROM firm_ticket") +
                   test::queryRows(db, "SELECT pubname || ':' || tablename FROM pg_publication_tables ORDER BY 1") +
                   test::queryRows(db, "SELECT pg_get_statisticsobjdef(oid) FROM pg_statistic_ext WHERE stxname = 'firm_stats'") +
                   test::queryRows(db, "SELECT column_name || ':' || COALESCE(column_default, '-') FROM information_schema.columns "
                                       "WHERE table_schema = 'public' AND table_name = 'warehousetable' ORDER BY ordinal_position") +
                   test::queryRows(db, "SELECT COALESCE(obj_description(CAST('warehousetable' AS regclass), 'pg_class'), '-'), "
                                       "COALESCE(col_description(CAST('warehousetable' AS regclass), 2), '-')");
        };
        auto filters = [&db, parts] {
            return parts ? test::queryRows(db, "SELECT pubname, tablename, attnames, rowfilter FROM pg_publication_tables ORDER BY 1, 2")
                         : QStringList();
        };
        const QStringList before = state(), filtersBefore = filters();
        QVERIFY2(before.join('\n').contains("firm_ticket:column warehousename of table warehousetable"), qPrintable(before.join('\n')));
        QVERIFY(before.contains("firm_pub:warehousetable"));
        QVERIFY(before.join('\n').contains("仓库名称"));
        QVERIFY(before.join('\n').contains("warehousename:'未命名仓库'"));
        putData(db, "2");
        backup::restoreDatabase(db, file);
        db.forgetSchemaCache();
        const QStringList after = state();
        QVERIFY2(after == before, objectDifference(after, before).constData());
        QCOMPARE(filters(), filtersBefore);
        QCOMPARE(db.scalar("SELECT nextval('firm_ticket')").toInt(), 502);
        QCOMPARE(test::tablesRows(db, {"WarehouseTable"}).size(), 1);
        test::seedExec(db, "DROP PUBLICATION firm_pub");
    }

    // A database that a newer program brought to a later step is left as
    // it is, with what the newer program made and the firm's own tables;
    // the refusal names both steps. On both engines.
    void restoreRefusesADatabaseOfALaterStep()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        putData(db, "1");
        const QString file = QDir(dir.path()).filePath("later.bak");
        QFile::remove(file);
        backup::backupDatabase(db, file);
        QList<db::schema::Step> later = db::schema::steps();
        later.append({db::schema::latestVersion() + 1, "probe", "CREATE TABLE ProbeTable (ProbeNo $TEXT DEFAULT '');"});
        db::schema::upgrade(db, later);
        db.forgetSchemaCache();
        test::seedExec(db, "INSERT INTO ProbeTable (ProbeNo) VALUES ('P1')");
        test::seedExec(db, "CREATE TABLE firm_notes (n integer)");
        test::seedExec(db, "INSERT INTO firm_notes VALUES (1), (2)");
        putData(db, "2");
        const QStringList before = test::tablesRows(db, kTables + QStringList{"ProbeTable", "firm_notes", "SchemaVersion"});
        const QStringList objectsBefore = objectsOf(db);
        try {
            backup::restoreDatabase(db, file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::LiveNewer, qPrintable(e.message()));
            QCOMPARE(e.found(), db::schema::latestVersion() + 1);
            QCOMPARE(e.known(), db::schema::latestVersion());
        }
        db.forgetSchemaCache();
        QCOMPARE(test::tablesRows(db, kTables + QStringList{"ProbeTable", "firm_notes", "SchemaVersion"}), before);
        QCOMPARE(objectsOf(db), objectsBefore);
        QFile::remove(file);
    }

    // The embedded file keeps what the firm made in it, as the server
    // does: its tables with their rows and counters, its views (also one
    // on a table of the program), its triggers and indexes, also on the
    // program's tables. On the server the same firm objects stay too (the
    // view on a program table is the server's refusal, tested apart).
    void restoreKeepsTheFirmsOwnObjects()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        putData(db, "1");
        const QString file = QDir(dir.path()).filePath("firm.bak");
        QFile::remove(file);
        backup::backupDatabase(db, file);
        db.exec(db.isSqlite() ? "CREATE TABLE firm_log (id INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)"
                              : "CREATE TABLE firm_log (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, what text)");
        test::seedExec(db, "CREATE VIEW firm_log_count AS SELECT count(*) AS n FROM firm_log");
        if (db.isSqlite()) {
            test::seedExec(db, "CREATE TRIGGER firm_log_warehouse AFTER INSERT ON WarehouseTable "
                    "BEGIN INSERT INTO firm_log (what) VALUES (NEW.WarehouseNo); END");
            test::seedExec(db, "CREATE VIEW firm_stores AS SELECT WarehouseNo FROM WarehouseTable");
        } else {
            test::seedExec(db, "CREATE FUNCTION firm_log_row() RETURNS trigger AS $$ BEGIN "
                    "INSERT INTO firm_log (what) VALUES (NEW.WarehouseNo); RETURN NEW; END $$ LANGUAGE plpgsql");
            test::seedExec(db, "CREATE TRIGGER firm_log_warehouse AFTER INSERT ON WarehouseTable FOR EACH ROW "
                    "EXECUTE FUNCTION firm_log_row()");
        }
        test::seedExec(db, "CREATE INDEX firm_log_what ON firm_log (what)");
        test::seedExec(db, "CREATE INDEX firm_warehouse_name ON WarehouseTable (WarehouseName)");
        putData(db, "2");
        putData(db, "3");
        test::seedExec(db, "DELETE FROM firm_log WHERE what = 'W3'");
        const QStringList firmRows = test::queryRows(db, "SELECT id, what FROM firm_log ORDER BY id");
        QCOMPARE(firmRows, QStringList({"1|W2"}));
        backup::restoreDatabase(db, file);
        db.forgetSchemaCache();
        QCOMPARE(test::queryRows(db, "SELECT id, what FROM firm_log ORDER BY id"), firmRows);
        QCOMPARE(db.scalar("SELECT n FROM firm_log_count").toInt(), 1);
        if (db.isSqlite())
            QCOMPARE(db.scalar("SELECT count(*) FROM firm_stores").toInt(), 1);
        const QString indexes = db.isSqlite() ? "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'firm%' ORDER BY 1"
                                              : "SELECT indexname FROM pg_indexes WHERE indexname LIKE 'firm%' ORDER BY 1";
        QCOMPARE(test::queryRows(db, indexes), db.isSqlite() ? QStringList({"firm_log_what", "firm_warehouse_name"})
                                                             : QStringList({"firm_log_pkey", "firm_log_what", "firm_warehouse_name"}));
        // The trigger fires, and the counter goes on after the highest row.
        putData(db, "4");
        QCOMPARE(test::queryRows(db, "SELECT id, what FROM firm_log ORDER BY id"), QStringList({"1|W2", "3|W4"}));
        QFile::remove(file);
    }

    // A firm's check that the backup's rows do not meet refuses the
    // restore naming it as the firm's check, the database unchanged.
    void restoreRefusesRowsThatBreakTheFirmsCheck()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded file takes no check on the program's tables");
        db::Database &db = t.db();
        putData(db, "1");
        putData(db, "2");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("check.bak");
        backup::backupDatabase(db, file);
        test::seedExec(db, "DELETE FROM WarehouseTable WHERE WarehouseNo = 'W1'");
        test::seedExec(db, "ALTER TABLE WarehouseTable ADD CONSTRAINT firm_no_w1 CHECK (WarehouseNo <> 'W1')");
        const QStringList before = test::tablesRows(db, kTables);
        try {
            backup::restoreDatabase(db, file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::FirmRule, qPrintable(e.message()));
            QCOMPARE(e.objects(), QStringList({"资料表 WarehouseTable 的约束 firm_no_w1"}));
        }
        QCOMPARE(test::tablesRows(db, kTables), before);
    }

    // What refuses the restore is found before any row of the backup is
    // read: the server's tool has listed the archive at most.
    void serverRestoreRefusesBeforeReadingRows()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("a case of the server");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        const QDir w(work.path());
        const QString file = w.filePath("early.bak");
        backup::backupDatabase(db, file);
        test::seedExec(db, "CREATE VIEW firm_stores AS SELECT WarehouseNo FROM WarehouseTable");
        QVERIFY(w.mkdir("bin"));
        writeBytes(w.filePath("bin/pg_restore"),
                   QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit 1\n").arg(w.filePath("calls")).toUtf8());
        QVERIFY(QFile::setPermissions(w.filePath("bin/pg_restore"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
        qputenv("PATH", QFile::encodeName(w.filePath("bin")) + ':' + oldPath);
        const QStringList before = test::tablesRows(db, kTables);
        try {
            backup::restoreDatabase(db, file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::Dependents, qPrintable(e.message()));
            QCOMPARE(e.objects(), QStringList({"视图 firm_stores"}));
        }
        QVERIFY2(!QFileInfo::exists(w.filePath("calls")), fileBytes(w.filePath("calls")).constData());
        QCOMPARE(test::tablesRows(db, kTables), before);
    }

    // Row-level security forced on a table of the program stops the
    // backup, which names the table; on a table of the firm's own, the
    // table is left out and the backup is made.
    void serverBackupNamesForcedRowSecurity()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("a case of the server");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        test::seedExec(db, "CREATE TABLE firm_secret (n integer)");
        test::seedExec(db, "INSERT INTO firm_secret VALUES (1)");
        test::seedExec(db, "ALTER TABLE firm_secret ENABLE ROW LEVEL SECURITY");
        test::seedExec(db, "ALTER TABLE firm_secret FORCE ROW LEVEL SECURITY");
        const QString made = QDir(work.path()).filePath("firmsecured.bak");
        backup::backupDatabase(db, made);
        QVERIFY(QFileInfo(made).size() > 0);
        test::seedExec(db, "ALTER TABLE PaymentTypeTable ENABLE ROW LEVEL SECURITY");
        test::seedExec(db, "CREATE POLICY everyone ON PaymentTypeTable USING (true)");
        test::seedExec(db, "ALTER TABLE PaymentTypeTable FORCE ROW LEVEL SECURITY");
        const QString file = QDir(work.path()).filePath("secured.bak");
        try {
            backup::backupDatabase(db, file);
            QFAIL("the backup went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::RowSecurity, qPrintable(e.message()));
            QCOMPARE(e.objects(), QStringList({"PaymentTypeTable"}));
        }
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList({"firmsecured.bak"}));
        // The backup made with the firm's table left out comes back.
        test::seedExec(db, "ALTER TABLE PaymentTypeTable NO FORCE ROW LEVEL SECURITY");
        putData(db, "2");
        backup::restoreDatabase(db, made);
        QCOMPARE(db.scalar("SELECT count(*) FROM WarehouseTable").toInt(), 1);
        QVERIFY(db.scalar("SELECT relforcerowsecurity FROM pg_class WHERE relname = 'firm_secret'").toBool());
        test::seedExec(db, "ALTER TABLE firm_secret NO FORCE ROW LEVEL SECURITY");
        QCOMPARE(db.scalar("SELECT count(*) FROM firm_secret").toInt(), 1);
    }

    void roundTripKeepsEveryTable()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        putData(db, "1");
        test::addItems(db, {test::TestItem("I1"), test::TestItem("I2", "件", "", 1, true, 3.5, "服务")});
        test::addWarehouse(db, "W9", "总仓");
        test::addPartner(db, "C9", "客户九", "客户");
        test::addAccount(db, "现金", 100.25);
        test::addEmployee(db, "E9", "员工");
        test::grantAllRights(db, "E9");
        const QStringList filled = fillEveryTable(db);
        QStringList tables = db.tableNames();
        // The restore's own mark is new at every restore.
        tables.removeIf([](const QString &n) {
            return n.compare("SchemaViews", Qt::CaseInsensitive) == 0 ||
                   n.compare("RestoreMarkTable", Qt::CaseInsensitive) == 0;
        });
        // Nearly every table holds a row of every kind of value.
        QVERIFY2(filled.size() * 10 >= tables.size() * 9, qPrintable(QString("%1 of %2").arg(filled.size()).arg(tables.size())));
        const QStringList saved = test::tablesRows(db, tables);
        // The values as stored, byte for byte (a driver may read a text
        // other than it is stored).
        QStringList bytes;
        for (const QString &table : tables)
            bytes << table + ":" + valueBytes(db, table);
        QVERIFY(bytes.join('\n').contains(db.isSqlite() ? "EFBBBF" : "efbbbf"));
        const QString file = QDir(dir.path()).filePath("whole.bak");
        QFile::remove(file);
        backup::backupDatabase(db, file);
        putData(db, "2");
        test::seedExec(db, "DELETE FROM ItemTable");
        QVERIFY(test::tablesRows(db, tables) != saved);
        backup::restoreDatabase(db, file);
        QCOMPARE(test::tablesRows(db, tables), saved);
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(tables[i] + ":" + valueBytes(db, tables[i]), bytes[i]);
        const QStringList now = objectsOf(db), program = programObjects();
        QVERIFY2(now == program, objectDifference(now, program).constData());
        // Keys drawn after the restore come after the restored ones.
        putData(db, "3");
        QVERIFY(programStarts(t));
        QFile::remove(file);
    }

};

KELVO_TEST_MAIN(TestRestore)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_restore.moc"
