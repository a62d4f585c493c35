// KELVO_DB_TEST
// A backup or restore whose program is killed (SIGKILL) at any of its
// steps leaves no password behind: the program's next start removes what
// the killed run left, before anything else, and no file anywhere the
// program writes (the temporary folder, the backup folder, the program's
// folder) holds the password or is a password file. The killed program is
// this test's own executable again (kChildEnv), stopped at the step it is
// told: held there by the step hook, or (the server's tool) by a lock the
// test holds on a table the tool must read.

#include "app/startup.h"
#include "backuptesting.h"
#include "core/inifile.h"
#include "db/admin.h"
#include "db/backup.h"
#include "db/schema.h"
#include "testdb.h"

#include <QtTest>

#include <csignal>
#include <cstdio>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
namespace backup = kelvo::db::backup;
using kelvo::test::backuptesting::OwnTempFolder;

const char *const kChildEnv = "KELVO_KILLED_RUN";

// The child: opens the database it is given (with a password, on the
// server), and backs up or restores, stopping for good at the step named
// ("tool": the server's tool runs, held by the test's lock).
int runChild()
{
    const QString work = qEnvironmentVariable(kChildEnv);
    const QString phase = qEnvironmentVariable("KELVO_KR_PHASE");
    const QString file = qEnvironmentVariable("KELVO_KR_FILE");
    std::unique_ptr<db::Database> db;
    if (qEnvironmentVariableIsSet("KELVO_KR_SQLITE"))
        db = db::Database::openSqlite(qEnvironmentVariable("KELVO_KR_SQLITE"));
    else
        db = db::Database::openPostgres(qEnvironmentVariable("KELVO_PG_HOST"), qEnvironmentVariable("KELVO_PG_PORT").toInt(),
                                        qEnvironmentVariable("KELVO_KR_DB"), qEnvironmentVariable("KELVO_PG_USER"),
                                        qEnvironmentVariable("KELVO_KR_PASSWORD"));
    backup::setStepHook([&phase](const QString &step, db::Database &) {
        std::printf("step %s\n", qPrintable(step));
        std::fflush(stdout);
        if (step == phase) {
            // Held here until killed.
            for (;;)
                if (std::getchar() == EOF)
                    std::_Exit(3);
        }
    });
    if (work == QLatin1String("backup"))
        backup::backupDatabase(*db, file);
    else
        backup::restoreDatabase(*db, file);
    return 2;  // the step never came
}

// Every file under folder (hidden ones too), recursively.
QStringList filesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// The files of folders that hold the password or are named as a password
// file.
QStringList passwordFiles(const QStringList &folders, const QByteArray &password)
{
    QStringList out;
    for (const QString &folder : folders) {
        for (const QString &path : filesUnder(folder)) {
            QFile f(path);
            const bool holds = f.open(QIODevice::ReadOnly) && f.readAll().contains(password);
            if (holds || QFileInfo(path).fileName().contains(QLatin1String("pgpass")))
                out << path;
        }
    }
    return out;
}

class TestKilledRun : public QObject {
    Q_OBJECT

    bool m_pg = false;
    QString m_name;          // the server's database (PostgreSQL)
    QString m_sqlite;        // the file (SQLite)
    QByteArray m_password;
    std::unique_ptr<OwnTempFolder> m_temp;
    QTemporaryDir m_exe;     // the program's folder, with its settings
    QString m_backups;       // its backup folder
    QString m_archive;       // a backup to restore

    std::unique_ptr<db::Database> open()
    {
        if (!m_pg)
            return db::Database::openSqlite(m_sqlite);
        return db::Database::openPostgres(qEnvironmentVariable("KELVO_PG_HOST"), qEnvironmentVariable("KELVO_PG_PORT").toInt(),
                                          m_name, qEnvironmentVariable("KELVO_PG_USER"), QString::fromUtf8(m_password));
    }

    // Starts the child for work and phase; the test then makes the phase
    // come (reached), kills it and starts the program's next run.
    void killAt(const QString &work, const QString &phase, const std::function<bool(QProcess &)> &reached)
    {
        const QString target = work == QLatin1String("backup") ? QDir(m_backups).filePath("Bck20260101120000.bak") : m_archive;
        // A restore refuses while other sessions use the database, and the
        // server ends the session of a program killed a moment ago (or of a
        // connection the test has just closed) in its own time: the child
        // starts once none is left. The test holds none here.
        if (m_pg && work == QLatin1String("restore")) {
            auto maintenance = test::openPostgresMaintenance();
            const auto sessions = [&] {
                return maintenance
                    ->scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = :d", {{"d", m_name}})
                    .toInt();
            };
            QTRY_VERIFY2_WITH_TIMEOUT(sessions() == 0, "sessions of an earlier run still use the database", 120000);
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildEnv, work);
        env.insert("KELVO_KR_PHASE", phase);
        env.insert("KELVO_KR_FILE", target);
        env.insert("KELVO_KR_PASSWORD", QString::fromUtf8(m_password));
        if (m_pg)
            env.insert("KELVO_KR_DB", m_name);
        else
            env.insert("KELVO_KR_SQLITE", m_sqlite);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const QByteArray context = (work + " at " + phase).toUtf8();
        // No fixed wait: the phase is there when the child says so (or the
        // test's lock holds its tool).
        QTRY_VERIFY2_WITH_TIMEOUT(reached(child) || child.state() == QProcess::NotRunning, context.constData(), 120000);
        QVERIFY2(child.state() == QProcess::Running,
                 (context + ": the child ended: " + child.readAllStandardOutput() + child.readAllStandardError()).constData());
        // The password is on disk at least while the server's tool runs.
        // It is the program's user's alone, in a folder of his alone.
        if (phase == QLatin1String("tool")) {
            const QStringList files = passwordFiles({m_temp->path()}, m_password);
            QVERIFY2(!files.isEmpty(), context.constData());
            for (const QString &f : files) {
                const QFileInfo file(f), folder(QFileInfo(f).absolutePath());
                QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
                QVERIFY2(folder.absoluteFilePath() != QFileInfo(m_temp->path()).absoluteFilePath(), qPrintable(f));
                QCOMPARE(folder.permissions() & 0x0077, QFileDevice::Permissions());
                QCOMPARE(folder.ownerId(), file.ownerId());
            }
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // The program's next start.
        app::removeKilledRunLeftovers(m_exe.path() + "/");
        const QStringList left = passwordFiles({m_temp->path(), m_backups, m_exe.path()}, m_password);
        QVERIFY2(left.isEmpty(), (context + ": " + left.join(", ").toUtf8()).constData());
        // Nor any unfinished backup or scratch folder of the killed run.
        QStringList rest;
        for (const QString &f : filesUnder(m_temp->path()) + filesUnder(m_backups))
            if (f.contains("kelvo-restore-") || f.contains(".part"))
                rest << f;
        QVERIFY2(rest.isEmpty(), (context + ": " + rest.join(", ").toUtf8()).constData());
        QCOMPARE(QDir(m_backups).entryList(QDir::Files | QDir::Hidden), QStringList({QFileInfo(m_archive).fileName()}));
    }

    // A step the child announces.
    static std::function<bool(QProcess &)> announced(const QString &step)
    {
        auto seen = std::make_shared<QByteArray>();
        return [seen, step](QProcess &child) {
            *seen += child.readAllStandardOutput();
            return seen->contains(("step " + step + "\n").toUtf8());
        };
    }

private slots:
    void initTestCase()
    {
        m_pg = test::TestDatabase::postgresRequested();
        m_temp = std::make_unique<OwnTempFolder>();
        m_password = "kill-nine-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        m_backups = QDir(m_exe.path()).filePath("Backup");
        QVERIFY(QDir().mkpath(m_backups));
        {
            IniFile ini(m_exe.path());
            ini.writeString("ConnectionString", "BackupPath", m_backups);
        }
        if (m_pg) {
            // A database of the test's own, which only the child uses while
            // it runs (a restore refuses while others are connected).
            m_name = QStringLiteral("kelvo_killed_%1").arg(QCoreApplication::applicationPid());
            auto maintenance = test::openPostgresMaintenance();
            maintenance->exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(m_name));
            maintenance->exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        } else {
            m_sqlite = QDir(m_exe.path()).filePath("kelvojxc.db");
        }
        auto db = open();
        db::schema::upgrade(*db);
        m_archive = QDir(m_backups).filePath("Bck20250101120000.bak");
        backup::backupDatabase(*db, m_archive);
    }

    void cleanupTestCase()
    {
        if (m_pg && !m_name.isEmpty()) {
            auto maintenance = test::openPostgresMaintenance();
            db::dropServerDatabase(*maintenance, m_name);
        }
        m_temp.reset();
    }

    void killedBackup_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("begin") << "begin";
        QTest::newRow("tool") << "tool";
        QTest::newRow("written") << "written";
    }
    void killedBackup()
    {
        QFETCH(QString, phase);
        if (phase != QLatin1String("tool")) {
            killAt("backup", phase, announced(phase));
            return;
        }
        if (!m_pg)
            QSKIP("the embedded database is copied by the program itself");
        // The tool waits for the test's lock on a table it must read.
        auto holder = open();
        holder->begin();
        holder->exec("LOCK TABLE schemaversion IN ACCESS EXCLUSIVE MODE");
        const auto release = qScopeGuard([&holder] { holder->rollback(); });
        // (Asked outside a transaction: the server's view of its sessions
        // stays as it was for the rest of one.)
        auto watcher = open();
        killAt("backup", phase, [&watcher](QProcess &) {
            return watcher
                ->scalar("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE NOT granted "
                         "AND relation = CAST('schemaversion' AS regclass))")
                .toBool();
        });
    }

    void killedRestore_data()
    {
        QTest::addColumn<QString>("phase");
        for (const char *step : {"begin", "read", "locked", "rows", "placed", "commit"})
            QTest::newRow(step) << QString(step);
    }
    void killedRestore()
    {
        QFETCH(QString, phase);
        if (phase == QLatin1String("locked") && !m_pg)
            QSKIP("the embedded database takes no lock of the restore's own");
        killAt("restore", phase, announced(phase));
    }
};

int killedRunMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        try {
            return runChild();
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 4;
        }
    }
    TestKilledRun tc;
    return QTest::qExec(&tc, argc, argv);
}

KELVO_TEST_CUSTOM_MAIN(killedRunMain)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_killedrun.moc"
