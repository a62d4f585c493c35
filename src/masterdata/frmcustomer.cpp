/*
 * Configures the shared master-list frame as the partner screen and replaces the three commands of
 * its category tree. customerListConfig() describes the table, search fields, tree, detail query
 * and editor, and the constructor hands that description to the base class before it changes
 * anything. The rights and the supplier filter come from login() while the description is built,
 * so they are settled when a screen opens. The tree commands open TFrmCustomerType or call
 * deleteCustomerType, and reloadTree then refreshes the tree after a change.
 */
#include "masterdata/frmcustomer.h"

#include "core/appcontext.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "masterdata/frmcustomertype.h"
#include "masterdata/frmeditcustomer.h"
#include "masterdata/registermasterdata.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>

namespace kelvo::masterdata {

using kelvo::ui::msgWarning;

MasterListConfig customerListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmCustomer");
    c.caption = QStringLiteral("往来单位基本资料维护");
    c.table = QStringLiteral("CustomerTable");
    c.keyField = QStringLiteral("CustomerNo");
    c.orderBy = QStringLiteral("CustomerTypeNo,CustomerNo");
    // Users who may not see purchase prices never see suppliers.
    if (login().ShowInPrice) {
        // The same filter is given twice, as a fragment with its parameter and inside the complete
        // opening statement, and both use the name V1. Change them together, or the list would
        // show different rows depending on which is run. Partners of kind "客户/厂商" pass the filter,
        // since only the exact text "厂商" is excluded.
        c.listCondition = QStringLiteral(" and (CustomerType <> :V1)");
        c.listParams = {{QStringLiteral("V1"), QStringLiteral("厂商")}};
        c.openSql = QStringLiteral("Select * From CustomerTable Where CustomerType <> :V1 Order by CustomerTypeNo,CustomerNo");
    } else {
        c.openSql = QStringLiteral("Select * From CustomerTable order by CustomerTypeNo,CustomerNo");
    }
    c.searchFields = {{QStringLiteral("类型编号"), QStringLiteral("CustomerTypeNo")},
                      {QStringLiteral("单位编号"), QStringLiteral("CustomerNo")},
                      {QStringLiteral("单位名称"), QStringLiteral("CustomerName")},
                      {QStringLiteral("速记编码"), QStringLiteral("CustomerQuick")},
                      {QStringLiteral("单位类型"), QStringLiteral("CustomerType")},
                      {QStringLiteral("地址"), QStringLiteral("CustomerAddress")},
                      {QStringLiteral("邮政编码"), QStringLiteral("CustomerPostCode")},
                      {QStringLiteral("联络人员"), QStringLiteral("CustomerContact")},
                      {QStringLiteral("备注信息"), QStringLiteral("CustomerNote")}};
    // Counted from zero, entry 2 of the list above is the partner name.
    c.defaultSearchIndex = 2;
    c.trimKeyword = true;
    c.titleSort = true;
    c.reportName = QStringLiteral("客户资料表");
    c.hasTree = true;
    c.tree = {QStringLiteral("CustomerTypeTable"),
              QStringLiteral("CustomerTypeNo"),
              QStringLiteral("CustomerTypeName"),
              QStringLiteral("CustomerTypeParent"),
              QStringLiteral("CustomerTypeNo"),
              db::dialect::getCustomerType(QStringLiteral("A1")),
              {QStringLiteral("新增类别"), QStringLiteral("类别修改"), QStringLiteral("删除类别")},
              login().AddCustomerType,
              login().EditCustomerType,
              login().DeleteCustomerType,
              QStringLiteral("您必需选择一个类别，才能进行单位新增作业。")};
    c.stoppedCaption = QStringLiteral("忽略停用客户");
    c.stoppedDefault = false;
    c.hasDetail = true;
    c.detail.gridName = QStringLiteral("dbgrdh1");
    // Runs for the current row and returns the statement with its parameters. The statement takes
    // the partner number under four names, A1 to A4, so one number is bound four times.
    c.detail.statement = [](TFrmMasterList *, const QVariantMap &row) {
        const QString no = row.value(QStringLiteral("CustomerNo")).toString();
        return qMakePair(db::proc::GetPaymeytAcceptPriceSql(),
                         db::Params{{QStringLiteral("A1"), no},
                                    {QStringLiteral("A2"), no},
                                    {QStringLiteral("A3"), no},
                                    {QStringLiteral("A4"), no}});
    };
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的单位资料，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的往来单位资料，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("您确定要删除当前单位资料吗？");
    c.deleteFailure = QStringLiteral("往来单位资料删除过程中发生错误，请您稍候再试。");
    c.master = masters::Master::Partner;
    c.references = {{QStringLiteral("CustomerTypeNo"), masters::Master::PartnerCategory}, {QStringLiteral("CustomerPerson"), masters::Master::Employee}};
    // Passing a TFrmMasterList pointer selects the editor's list constructor, not the one taking a
    // plain parent widget.
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditCustomer(l); };
    return c;
}

TFrmCustomer::TFrmCustomer(QWidget *parent, db::Database *db) : TFrmMasterList(customerListConfig(), parent, db)
{
    TreeView1->setTextStyle(kelvo::ui::CategoryText::KeyAndName);
    TreeView1->setExpandOnSelect(true);
    // Removes every connection from these actions to this object before the screen's own handlers
    // are attached. Without this, a handler connected by the base class would run beside the new
    // one on each click. The order matters too: a disconnect after the connects would remove the
    // new handlers as well.
    disconnect(DeptAddButton, &QAction::triggered, this, nullptr);
    disconnect(DeptEditButton, &QAction::triggered, this, nullptr);
    disconnect(DeptDeleteButton, &QAction::triggered, this, nullptr);
    connect(DeptAddButton, &QAction::triggered, this, &TFrmCustomer::DeptAddButtonClick);
    connect(DeptEditButton, &QAction::triggered, this, &TFrmCustomer::DeptEditButtonClick);
    connect(DeptDeleteButton, &QAction::triggered, this, &TFrmCustomer::DeptDeleteButtonClick);
}

// Rereads the tree first, because a type just added can be selected only once its node exists. An
// empty key skips the selection.
void TFrmCustomer::reloadTree(const QString &select)
{
    TreeView1->reload();
    if (!select.isEmpty())
        TreeView1->selectKey(select);
}

void TFrmCustomer::DeptAddButtonClick()
{
    TFrmCustomerType dlg(this, &database());
    dlg.Tag = 1;
    dlg.ParentPreset = currentCategory();
    QString last;
    // Remembers the number of the latest save, so after several saves in one session the last type
    // is selected. The dialog's result is not consulted: a type saved before the dialog was
    // cancelled still refreshes the tree.
    connect(&dlg, &TFrmCustomerType::saved, this, [&last](const QString &no) { last = no; });
    dlg.exec();
    if (!last.isEmpty())
        reloadTree(last);
}

void TFrmCustomer::DeptEditButtonClick()
{
    // The key is taken before the dialog opens and is used again afterwards to return to the same
    // node.
    const QString key = currentCategory();
    if (key.isEmpty()) {
        msgWarning(QStringLiteral("没有可供修改的类别，您无法进行修改作业。"), this);
        return;
    }
    TFrmCustomerType dlg(this, &database());
    dlg.Tag = 2;
    dlg.CurrentTypeNo = key;
    if (dlg.exec() == QDialog::Accepted)
        reloadTree(key);
}

void TFrmCustomer::DeptDeleteButtonClick()
{
    // No key is passed on, since the node that was selected no longer exists after a successful
    // delete.
    if (deleteCustomerType(database(), currentCategory(), this))
        reloadTree({});
}

void registerFrmCustomer(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmCustomer"), QStringLiteral("TFrmCustomer"),
                 kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmCustomer(parent); }});
}

}  // namespace kelvo::masterdata

#include "moc_frmcustomer.cpp"
