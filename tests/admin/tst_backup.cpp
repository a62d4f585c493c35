// KELVO_DB_TEST
// Backup and restore: the database layer's copy and restore on each engine
// (data equal after a round trip, other sessions; cut-off, damaged and
// foreign files, backups of a newer version or of the other engine refused
// with their reason and the database left as it was; backup files private,
// failed backups and the leftovers of a killed one leaving nothing behind;
// a full disk said as such; backups of older versions restored at this
// version) and the backup window (backup row and file,
// quick restore, what a refusal says, deleting only inside the backup
// folder). What a restore keeps, refuses and brings back of whole
// databases is in tst_restore.cpp.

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
#include "db/answerwatch.h"
#include "platform/datagrid.h"
#include "platform/dbbusywait.h"
#include "platform/frmwait.h"
#include "platform/messagebox.h"
#include "privatecluster.h"
#include "testdb.h"
#include "backuptesting.h"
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
#include <sys/wait.h>
#endif

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::admin::TfrmBackupRestore;
namespace backup = kelvo::db::backup;
using namespace kelvo::test::backuptesting;

namespace {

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
    QString m_whole;  // a whole backup that restoreRefusesABadBackup damages (made by its first row)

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
        test::seedExec(t.db(), "Update WarehouseTable Set WarehouseName = 'changed' Where WarehouseNo = 'W1'");
        test::seedExec(t.db(), "Delete From PaymentTypeTable Where PaymentType = :A1", {{"A1", QString("1'现金")}});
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

    // Another workstation that was away while the database was restored
    // here (PostgreSQL refuses a restore while others are connected: its
    // session ended, as at a server restart) or, on SQLite, whose
    // connection to the file stayed open: its next contact (connecting
    // anew; on SQLite a transaction) says in Chinese that the database was
    // restored and that its windows must be opened again, and runs
    // nothing; it goes on after that. The workstation that restored, and
    // its own further connections, are told nothing, nor is one that
    // connects only afterwards. Every restore tells anew, also one of a
    // backup made after an earlier restore.
    void anotherWorkstationIsToldOfARestore()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        putData(db, "1");
        auto own = db.openAnother();
        for (int round = 0; round < 2; ++round) {
            const QString file = QDir(dir.path()).filePath(QStringLiteral("told%1.bak").arg(round));
            QFile::remove(file);
            backup::backupDatabase(db, file);
            putData(db, QStringLiteral("x%1").arg(round));
            auto elsewhere = t.connectAgain();
            QCOMPARE(elsewhere->scalar("Select count(*) From WarehouseTable").toInt(), round + 2);
            if (t.isPostgres()) {
                const QVariant pid = elsewhere->scalar("SELECT pg_backend_pid()");
                QVERIFY(db.scalar("SELECT pg_terminate_backend(:p)", {{"p", pid}}).toBool());
                QTRY_COMPARE_WITH_TIMEOUT(
                    db.scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :p", {{"p", pid}}).toInt(), 0,
                    test::kWorkWaitMs);
            }
            backup::restoreDatabase(db, file);
            const int restored = db.scalar("Select count(*) From WarehouseTable").toInt();
            QCOMPARE(restored, round + 1);
            // This workstation goes on, on every connection of its own.
            for (db::Database *c : {&db, own.get()}) {
                db::Transaction tx(*c);
                QCOMPARE(c->scalar("Select count(*) From WarehouseTable").toInt(), restored);
                tx.commit();
            }
            try {
                db::Transaction tx(*elsewhere);
                elsewhere->scalar("Select count(*) From WarehouseTable");
                tx.commit();
                QFAIL("the other workstation went on as if nothing had happened");
            } catch (const db::DbError &e) {
                QVERIFY2(e.isRestoredElsewhere(), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("数据库已由其它工作站从备份文件恢复")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("请关闭后重新打开")), qPrintable(e.message()));
            }
            // Told once: it goes on with the restored data.
            {
                db::Transaction tx(*elsewhere);
                QCOMPARE(elsewhere->scalar("Select count(*) From WarehouseTable").toInt(), restored);
                tx.commit();
            }
            auto later = t.connectAgain();
            db::Transaction tx(*later);
            QCOMPARE(later->scalar("Select count(*) From WarehouseTable").toInt(), restored);
            tx.commit();
            putData(db, QStringLiteral("y%1").arg(round));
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
            // A whole backup of such a database, made once for these rows.
            if (m_whole.isEmpty()) {
                const QString whole = QDir(dir.path()).filePath("whole-to-damage.bak");
                backup::backupDatabase(t.db(), whole);
                m_whole = whole;
            }
            QByteArray bytes = fileBytes(m_whole);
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
                writeBytes(file, bytes);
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

    // The number series emptied in the backup: after the restore the next
    // number of every series follows the highest restored document.
    void restoreBringsTheNumberSeriesLevel()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        test::seedExec(db, "INSERT INTO StockinMasterTable (StockinNo) VALUES ('CR240300042'), ('CR240300007')");
        test::seedExec(db, "INSERT INTO AcceptMasterTable (AcceptNo) VALUES ('XS240401003')");
        test::seedExec(db, "DELETE FROM NumberTable");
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
        // A killed SQLite backup leaves its journal, log and shared-memory
        // files beside the unfinished file, or without it.
        const QString deadPart = QString("Bck20240101000000.bak.%1.abc123.part").arg(dead);
        const QString ownPart = QString("Bck20240101000001.bak.%1.def456.part").arg(self);
        const QString deadAlone = QString("Bck20240101000002.bak.%1.ghi789.part").arg(dead);
        const QStringList ownFiles{ownPart, ownPart + "-journal", ownPart + "-wal"};
        for (const QString &name : QStringList{deadPart, deadPart + "-journal", deadPart + "-wal", deadPart + "-shm",
                                               deadAlone + "-journal"} + ownFiles) {
            QFile f(QDir(folder.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("part");
        }
        backup::backupDatabase(t.db(), backup::backupFileName(folder.path()));
        QCOMPARE(temp.restoreFiles(), QStringList{QString("kelvo-restore-%1-def456").arg(self)});
        QCOMPARE(filesIn(folder.path()).filter(".part"), ownFiles);

        // The same at the program's start (which looks at the backup
        // folder without backing up).
        for (const QString &name : {deadPart + "-journal", deadPart + "-wal", deadPart})
            QVERIFY(QFile(QDir(folder.path()).filePath(name)).open(QIODevice::WriteOnly));
        QCOMPARE(filesIn(folder.path()).filter(".part").size(), ownFiles.size() + 3);
        backup::removeLeftovers(folder.path());
        QCOMPARE(filesIn(folder.path()).filter(".part"), ownFiles);
    }

    void olderBackupsComeBackAtThisVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("the second version") << 2;
        QTest::newRow("a middle version") << db::schema::latestVersion() / 2;
        // The step before the last (step numbers may leave one out).
        const QList<db::schema::Step> steps = db::schema::steps();
        QTest::newRow("the version before this one") << steps.at(steps.size() - 2).version;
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
                    test::seedExec(t.db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES (:n, :m)",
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
        std::unique_ptr<db::Database> elsewhere, elsewhere2, notLoggedIn, tool;
        if (t.isPostgres()) {
            elsewhere = t.connectAgain();
            // Another workstation of the program: its user and computer.
            elsewhere->exec("SET application_name = 'kelvojxc-1-2 E002@ws-b'");
            // The same workstation's second connection: named once.
            elsewhere2 = t.connectAgain();
            elsewhere2->exec("SET application_name = 'kelvojxc-1-3 E002@ws-b'");
            // One where nobody has logged in yet: its computer, and so.
            notLoggedIn = t.connectAgain();
            notLoggedIn->exec("SET application_name = 'kelvojxc-4-5 @ws-c'");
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
            QCOMPARE(rec.last(), QStringLiteral("另有3个连接正在使用数据库：E002@ws-b、ws-c（尚未登录）、psql（数据库用户%1）。"
                                                "请其它工作站退出后再恢复。")
                                     .arg(tool->scalar("SELECT current_user").toString()));
            QCOMPARE(ended, 0);
            QCOMPARE(t.db().scalar("Select count(*) From WarehouseTable").toInt(), 2);
            elsewhere.reset();
            elsewhere2.reset();
            notLoggedIn.reset();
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
        test::seedExec(other, "DELETE FROM SetUserDetailTable WHERE UserNo = :u", {{"u", user.userNo()}});
        test::seedExec(other, "DELETE FROM SetUserTable WHERE SetUserNo = :u", {{"u", user.userNo()}});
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
        if (t.isPostgres()) {
            // A view of the firm's own over a table of the program: named.
            const QString whole = QDir(exe.path()).filePath("whole.bak");
            backup::backupDatabase(t.db(), whole);
            test::seedExec(t.db(), "CREATE VIEW firm_stores AS SELECT WarehouseNo FROM WarehouseTable");
            TfrmBackupRestore::setOpenFileAsker([whole](QWidget *) { return whole; });
            rec.clear();
            w->Edit1ButtonClick();
            QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
            QCOMPARE(rec.lastDetails(), QStringLiteral("数据库中有不属于本系统的对象依赖本系统的资料表：视图 firm_stores。"
                                                       "请先移除这些对象再恢复，数据库未作任何改动。"));
            QVERIFY(w->isVisible());
            QCOMPARE(t.db().scalar("SELECT count(*) FROM pg_views WHERE viewname = 'firm_stores'").toInt(), 1);
            test::seedExec(t.db(), "DROP VIEW firm_stores");
            // Rows of the backup that a check of the firm's own refuses.
            putData(t.db(), "9");
            const QString nine = QDir(exe.path()).filePath("nine.bak");
            backup::backupDatabase(t.db(), nine);
            test::seedExec(t.db(), "DELETE FROM WarehouseTable WHERE WarehouseNo = 'W9'");
            test::seedExec(t.db(), "ALTER TABLE WarehouseTable ADD CONSTRAINT firm_no_w9 CHECK (WarehouseNo <> 'W9')");
            TfrmBackupRestore::setOpenFileAsker([nine](QWidget *) { return nine; });
            rec.clear();
            w->Edit1ButtonClick();
            QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
            QCOMPARE(rec.lastDetails(), QStringLiteral("备份文件中的资料不符合数据库中另外加在本系统资料表上的约束："
                                                       "资料表 WarehouseTable 的约束 firm_no_w9。"
                                                       "请先移除或修改这些约束再恢复，数据库未作任何改动。"));
            QCOMPARE(t.db().scalar("SELECT count(*) FROM WarehouseTable WHERE WarehouseNo = 'W9'").toInt(), 0);
        }
        // A database a newer program brought to a later step.
        QList<db::schema::Step> later = db::schema::steps();
        later.append({db::schema::latestVersion() + 1, "probe", "CREATE TABLE ProbeTable (ProbeNo $TEXT DEFAULT '');"});
        db::schema::upgrade(t.db(), later);
        TfrmBackupRestore::setOpenFileAsker([cut](QWidget *) { return cut; });
        rec.clear();
        w->Edit1ButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
        QCOMPARE(rec.lastDetails(), QStringLiteral("数据库已由较新版本的本系统升级到第 %1 步，本程序只认识到第 %2 步，"
                                                   "不能恢复它：请用较新版本的程序恢复，数据库未作任何改动。")
                                        .arg(db::schema::latestVersion() + 1)
                                        .arg(db::schema::latestVersion()));
        QVERIFY(w->isVisible());
        TfrmBackupRestore::setOpenFileAsker({});
        w.reset();
        closeAppDb();
    }

    // Row-level security forced on a table of the program: the backup
    // names the table and what to do.
    void windowBackupNamesForcedRowSecurity()
    {
        BackupWindowBed bed;
        if (!bed.t.isPostgres())
            QSKIP("a case of the server");
        db::Database &db = bed.t.db();
        test::seedExec(db, "ALTER TABLE PaymentTypeTable ENABLE ROW LEVEL SECURITY");
        test::seedExec(db, "CREATE POLICY everyone ON PaymentTypeTable USING (true)");
        test::seedExec(db, "ALTER TABLE PaymentTypeTable FORCE ROW LEVEL SECURITY");
        const QStringList rows = test::tablesRows(db, {"BackupTable"});
        ui::MessageRecorder rec;
        bed.w->AddButtonClick();
        QCOMPARE(rec.last(), QStringLiteral("数据库备份时发生错误，错误内容为【资料表 PaymentTypeTable 启用了强制行级安全"
                                            "（FORCE ROW LEVEL SECURITY），本系统的数据库用户读不到其全部资料，无法备份："
                                            "请数据库管理员执行 ALTER TABLE PaymentTypeTable NO FORCE ROW LEVEL SECURITY; "
                                            "后再备份】。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QCOMPARE(test::tablesRows(db, {"BackupTable"}), rows);
        QCOMPARE(QDir(bed.w->backupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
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
            test::seedExec(t.db(), "Insert Into BackupTable (UserNo, BackupFileName, BackupDate) Values (:A1, :A2, :A3)",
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

    // A restore asks how far it is while the server's tool runs; the
    // question may run the event loop (the wait window does), where the
    // tool's end is taken. The restore then goes on: it is not stuck asking
    // again and again about a tool that has ended.
    void toolEndedWhileTheProgressIsAsked()
    {
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("the embedded database runs no tool");
        putData(t.db(), "1");
        const QStringList before = test::tablesRows(t.db(), kTables);
        const QString file = QDir(dir.path()).filePath("tool-ended.bak");
        QFile::remove(file);
        backup::backupDatabase(t.db(), file);
        putData(t.db(), "2");
        // pg_restore through a stand-in that writes its process number and
        // waits for the word before it runs the real tool.
        QString real = QStandardPaths::findExecutable("pg_restore");
        if (real.isEmpty()) {
            QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
            QVERIFY(!versions.isEmpty());
            real = "/usr/lib/postgresql/" + versions.first() + "/bin/pg_restore";
        }
        QTemporaryDir bin;
        const QDir b(bin.path());
        writeBytes(b.filePath("pg_restore"),
                   QStringLiteral("#!/bin/sh\necho $$ > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.01; done\nexec '%3' \"$@\"\n")
                       .arg(b.filePath("pid"), b.filePath("go"), real)
                       .toUtf8());
        QVERIFY(QFile::setPermissions(b.filePath("pg_restore"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        bool first = true;
        qint64 lastDone = -1;
        int sameAnswers = 0;
        auto progress = [&](qint64 done, qint64) {
            if (first) {
                // Once the stand-in has said who it is: let the tool run,
                // wait for its end (without taking it), then run the event
                // loop, as the wait window does.
                QFile pidFile(b.filePath("pid"));
                const long pid = pidFile.open(QIODevice::ReadOnly) ? pidFile.readAll().trimmed().toLong() : 0;
                if (pid <= 0)
                    return true;  // not yet: asked again in a moment
                first = false;
                writeBytes(b.filePath("go"), "go");
                siginfo_t info{};
                ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
            }
            // Asked over and over with nothing done in between: stuck.
            sameAnswers = done == lastDone ? sameAnswers + 1 : 0;
            lastDone = done;
            return sameAnswers < 100000;
        };
        backup::restoreDatabase(t.db(), file, {}, progress);
        QVERIFY(!first);
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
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

    // A login whose password came from PGPASSWORD (not from the settings
    // or the user's password file) can back up: the tool gets the password
    // the program logged in with in a password file of its own, readable by
    // the program's user only and gone after the run; never on its command
    // line or in its environment.
    void passwordOfTheEnvironmentReachesTheTool()
    {
        if (!test::TestDatabase::postgresRequested())
            QSKIP("the embedded database has no password");
        const QString password = "pw:of\\the'env";
        test::PrivateCluster pg({}, password);
        QVERIFY2(pg.isUp(), qPrintable(pg.error()));
        const QString name = pg.createProgramDatabase("kelvo_pw");
        QTemporaryDir work;
        const QDir w(work.path());
        // pg_dump through a stand-in that writes down what it was given.
        QString real = QStandardPaths::findExecutable("pg_dump");
        if (real.isEmpty()) {
            QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
            QVERIFY(!versions.isEmpty());
            real = "/usr/lib/postgresql/" + versions.first() + "/bin/pg_dump";
        }
        QVERIFY(w.mkdir("bin"));
        const QString standIn = w.filePath("bin/pg_dump");
        writeBytes(standIn, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nenv > '%2'\n"
                                           "stat -c %a \"$PGPASSFILE\" > '%3'\ncat \"$PGPASSFILE\" > '%4'\n"
                                           "exec '%5' \"$@\"\n")
                                .arg(w.filePath("args"), w.filePath("env"), w.filePath("mode"), w.filePath("pass"), real)
                                .toUtf8());
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        const std::optional<QByteArray> oldTemp =
            qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
        const auto restoreEnvironment = qScopeGuard([&] {
            qputenv("PATH", oldPath);
            qunsetenv("PGPASSWORD");
            if (oldTemp)
                qputenv("TMPDIR", *oldTemp);
            else
                qunsetenv("TMPDIR");
        });
        qputenv("PATH", QFile::encodeName(w.filePath("bin")) + ':' + oldPath);
        QVERIFY(w.mkdir("tmp"));
        qputenv("TMPDIR", QFile::encodeName(w.filePath("tmp")));
        // The settings hold no password: libpq takes it from PGPASSWORD.
        qputenv("PGPASSWORD", password.toUtf8());
        auto db = db::Database::openPostgres(pg.host(), pg.port(), name, pg.user(), {});
        qunsetenv("PGPASSWORD");
        putData(*db, "1");
        const QStringList before = test::tablesRows(*db, kTables);
        const QString file = w.filePath("Bck20260610120000.bak");
        try {
            backup::backupDatabase(*db, file);
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(QFileInfo(file).size() > 0);
        const QString args = QString::fromUtf8(fileBytes(w.filePath("args")));
        const QString env = QString::fromUtf8(fileBytes(w.filePath("env")));
        QVERIFY2(!args.contains(password) && !args.contains("pw:of"), qPrintable(args));
        QVERIFY2(!env.contains("pw:of") && !env.contains("PGPASSWORD"), qPrintable(env));
        QCOMPARE(fileBytes(w.filePath("mode")).trimmed(), QByteArray("600"));
        QCOMPARE(QString::fromUtf8(fileBytes(w.filePath("pass")).trimmed()), QString("*:*:*:*:pw\\:of\\\\the'env"));
        QVERIFY(!QFileInfo::exists(env.section("PGPASSFILE=", 1).section('\n', 0, 0)));
        QCOMPARE(QDir(w.filePath("tmp")).entryList(QDir::Files | QDir::Hidden), QStringList());
        // And the backup comes back through the same login.
        putData(*db, "2");
        qputenv("PATH", oldPath);
        backup::restoreDatabase(*db, file);
        QCOMPARE(test::tablesRows(*db, kTables), before);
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
