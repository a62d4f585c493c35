// The dialog driver of the test support: it answers the program's message
// boxes and any modal dialog, nested ones too, and never lets a test hang.

#include "dialogdriver.h"
#include "platform/messagebox.h"

#include <QtTest>
#include <QtWidgets>

namespace { namespace KELVO_TEST_SCOPE {

using kelvo::test::DialogDriver;

namespace {

// A small dialog as screens make them: a line edit, a button that asks a
// question first, and OK / Cancel.
class NameDialog : public QDialog {
public:
    NameDialog()
    {
        edit = new QLineEdit(this);
        auto *check = new QPushButton(QStringLiteral("检查"), this);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(check);
        layout->addWidget(buttons);
        setWindowTitle(QStringLiteral("名称"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // The question is shown from inside this click handler, so it opens while the dialog is
        // itself still waiting in exec(). Confirming it accepts the dialog; declining leaves the
        // dialog open.
        connect(check, &QPushButton::clicked, this, [this] {
            if (kelvo::ui::msgQuestion(QStringLiteral("确定使用此名称吗？"), this))
                accept();
        });
    }
    // Public so that a handler of the driver can fill it in.
    QLineEdit *edit;
};

}  // namespace

class TestDriver : public QObject {
    Q_OBJECT

private slots:
    void messageBoxes_data();
    void messageBoxes();
    void reasonOnSecondLine();
    void dialogFilledByHandler();
    void nestedDialogs();
    void unansweredDialogsDoNotHang();
    void dialogsOpenedWithoutExec();
};

void TestDriver::messageBoxes_data()
{
    QTest::addColumn<QString>("button");  // a text, or "#Ok" / "#Cancel" for the standard button
    QTest::addColumn<bool>("result");
    QTest::newRow("确定 by text") << "确定" << true;
    QTest::newRow("取消 by text") << "取消" << false;
    QTest::newRow("OK by role") << "#Ok" << true;
    QTest::newRow("Cancel by role") << "#Cancel" << false;
}

void TestDriver::messageBoxes()
{
    QFETCH(QString, button);
    QFETCH(bool, result);
    DialogDriver driver;
    // A button written with # goes through the standard button, other texts through the caption,
    // so both ways of answering meet the same question.
    if (button == "#Ok")
        driver.press(QDialogButtonBox::Ok);
    else if (button == "#Cancel")
        driver.press(QDialogButtonBox::Cancel);
    else
        driver.clickButton(button);
    // The call blocks until the box is closed, so the answer has to be queued before it.
    QCOMPARE(kelvo::ui::msgQuestion(QStringLiteral("要删除这张单据吗？")), result);
    QVERIFY2(driver.done(), qPrintable(driver.errors().join('\n')));
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen()[0].className, QString("QMessageBox"));
    QCOMPARE(driver.seen()[0].title, QString("提示信息"));
    QCOMPARE(driver.seen()[0].text, QString("要删除这张单据吗？"));
}

void TestDriver::reasonOnSecondLine()
{
    DialogDriver driver;
    driver.press(QDialogButtonBox::Ok);
    QMessageBox box;
    box.setText(QStringLiteral("保存失败"));
    // The informative text is escaped to rich text here, so <C:> is stored as entities. The driver
    // has to report it as the plain text a user reads, joined to the main text by a line break.
    box.setInformativeText(Qt::convertFromPlainText(QStringLiteral("磁盘已满 <C:>"), Qt::WhiteSpaceNormal));
    QCOMPARE(box.exec(), int(QMessageBox::Ok));
    // value(0) gives an empty entry when no dialog was seen, so the comparison fails instead of
    // the access asserting.
    QCOMPARE(driver.seen().value(0).text, QString("保存失败\n磁盘已满 <C:>"));
}

void TestDriver::dialogFilledByHandler()
{
    DialogDriver driver;
    // Answers are used up in the order they are queued: the handler takes the first dialog, the
    // Cancel below takes the second.
    driver.onDialog([](QDialog *d) {
        static_cast<NameDialog *>(d)->edit->setText(QStringLiteral("门市仓"));
        d->accept();
    });
    driver.press(QDialogButtonBox::Cancel);
    NameDialog first;
    QCOMPARE(first.exec(), int(QDialog::Accepted));
    QCOMPARE(first.edit->text(), QString("门市仓"));
    NameDialog second;
    QCOMPARE(second.exec(), int(QDialog::Rejected));
    QVERIFY(driver.done());
    QCOMPARE(driver.seen().size(), 2);
    QCOMPARE(driver.seen()[1].title, QString("名称"));
}

void TestDriver::nestedDialogs()
{
    // The dialog's button opens a question while the dialog waits: both are
    // answered, in the order they came.
    DialogDriver driver;
    // The caption carries its mnemonic mark here and none in messageBoxes; both spellings are
    // expected to find the button.
    driver.clickButton(QStringLiteral("检查")).clickButton(QStringLiteral("&确定"));
    NameDialog d;
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(driver.done());
    QCOMPARE(driver.seen().size(), 2);
    QCOMPARE(driver.seen()[0].title, QString("名称"));
    QCOMPARE(driver.seen()[1].text, QString("确定使用此名称吗？"));
}

void TestDriver::unansweredDialogsDoNotHang()
{
    {
        // The block ends this driver before the next one starts, so the two do not both answer the
        // question below.
        DialogDriver driver;
        NameDialog d;
        // With nothing queued the driver itself closes the dialog as rejected and counts it as
        // unexpected, which keeps done() false.
        QCOMPARE(d.exec(), int(QDialog::Rejected));  // nothing queued
        QCOMPARE(driver.unexpected(), 1);
        QVERIFY(!driver.done());
    }
    DialogDriver missing;
    // No button has this caption. The question comes back as declined, one error names the
    // caption, and the answer counts as used, so nothing is pending.
    missing.clickButton(QStringLiteral("全部删除"));
    QVERIFY(!kelvo::ui::msgQuestion(QStringLiteral("继续吗？")));
    QCOMPARE(missing.errors().size(), 1);
    QVERIFY(missing.errors()[0].contains("全部删除"));
    QCOMPARE(missing.pending(), 0);
}

void TestDriver::dialogsOpenedWithoutExec()
{
    DialogDriver driver;
    // 7 is neither Accepted (1) nor Rejected (0), so finding it in result() proves that the
    // handler's own code came through.
    driver.onDialog([](QDialog *d) { d->done(7); });
    NameDialog d;
    // open() returns at once, unlike exec(), so the test has to wait for the driver's answer
    // itself.
    d.open();
    QVERIFY(driver.waitForAnswers());
    QTRY_VERIFY(!d.isVisible());
    QCOMPARE(d.result(), 7);
}

KELVO_TEST_MAIN(TestDriver)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_driver.moc"
