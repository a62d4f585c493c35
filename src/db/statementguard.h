#pragma once
// What a statement given to the database layer may not be: the layer alone
// begins and ends transactions and sets up the session (see
// Database::controlRefusedText). The text is read as the engines read it:
// comments, quoted texts and names, PostgreSQL's dollar-quoted bodies and
// placeholders are skipped, so that a word inside them counts for nothing.

#include <QSet>
#include <QString>
#include <QStringList>

namespace kelvo::db {

struct StatementWords {
    // The leading words and signs of each statement of the text (upper
    // case; a quoted text or name stands as one sign), a few each.
    QList<QStringList> statements;
    // Every bare word of the text, upper case (function names among them).
    QSet<QString> words;
};

StatementWords statementWords(const QString &sql, bool sqlite);

// Why the layer refuses the text from a caller (empty: it does not).
QString controlStatementRefusal(const QString &sql, bool sqlite);

// The function of the text, if any, whose effect the server keeps after a
// rollback (setval, ...), upper case; empty when it calls none.
QString lastingChangeCalled(const QString &sql, bool sqlite);

}  // namespace kelvo::db
