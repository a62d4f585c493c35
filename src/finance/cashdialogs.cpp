/*
 * Describes the search dialogs of five cash documents as data and registers a dialog class for
 * each of them. Each kind function starts from searchKind() and then fills in its own list of
 * conditions, tying a check box and an input to a column of the searched data. The functions keep
 * no state and build a new SearchDialogKind on every call. TfrmHKSearchCondition hands its kind to
 * the TFrmSearchDialog constructor, while installCashDialogs() reads just the formName of each
 * kind.
 */
#include "finance/cashdialogs.h"

#include "documents/dialogmembers.h"

#include <QComboBox>

namespace kelvo::finance {

using namespace documents;
using T = SearchCondition::Type;

SearchDialogKind otherPaymentSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmOtherPayment"), QStringLiteral("FrmOtherPaymentSearchCondition"),
                                    QStringLiteral("费用支出查询"));
    // The texts after the type are the check name, the caption, the input's object name and the
    // column. Input names are unique within one kind but recur in others: Edit1 is the number
    // field here and in the kinds below.
    k.conditions = {
        searchDates("单据日期", "OtherPaymentDate"),
        searchCondition(T::Like, "chk_OtherPaymentNo", "费用单号", "Edit1", "OtherPaymentNo"),
        searchCondition(T::Like, "chk_OtherPaymentOtherNo", "相关号码", "Edit12", "OtherPaymentOtherNo"),
        searchCondition(T::Person, "chk_OtherPaymentPerson", "经办人", "DBEditEh2", "OtherPaymentPerson"),
        // The view lists the invoice numbers of the document's lines.
        searchCondition(T::Like, "chk_OtherPaymentInvoiceNo", "发票号码", "Edit7", "OtherPaymentInvoiceNo"),
        searchCondition(T::Like, "chk_OtherPaymentSummary", "摘    要", "Edit8", "OtherPaymentSummary"),
    };
    // Two of these names repeat check names from the list above as plain strings, so renaming a
    // check there means renaming it here too.
    k.termOrder = {QStringLiteral("chk_DD"), QStringLiteral("chk_OtherPaymentNo"), QStringLiteral("chk_OtherPaymentPerson")};
    return k;
}

SearchDialogKind otherAcceptSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmOtherAccept"), QStringLiteral("FrmOtherAcceptSearchCondition"),
                                    QStringLiteral("其它收款单查询"));
    // Check names do not follow from the columns: chk_OtherPerson goes with OtherAcceptPerson and
    // chk_Summary with OtherAcceptSummary.
    k.conditions = {
        searchDates("单据日期", "OtherAcceptDate"),
        searchCondition(T::Like, "chk_OtherAcceptNo", "收款单号", "Edit1", "OtherAcceptNo"),
        searchCondition(T::Like, "chk_OtherAcceptOtherNo", "相关号码", "Edit12", "OtherAcceptOtherNo"),
        searchCondition(T::Person, "chk_OtherPerson", "经办人", "DBEditEh2", "OtherAcceptPerson"),
        searchCondition(T::Like, "chk_Summary", "摘    要", "Edit8", "OtherAcceptSummary"),
    };
    return k;
}

SearchDialogKind accountMoveSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmAccountMove"), QStringLiteral("frmAccountMoveSearchCondition"),
                                    QStringLiteral("帐户调拨单查询"));
    // The account lists open at an empty entry.
    auto account = [](const char *check, const char *caption, const char *edit, const char *column) {
        SearchCondition c = accountSearchList(check, caption, edit, column);
        // Replaces the items accountSearchList() returned with a list of one empty string, which
        // is not the same as a list without entries. Only this local copy changes, so the kinds
        // that call accountSearchList() directly keep its own items.
        c.items = QStringList{QString()};
        return c;
    };
    // The in account is stored in AccountMoveOut, the out account in AccountMoveIn.
    k.conditions = {
        searchDates("单据日期", "AccountMoveDate"),
        account("chk_AccountMoveOut", "调入帐户", "ComboBox1", "AccountMoveOut"),
        account("chk_AccountMoveIn", "调出帐户", "ComboBox2", "AccountMoveIn"),
        searchCondition(T::Person, "chk_AccountMovePerson", "经办人", "DBEditEh1", "AccountMovePerson"),
        searchCondition(T::Like, "chk_AccountMoveNo", "调拨单号", "Edit1", "AccountMoveNo"),
        searchCondition(T::Like, "chk_AccountMoveOtherNo", "相关单号", "Edit2", "AccountMoveOtherNo"),
        searchCondition(T::Like, "chk_AccountMoveSummary", "摘    要", "Edit3", "AccountMoveSummary"),
    };
    return k;
}

SearchDialogKind jzSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmJZ"), QStringLiteral("FrmJZSearchCondition"),
                                    QStringLiteral("员工借支单查询"));
    k.conditions = {
        searchDates("单据日期", "JZDate"),
        searchCondition(T::Like, "chk_JZNo", "借支单号", "Edit1", "JZNo"),
        accountSearchList("chk_JZAccountName", "借支帐户", "ComboBox1", "JZAccountName"),
        searchCondition(T::Person, "chk_JZPerson", "借支员工", "DBEditEh1", "JZPerson"),
        searchCondition(T::Like, "chk_JZOtherNo", "相关单号", "Edit2", "JZOtherNo"),
        searchCondition(T::Like, "chk_JZYT", "用    途", "Edit3", "JZYT"),
    };
    return k;
}

SearchDialogKind hkSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmHK"), QStringLiteral("frmHKSearchCondition"),
                                    QStringLiteral("员工还款单查询"));
    // Built ahead of the list because the braces below copy it: items set after that copy would
    // not reach k.conditions.
    SearchCondition state = searchCondition(T::Status, "chk_HKState", "还款类型", "ComboBox2", "HKState");
    state.items = {QStringLiteral("现金"), QStringLiteral("报销")};
    k.conditions = {
        searchDates("单据日期", "HKDate"),
        searchCondition(T::Like, "chk_HKNo", "还款单号", "Edit1", "HKNo"),
        accountSearchList("chk_HKAccountName", "还款帐户", "ComboBox1", "HKAccountName"),
        state,
        searchCondition(T::Person, "chk_HKPerson", "还款员工", "DBEditEh1", "HKPerson"),
        searchCondition(T::Like, "chk_HKOtherNo", "相关单号", "Edit2", "HKOtherNo"),
        searchCondition(T::Like, "chk_HKSummary", "摘    要", "Edit3", "HKSummary"),
    };
    return k;
}

TfrmHKSearchCondition::TfrmHKSearchCondition(QWidget *parent, db::Database *db)
    : TFrmSearchDialog(hkSearchKind(), parent, db)
{
    // Index -1 leaves a combo box with no current item, whereas a QComboBox filled from empty
    // selects its first one, here 现金 for ComboBox2. This has to follow the base constructor, and
    // since the result of comboBox() is used unchecked, both names must match inputs named in
    // hkSearchKind().
    for (const char *name : {"ComboBox1", "ComboBox2"})
        comboBox(QLatin1String(name))->setCurrentIndex(-1);
}

void installCashDialogs(ui::ScreenRegistry &screens)
{
    // Taking the name from the kind keeps it written in one place, so a changed formName carries
    // over to the registration. The class and the kind function on each line must belong to the
    // same document, as the compiler does not check that pairing.
    installSearch<TFrmOtherPaymentSearchCondition>(screens, otherPaymentSearchKind().formName);
    installSearch<TFrmOtherAcceptSearchCondition>(screens, otherAcceptSearchKind().formName);
    installSearch<TfrmAccountMoveSearchCondition>(screens, accountMoveSearchKind().formName);
    installSearch<TFrmJZSearchCondition>(screens, jzSearchKind().formName);
    installSearch<TfrmHKSearchCondition>(screens, hkSearchKind().formName);
}

}  // namespace kelvo::finance

#include "moc_cashdialogs.cpp"
