#pragma once
// Three small dialogs of the stock query: the condition dialog (item type,
// warehouse, item), the price-basis chooser and the item picture window.

#include "platform/basedialog.h"

class QCheckBox;
class QLabel;
class QRadioButton;
class QButtonGroup;
class QGroupBox;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::stock {

// "条件设置": each ticked row hands its box's number (Hint) back; rows not
// ticked, and boxes left empty or unresolved, give an empty result.
class TfrmSearchItemCase : public kelvo::ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmSearchItemCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    QString ItemTypeNo;
    QString WarehouseNo;
    QString ItemNo;

    QCheckBox *chk_ItemType = nullptr;
    QCheckBox *chk_WarehouseNo = nullptr;
    QCheckBox *chk_ItemNo = nullptr;
    kelvo::ui::TLookupBox *edt_Dept = nullptr;
    kelvo::ui::TLookupBox *edt_Warehouse = nullptr;
    kelvo::ui::TLookupBox *DBEditEh5 = nullptr;

    void BitBtn1Click();
};

// "单价选择": the price basis of the stock query, kept in the settings file
// under section UnitPrice and the caller's key.
class TFrmSelectPrice : public kelvo::ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmSelectPrice(QWidget *parent = nullptr);

    QString PriceKey;
    QGroupBox *RadioGroup1 = nullptr;  // "价格取值"
    QButtonGroup *Buttons = nullptr;
    int ItemIndex() const;
    void setItemIndex(int i);

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
};

// "产品图片": the picture of an item, scaled to fit; an item without one
// shows an empty frame.
class TfrmShowPic : public kelvo::ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmShowPic(QWidget *parent = nullptr, db::Database *db = nullptr);

    QString ItemNo;
    QLabel *edt_ItemPic = nullptr;
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database *m_db = nullptr;
    QPixmap m_picture;
};

}  // namespace kelvo::stock
