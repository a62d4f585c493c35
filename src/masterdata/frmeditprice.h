#pragma once
// TfrmEditPrice "产品价格资料维护": one price policy (PriceTable) of the item
// list's current item. Tag 1 adds ("保存新增" adds another each time), Tag 2
// modifies the policy the list's price grid stands on, only while nobody
// changed it meanwhile (its row version); the list reads its policies again
// afterwards.

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::masterdata {

class TfrmEditPrice : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditPrice(QWidget *parent = nullptr, db::Database *db = nullptr);

    int Tag = 1;
    bool CanEdit = false;   // Tag 2: EditFlag of the FrmPrice rights row
    QVariantMap ItemRow;    // the item list's current item
    QVariantMap PriceRow;   // Tag 2: the price grid's current policy (ID, UserEditFlag ...)
    qint64 SavedId = -1;    // ID of the policy last saved

    kelvo::ui::TLookupBox *edt_ObjectNo = nullptr;
    QComboBox *cbb_PriceType = nullptr;
    QComboBox *cbb_CustomerGrade = nullptr;
    QPushButton *btn3 = nullptr;  // 清空
    QLineEdit *edt_ItemNo = nullptr, *edt_ItemName = nullptr, *edt_ItemSpec = nullptr;
    QComboBox *cbb_ItemUnit = nullptr;
    QLineEdit *edt_Qty = nullptr, *edt_UnitPrice = nullptr;
    QDateEdit *edt_StartDate = nullptr, *edt_EndDate = nullptr;
    QLineEdit *edt_CustomerItemNo = nullptr, *edt_PriceNote = nullptr;
    QPushButton *btn1 = nullptr;     // 保存
    QPushButton *BitBtn1 = nullptr;  // 保存新增
    QPushButton *btn2 = nullptr;     // 取消

    void FormShow();
    void btn1Click();
    void BitBtn1Click();
    void btn3Click();
    // The end date field's "no date".
    bool endDateEmpty() const;
    void setEndDateEmpty();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    db::Database &database() const;
    void reset();
    void loadPolicy(const QVariantMap &row);
    void partnerTaken(bool found);
    bool save();
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::masterdata
