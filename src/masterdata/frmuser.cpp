/*
 * Configures the employee list with its department tree and replaces the frame's three tree
 * commands with its own. Each command works on the department selected in the tree, leaves the
 * change itself to the department dialog or to deleteUserType, and reloads the tree only after
 * something was saved or deleted. The tree then gets the affected department selected again,
 * except after a delete.
 */
#include "masterdata/frmuser.h"

#include "platform/session.h"
#include "db/dialect.h"
#include "masterdata/frmedituser.h"
#include "masterdata/frmusertype.h"
#include "masterdata/registermasterdata.h"
#include "platform/categorytree.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>

namespace kelvo::masterdata {

using kelvo::ui::msgWarning;

// Builds a new configuration on each call. The department rights are read from login() at that
// moment, so the user's login has to be in place before the list is created.
MasterListConfig employeeListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmUser");
    c.caption = QStringLiteral("员工基本资料维护");
    c.table = QStringLiteral("UserTable");
    c.keyField = QStringLiteral("UserNo");
    c.openSql = QStringLiteral("Select * From UserTable Order by UserNo");
    c.orderBy = QStringLiteral("UserNo");
    c.keywordColumns = {QStringLiteral("UserNo"), QStringLiteral("UserName")};
    c.trimKeyword = true;
    c.searchLabel = QStringLiteral("查询条件");
    c.titleSort = true;
    c.reportName = QStringLiteral("员工资料表");
    c.hasTree = true;
    // Filled by position, and most of the entries are plain texts, so two swapped ones would still
    // compile. Keep the order in step with the members of the tree description.
    c.tree = {QStringLiteral("UserTypeTable"),
              QStringLiteral("UserTypeNo"),
              QStringLiteral("UserTypeName"),
              QStringLiteral("UserTypeParent"),
              QStringLiteral("UserTypeNo"),
              db::dialect::getUserType(QStringLiteral("A1")),
              {QStringLiteral("新增部门"), QStringLiteral("修改部门"), QStringLiteral("删除部门")},
              login().AddUserType,
              login().EditUserType,
              login().DeleteUserType,
              QStringLiteral("请您选择一个部门进行新增。")};
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的记录，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的记录，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("您确定要删除此员工资料吗?");
    c.master = masters::Master::Employee;
    c.references = {{QStringLiteral("UserTypeNo"), masters::Master::EmployeeCategory}};
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditUser(l); };
    return c;
}

TFrmUser::TFrmUser(QWidget *parent, db::Database *db) : TFrmMasterList(employeeListConfig(), parent, db)
{
    TreeView1->setTextStyle(kelvo::ui::CategoryText::KeyAndName);
    // Clears the frame's connections to this object first, otherwise one click could run two
    // handlers.
    disconnect(DeptAddButton, &QAction::triggered, this, nullptr);
    disconnect(DeptEditButton, &QAction::triggered, this, nullptr);
    disconnect(DeptDeleteButton, &QAction::triggered, this, nullptr);
    connect(DeptAddButton, &QAction::triggered, this, &TFrmUser::DeptAddButtonClick);
    connect(DeptEditButton, &QAction::triggered, this, &TFrmUser::DeptEditButtonClick);
    connect(DeptDeleteButton, &QAction::triggered, this, &TFrmUser::DeptDeleteButtonClick);
}

void TFrmUser::reloadTree(const QString &select)
{
    TreeView1->reload();
    // An empty key means only read again, with no department to select.
    if (!select.isEmpty())
        TreeView1->selectKey(select);
}

void TFrmUser::DeptAddButtonClick()
{
    TFrmUserType dlg(this, &database());
    dlg.Tag = 1;
    dlg.ParentPreset = currentCategory();
    // Holds the number from the latest saved signal. If the dialog saves D1 and then D2 before
    // closing, the tree is read once and D2 selected. The dialog's result is not asked, so
    // departments saved before a cancel show up as well.
    QString last;
    connect(&dlg, &TFrmUserType::saved, this, [&last](const QString &no) { last = no; });
    dlg.exec();
    if (!last.isEmpty())
        reloadTree(last);
}

void TFrmUser::DeptEditButtonClick()
{
    // The key is kept from before the dialog opens, because the same department is selected again
    // after the reload.
    const QString key = currentCategory();
    if (key.isEmpty()) {
        msgWarning(QStringLiteral("没有选中可供修改的部门资料，您无法进行修改作业。"), this);
        return;
    }
    TFrmUserType dlg(this, &database());
    dlg.Tag = 2;
    dlg.CurrentDeptNo = key;
    if (dlg.exec() == QDialog::Accepted)
        reloadTree(key);
}

void TFrmUser::DeptDeleteButtonClick()
{
    // The selected key is passed on even when it is empty. After a delete that key no longer
    // exists, hence the reload without a selection.
    if (deleteUserType(database(), currentCategory(), this))
        reloadTree({});
}

void registerFrmUser(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmUser"), QStringLiteral("TFrmUser"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmUser(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmuser.cpp"
