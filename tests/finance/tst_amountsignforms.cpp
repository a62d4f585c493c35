// KELVO_DB_TEST
// Every amount box of every document kind that pays, receives, refunds,
// prepays or moves money, typed into as a clerk does (a click in the box,
// -5, Tab) and saved: refused with a message that names the box, the box
// focused with what was typed kept, nothing stored. And a payment or a
// receipt of exactly what is open (1.83 of 1.83) is taken at the first
// 保存.

#include "../sales/documentfixture.h"
#include "core/moneydocs.h"
#include "core/purchasesave.h"
#include "documents/documentform.h"
#include "documents/documentlines.h"
#include "finance/frmaccept.h"
#include "finance/frmaccountmove.h"
#include "finance/frmap.h"
#include "finance/frmar.h"
#include "finance/frmdue.h"
#include "finance/frmjz.h"
#include "finance/moneyform.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/session.h"
#include "purchase/frmbackout.h"
#include "purchase/frmspeakfor.h"
#include "purchase/frmstockin.h"
#include "sales/frmsales.h"
#include "sales/frmsalesbackout.h"
#include "sales/frmsalesspeakfor.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// The login day of the clerk and the date of each item written by openItem. init passes the same
// year to openAllMonths, so a change of year here has to be made there too.
const QDate kToday(2030, 1, 15);

// The forms under test: how each is shown, and the master table of its
// documents.
struct FormKind {
    // Kept as a factory, not as a form, because each data row needs a fresh form and the login in
    // openForm has to come before the form is built.
    std::function<std::unique_ptr<documents::DocumentForm>()> show;
    QString master;
};

template <class Form>
FormKind formKind(const char *master)
{
    // The result is turned into a pointer to the common base, which lets forms of unrelated
    // classes share one map. The lambda captures nothing, so it may be kept for the whole run.
    return {[] { return std::unique_ptr<documents::DocumentForm>(test::showScreen<Form>()); }, master};
}

const QMap<QString, FormKind> &formKinds()
{
    // Built at the first call and shared by all rows. The key is also the name passed to logInFor
    // and used in the data rows. A name that is missing here gives a FormKind with an empty show,
    // and calling that throws, so a new data row needs its entry first.
    static const QMap<QString, FormKind> kinds{
        {"FrmStockin", formKind<purchase::TFrmStockin>("StockinMasterTable")},
        {"FrmBackOut", formKind<purchase::TFrmBackOut>("BackoutMasterTable")},
        {"FrmSpeakfor", formKind<purchase::TFrmSpeakfor>("SpeakforMasterTable")},
        {"FrmSales", formKind<sales::TFrmSales>("SalesMasterTable")},
        {"FrmSalesBackout", formKind<sales::TFrmSalesBackout>("SalesBackoutMasterTable")},
        {"FrmSalesSpeakfor", formKind<sales::TFrmSalesSpeakfor>("SalesSpeakforMasterTable")},
        {"FrmDue", formKind<finance::TFrmDue>("DueMasterTable")},
        {"FrmAccept", formKind<finance::TFrmAccept>("AcceptMasterTable")},
        {"FrmAP", formKind<finance::TFrmAP>("APMasterTable")},
        {"FrmAR", formKind<finance::TFrmAR>("ARMasterTable")},
        {"FrmAccountMove", formKind<finance::TfrmAccountMove>("AccountMoveTable")},
        {"FrmJZ", formKind<finance::TFrmJZ>("JZTable")}};
    return kinds;
}

QString masterOf(const QString &formName) { return formKinds().value(formName).master; }

// A number typed into a lookup box as a clerk does, then Tab.
void typeLookup(ui::TLookupBox *box, const QString &number)
{
    // Ctrl+A makes the typed number replace whatever the box already holds, and the Tab then
    // leaves the box.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, number);
    QTest::keyClick(box, Qt::Key_Tab);
}

// A click in the middle of the box, all of it selected, the text, Tab.
void clickAndType(QLineEdit *box, const QString &text)
{
    // The position counts from the box's own corner. The click sets the cursor as well as the
    // focus, so Ctrl+A has to follow it: otherwise the text would go in among the digits already
    // there.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

}  // namespace

class TstAmountSignForms : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void init()
    {
        // Runs before every data row, so each row starts from these rows alone, and the checks can
        // count whole tables instead of looking for one document.
        auto &d = openDatabase();
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
        test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values ('D1', 'E01', '张三', '在职')");
        // P1 is customer and supplier in one, so enter and enterMoney can type the same partner on
        // the buying and the selling forms.
        test::addPartner(d, "P1", "甲公司", "客户/厂商");
        test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓')");
        test::seedExec(d, "Insert Into PaymentTypeTable (PaymentType, SEQ) Values ('现金', 1)");
        test::seedExec(d, "Insert Into InvoiceTypeTable (InvoiceType, SEQ) Values ('普通发票', 1)");
        // Two accounts of 5000 each: belowZeroRefusedOnTheForm expects their sum to be 10000 still
        // after the refusal, so these figures and that check belong together.
        test::seedExec(d, "Insert Into AccountTable (AccountName, AccountBalance) Values ('现金', 5000), ('基本户', 5000)");
        test::seedExec(d, "Insert Into ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemService, ItemInOut, "
               "EnabledFlag) Values ('A1', '螺丝', '个', '', 1, '否', '否', '正常')");
        test::seedExec(d, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1', 'A1', 1000)");
        test::openAllMonths(d, 2030);
        addUser();
        // Points the program at the temporary folder, the one from which cleanup removes
        // kelvojxc.ini, so that settings saved in one row don't reach the next.
        login().ExePath = dir.path() + "/";
    }
    void cleanup()
    {
        closeDatabase();
        QFile::remove(dir.filePath("kelvojxc.ini"));
    }

    void belowZeroRefusedOnTheForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Takes the expected wording from the program's own belowZeroText. The messages written
        // out in the table don't follow that pattern and are pinned word for word.
        const auto below = [](const char *caption) { return posting::belowZeroText(QString::fromUtf8(caption)); };
        struct Row {
            const char *form, *box;
            QString message;
        };
        const QList<Row> rows{
            {"FrmStockin", "DBNumberEditEh3", below("付款金额")},
            {"FrmStockin", "DBNumberEditEh5", below("优惠金额")},
            {"FrmBackOut", "DBNumberEditEh3", below("退款金额")},
            {"FrmSales", "DBNumberEditEh3", below("收款金额")},
            {"FrmSales", "DBNumberEditEh5", below("优惠金额")},
            {"FrmSalesBackout", "DBNumberEditEh3", below("退款金额")},
            {"FrmSpeakfor", "DBNumberEditEh4", "预付款金额不可小于零！"},
            {"FrmSalesSpeakfor", "DBNumberEditEh4", "预收款金额不可小于零！"},
            {"FrmSalesSpeakfor", "DBNumberEditEh5", below("优惠金额")},
            {"FrmDue", "DBNumberEditEh2", below("付款金额")},
            {"FrmAccept", "DBNumberEditEh2", below("收款金额")},
            {"FrmAP", "DBNumberEditEh3", below("付款金额")},
            {"FrmAR", "DBNumberEditEh3", below("收款金额")},
            {"FrmAccountMove", "DBNumberEditEh1", "调拨金额不可小于或等于零，请您重新录入。"},
            {"FrmJZ", "DBNumberEditEh1", "借支金额不可小于或等于零。"},
        };
        // Each box is tried with a plain whole number and with -0.01, the smallest step below zero
        // at two places, which a check that rounds to whole numbers would let through.
        for (const Row &r : rows)
            for (const char *typed : {"-5", "-0.01"})
                QTest::addRow("%s %s %s", r.form, r.box, typed) << r.form << r.box << typed << r.message;
        // Where nothing would be booked, 0 too.
        QTest::newRow("FrmAccountMove 0") << "FrmAccountMove" << "DBNumberEditEh1" << "0"
                                          << "调拨金额不可小于或等于零，请您重新录入。";
        QTest::newRow("FrmJZ 0") << "FrmJZ" << "DBNumberEditEh1" << "0" << "借支金额不可小于或等于零。";
    }
    void belowZeroRefusedOnTheForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto w = openForm(form);
        QVERIFY(w);
        enter(*w, form);
        QLineEdit *amount = w->lineEdit(box);
        // A box that is disabled or read-only would swallow the keys, and the row would then fail
        // later for a reason that has nothing to do with the sign.
        QVERIFY(amount && amount->isEnabled() && !amount->isReadOnly());
        clickAndType(amount, typed);
        // Read after the Tab, because the box may show the number in another form than it was
        // typed. The later check compares with this text and not with the typed one.
        const QString shown = amount->text();
        // Drops what was said while the form was filled in, so that the messages checked below
        // come from the save.
        msgs->clear();
        // saveShown gives back the number of the stored document, so an empty string means that
        // the save was refused.
        QCOMPARE(test::saveShown(*w), QString());
        QVERIFY2(!msgs->messages.isEmpty(), "no message");
        // The whole message is compared first. The check after it takes the first two characters
        // of the label, without colons and spaces: a label 付款金额： asks for a message that starts
        // with 付款.
        QCOMPARE(msgs->last(), message);
        // The box named in the message, focused, holding what was typed.
        QVERIFY(message.startsWith(w->fieldLabel(box)->text().remove(QChar(0xFF1A)).remove(':').remove(' ').left(2)));
        QVERIFY(amount->hasFocus());
        QCOMPARE(amount->text(), shown);
        QVERIFY(w->inEntry());
        QCOMPARE(number("Select Count(*) From " + masterOf(form)), 0.0);
        QCOMPARE(number("Select Count(*) From MoneyMoveTable"), 0.0);
        // 5000 + 5000 from init: neither account was touched by the refused save.
        QCOMPARE(number("Select Sum(AccountBalance) From AccountTable"), 10000.0);
        // Pictures are taken only when KELVO_SHOTS names a folder. The file name leaves out the
        // typed text, so a later row for the same form and box writes over the earlier picture.
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath(form + "-" + box + ".png"));
    }

    // A line of 本次收款 (本次付款) below zero on an item that is owed:
    // refused at 保存, the cursor on the line, nothing stored.
    void lineBelowZeroRefused_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("payment") << "FrmDue" << posting::belowZeroText("本次付款");
        QTest::newRow("receipt") << "FrmAccept" << posting::belowZeroText("本次收款");
    }
    void lineBelowZeroRefused()
    {
        QFETCH(QString, form);
        QFETCH(QString, message);
        const posting::Side side = form == "FrmDue" ? posting::Side::Payable : posting::Side::Receivable;
        openItem(side, "I1", Money::of(300));
        auto w = openForm(form);
        QVERIFY(w);
        // An unchecked cast: it holds for FrmDue and FrmAccept, the two forms in the data rows,
        // and a row for another kind of form would break it.
        auto *m = static_cast<finance::MoneyDocumentForm *>(w.get());
        enterMoney(*m, 0);
        // Asked for by role, so the test doesn't depend on where the amount column stands in
        // either grid.
        const int col = m->lineColumn(LineRole::Amount);
        msgs->clear();
        m->AGrid->commitCell(0, col, "-5");
        if (form == "FrmDue") {
            // The payment's cell says so as it is left, keeping the text for mending.
            QCOMPARE(msgs->last(), message);
            // Cleared so that the comparison after the save proves the save itself spoke, and not
            // the cell a moment before. The receipt has no such check here, as its cell isn't
            // expected to speak.
            msgs->clear();
        }
        QCOMPARE(m->AGrid->text(0, col), QString("-5.00"));
        // The header boxes get the same -5 as the line, so the two agree. The expected message
        // still names the line's 本次付款 or 本次收款 and not the header's amount box.
        m->setNumber("DBNumberEditEh1", -5);
        m->setNumber("DBNumberEditEh2", -5);
        QCOMPARE(test::saveShown(*w), QString());
        QCOMPARE(msgs->last(), message);
        QCOMPARE(m->AGrid->currentLine(), 0);
        QCOMPARE(number("Select Count(*) From " + masterOf(form)), 0.0);
        QCOMPARE(number("Select Count(*) From MoneyMoveTable"), 0.0);
    }

    // 1.83 of 1.83 open, typed as the amount and taken by the line: stored
    // at the first 保存, the item left with nothing open. At the shipped two
    // places, of items a delivery (receipt) of 3 × 0.61 and others left.
    void equalToOpenSavedAtOnce_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<double>("open");
        // None of these amounts has an exact binary value, so comparing raw doubles could find the
        // payment larger than what is open by a tiny remainder and refuse it.
        for (const char *form : {"FrmAccept", "FrmDue"})
            for (const double open : {1.83, 0.3, 1898.4, 16396.6, 0.07})
                QTest::addRow("%s %g", form, open) << form << open;
    }
    void equalToOpenSavedAtOnce()
    {
        QFETCH(QString, form);
        QFETCH(double, open);
        const posting::Side side = form == "FrmDue" ? posting::Side::Payable : posting::Side::Receivable;
        // The item as the audits write it: total 3 × price, at two places.
        openItem(side, "I1", Money::of(open));
        auto w = openForm(form);
        QVERIFY(w);
        auto *m = static_cast<finance::MoneyDocumentForm *>(w.get());
        enterMoney(*m, 0);
        // Always two places, as the grid shows it: 0.3 becomes 0.30 and 1898.4 becomes 1898.40.
        const QString typed = QString::number(open, 'f', 2);
        // The line already carries the full open amount before the header is typed, so the header
        // typed next equals the sum of the lines.
        QCOMPARE(m->AGrid->text(0, m->lineColumn(LineRole::Amount)), typed);
        clickAndType(m->lineEdit("DBNumberEditEh2"), typed);
        msgs->clear();
        const QString no = test::saveShown(*w);
        // On failure the last message is printed, which tells why the save was refused.
        QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
        QCOMPARE(number(side == posting::Side::Payable
                            ? "Select CustomerPaymentNoPrice From CustomerPaymentTable Where CustomerPaymentNo = 'I1'"
                            : "Select CustomerAcceptNoPrice From CustomerAcceptTable Where CustomerAcceptNo = 'I1'"),
                 0.0);
    }

private:
    // The form opened by a clerk with every right on it, active.
    std::unique_ptr<documents::DocumentForm> openForm(const QString &form)
    {
        test::logInFor(*user, form, FormRights::all(), kToday, dir.path());
        auto w = formKinds().value(form).show();
        // Qt gives the keyboard focus only in an active window, so hasFocus would fail without
        // this wait. If the window doesn't become active the caller gets null and stops at its
        // QVERIFY.
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        return w;
    }

    void openItem(posting::Side side, const QString &no, Money total)
    {
        // Has to stay a named object: it lasts to the end of the function and so covers the whole
        // transaction, where a temporary would be gone at once.
        const test::SeedWrites seed(t->db());  // as an audit left it
        posting::runDocumentTransaction(t->db(), [&] {
            posting::OpenItem item;
            item.customerNo = "P1";
            item.date = kToday;
            item.summary = "货款";
            item.number = no;
            item.total = total;
            posting::MoneyPosting(t->db()).insertOpenItem(side, item);
        });
    }
    void enterMoney(finance::MoneyDocumentForm &w, int type)
    {
        w.AddButtonClick();
        typeLookup(w.DBEditEh2, "P1");
        typeLookup(w.DBEditEh1, "E01");
        w.ComboBox3->setCurrentIndex(w.ComboBox3->findText("基本户"));
        // Type 0 leaves ComboBox4 as 新增 set it, which the tests with an open item use. For another
        // type the handler is called by hand, so the test doesn't rely on a signal from
        // setCurrentIndex.
        if (type != 0) {
            w.ComboBox4->setCurrentIndex(type);
            w.ComboBox4Change();
        }
    }
    // 新增 and everything the save needs but the amount under test.
    void enter(documents::DocumentForm &w, const QString &form)
    {
        if (form == "FrmDue" || form == "FrmAccept") {
            enterMoney(static_cast<finance::MoneyDocumentForm &>(w), 1);
            return;
        }
        w.AddButtonClick();
        // A failure here leaves this helper only. The test that called it goes on with its next
        // step.
        QVERIFY(w.inEntry());
        // The lookups by what their labels say.
        for (const char *name : {"DBEditEh1", "DBEditEh2", "DBEditEh3", "DBEditEh4"}) {
            // Not every form has all four boxes, so a missing box or label is passed over.
            ui::TLookupBox *box = w.lookup(name);
            QLabel *label = w.fieldLabel(name);
            if (!box || !label)
                continue;
            const QString caption = label->text();
            // The first match wins and whatever is left over gets the employee E01. A label such
            // as 调拨部门 holds 部 and gets D1. A lookup of a new kind needs its own branch before the
            // last one.
            if (caption.contains("单"))
                typeLookup(box, "P1");
            else if (caption.contains("仓"))
                typeLookup(box, "W1");
            else if (caption.contains("部"))
                typeLookup(box, "D1");
            else
                typeLookup(box, "E01");
        }
        // The accounts: paid from 现金 (a transfer from 现金 to 基本户).
        QStringList accounts{"Combobox3", "ComboBox3"};
        if (form == "FrmAccountMove" || form == "FrmJZ")
            accounts = QStringList{"ComboBox1"};
        // findChild compares names with their case, so both spellings are tried and the one the
        // form doesn't have is skipped.
        for (const QString &name : accounts)
            if (auto *c = w.findChild<QComboBox *>(name))
                c->setCurrentIndex(c->findText("现金"));
        if (form == "FrmAccountMove")
            if (auto *c = w.findChild<QComboBox *>("ComboBox2"))
                c->setCurrentIndex(c->findText("基本户"));
        // Picks the forms with item lines: FrmStockin, FrmBackOut, the three sales forms and
        // FrmSpeakfor. The rest are saved without an item line.
        if (w.AGrid && (form.startsWith("FrmStock") || form.startsWith("FrmBack") || form.contains("Sales") ||
                        form == "FrmSpeakfor")) {
            w.AGrid->clearRows();
            w.AGrid->ensureRows(1);
            w.AGrid->setText(0, 1, "A1");
            w.AGrid->setText(0, 9, "个");
            w.AGrid->setNumber(0, 10, 3);
            w.AGrid->setNumber(0, 11, 0.61);
            w.AGrid->setNumber(0, 12, 100);
            w.AGrid->setNumber(0, 13, 0);
            // The cells were set directly, so the amounts that follow from them are worked out
            // here by hand. This has to come after the last cell is set.
            w.lines()->recalcAll();
            w.linesChanged(0);
        }
    }
};

KELVO_TEST_MAIN(TstAmountSignForms)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_amountsignforms.moc"
