// KELVO_DB_TEST
// Numbers typed into the screens' boxes as a clerk types them, saved
// through the windows: what is stored is what the keys spell, or the box
// says why not and nothing is stored.

#include "../sales/documentfixture.h"
#include "headerboxes.h"
#include "documents/documentform.h"
#include "documents/documentlines.h"
#include "core/masterwrites.h"
#include "core/moneyposting.h"
#include "finance/frmaccept.h"
#include "finance/moneyform.h"
#include "masterdata/frmaccount.h"
#include "masterdata/frmeditaccount.h"
#include "core/masterrows.h"
#include "documents/settingsdialog.h"
#include "masterdata/frmeditcustomer.h"
#include "masterdata/frmedititem.h"
#include "masterdata/frmeditprice.h"
#include "masterdata/frmedituser.h"
#include "purchase/purchasedialogs.h"
#include "masterdata/frmiteminout.h"
#include "platform/numberbox.h"
#include "purchase/frmstockin.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "sales/frmsales.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The fixed working day of these tests. init() opens the months of 2030, so another year here
// needs another year there.
const QDate kToday(2030, 1, 15);

// KELVO_SHOTS names a folder: the window as the case left it, to look at.
void picture(QWidget *w, const QString &name)
{
    if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
        w->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(name + ".png"));
}

// The common end of a message that starts with the box's caption, so the tests put "帐号余额" in front
// of it.
const QString kUnread = "录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！";

using kelvo::test::typeLookup;

// The click gives the box the focus, Ctrl+A marks the old text so that the keys replace it, and
// Tab leaves the box, which is when it checks what was typed. Callers make the window active
// first, because focus changes depend on it. A box that refuses its text keeps the focus.
void clickAndType(QWidget *box, const QString &text)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

}  // namespace

// DocumentFixture supplies the database, the user, the message record and the temporary folder.
// init() fills a fresh database for each test and data row, so rows cannot see what another
// stored, and queries such as the one on StockinMasterTable may read the table without a
// condition.
class TstTypedNumbers : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        auto &d = openDatabase();
        d.exec("Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
        d.exec("Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职')");
        test::addPartner(d, "P1", "甲公司", "客户/厂商");
        d.exec("Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
        d.exec("Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
        d.exec("Insert Into InvoiceTypeTable (InvoiceType, SEQ) Values ('普通发票', 1)");
        // These two accounts are chosen by name later: 现金 in the delivery, 基本户 in the receipt.
        d.exec("Insert Into AccountTable (AccountName, AccountBalance) Values ('现金', 5000), ('基本户', 5000)");
        d.exec("Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
               "EnabledFlag) Values ('A1', '螺丝', '个', '', 1, '否', '否', '正常')");
        d.exec("Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 1000)");
        test::openAllMonths(d, 2030);
        addUser();
        login().ExePath = dir.path() + "/";
    }
    void cleanup()
    {
        closeDatabase();
        // The settings file lies in the folder given as ExePath; removed, it cannot carry settings
        // from one test into the next.
        QFile::remove(dir.filePath("kelvojxc.ini"));
    }

    // 帐号余额资料维护, 新增: the opening balance typed key by key, then a
    // click on 确定. A text that is no number (1e300) or has more places
    // than amounts keep is refused by the box, nothing stored; either sign
    // is an opening balance.
    void accountOpeningBalance_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // empty: stored
        QTest::addColumn<QString>("stored");
        QTest::newRow("1e300") << "1e300" << "帐号余额" + kUnread << "";
        QTest::newRow("0.005") << "0.005" << "帐号余额录入有误：最多只可录入2位小数，请您重新录入！" << "";
        // The comma stands before a group of three digits, so it is read as a thousands mark and
        // 1300.50 is stored. In "12,34" two digits follow it and the text is refused.
        QTest::newRow("1,300.5") << "1,300.5" << "" << "1300.50";
        QTest::newRow("-250.75") << "-250.75" << "" << "-250.75";
        // Three digits follow the point, but the last is a zero without value, so this passes
        // where 0.005 is refused.
        QTest::newRow("0.050") << "0.050" << "" << "0.05";
        QTest::newRow("12,34") << "12,34" << "帐号余额" + kUnread << "";
    }
    void accountOpeningBalance()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        test::logInFor(*user, "FrmAccount", FormRights::all(), kToday, dir.path());
        masterdata::TFrmAccount list(nullptr, &t->db());
        // The list is a local variable; if Qt deleted it on close, it would be destroyed a second
        // time at the end of the function.
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        list.show();
        masterdata::TFrmEditAccount ed(&list);
        ed.Tag = 1;
        ed.show();
        ed.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ed));
        ed.Edit1->setText("工行户");
        QVERIFY(qobject_cast<ui::NumberEdit *>(ed.DBEdit1));
        QCOMPARE(ed.DBEdit1->text(), QString("0.00"));
        QTest::mouseClick(ed.DBEdit1, Qt::LeftButton, {}, QPoint(ed.DBEdit1->width() - 4, ed.DBEdit1->height() / 2));
        QTest::keyClick(ed.DBEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ed.DBEdit1, typed);
        // The box takes the keys unchecked, also the "e" of 1e300, and judges the text when the
        // entry ends.
        QCOMPARE(ed.DBEdit1->text(), typed);  // every key kept as typed
        msgs->clear();
        QTest::mouseClick(ed.BitBtn1, Qt::LeftButton);
        QCoreApplication::processEvents();
        // With no row of that name the text is empty, which the refused rows below take as nothing
        // stored.
        const QString balance = value("Select AccountBalance From AccountTable Where AccountName = '工行户'");
        if (message.isEmpty()) {
            QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
            QCOMPARE(QString::number(balance.toDouble(), 'f', 2), stored);
            return;
        }
        picture(&ed, QStringLiteral("account-") + QTest::currentDataTag());
        QCOMPARE(msgs->last(), message);
        // One message: the box refuses, and the save must not add a second one.
        QCOMPARE(msgs->messages.size(), 1);
        QCOMPARE(balance, QString());
        QCOMPARE(ed.DBEdit1->text(), QString("0.00"));  // the value it showed before
        QVERIFY(ed.DBEdit1->hasFocus());
    }

    // 采购入库单: 优惠金额 0.005 and Tab is refused by the box (two places),
    // not rounded to 0.01; the box shows 0.00 again and the save stores 0.
    void purchaseDiscountPlaces()
    {
        test::logInFor(*user, "FrmStockin", FormRights::all(), kToday, dir.path());
        auto w = test::showScreen<purchase::TFrmStockin>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->AddButtonClick();
        test::typeDocumentHeader(*w);
        w->AGrid->clearRows();
        w->AGrid->ensureRows(1);
        w->AGrid->setText(0, 1, "A1");
        w->AGrid->setText(0, 9, "个");
        w->AGrid->setNumber(0, 10, 3);
        w->AGrid->setNumber(0, 11, 0.61);
        w->AGrid->setNumber(0, 12, 100);
        w->AGrid->setNumber(0, 13, 0);
        // Cells set from code do not go through typing, so the amounts are worked out here and
        // passed on to the window by hand: 3 x 0.61 = 1.83.
        w->lines()->recalcAll();
        w->linesChanged(0);
        QLineEdit *free = w->lineEdit("DBNumberEditEh5");
        QVERIFY(qobject_cast<ui::NumberEdit *>(free));
        const QString before = free->text();
        msgs->clear();
        clickAndType(free, "0.005");
        QCOMPARE(msgs->last(), QString("优惠金额录入有误：最多只可录入2位小数，请您重新录入！"));
        QCOMPARE(free->text(), before);
        QVERIFY(free->hasFocus());
        picture(w.get(), "stockin-discount");
        // 0.01 typed is taken as typed.
        clickAndType(free, "0.01");
        QCOMPARE(free->text(), QString("0.01"));
        msgs->clear();
        // saveShown() gives the number of the stored document, or an empty text if the save
        // failed; the reason is then in msgs, which was cleared for this.
        const QString no = test::saveShown(*w);
        QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
        // What is stored is the 0.01 typed second; the refused 0.005 has left no trace.
        QCOMPARE(number("Select StockinFreePrice From StockinMasterTable"), 0.01);
    }

    // 商品拆组: a price typed with a minus sign is refused by the box and by
    // the grid's cell, and by the core in its transaction: nothing stored.
    void billOfMaterialsPrices()
    {
        auto &d = t->db();
        // K1 is marked 是 in ItemInOut where A1 has 否: K1 is the item put together, A1 the part
        // used in it below.
        d.exec("Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
               "EnabledFlag) Values ('K1', '组合柜', '套', '', 1, '否', '是', '正常')");
        test::logInFor(*user, "frmItemInOut", FormRights::all(), kToday, dir.path());
        auto w = std::make_unique<masterdata::TfrmItemInOut>(nullptr, &d);
        w->resize(900, 560);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->OpenByItemNo("K1");
        w->EditButtonClick();
        QDoubleSpinBox *price = w->edt_ItemUnitPrice;
        QTest::mouseClick(price, Qt::LeftButton, {}, QPoint(price->width() - 4, price->height() / 2));
        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
        msgs->clear();
        QTest::keyClicks(price, "-5");
        QTest::keyClick(price, Qt::Key_Tab);
        QCOMPARE(msgs->last(), posting::belowZeroText("商品单价"));
        QCOMPARE(price->value(), 0.0);
        picture(w.get(), "bill-price");
        // A part's price in the grid.
        using W = masterdata::TfrmItemInOut;
        // commitCell() stands in for a typed cell and returns whether the value was taken. The
        // item goes in first, so the row has a part before its price is tried.
        QVERIFY(w->AGrid->commitCell(0, W::ColItemNo, "A1"));
        msgs->clear();
        QVERIFY(!w->AGrid->commitCell(0, W::ColUnitPrice, "-5"));
        QCOMPARE(msgs->last(), posting::belowZeroText("单价"));
        QCOMPARE(w->AGrid->text(0, W::ColUnitPrice), QString("0.00"));
        QVERIFY(w->AGrid->commitCell(0, W::ColUnitPrice, "5"));
        msgs->clear();
        w->SaveButtonClick();
        QVERIFY2(msgs->messages.isEmpty(), qPrintable(msgs->last()));
        QCOMPARE(number("Select ItemInOutMasterUniPrice From ItemInOutMasterTable"), 0.0);

        // The core, whatever a screen sent: refused inside its transaction.
        const QStringList before = test::tablesRows(d, {"ItemInOutMasterTable", "ItemInOutDetailTable"});
        const QVariant seen = d.scalar("Select UserEditFlag From ItemInOutMasterTable");
        // The rest of the bill is filled in properly, so the price is left as the one reason to
        // refuse. The line's amount fits its numbers: 1 x 5 = 5.
        masters::BillOfMaterials bill;
        bill.itemNo = "K1";
        bill.date = "2030-01-15";
        bill.unit = "套";
        bill.unitPrice = -5;
        bill.workDate = "2030-01-15";
        bill.workUser = "T01";
        masters::BillLine line;
        line.itemNo = "A1";
        line.unit = "个";
        line.quantity = 1;
        line.unitPrice = 5;
        line.amount = Money::of(5);
        bill.lines << line;
        // writeBillOfMaterials() is called without the window, so the screen's own checks cannot
        // answer for it. test::refusal() gives the text of the refusal.
        QCOMPARE(test::refusal([&] { masters::writeBillOfMaterials(d, bill, seen); }),
                 posting::belowZeroText("商品单价"));
        // The head price is put right and the line's made negative, so the second refusal must
        // come from the line. Lines are counted from 1 in the message: lines[0] is 第【1】项.
        bill.unitPrice = 5;
        bill.lines[0].unitPrice = -5;
        QCOMPARE(test::refusal([&] { masters::writeBillOfMaterials(d, bill, seen); }),
                 posting::belowZeroText("第【1】项明细的单价"));
        // Compared once after both refusals: a write that had got part of the way in would show
        // here.
        QCOMPARE(test::tablesRows(d, {"ItemInOutMasterTable", "ItemInOutDetailTable"}), before);
    }

    // The item's reference prices are values of goods: a minus sign typed
    // into one is refused by its box; the core refuses it too, whatever a
    // screen sends, and so does a price policy's price. Nothing stored.
    void itemPricesNotBelowZero()
    {
        auto &d = t->db();
        test::logInFor(*user, "FrmItem", FormRights::all(), kToday, dir.path());
        {
            masterdata::TFrmEditItem ed(nullptr, &d);
            ed.Tag = 1;
            ed.show();
            ed.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&ed));
            // The price box is on the second page; a box on a page that is not shown cannot be
            // clicked.
            ed.cxPageControl1->setCurrentIndex(1);
            QLineEdit *in = ed.DBEdit1;
            QVERIFY(qobject_cast<ui::NumberEdit *>(in));
            const QString before = in->text();
            msgs->clear();
            clickAndType(in, "-5");
            QCOMPARE(msgs->last(), posting::belowZeroText("参考进价"));
            QCOMPARE(in->text(), before);
            picture(&ed, "item-price");
        }
        // The row has a good ItemInPrice of 3.0 and a bad ItemOutPrice3 of -0.01, so the message
        // must name the field at fault, 参考售价三. Even one hundredth below zero is refused.
        masters::MasterRowWrite row;
        row.table = "ItemTable";
        row.keyColumn = "ItemNo";
        row.values = {{"ItemNo", "N1"}, {"ItemName", "新品"}, {"ItemUnit", "个"}, {"ItemInPrice", 3.0},
                      {"ItemOutPrice3", -0.01}};
        const QStringList before = test::tablesRows(d, {"ItemTable", "PriceTable"});
        QCOMPARE(test::refusal([&] { masters::writeMasterRow(d, row); }),
                 posting::belowZeroText("参考售价三"));
        test::logInFor(*user, "FrmPrice", FormRights::all(), kToday, dir.path());
        masters::PricePolicy p;
        p.priceType = "售价";
        p.itemNo = "A1";
        p.itemUnit = "个";
        p.qty = 1;
        p.unitPrice = -5;
        p.startDate = "2030-01-15 00:00:00";
        p.workDate = "2030-01-15";
        p.workUser = "T01";
        QCOMPARE(test::refusal([&] { masters::writePricePolicy(d, p, {}, {}); }), posting::belowZeroText("单价"));
        QCOMPARE(test::tablesRows(d, {"ItemTable", "PriceTable"}), before);
    }

    // Every editor whose boxes became the program's number boxes, opened:
    // each number box shown whole, its text inside it.
    void editorsShowTheirNumberBoxes()
    {
        auto &d = t->db();
        test::logInFor(*user, "FrmCustomer", FormRights::all(), kToday, dir.path());
        // QVERIFY inside a lambda returns from the lambda and not from the test, so after a
        // failure the next editors are still opened.
        const auto look = [](QWidget *w, const QString &name) {
            w->show();
            QCoreApplication::processEvents();
            picture(w, name);
            const QList<ui::NumberEdit *> boxes = w->findChildren<ui::NumberEdit *>();
            // An editor in which no number box is found fails, as the loop would otherwise pass
            // without checking one.
            QVERIFY2(!boxes.isEmpty(), qPrintable(name));
            for (ui::NumberEdit *b : boxes) {
                if (!b->isVisibleTo(w))
                    continue;  // on another page
                QVERIFY2(b->height() >= b->fontMetrics().height(), qPrintable(name + " " + b->objectName()));
                QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(),
                         qPrintable(name + " " + b->objectName()));
            }
        };
        {
            masterdata::TFrmEditCustomer ed(nullptr, &d);
            ed.Tag = 1;
            look(&ed, "customer");
        }
        {
            masterdata::TFrmEditUser ed(nullptr, &d);
            ed.Tag = 1;
            look(&ed, "employee");
        }
        {
            masterdata::TfrmEditPrice ed(nullptr, &d);
            ed.Tag = 1;
            look(&ed, "price-policy");
        }
        {
            documents::TFrmSettingsDialog dlg(purchase::setSpeakforKind(), "T01", nullptr, &d);
            look(&dlg, "order-settings");
        }
    }

    // A delivery typed into the 销售出库单 and audited there (a discount,
    // a part received at its audit, or a part received before by a 收款单
    // leave 1.83 open); the 收款单 receives exactly what is open, typed as
    // a clerk types it, at the first 保存.
    void receiptOfTheWholeOpenAmount_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("free");      // 优惠金额 of the delivery
        QTest::addColumn<QString>("paid");      // 收款金额 received at its audit
        QTest::addColumn<QString>("before");    // received by an earlier 收款单
        QTest::addColumn<bool>("inCell");       // typed into 本次收款 rather than 收款金额
        QTest::addColumn<int>("places");        // of prices and amounts
        // Each case is made twice, typed into the cell and typed into the amount box, which gives
        // 14 rows.
        for (const bool cell : {false, true}) {
            const char *w = cell ? "cell" : "amount";
            // The cases reach 1.83 in different ways: 3 x 0.61, 2.00 - 0.17 and 3 x 0.70 - 0.27 =
            // 2.10 - 0.27. Fractions such as 0.61 and 0.17 have no exact binary form, so an open
            // amount worked out in double could miss 1.83 by its last digit.
            QTest::addRow("3 x 0.61 %s", w) << 3.0 << 0.61 << "" << "" << "" << cell << 2;
            QTest::addRow("2.00 less 0.17 off %s", w) << 2.0 << 1.0 << "0.17" << "" << "" << cell << 2;
            QTest::addRow("2.00 less 0.17 at audit %s", w) << 2.0 << 1.0 << "" << "0.17" << "" << cell << 2;
            QTest::addRow("2.00 less 0.17 before %s", w) << 2.0 << 1.0 << "" << "" << "0.17" << cell << 2;
            QTest::addRow("3 x 0.7 less 0.27 before %s", w) << 3.0 << 0.7 << "" << "" << "0.27" << cell << 2;
            QTest::addRow("3 x 0.61 at four places %s", w) << 3.0 << 0.61 << "" << "" << "" << cell << 4;
            QTest::addRow("2.00 less 0.17 before at three places %s", w) << 2.0 << 1.0 << "" << "" << "0.17" << cell << 3;
        }
    }
    // The test runs through two windows. The delivery is saved and audited in the inner block,
    // whose window is gone before the receipt window opens, so the receipt has to take the open
    // amount from the database.
    void receiptOfTheWholeOpenAmount()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, free);
        QFETCH(QString, paid);
        QFETCH(QString, before);
        QFETCH(bool, inCell);
        QFETCH(int, places);
        const test::Decimals decimals{2, places, places, places};
        {
            test::logInFor(*user, "FrmSales", FormRights::all(), kToday, dir.path(), decimals);
            auto w = test::showScreen<sales::TFrmSales>();
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            w->AddButtonClick();
            test::typeDocumentHeader(*w);
            // findChild() tells upper from lower case, so both spellings are tried; one that is
            // not there gives null and is passed over.
            for (const char *name : {"Combobox3", "ComboBox3"})
                if (auto *c = w->findChild<QComboBox *>(name))
                    c->setCurrentIndex(c->findText("现金"));
            w->AGrid->clearRows();
            w->AGrid->ensureRows(1);
            w->AGrid->setText(0, 1, "A1");
            w->AGrid->setText(0, 9, "个");
            w->AGrid->setNumber(0, 10, quantity);
            w->AGrid->setNumber(0, 11, price);
            w->AGrid->setNumber(0, 12, 100);
            w->AGrid->setNumber(0, 13, 0);
            w->lines()->recalcAll();
            w->linesChanged(0);
            // The discount is typed after the lines are worked out, so a total already stands for
            // it to be taken from: 2.00 less 0.17 leaves 1.83.
            if (!free.isEmpty())
                clickAndType(w->lineEdit("DBNumberEditEh5"), free);
            if (!paid.isEmpty()) {
                w->checkBox("CheckBox1")->setChecked(true);
                clickAndType(w->lineEdit("DBNumberEditEh3"), paid);
            }
            const QString sale = test::saveShown(*w);
            QVERIFY2(!sale.isEmpty(), qPrintable(msgs->last()));
            w->CheckButtonClick();
            // The receipt below settles an audited delivery, so a failed audit stops the test here
            // and not later with a less clear message.
            QCOMPARE(value("Select SalesStatus From SalesMasterTable"), QString("已审核"));
        }
        test::logInFor(*user, "FrmAccept", FormRights::all(), kToday, dir.path(), decimals);
        auto w = test::showScreen<finance::TFrmAccept>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Makes one whole receipt and returns what saveShown() gives, so an empty text means it
        // was not stored. It is called twice when a row has an earlier receipt.
        const auto receive = [&](const QString &typed, bool cell) {
            w->AddButtonClick();
            typeLookup(w->DBEditEh2, "P1");
            typeLookup(w->DBEditEh1, "E01");
            w->ComboBox3->setCurrentIndex(w->ComboBox3->findText("基本户"));
            const int col = w->lineColumn(LineRole::Amount);
            // Also in the amount rows the cell is typed when it shows another text, so that line
            // and head agree. An earlier receipt of "0.17" against a cell showing 2.00 goes this
            // way.
            if (cell || typed != w->AGrid->text(0, col)) {
                // F2 on the cell, its text replaced, Tab.
                w->AGrid->setFocus();
                w->AGrid->moveToCell(0, col);
                QTest::keyClick(w->AGrid, Qt::Key_F2);
                auto *editor = w->AGrid->findChild<QLineEdit *>("LineGridEdit");
                if (!editor)
                    return QString("no editor");
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, typed);
                QTest::keyClick(editor, Qt::Key_Tab);
            }
            clickAndType(w->lineEdit("DBNumberEditEh2"), typed);
            msgs->clear();
            return test::saveShown(*w);
        };
        // A first receipt of 0.17 on 2.00, or 0.27 on 2.10, leaves the 1.83 that the second one
        // takes.
        if (!before.isEmpty()) {
            const QString first = receive(before, inCell);
            QVERIFY2(!first.isEmpty(), qPrintable(msgs->last()));
        }
        const QString no = receive("1.83", inCell);
        QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
        // QCOMPARE on doubles gives no tolerance around 0, so a leftover in the last binary digit
        // would fail here.
        QCOMPARE(number("Select CustomerAcceptNoPrice From CustomerAcceptTable"), 0.0);
    }
};

KELVO_TEST_MAIN(TstTypedNumbers)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_typednumbers.moc"
