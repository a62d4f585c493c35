#pragma once
// "用户密码更改": the logged-in user changes his own password. The old
// password is checked against the stored hash; the new one is stored as a
// hash. Opens without a permission test.

#include "platform/basedialog.h"

class QLineEdit;

namespace kelvo::db {
class Database;
}

namespace kelvo::admin {

class TFrmChangePassword : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmChangePassword(QWidget *parent = nullptr, db::Database *db = nullptr);

    QLineEdit *Edit1 = nullptr;  // "旧密码"
    QLineEdit *Edit2 = nullptr;  // "新密码"
    QLineEdit *Edit3 = nullptr;  // "确认密码"

    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
};

}  // namespace kelvo::admin
