// KELVO_DB_TEST
// Purchase-order lines from sales-order lines (选单 of the order) and by
// item type (依商品类别转入): the price proposal of each source, tax
// included and excluded, select against append, the first free row, the
// user's row count and prepayment, and the conversion's item set and units.
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentlines.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "purchase/frmselectdeptspeakfor.h"
#include "purchase/frmselectsalesspeakfor1.h"
#include "purchase/frmspeakfor.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::purchase;

namespace {

const QDate kToday(2026, 6, 10);

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "T01"};
    QTemporaryDir dir;
    ui::MessageRecorder msgs;
    std::unique_ptr<TFrmSpeakfor> w;

    Fixture()
    {
        t.installAsAppDb();
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag, CustomerTax) Values "
                "('GY01', '华东五金', '厂商', '正常', 0), ('KH01', '零售客户', '客户', '正常', 0)");
        test::seedExec(db, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values "
                "('T1', '五金', ''), ('T2', '螺丝', 'T1'), ('T3', '木材', '')");
        test::seedExec(db, "Insert Into ItemTable (ItemTypeNo, ItemNo, ItemName, ItemUnit, ItemUnit1, ItemStockinUnit, "
                "ItemInPrice, EnabledFlag) Values "
                "('T1', 'A', '螺丝', '个', '盒', '主单位', 8, '正常'), ('T2', 'B', '螺母', '个', '箱', '辅单位', 5, '正常'), "
                "('T2', 'C', '旧件', '个', '', '主单位', 1, '停用'), ('T3', 'D', '木板', '块', '', '主单位', 9, '正常')");
        // The latest purchase of A from GY01, and a price policy for A.
        test::seedExec(db, "Insert Into StockinMasterTable (StockinNo, StockinDate, StockinCustomerNo) Values "
                "('R1', '2026-05-01', 'GY01'), ('R2', '2026-06-01', 'GY01')");
        test::seedExec(db, "Insert Into StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice) Values "
                "('R1', 1, 'A', '个', 1, 7), ('R2', 1, 'A', '个', 1, 7.5), ('R2', 2, 'B', '箱', 1, 4)");
        test::seedExec(db, "Insert Into PriceTable (ObjectNo, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, StartDate) Values "
                "('GY01', '进价', 'A', '个', 0, 6, '2026-01-01')");
        // Sales orders of any status; SO1 at the business date.
        test::seedExec(db, "Insert Into SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCheckStatus, "
                "SalesSpeakforCustomerNo, SalesSpeakforNote) Values "
                "('SO1', '2026-06-10', '未审核', 'KH01', '客户急单'), ('SO2', '2026-05-20', '已终止', 'KH01', '第二单')");
        test::seedExec(db, "Insert Into SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, SalesSpeakforQuantity, "
                "ItemUnitPrice, Discount, Rate, SalesSpeakforSalesQuantity) Values "
                "('SO1', 1, 'A', '个', 10, 50, 90, 17, 0), ('SO1', 2, 'B', '箱', 4, 30, 90, 17, 4), "
                "('SO2', 1, 'D', '块', 2, 70, 100, 17, 0)");
    }

    TFrmSpeakfor &open(bool priceRule = false, bool latest = false, bool taxIncluded = false)
    {
        user.grant("FrmSpeakfor").logIn(kToday);
        LoginState &l = login();
        l.ExePath = dir.path() + "/";
        l.QuantityDecimals = l.UnitPriceDecimals = l.PriceDecimals = l.TotalPriceDecimals = 2;
        l.StockinTax = taxIncluded;
        l.StockinTaxRate = 13;
        l.StockinUnitPrice = priceRule;
        l.StockinUnitPrice2 = latest;
        w = std::make_unique<TFrmSpeakfor>();
        w->resize(1100, 680);
        w->show();
        w->AddButtonClick();
        return *w;
    }
    void supplier(const QString &no)
    {
        w->DBEditEh1->setText(no);
        w->DBEditEh1->leave();
    }
    // Picks the ticked lines of a sales order through the picker.
    void pick(const QString &salesNo, const QList<int> &ticks, bool append)
    {
        TFrmSelectSalesSpeakfor1 p(w.get(), &db);
        p.setApply([this](const documents::SourcePick &pick) {
            return applySalesLines(*w, pick, PurchasePriceOptions::fromLogin(login()));
        });
        p.show();
        p.checkBox("chk_DD")->setChecked(false);
        p.query();
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            if (p.DBGridEh1->value(r, "SalesSpeakforNo").toString() == salesNo)
                p.DBGridEh1->setCurrentRow(r);
        for (int i : ticks)
            p.setTicked(i, true);
        append ? p.appendLines() : p.selectLines();
    }
    // Row as "item|unit|qty|price|disc|rate|tax|amount".
    QString line(int row)
    {
        QStringList c;
        for (int col : {1, 9, 10, 11, 12, 13, 14, 15})
            c << w->AGrid->text(row, col);
        return c.join('|');
    }
};

}  // namespace

class TestSelectSalesSpeakfor : public QObject {
    Q_OBJECT
private slots:
    // Every sales order is offered, whatever its status; all its lines too.
    void offersEveryStatus()
    {
        Fixture f;
        f.open();
        TFrmSelectSalesSpeakfor1 p(f.w.get(), &f.db);
        p.show();
        QCOMPARE(p.DBGridEh1->rowCount(), 1);  // the business date's: SO1 (unaudited)
        QCOMPARE(p.lineCount(), 2);            // B fully delivered is still offered
        p.checkBox("chk_DD")->setChecked(false);
        p.query();
        QCOMPARE(p.DBGridEh1->rowCount(), 2);  // SO2 terminated as well
        QCOMPARE(p.windowTitle(), QString("销售订单选择"));
    }

    void priceSources_data()
    {
        QTest::addColumn<bool>("priceRule");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<bool>("taxIncluded");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("expected");
        QTest::newRow("item price, tax added") << false << false << false << "" << "A|个|10.00|8.00|100.00|13.00|10.40|90.40";
        QTest::newRow("item price, tax included") << false << false << true << "" << "A|个|10.00|8.00|100.00|13.00|9.20|80.00";
        QTest::newRow("latest purchase") << false << true << false << "GY01" << "A|个|10.00|7.50|100.00|13.00|9.75|84.75";
        QTest::newRow("latest purchase, no supplier") << false << true << false << "" << "A|个|10.00|0.00|100.00|13.00|0.00|0.00";
        QTest::newRow("price rule") << true << false << false << "GY01" << "A|个|10.00|6.00|100.00|13.00|7.80|67.80";
        QTest::newRow("price rule, none") << true << false << false << "" << "A|个|10.00|0.00|100.00|13.00|0.00|0.00";
    }
    // Each source of the price proposal; the sales price, discount and rate are not used.
    void priceSources()
    {
        QFETCH(bool, priceRule);
        QFETCH(bool, latest);
        QFETCH(bool, taxIncluded);
        QFETCH(QString, supplier);
        QFETCH(QString, expected);
        Fixture f;
        f.open(priceRule, latest, taxIncluded);
        if (!supplier.isEmpty())
            f.supplier(supplier);
        f.pick("SO1", {0}, false);
        QCOMPARE(f.line(0), expected);
        QCOMPARE(f.w->AGrid->text(0, 16), QString("2026-06-10"));
        QCOMPARE(f.w->Edit2->text(), QString("SO1"));
        QCOMPARE(f.w->Edit4->text(), QString("客户急单"));
    }

    // Select replaces lines, note and related number; append fills from the
    // first free row, joins the numbers and leaves the note.
    void selectAndAppend()
    {
        Fixture f;
        f.open();
        f.w->Edit4->setText("旧备注");
        f.w->AGrid->ensureRows(3);
        f.w->AGrid->setText(0, 1, "X");
        f.pick("SO1", {0, 1}, false);
        QCOMPARE(f.w->AGrid->rowCount(), 2);
        QCOMPARE(f.line(0).section('|', 0, 2), QString("A|个|10.00"));
        QCOMPARE(f.line(1).section('|', 0, 2), QString("B|箱|4.00"));
        QCOMPARE(f.w->Edit4->text(), QString("客户急单"));
        QCOMPARE(f.w->DBNumberEditEh1->text(), QString());  // 个 and 箱 do not add up

        f.w->Edit4->setText("改过的备注");
        f.w->AGrid->ensureRows(4);  // empty rows after the lines: the first is used
        f.pick("SO2", {0}, true);
        QCOMPARE(f.w->Edit2->text(), QString("SO1,SO2"));
        QCOMPARE(f.w->Edit4->text(), QString("改过的备注"));
        QCOMPARE(f.w->AGrid->rowCount(), 3);
        QCOMPARE(f.line(2).section('|', 0, 3), QString("D|块|2.00|9.00"));
        QCOMPARE(f.w->DBNumberEditEh1->text(), QString());  // 个, 箱 and 块
    }

    // The user's row count pads the grid; AutoPayment sets the prepayment.
    void rowCountAndPrepayment()
    {
        Fixture f;
        test::seedExec(f.db, "Insert Into SpeakforSetTable (UserNo, AutoPayment, AutoPaymentRate, DefaultDiscount, DefaultRowCount) "
                  "Values ('T01', 1, 30, 90, 5)");
        f.open();
        f.pick("SO1", {0}, false);
        QCOMPARE(f.w->AGrid->rowCount(), 5);
        QCOMPARE(f.line(0), QString("A|个|10.00|8.00|90.00|13.00|9.36|81.36"));
        QCOMPARE(f.w->number("DBNumberEditEh2"), 81.36);
        QCOMPARE(f.w->number("DBNumberEditEh4"), 24.41);
    }

    void refusals()
    {
        Fixture f;
        f.open();
        TFrmSelectSalesSpeakfor1 p(f.w.get(), &f.db);
        p.setApply([&](const documents::SourcePick &pick) { return applySalesLines(*f.w, pick, {}); });
        p.show();
        p.selectLines();
        QCOMPARE(f.msgs.last(), QString("没有选择销售订单明细，您无法进行选择作业。"));
        p.checkBox("chk_SalesSpeakforNo")->setChecked(true);
        qobject_cast<QLineEdit *>(p.editor("edt_SalesSpeakforNo"))->setText("%");
        p.query();
        p.selectLines();
        QCOMPARE(f.msgs.last(), QString("没有可供选择的销售订单，无法进行选择作业。"));
    }

    // The conversion: sub-types in, disabled items and other types out, the
    // purchase unit, no quantity, totals refreshed at once.
    void conversion()
    {
        Fixture f;
        f.open(false, true);
        f.supplier("GY01");
        f.pick("SO1", {0}, false);
        QVERIFY(f.w->number("DBNumberEditEh2") > 0);
        QVERIFY(convertItemType(*f.w, "T1", PurchasePriceOptions::fromLogin(login())));
        QCOMPARE(f.line(0), QString("A|个||7.50|100.00|13.00|0.00|0.00"));
        QCOMPARE(f.line(1), QString("B|箱||4.00|100.00|13.00|0.00|0.00"));
        QCOMPARE(f.w->AGrid->rowCount(), 3);  // the empty row after the last item stays
        QVERIFY(f.w->AGrid->text(2, 1).isEmpty());
        QCOMPARE(f.w->number("DBNumberEditEh2"), 0.0);
        QCOMPARE(f.w->number("DBNumberEditEh1"), 0.0);

        // A type without active items changes nothing.
        test::seedExec(f.db, "Insert Into ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) Values ('T9', '空', '')");
        QVERIFY(!convertItemType(*f.w, "T9", PurchasePriceOptions::fromLogin(login())));
        QCOMPARE(f.msgs.last(), QString("没有可供导入的商品资料！"));
        QCOMPARE(f.line(0).section('|', 0, 0), QString("A"));
    }

    void conversionPrices_data()
    {
        QTest::addColumn<bool>("priceRule");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("expected");  // prices of A and B
        QTest::newRow("item price") << false << false << "GY01" << "8.00,5.00";
        QTest::newRow("latest purchase") << false << true << "GY01" << "7.50,4.00";
        QTest::newRow("latest purchase, no supplier") << false << true << "" << "0.00,0.00";
        QTest::newRow("price rule") << true << false << "GY01" << "6.00,3.50";
        // Asked for an empty supplier, as the per-item proposal is.
        QTest::newRow("price rule, no supplier") << true << false << "" << "0.00,3.50";
    }
    // Each price source of the conversion, read for all items at once, gives
    // what the per-item proposal gives.
    void conversionPrices()
    {
        QFETCH(bool, priceRule);
        QFETCH(bool, latest);
        QFETCH(QString, supplier);
        QFETCH(QString, expected);
        Fixture f;
        // B: a policy for the supplier's grade before one for everybody; a
        // later policy for everybody with a larger break not reached at 0.
        test::seedExec(f.db, "Update CustomerTable Set CustomerGrade = 'G1' Where CustomerNo = 'GY01'");
        test::seedExec(f.db, "Insert Into PriceTable (ObjectNo, CustomerGrade, PriceType, ItemNo, ItemUnit, Qty, UnitPrice, "
                  "StartDate) Values ('', '', '进价', 'B', '箱', 0, 3, '2026-01-01'), "
                  "('', 'G1', '进价', 'B', '箱', 0, 3.5, '2026-01-01'), ('', '', '进价', 'B', '箱', 5, 2, '2026-02-01'), "
                  "('', '', '售价', 'B', '箱', 0, 9, '2026-03-01')");
        f.open(priceRule, latest);
        if (!supplier.isEmpty())
            f.supplier(supplier);
        QVERIFY(convertItemType(*f.w, "T1", PurchasePriceOptions::fromLogin(login())));
        QCOMPARE(f.w->AGrid->text(0, 11) + "," + f.w->AGrid->text(1, 11), expected);
        for (int row : {0, 1})
            QCOMPARE(f.w->AGrid->number(row, 11).value_or(-1),
                     GetPurchaseUnitPrice(f.db, supplier, f.w->AGrid->text(row, 1), f.w->AGrid->text(row, 9), 0,
                                          kToday, PurchasePriceOptions::fromLogin(login())));
    }

    // The dialog: an unknown typed type is emptied and OK refuses; a known one is handed back.
    void conversionDialog()
    {
        Fixture f;
        f.open();
        TfrmSelectDeptSpeakfor dlg(f.w.get(), &f.db);
        dlg.show();
        dlg.edt_Dept->setText("ZZ");
        dlg.edt_Dept->leave();
        QCOMPARE(dlg.edt_Dept->text(), QString());
        dlg.BitBtn1->click();
        QCOMPARE(f.msgs.last(), QString("商品类别不可为空，请重新录入！"));
        QVERIFY(dlg.result() != QDialog::Accepted);
        dlg.edt_Dept->setText("T2");
        dlg.edt_Dept->leave();
        QCOMPARE(dlg.edt_Dept->text(), QString("螺丝"));
        dlg.BitBtn1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ItemTypeNo, QString("T2"));
    }
};

KELVO_TEST_MAIN(TestSelectSalesSpeakfor)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_selectsalesspeakfor.moc"
