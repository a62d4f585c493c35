#pragma once
// TFrmChangeSpeakforStatus "采购单状态维护" (form "FrmChangeSpeakforStatus"):
// the order status tool (documents/orderstatustool.h) given the purchase
// order's description, suppliers as partners and the purchase order's words.

#include "documents/orderstatustool.h"

namespace kelvo::purchase {

documents::OrderStatusToolConfig purchaseOrderStatusToolConfig();

class TFrmChangeSpeakforStatus : public documents::OrderStatusTool {
    Q_OBJECT
public:
    explicit TFrmChangeSpeakforStatus(QWidget *parent = nullptr, db::Database *db = nullptr)
        : OrderStatusTool(purchaseOrderStatusToolConfig(), parent, db) {}
};

}  // namespace kelvo::purchase
