#include "stock/frminstocks.h"

#include "platform/screenregistry.h"

namespace kelvo::stock {

namespace {

const kelvo::ui::ScreenRegistrar frminstocksRegistered({QStringLiteral("FrmInStocks"), QStringLiteral("TFrmInStocks"),
                                            kelvo::ui::ScreenKind::MdiChild,
                                            [](QWidget *parent) -> QWidget * { return new TFrmInStocks(parent); }});

}  // namespace

}  // namespace kelvo::stock

#include "moc_frminstocks.cpp"
