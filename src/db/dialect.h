#pragma once
// The program's one SQL dialect and what the engines need to run it.
//
// Screens write plain SQL that both engines accept: SELECT/INSERT/UPDATE/
// DELETE, joins, GROUP BY, CASE, COALESCE, ||, LIMIT, WITH RECURSIVE,
// CAST(x AS INTEGER | DOUBLE PRECISION | TEXT), and the functions
// substr, length, upper, lower, trim, abs, round(x, n), instr(a, b),
// group_concat(x [, separator]) and julianday(date text | date('now',
// 'localtime')) (days between dates: a difference of two julianday values).
// Text equality, LIKE and ORDER BY ignore case on both engines (text
// columns are NOCASE in SQLite and citext in PostgreSQL). Dates are text
// "yyyy-MM-dd" and compare as text. Values are always bound parameters.
// What cannot be written the same way comes from the functions below.

#include "db/database.h"

namespace kelvo::db::dialect {

// DDL with neutral type words: $TEXT $INT $BIGINT $FLOAT $BIT $DATE
// $DATETIME $BLOB $ROWVERSION $IDENTITY.
QString translateDdl(const QString &neutral, Engine engine);

// A statement's text for the engine: "$MSUM(x)" becomes the engine's exact
// sum of amounts (kelvo_msum on SQLite, see db/moneysum.h; SUM of numeric on
// PostgreSQL). Database::exec, openReader and startReader apply it, so that
// statements built without a connection at hand may write $MSUM; a sum of
// amounts is always written so, a sum of quantities or unit costs as SUM.
QString queryText(const QString &sql, Engine engine);

// Splits a script into statements at ';' outside quotes and comments.
// Lines "-- @sqlite" / "-- @pg" before a statement limit it to one engine;
// the engine filter is applied by filterForEngine.
QStringList splitStatements(const QString &script);
QStringList filterForEngine(const QStringList &statements, Engine engine);

// The spelling the schema gives a table, view or column name (PostgreSQL
// folds unquoted names to lower case). Unknown names come back unchanged.
QString canonicalName(const QString &name);
void registerCanonicalNames(const QString &sqlText);

// LIKE pattern that finds the typed text anywhere; '%' and '_' typed by the
// user match themselves. Use with likeEscape() after the parameter.
QString likeContains(const QString &typed);
QString likeStartsWith(const QString &typed);
inline QString likeEscape() { return QStringLiteral(" ESCAPE '\\'"); }

// A query returning the key column of the node :param and every node below
// it in a category table (GetItemType, GetCustomerType, GetUserType).
QString subtreeQuery(const QString &table, const QString &keyColumn, const QString &parentColumn,
                     const QString &param);
QString getItemType(const QString &param);      // column ItemTypeNo
QString getCustomerType(const QString &param);  // column CustomerTypeNo
QString getUserType(const QString &param);      // column UserTypeNo

// Date text expression moved by a number of days (both given as SQL
// expressions), and the days between two date texts.
QString dateAddDays(Engine engine, const QString &dateExpr, const QString &daysExpr);
QString daysBetween(Engine engine, const QString &fromExpr, const QString &toExpr);

// An empty result with the columns of a table or view (already checked).
QString emptyResult(const QString &table);

// Functions PostgreSQL lacks (and the row-version trigger function),
// created once with the schema.
QStringList postgresSupportFunctions();

}  // namespace kelvo::db::dialect
