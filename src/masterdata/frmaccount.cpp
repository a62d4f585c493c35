#include "masterdata/frmaccount.h"

#include "masterdata/frmeditaccount.h"
#include "platform/datagrid.h"
#include "platform/screenregistry.h"

namespace kelvo::masterdata {

namespace {

const QString kOpeningNumber = QStringLiteral("00000000000");

static kelvo::ui::ScreenRegistrar registerAccountList({QStringLiteral("FrmAccount"), QStringLiteral("TFrmAccount"),
                                                       kelvo::ui::ScreenKind::MdiChild,
                                                       [](QWidget *parent) -> QWidget * { return new TFrmAccount(parent); }});

}  // namespace

MasterListConfig accountListConfig()
{
    MasterListConfig c;
    c.formName = QStringLiteral("FrmAccount");
    c.caption = QStringLiteral("帐号余额资料维护");
    c.table = QStringLiteral("AccountTable");
    c.keyField = QStringLiteral("AccountName");
    c.columns = {QStringLiteral("AccountName"), QStringLiteral("AccountNo"),   QStringLiteral("AccountBank"),
                 QStringLiteral("AccountBalance"), QStringLiteral("AccountNote"), QStringLiteral("UserEditFlag")};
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
    c.deleteQuestionOf = [](TFrmMasterList *l) -> QString {
        if (l->currentRecord().value(QStringLiteral("AccountBalance")).toDouble() != 0)
            return QStringLiteral("当前帐户里仍有余额存在,您确定要删除此帐户吗!");
        return {};
    };
    c.usageWarning = QStringLiteral("当前帐户仍存在于%1,您无法进行删除作业!");
    c.usageProbes = {{QStringLiteral("SpeakforMasterTable"), QStringLiteral("AccountName"), QStringLiteral("采购订单")},
                     {QStringLiteral("StockinMasterTable"), QStringLiteral("StockinPaymentAccount"), QStringLiteral("采购入库单")},
                     {QStringLiteral("BackoutMasterTable"), QStringLiteral("BackoutPaymentAccount"), QStringLiteral("采购退货单")},
                     {QStringLiteral("SalesSpeakforMasterTable"), QStringLiteral("AccountName"), QStringLiteral("销售订单")},
                     {QStringLiteral("OtherPaymentTable"), QStringLiteral("OtherPaymentAccount"), QStringLiteral("费用支出单")},
                     {QStringLiteral("OtherAcceptTable"), QStringLiteral("OtherAcceptAccount"), QStringLiteral("其它收入单")},
                     {QStringLiteral("AccountMoveTable"), QStringLiteral("AccountMoveOut"), QStringLiteral("帐户调拨单")},
                     {QStringLiteral("AccountMoveTable"), QStringLiteral("AccountMoveIn"), QStringLiteral("帐户调拨单")},
                     {QStringLiteral("JZTable"), QStringLiteral("JZAccountName"), QStringLiteral("员工借支单")},
                     {QStringLiteral("HKMasterTable"), QStringLiteral("HKAccountName"), QStringLiteral("员工还款单")}};
    // Journal rows other than the opening row keep the account.
    c.deleteCheck = [](TFrmMasterList *l) -> QString {
        const int n = l->database()
                          .scalar(QStringLiteral("Select Count(*) From MoneyMoveTable Where (AccountName=:A1) And "
                                                 "(MoneyMoveAppNo<>:A2)"),
                                  {{QStringLiteral("A1"), l->currentRecord().value(QStringLiteral("AccountName"))},
                                   {QStringLiteral("A2"), kOpeningNumber}})
                          .toInt();
        return n > 0 ? QStringLiteral("当前帐户仍存在于资金流水帐,您无法进行删除作业!") : QString();
    };
    // The opening row goes with the account.
    c.beforeDelete = [](TFrmMasterList *l, db::Database &d) {
        d.exec(QStringLiteral("Delete From MoneyMoveTable Where (AccountName=:A1) And (MoneyMoveAppNo=:A2)"),
               {{QStringLiteral("A1"), l->currentRecord().value(QStringLiteral("AccountName"))},
                {QStringLiteral("A2"), kOpeningNumber}});
    };
    c.createEditor = [](TFrmMasterList *l) -> TFrmMasterEditor * { return new TFrmEditAccount(l); };
    return c;
}

TFrmAccount::TFrmAccount(QWidget *parent, db::Database *db) : TFrmMasterList(accountListConfig(), parent, db) {}

}  // namespace kelvo::masterdata
