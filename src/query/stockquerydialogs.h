#pragma once
// Condition dialogs of two stock queries.
//
// TFrmFindInOutStocksTotalCase "条件设置" (the movement totals): a period
// ("单据日期", two dates and the period presets, "本月" when shown), an
// item ("商    品") and a warehouse ("仓    库"), each behind a check box
// that enables its editors. "确定" hands back the ComputeMove statement for
// the ticked conditions: without "单据日期" the whole range 1900-01-01 to
// 9999-12-31, without item or warehouse every one.
//
//   TFrmFindInOutStocksTotalCase dlg(this);
//   if (dlg.exec() == QDialog::Accepted) form->openResult(dlg.SQL);
//
// TFrmFindNearSpeakforCase "条件设置" (the recent purchase prices): a
// partner ("往来单位", found by number or quick code among the partners in
// use, an unknown one empties the box silently) and an item ("商    品");
// "确定" hands back the statement over NearSpeakforView, ordered by item
// and order number.
//
// The item and warehouse boxes take a number and show the name, keeping the
// number; an unknown number is refused with "商品资料录入有误，请您重新录入。"
// or "仓库资料录入有误，请您重新录入。" and the box emptied; the button in a
// box opens its picker. A ticked box that holds no record adds no term for
// the movement totals and matches nothing for the purchase prices.

#include "platform/basedialog.h"
#include "querybase/findgobal.h"

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::query {

class TFrmFindInOutStocksTotalCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmFindInOutStocksTotalCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    // After OK: the period ("yyyy-MM-dd"), the warehouse and item (empty:
    // all) and the statement (SQLCondition holds its text).
    QString DateFrom, DateTo, WarehouseNo, ItemNo;
    db::Sql SQL;

    QCheckBox *chk_DD = nullptr, *chk_ItemNo = nullptr, *chk_WarehouseNo = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;
    ui::TLookupBox *edt_ItemNo = nullptr, *edt_WarehouseNo = nullptr;

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_shown = false;
};

class TFrmFindNearSpeakforCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmFindNearSpeakforCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    db::Sql SQL;  // after OK

    QCheckBox *chk_Customer = nullptr, *chk_ItemNo = nullptr;
    ui::TLookupBox *edt_Customer = nullptr, *edt_ItemNo = nullptr;

    void BitBtn1Click();
};

// The item and warehouse look-up boxes of the stock dialogs.
void setUpItemBox(ui::TLookupBox *box, QWidget *dialog, db::Database *db);
void setUpWarehouseBox(ui::TLookupBox *box, QWidget *dialog, db::Database *db);

}  // namespace kelvo::query
