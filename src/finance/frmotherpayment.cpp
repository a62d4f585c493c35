#include "finance/frmotherpayment.h"

#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

const ui::ScreenRegistrar frmotherpaymentRegistered({QStringLiteral("FrmOtherPayment"), QStringLiteral("TFrmOtherPayment"), ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmOtherPayment(parent); }});

}  // namespace

TFrmOtherPayment::TFrmOtherPayment(QWidget *parent, db::Database *db) : CashDocumentForm(CashKind::Expense, parent, db) {}

}  // namespace kelvo::finance

#include "moc_frmotherpayment.cpp"
