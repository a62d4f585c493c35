#pragma once
// TFrmChangeSalesSpeakforStatus "销售订单状态维护" (form
// "FrmChangeSalesSpeakforStatus"): the order status tool given the sales
// order's description, customers as partners and the sales order's words.

#include "purchase/frmchangespeakforstatus.h"

namespace kelvo::sales {

purchase::OrderStatusToolConfig salesOrderStatusToolConfig();

class TFrmChangeSalesSpeakforStatus : public purchase::TFrmChangeSpeakforStatus {
    Q_OBJECT
public:
    explicit TFrmChangeSalesSpeakforStatus(QWidget *parent = nullptr, db::Database *db = nullptr)
        : TFrmChangeSpeakforStatus(salesOrderStatusToolConfig(), parent, db) {}
};

}  // namespace kelvo::sales
