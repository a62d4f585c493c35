/*
 * Describes the item-type tree once and hands that description to shared code: the dialog's
 * constructor, the subtree test and the delete all take the same CategoryTypeKind. The functions
 * below add no logic beyond this forwarding, so a changed column, text or picker in the
 * description reaches all three together.
 */
#include "masterdata/frmitemtype.h"

#include "entry/selectpickers.h"

namespace kelvo::masterdata {

using entry::TfrmSelectItemType;

const CategoryTypeKind &itemTypeKind()
{
    // The lambda runs on the first call only; later calls return a reference to the same constant
    // object, which lives until the program ends.
    static const CategoryTypeKind k = [] {
        CategoryTypeKind k;
        k.table = QStringLiteral("ItemTypeTable");
        k.keyColumn = QStringLiteral("ItemTypeNo");
        k.nameColumn = QStringLiteral("ItemTypeName");
        k.parentColumn = QStringLiteral("ItemTypeParent");
        k.memberTable = QStringLiteral("ItemTable");
        k.master = masters::Master::ItemCategory;
        // Runs the picker modally and takes its number only when it was accepted. Cancel gives an
        // empty text.
        k.pickParent = [](QWidget *parent, db::Database *db) -> QString {
            TfrmSelectItemType dlg(parent, db);
            return dlg.exec() == QDialog::Accepted ? dlg.ItemTypeNo : QString();
        };
        k.objectName = QStringLiteral("FrmItemType");
        k.title = QStringLiteral("商品类别资料维护");
        k.parentBoxName = QStringLiteral("edt_Dept");
        k.numberLabel = QStringLiteral("类别编号");
        k.nameLabel = QStringLiteral("类别名称");
        k.parentLabel = QStringLiteral("上级类别");
        k.enterInParentGoesToOk = false;
        k.sameAsParent = QStringLiteral("类别编号不可同上级类别编号相同！");
        k.emptyOnNew = QStringLiteral("商品类别或类别名称不可为空，请您重新录入。");
        // Begins with the closing bracket, so the text put before it has to bring the opening 【.
        k.existsSuffix = QStringLiteral("】的商品类别已存在于类别主档中！");
        k.emptyName = QStringLiteral("类别名称不可为空，请您重新录入。");
        k.parentInSubtree = QStringLiteral("上级类别不可为当前类别或其下级类别！");
        k.deleteNone = QStringLiteral("您没有选中任何商品类别资料，无法进行删除作业。");
        k.deleteHasChildren = QStringLiteral("当前商品类别下仍有子类别存在，您无法进行删除作业。");
        k.deleteHasMembers = QStringLiteral("当前商品类别下仍有商品资料存在，您无法进行删除作业。");
        k.deleteQuestion = QStringLiteral("您确定要删除此商品类别资料吗？");
        k.deleteFailed = QStringLiteral("作业删除过程中发生错误，请您稍候再试。");
        return k;
    }();
    return k;
}

TFrmItemType::TFrmItemType(QWidget *parent, db::Database *db) : TFrmCategoryType(itemTypeKind(), parent, db) {}

bool TFrmItemType::isInSubtree(db::Database &db, const QString &typeNo, const QString &candidate)
{
    return TFrmCategoryType::isInSubtree(db, itemTypeKind(), typeNo, candidate);
}

bool deleteItemType(db::Database &d, const QString &typeNo, QWidget *parent)
{
    return deleteCategoryType(d, itemTypeKind(), typeNo, parent);
}

}  // namespace kelvo::masterdata

#include "moc_frmitemtype.cpp"
