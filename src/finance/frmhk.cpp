/*
 * Edits one repayment of employee advances. AGrid holds the advances being repaid and AGrid2 the
 * expense lines, which are saved only in claim mode. fillAdvances, handed to the wiring of the
 * employee lookup, proposes everything that person still owes, while LoadDocument fills both grids
 * from stored lines. The repaid column is summed into the header amount, and in claim mode
 * checkBeforeSave demands that the expenses add up to the same figure. prepareSave checks, copies
 * the screen into plain values and returns the function that writes them; ownSaveRefusal sorts the
 * failures.
 */
#include "finance/frmhk.h"
#include "core/docwords.h"
#include "finance/registerfinance.h"

#include "db/sql.h"
#include "core/advancedocs.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "core/documentservice.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "documents/partnerdocument.h"
#include "finance/formparts.h"
#include "finance/toolbarseparators.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/userdefineclass.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kelvo::finance {

using documents::FieldKind;
using documents::NumberFormat;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;

namespace {


// A read-only total under a grid: its caption and the box.
QLineEdit *totalBox(QWidget *parent, const QString &name, const QString &caption, QVBoxLayout *into)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    // Takes up the free width, so that caption and box sit at the right edge under the grid.
    row->addStretch(1);
    auto *label = new QLabel(caption, parent);
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFixedWidth(160);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box);
    into->addLayout(row);
    return box;
}

}  // namespace

// The result is an argument of the base constructor, so this runs before any member of TFrmHK
// exists and must not use one. The object names given here are looked up again in the constructor
// and repeated in numberField, dateField and the focus fields below; a renamed field has to be
// changed in all those places.
documents::DocumentFormConfig TFrmHK::formConfig()
{
    documents::DocumentFormConfig c;
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("还款日期"), FieldKind::Date, QStringLiteral("HKDate")),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("还款单号"), FieldKind::FixedText, QStringLiteral("HKNo")),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("还款员工"), FieldKind::Lookup, QStringLiteral("HKPersonName"),
                 QStringLiteral("HKPerson"), QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("部    门"), FieldKind::Lookup, QStringLiteral("HKDeptName"),
                 QStringLiteral("HKDept"), QStringLiteral("edt_HKState")),
        fieldRow(QStringLiteral("edt_HKState"), QStringLiteral("还款方式"), FieldKind::Combo, QStringLiteral("HKState"), {},
                 QStringLiteral("edt_HKAccountName")),
        comboRow(QStringLiteral("edt_HKAccountName"), QStringLiteral("银行帐号"), QStringLiteral("HKAccountName"),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("edt_HKOtherNo")),
        numberRow(QStringLiteral("edt_HKPrice"), QStringLiteral("还款金额"), FieldKind::ReadOnlyNumber,
                  QStringLiteral("HKPrice"), {}, NumberFormat::Price),
        fieldRow(QStringLiteral("edt_HKOtherNo"), QStringLiteral("相关号码"), FieldKind::Text, QStringLiteral("HKOtherNo"),
                 {}, QStringLiteral("edt_HKSummary")),
        fieldRow(QStringLiteral("edt_HKSummary"), QStringLiteral("摘    要"), FieldKind::Text, QStringLiteral("HKSummary"),
                 {}, QStringLiteral("edt_HKMasterNote")),
        fieldRow(QStringLiteral("edt_HKMasterNote"), QStringLiteral("备注信息"), FieldKind::Text,
                 QStringLiteral("HKMasterNote")),
    };
    // Applies to whichever field is last, here the note. A field appended after it would take over
    // the double width.
    c.header.last().span = 2;
    c.headerColumns = 3;
    c.bottom = {fieldRow(QStringLiteral("edt_HKWorkPerson"), QStringLiteral("制单人"), FieldKind::FixedText,
                         QStringLiteral("HKWorkPersonName"), QStringLiteral("HKWorkPerson"))};
    c.bottomColumns = 4;
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.workUserField = QStringLiteral("edt_HKWorkPerson");
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("edt_HKMasterNote");
    c.addText = QStringLiteral("单据新增");
    c.editText = QStringLiteral("单据修改");
    c.editRefusals.clear();
    c.hasSelect = false;
    c.cancelShowsChanged = true;
    c.printAfterSave = false;
    return c;
}

TFrmHK::TFrmHK(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmHK")), formConfig(), parent, db)
{
    setCommands(repaymentService());
    // The base constructor has already built these widgets from formConfig; the lines here only
    // fetch them by name. The form keeps the pointers for direct use.
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    edt_HKState = combo(QStringLiteral("edt_HKState"));
    edt_HKAccountName = combo(QStringLiteral("edt_HKAccountName"));
    edt_HKPrice = lineEdit(QStringLiteral("edt_HKPrice"));
    edt_HKOtherNo = lineEdit(QStringLiteral("edt_HKOtherNo"));
    edt_HKSummary = lineEdit(QStringLiteral("edt_HKSummary"));
    edt_HKMasterNote = lineEdit(QStringLiteral("edt_HKMasterNote"));
    edt_HKWorkPerson = lineEdit(QStringLiteral("edt_HKWorkPerson"));
    edt_HKMasterNote->installEventFilter(this);

    // No printing, audit, 选单, settings dialog or quick add.
    for (QAction *a : {PrintButton, CheckButton, CancelCheckButton, SelectButton, SetButton})
        a->setVisible(false);
    hideQuickAdd(*this);

    tidyToolbarSeparators(BarManager);
    // Has to come before the connections below, because fillAdvances and edt_HKStateChange both
    // work on the grids and total boxes created here.
    setUpGrids();

    db::Database &d = database();
    documents::wirePersonAndDept(this, m_picks, d, DBEditEh1, DBEditEh2, edt_HKState, &m_personDept,
                                 [this] { fillAdvances(); });
    // The signal comes only when the index really changes. ClearDocument and presetNewDocument
    // therefore call edt_HKStateChange themselves as well.
    connect(edt_HKState, &QComboBox::currentIndexChanged, this, [this] { edt_HKStateChange(); });
    // 修改 keeps the employee: the department takes the focus.
    connect(EditButton, &QAction::triggered, this, [this] {
        if (inEntry())
            DBEditEh2->setFocus();
    });
}

// ---------------------------------------------------------------- grids

void TFrmHK::setUpGrids()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const int dec = login().PriceDecimals;

    AGrid = new ui::LineGrid(this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    // Cells are addressed by position through the Col constants, so the order of these entries
    // must agree with them. Only the last column, the repaid amount, is opened for typing; the
    // others show the advance as stored.
    AGrid->setColumns({
        {QStringLiteral("JKNo"), QStringLiteral("借支单号"), LineColumnType::Text, 0, false, 120},
        {QStringLiteral("JZDate"), QStringLiteral("借支日期"), LineColumnType::Text, 0, false, 90},
        {QStringLiteral("JZYT"), QStringLiteral("用    途"), LineColumnType::Text, 0, false, 180},
        {QStringLiteral("JZDueDate"), QStringLiteral("预还日期"), LineColumnType::Text, 0, false, 90},
        {QStringLiteral("JZPrice"), QStringLiteral("借支金额"), LineColumnType::Number, dec, false, 100},
        {QStringLiteral("JZNoPrice"), QStringLiteral("未还金额"), LineColumnType::Number, dec, false, 100},
        {QStringLiteral("HKDetailPrice"), QStringLiteral("本次还款"), LineColumnType::Number, dec, true, 100},
    });
    AGrid2 = new ui::LineGrid(this);
    AGrid2->setObjectName(QStringLiteral("AGrid2"));
    // The order must again match the Col constants. The two List columns get their choices in
    // resetExpenses, not here.
    AGrid2->setColumns({
        {QStringLiteral("MoneyType"), QStringLiteral("费用类型"), LineColumnType::List, 0, true, 140},
        {QStringLiteral("HKDetailPrice1"), QStringLiteral("金额"), LineColumnType::Number, dec, true, 100},
        {QStringLiteral("HKInvoiceType"), QStringLiteral("发票类型"), LineColumnType::List, 0, true, 110},
        {QStringLiteral("HKInvoiceNo"), QStringLiteral("发票号码"), LineColumnType::Text, 0, true, 130},
        {QStringLiteral("HKDetailNote"), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 200},
    });
    for (ui::LineGrid *g : {AGrid, AGrid2}) {
        // One row is a provisional minimum; resetAdvances and resetExpenses replace it with the
        // configured counts.
        g->setMinimumRows(1);
        g->clearRows();
    }

    // The two grids, each with its total under it, take the place the
    // frame leaves between header and bottom.
    auto *split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("GridSplitter"));
    auto block = [&](ui::LineGrid *grid, const QString &totalName, const QString &caption) {
        auto *w = new QWidget(split);
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        // The grid was created as a child of the form. From here on its pane is the parent and
        // deletes it.
        grid->setParent(w);
        v->addWidget(grid, 1);
        QLineEdit *total = totalBox(w, totalName, caption, v);
        split->addWidget(w);
        return total;
    };
    DBNumberEditEh1 = block(AGrid, QStringLiteral("DBNumberEditEh1"), QStringLiteral("合   计"));
    DBNumberEditEh2 = block(AGrid2, QStringLiteral("DBNumberEditEh2"), QStringLiteral("合    计"));
    fillFrameGap(this, split);

    // Typed repayments must be numbers; the totals follow them.
    AGrid->setCellCheck(ColRepaid, [](int, int, const QString &typed, const QString &) {
        // Only text that parses as a number is kept. The sign and the limit of the open amount are
        // not tested while typing but in checkBeforeSave, when the whole grid is known.
        return ui::LineGrid::parseNumber(typed) ? ui::LineGrid::EditResult::Accept : ui::LineGrid::EditResult::Revert;
    });
    AGrid2->setCellCheck(ColAmount, [](int, int, const QString &typed, const QString &) {
        return ui::LineGrid::parseNumber(typed) ? ui::LineGrid::EditResult::Accept : ui::LineGrid::EditResult::Revert;
    });
    // Only the repaid column feeds the total, so a commit in another column is ignored.
    connect(AGrid, &ui::LineGrid::cellCommitted, this, [this](int, int col) {
        if (col == ColRepaid)
            refreshAdvanceTotal();
    });
    connect(AGrid2, &ui::LineGrid::cellCommitted, this, [this](int, int col) {
        if (col == ColAmount)
            refreshExpenseTotal();
    });
    connect(AGrid2, &ui::LineGrid::cellLeft, this, [this](int, int col, int, int) {
        if (col == ColAmount && inEntry())
            refreshExpenseTotal();
    });

    auto menu = [this](ui::LineGrid *grid, const QString &name) {
        auto *m = new QMenu(grid);
        m->setObjectName(name);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // A scroll area reports this position relative to its viewport, so it is the viewport that
        // must map it to the screen; mapping through the grid would shift the menu by the header.
        connect(grid, &QWidget::customContextMenuRequested, this,
                [m, grid](const QPoint &at) { m->exec(grid->viewport()->mapToGlobal(at)); });
        return m;
    };
    auto item = [this](QMenu *m, QWidget *grid, const QString &name, const QString &caption, const QKeySequence &key,
                       void (TFrmHK::*slot)()) {
        QAction *a = m->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(key);
        // Limits the key to the grid. With the default window-wide context, Ctrl+D would ask to
        // delete an advance even while the focus is in a header field.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid->addAction(a);  // the key works while the grid has the focus
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    PopupMenu1 = menu(AGrid, QStringLiteral("PopupMenu1"));
    MenuItem3 = item(PopupMenu1, AGrid, QStringLiteral("MenuItem3"), QStringLiteral("删除一行"),
                     QKeySequence(Qt::CTRL | Qt::Key_D), &TFrmHK::MenuItem3Click);
    PopupMenu2 = menu(AGrid2, QStringLiteral("PopupMenu2"));
    DetailAddButton = item(PopupMenu2, AGrid2, QStringLiteral("DetailAddButton"), QStringLiteral("新增一行"),
                           QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), &TFrmHK::DetailAddButtonClick);
    DetailEditButton = item(PopupMenu2, AGrid2, QStringLiteral("DetailEditButton"), QStringLiteral("插入一行"),
                            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), &TFrmHK::DetailEditButtonClick);
    DetailDeleteButton = item(PopupMenu2, AGrid2, QStringLiteral("DetailDeleteButton"), QStringLiteral("删除一行"),
                              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), &TFrmHK::DetailDeleteButtonClick);
}

// The result is never below 1: a setting of 0 or a negative one gives 1, as does a missing
// settings row, and 8 gives 8.
int TFrmHK::rowCountSetting(const QString &column) const
{
    return settings().hasRow() ? std::max(1, int(settings().number(column))) : 1;
}

void TFrmHK::resetAdvances()
{
    AGrid->setMinimumRows(rowCountSetting(QStringLiteral("DefaultRowCount1")));
    AGrid->clearRows();
}

// Reads both choice lists from the database on every call, so a type added in the meantime is
// offered after the next reset. It is used for a cleared document and also whenever the mode is
// found to be cash.
void TFrmHK::resetExpenses()
{
    db::Database &d = database();
    AGrid2->setFixedList(ColType, db::column(d, QStringLiteral("Select OtherPaymentType From OtherPaymentTypeTable "
                                                               "Order by OtherPaymentType")));
    AGrid2->setFixedList(
        ColInvoiceType, db::column(d, QStringLiteral("Select InvoiceType From InvoiceTypeTable Order by InvoiceType")));
    AGrid2->setMinimumRows(rowCountSetting(QStringLiteral("DefaultRowCount2")));
    AGrid2->clearRows();
}

// Compares the shown text, so everything other than the claim wording, including no selection at
// all, is treated as cash.
bool TFrmHK::claimMode() const { return edt_HKState->currentText() == repaymentClaim(); }

// Brings the expense grid in line with the payment mode and the lock state. Besides the combo's
// signal, ClearDocument, presetNewDocument and LockEditors call it. In cash mode each call empties
// the grid, so switching to cash and back to claim does not bring the lines back.
void TFrmHK::edt_HKStateChange()
{
    const bool claim = claimMode();
    if (!claim) {
        // Cash: whatever stood in the expense grid goes.
        resetExpenses();
        refreshExpenseTotal();
    }
    // These three columns need both conditions: a claim that is only viewed and a cash repayment
    // in entry both leave them closed. Invoice number and note depend on the lock alone and are
    // handled in LockEditors.
    const bool entry = inEntry();
    for (int col : {int(ColType), int(ColAmount), int(ColInvoiceType)})
        AGrid2->setColumnEditable(col, entry && claim);
}

// Sums the repaid column, counting an empty cell as 0: 300, an empty cell and 120.5 give 420.5.
// Since the header amount is read-only, this is how a change in the grid gets there.
void TFrmHK::refreshAdvanceTotal()
{
    double total = 0;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        total += AGrid->number(r, ColRepaid).value_or(0);
    const int dec = login().PriceDecimals;
    DBNumberEditEh1->setText(FormatNumber(RoundTo(total, dec), dec));
    setNumber(QStringLiteral("edt_HKPrice"), total);
}

// Unlike refreshAdvanceTotal this leaves the header amount alone. The two sums may differ during
// entry and are compared only in checkBeforeSave.
void TFrmHK::refreshExpenseTotal()
{
    double total = 0;
    for (int r = 0; r < AGrid2->rowCount(); ++r)
        total += AGrid2->number(r, ColAmount).value_or(0);
    const int dec = login().PriceDecimals;
    DBNumberEditEh2->setText(FormatNumber(RoundTo(total, dec), dec));
}

void TFrmHK::fillAdvances()
{
    // Done before the query, so the previous employee's advances disappear even when the new one
    // has none.
    resetAdvances();
    const QString person = DBEditEh1->Hint().trimmed();
    // Only advances with something left are read. For one of 1000 with 400 already settled, the
    // last column yields 600.
    QList<QVariantList> rows;
    for (const QSqlRecord &q :
         db::rows(database(),
                  QStringLiteral("Select JZNo, JZDate, JZYT, JZDueDate, JZPrice, JZPrice - JZOkPrice "
                                 "From JZTable Where JZPrice > JZOkPrice And JZPerson = :A1 Order by JZNo"),
                  {{QStringLiteral("A1"), person}}))
        rows << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)};
    if (!rows.isEmpty()) {
        AGrid->ensureRows(int(rows.size()));
        AGrid->fillQuietly([&] {
            for (int i = 0; i < rows.size(); ++i) {
                const QVariantList &r = rows[i];
                AGrid->setText(i, ColAdvanceNo, r[0].toString().trimmed());
                AGrid->setText(i, ColAdvanceDate, storedDateText(r[1]));
                AGrid->setText(i, ColPurpose, r[2].toString());
                AGrid->setText(i, ColDueDate, storedDateText(r[3]));
                AGrid->setNumber(i, ColAdvanceAmount, r[4].toDouble());
                AGrid->setNumber(i, ColOpen, r[5].toDouble());
                // Proposes full repayment by copying the open amount, 600 in that case; the user
                // lowers it for a partial one.
                AGrid->setNumber(i, ColRepaid, r[5].toDouble());
            }
        });
    }
    // Runs without any rows as well, so that the header amount does not keep the previous
    // employee's sum.
    refreshAdvanceTotal();
}

void TFrmHK::MenuItem3Click()
{
    // The entry test stands first, so outside entry no question appears.
    if (!inEntry() || !ui::msgQuestion(QStringLiteral("确定要删除当前明细吗？"), this))
        return;
    // With no current line the index may be negative; the first row is then the one deleted.
    AGrid->deleteRow(qMax(0, AGrid->currentLine()));
    refreshAdvanceTotal();
    AGrid->setFocus();
    // After the last row is deleted the index can lie past the end: 2 with two rows left becomes
    // 1. The outer qMax keeps it at 0 should no row remain.
    AGrid->moveToCell(qMax(0, qMin(AGrid->currentLine(), AGrid->rowCount() - 1)), ColAdvanceNo);
}

void TFrmHK::DetailAddButtonClick()
{
    if (!inEntry())
        return;
    // The total is not refreshed here, as a new line has no amount yet; it follows once an amount
    // is committed.
    const int row = AGrid2->appendRow();
    AGrid2->setFocus();
    AGrid2->moveToCell(row, ColType);
}

void TFrmHK::DetailEditButtonClick()
{
    if (!inEntry())
        return;
    // The new line takes the current line's index and the old one moves down, so the same index
    // serves for placing the cursor on the new line.
    const int row = qMax(0, AGrid2->currentLine());
    AGrid2->insertRowBefore(row);
    AGrid2->setFocus();
    AGrid2->moveToCell(row, ColType);
}

void TFrmHK::DetailDeleteButtonClick()
{
    if (!inEntry() || !ui::msgQuestion(QStringLiteral("确定要删除当前明细吗？"), this))
        return;
    AGrid2->deleteRow(qMax(0, AGrid2->currentLine()));
    // Only the expense total changes. The header amount comes from the advances, so after this
    // deletion the user may have to adjust one side before saving.
    refreshExpenseTotal();
    AGrid2->setFocus();
    AGrid2->moveToCell(qMax(0, qMin(AGrid2->currentLine(), AGrid2->rowCount() - 1)), ColType);
}

// ---------------------------------------------------------------- document

void TFrmHK::ClearDocument()
{
    {
        // Emptying and refilling the combo moves its index, since the first item added becomes
        // current. Unblocked, that would run edt_HKStateChange in the middle of the clearing.
        const QSignalBlocker block(edt_HKState);
        edt_HKState->clear();
        edt_HKState->addItems({repaymentCash(), repaymentClaim()});
    }
    DocumentForm::ClearDocument();
    const int dec = login().PriceDecimals;
    DBNumberEditEh1->setText(FormatNumber(0, dec));
    DBNumberEditEh2->setText(FormatNumber(0, dec));
    resetAdvances();
    resetExpenses();
    {
        // The signal is held back here and edt_HKStateChange called directly below. That way it
        // runs once for this selection, even if claim was already the current entry and no signal
        // would come.
        const QSignalBlocker block(edt_HKState);
        edt_HKState->setCurrentIndex(edt_HKState->findText(repaymentClaim()));
    }
    edt_HKStateChange();
}

void TFrmHK::LoadDocument()
{
    DocumentForm::LoadDocument();
    const QString no = currentNumber();
    // Without a number there is no stored repayment whose lines could be read.
    if (no.isEmpty())
        return;
    db::Database &d = database();
    // The advances this repayment settles, with their open amount before it.
    QList<QVariantList> rows;
    // This repayment's own share is added back to what is open. With 1000 advanced, 700 settled
    // and 300 of that from this document, 600 is shown as open, and checkBeforeSave lets the 300
    // be raised up to that 600. The inner join leaves out a line whose advance is not in JZTable.
    for (const QSqlRecord &q :
         db::rows(d,
                  QStringLiteral("Select A.JKNo, B.JZDate, B.JZYT, B.JZDueDate, B.JZPrice, "
                                 "(B.JZPrice - B.JZOkPrice + A.HKDetailPrice) AS JZNoPrice, A.HKDetailPrice "
                                 "From HKDetailTable1 A Inner Join JZTable B On A.JKNo = B.JZNo "
                                 "Where A.HKNo = :Y1 Order by A.Itm"),
                  {{QStringLiteral("Y1"), no}}))
        rows << QVariantList{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)};
    AGrid->ensureRows(int(rows.size()));
    AGrid->fillQuietly([&] {
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantList &r = rows[i];
            AGrid->setText(i, ColAdvanceNo, r[0].toString().trimmed());
            AGrid->setText(i, ColAdvanceDate, storedDateText(r[1]));
            AGrid->setText(i, ColPurpose, r[2].toString());
            AGrid->setText(i, ColDueDate, storedDateText(r[3]));
            AGrid->setNumber(i, ColAdvanceAmount, r[4].toDouble());
            AGrid->setNumber(i, ColOpen, r[5].toDouble());
            AGrid->setNumber(i, ColRepaid, r[6].toDouble());
        }
    });
    QList<QVariantList> lines;
    for (const QSqlRecord &e :
         db::rows(d,
                  QStringLiteral("Select MoneyType, HKDetailPrice1, HKInvoiceType, HKInvoiceNo, HKDetailNote "
                                 "From HKDetailTable2 Where HKNo = :Z1 Order by Itm"),
                  {{QStringLiteral("Z1"), no}}))
        lines << QVariantList{e.value(0), e.value(1), e.value(2), e.value(3), e.value(4)};
    AGrid2->ensureRows(int(lines.size()));
    AGrid2->fillQuietly([&] {
        for (int i = 0; i < lines.size(); ++i) {
            const QVariantList &r = lines[i];
            AGrid2->setText(i, ColType, r[0].toString());
            AGrid2->setNumber(i, ColAmount, r[1].toDouble());
            AGrid2->setText(i, ColInvoiceType, r[2].toString());
            AGrid2->setText(i, ColInvoiceNo, r[3].toString());
            AGrid2->setText(i, ColNote, r[4].toString());
        }
    });
    const int dec = login().PriceDecimals;
    // Summed here instead of through refreshAdvanceTotal, because that would also overwrite the
    // header amount; when loading, the stored HKPrice stays as it is.
    double total = 0;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        total += AGrid->number(r, ColRepaid).value_or(0);
    DBNumberEditEh1->setText(FormatNumber(RoundTo(total, dec), dec));
    refreshExpenseTotal();
}

void TFrmHK::presetNewDocument()
{
    const QString state = settings().hasRow() ? settings().text(QStringLiteral("HKState")).trimmed() : QString();
    // A configured mode that is not among the two choices falls back to claim in the next line, as
    // does an empty or missing setting.
    const int i = edt_HKState->findText(state.isEmpty() ? repaymentClaim() : state);
    edt_HKState->setCurrentIndex(i < 0 ? edt_HKState->findText(repaymentClaim()) : i);
    // Called directly because the chosen index may equal the one ClearDocument left, and then no
    // signal comes.
    edt_HKStateChange();
    // An account that is not in the list gives index -1 and leaves the combo without a selection.
    // In cash mode checkBeforeSave then asks for one.
    edt_HKAccountName->setCurrentIndex(edt_HKAccountName->findText(settings().text(QStringLiteral("HKAccountName"))));
}

void TFrmHK::LockEditors(bool lock)
{
    // The base goes first so that the employee lookup, switched off at the end for an existing
    // repayment, has the last word over what the base sets.
    DocumentForm::LockEditors(lock);
    AGrid->setEditMode(!lock);
    AGrid2->setEditMode(!lock);
    AGrid->setColumnEditable(ColRepaid, !lock);
    for (int col : {int(ColInvoiceNo), int(ColNote)})
        AGrid2->setColumnEditable(col, !lock);
    // The remaining expense columns depend on the payment mode too, so they are left to this call,
    // which combines mode and entry state.
    edt_HKStateChange();
    for (QAction *a : {MenuItem3, DetailAddButton, DetailEditButton, DetailDeleteButton})
        a->setEnabled(!lock);
    // A repayment keeps its employee.
    if (!lock && AddMode == 0)
        DBEditEh1->setEnabled(false);
}

void TFrmHK::showEvent(QShowEvent *e)
{
    DocumentForm::showEvent(e);
    // A window can be shown more than once. Without the flag, each further show would replace
    // widths the user has changed since with the stored ones.
    if (!m_widthsLoaded) {
        m_widthsLoaded = true;
        ui::LoadFormBoundsAndGrids(this, AGrid, AGrid2);
        AGrid->hideZeroWidthColumns();
        AGrid2->hideZeroWidthColumns();
    }
}

void TFrmHK::closeEvent(QCloseEvent *e)
{
    DocumentForm::closeEvent(e);
    // A refused close leaves the form open, so the layout is stored only once the base has
    // accepted the event.
    if (e->isAccepted())
        ui::SaveFormBoundsAndGrids(this, AGrid, AGrid2);
}

bool TFrmHK::eventFilter(QObject *o, QEvent *e)
{
    // Enter in the note goes on to the first advance.
    if (o == edt_HKMasterNote && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AGrid->setFocus();
            AGrid->moveToCell(0, ColAdvanceNo);
            return true;
        }
    }
    return DocumentForm::eventFilter(o, e);
}

// ---------------------------------------------------------------- saving

void TFrmHK::refuseInExpenses(const QString &message, int row, int col)
{
    // The message comes first and the cell is selected after it is dismissed, so the user lands on
    // the faulty entry. Nothing is returned; the caller has to abort the save itself.
    ui::msgWarning(message, this);
    AGrid2->setFocus();
    AGrid2->moveToCell(row, col);
}

// Goes from the header amount to the advances and then, for a claim, to the expenses, and stops at
// the first failure after telling the user. It also changes the grids by dropping trailing empty
// rows, which prepareSave relies on when it turns every remaining row into a line.
bool TFrmHK::checkBeforeSave()
{
    const int dec = login().PriceDecimals;
    // Rounded to the shown decimals before the test, so with two decimals an amount of 0.004
    // counts as zero and is refused. An amount Money cannot hold counts as zero too.
    const double amount = RoundTo(number(QStringLiteral("edt_HKPrice")), dec);
    if (Money::fromDouble(amount).value_or(Money()) <= Money())
        return refuse(QStringLiteral("还款金额不可小于或等于零。"), nullptr);
    // fillAdvances and LoadDocument fill from the top, so an empty first row means there is no
    // advance at all.
    if (AGrid->text(0, ColAdvanceNo).trimmed().isEmpty())
        return refuse(QStringLiteral("没有相应的借支记录。"), nullptr);
    if (!claimMode() && edt_HKAccountName->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("当采用现金还款时必需指定还款帐号。"), edt_HKAccountName);
    // The configured row count can leave blank rows at the bottom. Left in place, they would
    // become repayment lines without an advance number.
    AGrid->removeTrailingRows(ColAdvanceNo);
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        // As shown, compared exactly: all that is open may be repaid.
        const Money repaid = Money::fromDouble(RoundTo(AGrid->number(r, ColRepaid).value_or(0), dec)).value_or(Money());
        // Zero passes on a single line, for an advance that is not repaid this time; the test of
        // the header amount above requires a positive sum.
        if (repaid < Money()) {
            refuseAt(negativeRepaymentText(), r, ColRepaid);
            return false;
        }
        // Equality is allowed: with two decimals and 600.00 open, 600.00 passes and 600.01 is
        // refused.
        if (repaid > Money::fromDouble(RoundTo(AGrid->number(r, ColOpen).value_or(0), dec)).value_or(Money())) {
            refuseAt(repaymentAboveOpenText(), r, ColRepaid);
            return false;
        }
    }
    // Cash repayments skip this part, as their expense lines are not saved.
    if (claimMode()) {
        refreshExpenseTotal();
        // Summed again from the cells, because the total box holds only formatted text. Rounding
        // and the conversion to Money matter for the comparison: 0.1 and 0.2 do not add up to
        // exactly 0.3 as doubles, yet with two decimals both sides become 0.30.
        double claimed = 0;
        for (int r = 0; r < AGrid2->rowCount(); ++r)
            claimed += AGrid2->number(r, ColAmount).value_or(0);
        // As shown, compared exactly.
        if (Money::fromDouble(RoundTo(claimed, dec)) != Money::fromDouble(amount))
            return refuse(claimDiffersText(), nullptr);
        if (AGrid2->text(0, ColType).trimmed().isEmpty())
            return refuse(QStringLiteral("没有指定报销明细。"), nullptr);
        // Blank rows at the end are dropped without a message, while a gap between filled rows
        // stays and is refused by the loop below.
        AGrid2->removeTrailingRows(ColType);
        for (int r = 0; r < AGrid2->rowCount(); ++r) {
            if (AGrid2->text(r, ColType).trimmed().isEmpty()) {
                refuseInExpenses(QStringLiteral("费用类型不可为空!"), r, ColType);
                return false;
            }
            // Stricter than for the advances: an expense line of zero is refused, not just a
            // negative one.
            if (AGrid2->number(r, ColAmount).value_or(0) <= 0) {
                refuseInExpenses(QStringLiteral("金额不可小于或等于零，请重新录入！"), r, ColAmount);
                return false;
            }
        }
    }
    return true;
}

void TFrmHK::endEditing()
{
    // Typed values count: the open cell edits end, lookups resolve.
    AGrid->finishEditing();
    AGrid2->finishEditing();
    AGrid->moveToCell(0, ColAdvanceNo);
    edt_HKMasterNote->setFocus();
    for (ui::TLookupBox *box : {DBEditEh1, DBEditEh2})
        if (box->hasFocus())
            box->leave();
    // Comes last because ending a cell edit above may have changed a repaid amount. The expense
    // total needs no call here, as checkBeforeSave refreshes it for a claim.
    refreshAdvanceTotal();
}

// Turns the screen into a write function. An empty result means the save is off; the checks made
// here have then already told the user why.
documents::DocumentForm::SaveWrite TFrmHK::prepareSave(bool isNew)
{
    if (!checkBeforeSave())
        return {};
    Repayment r;
    // For a new repayment the number is passed empty whatever Edit1 shows; an existing one is
    // identified by it.
    r.number = isNew ? QString() : Edit1->text().trimmed();
    r.date = DateTimePicker1->date();
    // The lookups keep the key in Hint and the name in their text; the key is what JZPerson is
    // compared with in fillAdvances.
    r.person = DBEditEh1->Hint().trimmed();
    r.dept = DBEditEh2->Hint().trimmed();
    r.state = edt_HKState->currentText();
    r.accountName = edt_HKAccountName->currentText();
    r.otherNo = edt_HKOtherNo->text();
    r.summary = edt_HKSummary->text();
    r.note = edt_HKMasterNote->text();
    QList<RepaymentLine> lines;
    for (int row = 0; row < AGrid->rowCount(); ++row) {
        RepaymentLine l;
        l.advanceNo = AGrid->text(row, ColAdvanceNo).trimmed();
        // The open amount the user saw travels with the line beside the repaid one. If either
        // cannot be read as Money, the whole save is given up.
        if (!readLineMoney(row, {{ColOpen, &l.openShown}, {ColRepaid, &l.amount}}))
            return {};
        lines << l;
    }
    // Stays empty for a cash repayment, so invoice numbers or notes typed into the expense grid
    // are not saved in that mode.
    QList<RepaymentExpense> expenses;
    if (claimMode()) {
        for (int row = 0; row < AGrid2->rowCount(); ++row) {
            RepaymentExpense x;
            x.moneyType = AGrid2->text(row, ColType).trimmed();
            const std::optional<Money> amount = Money::fromDouble(AGrid2->number(row, ColAmount).value_or(0));
            if (!amount) {
                refuseInExpenses(unrecordableNumberText(row + 1, QStringLiteral("金额")), row, ColAmount);
                return {};
            }
            x.amount = *amount;
            x.invoiceType = AGrid2->text(row, ColInvoiceType);
            x.invoiceNo = AGrid2->text(row, ColInvoiceNo);
            x.note = AGrid2->text(row, ColNote);
            expenses << x;
        }
    }
    MoneySaveOptions options = MoneySaveOptions::fromLogin(login());
    options.today = login().BusinessDate;
    const QString seen = LoadedEditFlag;
    // Everything is captured by value, including the edit flag seen at loading. The write
    // therefore does not touch the form, and later changes on the screen do not reach it.
    return [r, lines, expenses, seen, options](db::Database &db) {
        return saveRepayment(db, r, lines, expenses, seen, options);
    };
}

// True means the failure has been reported here, false passes it to the base form. The specific
// types are tested before the general handling at the end, which would otherwise take them all.
bool TFrmHK::ownSaveRefusal(const std::exception &e)
{
    // An advance moved on since the lines were filled: an error. A refused
    // posting keeps its own words or is reported as the failed work; any
    // other failure, too, as a warning with its reason. A conflict of the
    // repayment itself and a refused line go on to the frame.
    if (const auto *changed = dynamic_cast<const AdvanceChanged *>(&e)) {
        ui::msgError(changed->message(), this);
        return true;
    }
    if (dynamic_cast<const RowVersionConflict *>(&e) || dynamic_cast<const LineRefused *>(&e))
        return false;
    const QString failed = AddMode == 1 ? commandWords().addFailed : commandWords().changeFailed;
    // postingRefusals builds a handler that is called at once with the exception. Only if it
    // answers false does the general warning below follow, so the user sees one message.
    if (postingRefusals(this, {QStringLiteral("无法获得有效的员工还款单"), claimDiffersText()}, failed)(e))
        return true;
    warningFailed(failed)(e);
    return true;
}

bool TFrmHK::ownDeleteRefusal(const std::exception &e)
{
    // Every failure but a conflict with another workstation is an error
    // with its reason.
    if (dynamic_cast<const RowVersionConflict *>(&e))
        return false;
    // Stays null for other exceptions. A refused posting gives its own message as the reason,
    // anything else the text from reasonOf.
    const auto *refused = dynamic_cast<const posting::PostingRefused *>(&e);
    ui::msgError(commandWords().deleteFailed.arg(refused ? refused->message() : ui::reasonOf(e)), this);
    return true;
}

// Reads the list again at its present position; neither argument is needed.
void TFrmHK::afterFailedDelete(const QString &, int) { requeryList(listPosition()); }

void registerFrmHK(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmHK"), QStringLiteral("TFrmHK"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmHK(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmhk.cpp"
