#pragma once
// TFrmLogin: the login dialog shown before the main window.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelvo::app {

class TFrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);

    QComboBox *edt_UserNo = nullptr;  // item texts: user names; item data: user numbers
    QLineEdit *Edit4 = nullptr;       // password
    QPushButton *BitBtn1 = nullptr;   // 确定
    QPushButton *BitBtn2 = nullptr;   // 取消

    // Fills the user list and preselects DefaultUser (done on show).
    void loadUsers();

protected:
    void showEvent(QShowEvent *e) override;

private slots:
    void BitBtn1Click();

private:
    bool m_loaded = false;
};

}  // namespace kelvo::app
