#pragma once
// TFrmOtherPayment "费用支出单" (form "FrmOtherPayment", menu "费用支出单维护"):
// money paid out of an account for expenses, the expense side of the cash
// document form.

#include "finance/otherdocform.h"

namespace kelvo::finance {

class TFrmOtherPayment : public CashDocumentForm {
    Q_OBJECT
public:
    explicit TFrmOtherPayment(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::finance
