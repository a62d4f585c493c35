/*
 * Builds the search descriptions for three cash documents and installs their dialogs. Each kind
 * function names the form, the dialog, its title and the view to search, then lists the conditions
 * that tie a check box and an edit box to a view column. The dialog constructors pass these
 * descriptions to the shared search base, so a changed condition here needs no dialog code.
 * Installation happens through the initialiser at the end, without a call from elsewhere.
 */
#include "finance/cashdialogs_a.h"

#include "documents/dialogmembers.h"

namespace kelvo::finance {

using namespace documents;
using T = SearchCondition::Type;

namespace {
// A function pointer carries no default arguments, so each cond call must spell out type, check,
// caption, edit box and column.
constexpr auto cond = &searchCondition;
}  // namespace

SearchDialogKind otherPaymentSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmOtherPayment"), QStringLiteral("FrmOtherPaymentSearchCondition"),
                                    QStringLiteral("费用支出查询"), QStringLiteral("OtherPaymentMasterView"));
    k.conditions = {
        searchDates("单据日期", "OtherPaymentDate"),
        cond(T::Like, "chk_OtherPaymentNo", "费用单号", "Edit1", "OtherPaymentNo"),
        cond(T::Like, "chk_OtherPaymentOtherNo", "相关号码", "Edit12", "OtherPaymentOtherNo"),
        cond(T::Person, "chk_OtherPaymentPerson", "经办人", "DBEditEh2", "OtherPaymentPerson"),
        // The view lists the invoice numbers of the document's lines.
        cond(T::Like, "chk_OtherPaymentInvoiceNo", "发票号码", "Edit7", "OtherPaymentInvoiceNo"),
        cond(T::Like, "chk_OtherPaymentSummary", "摘    要", "Edit8", "OtherPaymentSummary"),
    };
    // These entries are check names, not column names. Renaming a check in the conditions above
    // means renaming it here too; the other two kinds leave this order unset.
    k.termOrder = {QStringLiteral("chk_DD"), QStringLiteral("chk_OtherPaymentNo"), QStringLiteral("chk_OtherPaymentPerson")};
    return k;
}

SearchDialogKind otherAcceptSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmOtherAccept"), QStringLiteral("FrmOtherAcceptSearchCondition"),
                                    QStringLiteral("其它收款单查询"), QStringLiteral("OtherAcceptMasterView"));
    k.conditions = {
        searchDates("单据日期", "OtherAcceptDate"),
        cond(T::Like, "chk_OtherAcceptNo", "收款单号", "Edit1", "OtherAcceptNo"),
        cond(T::Like, "chk_OtherAcceptOtherNo", "相关号码", "Edit12", "OtherAcceptOtherNo"),
        cond(T::Person, "chk_OtherPerson", "经办人", "DBEditEh2", "OtherAcceptPerson"),
        cond(T::Like, "chk_Summary", "摘    要", "Edit8", "OtherAcceptSummary"),
    };
    return k;
}

SearchDialogKind accountMoveSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmAccountMove"), QStringLiteral("frmAccountMoveSearchCondition"),
                                    QStringLiteral("帐户调拨单查询"), QStringLiteral("AccountMoveView"));
    // Both account conditions draw on the same account list and differ only in check, caption, box
    // and column, so a change to the query reaches both.
    auto account = [](const char *check, const char *caption, const char *edit, const char *column) {
        SearchCondition c = cond(T::TableList, check, caption, edit, column);
        // This is a list with one blank entry, not an empty list; the account names come
        // separately from listSql.
        c.items = QStringList{QString()};
        c.listSql = QStringLiteral("Select AccountName From AccountTable Order by AccountName");
        return c;
    };
    // The in account is stored in AccountMoveOut, the out account in AccountMoveIn.
    k.conditions = {
        searchDates("单据日期", "AccountMoveDate"),
        account("chk_AccountMoveOut", "调入帐户", "ComboBox1", "AccountMoveOut"),
        account("chk_AccountMoveIn", "调出帐户", "ComboBox2", "AccountMoveIn"),
        cond(T::Person, "chk_AccountMovePerson", "经办人", "DBEditEh1", "AccountMovePerson"),
        cond(T::Like, "chk_AccountMoveNo", "调拨单号", "Edit1", "AccountMoveNo"),
        cond(T::Like, "chk_AccountMoveOtherNo", "相关单号", "Edit2", "AccountMoveOtherNo"),
        cond(T::Like, "chk_AccountMoveSummary", "摘    要", "Edit3", "AccountMoveSummary"),
    };
    return k;
}

namespace {
// The constant exists for its initialiser, which runs during static initialisation. If the linker
// leaves this object file out, these three installations do not happen.
const bool installed = [] {
    installSearch<TFrmOtherPaymentSearchCondition>(QStringLiteral("FrmOtherPayment"));
    installSearch<TFrmOtherAcceptSearchCondition>(QStringLiteral("FrmOtherAccept"));
    installSearch<TfrmAccountMoveSearchCondition>(QStringLiteral("FrmAccountMove"));
    return true;
}();
}  // namespace

}  // namespace kelvo::finance
