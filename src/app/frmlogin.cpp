/*
 * Asks for a user name and password and, once they match, makes that user the current one for the
 * rest of the program. The first show fills the combo box from the database and preselects the
 * name kept in the ini file. BitBtn1Click resolves the typed or chosen name to a user number,
 * reads that user's record and checks the password; a failure leaves the dialog open and the login
 * state untouched. On success the login state is filled first, because the later steps read the
 * user number and name from it, and accept() comes last.
 */
#include "app/frmlogin.h"
#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/password.h"
#include "db/dblog.h"
#include "db/sql.h"
#include "platform/messagebox.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::app {

using ui::msgError;

TFrmLogin::TFrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("Kelvo进销存增强版7.4"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(343, 202);

    auto *banner = new QLabel(QStringLiteral("欢迎您使用Kelvo进销存管理系统"), this);
    banner->setObjectName(QStringLiteral("Label1"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral("background:#1c3f94;color:white;font-size:16px;font-weight:bold;"));
    banner->setGeometry(0, 0, 343, 60);

    auto *l1 = new QLabel(QStringLiteral("用户名"), this);
    l1->setGeometry(50, 82, 60, 22);
    edt_UserNo = new QComboBox(this);
    edt_UserNo->setObjectName(QStringLiteral("edt_UserNo"));
    edt_UserNo->setEditable(true);
    // Typed text is for searching the list; without NoInsert, pressing Enter in the box would add
    // it as a new item that has no user number.
    edt_UserNo->setInsertPolicy(QComboBox::NoInsert);
    edt_UserNo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    edt_UserNo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    edt_UserNo->setGeometry(115, 82, 170, 22);

    auto *l2 = new QLabel(QStringLiteral("密  码"), this);
    l2->setGeometry(50, 116, 60, 22);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setEchoMode(QLineEdit::Password);
    Edit4->setGeometry(115, 116, 170, 22);
    Edit4->clear();

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(115, 158, 75, 27);
    // With autoDefault off on both buttons, QDialog does not click one of them when Enter is
    // pressed in a field; Enter in the password field has its own handler below.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(210, 158, 75, 27);
    BitBtn2->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmLogin::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ui::onEnter(Edit4, this, [this] { BitBtn1Click(); });
}

void TFrmLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_loaded)
        loadUsers();
    Edit4->setFocus();
}

void TFrmLogin::loadUsers()
{
    // Set before the query, so showEvent does not load the list a second time. A direct call still
    // refills it, since the box is cleared first.
    m_loaded = true;
    const IniFile ini(login().ExePath);
    const QString defaultUser = ini.readString(QStringLiteral("Login"), QStringLiteral("DefaultUser"));
    edt_UserNo->clear();
    for (const QSqlRecord &r :
         db::rows(appDb(), QStringLiteral("Select SetUserNo,UserName From SetUserView Order by SetUserNo")))
        edt_UserNo->addItem(r.value(1).toString(), r.value(0).toString());
    int selected = -1;
    for (int i = 0; i < edt_UserNo->count(); ++i) {
        if (edt_UserNo->itemText(i).compare(defaultUser, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    // Adding the first item to an empty combo box selects it, so -1 has to be set explicitly when
    // DefaultUser matches no name.
    edt_UserNo->setCurrentIndex(selected);
    if (selected < 0)
        edt_UserNo->setEditText(QString());
}

void TFrmLogin::BitBtn1Click()
{
    // The chosen user: the selected item, or the item whose name was typed.
    QVariant userNo;
    int idx = edt_UserNo->currentIndex();
    // Typing in an editable combo box does not move currentIndex, so the index counts only while
    // its text equals the edit text. Otherwise the whole text is looked up ignoring case: typing
    // "admin" finds an item "Admin".
    if (idx < 0 || edt_UserNo->itemText(idx) != edt_UserNo->currentText())
        idx = edt_UserNo->findText(edt_UserNo->currentText(), Qt::MatchFixedString);
    if (idx >= 0)
        userNo = edt_UserNo->itemData(idx);

    const auto user =
        db::firstRow(appDb(), QStringLiteral("Select * From SetUserView Where SetUserNo=:A1  Order by SetUserNo"),
                     {{QStringLiteral("A1"), userNo.isValid() ? userNo : QVariant(QString())}});
    // When no item matched, the missing number alone refuses the login, whatever the query
    // returned. The second test catches a user whose record has gone since the list was loaded.
    if (!userNo.isValid() || !user) {
        msgError(QStringLiteral("用户资料不存在!"), this);
        Edit4->setFocus();
        return;
    }
    const QString typed = Edit4->text();
    const QString stored = user->value(QStringLiteral("SetUserPassword")).toString();
    if (!verifyPassword(stored, typed)) {
        msgError(QStringLiteral("登陆密码录入有误，请稍新录入！"), this);
        Edit4->setFocus();
        return;
    }
    LoginState &l = login();
    l.setUser(*user);
    l.CurrentUserPassword = typed;
    // A password written in the clear (by hand or by an older program) is
    // kept as a hash from now on.
    upgradeStoredPassword(appDb(), l.CurrentUserNo, stored, typed);
    // The checked writes on the shared connection act for him.
    workOnAppDb(l);
    // The server's list of sessions names who works on this connection.
    db::Database::setSessionUser(l.CurrentUserNo);
    // The announcement is informative: a DbError is logged and the login goes on.
    try {
        appDb().announceSessionUser();
    } catch (const db::DbError &e) {
        log::dbError(e);
    }
    IniFile ini(l.ExePath);
    // Stores the name, not the number, because loadUsers compares DefaultUser with the item texts.
    ini.writeString(QStringLiteral("Login"), QStringLiteral("DefaultUser"), l.CurrentUserName);
    accept();
}

}  // namespace kelvo::app

#include "moc_frmlogin.cpp"
