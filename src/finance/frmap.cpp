/*
 * Fixes the statement form to the payable side. Registration adds the window and also installs the
 * statement picker, and both calls must use the same form name.
 */
#include "finance/frmap.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

TFrmAP::TFrmAP(QWidget *parent, db::Database *db) : StatementForm(posting::Side::Payable, parent, db) {}

void registerFrmAP(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmAP"), QStringLiteral("TFrmAP"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmAP(parent); }});
    StatementForm::installStatementPicker(screens, QStringLiteral("FrmAP"));
}

}  // namespace kelvo::finance

#include "moc_frmap.cpp"
