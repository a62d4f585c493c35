// KELVO_DB_TEST
#include "db/database.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Every landed schema step with the SHA-256 of its file. A landed step is
// never edited: a change goes into a new step. A new step adds its line
// here when it lands (sha256sum src/db/schema/NNNN_name.sql).
const struct {
    // The key of the entry: it has to match the bare name under which the step's script sits in
    // the resource directory :/schema, ending included. The order of the entries has no effect,
    // since landedStepsAreFrozen first puts them all into a map by this name.
    const char *file;
    // The digest as 64 lower-case hex digits. It is compared byte for byte with what
    // QByteArray::toHex gives, which is lower-case, so the same digest in capitals would count as
    // a changed file.
    const char *sha256;
} kLandedSteps[] = {
    {"0001_foundation.sql", "3d7ca8ccbd045322e48df1ba69d635f32fd6a22ed2051bc46112f8bca5fa764a"},
    {"0002_tables.sql", "b47c1af776a297b278aa6c5ba323e3efe0531f456acdff4f82e05872ac75cea4"},
    {"0003_views.sql", "4e9e4c33016c23e74e3bb8e7a1064cc5b48ccb4fe27d251fa601fd035acb4ece"},
    {"0004_captions.sql", "8ea0f08dfdcf65668bfbb1dd40a018e40220ee5650f2cc156f42133ede049109"},
    {"0005_programs.sql", "986ed82e96af88942bf17bc86c6817dcc2cad49c6660f43e66309f5d7b4b92b3"},
    {"0006_posting.sql", "e1091e1b5603d0c6cec59b44f6eab0b53e4b47e99215a61349df24f614b81cd9"},
    {"0007_reports.sql", "5cfec4f9ef0b6ad6678937fccdf26b4b49a955e40446200a2d6ae6fcf8f12751"},
    {"0008_ledger_order.sql", "2f2277a93b0f799fb5c965c8aeb94ff2131896c24fbd1761c5429b268da440bc"},
    {"0009_items.sql", "cf334d3eb662977a8e695d81f653dcf10807b617674c2782f6e43c27137b08df"},
    {"0010_iteminout.sql", "785b42f051e7bc3af3ef9735345745b6e23cb4318238b43fae0f0861129422f9"},
    {"0012_staff.sql", "e9f38ef659c07aa8ef9dcba44861fd79b3f7855d4470cccdbdbbc73d38dd0cc8"},
    {"0011_partners.sql", "0ed61bc1a6ecac1bc8c0a25583b6defda2890bdbf11ede5b4a34ff568af0c902"},
    {"0013_accounts.sql", "73f550b6a4d06cb9d0bb7f607218a573e814719ad494ba227c6a903a068068f6"},
    {"0014_document_templates.sql", "38716bfe286b70cb1b1342d521477d03389bc99b3c564d36ad5e0b14793c395c"},
    {"0015_sales_templates.sql", "32bd428ca1441373abaf0c3c1b807bc2a493025322339a01b3cc8c73c99c807d"},
    {"0016_stock_templates.sql", "1dabff25b0e5bac8621ea6242cc565e8a3f36d00684c61aadeba6a985ebfe1e0"},
    {"0017_assembly_cost_templates.sql", "16082f690bb8cfcaed470ab5960d31040a1358da4fcd349d30c87525ca3f6e7f"},
    {"0018_assembly_report_group.sql", "fe603a266d466195130aff57b22e3a7ac520d46bf1f9e3906de5649060d19a24"},
    {"0019_money_templates.sql", "7cdebe0865c6e4653a8683190be5d7fa3cd79565db4e060f75d81c94943eb7c0"},
    {"0020_statement_templates.sql", "6a124579b5bd6e277f49512f9f0fd90bbc7c6c0579165f301629bba531f4b4de"},
    {"0021_cash_templates.sql", "87128ffb3be559a55700bfe48700a70fa9c3643b233ead1ad1025e96aa2ea8fc"},
    {"0022_stock_queries.sql", "a205979b5748caf36234d4a12b32d68877145ee45efc1542520ccdb972e50ebd"},
    {"0023_open_items_history.sql", "27edd518a4d6f5c764a9728122d813f241f1950e83011b6a448727e769509966"},
    {"0024_analyses.sql", "352304ec75a358b2f918c11d336f73a00f65ac011c1aab419b5eb9a8a1742f2a"},
    {"0025_document_layouts.sql", "33442544f49ea1a32dc9513da32e94b250ac3275f0be538dd118fe7040fe6a35"},
    {"0026_employee_captions.sql", "dd35907f84c5da886394256f6a0b4037630ad4efc9398a438dcea17f38e47109"},
    {"0027_ledger_warehouse_order.sql", "af62516e73daa651528da95ef9f23efa0fead015d880116392d6a0820f1fef28"},
    {"0028_take_pairs.sql", "65af9337c3b17b2b60fc3e9ca66a6306125b256e83fda2a102610b4410cb7e2c"},
    {"0029_ledger_room.sql", "3cf06a327ab9dfed0a2dc6e30b0216c65060cc9a4de0f0df928a93de3ef38ab8"},
    {"0030_kept_plans.sql", "946c6205783c134cfea5219e01432fe0aa36c1e5961c4fa46a9fb68d776d0d4a"},
    {"0031_ledger_posting_order.sql", "a0757898aba66c11e2e211bba40a072a587d6b6fb2f663026ff4369658d223bf"},
    {"0032_settled_residues.sql", "1e5eb839a4f2fe9654fc53d671608d3e0753aa2a55284353d8bcc72ea86c5469"},
    {"0033_exact_money.sql", "267e00d6954feb1f026a6b275f239a807a1b6ec3cde5fdc752d3781aa923789e"},
    {"0034_ledger_list_posting_order.sql", "629ddbb89b9d8e2fdc911fb76a62e699a0a216c817b05051e91b6a44d6bf3816"},
    {"0035_document_words.sql", "f7d4e52b92a67b36d5d8f8f4e3370f4210c80b4835a2d4052adc19eece937481"},
    {"0036_number_draw.sql", "5c4752012c2d2d506a06308bd5c69ba4f89eb45c9e6df1865fc7f6dfab4af784"},
    {"0037_booked_stock_prints.sql", "8bf7b03ae02396f6e067b19491772b1041cff4c756e34a090f3f60fcbae69de0"},
    {"0038_booked_unit_price_caption.sql", "8a5ca3448802e82ed49ed69eaacff41b6a1025077efab8748be7e802c54bea72"},
    {"0039_restore_mark.sql", "3a7f8be6c7d0e64514923ac2c1d11af41f44c8fe602acc33ef43f0d1e8fe97e3"},
    {"0040_month_cost_choices.sql", "83a62471a301bea0149f4bba5e72e7c1286b410b3e60b54470a6536f23610e54"},
    {"0041_cost_row_moving_state.sql", "82fb5f762ce558f195d752adc33678304c798477c866e9e9c83e630647f2a4d8"},
    {"0042_month_moving_states.sql", "f18e5ef16925bd5f0477a6310bcd9d7ccae4d3d66b23c6de57f9e0a445d82c02"},
    {"0043_owed_beside_moving_state.sql", "079688775f3ee2fe503d6fceed4bf39462739b19b95ab04244041f20be2976bb"},
    {"0044_month_owed_states.sql", "844e5946cfdd174e616f93abd331c263e37827fffbdd5f34008a90b0451fdac1"},
    {"0045_item_cost_stale.sql", "6725b3599bbd0e60b029031e2b10221c80db274f941f42ec09f5865dc9df0d19"},
    {"0046_ledger_folded_numbers.sql", "7877ff79d8a6e4263881ac486a92f23c85a1b4cdc0c0520ba4720d3b724ee8f6"},
};
// Steps up to this one made views of their own; later ones leave views to
// the view scripts.
const int kLastStepWithViews = 7;

// The latest steps plus one more written by the test.
QList<db::schema::Step> withExtraStep(const QString &script)
{
    // This works on a copy of the list, so the steps other tests read stay as they are. The extra
    // step takes the version after the latest, which makes it the one step still due on an
    // up-to-date database. Its script goes through the same upgrade as a real step and may
    // therefore use placeholders such as $TEXT.
    QList<db::schema::Step> all = db::schema::steps();
    all.append({db::schema::latestVersion() + 1, QStringLiteral("test"), script});
    return all;
}

// PostgreSQL folds unquoted names to lower case while SQLite keeps them as they were written, so
// names are brought to one form before they are compared. The order of the list is kept.
QStringList lower(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << n.toLower();
    return out;
}

// Every table and view with its columns, names lower-cased.
QMap<QString, QStringList> catalog(db::Database &d, QSql::TableType type)
{
    // One call covers one kind of object, tables or views, as the type argument says. The map
    // sorts by name, so the order in which objects were made plays no part in a comparison, while
    // each column list keeps the order of the table and a moved column does show as a difference.
    QMap<QString, QStringList> out;
    const QStringList names = d.qdb().tables(type);
    for (const QString &n : names) {
        // SQLite reserves this prefix for its internal tables, such as sqlite_sequence. They come
        // and go with the engine's own needs and are no part of the schema.
        if (n.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        QStringList cols;
        for (const QString &c : d.columns(n))
            cols << c.toLower();
        out.insert(n.toLower(), cols);
    }
    return out;
}

// Tables and views share one set of names in both engines, so the views can be added to the map of
// the tables without replacing an entry. The result doesn't say which of the two an entry is: a
// table that turned into a view with the same columns would look the same here.
QMap<QString, QStringList> everything(db::Database &d)
{
    QMap<QString, QStringList> all = catalog(d, QSql::Tables);
    const QMap<QString, QStringList> views = catalog(d, QSql::Views);
    for (auto it = views.cbegin(); it != views.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

QVariant one(db::Database &d, const QString &sql, const db::Params &p = {}) { return d.scalar(sql, p); }

// Every object of the database as its engine states it (definitions,
// columns with their types, defaults and keys, indexes, views, triggers,
// functions, sequences by name): what two databases that should hold the
// same objects are compared by.
QStringList objectsStated(db::Database &d)
{
    // SQLite keeps the text of each CREATE statement in sqlite_master, so this compares the
    // statements themselves, spacing included. The underscore is escaped because LIKE takes a bare
    // one for any character. Sorting by type and name lets a caller compare two lists position by
    // position.
    if (d.isSqlite())
        return test::queryRows(d, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                 "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type, name"));
    // PostgreSQL keeps no CREATE text for tables, so every kind of object is turned into one line
    // of text with its kind in front, and the lines are sorted as one list. Columns with attnum
    // above 0 leave out system columns such as ctid, and dropped columns, which stay behind in
    // pg_attribute, are skipped. Internal triggers, which the engine makes for foreign keys, are
    // left out. A function is stated by its signature and the md5 of its body, a sequence by its
    // name alone, so counters that stand at different values still compare equal.
    return test::queryRows(
        d, QStringLiteral(
               "SELECT x FROM ("
               "SELECT 'column ' || c.relname || '.' || a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' ' || "
               "a.attnotnull || ' ' || COALESCE(pg_get_expr(f.adbin, f.adrelid), '-') || ' ' || a.attnum AS x "
               "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
               "LEFT JOIN pg_attrdef f ON f.adrelid = c.oid AND f.adnum = a.attnum "
               "WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND a.attnum > 0 AND NOT a.attisdropped "
               "UNION ALL SELECT 'index ' || indexdef FROM pg_indexes WHERE schemaname = current_schema() "
               "UNION ALL SELECT 'view ' || viewname || ' ' || definition FROM pg_views WHERE schemaname = current_schema() "
               "UNION ALL SELECT 'trigger ' || pg_get_triggerdef(t.oid) FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
               "WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND NOT t.tgisinternal "
               "UNION ALL SELECT 'constraint ' || CAST(CAST(conrelid AS regclass) AS text) || ' ' || conname || ' ' || "
               "pg_get_constraintdef(oid) FROM pg_constraint WHERE connamespace = CAST(current_schema() AS regnamespace) "
               "UNION ALL SELECT 'function ' || CAST(CAST(p.oid AS regprocedure) AS text) || ' ' || md5(p.prosrc) "
               "FROM pg_proc p WHERE p.pronamespace = CAST(current_schema() AS regnamespace) "
               "UNION ALL SELECT 'sequence ' || sequencename FROM pg_sequences WHERE schemaname = current_schema()"
               ") o ORDER BY x"));
}

}  // namespace

// Qt Test calls the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Tests that only read, or that insert inside a
// db::Transaction, share the database in m_t. Tests that run further steps or alter objects make a
// TestDatabase of their own, because the others count on the shared one being at the latest
// version with its business tables empty.
class TestSchema : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_t;
    // Valid only between initTestCase and cleanupTestCase, since outside of them m_t holds nothing
    // to dereference.
    db::Database &db() { return m_t->db(); }

private slots:
    // Qt Test calls this once before the first test. Building the shared database here and not in
    // a constructor means that it is made only when tests really run.
    void initTestCase() { m_t = std::make_unique<test::TestDatabase>(); }
    // Called once after the last test. It releases the shared database here and doesn't leave it
    // to the destruction of the test object.
    void cleanupTestCase() { m_t.reset(); }

    void upgradesFromEarlierVersionsEndIdentical_data()
    {
        // Each row gives the version at which the old database stops before it is upgraded to the
        // latest.
        QTest::addColumn<int>("from");
        QTest::newRow("foundation only") << 1;
        QTest::newRow("landed views") << 3;
        // The step before the last one (step numbers may leave gaps).
        const QList<db::schema::Step> all = db::schema::steps();
        // Taking the last but one entry keeps this on a version that exists. With steps 1, 2 and
        // 5, the latest version minus one would be 4, which no step has, while this gives 2. It
        // needs at least two steps in the list, in rising order.
        QTest::newRow("one step behind") << all.at(all.size() - 2).version;
    }
    void upgradesFromEarlierVersionsEndIdentical()
    {
        // The old database is built only up to the version under test, upgraded, and then set
        // against the shared database, which was made at the latest version from the start. Both
        // ways have to end with the same tables, views and column orders.
        QFETCH(int, from);
        test::TestDatabase old(true, from);
        QCOMPARE(db::schema::currentVersion(old.db()), from);
        // An older database has the views its version made (dropped and
        // made anew by the upgrade).
        QVERIFY(!old->viewNames().isEmpty());
        // Running the upgrade without a list of steps takes the real ones, so this is the path of
        // a real database that starts on a newer program.
        db::schema::upgrade(old.db());
        QCOMPARE(db::schema::currentVersion(old.db()), db::schema::latestVersion());
        const auto fresh = everything(db());
        const auto upgraded = everything(old.db());
        // The names are compared first because the loop below walks only the fresh database: a
        // table left over in the upgraded one would otherwise go unseen. QMap gives its keys
        // sorted, so the two lists line up.
        QCOMPARE(upgraded.keys(), fresh.keys());
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            QCOMPARE(upgraded.value(it.key()), it.value());
        // Equal columns say nothing about rows the steps insert. The number of caption rows stands
        // in for them: a step that added its captions twice, or skipped them on an older database,
        // would show here.
        QCOMPARE(one(old.db(), "SELECT COUNT(*) FROM DBFieldTable").toInt(),
                 one(db(), "SELECT COUNT(*) FROM DBFieldTable").toInt());
    }

    void landedStepsAreFrozen()
    {
        // Every checksum goes into this map, and each file found takes its own entry out again.
        // What is left at the end are steps that landed but have no file any more.
        QMap<QString, QByteArray> known;
        for (const auto &s : kLandedSteps)
            known.insert(QString::fromLatin1(s.file), QByteArray(s.sha256));
        // The scripts are read from the resources built into the program, not from the source
        // tree, so the test checks the bytes an upgrade would run and doesn't depend on the
        // working directory.
        const QDir dir(QStringLiteral(":/schema"));
        const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        // More files than entries are let through here, because the loop below gives a new step a
        // message of its own with the checksum to add. Fewer files end the test at once. A renamed
        // file keeps the count equal and is reported twice below, as a name without a checksum and
        // as a landed step that is gone.
        QVERIFY(files.size() >= int(std::size(kLandedSteps)));
        // Faults are gathered and reported together, so one run names every step that needs
        // attention and not just the first.
        QStringList faults;
        for (const QString &f : files) {
            QFile file(dir.filePath(f));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The digest covers the raw bytes, as the file is opened without text mode. A changed
            // comment, a trailing space or another kind of line ending therefore counts as a
            // change just like different SQL.
            const QByteArray sum = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
            if (!known.contains(f))
                faults << QStringLiteral("%1 has no checksum: add its line to kLandedSteps in tests/db/tst_schema.cpp "
                                         "when the step lands (%2)")
                              .arg(f, QString::fromLatin1(sum));
            else if (known.value(f) != sum)
                faults << QStringLiteral("%1 was changed after it landed: undo the change and put it in a new step")
                              .arg(f);
            // This also runs for a file whose digest differs, so a changed step is reported once
            // as changed and not a second time as gone.
            known.remove(f);
        }
        for (auto it = known.cbegin(); it != known.cend(); ++it)
            faults << QStringLiteral("%1 landed and is gone: a landed step is never removed").arg(it.key());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void newStepsLeaveViewsToTheViewScripts()
    {
        // Upgrades drop the views and make them again from the view scripts, so a view made by a
        // later step would lack a script there to bring it back. This test looks for such a step
        // by its text.
        QStringList faults;
        // Matches CREATE VIEW and CREATE OR REPLACE VIEW in either case, with any white space,
        // line breaks included, between the words. The word boundaries keep it from matching
        // inside longer names. A step that only drops a view doesn't match.
        static const QRegularExpression createView(QStringLiteral("\\bCREATE\\s+(OR\\s+REPLACE\\s+)?VIEW\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (const auto &step : db::schema::steps())
            if (step.version > kLastStepWithViews && createView.match(step.script).hasMatch())
                faults << QStringLiteral("step %1 (%2) creates a view: views belong in src/db/views")
                              .arg(step.version)
                              .arg(step.name);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // The rule above makes sense only if the view scripts exist, so this also fails when their
        // list comes back empty or nearly so.
        QVERIFY(db::schema::viewScripts().size() > 1);
    }

    void viewScriptsKeepEveryLandedView()
    {
        // A database stopped at the last step with views of its own holds exactly the views those
        // steps left behind. Each of them has to exist in the shared database too, whose views
        // come from the view scripts. The check goes one way: views that are only in the scripts
        // are welcome.
        test::TestDatabase landed(true, kLastStepWithViews);
        const QStringList made = lower(landed->viewNames());
        const QStringList now = lower(db().viewNames());
        // Guards the loop below, which would pass with nothing checked if the older database gave
        // no views or only a few.
        QVERIFY(made.size() > 100);
        QStringList lost;
        for (const QString &v : made)
            if (!now.contains(v))
                lost << v;
        QVERIFY2(lost.isEmpty(), qPrintable("views the landed steps made and the view scripts lack: " + lost.join(' ')));
    }

    void addedColumnShowsThroughStarViews()
    {
        // ItemTableView and WarehouseView read "i.*" and "w.*"; the line
        // views read ItemTable by name and keep their columns.
        test::TestDatabase t;
        // The list is taken before the extra step so that it can be compared afterwards: the step
        // changes two tables but must neither lose a view nor add one. A database of its own is
        // used because the added columns stay in it.
        const QStringList viewsBefore = lower(t->viewNames());
        // PostgreSQL fixes the columns behind a star when a view is made, so a column added to the
        // table later doesn't reach the view by itself. It appears only because the upgrade makes
        // the views anew after the step has run.
        db::schema::upgrade(t.db(), withExtraStep(QStringLiteral(
                                        "ALTER TABLE ItemTable ADD COLUMN ItemShelf $TEXT DEFAULT '';\n"
                                        "ALTER TABLE WarehouseTable ADD COLUMN WarehouseZone $TEXT DEFAULT '';")));
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion() + 1);
        QCOMPARE(lower(t->viewNames()), viewsBefore);
        QVERIFY(t->hasColumn("ItemTableView", "ItemShelf"));
        QVERIFY(t->hasColumn("WarehouseView", "WarehouseZone"));
        // The counterpart of the two checks above: a view that lists its columns by name must not
        // pick up a new one, or code that relies on its column list would be handed an extra
        // field.
        QVERIFY(!t->hasColumn("StockinDetailView", "ItemShelf"));
        // Writing a row and reading it back through the views shows that the new column carries
        // the right data, and isn't just present under its name.
        t->exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemShelf) VALUES ('I1', '螺丝', 'A-3')");
        t->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName, WarehouseZone) VALUES ('W1', '一号库', '东区')");
        QCOMPARE(t->scalar("SELECT ItemShelf FROM ItemTableView WHERE ItemNo = 'I1'").toString(), QStringLiteral("A-3"));
        QCOMPARE(t->scalar("SELECT WarehouseZone FROM WarehouseView WHERE WarehouseNo = 'W1'").toString(),
                 QStringLiteral("东区"));
        // The column sits where the table has it, on both engines.
        QCOMPARE(lower(t->columns("WarehouseView")).indexOf("warehousezone"),
                 lower(t->columns("WarehouseTable")).indexOf("warehousezone"));
    }


    void changedViewScriptsReachAnUpToDateDatabase()
    {
        // A database whose steps are all applied but whose views were made
        // from other view scripts gets them anew at start-up; an unchanged
        // one is left alone.
        test::TestDatabase t;
        // Dropping the view by hand leaves the record in SchemaViews untouched. This makes it
        // visible whether the next upgrade does any work: if it made the views again, this one
        // would be back.
        t->exec("DROP VIEW WarehouseView");
        db::schema::upgrade(t.db());
        t->forgetSchemaCache();
        // The view is still gone, so the upgrade goes by the stored fingerprint and not by which
        // views exist. Someone who drops a view by hand can't count on the next start to restore
        // it.
        QVERIFY(!t->hasTable("WarehouseView"));
        // No WHERE is needed, as the table holds a single row, which is checked below. Any text
        // that differs from the fingerprint of the present scripts would do.
        t->exec("UPDATE SchemaViews SET Fingerprint = 'older scripts'");
        db::schema::upgrade(t.db());
        t->forgetSchemaCache();
        QVERIFY(t->hasTable("WarehouseView"));
        // Making the views anew has to replace the record and not add a second one. The check
        // after it shows that the stored text has changed too, without which every start would
        // make all views again.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SchemaViews").toInt(), 1);
        QVERIFY(t->scalar("SELECT Fingerprint FROM SchemaViews").toString() != QLatin1String("older scripts"));
    }
    void failedUpgradeChangesNothing()
    {
        test::TestDatabase t;
        // Both counts are taken before the failing upgrade, because the number of views and
        // columns changes as the schema grows and can't be written down here.
        const int views = t->viewNames().size();
        const int columns = t->columns("ItemTable").size();
        // The first statement is valid and the second names a table that doesn't exist, so the
        // failure comes when the step is half done. Both engines can roll back ALTER TABLE, so the
        // whole upgrade can be undone as one transaction.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 db::schema::upgrade(t.db(), withExtraStep(QStringLiteral(
                                                                 "ALTER TABLE ItemTable ADD COLUMN ItemShelf $TEXT;\n"
                                                                 "INSERT INTO NoSuchTable VALUES (1);"))));
        // An upgrade that threw with its transaction still open would leave the connection
        // unusable for its caller, so the rollback has to be finished by the time the exception
        // arrives.
        QVERIFY(!t->inTransaction());
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        // An upgrade drops the views before it makes them again, so a rollback that covered only
        // the step would show here as missing views.
        QCOMPARE(t->viewNames().size(), views);
        QCOMPARE(t->columns("ItemTable").size(), columns);
        // Beyond being counted, a view has to work after the rollback. The new database has no
        // items, hence 0.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ItemTableView").toInt(), 0);
    }

    // A step's SQLite trigger keeps the statements of its body (each ended
    // by ';') until its END; other statements, a PostgreSQL trigger's too,
    // end at their ';'.
    void triggerBodiesStayWhole()
    {
        // The text holds six semicolons but only three statements. Two of the six end statements
        // inside the trigger body and one stands in the quoted 'end;', which must neither split
        // the text nor be taken for the END of the body. The trigger for PostgreSQL has no body of
        // its own and stops at its first semicolon.
        const QStringList s = db::dialect::splitStatements(
            "-- @sqlite\nCREATE TRIGGER T1 AFTER INSERT ON A FOR EACH ROW BEGIN\n  DELETE FROM B WHERE x = NEW.x;\n"
            "  DELETE FROM C WHERE 'end;' <> NEW.y;\nEND;\n"
            "-- @pg\nCREATE TRIGGER T2 AFTER INSERT ON A FOR EACH STATEMENT EXECUTE FUNCTION f();\n"
            "INSERT INTO B VALUES (1);");
        // This comes first because a failed check leaves the test, so the indexes 0 to 2 used
        // below are known to exist.
        QCOMPARE(s.size(), 3);
        // The engine marker stays at the head of the statement it belongs to. The closing
        // semicolon is cut off, which is why the statement ends in END, while the semicolons
        // within the body are kept.
        QVERIFY(s[0].startsWith("-- @sqlite"));
        QVERIFY(s[0].endsWith("END"));
        QVERIFY(s[0].contains("NEW.x;"));
        QVERIFY(s[1].endsWith("f()"));
        QCOMPARE(s[2], QStringLiteral("INSERT INTO B VALUES (1)"));
    }

    // The upgrade has no role to go by, so an administrator is recognised by rights: a user whose
    // row for FrmPurview has all flags at 1. Such a user gets a full row for each form a step
    // adds. In this test Admin ends with three rows, the one inserted below and one for each of
    // the two new forms.
    void newFormsGoToTheAdministratorsOnly()
    {
        test::TestDatabase t;
        // One string serves as the column list of the inserts and as the source of the condition
        // further down, so the two can't drift apart. A new flag in the table has to be added
        // here, and a 1 to each list of values.
        const QString flags = "AddFlag, EditFlag, DeleteFlag, SearchFlag, SetFlag, GridSetFlag, ExportFlag, PrintFlag, "
                              "SelectFlag, CheckFlag, UnCheckFlag";
        // Admin holds every flag of the rights screen, Clerk all but one,
        // Guest has no row for it; Clerk already has a row for one new form.
        t->exec("INSERT INTO SetUserDetailTable (UserNo, FormName, " + flags +
                ") VALUES ('Admin', 'FrmPurview', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)");
        // The form name is in lower case on purpose. Clerk has to be turned down for the last
        // flag, which is 0, and not because the spelling differs from FrmPurview.
        t->exec("INSERT INTO SetUserDetailTable (UserNo, FormName, " + flags +
                ") VALUES ('Clerk', 'frmpurview', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0)");
        // This right exists before the form does. It sets up the case in which the upgrade meets a
        // user's own row for a form it is just adding.
        t->exec("INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag) VALUES ('Clerk', 'FrmTestTwo', 1)");
        t->exec("INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag) VALUES ('Guest', 'FrmItem', 1)");
        db::schema::upgrade(t.db(), withExtraStep(QStringLiteral(
                                        "INSERT INTO ProgramTable (FormName, FormDesc, FormType, SEQ) VALUES "
                                        "('FrmTestOne', '测试一', 'System', 901), ('FrmTestTwo', '测试二', 'System', 902);")));
        // Replacing the commas turns the list into AddFlag = 1 AND EditFlag = 1 and so on, and the
        // final piece closes the last flag. The query therefore counts only rows with every flag
        // set. A copy of the string is changed, as replace works in place and flags is const.
        const QString full = "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = :u AND FormName = :f AND " +
                             QString(flags).replace(", ", " = 1 AND ") + " = 1";
        const QString any = "SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = :u AND FormName = :f";
        // The spellings frmtestone and admin differ in case from what was stored, so the test also
        // holds the columns to comparing without regard to case on both engines.
        for (const char *form : {"frmtestone", "FrmTestTwo"}) {
            QCOMPARE(t->scalar(full, {{"u", "admin"}, {"f", form}}).toInt(), 1);
            QCOMPARE(t->scalar(any, {{"u", "Guest"}, {"f", form}}).toInt(), 0);
        }
        QCOMPARE(t->scalar(any, {{"u", "Clerk"}, {"f", "FrmTestOne"}}).toInt(), 0);
        // The row Clerk had before is still the only one, so the upgrade added no duplicate. The
        // next check shows that it wasn't raised to full rights either.
        QCOMPARE(t->scalar(any, {{"u", "Clerk"}, {"f", "FrmTestTwo"}}).toInt(), 1);
        QCOMPARE(t->scalar(full, {{"u", "Clerk"}, {"f", "FrmTestTwo"}}).toInt(), 0);
        // Forms that were there before get no new rows.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'Admin'").toInt(), 3);
    }

    void supportFunctionsOfBothEngines()
    {
        // SQLite has julianday and group_concat built in and PostgreSQL has neither, so there they
        // have to be supplied with the same results. 2024 is a leap year: from 28 February to 1
        // March is 2 days, where a calendar without the 29th would give 1.
        QCOMPARE(one(db(), "SELECT julianday('2024-03-01') - julianday('2024-02-28')").toDouble(), 2.0);
        // Julian days begin at noon, so noon gives a whole number. A function that counted from
        // midnight would be off by a half here, which the difference of two dates above can't
        // show.
        QCOMPARE(one(db(), "SELECT julianday('2000-01-01 12:00:00')").toDouble(), 2451545.0);
        // An empty text is no date and has to give NULL, neither an error nor 0. Views that count
        // days can then meet an empty date column without failing as a whole.
        QVERIFY(one(db(), "SELECT julianday('')").isNull());
        // Days since a date, as the aging views count them (the date may
        // turn while the statement runs).
        const QDate before = QDate::currentDate();
        // Both sides are local dates without a time of day, so the difference is a whole number
        // and the cast to INTEGER cuts nothing off.
        const int days = one(db(), "SELECT CAST(julianday(date('now', 'localtime')) - julianday(:d) AS INTEGER)",
                             {{"d", before.addDays(-10).toString("yyyy-MM-dd")}})
                             .toInt();
        // If midnight passes between reading the date and running the statement, the engine counts
        // 11 while daysTo gives 1, and 10 + 1 still matches. On an ordinary run both alternatives
        // are 10.
        QVERIFY2(days == 10 || days == 10 + before.daysTo(QDate::currentDate()), qPrintable(QString::number(days)));
        // The NULL in the middle has to be skipped without leaving an empty part between two
        // separators. The parts are compared as a set, since without an ORDER BY neither engine
        // promises the order in which rows are joined.
        const QString joined = one(db(), "SELECT group_concat(x, ';') FROM (SELECT 'a' AS x UNION ALL SELECT NULL "
                                         "UNION ALL SELECT 'b') s")
                                   .toString();
        const QStringList parts = joined.split(';');
        QCOMPARE(QSet<QString>(parts.begin(), parts.end()), (QSet<QString>{"a", "b"}));
        // With no rows at all the result is NULL and not an empty text, so a caller can tell that
        // nothing was joined.
        QVERIFY(one(db(), "SELECT group_concat(x, ',') FROM (SELECT 'a' AS x) s WHERE 1 = 0").isNull());
    }

    // The functions that take the pairs and read the ledger windows were
    // replaced when the ledger order took the posting number: one of each
    // name remains, with the plan it keeps, on a new database and on one
    // upgraded from before; the counter of postings draws from 1 up (rows
    // from before carry 0).
    void ledgerFunctionsAfterThePostingNumber()
    {
        // These are PostgreSQL functions and a PostgreSQL sequence. On SQLite the test ends here
        // and counts as passed.
        if (!m_t->isPostgres())
            return;
        // Version 30 is the last one before the step named ledger_posting_order, so this database
        // first has the functions in their earlier form and then goes through their replacement.
        test::TestDatabase old(true, 30);
        db::schema::upgrade(old.db());
        for (db::Database *d : {&db(), &old.db()}) {
            // PostgreSQL identifies a function by its name and argument types. Making one with
            // other arguments adds an overload beside the old one and doesn't replace it, so a
            // step that forgot to drop the old form would give an extra row here. The arguments
            // and the stored settings are read along with the name for the exact comparison below.
            QSqlQuery q = d->exec("SELECT p.proname, pg_get_function_identity_arguments(p.oid), "
                                  "array_to_string(p.proconfig, ',') FROM pg_proc p WHERE p.proname IN "
                                  "('kelvo_take_pairs', 'kelvo_pair_windows') ORDER BY 1");
            QStringList found;
            while (q.next())
                found << q.value(0).toString() + "(" + q.value(1).toString() + ") " + q.value(2).toString();
            // The whole text is compared, so a change to an argument type or the loss of the
            // force_generic_plan setting fails as well. Replacing a function without repeating its
            // SET clause drops that setting.
            QCOMPARE(found, (QStringList{"kelvo_pair_windows(citext[], citext[], citext[], citext[], bigint[], citext[]) "
                                        "plan_cache_mode=force_generic_plan",
                                        "kelvo_take_pairs(citext[], citext[]) plan_cache_mode=force_generic_plan"}));
            // Only growth is checked, not the numbers themselves: a sequence doesn't take back
            // numbers already drawn, even after a rollback, so the value found here depends on
            // what ran before.
            const qint64 a = one(*d, "SELECT nextval('ItemMovePostNoSeq')").toLongLong();
            QVERIFY(a > 0);
            QVERIFY(one(*d, "SELECT nextval('ItemMovePostNoSeq')").toLongLong() > a);
        }
    }

    void everyViewRunsOnAnEmptyDatabase()
    {
        // SQLite accepts a view that names a missing table or column and complains only when the
        // view is read. Making the views without an error therefore proves little there, and each
        // one has to be queried once.
        const QStringList views = db().qdb().tables(QSql::Views);
        // A lower limit, so adding a view needs no change here, while a view script that dropped
        // out would show.
        QVERIFY2(views.size() >= 148, qPrintable(QString::number(views.size())));
        QStringList failed;
        for (const QString &v : views) {
            try {
                // The condition lets no row through, but the engine still has to resolve every
                // table, column and function of the view. No transaction is open around the loop:
                // on PostgreSQL a failed statement blocks those after it in the same transaction,
                // and the first broken view would drag down the rest.
                db().exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(db().canonicalTable(v)));
            } catch (const db::DbError &e) {
                failed << v + ": " + e.message();
            }
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join('\n')));
    }

    void positionalTablesKeepTheirColumnOrder_data()
    {
        // Some rows are written as INSERT INTO a table VALUES (...) without naming columns, as
        // tests below do for StocksTable, CustomerAcceptTable and OtherPaymentDetailTable. There
        // the position alone decides where a value lands, so a moved column could take another
        // column's value without an error if the types allow it. The lists below pin the order.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("APDetailTable") << QStringLiteral("APDetailTable") << QStringList{"APNo", "Itm", "ItemNo", "ItemUnit", "APStockinQuantity", "APStockinUnitPrice", "APStockinDiscount", "APStockinRate", "APStockinTaxPrice", "APStockinPrice", "StockinNo", "StockinItm", "APOKQuantity", "APQuantity", "APTaxPrice", "APPrice", "APDetailNote"};
        QTest::newRow("APSetTable") << QStringLiteral("APSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoPayment", "DefaultAccountName", "AutoPerson", "AutoPrint", "DefaultRowCount"};
        QTest::newRow("ARDetailTable") << QStringLiteral("ARDetailTable") << QStringList{"ARNo", "Itm", "ItemNo", "ItemUnit", "ARSalesQuantity", "ARSalesUnitPrice", "ARSalesDiscount", "ARSalesRate", "ARSalesTaxPrice", "ARSalesPrice", "SalesNo", "SalesItm", "CustomerOrderNo", "AROKQuantity", "ARQuantity", "ARTaxPrice", "ARPrice", "ARDetailNote"};
        QTest::newRow("ARSetTable") << QStringLiteral("ARSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoPayment", "DefaultAccountName", "AutoPerson", "AutoPrint", "DefaultRowCount"};
        QTest::newRow("AcceptDetailTable") << QStringLiteral("AcceptDetailTable") << QStringList{"AcceptNo", "AppNo", "AppDate", "AcceptSummary", "AcceptAllPrice", "AcceptFreePrice", "AcceptPrice", "AcceptOKPrice", "AcceptNoPrice", "AcceptDetailPrice", "AcceptNote"};
        QTest::newRow("AcceptSetTable") << QStringLiteral("AcceptSetTable") << QStringList{"UserNo", "AutoPayment", "PaymentType", "DefaultAccountName", "AutoPerson", "AutoPrint"};
        QTest::newRow("BackoutDetailTable") << QStringLiteral("BackoutDetailTable") << QStringList{"BackoutNo", "Itm", "ItemNo", "ItemUnit", "ItemQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "ItemPrice", "StockinNo", "EstItm", "APQuantity", "APNo", "BackoutDetailNote"};
        // The tables of user settings look alike but can't share one list of values. This one has
        // AutoStock in third place, StockinSetTable has the same columns without it, and
        // SalesSetTable has it in ninth place, so a row written for one would be shifted in
        // another.
        QTest::newRow("BackoutSetTable") << QStringLiteral("BackoutSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoStock", "AutoCheck", "AutoPayment", "DefaultAccountName", "PaymentType", "AutoPerson", "DefaultDiscount", "DefaultWarehouse", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("CheckSetTable") << QStringLiteral("CheckSetTable") << QStringList{"UserNo", "AutoCheck", "AutoPerson", "DefaultWarehouse", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("CheckStocksDetailTable") << QStringLiteral("CheckStocksDetailTable") << QStringList{"CheckStocksNo", "Itm", "ItemNo", "ItemUnit", "StocksQuantity", "CheckStocksQuantity", "DifferenceStocksQuantity", "ItemUnitPrice", "DifferenceStocksPrice", "CheckStocksDetailNote"};
        QTest::newRow("ConditionTable") << QStringLiteral("ConditionTable") << QStringList{"ConditionName", "ConditionTableName", "ConditionSeq", "ConditionFieldName", "ConditionType", "ConditionKey", "ConditionJoin", "ConditionFieldNo"};
        QTest::newRow("CostDetailTable") << QStringLiteral("CostDetailTable") << QStringList{"CostNo", "Itm", "ItemNo", "ItemUnit", "CostPrice", "CostDetailNote"};
        QTest::newRow("CostSetTable") << QStringLiteral("CostSetTable") << QStringList{"UserNo", "AutoCheck", "AutoPerson", "DefaultWarehouse", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("CurrentAccountDateTable") << QStringLiteral("CurrentAccountDateTable") << QStringList{"CurrentYear", "CurrentMonth"};
        // This table and CustomerPaymentTable below have the same layout: party, date, summary,
        // number, end date and five amounts. The names differ in more than Accept and Payment,
        // though: the first amount is CustomerTotalPrice here and CustomerTotPrice there, so a
        // statement can't be carried over by swapping that one word.
        QTest::newRow("CustomerAcceptTable") << QStringLiteral("CustomerAcceptTable") << QStringList{"CustomerNo", "CustomerAcceptDate", "CustomerAcceptSummary", "CustomerAcceptNo", "CustomerEndDate", "CustomerTotalPrice", "CustomerFreePrice", "CustomerAcceptPrice", "CustomerAcceptOkPrice", "CustomerAcceptNoPrice"};
        QTest::newRow("CustomerPaymentTable") << QStringLiteral("CustomerPaymentTable") << QStringList{"CustomerNo", "CustomerPaymentDate", "CustomerPaymentSummary", "CustomerPaymentNo", "CustomerEndDate", "CustomerTotPrice", "CustomerFreePrice", "CustomerPaymentPrice", "CustomerPaymentOkPrice", "CustomerPaymentNoPrice"};
        QTest::newRow("CustomerTypeTable") << QStringLiteral("CustomerTypeTable") << QStringList{"CustomerTypeNo", "CustomerTypeName", "CustomerTypeParent"};
        QTest::newRow("DueDetailTable") << QStringLiteral("DueDetailTable") << QStringList{"DueNo", "AppNo", "AppDate", "DueSummary", "DueAllPrice", "DueFreePrice", "DuePrice", "DueOkPrice", "DueNoPrice", "DueDetailPrice", "DueNote"};
        QTest::newRow("DueSetTable") << QStringLiteral("DueSetTable") << QStringList{"UserNo", "AutoPayment", "PaymentType", "DefaultAccountName", "AutoPerson", "AutoPrint"};
        QTest::newRow("GridSetTable") << QStringLiteral("GridSetTable") << QStringList{"UserNo", "FormName", "GridName", "SEQ", "FieldNo", "FieldType", "FieldChineseName", "GridWidth", "GridVisible", "GridORD"};
        QTest::newRow("HKDetailTable1") << QStringLiteral("HKDetailTable1") << QStringList{"HKNo", "Itm", "JKNo", "HKDetailPrice"};
        QTest::newRow("HKDetailTable2") << QStringLiteral("HKDetailTable2") << QStringList{"HKNo", "Itm", "MoneyType", "HKDetailPrice1", "HKInvoiceType", "HKInvoiceNo", "HKDetailNote"};
        QTest::newRow("InOutStocksInTable") << QStringLiteral("InOutStocksInTable") << QStringList{"InOutStocksNo", "Itm", "ItemNo", "ItemUnit", "ItemUnitPrice", "InOutStocksInQuantity", "InOutStocksInPrice", "InOutStocksInNote"};
        QTest::newRow("InOutStocksOutTable") << QStringLiteral("InOutStocksOutTable") << QStringList{"InOutStocksNo", "Itm", "ItemNo", "ItemUnit", "ItemUnitPrice", "InOutStocksOutQuantity", "InOutStocksOutPrice", "InOutStocksOutNote"};
        QTest::newRow("InOutStocksSetTable") << QStringLiteral("InOutStocksSetTable") << QStringList{"UserNo", "AutoCheck", "AutoPerson", "AutoStock", "DefaultInWarehouse", "DefaultOutWarehouse", "DefaultInRowCount", "DefaultOutRowCount", "AutoPrint"};
        QTest::newRow("InStocksDetailTable") << QStringLiteral("InStocksDetailTable") << QStringList{"InStocksNo", "Itm", "ItemNo", "ItemUnit", "ItemUnitPrice", "InStocksQuantity", "InStocksPrice", "InStocksDetailNote"};
        QTest::newRow("InStocksSetTable") << QStringLiteral("InStocksSetTable") << QStringList{"UserNo", "AutoCheck", "AutoPerson", "DefaultWarehouse", "DefaultRowCount", "DefaultMoveType", "AutoPrint"};
        QTest::newRow("ItemInOutDetailTable") << QStringLiteral("ItemInOutDetailTable") << QStringList{"ItemInOutNo", "Itm", "ItemNo", "ItemUnit", "ItemInOutQuantity", "ItemUnitPrice", "ItemInOutPrice", "ItemInOutDetailNote"};
        QTest::newRow("ItemMoveTable") << QStringLiteral("ItemMoveTable") << QStringList{"ItemMoveDate", "RelationNo", "Itm", "WarehouseNo", "ItemNo", "MoveType", "MoveCase", "MoveNote", "ItemMoveInQuantity", "ItemMoveInUnitPrice", "ItemMoveInPrice", "ItemMoveOutQuantity", "ItemMoveOutUnitPrice", "ItemMoveOutPrice", "ItemMoveStocksQuantity", "ItemMoveStocksUnitPrice", "ItemMoveStocksPrice", "ItemMoveInTaxPrice", "ItemMoveWorkDate", "ItemMovePostNo"};
        QTest::newRow("ItemTypeTable") << QStringLiteral("ItemTypeTable") << QStringList{"ItemTypeNo", "ItemTypeName", "ItemTypeParent"};
        // With the year in front, month m sits at position m counted from 0: Month_1 at 1 and
        // Month_12 at 12. A column put between them would break that relation.
        QTest::newRow("LockTable") << QStringLiteral("LockTable") << QStringList{"LockYear", "Month_1", "Month_2", "Month_3", "Month_4", "Month_5", "Month_6", "Month_7", "Month_8", "Month_9", "Month_10", "Month_11", "Month_12"};
        QTest::newRow("MoneyMoveTable") << QStringLiteral("MoneyMoveTable") << QStringList{"MoneyMoveType", "MoneyMoveDate", "MoneyMoveCase", "MoneyMoveAppNo", "MoneyMoveOtherNo", "MoneyMoveNote", "AccountName", "MoneyMovePaymentType", "MoneyMoveInvoiceType", "MoneyMoveInvoiceNo", "MoneyMovePrice"};
        QTest::newRow("MonthAreaTable") << QStringLiteral("MonthAreaTable") << QStringList{"Year", "Month", "WarehouseNo", "ItemNo", "MonthUnitPrice"};
        QTest::newRow("MonthInOutStocksTable") << QStringLiteral("MonthInOutStocksTable") << QStringList{"InOutYear", "InOutMonth", "WarehouseNo", "ItemNo", "StartQuantity", "StartPrice", "CurrentInQuantity", "CurrentInPrice", "CurrentOutQuantity", "CurrentOutPrice", "EndQuantity", "EndPrice"};
        QTest::newRow("MonthRateTable") << QStringLiteral("MonthRateTable") << QStringList{"TotYear", "TotMonth", "TotSalesPrice", "TotFreePrice", "TotCostPrice", "TotAcceptPrice", "TotPaymentPrice", "TotRatePrice"};
        QTest::newRow("MoveDetailTable") << QStringLiteral("MoveDetailTable") << QStringList{"MoveNo", "Itm", "ItemNo", "ItemUnit", "ItemUnitPrice", "MoveQuantity", "MovePrice", "MoveDetailNote"};
        // AutoStock comes before AutoPerson here, while in InOutStocksSetTable it comes after it.
        // Both are flags, so values in the wrong order would be stored without complaint.
        QTest::newRow("MoveSetTable") << QStringLiteral("MoveSetTable") << QStringList{"UserNo", "AutoCheck", "AutoStock", "AutoPerson", "DefaultWarehouse", "DefaultWarehouse1", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("MoveTypeTable") << QStringLiteral("MoveTypeTable") << QStringList{"MoveType", "MoveName", "MoveNote"};
        QTest::newRow("NumberTable") << QStringLiteral("NumberTable") << QStringList{"NumberFlag", "NumberTitle", "NumberYear", "NumberMonth", "NumberDay", "NumberID"};
        QTest::newRow("OtherAcceptDetailTable") << QStringLiteral("OtherAcceptDetailTable") << QStringList{"OtherAcceptNo", "Itm", "OtherAcceptMoneyType", "OtherAcceptPrice", "OtherAcceptInvoiceType", "OtherAcceptInvoiceNo", "OtherAcceptDetailNote"};
        QTest::newRow("OtherPaymentDetailTable") << QStringLiteral("OtherPaymentDetailTable") << QStringList{"OtherPaymentNo", "Itm", "MoneyType", "OtherPaymentPrice", "OtherPaymentInvoiceType", "OtherPaymentInvoiceNo", "OtherPaymentDetailNote"};
        QTest::newRow("OutStocksDetailTable") << QStringLiteral("OutStocksDetailTable") << QStringList{"OutStocksNo", "Itm", "ItemNo", "ItemUnit", "ItemUnitPrice", "OutStocksQuantity", "OutStocksPrice", "OutStocksDetailNote"};
        QTest::newRow("OutStocksSetTable") << QStringLiteral("OutStocksSetTable") << QStringList{"UserNo", "AutoCheck", "AutoStock", "AutoPerson", "DefaultWarehouse", "DefaultRowCount", "DefaultMoveType", "AutoPrint"};
        QTest::newRow("QuotationDetailTable") << QStringLiteral("QuotationDetailTable") << QStringList{"QuotationNo", "Itm", "ItemNo", "ItemUnit", "QuotationQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "QuotationPrice", "QuotationFLPrice", "QuotationDetailNote"};
        QTest::newRow("QuotationSetTable") << QStringLiteral("QuotationSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoStock", "AutoPerson", "QuotationDay", "PaymentType", "QuotationPaymentCondition", "DefaultDiscount", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("SalesBackoutDetailTable") << QStringLiteral("SalesBackoutDetailTable") << QStringList{"SalesBackoutNo", "Itm", "ItemNo", "ItemUnit", "SalesBackoutQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "SalesBackoutPrice", "SalesBackoutCostPrice", "SalesNo", "EstItm", "ARQuantity", "ARNo", "SalesBackoutFlPrice", "SalesBackoutDetailNote"};
        QTest::newRow("SalesBackoutSetTable") << QStringLiteral("SalesBackoutSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoPayment", "DefaultAccountName", "PaymentType", "AutoPerson", "DefaultDiscount", "DefaultWarehouse", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("SalesDetailTable") << QStringLiteral("SalesDetailTable") << QStringList{"SalesNo", "Itm", "ItemNo", "ItemUnit", "SalesQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "SalesPrice", "SalesCostPrice", "SalesSpeakforNo", "SalesSpeakforItm", "CustomerOrderNo", "EstItm", "ARQuantity", "ARNo", "SalesFLPrice", "SalesItemInOut", "SalesItemInOutNo", "SalesDetailNote"};
        QTest::newRow("SalesSetTable") << QStringLiteral("SalesSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoPayment", "DefaultAccountName", "AutoPerson", "DefaultDiscount", "DefaultWarehouse", "AutoStock", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("SalesSpeakforDetailTable") << QStringLiteral("SalesSpeakforDetailTable") << QStringList{"SalesSpeakforNo", "Itm", "ItemNo", "ItemUnit", "SalesSpeakforQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "SalesSpeakforPrice", "SalesSpeakforNeedDate", "SalesSpeakforSalesQuantity", "EstItm", "CustomerOrderNo", "SalesSpeakforFLPrice", "SalesSpeakforItemInOut", "SalesSpeakforDetailNote"};
        QTest::newRow("SetUserDetailTable") << QStringLiteral("SetUserDetailTable") << QStringList{"UserNo", "FormName", "AddFlag", "EditFlag", "DeleteFlag", "SearchFlag", "SetFlag", "GridSetFlag", "ExportFlag", "PrintFlag", "SelectFlag", "CheckFlag", "UnCheckFlag"};
        QTest::newRow("SetUserTable") << QStringLiteral("SetUserTable") << QStringList{"SetUserNo", "SetUserPassword", "AddUserType", "EditUserType", "DeleteUserType", "AddCustomerType", "EditCustomerType", "DeleteCustomerType", "AddItemType", "EditItemType", "DeleteItemType", "SelfCheck", "AddReport", "DeleteReport", "DesignReport", "ShowAppPrice", "ShowInPrice"};
        QTest::newRow("SpeakforDetailTable") << QStringLiteral("SpeakforDetailTable") << QStringList{"SpeakforNo", "Itm", "ItemNo", "ItemUnit", "ItemQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "ItemPrice", "SpeakforStockinQuantity", "SpeakforNeedDate", "EstItm", "SpeakforDetailNote"};
        QTest::newRow("SpeakforSalesSetTable") << QStringLiteral("SpeakforSalesSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoStock", "AutoPayment", "AutoPaymentRate", "DefaultAccountName", "AutoPerson", "AutoDefaultWarehouse", "PaymentType", "DefaultDiscount", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("SpeakforSetTable") << QStringLiteral("SpeakforSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoPayment", "AutoPaymentRate", "DefaultAccountName", "AutoPerson", "PaymentType", "DefaultDiscount", "DefaultRowCount", "AutoPrint"};
        QTest::newRow("StockinDetailTable") << QStringLiteral("StockinDetailTable") << QStringList{"StockinNo", "Itm", "ItemNo", "ItemUnit", "ItemQuantity", "ItemUnitPrice", "Discount", "Rate", "TaxPrice", "ItemPrice", "SpeakforNo", "SpeakforItm", "EstItm", "APQuantity", "APNo", "StockinDetailNote"};
        QTest::newRow("StockinSetTable") << QStringLiteral("StockinSetTable") << QStringList{"UserNo", "AutoCustomerAddress", "AutoCheck", "AutoPayment", "DefaultAccountName", "PaymentType", "AutoPerson", "DefaultDiscount", "DefaultWarehouse", "DefaultRowCount", "AutoPrint"};
        // The order is warehouse, item, quantity. Swapping the first two would still store
        // cleanly, as both are plain numbers kept as text, and would only show as stock that can't
        // be found.
        QTest::newRow("StocksTable") << QStringLiteral("StocksTable") << QStringList{"WarehouseNo", "ItemNo", "StocksQuantity"};
        // One of the tables here that also carry UserEditFlag; MoveTypeTable is another. The
        // column is left out of the list, because the test skips it.
        QTest::newRow("UserTable") << QStringLiteral("UserTable") << QStringList{"UserTypeNo", "UserNo", "UserName", "UserSex", "UserBirthDay", "UserGrade", "UserComeDate", "UserPlace", "UserAddress", "UserRate", "UserPostCode", "UserPhone1", "UserPhone2", "UserMobile", "UserMSN", "UserMail", "UserNote", "UserDefine1", "UserDefine2", "UserDefine3", "UserWorkUser", "UserWorkDate", "EnabledFlag"};
        QTest::newRow("UserTypeTable") << QStringLiteral("UserTypeTable") << QStringList{"UserTypeNo", "UserTypeName", "UserTypeParent"};
    }
    void positionalTablesKeepTheirColumnOrder()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, expected);
        // Names compare without case (all-capital names such as SEQ come back
        // lower-case from PostgreSQL); the row version sits after the
        // positional columns and is never written.
        QStringList cols;
        // Only the row version is skipped, by its name. Any other column added to one of these
        // tables, even at the end, makes the comparison fail until the expected list has it as
        // well.
        for (const QString &c : db().columns(table))
            if (c.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) != 0)
                cols << c.toLower();
        // QFETCH gives the test its own copy of the row's data, so the list can be changed in
        // place.
        for (QString &c : expected)
            c = c.toLower();
        QCOMPARE(cols, expected);
    }

    void rowVersionMovesOnEveryUpdate_data()
    {
        // Each row names a table with a row version and the column by which the test writes and
        // finds its rows. That column must accept a text such as N0001, and an insert that sets
        // nothing else must be allowed, so every other column of the table has to have a default
        // or accept NULL.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::newRow("ItemInOutMasterTable") << QStringLiteral("ItemInOutMasterTable") << QStringLiteral("ItemInOutNo");
        QTest::newRow("SpeakforMasterTable") << QStringLiteral("SpeakforMasterTable") << QStringLiteral("SpeakforNo");
        QTest::newRow("StockinMasterTable") << QStringLiteral("StockinMasterTable") << QStringLiteral("StockinNo");
        QTest::newRow("BackoutMasterTable") << QStringLiteral("BackoutMasterTable") << QStringLiteral("BackoutNo");
        QTest::newRow("QuotationMasterTable") << QStringLiteral("QuotationMasterTable") << QStringLiteral("QuotationNo");
        QTest::newRow("SalesSpeakforMasterTable") << QStringLiteral("SalesSpeakforMasterTable") << QStringLiteral("SalesSpeakforNo");
        QTest::newRow("SalesMasterTable") << QStringLiteral("SalesMasterTable") << QStringLiteral("SalesNo");
        QTest::newRow("SalesBackoutMasterTable") << QStringLiteral("SalesBackoutMasterTable") << QStringLiteral("SalesBackoutNo");
        QTest::newRow("InStocksMasterTable") << QStringLiteral("InStocksMasterTable") << QStringLiteral("InStocksNo");
        QTest::newRow("OutStocksMasterTable") << QStringLiteral("OutStocksMasterTable") << QStringLiteral("OutStocksNo");
        QTest::newRow("MoveMasterTable") << QStringLiteral("MoveMasterTable") << QStringLiteral("MoveNo");
        QTest::newRow("CheckStocksMasterTable") << QStringLiteral("CheckStocksMasterTable") << QStringLiteral("CheckStocksNo");
        QTest::newRow("InOutStocksMasterTable") << QStringLiteral("InOutStocksMasterTable") << QStringLiteral("InOutStocksNo");
        QTest::newRow("CostMasterTable") << QStringLiteral("CostMasterTable") << QStringLiteral("CostNo");
        QTest::newRow("DueMasterTable") << QStringLiteral("DueMasterTable") << QStringLiteral("DueNo");
        QTest::newRow("AcceptMasterTable") << QStringLiteral("AcceptMasterTable") << QStringLiteral("AcceptNo");
        QTest::newRow("APMasterTable") << QStringLiteral("APMasterTable") << QStringLiteral("APNo");
        QTest::newRow("ARMasterTable") << QStringLiteral("ARMasterTable") << QStringLiteral("ARNo");
        QTest::newRow("OtherPaymentTable") << QStringLiteral("OtherPaymentTable") << QStringLiteral("OtherPaymentNo");
        QTest::newRow("OtherAcceptTable") << QStringLiteral("OtherAcceptTable") << QStringLiteral("OtherAcceptNo");
        QTest::newRow("AccountMoveTable") << QStringLiteral("AccountMoveTable") << QStringLiteral("AccountMoveNo");
        QTest::newRow("JZTable") << QStringLiteral("JZTable") << QStringLiteral("JZNo");
        QTest::newRow("HKMasterTable") << QStringLiteral("HKMasterTable") << QStringLiteral("HKNo");
        // Added to existing tables by a later step (ALTER TABLE ... $ROWVERSION).
        QTest::newRow("ItemTable") << QStringLiteral("ItemTable") << QStringLiteral("ItemNo");
        QTest::newRow("PriceTable") << QStringLiteral("PriceTable") << QStringLiteral("ItemNo");
        QTest::newRow("WarehouseTable") << QStringLiteral("WarehouseTable") << QStringLiteral("WarehouseNo");
        QTest::newRow("UserTable") << QStringLiteral("UserTable") << QStringLiteral("UserNo");
        QTest::newRow("CustomerTable") << QStringLiteral("CustomerTable") << QStringLiteral("CustomerNo");
        // The key here is MoveName, the second column of the table, not MoveType.
        QTest::newRow("MoveTypeTable") << QStringLiteral("MoveTypeTable") << QStringLiteral("MoveName");
        QTest::newRow("AccountTable") << QStringLiteral("AccountTable") << QStringLiteral("AccountName");
    }
    void rowVersionMovesOnEveryUpdate()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        // The rows go into the shared database and nothing commits them. They have to be gone when
        // the test ends: each table is used with the same two keys, and later tests count on
        // finding the tables as they were.
        db::Transaction tx(db());
        // Two rows are inserted so that one can be updated while the other shows whether it stays
        // untouched.
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:A1)").arg(table, key), {{"A1", "N0001"}});
        db().exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:A1)").arg(table, key), {{"A1", "N0002"}});
        // The placeholder %2 appears for the key in several statements here, and arg replaces each
        // occurrence. The key value itself is bound as :A1 and never becomes part of the SQL text.
        const QString read = QStringLiteral("SELECT UserEditFlag FROM %1 WHERE %2 = :A1").arg(table, key);
        const qlonglong v1 = one(db(), read, {{"A1", "N0001"}}).toLongLong();
        const qlonglong other = one(db(), read, {{"A1", "N0002"}}).toLongLong();
        // A no-op update ("touch") moves the version too.
        db().exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = :A1").arg(table, key), {{"A1", "N0001"}});
        const qlonglong v2 = one(db(), read, {{"A1", "N0001"}}).toLongLong();
        // The test asks only for a different value, not a larger one. That is what a check for
        // changes by others needs: compare the version read earlier with the present one.
        QVERIFY(v2 != v1);
        // A second update has to move the version again. With only one, a mark that merely
        // switched from new to changed would pass as well.
        db().exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = :A1").arg(table, key), {{"A1", "N0001"}});
        QVERIFY(one(db(), read, {{"A1", "N0001"}}).toLongLong() != v2);
        // The neighbour keeps its version, so it belongs to the row and not to the table. If an
        // update moved all rows, saving one document would make every other open one look changed.
        QCOMPARE(one(db(), read, {{"A1", "N0002"}}).toLongLong(), other);
    }

    void onlyTheDocumentTablesCarryARowVersion()
    {
        QStringList withVersion;
        // Only tables are looked at. A view that reads a table with a star passes UserEditFlag on
        // and would be counted as well.
        const auto tables = catalog(db(), QSql::Tables);
        for (auto it = tables.cbegin(); it != tables.cend(); ++it)
            if (it.value().contains(QStringLiteral("usereditflag")))
                withVersion << it.key();
        // The 23 document tables, items and price policies, partners,
        // warehouses, employees, movement types and accounts.
        QCOMPARE(withVersion.size(), 30);
        // The total says how many tables carry the column, and these checks say that the ones
        // added later are among them. It equals the number of rows in
        // rowVersionMovesOnEveryUpdate_data, so a table that gains a row version needs the count
        // here and a row there.
        QVERIFY(withVersion.contains(QStringLiteral("itemtable"), Qt::CaseInsensitive));
        QVERIFY(withVersion.contains(QStringLiteral("pricetable"), Qt::CaseInsensitive));
        QVERIFY(withVersion.contains(QStringLiteral("warehousetable"), Qt::CaseInsensitive));
        QVERIFY(withVersion.contains(QStringLiteral("usertable"), Qt::CaseInsensitive));
        QVERIFY(withVersion.contains(QStringLiteral("movetypetable"), Qt::CaseInsensitive));
        QVERIFY(withVersion.contains(QStringLiteral("accounttable"), Qt::CaseInsensitive));
    }

    void everyColumnHasACaption()
    {
        // Captions are found by column name alone, in lower case and without the table. One
        // caption therefore serves every table and view that has a column of that name.
        QSet<QString> captioned;
        QSqlQuery q = db().exec("SELECT FieldNo, FieldChineseName, FieldType FROM DBFieldTable");
        QStringList badRows;
        // The field types are a closed list and are compared with regard to case, so a step that
        // writes string as String is reported as a bad row.
        static const QStringList types{"Quantity", "UnitPrice", "Price", "TotalPrice", "string", "float", "int", "datetime"};
        while (q.next()) {
            captioned.insert(q.value(0).toString().toLower());
            // A caption of spaces counts as empty, since it would show as a blank heading just the
            // same.
            if (q.value(1).toString().trimmed().isEmpty() || !types.contains(q.value(2).toString()))
                badRows << q.value(0).toString();
        }
        QVERIFY2(badRows.isEmpty(), qPrintable(badRows.join(' ')));
        QStringList missing;
        // Views are included, so a name given to a computed column in a view needs its caption
        // too, not only the columns of tables. A step or view script that brings in a new name has
        // to come with a row in DBFieldTable.
        const auto all = everything(db());
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key() == QLatin1String("schemaversion") || it.key() == QLatin1String("schemaviews"))
                continue;  // bookkeeping of the schema, never shown
            for (const QString &c : it.value())
                if (!captioned.contains(c))
                    missing << it.key() + "." + c;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    void dictionariesAndQueryTablesAreListed()
    {
        // Every dictionary can be edited from the dictionary screen, and
        // every table the compound query offers exists.
        QSqlQuery q = db().exec("SELECT BaseTableName, BaseField1, BaseField2 FROM BaseProgramTable");
        // The checks sit inside the loop and would pass unseen if the table were empty. The count
        // closes that gap, and as it is exact, a step that adds a dictionary has to raise it.
        int n = 0;
        while (q.next()) {
            ++n;
            const QString t = q.value(0).toString();
            QVERIFY2(db().hasTable(t), qPrintable(t));
            // The two fields are column names stored as data, so no engine checks them when a
            // column is renamed. This is the place where such an entry would show.
            QVERIFY2(db().hasColumn(t, q.value(1).toString()) && db().hasColumn(t, q.value(2).toString()), qPrintable(t));
        }
        QCOMPARE(n, 18);
        // The same query variable is used again, which ends the first result. DISTINCT keeps a
        // table that is listed several times from being looked up more than once.
        q = db().exec("SELECT DISTINCT DBName FROM DBTable");
        int tables = 0;
        while (q.next()) {
            ++tables;
            QVERIFY2(db().hasTable(q.value(0).toString()), qPrintable(q.value(0).toString()));
        }
        // There is no fixed number for this list, so the test only makes sure that the loop had
        // something to check.
        QVERIFY(tables > 0);
    }

    void stockViewsShowTheStockInBothUnits()
    {
        // The rows below exist only for this test. Keys such as W1, I1 and C1 are used again by
        // the tests after it, which rely on finding them free.
        db::Transaction tx(db());
        db().exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '一号库')");
        // The item counts in 个 and packs 12 of them into one 箱. With 30 in stock the view has to
        // give 30 in the first unit, 30 / 12 = 2.5 in the second, and in words 2箱6个, as 2 × 12 =
        // 24 leaves 6.
        db().exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice) "
                  "VALUES ('I1', '螺丝', '个', '箱', 12, 1.5)");
        // The plain case: both units are the same and the relation is 1, so the text has to be one
        // part, 5个, and not a split into packs and rest.
        db().exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation) "
                  "VALUES ('I2', '螺母', '个', '个', 1)");
        db().exec("INSERT INTO StocksTable VALUES ('W1', 'I1', 30)");
        db().exec("INSERT INTO StocksTable VALUES ('W1', 'I2', 5)");
        QSqlQuery q = db().exec("SELECT WarehouseName, ItemUnit, ItemUnit1, StocksQuantity, StocksQuantity1, StocksQuantity2 "
                                "FROM StocksView WHERE ItemNo = :A1", {{"A1", "I1"}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("一号库"));
        QCOMPARE(q.value(3).toDouble(), 30.0);
        QCOMPARE(q.value(4).toDouble(), 2.5);
        QCOMPARE(q.value(5).toString(), QStringLiteral("2箱6个"));
        // One item in one warehouse has to give one row. A join in the view that matched more than
        // once would show here as a second row and double the stock in any total.
        QVERIFY(!q.next());
        QCOMPARE(one(db(), "SELECT StocksQuantity2 FROM StocksView WHERE ItemNo = 'I2'").toString(), QStringLiteral("5个"));

        // Valuation: the ledger's latest balance price, the reference average, the reference cost.
        db().exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, ItemMoveInQuantity, "
                  "ItemMoveStocksUnitPrice, ItemMoveWorkDate) VALUES ('2024-03-01', 'CR1', 1, 'W1', 'I1', '入库', 10, 2, "
                  "'2024-03-01 10:00:00')");
        // A second movement, a day later, with a balance price of 3 against 2. Only the later one
        // may value the stock, so the two prices differ to make a wrong choice visible.
        db().exec("INSERT INTO ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, ItemMoveInQuantity, "
                  "ItemMoveStocksUnitPrice, ItemMoveWorkDate) VALUES ('2024-03-02', 'CR2', 1, 'W1', 'I1', '入库', 20, 3, "
                  "'2024-03-02 09:00:00')");
        // All four prices for item I1 are different, so each result below can come from only one
        // source: the ledger's 3, the 4 and 2.5 of this row, or the 1.5 from the item itself.
        db().exec("INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice) "
                  "VALUES ('I1', 'W1', 2.5, 4)");
        // The four views value the same 30 pieces: 30 × 3 = 90 by the latest ledger price, 30 × 4
        // = 120 by NearInUnitPrice, 30 × 2.5 = 75 by AreaUnitPrice and 30 × 1.5 = 45 by the item's
        // own price.
        QCOMPARE(one(db(), "SELECT ItemPrice FROM FindStocksView1 WHERE ItemNo = 'I1'").toDouble(), 90.0);
        QCOMPARE(one(db(), "SELECT ItemPrice FROM FindStocksView2 WHERE ItemNo = 'I1'").toDouble(), 120.0);
        QCOMPARE(one(db(), "SELECT ItemPrice FROM FindStocksView3 WHERE ItemNo = 'I1'").toDouble(), 75.0);
        QCOMPARE(one(db(), "SELECT ItemPrice FROM FindStocksView4 WHERE ItemNo = 'I1'").toDouble(), 45.0);
        // Item I2 has stock but no row in StockinUnitPriceTable. It still has to be listed by the
        // view, with a price that reads as 0.
        QCOMPARE(one(db(), "SELECT ItemUnitPrice FROM FindStocksView2 WHERE ItemNo = 'I2'").toDouble(), 0.0);
        // The movements are from March 2024 and the view counts up to today, so the number only
        // grows. A lower limit keeps the test from depending on the day it runs.
        QVERIFY(one(db(), "SELECT ItemInMaxDay FROM FindStockDayView WHERE ItemNo = 'I1'").toInt() > 200);
    }

    void openItemsAndWriteOffs()
    {
        db::Transaction tx(db());
        // The number C1 is the only link between the partner and the documents below. The views
        // have to bring in the name and address through it.
        db().exec("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerAddress) VALUES ('C1', '华丰', '东街1号')");
        db().exec("INSERT INTO DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DuePrice) "
                  "VALUES ('FK1', '2024-01-05', 'C1', '预付款', 100)");
        // This document is of another type and uses up 30 of the prepayment FK1. The row in
        // CXTable ties the two together: FkNo is the document that uses the money, YFNo the
        // prepayment it comes from.
        db().exec("INSERT INTO DueMasterTable (DueNo, DueDate, DueCustomerNo, DueType, DuePrice) "
                  "VALUES ('FK2', '2024-01-06', 'C1', '预付转应付款', 30)");
        db().exec("INSERT INTO CXTable (FkNo, YFNo, CXPrice) VALUES ('FK2', 'FK1', 30)");
        QSqlQuery q = db().exec("SELECT YesDuePrice, NoDuePrice, VardonName FROM DueCXView");
        QVERIFY(q.next());
        // Of the prepayment of 100, 30 is used and 100 - 30 = 70 is open.
        QCOMPARE(q.value(0).toDouble(), 30.0);
        QCOMPARE(q.value(1).toDouble(), 70.0);
        QCOMPARE(q.value(2).toString(), QStringLiteral("华丰"));
        QVERIFY(!q.next());  // only prepayments are listed
        QCOMPARE(one(db(), "SELECT VardonName FROM DueCXProcessView WHERE YFNo = 'FK1'").toString(), QStringLiteral("华丰"));

        db().exec("INSERT INTO AcceptMasterTable (AcceptNo, AcceptDate, AcceptCustomerNo, AcceptType, AcceptPrice) "
                  "VALUES ('XS1', '2024-01-05', 'C1', '预收款', 200)");
        // The receivable side works the same way: 200 - 50 = 150 stays open. No document XS2 is
        // inserted, so the amount used is taken from this table alone.
        db().exec("INSERT INTO AcceptCXTable (FkNo, YFNo, CXPrice) VALUES ('XS2', 'XS1', 50)");
        QCOMPARE(one(db(), "SELECT NoAcceptPrice FROM AcceptCXView WHERE AcceptNo = 'XS1'").toDouble(), 150.0);

        // The invoice number stands only in the sales document. The open item below has no column
        // for it, so the view has to fetch it through the number XC1.
        db().exec("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesInvoiceNo) "
                  "VALUES ('XC1', '2024-01-10', 'C1', 'INV-7')");
        // The values go in by position: after the end date come total 500, discount 0, amount 500,
        // settled 100 and open 400. The end date lies far in the past, so the item is overdue on
        // any day the test runs.
        db().exec("INSERT INTO CustomerAcceptTable VALUES ('C1', '2024-01-10', '销售应收帐款', 'XC1', '2000-01-01', "
                  "500, 0, 500, 100, 400)");
        // An opening balance: its number belongs to no sales document and it has no end date. The
        // view must still list it, with the invoice number left empty, which takes an outer join.
        db().exec("INSERT INTO CustomerAcceptTable VALUES ('C1', '2024-01-01', '期初应收款', '00000000000', NULL, "
                  "80, 0, 80, 0, 80)");
        // The sort order is needed because the checks go by position. The number made of zeros
        // sorts before XC1, so the opening balance comes first.
        q = db().exec("SELECT CustomerAcceptNo, SalesInvoiceNo, CustomerName, CustomerAddress FROM CustomerAcceptView "
                      "ORDER BY CustomerAcceptNo");
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QString());
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toString(), QStringLiteral("INV-7"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("华丰"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("东街1号"));
        q = db().exec("SELECT OverMorePrice, OverDays, CustomerAcceptYear FROM FindCustomerAcceptDayView "
                      "WHERE CustomerAcceptNo = 'XC1'");
        QVERIFY(q.next());
        // What is overdue is the open 400 and not the full 500, as 100 has been settled.
        QCOMPARE(q.value(0).toDouble(), 400.0);
        QVERIFY(q.value(1).toInt() > 90);
        // The year comes from the item's date in 2024, not from its end date in 2000.
        QCOMPARE(q.value(2).toString(), QStringLiteral("2024"));
        // Only the opening balance is in this figure: 80 is its amount, and the 500 of XC1 is not
        // added to it.
        QCOMPARE(one(db(), "SELECT CustomerAcceptPrice FROM CustomerPaymentAcceptView WHERE CustomerNo = 'C1'").toDouble(), 80.0);
    }

    void documentViewsJoinNames()
    {
        db::Transaction tx(db());
        // The chain the views have to follow starts here: partner C1 names employee U1, who
        // belongs to department D1. Each number has a name that differs from it, so a view that
        // returned the number in place of the name would be noticed.
        db().exec("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerPerson) VALUES ('C1', '华丰', 'U1')");
        db().exec("INSERT INTO UserTypeTable (UserTypeNo, UserTypeName) VALUES ('D1', '业务部')");
        db().exec("INSERT INTO UserTable (UserTypeNo, UserNo, UserName) VALUES ('D1', 'U1', '张三')");
        db().exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '一号库')");
        db().exec("INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinCustomerNo, StockinUserNo, StockinDept, "
                  "StockinWarehouseNo) VALUES ('CR1', '2024-02-01', 'C1', 'U1', 'D1', 'W1')");
        QSqlQuery q = db().exec("SELECT VardonName, UserName, StockinDeptName, WarehouseName, StockinPerson "
                                "FROM StockinMasterView WHERE StockinNo = 'CR1'");
        QVERIFY(q.next());
        // The document stores only numbers, and each name comes from another table. The last
        // column read is different: it has to give the number U1 and not the name.
        QCOMPARE(q.value(0).toString(), QStringLiteral("华丰"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("业务部"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("一号库"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("U1"));
        // This takes two joins, from the partner to its employee and from there to the department.
        QCOMPARE(one(db(), "SELECT UserTypeName FROM CustomerTableView WHERE CustomerNo = 'C1'").toString(),
                 QStringLiteral("业务部"));

        // A document whose partner is gone still shows.
        db().exec("INSERT INTO SalesMasterTable (SalesNo, SalesCustomerNo, SalesSHPerson) VALUES ('XC1', 'GONE', 'U1')");
        // No partner GONE exists. An inner join would drop the whole document from the list, so
        // the view has to keep it and still fill in the names it can find.
        QCOMPARE(one(db(), "SELECT SalesSHPersonName FROM SalesMasterView WHERE SalesNo = 'XC1'").toString(),
                 QStringLiteral("张三"));

        // The order line note comes back under the name the line pickers read.
        db().exec("INSERT INTO SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforNote) VALUES ('SD1', '主备注')");
        // The document and its line get different notes, so the checks below can tell which one a
        // view returns.
        db().exec("INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, SalesSpeakforDetailNote) "
                  "VALUES ('SD1', 1, 'I1', '行备注')");
        // In this view the column SalesSpeakforNote holds the note of the line, although the table
        // with the document's note has a column of the same name. SalesSpeakforView, read next,
        // uses the two names for the two notes. Code that switches between these views has to mind
        // the difference.
        QCOMPARE(one(db(), "SELECT SalesSpeakforNote FROM SalesSpeakforDetailView").toString(), QStringLiteral("行备注"));
        q = db().exec("SELECT SalesSpeakforNote, SalesSpeakforDetailNote FROM SalesSpeakforView");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("主备注"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("行备注"));

        // An expense document is found by any of its lines' invoice numbers.
        db().exec("INSERT INTO OtherPaymentTable (OtherPaymentNo, OtherPaymentPerson) VALUES ('QF1', 'U1')");
        // Values by position: the sixth is the invoice number. The three lines have A-17, B-3 and
        // none, which covers both joining several numbers and skipping an empty one.
        db().exec("INSERT INTO OtherPaymentDetailTable VALUES ('QF1', 1, '房租', 10, '', 'A-17', '')");
        db().exec("INSERT INTO OtherPaymentDetailTable VALUES ('QF1', 2, '水费', 5, '', 'B-3', '')");
        db().exec("INSERT INTO OtherPaymentDetailTable VALUES ('QF1', 3, '电费', 5, '', '', '')");
        // Three lines must still give one row per document. The number searched for is on the
        // second line, so a view that took only the first line's number would miss it.
        QCOMPARE(one(db(), "SELECT COUNT(*) FROM OtherPaymentMasterView WHERE OtherPaymentInvoiceNo LIKE '%B-3%'").toInt(), 1);
        // Two parts and not three: the empty number of the third line adds no separator. The test
        // doesn't fix which number comes first.
        const QString joined = one(db(), "SELECT OtherPaymentInvoiceNo FROM OtherPaymentMasterView").toString();
        QCOMPARE(joined.split(',').size(), 2);
    }

    void statementPickersAndProfitViews()
    {
        db::Transaction tx(db());
        // Three documents for one partner: CR1 is approved and partly settled, CR2 is not
        // approved, CT1 is an approved return. The last one has to appear in the same list as the
        // receipts.
        db().exec("INSERT INTO StockinMasterTable (StockinNo, StockinCustomerNo, StockinCheckStatus) VALUES ('CR1', 'C1', '已审核')");
        db().exec("INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemQuantity, APQuantity) VALUES ('CR1', 1, 'I1', 10, 4)");
        db().exec("INSERT INTO StockinMasterTable (StockinNo, StockinCustomerNo, StockinCheckStatus) VALUES ('CR2', 'C1', '未审核')");
        db().exec("INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemQuantity) VALUES ('CR2', 1, 'I1', 10)");
        db().exec("INSERT INTO BackoutMasterTable (BackoutNo, BackoutCustomerNo, BackoutCheckStatus) VALUES ('CT1', 'C1', '已审核')");
        db().exec("INSERT INTO BackoutDetailTable (BackoutNo, Itm, ItemNo, ItemQuantity) VALUES ('CT1', 1, 'I1', 3)");
        QSqlQuery q = db().exec("SELECT StockinNo, NoExport FROM FindSelectStockin WHERE NoExport > 0 ORDER BY StockinNo");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("CR1"));
        // Of the 10 received, 4 are settled, so 6 are open. CR2 would have 10 open but must not be
        // offered, as it isn't approved.
        QCOMPARE(q.value(1).toDouble(), 6.0);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("CT1"));
        // The return has no settled quantity entered, which has to count as 0. Its 3 come out
        // positive, under the column named for the receipts.
        QCOMPARE(q.value(1).toDouble(), 3.0);
        QVERIFY(!q.next());

        // An order line received in excess does not hide another line's shortage.
        db().exec("INSERT INTO SpeakforMasterTable (SpeakforNo, SpeakforCheckStatus) VALUES ('CD1', '已审核')");
        db().exec("INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemQuantity, SpeakforStockinQuantity) "
                  "VALUES ('CD1', 1, 'I1', 5, 7)");
        db().exec("INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemQuantity, SpeakforStockinQuantity) "
                  "VALUES ('CD1', 2, 'I2', 5, 3)");
        QCOMPARE(one(db(), "SELECT NoExport FROM FindSelectSpeakfor WHERE SpeakforNo = 'CD1'").toDouble(), 2.0);
        db().exec("UPDATE SpeakforDetailTable SET SpeakforStockinQuantity = 5 WHERE SpeakforNo = 'CD1' AND Itm = 2");
        QCOMPARE(one(db(), "SELECT NoExport FROM FindSelectSpeakfor WHERE SpeakforNo = 'CD1'").toDouble(), 0.0);

        // The figures are chosen so that sales less returns can be checked for each sum: total 100
        // - 40 = 60, cost 30 + 20 - 15 = 35, and the discount stays 10, as the return gives none.
        // The document has two lines, so a join that repeated the head for each line would show a
        // total that is too high.
        db().exec("INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesTotalPrice, SalesFreePrice) "
                  "VALUES ('XC1', '2024-05-02', '已审核', 100, 10)");
        db().exec("INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, SalesQuantity, SalesPrice, SalesCostPrice, SalesFLPrice) "
                  "VALUES ('XC1', 1, 'I1', 1, 60, 30, 'Y')");
        db().exec("INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, SalesQuantity, SalesPrice, SalesCostPrice, SalesFLPrice) "
                  "VALUES ('XC1', 2, 'I1', 1, 40, 20, 'N')");
        db().exec("INSERT INTO SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutStatus, "
                  "SalesBackoutTotalPrice) VALUES ('ST1', '2024-05-03', '已审核', 40)");
        db().exec("INSERT INTO SalesBackoutDetailTable (SalesBackoutNo, Itm, ItemNo, SalesBackoutQuantity, "
                  "SalesBackoutCostPrice) VALUES ('ST1', 1, 'I1', 1, 15)");
        q = db().exec("SELECT SUM(SalesTotalPrice), SUM(SalesFreePrice), SUM(SalesCostPrice) FROM SalesMasterCostView "
                      "WHERE SalesStatus = '已审核' AND SalesDate BETWEEN '2024-05-01' AND '2024-05-31'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 60.0);
        QCOMPARE(q.value(1).toDouble(), 10.0);
        QCOMPARE(q.value(2).toDouble(), 35.0);
        // Only the line marked Y counts, with its price of 60; the 40 of the line marked N is left
        // out.
        QCOMPARE(one(db(), "SELECT SUM(SalesDetailFLPrice) FROM SalesView2").toDouble(), 60.0);
        // Two pieces sold and one returned give 1. The two views are simply added, so the return
        // has to come with a negative quantity.
        QCOMPARE(one(db(), "SELECT SUM(AppQuantity) FROM SalesView1").toDouble()
                     + one(db(), "SELECT SUM(AppQuantity) FROM SalesBackoutView1").toDouble(), 1.0);
    }
    // A restore makes the objects of the backup's version without the
    // steps' own rows (it fills every table from the backup): the objects
    // are those the steps make with their rows, and no table but the
    // version's own holds a row. The latest version and one drawn by a
    // seed (KELVO_SCHEMA_SEED repeats it).
    void objectsMadeWithoutTheStepsRowsAreTheSame()
    {
        // The flag tells an unset variable, or one that isn't a number, from a seed of 0, which is
        // a valid choice. Without a usable seed a random one is drawn.
        bool ok = false;
        quint32 seed = quint32(qEnvironmentVariableIntValue("KELVO_SCHEMA_SEED", &ok));
        if (!ok)
            seed = QRandomGenerator::global()->generate();
        QRandomGenerator gen(seed);
        const QList<db::schema::Step> all = db::schema::steps();
        // The upper bound is exclusive, so with n steps the index runs from 0 to n - 2 and never
        // hits the last step, which the loop below covers anyway. The draw goes by position and
        // then takes the version, so gaps in the numbering do no harm. The same seed gives the
        // same step only while the list keeps its length.
        const int drawn = all.at(int(gen.bounded(quint32(all.size() - 1)))).version;
        for (const int version : {drawn, db::schema::latestVersion()}) {
            // Put in front of each message so that a failure tells which version and which seed it
            // came from.
            const QString where = QStringLiteral("seed %1, version %2: ").arg(seed).arg(version);
            test::TestDatabase bare(false);
            // This database starts without any steps, and the upgrade is told to stop at the given
            // version and leave out the steps' rows. The check after it makes sure that the
            // version is recorded all the same.
            db::schema::upgrade(bare.db(), all, version, db::schema::Rows::Left);
            QCOMPARE(db::schema::currentVersion(bare.db()), version);
            const QStringList made = objectsStated(bare.db());
            // The latest version with its rows is the template's copy.
            test::TestDatabase withRows(true, version == db::schema::latestVersion() ? -1 : version);
            const QStringList written = objectsStated(withRows.db());
            // Two empty lists would be equal, so a query that found nothing must not let the
            // comparison pass.
            QVERIFY2(made.size() > 100, qPrintable(where + QString::number(made.size()) + " objects"));
            // The loop runs to the end of the longer list. QList::value gives an empty text beyond
            // the end of the shorter one, so an object that exists on one side only is reported as
            // a difference and isn't read out of bounds.
            for (qsizetype i = 0; i < std::max(made.size(), written.size()); ++i)
                QVERIFY2(made.value(i) == written.value(i),
                         qPrintable(where + "without rows: " + made.value(i).left(300) +
                                    "\nwith rows: " + written.value(i).left(300)));
            for (const QString &table : bare->tableNames()) {
                // These two tables record which steps and view scripts have been applied. They
                // have to hold rows here too, as the upgrade goes by them. The names compare
                // without case because PostgreSQL returns them in lower case.
                const bool versionTable = table.compare(QLatin1String("SchemaVersion"), Qt::CaseInsensitive) == 0 ||
                                          table.compare(QLatin1String("SchemaViews"), Qt::CaseInsensitive) == 0;
                if (!versionTable)
                    QVERIFY2(one(bare.db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt() == 0,
                             qPrintable(where + table + " holds rows"));
            }
        }
    }
};

// The class has Q_OBJECT but lives in a source file, so the code moc makes for it has to be
// included below. That include stands after the closing braces because the generated code names
// the class from global scope.
KELVO_TEST_GUILESS_MAIN(TestSchema)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_schema.moc"
