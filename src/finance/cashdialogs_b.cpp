/*
 * Describes the searches for employee advances and repayments and installs their dialogs. The two
 * kind functions share one helper for the account condition and feed the dialog constructors. The
 * repayment dialog does extra work after the base has been built, while the advance dialog takes
 * the base as it is.
 */
#include "finance/cashdialogs_b.h"

#include "documents/dialogmembers.h"
#include "documents/settingsdialog.h"

#include <QComboBox>

namespace kelvo::finance {

using namespace documents;
using T = SearchCondition::Type;

namespace {
constexpr auto cond = &searchCondition;

// The box is fixed to ComboBox1, so a dialog can use this helper for one condition only; a second
// account list would need its own box name.
SearchCondition accountList(const char *check, const char *caption, const char *column)
{
    SearchCondition c = cond(T::TableList, check, caption, "ComboBox1", column);
    c.listSql = accountListSql();
    return c;
}
}  // namespace

SearchDialogKind jzSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmJZ"), QStringLiteral("FrmJZSearchCondition"),
                                    QStringLiteral("员工借支单查询"), QStringLiteral("JZView"));
    k.conditions = {
        searchDates("单据日期", "JZDate"),
        cond(T::Like, "chk_JZNo", "借支单号", "Edit1", "JZNo"),
        accountList("chk_JZAccountName", "借支帐户", "JZAccountName"),
        cond(T::Person, "chk_JZPerson", "借支员工", "DBEditEh1", "JZPerson"),
        cond(T::Like, "chk_JZOtherNo", "相关单号", "Edit2", "JZOtherNo"),
        cond(T::Like, "chk_JZYT", "用    途", "Edit3", "JZYT"),
    };
    return k;
}

SearchDialogKind hkSearchKind()
{
    SearchDialogKind k = searchKind(QStringLiteral("FrmHK"), QStringLiteral("frmHKSearchCondition"),
                                    QStringLiteral("员工还款单查询"), QStringLiteral("HKMasterView"));
    // The repayment type is chosen from two fixed words, so unlike the account list it needs no
    // query.
    SearchCondition state = cond(T::Status, "chk_HKState", "还款类型", "ComboBox2", "HKState");
    state.items = {QStringLiteral("现金"), QStringLiteral("报销")};
    k.conditions = {
        searchDates("单据日期", "HKDate"),
        cond(T::Like, "chk_HKNo", "还款单号", "Edit1", "HKNo"),
        accountList("chk_HKAccountName", "还款帐户", "HKAccountName"),
        state,
        cond(T::Person, "chk_HKPerson", "还款员工", "DBEditEh1", "HKPerson"),
        cond(T::Like, "chk_HKOtherNo", "相关单号", "Edit2", "HKOtherNo"),
        cond(T::Like, "chk_HKSummary", "摘    要", "Edit3", "HKSummary"),
    };
    return k;
}

// The base constructor has to finish first, because the boxes are found by the names given in
// hkSearchKind: ComboBox1 for the account, ComboBox2 for the type. Index -1 means no entry is
// selected.
TfrmHKSearchCondition::TfrmHKSearchCondition(QWidget *parent, db::Database *db)
    : TFrmSearchDialog(hkSearchKind(), parent, db)
{
    for (const char *name : {"ComboBox1", "ComboBox2"})
        comboBox(QLatin1String(name))->setCurrentIndex(-1);
}

void installAdvanceDialogs()
{
    installSearch<TFrmJZSearchCondition>(QStringLiteral("FrmJZ"));
    installSearch<TfrmHKSearchCondition>(QStringLiteral("FrmHK"));
}

namespace {
// Static initialisation goes through the same public function that callers can use later, so both
// paths install the same pair.
const bool installed = [] {
    installAdvanceDialogs();
    return true;
}();
}  // namespace

}  // namespace kelvo::finance
