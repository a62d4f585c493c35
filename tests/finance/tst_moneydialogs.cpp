// KELVO_DB_TEST
// The settings and search dialogs of payments, receipts and the two
// statements: per settings member the defaults without a row, OK inserting
// them, a row replaced in one transaction (a failed insert keeps the old
// row), the account and method lists filled from their tables, a stored
// entry gone from its table saved as empty, Esc, stored row counts outside 1
// to 500; per search member a table of conditions run on the engine (quotes
// and '%' matching themselves, trimmed texts, the payment type whose entry
// differs from the stored type, the purchase statement's "所有"), the screen
// and term order; the installation on the four forms; pictures.
#include "pictures.h"
#include "core/docsettings.h"
#include "core/documentdesc.h"
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentform.h"
#include "finance/moneydialogs.h"
#include "fixtures.h"
#include "gui/dialogfixture.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "testdb.h"

#include <QAction>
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
using namespace kelvo::finance;

namespace {

// Department D1 with E01 张三 and E02 李四 at work and E09 王五 departed;
// accounts and payment methods (names that sort alike on both engines);
// supplier P1 东方'商行 and customer P2 南方100%公司; U1 logged in on
// 2026-06-10.
class Fixture : public test::DialogFixture {
public:
    // Accounts and payment methods go in against the order the lists are expected in: B工行 before
    // A现金, D转帐 before C支票. A dialog filling its lists in insertion order would fail against
    // kAccounts and kMethods. The quote in P1's name and the percent sign in P2's are what the
    // partner name searches look for.
    Fixture()
    {
        test::seedExec(db, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '财务部')");
        test::addAccount(db, "B工行", 0);
        test::addAccount(db, "A现金", 0);
        test::seedExec(db, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('D转帐', 2), ('C支票', 1)");
        test::addPartner(db, "P1", "东方'商行", "厂商");
        test::addPartner(db, "P2", "南方100%公司", "客户");
    }
};

// The empty first entry is part of the expected list. It lets a user choose "none" (index 0),
// which differs on screen from no selection at all (index -1); both are stored as an empty text.
const QStringList kAccounts{"", "A现金", "B工行"};
const QStringList kMethods{"", "C支票", "D转帐"};

// The values are array indexes as well as names: kPrefix, the members table, the form and view
// names in describe() and the search kinds in installedOnTheForms() all follow this order.
// kStoredTypes has entries for the first two only, so Due and Accept must stay 0 and 1.
enum Member { Due, Accept, AP, AR };

// ---------------------------------------------------------------- settings

struct Check {
    // The column is the name under which the saved flag is read back; name is the object name the
    // check box is found by.
    const char *name, *caption, *column;
    bool on;  // without a row
};
struct List {
    const char *name, *label, *column;
    QStringList entries;  // in the order shown
    // Has to be one of entries, since the test selects it by its text and expects the same text
    // back from the table.
    const char *pick;     // the entry a user chooses
};
struct SettingsMember {
    // Returns a new dialog without a parent, so the caller owns it; the tests hold it in a
    // unique_ptr.
    std::function<TFrmSettingsDialog *(db::Database &)> make;
    std::function<SettingsDialogKind()> kind;
    // The failure text is expected both when the insert fails and when OK finds no row count
    // selected.
    const char *objectName, *caption, *failure, *table;
    QList<Check> checks;
    QList<List> lists;
    bool rowCount;     // cob_DefaultRowCount "表格行数"
    // False for the payment dialog alone, which stays open on Esc and has to be closed with its
    // Cancel button.
    bool escCancels;
};

// The index is not checked, so m must be a Member value from 0 to 3. The table is static and built
// on the first call, so the returned reference stays valid for the whole run.
const SettingsMember &settingsMember(int m)
{
    // Both statements put these two checks in front of their own, which makes their AutoPayment
    // check number 2, while for payment and receipt it is number 0. installedOnTheForms() relies
    // on these positions.
    static const QList<Check> statementChecks = {
        {"chk_AutoCustomerAddress", "交货地点等信息自动带往来单位档", "AutoCustomerAddress", false},
        {"chk_AutoCheck", "存盘后自动审核", "AutoCheck", false},
    };
    static const Check autoPrint{"chk_AutoPrint", "新增完后自动列印", "AutoPrint", false};
    // The rows follow the order of Member. A new check or list belongs here rather than in the
    // tests, because settings() compares the number of check boxes and combo boxes in the dialog
    // with these lists and fails on one that is not listed.
    static const SettingsMember members[] = {
        {[](db::Database &d) { return new TfrmSetDue("U1", nullptr, &d); },
         setDueKind,
         "frmSetDue",
         "付款单参数设置",
         "付款单参数设置过程中发生错误，请稍候再试！",
         "DueSetTable",
         {{"chk_AutoPayment", "付款金额自动计算(自动依本次付款金额计算付款金额)", "AutoPayment", true}, autoPrint},
         {{"cob_PaymentType", "默认付款方式", "PaymentType", kMethods, "D转帐"},
          {"cob_DefaultAccountName", "默认付款帐号", "DefaultAccountName", kAccounts, "B工行"}},
         false,
         false},
        {[](db::Database &d) { return new TFrmSetAccept("U1", nullptr, &d); },
         setAcceptKind,
         "FrmSetAccept",
         "收款单参数设置",
         "收款单参数设置过程中发生错误，请稍候再试！",
         "AcceptSetTable",
         {{"chk_AutoPayment", "收款金额自动计算(自动依本次收款金额计算收款金额)", "AutoPayment", true}, autoPrint},
         {{"cob_PaymentType", "默认收款方式", "PaymentType", kMethods, "C支票"},
          {"cob_DefaultAccountName", "默认收款帐号", "DefaultAccountName", kAccounts, "A现金"}},
         false,
         true},
        {[](db::Database &d) { return new TfrmSetAP("U1", nullptr, &d); },
         setAPKind,
         "frmSetAP",
         "采购对帐单参数设置",
         "采购对帐单参数设置错误，请您稍候再试！",
         "APSetTable",
         statementChecks + QList<Check>{{"chk_AutoPayment", "审核后自动付款", "AutoPayment", false}, autoPrint},
         {{"cob_DefaultAccountName", "默认付款帐号", "DefaultAccountName", kAccounts, "B工行"}},
         true,
         true},
        {[](db::Database &d) { return new TfrmSetAR("U1", nullptr, &d); },
         setARKind,
         "frmSetAR",
         "对帐单设置",
         "销售对帐单参数设置错误，请您稍候再试！",
         "ARSetTable",
         statementChecks + QList<Check>{{"chk_AutoPayment", "审核后自动收款", "AutoPayment", false}, autoPrint},
         {{"cob_DefaultAccountName", "收款默认帐号", "DefaultAccountName", kAccounts, "A现金"}},
         true,
         true},
    };
    return members[m];
}

// Fills the table of the test whose _data function is running, so it may be called from such
// functions only. The member travels as an int because QFETCH needs a type known to the
// meta-object system.
void addMembers()
{
    QTest::addColumn<int>("member");
    QTest::newRow("payment") << int(Due);
    QTest::newRow("receipt") << int(Accept);
    QTest::newRow("purchase statement") << int(AP);
    QTest::newRow("sales statement") << int(AR);
}

QString labelOf(QWidget *dlg, const QString &editor)
{
    // A missing label gives an empty text instead of a null access, so the comparison with the
    // expected caption fails with a readable message.
    auto *l = dlg->findChild<QLabel *>("lbl_" + editor);
    return l ? l->text() : QString();
}

QStringList entries(QComboBox *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

void choosePerson(TFrmSettingsDialog &dlg, const QString &number)
{
    // Setting the text alone does not resolve it; leave() stands for the user leaving the box. E01
    // then shows as 张三, while the departed E09 leaves the box empty.
    dlg.lookupBox("edt_AutoPerson")->setText(number);
    dlg.lookupBox("edt_AutoPerson")->leave();
}

// ---------------------------------------------------------------- search

// Four documents of each kind (the kinds' own type or status texts):
//   N1   2026-06-01 P1 E01 type 1 / 已审核 invoice INV-1 other XC-1
//   N2   2026-06-10 P2 E02 type 2 / 未审核 invoice I'2   other O'2
//   N3'% 2026-06-20 P1 ""  type 3 / 未审核 invoice 5%    other 付5%
//   N4   2026-06-20 P2 E01 type 4 / 已审核 invoice ""    other ""
const char *const kPrefix[] = {"Due", "Accept", "AP", "AR"};
// The third payment type is stored as 预付转应付款, but the search list offers 预付转应付. The row for that
// entry in search_data() passes only if the dialog translates the shown entry to the stored one.
const QStringList kStoredTypes[] = {
    {"应付款", "预付款", "预付转应付款", "费用冲销"},
    {"应收款", "预收款", "预收转应收", "冲销费用"},
};

void insertDocuments(db::Database &db, Member m)
{
    // Status and other number are written for the two statements only; payments and receipts take
    // their type from kStoredTypes by the position of the document instead.
    struct Doc {
        const char *no, *date, *partner, *person, *status, *invoice, *other;
    };
    const Doc docs[] = {
        {"N1", "2026-06-01", "P1", "E01", "已审核", "INV-1", "XC-1"},
        {"N2", "2026-06-10", "P2", "E02", "未审核", "I'2", "O'2"},
        {"N3'%", "2026-06-20", "P1", "", "未审核", "5%", "付5%"},
        {"N4", "2026-06-20", "P2", "E01", "已审核", "", ""},
    };
    const QString p = kPrefix[m];
    for (int i = 0; i < 4; ++i) {
        const Doc &d = docs[i];
        // Bound values let numbers and texts such as N3'% and I'2 reach the table unchanged, with
        // no quoting to get wrong.
        db::Params params{{"a", d.no}, {"b", d.date}, {"c", d.partner}, {"p", d.person}, {"i", d.invoice}};
        if (m == Due || m == Accept) {
            // kStoredTypes[m] is in range here because this branch runs for Due (0) and Accept (1)
            // only.
            params.append(qMakePair(QStringLiteral("t"), QVariant(kStoredTypes[m][i])));
            test::seedExec(db, QString("Insert Into %1MasterTable (%1No, %1Date, %1CustomerNo, %1Person, %1InvoiceNo, %1Type) "
                            "Values (:a, :b, :c, :p, :i, :t)")
                        .arg(p),
                    params);
        } else {
            params.append(qMakePair(QStringLiteral("s"), QVariant(QString(d.status))));
            params.append(qMakePair(QStringLiteral("o"), QVariant(QString(d.other))));
            test::seedExec(db, QString("Insert Into %1MasterTable (%1No, %1Date, %1CustomerNo, %1Person, %1InvoiceNo, %1Status, "
                            "%1OtherNo) Values (:a, :b, :c, :p, :i, :s, :o)")
                        .arg(p),
                    params);
        }
    }
}

TFrmSearchDialog *makeSearch(Member m, db::Database &db)
{
    // AR leaves the switch and is built by the last return, so the function returns a dialog on
    // every path. The caller owns the dialog.
    switch (m) {
    case Due:
        return new TFrmDueSearchCondition(nullptr, &db);
    case Accept:
        return new TFrmAcceptSearchCondition(nullptr, &db);
    case AP:
        return new TfrmAPSearchCondition(nullptr, &db);
    case AR:
        break;
    }
    return new TfrmARSearchCondition(nullptr, &db);
}

// Puts a value into a condition's editor: dates "from|to", a list entry
// (empty: left as opened), a lookup box (resolved), or a text.
QStringList found(db::Database &db, const TFrmSearchDialog &dlg, Member m)
{
    // Runs the statement the dialog built with its own bound values and collects the document
    // numbers. The statement has no order clause, so the numbers are sorted here before they are
    // compared with expected lists, which are written in sorted order.
    QSqlQuery q = db.exec(dlg.resultSql(), dlg.resultParams());
    QStringList out;
    while (q.next())
        out << q.value(QString(kPrefix[m]) + "No").toString();
    out.sort();
    return out;
}

// A document form of the kind with only its number field: enough for
// 单据设置 and 查询.
DocumentDescription describe(Member m)
{
    // All three arrays are indexed by Member. The names are not regular enough to derive from the
    // prefix: payment and receipt read their details from the table, the statements from a view.
    static const char *const forms[] = {"FrmDue", "FrmAccept", "FrmAP", "FrmAR"};
    static const char *const views[] = {"DueView", "AcceptView", "APMasterView", "ARMasterView"};
    static const char *const details[] = {"DueDetailTable", "AcceptDetailTable", "APDetailView", "ARDetailView"};
    const QString p = kPrefix[m];
    DocumentDescription d;
    d.formName = forms[m];
    // The rights key equals the form name, which is why installedOnTheForms() can grant the right
    // with kind.formName.
    d.rightsKey = d.formName;
    d.caption = p;
    d.masterTable = p + "MasterTable";
    d.detailTable = p + "DetailTable";
    d.masterView = views[m];
    d.detailView = details[m];
    d.keyColumn = p + "No";
    d.dateColumn = p + "Date";
    // Payments and receipts have no status column in these tests, so the field keeps its default
    // for them.
    if (m == AP || m == AR)
        d.statusColumn = p + "Status";
    d.settingsTable = p + "SetTable";
    d.settingsView = p + "SetView";
    return d;
}

}  // namespace

// Every test builds a Fixture of its own, so no test depends on rows left by another. Within
// settings() the steps do build on each other: each dialog starts from the row the previous one
// stored.
class TestMoneyDialogs : public QObject {
    Q_OBJECT
private slots:
    void settings_data() { addMembers(); }

    // Defaults without a row; OK inserts exactly them. A row replaced with
    // every editor; shown again as stored; a failed insert keeps the old
    // row and the dialog open; the empty first entry and a stored entry
    // gone from its table are saved as empty.
    void settings()
    {
        QFETCH(int, member);
        const SettingsMember &m = settingsMember(member);
        const SettingsDialogKind k = m.kind();
        // Checked first because all later statements of the test go to k.table; with a wrong table
        // the remaining results would mean nothing.
        QCOMPARE(k.table, QString(m.table));
        Fixture f;
        {
            // The block ends the dialog's life before the table is examined, and the next dialog
            // has to take its values from the database again.
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->objectName(), QString(m.objectName));
            QCOMPARE(dlg->windowTitle(), QString(m.caption));
            QVERIFY(!dlg->hadRow());
            // Comparing the number of boxes catches a check box the members table does not list,
            // which the loop over m.checks would miss.
            QCOMPARE(dlg->findChildren<QCheckBox *>().size(), m.checks.size());
            for (const Check &c : m.checks) {
                // The pointer is tested before the next lines use it, so a renamed box is reported
                // by its name rather than by a crash.
                QVERIFY2(dlg->checkBox(c.name), c.name);
                QCOMPARE(dlg->checkBox(c.name)->text(), QString(c.caption));
                QCOMPARE(dlg->checkBox(c.name)->isChecked(), c.on);
            }
            QCOMPARE(labelOf(dlg.get(), "edt_AutoPerson"), QString("默认经办人员"));
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString());
            QCOMPARE(dlg->findChildren<QComboBox *>().size(), m.lists.size() + (m.rowCount ? 1 : 0));
            for (const List &l : m.lists) {
                QVERIFY2(dlg->comboBox(l.name), l.name);
                QCOMPARE(labelOf(dlg.get(), l.name), QString(l.label));
                QCOMPARE(entries(dlg->comboBox(l.name)), l.entries);
                // Without a row nothing is selected, not even the empty first entry. OK must still
                // store a text for it, which the NULL check further down confirms.
                QCOMPARE(dlg->comboBox(l.name)->currentIndex(), -1);
            }
            if (m.rowCount) {
                QComboBox *rows = dlg->comboBox("cob_DefaultRowCount");
                QCOMPARE(labelOf(dlg.get(), "cob_DefaultRowCount"), QString("表格行数"));
                // The entries run from 1 to 500, so a count sits at index count - 1: index 499
                // shows "500", and the preset "1" is index 0.
                QCOMPARE(rows->count(), 500);
                QCOMPARE(rows->itemText(499), QString("500"));
                QCOMPARE(rows->currentText(), QString("1"));
            }
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        // One row after OK shows that the defaults were really inserted and not just assumed when
        // reading.
        QCOMPARE(f.rows(k.table), 1);
        DocumentSettings s = f.stored(k);
        for (const Check &c : m.checks)
            QCOMPARE(s.flag(c.column), c.on);
        if (m.rowCount)
            QCOMPARE(s.number("DefaultRowCount"), 1.0);
        // Empty presets are stored as empty texts, never NULL.
        for (const List &l : m.lists + QList<List>{{"", "", "AutoPerson", {}, ""}}) {
            // The column is read directly, since only the raw value can tell NULL from an empty
            // text. No user filter is needed: the table holds a single row at this point.
            const QVariant v = f.db.scalar(QString("Select %1 From %2").arg(l.column, k.table));
            QVERIFY2(!v.isNull() && v.toString().isEmpty(), l.column);
        }

        // A row replaced: every editor changed; another user's row stays.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, AutoPerson, AutoPrint) Values ('U2', 'E02', 1)");
        const QStringList otherUser = test::tableRows(f.db, k.table).filter("U2");
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QVERIFY(dlg->hadRow());
            // Each box gets the opposite of its default, so a check that is not saved shows up
            // whichever way it started: AutoPayment of the payment goes from on to off, AutoPrint
            // from off to on.
            for (const Check &c : m.checks)
                dlg->checkBox(c.name)->setChecked(!c.on);
            for (const List &l : m.lists)
                dlg->comboBox(l.name)->setCurrentText(l.pick);
            choosePerson(*dlg, "E01");
            // The box shows the name, but it is the number E01 that gets stored, as the check of
            // AutoPerson after OK shows.
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString("张三"));
            if (m.rowCount)
                dlg->comboBox("cob_DefaultRowCount")->setCurrentText("12");
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        // U1's replaced row and U2's untouched one. Three rows would mean the insert ran without
        // removing the old row.
        QCOMPARE(f.rows(k.table), 2);
        QCOMPARE(test::tableRows(f.db, k.table).filter("U2"), otherUser);
        s = f.stored(k);
        for (const Check &c : m.checks)
            QCOMPARE(s.flag(c.column), !c.on);
        for (const List &l : m.lists)
            QCOMPARE(s.text(l.column), QString(l.pick));
        QCOMPARE(s.text("AutoPerson"), QString("E01"));
        // The name and the department are not entered in the dialog. They come back with the
        // stored settings for the number E01, so a changed view or join would show here.
        QCOMPARE(s.text("AutoPersonName"), QString("张三"));
        QCOMPARE(s.text("UserTypeName"), QString("财务部"));
        if (m.rowCount)
            QCOMPARE(s.number("DefaultRowCount"), 12.0);

        // Shown again as stored. The empty first entry chosen, the handler
        // departed, the print switch cleared: the insert fails after the
        // delete, the old row stays and the dialog keeps the entries.
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            for (const Check &c : m.checks)
                QCOMPARE(dlg->checkBox(c.name)->isChecked(), !c.on);
            for (const List &l : m.lists)
                QCOMPARE(dlg->comboBox(l.name)->currentText(), QString(l.pick));
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString("张三"));
            // The text is the person's name and the hint the number. Both must be restored, or
            // saving an unchanged dialog could lose the handler.
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->Hint(), QString("E01"));
            if (m.rowCount)
                QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentText(), QString("12"));
            // Index 0 is the empty entry, chosen on purpose this time, unlike the -1 of a list
            // nobody has touched.
            dlg->comboBox("cob_DefaultAccountName")->setCurrentIndex(0);
            choosePerson(*dlg, "E09");
            // A departed person cannot be chosen anew: E09 resolves to nothing and the box is
            // cleared. The same number already stored is still shown, as cancel() checks.
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString());
            // The previous dialog stored this flag as on, so clearing it makes a difference
            // between the old row and the new one.
            dlg->checkBox("chk_AutoPrint")->setChecked(false);
            const QStringList before = test::tableRows(f.db, k.table);
            {
                // The trigger is bound to this block. While it exists the insert fails; once it is
                // gone, the second OK on the same dialog can succeed.
                test::FailingTrigger fail(f.db, k.table, "INSERT");
                // Must exist before the click, because the message is raised while OK is being
                // handled.
                ui::MessageRecorder rec;
                dlg->BitBtn1->click();
                QCOMPARE(rec.messages.size(), 1);
                QCOMPARE(rec.last(), QString(m.failure));
                QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
                QVERIFY(dlg->isVisible());
                // Rejected is 0, which is also the result of a dialog that was never closed. That
                // is why isVisible() is checked as well.
                QCOMPARE(dlg->result(), int(QDialog::Rejected));
                QCOMPARE(dlg->comboBox("cob_DefaultAccountName")->currentIndex(), 0);
            }
            // The delete comes before the insert, so U1's old row survives only if both run in one
            // transaction that is rolled back. Otherwise only U2's row would be left here.
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // Nothing is entered again before this click, so the values found afterwards prove
            // that the dialog kept the user's entries through the failure.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QVERIFY(!s.flag("AutoPrint"));
        QCOMPARE(s.text("DefaultAccountName"), QString());
        QCOMPARE(s.text("AutoPerson"), QString());
        // Only payment and receipt have two lists, the method being the first. It was not touched
        // in this dialog, so the pick of the previous one must have been written back.
        if (m.lists.size() == 2)  // the method kept
            QCOMPARE(s.text("PaymentType"), QString(m.lists.first().pick));
        QCOMPARE(f.rows(k.table), 2);

        // An account renamed since it was stored shows no entry; the next OK
        // stores an empty account.
        test::seedExec(f.db, "Update " + k.table + " Set DefaultAccountName = 'B工行' Where UserNo = 'U1'");
        test::seedExec(f.db, "Update AccountTable Set AccountName = 'E工行' Where AccountName = 'B工行'");
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(entries(dlg->comboBox("cob_DefaultAccountName")), (QStringList{"", "A现金", "E工行"}));
            // The stored B工行 matches none of the entries. The selection must stay at -1 and not
            // fall to some other account, which the next OK would then save without the user
            // noticing.
            QCOMPARE(dlg->comboBox("cob_DefaultAccountName")->currentIndex(), -1);
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.stored(k).text("DefaultAccountName"), QString());
        QCOMPARE(f.rows(k.table), 2);
    }

    // Esc closes every dialog but the payment's without writing; Cancel
    // writes nothing either.
    void cancel_data() { addMembers(); }

    void cancel()
    {
        QFETCH(int, member);
        const SettingsMember &m = settingsMember(member);
        const SettingsDialogKind k = m.kind();
        Fixture f;
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, AutoPerson) Values ('U1', 'E09')");
        // The OK at the end of this test has to succeed without a message, and for the statements
        // that needs a stored row count from 1 to 500.
        if (m.rowCount)
            test::seedExec(f.db, "Update " + k.table + " Set DefaultRowCount = 3");
        // Lives until the end of the test, so the final check covers Esc, Cancel and OK together.
        ui::MessageRecorder rec;
        const QStringList before = test::tableRows(f.db, k.table);
        std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        // A changed box gives Esc and Cancel something to lose. If either wrote the settings, the
        // rows would differ from before.
        dlg->checkBox("chk_AutoPrint")->setChecked(true);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QCOMPARE(dlg->isVisible(), !m.escCancels);
        QCOMPARE(test::tableRows(f.db, k.table), before);
        // Reached by the payment dialog alone, since Esc has already closed the others. BitBtn2 is
        // the Cancel button.
        if (dlg->isVisible()) {
            dlg->BitBtn2->click();
            QVERIFY(!dlg->isVisible());
        }
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
        QCOMPARE(test::tableRows(f.db, k.table), before);
        // A departed handler whose box is not entered is written back as stored.
        dlg.reset(m.make(f.db));
        dlg->show();
        // The stored E09 is still shown by name although 王五 has departed. Resolving happens on
        // leaving the box, so opening the dialog and pressing OK must not drop the handler.
        QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString("王五"));
        dlg->BitBtn1->click();
        QCOMPARE(f.stored(k).text("AutoPerson"), QString("E09"));
        QCOMPARE(rec.messages.size(), 0);
    }

    // A stored row count outside 1 to 500 selects no entry; OK then refuses
    // with the member's message and writes nothing. 500 is the last entry.
    void storedRowCounts_data()
    {
        // The rows lie on both sides of the limits: 0 and -3 below the first entry, 501 just past
        // the last, 500 on it. Payment and receipt are absent because their dialogs have no row
        // count.
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("inList");
        QTest::newRow("purchase 0") << int(AP) << 0 << false;
        QTest::newRow("purchase 501") << int(AP) << 501 << false;
        QTest::newRow("purchase 500") << int(AP) << 500 << true;
        QTest::newRow("sales 0") << int(AR) << 0 << false;
        QTest::newRow("sales -3") << int(AR) << -3 << false;
        QTest::newRow("sales 500") << int(AR) << 500 << true;
    }

    void storedRowCounts()
    {
        QFETCH(int, member);
        QFETCH(int, count);
        QFETCH(bool, inList);
        const SettingsMember &m = settingsMember(member);
        const SettingsDialogKind k = m.kind();
        Fixture f;
        // The row is written directly, because the dialog itself offers no way to enter a count
        // outside its list.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, DefaultRowCount) Values ('U1', :n)", {{"n", count}});
        const QStringList before = test::tableRows(f.db, k.table);
        std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
        dlg->show();
        QComboBox *rows = dlg->comboBox("cob_DefaultRowCount");
        // A count of 500 is entry 499. For a count outside the list there must be no selection,
        // rather than the nearest entry.
        QCOMPARE(rows->currentIndex(), inList ? 499 : -1);
        if (!inList) {
            ui::MessageRecorder rec;
            dlg->BitBtn1->click();
            QCOMPARE(rec.messages.size(), 1);
            QCOMPARE(rec.last(), QString(m.failure));
            QVERIFY(dlg->isVisible());
            QCOMPARE(test::tableRows(f.db, k.table), before);
            // The refusal leaves the dialog usable: choosing an entry is enough for the next OK to
            // save.
            rows->setCurrentText("9");
        }
        dlg->BitBtn1->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // A valid count is written back unchanged (500), a refused one is replaced by the 9 chosen
        // after the refusal.
        QCOMPARE(f.stored(k).number("DefaultRowCount"), inList ? double(count) : 9.0);
    }

    void search_data()
    {
        QTest::addColumn<int>("member");
        // A date term has two values after the editor, from and to. An empty value leaves the
        // editor as it was opened.
        QTest::addColumn<QStringList>("terms");  // "check|editor|value"
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"N1", "N2", "N3'%", "N4"}, none;
        for (int member = 0; member < 4; ++member) {
            const Member m = Member(member);
            const QString p = kPrefix[m];
            const bool money = m == Due || m == Accept;
            // Returns the new data row so that the expected numbers can be streamed in after it.
            // Prefixing the name with the kind keeps the row names distinct across the four
            // members.
            auto row = [&](const QString &name, const QStringList &terms) -> QTestData & {
                return QTest::newRow(qPrintable(p + ": " + name)) << member << terms;
            };
            // These beginnings end in "|", so each row only adds the value to type. The editors'
            // object names differ between the members, which is settled here once for all rows.
            const QString number = "chk_" + p + "No|Edit1|";
            const QString partner = "chk_" + p + "CustomerNo|DBEditEh1|";
            const QString name = QString("chk_CustomerName|") + (m == AR ? "edt_CustomerName|" : "Edit3|");
            const QString person = "chk_" + p + "Person|DBEditEh2|";
            const QString invoice = "chk_" + p + "InvoiceNo|" + (money ? "Edit9|" : "Edit12|");
            row("nothing ticked", {}) << all;
            // N2 lies on the first day and N3'% and N4 on the last, so leaving out either end
            // would lose documents. N1 of June 1 stays outside.
            row("dates, both days included", {"chk_DD|DateTimePicker1|2026-06-10|2026-06-20"})
                << QStringList{"N2", "N3'%", "N4"};
            row("dates, one day", {"chk_DD|DateTimePicker1|2026-06-01|2026-06-01"}) << QStringList{"N1"};
            // Here search() expects a refusal and returns before it compares the expected list, so
            // the list in this row is not used.
            row("dates, from after to", {"chk_DD|DateTimePicker1|2026-06-20|2026-06-10"}) << none;
            // The text may stand anywhere in the number: "2" finds N2.
            row("number", {number + "2"}) << QStringList{"N2"};
            // As a wildcard the sign would match all four numbers; taken literally it occurs in
            // N3'% only.
            row("number: percent literal", {number + "%"}) << QStringList{"N3'%"};
            row("number: quote literal", {number + "'"}) << QStringList{"N3'%"};
            // No number contains an underscore. Read as a wildcard for one character, N_ would
            // match every document.
            row("number: underscore literal", {number + "N_"}) << none;
            // Placed in the statement as it is, this text would end the quoted value and add a
            // condition true for every row. As a bound value it is plain text that no number
            // contains.
            row("number: quote closing the text", {number + "N1') Or ('1'='1"}) << none;
            // The money documents trim the typed numbers, the statements do not.
            row("number with blanks", {number + " N2 "}) << (money ? QStringList{"N2"} : none);
            row("invoice with blanks", {invoice + " 5% "}) << (money ? QStringList{"N3'%"} : none);
            row("invoice: quote", {invoice + "'"}) << QStringList{"N2"};
            row("invoice: percent", {invoice + "%"}) << QStringList{"N3'%"};
            row("partner", {partner + "P2"}) << QStringList{"N2", "N4"};
            row("partner typed, none such", {partner + "P9"}) << none;
            // The quote occurs in P1's name only, so P1's documents N1 and N3'% are expected. The
            // next row does the same with 100% and P2.
            row("partner name: quote", {name + "'"}) << QStringList{"N1", "N3'%"};
            row("partner name: percent", {name + "100%"}) << QStringList{"N2", "N4"};
            // Only the receipt trims the partner's name.
            row("partner name with a blank", {name + " 东方"}) << (m == Accept ? QStringList{"N1", "N3'%"} : none);
            row("person", {person + "E02"}) << QStringList{"N2"};
            // A ticked box without a person is still a condition: it finds the documents whose
            // person is empty, here N3'%, and is not skipped.
            row("person: none chosen", {person}) << QStringList{"N3'%"};
            if (money) {
                const QString type = "chk_" + p + "Type|ComboBox1|";
                const QStringList shown = m == Due ? QStringList{"应付款", "预付款", "预付转应付", "费用冲销"}
                                                   : QStringList{"应收款", "预收款", "预收转应收", "冲销费用"};
                const QStringList docs{"N1", "N2", "N3'%", "N4"};
                // Nothing is chosen, so the entry shown on opening counts. It is 应付款 or 应收款, the
                // type of N1.
                row("type: first entry", {type}) << QStringList{"N1"};
                for (int i = 0; i < 4; ++i)
                    row("type " + shown[i], {type + shown[i]}) << QStringList{docs[i]};
                // The third type belongs to N3'% of June 20, outside the dates. Terms joined by Or
                // instead of And would find documents here.
                row("type and dates", {type + shown[2], "chk_DD|DateTimePicker1|2026-06-01|2026-06-10"}) << none;
            } else {
                const QString status = "chk_" + p + "Status|ComboBox1|";
                if (m == AP) {
                    // 所有 must add no condition. Compared with the status column as a text, it
                    // would find nothing, because no document has that status.
                    row("status: 所有 first", {status}) << all;
                    row("status: 所有 and partner", {status + "所有", partner + "P1"}) << QStringList{"N1", "N3'%"};
                    row("status: 已审核", {status + "已审核"}) << QStringList{"N1", "N4"};
                } else {
                    // The sales statement has no 所有 entry, so ticking the box without choosing
                    // already limits the result to 已审核.
                    row("status: 已审核 first", {status}) << QStringList{"N1", "N4"};
                }
                row("status: 未审核", {status + "未审核"}) << QStringList{"N2", "N3'%"};
                const QString other = "chk_" + p + "OtherNo|Edit13|";
                row("other number: quote", {other + "'"}) << QStringList{"N2"};
                row("other number: percent", {other + "%"}) << QStringList{"N3'%"};
                // E01 leaves N1 and N4 within the dates, and the invoice text then drops N4, whose
                // invoice is empty. Each term has to be applied to reach N1 alone.
                row("dates, person and invoice",
                    {"chk_DD|DateTimePicker1|2026-06-01|2026-06-20", person + "E01", invoice + "INV"})
                    << QStringList{"N1"};
            }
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
            // A failed check inside the helper returns from the helper only. Without this test the
            // search would go on with a half-entered condition and report a misleading result.
            if (QTest::currentTestFailed())
                return;
        }
        ui::MessageRecorder rec;
        dlg->BitBtn1->click();
        if (const QString refusal = test::periodRefusal(terms); !refusal.isEmpty()) {
            // A period ending before it starts: refused, nothing searched.
            QCOMPARE(rec.last(), refusal);
            QVERIFY(dlg->result() != QDialog::Accepted);
            return;
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The receipt search publishes its statement under another property name than the other
        // three; code reading the property by name depends on this difference.
        QCOMPARE(dlg->property(m == Accept ? "ResultSQL" : "SearchSQL").toString(), dlg->resultSql());
        // The statement must come without an order of its own, which is also why found() sorts
        // what it reads.
        QVERIFY(!dlg->resultSql().contains("Order", Qt::CaseInsensitive));
        QCOMPARE(found(f.db, *dlg, m), expected);
    }

    // The boxes on screen with their captions, the lists, the order of the
    // terms in the statement (every box ticked), the dates at the business
    // date.
    void conditions_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("screen");   // check box: caption
        QTest::addColumn<QStringList>("list");     // ComboBox1's entries, the first shown
        // The view columns for the partner's name differ by member: VarDonName, CustomerName and
        // ApCustomerName. A statement naming the wrong one would fail when run.
        QTest::addColumn<QStringList>("columns");  // in the order of the statement
        QTest::newRow("payment") << int(Due) << "FrmDueSearchCondition" << "付款单查询"
                                 << QStringList{"chk_DD:单据日期",        "chk_DueNo:付款单号",
                                                "chk_DueCustomerNo:往来单位", "chk_CustomerName:单位名称",
                                                "chk_DuePerson:经办人",    "chk_DueType:付款类型",
                                                "chk_DueInvoiceNo:发票号码"}
                                 << QStringList{"应付款", "预付款", "预付转应付", "费用冲销"}
                                 << QStringList{"DueDate",   "DueNo",   "DueCustomerNo", "VarDonName",
                                                "DuePerson", "DueType", "DueInvoiceNo"};
        QTest::newRow("receipt") << int(Accept) << "FrmAcceptSearchCondition" << "收款资料查询"
                                 << QStringList{"chk_DD:单据日期",           "chk_AcceptNo:收款单号",
                                                "chk_AcceptCustomerNo:往来单位", "chk_CustomerName:单位名称",
                                                "chk_AcceptPerson:经办人",    "chk_AcceptType:收款类型",
                                                "chk_AcceptInvoiceNo:发票号码"}
                                 << QStringList{"应收款", "预收款", "预收转应收", "冲销费用"}
                                 << QStringList{"AcceptDate",   "AcceptNo",   "AcceptCustomerNo", "CustomerName",
                                                "AcceptPerson", "AcceptType", "AcceptInvoiceNo"};
        QTest::newRow("purchase statement")
            << int(AP) << "frmAPSearchCondition" << "采购对帐单查询"
            << QStringList{"chk_DD:单据日期",       "chk_APNo:对帐单号",         "chk_APStatus:审核状态",
                           "chk_APCustomerNo:往来单位", "chk_CustomerName:单位名称", "chk_APPerson:经办人",
                           "chk_APInvoiceNo:发票号码",  "chk_APOtherNo:相关号码"}
            << QStringList{"所有", "已审核", "未审核"}
            << QStringList{"APDate",   "APNo",        "APStatus",   "APCustomerNo", "ApCustomerName",
                           "APPerson", "APInvoiceNo", "APOtherNo"};
        QTest::newRow("sales statement")
            << int(AR) << "frmARSearchCondition" << "销售对帐单查询"
            << QStringList{"chk_DD:单据日期",       "chk_ARNo:对帐单号",         "chk_ARStatus:审核状态",
                           "chk_ARCustomerNo:往来单位", "chk_CustomerName:单位名称", "chk_ARPerson:经办人",
                           "chk_ARInvoiceNo:发票号码",  "chk_AROtherNo:相关号码"}
            << QStringList{"已审核", "未审核"}
            << QStringList{"ARDate",   "ARNo",        "ARStatus",   "ARCustomerNo", "CustomerName",
                           "ARPerson", "ARInvoiceNo", "AROtherNo"};
    }

    void conditions()
    {
        QFETCH(int, member);
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        QFETCH(QStringList, screen);
        QFETCH(QStringList, list);
        QFETCH(QStringList, columns);
        const Member m = Member(member);
        Fixture f;
        insertDocuments(f.db, m);
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        dlg->show();
        QCOMPARE(dlg->objectName(), objectName);
        QCOMPARE(dlg->windowTitle(), caption);
        // Both dates start at the login date of the fixture, June 10, 2026, and not at the
        // computer's date, so the test gives the same result on any day.
        for (const char *name : {"DateTimePicker1", "DateTimePicker2"})
            QCOMPARE(dlg->dateEdit(name)->date(), QDate(2026, 6, 10));
        QCOMPARE(entries(dlg->comboBox("ComboBox1")), list);
        QCOMPARE(dlg->comboBox("ComboBox1")->currentIndex(), 0);
        QStringList shown;
        QList<QCheckBox *> boxes = dlg->findChildren<QCheckBox *>();
        // findChildren() returns the boxes in the order of the object tree, which need not be the
        // order on screen. Sorting by y gives the order from top to bottom, provided the boxes
        // share one parent.
        std::sort(boxes.begin(), boxes.end(), [](QCheckBox *a, QCheckBox *b) { return a->y() < b->y(); });
        for (QCheckBox *c : boxes) {
            shown << c->objectName() + ":" + c->text();
            QVERIFY(!c->isChecked());
        }
        QCOMPARE(shown, screen);
        for (QCheckBox *c : boxes)
            c->setChecked(true);
        // Entry 0 of the purchase statement is 所有, which adds no term, and the status column would
        // then be missing below. Entry 1 adds a term in every member.
        dlg->comboBox("ComboBox1")->setCurrentIndex(1);  // a status other than "所有"
        // Builds the statement without pressing OK, so the dialog remains open for the second half
        // of the test.
        dlg->build();
        const QString sql = dlg->resultSql();
        // The names are taken in the spelling the engine uses, so the text search below is not
        // upset by a difference in case.
        const QString view = f.db.canonicalTable(dlg->kind().masterView);
        int at = 0;
        for (const QString &column : columns) {
            // Each search starts at the previous hit, so a column out of order is not found and
            // gives -1. The opening bracket and the blank enclose the whole name: CustomerName
            // cannot match inside ApCustomerName.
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
        dlg->checkBox(QString("chk_") + kPrefix[m] + "No")->setChecked(true);
        dlg->lineEdit("Edit1")->setText("N2");
        // The typed N2 remains in the editor. Only the box decides whether the term counts, so all
        // four documents are expected.
        dlg->checkBox(QString("chk_") + kPrefix[m] + "No")->setChecked(false);
        dlg->BitBtn1->click();
        QCOMPARE(found(f.db, *dlg, m), (QStringList{"N1", "N2", "N3'%", "N4"}));
    }

    // The partner picker offers suppliers to the payment and purchase
    // statement searches, customers to the others; the number picked is
    // the box's text.
    void partnerPicker_data() { addMembers(); }

    void partnerPicker()
    {
        QFETCH(int, member);
        const Member m = Member(member);
        Fixture f;
        insertDocuments(f.db, m);
        std::unique_ptr<TFrmSearchDialog> dlg(makeSearch(m, f.db));
        dlg->show();
        dlg->checkBox(QString("chk_") + kPrefix[m] + "CustomerNo")->setChecked(true);
        auto *pick = dlg->findChild<QAction *>("DBEditEh1_pick");
        QVERIFY(pick);
        test::DialogDriver driver;
        int showType = 0;
        // The handler is set before the action is triggered, because it has to answer the picker
        // while trigger() is still running. It stands in for the user by setting the number and
        // accepting.
        driver.onDialog([&](QDialog *d) {
            showType = d->property("ShowType").toInt();
            d->setProperty("CustomerNo", "P2");
            d->accept();
        });
        pick->trigger();
        QVERIFY(driver.done());
        // 1 asks for suppliers, 2 for customers. P2 is set directly on the dialog, so the rest of
        // the test works the same for both.
        QCOMPARE(showType, m == Due || m == AP ? 1 : 2);
        QCOMPARE(dlg->lineEdit("DBEditEh1")->text(), QString("P2"));
        dlg->BitBtn1->click();
        QCOMPARE(found(f.db, *dlg, m), (QStringList{"N2", "N4"}));
    }

    // 单据设置 and 查询 of the four forms open these members; the form reads
    // its settings again after the dialog and reopens its list on OK.
    void installedOnTheForms_data() { addMembers(); }

    void installedOnTheForms()
    {
        QFETCH(int, member);
        const Member m = Member(member);
        const DocumentDescription kind = describe(m);
        Fixture f;
        insertDocuments(f.db, m);
        // All four documents are moved to the login date, so that the form's list starts with the
        // full four. The later drop to one is then due to the search.
        test::seedExec(f.db, QString("Update %1 Set %2 = '2026-06-10'").arg(kind.masterTable, kind.dateColumn));
        f.user.grant(kind.formName).logIn(QDate(2026, 6, 10));
        QTemporaryDir dir;
        // Points the program path at a temporary directory. The directory is declared before the
        // form and so is removed after the form is destroyed.
        login().ExePath = dir.path() + "/";
        const std::unique_ptr<DocumentForm> form = test::bareForm(kind, f.db);
        DocumentForm &w = *form;
        w.resize(900, 500);
        w.show();
        QCOMPARE(w.listCount(), 4);
        const SettingsMember &sm = settingsMember(member);
        test::DialogDriver driver;
        QString title;
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            // A现金 exists in every member's account list, so one handler serves all four dialogs.
            d->findChild<QComboBox *>("cob_DefaultAccountName")->setCurrentText("A现金");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w.SetButton->trigger();
        QVERIFY(driver.done());
        QCOMPARE(title, QString(sm.caption));
        // The form's own copy is asked, not the table: it must have read its settings again once
        // the dialog was closed.
        QCOMPARE(w.settings().text("DefaultAccountName"), QString("A现金"));
        // AutoPayment was left alone, so the member's default must arrive: on for payment and
        // receipt (check 0), off for the statements (check 2).
        QCOMPARE(w.settings().flag("AutoPayment"), sm.checks[m == Due || m == Accept ? 0 : 2].on);
        driver.onDialog([&](QDialog *d) {
            title = d->windowTitle();
            d->findChild<QCheckBox *>(QString("chk_") + kPrefix[m] + "No")->setChecked(true);
            d->findChild<QLineEdit *>("Edit1")->setText("2");
            d->findChild<QPushButton *>("BitBtn1")->click();
        });
        w.SearchButton->trigger();
        QVERIFY(driver.done());
        // Same order as Member, as the index in the next line requires.
        const SearchDialogKind searches[] = {dueSearchKind(), acceptSearchKind(), apSearchKind(), arSearchKind()};
        QCOMPARE(title, searches[m].caption);
        // The text "2" occurs in N2 only, so the reopened list has one document and stands on it.
        QCOMPARE(w.listCount(), 1);
        QCOMPARE(w.currentNumber(), QString("N2"));
        // Cancel keeps the list.
        driver.onDialog([&](QDialog *d) { d->findChild<QPushButton *>("BitBtn2")->click(); });
        w.SearchButton->trigger();
        QVERIFY(driver.done());
        // Still the one document of the earlier search. A list reopened without a condition would
        // show four.
        QCOMPARE(w.listCount(), 1);
    }

    void pictures()
    {
        Fixture f;
        // Payment and purchase statement are pictured with stored values, receipt and sales
        // statement with their defaults, so both states can be seen.
        test::seedExec(f.db, "Insert Into DueSetTable (UserNo, AutoPerson, PaymentType, DefaultAccountName) "
                  "Values ('U1', 'E01', 'C支票', 'B工行')");
        test::seedExec(f.db, "Insert Into APSetTable (UserNo, AutoPerson, DefaultAccountName, DefaultRowCount) "
                  "Values ('U1', 'E02', 'A现金', 8)");
        // The dialogs have no parent and belong to this test; the loop deletes each one after its
        // picture is saved. The rows are inserted before, because the dialogs are to show them.
        const QList<std::pair<QString, QWidget *>> dialogs{
            {"setdue", new TfrmSetDue("U1", nullptr, &f.db)},
            {"setaccept", new TFrmSetAccept("U1", nullptr, &f.db)},
            {"setap", new TfrmSetAP("U1", nullptr, &f.db)},
            {"setar", new TfrmSetAR("U1", nullptr, &f.db)},
            {"duesearch", new TFrmDueSearchCondition(nullptr, &f.db)},
            {"acceptsearch", new TFrmAcceptSearchCondition(nullptr, &f.db)},
            {"apsearch", new TfrmAPSearchCondition(nullptr, &f.db)},
            {"arsearch", new TfrmARSearchCondition(nullptr, &f.db)},
        };
        for (const auto &[name, d] : dialogs) {
            d->show();
            QVERIFY(d->grab().save(test::picturePath("kelvo_" + name + ".png")));
            delete d;
        }
    }
};

KELVO_TEST_MAIN(TestMoneyDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_moneydialogs.moc"
