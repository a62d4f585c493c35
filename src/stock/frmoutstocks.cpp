#include "stock/frmoutstocks.h"

#include "platform/screenregistry.h"
#include "stock/registerstock.h"

namespace kelvo::stock {

void registerFrmOutStocks(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmOutStocks"), QStringLiteral("TFrmOutStocks"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmOutStocks(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmoutstocks.cpp"
