/*
 * Describes the picker that offers a supplier's audited purchase receipts with their lines. The
 * constructor hands pickerKind to the base dialog and then presets the supplier; searching,
 * ticking and appending are left to the base class.
 */
#include "purchase/frmselectstockin.h"

#include "purchase/purchaseform.h"

namespace kelvo::purchase {

using documents::SourceCondition;

documents::SourcePickerKind TFrmSelectStockin::pickerKind()
{
    documents::SourcePickerKind k;
    k.formName = QStringLiteral("FrmSelectStockin");
    k.caption = QStringLiteral("采购入库单资料选择");
    supplierSourceKind(k, QStringLiteral("Stockin"), QStringLiteral("入库日期"), QStringLiteral("入库单号"),
                       QStringLiteral("StockinPerson"));
    // Added after supplierSourceKind has set up the common conditions, so the warehouse is one
    // more condition on top of those.
    k.conditions.append({SourceCondition::Type::Warehouse, QStringLiteral("chk_StockinWarehouseNo"),
                         QStringLiteral("仓    库"), QStringLiteral("edt_StockinWarehouseNo"), {},
                         QStringLiteral("StockinWarehouseNo")});
    k.sourceView = QStringLiteral("StockinMasterView");
    // The status is compared as text, so it must match the stored word exactly; receipts in
    // another state aren't offered.
    k.sourceFilter = QStringLiteral("StockinCheckStatus = '已审核'");
    k.lineView = QStringLiteral("StockinDetailView");
    k.lineKey = QStringLiteral("StockinNo");
    // Every line of the receipt, as received: nothing records what returns took back.
    k.lineSelect =
        sourceItemColumns() + QStringLiteral(", SpeakforNo, SpeakforItm, EstItm, APQuantity, APNo, StockinDetailNote");
    k.appendCaption = QStringLiteral("追    加");
    k.appendKeepsTicks = true;
    k.emptyText = QStringLiteral("没有可供选择的入库单据，您无法进行选择作业。");
    k.noLinesText = QStringLiteral("没有可供选择的入库单明细，您无法进行选择作业。");
    k.noTickText = QStringLiteral("没有选择入库单明细，您无法进行选择作业。");
    return k;
}

TFrmSelectStockin::TFrmSelectStockin(const QString &supplierNo, QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(), parent, db), SupplierNo(supplierNo)
{
    // Needs the finished base dialog, since the preset works on the supplier condition set up from
    // the kind.
    presetPartner(supplierNo);
}

}  // namespace kelvo::purchase

#include "moc_frmselectstockin.cpp"
