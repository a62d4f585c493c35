/*
 * Runs the entry form for moving an amount between two accounts. The static configuration
 * describes the header boxes; the constructor builds the frame from it, fetches the boxes by name
 * and connects the save and delete commands. On a save, prepareSave checks the input and copies it
 * into an AccountMove, then returns a function that does the database write later. A posting
 * refused during that write comes back through ownSaveRefusal.
 */
#include "finance/frmaccountmove.h"

#include "core/helpers.h"
#include "core/lookups.h"
#include "documents/partnerdocument.h"
#include "finance/formparts.h"
#include "finance/registerfinance.h"
#include "finance/toolbarseparators.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolBar>

namespace kelvo::finance {

using documents::FieldKind;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;

documents::DocumentFormConfig TfrmAccountMove::formConfig()
{
    documents::DocumentFormConfig c;
    // The order of these rows matters, because later lines address them by position. Rows 2, 3, 6
    // and 7 are the person, the department, the in account and the amount; the flag set on them
    // concerns the box that Enter moves to, so row 7 selects the text of Edit4.
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("调拨日期"), FieldKind::Date,
                 QStringLiteral("AccountMoveDate")),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("调拨单号"), FieldKind::FixedText, QStringLiteral("AccountMoveNo")),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 QStringLiteral("AccountMovePerson"), QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("部    门"), FieldKind::Lookup, QStringLiteral("UserTypeName"),
                 QStringLiteral("AccountMoveDept"), QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, QStringLiteral("AccountMoveOtherNo"),
                 {}, QStringLiteral("ComboBox1")),
        comboRow(QStringLiteral("ComboBox1"), QStringLiteral("调出帐号"), QStringLiteral("AccountMoveIn"),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("ComboBox2")),
        comboRow(QStringLiteral("ComboBox2"), QStringLiteral("调入帐号"), QStringLiteral("AccountMoveOut"),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh1")),
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("调拨金额"), FieldKind::CalcNumber,
                  QStringLiteral("AccountMovePrice"), QStringLiteral("Edit4"), documents::NumberFormat::Price),
        fieldRow(QStringLiteral("Edit4"), QStringLiteral("摘    要"), FieldKind::Text, QStringLiteral("AccountMoveSummary"),
                 {}, QStringLiteral("Edit5")),
        fieldRow(QStringLiteral("Edit5"), QStringLiteral("备注信息"), FieldKind::Text, QStringLiteral("AccountMoveNote")),
    };
    // Enter selects the text it arrives in.
    for (int i : {2, 3, 6, 7})
        c.header[i].selectNextText = true;
    // Rows 8 and 9 are the summary and the note, each given the full width of the two header
    // columns. A row inserted above them shifts these indexes.
    c.header[8].span = 2;
    c.header[9].span = 2;
    c.headerColumns = 2;
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit5");
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    c.editRefusals.clear();
    c.hasSelect = false;
    c.cancelShowsChanged = true;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

TfrmAccountMove::TfrmAccountMove(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmAccountMove")), formConfig(), parent, db)
{
    {
        // Starts from the kind's own words and replaces three of them, so the remaining texts stay
        // as the document description gives them.
        CommandWords w = documents::commandWordsOf(this->kind());
        w.addFailed = QStringLiteral("作业执行过程中发生错误，请您稍候再试。");
        w.changeFailed = QStringLiteral("作业修改过程中发生错误，请您稍候再试。");
        w.deleteQuestion = QStringLiteral("确定要删除当前帐户调拨资料吗？");
        setCommands(accountMoveService(), w);
    }
    // This name matches the one used in registerFrmAccountMove, while the document description
    // above is looked up with a capital F.
    setObjectName(QStringLiteral("frmAccountMove"));
    setWindowTitle(QStringLiteral("帐户调拨资料维护"));
    // The boxes exist only once the base constructor has run, and each name must equal a row name
    // in formConfig.
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    ComboBox2 = combo(QStringLiteral("ComboBox2"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    Edit5 = lineEdit(QStringLiteral("Edit5"));

    // No audit, no 选单, no settings, no quick add, no 保存新增.
    for (QAction *a : {CheckButton, CancelCheckButton, SelectButton, SetButton, SaveAndNewButton})
        a->setVisible(false);
    hideQuickAdd(*this);
    tidyToolbarSeparators(BarManager);

    db::Database &d = database();
    // The wiring needs the lookup pointers assigned above. It also receives m_picks and the
    // address of m_personDept, so both are members rather than locals.
    documents::wirePersonAndDept(this, m_picks, d, DBEditEh1, DBEditEh2, Edit2, &m_personDept);
}

void TfrmAccountMove::ClearDocument()
{
    // The base clears first, so that the empty account selection set afterwards is the final
    // state. An account left unselected is then caught by checkBeforeSave.
    DocumentForm::ClearDocument();
    // Both accounts are chosen by the user.
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
}

bool TfrmAccountMove::FormCloseQuery()
{
    // Closing abandons an entry without a question.
    return true;
}

// Checks run from person to amount and stop at the first failure, with the focus put on the box
// concerned. The person and department are judged by the Hint of their boxes, the same value
// prepareSave stores, not by the visible text.
bool TfrmAccountMove::checkBeforeSave()
{
    db::Database &d = database();
    if (!documents::isPersonAtWork(d, DBEditEh1->Hint().trimmed()))
        return refuse(QStringLiteral("员工资料录入有误或当前员工已离职。"), DBEditEh1, true);
    const QString dept = DBEditEh2->Hint().trimmed();
    if (!lookups::isDepartment(d, dept))
        return refuse(QStringLiteral("调拨部门录入有误，请您重新录入。"), DBEditEh2, true);
    auto accountRefused = [this](const QString &text, QWidget *focus) {
        ui::msgError(text, this);
        focus->setFocus();
        return false;
    };
    if (ComboBox1->currentText().isEmpty())
        return accountRefused(QStringLiteral("调出帐号不可为空！"), ComboBox1);
    if (ComboBox2->currentText().isEmpty())
        return accountRefused(QStringLiteral("调入帐号不可为空！"), ComboBox2);
    // Both boxes list the same accounts, so equal texts mean the same account on both sides.
    if (ComboBox1->currentText() == ComboBox2->currentText())
        return accountRefused(QStringLiteral("调出帐号和调入帐号相同无法实现调拨！"), ComboBox1);
    // Written as a negated comparison so that a value that is not a number is refused too; 0 and
    // -5 are refused, 0.01 passes.
    if (!(number(QStringLiteral("DBNumberEditEh1")) > 0))
        return refuse(QStringLiteral("调拨金额不可小于或等于零，请您重新录入。"), DBNumberEditEh1, true);
    return true;
}

void TfrmAccountMove::endEditing()
{
    // Leaving a box resolves what is being typed in it.
    Edit5->setFocus();
}

// An empty function tells the caller that nothing is to be written. Otherwise the result holds
// copies of all the entered values, so the write itself does not read the boxes.
documents::DocumentForm::SaveWrite TfrmAccountMove::prepareSave(bool isNew)
{
    if (!checkBeforeSave())
        return {};
    const QString shownNo = Edit1->text().trimmed();
    AccountMove move;
    // A new document is passed without a number, even if the box shows one; a changed document
    // keeps the shown number as its key.
    move.number = isNew ? QString() : shownNo;
    move.date = DateTimePicker1->date();
    move.person = DBEditEh1->Hint().trimmed();
    move.dept = DBEditEh2->Hint().trimmed();
    move.otherNo = SqlText(Edit2->text());
    // The struct uses the user's sense of out and in, while the columns are named the other way
    // round: the account in ComboBox1 is loaded from AccountMoveIn.
    move.outAccount = ComboBox1->currentText();
    move.inAccount = ComboBox2->currentText();
    const std::optional<Money> amount = readMoney(QStringLiteral("DBNumberEditEh1"));
    // The amount is read again as Money here, and a failed reading ends the save although the
    // check above has passed.
    if (!amount)
        return {};
    move.amount = *amount;
    move.summary = SqlText(Edit4->text());
    move.note = SqlText(Edit5->text());

    // The edit flag from loading is captured with the data, so the write receives the state this
    // form last saw. The login options, by contrast, are read when the write runs.
    const QString seen = LoadedEditFlag;
    return [move, seen](db::Database &db) { return saveAccountMove(db, move, seen, CashSaveOptions::fromLogin(login())); };
}

bool TfrmAccountMove::ownSaveRefusal(const std::exception &e)
{
    // An account without its row refuses the postings: reported as the
    // failed transaction, with the reason.
    return postingRefusals(this, {accountMoveNoNumberText()}, saveFailedText(AddMode == 1))(e);
}

void registerFrmAccountMove(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("frmAccountMove"), QStringLiteral("TfrmAccountMove"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TfrmAccountMove(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmaccountmove.cpp"
