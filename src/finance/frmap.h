#pragma once
// TFrmAP "采购对帐单" (form "FrmAP"): the purchase side of the statement form.

#include "finance/statementform.h"

namespace kelvo::finance {

class TFrmAP : public StatementForm {
    Q_OBJECT
public:
    explicit TFrmAP(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::finance
