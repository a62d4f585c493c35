// KELVO_DB_TEST
// The settings and search dialogs of quotations and sales orders: per
// settings member no row / a row replaced (emptied person and warehouse,
// texts as typed) / a failed write that keeps the row; the order's shared
// click rule of the advance and the automatic audit; per search member a
// table of conditions with quotes, '%' and '_' matching themselves; the
// installation on the two forms; pictures of the four dialogs.
#include "core/docsettings.h"
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentform.h"
#include "fixtures.h"
#include "gui/dialogfixture.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "sales/frmquotation.h"
#include "sales/salesdialogs.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QAction>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::documents;
using namespace kelvo::sales;

namespace {

// Each test function builds its own fixture, so the row counts below start from what that fixture
// holds. The partner lists go in first because person, warehouse and customer name checks look up
// names such as 张三 or 门市仓.
struct Fixture : test::DialogFixture {
    Fixture() { addPartnerLists(); }
};

// One settings dialog under test. make returns a bare new dialog for user U1 that the caller must
// own, here through unique_ptr. kind is kept as a function and called inside the test, not while
// the static table is set up. order selects the fields only the sales order has.
struct SettingsMember {
    const char *name;
    std::function<TFrmSettingsDialog *(db::Database &)> make;
    std::function<SettingsDialogKind()> kind;
    bool order;
};
const SettingsMember kSettings[] = {
    {"quotation", [](db::Database &d) { return new TfrmSetQuotation("U1", nullptr, &d); }, setQuotationKind, false},
    {"sales order", [](db::Database &d) { return new TfrmSetSalesSpeakfor("U1", nullptr, &d); }, setSalesSpeakforKind,
     true},
};

}  // namespace

// Qt Test runs the private slots and pairs a slot with its data table by name, settings with
// settings_data. Q_OBJECT in a .cpp file is why the moc output is included at the end.
class TestSalesDialogs : public QObject {
    Q_OBJECT
private slots:
    void settings_data()
    {
        // The column carries an index into kSettings, since a column type must be known to Qt's
        // meta type system and int already is. The loop bound is written out, so a further entry
        // in the table needs it raised.
        QTest::addColumn<int>("member");
        for (int i = 0; i < 2; ++i)
            QTest::newRow(kSettings[i].name) << i;
    }

    void settings()
    {
        QFETCH(int, member);
        const SettingsMember &m = kSettings[member];
        const SettingsDialogKind k = m.kind();
        Fixture f;
        // No row: the defaults; OK inserts them.
        {
            // Every stage builds a new dialog in its own block. What it displays must therefore
            // come from the stored row, not from widgets left over from the stage before.
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->windowTitle(), k.caption);
            QVERIFY(!dlg->hadRow());
            QVERIFY(!dlg->checkBox("chk_AutoStock")->isChecked());
            QCOMPARE(dlg->lineEdit("edt_DefaultDiscount")->text(), QString("100.00"));
            QCOMPARE(dlg->comboBox("edt_DefaultRowCount")->currentText(), QString("1"));
            // Index -1 means no payment type is chosen yet, while the next check shows that the
            // list of choices is filled all the same.
            QCOMPARE(dlg->comboBox("edt_PaymentType")->currentIndex(), -1);
            QCOMPARE(dlg->comboBox("edt_PaymentType")->itemText(1), QString("现结"));
            if (m.order) {
                QCOMPARE(dlg->lineEdit("edt_AutoPaymentRate")->text(), QString("0.00"));
                QCOMPARE(dlg->comboBox("edt_DefaultAccountName")->count(), 3);
            } else {
                QCOMPARE(dlg->lineEdit("edt_QuotationDay")->text(), QString());
            }
            // The dialog is opened with show(), not exec(), so the test keeps control: the click
            // runs the OK handling at once and result() can be read on the next line.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.rows(k.table), 1);
        DocumentSettings s = f.stored(k);
        QVERIFY(s.hasRow());
        QCOMPARE(s.defaultDiscount(), 100.0);
        QCOMPARE(s.defaultRowCount(), 1);

        // A row replaced: person, warehouse, texts as typed; another user's row stays.
        test::seedExec(f.db, "Insert Into " + k.table + " (UserNo, DefaultDiscount) Values ('U2', 80)");
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QVERIFY(dlg->hadRow());
            dlg->checkBox("chk_AutoStock")->setChecked(true);
            dlg->comboBox("edt_PaymentType")->setCurrentText("月结");
            dlg->lineEdit("edt_DefaultDiscount")->setText("");
            dlg->comboBox("edt_DefaultRowCount")->setCurrentText("12");
            auto *person = dlg->lookupBox("edt_AutoPerson");
            // The user types a number and the box turns it into a name on leave(): E01 becomes 张三.
            // Both parts are stored, the number as AutoPerson and the name as AutoPersonName.
            person->setText("E01");
            person->leave();
            QCOMPARE(person->text(), QString("张三"));
            if (m.order) {
                // click() is used so that the order's click rule runs as it would for a user. The
                // box was off and ends on, so nothing is cleared; the rate and account are filled
                // in afterwards.
                dlg->checkBox("chk_AutoPayment")->click();
                dlg->lineEdit("edt_AutoPaymentRate")->setText("30");
                dlg->comboBox("edt_DefaultAccountName")->setCurrentText("银行");
                // The widget name differs from the stored fields: this box ends up in
                // AutoDefaultWarehouse (W2) and WarehouseName (门市仓).
                auto *w = dlg->lookupBox("edt_DefaultWarehouse");
                w->setText("W2");
                w->leave();
                QCOMPARE(w->text(), QString("门市仓"));
            } else {
                // The leading blank must survive untrimmed and the single quote must reach the
                // table as plain data, not end an SQL string.
                dlg->lineEdit("edt_QuotationDay")->setText(" 7天'");
                dlg->lineEdit("edt_QuotationPaymentCondition")->setText("预付30%_余款");
            }
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QVERIFY(s.flag("AutoStock"));
        QCOMPARE(s.text("PaymentType"), QString("月结"));
        QCOMPARE(s.defaultDiscount(), 100.0);  // emptied
        QCOMPARE(s.defaultRowCount(), 12);
        QCOMPARE(s.text("AutoPerson"), QString("E01"));
        QCOMPARE(s.text("AutoPersonName"), QString("张三"));
        if (m.order) {
            QVERIFY(s.flag("AutoPayment"));
            QCOMPARE(s.number("AutoPaymentRate"), 30.0);
            QCOMPARE(s.text("DefaultAccountName"), QString("银行"));
            QCOMPARE(s.text("AutoDefaultWarehouse"), QString("W2"));
            QCOMPARE(s.text("WarehouseName"), QString("门市仓"));
        } else {
            QCOMPARE(s.text("QuotationDay"), QString(" 7天'"));
            QCOMPARE(s.text("QuotationPaymentCondition"), QString("预付30%_余款"));
        }
        QCOMPARE(f.rows(k.table), 2);
        QCOMPARE(f.stored(k, "U2").defaultDiscount(), 80.0);

        // Shown again; the person emptied and the warehouse an unknown number:
        // empty keys. A failed insert first keeps the row and the dialog.
        {
            std::unique_ptr<TFrmSettingsDialog> dlg(m.make(f.db));
            dlg->show();
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->text(), QString("张三"));
            // The box displays the name while Hint() gives the number behind it, so a reloaded row
            // has to restore both.
            QCOMPARE(dlg->lookupBox("edt_AutoPerson")->Hint(), QString("E01"));
            dlg->lookupBox("edt_AutoPerson")->setText("");
            dlg->lookupBox("edt_AutoPerson")->leave();
            if (m.order) {
                QCOMPARE(dlg->lookupBox("edt_DefaultWarehouse")->Hint(), QString("W2"));
                // Unlike the person box, this one gets no leave() before OK. The unknown W9 must
                // still end as an empty key, not as the earlier W2.
                dlg->lookupBox("edt_DefaultWarehouse")->setText("W9");
            }
            {
                // The trigger lives only in this inner block, so inserts fail for the first click
                // and work again for the second. Checking for E01 and two rows matters because a
                // replacement that removed the old row and then failed to insert would otherwise
                // lose U1's settings.
                test::FailingTrigger fail(f.db, k.table, "INSERT");
                ui::MessageRecorder rec;
                dlg->BitBtn1->click();
                QCOMPARE(rec.last(), k.failureText);
                QVERIFY(dlg->isVisible());
                QCOMPARE(f.stored(k).text("AutoPerson"), QString("E01"));
                QCOMPARE(f.rows(k.table), 2);
            }
            // The same dialog is used again, which shows that a failed write leaves it open with
            // its edits intact and ready for another try.
            dlg->BitBtn1->click();
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        }
        s = f.stored(k);
        QCOMPARE(s.text("AutoPerson"), QString());
        if (m.order)
            QCOMPARE(s.text("AutoDefaultWarehouse"), QString());
    }

    // The order: a click on 预收款 or 存盘后自动审核 while the advance is off
    // forgets the account and sets the rate to 0; while it is on, nothing.
    void orderClickRule_data()
    {
        // advanceAfter is the state of the advance box once the click is done, and that state
        // decides the outcome: in each of the four rows cleared is its opposite.
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<bool>("advanceAfter");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("advance switched off") << "chk_AutoPayment" << false << true;
        QTest::newRow("advance switched on") << "chk_AutoPayment" << true << false;
        QTest::newRow("audit, advance off") << "chk_AutoCheck" << false << true;
        QTest::newRow("audit, advance on") << "chk_AutoCheck" << true << false;
    }

    void orderClickRule()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, advanceAfter);
        QFETCH(bool, cleared);
        Fixture f;
        TfrmSetSalesSpeakfor dlg("U1", nullptr, &f.db);
        dlg.show();
        QCheckBox *advance = dlg.checkBox("chk_AutoPayment");
        // Set up so that the click leaves the advance box as the case asks.
        const bool before = clicked == "chk_AutoPayment" ? !advanceAfter : advanceAfter;
        // Example: "advance switched off" wants false after a click on the advance itself, so it
        // starts true; "audit, advance on" starts true because that click leaves the advance
        // alone. setChecked() emits no clicked signal, and the account and rate are set after it,
        // so the setup does not depend on the rule.
        advance->setChecked(before);
        dlg.comboBox("edt_DefaultAccountName")->setCurrentText("现金");
        dlg.lineEdit("edt_AutoPaymentRate")->setText("25");
        dlg.checkBox(clicked)->click();
        QCOMPARE(advance->isChecked(), advanceAfter);
        QCOMPARE(dlg.comboBox("edt_DefaultAccountName")->currentIndex() == -1, cleared);
        // A cleared rate shows in the formatted form "0.00", while an untouched one keeps the text
        // "25" exactly as typed.
        QCOMPARE(dlg.lineEdit("edt_AutoPaymentRate")->text(), cleared ? QString("0.00") : QString("25"));
        // The stored row is checked as well as the widgets: a cleared account must be written as
        // empty text and the rate as 0.
        dlg.BitBtn1->click();
        const DocumentSettings s = f.stored(setSalesSpeakforKind());
        QCOMPARE(s.number("AutoPaymentRate"), cleared ? 0.0 : 25.0);
        QCOMPARE(s.text("DefaultAccountName"), cleared ? QString() : QString("现金"));
    }

    void search_data()
    {
        // An empty check means no box is ticked; an empty edit with a ticked box means the pair of
        // date editors.
        QTest::addColumn<bool>("order");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"N1", "N2", "N3"};
        for (bool order : {false, true}) {
            // The prefix builds both the check box names and, in search(), the name of the number
            // column read from the result.
            const QString p = order ? "SalesSpeakfor" : "Quotation";
            const QString o = order ? "order: " : "quotation: ";
            // Starts a row with its order column filled, leaving four values to stream. The prefix
            // in the tag keeps the rows of the two dialogs apart, and newRow copies the text, so
            // the temporary string may go.
            auto row = [&](const QString &name) -> QTestData & { return QTest::newRow(qPrintable(o + name)) << order; };
            row("nothing ticked") << "" << "" << "" << all;
            row("dates") << "chk_DD" << "" << "" << QStringList{"N2", "N3"};
            // A part of the number is enough: "2" finds N2.
            row("number") << "chk_" + p + "No" << "Edit1" << "2" << QStringList{"N2"};
            // Taken as a wildcard, '%' would match all three numbers; as a plain character it is
            // in none of them.
            row("number: percent literal") << "chk_" + p + "No" << "Edit1" << "%" << QStringList{};
            row("customer number") << "chk_" + p + "CustomerNo" << "DBEditEh1" << "C2" << QStringList{"N2"};
            // Pasted into the SQL unescaped, this value would close the string and add a condition
            // that is true for every row. As data it equals no customer number.
            row("customer number: quote literal") << "chk_" + p + "CustomerNo" << "DBEditEh1" << "C1' Or '1'='1"
                                                  << QStringList{};
            // The documents store only C1, C2 and C3, so a search by name has to reach the partner
            // lists.
            row("customer name: quote") << "chk_CustomerName" << "edt_CustomerName" << "东'" << QStringList{"N1"};
            row("customer name: underscore") << "chk_CustomerName" << "edt_CustomerName" << "西_" << QStringList{"N2"};
            row("customer name: percent") << "chk_CustomerName" << "edt_CustomerName" << "0%" << QStringList{"N3"};
            row("customer name: blanks kept") << "chk_CustomerName" << "edt_CustomerName" << " 五金"
                                              << QStringList{};
            row("person") << "chk_" + p + "Person" << "DBEditEh2" << "E02" << QStringList{"N2"};
            if (order) {
                // The texts R_1 and RX1 differ just where the underscore stands. As a wildcard
                // "R_" would find N1 and N2; literally it finds N1 alone.
                row("other number: underscore") << "chk_SalesSpeakforOtherNo" << "Edit2" << "R_" << QStringList{"N1"};
                row("place: percent") << "chk_SalesSpeakforAddress" << "Edit7" << "5%" << QStringList{"N3"};
            } else {
                row("payment condition: percent") << "chk_QuotationCase" << "Edit7" << "5%" << QStringList{"N3"};
                row("payment condition: underscore") << "chk_QuotationCase" << "Edit7" << "R_"
                                                     << QStringList{"N1"};
            }
        }
    }

    void search()
    {
        QFETCH(bool, order);
        QFETCH(QString, check);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        Fixture f;
        const QString p = order ? "SalesSpeakfor" : "Quotation";
        // text: 付款条件 (quotation), 相关号码 and 交货地点 (order).
        struct Doc {
            const char *no, *date, *customer, *person, *text;
        };
        // The dates of N2 and N3 are the two ends of the range searched later, and N3 has no
        // person, so a person condition also meets an empty value.
        const Doc docs[] = {
            {"N1", "2026-06-01", "C1", "E01", "R_1"},
            {"N2", "2026-06-10", "C2", "E02", "RX1"},
            {"N3", "2026-06-20", "C3", "", "付5%"},
        };
        for (const Doc &d : docs) {
            // One parameter set serves both inserts. The order uses :e twice, giving its other
            // number and its place the same text.
            const db::Params params{{"a", d.no}, {"b", d.date}, {"c", d.customer}, {"d", d.person}, {"e", d.text}};
            if (order)
                test::seedExec(f.db, "Insert Into SalesSpeakforMasterTable (SalesSpeakforNo, SalesSpeakforDate, "
                          "SalesSpeakforCustomerNo, SalesSpeakforPerson, SalesSpeakforOtherNo, SalesSpeakforPlace, "
                          "SalesSpeakforCheckStatus) Values (:a, :b, :c, :d, :e, :e, '未审核')",
                          params);
            else
                test::seedExec(f.db, "Insert Into QuotationMasterTable (QuotationNo, QuotationDate, QuotationCustomerNo, "
                          "QuotationPerson, QuotationPaymentCondition) Values (:a, :b, :c, :d, :e)",
                          params);
        }
        // The two new expressions have different pointer types, so one is cast to the base class
        // to give the conditional a common type.
        std::unique_ptr<TFrmSearchDialog> dlg(order ? static_cast<TFrmSearchDialog *>(
                                                          new TFrmSalesSpeakforSearchCondition(nullptr, &f.db))
                                                    : new TFrmQuotationSearchCondition(nullptr, &f.db));
        dlg->show();
        QCOMPARE(dlg->windowTitle(), order ? QString("销售订单查询条件") : QString("报价单资料查询"));
        QCOMPARE(dlg->kind().partnerShowType, 2);
        if (!check.isEmpty()) {
            // An editor must be disabled until its box is ticked, so this is checked before the
            // tick. For the date condition the first picker stands in for the pair.
            QVERIFY(!dlg->editor(edit.isEmpty() ? "DateTimePicker1" : edit)->isEnabled());
            dlg->checkBox(check)->setChecked(true);
        }
        if (check == "chk_DD") {
            // Both ends count: N2 on the 10th and N3 on the 20th are found, N1 on the 1st is not.
            dlg->dateEdit("DateTimePicker1")->setDate(QDate(2026, 6, 10));
            dlg->dateEdit("DateTimePicker2")->setDate(QDate(2026, 6, 20));
        } else if (edit == "DBEditEh2") {
            // Person is a lookup box: after leave() it shows 李四, yet the condition has to compare
            // the number E02, which is what the documents hold.
            ui::TLookupBox *box = dlg->lookupBox(edit);
            box->setText(value);
            box->leave();
            QCOMPARE(box->text(), QString("李四"));
        } else if (!edit.isEmpty()) {
            dlg->lineEdit(edit)->setText(value);
        }
        // build() has to come before resultSql() and resultParams() are read. It is called
        // directly, without a click on OK.
        dlg->build();
        QCOMPARE(test::foundValues(f.db, dlg->resultSql(), dlg->resultParams(), p + "No"), expected);
    }

    // The quotation form's 单据设置 and 查询 open these members; the form
    // reads the settings again after the dialog and reopens its list on OK.
    void quotationForm()
    {
        Fixture f;
        // Two documents are needed so that the search can visibly shrink the list from 2 to 1.
        for (const char *no : {"N1", "N2"})
            test::seedExec(f.db, "Insert Into QuotationMasterTable (QuotationNo, QuotationDate) Values (:n, '2026-06-10')",
                      {{"n", no}});
        // The right to the form and the login are set up before the form is constructed.
        f.user.grant("FrmQuotation").logIn(QDate(2026, 6, 10));
        QTemporaryDir dir;
        // The session's program path points into a temporary directory. That directory is declared
        // before the form, so it is destroyed after it.
        login().ExePath = dir.path() + "/";
        TFrmQuotation w;
        w.resize(1100, 680);
        w.show();
        QCOMPARE(w.listCount(), 2);
        // The helper returns the title of the dialog it answered, so the comparison also proves
        // which dialog the button opened.
        QCOMPARE(test::answerDialogOf(w.SetButton, test::typeDiscount("88")), QString("报价单参数设置"));
        // Read from the form, not from the table: 88 appears here only if the form reloaded its
        // settings after the dialog closed.
        QCOMPARE(w.settings().defaultDiscount(), 88.0);
        QCOMPARE(test::answerDialogOf(w.SearchButton, test::searchNumber("chk_QuotationNo", "2")),
                 QString("报价单资料查询"));
        QCOMPARE(w.listCount(), 1);
        QCOMPARE(w.currentNumber(), QString("N2"));
    }

    void pictures()
    {
        Fixture f;
        // The expected result is an empty list. With a new fixture and no settings rows seeded,
        // the two settings dialogs are pictured with their defaults.
        QCOMPARE(test::saveDialogPictures({
                     {"setquotation", new TfrmSetQuotation("U1", nullptr, &f.db)},
                     {"setsalesspeakfor", new TfrmSetSalesSpeakfor("U1", nullptr, &f.db)},
                     {"quotationsearch", new TFrmQuotationSearchCondition(nullptr, &f.db)},
                     {"salesspeakforsearch", new TFrmSalesSpeakforSearchCondition(nullptr, &f.db)},
                 }),
                 QStringList());
    }
};

KELVO_TEST_MAIN(TestSalesDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_salesdialogs.moc"
