#pragma once
// TFrmAR "销售对帐单" (form "FrmAR"): the sales side of the statement form.

#include "finance/statementform.h"

namespace kelvo::finance {

class TFrmAR : public StatementForm {
    Q_OBJECT
public:
    explicit TFrmAR(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::finance
