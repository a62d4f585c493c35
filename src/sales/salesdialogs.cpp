#include "sales/salesdialogs.h"

#include "core/loginstate.h"
#include "documents/documentform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kelvo::sales {

using documents::SearchCondition;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

documents::SettingsDialogKind setQuotationKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmQuotation");
    k.dialogName = QStringLiteral("frmSetQuotation");
    k.caption = QStringLiteral("报价单参数设置");
    k.view = QStringLiteral("QuotationSetView");
    k.table = QStringLiteral("QuotationSetTable");
    k.failureText = QStringLiteral("报价单参数设置出错，请稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("交货地点等信息自动带往来单位主档"),
                      QStringLiteral("AutoCustomerAddress")),
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒(总库存量)"),
                      QStringLiteral("AutoStock")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsText(QStringLiteral("edt_QuotationDay"), QStringLiteral("默认有效天数"), QStringLiteral("QuotationDay")),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认收款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        settingsText(QStringLiteral("edt_QuotationPaymentCondition"), QStringLiteral("默认付款条件"),
                     QStringLiteral("QuotationPaymentCondition")),
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

documents::SettingsDialogKind setSalesSpeakforKind()
{
    using namespace documents;
    SettingsDialogKind k;
    k.formName = QStringLiteral("FrmSalesSpeakfor");
    k.dialogName = QStringLiteral("frmSetSalesSpeakfor");
    k.caption = QStringLiteral("销售订单参数设置");
    k.view = QStringLiteral("SalesSpeakforSetView");
    k.table = QStringLiteral("SpeakforSalesSetTable");
    k.failureText = QStringLiteral("销售订单参数设置过程中发生错误，请稍候再试！");
    k.editors = {
        settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), QStringLiteral("交货地点等自动带往来单位档"),
                      QStringLiteral("AutoCustomerAddress")),
        settingsCheck(QStringLiteral("chk_AutoCheck"), QStringLiteral("存盘后自动审核"), QStringLiteral("AutoCheck")),
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒(需录入仓库）"),
                      QStringLiteral("AutoStock")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("自动收取一定比率的预收款"),
                      QStringLiteral("AutoPayment")),
        settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint")),
        settingsNumber(QStringLiteral("edt_AutoPaymentRate"), QStringLiteral("预收款比率(%)"),
                       QStringLiteral("AutoPaymentRate"), 0, 0),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("收款默认帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员")),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouse"), QStringLiteral("默认仓库"),
                          QStringLiteral("AutoDefaultWarehouse")),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认收款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                       QStringLiteral("DefaultDiscount"), 100, 100),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("新增时自动增加行数")),
    };
    return k;
}

TfrmSetSalesSpeakfor::TfrmSetSalesSpeakfor(const QString &userNo, QWidget *parent, db::Database *db)
    : TFrmSettingsDialog(setSalesSpeakforKind(), userNo, parent, db)
{
    for (const char *name : {"chk_AutoPayment", "chk_AutoCheck"})
        if (QCheckBox *c = checkBox(QString::fromLatin1(name)))
            connect(c, &QCheckBox::clicked, this, [this] { chk_AutoPaymentClick(); });
    // The row count's caption is longer than the others: it takes the margin.
    if (auto *label = findChild<QLabel *>(QStringLiteral("lbl_edt_DefaultRowCount"))) {
        QWidget *edit = editor(QStringLiteral("edt_DefaultRowCount"));
        const QRect e = edit->geometry();
        edit->setGeometry(e.x() + 12, e.y(), e.width() - 12, e.height());
        label->setGeometry(0, label->y(), e.x() + 12 - 4, label->height());
    }
}

void TfrmSetSalesSpeakfor::chk_AutoPaymentClick()
{
    if (checkBox(QStringLiteral("chk_AutoPayment"))->isChecked())
        return;
    comboBox(QStringLiteral("edt_DefaultAccountName"))->setCurrentIndex(-1);
    lineEdit(QStringLiteral("edt_AutoPaymentRate"))->setText(QStringLiteral("0.00"));
}

// ---------------------------------------------------------------- search

namespace {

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
    return c;
}

}  // namespace

documents::SearchDialogKind quotationSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmQuotation");
    k.dialogName = QStringLiteral("FrmQuotationSearchCondition");
    k.caption = QStringLiteral("报价单资料查询");
    k.masterView = QStringLiteral("QuotationMasterView");
    k.partnerShowType = 2;
    k.conditions = {
        cond(T::DateRange, "chk_DD", "日   期", "DateTimePicker1", "QuotationDate", "DateTimePicker2"),
        cond(T::Like, "chk_QuotationNo", "报价单号", "Edit1", "QuotationNo"),
        cond(T::Partner, "chk_QuotationCustomerNo", "往来单位", "DBEditEh1", "QuotationCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "edt_CustomerName", "CustomerName"),
        cond(T::Person, "chk_QuotationPerson", "业务员", "DBEditEh2", "QuotationPerson"),
        cond(T::Like, "chk_QuotationCase", "付款条件", "Edit7", "QuotationPaymentCondition"),
    };
    return k;
}

documents::SearchDialogKind salesSpeakforSearchKind()
{
    documents::SearchDialogKind k;
    k.formName = QStringLiteral("FrmSalesSpeakfor");
    k.dialogName = QStringLiteral("FrmSalesSpeakforSearchCondition");
    k.caption = QStringLiteral("销售订单查询条件");
    k.masterView = QStringLiteral("SalesSpeakforMasterView");
    k.partnerShowType = 2;
    k.conditions = {
        cond(T::DateRange, "chk_DD", "单据日期", "DateTimePicker1", "SalesSpeakforDate", "DateTimePicker2"),
        cond(T::Like, "chk_SalesSpeakforNo", "订购单号", "Edit1", "SalesSpeakforNo"),
        cond(T::Like, "chk_SalesSpeakforOtherNo", "相关号码", "Edit2", "SalesSpeakforOtherNo"),
        cond(T::Partner, "chk_SalesSpeakforCustomerNo", "往来单位", "DBEditEh1", "SalesSpeakforCustomerNo"),
        cond(T::Like, "chk_CustomerName", "单位名称", "edt_CustomerName", "CustomerName"),
        cond(T::Person, "chk_SalesSpeakforPerson", "经办人", "DBEditEh2", "SalesSpeakforPerson"),
        cond(T::Like, "chk_SalesSpeakforAddress", "交货地点", "Edit7", "SalesSpeakforPlace"),
    };
    return k;
}

// ---------------------------------------------------------------- installation

void installSalesDialogs()
{
    using documents::DocumentForm;
    DocumentForm::installSettingsDialog(QStringLiteral("FrmQuotation"), [](DocumentForm &form) {
        TfrmSetQuotation dlg(login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
    DocumentForm::installSettingsDialog(QStringLiteral("FrmSalesSpeakfor"), [](DocumentForm &form) {
        TfrmSetSalesSpeakfor dlg(login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
    for (const documents::SearchDialogKind &search : {quotationSearchKind(), salesSpeakforSearchKind()})
        DocumentForm::installSearchDialog(search.formName,
                                          [search](DocumentForm &form, QString &sql, db::Params &params) {
                                              return documents::TFrmSearchDialog::run(search, form, sql, params);
                                          });
}

namespace {
const bool installed = [] {
    installSalesDialogs();
    return true;
}();
}  // namespace

}  // namespace kelvo::sales
