// KELVO_DB_TEST
// The search-condition dialogs of the purchasing documents and the base
// they configure: every condition a case on a small fixture, run through
// the dialog; quotes and wildcards typed match themselves, date bounds are
// inclusive, a warehouse number matches only itself ("W1" not "W10"), a
// ticked empty text matches every document, and a person that is none
// matches documents without a person.
#include "core/loginstate.h"
#include "datetyping.h"
#include "platform/daterange.h"
#include "db/database.h"
#include "documents/searchdialog.h"
#include "fixtures.h"
#include "platform/dateentry.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "purchase/purchasedialogs.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;

namespace {

// What sets one purchasing dialog apart for these tests. The prefix is joined to build table,
// column and check box names, for example "Stockin" gives StockinMasterTable and chk_StockinNo.
struct Member {
    const char *name;
    std::function<SearchDialogKind()> kind;
    const char *prefix;  // column prefix of the master table
    // Whether blanks typed around the number are ignored: " D2 " finds D2 if true and nothing if
    // false.
    bool trims;
};
// The order matters: tests pick entries by index, 0 for the receipt and 2 for the return.
const Member kMembers[] = {
    {"receipt", purchase::stockinSearchKind, "Stockin", false},
    {"order", purchase::speakforSearchKind, "Speakfor", true},
    {"return", purchase::backoutSearchKind, "Backout", true},
};

// A logged-in user and three documents in the master table of one member. Tests build it before
// the dialog, which is handed its database.
class Fixture {
public:
    // Initialised in the order declared: db refers into t, and user is built on db, so these lines
    // cannot be rearranged.
    test::TestDatabase t;
    db::Database &db = t.db();
    test::TestUser user{db, "U1"};
    const Member &m;

    explicit Fixture(const Member &member) : m(member)
    {
        t.installAsAppDb();
        // Sets the business date to 10 June 2026, which the date boxes show when a dialog opens.
        user.logIn(QDate(2026, 6, 10));
        test::seedExec(db, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
                "('D1', 'E01', '张三', '在职'), ('D1', 'E02', '李四', '在职')");
        // W1 is the beginning of W10, so a warehouse condition that matched by containing would
        // also find D2.
        test::seedExec(db, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W10', '门市仓')");
        // The doubled quote is SQL escaping: the stored name of S1 holds a single one, which the
        // partner name case searches for.
        test::seedExec(db, "Insert Into CustomerTable (CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
                "('S1', '华东''五金', '厂商', '正常'), ('S2', '华西五金', '厂商', '正常')");
        const QString p = QString::fromLatin1(m.prefix);
        const QString table = p + "MasterTable";
        struct Doc {
            const char *no, *date, *status, *customer, *person, *warehouse, *invoice, *other, *text;
        };
        // The values come in pairs that tell a literal match from a wildcard one: R_1 against RX1,
        // INV%1 against INVX1. D3 has no person, invoice or related number, for the cases about
        // empty values. The expected lists in casesOf rest on these rows.
        const Doc docs[] = {
            {"D1", "2026-06-01", "已审核", "S1", "E01", "W1", "INV%1", "R_1", "A'1"},
            {"D2", "2026-06-10", "未审核", "S2", "E02", "W10", "INVX1", "RX1", "B2"},
            {"D3", "2026-06-20", "已审核", "S1", "", "W1", "", "", "C3"},
        };
        for (const Doc &d : docs) {
            QStringList cols{p + "No", p + "Date", p + "CheckStatus", p + "CustomerNo", p + "UserNo", p + "OtherNo"};
            db::Params params{{"a", d.no}, {"b", d.date}, {"c", d.status}, {"d", d.customer}, {"e", d.person},
                              {"f", d.other}};
            QStringList marks{":a", ":b", ":c", ":d", ":e", ":f"};
            // Adds a column only if this member's table has it, so one document list serves all
            // three tables. Column, mark and parameter are appended together because the insert
            // pairs columns and marks by position.
            auto add = [&](const QString &col, const char *v, const char *mark) {
                if (db.hasColumn(table, col)) {
                    cols << col;
                    marks << QString(":") + mark;
                    params.append({mark, QString::fromUtf8(v)});
                }
            };
            add(p + "WarehouseNo", d.warehouse, "g");
            add(p + "InvoiceNo", d.invoice, "h");
            add(p + "Address", d.text, "i");
            add(p + "Note", d.text, "j");
            test::seedExec(db, "Insert Into " + table + " (" + cols.join(", ") + ") Values (" + marks.join(", ") + ")", params);
        }
    }

    // The documents the dialog's statement lists, sorted.
    QStringList found(TFrmSearchDialog &dlg)
    {
        // Runs the dialog's statement as it stands with its parameters, so a statement the
        // database rejects shows up here too.
        QSqlQuery q = db.exec(dlg.resultSql(), dlg.resultParams());
        QStringList out;
        while (q.next())
            out << q.value(QString::fromLatin1(m.prefix) + "No").toString();
        // Makes the result comparable with the expected lists, which are written in ascending
        // order; the statement's own order is not tested.
        out.sort();
        return out;
    }
};

// A condition set up on an open dialog: tick it and fill its editor.
using Setup = std::function<void(TFrmSearchDialog &)>;

// The helpers below return a closure that runs later on a dialog not yet created, so it copies its
// strings. Ticking comes first, as it would for a user, because the editor is disabled until then.
Setup text(const QString &check, const QString &edit, const QString &value)
{
    return [=](TFrmSearchDialog &d) {
        d.checkBox(check)->setChecked(true);
        d.lineEdit(edit)->setText(value);
    };
}
Setup lookup(const QString &check, const QString &edit, const QString &value)
{
    return [=](TFrmSearchDialog &d) {
        d.checkBox(check)->setChecked(true);
        ui::TLookupBox *box = d.lookupBox(edit);
        box->setText(value);
        // Setting the text moves no focus, so leaving the box is called for directly.
        box->leave();
    };
}
Setup status(const QString &check, const QString &value)
{
    return [=](TFrmSearchDialog &d) {
        d.checkBox(check)->setChecked(true);
        d.comboBox("ComboBox1")->setCurrentText(value);
    };
}
// Sets both bounds under their one check box; equal dates give a period of a single day.
Setup dates(const QDate &from, const QDate &to)
{
    return [=](TFrmSearchDialog &d) {
        d.checkBox("chk_DD")->setChecked(true);
        d.dateEdit("DateTimePicker1")->setDate(from);
        d.dateEdit("DateTimePicker2")->setDate(to);
    };
}

struct Case {
    const char *name;
    Setup setup;
    QStringList expected;
};

// Cases common to the three dialogs first, then the one on blanks, then those for conditions that
// only some dialogs have.
QList<Case> casesOf(const Member &m)
{
    const QString p = QString::fromLatin1(m.prefix);
    const QStringList all{"D1", "D2", "D3"};
    // Expected results follow from the fixture. The period 1 to 10 June has D1 and D2 exactly on
    // its bounds, so an exclusive bound would lose one. E99 is no person and therefore finds D3,
    // the document whose person is empty.
    QList<Case> c{
        {"nothing ticked", [](TFrmSearchDialog &) {}, all},
        {"dates inclusive", dates(QDate(2026, 6, 1), QDate(2026, 6, 10)), {"D1", "D2"}},
        {"one day", dates(QDate(2026, 6, 20), QDate(2026, 6, 20)), {"D3"}},
        {"number contained", text("chk_" + p + "No", "Edit1", "2"), {"D2"}},
        {"partner number", text(p == "Speakfor" ? "chk_CustomerNo" : "chk_" + p + "CustomerNo", "DBEditEh1", "S1"),
         {"D1", "D3"}},
        {"partner name with a quote", text("chk_CustomerName", "Edit3", "'"), {"D1", "D3"}},
        {"person", lookup("chk_" + p + "Person", "DBEditEh2", "E01"), {"D1"}},
        {"person that is none: no person", lookup("chk_" + p + "Person", "DBEditEh2", "E99"), {"D3"}},
    };
    if (m.trims)
        c.append({"number trimmed", text("chk_" + p + "No", "Edit1", " D2 "), {"D2"}});
    else
        c.append({"number as typed", text("chk_" + p + "No", "Edit1", " D2 "), {}});
    // The order dialog uses other editors and conditions than the other two: its related number is
    // in Edit2 instead of Edit13, and it is tested on address and note instead of status,
    // warehouse and invoice.
    if (p == "Speakfor") {
        // Only R_1 contains an underscore. Taken as a wildcard it would stand for any one
        // character and find RX1 of D2 too.
        c.append({"related number: underscore literal", text("chk_SpeakforOtherNo", "Edit2", "_"), {"D1"}});
        // D3, whose related number is empty, has to be among the results: a ticked but empty text
        // restricts nothing.
        c.append({"related number: empty matches all", text("chk_SpeakforOtherNo", "Edit2", ""), all});
        c.append({"address quote literal", text("chk_SpeakforAddress", "Edit7", "A'"), {"D1"}});
        // Typed with blanks around it and still expected to find the note B2.
        c.append({"note", text("chk_SpeakforNote", "Edit8", " B2 "), {"D2"}});
    } else {
        c.append({"status", status("chk_" + p + "Status", "未审核"), {"D2"}});
        c.append({"status audited", status("chk_" + p + "Status", "已审核"), {"D1", "D3"}});
        c.append({"warehouse W1 not W10", lookup("chk_" + p + "WarehouseNo", "DBEditEh3", "W1"), {"D1", "D3"}});
        // As a wildcard the percent sign would match every invoice number; literally it is only in
        // INV%1.
        c.append({"invoice: percent literal", text("chk_" + p + "InvoiceNo", "Edit12", "%"), {"D1"}});
        c.append({"related number: underscore literal", text("chk_" + p + "OtherNo", "Edit13", "_"), {"D1"}});
        c.append({"related number: empty matches all", text("chk_" + p + "OtherNo", "Edit13", ""), all});
    }
    return c;
}

}  // namespace

class TestSearchDialog : public QObject {
    Q_OBJECT
private slots:
    void conditions_data()
    {
        QTest::addColumn<int>("member");
        // The bound is the size of kMembers and has to grow with it. The index is the data, so the
        // test gets the whole entry back.
        for (int i = 0; i < 3; ++i)
            QTest::newRow(kMembers[i].name) << i;
    }

    void conditions()
    {
        QFETCH(int, member);
        const Member &m = kMembers[member];
        // One fixture serves all cases, which only read. The dialog is new for each, so no tick or
        // text carries over to the next.
        Fixture f(m);
        for (const Case &c : casesOf(m)) {
            TFrmSearchDialog dlg(m.kind(), nullptr, &f.db);
            dlg.show();
            c.setup(dlg);
            dlg.BitBtn1->click();
            QVERIFY2(dlg.result() == QDialog::Accepted, c.name);
            const QStringList got = f.found(dlg);
            // Compared by hand so that a failure names the case, since all cases of a member share
            // one data row.
            if (got != c.expected)
                QFAIL(qPrintable(QString("%1: got %2, expected %3")
                                     .arg(c.name, got.join(','), c.expected.join(','))));
            // Both accessors have to give the same statement after an accepted search.
            QCOMPARE(dlg.SQLCondition(), dlg.resultSql());
        }
    }

    // Opening state: everything off, dates at the business date, the
    // status at its first item; ticking enables, clearing disables.
    void openingStateAndCancel()
    {
        // The member has to be the one whose dialog is opened, because the fixture fills only that
        // member's table.
        Fixture f(kMembers[0]);
        TFrmSearchDialog dlg(purchase::stockinSearchKind(), nullptr, &f.db);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("采购入库单资料查询"));
        // The business date of the fixture's login, not the clock of the machine.
        QCOMPARE(dlg.dateEdit("DateTimePicker1")->date(), QDate(2026, 6, 10));
        QVERIFY(!dlg.dateEdit("DateTimePicker1")->isEnabled());
        QCOMPARE(dlg.comboBox("ComboBox1")->currentText(), QString("已审核"));
        QVERIFY(!dlg.lineEdit("Edit1")->isEnabled());
        dlg.checkBox("chk_StockinNo")->setChecked(true);
        QVERIFY(dlg.lineEdit("Edit1")->isEnabled());
        dlg.lineEdit("Edit1")->setText("D1");
        // Unticking disables the editor but keeps what was typed, so ticking again does not lose
        // it.
        dlg.checkBox("chk_StockinNo")->setChecked(false);
        QVERIFY(!dlg.lineEdit("Edit1")->isEnabled());
        QCOMPARE(dlg.lineEdit("Edit1")->text(), QString("D1"));
        // After cancelling there is no statement at all, which lets a caller tell it from a search
        // without conditions.
        dlg.BitBtn2->click();
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(dlg.resultSql().isEmpty());
    }

    // The warehouse lookup refuses a number that is none, with its message.
    void unknownWarehouse()
    {
        Fixture f(kMembers[2]);
        TFrmSearchDialog dlg(purchase::backoutSearchKind(), nullptr, &f.db);
        dlg.show();
        ui::MessageRecorder rec;
        // The setup is run at once on the dialog. W9 is in neither seeded warehouse, so the box
        // reports it and is left empty.
        lookup("chk_BackoutWarehouseNo", "DBEditEh3", "W9")(dlg);
        QCOMPARE(rec.last(), QString("仓库资料录入有误，请您重新录入。"));
        QCOMPARE(dlg.lookupBox("DBEditEh3")->text(), QString());
    }

    // The first date of 单据日期 typed in the ways people type it: the box
    // shows the date typed (or, refused, the one before), and the
    // condition finds the documents of the date it shows.
    void typedDateBound_data()
    {
        // The shared rows come first since they also define the columns; the row added below
        // streams its values in the same order: start date, keys, date shown, message.
        test::addDateTypingRows(test::dateTypings(QDate(2026, 6, 10)));
        QTest::newRow("2026-06-01 after Home") << QDate(2026, 6, 10) << "{home}2026-06-01" << QDate(2026, 6, 1) << "";
    }
    void typedDateBound()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        // Called before the dialog exists in each test that types dates, so that the boxes are
        // guarded from the first key.
        ui::installDateEntryGuard();
        Fixture f(kMembers[0]);
        TFrmSearchDialog dlg(kMembers[0].kind(), nullptr, &f.db);
        dlg.show();
        dlg.activateWindow();
        // Typing relies on keyboard focus, which a window has only once it is active.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        ui::MessageRecorder rec;
        dlg.checkBox("chk_DD")->setChecked(true);
        QDateEdit *from = dlg.dateEdit("DateTimePicker1");
        from->setDate(start);
        test::typeIntoDateBox(from, keys);
        // An empty message column stands for a typing that is accepted: nothing recorded, and
        // last() empty.
        QCOMPARE(rec.messages.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(rec.last(), message);
        QCOMPARE(from->date(), shown);
        // With both bounds on the date shown, the search covers one day. A typing that ends on 10
        // June has to find D2 alone, and one that ends on a day without a document finds nothing.
        dlg.dateEdit("DateTimePicker2")->setDate(shown);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Repeats the dates of the fixture's documents and has to be changed along with them.
        const QMap<QDate, QString> docs{{QDate(2026, 6, 1), "D1"}, {QDate(2026, 6, 10), "D2"}, {QDate(2026, 6, 20), "D3"}};
        QCOMPARE(f.found(dlg), docs.contains(shown) ? QStringList{docs.value(shown)} : QStringList{});
    }

    // The first date, Tab, the second: each date in its own box (Tab does
    // not walk the first box's sections), and 确定 finds by both.
    void datesFilledByTab()
    {
        ui::installDateEntryGuard();
        Fixture f(kMembers[0]);
        TFrmSearchDialog dlg(kMembers[0].kind(), nullptr, &f.db);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        ui::MessageRecorder rec;
        dlg.checkBox("chk_DD")->setChecked(true);
        QDateEdit *from = dlg.dateEdit("DateTimePicker1");
        QDateEdit *to = dlg.dateEdit("DateTimePicker2");
        // Both boxes start on the same date, different from either one typed, so a date that lands
        // in the wrong box or in none is noticed.
        from->setDate(QDate(2026, 6, 10));
        to->setDate(QDate(2026, 6, 10));
        test::typeIntoDateBox(from, "{click:right}20260601{tab}");
        QWidget *focus = QApplication::focusWidget();
        // Focus may be on the date box itself or on the line editor inside it, whose parent is the
        // box.
        QVERIFY2(focus == to || focus->parentWidget() == to,
                 qPrintable(focus->objectName() + " " + focus->metaObject()->className()));
        QTest::keyClicks(focus, "2026-6-20");
        // Moves out of the second box as well, so its date is taken over before it is read.
        QTest::keyClick(focus, Qt::Key_Tab);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(from->date(), QDate(2026, 6, 1));
        QCOMPARE(to->date(), QDate(2026, 6, 20));
        // Saves a picture of the dialog into the directory named by the variable; the outcome of
        // the test does not depend on it.
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            dlg.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("search-dates-by-tab.png"));
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(f.found(dlg), (QStringList{"D1", "D2", "D3"}));
    }

    // The period as a clerk typed it: 1 in the first date's day, Tab, 15
    // in the second: no year, refused at 确定; the second date typed whole
    // before the first: refused naming both; typed after it: the query
    // runs on the period.
    void periodTypedByTab()
    {
        ui::installDateEntryGuard();
        Fixture f(kMembers[0]);
        TFrmSearchDialog dlg(kMembers[0].kind(), nullptr, &f.db);
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        ui::MessageRecorder rec;
        dlg.checkBox("chk_DD")->setChecked(true);
        QDateEdit *from = dlg.dateEdit("DateTimePicker1");
        QDateEdit *to = dlg.dateEdit("DateTimePicker2");
        // Only the day is typed. Month and year stay from the opening date, so 10 June 2026
        // becomes 1 June 2026.
        test::typeIntoDateBox(from, "{click:day}1{tab}");
        QCOMPARE(from->date(), QDate(2026, 6, 1));
        QVERIFY(QApplication::focusWidget() == to || to->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClicks(QApplication::focusWidget(), "15");
        // Sent to the window at the button's centre, so Qt itself finds the widget under the
        // pointer, as with a real click.
        QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, dlg.BitBtn1->mapTo(&dlg, dlg.BitBtn1->rect().center()));
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), ui::shortYearText("15"));
        // The refused 15 leaves the box on its former date, and the dialog stays open without a
        // result.
        QCOMPARE(to->date(), QDate(2026, 6, 10));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);

        rec.clear();
        // A complete date this time, valid by itself but before the first one. The message names
        // both dates, and focus has to return to the second box for correction.
        test::typeIntoDateBox(to, "{ctrla}2015-06-30{ok}");
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), ui::periodEndsBeforeItStartsText("2026-06-01", "2015-06-30"));
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(QApplication::focusWidget() == to || to->isAncestorOf(QApplication::focusWidget()));
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            dlg.grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("search-period-refused.png"));

        // Not in use (the condition off), the period is not checked.
        rec.clear();
        dlg.checkBox("chk_DD")->setChecked(false);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // With the condition off no date limits the statement, so all three documents are found.
        QCOMPARE(f.found(dlg), (QStringList{"D1", "D2", "D3"}));

        // The dialog was accepted just before. Clearing the result makes the next check prove the
        // new search and not the old one.
        dlg.setResult(0);
        dlg.show();
        dlg.checkBox("chk_DD")->setChecked(true);
        test::typeIntoDateBox(to, "{ctrla}2026-06-15{ok}");
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The first date is still 1 June from the start of the test, so the period to 15 June
        // leaves out D3 of 20 June.
        QCOMPARE(f.found(dlg), (QStringList{"D1", "D2"}));
    }
};

KELVO_TEST_MAIN(TestSearchDialog)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_searchdialog.moc"
