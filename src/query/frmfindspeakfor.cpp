/*
 * Passes the given member, parent and database straight on to the query window.
 */
#include "query/frmfindspeakfor.h"

namespace kelvo::query {

TFrmFindSpeakfor::TFrmFindSpeakfor(const QueryMember &member, QWidget *parent, db::Database *db)
    : QueryWindow(member, parent, db)
{
}

}  // namespace kelvo::query

#include "moc_frmfindspeakfor.cpp"
