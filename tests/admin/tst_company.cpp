// KELVO_DB_TEST
// The company options dialog: the row read when the dialog opens, a save
// that lands in CompanyTable and the login state, its refusal and failure,
// and the rebuild of mnemonic codes (open to every user of the dialog).
#include "admin/frmcompany.h"
#include "core/appcontext.h"
#include "core/analyses.h"
#include "core/firmsettings.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "platform/session.h"
#include "platform/frmwait.h"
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

// Drives the company options dialog against a new test database and checks that screen,
// CompanyTable row and login state agree. Qt Test runs init and cleanup around every test and
// every data row, so a test starts from the shipped row and calls logInWith before it opens the
// dialog. Input goes in through the dialog's widgets or straight into the core function, and
// results are read back with SQL and from login(). The login state is shared by the whole process,
// so init resets it, and refusals are proved by comparing rows and login state with their earlier
// values.
class TestCompany : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // Built on the database held by t, so it is declared after it: members are destroyed in
    // reverse order, and cleanup releases it first too.
    std::unique_ptr<test::TestUser> user;

    db::Database &db() { return t->db(); }
    // Reads one value without a WHERE clause, so it relies on CompanyTable holding a single row. A
    // column name cannot be bound as a parameter, so it is pasted into the statement.
    QVariant company(const QString &column)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM CompanyTable").arg(db().canonicalColumn("CompanyTable", column)));
    }
    // Search is granted in both cases; only the edit right varies. With edit false the dialog
    // still opens, but its save button is disabled.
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
        // The login state outlives a single test. Without the reset, options saved by one test,
        // such as CostType 2, would still be there in the next.
        login().reset();
        t = std::make_unique<test::TestDatabase>();
        // The dialog is constructed without a database argument, so the test database has to be
        // the application's own before any dialog opens.
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(db(), QStringLiteral("U1"), QStringLiteral("会计"));
    }
    // Goes in the reverse order of init: the user built on the database, then the application's
    // handle, then the database itself.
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
        // The list index is one below the stored number: scheme 1 shows as index 0, and index 1 is
        // saved as 2.
        QCOMPARE(dlg.cob_AppType->currentIndex(), 0);
        QCOMPARE(dlg.cob_CostType->currentIndex(), 0);
        // Both can be checked at once because purchase and sales prices are separate choices;
        // within each, one button excludes the others.
        QVERIFY(dlg.rb_StockinUnitPrice1->isChecked() && dlg.rb_SalesUnitPrice1->isChecked());
        QVERIFY(!dlg.rb_SalesUnitPrice3->isChecked());
        QCOMPARE(dlg.Edit1->maxLength(), 50);
        QCOMPARE(dlg.Edit2->maxLength(), 100);
        QVERIFY(dlg.BitBtn1->isEnabled() && dlg.btn1->isEnabled());
    }

    // Typed as a clerk types (a click in the box, ctrl+a, the keys) and
    // saved with a click on 确定: a text no rate or count can be, more
    // places than the box keeps, or a value beyond its range is refused
    // with the box named, the box shows its value again, focused, and
    // nothing is saved; a good value is saved as typed.
    void typedNumbers_data()
    {
        // Each row gives the box by object name, the text to type, the expected message, and the
        // column with the value it must hold afterwards. For a refused text that value is the
        // shipped one, 13 for rates and 2 for decimal places, which shows that nothing was
        // written.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("stored");
        // Shared tail of the message for text that cannot be taken as a number; each row puts the
        // label of its box in front.
        const QString unread = "录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！";
        // 1e300 is valid notation but too large to record, so it gets the unreadable-number
        // message, while 1300 below gets the one that names the range.
        QTest::newRow("进货税率 1e300") << "edt_StockinTaxRate" << "1e300" << "进货税率" + unread
                                    << "StockinTaxRate" << 13.0;
        // 0.005 lies between 0 and 100, so only its third decimal place can be the reason for the
        // refusal.
        QTest::newRow("进货税率 0.005") << "edt_StockinTaxRate" << "0.005"
                                    << "进货税率录入有误：最多只可录入2位小数，请您重新录入！" << "StockinTaxRate" << 13.0;
        QTest::newRow("进货税率 -5") << "edt_StockinTaxRate" << "-5" << "进货税率录入有误：请输入0.00至100.00之间的数字！"
                                 << "StockinTaxRate" << 13.0;
        QTest::newRow("进货税率 1300") << "edt_StockinTaxRate" << "1300"
                                   << "进货税率录入有误：请输入0.00至100.00之间的数字！" << "StockinTaxRate" << 13.0;
        QTest::newRow("进货税率 6.5") << "edt_StockinTaxRate" << "6.5" << "" << "StockinTaxRate" << 6.5;
        QTest::newRow("销货税率 abc") << "edt_SalesStockinTaxRate" << "abc" << "销货税率" + unread
                                  << "SalesStockinTaxRate" << 13.0;
        // A lone minus sign is the start of a number but not yet one, so it must be refused and
        // not read as zero.
        QTest::newRow("销货税率 -") << "edt_SalesStockinTaxRate" << "-" << "销货税率" + unread << "SalesStockinTaxRate"
                                << 13.0;
        QTest::newRow("销货税率 17") << "edt_SalesStockinTaxRate" << "17" << "" << "SalesStockinTaxRate" << 17.0;
        QTest::newRow("数量 5") << "edt_Quantity" << "5" << "数量保留小数位数录入有误：请输入0至4之间的数字！"
                              << "Quantity" << 2.0;
        // 1.5 lies within 0 to 4, so this row reaches the whole-number rule and not the range
        // rule.
        QTest::newRow("数量 1.5") << "edt_Quantity" << "1.5"
                                << "数量保留小数位数录入有误：只可录入整数，请您重新录入！" << "Quantity" << 2.0;
        QTest::newRow("数量 3") << "edt_Quantity" << "3" << "" << "Quantity" << 3.0;
        // Unit prices allow up to 8 places where the other counts stop at 4, so 9 is the first
        // value too large here.
        QTest::newRow("单价 9") << "edt_UnitPrice" << "9" << "单价保留小数位数录入有误：请输入0至8之间的数字！"
                              << "UnitPrice" << 2.0;
        QTest::newRow("金额 -1") << "edt_Price" << "-1" << "金额保留小数位数录入有误：请输入0至4之间的数字！" << "Price"
                               << 2.0;
        QTest::newRow("金额合计 5") << "edt_TotalPrice" << "5"
                                  << "金额合计保留小数位数录入有误：请输入0至4之间的数字！" << "TotalPrice" << 2.0;
        // The upper limit itself is accepted: 4 is saved, while 5 in the row above is refused.
        QTest::newRow("金额合计 4") << "edt_TotalPrice" << "4" << "" << "TotalPrice" << 4.0;
    }
    void typedNumbers()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, column);
        QFETCH(double, stored);
        logInWith(true);
        // Collects the dialog's messages so that the test can read them without anyone closing a
        // box.
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        dlg.activateWindow();
        // A widget reports focus only while its window is active, so the hasFocus checks below
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *spin = dlg.findChild<QAbstractSpinBox *>(box);
        QVERIFY(spin);
        // The rate boxes are on the second page and the decimal places on the third. A box on a
        // hidden page could take neither the click nor the keys.
        dlg.cxPageControl1->setCurrentWidget(dlg.cxPageControl1->widget(box.contains("Rate") ? 1 : 2));
        QVERIFY(spin->isVisible());
        // Kept from before the typing, because a refused box must return to exactly this text.
        const QString shown = spin->text();
        auto *edit = spin->findChild<QLineEdit *>();
        // Aims 4 pixels inside the right edge of the inner line edit, which hits the text field
        // and not the step buttons of the spin box.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QVERIFY(spin->hasFocus());
        // Selects the old text so that the typed keys replace it; otherwise 6.5 would be added to
        // what the box already shows.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, text);
        // The box has to hold the raw text, even when it is out of range or no number. If it
        // dropped keys or corrected them while typing, the refusal on saving would never be
        // reached.
        QCOMPARE(spin->text(), text);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Checked before the branch, so it covers both outcomes: the new value after a save, the
        // shipped value after a refusal.
        QCOMPARE(company(column).toDouble(), stored);
        if (message.isEmpty()) {
            QCOMPARE(rec.last(), QStringLiteral("系统资料成功设置！"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            return;
        }
        // Exactly one message: a refusal must not be followed by the success text or by a second
        // complaint.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), message);
        QVERIFY(dlg.isVisible());
        QCOMPARE(spin->text(), shown);
        QVERIFY(spin->hasFocus());
    }

    // The core keeps the ranges whoever writes: nothing is written.
    void optionsOutOfRangeRefusedByTheCore()
    {
        logInWith(true);
        // Each pair breaks one rule: too high, negative, or, with 1.5 for Price, within the range
        // but not a whole number.
        const QList<QPair<QString, QVariant>> bad{{"StockinTaxRate", 1300.0}, {"SalesStockinTaxRate", -5.0},
                                                  {"Quantity", 5},             {"UnitPrice", 9},
                                                  {"Price", 1.5},              {"TotalPrice", -1}};
        for (const auto &b : bad) {
            try {
                // A valid note travels with each bad option. If the function wrote options one at
                // a time, the note would reach the table before the bad one was refused.
                firm::writeCompanyOptions(db(), db().actingUser(), {{"CompanyNote", "改"}, b});
                QFAIL(qPrintable(b.first));
            } catch (const firm::FirmRuleRefused &e) {
                QVERIFY2(e.message().endsWith("，系统资料没有保存。"), qPrintable(e.message()));
            }
            // The refusal must not leave a transaction open, or the next pass and the reads below
            // would run inside it.
            QVERIFY(!db().inTransaction());
        }
        QCOMPARE(company("StockinTaxRate").toDouble(), 13.0);
        // Still empty after six refusals, so the valid half of each call was dropped together with
        // the bad half.
        QCOMPARE(company("CompanyNote").toString(), QString());
        // The limits themselves, 100 for a rate and 4 for places, are allowed, and the same call
        // works again after the refusals.
        firm::writeCompanyOptions(db(), db().actingUser(), {{"StockinTaxRate", 100.0}, {"TotalPrice", 4}});
        QCOMPARE(company("StockinTaxRate").toDouble(), 100.0);
    }

    // Takes a full set of options through the dialog and checks them in three places: the table,
    // the login state and a dialog opened afterwards.
    void saveRoundTripsIntoTheLoginState()
    {
        logInWith(true);
        // Saved at another workstation after this one started: the dialog
        // reads the row, not the copy of the login state.
        test::seedExec(t->connectAgain(), "UPDATE CompanyTable SET CompanyNote = '别处', MustSpeakfor = 1");
        // Confirms that the login copy is still old. Only then does the checked box below prove
        // that the dialog read the row.
        QVERIFY(!login().MustSpeakfor);
        ui::MessageRecorder rec;
        {
            TFrmCompany dlg;
            dlg.show();
            QCOMPARE(dlg.Edit10->text(), QStringLiteral("别处"));
            QVERIFY(dlg.chk_MustSpeakfor->isChecked());
            // The outer spaces must be cut, while the inner space and the quote stay. The quote
            // would also break a statement built by joining strings.
            dlg.Edit1->setText(QStringLiteral("  甲'乙 贸易 "));
            dlg.Edit9->setText(QStringLiteral("王"));
            dlg.chk_ZeroStock->setChecked(true);
            dlg.chk_SalesStockinTax->setChecked(true);
            dlg.edt_StockinTaxRate->setValue(6.5);
            dlg.edt_SalesStockinTaxRate->setValue(9);
            dlg.edt_Quantity->setValue(3);
            dlg.edt_UnitPrice->setValue(4);
            dlg.edt_Price->setValue(1);
            // Zero is a valid number of places and has to be saved as 0, not taken as "not set".
            dlg.edt_TotalPrice->setValue(0);
            // Index 1 is stored as scheme 2, as the login state shows further down; the cost
            // method on the next line works the same way.
            dlg.cob_AppType->setCurrentIndex(1);
            dlg.cob_CostType->setCurrentIndex(1);
            // Checking this button unchecks the shipped choice, so the save has to write two
            // columns: 1 for the new price and 0 for the old one.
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
        // The test never touched this box. The note from the other workstation survives because
        // the dialog loaded it from the row before writing it back.
        QCOMPARE(company("CompanyNote").toString(), QStringLiteral("别处"));
        QCOMPARE(company("StockinTaxRate").toDouble(), 6.5);
        QCOMPARE(company("StockinUnitPrice1").toInt(), 0);
        QCOMPARE(company("StockinUnitPrice2").toInt(), 1);
        QCOMPARE(company("SalesUnitPrice1").toInt(), 0);
        QCOMPARE(company("SalesUnitPrice14").toInt(), 1);
        // Saving changes the existing row; a second one would make the reads without a WHERE
        // clause ambiguous.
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
        // MustSpeakfor was set by the other workstation only. It gets into this login state
        // because the save takes over what the dialog showed.
        QVERIFY(l.KeepARZhang && !l.KeepAPZhang && l.SalesItemInOut && l.DefinePrice && l.MustSpeakfor);
        // Opened again, the dialog shows what was saved.
        TFrmCompany again;
        QCOMPARE(again.Edit1->text(), QStringLiteral("甲'乙 贸易"));
        QVERIFY(again.rb_SalesUnitPrice14->isChecked() && again.rb_StockinUnitPrice2->isChecked());
        QCOMPARE(again.cob_CostType->currentIndex(), 1);
        QCOMPARE(again.edt_UnitPrice->value(), 4);
    }

    // An unknown scheme must not appear as a valid one. Stored 7 and 0 both give index -1, meaning
    // no selection, and saving adds one to the index, so both become 0. The stored 7 is not kept.
    void storedSchemeOutsideTheListShowsNoneAndSavesZero()
    {
        logInWith(true);
        test::seedExec(db(), "UPDATE CompanyTable SET AppType = 7, CostType = 0, SalesUnitPrice1 = 0");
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

    // The edit right guards the save alone. The same user can still run both rebuilds of the
    // mnemonic codes.
    void withoutEditFlagNothingIsSavedButCodesAreRebuilt()
    {
        logInWith(false);
        test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemQuick) VALUES ('I1', '中国', 'OWN')");
        test::seedExec(db(), "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerQuick) VALUES ('C1', '北京公司', '')");
        const QStringList before = test::tableRows(db(), "CompanyTable");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        QVERIFY(!dlg.BitBtn1->isEnabled());
        dlg.Edit1->setText("改");
        // Called directly because click() does nothing on a disabled button. This shows that the
        // handler checks the right itself, and that it returns without a message.
        dlg.BitBtn1Click();
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(test::tableRows(db(), "CompanyTable"), before);
        // The two rebuilds need nothing but the dialog itself.
        QVERIFY(dlg.btn1->isEnabled() && dlg.btn2->isEnabled());
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("商品速记码成功产生！"));
        // The code is made from the pinyin initials, 中国 giving ZG, and it replaces a code that was
        // entered by hand, here OWN.
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("ZG"));
        dlg.btn2Click();
        QCOMPARE(rec.last(), QStringLiteral("客户速记码成功产生！"));
        QCOMPARE(db().scalar("SELECT CustomerQuick FROM CustomerTable").toString(), QStringLiteral("BJGS"));
    }

    // The login state may change only after the table has. Here the update fails, so both must
    // keep the old values and the dialog stays open for another try.
    void failedSaveLeavesRowAndLoginState()
    {
        logInWith(true);
        const QStringList before = test::tableRows(db(), "CompanyTable");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        dlg.edt_Quantity->setValue(4);
        // Set up after the dialog has opened, so that only the save meets the failing update.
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
        test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemQuick) VALUES ('I1', '中国', 'OWN')");
        ui::MessageRecorder rec;
        TFrmCompany dlg;
        dlg.show();
        // The button was enabled by the rights held on opening. It stays enabled after the
        // revocation, so the refusal has to come from a check made at the time of the save.
        QVERIFY(dlg.BitBtn1->isEnabled());
        std::unique_ptr<db::Database> other = t->connectAgain();
        test::seedExec(other, "DELETE FROM SetUserDetailTable WHERE UserNo = 'U1'");
        test::seedExec(other, "DELETE FROM SetUserTable WHERE SetUserNo = 'U1'");
        // Taken after the rights are gone and before the click, so any difference later would come
        // from the refused save.
        const QStringList before = test::tableRows(db(), "CompanyTable");
        dlg.edt_Quantity->setValue(4);
        // A new cost method would also reprice the ledger, so the refusal is tried on the larger
        // of the two kinds of save.
        dlg.cob_CostType->setCurrentIndex(1);
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(test::tableRows(db(), "CompanyTable"), before);
        QCOMPARE(login().QuantityDecimals, 2);
        // Answers the confirmation with yes, so that the unchanged code below comes from the
        // missing right and not from a cancelled question.
        rec.answer(true);
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("OWN"));
    }

    // Another cost method chosen as a clerk does (the box, the arrow key)
    // and saved: the whole ledger is priced in it before the options are
    // stored, under the progress window: 3 A in at 20, 2 out, 3 in at 30
    // in March leave 4 worth 110 under the moving average and 100 under
    // the month's, so the April issue of 2 goes from 55 to 50. Where a
    // return to the supplier would leave goods worth less than zero under
    // the month's average, the change to it is refused, naming the return:
    // the dialog stays and nothing changes.
    void costMethodChangeRecomputesTheLedger()
    {
        logInWith(true);
        for (const char *item : {"A", "B"})
            test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnitPrice, ItemService) "
                                 "VALUES (:n, :n, '个', 0, '否')",
                           {{"n", QString::fromLatin1(item)}});
        // Posts a document with a single line, stamped 09:00 on its day. The amount is quantity
        // times price, so a receipt of 3 at 20 brings in 60.
        const auto post = [&](const QString &no, const QString &date, posting::MoveKind kind, const QString &item,
                              double qty, double price) {
            posting::StockDocument d;
            d.number = no;
            d.date = QDate::fromString(date, Qt::ISODate);
            d.createTime = QDateTime(d.date, QTime(9, 0));
            posting::StockLine l;
            l.kind = kind;
            l.itm = 1;
            l.warehouseNo = QStringLiteral("W1");
            l.itemNo = item;
            l.unit = QStringLiteral("个");
            l.quantity = qty;
            l.unitPrice = price;
            l.amount = Money::of(qty * price);
            posting::PostingOptions o;
            o.storedRules = true;
            test::seeded(db(), [&] { posting::StockPosting(db(), o).audit(d, {l}); });
        };
        using posting::MoveKind;
        post("CR1", "2026-03-02", MoveKind::PurchaseReceipt, "A", 3, 20);
        post("XC1", "2026-03-05", MoveKind::SalesDelivery, "A", 2, 50);
        post("CR2", "2026-03-08", MoveKind::PurchaseReceipt, "A", 3, 30);
        post("XC2", "2026-04-10", MoveKind::SalesDelivery, "A", 2, 50);
        // Reads the cost of the whole issue line, not of one unit: 2 pieces at 27.5 give 55.
        auto aprilIssue = [&] {
            return db().scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = 'XC2'").toDouble();
        };
        // Moving average: 60 in, 40 out, 90 in leaves 4 worth 110, or 27.5 each. The sales price
        // of 50 plays no part in the cost.
        QCOMPARE(aprilIssue(), 55.0);
        ui::MessageRecorder rec;
        {
            TFrmCompany dlg;
            dlg.show();
            QCOMPARE(dlg.cob_CostType->toolTip(), QStringLiteral("成本计算方法一经指定后，请不要随意更改。"));
            dlg.cxPageControl1->setCurrentIndex(1);
            dlg.cob_CostType->setFocus();
            // One step down moves from index 0 to 1, which is cost method 2. The key reaches the
            // box only because it was given the focus first.
            QTest::keyClick(dlg.cob_CostType, Qt::Key_Down);
            QCOMPARE(dlg.cob_CostType->currentIndex(), 1);
            QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            QCOMPARE(rec.last(), QStringLiteral("系统资料成功设置！"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(company("CostType").toInt(), 2);
        QCOMPARE(login().CostType, 2);
        // Under the month's average March costs 150 for 6 pieces, or 25 each, so the 2 issued in
        // April cost 50. The stored issue itself was repriced, not just the option changed.
        QCOMPARE(aprilIssue(), 50.0);
        // The repricing must be finished when the dialog closes, with no ledger row left waiting
        // for a later run.
        QVERIFY(!proc::ledgerHasStaleRows(db()));

        // B: 10 in at 10, 9 out, 1 in at 100 in March leave 2 worth 110
        // under the moving average, where an April return of 1 for 100 is
        // posted (the firm back at the moving average); under the month's
        // they are worth 36.36, and the return would leave 1 worth less
        // than zero.
        post("CR3", "2026-03-02", MoveKind::PurchaseReceipt, "B", 10, 10);
        post("XC3", "2026-03-03", MoveKind::SalesDelivery, "B", 9, 50);
        post("CR4", "2026-03-04", MoveKind::PurchaseReceipt, "B", 1, 100);
        // Written past the dialog, so neither the ledger nor the login state follows by itself.
        // The cost run and the assignment to login() below bring them into line.
        test::seedExec(db(), "UPDATE CompanyTable SET CostType = 1");
        test::seedExec(db(), "UPDATE ComputeTable SET ComputeDate = '1900-01-01 00:00:00'");
        test::seeded(db(), [&] { db::proc::RunCostProcedure(db(), 1); });
        // Posted only after the return to the moving average, where 2 pieces worth 110 less 100
        // leave 1 worth 10. Under the month's average, 36.36 less 100 would leave -63.64.
        post("CT1", "2026-04-02", MoveKind::PurchaseReturn, "B", 1, 100);
        login().CostType = 1;
        // Takes in the movements, the unit prices, the options and the computation state, so a
        // repricing undone only in part would show up.
        const QStringList tables{"ItemMoveTable", "StockinUnitPriceTable", "CompanyTable", "ComputeTable"};
        const QStringList before = test::tablesRows(db(), tables);
        TFrmCompany dlg;
        dlg.show();
        QCOMPARE(dlg.cob_CostType->currentIndex(), 0);
        dlg.cxPageControl1->setCurrentIndex(1);
        dlg.cob_CostType->setFocus();
        QTest::keyClick(dlg.cob_CostType, Qt::Key_Down);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        // The message must name the document in the way, so that the user can find it, and must
        // say that the options were not saved.
        QVERIFY2(rec.last().contains(QStringLiteral("【CT1】")) && rec.last().endsWith(QStringLiteral("，系统资料没有保存。")),
                 qPrintable(rec.last()));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
        QVERIFY(dlg.isVisible());
        QCOMPARE(test::tablesRows(db(), tables), before);
        // The login state must stay on the old method as well, or later work would be costed by a
        // method the ledger does not use.
        QCOMPARE(login().CostType, 1);
    }

    // Covers the outcomes of a rebuild in turn: nothing to do, cancelled, done, and failed part
    // way through.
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
        // Three kinds of name: Chinese characters, Latin letters with digits, and a symbol that
        // yields no code at all.
        test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemQuick) VALUES ('I1', '中国商品', 'OWN'), "
                  "('I2', 'abc123', ''), ('I3', '☺', 'X')");
        test::seedExec(db(), "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerQuick) VALUES ('C1', '北京公司', '')");
        // Cancel: nothing changes.
        rec.answer(false);
        dlg.btn1Click();
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("OWN"));
        // The earlier answer of no counted for one question only, so this second run goes ahead.
        dlg.btn1Click();
        QCOMPARE(rec.last(), QStringLiteral("商品速记码成功产生！"));
        QCOMPARE(test::tableRows(db(), "ItemTable", "ItemNo").size(), 3);
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I1'").toString(), QStringLiteral("ZGSP"));
        // Letters and digits stay in the code, with the letters turned to capitals.
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I2'").toString(), QStringLiteral("ABC123"));
        // A name that yields nothing clears the old code X; the rebuild does not keep it.
        QCOMPARE(db().scalar("SELECT ItemQuick FROM ItemTable WHERE ItemNo = 'I3'").toString(), QString());
        dlg.btn2Click();
        QCOMPARE(rec.last(), QStringLiteral("客户速记码成功产生！"));
        QCOMPARE(db().scalar("SELECT CustomerQuick FROM CustomerTable").toString(), QStringLiteral("BJGS"));
        // A failure half way leaves every code as it was.
        test::seedExec(db(), "UPDATE ItemTable SET ItemQuick = 'OLD'");
        test::FailingTrigger fail(db(), "ItemTable", "UPDATE", 2);
        dlg.btn1Click();
        QVERIFY(rec.last().startsWith(QStringLiteral("作业执行过程中发生错误，错误原因为【")));
        fail.remove();
        // All three must still read OLD. A count of 2 would mean that the update made before the
        // failure was kept.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ItemTable WHERE ItemQuick = 'OLD'").toInt(), 3);
    }

    // With KELVO_SHOTS set to a folder: a picture of every page.
    void pictures()
    {
        const QString shots = qEnvironmentVariable("KELVO_SHOTS");
        // The pictures are for people to look at and compare with nothing, so an ordinary run
        // skips them.
        if (shots.isEmpty())
            QSKIP("KELVO_SHOTS not set");
        logInWith(true);
        TFrmCompany dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        for (int i = 0; i < dlg.cxPageControl1->count(); ++i) {
            dlg.cxPageControl1->setCurrentIndex(i);
            // Lets the newly selected page finish its pending layout and painting before it is
            // captured.
            QCoreApplication::processEvents();
            // Numbered from 1, so the first page becomes company-1.png.
            dlg.grab().save(QDir(shots).filePath(QStringLiteral("company-%1.png").arg(i + 1)));
        }
        // The progress window of a change of the cost method.
        ui::WaitWindow wait(&dlg, QStringLiteral("正在按新的成本计算方法重新计算全部成本，请稍候..."));
        // The progress window is a window of its own, so it needs its own wait before the capture.
        QVERIFY(QTest::qWaitForWindowExposed(wait.window()));
        wait.window()->grab().save(QDir(shots).filePath(QStringLiteral("company-recost.png")));
    }
};

KELVO_TEST_MAIN(TestCompany)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_company.moc"
