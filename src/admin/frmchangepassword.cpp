/*
 * Lets the logged-in user replace their own password. A click on BitBtn1 reads the stored value,
 * verifies the old password, compares the two new entries and then calls firm::changePassword,
 * which makes the binding decision. Each check that fails returns early and leaves the dialog
 * open. The session's copy of the password changes only after the write has succeeded.
 */
#include "admin/frmchangepassword.h"

#include "admin/registeradmin.h"
#include "core/appcontext.h"
#include "core/firmsettings.h"
#include "core/rightcheck.h"
#include "platform/session.h"
#include "core/password.h"
#include "db/database.h"
#include "db/sql.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::admin {

// A null db stands for the shared connection, which database() looks up on each call. A given one
// is only pointed to, so it must outlive the dialog.
TFrmChangePassword::TFrmChangePassword(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmChangePassword"));
    setWindowTitle(QStringLiteral("用户密码更改"));
    setFixedSize(380, 150);
    Bevel1->hide();
    BitBtn1->setGeometry(290, 20, 70, 25);
    BitBtn2->setGeometry(290, 55, 70, 25);
    auto edit = [this](const QString &name, const QString &caption, int y) {
        auto *l = new QLabel(caption, this);
        l->setGeometry(24, y, 60, 22);
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(20);
        e->setGeometry(90, y, 170, 22);
        return e;
    };
    Edit1 = edit(QStringLiteral("Edit1"), QStringLiteral("旧密码"), 20);
    Edit2 = edit(QStringLiteral("Edit2"), QStringLiteral("新密码"), 60);
    Edit3 = edit(QStringLiteral("Edit3"), QStringLiteral("确认密码"), 100);
    // keyPressEvent relies on this chain: focusNextChild follows it, so Enter walks from the old
    // password to the new one, the confirmation and then BitBtn1.
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmChangePassword::BitBtn1Click);
}

db::Database &TFrmChangePassword::database() const { return m_db ? *m_db : appDb(); }

void TFrmChangePassword::keyPressEvent(QKeyEvent *e)
{
    // Enter in an edit moves on to the next control.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && qobject_cast<QLineEdit *>(focusWidget())) {
        focusNextChild();
        return;
    }
    TFrmBaseDialog::keyPressEvent(e);
}

void TFrmChangePassword::BitBtn1Click()
{
    // Spaces at either end are dropped from all three entries, so " abc " counts as "abc" in the
    // checks and in what is stored.
    const QString oldTyped = Edit1->text().trimmed();
    const QString newTyped = Edit2->text().trimmed();
    db::Database &db = database();
    const QString userNo = login().CurrentUserNo;
    QString stored;
    bool found = false;
    try {
        if (const auto row =
                db::firstRow(db, QStringLiteral("Select SetUserPassword From SetUserTable Where SetUserNo = :A1"),
                             {{QStringLiteral("A1"), userNo}})) {
            found = true;
            stored = row->value(0).toString();
        }
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("口令更改过程中发生错误,请您稍候再试!"), e, this);
        return;
    }
    // A missing user row and a wrong password give the same message; without a row verifyPassword
    // is not called at all.
    if (!found || !verifyPassword(stored, oldTyped)) {
        ui::msgWarning(QStringLiteral("旧口令录入有误,请您重新录入!"), this);
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    if (newTyped != Edit3->text().trimmed()) {
        ui::msgWarning(QStringLiteral("两次口令录入不一致,请您重新录入!"), this);
        Edit2->selectAll();
        Edit2->setFocus();
        return;
    }
    try {
        // The old password is tested again under the row's lock: changed at
        // another workstation meanwhile, it no longer matches.
        if (!firm::changePassword(db, userNo, oldTyped, newTyped)) {
            ui::msgWarning(QStringLiteral("旧口令录入有误,请您重新录入!"), this);
            Edit1->selectAll();
            Edit1->setFocus();
            return;
        }
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const std::exception &e) {
        ui::msgWarning(QStringLiteral("口令更改过程中发生错误,请您稍候再试!"), e, this);
        return;
    }
    // Reached only after a successful write, so a refused or failed change leaves the session with
    // the password that still applies.
    login().CurrentUserPassword = newTyped;
    ui::msgInfo(QStringLiteral("口令成功修改!"), this);
    acceptWithOk();
}

void registerFrmChangePassword(ui::ScreenRegistry &screens)
{
    // The factory passes no database, so a dialog opened through the registry works on appDb().
    screens.add({QStringLiteral("FrmChangePassword"), QStringLiteral("TFrmChangePassword"),
                 ui::ScreenKind::Modal,
                 [](QWidget *parent) -> QWidget * { return new TFrmChangePassword(parent); }});
}

}  // namespace kelvo::admin

#include "moc_frmchangepassword.cpp"
