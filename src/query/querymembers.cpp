// The query screens of the program: one QueryMember a screen, registered
// with the screen registry when the program starts. A screen is added here
// as configuration (form name, class, caption, table, sort list, opening
// condition, condition dialog, document screen ...); see frmfindspeakfor.h.
#include "querybase/querywindow.h"

#include "platform/screenregistry.h"
#include "query/registerquery.h"

namespace kelvo::query {

const QList<QueryMember> &queryMembers()
{
    static const QList<QueryMember> members = {
        // {formName, className, caption, tableName, sortFieldName, ...} one line a screen.
    };
    return members;
}

void registerMemberTable(ui::ScreenRegistry &screens)
{
    registerQueryMembers(screens, queryMembers());
}

}  // namespace kelvo::query
