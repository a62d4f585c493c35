#include "masterdata/frmusertype.h"

#include "core/appcontext.h"
#include "db/database.h"
#include "db/dialect.h"
#include "masterdata/selectpickers.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::masterdata {

using kelvo::ui::msgError;
using kelvo::ui::msgQuestion;
using kelvo::ui::msgWarning;

namespace {

class EnterFilter : public QObject {
public:
    EnterFilter(QObject *parent, std::function<bool(QObject *)> fn) : QObject(parent), m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent *>(e)->key();
            if ((k == Qt::Key_Return || k == Qt::Key_Enter) && m_fn(o))
                return true;
        }
        return false;
    }

private:
    std::function<bool(QObject *)> m_fn;
};

}  // namespace

TFrmUserType::TFrmUserType(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmUserType"));
    setWindowTitle(QStringLiteral("员工部门资料维护"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(30);
    edt_Dept = new kelvo::ui::TLookupBox(this);
    edt_Dept->setObjectName(QStringLiteral("edt_Dept"));
    edt_Dept->setLookup(kelvo::ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From UserTypeTable where UserTypeNo=:A1"), QStringLiteral("UserTypeNo"),
        QStringLiteral("UserTypeName"), m_db));
    edt_Dept->setPicker([this]() -> QString {
        TfrmSelectDept dlg(this, m_db);
        return dlg.exec() == QDialog::Accepted ? dlg.UserTypeNo : QString();
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("部门编号"), Edit1);
    form->addRow(QStringLiteral("部门名称"), Edit2);
    form->addRow(QStringLiteral("上级部门"), edt_Dept);

    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setMinimumWidth(340);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmUserType::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto *enter = new EnterFilter(this, [this](QObject *o) {
        if (o == Edit1) {
            Edit2->setFocus();
            return true;
        }
        if (o == Edit2) {
            edt_Dept->setFocus();
            return true;
        }
        if (o == edt_Dept) {
            BitBtn1->setFocus();
            return true;
        }
        return false;
    });
    Edit1->installEventFilter(enter);
    Edit2->installEventFilter(enter);
    edt_Dept->installEventFilter(enter);
}

db::Database &TFrmUserType::database() const { return m_db ? *m_db : appDb(); }

void TFrmUserType::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmUserType::FormShow()
{
    if (Tag == 1) {
        Edit1->clear();
        Edit2->clear();
        edt_Dept->clearRecord();
        if (!ParentPreset.isEmpty()) {
            const QVariant name = database().scalar(
                QStringLiteral("Select UserTypeName From UserTypeTable where UserTypeNo=:A1"),
                {{QStringLiteral("A1"), ParentPreset}});
            if (name.isValid())
                edt_Dept->setRecord(ParentPreset, name.toString());
        }
        Edit1->setFocus();
        return;
    }
    Edit1->setEnabled(false);
    QSqlQuery q = database().exec(QStringLiteral("Select * From UserTypeTable where UserTypeNo=:A1"),
                                  {{QStringLiteral("A1"), CurrentDeptNo}});
    if (q.next()) {
        Edit1->setText(q.value(QStringLiteral("UserTypeNo")).toString());
        Edit2->setText(q.value(QStringLiteral("UserTypeName")).toString());
        const QString parent = q.value(QStringLiteral("UserTypeParent")).toString();
        const QVariant name = database().scalar(
            QStringLiteral("Select UserTypeName From UserTypeTable where UserTypeNo=:A1"), {{QStringLiteral("A1"), parent}});
        if (!parent.isEmpty() && name.isValid())
            edt_Dept->setRecord(parent, name.toString());
        else
            edt_Dept->clearRecord();
    }
    Edit2->setFocus();
}

bool TFrmUserType::isInSubtree(db::Database &db, const QString &deptNo, const QString &candidate)
{
    if (candidate.isEmpty())
        return false;
    return db.scalar(QStringLiteral("Select Count(*) From UserTypeTable where UserTypeNo=:A2 And UserTypeNo In (") +
                         db::dialect::getUserType(QStringLiteral("A1")) + QLatin1Char(')'),
                     {{QStringLiteral("A1"), deptNo}, {QStringLiteral("A2"), candidate}})
               .toInt() > 0;
}

void TFrmUserType::BitBtn1Click()
{
    // A parent being typed is looked up first, as leaving the box would.
    if (edt_Dept->hasFocus())
        edt_Dept->leave();
    const QString number = Edit1->text();
    const QString parent = edt_Dept->Hint();
    if (number == parent) {
        msgError(QStringLiteral("部门编号不可同上级部门编号相同！"), this);
        return;
    }
    db::Database &d = database();
    if (Tag == 1) {
        if (number.trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()) {
            msgWarning(QStringLiteral("部门编号或部门名称不可为空，请您重新录入。"), this);
            Edit1->setFocus();
            return;
        }
        Edit1->selectAll();
        Edit1->setFocus();
        try {
            db::Transaction tx(d);
            if (d.scalar(QStringLiteral("Select UserTypeNo From UserTypeTable Where UserTypeNo=:A1"),
                         {{QStringLiteral("A1"), number}})
                    .isValid()) {
                tx.rollback();
                msgWarning(QStringLiteral("编号为【") + number + QStringLiteral("】部门资料已存在部门档中。"), this);
                Edit1->selectAll();
                Edit1->setFocus();
                return;
            }
            d.exec(QStringLiteral("Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values (:A1, :A2, :A3)"),
                   {{QStringLiteral("A1"), number}, {QStringLiteral("A2"), Edit2->text()}, {QStringLiteral("A3"), parent}});
            tx.commit();
        } catch (const db::DbError &e) {
            msgWarning(QStringLiteral("作业新增过程中发生错误，请检查此编号是否已存在。"), e, this);
            return;
        }
        emit saved(number);
        return;  // stays open for the next department
    }
    if (Edit2->text().trimmed().isEmpty()) {
        msgWarning(QStringLiteral("部门名称名称不可为空，请您重新录入。"), this);
        Edit2->selectAll();
        Edit2->setFocus();
        return;
    }
    // The parent must not lie inside the department's own subtree.
    if (isInSubtree(d, CurrentDeptNo, parent)) {
        msgWarning(QStringLiteral("上级部门不可为当前部门或其下级部门！"), this);
        edt_Dept->setFocus();
        return;
    }
    try {
        db::Transaction tx(d);
        d.exec(QStringLiteral("Update UserTypeTable Set UserTypeName=:A2, UserTypeParent=:A3 Where UserTypeNo=:A1"),
               {{QStringLiteral("A1"), CurrentDeptNo}, {QStringLiteral("A2"), Edit2->text()}, {QStringLiteral("A3"), parent}});
        tx.commit();
    } catch (const db::DbError &e) {
        msgWarning(QStringLiteral("作业修改过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    emit saved(CurrentDeptNo);
    accept();
}

bool deleteUserType(db::Database &d, const QString &deptNo, QWidget *parent)
{
    if (deptNo.isEmpty()) {
        msgWarning(QStringLiteral("没有选中可供删除的部门资料，请您稍候再试。"), parent);
        return false;
    }
    const db::Params key{{QStringLiteral("A1"), deptNo}};
    if (d.scalar(QStringLiteral("Select Count(*) From UserTypeTable where UserTypeParent=:A1"), key).toInt() > 0) {
        msgWarning(QStringLiteral("此部门资料仍有下级部门存在，无法进行删除作业。"), parent);
        return false;
    }
    if (d.scalar(QStringLiteral("Select Count(*) From UserTable where UserTypeNo=:A1"), key).toInt() > 0) {
        msgWarning(QStringLiteral("此部门里仍有员工资料存在，您无法进行删除作业。"), parent);
        return false;
    }
    if (!msgQuestion(QStringLiteral("您确定要进行删除作业吗？"), parent))
        return false;
    try {
        db::Transaction tx(d);
        d.exec(QStringLiteral("Delete From UserTypeTable Where UserTypeNo=:A1"), key);
        tx.commit();
    } catch (const db::DbError &e) {
        msgWarning(QStringLiteral("作业删除过程中发生错误，请您稍候再试。"), e, parent);
        return false;
    }
    return true;
}

}  // namespace kelvo::masterdata
