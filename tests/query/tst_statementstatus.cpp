// KELVO_DB_TEST
// Statement status of audited receipt and delivery lines: the two-part
// statement (lines, returns negated), its columns in order, the opening on
// the business date, and the dialogs' terms in both parts.

#include "analysisfixture.h"
#include "dialogdriver.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "query/statementstatus.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSqlRecord>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

// The date on which the opening list is expected to show its rows. Two of the three tracked
// documents carry it; the third is dated 2 March, so a missing date condition shows up as an extra
// row.
const QDate kBusinessDay(2026, 3, 15);

// Filled by position in names(), so a field added or moved here has to be moved in both
// initialisers too. The first field is the column the grid is read by, the last the key column of
// the tables that post() updates; both sides use the same string for the two.
struct SideNames {
    QString number, quantity, onStatements, remainder, master, detail, key;
};

// Maps a side to its column and table names. post() builds its UPDATE statements from them and
// rows() reads the grid with them, which lets one set of expected rows serve both sides.
SideNames names(StatusSide side)
{
    if (side == StatusSide::Purchase)
        return {"StockinNo", "ItemQuantity", "APQuantity", "NOApQuantity", "StockinMasterTable", "StockinDetailTable",
                "StockinNo"};
    return {"SalesNo", "SalesQuantity", "ARQuantity", "NoARQuantity", "SalesMasterTable", "SalesDetailTable", "SalesNo"};
}

// Documents of one side: on the business date a document with lines of
// 10 (4 on statements), 3 (nothing recorded: NULL) and 2 (all on
// statements), a return of 5 of it with nothing on statements; a document
// of 7 on another day fully on statements; one not audited; one whose
// person no longer exists.
struct Posted {
    // The numbers of the three documents the expected lists speak of. The document without audit
    // and the one with the vanished person are left out on purpose: if either came up in a list,
    // rows() would show its raw number and the comparison would fail.
    QString doc, ret, other;
};

// Posts the documents through the fixture first and writes the statement quantities into the
// tables afterwards, because the updates address lines by the numbers that posting hands back.
Posted post(test::AnalysisFixture &f, StatusSide side)
{
    Posted p;
    const bool purchase = side == StatusSide::Purchase;
    // Deliveries need goods to draw on. The receipt is dated before the first of them, and its 100
    // of each item exceeds what is delivered below: 10 + 7 + 1 + 1 = 19 of A and 3 + 2 = 5 of B.
    // On the purchase side such a receipt would itself be a line of the list under test.
    if (!purchase)
        f.receipt(QDate(2026, 3, 1), {{"A", 100, 5}, {"B", 100, 2}});
    // One call for both sides: a receipt when purchasing, otherwise a delivery to C1 by E1. It
    // returns the number of the new document.
    auto doc = [&](const QDate &day, const QList<test::DocLine> &lines, bool audit = true) {
        return purchase ? f.receipt(day, lines, audit) : f.delivery(day, "C1", "E1", lines, 0, audit);
    };
    // Item B stands on two lines, so the item alone does not identify a line. The updates below
    // count on the lines being numbered 1, 2, 3 in the order given here.
    p.doc = doc(kBusinessDay, {{"A", 10, 5}, {"B", 3, 2}, {"B", 2, 2}});
    // The return names p.doc as its origin, so it can only be posted after that document.
    p.ret = purchase ? f.purchaseReturn(kBusinessDay, {{"A", 5, 5}}, p.doc)
                     : f.salesReturn(kBusinessDay, "C1", "E1", {{"A", 5, 5}}, p.doc);
    // Differs from the first document in its date and in being fully on statements, so it is
    // absent from the opening list and present under "reconciled".
    p.other = doc(QDate(2026, 3, 2), {{"A", 7, 5}});
    // Posted with audit off and its number dropped: no expected list contains it.
    doc(kBusinessDay, {{"A", 1, 5}}, false);
    // Posted with a valid person like the others; only the update below breaks the link to the
    // employee. No expected list contains this document, so a line whose person cannot be found
    // has to stay out.
    const QString gone = doc(kBusinessDay, {{"A", 1, 5}});
    const SideNames n = names(side);
    const QString person = purchase ? "StockinUserNo" : "SalesPerson";
    // Table and column names cannot be bound as parameters and are put in with arg(); the document
    // number is a value and is bound.
    test::seedExec(f.db, QStringLiteral("UPDATE %1 SET %2 = 'E0' WHERE %3 = :n").arg(n.master, person, n.key), {{"n", gone}});
    // What the statements took.
    auto onStatements = [&](const QString &table, const QString &key, const QString &no, int itm, const QVariant &q) {
        // Number and Itm together pick a single line, so the neighbouring lines of the document
        // keep their quantities.
        test::seedExec(f.db, QStringLiteral("UPDATE %1 SET %2 = :q WHERE %3 = :n AND Itm = :i").arg(table, n.onStatements, key),
                  {{"q", q}, {"n", no}, {"i", itm}});
    };
    // 4 of 10 are on statements, which leaves 6: the partly reconciled case.
    onStatements(n.detail, n.key, p.doc, 1, 4);
    // A QVariant that has a type but no value is bound as SQL NULL. It differs from the 0 written
    // for the return below: the list must show NULL as such and still work out a remainder of 3 -
    // 0 = 3.
    onStatements(n.detail, n.key, p.doc, 2, QVariant(QMetaType(QMetaType::Double)));
    // 2 of 2 leaves 0, so this line counts as reconciled while its neighbours in the same document
    // do not. The status is therefore decided by line, not by document.
    onStatements(n.detail, n.key, p.doc, 3, 2);
    onStatements(n.detail, n.key, p.other, 1, 7);
    // Returns live in tables of their own with another key column, but the quantity column has the
    // same name there. With 0 of 5 recorded, the negated line reads -5, 0 and a remainder of -5.
    onStatements(purchase ? "BackoutDetailTable" : "SalesBackoutDetailTable", purchase ? "BackoutNo" : "SalesBackoutNo",
                 p.ret, 1, 0);
    return p;
}

// "number|itm|quantity|on statements|remainder" of every row, sorted.
QStringList rows(QueryWindow &w, StatusSide side, const Posted &p)
{
    const SideNames n = names(side);
    // The whole result is loaded before the rows are counted, so the list cannot depend on how
    // many rows the grid had read so far.
    w.fetchAll();
    QStringList out;
    for (int r = 0; r < w.DBGridEh1->rowCount(); ++r) {
        const QString no = w.DBGridEh1->value(r, n.number).toString();
        // Generated numbers are replaced by fixed tags so that the expected rows can be written
        // down. An unknown number is kept as it is, which makes the comparison fail and name the
        // document.
        const QString tag = no == p.doc ? "doc" : no == p.ret ? "ret" : no == p.other ? "other" : no;
        const QVariant on = w.DBGridEh1->value(r, n.onStatements);
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(tag, w.DBGridEh1->value(r, "Itm").toString(),
                        QString::number(w.DBGridEh1->value(r, n.quantity).toDouble()),
                        on.isNull() ? QStringLiteral("NULL") : QString::number(on.toDouble() + 0.0),
                        QString::number(w.DBGridEh1->value(r, n.remainder).toDouble()));
    }
    // Sorted as text, so the result does not depend on the order of the two parts of the
    // statement. Expected lists must be written in the same order: doc, other, ret.
    out.sort();
    return out;
}

}  // namespace

// Each test function makes its own AnalysisFixture for every data row, so no documents pass from
// one row to the next. The class has no members; what is shared is process-wide, namely the
// default locale and the today function.
class TestStatementStatus : public QObject {
    Q_OBJECT

private slots:
    // Keeps the formatting of numbers and dates through the default QLocale independent of the
    // machine the test runs on.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    // Qt Test calls this after each data row, also after one that failed and returned early, so
    // the day fixed in dialogTerms() cannot leak into the next row.
    void cleanup() { setTodayFunction({}); }

    // The columns, in order, as the lists show them, each with a caption.
    void columnsInOrder_data()
    {
        QTest::addColumn<int>("side");
        // The list is compared as a whole, so a column that is added, dropped or moved in the
        // statement has to be changed here as well.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("purchase") << int(StatusSide::Purchase)
                                  << QStringList{"StockinNo", "StockinDate", "StockinCheckStatus", "StockinCustomerNo",
                                                 "VardonName", "StockinAddress", "StockinContact", "StockinPhone",
                                                 "StockinFax", "StockinUserNo", "UserName", "StockinDept",
                                                 "StockinDeptName", "StockinWarehouseNo", "WarehouseName",
                                                 "StockinInvoiceType", "StockinInvoiceNo", "StockinOtherNo",
                                                 "StockinSummary", "StockinPaymentType", "StockinPaymentAccount",
                                                 "StockinTotalQuantity", "StockinTotalPrice", "StockinPaymentPrice",
                                                 "StockinTotalTaxPrice", "StockinFreePrice", "StockinEndDate",
                                                 "StockinNote", "StockinWorkUser", "StockinWorkDate",
                                                 "StockinCheckUser", "StockinCheckDate", "Itm", "ItemNo", "ItemName",
                                                 "ItemSpec", "ItemUnit", "ItemQuantity", "ItemUnitPrice", "Discount",
                                                 "Rate", "TaxPrice", "ItemPrice", "SpeakforNo", "SpeakforItm", "EstItm",
                                                 "APQuantity", "NOApQuantity", "APNo", "StockinDetailNote"};
        QTest::newRow("sales") << int(StatusSide::Sales)
                               << QStringList{"SalesNo", "SalesDate", "SalesStatus", "SalesCustomerNo", "CustomerName",
                                              "SalesAddress", "SalesContact", "SalesPhone", "SalesFax", "SalesPerson",
                                              "UserName", "SalesDept", "SalesDeptName", "SalesWarehouseNo",
                                              "WarehouseName", "SalesInvoiceType", "SalesInvoiceNo", "SalesOtherNo",
                                              "SalesSummary", "SalesPaymentType", "SalesPaymentName",
                                              "SalesTotalQuantity", "SalesTotalPrice", "SalesPaymentPrice",
                                              "SalesTotalTaxPrice", "SalesFreePrice", "SalesEndDate", "SalesNote",
                                              "SalesWorkUser", "SalesWorkDate", "SalesCheckUser", "SalesCheckDate",
                                              "UserEditFlag", "CreateTime", "Itm", "ItemNo", "ItemName", "ItemSpec",
                                              "ItemColor", "ItemLogo", "ItemMaterial", "ItemDefine1", "ItemDefine2",
                                              "ItemUnit", "SalesQuantity", "ItemUnitPrice", "Discount", "Rate",
                                              "TaxPrice", "SalesPrice", "SalesSpeakforNo", "SalesSpeakforItm",
                                              "CustomerOrderNo", "EstItm", "ARQuantity", "NoARQuantity", "ARNo",
                                              "SalesDetailNote"};
    }
    void columnsInOrder()
    {
        QFETCH(int, side);
        QFETCH(QStringList, expected);
        test::AnalysisFixture f(kBusinessDay);
        const db::Sql s = statusOpeningStatement(StatusSide(side));
        // No documents are posted in this test. The record of an executed SELECT describes its
        // columns even when there are no rows, and that is enough here.
        QSqlQuery q = f.db.exec(s.text, s.params);
        const QSqlRecord r = q.record();
        QStringList got;
        for (int i = 0; i < r.count(); ++i)
            got << r.fieldName(i);
        // Joined into one string, so a failure prints both lists in full. Lower case on both sides
        // leaves only names and order to count, as database engines may report the case of names
        // differently.
        QCOMPARE(got.join(',').toLower(), expected.join(',').toLower());
        for (const QString &c : expected) {
            if (c == "UserEditFlag")
                continue;  // never shown
            // Checks that a caption entry exists, ignoring case; more than one is accepted. The
            // column's name is the failure message, since the loop stops at the first one without
            // a caption.
            QVERIFY2(f.db.scalar("SELECT COUNT(*) FROM DBFieldTable WHERE LOWER(FieldNo) = LOWER(:f)", {{"f", c}}).toInt() > 0,
                     qPrintable(c));
        }
    }

    // Opening: the audited lines of the business date, returns negated;
    // then "对帐状态" over every date.
    void openingAndStatus_data()
    {
        QTest::addColumn<int>("side");
        // From 0 upwards the value is also the index chosen in the dialog's status box, so the
        // order of the entries there matters.
        QTest::addColumn<int>("status");  // -1 opening, 0 unreconciled, 1 reconciled
        QTest::addColumn<QStringList>("expected");
        // Both sides share the same expected rows because post() uses equal quantities and rows()
        // removes the differences in column names.
        for (StatusSide s : {StatusSide::Purchase, StatusSide::Sales}) {
            const QString n = s == StatusSide::Purchase ? "purchase " : "sales ";
            // The document of 2 March is missing because of its date alone. Each tuple ends with
            // the remainder: 10 - 4 = 6, 3 - 0 = 3, 2 - 2 = 0 and -5 - 0 = -5.
            QTest::newRow(qPrintable(n + "opening"))
                << int(s) << -1 << QStringList{"doc|1|10|4|6", "doc|2|3|NULL|3", "doc|3|2|2|0", "ret|1|-5|0|-5"};
            QTest::newRow(qPrintable(n + "unreconciled"))
                << int(s) << 0 << QStringList{"doc|1|10|4|6", "doc|2|3|NULL|3", "ret|1|-5|0|-5"};
            // The document of 2 March appears here although the business date is 15 March: the
            // dialog's statement does not inherit the date of the opening.
            QTest::newRow(qPrintable(n + "reconciled")) << int(s) << 1 << QStringList{"doc|3|2|2|0", "other|1|7|7|0"};
        }
    }
    void openingAndStatus()
    {
        QFETCH(int, side);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        test::AnalysisFixture f(kBusinessDay);
        const Posted p = post(f, StatusSide(side));
        TFrmFindStatementStatus w{StatusSide(side)};
        // The window lives on the stack. With delete-on-close set, close() would have Qt delete an
        // object that was never allocated with new.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QVERIFY(w.Panel3->isHidden());
        QCOMPARE(w.dxBarButton6->text(), side == int(StatusSide::Purchase) ? QStringLiteral("查询条件")
                                                                           : QStringLiteral("条件设置"));
        if (status >= 0) {
            test::DialogDriver driver;
            // The handler is registered before the click, because the click opens the dialog and
            // the handler has to operate it from inside. done() afterwards proves that the dialog
            // really came.
            driver.onDialog([status](QDialog *d) {
                auto *dlg = qobject_cast<TfrmStatusCaseBase *>(d);
                // QVERIFY returns only from the handler, not from the test; the failure is still
                // recorded.
                QVERIFY(dlg);
                QCOMPARE(dlg->windowTitle(), QStringLiteral("条件设置"));
                // The status box is locked until its check box is ticked, so the tick has to come
                // before the choice of an entry.
                QVERIFY(!dlg->cbb_Status->isEnabled());
                dlg->chk_Status->setChecked(true);
                QVERIFY(dlg->cbb_Status->isEnabled());
                dlg->cbb_Status->setCurrentIndex(status);
                dlg->BitBtn1Click();
            });
            w.dxBarButton6Click();
            QVERIFY(driver.done());
        }
        QCOMPARE(rows(w, StatusSide(side), p), expected);
        if (status < 0) {
            // The return's document total is negative too.
            const QString total = side == int(StatusSide::Purchase) ? "StockinTotalQuantity" : "SalesTotalQuantity";
            const QString no = side == int(StatusSide::Purchase) ? "StockinNo" : "SalesNo";
            // Walks the rows that rows() has loaded. The comparison above has already shown that
            // the return is in the list, so the loop cannot pass by finding nothing.
            for (int r = 0; r < w.DBGridEh1->rowCount(); ++r)
                if (w.DBGridEh1->value(r, no).toString() == p.ret)
                    QCOMPARE(w.DBGridEh1->value(r, total).toDouble(), -5.0);
        }
        w.close();
    }

    // The other terms reach both parts; typed '%' matches itself.
    void dialogTerms_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("numbers");  // doc, ret, other
        for (StatusSide s : {StatusSide::Purchase, StatusSide::Sales}) {
            const QString n = s == StatusSide::Purchase ? "purchase " : "sales ";
            // The value stays empty because the test sets a fixed period from 10 to 20 March: 15
            // March lies inside, 2 March outside.
            QTest::newRow(qPrintable(n + "date")) << int(s) << "chk_DD" << "" << QStringList{"doc", "ret"};
            QTest::newRow(qPrintable(n + "item")) << int(s) << "chk_ItemNo" << "B" << QStringList{"doc"};
            QTest::newRow(qPrintable(n + "item name")) << int(s) << "chk_ItemName" << "甲" << QStringList{"doc", "other", "ret"};
            // Used as a wildcard, the sign would match every item name and list all three
            // documents, so an empty result proves it is escaped.
            QTest::newRow(qPrintable(n + "item name %")) << int(s) << "chk_ItemName" << "%" << QStringList{};
            QTest::newRow(qPrintable(n + "person")) << int(s) << "chk_Person" << "E1"
                                                    << QStringList{"doc", "other", "ret"};
            // No posted document carries E9. A term that was silently dropped for an unknown
            // person would list all three documents instead of none.
            QTest::newRow(qPrintable(n + "person gone")) << int(s) << "chk_Person" << "E9" << QStringList{};
            QTest::newRow(qPrintable(n + "warehouse")) << int(s) << "chk_WarehouseNo" << "W2" << QStringList{};
        }
        // These rows run on one side only, because the partner and number fields are not offered
        // alike by both dialogs.
        QTest::newRow("purchase partner name") << int(StatusSide::Purchase) << "chk_CustomerName" << "东方"
                                               << QStringList{"doc", "other", "ret"};
        QTest::newRow("sales number") << int(StatusSide::Sales) << "chk_AppNo" << "%" << QStringList{};
        QTest::newRow("sales partner") << int(StatusSide::Sales) << "chk_Customer" << "C2" << QStringList{};
    }
    void dialogTerms()
    {
        QFETCH(int, side);
        QFETCH(QString, row);
        QFETCH(QString, value);
        QFETCH(QStringList, numbers);
        test::AnalysisFixture f(kBusinessDay);
        // Today is set five days after the fixture's business date, so the two cannot be confused
        // in what the screen does.
        setTodayFunction([] { return QDate(2026, 3, 20); });
        const Posted p = post(f, StatusSide(side));
        TFrmFindStatementStatus w{StatusSide(side)};
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        test::DialogDriver driver;
        driver.onDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<TfrmStatusCaseBase *>(d);
            QVERIFY(dlg);
            // The data row holds the object name of the check box, so it has to exist in the
            // dialog of that side.
            dlg->findChild<QCheckBox *>(row)->setChecked(true);
            if (row == "chk_DD") {
                dlg->DateTimePicker1->setDate(QDate(2026, 3, 10));
                dlg->DateTimePicker2->setDate(QDate(2026, 3, 20));
            }
            // Ticking a row unlocks its own field, so the value reaches the field of the ticked
            // row and the locked ones stay empty. Fields a dialog does not have are null and are
            // skipped.
            for (QLineEdit *e : {dlg->edt_ItemNo, dlg->edt_ItemName, dlg->edt_CustomerName, dlg->edt_Customer,
                                 dlg->edt_AppNo})
                if (e && e->isEnabled())
                    e->setText(value);
            // The lookup boxes need leave() after the text, as when the focus moves on, because
            // that is when the typed number is looked up.
            for (ui::TLookupBox *b : {dlg->edt_Person, dlg->edt_WarehouseNo})
                if (b->isEnabled()) {
                    b->setText(value);
                    b->leave();
                }
            dlg->BitBtn1Click();
        });
        w.dxBarButton6Click();
        QVERIFY(driver.done());
        QStringList got;
        // Only the tag in front of the first bar is kept; several lines of one document then
        // become one entry.
        for (const QString &r : rows(w, StatusSide(side), p))
            got << r.section('|', 0, 0);
        got.removeDuplicates();
        got.sort();
        QCOMPARE(got, numbers);
        w.close();
    }

    // Pictures of the screen and the dialogs for a look (KELVO_RENDER_DIR).
    void render()
    {
        const QString dir = qEnvironmentVariable("KELVO_RENDER_DIR");
        // Without a target directory the test is skipped, so ordinary runs write no pictures.
        if (dir.isEmpty())
            QSKIP("KELVO_RENDER_DIR not set");
        test::AnalysisFixture f(kBusinessDay);
        post(f, StatusSide::Purchase);
        TFrmFindStatementStatus w{StatusSide::Purchase};
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1100, 300);
        w.show();
        w.fetchAll();
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        // save() returns false when the directory is missing or cannot be written, which fails the
        // test.
        QVERIFY(w.grab().save(dir + "/apstatus.png"));
        // The dialogs are opened with show() and not run modally, so no driver is needed to close
        // them.
        TfrmFindARStatusCase ar;
        ar.show();
        QCoreApplication::processEvents();
        QVERIFY(ar.grab().save(dir + "/arstatuscase.png"));
        TfrmFindApStatusCase ap;
        ap.show();
        QCoreApplication::processEvents();
        QVERIFY(ap.grab().save(dir + "/apstatuscase.png"));
        w.close();
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
KELVO_TEST_MAIN(TestStatementStatus)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_statementstatus.moc"
