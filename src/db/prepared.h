#pragma once
// A statement prepared once and run many times with new values, for the
// postings that repeat the same few statements for every document line.

#include "db/answerwatch.h"
#include "db/dblog.h"
#include "db/database.h"
#include "db/statementguard.h"
#include "db/storedtext.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

namespace kelvo::db {

class Prepared {
public:
    Prepared() = default;
    Prepared(Database &db, const QString &sql) { prepare(db, sql); }

    void prepare(Database &db, const QString &sql)
    {
        // The text is read once, here: each run looks at its verdict only.
        // The driver binds its values whenever it runs.
        m_verdict = statementVerdict(sql, db.isSqlite(), Sending::Driver);
        db.refuseStatement(sql, m_verdict);
        m_sql = sql;
        m_db = &db;
        m_query = QSqlQuery(db.qdb());
        m_query.setForwardOnly(true);
        // The server parses it now, which waits for a table another
        // workstation holds locked: the wait is a statement's.
        bool ok = false;
        AnswerWatch::Outcome watched;
        {
            const Database::WaitingAside waiting(db);
            AnswerWatch::run(db.answerSocket(), db.currentAnswerBound(), [&] { ok = m_query.prepare(sql); }, watched);
            db.m_noAnswerMs = watched.fired ? db.currentAnswerBound() : 0;
        }
        if (!ok && watched.cancelled && m_query.lastError().nativeErrorCode() == QLatin1String("57014")) {
            log::dbError(m_query.lastError().databaseText().trimmed(), m_sql);
            throw Database::cancelledError(m_sql);
        }
        if (!ok)
            throw failure();
    }
    bool isPrepared() const { return !m_sql.isEmpty(); }

    Prepared &bind(const char *name, const QVariant &value)
    {
        m_query.bindValue(QLatin1Char(':') + QLatin1String(name), value);
        return *this;
    }
    // Runs the statement with the values bound so far; throws DbError.
    QSqlQuery &exec()
    {
        // What waits on the connection goes first.
        m_db->flushPending(false);
        m_db->refuseStatement(m_sql, m_verdict);
        m_db->guardReadOnlyDefault(m_db->m_lastSent);
        if (m_db->isPostgres() && !m_db->m_ownStatement)
            m_db->m_lastSent = m_sql;
        m_db->noteStatement(m_sql);
        const bool lookAtWrite = m_db->isSqlite() && m_db->writesWatched();
        const qint64 changesBefore = lookAtWrite ? m_db->sqliteChanges() : 0;
        m_db->m_runningSql = &m_sql;
        auto notRunning = qScopeGuard([db = m_db] { db->m_runningSql = nullptr; });
        m_db->m_autocommitRefused = false;
        bool ok = false;
        AnswerWatch::Outcome watched;
        {
            const Database::WaitingAside waiting(*m_db);
            const LeadingMarksKept marks(m_query, m_db->isSqlite());
            AnswerWatch::run(m_db->answerSocket(), m_db->currentAnswerBound(), [&] { ok = m_query.exec(); }, watched);
            m_db->m_noAnswerMs = watched.fired ? m_db->currentAnswerBound() : 0;
        }
        m_db->m_runningSql = nullptr;
        if (!ok && watched.cancelled && m_query.lastError().nativeErrorCode() == QLatin1String("57014")) {
            log::dbError(m_query.lastError().databaseText().trimmed(), m_sql);
            m_db->noteCancelAsked(true, m_sql, false);
            throw Database::cancelledError(m_sql);
        }
        if (!ok && m_db->refusedOutsideTransaction(m_query.lastError()))
            m_db->refuseUncheckedWrite(m_sql.simplified().left(200), true);
        if (!ok)
            throw failure();
        if (lookAtWrite)
            m_db->noteSqliteStatement(m_sql, m_query.result() ? m_query.result()->handle() : QVariant(), changesBefore);
        m_db->noteCancelAsked(watched.cancelled, m_sql);
        m_db->guardReadOnlyDefault(m_sql);
        return m_query;
    }
    int rowsAffected() const { return m_query.numRowsAffected(); }
    QSqlQuery &query() { return m_query; }
    void finish() { m_query.finish(); }

private:
    DbError failure() const
    {
        const QSqlError e = m_query.lastError();
        QString t = e.databaseText().trimmed();
        if (t.isEmpty())
            t = e.text().trimmed();
        log::dbError(t, m_sql);
        // A connection that broke says so in the words of every lost
        // connection; the server's own words stay in the log.
        if (m_db->connectionBroke(e)) {
            m_db->markConnectionLost();
            return m_db->lostError(m_sql, false);
        }
        return DbError(t, m_sql, m_db->errorCodeOf(e));
    }
    QString m_sql;
    StatementVerdict m_verdict;
    Database *m_db = nullptr;
    QSqlQuery m_query;
};

}  // namespace kelvo::db
