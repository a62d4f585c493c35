#pragma once
// TFrmDue "付款单" (form "FrmDue", menu "付款单维护"): payments to
// suppliers, the payable side of the money document form.

#include "finance/moneyform.h"

namespace kelvo::finance {

class TFrmDue : public MoneyDocumentForm {
    Q_OBJECT
public:
    explicit TFrmDue(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::finance
