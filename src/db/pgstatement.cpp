#include "db/pgstatement.h"

#include "db/pgwire.h"
#include "db/statementguard.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace kelvo::db {

namespace {

// A text as the server gets it, with the names of its parameters in order
// (a name once for each place it stands in).
struct Positional {
    QByteArray text;
    QStringList names;
};

// Each text is read once (the program sends a few hundred texts, most of
// them many times).
Positional positionalOf(const QString &sql)
{
    static QMutex mutex;
    static QHash<QString, Positional> kept;
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = kept.constFind(sql); it != kept.constEnd())
            return *it;
    }
    // Each place its own parameter, as the driver binds a name used twice:
    // the server gives each the type of its own place (a price written to
    // a NUMERIC and to a DOUBLE PRECISION column).
    Positional p;
    QString text;
    text.reserve(sql.size() + 16);
    qsizetype done = 0;
    for (const Placeholder &at : pgPlaceholders(sql)) {
        text += QStringView(sql).mid(done, at.from - done);
        p.names << at.name;
        text += QLatin1Char('$') + QString::number(p.names.size());
        done = at.from + at.length;
    }
    text += QStringView(sql).mid(done);
    p.text = text.toUtf8();
    const QMutexLocker lock(&mutex);
    // Texts made anew each time (a list of keys written out) do not pile up.
    if (kept.size() >= 4096)
        kept.clear();
    kept.insert(sql, p);
    return p;
}

QStringView bareName(const QString &name)
{
    return name.startsWith(QLatin1Char(':')) ? QStringView(name).mid(1) : QStringView(name);
}

// The server's type numbers the driver gives a field's length and
// precision from.
constexpr Oid kNumericOid = 1700;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kBitOid = 1560;
constexpr Oid kVarbitOid = 1562;
constexpr int kVarHeader = 4;

}  // namespace

PgStatementResult::PgStatementResult(const QSqlDriver *driver, PGconn *conn) : QSqlResult(driver), m_conn(conn)
{
    setForwardOnly(true);
}

PgStatementResult::~PgStatementResult() { clear(); }

void PgStatementResult::clear()
{
    if (m_res)
        PQclear(m_res);
    m_res = nullptr;
    m_rows = 0;
    m_types.clear();
}

bool PgStatementResult::run(const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    clear();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    setQuery(sql);
    const Positional text = positionalOf(sql);
    std::vector<PgParam> values;
    values.reserve(static_cast<size_t>(text.names.size()));
    for (const QString &name : text.names) {
        QVariant v;
        for (const auto &p : params) {
            if (bareName(p.first) == name) {
                v = p.second;
                break;
            }
        }
        values.push_back(pgParam(v));
    }
    const PgParamArrays arrays(values);
    // Text results: each cell is read as the driver reads its own.
    return answer(PQexecParams(m_conn, text.text.constData(), arrays.count(), nullptr, arrays.data.data(),
                               arrays.lengths.data(), arrays.formats.data(), 0));
}

bool PgStatementResult::answer(PGresult *res)
{
    m_res = res;
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        const bool select = status == PGRES_TUPLES_OK;
        m_rows = select ? PQntuples(res) : 0;
        const int columns = select ? PQnfields(res) : 0;
        m_types.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            m_types.push_back(pgMetaType(PQftype(res, c)));
        setSelect(select);
        setActive(true);
        return true;
    }
    QString code;
    QString text = pgErrorText(m_conn, res, &code);
    // A value the server could not read is named by its place among the
    // parameters: a line the driver's EXECUTE never gets (its values stand
    // in its text).
    static const QRegularExpression parameterPlace(
        QStringLiteral("\\nCONTEXT:  unnamed portal parameter \\$\\d+[^\\n]*"));
    text.remove(parameterPlace);
    setLastError(QSqlError(QStringLiteral("QPSQL: ") +
                               QCoreApplication::translate("QPSQLResult", "Unable to create query"),
                           text, QSqlError::StatementError, code));
    clear();
    return false;
}

QVariant PgStatementResult::data(int i)
{
    if (!m_res || i < 0 || i >= static_cast<int>(m_types.size()) || at() < 0 || at() >= m_rows)
        return {};
    return pgCell(m_res, at(), i, m_types[static_cast<size_t>(i)]);
}

bool PgStatementResult::isNull(int i)
{
    if (!m_res || i < 0 || i >= static_cast<int>(m_types.size()) || at() < 0 || at() >= m_rows)
        return true;
    return PQgetisnull(m_res, at(), i) != 0;
}

bool PgStatementResult::reset(const QString &sql)
{
    // Run again as a text of its own (a query given back by
    // Database::exec and then run anew).
    return run(sql, {});
}

bool PgStatementResult::fetch(int i)
{
    if (!isActive() || !isSelect() || i < 0 || i >= m_rows)
        return false;
    // Forward only, as the driver's: no row before the current one.
    if (isForwardOnly() && at() != QSql::BeforeFirstRow && i < at())
        return false;
    setAt(i);
    return true;
}

bool PgStatementResult::fetchFirst()
{
    if (isForwardOnly() && at() != QSql::BeforeFirstRow)
        return false;
    return fetch(0);
}

bool PgStatementResult::fetchLast() { return fetch(m_rows - 1); }

int PgStatementResult::size()
{
    // The driver knows no size of a forward-only query.
    return isActive() && isSelect() && !isForwardOnly() ? m_rows : -1;
}

int PgStatementResult::numRowsAffected()
{
    if (!m_res)
        return -1;
    const char *tuples = PQcmdTuples(m_res);
    return QByteArray::fromRawData(tuples, qstrlen(tuples)).toInt();
}

QSqlRecord PgStatementResult::record() const
{
    QSqlRecord info;
    if (!isActive() || !isSelect() || !m_res)
        return info;
    const int count = PQnfields(m_res);
    for (int i = 0; i < count; ++i) {
        // As the driver's forward-only query: no table names.
        QSqlField f(QString::fromUtf8(PQfname(m_res, i)), QMetaType(m_types[static_cast<size_t>(i)]));
        const Oid type = PQftype(m_res, i);
        int length = PQfsize(m_res, i);
        int precision = PQfmod(m_res, i);
        switch (type) {
        case kTimestampOid:
        case kTimestampTzOid:
            precision = 3;
            break;
        case kNumericOid:
            if (precision != -1) {
                length = precision >> 16;
                precision = (precision - kVarHeader) & 0xffff;
            }
            break;
        case kBitOid:
        case kVarbitOid:
            length = precision;
            precision = -1;
            break;
        default:
            if (length == -1 && precision >= kVarHeader) {
                length = precision - kVarHeader;
                precision = -1;
            }
        }
        f.setLength(length);
        f.setPrecision(precision);
        f.setSqlType(static_cast<int>(type));
        info.append(f);
    }
    return info;
}

QVariant PgStatementResult::lastInsertId() const
{
    if (isActive() && m_res) {
        const Oid id = PQoidValue(m_res);
        if (id != InvalidOid)
            return QVariant(id);
    }
    return {};
}

void PgStatementResult::detachFromResultSet() { clear(); }

}  // namespace kelvo::db
