/*
 * Fills in the descriptions that the settings and search dialogs of the document forms are opened
 * with, and registers the functions that open them. What depends on the document kind (the
 * settings view and table, the master view) is looked up by form name through describedKind, so a
 * screen passes just names and captions. The small helpers fix the control and column names that
 * screens share, leaving at most the caption to the caller.
 */
#include "documents/dialogmembers.h"

#include "core/documentdesc.h"
#include "platform/session.h"

namespace kelvo::documents {

SettingsDialogKind settingsKind(const QString &formName, const QString &dialogName, const QString &caption,
                                const QString &failureText)
{
    const DocumentDescription &kind = describedKind(formName);
    SettingsDialogKind k;
    k.formName = formName;
    k.dialogName = dialogName;
    k.caption = caption;
    k.view = kind.settingsView;
    k.table = kind.settingsTable;
    k.failureText = failureText;
    return k;
}

SettingsEditor autoCustomerAddressCheck(const QString &caption)
{
    return settingsCheck(QStringLiteral("chk_AutoCustomerAddress"), caption, QStringLiteral("AutoCustomerAddress"));
}

SettingsEditor autoCheckCheck(const QString &caption)
{
    return settingsCheck(QStringLiteral("chk_AutoCheck"), caption, QStringLiteral("AutoCheck"));
}

SettingsEditor autoPrintCheck()
{
    return settingsCheck(QStringLiteral("chk_AutoPrint"), QStringLiteral("新增完后自动列印"), QStringLiteral("AutoPrint"));
}

SettingsEditor defaultPersonLookup()
{
    return settingsPerson(QStringLiteral("edt_AutoPerson"), QStringLiteral("默认经办人员"));
}

SettingsEditor defaultDiscountNumber()
{
    return settingsNumber(QStringLiteral("edt_DefaultDiscount"), QStringLiteral("默认折扣"),
                          QStringLiteral("DefaultDiscount"), 100, 100);
}

SearchDialogKind searchKind(const QString &formName, const QString &dialogName, const QString &caption)
{
    SearchDialogKind k;
    k.formName = formName;
    k.dialogName = dialogName;
    k.caption = caption;
    k.masterView = describedKind(formName).masterView;
    return k;
}

// The dialog's name is derived from the form's: FrmSales gives FrmSalesSearchCondition.
SearchDialogKind customerSearchKind(const QString &formName, const QString &caption)
{
    SearchDialogKind k = searchKind(formName, formName + QStringLiteral("SearchCondition"), caption);
    k.partnerShowType = 2;
    return k;
}

// The texts are read as UTF-8, so a Chinese caption has to reach this function in that encoding.
SearchCondition searchCondition(SearchCondition::Type type, const char *check, const char *caption, const char *edit,
                                const char *column)
{
    SearchCondition c;
    c.type = type;
    c.checkName = QString::fromUtf8(check);
    c.caption = QString::fromUtf8(caption);
    c.editName = QString::fromUtf8(edit);
    c.column = QString::fromUtf8(column);
    // A status condition gets its two fixed choices here, audited first and unaudited second; for
    // other types the list stays as it was.
    if (type == SearchCondition::Type::Status)
        c.items = QStringList{QStringLiteral("已审核"), QStringLiteral("未审核")};
    return c;
}

// The check box and both date pickers have fixed names, so a second date range in the same dialog
// would repeat them.
SearchCondition searchDates(const char *caption, const char *column)
{
    SearchCondition c = searchCondition(SearchCondition::Type::DateRange, "chk_DD", caption, "DateTimePicker1", column);
    c.editName2 = QStringLiteral("DateTimePicker2");
    return c;
}

SearchCondition accountSearchList(const char *check, const char *caption, const char *edit, const char *column)
{
    // The accounts offered come from this query, which searchCondition does not set for a table
    // list.
    SearchCondition c = searchCondition(SearchCondition::Type::TableList, check, caption, edit, column);
    c.listSql = accountListSql();
    return c;
}

// Takes and returns the condition by value, so it can be wrapped around any of the builders above.
SearchCondition trimmed(SearchCondition c)
{
    c.trim = true;
    return c;
}

void installSettings(ui::ScreenRegistry &screens, const SettingsDialogKind &kind)
{
    // The description is copied into the function, since the caller's own may be gone when the
    // dialog is opened. The user number is read at each opening, not at registration, so it is
    // that of the user logged in by then.
    DocumentForm::installSettingsDialog(screens, kind.formName, [kind](DocumentForm &form) {
        TFrmSettingsDialog dlg(kind, login().CurrentUserNo, &form, &form.database());
        dlg.exec();
    });
}

void installSearch(ui::ScreenRegistry &screens, const SearchDialogKind &kind)
{
    // The form's query text and parameters are passed on by reference, so what the dialog writes
    // to them reaches the form, and the dialog's result is returned unchanged.
    DocumentForm::installSearchDialog(screens, kind.formName, [kind](DocumentForm &form, QString &sql, db::Params &params) {
        return TFrmSearchDialog::run(kind, form, sql, params);
    });
}

}  // namespace kelvo::documents
