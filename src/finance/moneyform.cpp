/*
 * Runs one entry form for two mirrored documents, payments to suppliers and receipts from
 * customers, with the side chosen at construction deciding captions, table and column names and
 * refusal texts. Picking a partner or a document type fills the grid with that partner's open
 * items, and edits to the lines flow into a total and, depending on the settings, into the
 * document amount. Chosen prepayments travel beside the grid as text rows of number and amount,
 * shared by the picker, the loader and the saver. Saving checks the header, copies the widgets
 * into plain values and returns a write that no longer needs the form. A line refused by that
 * write comes back with its open amounts read afresh.
 */
#include "finance/moneyform.h"
#include "platform/commandguard.h"

#include "core/docwords.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/sql.h"
#include "documents/partnerdocument.h"
#include "finance/formparts.h"
#include "finance/writeoffpicker.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "querybase/querywindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

namespace kelvo::finance {

using documents::FieldKind;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;
using posting::Side;

namespace {


// The texts and names that set the two sides apart.
struct MoneyWords {
    // The members are filled by position in moneyWords, so their order here is the order of both
    // lists there. A new member needs an entry at the same place in each list, or the texts after
    // it slide into the wrong member.
    QString dateCaption, numberCaption, typeCaption, methodCaption, accountCaption, amountCaption, totalCaption;
    QString col6, col7, col8, col9;
    QString payAll;
    QString deleteLine;
    // Refusals before the transaction.
    QString partnerWrong, accountEmpty, totalDiffers, noLines;
    QString cellBigger, cellSmaller;  // on leaving column 9 (none: no check)
    QString noPartnerType, noPartnerWriteOff;
    // The first two carry a %1 that is replaced by the number of the document which used up the
    // prepayment, as found by consumerOf.
    QString consumedEdit, consumedDelete, deleteQuestion;
    // Open items and stored rows.
    QString itemTable, itemCustomer, itemNo, itemDate, itemSummary, itemTotal, itemFree, itemPayable, itemOk, itemOpen;
    // The cxTable rows link a prepayment (YFNo) to the document that consumes it (FKNo) with the
    // amount used (CXPrice). kindCondition narrows the partner search while typing and again in
    // the check before saving, so both accept the same kind of partner.
    QString detailTable, detailKey, cxTable, kindCondition;
    QStringList sources;  // "prefix=FormName" of the documents a line opens
};

// Gives back one of two static objects built on the first call. They live until the program ends,
// so callers may keep the reference, as the partner lookup in setUpLookups does inside a stored
// lambda.
const MoneyWords &moneyWords(Side side)
{
    static const MoneyWords payable{
        QStringLiteral("付款日期"),
        QStringLiteral("付款单号"),
        QStringLiteral("付款类型"),
        QStringLiteral("付款方式"),
        QStringLiteral("付款帐号"),
        QStringLiteral("付款金额"),
        QStringLiteral("本次付款合计"),
        QStringLiteral("应付金额"),
        QStringLiteral("已付金额"),
        QStringLiteral("未付金额"),
        QStringLiteral("本次付款"),
        QStringLiteral("全部支付"),
        QStringLiteral("删除一行"),
        QStringLiteral("客户资料录入有误，请您重新录入。"),
        QStringLiteral("您必需选择一个有效的付款帐号。"),
        QStringLiteral("当付款类型不为预付款时，付款金额需等于本次付款合计！"),
        QStringLiteral("当付款类型不为预付款时，必需有付款明细！"),
        QStringLiteral("本次付款不可大于未付金额！"),
        QStringLiteral("本次付款不可小于未付金额！"),
        QStringLiteral("您必需指定付款单位！"),
        QStringLiteral("您必需指定付款单位！"),
        QStringLiteral("当前预付款已被单号为【%1】的付款单所冲销,您无法进行修改作业！"),
        QStringLiteral("当前预付款已被单号为【%1】的付款单所冲销,您无法进行删除作业！"),
        QStringLiteral("确定要进行删除作业吗?"),
        QStringLiteral("CustomerPaymentTable"),
        QStringLiteral("CustomerNo"),
        QStringLiteral("CustomerPaymentNo"),
        QStringLiteral("CustomerPaymentDate"),
        QStringLiteral("CustomerPaymentSummary"),
        QStringLiteral("CustomerTotPrice"),
        QStringLiteral("CustomerFreePrice"),
        QStringLiteral("CustomerPaymentPrice"),
        QStringLiteral("CustomerPaymentOkPrice"),
        QStringLiteral("CustomerPaymentNoPrice"),
        QStringLiteral("DueDetailTable"),
        QStringLiteral("DueNo"),
        QStringLiteral("CXTable"),
        documents::supplierKindCondition(),
        {QStringLiteral("CR=FrmStockin"), QStringLiteral("CT=FrmBackOut"), QStringLiteral("RD=FrmAP")},
    };
    // Same order as the list above. The two empty entries stand where the payment side has its
    // cell texts, and setUpGrid takes the empty text as the sign to install no check on the amount
    // cell.
    static const MoneyWords receivable{
        QStringLiteral("收款日期"),
        QStringLiteral("收款单号"),
        QStringLiteral("收款类型"),
        QStringLiteral("收款方式"),
        QStringLiteral("收款帐号"),
        QStringLiteral("收款金额"),
        QStringLiteral("收款总额"),
        QStringLiteral("应收帐款"),
        QStringLiteral("已收金额"),
        QStringLiteral("未收金额"),
        QStringLiteral("本次收款"),
        QStringLiteral("自动支付"),
        QStringLiteral("删除明细"),
        QStringLiteral("客户资料录入不合法，请您重新录入。"),
        QStringLiteral("收款帐号不可为空，请您重新录入。"),
        QStringLiteral("当收款类型不为预收款时，收款金额需等于本次付款合计！"),
        QStringLiteral("当收款类型不为预收款时，必需有收款明细！"),
        {},
        {},
        QStringLiteral("您必需选择或录入收款单位！"),
        QStringLiteral("尚未指定单位无法进行预收款冲销！"),
        QStringLiteral("当前预收款已被单号为【%1】的收款单所冲销,您无法进行修改作业！"),
        QStringLiteral("当前预收款已被单号为【%1】的收款单所冲销,您无法进行删除作业！"),
        QStringLiteral("确定要进行删除作业吗？"),
        QStringLiteral("CustomerAcceptView"),
        QStringLiteral("CustomerNo"),
        QStringLiteral("CustomerAcceptNo"),
        QStringLiteral("CustomerAcceptDate"),
        QStringLiteral("CustomerAcceptSummary"),
        QStringLiteral("CustomerTotalPrice"),
        QStringLiteral("CustomerFreePrice"),
        QStringLiteral("CustomerAcceptPrice"),
        QStringLiteral("CustomerAcceptOkPrice"),
        QStringLiteral("CustomerAcceptNoPrice"),
        QStringLiteral("AcceptDetailTable"),
        QStringLiteral("AcceptNo"),
        QStringLiteral("AcceptCXTable"),
        documents::customerKindCondition(),
        {QStringLiteral("XC=FrmSales"), QStringLiteral("ST=FrmSalesBackout"), QStringLiteral("XD=FrmAR")},
    };
    return side == Side::Payable ? payable : receivable;
}

}  // namespace

// Columns are asked for by role through the side's description, so the grid code below need not
// know positions. The column order built in setUpGrid has to agree with those roles.
int MoneyDocumentForm::lineColumn(LineRole role) const { return description(m_side).lineRoles.column(role); }

const DocumentDescription &MoneyDocumentForm::description(Side side)
{
    // The description is found by form name, so the kinds FrmDue and FrmAccept must be described
    // under exactly these names.
    return describedKind(side == Side::Payable ? QStringLiteral("FrmDue") : QStringLiteral("FrmAccept"));
}

documents::DocumentFormConfig MoneyDocumentForm::formConfig(Side side)
{
    const MoneyWords &w = moneyWords(side);
    const bool pay = side == Side::Payable;
    // The stored header columns of the two sides differ mostly by this prefix: adding Price gives
    // DuePrice for a payment and AcceptPrice for a receipt. The partner's name column does not
    // follow the pattern and is chosen separately.
    const QString p = pay ? QStringLiteral("Due") : QStringLiteral("Accept");
    documents::DocumentFormConfig c;
    // Where a row ends in another field's name, that is the field which follows it, in the same
    // chain that setUpLookups wires for the three lookups. The sides part at Edit3: a payment goes
    // straight to the note in Edit5, while a receipt passes through the amount and Edit2 first.
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), w.dateCaption, FieldKind::Date, p + QStringLiteral("Date")),
        fieldRow(QStringLiteral("Edit1"), w.numberCaption, FieldKind::FixedText, p + QStringLiteral("No")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("单    位"), FieldKind::Lookup,
                 pay ? QStringLiteral("VardonName") : QStringLiteral("CustomerName"),
                 p + QStringLiteral("CustomerNo"), QStringLiteral("DBEditEh1")),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 p + QStringLiteral("Person"), QStringLiteral("DBEditEh4")),
        fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                 p + QStringLiteral("DeptName"), p + QStringLiteral("Dept"), QStringLiteral("ComboBox4")),
        fieldRow(QStringLiteral("ComboBox4"), w.typeCaption, FieldKind::Combo, p + QStringLiteral("Type"), {},
                 QStringLiteral("ComboBox2")),
        comboRow(QStringLiteral("ComboBox2"), w.methodCaption, p + QStringLiteral("PaymentType"),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("ComboBox3")),
        comboRow(QStringLiteral("ComboBox3"), w.accountCaption, p + QStringLiteral("PaymentName"),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("ComboBox1")),
        comboRow(QStringLiteral("ComboBox1"), QStringLiteral("发票类型"), p + QStringLiteral("InvoiceType"),
                 QStringLiteral("InvoiceTypeTable"), QStringLiteral("InvoiceType"), QStringLiteral("Edit3")),
        fieldRow(QStringLiteral("Edit3"), QStringLiteral("发票号码"), FieldKind::Text, p + QStringLiteral("InvoiceNo"),
                 {}, pay ? QStringLiteral("Edit5") : QStringLiteral("DBNumberEditEh2")),
        numberRow(QStringLiteral("DBNumberEditEh2"), w.amountCaption, FieldKind::CalcNumber,
                  p + QStringLiteral("Price"), QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("冲"), FieldKind::Button),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, p + QStringLiteral("OtherNo"), {},
                 QStringLiteral("Edit5")),
        fieldRow(QStringLiteral("Edit5"), QStringLiteral("备注信息"), FieldKind::Text, p + QStringLiteral("Note")),
    };
    // Widens the note field, which is reached as the last row. A row added after Edit5 would take
    // the span in its place.
    c.header.last().span = 2;
    // The total is read-only because it is derived: refreshLineTotal and N2Click write it from the
    // line amounts, and checkBeforeSave compares the document amount with it.
    c.bottom = {numberRow(QStringLiteral("DBNumberEditEh1"), w.totalCaption, FieldKind::ReadOnlyNumber,
                          p + QStringLiteral("TotPrice"))};
    c.headerColumns = 4;
    c.bottomColumns = 4;
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.partnerField = QStringLiteral("DBEditEh2");
    c.firstFocus = QStringLiteral("DBEditEh2");
    c.cancelFocus = QStringLiteral("Edit5");
    c.addText = QStringLiteral("单据新增");
    c.editText = QStringLiteral("修改状态");
    c.editRefusals.clear();
    c.tipText = pay ? QStringLiteral("新增或修改状态下【全部支付-指全部支付所有应付帐款，自动分配-指依付款金额自上到下自动分配应付帐款】")
                    : QStringLiteral("新增或修改状态下【自动支付-指全部收取所有应收帐款，自动分配-指依收款金额自上到下自动分配应收帐款】");
    c.hasSelect = false;
    c.cancelShowsChanged = true;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

// The description and the configuration are worked out before the base class exists, which is why
// they take the side as an argument and cannot read m_side. The body then adds what the
// configuration does not express: command words, the grid, the lookups and the button for
// prepayments.
MoneyDocumentForm::MoneyDocumentForm(Side side, QWidget *parent, db::Database *db)
    : DocumentForm(description(side), formConfig(side), parent, db), m_side(side)
{
    {
        // Starts from the words of this document kind and replaces two of them, so the remaining
        // command texts stay those of the kind.
        CommandWords w = documents::commandWordsOf(this->kind());
        w.nothingToDelete = QStringLiteral("没有可供删除的单据，您无法进行删除作业。");
        w.deleteQuestion = moneyWords(side).deleteQuestion;
        setCommands(moneyDocumentService(side), w);
    }
    // The members are fetched by the object names given in formConfig. Renaming a field there
    // means renaming it here too, and also in the calls that read or set numbers by name.
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    ComboBox4 = combo(QStringLiteral("ComboBox4"));
    ComboBox2 = combo(QStringLiteral("ComboBox2"));
    ComboBox3 = combo(QStringLiteral("ComboBox3"));
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    SpeedButton1->setMaximumWidth(32);
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit5 = lineEdit(QStringLiteral("Edit5"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));

    // A money document has no audit, no 选单 and no quick add.
    for (QAction *a : {CheckButton, CancelCheckButton, SelectButton})
        a->setVisible(false);
    hideQuickAdd(*this);

    setUpGrid();
    setUpLookups();
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Loading a
    // stored document can therefore set the type without running the handler, which would replace
    // the stored lines with the partner's open items.
    connect(ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
}

// ---------------------------------------------------------------- grid

void MoneyDocumentForm::setUpGrid()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    // Builds the line grid, its menu and shortcut, and the check on the amount cell. Amounts are
    // shown with the decimals set for the login, and the columns for this document's amount and
    // the note are the two declared editable.
    const MoneyWords &w = moneyWords(m_side);
    const int dec = login().TotalPriceDecimals;
    auto *grid = new ui::LineGrid(this);
    grid->setObjectName(QStringLiteral("AGrid"));
    QList<LineColumn> cols{
        {QStringLiteral("AppNo"), QStringLiteral("单据编号"), LineColumnType::Text, 0, false, 110},
        {QStringLiteral("AppDate"), QStringLiteral("单据日期"), LineColumnType::Text, 0, false, 90},
        {QStringLiteral("Summary"), QStringLiteral("摘要信息"), LineColumnType::Text, 0, false, 130},
        {QStringLiteral("AllPrice"), QStringLiteral("单据总额"), LineColumnType::Number, dec, false, 90},
        {QStringLiteral("FreePrice"), QStringLiteral("优惠金额"), LineColumnType::Number, dec, false, 80},
        {QStringLiteral("Price"), w.col6, LineColumnType::Number, dec, false, 90},
        {QStringLiteral("OkPrice"), w.col7, LineColumnType::Number, dec, false, 90},
        {QStringLiteral("NoPrice"), w.col8, LineColumnType::Number, dec, false, 90},
        {QStringLiteral("DetailPrice"), w.col9, LineColumnType::Number, dec, true, 90},
        {QStringLiteral("Note"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 150},
    };
    // The invoice number column exists on the receipt side alone, so code that touches that role
    // has to test the side first, as loadOpenItems and LoadDocument do.
    if (m_side == Side::Receivable)
        cols << LineColumn{QStringLiteral("SalesInvoiceNo"), QStringLiteral("发票号码"), LineColumnType::Text, 0, false,
                           100};
    grid->setColumns(cols);
    // One row remains even when there are no lines. checkBeforeSave and the double-click handler
    // rely on it when they read row 0 to find out whether the grid is empty.
    grid->setMinimumRows(1);
    grid->clearRows();
    AGrid = grid;

    fillFrameGap(this, grid);

    PopupMenu1 = new QMenu(grid);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(w.payAll);
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("自动分配"));
    N2->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addSeparator();
    N3 = PopupMenu1->addAction(w.deleteLine);
    N3->setObjectName(QStringLiteral("N3"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &at) { PopupMenu1->exec(grid->viewport()->mapToGlobal(at)); });
    // The shortcut bypasses the menu entry and its enabled state, so it makes its own test: the
    // amount column is editable only after LockEditors has unlocked the form.
    ui::addCommandKey(
        grid, QKeySequence(Qt::CTRL | Qt::Key_D), this,
        [this] {
            if (AGrid->isColumnEditable(lineColumn(LineRole::Amount)))
                N3Click();
        },
        Qt::WidgetWithChildrenShortcut);

    if (!w.cellBigger.isEmpty()) {
        // Keeps the typed amount between zero and the open amount, on the same side of zero. With
        // 100 open, 60 passes, 120 is refused as too big and -5 as below zero. With -50 open, as a
        // return may leave, -30 passes, -60 is refused as too small and 10 as above zero.
        grid->setCellCheck(lineColumn(LineRole::Amount), [this, grid](int row, int, const QString &typed, const QString &) {
            const std::optional<double> typedValue = ui::LineGrid::parseNumber(typed);
            const std::optional<Money> v = typedValue ? Money::fromDouble(*typedValue) : std::nullopt;
            // Text that is no number, or a number beyond the range of money, is reverted without a
            // message. The refusals further down do show one.
            if (!v)
                return ui::LineGrid::EditResult::Revert;
            // As shown, compared exactly: all that is open may be paid.
            const Money open =
                Money::fromDouble(grid->number(row, lineColumn(LineRole::OpenAmount)).value_or(0)).value_or(Money());
            const MoneyWords &w = moneyWords(m_side);
            QString refusal;
            if (open >= Money() && *v < Money())
                refusal = posting::belowZeroText(w.col9);
            else if (open < Money() && *v > Money())
                refusal = aboveZeroText(w.col9);
            else if (open > Money() && *v > open)
                refusal = w.cellBigger;
            else if (open <= Money() && *v < open)
                refusal = w.cellSmaller;
            if (!refusal.isEmpty()) {
                ui::msgError(refusal, this);
                return ui::LineGrid::EditResult::Refuse;
            }
            return ui::LineGrid::EditResult::Accept;
        });
    }
    // Passes true so that a changed line updates the total but leaves the amount of a write-off
    // document alone, since that amount came from the chosen prepayments.
    connect(grid, &ui::LineGrid::cellCommitted, this, [this](int, int col) {
        if (col == lineColumn(LineRole::Amount))
            refreshLineTotal(true);
    });
    connect(grid, &ui::LineGrid::cellDoubleClicked, this, [this](int row, int col) { AGridDblClickCell(row, col); });
}

void MoneyDocumentForm::resetGrid()
{
    AGrid->setMinimumRows(1);
    AGrid->clearRows();
}

int MoneyDocumentForm::lineCount() const { return AGrid->usedRows(1); }

// The type is worked out from the shown text on each call and is not stored, so it follows the
// combo box at once, including after a load or a clear.
MoneyType MoneyDocumentForm::currentType() const { return moneyTypeOf(m_side, ComboBox4->currentText()); }

// Without a settings row the amount follows the lines. Once a row exists, its AutoPayment flag
// decides.
bool MoneyDocumentForm::autoPayment() const
{
    return !settings().hasRow() || settings().flag(QStringLiteral("AutoPayment"));
}

// Adds up the amount column, with empty cells as 0, and shows the sum; lines of 300 and 200 give
// 500. During entry with automatic payment the sum is copied into the document amount as well.
// exceptWriteOff holds that copy back for a write-off, whose amount the picker has set.
void MoneyDocumentForm::refreshLineTotal(bool exceptWriteOff)
{
    double total = 0;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        total += AGrid->number(r, lineColumn(LineRole::Amount)).value_or(0);
    setNumber(QStringLiteral("DBNumberEditEh1"), total);
    // Copies the number back from the total field, not from the raw sum, so both fields start from
    // the same shown value. checkBeforeSave compares the two exactly, and a remainder lost in
    // rounding would make them differ.
    if (inEntry() && autoPayment() && !(exceptWriteOff && currentType() == MoneyType::WriteOff))
        setNumber(QStringLiteral("DBNumberEditEh2"), number(QStringLiteral("DBNumberEditEh1")));
}

// Replaces the lines with the partner's open items, each proposed for settlement in full. The
// totals are not touched here, so a caller has to run refreshLineTotal afterwards, as both present
// callers do.
void MoneyDocumentForm::loadOpenItems()
{
    const MoneyWords &w = moneyWords(m_side);
    resetGrid();
    // A lookup box keeps the code in its Hint and the name in its text. An empty Hint means that
    // no partner has been chosen, and the grid then stays cleared.
    const QString partner = DBEditEh2->Hint().trimmed();
    if (partner.isEmpty())
        return;
    // The order counts, because the results are read by position: number, date and summary at 0 to
    // 2, the five amounts at 3 to 7, and for receipts the invoice number at 8.
    QStringList cols{w.itemNo, w.itemDate, w.itemSummary, w.itemTotal, w.itemFree, w.itemPayable, w.itemOk, w.itemOpen};
    if (m_side == Side::Receivable)
        cols << QStringLiteral("SalesInvoiceNo");
    // The table and column names come from the fixed words of the side and the partner code is
    // bound as a parameter. Testing for not equal to zero, not for greater than zero, brings in
    // items with a negative open amount too.
    const db::Rows found =
        db::rows(database(),
                 QStringLiteral("Select %1 From %2 Where %3 = :A1 And %4 <> 0 Order By %5")
                     .arg(cols.join(QLatin1Char(',')), w.itemTable, w.itemCustomer, w.itemOpen, w.itemNo),
                 {{QStringLiteral("A1"), partner}});
    struct Row {
        QString no, date, summary, invoice;
        // In order: total, discount, payable, settled and open. The role list in the fill loop
        // follows the same order, so n[4] is the open amount.
        double n[5];
    };
    QList<Row> rows;
    for (const QSqlRecord &q : found) {
        Row r;
        r.no = q.value(0).toString();
        r.date = storedDateText(q.value(1));
        r.summary = q.value(2).toString();
        for (int i = 0; i < 5; ++i)
            r.n[i] = q.value(3 + i).toDouble();
        if (m_side == Side::Receivable)
            r.invoice = q.value(8).toString();
        rows << r;
    }
    if (rows.isEmpty())
        return;
    AGrid->ensureRows(int(rows.size()));
    AGrid->fillQuietly([&] {
        for (int i = 0; i < rows.size(); ++i) {
            const Row &r = rows[i];
            AGrid->setText(i, lineColumn(LineRole::SourceNo), r.no);
            AGrid->setText(i, lineColumn(LineRole::SourceDate), r.date);
            AGrid->setText(i, lineColumn(LineRole::Summary), r.summary);
            const LineRole amounts[] = {LineRole::SourceTotal, LineRole::SourceDiscount, LineRole::SourcePayable,
                                        LineRole::SettledAmount, LineRole::OpenAmount};
            for (int k = 0; k < 5; ++k)
                AGrid->setNumber(i, lineColumn(amounts[k]), r.n[k]);
            // The proposal is the whole open amount: an item with 250 open starts with 250 to
            // settle, and the user lowers it where less is paid.
            AGrid->setNumber(i, lineColumn(LineRole::Amount), r.n[4]);
            if (m_side == Side::Receivable)
                AGrid->setText(i, lineColumn(LineRole::InvoiceNo), r.invoice);
        }
    });
}

// Sets each line that has a source number to its full open amount, overwriting what was typed
// there.
void MoneyDocumentForm::N1Click()
{
    if (!inEntry())
        return;
    for (int r = 0; r < lineCount(); ++r)
        if (!AGrid->text(r, lineColumn(LineRole::SourceNo)).trimmed().isEmpty())
            AGrid->setNumber(r, lineColumn(LineRole::Amount), AGrid->number(r, lineColumn(LineRole::OpenAmount)).value_or(0));
    refreshLineTotal(false);
    // refreshLineTotal copies the total into the amount only under automatic payment. Settling
    // everything has to set the amount in either case, so it is repeated here.
    setNumber(QStringLiteral("DBNumberEditEh2"), number(QStringLiteral("DBNumberEditEh1")));
}

// Works in the opposite direction to the other line commands: the typed amount is given and is
// shared out over the lines. An amount that is empty, invalid or zero leaves the lines as they
// are.
void MoneyDocumentForm::N2Click()
{
    if (!inEntry())
        return;
    // The amount typed, as money (one beyond its range is refused on the field).
    const std::optional<Money> amount = readMoney(QStringLiteral("DBNumberEditEh2"));
    if (!amount || *amount == Money())
        return;
    const int n = lineCount();
    QList<Money> open;
    for (int r = 0; r < n; ++r)
        open << Money::fromDouble(AGrid->number(r, lineColumn(LineRole::OpenAmount)).value_or(0)).value_or(Money());
    // The result is read by line index, so it must hold one share for each open amount passed in,
    // in the same order.
    const QList<Money> share = allocateAmount(*amount, open);
    for (int r = 0; r < n; ++r)
        AGrid->setNumber(r, lineColumn(LineRole::Amount), share[r].toDouble());
    // The amount stays as typed; the lines' total is what they took.
    setNumber(QStringLiteral("DBNumberEditEh1"), Money::sum(share).toDouble());
}

void MoneyDocumentForm::N3Click()
{
    if (!inEntry())
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前明细信息吗？"), this))
        return;
    // The lower bound of 0 turns a negative current line into the first row, so deleteRow is not
    // handed a negative index.
    AGrid->deleteRow(qMax(0, AGrid->currentLine()));
    refreshLineTotal(true);
}

// ---------------------------------------------------------------- header

void MoneyDocumentForm::setUpLookups()
{
    // Wires partner, person and department as a chain in which each box leads to the next and the
    // last leads to the type. Each lookup leaves its result in a member or a box, and the handler
    // given with it uses that result once the entry is found.
    db::Database &d = database();
    const MoneyWords &w = moneyWords(m_side);
    documents::wireChainedBox(
        this, m_picks, DBEditEh2,
        [this, &w](const QString &typed) {
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this,
                                          &m_foundPartner, w.kindCondition);
        },
        documents::partnerPicker(this, d, m_side == Side::Payable ? 1 : 2), DBEditEh1, [this](bool found) {
            if (!found)
                return;
            // Works on m_foundPartner, which the typed lookup above receives by address and fills
            // before this handler runs. An entry that is not found returns earlier and leaves the
            // lines and write-offs unchanged.
            documents::applyPartner(*this, m_foundPartner, {}, DBEditEh1, DBEditEh4);
            // The write-offs belong to the partner they were chosen for.
            WriteOffRows.clear();
            if (currentType() != MoneyType::Prepayment)
                loadOpenItems();
            // Passes false so that the amount follows the lines even for a write-off: the chosen
            // prepayments have just been cleared, and the amount taken from them no longer has a
            // basis.
            refreshLineTotal(false);
        });
    // The lookup writes the person's department into m_personDept, and followPerson then carries
    // it into the department box, so choosing a person also proposes a department.
    documents::wireChainedBox(this, m_picks, DBEditEh1, documents::personLookup(d, &m_personDept),
                              documents::personPicker(this, d), DBEditEh4, [this](bool found) {
                                  if (found)
                                      documents::followPerson(DBEditEh4, m_personDept);
                              });
    documents::wireChainedBox(this, m_picks, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d),
                              ComboBox4);
}

// Rebuilds the lines for the new type. A prepayment settles nothing and gets an empty grid; the
// other types need a partner and load that partner's open items. Write-offs chosen under the
// earlier type are dropped before the reload.
void MoneyDocumentForm::ComboBox4Change()
{
    const MoneyWords &w = moneyWords(m_side);
    if (currentType() == MoneyType::Prepayment) {
        resetGrid();
    } else {
        // beginModify disables the partner box while a stored document is being changed. Reloading
        // open items then would throw away the stored lines.
        if (!DBEditEh2->isEnabled())
            return;
        SpeedButton1->setEnabled(currentType() == MoneyType::WriteOff);
        if (DBEditEh2->Hint().trimmed().isEmpty()) {
            if (m_side == Side::Payable)
                ui::msgError(w.noPartnerType, this);
            else
                ui::msgWarning(w.noPartnerType, this);
            return;
        }
        WriteOffRows.clear();
        loadOpenItems();
    }
    refreshLineTotal(false);
}

// Lets the user choose the prepayments that pay for this document. The current choice goes in and
// comes back only when the picker is accepted, so cancelling keeps both the amount and the earlier
// choice.
void MoneyDocumentForm::SpeedButton1Click()
{
    const MoneyWords &w = moneyWords(m_side);
    const QString partner = DBEditEh2->Hint().trimmed();
    if (partner.isEmpty()) {
        ui::msgError(w.noPartnerWriteOff, this);
        return;
    }
    WriteOffPicker picker(m_side, this, &database());
    // AddMode is 1 for a new document. The picker gets 1 in that case and 2 for a change to a
    // stored one.
    picker.PickerMode = AddMode == 1 ? 1 : 2;
    picker.PartnerNo = partner;
    picker.PartnerName = DBEditEh2->text();
    picker.WriteOffRows = WriteOffRows;
    if (picker.exec() != QDialog::Accepted)
        return;
    setNumber(QStringLiteral("DBNumberEditEh2"), picker.WriteOffTotal);
    WriteOffRows = picker.WriteOffRows;
}

void MoneyDocumentForm::AGridDblClickCell(int row, int col)
{
    if (col != lineColumn(LineRole::SourceNo) || AGrid->text(0, lineColumn(LineRole::SourceNo)).trimmed().isEmpty())
        return;
    const QString no = AGrid->text(row, lineColumn(LineRole::SourceNo)).trimmed();
    // Each entry pairs a number prefix with a form: from CR=FrmStockin, a number beginning with CR
    // in either case opens FrmStockin. The first match wins, and a number with no matching prefix
    // opens nothing.
    for (const QString &source : moneyWords(m_side).sources) {
        const QString prefix = source.section(QLatin1Char('='), 0, 0);
        if (no.startsWith(prefix, Qt::CaseInsensitive)) {
            query::openDocumentByNumber(source.section(QLatin1Char('='), 1), no);
            return;
        }
    }
}

// ---------------------------------------------------------------- document

void MoneyDocumentForm::ClearDocument()
{
    // Signals stay blocked until the function returns, so listeners do not see the combo box empty
    // or half filled. The first type is selected after the base class has cleared its fields,
    // which makes it the starting type whatever that clearing did to the box.
    const QSignalBlocker block(ComboBox4);
    ComboBox4->clear();
    ComboBox4->addItems(moneyDocumentTypes(m_side));
    DocumentForm::ClearDocument();
    ComboBox4->setCurrentIndex(0);
    WriteOffRows.clear();
    resetGrid();
}

// Lets the base class load the header, then reads the prepayments this document consumed and its
// stored lines. The amounts come from the detail table as they were saved; beginModify brings the
// open amounts up to date if the document is then edited.
void MoneyDocumentForm::LoadDocument()
{
    DocumentForm::LoadDocument();
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    const MoneyWords &w = moneyWords(m_side);
    db::Database &d = database();
    WriteOffRows.clear();
    // Rebuilds the text rows that the picker and prepareSave exchange: the prepayment number, a
    // bar and the amount, such as X1|250.5. Fifteen significant digits keep a decimal amount
    // intact through the conversion to text and back.
    for (const QSqlRecord &cx :
         db::rows(d, QStringLiteral("Select YFNo, CXPrice From %1 Where FKNo = :A1 Order By YFNo").arg(w.cxTable),
                  {{QStringLiteral("A1"), no}}))
        WriteOffRows << cx.value(0).toString().trimmed() + QLatin1Char('|') + QString::number(cx.value(1).toDouble(), 'g', 15);

    const bool pay = m_side == Side::Payable;
    const QString p = pay ? QStringLiteral("Due") : QStringLiteral("Accept");
    // The fill loop below reads these by position: 0 to 2 are texts, 3 to 8 the six amounts and 9
    // the note. Inserting a column means shifting those indexes.
    const QStringList cols{QStringLiteral("AppNo"), QStringLiteral("AppDate"), p + QStringLiteral("Summary"),
                           p + QStringLiteral("AllPrice"), p + QStringLiteral("FreePrice"), p + QStringLiteral("Price"),
                           pay ? QStringLiteral("DueOkPrice") : QStringLiteral("AcceptOKPrice"),
                           p + QStringLiteral("NoPrice"), p + QStringLiteral("DetailPrice"), p + QStringLiteral("Note")};
    QString from = w.detailTable;
    QString select = cols.join(QLatin1Char(','));
    if (!pay) {
        // The source's invoice number beside each line (not stored with it).
        QStringList own;
        for (const QString &c : cols)
            own << QStringLiteral("d.") + c;
        // The subquery must yield a single value for each line, and Max ensures that even if the
        // view holds several rows for one source number. The value lands at position 10, after the
        // ten stored columns.
        select = own.join(QLatin1Char(',')) +
                 QStringLiteral(",(Select Max(v.SalesInvoiceNo) From CustomerAcceptView v "
                                "Where v.CustomerAcceptNo = d.AppNo)");
        from = w.detailTable + QStringLiteral(" d");
    }
    const db::Rows found =
        db::rows(d, QStringLiteral("Select %1 From %2 Where %3 = :A1 Order By AppNo").arg(select, from, w.detailKey),
                 {{QStringLiteral("A1"), no}});
    QList<QList<QVariant>> rows;
    for (const QSqlRecord &q : found) {
        QList<QVariant> r;
        for (int i = 0; i < cols.size() + (pay ? 0 : 1); ++i)
            r << q.value(i);
        rows << r;
    }
    if (rows.isEmpty())
        return;
    AGrid->ensureRows(int(rows.size()));
    AGrid->fillQuietly([&] {
        for (int i = 0; i < rows.size(); ++i) {
            const QList<QVariant> &r = rows[i];
            AGrid->setText(i, lineColumn(LineRole::SourceNo), r[0].toString());
            AGrid->setText(i, lineColumn(LineRole::SourceDate), storedDateText(r[1]));
            AGrid->setText(i, lineColumn(LineRole::Summary), r[2].toString());
            const LineRole amounts[] = {LineRole::SourceTotal,   LineRole::SourceDiscount, LineRole::SourcePayable,
                                        LineRole::SettledAmount, LineRole::OpenAmount,     LineRole::Amount};
            // Position 3 maps to the first role and position 8 to the last, so the roles must stay
            // in the order of the selected columns.
            for (int k = 3; k <= 8; ++k)
                AGrid->setNumber(i, lineColumn(amounts[k - 3]), r[k].toDouble());
            AGrid->setText(i, lineColumn(LineRole::Note), r[9].toString());
            if (!pay)
                AGrid->setText(i, lineColumn(LineRole::InvoiceNo), r[10].toString());
        }
    });
}

void MoneyDocumentForm::showEvent(QShowEvent *e)
{
    DocumentForm::showEvent(e);
    // Stored bounds and widths are applied on the first show only. Showing the form again would
    // otherwise undo what the user has resized since.
    if (!m_widthsLoaded) {
        m_widthsLoaded = true;
        ui::LoadFormBoundsAndGrid(this, AGrid);
        AGrid->hideZeroWidthColumns();
    }
}

void MoneyDocumentForm::closeEvent(QCloseEvent *e)
{
    DocumentForm::closeEvent(e);
    // The base class may refuse to close, and the layout is written only when the window really
    // goes.
    if (e->isAccepted())
        ui::SaveFormBoundsAndGrid(this, AGrid);
}

void MoneyDocumentForm::presetNewDocument()
{
    documents::presetPersonAndDept(settings(), DBEditEh1, DBEditEh4);
    // A default that is missing from the list gives index -1, which leaves the box without a
    // choice. For the account, checkBeforeSave then asks the user to pick one.
    ComboBox2->setCurrentIndex(ComboBox2->findText(settings().text(QStringLiteral("PaymentType"))));
    ComboBox3->setCurrentIndex(ComboBox3->findText(settings().text(QStringLiteral("DefaultAccountName"))));
}

// Extends the base locking to the grid, its menu and the prepayment button, which is available
// only for a write-off. Unlocking with AddMode 0 means a stored document is about to be changed,
// so AddMode must be set before this call.
void MoneyDocumentForm::LockEditors(bool lock)
{
    DocumentForm::LockEditors(lock);
    AGrid->setEditMode(!lock);
    AGrid->setColumnEditable(lineColumn(LineRole::Amount), !lock);
    // Counted from one, as in the names col6 to col9, this is the note column, the second of the
    // two a user may edit.
    AGrid->setColumnEditable(10, !lock);
    for (QAction *a : {N1, N2, N3})
        a->setEnabled(!lock);
    SpeedButton1->setEnabled(!lock && currentType() == MoneyType::WriteOff);
    if (!lock && AddMode == 0)
        beginModify();
}

// Prepares a loaded document for change by raising each open amount by what the document itself
// has settled. With 200 open now and 300 settled here, the limit becomes 500; without this step,
// entering the stored 300 again would be refused as more than is open.
void MoneyDocumentForm::beginModify()
{
    const MoneyWords &w = moneyWords(m_side);
    const QString partner = DBEditEh2->Hint().trimmed();
    for (int r = 0; r < lineCount(); ++r) {
        const QString no = AGrid->text(r, lineColumn(LineRole::SourceNo)).trimmed();
        if (no.isEmpty())
            continue;
        // An item that no longer exists for this partner gives no value, and the line keeps the
        // open amount stored with it.
        const QVariant open = database().scalar(
            QStringLiteral("Select %1 From %2 Where %3 = :A1 And %4 = :A2").arg(w.itemOpen, w.itemTable, w.itemNo, w.itemCustomer),
            {{QStringLiteral("A1"), no}, {QStringLiteral("A2"), partner}});
        if (open.isValid() && !open.isNull()) {
            // What is open now plus what this document put on it, in money.
            const std::optional<Money> now = Money::fromDouble(open.toDouble());
            const std::optional<Money> own = Money::fromDouble(AGrid->number(r, lineColumn(LineRole::Amount)).value_or(0));
            std::optional<Money> before;
            // Adding money can leave its range and throws then. The sum stays empty in that case,
            // and the line shows the open amount as it was read.
            try {
                if (now && own)
                    before = *now + *own;
            } catch (const MoneyOutOfRange &) {
            }
            AGrid->setNumber(r, lineColumn(LineRole::OpenAmount), before ? before->toDouble() : open.toDouble());
        }
    }
    // The partner and the type decide which items the lines refer to, so both are fixed during a
    // change. The focus goes to the person box because the partner box, normally first, is now
    // disabled.
    DBEditEh2->setEnabled(false);
    ComboBox4->setEnabled(false);
    DBEditEh1->setFocus();
    DBEditEh1->selectAll();
}

// ---------------------------------------------------------------- saving

QString MoneyDocumentForm::consumerOf(const QString &prepaymentNo)
{
    // Returns the lowest number among the documents that consumed the prepayment. With none, Min
    // yields null, which becomes an empty string, and callers read that as not consumed.
    return database()
        .scalar(QStringLiteral("Select Min(FKNo) From %1 Where YFNo = :A1").arg(moneyWords(m_side).cxTable),
                {{QStringLiteral("A1"), prepaymentNo}})
        .toString()
        .trimmed();
}

// Checks person, partner, account, amount and lines in that order and stops at the first failure,
// so the user sees one message at a time. It returns true only when prepareSave may go on.
bool MoneyDocumentForm::checkBeforeSave()
{
    const MoneyWords &w = moneyWords(m_side);
    db::Database &d = database();
    if (!documents::isPersonAtWork(d, DBEditEh1->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料录入有误，请您重新录入。"), DBEditEh1, true);
    const QString partner = DBEditEh2->Hint().trimmed();
    // The partner is looked up again at saving, because one that was valid when chosen may have
    // become inactive, or a loaded document may carry one that has.
    if (partner.isEmpty() || !documents::isActivePartner(d, partner, w.kindCondition))
        return refuse(w.partnerWrong, DBEditEh2);
    if (ComboBox3->currentText().trimmed().isEmpty())
        return refuse(w.accountEmpty, ComboBox3);
    // An amount that is no number is said as such, not as one that
    // differs from the total.
    // A prepayment is never below zero; the other types take the sign of
    // the lines they settle.
    if (!(currentType() == MoneyType::Prepayment ? readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh2"))
                                                 : readMoney(QStringLiteral("DBNumberEditEh2"))))
        return false;
    // A prepayment has no lines to compare with. For the other types an amount of 500.00 against a
    // total of 499.99 is refused, since the comparison allows no tolerance.
    if (currentType() != MoneyType::Prepayment) {
        // Both as shown, compared exactly.
        if (Money::fromDouble(number(QStringLiteral("DBNumberEditEh1"))) != Money::fromDouble(number(QStringLiteral("DBNumberEditEh2")))) {
            if (m_side == Side::Payable)
                ui::msgError(w.totalDiffers, this);
            else
                ui::msgWarning(w.totalDiffers, this);
            DBNumberEditEh2->setFocus();
            return false;
        }
        if (AGrid->text(0, lineColumn(LineRole::SourceNo)).trimmed().isEmpty())
            return refuse(w.noLines, nullptr);
    }
    return true;
}

void MoneyDocumentForm::endEditing()
{
    // A cell still being edited counts.
    AGrid->finishEditing();
    AGrid->moveToCell(0, lineColumn(LineRole::SourceNo));
    Edit5->setFocus();
}

// Returns an empty write to stop the save, after the user has been told why, or a function that
// performs it. Everything is read from the widgets here, so the write depends on nothing the user
// could change later.
documents::DocumentForm::SaveWrite MoneyDocumentForm::prepareSave(bool isNew)
{
    if (!checkBeforeSave())
        return {};
    const QString shownNo = Edit1->text().trimmed();
    const MoneyType type = currentType();
    // A prepayment that another document has already consumed must not change, or the consumed
    // amount would no longer match its source. A new one cannot have been consumed yet, so it
    // skips the query.
    if (!isNew && type == MoneyType::Prepayment) {
        if (const QString by = consumerOf(shownNo); !by.isEmpty()) {
            ui::msgError(moneyWords(m_side).consumedEdit.arg(by), this);
            return {};
        }
    }

    posting::MoneyDocument doc;
    doc.number = isNew ? QString() : shownNo;
    doc.date = DateTimePicker1->date();
    doc.person = DBEditEh1->Hint().trimmed();
    doc.dept = DBEditEh4->Hint().trimmed();
    doc.customerNo = DBEditEh2->Hint().trimmed();
    doc.type = ComboBox4->currentText();
    doc.otherNo = SqlText(Edit2->text());
    doc.paymentType = SqlText(ComboBox2->currentText());
    doc.accountName = SqlText(ComboBox3->currentText());
    doc.invoiceType = SqlText(ComboBox1->currentText());
    doc.invoiceNo = SqlText(Edit3->text());
    const std::optional<Money> amount = readMoney(QStringLiteral("DBNumberEditEh2"));
    if (!amount)
        return {};
    doc.amount = *amount;
    doc.note = SqlText(Edit5->text());

    QList<posting::MoneyDocumentLine> lines;
    if (type != MoneyType::Prepayment) {
        // Empty lines between others go, so that a line's position is its row.
        for (int r = AGrid->rowCount() - 1; r >= 0; --r)
            if (AGrid->text(r, lineColumn(LineRole::SourceNo)).trimmed().isEmpty() && AGrid->rowCount() > 1)
                AGrid->deleteRow(r);
        for (int r = 0; r < lineCount(); ++r) {
            posting::MoneyDocumentLine l;
            l.appNo = AGrid->text(r, lineColumn(LineRole::SourceNo)).trimmed();
            // The first ten characters hold the date in year-month-day form, and a time after them
            // is ignored. Text that does not fit the pattern gives an invalid date.
            l.appDate = QDate::fromString(AGrid->text(r, lineColumn(LineRole::SourceDate)).left(10),
                                          QStringLiteral("yyyy-MM-dd"));
            l.summary = SqlText(AGrid->text(r, lineColumn(LineRole::Summary)));
            // Fills the six amounts of the line through the pointers paired with their columns.
            // One unreadable cell abandons the whole save, so no line is stored with a missing
            // amount.
            if (!readLineMoney(r, {{lineColumn(LineRole::SourceTotal), &l.total},
                                     {lineColumn(LineRole::SourceDiscount), &l.discount},
                                     {lineColumn(LineRole::SourcePayable), &l.payable},
                                     {lineColumn(LineRole::SettledAmount), &l.settledBefore},
                                     {lineColumn(LineRole::OpenAmount), &l.openBefore},
                                     {lineColumn(LineRole::Amount), &l.amount}}))
                return {};
            l.note = SqlText(AGrid->text(r, lineColumn(LineRole::Note)));
            lines << l;
        }
    }
    QList<WriteOffEntry> writeOffs;
    if (type == MoneyType::WriteOff) {
        for (const QString &row : std::as_const(WriteOffRows)) {
            WriteOffEntry e;
            // Takes apart the row written by the picker or LoadDocument: the number stands before
            // the first bar and the amount after it.
            e.prepaymentNo = row.section(QLatin1Char('|'), 0, 0).trimmed();
            // The picker wrote amounts it showed; one beyond money counts as 0,
            // which the exact sum then refuses.
            e.amount = Money::fromDouble(ui::LineGrid::parseNumber(row.section(QLatin1Char('|'), 1)).value_or(0)).value_or(Money());
            writeOffs << e;
        }
    }

    MoneySaveOptions options = MoneySaveOptions::fromLogin(login());
    options.saveAndNew = savingAndNew();
    const QString seen = LoadedEditFlag;
    // Captures copies and the side, but not the form, and works on the database handed to it. Keep
    // it free of widget access so that it stays independent of the form's later state.
    return [side = m_side, doc, lines, writeOffs, seen, options](db::Database &db) {
        return saveMoneyDocument(db, side, doc, lines, writeOffs, seen, options);
    };
}

// Handles only refusals that concern one line and returns false for other errors, leaving them to
// the caller. The open amounts are reread first, so the figures behind the message are current.
bool MoneyDocumentForm::ownSaveRefusal(const std::exception &e)
{
    const auto *line = dynamic_cast<const LineRefused *>(&e);
    if (!line)
        return false;
    rereadOpenAmounts();
    refuseAt(line->message(), line->itm() - 1, line->column());
    return true;
}

// Refreshes the settled and open amounts from the database but leaves the amounts the user typed,
// so the entry can be corrected without starting again.
void MoneyDocumentForm::rereadOpenAmounts()
{
    const MoneyWords &w = moneyWords(m_side);
    db::Database &d = database();
    const QString partner = DBEditEh2->Hint().trimmed();
    const QString shownNo = Edit1->text().trimmed();
    const bool pay = m_side == Side::Payable;
    const QString detailAmount = (pay ? QStringLiteral("Due") : QStringLiteral("Accept")) + QStringLiteral("DetailPrice");
    AGrid->fillQuietly([&] {
        for (int r = 0; r < lineCount(); ++r) {
            const QString no = AGrid->text(r, lineColumn(LineRole::SourceNo)).trimmed();
            if (no.isEmpty())
                continue;
            const db::Rows item =
                db::rows(d, QStringLiteral("Select %1, %2 From %3 Where %4 = :A1 And %5 = :A2")
                                .arg(w.itemOk, w.itemOpen, w.itemTable, w.itemNo, w.itemCustomer),
                         {{QStringLiteral("A1"), no}, {QStringLiteral("A2"), partner}});
            if (item.isEmpty())
                continue;  // gone: the save says so at the line
            double settled = item.first().value(0).toDouble();
            double open = item.first().value(1).toDouble();
            if (AddMode == 0 && !shownNo.isEmpty()) {
                // A change sees the item as if this document were not there.
                const double own =
                    d.scalar(QStringLiteral("Select %1 From %2 Where %3 = :A1 And AppNo = :A2")
                                 .arg(detailAmount, w.detailTable, w.detailKey),
                             {{QStringLiteral("A1"), shownNo}, {QStringLiteral("A2"), no}})
                        .toDouble();
                settled -= own;
                open += own;
            }
            AGrid->setNumber(r, lineColumn(LineRole::SettledAmount), settled);
            AGrid->setNumber(r, lineColumn(LineRole::OpenAmount), open);
        }
    });
}

// Returns true when the deletion is refused. A consumed prepayment is refused here with the number
// of the consuming document; in other cases the base class decides.
bool MoneyDocumentForm::refuseDelete(const QString &number)
{
    if (currentType() == MoneyType::Prepayment) {
        if (const QString by = consumerOf(number); !by.isEmpty()) {
            ui::msgError(moneyWords(m_side).consumedDelete.arg(by), this);
            return true;
        }
    }
    return DocumentForm::refuseDelete(number);
}

}  // namespace kelvo::finance

#include "moc_moneyform.cpp"
