// KELVO_DB_TEST
// First set-up of a workstation (copy of the shipped database, creation on
// a PostgreSQL server, settings of an existing database) and the clearing
// command's dialogue.
#include "admin/frmclear.h"
#include "admin/frmcreatedatabase.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "core/loginstate.h"
#include "core/password.h"
#include "db/schema.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QtTest>

using namespace kelvo;
using admin::TfrmCreateDataBase;

namespace {

QString shippedDatabase()
{
    return QCoreApplication::applicationDirPath() + "/Data/" + TfrmCreateDataBase::databaseFileName();
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A program folder with the shipped database in its Data folder.
struct ProgramFolder {
    QTemporaryDir dir;
    ProgramFolder()
    {
        QDir(dir.path()).mkpath("Data");
        QFile::copy(shippedDatabase(), dir.filePath("Data/" + TfrmCreateDataBase::databaseFileName()));
        login().ExePath = dir.path() + "/";
    }
    QString path(const QString &rel) const { return dir.filePath(rel); }
};

QString loginPasswordHash(db::Database &db)
{
    return db.scalar("SELECT SetUserPassword FROM SetUserView WHERE SetUserNo = 'Admin'").toString();
}

}  // namespace

class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void init() { login().reset(); }
    void firstStartShowsTheDialog();
    void shippedDatabaseIsCurrent();
    void embeddedCopyWritesSettingsAndLogsIn();
    void embeddedCopyNeverOverwrites();
    void checksInputsAndRecordsExisting();
    void serverDatabaseIsCreated();
    void serverConnectionFailureStops();
    void clearCommandDialogue();
};

void TestSetup::firstStartShowsTheDialog()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("no database needed");
    if (!app::needsFirstSetup(IniFile(QCoreApplication::applicationDirPath())))
        QSKIP("the program folder already has connection settings");
    QString shown;
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            shown = w->objectName();
            w->close();
        }
    });
    ui::MessageRecorder rec;
    QCOMPARE(app::runProgram(*qApp), 0);
    QCOMPARE(shown, QString("frmCreateDataBase"));
    QVERIFY(rec.messages.isEmpty());  // cancelled: no message, the program ends
}

void TestSetup::shippedDatabaseIsCurrent()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("the shipped database is a SQLite file");
    QVERIFY2(QFileInfo::exists(shippedDatabase()), qPrintable(shippedDatabase()));
    // Opened through a copy: opening switches the journal mode of the file.
    QTemporaryDir tmp;
    const QString copy = tmp.filePath("copy.db");
    QVERIFY(QFile::copy(shippedDatabase(), copy));
    auto db = db::Database::openSqlite(copy);
    QCOMPARE(db::schema::currentVersion(*db), db::schema::latestVersion());
    QVERIFY(verifyPassword(loginPasswordHash(*db), ""));
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM ComputeTable").toInt(), 1);
}

void TestSetup::embeddedCopyWritesSettingsAndLogsIn()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("SQLite only");
    ProgramFolder prog;
    ui::MessageRecorder rec;
    TfrmCreateDataBase dlg;
    QVERIFY(dlg.rbEmbedded->isChecked());
    QVERIFY(dlg.Edit3->text().isEmpty());
    const QString target = prog.path("new folder/库");
    dlg.Edit4->setText(target);
    dlg.BitBtn1Click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(rec.has("数据库成功创建！"));

    const QString file = QDir(target).filePath(TfrmCreateDataBase::databaseFileName());
    QVERIFY(QFileInfo::exists(file));
    IniFile ini(login().ExePath);
    QVERIFY(!app::needsFirstSetup(ini));
    const db::ConnectionSettings s = app::readConnectionSettings(ini);
    QVERIFY(s.isEmbedded());
    QCOMPARE(QDir::fromNativeSeparators(s.database), file);
    QVERIFY(!ini.hasKey("ConnectionString", "Password"));

    // The next start connects and "Admin" logs in with the empty password.
    QVERIFY(app::connectDatabase(ini, login().ExePath));
    QVERIFY(verifyPassword(loginPasswordHash(appDb()), ""));
    QCOMPARE(appDb().scalar("SELECT COUNT(*) FROM LockTable WHERE LockYear = :y",
                            {{"y", QString::number(QDate::currentDate().year())}})
                 .toInt(),
             1);
    closeAppDb();
}

void TestSetup::embeddedCopyNeverOverwrites()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("SQLite only");
    ProgramFolder prog;
    const QString target = prog.path("db");
    {
        ui::MessageRecorder rec;
        TfrmCreateDataBase dlg;
        dlg.Edit4->setText(target);
        dlg.BitBtn1Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    const QString file = QDir(target).filePath(TfrmCreateDataBase::databaseFileName());
    {
        auto db = db::Database::openSqlite(file);
        db->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
    }
    QFile::remove(prog.path("kelvojxc.ini"));
    const QByteArray before = fileHash(file);

    ui::MessageRecorder rec;
    TfrmCreateDataBase dlg;
    dlg.Edit4->setText(target);
    dlg.BitBtn1Click();
    QVERIFY(dlg.result() != int(QDialog::Accepted));
    QVERIFY(rec.last().contains("已存在"));
    QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    QCOMPARE(fileHash(file), before);
    QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));
    auto db = db::Database::openSqlite(file);
    QCOMPARE(db->scalar("SELECT WarehouseName FROM WarehouseTable").toString(), QString("主仓"));
}

void TestSetup::checksInputsAndRecordsExisting()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("no server needed");
    ProgramFolder prog;
    ui::MessageRecorder rec;
    {
        TfrmCreateDataBase dlg;
        dlg.Edit4->clear();
        dlg.BitBtn1Click();
        QCOMPARE(rec.last(), QString("数据库路径不可为空，您必需选择一个合法的路径！"));
        dlg.rbServer->setChecked(true);
        dlg.Edit5->clear();
        dlg.BitBtn1Click();
        QCOMPARE(rec.last(), QString("服务器名称不可为空，请您重新录入！"));
        dlg.Edit5->setText("dbhost");
        dlg.Edit1->clear();
        dlg.BitBtn1Click();
        QCOMPARE(rec.last(), QString("数据库名称不可为空，请您重新录入！"));
        dlg.Edit1->setText("kelvojxc");
        dlg.Edit2->clear();
        dlg.BitBtn1Click();
        QCOMPARE(rec.last(), QString("数据库用户不可为空，请您重新录入！"));
        QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));
    }
    // An existing server database: settings only, nothing is tried; the
    // password goes into the password file, not into the settings file.
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath("pgpass").toUtf8());
    TfrmCreateDataBase dlg;
    dlg.rbServer->setChecked(true);
    dlg.chk1->setChecked(true);
    dlg.Edit5->setText("dbhost:6543");
    dlg.Edit1->setText("firm");
    dlg.Edit2->setText("clerk");
    dlg.Edit3->setText("pa:ss");
    rec.clear();
    dlg.BitBtn1Click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(rec.last(), QString("数据库设置成功！"));
    IniFile ini(login().ExePath);
    const db::ConnectionSettings s = app::readConnectionSettings(ini);
    QCOMPARE(s.server, QString("dbhost:6543"));
    QCOMPARE(s.database, QString("firm"));
    QCOMPARE(s.user, QString("clerk"));
    QVERIFY(!ini.hasKey("ConnectionString", "Password"));
    QFile f(home.filePath("pgpass"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), QString("dbhost:6543:firm:clerk:pa\\:ss\n"));
    QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    qunsetenv("PGPASSFILE");
}

void TestSetup::serverDatabaseIsCreated()
{
    if (!test::TestDatabase::postgresRequested())
        QSKIP("PostgreSQL only");
    ProgramFolder prog;
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath("pgpass").toUtf8());
    const QString host = qEnvironmentVariable("KELVO_PG_HOST");
    const QString port = qEnvironmentVariable("KELVO_PG_PORT", "5432");
    const QString user = qEnvironmentVariable("KELVO_PG_USER", "postgres");
    const QString name = QString("kelvo_setup_%1").arg(QCoreApplication::applicationPid());

    ui::MessageRecorder rec;
    {
        TfrmCreateDataBase dlg;
        dlg.rbServer->setChecked(true);
        dlg.Edit5->setText(host + ":" + port);
        dlg.Edit1->setText(name);
        dlg.Edit2->setText(user);
        dlg.Edit3->setText("secret");
        dlg.BitBtn1Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(rec.last(), QString("数据库成功创建！"));
    }
    {
        IniFile ini(login().ExePath);
        QVERIFY(!ini.hasKey("ConnectionString", "Password"));
        QVERIFY(app::connectDatabase(ini, login().ExePath));
        QVERIFY(verifyPassword(loginPasswordHash(appDb()), ""));
        QCOMPARE(db::schema::currentVersion(appDb()), db::schema::latestVersion());
        closeAppDb();
        QFile f(home.filePath("pgpass"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QString(":%1:%2:%3:secret").arg(port, name, user)));
    }
    // A second creation under the same name is refused; the database stays.
    {
        auto db = db::Database::openPostgres(host, port.toInt(), name, user);
        db->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
    }
    {
        TfrmCreateDataBase dlg;
        dlg.rbServer->setChecked(true);
        dlg.Edit5->setText(host + ":" + port);
        dlg.Edit1->setText(name);
        dlg.Edit2->setText(user);
        dlg.BitBtn1Click();
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        QVERIFY(rec.last().contains("已存在"));
        auto db = db::Database::openPostgres(host, port.toInt(), name, user);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(), 1);
    }
    test::openPostgresMaintenance()->exec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    qunsetenv("PGPASSFILE");
}

void TestSetup::serverConnectionFailureStops()
{
    if (!test::TestDatabase::postgresRequested())
        QSKIP("PostgreSQL only");
    ProgramFolder prog;
    ui::MessageRecorder rec;
    TfrmCreateDataBase dlg;
    dlg.rbServer->setChecked(true);
    dlg.Edit5->setText(qEnvironmentVariable("KELVO_PG_HOST") + ":1");
    dlg.Edit1->setText("kelvo_never");
    dlg.Edit2->setText(qEnvironmentVariable("KELVO_PG_USER", "postgres"));
    dlg.BitBtn1Click();
    QVERIFY(dlg.result() != int(QDialog::Accepted));
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.last(), QString("数据库服务器、数据库用户名或数据库密码录入有误或没有安装SQL Server2000数据服务器！"));
    QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));
}

void TestSetup::clearCommandDialogue()
{
    test::TestDatabase t(false);
    createDatabaseContents(t.db(), QDate(2026, 3, 1));
    t->exec("INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
    t.installAsAppDb();
    login().BusinessDate = QDate(2027, 4, 2);
    const ui::ScreenInfo *screen = ui::ScreenRegistry::instance().find("frmclear");
    QVERIFY(screen);
    QCOMPARE(screen->kind, ui::ScreenKind::Modal);
    auto warehouses = [&] { return t->scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(); };

    ui::MessageRecorder rec;
    login().CurrentUserNo = "Nobody";
    QVERIFY(!admin::runClearDatabase());
    QCOMPARE(rec.last(), QString("您不具备使用本程式的权限！"));
    QCOMPARE(warehouses(), 1);

    login().CurrentUserNo = "Admin";
    rec.clear();
    rec.answer(false);
    QVERIFY(!admin::runClearDatabase());
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.last(), QString("执行此作业系统中所有数据都将被清除，您确定要执行本作业吗？"));
    rec.clear();
    rec.answer(true);
    rec.answer(false);
    QVERIFY(!admin::runClearDatabase());
    QCOMPARE(rec.last(), QString("数据清除后将无法恢复，您确定需要清除资料库中所有数据吗？"));
    QCOMPARE(warehouses(), 1);

    // A failure: warning, nothing changed.
    if (t->isSqlite())
        t->exec("CREATE TRIGGER kelvo_fail BEFORE DELETE ON WarehouseTable BEGIN SELECT RAISE(ABORT, 'x'); END");
    else {
        t->exec("CREATE FUNCTION kelvo_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'x'; END $$ LANGUAGE plpgsql");
        t->exec("CREATE TRIGGER kelvo_fail BEFORE DELETE ON WarehouseTable FOR EACH ROW EXECUTE FUNCTION kelvo_fail()");
    }
    rec.clear();
    QVERIFY(!admin::runClearDatabase());
    QCOMPARE(rec.last(), QString("系统初始化过程中发生错误，请您稍候再试！"));
    QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    QCOMPARE(warehouses(), 1);
    QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserTable").toInt(), 1);
    if (t->isSqlite())
        t->exec("DROP TRIGGER kelvo_fail");
    else
        t->exec("DROP TRIGGER kelvo_fail ON WarehouseTable");

    rec.clear();
    screen->create(nullptr);  // the menu's way in
    QCOMPARE(rec.last(), QString("系统初始化成功！"));
    QCOMPARE(warehouses(), 0);
    QCOMPARE(t->scalar("SELECT UserWorkDate FROM UserTable WHERE UserNo = 'Admin'").toString(), QString("2027-04-02"));
}

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
