/*
 * Builds and runs the reconciliation statement for payables and receivables as one form, where the
 * side picks the captions, tables and column names. The field description is made first, for the
 * base frame; the constructor then fetches the editors, builds the grid, hangs the menu on it and
 * wires the lookup boxes. Lines come in through the source picker, and a change to a line's
 * numbers runs on through the line's tax and amount, the totals and, if the settings ask for it,
 * the amount paid. Saving checks the header, reads the grid into plain values and returns a
 * function that does the write with them. Grid columns are mostly addressed by role, so their
 * order in the grid, the kind's description and the load query must agree.
 */
#include "finance/statementform.h"
#include "platform/commandguard.h"
#include "core/moneyposting.h"
#include "core/docwords.h"

#include "core/helpers.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "db/sql.h"
#include "documents/partnerdocument.h"
#include "documents/sourcepicker.h"
#include "finance/formparts.h"
#include "finance/statementpicker.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QCheckBox>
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
using documents::NumberFormat;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;
using posting::Side;

namespace {

// The editors' amounts are compared as doubles here, so a value this close to 0 counts as zero; a
// plain comparison would take a rounding rest such as 1e-12 for a payment.
constexpr double kStatementEps = 1e-9;


// The texts and names that set the two sides apart.
struct StatementFormWords {
    QString p;  // column prefix: AP / AR
    QString partnerName, workUserName;  // view columns
    QString advance, due;               // balance kinds and their captions
    QString partnerRefused, noPartner;
    QString accountEmpty, amountZero, amountTooBig;
    QString settledRefused;
    QString itemTable, itemNo, itemOk;  // the open item
    QString sourceQuantity, sourceUnitPrice, sourceDiscount, sourceRate, sourceTax, sourceAmount, sourceNo, sourceItm;
    QString methodCaption, accountCaption, amountCaption, payAllCaption, tickCaption;
};

// Both tables are built once, on first use, and live until the program ends, so a caller may keep
// the reference. The lists are positional and hold strings only: a member added to the struct
// needs its text at the same place in both, or the texts after it slide into the wrong members and
// the code still compiles.
const StatementFormWords &statementFormWords(Side side)
{
    static const StatementFormWords payable{
        QStringLiteral("AP"),
        QStringLiteral("APCustomerName"),
        QStringLiteral("ApWorkUserName"),
        QStringLiteral("预付款"),
        QStringLiteral("应付款"),
        QStringLiteral("单位资料录入有误或单位已停用。"),
        QStringLiteral("必需先指定往来单位资料！"),
        QStringLiteral("付款帐号不可为空。"),
        QStringLiteral("付款金额录入有误，请您重新录入。"),
        QStringLiteral("付款金额不可大于本单总额减优惠金额，请您重新录入。"),
        QStringLiteral("当前单据已有付款记录，请您删除付款记录后再进行反审！"),
        QStringLiteral("CustomerPaymentTable"),
        QStringLiteral("CustomerPaymentNo"),
        QStringLiteral("CustomerPaymentOkPrice"),
        QStringLiteral("APStockinQuantity"),
        QStringLiteral("APStockinUnitPrice"),
        QStringLiteral("APStockinDiscount"),
        QStringLiteral("APStockinRate"),
        QStringLiteral("APStockinTaxPrice"),
        QStringLiteral("APStockinPrice"),
        QStringLiteral("StockinNo"),
        QStringLiteral("StockinItm"),
        QStringLiteral("付款方式"),
        QStringLiteral("付款帐号"),
        QStringLiteral("付款金额"),
        QStringLiteral("全付"),
        QStringLiteral("审核时付款"),
    };
    static const StatementFormWords receivable{
        QStringLiteral("AR"),
        QStringLiteral("CustomerName"),
        QStringLiteral("ARWorkUserName"),
        QStringLiteral("预收款"),
        QStringLiteral("应收款"),
        QStringLiteral("客户资料录入有误或当前客户已停用。"),
        QStringLiteral("必需先指定客户资料！"),
        QStringLiteral("收款帐号不可为空。"),
        QStringLiteral("收款金额录入有误，请您重新录入。"),
        QStringLiteral("收款金额不可大于本单总额减优惠金额，请您重新录入。"),
        QStringLiteral("当前单据已有收款记录，请您删除收款记录后再进行反审！"),
        QStringLiteral("CustomerAcceptTable"),
        QStringLiteral("CustomerAcceptNo"),
        QStringLiteral("CustomerAcceptOkPrice"),
        QStringLiteral("ARSalesQuantity"),
        QStringLiteral("ARSalesUnitPrice"),
        QStringLiteral("ARSalesDiscount"),
        QStringLiteral("ARSalesRate"),
        QStringLiteral("ARSalesTaxPrice"),
        QStringLiteral("ARSalesPrice"),
        QStringLiteral("SalesNo"),
        QStringLiteral("SalesItm"),
        QStringLiteral("收款方式"),
        QStringLiteral("收款帐号"),
        QStringLiteral("收款金额"),
        QStringLiteral("全收"),
        QStringLiteral("审核时收款"),
    };
    return side == Side::Payable ? payable : receivable;
}

// A number of a picked line; an empty value (a null reconciled quantity) is 0.
double pickNumber(const documents::SourcePick &pick, int line, const QString &field)
{
    const QVariant v = pick.line(line, field);
    return v.isNull() ? 0 : v.toDouble();
}

}  // namespace

// ---------------------------------------------------------------- building

documents::DocumentFormConfig StatementForm::formConfig(Side side)
{
    // Runs in the constructor's initialiser list, before the form exists, so everything that
    // differs by side has to come from the argument and the words table; m_side is not set yet.
    const StatementFormWords &w = statementFormWords(side);
    const bool pay = side == Side::Payable;
    const QString &p = w.p;
    // Puts the side's prefix before a column name: col("Date") is APDate for payables and ARDate
    // for receivables. The captured p refers to the static words table, not to a local copy.
    auto col = [&p](const char *name) { return p + QLatin1String(name); };
    documents::DocumentFormConfig c;

    // Takes the row by value and returns the changed copy, so it can be wrapped around a fieldRow
    // or comboRow call in place.
    auto chain = [](documents::FieldSpec s) {
        s.selectNextText = true;
        return s;
    };
    documents::FieldSpec note = fieldRow(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text,
                                         col("MasterNote"));
    // As wide as the four header columns set below, so the note fills a whole row.
    note.span = 4;
    // The last argument names the next field, and the path after the fax differs by side. Payable
    // goes Edit3, Combobox1, Edit2, edt_EndDate, Edit4; receivable goes Combobox1, Edit2,
    // Combobox2, edt_EndDate, Edit3, Edit4. Changing one of these rows means checking both paths,
    // or a field drops out of one of them.
    documents::FieldSpec endDate = fieldRow(QStringLiteral("edt_EndDate"), QStringLiteral("结帐日期"), FieldKind::Date,
                                            col("EndDate"), {}, pay ? QStringLiteral("Edit4") : QStringLiteral("Edit3"));
    const documents::FieldSpec otherNo =
        chain(fieldRow(QStringLiteral("Edit3"), QStringLiteral("相关号码"), FieldKind::Text, col("OtherNo"), {},
                       pay ? QStringLiteral("Combobox1") : QStringLiteral("Edit4")));
    const documents::FieldSpec invoiceType =
        chain(comboRow(QStringLiteral("Combobox1"), QStringLiteral("发票类型"), col("InvoiceType"),
                       QStringLiteral("InvoiceTypeTable"), QStringLiteral("InvoiceType"), QStringLiteral("Edit2")));
    const documents::FieldSpec invoiceNo =
        chain(fieldRow(QStringLiteral("Edit2"), QStringLiteral("发票号码"), FieldKind::Text, col("InvoiceNo"), {},
                       pay ? QStringLiteral("edt_EndDate") : QStringLiteral("Combobox2")));
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("对帐日期"), FieldKind::Date, col("Date")),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("对帐单号"), FieldKind::FixedText, col("No")),
        chain(fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("单    位"), FieldKind::Lookup, w.partnerName,
                       col("CustomerNo"), QStringLiteral("DBEditEh2"))),
        chain(fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup,
                       QStringLiteral("UserName"), col("Person"), QStringLiteral("DBEditEh4"))),
        chain(fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                       QStringLiteral("DeptName"), col("Dept"), QStringLiteral("edt_Address"))),
        chain(fieldRow(QStringLiteral("edt_Address"), QStringLiteral("交货地点"), FieldKind::Text, col("Address"), {},
                       QStringLiteral("edt_Contact"))),
        chain(fieldRow(QStringLiteral("edt_Contact"), QStringLiteral("联络人"), FieldKind::Text, col("Contact"), {},
                       QStringLiteral("edt_Phone"))),
        chain(fieldRow(QStringLiteral("edt_Phone"), QStringLiteral("联络电话"), FieldKind::Text, col("Phone"), {},
                       QStringLiteral("edt_Fax"))),
        chain(fieldRow(QStringLiteral("edt_Fax"), QStringLiteral("联络传真"), FieldKind::Text, col("Fax"), {},
                       pay ? QStringLiteral("Edit3") : QStringLiteral("Combobox1"))),
    };
    // The same four rows in the order in which each side's chain visits them, so the focus moves
    // along the form as it is laid out.
    if (pay)
        c.header << otherNo << invoiceType << invoiceNo << endDate;
    else
        c.header << invoiceType << invoiceNo << endDate << otherNo;
    c.header << note;

    // The receipt method takes part in the sales side's Enter chain.
    documents::FieldSpec method = comboRow(QStringLiteral("Combobox2"), w.methodCaption, col("PaymentType"),
                                           QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"),
                                           pay ? QStringLiteral("DBNumberEditEh5") : QStringLiteral("edt_EndDate"));
    // The two balance boxes name no column, as their values do not belong to the statement;
    // showBalances fills them. On the payable side the entry fields have a path of their own here:
    // Combobox2, DBNumberEditEh5, Combobox3, DBNumberEditEh3. On the receivable side the allowance
    // and the account name no next field.
    c.bottom = {
        numberRow(QStringLiteral("edt_YSK"), w.advance, FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("edt_ISK"), w.due, FieldKind::ReadOnlyNumber, {}),
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  col("TotalQuantity"), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  col("TotalTaxPrice")),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  col("TotalPrice")),
        method,
        numberRow(QStringLiteral("DBNumberEditEh5"), QStringLiteral("优惠金额"), FieldKind::CalcNumber,
                  col("FreePrice"), pay ? QStringLiteral("Combobox3") : QString()),
        fieldRow(QStringLiteral("SpeedButton2"), QStringLiteral("去零头"), FieldKind::Button),
        comboRow(QStringLiteral("Combobox3"), w.accountCaption, col("PaymentName"), QStringLiteral("AccountTable"),
                 QStringLiteral("AccountName"), pay ? QStringLiteral("DBNumberEditEh3") : QString()),
        numberRow(QStringLiteral("DBNumberEditEh3"), w.amountCaption, FieldKind::CalcNumber, col("PaymentPrice")),
        fieldRow(QStringLiteral("SpeedButton1"), w.payAllCaption, FieldKind::Button),
        fieldRow(QStringLiteral("CheckBox1"), w.tickCaption, FieldKind::Check),
        fieldRow(QStringLiteral("edt_WorkUser"), QStringLiteral("制单人"), FieldKind::FixedText, w.workUserName,
                 col("WorkUser")),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;
    documents::partnerDocumentRoles(c, QStringLiteral("edt_WorkUser"), QStringLiteral("DBNumberEditEh4"), false);
    c.endDateFields = {QStringLiteral("edt_EndDate")};
    c.stateCaption.clear();
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    c.editRefusals = {{QStringLiteral("已审核"), QStringLiteral("当前单据已被审核，您无法进行修改作业。")}};
    c.tipText = QStringLiteral("新增或修改状态下【Ctrl+D 删除明细】");
    c.cancelShowsChanged = true;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    // The print question comes after a change as after a new statement.
    c.printAfterChange = true;
    return c;
}

// The base is initialised before m_side, so the initialisers for the base may read only the
// parameter side.
StatementForm::StatementForm(Side side, QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(side == Side::Payable ? QStringLiteral("FrmAP")
                                                                        : QStringLiteral("FrmAR")),
                   formConfig(side), parent, db),
      m_side(side)
{
    setCommands(statementService(side));
    // The editors are fetched by name, so each name must match its row in formConfig. This has to
    // come before the setup calls and the connections below, which use the pointers.
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    edt_Address = lineEdit(QStringLiteral("edt_Address"));
    edt_Contact = lineEdit(QStringLiteral("edt_Contact"));
    edt_Phone = lineEdit(QStringLiteral("edt_Phone"));
    edt_Fax = lineEdit(QStringLiteral("edt_Fax"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Combobox1 = combo(QStringLiteral("Combobox1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    edt_EndDate = dateEdit(QStringLiteral("edt_EndDate"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    edt_YSK = lineEdit(QStringLiteral("edt_YSK"));
    edt_ISK = lineEdit(QStringLiteral("edt_ISK"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    Combobox2 = combo(QStringLiteral("Combobox2"));
    DBNumberEditEh5 = lineEdit(QStringLiteral("DBNumberEditEh5"));
    SpeedButton2 = button(QStringLiteral("SpeedButton2"));
    Combobox3 = combo(QStringLiteral("Combobox3"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    CheckBox1 = checkBox(QStringLiteral("CheckBox1"));
    edt_WorkUser = lineEdit(QStringLiteral("edt_WorkUser"));

    // A statement has no quick add of items or partners.
    hideQuickAdd(*this);

    // The order counts: setUpMenu hangs the menu and its key on AGrid, which setUpGrid creates.
    setUpGrid();
    setUpMenu();
    setUpLookups();

    // The payment (receipt) panel. The purchase side's tick follows every
    // change of the amount, the sales side's the amount left; a tick that
    // goes (by the user or by the amount) empties account and amount.
    auto follow = [this] {
        // Text that does not parse leaves the tick as it is; 120 sets it and 0 takes it away.
        if (const std::optional<double> v = parseTypedNumber(DBNumberEditEh3->text()))
            CheckBox1->setChecked(std::fabs(*v) > kStatementEps);
    };
    // textChanged also fires when code sets the text, so an amount proposed by autoPay moves the
    // payable tick at once. editingFinished comes only from the user's own editing, so on the
    // receivable side a proposed amount does not touch the tick.
    if (side == Side::Payable)
        connect(DBNumberEditEh3, &QLineEdit::textChanged, this, follow);
    else
        connect(DBNumberEditEh3, &QLineEdit::editingFinished, this, follow);
    connect(DBNumberEditEh3, &QLineEdit::editingFinished, this,
            [this] { documents::zeroWhenEmpty(*this, DBNumberEditEh3); });
    // On the payable side, setting the amount to 0 here calls follow again. The box is already off
    // by then, setChecked changes nothing, toggled is not emitted a second time and the round
    // ends.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // Outside an entry nothing is emptied: LoadDocument sets the tick from the stored amount,
        // and a statement with an account but no amount would otherwise lose the account just
        // shown.
        if (on || !inEntry())
            return;
        Combobox3->setCurrentIndex(-1);
        // An amount typed as 0 stays as typed.
        if (std::fabs(parseTypedNumber(DBNumberEditEh3->text()).value_or(0)) > kStatementEps)
            setNumber(QStringLiteral("DBNumberEditEh3"), 0);
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
}

// The position is asked by role because the sides differ: the receivable grid has the customer
// order as column 18, which moves the later columns one to the right. The quantity of this
// statement is column 19 for payables and 20 for receivables.
int StatementForm::column(LineRole role) const { return kind().lineRoles.column(role); }
int StatementForm::okColumn() const { return column(LineRole::SettledQuantity); }
int StatementForm::quantityColumn() const { return column(LineRole::Quantity); }
int StatementForm::taxColumn() const { return column(LineRole::Tax); }
int StatementForm::amountColumn() const { return column(LineRole::Amount); }
int StatementForm::noteColumn() const { return column(LineRole::Note); }

// Grid columns count from 1 in the order given here, so ItemNo is 1 and SourceItm 17. LoadDocument
// selects its fields in this same order and setUpMenu uses the numbers 3 to 17 as they stand; a
// column put in between has to be added in both places and in the kind's line roles.
void StatementForm::setUpGrid()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    const int q = l.QuantityDecimals, u = l.UnitPriceDecimals, pr = l.PriceDecimals;
    auto *grid = new ui::LineGrid(this);
    grid->setObjectName(QStringLiteral("AGrid"));
    QList<LineColumn> cols{
        {QStringLiteral("ItemNo"), QStringLiteral("商品编号"), LineColumnType::Text, 0, false, 100},
        {QStringLiteral("ItemName"), QStringLiteral("商品名称"), LineColumnType::Text, 0, false, 120},
        {QStringLiteral("ItemSpec"), QStringLiteral("商品规格"), LineColumnType::Text, 0, false, 80},
        {QStringLiteral("ItemColor"), QStringLiteral("商品色泽"), LineColumnType::Text, 0, false, 60},
        {QStringLiteral("ItemLogo"), QStringLiteral("商品品牌"), LineColumnType::Text, 0, false, 60},
        {QStringLiteral("ItemMaterial"), QStringLiteral("商品材质"), LineColumnType::Text, 0, false, 60},
        {QStringLiteral("ItemDefine1"), l.ItemDefine1Caption, LineColumnType::Text, 0, false, 60},
        {QStringLiteral("ItemDefine2"), l.ItemDefine2Caption, LineColumnType::Text, 0, false, 60},
        {QStringLiteral("ItemUnit"), QStringLiteral("单位"), LineColumnType::Text, 0, false, 50},
        {QStringLiteral("SourceQuantity"), QStringLiteral("数量"), LineColumnType::Number, q, false, 70},
        // Unit price, discount, rate, the amount and the note may be typed
        // into when the hide menu shows them again during an entry (hideColumn).
        {QStringLiteral("UnitPrice"), QStringLiteral("单价"), LineColumnType::Number, u, true, 70},
        {QStringLiteral("Discount"), QStringLiteral("折扣%"), LineColumnType::Number, 2, true, 60},
        {QStringLiteral("Rate"), QStringLiteral("税率%"), LineColumnType::Number, 2, true, 60},
        {QStringLiteral("SourceTax"), QStringLiteral("税额"), LineColumnType::Number, pr, false, 70},
        {QStringLiteral("SourceAmount"), QStringLiteral("金额"), LineColumnType::Number, pr, false, 80},
        {QStringLiteral("SourceNo"), QStringLiteral("单号"), LineColumnType::Text, 0, false, 110},
        {QStringLiteral("SourceItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 40},
    };
    if (m_side == Side::Receivable)
        cols << LineColumn{QStringLiteral("CustomerOrderNo"), QStringLiteral("客户订单"), LineColumnType::Text, 0, false, 90};
    cols << LineColumn{QStringLiteral("OkQuantity"), QStringLiteral("已对帐量"), LineColumnType::Number, q, false, 70}
         << LineColumn{QStringLiteral("Quantity"), QStringLiteral("本次数量"), LineColumnType::Number, q, true, 70}
         << LineColumn{QStringLiteral("Tax"), QStringLiteral("本次税额"), LineColumnType::Number, pr, false, 70}
         << LineColumn{QStringLiteral("Amount"), QStringLiteral("本次金额"), LineColumnType::Number, pr, true, 80}
         << LineColumn{QStringLiteral("Note"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 150};
    grid->setColumns(cols);
    // The line code counts on at least one row being there: addPickedLines takes rowCount() - 1 as
    // its first target.
    grid->setMinimumRows(1);
    grid->clearRows();
    AGrid = grid;

    fillFrameGap(this, grid);

    // A typed cell must be a number: a message, never a silent 0.
    auto numberCheck = [this, grid](int row, int col, const QString &typed, const QString &) {
        // An empty cell and a lone minus pass although they are no numbers; recalcLine and
        // refreshLineTotals count a cell without a number as 0.
        if (ui::LineGrid::parseNumber(typed) || typed.trimmed().isEmpty() || typed.trimmed() == QLatin1String("-"))
            return ui::LineGrid::EditResult::Accept;
        ui::msgWarning(QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(row + 1).arg(grid->column(col).title),
                       this);
        return ui::LineGrid::EditResult::Refuse;
    };
    for (int col : {column(LineRole::UnitPrice), column(LineRole::Discount), column(LineRole::TaxRate), quantityColumn(), taxColumn(), amountColumn()})
        grid->setCellCheck(col, numberCheck);
    // A quantity, price, discount or rate typed gives the line's tax and
    // amount again; a typed tax or amount stays and moves the totals.
    connect(grid, &ui::LineGrid::cellCommitted, this, [this](int row, int col) {
        // The line is worked out before the totals are summed, or they would still hold its former
        // amount. Tax and amount are left out of this condition, since recalcLine would write over
        // the value just typed.
        if (col == quantityColumn() || col == column(LineRole::UnitPrice) || col == column(LineRole::Discount) || col == column(LineRole::TaxRate))
            recalcLine(row);
        if (col == quantityColumn() || col == taxColumn() || col == amountColumn() || col == column(LineRole::UnitPrice) ||
            col == column(LineRole::Discount) || col == column(LineRole::TaxRate))
            refreshLineTotals();
    });
}

// Builds the grid's context menu with the submenu of hide ticks and the row deletion. m_hideItems
// keeps each column beside its action, and hideColumn, LockEditors and showEvent all work from
// that list: a column missing from it cannot be hidden by the menu, nor is it closed to typing by
// LockEditors.
void StatementForm::setUpMenu()
{
    const bool pay = m_side == Side::Payable;
    PopupMenu1 = new QMenu(AGrid);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N9 = PopupMenu1->addMenu(QStringLiteral("表格设置"));
    N9->setObjectName(QStringLiteral("N9"));
    // The first seventeen columns are alike on both sides, so plain numbers will do for 3 to 17;
    // the later ones shift and are asked by role. Item number and name (1, 2), unit and source
    // quantity (9, 10) and the quantity of this statement have no entry.
    QList<std::pair<int, QString>> items{
        {3, QStringLiteral("商品规格")},  {4, QStringLiteral("商品色泽")},     {5, QStringLiteral("商品品牌")},
        {6, QStringLiteral("商品材质")},  {7, QStringLiteral("商品自定义一")}, {8, QStringLiteral("商品自定义二")},
        {11, QStringLiteral("单价")},     {12, QStringLiteral("折扣")},        {13, QStringLiteral("税率")},
        {14, QStringLiteral("税额")},     {15, QStringLiteral("金额")},        {16, QStringLiteral("单号")},
        {17, QStringLiteral("项次")},     {okColumn(), QStringLiteral("已对帐数量")},
    };
    if (!pay)
        items << std::pair{taxColumn(), QStringLiteral("本次税额")} << std::pair{amountColumn(), QStringLiteral("本次金额")};
    items << std::pair{noteColumn(), QStringLiteral("备注信息")};
    // Columns that may be typed into again when shown during an entry.
    m_editableWhenShown = pay ? QSet<int>{column(LineRole::Discount), column(LineRole::TaxRate), noteColumn()}
                              : QSet<int>{column(LineRole::UnitPrice), column(LineRole::Discount), amountColumn()};
    for (const auto &[col, caption] : items) {
        QAction *a = N9->addAction(QStringLiteral("隐藏【%1】").arg(caption));
        // The name carries the column number, so one entry can have two names: with the column
        // order of setUpGrid the reconciled quantity is V18 for payables and V19 for receivables.
        a->setObjectName(QStringLiteral("V%1").arg(col));
        a->setCheckable(true);
        // Copied for the lambda below, as C++17 does not let a lambda capture a structured
        // binding.
        const int c = col;
        // triggered comes from the user's choice and not from setChecked, so hideColumn and
        // showEvent can set the tick without starting hideColumn again.
        connect(a, &QAction::triggered, this, [this, c](bool on) { hideColumn(c, on); });
        m_hideItems << std::pair{col, a};
    }
    if (pay) {
        // Opening the menu shows the item number column again, read-only.
        connect(N9, &QMenu::aboutToShow, this, [this] {
            // This column has no tick of its own in the list, so there is no other entry here that
            // could bring it back.
            AGrid->hideColumnByUser(column(LineRole::Item), false, kind().formName);
            AGrid->setColumnEditable(column(LineRole::Item), false);
        });
    }
    PopupMenu1->addSeparator();
    DeleteRowAction = PopupMenu1->addAction(QStringLiteral("删除一行"));
    DeleteRowAction->setObjectName(QStringLiteral("DeleteRowAction"));
    DeleteRowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Off until LockEditors opens an entry.
    DeleteRowAction->setEnabled(false);
    connect(DeleteRowAction, &QAction::triggered, this, [this] { deleteLine(); });
    AGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt reports the position in viewport coordinates, so it is mapped from the
    // viewport; mapped from the grid itself, the menu would open shifted by the headers.
    connect(AGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->exec(AGrid->viewport()->mapToGlobal(at)); });
    // The key works while the focus is in the grid or in one of its children, such as an open cell
    // editor. It calls deleteLine without going through the action, so the action's enabled state
    // has to be tested by hand.
    ui::addCommandKey(
        AGrid, QKeySequence(Qt::CTRL | Qt::Key_D), this,
        [this] {
            if (DeleteRowAction->isEnabled())
                deleteLine();
        },
        Qt::WidgetWithChildrenShortcut);
}

// Null for a column without a menu entry, which hideColumn takes as nothing to do.
QAction *StatementForm::hideItem(int col) const
{
    for (const auto &[c, a] : m_hideItems)
        if (c == col)
            return a;
    return nullptr;
}

// Keeps three things in step for one column: the menu tick, whether the column is shown, and
// whether it may be typed into.
void StatementForm::hideColumn(int col, bool hide)
{
    QAction *a = hideItem(col);
    if (!a)
        return;
    a->setChecked(hide);
    AGrid->hideColumnByUser(col, hide, kind().formName);
    // All three must hold: the column is shown, an entry is open, and the side allows typing in
    // it. During an entry, showing the discount opens it on both sides, while showing the unit
    // price opens it for receivables only; hiding either closes it again.
    AGrid->setColumnEditable(col, !hide && inEntry() && m_editableWhenShown.contains(col));
}

// Wires partner, person and department into one path that ends at the address. m_foundPartner and
// m_personDept are members because the lookups fill them and the callbacks read them long after
// this method has returned.
void StatementForm::setUpLookups()
{
    db::Database &d = database();
    const bool pay = m_side == Side::Payable;
    documents::wireChainedBox(
        this, m_picks, DBEditEh1,
        [this, pay](const QString &typed) {
            // The kind condition has to agree with the one in checkHeader, or a partner accepted
            // here would be refused when the statement is saved.
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this,
                                          &m_foundPartner,
                                          pay ? documents::supplierKindCondition() : documents::customerKindCondition());
        },
        documents::partnerPicker(this, d, pay ? 1 : 2), DBEditEh2, [this](bool found) {
            // Without a partner the balances go to 0, so those of the partner shown before do not
            // stay beside the wrong name.
            if (!found) {
                setNumber(QStringLiteral("edt_YSK"), 0);
                setNumber(QStringLiteral("edt_ISK"), 0);
                return;
            }
            documents::applyPartner(*this, m_foundPartner, {edt_Address, edt_Contact, edt_Phone, edt_Fax}, DBEditEh2,
                                    DBEditEh4);
            showBalances(m_foundPartner.value(QStringLiteral("CustomerNo")).toString());
        });
    documents::wireChainedBox(this, m_picks, DBEditEh2, documents::personLookup(d, &m_personDept),
                              documents::personPicker(this, d), DBEditEh4, [this](bool found) {
                                  // Only a person that was found moves the department; otherwise
                                  // the department box is left as it is.
                                  if (found)
                                      documents::followPerson(DBEditEh4, m_personDept);
                              });
    documents::wireChainedBox(this, m_picks, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d),
                              edt_Address);
}

// Both boxes are set to 0 first, so an empty partner number ends with 0 and 0. The words passed on
// name the kinds of balance and are also the captions of the boxes: rewording a caption would
// change what is looked up.
void StatementForm::showBalances(const QString &partnerNo)
{
    const StatementFormWords &w = statementFormWords(m_side);
    setNumber(QStringLiteral("edt_YSK"), 0);
    setNumber(QStringLiteral("edt_ISK"), 0);
    if (!partnerNo.trimmed().isEmpty())
        documents::showPartnerBalances(*this, partnerNo, w.advance, w.due);
}

// ---------------------------------------------------------------- document

void StatementForm::ClearDocument()
{
    DocumentForm::ClearDocument();
    setNumber(QStringLiteral("edt_YSK"), 0);
    setNumber(QStringLiteral("edt_ISK"), 0);
    Label19->setText(QStringLiteral("审核状态:未审核"));
    // The minimum is set before the rows are cleared, so the emptied grid starts with the number
    // of blank rows from the settings.
    AGrid->setMinimumRows(settings().defaultRowCount());
    AGrid->clearRows();
}

// The base loads the fields that have a column; what is left for this method is the tick, the
// partner's balances and the lines. The base call has to come first, as the tick is worked out
// from the loaded amount and the balances from the loaded partner.
void StatementForm::LoadDocument()
{
    DocumentForm::LoadDocument();
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    const StatementFormWords &w = statementFormWords(m_side);
    // The tick is not read from the database but follows from the amount paid: 500 sets it, 0
    // takes it away.
    CheckBox1->setChecked(std::fabs(number(QStringLiteral("DBNumberEditEh3"))) > kStatementEps);
    // Hint() holds the partner's number, while text() is the name on show.
    showBalances(DBEditEh1->Hint());

    const bool pay = m_side == Side::Payable;
    // The fields stand in grid column order, 22 for payables and 23 for receivables, because the
    // fill below goes by position alone. A field moved here would land under another column's
    // caption.
    QStringList cols{QStringLiteral("ItemNo"),      QStringLiteral("ItemName"),     QStringLiteral("ItemSpec"),
                     QStringLiteral("ItemColor"),   QStringLiteral("ItemLogo"),     QStringLiteral("ItemMaterial"),
                     QStringLiteral("ItemDefine1"), QStringLiteral("ItemDefine2"),  QStringLiteral("ItemUnit"),
                     w.sourceQuantity,              w.sourceUnitPrice,              w.sourceDiscount,
                     w.sourceRate,                  w.sourceTax,                    w.sourceAmount,
                     w.sourceNo,                    w.sourceItm};
    if (!pay)
        cols << QStringLiteral("CustomerOrderNo");
    cols << w.p + QStringLiteral("OKQuantity") << w.p + QStringLiteral("Quantity") << w.p + QStringLiteral("TaxPrice")
         << w.p + QStringLiteral("Price") << w.p + QStringLiteral("DetailNote");
    // Only the statement number is bound as a value. Table and column names cannot be bound in
    // SQL; they are put into the text and come from the kind's description and the fixed lists
    // above. The order by Itm keeps the lines in their stored sequence.
    const db::Rows found = db::rows(database(),
                                    QStringLiteral("Select %1 From %2 Where %3 = :A1 Order By Itm")
                                        .arg(cols.join(QLatin1Char(',')), kind().detailView, kind().keyColumn),
                                    {{QStringLiteral("A1"), no}});
    QList<QVariantList> rows;
    for (const QSqlRecord &q : found) {
        QVariantList r;
        for (int i = 0; i < cols.size(); ++i)
            r << q.value(i);
        rows << r;
    }
    // The rows must be there before the fill, which writes them by index.
    AGrid->ensureRows(int(rows.size()));
    // Tax and amount are shown as stored. recalcLine is not called here, so an amount typed by
    // hand in an earlier entry is not worked out anew by loading.
    AGrid->fillQuietly([&] {
        for (int i = 0; i < rows.size(); ++i) {
            // Grid columns count from 1 and the list of values from 0, so column 1 takes entry 0,
            // ItemNo.
            for (int c = 1; c <= cols.size(); ++c) {
                const QVariant &v = rows[i][c - 1];
                if (AGrid->column(c).type == ui::LineColumnType::Number)
                    AGrid->setNumber(i, c, v.toDouble());
                else
                    AGrid->setText(i, c, v.toString());
            }
        }
    });
}

// Proposes person, department, payment tick and account from the settings. The account comes after
// the tick because switching the tick off during an entry empties the account box.
void StatementForm::presetNewDocument()
{
    documents::presetPersonAndDept(settings(), DBEditEh2, DBEditEh4);
    CheckBox1->setChecked(settings().flag(QStringLiteral("AutoPayment")));
    // findText gives -1 for a name that is not in the list, which leaves the box without a choice;
    // with the tick set, checkHeader then asks for an account.
    Combobox3->setCurrentIndex(Combobox3->findText(settings().text(QStringLiteral("DefaultAccountName"))));
}

// The columns with a hide entry are closed at every call, for locking and for opening alike, so
// one that was opened in the last entry starts closed in the next. The payable amount has no such
// entry and keeps the editable flag from setUpGrid; the receivable amount has one and opens only
// through hideColumn.
void StatementForm::LockEditors(bool lock)
{
    DocumentForm::LockEditors(lock);
    AGrid->setEditMode(!lock);
    AGrid->setColumnEditable(quantityColumn(), !lock);
    // Only a column shown again during this entry may be typed into (hideColumn).
    for (const auto &[col, a] : m_hideItems)
        AGrid->setColumnEditable(col, false);
    DeleteRowAction->setEnabled(!lock);
}

void StatementForm::showEvent(QShowEvent *e)
{
    DocumentForm::showEvent(e);
    // Done at the first show only; a later show would otherwise put the stored widths over those
    // the user has set since.
    if (!m_widthsLoaded) {
        m_widthsLoaded = true;
        // The order counts: the stored widths decide which columns are hidden for having none, and
        // only after that can the menu ticks be read off the grid.
        ui::LoadFormBoundsAndGrid(this, AGrid);
        AGrid->hideZeroWidthColumns();
        for (const auto &[col, a] : m_hideItems)
            a->setChecked(!AGrid->isColumnShown(col));
    }
}

void StatementForm::closeEvent(QCloseEvent *e)
{
    DocumentForm::closeEvent(e);
    // The base may turn the close down, and then the form stays open; widths and bounds are stored
    // only when it really closes.
    if (e->isAccepted())
        ui::SaveFormBoundsAndGrid(this, AGrid);
}

// ---------------------------------------------------------------- lines

int StatementForm::lineRows() const { return AGrid->usedRows(column(LineRole::Item)); }

bool StatementForm::autoPayment() const { return settings().flag(QStringLiteral("AutoPayment")); }

// Proposes the total less the allowance as the amount paid: 1000 with an allowance of 20 gives
// 980. The entry test keeps a statement that is only being viewed from having its paid amount
// changed.
void StatementForm::autoPay()
{
    if (inEntry() && autoPayment())
        setNumber(QStringLiteral("DBNumberEditEh3"),
                  number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh5")));
}

// Works out one line's tax and amount from its quantity, unit price, discount and rate; a cell
// without a number counts as 0. A row without an item number is no line and is left as it is, so
// numbers typed into a blank row give no amount.
void StatementForm::recalcLine(int row)
{
    if (AGrid->text(row, column(LineRole::Item)).trimmed().isEmpty())
        return;
    // The flag comes from the purchase setting for payables and from the sales setting for
    // receivables. addPickedLines chooses it the same way, so a line gives the same amounts
    // whether it is picked or its quantity is typed again.
    const bool included = m_side == Side::Payable ? login().StockinTax : login().SalesStockinTax;
    const std::optional<LineAmounts> a = tryLineTaxAndAmount(
        AGrid->number(row, quantityColumn()).value_or(0), AGrid->number(row, column(LineRole::UnitPrice)).value_or(0),
        AGrid->number(row, column(LineRole::Discount)).value_or(0), AGrid->number(row, column(LineRole::TaxRate)).value_or(0), included,
        login().PriceDecimals);
    // Amounts beyond the range of money stay empty: the save refuses the line.
    if (a) {
        AGrid->setNumber(row, taxColumn(), a->tax.toDouble());
        AGrid->setNumber(row, amountColumn(), a->amount.toDouble());
    } else {
        // refreshLineTotals counts the emptied cells as 0, so the totals leave this line's amounts
        // out.
        AGrid->setText(row, taxColumn(), QString());
        AGrid->setText(row, amountColumn(), QString());
    }
}

// Adds up the cells as they stand, so a tax or amount typed by hand counts as typed: amounts of
// 33.33 and 66.67 give 100. Blank rows add 0.
void StatementForm::refreshLineTotals()
{
    double quantity = 0, tax = 0, amount = 0;
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        quantity += AGrid->number(r, quantityColumn()).value_or(0);
        tax += AGrid->number(r, taxColumn()).value_or(0);
        amount += AGrid->number(r, amountColumn()).value_or(0);
    }
    setNumber(QStringLiteral("DBNumberEditEh1"), quantity);
    setNumber(QStringLiteral("DBNumberEditEh4"), tax);
    setNumber(QStringLiteral("DBNumberEditEh2"), amount);
    // Last, because it reads the total that was set just above.
    autoPay();
}

// Removes the current line after a question. The entry is tested here as well as through the
// action's enabled state, so a direct call outside an entry changes nothing.
void StatementForm::deleteLine()
{
    if (!inEntry())
        return;
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前明细吗？"), this))
        return;
    // The only row is emptied instead of removed, as the line code counts on one being there. The
    // three totals are then 0 without adding up.
    if (AGrid->rowCount() <= 1) {
        AGrid->clearRow(0);
        for (const char *name : {"DBNumberEditEh1", "DBNumberEditEh4", "DBNumberEditEh2"})
            setNumber(QString::fromLatin1(name), 0);
        // Set to 0 directly and not through autoPay, which would take off the allowance: with 20
        // still in that box it would propose -20.
        if (autoPayment())
            setNumber(QStringLiteral("DBNumberEditEh3"), 0);
    } else {
        // A negative index, meaning no current row, becomes row 0.
        AGrid->deleteRow(qMax(0, AGrid->currentLine()));
        refreshLineTotals();
    }
    AGrid->setFocus();
}

bool StatementForm::SelectLines()
{
    if (!inEntry())
        return false;
    // A pending box or cell edit is finished first.
    AGrid->finishEditing();
    Edit4->setFocus();
    const QString partner = DBEditEh1->Hint().trimmed();
    // The picker is asked for the documents of one partner, so it is not opened without a number.
    if (partner.isEmpty()) {
        ui::msgError(statementFormWords(m_side).noPartner, this);
        DBEditEh1->setFocus();
        return false;
    }
    // The picker lives on the stack and exec() returns only when it is closed, so the lambda
    // cannot outlive the form it points to. Lines are added by addPickedLines while the dialog is
    // still open.
    StatementPicker picker(m_side, this, &database());
    picker.PartnerNo = partner;
    picker.PartnerName = DBEditEh1->text();
    picker.setApply([this](const documents::SourcePick &pick) { return addPickedLines(pick); });
    picker.exec();
    // Also runs when nothing was picked, so an allowance changed since the last line change
    // reaches the proposed amount.
    autoPay();
    return false;  // the totals are the lines' own, set as they came
}

bool StatementForm::addPickedLines(const documents::SourcePick &pick)
{
    const bool pay = m_side == Side::Payable;
    const QString docNo = documents::sourceValue(pick, pay ? "StockinNo" : "SalesNo").toString().trimmed();
    // The blank rows at the end go first, so the new lines follow the used ones without a gap; the
    // usual number of blank rows is made up again at the end.
    AGrid->removeTrailingRows(column(LineRole::Item));
    // The last row is now either a used line or the one blank row that is left. Only after a used
    // line is a new row needed.
    int target = AGrid->rowCount() - 1;
    if (!AGrid->text(target, column(LineRole::Item)).trimmed().isEmpty())
        target = AGrid->appendRow();
    const QStringList itemFields{QStringLiteral("ItemNo"),      QStringLiteral("ItemName"),    QStringLiteral("ItemSpec"),
                                 QStringLiteral("ItemColor"),   QStringLiteral("ItemLogo"),    QStringLiteral("ItemMaterial"),
                                 QStringLiteral("ItemDefine1"), QStringLiteral("ItemDefine2"), QStringLiteral("ItemUnit")};
    const QString quantityField = pay ? QStringLiteral("ItemQuantity") : QStringLiteral("SalesQuantity");
    const QString amountField = pay ? QStringLiteral("ItemPrice") : QStringLiteral("SalesPrice");
    const QString okField = pay ? QStringLiteral("APQuantity") : QStringLiteral("ARQuantity");
    const bool included = pay ? login().StockinTax : login().SalesStockinTax;
    for (int i = 0; i < pick.lines.size(); ++i) {
        const int estItm = pick.line(i, QStringLiteral("AppEstItm")).toInt();
        // A source line is already there when both the document number and the line number agree.
        // The test for an empty cell is needed because toInt makes 0 of it, which would pass for a
        // line numbered 0.
        bool onStatement = false;
        for (int r = 0; r < AGrid->rowCount() && !onStatement; ++r)
            onStatement = AGrid->text(r, column(LineRole::SourceNo)) == docNo &&
                          AGrid->text(r, column(LineRole::SourceLine)).trimmed().toInt() == estItm &&
                          !AGrid->text(r, column(LineRole::SourceLine)).trimmed().isEmpty();
        if (onStatement) {
            ui::msgWarning(QStringLiteral("单号为【%1】，项次为【%2】的单据已存在单据明细中，选择将被忽略。").arg(docNo).arg(estItm),
                           this);
            // target stays where it is, so the next line that is taken fills the same row.
            continue;
        }
        const double quantity = pickNumber(pick, i, quantityField);
        const double ok = pickNumber(pick, i, okField);
        const double price = pickNumber(pick, i, QStringLiteral("ItemUnitPrice"));
        const double discount = pickNumber(pick, i, QStringLiteral("Discount"));
        const double rate = pickNumber(pick, i, QStringLiteral("Rate"));
        // Proposes what is still open: of 100 with 30 already reconciled, 70 go on this statement,
        // and tax and amount are worked out for those 70.
        const std::optional<LineAmounts> a =
            tryLineTaxAndAmount(quantity - ok, price, discount, rate, included, login().PriceDecimals);
        // The item fields stand side by side in the grid in the order of itemFields, so the first
        // goes to the item column and the ninth, the unit, eight columns further on.
        for (int c = 0; c < itemFields.size(); ++c)
            AGrid->setText(target, column(LineRole::Item) + c, pick.line(i, itemFields[c]).toString());
        AGrid->setNumber(target, column(LineRole::SourceQuantity), quantity);
        AGrid->setNumber(target, column(LineRole::UnitPrice), price);
        AGrid->setNumber(target, column(LineRole::Discount), discount);
        AGrid->setNumber(target, column(LineRole::TaxRate), rate);
        // Tax and amount of the whole source line, as the document has them; this statement's
        // share goes into the tax and amount columns further down.
        AGrid->setNumber(target, column(LineRole::SourceTax), pickNumber(pick, i, QStringLiteral("TaxPrice")));
        AGrid->setNumber(target, column(LineRole::SourceAmount), pickNumber(pick, i, amountField));
        AGrid->setText(target, column(LineRole::SourceNo), docNo);
        AGrid->setText(target, column(LineRole::SourceLine), QString::number(estItm));
        if (!pay)
            AGrid->setText(target, column(LineRole::CustomerOrder), pick.line(i, QStringLiteral("CustomerOrderNo")).toString());
        AGrid->setNumber(target, okColumn(), ok);
        AGrid->setNumber(target, quantityColumn(), quantity - ok);
        // Amounts beyond the range of money stay empty: the save refuses the line.
        if (a) {
            AGrid->setNumber(target, taxColumn(), a->tax.toDouble());
            AGrid->setNumber(target, amountColumn(), a->amount.toDouble());
        } else {
            AGrid->setText(target, taxColumn(), QString());
            AGrid->setText(target, amountColumn(), QString());
        }
        // Makes the next target ahead of time, so one blank row is left over after the last line;
        // the trim after the loop takes it away before the totals are summed.
        target = AGrid->appendRow();
    }
    AGrid->removeTrailingRows(column(LineRole::Item));
    refreshLineTotals();
    AGrid->ensureRows(settings().defaultRowCount());
    return true;
}

// ---------------------------------------------------------------- payment panel

void StatementForm::SpeedButton1Click()
{
    // The same sum as in autoPay, but on the user's demand and so whatever the automatic payment
    // setting says.
    setNumber(QStringLiteral("DBNumberEditEh3"),
              number(QStringLiteral("DBNumberEditEh2")) - number(QStringLiteral("DBNumberEditEh5")));
    // The receivable tick waits for editingFinished, which setting the text does not fire, so it
    // has to be set here; the payable tick has already followed the text.
    if (m_side == Side::Receivable)
        CheckBox1->setChecked(std::fabs(number(QStringLiteral("DBNumberEditEh3"))) > kStatementEps);
}

void StatementForm::SpeedButton2Click() { documents::cutFraction(*this, QStringLiteral("DBNumberEditEh2"), DBNumberEditEh5); }

// ---------------------------------------------------------------- saving

bool StatementForm::checkHeader(bool andNew)
{
    // Stops at the first failure and shows that one message: partner, then person and department
    // in the order of the command, then account and amount. Nothing is written here, so a refusal
    // leaves the entry as it was.
    const StatementFormWords &w = statementFormWords(m_side);
    db::Database &d = database();
    const bool pay = m_side == Side::Payable;
    const QString partner = DBEditEh1->Hint().trimmed();
    // The partner is looked up again, although the box has checked it before, because it may have
    // been switched off since it was chosen.
    if (partner.isEmpty() ||
        !documents::isActivePartner(d, partner, pay ? documents::supplierKindCondition()
                                                    : documents::customerKindCondition()))
        return refuse(w.partnerRefused, DBEditEh1, true);
    // Both checks are lambdas so that their order can change while each message is written once.
    auto deptCheck = [&] {
        return !DBEditEh4->Hint().trimmed().isEmpty() ||
               refuse(QStringLiteral("部门资料录入不可为空，请您重新录入！"), DBEditEh4, true);
    };
    auto personCheck = [&] {
        return documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()) ||
               refuse(QStringLiteral("经办人资料录入有误或当前经办人已离职。"), DBEditEh2, true);
    };
    // The purchase statement's 保存 asks for the department before the person.
    const bool deptFirst = pay && !andNew;
    // && ends at the first check that fails, so one message appears and not two. Only the payable
    // 保存 takes the department first; the payable 保存新增 and both receivable commands take the person
    // first.
    if (deptFirst ? !(deptCheck() && personCheck()) : !(personCheck() && deptCheck()))
        return false;
    // Without the tick neither account nor amount is checked, and prepareSave writes 0 as the
    // amount paid.
    if (CheckBox1->isChecked()) {
        if (Combobox3->currentText().trimmed().isEmpty())
            return refuse(w.accountEmpty, Combobox3);
        const std::optional<Money> amount = readMoney(QStringLiteral("DBNumberEditEh3"));
        if (!amount)
            return false;
        if (*amount == Money())
            return refuse(w.amountZero, DBNumberEditEh3);
        // The totals as shown, compared exactly.
        const std::optional<Money> total = Money::fromDouble(number(QStringLiteral("DBNumberEditEh2")));
        const std::optional<Money> free = Money::fromDouble(number(QStringLiteral("DBNumberEditEh5")));
        // A total or an allowance that does not fit into Money counts as too big from the start.
        // The || below then never reaches the subtraction, which would read an empty optional.
        bool tooBig = !total || !free;
        // With a total of 1000 and an allowance of 20, 980 passes, 981 is too big and -5 is below
        // zero. On a statement of returns with -300 and no allowance, -300 passes.
        bool belowZero = false;
        try {
            tooBig = tooBig || *amount > *total - *free;
            // A statement that is owed is never paid back: only one of
            // returns (below zero) takes a negative amount.
            belowZero = !tooBig && *amount < Money() && *total - *free >= Money();
        } catch (const MoneyOutOfRange &) {
            // The difference itself can leave the range of money and throw; that is refused with
            // the same message and does not leave this method as an exception.
            tooBig = true;
        }
        if (belowZero)
            return refuse(posting::belowZeroText(w.amountCaption), DBNumberEditEh3, true);
        if (tooBig)
            return refuse(w.amountTooBig, DBNumberEditEh3, true);
    }
    return true;
}

// Reads the grid into lines for the save. One cell that cannot be read ends the whole reading
// without a result, so prepareSave gives up and no statement is stored with part of its lines.
std::optional<QList<StatementLine>> StatementForm::readLines()
{
    const bool pay = m_side == Side::Payable;
    QList<StatementLine> lines;
    // At least one row is read, even from an empty grid. A row without an item is not left out
    // here but goes on to saveStatement as a line with an empty item number.
    const int n = qMax(1, AGrid->rowCount());
    for (int r = 0; r < n; ++r) {
        StatementLine l;
        l.itemNo = AGrid->text(r, column(LineRole::Item)).trimmed();
        l.unit = AGrid->text(r, column(LineRole::Unit));
        std::optional<int> itm;
        // Each pair names a column and the member filled through the pointer. The || stops at the
        // first group that fails, so the groups after it are not read.
        if (!readLineNumbers(r, {{column(LineRole::SourceQuantity), &l.sourceQuantity},
                                 {column(LineRole::UnitPrice), &l.unitPrice},
                                 {column(LineRole::Discount), &l.discount},
                                 {column(LineRole::TaxRate), &l.rate},
                                 {okColumn(), &l.okQuantity},
                                 {quantityColumn(), &l.quantity}}) ||
            !readLineMoney(r, {{column(LineRole::SourceTax), &l.sourceTax},
                               {column(LineRole::SourceAmount), &l.sourceAmount},
                               {taxColumn(), &l.tax},
                               {amountColumn(), &l.amount}}) ||
            !readLineIds(r, {{column(LineRole::SourceLine), &itm}}))
            return std::nullopt;
        l.sourceNo = AGrid->text(r, column(LineRole::SourceNo)).trimmed();
        // A line without a source line number goes on with 0.
        l.sourceItm = itm.value_or(0);
        // The payable grid has no customer order column.
        if (!pay)
            l.customerOrderNo = AGrid->text(r, column(LineRole::CustomerOrder));
        l.note = SqlText(AGrid->text(r, noteColumn()));
        lines << l;
    }
    return lines;
}

documents::DocumentForm::SaveWrite StatementForm::prepareSave(bool isNew)
{
    // Everything that can fail in the boxes and cells is done before the write is handed out; each
    // failure returns an empty SaveWrite in its place.
    if (!checkHeader(savingAndNew()))
        return {};
    // Comes before readLines, or the blank rows that fill up the grid would be read as lines
    // without an item.
    AGrid->removeTrailingRows(column(LineRole::Item));
    const std::optional<QList<StatementLine>> lines = readLines();
    if (!lines)
        return {};
    const QString shownNo = Edit1->text().trimmed();
    StatementHeader h;
    // A new statement goes out without a number, even if the box shows one; only a change names
    // the statement it belongs to.
    h.number = isNew ? QString() : shownNo;
    h.date = DateTimePicker1->date();
    h.customerNo = DBEditEh1->Hint().trimmed();
    h.address = SqlText(edt_Address->text());
    h.contact = SqlText(edt_Contact->text());
    h.phone = SqlText(edt_Phone->text());
    h.fax = SqlText(edt_Fax->text());
    h.person = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    h.invoiceType = SqlText(Combobox1->currentText());
    h.invoiceNo = SqlText(Edit2->text());
    h.otherNo = SqlText(Edit3->text());
    h.paymentType = SqlText(Combobox2->currentText());
    h.paymentName = SqlText(Combobox3->currentText());
    // Without the tick the box is not read at all, so whatever stands in it can neither be stored
    // nor stop the save.
    const std::optional<Money> paymentPrice =
        CheckBox1->isChecked() ? readMoney(QStringLiteral("DBNumberEditEh3")) : std::optional<Money>(Money());
    if (!paymentPrice)
        return {};
    const std::optional<Money> freePrice = readMoney(QStringLiteral("DBNumberEditEh5"));
    if (!freePrice)
        return {};
    h.paymentPrice = *paymentPrice;
    h.freePrice = *freePrice;
    h.endDate = edt_EndDate->date();
    h.note = SqlText(Edit4->text());

    // Copied now, so the write gets the flag that belongs to the statement the user has in front
    // of him.
    const QString seen = LoadedEditFlag;
    // The function holds copies of the side, header, lines and flag and does not capture the form,
    // so it reads no editor when it runs. The login options are the exception: they are read at
    // the time of the write.
    return [side = m_side, h, lines = *lines, seen](db::Database &db) {
        return saveStatement(db, side, h, lines, seen, StatementOptions::fromLogin(login()));
    };
}

void StatementForm::reloadAfterSaveConflict(const QString &number)
{
    // The purchase statement keeps the entry with what was typed (取消
    // shows the stored one); the sales statement shows the stored one at
    // once.
    if (m_side == Side::Receivable)
        showStored(number);
}

bool StatementForm::refuseCancelAudit(const QString &no)
{
    const StatementFormWords &w = statementFormWords(m_side);
    // Told before the question; the cancel-audit reads it again on the locked row.
    const QVariant settled = database().scalar(
        QStringLiteral("Select %1 From %2 Where %3 = :A1").arg(w.itemOk, w.itemTable, w.itemNo),
        {{QStringLiteral("A1"), no}});
    // No value, a null and a sum as good as 0 all count as not settled; with 250 already settled
    // the cancel-audit is refused. A negative sum is refused too, as the absolute value is tested.
    if (settled.isValid() && !settled.isNull() && std::fabs(settled.toDouble()) > kStatementEps) {
        ui::msgWarning(w.settledRefused, this);
        return true;
    }
    // Without a settlement the base's own reasons for a refusal still decide.
    return DocumentForm::refuseCancelAudit(no);
}

void StatementForm::installStatementPicker(ui::ScreenRegistry &screens, const QString &formName)
{
    documents::DocumentForm::installSourcePicker(screens, formName, [](documents::DocumentForm &form) {
        // The picker is handed a plain DocumentForm. For a form of another class qobject_cast
        // gives null, and the && then returns false without calling SelectLines.
        auto *statement = qobject_cast<StatementForm *>(&form);
        return statement && statement->SelectLines();
    });
}

}  // namespace kelvo::finance

#include "moc_statementform.cpp"
