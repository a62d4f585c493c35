/*
 * Passes the one registry through each screen file's own register function in turn; a further
 * screen file takes effect once its function is declared in the header and called here.
 */
#include "query/registerquery.h"

#include "platform/screenregistry.h"

namespace kelvo::query {

void registerQuery(ui::ScreenRegistry &screens)
{
    registerDocumentLists(screens);
    registerFrmFindLS(screens);
    registerFrmFindSalesForBackout(screens);
    registerLineDetails(screens);
    registerMoneyFlow(screens);
    registerOpenItems(screens);
    registerProfit(screens);
    registerMemberTable(screens);
    registerSalesStats(screens);
    registerStatementStatus(screens);
    registerStockQueries(screens);
    registerTotals(screens);
}

}  // namespace kelvo::query
