#pragma once
// TFrmAccept "收款单" (form "FrmAccept", menu "收款单维护"): receipts of
// money from customers, the receivable side of the money document form.

#include "finance/moneyform.h"

namespace kelvo::finance {

class TFrmAccept : public MoneyDocumentForm {
    Q_OBJECT
public:
    explicit TFrmAccept(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::finance
