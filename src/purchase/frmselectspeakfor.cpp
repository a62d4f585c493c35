/*
 * Describes the picker that offers a supplier's purchase orders with their open lines, and keeps
 * the row version of the chosen order for the caller. The constructor builds the base dialog from
 * pickerKind and presets the supplier; done stores the version on acceptance.
 */
#include "purchase/frmselectspeakfor.h"

#include "purchase/purchaseform.h"

namespace kelvo::purchase {

documents::SourcePickerKind TFrmSelectSpeakfor::pickerKind()
{
    documents::SourcePickerKind k;
    k.formName = QStringLiteral("FrmSelectSpeakfor");
    k.caption = QStringLiteral("采购单资料选择");
    supplierSourceKind(k, QStringLiteral("Speakfor"), QStringLiteral("采购日期"), QStringLiteral("采购单号"),
                       QStringLiteral("SpeakforUserNo"));
    k.sourceView = QStringLiteral("FindSelectSpeakfor");
    k.sourceFilter = QStringLiteral("NoExport <> 0");
    k.versionColumn = QStringLiteral("UserEditFlag");
    k.lineView = QStringLiteral("SpeakforDetailView");
    k.lineKey = QStringLiteral("SpeakforNo");
    // A missing received quantity counts as 0. With 10 ordered and 4 received, NOStockinQuantity
    // is 6; a line with 10 of 10 received is dropped by lineFilter.
    k.lineSelect = sourceItemColumns() +
                   QStringLiteral(", COALESCE(SpeakforStockinQuantity, 0) AS SpeakforStockinQuantity, "
                                  "ItemQuantity - COALESCE(SpeakforStockinQuantity, 0) AS NOStockinQuantity, "
                                  "SpeakforNeedDate, EstItm, SpeakforDetailNote");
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
    // A cancelled dialog leaves OrderEditFlag as it was, so read it only after OK.
    if (r == QDialog::Accepted)
        OrderEditFlag = pickedVersion();
    TFrmSourcePicker::done(r);
}

}  // namespace kelvo::purchase

#include "moc_frmselectspeakfor.cpp"
