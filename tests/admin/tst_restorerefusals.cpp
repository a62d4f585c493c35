// KELVO_DB_TEST
// A restore the server refuses, or one of a backup a later version made,
// is said in the program's words: what it was doing and what refused it
// (the object named as the restore's other refusals name objects), the
// server's own line after them, never alone. A backup of a later version
// names both schema steps, the file's and the program's.

#include "admin/frmbackuprestore.h"
#include "backuptesting.h"
#include "core/appcontext.h"
#include "db/backup.h"
#include "db/schema.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "testdb.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using kelvo::admin::TfrmBackupRestore;
namespace backup = kelvo::db::backup;
using namespace kelvo::test::backuptesting;

// The backup window on the test's database for a user with its right; a
// restore from a file the test names.
struct Window {
    test::TestDatabase &t;
    std::optional<test::TestUser> user;
    QTemporaryDir exe;
    std::unique_ptr<TfrmBackupRestore> w;
    explicit Window(test::TestDatabase &db) : t(db)
    {
        t.installAsAppDb();
        user.emplace(t.db());
        user->grant("FrmBackupRestore").logIn();
        login().ExePath = exe.path() + "/";
        TfrmBackupRestore::setProgramEnder([] {});
        w = std::make_unique<TfrmBackupRestore>();
        w->show();
    }
    ~Window()
    {
        TfrmBackupRestore::setOpenFileAsker({});
        TfrmBackupRestore::setProgramEnder({});
        w.reset();
        closeAppDb();
    }
    void restoreFrom(const QString &file)
    {
        TfrmBackupRestore::setOpenFileAsker([file](QWidget *) { return file; });
        w->Edit1ButtonClick();
    }
};

class TestRestoreRefusals : public QObject {
    Q_OBJECT

private slots:
    void laterVersionNamesBothSteps()
    {
        test::TestDatabase t;
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("later.bak");
        {
            test::TestDatabase newer;
            QList<db::schema::Step> later = db::schema::steps();
            later.append({db::schema::latestVersion() + 1, "probe", "CREATE TABLE ProbeTable (ProbeNo $TEXT DEFAULT '');"});
            db::schema::upgrade(newer.db(), later);
            backup::backupDatabase(newer.db(), file);
        }
        putData(t.db(), "1");
        Window win(t);
        const QStringList before = test::tablesRows(t.db(), kTables);
        ui::MessageRecorder rec;
        win.restoreFrom(file);
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
        QCOMPARE(rec.lastDetails(), QStringLiteral("备份文件由更新版本的本系统制作，其资料库结构已到第 %1 步，本程序只认识到第 %2 步："
                                                   "请先升级本程序再恢复，数据库未作任何改动。")
                                        .arg(db::schema::latestVersion() + 1)
                                        .arg(db::schema::latestVersion()));
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
    }

    // The server refuses the restore: the login lacks a right on the
    // database (one the server's superuser owns), or an event trigger of
    // the firm's own raises its own message.
    void serverRefusalsInTheFirmsWords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a database the superuser owns") << "owner";
        QTest::newRow("an event trigger of the firm's") << "event trigger";
    }
    void serverRefusalsInTheFirmsWords()
    {
        QFETCH(QString, kind);
        test::TestDatabase t;
        if (!t.isPostgres())
            QSKIP("a refusal of the server's");
        if (test::postgresOwnerIsSuperuser())
            QSKIP("the tests' login is the server's superuser");
        putData(t.db(), "1");
        QTemporaryDir work;
        const QString file = QDir(work.path()).filePath("good.bak");
        backup::backupDatabase(t.db(), file);
        putData(t.db(), "2");
        auto super = t.connectAsSuperuser();
        const QString name = t.settings().database;
        const QString owner = t.db().qdb().userName();
        QString expected, serverWords;
        std::function<void()> undo;
        if (kind == "owner") {
            super->exec(QString("ALTER DATABASE %1 OWNER TO %2").arg(name, qEnvironmentVariable("KELVO_PG_SUPERUSER")));
            super->exec(QString("REVOKE CREATE ON DATABASE %1 FROM PUBLIC").arg(name));
            undo = [&] { super->exec(QString("ALTER DATABASE %1 OWNER TO %2").arg(name, owner)); };
            expected = QString("在检查数据库中依赖本系统资料表的对象时，数据库用户【%1】没有数据库 %2 的所需权限，"
                               "数据库拒绝了这一步，数据库未作任何改动。")
                           .arg(owner, name);
            serverWords = "permission denied for database " + name;
        } else {
            super->exec("CREATE FUNCTION firm_freeze() RETURNS event_trigger AS $$ BEGIN "
                        "RAISE EXCEPTION 'schema changes are frozen by the firm'; END $$ LANGUAGE plpgsql");
            super->exec("CREATE EVENT TRIGGER firm_freeze ON ddl_command_start EXECUTE FUNCTION firm_freeze()");
            undo = [&] {
                super->exec("DROP EVENT TRIGGER firm_freeze");
                super->exec("DROP FUNCTION firm_freeze()");
            };
            expected = "在检查数据库中依赖本系统资料表的对象时，数据库中另外加上的事件触发器 firm_freeze 拒绝了这一步，"
                       "数据库未作任何改动。";
            serverWords = "schema changes are frozen by the firm";
        }
        const auto undone = qScopeGuard([&] { undo(); });
        Window win(t);
        const QStringList before = test::tablesRows(t.db(), kTables);
        ui::MessageRecorder rec;
        win.restoreFrom(file);
        QCOMPARE(rec.last(), QStringLiteral("数据库恢复失败！"));
        const QString details = rec.lastDetails();
        // The program's words first, then the server's line.
        QVERIFY2(details.startsWith(expected + "\n数据库的回答："), qPrintable(details));
        QVERIFY2(details.section("\n数据库的回答：", 1).contains(serverWords), qPrintable(details));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QCOMPARE(test::tablesRows(t.db(), kTables), before);
    }
};

KELVO_TEST_MAIN(TestRestoreRefusals)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_restorerefusals.moc"
