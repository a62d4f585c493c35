#include "sales/deliverydialogs.h"

#include "core/loginstate.h"
#include "documents/documentform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace kelvo::sales {

using documents::SearchCondition;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

documents::SettingsDialogKind setSalesKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmSales");
    k.dialogName = QStringLiteral("frmSetSales");
    k.caption = QStringLiteral("销售出库单设置");
    k.view = QStringLiteral("SetSalesView");
    k.table = QStringLiteral("SalesSetTable");
    k.failureText = QStringLiteral("销售出库单参数设置错误，请您稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("交货地点等信息自动带往来单位档"),
                      QStringLiteral("AutoCustomerAddress")),
        settingsCheck(QStringLiteral("chk_AutoCheck"),
                      QStringLiteral("存盘后自动审核(如果库存不足单据仍然可保存，但未被审核)"),
                      QStringLiteral("AutoCheck")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款销售(审核后自动收款)"),
                      QStringLiteral("AutoPayment")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        // Short stock is reminded of unless the user turned it off.
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒"), QStringLiteral("AutoStock"),
                      true),
        settingsList(QStringLiteral("cob_DefaultAccountName"), QStringLiteral("收款默认帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouseNo"), QStringLiteral("默认仓库")),
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("cob_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

documents::SettingsDialogKind setSalesBackoutKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmSalesBackout");
    k.dialogName = QStringLiteral("frmSetSalesBackout");
    k.caption = QStringLiteral("销售退货单参数设置");
    k.view = QStringLiteral("SalesBackoutSetView");
    k.table = QStringLiteral("SalesBackoutSetTable");
    k.failureText = QStringLiteral("销售退货单参数设置错误，请您稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("交货地点等信息自动带往来单位档"),
                      QStringLiteral("AutoCustomerAddress")),
        settingsCheck(QStringLiteral("chk_AutoCheck"), QStringLiteral("存盘后自动审核"), QStringLiteral("AutoCheck")),
        // Clearing cash return clears the payment method chosen for it.
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("现款退货(审核后自动退款)"),
                      QStringLiteral("AutoPayment"), false, QStringLiteral("cob_PaymentType")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        settingsList(QStringLiteral("cob_DefaultAccountName"), QStringLiteral("默认退款帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsList(QStringLiteral("cob_PaymentType"), QStringLiteral("默认付款方式"), QStringLiteral("PaymentType"),
                     QStringLiteral("Select PaymentType From PaymentTypeTable Order by PaymentType")),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouseNo"), QStringLiteral("默认仓库")),
        // An empty discount is stored as full price: a NULL would zero the lines.
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("cob_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

TfrmSetSales::TfrmSetSales(const QString &userNo, QWidget *parent, db::Database *db)
    : TFrmSettingsDialog(setSalesKind(), userNo, parent, db)
{
    if (QCheckBox *c = checkBox(QStringLiteral("chk_AutoPayment")))
        connect(c, &QCheckBox::clicked, this, [this] { chk_AutoPaymentClick(); });
}

void TfrmSetSales::chk_AutoPaymentClick()
{
    // Ticked: the empty first entry; cleared: none.
    comboBox(QStringLiteral("cob_DefaultAccountName"))
        ->setCurrentIndex(checkBox(QStringLiteral("chk_AutoPayment"))->isChecked() ? 0 : -1);
}

// ---------------------------------------------------------------- search

namespace {
const QStringList kStatuses{QStringLiteral("已审核"), QStringLiteral("未审核")};

// No typed text is trimmed in these dialogs.
SearchCondition cond(T type, const char *check, const char *caption, const char *edit, const char *column,
                     const char *edit2 = "")
{
    SearchCondition c;
    c.type = type;
    c.checkName = QString::fromUtf8(check);
    c.caption = QString::fromUtf8(caption);
    c.editName = QString::fromUtf8(edit);
    c.editName2 = QString::fromUtf8(edit2);
    c.column = QString::fromUtf8(column);
    if (type == T::Status)
        c.items = kStatuses;
    return c;
}
}  // namespace

documents::SearchDialogKind salesSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmSales");
    k.dialogName = QStringLiteral("FrmSalesSearchCondition");
    k.caption = QStringLiteral("销售出库单查询");
    k.masterView = QStringLiteral("SalesMasterView");
    k.resultName = QStringLiteral("ResultSQL");
    k.partnerShowType = 2;
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "SalesDate", "DateTimePicker2"),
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

documents::SearchDialogKind salesBackoutSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmSalesBackout");
    k.dialogName = QStringLiteral("FrmSalesBackoutSearchCondition");
    k.caption = QStringLiteral("销售退货单查询");
    k.masterView = QStringLiteral("SalesBackoutMasterView");
    k.resultName = QStringLiteral("ResultSQL");
    k.partnerShowType = 2;
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "SalesBackoutDate", "DateTimePicker2"),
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
    BitBtn1->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn4"));
}

// ---------------------------------------------------------------- installation

void installDeliveryDialogs()
{
    using documents::DocumentForm;
    DocumentForm::installSettingsDialog(QStringLiteral("FrmSales"), [](DocumentForm &form) {
        TfrmSetSales dlg(login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
    DocumentForm::installSettingsDialog(QStringLiteral("FrmSalesBackout"), [](DocumentForm &form) {
        TfrmSetSalesBackout dlg(login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
    DocumentForm::installSearchDialog(QStringLiteral("FrmSales"), [](DocumentForm &form, QString &sql,
                                                                     db::Params &params) {
        return documents::TFrmSearchDialog::run(salesSearchKind(), form, sql, params);
    });
    DocumentForm::installSearchDialog(QStringLiteral("FrmSalesBackout"), [](DocumentForm &form, QString &sql,
                                                                            db::Params &params) {
        TFrmSalesBackoutSearchCondition dlg(&form, &form.database());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        sql = dlg.resultSql();
        params = dlg.resultParams();
        return true;
    });
}

namespace {
const bool installed = [] {
    installDeliveryDialogs();
    return true;
}();
}  // namespace

}  // namespace kelvo::sales
