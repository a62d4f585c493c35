#include "masterdata/frmuser.h"

#include "core/loginstate.h"
#include "db/dialect.h"
#include "masterdata/frmedituser.h"
#include "masterdata/frmusertype.h"
#include "platform/categorytree.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>

namespace kelvo::masterdata {

using kelvo::ui::msgWarning;

namespace {

static kelvo::ui::ScreenRegistrar registerEmployeeList({QStringLiteral("FrmUser"), QStringLiteral("TFrmUser"),
                                                        kelvo::ui::ScreenKind::MdiChild,
                                                        [](QWidget *parent) -> QWidget * { return new TFrmUser(parent); }});

}  // namespace

QList<UsageProbe> employeeUsageProbes()
{
    return {{QStringLiteral("SpeakforMasterTable"), QStringLiteral("SpeakforUserNo"), QStringLiteral("采购订单")},
            {QStringLiteral("StockinMasterTable"), QStringLiteral("StockinUserNo"), QStringLiteral("采购入库单")},
            {QStringLiteral("BackoutMasterTable"), QStringLiteral("BackoutUserNo"), QStringLiteral("采购退货单")},
            {QStringLiteral("DueMasterTable"), QStringLiteral("DuePerson"), QStringLiteral("采购付款单")},
            {QStringLiteral("QuotationMasterTable"), QStringLiteral("QuotationPerson"), QStringLiteral("报价单")},
            {QStringLiteral("SalesSpeakforMasterTable"), QStringLiteral("SalesSpeakforPerson"), QStringLiteral("销售订单")},
            {QStringLiteral("SalesMasterTable"), QStringLiteral("SalesPerson"), QStringLiteral("销售单")},
            {QStringLiteral("SalesBackoutMasterTable"), QStringLiteral("SalesBackoutPerson"), QStringLiteral("销售退货单")},
            {QStringLiteral("AcceptMasterTable"), QStringLiteral("AcceptPerson"), QStringLiteral("收款单")},
            {QStringLiteral("InStocksMasterTable"), QStringLiteral("InStocksPerson"), QStringLiteral("其它入库单")},
            {QStringLiteral("OutStocksMasterTable"), QStringLiteral("OutStocksPerson"), QStringLiteral("其它出库单")},
            {QStringLiteral("MoveMasterTable"), QStringLiteral("MovePerson"), QStringLiteral("库存调拔单")},
            {QStringLiteral("CheckStocksMasterTable"), QStringLiteral("CheckStocksPerson"), QStringLiteral("库存盘点单")},
            {QStringLiteral("OtherPaymentTable"), QStringLiteral("OtherPaymentPerson"), QStringLiteral("其它付款单")},
            {QStringLiteral("OtherAcceptTable"), QStringLiteral("OtherAcceptPerson"), QStringLiteral("其它收款单")},
            {QStringLiteral("SetUserTable"), QStringLiteral("SetUserNo"), QStringLiteral("权限资料")},
            // Further places that name an employee.
            {QStringLiteral("WarehouseTable"), QStringLiteral("WarehouseStorer"), QStringLiteral("仓库管理员资料")},
            {QStringLiteral("CustomerTable"), QStringLiteral("CustomerPerson"), QStringLiteral("往来单位业务员资料")},
            {QStringLiteral("InOutStocksMasterTable"), QStringLiteral("InOutStocksPerson"), QStringLiteral("商品拆组单")},
            {QStringLiteral("CostMasterTable"), QStringLiteral("CostPerson"), QStringLiteral("成本调整单")},
            {QStringLiteral("APMasterTable"), QStringLiteral("APPerson"), QStringLiteral("采购对帐单")},
            {QStringLiteral("ARMasterTable"), QStringLiteral("ARPerson"), QStringLiteral("销售对帐单")},
            {QStringLiteral("AccountMoveTable"), QStringLiteral("AccountMovePerson"), QStringLiteral("帐户调拨单")},
            {QStringLiteral("JZTable"), QStringLiteral("JZPerson"), QStringLiteral("员工借支单")},
            {QStringLiteral("HKMasterTable"), QStringLiteral("HKPerson"), QStringLiteral("员工还款单")}};
}

MasterListConfig employeeListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmUser");
    c.caption = QStringLiteral("员工基本资料维护");
    c.table = QStringLiteral("UserTable");
    c.keyField = QStringLiteral("UserNo");
    c.openSql = QStringLiteral("Select * From UserTable Order by UserNo");
    c.orderBy = QStringLiteral("UserNo");
    c.keywordColumns = {QStringLiteral("UserNo"), QStringLiteral("UserName")};
    c.trimKeyword = true;
    c.searchLabel = QStringLiteral("查询条件");
    c.titleSort = true;
    c.reportName = QStringLiteral("员工资料表");
    c.hasTree = true;
    c.tree = {QStringLiteral("UserTypeTable"),
              QStringLiteral("UserTypeNo"),
              QStringLiteral("UserTypeName"),
              QStringLiteral("UserTypeParent"),
              QStringLiteral("UserTypeNo"),
              db::dialect::getUserType(QStringLiteral("A1")),
              {QStringLiteral("新增部门"), QStringLiteral("修改部门"), QStringLiteral("删除部门")},
              login().AddUserType,
              login().EditUserType,
              login().DeleteUserType,
              QStringLiteral("请您选择一个部门进行新增。")};
    c.modifyEmptyWarning = QStringLiteral("没有可供修改的记录，您无法进行修改作业。");
    c.deleteEmptyWarning = QStringLiteral("没有可供删除的记录，您无法进行删除作业。");
    c.deleteQuestion = QStringLiteral("您确定要删除此员工资料吗?");
    c.usageWarning = QStringLiteral("当前员工资料仍有%1存在,您无法进行删除作业!");
    c.usageProbes = employeeUsageProbes();
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditUser(l); };
    return c;
}

TFrmUser::TFrmUser(QWidget *parent, db::Database *db) : TFrmMasterList(employeeListConfig(), parent, db)
{
    TreeView1->setTextStyle(kelvo::ui::CategoryText::KeyAndName);
    disconnect(DeptAddButton, &QAction::triggered, this, nullptr);
    disconnect(DeptEditButton, &QAction::triggered, this, nullptr);
    disconnect(DeptDeleteButton, &QAction::triggered, this, nullptr);
    connect(DeptAddButton, &QAction::triggered, this, &TFrmUser::DeptAddButtonClick);
    connect(DeptEditButton, &QAction::triggered, this, &TFrmUser::DeptEditButtonClick);
    connect(DeptDeleteButton, &QAction::triggered, this, &TFrmUser::DeptDeleteButtonClick);
}

void TFrmUser::reloadTree(const QString &select)
{
    TreeView1->reload();
    if (!select.isEmpty())
        TreeView1->selectKey(select);
}

void TFrmUser::DeptAddButtonClick()
{
    TFrmUserType dlg(this, &database());
    dlg.Tag = 1;
    dlg.ParentPreset = currentCategory();
    QString last;
    connect(&dlg, &TFrmUserType::saved, this, [&last](const QString &no) { last = no; });
    dlg.exec();
    if (!last.isEmpty())
        reloadTree(last);
}

void TFrmUser::DeptEditButtonClick()
{
    const QString key = currentCategory();
    if (key.isEmpty()) {
        msgWarning(QStringLiteral("没有选中可供修改的部门资料，您无法进行修改作业。"), this);
        return;
    }
    TFrmUserType dlg(this, &database());
    dlg.Tag = 2;
    dlg.CurrentDeptNo = key;
    if (dlg.exec() == QDialog::Accepted)
        reloadTree(key);
}

void TFrmUser::DeptDeleteButtonClick()
{
    if (deleteUserType(database(), currentCategory(), this))
        reloadTree({});
}

}  // namespace kelvo::masterdata
