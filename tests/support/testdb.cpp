#include "testdb.h"

#include "core/appcontext.h"
#include "db/schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtGlobal>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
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
    maint.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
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
        // The next one is made while this test runs.
        m_changed.notify_all();
        return name;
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
    bool m_stopping = false;
    std::thread m_thread;
};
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

void finishDatabaseHelper() { PostgresHelper::finish(); }

bool TestDatabase::postgresRequested() { return qEnvironmentVariable("KELVO_TEST_ENGINE") == QLatin1String("pg"); }

QString TestDatabase::engineName() { return postgresRequested() ? QStringLiteral("pg") : QStringLiteral("sqlite"); }

std::unique_ptr<db::Database> openPostgresMaintenance()
{
    if (pgHost().isEmpty())
        throw db::DbError(QStringLiteral("KELVO_PG_HOST is not set: run the tests through scripts/test.sh"));
    return db::Database::openPostgres(pgHost(), pgPort(), QStringLiteral("postgres"), pgUser());
}

TestDatabase::TestDatabase(bool withSchema, int schemaVersion) : m_pg(postgresRequested())
{
    if (m_pg) {
        const bool fromTemplate = withSchema && schemaVersion < 0;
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
        if (fromTemplate)
            return;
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
    if (m_shared && hasAppDb() && &appDb() == m_shared)
        closeAppDb();
    m_db.reset();
    if (m_pg) {
        if (PostgresHelper *helper = PostgresHelper::instance()) {
            helper->drop(m_name);
            return;
        }
        try {
            auto maint = openPostgresMaintenance();
            dropDatabase(*maint, m_name);
        } catch (...) {
        }
    }
}

std::unique_ptr<db::Database> TestDatabase::connectAgain() const
{
    if (m_pg)
        return db::Database::openPostgres(pgHost(), pgPort(), m_name, pgUser());
    return db::Database::openSqlite(m_name);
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
    auto other = connectAgain();
    m_shared = other.get();
    setAppDb(std::move(other));
}

}  // namespace kelvo::test
