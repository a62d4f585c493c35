#pragma once
// Fixtures that screen and service tests share; they need the core only and
// work alike on SQLite and PostgreSQL.
//
// - tableRows / tablesRows / rowChanges: the rows of chosen tables as text,
//   to compare before and after.
// - FailingTrigger: the n-th insert, update or delete on a table fails.
// - TestUser: a user with chosen rights, logged in.
// - logInUser: the logged-in user of a screen fixture, on its connections.
// - queryRows: the rows a query returns, as text.
// - addItems, addWarehouse, addPartner, addAccount, addEmployee, openAllMonths: the
//   master data the document tests post against.
// - refusal: the message a write of the core is refused with.

#include "core/loginstate.h"
#include "core/rights.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <type_traits>

namespace kelvo::db {
class Database;
}

namespace kelvo::test {

// Rows a test writes itself to set up what it needs, as a database made
// elsewhere would hold them: every transaction begun on db while it lives
// (and the one open when it is made) is exempt from the right check every
// transaction that writes must run (db::Database::writeChecksRequired).
// Only test programs have it (the program has no such exemption). Writes
// outside a transaction are refused on a connection that acts for a user,
// in tests as in the program: a seed writes in a transaction (seedExec).
class SeedWrites {
public:
    explicit SeedWrites(db::Database &db);
    ~SeedWrites();
    SeedWrites(const SeedWrites &) = delete;
    SeedWrites &operator=(const SeedWrites &) = delete;

private:
    db::Database &m_db;
};

// Runs work (the test's own rows) in a seeded transaction: its own, or the
// caller's, which the seed then exempts as a whole.
void seeded(db::Database &db, const std::function<void()> &work);

// Runs one statement of a test's own rows in a seeded transaction of its own;
// inside the caller's transaction it is that transaction's statement (its
// check, or its lack, holds for it).
void seedExec(db::Database &db, const QString &sql, const QList<QPair<QString, QVariant>> &params = {});
// The same through what points at a connection (a pointer, a test database).
template <class Holder>
void seedExec(Holder &&holder, const QString &sql, const QList<QPair<QString, QVariant>> &params = {})
{
    if constexpr (std::is_pointer_v<std::remove_cvref_t<Holder>>)
        seedExec(*holder, sql, params);
    else
        seedExec(*holder.operator->(), sql, params);
}

// Every row of a table as one line of text, cells joined by '|': numbers with
// `decimals` places (rounding dust and minus zero read 0), NULL as "NULL",
// everything else as its text; the row version (UserEditFlag) is left out.
// The rows are ordered by orderBy (column names,
// comma separated; ties in the order of every column), or sorted as text when
// orderBy is empty, so two snapshots of the same rows are equal on either
// engine. Table and column names are checked against the schema.
QStringList tableRows(db::Database &db, const QString &table, const QString &orderBy = {}, int decimals = 6);

// The rows of several tables, each line "Table:cells", tables in the order
// given and the rows of each sorted as text.
QStringList tablesRows(db::Database &db, const QStringList &tables, int decimals = 6);

// What turned `before` into `after`: "- line" for each line gone and
// "+ line" for each new one (a line that is there twice counts twice);
// empty when nothing changed.
QStringList rowChanges(const QStringList &before, const QStringList &after);

// Makes the n-th row that statements of one kind (INSERT, UPDATE or DELETE)
// write to a table fail, and every later one, until the object goes. The
// failure is an ordinary database error (db::DbError) whose text is
// message(). With one row per statement, as bills and lists write, that is
// the n-th statement; a statement of many rows fails at its n-th row, as a
// whole.
//
// The count is kept in a table of its own, inside the transactions it
// counts: a transaction that is rolled back takes its rows off the count (a
// retry fails at the same row again), and clearing every table starts the
// count again. Updates that only move a row version (UserEditFlag) are not
// counted.
class FailingTrigger {
public:
    FailingTrigger(db::Database &db, const QString &table, const QString &statement, int n = 1);
    ~FailingTrigger();
    FailingTrigger(const FailingTrigger &) = delete;
    FailingTrigger &operator=(const FailingTrigger &) = delete;

    // The database's error text contains this.
    QString message() const { return m_message; }
    // Rows counted so far (by committed work and the current transaction).
    int count() const;
    // Drops the trigger now (the destructor does it otherwise).
    void remove();

private:
    db::Database &m_db;
    QString m_table;
    QString m_name;
    QString m_message;
    bool m_installed = false;
};

// The program's session that the logins below set: the screens' login()
// (platform/session.h) in the tests and benchmarks that link the screens
// (the test runner puts it in use for them; a benchmark that opens screens
// does it itself), else a login state of the test support's own.
void useProgramSession(LoginState &(*session)());
LoginState &programSession();

// A user of the program with chosen rights: a row in UserTable and
// SetUserTable (every flag off, no password) and no rights row for any form
// until grant() adds one. logIn() sets the program's login state as the login
// dialog and the main window leave it (programSession()) and makes him the
// user working on the connection (and on the program's shared connection,
// appDb(), when the test installed one); the destructor puts back all as
// they were before. For screens, make the test database the
// program's connection first (TestDatabase::installAsAppDb).
//
//   TestUser user(t.db(), QStringLiteral("T01"));
//   FormRights r;
//   r.search = r.add = true;
//   user.grant(QStringLiteral("FrmItem"), r).allow({QStringLiteral("AddItemType")}).logIn();
class TestUser {
public:
    explicit TestUser(db::Database &db, const QString &userNo = QStringLiteral("T01"),
                      const QString &userName = QStringLiteral("测试员"));
    ~TestUser();
    TestUser(const TestUser &) = delete;
    TestUser &operator=(const TestUser &) = delete;

    // The user's rights row for the form (an earlier row of the form goes).
    TestUser &grant(const QString &formName, const FormRights &rights = FormRights::all());
    // Turns on flags of SetUserTable by column name: AddUserType,
    // EditItemType, SelfCheck, AddReport, ShowInPrice, ...
    TestUser &allow(const QStringList &userFlags);
    // Every flag of SetUserTable on.
    TestUser &allowAll();
    // Stores the password as the program does (hashed).
    TestUser &setPassword(const QString &password);
    // The program's login state: this user with the flags of SetUserTable,
    // the business date, the company options and the field captions; and
    // he works on the connection on that date (db::Database::workingUser).
    TestUser &logIn(const QDate &businessDate = QDate(2030, 1, 15));
    // The login state logIn() made (empty before).
    const LoginState &state() const { return m_state; }

    QString userNo() const { return m_userNo; }
    db::Database &database() const { return m_db; }

private:
    db::Database &m_db;
    QString m_userNo;
    LoginState m_saved;
    db::Database::WorkingUser m_savedWorker;
    db::Database *m_app = nullptr;  // the program's connection at logIn()
    bool m_dbIsApp = false;         // m_db was the program's connection then
    db::Database::WorkingUser m_savedAppWorker;
    LoginState m_state;
    bool m_loggedIn = false;
};

// Every month of `year` open for audits (its LockTable row replaced).
void openAllMonths(db::Database &db, int year);

// Every row a query returns as one line, cells joined by '|': doubles with
// `decimals` places (minus zero as zero), everything else as its text.
QStringList queryRows(db::Database &db, const QString &sql, const QList<QPair<QString, QVariant>> &params = {},
                      int decimals = 2);

// An enabled goods item: its number, main unit, second unit and their
// relation, the service flag, the fixed cost (ItemUnitPrice) and its name
// (the number when empty). The defaults are a piece item sold in boxes of
// 12; {"A", "个", "", 1} leaves the second unit as the table's default.
struct TestItem {
    TestItem(const QString &no, const QString &unit = QStringLiteral("个"), const QString &unit1 = QStringLiteral("箱"),
             double relation = 12, bool service = false, double fixedCost = 0, const QString &name = {})
        : no(no), unit(unit), unit1(unit1), relation(relation), service(service), fixedCost(fixedCost), name(name)
    {
    }
    QString no, unit, unit1;
    double relation;
    bool service;
    double fixedCost;
    QString name;
};
void addItems(db::Database &db, const QList<TestItem> &items);

// A warehouse; an enabled partner of a type (客户, 厂商, 客户/厂商); an
// account with its balance; an employee.
void addWarehouse(db::Database &db, const QString &no, const QString &name);
void addPartner(db::Database &db, const QString &no, const QString &name, const QString &type);
void addAccount(db::Database &db, const QString &name, double balance);
// An employee at work (在职).
void addEmployee(db::Database &db, const QString &no, const QString &name);

// A user who holds every right, as the installation's administrator: his
// employee row (added when missing), a rights row with every switch on but
// the two that hide prices, a row with every flag for every form of
// ProgramTable (his earlier rows go); and he is the acting user: the user
// working on the connection (and on appDb() when installed) and
// programSession().CurrentUserNo. For tests that call the core's checked writes
// for a user of their own.
void grantAllRights(db::Database &db, const QString &userNo);
// The rights rows of grantAllRights alone (for a user the options of a
// fixture's core writes name; nobody's login or connection changes).
void writeAllRights(db::Database &db, const QString &userNo);
// The same rights for the user of another workstation's connection: he
// works on that connection only (the login and the program's connection
// stay as they are).
void otherWorkstationUser(db::Database &db, const QString &userNo);

// A user logged in as a screen test needs him and no more: he may log in
// (his employee row, added when missing, and a rights row with every flag
// off, added when missing; no rights of any form are given and rows already
// there are kept), programSession().CurrentUserNo is his number, and he is
// the user working on the connection (and on appDb() when installed, or
// later installed from db). Fixtures that set the logged-in user's number
// use this, so that what the connection acts for and what the screens read
// are one user, who exists: the grids' layouts are made for him alone.
// Nothing is put back (the test database goes with the fixture); TestUser
// logs in a user for a while and with chosen rights.
void logInUser(db::Database &db, const QString &userNo = QStringLiteral("U1"),
               const QString &userName = QStringLiteral("测试员"));

// The decimal places of the login state.
struct Decimals {
    int quantity = 2, unitPrice = 2, price = 2, total = 2;
};

// A document screen's login: the user with the form's rights row, logged
// in on businessDate, the settings file in exeDir and the decimals given,
// which are stored as the company's options too. Returns the login state
// for further options (set them before the screen is made; options that
// the saves and audits apply must be stored with storeLoginOptions).
LoginState &logInFor(TestUser &user, const QString &formName, const FormRights &rights, const QDate &businessDate,
                     const QString &exeDir, const Decimals &decimals = {});

// Stores the login state's posting options in CompanyTable (cost method,
// negative stock, the four decimals, payables and receivables left to
// statements, tax-included prices, the order-quantity rules, numbering), as
// the options dialog does: the saves and audits of the screens read them
// there, not in the login state.
void storeLoginOptions(db::Database &db);

// The message of the database error (db::DbError, the core's refusals
// among them) that work ends in; empty when it goes through.
QString refusal(const std::function<void()> &work);

}  // namespace kelvo::test
