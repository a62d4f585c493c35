#pragma once
// What a statement given to the database layer may not be: the layer alone
// begins and ends transactions and sets up the session (see
// Database::controlRefusedText). The text is read as the engine reads it:
// PostgreSQL's line comments end at a line feed or a carriage return, its
// block comments nest, E'' strings take backslash escapes, U&'' strings and
// U&"" names take Unicode escapes (with UESCAPE), dollar-quoted bodies end
// at their own tag, a quoted name is the name it spells; SQLite's comments
// end at a line feed and do not nest. A word inside a comment, string or
// name counts for nothing as a word; a string's and a body's contents are
// read again as statements for the functions they would call (a function
// body, a text given to query_to_xml). A colon is what the server reads,
// except where the layer binds a value for ":name" (pgPlaceholders): the
// statement judged is the one the server gets.
//
// The reading settings that change how the server splits a text
// (standard_conforming_strings, backslash_quote, escape_string_warning, the
// client's encoding) and the search path are set when the connection is
// made and are the layer's alone: a text that would change them is the
// layer's own, as transaction control is.
//
// The program's statements are its own fixed texts: each is read once and
// its verdict kept (statementVerdict), so that a statement sent again costs
// a look-up.

#include <QList>
#include <QString>

namespace kelvo::db {

struct StatementVerdict {
    // Why the layer alone may send the text (empty: a caller may).
    QString control;
    // The text runs code of its own on the server (DO, CALL) or makes code
    // that a later statement of the transaction could run (CREATE FUNCTION
    // and the like), upper case; empty when it does neither.
    QString serverCode;
    // A function the text calls whose effect the server keeps after a
    // rollback, or that runs a text as a statement (setval, lo_from_bytea,
    // query_to_xml, ...), lower case; empty when it calls none.
    QString lasting;
    // A function a connection that acts for a user may not call, however
    // its transaction was checked (a lock kept past the transaction,
    // another session stopped or ended, a large object), lower case; empty
    // when it calls none.
    QString userRefused;
    // The text draws a number from a sequence (nextval): the one change of
    // a sequence that is no write.
    bool drawsNumber = false;
};

// How a text reaches a PostgreSQL server (SQLite reads its placeholders
// alike every way).
enum class Sending {
    // As it stands, without values: every colon is what the server reads.
    Plain,
    // With values bound by the layer itself: its placeholders
    // (pgPlaceholders) are written as $1, $2, ... (positionalStatement).
    Placeholders,
    // With values bound by the Qt driver: the text as the driver writes it
    // (driverBoundText).
    Driver,
};

// The text read afresh, as the server gets it when sent that way.
StatementVerdict judgeStatement(const QString &sql, bool sqlite, Sending sending = Sending::Plain);

// The same, read once for each text, engine and way of sending and kept
// (safe from any thread).
StatementVerdict statementVerdict(const QString &sql, bool sqlite, Sending sending = Sending::Plain);

// The layer's placeholders of a PostgreSQL text sent with values, in their
// order: ":name" outside comments, strings, quoted names and bodies, not
// right after another colon ("::" casts) and not between brackets (array
// subscripts and slices, which the server reads as they stand). Where each
// stands, its length with the colon, and its name.
struct Placeholder {
    qsizetype from = 0;
    qsizetype length = 0;
    QString name;
};
QList<Placeholder> pgPlaceholders(const QString &sql);

// A PostgreSQL text with values as the Qt driver sends it, in two steps.
// First (driverMarkedText, the driver's "executed query") each ":name"
// where a letter, digit or underscore follows the colon, the colon not
// right after another, outside what the driver takes for quotes (from ',
// " or ` to the same character, whatever the server makes of it), becomes
// a question mark. Then (driverBoundText, the text the server prepares)
// every question mark outside single quotes, each ' turning them on or
// off, the text's own among them, becomes $1, $2, ... in their order.
QString driverMarkedText(const QString &sql);
QString driverBoundText(const QString &sql);

// Why the layer refuses the text from a caller (empty: it does not).
QString controlStatementRefusal(const QString &sql, bool sqlite);

// The function of the text, if any, whose effect the server keeps after a
// rollback (see StatementVerdict::lasting); empty when it calls none.
QString lastingChangeCalled(const QString &sql, bool sqlite);

}  // namespace kelvo::db
