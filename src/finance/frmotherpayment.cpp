#include "finance/frmotherpayment.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

TFrmOtherPayment::TFrmOtherPayment(QWidget *parent, db::Database *db) : CashDocumentForm(CashKind::Expense, parent, db) {}

void registerFrmOtherPayment(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmOtherPayment"), QStringLiteral("TFrmOtherPayment"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmOtherPayment(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmotherpayment.cpp"
