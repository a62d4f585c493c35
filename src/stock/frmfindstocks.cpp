/*
 * Shows stock rows from a view that depends on the chosen price basis and the login's cost method,
 * and leads from a row to its movement ledger or picture. member() describes the window to the
 * query base, and the constructor then rearranges the base's buttons. TableName is the shared
 * state: the condition query and the partner number search read it at the moment they run, so a
 * basis changed in dxBarButton7Click takes effect with the next query and not on the rows already
 * shown.
 */
#include "stock/frmfindstocks.h"

#include "core/helpers.h"
#include "platform/session.h"
#include "core/stockpricebasis.h"
#include "db/dialect.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "stock/findstocksdialogs.h"
#include "stock/frmfinditemmove.h"
#include "stock/registerstock.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace kelvo::stock {

namespace {

// "条件查询": the rows of the view for an item type (with its subtypes), a
// warehouse and an item, each when given.
std::optional<db::Sql> conditionQuery(query::QueryWindow *form)
{
    // No statement is returned when the dialog is cancelled or the costs could not be brought up
    // to date.
    TfrmSearchItemCase dlg(form, &form->database());
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The stock is valued at the cost rows, which follow the ledger's
    // costs: stale ones are recomputed first.
    if (!query::bringLedgerCostsUpToDate(form))
        return std::nullopt;
    db::Sql s;
    // "Where 1=1" lets the conditions below start with And, whichever of them are given. With none
    // given, the whole view is read.
    s.text = QStringLiteral("Select * From ") + form->database().canonicalTable(form->TableName) +
             QStringLiteral(" Where 1=1");
    if (!dlg.ItemTypeNo.isEmpty()) {
        // getItemType builds its part of the statement around a parameter name, so the name is
        // made first and the value stored under it by hand instead of through bind.
        const QString p = db::Sql::uniqueName();
        s.params.append({p, dlg.ItemTypeNo});
        s.text += QStringLiteral(" And ItemTypeNo in (%1)").arg(db::dialect::getItemType(p));
    }
    if (!dlg.WarehouseNo.isEmpty())
        s.text += QStringLiteral(" And (WarehouseNo = %1)").arg(s.bind(dlg.WarehouseNo));
    if (!dlg.ItemNo.isEmpty())
        s.text += QStringLiteral(" And (ItemNo = %1)").arg(s.bind(dlg.ItemNo));
    s.text += QStringLiteral(" Order by WarehouseNo,ItemNo");
    return s;
}

// "对方货号": the items whose price policies carry the text in the
// partner's item number.
db::Sql customerItemSearch(query::QueryWindow *form, const QString &, const QString &value)
{
    // The text is bound as a contains pattern in %1, and %2 takes the dialect's escape clause that
    // belongs to it. Both are filled in one arg call, so a percent sign in the first is not taken
    // for a place mark. The second parameter is not used.
    db::Sql s;
    s.text = QStringLiteral("Select * From ") + form->database().canonicalTable(form->TableName) +
             QStringLiteral(" Where (ItemNo in (Select ItemNo From PriceTable Where CustomerItemNo like %1%2)) "
                            "Order by WarehouseNo,ItemNo")
                 .arg(s.bind(db::dialect::likeContains(value)), db::dialect::likeEscape());
    return s;
}

}  // namespace

// Worked out anew at each call from the settings and the login, so a basis just stored is seen at
// once.
QString TFrmFindStocks::currentView() { return stockPriceView(stockPriceBasis(login().ExePath), login().CostType); }

query::QueryMember TFrmFindStocks::member()
{
    // The constructor passes this to the base before the window exists. The functions below
    // therefore capture nothing and take the window, where they need it, as an argument.
    query::QueryMember m;
    m.formName = QStringLiteral("FrmFindStocks");
    m.className = QStringLiteral("TFrmFindStocks");
    m.caption = QStringLiteral("库存数量查询");
    m.tableName = currentView();
    m.sortFieldName = QStringLiteral("WarehouseNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] {
        db::Sql s;
        s.text = QStringLiteral("StocksQuantity <> 0");
        return s;
    };
    m.conditionCaption = QStringLiteral("条件查询");
    m.quickQuery = conditionQuery;
    m.extraSearchFields = {{QStringLiteral("对方货号"), QStringLiteral("CustomerItemNo"), customerItemSearch}};
    m.hiddenColumns = [] {
        // ShowInPrice set means that the two price columns are hidden, not shown.
        return login().ShowInPrice ? QStringList{QStringLiteral("ItemUnitPrice"), QStringLiteral("ItemPrice")}
                                   : QStringList{};
    };
    // The drill-down is the window's own (a warehouse and item, not a number).
    m.detailOnDoubleClick = false;
    // The cast relies on this description being used for a TFrmFindStocks, as the constructor
    // does.
    m.commands = {{QStringLiteral("dxBarButton7"), QStringLiteral("价格来源"),
                   [](query::QueryWindow *form) { static_cast<TFrmFindStocks *>(form)->dxBarButton7Click(); }}};
    return m;
}

TFrmFindStocks::TFrmFindStocks(QWidget *parent, db::Database *db) : QueryWindow(member(), parent, db)
{
    // The base's condition button is this window's "条件查询".
    dxBarButton8 = QueryWindow::dxBarButton7;
    dxBarButton8->setObjectName(QStringLiteral("dxBarButton8"));
    dxBarButton8->setText(QStringLiteral("条件查询"));
    dxBarButton8->setVisible(true);
    PriceButton = findChild<QAction *>(QStringLiteral("dxBarButton7"));

    DeleteButton->setVisible(true);
    // With no slot named, this drops all connections of the signal to this window. It has to stand
    // before the connect below, which it would otherwise remove as well.
    disconnect(DeleteButton, SIGNAL(triggered(bool)), this, nullptr);
    connect(DeleteButton, &QAction::triggered, this, [this] { openLedger(); });
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, [this] { openLedger(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N4 = PopupMenu1->addAction(QStringLiteral("查看产品图片"));
    N4->setObjectName(QStringLiteral("N4"));
    N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    N4->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(N4);  // the key works anywhere in the window
    connect(N4, &QAction::triggered, this, &TFrmFindStocks::N4Click);
    QTableView *view = DBGridEh1->view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the table view, Qt gives this position in viewport coordinates, so
    // the viewport does the mapping. Mapping from the view itself would shift the menu by the
    // height of the header.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint &pos) { PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
}

void TFrmFindStocks::showEvent(QShowEvent *e)
{
    // The base goes first, so the two visibility settings after it have the last word.
    QueryWindow::showEvent(e);
    // The drill-down is offered although the window names no document form.
    DeleteButton->setVisible(true);
    dxBarButton8->setVisible(true);
}

bool TFrmFindStocks::dxBarButton7Click()
{
    TFrmSelectPrice dlg(this);
    dlg.PriceKey = QStringLiteral("Stocks");
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Read after the dialog was accepted, since the view follows from the basis stored there.
    // Nothing is queried here.
    TableName = currentView();
    ui::msgInfo(QStringLiteral("单价取值成功设置，重新设置条件过滤，即可依照设置价格取值！"), this);
    return true;
}

// Refuses without a current row or without the right for the ledger. The result true means that
// the ledger window was reached; what the user did with the period is not reported.
bool TFrmFindStocks::openLedger()
{
    if (recordCount() == 0 || DBGridEh1->currentRow() < 0)
        return false;
    if (!HasPermission(QStringLiteral("FrmFindItemMove"))) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"), this);
        return false;
    }
    const QString warehouse = DBGridEh1->currentValue(QStringLiteral("WarehouseNo")).toString();
    const QString item = DBGridEh1->currentValue(QStringLiteral("ItemNo")).toString();
    // An open ledger is taken before a new one is made, so repeated drill-downs share one window.
    QWidget *w = ui::findForm(QStringLiteral("FrmFindItemMove"));
    if (!w)
        w = ui::showForm(QStringLiteral("FrmFindItemMove"));
    // The cast gives null both for a missing window and for one of another class, so one test
    // covers the two.
    auto *ledger = qobject_cast<TFrmFindItemMove *>(w);
    if (!ledger)
        return false;
    // OpenForItem takes no arguments, so mode, warehouse and item must be in place before the
    // call.
    ledger->FindMode = 1;
    ledger->WarehouseNo = warehouse;
    ledger->ItemNo = item;
    ledger->OpenForItem();
    ui::showForm(QStringLiteral("FrmFindItemMove"));
    return true;
}

void TFrmFindStocks::N4Click()
{
    // A picture needs a current row to take the item number from.
    if (recordCount() == 0 || DBGridEh1->currentRow() < 0)
        return;
    TfrmShowPic dlg(this, &database());
    dlg.ItemNo = DBGridEh1->currentValue(QStringLiteral("ItemNo")).toString();
    dlg.exec();
}

void registerFrmFindStocks(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmFindStocks"), QStringLiteral("TFrmFindStocks"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmFindStocks(parent); }});
}

}  // namespace kelvo::stock

#include "moc_frmfindstocks.cpp"
