#include "finance/frmap.h"

#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

const ui::ScreenRegistrar frmapRegistered({QStringLiteral("FrmAP"), QStringLiteral("TFrmAP"), ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmAP(parent); }});

}  // namespace

TFrmAP::TFrmAP(QWidget *parent, db::Database *db) : StatementForm(posting::Side::Payable, parent, db) {}

}  // namespace kelvo::finance

#include "moc_frmap.cpp"
