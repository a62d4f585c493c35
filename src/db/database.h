#pragma once
// The one database connection of a running program and the few things in
// which SQLite and PostgreSQL differ. Code outside src/db writes one SQL
// dialect (see dialect.h) and binds every value as a named parameter.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace kelvo::db {

enum class Engine { SQLite, PostgreSQL };

// Named parameters, as the statements write them: {{"A1", value}, ...}.
using Params = QList<QPair<QString, QVariant>>;

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql) {}
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }

private:
    QString m_message;
    QString m_sql;
};

// Section ConnectionString of the settings file. An empty server means the
// embedded engine: database is then the path of a SQLite file.
struct ConnectionSettings {
    QString server;
    QString database;
    QString user;
    QString password;

    bool isEmbedded() const { return server.trimmed().isEmpty(); }
};

class Database {
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // "host", "host:port" or a socket folder (with ":port"); port 5432 when absent.
    static void splitServer(const QString &server, QString &host, int &port);

    // Opens a connection; relative SQLite paths are taken from baseDir.
    // Throws DbError when the connection cannot be opened.
    static std::unique_ptr<Database> open(const ConnectionSettings &settings, const QString &baseDir = {});
    static std::unique_ptr<Database> openSqlite(const QString &path);
    static std::unique_ptr<Database> openPostgres(const QString &host, int port, const QString &database,
                                                  const QString &user, const QString &password = {});

    Engine engine() const { return m_engine; }
    bool isSqlite() const { return m_engine == Engine::SQLite; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }
    QSqlDatabase qdb() const { return QSqlDatabase::database(m_name, false); }
    QString connectionName() const { return m_name; }
    QString databaseName() const { return m_databaseName; }

    // Runs one statement with bound named parameters; throws DbError.
    QSqlQuery exec(const QString &sql, const Params &params = {});
    // Runs a statement and returns the first column of the first row
    // (an invalid QVariant when there is no row).
    QVariant scalar(const QString &sql, const Params &params = {});
    // Runs each statement in turn inside one transaction (joining the
    // caller's transaction when one is open).
    void execBatch(const QStringList &statements);
    // Runs a multi-statement script (statements separated by ';').
    void execScript(const QString &script);

    // Transactions: nested calls become savepoints.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    int transactionDepth() const { return m_depth; }

    // Exclusive lock on a table until the current transaction ends (the
    // document-number counter). Must be called inside a transaction.
    void lockTableExclusive(const QString &table);

    // Date-time of the database server as "yyyy-MM-dd HH:mm:ss".
    QString serverDateTime();

    // Schema look-ups, for table and column names that come from data.
    bool hasTable(const QString &name);      // tables and views, case ignored
    QString canonicalTable(const QString &name);  // throws when unknown
    QStringList columns(const QString &table);     // in table order
    bool hasColumn(const QString &table, const QString &column);
    // Checks a column name against a table; returns it as the schema spells it.
    QString canonicalColumn(const QString &table, const QString &column);
    void forgetSchemaCache();

    // Result column names come back lower-case from PostgreSQL; this gives
    // the spelling the schema uses (unknown names are returned unchanged).
    QString fieldName(const QString &resultName) const;
    void registerFieldNames(const QStringList &names);

    // Translates the neutral type words of DDL ($TEXT, $INT, ...).
    QString ddl(const QString &neutral) const;
    // Creates the row-version trigger for a table with a UserEditFlag column.
    void createRowVersionTrigger(const QString &table);

    // Temporary tables of this connection.
    void dropTempTable(const QString &name);

private:
    Database(Engine engine, const QString &name);
    void initConnection();
    QString m_name;
    QString m_databaseName;
    Engine m_engine;
    int m_depth = 0;
    QHash<QString, QString> m_tableCache;   // lower -> canonical
    QHash<QString, QStringList> m_columnCache;
    QHash<QString, QString> m_fieldNames;   // lower -> canonical
};

// Rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Database &m_db;
    bool m_done = false;
};

// Reads a column of a query row by name, whatever case the engine returned.
inline QVariant val(const QSqlQuery &q, const QString &name) { return q.value(name); }

}  // namespace kelvo::db
