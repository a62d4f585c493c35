#pragma once
// TFrmOtherAccept "其它收入单" (form "FrmOtherAccept", menu "其它收入单维护"):
// money received into an account outside sales, the income side of the
// cash document form.

#include "finance/otherdocform.h"

namespace kelvo::finance {

class TFrmOtherAccept : public CashDocumentForm {
    Q_OBJECT
public:
    explicit TFrmOtherAccept(QWidget *parent = nullptr, db::Database *db = nullptr);
};

}  // namespace kelvo::finance
