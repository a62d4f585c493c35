#include "testdb.h"

#include "core/appcontext.h"
#include "db/schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtGlobal>

namespace kelvo::test {

namespace {
QString pgHost() { return qEnvironmentVariable("KELVO_PG_HOST"); }
int pgPort() { return qEnvironmentVariableIntValue("KELVO_PG_PORT") ? qEnvironmentVariableIntValue("KELVO_PG_PORT") : 5432; }
QString pgUser()
{
    const QString u = qEnvironmentVariable("KELVO_PG_USER");
    return u.isEmpty() ? QStringLiteral("postgres") : u;
}
// Name of a template database holding the full schema; created once per
// schema and view text by whichever test process needs it first.
QString schemaTemplate(db::Database &maint)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const auto &step : db::schema::steps())
        h.addData(step.script.toUtf8());
    // The views are made anew from their scripts: a changed view is a new template too.
    for (const auto &view : db::schema::viewScripts())
        h.addData(view.second.toUtf8());
    const QString name = QStringLiteral("kelvo_tpl_") + QString::fromLatin1(h.result().toHex().left(16));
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
        m_name = QStringLiteral("kelvo_t%1_%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->bounded(1000000000));
        const bool fromTemplate = withSchema && schemaVersion < 0;
        {
            auto maint = openPostgresMaintenance();
            if (fromTemplate)
                maint->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_name, schemaTemplate(*maint)));
            else
                maint->exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        }
        m_db = db::Database::openPostgres(pgHost(), pgPort(), m_name, pgUser());
        if (fromTemplate)
            return;
    } else {
        m_name = m_dir.filePath(QStringLiteral("kelvo.db"));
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
        try {
            auto maint = openPostgresMaintenance();
            maint->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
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
