#include "db/restoreload.h"

#include "db/cancellablework.h"

#include "db/answerwatch.h"
#include "db/database.h"
#include "db/dblog.h"
#include "db/pgwire.h"

#include <QSqlQuery>

#include <libpq-fe.h>

namespace kelvo::db {

namespace {

// A value in COPY's text form: the characters that end a field or a row,
// and the escape itself, escaped; everything else as it is. Nothing else
// is read specially by the server in a field that is not \N.
void appendCopyField(QByteArray &out, const QByteArray &value)
{
    const char *p = value.constData();
    const qsizetype n = value.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char e = 0;
        switch (p[i]) {
        case '\\': e = '\\'; break;
        case '\t': e = 't'; break;
        case '\n': e = 'n'; break;
        case '\r': e = 'r'; break;
        default: continue;
        }
        out.append(p + from, i - from);
        out.append('\\');
        out.append(e);
        from = i + 1;
    }
    out.append(p + from, n - from);
}

}  // namespace

PgCopyIn::PgCopyIn(Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_sql(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QLatin1Char(','))))
{
    const QByteArray text = m_sql.toUtf8();
    watched(m_sql, [&](PGconn *conn, PGresult *&failed) {
        PGresult *res = PQexec(conn, text.constData());
        if (res && PQresultStatus(res) == PGRES_COPY_IN) {
            PQclear(res);
            m_open = true;
            return true;
        }
        failed = res;
        return false;
    });
}

PgCopyIn::~PgCopyIn()
{
    if (!m_open)
        return;
    auto *conn = static_cast<PGconn *>(m_db.pgHandle());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return;
    // The rows stop here: the server ends the COPY with an error, and the
    // connection is ready for the rollback (undoing, which a stopped work
    // still sends).
    const CancellableWork::Uncancellable undoing(QStringLiteral("正在撤销未完成的作业，请稍候"));
    try {
        AnswerWatch::Outcome outcome;
        const Database::WaitingAside waiting(m_db);
        AnswerWatch::run(PQsocket(conn), m_db.currentAnswerBound(), [&] {
            PQputCopyEnd(conn, "the rows were refused");
            while (PGresult *r = PQgetResult(conn)) {
                const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
                PQclear(r);
                if (copying)
                    break;
            }
        }, outcome);
    } catch (...) {
    }
    if (PQstatus(conn) != CONNECTION_OK)
        m_db.markConnectionLost();
}

void PgCopyIn::row(const QList<QByteArray> &fields, const QList<bool> &present)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            m_buffer.append('\t');
        if (present[i])
            appendCopyField(m_buffer, fields[i]);
        else
            m_buffer.append("\\N", 2);
    }
    m_buffer.append('\n');
}

void PgCopyIn::send()
{
    if (m_buffer.isEmpty())
        return;
    watched(m_sql, [&](PGconn *conn, PGresult *&) {
        return PQputCopyData(conn, m_buffer.constData(), int(m_buffer.size())) == 1;
    });
    m_buffer.clear();
}

void PgCopyIn::finish()
{
    send();
    watched(m_sql, [&](PGconn *conn, PGresult *&failed) {
        if (PQputCopyEnd(conn, nullptr) != 1)
            return false;
        m_open = false;
        PGresult *res = PQgetResult(conn);
        if (!res || PQresultStatus(res) != PGRES_COMMAND_OK) {
            failed = res;
            return false;
        }
        PQclear(res);
        while (PGresult *r = PQgetResult(conn))
            PQclear(r);
        return true;
    });
}

// Runs one step of the COPY as every statement of the connection runs:
// waited for under the bound, and from the user interface's thread with
// the work's window, whose 取消 stops it on the server. work returns false
// when the step failed; the server's word on it is read then.
void PgCopyIn::watched(const QString &what, const std::function<bool(PGconn *, PGresult *&)> &work)
{
    auto *conn = static_cast<PGconn *>(m_db.pgConnection());
    if (!conn)
        throw DbError::connectionLost(what, false);
    bool ok = false;
    PGresult *failed = nullptr;
    AnswerWatch::Outcome outcome;
    {
        const Database::WaitingAside waiting(m_db);
        AnswerWatch::run(PQsocket(conn), m_db.currentAnswerBound(), [&] {
            ok = work(conn, failed);
            if (!ok && PQstatus(conn) == CONNECTION_OK) {
                // The server ended the COPY (a refused row, a cancel): its
                // error is the result that waits; the rest is read away.
                if (m_open)
                    PQputCopyEnd(conn, "the rows were refused");
                m_open = false;
                while (PGresult *r = PQgetResult(conn)) {
                    const ExecStatusType status = PQresultStatus(r);
                    if (!failed && status == PGRES_FATAL_ERROR) {
                        failed = r;
                        continue;
                    }
                    PQclear(r);
                    if (status == PGRES_COPY_IN)
                        break;  // libpq still in the COPY: no more to read
                }
            }
        }, outcome);
    }
    m_db.m_noAnswerMs = outcome.fired ? m_db.currentAnswerBound() : 0;
    if (!ok) {
        m_open = false;
        QString code;
        const QString reason = pgErrorText(conn, failed, &code);
        PQclear(failed);
        log::dbError(reason, what);
        if (pgConnectionBroke(conn, code)) {
            m_db.markConnectionLost();
            throw m_db.lostError(what, false);
        }
        if (outcome.cancelled && code == QLatin1String("57014")) {
            m_db.noteCancelAsked(true, what, false);
            throw Database::cancelledError(what);
        }
        throw DbError(reason, what, code);
    }
    if (outcome.cancelled && m_db.m_depth > 0 && !m_db.m_undoing) {
        m_db.noteCancelAsked(true, what, false);
        throw Database::cancelledError(what);
    }
}

PgIndexesAside::PgIndexesAside(Database &db, const QString &table) : m_db(db)
{
    QStringList names;
    QSqlQuery q = db.exec(QStringLiteral("SELECT format('%I.%I', n.nspname, c.relname), pg_get_indexdef(i.indexrelid) "
                                         "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                                         "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                         "WHERE i.indrelid = CAST(:t AS regclass) AND NOT EXISTS "
                                         "(SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid) "
                                         "ORDER BY c.relname"),
                          {{QStringLiteral("t"), table}});
    while (q.next()) {
        names << q.value(0).toString();
        m_made << q.value(1).toString();
    }
    for (const QString &name : names)
        db.exec(QStringLiteral("DROP INDEX ") + name);
}

void PgIndexesAside::rebuild()
{
    for (const QString &statement : std::as_const(m_made))
        m_db.exec(statement);
    m_made.clear();
}

}  // namespace kelvo::db
