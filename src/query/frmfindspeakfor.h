#pragma once
// TFrmFindSpeakfor: the purchase-order list (采购单资料查询), the query
// window of the document list "FrmFindSpeakfor" (query/documentlists.cpp).
// Everything it does is the query window's; the class gives the screen its
// own name.

#include "querybase/querywindow.h"

namespace kelvo::query {

class TFrmFindSpeakfor : public QueryWindow {
    Q_OBJECT
public:
    TFrmFindSpeakfor(const QueryMember &member, QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::query
