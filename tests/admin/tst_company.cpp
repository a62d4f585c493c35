// KELVO_DB_TEST
// The company options dialog: the row read when the dialog opens, a save
// that lands in CompanyTable and the login state, its refusal and failure,
// and the rebuild of mnemonic codes (open to every user of the dialog).
#include "admin/frmcompany.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "platform/messagebox.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using admin::TFrmCompany;

class TestCompany : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;

    db::Database &db() { return t->db(); }
    QVariant company(const QString &column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM CompanyTable").arg(db().canonicalColumn("CompanyTable", column)));
    }
    void logInWith(bool edit)
    {
        FormRights r;
        r.search = true;
        r.edit = edit;
        user->grant("FrmCompany", r).logIn();
    }

private slots:
    void init()
    {
        login().reset();
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(db(), QStringLiteral("U1"), QStringLiteral("会计"));
    }
    void cleanup()
    {
        user.reset();
        closeAppDb();
        t.reset();
    }

    void pagesAndTheRowAsShipped()
    {
        logInWith(true);
        TFrmCompany dlg;
        dlg.show();
        QStringList pages;
        for (int i = 0; i < dlg.cxPageControl1->count(); ++i)
            pages << dlg.cxPageControl1->tabText(i);
        QCOMPARE(pages, (QStringList{"公司信息", "系统设置", "小数及价格设置", "其它设置"}));
        QCOMPARE(dlg.edt_StockinTaxRate->value(), 13.0);
        QCOMPARE(dlg.edt_Quantity->value(), 2);
        QCOMPARE(dlg.cob_AppType->currentIndex(), 0);
        QCOMPARE(dlg.cob_CostType->currentIndex(), 0);
        QVERIFY(dlg.rb_StockinUnitPrice1->isChecked() && dlg.rb_SalesUnitPrice1->isChecked());
        QVERIFY(!dlg.rb_SalesUnitPrice3->isChecked());
        QCOMPARE(dlg.Edit1->maxLength(), 50);
        QCOMPARE(dlg.Edit2->maxLength(), 100);
        QVERIFY(dlg.BitBtn1->isEnabled() && dlg.btn1->isEnabled());
    }

    void saveRoundTripsIntoTheLoginState()
    {
        logInWith(true);
        // Saved at another workstation after this one started: the dialog
        // reads the row, not the copy of the login state.
        t->connectAgain()->exec("UPDATE CompanyTable SET CompanyNote = '别处', MustSpeakfor = 1");
        QVERIFY(!login().MustSpeakfor);
        ui::MessageRecorder rec;
        {
            TFrmCompany dlg;
            dlg.show();
            QCOMPARE(dlg.Edit10->text(), QStringLiteral("别处"));
            QVERIFY(dlg.chk_MustSpeakfor->isChecked());
            dlg.Edit1->setText(QStringLiteral("  甲'乙 贸易 "));
            dlg.Edit9->setText(QStringLiteral("王"));
            dlg.chk_ZeroStock->setChecked(true);
            dlg.chk_SalesStockinTax->setChecked(true);
            dlg.edt_StockinTaxRate->setValue(6.5);
            dlg.edt_SalesStockinTaxRate->setValue(9);
            dlg.edt_Quantity->setValue(3);
            dlg.edt_UnitPrice->setValue(4);
            dlg.edt_Price->setValue(1);
            dlg.edt_TotalPrice->setValue(0);
            dlg.cob_AppType->setCurrentIndex(1);
            dlg.cob_CostType->setCurrentIndex(1);
            dlg.rb_StockinUnitPrice2->setChecked(true);
            dlg.rb_SalesUnitPrice14->setChecked(true);
            dlg.chk_KeepARZhang->setChecked(true);
            dlg.chk_SalesItemInOut->setChecked(true);
            dlg.chk_DefinePrice->setChecked(true);
            dlg.BitBtn1->click();
            QCOMPARE(rec.last(), QStringLiteral("系统资料成功设置！"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(company("CompanyName").toString(), QStringLiteral("甲'乙 贸易"));
        QCOMPARE(company("CompanyMaster").toString(), QStringLiteral("王"));
        QCOMPARE(company("CompanyNote").toString(), QStringLiteral("别处"));
        QCOMPARE(company("StockinTaxRate").toDouble(), 6.5);
        QCOMPARE(company("StockinUnitPrice1").toInt(), 0);
        QCOMPARE(company("StockinUnitPrice2").toInt(), 1);
        QCOMPARE(company("SalesUnitPrice1").toInt(), 0);
        QCOMPARE(company("SalesUnitPrice14").toInt(), 1);
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM CompanyTable").toInt(), 1);
        // The login state holds the options at once.
        const LoginState &l = login();
        QVERIFY(l.ZeroStock && l.SalesStockinTax && !l.StockinTax);
        QCOMPARE(l.StockinTaxRate, 6.5);
        QCOMPARE(l.SalesStockinTaxRate, 9.0);
        QCOMPARE(l.QuantityDecimals, 3);
        QCOMPARE(l.UnitPriceDecimals, 4);
        QCOMPARE(l.PriceDecimals, 1);
        QCOMPARE(l.TotalPriceDecimals, 0);
        QCOMPARE(l.AppType, 2);
        QCOMPARE(l.CostType, 2);
        QVERIFY(l.StockinUnitPrice2 && !l.StockinUnitPrice1 && !l.StockinUnitPrice);
        QVERIFY(l.SalesUnitPrice14 && !l.SalesUnitPrice1 && !l.SalesUnitPrice3);
        QVERIFY(l.KeepARZhang && !l.KeepAPZhang && l.SalesItemInOut && l.DefinePrice && l.MustSpeakfor);
        // Opened again, the dialog shows what was saved.
        TFrmCompany again;
        QCOMPARE(again.Edit1->text(), QStringLiteral("甲'乙 贸易"));
        QVERIFY(again.rb_SalesUnitPrice14->isChecked() && again.rb_StockinUnitPrice2->isChecked());
        QCOMPARE(again.cob_CostType->currentIndex(), 1);
        QCOMPARE(again.edt_UnitPrice->value(), 4);
    }

    void storedSchemeOutsideTheListShowsNoneAndSavesZero()
    {
        logInWith(true);
        db().exec("UPDATE CompanyTable SET AppType = 7, CostType = 0, SalesUnitPrice1 = 0");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        QCOMPARE(dlg.cob_AppType->currentIndex(), -1);
        QCOMPARE(dlg.cob_CostType->currentIndex(), -1);
        for (QRadioButton *r : {dlg.rb_SalesUnitPrice, dlg.rb_SalesUnitPrice1, dlg.rb_SalesUnitPrice3})
            QVERIFY(!r->isChecked());
        dlg.BitBtn1->click();
        QCOMPARE(company("AppType").toInt(), 0);
        QCOMPARE(company("CostType").toInt(), 0);
    }

    void withoutEditFlagNothingIsSavedButCodesAreRebuilt()
    {
        logInWith(false);
        db().exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemQuick) VALUES ('I1', '中国', 'OWN')");
        db().exec("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerQuick) VALUES ('C1', '北京公司', '')");
        const QStringList before = test::tableRows(db(), "CompanyTable");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        QVERIFY(!dlg.BitBtn1->isEnabled());
        dlg.Edit1->setText("改");
        dlg.BitBtn1Click();
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(test::tableRows(db(), "CompanyTable"), before);
        // The two rebuilds need nothing but the dialog itself.
        QVERIFY(dlg.btn1->isEnabled() && dlg.btn2->isEnabled());
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("商品速记码成功产生！"));
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("ZG"));
        dlg.btn2Click();
        QCOMPARE(rec.last(), QStringLiteral("客户速记码成功产生！"));
        QCOMPARE(db().scalar("SELECT CustomerQuick FROM CustomerTable").toString(), QStringLiteral("BJGS"));
    }

    void failedSaveLeavesRowAndLoginState()
    {
        logInWith(true);
        const QStringList before = test::tableRows(db(), "CompanyTable");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        dlg.edt_Quantity->setValue(4);
        test::FailingTrigger fail(db(), "CompanyTable", "UPDATE");
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QStringLiteral("作业修改过程中发生错误，请您稍候再试。"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(dlg.isVisible());
        fail.remove();
        QCOMPARE(test::tableRows(db(), "CompanyTable"), before);
        QCOMPARE(login().QuantityDecimals, 2);
    }

    // The dialog open at a workstation whose user lost his rights at the
    // other: the change is refused, the row and the login state stay; so
    // is a rebuild of the codes.
    void revokedUserChangesNothingFromTheOpenDialog()
    {
        logInWith(true);
        db().exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemQuick) VALUES ('I1', '中国', 'OWN')");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        QVERIFY(dlg.BitBtn1->isEnabled());
        std::unique_ptr<db::Database> other = t->connectAgain();
        other->exec("DELETE FROM SetUserDetailTable WHERE UserNo = 'U1'");
        other->exec("DELETE FROM SetUserTable WHERE SetUserNo = 'U1'");
        const QStringList before = test::tableRows(db(), "CompanyTable");
        dlg.edt_Quantity->setValue(4);
        dlg.cob_CostType->setCurrentIndex(1);
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(test::tableRows(db(), "CompanyTable"), before);
        QCOMPARE(login().QuantityDecimals, 2);
        rec.answer(true);
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("OWN"));
    }

    void rebuildOfMnemonicCodes()
    {
        logInWith(true);
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        // No items: refused before anything runs.
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("目前没有商品资料存在,无法产生！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        db().exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemQuick) VALUES ('I1', '中国商品', 'OWN'), "
                  "('I2', 'abc123', ''), ('I3', '☺', 'X')");
        db().exec("INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerQuick) VALUES ('C1', '北京公司', '')");
        // Cancel: nothing changes.
        rec.answer(false);
        dlg.btn1Click();
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("OWN"));
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("商品速记码成功产生！"));
        QCOMPARE(test::tableRows(db(), "ItemTable", "ItemNo").size(), 3);
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("ZGSP"));
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I2'").toString(), QStringLiteral("ABC123"));
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I3'").toString(), QString());
        dlg.btn2Click();
        QCOMPARE(rec.last(), QStringLiteral("客户速记码成功产生！"));
        QCOMPARE(db().scalar("SELECT CustomerQuick FROM CustomerTable").toString(), QStringLiteral("BJGS"));
        // A failure half way leaves every code as it was.
        db().exec("UPDATE ItemTable SET ItemQuick = 'OLD'");
        test::FailingTrigger fail(db(), "ItemTable", "UPDATE", 2);
        dlg.btn1Click();
        QVERIFY(rec.last().startsWith(QStringLiteral("作业执行过程中发生错误，错误原因为【")));
        fail.remove();
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemQuick = 'OLD'").toInt(), 3);
    }

    // With KELVO_SHOTS set to a folder: a picture of every page.
    void pictures()
    {
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        if (shots.isEmpty())
            QSKIP("KELVO_SHOTS not set");
        logInWith(true);
        TFrmCompany dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        for (int i = 0; i < dlg.cxPageControl1->count(); ++i) {
            dlg.cxPageControl1->setCurrentIndex(i);
            QCoreApplication::processEvents();
            dlg.grab().save(QDir(shots).filePath(QStringLiteral("company-%1.png").arg(i + 1)));
        }
    }
};

KELVO_TEST_MAIN(TestCompany)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_company.moc"
