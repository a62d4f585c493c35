/*
 * Enters, checks, saves and deletes one employee advance at a time, a document with a header and
 * no lines. formConfig describes the boxes, and the constructor fetches them by name from the
 * frame and gives the frame's commands the advance service. On a save, prepareSave runs
 * checkBeforeSave, copies the boxes into an Advance and returns a write that uses only those
 * copies; what that write throws comes to ownSaveRefusal. refuseDelete keeps an advance with
 * repayments. The field names are plain texts, so formConfig, the constructor and the calls of
 * number and readMoney must spell them alike.
 */
#include "finance/frmjz.h"
#include "core/docwords.h"
#include "finance/registerfinance.h"

#include "core/advancedocs.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/rowversion.h"
#include "documents/partnerdocument.h"
#include "finance/formparts.h"
#include "finance/toolbarseparators.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <algorithm>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

namespace kelvo::finance {

using documents::FieldKind;
using documents::NumberFormat;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;

documents::DocumentFormConfig TFrmJZ::formConfig()
{
    documents::DocumentFormConfig c;
    // Takes the row by value and returns the changed copy, so the flag can be set inside the list
    // below.
    auto next = [](documents::FieldSpec f, bool select) {
        f.selectNextText = select;
        return f;
    };
    // A row's last field name says where entry goes next: employee, department, Edit2, account,
    // amount, expected date, purpose, note. No row leads to 已还金额, which is only shown.
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("借支日期"), FieldKind::Date, QStringLiteral("JZDate")),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("借支单号"), FieldKind::FixedText, QStringLiteral("JZNo")),
        next(fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("借支员工"), FieldKind::Lookup,
                      QStringLiteral("JZPersonName"), QStringLiteral("JZPerson"), QStringLiteral("DBEditEh2")),
             true),
        next(fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("部    门"), FieldKind::Lookup,
                      QStringLiteral("JZDeptName"), QStringLiteral("JZDept"), QStringLiteral("Edit2")),
             true),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, QStringLiteral("JZOtherNo"), {},
                 QStringLiteral("ComboBox1")),
        next(comboRow(QStringLiteral("ComboBox1"), QStringLiteral("银行帐号"), QStringLiteral("JZAccountName"),
                      QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh1")),
             true),
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("借支金额"), FieldKind::CalcNumber,
                  QStringLiteral("JZPrice"), QStringLiteral("DateTimePicker2"), NumberFormat::Price),
        fieldRow(QStringLiteral("DateTimePicker2"), QStringLiteral("预计还款日"), FieldKind::Date,
                 QStringLiteral("JZDueDate"), {}, QStringLiteral("Edit3")),
        fieldRow(QStringLiteral("Edit3"), QStringLiteral("用途说明"), FieldKind::Text, QStringLiteral("JZYT"), {},
                 QStringLiteral("Edit4")),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("已还金额"), FieldKind::ReadOnlyNumber,
                  QStringLiteral("JZOkPrice"), {}, NumberFormat::Price),
        fieldRow(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text, QStringLiteral("JZNote")),
    };
    // Gives the note the full width of the two columns. It reaches the row by position, so a row
    // added after Edit4 would take the span instead.
    c.header.last().span = 2;
    c.headerColumns = 2;
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit4");
    c.endDateFields = {QStringLiteral("DateTimePicker2")};
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    c.editRefusals.clear();
    c.hasSelect = false;
    c.cancelShowsChanged = true;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

TFrmJZ::TFrmJZ(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmJZ")), formConfig(), parent, db)
{
    {
        // Starts from the words of the document kind and replaces four of them; the rest stay as
        // the kind has them.
        CommandWords w = documents::commandWordsOf(this->kind());
        w.addFailed = QStringLiteral("作业执行过程中发生错误，请您稍候再试。");
        w.changeFailed = QStringLiteral("作业修改过程中发生错误，请您稍候再试。");
        w.changedElsewhere = kChanged;
        w.deleteQuestion = QStringLiteral("确定要删除当前员工借支单吗？");
        setCommands(advanceService(), w);
    }
    // These names must match the rows of formConfig, and the kind of box asked for must match the
    // row's field kind.
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DateTimePicker2 = dateEdit(QStringLiteral("DateTimePicker2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));

    // One row, saved at once: no 保存新增, audit, 选单, settings or quick add.
    for (QAction *a : {SaveAndNewButton, CheckButton, CancelCheckButton, SelectButton, SetButton})
        a->setVisible(false);
    hideQuickAdd(*this);

    // Comes after the buttons are hidden, so that the separators are tidied for what is left on
    // the toolbar.
    tidyToolbarSeparators(BarManager);
    db::Database &d = database();
    // m_picks and m_personDept are members because the wiring goes on using them after the
    // constructor has returned. Edit2 is the box that follows the department.
    documents::wirePersonAndDept(this, m_picks, d, DBEditEh1, DBEditEh2, Edit2, &m_personDept);
    // 修改 starts at the employee, as 新增 does.
    connect(EditButton, &QAction::triggered, this, [this] {
        // An edit that did not start leaves the form outside entry, and the focus then stays where
        // it is.
        if (inEntry())
            DBEditEh1->setFocus();
    });
}

// Stops at the first failing check, in the order employee, department, account, amount, so one
// message is shown at a time and the focus goes to the box concerned. True means that the save may
// go on.
bool TFrmJZ::checkBeforeSave()
{
    db::Database &d = database();
    // The box's Hint is checked, not its shown text, and the same trimmed Hint is what prepareSave
    // stores.
    if (!documents::isPersonAtWork(d, DBEditEh1->Hint().trimmed()))
        return refuse(QStringLiteral("员工资料录入有误或当前员工已离职。"), DBEditEh1, true);
    const QString dept = DBEditEh2->Hint().trimmed();
    if (!lookups::isDepartment(d, dept))
        return refuse(QStringLiteral("部门录入有误，请您重新录入。"), DBEditEh2, true);
    // Only an empty account is caught here. An account without its row comes up in the save itself
    // and is reported through ownSaveRefusal.
    if (ComboBox1->currentText().trimmed().isEmpty()) {
        ui::msgError(QStringLiteral("银行帐号不可为空！"), this);
        ComboBox1->setFocus();
        return false;
    }
    const int dec = login().PriceDecimals;
    // Rounded before it is compared, so an amount that vanishes at the login's decimals is
    // refused: with 2 decimals, 0.004 becomes 0.00.
    const double amount = RoundTo(number(QStringLiteral("DBNumberEditEh1")), dec);
    if (amount <= 0)
        return refuse(QStringLiteral("借支金额不可小于或等于零。"), DBNumberEditEh1, true);
    // Both sides are rounded to the same decimals, and equality passes: with 300.00 repaid, an
    // advance may be lowered from 500.00 to 300.00 but not to 299.99.
    if (amount < RoundTo(number(QStringLiteral("DBNumberEditEh2")), dec))
        return refuse(advanceBelowRepaidText(), DBNumberEditEh1, true);
    return true;
}

void TFrmJZ::endEditing()
{
    // A box still being typed into resolves as on leaving it.
    Edit4->setFocus();
    // Covers a box that kept the focus, as it would if Edit4 could not take it. Without this the
    // checks could read the Hint from before the typing.
    for (ui::TLookupBox *box : {DBEditEh1, DBEditEh2})
        if (box->hasFocus())
            box->leave();
}

// An empty SaveWrite means that nothing is to be written, and each refusal below returns one. The
// boxes must have been resolved by endEditing before, as their Hints are read here.
documents::DocumentForm::SaveWrite TFrmJZ::prepareSave(bool isNew)
{
    if (!checkBeforeSave())
        return {};
    const QString shownNo = Edit1->text().trimmed();
    Advance a;
    // A new advance goes out without a number, whatever Edit1 shows; a changed one is found by the
    // number shown.
    a.number = isNew ? QString() : shownNo;
    a.date = DateTimePicker1->date();
    a.person = DBEditEh1->Hint().trimmed();
    a.dept = DBEditEh2->Hint().trimmed();
    a.accountName = ComboBox1->currentText();
    a.otherNo = Edit2->text();
    // Read again as Money, so the amount stored does not pass through the double that
    // checkBeforeSave compares.
    const std::optional<Money> amount = readMoney(QStringLiteral("DBNumberEditEh1"));
    if (!amount)
        return {};
    try {
        // The clamp keeps the decimals within what Money can hold; a setting of -1 would round as
        // 0. An amount out of range is turned into a refusal here, before any write exists.
        a.amount = amount->rounded(std::clamp(login().PriceDecimals, 0, Money::kPlaces));
    } catch (const MoneyOutOfRange &) {
        refuse(QStringLiteral("借支金额不是有效的金额或超出可记录的范围，请您重新录入。"), DBNumberEditEh1, true);
        return {};
    }
    a.purpose = Edit3->text();
    a.dueDate = DateTimePicker2->date();
    a.note = Edit4->text();
    MoneySaveOptions options = MoneySaveOptions::fromLogin(login());
    // The day of the save is the login's business date and not the clock of the machine.
    options.today = login().BusinessDate;
    // The edit flag the advance was loaded with goes along, so that the save can tell whether the
    // row has been changed elsewhere since.
    const QString seen = LoadedEditFlag;
    // Everything is captured by value: the write touches no box of the form and uses the database
    // it is handed when it runs.
    return [a, seen, options](db::Database &db) { return saveAdvance(db, a, seen, options); };
}

// postingRefusals returns a handler, which is called at once with the exception. AddMode 1 selects
// the failure text for a new advance, any other value the one for a change.
bool TFrmJZ::ownSaveRefusal(const std::exception &e)
{
    // Refusals of the checks repeated inside the transaction keep their own
    // words; a refused posting (an account without its row) is reported as
    // the failed work. The entry stays.
    return postingRefusals(this, {QStringLiteral("无法获得有效的员工借支单单号"), advanceBelowRepaidText()},
                           saveFailedText(AddMode == 1))(e);
}

bool TFrmJZ::refuseDelete(const QString &no)
{
    // A repaid advance stays: its repayments name it.
    const int named = database()
                          .scalar(QStringLiteral("Select Count(*) From HKDetailTable1 Where JKNo = :A1"),
                                  {{QStringLiteral("A1"), no}})
                          .toInt();
    // Either sign is enough to refuse: a repayment line naming this advance, or a repaid amount
    // other than zero on the form. True tells the caller that the delete is off and the user has
    // been told.
    if (named > 0 || std::abs(number(QStringLiteral("DBNumberEditEh2"))) > 0) {
        ui::msgWarning(advanceRepaidText(), this);
        return true;
    }
    // The frame's own reasons against a delete are asked last.
    return DocumentForm::refuseDelete(no);
}

// Opens the form without a database argument, so the constructor gets its default nullptr.
void registerFrmJZ(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmJZ"), QStringLiteral("TFrmJZ"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmJZ(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmjz.cpp"
