#pragma once
// The pieces the document kinds' settings and search dialogs are
// configured from: a kind's names, the editors most kinds share under
// their usual component names, search conditions by table row, and the
// installation of the dialogs on the forms.

#include "platform/session.h"
#include "documents/documentform.h"
#include "documents/searchdialog.h"
#include "documents/settingsdialog.h"

namespace kelvo::documents {

// ---------------------------------------------------------------- settings

// A settings kind with its names, its view and table those of the kind's
// description; the caller adds the editors.
SettingsDialogKind settingsKind(const QString &formName, const QString &dialogName, const QString &caption,
                                const QString &failureText);

// chk_AutoCustomerAddress: the delivery place and the like taken from the partner.
SettingsEditor autoCustomerAddressCheck(const QString &caption);
// chk_AutoCheck: audit after saving.
SettingsEditor autoCheckCheck(const QString &caption = QStringLiteral("存盘后自动审核"));
// chk_AutoPrint "新增完后自动列印".
SettingsEditor autoPrintCheck();
// edt_AutoPerson "默认经办人员".
SettingsEditor defaultPersonLookup();
// edt_DefaultDiscount "默认折扣": 100 by default, an empty editor stored
// as 100 (full price: a NULL would zero the lines).
SettingsEditor defaultDiscountNumber();

// ---------------------------------------------------------------- search

// A search kind with its names, searching the master view of the kind's
// description; the caller adds the conditions.
SearchDialogKind searchKind(const QString &formName, const QString &dialogName, const QString &caption);
// A search kind of the sales side: named after its form ("FrmSales":
// "FrmSalesSearchCondition"), its partners picked among the customers.
SearchDialogKind customerSearchKind(const QString &formName, const QString &caption);

// A condition row, its text taken as typed; a status list offers
// "已审核" and "未审核", the first shown at opening.
SearchCondition searchCondition(SearchCondition::Type type, const char *check, const char *caption, const char *edit,
                                const char *column);
// chk_DD: the document date from DateTimePicker1 to DateTimePicker2.
SearchCondition searchDates(const char *caption, const char *column);
// A list of the accounts by name (AccountTable), no entry before them.
SearchCondition accountSearchList(const char *check, const char *caption, const char *edit, const char *column);
// The condition with its typed text trimmed.
SearchCondition trimmed(SearchCondition c);

// ---------------------------------------------------------------- installation

// 单据设置 of the form opens a Dialog(userNo, parent, db) for the user logged in.
template <class Dialog>
void installSettings(ui::ScreenRegistry &screens, const QString &formName)
{
    DocumentForm::installSettingsDialog(screens, formName, [](DocumentForm &form) {
        Dialog dlg(login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
}
// 单据设置 of the kind's form opens the plain dialog of the kind.
void installSettings(ui::ScreenRegistry &screens, const SettingsDialogKind &kind);

// 查询 of the form opens a Dialog(parent, db) and hands back its statement on OK.
template <class Dialog>
void installSearch(ui::ScreenRegistry &screens, const QString &formName)
{
    DocumentForm::installSearchDialog(screens, formName, [](DocumentForm &form, QString &sql, db::Params &params) {
        Dialog dlg(&form, &form.database());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        sql = dlg.resultSql();
        params = dlg.resultParams();
        return true;
    });
}
// 查询 of the kind's form opens the plain dialog of the kind.
void installSearch(ui::ScreenRegistry &screens, const SearchDialogKind &kind);

}  // namespace kelvo::documents
