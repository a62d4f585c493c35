/*
 * Describes the department tree for the shared category code, which does the actual work: the
 * dialog, the subtree test and the delete each receive this one description. What is specific to
 * departments is thus confined to its tables, texts, picker and Enter behaviour.
 */
#include "masterdata/frmusertype.h"

#include "entry/selectpickers.h"

namespace kelvo::masterdata {

using entry::TfrmSelectDept;

const CategoryTypeKind &userTypeKind()
{
    // Created on the first call and kept for the rest of the program, so the reference returned
    // stays valid for dialogs that hold on to it.
    static const CategoryTypeKind k = [] {
        CategoryTypeKind k;
        k.table = QStringLiteral("UserTypeTable");
        k.keyColumn = QStringLiteral("UserTypeNo");
        k.nameColumn = QStringLiteral("UserTypeName");
        k.parentColumn = QStringLiteral("UserTypeParent");
        k.memberTable = QStringLiteral("UserTable");
        k.master = masters::Master::EmployeeCategory;
        // The picker is a local object, so its number is returned as a QString of its own before
        // the dialog is destroyed. Cancel returns an empty one.
        k.pickParent = [](QWidget *parent, db::Database *db) -> QString {
            TfrmSelectDept dlg(parent, db);
            return dlg.exec() == QDialog::Accepted ? dlg.UserTypeNo : QString();
        };
        k.objectName = QStringLiteral("FrmUserType");
        k.title = QStringLiteral("员工部门资料维护");
        k.parentBoxName = QStringLiteral("edt_Dept");
        k.numberLabel = QStringLiteral("部门编号");
        k.nameLabel = QStringLiteral("部门名称");
        k.parentLabel = QStringLiteral("上级部门");
        // Differs from the item types, where this is false.
        k.enterInParentGoesToOk = true;
        k.sameAsParent = QStringLiteral("部门编号不可同上级部门编号相同！");
        k.emptyOnNew = QStringLiteral("部门编号或部门名称不可为空，请您重新录入。");
        // Only the end of a message: the opening 【 has to come from the text in front of it.
        k.existsSuffix = QStringLiteral("】部门资料已存在部门档中。");
        k.emptyName = QStringLiteral("部门名称名称不可为空，请您重新录入。");
        k.parentInSubtree = QStringLiteral("上级部门不可为当前部门或其下级部门！");
        k.deleteNone = QStringLiteral("没有选中可供删除的部门资料，请您稍候再试。");
        k.deleteHasChildren = QStringLiteral("此部门资料仍有下级部门存在，无法进行删除作业。");
        k.deleteHasMembers = QStringLiteral("此部门里仍有员工资料存在，您无法进行删除作业。");
        k.deleteQuestion = QStringLiteral("您确定要进行删除作业吗？");
        k.deleteFailed = QStringLiteral("作业删除过程中发生错误，请您稍候再试。");
        return k;
    }();
    return k;
}

TFrmUserType::TFrmUserType(QWidget *parent, db::Database *db) : TFrmCategoryType(userTypeKind(), parent, db) {}

bool TFrmUserType::isInSubtree(db::Database &db, const QString &deptNo, const QString &candidate)
{
    return TFrmCategoryType::isInSubtree(db, userTypeKind(), deptNo, candidate);
}

bool deleteUserType(db::Database &d, const QString &deptNo, QWidget *parent)
{
    return deleteCategoryType(d, userTypeKind(), deptNo, parent);
}

}  // namespace kelvo::masterdata

#include "moc_frmusertype.cpp"
