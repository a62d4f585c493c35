#include "finance/frmotheraccept.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

TFrmOtherAccept::TFrmOtherAccept(QWidget *parent, db::Database *db) : CashDocumentForm(CashKind::Income, parent, db) {}

void registerFrmOtherAccept(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmOtherAccept"), QStringLiteral("TFrmOtherAccept"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmOtherAccept(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmotheraccept.cpp"
