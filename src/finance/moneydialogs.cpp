/*
 * Describes the settings and search dialogs of payments, receipts, purchase statements and sales
 * statements, and installs them. A settings kind carries a list of editors, a search kind a list
 * of conditions; the dialog classes take their content from these descriptions. What two documents
 * have in common is built by one helper, with the differing captions, columns or status condition
 * passed in, so a change in a helper reaches both documents. installMoneyDialogs finally ties each
 * dialog class to the form name in its kind.
 */
#include "finance/moneydialogs.h"

#include "documents/dialogmembers.h"

#include <QKeyEvent>

namespace kelvo::finance {

using namespace documents;
using T = SearchCondition::Type;

// ---------------------------------------------------------------- settings

namespace {
// One setting name with two meanings, told apart by the caption: on payments and receipts the
// amount follows the lines, on statements the audit also pays or receives. The default differs
// too, so the caller passes it.
SettingsEditor autoPayment(const QString &caption, bool defaultOn)
{
    return settingsCheck(QStringLiteral("chk_AutoPayment"), caption, QStringLiteral("AutoPayment"), defaultOn);
}
// The choices come from a query, so the list shows the accounts on record and not a fixed set.
SettingsEditor accountList(const QString &caption)
{
    return settingsList(QStringLiteral("cob_DefaultAccountName"), caption, QStringLiteral("DefaultAccountName"),
                        accountListSql());
}
SettingsEditor paymentTypeList(const QString &caption)
{
    return settingsList(QStringLiteral("cob_PaymentType"), caption, QStringLiteral("PaymentType"),
                        paymentTypeListSql());
}

// A payment or a receipt: the amount follows the lines unless turned off.
QList<SettingsEditor> moneyEditors(const QString &autoCaption, const QString &typeCaption,
                                   const QString &accountCaption)
{
    // The order here is the order of the list handed to the dialog. Automatic calculation is
    // passed as on by default.
    return {
        autoPayment(autoCaption, true),
        autoPrintCheck(),
        paymentTypeList(typeCaption),
        accountList(accountCaption),
        defaultPersonLookup(),
    };
}

// A statement: paid (received) at audit when asked, the partner's address
// taken over, a row count.
QList<SettingsEditor> statementEditors(const QString &payCaption, const QString &accountCaption)
{
    // Automatic payment is passed as off by default, so a statement's audit moves no money until
    // somebody asks for it.
    return {
        autoCustomerAddressCheck(QStringLiteral("交货地点等信息自动带往来单位档")),
        autoCheckCheck(),
        autoPayment(payCaption, false),
        autoPrintCheck(),
        accountList(accountCaption),
        defaultPersonLookup(),
        settingsRowCount(QStringLiteral("cob_DefaultRowCount"), QStringLiteral("表格行数")),
    };
}
}  // namespace

SettingsDialogKind setDueKind()
{
    // The four texts are the form the settings belong to, the dialog's own name, its title and the
    // message for a failed save.
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmDue"), QStringLiteral("frmSetDue"),
                                        QStringLiteral("付款单参数设置"),
                                        QStringLiteral("付款单参数设置过程中发生错误，请稍候再试！"));
    k.editors = moneyEditors(QStringLiteral("付款金额自动计算(自动依本次付款金额计算付款金额)"),
                             QStringLiteral("默认付款方式"), QStringLiteral("默认付款帐号"));
    return k;
}

SettingsDialogKind setAcceptKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmAccept"), QStringLiteral("FrmSetAccept"),
                                        QStringLiteral("收款单参数设置"),
                                        QStringLiteral("收款单参数设置过程中发生错误，请稍候再试！"));
    // Same editors as for a payment, with the captions worded for money received; the stored
    // setting names do not change with them.
    k.editors = moneyEditors(QStringLiteral("收款金额自动计算(自动依本次收款金额计算收款金额)"),
                             QStringLiteral("默认收款方式"), QStringLiteral("默认收款帐号"));
    return k;
}

SettingsDialogKind setAPKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmAP"), QStringLiteral("frmSetAP"),
                                        QStringLiteral("采购对帐单参数设置"),
                                        QStringLiteral("采购对帐单参数设置错误，请您稍候再试！"));
    // Only the two captions differ between the statements; the address, audit, print, person and
    // row count editors are worded alike for both.
    k.editors = statementEditors(QStringLiteral("审核后自动付款"), QStringLiteral("默认付款帐号"));
    return k;
}

SettingsDialogKind setARKind()
{
    SettingsDialogKind k = settingsKind(QStringLiteral("FrmAR"), QStringLiteral("frmSetAR"),
                                        QStringLiteral("对帐单设置"),
                                        QStringLiteral("销售对帐单参数设置错误，请您稍候再试！"));
    k.editors = statementEditors(QStringLiteral("审核后自动收款"), QStringLiteral("收款默认帐号"));
    return k;
}

void TfrmSetDue::keyPressEvent(QKeyEvent *e)
{
    // Plain Escape is accepted and dropped, so the base class never gets to act on it in the
    // payment settings. With a modifier held, such as Shift, the key goes on to the base class
    // like any other.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    TFrmSettingsDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- search

namespace {

// A condition with a fixed list of choices in ComboBox1. It serves the document types as well as
// the audit status, as both are a choice matched against one column.
SearchCondition typeList(const char *check, const char *caption, const char *column, const QStringList &items)
{
    SearchCondition c = searchCondition(T::Status, check, caption, "ComboBox1", column);
    c.items = items;
    return c;
}
}  // namespace

SearchDialogKind dueSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmDue"), QStringLiteral("FrmDueSearchCondition"),
                                    QStringLiteral("付款单查询"));
    // The name under which the dialog gives back its search differs between kinds: receipts use
    // ResultSQL, the other three SearchSQL.
    k.resultName = QStringLiteral("SearchSQL");
    SearchCondition type = typeList("chk_DueType", "付款类型", "DueType",
                                    {QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付转应付"),
                                     QStringLiteral("费用冲销")});
    // Matched to the items by position. The third choice shows 预付转应付 but is searched as 预付转应付款;
    // the other entries are left empty. An item added or moved above needs the same change here.
    type.values = QStringList{{}, {}, QStringLiteral("预付转应付款"), {}};
    k.conditions = {
        searchDates("单据日期", "DueDate"),
        trimmed(searchCondition(T::Like, "chk_DueNo", "付款单号", "Edit1", "DueNo")),
        searchCondition(T::Partner, "chk_DueCustomerNo", "往来单位", "DBEditEh1", "DueCustomerNo"),
        searchCondition(T::Like, "chk_CustomerName", "单位名称", "Edit3", "VarDonName"),
        searchCondition(T::Person, "chk_DuePerson", "经办人", "DBEditEh2", "DuePerson"),
        type,
        trimmed(searchCondition(T::Like, "chk_DueInvoiceNo", "发票号码", "Edit9", "DueInvoiceNo")),
    };
    return k;
}

SearchDialogKind acceptSearchKind()
{
    // customerSearchKind takes no dialog name, unlike searchKind for payments. The type list below
    // needs no values of its own, so its items serve for display and search alike.
    SearchDialogKind k = customerSearchKind(QStringLiteral("FrmAccept"), QStringLiteral("收款资料查询"));
    k.resultName = QStringLiteral("ResultSQL");
    k.conditions = {
        searchDates("单据日期", "AcceptDate"),
        trimmed(searchCondition(T::Like, "chk_AcceptNo", "收款单号", "Edit1", "AcceptNo")),
        searchCondition(T::Partner, "chk_AcceptCustomerNo", "往来单位", "DBEditEh1", "AcceptCustomerNo"),
        trimmed(searchCondition(T::Like, "chk_CustomerName", "单位名称", "Edit3", "CustomerName")),
        searchCondition(T::Person, "chk_AcceptPerson", "经办人", "DBEditEh2", "AcceptPerson"),
        typeList("chk_AcceptType", "收款类型", "AcceptType",
                 {QStringLiteral("应收款"), QStringLiteral("预收款"), QStringLiteral("预收转应收"),
                  QStringLiteral("冲销费用")}),
        trimmed(searchCondition(T::Like, "chk_AcceptInvoiceNo", "发票号码", "Edit9", "AcceptInvoiceNo")),
    };
    return k;
}

namespace {
// A condition named by texts made from a column prefix.
SearchCondition named(T type, const QString &check, const char *caption, const QString &edit, const QString &column)
{
    // Made with empty names that are filled in afterwards, because names joined from a prefix are
    // QStrings while searchCondition is given plain literals.
    SearchCondition c = searchCondition(type, "", caption, "", "");
    c.checkName = check;
    c.editName = edit;
    c.column = column;
    return c;
}

// The statements' conditions, by their column prefix: the partner's name
// is the view's column `nameColumn`, typed into `nameEdit`.
QList<SearchCondition> statementConditions(const QString &p, const QString &nameEdit, const QString &nameColumn,
                                           const SearchCondition &status)
{
    // The prefix yields both the check's name and the column: with "AR" the number condition gets
    // chk_ARNo and ARNo. The partner's name does not follow this pattern, its check being
    // chk_CustomerName in both dialogs, so its box and column are passed in. The status comes
    // ready made, as the two statements build it differently.
    const QString chk = QStringLiteral("chk_") + p;
    return {
        searchDates("单据日期", (p + QStringLiteral("Date")).toUtf8().constData()),
        named(T::Like, chk + QStringLiteral("No"), "对帐单号", QStringLiteral("Edit1"), p + QStringLiteral("No")),
        status,
        named(T::Partner, chk + QStringLiteral("CustomerNo"), "往来单位", QStringLiteral("DBEditEh1"),
              p + QStringLiteral("CustomerNo")),
        named(T::Like, QStringLiteral("chk_CustomerName"), "单位名称", nameEdit, nameColumn),
        named(T::Person, chk + QStringLiteral("Person"), "经办人", QStringLiteral("DBEditEh2"),
              p + QStringLiteral("Person")),
        named(T::Like, chk + QStringLiteral("InvoiceNo"), "发票号码", QStringLiteral("Edit12"),
              p + QStringLiteral("InvoiceNo")),
        named(T::Like, chk + QStringLiteral("OtherNo"), "相关号码", QStringLiteral("Edit13"),
              p + QStringLiteral("OtherNo")),
    };
}
}  // namespace

SearchDialogKind apSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmAP"), QStringLiteral("frmAPSearchCondition"),
                                    QStringLiteral("采购对帐单查询"));
    k.resultName = QStringLiteral("SearchSQL");
    // "所有" (chosen at opening) finds statements of every status.
    SearchCondition status = typeList("chk_APStatus", "审核状态", "APStatus",
                                      {QStringLiteral("所有"), QStringLiteral("已审核"), QStringLiteral("未审核")});
    status.allItem = QStringLiteral("所有");
    // The name column is spelled ApCustomerName, which the prefix "AP" would not give.
    k.conditions =
        statementConditions(QStringLiteral("AP"), QStringLiteral("Edit3"), QStringLiteral("ApCustomerName"), status);
    return k;
}

SearchDialogKind arSearchKind()
{
    SearchDialogKind k = customerSearchKind(QStringLiteral("FrmAR"), QStringLiteral("销售对帐单查询"));
    // Replaces the dialog name that customerSearchKind has set, so it must come after that call.
    k.dialogName = QStringLiteral("frmARSearchCondition");
    k.resultName = QStringLiteral("SearchSQL");
    // The status is a plain condition here, without the list of choices and the 所有 entry that
    // purchase statements add.
    k.conditions =
        statementConditions(QStringLiteral("AR"), QStringLiteral("edt_CustomerName"), QStringLiteral("CustomerName"),
                            searchCondition(T::Status, "chk_ARStatus", "审核状态", "ComboBox1", "ARStatus"));
    return k;
}

// ---------------------------------------------------------------- installation

void installMoneyDialogs(ui::ScreenRegistry &screens)
{
    // The form name is read from the kind and not typed again, so the two cannot drift apart. The
    // class, however, is matched to its kind only by these lines. A form name may occur twice, as
    // FrmDue does, once for settings and once for search.
    installSettings<TfrmSetDue>(screens, setDueKind().formName);
    installSettings<TFrmSetAccept>(screens, setAcceptKind().formName);
    installSettings<TfrmSetAP>(screens, setAPKind().formName);
    installSettings<TfrmSetAR>(screens, setARKind().formName);
    installSearch<TFrmDueSearchCondition>(screens, dueSearchKind().formName);
    installSearch<TFrmAcceptSearchCondition>(screens, acceptSearchKind().formName);
    installSearch<TfrmAPSearchCondition>(screens, apSearchKind().formName);
    installSearch<TfrmARSearchCondition>(screens, arSearchKind().formName);
}

}  // namespace kelvo::finance

#include "moc_moneydialogs.cpp"
