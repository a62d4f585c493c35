#pragma once
// The line detail screens (purchase order lines ... employee repayment
// lines): their query-result configurations, registered with the screen
// registry when the program starts.

#include "querybase/querywindow.h"

namespace kelvo::query {

const QList<QueryMember> &lineDetailMembers();

}  // namespace kelvo::query
