#include "purchase/frmselectspeakfor.h"

namespace kelvo::purchase {

using documents::SourceCondition;

documents::SourcePickerKind TFrmSelectSpeakfor::pickerKind()
{
    documents::SourcePickerKind k;
    k.formName = QStringLiteral("FrmSelectSpeakfor");
    k.caption = QStringLiteral("采购单资料选择");
    k.conditions = {
        {SourceCondition::Type::DateRange, "chk_DD", "采购日期", "edt_DD1", "edt_DD2", "SpeakforDate"},
        {SourceCondition::Type::Like, "chk_SpeakforNo", "采购单号", "edt_SpeakforNo", {}, "SpeakforNo"},
        {SourceCondition::Type::Like, "chk_SpeakforOtherNo", "相关号码", "edt_SpeakforOtherNo", {}, "SpeakforOtherNo"},
        {SourceCondition::Type::Partner, "chk_SpeakforCustomerNo", "往来单位", "edt_SpeakforCustomerNo", {},
         "SpeakforCustomerNo"},
        {SourceCondition::Type::Person, "chk_SpeakforPerson", "经办人", "edt_SpeakforPerson", {}, "SpeakforUserNo"},
    };
    k.partnerShowType = 1;
    k.partnerTypes = {QStringLiteral("厂商"), QStringLiteral("客户/厂商")};
    k.sourceView = QStringLiteral("FindSelectSpeakfor");
    k.sourceKey = QStringLiteral("SpeakforNo");
    k.sourceDateColumn = QStringLiteral("SpeakforDate");
    k.sourcePartnerColumn = QStringLiteral("SpeakforCustomerNo");
    k.sourceFilter = QStringLiteral("NoExport <> 0");
    k.versionColumn = QStringLiteral("UserEditFlag");
    k.lineView = QStringLiteral("SpeakforDetailView");
    k.lineKey = QStringLiteral("SpeakforNo");
    k.lineSelect = QStringLiteral(
        "0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2, "
        "ItemUnit, ItemQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, ItemPrice, "
        "COALESCE(SpeakforStockinQuantity, 0) AS SpeakforStockinQuantity, "
        "ItemQuantity - COALESCE(SpeakforStockinQuantity, 0) AS NOStockinQuantity, SpeakforNeedDate, EstItm, "
        "SpeakforDetailNote");
    k.lineFilter = QStringLiteral("ItemQuantity > COALESCE(SpeakforStockinQuantity, 0)");
    k.typedField = QStringLiteral("NOStockinQuantity");
    k.emptyText = QStringLiteral("没有可供选择的记录，您无法进行选择作业。");
    k.noTickText = QStringLiteral("没有选择采购单明细！");
    return k;
}

TFrmSelectSpeakfor::TFrmSelectSpeakfor(const QString &supplierNo, QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(), parent, db), SupplierNo(supplierNo)
{
    presetPartner(supplierNo);
}

void TFrmSelectSpeakfor::done(int r)
{
    if (r == QDialog::Accepted)
        OrderEditFlag = pickedVersion();
    TFrmSourcePicker::done(r);
}

}  // namespace kelvo::purchase
