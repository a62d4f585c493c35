/*
 * Describes four dialogs as data: the settings and the search conditions of sales deliveries and
 * of sales returns. Functions build a kind by value, with a form name, captions and a list of
 * editors or conditions, and a dialog's constructor passes that kind to the shared base class.
 * Classes here add only what a kind can't express, such as a click handler or renamed buttons.
 * Controls are tied together by object name strings, so a name used in two places must be spelled
 * the same in both. installDeliveryDialogs enters the dialogs in the screen registry under their
 * form names.
 */
#include "sales/deliverydialogs.h"
#include "platform/commandguard.h"

#include "documents/dialogmembers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace kelvo::sales {

using namespace documents;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

namespace {
// The editors both kinds end with: person, warehouse, discount, row count.
QList<SettingsEditor> lastEditors()
{
    // A change here reaches both settings dialogs; an editor meant for one of them belongs in that
    // kind's own list.
    return {
        defaultPersonLookup(),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouseNo"), QStringLiteral("默认仓库")),
        defaultDiscountNumber(),
        settingsRowCount(QStringLiteral("cob_DefaultRowCount"), QStringLiteral("表格行数")),
    };
}
}  // namespace

SettingsDialogKind setSalesKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmSales"), QStringLiteral("frmSetSales"),
                                        QStringLiteral("销售出库单设置"),
                                        QStringLiteral("销售出库单参数设置错误，请您稍候再试！"));
    // This assignment replaces the whole list, so the shared editors must be appended after it or
    // they would be lost. TfrmSetSales looks up chk_AutoPayment and cob_DefaultAccountName by
    // these names.
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("交货地点等信息自动带往来单位档")),
        autoCheckCheck(QStringLiteral("存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款销售(审核后自动收款)"),
                      QStringLiteral("AutoPayment")),
        autoPrintCheck(),
        // Short stock is reminded of unless the user turned it off.
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒"), QStringLiteral("AutoStock"),
                      true),
        settingsList(QStringLiteral("cob_DefaultAccountName"), QStringLiteral("收款默认帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
    };
    k.editors << lastEditors();
    return k;
}

SettingsDialogKind setSalesBackoutKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmSalesBackout"), QStringLiteral("frmSetSalesBackout"),
                                        QStringLiteral("销售退货单参数设置"),
                                        QStringLiteral("销售退货单参数设置错误，请您稍候再试！"));
    // The last argument of chk_AutoPayment names cob_PaymentType, an editor further down this same
    // list, so the two strings must stay equal. The false before it stands where the delivery's
    // stock reminder passes true.
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("交货地点等信息自动带往来单位档")),
        autoCheckCheck(),
        // Clearing cash return clears the payment method chosen for it.
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款退货(审核后自动退款)"),
                      QStringLiteral("AutoPayment"), false, QStringLiteral("cob_PaymentType")),
        autoPrintCheck(),
        settingsList(QStringLiteral("cob_DefaultAccountName"), QStringLiteral("默认退款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsList(QStringLiteral("cob_PaymentType"), QStringLiteral("默认付款方式"), QStringLiteral("PaymentType"),
                     QStringLiteral("Select PaymentType From PaymentTypeTable Order by PaymentType")),
    };
    k.editors << lastEditors();
    return k;
}

TfrmSetSales::TfrmSetSales(const QString &userNo, QWidget *parent, db::Database *db)
    : TFrmSettingsDialog(setSalesKind(), userNo, parent, db)
{
    // The base has been constructed with the kind by now, so its controls can be looked up by
    // name. Without such a check box nothing is connected. The lambda drops the click's argument
    // because the handler reads the box itself.
    if (QCheckBox *c = checkBox(QStringLiteral("chk_AutoPayment")))
        ui::onClicked(c, this, [this](bool) { chk_AutoPaymentClick(); });
}

// The earlier choice is not kept: with entry 3 selected, ticking moves to 0, and clearing then
// moves to -1, which is no selection in Qt.
void TfrmSetSales::chk_AutoPaymentClick()
{
    // Ticked: the empty first entry; cleared: none.
    comboBox(QStringLiteral("cob_DefaultAccountName"))
        ->setCurrentIndex(checkBox(QStringLiteral("chk_AutoPayment"))->isChecked() ? 0 : -1);
}

// ---------------------------------------------------------------- search

namespace {
// A function pointer carries no default arguments, so every call through it must pass all five.
// Overloading searchCondition would make this initialisation ambiguous.
constexpr auto cond = &searchCondition;

// The statement handed back as ResultSQL. No typed text is trimmed in these
// dialogs.
SearchDialogKind deliverySearchKind(const QString &formName, const QString &caption)
{
    SearchDialogKind k = customerSearchKind(formName, caption);
    // Set here once, so that the delivery and the return hand back their statement under the same
    // name.
    k.resultName = QStringLiteral("ResultSQL");
    return k;
}
}  // namespace

SearchDialogKind salesSearchKind()
{
    SearchDialogKind k = deliverySearchKind(QStringLiteral("FrmSales"), QStringLiteral("销售出库单查询"));
    // Each row pairs a check box and its editor with the column searched, and the type selects the
    // sort of condition.
    k.conditions = {
        searchDates("单据日期", "SalesDate"),
        cond(T::Like, "chk_SalesNo", "出库单号", "Edit1", "SalesNo"),
        cond(T::Status, "chk_SalesStatus", "审核状态", "ComboBox1", "SalesStatus"),
        cond(T::Partner, "chk_SalesCustomerNo", "往来单位", "DBEditEh1", "SalesCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "edt_CustomerName", "CustomerName"),
        cond(T::Person, "chk_SalesPerson", "经办人", "DBEditEh2", "SalesPerson"),
        cond(T::Warehouse, "chk_SalesWarehouseNo", "仓    库", "DBEditEh3", "SalesWarehouseNo"),
        cond(T::Like, "chk_SalesInvoiceNo", "发票号码", "Edit12", "SalesInvoiceNo"),
        cond(T::Like, "chk_SalesOtherNo", "相关号码", "Edit13", "SalesOtherNo"),
    };
    return k;
}

SearchDialogKind salesBackoutSearchKind()
{
    SearchDialogKind k = deliverySearchKind(QStringLiteral("FrmSalesBackout"), QStringLiteral("销售退货单查询"));
    // The columns carry the return's own prefix, so the delivery's list can't be shared; the
    // return reason is an additional condition.
    k.conditions = {
        searchDates("单据日期", "SalesBackoutDate"),
        cond(T::Like, "chk_SalesBackoutNo", "退货单号", "Edit1", "SalesBackoutNo"),
        cond(T::Status, "chk_SalesBackoutStatus", "审核状态", "ComboBox1", "SalesBackoutStatus"),
        cond(T::Partner, "chk_SalesBackoutCustomerNo", "往来单位", "DBEditEh1", "SalesBackoutCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "edt_CustomerName", "CustomerName"),
        cond(T::Person, "chk_SalesBackoutPerson", "经办人", "DBEditEh2", "SalesBackoutPerson"),
        // The return's master names its warehouse column without "No".
        cond(T::Warehouse, "chk_SalesBackoutWarehouseNo", "仓    库", "DBEditEh3", "SalesBackoutWarehouse"),
        cond(T::Like, "chk_SalesBackoutInvoiceNo", "发票号码", "Edit12", "SalesBackoutInvoiceNo"),
        cond(T::Like, "chk_SalesBackoutOtherNo", "相关号码", "Edit13", "SalesBackoutOtherNo"),
        cond(T::Like, "chk_SalesBackoutCase", "退货原因", "Edit15", "SalesBackoutCase"),
    };
    return k;
}

TFrmSalesBackoutSearchCondition::TFrmSalesBackoutSearchCondition(QWidget *parent, db::Database *db)
    : TFrmSearchDialog(salesBackoutSearchKind(), parent, db)
{
    // Only the Qt object names change. C++ code still uses the members BitBtn1 and BitBtn2, while
    // a lookup by object name has to ask for BitBtn3 and BitBtn4.
    BitBtn1->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn4"));
}

// ---------------------------------------------------------------- installation

void installDeliveryDialogs(ui::ScreenRegistry &screens)
{
    // The kind is built here just to read its form name, which keeps the registration in step with
    // the dialog.
    installSettings<TfrmSetSales>(screens, setSalesKind().formName);
    installSettings<TfrmSetSalesBackout>(screens, setSalesBackoutKind().formName);
    // The delivery's search is installed from its kind alone. The return's names its class, since
    // the button names are set in that constructor.
    installSearch(screens, salesSearchKind());
    installSearch<TFrmSalesBackoutSearchCondition>(screens, salesBackoutSearchKind().formName);
}

}  // namespace kelvo::sales

#include "moc_deliverydialogs.cpp"
