#include "db/statementguard.h"

namespace kelvo::db {

namespace {

bool guardWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The signs kept of a statement's start: enough to tell SET LOCAL x from
// SET x and PRAGMA s.x = v from PRAGMA s.x(t).
constexpr int kGuardLeading = 8;

}  // namespace

StatementWords statementWords(const QString &sql, bool sqlite)
{
    StatementWords out;
    QStringList current;
    bool content = false;
    // A trigger's body (BEGIN ... END) holds statements of its own, and a
    // CASE inside it ends with END too.
    bool trigger = false;
    int body = 0, cases = 0;
    auto sign = [&](const QString &s) {
        content = true;
        if (current.size() < kGuardLeading)
            current << s;
    };
    auto endStatement = [&] {
        if (content)
            out.statements.append(current);
        current.clear();
        content = false;
        trigger = false;
        body = cases = 0;
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // PostgreSQL's block comments nest; SQLite's end at the first */.
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (!sqlite && sql[i] == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (sql[i] == QLatin1Char('*') && i + 1 < n && sql[i + 1] == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == QLatin1Char(';')) {
            if (body == 0)
                endStatement();
            ++i;
        } else if (c == QLatin1Char('\'')) {
            // E'..' takes backslash escapes (PostgreSQL).
            const bool escapes = !sqlite && i > 0 && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e')) &&
                                 (i < 2 || !guardWordChar(sql[i - 2]));
            ++i;
            while (i < n) {
                if (escapes && sql[i] == QLatin1Char('\\')) {
                    i += 2;
                } else if (sql[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    ++i;
                }
            }
            sign(QStringLiteral("'"));
        } else if (c == QLatin1Char('"') || (sqlite && (c == QLatin1Char('`') || c == QLatin1Char('[')))) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    if (close != QLatin1Char(']') && i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            sign(QStringLiteral("\""));
        } else if (!sqlite && c == QLatin1Char('$') && (next.isLetter() || next == QLatin1Char('_') || next == QLatin1Char('$'))) {
            // $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
                sign(QStringLiteral("$"));
            } else {
                sign(QStringLiteral("$"));
                i = j;
            }
        } else if (c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('?') ||
                   (c == QLatin1Char('$') && next.isDigit())) {
            // A placeholder: its name is no word of the statement.
            if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
                sign(QStringLiteral("::"));
                i += 2;
                continue;
            }
            ++i;
            while (i < n && guardWordChar(sql[i]))
                ++i;
            sign(QStringLiteral("?"));
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && guardWordChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            out.words.insert(word);
            if (word == QLatin1String("TRIGGER") && current.value(0) == QLatin1String("CREATE"))
                trigger = true;
            else if (trigger && word == QLatin1String("BEGIN"))
                ++body;
            else if (body > 0 && word == QLatin1String("CASE"))
                ++cases;
            else if (body > 0 && word == QLatin1String("END"))
                cases > 0 ? --cases : --body;
            sign(word);
            i = j;
        } else if (c == QLatin1Char('(') && current.isEmpty()) {
            // (SELECT ...): the statement begins inside.
            content = true;
            ++i;
        } else {
            sign(QString(c));
            ++i;
        }
    }
    endStatement();
    return out;
}

QString controlStatementRefusal(const QString &sql, bool sqlite)
{
    const StatementWords w = statementWords(sql, sqlite);
    if (w.statements.size() > 1)
        return QStringLiteral("more than one statement in one text");
    if (w.statements.isEmpty())
        return {};
    const QStringList &s = w.statements.first();
    const QString first = s.value(0);
    static const QSet<QString> control{QStringLiteral("BEGIN"),     QStringLiteral("START"),
                                       QStringLiteral("COMMIT"),    QStringLiteral("END"),
                                       QStringLiteral("ROLLBACK"),  QStringLiteral("ABORT"),
                                       QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
                                       QStringLiteral("ATTACH"),    QStringLiteral("DETACH"),
                                       QStringLiteral("DISCARD"),
                                       QStringLiteral("VACUUM"),    QStringLiteral("CHECKPOINT"),
                                       QStringLiteral("LOAD")};
    if (control.contains(first))
        return first + QStringLiteral(" is the database layer's own");
    if (first == QLatin1String("PREPARE") && s.value(1) == QLatin1String("TRANSACTION"))
        return QStringLiteral("PREPARE TRANSACTION is the database layer's own");
    if (first == QLatin1String("SET") || first == QLatin1String("RESET")) {
        // The settings that guard writes and transactions, and all at once
        // (RESET ALL), are the layer's; an ordinary setting (a lock's wait,
        // the server's own role checks) is not.
        static const QSet<QString> guarded{QStringLiteral("TRANSACTION"),
                                           QStringLiteral("SESSION"),
                                           QStringLiteral("TRANSACTION_READ_ONLY"),
                                           QStringLiteral("DEFAULT_TRANSACTION_READ_ONLY"),
                                           QStringLiteral("TRANSACTION_ISOLATION"),
                                           QStringLiteral("DEFAULT_TRANSACTION_ISOLATION"),
                                           QStringLiteral("CHARACTERISTICS"),
                                           QStringLiteral("CONSTRAINTS")};
        const int at = s.value(1) == QLatin1String("LOCAL") || s.value(1) == QLatin1String("SESSION") ? 2 : 1;
        const QString name = s.value(at);
        if (!name.isEmpty() && name != QLatin1String("ALL") && !guarded.contains(name) &&
            !(name == QLatin1String("SESSION") && at == 1))
            return {};
        return first + QStringLiteral(" %1 is the database layer's own").arg(name.toLower());
    }
    if (first == QLatin1String("PRAGMA")) {
        // PRAGMA [schema.]name [= value | (argument)]
        int at = 1;
        if (s.value(2) == QLatin1String("."))
            at = 3;
        const QString name = s.value(at);
        const QString after = s.value(at + 1);
        static const QSet<QString> reading{
            QStringLiteral("TABLE_INFO"),       QStringLiteral("TABLE_XINFO"),   QStringLiteral("INDEX_LIST"),
            QStringLiteral("INDEX_INFO"),       QStringLiteral("INDEX_XINFO"),   QStringLiteral("FOREIGN_KEY_LIST"),
            QStringLiteral("FOREIGN_KEY_CHECK"), QStringLiteral("INTEGRITY_CHECK"), QStringLiteral("QUICK_CHECK"),
            // moves the log into the file: no change of the data
            QStringLiteral("WAL_CHECKPOINT")};
        if (after == QLatin1String("=") || (after == QLatin1String("(") && !reading.contains(name)))
            return QStringLiteral("PRAGMA %1 is the database layer's own").arg(name.toLower());
    }
    return {};
}

QString lastingChangeCalled(const QString &sql, bool sqlite)
{
    if (sqlite)
        return {};
    // What the server does not undo when the transaction is rolled back.
    static const QStringList lasting{QStringLiteral("SETVAL"),       QStringLiteral("PG_LOGICAL_EMIT_MESSAGE"),
                                     QStringLiteral("LO_EXPORT"),    QStringLiteral("DBLINK"),
                                     QStringLiteral("DBLINK_EXEC"),  QStringLiteral("PG_FILE_WRITE"),
                                     QStringLiteral("PG_FILE_RENAME"), QStringLiteral("PG_FILE_UNLINK")};
    // Cheap first look: the name is in the text at all.
    bool mentioned = false;
    for (const QString &f : lasting)
        if (sql.contains(f, Qt::CaseInsensitive)) {
            mentioned = true;
            break;
        }
    if (!mentioned)
        return {};
    const StatementWords w = statementWords(sql, sqlite);
    for (const QString &f : lasting)
        if (w.words.contains(f))
            return f.toLower();
    return {};
}

}  // namespace kelvo::db
