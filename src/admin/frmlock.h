#pragma once
// "开帐锁帐资料维护": which months of a year are open for the audit and
// cancel-audit of documents (LockTable; a year without a row is locked).
// Saving needs EditFlag on "FrmLock".

#include "platform/basedialog.h"

#include <QList>

class QCheckBox;
class QComboBox;

namespace kelvo::db {
class Database;
}

namespace kelvo::admin {

class TfrmLock : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmLock(QWidget *parent = nullptr, db::Database *db = nullptr);

    QComboBox *ComboBox1 = nullptr;    // years 2005 to 2050
    QList<QCheckBox *> CheckBoxes;     // CheckBox1 ... CheckBox12: Month_1 ... Month_12

    void FormCreate();
    void FormShow();
    void ComboBox1Change();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    void showYear(const QString &year);
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

}  // namespace kelvo::admin
