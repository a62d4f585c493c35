/*
 * Offers audited deliveries to a sales return and passes the ticked lines on to the return form.
 * pickInto reads the customer from the form, opens the window preset to it and routes each pick to
 * applyDeliveryPick, which does the filling and reports whether it took the lines.
 * registerSalesReturnPicker ties pickInto to the return screen.
 */
#include "sales/frmselectsales.h"

#include "documents/documentform.h"
#include "platform/lookupbox.h"
#include "platform/screenregistry.h"
#include "sales/frmsalesbackout.h"
#include "sales/registersales.h"

#include <QAction>

namespace kelvo::sales {

using documents::SourceCondition;

documents::SourcePickerKind TFrmSelectSales::pickerKind()
{
    documents::SourcePickerKind k;
    k.formName = QStringLiteral("FrmSelectSales");
    k.caption = QStringLiteral("销售单资料选择");
    k.conditions = {
        {SourceCondition::Type::DateRange, "chk_DD", "单据日期", "edt_DD1", "edt_DD2", "SalesDate"},
        {SourceCondition::Type::Like, "chk_SalesNo", "出库单号", "edt_SalesNo", {}, "SalesNo"},
        {SourceCondition::Type::Partner, "chk_SalesCustomerNo", "往来单位", "edt_SalesCustomerNo", {},
         "SalesCustomerNo"},
        {SourceCondition::Type::Like, "chk_SalesInvoiceNo", "发票号码", "edt_SalesInvoiceNo", {}, "SalesInvoiceNo"},
        // The related number filters as the order picker's does.
        {SourceCondition::Type::Like, "chk_SalesOtherNo", "相关号码", "edt_SalesOtherNo", {}, "SalesOtherNo"},
        {SourceCondition::Type::Person, "chk_SalesPerson", "经办人", "edt_SalesPerson", {}, "SalesPerson"},
        {SourceCondition::Type::Warehouse, "chk_SalesWarehouseNo", "仓    库", "edt_SalesWarehouseNo", {},
         "SalesWarehouseNo"},
    };
    k.partnerShowType = 2;
    k.partnerTypes = {QStringLiteral("客户"), QStringLiteral("客户/厂商")};
    // Audited deliveries, every line as delivered.
    k.sourceView = QStringLiteral("SalesMasterView");
    k.sourceKey = QStringLiteral("SalesNo");
    k.sourceDateColumn = QStringLiteral("SalesDate");
    k.sourcePartnerColumn = QStringLiteral("SalesCustomerNo");
    k.sourceFilter = QStringLiteral("SalesStatus = '已审核'");
    k.lineView = QStringLiteral("SalesDetailView");
    k.lineKey = QStringLiteral("SalesNo");
    k.lineSelect = QStringLiteral(
        "0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2, "
        "ItemUnit, SalesQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesPrice, SalesCostPrice, "
        "SalesSpeakforNo, SalesSpeakforItm, EstItm, ARQuantity, ARNo, CustomerOrderNo, SalesFLPrice, SalesDetailNote");
    k.selectCaption = QStringLiteral("选    择");
    // Appending leaves the window open, so one window can hand over several picks; pickInto
    // gathers its result accordingly.
    k.appendCaption = QStringLiteral("追    加");
    k.emptyText = QStringLiteral("没有可供选择的单据。");
    k.noLinesText = QStringLiteral("没有可供选择的单据明细。");
    k.noTickText = QStringLiteral("没有选择销售出库单明细，您无法进行选择作业。");
    return k;
}

// The number is trimmed once on entry, so a customer made of blanks alone counts as empty.
TFrmSelectSales::TFrmSelectSales(const QString &presetCustomerNo, QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(), parent, db), PresetCustomerNo(presetCustomerNo.trimmed())
{
    setObjectName(QStringLiteral("FrmSelectSales"));
    dxbrbtn1 = dxBarButton2;
    dxbrbtn2 = dxBarButton5;
    useSalesSettingsNames();
    presetPartner(PresetCustomerNo);
}

bool TFrmSelectSales::pickInto(documents::DocumentForm &form)
{
    // Only the return form has applyDeliveryPick, so another form type gives a null cast and is
    // refused, as is a return that is not in entry.
    auto *ret = qobject_cast<TFrmSalesBackout *>(&form);
    if (!ret || !form.inEntry())
        return false;
    QString customer;
    if (ui::TLookupBox *box = form.lookup(QStringLiteral("DBEditEh1"))) {
        // A non-blank Hint wins over the visible text: Hint C001 beside a displayed name gives
        // C001, while a blank Hint with the text " C002 " gives C002.
        customer = box->Hint().trimmed().isEmpty() ? box->text().trimmed() : box->Hint().trimmed();
        box->setFocus();
    }
    TFrmSelectSales dlg(customer, &form, &form.database());
    bool taken = false;
    dlg.setApply([ret, &taken](const documents::SourcePick &pick) {
        const bool ok = ret->applyDeliveryPick(pick);
        // Once a pick has been taken the result stays true: an accepted append followed by a
        // refused one still returns true. The window itself gets the outcome of the current pick
        // only.
        taken = taken || ok;
        return ok;
    });
    dlg.exec();
    return taken;
}

// The installed function captures nothing, so it can be kept and called after this registration
// returns.
void registerSalesReturnPicker(ui::ScreenRegistry &screens)
{
    // 选单 of the sales return.
    documents::DocumentForm::installSourcePicker(screens, QStringLiteral("FrmSalesBackout"), [](documents::DocumentForm &form) {
            return TFrmSelectSales::pickInto(form);
        });
}

}  // namespace kelvo::sales

#include "moc_frmselectsales.cpp"
