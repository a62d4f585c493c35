// KELVO_DB_TEST
// The settings and search dialogs of deliveries and returns: per settings
// member the defaults without a row, a row replaced, a failed insert that
// keeps the old row, a stored row count outside the list, an account that
// is gone, an empty discount stored as 100, the cash switch's rule; per
// search member a table of conditions with quotes and '%' matching
// themselves; the installation on the two forms; pictures of the dialogs.
#include "core/docsettings.h"
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "gui/dialogfixture.h"
#include "platform/daterange.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "sales/deliverydialogs.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;
using namespace kelvo::sales;

namespace {

// Each case builds one as a local ahead of its dialogs, so the dialogs are destroyed before the
// database they were given.
struct Fixture : test::DialogFixture {
    Fixture() { addPartnerLists(); }
};

// What differs between the two settings dialogs, so that one test body can serve both. The caller
// owns what make returns. The kind is a function and is asked for while a case runs, not when the
// table is initialised. The last field decides which editors to expect: the stock switch on the
// delivery, the payment method on the return.
struct SettingsMember {
    const char *name;
    std::function<TFrmSettingsDialog *(db::Database &)> make;
    std::function<SettingsDialogKind()> kind;
    bool delivery;
};
// The data tables refer to these entries by index: 0 is the delivery and 1 the return. A new entry
// also needs the loops that stop at 2 to be extended.
const SettingsMember kSettings[] = {
    {"delivery", [](db::Database &d) { return new TfrmSetSales("U1", nullptr, &d); }, setSalesKind, true},
    {"return", [](db::Database &d) { return new TfrmSetSalesBackout("U1", nullptr, &d); }, setSalesBackoutKind,
     false},
};

// A bare form of the kind: enough for 单据设置 and 查询.
std::unique_ptr<DocumentForm> bareForm(const QString &formName, db::Database &db)
{
    return test::bareForm(requiredDescription(formName), db);
}

}  // namespace

// There is no init or cleanup here: each case makes its own database through Fixture and leaves
// nothing for the next one. The settings cases compare the dialog with the row it stores; the
// search cases run the statement the dialog builds and compare the numbers found.
class TestDeliveryDialogs : public QObject {
    Q_OBJECT
private slots:
    void settings_data()
    {
        QTest::addColumn<int>("member");
        for (int i = 0; i < 2; ++i)
            QTest::newRow(kSettings[i].name) << i;
    }

    // The stages run on one database and build on each other: defaults inserted, the row replaced,
    // then a failed and a repeated save. Each stage opens a new dialog, so what it shows must have
    // come from the stored row.
    void settings()
    {
        QFETCH(int, member);
        const SettingsMember &m = kSettings[member];
        const SettingsDialogKind k = m.kind();
        Fixture f;
        // No row: the defaults; OK inserts exactly them.
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->windowTitle(), k.caption);
            QVERIFY(!dlg->hadRow());
            for (const char *c : {"chk_AutoCustomerAddress", "chk_AutoCheck", "chk_AutoPayment", "chk_AutoPrint"})
                QVERIFY2(!dlg->checkBox(c)->isChecked(), c);
            // Asking for an editor the dialog does not have gives null, which is how the test
            // tells the two dialogs apart.
            QCOMPARE(dlg->checkBox("chk_AutoStock") != nullptr, m.delivery);
            if (m.delivery)
                QVERIFY(dlg->checkBox("chk_AutoStock")->isChecked());
            QCOMPARE(dlg->lineEdit("edt_DefaultDiscount")->text(), QString("100.00"));
            QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentText(), QString("1"));
            QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->count(), 500);
            // Index -1 means nothing chosen, which is not the same as the empty entry at index 0.
            // The cash switch cases depend on this difference.
            QCOMPARE(dlg->comboBox("cob_DefaultAccountName")->currentIndex(), -1);
            QCOMPARE(dlg->comboBox("cob_DefaultAccountName")->count(), 3);  // empty, 现金, 银行
            QCOMPARE(dlg->comboBox("cob_PaymentType") != nullptr, !m.delivery);
            if (!m.delivery) {
                QCOMPARE(dlg->comboBox("cob_PaymentType")->currentIndex(), -1);
                // By name, the empty entry first.
                QCOMPARE(dlg->comboBox("cob_PaymentType")->itemText(0), QString());
                QCOMPARE(dlg->comboBox("cob_PaymentType")->itemText(1), QString("月结"));
            }
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString());
            QCOMPARE(dlg->lookupBox("edt_DefaultWarehouseNo")->text(), QString());
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(k.table), 1);
        DocumentSettings s = f.stored(k);
        QVERIFY(s.hasRow());
        QCOMPARE(s.defaultDiscount(), 100.0);
        QCOMPARE(s.defaultRowCount(), 1);
        // The return has no stock switch, and its flag reads as false.
        QCOMPARE(s.flag("AutoStock"), m.delivery);
        QVERIFY(!s.flag("AutoCheck"));

        // A row replaced: every editor written; another user's row stays.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, DefaultDiscount, DefaultRowCount) Values ('U2', 80, 5)");
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QVERIFY(dlg->hadRow());
            dlg->checkBox("chk_AutoCustomerAddress")->setChecked(true);
            dlg->checkBox("chk_AutoCheck")->setChecked(true);
            dlg->checkBox("chk_AutoPrint")->setChecked(true);
            // Clicked before the account is chosen: on the delivery a click on this switch resets
            // the account, so the other order would lose 银行.
            dlg->checkBox("chk_AutoPayment")->click();
            dlg->comboBox("cob_DefaultAccountName")->setCurrentText("银行");
            if (m.delivery)
                dlg->checkBox("chk_AutoStock")->setChecked(false);
            else
                dlg->comboBox("cob_PaymentType")->setCurrentText("现结");
            dlg->lineEdit("edt_DefaultDiscount")->setText("85.5");
            dlg->comboBox("cob_DefaultRowCount")->setCurrentText("12");
            auto *person = dlg->lookupBox("edt_AutoPerson");
            person->setText("E01");
            // Typing alone leaves E01 as plain text; leaving the box looks the person up and shows
            // the name, while the number goes to the hint.
            person->leave();
            QCOMPARE(person->text(), QString("张三"));
            auto *w = dlg->lookupBox("edt_DefaultWarehouseNo");
            w->setText("W2");
            w->leave();
            QCOMPARE(w->text(), QString("门市仓"));
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QVERIFY(s.flag("AutoCustomerAddress"));
        QVERIFY(s.flag("AutoCheck"));
        QVERIFY(s.flag("AutoPrint"));
        QVERIFY(s.flag("AutoPayment"));
        // Holds for both dialogs: the delivery's switch was unticked above, and the return has
        // none.
        QVERIFY(!s.flag("AutoStock"));
        QCOMPARE(s.text("DefaultAccountName"), QString("银行"));
        if (!m.delivery)
            QCOMPARE(s.text("PaymentType"), QString("现结"));
        QCOMPARE(s.defaultDiscount(), 85.5);
        QCOMPARE(s.defaultRowCount(), 12);
        QCOMPARE(s.text("AutoPerson"), QString("E01"));
        // Only the numbers E01 and W2 were typed. The person's name, UserTypeNo and the warehouse
        // name come back with the stored settings.
        QCOMPARE(s.text("AutoPersonName"), QString("张三"));
        QCOMPARE(s.text("UserTypeNo"), QString("D1"));
        QCOMPARE(s.text("DefaultWarehouse"), QString("W2"));
        QCOMPARE(s.text("WarehouseName"), QString("门市仓"));
        // Still one row each for U1 and U2.
        QCOMPARE(f.rows(k.table), 2);
        QCOMPARE(f.stored(k, "U2").defaultDiscount(), 80.0);

        // Shown again: the stored row. A failed insert keeps the old row and
        // the dialog with what was entered; then the emptied discount is
        // stored as 100, an inactive person and an unknown warehouse as none.
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString("张三"));
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->Hint(), QString("E01"));
            QCOMPARE(dlg->lookupBox("edt_DefaultWarehouseNo")->Hint(), QString("W2"));
            QCOMPARE(dlg->comboBox("cob_DefaultAccountName")->currentText(), QString("银行"));
            QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentText(), QString("12"));
            // Entered as 85.5 and shown again with two decimals.
            QCOMPARE(dlg->lineEdit("edt_DefaultDiscount")->text(), QString("85.50"));
            dlg->lineEdit("edt_DefaultDiscount")->setText("");
            dlg->lookupBox("edt_AutoPerson")->setText("E09");
            dlg->lookupBox("edt_AutoPerson")->leave();
            // A person who is not accepted empties the box, so a number that was refused cannot be
            // saved by mistake.
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString());
            dlg->lookupBox("edt_DefaultWarehouseNo")->setText("W9");
            dlg->lookupBox("edt_DefaultWarehouseNo")->leave();
            {
                // Makes inserts into the settings table fail until the end of this block; the
                // second press of OK below then goes through. The recorder has the same scope and
                // catches the message.
                test::FailingTrigger fail(f.db, k.table, "INSERT");
                ui::MessageRecorder rec;
                dlg->BitBtn1->click();
                QCOMPARE(rec.last(), k.failureText);
                QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
                QVERIFY(dlg->isVisible());
                // Rejected is also the result a QDialog has before it is closed, so together with
                // the visible window this says that OK did not accept.
                QCOMPARE(dlg->result(), int(QDialog::Rejected));
                // The row of U1 must still be the old one, so whatever the replacing did before
                // its insert failed has to be undone as well.
                QCOMPARE(f.stored(k).text("AutoPerson"), QString("E01"));
                QCOMPARE(f.stored(k).defaultDiscount(), 85.5);
                QCOMPARE(f.rows(k.table), 2);
            }
            // Pressed again without typing anything: the entries survived the failure and are what
            // gets stored now.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QCOMPARE(s.text("AutoPerson"), QString());
        QCOMPARE(s.text("DefaultWarehouse"), QString());
        QCOMPARE(s.number("DefaultDiscount"), 100.0);
        // Looks at the column itself, since a default filled in while reading could pass for a
        // stored 100.
        QVERIFY(!f.db.scalar("Select DefaultDiscount From " + k.table + " Where UserNo = 'U1'").isNull());
    }

    // A stored row count outside 1 to 500 shows none; OK refuses until one
    // is chosen. A stored account that is gone shows none and stores "".
    void storedOutsideTheLists_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("rowCount");
        // 0 and 501 lie directly outside the two ends of the list, which runs from 1 to 500.
        for (int i = 0; i < 2; ++i)
            for (int n : {0, 501}) {
                const QString name = QString("%1, %2 rows").arg(kSettings[i].name).arg(n);
                QTest::newRow(qPrintable(name)) << i << n;
            }
    }

    void storedOutsideTheLists()
    {
        QFETCH(int, member);
        QFETCH(int, rowCount);
        const SettingsMember &m = kSettings[member];
        const SettingsDialogKind k = m.kind();
        Fixture f;
        // Written straight into the table, because the dialog's own lists offer neither such a row
        // count nor this account.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, DefaultDiscount, DefaultRowCount, DefaultAccountName) "
                  "Values ('U1', 90, :n, '旧帐户')",
                  {{"n", rowCount}});
        std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
        dlg->show();
        QCOMPARE(dlg->comboBox("cob_DefaultRowCount")->currentIndex(), -1);
        QCOMPARE(dlg->comboBox("cob_DefaultAccountName")->currentIndex(), -1);
        {
            ui::MessageRecorder rec;
            dlg->BitBtn1->click();
            // The refusal uses the same text as a failed insert, so the message alone does not
            // tell the two apart.
            QCOMPARE(rec.last(), k.failureText);
            QVERIFY(dlg->isVisible());
        }
        // Reading raises the count to at least 1 but does not cap it: a stored 0 reads as 1, a
        // stored 501 as 501. The refused OK has left the row as it was.
        QCOMPARE(f.stored(k).defaultRowCount(), std::max(1, rowCount));
        QCOMPARE(f.stored(k).text("DefaultAccountName"), QString("旧帐户"));
        dlg->comboBox("cob_DefaultRowCount")->setCurrentText("500");
        dlg->BitBtn1->click();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.stored(k).defaultRowCount(), 500);
        // The account box showed nothing chosen, so this save drops the old name, while the
        // discount of 90 was shown and is stored again.
        QCOMPARE(f.stored(k).text("DefaultAccountName"), QString());
        QCOMPARE(f.stored(k).defaultDiscount(), 90.0);
        QCOMPARE(f.rows(k.table), 1);
    }

    // The cash switch: the delivery's account is to be chosen again either
    // way (ticked: the empty entry, cleared: none); the return's clear
    // forgets the payment method, its tick changes nothing.
    void cashSwitch_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("index");  // -2: unchanged
        QTest::newRow("delivery, ticked") << 0 << false << "cob_DefaultAccountName" << 0;
        QTest::newRow("delivery, cleared") << 0 << true << "cob_DefaultAccountName" << -1;
        QTest::newRow("return, cleared") << 1 << true << "cob_PaymentType" << -1;
        QTest::newRow("return, ticked") << 1 << false << "cob_PaymentType" << -2;
        QTest::newRow("return, account kept") << 1 << true << "cob_DefaultAccountName" << -2;
    }

    void cashSwitch()
    {
        QFETCH(int, member);
        QFETCH(bool, before);
        QFETCH(QString, list);
        QFETCH(int, index);
        Fixture f;
        std::unique_ptr<TFrmSettingsDialog> dlg(kSettings[member].make(f.db));
        dlg->show();
        // Set before the list entry is chosen, so that a reaction to this change cannot disturb
        // the starting point.
        dlg->checkBox("chk_AutoPayment")->setChecked(before);
        QComboBox *box = dlg->comboBox(list);
        // A real entry, such as 银行 in the account list, so that a reset to 0 or to -1 can be told
        // from no change.
        box->setCurrentIndex(2);
        dlg->checkBox("chk_AutoPayment")->click();
        QCOMPARE(dlg->checkBox("chk_AutoPayment")->isChecked(), !before);
        // With -2 in the table the entry chosen above has to survive; otherwise the table gives
        // the index itself.
        QCOMPARE(box->currentIndex(), index == -2 ? 2 : index);
    }

    // Each row ticks one condition: the box to tick, the editor that goes with it, the value to
    // enter and the numbers to be found. An empty box name means no condition, an empty editor
    // name the two date pickers, whose value is written as from|to.
    void search_data()
    {
        QTest::addColumn<bool>("ret");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"N1", "N2", "N3"};
        for (bool ret : {false, true}) {
            // The two dialogs name most of their boxes alike apart from this part: "chk_" + p +
            // "No" gives chk_SalesNo or chk_SalesBackoutNo.
            const QString p = ret ? "SalesBackout" : "Sales";
            const QString o = ret ? "return: " : "delivery: ";
            // Starts a row with its first column filled in; the caller streams the other four in
            // the order of the columns. The prefix keeps the row names of the two dialogs apart.
            auto row = [&](const QString &name) -> QTestData & { return QTest::newRow(qPrintable(o + name)) << ret; };
            row("nothing ticked") << "" << "" << "" << all;
            // N2 is dated on the first day and N3 on the last, so leaving out either end would
            // lose one of them.
            row("dates, both days included") << "chk_DD" << "" << "2026-06-10|2026-06-20" << QStringList{"N2", "N3"};
            // Refused at 确定, naming both dates: nothing is searched.
            row("dates, from after to") << "chk_DD" << "" << "2026-06-20|2026-06-10" << QStringList{};
            row("number") << "chk_" + p + "No" << "Edit1" << "2" << QStringList{"N2"};
            row("number: empty finds all") << "chk_" + p + "No" << "Edit1" << "" << all;
            // No number contains a percent sign, so nothing is found; taken as a wildcard it would
            // match all three.
            row("number: percent literal") << "chk_" + p + "No" << "Edit1" << "%" << QStringList{};
            // The empty value leaves the list as the dialog opens it, on 已审核, which only N1 has.
            row("status: first entry") << "chk_" + p + "Status" << "ComboBox1" << "" << QStringList{"N1"};
            row("status: 未审核") << "chk_" + p + "Status" << "ComboBox1" << "未审核" << QStringList{"N2", "N3"};
            row("customer number") << "chk_" + p + "CustomerNo" << "DBEditEh1" << "C2" << QStringList{"N2"};
            // Taken as SQL the Or would return all three documents; taken as a value it is a
            // customer number that does not exist.
            row("customer number: quote literal") << "chk_" + p + "CustomerNo" << "DBEditEh1" << "C1' Or '1'='1"
                                                  << QStringList{};
            row("customer name: quote") << "chk_CustomerName" << "edt_CustomerName" << "东'" << QStringList{"N1"};
            row("customer name: percent") << "chk_CustomerName" << "edt_CustomerName" << "0%" << QStringList{"N3"};
            row("customer name: blanks kept") << "chk_CustomerName" << "edt_CustomerName" << " 五金"
                                              << QStringList{};
            row("person") << "chk_" + p + "Person" << "DBEditEh2" << "E02" << QStringList{"N2"};
            // Unlike the empty number, which finds everything, an empty person finds only
            // documents that have no person.
            row("person: none chosen") << "chk_" + p + "Person" << "DBEditEh2" << "" << QStringList{"N3"};
            row("warehouse") << "chk_" + p + "WarehouseNo" << "DBEditEh3" << "W1" << QStringList{"N1"};
            row("invoice: percent") << "chk_" + p + "InvoiceNo" << "Edit12" << "5%" << QStringList{"N3"};
            row("invoice: quote") << "chk_" + p + "InvoiceNo" << "Edit12" << "'" << QStringList{"N2"};
            row("other number") << "chk_" + p + "OtherNo" << "Edit13" << "R-1" << QStringList{"N1"};
            // Only the return has this condition. N3's 坏了 lacks the quote and the percent sign and
            // must stay out.
            if (ret)
                row("reason: quote and percent") << "chk_SalesBackoutCase" << "Edit15" << "'坏%" << QStringList{"N2"};
        }
    }

    void search()
    {
        QFETCH(bool, ret);
        QFETCH(QString, check);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        Fixture f;
        struct Doc {
            const char *no, *date, *status, *customer, *person, *warehouse, *invoice, *other, *reason;
        };
        // Made so that each condition can single out a document: the statuses split one to two, N3
        // has neither person nor warehouse, and quotes and percent signs stand in invoice numbers
        // and reasons.
        const Doc docs[] = {
            {"N1", "2026-06-01", "已审核", "C1", "E01", "W1", "INV1", "R-1", "破损"},
            {"N2", "2026-06-10", "未审核", "C2", "E02", "W2", "IN'2", "R-2", "'坏%了"},
            {"N3", "2026-06-20", "未审核", "C3", "", "", "付5%", "R-3", "坏了"},
        };
        for (const Doc &d : docs) {
            // One set of parameters serves both tables; the last one goes to SalesBackoutCase for
            // a return and to SalesSummary for a delivery.
            const db::Params params{{"a", d.no},        {"b", d.date},      {"s", d.status},
                                    {"c", d.customer},  {"p", d.person},    {"w", d.warehouse},
                                    {"i", d.invoice},   {"o", d.other},     {"r", d.reason}};
            if (ret)
                test::seedExec(f.db, "Insert Into SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutStatus, "
                          "SalesBackoutCustomerNo, SalesBackoutPerson, SalesBackoutWarehouse, SalesBackoutInvoiceNo, "
                          "SalesBackoutOtherNo, SalesBackoutCase) Values (:a, :b, :s, :c, :p, :w, :i, :o, :r)",
                          params);
            else
                test::seedExec(f.db, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesStatus, SalesCustomerNo, "
                          "SalesPerson, SalesWarehouseNo, SalesInvoiceNo, SalesOtherNo, SalesSummary) "
                          "Values (:a, :b, :s, :c, :p, :w, :i, :o, :r)",
                          params);
        }
        // The cast gives both branches of the conditional one pointer type, without which it would
        // not compile.
        std::unique_ptr<TFrmSearchDialog> dlg(ret ? static_cast<TFrmSearchDialog *>(
                                                        new TFrmSalesBackoutSearchCondition(nullptr, &f.db))
                                                  : new TFrmSalesSearchCondition(nullptr, &f.db));
        dlg->show();
        QCOMPARE(dlg->windowTitle(), ret ? QString("销售退货单查询") : QString("销售出库单查询"));
        QCOMPARE(dlg->kind().partnerShowType, 2);
        QCOMPARE(dlg->dateEdit("DateTimePicker1")->date(), QDate(2026, 6, 10));
        QCOMPARE(dlg->comboBox("ComboBox1")->currentText(), QString("已审核"));
        if (!check.isEmpty()) {
            // The editor has to be disabled before its box is ticked and enabled after it, which
            // also proves that the two belong together.
            QVERIFY(!dlg->editor(edit.isEmpty() ? "DateTimePicker1" : edit)->isEnabled());
            dlg->checkBox(check)->setChecked(true);
            QVERIFY(dlg->editor(edit.isEmpty() ? "DateTimePicker1" : edit)->isEnabled());
        }
        if (check == "chk_DD") {
            const QStringList range = value.split('|');
            dlg->dateEdit("DateTimePicker1")->setDate(QDate::fromString(range[0], Qt::ISODate));
            dlg->dateEdit("DateTimePicker2")->setDate(QDate::fromString(range[1], Qt::ISODate));
        } else if (edit == "ComboBox1") {
            if (!value.isEmpty())
                dlg->comboBox(edit)->setCurrentText(value);
        } else if (edit == "DBEditEh2" || edit == "DBEditEh3") {
            // Person and warehouse are looked up on leaving the box, and the hint then holds the
            // number. The customer number takes the plain branch below, so its text is used just
            // as it was typed.
            ui::TLookupBox *box = dlg->lookupBox(edit);
            box->setText(value);
            box->leave();
            if (!value.isEmpty())
                QCOMPARE(box->Hint(), value);
        } else if (!edit.isEmpty()) {
            dlg->lineEdit(edit)->setText(value);
        }
        // OK: the statement handed back under ResultSQL.
        QPushButton *ok = dlg->findChild<QPushButton *>(ret ? "BitBtn3" : "BitBtn1");
        QVERIFY(ok);
        ui::MessageRecorder rec;
        ok->click();
        // Dates in ISO form compare as text in calendar order: "2026-06-20" is greater than
        // "2026-06-10". This row ends here, because a refused search has no result to run.
        if (check == "chk_DD" && value.section('|', 0, 0) > value.section('|', 1, 1)) {
            QCOMPARE(rec.last(), ui::periodEndsBeforeItStartsText(value.section('|', 0, 0), value.section('|', 1, 1)));
            QVERIFY(dlg->result() != QDialog::Accepted);
            QVERIFY(dlg->isVisible());
            return;
        }
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(dlg->property("ResultSQL").toString(), dlg->resultSql());
        // The statement is run together with its parameters, because the values entered are bound
        // and are not part of the text.
        QCOMPARE(test::foundValues(f.db, dlg->resultSql(), dlg->resultParams(), ret ? "SalesBackoutNo" : "SalesNo"),
                 expected);
    }

    // Clearing a box after typing leaves its condition out; the return's
    // Cancel is BitBtn4.
    void clearedBoxAndCancel()
    {
        Fixture f;
        TFrmSalesBackoutSearchCondition dlg(nullptr, &f.db);
        dlg.show();
        QVERIFY(!dlg.findChild<QPushButton *>("BitBtn1"));
        dlg.checkBox("chk_SalesBackoutCase")->setChecked(true);
        dlg.lineEdit("Edit15")->setText("坏");
        // The text stays in the editor; the tick alone decides whether the condition counts.
        dlg.checkBox("chk_SalesBackoutCase")->setChecked(false);
        // Called directly and not through OK, so the dialog stays open and Cancel can still be
        // pressed afterwards.
        dlg.build();
        QCOMPARE(dlg.resultSql(), QString("Select * From %1 where (1=1)").arg(f.db.canonicalTable("SalesBackoutMasterView")));
        // The text typed before the box was cleared must not leave a parameter behind either.
        QCOMPARE(dlg.resultParams().size(), 0);
        dlg.findChild<QPushButton *>("BitBtn4")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // 单据设置 and 查询 of both forms open these members; the form reads the
    // settings again after the dialog and reopens its list on OK.
    void installedOnTheForms_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::newRow("FrmSales") << "FrmSales";
        QTest::newRow("FrmSalesBackout") << "FrmSalesBackout";
    }

    // Uses the real buttons of a form, where the other cases create the dialogs themselves. The
    // title that comes back shows which dialog the button opened.
    void installedOnTheForms()
    {
        QFETCH(QString, formName);
        const bool ret = formName == "FrmSalesBackout";
        Fixture f;
        for (const char *no : {"N1", "N2"}) {
            if (ret)
                test::seedExec(f.db, "Insert Into SalesBackoutMasterTable (SalesBackoutNo, SalesBackoutDate, SalesBackoutStatus) "
                          "Values (:n, '2026-06-10', '未审核')",
                          {{"n", no}});
            else
                test::seedExec(f.db, "Insert Into SalesMasterTable (SalesNo, SalesDate, SalesStatus) "
                          "Values (:n, '2026-06-10', '未审核')",
                          {{"n", no}});
        }
        // The right and the login come before the form is created and shown.
        f.user.grant(formName).logIn(QDate(2026, 6, 10));
        // Declared before the form, so the folder is still there when the form is destroyed.
        QTemporaryDir dir;
        login().ExePath = dir.path() + "/";
        std::unique_ptr<DocumentForm> w = bareForm(formName, f.db);
        w->resize(900, 500);
        w->show();
        QCOMPARE(w->listCount(), 2);
        QCOMPARE(test::answerDialogOf(w->SetButton, test::typeDiscount("88")),
                 ret ? QString("销售退货单参数设置") : QString("销售出库单设置"));
        // The form gives the new discount without being opened again, so it has read the settings
        // after the dialog closed.
        QCOMPARE(w->settings().defaultDiscount(), 88.0);
        const QString searchTitle = ret ? "销售退货单查询" : "销售出库单查询";
        const auto byNumber =
            test::searchNumber(ret ? "chk_SalesBackoutNo" : "chk_SalesNo", "2", ret ? "BitBtn3" : "BitBtn1");
        QCOMPARE(test::answerDialogOf(w->SearchButton, byNumber), searchTitle);
        // Two documents were listed before; the search for 2 leaves only N2.
        QCOMPARE(w->listCount(), 1);
        QCOMPARE(w->currentNumber(), QString("N2"));
        // Cancel keeps the list.
        QCOMPARE(test::answerDialogOf(w->SearchButton, test::pressButton(ret ? "BitBtn4" : "BitBtn2")), searchTitle);
        // Still the one document found before: Cancel neither runs a search nor brings back the
        // full list of two.
        QCOMPARE(w->listCount(), 1);
    }

    void pictures()
    {
        Fixture f;
        // The helper reports through a list of strings, and an empty one is the pass. U1 has no
        // settings row in a new database, so the two settings dialogs are pictured with their
        // defaults.
        QCOMPARE(test::saveDialogPictures({
                     {"setsales", new TfrmSetSales("U1", nullptr, &f.db)},
                     {"setsalesbackout", new TfrmSetSalesBackout("U1", nullptr, &f.db)},
                     {"salessearch", new TFrmSalesSearchCondition(nullptr, &f.db)},
                     {"salesbackoutsearch", new TFrmSalesBackoutSearchCondition(nullptr, &f.db)},
                 }),
                 QStringList());
    }
};

KELVO_TEST_MAIN(TestDeliveryDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_deliverydialogs.moc"
