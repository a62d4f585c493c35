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
#include "db/pgstatement.h"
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
    // Values go with the text: on PostgreSQL as parameters of the text's
    // placeholders, in one round trip (PgStatementResult); on SQLite
    // through the driver (q.prepare below).
    const bool ownWire = isPostgres() && !params.isEmpty();
    refuseStatement(sql, params.isEmpty() ? Sending::Plain : ownWire ? Sending::Placeholders : Sending::Driver);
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
    // Without libpq's connection (one not open) the driver fails the
    // statement in its own words. Looked up here: the statement may wait in
    // a thread aside.
    auto *wire = ownWire ? static_cast<PGconn *>(pgHandle()) : nullptr;
    auto *wireResult = wire ? new PgStatementResult(handle().driver(), wire) : nullptr;
    QSqlQuery q = wireResult ? QSqlQuery(wireResult) : QSqlQuery(handle());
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
            } else if (wireResult) {
                sent = PQstatus(wire) == CONNECTION_OK;
                ok = wireResult->run(sql, params);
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

}  // namespace kelvo::db
