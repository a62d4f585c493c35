/*
 * Sets up the expense form purely by its words: expenseWords fills captions and messages, the
 * constructor passes them to CashDocumentForm, which does the work, and registerFrmOtherPayment
 * makes the form available as a screen.
 */
#include "finance/frmotherpayment.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

CashFormWords expenseWords()
{
    // summarySelectsNext and proposesMethod are not set here and keep their defaults, unlike on
    // the income form.
    CashFormWords w;
    w.windowCaption = QStringLiteral("费用支出单维护");
    w.dateCaption = QStringLiteral("费用日期");
    w.numberCaption = QStringLiteral("费用单号");
    w.methodCaption = QStringLiteral("付款类型");
    w.accountCaption = QStringLiteral("付款帐号");
    w.typeHeader = QStringLiteral("费用类型");
    w.personWrong = QStringLiteral("员工资料录入有误或当前员工已离职。");
    w.deptWrong = QStringLiteral("费用部门录入有误，请您重新录入。");
    w.deleteQuestion = QStringLiteral("确定要删除当前付款资料吗？");
    return w;
}

}  // namespace

// The form name selects the document description and must stay equal to the one registered below.
TFrmOtherPayment::TFrmOtherPayment(QWidget *parent, db::Database *db)
    : CashDocumentForm(documents::requiredDescription(QStringLiteral("FrmOtherPayment")), expenseWords(), parent, db)
{
}

void registerFrmOtherPayment(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmOtherPayment"), QStringLiteral("TFrmOtherPayment"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmOtherPayment(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmotherpayment.cpp"
