#pragma once
// What the files of Database share and nothing else sees: the process's
// settings of the write watch, the layer's own statements, and the words
// of the moments 取消 is refused. Only src/db/database*.cpp include this.

#include <QString>

namespace kelvo::db {

// Why 取消 is refused while the commit is on its way, and while a
// transaction is undone.
// The commit's word names what the work stores (a save where it says
// nothing).
QString commitSentWhy();
QString rollbackRunsWhy();

// A statement that changes nothing, so that running it again after the
// connection broke is harmless: reads, the start of a transaction and the
// connection's own settings.
bool isRepeatable(const QString &sql);

bool isCommit(const QString &sql);

// The check of writes (see Database::writeChecksRequired).
extern bool s_writeChecksRequired;
extern bool s_writeCheckFailsLoudly;
extern bool s_autocommitAllowed;
extern void (*s_autocommitObserver)(const QString &);

// The statements of the layer itself (BEGIN, COMMIT, savepoints, the
// connection's settings): no write a user's command makes.
class OwnStatement {
public:
    explicit OwnStatement(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~OwnStatement() { m_flag = m_was; }
    OwnStatement(const OwnStatement &) = delete;
    OwnStatement &operator=(const OwnStatement &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

// The marks of a transaction whose writes were checked, or need no check.
const QString &writesAuthorizedMark();
const QString &writesExemptMark();

}  // namespace kelvo::db
