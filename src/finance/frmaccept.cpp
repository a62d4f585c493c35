/*
 * Binds the money document form to the receivable side and marks the window to open maximised. The
 * registered factory passes only a parent, so the database argument stays at its null default.
 */
#include "finance/frmaccept.h"

#include "finance/registerfinance.h"
#include "platform/mdiwindow.h"
#include "platform/screenregistry.h"

namespace kelvo::finance {

TFrmAccept::TFrmAccept(QWidget *parent, db::Database *db) : MoneyDocumentForm(posting::Side::Receivable, parent, db)
{
    ui::setOpensMaximised(this);
}

void registerFrmAccept(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmAccept"), QStringLiteral("TFrmAccept"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmAccept(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmaccept.cpp"
