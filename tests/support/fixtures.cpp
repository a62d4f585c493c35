/*
 * Sets up rows and users in a test database, makes chosen writes fail and turns table contents
 * into text that can be compared. The set-up rows are written while a SeedWrites holds for the
 * connection; its count is what testSeedHolds() reports back to the database layer, and seeded()
 * pairs it with a transaction. The logins work on one shared LoginState, reached through
 * programSession(), and also set the working user of the given connection and of the program's
 * connection when that is another. useProgramSession() has to come before a login that the screens
 * should see, since TestUser saves and restores whichever state programSession() returns.
 */
#include "fixtures.h"

#include "core/appcontext.h"
#include "core/password.h"
#include "db/database.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace kelvo::test {

namespace {

// The connections a seed holds for, and how many seeds each.
QMutex g_seedMutex;
// Keyed by the connection's address and counted, because seeds nest: writeAllRights() holds one
// while addEmployee() makes another through seeded(). A connection without a seed has no entry.
QHash<const db::Database *, int> g_seeds;

}  // namespace

SeedWrites::SeedWrites(db::Database &db) : m_db(db)
{
    {
        // The lock ends with this inner block, before the call into the database. The mutex is not
        // recursive and testSeedHolds() takes it too, so calling out with it held could deadlock.
        const QMutexLocker lock(&g_seedMutex);
        ++g_seeds[&db];
    }
    // Comes after the count is raised, so a question to testSeedHolds() from here on already finds
    // the seed.
    m_db.exemptAsSeed();
}

SeedWrites::~SeedWrites()
{
    const QMutexLocker lock(&g_seedMutex);
    // An inner seed takes the count from 2 to 1 and the connection stays exempt; the outer one
    // takes it from 1 to 0 and the entry goes.
    if (--g_seeds[&m_db] <= 0)
        g_seeds.remove(&m_db);
}

}  // namespace kelvo::test

namespace kelvo::db {

// The test programs' answer in place of the program's (see database.h).
bool testSeedHolds(const Database &db)
{
    const QMutexLocker lock(&kelvo::test::g_seedMutex);
    // value() gives 0 for a connection that is not in the table and adds no entry for it.
    return kelvo::test::g_seeds.value(&db) > 0;
}

}  // namespace kelvo::db

namespace kelvo::test {

// An exception from work skips the commit and reaches the caller. The call may stand inside
// another transaction of the same connection, as addEmployee() does within writeAllRights().
void seeded(db::Database &db, const std::function<void()> &work)
{
    // Made before the transaction and so destroyed after it: the exemption covers the transaction
    // from its begin to its end, also when work throws.
    const SeedWrites seed(db);
    db::Transaction t(db);
    work();
    t.commit();
}

void seedExec(db::Database &db, const QString &sql, const QList<QPair<QString, QVariant>> &params)
{
    // Inside the caller's transaction: that transaction's own write, judged
    // with it.
    if (db.inTransaction()) {
        db.exec(sql, params);
        return;
    }
    const SeedWrites seed(db);
    db::Transaction t(db);
    db.exec(sql, params);
    t.commit();
}

namespace {

// The text must not depend on how an engine returns a number: with 2 decimals an integer 3 and a
// double 3.0 both read "3.00".
QString cellText(const QVariant &v, int decimals)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text that looks like a number also converts, so the type is asked as well: an item number
    // "007" stays "007" and does not become 7.000000.
    if (ok && v.typeId() != QMetaType::QString) {
        // Half a unit of the last place shown. With 2 decimals that is 0.005, so -0.004 reads
        // "0.00", where plain formatting would give "-0.00".
        const double dust = 0.5 * std::pow(10.0, -decimals);
        return QString::number(std::fabs(d) < dust ? 0.0 : d, 'f', decimals);
    }
    return v.toString();
}

}  // namespace

QStringList tableRows(db::Database &db, const QString &table, const QString &orderBy, int decimals)
{
    // Names cannot be bound as parameters. Table and order columns therefore pass through the
    // schema's own spelling before they are put into the statement.
    const QString t = db.canonicalTable(table);
    // The row version is no data: it moves with every update.
    QStringList columns = db.columns(t);
    columns.removeIf([](const QString &c) { return c.compare(QLatin1String("UserEditFlag"), Qt::CaseInsensitive) == 0; });
    QStringList order;
    for (const QString &c : orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts))
        order << db.canonicalColumn(t, c);
    // The position of each selected column follows as a tie-breaker: "ItemNo" over three columns
    // gives ORDER BY ItemNo, 1, 2, 3. Rows that still tie are equal in every selected column, so
    // their order cannot show.
    if (!order.isEmpty())
        for (int i = 1; i <= columns.size(); ++i)
            order << QString::number(i);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), t);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    QStringList out;
    QSqlQuery q = db.exec(sql);
    // The record once: it copies every column's field at each call.
    const int count = q.record().count();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < count; ++i)
            cells << cellText(q.value(i), decimals);
        out << cells.join(QLatin1Char('|'));
    }
    // Sorted here and not in SQL, because the engines may collate text differently. This compares
    // the finished lines, so "10.00" comes before "9.00".
    if (order.isEmpty())
        out.sort();
    return out;
}

// The prefix is the table name as the caller wrote it, not the schema's spelling, so two snapshots
// to be compared should name the tables alike.
QStringList tablesRows(db::Database &db, const QStringList &tables, int decimals)
{
    QStringList out;
    for (const QString &table : tables) {
        const QString prefix = table + QLatin1Char(':');
        for (const QString &row : tableRows(db, table, {}, decimals))
            out << prefix + row;
    }
    return out;
}

// A difference of multisets: each line of `after` cancels at most one equal line of `before`. From
// A, A, B to A, B, C the result is "- A", "+ C". An updated row shows as its old line gone and its
// new line added; the lines gone come first, whatever their place in the tables.
QStringList rowChanges(const QStringList &before, const QStringList &after)
{
    QStringList gone = before;
    QStringList added;
    for (const QString &row : after) {
        // Takes out one match and not all of them, or a row that was there twice and is now there
        // once would go unnoticed.
        const qsizetype i = gone.indexOf(row);
        if (i >= 0)
            gone.removeAt(i);
        else
            added << row;
    }
    QStringList out;
    for (const QString &row : std::as_const(gone))
        out << QStringLiteral("- ") + row;
    for (const QString &row : std::as_const(added))
        out << QStringLiteral("+ ") + row;
    return out;
}

// ---------------------------------------------------------------------------

FailingTrigger::FailingTrigger(db::Database &db, const QString &table, const QString &statement, int n) : m_db(db)
{
    // Shared by all triggers of the process, so several can stand in one database at once without
    // their names meeting. The old value is returned and 1 added, which makes the first one
    // kelvo_fail1.
    static QAtomicInt serial;
    static const QStringList kinds = {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    const QString kind = statement.trimmed().toUpper();
    // The kind goes into the SQL text, so it must be one of the three words. Case and surrounding
    // blanks do not matter. Both checks throw before anything is created.
    if (!kinds.contains(kind))
        throw db::DbError(QStringLiteral("no statement kind for a failing trigger: %1").arg(statement));
    if (n < 1)
        throw db::DbError(QStringLiteral("a failing trigger counts from 1, not %1").arg(n));
    // Only checked names and numbers of our own stand in the statements.
    m_table = db.canonicalTable(table);
    m_name = QStringLiteral("kelvo_fail%1").arg(serial.fetchAndAddOrdered(1) + 1);
    m_message = QStringLiteral("test failure: %1 %2 of %3").arg(kind).arg(n).arg(m_table);
    const QString counter = m_name + QStringLiteral("_count");

    // An update of the row version alone is the row-version trigger's own
    // second update (SQLite); it is no statement of the program.
    QString when;
    // The condition leaves out an update that raises the row version by exactly 1 and changes no
    // other column. IS is used for the others because it takes two NULLs as equal, where = would
    // yield NULL. An update that changes, say, a name as well is counted.
    if (kind == QLatin1String("UPDATE") && db.isSqlite() && db.hasColumn(m_table, QStringLiteral("UserEditFlag"))) {
        const QString flag = db.canonicalColumn(m_table, QStringLiteral("UserEditFlag"));
        QStringList same{QStringLiteral("NEW.%1 = OLD.%1 + 1").arg(flag)};
        for (const QString &c : db.columns(m_table))
            if (c != flag)
                same << QStringLiteral("NEW.%1 IS OLD.%1").arg(c);
        when = QStringLiteral(" WHEN NOT (%1)").arg(same.join(QStringLiteral(" AND ")));
    }

    // Table and trigger are made in one seeded transaction. If a statement throws, the constructor
    // throws too and the destructor does not run, so no later step may be needed to clean up.
    seeded(db, [&] {
        // The table starts empty and the trigger adds its single row, k = 1, when it is missing.
        // That is why the count starts again by itself after a test has cleared every table.
        db.exec(QStringLiteral("CREATE TABLE %1 (k INTEGER NOT NULL PRIMARY KEY, seen INTEGER NOT NULL)").arg(counter));
        if (db.isSqlite()) {
            // RAISE(ABORT) undoes the statement, the count with it. No conflict
            // clause: the one of the counted statement would take its place.
            db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 BEGIN "
                                   "INSERT INTO %5 (k, seen) SELECT 1, 0 WHERE NOT EXISTS (SELECT 1 FROM %5); "
                                   "UPDATE %5 SET seen = seen + 1 WHERE k = 1; "
                                   "SELECT RAISE(ABORT, '%6') FROM %5 WHERE k = 1 AND seen >= %7; END")
                        .arg(m_name, kind, m_table, when, counter, m_message)
                        .arg(n));
        } else {
            // With n = 2 the first row sets seen to 1 and passes, the second sets it to 2 and
            // raises. The exception undoes the increment as well, so the next attempt finds 1 and
            // fails again. The function must return the row, OLD for a delete since NEW is null
            // there: a BEFORE trigger that returns NULL makes PostgreSQL skip the row silently.
            db.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ DECLARE n integer; BEGIN "
                                   "INSERT INTO %2 (k, seen) VALUES (1, 0) ON CONFLICT (k) DO NOTHING; "
                                   "UPDATE %2 SET seen = seen + 1 WHERE k = 1 RETURNING seen INTO n; "
                                   "IF n >= %3 THEN RAISE EXCEPTION '%4'; END IF; "
                                   "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                        .arg(m_name, counter)
                        .arg(n)
                        .arg(m_message));
            // The trigger and its function share one name, so remove() can find both from m_name.
            db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                        .arg(m_name, kind, m_table));
        }
    });
    m_installed = true;
    // The counter table has just been added, so what the connection remembers of the schema no
    // longer matches.
    db.forgetSchemaCache();
}

FailingTrigger::~FailingTrigger()
{
    // Destructors are noexcept by default, so an error leaving this one would end the test
    // program, for instance when dropping fails. A test that wants to see such an error calls
    // remove() itself.
    try {
        remove();
    } catch (...) {
    }
}

// MAX over the still empty counter table is NULL, which reads as 0. The table is dropped by
// remove(), so ask before calling that.
int FailingTrigger::count() const
{
    return m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(seen), 0) FROM %1_count").arg(m_name)).toInt();
}

void FailingTrigger::remove()
{
    if (!m_installed)
        return;
    // Cleared before the drops: a second call, the destructor's included, does nothing, even if
    // the drops below threw.
    m_installed = false;
    // The trigger goes first. PostgreSQL refuses to drop a function that a trigger still uses, and
    // a trigger left without its counter table would fail every counted write.
    seeded(m_db, [&] {
        if (m_db.isSqlite()) {
            m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(m_name));
        } else {
            m_db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(m_name, m_table));
            m_db.exec(QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(m_name));
        }
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS %1_count").arg(m_name));
        m_db.forgetSchemaCache();
    });
}

// ---------------------------------------------------------------------------

namespace {
// Null until useProgramSession() is called; programSession() then asks the function at each call
// and keeps no reference of its own.
LoginState &(*g_programSession)() = nullptr;
}  // namespace

void useProgramSession(LoginState &(*session)()) { g_programSession = session; }

LoginState &programSession()
{
    if (g_programSession)
        return g_programSession();
    // One state for the whole process, made at first use, so what one test leaves in it the next
    // one finds.
    static LoginState own;
    return own;
}

namespace {

// The program's shared connection when the test installed one other than db.
db::Database *programConnectionBeside(db::Database &db)
{
    // Null also when db itself is the program's connection. Callers set db's user themselves, so a
    // result here is a second connection that needs the same.
    return hasAppDb() && &appDb() != &db ? &appDb() : nullptr;
}

}  // namespace

// The login state and the working user are copied in the initialiser list, before any change. Rows
// of an earlier user with this number are deleted first, so he starts without leftover rights.
TestUser::TestUser(db::Database &db, const QString &userNo, const QString &userName)
    : m_db(db), m_userNo(userNo), m_saved(programSession()), m_savedWorker(db.workingUser())
{
    const SeedWrites seed(db);
    db::Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :u"), {{QStringLiteral("u"), userNo}});
    db.exec(QStringLiteral("DELETE FROM SetUserTable WHERE SetUserNo = :u"), {{QStringLiteral("u"), userNo}});
    db.exec(QStringLiteral("DELETE FROM UserTable WHERE UserNo = :u"), {{QStringLiteral("u"), userNo}});
    db.exec(QStringLiteral("INSERT INTO UserTable (UserNo, UserName) VALUES (:u, :n)"),
            {{QStringLiteral("u"), userNo}, {QStringLiteral("n"), userName}});
    db.exec(QStringLiteral("INSERT INTO SetUserTable (SetUserNo, SetUserPassword) VALUES (:u, '')"),
            {{QStringLiteral("u"), userNo}});
    t.commit();
}

// Puts back the session and the working users, and only after a login; the user's rows stay in the
// database. Unless db was the program's connection at login, it is used here without a check, so
// it must outlive this object.
TestUser::~TestUser()
{
    if (m_loggedIn) {
        programSession() = m_saved;
        // A program's connection that the test replaced since (setAppDb)
        // is gone, and its user with it.
        if (!m_dbIsApp || (hasAppDb() && &appDb() == &m_db))
            m_db.setWorkingUser(m_savedWorker);
        // The address is compared before the pointer is used: the connection seen at login may
        // have been replaced and destroyed since.
        if (m_app && hasAppDb() && &appDb() == m_app)
            m_app->setWorkingUser(m_savedAppWorker);
    }
}

// Replaces and does not merge: granting add and then search for the same form leaves search alone.
// The form name is stored as given, without a look at ProgramTable.
TestUser &TestUser::grant(const QString &formName, const FormRights &r)
{
    const SeedWrites seed(m_db);
    db::Transaction t(m_db);
    m_db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :u AND FormName = :f"),
              {{QStringLiteral("u"), m_userNo}, {QStringLiteral("f"), formName}});
    auto bit = [](bool on) { return QVariant(on ? 1 : 0); };
    m_db.exec(QStringLiteral("INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, "
                             "SearchFlag, SetFlag, GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, "
                             "UnCheckFlag) VALUES (:u, :f, :a, :e, :d, :s, :st, :g, :x, :p, :sel, :c, :uc)"),
              {{QStringLiteral("u"), m_userNo},
               {QStringLiteral("f"), formName},
               {QStringLiteral("a"), bit(r.add)},
               {QStringLiteral("e"), bit(r.edit)},
               {QStringLiteral("d"), bit(r.remove)},
               {QStringLiteral("s"), bit(r.search)},
               {QStringLiteral("st"), bit(r.set)},
               {QStringLiteral("g"), bit(r.gridSet)},
               {QStringLiteral("x"), bit(r.exportData)},
               {QStringLiteral("p"), bit(r.print)},
               {QStringLiteral("sel"), bit(r.select)},
               {QStringLiteral("c"), bit(r.check)},
               {QStringLiteral("uc"), bit(r.uncheck)}});
    t.commit();
    return *this;
}

// Adds to the flags already on and turns none off. It writes the database only, so a flag allowed
// after logIn() reaches the session at the next logIn(). One unknown name throws before the
// commit, and the flags listed before it are not committed either.
TestUser &TestUser::allow(const QStringList &userFlags)
{
    seeded(m_db, [&] {
        for (const QString &flag : userFlags) {
            const QString column = m_db.canonicalColumn(QStringLiteral("SetUserTable"), flag);
            // These two are columns of the table but no flags. Setting SetUserNo to 1 would change
            // the user's number, and later statements would no longer find his row.
            if (column.compare(QLatin1String("SetUserNo"), Qt::CaseInsensitive) == 0 ||
                column.compare(QLatin1String("SetUserPassword"), Qt::CaseInsensitive) == 0)
                throw db::DbError(QStringLiteral("no user flag: %1").arg(flag));
            m_db.exec(QStringLiteral("UPDATE SetUserTable SET %1 = 1 WHERE SetUserNo = :u").arg(column),
                      {{QStringLiteral("u"), m_userNo}});
        }
    });
    return *this;
}

TestUser &TestUser::allowAll()
{
    // Read from the schema, so a flag column added later is included without a change here. The
    // number and the password must be taken out, as allow() throws on them.
    QStringList flags = m_db.columns(QStringLiteral("SetUserTable"));
    flags.removeIf([](const QString &c) {
        return c.compare(QLatin1String("SetUserNo"), Qt::CaseInsensitive) == 0 ||
               c.compare(QLatin1String("SetUserPassword"), Qt::CaseInsensitive) == 0;
    });
    return allow(flags);
}

// logIn() does not ask for the password; this matters to tests that go through a check of it.
TestUser &TestUser::setPassword(const QString &password)
{
    seeded(m_db, [&] {
        m_db.exec(QStringLiteral("UPDATE SetUserTable SET SetUserPassword = :p WHERE SetUserNo = :u"),
                  {{QStringLiteral("p"), hashPassword(password)}, {QStringLiteral("u"), m_userNo}});
    });
    return *this;
}

// May be called again, for example with another date: the session is then filled anew from the
// database, while the values to restore stay those from before the first login.
TestUser &TestUser::logIn(const QDate &businessDate)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM SetUserView WHERE SetUserNo = :u"),
                            {{QStringLiteral("u"), m_userNo}});
    if (!q.next())
        throw db::DbError(QStringLiteral("the test user %1 is gone").arg(m_userNo));
    LoginState &l = programSession();
    l.setUser(q.record());
    l.CurrentUserPassword.clear();
    // The record has been read by now, so the query is released before the next statements run on
    // the same connection.
    q.finish();
    l.BusinessDate = businessDate;
    l.loadCompanyOptions(m_db);
    l.loadFieldCaptions(m_db);
    // A copy: options changed in programSession() afterwards, as logInFor() does, do not show in
    // state().
    m_state = l;
    // Saved at the first login alone. At a second one the connection already works for this test
    // user, and saving him would make the destructor restore the wrong one.
    if (!m_loggedIn) {
        m_dbIsApp = hasAppDb() && &appDb() == &m_db;
        m_app = programConnectionBeside(m_db);
        if (m_app)
            m_savedAppWorker = m_app->workingUser();
    }
    m_db.setWorkingUser({m_userNo, businessDate});
    // Looked up at each login, because the test may have installed another program connection
    // since the last one.
    if (db::Database *app = programConnectionBeside(m_db))
        app->setWorkingUser({m_userNo, businessDate});
    m_loggedIn = true;
    return *this;
}

// The old row is deleted and a full one inserted, so it makes no difference whether the year had
// one.
void openAllMonths(db::Database &db, int year)
{
    seeded(db, [&] {
        const QString y = QString::number(year);
        db.exec(QStringLiteral("Delete From LockTable Where LockYear = :y"), {{QStringLiteral("y"), y}});
        QString cols = QStringLiteral("LockYear"), vals = QStringLiteral(":y");
        // Builds both lists in step, from "LockYear, Month_1" with ":y, 1" up to Month_12, so
        // names and values always match in number.
        for (int m = 1; m <= 12; ++m) {
            cols += QStringLiteral(", Month_%1").arg(m);
            vals += QStringLiteral(", 1");
        }
        db.exec(QStringLiteral("Insert Into LockTable (%1) Values (%2)").arg(cols, vals), {{QStringLiteral("y"), y}});
    });
}

// Rows keep the order the query gives them, so a test that compares several rows needs an ORDER BY
// of its own. Integers are not given decimals, unlike in tableRows().
QStringList queryRows(db::Database &db, const QString &sql, const QList<QPair<QString, QVariant>> &params, int decimals)
{
    QSqlQuery q = db.exec(sql, params);
    QStringList out;
    const int count = q.record().count();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < count; ++i) {
            const QVariant v = q.value(i);
            // Adding 0.0 turns minus zero into plain zero and leaves other values as they are, so
            // "-0.00" does not appear for a zero sum.
            cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble() + 0.0, 'f', decimals)
                                                      : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// All items go in with one transaction: if one insert fails, none of the list is committed.
void addItems(db::Database &db, const QList<TestItem> &items)
{
    seeded(db, [&] {
        for (const TestItem &i : items)
            db.exec(QStringLiteral("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, "
                                   "ItemService, ItemUnitPrice, EnabledFlag) VALUES (:n, :name, :u, :u1, :r, :s, :c, '正常')"),
                    {{QStringLiteral("n"), i.no},
                     {QStringLiteral("name"), i.name.isEmpty() ? i.no : i.name},
                     {QStringLiteral("u"), i.unit},
                     {QStringLiteral("u1"), i.unit1},
                     {QStringLiteral("r"), i.relation},
                     {QStringLiteral("s"), i.service ? QStringLiteral("是") : QStringLiteral("否")},
                     {QStringLiteral("c"), i.fixedCost}});
    });
}

void addWarehouse(db::Database &db, const QString &no, const QString &name)
{
    seeded(db, [&] {
        db.exec(QStringLiteral("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES (:n, :name)"),
                {{QStringLiteral("n"), no}, {QStringLiteral("name"), name}});
    });
}

// The type is stored as passed, without a check against the known ones.
void addPartner(db::Database &db, const QString &no, const QString &name, const QString &type)
{
    seeded(db, [&] {
        db.exec(QStringLiteral("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
                               "VALUES (:n, :name, :t, '正常')"),
                {{QStringLiteral("n"), no}, {QStringLiteral("name"), name}, {QStringLiteral("t"), type}});
    });
}

// The balance is written straight into the account; no document or entry that would explain it is
// made.
void addAccount(db::Database &db, const QString &name, double balance)
{
    seeded(db, [&] {
        db.exec(QStringLiteral("INSERT INTO AccountTable (AccountName, AccountBalance) VALUES (:n, :b)"),
                {{QStringLiteral("n"), name}, {QStringLiteral("b"), balance}});
    });
}

void addEmployee(db::Database &db, const QString &no, const QString &name)
{
    seeded(db, [&] {
        db.exec(QStringLiteral("INSERT INTO UserTable (UserNo, UserName, EnabledFlag) VALUES (:n, :name, '在职')"),
                {{QStringLiteral("n"), no}, {QStringLiteral("name"), name}});
    });
}

// Changes rows only, which lets callers decide whose session and connection the user is set on.
// The seed is held across the whole function, so the nested one in addEmployee() ends without
// ending the exemption.
void writeAllRights(db::Database &db, const QString &userNo)
{
    const db::Params user{{QStringLiteral("u"), userNo}};
    const SeedWrites seed(db);
    db::Transaction t(db);
    // An invalid value means that no row came back. An employee who already exists keeps his name
    // and his other columns.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM UserTable WHERE UserNo = :u"), user).isValid())
        addEmployee(db, userNo, userNo);
    db.exec(QStringLiteral("DELETE FROM SetUserDetailTable WHERE UserNo = :u"), user);
    db.exec(QStringLiteral("DELETE FROM SetUserTable WHERE SetUserNo = :u"), user);
    db.exec(QStringLiteral("INSERT INTO SetUserTable (SetUserNo, SetUserPassword) VALUES (:u, :p)"),
            {{QStringLiteral("u"), userNo}, {QStringLiteral("p"), hashPassword(QString())}});
    QStringList sets;
    // The flags are taken from the schema. The two price columns are left out of the update and so
    // keep the value the insert gave them, as do the number and the password.
    for (const QString &column : db.columns(QStringLiteral("SetUserTable"))) {
        static const QStringList kept{QStringLiteral("SetUserNo"), QStringLiteral("SetUserPassword"),
                                      QStringLiteral("ShowAppPrice"), QStringLiteral("ShowInPrice")};
        if (!kept.contains(column, Qt::CaseInsensitive))
            sets << column + QStringLiteral(" = 1");
    }
    db.exec(QStringLiteral("UPDATE SetUserTable SET %1 WHERE SetUserNo = :u").arg(sets.join(QStringLiteral(", "))), user);
    // One row for each form ProgramTable holds at this moment. Forms a test adds later have no
    // rights row until this runs again.
    db.exec(QStringLiteral("INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, "
                           "SetFlag, GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag) "
                           "SELECT :u, FormName, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM ProgramTable"),
            user);
    t.commit();
}

void otherWorkstationUser(db::Database &db, const QString &userNo)
{
    writeAllRights(db, userNo);
    // The business date is read back from the connection and passed on, since setting the working
    // user sets both together.
    db.setWorkingUser({userNo, db.workingUser().businessDate});
}

// Sets the user's number in the session and nothing else there: flags, options and business date
// stay as they were, unlike after TestUser::logIn().
void grantAllRights(db::Database &db, const QString &userNo)
{
    writeAllRights(db, userNo);
    programSession().CurrentUserNo = userNo;
    db.setWorkingUser({userNo, db.workingUser().businessDate});
    // The program's connection keeps its own business date, which may differ from the one on db.
    if (db::Database *app = programConnectionBeside(db))
        app->setWorkingUser({userNo, app->workingUser().businessDate});
}

void logInUser(db::Database &db, const QString &userNo, const QString &userName)
{
    // Each row is looked for before it is inserted, so calling this again, or after
    // writeAllRights(), leaves the rights already there untouched.
    const db::Params user{{QStringLiteral("u"), userNo}};
    {
        const SeedWrites seed(db);
        db::Transaction t(db);
        if (!db.scalar(QStringLiteral("SELECT 1 FROM UserTable WHERE UserNo = :u"), user).isValid())
            db.exec(QStringLiteral("INSERT INTO UserTable (UserNo, UserName, EnabledFlag) VALUES (:u, :n, '在职')"),
                    {{QStringLiteral("u"), userNo}, {QStringLiteral("n"), userName}});
        if (!db.scalar(QStringLiteral("SELECT 1 FROM SetUserTable WHERE SetUserNo = :u"), user).isValid())
            db.exec(QStringLiteral("INSERT INTO SetUserTable (SetUserNo, SetUserPassword) VALUES (:u, :p)"),
                    {{QStringLiteral("u"), userNo}, {QStringLiteral("p"), hashPassword(QString())}});
        // The block closes the transaction and the seed before the working user changes, so what
        // follows is no longer exempt through this seed.
        t.commit();
    }
    programSession().CurrentUserNo = userNo;
    db.setWorkingUser({userNo, db.workingUser().businessDate});
    if (db::Database *app = programConnectionBeside(db))
        app->setWorkingUser({userNo, app->workingUser().businessDate});
}

// The order matters: logIn() loads the company options into the session, so decimals set before it
// would be overwritten. They are then stored, so that the session and CompanyTable agree.
LoginState &logInFor(TestUser &user, const QString &formName, const FormRights &rights, const QDate &businessDate,
                     const QString &exeDir, const Decimals &decimals)
{
    user.grant(formName, rights).logIn(businessDate);
    LoginState &l = programSession();
    l.ExePath = exeDir + QLatin1Char('/');
    l.QuantityDecimals = decimals.quantity;
    l.UnitPriceDecimals = decimals.unitPrice;
    l.PriceDecimals = decimals.price;
    l.TotalPriceDecimals = decimals.total;
    storeLoginOptions(user.database());
    return l;
}

// Takes its values from programSession() at the time of the call, so options must be set there
// first. The update has no WHERE and reaches every row of CompanyTable; with no row there, nothing
// is stored.
void storeLoginOptions(db::Database &db)
{
    seeded(db, [&] {
        const LoginState &l = programSession();
        db.exec(QStringLiteral("UPDATE CompanyTable SET CostType = :ct, ZeroStock = :zs, Quantity = :q, UnitPrice = :up, "
                               "Price = :p, TotalPrice = :tp, KeepAPZhang = :ap, KeepARZhang = :ar, StockinTax = :st, "
                               "SalesStockinTax = :sst, DontSpeakforQuantity = :dq, DontSalesSpeakforQuantity = :dsq, "
                               "AppType = :at"),
                {{QStringLiteral("ct"), l.CostType},
                 {QStringLiteral("zs"), l.ZeroStock ? 1 : 0},
                 {QStringLiteral("q"), l.QuantityDecimals},
                 {QStringLiteral("up"), l.UnitPriceDecimals},
                 {QStringLiteral("p"), l.PriceDecimals},
                 {QStringLiteral("tp"), l.TotalPriceDecimals},
                 {QStringLiteral("ap"), l.KeepAPZhang ? 1 : 0},
                 {QStringLiteral("ar"), l.KeepARZhang ? 1 : 0},
                 {QStringLiteral("st"), l.StockinTax ? 1 : 0},
                 {QStringLiteral("sst"), l.SalesStockinTax ? 1 : 0},
                 {QStringLiteral("dq"), l.DontSpeakforQuantity ? 1 : 0},
                 {QStringLiteral("dsq"), l.DontSalesSpeakforQuantity ? 1 : 0},
                 {QStringLiteral("at"), l.AppType}});
    });
}

// Catches database errors alone. Any other exception passes through to the test, so a different
// failure is not taken for a refusal.
QString refusal(const std::function<void()> &work)
{
    try {
        work();
    } catch (const db::DbError &e) {
        return e.message();
    }
    return {};
}

}  // namespace kelvo::test
