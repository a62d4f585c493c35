/*
 * Hands the same screen registry to twelve registration functions in turn and then to
 * installAssemblyDialogs. The calls are written out one by one, so a new screen file also needs a
 * line here.
 */
#include "stock/registerstock.h"

#include "platform/screenregistry.h"
#include "stock/assemblydialogs.h"
#include "stock/stockdialogs.h"

namespace kelvo::stock {

void registerStock(ui::ScreenRegistry &screens)
{
    registerFrmCheckStocks(screens);
    registerFrmComputeStocks(screens);
    registerFrmCost(screens);
    registerFrmCreateItemMove(screens);
    registerFrmFindCheckStocksReport(screens);
    registerFrmFindItemMove(screens);
    registerFrmFindStocks(screens);
    registerFrmInOutStocks(screens);
    registerFrmInStocks(screens);
    registerFrmMoveStocks(screens);
    registerFrmOutStocks(screens);
    registerFrmStartProcess(screens);
    installAssemblyDialogs(screens);
}

}  // namespace kelvo::stock
