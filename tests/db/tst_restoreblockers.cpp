// KELVO_DB_TEST
// What of the firm's refuses a restore of the server's database before any
// row is read: the catalog's answer (blockersFromCatalog) against the trial
// move of the program's live objects into a schema aside, taken back
// (blockersMovedAside, the server's own judgement of what goes with them).
// Both must name the same objects, and the catalog must say when the move
// itself would be refused. A table of every kind of object the trial move
// finds or passes over, the firm's objects made by the database's owner;
// the kinds only another role makes (an owner, a publication, an event
// trigger) apart; and generated cases: random firm objects on random
// program relations and routines in one transaction, rolled back.
// KELVO_RESTOREBLOCKERS_CASES sets their number (8), KELVO_RESTOREBLOCKERS_SEED
// the seed; a failure prints the seed and the fewest statements that still
// tell the two answers apart.

#include "db/backupwork.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace work = kelvo::db::backup::work;

// Compares two computed lists of blockers, and the same pair of calls serves the fixed table of
// cases and the generated ones. A case is a list of SQL statements: answersAfter runs them in one
// transaction, answersOf reads both lists from the same set of placed objects, and the rollback
// leaves the shared database as it was. The generated cases first read the program's relations and
// routines from the catalog and draw their statements from those. The cases for other roles work
// differently: a superuser connection makes their setup outside the transaction, so a list of undo
// statements takes it back.
const QString kAside = QStringLiteral("kelvo_restore_blockers_check");

// The two answers, sorted; the trial move names the program's types in
// the schema aside where the catalog names them in public.
struct Answers {
    // Both lists are sorted before they are compared, so order does not count, but a name that
    // appears twice in one and once in the other is still a difference.
    QStringList catalog, moved;
    // Starts as false so that an Answers never filled in, as when a statement of the case throws,
    // counts as a disagreement in generatedCasesAgree.
    bool moveWouldGo = false;
};

// Must run inside the caller's transaction, after the firm's statements, because both answers are
// about what those statements made. The live objects are read once and handed to both calls, so a
// difference between the lists cannot come from two different starting sets.
Answers answersOf(db::Database &db)
{
    const QHash<QString, work::PlacedObject> live = work::placedObjects(db, QStringLiteral("public"));
    Answers a;
    a.catalog = work::blockersFromCatalog(db, live, &a.moveWouldGo);
    // A function on a program row shows why the prefix is put back: with its argument type moved
    // aside it reads firm_label(kelvo_restore_blockers_check.warehousetable), while the catalog
    // gives firm_label(public.warehousetable). The dot is part of the replaced text, so only the
    // schema prefix is touched.
    for (const QString &m : work::blockersMovedAside(db, live, kAside))
        a.moved << QString(m).replace(kAside + QLatin1Char('.'), QStringLiteral("public."));
    a.catalog.sort();
    a.moved.sort();
    return a;
}

// Runs the statements in a transaction of the owner's, reads both
// answers and rolls all of it back.
Answers answersAfter(db::Database &db, const QStringList &statements)
{
    // Declared outside the lambda, which fills it by reference, so that the answers outlive the
    // rollback. When a statement throws, nothing is assigned and the exception passes to the
    // caller, with the transaction ended by leaving its scope instead of by the rollback below.
    Answers a;
    db::Transaction t(db);
    test::seeded(db, [&] {
        for (const QString &s : statements)
            db.exec(s);
        a = answersOf(db);
    });
    t.rollback();
    return a;
}

// What the generator draws from: the program's live relations and routines.
struct Program {
    // Names are kept as quote_ident writes them, so drawObject can put them straight into a
    // statement. One that needs quotes already has them.
    QStringList tables;                     // plain tables
    QList<std::pair<QString, QString>> keys;  // table, its one-column primary key
    QStringList views, sequences, routines;  // routines: as regprocedure writes them
    QHash<QString, QString> firstColumn;    // table: its first column
};

// Reads relations and routines in two queries and keeps those whose lower-case name is among the
// program's spellings, which leaves out whatever else lives in public. Both queries are ordered,
// since the generator picks by index: with another order the same seed would draw other objects.
Program readProgram(db::Database &db)
{
    Program p;
    const QHash<QString, QString> &spelled = work::programSpellings();
    // The last column is null unless the primary key has exactly one key column, which is what a
    // one-column foreign key needs; indkey counts from 0. The NOT EXISTS leaves out relations that
    // depend on another object automatically or internally, such as a sequence owned by a serial
    // or identity column, and members of an extension.
    QSqlQuery q = db.exec(
        "SELECT c.relname, c.relkind, quote_ident(c.relname), "
        "(SELECT quote_ident(a.attname) FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum = 1), "
        "(SELECT quote_ident(a.attname) FROM pg_index x JOIN pg_attribute a ON a.attrelid = c.oid "
        "AND a.attnum = x.indkey[0] WHERE x.indrelid = c.oid AND x.indisprimary AND x.indnkeyatts = 1) "
        "FROM pg_class c WHERE c.relnamespace = CAST('public' AS regnamespace) AND c.relkind IN ('r', 'v', 'S') "
        "AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid = CAST('pg_class' AS regclass) AND d.objid = c.oid "
        "AND d.deptype IN ('a', 'i', 'e')) ORDER BY 1");
    while (q.next()) {
        // The spellings are looked up in lower case, the way PostgreSQL folds an unquoted name:
        // WarehouseTable is stored as warehousetable.
        if (!spelled.contains(q.value(0).toString().toLower()))
            continue;
        const QString name = q.value(2).toString(), kind = q.value(1).toString();
        if (kind == "r") {
            p.tables << name;
            p.firstColumn.insert(name, q.value(3).toString());
            // A table with no primary key, or one over several columns, stays in tables but is not
            // offered as the target of a foreign key.
            if (!q.value(4).isNull())
                p.keys.append({name, q.value(4).toString()});
        } else {
            (kind == "v" ? p.views : p.sequences) << name;
        }
    }
    // The regprocedure text carries the argument types, so overloads stay apart and the text can
    // be cast back to the same routine. The kind 'f' leaves out procedures, aggregates and window
    // functions.
    QSqlQuery f = db.exec("SELECT p.proname, CAST(CAST(p.oid AS regprocedure) AS text) FROM pg_proc p "
                          "WHERE p.pronamespace = CAST('public' AS regnamespace) AND p.prokind = 'f' ORDER BY 2");
    while (f.next()) {
        if (spelled.contains(f.value(0).toString().toLower()))
            p.routines << f.value(1).toString();
    }
    return p;
}

// One firm object of a drawn kind on drawn program objects, as statements;
// n makes its names the case's own. Kinds that never block are among them.
QStringList drawObject(QRandomGenerator &gen, const Program &p, int n)
{
    // Needs a list that is not empty: an index below 0 does not exist. generatedCasesAgree checks
    // each list before the first draw.
    auto pick = [&gen](const QStringList &from) { return from.at(int(gen.bounded(int(from.size())))); };
    const QString id = QString::number(n);
    // Drawn even for the kinds that do not use it, and before the kind itself. Moving this draw,
    // or adding one, changes what a given seed produces.
    const QString t = pick(p.tables);
    const QString col = p.firstColumn.value(t);
    // The bound is exclusive, so the draw is 0 to 21: cases 0 to 20, and 21 falls to the default.
    // A new kind needs its own case and a bound raised by one, or it is never drawn.
    switch (gen.bounded(22)) {
    case 0: return {QString("CREATE VIEW firm_v%1 AS SELECT * FROM %2").arg(id, t)};
    // Reads no column of the view beneath it, yet PostgreSQL still records that the new view
    // depends on that relation. It also sits in firm_s, so the answers have to name a schema other
    // than public.
    case 1: return {QString("CREATE VIEW firm_s.v%1 AS SELECT 1 AS n FROM %2").arg(id, pick(p.views))};
    case 2: return {QString("CREATE MATERIALIZED VIEW firm_m%1 AS SELECT count(*) AS n FROM %2").arg(id, t)};
    case 3: {
        // The WHERE false copies the type of the key column without any rows, so the foreign key
        // added next fits its target and has no existing row to check.
        const auto &[table, key] = p.keys.at(int(gen.bounded(int(p.keys.size()))));
        return {QString("CREATE TABLE firm_t%1 AS SELECT %3 AS k FROM %2 WHERE false").arg(id, table, key),
                QString("ALTER TABLE firm_t%1 ADD CONSTRAINT firm_fk%1 FOREIGN KEY (k) REFERENCES %2 (%3)").arg(id, table, key)};
    }
    case 4: return {QString("CREATE TABLE firm_s.t%1 (n bigint DEFAULT nextval(CAST('public.%2' AS regclass)))").arg(id, pick(p.sequences))};
    // The link to the program is in the signature alone. A body given as a string is not searched
    // for dependencies, so a table named only in there would not tie the function to it.
    case 5: return {QString("CREATE FUNCTION firm_s.f%1(%2) RETURNS int LANGUAGE sql AS 'SELECT 1'").arg(id, t)};
    case 6: return {QString("CREATE FUNCTION firm_f%1(%2[]) RETURNS int LANGUAGE sql AS 'SELECT 1'").arg(id, t)};
    case 7: return {QString("CREATE TABLE firm_t%1 (r %2)").arg(id, t)};
    case 8: return {QString("CREATE TABLE firm_t%1 () INHERITS (%2)").arg(id, t)};
    // The child has no columns of its own, so all it has comes from the program table it inherits.
    case 9: return {QString("CREATE VIEW firm_v%1 AS SELECT CAST('%2' AS regprocedure) AS f").arg(id, pick(p.routines))};
    // A regprocedure constant in a view's query is recorded as a dependency on that routine,
    // although the view never calls it.
    case 10: return {QString("CREATE TABLE firm_t%1 (f regprocedure CHECK (f <> CAST('%2' AS regprocedure)))").arg(id, pick(p.routines))};
    case 11: return {QString("CREATE TABLE firm_t%1 (n int)").arg(id),
                     QString("CREATE POLICY firm_p%1 ON firm_t%1 USING (EXISTS (SELECT 1 FROM %2))").arg(id, t)};
    // Adds to the program's own table instead of making an object that depends on it. No separate
    // firm object exists here, so both answers have to find the column itself.
    case 12: return {QString("ALTER TABLE %2 ADD COLUMN firm_c%1 int").arg(id, t)};
    case 13: return {QString("CREATE RULE firm_r%1 AS ON UPDATE TO %2 DO ALSO NOTHING").arg(id, t)};
    case 14: return {QString("CREATE RULE firm_r%1 AS ON DELETE TO %2 DO INSTEAD NOTHING").arg(id, pick(p.views))};
    case 15: return {QString("CREATE DOMAIN firm_d%1 AS %2").arg(id, t)};
    case 16: return {QString("CREATE VIEW firm_s.v%1 AS SELECT last_value FROM %2").arg(id, pick(p.sequences))};
    // A sequence the firm let a program table's column own goes with it.
    case 17: return {QString("CREATE SEQUENCE firm_q%1 OWNED BY %2.%3").arg(id, t, col),
                     QString("CREATE VIEW firm_v%1 AS SELECT last_value FROM firm_q%1").arg(id)};
    // What goes with the program's tables: no blocker.
    case 18: return {QString("CREATE INDEX firm_i%1 ON %2 (%3)").arg(id, t, col),
                     QString("ALTER TABLE %2 ADD CONSTRAINT firm_k%1 CHECK (%3 IS NOT NULL OR true)").arg(id, t, col)};
    // Extended statistics on a plain column need a second entry beside it. The expression supplies
    // one from the same column, so a table with a single column will do.
    case 19: return {QString("CREATE POLICY firm_p%1 ON %2 USING (true)").arg(id, t),
                     QString("CREATE STATISTICS firm_st%1 ON %3, (%3 IS NULL) FROM %2").arg(id, t, col)};
    // The trigger goes with its table. Its function stays behind in firm_s, and that blocks
    // nothing because the function refers to no object of the program.
    case 20: return {QString("CREATE FUNCTION firm_s.tg%1() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'").arg(id),
                     QString("CREATE TRIGGER firm_tg%1 BEFORE UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION firm_s.tg%1()").arg(id, t)};
    // The regclass constant in the default ties the column's default to the table, much as a
    // nextval default is tied to its sequence.
    default: return {QString("CREATE TABLE firm_t%1 (c regclass DEFAULT CAST('%2' AS regclass))").arg(id, t)};
    }
}

// Writes the objects as SQL to paste after CREATE SCHEMA firm_s: a semicolon goes between
// statements, and none after the last.
QString caseText(const QList<QStringList> &objects)
{
    QStringList lines;
    for (const QStringList &o : objects)
        lines << o.join(";\n  ");
    return "  " + lines.join(";\n  ");
}

// All rows share one test database, so each must leave it unchanged: by rolling back, or by
// running its undo statements where the setup was made on the superuser's connection.
class TestRestoreBlockers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made before the check because the database itself says which kind it is. A skip in
        // initTestCase skips the test functions of the whole class.
        m_t = std::make_unique<test::TestDatabase>();
        if (!m_t->isPostgres())
            QSKIP("the embedded database is replaced as a file: nothing of the firm's is built on it");
    }
    void cleanupTestCase() { m_t.reset(); }

    // Each kind the database's owner can make, with what the restore
    // names (empty: it goes with the program's objects, or no object of
    // the program's is under it).
    void eachKindOfTheOwners_data()
    {
        QTest::addColumn<QStringList>("statements");
        // Must be written in the order sort() gives, since the list is compared element by element
        // with a sorted one. A relation appears in the program's spelling (WarehouseTable), a row
        // type as PostgreSQL writes it (public.warehousetable).
        QTest::addColumn<QStringList>("named");
        QTest::newRow("nothing of the firm's") << QStringList{} << QStringList{};
        QTest::newRow("a view over a program table")
            << QStringList{"CREATE VIEW firm_stores AS SELECT WarehouseNo FROM WarehouseTable"} << QStringList{"视图 firm_stores"};
        QTest::newRow("a view in another schema over a program view")
            << QStringList{"CREATE SCHEMA firm_bi", "CREATE VIEW firm_bi.users AS SELECT 1 AS n FROM SetUserView"}
            << QStringList{"视图 firm_bi.users"};
        QTest::newRow("a materialized view")
            << QStringList{"CREATE MATERIALIZED VIEW firm_count AS SELECT count(*) AS n FROM ItemTable"}
            << QStringList{"物化视图 firm_count"};
        QTest::newRow("a key of the firm's table")
            << QStringList{"CREATE TABLE firm_orders AS SELECT WarehouseNo AS warehouse FROM WarehouseTable WHERE false",
                           "ALTER TABLE firm_orders ADD CONSTRAINT firm_orders_warehouse FOREIGN KEY (warehouse) "
                           "REFERENCES WarehouseTable (WarehouseNo)"}
            << QStringList{"资料表 firm_orders 的约束 firm_orders_warehouse"};
        // nextval takes a regclass, so the literal is resolved to the sequence when the default is
        // stored. That is what makes the default depend on it.
        QTest::newRow("a default drawn from a program sequence")
            << QStringList{"CREATE TABLE firm_posts (n bigint DEFAULT nextval('itemmovepostnoseq'))"}
            << QStringList{"资料表 firm_posts 的栏位 n 的默认值"};
        QTest::newRow("a function taking a program row")
            << QStringList{"CREATE FUNCTION firm_label(WarehouseTable) RETURNS text LANGUAGE sql AS 'SELECT 1'"}
            << QStringList{"函数 firm_label(public.warehousetable)"};
        // The array type is a type of its own, created along with the table's row type, so it has
        // to be followed back to the table separately.
        QTest::newRow("a function taking an array of program rows")
            << QStringList{"CREATE FUNCTION firm_labels(WarehouseTable[]) RETURNS text LANGUAGE sql AS 'SELECT 1'"}
            << QStringList{"函数 firm_labels(public.warehousetable[])"};
        QTest::newRow("a column of a program row type")
            << QStringList{"CREATE TABLE firm_copies (w WarehouseTable)"} << QStringList{"资料表 firm_copies"};
        QTest::newRow("a table inheriting a program table")
            << QStringList{"CREATE TABLE firm_more () INHERITS (WarehouseTable)"} << QStringList{"资料表 firm_more"};
        QTest::newRow("a domain over a program row type")
            << QStringList{"CREATE DOMAIN firm_store AS WarehouseTable"} << QStringList{"类型 public.firm_store."};
        QTest::newRow("a view naming a program routine")
            << QStringList{"CREATE VIEW firm_days AS SELECT CAST('kelvo_take_pairs(citext[], citext[])' AS regprocedure) AS f"}
            << QStringList{"视图 firm_days"};
        QTest::newRow("a check naming a program routine")
            << QStringList{"CREATE TABLE firm_fns (f regprocedure CONSTRAINT firm_not_days CHECK "
                           "(f <> CAST('kelvo_take_pairs(citext[], citext[])' AS regprocedure)))"}
            << QStringList{"资料表 firm_fns 的约束 firm_not_days"};
        QTest::newRow("a policy of the firm's table reading a program table")
            << QStringList{"CREATE TABLE firm_secret (n int)",
                           "CREATE POLICY firm_only ON firm_secret USING (EXISTS (SELECT 1 FROM WarehouseTable))"}
            << QStringList{"资料表 firm_secret 的行级安全策略 firm_only"};
        // A cast has no name or schema of its own, so the expected text names it by its source
        // type.
        QTest::newRow("a cast from a program row type")
            << QStringList{"CREATE CAST (WarehouseTable AS text) WITH INOUT"}
            << QStringList{"cast public.warehousetable"};
        // Two findings in one row, which also checks the sorting: the rule is created second but
        // BackupTable sorts before ItemTable.
        QTest::newRow("a column and a rule on program tables")
            << QStringList{"ALTER TABLE ItemTable ADD COLUMN firm_shelf text",
                           "CREATE RULE firm_keep AS ON DELETE TO BackupTable DO INSTEAD NOTHING"}
            << QStringList{"资料表 BackupTable 的规则 firm_keep", "资料表 ItemTable 的栏位 firm_shelf"};
        // The expected text says 资料表 although the relation is a view: a rule is reported with the
        // same words for both.
        QTest::newRow("a rule on a program view")
            << QStringList{"CREATE RULE firm_nodelete AS ON DELETE TO SetUserView DO INSTEAD NOTHING"}
            << QStringList{"资料表 SetUserView 的规则 firm_nodelete"};
        QTest::newRow("a view over a sequence a program column owns")
            << QStringList{"CREATE SEQUENCE firm_tickets OWNED BY WarehouseTable.WarehouseNo",
                           "CREATE VIEW firm_next AS SELECT last_value FROM firm_tickets"}
            << QStringList{"视图 firm_next"};
        // The publication made here belongs to the database's owner and is not named; one owned by
        // another role is, as kindsOfOtherRoles shows. The owned sequence is not named either, in
        // contrast to the row above, where a view reads it.
        QTest::newRow("what goes with the program's tables")
            << QStringList{"CREATE INDEX firm_names ON ItemTable (ItemName)",
                           "ALTER TABLE ItemTable ADD CONSTRAINT firm_named CHECK (ItemName <> '')",
                           "CREATE POLICY firm_all ON PaymentTypeTable USING (true)",
                           "CREATE STATISTICS firm_stats ON ItemNo, ItemName FROM ItemTable",
                           "CREATE FUNCTION firm_touch() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'",
                           "CREATE TRIGGER firm_touched BEFORE UPDATE ON ItemTable FOR EACH ROW EXECUTE FUNCTION firm_touch()",
                           "CREATE SEQUENCE firm_tickets OWNED BY WarehouseTable.WarehouseNo",
                           "CREATE PUBLICATION firm_feed FOR TABLE WarehouseTable",
                           "COMMENT ON TABLE ItemTable IS 'firm'"}
            << QStringList{};
        // Guards against naming too much: the view does depend on a table, but on the firm's own.
        QTest::newRow("the firm's own objects only")
            << QStringList{"CREATE TABLE firm_notes (n int PRIMARY KEY)",
                           "CREATE VIEW firm_note_view AS SELECT n FROM firm_notes"}
            << QStringList{};
    }
    void eachKindOfTheOwners()
    {
        QFETCH(QStringList, statements);
        QFETCH(QStringList, named);
        Answers a;
        // A statement the server refuses fails the row with the server's message, instead of an
        // exception leaving the test function.
        try {
            a = answersAfter(m_t->db(), statements);
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(a.moveWouldGo);
        // The trial move is held against the expected names first and the catalog against the
        // trial move after it. A failure here is therefore about the expectation or the move, and
        // one on the next line about the catalog's reading.
        QCOMPARE(a.moved, named);
        QCOMPARE(a.catalog, a.moved);
    }

    // What only another role makes: a program table another role owns
    // (the move is refused: the catalog must say so), a publication of
    // another role's (named), an event trigger (it may refuse the move);
    // and a transaction that may only read (the move is refused).
    void kindsOfOtherRoles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a program table another role owns") << "owner";
        QTest::newRow("a program table in another role's publication") << "publication";
        QTest::newRow("an event trigger") << "event trigger";
        QTest::newRow("a program table a role of the owner's owns") << "member";
        QTest::newRow("a transaction that may only read") << "read only";
    }
    void kindsOfOtherRoles()
    {
        QFETCH(QString, kind);
        // A superuser passes every ownership check, so the move of a table owned by another role
        // would go through and the owner row would have nothing to show.
        if (test::postgresOwnerIsSuperuser())
            QSKIP("the tests' login is the server's superuser");
        db::Database &db = m_t->db();
        auto super = m_t->connectAsSuperuser();
        const QString owner = db.qdb().userName();
        // Roles belong to the whole server and not to one database, so the process id keeps test
        // programs running side by side from sharing one. The DROP below clears a role of that
        // name left by an earlier run.
        const QString role = QString("kelvo_other_%1").arg(QCoreApplication::applicationPid());
        super->exec(QString("DROP ROLE IF EXISTS %1").arg(role));
        super->exec(QString("CREATE ROLE %1 NOLOGIN").arg(role));
        // Kept in the order it has to run: each setup step puts its reversal in front. For the
        // member row that gives the table back to its owner, then REVOKE, then DROP ROLE, which
        // PostgreSQL refuses while the role still owns anything.
        QStringList undo{QString("DROP ROLE %1").arg(role)};
        const auto undone = qScopeGuard([&] {
            for (const QString &u : undo)
                super->exec(u);
        });
        // What the catalog is expected to report, which is not the same as whether the move
        // succeeds: the event trigger row expects false here and its move still works.
        bool goes = true;
        QStringList named;
        if (kind == "owner" || kind == "member") {
            if (kind == "member") {
                // Membership gives the login the rights of the table's owner, so the move is
                // allowed and goes stays true, though the table belongs to another role just as in
                // the owner row.
                super->exec(QString("GRANT %1 TO %2").arg(role, owner));
                undo.prepend(QString("REVOKE %1 FROM %2").arg(role, owner));
            } else {
                goes = false;
            }
            super->exec(QString("ALTER TABLE BackupTable OWNER TO %1").arg(role));
            undo.prepend(QString("ALTER TABLE BackupTable OWNER TO %1").arg(owner));
        } else if (kind == "publication") {
            super->exec("CREATE PUBLICATION firm_feed FOR TABLE WarehouseTable");
            super->exec(QString("ALTER PUBLICATION firm_feed OWNER TO %1").arg(role));
            undo.prepend("DROP PUBLICATION firm_feed");
            named << "发布 firm_feed 中的资料表 WarehouseTable";
        } else if (kind == "read only") {
            goes = false;
        } else {
            // The trigger's function does nothing, so this one lets the move through. The catalog
            // sees only that an event trigger exists, not what it would do, and so answers that
            // the move might not go.
            super->exec("CREATE FUNCTION firm_watch() RETURNS event_trigger LANGUAGE plpgsql AS 'BEGIN END'");
            super->exec("CREATE EVENT TRIGGER firm_watch ON ddl_command_end EXECUTE FUNCTION firm_watch()");
            undo.prepend("DROP FUNCTION firm_watch()");
            undo.prepend("DROP EVENT TRIGGER firm_watch");
            goes = false;
        }
        // Each look in a transaction of its own, rolled back.
        auto look = [&db, &kind](const std::function<void(const QHash<QString, work::PlacedObject> &)> &work) {
            db::Transaction t(db);
            test::seeded(db, [&] {
                // Comes before any look at the objects. From here the server refuses changes to
                // the schema, while reading the catalog still works, so the catalog's answer can
                // be had where the move cannot.
                if (kind == "read only")
                    db.exec("SET TRANSACTION READ ONLY");
                work(work::placedObjects(db, QStringLiteral("public")));
            });
            t.rollback();
        };
        bool moveWouldGo = true;
        QStringList catalog, moved;
        look([&](const auto &live) { catalog = work::blockersFromCatalog(db, live, &moveWouldGo); });
        QCOMPARE(moveWouldGo, goes);
        QCOMPARE(catalog, named);
        // Only the owner and the read-only rows go in here. The event trigger row takes the other
        // branch, where the move is carried out and must name nothing.
        if (!goes && kind != "event trigger") {
            // The move is refused, and the restore's early look says so
            // in the move's words.
            for (bool early : {false, true}) {
                // Stays empty when nothing is thrown, and then matches neither expected code, so a
                // move that unexpectedly succeeds fails the test. When the error does come, look
                // never reaches its rollback, and the end of its scope closes the transaction
                // before the next pass.
                QString code;
                try {
                    look([&](const auto &live) {
                        if (early)
                            work::refuseEarly(db, live, kAside);
                        else
                            work::blockersMovedAside(db, live, kAside);
                    });
                } catch (const db::DbError &e) {
                    code = e.code();
                }
                // The SQLSTATE 42501 is insufficient privilege, 25006 a write in a read-only
                // transaction. The early look and the full move must give the same one.
                QCOMPARE(code, kind == "owner" ? QStringLiteral("42501") : QStringLiteral("25006"));
            }
        } else {
            look([&](const auto &live) { moved = work::blockersMovedAside(db, live, kAside); });
            QCOMPARE(moved, named);
        }
    }

    // Random firm objects on random program objects: both answers the
    // same, the move never refused.
    void generatedCasesAgree()
    {
        db::Database &db = m_t->db();
        const Program program = readProgram(db);
        // An empty list would leave drawObject nothing to pick from, and would also mean that the
        // catalog query or the spellings no longer match the schema.
        QVERIFY(!program.tables.isEmpty() && !program.keys.isEmpty() && !program.views.isEmpty() &&
                !program.sequences.isEmpty() && !program.routines.isEmpty());
        bool seedOk = false;
        uint seed = uint(qEnvironmentVariableIntValue("KELVO_RESTOREBLOCKERS_SEED", &seedOk));
        if (!seedOk)
            seed = QRandomGenerator::global()->generate();
        const int cases = qEnvironmentVariableIsSet("KELVO_RESTOREBLOCKERS_CASES")
                              ? qEnvironmentVariableIntValue("KELVO_RESTOREBLOCKERS_CASES")
                              : 8;
        // One generator runs through all cases, so a case depends on the draws before it. To
        // repeat case 5 the run needs the same seed and at least 6 cases, not that case alone.
        QRandomGenerator gen(seed);
        // Runs the objects from a clean start and tells whether the answers match. The schema
        // comes first because several kinds create their object in firm_s. A database error counts
        // as a disagreement: moveWouldGo is still false then, and the message stands in the
        // catalog list for the report.
        auto agree = [&db](const QList<QStringList> &objects, Answers *out) {
            QStringList statements{"CREATE SCHEMA firm_s"};
            for (const QStringList &o : objects)
                statements << o;
            Answers a;
            try {
                a = answersAfter(db, statements);
            } catch (const db::DbError &e) {
                a.catalog << "failed: " + e.message();
            }
            if (out)
                *out = a;
            return a.moveWouldGo && a.catalog == a.moved;
        };
        for (int n = 0; n < cases; ++n) {
            QList<QStringList> objects;
            // The upper bound is exclusive: 2 to 6 objects. With at most 6, the number n * 10 + i
            // is unique in its case (case 3, fifth object: 34), which keeps apart kinds that share
            // a prefix such as firm_t.
            const int count = int(gen.bounded(2, 7));
            for (int i = 0; i < count; ++i)
                objects << drawObject(gen, program, n * 10 + i);
            if (agree(objects, nullptr))
                continue;
            // The fewest objects that still tell the two apart.
            for (int i = int(objects.size()) - 1; i >= 0 && objects.size() > 1; --i) {
                // Going from the end leaves the indexes still to be tried valid after a removal.
                // With A, B, C, D where only B matters, D and C go, B stays because A alone
                // agrees, then A goes and B is left. Nothing is drawn here, only the existing
                // statements are run again.
                QList<QStringList> fewer = objects;
                fewer.removeAt(i);
                if (!agree(fewer, nullptr))
                    objects = fewer;
            }
            // The runs so far threw their answers away, so the reduced list is run once more to
            // have the two lists that belong to it.
            Answers a;
            agree(objects, &a);
            // Returns from the test, so the first case that disagrees ends the run and later ones
            // are not tried.
            QFAIL(qPrintable(QString("seed %1, case %2 (CREATE SCHEMA firm_s first):\n%3\nmove would go: %4\ncatalog: %5\nmoved: %6")
                                 .arg(seed)
                                 .arg(n)
                                 .arg(caseText(objects))
                                 .arg(a.moveWouldGo)
                                 .arg(a.catalog.join(" | "), a.moved.join(" | "))));
        }
    }

private:
    std::unique_ptr<test::TestDatabase> m_t;
};

KELVO_TEST_MAIN(TestRestoreBlockers)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_restoreblockers.moc"
