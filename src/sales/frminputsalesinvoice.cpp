/*
 * Lists sales deliveries or returns, lets the user change invoice numbers and settlement dates in
 * the list, and then writes the marked rows to the database. The grid is the only working store: a
 * query fills it, the two small dialogs change cells in its marked rows, and the write collects
 * its changes from those same cells. Nothing reaches the database until the batch write is
 * confirmed. Row 0 stands for the whole list, because an empty list still has one blank row.
 * Marking, changing and opening documents therefore test the number in that row first.
 */
#include "sales/frminputsalesinvoice.h"
#include "platform/commandguard.h"
#include "platform/datebox.h"

#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/inifile.h"
#include "core/log.h"
#include "platform/session.h"
#include "core/salesinvoice.h"
#include "documents/partnerboxes.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "querybase/querywindow.h"
#include "sales/registersales.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::sales {

namespace {

// The partner-kind condition of customers (fixed text, no values in it).
const QString kCustomerKinds = QStringLiteral(" And (CustomerType = '客户' Or CustomerType = '客户/厂商')");

QDateEdit *dateEditor(QWidget *parent, const QString &name)
{
    return ui::newDateBox(parent, name);
}

}  // namespace

// ---------------------------------------------------------------- dialogs

TfrmChangeInvoiceNo::TfrmChangeInvoiceNo(QWidget *parent) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("frmChangeInvoiceNo"));
    setWindowTitle(QStringLiteral("批次更改发票号码"));
    setFixedSize(360, 110);
    // The inherited buttons move into a column at the right. The input box ends at 84 + 166 = 250,
    // which leaves 20 pixels before the buttons at 270.
    Bevel1->hide();
    BitBtn1->setGeometry(270, 16, 70, 25);
    BitBtn2->setGeometry(270, 50, 70, 25);
    auto *label = new QLabel(QStringLiteral("发票号码"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(20, 34, 60, 22);
    edt_InvoiceNo = new QLineEdit(this);
    edt_InvoiceNo->setObjectName(QStringLiteral("edt_InvoiceNo"));
    edt_InvoiceNo->setGeometry(84, 34, 166, 22);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmChangeInvoiceNo::BitBtn1Click);
}

// Clears the box on each showing, so a reused dialog does not offer the number typed before.
void TfrmChangeInvoiceNo::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    edt_InvoiceNo->clear();
    edt_InvoiceNo->setFocus();
}

// Copies the text before the dialog closes, because the caller reads InvoiceNo once exec() has
// returned. The text is taken untrimmed and may be empty; an empty number accepted with OK blanks
// the cell in the marked rows.
void TfrmChangeInvoiceNo::BitBtn1Click()
{
    InvoiceNo = edt_InvoiceNo->text();
    acceptWithOk();
}

// Built like the invoice number dialog, with a date box in place of the text box, so both keep the
// same size and positions.
TfrmChangeEndDate::TfrmChangeEndDate(QWidget *parent) : TFrmBaseDialog(parent)
{
    setObjectName(QStringLiteral("frmChangeEndDate"));
    setWindowTitle(QStringLiteral("批次更改结帐日期"));
    setFixedSize(360, 110);
    Bevel1->hide();
    BitBtn1->setGeometry(270, 16, 70, 25);
    BitBtn2->setGeometry(270, 50, 70, 25);
    auto *label = new QLabel(QStringLiteral("结帐日期"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(20, 34, 60, 22);
    edt_EndDate = dateEditor(this, QStringLiteral("edt_EndDate"));
    edt_EndDate->setGeometry(84, 34, 166, 22);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmChangeEndDate::BitBtn1Click);
}

// Proposes the login's business date on each showing, not the computer's clock or the date chosen
// last time.
void TfrmChangeEndDate::showEvent(QShowEvent *e)
{
    TFrmBaseDialog::showEvent(e);
    edt_EndDate->setDate(login().BusinessDate);
    edt_EndDate->setFocus();
}

// The result stays a QDate here; the caller turns it into the grid's date text with SqlDate.
void TfrmChangeEndDate::BitBtn1Click()
{
    EndDate = edt_EndDate->date();
    acceptWithOk();
}

// ---------------------------------------------------------------- screen

TFrmInputSalesInvoice::TFrmInputSalesInvoice(QWidget *parent, db::Database *db) : QWidget(parent), m_db(db)
{
    // This name does more than label the widget: FormShow looks up the saved column widths under
    // it, and the batch write passes it to writeWithRight. Changing it loses the saved widths and
    // changes the form name used for the right.
    setObjectName(QStringLiteral("FrmInputSalesInvoice"));
    setWindowTitle(QStringLiteral("发票号码补入"));
    buildUi();
}

// A database handed to the constructor wins; otherwise the application's own is used. The
// registered factory passes none, so a screen opened through the registry works on appDb().
db::Database &TFrmInputSalesInvoice::database() const { return m_db ? *m_db : appDb(); }

// Runs once, from the constructor. The check boxes are connected to conditionToggled before the
// editors it touches exist, so no check box may be switched while the window is being built;
// FormShow sets the starting states later.
void TFrmInputSalesInvoice::buildUi()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);

    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this](const QString &name, const QString &text) {
        QAction *a = BarManager->addAction(text);
        a->setObjectName(name);
        return a;
    };
    dxBarButton1 = action(QStringLiteral("dxBarButton1"), QStringLiteral("批次变更"));
    BarManager->addSeparator();
    dxbrbtn3 = action(QStringLiteral("dxbrbtn3"), QStringLiteral("批改发票号码"));
    dxbrbtn4 = action(QStringLiteral("dxbrbtn4"), QStringLiteral("批改结帐日期"));
    BarManager->addSeparator();
    dxbrbtn1 = action(QStringLiteral("dxbrbtn1"), QStringLiteral("表头设置"));
    dxbrbtn2 = action(QStringLiteral("dxbrbtn2"), QStringLiteral("表身设置"));
    BarManager->addSeparator();
    dxBarButton3 = action(QStringLiteral("dxBarButton3"), QStringLiteral("退出"));
    connect(dxBarButton1, &QAction::triggered, this, [this] { dxBarButton1Click(); });
    connect(dxbrbtn3, &QAction::triggered, this, [this] { dxbrbtn3Click(); });
    connect(dxbrbtn4, &QAction::triggered, this, [this] { dxbrbtn4Click(); });
    // Goes through close() so that closeEvent saves the window and grid layout on this way out
    // too.
    connect(dxBarButton3, &QAction::triggered, this, [this] { close(); });
    top->addWidget(BarManager);

    // The condition strip.
    auto *strip = new QWidget(this);
    auto *g = new QGridLayout(strip);
    g->setContentsMargins(8, 4, 8, 4);
    // For conditions that have editors of their own: toggling one enables or disables those
    // editors. chk_Show and chk_Invoice are created without this helper because they have no
    // editors.
    auto check = [this](const QString &name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(name);
        connect(c, &QCheckBox::toggled, this, [this] { conditionToggled(); });
        return c;
    };
    auto *typeLabel = new QLabel(QStringLiteral("单据类型"), this);
    edt_AppType = new QComboBox(this);
    edt_AppType->setObjectName(QStringLiteral("edt_AppType"));
    // The order matters: BitBtn1Click reads index 1 as returns and anything else as deliveries.
    edt_AppType->addItems({QStringLiteral("销售出库单"), QStringLiteral("销售退货单")});
    edt_AppType->setCurrentIndex(0);
    chk_AppNo = check(QStringLiteral("chk_AppNo"), QStringLiteral("单据号码"));
    chk_AppDate = check(QStringLiteral("chk_AppDate"), QStringLiteral("单据日期"));
    chk_CustomerNo = check(QStringLiteral("chk_CustomerNo"), QStringLiteral("往来单位"));
    chk_Show = new QCheckBox(QStringLiteral("仅显示已审核单据"), this);
    chk_Show->setObjectName(QStringLiteral("chk_Show"));
    chk_Invoice = new QCheckBox(QStringLiteral("仅显示没有发票号码单据"), this);
    chk_Invoice->setObjectName(QStringLiteral("chk_Invoice"));
    edt_AppNo1 = new QLineEdit(this);
    edt_AppNo1->setObjectName(QStringLiteral("edt_AppNo1"));
    edt_AppNo2 = new QLineEdit(this);
    edt_AppNo2->setObjectName(QStringLiteral("edt_AppNo2"));
    edt_AppDate1 = dateEditor(this, QStringLiteral("edt_AppDate1"));
    edt_AppDate2 = dateEditor(this, QStringLiteral("edt_AppDate2"));
    edt_CustomerNo = new ui::TLookupBox(this);
    edt_CustomerNo->setObjectName(QStringLiteral("edt_CustomerNo"));
    edt_CustomerNo->setLookup([this](const QString &typed) -> std::optional<ui::TLookupBox::Record> {
        // Blank text finds no customer and asks the database nothing.
        if (typed.trimmed().isEmpty())
            return std::nullopt;
        return documents::findPartner(database(), QStringLiteral("CustomerTable"), typed, this, nullptr,
                                      kCustomerKinds);
    });
    edt_CustomerNo->setPicker(documents::partnerPicker(this, database(), 2));
    BitBtn1 = new QPushButton(QStringLiteral("查询"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    g->addWidget(typeLabel, 0, 0);
    g->addWidget(edt_AppType, 0, 1);
    g->addWidget(chk_CustomerNo, 0, 4);
    g->addWidget(edt_CustomerNo, 0, 5);
    g->addWidget(chk_AppNo, 1, 0);
    g->addWidget(edt_AppNo1, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    g->addWidget(edt_AppNo2, 1, 3);
    g->addWidget(chk_Show, 1, 4, 1, 2);
    g->addWidget(chk_AppDate, 2, 0);
    g->addWidget(edt_AppDate1, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), this), 2, 2);
    g->addWidget(edt_AppDate2, 2, 3);
    g->addWidget(chk_Invoice, 2, 4, 1, 2);
    g->addWidget(BitBtn1, 1, 6, 2, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    top->addWidget(strip);

    AGrid = new ui::LineGrid(this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    using ui::LineColumn;
    using ui::LineColumnType;
    const int dec = login().TotalPriceDecimals;
    // The order must match the Column enum. Column 0 holds the row numbers, so the first entry
    // here is column 1; InvoiceNo, for example, is the ninth entry and ColInvoiceNo is 9. A column
    // inserted here without a matching enum value would shift the later reads and writes to the
    // wrong cells.
    AGrid->setColumns({
        LineColumn{QStringLiteral("Selected"), QStringLiteral("选中"), LineColumnType::YesNo, 0, true, 36},
        LineColumn{QStringLiteral("AppNo"), QStringLiteral("单据编号"), LineColumnType::Text, 0, false, 125},
        LineColumn{QStringLiteral("AppDate"), QStringLiteral("单据日期"), LineColumnType::Date, 0, false, 85},
        LineColumn{QStringLiteral("CustomerNo"), QStringLiteral("客户编号"), LineColumnType::Text, 0, false, 80},
        LineColumn{QStringLiteral("CustomerName"), QStringLiteral("客户名称"), LineColumnType::Text, 0, false, 140},
        LineColumn{QStringLiteral("TotalTaxPrice"), QStringLiteral("总税额"), LineColumnType::Number, dec, false, 85},
        LineColumn{QStringLiteral("TotalPrice"), QStringLiteral("总金额"), LineColumnType::Number, dec, false, 90},
        LineColumn{QStringLiteral("FreePrice"), QStringLiteral("优惠金额"), LineColumnType::Number, dec, false, 80},
        LineColumn{QStringLiteral("InvoiceNo"), QStringLiteral("发票号码"), LineColumnType::Text, 0, false, 100},
        LineColumn{QStringLiteral("EndDate"), QStringLiteral("结帐日期"), LineColumnType::Date, 0, false, 85},
        LineColumn{QStringLiteral("OtherNo"), QStringLiteral("相关号码"), LineColumnType::Text, 0, false, 100},
    });
    // Keeps a row 0 in an empty list, which hasDocuments reads without checking the row count.
    AGrid->setMinimumRows(1);
    // Only the mark column takes input.
    AGrid->setEditMode(true);
    connect(AGrid, &ui::LineGrid::cellDoubleClicked, this, [this](int row, int col) { AGridDblClickCell(row, col); });
    top->addWidget(AGrid, 1);

    auto *band = new QHBoxLayout;
    band->setContentsMargins(8, 2, 8, 6);
    CheckBox4 = new QCheckBox(QStringLiteral("全选/全不选"), this);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    ui::onClicked(CheckBox4, this, [this](bool) { CheckBox4Click(); });
    auto total = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setFixedWidth(130);
        return e;
    };
    DBNumberEditEh3 = total(QStringLiteral("DBNumberEditEh3"));
    DBNumberEditEh2 = total(QStringLiteral("DBNumberEditEh2"));
    band->addWidget(CheckBox4);
    band->addStretch(1);
    band->addWidget(new QLabel(QStringLiteral("本单税额"), this));
    band->addWidget(DBNumberEditEh3);
    band->addSpacing(12);
    band->addWidget(new QLabel(QStringLiteral("本单总额"), this));
    band->addWidget(DBNumberEditEh2);
    top->addLayout(band);
}

// Qt sends a show event again when a hidden or minimised window comes back. The flag limits
// FormShow to the first one, so that a return to the screen does not wipe the list and the
// conditions.
void TFrmInputSalesInvoice::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Restores the layout first, then sets the starting conditions and empties the list.
void TFrmInputSalesInvoice::FormShow()
{
    ui::LoadFormBoundsAndGrid(this, AGrid);
    {
        // A column the settings file has no width for keeps its designed one.
        const IniFile ini(login().ExePath);
        // Starts at 1 because column 0 holds the row numbers. The keys are the column numbers,
        // such as Col9 for the invoice number, so moving a column also changes which saved width
        // it gets.
        for (int c = 1; c < AGrid->columnCount(); ++c)
            if (!ini.hasKey(objectName(), QStringLiteral("Col") + QString::number(c)))
                AGrid->setColumnWidth(c, AGrid->column(c).width);
    }
    // Has to follow the width settings above, since it acts on columns whose final width is zero.
    AGrid->hideZeroWidthColumns();
    chk_AppNo->setChecked(false);
    edt_AppNo1->clear();
    edt_AppNo2->clear();
    chk_CustomerNo->setChecked(false);
    edt_CustomerNo->clearRecord();
    chk_AppDate->setChecked(false);
    edt_AppDate1->setDate(login().BusinessDate);
    edt_AppDate2->setDate(login().BusinessDate);
    chk_Show->setChecked(true);
    chk_Invoice->setChecked(true);
    // Called directly because setChecked(false) on a box that is already unchecked emits no
    // toggled signal; without this call the editors would stay enabled on the first showing.
    conditionToggled();
    ClearInvoiceGrid();
}

void TFrmInputSalesInvoice::closeEvent(QCloseEvent *e)
{
    ui::SaveFormBoundsAndGrid(this, AGrid);
    QWidget::closeEvent(e);
}

// Sets all editors from the current check states, whichever box was toggled. Disabled editors keep
// their contents, so switching a condition off and on again brings the old values back.
void TFrmInputSalesInvoice::conditionToggled()
{
    edt_AppNo1->setEnabled(chk_AppNo->isChecked());
    edt_AppNo2->setEnabled(chk_AppNo->isChecked());
    edt_AppDate1->setEnabled(chk_AppDate->isChecked());
    edt_AppDate2->setEnabled(chk_AppDate->isChecked());
    edt_CustomerNo->setEnabled(chk_CustomerNo->isChecked());
}

void TFrmInputSalesInvoice::showTotals(double tax, double total)
{
    const int dec = login().TotalPriceDecimals;
    DBNumberEditEh3->setText(FormatNumber(tax, dec));
    DBNumberEditEh2->setText(FormatNumber(total, dec));
}

// Leaves the grid with one blank row and both totals at zero, the state hasDocuments reports as
// empty. The decimals are read from the login again on each call.
void TFrmInputSalesInvoice::ClearInvoiceGrid()
{
    const int dec = login().TotalPriceDecimals;
    for (int col : {int(ColTotalTax), int(ColTotal), int(ColDiscount)})
        AGrid->setColumnDecimals(col, dec);
    AGrid->clearRows();
    AGrid->ensureRows(1);
    showTotals(0, 0);
}

// Looking at the first row is enough, because a query fills the rows from 0 upwards without gaps.
bool TFrmInputSalesInvoice::hasDocuments() const { return !AGrid->text(0, ColNo).trimmed().isEmpty(); }

// A row without a document number does not count as marked, whatever its mark cell holds, so the
// blank row of an empty list is never changed or written. The mark is compared without regard to
// case: y counts like Y.
bool TFrmInputSalesInvoice::isMarked(int row) const
{
    return !AGrid->text(row, ColNo).trimmed().isEmpty() &&
           AGrid->text(row, ColMark).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

// Reads the conditions from the strip, queries, and replaces the list only after the query has
// succeeded.
void TFrmInputSalesInvoice::BitBtn1Click()
{
    InvoiceListConditions c;
    c.kind = edt_AppType->currentIndex() == 1 ? InvoiceDocKind::Return : InvoiceDocKind::Delivery;
    c.byNumber = chk_AppNo->isChecked();
    c.numberFrom = edt_AppNo1->text();
    c.numberTo = edt_AppNo2->text();
    c.byDate = chk_AppDate->isChecked();
    c.dateFrom = edt_AppDate1->date();
    c.dateTo = edt_AppDate2->date();
    c.byCustomer = chk_CustomerNo->isChecked();
    // The customer number comes from the box's Hint, not from its visible text.
    c.customerNo = edt_CustomerNo->Hint().trimmed();
    c.auditedOnly = chk_Show->isChecked();
    c.withoutInvoiceOnly = chk_Invoice->isChecked();
    // Refused before the database is asked, so the list already on the screen stays as it is.
    if (!c.hasCondition()) {
        ui::msgError(QStringLiteral("没有选中查询条件！"), this);
        return;
    }
    QList<InvoiceListRow> rows;
    try {
        // Read into a local list first: if this throws, the old list and its totals remain.
        rows = listInvoiceDocuments(database(), c);
    } catch (const std::exception &e) {
        ui::msgFailure(e, this);
        return;
    }
    // From here on the old list is gone, also when the new query has found nothing.
    ClearInvoiceGrid();
    if (rows.isEmpty()) {
        ui::msgError(QStringLiteral("没有符合条件的资料！"), this);
        return;
    }
    AGrid->ensureRows(int(rows.size()));
    double tax = 0, total = 0;
    AGrid->fillQuietly([&] {
        for (int row = 0; row < rows.size(); ++row) {
            const InvoiceListRow &r = rows.at(row);
            // Found documents start out marked, which is why CheckBox4 is ticked at the end.
            AGrid->setText(row, ColMark, QStringLiteral("Y"));
            AGrid->setText(row, ColNo, r.number);
            AGrid->setText(row, ColDate, r.date);
            AGrid->setText(row, ColCustomerNo, r.customerNo);
            AGrid->setText(row, ColCustomerName, r.customerName);
            AGrid->setNumber(row, ColTotalTax, r.totalTax.toDouble());
            AGrid->setNumber(row, ColTotal, r.total.toDouble());
            AGrid->setNumber(row, ColDiscount, r.discount.toDouble());
            AGrid->setText(row, ColInvoiceNo, r.invoiceNo);
            AGrid->setText(row, ColEndDate, r.endDate);
            AGrid->setText(row, ColOtherNo, r.otherNo);
        }
    });
    // The totals of the columns as they show.
    for (int row = 0; row < rows.size(); ++row) {
        // Adds up all listed rows, marked or not, so marking a row does not change the totals. A
        // cell without a number counts as 0.
        tax += AGrid->number(row, ColTotalTax).value_or(0);
        total += AGrid->number(row, ColTotal).value_or(0);
    }
    showTotals(tax, total);
    CheckBox4->setChecked(true);
}

// Gives all rows the state of the box and overwrites marks set one by one. In an empty list it
// does nothing, so the blank row gets no mark.
void TFrmInputSalesInvoice::CheckBox4Click()
{
    if (!hasDocuments())
        return;
    const QString mark = CheckBox4->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    AGrid->fillQuietly([&] {
        for (int row = 0; row < AGrid->rowCount(); ++row)
            AGrid->setText(row, ColMark, mark);
    });
}

// Changes the list only; the new number is stored when the batch write runs.
void TFrmInputSalesInvoice::dxbrbtn3Click()
{
    // Ends an open cell edit first, so that a mark just changed is in its cell before isMarked
    // reads it.
    AGrid->finishEditing();
    if (!hasDocuments())
        return;
    TfrmChangeInvoiceNo dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // With marks Y, N, Y the first and third rows get the number and the second keeps its own.
    for (int row = 0; row < AGrid->rowCount(); ++row)
        if (isMarked(row))
            AGrid->setText(row, ColInvoiceNo, dlg.InvoiceNo);
}

// Works as the invoice number change does, with the same need to end an open edit first, and again
// touches only the list.
void TFrmInputSalesInvoice::dxbrbtn4Click()
{
    AGrid->finishEditing();
    if (!hasDocuments())
        return;
    TfrmChangeEndDate dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The date is stored as text in the cell; the batch write reads it back through normalizeDate.
    for (int row = 0; row < AGrid->rowCount(); ++row)
        if (isMarked(row))
            AGrid->setText(row, ColEndDate, SqlDate(dlg.EndDate));
}

// Collects the marked rows, asks for confirmation and hands all changes over in one call.
void TFrmInputSalesInvoice::dxBarButton1Click()
{
    AGrid->finishEditing();
    QList<InvoiceChange> changes;
    // Each change carries both the invoice number and the settlement date as they stand in the
    // row. A marked row in which only one of them was changed therefore has the other written back
    // with its listed value.
    for (int row = 0; row < AGrid->rowCount(); ++row)
        if (isMarked(row))
            changes.append({AGrid->text(row, ColNo).trimmed(), AGrid->text(row, ColInvoiceNo),
                            ui::LineGrid::normalizeDate(AGrid->text(row, ColEndDate).trimmed())});
    if (!hasDocuments() || changes.isEmpty()) {
        ui::msgError(QStringLiteral("没有可供更改的资料！"), this);
        return;
    }
    if (!ui::msgQuestion(QStringLiteral("确定变更选中资料的发票号码和结帐日期吗？"), this))
        return;
    try {
        // The write runs as a callback, so writeWithRight can refuse the acting user with
        // RightRefused, which has its own handler below.
        writeWithRight(database(), database().actingUser(), objectName(), Command::Open,
                       [&] { writeInvoiceChanges(database(), changes); });
    } catch (const RightRefused &e) {
        // A refused right is a warning, not a failure: it is neither logged nor reported as an
        // error.
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        // An exception that msgIfNoFailure has already reported as something other than a failure
        // ends here with the message that nothing was changed. Only the rest are logged and shown
        // with their reason.
        if (ui::msgIfNoFailure(e, this, QStringLiteral("作业已取消，发票号码及结帐日期未作任何变更。")))
            return;
        log::failure(e);
        ui::msgError(QStringLiteral("批次变更过程中发生错误，错误原因为【%1】。").arg(ui::reasonOf(e)), this);
        return;
    }
    // The list is not queried again, so the rows stay with their new values and their marks.
    ui::msgInfo(QStringLiteral("发票号码及结帐日期成功变更。"), this);
}

// Opens the document only for a double-click in the number column on an existing row.
void TFrmInputSalesInvoice::AGridDblClickCell(int row, int col)
{
    if (col != ColNo || !hasDocuments() || row < 0 || row >= AGrid->rowCount())
        return;
    const QString number = AGrid->text(row, ColNo).trimmed();
    // The first two letters choose the form, in upper or lower case: a number beginning with xc
    // opens FrmSales, one beginning with ST opens FrmSalesBackout. Another prefix opens nothing.
    const QString prefix = number.left(2).toUpper();
    if (prefix == QLatin1String("XC"))
        query::openDocumentByNumber(QStringLiteral("FrmSales"), number);
    else if (prefix == QLatin1String("ST"))
        query::openDocumentByNumber(QStringLiteral("FrmSalesBackout"), number);
}

// The first name equals the widget's objectName; keep the two alike when renaming.
void registerFrmInputSalesInvoice(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmInputSalesInvoice"),
                 QStringLiteral("TFrmInputSalesInvoice"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * {
                     return new TFrmInputSalesInvoice(parent);
                 }});
}

}  // namespace kelvo::sales

#include "moc_frminputsalesinvoice.cpp"
