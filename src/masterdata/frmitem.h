#pragma once
// TFrmItem "商品基本资料维护" (FrmItem): the item catalogue on the master-data
// list frame. The item-type tree on the left (TFrmItemType for its new and
// modify commands), the items of the selected type and the types below it,
// the price policies of the current item in the grid below (dbgrdh1, under
// the rights row of FrmPrice; purchase prices hidden from users with
// ShowInPrice), "忽略停用商品" and the chosen search field kept in the
// settings file (section FrmItem: StopFlag, SearchFieldNo).
//
// Deleting an item asks the 17 places that may still use it, refuses an
// item with stock other than 0 and removes its zero stock and cost rows
// with it.

#include "masterdata/masterlist.h"

class QMenu;

namespace kelvo::masterdata {

// The columns every item query of the list reads, in their order (the
// picture is not among them; the row version is, hidden from the grid).
QStringList itemListColumns();
// The item list's configuration (also for the item editor's quick add).
MasterListConfig itemListConfig();

class TFrmItem : public TFrmMasterList {
    Q_OBJECT
public:
    explicit TFrmItem(QWidget *parent = nullptr, db::Database *db = nullptr);

    QAction *dxBarButton4 = nullptr;  // 商品拆组
    QMenu *PriceMenu = nullptr;
    QAction *N4 = nullptr, *N5 = nullptr, *N6 = nullptr;
    kelvo::ui::DataGrid *&dbgrdh1 = DetailGrid;

    void DeptAddButtonClick();
    void DeptEditButtonClick();
    void DeptDeleteButtonClick();
    void N4Click();   // new price policy
    void N5Click();   // modify the current policy
    void N6Click();   // delete the current policy
    void dxBarButton4Click();  // bill of materials

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void reloadTree(const QString &select);
    bool m_settingsRead = false;
};

}  // namespace kelvo::masterdata
