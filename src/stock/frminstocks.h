#pragma once
// TFrmInStocks "其它入库单" (form "FrmInStocks"): goods entering a warehouse
// for a reason other than a purchase; the stock document screen of reasons
// of its kind's description. Its numbers start with the movement type's own
// prefix or "RK".

#include "stock/frmstockdoc.h"

namespace kelvo::stock {

class TFrmInStocks : public TFrmStockDoc {
    Q_OBJECT
public:
    explicit TFrmInStocks(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmStockDoc(screen(), parent, db) {}
    static StockScreen screen();
};

}  // namespace kelvo::stock
