/*
 * Builds the settings and search dialogs of three purchasing documents as tables of data and
 * attaches them to their forms. Each builder starts a kind from the form name, the dialog name and
 * the title, fills its editors or conditions and returns it by value. The dialog classes in the
 * header call the same builders from their constructors, while installPurchaseDialogs passes the
 * results to the installers, so a change to a builder reaches both routes. The builders share no
 * state and can be called in any order.
 */
#include "purchase/purchasedialogs.h"

#include "documents/dialogmembers.h"
#include "purchase/frmselectsalesspeakfor1.h"

namespace kelvo::purchase {

using namespace documents;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

SettingsDialogKind setStockinKind()
{
    // The first name is the document form the settings belong to, the second the dialog's own. The
    // last text is the error message, which settings kinds have and search kinds do not.
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmStockin"), QStringLiteral("frmSetStockin"),
                                        QStringLiteral("采购入库单参数设置"),
                                        QStringLiteral("采购入库单参数设置错误，请您稍候再试！"));
    // chk_AutoPayment refers to the account list by the string edt_DefaultAccountName, so the two
    // must be renamed together. The setting names AutoPayment, DefaultAccountName, PaymentType and
    // DefaultWarehouse are read again by presetGoodsDocument under the same strings; a name
    // changed only here would leave that preset without its value.
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("交货地点自动带往来单位主档")),
        autoCheckCheck(),
        // Clearing cash purchase clears the account chosen for it.
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款购买(审核后自动付款)"),
                      QStringLiteral("AutoPayment"), false, QStringLiteral("edt_DefaultAccountName")),
        autoPrintCheck(),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("默认付款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认付款类型"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        defaultPersonLookup(),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouse"), QStringLiteral("默认仓库")),
        defaultDiscountNumber(),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

// The order's dialog differs from the receipt's in two ways. Its payment tick stands for a
// prepayment at a rate, so a rate editor goes with it and the tick names no account editor to
// clear. It also has no default warehouse.
SettingsDialogKind setSpeakforKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmSpeakfor"), QStringLiteral("frmSetSpeakfor"),
                                        QStringLiteral("采购单参数设置"),
                                        QStringLiteral("采购单参数设置过程中发生错误，请稍候再试！"));
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("交货地点自动带往来单位主档")),
        autoCheckCheck(),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("自动支付一定比率的预付款"),
                      QStringLiteral("AutoPayment")),
        autoPrintCheck(),
        settingsNumber(QStringLiteral("edt_AutoPaymentRate"), QStringLiteral("预付款比率"),
                       QStringLiteral("AutoPaymentRate"), 0, 0),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("默认付款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        defaultPersonLookup(),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认付款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        defaultDiscountNumber(),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

// The return reuses the receipt's setting names with captions that speak of refunds. This is what
// lets presetGoodsDocument fill either document with the same code.
SettingsDialogKind setBackoutKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmBackOut"), QStringLiteral("frmSetBackout"),
                                        QStringLiteral("采购退货单参数设置"),
                                        QStringLiteral("采购退货单参数设置错误，请您稍候再试！"));
    // autoCheckCheck gets its own caption here, because the user has to know that a return with
    // too little stock is still saved but stays unaudited.
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("退货地点等信息自动带往来单位主档")),
        // The return reminds of short stock unless the user turned it off.
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒"), QStringLiteral("AutoStock"),
                      true),
        autoCheckCheck(QStringLiteral("存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款退货(审核后自动退款)"),
                      QStringLiteral("AutoPayment")),
        autoPrintCheck(),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("默认退款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认退款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        defaultPersonLookup(),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouse"), QStringLiteral("默认仓库")),
        defaultDiscountNumber(),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

// ---------------------------------------------------------------- search

namespace {
// A short name that keeps the condition tables readable. A call through a function pointer gets no
// default arguments, so each row must give all five values, and searchCondition must stay a single
// function without overloads for auto to work.
constexpr auto cond = &searchCondition;
}  // namespace

// Each row gives the condition's type, check box, caption, editor and searched column, in that
// order. The type decides which sort of editor is meant, so the editor name has to change with it:
// Like rows use an Edit, Status a ComboBox, and Partner, Person and Warehouse a DBEditEh.
SearchDialogKind stockinSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmStockin"), QStringLiteral("FrmStockinSearchCondition"),
                                    QStringLiteral("采购入库单资料查询"));
    // VardonName is the one column here without the Stockin prefix; the other two search dialogs
    // use it for the partner's name as well.
    k.conditions = {
        searchDates("单据日期", "StockinDate"),
        cond(T::Like, "chk_StockinNo", "入库单号", "Edit1", "StockinNo"),
        cond(T::Status, "chk_StockinStatus", "审核状态", "ComboBox1", "StockinCheckStatus"),
        cond(T::Partner, "chk_StockinCustomerNo", "往来单位", "DBEditEh1", "StockinCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "Edit3", "VardonName"),
        cond(T::Person, "chk_StockinPerson", "经办人", "DBEditEh2", "StockinUserNo"),
        cond(T::Warehouse, "chk_StockinWarehouseNo", "仓    库", "DBEditEh3", "StockinWarehouseNo"),
        cond(T::Like, "chk_StockinInvoiceNo", "发票号码", "Edit12", "StockinInvoiceNo"),
        cond(T::Like, "chk_StockinOtherNo", "相关单号", "Edit13", "StockinOtherNo"),
    };
    return k;
}

// The order is searched by address and note, and offers no audit status or warehouse condition.
// trimmed wraps single rows, so it is decided row by row: the order number has it, the partner's
// name does not.
SearchDialogKind speakforSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmSpeakfor"), QStringLiteral("FrmSpeakforSearchCondition"),
                                    QStringLiteral("采购单资料查询"));
    k.conditions = {
        searchDates("单据日期", "SpeakforDate"),
        trimmed(cond(T::Like, "chk_SpeakforNo", "采购单号", "Edit1", "SpeakforNo")),
        trimmed(cond(T::Like, "chk_SpeakforOtherNo", "相关单号", "Edit2", "SpeakforOtherNo")),
        cond(T::Partner, "chk_CustomerNo", "往来单位", "DBEditEh1", "SpeakforCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "Edit3", "VardonName"),
        cond(T::Person, "chk_SpeakforPerson", "经办人", "DBEditEh2", "SpeakforUserNo"),
        trimmed(cond(T::Like, "chk_SpeakforAddress", "交货地点", "Edit7", "SpeakforAddress")),
        trimmed(cond(T::Like, "chk_SpeakforNote", "备注信息", "Edit8", "SpeakforNote")),
    };
    return k;
}

SearchDialogKind backoutSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmBackOut"), QStringLiteral("FrmBackoutSearchCondition"),
                                    QStringLiteral("退货单资料查询"));
    // Set for the return alone; the receipt and order dialogs keep the default.
    k.enterMovesFocus = true;
    k.conditions = {
        searchDates("日   期", "BackoutDate"),
        trimmed(cond(T::Like, "chk_BackoutNo", "退货单号", "Edit1", "BackoutNo")),
        cond(T::Status, "chk_BackoutStatus", "审核状态", "ComboBox1", "BackoutCheckStatus"),
        cond(T::Partner, "chk_BackoutCustomerNo", "往来单位", "DBEditEh1", "BackoutCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "Edit3", "VardonName"),
        cond(T::Person, "chk_BackoutPerson", "经办人", "DBEditEh2", "BackoutUserNo"),
        // Equality: a number that is part of other warehouse numbers finds only its own.
        trimmed(cond(T::Warehouse, "chk_BackoutWarehouseNo", "仓    库", "DBEditEh3", "BackoutWarehouseNo")),
        trimmed(cond(T::Like, "chk_BackoutInvoiceNo", "发票号码", "Edit12", "BackoutInvoiceNo")),
        trimmed(cond(T::Like, "chk_BackoutOtherNo", "相关号码", "Edit13", "BackoutOtherNo")),
    };
    return k;
}

// ---------------------------------------------------------------- installation

void installPurchaseDialogs(ui::ScreenRegistry &screens)
{
    // The kinds in the braces are temporaries that live until the loop ends. The installer
    // receives a reference to each, so anything needed later has to be kept as a copy.
    for (const SettingsDialogKind &settings : {setStockinKind(), setSpeakforKind(), setBackoutKind()})
        installSettings(screens, settings);
    // A new search dialog needs its builder added to this list as well as a dialog class in the
    // header; the class alone does not attach it to a form.
    for (const SearchDialogKind &search : {stockinSearchKind(), speakforSearchKind(), backoutSearchKind()})
        installSearch(screens, search);
    // 选单 of the purchase order: sales-order lines.
    DocumentForm::installSourcePicker(screens, QStringLiteral("FrmSpeakfor"), [](DocumentForm &form) {
        // The lambda captures nothing and works on the form it is called with, so one registration
        // serves any number of open order forms.
        return TFrmSelectSalesSpeakfor1::pickInto(form);
    });
}

}  // namespace kelvo::purchase

#include "moc_purchasedialogs.cpp"
