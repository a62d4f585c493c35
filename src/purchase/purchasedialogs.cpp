#include "purchase/purchasedialogs.h"

#include "core/loginstate.h"
#include "documents/documentform.h"
#include "purchase/frmselectsalesspeakfor1.h"

namespace kelvo::purchase {

using documents::SearchCondition;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

documents::SettingsDialogKind setStockinKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmStockin");
    k.dialogName = QStringLiteral("frmSetStockin");
    k.caption = QStringLiteral("采购入库单参数设置");
    k.view = QStringLiteral("StockinSetView");
    k.table = QStringLiteral("StockinSetTable");
    k.failureText = QStringLiteral("采购入库单参数设置错误，请您稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("交货地点自动带往来单位主档"),
                      QStringLiteral("AutoCustomerAddress")),
        settingsCheck(QStringLiteral("chk_AutoCheck"), QStringLiteral("存盘后自动审核"), QStringLiteral("AutoCheck")),
        // Clearing cash purchase clears the account chosen for it.
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款购买(审核后自动付款)"),
                      QStringLiteral("AutoPayment"), false, QStringLiteral("edt_DefaultAccountName")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("默认付款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认付款类型"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouse"), QStringLiteral("默认仓库")),
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

documents::SettingsDialogKind setSpeakforKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmSpeakfor");
    k.dialogName = QStringLiteral("frmSetSpeakfor");
    k.caption = QStringLiteral("采购单参数设置");
    k.view = QStringLiteral("SpeakforSetView");
    k.table = QStringLiteral("SpeakforSetTable");
    k.failureText = QStringLiteral("采购单参数设置过程中发生错误，请稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("交货地点自动带往来单位主档"),
                      QStringLiteral("AutoCustomerAddress")),
        settingsCheck(QStringLiteral("chk_AutoCheck"), QStringLiteral("存盘后自动审核"), QStringLiteral("AutoCheck")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("自动支付一定比率的预付款"),
                      QStringLiteral("AutoPayment")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        settingsNumber(QStringLiteral("edt_AutoPaymentRate"), QStringLiteral("预付款比率"),
                       QStringLiteral("AutoPaymentRate"), 0, 0),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("默认付款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认付款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

documents::SettingsDialogKind setBackoutKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmBackOut");
    k.dialogName = QStringLiteral("frmSetBackout");
    k.caption = QStringLiteral("采购退货单参数设置");
    k.view = QStringLiteral("BackoutSetView");
    k.table = QStringLiteral("BackoutSetTable");
    k.failureText = QStringLiteral("采购退货单参数设置错误，请您稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("退货地点等信息自动带往来单位主档"),
                      QStringLiteral("AutoCustomerAddress")),
        // The return reminds of short stock unless the user turned it off.
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒"), QStringLiteral("AutoStock"),
                      true),
        settingsCheck(QStringLiteral("chk_AutoCheck"),
                      QStringLiteral("存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)"),
                      QStringLiteral("AutoCheck")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款退货(审核后自动退款)"),
                      QStringLiteral("AutoPayment")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("默认退款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认退款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouse"), QStringLiteral("默认仓库")),
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

// ---------------------------------------------------------------- search

namespace {
const QStringList kStatuses{QStringLiteral("已审核"), QStringLiteral("未审核")};

SearchCondition cond(T type, const char *check, const char *caption, const char *edit, const char *column,
                     bool trim = false, const char *edit2 = "")
{
    SearchCondition c;
    c.type = type;
    c.checkName = QString::fromUtf8(check);
    c.caption = QString::fromUtf8(caption);
    c.editName = QString::fromUtf8(edit);
    c.editName2 = QString::fromUtf8(edit2);
    c.column = QString::fromUtf8(column);
    c.trim = trim;
    if (type == T::Status)
        c.items = kStatuses;
    return c;
}
}  // namespace

documents::SearchDialogKind stockinSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmStockin");
    k.dialogName = QStringLiteral("FrmStockinSearchCondition");
    k.caption = QStringLiteral("采购入库单资料查询");
    k.masterView = QStringLiteral("StockinMasterView");
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "StockinDate", false, "DateTimePicker2"),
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

documents::SearchDialogKind speakforSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmSpeakfor");
    k.dialogName = QStringLiteral("FrmSpeakforSearchCondition");
    k.caption = QStringLiteral("采购单资料查询");
    k.masterView = QStringLiteral("SpeakforMasterView");
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "SpeakforDate", false, "DateTimePicker2"),
        cond(T::Like, "chk_SpeakforNo", "采购单号", "Edit1", "SpeakforNo", true),
        cond(T::Like, "chk_SpeakforOtherNo", "相关单号", "Edit2", "SpeakforOtherNo", true),
        cond(T::Partner, "chk_CustomerNo", "往来单位", "DBEditEh1", "SpeakforCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "Edit3", "VardonName"),
        cond(T::Person, "chk_SpeakforPerson", "经办人", "DBEditEh2", "SpeakforUserNo"),
        cond(T::Like, "chk_SpeakforAddress", "交货地点", "Edit7", "SpeakforAddress", true),
        cond(T::Like, "chk_SpeakforNote", "备注信息", "Edit8", "SpeakforNote", true),
    };
    return k;
}

documents::SearchDialogKind backoutSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmBackOut");
    k.dialogName = QStringLiteral("FrmBackoutSearchCondition");
    k.caption = QStringLiteral("退货单资料查询");
    k.masterView = QStringLiteral("BackoutMasterView");
    k.enterMovesFocus = true;
    k.conditions = {
        cond(T::DateRange, "chk_DD", "日   期", "DateTimePicker1", "BackoutDate", false, "DateTimePicker2"),
        cond(T::Like, "chk_BackoutNo", "退货单号", "Edit1", "BackoutNo", true),
        cond(T::Status, "chk_BackoutStatus", "审核状态", "ComboBox1", "BackoutCheckStatus"),
        cond(T::Partner, "chk_BackoutCustomerNo", "往来单位", "DBEditEh1", "BackoutCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "Edit3", "VardonName"),
        cond(T::Person, "chk_BackoutPerson", "经办人", "DBEditEh2", "BackoutUserNo"),
        // Equality: a number that is part of other warehouse numbers finds only its own.
        cond(T::Warehouse, "chk_BackoutWarehouseNo", "仓    库", "DBEditEh3", "BackoutWarehouseNo", true),
        cond(T::Like, "chk_BackoutInvoiceNo", "发票号码", "Edit12", "BackoutInvoiceNo", true),
        cond(T::Like, "chk_BackoutOtherNo", "相关号码", "Edit13", "BackoutOtherNo", true),
    };
    return k;
}

// ---------------------------------------------------------------- installation

void installPurchaseDialogs()
{
    using documents::DocumentForm;
    const QList<std::pair<documents::SettingsDialogKind, documents::SearchDialogKind>> kinds{
        {setStockinKind(), stockinSearchKind()},
        {setSpeakforKind(), speakforSearchKind()},
        {setBackoutKind(), backoutSearchKind()},
    };
    for (const auto &[settings, search] : kinds) {
        DocumentForm::installSettingsDialog(settings.formName, [settings](DocumentForm &form) {
            documents::TFrmSettingsDialog dlg(settings, login().CurrentUserNo, &form, &form.database());
            dlg.exec();
        });
        DocumentForm::installSearchDialog(search.formName,
                                          [search](DocumentForm &form, QString &sql, db::Params &params) {
                                              return documents::TFrmSearchDialog::run(search, form, sql, params);
                                          });
    }
    // 选单 of the purchase order: sales-order lines.
    DocumentForm::installSourcePicker(QStringLiteral("FrmSpeakfor"), [](DocumentForm &form) {
        return TFrmSelectSalesSpeakfor1::pickInto(form);
    });
}

namespace {
const bool installed = [] {
    installPurchaseDialogs();
    return true;
}();
}  // namespace

}  // namespace kelvo::purchase
