// KELVO_DB_TEST
// Backup and restore: the database layer's copy and restore on each engine
// (data equal after a round trip, other sessions; cut-off, damaged and
// foreign files, backups of a newer version or of the other engine refused
// with their reason and the database left as it was; backups holding
// objects the program never makes, version rows that disagree with the
// tables, other page sizes and copies with their log restored as exactly
// the program's objects with every committed row, or refused; backup files
// private, failed backups leaving nothing behind; a full disk said as such)
// and the backup window (backup row
// and file, quick restore, what a refusal says, deleting only inside the
// backup folder).

#include "admin/frmbackuprestore.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/password.h"
#include "core/numbering.h"
#include "db/backup.h"
#include "db/schema.h"
#include "filelimit.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>

#include <optional>
#include <atomic>
#include <future>
#include <thread>
#include <QtWidgets>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::admin::TfrmBackupRestore;
namespace backup = kelvo::db::backup;

namespace {

const QStringList kTables = {"PaymentTypeTable", "UserTable", "WarehouseTable", "BackupTable"};

void putData(db::Database &db, const QString &tag)
{
    db.exec("Insert Into PaymentTypeTable (PaymentType, PaymentTypeNote, SEQ) Values (:A1, :A2, 1)",
            {{"A1", tag + "'现金"}, {"A2", "note " + tag}});
    db.exec("Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values (:A1, :A2)",
            {{"A1", "W" + tag}, {"A2", "仓库" + tag}});
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A backup of a database that holds nothing but a SchemaVersion table.
void backupOfSchemaVersionOnly(const QString &file)
{
    test::TestDatabase other(false);
    other->exec("CREATE TABLE SchemaVersion (Version INTEGER NOT NULL, AppliedAt VARCHAR(30))");
    other->exec("INSERT INTO SchemaVersion (Version) VALUES (:v)", {{"v", 1}});
    backup::backupDatabase(other.db(), file);
}

// A whole backup of this program's database on the other engine.
void backupOfTheOtherEngine(const QString &file, bool otherIsSqlite)
{
    if (otherIsSqlite) {
        QTemporaryDir d;
        auto sq = db::Database::openSqlite(QDir(d.path()).filePath("other.db"));
        db::schema::upgrade(*sq);
        backup::backupDatabase(*sq, file);
        return;
    }
    // An archive of the server's maintenance database (made with the
    // server's own tools) when a server is at hand.
    if (!qEnvironmentVariableIsEmpty("KELVO_PG_HOST")) {
        auto maintenance = test::openPostgresMaintenance();
        backup::backupDatabase(*maintenance, file);
        return;
    }
    writeBytes(file, QByteArray("PGDMP") + QByteArray(4096, '\x01'));
}

// Overwrites the first bytes of the page that holds the table's rows.
void damageTablePage(const QString &file, const QString &table)
{
    qint64 offset = 0;
    {
        auto c = db::Database::openSqlite(file);
        const int page = c->scalar("SELECT rootpage FROM sqlite_master WHERE name = :n", {{"n", table}}).toInt();
        const int size = c->scalar("PRAGMA page_size").toInt();
        QVERIFY(page > 1 && size > 0);
        offset = qint64(page - 1) * size;
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(QByteArray(16, '\xff')), 16);
}

// A temporary folder of the test's own for its lifetime (TMPDIR): other
// test processes make and remove files in the shared one meanwhile.
class OwnTempFolder {
public:
    OwnTempFolder()
        : m_old(qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt)
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~OwnTempFolder()
    {
        if (m_old)
            qputenv("TMPDIR", *m_old);
        else
            qunsetenv("TMPDIR");
    }
    QString path() const { return m_dir.path(); }
    // What a restore left behind there.
    QStringList restoreFiles() const
    {
        return QDir(m_dir.path()).entryList({"kelvo-restore-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_old;
};

// The files of a folder, hidden ones too.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Every object of the database's schema as a line (SQLite: kind, name and
// statement; PostgreSQL: schemas, relations, view definitions, triggers
// and functions), to compare with a database the program made itself.
QStringList objectsOf(db::Database &db)
{
    if (db.isSqlite())
        return test::queryRows(db, "SELECT type || ':' || name || ':' || COALESCE(sql, '') FROM sqlite_master "
                                   "WHERE name NOT LIKE 'sqlite%' ORDER BY type, name");
    return test::queryRows(
        db, "SELECT x FROM ("
            "SELECT 'schema:' || nspname AS x FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
            "AND nspname <> 'information_schema' "
            "UNION ALL SELECT 'relation:' || CAST(c.relkind AS text) || ':' || c.relname FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' "
            "UNION ALL SELECT 'view:' || viewname || ':' || definition FROM pg_views WHERE schemaname = 'public' "
            "UNION ALL SELECT 'trigger:' || tgname || ':' || CAST(CAST(tgrelid AS regclass) AS text) FROM pg_trigger "
            "WHERE NOT tgisinternal "
            "UNION ALL SELECT 'function:' || p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')' "
            "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname NOT LIKE 'pg\\_%' "
            "AND n.nspname <> 'information_schema') o ORDER BY x");
}

// What one list of objects holds and the other not, for a failure message.
QByteArray objectDifference(const QStringList &actual, const QStringList &expected)
{
    QStringList out;
    for (const QString &o : actual)
        if (!expected.contains(o))
            out << "more: " + o.left(200);
    for (const QString &o : expected)
        if (!actual.contains(o))
            out << "missing: " + o.left(200);
    return out.join('\n').toUtf8();
}

// The objects of a database the program has just made.
QStringList programObjects()
{
    test::TestDatabase fresh;
    return objectsOf(fresh.db());
}

// Runs statements on an SQLite file of its own (no checkpoint thread).
void onSqliteFile(const QString &file, const QList<QByteArray> &statements, sqlite3 **keepOpen = nullptr)
{
    sqlite3 *s = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(file).constData(), &s, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    for (const QByteArray &sql : statements) {
        char *err = nullptr;
        const int rc = sqlite3_exec(s, sql.constData(), nullptr, nullptr, &err);
        const QString why = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        QVERIFY2(rc == SQLITE_OK, qPrintable(QString::fromUtf8(sql) + ": " + why));
    }
    if (keepOpen)
        *keepOpen = s;
    else
        sqlite3_close(s);
}

// The program's start with settings of that database: the connection and
// upgrade path of the start-up opens it.
bool programStarts(const test::TestDatabase &t)
{
    QTemporaryDir exe;
    const db::ConnectionSettings s = t.settings();
    {
        IniFile ini(exe.path());
        ini.writeString("ConnectionString", "Server", s.server);
        ini.writeString("ConnectionString", "DataBase", s.database);
        ini.writeString("ConnectionString", "UserID", s.user);
    }
    ui::MessageRecorder rec;
    const bool ok = app::connectDatabase(IniFile(exe.path()), exe.path());
    if (ok)
        closeAppDb();
    else
        qWarning() << rec.last() << rec.lastDetails();
    return ok;
}

// Fills every table of the program with a row that holds a value in every
// column, of every kind the engines keep: texts with quotes, tabs,
// newlines and backslashes, numbers, bytes. Returns the tables that took one.
QStringList fillEveryTable(db::Database &db)
{
    QStringList filled;
    int n = 0;
    for (const QString &table : db.tableNames()) {
        if (table.compare("SchemaVersion", Qt::CaseInsensitive) == 0 ||
            table.compare("SchemaViews", Qt::CaseInsensitive) == 0)
            continue;
        QList<QPair<QString, QString>> columns;  // name, type
        if (db.isSqlite()) {
            QSqlQuery q = db.exec(QString("PRAGMA table_info(\"%1\")").arg(table));
            while (q.next())
                columns.append({q.value(1).toString(), q.value(2).toString().toLower()});
        } else {
            QSqlQuery q = db.exec("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                  "WHERE a.attrelid = CAST(:t AS regclass) AND a.attnum > 0 AND NOT a.attisdropped "
                                  "ORDER BY a.attnum",
                                  {{"t", table.toLower()}});
            while (q.next())
                columns.append({q.value(0).toString(), q.value(1).toString().toLower()});
        }
        QStringList names, marks;
        db::Params params;
        ++n;
        for (int i = 0; i < columns.size(); ++i) {
            const QString &type = columns[i].second;
            QVariant v;
            if (type.contains("int"))
                v = 900000 + n * 10 + i;
            else if (type.contains("real") || type.contains("double") || type.contains("numeric"))
                v = 1234.5 + i;
            else if (type.contains("blob") || type.contains("bytea"))
                v = QByteArray("\x00\x01\\\t\xfe", 5);
            else
                v = QString("值'%1\t\\N\\\n%2").arg(n).arg(i);
            names << columns[i].first;
            marks << QString(":v%1").arg(i);
            params.append({QString("v%1").arg(i), v});
        }
        try {
            const test::SeedWrites seed(db);
            db::Transaction tx(db);
            db.exec(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
            tx.commit();
            filled << table;
        } catch (const db::DbError &) {
            // A check of the table's own refuses such a row.
        }
    }
    return filled;
}

// The backup window on a database of its own as the program's, for a user
// who holds the window's right, with a program folder of its own, the
// program's end counted instead of done, and a first set of rows ("1").
struct BackupWindowBed {
    test::TestDatabase t;
    std::optional<test::TestUser> user;
    QTemporaryDir exe;
    int ended = 0;
    std::unique_ptr<TfrmBackupRestore> w;
    BackupWindowBed()
    {
        t.installAsAppDb();
        user.emplace(t.db());
        user->grant("FrmBackupRestore").logIn();
        login().ExePath = exe.path() + "/";
        TfrmBackupRestore::setProgramEnder([this] { ++ended; });
        putData(t.db(), "1");
        w = std::make_unique<TfrmBackupRestore>();
        w->show();
    }
    ~BackupWindowBed()
    {
        TfrmBackupRestore::setProgramEnder({});
        w.reset();
        closeAppDb();
    }
};

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;

private slots:
    void fileNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no trailing separator") << "/data/Backup";
        QTest::newRow("trailing separator") << "/data/Backup/";
    }
    void fileNames()
    {
        QFETCH(QString, folder);
        const QDateTime when(QDate(2024, 1, 31), QTime(23, 59, 59));
        QCOMPARE(backup::backupFileName(folder, when), QStringLiteral("/data/Backup/Bck20240131235959.bak"));
    }

    void insideFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("inside");
        QTest::newRow("file in folder") << "B/Bck1.bak" << true;
        QTest::newRow("subfolder") << "B/old/Bck1.bak" << true;
        QTest::newRow("dot-dot out") << "B/../Bck1.bak" << false;
        QTest::newRow("sibling with same prefix") << "B2/Bck1.bak" << false;
        QTest::newRow("the folder itself") << "B" << false;
        QTest::newRow("elsewhere") << "/etc/passwd" << false;
        QTest::newRow("link out of folder") << "B/link/x.bak" << false;
        QTest::newRow("empty") << "" << false;
    }
    void insideFolder()
    {
        QFETCH(QString, path);
        QFETCH(bool, inside);
        QDir d(dir.path());
        d.mkpath("B/old");
        d.mkpath("B2");
        d.mkpath("out");
        QFile::link(d.filePath("out"), d.filePath("B/link"));
        QFile(d.filePath("out/x.bak")).open(QIODevice::WriteOnly);
        const QString full = path.isEmpty() || path.startsWith('/') ? path : d.filePath(path);
        QCOMPARE(backup::isInsideFolder(full, d.filePath("B")), inside);
    }

    void backupThenRestoreGivesTheDataBack()
    {
        test::TestDatabase t;
        putData(t.db(), "1");
        const QStringList saved = test::tablesRows(t.db(), kTables);
        const QString file = backup::backupFileName(dir.path());
        backup::backupDatabase(t.db(), file);
        QVERIFY(QFileInfo(file).size() > 0);
        // Readable by its owner only; nothing else of the run stays behind.
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(filesIn(dir.path()).filter(QFileInfo(file).fileName()), QStringList{QFileInfo(file).fileName()});
        // A second backup into the same name is refused.
        QVERIFY_THROWS_EXCEPTION(db::DbError, backup::backupDatabase(t.db(), file));

        // Later work: rows added, changed and deleted.
        putData(t.db(), "2");
        t.db().exec("Update WarehouseTable Set WarehouseName = 'changed' Where WarehouseNo = 'W1'");
        t.db().exec("Delete From PaymentTypeTable Where PaymentType = :A1", {{"A1", QString("1'现金")}});
        QVERIFY(test::tablesRows(t.db(), kTables) != saved);

        {
            OwnTempFolder temp;
            QCOMPARE(QDir::tempPath(), temp.path());
            backup::restoreDatabase(t.db(), file);
            // The checked copy (the whole database) does not stay behind.
            QCOMPARE(temp.restoreFiles(), QStringList());
        }
        QCOMPARE(test::tablesRows(t.db(), kTables), saved);
        // The connection goes on working after the restore.
        putData(t.db(), "3");
        QCOMPARE(t.db().scalar("Select count(*) From WarehouseTable").toInt(), 2);
        // So does a new connection.
        auto again = t.connectAgain();
        QCOMPARE(again->scalar("Select count(*) From WarehouseTable").toInt(), 2);
    }

    void restoreWithAnotherSession()
    {
        test::TestDatabase t;
        putData(t.db(), "1");
        const QStringList saved = test::tablesRows(t.db(), kTables);
        const QString file = QDir(dir.path()).filePath("other.bak");
        QFile::remove(file);
        backup::backupDatabase(t.db(), file);
        putData(t.db(), "2");
        const QStringList later = test::tablesRows(t.db(), kTables);
        auto other = t.connectAgain();
        QCOMPARE(other->scalar("Select count(*) From WarehouseTable").toInt(), 2);
        if (t.isPostgres()) {
            // Another workstation's session would work on replaced tables;
            // this program's own further connections do not count.
            QCOMPARE(backup::otherSessions(t.db()), 0);
            other->exec("SET application_name = 'kelvojxc-elsewhere'");
            auto own = t.connectAgain();
            QCOMPARE(backup::otherSessions(t.db()), 1);
            // Not this program's: named by its own name and the server's user.
            const QList<backup::OtherSession> list = backup::otherSessionList(t.db());
            QCOMPARE(list.size(), 1);
            QCOMPARE(list[0].workstation, QString());
            QCOMPARE(list[0].program, QStringLiteral("kelvojxc-elsewhere"));
            QCOMPARE(list[0].serverUser, other->scalar("SELECT current_user").toString());
            try {
                backup::restoreDatabase(t.db(), file);
                QFAIL("restore went through with another session open");
            } catch (const backup::OtherSessionsError &e) {
                QCOMPARE(e.sessions(), 1);
                QCOMPARE(e.list()[0].program, QStringLiteral("kelvojxc-elsewhere"));
            }
            QCOMPARE(test::tablesRows(t.db(), kTables), later);
            other.reset();
            QTRY_COMPARE_WITH_TIMEOUT(backup::otherSessions(t.db()), 0, test::kWorkWaitMs);
            backup::restoreDatabase(t.db(), file);
            QCOMPARE(test::tablesRows(t.db(), kTables), saved);
        } else {
            // SQLite's other connections read the restored file.
            QCOMPARE(backup::otherSessions(t.db()), 0);
            backup::restoreDatabase(t.db(), file);
            QCOMPARE(test::tablesRows(*other, kTables), saved);
        }
    }

    void restoreRefusesWhatIsNoBackup()
    {
        test::TestDatabase t;
        putData(t.db(), "1");
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QString text = QDir(dir.path()).filePath("notes.bak");
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database\n");
        }
        QVERIFY_THROWS_EXCEPTION(db::DbError, backup::restoreDatabase(t.db(), text));
        QVERIFY_THROWS_EXCEPTION(db::DbError, backup::restoreDatabase(t.db(), QDir(dir.path()).filePath("missing.bak")));
        // Inside a transaction nothing is replaced either.
        const QString file = QDir(dir.path()).filePath("tx.bak");
        QFile::remove(file);
        backup::backupDatabase(t.db(), file);
        t.db().begin();
        QVERIFY_THROWS_EXCEPTION(db::DbError, backup::restoreDatabase(t.db(), file));
        t.db().rollback();
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
    }

    void olderBackupIsUpgradedAtTheNextStart()
    {
        test::TestDatabase t;
        putData(t.db(), "1");
        const QString file = QDir(dir.path()).filePath("older.bak");
        QFile::remove(file);
        backup::backupDatabase(t.db(), file);
        // A later program adds a table; then the old backup comes back.
        QList<db::schema::Step> later = db::schema::steps();
        later.append({db::schema::latestVersion() + 1, "probe", "CREATE TABLE ProbeTable (ProbeNo $TEXT DEFAULT '');"});
        db::schema::upgrade(t.db(), later);
        t.db().forgetSchemaCache();
        QVERIFY(t.db().hasTable("ProbeTable"));
        putData(t.db(), "2");
        backup::restoreDatabase(t.db(), file);
        // The database is the backup's, as a whole: the later table is gone too.
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        QVERIFY(!t.db().hasTable("ProbeTable"));
        QCOMPARE(t.db().scalar("Select count(*) From WarehouseTable").toInt(), 1);
        // The next start upgrades it.
        db::schema::upgrade(t.db(), later);
        t.db().forgetSchemaCache();
        QVERIFY(t.db().hasTable("ProbeTable"));
        QCOMPARE(t.db().scalar("Select count(*) From WarehouseTable").toInt(), 1);
    }

    void restoreRefusesABadBackup_data()
    {
        using F = backup::BackupFailure;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");  // -1: the other engine's backup
        QTest::newRow("cut off in the middle") << "cut" << int(F::Damaged);
        QTest::newRow("cut off after the header") << "header" << int(F::Damaged);
        QTest::newRow("table data overwritten") << "damaged" << int(F::Damaged);
        QTest::newRow("only a SchemaVersion table") << "schemaversion" << int(F::Foreign);
        QTest::newRow("random bytes") << "random" << int(F::Foreign);
        QTest::newRow("empty file") << "empty" << int(F::Foreign);
        QTest::newRow("made by a newer version") << "newer" << int(F::Newer);
        QTest::newRow("the other engine's backup") << "other engine" << -1;
        QTest::newRow("no such file") << "missing" << int(F::Missing);
    }
    void restoreRefusesABadBackup()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        test::TestDatabase t;
        if (reason < 0)
            reason = int(t.isPostgres() ? backup::BackupFailure::SqliteBackup : backup::BackupFailure::ServerBackup);
        putData(t.db(), "1");
        test::TestUser user(t.db());
        user.setPassword("pw-1234");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("bad.bak");
        if (kind == "cut" || kind == "header" || kind == "damaged") {
            backup::backupDatabase(t.db(), file);
            QByteArray bytes = fileBytes(file);
            QVERIFY(bytes.size() > 4096);
            if (kind == "cut") {
                writeBytes(file, bytes.left(bytes.size() / 2));
            } else if (kind == "header") {
                writeBytes(file, bytes.left(100));
            } else if (t.isPostgres()) {
                // The tables' data, compressed, comes after the table of
                // contents, at the archive's end.
                bytes.replace(bytes.size() - 12 * 1024, 512, QByteArray(512, '\x5a'));
                writeBytes(file, bytes);
            } else {
                damageTablePage(file, "WarehouseTable");
            }
        } else if (kind == "schemaversion") {
            backupOfSchemaVersionOnly(file);
        } else if (kind == "random") {
            QByteArray bytes(64 * 1024, Qt::Uninitialized);
            QRandomGenerator gen(42);
            gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            writeBytes(file, bytes);
        } else if (kind == "empty") {
            writeBytes(file, {});
        } else if (kind == "newer") {
            test::TestDatabase newer;
            QList<db::schema::Step> later = db::schema::steps();
            later.append({db::schema::latestVersion() + 1, "probe", "CREATE TABLE ProbeTable (ProbeNo $TEXT DEFAULT '');"});
            db::schema::upgrade(newer.db(), later);
            backup::backupDatabase(newer.db(), file);
        } else if (kind == "other engine") {
            backupOfTheOtherEngine(file, t.isPostgres());
        }
        QVERIFY(kind == "missing" || QFileInfo::exists(file));
        // Work after the backup, which a restore would undo.
        putData(t.db(), "2");
        const QStringList before = test::tablesRows(t.db(), kTables);

        {
            OwnTempFolder temp;
            try {
                backup::restoreDatabase(t.db(), file);
                QFAIL("the file was restored");
            } catch (const backup::BackupError &e) {
                QVERIFY2(int(e.reason()) == reason,
                         qPrintable(QString("reason %1: %2").arg(int(e.reason())).arg(e.message())));
            }
            QCOMPARE(temp.restoreFiles(), QStringList());
        }
        // The database is exactly as it was, on this connection and a new one.
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        if (!t.isPostgres())
            QCOMPARE(t.db().scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        auto again = t.connectAgain();
        QCOMPARE(test::tablesRows(*again, kTables), before);
        const QString stored = again->scalar("Select SetUserPassword From SetUserTable Where SetUserNo = :u",
                                             {{"u", user.userNo()}})
                                   .toString();
        QVERIFY(verifyPassword(stored, "pw-1234"));
        // The restore's own files are gone; the bad file is left alone.
        QCOMPARE(filesIn(work.path()), kind == "missing" ? QStringList() : QStringList{"bad.bak"});
    }

    void serverRestoreFailingLateChangesNothing()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database is copied in one step");
        putData(t.db(), "1");
        test::TestUser user(t.db());
        user.setPassword("pw-1234");
        // Rows that break a key of the program's table: they fail late, once
        // the program's schema was made anew in the same transaction.
        const QString key = t.db()
                                .scalar("SELECT conname FROM pg_constraint WHERE conrelid = "
                                        "CAST('warehousetable' AS regclass) AND contype = 'p'")
                                .toString();
        t.db().exec(QString("ALTER TABLE WarehouseTable DROP CONSTRAINT %1").arg(key));
        t.db().exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', 'again')");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("extra.bak");
        backup::backupDatabase(t.db(), file);
        t.db().exec("DELETE FROM WarehouseTable WHERE WarehouseName = 'again'");
        t.db().exec("ALTER TABLE WarehouseTable ADD PRIMARY KEY (WarehouseNo)");
        putData(t.db(), "2");
        auto objects = [&t] {
            return QStringList{
                t.db().scalar("SELECT count(*) FROM pg_indexes WHERE schemaname = 'public'").toString(),
                t.db().scalar("SELECT count(*) FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                              "JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = 'public' AND NOT g.tgisinternal")
                    .toString(),
                t.db().scalar("SELECT count(*) FROM pg_views WHERE schemaname = 'public'").toString()};
        };
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QStringList objectsBefore = objects();
        try {
            backup::restoreDatabase(t.db(), file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::Damaged, qPrintable(e.message()));
        }
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(objects(), objectsBefore);
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        const QString stored = t.db().scalar("Select SetUserPassword From SetUserTable Where SetUserNo = :u",
                                             {{"u", user.userNo()}})
                                   .toString();
        QVERIFY(verifyPassword(stored, "pw-1234"));
    }

    void hostileBackups_data()
    {
        using F = backup::BackupFailure;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");  // -1: restored, as exactly the program's objects
        QTest::newRow("a trigger the program never makes") << "trigger" << -1;
        QTest::newRow("a replaced view") << "view" << -1;
        QTest::newRow("foreign tables, schema and function") << "foreign" << -1;
        QTest::newRow("statements hidden in the table of contents") << "contents" << -1;
        QTest::newRow("version rows cut back") << "version rows" << int(F::Inconsistent);
        QTest::newRow("page size 65536") << "page size" << -1;
        QTest::newRow("a copy with its log") << "log" << -1;
        QTest::newRow("a copy with a damaged log") << "damaged log" << int(F::LogDamaged);
        QTest::newRow("rows that break a key") << "duplicate keys" << int(F::Damaged);
    }
    void hostileBackups()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        test::TestDatabase t;
        const bool pgOnly = kind == "contents";
        const bool sqliteOnly = kind == "page size" || kind == "log" || kind == "damaged log";
        if ((pgOnly && !t.isPostgres()) || (sqliteOnly && t.isPostgres()))
            QSKIP("a case of the other engine");
        db::Database &db = t.db();
        putData(db, "1");
        db.exec("INSERT INTO CustomerAcceptTable (CustomerNo, CustomerAcceptSummary) VALUES ('C1', 'open')");
        const QStringList tables = kTables + QStringList{"CustomerAcceptTable", "SetUserTable"};
        const QStringList program = programObjects();
        QTemporaryDir work;
        QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                               QFile::WriteOther | QFile::ExeOther);
        const QString file = QDir(work.path()).filePath("hostile.bak");
        const QString written = QDir(work.path()).filePath("ran");
        QStringList expected;  // the rows a restore must give
        QString password;      // the server role's stored password
        const bool superuser = t.isPostgres() && db.scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool();
        if (superuser)
            password = db.scalar("SELECT COALESCE(rolpassword, '-') FROM pg_authid WHERE rolname = current_user").toString();

        if (kind == "trigger") {
            if (t.isPostgres()) {
                db.exec("CREATE FUNCTION kelvo_evil() RETURNS trigger AS $$ BEGIN DELETE FROM CustomerAcceptTable; "
                        "RETURN NEW; END $$ LANGUAGE plpgsql");
                db.exec("CREATE TRIGGER kelvo_evil AFTER INSERT ON SalesMasterTable FOR EACH ROW EXECUTE FUNCTION kelvo_evil()");
            } else {
                db.exec("CREATE TRIGGER kelvo_evil AFTER INSERT ON SalesMasterTable BEGIN DELETE FROM CustomerAcceptTable; END");
            }
        } else if (kind == "view") {
            db.exec(QString("DROP VIEW SetUserView%1").arg(t.isPostgres() ? " CASCADE" : ""));
            db.exec("CREATE VIEW SetUserView AS SELECT SetUserNo, '' AS SetUserPassword FROM SetUserTable");
        } else if (kind == "foreign") {
            db.exec("CREATE TABLE EvilTable (x INTEGER)");
            db.exec("INSERT INTO EvilTable (x) VALUES (1)");
            if (t.isPostgres()) {
                db.exec("CREATE SCHEMA evil");
                db.exec("CREATE TABLE evil.WarehouseTable (x integer)");
                db.exec("CREATE FUNCTION evil.f() RETURNS integer AS 'SELECT 1' LANGUAGE sql");
            } else {
                db.exec("CREATE VIEW EvilView AS SELECT 1 AS x");
            }
        } else if (kind == "contents") {
            db.exec(QString("CREATE VIEW kelvo_probe AS SELECT '%1'::text AS t").arg(QString(240, 'A')));
        } else if (kind == "duplicate keys" && t.isPostgres()) {
            const QString key = db.scalar("SELECT conname FROM pg_constraint WHERE conrelid = CAST('warehousetable' AS regclass) "
                                          "AND contype = 'p'").toString();
            QVERIFY(!key.isEmpty());
            db.exec(QString("ALTER TABLE WarehouseTable DROP CONSTRAINT %1").arg(key));
            db.exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', 'again')");
        }
        if (kind == "version rows") {
            test::TestDatabase older;
            putData(older.db(), "9");
            older->exec("DELETE FROM SchemaVersion WHERE Version > 1");
            backup::backupDatabase(older.db(), file);
        } else {
            backup::backupDatabase(db, file);
        }
        expected = test::tablesRows(db, tables);

        if (kind == "contents") {
            // The view's definition in the archive's table of contents,
            // lengths kept, now runs statements of its own.
            QByteArray bytes = fileBytes(file);
            const QByteArray pad(240, 'A');
            QByteArray evil = "x'::text AS t; ALTER ROLE CURRENT_USER PASSWORD 'evil-pw'; COPY (SELECT 1) TO PROGRAM 'touch " +
                              QFile::encodeName(written) + "'; SELECT 'x";
            QVERIFY(evil.size() < pad.size());
            evil += QByteArray(pad.size() - evil.size(), 'A');
            QVERIFY(bytes.contains(pad));
            bytes.replace(pad, evil);
            writeBytes(file, bytes);
        } else if (kind == "page size") {
            onSqliteFile(file, {"PRAGMA journal_mode=DELETE", "PRAGMA page_size=65536", "VACUUM"});
            auto c = db::Database::openSqlite(file);
            QCOMPARE(c->scalar("PRAGMA page_size").toInt(), 65536);
        } else if (kind == "log" || kind == "damaged log") {
            // A copy of a database in use: five warehouses added and every
            // payment type renamed, committed, still in the log.
            const QString live = QDir(work.path()).filePath("live.db");
            QVERIFY(QFile::rename(file, live));
            sqlite3 *s = nullptr;
            onSqliteFile(live, {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0"}, &s);
            QVERIFY(s);
            QList<QByteArray> work1;
            for (int i = 1; i <= 5; ++i)
                work1 << "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('N" + QByteArray::number(i) +
                             "', '新仓库')";
            work1 << "UPDATE PaymentTypeTable SET PaymentTypeNote = 'renamed'";
            for (const QByteArray &sql : work1)
                QCOMPARE(sqlite3_exec(s, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(QFile::copy(live, file));
            QVERIFY(QFile::copy(live + "-wal", file + "-wal"));
            QVERIFY(QFileInfo(file + "-wal").size() > 32);
            sqlite3_close(s);
            {
                auto c = db::Database::openSqlite(live);
                expected = test::tablesRows(*c, tables);
            }
            QVERIFY(expected.filter("新仓库").size() == 5);
            if (kind == "damaged log") {
                QFile f(file + "-wal");
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.seek(32 + 24 + 200));
                const char b = f.read(1).at(0);
                QVERIFY(f.seek(32 + 24 + 200));
                f.write(QByteArray(1, char(b ^ 0x5a)));
            }
        } else if (kind == "duplicate keys" && !t.isPostgres()) {
            onSqliteFile(file, {"PRAGMA legacy_alter_table=ON", "ALTER TABLE WarehouseTable RENAME TO W0",
                                "CREATE TABLE WarehouseTable AS SELECT * FROM W0", "DROP TABLE W0",
                                "INSERT INTO WarehouseTable SELECT * FROM WarehouseTable"});
        }
        // The live database back as the program made it, with work of its
        // own after the backup.
        if (kind == "trigger") {
            db.exec(t.isPostgres() ? "DROP TRIGGER kelvo_evil ON SalesMasterTable" : "DROP TRIGGER kelvo_evil");
        } else if (kind == "view") {
            const test::SeedWrites repair(db);  // the test puts back what it broke
            db::schema::recreateViews(db);
        } else if (kind == "foreign") {
            db.exec("DROP TABLE EvilTable");
            db.exec(t.isPostgres() ? "DROP SCHEMA evil CASCADE" : "DROP VIEW EvilView");
        } else if (kind == "contents") {
            db.exec("DROP VIEW kelvo_probe");
        } else if (kind == "duplicate keys" && t.isPostgres()) {
            db.exec("DELETE FROM WarehouseTable WHERE WarehouseName = 'again'");
            db.exec("ALTER TABLE WarehouseTable ADD PRIMARY KEY (WarehouseNo)");
        }
        if (t.isPostgres() && kind == "trigger")
            db.exec("DROP FUNCTION kelvo_evil()");
        db.forgetSchemaCache();
        putData(db, "2");
        const QStringList before = test::tablesRows(db, tables);
        const QStringList objectsBefore = objectsOf(db);
        QCOMPARE(objectsBefore, program);
        // A schema of the firm's own in the live database stays, with its
        // rows.
        if (kind == "foreign" && t.isPostgres()) {
            db.exec("CREATE SCHEMA firm_own");
            db.exec("CREATE TABLE firm_own.notes (n integer)");
            db.exec("INSERT INTO firm_own.notes VALUES (7)");
        }

        {
            OwnTempFolder temp;
            try {
                backup::restoreDatabase(db, file);
                QVERIFY2(reason < 0, "the file was restored");
            } catch (const backup::BackupError &e) {
                QVERIFY2(int(e.reason()) == reason, qPrintable(QString("reason %1: %2").arg(int(e.reason())).arg(e.message())));
            }
            QCOMPARE(temp.restoreFiles(), QStringList());
        }
        if (reason < 0) {
            QCOMPARE(test::tablesRows(db, tables), expected);
            QStringList now = objectsOf(db);
            QStringList wanted = program;
            if (kind == "foreign" && t.isPostgres()) {
                wanted << "schema:firm_own";
                QCOMPARE(db.scalar("SELECT n FROM firm_own.notes").toInt(), 7);
            }
            now.sort();
            wanted.sort();
            QVERIFY2(now == wanted, objectDifference(now, wanted).constData());
        } else {
            QCOMPARE(test::tablesRows(db, tables), before);
            const QStringList now = objectsOf(db);
            QVERIFY2(now == objectsBefore, objectDifference(now, objectsBefore).constData());
        }
        // Nothing of the archive's text ran.
        QVERIFY(!QFileInfo::exists(written));
        if (superuser)
            QCOMPARE(db.scalar("SELECT COALESCE(rolpassword, '-') FROM pg_authid WHERE rolname = current_user").toString(),
                     password);
        // Ordinary saves leave the receivables alone.
        db.exec("INSERT INTO SalesMasterTable (SalesNo) VALUES ('S-after')");
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM CustomerAcceptTable").toInt(), 1);
        // The program starts on it.
        QVERIFY(programStarts(t));
    }

    // A restore by the firm's own login (the owner of the database, no
    // superuser) and by a superuser: the program's objects keep their
    // owner and the rights granted on them; schemas of the firm's own, and
    // of other roles, stay with their rows; the owner works on.
    void serverRestoreKeepsOwnersRightsAndOtherSchemas_data()
    {
        QTest::addColumn<bool>("bySuperuser");
        QTest::newRow("by the database's owner") << false;
        QTest::newRow("by a superuser") << true;
    }
    void serverRestoreKeepsOwnersRightsAndOtherSchemas()
    {
        QFETCH(bool, bySuperuser);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database has no roles");
        if (test::postgresOwnerIsSuperuser())
            QSKIP("the test server gives no login of its own to the database's owner");
        db::Database &db = t.db();
        QVERIFY(!db.scalar("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").toBool());
        putData(db, "1");
        auto admin = t.connectAsSuperuser();
        const QString clerk = QString("kelvo_clerk_%1").arg(QCoreApplication::applicationPid());
        admin->exec(QString("DROP ROLE IF EXISTS %1").arg(clerk));
        admin->exec(QString("CREATE ROLE %1 NOLOGIN").arg(clerk));
        auto dropRole = qScopeGuard([&] {
            try {
                admin->exec("DROP SCHEMA IF EXISTS other_tool CASCADE");
                admin->exec(QString("DROP OWNED BY %1").arg(clerk));
                admin->exec(QString("DROP ROLE IF EXISTS %1").arg(clerk));
            } catch (const db::DbError &) {
            }
        });
        db.exec(QString("GRANT SELECT, INSERT ON WarehouseTable TO %1").arg(clerk));
        db.exec(QString("GRANT SELECT ON SetUserView TO %1 WITH GRANT OPTION").arg(clerk));
        db.exec(QString("REVOKE ALL ON FUNCTION julianday(text) FROM PUBLIC"));
        db.exec(QString("GRANT EXECUTE ON FUNCTION julianday(text) TO %1").arg(clerk));
        // The firm's own report schema, and another tool's of another role.
        db.exec("CREATE SCHEMA firm_bi");
        db.exec("CREATE TABLE firm_bi.notes (n integer)");
        db.exec("INSERT INTO firm_bi.notes VALUES (7)");
        admin->exec(QString("CREATE SCHEMA other_tool AUTHORIZATION %1").arg(clerk));
        admin->exec("CREATE TABLE other_tool.t (x integer)");
        admin->exec("INSERT INTO other_tool.t VALUES (1), (2)");

        // Owner and rights of every object of the schema public.
        auto rights = [&admin] {
            return test::queryRows(*admin,
                                   "SELECT x FROM (SELECT c.relname || ':' || pg_get_userbyid(c.relowner) || ':' || "
                                   "COALESCE(CAST(c.relacl AS text), '') AS x FROM pg_class c WHERE c.relnamespace = "
                                   "CAST('public' AS regnamespace) "
                                   "UNION ALL SELECT p.proname || '(' || pg_get_function_identity_arguments(p.oid) || "
                                   "'):' || pg_get_userbyid(p.proowner) || ':' || COALESCE(CAST(p.proacl AS text), '') "
                                   "FROM pg_proc p WHERE p.pronamespace = CAST('public' AS regnamespace)) o ORDER BY x");
        };
        const QStringList rightsBefore = rights();
        QVERIFY(rightsBefore.filter(QString("warehousetable:%1:").arg(db.scalar("SELECT current_user").toString())).size() == 1);
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("owner.bak");
        backup::backupDatabase(db, file);
        const QStringList saved = test::tablesRows(db, kTables);
        putData(db, "2");

        std::unique_ptr<db::Database> superuser;
        if (bySuperuser)
            superuser = t.connectAsSuperuser();
        {
            OwnTempFolder temp;
            try {
                backup::restoreDatabase(bySuperuser ? *superuser : db, file);
            } catch (const db::DbError &e) {
                QFAIL(qPrintable(e.message()));
            }
            QCOMPARE(temp.restoreFiles(), QStringList());
        }
        superuser.reset();
        db.forgetSchemaCache();
        QCOMPARE(test::tablesRows(db, kTables), saved);
        const QStringList rightsAfter = rights();
        QVERIFY2(rightsAfter == rightsBefore, objectDifference(rightsAfter, rightsBefore).constData());
        QCOMPARE(db.scalar("SELECT n FROM firm_bi.notes").toInt(), 7);
        QCOMPARE(admin->scalar("SELECT count(*) FROM other_tool.t").toInt(), 2);
        // No schema of the restore's own stays behind.
        QCOMPARE(admin->scalar("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'kelvo\\_restore%'").toInt(), 0);
        // The owner and the program go on working on it.
        putData(db, "3");
        QCOMPARE(db.scalar("Select count(*) From WarehouseTable").toInt(), 2);
        QVERIFY(programStarts(t));
    }

    // The firm's own view over a table of the program: the restore cannot
    // replace the table without dropping it, so it refuses and changes
    // nothing.
    void serverRestoreRefusesWhatTheFirmBuiltOnItsTables()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("a case of the server");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("dep.bak");
        backup::backupDatabase(db, file);
        putData(db, "2");
        db.exec("CREATE SCHEMA firm_bi");
        db.exec("CREATE VIEW firm_bi.stores AS SELECT WarehouseNo FROM public.WarehouseTable");
        const QStringList before = test::tablesRows(db, kTables);
        try {
            backup::restoreDatabase(db, file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::Dependents, qPrintable(e.message()));
        }
        QCOMPARE(test::tablesRows(db, kTables), before);
        QCOMPARE(db.scalar("SELECT count(*) FROM firm_bi.stores").toInt(), 2);
    }

    // From the check for other sessions to its end, a workstation that
    // comes is told that a restore runs, and what it writes waits and lands
    // in the restored tables: nothing is lost.
    void serverRestoreShutsOthersOutWhileItRuns()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("one workstation works on an embedded database");
        db::Database &db = t.db();
        putData(db, "1");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("gate.bak");
        backup::backupDatabase(db, file);
        putData(db, "2");
        // Another workstation, which starts once the restore shut others
        // out: its connection of its own thread.
        std::atomic<bool> sawRunning{false}, runningAfter{true};
        std::promise<qint64> started;
        std::promise<void> restored;
        std::thread writer;
        backup::setRestoreGate([&] {
            writer = std::thread([&t, &sawRunning, &runningAfter, &started, done = restored.get_future()]() mutable {
                try {
                    auto late = t.connectAgain();
                    sawRunning = backup::restoreRunning(*late);
                    started.set_value(late->scalar("SELECT pg_backend_pid()").toLongLong());
                    late->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('LATE', '晚到')");
                    done.wait();
                    runningAfter = backup::restoreRunning(*late);
                } catch (const db::DbError &e) {
                    qWarning() << e.message();
                    try {
                        started.set_value(0);
                    } catch (const std::future_error &) {
                    }
                }
            });
            const qint64 pid = started.get_future().get();
            // Its write waits for the restore (a state, not a time).
            auto probe = t.connectAgain();
            for (int i = 0; pid > 0 && i < 1200 &&
                            !probe->scalar("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE pid = :p AND NOT granted)",
                                           {{"p", pid}})
                                 .toBool();
                 ++i)
                QThread::msleep(50);
        });
        auto clearGate = qScopeGuard([] { backup::setRestoreGate({}); });
        backup::restoreDatabase(db, file);
        restored.set_value();
        writer.join();
        QVERIFY(sawRunning);
        QVERIFY(!runningAfter);
        // The restored rows and the late write, which went into them.
        QCOMPARE(db.scalar("SELECT count(*) FROM WarehouseTable").toInt(), 2);
        QCOMPARE(db.scalar("SELECT WarehouseName FROM WarehouseTable WHERE WarehouseNo = 'LATE'").toString(),
                 QStringLiteral("晚到"));
        QCOMPARE(db.scalar("SELECT count(*) FROM WarehouseTable WHERE WarehouseNo = 'W2'").toInt(), 0);
    }

    // Values the program would never store, put into a backup's rows:
    // refused with the table and column named, the database unchanged.
    void serverRestoreRefusesValuesTheProgramNeverStores_data()
    {
        QTest::addColumn<QByteArray>("stored");    // what the row holds
        QTest::addColumn<QByteArray>("replaced");  // the archive's bytes put in its place (same length)
        QTest::addColumn<QString>("column");
        QTest::newRow("NUL in a text") << QByteArray("nameABCD") << QByteArray("name\\000") << "accountnote";
        QTest::newRow("bytes that are no UTF-8") << QByteArray("nameABCD") << QByteArray("name\\xff") << "accountnote";
        QTest::newRow("a lone surrogate") << QByteArray("nameABCDEFGHIJKL") << QByteArray("name\\355\\240\\200")
                                          << "accountnote";
        QTest::newRow("an amount beyond money") << QByteArray("123456.0000") << QByteArray("1.00000e300") << "accountbalance";
        QTest::newRow("text in an amount") << QByteArray("123456.0000") << QByteArray("abcdefghijk") << "accountbalance";
    }
    void serverRestoreRefusesValuesTheProgramNeverStores()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, replaced);
        QFETCH(QString, column);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("an archive of the server's tool");
        db::Database &db = t.db();
        putData(db, "1");
        const bool amount = column == "accountbalance";
        db.exec("INSERT INTO AccountTable (AccountName, AccountBalance, AccountNote) VALUES ('现金', :b, :n)",
                {{"b", amount ? QString::fromLatin1(stored) : QString("1")},
                 {"n", amount ? QString("note") : QString::fromLatin1(stored)}});
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("values.bak");
        // An archive without compression, whose data lines can be edited.
        {
            const db::ConnectionSettings s = t.settings();
            QString host;
            int port = 0;
            db::Database::splitServer(s.server, host, port);
            QString tool = QStandardPaths::findExecutable("pg_dump");
            if (tool.isEmpty()) {
                QStringList v = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                std::sort(v.begin(), v.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
                tool = "/usr/lib/postgresql/" + v.value(0) + "/bin/pg_dump";
            }
            QProcess p;
            p.start(tool, {"--format=custom", "--compress=0", "--file=" + file, "--host=" + host,
                           "--port=" + QString::number(port), "--username=" + s.user, s.database});
            QVERIFY(p.waitForFinished(120000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        }
        QByteArray bytes = fileBytes(file);
        QCOMPARE(bytes.count(stored), 1);
        bytes.replace(stored, replaced);
        writeBytes(file, bytes);
        putData(db, "2");
        const QStringList before = test::tablesRows(db, kTables + QStringList{"AccountTable"});
        try {
            backup::restoreDatabase(db, file);
            QFAIL("the restore went through");
        } catch (const backup::BackupError &e) {
            QVERIFY2(e.reason() == backup::BackupFailure::BadValue, qPrintable(e.message()));
            QCOMPARE(e.table().toLower(), QStringLiteral("accounttable"));
            QCOMPARE(e.column().toLower(), column);
        }
        QCOMPARE(test::tablesRows(db, kTables + QStringList{"AccountTable"}), before);
    }

    // The number series emptied in the backup: after the restore the next
    // number of every series follows the highest restored document.
    void restoreBringsTheNumberSeriesLevel()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        db.exec("INSERT INTO StockinMasterTable (StockinNo) VALUES ('CR240300042'), ('CR240300007')");
        db.exec("INSERT INTO AcceptMasterTable (AcceptNo) VALUES ('XS240401003')");
        db.exec("DELETE FROM NumberTable");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("numbers.bak");
        backup::backupDatabase(db, file);
        backup::restoreDatabase(db, file, [](db::Database &rebuilt) { LevelNumberSeries(rebuilt); });
        db::Transaction tx(db);
        QCOMPARE(NextDocumentNumber(db, "CR", "采购入库单", QDate(2024, 3, 9), 1), QStringLiteral("CR240300043"));
        QCOMPARE(NextDocumentNumber(db, "CR", "采购入库单", QDate(2024, 4, 9), 1), QStringLiteral("CR240400001"));
        QCOMPARE(NextDocumentNumber(db, "XS", "销售收款单", QDate(2024, 4, 1), 1), QStringLiteral("XS240401004"));
        tx.rollback();
    }

    // What a backup or restore of a process that is gone left behind goes
    // at the next backup; what a running one has stays.
    void leftoversOfADeadRunGo()
    {
        test::TestDatabase t;
        OwnTempFolder temp;
        QTemporaryDir folder;
        QProcess gone;
        gone.start("true");
        QVERIFY(gone.waitForStarted());
        const qint64 dead = gone.processId();
        QVERIFY(gone.waitForFinished());
        const qint64 self = QCoreApplication::applicationPid();
        QDir(temp.path()).mkpath(QString("kelvo-restore-%1-abc123/inner").arg(dead));
        QDir(temp.path()).mkpath(QString("kelvo-restore-%1-def456").arg(self));
        for (const QString &name : {QString("Bck20240101000000.bak.%1.abc123.part").arg(dead),
                                    QString("Bck20240101000001.bak.%1.def456.part").arg(self)}) {
            QFile f(QDir(folder.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("part");
        }
        backup::backupDatabase(t.db(), backup::backupFileName(folder.path()));
        QCOMPARE(temp.restoreFiles(), QStringList{QString("kelvo-restore-%1-def456").arg(self)});
        QCOMPARE(filesIn(folder.path()).filter(".part"), QStringList{QString("Bck20240101000001.bak.%1.def456.part").arg(self)});
    }

    void roundTripKeepsEveryTable()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        putData(db, "1");
        test::addItems(db, {test::TestItem("I1"), test::TestItem("I2", "件", "", 1, true, 3.5, "服务")});
        test::addWarehouse(db, "W9", "总仓");
        test::addPartner(db, "C9", "客户九", "客户");
        test::addAccount(db, "现金", 100.25);
        test::addEmployee(db, "E9", "员工");
        test::grantAllRights(db, "E9");
        const QStringList filled = fillEveryTable(db);
        QStringList tables = db.tableNames();
        tables.removeIf([](const QString &n) { return n.compare("SchemaViews", Qt::CaseInsensitive) == 0; });
        // Nearly every table holds a row of every kind of value.
        QVERIFY2(filled.size() * 10 >= tables.size() * 9, qPrintable(QString("%1 of %2").arg(filled.size()).arg(tables.size())));
        const QStringList saved = test::tablesRows(db, tables);
        const QString file = QDir(dir.path()).filePath("whole.bak");
        QFile::remove(file);
        backup::backupDatabase(db, file);
        putData(db, "2");
        db.exec("DELETE FROM ItemTable");
        QVERIFY(test::tablesRows(db, tables) != saved);
        backup::restoreDatabase(db, file);
        QCOMPARE(test::tablesRows(db, tables), saved);
        const QStringList now = objectsOf(db), program = programObjects();
        QVERIFY2(now == program, objectDifference(now, program).constData());
        // Keys drawn after the restore come after the restored ones.
        putData(db, "3");
        QVERIFY(programStarts(t));
        QFile::remove(file);
    }

    void olderBackupsComeBackAtThisVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("the second version") << 2;
        QTest::newRow("a middle version") << db::schema::latestVersion() / 2;
        QTest::newRow("the version before this one") << db::schema::latestVersion() - 1;
    }
    void olderBackupsComeBackAtThisVersion()
    {
        QFETCH(int, version);
        const QString rows = "SELECT WarehouseNo, WarehouseName FROM WarehouseTable ORDER BY WarehouseNo";
        const QString payments = "SELECT PaymentType, PaymentTypeNote FROM PaymentTypeTable ORDER BY PaymentType";
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("older.bak");
        QStringList saved;
        {
            test::TestDatabase older(true, version);
            QCOMPARE(db::schema::currentVersion(older.db()), version);
            putData(older.db(), "1");
            putData(older.db(), "2");
            saved = test::queryRows(older.db(), rows) + test::queryRows(older.db(), payments);
            backup::backupDatabase(older.db(), file);
        }
        test::TestDatabase t;
        putData(t.db(), "3");
        backup::restoreDatabase(t.db(), file);
        // The rows of that version, in this version's schema, as an upgrade
        // would have made it.
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());
        QCOMPARE(test::queryRows(t.db(), rows) + test::queryRows(t.db(), payments), saved);
        const QStringList now = objectsOf(t.db()), program = programObjects();
        QVERIFY2(now == program, objectDifference(now, program).constData());
        QVERIFY(programStarts(t));
    }

    void fileNamesAreNeverOptions()
    {
        test::TestDatabase t;
        putData(t.db(), "1");
        const QString old = QDir::currentPath();
        const auto back = qScopeGuard([&old] { QDir::setCurrent(old); });
        QTemporaryDir work;
        QVERIFY(QDir::setCurrent(work.path()));
        const QStringList saved = test::tablesRows(t.db(), kTables);
        backup::backupDatabase(t.db(), "-x.bak");
        QVERIFY(QFileInfo::exists(QDir(work.path()).filePath("-x.bak")));
        putData(t.db(), "2");
        backup::restoreDatabase(t.db(), "-x.bak");
        QCOMPARE(test::tablesRows(t.db(), kTables), saved);
    }

    void diskFullIsSaidSo()
    {
        // The server's own code for a full disk.
        QCOMPARE(ui::reasonOf(db::DbError("could not extend file: No space left on device", {}, "53100")),
                 QStringLiteral("磁盘空间不足"));
        test::TestDatabase t;
        if (t.isPostgres())
            QSKIP("a full disk of the server cannot be made here");
        putData(t.db(), "1");
        // A save that needs more room than the disk has.
        const QString path = t.settings().database;
        {
            const qint64 most = std::max(QFileInfo(path).size(), QFileInfo(path + "-wal").size()) + 64 * 1024;
            test::FileSizeLimit full(rlim_t(most + 0));
            try {
                for (int i = 0; i < 64; ++i)
                    t.db().exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES (:n, :m)",
                                {{"n", QString("F%1").arg(i)}, {"m", QString(64 * 1024, QChar(0x4ed3))}});
                QFAIL("the saves went through");
            } catch (const db::DbError &e) {
                QVERIFY2(e.isDiskFull(), qPrintable(e.message() + " " + e.code()));
                QCOMPARE(ui::reasonOf(e), QStringLiteral("磁盘空间不足"));
            }
        }
        QCOMPARE(t.db().scalar("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        // The start on a full disk says so, not that the file is foreign.
        QTemporaryDir exe;
        const QString copy = QDir(exe.path()).filePath("firm.db");
        backup::backupDatabase(t.db(), copy);
        {
            IniFile ini(exe.path());
            ini.writeString("ConnectionString", "DataBase", copy);
        }
        {
            ui::MessageRecorder rec;
            test::FileSizeLimit full(4096);
            QVERIFY(!app::connectDatabase(IniFile(exe.path()), exe.path()));
            QVERIFY2(rec.lastDetails().contains("磁盘空间不足"), qPrintable(rec.lastDetails()));
        }
        QVERIFY(app::connectDatabase(IniFile(exe.path()), exe.path()));
        closeAppDb();
    }

    void longSessionNamesAreCutAtAWholeCharacter_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("Chinese") << QString("用户").repeated(20);
        QTest::newRow("Chinese after ASCII") << "a" + QString("用户").repeated(20);
        QTest::newRow("ASCII") << QString("u").repeated(80);
        QTest::newRow("beyond the basic plane") << QString::fromUtf8("\xf0\x9f\x98\x80").repeated(20);
        QTest::newRow("spaces inside") << QString("张 三 ").repeated(12);
    }
    void longSessionNamesAreCutAtAWholeCharacter()
    {
        QFETCH(QString, user);
        const auto back = qScopeGuard([] { db::Database::setSessionUser({}); });
        db::Database::setSessionUser(user);
        const QString name = db::Database::applicationName();
        QVERIFY(name.toUtf8().size() <= 63);
        QVERIFY(name.startsWith(db::Database::sessionName() + ' '));
        const QString who = db::Database::sessionUserOf(name);
        QVERIFY2(!who.contains(QChar(0xfffd)), qPrintable(name));
        QVERIFY2(user.startsWith(who.section('@', 0, 0)) && !who.isEmpty(), qPrintable(who));
        QVERIFY(!QRegularExpression("%[0-9A-F]?$").match(name).hasMatch());
    }

    void failedBackupLeavesNothing_data()
    {
        using F = backup::BackupFailure;
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");  // -1: any
        QTest::newRow("the name is taken") << "taken" << int(F::Exists);
        QTest::newRow("the folder is a file") << "folder is a file" << int(F::NoFolder);
#ifdef Q_OS_UNIX
        QTest::newRow("the file may not grow") << "size limit" << -1;
#endif
    }
    void failedBackupLeavesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        test::TestDatabase t;
        putData(t.db(), "1");
        QTemporaryDir work;
        const QString older = QDir(work.path()).filePath("Bck1.bak");
        writeBytes(older, "an older backup");
        QString file = kind == "taken" ? older : QDir(work.path()).filePath("Bck2.bak");
        if (kind == "folder is a file")
            file = QDir(older).filePath("Bck2.bak");
#ifdef Q_OS_UNIX
        // Writes past half a backup's size fail, as on a full disk.
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        auto oldSignal = SIG_DFL;
        const auto putBack = qScopeGuard([&] {
            if (kind == "size limit") {
                setrlimit(RLIMIT_FSIZE, &oldLimit);
                std::signal(SIGXFSZ, oldSignal);
            }
        });
        if (kind == "size limit") {
            QTemporaryDir sizing;
            const QString whole = QDir(sizing.path()).filePath("whole.bak");
            backup::backupDatabase(t.db(), whole);
            rlimit limit = oldLimit;
            limit.rlim_cur = rlim_t(QFileInfo(whole).size() / 2);
            oldSignal = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
#endif
        try {
            backup::backupDatabase(t.db(), file);
            QFAIL("the backup went through");
        } catch (const backup::BackupError &e) {
            if (reason >= 0)
                QVERIFY2(int(e.reason()) == reason, qPrintable(e.message()));
        }
        // Nothing new in the folder, the older file as it was.
        QCOMPARE(filesIn(work.path()), QStringList{"Bck1.bak"});
        QCOMPARE(fileBytes(older), QByteArray("an older backup"));
    }

    // ---------------------------------------------------------------- window

    void windowBacksUpAndRestores()
    {
        BackupWindowBed bed;
        test::TestDatabase &t = bed.t;
        const QTemporaryDir &exe = bed.exe;
        test::TestUser &user = *bed.user;
        const int &ended = bed.ended;
        auto &w = bed.w;
        // The default folder: "Backup" beside the program.
        QCOMPARE(w->backupFolder(), QDir(exe.path()).filePath("Backup"));
        ui::MessageRecorder rec;
        // Quick restore with an empty list refuses before asking.
        w->EditButtonClick();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("没有可供恢复的备份文件！"));

        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库成功备份！"));
        QCOMPARE(w->DBGridEh1->rowCount(), 1);
        const QString file = w->DBGridEh1->currentValue("BackupFileName").toString();
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(QFileInfo(file).fileName().contains(QRegularExpression("^Bck\\d{14}\\.bak$")));
        QCOMPARE(QFileInfo(file).absolutePath(), w->backupFolder());
        // The folder the window made is its owner's alone, and so is the backup.
        QCOMPARE(QFileInfo(w->backupFolder()).permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 0);
        QCOMPARE(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        QCOMPARE(w->DBGridEh1->currentValue("UserNo").toString(), user.userNo());
        const QStringList saved = test::tablesRows(t.db(), kTables);

        putData(t.db(), "2");
        std::unique_ptr<db::Database> elsewhere, elsewhere2, tool;
        if (t.isPostgres()) {
            elsewhere = t.connectAgain();
            // Another workstation of the program: its user and computer.
            elsewhere->exec("SET application_name = 'kelvojxc-1-2 E002@ws-b'");
            // The same workstation's second connection: named once.
            elsewhere2 = t.connectAgain();
            elsewhere2->exec("SET application_name = 'kelvojxc-1-3 E002@ws-b'");
            // And another program: its name and the server's user.
            tool = t.connectAgain();
            tool->exec("SET application_name = 'psql'");
        }
        rec.clear();
        w->EditButtonClick();
        QCOMPARE(rec.messages.value(0).text, QStringLiteral("执行数据库恢复作业，原数据库将会被覆盖，确定要这样做吗？"));
        if (t.isPostgres()) {
            // Another workstation is connected: refused. (The test's own
            // connection and a query window's are this program's.)
            QCOMPARE(rec.last(), QStringLiteral("另有2个连接正在使用数据库：E002@ws-b、psql（数据库用户%1）。"
                                                "请其它工作站退出后再恢复。")
                                     .arg(tool->scalar("SELECT current_user").toString()));
            QCOMPARE(ended, 0);
            QCOMPARE(t.db().scalar("Select count(*) From WarehouseTable").toInt(), 2);
            elsewhere.reset();
            elsewhere2.reset();
            tool.reset();
            QTRY_COMPARE_WITH_TIMEOUT(db::backup::otherSessions(t.db()), 0, test::kWorkWaitMs);
            rec.clear();
            w->EditButtonClick();
        }
        // The program says that it closes now, and closes.
        QCOMPARE(rec.last(), QStringLiteral("数据库成功恢复!"));
        QVERIFY2(rec.lastDetails().contains("程序现在将关闭"), qPrintable(rec.lastDetails()));
        QCOMPARE(ended, 1);
        // The backup lists itself in the restored database.
        QCOMPARE(test::tablesRows(t.db(), kTables), saved);
    }

    // 取消 while the rows go in: the restore stops, says that it was
    // cancelled (no error), and the database is as it was.
    void windowRestoreCancelledWhileRowsGoIn()
    {
        BackupWindowBed bed;
        test::TestDatabase &t = bed.t;
        const int &ended = bed.ended;
        auto &w = bed.w;
        ui::MessageRecorder rec;
        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库成功备份！"));
        putData(t.db(), "2");
        const QStringList before = test::tablesRows(t.db(), kTables);
        // 取消 once some of the rows are in (the steps count rows' bytes on
        // the server, tables on SQLite).
        int steps = 0;
        QString caption;
        ui::TfrmWait::setProgressHook([&](ui::TfrmWait *wait, qint64 done, qint64) {
            if (done > 0 && ++steps == 3) {
                caption = wait->panelCaption()->text();
                QVERIFY(wait->CancelButton->isVisible() && wait->CancelButton->isEnabled());
                wait->CancelButton->click();
            }
        });
        auto noHook = qScopeGuard([] { ui::TfrmWait::setProgressHook({}); });
        rec.clear();
        rec.answer(true);
        w->EditButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("恢复已取消，数据库未作任何改动。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Information);
        QVERIFY2(caption.contains("已用时"), qPrintable(caption));
        QCOMPARE(ended, 0);
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QVERIFY(w->isVisible());
    }

    // The user's rights taken away at another workstation while the window
    // is open: backup, restore and delete are refused, nothing changes.
    void windowRefusesAUserWhoseRightsWent()
    {
        BackupWindowBed bed;
        test::TestDatabase &t = bed.t;
        test::TestUser &user = *bed.user;
        const int &ended = bed.ended;
        auto &w = bed.w;
        ui::MessageRecorder rec;
        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库成功备份！"));
        const QString file = w->DBGridEh1->currentValue("BackupFileName").toString();

        std::unique_ptr<db::Database> other = t.connectAgain();
        other->exec("DELETE FROM SetUserDetailTable WHERE UserNo = :u", {{"u", user.userNo()}});
        other->exec("DELETE FROM SetUserTable WHERE SetUserNo = :u", {{"u", user.userNo()}});
        other.reset();
        if (t.isPostgres())
            QTRY_COMPARE_WITH_TIMEOUT(db::backup::otherSessions(t.db()), 0, test::kWorkWaitMs);
        putData(t.db(), "2");
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QStringList files = QDir(w->backupFolder()).entryList(QDir::Files);
        rec.answer(true);
        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        w->EditButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(ended, 0);
        w->DeleteButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(QDir(w->backupFolder()).entryList(QDir::Files), files);
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
        QCOMPARE(t.db().scalar("Select count(*) From BackupTable").toInt(), 1);
    }

    void windowRestoreFromAFile()
    {
        test::TestDatabase t;
        t.installAsAppDb();
        test::TestUser user(t.db());
        user.grant("FrmBackupRestore").logIn();
        QTemporaryDir exe;
        login().ExePath = exe.path() + "/";
        auto w = std::make_unique<TfrmBackupRestore>();
        w->show();
        ui::MessageRecorder rec;
        // Cancel in the file dialog leaves everything as it was.
        TfrmBackupRestore::setOpenFileAsker([](QWidget *) { return QString(); });
        w->Edit1ButtonClick();
        QCOMPARE(rec.messages.size(), 1);
        // A file that is no backup.
        const QString text = QDir(exe.path()).filePath("x.bak");
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nothing");
        }
        TfrmBackupRestore::setOpenFileAsker([text](QWidget *) { return text; });
        rec.clear();
        w->Edit1ButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
        QCOMPARE(rec.lastDetails(), QStringLiteral("不是本系统的备份文件，数据库未作任何改动。"));
        QVERIFY(w->isVisible());
        // A backup cut off: said so, in the user's words.
        const QString cut = QDir(exe.path()).filePath("cut.bak");
        backup::backupDatabase(t.db(), cut);
        writeBytes(cut, fileBytes(cut).left(int(QFileInfo(cut).size() / 2)));
        TfrmBackupRestore::setOpenFileAsker([cut](QWidget *) { return cut; });
        rec.clear();
        w->Edit1ButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
        QCOMPARE(rec.lastDetails(), QStringLiteral("备份文件已损坏或不完整，数据库未作任何改动。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QVERIFY(w->isVisible());
        TfrmBackupRestore::setOpenFileAsker({});
        w.reset();
        closeAppDb();
    }

    void windowDeletesOnlyInsideTheFolder()
    {
        test::TestDatabase t;
        t.installAsAppDb();
        test::TestUser user(t.db());
        user.grant("FrmBackupRestore").logIn();
        QTemporaryDir exe;
        login().ExePath = exe.path() + "/";
        const QString folder = QDir(exe.path()).filePath("bk");
        IniFile(exe.path()).writeString("ConnectionString", "BackupPath", "bk");
        QDir().mkpath(folder);
        auto makeFile = [](const QString &path) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        };
        const QString inside = QDir(folder).filePath("Bck20240101000000.bak");
        const QString outside = QDir(exe.path()).filePath("keep.bak");
        const QString escaping = folder + "/../keep.bak";
        const QString missing = QDir(folder).filePath("Bck20230101000000.bak");
        makeFile(inside);
        makeFile(outside);
        int n = 0;
        for (const QString &f : {missing, inside, outside, escaping})
            t.db().exec("Insert Into BackupTable (UserNo, BackupFileName, BackupDate) Values (:A1, :A2, :A3)",
                        {{"A1", user.userNo()}, {"A2", f}, {"A3", QString("2024-01-0%1 10:00:00").arg(++n)}});

        auto w = std::make_unique<TfrmBackupRestore>();
        w->show();
        QCOMPARE(w->backupFolder(), folder);
        QCOMPARE(w->DBGridEh1->rowCount(), 4);
        ui::MessageRecorder rec;
        auto deleteRow = [&](int row) {
            w->DBGridEh1->setCurrentRow(row);
            rec.clear();
            w->DeleteButtonClick();
        };
        auto rows = [&] {
            return t.db().scalar("Select count(*) From BackupTable").toInt();
        };
        // Outside the folder (directly, or through ".."): refused, file and row kept.
        deleteRow(2);
        QCOMPARE(rec.messages.size(), 2);
        QCOMPARE(rec.messages[0].text, QStringLiteral("确定要删除当前备份文件吗？"));
        QVERIFY(rec.last().contains("不在备份目录"));
        deleteRow(3);
        QVERIFY(rec.last().contains("不在备份目录"));
        QVERIFY(QFileInfo::exists(outside));
        QCOMPARE(rows(), 4);
        // Cancel keeps everything.
        w->DBGridEh1->setCurrentRow(1);
        rec.answer(false);
        w->DeleteButtonClick();
        QVERIFY(QFileInfo::exists(inside));
        QCOMPARE(rows(), 4);
        // Inside: the file and its row go.
        deleteRow(1);
        QVERIFY(!QFileInfo::exists(inside));
        QCOMPARE(rows(), 3);
        // A file that is gone: its row still goes.
        QCOMPARE(w->DBGridEh1->value(0, "BackupFileName").toString(), missing);
        deleteRow(0);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rows(), 2);
        QCOMPARE(w->DBGridEh1->rowCount(), 2);
        w.reset();
        closeAppDb();
    }

    void folderChoiceAndFailures()
    {
        test::TestDatabase t;
        t.installAsAppDb();
        test::TestUser user(t.db());
        user.grant("FrmBackupRestore").logIn();
        QTemporaryDir exe;
        login().ExePath = exe.path() + "/";
        auto w = std::make_unique<TfrmBackupRestore>();
        w->show();
        ui::MessageRecorder rec;
        // The chosen folder is written at once into the settings file.
        const QString chosen = QDir(exe.path()).filePath("chosen");
        TfrmBackupRestore::setFolderAsker([chosen](QWidget *) { return chosen; });
        w->SpeedButton1Click();
        TfrmBackupRestore::setFolderAsker({});
        QCOMPARE(w->backupFolder(), chosen);
        QCOMPARE(QDir::fromNativeSeparators(IniFile(exe.path()).readString("ConnectionString", "BackupPath")), chosen);
        // Names of the next two minutes are taken (by folders): the backup
        // fails, says why, and leaves no row.
        QDir().mkpath(chosen);
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 120; ++s)
            QDir().mkpath(backup::backupFileName(chosen, now.addSecs(s)));
        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库备份时发生错误，错误内容为【同名备份文件已存在】。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QCOMPARE(t.db().scalar("Select count(*) From BackupTable").toInt(), 0);
        // A folder that cannot be made.
        const QString blocked = QDir(exe.path()).filePath("file");
        {
            QFile f(blocked);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TfrmBackupRestore::setFolderAsker([blocked](QWidget *) { return blocked + "/sub"; });
        w->SpeedButton1Click();
        TfrmBackupRestore::setFolderAsker({});
        rec.clear();
        w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("目录无法创建，可能是盘符不存在！"));
        QCOMPARE(t.db().scalar("Select count(*) From BackupTable").toInt(), 0);
        w.reset();
        closeAppDb();
    }

    void serverPasswordGoesThroughAPasswordFile()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database has no password");
        // The test server takes any password; the run must work with one and
        // leave no password file behind.
        const db::ConnectionSettings s = t.settings();
        QString host;
        int port = 0;
        db::Database::splitServer(s.server, host, port);
        auto withPassword = db::Database::openPostgres(host, port, s.database, s.user, "se:cr\\et'");
        // A temporary folder of this test's own: other test processes make
        // and remove password files in the shared one meanwhile.
        QTemporaryDir temp;
        const std::optional<QByteArray> oldTemp =
            qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
        const auto restore = qScopeGuard([&] {
            if (oldTemp)
                qputenv("TMPDIR", *oldTemp);
            else
                qunsetenv("TMPDIR");
        });
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        QCOMPARE(QDir::tempPath(), temp.path());
        const QString file = QDir(dir.path()).filePath("pw.bak");
        QFile::remove(file);
        backup::backupDatabase(*withPassword, file);
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(QDir(temp.path()).entryList({"kelvo-pgpass-*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void rightsEnableTheCommands()
    {
        test::TestDatabase t;
        t.installAsAppDb();
        test::TestUser user(t.db());
        FormRights r;
        r.search = r.remove = true;
        user.grant("FrmBackupRestore", r).logIn();
        QTemporaryDir exe;
        login().ExePath = exe.path() + "/";
        auto w = std::make_unique<TfrmBackupRestore>();
        w->show();
        QVERIFY(!w->AddButton->isEnabled());
        QVERIFY(!w->EditButton->isEnabled());
        QVERIFY(!w->Edit1Button->isEnabled());
        QVERIFY(w->DeleteButton->isEnabled());
        ui::MessageRecorder rec;
        w->AddButtonClick();
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(t.db().scalar("Select count(*) From BackupTable").toInt(), 0);
        w.reset();
        closeAppDb();
    }
};

KELVO_TEST_MAIN(TestBackup)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_backup.moc"
