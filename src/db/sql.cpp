/*
 * Joins SQL pieces with their parameters and reads results into plain values. Sql names each bound
 * value from a process-wide counter, so text and parameters can be appended without clashes. The
 * read functions run a statement through Database::exec() and copy the rows out before the query
 * goes away.
 */
#include "db/sql.h"

#include "db/rowreader.h"

#include <QAtomicInteger>

namespace kelvo::db {

namespace {
// Atomic, so threads binding at the same time never draw the same number.
QAtomicInteger<quint64> g_sqlParamSerial;
}

QString Sql::uniqueName() { return QStringLiteral("qp%1").arg(++g_sqlParamSerial); }

QString Sql::bind(const QVariant &value)
{
    const QString name = uniqueName();
    params.append({name, value});
    return QLatin1Char(':') + name;
}

Sql &Sql::operator+=(const Sql &other)
{
    text += other.text;
    params += other.params;
    return *this;
}

Sql &Sql::operator+=(const QString &t)
{
    text += t;
    return *this;
}

// Names come from the position, not the counter: two lists bound into the same params need
// different prefixes. An empty list gives empty text, so the caller handles that case before
// writing IN (...).
QString bindList(const QString &prefix, const QStringList &values, Params &params)
{
    QString sql;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = prefix + QString::number(i);
        sql += (i ? QStringLiteral(", :") : QStringLiteral(":")) + name;
        params.append({name, values.at(i)});
    }
    return sql;
}

Rows rows(Database &db, const QString &sql, const Params &params)
{
    QSqlQuery q = db.exec(sql, params);
    Rows out;
    while (q.next())
        out.append(q.record());
    return out;
}

std::optional<QSqlRecord> firstRow(Database &db, const QString &sql, const Params &params)
{
    QSqlQuery q = db.exec(sql, params);
    if (!q.next())
        return std::nullopt;
    return q.record();
}

QStringList column(Database &db, const QString &sql, const Params &params)
{
    QSqlQuery q = db.exec(sql, params);
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

Table table(Database &db, const QString &sql, const Params &params)
{
    QSqlQuery q = db.exec(sql, params);
    Table out;
    // Taken before the query is moved into the reader below, and present even when no row follows.
    out.columns = q.record();
    const int n = out.columns.count();
    const std::unique_ptr<RowReader> rows = db.readerOf(std::move(q), sql);
    while (rows->next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(rows->value(i));
        out.rows.append(std::move(row));
    }
    return out;
}

int changedRows(Database &db, const QString &sql, const Params &params)
{
    // Qt gives -1 when the number cannot be determined.
    return db.exec(sql, params).numRowsAffected();
}

}  // namespace kelvo::db
