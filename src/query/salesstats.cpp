/*
 * Shows sales totals per customer or per clerk for a period, one window class serving both through
 * its Kind. The window opens on today's figures; a condition dialog then supplies a key and two
 * dates, which statement() turns into the query. DateFrom and DateTo keep the period of the query
 * last confirmed, because a drill-down hands them with the current row's key to the gross profit
 * screen. Both dialogs share a base that builds the controls and reads the dates, while each
 * derived dialog adds its lookup and takes over the key.
 */
#include "query/salesstats.h"
#include "platform/datebox.h"

#include "core/analyses.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/loginstate.h"
#include "documents/partnerboxes.h"
#include "documents/partnerdocument.h"
#include "entry/selectpickers.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "query/profit.h"
#include "query/registerquery.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

namespace kelvo::query {

namespace {

// Used for the query parameters and for the period handed to the profit screen, so both read the
// same text: 5 March 2024 becomes 2024-03-05.
const QString kStatsDay = QStringLiteral("yyyy-MM-dd");

// Shared by member() and registerSalesStats(), so the name a window carries and the name it is
// registered under cannot drift apart.
QString formNameOf(TFrmFindSalesAndBackoutTotal::Kind k)
{
    return k == TFrmFindSalesAndBackoutTotal::Kind::Customer ? QStringLiteral("FrmFindSalesAndBackoutTotalByCustomer")
                                                             : QStringLiteral("FrmFindSalesAndBackoutTotalByUser");
}

}  // namespace

// An empty key stands for all customers or clerks; both dates are expected in the kStatsDay
// format. The procedure's text and parameters are copied together, since the placeholders and
// their values must stay paired.
db::Sql TFrmFindSalesAndBackoutTotal::statement(Kind kind, const QString &key, const QString &from, const QString &to)
{
    const db::Sql st = kind == Kind::Customer ? proc::GetSalesTotalByCustomer(key, from, to)
                                              : proc::GetSalesTotalByUser(key, from, to);
    db::Sql s;
    s.text = st.text;
    s.params = st.params;
    return s;
}

QueryMember TFrmFindSalesAndBackoutTotal::member(Kind kind)
{
    QueryMember m;
    m.formName = formNameOf(kind);
    m.className = QLatin1Char('T') + m.formName;
    m.caption = kind == Kind::Customer ? QStringLiteral("客户销售统计表") : QStringLiteral("营业员销售统计表");
    m.sqlFlag = QStringLiteral("2");
    // Today by the system clock, for all customers or clerks.
    m.sql = [kind] {
        // Worked out when the query is asked for, not when the member is built, so a program left
        // running past midnight takes the new day.
        const QString day = today().toString(kStatsDay);
        return statement(kind, {}, day, day);
    };
    // The member knows its window only as a QueryWindow, hence the cast. A form of another class
    // gives nullopt, the same answer as a cancelled dialog.
    m.quickQuery = [](QueryWindow *form) -> std::optional<db::Sql> {
        auto *f = qobject_cast<TFrmFindSalesAndBackoutTotal *>(form);
        return f ? f->askCondition() : std::nullopt;
    };
    m.conditionCaption = QStringLiteral("条件设置");
    m.quickSearchBar = false;
    m.compoundQuery = false;
    return m;
}

// The base class needs its configuration before m_kind exists, which is why member() is static and
// takes the kind as an argument.
TFrmFindSalesAndBackoutTotal::TFrmFindSalesAndBackoutTotal(Kind kind, QWidget *parent, db::Database *db)
    : QueryWindow(member(kind), parent, db), m_kind(kind)
{
    // Matches the period of the opening statement, so a drill-down made before any condition was
    // set covers the same day as the grid.
    DateFrom = DateTo = today().toString(kStatsDay);
    // The inherited button serves as the drill-down button here. Its connections to this window
    // are cut first; done after the connect below, this would remove the new one as well.
    disconnect(DeleteButton, nullptr, this, nullptr);
    DeleteButton->setVisible(true);
    connect(DeleteButton, &QAction::triggered, this, &TFrmFindSalesAndBackoutTotal::DrillDown);
    connect(DBGridEh1, &ui::DataGrid::rowDoubleClicked, this, &TFrmFindSalesAndBackoutTotal::DrillDown);
}

void TFrmFindSalesAndBackoutTotal::showEvent(QShowEvent *e)
{
    QueryWindow::showEvent(e);
    // Repeated after the base class's show handling so that the button ends up visible whatever
    // that did to it.
    DeleteButton->setVisible(true);
}

// Cancelling returns before any member is touched, so the period and SQL still describe the rows
// on display. The dialogs live only inside their branch, so their results are copied out first.
std::optional<db::Sql> TFrmFindSalesAndBackoutTotal::askCondition()
{
    QString key, from, to;
    if (m_kind == Kind::Customer) {
        TfrmFindSalesAndBackoutTotalByCustomerCase dlg(this, &database());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        key = dlg.CustomerKey;
        from = dlg.DateFrom;
        to = dlg.DateTo;
    } else {
        TfrmSalesAndBackoutTotalByUserCase dlg(this, &database());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        key = dlg.UserKey;
        from = dlg.DateFrom;
        to = dlg.DateTo;
    }
    DateFrom = from;
    DateTo = to;
    SQL = statement(m_kind, key, from, to);
    return SQL;
}

void TFrmFindSalesAndBackoutTotal::DrillDown()
{
    // The button can be pressed with no row to drill into, unlike a double-click on a row.
    if (DBGridEh1->isEmpty() || DBGridEh1->currentRow() < 0)
        return;
    const QString target = QStringLiteral("FrmFindSalesRate");
    if (!HasPermission(target)) {
        ui::msgWarning(QStringLiteral("您不具备使用本程式的权限！"), this);
        return;
    }
    const QString key =
        DBGridEh1->currentValue(m_kind == Kind::Customer ? QStringLiteral("SCustomerNo") : QStringLiteral("SUserNo"))
            .toString();
    // The number that does not apply is cleared on purpose: the profit screen tests the customer
    // first, so a customer left from an earlier drill-down would win over the clerk chosen now.
    auto preset = [&](TFrmFindSalesRate *f) {
        f->PresetDateFrom = DateFrom;
        f->PresetDateTo = DateTo;
        f->PresetCustomerNo = m_kind == Kind::Customer ? key : QString();
        f->PresetUserNo = m_kind == Kind::User ? key : QString();
        f->PresetKey = key;
        f->setProperty("Tag", 1);
    };
    // An open profit screen gets its presets before it is brought forward, with Tag 1 asking it to
    // query again.
    if (auto *open = qobject_cast<TFrmFindSalesRate *>(ui::findForm(target))) {
        preset(open);
        ui::showForm(target);
        return;
    }
    // A screen not yet open has to be created before it can take presets, so here the order is
    // reversed and the query is repeated explicitly.
    if (auto *f = qobject_cast<TFrmFindSalesRate *>(ui::showForm(target))) {
        preset(f);
        f->RequeryForKey();
    }
}

// ---------------------------------------------------------------- dialogs

TfrmSalesTotalCaseBase::TfrmSalesTotalCaseBase(const QString &objectName, const QString &caption,
                                               const QString &keyCaption, const QString &editorName, QWidget *parent,
                                               db::Database *db)
    : ui::TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setFixedSize(595, 200);
    Bevel1->hide();
    auto *box = new QWidget(this);
    box->setGeometry(16, 20, 460, 150);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(14);
    auto date = [box](const QString &name) {
        return ui::newDateBox(box, name);
    };
    DateTimePicker1 = date(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = date(QStringLiteral("DateTimePicker2"));
    Combobox1 = new QComboBox(box);
    Combobox1->setObjectName(QStringLiteral("Combobox1"));
    Combobox1->addItems(periodWords());
    m_key = new ui::TLookupBox(box);
    m_key->setObjectName(editorName);
    g->addWidget(new QLabel(QStringLiteral("起始日期"), box), 0, 0);
    g->addWidget(DateTimePicker1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("终止日期"), box), 0, 2);
    g->addWidget(DateTimePicker2, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("快速设定"), box), 1, 0);
    g->addWidget(Combobox1, 1, 1);
    g->addWidget(new QLabel(keyCaption, box), 2, 0);
    g->addWidget(m_key, 2, 1, 1, 3);
    g->setRowStretch(3, 1);
    // Connected after the period words are added, because filling an empty combo box already
    // changes its current text and would set off Combobox1Change.
    connect(Combobox1, &QComboBox::currentTextChanged, this, [this] { Combobox1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

db::Database &TfrmSalesTotalCaseBase::database() const { return m_db ? *m_db : appDb(); }

// The defaults are set on the first show only; a later show event keeps what the user has entered.
void TfrmSalesTotalCaseBase::showEvent(QShowEvent *e)
{
    ui::TFrmBaseDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Starts from the business date, not the system clock: with a business date of 15 March the
// pickers are set to 1 March and 15 March.
void TfrmSalesTotalCaseBase::FormShow()
{
    const QDate bd = businessDayOrToday();
    DateTimePicker1->setDate(QDate(bd.year(), bd.month(), 1));
    DateTimePicker2->setDate(bd);
    m_key->clearRecord();
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
}

void TfrmSalesTotalCaseBase::Combobox1Change()
{
    applyPeriod(Combobox1->currentText(), DateTimePicker1, DateTimePicker2);
}

// Gathers the dates but does not close the dialog; the derived versions call this first, then read
// the key and accept. The key comes from the Hint, not the visible text, so the lookup has to
// happen before they read it.
void TfrmSalesTotalCaseBase::BitBtn1Click()
{
    // A text typed and not yet looked up is looked up now.
    if (m_key->Hint().isEmpty() && !m_key->text().trimmed().isEmpty())
        m_key->leave();
    DateFrom = DateTimePicker1->date().toString(kStatsDay);
    DateTo = DateTimePicker2->date().toString(kStatsDay);
}

TfrmFindSalesAndBackoutTotalByCustomerCase::TfrmFindSalesAndBackoutTotalByCustomerCase(QWidget *parent,
                                                                                       db::Database *db)
    : TfrmSalesTotalCaseBase(QStringLiteral("frmFindSalesAndBackoutTotalByCustomerCase"),
                             QStringLiteral("客户销售单条件设置"), QStringLiteral("客户"), QStringLiteral("DBEditEh1"),
                             parent, db)
{
    // The same editor under the name this dialog uses; the lookup and the picker both work on the
    // customer field built by the base.
    DBEditEh1 = m_key;
    DBEditEh1->setLookup([this](const QString &typed) {
        return documents::findPartner(database(), QStringLiteral("CustomerTable"), typed, this, nullptr,
                                      documents::customerKindCondition());
    });
    DBEditEh1->setPicker(documents::partnerPicker(this, database(), 2));
}

void TfrmFindSalesAndBackoutTotalByCustomerCase::BitBtn1Click()
{
    TfrmSalesTotalCaseBase::BitBtn1Click();
    // Empty when the field was left blank, which makes the statement cover all customers.
    CustomerKey = DBEditEh1->Hint();
    acceptWithOk();
}

TfrmSalesAndBackoutTotalByUserCase::TfrmSalesAndBackoutTotalByUserCase(QWidget *parent, db::Database *db)
    : TfrmSalesTotalCaseBase(QStringLiteral("frmSalesAndBackoutTotalByUserCase"), QStringLiteral("营业员销售统计表设置"),
                             QStringLiteral("营业员"), QStringLiteral("DBEditEh2"), parent, db)
{
    DBEditEh2 = m_key;
    DBEditEh2->setLookup(documents::personLookup(database(), nullptr));
    DBEditEh2->setPicker(documents::personPicker(this, database()));
}

void TfrmSalesAndBackoutTotalByUserCase::BitBtn1Click()
{
    TfrmSalesTotalCaseBase::BitBtn1Click();
    // Holds the clerk's key and not the text shown; a blank field gives an empty key and so all
    // clerks.
    UserKey = DBEditEh2->Hint();
    acceptWithOk();
}

void registerSalesStats(ui::ScreenRegistry &screens)
{
    using K = TFrmFindSalesAndBackoutTotal::Kind;
    for (K k : {K::Customer, K::User}) {
        const QString name = formNameOf(k);
        // The kind is captured by value because the factory runs when the screen is opened, long
        // after this loop variable is gone.
        screens.add({name, QLatin1Char('T') + name, ui::ScreenKind::MdiChild,
                     [k](QWidget *parent) -> QWidget * { return new TFrmFindSalesAndBackoutTotal(k, parent); }});
    }
}

}  // namespace kelvo::query

#include "moc_salesstats.cpp"
