// KELVO_DB_TEST
// The settings and search dialogs of the four stock documents: per settings
// member the defaults without a row, a row replaced in one transaction (a
// failed insert keeps the old row), a stored reason or row count that is no
// entry, the transfer's two warehouses, Esc; per search member a table of
// conditions with quotes and '%' matching themselves and the order of the
// terms; the installation on the four forms; pictures of the dialogs.
#include "pictures.h"
#include "core/docsettings.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "gui/dialogfixture.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "stock/registerstock.h"
#include "stock/stockdialogs.h"
#include "stockfixture.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;
using namespace kelvo::stock;

namespace {

// The staff and warehouses of the dialog fixture, and movement types.
class Fixture : public test::DialogFixture {
public:
    // The two movement types of each direction go in with the later-listed one first: 赠品 before
    // 盘盈, 领用 before 报废. The dialogs are expected to list 盘盈 before 赠品 and 报废 before 领用, so a list
    // that merely kept the order of insertion would fail.
    Fixture()
    {
        test::seedExec(db, "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values "
                "('入库', '赠品', 'ZP'), ('入库', '盘盈', ''), ('出库', '领用', 'LY'), ('出库', '报废', '')");
    }
};

// The values are indexes into kSettings, kForms, kKeyColumn and kSearchCaption, and into prefixes
// and names in search_data(). Inserting or moving a value means moving the rows of those tables
// too. Test columns carry it as int, and the tests cast it back with Member(member).
enum Member { In, Out, Move, Check };

// What settings() and its neighbours expect of one settings dialog. The captions are compared
// literally, while the flags say which editors must exist, so that one test body serves the four
// dialogs.
struct SettingsMember {
    const char *name;
    // Makes the dialog for user U1 without a parent, so the caller owns the pointer and wraps it
    // in a unique_ptr.
    std::function<TFrmSettingsDialog *(db::Database &)> make;
    // Supplies the table name and the failure text the tests compare with. It is a function,
    // called while a test runs and not when the table is built.
    std::function<SettingsDialogKind()> kind;
    const char *caption;
    const char *checkCaption;
    // True where chk_AutoStock must exist. The dialogs without it are checked to return no such
    // box.
    bool stockWarning;
    // The tests read just whether this is empty, to decide if cob_MoveType must exist; which
    // reasons are expected follows from the member instead.
    const char *reasonDirection;  // "" none
    const char *warehouseCaption;
    const char *rowCountCaption;
    bool escCancels;
};
const char *const kLong = "存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)";
// Rows stand in the order of Member: installedOnTheForms() takes kSettings[member] and
// kForms[member] with the same number.
const SettingsMember kSettings[] = {
    {"stock-in", [](db::Database &d) { return new TfrmSetInStocks("U1", nullptr, &d); }, setInStocksKind,
     "其它入库单参数设置", "存盘后自动审核", false, "入库", "默认仓库", "表格行数", true},
    {"stock-out", [](db::Database &d) { return new TfrmSetOutStocks("U1", nullptr, &d); }, setOutStocksKind,
     "其它出库单参数设置", kLong, true, "出库", "默认仓库", "表格行数", false},
    {"transfer", [](db::Database &d) { return new TfrmSetMove("U1", nullptr, &d); }, setMoveKind,
     "库存调拨单参数设置", kLong, true, "", "默认调出仓库", "表格行数", false},
    {"count", [](db::Database &d) { return new TfrmSetCheck("U1", nullptr, &d); }, setCheckKind,
     "库存盘点单参数设置", kLong, false, "", "默认仓库", "表格设置", true},
};

// The texts in list order, an empty entry included, so a comparison covers order, count and the
// blank first entry at once.
QStringList entries(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Goes by the naming rule that an editor's label is called "lbl_" plus the editor's object name. A
// missing label gives an empty string, which then fails against the expected caption instead of
// dereferencing null.
QString labelOf(QWidget *dlg, const QString &editor)
{
    auto *l = dlg->findChild<QLabel *>("lbl_" + editor);
    return l ? l->text() : QString();
}

// A document form of the kind with only its number field: enough for
// 单据设置 and 查询.
struct FormKind {
    // Names are spelled out because they don't follow from a common prefix: the count's tables
    // begin with CheckStocks, but its settings are in CheckSetTable.
    const char *formName, *caption, *master, *detail, *masterView, *detailView, *key, *date, *status, *setTable,
        *setView;
};
const FormKind kForms[] = {
    {"FrmInStocks", "其它入库单", "InStocksMasterTable", "InStocksDetailTable", "InStocksMasterView",
     "InStocksDetailView", "InStocksNo", "InStocksDate", "InStocksStatus", "InStocksSetTable", "InStocksSetView"},
    {"FrmOutStocks", "其它出库单", "OutStocksMasterTable", "OutStocksDetailTable", "OutStocksMasterView",
     "OutStocksDetailView", "OutStocksNo", "OutStocksDate", "OutStocksStatus", "OutStocksSetTable",
     "OutStocksSetView"},
    {"FrmMoveStocks", "库存调拨单", "MoveMasterTable", "MoveDetailTable", "MoveMasterView", "MoveDetailView", "MoveNo",
     "MoveDate", "MoveStatus", "MoveSetTable", "MoveSetView"},
    {"FrmCheckStocks", "库存盘点单", "CheckStocksMasterTable", "CheckStocksDetailTable", "CheckStocksMasterView",
     "CheckStocksDetailView", "CheckStocksNo", "CheckStocksDate", "CheckStocksStatus", "CheckSetTable",
     "CheckSetView"},
};

// The form name doubles as the rights key, so the grant on fk.formName in installedOnTheForms() is
// the one that applies to the form.
DocumentDescription describe(const FormKind &f)
{
    DocumentDescription d;
    d.formName = f.formName;
    d.rightsKey = f.formName;
    d.caption = QString::fromUtf8(f.caption);
    d.masterTable = f.master;
    d.detailTable = f.detail;
    d.masterView = f.masterView;
    d.detailView = f.detailView;
    d.keyColumn = f.key;
    d.dateColumn = f.date;
    d.statusColumn = f.status;
    d.settingsTable = f.setTable;
    d.settingsView = f.setView;
    return d;
}

// Three documents of a kind:
//   N1  2026-06-01 已审核 W1->W2 E01 first reason  R-1
//   N2  2026-06-10 未审核 W2->W2 E02 second reason O'2
//   N3'% 2026-06-20 未审核 ""->W1 ""  first reason  付5%
void insertDocuments(db::Database &db, Member m)
{
    // One row feeds the four kinds, each taking what it has: wh2 is written for the transfer
    // alone, reason for stock-in and stock-out, and other for every kind but the count.
    struct Doc {
        const char *no, *date, *status, *wh, *wh2, *person, *other;
        // Index into inReasons or outReasons: 0 gives 盘盈 or 报废, 1 gives 赠品 or 领用.
        int reason;
    };
    // The search cases depend on these values. N3'% carries a quote and a percent sign in its
    // number and has neither warehouse nor person; N2 has a quote in its other number and the same
    // warehouse on both sides. Changing a row changes the expected lists in search_data().
    const Doc docs[] = {
        {"N1", "2026-06-01", "已审核", "W1", "W2", "E01", "R-1", 0},
        {"N2", "2026-06-10", "未审核", "W2", "W2", "E02", "O'2", 1},
        {"N3'%", "2026-06-20", "未审核", "", "W1", "", "付5%", 0},
    };
    // Kept in the order in which the dialogs list them, so reason 0 is also the entry the type
    // list opens with. The case "type: first entry" relies on that to find N1 and N3'%.
    const QStringList inReasons{"盘盈", "赠品"}, outReasons{"报废", "领用"};
    for (const Doc &d : docs) {
        // The five values that every kind stores; the cases below append what their own table has
        // in addition.
        db::Params p{{"a", d.no}, {"b", d.date}, {"s", d.status}, {"w", d.wh}, {"p", d.person}};
        switch (m) {
        case In:
        case Out: {
            // Stock-in and stock-out tables differ in the prefix alone, so one statement serves
            // both: arg(k) replaces each %1, giving InStocksNo or OutStocksNo. The values are
            // bound, which lets the quote in N3'% through unchanged.
            const QString k = m == In ? "InStocks" : "OutStocks";
            p.append(qMakePair(QStringLiteral("t"), QVariant((m == In ? inReasons : outReasons)[d.reason])));
            p.append(qMakePair(QStringLiteral("o"), QVariant(QString(d.other))));
            test::seedExec(db, QString("Insert Into %1MasterTable (%1No, %1Date, %1Status, %1WarehouseNo, %1Person, %1Type, "
                            "%1OtherNo) Values (:a, :b, :s, :w, :p, :t, :o)")
                        .arg(k),
                    p);
            break;
        }
        case Move:
            // For a transfer, wh is the warehouse the goods leave and wh2 the one they enter.
            p.append(qMakePair(QStringLiteral("x"), QVariant(QString(d.wh2))));
            p.append(qMakePair(QStringLiteral("o"), QVariant(QString(d.other))));
            test::seedExec(db, "Insert Into MoveMasterTable (MoveNo, MoveDate, MoveStatus, MoveFromWarehouseNo, MovePerson, "
                    "MoveToWarehouseNo, MoveOtherNo) Values (:a, :b, :s, :w, :p, :x, :o)",
                    p);
            break;
        case Check:
            // A count has no type and no other number, so the five common values suffice.
            test::seedExec(db, "Insert Into CheckStocksMasterTable (CheckStocksNo, CheckStocksDate, CheckStocksStatus, "
                    "CheckStocksWarehouseNo, CheckStocksPerson) Values (:a, :b, :s, :w, :p)",
                    p);
            break;
        }
    }
}

// Made without a parent: the caller owns the dialog.
TFrmSearchDialog *makeSearch(Member m, db::Database &db)
{
    switch (m) {
    case In:
        return new TFrmInStocksSearchCondition(nullptr, &db);
    case Out:
        return new TFrmOutStocksSearchCondition(nullptr, &db);
    case Move:
        return new TFrmMoveStocksSearchCondition(nullptr, &db);
    case Check:
        // Leaves the switch for the return at the end, so the function also returns a dialog on
        // the path after the switch.
        break;
    }
    return new TFrmCheckStocksSearchCondition(nullptr, &db);
}

// Indexed by Member. It is the result column from which the searches read the document number
// back.
const char *const kKeyColumn[] = {"InStocksNo", "OutStocksNo", "MoveNo", "CheckStocksNo"};
const char *const kSearchCaption[] = {"其它入库单查询", "其它出库单查询", "库存调拨单查询", "盘点单资料查询"};

// Puts a value into a condition's editor: dates "from|to", a list entry
// (empty: left as opened), a lookup box (resolved), or a text.
}  // namespace

// The class has no data members. A test that needs the database makes its own Fixture, so rows
// stored by one test don't have to be cleared for the next, and the tests can run singly or in
// another order.
class TestStockDialogs : public QObject {
    Q_OBJECT
private slots:
    void settings_data()
    {
        QTest::addColumn<int>("member");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(kSettings[i].name) << i;
    }

    // Defaults without a row; OK inserts exactly them. A row replaced with
    // every editor; a failed insert keeps the old row and the dialog open.
    void settings()
    {
        QFETCH(int, member);
        const SettingsMember &m = kSettings[member];
        const SettingsDialogKind k = m.kind();
        // Tests the first character: for "" that is the terminating zero, hence false.
        const bool reasons = *m.reasonDirection;
        Fixture f;
        {
            // A new dialog is made in every block, so what the later ones show has to come from
            // the stored row and cannot be left over from editors filled earlier.
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->windowTitle(), QString(m.caption));
            QVERIFY(!dlg->hadRow());
            QCOMPARE(dlg->checkBox("chk_AutoCheck")->text(), QString(m.checkCaption));
            QVERIFY(!dlg->checkBox("chk_AutoCheck")->isChecked());
            QCOMPARE(dlg->checkBox("chk_AutoPrint")->text(), QString("新增完后自动列印"));
            QVERIFY(!dlg->checkBox("chk_AutoPrint")->isChecked());
            // Compares existence itself, so a warning box appearing in stock-in or count fails
            // just as one missing from stock-out or transfer does.
            QCOMPARE(dlg->checkBox("chk_AutoStock") != nullptr, m.stockWarning);
            // The warning is the one box that starts ticked; both other boxes start clear.
            if (m.stockWarning) {
                QCOMPARE(dlg->checkBox("chk_AutoStock")->text(), QString("库存不足提醒"));
                QVERIFY(dlg->checkBox("chk_AutoStock")->isChecked());
            }
            QCOMPARE(labelOf(dlg.get(), "edt_AutoPerson"), QString("默认经办人员"));
            QCOMPARE(labelOf(dlg.get(), "edt_DefaultWarehouseNo"), QString(m.warehouseCaption));
            QCOMPARE(dlg->lookupBox("edt_DefaultWarehouseNo1") != nullptr, member == Move);
            if (member == Move)
                QCOMPARE(labelOf(dlg.get(), "edt_DefaultWarehouseNo1"), QString("默认调入仓库"));
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString());
            QCOMPARE(dlg->lookupBox("edt_DefaultWarehouseNo")->text(), QString());
            QCOMPARE(labelOf(dlg.get(), "cob_DefaultRowCount"), QString(m.rowCountCaption));
            // With 500 entries and "1" as the opening one, the list stands for 1 to 500.
            // storedOutsideTheLists() uses 0 and 501, the nearest values beyond either end.
            QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->count(), 500);
            QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentText(), QString("1"));
            // The reasons of the document's direction only, the empty one first, none chosen.
            QCOMPARE(dlg->comboBox("cob_MoveType") != nullptr, reasons);
            if (reasons) {
                QCOMPARE(labelOf(dlg.get(), "cob_MoveType"), QString("默认的异动原因"));
                QCOMPARE(entries(dlg->comboBox("cob_MoveType")),
                         member == In ? QStringList({"", "盘盈", "赠品"}) : QStringList({"", "报废", "领用"}));
                // Index -1 means no selection and differs from index 0, the empty entry.
                // currentText() is empty in both cases, so the index is what is tested.
                QCOMPARE(dlg->comboBox("cob_MoveType")->currentIndex(), -1);
            }
            QVERIFY(!dlg->findChild<QLineEdit *>("edt_DefaultDiscount"));
            // OK is pressed with no editor touched, so the row read below consists of the defaults
            // alone.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(k.table), 1);
        DocumentSettings s = f.stored(k);
        QVERIFY(s.hasRow());
        QVERIFY(!s.flag("AutoCheck"));
        QVERIFY(!s.flag("AutoPrint"));
        if (m.stockWarning)
            QVERIFY(s.flag("AutoStock"));
        QCOMPARE(s.defaultRowCount(), 1);
        QCOMPARE(f.db.scalar("Select AutoPerson From " + k.table).toString(), QString(""));
        QCOMPARE(f.db.scalar("Select DefaultWarehouse From " + k.table).toString(), QString(""));
        // The reason has to be stored as empty text and not as NULL. Comparing strings could not
        // show that, because a null QString equals an empty one.
        if (reasons)
            QVERIFY(!f.db.scalar("Select DefaultMoveType From " + k.table).isNull());

        // A row replaced: every editor written; another user's row stays.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, DefaultRowCount, AutoPerson) Values ('U2', 7, 'E02')");
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QVERIFY(dlg->hadRow());
            dlg->checkBox("chk_AutoCheck")->setChecked(true);
            dlg->checkBox("chk_AutoPrint")->setChecked(true);
            if (m.stockWarning)
                dlg->checkBox("chk_AutoStock")->setChecked(false);
            // Index 0 is the empty entry, so index 2 is the second reason: 赠品 for stock-in, 领用 for
            // stock-out. The stored text is compared with these further down.
            if (reasons)
                dlg->comboBox("cob_MoveType")->setCurrentIndex(2);
            dlg->comboBox("cob_DefaultRowCount")->setCurrentText("12");
            // A number is typed and the box is then left, as a user would do it. Leaving replaces
            // E01 by the name 张三, while the number stays behind as the box's Hint and is what gets
            // stored.
            ui::TLookupBox *person = dlg->lookupBox("edt_AutoPerson");
            person->setText("E01");
            person->leave();
            QCOMPARE(person->text(), QString("张三"));
            ui::TLookupBox *w = dlg->lookupBox("edt_DefaultWarehouseNo");
            w->setText("W2");
            w->leave();
            QCOMPARE(w->text(), QString("门市仓"));
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        // Read again, because s still describes the row of defaults that has just been replaced.
        s = f.stored(k);
        QVERIFY(s.flag("AutoCheck"));
        QVERIFY(s.flag("AutoPrint"));
        if (m.stockWarning)
            QVERIFY(!s.flag("AutoStock"));
        if (reasons)
            QCOMPARE(s.text("DefaultMoveType"), member == In ? QString("赠品") : QString("领用"));
        QCOMPARE(s.defaultRowCount(), 12);
        QCOMPARE(s.text("AutoPerson"), QString("E01"));
        // The dialog takes numbers only. The person's name, the person's D1 and the warehouse name
        // must be found in the settings along with them.
        QCOMPARE(s.text("AutoPersonName"), QString("张三"));
        QCOMPARE(s.text("UserTypeNo"), QString("D1"));
        QCOMPARE(s.text("DefaultWarehouse"), QString("W2"));
        QCOMPARE(s.text("WarehouseName"), QString("门市仓"));
        // Two rows prove a replacement: U1's old row is gone, not joined by a second one, and U2's
        // row still has its row count of 7.
        QCOMPARE(f.rows(k.table), 2);
        QCOMPARE(f.stored(k, "U2").defaultRowCount(), 7);

        // Shown again: the stored row. A failed insert rolls the delete back.
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QVERIFY(dlg->checkBox("chk_AutoCheck")->isChecked());
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString("张三"));
            // The box shows the name, and Hint holds the number behind it. Both must be restored,
            // or the next OK would lose the number.
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->Hint(), QString("E01"));
            QCOMPARE(dlg->lookupBox("edt_DefaultWarehouseNo")->Hint(), QString("W2"));
            QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentText(), QString("12"));
            if (reasons)
                QCOMPARE(dlg->comboBox("cob_MoveType")->currentIndex(), 2);
            // An inactive person and an unknown warehouse are dropped.
            dlg->lookupBox("edt_AutoPerson")->setText("E09");
            dlg->lookupBox("edt_AutoPerson")->leave();
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString());
            dlg->lookupBox("edt_DefaultWarehouseNo")->setText("W9");
            dlg->lookupBox("edt_DefaultWarehouseNo")->leave();
            // Set to the opposite of the stored value on purpose. After the failed save the dialog
            // must still show the box clear while the table still has it set, which tells kept
            // input from a reloaded row.
            dlg->checkBox("chk_AutoCheck")->setChecked(false);
            // Taken after the editors were changed but before OK, so it also covers U2's row.
            const QStringList before = test::tableRows(f.db, k.table);
            {
                // The trigger lets the delete through and makes the insert fail, so a save without
                // a transaction would lose the old row here. It has to be gone at the closing
                // brace, because the next OK is expected to succeed.
                test::FailingTrigger fail(f.db, k.table, "INSERT");
                ui::MessageRecorder rec;
                dlg->BitBtn1->click();
                QCOMPARE(rec.last(), k.failureText);
                // Checks the wording as well: the settings caption followed by a fixed ending.
                // Comparing with k.failureText alone would accept any text the kind happens to
                // hold.
                QCOMPARE(rec.last(), QString(m.caption) + "错误，请您稍候再试！");
                QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
                QVERIFY(dlg->isVisible());
                // Rejected is also the value a QDialog starts with, so this says that it was not
                // accepted; that it is still open is shown by isVisible().
                QCOMPARE(dlg->result(), int(QDialog::Rejected));
                QVERIFY(!dlg->checkBox("chk_AutoCheck")->isChecked());
            }
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // The same dialog is confirmed again without re-entering anything: a failed save must
            // leave it usable.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QVERIFY(!s.flag("AutoCheck"));
        // E09 and W9 were emptied on leaving their boxes, so empty values replace the E01 and W2
        // stored before.
        QCOMPARE(s.text("AutoPerson"), QString());
        QCOMPARE(s.text("DefaultWarehouse"), QString());
        QCOMPARE(f.rows(k.table), 2);
    }

    // A stored reason that is no longer a movement type of the direction
    // (or one of the other direction) shows none and is stored empty; a
    // stored row count outside 1 to 500 shows none and OK refuses until one
    // is chosen; Cancel writes nothing.
    void storedOutsideTheLists_data()
    {
        // Each row sets a row count outside the list, 0 or 501, and the first three add a reason
        // the dialog cannot offer: 报损 is in neither direction, while 报废 and 盘盈 exist but belong to
        // the opposite one.
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("stock-in, reason gone") << int(In) << "报损" << 0;
        QTest::newRow("stock-in, reason of stock-out") << int(In) << "报废" << 501;
        QTest::newRow("stock-out, reason of stock-in") << int(Out) << "盘盈" << 0;
        QTest::newRow("transfer") << int(Move) << "" << 501;
        QTest::newRow("count") << int(Check) << "" << 0;
    }

    // Runs three rounds on one stored row: OK without a valid row count is refused, Cancel
    // discards a valid choice, and a new dialog with a valid choice is saved. The first two
    // compare the whole table with its state at the start.
    void storedOutsideTheLists()
    {
        QFETCH(int, member);
        QFETCH(QString, reason);
        QFETCH(int, rowCount);
        const SettingsMember &m = kSettings[member];
        const SettingsDialogKind k = m.kind();
        Fixture f;
        // An empty reason marks the two kinds without a reason list, so the insert leaves out
        // DefaultMoveType. AutoPrint is set to 1 in both statements so that the last round can
        // show that a valid setting survives next to the dropped ones.
        if (reason.isEmpty())
            test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, DefaultRowCount, AutoPrint) Values ('U1', :n, 1)",
                      {{"n", rowCount}});
        else
            test::seedExec(f.db, "Insert Into " + k.table +
                          " (UserNo, DefaultRowCount, AutoPrint, DefaultMoveType) Values ('U1', :n, 1, :r)",
                      {{"n", rowCount}, {"r", reason}});
        const QStringList before = test::tableRows(f.db, k.table);
        std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
        dlg->show();
        QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentIndex(), -1);
        if (!reason.isEmpty())
            QCOMPARE(dlg->comboBox("cob_MoveType")->currentIndex(), -1);
        {
            ui::MessageRecorder rec;
            // No trigger is at work here: the missing row count alone makes OK fail, with the same
            // failure text as a database error.
            dlg->BitBtn1->click();
            QCOMPARE(rec.last(), k.failureText);
            QVERIFY(dlg->isVisible());
        }
        QCOMPARE(test::tableRows(f.db, k.table), before);
        // Cancel leaves the row as it was.
        dlg->comboBox("cob_DefaultRowCount")->setCurrentText("500");
        // 500 has been chosen by now, so OK would have saved. That the table is unchanged
        // afterwards is due to Cancel.
        dlg->BitBtn2->click();
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(test::tableRows(f.db, k.table), before);
        // Shown again and confirmed: the row count chosen, the reason empty.
        dlg.reset(m.make(f.db));
        // Neither earlier round wrote anything, so this dialog starts again from the invalid count
        // and needs one chosen before OK.
        dlg->show();
        dlg->comboBox("cob_DefaultRowCount")->setCurrentText("500");
        dlg->BitBtn1->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        const DocumentSettings s = f.stored(k);
        QCOMPARE(s.defaultRowCount(), 500);
        QVERIFY(s.flag("AutoPrint"));
        if (!reason.isEmpty()) {
            QCOMPARE(s.text("DefaultMoveType"), QString());
            // As with the defaults, the dropped reason is stored as empty text, not as NULL.
            QVERIFY(!f.db.scalar("Select DefaultMoveType From " + k.table).isNull());
        }
        QCOMPARE(f.rows(k.table), 1);
    }

    // The transfer keeps the warehouse goods leave and the one they enter,
    // each looked up on its own; the same warehouse may be both.
    void transferWarehouses_data()
    {
        // The two names are the texts expected after leaving the boxes. An empty one means that
        // the number did not resolve or that none was typed.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("fromName");
        QTest::addColumn<QString>("toName");
        QTest::newRow("two warehouses") << "W2" << "W1" << "门市仓" << "总仓";
        QTest::newRow("the same one") << "W1" << "W1" << "总仓" << "总仓";
        QTest::newRow("only the receiving one") << "" << "W2" << "" << "门市仓";
        QTest::newRow("unknown receiving one") << "W1" << "W9" << "总仓" << "";
    }

    // Types both numbers, saves, and then reads the result twice: once from the stored settings
    // and once from a second dialog. Mixing up the two boxes anywhere on the way shows in the rows
    // where the warehouses differ.
    void transferWarehouses()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, fromName);
        QFETCH(QString, toName);
        Fixture f;
        {
            TfrmSetMove dlg("U1", nullptr, &f.db);
            dlg.show();
            dlg.lookupBox("edt_DefaultWarehouseNo")->setText(from);
            dlg.lookupBox("edt_DefaultWarehouseNo")->leave();
            dlg.lookupBox("edt_DefaultWarehouseNo1")->setText(to);
            dlg.lookupBox("edt_DefaultWarehouseNo1")->leave();
            QCOMPARE(dlg.lookupBox("edt_DefaultWarehouseNo")->text(), fromName);
            QCOMPARE(dlg.lookupBox("edt_DefaultWarehouseNo1")->text(), toName);
            dlg.BitBtn1->click();
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
        }
        const DocumentSettings s = f.stored(setMoveKind());
        // The expected number depends on the name: where no name was found, the number must not be
        // stored either. With W1 and W9, DefaultWarehouse is W1 and DefaultWarehouse1 is empty
        // although W9 was typed.
        QCOMPARE(s.text("DefaultWarehouse"), fromName.isEmpty() ? QString() : from);
        QCOMPARE(s.text("DefaultWarehouse1"), toName.isEmpty() ? QString() : to);
        QCOMPARE(s.text("WarehouseName"), fromName);
        QCOMPARE(s.text("WarehouseName1"), toName);
        // Shown again: both boxes as stored, each with its own number.
        TfrmSetMove dlg("U1", nullptr, &f.db);
        dlg.show();
        QCOMPARE(dlg.lookupBox("edt_DefaultWarehouseNo")->text(), fromName);
        QCOMPARE(dlg.lookupBox("edt_DefaultWarehouseNo")->Hint(), s.text("DefaultWarehouse"));
        QCOMPARE(dlg.lookupBox("edt_DefaultWarehouseNo1")->text(), toName);
        QCOMPARE(dlg.lookupBox("edt_DefaultWarehouseNo1")->Hint(), s.text("DefaultWarehouse1"));
    }

    // Esc cancels the stock-in and count dialogs only.
    void escape_data()
    {
        QTest::addColumn<int>("member");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(kSettings[i].name) << i;
    }

    // A plain QDialog closes on Esc, so staying open is special behaviour of the stock-out and
    // transfer dialogs. In neither case may a row be written.
    void escape()
    {
        QFETCH(int, member);
        Fixture f;
        std::unique_ptr<TFrmSettingsDialog> dlg(kSettings[member].make(f.db));
        dlg->show();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QCOMPARE(dlg->isVisible(), !kSettings[member].escCancels);
        QCOMPARE(f.rows(kSettings[member].kind().table), 0);
    }

    // Builds the same set of cases for the four kinds, with the check box names put together from
    // prefixes. The expected numbers are in sorted order, because search() sorts what it finds
    // before comparing.
    void search_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QStringList>("terms");  // "check|editor|value"
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"N1", "N2", "N3'%"};
        const char *prefixes[] = {"InStocks", "OutStocks", "Move", "CheckStocks"};
        const char *names[] = {"stock-in: ", "stock-out: ", "transfer: ", "count: "};
        for (int m = 0; m < 4; ++m) {
            const QString p = prefixes[m];
            // The count names its number, warehouse and person boxes CheckStatus...
            const QString q = m == Check ? "CheckStatus" : p;
            // Starts a row and fills member and terms; the caller streams the expected numbers
            // into the result. The reference return type is needed: a plain auto return would try
            // to hand back a copy of the QTestData.
            auto row = [&](const QString &name, const QStringList &terms) -> QTestData & {
                return QTest::newRow(qPrintable(names[m] + name)) << m << terms;
            };
            row("nothing ticked", {}) << all;
            // N2 lies on the first day of the period and N3'% on the last, so losing either
            // boundary drops a document.
            row("dates, both days included", {"chk_DD|DateTimePicker1|2026-06-10|2026-06-20"})
                << QStringList{"N2", "N3'%"};
            // The empty list is not compared: search() expects a refusal for this period and
            // returns before running a statement.
            row("dates, from after to", {"chk_DD|DateTimePicker1|2026-06-20|2026-06-10"}) << QStringList{};
            // The number is matched as a part of the text: "2" occurs in N2 alone.
            row("number", {"chk_" + q + "No|Edit1|2"}) << QStringList{"N2"};
            row("number: empty finds all", {"chk_" + q + "No|Edit1|"}) << all;
            // As a wildcard the percent sign would match all three numbers; taken literally it
            // occurs in N3'% alone.
            row("number: percent literal", {"chk_" + q + "No|Edit1|%"}) << QStringList{"N3'%"};
            row("number: quote literal", {"chk_" + q + "No|Edit1|'"}) << QStringList{"N3'%"};
            // Pasted into the statement, this value would end the text and add a condition true
            // for every row. Bound as a value it is just a text that no number contains, so
            // nothing is found.
            row("number: quote closing the text", {"chk_" + q + "No|Edit1|N1') Or ('1'='1"}) << QStringList{};
            // The count's status box keeps the CheckStocks prefix, unlike its number, warehouse
            // and person boxes, so q cannot be used here.
            const QString status = m == Check ? "chk_CheckStocksStatus" : "chk_" + p + "Status";
            // The empty value leaves the list at its opening entry 已审核, and N1 is the one audited
            // document.
            row("status: first entry", {status + "|ComboBox1|"}) << QStringList{"N1"};
            row("status: 未审核", {status + "|ComboBox1|未审核"}) << QStringList{"N2", "N3'%"};
            const QString person = m == Move ? "chk_MovePerson" : "chk_" + q + "Person";
            row("person", {person + "|DBEditEh2|E02"}) << QStringList{"N2"};
            // Unlike the number, an empty person is compared for equality: it finds the document
            // without a person instead of all three.
            row("person: none chosen", {person + "|DBEditEh2|"}) << QStringList{"N3'%"};
            // The transfer has two warehouse conditions in place of one: DBEditEh3 holds the
            // warehouse the goods leave, DBEditEh1 the one they enter.
            if (m == Move) {
                row("from warehouse", {"chk_MoveOut|DBEditEh3|W1"}) << QStringList{"N1"};
                row("to warehouse", {"chk_MoveIn|DBEditEh1|W1"}) << QStringList{"N3'%"};
                row("both warehouses", {"chk_MoveOut|DBEditEh3|W2", "chk_MoveIn|DBEditEh1|W2"})
                    << QStringList{"N2"};
                // N1 leaves W1 and N3'% enters W1, but no document does both. Joining the
                // conditions with Or would find two documents here.
                row("both warehouses, none such", {"chk_MoveOut|DBEditEh3|W1", "chk_MoveIn|DBEditEh1|W1"})
                    << QStringList{};
            } else {
                row("warehouse", {"chk_" + q + "WarehouseNo|DBEditEh3|W1"}) << QStringList{"N1"};
                row("warehouse: none chosen", {"chk_" + q + "WarehouseNo|DBEditEh3|"}) << QStringList{"N3'%"};
            }
            if (m == In || m == Out) {
                // Nothing is chosen, so the opening entry counts: 盘盈 or 报废, the reason of N1 and
                // N3'%.
                row("type: first entry", {"chk_" + p + "Type|ComboBox2|"}) << QStringList{"N1", "N3'%"};
                row("type: second", {"chk_" + p + "Type|ComboBox2|" + (m == In ? "赠品" : "领用")})
                    << QStringList{"N2"};
            }
            if (m != Check) {
                row("other number", {"chk_" + p + "OtherNo|Edit6|R-1"}) << QStringList{"N1"};
                row("other number: quote", {"chk_" + p + "OtherNo|Edit6|'"}) << QStringList{"N2"};
                row("other number: percent", {"chk_" + p + "OtherNo|Edit6|%"}) << QStringList{"N3'%"};
                // The leading blank belongs to the value. If it were trimmed, R-1 would match and
                // N1 would be found.
                row("other number: blanks kept", {"chk_" + p + "OtherNo|Edit6| R-1"}) << QStringList{};
            }
            // The period holds N1 and N2, and the status fits N2 and N3'%. The two conditions
            // together leave N2.
            row("date and status", {"chk_DD|DateTimePicker1|2026-06-01|2026-06-15", status + "|ComboBox1|未审核"})
                << QStringList{"N2"};
        }
    }

    // Opens the dialog, checks its starting values, enters the terms and presses OK. It then runs
    // the dialog's own statement with its bound values, so the conditions are judged by the
    // documents they find and not by their text.
    void search()
    {
        QFETCH(int, member);
        QFETCH(QStringList, terms);
        QFETCH(QStringList, expected);
        const Member m = Member(member);
        Fixture f;
        insertDocuments(f.db, m);
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        dlg->show();
        // The period opens as the single day 2026-06-10. A case that leaves chk_DD clear still
        // expects documents of other days, so the dates must not count until that box is ticked.
        QCOMPARE(dlg->dateEdit("DateTimePicker1")->date(), QDate(2026, 6, 10));
        QCOMPARE(dlg->dateEdit("DateTimePicker2")->date(), QDate(2026, 6, 10));
        QCOMPARE(dlg->comboBox("ComboBox1")->currentText(), QString("已审核"));
        for (const QString &term : terms) {
            test::enterSearchTerm(*dlg, term);
            // A failed check inside enterSearchTerm() returns from that helper only. Without this
            // test the loop would go on and press OK with terms half entered.
            if (QTest::currentTestFailed())
                return;
        }
        // Must exist before OK is pressed, so that a refusal is recorded.
        ui::MessageRecorder rec;
        dlg->BitBtn1->click();
        // The helper derives the expected refusal from the terms. An empty text means that the
        // period is in order, or that the case has none, and the search goes on.
        if (const QString refusal = test::periodRefusal(terms); !refusal.isEmpty()) {
            // A period ending before it starts: refused, nothing searched.
            QCOMPARE(rec.last(), refusal);
            QVERIFY(dlg->result() != QDialog::Accepted);
            return;
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The statement is offered both as a property and through a method, and the two must
        // agree.
        QCOMPARE(dlg->property("ResultSQL").toString(), dlg->resultSql());
        QVERIFY(dlg->resultSql().startsWith("Select * From "));
        // The dialog leaves sorting to whoever runs the statement, so no order may be built in.
        QVERIFY(!dlg->resultSql().contains("Order", Qt::CaseInsensitive));
        QSqlQuery q = f.db.exec(dlg->resultSql(), dlg->resultParams());
        QStringList found;
        while (q.next())
            found << q.value(kKeyColumn[m]).toString();
        // Without an order in the statement the engine may return the rows in any sequence, so
        // they are sorted to match the expected lists.
        found.sort();
        QCOMPARE(found, expected);
    }

    // The screen order of the boxes and the order of their terms in the
    // statement (every box ticked); the type lists offer the reasons of
    // their direction with no empty entry.
    void conditions_data()
    {
        // The two orders are listed apart because they can differ. Stock-in shows the status above
        // the number but puts the number first in the statement; the transfer shows the person
        // fourth and puts it last.
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("screen");   // check box: caption
        QTest::addColumn<QStringList>("columns");  // in the order of the statement
        QTest::newRow("stock-in") << int(In) << "其它入库单查询"
                                  << QStringList{"chk_DD:单据日期", "chk_InStocksStatus:审核状态",
                                                 "chk_InStocksNo:入库单号", "chk_InStocksWarehouseNo:仓    库",
                                                 "chk_InStocksPerson:经办人", "chk_InStocksType:入库类型",
                                                 "chk_InStocksOtherNo:相关号码"}
                                  << QStringList{"InStocksDate", "InStocksNo", "InStocksStatus",
                                                 "InStocksWarehouseNo", "InStocksPerson", "InStocksType",
                                                 "InStocksOtherNo"};
        QTest::newRow("stock-out") << int(Out) << "其它出库单查询"
                                   << QStringList{"chk_DD:单据日期", "chk_OutStocksNo:出库单号",
                                                  "chk_OutStocksStatus:审核状态",
                                                  "chk_OutStocksWarehouseNo:仓    库", "chk_OutStocksPerson:经办人",
                                                  "chk_OutStocksType:出库类型", "chk_OutStocksOtherNo:相关号码"}
                                   << QStringList{"OutStocksDate", "OutStocksNo", "OutStocksStatus",
                                                  "OutStocksWarehouseNo", "OutStocksPerson", "OutStocksType",
                                                  "OutStocksOtherNo"};
        QTest::newRow("transfer") << int(Move) << "库存调拨单查询"
                                  << QStringList{"chk_DD:单据日期", "chk_MoveStatus:审核状态", "chk_MoveNo:调拨单号",
                                                 "chk_MovePerson:经办人", "chk_MoveOut:调出仓库",
                                                 "chk_MoveIn:调入仓库", "chk_MoveOtherNo:相关号码"}
                                  << QStringList{"MoveDate", "MoveNo", "MoveStatus", "MoveFromWarehouseNo",
                                                 "MoveToWarehouseNo", "MoveOtherNo", "MovePerson"};
        QTest::newRow("count") << int(Check) << "盘点单资料查询"
                               << QStringList{"chk_DD:单据日期", "chk_CheckStocksStatus:单据状态",
                                              "chk_CheckStatusNo:盘点单号", "chk_CheckStatusWarehouseNo:仓    库",
                                              "chk_CheckStatusPerson:经办人"}
                               << QStringList{"CheckStocksDate", "CheckStocksNo", "CheckStocksStatus",
                                              "CheckStocksWarehouseNo", "CheckStocksPerson"};
    }

    // Checks the layout first, then ticks every box and follows the columns through the statement.
    // The date condition binds two values, from and to, so there is one parameter more than there
    // are columns: 8 for the 7 columns of stock-in, 6 for the 5 of the count.
    void conditions()
    {
        QFETCH(int, member);
        QFETCH(QString, caption);
        QFETCH(QStringList, screen);
        QFETCH(QStringList, columns);
        const Member m = Member(member);
        Fixture f;
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        dlg->show();
        QCOMPARE(dlg->windowTitle(), caption);
        QCOMPARE(dlg->BitBtn1->text(), QString("确定"));
        QCOMPARE(dlg->BitBtn2->text(), QString("取消"));
        QStringList shown;
        QList<QCheckBox *> boxes = dlg->findChildren<QCheckBox *>();
        // findChildren() does not go by position, so the boxes are sorted from top to bottom. y()
        // is relative to the parent widget, so the comparison holds for boxes that share a parent,
        // and it needs the layout made by show().
        std::sort(boxes.begin(), boxes.end(), [](QCheckBox *a, QCheckBox *b) { return a->y() < b->y(); });
        for (QCheckBox *c : boxes)
            shown << c->objectName() + ":" + c->text();
        QCOMPARE(shown, screen);
        QVERIFY(!dlg->findChild<QWidget *>("DBEditEh1") || m == Move);
        // Unlike the settings dialog, which starts with an empty entry and none selected, the
        // search list has the reasons alone and opens on the first.
        if (m == In || m == Out) {
            QComboBox *types = dlg->comboBox("ComboBox2");
            QCOMPARE(entries(types), m == In ? QStringList({"盘盈", "赠品"}) : QStringList({"报废", "领用"}));
            QCOMPARE(types->currentIndex(), 0);
        }
        for (QCheckBox *c : boxes)
            c->setChecked(true);
        // Makes the statement directly, without pressing OK, so the dialog is not closed on the
        // way.
        dlg->build();
        const QString sql = dlg->resultSql();
        // Each column is searched from the place of the one before and must lie beyond it. A
        // missing column gives -1 and fails as well. The blank after the name keeps a longer
        // column name with the same beginning from matching.
        int at = 0;
        for (const QString &column : columns) {
            const int i = sql.indexOf(f.db.canonicalColumn(f.db.canonicalTable(dlg->kind().masterView), column) + " ",
                                      at);
            QVERIFY2(i > at, qPrintable(column + " in " + sql));
            at = i;
        }
        // Every term a bound value; the statement runs on the engine.
        QCOMPARE(dlg->resultParams().size(), columns.size() + 1);
        // No documents were inserted here, so nothing is read from the result; the call is there
        // for the engine to accept the statement and its values.
        f.db.exec(sql, dlg->resultParams());
    }

    // With no movement type of the direction the type list is empty and the
    // ticked condition compares with the empty text.
    void noMovementTypes_data()
    {
        QTest::addColumn<int>("member");
        QTest::newRow("stock-in") << int(In);
        QTest::newRow("stock-out") << int(Out);
    }

    // Leaves N2 as the one document without a type and empties the direction's list. The search
    // must then find just N2, which shows that a ticked box with nothing to choose still limits
    // the result.
    void noMovementTypes()
    {
        QFETCH(int, member);
        const Member m = Member(member);
        Fixture f;
        insertDocuments(f.db, m);
        const QString k = m == In ? "InStocks" : "OutStocks";
        test::seedExec(f.db, QString("Update %1MasterTable Set %1Type = '' Where %1No = 'N2'").arg(k));
        // The types of the other direction stay in the table, so a list that ignored the direction
        // would not come out empty.
        test::seedExec(f.db, "Delete From MoveTypeTable Where MoveType = :t", {{"t", m == In ? "入库" : "出库"}});
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        dlg->show();
        QCOMPARE(dlg->comboBox("ComboBox2")->count(), 0);
        dlg->checkBox("chk_" + k + "Type")->setChecked(true);
        dlg->BitBtn1->click();
        QSqlQuery q = f.db.exec(dlg->resultSql(), dlg->resultParams());
        QStringList found;
        while (q.next())
            found << q.value(kKeyColumn[m]).toString();
        QCOMPARE(found, QStringList{"N2"});
        // The settings list keeps its empty entry alone.
        std::unique_ptr<TFrmSettingsDialog> set(kSettings[m].make(f.db));
        // This dialog is never shown: its reason list must be filled as soon as it is made.
        QCOMPARE(entries(set->comboBox("cob_MoveType")), QStringList{""});
    }

    // Every stock document kind's screen comes with its 单据设置 and 查询,
    // installed by the stock area's registration from its screen.
    void everyStockKindHasItsDialogs()
    {
        // Works without a Fixture: registration and the hooks are looked up by form name, with no
        // database opened.
        ui::ScreenRegistry screens;
        registerStock(screens);
        QStringList kinds;
        for (const DocumentDescription &d : documentDescriptions()) {
            // Takes the kinds from the document descriptions and not from kForms, so a stock kind
            // added there without its dialogs fails here.
            if (!d.stockMove)
                continue;
            kinds << d.formName;
            QVERIFY2(screens.contains(d.formName), qPrintable(d.formName));
            QVERIFY2(screens.hasHook<DocumentForm::SettingsDialog>(d.formName), qPrintable(d.formName));
            QVERIFY2(screens.hasHook<DocumentForm::SearchDialog>(d.formName), qPrintable(d.formName));
        }
        // The loop would pass without a check if no description had stockMove set; the count rules
        // that out and must be raised along with a new stock kind.
        QCOMPARE(kinds.size(), 4);
    }

    // 单据设置 and 查询 of the four forms open these members; the form reads
    // the settings again after the dialog and reopens its list on OK.
    void installedOnTheForms_data()
    {
        QTest::addColumn<int>("member");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(kForms[i].formName) << i;
    }

    // Drives a real form through both buttons: the settings dialog is confirmed with 20 rows, a
    // search for "2" narrows the list from three documents to one, and a cancelled search leaves
    // that one. The captions prove that the right dialog of the four was opened.
    void installedOnTheForms()
    {
        QFETCH(int, member);
        const Member m = Member(member);
        const FormKind &fk = kForms[member];
        Fixture f;
        insertDocuments(f.db, m);
        // The three documents are moved to the login day, and the form's list is then expected to
        // open with all of them.
        test::seedExec(f.db, QString("Update %1 Set %2 = '2026-06-10'").arg(fk.master, fk.date));
        // Rights and login have to be in place before the form is made below.
        f.user.grant(fk.formName).logIn(QDate(2026, 6, 10));
        // Declared before the form and so destroyed after it: the folder that ExePath names exists
        // as long as the form does.
        QTemporaryDir dir;
        login().ExePath = dir.path() + "/";
        const DocumentDescription kind = describe(fk);
        const std::unique_ptr<DocumentForm> form = test::bareForm(kind, f.db);
        DocumentForm &w = *form;
        w.resize(900, 500);
        w.show();
        QCOMPARE(w.listCount(), 3);
        test::DialogDriver driver;
        QString title;
        // Set before the action is triggered, because the dialog is worked and closed while
        // trigger() is still running. done() afterwards shows that a dialog really came up.
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            d->findChild<QComboBox *>("cob_DefaultRowCount")->setCurrentText("20");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w.SetButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString(kSettings[member].caption));
        // Read from the form and not from the table: the form has to pick up the new settings
        // without being reopened.
        QCOMPARE(w.settings().defaultRowCount(), 20);
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            // The box is normally "chk_" plus the key column, such as chk_MoveNo. For the count
            // that would give chk_CheckStocksNo, but its box is called chk_CheckStatusNo.
            d->findChild<QCheckBox *>(m == Check ? "chk_CheckStatusNo" : QString("chk_%1").arg(fk.key))
                ->setChecked(true);
            d->findChild<QLineEdit *>("Edit1")->setText("2");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w.SearchButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString(kSearchCaption[member]));
        QCOMPARE(w.listCount(), 1);
        QCOMPARE(w.currentNumber(), QString("N2"));
        // Cancel keeps the list.
        driver.onDialog([&](QDialog *d) { d->findChild<QPushButton *>("BitBtn2")->click(); });
        w.SearchButton->trigger();
        QVERIFY(driver.done());
        // Still the one document found before: Cancel neither searches anew nor brings back the
        // full list of three.
        QCOMPARE(w.listCount(), 1);
    }

    void pictures()
    {
        Fixture f;
        // The dialogs have no parent and are deleted in the loop, while f.db, which they were
        // given, is still alive. The first of each pair becomes part of the picture's file name.
        const QList<std::pair<QString, QWidget *>> dialogs{
            {"setinstocks", new TfrmSetInStocks("U1", nullptr, &f.db)},
            {"setoutstocks", new TfrmSetOutStocks("U1", nullptr, &f.db)},
            {"setmove", new TfrmSetMove("U1", nullptr, &f.db)},
            {"setcheck", new TfrmSetCheck("U1", nullptr, &f.db)},
            {"instockssearch", new TFrmInStocksSearchCondition(nullptr, &f.db)},
            {"outstockssearch", new TFrmOutStocksSearchCondition(nullptr, &f.db)},
            {"movestockssearch", new TFrmMoveStocksSearchCondition(nullptr, &f.db)},
            {"checkstockssearch", new TFrmCheckStocksSearchCondition(nullptr, &f.db)},
        };
        for (const auto &[name, d] : dialogs) {
            d->show();
            QVERIFY(d->grab().save(test::picturePath("kelvo_" + name + ".png")));
            delete d;
        }
    }
};

KELVO_TEST_MAIN(TestStockDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_stockdialogs.moc"
