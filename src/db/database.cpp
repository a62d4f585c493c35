#include "db/database.h"

#include "db/databaseshared.h"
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

// The check of writes (see Database::writeChecksRequired).
bool s_writeChecksRequired = true;
bool s_writeCheckFailsLoudly = false;
bool s_autocommitAllowed = false;
void (*s_autocommitObserver)(const QString &) = nullptr;

namespace {

QAtomicInt g_connectionCounter{0};

QString nextConnectionName() { return QStringLiteral("kelvo_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)); }

std::atomic<int> g_answerBoundMs{Database::kDefaultAnswerBoundMs};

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
    // The rule asked first as each COMMIT asks it, on the statement kept
    // for them: where it finds nothing (at nearly every connect) the server
    // has planned it once for the session, not once more for the rows.
    // Whatever else comes (a row, a failure) the rule's own statement says.
    if (c && (!m_pipeline || m_pipeline->isEmpty()) && PQtransactionStatus(c) != PQTRANS_INERROR) {
        try {
            const AnswerWatch watch(answerSocket(), currentAnswerBound());
            pipeline().statement(loginRightsGuardSql(PQserverVersion(c)), QVariantList{});
            m_pipeline->send(c);
            return;
        } catch (const PgPipeline::Failure &) {
        }
    }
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

}  // namespace kelvo::db
