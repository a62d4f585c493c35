#pragma once
// TfrmFindItemMoveCase "条件查询": the condition dialog of the movement
// ledger (TFrmFindItemMove). The opener sets WarehouseNo and ItemNo to the
// warehouse and item it shows; the dialog starts on the first day of the
// business month up to the business date, with those two looked up and
// shown by name. "确定" hands back in SQL the whole statement over
// ItemMoveView1 for the period, narrowed to the warehouse and the item the
// editors resolved, values bound:
//
//   TfrmFindItemMoveCase dlg(this);
//   dlg.WarehouseNo = "W1";
//   dlg.ItemNo = "A1";
//   if (dlg.exec() == QDialog::Accepted) form->openResult(dlg.SQL);
//
// The two editors take a number: leaving one looks it up and shows the
// name, keeping the number ("仓库资料录入有误，请您重新录入。" /
// "商品资料录入有误，请您重新录入。" and an empty editor when there is
// none); entering it shows the number again for editing, typing drops the
// number found, and the button in it opens the picker. An editor left
// empty sets no condition.

#include "platform/basedialog.h"
#include "querybase/findgobal.h"

class QDateEdit;
class QLineEdit;

namespace kelvo::db {
class Database;
}

namespace kelvo::stock {

class TfrmFindItemMoveCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmFindItemMoveCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    // Set by the opener before the dialog is shown.
    QString WarehouseNo, ItemNo;
    // The statement, after OK.
    db::Sql SQL;

    QDateEdit *DateTimePicker1 = nullptr;  // 起始日期
    QDateEdit *DateTimePicker2 = nullptr;  // 终止日期
    QLineEdit *edt_WarehouseNo = nullptr;  // 仓    库
    QLineEdit *edt_ItemNo = nullptr;       // 商    品

    void FormShow();
    void BitBtn1Click();
    // The number an editor resolved (empty: none).
    static QString keptNumber(const QLineEdit *e);
    // Entering and leaving an editor; false when its text named nothing
    // (message shown, editor emptied, focus back in it).
    void lookupEnter(QLineEdit *e);
    bool lookupExit(QLineEdit *e);
    void pickFor(QLineEdit *e);

    db::Database &database() const;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Looks the number up; shows the name and keeps the number when found.
    bool resolve(QLineEdit *e, const QString &number);
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::stock
