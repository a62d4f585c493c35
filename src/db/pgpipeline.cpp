/*
 * Queues statements, sends the whole queue as one pipeline batch and hands the answers back by
 * position. A queued statement's caller gets a shared PgRows at once, which stays empty until
 * send() fills it. The statement's text is the key to its prepared form, which outlives a send()
 * and is forgotten in reset(). PgRows joins the results a statement brought into one run of rows
 * and converts a cell only when it is read. send() throws the first failure, and empties the queue
 * whether it throws or not.
 */
#include "db/pgpipeline.h"
#include "db/pgbinary.h"
#include "db/storedtext.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace kelvo::db {

// Takes ownership: the result is cleared with its part, so the caller must not clear it. The
// column types come from the first part and serve for all later ones.
void PgRows::take(PGresult *result)
{
    if (m_parts.empty()) {
        for (int i = 0; i < PQnfields(result); ++i)
            m_types.push_back(pgMetaType(PQftype(result, i)));
    }
    m_parts.emplace_back(result, PQclear);
    m_starts.push_back(m_size);
    m_size += PQntuples(result);
}

// Turns `row` from an index over all parts into one within the returned part. With parts of 3 and
// 2 rows the starts are 0 and 3, so row 4 becomes row 1 of the second part. An empty part shares
// its start with the next one, and taking the last match steps over it. Out of range, `row` is
// left as it was.
const PGresult *PgRows::part(int &row) const
{
    if (row < 0 || row >= m_size)
        return nullptr;
    // The last part that starts at or before the row.
    const auto at = std::upper_bound(m_starts.begin(), m_starts.end(), row) - 1;
    row -= *at;
    return m_parts[static_cast<size_t>(at - m_starts.begin())].get();
}

QVariant PgRows::value(int row, int column) const
{
    const PGresult *res = part(row);
    if (!res || column < 0 || column >= static_cast<int>(m_types.size()))
        return {};
    return pgCell(res, row, column, m_types[static_cast<size_t>(column)]);
}

// The view points into the libpq result, so it must not outlive this object. A null view means SQL
// NULL or a cell out of range; an empty string gives an empty view that is not null.
QByteArrayView PgRows::utf8(int row, int column) const
{
    const PGresult *res = part(row);
    if (!res || column < 0 || column >= static_cast<int>(m_types.size()) || PQgetisnull(res, row, column))
        return {};
    return QByteArrayView(PQgetvalue(res, row, column), PQgetlength(res, row, column));
}

double PgRows::real(int row, int column) const
{
    const QByteArrayView v = utf8(row, column);
    double d = 0;
    if (v.isNull() || !pgReal(v.data(), int(v.size()), d))
        return 0;
    return d;
}

// strtoll needs no length, since libpq ends every value with a zero byte. NULL gives 0 as well;
// isNull() tells the two apart.
qint64 PgRows::integer(int row, int column) const
{
    const QByteArrayView v = utf8(row, column);
    return v.isNull() ? 0 : qint64(std::strtoll(v.data(), nullptr, 10));
}

QString PgRows::text(int row, int column) const
{
    const QByteArrayView v = utf8(row, column);
    if (v.isNull())
        return QString();
    // An empty string stays distinct from NULL, which returned a null QString above.
    return v.isEmpty() ? QStringLiteral("") : storedText(v);
}

qint64 PgRows::tid(int row, int column) const { return pgTidNumber(utf8(row, column)); }

bool PgRows::isNull(int row, int column) const
{
    const PGresult *res = part(row);
    if (!res || column < 0 || column >= static_cast<int>(m_types.size()))
        return true;
    return PQgetisnull(res, row, column);
}

// -1 until a result has come. The count is read from the last part; a command without a count
// gives 0.
int PgRows::rowsAffected() const
{
    return m_parts.empty() ? -1 : QByteArray(PQcmdTuples(m_parts.back().get())).toInt();
}

void PgPipeline::reset()
{
    m_pending.clear();
    // Prepared statements live in the server session, so the names are worthless on a new
    // connection. m_names runs on, so no name is used twice.
    m_kept.clear();
}

bool PgPipeline::hasStatements() const
{
    for (const Entry &e : m_pending)
        if (e.kind == Entry::Statement)
            return true;
    return false;
}

// Only assigns the name and the positional text; send() prepares it on the server at first use.
// The reference points into the hash and may not survive the next insertion.
PgPipeline::Kept &PgPipeline::kept(const QString &sql)
{
    auto it = m_kept.find(sql);
    if (it == m_kept.end()) {
        Kept k;
        k.text = positionalStatement(sql, k.names).toUtf8();
        k.params = static_cast<int>(k.names.size());
        k.name = "kelvo_pq" + QByteArray::number(++m_names);
        it = m_kept.insert(sql, k);
    }
    return *it;
}

std::shared_ptr<PgRows> PgPipeline::add(const QString &sql, std::vector<PgParam> params)
{
    Entry e;
    e.kind = Entry::Statement;
    e.sql = sql;
    e.params = std::move(params);
    e.rows = std::make_shared<PgRows>();
    m_pending.push_back(std::move(e));
    return m_pending.back().rows;
}

std::shared_ptr<PgRows> PgPipeline::statement(const QString &sql, const QVariantList &values)
{
    const int n = kept(sql).params;
    std::vector<PgParam> params;
    params.reserve(static_cast<size_t>(n));
    // The statement decides the count: surplus values are ignored, missing ones go as an empty
    // QVariant.
    for (int i = 0; i < n; ++i)
        params.push_back(pgParam(i < values.size() ? values[i] : QVariant()));
    return add(sql, std::move(params));
}

std::shared_ptr<PgRows> PgPipeline::statement(const QString &sql, const QList<QPair<QString, QVariant>> &values)
{
    const QStringList &names = kept(sql).names;
    std::vector<PgParam> params;
    params.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : names) {
        QVariant v;
        for (const auto &p : values) {
            // The caller may write ":id" or "id"; the first match wins, and a name without a match
            // goes as an empty QVariant.
            if ((p.first.startsWith(QLatin1Char(':')) ? QStringView(p.first).mid(1) : QStringView(p.first)) == name) {
                v = p.second;
                break;
            }
        }
        params.push_back(pgParam(v));
    }
    return add(sql, std::move(params));
}

bool PgPipeline::dropFromSavepoint(int level)
{
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].kind == Entry::Savepoint && m_pending[i].level == level) {
            // With BEGIN, savepoint 1, a statement and savepoint 2 waiting, dropping level 1
            // leaves only BEGIN. The PgRows of dropped statements stay empty.
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i), m_pending.end());
            return true;
        }
    }
    return false;
}

bool PgPipeline::dropTrailingSavepoint(int level)
{
    if (m_pending.empty() || m_pending.back().kind != Entry::Savepoint || m_pending.back().level != level)
        return false;
    m_pending.pop_back();
    return true;
}

void PgPipeline::send(PGconn *conn, const QString &closing)
{
    std::vector<Entry> entries;
    // Emptied before anything can throw, so a failed batch is not sent again by the next call.
    entries.swap(m_pending);
    const int count = static_cast<int>(entries.size());
    Failure failure;
    bool failed = false;
    // Keeps the first failure only, as later ones follow from it. With BEGIN, savepoint 1, a
    // statement and savepoint 2, a failure at entry 2 lists level 2 as skipped: level 1 was
    // opened. The empty command's -1 counts as entry 0.
    const auto fail = [&](int at, const PGresult *res) {
        if (failed)
            return;
        failed = true;
        at = std::max(at, 0);
        failure.text = pgErrorText(conn, res, &failure.code);
        failure.sql = at < count ? entries[static_cast<size_t>(at)].sql : closing;
        failure.at = at;
        failure.lost = pgConnectionBroke(conn, failure.code);
        for (int i = at; i < count; ++i)
            if (entries[static_cast<size_t>(i)].kind == Entry::Savepoint)
                failure.skippedLevels << entries[static_cast<size_t>(i)].level;
    };
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        fail(0, nullptr);
        failure.lost = true;
        throw failure;
    }
    // A result the driver left unread (a statement it reads a row at a
    // time) ends first, as the driver ends it before its next statement.
    if (PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult *left = PQgetResult(conn))
            PQclear(left);
    // libpq refuses pipeline mode while a command is still running, hence the draining above.
    if (!PQenterPipelineMode(conn)) {
        fail(0, nullptr);
        throw failure;
    }

    // What was sent, in order: an entry's statement, or its preparation.
    struct Sent {
        int entry;
        bool prepare;
    };
    // One element for each command, since answers are matched by order alone. BEGIN and a
    // statement's first use give entries -1, 0, 1 (prepare) and 1 (execute). The closing
    // statement's entry is `count`.
    std::vector<Sent> sent;
    // `prepared` is set only when the answer arrives, so this set keeps a statement queued twice
    // in one batch from being prepared twice under the same name.
    QSet<QString> preparing;
    // libpq keeps the driver's row-at-a-time mode of its last statement for
    // the first command of a pipeline: an empty command takes it, so that
    // every statement's rows come in one result. (In a failed transaction
    // only a rollback can follow, which has no rows, and the server refuses
    // the empty command too.)
    bool ok = true;
    if (PQtransactionStatus(conn) != PQTRANS_INERROR) {
        ok = PQsendQueryParams(conn, "", 0, nullptr, nullptr, nullptr, nullptr, 0);
        sent.push_back({-1, false});
    }
    for (int i = 0; i <= count && ok; ++i) {
        if (i == count) {
            if (!closing.isEmpty()) {
                ok = PQsendQueryParams(conn, closing.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
                sent.push_back({i, false});
            }
            break;
        }
        const Entry &e = entries[static_cast<size_t>(i)];
        if (e.kind != Entry::Statement) {
            ok = PQsendQueryParams(conn, e.sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            sent.push_back({i, false});
            continue;
        }
        Kept &k = kept(e.sql);
        if (!k.prepared && !preparing.contains(e.sql)) {
            preparing.insert(e.sql);
            ok = PQsendPrepare(conn, k.name.constData(), k.text.constData(), k.params, nullptr);
            sent.push_back({i, true});
            if (!ok)
                break;
        }
        const PgParamArrays values(e.params);
        ok = PQsendQueryPrepared(conn, k.name.constData(), k.params, values.data.data(), values.lengths.data(),
                                 values.formats.data(), 0);
        sent.push_back({i, false});
    }
    if (!ok || !PQpipelineSync(conn)) {
        // A command is recorded even when sending it failed, so the last one recorded is the one
        // to blame.
        fail(sent.empty() ? 0 : sent.back().entry, nullptr);
        failure.lost = failure.lost || PQstatus(conn) != CONNECTION_OK;
        if (!failure.lost) {
            // Nothing can be read back in order: the connection is given up.
            failure.lost = true;
        }
        PQexitPipelineMode(conn);
        throw failure;
    }

    // The answers, one command after the other, each ended by a null. The
    // first command's rows may come one a result: libpq keeps the driver's
    // row-at-a-time mode of its last statement for it.
    for (const Sent &s : sent) {
        bool answered = false;
        while (PGresult *res = PQgetResult(conn)) {
            answered = true;
            const ExecStatusType status = PQresultStatus(res);
            // Null for the empty command and the closing statement, so rows of the closing
            // statement are discarded. A preparation always belongs to a queued entry.
            Entry *e = s.entry >= 0 && s.entry < count ? &entries[static_cast<size_t>(s.entry)] : nullptr;
            if (s.entry < 0) {
                // The empty command: only a failure counts (the first statement's).
                if (status != PGRES_EMPTY_QUERY && status != PGRES_COMMAND_OK && status != PGRES_PIPELINE_ABORTED)
                    fail(0, res);
            } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
                if (s.prepare) {
                    // Holds even if the transaction is rolled back later, as PostgreSQL keeps
                    // prepared statements through a rollback.
                    kept(e->sql).prepared = true;
                } else if (e && e->rows) {
                    e->rows->take(res);
                    // The rows own the result now; clearing it below would free it twice.
                    res = nullptr;
                }
            } else if (status != PGRES_PIPELINE_ABORTED) {
                fail(s.entry, res);
            }
            if (res)
                PQclear(res);
        }
        if (!answered || PQstatus(conn) != CONNECTION_OK) {
            fail(s.entry, nullptr);
            failure.lost = true;
            break;
        }
    }
    if (PQstatus(conn) == CONNECTION_OK) {
        // The end of the round trip.
        while (PGresult *res = PQgetResult(conn)) {
            const bool sync = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
            PQclear(res);
            if (sync)
                break;
        }
    }
    // libpq leaves pipeline mode only once all results are read, so this follows the loop up to
    // the sync. Throwing waits until after it, so that the driver finds the connection in its
    // normal mode.
    PQexitPipelineMode(conn);
    if (failed)
        throw failure;
}

}  // namespace kelvo::db
