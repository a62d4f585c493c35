/*
 * Describes seven stock query windows as data. A builder function fills one QueryMember per
 * window: plain values such as caption, view and sort order, and callbacks for the opening
 * condition, the hidden columns, the dialog and the work after showing. stockQueryMembers()
 * gathers them once and registerStockQueries() hands that list to the screen registry. The
 * callbacks read the login or open a dialog when they are called, not when the list is built, so
 * user and business date are those of that moment.
 */
#include "query/stockqueries.h"

#include "core/computemove.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/screenregistry.h"
#include "query/registerquery.h"
#include "query/stockquerydialogs.h"

#include <QHeaderView>
#include <QToolBar>
#include <QTableView>

namespace kelvo::query {

namespace {

// A condition that holds for every row and binds no values, for members that want a where-part
// without a restriction.
db::Sql allRows()
{
    db::Sql s;
    s.text = QStringLiteral("1=1");
    return s;
}

// "<column>=''": no row has an empty key, so the list opens empty.
db::Sql emptyKey(const QString &column)
{
    db::Sql s;
    // The text takes what bind() returns, while the bound value stays inside s. The column name is
    // joined in as it stands, so pass constants only.
    s.text = column + QLatin1Char('=') + s.bind(QStringLiteral(""));
    return s;
}

// The login is read on each call. Callers wrap this in a lambda, so the answer belongs to the user
// logged in when the window asks, not to whoever was there when the static member list was built.
QStringList whenNoInPrices(const QStringList &columns) { return login().ShowInPrice ? columns : QStringList{}; }

// Shared by both stock alarms, which differ in form name, caption and view. The class name is
// derived by prefixing T: FrmItemMinStocks becomes TFrmItemMinStocks.
QueryMember alarm(const QString &formName, const QString &caption, const QString &view)
{
    QueryMember m;
    m.formName = formName;
    m.className = QLatin1Char('T') + formName;
    m.caption = caption;
    m.tableName = view;
    m.sortFieldName = QStringLiteral("WarehouseNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = allRows;
    m.conditionCaption = QStringLiteral("条件设置");
    m.searchDialog = itemMaxCaseConfig();
    m.starShowCaption = QStringLiteral("软件启动时自动预警");
    return m;
}

// The above-maximum alarm offers "复合查询" before "条件设置".
QueryMember aboveMaximum()
{
    QueryMember m = alarm(QStringLiteral("FrmFindItemMaxStocks"), QStringLiteral("高于最高库存量查询"),
                          QStringLiteral("ItemMaxStocksView"));
    m.afterShow = [](QueryWindow *form) {
        form->BarManager->removeAction(form->dxBarButton6);
        // The first argument is the action that stays in place; dxBarButton6 is put in front of
        // it.
        form->BarManager->insertAction(form->dxBarButton7, form->dxBarButton6);
    };
    return m;
}

// Desc applies to ItemInMaxDay alone: warehouses ascend, and within one warehouse the row with the
// highest ItemInMaxDay comes first.
QueryMember stockDay()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindStockDay");
    m.className = QStringLiteral("TFrmFindStockDay");
    m.caption = QStringLiteral("仓库库龄资料查询");
    m.tableName = QStringLiteral("FindStockDayView");
    m.sortFieldName = QStringLiteral("WarehouseNo,ItemInMaxDay Desc");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return emptyKey(QStringLiteral("ItemNo")); };
    m.conditionCaption = QStringLiteral("条件设置");
    m.searchDialog = stocksDayCaseConfig();
    m.detailOnDoubleClick = false;
    return m;
}

// Sets neither searchDialog nor quickQuery nor a condition caption, so QueryMember's defaults
// stand for those, unlike in the other stock members.
QueryMember inOut()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindInOut");
    m.className = QStringLiteral("TFrmFindInOut");
    m.caption = QStringLiteral("月份进销存查询");
    m.tableName = QStringLiteral("FindInOutView");
    m.sortFieldName = QStringLiteral("InOutYear,InOutMonth,WarehouseNo,ItemNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return emptyKey(QStringLiteral("WarehouseNo")); };
    // The names must match columns of FindInOutView; a renamed price column has to be changed here
    // too.
    m.hiddenColumns = [] {
        return whenNoInPrices({QStringLiteral("StartPrice"), QStringLiteral("CurrentInPrice"),
                               QStringLiteral("CurrentOutPrice"), QStringLiteral("EndPrice")});
    };
    m.afterShow = showTwoLineTitles;
    return m;
}

// Has no view name, sort field or condition. The window gets a complete statement instead, from
// sql when it opens and from quickQuery after the dialog.
QueryMember inOutStocksTotal()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindInOutStocksTotal");
    m.className = QStringLiteral("TFrmFindInOutStocksTotal");
    m.caption = QStringLiteral("库存异动资料汇总");
    m.sqlFlag = QStringLiteral("2");
    // The movements of the business date, every warehouse and item.
    m.sql = [] {
        // The same day serves as both ends of the period, and the two empty strings stand for
        // every warehouse and every item. A business date of 5 March 2024 passes "2024-03-05"
        // twice.
        const QString day = login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"));
        const proc::MoveStatement s = proc::ComputeMoveSql(day, day, QString(), QString());
        return db::Sql{s.text, s.params};
    };
    m.conditionCaption = QStringLiteral("条件设置");
    m.quickQuery = [](QueryWindow *form) -> std::optional<db::Sql> {
        // The costs are brought up to date after OK, so a cancelled dialog starts no
        // recomputation. The dialog has only built the statement by then; it runs after this
        // callback returns and therefore reads the new costs.
        TFrmFindInOutStocksTotalCase dlg(form, &form->database());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        // The amounts are the ledger's costs: stale ones are recomputed first.
        if (!bringLedgerCostsUpToDate(form))
            return std::nullopt;
        return dlg.SQL;
    };
    m.quickSearchBar = false;
    m.compoundQuery = false;
    m.hiddenColumns = [] {
        return whenNoInPrices({QStringLiteral("MoveStartPrice"), QStringLiteral("MoveInPrice"),
                               QStringLiteral("MoveOutPrice"), QStringLiteral("MoveEndPrice")});
    };
    m.afterShow = showTwoLineTitles;
    return m;
}

// The opening list filters on PriceWorkDate, whereas the date row of the condition dialog works on
// StartDate, so the same day can give different rows in the two.
QueryMember unitPrice()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindUnitPrice");
    m.className = QStringLiteral("TFrmFindUnitPrice");
    m.caption = QStringLiteral("价格政策查询");
    m.tableName = QStringLiteral("PriceView");
    m.sortFieldName = QStringLiteral("ItemNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("PriceWorkDate")); };
    m.conditionCaption = QStringLiteral("条件设置");
    m.searchDialog = unitPriceCaseConfig();
    return m;
}

// The opening list is sorted by SpeakforNo. The dialog's statement replaces it whole and brings
// its own order, by ItemNo and then SpeakforNo.
QueryMember nearSpeakfor()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindNearSpeakfor");
    m.className = QStringLiteral("TFrmFindNearSpeakfor");
    m.caption = QStringLiteral("最近采购价格查询");
    m.tableName = QStringLiteral("NearSpeakforView");
    m.sortFieldName = QStringLiteral("SpeakforNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("SpeakforDate")); };
    m.detailForm = QStringLiteral("FrmSpeakfor");
    m.detailNumberColumn = QStringLiteral("SpeakforNo");
    m.conditionCaption = QStringLiteral("快速查询");
    m.quickQuery = [](QueryWindow *form) -> std::optional<db::Sql> {
        TFrmFindNearSpeakforCase dlg(form, &form->database());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.SQL;
    };
    m.hiddenColumns = [] {
        return QueryMember::purchasePriceColumns(
            {QStringLiteral("ItemUnitPrice"), QStringLiteral("TaxPrice"), QStringLiteral("ItemPrice")});
    };
    return m;
}

}  // namespace

// Each row ties a check box name to a column. Both alarms use this dialog, so the columns must
// exist in ItemMinStocksView and in ItemMaxStocksView.
SearchBaseConfig itemMaxCaseConfig()
{
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickItemMaxCase");
    c.rows = {{QStringLiteral("chk_ItemNo"), QStringLiteral("ItemNo"), {}},
              {QStringLiteral("chk_WarehouseNo"), QStringLiteral("WarehouseNo"), {}}};
    return c;
}

SearchBaseConfig stocksDayCaseConfig()
{
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickStocksDayCase");
    c.rows = {{QStringLiteral("chk_ItemNo"), QStringLiteral("ItemNo"), {}},
              {QStringLiteral("chk_ItemName"), QStringLiteral("ItemName"), {}},
              {QStringLiteral("chk_WarehouseNo"), QStringLiteral("WarehouseNo"), {}}};
    return c;
}

// The columns belong to PriceView: the customer rows work on ObjectNo and ObjectName there, and
// the entering user is PriceWorkUser.
SearchBaseConfig unitPriceCaseConfig()
{
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickUnitPriceCase");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("StartDate"), {}},
              {QStringLiteral("chk_Customer"), QStringLiteral("ObjectNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("ObjectName"), {}},
              {QStringLiteral("chk_ItemNo"), QStringLiteral("ItemNo"), {}},
              {QStringLiteral("chk_ItemName"), QStringLiteral("ItemName"), {}},
              {QStringLiteral("chk_WorkPerson"), QStringLiteral("PriceWorkUser"), {}},
              {QStringLiteral("chk_OtherNo"), QStringLiteral("CustomerItemNo"), QStringLiteral("对方货号")}};
    return c;
}

// Built on the first call and kept until the program ends, so references to the list or its
// members stay valid.
const QList<QueryMember> &stockQueryMembers()
{
    static const QList<QueryMember> members = {
        alarm(QStringLiteral("FrmItemMinStocks"), QStringLiteral("低于最低库存量查询"), QStringLiteral("ItemMinStocksView")),
        aboveMaximum(),
        stockDay(),
        inOut(),
        inOutStocksTotal(),
        unitPrice(),
        nearSpeakfor(),
    };
    return members;
}

// "期初数量" has four characters and becomes "期初" over "数量", while the three of "总数量" stay on one
// line. A caption that already holds a line break comes back unchanged, so applying this
// repeatedly is harmless.
QString twoLineTitle(const QString &caption)
{
    if (caption.contains(QLatin1Char('\n')) || caption.size() < 4)
        return caption;
    for (const QString &end : {QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("单价")})
        if (caption.endsWith(end))
            return caption.left(caption.size() - end.size()) + QLatin1Char('\n') + end;
    return caption;
}

void showTwoLineTitles(QueryWindow *form)
{
    ui::DataGrid *grid = form->DBGridEh1;
    // Captures the grid pointer by value because the lambda lives on as a slot after this function
    // has returned.
    auto apply = [grid] {
        // A copy of the columns, so changing titles in the loop does not disturb the iteration.
        const QList<ui::GridColumn> cols = grid->columns();
        for (int i = 0; i < cols.size(); ++i) {
            const QString t = twoLineTitle(cols[i].title);
            // Titles are set only when they differ. Should setting one raise columnsChanged, the
            // nested pass finds finished titles and the calls come to an end.
            if (t != cols[i].title)
                grid->setColumnTitle(i, t);
        }
        QHeaderView *h = grid->view()->horizontalHeader();
        h->setDefaultAlignment(Qt::AlignCenter);
        // Room for two lines plus 8 pixels: a line spacing of 16 gives a minimum height of 40.
        h->setMinimumHeight(h->fontMetrics().lineSpacing() * 2 + 8);
    };
    apply();
    // The form is the context object, so both connections end with it. The call above covers the
    // columns that are there already.
    QObject::connect(grid, &ui::DataGrid::columnsChanged, form, apply);
    QObject::connect(grid, &ui::DataGrid::dataReloaded, form, apply);
}

QWidget *openStockQuantities() { return ui::openForm(QStringLiteral("FrmFindStocks")); }

void registerStockQueries(ui::ScreenRegistry &screens)
{
    registerQueryMembers(screens, stockQueryMembers());
}

}  // namespace kelvo::query
