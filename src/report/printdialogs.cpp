/*
 * Provides two modal dialogs, one for the page settings of a template and one for choosing where a
 * printout goes. Both work on the caller's data but leave it alone until OK has passed its checks,
 * so Cancel changes nothing. Page settings travel from the template into a PageSetup, through
 * TFrmPageSetup and back, with the size and the orientation kept as separate values. TFrmPrint
 * writes its choice straight into the QPrinter it was given.
 */
#include "report/printdialogs.h"

#include "platform/messagebox.h"
#include "platform/numberbox.h"
#include "platform/typedentry.h"
#include "report/reporttemplate.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::report {

namespace {

struct NamedPaper {
    const char *name;
    QPageSize::PageSizeId id;
};
// The order here is the order in the box. The constructor fills the box and looks for a match from
// this table, so a further paper needs just an entry; its name has to be Latin-1.
const NamedPaper kPapers[] = {{"A3", QPageSize::A3},         {"A4", QPageSize::A4},     {"A5", QPageSize::A5},
                              {"B5 (JIS)", QPageSize::B5},   {"Letter", QPageSize::Letter},
                              {"Legal", QPageSize::Legal}};

QSizeF paperSize(QPageSize::PageSizeId id) { return QPageSize(id).size(QPageSize::Millimeter); }

// The two buttons of the program's dialogs, at the foot.
QHBoxLayout *okCancelRow(QDialog *d, QPushButton *&ok, QPushButton *&cancel)
{
    // OK is left unconnected, since each dialog has its own checks to run before it may close. The
    // caller must add the returned row to a layout, which then owns it.
    ok = new QPushButton(QStringLiteral("确定"), d);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), d);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // With auto-default off, Enter goes to the default button OK even while this one has the
    // focus.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

ui::NumberBox *millimetres(QWidget *parent, const char *name, const QString &caption, double lowest, double highest)
{
    auto *b = new ui::NumberBox(caption, parent);
    b->setObjectName(QLatin1String(name));
    // One decimal is enough for the papers measured in inches: Letter is 215.9 by 279.4 mm.
    b->setDecimals(1);
    b->setRange(lowest, highest);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}

}  // namespace

TFrmPageSetup::TFrmPageSetup(const PageSetup &page, QWidget *parent) : QDialog(parent), m_page(page)
{
    setObjectName(QStringLiteral("FrmPageSetup"));
    setWindowTitle(QStringLiteral("页面设置"));
    PaperBox = new QComboBox(this);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    for (const NamedPaper &p : kPapers)
        PaperBox->addItem(QString::fromLatin1(p.name), int(p.id));
    // Has to stay the last entry and keep a negative value: the search for a matching paper leaves
    // out the last one, and paperChosen() knows it by id < 0.
    PaperBox->addItem(QStringLiteral("自定义"), -1);
    WidthEdit = millimetres(this, "WidthEdit", QStringLiteral("纸张宽度"), 10, 2000);
    HeightEdit = millimetres(this, "HeightEdit", QStringLiteral("纸张高度"), 10, 2000);
    OrientationBox = new QComboBox(this);
    OrientationBox->setObjectName(QStringLiteral("OrientationBox"));
    OrientationBox->addItem(QStringLiteral("纵向"), int(QPageLayout::Portrait));
    OrientationBox->addItem(QStringLiteral("横向"), int(QPageLayout::Landscape));
    LeftEdit = millimetres(this, "LeftEdit", QStringLiteral("左边距"), 0, 500);
    TopEdit = millimetres(this, "TopEdit", QStringLiteral("上边距"), 0, 500);
    RightEdit = millimetres(this, "RightEdit", QStringLiteral("右边距"), 0, 500);
    BottomEdit = millimetres(this, "BottomEdit", QStringLiteral("下边距"), 0, 500);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("纸张"), PaperBox);
    form->addRow(QStringLiteral("纸张宽度"), WidthEdit);
    form->addRow(QStringLiteral("纸张高度"), HeightEdit);
    form->addRow(QStringLiteral("方向"), OrientationBox);
    form->addRow(QStringLiteral("左边距"), LeftEdit);
    form->addRow(QStringLiteral("上边距"), TopEdit);
    form->addRow(QStringLiteral("右边距"), RightEdit);
    form->addRow(QStringLiteral("下边距"), BottomEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(okCancelRow(this, BitBtn1, BitBtn2));

    // The size is brought upright before it is compared, because the paper table is upright too. A
    // stored 297 by 210 becomes 210 by 297 and is recognised as A4.
    const QSizeF portrait(qMin(page.size.width(), page.size.height()), qMax(page.size.width(), page.size.height()));
    // Starts at the custom entry, which remains chosen when no paper fits.
    int paper = PaperBox->count() - 1;
    for (int i = 0; i < PaperBox->count() - 1; ++i) {
        const QSizeF s = paperSize(QPageSize::PageSizeId(PaperBox->itemData(i).toInt()));
        // Half a millimetre of tolerance absorbs rounding in stored sizes: 210.2 by 296.8 still
        // counts as A4, 211 by 297 becomes a custom size.
        if (qAbs(s.width() - portrait.width()) < 0.5 && qAbs(s.height() - portrait.height()) < 0.5)
            paper = i;
    }
    PaperBox->setCurrentIndex(paper);
    WidthEdit->setValue(portrait.width());
    HeightEdit->setValue(portrait.height());
    OrientationBox->setCurrentIndex(page.orientation == QPageLayout::Landscape ? 1 : 0);
    LeftEdit->setValue(page.margins.left());
    TopEdit->setValue(page.margins.top());
    RightEdit->setValue(page.margins.right());
    BottomEdit->setValue(page.margins.bottom());
    // setCurrentIndex() does not emit activated, so the first state has to be set by hand. It also
    // replaces a nearly matching size by the exact one, 210.2 by 210 in the case of A4.
    paperChosen();

    connect(PaperBox, &QComboBox::activated, this, [this] { paperChosen(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { okClick(); });
}

// A named paper gives its size; 自定义 lets it be typed.
void TFrmPageSetup::paperChosen()
{
    // Changing to the custom entry keeps the numbers of the previous paper as a starting point and
    // just unlocks the two fields.
    const int id = PaperBox->currentData().toInt();
    const bool custom = id < 0;
    if (!custom) {
        const QSizeF s = paperSize(QPageSize::PageSizeId(id));
        WidthEdit->setValue(s.width());
        HeightEdit->setValue(s.height());
    }
    WidthEdit->setReadOnly(!custom);
    HeightEdit->setReadOnly(!custom);
}

void TFrmPageSetup::okClick()
{
    if (!ui::takeTypedEntries(this))
        return;
    // Collected in a local value, so that a refused entry leaves m_page with the settings it had.
    PageSetup p;
    p.size = QSizeF(WidthEdit->value(), HeightEdit->value());
    p.orientation = QPageLayout::Orientation(OrientationBox->currentData().toInt());
    p.margins = QMarginsF(LeftEdit->value(), TopEdit->value(), RightEdit->value(), BottomEdit->value());
    // The margins belong to the page as it is laid out, so landscape swaps the sides before the
    // check. A4 upright with 100 and 110 mm at top and bottom passes, as 210 is less than 297; in
    // landscape the height is 210 and the same margins are refused. Equality is refused too, since
    // no room would be left to print on.
    const QSizeF laid = p.orientation == QPageLayout::Landscape ? p.size.transposed() : p.size;
    if (p.margins.left() + p.margins.right() >= laid.width() || p.margins.top() + p.margins.bottom() >= laid.height()) {
        ui::msgWarning(QStringLiteral("页边距超出了纸张的大小，请重新录入。"), this);
        LeftEdit->setFocus();
        return;
    }
    m_page = p;
    accept();
}

bool editPageSetup(ReportTemplate &t, QWidget *parent)
{
    PageSetup p;
    p.size = t.pageSize;
    p.orientation = t.orientation;
    p.margins = QMarginsF(t.marginLeft, t.marginTop, t.marginRight, t.marginBottom);
    TFrmPageSetup dlg(p, parent);
    // On Cancel the template has not been touched, and false tells the caller that there is
    // nothing to update.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    p = dlg.page();
    t.pageSize = p.size;
    t.orientation = p.orientation;
    t.marginLeft = p.margins.left();
    t.marginTop = p.margins.top();
    t.marginRight = p.margins.right();
    t.marginBottom = p.margins.bottom();
    return true;
}

// Keeps working on the caller's printer and not on a copy, so that object has to outlive the
// dialog.
TFrmPrint::TFrmPrint(QPrinter &printer, QWidget *parent) : QDialog(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("FrmPrint"));
    setWindowTitle(QStringLiteral("打印"));
    PrinterBox = new QComboBox(this);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // The item data decides and not the visible text: a printer carries its name, and the PDF
    // entry added after the loop carries an empty string. The file row and okClick() both use that
    // to tell them apart.
    for (const QString &n : names)
        PrinterBox->addItem(n, n);
    PrinterBox->addItem(QStringLiteral("PDF文件"), QString());
    const int at = PrinterBox->findData(printer.printerName());
    // A printer without a name would match the empty data of the PDF entry, so that case is
    // excluded. It falls back to the first entry, as does an unknown printer; with no printer
    // installed, that entry is the PDF one.
    PrinterBox->setCurrentIndex(at >= 0 && !printer.printerName().isEmpty() ? at : 0);
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    auto *browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setAutoDefault(false);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(browse);
    CopiesEdit = new ui::CountBox(QStringLiteral("份数"), this);
    CopiesEdit->setObjectName(QStringLiteral("CopiesEdit"));
    CopiesEdit->setRange(1, 999);
    CopiesEdit->setValue(qMax(1, printer.copyCount()));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("打印机"), PrinterBox);
    form->addRow(QStringLiteral("文件"), fileRow);
    form->addRow(QStringLiteral("份数"), CopiesEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(okCancelRow(this, BitBtn1, BitBtn2));

    auto toFile = [this, browse] {
        const bool file = PrinterBox->currentData().toString().isEmpty();
        FileEdit->setEnabled(file);
        browse->setEnabled(file);
    };
    // Called once by hand, because the signal connected next reports later changes and not the
    // present choice.
    toFile();
    connect(PrinterBox, &QComboBox::currentIndexChanged, this, toFile);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("打印到文件"), FileEdit->text(), QStringLiteral("PDF (*.pdf)"));
        // An empty path means the file dialog was cancelled; the name typed before is kept.
        if (!path.isEmpty())
            FileEdit->setText(path);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { okClick(); });
}

void TFrmPrint::okClick()
{
    if (!ui::takeTypedEntries(this))
        return;
    const QString name = PrinterBox->currentData().toString();
    if (name.isEmpty()) {
        const QString path = FileEdit->text().trimmed();
        if (path.isEmpty()) {
            ui::msgWarning(QStringLiteral("请录入要打印到的文件名称。"), this);
            FileEdit->setFocus();
            return;
        }
        // Setting the format explicitly makes the output a PDF even when the typed name does not
        // end in .pdf.
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(path);
    } else {
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(name);
    }
    m_printer.setCopyCount(CopiesEdit->value());
    accept();
}

}  // namespace kelvo::report

#include "moc_printdialogs.cpp"
