// The page setup and the printer dialog, typed as a clerk types: a named
// paper gives its size, 自定义 takes a size typed; a size, a margin or
// the copies with more places than the box keeps, a minus sign or letters
// are refused with the box's word and 确定 does not close the dialog;
// margins that leave no room on the paper are refused.

#include "report/printdialogs.h"
#include "report/reporttemplate.h"
#include "platform/commandguard.h"
#include "platform/messagebox.h"
#include "platform/numberbox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::report;

// Enters text by mouse and keyboard instead of setValue, so that the box judges the characters as
// typed. The click lands near the left edge of the inner edit to give it the focus, and Ctrl+A
// selects the old value so that the new text replaces it. The window must be on screen first.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    auto *edit = box->findChild<QLineEdit *>();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Each test builds a dialog, types into it, presses BitBtn1 and looks at two things: whether the
// dialog accepted or stayed open, and what the MessageRecorder caught. The recorder is created
// before the dialog so that it catches every message.
class TstPrintDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ui::installCommandGuard(); }

    // A4 shown for a 210 x 297 page; a named paper's size is not typed.
    void namedPaperGivesItsSize()
    {
        // The size is given upright although the page is landscape, because the orientation is a
        // value of its own. A4 is recognised from 210 x 297.
        PageSetup p{QSizeF(210, 297), QPageLayout::Landscape, QMarginsF(15, 12, 15, 12)};
        TFrmPageSetup dlg(p);
        QCOMPARE(dlg.PaperBox->currentText(), QStringLiteral("A4"));
        QVERIFY(dlg.WidthEdit->isReadOnly());
        QCOMPARE(dlg.OrientationBox->currentText(), QStringLiteral("横向"));
        dlg.PaperBox->setCurrentIndex(dlg.PaperBox->findText(QStringLiteral("A5")));
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand to make the dialog fill in the size.
        emit dlg.PaperBox->activated(dlg.PaperBox->currentIndex());
        QCOMPARE(dlg.WidthEdit->value(), 148.0);
        QCOMPARE(dlg.HeightEdit->value(), 210.0);
    }

    void pageSetupTyped_data()
    {
        // The size decides what a row expects: a valid one means the dialog accepts and returns
        // it, while a default QSizeF is invalid and means refusal. A refused row with an empty
        // said only has to bring a message containing 录入有误.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");  // empty: taken
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QMarginsF>("margins");
        const QMarginsF m(15, 12, 15, 12);
        QTest::newRow("width") << "WidthEdit" << "100.5" << "" << QSizeF(100.5, 297) << m;
        QTest::newRow("width, two places") << "WidthEdit" << "100.55" << ui::numberPlacesText("纸张宽度", 1)
                                           << QSizeF() << m;
        QTest::newRow("width, minus") << "WidthEdit" << "-100" << ui::numberRangeText("纸张宽度", "10.0 mm", "2000.0 mm")
                                      << QSizeF() << m;
        QTest::newRow("left margin") << "LeftEdit" << "20" << "" << QSizeF(210, 297) << QMarginsF(20, 12, 15, 12);
        QTest::newRow("left margin, letters") << "LeftEdit" << "2o" << "" << QSizeF() << m;
        QTest::newRow("left margin, minus") << "LeftEdit" << "-5" << ui::numberRangeText("左边距", "0.0 mm", "500.0 mm")
                                            << QSizeF() << m;
        // A comma is refused, so 1,0 is not quietly read as 10.
        QTest::newRow("top margin, thousands") << "TopEdit" << "1,0" << "" << QSizeF() << m;
        // 200 is within the box's own range of 0 to 500, so the box lets it pass. Together with
        // the right margin it makes 200 + 15 = 215 mm on paper 210 mm wide, and the dialog refuses
        // that.
        QTest::newRow("margins past the paper") << "LeftEdit" << "200" << "页边距超出了纸张的大小，请重新录入。"
                                                << QSizeF() << m;
    }
    void pageSetupTyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(QSizeF, size);
        QFETCH(QMarginsF, margins);
        ui::MessageRecorder rec;
        TFrmPageSetup dlg(PageSetup{QSizeF(210, 297), QPageLayout::Portrait, QMarginsF(15, 12, 15, 12)});
        // The width can be typed for 自定义 alone, since a named paper keeps the box read-only. The
        // choice therefore comes before the typing.
        dlg.PaperBox->setCurrentIndex(dlg.PaperBox->findText(QStringLiteral("自定义")));
        emit dlg.PaperBox->activated(dlg.PaperBox->currentIndex());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The box is found by its object name, so the names in the data rows must match those in
        // the dialog.
        typeInto(dlg.findChild<ui::NumberBox *>(box), typed);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (size.isValid()) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
            QCOMPARE(dlg.page().size, size);
            QCOMPARE(dlg.page().margins, margins);
        } else {
            // On refusal the dialog stays open and says exactly one thing; a second message for
            // the same mistake would fail the test.
            QVERIFY(dlg.isVisible());
            QCOMPARE(rec.messages.size(), 1);
            if (!said.isEmpty())
                QCOMPARE(rec.last(), said);
            else
                QVERIFY2(rec.last().contains(QStringLiteral("录入有误")), qPrintable(rec.last()));
        }
    }

    void printerTakesCopies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("copies");  // 0: refused
        // In the copies column 0 stands for refusal, which is also what typing 0 must lead to. 1.5
        // is refused rather than cut to 1.
        QTest::newRow("two") << "2" << 2;
        QTest::newRow("none") << "0" << 0;
        QTest::newRow("minus") << "-2" << 0;
        QTest::newRow("a point") << "1.5" << 0;
        QTest::newRow("letters") << "x" << 0;
    }
    void printerTakesCopies()
    {
        QFETCH(QString, typed);
        QFETCH(int, copies);
        ui::MessageRecorder rec;
        QTemporaryDir dir;
        QPrinter printer;
        TFrmPrint dlg(printer);
        // Printing to a PDF file needs no real printer and enables the file name box. The name
        // lies in a temporary folder, and the test checks the printer's settings without printing.
        dlg.PrinterBox->setCurrentIndex(dlg.PrinterBox->findText(QStringLiteral("PDF文件")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.FileEdit->isEnabled());
        QTest::keyClicks(dlg.FileEdit, dir.filePath(QStringLiteral("out.pdf")));
        typeInto(dlg.CopiesEdit, typed);
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (copies) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(printer.copyCount(), copies);
            QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
            QCOMPARE(printer.outputFileName(), dir.filePath(QStringLiteral("out.pdf")));
        } else {
            QVERIFY(dlg.isVisible());
            QCOMPARE(rec.messages.size(), 1);
            QVERIFY2(rec.last().startsWith(QStringLiteral("份数录入有误")), qPrintable(rec.last()));
        }
    }

    // To a file without its name: said, the dialog stays.
    void fileNameNeeded()
    {
        ui::MessageRecorder rec;
        QPrinter printer;
        TFrmPrint dlg(printer);
        dlg.PrinterBox->setCurrentIndex(dlg.PrinterBox->findText(QStringLiteral("PDF文件")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The copies are left as the dialog sets them and the file name is empty, so the missing
        // name is the one thing to complain about.
        QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        QCOMPARE(rec.last(), QStringLiteral("请录入要打印到的文件名称。"));
    }
};

KELVO_TEST_MAIN(TstPrintDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_printdialogs.moc"
