#include "stock/frminstocks.h"

#include "platform/screenregistry.h"
#include "stock/registerstock.h"

namespace kelvo::stock {

void registerFrmInStocks(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmInStocks"), QStringLiteral("TFrmInStocks"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmInStocks(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frminstocks.cpp"
