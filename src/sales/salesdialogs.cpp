/*
 * Describes the settings and search dialogs of the quotation and the sales order as data. Each
 * kind function returns a filled description, and the base dialogs build their widgets from it, so
 * adding a field usually means adding one list entry. installSalesDialogs then ties the dialogs to
 * their forms by form name. Behaviour beyond the lists exists only in the order's settings dialog,
 * which finds its widgets by the object names given in its list; the names there and in the code
 * must stay the same.
 */
#include "sales/salesdialogs.h"
#include "platform/commandguard.h"

#include "documents/dialogmembers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kelvo::sales {

using namespace documents;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

SettingsDialogKind setQuotationKind()
{
    // The form name set here is also the one installSalesDialogs installs under, because it reads
    // formName back from this function.
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmQuotation"), QStringLiteral("frmSetQuotation"),
                                        QStringLiteral("报价单参数设置"),
                                        QStringLiteral("报价单参数设置出错，请稍候再试！"));
    // A named entry gives the widget's object name, then the caption, then the setting's name;
    // entries without arguments take all three from their helper.
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("交货地点等信息自动带往来单位主档")),
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒(总库存量)"),
                      QStringLiteral("AutoStock")),
        autoPrintCheck(),
        defaultPersonLookup(),
        settingsText(QStringLiteral("edt_QuotationDay"), QStringLiteral("默认有效天数"), QStringLiteral("QuotationDay")),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认收款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        settingsText(QStringLiteral("edt_QuotationPaymentCondition"), QStringLiteral("默认付款条件"),
                     QStringLiteral("QuotationPaymentCondition")),
        defaultDiscountNumber(),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("表格行数")),
    };
    return k;
}

SettingsDialogKind setSalesSpeakforKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmSalesSpeakfor"), QStringLiteral("frmSetSalesSpeakfor"),
                                        QStringLiteral("销售订单参数设置"),
                                        QStringLiteral("销售订单参数设置过程中发生错误，请稍候再试！"));
    // Widget name and setting name may differ: edt_DefaultWarehouse edits the setting
    // AutoDefaultWarehouse. chk_AutoPayment, chk_AutoCheck, edt_AutoPaymentRate,
    // edt_DefaultAccountName and edt_DefaultRowCount are looked up by name in
    // TfrmSetSalesSpeakfor, so renaming one here means renaming it there.
    k.editors = {
        autoCustomerAddressCheck(QStringLiteral("交货地点等自动带往来单位档")),
        autoCheckCheck(),
        settingsCheck(QStringLiteral("chk_AutoStock"), QStringLiteral("库存不足提醒(需录入仓库）"),
                      QStringLiteral("AutoStock")),
        settingsCheck(QStringLiteral("chk_AutoPayment"), QStringLiteral("自动收取一定比率的预收款"),
                      QStringLiteral("AutoPayment")),
        autoPrintCheck(),
        settingsNumber(QStringLiteral("edt_AutoPaymentRate"), QStringLiteral("预收款比率(%)"),
                       QStringLiteral("AutoPaymentRate"), 0, 0),
        settingsList(QStringLiteral("edt_DefaultAccountName"), QStringLiteral("收款默认帐号"),
                     QStringLiteral("DefaultAccountName"), accountListSql()),
        defaultPersonLookup(),
        settingsWarehouse(QStringLiteral("edt_DefaultWarehouse"), QStringLiteral("默认仓库"),
                          QStringLiteral("AutoDefaultWarehouse")),
        settingsList(QStringLiteral("edt_PaymentType"), QStringLiteral("默认收款方式"), QStringLiteral("PaymentType"),
                     paymentTypeListSql()),
        defaultDiscountNumber(),
        settingsRowCount(QStringLiteral("edt_DefaultRowCount"), QStringLiteral("新增时自动增加行数")),
    };
    return k;
}

// The base constructor builds the editors from the kind, so they already exist and can be found by
// name when this body runs.
TfrmSetSalesSpeakfor::TfrmSetSalesSpeakfor(const QString &userNo, QWidget *parent, db::Database *db)
    : TFrmSettingsDialog(setSalesSpeakforKind(), userNo, parent, db)
{
    // Both boxes share one handler. The clicked state is dropped because the handler reads
    // chk_AutoPayment itself, whichever box was clicked.
    for (const char *name : {"chk_AutoPayment", "chk_AutoCheck"})
        if (QCheckBox *c = checkBox(QString::fromLatin1(name)))
            ui::onClicked(c, this, [this](bool) { chk_AutoPaymentClick(); });
    // The row count's caption is longer than the others: it takes the margin.
    if (auto *label = findChild<QLabel *>(QStringLiteral("lbl_edt_DefaultRowCount"))) {
        // The left edge moves 12 pixels right and the width shrinks by 12, so the right edge stays
        // in line with the other editors: x 140 and width 300 become 152 and 288, both ending at
        // 440.
        QWidget *edit = editor(QStringLiteral("edt_DefaultRowCount"));
        const QRect e = edit->geometry();
        edit->setGeometry(e.x() + 12, e.y(), e.width() - 12, e.height());
        // The caption starts at the dialog's edge and stops 4 pixels before the moved editor, 148
        // wide in the same example. The sum uses the geometry copied before the move, hence the 12
        // again.
        label->setGeometry(0, label->y(), e.x() + 12 - 4, label->height());
    }
}

void TfrmSetSalesSpeakfor::chk_AutoPaymentClick()
{
    // With the advance still ticked nothing is touched, so a click on chk_AutoCheck then keeps the
    // chosen account and rate.
    if (checkBox(QStringLiteral("chk_AutoPayment"))->isChecked())
        return;
    // Index -1 leaves the list without a selection. Ticking the advance again does not bring the
    // old account or rate back, since the handler returns early in that case.
    comboBox(QStringLiteral("edt_DefaultAccountName"))->setCurrentIndex(-1);
    lineEdit(QStringLiteral("edt_AutoPaymentRate"))->setText(QStringLiteral("0.00"));
}

// ---------------------------------------------------------------- search

namespace {
// No typed text is trimmed in these dialogs.
constexpr auto orderCond = &searchCondition;
}  // namespace

SearchDialogKind quotationSearchKind()
{
    SearchDialogKind k = customerSearchKind(QStringLiteral("FrmQuotation"), QStringLiteral("报价单资料查询"));
    // Each condition names its match type, tick box, caption, input widget and the column it
    // filters. Go by the last one: chk_QuotationCase filters QuotationPaymentCondition.
    k.conditions = {
        searchDates("日   期", "QuotationDate"),
        orderCond(T::Like, "chk_QuotationNo", "报价单号", "Edit1", "QuotationNo"),
        orderCond(T::Partner, "chk_QuotationCustomerNo", "往来单位", "DBEditEh1", "QuotationCustomerNo"),
        orderCond(T::Like, "chk_CustomerName", "单位名称", "edt_CustomerName", "CustomerName"),
        orderCond(T::Person, "chk_QuotationPerson", "业务员", "DBEditEh2", "QuotationPerson"),
        orderCond(T::Like, "chk_QuotationCase", "付款条件", "Edit7", "QuotationPaymentCondition"),
    };
    return k;
}

SearchDialogKind salesSpeakforSearchKind()
{
    SearchDialogKind k = customerSearchKind(QStringLiteral("FrmSalesSpeakfor"), QStringLiteral("销售订单查询条件"));
    // The tick box called chk_SalesSpeakforAddress filters the column SalesSpeakforPlace. Input
    // names such as Edit1 recur in the quotation's search, which does no harm because each dialog
    // has its own widgets.
    k.conditions = {
        searchDates("单据日期", "SalesSpeakforDate"),
        orderCond(T::Like, "chk_SalesSpeakforNo", "订购单号", "Edit1", "SalesSpeakforNo"),
        orderCond(T::Like, "chk_SalesSpeakforOtherNo", "相关号码", "Edit2", "SalesSpeakforOtherNo"),
        orderCond(T::Partner, "chk_SalesSpeakforCustomerNo", "往来单位", "DBEditEh1", "SalesSpeakforCustomerNo"),
        orderCond(T::Like, "chk_CustomerName", "单位名称", "edt_CustomerName", "CustomerName"),
        orderCond(T::Person, "chk_SalesSpeakforPerson", "经办人", "DBEditEh2", "SalesSpeakforPerson"),
        orderCond(T::Like, "chk_SalesSpeakforAddress", "交货地点", "Edit7", "SalesSpeakforPlace"),
    };
    return k;
}

// ---------------------------------------------------------------- installation

void installSalesDialogs(ui::ScreenRegistry &screens)
{
    // The settings are installed by class, which the order needs for its constructor's click rule
    // and caption layout. The searches below pass only their kind, so what they do has to be
    // expressed in that kind.
    installSettings<TfrmSetQuotation>(screens, setQuotationKind().formName);
    installSettings<TfrmSetSalesSpeakfor>(screens, setSalesSpeakforKind().formName);
    installSearch(screens, quotationSearchKind());
    installSearch(screens, salesSpeakforSearchKind());
}

}  // namespace kelvo::sales

#include "moc_salesdialogs.cpp"
