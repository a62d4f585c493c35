/*
 * Sets up nine screens on deliveries, margins and profit: eight are plain query windows made from
 * a QueryMember, and the ninth, TFrmFindSalesRate, is a window class of its own with a condition
 * dialog and a drill-down. registerProfit has a member built when its screen opens, and the
 * functions stored in it produce SQL when a condition is needed. Company profit refreshes the
 * ledger costs before a statement for a chosen period is made. The sales margin window gets its
 * conditions in two ways, from salesRateCondition for presets and from TfrmFindSalesCostCase for
 * user input. Both restrict the list to audited sales.
 */
#include "query/profit.h"
#include "platform/datebox.h"

#include "core/analyses.h"
#include "core/appcontext.h"
#include "core/docwords.h"
#include "core/helpers.h"
#include "core/rightcheck.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "entry/selectpickers.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "query/linedialogs.h"
#include "query/registerquery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

namespace kelvo::query {

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");

// Read at each call, so a condition built later uses the business date that holds then.
QString businessDay() { return login().BusinessDate.toString(kDay); }

db::Sql fixed(const QString &text)
{
    db::Sql s;
    s.text = text;
    return s;
}

// A condition with the business date bound where the text says %1.
db::Sql withBusinessDate(const QString &text)
{
    db::Sql s;
    // bind takes the date into s and returns the text that stands for it in the statement. The
    // text passed in must hold %1 and no other place mark, since only one value is given.
    s.text = text.arg(s.bind(businessDay()));
    return s;
}

// The sales orders' condition dialog (order masters and their lines).
SearchBaseConfig quickSalesSpeakforCase()
{
    SearchBaseConfig c;
    c.formName = QStringLiteral("FrmFindQuickSalesSpeakforCase");
    c.caption = QStringLiteral("条件设置");
    c.rows = {{QStringLiteral("chk_DD"), QStringLiteral("SalesSpeakforDate"), {}},
              {QStringLiteral("chk_AppNo"), QStringLiteral("SalesSpeakforNo"), {}},
              {QStringLiteral("chk_Check"), QStringLiteral("SalesSpeakforCheckStatus"), {}},
              {QStringLiteral("chk_Customer"), QStringLiteral("SalesSpeakforCustomerNo"), {}},
              {QStringLiteral("chk_CustomerName"), QStringLiteral("CustomerName"), {}},
              {QStringLiteral("chk_Person"), QStringLiteral("SalesSpeakforPerson"), {}},
              {QStringLiteral("chk_Dept"), QStringLiteral("SalesSpeakforDept"), {}},
              {QStringLiteral("chk_OtherNo"), QStringLiteral("SalesSpeakforOtherNo"), {}},
              {QStringLiteral("chk_WorkPerson"), QStringLiteral("SalesSpeakforWorkUser"), {}},
              {QStringLiteral("chk_WarehouseNo"), QStringLiteral("SalesSpeakforWarehouseNo"), {}}};
    return c;
}

QDateEdit *plainDateEdit(QWidget *parent, const QString &name)
{
    return ui::newDateBox(parent, name);
}

}  // namespace

// ---------------------------------------------------------------- fulfilment

QueryMember noStockinMember()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmNoStockin");
    m.className = QStringLiteral("TFrmNoStockin");
    m.caption = QStringLiteral("采购单交货状况查询");
    m.tableName = QStringLiteral("NoStockinView");
    m.sortFieldName = QStringLiteral("SpeakforNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("SpeakforNeedDate")); };
    m.searchDialog = lineDialogConfig(QStringLiteral("TFrmQuickSpeakforDetailCase"));
    m.conditionCaption = QStringLiteral("条件设置");
    m.detailForm = QStringLiteral("FrmSpeakfor");
    m.detailNumberColumn = QStringLiteral("SpeakforNo");
    m.quickMenuCaption = QStringLiteral("快速查询");
    // For a row with ItemQuantity 10, a NoStockinQuantity of 10 matches the first query only, 4
    // matches the first two, 0 none of the quantity tests and -2 the one for over-delivery. The
    // overdue test is a strict less-than, so a row due on the business date itself falls under the
    // last query instead.
    m.quickQueries = {
        {QStringLiteral("未交货订单"), [] { return fixed(QStringLiteral("NoStockinQuantity > 0")); }},
        {QStringLiteral("部分交货订单"),
         [] { return fixed(QStringLiteral("NoStockinQuantity > 0 and NoStockinQuantity < ItemQuantity")); }},
        {QStringLiteral("逾期未交货订单"),
         [] { return withBusinessDate(QStringLiteral("NoStockinQuantity > 0 and SpeakforNeedDate < %1")); }},
        {QStringLiteral("超交订单查询"), [] { return fixed(QStringLiteral("NoStockinQuantity < 0")); }},
        {QStringLiteral("今日应交货订单"), [] { return withBusinessDate(QStringLiteral("SpeakforNeedDate = %1")); }},
    };
    return m;
}

QueryMember findNoSalesMember()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindNoSales");
    m.className = QStringLiteral("TFrmFindNoSales");
    m.caption = QStringLiteral("销售订单交货状态查询");
    m.tableName = QStringLiteral("NoSalesView");
    m.sortFieldName = QStringLiteral("SalesSpeakforNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("SalesSpeakforDate")); };
    m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesSpeakforDetailCase"));
    m.conditionCaption = QStringLiteral("条件设置");
    m.detailForm = QStringLiteral("FrmSalesSpeakfor");
    m.detailNumberColumn = QStringLiteral("SalesSpeakforNo");
    m.quickMenuCaption = QStringLiteral("快速查询");
    // The same five cases on SalesSpeakforNoSalesQuantity. With 10 ordered, 10 left matches the
    // first query only, 4 left the first two and -3 the over-shipped one. The start condition
    // above goes by the order date, while the overdue and due-today queries go by the date needed.
    m.quickQueries = {
        {QStringLiteral("未出货订单"), [] { return fixed(QStringLiteral("SalesSpeakforNoSalesQuantity > 0")); }},
        {QStringLiteral("部分出货订单"),
         [] {
             return fixed(QStringLiteral("SalesSpeakforNoSalesQuantity > 0 and SalesSpeakforNoSalesQuantity <> "
                                         "SalesSpeakforQuantity"));
         }},
        {QStringLiteral("逾期未出货订单"),
         [] {
             return withBusinessDate(
                 QStringLiteral("SalesSpeakforNoSalesQuantity > 0 and SalesSpeakforNeedDate < %1"));
         }},
        {QStringLiteral("超出货订单"), [] { return fixed(QStringLiteral("SalesSpeakforNoSalesQuantity < 0")); }},
        {QStringLiteral("今日应出订单"), [] { return withBusinessDate(QStringLiteral("SalesSpeakforNeedDate = %1")); }},
    };
    return m;
}

QueryMember salesSpeakforHopeMember()
{
    // No detail form or number column is set for this list, so its configuration names no document
    // to open.
    QueryMember m;
    m.formName = QStringLiteral("frmFindSalesSpeakforHope");
    m.className = QStringLiteral("TfrmFindSalesSpeakforHope");
    m.caption = QStringLiteral("销售订单缺料明细表");
    m.tableName = QStringLiteral("SalesSpeakforNoQuantityView");
    m.sortFieldName = QStringLiteral("SalesSpeakforNo");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("SalesSpeakforDate")); };
    m.searchDialog = quickSalesSpeakforCase();
    m.conditionCaption = QStringLiteral("快速查询");
    return m;
}

// ---------------------------------------------------------------- margins

QueryMember salesRate3Member()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindSalesRate3");
    m.className = QStringLiteral("TFrmFindSalesRate3");
    m.caption = QStringLiteral("销售出库单毛利分析(依最近单价)");
    m.tableName = QStringLiteral("SalesRateView1");
    m.sortFieldName = QStringLiteral("SalesNo,Itm");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("SalesDate")); };
    m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickSalesDetailCase"));
    m.conditionCaption = QStringLiteral("条件设置");
    m.detailForm = QStringLiteral("FrmSales");
    m.detailNumberColumn = QStringLiteral("SalesNo");
    m.detailButton = false;
    m.detailOnDoubleClick = true;
    m.emptyListMessage = QStringLiteral("没有可供查看的单据！");
    return m;
}

QueryMember quotationRateMember()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindQuotationRate");
    m.className = QStringLiteral("TFrmFindQuotationRate");
    m.caption = QStringLiteral("报价单毛利查询");
    m.tableName = QStringLiteral("QuotationRateView");
    m.sortFieldName = QStringLiteral("QuotationNo,Itm");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("QuotationDate")); };
    // The row's quotation opens, as on the margin by the latest prices.
    m.detailForm = QStringLiteral("FrmQuotation");
    m.detailNumberColumn = QStringLiteral("QuotationNo");
    return m;
}

QueryMember quotationRate1Member()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindQuotationRate1");
    m.className = QStringLiteral("TFrmFindQuotationRate1");
    m.caption = QStringLiteral("报价单毛利分析(依最近单价)");
    m.tableName = QStringLiteral("QuotationRateView1");
    m.sortFieldName = QStringLiteral("QuotationNo,Itm");
    m.defaultCondition = QStringLiteral("2");
    m.condition = [] { return businessDateIs(QStringLiteral("QuotationDate")); };
    m.searchDialog = lineDialogConfig(QStringLiteral("TFrmFindQuickQuotationDetailCase"));
    m.conditionCaption = QStringLiteral("条件设置");
    m.detailForm = QStringLiteral("FrmQuotation");
    m.detailNumberColumn = QStringLiteral("QuotationNo");
    m.emptyListMessage = QStringLiteral("没有可供查询的单据！");
    return m;
}

// ---------------------------------------------------------------- company profit

std::optional<db::Sql> companyRateCondition(QueryWindow *form)
{
    // The period is asked for first, so that cancelling costs nothing: the ledger costs are
    // refreshed only after the dialog is accepted. An empty result means there is no new
    // statement.
    TfrmFindLSCase dlg(form);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // A null form is allowed and falls back to the application's database; the dialog and the
    // messages then have no parent.
    db::Database &db = form ? form->database() : appDb();
    int costType = login().CostType;
    try {
        // The costs, and the statement, under the cost method the firm's
        // options hold now.
        const proc::LedgerCostRefresh refresh = proc::refreshLedgerCosts(db);
        // The cost type from the refresh replaces the one from the login, so the statement reads
        // the costs by the method they were just calculated with. Items left over bring a warning
        // but do not stop the query.
        costType = refresh.costType;
        if (!refresh.left.isEmpty())
            ui::msgWarning(proc::leftItemsText(refresh), form);
    } catch (const RightRefused &e) {
        // Without the right, or after a database error below, no statement is returned, so no
        // profit is worked out for the chosen period on costs that were not refreshed.
        ui::msgWarning(e.message(), form);
        return std::nullopt;
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("成本重新计算失败，无法查询经营利润。"), e, form);
        return std::nullopt;
    }
    return proc::GetCompanyLR(dlg.DateFrom, dlg.DateTo, costType);
}

QueryMember companyRateMember()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindCompanyRate");
    m.className = QStringLiteral("TFrmFindCompanyRate");
    m.caption = QStringLiteral("经营利润表");
    m.sqlFlag = QStringLiteral("2");
    // The first showing covers the business date alone and takes the cost type from the login.
    // Unlike companyRateCondition it does not refresh the ledger costs.
    m.sql = [] { return proc::GetCompanyLR(businessDay(), businessDay(), login().CostType); };
    m.quickQuery = companyRateCondition;
    m.conditionCaption = QStringLiteral("条件设置");
    m.quickSearchBar = false;
    m.compoundQuery = false;
    m.afterShow = [](QueryWindow *f) {
        // A statement of a few figures: no footer, rows 20 and titles 14 high.
        QList<ui::GridColumn> cols = f->DBGridEh1->columns();
        for (ui::GridColumn &c : cols)
            c.footerSum = false;
        // The changes were made on a copy of the column list and take effect only when it is set
        // again.
        f->DBGridEh1->setColumns(cols);
        if (QTableView *v = f->DBGridEh1->view()) {
            v->verticalHeader()->setDefaultSectionSize(20);
            // 14 is a lower limit: a font 10 high gives 14, one 16 high gives 18, so a larger font
            // is not cut off.
            v->horizontalHeader()->setFixedHeight(qMax(14, v->horizontalHeader()->fontMetrics().height() + 2));
        }
    };
    return m;
}

QueryMember monthRateMember()
{
    // Only the table and the sort order are given, with no condition, dialog or document; rows
    // come by year and then by month.
    QueryMember m;
    m.formName = QStringLiteral("FrmFindMonthRate");
    m.className = QStringLiteral("TFrmFindMonthRate");
    m.caption = QStringLiteral("月份利润表查询");
    m.tableName = QStringLiteral("MonthRateTable");
    m.sortFieldName = QStringLiteral("TotYear,TotMonth");
    return m;
}

QList<QueryMember> profitMembers()
{
    // The same eight members, in the same order, as in kScreens below; the sales margin screen is
    // in neither, since it needs its own class. A new plain screen has to be entered in both.
    return {noStockinMember(),     findNoSalesMember(),    salesSpeakforHopeMember(), salesRate3Member(),
            quotationRateMember(), quotationRate1Member(), companyRateMember(),       monthRateMember()};
}

// ---------------------------------------------------------------- gross profit

db::Sql salesRateCondition(const QString &dateFrom, const QString &dateTo, const QString &customerNo,
                           const QString &userNo)
{
    // The audited status is required in every case. A customer or user number brings in the
    // period; without either, the dates passed are ignored and the business date is used.
    db::Sql s;
    s.text = QStringLiteral("(SalesStatus = %1)").arg(s.bind(kelvo::kAudited));
    if (!customerNo.isEmpty() || !userNo.isEmpty()) {
        s.text += QStringLiteral(" And (SalesDate Between %1 And %2)").arg(s.bind(dateFrom), s.bind(dateTo));
        // The customer takes precedence: with customer C1 and user U2 the condition is on C1
        // alone, and U2 is dropped.
        if (!customerNo.isEmpty())
            s.text += QStringLiteral(" And (SalesCustomerNo = %1)").arg(s.bind(customerNo));
        else
            s.text += QStringLiteral(" And (SalesPerson = %1)").arg(s.bind(userNo));
    } else {
        s.text += QStringLiteral(" And (SalesDate = %1)").arg(s.bind(businessDay()));
    }
    return s;
}

QueryMember TFrmFindSalesRate::member()
{
    QueryMember m;
    m.formName = QStringLiteral("FrmFindSalesRate");
    m.className = QStringLiteral("TFrmFindSalesRate");
    m.caption = QStringLiteral("销售毛利分析");
    m.tableName = QStringLiteral("SalesMasterCostView");
    m.sortFieldName = QStringLiteral("SalesCustomerNo,SalesNo");
    m.defaultCondition = QStringLiteral("2");
    // Four empty arguments lead to the last branch of salesRateCondition: audited sales of the
    // business date.
    m.condition = [] { return salesRateCondition({}, {}, {}, {}); };
    m.quickQuery = [](QueryWindow *form) -> std::optional<db::Sql> {
        // The dialog returns a whole select with its own order, not just a condition. Its OK
        // handler fills SQLText, hence the test for acceptance before it is read.
        TfrmFindSalesCostCase dlg(form, form ? &form->database() : nullptr);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.SQLText;
    };
    m.conditionCaption = QStringLiteral("条件设置");
    m.quickSearchBar = false;
    m.compoundQuery = false;
    // The key is ignored. The presets are fields of TFrmFindSalesRate, so the window has to be of
    // that class; for another one there is no statement.
    m.keyedStatement = [](QueryWindow *form, const QString &) -> std::optional<db::Sql> {
        auto *f = qobject_cast<TFrmFindSalesRate *>(form);
        if (!f)
            return std::nullopt;
        db::Sql s;
        s.text = QStringLiteral("Select * From SalesMasterCostView where ");
        s += f->presetCondition();
        return s;
    };
    return m;
}

TFrmFindSalesRate::TFrmFindSalesRate(QWidget *parent, db::Database *db) : QueryWindow(member(), parent, db)
{
    // The drill-down is this screen's own: the base's detail step is not used.
    disconnect(DeleteButton, nullptr, this, nullptr);
    DeleteButton->setVisible(true);
    // Connected after the disconnect above, which removes every connection from the button to this
    // window and would take this one with it if it came first.
    connect(DeleteButton, &QAction::triggered, this, &TFrmFindSalesRate::DrillDown);
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, &TFrmFindSalesRate::DrillDown);
}

void TFrmFindSalesRate::showEvent(QShowEvent *e)
{
    QueryWindow::showEvent(e);
    // Set again after the base has handled the event, so the button is visible whatever the base
    // did with it.
    DeleteButton->setVisible(true);
}

db::Sql TFrmFindSalesRate::presetCondition() const
{
    // The preset fields are read at this moment, so an opener has to fill them before it starts a
    // requery.
    return salesRateCondition(PresetDateFrom, PresetDateTo, PresetCustomerNo, PresetUserNo);
}

void TFrmFindSalesRate::DrillDown()
{
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0)
        return;
    const QString target = QStringLiteral("FrmFindSalesForBackout");
    if (!HasPermission(target)) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"), this);
        return;
    }
    const QString number = DBGridEh1->currentValue(QStringLiteral("SalesNo")).toString();
    if (auto *open = qobject_cast<QueryWindow *>(ui::findForm(target))) {
        open->PresetKey = number;
        open->setProperty("Tag", 1);
        ui::showForm(target);
        return;
    }
    // showForm is called only for a registered screen; otherwise the drill-down ends without a
    // message.
    if (!ui::ScreenRegistry::instance().contains(target))
        return;
    if (auto *w = qobject_cast<QueryWindow *>(ui::showForm(target))) {
        // Key and Tag are set before RequeryForKey so that they are in place when the query is
        // built.
        w->PresetKey = number;
        w->setProperty("Tag", 1);
        w->RequeryForKey();
    }
}

// ---------------------------------------------------------------- its dialog

TfrmFindSalesCostCase::TfrmFindSalesCostCase(QWidget *parent, db::Database *db) : ui::TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmFindSalesCostCase"));
    setWindowTitle(QStringLiteral("销售毛利分析条件"));
    setFixedSize(595, 260);
    Bevel1->hide();
    auto *box = new QWidget(this);
    box->setGeometry(12, 12, 470, 230);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(12);

    chk1 = new QCheckBox(QStringLiteral("单据日期"), box);
    chk1->setObjectName(QStringLiteral("chk1"));
    DateTimePicker1 = plainDateEdit(box, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = plainDateEdit(box, QStringLiteral("DateTimePicker2"));
    Combobox1 = new QComboBox(box);
    Combobox1->setObjectName(QStringLiteral("Combobox1"));
    Combobox1->addItems(periodWords());
    auto *dates = new QWidget(box);
    auto *dl = new QHBoxLayout(dates);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(DateTimePicker1);
    dl->addWidget(new QLabel(QStringLiteral("至"), dates));
    dl->addWidget(DateTimePicker2);
    dl->addWidget(Combobox1);

    chk2 = new QCheckBox(QStringLiteral("单    位"), box);
    chk2->setObjectName(QStringLiteral("chk2"));
    DBEditEh1 = new QLineEdit(box);
    DBEditEh1->setObjectName(QStringLiteral("DBEditEh1"));
    QAction *pickCustomer = DBEditEh1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                 QLineEdit::TrailingPosition);
    connect(pickCustomer, &QAction::triggered, this, [this] {
        entry::TFrmSelectCustomer dlg(this, &database());
        dlg.ShowType = 2;
        if (dlg.exec() == QDialog::Accepted)
            DBEditEh1->setText(dlg.CustomerNo);
    });

    chk_CustomerName = new QCheckBox(QStringLiteral("单位名称"), box);
    chk_CustomerName->setObjectName(QStringLiteral("chk_CustomerName"));
    edt_CustomerName = new QLineEdit(box);
    edt_CustomerName->setObjectName(QStringLiteral("edt_CustomerName"));

    chk3 = new QCheckBox(QStringLiteral("营业员"), box);
    chk3->setObjectName(QStringLiteral("chk3"));
    DBEditEh2 = new ui::TLookupBox(box);
    DBEditEh2->setObjectName(QStringLiteral("DBEditEh2"));
    // Looks up a user by exact number among those whose EnabledFlag is 在职; a user in another state
    // counts as not found. Both values are bound by name.
    DBEditEh2->setLookup([this](const QString &no) -> std::optional<ui::TLookupBox::Record> {
        const std::optional<QSqlRecord> q = db::firstRow(
            database(), QStringLiteral("Select * From UserTable where (EnabledFlag = :A1) and (UserNo = :A2)"),
            {{QStringLiteral("A1"), QStringLiteral("在职")}, {QStringLiteral("A2"), no}});
        if (!q)
            return std::nullopt;
        return ui::TLookupBox::Record{q->value(QStringLiteral("UserNo")).toString(),
                                      q->value(QStringLiteral("UserName")).toString()};
    });
    DBEditEh2->setPicker([this] {
        entry::TFrmSelectUser dlg(this, &database());
        return dlg.exec() == QDialog::Accepted ? dlg.UserNo : QString();
    });

    g->addWidget(chk1, 0, 0);
    g->addWidget(dates, 0, 1);
    g->addWidget(chk2, 1, 0);
    g->addWidget(DBEditEh1, 1, 1);
    g->addWidget(chk_CustomerName, 2, 0);
    g->addWidget(edt_CustomerName, 2, 1);
    g->addWidget(chk3, 3, 0);
    g->addWidget(DBEditEh2, 3, 1);
    g->setRowStretch(4, 1);

    // Ties editors to their check box. The handler keeps its own copy of the list and runs only
    // when the box changes, so the starting state has to be set elsewhere, which FormShow does.
    auto bindEnable = [](QCheckBox *chk, const QList<QWidget *> &editors) {
        connect(chk, &QCheckBox::toggled, chk, [editors](bool on) {
            for (QWidget *w : editors)
                w->setEnabled(on);
        });
    };
    bindEnable(chk1, {DateTimePicker1, DateTimePicker2, Combobox1});
    bindEnable(chk2, {DBEditEh1});
    bindEnable(chk_CustomerName, {edt_CustomerName});
    bindEnable(chk3, {DBEditEh2});
    connect(Combobox1, &QComboBox::currentTextChanged, this,
            [this](const QString &w) { applyPeriod(w, DateTimePicker1, DateTimePicker2); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmFindSalesCostCase::BitBtn1Click);
}

// The fallback is decided at each call, so a dialog made without a database uses the one appDb
// returns then.
db::Database &TfrmFindSalesCostCase::database() const { return m_db ? *m_db : appDb(); }

void TfrmFindSalesCostCase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    // A show event can come again, for instance after the dialog was hidden. FormShow would then
    // clear what the user entered, so it runs on the first one only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmFindSalesCostCase::FormShow()
{
    const QDate bd = businessDayOrToday();
    // The period is first set to the month so far: on the 17th it runs from the 1st to the 17th.
    // resetPeriod gets both boxes afterwards.
    DateTimePicker1->setDate(QDate(bd.year(), bd.month(), 1));
    DateTimePicker2->setDate(bd);
    DBEditEh1->clear();
    DBEditEh2->clearRecord();
    edt_CustomerName->clear();
    // The editors are disabled directly because setChecked(false) on a box that is already clear
    // sends no toggled signal, so the handlers from bindEnable would leave them enabled.
    for (QWidget *w : {static_cast<QWidget *>(DateTimePicker1), static_cast<QWidget *>(DateTimePicker2),
                       static_cast<QWidget *>(DBEditEh1), static_cast<QWidget *>(edt_CustomerName),
                       static_cast<QWidget *>(DBEditEh2), static_cast<QWidget *>(Combobox1)})
        w->setEnabled(false);
    for (QCheckBox *c : {chk1, chk2, chk_CustomerName, chk3})
        c->setChecked(false);
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
}

void TfrmFindSalesCostCase::BitBtn1Click()
{
    db::Sql s;
    // Each ticked box adds one And condition, so the boxes narrow the list together; with none
    // ticked, all audited sales are listed.
    s.text = QStringLiteral("Select * From SalesMasterCostView Where (SalesStatus = %1) ").arg(s.bind(kelvo::kAudited));
    // Between includes both days; if the first is later than the second, no row matches.
    if (chk1->isChecked())
        s.text += QStringLiteral(" And (SalesDate Between %1 And %2)")
                      .arg(s.bind(DateTimePicker1->date().toString(kDay)), s.bind(DateTimePicker2->date().toString(kDay)));
    // The box alone decides: if it is ticked over an empty editor, the condition still goes in and
    // compares with an empty number.
    if (chk2->isChecked())
        s.text += QStringLiteral(" And (SalesCustomerNo = %1)").arg(s.bind(DBEditEh1->text()));
    // The search text goes in as a bound pattern made by likeContains, followed in the statement
    // by the text of likeEscape; the two come from the same dialect and belong together.
    if (chk_CustomerName->isChecked())
        s.text += QStringLiteral(" And (CustomerName like %1%2)")
                      .arg(s.bind(db::dialect::likeContains(edt_CustomerName->text())), db::dialect::likeEscape());
    if (chk3->isChecked())
        s.text += QStringLiteral(" And (SalesPerson = %1)").arg(s.bind(DBEditEh2->Hint()));
    s.text += QStringLiteral(" Order by SalesCustomerNo,SalesNo");
    // Set before the dialog closes, because the member's quickQuery reads it as soon as exec
    // returns.
    SQLText = s;
    acceptWithOk();
}

namespace {
// The members are made when a screen opens (the dialogs' configurations of
// other files are not read while the program starts).
struct Screen {
    const char *form, *className;
    QueryMember (*make)();
};
// The names here repeat formName and className of the member each function returns; a renamed
// screen must be changed in both places.
const Screen kScreens[] = {
    {"FrmNoStockin", "TFrmNoStockin", noStockinMember},
    {"FrmFindNoSales", "TFrmFindNoSales", findNoSalesMember},
    {"frmFindSalesSpeakforHope", "TfrmFindSalesSpeakforHope", salesSpeakforHopeMember},
    {"FrmFindSalesRate3", "TFrmFindSalesRate3", salesRate3Member},
    {"FrmFindQuotationRate", "TFrmFindQuotationRate", quotationRateMember},
    {"FrmFindQuotationRate1", "TFrmFindQuotationRate1", quotationRate1Member},
    {"FrmFindCompanyRate", "TFrmFindCompanyRate", companyRateMember},
    {"FrmFindMonthRate", "TFrmFindMonthRate", monthRateMember},
};
}  // namespace

void registerProfit(ui::ScreenRegistry &screens)
{
    for (const Screen &s : kScreens) {
        // Copied out so that the stored function holds the pointer itself and not the loop's
        // reference s.
        auto make = s.make;
        screens.add({QLatin1String(s.form), QLatin1String(s.className), ui::ScreenKind::MdiChild,
                     [make](QWidget *parent) -> QWidget * { return new QueryWindow(make(), parent); }});
    }
    // Added apart from the table, since its window is created as TFrmFindSalesRate and builds its
    // member in the constructor.
    screens.add({QStringLiteral("FrmFindSalesRate"), QStringLiteral("TFrmFindSalesRate"),
                 ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmFindSalesRate(parent); }});
}

}  // namespace kelvo::query

#include "moc_profit.cpp"
