/*
 * Lists the partners' opening balances and lets a user with the edit right change one. The query
 * base builds the window from member(), and its after-show step reads the right that unlocks the
 * command. Both the button and a double click lead to the same handler, which opens the editor on
 * the current row, reloads the list and returns to the same partner.
 */
#include "finance/frmcustomerpaymentaccept.h"

#include "platform/session.h"
#include "core/rights.h"
#include "finance/frmeditcustomerpaymentaccept.h"
#include "finance/registerfinance.h"
#include "platform/datagrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>

namespace kelvo::finance {

// Runs before the window exists, so the callbacks capture nothing and receive the window as an
// argument, which they cast back to this class.
query::QueryMember TFrmCustomerPaymentAccept::member()
{
    query::QueryMember m;
    m.formName = QStringLiteral("FrmCustomerPaymentAccept");
    m.className = QStringLiteral("TFrmCustomerPaymentAccept");
    m.caption = QStringLiteral("应收/应付初始");
    m.tableName = QStringLiteral("CustomerPaymentAcceptView");
    m.sortFieldName = QStringLiteral("CustomerNo");
    // DefaultCondition stays "1": every partner.
    m.commands = {{QStringLiteral("dxBarButton8"), QStringLiteral("应收/应付修改"), [](query::QueryWindow *form) {
                       if (auto *w = qobject_cast<TFrmCustomerPaymentAccept *>(form))
                           w->dxBarButton8Click();
                   }}};
    m.afterShow = [](query::QueryWindow *form) {
        if (auto *w = qobject_cast<TFrmCustomerPaymentAccept *>(form))
            w->readEditRight();
    };
    return m;
}

TFrmCustomerPaymentAccept::TFrmCustomerPaymentAccept(QWidget *parent, db::Database *db)
    : QueryWindow(member(), parent, db)
{
    // The base creates this action from the command list in member(), so the two names must agree;
    // the next line uses the pointer unchecked.
    dxBarButton8 = findChild<QAction *>(QStringLiteral("dxBarButton8"));
    dxBarButton8->setEnabled(false);  // until the rights are read
    BarManager->insertAction(dxBarButton6, dxBarButton8);  // the screen's own command comes first
    // Nothing to print here.
    PrintButton->setVisible(false);
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this] {
        if (CanEdit)
            dxBarButton8Click();
    });
}

void TFrmCustomerPaymentAccept::readEditRight()
{
    // If the database read fails, r keeps its default values and the button follows those, without
    // a message.
    FormRights r;
    try {
        r = ReadFormRights(database(), login().CurrentUserNo, objectName());
    } catch (const db::DbError &) {
    }
    CanEdit = r.edit;
    dxBarButton8->setEnabled(CanEdit);
}

void TFrmCustomerPaymentAccept::dxBarButton8Click()
{
    if (!CanEdit)
        return;
    // The row is noted before the reload, because goToPartner needs it if the partner is no longer
    // in the list.
    const int row = DBGridEh1->currentRow();
    if (recordCount() == 0 || DBGridEh1->rowCount() == 0 || row < 0) {
        ui::msgWarning(QStringLiteral("没有可供修改的记录！"), this);
        return;
    }
    OpeningBalanceRow current;
    current.customerNo = DBGridEh1->currentValue(QStringLiteral("CustomerNo")).toString();
    current.customerName = DBGridEh1->currentValue(QStringLiteral("CustomerName")).toString();
    current.payable = DBGridEh1->currentValue(QStringLiteral("CustomerPaymentPrice")).toDouble();
    current.receivable = DBGridEh1->currentValue(QStringLiteral("CustomerAcceptPrice")).toDouble();
    {
        // The inner block destroys the editor before the list is reopened.
        TFrmEditCustomerPaymentAccept editor(current, this, &database());
        if (editor.exec() != QDialog::Accepted)
            return;
    }
    // The list again, on the same partner; the grid keeps its columns.
    try {
        openResult(currentStatement());
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, this);
        return;
    }
    goToPartner(current.customerNo, row);
}

// Searches the loaded rows first and fetches the rest only if the partner is missing and the list
// is incomplete. If it is still not found, the old row is used, capped at the last one: old row 7
// in a list of 5 rows becomes row 4. An empty list gives -1 and leaves the selection alone.
void TFrmCustomerPaymentAccept::goToPartner(const QString &customerNo, int fallbackRow)
{
    auto find = [&] {
        for (int r = 0; r < DBGridEh1->rowCount(); ++r)
            if (DBGridEh1->value(r, QStringLiteral("CustomerNo")).toString() == customerNo)
                return r;
        return -1;
    };
    int r = find();
    if (r < 0 && !isComplete()) {
        fetchAll();
        r = find();
    }
    if (r < 0)
        r = std::min(fallbackRow, DBGridEh1->rowCount() - 1);
    if (r >= 0)
        DBGridEh1->setCurrentRow(r);
}

void registerFrmCustomerPaymentAccept(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmCustomerPaymentAccept"),
                 QStringLiteral("TFrmCustomerPaymentAccept"), ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmCustomerPaymentAccept(parent); }});
}

}  // namespace kelvo::finance

#include "moc_frmcustomerpaymentaccept.cpp"
