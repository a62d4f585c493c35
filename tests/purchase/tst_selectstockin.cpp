// KELVO_DB_TEST
// The receipt line picker of the purchase return: which receipts and lines
// it offers, the conditions, and what select and append write into the
// return (header, lines after the last filled row, the refusals of another
// supplier or warehouse, the DefaultRowCount rows).
#include "pictures.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "purchase/frmbackout.h"
#include "purchase/frmselectstockin.h"
#include "testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::purchase;

namespace {

// Business date of the login, from which the receipt dates are counted, so the "today" cases give
// the same result on whatever day the test runs.
const QDate kToday(2026, 6, 10);

// Each test function builds its own Fixture, and a data-driven one does so for every row, so rows
// a test adds or deletes do not reach the next. The constructor seeds the master data first and
// the receipts after it; the static helpers turn the picker's and the return's grids into string
// lists that can be compared in one step.
class Fixture {
public:
    // Must stay the first member: members are initialised in declaration order, db refers into it
    // and user is built on db. Destruction runs the other way, so the database goes last.
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};
    QTemporaryDir dir;

    Fixture()
    {
        t.installAsAppDb();
        user.grant("FrmBackout").logIn(kToday);
        login().ExePath = dir.path() + "/";
        login().QuantityDecimals = 2;
        for (const char *s : {"S1", "S2"})
            test::seedExec(db, "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) "
                    "VALUES (:n, :n, '厂商', '正常')",
                    {{"n", s}});
        test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '总仓'), ('W2', '门市仓')");
        for (const char *i : {"A", "B", "C"})
            test::seedExec(db, "INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, EnabledFlag) VALUES (:n, :n, '个', '正常')",
                    {{"n", i}});
        // Audited receipts: R1 (S1, W1, today, A 10 + B 4), R2 (S1, W1, earlier, C 2),
        // R3 (S2, W1, today, A 1), R4 (S1, W2, earlier, B 3); R5 not audited.
        receipt("R1", "S1", "W1", kToday, "已审核", {{"A", 10}, {"B", 4}});
        // Five days old, so it is offered for supplier S1 but not in the list for the business
        // date.
        receipt("R2", "S1", "W1", kToday.addDays(-5), "已审核", {{"C", 2}});
        // The only receipt of S2; refusals() deletes its line to get a supplier whose receipt has
        // no lines.
        receipt("R3", "S2", "W1", kToday, "已审核", {{"A", 1}});
        // The only receipt of warehouse W2. It shares supplier S1 with R1, so a refusal on
        // appending it can come from the warehouse alone.
        receipt("R4", "S1", "W2", kToday.addDays(-3), "已审核", {{"B", 3}});
        // Same supplier, warehouse and date as R1, so only its status can keep it out of the
        // lists.
        receipt("R5", "S1", "W1", kToday, "未审核", {{"A", 7}});
    }
    // Stores a receipt header and its lines, numbered from 1. The line amount is quantity times
    // 4.5, which is the price 5 at discount 90: 10 of A give 45. Address and other number contain
    // the receipt number, so a test can tell which receipt's header was copied, for example
    // "OTR1".
    void receipt(const QString &no, const QString &supplier, const QString &warehouse, const QDate &date,
                 const QString &status, const QList<std::pair<QString, double>> &lines)
    {
        test::seedExec(db, "INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinCheckStatus, StockinCustomerNo, "
                "StockinUserNo, StockinWarehouseNo, StockinAddress, StockinContact, StockinPhone, StockinFax, "
                "StockinOtherNo) VALUES (:n, :d, :s, :c, 'E1', :w, :a, '周先生', '021-1', '021-2', :o)",
                {{"n", no}, {"d", SqlDate(date)}, {"s", status}, {"c", supplier}, {"w", warehouse},
                 {"a", "地址" + no}, {"o", "OT" + no}});
        int i = 0;
        for (const auto &[item, q] : lines) {
            ++i;
            test::seedExec(db, "INSERT INTO StockinDetailTable (StockinNo, Itm, ItemNo, ItemUnit, ItemQuantity, ItemUnitPrice, "
                    "Discount, Rate, TaxPrice, ItemPrice, SpeakforNo, EstItm, APQuantity, APNo) VALUES (:n, :i, :it, "
                    "'个', :q, 5, 90, 13, 1.5, :a, 'CG1', :i, 0, '')",
                    {{"n", no}, {"i", i}, {"it", item}, {"q", q}, {"a", q * 4.5}});
        }
    }
    // Keeps the grid's row order, so comparing the result checks the sorting as well as the
    // content.
    static QStringList sources(TFrmSelectStockin &p)
    {
        QStringList out;
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            out << p.DBGridEh1->value(r, "StockinNo").toString();
        return out;
    }
    // When the number is not listed the current row stays where it was and nothing fails here; the
    // mistake shows only later, in the lines the return receives.
    static void moveTo(TFrmSelectStockin &p, const QString &no)
    {
        for (int r = 0; r < p.DBGridEh1->rowCount(); ++r)
            if (p.DBGridEh1->value(r, "StockinNo").toString() == no)
                p.DBGridEh1->setCurrentRow(r);
    }
    // Item and quantity of the return's filled rows, then the receipt column.
    static QStringList returnLines(TFrmBackOut &w)
    {
        // An empty quantity is written as -1, so it cannot pass for a stored zero. A picked line
        // reads "A|10|R1"; a typed one ends in an empty receipt column, as in "C|1|".
        QStringList out;
        for (int r = 0; r < w.AGrid->usedRows(1); ++r)
            out << w.AGrid->text(r, 1) + "|" + QString::number(w.AGrid->number(r, 10).value_or(-1)) + "|" +
                       w.AGrid->text(r, 16);
        return out;
    }
};

}  // namespace

// The first tests open the picker alone, without a return behind it. pickIntoReturn and
// appendTwice connect it to a real return window through setApply, so ticked lines travel from the
// picker as a SourcePick into applyReceiptPick, and the return's grid and boxes are checked
// afterwards.
class TestSelectStockin : public QObject {
    Q_OBJECT
private slots:
    // Only audited receipts: the supplier's of any date, or the business date's.
    void sourcesOffered_data()
    {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("supplier S1") << "S1" << QStringList{"R1", "R2", "R4"};
        QTest::newRow("supplier S2") << "S2" << QStringList{"R3"};
        QTest::newRow("no supplier: today") << "" << QStringList{"R1", "R3"};
    }
    void sourcesOffered()
    {
        QFETCH(QString, supplier);
        QFETCH(QStringList, expected);
        Fixture f;
        TFrmSelectStockin p(supplier, nullptr, &f.db);
        p.show();
        QCOMPARE(p.windowTitle(), QString("采购入库单资料选择"));
        QCOMPARE(Fixture::sources(p), expected);
        QCOMPARE(p.AppendButton->text(), QString("追    加"));
        // The box stays disabled until its condition is ticked, which warehouseCondition() does.
        QVERIFY(!p.editor("edt_StockinWarehouseNo")->isEnabled());
    }

    // The warehouse condition, alone and with the number condition.
    void warehouseCondition()
    {
        Fixture f;
        TFrmSelectStockin p("", nullptr, &f.db);
        p.show();
        // Ticking comes first because it enables the box that is filled next.
        p.checkBox("chk_StockinWarehouseNo")->setChecked(true);
        auto *box = qobject_cast<ui::TLookupBox *>(p.editor("edt_StockinWarehouseNo"));
        QVERIFY(box && box->isEnabled());
        box->setText("W2");
        // Leaving the box looks up the typed number and replaces it with the name: W2 becomes 门市仓.
        box->leave();
        QCOMPARE(box->text(), QString("门市仓"));
        p.query();
        // R4 is three days old and still listed: the limit to the business date, which holds when
        // the picker opens without a supplier, does not apply to this query.
        QCOMPARE(Fixture::sources(p), QStringList{"R4"});
        ui::MessageRecorder rec;
        // W9 is not seeded, so leaving the box gives the message and empties it.
        box->setText("W9");
        box->leave();
        QCOMPARE(rec.last(), QString("仓库资料录入有误，请您重新录入。"));
        QVERIFY(box->text().isEmpty());
    }

    // Three stages of having nothing to pick: S9 has no receipt, S2 has a receipt without lines,
    // and S1 has lines but none is ticked. One recorder serves all three, so each check must
    // directly follow its call.
    void refusals()
    {
        Fixture f;
        ui::MessageRecorder rec;
        TFrmSelectStockin p("S9", nullptr, &f.db);
        p.show();
        p.selectLines();
        QCOMPARE(rec.last(), QString("没有可供选择的入库单据，您无法进行选择作业。"));
        // Only the lines go; the header of R3 remains, so the second picker still lists a receipt.
        // This has to happen before that picker opens.
        test::seedExec(f.db, "DELETE FROM StockinDetailTable WHERE StockinNo = 'R3'");
        TFrmSelectStockin q("S2", nullptr, &f.db);
        q.show();
        q.selectLines();
        QCOMPARE(rec.last(), QString("没有可供选择的入库单明细，您无法进行选择作业。"));
        TFrmSelectStockin r("S1", nullptr, &f.db);
        r.show();
        r.appendLines();
        QCOMPARE(rec.last(), QString("没有选择入库单明细，您无法进行选择作业。"));
    }

    // Select and append into a return: the start (lines already there, the
    // supplier box), the receipt and what the return holds afterwards.
    void pickIntoReturn_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<QStringList>("before");  // lines typed in first: item|quantity
        QTest::addColumn<QString>("supplier");    // the return's supplier box before
        QTest::addColumn<QString>("warehouse");   // the return's warehouse box before
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("supplierAfter");
        QTest::addColumn<QString>("warehouseAfter");
        // The quantities 1, 2 and 3 differ from those of the receipts used here for A and B, so
        // typed and picked lines cannot be confused.
        const QStringList three{"C|1|", "B|2|", "A|3|"};
        // Select does not refuse a return made out to S2 and W2; it takes over the supplier and
        // warehouse of R1 along with the lines.
        QTest::newRow("select replaces lines and supplier")
            << false << three << "S2" << "W2" << "R1" << ""
            << QStringList{"A|10|R1", "B|4|R1"} << "S1" << "W1";
        QTest::newRow("append, same supplier: after row 3")
            << true << three << "S1" << "W1" << "R1" << ""
            << QStringList{"C|1|", "B|2|", "A|3|", "A|10|R1", "B|4|R1"} << "S1" << "W1";
        QTest::newRow("append, another supplier")
            << true << three << "S2" << "W1" << "R1" << "退货客户同单据上客户不相符，无法选择本单！" << three << "S2"
            << "W1";
        QTest::newRow("append, empty supplier box fills it")
            << true << QStringList{} << "" << "" << "R2" << "" << QStringList{"C|2|R2"} << "S1" << "W1";
        QTest::newRow("append, another warehouse")
            << true << three << "S1" << "W1" << "R4" << "退货仓库同单据上仓库不相符，无法选择本单！" << three << "S1"
            << "W1";
    }
    void pickIntoReturn()
    {
        QFETCH(bool, append);
        QFETCH(QStringList, before);
        QFETCH(QString, supplier);
        QFETCH(QString, warehouse);
        QFETCH(QString, receipt);
        QFETCH(QString, refusal);
        QFETCH(QStringList, after);
        QFETCH(QString, supplierAfter);
        QFETCH(QString, warehouseAfter);
        Fixture f;
        // Stored for U1, the user logged in, before the return window is built; the row count
        // check at the end expects these 8 rows.
        test::seedExec(f.db, "INSERT INTO BackoutSetTable (UserNo, AutoStock, DefaultRowCount) VALUES ('U1', 0, 8)");
        TFrmBackOut w(nullptr, &f.db);
        w.resize(1000, 600);
        w.show();
        w.AddButtonClick();
        // An empty value means the box is left untouched, which is the starting state of the row
        // with the empty supplier box.
        if (!supplier.isEmpty())
            w.DBEditEh1->setRecord(supplier, supplier);
        if (!warehouse.isEmpty())
            w.DBEditEh3->setRecord(warehouse, warehouse);
        for (int r = 0; r < before.size(); ++r) {
            const QStringList c = before[r].split('|');
            w.AGrid->ensureRows(r + 2);
            w.AGrid->setText(r, 1, c[0]);
            w.AGrid->setNumber(r, 10, c[1].toDouble());
        }
        ui::MessageRecorder rec;
        // Declared after the return window, its parent, so it is destroyed first. In the other
        // order the parent would delete a child that lives on the stack, and the callback would
        // hold a dangling reference.
        TFrmSelectStockin p(supplier, &w, &f.db);
        p.setApply([&w](const documents::SourcePick &pick) { return w.applyReceiptPick(pick); });
        p.show();
        // With the supplier condition on, a return for S2 would be offered only R3, and the
        // refusal of another supplier could not be reached with R1.
        p.checkBox("chk_StockinCustomerNo")->setChecked(false);
        p.query();
        // The receipt must be current before ticking, since the ticks are set on the lines shown
        // for it.
        Fixture::moveTo(p, receipt);
        p.setAllTicks(true);
        if (append)
            p.appendLines();
        else
            p.selectLines();
        // An accepted pick has an empty refusal, so this also checks that no message appeared.
        QCOMPARE(rec.last(), refusal);
        QCOMPARE(Fixture::returnLines(w), after);
        // The Hint holds the record's number, while the box text shows its name.
        QCOMPARE(w.DBEditEh1->Hint(), supplierAfter);
        QCOMPARE(w.DBEditEh3->Hint(), warehouseAfter);
        // The picker stays open after append; select closes it.
        QCOMPARE(p.isVisible(), append);
        if (refusal.isEmpty()) {
            QVERIFY(w.AGrid->rowCount() >= 8);
            QVERIFY(w.AGrid->rowCount() > after.size());
            if (append)
                QVERIFY(p.isTicked(0));  // the ticks stay for the next receipt
            // Lines come whole, as received; colour and the rest stay empty.
            QCOMPARE(w.AGrid->number(after.size() - 1, 12).value_or(0), 90.0);
            QCOMPARE(w.AGrid->text(after.size() - 1, 4), QString());
            // The address is checked where the receipt sets the supplier: on select, or on append
            // into an empty supplier box.
            if (supplier.isEmpty() || !append)
                QCOMPARE(w.edt_BackoutAddress->text(), "地址" + receipt);
            QCOMPARE(w.Edit3->text(), "OT" + receipt);
        }
    }

    // Appending the same ticked lines twice puts them in twice.
    void appendTwice()
    {
        Fixture f;
        TFrmBackOut w(nullptr, &f.db);
        w.show();
        w.AddButtonClick();
        TFrmSelectStockin p("S1", &w, &f.db);
        p.setApply([&w](const documents::SourcePick &pick) { return w.applyReceiptPick(pick); });
        p.show();
        Fixture::moveTo(p, "R2");
        p.setAllTicks(true);
        p.appendLines();
        p.appendLines();
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into further macro arguments.
        QCOMPARE(Fixture::returnLines(w), (QStringList{"C|2|R2", "C|2|R2"}));
        // The total follows the lines: twice the 2 of R2 makes 4.
        QCOMPARE(w.number("DBNumberEditEh1"), 4.0);
    }

    // Saves an image of the picker with its first line ticked, for viewing; the test checks only
    // that the file could be written.
    void picture()
    {
        Fixture f;
        TFrmSelectStockin p("S1", nullptr, &f.db);
        p.resize(900, 600);
        p.show();
        p.setTicked(0, true);
        QVERIFY(p.grab().save(test::picturePath("tst_selectstockin.png")));
    }
};

KELVO_TEST_MAIN(TestSelectStockin)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_selectstockin.moc"
