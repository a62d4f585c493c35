#include "finance/frmotheraccept.h"

#include "platform/screenregistry.h"

namespace kelvo::finance {

namespace {

const ui::ScreenRegistrar frmotheracceptRegistered({QStringLiteral("FrmOtherAccept"), QStringLiteral("TFrmOtherAccept"), ui::ScreenKind::MdiChild,
                                     [](QWidget *parent) -> QWidget * { return new TFrmOtherAccept(parent); }});

}  // namespace

TFrmOtherAccept::TFrmOtherAccept(QWidget *parent, db::Database *db) : CashDocumentForm(CashKind::Income, parent, db) {}

}  // namespace kelvo::finance

#include "moc_frmotheraccept.cpp"
