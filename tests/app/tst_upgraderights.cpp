// KELVO_DB_TEST
// Rights for forms that an upgrade adds: every menu command is a form of
// ProgramTable, and the administrator of a database made before those forms
// existed may open every screen after the upgrade; nobody else gains a right.
#include "app/mainmenu.h"
#include "core/helpers.h"
#include "db/schema.h"
#include "platform/screenregistry.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The permission key of every menu command that tests one.
QStringList menuKeys()
{
    QStringList out;
    for (const app::MenuEntry &e : app::mainMenuEntries()) {
        if (e.is(app::MenuSub) || e.is(app::MenuHelp) || e.is(app::MenuExit) || e.is(app::MenuNoPermission) ||
            e.permissionKey().isEmpty())
            continue;
        if (!out.contains(e.permissionKey(), Qt::CaseInsensitive))
            out << e.permissionKey();
    }
    return out;
}

// The key each registered screen is opened under: the key of the menu
// command that opens it, or its own name when it is a form of ProgramTable.
QStringList screenKeys(db::Database &db)
{
    QStringList out;
    for (const QString &form : ui::ScreenRegistry::instance().formNames()) {
        QString key;
        for (const app::MenuEntry &e : app::mainMenuEntries())
            if (e.formName.compare(form, Qt::CaseInsensitive) == 0 && !e.is(app::MenuNoPermission))
                key = e.permissionKey();
        if (key.isEmpty() &&
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ProgramTable WHERE FormName = :f"), {{"f", form}}).toInt() > 0)
            key = form;
        if (!key.isEmpty())
            out << key;
    }
    return out;
}

}  // namespace

class TestUpgradeRights : public QObject {
    Q_OBJECT
private slots:
    void everyMenuKeyIsAProgramForm()
    {
        test::TestDatabase t;
        const QStringList keys = menuKeys();
        QVERIFY(keys.size() > 100);
        QStringList missing;
        for (const QString &k : keys)
            if (t->scalar("SELECT COUNT(*) FROM ProgramTable WHERE FormName = :f", {{"f", k}}).toInt() != 1)
                missing << k;
        QVERIFY2(missing.isEmpty(), qPrintable("no ProgramTable row: " + missing.join(' ')));
    }

    void administratorOfAnOldDatabaseOpensEveryScreen()
    {
        // The administrator as the first version wrote him: every general
        // right, and a rights row for each form of ProgramTable (none yet).
        // A clerk with no rights beside him.
        test::TestDatabase t(true, 1);
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM ProgramTable").toInt(), 0);
        test::seedExec(t, "INSERT INTO UserTable (UserTypeNo, UserNo, UserName) VALUES ('000000', 'Admin', 'Admin')");
        test::seedExec(t, "INSERT INTO UserTable (UserTypeNo, UserNo, UserName) VALUES ('000000', 'Clerk', 'Clerk')");
        test::seedExec(t, "INSERT INTO SetUserTable (SetUserNo, SetUserPassword, AddUserType, EditUserType, DeleteUserType, "
                "AddCustomerType, EditCustomerType, DeleteCustomerType, AddItemType, EditItemType, DeleteItemType, "
                "SelfCheck, AddReport, DeleteReport, DesignReport, ShowAppPrice, ShowInPrice) "
                "VALUES ('Admin', '', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0)");
        test::seedExec(t, "INSERT INTO SetUserTable (SetUserNo, SetUserPassword) VALUES ('Clerk', '')");
        test::seedExec(t, "INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, SetFlag, "
                "GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag) "
                "SELECT 'Admin', FormName, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 FROM ProgramTable");

        db::schema::upgrade(t.db());
        QCOMPARE(db::schema::currentVersion(t.db()), db::schema::latestVersion());

        const QStringList keys = screenKeys(t.db()) + menuKeys();
        QVERIFY(keys.size() > 100);
        QStringList refused, granted;
        for (const QString &k : keys) {
            if (!HasPermission(t.db(), QStringLiteral("Admin"), k))
                refused << k;
            if (HasPermission(t.db(), QStringLiteral("Clerk"), k))
                granted << k;
        }
        QVERIFY2(refused.isEmpty(), qPrintable("refused to Admin: " + refused.join(' ')));
        QVERIFY2(granted.isEmpty(), qPrintable("granted to Clerk: " + granted.join(' ')));
        // Every flag of every form, as a new database gives him.
        QCOMPARE(t->scalar("SELECT COUNT(*) FROM SetUserDetailTable WHERE UserNo = 'Admin' AND AddFlag = 1 "
                           "AND EditFlag = 1 AND DeleteFlag = 1 AND SearchFlag = 1 AND SetFlag = 1 AND GridSetFlag = 1 "
                           "AND ExportFlag = 1 AND PrintFlag = 1 AND SelectFlag = 1 AND CheckFlag = 1 AND UnCheckFlag = 1")
                     .toInt(),
                 t->scalar("SELECT COUNT(*) FROM ProgramTable").toInt());

        // Restarting changes nothing, and a right taken away since the
        // upgrade stays away.
        test::seedExec(t, "DELETE FROM SetUserDetailTable WHERE UserNo = 'Admin' AND FormName = 'FrmCompany'");
        const QStringList before = test::tablesRows(t.db(), {"SetUserTable", "SetUserDetailTable"});
        db::schema::upgrade(t.db());
        QCOMPARE(test::tablesRows(t.db(), {"SetUserTable", "SetUserDetailTable"}), before);
    }
};

KELVO_TEST_MAIN(TestUpgradeRights)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_upgraderights.moc"
