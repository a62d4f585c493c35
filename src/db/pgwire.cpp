/*
 * Converts values between Qt and libpq's text format and words libpq's errors. On the way out,
 * pgParam turns a QVariant into an owned byte string, and PgParamArrays lays such strings out as
 * the pointer, length and format arrays that PQexecParams takes. On the way back, pgMetaType picks
 * a Qt type from a column's type number and pgCell parses the column's cells by it, leaving
 * floating and numeric ones to pgReal. pgErrorText yields the SQLSTATE that pgConnectionBroke can
 * then judge. Nothing is kept between calls, and the connection and results passed in stay the
 * caller's to free.
 */
#include "db/pgwire.h"

#include "db/statementguard.h"
#include "db/storedtext.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kelvo::db {

namespace {

// Type numbers of the PostgreSQL types the driver converts (pg_type.oid).
enum PgType : Oid {
    PgBool = 16,
    PgBytea = 17,
    PgInt8 = 20,
    PgInt2 = 21,
    PgRegproc = 24,
    PgInt4 = 23,
    PgOid = 26,
    PgXid = 28,
    PgCid = 29,
    PgFloat4 = 700,
    PgFloat8 = 701,
    PgDate = 1082,
    PgTime = 1083,
    PgTimestamp = 1114,
    PgTimestampTz = 1184,
    PgTimeTz = 1266,
    PgNumeric = 1700,
};

// A number sent as plain decimal digits ("-123.45") of at most fifteen
// significant digits: its digits as an integer divided by a power of ten,
// both exact as doubles, so that the one rounding of the division gives the
// same double as a full conversion of the text. False for anything else
// (exponents, longer numbers, NaN), which takes the full conversion.
bool plainDecimal(const char *v, int length, double &out)
{
    // 1e22 is the last power of ten a double holds exactly, so the table cannot grow without
    // losing the single rounding.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int i = 0;
    const bool negative = length > 0 && v[0] == '-';
    if (negative)
        ++i;
    // "-123.45" leaves digits 12345, count 5 and decimals 2, and so gives -(12345 / 100). decimals
    // stays -1 until a point is seen.
    quint64 digits = 0;
    int count = 0, decimals = -1;
    for (; i < length; ++i) {
        const char ch = v[i];
        if (ch >= '0' && ch <= '9') {
            // Leading zeros are not significant: "0.00012" counts two digits. They leave digits at
            // 0, so a long run of them cannot overflow it, and the sixteenth significant digit
            // ends the loop long before 64 bits are full.
            if (digits != 0 || ch != '0')
                ++count;
            digits = digits * 10 + static_cast<quint64>(ch - '0');
            if (decimals >= 0)
                ++decimals;
            if (count > 15)
                return false;
        } else if (ch == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return false;
        }
    }
    // Turns away an empty text, a lone minus, a point with nothing after it ("12.") and more
    // decimals than the table has powers.
    if (decimals == 0 || decimals > 22 || length == (negative ? 1 : 0))
        return false;
    const double x = static_cast<double>(digits) / kPowers[decimals < 0 ? 0 : decimals];
    out = negative ? -x : x;
    return true;
}


}  // namespace

QMetaType::Type pgMetaType(Oid type)
{
    switch (type) {
    case PgBool:
        return QMetaType::Bool;
    case PgInt8:
        return QMetaType::LongLong;
    case PgInt2:
    case PgInt4:
    case PgOid:
    case PgRegproc:
    case PgXid:
    case PgCid:
        return QMetaType::Int;
    case PgNumeric:
    case PgFloat4:
    case PgFloat8:
        return QMetaType::Double;
    case PgDate:
        return QMetaType::QDate;
    case PgTime:
    case PgTimeTz:
        return QMetaType::QTime;
    case PgTimestamp:
    case PgTimestampTz:
        return QMetaType::QDateTime;
    case PgBytea:
        return QMetaType::QByteArray;
    default:
        return QMetaType::QString;
    }
}

bool pgReal(const char *v, int length, double &out)
{
    if (plainDecimal(v, length, out))
        return true;
    const QByteArray text = QByteArray::fromRawData(v, length);
    bool ok = false;
    out = text.toDouble(&ok);
    if (ok)
        return true;
    // These comparisons read up to the terminating NUL and ignore length, so v must be a whole
    // cell and not a slice of one.
    if (qstricmp(v, "NaN") == 0)
        out = std::nan("");
    else if (qstricmp(v, "Infinity") == 0)
        out = HUGE_VAL;
    else if (qstricmp(v, "-Infinity") == 0)
        out = -HUGE_VAL;
    else
        return false;
    return true;
}

// One cell of a text-format result, typed as the Qt driver types it (the
// column's pgMetaType).
QVariant pgCell(const PGresult *res, int row, int column, QMetaType::Type type)
{
    // A NULL still carries its column's type, so a reader can tell a null number from a null text.
    if (PQgetisnull(res, row, column))
        return QVariant(QMetaType(type));
    const char *v = PQgetvalue(res, row, column);
    switch (type) {
    case QMetaType::Bool:
        return QVariant(v[0] == 't');
    case QMetaType::LongLong:
        // As the driver: unsigned when not negative.
        if (v[0] == '-')
            return QVariant(static_cast<qlonglong>(std::strtoll(v, nullptr, 10)));
        return QVariant(static_cast<qulonglong>(std::strtoull(v, nullptr, 10)));
    case QMetaType::Int:
        return QVariant(static_cast<int>(std::strtol(v, nullptr, 10)));
    case QMetaType::Double: {
        if (double d; pgReal(v, PQgetlength(res, row, column), d))
            return QVariant(d);
        // A text that is no number gives an invalid QVariant, unlike the typed null of a NULL
        // cell.
        return {};
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(v), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(v), Qt::ISODate));
    case QMetaType::QDateTime:
        // A text with an offset names an instant and is moved to local time; one without is read
        // as local time already.
        return QVariant(QDateTime::fromString(QString::fromLatin1(v), Qt::ISODate).toLocalTime());
    case QMetaType::QByteArray: {
        size_t n = 0;
        // libpq allocates this buffer. The QByteArray takes its own copy before PQfreemem releases
        // it.
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
        QByteArray bytes(reinterpret_cast<const char *>(raw), static_cast<qsizetype>(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    default:
        return QVariant(storedText(v, qsizetype(PQgetlength(res, row, column))));
    }
}

PgParamArrays::PgParamArrays(const std::vector<PgParam> &params)
{
    for (const PgParam &p : params) {
        // A null pointer is how libpq is told NULL, so an empty text must keep a non-null one:
        // constData() of an empty QByteArray points at a terminating zero. Text parameters are
        // read up to that zero, while lengths matters for the binary ones.
        data.push_back(p.null ? nullptr : p.data.constData());
        lengths.push_back(static_cast<int>(p.data.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
}

PgParam pgParam(const QVariant &v)
{
    PgParam p;
    // NULL as the driver binds it: also a null text, bytes, date or time.
    bool null = !v.isValid() || v.isNull();
    // In Qt 6 a QVariant holding a null QString or QDate is not itself null, so the held value is
    // asked too. The casts are sound because the case has just fixed the type.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        null = null || static_cast<const QString *>(v.constData())->isNull();
        break;
    case QMetaType::QByteArray:
        null = null || static_cast<const QByteArray *>(v.constData())->isNull();
        break;
    case QMetaType::QDate:
        null = null || static_cast<const QDate *>(v.constData())->isNull();
        break;
    case QMetaType::QTime:
        null = null || static_cast<const QTime *>(v.constData())->isNull();
        break;
    case QMetaType::QDateTime:
        null = null || static_cast<const QDateTime *>(v.constData())->isNull();
        break;
    default:
        break;
    }
    if (null) {
        p.null = true;
        return p;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        p.data = v.toBool() ? "true" : "false";
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        // The shortest digits that read back as the same double are sent, so 0.1 goes as "0.1"
        // with no rounding tail. The non-finite values go as the words pgReal reads.
        const double d = v.toDouble();
        if (std::isnan(d))
            p.data = "NaN";
        else if (std::isinf(d))
            p.data = d > 0 ? "Infinity" : "-Infinity";
        else
            p.data = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
        break;
    }
    case QMetaType::QDate:
        p.data = v.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QTime:
        p.data = v.toTime().toString(Qt::ISODateWithMs).toLatin1();
        break;
    case QMetaType::QDateTime:
        p.data = v.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
        break;
    case QMetaType::QByteArray:
        p.data = v.toByteArray();
        // Bytes may hold zeros, at which a text parameter would end; the binary form is sent by
        // its length.
        p.binary = true;
        break;
    default:
        // Integers come here too: 42 goes as "42".
        p.data = v.toString().toUtf8();
        break;
    }
    return p;
}

QString positionalStatement(const QString &sql, QStringList &names)
{
    // The placeholders the statement guard reads, and no others: what it
    // judged is what the server gets.
    QString out;
    out.reserve(sql.size() + 16);
    // done is the end of the last placeholder copied over. "a = :x OR b = :y OR c = :x" becomes "a
    // = $1 OR b = $2 OR c = $1" with names x, y, so the caller binds two values, not three.
    qsizetype done = 0;
    for (const Placeholder &p : pgPlaceholders(sql)) {
        out += QStringView(sql).mid(done, p.from - done);
        qsizetype at = names.indexOf(p.name);
        if (at < 0) {
            names << p.name;
            at = names.size() - 1;
        }
        out += QLatin1Char('$') + QString::number(at + 1);
        done = p.from + p.length;
    }
    out += QStringView(sql).mid(done);
    return out;
}

// What the server said, as the driver words it (its text and SQLSTATE).
QString pgErrorText(PGconn *conn, const PGresult *res, QString *code)
{
    // Without a result (libpq could not make one) only the connection knows the message; it is
    // also asked when the result's message is empty.
    QString text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    *code = state ? QString::fromLatin1(state) : QString();
    // The code goes on a line of its own, as in "\n(23505)" for a duplicate key.
    if (!code->isEmpty())
        text += QStringLiteral("\n(%1)").arg(*code);
    return text;
}

bool pgConnectionBroke(PGconn *conn, const QString &code)
{
    // Class 08 is the connection exceptions, and 57P0 covers sessions the server ends, such as
    // 57P01 at a shutdown. A cancelled statement (57014) does not match, so its connection is
    // kept.
    return !conn || PQstatus(conn) != CONNECTION_OK || code.startsWith(QLatin1String("08")) ||
           code.startsWith(QLatin1String("57P0"));
}

}  // namespace kelvo::db
