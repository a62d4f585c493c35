// KELVO_DB_TEST
// First set-up of a workstation (copy of the shipped database, creation on
// a PostgreSQL server, settings of an existing database) and the clearing
// command's dialogue; Qt's own dialogs in Chinese. With KELVO_SHOTS set to
// a folder, pictures of the set-up dialog, its failure message, Qt's file
// chooser and a text box's context menu are saved there.
#include "admin/frmclear.h"
#include "admin/frmcreatedatabase.h"
#include "app/appsetup.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/defaults.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/password.h"
#include "db/admin.h"
#include "db/schema.h"
#include "platform/firstsetup.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "fixtures.h"
#include "privatecluster.h"
#include "testdb.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QCheckBox>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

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

using test::PrivateCluster;

// The two move types in the order a query sorts them, with a Latin pair
// beside them.
QStringList sortedWords(db::Database &db)
{
    db.exec("CREATE TEMPORARY TABLE kelvo_words (w VARCHAR(20))");
    for (const char *w : {"出库", "入库", "b", "B", "a"})
        test::seedExec(db, "INSERT INTO kelvo_words (w) VALUES (:w)", {{"w", QString::fromUtf8(w)}});
    QStringList out;
    auto q = db.exec("SELECT w FROM kelvo_words ORDER BY w");
    while (q.next())
        out << q.value(0).toString();
    db.exec("DROP TABLE kelvo_words");
    return out;
}

// Runs the dialog's server creation; true when it ended with OK.
bool createThroughDialog(const QString &server, const QString &name, const QString &user, ui::MessageRecorder &rec)
{
    TfrmCreateDataBase dlg;
    dlg.rbServer->setChecked(true);
    dlg.Edit5->setText(server);
    dlg.Edit1->setText(name);
    dlg.Edit2->setText(user);
    dlg.Edit3->clear();
    dlg.BitBtn1Click();
    return dlg.result() == int(QDialog::Accepted) && rec.last() == QStringLiteral("数据库成功创建！");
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
    void existingServerDatabaseNeedsTheRightPassword();
    void startWithBrokenSettingsOffersTheSetUp();
    void serverDatabaseIsCreated();
    void serverConnectionFailureStops();
    void serverDatabaseMadeEmptyForTheUser_data();
    void serverDatabaseMadeEmptyForTheUser();
    void serverDatabaseSortsAsSqlite();
    void qtDialogsSpeakChinese();
    void clearCommandDialogue();
};

void TestSetup::firstStartShowsTheDialog()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("no database needed");
    if (!needsFirstSetup(IniFile(QCoreApplication::applicationDirPath())))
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
    // A set-up that went through (made or joined a database): the program
    // says that the set-up is done, whichever it was, and ends.
    // (A registry of the test's own holds a set-up that went through.)
    ui::ScreenRegistry screens;
    ui::setFirstSetupDialog(screens, [] { return true; });
    const ui::ScreenRegistry::Use screensInUse(screens);
    QCOMPARE(app::runProgram(*qApp), 0);
    QCOMPARE(rec.last(), QString("数据库设置已完成，请您重新启动Kelvo进销存软件！"));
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
    // The firm's database and the folder made for it are the owner's alone.
    QCOMPARE(QFileInfo(file).permissions(),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(QFileInfo(target).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    IniFile ini(login().ExePath);
    QVERIFY(!needsFirstSetup(ini));
    const db::ConnectionSettings s = readConnectionSettings(ini);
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
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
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
        // A value of the settings file holds no line break of its own.
        dlg.Edit4->setText(prog.path("db\n[ConnectionString]\nServer=elsewhere"));
        dlg.BitBtn1Click();
        QCOMPARE(rec.last(), QString("录入的内容中含有换行等控制字符，请您重新录入！"));
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")) ||
                !IniFile(login().ExePath).readString("ConnectionString", "Server").contains("elsewhere"));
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
        // Nor does the password, kept in the password file a line each:
        // refused as it stands, never cut at the break.
        dlg.Edit2->setText("clerk");
        for (const QString &password : {QString("pa\nss"), QString("pass\r\n"), QString("pa") + QChar(0xD800)}) {
            dlg.Edit3->setText(password);
            rec.clear();
            dlg.BitBtn1Click();
            QCOMPARE(rec.last(), QString("录入的内容中含有换行等控制字符，请您重新录入！"));
            QVERIFY(dlg.result() != int(QDialog::Accepted));
        }
        QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));
    }
    // Settings of an existing database are kept only once they are seen to
    // work: a server that does not answer, a missing file and a file that is
    // no database of this program are refused with what to check, and
    // nothing is written.
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath("pgpass").toUtf8());
    {
        TfrmCreateDataBase dlg;
        dlg.rbServer->setChecked(true);
        dlg.chk1->setChecked(true);
        dlg.Edit5->setText(home.filePath("no-server") + ":6543");
        dlg.Edit1->setText("firm");
        dlg.Edit2->setText("clerk");
        dlg.Edit3->setText("pa:ss");
        rec.clear();
        dlg.BitBtn1Click();
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last().section('\n', 0, 0),
                 QString("数据库服务器、数据库用户名或数据库密码录入有误或没有安装PostgreSQL数据服务器！"));
        QVERIFY2(rec.last().section('\n', 1).contains("请检查服务器名称和端口"), qPrintable(rec.last()));
    }
    const QString empty = QDir(prog.path("empty")).filePath(TfrmCreateDataBase::databaseFileName());
    QDir().mkpath(prog.path("empty"));
    db::Database::openSqlite(empty)->exec("CREATE TABLE other (n INTEGER)");
    for (const auto &[folder, words] : QList<std::pair<QString, QString>>{{prog.path("nothing"), "不存在"},
                                                                         {prog.path("empty"), "不是本系统的数据库"}}) {
        TfrmCreateDataBase dlg;
        dlg.chk1->setChecked(true);
        dlg.Edit4->setText(folder);
        rec.clear();
        dlg.BitBtn1Click();
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        QVERIFY2(rec.last().contains(words) && rec.last().contains("请检查数据库路径"), qPrintable(rec.last()));
    }
    QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));
    QVERIFY(!QFileInfo::exists(home.filePath("pgpass")));

    // The copy made by the dialog itself is recorded again.
    {
        TfrmCreateDataBase dlg;
        dlg.Edit4->setText(prog.path("made"));
        dlg.BitBtn1Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    QFile::remove(prog.path("kelvojxc.ini"));
    TfrmCreateDataBase dlg;
    dlg.chk1->setChecked(true);
    dlg.Edit4->setText(prog.path("made"));
    rec.clear();
    dlg.BitBtn1Click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(rec.last(), QString("数据库设置成功！"));
    qunsetenv("PGPASSFILE");
}

// A server that asks for a password: a wrong one is refused with what to
// check and leaves nothing behind; the right one is checked, kept in the
// user's own password file (never in the settings file) when asked to, and
// the next start connects with it. Not kept, it would not connect: refused.
void TestSetup::existingServerDatabaseNeedsTheRightPassword()
{
    if (!test::TestDatabase::postgresRequested())
        QSKIP("PostgreSQL only");
    PrivateCluster pg({}, "geheim");
    QVERIFY2(pg.isUp(), qPrintable(pg.error()));
    pg.createProgramDatabase("firm");
    pg.open("postgres")->exec("CREATE DATABASE plain");
    // Another program's database (an empty one would be filled).
    pg.open("plain", "geheim")->exec("CREATE TABLE notes (n INTEGER)");
    ProgramFolder prog;
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath("pgpass").toUtf8());
    ui::MessageRecorder rec;
    auto attempt = [&](const QString &database, const QString &password, bool remember) {
        TfrmCreateDataBase dlg;
        dlg.rbServer->setChecked(true);
        dlg.chk1->setChecked(true);
        dlg.Edit5->setText(pg.server());
        dlg.Edit1->setText(database);
        dlg.Edit2->setText(pg.user());
        dlg.Edit3->setText(password);
        dlg.chkSavePassword->setChecked(remember);
        rec.clear();
        dlg.BitBtn1Click();
        return dlg.result() == int(QDialog::Accepted);
    };
    struct Refusal {
        QString database, password, words;
        bool remember;
    };
    for (const Refusal &r : QList<Refusal>{{"firm", "falsch", "请检查数据库用户和数据库密码", true},
                                           {"firm", "", "请检查数据库用户和数据库密码", true},
                                           {"nofirm", "geheim", "请检查数据库名称", true},
                                           {"plain", "geheim", "不是本系统的数据库", true},
                                           {"firm", "geheim", "请勾选“记住数据库密码”", false}}) {
        QVERIFY2(!attempt(r.database, r.password, r.remember), qPrintable(r.database + "/" + r.password));
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY2(rec.last().contains(r.words), qPrintable(rec.last()));
        // No English words of the server.
        QVERIFY2(!rec.last().contains(QRegularExpression("password|authentication|fatal|failed|does not exist",
                                                         QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(rec.last()));
        QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));
        QVERIFY(!QFileInfo::exists(home.filePath("pgpass")));
    }
    QVERIFY(attempt("firm", "geheim", true));
    QCOMPARE(rec.last(), QString("数据库设置成功！"));
    IniFile ini(login().ExePath);
    QVERIFY(!ini.hasKey("ConnectionString", "Password"));
    {
        QFile f(prog.path("kelvojxc.ini"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("geheim"));
    }
    {
        QFile f(home.filePath("pgpass"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(":firm:" + pg.user().toUtf8() + ":geheim"));
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
    QVERIFY(app::connectDatabase(ini, login().ExePath));
    closeAppDb();

    // A password an older version kept in the settings file moves into the
    // password file at the next start.
    QFile::remove(home.filePath("pgpass"));
    IniFile(login().ExePath).writeString("ConnectionString", "Password", "geheim");
    QVERIFY(app::connectDatabase(IniFile(login().ExePath), login().ExePath));
    closeAppDb();
    QVERIFY(!IniFile(login().ExePath).hasKey("ConnectionString", "Password"));
    QVERIFY(QFileInfo::exists(home.filePath("pgpass")));
    qunsetenv("PGPASSFILE");
}

// Start-up with settings that no longer connect (the password changed):
// the warning names what to check, the set-up dialog comes back with the
// stored settings, and once they are mended the program goes on.
void TestSetup::startWithBrokenSettingsOffersTheSetUp()
{
    if (!test::TestDatabase::postgresRequested())
        QSKIP("PostgreSQL only");
    PrivateCluster pg({}, "geheim");
    QVERIFY2(pg.isUp(), qPrintable(pg.error()));
    pg.createProgramDatabase("firm");
    ProgramFolder prog;
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath("pgpass").toUtf8());
    {
        IniFile ini(login().ExePath);
        ini.writeString("ConnectionString", "Server", pg.server());
        ini.writeString("ConnectionString", "DataBase", "firm");
        ini.writeString("ConnectionString", "UserID", pg.user());
    }
    ui::MessageRecorder rec;
    QVERIFY(!app::connectDatabase(IniFile(login().ExePath), login().ExePath));
    QCOMPARE(rec.last(), QString("无法连接数据库，请确认资料库配置是否有误！"));
    QVERIFY2(rec.lastDetails().contains("请检查数据库用户和数据库密码"), qPrintable(rec.lastDetails()));

    // The dialog starts from the stored settings.
    TfrmCreateDataBase dlg;
    QVERIFY(dlg.startFromStoredSettings());
    QVERIFY(dlg.rbServer->isChecked());
    QVERIFY(dlg.chk1->isChecked());
    QCOMPARE(dlg.Edit5->text(), pg.server());
    QCOMPARE(dlg.Edit1->text(), QString("firm"));
    QVERIFY(dlg.Edit3->text().isEmpty());
    dlg.Edit3->setText("geheim");
    rec.clear();
    dlg.BitBtn1Click();
    QCOMPARE(rec.last(), QString("数据库设置成功！"));
    QVERIFY(app::connectDatabase(IniFile(login().ExePath), login().ExePath));
    closeAppDb();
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
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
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
    db::dropServerDatabase(*test::openPostgresMaintenance(), name);
    qunsetenv("PGPASSFILE");
}

void TestSetup::serverDatabaseMadeEmptyForTheUser_data()
{
    QTest::addColumn<bool>("saidExisting");
    QTest::newRow("said to exist") << true;
    QTest::newRow("asked to be created") << false;
}

// A database user who may not create databases: the server's administrator
// makes an empty one owned by him, as the refusal of the set-up tells; the
// set-up then fills it with the schema, whether the user says it exists or
// asks for it to be created. A database with something in it is never
// touched.
void TestSetup::serverDatabaseMadeEmptyForTheUser()
{
    QFETCH(bool, saidExisting);
    if (!test::TestDatabase::postgresRequested())
        QSKIP("PostgreSQL only");
    ProgramFolder prog;
    const QString host = qEnvironmentVariable("KELVO_PG_HOST");
    const QString port = qEnvironmentVariable("KELVO_PG_PORT", "5432");
    const QString server = host + ":" + port;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString clerk = "kelvo_clerk_" + pid;
    const QString name = "kelvo_clerkdb_" + pid;
    const QString other = "kelvo_otherdb_" + pid;
    // Making a role and a database for another is the server's
    // administrator's work.
    auto maint = test::openPostgresSuperuser();
    maint->exec(QString("CREATE ROLE %1 LOGIN NOCREATEDB").arg(clerk));
    auto cleanup = qScopeGuard([&] {
        for (const QString &d : {name, other})
            maint->exec(QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d));
        maint->exec(QString("DROP ROLE IF EXISTS %1").arg(clerk));
    });
    ui::MessageRecorder rec;
    auto runDialog = [&](const QString &database, bool existing) {
        TfrmCreateDataBase dlg;
        dlg.rbServer->setChecked(true);
        dlg.chk1->setChecked(existing);
        dlg.Edit5->setText(server);
        dlg.Edit1->setText(database);
        dlg.Edit2->setText(clerk);
        dlg.Edit3->clear();
        dlg.BitBtn1Click();
        return dlg.result() == int(QDialog::Accepted);
    };

    // Creating is refused, with the statement the administrator runs.
    QVERIFY(!runDialog(name, false));
    QVERIFY2(rec.last().contains("没有建立数据库的权限"), qPrintable(rec.last()));
    QVERIFY2(rec.last().contains("CREATE DATABASE \"" + name + "\" OWNER \"" + clerk + "\""), qPrintable(rec.last()));

    // The administrator makes it so; the set-up fills it.
    maint->exec(QString("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'").arg(name, clerk));
    QVERIFY2(runDialog(name, saidExisting), qPrintable(rec.last()));
    QVERIFY2(rec.last().contains("原是空的") && rec.last().contains("成功"), qPrintable(rec.last()));
    {
        IniFile ini(login().ExePath);
        QCOMPARE(ini.readString("ConnectionString", "DataBase"), name);
        QCOMPARE(ini.readString("ConnectionString", "UserID"), clerk);
        QVERIFY(app::connectDatabase(ini, login().ExePath));
        QCOMPARE(db::schema::currentVersion(appDb()), db::schema::latestVersion());
        QVERIFY(verifyPassword(loginPasswordHash(appDb()), ""));
        QCOMPARE(appDb().scalar("SELECT pg_get_userbyid(relowner) FROM pg_class WHERE relname = 'stockinmastertable'")
                     .toString(),
                 clerk);
        closeAppDb();
    }
    // Filled once: a second set-up under either choice neither fills nor
    // overwrites it (said to exist: its settings are simply kept).
    {
        auto db = db::Database::openPostgres(host, port.toInt(), name, clerk);
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
    }
    QVERIFY(!runDialog(name, false));
    QVERIFY2(rec.last().contains("已存在"), qPrintable(rec.last()));
    QVERIFY(runDialog(name, true));
    QCOMPARE(rec.last(), QStringLiteral("数据库设置成功！"));
    QCOMPARE(db::Database::openPostgres(host, port.toInt(), name, clerk)->scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(),
             1);

    // A database of something else, with a table in it: left as it is.
    maint->exec(QString("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'").arg(other, clerk));
    db::Database::openPostgres(host, port.toInt(), other, clerk)->exec("CREATE TABLE notes (n INTEGER)");
    QVERIFY(!runDialog(other, saidExisting));
    QVERIFY2(rec.last().contains(saidExisting ? "不是本系统的数据库" : "已存在"), qPrintable(rec.last()));
    QCOMPARE(db::Database::openPostgres(host, port.toInt(), other, clerk)->tableNames(), QStringList{"notes"});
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
    QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
    // The dialog's words on the first line, what to check on the second, in
    // Chinese (the server's own words go to the log).
    const QString first = rec.last().section('\n', 0, 0), reason = rec.last().section('\n', 1);
    QCOMPARE(first, QString("数据库服务器、数据库用户名或数据库密码录入有误或没有安装PostgreSQL数据服务器！"));
    QVERIFY2(reason.contains("请检查服务器名称和端口") && reason.contains("端口1"), qPrintable(reason));
    QVERIFY2(!reason.contains("connect", Qt::CaseInsensitive), qPrintable(reason));
    QVERIFY(!QFileInfo::exists(prog.path("kelvojxc.ini")));

    // A user the server refuses: the user and the password to check.
    rec.clear();
    TfrmCreateDataBase dlg2;
    dlg2.rbServer->setChecked(true);
    dlg2.Edit5->setText(qEnvironmentVariable("KELVO_PG_HOST") + ":" + qEnvironmentVariable("KELVO_PG_PORT", "5432"));
    dlg2.Edit1->setText("kelvo_never");
    dlg2.Edit2->setText("kelvo_no_such_role");
    dlg2.BitBtn1Click();
    QVERIFY(dlg2.result() != int(QDialog::Accepted));
    QVERIFY2(rec.last().startsWith("数据库服务器、数据库用户名或数据库密码录入有误或没有安装PostgreSQL数据服务器！\n"),
             qPrintable(rec.last()));
    QVERIFY2(rec.last().contains("数据库用户【kelvo_no_such_role】") && rec.last().contains("请检查数据库用户和数据库密码"),
             qPrintable(rec.last()));
    QVERIFY2(!rec.last().contains("does not exist"), qPrintable(rec.last()));

    // Pictures of the dialog and of its message box for a person to look at.
    const QString shots = qEnvironmentVariable("KELVO_SHOTS");
    if (!shots.isEmpty()) {
        QFile::remove(prog.path("kelvojxc.ini"));
        app::installQtTranslations(*qApp);
        TfrmCreateDataBase shown;
        shown.rbServer->setChecked(true);
        shown.Edit5->setText(qEnvironmentVariable("KELVO_PG_HOST") + ":1");
        shown.Edit2->setText(qEnvironmentVariable("KELVO_PG_USER", "postgres"));
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        shown.grab().save(QDir(shots).filePath("createdatabase.png"));
        QTimer::singleShot(200, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                w->grab().save(QDir(shots).filePath("createdatabase-failed.png"));
                w->close();
            }
        });
        ui::setMessageSink(nullptr);
        shown.BitBtn1Click();
    }
}

void TestSetup::serverDatabaseSortsAsSqlite()
{
    if (!test::TestDatabase::postgresRequested())
        QSKIP("PostgreSQL only");
    QStringList sqliteOrder;
    {
        auto lite = db::Database::openSqlite(":memory:");
        sqliteOrder = sortedWords(*lite);
    }
    QCOMPARE(sqliteOrder, (QStringList{"B", "a", "b", "入库", "出库"}));  // by code point

    // A cluster whose default collation is Chinese (ICU): a database made
    // there with the server's defaults sorts 出库 (chū) before 入库 (rù).
    PrivateCluster zh({"--locale-provider=icu", "--icu-locale=zh", "--locale=C.UTF-8"});
    QVERIFY2(zh.isUp(), qPrintable(zh.error()));
    {
        auto maint = zh.open("postgres");
        maint->exec("CREATE DATABASE kelvo_server_default");
        auto plain = zh.open("kelvo_server_default");
        const QStringList order = sortedWords(*plain);
        QVERIFY2(order.indexOf("出库") < order.indexOf("入库"), qPrintable(order.join(' ')));
    }

    // The dialog's database sorts as SQLite there and on the test server.
    ProgramFolder prog;
    QTemporaryDir home;
    qputenv("PGPASSFILE", home.filePath("pgpass").toUtf8());
    const QString name = QString("kelvo_collate_%1").arg(QCoreApplication::applicationPid());
    struct Server {
        QString label, host;
        int port;
        QString user;
    };
    const QList<Server> servers{
        {"zh cluster", zh.host(), zh.port(), zh.user()},
        {"test server", qEnvironmentVariable("KELVO_PG_HOST"), qEnvironmentVariable("KELVO_PG_PORT", "5432").toInt(),
         qEnvironmentVariable("KELVO_PG_USER", "postgres")}};
    for (const Server &srv : servers) {
        ui::MessageRecorder rec;
        QFile::remove(prog.path("kelvojxc.ini"));
        QVERIFY2(createThroughDialog(srv.host + ":" + QString::number(srv.port), name, srv.user, rec),
                 qPrintable(srv.label + ": " + rec.last()));
        auto maint = db::Database::openPostgres(srv.host, srv.port, "postgres", srv.user);
        auto q = maint->exec("SELECT datlocprovider, datcollate, datctype, pg_encoding_to_char(encoding) "
                             "FROM pg_database WHERE datname = :n",
                             {{"n", name}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("c"));
        QCOMPARE(q.value(1).toString(), QString("C"));
        QCOMPARE(q.value(2).toString(), QString("C.UTF-8"));
        QCOMPARE(q.value(3).toString(), QString("UTF8"));
        {
            auto made = db::Database::openPostgres(srv.host, srv.port, name, srv.user);
            QCOMPARE(sortedWords(*made), sqliteOrder);
        }
        // As the program drops one: an autovacuum worker busy in the new
        // database refuses a forced drop by a login that is no superuser.
        db::dropServerDatabase(*maint, name);
    }
    qunsetenv("PGPASSFILE");
}

void TestSetup::qtDialogsSpeakChinese()
{
    if (test::TestDatabase::postgresRequested())
        QSKIP("no database needed");
    QVERIFY(app::installQtTranslations(*qApp));
    QVERIFY(app::installQtTranslations(*qApp));  // a second call changes nothing

    // Context menu of a text box.
    QLineEdit edit;
    edit.setText("x");
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            items << a->text().section('\t', 0, 0);  // without the shortcut
    QVERIFY2(items.contains("复制(&C)") && items.contains("粘贴(&P)") && items.contains("全选"), qPrintable(items.join('|')));
    // Standard buttons.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("取消"));
    // Qt's own file chooser.
    QFileDialog fd(nullptr, QString(), QDir::tempPath());
    fd.setOption(QFileDialog::DontUseNativeDialog);
    fd.setAcceptMode(QFileDialog::AcceptSave);
    QStringList labels;
    for (QLabel *l : fd.findChildren<QLabel *>())
        labels << l->text();
    QVERIFY2(labels.join('|').contains("文件名"), qPrintable(labels.join('|')));
    QStringList buttons;
    for (QPushButton *b : fd.findChildren<QPushButton *>())
        buttons << b->text();
    QVERIFY2(buttons.contains("取消") && buttons.contains("保存(&S)"), qPrintable(buttons.join('|')));
    if (!qEnvironmentVariableIsEmpty("KELVO_SHOTS")) {
        fd.resize(640, 420);
        fd.show();
        fd.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("filedialog.png"));
        menu->popup(QPoint(0, 0));
        menu->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("contextmenu.png"));
    }
}

void TestSetup::clearCommandDialogue()
{
    test::TestDatabase t(false);
    createDatabaseContents(t.db(), QDate(2026, 3, 1));
    test::seedExec(t, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('01', '主仓')");
    t.installAsAppDb();
    login().BusinessDate = QDate(2027, 4, 2);
    const ui::ScreenInfo *screen = ui::ScreenRegistry::instance().find("frmclear");
    QVERIFY(screen);
    QCOMPARE(screen->kind, ui::ScreenKind::Modal);
    auto warehouses = [&] { return t->scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(); };

    ui::MessageRecorder rec;
    login().CurrentUserNo = "Nobody";
    workOnAppDb(login());
    QVERIFY(!admin::runClearDatabase());
    QCOMPARE(rec.last(), QString("您不具备使用本程式的权限！"));
    QCOMPARE(warehouses(), 1);

    login().CurrentUserNo = "Admin";
    workOnAppDb(login());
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
    {
        const test::FailingTrigger failure(t.db(), "WarehouseTable", "DELETE");
        rec.clear();
        QVERIFY(!admin::runClearDatabase());
        QCOMPARE(rec.last(), QString("系统初始化过程中发生错误，请您稍候再试！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QCOMPARE(warehouses(), 1);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserTable").toInt(), 1);
    }

    rec.clear();
    screen->create(nullptr);  // the menu's way in
    QCOMPARE(rec.last(), QString("系统初始化成功！"));
    QCOMPARE(warehouses(), 0);
    QCOMPARE(t->scalar("SELECT UserWorkDate FROM UserTable WHERE UserNo = 'Admin'").toString(), QString("2027-04-02"));
}

KELVO_TEST_MAIN(TestSetup)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_setup.moc"
