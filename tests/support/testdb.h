#pragma once
// A fresh database for one test on the engine the test run names
// (KELVO_TEST_ENGINE=sqlite|pg). PostgreSQL tests reach the private server
// that scripts/test.sh starts (KELVO_PG_HOST, KELVO_PG_PORT, KELVO_PG_USER),
// as KELVO_PG_USER: a login that may make databases and owns those it made,
// but is no superuser, as a firm's own login is. The server's own user
// (KELVO_PG_SUPERUSER) is there for tests that must break something.
// Test files that use it contain the marker KELVO_DB_TEST so that they run
// once per engine.

#include "db/database.h"

#include <QTemporaryDir>
#include <memory>

namespace kelvo::test {

class TestDatabase {
public:
    // Creates an empty database; withSchema applies every schema step
    // (or up to schemaVersion when it is >= 0).
    explicit TestDatabase(bool withSchema = true, int schemaVersion = -1);
    ~TestDatabase();

    db::Database &db() { return *m_db; }
    db::Database *operator->() { return m_db.get(); }
    // Another connection to the same database (another workstation), with
    // the user working on db() working on it too.
    std::unique_ptr<db::Database> connectAgain() const;
    // A connection to the same database as the server's own user (SQLite:
    // another connection), for what the firm's login may not do: it keeps
    // the superuser's rights (Database::openPostgres's keepLoginRights).
    std::unique_ptr<db::Database> connectAsSuperuser() const;
    // Settings that reach this database, as the settings file holds them.
    db::ConnectionSettings settings() const;
    QString folder() const { return m_dir.path(); }
    bool isPostgres() const { return m_pg; }
    // Makes this the program's shared connection (appDb()); the test keeps
    // using db() for the same connection. The user working on db() works
    // on it (the test users' logins set both from then on).
    void installAsAppDb();

    static bool postgresRequested();
    static QString engineName();

private:
    bool m_pg = false;
    QString m_name;
    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
    db::Database *m_shared = nullptr;
    // The shared connection that came with the last test's database, for
    // installAsAppDb.
    std::unique_ptr<db::Database> m_spareApp;
    bool m_reusable = false;  // a copy of the template: may serve the next test
};

// Between these two calls a thread of the test process makes the next
// PostgreSQL test database while a test runs and drops those of finished
// tests (see testdb.cpp). The test runner calls them around the test
// class, while the application object lives; without them the tests make
// and drop their databases themselves.
void startDatabaseHelper();
void finishDatabaseHelper();

// Maintenance connection to the test server's "postgres" database, as the
// tests' login.
std::unique_ptr<db::Database> openPostgresMaintenance();
// A connection as the server's own user (to "postgres" when no database is
// named), for what the tests' login may not do.
std::unique_ptr<db::Database> openPostgresSuperuser(const QString &database = {});
// True when the tests' login is the server's own user (no separate owner
// role was given).
bool postgresOwnerIsSuperuser();

}  // namespace kelvo::test
