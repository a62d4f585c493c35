#pragma once
// TFrmOutStocks "其它出库单" (form "FrmOutStocks"): goods leaving a warehouse
// for a reason other than a sale; the stock document screen of reasons of
// its kind's description. Its numbers start with the movement type's own
// prefix or "CK"; under the user's AutoStock it warns of a shortage while
// lines are typed.

#include "stock/frmstockdoc.h"

namespace kelvo::stock {

class TFrmOutStocks : public TFrmStockDoc {
    Q_OBJECT
public:
    explicit TFrmOutStocks(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmStockDoc(screen(), parent, db) {}
    static StockScreen screen();
};

}  // namespace kelvo::stock
