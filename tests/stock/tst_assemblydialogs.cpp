// KELVO_DB_TEST
// The settings and search dialogs of the assembly document and the cost
// adjustment: per settings member the defaults without a row, OK inserting
// them, a row replaced in one transaction (a failed insert keeps the old
// row), each value in its own column (the two warehouses and the two row
// counts of the assembly never swapped), stored row counts outside 1 to 500;
// per search member a table of conditions with quotes and '%' matching
// themselves, the screen and term order, the warehouse boxes' refusals; the
// installation on the two forms; pictures of the dialogs.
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
#include "stock/assemblydialogs.h"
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

// Staff E01 张三 and E02 李四 of D1 at work, E09 王五 departed; warehouses
// W1 总仓 and W2 门市仓; U1 logged in on 2026-06-10.
using Fixture = test::DialogFixture;

// The values are array indexes as well as names: members[] in settingsMember(), kKeyColumn and
// names[] in search_data() are all subscripted with them, and the data rows pass them as int. A
// new member needs an entry at the same position in each, and the two-way choices between Assembly
// and Cost need another branch.
enum Member { Assembly, Cost };

struct Check {
    const char *name, *caption, *column;
    bool on;  // without a row
};
// A lookup box stores a number and shows a name: column is where the number is saved, nameColumn
// the name read back with the settings. W1 and 总仓 are such a pair.
struct Box {
    const char *name, *label, *column, *nameColumn;
};
struct RowCount {
    const char *name, *label, *column;
};
// What the tests expect of one settings dialog, written out by hand so that the dialog class and
// its SettingsDialogKind are checked against it and not against themselves. make returns a bare
// pointer to a dialog without a parent, which the caller has to own; the tests put it in a
// unique_ptr.
struct SettingsMember {
    const char *name;
    std::function<TFrmSettingsDialog *(db::Database &)> make;
    std::function<SettingsDialogKind()> kind;
    const char *objectName, *caption, *failure, *table;
    QList<Check> checks;
    Box person;
    QList<Box> warehouses;
    QList<RowCount> rowCounts;
};

const Box kPerson{"edt_AutoPerson", "默认经办人员", "AutoPerson", "AutoPersonName"};

// The table is built on the first call and kept until the program ends, so the returned references
// stay valid. m is not checked and has to be a Member value. Where a member has two warehouses or
// row counts, the incoming one is listed first; the tests rely on that order through first(),
// last() and the pick arrays.
const SettingsMember &settingsMember(int m)
{
    static const SettingsMember members[] = {
        {"assembly",
         [](db::Database &d) { return new TfrmSetInOutStocks("U1", nullptr, &d); },
         setInOutStocksKind,
         "frmSetInOutStocks",
         "拆组单参数设置",
         "拆组单参数设置错误，请您稍候再试！",
         "InOutStocksSetTable",
         {{"chk_AutoCheck", "存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)", "AutoCheck", false},
          {"chk_AutoStock", "库存不足提醒", "AutoStock", true},
          {"chk_AutoPrint", "新增完后自动列印", "AutoPrint", false}},
         kPerson,
         {{"edt_DefaultInWarehouseNo", "默认入库仓库", "DefaultInWarehouse", "DefaultInWarehouseName"},
          {"edt_DefaultOutWarehouseNo", "默认出库仓库", "DefaultOutWarehouse", "DefaultOutWarehouseName"}},
         {{"cob_DefaultInRowCount", "入库表格行数", "DefaultInRowCount"},
          {"cob_DefaultOutRowCount", "出库表格行数", "DefaultOutRowCount"}}},
        {"cost",
         [](db::Database &d) { return new TfrmSetCost("U1", nullptr, &d); },
         setCostKind,
         "frmSetCost",
         "成本调整单设置",
         "成本调整单参数设置错误，请您稍候再试！",
         "CostSetTable",
         {{"chk_AutoCheck", "存盘后自动审核", "AutoCheck", false},
          {"chk_AutoPrint", "新增完后自动列印", "AutoPrint", false}},
         kPerson,
         {{"edt_DefaultWarehouseNo", "默认仓库", "DefaultWarehouse", "WarehouseName"}},
         {{"cob_DefaultRowCount", "表格行数", "DefaultRowCount"}}},
    };
    return members[m];
}

// Finds a label by the name pattern lbl_ plus the editor's name. A missing label gives an empty
// text, so the comparison in the test fails instead of the program stopping on a null pointer.
QString labelOf(QWidget *dlg, const QString &editor)
{
    auto *l = dlg->findChild<QLabel *>("lbl_" + editor);
    return l ? l->text() : QString();
}

// The lookup box resolved from a typed number.
void choose(TFrmSettingsDialog &dlg, const QString &box, const QString &number)
{
    // Typing alone does not resolve the number; the box looks it up when it is left. A number
    // without a usable record, such as the departed E09, is expected to leave the box empty.
    dlg.lookupBox(box)->setText(number);
    dlg.lookupBox(box)->leave();
}

// Per member, what a user who changes every value enters: each warehouse
// and row count its own value, so that two swapped columns show.
const char *const kWarehousePick[] = {"W1", "W2"};
const char *const kWarehouseName[] = {"总仓", "门市仓"};
// Neither value equals the default 1, and the two differ, so a count that was not saved or went to
// the other column is noticed.
const int kRowCountPick[] = {12, 34};

// ---------------------------------------------------------------- search

// Three documents of a kind:
//   N1   2026-06-01 已审核 in W1 out W2 E01 XC-1
//   N2   2026-06-10 未审核 in W2 out W2 E02 O'2
//   N3'% 2026-06-20 未审核 in "" out W1 ""  付5%
// (a cost adjustment has the in warehouse alone, no other number searched)
void insertDocuments(db::Database &db, Member m)
{
    struct Doc {
        const char *no, *date, *status, *in, *out, *person, *other;
    };
    // The rows are chosen so that one value separates them: N3'% carries a quote and a percent
    // sign in its number and has no person and no incoming warehouse, which lets the tests search
    // for wildcards and for empty values. W1 is incoming in N1 and outgoing in N3'%, so a mix-up
    // of the two columns gives a different result.
    const Doc docs[] = {
        {"N1", "2026-06-01", "已审核", "W1", "W2", "E01", "XC-1"},
        {"N2", "2026-06-10", "未审核", "W2", "W2", "E02", "O'2"},
        {"N3'%", "2026-06-20", "未审核", "", "W1", "", "付5%"},
    };
    for (const Doc &d : docs) {
        db::Params p{{"a", d.no}, {"b", d.date}, {"s", d.status}, {"w", d.in}, {"p", d.person}, {"o", d.other}};
        if (m == Assembly) {
            // The outgoing warehouse is bound for the assembly alone; the cost statement has no :x
            // placeholder to take it.
            p.append(qMakePair(QStringLiteral("x"), QVariant(QString(d.out))));
            test::seedExec(db, "Insert Into InOutStocksMasterTable (InOutStocksNo, InOutStocksDate, InOutStocksStatus, "
                    "InWarehouseNo, OutWarehouseNo, InOutStocksPerson, InOutStocksOtherNo) "
                    "Values (:a, :b, :s, :w, :x, :p, :o)",
                    p);
        } else {
            test::seedExec(db, "Insert Into CostMasterTable (CostNo, CostDate, CostStatus, CostWarehouseNo, CostPerson, "
                    "CostOtherNo) Values (:a, :b, :s, :w, :p, :o)",
                    p);
        }
    }
}

TFrmSearchDialog *makeSearch(Member m, db::Database &db)
{
    if (m == Assembly)
        return new TfrmSearchInOutStocksCondition(nullptr, &db);
    return new TfrmCostSearchCondition(nullptr, &db);
}

const char *const kKeyColumn[] = {"InOutStocksNo", "CostNo"};

// Puts a value into a condition's editor: dates "from|to", a list entry
// (empty: left as opened), a lookup box (resolved), or a text.
QStringList found(db::Database &db, const TFrmSearchDialog &dlg, Member m)
{
    // Runs the statement as the dialog built it, with its bound values, and takes the document
    // number from the member's key column. The statement has no Order By, so the numbers are
    // sorted before they are compared, and expected lists have to be written in sorted order.
    QSqlQuery q = db.exec(dlg.resultSql(), dlg.resultParams());
    QStringList out;
    while (q.next())
        out << q.value(kKeyColumn[m]).toString();
    out.sort();
    return out;
}

// A document form of the kind with only its number field: enough for
// 单据设置 and 查询.
DocumentDescription describe(Member m)
{
    // The names of the master, key, date, status and settings objects are the prefix plus a fixed
    // ending, so InOutStocks gives InOutStocksMasterTable, InOutStocksNo and InOutStocksSetView.
    // The detail table and view follow no common pattern, InOutStocksInTable against
    // CostDetailTable, and are written out.
    DocumentDescription d;
    const QString p = m == Assembly ? "InOutStocks" : "Cost";
    d.formName = m == Assembly ? "FrmInOutStocks" : "FrmCost";
    d.rightsKey = d.formName;
    d.caption = m == Assembly ? "商品拆组单" : "成本调整单";
    d.masterTable = p + "MasterTable";
    d.detailTable = m == Assembly ? "InOutStocksInTable" : "CostDetailTable";
    d.masterView = p + "MasterView";
    d.detailView = m == Assembly ? "InOutStocksInView" : "CostDetailView";
    d.keyColumn = p + "No";
    d.dateColumn = p + "Date";
    d.statusColumn = p + "Status";
    d.settingsTable = p + "SetTable";
    d.settingsView = p + "SetView";
    return d;
}

}  // namespace

// The settings tests compare dialog and stored row with the hand-written members; the search tests
// run the statement a dialog builds against the three documents of insertDocuments().
// installedOnTheForms() then reaches the same dialogs through the buttons of a form. Every test
// and data row starts with a new Fixture.
class TestAssemblyDialogs : public QObject {
    Q_OBJECT
private slots:
    void settings_data()
    {
        QTest::addColumn<int>("member");
        QTest::newRow("assembly") << int(Assembly);
        QTest::newRow("cost") << int(Cost);
    }

    // Defaults without a row; OK inserts exactly them. A row replaced with
    // every editor; shown again as stored; a failed insert keeps the old
    // row and the dialog open with what was entered.
    void settings()
    {
        QFETCH(int, member);
        const SettingsMember &m = settingsMember(member);
        const SettingsDialogKind k = m.kind();
        QCOMPARE(k.table, QString(m.table));
        // One fixture carries through stages that build on each other: defaults inserted, row
        // replaced, row shown again, a failed save and its repetition. Each dialog lives in its
        // own block and is gone before the next one opens, so what the next shows has been read
        // from the database.
        Fixture f;
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->objectName(), QString(m.objectName));
            QCOMPARE(dlg->windowTitle(), QString(m.caption));
            QCOMPARE(dlg->BitBtn1->text(), QString("确定"));
            QCOMPARE(dlg->BitBtn2->text(), QString("取消"));
            QVERIFY(!dlg->hadRow());
            QCOMPARE(dlg->findChildren<QCheckBox *>().size(), m.checks.size());
            for (const Check &c : m.checks) {
                QVERIFY2(dlg->checkBox(c.name), c.name);
                QCOMPARE(dlg->checkBox(c.name)->text(), QString(c.caption));
                QCOMPARE(dlg->checkBox(c.name)->isChecked(), c.on);
            }
            QCOMPARE(dlg->findChildren<ui::TLookupBox *>().size(), m.warehouses.size() + 1);
            for (const Box &b : QList<Box>{m.person} + m.warehouses) {
                QVERIFY2(dlg->lookupBox(b.name), b.name);
                QCOMPARE(labelOf(dlg.get(), b.name), QString(b.label));
                QCOMPARE(dlg->lookupBox(b.name)->text(), QString());
                QCOMPARE(dlg->lookupBox(b.name)->Hint(), QString());
            }
            QCOMPARE(dlg->findChildren<QComboBox *>().size(), m.rowCounts.size());
            for (const RowCount &r : m.rowCounts) {
                QComboBox *list = dlg->comboBox(r.name);
                QVERIFY2(list, r.name);
                QCOMPARE(labelOf(dlg.get(), r.name), QString(r.label));
                // Entry i holds the number i + 1, so index 0 is 1 and index 499 is 500.
                // storedRowCounts() uses the same relation.
                QCOMPARE(list->count(), 500);
                QCOMPARE(list->itemText(0), QString("1"));
                QCOMPARE(list->itemText(499), QString("500"));
                QCOMPARE(list->currentText(), QString("1"));
            }
            // OK without any change has to write a row all the same, holding just the defaults
            // checked below.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(k.table), 1);
        DocumentSettings s = f.stored(k);
        QVERIFY(s.hasRow());
        for (const Check &c : m.checks)
            QCOMPARE(s.flag(c.column), c.on);
        for (const RowCount &r : m.rowCounts)
            QCOMPARE(s.number(r.column), 1.0);
        // Empty presets are stored as empty texts, never NULL.
        for (const Box &b : QList<Box>{m.person} + m.warehouses) {
            // Reads the raw column, because the difference between NULL and an empty text would
            // not be visible in a comparison of strings.
            const QVariant v = f.db.scalar(QString("Select %1 From %2").arg(b.column, k.table));
            QVERIFY2(!v.isNull() && v.toString().isEmpty(), b.column);
        }

        // A row replaced: every editor changed; another user's row stays.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, AutoPerson, AutoPrint) Values ('U2', 'E02', 1)");
        // Keeps the other user's row as text, picked out by containing U2, for a comparison after
        // the save. A delete or update that ignored the user would change it or remove it.
        const QStringList otherUser = test::tableRows(f.db, k.table).filter("U2");
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QVERIFY(dlg->hadRow());
            // Each flag is turned to the opposite of its default, so a box that is not saved shows
            // up with its default.
            for (const Check &c : m.checks)
                dlg->checkBox(c.name)->setChecked(!c.on);
            choose(*dlg, kPerson.name, "E01");
            QCOMPARE(dlg->lookupBox(kPerson.name)->text(), QString("张三"));
            // The index ties the boxes to the pick arrays: the incoming box gets W1, the outgoing
            // one W2; the cost dialog has one box and uses the first value alone.
            for (int i = 0; i < m.warehouses.size(); ++i) {
                choose(*dlg, m.warehouses[i].name, kWarehousePick[i]);
                QCOMPARE(dlg->lookupBox(m.warehouses[i].name)->text(), QString(kWarehouseName[i]));
            }
            for (int i = 0; i < m.rowCounts.size(); ++i)
                dlg->comboBox(m.rowCounts[i].name)->setCurrentText(QString::number(kRowCountPick[i]));
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(k.table), 2);
        QCOMPARE(test::tableRows(f.db, k.table).filter("U2"), otherUser);
        s = f.stored(k);
        for (const Check &c : m.checks)
            QCOMPARE(s.flag(c.column), !c.on);
        QCOMPARE(s.text("AutoPerson"), QString("E01"));
        // The dialog has no editor for the name or the department; both follow from E01, whose
        // name is 张三 and whose department is D1.
        QCOMPARE(s.text("AutoPersonName"), QString("张三"));
        QCOMPARE(s.text("UserTypeNo"), QString("D1"));
        for (int i = 0; i < m.warehouses.size(); ++i) {
            QCOMPARE(s.text(m.warehouses[i].column), QString(kWarehousePick[i]));
            QCOMPARE(s.text(m.warehouses[i].nameColumn), QString(kWarehouseName[i]));
        }
        for (int i = 0; i < m.rowCounts.size(); ++i)
            QCOMPARE(s.number(m.rowCounts[i].column), double(kRowCountPick[i]));

        // Shown again: the stored row, each value in its own editor.
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            for (const Check &c : m.checks)
                QCOMPARE(dlg->checkBox(c.name)->isChecked(), !c.on);
            QCOMPARE(dlg->lookupBox(kPerson.name)->text(), QString("张三"));
            QCOMPARE(dlg->lookupBox(kPerson.name)->Hint(), QString("E01"));
            for (int i = 0; i < m.warehouses.size(); ++i) {
                QCOMPARE(dlg->lookupBox(m.warehouses[i].name)->text(), QString(kWarehouseName[i]));
                QCOMPARE(dlg->lookupBox(m.warehouses[i].name)->Hint(), QString(kWarehousePick[i]));
            }
            for (int i = 0; i < m.rowCounts.size(); ++i)
                QCOMPARE(dlg->comboBox(m.rowCounts[i].name)->currentText(), QString::number(kRowCountPick[i]));

            // A departed handler and an unknown warehouse are dropped when
            // their boxes are left; the insert fails after the delete.
            choose(*dlg, kPerson.name, "E09");
            QCOMPARE(dlg->lookupBox(kPerson.name)->text(), QString());
            // last() is the outgoing warehouse of the assembly and the one warehouse of the cost
            // adjustment. The first box of the assembly is not touched, which is checked at the
            // end.
            choose(*dlg, m.warehouses.last().name, "W9");
            QCOMPARE(dlg->lookupBox(m.warehouses.last().name)->text(), QString());
            dlg->checkBox("chk_AutoPrint")->setChecked(false);
            dlg->comboBox(m.rowCounts.last().name)->setCurrentText("500");
            const QStringList before = test::tableRows(f.db, k.table);
            {
                // While this object lives, an INSERT into the settings table fails. The save
                // deletes the old row first, so that row survives only if both steps are in one
                // transaction that is rolled back. The block ends before the next OK, which has to
                // succeed.
                test::FailingTrigger fail(f.db, k.table, "INSERT");
                ui::MessageRecorder rec;
                dlg->BitBtn1->click();
                QCOMPARE(rec.messages.size(), 1);
                QCOMPARE(rec.last(), QString(m.failure));
                QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
                QVERIFY(dlg->isVisible());
                // Rejected is also the value a QDialog has before it is finished, so the check on
                // isVisible() above is the one that shows the dialog is still open.
                QCOMPARE(dlg->result(), int(QDialog::Rejected));
                QVERIFY(!dlg->checkBox("chk_AutoPrint")->isChecked());
                QCOMPARE(dlg->comboBox(m.rowCounts.last().name)->currentText(), QString("500"));
            }
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // The same dialog is saved again without typing anything anew, so what it kept after
            // the failure is what must arrive in the table.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QVERIFY(!s.flag("AutoPrint"));
        QCOMPARE(s.text("AutoPerson"), QString());
        QCOMPARE(s.text(m.warehouses.last().column), QString());
        QCOMPARE(s.number(m.rowCounts.last().column), 500.0);
        if (m.warehouses.size() == 2)  // the other warehouse kept
            QCOMPARE(s.text(m.warehouses.first().column), QString(kWarehousePick[0]));
        QCOMPARE(f.rows(k.table), 2);
    }

    // A stored row count outside 1 to 500 selects no entry in its own list
    // (the other list shows its count); OK then refuses with the member's
    // message and writes nothing until an entry is chosen. 500 is the last
    // entry. Cancel and Esc write nothing; a departed handler whose box is
    // not entered is written back unchanged.
    void storedRowCounts_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("inList");
        // inList tells whether the count has an entry. 0, 501 and -3 lie outside 1 to 500 and
        // select nothing, index -1; 500 is the upper edge and selects index 499. The assembly rows
        // test both columns in turn, so a list filled from the other column shows.
        QTest::newRow("assembly, in lines 0") << int(Assembly) << "DefaultInRowCount" << 0 << false;
        QTest::newRow("assembly, out lines 501") << int(Assembly) << "DefaultOutRowCount" << 501 << false;
        QTest::newRow("assembly, out lines -3") << int(Assembly) << "DefaultOutRowCount" << -3 << false;
        QTest::newRow("assembly, in lines 500") << int(Assembly) << "DefaultInRowCount" << 500 << true;
        QTest::newRow("cost 0") << int(Cost) << "DefaultRowCount" << 0 << false;
        QTest::newRow("cost 501") << int(Cost) << "DefaultRowCount" << 501 << false;
        QTest::newRow("cost 500") << int(Cost) << "DefaultRowCount" << 500 << true;
    }

    void storedRowCounts()
    {
        QFETCH(int, member);
        QFETCH(QString, column);
        QFETCH(int, count);
        QFETCH(bool, inList);
        const SettingsMember &m = settingsMember(member);
        const SettingsDialogKind k = m.kind();
        Fixture f;
        // Every row count 7 but the one under test.
        QString columns = "UserNo, AutoPerson", values = "'U1', 'E09'";
        // Builds the insert from the member's own columns: the one under test is bound as :n, the
        // others get a fixed 7. For the assembly with DefaultInRowCount this gives the values
        // 'U1', 'E09', :n, 7.
        for (const RowCount &r : m.rowCounts) {
            columns += QString(", ") + r.column;
            values += r.column == column ? ", :n" : ", 7";
        }
        test::seedExec(f.db, QString("Insert Into %1 (%2) Values (%3)").arg(k.table, columns, values), {{"n", count}});
        const QStringList before = test::tableRows(f.db, k.table);
        QString listName;
        for (const RowCount &r : m.rowCounts)
            if (r.column == column)
                listName = r.name;
        std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
        dlg->show();
        for (const RowCount &r : m.rowCounts) {
            QComboBox *list = dlg->comboBox(r.name);
            if (r.name != listName)
                QCOMPARE(list->currentText(), QString("7"));
            else
                QCOMPARE(list->currentIndex(), inList ? 499 : -1);
        }
        // 王五 has departed, and E09 typed now would be dropped, but the stored handler is still
        // shown because nothing has been typed into the box or looked up again.
        QCOMPARE(dlg->lookupBox(kPerson.name)->text(), QString("王五"));
        if (!inList) {
            ui::MessageRecorder rec;
            dlg->BitBtn1->click();
            QCOMPARE(rec.messages.size(), 1);
            QCOMPARE(rec.last(), QString(m.failure));
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
            QVERIFY(dlg->isVisible());
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // Cancel leaves the row as it was; so does Esc.
            dlg->comboBox(listName)->setCurrentText("9");
            dlg->BitBtn2->click();
            QCOMPARE(dlg->result(), int(QDialog::Rejected));
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // A valid entry is chosen before Cancel and before Esc, so there is something that a
            // wrong save could have written. Each way out needs a new dialog, since the previous
            // one is closed.
            dlg.reset(m.make(f.db));
            dlg->show();
            dlg->comboBox(listName)->setCurrentText("9");
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
            QVERIFY(!dlg->isVisible());
            QCOMPARE(dlg->result(), int(QDialog::Rejected));
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // The third dialog gets a valid entry and stays open; it goes on to the common OK
            // below. In the in-list case the first dialog arrives there unchanged.
            dlg.reset(m.make(f.db));
            dlg->show();
            dlg->comboBox(listName)->setCurrentText("9");
        }
        dlg->BitBtn1->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        const DocumentSettings s = f.stored(k);
        // Three outcomes: the other list keeps its 7, a count with an entry is written back as
        // 500, and a count without one is replaced by the chosen 9.
        for (const RowCount &r : m.rowCounts)
            QCOMPARE(s.number(r.column), r.column != column ? 7.0 : inList ? double(count) : 9.0);
        QCOMPARE(s.text("AutoPerson"), QString("E09"));
        QCOMPARE(f.rows(k.table), 1);
    }

    void search_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QStringList>("terms");  // "check|editor|value"
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"N1", "N2", "N3'%"};
        struct Names {
            const char *row, *number, *numberEdit, *person, *personEdit, *warehouse, *warehouseEdit;
        };
        // Indexed by Member. The names have to match the dialogs' object names exactly, including
        // the mixed spelling of chk_InoutStocksNo and chk_InOutStocksWarehouseNo, because Qt
        // compares object names with case.
        const Names names[] = {
            {"assembly: ", "chk_InoutStocksNo", "Edit1", "chk_InoutStocksPerson", "DBEditEh2",
             "chk_InOutStocksWarehouseNo", "DBEditEh3"},
            {"cost: ", "chk_CostNo", "edt_APP1", "chk_Person", "edt_Person", "chk_WarehouseNo", "edt_Warehouse"},
        };
        for (int m = 0; m < 2; ++m) {
            const Names &n = names[m];
            // Starts a data row with member and terms and returns it, so that the caller adds the
            // expected numbers with one more <<. The values have to follow the order in which the
            // columns were added above.
            auto row = [&](const char *name, const QStringList &terms) -> QTestData & {
                return QTest::newRow(qPrintable(QString(n.row) + name)) << m << terms;
            };
            auto term = [](const char *check, const char *edit, const QString &value) {
                return QString("%1|%2|%3").arg(check, edit, value);
            };
            const QString number = QString(n.number) + "|" + n.numberEdit + "|";
            row("nothing ticked", {}) << all;
            row("dates, both days included", {"chk_DD|DateTimePicker1|2026-06-10|2026-06-20"})
                << QStringList{"N2", "N3'%"};
            row("dates, one day", {"chk_DD|DateTimePicker1|2026-06-01|2026-06-01"}) << QStringList{"N1"};
            // A period that ends before it starts is refused before any search, so search()
            // returns before it looks at this empty list.
            row("dates, from after to", {"chk_DD|DateTimePicker1|2026-06-20|2026-06-10"}) << QStringList{};
            row("number", {number + "2"}) << QStringList{"N2"};
            // An empty part is contained in every number, so this finds all three, while an empty
            // person or warehouse below is compared as a whole and finds just the document without
            // one.
            row("number: empty finds all", {number}) << all;
            row("number: percent literal", {number + "%"}) << QStringList{"N3'%"};
            // As a wildcard the underscore would make N_ fit all three numbers. Taken literally it
            // fits none.
            row("number: underscore literal", {number + "N_"}) << QStringList{};
            row("number: quote literal", {number + "'"}) << QStringList{"N3'%"};
            // If the text were pasted into the statement, its quote and bracket would end the
            // condition and the Or part would hold for all rows. As a bound value it is one odd
            // number that no document has.
            row("number: quote closing the text", {number + "N1') Or ('1'='1"}) << QStringList{};
            row("person", {term(n.person, n.personEdit, "E02")}) << QStringList{"N2"};
            row("person: none chosen", {term(n.person, n.personEdit, "")}) << QStringList{"N3'%"};
            row("warehouse", {term(n.warehouse, n.warehouseEdit, "W1")}) << QStringList{"N1"};
            row("warehouse: none chosen", {term(n.warehouse, n.warehouseEdit, "")}) << QStringList{"N3'%"};
            row("dates and number", {"chk_DD|DateTimePicker1|2026-06-01|2026-06-15", number + "N"})
                << QStringList{"N1", "N2"};
            row("dates and person, none such",
                {"chk_DD|DateTimePicker1|2026-06-01|2026-06-05", term(n.person, n.personEdit, "E02")})
                << QStringList{};
            // The rows below use conditions that the cost adjustment's dialog does not have:
            // status, outgoing warehouse and other number.
            if (m == Cost)
                continue;
            const QString status = "chk_InOutStocksStatus|ComboBox1|";
            // With no value after the last bar the list stays at its opening entry, 已审核, which N1
            // alone has.
            row("status: first entry", {status}) << QStringList{"N1"};
            row("status: 未审核", {status + "未审核"}) << QStringList{"N2", "N3'%"};
            row("out warehouse", {"chk_InOutStocksOutWarehouseNo|DBEditEh1|W1"}) << QStringList{"N3'%"};
            row("out warehouse W2", {"chk_InOutStocksOutWarehouseNo|DBEditEh1|W2"}) << QStringList{"N1", "N2"};
            row("both warehouses", {"chk_InOutStocksWarehouseNo|DBEditEh3|W2",
                                    "chk_InOutStocksOutWarehouseNo|DBEditEh1|W2"})
                << QStringList{"N2"};
            // N1 has W1 incoming and N3'% has it outgoing, but no document has both, so the
            // conditions have to be joined with And.
            row("both warehouses, none such", {"chk_InOutStocksWarehouseNo|DBEditEh3|W1",
                                               "chk_InOutStocksOutWarehouseNo|DBEditEh1|W1"})
                << QStringList{};
            const QString other = "chk_InOutStocksOtherNo|Edit6|";
            row("other number", {other + "XC"}) << QStringList{"N1"};
            row("other number: quote", {other + "'"}) << QStringList{"N2"};
            row("other number: percent", {other + "%"}) << QStringList{"N3'%"};
            // The blank is part of the searched text: XC-1 contains XC but not a blank before it.
            row("other number: blanks kept", {other + " XC"}) << QStringList{};
            row("date and status", {"chk_DD|DateTimePicker1|2026-06-01|2026-06-15", status + "未审核"})
                << QStringList{"N2"};
        }
    }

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
        for (const QString &term : terms) {
            test::enterSearchTerm(*dlg, term);
            // A failed check inside the helper ends the helper alone, so the failure is asked for
            // here before the search runs with a half-entered condition.
            if (QTest::currentTestFailed())
                return;
        }
        ui::MessageRecorder rec;
        dlg->BitBtn1->click();
        // Decides from the terms whether the dialog should refuse, and with which message. A
        // non-empty answer belongs to the period from 2026-06-20 to 2026-06-10, and the test ends
        // there.
        if (const QString refusal = test::periodRefusal(terms); !refusal.isEmpty()) {
            // A period ending before it starts: refused, nothing searched.
            QCOMPARE(rec.last(), refusal);
            QVERIFY(dlg->result() != QDialog::Accepted);
            return;
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The statement is also offered as the property SearchSQL; both ways of reading it have to
        // agree.
        QCOMPARE(dlg->property("SearchSQL").toString(), dlg->resultSql());
        QVERIFY(dlg->resultSql().startsWith("Select * From "));
        QVERIFY(!dlg->resultSql().contains("Order", Qt::CaseInsensitive));
        QCOMPARE(found(f.db, *dlg, m), expected);
    }

    // The boxes on screen with their captions, the order of their terms in
    // the statement (every box ticked), the dates at opening, and a value
    // entered then unticked leaving its term out.
    void conditions_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("screen");   // check box: caption
        QTest::addColumn<QStringList>("columns");  // in the order of the statement
        QTest::newRow("assembly") << int(Assembly) << "frmSearchInOutStocksCondition" << "商品拆组单查询"
                                  << QStringList{"chk_DD:单据日期",
                                                 "chk_InOutStocksStatus:审核状态",
                                                 "chk_InoutStocksNo:拆组单号",
                                                 "chk_InoutStocksPerson:经办人",
                                                 "chk_InOutStocksWarehouseNo:入库仓库",
                                                 "chk_InOutStocksOutWarehouseNo:出库仓库",
                                                 "chk_InOutStocksOtherNo:相关号码"}
                                  << QStringList{"InOutStocksDate", "InOutStocksStatus", "InOutStocksNo",
                                                 "InOutStocksPerson", "InWarehouseNo", "OutWarehouseNo",
                                                 "InOutStocksOtherNo"};
        QTest::newRow("cost") << int(Cost) << "frmCostSearchCondition" << "成本调整单查询"
                              << QStringList{"chk_DD:单据日期", "chk_CostNo:调整单号", "chk_WarehouseNo:仓    库",
                                             "chk_Person:经办人"}
                              << QStringList{"CostDate", "CostNo", "CostWarehouseNo", "CostPerson"};
    }

    void conditions()
    {
        QFETCH(int, member);
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        QFETCH(QStringList, screen);
        QFETCH(QStringList, columns);
        const Member m = Member(member);
        Fixture f;
        insertDocuments(f.db, m);
        // The date is taken before and after the dialog is created, so a run across midnight still
        // passes: the dialog's today is one of the two.
        const QDate before = QDate::currentDate();
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        const QDate after = QDate::currentDate();
        dlg->show();
        QCOMPARE(dlg->objectName(), objectName);
        QCOMPARE(dlg->windowTitle(), caption);
        QCOMPARE(dlg->BitBtn1->text(), QString("确定"));
        QCOMPARE(dlg->BitBtn2->text(), QString("取消"));
        // The assembly's dates open at the business date, the cost
        // adjustment's at today's.
        for (const char *name : {"DateTimePicker1", "DateTimePicker2"}) {
            const QDate d = dlg->dateEdit(name)->date();
            if (m == Assembly)
                QCOMPARE(d, QDate(2026, 6, 10));
            else
                QVERIFY2(d == before || d == after, qPrintable(d.toString(Qt::ISODate)));
        }
        if (m == Assembly) {
            QCOMPARE(dlg->comboBox("ComboBox1")->count(), 2);
            QCOMPARE(dlg->comboBox("ComboBox1")->itemText(1), QString("未审核"));
            QCOMPARE(dlg->comboBox("ComboBox1")->currentText(), QString("已审核"));
        }
        QStringList shown;
        QList<QCheckBox *> boxes = dlg->findChildren<QCheckBox *>();
        // Sorts by height on the screen, because findChildren() follows the object tree and not
        // the layout. The later index into boxes relies on this order too.
        std::sort(boxes.begin(), boxes.end(), [](QCheckBox *a, QCheckBox *b) { return a->y() < b->y(); });
        for (QCheckBox *c : boxes) {
            shown << c->objectName() + ":" + c->text();
            QVERIFY(!c->isChecked());
        }
        QCOMPARE(shown, screen);
        for (QCheckBox *c : boxes)
            c->setChecked(true);
        dlg->build();
        const QString sql = dlg->resultSql();
        const QString view = f.db.canonicalTable(dlg->kind().masterView);
        int at = 0;
        for (const QString &column : columns) {
            // The search starts at the previous hit and has to land behind it, so the terms must
            // stand in the order of the list. A missing term gives -1 and fails the same check.
            // The bracket before the name and the blank after it keep a column from matching
            // inside a longer name.
            const int i = sql.indexOf("(" + f.db.canonicalColumn(view, column) + " ", at);
            QVERIFY2(i > at, qPrintable(column + " in " + sql));
            at = i;
        }
        // Every term a bound value (the dates two); the statement runs.
        QCOMPARE(dlg->resultParams().size(), columns.size() + 1);
        f.db.exec(sql, dlg->resultParams());
        // A number typed, then its box unticked: every document again.
        for (QCheckBox *c : boxes)
            c->setChecked(false);
        // Position of the number's box in the sorted list: third for the assembly, after dates and
        // status, and second for the cost adjustment, after the dates.
        QCheckBox *number = boxes[m == Assembly ? 2 : 1];
        number->setChecked(true);
        dlg->lineEdit(m == Assembly ? "Edit1" : "edt_APP1")->setText("N2");
        number->setChecked(false);
        dlg->BitBtn1->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(found(f.db, *dlg, m), (QStringList{"N1", "N2", "N3'%"}));
    }

    // A typed number that matches no record: the assembly's warehouse boxes
    // warn and keep the focus, the cost adjustment's warehouse box and
    // every person box empty silently; an empty box is left without a
    // lookup. The ticked condition then compares with an empty number.
    void unknownNumbers_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QStringList>("expected");  // the documents with an empty number there
        const QStringList none, third{"N3'%"};
        // third is N3'%, the document without an incoming warehouse and without a person. No
        // document lacks an outgoing warehouse, so the rows on that box expect none.
        QTest::newRow("assembly, in warehouse") << int(Assembly) << "chk_InOutStocksWarehouseNo" << "DBEditEh3"
                                                << "W9" << true << third;
        QTest::newRow("assembly, out warehouse, blanks around") << int(Assembly) << "chk_InOutStocksOutWarehouseNo"
                                                                << "DBEditEh1" << " W3 " << true << none;
        QTest::newRow("assembly, warehouse name typed") << int(Assembly) << "chk_InOutStocksWarehouseNo"
                                                        << "DBEditEh3" << "总仓" << true << third;
        QTest::newRow("assembly, departed person") << int(Assembly) << "chk_InoutStocksPerson" << "DBEditEh2"
                                                   << "E09" << false << third;
        QTest::newRow("assembly, empty warehouse box") << int(Assembly) << "chk_InOutStocksOutWarehouseNo"
                                                       << "DBEditEh1" << "" << false << none;
        QTest::newRow("cost, warehouse") << int(Cost) << "chk_WarehouseNo" << "edt_Warehouse" << "W9" << false
                                         << third;
        QTest::newRow("cost, departed person") << int(Cost) << "chk_Person" << "edt_Person" << "E09" << false
                                               << third;
    }

    void unknownNumbers()
    {
        QFETCH(int, member);
        QFETCH(QString, check);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, warns);
        QFETCH(QStringList, expected);
        const Member m = Member(member);
        Fixture f;
        insertDocuments(f.db, m);
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        dlg->show();
        // The focus check further down needs an active window; without it hasFocus() is false
        // whatever the box does.
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->checkBox(check)->setChecked(true);
        ui::TLookupBox *b = dlg->lookupBox(box);
        // First a known number, so that the refusal also forgets it.
        const QString known = box.contains("Person") || box == "DBEditEh2" ? "E01" : "W1";
        b->setText(known);
        b->leave();
        QCOMPARE(b->Hint(), known);
        b->setFocus();
        b->setText(typed);
        // Recording starts after the known number was resolved, so just the messages of the next
        // leave() are counted.
        ui::MessageRecorder rec;
        b->leave();
        QCOMPARE(rec.messages.size(), warns ? 1 : 0);
        if (warns) {
            QCOMPARE(rec.last(), QString("仓库资料录入有误，请您重新录入。"));
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
            QVERIFY(b->hasFocus());
        }
        QCOMPARE(b->text(), QString());
        QCOMPARE(b->Hint(), QString());
        // The condition is still ticked, and the emptied box counts as an empty number, not as a
        // condition left out: W9 as incoming warehouse therefore finds N3'% and not all three
        // documents.
        dlg->BitBtn1->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(found(f.db, *dlg, m), expected);
    }

    // 单据设置 and 查询 of the two forms open these members; the form reads
    // its settings again after the dialog and reopens its list on OK.
    void installedOnTheForms_data()
    {
        QTest::addColumn<int>("member");
        QTest::newRow("FrmInOutStocks") << int(Assembly);
        QTest::newRow("FrmCost") << int(Cost);
    }

    void installedOnTheForms()
    {
        QFETCH(int, member);
        const Member m = Member(member);
        const DocumentDescription kind = describe(m);
        Fixture f;
        insertDocuments(f.db, m);
        // Puts all three documents on the login date. The form is then expected to list three,
        // which gives the search something to narrow.
        test::seedExec(f.db, QString("Update %1 Set %2 = '2026-06-10'").arg(kind.masterTable, kind.dateColumn));
        f.user.grant(kind.formName).logIn(QDate(2026, 6, 10));
        QTemporaryDir dir;
        login().ExePath = dir.path() + "/";
        const std::unique_ptr<DocumentForm> form = test::bareForm(kind, f.db);
        DocumentForm &w = *form;
        w.resize(900, 500);
        w.show();
        QCOMPARE(w.listCount(), 3);
        const SettingsMember &sm = settingsMember(member);
        test::DialogDriver driver;
        QString title;
        // The handler is set before the button is triggered, because the dialog blocks inside
        // trigger() and the handler has to operate it from there. Widgets are found by object
        // name, since the handler is given a plain QDialog.
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            d->findChild<QComboBox *>(sm.rowCounts.last().name)->setCurrentText("20");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w.SetButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString(sm.caption));
        QCOMPARE(w.settings().number(sm.rowCounts.last().column), 20.0);
        if (m == Assembly)  // the products' count kept at its default
            QCOMPARE(w.settings().number("DefaultInRowCount"), 1.0);
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            // The number part 2 is contained in N2 alone, so the list goes from three documents to
            // one.
            d->findChild<QCheckBox *>(m == Assembly ? "chk_InoutStocksNo" : "chk_CostNo")->setChecked(true);
            d->findChild<QLineEdit *>(m == Assembly ? "Edit1" : "edt_APP1")->setText("2");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w.SearchButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString(m == Assembly ? "商品拆组单查询" : "成本调整单查询"));
        QCOMPARE(w.listCount(), 1);
        QCOMPARE(w.currentNumber(), QString("N2"));
        // The cost adjustment's warehouse box empties silently on the form
        // too (its own dialog class is installed, not the plain kind).
        if (m == Cost) {
            // The box left empty by W9 searches for an empty warehouse number, so the list changes
            // from N2 to N3'%.
            driver.onDialog([&](QDialog *d) {
                d->findChild<QCheckBox *>("chk_WarehouseNo")->setChecked(true);
                auto *b = d->findChild<ui::TLookupBox *>("edt_Warehouse");
                b->setText("W9");
                b->leave();
                d->findChild<QPushButton *>("BitBtn1")->click();
            });
            ui::MessageRecorder rec;
            w.SearchButton->trigger();
            QVERIFY(driver.done());
            QCOMPARE(rec.messages.size(), 0);
            QCOMPARE(w.listCount(), 1);
            QCOMPARE(w.currentNumber(), QString("N3'%"));
        }
        // Cancel keeps the list.
        const QString shown = w.currentNumber();
        // The list still holds the result of the search before; one document and the same current
        // number show that Cancel does not widen it again.
        driver.onDialog([&](QDialog *d) { d->findChild<QPushButton *>("BitBtn2")->click(); });
        w.SearchButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(w.listCount(), 1);
        QCOMPARE(w.currentNumber(), shown);
    }

    void pictures()
    {
        Fixture f;
        // Gives the assembly's settings dialog a stored row, so its picture shows names and
        // counts; the cost dialog has no row and is drawn with its defaults.
        test::seedExec(f.db, "Insert Into InOutStocksSetTable (UserNo, AutoPerson, DefaultInWarehouse, DefaultOutWarehouse, "
                  "DefaultInRowCount, DefaultOutRowCount) Values ('U1', 'E01', 'W1', 'W2', 5, 8)");
        const QList<std::pair<QString, QWidget *>> dialogs{
            {"setinoutstocks", new TfrmSetInOutStocks("U1", nullptr, &f.db)},
            {"setcost", new TfrmSetCost("U1", nullptr, &f.db)},
            {"inoutstockssearch", new TfrmSearchInOutStocksCondition(nullptr, &f.db)},
            {"costsearch", new TfrmCostSearchCondition(nullptr, &f.db)},
        };
        // The dialogs are created without a parent, so each is deleted by hand after its picture
        // is saved.
        for (const auto &[name, d] : dialogs) {
            d->show();
            QVERIFY(d->grab().save(test::picturePath("kelvo_" + name + ".png")));
            delete d;
        }
    }
};

KELVO_TEST_MAIN(TestAssemblyDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_assemblydialogs.moc"
