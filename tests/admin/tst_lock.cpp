// KELVO_DB_TEST
// The period lock dialog (insert, then update of a year, IsMonthOpen
// following it) and the captions of the user-defined fields (one empty
// caption refuses all, a quote is kept, saved grid layouts follow).
#include "admin/frmlock.h"
#include "admin/frmsetdefine.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/numbering.h"
#include "platform/messagebox.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// Tests of two dialogs that save a whole set of values at once. Each test logs in with or without
// the edit flag, changes the dialog's boxes or editors, saves, and compares the tables with what
// they held before. A save without the flag, with an empty caption or with a failing statement
// must leave them unchanged.
class TestLock : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // Declared after t, so that it is destroyed before the database it was built on.
    std::unique_ptr<test::TestUser> user;

    db::Database &db() { return t->db(); }
    // The search flag is set in both cases and only edit varies. A test may call this a second
    // time to go on with other rights; dialogs are then created anew.
    void logInWith(const QString &form, bool edit)
    {
        FormRights r;
        r.search = true;
        r.edit = edit;
        // The fixed business date keeps the tests independent of today's date; the lock dialog
        // opens on its year, 2031.
        user->grant(form, r).logIn(QDate(2031, 5, 20));
    }

private slots:
    void init()
    {
        // Clears a login left by an earlier test before the new database and user are set up.
        login().reset();
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        // The user number matters: the saved layouts that the caption tests insert belong to U1
        // and U2.
        user = std::make_unique<test::TestUser>(db(), QStringLiteral("U1"), QStringLiteral("会计"));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): the user, the application's hold on the
        // database, then the database itself.
        user.reset();
        closeAppDb();
        t.reset();
    }

    void lockInsertThenUpdate()
    {
        logInWith("FrmLock", true);
        ui::MessageRecorder rec;
        admin::TfrmLock dlg;
        dlg.show();
        // Counting up by one year from 2005, 46 entries end at 2050.
        QCOMPARE(dlg.ComboBox1->count(), 46);
        QCOMPARE(dlg.ComboBox1->itemText(0), QStringLiteral("2005"));
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("2031"));  // year of the business date
        // The boxes count from 0, so index 10 is November.
        QCOMPARE(dlg.CheckBoxes.at(10)->text(), QStringLiteral("十一月"));
        for (QCheckBox *c : dlg.CheckBoxes)
            QVERIFY(!c->isChecked());  // no row: locked
        QVERIFY(dlg.BitBtn1->isEnabled());
        // A year without a row in LockTable has no open month.
        QVERIFY(!IsMonthOpen(db(), QDate(2031, 3, 1)));

        // Indexes 2 and 3 are March and April. In the stored row the year is followed by the
        // twelve months, 1 for open, so the row becomes "2031|0|0|1|1" and eight zeros.
        dlg.CheckBoxes.at(2)->setChecked(true);
        dlg.CheckBoxes.at(3)->setChecked(true);
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QStringLiteral("开/关帐务作业成功执行!"));
        QVERIFY(dlg.isVisible());  // stays open for further years
        QCOMPARE(test::tableRows(db(), "LockTable", "LockYear", 0), (QStringList{"2031|0|0|1|1|0|0|0|0|0|0|0|0"}));
        // The dates sit on the month boundaries: the last day of March and the first of April are
        // open, the first of May is not.
        QVERIFY(IsMonthOpen(db(), QDate(2031, 3, 31)));
        QVERIFY(IsMonthOpen(db(), QDate(2031, 4, 1)));
        QVERIFY(!IsMonthOpen(db(), QDate(2031, 5, 1)));

        // Again: the row is updated, never a second one.
        dlg.CheckBoxes.at(2)->setChecked(false);
        // March is closed and December opened, while April is not touched and must keep its 1.
        dlg.CheckBoxes.at(11)->setChecked(true);
        dlg.BitBtn1->click();
        QCOMPARE(test::tableRows(db(), "LockTable", "LockYear", 0), (QStringList{"2031|0|0|0|1|0|0|0|0|0|0|0|1"}));
        QVERIFY(!IsMonthOpen(db(), QDate(2031, 3, 31)));
        QVERIFY(IsMonthOpen(db(), QDate(2031, 12, 1)));

        // Another year shows its own months; saved unchanged it is a locked row.
        dlg.ComboBox1->setCurrentIndex(dlg.ComboBox1->findText("2030"));
        // 2030 has no row yet, so its boxes must be cleared and not keep the ticks of 2031.
        for (QCheckBox *c : dlg.CheckBoxes)
            QVERIFY(!c->isChecked());
        dlg.BitBtn1->click();
        QCOMPARE(test::tableRows(db(), "LockTable", "LockYear", 0),
                 (QStringList{"2030|0|0|0|0|0|0|0|0|0|0|0|0", "2031|0|0|0|1|0|0|0|0|0|0|0|1"}));
        dlg.ComboBox1->setCurrentIndex(dlg.ComboBox1->findText("2031"));
        // Going back to 2031 reads the stored months again: April and December open, March closed.
        QVERIFY(dlg.CheckBoxes.at(3)->isChecked() && dlg.CheckBoxes.at(11)->isChecked());
        QVERIFY(!dlg.CheckBoxes.at(2)->isChecked());
    }

    void lockWithoutEditFlagOrFailingSaveChangesNothing()
    {
        logInWith("frmlock", false);
        ui::MessageRecorder rec;
        {
            admin::TfrmLock dlg;
            dlg.show();
            QVERIFY(!dlg.BitBtn1->isEnabled());
            dlg.CheckBoxes.at(0)->setChecked(true);
            // A click on a disabled button does nothing, so the handler is called directly to show
            // that it refuses by itself.
            dlg.BitBtn1Click();
            QCOMPARE(db().scalar("SELECT COUNT(*) FROM LockTable").toInt(), 0);
        }
        logInWith("FrmLock", true);
        admin::TfrmLock dlg;
        dlg.show();
        dlg.CheckBoxes.at(0)->setChecked(true);
        // The year has no row yet, so this save is an insert and the trigger has to be on INSERT;
        // one on UPDATE would not be reached.
        test::FailingTrigger fail(db(), "LockTable", "INSERT");
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QStringLiteral("作业执行过程中发生错误，请您稍候再试!"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        fail.remove();
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM LockTable").toInt(), 0);
    }

    void captionsSavedEverywhereWithAQuote()
    {
        logInWith("frmSetDefine", true);
        // Gives the first caption a known text, so that the dialog can be seen to read it from
        // DBFieldTable.
        test::seedExec(db(), "UPDATE DBFieldTable SET FieldChineseName = '颜色' WHERE FieldNo = 'ItemDefine1'");
        // Saved layouts of two users that show user-defined fields.
        test::seedExec(db(), "INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldChineseName) VALUES "
                  "('U1', 'FrmItem', 'DBGridEh1', 1, 'ItemDefine1', '颜色'), "
                  "('U2', 'FrmCustomer', 'DBGridEh1', 1, 'CustomerDefine6', '旧'), "
                  "('U2', 'FrmCustomer', 'DBGridEh1', 2, 'CustomerName', '名称')");
        ui::MessageRecorder rec;
        admin::TfrmSetDefine dlg;
        dlg.show();
        QCOMPARE(dlg.ItemEdits.at(0)->text(), QStringLiteral("颜色"));
        // Captions that were not changed read 自定义 and the field's number; index 5 is field 6.
        QCOMPARE(dlg.ItemEdits.at(5)->text(), QStringLiteral("自定义6"));
        QCOMPARE(dlg.CustomerEdits.at(2)->text(), QStringLiteral("自定义3"));
        QCOMPARE(dlg.CustomerEdits.at(5)->objectName(), QStringLiteral("edt_CustomerDefine6"));
        dlg.ItemEdits.at(0)->setText(QStringLiteral("尺码"));
        dlg.CustomerEdits.at(5)->setText(QStringLiteral("O'Brien' Or '1'='1"));
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QStringLiteral("自定义信息成功设置！"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // A table name cannot be a bound parameter, so it is put into the text of the query, while
        // the field name is bound.
        auto caption = [this](const QString &table, const QString &field) {
            return db().scalar(QStringLiteral("SELECT FieldChineseName FROM %1 WHERE FieldNo = :f").arg(table),
                               {{"f", field}}).toString();
        };
        QCOMPARE(caption("DBFieldTable", "ItemDefine1"), QStringLiteral("尺码"));
        QCOMPARE(caption("DBFieldTable", "CustomerDefine6"), QStringLiteral("O'Brien' Or '1'='1"));
        QCOMPARE(caption("DBFieldTable", "CustomerDefine5"), QStringLiteral("自定义5"));
        QCOMPARE(caption("GridSetTable", "ItemDefine1"), QStringLiteral("尺码"));
        // This layout belongs to U2 although U1 saved: new captions reach the layouts of other
        // users too.
        QCOMPARE(caption("GridSetTable", "CustomerDefine6"), QStringLiteral("O'Brien' Or '1'='1"));
        // CustomerName is not a user-defined field, so its caption stays although it is in the
        // same layout.
        QCOMPARE(caption("GridSetTable", "CustomerName"), QStringLiteral("名称"));
        // Exactly one row may hold the text. Taken as part of a condition, its ending would match
        // each row and spread the caption over the table.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM DBFieldTable WHERE FieldChineseName = 'O''Brien'' Or ''1''=''1'").toInt(),
                 1);
    }

    void oneEmptyCaptionRefusesAll_data()
    {
        QTest::addColumn<int>("emptied");  // 0..5 items, 6..11 partners
        QTest::addColumn<QString>("text");
        QTest::newRow("first item") << 0 << "";
        QTest::newRow("last partner, blanks") << 11 << "   ";
        QTest::newRow("fourth partner") << 9 << "";
    }
    // The dialog checks all twelve captions before it writes, so one empty editor keeps the other
    // eleven from being saved.
    void oneEmptyCaptionRefusesAll()
    {
        QFETCH(int, emptied);
        QFETCH(QString, text);
        logInWith("frmSetDefine", true);
        test::seedExec(db(), "INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldChineseName) VALUES "
                  "('U1', 'FrmItem', 'DBGridEh1', 1, 'ItemDefine2', '自定义2')");
        // Taken after the layout row is inserted, so the comparison at the end covers both tables
        // as the dialog found them.
        const QStringList before = test::tablesRows(db(), {"DBFieldTable", "GridSetTable"});
        ui::MessageRecorder rec;
        admin::TfrmSetDefine dlg;
        dlg.show();
        const auto fields = dlg.fields();
        // Each caption is changed, so that even a partly written save would show in the
        // comparison.
        for (const auto &f : fields)
            f.second->setText(f.second->text() + QStringLiteral("新"));
        // Done after the loop, which would otherwise append to the text. The index follows the
        // order of fields(): 9 is the fourth partner, 6 + 3.
        fields.at(emptied).second->setText(text);
        dlg.BitBtn1->click();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), QStringLiteral("自定义信息不可为空，请重新录入！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QVERIFY(dlg.isVisible());
        QCOMPARE(test::tablesRows(db(), {"DBFieldTable", "GridSetTable"}), before);
    }

    void captionsWithoutEditFlagOrFailingHalfWay()
    {
        logInWith("frmSetDefine", false);
        const QStringList before = test::tablesRows(db(), {"DBFieldTable", "GridSetTable"});
        ui::MessageRecorder rec;
        {
            admin::TfrmSetDefine dlg;
            dlg.show();
            QVERIFY(!dlg.BitBtn1->isEnabled());
            dlg.ItemEdits.at(0)->setText("改");
            // Called directly because the button is disabled; the handler must refuse too.
            dlg.BitBtn1Click();
            QCOMPARE(test::tablesRows(db(), {"DBFieldTable", "GridSetTable"}), before);
        }
        logInWith("frmSetDefine", true);
        // A layout that shows ItemDefine3 gives the save a row to update in GridSetTable, and so
        // something for the trigger to fail on.
        test::seedExec(db(), "INSERT INTO GridSetTable (UserNo, FormName, GridName, SEQ, FieldNo, FieldChineseName) VALUES "
                  "('U1', 'FrmItem', 'DBGridEh1', 1, 'ItemDefine3', '自定义3')");
        // A new snapshot is needed, as the earlier one lacks the layout row just inserted.
        const QStringList withLayout = test::tablesRows(db(), {"DBFieldTable", "GridSetTable"});
        admin::TfrmSetDefine dlg;
        dlg.show();
        dlg.ItemEdits.at(2)->setText("改");
        // The failure comes from the layouts, so a caption already written to DBFieldTable in the
        // same save has to be undone as well.
        test::FailingTrigger fail(db(), "GridSetTable", "UPDATE");
        dlg.BitBtn1->click();
        // Here the database's own text reaches the user, where the lock dialog shows a fixed
        // message.
        QVERIFY(rec.last().contains(fail.message()));
        QVERIFY(dlg.isVisible());
        fail.remove();
        QCOMPARE(test::tablesRows(db(), {"DBFieldTable", "GridSetTable"}), withLayout);
    }

    // With KELVO_SHOTS set to a folder: pictures of both dialogs.
    void pictures()
    {
        // The folder must exist already, since saving a picture does not create it.
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        if (shots.isEmpty())
            QSKIP("KELVO_SHOTS not set");
        logInWith("FrmLock", true);
        admin::TfrmLock lock;
        lock.show();
        lock.CheckBoxes.at(0)->setChecked(true);
        QVERIFY(QTest::qWaitForWindowExposed(&lock));
        lock.grab().save(QDir(shots).filePath("lock.png"));
        admin::TfrmSetDefine captions;
        captions.show();
        QVERIFY(QTest::qWaitForWindowExposed(&captions));
        captions.grab().save(QDir(shots).filePath("setdefine.png"));
    }
};

KELVO_TEST_MAIN(TestLock)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_lock.moc"
