// KELVO_DB_TEST
// The per-user settings dialogs of the purchasing documents and the base
// they configure: defaults for a user without a row, the row replaced in
// one transaction, a failed OK that keeps the old row and the dialog open,
// lookup boxes that forget their key, and a member with two warehouse boxes
// and a list of movement reasons of one direction.
#include "core/docsettings.h"
#include "core/loginstate.h"
#include "db/database.h"
#include "documents/settingsdialog.h"
#include "fixtures.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/textentry.h"
#include "purchase/purchasedialogs.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;

namespace {

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};

    Fixture()
    {
        t.installAsAppDb();
        test::writeAllRights(db, "U1");  // the settings command of every form
        user.logIn(QDate(2026, 6, 10));
        test::seedExec(db, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
                "('D1', 'E01', '张三', '在职'), ('D1', 'E09', '王五', '离职')");
        test::seedExec(db, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
        test::seedExec(db, "Insert Into AccountTable (AccountName) Values ('现金'), ('银行')");
        test::seedExec(db, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('月结', 2), ('现结', 1)");
        test::seedExec(db, "Insert Into MoveTypeTable (MoveType, MoveName) Values ('入库', '盘盈'), ('出库', '报损')");
    }
    DocumentSettings stored(const SettingsDialogKind &k, const QString &userNo = "U1")
    {
        return DocumentSettings::read(db, k.view, userNo);
    }
    int rows(const QString &table) { return db.scalar("Select Count(*) From " + table).toInt(); }
};

struct Member {
    const char *name;
    std::function<SettingsDialogKind()> kind;
    bool hasWarehouse;
    bool autoStockDefault;  // the return's stock reminder
};

const Member kMembers[] = {
    {"receipt", purchase::setStockinKind, true, false},
    {"order", purchase::setSpeakforKind, false, false},
    {"return", purchase::setBackoutKind, true, true},
};

}  // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void members_data()
    {
        QTest::addColumn<int>("member");
        for (int i = 0; i < 3; ++i)
            QTest::newRow(kMembers[i].name) << i;
    }

    // Each member: no row shows the defaults and OK inserts them unchanged;
    // a row is shown, then replaced (other users untouched); a failing
    // write keeps the row and the dialog, with the member's text.
    void members()
    {
        QFETCH(int, member);
        const Member &m = kMembers[member];
        const SettingsDialogKind k = m.kind();
        Fixture f;
        const QString table = k.table;
        {
            TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
            dlg.show();
            QCOMPARE(dlg.windowTitle(), k.caption);
            QVERIFY(!dlg.hadRow());
            QCOMPARE(dlg.checkBox("chk_AutoCheck")->isChecked(), false);
            QCOMPARE(dlg.lineEdit("edt_DefaultDiscount")->text(), QString("100.00"));
            QCOMPARE(dlg.comboBox("edt_DefaultRowCount")->currentText(), QString("1"));
            QCOMPARE(dlg.comboBox("edt_DefaultAccountName")->currentIndex(), -1);
            // Lists: an empty first entry, then the table in its order.
            QCOMPARE(dlg.comboBox("edt_PaymentType")->itemText(1), QString("现结"));
            QCOMPARE(dlg.comboBox("edt_DefaultAccountName")->count(), 3);
            if (m.autoStockDefault)
                QVERIFY(dlg.checkBox("chk_AutoStock")->isChecked());
            dlg.BitBtn1->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(table), 1);
        DocumentSettings s = f.stored(k);
        QVERIFY(s.hasRow());
        QCOMPARE(s.defaultDiscount(), 100.0);
        QCOMPARE(s.defaultRowCount(), 1);
        QCOMPARE(s.flag("AutoCheck"), false);
        if (m.autoStockDefault)
            QVERIFY(s.flag("AutoStock"));  // an untouched dialog keeps the reminder on

        // Another user's row stays whatever U1 does.
        test::seedExec(f.db, "Insert Into " + table + " (UserNo, AutoCheck, DefaultDiscount) Values ('U2', 1, 80)");
        {
            TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
            dlg.show();
            QVERIFY(dlg.hadRow());
            dlg.checkBox("chk_AutoCheck")->setChecked(true);
            dlg.comboBox("edt_PaymentType")->setCurrentText("月结");
            dlg.lineEdit("edt_DefaultDiscount")->setText("95");
            dlg.comboBox("edt_DefaultRowCount")->setCurrentText("12");
            auto *person = dlg.lookupBox("edt_AutoPerson");
            person->setText("E01");
            person->leave();
            QCOMPARE(person->text(), QString("张三"));
            if (m.hasWarehouse) {
                auto *w = dlg.lookupBox("edt_DefaultWarehouse");
                w->setText("W2");
                w->leave();
            }
            dlg.BitBtn1->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QVERIFY(s.flag("AutoCheck"));
        QCOMPARE(s.text("PaymentType"), QString("月结"));
        QCOMPARE(s.defaultDiscount(), 95.0);
        QCOMPARE(s.defaultRowCount(), 12);
        QCOMPARE(s.text("AutoPerson"), QString("E01"));
        if (m.hasWarehouse)
            QCOMPARE(s.text("DefaultWarehouse"), QString("W2"));
        QCOMPARE(f.rows(table), 2);
        QCOMPARE(f.stored(k, "U2").defaultDiscount(), 80.0);

        // Shown again: the stored values, the person's name, the list entry.
        {
            TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
            dlg.show();
            QCOMPARE(dlg.lookupBox("edt_AutoPerson")->text(), QString("张三"));
            QCOMPARE(dlg.lookupBox("edt_AutoPerson")->Hint(), QString("E01"));
            QCOMPARE(dlg.comboBox("edt_PaymentType")->currentText(), QString("月结"));
            QCOMPARE(dlg.lineEdit("edt_DefaultDiscount")->text(), QString("95.00"));

            // The insert fails: the old row stays, the text is the member's, the dialog stays.
            test::FailingTrigger fail(f.db, table, "INSERT");
            ui::MessageRecorder rec;
            dlg.checkBox("chk_AutoCheck")->setChecked(false);
            dlg.BitBtn1->click();
            QCOMPARE(rec.last(), k.failureText);
            QVERIFY(dlg.isVisible());
            QVERIFY(f.stored(k).flag("AutoCheck"));
            QCOMPARE(f.rows(table), 2);
        }
    }

    // Editors and their rules, on the receipt's and the order's members.
    void editorRules()
    {
        Fixture f;
        const SettingsDialogKind k = purchase::setStockinKind();
        test::seedExec(f.db, "Insert Into StockinSetTable (UserNo, AutoPayment, DefaultAccountName, AutoPerson, "
                  "DefaultWarehouse, DefaultRowCount, DefaultDiscount) Values ('U1', 1, '银行', 'E01', 'W1', 600, 90)");
        ui::MessageRecorder rec;
        TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
        dlg.show();
        QCOMPARE(dlg.comboBox("edt_DefaultAccountName")->currentText(), QString("银行"));
        // A stored row count outside 1-500: no selection, OK refused until one is chosen.
        QCOMPARE(dlg.comboBox("edt_DefaultRowCount")->currentIndex(), -1);
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), k.failureText);
        QVERIFY(dlg.result() != QDialog::Accepted);
        QCOMPARE(f.stored(k).defaultRowCount(), 600);
        dlg.comboBox("edt_DefaultRowCount")->setCurrentText("500");

        // 现款购买 cleared clears the account.
        dlg.checkBox("chk_AutoPayment")->click();
        QCOMPARE(dlg.comboBox("edt_DefaultAccountName")->currentIndex(), -1);
        // The person emptied, the warehouse given a number that is none: both store empty.
        auto *person = dlg.lookupBox("edt_AutoPerson");
        person->setText(QString());
        auto *w = dlg.lookupBox("edt_DefaultWarehouse");
        w->setText("W9");
        w->leave();
        QCOMPARE(w->text(), QString());
        // An empty discount is stored as 100.
        dlg.lineEdit("edt_DefaultDiscount")->clear();
        rec.clear();
        dlg.BitBtn1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(rec.messages.isEmpty());
        const DocumentSettings s = f.stored(k);
        QCOMPARE(s.flag("AutoPayment"), false);
        QCOMPARE(s.text("DefaultAccountName"), QString());
        QCOMPARE(s.text("AutoPerson"), QString());
        QCOMPARE(s.text("DefaultWarehouse"), QString());
        QCOMPARE(s.defaultDiscount(), 100.0);
        QCOMPARE(s.defaultRowCount(), 500);
    }

    void orderRateAndPersonNotAtWork()
    {
        Fixture f;
        const SettingsDialogKind k = purchase::setSpeakforKind();
        TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
        dlg.show();
        QCOMPARE(dlg.lineEdit("edt_AutoPaymentRate")->text(), QString("0.00"));
        dlg.lineEdit("edt_AutoPaymentRate")->clear();
        auto *person = dlg.lookupBox("edt_AutoPerson");
        person->setText("E09");  // left the company
        person->leave();
        QCOMPARE(person->text(), QString());
        dlg.BitBtn1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const DocumentSettings s = f.stored(k);
        QCOMPARE(s.number("AutoPaymentRate"), 0.0);
        QCOMPARE(s.text("AutoPerson"), QString());
    }

    // The discount and the rate typed as people type them: read by the
    // grids' rule. A text that is no number, more places than the box
    // keeps or a minus sign is refused when the box is left, and the box
    // shows what it showed before; OK then stores that. A text still being
    // typed when OK is clicked is refused by OK, and nothing is stored.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");  // empty: taken
        QTest::addColumn<QString>("shown");    // after the box is left
        const auto unread = [](const char *c) { return ui::badNumberText(QString::fromUtf8(c)); };
        QTest::newRow("discount with a decimal comma")
            << "edt_DefaultDiscount" << "默认折扣" << "95,5" << unread("默认折扣") << "";
        QTest::newRow("discount") << "edt_DefaultDiscount" << "默认折扣" << "95.5" << "" << "95.50";
        QTest::newRow("discount at three places")
            << "edt_DefaultDiscount" << "默认折扣" << "95.555"
            << "默认折扣录入有误：最多只可录入2位小数，请您重新录入！" << "";
        QTest::newRow("rate in letters") << "edt_AutoPaymentRate" << "预付款比率" << "abc" << unread("预付款比率") << "";
        QTest::newRow("rate below zero")
            << "edt_AutoPaymentRate" << "预付款比率" << "-5" << "预付款比率不可小于零，请您重新录入。" << "";
        QTest::newRow("rate") << "edt_AutoPaymentRate" << "预付款比率" << "12.5" << "" << "12.50";
    }
    void typedNumbers()
    {
        QFETCH(QString, box);
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, shown);
        for (const bool tab : {true, false}) {
            Fixture f;
            const SettingsDialogKind k = purchase::setSpeakforKind();
            ui::MessageRecorder rec;
            TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
            dlg.show();
            dlg.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QLineEdit *e = dlg.lineEdit(box);
            const QString before = e->text();
            e->setFocus();
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(e, typed);
            QCOMPARE(e->text(), typed);  // every key as typed
            if (tab) {
                QTest::keyClick(e, Qt::Key_Tab);
                QCOMPARE(rec.last(), refusal);
                QCOMPARE(e->text(), refusal.isEmpty() ? shown : before);
                rec.clear();
            }
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (!refusal.isEmpty() && !tab) {
                // Refused by OK: nothing stored, the box shows what it showed.
                QCOMPARE(rec.last(), refusal);
                QVERIFY(dlg.result() != QDialog::Accepted);
                QVERIFY(e->hasFocus());
                QCOMPARE(e->text(), before);
                QCOMPARE(f.rows(k.table), 0);
                continue;
            }
            QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            const double expected = (refusal.isEmpty() ? shown : before).toDouble();
            QCOMPARE(f.stored(k).number(box.mid(4)), expected);
        }
    }

    // A member as the stock documents configure it: two warehouse boxes,
    // and a reason list of one direction with an empty first entry.
    void twoWarehousesAndDirectionList()
    {
        Fixture f;
        SettingsDialogKind k;
        k.formName = "FrmMoveStocks";
        k.caption = "调拨单参数设置";
        k.view = "MoveSetView";
        k.table = "MoveSetTable";
        k.failureText = "调拨单参数设置错误，请您稍候再试！";
        k.editors = {settingsCheck("chk_AutoStock", "库存不足提醒", "AutoStock", true),
                     settingsWarehouse("edt_DefaultWarehouseNo", "调出仓库"),
                     settingsWarehouse("edt_DefaultWarehouseNo1", "调入仓库", "DefaultWarehouse1", "WarehouseName1"),
                     settingsRowCount("edt_DefaultRowCount", "表格行数")};
        {
            TFrmSettingsDialog dlg(k, "U1", nullptr, &f.db);
            dlg.show();
            for (auto [name, no] : {std::pair{"edt_DefaultWarehouseNo", "W1"}, {"edt_DefaultWarehouseNo1", "W2"}}) {
                dlg.lookupBox(name)->setText(no);
                dlg.lookupBox(name)->leave();
            }
            dlg.BitBtn1->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        DocumentSettings s = DocumentSettings::read(f.db, "MoveSetView", "U1");
        QCOMPARE(s.text("DefaultWarehouse"), QString("W1"));
        QCOMPARE(s.text("DefaultWarehouse1"), QString("W2"));
        QCOMPARE(s.text("WarehouseName1"), QString("门市仓"));
        QVERIFY(s.flag("AutoStock"));

        SettingsDialogKind in;
        in.formName = "FrmInStocks";
        in.view = "InStocksSetView";
        in.table = "InStocksSetTable";
        in.failureText = "x";
        in.editors = {settingsList("cob_MoveType", "默认的异动原因", "DefaultMoveType",
                                   "Select MoveName From MoveTypeTable Where MoveType = '入库' Order By MoveName"),
                      settingsRowCount("edt_DefaultRowCount", "表格行数")};
        // A stored reason that is no longer one shows no entry; OK stores the empty text.
        test::seedExec(f.db, "Insert Into InStocksSetTable (UserNo, DefaultMoveType, DefaultRowCount) Values ('U1', '报损', 3)");
        TFrmSettingsDialog dlg(in, "U1", nullptr, &f.db);
        dlg.show();
        QCOMPARE(dlg.comboBox("cob_MoveType")->count(), 2);  // the empty entry and 盘盈
        QCOMPARE(dlg.comboBox("cob_MoveType")->currentIndex(), -1);
        dlg.BitBtn1->click();
        QCOMPARE(DocumentSettings::read(f.db, "InStocksSetView", "U1").text("DefaultMoveType"), QString());
    }
};

KELVO_TEST_MAIN(TestSettingsDialog)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_settingsdialog.moc"
