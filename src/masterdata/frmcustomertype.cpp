/*
 * Describes the partner-type table to the shared category dialog and forwards the type operations
 * to the shared category code. The dialog, the subtree test and the delete all take their table,
 * columns and messages from the one description returned by customerTypeKind(), so a change there
 * reaches all three.
 */
#include "masterdata/frmcustomertype.h"

#include "entry/selectpickers.h"

namespace kelvo::masterdata {

using entry::TfrmSelectCustomerType;

const CategoryTypeKind &customerTypeKind()
{
    // Built by the lambda on the first call and kept for the rest of the program, so the returned
    // reference stays valid for dialogs that hold on to it.
    static const CategoryTypeKind k = [] {
        CategoryTypeKind k;
        k.table = QStringLiteral("CustomerTypeTable");
        k.keyColumn = QStringLiteral("CustomerTypeNo");
        k.nameColumn = QStringLiteral("CustomerTypeName");
        k.parentColumn = QStringLiteral("CustomerTypeParent");
        k.memberTable = QStringLiteral("CustomerTable");
        k.master = masters::Master::PartnerCategory;
        // Lets the user choose the parent type in a modal picker. Cancelling gives an empty
        // string, the same result as choosing no type.
        k.pickParent = [](QWidget *parent, db::Database *db) -> QString {
            TfrmSelectCustomerType dlg(parent, db);
            return dlg.exec() == QDialog::Accepted ? dlg.CustomerTypeNo : QString();
        };
        k.objectName = QStringLiteral("FrmCustomerType");
        k.title = QStringLiteral("单位类别维护");
        k.parentBoxName = QStringLiteral("edt_CustomerType");
        k.numberLabel = QStringLiteral("类别编号");
        k.nameLabel = QStringLiteral("类别名称");
        k.parentLabel = QStringLiteral("上级类别");
        k.enterInParentGoesToOk = false;
        k.sameAsParent = QStringLiteral("类别编号不可同上级类别编号相同！");
        k.emptyOnNew = QStringLiteral("客户类别编号或类别名称不可为空，请您重新录入。");
        k.existsSuffix = QStringLiteral("】的客户厂商类别已存在客户厂商类别主档中！");
        k.emptyName = QStringLiteral("类别名称不可为空，请您重新录入。");
        k.parentInSubtree = QStringLiteral("上级类别不可为当前类别或其下级类别！");
        k.deleteNone = QStringLiteral("没有可供删除的类别资料，您无法进行删除作业。");
        k.deleteHasChildren = QStringLiteral("当前类别仍有子类别存在，您无法进行删除作业。");
        k.deleteHasMembers = QStringLiteral("当前类别下仍有资料存在，您无法进行删除作业。");
        k.deleteQuestion = QStringLiteral("确定要删除当前类别资料吗？");
        k.deleteFailed = QStringLiteral("类别资料删除过程中发生错误，请您稍候再试。");
        return k;
    }();
    return k;
}

TFrmCustomerType::TFrmCustomerType(QWidget *parent, db::Database *db) : TFrmCategoryType(customerTypeKind(), parent, db) {}

bool TFrmCustomerType::isInSubtree(db::Database &db, const QString &typeNo, const QString &candidate)
{
    return TFrmCategoryType::isInSubtree(db, customerTypeKind(), typeNo, candidate);
}

// Supplies the partner-type description; the checks, the question and the transaction run in
// deleteCategoryType.
bool deleteCustomerType(db::Database &d, const QString &typeNo, QWidget *parent)
{
    return deleteCategoryType(d, customerTypeKind(), typeNo, parent);
}

}  // namespace kelvo::masterdata

#include "moc_frmcustomertype.cpp"
