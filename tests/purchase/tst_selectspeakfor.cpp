// KELVO_DB_TEST
// The purchase-order line picker: which orders and lines it offers, ticks
// that belong to the order shown, typed quantities, and what select hands
// to the receipt.
#include "platform/session.h"
#include "core/rowversion.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "purchase/frmselectspeakfor.h"
#include "testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::purchase;

namespace {

// Runs the order picker against a test database filled with just the orders a case needs. Each
// test builds a Fixture, which logs a user in at a fixed business date and seeds two suppliers and
// three items, then adds orders through order(). The picker is driven through its check boxes,
// grids and selectLines(), and sources() and lines() flatten its two grids into string lists for
// comparison.
class Fixture {
public:
    // Declaration order matters: db is bound to t.db() and user is built from db, so t has to come
    // first. Destruction runs in reverse, so the database outlives the user.
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};

    Fixture()
    {
        t.installAsAppDb();
        // This is the business date that the orders dated 2026-06-10 are meant to match.
        user.logIn(QDate(2026, 6, 10));
        login().ExePath = t.folder() + "/";  // the window keeps its place there
        for (const char *s : {"S1", "S2"})
            test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
                    "VALUES (:n, :n, '厂商', '正常')",
                    {{"n", s}});
        for (const char *i : {"A", "B", "C"})
            test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, EnabledFlag) VALUES (:n, :n, '个', '正常')",
                    {{"n", i}});
    }
    // An order with lines (item, ordered, received).
    void order(const QString &no, const QString &supplier, const QString &date, const QString &status,
               const QList<std::tuple<QString, double, double>> &lines, const QString &otherNo = {})
    {
        test::seedExec(db, "INSERT INTO SpeakforMasterTable (SpeakforNo, SpeakforDate, SpeakforCheckStatus, SpeakforCustomerNo, "
                "SpeakforOtherNo, SpeakforNote) VALUES (:n, :d, :s, :c, :o, '')",
                {{"n", no}, {"d", date}, {"s", status}, {"c", supplier}, {"o", otherNo}});
        int i = 0;
        for (const auto &[item, q, r] : lines) {
            ++i;
            // Itm counts from 1 and EstItm is stored as Itm + 10, so the first line has 1 and 11
            // and a check can tell which of the two was handed over.
            test::seedExec(db, "INSERT INTO SpeakforDetailTable (SpeakforNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
                    "Discount, Rate, SpeakforStockinQuantity, EstItm) VALUES (:n, :i, :it, '个', :q, 10, 100, 17, :r, :e)",
                    {{"n", no}, {"i", i}, {"it", item}, {"q", q}, {"r", r}, {"e", i + 10}});
        }
    }
    // Keeps the grid's row order, so a comparison checks the sorting as well as the content.
    static QStringList sources(TFrmSelectSpeakfor &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            out << p.DBGridEh1->value(r, "SpeakforNo").toString();
        return out;
    }
    // Gives "item|open quantity" per row. QString::number drops trailing zeros, so an open
    // quantity of 6 reads "A|6".
    static QStringList lines(TFrmSelectSpeakfor &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh2->rowCount(); ++r)
            out << p.DBGridEh2->value(r, "ItemNo").toString() + "|" +
                       QString::number(p.DBGridEh2->value(r, "NOStockinQuantity").toDouble());
        return out;
    }
};

}  // namespace

// QtTest runs each private slot as a test of its own. A failed QCOMPARE or QVERIFY leaves the slot
// at once, so later steps can rely on the earlier ones.
class TestSelectSpeakfor : public QObject {
    Q_OBJECT
private slots:
    // Without a supplier: the business date's audited orders with something
    // open; with one: all of its orders with something open.
    void whatIsOffered()
    {
        Fixture f;
        // A has 10 - 4 = 6 open and B has 5 - 5 = 0, so the order is offered but its second line
        // is not.
        f.order("CD1", "S1", "2026-06-10", "已审核", {{"A", 10, 4}, {"B", 5, 5}});
        f.order("CD2", "S1", "2026-05-01", "已审核", {{"C", 3, 0}});
        f.order("CD3", "S2", "2026-06-10", "已审核", {{"A", 2, 2}});  // all received
        // This order and the next have the business date and an open quantity, so only their
        // status keeps them out.
        f.order("CD4", "S2", "2026-06-10", "未审核", {{"A", 2, 0}});
        f.order("CD5", "S2", "2026-06-10", "已终止", {{"A", 2, 0}});
        {
            TFrmSelectSpeakfor p(QString(), nullptr, &f.db);
            p.show();
            QCOMPARE(Fixture::sources(p), QStringList({"CD1"}));
            // Only the line with something left, offered with what is left.
            QCOMPARE(Fixture::lines(p), QStringList({"A|6"}));
            QCOMPARE(p.dxStatusBar1->currentMessage(), QString("共有1条记录。"));
        }
        {
            // Naming a supplier lifts the date limit: CD2 from May now appears beside CD1.
            TFrmSelectSpeakfor p("S1", nullptr, &f.db);
            p.show();
            QCOMPARE(Fixture::sources(p), QStringList({"CD1", "CD2"}));
            QCOMPARE(p.partnerBox()->Hint(), QString("S1"));
            QVERIFY(p.checkBox("chk_SpeakforCustomerNo")->isChecked());
        }
    }

    // Conditions are bound: '%' and '_' match themselves.
    void conditions()
    {
        Fixture f;
        // The two numbers differ only in the middle character. As a wildcard, the typed "%1" would
        // match both; taken literally it is contained in "P%1" alone.
        f.order("CD1", "S1", "2026-06-10", "已审核", {{"A", 1, 0}}, "P%1");
        f.order("CD2", "S1", "2026-06-10", "已审核", {{"A", 1, 0}}, "PX1");
        TFrmSelectSpeakfor p(QString(), nullptr, &f.db);
        p.show();
        p.checkBox("chk_SpeakforOtherNo")->setChecked(true);
        qobject_cast<QLineEdit *>(p.editor("edt_SpeakforOtherNo"))->setText("%1");
        p.query();
        QCOMPARE(Fixture::sources(p), QStringList({"CD1"}));
        p.checkBox("chk_SpeakforOtherNo")->setChecked(false);
        p.checkBox("chk_DD")->setChecked(true);
        p.query();
        QCOMPARE(Fixture::sources(p), QStringList({"CD1", "CD2"}));
    }

    // Ticks belong to the order shown; select hands over the ticked lines
    // with what the user typed, and the order's row version.
    void ticksAndSelect()
    {
        Fixture f;
        f.order("CD1", "S1", "2026-06-10", "已审核", {{"A", 10, 4}, {"B", 5, 0}, {"C", 2, 0}});
        f.order("CD2", "S1", "2026-06-10", "已审核", {{"C", 3, 0}});
        TFrmSelectSpeakfor p(QString(), nullptr, &f.db);
        documents::SourcePick got;
        // Takes the receipt's place: it keeps the pick for the checks below and returns true,
        // after which the dialog ends as accepted.
        p.setApply([&](const documents::SourcePick &pick) {
            got = pick;
            return true;
        });
        p.show();
        ui::MessageRecorder rec;
        p.selectLines();
        QCOMPARE(rec.last(), QString("没有选择采购单明细！"));

        p.setTicked(0, true);
        // CD2 has a single line, also at row 0, so a tick remembered by row number alone would
        // show up on the wrong order.
        p.DBGridEh1->setCurrentRow(1);  // another order: the ticks go
        QCOMPARE(p.lineCount(), 1);
        QVERIFY(!p.isTicked(0));
        p.DBGridEh1->setCurrentRow(0);
        // Ticking all and then clearing row 1 leaves A and C, with a gap between them.
        p.setAllTicks(true);
        p.setTicked(1, false);
        // The open quantity of A overwritten with 3.
        QVERIFY(p.DBGridEh2->model()->setData(p.DBGridEh2->model()->index(0, p.DBGridEh2->columnIndex("NOStockinQuantity")),
                                              "3", Qt::EditRole));
        // Text that is not a number is refused by the model, and the 3 typed before stays, as the
        // handed-over quantity shows.
        QVERIFY(!p.DBGridEh2->model()->setData(
            p.DBGridEh2->model()->index(0, p.DBGridEh2->columnIndex("NOStockinQuantity")), "x", Qt::EditRole));
        p.selectLines();
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QCOMPARE(got.lines.size(), 2);
        QCOMPARE(got.line(0, "ItemNo").toString(), QString("A"));
        QCOMPARE(got.line(0, "NOStockinQuantity").toDouble(), 3.0);
        QCOMPARE(got.line(0, "EstItm").toInt(), 11);
        QCOMPARE(got.line(1, "ItemNo").toString(), QString("C"));
        QCOMPARE(got.source.value("SpeakforNo").toString(), QString("CD1"));
        // Nothing has written to CD1 since it was seeded, so the version the picker kept must
        // equal the one read from the table now.
        QCOMPARE(p.OrderEditFlag, currentRowVersion(f.db, "SpeakforMasterTable", "SpeakforNo", "CD1"));
    }

    // With no orders at all, the message differs from the one for an order shown without ticks,
    // and the picker stays open.
    void nothingToChoose()
    {
        Fixture f;
        TFrmSelectSpeakfor p(QString(), nullptr, &f.db);
        p.show();
        ui::MessageRecorder rec;
        p.selectLines();
        QCOMPARE(rec.last(), QString("没有可供选择的记录，您无法进行选择作业。"));
        QVERIFY(p.isVisible());
    }
};

KELVO_TEST_MAIN(TestSelectSpeakfor)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_selectspeakfor.moc"
