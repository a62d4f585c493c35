// KELVO_DB_TEST
// What the money forms take as the user types: every amount box reads its
// text by the grids' rule (a comma only between thousands), writes a number
// back in its format and refuses a text that is none with a message,
// keeping it for mending (never 0.00 without a word); the date typed into
// a form's date box is the date stored, and a date that does not exist is
// refused and never stored.

#include "datetyping.h"
#include "finance/frmaccept.h"
#include "finance/frmaccountmove.h"
#include "finance/frmap.h"
#include "finance/frmar.h"
#include "finance/frmdue.h"
#include "finance/frmjz.h"
#include "moneyfixture.h"
#include "platform/dateentry.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/session.h"
#include "platform/textentry.h"
#include "screenfixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::finance;

namespace {

const QDate kToday(2026, 6, 10);

// A money form and the amount boxes the user types into.
struct AmountForm {
    const char *formName;
    QStringList boxes;
};

const QList<AmountForm> &amountForms()
{
    static const QList<AmountForm> forms{
        {"FrmDue", {"DBNumberEditEh2"}},                       // 付款单: 付款金额
        {"FrmAccept", {"DBNumberEditEh2"}},                    // 收款单: 收款金额
        {"FrmAccountMove", {"DBNumberEditEh1"}},               // 帐户调拨单: 调拨金额
        {"FrmJZ", {"DBNumberEditEh1"}},                        // 员工借支单: 借支金额
        {"FrmAP", {"DBNumberEditEh5", "DBNumberEditEh3"}},     // 采购对帐单: 优惠金额, 付款金额
        {"FrmAR", {"DBNumberEditEh5", "DBNumberEditEh3"}},     // 销售对帐单: 优惠金额, 收款金额
    };
    return forms;
}

std::unique_ptr<documents::DocumentForm> makeForm(const QString &formName)
{
    if (formName == "FrmDue")
        return test::showScreen<TFrmDue>();
    if (formName == "FrmAccept")
        return test::showScreen<TFrmAccept>();
    if (formName == "FrmAccountMove")
        return test::showScreen<TfrmAccountMove>();
    if (formName == "FrmJZ")
        return test::showScreen<TFrmJZ>();
    if (formName == "FrmAP")
        return test::showScreen<TFrmAP>();
    return test::showScreen<TFrmAR>();
}

// Focus into the box, ctrl+a, the text (Backspace for none), Tab.
void typeOver(QLineEdit *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// A number typed into a lookup box, which is then left for `next`.
void typeLookup(ui::TLookupBox *box, const QString &number, QWidget *next)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, number);
    next->setFocus();
}

}  // namespace

class TstTypedEntry : public QObject, private test::DocumentFixture {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installDateEntryGuard(); }

    void init()
    {
        test::addMoneyBasics(openDatabase());
        addUser();
    }
    void cleanup() { closeDatabase(); }

    // Every amount box of every money form, in entry: a text that is no
    // number, or has more places than amounts keep, is refused as the box
    // is left and the box shows the value it showed before, selected, with
    // the focus; a number is taken and written in the box's format.
    void amountBoxes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // empty: refused
        QTest::addColumn<int>("why");  // refused: 0 no number, 1 its places, 2 beyond the bound of amounts
        QTest::newRow("a comma that is no thousands separator") << "325,1" << "" << 0;
        QTest::newRow("a comma before four digits") << "1,2345" << "" << 0;
        QTest::newRow("letters") << "abc" << "" << 0;
        QTest::newRow("a sign alone") << "-" << "" << 0;
        QTest::newRow("an exponent") << "1e3" << "" << 0;
        QTest::newRow("beyond what money holds") << "99999999999999999" << "" << 2;
        QTest::newRow("a cent beyond the bound of amounts") << "100,000,000,000.01" << "" << 2;
        QTest::newRow("at the bound of amounts") << "-100,000,000,000.00" << "-100,000,000,000.00" << 0;
        QTest::newRow("thousands") << "1,234.5" << "1,234.50" << 0;
        QTest::newRow("more places than kept") << "1234.565" << "" << 1;
        QTest::newRow("zeros beyond the places") << "1234.5600" << "1,234.56" << 0;
        QTest::newRow("negative") << "-12" << "-12.00" << 0;
        QTest::newRow("empty") << "" << "0.00" << 0;
    }
    void amountBoxes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, why);
        for (const AmountForm &f : amountForms()) {
            test::logInFor(*user, f.formName, FormRights::all(), kToday, dir.path());
            auto w = makeForm(f.formName);
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            w->AddButtonClick();
            for (const QString &name : f.boxes) {
                const QString where = QString("%1 %2").arg(f.formName, name);
                QLineEdit *box = w->lineEdit(name);
                QVERIFY2(box && box->isEnabled() && !box->isReadOnly(), qPrintable(where));
                w->setNumber(name, 7);
                msgs->clear();
                typeOver(box, typed);
                if (shown.isEmpty()) {
                    const QString label = w->fieldLabel(name)->text();
                    QCOMPARE(msgs->messages.size(), 1);
                    QCOMPARE(msgs->last(), why == 1   ? ui::numberPlacesText(label, 2)
                                           : why == 2 ? ui::numberRangeText(label, "-100,000,000,000.00", "100,000,000,000.00")
                                                      : ui::badNumberText(label));
                    // The value it showed before, selected, with the focus.
                    QCOMPARE(box->text(), QString("7.00"));
                    QVERIFY2(box->hasFocus(), qPrintable(where));
                    QCOMPARE(box->selectedText(), QString("7.00"));
                    // Typed again, it is taken.
                    typeOver(box, "8");
                    QCOMPARE(box->text(), QString("8.00"));
                } else {
                    QVERIFY2(msgs->messages.isEmpty(), qPrintable(where + ": " + msgs->last()));
                    QCOMPARE(box->text(), shown);
                }
            }
        }
    }

    // 保存 with the focus still in the amount box: the text that is no
    // number is refused as leaving the box would, the box shows the value
    // it showed before, and nothing is stored.
    void amountRefusedAtSave()
    {
        test::logInFor(*user, "FrmDue", FormRights::all(), kToday, dir.path());
        auto w = test::showScreen<TFrmDue>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        enterPrepayment(*w);
        QLineEdit *box = w->lineEdit("DBNumberEditEh2");
        const QString before = box->text();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, "325,1");
        msgs->clear();
        QVERIFY(test::saveShown(*w).isEmpty());
        QCOMPARE(msgs->last(), ui::badNumberText(QStringLiteral("付款金额")));
        QCOMPARE(box->text(), before);
        QVERIFY(box->hasFocus());
        QCOMPARE(number("Select Count(*) From DueMasterTable"), 0.0);
        if (qEnvironmentVariableIsSet("KELVO_SHOTS"))
            w->grab().save(QDir(qEnvironmentVariable("KELVO_SHOTS")).filePath("payment-amount-refused.png"));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, "3,251");
        const QString no = test::saveShown(*w);
        QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
        QCOMPARE(number("Select DuePrice From DueMasterTable Where DueNo = :A1", {{"A1", no}}), 3251.0);
    }

    // The date typed into the payment's date box, in the ways people type
    // it: the date the box shows is the date stored.
    void typedDateStored_data()
    {
        test::addDateTypingRows(test::shortDateTypings(kToday));
        // Half typed when 保存 is pressed: the save takes it first.
        QTest::newRow("written short, saved at once") << kToday << "{ctrla}2026-6-9" << QDate(2026, 6, 9) << "";
    }
    void typedDateStored()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, shown);
        QFETCH(QString, message);
        test::logInFor(*user, "FrmDue", FormRights::all(), kToday, dir.path());
        auto w = test::showScreen<TFrmDue>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        enterPrepayment(*w);
        QCOMPARE(w->DateTimePicker1->date(), start);
        msgs->clear();
        test::typeIntoDateBox(w->DateTimePicker1, keys);
        const QString no = test::saveShown(*w);
        QVERIFY2(!no.isEmpty(), qPrintable(msgs->last()));
        QCOMPARE(msgs->messages.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(msgs->messages.isEmpty() ? QString() : msgs->messages.first().text, message);
        QCOMPARE(w->DateTimePicker1->date(), shown);
        QCOMPARE(value("Select DueDate From DueMasterTable Where DueNo = :A1", {{"A1", no}}).left(10),
                 shown.toString("yyyy-MM-dd"));
        // The number follows the date stored.
        QVERIFY2(no.startsWith("FK" + shown.toString("yyMM")), qPrintable(no));
    }

private:
    // 新增 of a prepayment of 500 to P1 by E01 from account A.
    void enterPrepayment(TFrmDue &w)
    {
        w.AddButtonClick();
        typeLookup(w.DBEditEh2, "P1", w.DBEditEh1);
        typeLookup(w.DBEditEh1, "E01", w.Edit5);
        w.ComboBox3->setCurrentIndex(w.ComboBox3->findText("A"));
        w.ComboBox4->setCurrentIndex(1);
        w.ComboBox4Change();
        w.setNumber("DBNumberEditEh2", 500);
    }
};

KELVO_TEST_MAIN(TstTypedEntry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_typedentry.moc"
