/*
 * Sets up the account list by describing it to the shared master-data list. accountListConfig()
 * supplies the table, columns, texts, delete question and editor, TFrmAccount passes that to its
 * base class, and registerFrmAccount makes the screen available under its form name.
 */
#include "masterdata/frmaccount.h"

#include "masterdata/frmeditaccount.h"
#include "masterdata/registermasterdata.h"
#include "platform/datagrid.h"
#include "platform/screenregistry.h"

namespace kelvo::masterdata {

// Returns a fresh configuration by value on each call.
MasterListConfig accountListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmAccount");
    c.caption = QStringLiteral("帐号余额资料维护");
    c.table = QStringLiteral("AccountTable");
    c.keyField = QStringLiteral("AccountName");
    c.columns = {QStringLiteral("AccountName"), QStringLiteral("AccountNo"),   QStringLiteral("AccountBank"),
                 QStringLiteral("AccountBalance"), QStringLiteral("AccountNote"), QStringLiteral("UserEditFlag")};
    // The column list is joined into the Select, so a column added to c.columns is also read here.
    c.openSql = QStringLiteral("Select ") + c.columns.join(QLatin1Char(',')) +
                QStringLiteral(" From AccountTable Order by AccountName");
    c.orderBy = QStringLiteral("AccountName");
    c.searchFields = {{QStringLiteral("帐号名称"), QStringLiteral("AccountName")},
                      {QStringLiteral("银行帐号"), QStringLiteral("AccountNo")},
                      {QStringLiteral("开户银行"), QStringLiteral("AccountBank")},
                      {QStringLiteral("备注信息"), QStringLiteral("AccountNote")}};
    c.reportName = QStringLiteral("帐号余额表");
    c.printButtonName = QStringLiteral("dxBarButton4");
    c.gridName = QStringLiteral("dbGridEh1");
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的记录，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可删除的记录，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("您确定要删除当前记录吗？");
    // A balance other than zero, negative ones included, gets its own warning as the question: -5
    // warns, 0 does not. It reads the list's current record, not the database.
    c.deleteQuestionOf = [](TFrmMasterList *l) -> QString {
        if (l->currentRecord().value(QStringLiteral("AccountBalance")).toDouble() != 0)
            return QStringLiteral("当前帐户里仍有余额存在,您确定要删除此帐户吗!");
        return {};
    };
    c.master = masters::Master::Account;
    // The list is the editor's parent, so Qt deletes the editor with it at the latest.
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditAccount(l); };
    return c;
}

TFrmAccount::TFrmAccount(QWidget *parent, db::Database *db) : TFrmMasterList(accountListConfig(), parent, db) {}

void registerFrmAccount(ui::ScreenRegistry &screens)
{
    // The factory passes just the parent, so the database argument keeps its null default.
    screens.add({QStringLiteral("FrmAccount"), QStringLiteral("TFrmAccount"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmAccount(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmaccount.cpp"
