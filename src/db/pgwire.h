#pragma once
// The database layer's own use of libpq under the PostgreSQL driver: values
// sent and read as the driver sends and reads them, and its errors worded
// as the driver words them. Only src/db includes this.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>
#include <vector>

namespace kelvo::db {

// The value type the driver gives a column of this PostgreSQL type.
QMetaType::Type pgMetaType(Oid type);

// A number's text (the NUL-terminated cell of a text-format result, of
// `length` bytes) as a double, as pgCell reads a floating or numeric cell;
// false where it is none.
bool pgReal(const char *v, int length, double &out);

// One cell of a text-format result, typed as the Qt driver types it (the
// column's pgMetaType).
QVariant pgCell(const PGresult *res, int row, int column, QMetaType::Type type);

// A bound value as the text (or, for bytes, the binary form) of a
// parameter of unknown type: the server gives it the type its place in
// the statement needs, as it does for the driver's own prepared
// statements.
struct PgParam {
    QByteArray data;
    bool null = false;
    bool binary = false;
};
PgParam pgParam(const QVariant &v);

// Values laid out as libpq's calls take them (pointers into `params`,
// which must outlive this).
struct PgParamArrays {
    explicit PgParamArrays(const std::vector<PgParam> &params);
    int count() const { return static_cast<int>(data.size()); }
    std::vector<const char *> data;
    std::vector<int> lengths, formats;
};

// The statement with its named placeholders (":name", those pgPlaceholders
// finds: never in a comment, string, quoted name or body, after "::" or
// between brackets) written as $1, $2, ... (a name used twice is one
// parameter). `names` gets the names in parameter order.
QString positionalStatement(const QString &sql, QStringList &names);

// What the server said, as the driver words it (its text and SQLSTATE).
QString pgErrorText(PGconn *conn, const PGresult *res, QString *code);

// The connection is gone (or the server ended the session).
bool pgConnectionBroke(PGconn *conn, const QString &code);

}  // namespace kelvo::db
