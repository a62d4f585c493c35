#pragma once
// "重新创建库存异动资料": writes the movement ledger anew from the audited
// documents and prices it again by the company's cost method. It asks
// first; the dialog stays open after a run.

#include "platform/basedialog.h"

class QLabel;

namespace kelvo::db {
class Database;
}

namespace kelvo::stock {

class TfrmCreateItemMove : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmCreateItemMove(QWidget *parent = nullptr, db::Database *db = nullptr);

    QLabel *Label1 = nullptr;  // the warning, two lines

    void BitBtn1Click();

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
};

}  // namespace kelvo::stock
