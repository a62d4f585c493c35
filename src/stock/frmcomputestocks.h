#pragma once
// "库存数量重整": sets the quantity on hand of the existing stock rows back
// to what the movement ledger says (in minus out), for one warehouse, one
// item, both or everything. The dialog stays open after a run so it can be
// run again with other filters.

#include "platform/basedialog.h"

class QLabel;
class QLineEdit;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::stock {

class TfrmComputeStocks : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmComputeStocks(QWidget *parent = nullptr, db::Database *db = nullptr);

    QLabel *Label1 = nullptr;              // what the program does
    QLabel *Label2 = nullptr;              // when to use it
    ui::TLookupBox *edt_Warehouse = nullptr;  // name shown, number in Hint
    QLineEdit *edt_ItemNo = nullptr;       // item number as typed
    QLabel *Label5 = nullptr;              // "空白代表计算全部商品"

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
};

}  // namespace kelvo::stock
