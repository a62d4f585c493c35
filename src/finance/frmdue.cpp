/*
 * Fixes the shared money document form to the payable side, and registers a factory that builds it
 * with only a parent, so the database stays null.
 */
#include "finance/frmdue.h"

#include "finance/registerfinance.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

TFrmDue::TFrmDue(QWidget *parent, db::Database *db) : MoneyDocumentForm(posting::Side::Payable, parent, db) {}

void registerFrmDue(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmDue"), QStringLiteral("TFrmDue"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmDue(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmdue.cpp"
