#pragma once
// TFrmChangeSalesSpeakforStatus "销售订单状态维护" (form
// "FrmChangeSalesSpeakforStatus"): the order status tool given the sales
// order's description, customers as partners and the sales order's words.

#include "documents/orderstatustool.h"

namespace kelvo::sales {

documents::OrderStatusToolConfig salesOrderStatusToolConfig();

class TFrmChangeSalesSpeakforStatus : public documents::OrderStatusTool {
    Q_OBJECT
public:
    explicit TFrmChangeSalesSpeakforStatus(QWidget *parent = nullptr, db::Database *db = nullptr)
        : OrderStatusTool(salesOrderStatusToolConfig(), parent, db) {}
};

}  // namespace kelvo::sales
