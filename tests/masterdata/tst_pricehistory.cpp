// KELVO_DB_TEST
// The price history window: every partner or the document's own, newest
// first, the choice remembered, refresh switching lists, window and grid
// settings kept.

#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "entry/frmpricehostory.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "fixtures.h"
#include "testdb.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::entry;

namespace {

// Runs exec() and acts on the dialog once it is shown; a check that fails
// inside leaves the dialog open, so it is closed then.
template <typename Fn>
int execWith(QDialog &dlg, Fn fn)
{
    QTimer::singleShot(0, &dlg, [&] {
        fn();
        if (dlg.isVisible())
            dlg.reject();
    });
    return dlg.exec();
}

// Document numbers and lines of the grid, top to bottom.
QStringList lines(ui::DataGrid *g)
{
    // One text for each row, such as "CR24030001/2 甲公司 13": document, line number, partner and
    // price. Comparing the lists checks order and content together.
    QStringList out;
    for (int i = 0; i < g->rowCount(); ++i)
        out << g->value(i, "AppNo").toString() + "/" + g->value(i, "Itm").toString() + " " +
                   g->value(i, "CustomerName").toString() + " " + g->value(i, "UnitPrice").toString();
    return out;
}

const QStringList kAll{"CR24030001/2 甲公司 13", "CR24030001/1 甲公司 12", "CR24020001/1 乙公司 11",
                       "CR24010001/1 甲公司 10"};
// The same list without CR24020001, the one receipt of partner P2.
const QStringList kOwn{"CR24030001/2 甲公司 13", "CR24030001/1 甲公司 12", "CR24010001/1 甲公司 10"};

}  // namespace

class TstPriceHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        t = std::make_unique<test::TestDatabase>();
        t->installAsAppDb();
        user = std::make_unique<test::TestUser>(t->db(), QStringLiteral("U1"));
        user->logIn();
        login().ExePath = dir.path() + "/";
        auto &d = t->db();
        test::seedExec(d, "INSERT INTO CustomerTable (CustomerNo, CustomerName) VALUES ('P1','甲公司'), ('P2','乙公司')");
        test::seedExec(d, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit) VALUES ('I1','螺丝','个'), ('I2','螺母','个')");
        test::seedExec(d, "INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinCustomerNo) VALUES "
               "('CR24010001','2024-01-10','P1'), ('CR24020001','2024-02-10','P2'), ('CR24030001','2024-03-10','P1')");
        // Each row of I1 has its own price, so a price identifies a row. The amounts fit the other
        // columns: 4 x 13 at 95 percent plus 17 percent tax gives 57.798, stored as 57.80.
        test::seedExec(d, "INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, Discount, "
               "Rate, ItemPrice) VALUES ('CR24010001',1,'I1','个',1,10,100,17,11.7), "
               "('CR24020001',1,'I1','个',2,11,100,17,25.74), ('CR24030001',1,'I1','个',3,12,100,17,42.12), "
               "('CR24030001',2,'I1','个',4,13,95,17,57.80), ('CR24030001',3,'I2','个',5,14,100,17,81.9)");
        // Sales orders, to show the same window on another kind.
        test::seedExec(d, "INSERT INTO SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, SalesSpeakforCustomerNo) "
               "VALUES ('SD24010001','2024-01-10','P2')");
        // The quantity and amount columns have other names here than in the receipts. The grid
        // still offers them as Quantity and Price, 6 and 6 x 20 = 120, which
        // otherKindsAndNoPartner() checks.
        test::seedExec(d, "INSERT INTO SalesSpeakforDetailTable (SalesSpeakforNo, Itm, ItemNo, ItemUnit, SalesSpeakforQuantity, "
               "ItemUnitPrice, SalesSpeakforPrice) VALUES ('SD24010001',1,'I1','个',6,20,120)");
    }
    void cleanupTestCase()
    {
        // The user was built on the database of t, so he has to go first.
        user.reset();
        t.reset();
    }

    void listsChoiceAndRefresh()
    {
        const DocumentDescription &receipt = *documentDescription("FrmStockin");
        {
            TfrmPriceHostory dlg(receipt, "I1", "螺丝", "P1");
            execWith(dlg, [&] {
                QCOMPARE(dlg.objectName(), QStringLiteral("frmPriceHostory"));
                QCOMPARE(dlg.windowTitle(), QStringLiteral("历史单价"));
                QCOMPARE(dlg.Label1->text(), QStringLiteral("商品编号：I1"));
                QCOMPARE(dlg.Label2->text(), QStringLiteral("商品名称：螺丝"));
                QCOMPARE(dlg.BitBtn1->text(), QStringLiteral("刷新[F2]"));
                QCOMPARE(dlg.BitBtn2->text(), QStringLiteral("取消"));
                QCOMPARE(dlg.BitBtn3->text(), QStringLiteral("表格设置"));
                QCOMPARE(dlg.CheckBox1->text(), QStringLiteral("显示所有单位"));
                // No setting yet: every partner.
                QVERIFY(dlg.CheckBox1->isChecked());
                QCOMPARE(lines(dlg.DBGridEh1), kAll);
                // The user's columns, captions from the field dictionary.
                const int price = dlg.DBGridEh1->columnIndex("UnitPrice");
                // Guards the lines below, which use the index to read the title and to set the
                // width.
                QVERIFY(price >= 0);
                QCOMPARE(dlg.DBGridEh1->column(price).title, QStringLiteral("单价"));
                dlg.resize(900, 420);
                // Drawing the window into a picture makes it paint once, and the file lands in the
                // temporary folder.
                QVERIFY(dlg.grab().save(dir.filePath("pricehistory.png")));
                // Clearing the box alone runs nothing; F2 does.
                dlg.CheckBox1->setChecked(false);
                // The list still shows both partners: the box is read when the list is refreshed.
                QCOMPARE(lines(dlg.DBGridEh1), kAll);
                QTest::keyClick(&dlg, Qt::Key_F2);
                QCOMPARE(lines(dlg.DBGridEh1), kOwn);
                dlg.move(123, 77);
                // An unusual width, so that 155 in the next window can come from the stored
                // setting alone.
                dlg.DBGridEh1->setColumnWidth(price, 155);
                // Cancel closes the window and yet the choice, the position and the width are
                // kept, as the checks after the block show.
                dlg.BitBtn2->click();
            });
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        // Opened after the window has closed, so it reads what closing wrote.
        const IniFile ini(login().ExePath);
        // The default is the opposite of the expected value, so a missing key would fail the
        // check. The same trick is used at the end of this function.
        QCOMPARE(ini.readBool("frmPriceHostory", "ShowAllCustomer", true), false);
        QVERIFY(ini.hasKey("frmPriceHostory", "Top"));
        {
            // The choice is remembered; 刷新 with the box ticked lists all again.
            TfrmPriceHostory dlg(receipt, "I1", "螺丝", "P1");
            execWith(dlg, [&] {
                QVERIFY(!dlg.CheckBox1->isChecked());
                // The stored choice already applies to the first list, without a refresh.
                QCOMPARE(lines(dlg.DBGridEh1), kOwn);
                QCOMPARE(dlg.DBGridEh1->column(dlg.DBGridEh1->columnIndex("UnitPrice")).width, 155);
                dlg.CheckBox1->setChecked(true);
                // The button does the same as F2 in the first window.
                dlg.BitBtn1->click();
                QCOMPARE(lines(dlg.DBGridEh1), kAll);
                // Leaving with Escape has to store the choice as Cancel does.
                QTest::keyClick(&dlg, Qt::Key_Escape);
            });
        }
        QCOMPARE(IniFile(login().ExePath).readBool("frmPriceHostory", "ShowAllCustomer", false), true);
    }

    void otherKindsAndNoPartner()
    {
        // Set here and not left to the previous function, which ended with the box ticked. With it
        // ticked the missing partner would not matter.
        IniFile(login().ExePath).writeBool("frmPriceHostory", "ShowAllCustomer", false);
        {
            // A document without a partner yet: the own-partner list is empty.
            TfrmPriceHostory dlg(*documentDescription("FrmStockin"), "I1", "螺丝", QString());
            execWith(dlg, [&] {
                // A missing partner must not be read as no limit, which would list the receipts of
                // both partners.
                QCOMPARE(dlg.DBGridEh1->rowCount(), 0);
                dlg.reject();
            });
        }
        {
            TfrmPriceHostory dlg(*documentDescription("FrmSalesSpeakfor"), "I1", "螺丝", "P2");
            execWith(dlg, [&] {
                QCOMPARE(lines(dlg.DBGridEh1), QStringList{"SD24010001/1 乙公司 20"});
                QCOMPARE(dlg.DBGridEh1->value(0, "Quantity").toDouble(), 6.0);
                QCOMPARE(dlg.DBGridEh1->value(0, "Price").toDouble(), 120.0);
                dlg.reject();
            });
        }
    }

    void failureKeepsTheWindowClosed()
    {
        // A copy, so that the wrong view name does not reach the shared description that other
        // tests use.
        DocumentDescription broken = *documentDescription("FrmStockin");
        broken.lineView = "NoSuchView";
        ui::MessageRecorder rec;
        TfrmPriceHostory dlg(broken, "I1", "螺丝", "P1");
        bool shown = false;
        QTimer::singleShot(0, &dlg, [&] {
            // If exec() returns without opening the window, this call does not run before the
            // check and shown stays false. If the window does open, shown becomes true and
            // reject() keeps the test from hanging.
            shown = dlg.isVisible();
            dlg.reject();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(!shown);
        // Exactly one message: the failure is reported once, and as an error.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
    }

private:
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;  // stores his own column widths
    QTemporaryDir dir;
};

KELVO_TEST_MAIN(TstPriceHistory)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_pricehistory.moc"
