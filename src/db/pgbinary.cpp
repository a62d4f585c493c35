#include "db/pgbinary.h"
#include "db/storedtext.h"
#include "db/pgwire.h"

#include "db/answerwatch.h"
#include "db/dblog.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <libpq-fe.h>

namespace kelvo::db {

namespace {

// Type numbers of the engine's built-in types (pg_type.oid; fixed).
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kTid = 27, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;
constexpr Oid kTidArray = 1010, kFloat8Array = 1022;

// The binary form of a one-dimensional array without NULLs: dimensions,
// flags, element type, length and lower bound, then each element as its
// length and bytes.
QByteArray arrayHeader(Oid element, qsizetype count, int elementSize)
{
    QByteArray a;
    a.reserve(20 + count * (4 + elementSize));
    const auto put = [&a](quint32 v) {
        const quint32 be = qToBigEndian(v);
        a.append(reinterpret_cast<const char *>(&be), 4);
    };
    put(1);
    put(0);
    put(element);
    put(quint32(count));
    put(1);
    return a;
}

template <typename T> T fromBigEndian(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return qFromBigEndian(v);
}

// A numeric in binary form: the number of base-10000 digits, the weight of
// the first (its power of 10000), the sign and the display scale, each 16
// bits, then the digits. Amounts (four decimals, fifteen digits before the
// point) are counted exactly in ten-thousandths and divided once, which
// gives the double nearest to the decimal, as the text form would; other
// numbers are read from their decimal digits. NaN and the infinities as
// the engine has them.
double numericValue(const char *p, int length)
{
    if (length < 8)
        return 0;
    const int count = fromBigEndian<qint16>(p);
    const int weight = fromBigEndian<qint16>(p + 2);
    const quint16 sign = fromBigEndian<quint16>(p + 4);
    if (sign == 0xC000)
        return std::numeric_limits<double>::quiet_NaN();
    if (sign == 0xD000)
        return std::numeric_limits<double>::infinity();
    if (sign == 0xF000)
        return -std::numeric_limits<double>::infinity();
    if (length < 8 + 2 * count)
        return 0;
    const bool negative = sign == 0x4000;
    // Ten-thousandths: the digit of weight w counts 10000^(w + 1) of them.
    if (count > 0 && weight <= 2 && weight - count + 1 >= -1) {
        qint64 units = 0;
        for (int i = 0; i < count; ++i)
            units = units * 10000 + fromBigEndian<qint16>(p + 8 + 2 * i);
        for (int w = weight - count + 1; w > -1; --w)
            units *= 10000;
        const double d = double(units) / 10000.0;
        return negative ? -d : d;
    }
    if (count == 0)
        return 0;
    QByteArray text = negative ? QByteArray("-") : QByteArray();
    for (int i = 0; i < count; ++i)
        text += QByteArray::number(fromBigEndian<qint16>(p + 8 + 2 * i)).rightJustified(i ? 4 : 1, '0');
    text += 'e' + QByteArray::number(4 * (weight - count + 1));
    return std::strtod(text.constData(), nullptr);
}

}  // namespace

void PgBinaryValues::add(PgParam value, unsigned type)
{
    m_values.push_back(std::move(value));
    m_types.push_back(type);
}

PgBinaryValues &PgBinaryValues::text(const QString &value)
{
    add(pgParam(value), 0);
    return *this;
}

namespace {

// A one-dimensional binary array of `count` elements of `size` bytes each,
// each written by `put`.
// each written by `put` into its place (the bytes laid out at once).
template <typename Put> PgParam binaryArray(unsigned elementType, qsizetype count, int size, Put put)
{
    PgParam p;
    p.binary = true;
    p.data = arrayHeader(elementType, count, size);
    const qsizetype header = p.data.size();
    p.data.resize(header + count * (4 + size));
    char *at = p.data.data() + header;
    const quint32 len = qToBigEndian(quint32(size));
    for (qsizetype i = 0; i < count; ++i) {
        std::memcpy(at, &len, 4);
        put(at + 4, i);
        at += 4 + size;
    }
    return p;
}

}  // namespace

PgBinaryValues &PgBinaryValues::float8Array(const std::vector<double> &values)
{
    add(binaryArray(kFloat8, qsizetype(values.size()), 8,
                    [&](char *out, qsizetype i) { qToBigEndian(values[size_t(i)], out); }),
        kFloat8Array);
    return *this;
}

PgBinaryValues &PgBinaryValues::tidArray(const std::vector<qint64> &values)
{
    add(binaryArray(kTid, qsizetype(values.size()), 6,
                    [&](char *out, qsizetype i) {
                        const qint64 t = values[size_t(i)];
                        qToBigEndian(quint32(t >> 16), out);
                        qToBigEndian(quint16(t & 0xffff), out + 4);
                    }),
        kTidArray);
    return *this;
}

PgBinaryRows::~PgBinaryRows() { PQclear(static_cast<PGresult *>(m_result)); }

PgBinaryRows::PgBinaryRows(PgBinaryRows &&other) noexcept : m_result(other.m_result), m_types(std::move(other.m_types))
{
    other.m_result = nullptr;
}

PgBinaryRows &PgBinaryRows::operator=(PgBinaryRows &&other) noexcept
{
    std::swap(m_result, other.m_result);
    std::swap(m_types, other.m_types);
    return *this;
}

int PgBinaryRows::rows() const { return m_result ? PQntuples(static_cast<const PGresult *>(m_result)) : 0; }

bool PgBinaryRows::isNull(int row, int column) const
{
    return PQgetisnull(static_cast<const PGresult *>(m_result), row, column);
}

double PgBinaryRows::real(int row, int column) const
{
    const PGresult *res = static_cast<const PGresult *>(m_result);
    if (PQgetisnull(res, row, column))
        return 0;
    const char *p = PQgetvalue(res, row, column);
    switch (m_types[size_t(column)]) {
    case kFloat8: {
        const quint64 bits = fromBigEndian<quint64>(p);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    case kFloat4: {
        const quint32 bits = fromBigEndian<quint32>(p);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case kNumeric:
        return numericValue(p, PQgetlength(res, row, column));
    default:
        return double(integer(row, column));
    }
}

qint64 PgBinaryRows::integer(int row, int column) const
{
    const PGresult *res = static_cast<const PGresult *>(m_result);
    if (PQgetisnull(res, row, column))
        return 0;
    const char *p = PQgetvalue(res, row, column);
    switch (m_types[size_t(column)]) {
    case kInt8:
        return fromBigEndian<qint64>(p);
    case kInt4:
        return fromBigEndian<qint32>(p);
    case kInt2:
        return fromBigEndian<qint16>(p);
    case kFloat8:
    case kFloat4:
    case kNumeric:
        return qint64(real(row, column));
    default:
        return 0;
    }
}

QByteArrayView PgBinaryRows::utf8(int row, int column) const
{
    const PGresult *res = static_cast<const PGresult *>(m_result);
    if (PQgetisnull(res, row, column))
        return {};
    // Text types (text, varchar, citext) send their bytes as they are.
    return QByteArrayView(PQgetvalue(res, row, column), PQgetlength(res, row, column));
}

QString PgBinaryRows::text(int row, int column) const
{
    const QByteArrayView v = utf8(row, column);
    if (v.isNull())
        return QString();
    return v.isEmpty() ? QStringLiteral("") : storedText(v);
}

qint64 PgBinaryRows::tid(int row, int column) const
{
    const char *p = PQgetvalue(static_cast<const PGresult *>(m_result), row, column);
    if (m_types[size_t(column)] == kTid)
        return qint64(fromBigEndian<quint32>(p)) << 16 | fromBigEndian<quint16>(p + 4);
    return pgTidNumber(utf8(row, column));
}

qint64 pgTidNumber(QByteArrayView text)
{
    const qsizetype comma = text.indexOf(',');
    if (text.size() < 5 || comma < 0)
        return 0;
    return text.sliced(1, comma - 1).toLongLong() << 16 | text.sliced(comma + 1, text.size() - comma - 2).toLongLong();
}

// Reaches the driver's connection (a friend of Database).
class PgBinary {
public:
    static PgBinaryRows run(Database &db, const QString &sql, const PgBinaryValues &values)
    {
        PGconn *conn = static_cast<PGconn *>(db.pgConnection());
        if (!conn)
            throw DbError::connectionLost(sql, false);
        const QByteArray text = sql.toUtf8();
        const PgParamArrays params(values.m_values);
        const std::vector<Oid> types(values.m_types.begin(), values.m_types.end());
        PGresult *res = nullptr;
        // As every statement of the connection: waited for under the bound,
        // and from the user interface's thread with the window of a long
        // wait, whose 取消 stops it on the server.
        AnswerWatch::Outcome watched;
        {
            const Database::WaitingAside waiting(db);
            AnswerWatch::run(PQsocket(conn), db.currentAnswerBound(), [&] {
                res = PQexecParams(conn, text.constData(), params.count(), types.data(), params.data.data(),
                                   params.lengths.data(), params.formats.data(), 1);
            }, watched);
        }
        db.m_noAnswerMs = watched.fired ? db.currentAnswerBound() : 0;
        const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            QString code;
            const QString reason = pgErrorText(conn, res, &code);
            PQclear(res);
            log::dbError(reason, sql);
            if (pgConnectionBroke(conn, code)) {
                db.markConnectionLost();
                throw db.lostError(sql, false);
            }
            if (watched.cancelled && code == QLatin1String("57014")) {
                db.noteCancelAsked(true, sql, false);
                throw Database::cancelledError(sql);
            }
            throw DbError(reason, sql, code);
        }
        if (watched.cancelled && db.m_depth > 0 && !db.m_undoing) {
            PQclear(res);
            db.noteCancelAsked(true, sql, false);
            throw Database::cancelledError(sql);
        }
        PgBinaryRows rows;
        rows.m_result = res;
        for (int c = 0; c < PQnfields(res); ++c)
            rows.m_types.push_back(PQftype(res, c));
        return rows;
    }
};

PgBinaryRows runPgBinary(Database &db, const QString &sql, const PgBinaryValues &values)
{
    return PgBinary::run(db, sql, values);
}

}  // namespace kelvo::db
