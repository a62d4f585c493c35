#include "testdb.h"

#include "fixtures.h"

#include "core/appcontext.h"
#include "db/admin.h"
#include "db/schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtGlobal>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kelvo::test {

namespace {
QString pgHost() { return qEnvironmentVariable("KELVO_PG_HOST"); }
int pgPort() { return qEnvironmentVariableIntValue("KELVO_PG_PORT") ? qEnvironmentVariableIntValue("KELVO_PG_PORT") : 5432; }
QString pgUser()
{
    const QString u = qEnvironmentVariable("KELVO_PG_USER");
    return u.isEmpty() ? QStringLiteral("postgres") : u;
}
// The server's own user: only for what a firm's login may not do.
QString pgSuperuser()
{
    const QString u = qEnvironmentVariable("KELVO_PG_SUPERUSER");
    return u.isEmpty() ? pgUser() : u;
}
// The schema and view text, hashed: a changed step or view is a new template.
QString schemaHash()
{
    static const QString hash = [] {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const auto &step : db::schema::steps())
            h.addData(step.script.toUtf8());
        // The views are made anew from their scripts: a changed view is a new template too.
        for (const auto &view : db::schema::viewScripts())
            h.addData(view.second.toUtf8());
        return QString::fromLatin1(h.result().toHex().left(16));
    }();
    return hash;
}

// Name of a template database holding the full schema; created once per
// schema and view text by whichever test process needs it first.
QString schemaTemplate(db::Database &maint)
{
    const QString name = QStringLiteral("kelvo_tpl_") + schemaHash();
    maint.exec(QStringLiteral("SELECT pg_advisory_lock(4711)"));
    try {
        if (!maint.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), name}})
                 .isValid()) {
            const QString building = name + QStringLiteral("_new");
            maint.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(building));
            maint.exec(QStringLiteral("CREATE DATABASE %1").arg(building));
            {
                auto db = db::Database::openPostgres(pgHost(), pgPort(), building, pgUser());
                db::schema::upgrade(*db);
            }
            maint.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
        }
    } catch (...) {
        maint.exec(QStringLiteral("SELECT pg_advisory_unlock(4711)"));
        throw;
    }
    maint.exec(QStringLiteral("SELECT pg_advisory_unlock(4711)"));
    return name;
}
}  // namespace

namespace {
QString newPostgresName()
{
    return QStringLiteral("kelvo_t%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->bounded(1000000000));
}

// A database of the full schema, copied from the template. The file copy
// takes a third of the server time that the default (page by page through
// the write-ahead log) takes for a database of this size.
void createFromTemplate(db::Database &maint, const QString &name)
{
    maint.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, schemaTemplate(maint)));
}

void dropDatabase(db::Database &maint, const QString &name)
{
    try {
        db::dropServerDatabase(maint, name);
    } catch (const db::DbError &e) {
        // A session of the server's own user that a test opened (and that
        // is still ending) may only be ended by that user.
        if (e.code() != QLatin1String("42501"))
            throw;
        auto super = db::Database::openPostgres(pgHost(), pgPort(), QStringLiteral("postgres"), pgSuperuser(), {}, true);
        db::dropServerDatabase(*super, name);
    }
}

// Making and dropping a PostgreSQL database take the server about half a
// second each, which every test function would wait for. A thread of the
// test process does both beside the tests: it keeps one database of the full
// schema ready for the next test and drops the databases of finished tests.
// The test runner starts it with the application object and stops it, which
// drops what is left, before the application object goes (the thread's
// connection needs the SQL driver until then).
class PostgresHelper {
public:
    // The helper while the test runner has one running (between
    // startDatabaseHelper and finishDatabaseHelper), otherwise none: the
    // work is then done in the caller's thread.
    static PostgresHelper *instance() { return s_running; }

    static void start()
    {
        if (!s_running && PostgresHelper::wanted())
            s_running = new PostgresHelper;
    }

    static void finish()
    {
        if (s_running) {
            s_running->stop();
            delete s_running;
            s_running = nullptr;
        }
    }

    // A new database of the full schema: the one made ready, or one made now.
    QString takeFromTemplate()
    {
        std::unique_lock lock(m_mutex);
        m_wanted = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_ready.isEmpty() || !m_error.isEmpty(); });
        if (m_ready.isEmpty()) {
            const QString error = m_error;
            m_error.clear();
            throw db::DbError(error);
        }
        QString name;
        name.swap(m_ready);
        // Most tests of a process are served by the kept database of the
        // test before (see Spare), so a next copy is made while this test
        // runs only once a kept one was not served in this process: a copy
        // made for nothing cost the server as much as one used.
        m_wanted = m_eager;
        m_changed.notify_all();
        return name;
    }

    // A kept database was not served again (or could not be kept): this
    // process's tests change what a kept one is checked for, so from now on
    // the next copy is made ahead, while a test runs.
    void makeAhead()
    {
        std::lock_guard lock(m_mutex);
        m_eager = true;
        m_wanted = true;
        m_changed.notify_all();
    }

    void drop(const QString &name)
    {
        std::lock_guard lock(m_mutex);
        m_toDrop.push_back(name);
        m_changed.notify_all();
    }

private:
    PostgresHelper() : m_thread([this] { run(); }) {}
    static bool wanted() { return TestDatabase::postgresRequested() && !pgHost().isEmpty(); }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

    void run()
    {
        std::unique_ptr<db::Database> maint;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] {
                return m_stopping || !m_toDrop.empty() || (m_wanted && m_ready.isEmpty() && m_error.isEmpty());
            });
            if (m_stopping) {
                // What no test took goes too.
                if (!m_ready.isEmpty())
                    m_toDrop.push_back(std::exchange(m_ready, QString()));
                if (m_toDrop.empty())
                    break;
            }
            const bool make = !m_stopping && m_wanted && m_ready.isEmpty() && m_error.isEmpty();
            QString name = make ? newPostgresName() : m_toDrop.front();
            if (!make)
                m_toDrop.pop_front();
            lock.unlock();
            QString error;
            try {
                if (!maint)
                    maint = openPostgresMaintenance();
                if (make)
                    createFromTemplate(*maint, name);
                else
                    dropDatabase(*maint, name);
            } catch (const db::DbError &e) {
                error = e.message();
            }
            lock.lock();
            if (make) {
                if (error.isEmpty())
                    m_ready = name;
                else
                    m_error = error;
                m_changed.notify_all();
            }
        }
        lock.unlock();
        maint.reset();
    }

    static inline PostgresHelper *s_running = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QString> m_toDrop;
    QString m_ready;
    QString m_error;
    bool m_wanted = false;
    bool m_eager = false;
    bool m_stopping = false;
    std::thread m_thread;
};
}  // namespace

namespace {
// A test process hands the database of a finished test, with its open
// connections, to the next test instead of dropping it: a new database and
// new connections cost the server far more (a copy of the template, two new
// server processes that fill their catalog caches from nothing) than
// emptying the few tables a test wrote to. Nothing is added to the database
// for this (a backup of it holds the program's objects only): what a new
// database of the template looks like is read once per process (Baseline),
// and before a kept database serves the next test it is compared with that
// and the tables written to are emptied (those the schema steps fill get
// their rows back). Whatever does not pass is dropped as before: a changed
// schema (a catalog row newer than the template, or one fewer), a
// connection left in a transaction or lost or carrying a setting made with
// SET, a cursor, a lock, a temporary table, another connection still open. Only while the test
// runner's helper runs: it drops what is left before the application goes.
struct Baseline {
    QString mark;                  // a transaction after every row of the template
    QString catalog;               // the catalogs' rows (catalogState)
    QString sequences;             // the sequences' values, as JSON
    QString tables;                // every table with its number of rows, as JSON
    QHash<QString, QString> rows;  // the rows of each table the schema steps fill, as JSON
    QString session;               // what a new connection carries
};

// The catalogs that hold the database's objects (tables, columns, defaults,
// indexes, triggers, views, functions, types, constraints, schemas,
// extensions, event triggers). Each is read once a check, whole, whatever
// schema a row belongs to: a test that made or dropped an object anywhere
// in the database leaves another count, or a row newer than the mark.
constexpr const char *kCatalogs[] = {"pg_class",      "pg_attribute", "pg_attrdef",   "pg_index",
                                     "pg_trigger",    "pg_rewrite",   "pg_proc",      "pg_type",
                                     "pg_constraint", "pg_namespace", "pg_extension", "pg_event_trigger"};

// The catalogs' state since the mark: per catalog its number of rows and how
// many of them were written after the mark (none, for the template), with
// the database's own settings. Equal to the baseline's when nothing of the
// database's structure changed. The transactions that emptied the database
// for a test (:ours, see reset) are left out: a TRUNCATE writes the table's
// pg_class rows again (its new files) without changing what the table is.
QString catalogState()
{
    QStringList parts;
    for (const char *catalog : kCatalogs)
        parts.append(QStringLiteral("(SELECT count(*) || ':' || count(*) FILTER (WHERE age(c.xmin) < mark.a "
                                    "AND NOT c.xmin = ANY (mark.ours)) FROM %1 c CROSS JOIN mark)")
                         .arg(QLatin1String(catalog)));
    parts.append(QStringLiteral("(SELECT count(*) FROM pg_db_role_setting s JOIN pg_database d "
                                "ON d.oid = s.setdatabase WHERE d.datname = current_database())"));
    return QStringLiteral("(WITH mark AS (SELECT age(CAST(:mark AS xid)) AS a, CAST(:ours AS xid[]) AS ours) "
                          "SELECT concat_ws('|', ") +
           parts.join(QStringLiteral(", ")) + QStringLiteral("))");
}

const char *const kSessionState = R"(SELECT pg_backend_pid(), concat_ws('|',
  (SELECT string_agg(name || '=' || setting, ',' ORDER BY name) FROM pg_settings WHERE source = 'session'),
  (SELECT count(*) FROM pg_cursors),
  (SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() AND locktype = 'advisory'),
  (SELECT count(*) FROM pg_listening_channels()),
  (SELECT count(*) FROM pg_class WHERE relpersistence = 't'),
  (SELECT count(*) FROM pg_prepared_xacts)))";

Baseline readBaseline(db::Database &fresh)
{
    Baseline b;
    b.mark = fresh.scalar(QStringLiteral("SELECT CAST(CAST(pg_current_xact_id() AS text) AS bigint) % 4294967296"))
                 .toString();
    b.catalog = fresh
                    .scalar(QStringLiteral("SELECT ") + catalogState(),
                            {{QStringLiteral("mark"), b.mark}, {QStringLiteral("ours"), QStringLiteral("{}")}})
                    .toString();
    b.sequences = fresh
                      .scalar(QStringLiteral("SELECT coalesce(json_agg(json_build_object('name', sequencename, "
                                             "'last_value', last_value)), '[]') FROM pg_sequences "
                                             "WHERE schemaname = current_schema()"))
                      .toString();
    // Every table of the schema with its number of rows.
    const QString tableRows = QStringLiteral(R"(SELECT format('%I.%I', current_schema(), c.relname) AS name,
  CAST(CAST((xpath('/row/n/text()', query_to_xml(format('SELECT count(*) AS n FROM %I.%I', current_schema(),
       c.relname), false, true, '')))[1] AS text) AS bigint) AS n
FROM pg_class c WHERE c.relnamespace = CAST(current_schema() AS regnamespace) AND c.relkind IN ('r', 'p'))");
    b.tables = fresh
                   .scalar(QStringLiteral("SELECT coalesce(json_agg(json_build_object('name', name, 'n', n)), '[]') "
                                          "FROM (") +
                           tableRows + QStringLiteral(") t"))
                   .toString();
    QSqlQuery filled = fresh.exec(QStringLiteral("SELECT t.name FROM json_to_recordset(CAST(:tables AS json)) "
                                                 "AS t(name text, n bigint) WHERE t.n > 0"),
                                  {{QStringLiteral("tables"), b.tables}});
    QStringList tables;
    while (filled.next())
        tables.append(filled.value(0).toString());
    for (const QString &table : tables)
        b.rows.insert(table, fresh.scalar(QStringLiteral("SELECT json_agg(t) FROM %1 t").arg(table)).toString());
    QSqlQuery q = fresh.exec(QLatin1String(kSessionState));
    q.next();
    b.session = q.value(1).toString();
    return b;
}

struct Spare {
    QString name;
    std::unique_ptr<db::Database> main;
    std::unique_ptr<db::Database> app;  // the program's shared connection, when the test had one
};

std::mutex s_spareMutex;
std::optional<Spare> s_spare;
std::optional<Baseline> s_baseline;
// The transactions that emptied the kept database (its name, their ids).
struct Emptied {
    QString name;
    QStringList xids;
};
Emptied s_emptied;

bool reuseReported() { return qEnvironmentVariableIsSet("KELVO_TEST_REUSE_LOG"); }

void dropNow(const QString &name)
{
    if (PostgresHelper *helper = PostgresHelper::instance()) {
        helper->drop(name);
        return;
    }
    try {
        auto maint = openPostgresMaintenance();
        dropDatabase(*maint, name);
    } catch (...) {
    }
}

void discard(Spare &spare, const QString &why)
{
    if (!why.isEmpty() && reuseReported())
        std::fprintf(stderr, "test database %s not reused: %s\n", qPrintable(spare.name), qPrintable(why));
    spare.app.reset();
    spare.main.reset();
    dropNow(spare.name);
}

bool healthy(const std::unique_ptr<db::Database> &c) { return !c || (!c->inTransaction() && !c->isConnectionLost()); }

// Keeps a finished test's database for the next; false when it cannot be
// kept (the caller drops it).
bool park(const QString &name, std::unique_ptr<db::Database> &main, std::unique_ptr<db::Database> &app)
{
    if (!PostgresHelper::instance() || !s_baseline || !main || !healthy(main) || !healthy(app))
        return false;
    std::lock_guard lock(s_spareMutex);
    if (s_spare)
        return false;
    s_spare = Spare{name, std::move(main), std::move(app)};
    return true;
}

// Why the kept database cannot serve the next test, or nothing when it was
// emptied for it.
QString reset(Spare &spare, const Baseline &base)
{
    QStringList pids;
    for (auto *c : {spare.main.get(), spare.app.get()}) {
        if (!c)
            continue;
        QSqlQuery q = c->exec(QLatin1String(kSessionState));
        if (!q.next())
            return QStringLiteral("no session state");
        if (q.value(1).toString() != base.session)
            return QStringLiteral("a connection differs from a new one: ") + q.value(1).toString();
        pids.append(q.value(0).toString());
    }
    if (s_emptied.name != spare.name)
        s_emptied = {spare.name, {}};
    const QString ours = QLatin1Char('{') + s_emptied.xids.join(QLatin1Char(',')) + QLatin1Char('}');
    db::Database &db = *spare.main;
    const bool changed =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND backend_type = 'client backend' "
                                 "AND pid <> ALL (CAST(:pids AS integer[]))) OR ") +
                      catalogState() + QStringLiteral(" <> :catalog"),
                  {{QStringLiteral("pids"), QLatin1Char('{') + pids.join(QLatin1Char(',')) + QLatin1Char('}')},
                   {QStringLiteral("catalog"), base.catalog},
                   {QStringLiteral("mark"), base.mark},
                   {QStringLiteral("ours"), ours}})
            .toBool();
    if (changed)
        return QStringLiteral("the schema was changed or another connection is open");
    QStringList written;
    // The tables a test may have written to: a table that the template left
    // empty and whose file is still empty was never written (a row written
    // and removed again leaves pages behind, which the check below reads).
    // One statement over those tables then names each that a test wrote to:
    // a row newer than the mark (other than the template's rows put back
    // when it was emptied), or another number of rows than the template's.
    // Planning one part per table of the schema cost more than running it,
    // so only the tables that may have changed are in it.
    const QString parts =
        db.scalar(QStringLiteral(R"(SELECT string_agg(format('SELECT %L AS name FROM mark WHERE EXISTS (SELECT 1 FROM %s '
  'WHERE age(xmin) < mark.a AND NOT xmin = ANY (mark.ours))%s', t.name, t.name, CASE WHEN t.n > 0
  THEN format(' OR (SELECT count(*) FROM %s) <> %s', t.name, t.n) ELSE '' END), ' UNION ALL ')
FROM json_to_recordset(CAST(:tables AS json)) AS t(name text, n bigint)
WHERE t.n > 0 OR pg_relation_size(CAST(t.name AS regclass)) > 0)"),
                  {{QStringLiteral("tables"), base.tables}})
            .toString();
    if (!parts.isEmpty()) {
        QSqlQuery q =
            db.exec(QStringLiteral("WITH mark AS (SELECT age(CAST(:mark AS xid)) AS a, CAST(:ours AS xid[]) AS ours) ") +
                        parts,
                    {{QStringLiteral("mark"), base.mark}, {QStringLiteral("ours"), ours}});
        while (q.next())
            written.append(q.value(0).toString());
    }
    if (!written.isEmpty()) {
        // Every table written to is emptied by one TRUNCATE, which fires no
        // row's trigger and leaves the table's files empty (the check above
        // skips them next time); those the schema steps fill get their rows
        // again (none of them has triggers: the ledger's, which clear month
        // states, would fire for its rows put back).
        // Setting the replication role instead would drop every plan the
        // test's connection keeps, the rule of the login's rights among them.
        // The transaction's id joins the database's own (see catalogState).
        const SeedWrites seed(db);
        db::Transaction t(db);
        db.exec(QStringLiteral("TRUNCATE ") + written.join(QStringLiteral(", ")));
        for (const QString &table : written) {
            const auto rows = base.rows.constFind(table);
            if (rows != base.rows.cend())
                db.exec(QStringLiteral("INSERT INTO %1 OVERRIDING SYSTEM VALUE "
                                       "SELECT * FROM json_populate_recordset(CAST(NULL AS %1), CAST(:rows AS json))")
                            .arg(table),
                        {{QStringLiteral("rows"), *rows}});
        }
        const QString xid =
            db.scalar(QStringLiteral("SELECT CAST(CAST(pg_current_xact_id() AS text) AS bigint) % 4294967296")).toString();
        t.commit();
        s_emptied.xids.append(xid);
    }
    db.scalar(
        QStringLiteral("SELECT count(setval(format('%I.%I', current_schema(), b.name), coalesce(b.last_value, 1), "
                       "b.last_value IS NOT NULL)) FROM json_to_recordset(CAST(:base AS json)) "
                       "AS b(name text, last_value bigint) JOIN pg_sequences s ON s.sequencename = b.name "
                       "AND s.schemaname = current_schema() WHERE s.last_value IS DISTINCT FROM b.last_value"),
        {{QStringLiteral("base"), base.sequences}});
    return {};
}

// The kept database, emptied, with its connections; nothing when there is
// none or it did not pass.
std::optional<Spare> takeSpare()
{
    std::optional<Spare> spare;
    {
        std::lock_guard lock(s_spareMutex);
        spare.swap(s_spare);
    }
    if (!spare)
        return spare;
    QString why;
    try {
        why = reset(*spare, *s_baseline);
    } catch (const db::DbError &e) {
        why = e.message();
    }
    if (why.isEmpty())
        return spare;
    discard(*spare, why);
    if (PostgresHelper *helper = PostgresHelper::instance())
        helper->makeAhead();
    return std::nullopt;
}

void discardSpare()
{
    std::optional<Spare> spare;
    {
        std::lock_guard lock(s_spareMutex);
        spare.swap(s_spare);
    }
    if (spare)
        discard(*spare, {});
}
}  // namespace

namespace {
// A SQLite file holding the full schema, which new test databases copy
// instead of running every schema step again. It lives in
// KELVO_TEST_TEMPLATE_DIR when that is set (scripts/test.sh gives every test
// process of a run the same folder, so the first one makes it), otherwise in
// a folder of this process.
QString sqliteTemplate()
{
    static std::unique_ptr<QTemporaryDir> own;
    QString folder = qEnvironmentVariable("KELVO_TEST_TEMPLATE_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) {
        if (!own)
            own = std::make_unique<QTemporaryDir>();
        folder = own->path();
    }
    const QString path = QDir(folder).filePath(QStringLiteral("kelvo_tpl_%1.db").arg(schemaHash()));
    if (QFile::exists(path))
        return path;
    // Made under a name of this process and renamed when complete, so a
    // process never copies a half-made template.
    const QString building = QStringLiteral("%1.%2.%3")
                                 .arg(path)
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::global()->bounded(1000000000));
    {
        auto db = db::Database::openSqlite(building);
        db::schema::upgrade(*db);
        // Everything into the file itself: the copy takes the file alone.
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(building + QStringLiteral("-wal"));
    QFile::remove(building + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(building);
        throw db::DbError(QStringLiteral("cannot keep the SQLite template %1").arg(path));
    }
    return path;
}
}  // namespace

void startDatabaseHelper() { PostgresHelper::start(); }

void finishDatabaseHelper()
{
    discardSpare();
    PostgresHelper::finish();
}

bool TestDatabase::postgresRequested() { return qEnvironmentVariable("KELVO_TEST_ENGINE") == QLatin1String("pg"); }

QString TestDatabase::engineName() { return postgresRequested() ? QStringLiteral("pg") : QStringLiteral("sqlite"); }

std::unique_ptr<db::Database> openPostgresMaintenance()
{
    if (pgHost().isEmpty())
        throw db::DbError(QStringLiteral("KELVO_PG_HOST is not set: run the tests through scripts/test.sh"));
    return db::Database::openPostgres(pgHost(), pgPort(), QStringLiteral("postgres"), pgUser());
}

std::unique_ptr<db::Database> openPostgresSuperuser(const QString &database)
{
    if (pgHost().isEmpty())
        throw db::DbError(QStringLiteral("KELVO_PG_HOST is not set: run the tests through scripts/test.sh"));
    return db::Database::openPostgres(pgHost(), pgPort(), database.isEmpty() ? QStringLiteral("postgres") : database,
                                      pgSuperuser(), {}, true);
}

bool postgresOwnerIsSuperuser() { return pgSuperuser() == pgUser(); }

TestDatabase::TestDatabase(bool withSchema, int schemaVersion) : m_pg(postgresRequested())
{
    if (m_pg) {
        const bool fromTemplate = withSchema && schemaVersion < 0;
        if (fromTemplate) {
            if (std::optional<Spare> spare = takeSpare()) {
                m_name = spare->name;
                m_db = std::move(spare->main);
                m_spareApp = std::move(spare->app);
                m_reusable = true;
                return;
            }
        }
        if (PostgresHelper *helper = fromTemplate ? PostgresHelper::instance() : nullptr) {
            m_name = helper->takeFromTemplate();
        } else {
            m_name = newPostgresName();
            auto maint = openPostgresMaintenance();
            if (fromTemplate)
                createFromTemplate(*maint, m_name);
            else
                maint->exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        }
        m_db = db::Database::openPostgres(pgHost(), pgPort(), m_name, pgUser());
        if (fromTemplate) {
            if (!s_baseline && PostgresHelper::instance())
                s_baseline = readBaseline(*m_db);
            m_reusable = true;
            return;
        }
    } else {
        m_name = m_dir.filePath(QStringLiteral("kelvo.db"));
        if (withSchema && schemaVersion < 0) {
            if (!QFile::copy(sqliteTemplate(), m_name))
                throw db::DbError(QStringLiteral("cannot copy the SQLite template to %1").arg(m_name));
            QFile(m_name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            m_db = db::Database::openSqlite(m_name);
            return;
        }
        m_db = db::Database::openSqlite(m_name);
    }
    if (withSchema)
        db::schema::upgrade(*m_db, schemaVersion);
}

TestDatabase::~TestDatabase()
{
    std::unique_ptr<db::Database> app = std::move(m_spareApp);
    if (m_shared && hasAppDb() && &appDb() == m_shared)
        app = takeAppDb();
    // A parked connection serves the next test with nobody working on it.
    m_db->setWorkingUser({});
    if (app)
        app->setWorkingUser({});
    if (m_pg && m_reusable && park(m_name, m_db, app))
        return;
    app.reset();
    m_db.reset();
    if (m_pg) {
        dropNow(m_name);
        if (PostgresHelper *helper = m_reusable ? PostgresHelper::instance() : nullptr)
            helper->makeAhead();
    }
}

std::unique_ptr<db::Database> TestDatabase::connectAsSuperuser() const
{
    if (!m_pg)
        return connectAgain();
    return db::Database::openPostgres(pgHost(), pgPort(), m_name, pgSuperuser(), {}, true);
}

std::unique_ptr<db::Database> TestDatabase::connectAgain() const
{
    std::unique_ptr<db::Database> other = m_pg ? db::Database::openPostgres(pgHost(), pgPort(), m_name, pgUser())
                                               : db::Database::openSqlite(m_name);
    // As a connection made from the test's own (Database::openAnother), it
    // carries the user working on that one.
    other->setWorkingUser(m_db->workingUser());
    return other;
}

db::ConnectionSettings TestDatabase::settings() const
{
    db::ConnectionSettings s;
    if (m_pg) {
        s.server = pgHost() + QLatin1Char(':') + QString::number(pgPort());
        s.database = m_name;
        s.user = pgUser();
    } else {
        s.database = m_name;
    }
    return s;
}

void TestDatabase::installAsAppDb()
{
    // The shared connection is a second connection to the same database, so
    // the test's own handle stays valid.
    auto other = m_spareApp ? std::move(m_spareApp) : connectAgain();
    other->setWorkingUser(m_db->workingUser());
    m_shared = other.get();
    setAppDb(std::move(other));
}

}  // namespace kelvo::test
