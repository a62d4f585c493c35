#include "stock/frmoutstocks.h"

#include "platform/screenregistry.h"

namespace kelvo::stock {

namespace {

const kelvo::ui::ScreenRegistrar frmoutstocksRegistered({QStringLiteral("FrmOutStocks"), QStringLiteral("TFrmOutStocks"),
                                            kelvo::ui::ScreenKind::MdiChild,
                                            [](QWidget *parent) -> QWidget * { return new TFrmOutStocks(parent); }});

}  // namespace

}  // namespace kelvo::stock

#include "moc_frmoutstocks.cpp"
