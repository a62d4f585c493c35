#pragma once
// SQL text with the values of its named parameters: the one form in which a
// statement built in pieces (search conditions, analyses, query windows)
// travels until it is run with Database::exec(sql.text, sql.params).
//
// And the reads for code outside this folder, which gets values rather than
// a live result: every row (rows), the first row (firstRow), the first
// column as text (column), every row with the result's columns (table);
// Database::scalar gives one value. A write that must know whether it met
// its row runs through changedRows.

#include "db/database.h"

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace kelvo::db {

struct Sql {
    QString text;
    Params params;

    bool isEmpty() const { return text.isEmpty(); }
    // A parameter name no other piece of this program uses ("qp17"), so
    // pieces bound apart can be joined.
    static QString uniqueName();
    // Binds a value under a new name: returns its placeholder (":qp17").
    QString bind(const QVariant &value);
    Sql &operator+=(const Sql &other);
    Sql &operator+=(const QString &text);
};

using Rows = QList<QSqlRecord>;
Rows rows(Database &db, const QString &sql, const Params &params = {});
std::optional<QSqlRecord> firstRow(Database &db, const QString &sql, const Params &params = {});
QStringList column(Database &db, const QString &sql, const Params &params = {});

// Every row, and the result's columns (names and types, without values),
// which are known even when no row came. Each row holds its values in the
// columns' order, read straight from the result (no record per row).
struct Table {
    QSqlRecord columns;
    QList<QVariantList> rows;
};
Table table(Database &db, const QString &sql, const Params &params = {});

// The placeholders of a list of values for an IN (...) list, each value
// bound in params under the prefix and its place: ":b0, :b1, :b2".
QString bindList(const QString &prefix, const QStringList &values, Params &params);

// Runs a writing statement (Update, Delete, Insert) and returns the number
// of rows it changed.
int changedRows(Database &db, const QString &sql, const Params &params = {});

}  // namespace kelvo::db
