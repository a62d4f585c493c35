#include "masterdata/frmcustomertype.h"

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

TFrmCustomerType::TFrmCustomerType(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmCustomerType"));
    setWindowTitle(QStringLiteral("单位类别维护"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(20);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(30);
    edt_CustomerType = new kelvo::ui::TLookupBox(this);
    edt_CustomerType->setObjectName(QStringLiteral("edt_CustomerType"));
    edt_CustomerType->setLookup(kelvo::ui::TLookupBox::sqlLookup(
        QStringLiteral("Select * From CustomerTypeTable Where CustomerTypeNo=:A1"), QStringLiteral("CustomerTypeNo"),
        QStringLiteral("CustomerTypeName"), m_db));
    edt_CustomerType->setPicker([this]() -> QString {
        TfrmSelectCustomerType dlg(this, m_db);
        return dlg.exec() == QDialog::Accepted ? dlg.CustomerTypeNo : QString();
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("类别编号"), Edit1);
    form->addRow(QStringLiteral("类别名称"), Edit2);
    form->addRow(QStringLiteral("上级类别"), edt_CustomerType);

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

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmCustomerType::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto *enter = new EnterFilter(this, [this](QObject *o) {
        if (o == Edit1) {
            Edit2->setFocus();
            return true;
        }
        if (o == Edit2) {
            edt_CustomerType->setFocus();
            return true;
        }
        return false;
    });
    Edit1->installEventFilter(enter);
    Edit2->installEventFilter(enter);
}

db::Database &TFrmCustomerType::database() const { return m_db ? *m_db : appDb(); }

void TFrmCustomerType::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmCustomerType::FormShow()
{
    if (Tag == 1) {
        Edit1->clear();
        Edit2->clear();
        edt_CustomerType->clearRecord();
        if (!ParentPreset.isEmpty()) {
            const QVariant name = database().scalar(
                QStringLiteral("Select CustomerTypeName From CustomerTypeTable Where CustomerTypeNo=:A1"),
                {{QStringLiteral("A1"), ParentPreset}});
            if (name.isValid())
                edt_CustomerType->setRecord(ParentPreset, name.toString());
        }
        Edit1->setFocus();
        return;
    }
    Edit1->setEnabled(false);
    QSqlQuery q = database().exec(QStringLiteral("Select * From CustomerTypeTable Where CustomerTypeNo=:A1"),
                                  {{QStringLiteral("A1"), CurrentTypeNo}});
    if (q.next()) {
        Edit1->setText(q.value(QStringLiteral("CustomerTypeNo")).toString());
        Edit2->setText(q.value(QStringLiteral("CustomerTypeName")).toString());
        const QString parent = q.value(QStringLiteral("CustomerTypeParent")).toString();
        const QVariant name = database().scalar(
            QStringLiteral("Select CustomerTypeName From CustomerTypeTable Where CustomerTypeNo=:A1"), {{QStringLiteral("A1"), parent}});
        if (!parent.isEmpty() && name.isValid())
            edt_CustomerType->setRecord(parent, name.toString());
        else
            edt_CustomerType->clearRecord();
    }
    Edit2->setFocus();
}

bool TFrmCustomerType::isInSubtree(db::Database &db, const QString &typeNo, const QString &candidate)
{
    if (candidate.isEmpty())
        return false;
    return db.scalar(QStringLiteral("Select Count(*) From CustomerTypeTable Where CustomerTypeNo=:A2 And CustomerTypeNo In (") +
                         db::dialect::getCustomerType(QStringLiteral("A1")) + QLatin1Char(')'),
                     {{QStringLiteral("A1"), typeNo}, {QStringLiteral("A2"), candidate}})
               .toInt() > 0;
}

void TFrmCustomerType::BitBtn1Click()
{
    // A parent being typed is looked up first, as leaving the field would.
    if (edt_CustomerType->hasFocus())
        edt_CustomerType->leave();
    const QString number = Edit1->text();
    const QString parent = edt_CustomerType->Hint();
    if (number == parent) {
        msgError(QStringLiteral("类别编号不可同上级类别编号相同！"), this);
        return;
    }
    db::Database &d = database();
    if (Tag == 1) {
        if (number.trimmed().isEmpty() || Edit2->text().trimmed().isEmpty()) {
            msgWarning(QStringLiteral("客户类别编号或类别名称不可为空，请您重新录入。"), this);
            Edit1->setFocus();
            return;
        }
        Edit1->selectAll();
        Edit1->setFocus();
        try {
            db::Transaction tx(d);
            if (d.scalar(QStringLiteral("Select 1 From CustomerTypeTable Where CustomerTypeNo=:A1"), {{QStringLiteral("A1"), number}})
                    .isValid()) {
                tx.rollback();
                msgWarning(QStringLiteral("编号为【") + number + QStringLiteral("】的客户厂商类别已存在客户厂商类别主档中！"), this);
                Edit1->selectAll();
                Edit1->setFocus();
                return;
            }
            d.exec(QStringLiteral("Insert Into CustomerTypeTable (CustomerTypeNo, CustomerTypeName, CustomerTypeParent) Values (:A1, :A2, :A3)"),
                   {{QStringLiteral("A1"), number}, {QStringLiteral("A2"), Edit2->text()}, {QStringLiteral("A3"), parent}});
            tx.commit();
        } catch (const db::DbError &e) {
            msgWarning(QStringLiteral("作业新增过程中发生错误，请检查此编号是否已存在。"), e, this);
            return;
        }
        emit saved(number);
        return;  // stays open for the next type
    }
    if (Edit2->text().trimmed().isEmpty()) {
        msgWarning(QStringLiteral("类别名称不可为空，请您重新录入。"), this);
        Edit2->selectAll();
        Edit2->setFocus();
        return;
    }
    // The parent must not lie inside the type's own subtree.
    if (isInSubtree(d, CurrentTypeNo, parent)) {
        msgWarning(QStringLiteral("上级类别不可为当前类别或其下级类别！"), this);
        edt_CustomerType->setFocus();
        return;
    }
    try {
        db::Transaction tx(d);
        d.exec(QStringLiteral("Update CustomerTypeTable Set CustomerTypeName=:A2, CustomerTypeParent=:A3 Where CustomerTypeNo=:A1"),
               {{QStringLiteral("A1"), CurrentTypeNo}, {QStringLiteral("A2"), Edit2->text()}, {QStringLiteral("A3"), parent}});
        tx.commit();
    } catch (const db::DbError &e) {
        msgWarning(QStringLiteral("作业修改过程中发生错误，请您稍候再试。"), e, this);
        return;
    }
    emit saved(CurrentTypeNo);
    accept();
}

bool deleteCustomerType(db::Database &d, const QString &typeNo, QWidget *parent)
{
    if (typeNo.isEmpty()) {
        msgWarning(QStringLiteral("没有可供删除的类别资料，您无法进行删除作业。"), parent);
        return false;
    }
    const db::Params key{{QStringLiteral("A1"), typeNo}};
    if (d.scalar(QStringLiteral("Select Count(*) From CustomerTypeTable where CustomerTypeParent=:A1"), key).toInt() > 0) {
        msgWarning(QStringLiteral("当前类别仍有子类别存在，您无法进行删除作业。"), parent);
        return false;
    }
    if (d.scalar(QStringLiteral("Select Count(*) From CustomerTable where CustomerTypeNo=:A1"), key).toInt() > 0) {
        msgWarning(QStringLiteral("当前类别下仍有资料存在，您无法进行删除作业。"), parent);
        return false;
    }
    if (!msgQuestion(QStringLiteral("确定要删除当前类别资料吗？"), parent))
        return false;
    try {
        db::Transaction tx(d);
        d.exec(QStringLiteral("Delete From CustomerTypeTable Where CustomerTypeNo=:A1"), key);
        tx.commit();
    } catch (const db::DbError &e) {
        msgWarning(QStringLiteral("类别资料删除过程中发生错误，请您稍候再试。"), e, parent);
        return false;
    }
    return true;
}

}  // namespace kelvo::masterdata
