// KELVO_DB_TEST
// Start-up pieces, the login dialog, the business date and the login state.
#include "app/frmjxcmain.h"
#include "app/frmlogin.h"
#include "app/frmselectdate.h"
#include "app/startup.h"
#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/password.h"
#include "datetyping.h"
#include "platform/dateentry.h"
#include "platform/messagebox.h"
#include "testdb.h"
#include "fixtures.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using ui::MsgIcon;

// The tests drive the dialogs through their public widgets and then check what is left behind: the
// global login() state, the ini file under ExePath and the rows in the database. A MessageRecorder
// in each dialog test collects the messages shown, so a test can assert both the text and that
// nothing else was reported.
class TestLogin : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // One directory serves the whole test object, so a file written by one test is still there for
    // the next unless init() removes it.
    QTemporaryDir exeDir;

    // A user is a row in UserTable and a row in SetUserTable under the same number. ShowInPrice is
    // 1 for everyone, so designReport is the only right that differs between the seeded users.
    void addUser(const QString &no, const QString &name, const QString &password, bool designReport)
    {
        test::seedExec(t->db(), "INSERT INTO UserTable (UserTypeNo, UserNo, UserName) VALUES ('000000', :a, :b)",
                     {{"a", no}, {"b", name}});
        test::seedExec(t->db(), "INSERT INTO SetUserTable (SetUserNo, SetUserPassword, DesignReport, ShowInPrice) "
                     "VALUES (:a, :p, :d, 1)",
                     {{"a", no}, {"p", hashPassword(password)}, {"d", designReport ? 1 : 0}});
    }

    // Types a user and password and presses 确定.
    void tryLogin(app::TFrmLogin &dlg, const QString &name, const QString &password)
    {
        // findText() gives -1 for a name that is not in the list, such as 李四, and the name is then
        // entered as edited text. That lets the same helper reach the unknown-user refusal.
        dlg.edt_UserNo->setCurrentIndex(dlg.edt_UserNo->findText(name));
        if (dlg.edt_UserNo->currentIndex() < 0)
            dlg.edt_UserNo->setEditText(name);
        dlg.Edit4->setText(password);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
    }

private slots:
    // Qt Test runs this before every test function and every data row. ExePath is set after the
    // reset so that the reset cannot undo it, and the users are seeded before the database becomes
    // the application's.
    void init()
    {
        login().reset();
        login().ExePath = exeDir.path() + "/";
        // Without this, a DefaultUser or connection setting from an earlier test would still be
        // found, and the checks that a key is absent or that first setup is needed would depend on
        // the test order.
        QFile::remove(exeDir.filePath("kelvojxc.ini"));
        t = std::make_unique<test::TestDatabase>();
        addUser("Admin", "Admin", "", true);
        addUser("u01", "张三", "Secret1", false);
        t->installAsAppDb();
    }
    // Runs after a failed test too, so no test hands its database object on to the next.
    void cleanup() { t.reset(); }

    // The first three rows vary the password of 张三, whose seeded one is Secret1; the fourth gives
    // a password to Admin, whose seeded one is empty. The last two fail on the user name and
    // expect the other message.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "张三" << "secret2" << "登陆密码录入有误，请稍新录入！";
        QTest::newRow("case of a letter") << "张三" << "secret1" << "登陆密码录入有误，请稍新录入！";
        QTest::newRow("empty for a set password") << "张三" << "" << "登陆密码录入有误，请稍新录入！";
        QTest::newRow("password for an empty one") << "Admin" << "x" << "登陆密码录入有误，请稍新录入！";
        QTest::newRow("unknown user") << "李四" << "Secret1" << "用户资料不存在!";
        QTest::newRow("no user") << "" << "" << "用户资料不存在!";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        ui::MessageRecorder rec;
        app::TFrmLogin dlg;
        dlg.show();
        tryLogin(dlg, name, password);
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(rec.lastIcon(), MsgIcon::Error);
        QVERIFY(dlg.isVisible());
        // QDialog::Rejected is 0 as well, so this only rules out acceptance; the visibility check
        // before it is what shows the dialog stayed open.
        QCOMPARE(dlg.result(), 0);
        QVERIFY(login().CurrentUserNo.isEmpty());
        // init() deleted the ini file, so a DefaultUser key here could only come from the refused
        // attempt.
        QVERIFY(!IniFile(login().ExePath).hasKey("Login", "DefaultUser"));
    }

    void successFillsTheLoginStateAndRemembersTheUser()
    {
        // Seeded with a different user than the one who logs in, so the last check passes only if
        // the login overwrote the entry.
        IniFile(login().ExePath).writeString("Login", "DefaultUser", "Admin");
        ui::MessageRecorder rec;
        app::TFrmLogin dlg;
        dlg.show();
        QCOMPARE(dlg.edt_UserNo->currentText(), QStringLiteral("Admin"));  // preselected
        QCOMPARE(dlg.edt_UserNo->count(), 2);
        tryLogin(dlg, "张三", "Secret1");
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(login().CurrentUserNo, QStringLiteral("u01"));
        QCOMPARE(login().CurrentUserName, QStringLiteral("张三"));
        // u01 was seeded with ShowInPrice 1 and DesignReport 0, so the two flags must come out
        // different and a mix-up of the columns would show.
        QVERIFY(login().ShowInPrice);
        QVERIFY(!login().DesignReport);
        QCOMPARE(IniFile(login().ExePath).readString("Login", "DefaultUser"), QStringLiteral("张三"));
    }

    // A remembered name that no longer matches a user leaves the box without a selection and
    // raises no message. Admin then logs in with an empty password, which matches because the hash
    // of an empty string was stored for it.
    void emptyPasswordAndStaleDefaultUser()
    {
        IniFile(login().ExePath).writeString("Login", "DefaultUser", "已删除的用户");
        ui::MessageRecorder rec;
        app::TFrmLogin dlg;
        dlg.show();
        QCOMPARE(dlg.edt_UserNo->currentIndex(), -1);
        tryLogin(dlg, "Admin", "");
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(login().CurrentUserNo, QStringLiteral("Admin"));
        QVERIFY(login().DesignReport);
    }

    void passwordIsNotKeptInTheClear()
    {
        const QString stored = t->db().scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'u01'").toString();
        QVERIFY(!stored.contains("Secret1"));
        QVERIFY(verifyPassword(stored, "Secret1"));
    }

    // A password stored in the clear (written by hand or by an older
    // program) is replaced by its hash at the first successful login; a
    // refused login leaves it alone, and a failed write does not refuse.
    void plainTextPasswordIsHashedAtLogin_data()
    {
        // "hashed" is the expected form of the stored value after the attempt, apart from whether
        // the login was accepted: the last row is accepted yet keeps its plain text.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("hashed");
        QTest::newRow("right password") << "Klartext9" << false << true << true;
        QTest::newRow("wrong password") << "klartext9" << false << false << false;
        QTest::newRow("write fails") << "Klartext9" << true << true << false;
    }
    void plainTextPasswordIsHashedAtLogin()
    {
        QFETCH(QString, typed);
        QFETCH(bool, writeFails);
        QFETCH(bool, accepted);
        QFETCH(bool, hashed);
        auto &db = t->db();
        // Overwrites the hash that init() stored. It has to run before the trigger below exists,
        // since that would block this update too.
        test::seedExec(db, "UPDATE SetUserTable SET SetUserPassword = 'Klartext9' WHERE SetUserNo = 'u01'");
        // The trigger rejects updates to the table but leaves reads alone, so the password can
        // still be checked while replacing it fails. SQLite takes the RAISE inside the trigger
        // body; the other branch needs a PL/pgSQL function for the trigger to call.
        if (writeFails) {
            if (db.isSqlite()) {
                db.exec("CREATE TRIGGER kelvo_fail BEFORE UPDATE ON SetUserTable BEGIN SELECT RAISE(ABORT, 'blocked'); END");
            } else {
                db.exec("CREATE FUNCTION kelvo_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'blocked'; END $$ "
                        "LANGUAGE plpgsql");
                db.exec("CREATE TRIGGER kelvo_fail BEFORE UPDATE ON SetUserTable FOR EACH ROW EXECUTE FUNCTION kelvo_fail()");
            }
        }
        ui::MessageRecorder rec;
        app::TFrmLogin dlg;
        dlg.show();
        tryLogin(dlg, "张三", typed);
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        QCOMPARE(rec.messages.isEmpty(), accepted);
        QCOMPARE(login().CurrentUserNo, accepted ? QStringLiteral("u01") : QString());
        // The failed write must not leave a transaction open; on PostgreSQL an aborted one would
        // refuse the queries that follow.
        QVERIFY(!db.inTransaction());
        const QString stored = db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'u01'").toString();
        QCOMPARE(isPasswordHash(stored), hashed);
        if (hashed)
            QVERIFY(verifyPassword(stored, "Klartext9"));
        else
            QCOMPARE(stored, QStringLiteral("Klartext9"));
        // The other user's row is untouched.
        QVERIFY(verifyPassword(db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'Admin'").toString(), ""));
        // The second login is only of interest where the stored value has changed form; the other
        // rows still hold Klartext9.
        if (!hashed)
            return;
        // The next login goes through the hash.
        login().reset();
        login().ExePath = exeDir.path() + "/";
        app::TFrmLogin again;
        again.show();
        tryLogin(again, "张三", "Klartext9");
        QCOMPARE(again.result(), int(QDialog::Accepted));
        // The string must be identical, so a login against an existing hash does not write a new
        // one.
        QCOMPARE(db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'u01'").toString(), stored);
    }

    void firstShowAsksForTheDateAndFillsTheStatusBar()
    {
        // No login dialog runs in this test, so the name expected in the second status panel is
        // set by hand.
        login().CurrentUserName = "张三";
        test::seedExec(t->db(), "UPDATE CompanyTable SET AppType = 2, CostType = 3, Quantity = 3, ZeroStock = 1, "
                     "SalesStockinTaxRate = 17.5");
        // Only the second caption row exists: the first caption stays empty.
        test::seedExec(t->db(), "DELETE FROM DBFieldTable WHERE FieldNo IN ('ItemDefine1', 'ItemDefine2')");
        test::seedExec(t->db(), "INSERT INTO DBFieldTable (FieldNo, FieldChineseName) VALUES ('ItemDefine2', '产地')");
        app::TFrmJxcMain main;
        const QDate chosen(2026, 12, 12);
        ui::installDateEntryGuard();
        ui::MessageRecorder rec;
        // firstShow() blocks while the date dialog is open, so the steps are queued beforehand and
        // run from the dialog's own event loop. The captured locals outlive them, because
        // firstShow() returns only after the dialog has closed.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<app::TfrmSelectDate *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->DateTimePicker1->date(), QDate::currentDate());
            QVERIFY(!dlg->BitBtn2->isVisible());
            dlg->DateTimePicker1->setDate(chosen);
            // A date that does not exist, typed over it, is refused: the
            // box keeps the date it showed, not 2026-02-01 of the month's
            // digits.
            dlg->DateTimePicker1->setFocus();
            // Selecting the first four characters makes the typing start at the year: the digits
            // read as 2026, 02, 30, and February 2026 ends on the 28th.
            dlg->DateTimePicker1->findChild<QLineEdit *>()->setSelection(0, 4);
            QTest::keyClicks(dlg->DateTimePicker1, "20260230");
            QCOMPARE(rec.last(), ui::impossibleDateText("2026-02-30"));
            QCOMPARE(dlg->DateTimePicker1->date(), chosen);
            // Escape does not leave; Enter accepts the shown date.
            QTest::keyClick(dlg, Qt::Key_Escape);
            QVERIFY(dlg->isVisible());
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        main.firstShow();
        QCOMPARE(login().BusinessDate, chosen);
        QCOMPARE(main.statusPanel(0)->text(), QStringLiteral("使用人"));
        QCOMPARE(main.statusPanel(1)->text(), QStringLiteral("张三"));
        QCOMPARE(main.statusPanel(2)->text(), QStringLiteral("业务日期：2026年12月12日"));
        // The system date stays today's even though the business date is 2026-12-12; the two
        // panels must not share a value.
        QCOMPARE(main.statusPanel(3)->text(),
                 QStringLiteral("系统日期：") + QDate::currentDate().toString("yyyy年MM月dd日"));
        QCOMPARE(main.statusPanel(4)->text(), QStringLiteral("感谢您使用Kelvo进销存系统。"));
        QCOMPARE(login().AppType, 2);
        QCOMPARE(login().CostType, 3);
        QCOMPARE(login().QuantityDecimals, 3);
        QVERIFY(login().ZeroStock);
        QCOMPARE(login().SalesStockinTaxRate, 17.5);
        QCOMPARE(login().ItemDefine1Caption, QString());
        QCOMPARE(login().ItemDefine2Caption, QStringLiteral("产地"));
    }

    // The business date typed in the ways people type it: Enter stores
    // the date the dialog shows, the one typed or, after a refusal, the
    // one it showed before.
    void businessDateTyped_data()
    {
        test::addDateTypingRows(test::dateTypings(QDate::currentDate()));
    }
    void businessDateTyped()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        ui::installDateEntryGuard();
        ui::MessageRecorder rec;
        app::TfrmSelectDate dlg;
        dlg.show();
        dlg.activateWindow();
        // The keys go to the focused widget, and QApplication::focusWidget() below is only set
        // while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.DateTimePicker1->date(), QDate::currentDate());
        dlg.DateTimePicker1->setDate(start);
        test::typeIntoDateBox(dlg.DateTimePicker1, keys);
        // An empty message column marks a typing that is accepted: no message may appear and
        // last() must be empty.
        QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(dlg.DateTimePicker1->date(), shown);
        // The keys of a row may already have closed the dialog, so Return is sent only while it is
        // still open.
        if (dlg.isVisible())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(login().BusinessDate, shown);
    }

    // A form is listed only if its StarShow value is on and the permission function allows it. At
    // first FrmFindLS has "1" but no permission; later it is allowed, while "0" and "ja" switch
    // the other two off. Both "1" and "-1" count as on.
    void startupFormsByPermissionAndStarShow()
    {
        IniFile ini(login().ExePath);
        ini.writeString("FrmItemMinStocks", "StarShow", "1");
        ini.writeString("FrmFindItemMaxStocks", "StarShow", "-1");
        ini.writeString("FrmFindLS", "StarShow", "1");
        QSet<QString> allowed{"FrmItemMinStocks", "FrmFindItemMaxStocks"};
        // Captures the set by reference, so the form added to it further down is seen by the
        // second call.
        auto perm = [&](const QString &f) { return allowed.contains(f); };
        QCOMPARE(app::startupForms(ini, perm), (QStringList{"FrmItemMinStocks", "FrmFindItemMaxStocks"}));
        ini.writeString("FrmItemMinStocks", "StarShow", "0");
        ini.writeString("FrmFindItemMaxStocks", "StarShow", "ja");
        allowed << "FrmFindLS";
        QCOMPARE(app::startupForms(ini, perm), QStringList{"FrmFindLS"});
    }

    void connectionSettingsAndFailure()
    {
        IniFile ini(login().ExePath);
        QVERIFY(needsFirstSetup(ini));
        ini.writeString("ConnectionString", "Server", "");
        ini.writeString("ConnectionString", "DataBase", "missing/nothing.db");
        // An empty Server together with a DataBase value is enough to count as set up.
        QVERIFY(!needsFirstSetup(ini));
        ui::MessageRecorder rec;
        // Drops the connection installed by init(), so that hasAppDb() at the end reflects the
        // connection made by connectDatabase().
        closeAppDb();
        QVERIFY(!app::connectDatabase(ini, login().ExePath));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("无法连接数据库，请确认资料库配置是否有误！"));
        QCOMPARE(rec.lastIcon(), MsgIcon::Warning);
        // Below the message: why the connection failed.
        QVERIFY2(rec.lastDetails().contains("missing/nothing.db"), qPrintable(rec.lastDetails()));
        // The file was not created by the failed attempt.
        QVERIFY(!QFile::exists(exeDir.filePath("missing/nothing.db")));
        // Settings that reach the test database connect.
        const db::ConnectionSettings s = t->settings();
        ini.writeString("ConnectionString", "Server", s.server);
        ini.writeString("ConnectionString", "DataBase", s.database);
        ini.writeString("ConnectionString", "UserID", s.user);
        // Forgets the expected failure message, so the check after the second attempt sees only
        // that attempt.
        rec.clear();
        QVERIFY(app::connectDatabase(ini, login().ExePath));
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(hasAppDb());
    }
};

KELVO_TEST_MAIN(TestLogin)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_login.moc"
