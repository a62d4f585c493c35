/*
 * Sets up the income form purely by its words: incomeWords fills captions, messages and two
 * switches, the constructor passes them to CashDocumentForm, which does the work, and
 * registerFrmOtherAccept makes the form available as a screen.
 */
#include "finance/frmotheraccept.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

CashFormWords incomeWords()
{
    CashFormWords w;
    w.windowCaption = QStringLiteral("其它收入单");
    w.dateCaption = QStringLiteral("收入日期");
    w.numberCaption = QStringLiteral("收入单号");
    w.methodCaption = QStringLiteral("收款类型");
    w.accountCaption = QStringLiteral("收款帐号");
    w.typeHeader = QStringLiteral("收入类型");
    w.personWrong = QStringLiteral("员工资料录入有误或当前员工已离职，请您重新录入。");
    w.deptWrong = QStringLiteral("收入部门录入有误，请您重新录入。");
    w.deleteQuestion = QStringLiteral("确定要删除当前收款资料吗？");
    // These two switches are set for income only; the expense form leaves them at their defaults.
    w.summarySelectsNext = true;
    w.proposesMethod = true;
    return w;
}

}  // namespace

// The description is looked up under the same form name that is registered below, so the two must
// change together.
TFrmOtherAccept::TFrmOtherAccept(QWidget *parent, db::Database *db)
    : CashDocumentForm(documents::requiredDescription(QStringLiteral("FrmOtherAccept")), incomeWords(), parent, db)
{
}

void registerFrmOtherAccept(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmOtherAccept"), QStringLiteral("TFrmOtherAccept"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmOtherAccept(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmotheraccept.cpp"
