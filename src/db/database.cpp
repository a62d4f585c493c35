#include "db/database.h"

#include "db/prepared.h"

#include "db/answerwatch.h"
#include "db/cancellablework.h"

#include "db/dblog.h"
#include "db/dialect.h"
#include "db/loginrights.h"
#include "db/moneysum.h"
#include "db/pgpipeline.h"
#include "db/sqlitestatements.h"
#include "db/statementguard.h"
#include "db/walcheckpoint.h"

#include <algorithm>
#include <QMutex>
#include <atomic>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QThread>
#include <QSqlError>
#include <QSqlResult>

#include <atomic>
#include <mutex>

#include <libpq-fe.h>
#include <cerrno>
#include <sqlite3.h>

namespace kelvo::db {

namespace {

// Why 取消 is refused while the commit is on its way, and while a
// transaction is undone.
// The commit's word names what the work stores (a save where it says
// nothing).
QString commitSentWhy()
{
    const CancellableWork *work = CancellableWork::current();
    const QString what = work && !work->stores().isEmpty() ? work->stores() : QStringLiteral("保存");
    return QStringLiteral("正在提交%1，已不能取消").arg(what);
}
QString rollbackRunsWhy() { return QStringLiteral("正在撤销未完成的作业，请稍候"); }
QAtomicInt g_connectionCounter{0};

QString nextConnectionName() { return QStringLiteral("kelvo_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)); }

// A statement that changes nothing, so that running it again after the
// connection broke is harmless: reads, the start of a transaction and the
// connection's own settings.
bool isRepeatable(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(SELECT|WITH|BEGIN|SHOW|SET|PRAGMA|VALUES)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

bool isCommit(const QString &sql) { return sql.trimmed().compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0; }

std::atomic<int> g_answerBoundMs{Database::kDefaultAnswerBoundMs};

// The check of writes (see Database::writeChecksRequired).
bool s_writeChecksRequired = true;
bool s_writeCheckFailsLoudly = false;
bool s_autocommitAllowed = false;
void (*s_autocommitObserver)(const QString &) = nullptr;

// The statements of the layer itself (BEGIN, COMMIT, savepoints, the
// connection's settings): no write a user's command makes.
class OwnStatement {
public:
    explicit OwnStatement(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~OwnStatement() { m_flag = m_was; }
    OwnStatement(const OwnStatement &) = delete;
    OwnStatement &operator=(const OwnStatement &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

std::mutex g_sessionUserMutex;
QString g_sessionUser;

// libpq's options of every connection: a connect that takes long fails,
// and a connection whose peer died unnoticed (a cable pulled, a server
// machine gone) is found by TCP keepalives and a bound on unacknowledged
// data, instead of after the system's two hours.
QString connectOptions()
{
    // The search path and the settings that decide how the server reads a
    // text are set at the connect, over the database's and the role's own
    // (statements may not change them: see controlRefusedText): the
    // driver's first statements at the connect (and the check of the
    // login's rights, Database::checkLoginRights) find the server's functions,
    // never one of the same name that the database holds. No JIT: the
    // program's statements are short, and the check of the login's rights
    // that goes with every COMMIT would be compiled anew each time.
    return QStringLiteral("connect_timeout=10;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
                          "keepalives_count=3;tcp_user_timeout=15000;options='-c search_path=public -c jit=off "
                          "-c standard_conforming_strings=on -c backslash_quote=safe_encoding "
                          "-c escape_string_warning=on';"
                          "application_name='") +
           Database::applicationName() + QLatin1Char('\'');
}

}  // namespace

QString driverErrorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    return t;
}

DbError DbError::connectionLost(const QString &sql, bool outcomeUnknown, int noAnswerMs)
{
    const QString why =
        noAnswerMs > 0
            ? QStringLiteral("数据库服务器超过%1秒没有回应，").arg((noAnswerMs + 999) / 1000)
            : QString();
    DbError e(why + (outcomeUnknown ? QStringLiteral("与数据库服务器的连接已中断，无法确认刚才的作业是否已保存。")
                                    : QStringLiteral("与数据库服务器的连接已中断，刚才的作业没有完成，也没有保存。")),
              sql, QStringLiteral("08006"));
    e.m_outcomeUnknown = outcomeUnknown;
    return e;
}

QString DbError::cancelledMessage()
{
    return QStringLiteral("数据库作业已取消，刚才的作业没有完成，也没有保存。");
}

DbError DbError::cancelled(const QString &sql)
{
    DbError e(cancelledMessage(), sql, QStringLiteral("57014"));
    e.m_cancelled = true;
    return e;
}

DbError DbError::restoredElsewhere(const QString &sql)
{
    return DbError(QStringLiteral("数据库已由其它工作站从备份文件恢复，刚才的作业没有执行。"
                                  "已打开的单据和查询窗口显示的仍是恢复前的资料，请关闭后重新打开。"),
                   sql, QLatin1String(kRestoredElsewhereCode));
}

QString Database::sessionName()
{
    static const QString name = QStringLiteral("kelvojxc-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    return name;
}

void Database::setSessionUser(const QString &userNo)
{
    std::lock_guard<std::mutex> lock(g_sessionUserMutex);
    g_sessionUser = userNo.trimmed();
}

QString Database::applicationName()
{
    QString user;
    {
        std::lock_guard<std::mutex> lock(g_sessionUserMutex);
        user = g_sessionUser;
    }
    // The server keeps printable ASCII of an application_name, 63 bytes at
    // most: other characters of a user number or computer name go
    // percent-encoded. The session name stays whole; what does not fit is
    // cut from the end, at a whole character (never inside its escapes).
    constexpr int kMostBytes = 63;
    QString name = sessionName() + QLatin1Char(' ');
    auto add = [&name](const QString &text) {
        const QString t = text.trimmed();
        for (qsizetype i = 0; i < t.size();) {
            const qsizetype n = t.at(i).isHighSurrogate() && i + 1 < t.size() ? 2 : 1;
            const QString piece = QString::fromLatin1(QUrl::toPercentEncoding(t.mid(i, n), "@-_.()"));
            if (name.size() + piece.size() > kMostBytes)
                return false;
            name += piece;
            i += n;
        }
        return true;
    };
    if (add(user) && name.size() < kMostBytes) {
        name += QLatin1Char('@');
        add(QSysInfo::machineHostName());
    }
    return name;
}

QString Database::sessionUserOf(const QString &applicationName)
{
    static const QRegularExpression made(QStringLiteral("^kelvojxc-\\d+-\\d+ (.*)$"));
    const QRegularExpressionMatch m = made.match(applicationName);
    if (!m.hasMatch())
        return {};
    return QUrl::fromPercentEncoding(m.captured(1).toLatin1());
}

void Database::announceSessionUser()
{
    if (!isPostgres())
        return;
    scalar(QStringLiteral("SELECT set_config('application_name', :n, false)"), {{QStringLiteral("n"), applicationName()}});
}

void Database::setAnswerBound(int ms)
{
    g_answerBoundMs = ms;
    AnswerWatch::setUsualBound(ms);
}

int Database::answerBound() { return g_answerBoundMs; }

int Database::currentAnswerBound() const
{
    if (m_longWork > 0)
        return kLongWorkBoundMs;
    const int bound = answerBound();
    if (m_readsForWindows && bound > 0)
        return std::max(bound, kReadingBoundMs);
    return bound;
}

int Database::answerSocket() const
{
    auto *c = static_cast<PGconn *>(pgHandle());
    return c ? PQsocket(c) : -1;
}

Database::Database(Engine engine, const QString &name) : m_name(name), m_engine(engine) {}

Database::~Database()
{
    m_statements.clear();
    m_sqliteStatements.reset();
    uninstallWalCheckpoints(static_cast<sqlite3 *>(sqliteConnection()));
    {
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        AnswerWatch::forget(pgHandle());
        if (d.isOpen()) {
            // A BEGIN still waiting never reached the server.
            if (m_depth > 0 && !(m_pipeline && m_pipeline->beginWaits())) {
                QSqlQuery q(d);
                const AnswerWatch watch(answerSocket(), currentAnswerBound());
                q.exec(QStringLiteral("ROLLBACK"));
            }
            m_failedStatements.clear();
            d.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<Database> Database::open(const ConnectionSettings &s, const QString &baseDir)
{
    if (s.isEmbedded()) {
        QString path = s.database.trimmed();
        if (path.isEmpty())
            throw DbError(QStringLiteral("no database file is set"));
        if (QFileInfo(path).isRelative() && !baseDir.isEmpty())
            path = QDir(baseDir).filePath(path);
        // Never create an empty file here: a missing file is a missing database.
        if (!QFileInfo::exists(path))
            throw DbError(QStringLiteral("database file not found: %1").arg(path));
        return openSqlite(path);
    }
    QString host;
    int port = 5432;
    splitServer(s.server, host, port);
    return openPostgres(host, port, s.database.trimmed(), s.user.trimmed(), s.password);
}

namespace {

// A connection made from another carries the user working on that one.
std::unique_ptr<Database> withWorkingUser(std::unique_ptr<Database> db, const Database::WorkingUser &user)
{
    if (db)
        db->setWorkingUser(user);
    return db;
}

}  // namespace

struct Database::RestoreMarkSeen {
    std::mutex mutex;
    QString mark;
};

std::unique_ptr<Database> Database::openAnother() const
{
    const QSqlDatabase q = handle();
    std::unique_ptr<Database> db;
    if (isSqlite()) {
        const QString path = q.databaseName();
        if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.contains(QLatin1String("mode=memory")))
            return nullptr;
        db = withWorkingUser(openSqlite(path), m_workingUser);
    } else {
        db = withWorkingUser(
            openPostgres(q.hostName(), q.port() > 0 ? q.port() : 5432, q.databaseName(), q.userName(), q.password(),
                         m_keepLoginRights),
            m_workingUser);
    }
    db->joinRestoreSeen(m_restoreSeen);
    return db;
}

std::function<std::unique_ptr<Database>()> Database::anotherOpener() const
{
    const QSqlDatabase q = handle();
    const std::shared_ptr<RestoreMarkSeen> seen = m_restoreSeen;
    if (isSqlite()) {
        const QString path = q.databaseName();
        if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.contains(QLatin1String("mode=memory")))
            return {};
        return [path, worker = m_workingUser, seen] {
            auto db = withWorkingUser(openSqlite(path), worker);
            db->joinRestoreSeen(seen);
            return db;
        };
    }
    const QString host = q.hostName(), name = q.databaseName(), user = q.userName(), password = q.password();
    const int port = q.port() > 0 ? q.port() : 5432;
    const bool keepLoginRights = m_keepLoginRights;
    return [=, worker = m_workingUser] {
        auto db = withWorkingUser(openPostgres(host, port, name, user, password, keepLoginRights), worker);
        db->joinRestoreSeen(seen);
        return db;
    };
}

QString Database::newRestoreMark() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void Database::writeRestoreMark(Database &db, const QString &mark)
{
    db.exec(QStringLiteral("DELETE FROM RestoreMarkTable"));
    db.exec(QStringLiteral("INSERT INTO RestoreMarkTable (RestoreMark, RestoreDate) VALUES (:m, :d)"),
            {{QStringLiteral("m"), mark},
             {QStringLiteral("d"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
}

void Database::noteRestoreMark(const QString &mark)
{
    if (isSqlite())
        m_dataVersion = sqliteDataVersion();
    if (!m_restoreSeen)
        m_restoreSeen = std::make_shared<RestoreMarkSeen>();
    std::lock_guard<std::mutex> lock(m_restoreSeen->mutex);
    m_restoreSeen->mark = mark;
}

QString Database::readRestoreMark()
{
    if (isSqlite())
        m_dataVersion = sqliteDataVersion();
    try {
        if (!hasTable(QStringLiteral("RestoreMarkTable")))
            return {};
        return scalar(QStringLiteral("SELECT MAX(RestoreMark) FROM RestoreMarkTable")).toString();
    } catch (const DbError &e) {
        // A file that is no database yet, a table the user may not read:
        // no mark to go by.
        if (e.isConnectionLost())
            throw;
        return {};
    }
}

qint64 Database::sqliteDataVersion()
{
    auto *s = static_cast<sqlite3 *>(sqliteConnection());
    if (!s)
        return -1;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(s, "PRAGMA data_version", -1, &st, nullptr) != SQLITE_OK)
        return -1;
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

void Database::joinRestoreSeen(const std::shared_ptr<RestoreMarkSeen> &seen)
{
    const QString mark = readRestoreMark();
    if (!seen) {
        m_restoreSeen = std::make_shared<RestoreMarkSeen>();
        m_restoreSeen->mark = mark;
        return;
    }
    m_restoreSeen = seen;
    std::lock_guard<std::mutex> lock(seen->mutex);
    if (seen->mark == mark)
        return;
    seen->mark = mark;
    throw DbError::restoredElsewhere();
}

void Database::checkRestoreMark(const QString &sql)
{
    const QString mark = readRestoreMark();
    if (!m_restoreSeen)
        m_restoreSeen = std::make_shared<RestoreMarkSeen>();
    std::lock_guard<std::mutex> lock(m_restoreSeen->mutex);
    if (m_restoreSeen->mark == mark)
        return;
    m_restoreSeen->mark = mark;
    throw DbError::restoredElsewhere(sql);
}

void Database::moveToThread(QThread *thread)
{
    // The driver's thread is the connection's: Qt hands the connection only
    // to that thread.
    const QSqlDatabase d = handle();
    if (d.driver())
        d.driver()->moveToThread(thread);
}

QVariant Database::cancelKey()
{
    if (!isPostgres())
        return {};
    if (!m_cancelKey.isValid())
        m_cancelKey = scalar(QStringLiteral("SELECT pg_backend_pid()"));
    return m_cancelKey;
}

void Database::cancelStatementOf(const QVariant &key)
{
    if (!isPostgres() || !key.isValid())
        return;
    // A session of this program's login: the server lets it be stopped.
    // The layer's own (a caller may not stop another session).
    const OwnStatement own(m_ownStatement);
    exec(QStringLiteral("SELECT pg_catalog.pg_cancel_backend(CAST(:pid AS integer))"), {{QStringLiteral("pid"), key}});
}

void Database::splitServer(const QString &server, QString &host, int &port)
{
    host = server.trimmed();
    port = 5432;
    // host:port; the host may also be the socket folder of a local server.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            port = p;
            host = host.left(colon);
        }
    }
}

std::unique_ptr<Database> Database::openSqlite(const QString &path)
{
    const QString name = nextConnectionName();
    std::unique_ptr<Database> db(new Database(Engine::SQLite, name));
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    d.setDatabaseName(path);
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    if (!d.open())
        throw DbError(driverErrorText(d.lastError()));
    db->m_databaseName = path;
    db->initConnection();
    db->joinRestoreSeen(nullptr);
    return db;
}

std::unique_ptr<Database> Database::openPostgres(const QString &host, int port, const QString &database,
                                                 const QString &user, const QString &password, bool keepLoginRights)
{
    const QString name = nextConnectionName();
    std::unique_ptr<Database> db(new Database(Engine::PostgreSQL, name));
    db->m_keepLoginRights = keepLoginRights;
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    d.setHostName(host);
    d.setPort(port);
    d.setDatabaseName(database);
    d.setUserName(user);
    // An empty password lets libpq take it from the user's password file.
    if (!password.isEmpty())
        d.setPassword(password);
    d.setConnectOptions(connectOptions());
    if (!d.open())
        throw DbError(driverErrorText(d.lastError()));
    db->m_databaseName = database;
    db->initConnection();
    db->joinRestoreSeen(nullptr);
    return db;
}

namespace {

QMutex g_businessDateMutex;
QByteArray g_businessDate;            // "yyyy-MM-dd"; empty: none
std::atomic<int> g_businessDateGeneration{0};

QByteArray businessDateText()
{
    QMutexLocker lock(&g_businessDateMutex);
    return g_businessDate;
}

// kelvo_business_date(): the business date as text, NULL without one.
void sqliteBusinessDate(sqlite3_context *context, int, sqlite3_value **)
{
    const QByteArray text = businessDateText();
    if (text.isEmpty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

void Database::setBusinessDate(const QDate &date)
{
    {
        QMutexLocker lock(&g_businessDateMutex);
        g_businessDate = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() : QByteArray();
    }
    ++g_businessDateGeneration;
}

QDate Database::businessDate()
{
    return QDate::fromString(QString::fromLatin1(businessDateText()), QStringLiteral("yyyy-MM-dd"));
}

void Database::applyBusinessDate()
{
    const int generation = g_businessDateGeneration.load();
    if (!isPostgres() || m_businessDateApplied == generation || m_depth > 0 || m_lost || m_reconnecting ||
        (m_pipeline && !m_pipeline->isEmpty()))
        return;
    QSqlQuery q(handle());
    const AnswerWatch watch(answerSocket(), currentAnswerBound());
    q.prepare(QStringLiteral("SELECT set_config('kelvo.business_date', :d, false)"));
    q.bindValue(QStringLiteral(":d"), QString::fromLatin1(businessDateText()));
    if (q.exec())
        m_businessDateApplied = generation;
    else
        log::dbError(driverErrorText(q.lastError()), QStringLiteral("(business date)"), {});
}

QString Database::errorCodeOf(const QSqlError &e) const
{
    const QString code = e.nativeErrorCode();
    if (!isSqlite())
        return code;
    // SQLite says "disk I/O error" when the system refused a write for want
    // of room (the shared-memory file, a write past a size limit).
    const int rc = code.toInt() & 0xff;
    if (rc == SQLITE_FULL)
        return QLatin1String(DbError::kDiskFullCode);
    if (rc == SQLITE_IOERR || rc == SQLITE_CANTOPEN) {
        auto *s = static_cast<sqlite3 *>(sqliteConnection());
        const int err = s ? sqlite3_system_errno(s) : 0;
        if (err == ENOSPC || err == EDQUOT || err == EFBIG)
            return QLatin1String(DbError::kDiskFullCode);
    }
    return code;
}

void Database::initConnection()
{
    const OwnStatement own(m_ownStatement);
    m_businessDateApplied = -1;
    m_readOnlyOutside = -1;
    if (isSqlite()) {
        if (auto *connection = static_cast<sqlite3 *>(sqliteConnection())) {
            sqlite3_create_function_v2(connection, "kelvo_business_date", 0, SQLITE_UTF8, nullptr, sqliteBusinessDate,
                                       nullptr, nullptr, nullptr);
            // Writes outside a transaction (see setAutocommitWritesAllowed).
            sqlite3_commit_hook(connection, &Database::sqliteCommitHook, this);
            // Transactions and attached files are the layer's own.
            sqlite3_set_authorizer(connection, &Database::sqliteAuthorizer, this);
        }
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        exec(QStringLiteral("PRAGMA recursive_triggers=OFF"));
        if (!registerMoneySum(static_cast<sqlite3 *>(sqliteConnection())))
            throw DbError(QStringLiteral("kelvo_msum could not be registered"));
        m_walCheckpoints = installWalCheckpoints(static_cast<sqlite3 *>(sqliteConnection()), m_databaseName);
    } else {
        // The watch of its statements asks the server about this session
        // when an answer is long in coming.
        AnswerWatch::describe(pgHandle(), applicationName().toUtf8());
        m_guardedConnection = pgHandle();
        refuseExcessLoginRights();
        exec(QStringLiteral("SET client_min_messages TO warning"));
        exec(QStringLiteral("SET standard_conforming_strings TO on"));
        // A statement whose workstation has gone (its connection cut for
        // want of an answer) ends on the server too, and lets go of its
        // locks, instead of running to its end.
        auto *c = static_cast<PGconn *>(pgHandle());
        if (c && PQserverVersion(c) >= 140000)
            exec(QStringLiteral("SET client_connection_check_interval TO 2000"));
        applyReadOnlyOutside();
    }
}

void Database::checkLoginRights()
{
    if (!isPostgres())
        return;
    const OwnStatement own(m_ownStatement);
    refuseExcessLoginRights();
}

void Database::refuseExcessLoginRights()
{
    if (m_keepLoginRights)
        return;
    // At the connect the first statement of the session, outside exec
    // (which may first set the business date). The login is the
    // session's, whatever role the database's settings make it take.
    auto *c = static_cast<PGconn *>(pgHandle());
    const QString sql = loginRightsSql(c ? PQserverVersion(c) : 0);
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    bool ok = false;
    {
        const AnswerWatch watch(answerSocket(), currentAnswerBound());
        ok = q.exec(sql);
    }
    if (!ok) {
        log::dbError(driverErrorText(q.lastError()), sql, {});
        if (connectionBroke(q.lastError()))
            throw lostError(sql, false);
        throw DbError(driverErrorText(q.lastError()), sql, errorCodeOf(q.lastError()));
    }
    QList<std::array<QString, 3>> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    if (rows.isEmpty())
        return;
    const QString login = c && PQuser(c) ? QString::fromUtf8(PQuser(c)) : handle().userName();
    const DbError refused = DbError::loginRights(login, m_databaseName, loginExcessFromRows(rows));
    log::dbRefusal(refused, QStringLiteral("the login has a right an owner of the database's code lacks, "
                                           "or another role may place code where the program runs it"));
    throw refused;
}

QString Database::loginPassword()
{
    const QString given = qdb().password();
    if (!given.isEmpty())
        return given;
    auto *c = static_cast<PGconn *>(pgConnection());
    if (!c || !PQconnectionUsedPassword(c))
        return {};
    const char *used = PQpass(c);
    return used ? QString::fromUtf8(used) : QString();
}

void Database::setWorkingUser(const WorkingUser &user)
{
    m_workingUser = user;
    applyReadOnlyOutside();
}

void Database::applyReadOnlyOutside()
{
    if (!isPostgres() || m_depth > 0 || m_lost || (m_pipeline && !m_pipeline->isEmpty()))
        return;
    const QSqlDatabase d = handle();
    if (!d.isOpen())
        return;
    const int wanted = wantsReadOnlyOutside();
    if (wanted == m_readOnlyOutside)
        return;
    QSqlQuery q(d);
    const AnswerWatch watch(answerSocket(), currentAnswerBound());
    if (q.exec(wanted ? QStringLiteral("SET default_transaction_read_only TO on")
                      : QStringLiteral("SET default_transaction_read_only TO off")))
        m_readOnlyOutside = wanted;
    else
        log::dbError(driverErrorText(q.lastError()), QStringLiteral("(read-only outside transactions)"), {});
}

bool Database::wantsReadOnlyOutside() const
{
    return s_writeChecksRequired && !s_autocommitAllowed && !m_workingUser.userNo.trimmed().isEmpty();
}

void Database::guardReadOnlyDefault(const QString &sql)
{
    if (!isPostgres() || m_ownStatement || m_lost)
        return;
    // The connection of the session as it was set up (looked up once).
    auto *c = static_cast<PGconn *>(m_guardedConnection);
    if (!c)
        return;
    // The server reports both whenever they change (the read-only default
    // from version 14).
    const char *now = m_readOnlyOutside == 1 ? PQparameterStatus(c, "default_transaction_read_only") : nullptr;
    const char *strings = PQparameterStatus(c, "standard_conforming_strings");
    const bool writable = now && qstrcmp(now, "on") != 0;
    const bool escapes = strings && qstrcmp(strings, "on") != 0;
    if (!writable && !escapes)
        return;
    // A statement changed it (a function setting it): set back before
    // anything else runs, and the statement refused. Every way a text is
    // sent looks before it sends: the statement named is the one that ran
    // last, while its transaction was still read-only outside a
    // transaction (so it stored nothing) or inside the caller's
    // transaction (which the refusal rolls back).
    {
        const OwnStatement own(m_ownStatement);
        QSqlQuery q(handle());
        const AnswerWatch watch(answerSocket(), currentAnswerBound());
        if (writable && !q.exec(QStringLiteral("SET default_transaction_read_only TO on")))
            log::dbError(driverErrorText(q.lastError()), QStringLiteral("(read-only outside transactions)"), {});
        if (escapes && !q.exec(QStringLiteral("SET standard_conforming_strings TO on")))
            log::dbError(driverErrorText(q.lastError()), QStringLiteral("(reading of strings)"), {});
    }
    const QString statement = (sql.isEmpty() ? m_lastSent : sql).simplified().left(200);
    if (writable)
        refuseUncheckedWrite(statement, m_depth == 0);
    const DbError e(settingChangedText(), statement, QLatin1String(kControlRefusedCode));
    log::dbRefusal(e, QStringLiteral("a statement changed how the server reads strings; set back"));
    throw e;
}

QString Database::controlRefusedText()
{
    return QStringLiteral("刚才的作业发出了只能由数据库层自己执行的语句（事务控制、连接设置或附加数据库文件），"
                          "该语句没有执行，作业没有保存。");
}

QString Database::settingChangedText()
{
    return QStringLiteral("刚才的作业改变了只能由数据库层设定的连接设置，设置已恢复，作业没有保存。");
}

QString Database::sequenceMovedText()
{
    return QStringLiteral("刚才的作业未经权限检查就改变了数据库的序号，序号的改变无法撤销；作业的其它部分已撤销，没有保存。");
}

void Database::refuseStatement(const QString &sql, Sending sending)
{
    if (m_ownStatement || !s_writeChecksRequired)
        return;
    refuseStatement(sql, statementVerdict(sql, isSqlite(), sending));
}

void Database::refuseStatement(const QString &sql, const StatementVerdict &verdict)
{
    if (m_ownStatement || !s_writeChecksRequired)
        return;
    const bool forUser = !m_workingUser.userNo.trimmed().isEmpty();
    // DO and CALL may end the transaction and begin another inside
    // themselves, a session's lock and another session's end outlive the
    // transaction, a large object lies outside every table's rights: on a
    // connection that acts for a user only the layer sends them.
    QString blocked;
    if (forUser && (verdict.serverCode == QLatin1String("DO") || verdict.serverCode == QLatin1String("CALL")))
        blocked = verdict.serverCode;
    else if (forUser)
        blocked = verdict.userRefused;
    if (!verdict.control.isEmpty() || !blocked.isEmpty()) {
        const DbError e(controlRefusedText(), sql.simplified().left(200), QLatin1String(kControlRefusedCode));
        log::dbRefusal(e, QStringLiteral("a statement the database layer alone sends: ") +
                              (verdict.control.isEmpty()
                                   ? blocked + QStringLiteral(" on a connection that acts for a user")
                                   : verdict.control));
        throw e;
    }
    if (verdict.drawsNumber && m_depth > 0)
        m_drewNumber = true;
    if (verdict.lasting.isEmpty() && verdict.serverCode.isEmpty())
        return;
    // Only where the check would look at the transaction's writes.
    if (m_depth > 0 ? !writesWatched() : !forUser)
        return;
    refuseUncheckedWrite(sql.simplified().left(200), false,
                         !verdict.lasting.isEmpty()
                             ? QStringLiteral("%1 is kept by the server even when the transaction is rolled back, "
                                              "or runs a text as a statement; refused before it ran")
                                   .arg(verdict.lasting)
                             : QStringLiteral("%1 makes code the server would run; refused before it ran")
                                   .arg(verdict.serverCode));
}

QSqlQuery Database::execOwn(const QString &sql, const Params &params)
{
    if (m_depth > 0 ? !writesExempt() : !m_workingUser.userNo.trimmed().isEmpty())
        throw std::logic_error("the layer's own statements are sent for work that needs no right");
    const OwnStatement own(m_ownStatement);
    return exec(sql, params);
}

void Database::checkValues(const QString &sql, const Params &params) const
{
    for (const auto &p : params) {
        if (p.second.typeId() != QMetaType::QString)
            continue;
        const QString text = p.second.toString();
        // PostgreSQL keeps no NUL in a text, and SQLite would cut the text
        // there: refused before the server words it (with the value).
        if (text.contains(QChar(0)))
            throw DbError(QStringLiteral("文字中含有无法保存的控制字符（NUL），请删除后再试。"), sql, QStringLiteral("22021"));
        // Half of a surrogate pair names no character: SQLite would take
        // the next character into it, PostgreSQL would store '?'.
        if (!text.isValidUtf16())
            throw DbError(QStringLiteral("文字中含有无法保存的残缺字符，请删除后再试。"), sql, QStringLiteral("22021"));
        // SQLite refuses a LIKE pattern longer than this many bytes.
        constexpr qsizetype kLikePatternBytes = 50000;
        if (isSqlite() && text.size() * 3 > kLikePatternBytes && text.toUtf8().size() > kLikePatternBytes &&
            sql.contains(QLatin1String("LIKE"), Qt::CaseInsensitive))
            throw DbError(QStringLiteral("查询关键字过长（超过%1字节），请缩短后再试。").arg(kLikePatternBytes), sql,
                          QStringLiteral("54000"));
    }
}

QSqlQuery Database::exec(const QString &statementText, const Params &params)
{
    refuseWhileWaiting();
    const QString sql = dialect::queryText(statementText, m_engine);
    checkValues(sql, params);
    // Values go with the text through the driver (q.prepare below).
    refuseStatement(sql, params.isEmpty() ? Sending::Plain : Sending::Driver);
    guardReadOnlyDefault(m_lastSent);
    if (isPostgres() && !m_ownStatement)
        m_lastSent = sql;
    noteStatement(sql);
    if (m_lost) {
        // The transaction went with the connection: nothing of it runs
        // until the caller has rolled it back.
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    flushPending();
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    // Every failed statement is logged here, where it fails, with the
    // statement but without its values.
    auto fail = [&] {
        const QString reason = driverErrorText(q.lastError());
        log::dbError(reason, sql, params);
        return DbError(reason, sql, errorCodeOf(q.lastError()));
    };
    bool ok = false;
    bool sent = true;  // false: it failed before the server could run it
    m_noAnswerMs = 0;
    const bool lookAtWrite = isSqlite() && writesWatched();
    const qint64 changesBefore = lookAtWrite ? sqliteChanges() : 0;
    m_runningSql = &sql;
    auto notRunning = qScopeGuard([this] { m_runningSql = nullptr; });
    // 取消 was asked for the statement before this one on the connection.
    const bool afterCancel = m_cancelSentBefore;
    m_cancelSentBefore = false;
    m_autocommitRefused = false;
    AnswerWatch::Outcome watched;
    {
        const WaitingAside waiting(*this);
        AnswerWatch::run(answerSocket(), currentAnswerBound(), [&] {
            if (params.isEmpty()) {
                ok = q.exec(sql);
            } else {
                ok = sent = q.prepare(sql);
                if (sent) {
                    for (const auto &p : params) {
                        const QString ph = p.first.startsWith(QLatin1Char(':')) ? p.first : QLatin1Char(':') + p.first;
                        q.bindValue(ph, p.second);
                    }
                    const LeadingMarksKept marks(q, isSqlite());
                    ok = q.exec();
                }
            }
        }, watched);
        if (!ok && sent && !params.isEmpty() && isPostgres() && m_depth > 0)
            m_failedStatements.append(q);
        if (watched.fired)
            m_noAnswerMs = currentAnswerBound();
    }
    m_runningSql = nullptr;
    if (!ok && connectionBroke(q.lastError())) {
        log::dbError(driverErrorText(q.lastError()), sql, params);
        q = QSqlQuery();
        m_lost = true;
        m_failedStatements.clear();
        // A server that did not answer is not asked again at once.
        if (m_depth == 0 && isRepeatable(sql) && !m_reconnecting && m_noAnswerMs == 0) {
            // Nothing was changed: the statement runs again on a new
            // connection when the server is back (once).
            reconnect();
            m_reconnecting = true;
            try {
                QSqlQuery again = exec(sql, params);
                m_reconnecting = false;
                return again;
            } catch (...) {
                m_reconnecting = false;
                throw;
            }
        }
        throw lostError(sql, sent && (isCommit(sql) || (m_depth == 0 && !isRepeatable(sql))));
    }
    m_runningSql = nullptr;
    if (!ok && watched.cancelled && q.lastError().nativeErrorCode() == QLatin1String("57014")) {
        log::dbError(driverErrorText(q.lastError()), sql, params);
        noteCancelAsked(true, sql, false);
        throw cancelledError(sql);
    }
    // Stopped though nobody asked, right after 取消 was asked for the
    // statement before: the server took that 取消 (the statement answered
    // as the question to stop it went out) only when this one came. A read
    // outside a transaction runs again, once.
    if (!ok && afterCancel && !watched.cancelled && q.lastError().nativeErrorCode() == QLatin1String("57014") &&
        m_depth == 0 && isRepeatable(sql) && !m_reconnecting && !m_lateCancelRetry) {
        log::dbError(driverErrorText(q.lastError()), sql, params);
        q = QSqlQuery();
        m_lateCancelRetry = true;
        const auto retried = qScopeGuard([this] { m_lateCancelRetry = false; });
        return exec(sql, params);
    }
    if (!ok && refusedOutsideTransaction(q.lastError()))
        refuseUncheckedWrite(sql.simplified().left(200), true);
    if (!ok)
        throw fail();
    if (lookAtWrite)
        noteSqliteStatement(sql, q.result() ? q.result()->handle() : QVariant(), changesBefore);
    noteCancelAsked(watched.cancelled, sql);
    guardReadOnlyDefault(sql);
    return q;
}

void Database::noteCancelAsked(bool watchedCancel, const QString &sql, bool throwHere)
{
    if (watchedCancel)
        m_cancelSentBefore = true;
    if (!watchedCancel || m_undoing)
        return;
    // A statement of a stopped work (a check before its transaction too):
    // the work goes no further, whatever the statement answered.
    if (m_depth == 0) {
        if (throwHere && CancellableWork::currentStopping()) {
            log::dbError(QStringLiteral("answered after 取消 was asked: the work goes no further"), sql);
            throw cancelledError(sql);
        }
        return;
    }
    m_cancelAsked = true;
    if (throwHere) {
        log::dbError(QStringLiteral("answered after 取消 was asked: the transaction goes no further"), sql);
        throw cancelledError(sql);
    }
}

bool Database::connectionBroke(const QSqlError &error)
{
    // An embedded file has no connection to lose.
    if (!isPostgres())
        return false;
    // The server ends the session (it stops or restarts: 57P01, 57P02), or
    // names a broken connection (class 08).
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")))
        return true;
    // libpq's own state of the driver's connection.
    const QSqlDatabase d = handle();
    if (!d.isOpen() || !d.driver())
        return true;
    PGconn *c = static_cast<PGconn *>(pgHandle());
    if (!c || PQstatus(c) != CONNECTION_OK)
        return true;
    // Every error of the server has its code: one without came from the
    // client side, and a statement that cannot change anything tells
    // whether the connection still works.
    if (!code.isEmpty())
        return false;
    QSqlQuery probe(d);
    bool answered;
    {
        const AnswerWatch watch(PQsocket(c), currentAnswerBound());
        answered = probe.exec(QStringLiteral("SELECT 1"));
    }
    if (answered)
        return false;
    return probe.lastError().nativeErrorCode().isEmpty() ||
           probe.lastError().nativeErrorCode().startsWith(QLatin1String("08")) ||
           probe.lastError().nativeErrorCode().startsWith(QLatin1String("57P0"));
}

QSqlDatabase Database::qdb() const
{
    refuseWhileWaiting();
    const_cast<Database *>(this)->flushPending();
    return handle();
}

void *Database::pgConnection()
{
    refuseWhileWaiting();
    flushPending();
    return pgHandle();
}

void *Database::pgHandle() const
{
    const QSqlDatabase d = handle();
    if (!isPostgres() || !d.isOpen() || !d.driver())
        return nullptr;
    // The driver names the type by libpq's struct (pg_conn *) or its typedef.
    const QVariant h = d.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<void *const *>(h.constData());
}

void *Database::sqliteConnection() const
{
    const QSqlDatabase d = handle();
    if (!isSqlite() || !d.isOpen() || !d.driver())
        return nullptr;
    const QVariant h = d.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void *const *>(h.constData());
}

SqliteStatements *Database::sqliteStatements()
{
    auto *connection = static_cast<sqlite3 *>(sqliteConnection());
    if (!connection) {
        m_sqliteStatements.reset();
        return nullptr;
    }
    if (!m_sqliteStatements || m_sqliteStatements->connection() != connection)
        m_sqliteStatements = std::make_unique<SqliteStatements>(connection);
    return m_sqliteStatements.get();
}

DbError Database::lostError(const QString &sql, bool outcomeUnknown) const
{
    // The connection of a work the user stopped broke (or was cut while
    // its statement was being stopped): the work ends as stopped, and is
    // never resumed on a new connection. Nothing of it was stored unless
    // its commit had been sent (the commit cannot be stopped).
    if (!outcomeUnknown && CancellableWork::currentStopping())
        return DbError::cancelled(sql);
    // A statement under a longer bound is cut at the usual one when its
    // server answers nothing: the message names the usual one.
    const int usual = answerBound();
    return DbError::connectionLost(sql, outcomeUnknown,
                                   usual > 0 && m_noAnswerMs > usual ? usual : m_noAnswerMs);
}

DbError Database::cancelledError(const QString &sql) { return DbError::cancelled(sql); }

void Database::refuseWhileWaiting() const
{
    // A window of the wait lets the program's other windows paint: what
    // they would run on this connection waits its turn.
    if (m_waitingAside)
        throw DbError(QStringLiteral("数据库正在处理上一个作业，请稍候再试。"));
}

void Database::reconnect()
{
    // A work the user stopped is never resumed on a new connection.
    if (CancellableWork::currentStopping())
        throw cancelledError(QStringLiteral("(reconnect)"));
    if (m_depth > 0)
        throw lostError(QString(), false);
    if (m_reconnecting)
        throw lostError(QString(), false);
    m_failedStatements.clear();
    // Statements prepared on the old connection are gone with it.
    m_statements.clear();
    m_sqliteStatements.reset();
    if (m_pipeline)
        m_pipeline->reset();
    m_missingLevels.clear();
    QSqlDatabase d = handle();
    AnswerWatch::forget(pgHandle());
    m_guardedConnection = nullptr;
    d.close();
    if (isPostgres())
        d.setConnectOptions(connectOptions());
    if (!d.open()) {
        log::dbError(driverErrorText(d.lastError()), QStringLiteral("(reconnect)"), {});
        m_lost = true;
        throw lostError(QString(), false);
    }
    m_lost = false;
    m_noAnswerMs = 0;
    m_cancelKey.clear();
    // Temporary tables went with the old connection.
    forgetSchemaCache();
    m_reconnecting = true;
    try {
        initConnection();
    } catch (...) {
        // Never left open half set up (or refused): the next statement
        // connects anew.
        m_reconnecting = false;
        AnswerWatch::forget(pgHandle());
        d.close();
        m_lost = true;
        throw;
    }
    m_reconnecting = false;
    // Another workstation may have restored the database while this one
    // was away.
    checkRestoreMark(QString());
}

Prepared &Database::statement(const QString &sql)
{
    refuseWhileWaiting();
    flushPending();
    // A kept statement went with a lost connection: a new one is opened
    // first (outside a transaction), which forgets them all.
    if (m_lost) {
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.insert(sql, std::make_shared<Prepared>(*this, sql));
    return **it;
}

QVariant Database::scalar(const QString &sql, const Params &params)
{
    QSqlQuery q = exec(sql, params);
    if (q.next())
        return q.value(0);
    return {};
}

void Database::execBatch(const QStringList &statements)
{
    Transaction t(*this);
    for (const QString &s : statements) {
        if (!s.trimmed().isEmpty())
            exec(s);
    }
    t.commit();
}

void Database::execScript(const QString &script)
{
    const QStringList parts = dialect::splitStatements(script);
    for (const QString &s : parts)
        exec(s);
}

void Database::begin()
{
    if (isPostgres()) {
        // BEGIN and SAVEPOINT wait for the first statement of their level
        // and go with it.
        if (m_depth == 0) {
            if (m_lost)
                reconnect();
            m_unreleased.clear();
            m_missingLevels.clear();
            pipeline().begin();
            // A transaction whose commit may have to be found again: its
            // number comes with its first round trip.
            m_xidRows.reset();
            if (m_commitChecks > 0)
                m_xidRows = pipeline().statement(QStringLiteral("SELECT txid_current()"), QVariantList{});
        } else {
            if (m_lost)
                throw lostError(QStringLiteral("SAVEPOINT kelvo_sp%1").arg(m_depth), false);
            // A queued statement belongs to the enclosing level: it goes
            // first, so that a savepoint only ever waits with what runs in it.
            if (m_pipeline && m_pipeline->hasStatements())
                flushPending(false);
            if (m_unreleased.contains(m_depth)) {
                pipeline().control(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(m_depth));
                dropUnreleasedFrom(m_depth);
            }
            pipeline().savepoint(QStringLiteral("SAVEPOINT kelvo_sp%1").arg(m_depth), m_depth);
        }
        ++m_depth;
        if (m_depth == 1)
            beganTransaction();
        return;
    }
    const OwnStatement own(m_ownStatement);
    if (m_depth == 0) {
        m_unreleased.clear();
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Another program restored the file since this connection last
        // looked: nothing is written on the data of before.
        if (const qint64 version = sqliteDataVersion(); version != m_dataVersion) {
            try {
                checkRestoreMark(QStringLiteral("BEGIN IMMEDIATE"));
            } catch (const DbError &) {
                exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    } else {
        exec(QStringLiteral("SAVEPOINT kelvo_sp%1").arg(m_depth));
    }
    ++m_depth;
    if (m_depth == 1)
        beganTransaction();
}

namespace {

const QString &writesAuthorizedMark()
{
    static const QString m = QStringLiteral("db/writes-authorized");
    return m;
}

const QString &writesExemptMark()
{
    static const QString m = QStringLiteral("db/writes-exempt");
    return m;
}

// Sent with the COMMIT of a transaction that has neither a check nor an
// exemption: it fails (and the COMMIT with it) when the transaction wrote.
// Its evidence: the transaction took a transaction number (its first
// change, or a row lock, takes one) and holds what only a change takes:
//  - a lock on a table stronger than a row lock's (RowExclusiveLock, which
//    INSERT, UPDATE, DELETE, MERGE and COPY FROM take, or the stronger ones
//    of TRUNCATE and DDL; kept to the end of the transaction, also when
//    taken in a savepoint that was released), but not on a sequence (a
//    number drawn takes RowExclusiveLock there and changes no row);
//  - a lock on another object (DROP and ALTER of functions, types, ...);
//  - a row of a catalog that this transaction made, in itself or in any of
//    its savepoints (CREATE FUNCTION, CREATE SCHEMA, GRANT, COMMENT): a row
//    this session sees whose making transaction is still in progress, and
//    whose number is not below the transaction's own (its savepoints'
//    numbers come after it), is one of its own.
// A transaction that only locked rows (FOR UPDATE, FOR KEY SHARE) holds none
// of these. Locks of a savepoint rolled back went with it, as its writes did.
//
// A sequence is changed outside the transaction (setval is not undone by a
// rollback): a statement that names setval is refused before it runs, and
// a transaction none of whose statements draws a number (nextval, currval,
// lastval) and that still holds a sequence's lock (a function of the
// database's that called setval or drew a number) is refused by the same
// check, under its own words (sequenceMovedText).
QString pgWriteCheckText(bool numbersDrawn)
{
    QStringList madeRows;
    for (const char *catalog : {"pg_class", "pg_proc", "pg_namespace", "pg_type", "pg_description",
                                "pg_default_acl", "pg_largeobject_metadata", "pg_database", "pg_shdescription",
                                "pg_db_role_setting", "pg_auth_members"})
        madeRows << QStringLiteral("EXISTS (SELECT 1 FROM %1 c WHERE CAST(CAST(c.xmin AS text) AS bigint) >= x.low "
                                   "AND txid_status(x.base + CAST(CAST(c.xmin AS text) AS bigint)) = 'in progress')")
                        .arg(QLatin1String(catalog));
    const QString sequence =
        numbersDrawn ? QString()
                     : QStringLiteral("WHEN EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class q ON q.oid = l.relation "
                                      "WHERE l.pid = pg_backend_pid() AND l.granted AND l.locktype = 'relation' "
                                      "AND l.mode = 'RowExclusiveLock' AND q.relkind = 'S' AND q.relpersistence <> 't') "
                                      "THEN 'kelvo: a sequence moved without a right check' ");
    return QStringLiteral(
               "SELECT CAST(CASE WHEN x.id IS NOT NULL AND (EXISTS (SELECT 1 FROM pg_locks l WHERE l.pid = "
               "pg_backend_pid() AND l.granted AND ((l.locktype = 'relation' AND l.mode NOT IN "
               "('AccessShareLock', 'RowShareLock') AND NOT (l.mode = 'RowExclusiveLock' AND EXISTS "
               "(SELECT 1 FROM pg_class q WHERE q.oid = l.relation AND q.relkind = 'S'))) OR l.locktype = 'object')) "
               "OR %1) THEN 'kelvo: a write without a right check' %2END AS integer) "
               "FROM (SELECT txid_current_if_assigned() AS id, txid_current_if_assigned() % 4294967296 AS low, "
               "txid_current_if_assigned() - txid_current_if_assigned() % 4294967296 AS base) x")
        .arg(madeRows.join(QStringLiteral(" OR ")), sequence);
}

const QString &pgWriteCheckSql(bool numbersDrawn)
{
    static const QString drawn = pgWriteCheckText(true);
    static const QString none = pgWriteCheckText(false);
    return numbersDrawn ? drawn : none;
}

bool isPgWriteCheck(const QString &sql) { return sql == pgWriteCheckSql(true) || sql == pgWriteCheckSql(false); }

// For the log only, where the server found that a transaction wrote: the
// statement that reads most like a write (the evidence itself is the
// server's, not this guess).
bool readsLikeAWrite(const QString &sql)
{
    static const QRegularExpression comments(QStringLiteral("(--[^\\n]*\\n?|/\\*.*?\\*/)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString text = QString(sql).remove(comments).trimmed();
    static const QRegularExpression write(
        QStringLiteral("^\\(*\\s*(INSERT|UPDATE|DELETE|REPLACE|MERGE|TRUNCATE|ALTER|GRANT|REVOKE|COPY|CREATE|DROP|DO|"
                       "CALL|PRAGMA\\s+\\w+(\\.\\w+)?\\s*=)\\b|^\\s*WITH\\b.*\\b(INSERT|UPDATE|DELETE)\\b|"
                       "^\\s*SELECT\\b.*\\bINTO\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return write.match(text).hasMatch();
}

}  // namespace

void Database::beganTransaction()
{
    m_firstWrite.clear();
    m_firstUnsure.clear();
    m_watchedSql.clear();
    m_drewNumber = false;
    m_exemptWhy.clear();
    m_changesAtBegin = isSqlite() ? sqliteChanges() : 0;
    m_schemaAtBegin = isSqlite() && s_writeChecksRequired ? sqliteSchemaVersion() : 0;
    if (testSeedHolds(*this)) {
        exemptAsSeed();
    } else if (m_nextExempt) {
        exemptWrites(*m_nextExempt);
        m_nextExempt.reset();
    }
}

void Database::setWriteChecksRequired(bool required) { s_writeChecksRequired = required; }

bool Database::writeChecksRequired() { return s_writeChecksRequired; }

void Database::setWriteCheckFailsLoudly(bool loudly) { s_writeCheckFailsLoudly = loudly; }

bool Database::writeCheckFailsLoudly() { return s_writeCheckFailsLoudly; }

QString Database::uncheckedWriteText()
{
    return QStringLiteral("刚才的作业未经权限检查就写入了数据，已全部撤销，没有保存。");
}

const char *Database::noRightNeededName(NoRightNeeded why)
{
    switch (why) {
    case NoRightNeeded::Login:
        return "login";
    case NoRightNeeded::SchemaUpgrade:
        return "schema upgrade";
    case NoRightNeeded::Restore:
        return "restore";
    }
    return "";
}

Database::UncheckedWrites::UncheckedWrites(Database &db, NoRightNeeded why) : m_db(db), m_why(why)
{
    if (m_db.m_depth > 0) {
        m_db.exemptWrites(why);
    } else {
        m_db.m_nextExempt = why;
        m_armed = true;
    }
}

Database::UncheckedWrites::~UncheckedWrites()
{
    // Not taken by a transaction: it holds for no later one.
    if (m_armed && m_db.m_nextExempt == m_why)
        m_db.m_nextExempt.reset();
}

void Database::exemptWrites(NoRightNeeded why)
{
    if (m_depth <= 0)
        throw std::logic_error("an exemption from the right check is made for a transaction");
    if (!m_marks.contains(writesExemptMark()))
        m_marks.insert(writesExemptMark(), m_depth);
    if (m_exemptWhy.isEmpty())
        m_exemptWhy = QLatin1String(noRightNeededName(why));
}

// The program's own: no seed ever holds. A test program links the test
// support's definition in its place.
__attribute__((weak)) bool testSeedHolds(const Database &) { return false; }

void Database::exemptAsSeed()
{
    if (m_depth <= 0)
        return;
    if (!m_marks.contains(writesExemptMark()))
        m_marks.insert(writesExemptMark(), m_depth);
    if (m_exemptWhy.isEmpty())
        m_exemptWhy = QStringLiteral("test seed");
}

bool Database::writesExempt() const { return transactionMarked(writesExemptMark()); }

void Database::authorizeWrites()
{
    if (m_depth > 0 && !m_marks.contains(writesAuthorizedMark()))
        m_marks.insert(writesAuthorizedMark(), m_depth);
}

bool Database::writesAuthorized() const { return transactionMarked(writesAuthorizedMark()); }

bool Database::writesWatched() const
{
    return s_writeChecksRequired && m_depth > 0 && !writesAuthorized() && !writesExempt();
}

void Database::noteStatement(const QString &sql)
{
    constexpr int kKept = 64;
    if (isPostgres() && m_watchedSql.size() < kKept && writesWatched())
        m_watchedSql.append(sql);
}

qint64 Database::sqliteChanges() const
{
    auto *s = static_cast<sqlite3 *>(sqliteConnection());
    return s ? sqlite3_total_changes64(s) : 0;
}

qint64 Database::sqliteSchemaVersion() const
{
    auto *s = static_cast<sqlite3 *>(sqliteConnection());
    sqlite3_stmt *st = nullptr;
    if (!s || sqlite3_prepare_v2(s, "PRAGMA main.schema_version", -1, &st, nullptr) != SQLITE_OK)
        return 0;
    const qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

void Database::noteSqliteStatement(const QString &sql, const QVariant &handle, qint64 before)
{
    // For the log only: the evidence is the change counter and the
    // schema's version at the commit.
    if (!m_firstWrite.isEmpty())
        return;
    if (sqliteChanges() != before) {
        m_firstWrite = sql.simplified().left(200);
        return;
    }
    if (m_firstUnsure.isEmpty() && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0) {
        auto *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
        if (stmt && !sqlite3_stmt_readonly(stmt))
            m_firstUnsure = sql.simplified().left(200);
    }
}

void Database::setAutocommitWritesAllowed(bool allowed) { s_autocommitAllowed = allowed; }

bool Database::autocommitWritesAllowed() { return s_autocommitAllowed; }

void Database::setAutocommitWriteObserver(void (*observer)(const QString &)) { s_autocommitObserver = observer; }

bool Database::autocommitWatched() const
{
    return s_writeChecksRequired && m_depth == 0 && !m_ownStatement && !m_workingUser.userNo.trimmed().isEmpty();
}

int Database::sqliteCommitHook(void *database)
{
    auto *db = static_cast<Database *>(database);
    // The layer's own COMMIT: the commit itself looked at the transaction.
    if (db->m_depth > 0 || db->m_ownStatement || !s_writeChecksRequired)
        return 0;
    auto *s = static_cast<sqlite3 *>(db->sqliteConnection());
    // Only the connection's temporary tables were written: no file of the
    // database was (the main one, or one attached by the layer).
    bool wrote = false;
    if (s) {
        for (int i = 0; const char *schema = sqlite3_db_name(s, i); ++i)
            if (i != 1 && sqlite3_txn_state(s, schema) == SQLITE_TXN_WRITE)
                wrote = true;
    }
    if (!wrote)
        return 0;
    const QString sql = db->m_runningSql ? db->m_runningSql->simplified().left(200) : QStringLiteral("(a kept statement)");
    if (s_autocommitAllowed) {
        if (s_autocommitObserver)
            s_autocommitObserver(sql);
        return 0;
    }
    if (!db->autocommitWatched())
        return 0;
    // A statement outside a transaction wrote the database file: undone.
    db->m_autocommitRefused = true;
    return 1;
}

bool Database::refusedOutsideTransaction(const QSqlError &error)
{
    if (m_depth > 0)
        return false;
    if (isSqlite()) {
        const bool refused = m_autocommitRefused;
        m_autocommitRefused = false;
        return refused;
    }
    // The session is read-only outside transactions: the server refused a write.
    return m_readOnlyOutside == 1 && error.nativeErrorCode() == QLatin1String("25006");
}

QString Database::firstWritingStatement() const
{
    if (!m_firstWrite.isEmpty())
        return m_firstWrite;
    if (isSqlite())
        return m_firstUnsure.isEmpty() ? QStringLiteral("(rows changed past the database layer's statements)")
                                       : m_firstUnsure;
    for (const QString &sql : m_watchedSql)
        if (readsLikeAWrite(sql))
            return sql.simplified().left(200);
    return m_watchedSql.isEmpty() ? QStringLiteral("(no statement known)")
                                  : QStringLiteral("(one of %1 statements, the first:) %2")
                                        .arg(m_watchedSql.size())
                                        .arg(m_watchedSql.first().simplified().left(200));
}

void Database::refuseUncheckedWrite(const QString &statement, bool rolledBack, const QString &detail)
{
    const DbError e(uncheckedWriteText(), statement, QLatin1String(kUncheckedWriteCode));
    log::dbRefusal(e, QStringLiteral("a transaction wrote without a right check of the user it acts for: %1")
                          .arg(!detail.isEmpty() ? detail
                               : rolledBack      ? QStringLiteral("rolled back, nothing stored")
                                                 : QStringLiteral("not stored")));
    if (s_writeCheckFailsLoudly)
        throw std::logic_error(
            ("a transaction wrote without a right check of the user it acts for: " + statement).toStdString());
    throw e;
}

int Database::sqliteAuthorizer(void *database, int action, const char *, const char *, const char *, const char *)
{
    auto *db = static_cast<Database *>(database);
    if (db->m_ownStatement || !s_writeChecksRequired)
        return SQLITE_OK;
    // What the layer alone does (the text was refused before already; this
    // holds whatever the words).
    switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

void Database::attachFile(const QString &file, const QString &schema)
{
    if (!isSqlite())
        throw DbError(QStringLiteral("only an embedded database attaches files"));
    if (!m_workingUser.userNo.trimmed().isEmpty())
        throw DbError(controlRefusedText(), QStringLiteral("ATTACH DATABASE"), QLatin1String(kControlRefusedCode));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(schema).hasMatch())
        throw DbError(QStringLiteral("not a schema name: ") + schema);
    const OwnStatement own(m_ownStatement);
    exec(QStringLiteral("ATTACH DATABASE :f AS ") + schema, {{QStringLiteral("f"), file}});
}

void Database::detachFile(const QString &schema)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(schema).hasMatch())
        throw DbError(QStringLiteral("not a schema name: ") + schema);
    const OwnStatement own(m_ownStatement);
    // The layer's own tidying up, which a stopped work still does.
    const CancellableWork::Uncancellable tidying(rollbackRunsWhy());
    exec(QStringLiteral("DETACH DATABASE ") + schema);
}

namespace {
bool isLayerMark(const QString &mark) { return mark.startsWith(QLatin1String("db/")); }
}  // namespace

void Database::markTransaction(const QString &mark)
{
    if (isLayerMark(mark))
        throw std::logic_error("the database layer's own marks are set by the layer");
    if (m_depth > 0 && !m_marks.contains(mark))
        m_marks.insert(mark, m_depth);
}

void Database::unmarkTransaction(const QString &mark)
{
    if (isLayerMark(mark))
        throw std::logic_error("the database layer's own marks are taken by the layer");
    m_marks.remove(mark);
}

void Database::dropMarksAbove(int level)
{
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        if (it.value() > level)
            it = m_marks.erase(it);
        else
            ++it;
    }
}

void Database::dropUnreleasedFrom(int level)
{
    m_unreleased.erase(std::remove_if(m_unreleased.begin(), m_unreleased.end(), [level](int l) { return l >= level; }),
                       m_unreleased.end());
}

void Database::commit()
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("commit without a transaction"));
    // A lost transaction is only ever rolled back.
    if (m_lost)
        throw lostError(QStringLiteral("COMMIT"), false);
    // Nor is one the user stopped (取消 in a wait of it, or of its work).
    if (m_depth == 1 && (m_cancelAsked || CancellableWork::currentStopping())) {
        rollback();
        throw cancelledError(QStringLiteral("COMMIT"));
    }
    // A transaction whose commit may have to be found again has its number
    // before the commit is sent (its statements all queued, the number would
    // travel with the commit and be lost with its answer).
    if (m_depth == 1 && m_xidRows && !m_xidRows->isReady() && m_pipeline && !m_pipeline->isEmpty())
        flushPending(false);
    // A transaction with neither a check nor an exemption: did it write?
    bool writeCheckSent = false;
    if (m_depth == 1 && writesWatched()) {
        if (isSqlite()) {
            if (sqliteChanges() != m_changesAtBegin || sqliteSchemaVersion() != m_schemaAtBegin) {
                const QString first = firstWritingStatement();
                rollback();
                refuseUncheckedWrite(first, true);
            }
        } else if (!(m_pipeline && m_pipeline->beginWaits() && !m_pipeline->hasStatements())) {
            // Asked with the COMMIT, in its round trip: the server refuses
            // the COMMIT of a transaction that wrote.
            pipeline().statement(pgWriteCheckSql(m_drewNumber), QVariantList{});
            writeCheckSent = true;
        }
    }
    // Code placed while the session works (a trigger, an operator of the
    // schema public) runs in its transactions with the login's rights: the
    // rule of the login's rights is asked again with the COMMIT, in its
    // round trip, and refuses the COMMIT, which undoes what that code did.
    bool rightsGuardSent = false;
    if (m_depth == 1 && isPostgres() && !m_keepLoginRights &&
        !(m_pipeline && m_pipeline->beginWaits() && !m_pipeline->hasStatements())) {
        auto *c = static_cast<PGconn *>(pgHandle());
        pipeline().statement(loginRightsGuardSql(c ? PQserverVersion(c) : 0), QVariantList{});
        rightsGuardSent = true;
    }
    --m_depth;
    // A released level's marks belong to the enclosing one.
    for (auto it = m_marks.begin(); it != m_marks.end(); ++it)
        it.value() = std::min(it.value(), m_depth);
    if (m_depth == 0) {
        m_marks.clear();
        m_unreleased.clear();
        m_missingLevels.clear();
        m_cancelAsked = false;
        // The commit's send is the work's point of no return: from here on
        // 取消 is refused (the wait shows why), and a commit whose answer is
        // lost is found out, never taken for stopped.
        const CancellableWork::Uncancellable storing(commitSentWhy());
        try {
            const OwnStatement own(m_ownStatement);
            if (m_pipeline && !m_pipeline->isEmpty())
                commitPending();
            else
                exec(QStringLiteral("COMMIT"));
        } catch (const DbError &e) {
            if (e.isOutcomeUnknown())
                noteLostCommit();
            m_xidRows.reset();
            if (rightsGuardSent && isLoginRightsGuard(e.sql()) && e.code() == QLatin1String("22P02")) {
                m_watchedSql.clear();
                refuseExcessLoginRights();
                // Taken away again meanwhile: the transaction is rolled
                // back all the same.
                const DbError refused(QStringLiteral("数据库【%1】中的权限在保存时发生了变化：数据库用户的权限超出了程序的所有者，"
                                                     "或有其他角色可以放置本系统会执行的代码，所以这次保存没有进行。")
                                          .arg(m_databaseName),
                                      {}, QLatin1String(DbError::kLoginRightsCode));
                log::dbRefusal(refused, QStringLiteral("the rights changed while the transaction ran"));
                throw refused;
            }
            // The server found the write: the transaction was rolled back.
            if (writeCheckSent && isPgWriteCheck(e.sql()) && e.code() == QLatin1String("22P02")) {
                const QString first = firstWritingStatement();
                m_watchedSql.clear();
                if (e.message().contains(QLatin1String("a sequence moved"))) {
                    const DbError moved(sequenceMovedText(), first, QLatin1String(kUncheckedWriteCode));
                    log::dbRefusal(moved, QStringLiteral("a sequence moved in a transaction that drew no number, "
                                                         "without a right check (not undone by the rollback)"));
                    if (s_writeCheckFailsLoudly)
                        throw std::logic_error(("a sequence moved without a right check: " + first).toStdString());
                    throw moved;
                }
                refuseUncheckedWrite(first, true);
            }
            throw;
        }
        m_watchedSql.clear();
        m_xidRows.reset();
        m_failedStatements.clear();
    } else if (m_pipeline && m_pipeline->dropTrailingSavepoint(m_depth)) {
        // Nothing ran in the savepoint: it never reaches the server.
    } else if (isPostgres()) {
        // On the server the savepoint stays until the enclosing transaction
        // or savepoint ends, or this level begins one again: a round trip
        // less while a posting still holds its rows. Releasing it changes
        // nothing but the savepoint's name (its work joins the enclosing
        // level either way), and a rollback to an enclosing level undoes
        // it as it would undo the released one.
        m_unreleased.append(m_depth);
    } else {
        const OwnStatement own(m_ownStatement);
        exec(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(m_depth));
    }
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    // Undoing a stopped work is what may still be sent for it.
    const CancellableWork::Uncancellable undoing(rollbackRunsWhy());
    const bool undoingWas = m_undoing;
    m_undoing = true;
    const auto undone = qScopeGuard([this, undoingWas] { m_undoing = undoingWas; });
    --m_depth;
    if (m_depth == 0)
        m_cancelAsked = false;
    // Savepoints left open after this level go with it.
    dropUnreleasedFrom(m_depth);
    dropMarksAbove(m_depth);
    if (m_depth == 0) {
        m_firstWrite.clear();
        m_firstUnsure.clear();
        m_watchedSql.clear();
    }
    // The server rolled the transaction back when the connection broke.
    if (m_lost) {
        if (m_pipeline)
            m_pipeline->clear();
        return;
    }
    if (m_depth == 0) {
        m_missingLevels.clear();
        if (m_pipeline && !m_pipeline->isEmpty()) {
            // What waits is undone before it runs; with the BEGIN still
            // waiting nothing of the transaction reached the server.
            const bool nothingSent = m_pipeline->beginWaits();
            m_pipeline->clear();
            if (nothingSent) {
                m_failedStatements.clear();
                return;
            }
        }
        m_xidRows.reset();
        QSqlQuery q(handle());
        bool rolledBack;
        {
            const OwnStatement own(m_ownStatement);
            AnswerWatch watch(answerSocket(), currentAnswerBound());
            rolledBack = q.exec(QStringLiteral("ROLLBACK"));
        }
        if (!rolledBack) {
            // A connection that broke took the transaction with it.
            if (connectionBroke(q.lastError())) {
                m_lost = true;
                m_failedStatements.clear();
                return;
            }
            throw DbError(driverErrorText(q.lastError()), QStringLiteral("ROLLBACK"));
        }
    } else if (isPostgres()) {
        const int level = m_depth;
        // A savepoint that never reached the server (the round trip
        // failed before it) has nothing to undo there.
        if (m_missingLevels.removeAll(level) > 0) {
            if (m_pipeline)
                m_pipeline->dropFromSavepoint(level);
            return;
        }
        // Still waiting: it and what waits after it are dropped.
        if (m_pipeline && m_pipeline->dropFromSavepoint(level))
            return;
        // What waits came after the savepoint and is undone with it.
        if (m_pipeline)
            m_pipeline->clear();
        pipeline().control(QStringLiteral("ROLLBACK TO SAVEPOINT kelvo_sp%1").arg(level));
        pipeline().control(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(level));
        flushPending(false);
    } else {
        const OwnStatement own(m_ownStatement);
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT kelvo_sp%1").arg(m_depth));
        exec(QStringLiteral("RELEASE SAVEPOINT kelvo_sp%1").arg(m_depth));
    }
    // The transaction can run statements again: free the failed ones.
    m_failedStatements.clear();
}

void Database::rolledBackPastDriver(bool lost)
{
    m_depth = 0;
    m_cancelAsked = false;
    m_firstWrite.clear();
    m_firstUnsure.clear();
    m_watchedSql.clear();
    dropUnreleasedFrom(0);
    dropMarksAbove(0);
    m_missingLevels.clear();
    if (m_pipeline)
        m_pipeline->clear();
    m_xidRows.reset();
    if (lost)
        markConnectionLost();
}

PgPipeline &Database::pipeline()
{
    if (!m_pipeline)
        m_pipeline = std::make_unique<PgPipeline>();
    return *m_pipeline;
}

void Database::flushPending(bool mayReconnect)
{
    refuseWhileWaiting();
    applyBusinessDate();
    if (!m_pipeline || m_pipeline->isEmpty())
        return;
    if (m_lost) {
        m_pipeline->clear();
        throw lostError(QString(), false);
    }
    if (!m_undoing)
        guardReadOnlyDefault(m_lastSent);
    // Only a round trip that begins the transaction may be sent again.
    std::vector<PgPipeline::Entry> again;
    if (mayReconnect && !m_reconnecting && m_pipeline->beginWaits())
        again = m_pipeline->pending();
    m_noAnswerMs = 0;
    AnswerWatch::Outcome watched;
    try {
        try {
            auto *conn = static_cast<PGconn *>(pgHandle());
            const WaitingAside waiting(*this);
            AnswerWatch::run(answerSocket(), currentAnswerBound(), [&] { m_pipeline->send(conn); }, watched);
        } catch (const PgPipeline::Failure &) {
            if (watched.fired)
                m_noAnswerMs = currentAnswerBound();
            throw;
        }
        noteCancelAsked(watched.cancelled, QStringLiteral("(queued statements)"));
        guardReadOnlyDefault(QStringLiteral("(statements sent together)"));
        return;
    } catch (const DbError &e) {
        // Refused for a stopped work before anything was sent: what waits
        // goes with it (in a transaction, its rollback drops it anyway),
        // never with a later statement.
        if (e.isCancelled()) {
            if (m_depth > 0)
                m_cancelAsked = true;
            else
                m_pipeline->clear();
        }
        throw;
    } catch (const PgPipeline::Failure &f) {
        log::dbError(f.text, f.sql);
        if (!f.lost) {
            m_missingLevels += f.skippedLevels;
            if (m_depth == 0 && m_readOnlyOutside == 1 && f.code == QLatin1String("25006"))
                refuseUncheckedWrite(f.sql.simplified().left(200), true);
            if (watched.cancelled && f.code == QLatin1String("57014")) {
                noteCancelAsked(true, f.sql, false);
                throw cancelledError(f.sql);
            }
            throw DbError(f.text, f.sql, f.code);
        }
        markConnectionLost();
        // Sent again only when the BEGIN itself found the connection gone.
        if (again.empty() || f.at > 0)
            throw lostError(f.sql, false);
    }
    // The BEGIN found the connection broken, as exec() finds it for a
    // statement that changes nothing: the connection is opened again and
    // the round trip sent once more (not when the server did not answer).
    if (m_noAnswerMs > 0)
        throw lostError(QString(), false);
    const int depth = m_depth;
    // An exemption made for this transaction holds for it on the new connection.
    const bool exempt = writesExempt();
    m_depth = 0;
    m_marks.clear();
    try {
        reconnect();
    } catch (...) {
        m_depth = depth;
        throw;
    }
    m_depth = depth;
    if (exempt)
        m_marks.insert(writesExemptMark(), 1);
    m_pipeline->restore(std::move(again));
    flushPending(false);
}

void Database::commitPending()
{
    PgPipeline &p = *m_pipeline;
    if (p.beginWaits() && !p.hasStatements()) {
        // Nothing of the transaction reached the server.
        p.clear();
        return;
    }
    if (m_lost) {
        p.clear();
        throw lostError(QStringLiteral("COMMIT"), false);
    }
    // What waits and the COMMIT, in one round trip.
    const int count = p.size();
    m_noAnswerMs = 0;
    AnswerWatch::Outcome watched;
    try {
        try {
            auto *conn = static_cast<PGconn *>(pgHandle());
            const WaitingAside waiting(*this);
            AnswerWatch::run(answerSocket(), currentAnswerBound(), [&] { p.send(conn, QStringLiteral("COMMIT")); },
                             watched);
        } catch (const PgPipeline::Failure &) {
            if (watched.fired)
                m_noAnswerMs = currentAnswerBound();
            throw;
        }
    } catch (const PgPipeline::Failure &f) {
        // The write check's and the rights guard's refusals are logged as
        // such (see commit()).
        if (!isPgWriteCheck(f.sql) && !isLoginRightsGuard(f.sql))
            log::dbError(f.text, f.sql);
        if (f.lost) {
            markConnectionLost();
            throw lostError(f.sql, true);
        }
        if (f.at < count) {
            // A statement before the COMMIT failed and the COMMIT did not
            // run: the transaction ends here, with nothing stored.
            QSqlQuery q(handle());
            bool rolledBack;
            {
                const AnswerWatch watch(answerSocket(), currentAnswerBound());
                rolledBack = q.exec(QStringLiteral("ROLLBACK"));
            }
            if (!rolledBack && connectionBroke(q.lastError()))
                markConnectionLost();
        }
        if (watched.cancelled && f.code == QLatin1String("57014"))
            throw cancelledError(f.sql);
        throw DbError(f.text, f.sql, f.code);
    }
}

void Database::readyToQueue(const QString &sql)
{
    if (!isPostgres())
        throw DbError(QStringLiteral("a statement for PostgreSQL only"), sql);
    if (m_lost) {
        if (m_depth > 0)
            throw lostError(sql, false);
        reconnect();
    }
    // A long queue goes first: the answers of a round trip wait on the
    // connection until all of it is sent, and must never fill its buffers.
    constexpr int kMostWaiting = 32;
    if (m_pipeline && m_pipeline->size() >= kMostWaiting)
        flushPending(false);
}

std::shared_ptr<const PgRows> Database::queuePgValues(const QString &sql, const QVariantList &values)
{
    Params checked;
    for (const QVariant &v : values)
        checked.append({QString(), v});
    checkValues(sql, checked);
    refuseStatement(sql, values.isEmpty() ? Sending::Plain : Sending::Placeholders);
    noteStatement(sql);
    readyToQueue(sql);
    return pipeline().statement(sql, values);
}

std::shared_ptr<const PgRows> Database::queuePg(const QString &sql, const Params &params)
{
    checkValues(sql, params);
    refuseStatement(sql, params.isEmpty() ? Sending::Plain : Sending::Placeholders);
    noteStatement(sql);
    readyToQueue(sql);
    return pipeline().statement(sql, params);
}

std::shared_ptr<const PgRows> Database::runPgValues(const QString &sql, const QVariantList &values)
{
    std::shared_ptr<const PgRows> rows = queuePgValues(sql, values);
    flushPending();
    return rows;
}

std::shared_ptr<const PgRows> Database::runPg(const QString &sql, const Params &params)
{
    std::shared_ptr<const PgRows> rows = queuePg(sql, params);
    flushPending();
    return rows;
}

void Database::sendPending() { flushPending(); }

void Database::lockTableExclusive(const QString &table)
{
    if (m_depth <= 0)
        throw DbError(QStringLiteral("a table lock needs a transaction"));
    const QString t = canonicalTable(table);
    // SQLite: BEGIN IMMEDIATE already holds the database's write lock.
    if (isPostgres())
        exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(t));
}

QString Database::forUpdate() const { return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString(); }

QString Database::forKeyShare() const { return isPostgres() ? QStringLiteral(" FOR KEY SHARE") : QString(); }

QString Database::forShare() const { return isPostgres() ? QStringLiteral(" FOR SHARE") : QString(); }

QString Database::serverDateTime()
{
    if (isSqlite())
        return scalar(QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%S','now','localtime')")).toString();
    return scalar(QStringLiteral("SELECT to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')")).toString();
}

bool Database::hasTable(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return false;
    if (m_tableCache.isEmpty()) {
        // Read from the catalog itself: information_schema's views cost a
        // new connection several times as much.
        QSqlQuery q = exec(isSqlite()
                               ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')")
                               : QStringLiteral("SELECT c.relname FROM pg_class c "
                                                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                "WHERE n.nspname = current_schema() "
                                                "AND c.relkind IN ('r','v','m','p','f')"));
        while (q.next()) {
            const QString n = q.value(0).toString();
            m_tableCache.insert(n.toLower(), isSqlite() ? n : dialect::canonicalName(n));
        }
    }
    if (m_tableCache.contains(key))
        return true;
    // Tables created since the cache was filled (temporary tables, upgrades).
    QVariant v;
    if (isSqlite())
        // SQLite's names are the same in any case of ASCII letters.
        v = scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                  "AND name = :n COLLATE NOCASE UNION ALL SELECT name FROM sqlite_temp_master "
                                  "WHERE type = 'table' AND name = :n COLLATE NOCASE"),
                   {{QStringLiteral("n"), name.trimmed()}});
    else
        v = scalar(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relname = lower(:n) "
                                  "AND c.relkind IN ('r','v','m','p') AND pg_table_is_visible(c.oid)"),
                   {{QStringLiteral("n"), name.trimmed()}});
    if (!v.isValid())
        return false;
    m_tableCache.insert(key, isSqlite() ? v.toString() : dialect::canonicalName(v.toString()));
    return true;
}

QString Database::canonicalTable(const QString &name)
{
    if (!hasTable(name))
        throw DbError(QStringLiteral("unknown table: %1").arg(name));
    return m_tableCache.value(name.trimmed().toLower());
}

QStringList Database::columns(const QString &table)
{
    const QString t = canonicalTable(table);
    const QString key = t.toLower();
    auto it = m_columnCache.constFind(key);
    if (it != m_columnCache.constEnd())
        return *it;
    QStringList cols;
    if (isSqlite()) {
        // Table names are checked above, so the name may stand in the pragma.
        QSqlQuery q = exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(t));
        while (q.next())
            cols << q.value(1).toString();
    } else {
        QSqlQuery q = exec(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                          "WHERE c.relname = lower(:t) AND pg_table_is_visible(c.oid) "
                                          "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                           {{QStringLiteral("t"), t}});
        while (q.next())
            cols << dialect::canonicalName(q.value(0).toString());
    }
    m_columnCache.insert(key, cols);
    return cols;
}

bool Database::hasColumn(const QString &table, const QString &column)
{
    const QStringList cols = columns(table);
    for (const QString &c : cols)
        if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Database::canonicalColumn(const QString &table, const QString &column)
{
    const QStringList cols = columns(table);
    for (const QString &c : cols)
        if (c.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("unknown column: %1.%2").arg(table, column));
}

void Database::forgetSchemaCache()
{
    m_tableCache.clear();
    m_columnCache.clear();
}

namespace {
// Reads the first column of every row before anything else runs on the
// connection: a look-up inside the result loop would cost the rest of it.
QStringList readNames(QSqlQuery q, bool canonical)
{
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    if (canonical)
        for (QString &n : out)
            n = dialect::canonicalName(n);
    out.sort(Qt::CaseInsensitive);
    return out;
}

QString quoteName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString viewListQuery(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'")
                                    : QStringLiteral("SELECT table_name FROM information_schema.views "
                                                     "WHERE table_schema = current_schema()");
}
}  // namespace

QStringList Database::tableNames()
{
    if (isSqlite())
        return readNames(exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite%'")),
                         false);
    return readNames(exec(QStringLiteral("SELECT c.relname FROM pg_class c "
                                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE n.nspname = current_schema() AND c.relkind IN ('r','p')")),
                     true);
}

QStringList Database::viewNames() { return readNames(exec(viewListQuery(m_engine)), isPostgres()); }

void Database::dropAllViews()
{
    // The names come from the catalog as stored, so they are quoted as they
    // are. PostgreSQL drops the views that read a view with it.
    const QStringList stored = readNames(exec(viewListQuery(m_engine)), false);
    for (const QString &v : stored)
        exec(QStringLiteral("DROP VIEW IF EXISTS %1%2")
                 .arg(quoteName(v), isSqlite() ? QString() : QStringLiteral(" CASCADE")));
    forgetSchemaCache();
}

QString Database::fieldName(const QString &resultName) const
{
    if (isSqlite())
        return resultName;
    auto it = m_fieldNames.constFind(resultName.toLower());
    if (it != m_fieldNames.constEnd())
        return *it;
    return dialect::canonicalName(resultName);
}

void Database::registerFieldNames(const QStringList &names)
{
    for (const QString &n : names)
        m_fieldNames.insert(n.toLower(), n);
}

QString Database::ddl(const QString &neutral) const { return dialect::translateDdl(neutral, m_engine); }

void Database::createRowVersionTrigger(const QString &name)
{
    // The name stands in the statements, so it must be a plain identifier
    // that names a table of the schema with a row-version column.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QString trimmed = name.trimmed();
    QString table;
    for (const QString &t : tableNames())
        if (t.compare(trimmed, Qt::CaseInsensitive) == 0)
            table = t;
    if (table.isEmpty() || !ident.match(table).hasMatch())
        throw DbError(QStringLiteral("unknown table for a row-version trigger: %1").arg(name));
    if (!hasColumn(table, QStringLiteral("UserEditFlag")))
        throw DbError(QStringLiteral("table without a row-version column: %1").arg(table));
    if (isSqlite()) {
        exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_RowVersion AFTER UPDATE ON %1 FOR EACH ROW "
                            "WHEN NEW.UserEditFlag = OLD.UserEditFlag BEGIN "
                            "UPDATE %1 SET UserEditFlag = OLD.UserEditFlag + 1 WHERE rowid = NEW.rowid; END")
                 .arg(table));
    } else {
        exec(QStringLiteral("DROP TRIGGER IF EXISTS %1_RowVersion ON %1").arg(table));
        exec(QStringLiteral("CREATE TRIGGER %1_RowVersion BEFORE UPDATE ON %1 FOR EACH ROW "
                            "EXECUTE FUNCTION kelvo_bump_rowversion()")
                 .arg(table));
    }
}

void Database::dropTempTable(const QString &name)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ident.match(name).hasMatch())
        throw DbError(QStringLiteral("bad temporary table name: %1").arg(name));
    // Only a temporary table of this connection, as its catalog spells it,
    // ever reaches the statement.
    const QVariant found =
        isSqlite() ? scalar(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table' "
                                           "AND lower(name) = lower(:n)"),
                            {{QStringLiteral("n"), name}})
                   : scalar(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = pg_my_temp_schema() "
                                           "AND c.relkind IN ('r','p') AND c.relname = lower(:n)"),
                            {{QStringLiteral("n"), name}});
    m_tableCache.remove(name.toLower());
    m_columnCache.remove(name.toLower());
    if (!found.isValid()) {
        if (tableNames().contains(name, Qt::CaseInsensitive) || viewNames().contains(name, Qt::CaseInsensitive))
            throw DbError(QStringLiteral("not a temporary table: %1").arg(name));
        return;  // nothing to drop
    }
    exec(QStringLiteral("DROP TABLE %1.%2").arg(isSqlite() ? QStringLiteral("temp") : QStringLiteral("pg_temp"),
                                                quoteName(found.toString())));
}

void Database::noteLostCommit()
{
    m_lostCommitXid = 0;
    auto *c = static_cast<PGconn *>(pgHandle());
    m_lostCommitPid = c ? PQbackendPID(c) : 0;
    if (m_xidRows && m_xidRows->isReady() && m_xidRows->size() > 0)
        m_lostCommitXid = m_xidRows->value(0, 0).toLongLong();
    m_xidRows.reset();
}

Database::CommitOutcome Database::lostCommitOutcome()
{
    if (m_lostCommitXid == 0)
        return CommitOutcome::None;
    if (m_depth > 0)
        return CommitOutcome::Unknown;
    try {
        // "in progress": the server still holds it open (its session has
        // not noticed the cut yet, or the commit is still on its way to
        // it): asked again for a few seconds; NULL: too old to tell, never
        // for a commit of minutes ago.
        QDeadlineTimer patience(kLostCommitPatienceMs);
        for (;;) {
            const QVariant status =
                scalar(QStringLiteral("SELECT txid_status(:x)"), {{QStringLiteral("x"), m_lostCommitXid}});
            const QString s = status.toString();
            if (s == QLatin1String("committed"))
                return CommitOutcome::Stored;
            if (s == QLatin1String("aborted"))
                return CommitOutcome::NotStored;
            if (s != QLatin1String("in progress") || patience.hasExpired())
                return CommitOutcome::Unknown;
            // The session of the lost connection still holds it: it is
            // ended, so that the transaction ends one way or the other (a
            // commit already under way there is still stored) and no commit
            // on its way can reach it later.
            if (m_lostCommitPid > 0) {
                const OwnStatement own(m_ownStatement);
                scalar(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE pid = :p AND backend_xid::text = :x"),
                       {{QStringLiteral("p"), m_lostCommitPid},
                        {QStringLiteral("x"), QString::number(m_lostCommitXid & 0xffffffffLL)}});
                m_lostCommitPid = 0;
            }
            QThread::msleep(100);
        }
    } catch (const std::exception &) {
        return CommitOutcome::Unknown;
    }
}

QString Database::keyWrittenByLostCommit(const QString &table, const QString &keyColumn)
{
    if (m_lostCommitXid == 0 || !isPostgres())
        return {};
    const QString t = canonicalTable(table);
    const QString k = canonicalColumn(t, keyColumn);
    // xmin holds the transaction number without its epoch.
    const qint64 xid32 = m_lostCommitXid & 0xffffffffLL;
    return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE xmin::text = :x LIMIT 1").arg(k, t),
                  {{QStringLiteral("x"), QString::number(xid32)}})
        .toString();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

void Transaction::rollback()
{
    m_done = true;
    m_db.rollback();
}

}  // namespace kelvo::db
