/*
 * Fills, checks and collects the five inputs through which one warehouse row is added or changed
 * on the shared master editor frame. The frame works through the overrides: clearFields or
 * LoadRecord sets the inputs, checkFields judges them and fieldValues turns them into a column
 * map. The keeper travels as an employee number in the Hint of Edit3 while the box shows the name,
 * so the check and the saved map read the Hint, not the text.
 */
#include "masterdata/frmeditwarehouse.h"

#include "db/database.h"
#include "entry/editboxes.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kelvo::masterdata {

using entry::lineEdit;
using entry::TFrmSelectUser;

using kelvo::ui::msgWarning;

namespace {


}  // namespace

TFrmEditWarehouse::TFrmEditWarehouse(TFrmMasterList *list)
    : TFrmMasterEditor(list, QStringLiteral("FrmEditWarehouse"), QStringLiteral("仓库资料编辑"), QStringLiteral("下一条"),
                       QStringLiteral("上一条"))
{
    PriorButton->setObjectName(QStringLiteral("SpeedButton2"));
    NextButton->setObjectName(QStringLiteral("SpeedButton3"));
    Edit1 = lineEdit(Body, QStringLiteral("Edit1"), 15);
    Edit2 = lineEdit(Body, QStringLiteral("Edit2"), 20);
    Edit3 = new kelvo::ui::TLookupBox(Body);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaxLength(10);
    // Typing a number accepts only a current employee.
    Edit3->setLookup(kelvo::ui::TLookupBox::sqlLookup(
        QStringLiteral("Select UserNo,UserName From UserTable where (EnabledFlag='在职') and (UserNo=:A1)"),
        QStringLiteral("UserNo"), QStringLiteral("UserName"), &database()));
    // Opens the employee picker on the same database as the editor. A cancelled dialog returns a
    // null string instead of a number.
    Edit3->setPicker([this]() -> QString {
        TFrmSelectUser dlg(this, &database());
        if (dlg.exec() != QDialog::Accepted)
            return {};
        return dlg.UserNo;
    });
    Edit4 = lineEdit(Body, QStringLiteral("Edit4"), 50);
    Edit5 = lineEdit(Body, QStringLiteral("Edit5"), 100);
    auto *form = new QFormLayout(Body);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("仓库编号"), Edit1);
    form->addRow(QStringLiteral("仓库名称"), Edit2);
    form->addRow(QStringLiteral("仓库管理员"), Edit3);
    form->addRow(QStringLiteral("仓库位置"), Edit4);
    form->addRow(QStringLiteral("说明信息"), Edit5);
    setEnterNext(Edit3, Edit4);
    setMinimumWidth(380);
}

void TFrmEditWarehouse::clearFields()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit4, Edit5})
        e->clear();
    // The keeper is cleared through clearRecord because the box holds an employee number besides
    // the visible name, which is why it is not in the loop above.
    Edit3->clearRecord();
    Edit1->setFocus();
}

void TFrmEditWarehouse::LoadRecord(const QVariantMap &row)
{
    Edit1->setText(row.value(QStringLiteral("WarehouseNo")).toString());
    Edit2->setText(row.value(QStringLiteral("WarehouseName")).toString());
    // A keeper who has left is still shown.
    const QString storer = row.value(QStringLiteral("WarehouseStorer")).toString();
    const QVariant name = database().scalar(QStringLiteral("Select UserName From UserTable where UserNo=:A1"),
                                            {{QStringLiteral("A1"), storer}});
    // A number with no employee row empties the box, so checkFields asks for a keeper before such
    // a warehouse can be saved.
    if (name.isValid())
        Edit3->setRecord(storer, name.toString());
    else
        Edit3->clearRecord();
    Edit4->setText(row.value(QStringLiteral("WarehouseArea")).toString());
    Edit5->setText(row.value(QStringLiteral("WarehouseNote")).toString());
}

void TFrmEditWarehouse::warnAt(const QString &text, QWidget *field)
{
    msgWarning(text, this);
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->selectAll();
    field->setFocus();
}

// Stops at the first input that fails, warns and puts the focus on that field; true means the
// inputs may be saved. The number is tested only on an add, both for being empty and for being
// taken.
bool TFrmEditWarehouse::checkFields(bool add)
{
    // A keeper being typed is looked up first, as leaving the box would.
    if (Edit3->hasFocus())
        Edit3->leave();
    db::Database &d = database();
    if (add && Edit1->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("仓库编号不可为空，请您重新录入。"), Edit1);
        return false;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        warnAt(QStringLiteral("仓库名称不可为空，请您重新录入。"), Edit2);
        return false;
    }
    // Asks again for a current employee, since LoadRecord also shows a keeper who has left. Such a
    // warehouse opens normally but cannot be saved until another keeper is chosen.
    if (!d.scalar(QStringLiteral("Select UserNo From UserTable where (EnabledFlag='在职') and (UserNo=:A1)"),
                  {{QStringLiteral("A1"), Edit3->Hint().trimmed()}})
             .isValid()) {
        warnAt(QStringLiteral("仓库管理员资料录入有误，请您重新录入。"), Edit3);
        return false;
    }
    if (add && d.scalar(QStringLiteral("Select WarehouseNo From WarehouseTable Where WarehouseNo=:A1"),
                        {{QStringLiteral("A1"), Edit1->text().trimmed()}})
                   .isValid()) {
        warnAt(QStringLiteral("当前仓库已存在，请您重新录入。"), Edit1);
        return false;
    }
    return true;
}

QVariantMap TFrmEditWarehouse::fieldValues() const
{
    return {{QStringLiteral("WarehouseNo"), Edit1->text().trimmed()},
            {QStringLiteral("WarehouseName"), Edit2->text().trimmed()},
            {QStringLiteral("WarehouseStorer"), Edit3->Hint().trimmed()},
            {QStringLiteral("WarehouseArea"), Edit4->text().trimmed()},
            {QStringLiteral("WarehouseNote"), Edit5->text().trimmed()}};
}

// Leaves the other fields as they are after an add and selects the number, so typing replaces it
// for the next warehouse.
void TFrmEditWarehouse::afterAdd()
{
    Edit1->selectAll();
    Edit1->setFocus();
}

}  // namespace kelvo::masterdata

#include "moc_frmeditwarehouse.cpp"
