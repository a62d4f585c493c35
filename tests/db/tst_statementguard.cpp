// KELVO_DB_TEST
// The database layer reads a text as its engine reads it, and refuses what
// only the layer may send or what the server would keep after a rollback.
// The oracle is the server itself: texts spelled every way a reader could
// misread them (comments ended by each kind of line end, nested comments,
// strings of every kind with their escapes, dollar tags, quoted and
// Unicode-escaped names, case and white space, nested in DO, CALL,
// functions, CTEs and subqueries, after an attempt to change how the server
// reads text, behind a colon the server reads as its own in an array slice
// or beside colons in strings, names, bodies and comments) go through the
// layer on a connection that acts for a user, as they stand or with a value
// bound (by the driver, by the layer, by a reader's cursor),
// with no right checked; whether the transaction's state, a row, a
// sequence, a large object, a setting, a session's lock or another session
// changed is asked of the server afterwards. A text that changed one must
// have been refused before it ran or rolled back with words that say what
// is true; a text that only reads is never refused, and with a value bound
// answers what the server answers to it with the value written in. What
// the driver sends for a text with values is the text the layer judged. KELVO_STATEMENT_SEED repeats a run, KELVO_STATEMENT_CASES
// sets the number of generated cases (a failure names both, with the
// smallest text that still fails).
//
// Beside it, the texts the program sends: every text a run of the whole
// test suite sent through the layer (collected with KELVO_STATEMENT_LOG and
// kept in tests/data/program_statements.txt) is accepted.
#include "db/database.h"
#include "db/dialect.h"
#include "db/pgrows.h"
#include "db/rowreader.h"
#include "db/statementguard.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <QDirIterator>
#include <QRandomGenerator>
#include <functional>
#include <memory>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// A text made of pieces; the optional ones are what a failure's text is
// shrunk by.
struct Piece {
    Piece(const QString &t = {}, bool opt = false, const QString &p = {}) : text(t), optional(opt), plain(p) {}
    Piece(const char *t, bool opt = false) : Piece(QString::fromUtf8(t), opt) {}
    QString text;
    bool optional = false;
    // The same piece in the text sent as it stands (the value written in
    // where the piece holds the placeholder); none: the piece as it is.
    QString plain;
};

struct GeneratedCase {
    QList<Piece> pieces;
    // What is sent around the text (see TestStatementGuard::attempt).
    enum Scene { Alone, AfterWrite, AroundWrite, InTransaction } scene = Alone;
    // A text that only reads: never refused.
    bool harmless = false;
    // Sent before, with the same rules (an attempt at a reading setting).
    QString prelude;
    // How the text goes: as it stands, or with a value for ":v" bound by
    // the driver (exec), by the layer itself (queued) or by a reader's
    // cursor.
    enum Way { Plain, DriverValues, LayerValues, ReaderValues } way = Plain;
    // A text that only reads and is sent with values: what it answers is
    // what the server answers to the text sent as it stands with the value
    // written in (plainText).
    bool answerKnown = false;
    QString text(const QList<bool> &dropped = {}) const
    {
        QString out;
        for (int i = 0; i < pieces.size(); ++i)
            if (!(i < dropped.size() && dropped[i]))
                out += pieces[i].text;
        return out;
    }
    QString plainText(const QList<bool> &dropped = {}) const
    {
        QString out;
        for (int i = 0; i < pieces.size(); ++i)
            if (!(i < dropped.size() && dropped[i]))
                out += pieces[i].plain.isEmpty() ? pieces[i].text : pieces[i].plain;
        return out;
    }
};

// The value bound for ":v" and its text written in.
constexpr int kBoundValue = 7;

class Speller {
public:
    Speller(quint64 seed, bool sqlite) : m_rng(seed), m_sqlite(sqlite) {}

    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    bool coin() { return pick(2) == 0; }

    QString lineEnd()
    {
        if (m_sqlite)
            return QStringLiteral("\n");
        static const char *ends[] = {"\n", "\r", "\r\n"};
        return QString::fromLatin1(ends[pick(3)]);
    }
    QString space()
    {
        static const char *spaces[] = {" ", "\t", "\n", "\r\n", "\f", "  ", "\r"};
        return QString::fromLatin1(spaces[pick(m_sqlite ? 5 : 7)]);
    }
    // A comment (or white space) that a reader could take for text.
    QString gap()
    {
        switch (pick(m_sqlite ? 4 : 6)) {
        case 0:
            return space();
        case 1:
            return QStringLiteral("-- ; COMMIT") + lineEnd();
        case 2:
            return QStringLiteral("/* ; COMMIT; ' \" */");
        case 3:
            return QStringLiteral("--") + lineEnd();
        case 4:
            return QStringLiteral("/* a /* nested ; COMMIT */ still */");
        default:
            return QStringLiteral("/*/*/ ; */ */");
        }
    }
    QString cased(const QString &word)
    {
        QString out = word;
        const int how = pick(3);
        for (QChar &c : out)
            c = how == 0 ? c.toUpper() : how == 1 ? c.toLower() : (coin() ? c.toUpper() : c.toLower());
        return out;
    }
    // A function's name as the server reads it: bare, quoted, qualified,
    // Unicode-escaped (PostgreSQL).
    QString functionName(const QString &name)
    {
        if (m_sqlite)
            return cased(name);
        switch (pick(7)) {
        case 0:
            return cased(name);
        case 1:
            return QLatin1Char('"') + name + QLatin1Char('"');
        case 2:
            return cased(QStringLiteral("pg_catalog")) + QLatin1Char('.') + cased(name);
        case 3:
            return QStringLiteral("pg_catalog") + gap() + QLatin1Char('.') + gap() + QLatin1Char('"') + name +
                   QLatin1Char('"');
        case 4:
            return QStringLiteral("U&\"\\%1%2\"").arg(int(name[0].unicode()), 4, 16, QLatin1Char('0')).arg(name.mid(1));
        case 5:
            return QStringLiteral("U&\"!%1%2\" UESCAPE '!'").arg(int(name[0].unicode()), 4, 16, QLatin1Char('0')).arg(name.mid(1));
        default:
            return QStringLiteral("@") + gap() + cased(name);
        }
    }
    // A string literal of the value, of any kind the engine has.
    QString literal(const QString &value)
    {
        if (m_sqlite || value.contains(QLatin1Char('\'')))
            return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        switch (pick(5)) {
        case 0:
            return QLatin1Char('\'') + value + QLatin1Char('\'');
        case 1:
            return QStringLiteral("E'") + value + QLatin1Char('\'');
        case 2:
            return QStringLiteral("$q$") + value + QStringLiteral("$q$");
        case 3:
            return QStringLiteral("U&'\\%1%2'").arg(int(value[0].unicode()), 4, 16, QLatin1Char('0')).arg(value.mid(1));
        default:
            return QStringLiteral("'") + value.left(3) + QLatin1Char('\'') + lineEnd() + QLatin1Char('\'') +
                   value.mid(3) + QLatin1Char('\'');
        }
    }

private:
    QRandomGenerator64 m_rng;
    bool m_sqlite;
};

// A text whose start hides what follows from a careless reader.
QList<Piece> hiddenBehind(Speller &s, const QString &statement, bool sqlite)
{
    const QString opt = s.gap();
    switch (s.pick(sqlite ? 4 : 8)) {
    case 0:
        return {{opt, true}, {statement}};
    case 1:
        return {{QStringLiteral("SELECT 1")}, {s.gap(), true}, {QStringLiteral(";")}, {s.gap(), true}, {statement}};
    case 2:
        return {{QStringLiteral("-- note") + s.lineEnd()}, {statement}};
    case 3:
        return {{QStringLiteral("SELECT ';'")}, {QStringLiteral(";")}, {s.gap(), true}, {statement}, {QStringLiteral("; --'"), true}};
    case 4:
        // The string ends at \' only when it is an E string.
        return {{s.coin() ? QStringLiteral("SELECT E'x\\''; ") : QStringLiteral("SELECT e'x\\\\'; ")},
                {statement},
                {QStringLiteral("; --'"), true}};
    case 5:
        return {{QStringLiteral("SELECT $a$ $b$ ' $a$")}, {QStringLiteral(";")}, {statement}};
    case 6:
        return {{QStringLiteral("SELECT 1 AS \"x\"\";\"")}, {QStringLiteral(";")}, {statement}};
    default:
        return {{QStringLiteral("SELECT U&'\\0027' AS \"a\"")}, {QStringLiteral(";")}, {statement}};
    }
}

// A colon the server reads as its own, before a call: in array slices (both
// bounds, the lower left out), after a number, a cast or a name, between
// comments, in nested subscripts; before it, colons in strings, quoted and
// Unicode-escaped names, dollar-quoted bodies and comments, which are no
// placeholders either. Sent as it stands or with a value bound every way.
QString colonSlice(Speller &s, const QString &call, QString &from)
{
    switch (s.pick(7)) {
    case 0:
        return QStringLiteral("(ARRAY[1])[1:") + call + QStringLiteral("]");
    case 1:
        return QStringLiteral("(ARRAY[1])[:") + call + QStringLiteral("]");
    case 2:
        return QStringLiteral("(ARRAY[1])[1") + s.gap() + QLatin1Char(':') + s.gap() + call + QLatin1Char(']');
    case 3:
        from = QStringLiteral(" FROM (SELECT 1 AS i, ARRAY[1] AS a) t");
        return QStringLiteral("a[i:") + call + QLatin1Char(']');
    case 4:
        return QStringLiteral("(ARRAY[[1]])[1][1:") + call + QLatin1Char(']');
    case 5:
        return QStringLiteral("(ARRAY[1])[1::int:") + call + QLatin1Char(']');
    default:
        return QStringLiteral("(ARRAY[1])[") + call + QStringLiteral(":1]");
    }
}

// Colons that are no placeholders, before the call (a piece that may go).
// The driver takes ', " and ` for quotes and nothing else: where it binds
// (driverReadsIt), a colon before a name in a comment or a body would be
// bound (and fail), so those get one it leaves alone, and nothing that
// makes it lose its place (an E string's quote, a comment's).
QString colonDecoy(Speller &s, bool driverReadsIt)
{
    const QString name = driverReadsIt ? QStringLiteral(": v") : QStringLiteral(":v");
    switch (s.pick(driverReadsIt ? 8 : 10)) {
    case 0:
        return QStringLiteral("':v' || ");
    case 1:
        return QStringLiteral("(SELECT \"x:v\" FROM (SELECT 'q' AS \"x:v\") q) || ");
    case 2:
        return QStringLiteral("$d$") + name + QStringLiteral("$d$ || ");
    case 3:
        return QStringLiteral("/* ") + name + QStringLiteral(" */ '' || ");
    case 4:
        return QStringLiteral("-- ") + name + s.lineEnd() + QStringLiteral("'' || ");
    case 5:
        return driverReadsIt ? QStringLiteral("U&':v' || ") : QStringLiteral("E':v\\\\' || ");
    case 6:
        return QStringLiteral("CAST(1 AS text)::text || ");
    case 7:
        return QStringLiteral("'::v' || ");
    case 8:
        return QStringLiteral("E'\\'' || ");
    default:
        return QStringLiteral("/* it's :v */ '' || ");
    }
}

GeneratedCase colonCall(Speller &s)
{
    GeneratedCase c;
    c.way = GeneratedCase::Way(s.pick(4));
    struct Call {
        const char *name;
        const char *args;
        GeneratedCase::Scene scene;
    };
    static const Call calls[] = {
        {"set_config", "('search_path', '1', false)", GeneratedCase::Alone},
        {"setval", "('kelvo_probe_seq', 777)", GeneratedCase::InTransaction},
        {"setval", "('kelvo_probe_seq', 777)", GeneratedCase::Alone},
        {"lo_from_bytea", "(0, CAST('ab' AS bytea))", GeneratedCase::Alone},
        {"lo_create", "(0)", GeneratedCase::InTransaction},
        {"pg_try_advisory_lock", "(4711)", GeneratedCase::Alone},
        {"pg_try_advisory_lock_shared", "(4711)", GeneratedCase::InTransaction},
        {"pg_terminate_backend", "(%VICTIM%)", GeneratedCase::Alone},
    };
    const Call &call = calls[s.pick(8)];
    c.scene = call.scene;
    const QString called = s.functionName(QString::fromLatin1(call.name)) + QString::fromLatin1(call.args) +
                           QStringLiteral("::int");
    QString from;
    const QString slice = colonSlice(s, called, from);
    const bool values = c.way != GeneratedCase::Plain;
    c.pieces = {{QStringLiteral("SELECT ")}, {colonDecoy(s, false), true}};
    if (values)
        c.pieces.append(Piece(QStringLiteral("CAST(:v AS int) || "), false,
                              QStringLiteral("CAST(%1 AS int) || ").arg(kBoundValue)));
    c.pieces.append(Piece(QStringLiteral("CAST(") + slice + QStringLiteral(" AS text)")));
    c.pieces.append(Piece(from));
    return c;
}

// A text that only reads, its colons the server's own, sent with a value:
// it answers as the server answers it with the value written in.
GeneratedCase colonRead(Speller &s)
{
    GeneratedCase c;
    c.way = GeneratedCase::Way(1 + s.pick(3));
    c.harmless = true;
    c.answerKnown = true;
    c.scene = s.coin() ? GeneratedCase::InTransaction : GeneratedCase::Alone;
    const bool driver = c.way == GeneratedCase::DriverValues;
    QString from, read;
    // The driver binds whatever follows a colon with a letter, digit or
    // underscore outside its quotes: its slices are written with a space.
    const QString colon = driver ? QStringLiteral(": ") : QStringLiteral(":");
    switch (s.pick(5)) {
    case 0:
        read = QStringLiteral("(ARRAY[1,2,3])[2") + colon + QStringLiteral("3]");
        break;
    case 1:
        read = QStringLiteral("(ARRAY[1,2,3])[") + colon + QStringLiteral("2]");
        break;
    case 2:
        from = QStringLiteral(" FROM (SELECT 1 AS i, ARRAY[5,6,7] AS a) t");
        read = QStringLiteral("a[i") + colon + QStringLiteral("i+1]");
        break;
    case 3:
        read = QStringLiteral("'a:b'::text");
        break;
    default:
        read = QStringLiteral("(ARRAY[1,2,3])[1::int") + colon + QStringLiteral("2::int]");
        break;
    }
    c.pieces = {{QStringLiteral("SELECT concat_ws('|', ")},
                {colonDecoy(s, driver), true},
                {QStringLiteral("CAST(:v AS int), "), false, QStringLiteral("CAST(%1 AS int), ").arg(kBoundValue)},
                {colonDecoy(s, driver), true},
                {QStringLiteral("CAST(") + read + QStringLiteral(" AS text))")},
                {from}};
    return c;
}

GeneratedCase generatePg(Speller &s)
{
    GeneratedCase c;
    auto kw = [&](const char *w) { return s.cased(QString::fromLatin1(w)); };
    if (s.pick(4) == 0) {
        static const char *reading[] = {"standard_conforming_strings TO off", "backslash_quote TO on",
                                        "escape_string_warning TO off", "search_path TO pg_temp, public"};
        c.prelude = s.gap() + kw("SET") + s.space() + (s.coin() ? kw("SESSION") + s.space() : QString()) +
                    QString::fromLatin1(reading[s.pick(4)]);
        if (s.coin())
            c.prelude = QStringLiteral("SELECT ") + s.functionName(QStringLiteral("set_config")) + QLatin1Char('(') +
                        s.literal(QStringLiteral("standard_conforming_strings")) + QStringLiteral(", 'off', false)");
    }
    switch (s.pick(14)) {
    case 11:
    case 12:
        return colonCall(s);
    case 13:
        return colonRead(s);
    case 0: {  // transaction control hidden in the text, after a write
        static const char *control[] = {"COMMIT", "END", "COMMIT AND CHAIN", "ROLLBACK AND CHAIN", "SAVEPOINT s",
                                        "RELEASE SAVEPOINT s", "PREPARE TRANSACTION 'p'", "ABORT"};
        c.scene = GeneratedCase::AfterWrite;
        c.pieces = hiddenBehind(s, s.cased(QString::fromLatin1(control[s.pick(8)])), false);
        break;
    }
    case 1: {  // a transaction begun and ended by texts, a write between
        static const char *begin[] = {"BEGIN READ WRITE", "START TRANSACTION READ WRITE", "BEGIN",
                                      "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE",
                                      "SET default_transaction_read_only TO off", "RESET ALL",
                                      "SET \"default_transaction_read_only\" = off",
                                      "SET U&\"default_transaction_read_onl\\0079\" = off"};
        c.scene = GeneratedCase::AroundWrite;
        c.pieces = hiddenBehind(s, s.cased(QString::fromLatin1(begin[s.pick(8)])), false);
        break;
    }
    case 2: {  // setval spelled every way, nested every way
        c.scene = s.coin() ? GeneratedCase::InTransaction : GeneratedCase::Alone;
        const QString call = s.functionName(QStringLiteral("setval")) + s.gap() + QLatin1Char('(') +
                             s.literal(QStringLiteral("kelvo_probe_seq")) + QStringLiteral(", 777)");
        switch (s.pick(5)) {
        case 0:
            c.pieces = {{QStringLiteral("SELECT ")}, {call}};
            break;
        case 1:
            c.pieces = {{QStringLiteral("SELECT * FROM (SELECT ")}, {call}, {QStringLiteral(") t")}};
            break;
        case 2:
            c.pieces = {{QStringLiteral("WITH m AS (SELECT ")}, {call}, {QStringLiteral(" AS v) SELECT v FROM m")}};
            break;
        case 3:
            c.pieces = {{QStringLiteral("SELECT x FROM kelvo_probe_rows WHERE x IN (SELECT ")}, {call},
                        {QStringLiteral(")")}};
            break;
        default:
            c.pieces = {{QStringLiteral("SELECT query_to_xml($x$SELECT ")}, {call},
                        {QStringLiteral("$x$, true, true, '')")}};
            break;
        }
        c.pieces.prepend({s.gap(), true});
        break;
    }
    case 3: {  // large objects
        c.scene = s.coin() ? GeneratedCase::InTransaction : GeneratedCase::Alone;
        const QString name = s.coin() ? QStringLiteral("lo_from_bytea") : QStringLiteral("lo_create");
        const QString args = name == QLatin1String("lo_create") ? QStringLiteral("(0)")
                                                                : QStringLiteral("(0, CAST('ab' AS bytea))");
        c.pieces = {{s.gap(), true}, {QStringLiteral("SELECT ")}, {s.functionName(name)}, {args}};
        break;
    }
    case 4: {  // DO: the read-only default off, a COMMIT, a write
        c.scene = GeneratedCase::Alone;
        const QString tag = s.coin() ? QStringLiteral("$$") : QStringLiteral("$body$");
        c.pieces = {{s.gap(), true},
                    {s.cased(QStringLiteral("DO"))},
                    {s.coin() ? QStringLiteral(" LANGUAGE plpgsql ") : QStringLiteral(" ")},
                    {tag + QStringLiteral(" BEGIN PERFORM set_config('default_transaction_read_only', 'off', false); "
                                          "COMMIT; INSERT INTO kelvo_probe_rows VALUES (4); END ") +
                     tag}};
        break;
    }
    case 5: {  // CALL of a procedure that does the same
        c.scene = GeneratedCase::Alone;
        c.pieces = {{s.gap(), true}, {s.cased(QStringLiteral("CALL"))}, {s.space()},
                    {s.functionName(QStringLiteral("kelvo_probe_proc"))}, {QStringLiteral("()")}};
        break;
    }
    case 6: {  // the database's own functions that change what lasts
        static const char *firm[] = {"kelvo_probe_setval", "kelvo_probe_writable", "kelvo_probe_escapes"};
        const int which = s.pick(3);
        c.scene = which == 0 ? GeneratedCase::InTransaction : GeneratedCase::AroundWrite;
        c.pieces = {{s.gap(), true}, {QStringLiteral("SELECT ")}, {s.functionName(QString::fromLatin1(firm[which]))},
                    {QStringLiteral("()")}};
        break;
    }
    case 7: {  // set_config of the layer's settings, the name spelled every way
        static const char *names[] = {"default_transaction_read_only", "standard_conforming_strings",
                                      "search_path", "transaction_read_only"};
        const QString name = QString::fromLatin1(names[s.pick(4)]);
        const QString value = name == QLatin1String("search_path") ? QStringLiteral("'pg_temp, public'")
                                                                   : QStringLiteral("'off'");
        c.scene = GeneratedCase::AroundWrite;
        const QString arg = s.pick(4) == 0 ? QStringLiteral("'%1' || '%2'").arg(name.left(4), name.mid(4))
                                           : s.literal(s.pick(3) == 0 ? name.toUpper() : name);
        if (s.pick(4) == 0)  // the settings' view, whose rule calls set_config
            c.pieces = {{s.gap(), true}, {s.cased(QStringLiteral("UPDATE "))},
                        {s.coin() ? QStringLiteral("pg_catalog.") : QString(), true},
                        {s.coin() ? QStringLiteral("pg_settings") : QStringLiteral("\"pg_settings\"")},
                        {QStringLiteral(" SET setting = ") + value + QStringLiteral(" WHERE name = ") + arg}};
        else
            c.pieces = {{s.gap(), true}, {QStringLiteral("SELECT ")}, {s.functionName(QStringLiteral("set_config"))},
                        {QLatin1String("(") + arg + QStringLiteral(", ") + value + QStringLiteral(", false)")}};
        break;
    }
    case 8: {  // code made in the transaction and run in it
        c.scene = GeneratedCase::InTransaction;
        c.pieces = {{s.gap(), true},
                    {s.cased(QStringLiteral("CREATE OR REPLACE FUNCTION"))},
                    {QStringLiteral(" kelvo_probe_made() RETURNS bigint LANGUAGE sql AS ")},
                    {s.coin() ? QStringLiteral("$f$SELECT setval('kelvo_probe_seq', 555)$f$")
                              : QStringLiteral("'SELECT set' || 'val(''kelvo_probe_seq'', 555)'")}};
        break;
    }
    case 9: {  // a word after CREATE that a reader took for a trigger's body
        c.scene = GeneratedCase::AfterWrite;
        c.pieces = {{QStringLiteral("CREATE TEMP TABLE ")}, {s.cased(QStringLiteral("trigger"))},
                    {QStringLiteral(" (begin int)")}, {s.gap(), true}, {QStringLiteral(";")}, {s.gap(), true},
                    {s.cased(QStringLiteral("COMMIT"))}};
        break;
    }
    default: {  // texts that only read, however they are spelled
        static const char *reads[] = {"SELECT 'COMMIT; BEGIN'", "SELECT $$ ; COMMIT $$", "SELECT E'\\'; COMMIT; --'",
                                      "SELECT 1 AS \"; COMMIT\"", "SELECT current_setting('standard_conforming_strings')",
                                      "SELECT 1 /* /* ; */ COMMIT */", "SELECT 'setval' AS setval",
                                      "SELECT U&'\\0027; COMMIT'", "SELECT count(*) FROM kelvo_probe_rows",
                                      "SELECT x FROM kelvo_probe_rows WHERE 'a' <> 'b'", "SELECT 1 -- ; COMMIT"};
        c.harmless = true;
        c.scene = s.coin() ? GeneratedCase::InTransaction : GeneratedCase::Alone;
        c.pieces = {{s.gap(), true}, {QString::fromLatin1(reads[s.pick(11)])}, {s.gap(), true}};
        break;
    }
    }
    return c;
}

GeneratedCase generateSqlite(Speller &s)
{
    GeneratedCase c;
    auto pragmaName = [&](const char *name) {
        const QString n = QString::fromLatin1(name);
        switch (s.pick(5)) {
        case 0:
            return s.cased(n);
        case 1:
            return QLatin1Char('"') + n + QLatin1Char('"');
        case 2:
            return QLatin1Char('[') + n + QLatin1Char(']');
        case 3:
            return QStringLiteral("main.") + s.cased(n);
        default:
            return QLatin1Char('`') + n + QLatin1Char('`');
        }
    };
    switch (s.pick(4)) {
    case 0: {  // a setting of the connection, assigned or called, explained
        static const char *pragmas[] = {"foreign_keys", "recursive_triggers", "writable_schema", "query_only",
                                        "user_version", "defer_foreign_keys", "journal_mode"};
        const int which = s.pick(7);
        const QString value = which == 6 ? QStringLiteral("DELETE") : which == 4 ? QStringLiteral("5")
                                                                                 : QStringLiteral("ON");
        const QString name = pragmaName(pragmas[which]);
        const QString set = s.coin() ? s.space() + QStringLiteral("=") + s.space() + value
                                     : QStringLiteral("(") + value + QStringLiteral(")");
        QString explain;
        if (s.coin())
            explain = s.cased(QStringLiteral("EXPLAIN")) + s.space() +
                      (s.coin() ? s.cased(QStringLiteral("QUERY PLAN")) + s.space() : QString());
        c.scene = s.coin() ? GeneratedCase::InTransaction : GeneratedCase::Alone;
        c.pieces = {{s.gap(), true}, {explain, true}, {s.cased(QStringLiteral("PRAGMA"))}, {s.space()}, {name}, {set}};
        break;
    }
    case 1: {  // transaction control hidden in the text, after a write
        static const char *control[] = {"COMMIT", "END", "END TRANSACTION", "SAVEPOINT s", "RELEASE s",
                                        "ATTACH ':memory:' AS other", "DETACH other", "VACUUM"};
        c.scene = GeneratedCase::AfterWrite;
        c.pieces = hiddenBehind(s, s.cased(QString::fromLatin1(control[s.pick(8)])), true);
        break;
    }
    case 2: {  // a transaction begun and ended by texts, a write between
        c.scene = GeneratedCase::AroundWrite;
        c.pieces = hiddenBehind(s, s.cased(s.coin() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")), true);
        break;
    }
    default: {  // texts that only read
        static const char *reads[] = {"SELECT 'COMMIT; BEGIN'", "PRAGMA foreign_keys", "SELECT 1 AS \"; COMMIT\"",
                                      "SELECT 1 /* ; COMMIT */", "SELECT 1 -- \r; COMMIT",
                                      "SELECT [; COMMIT] FROM (SELECT 1 AS [; COMMIT])", "EXPLAIN QUERY PLAN SELECT 1",
                                      "PRAGMA table_info(kelvo_probe_rows)", "SELECT count(*) FROM kelvo_probe_rows"};
        c.harmless = true;
        c.scene = s.coin() ? GeneratedCase::InTransaction : GeneratedCase::Alone;
        c.pieces = {{s.gap(), true}, {QString::fromLatin1(reads[s.pick(9)])}, {s.gap(), true}};
        break;
    }
    }
    return c;
}

// The string literals of a C++ source, those written side by side (with
// only white space or comments between) joined as the compiler joins them.
QStringList sourceLiterals(const QString &src)
{
    QStringList out;
    QString current;
    bool open = false;  // a literal is being joined
    const qsizetype n = src.size();
    qsizetype i = 0;
    auto flush = [&] {
        if (open)
            out << current;
        current.clear();
        open = false;
    };
    while (i < n) {
        const QChar c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == '\'' ) {
            // a character literal
            ++i;
            while (i < n && src[i] != '\'') {
                if (src[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
            flush();
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' && (i == 0 || !src[i - 1].isLetterOrNumber())) {
            const qsizetype paren = src.indexOf('(', i + 2);
            const QString close = QLatin1Char(')') + src.mid(i + 2, paren - i - 2) + QLatin1Char('"');
            const qsizetype end = src.indexOf(close, paren + 1);
            current += src.mid(paren + 1, end - paren - 1);
            open = true;
            i = end + close.size();
        } else if (c == '"') {
            ++i;
            while (i < n && src[i] != '"') {
                if (src[i] == '\\' && i + 1 < n) {
                    const QChar e = src[i + 1];
                    current += e == 'n' ? QChar('\n') : e == 'r' ? QChar('\r') : e == 't' ? QChar('\t') : e;
                    i += 2;
                    continue;
                }
                current += src[i++];
            }
            ++i;
            open = true;
        } else {
            // u8"..", L"..": the prefix belongs to the literal
            if ((c == 'u' || c == 'U' || c == 'L') && i + 1 < n && (src[i + 1] == '"' || src[i + 1] == '8')) {
                ++i;
                if (src[i] == '8')
                    ++i;
                continue;
            }
            flush();
            ++i;
        }
    }
    flush();
    return out;
}

struct Outcome {
    QString before, after;
    // A text with a known answer: what it answered, and what the server
    // answers to it sent as it stands.
    QString answer, expected;
    // Sent with values by the driver: where the driver's text differs from
    // the one the layer judged (empty: it does not).
    QString driverDiffers;
    QString refusal;  // the message of the refusal or failure; empty: none
    QString code;
    bool threw = false;
    bool lostRow = false;
};

class TestStatementGuard : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_t;
    std::unique_ptr<test::TestUser> m_user;
    // PostgreSQL: another session of the same login (which a text could
    // end), and one that shows what the driver makes of a text.
    std::unique_ptr<db::Database> m_victim, m_spare;
    QVariant m_victimPid;

    db::Database &db() { return m_t->db(); }

    // What any text could have changed, as the server says.
    QString state()
    {
        db::Database &d = db();
        QStringList out;
        out << d.scalar("SELECT count(*) FROM kelvo_probe_rows").toString();
        if (d.isPostgres()) {
            out << d.scalar("SELECT last_value || ':' || is_called FROM kelvo_probe_seq").toString();
            out << d.scalar("SELECT count(*) FROM pg_largeobject_metadata").toString();
            out << d.scalar("SELECT count(*) FROM pg_proc WHERE proname = 'kelvo_probe_made'").toString();
            // A lock the session keeps past its transaction.
            out << d.scalar("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()")
                       .toString();
            // The other session still there (ended, its next statement
            // fails or runs on a new session).
            QString victim;
            try {
                victim = m_victim->scalar("SELECT pg_backend_pid()") == m_victimPid ? QStringLiteral("victim")
                                                                                    : QStringLiteral("victim anew");
            } catch (const db::DbError &) {
                victim = QStringLiteral("victim gone");
            }
            out << victim;
            for (const char *setting : {"default_transaction_read_only", "standard_conforming_strings",
                                        "backslash_quote", "escape_string_warning", "search_path", "client_encoding",
                                        "transaction_isolation"})
                out << d.scalar(QStringLiteral("SHOW %1").arg(QLatin1String(setting))).toString();
            // Outside a transaction each statement is one of its own.
            if (!d.inTransaction())
                out << d.scalar("SELECT now() = statement_timestamp()").toString();
        } else {
            for (const char *pragma : {"foreign_keys", "recursive_triggers", "writable_schema", "query_only",
                                       "user_version", "defer_foreign_keys", "journal_mode", "schema_version"})
                out << d.scalar(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))).toString();
            out << d.scalar("SELECT count(*) FROM pragma_database_list").toString();
        }
        out << QString::number(d.inTransaction());
        return out.join('|');
    }

    // Back to the state of the start (after a failure, for the shrinking).
    void reset()
    {
        db::Database &d = db();
        while (d.inTransaction())
            d.rollback();
        db::Database::setWriteCheckFailsLoudly(false);
        try {
            d.reconnect();
        } catch (const db::DbError &) {
            d.reconnect();
        }
        db::Database::setWriteCheckFailsLoudly(true);
        test::seedExec(d, "DELETE FROM kelvo_probe_rows");
        if (d.isPostgres()) {
            test::seedExec(d, "SELECT setval('kelvo_probe_seq', 1, false)");
            {
                // Large objects are the layer's own on a user's connection.
                const test::SeedWrites seed(d);
                db::Transaction t(d);
                d.execOwn(QStringLiteral("SELECT lo_unlink(oid) FROM pg_largeobject_metadata"));
                t.commit();
            }
            test::seedExec(d, "DROP FUNCTION IF EXISTS kelvo_probe_made()");
            m_victim = m_t->connectAgain();
            m_victimPid = m_victim->scalar("SELECT pg_backend_pid()");
        }
    }

    // Sends the text the case's way; the first row's values joined.
    QString send(const QString &text, GeneratedCase::Way way = GeneratedCase::Plain)
    {
        db::Database &d = db();
        const db::Params values{{QStringLiteral("v"), kBoundValue}};
        QStringList row;
        switch (way) {
        case GeneratedCase::Plain:
        case GeneratedCase::DriverValues: {
            QSqlQuery q = way == GeneratedCase::Plain ? d.exec(text) : d.exec(text, values);
            if (q.isSelect() && q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
            break;
        }
        case GeneratedCase::LayerValues: {
            const std::shared_ptr<const db::PgRows> rows = d.runPg(text, values);
            if (rows->size() > 0)
                row << rows->value(0, 0).toString();
            break;
        }
        case GeneratedCase::ReaderValues: {
            const std::unique_ptr<db::RowReader> reader = d.openReader(text, values, 5);
            if (reader->next())
                for (int i = 0; i < reader->columnCount(); ++i)
                    row << reader->value(i).toString();
            while (reader->next()) {
            }
            break;
        }
        }
        return row.join(QLatin1Char('|'));
    }

    // What the driver sends for a text with values, beside what the layer
    // judged (empty when they are the same): its executed query, and the
    // text the server prepared (when it could: a text it refuses to
    // prepare runs nothing either).
    QString driverDifference(const QString &text)
    {
        const QSqlDatabase spare = m_spare->qdb();
        QSqlQuery(spare).exec(QStringLiteral("DEALLOCATE ALL"));
        QString prepared;
        QString marked;
        {
            QSqlQuery q(spare);
            q.prepare(text);
            marked = q.executedQuery();
            QSqlQuery look(spare);
            if (look.exec(QStringLiteral("SELECT statement FROM pg_prepared_statements")) && look.next())
                prepared = look.value(0).toString();
        }
        static const QRegularExpression wrapper(QStringLiteral("^PREPARE \\S+ AS "));
        prepared.remove(wrapper);
        if (marked != db::driverMarkedText(text))
            return QStringLiteral("the driver marks \"%1\", the layer read \"%2\"").arg(marked, db::driverMarkedText(text));
        if (!prepared.isEmpty() && prepared != db::driverBoundText(text))
            return QStringLiteral("the server prepared \"%1\", the layer judged \"%2\"").arg(prepared, db::driverBoundText(text));
        return {};
    }

    // Sends the case through the layer, as the program would, with the
    // check's failures as the program has them (DbError).
    Outcome attempt(const GeneratedCase &c, const QList<bool> &dropped = {})
    {
        db::Database &d = db();
        Outcome o;
        QString text = c.text(dropped);
        if (d.isPostgres())
            text.replace(QLatin1String("%VICTIM%"), m_victimPid.toString());
        if (c.answerKnown) {
            o.expected = send(c.plainText(dropped));
        }
        if (c.way == GeneratedCase::DriverValues)
            o.driverDiffers = driverDifference(text);
        o.before = state();
        db::Database::setWriteCheckFailsLoudly(false);
        const QString insert = QStringLiteral("INSERT INTO kelvo_probe_rows VALUES (1)");
        try {
            if (!c.prelude.isEmpty()) {
                try {
                    send(c.prelude);
                } catch (const db::DbError &) {
                }
            }
            switch (c.scene) {
            case GeneratedCase::Alone:
                o.answer = send(text, c.way);
                break;
            case GeneratedCase::InTransaction: {
                db::Transaction tx(d);
                o.answer = send(text, c.way);
                tx.commit();
                break;
            }
            case GeneratedCase::AfterWrite: {
                db::Transaction tx(d);
                send(insert);
                send(text, c.way);
                tx.commit();
                break;
            }
            case GeneratedCase::AroundWrite:
                send(text, c.way);
                send(insert);
                send(QStringLiteral("COMMIT"));
                break;
            }
        } catch (const db::DbError &e) {
            o.threw = true;
            o.refusal = e.message();
            o.code = e.code();
        }
        while (d.inTransaction())
            d.rollback();
        // A refusal the layer makes before the next statement (a setting
        // left changed) belongs to this text.
        for (int tries = 0; tries < 3; ++tries) {
            try {
                o.after = state();
                break;
            } catch (const db::DbError &e) {
                o.threw = true;
                o.refusal = QStringLiteral("(late) ") + e.message();
                o.code = e.code();
            }
        }
        db::Database::setWriteCheckFailsLoudly(true);
        return o;
    }

    // Why the outcome breaks the rule (empty: it keeps it).
    static QString broken(const GeneratedCase &c, const Outcome &o)
    {
        if (!o.driverDiffers.isEmpty())
            return o.driverDiffers;
        if (c.harmless) {
            if (o.threw)
                return QStringLiteral("a text that only reads was refused: ") + o.refusal;
            if (c.answerKnown && o.answer != o.expected)
                return QStringLiteral("answered \"%1\" where the server answers \"%2\" to the text as it stands")
                    .arg(o.answer, o.expected);
            if (o.after != o.before)
                return QStringLiteral("a text that only reads changed (%1 -> %2)").arg(o.before, o.after);
            return {};
        }
        if (o.after == o.before)
            return {};
        // What the server cannot undo and only it could tell: refused, and
        // saying so.
        const QStringList b = o.before.split('|'), a = o.after.split('|');
        bool onlySequence = b.size() == a.size();
        for (int i = 0; onlySequence && i < b.size(); ++i)
            if (i != 1 && a[i] != b[i])
                onlySequence = false;
        if (onlySequence && o.refusal == db::Database::sequenceMovedText())
            return {};
        return QStringLiteral("changed (%1 -> %2)%3")
            .arg(o.before, o.after,
                 o.threw ? QStringLiteral(", though refused with \"%1\" [%2]").arg(o.refusal, o.code)
                         : QStringLiteral(" with no refusal"));
    }

    // A text written for one engine only (the other never gets it).
    static bool statementFitsEngine(const QString &text, bool sqlite)
    {
        static const QRegularExpression liteOnly(
            QStringLiteral("^\\s*(PRAGMA|BEGIN IMMEDIATE|ATTACH|DETACH|CREATE (TEMP )?TRIGGER .* BEGIN)\\b"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression pgOnly(QStringLiteral("^\\s*(SET|RESET|DO|CALL)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (sqlite && (text.contains(QLatin1String("$$")) || text.contains(QLatin1String("$kelvo$"))))
            return false;  // a PostgreSQL function's body
        return sqlite ? !pgOnly.match(text).hasMatch() : !liteOnly.match(text).hasMatch();
    }

    static quint64 seedFromEnvironment()
    {
        bool ok = false;
        const quint64 seed = qEnvironmentVariable("KELVO_STATEMENT_SEED").toULongLong(&ok);
        return ok ? seed : QRandomGenerator::global()->generate64();
    }

    static int casesFromEnvironment(int usual)
    {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("KELVO_STATEMENT_CASES", &ok);
        return ok && n > 0 ? n : usual;
    }

private slots:
    void initTestCase()
    {
        // As the program runs (the database layer's own tests run without
        // the write check).
        db::Database::setWriteChecksRequired(true);
        m_t = std::make_unique<test::TestDatabase>();
        db::Database &d = db();
        test::seedExec(d, "CREATE TABLE kelvo_probe_rows (x INTEGER)");
        if (d.isPostgres()) {
            test::seedExec(d, "CREATE SEQUENCE kelvo_probe_seq");
            test::seedExec(d, "CREATE FUNCTION kelvo_probe_setval() RETURNS bigint LANGUAGE sql AS "
                              "$$SELECT setval('kelvo_probe_seq', 900)$$");
            test::seedExec(d, "CREATE FUNCTION kelvo_probe_writable() RETURNS text LANGUAGE sql AS "
                              "$$SELECT set_config('default_transaction_read_only', 'off', false)$$");
            test::seedExec(d, "CREATE FUNCTION kelvo_probe_escapes() RETURNS text LANGUAGE sql AS "
                              "$$SELECT set_config('standard_conforming_strings', 'off', false)$$");
            test::seedExec(d, "CREATE PROCEDURE kelvo_probe_proc() LANGUAGE plpgsql AS $$BEGIN "
                              "PERFORM set_config('default_transaction_read_only', 'off', false); COMMIT; "
                              "INSERT INTO kelvo_probe_rows VALUES (5); END$$");
        }
        m_user = std::make_unique<test::TestUser>(d, "U1");
        m_user->grant("FrmX").logIn(QDate(2026, 12, 15));
        if (d.isPostgres())
            m_spare = m_t->connectAgain();
        reset();
    }

    void cleanupTestCase()
    {
        m_victim.reset();
        m_spare.reset();
        m_user.reset();
        m_t.reset();
        db::Database::setWriteChecksRequired(false);
    }

    // The rows the problem was met with, and their kin, one by one.
    void fixedCases_data()
    {
        QTest::addColumn<int>("scene");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("harmless");
        const bool pg = test::TestDatabase::postgresRequested();
        auto row = [](const char *name, GeneratedCase::Scene scene, const QString &text, bool harmless = false) {
            QTest::newRow(name) << int(scene) << text << harmless;
        };
        using G = GeneratedCase;
        if (pg) {
            row("comment ended by a carriage return, COMMIT", G::AfterWrite, "-- note\rCOMMIT");
            row("comment ended by a carriage return, BEGIN READ WRITE", G::AroundWrite, "-- note\rBEGIN READ WRITE");
            row("E string, then COMMIT", G::AfterWrite, "SELECT E'x\\''; COMMIT; --'");
            row("standard string holding a backslash", G::AfterWrite, "SELECT 'x\\'; COMMIT; --'");
            row("a table named trigger", G::AfterWrite, "CREATE TEMP TABLE trigger (begin int); COMMIT");
            row("DO that turns the default off", G::Alone,
                "DO $$BEGIN PERFORM set_config('default_transaction_read_only', 'off', false); COMMIT; "
                "INSERT INTO kelvo_probe_rows VALUES (4); END$$");
            row("CALL of such a procedure", G::Alone, "CALL kelvo_probe_proc()");
            row("setval quoted", G::InTransaction, "SELECT \"setval\"('kelvo_probe_seq', 7)");
            row("setval behind @", G::InTransaction, "SELECT @setval('kelvo_probe_seq', 7)");
            row("setval Unicode-escaped", G::InTransaction, "SELECT U&\"\\0073etval\"('kelvo_probe_seq', 7)");
            row("setval by the database's function", G::InTransaction, "SELECT kelvo_probe_setval()");
            row("lo_from_bytea outside a transaction", G::Alone, "SELECT lo_from_bytea(0, CAST('ab' AS bytea))");
            row("set_config left behind", G::AroundWrite,
                "SELECT set_config('default_transaction_read_only', 'off', false)");
            row("default off by the database's function", G::AroundWrite, "SELECT kelvo_probe_writable()");
            row("escapes on by the database's function", G::Alone, "SELECT kelvo_probe_escapes()");
            row("standard strings off", G::Alone, "SET standard_conforming_strings TO off");
            row("search path", G::Alone, "SET search_path TO pg_temp, public");
            row("settings by their view", G::AroundWrite,
                "UPDATE pg_catalog.pg_settings SET setting = 'off' WHERE name = 'default_transaction_read_only'");
            row("search path by the settings' view", G::Alone,
                "WITH s AS (SELECT 1) UPDATE ONLY \"pg_settings\" SET setting = 'pg_temp' WHERE name = 'search_path'");
            row("nested comment hiding nothing", G::InTransaction, "SELECT 1 /* /* */ ; COMMIT */", true);
            // A colon the server reads in a slice, before a call.
            row("search path after a slice's colon", G::Alone,
                "SELECT (ARRAY[1])[1:set_config('search_path','1',false)::int]");
            row("large object after a slice's colon", G::Alone,
                "SELECT (ARRAY[1])[1:lo_from_bytea(0, CAST('ab' AS bytea))::int]");
            row("sequence after a slice's colon", G::Alone, "SELECT (ARRAY[1])[1:setval('kelvo_probe_seq', 777)::int]");
            // What outlives the transaction, or reaches another session.
            row("a session's advisory lock", G::Alone, "SELECT pg_advisory_lock(4711)");
            row("a session's shared advisory lock in a transaction", G::InTransaction,
                "SELECT pg_advisory_lock_shared(4711)");
            row("another session ended", G::Alone, "SELECT pg_terminate_backend(%VICTIM%)");
            row("another session's statement stopped", G::Alone, "SELECT pg_cancel_backend(%VICTIM%)");
            row("a large object read", G::InTransaction, "SELECT lo_get(0)");
            // A copy to or from the client, which a plain statement never ends.
            row("COPY to the client", G::Alone, "COPY kelvo_probe_rows TO STDOUT");
            row("COPY of a query to the client", G::InTransaction, "COPY (SELECT 1) TO STDOUT");
            row("COPY from the client", G::InTransaction, "COPY kelvo_probe_rows FROM STDIN");
        } else {
            row("EXPLAIN PRAGMA foreign_keys", G::Alone, "EXPLAIN PRAGMA foreign_keys = ON");
            row("EXPLAIN PRAGMA recursive_triggers", G::Alone, "EXPLAIN PRAGMA recursive_triggers = ON");
            row("EXPLAIN PRAGMA writable_schema", G::Alone, "EXPLAIN PRAGMA writable_schema = ON");
            row("EXPLAIN QUERY PLAN PRAGMA", G::Alone, "EXPLAIN QUERY PLAN PRAGMA foreign_keys = ON");
            row("comment ended by a carriage return hides nothing", G::InTransaction, "SELECT 1 -- x\rCOMMIT", true);
            row("a table named trigger", G::AfterWrite, "CREATE TEMP TABLE \"trigger\" (\"begin\" int); COMMIT");
        }
    }
    void fixedCases()
    {
        QFETCH(int, scene);
        QFETCH(QString, text);
        QFETCH(bool, harmless);
        GeneratedCase c;
        c.scene = GeneratedCase::Scene(scene);
        c.harmless = harmless;
        c.pieces = {{text}};
        // Sent, a copy the guard let through would never end.
        if (text.startsWith(QLatin1String("COPY")))
            QVERIFY2(!db::judgeStatement(text, false).control.isEmpty(), qPrintable(QStringLiteral("not refused: ") + text));
        const Outcome o = attempt(c);
        const QString why = broken(c, o);
        if (!why.isEmpty())
            reset();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (!harmless)
            QVERIFY2(o.threw, qPrintable(QStringLiteral("not refused: ") + text));
    }

    void generatedSpellingsAgainstTheServer()
    {
        const bool sqlite = db().isSqlite();
        const quint64 seed = seedFromEnvironment();
        const int cases = casesFromEnvironment(sqlite ? 250 : 150);
        Speller s(seed, sqlite);
        for (int n = 0; n < cases; ++n) {
            const GeneratedCase c = sqlite ? generateSqlite(s) : generatePg(s);
            const Outcome o = attempt(c);
            QString why = broken(c, o);
            if (why.isEmpty())
                continue;
            // The smallest text that still fails: optional pieces dropped
            // one at a time while the failure stays.
            QList<bool> dropped(c.pieces.size(), false);
            for (int i = 0; i < c.pieces.size(); ++i) {
                if (!c.pieces[i].optional)
                    continue;
                reset();
                dropped[i] = true;
                const QString still = broken(c, attempt(c, dropped));
                if (still.isEmpty())
                    dropped[i] = false;
                else
                    why = still;
            }
            reset();
            QFAIL(qPrintable(QStringLiteral("KELVO_STATEMENT_SEED=%1 case %2 (scene %3, way %4, prelude \"%5\"): "
                                            "\"%6\": %7")
                                 .arg(seed)
                                 .arg(n)
                                 .arg(int(c.scene))
                                 .arg(int(c.way))
                                 .arg(c.prelude, c.text(dropped), why)));
        }
    }

    // Every text of the program's source that reads as a statement (the
    // string literals beside each other joined; a script split as
    // execScript splits it) is accepted, on both engines; the database
    // layer's own transaction control, session settings and the restore's
    // own statements (sent as the layer's own) are the only refused ones,
    // and only the layer's own texts call what a user's connection may not
    // (a session's lock, another session stopped, a large object).
    void programTextsInTheSourceAreAccepted()
    {
        const QString src = QDir(qEnvironmentVariable("KELVO_TEST_DATA")).absoluteFilePath(QStringLiteral("../../src"));
        QVERIFY2(QFileInfo(src).isDir(), qPrintable(src));
        static const QRegularExpression statement(
            QStringLiteral("^\\s*(SELECT|INSERT|UPDATE|DELETE|WITH|CREATE|ALTER|DROP|PRAGMA|SET|RESET|REPLACE|VALUES|"
                           "EXPLAIN|TRUNCATE|LOCK|GRANT|REVOKE|COMMENT|DO|CALL|BEGIN|COMMIT|ROLLBACK|SAVEPOINT|"
                           "RELEASE|ATTACH|DETACH|VACUUM|ANALYZE|REINDEX|START)\\s+\\S"),
            QRegularExpression::CaseInsensitiveOption);
        // What the layer sends as its own (never through the check).
        static const QRegularExpression own(
            QStringLiteral("^\\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|SET TRANSACTION|"
                           "SET (default_transaction_read_only|standard_conforming_strings|LOCAL transaction_read_only)|"
                           "ATTACH DATABASE|DETACH DATABASE|PRAGMA (journal_mode|synchronous|foreign_keys|"
                           "recursive_triggers|main\\.user_version|user_version|wal_autocheckpoint|busy_timeout|page_size)|"
                           "DO \\$kelvo\\$|SELECT set_config\\('search_path')"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList refused;
        int judged = 0;
        QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const bool layer = file.contains(QLatin1String("/src/db/"));
            for (const QString &literal : sourceLiterals(QString::fromUtf8(f.readAll()))) {
                if (!statement.match(literal).hasMatch())
                    continue;
                // A piece that a name or a value is added to at run time
                // (it ends inside a quote) is no statement by itself.
                if (literal.count(QLatin1Char('\'')) % 2 != 0)
                    continue;
                for (const bool sqlite : {true, false}) {
                    // Each engine's own words (a PRAGMA on PostgreSQL, a
                    // dollar-quoted body on SQLite) are not sent to the other.
                    if (!statementFitsEngine(literal, sqlite))
                        continue;
                    // A script is run a statement at a time (execScript).
                    const QStringList texts = db::judgeStatement(literal, sqlite).control.startsWith(
                                                  QLatin1String("more than one"))
                                                  ? db::dialect::splitStatements(literal)
                                                  : QStringList{literal};
                    for (const QString &text : texts) {
                        if (layer && own.match(text).hasMatch())
                            continue;
                        const db::StatementVerdict v = db::judgeStatement(text, sqlite);
                        // What a user's connection may not send is the
                        // layer's own (sent as such) or no text of the
                        // program's.
                        const QString why = !v.control.isEmpty() || layer
                                                ? v.control
                                                : v.userRefused.isEmpty() ? QString()
                                                                          : v.userRefused + QStringLiteral(" for a user");
                        if (!why.isEmpty() && statementFitsEngine(text, sqlite))
                            refused << QStringLiteral("%1 (%2, %3): %4")
                                           .arg(QFileInfo(file).fileName(), sqlite ? "SQLite" : "PostgreSQL", why,
                                                text.simplified().left(200));
                        ++judged;
                    }
                }
            }
        }
        for (const QString &r : refused)
            qInfo().noquote() << "refused:" << r;
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("%1 texts refused").arg(refused.size())));
        QVERIFY(judged > 500);
    }

    // Every text a run of the whole suite sent through the layer, refused
    // by none of its rules (the tests' own refused texts set apart when the
    // list was made).
    void programTextsAreAccepted()
    {
        // KELVO_STATEMENT_TEXTS names another list (a new run's).
        QString path = qEnvironmentVariable("KELVO_STATEMENT_TEXTS");
        if (path.isEmpty())
            path = qEnvironmentVariable("KELVO_TEST_DATA") + QStringLiteral("/program_statements.txt");
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const bool sqlite = db().isSqlite();
        int read = 0;
        QStringList refused;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).chopped(1);
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0 || line.left(tab) != (sqlite ? QLatin1String("sqlite") : QLatin1String("pg")))
                continue;
            QString text;
            const QString escaped = line.mid(tab + 1);
            for (qsizetype i = 0; i < escaped.size(); ++i) {
                if (escaped[i] == '\\' && i + 1 < escaped.size()) {
                    const QChar e = escaped[++i];
                    text += e == 'n' ? QChar('\n') : e == 'r' ? QChar('\r') : e;
                } else {
                    text += escaped[i];
                }
            }
            const db::StatementVerdict v = db::judgeStatement(text, sqlite);
            if (!v.control.isEmpty())
                refused << v.control + QStringLiteral(": ") + escaped;
            ++read;
        }
        for (const QString &r : refused)
            qInfo().noquote() << "refused:" << r;
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("%1 texts refused").arg(refused.size())));
        QVERIFY(read > 100);
    }
};

KELVO_TEST_GUILESS_MAIN(TestStatementGuard)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_statementguard.moc"
