/*
 * Fixes the statement form to the receivable side. Registration adds the window and also installs
 * the statement picker, and both calls must use the same form name.
 */
#include "finance/frmar.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

TFrmAR::TFrmAR(QWidget *parent, db::Database *db) : StatementForm(posting::Side::Receivable, parent, db) {}

void registerFrmAR(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmAR"), QStringLiteral("TFrmAR"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmAR(parent); }});
    StatementForm::installStatementPicker(screens, QStringLiteral("FrmAR"));
}

}  // namespace kelvo::finance

#include "moc_frmar.cpp"
