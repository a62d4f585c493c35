/*
 * Lists the orders of one kind that meet the ticked conditions and moves the ticked ones in a
 * batch between the audited and the closed status. The first show restores the layout and resets
 * the conditions; the query then fills AGrid, and both status commands go through changeStatus.
 * AGrid is the only store between query and command: numbers, ticks and statuses are read back
 * from its cells, so a command works on the statuses as they were listed. The write hands over the
 * expected old status as well, and a conflict leads to a fresh query.
 */
#include "documents/orderstatustool.h"
#include "platform/commandguard.h"
#include "platform/datebox.h"
#include "platform/daterange.h"

#include "db/sql.h"
#include "core/rightcheck.h"
#include "core/appcontext.h"
#include "core/docstates.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "core/rowversion.h"
#include "documents/partnerboxes.h"
#include "documents/partnerdocument.h"
#include "entry/selectpickers.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::documents {

namespace {

// Grid columns.
constexpr int ColTick = 1, ColNo = 2, ColDate = 3, ColPartner = 4, ColPartnerName = 5, ColStatus = 6;

// The closed state of an order kind (its status table, core/docstates.h).
QString terminatedStatus(const DocumentDescription &kind) { return documentStates(kind).closed().value(0); }

// Resolves the configured form name to an order kind, or ends the program through qFatal. A wrong
// configuration thus stops at construction instead of reaching the first query.
const DocumentDescription &orderKindOf(const QString &formName)
{
    const DocumentDescription *d = documentDescription(formName);
    // The closed state is required because terminatedStatus takes the first entry of closed(); for
    // an empty list value(0) would give an empty text, which would then serve as a status to
    // filter on and to write.
    if (!d || d->statusColumn.isEmpty() || documentStates(*d).closed().isEmpty())
        qFatal("The order status tool needs an order kind with a closed state");
    return *d;
}

}  // namespace

// m_kind is looked up from m_config, not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so m_config has to stay declared
// before m_kind.
OrderStatusTool::OrderStatusTool(OrderStatusToolConfig config, QWidget *parent, db::Database *db)
    : QWidget(parent), m_config(std::move(config)), m_kind(orderKindOf(m_config.orderKind)), m_db(db)
{
    setObjectName(m_config.formName);
    setWindowTitle(m_config.caption);
    buildUi();
}

// A database handed to the constructor takes precedence over the application's own. The choice is
// made at each call, so appDb() is not touched while the form is being built.
db::Database &OrderStatusTool::database() const { return m_db ? *m_db : appDb(); }

void OrderStatusTool::buildUi()
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);

    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dxBarButton1 = BarManager->addAction(QStringLiteral("批次终止"));
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    dxbrbtn3 = BarManager->addAction(QStringLiteral("批改取消终止"));
    dxbrbtn3->setObjectName(QStringLiteral("dxbrbtn3"));
    BarManager->addSeparator();
    dxBarButton3 = BarManager->addAction(QStringLiteral("退出"));
    dxBarButton3->setObjectName(QStringLiteral("dxBarButton3"));
    connect(dxBarButton1, &QAction::triggered, this, [this] { dxBarButton1Click(); });
    connect(dxbrbtn3, &QAction::triggered, this, [this] { dxbrbtn3Click(); });
    connect(dxBarButton3, &QAction::triggered, this, [this] { close(); });
    top->addWidget(BarManager);

    // The condition strip.
    auto *strip = new QWidget(this);
    auto *g = new QGridLayout(strip);
    g->setContentsMargins(8, 4, 8, 4);
    // Each condition box runs conditionToggled, which uses the edit boxes created further down. No
    // box may therefore be ticked in code before those exist.
    auto check = [this](const QString &name, const QString &text) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(name);
        connect(c, &QCheckBox::toggled, this, [this] { conditionToggled(); });
        return c;
    };
    chk_AppNo = check(QStringLiteral("chk_AppNo"), QStringLiteral("单据号码"));
    chk_AppDate = check(QStringLiteral("chk_AppDate"), QStringLiteral("单据日期"));
    chk_CustomerNo = check(QStringLiteral("chk_CustomerNo"), QStringLiteral("往来单位"));
    chk_Show = check(QStringLiteral("chk_Show"), QStringLiteral("仅显示单据状态为已终止单据"));
    edt_AppNo1 = new QLineEdit(this);
    edt_AppNo1->setObjectName(QStringLiteral("edt_AppNo1"));
    edt_AppNo2 = new QLineEdit(this);
    edt_AppNo2->setObjectName(QStringLiteral("edt_AppNo2"));
    auto date = [this](const QString &name) {
        return ui::newDateBox(this, name);
    };
    edt_AppDate1 = date(QStringLiteral("edt_AppDate1"));
    edt_AppDate2 = date(QStringLiteral("edt_AppDate2"));
    ui::markPeriod(edt_AppDate1, edt_AppDate2);
    edt_CustomerNo = new ui::TLookupBox(this);
    edt_CustomerNo->setObjectName(QStringLiteral("edt_CustomerNo"));
    edt_CustomerNo->setLookup([this](const QString &typed) -> std::optional<ui::TLookupBox::Record> {
        // Blank input counts as no record and does not reach the database.
        if (typed.trimmed().isEmpty())
            return std::nullopt;
        return documents::findPartner(database(), QStringLiteral("CustomerTable"), typed, this, nullptr,
                                      m_config.partnerKindCondition);
    });
    edt_CustomerNo->setPicker(documents::partnerPicker(this, database(), m_config.partnerShowType));
    BitBtn1 = new QPushButton(QStringLiteral("查询"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    auto *to1 = new QLabel(QStringLiteral("至"), this);
    auto *to2 = new QLabel(QStringLiteral("至"), this);
    g->addWidget(chk_AppNo, 0, 0);
    g->addWidget(edt_AppNo1, 0, 1);
    g->addWidget(to1, 0, 2);
    g->addWidget(edt_AppNo2, 0, 3);
    g->addWidget(chk_CustomerNo, 0, 4);
    g->addWidget(edt_CustomerNo, 0, 5);
    g->addWidget(chk_AppDate, 1, 0);
    g->addWidget(edt_AppDate1, 1, 1);
    g->addWidget(to2, 1, 2);
    g->addWidget(edt_AppDate2, 1, 3);
    g->addWidget(chk_Show, 1, 4, 1, 2);
    g->addWidget(BitBtn1, 0, 6, 2, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);
    top->addWidget(strip);

    AGrid = new ui::LineGrid(this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    using ui::LineColumn;
    using ui::LineColumnType;
    // The order of this list must agree with the Col constants: the cells count from 1 here, so
    // Selected is ColTick = 1 and the status, sixth in the list, is ColStatus = 6. A column put in
    // between shifts the constants after it.
    AGrid->setColumns({
        LineColumn{QStringLiteral("Selected"), QStringLiteral("选中"), LineColumnType::YesNo, 0, true, 45},
        LineColumn{m_kind.keyColumn, QStringLiteral("单据编号"), LineColumnType::Text, 0, false, 120},
        LineColumn{m_kind.dateColumn, QStringLiteral("单据日期"), LineColumnType::Text, 0, false, 90},
        LineColumn{m_kind.partnerColumn, QStringLiteral("往来单位"), LineColumnType::Text, 0, false, 90},
        LineColumn{m_kind.partnerNameColumn, QStringLiteral("单位名称"), LineColumnType::Text, 0, false, 200},
        LineColumn{m_kind.statusColumn, QStringLiteral("单据状态"), LineColumnType::Text, 0, false, 80},
    });
    AGrid->setMinimumRows(1);
    AGrid->setEditMode(true);
    top->addWidget(AGrid, 1);

    auto *band = new QHBoxLayout;
    band->setContentsMargins(8, 2, 8, 6);
    Label1 = new QLabel(QStringLiteral("注意：【终止】及【取消终止】仅对已审核单据有效"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    CheckBox1 = new QCheckBox(QStringLiteral("全选/全不选"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ui::onClicked(CheckBox1, this, [this](bool) { CheckBox1Click(); });
    band->addWidget(Label1);
    band->addStretch(1);
    band->addWidget(CheckBox1);
    top->addLayout(band);
}

void OrderStatusTool::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Qt sends a show event again after the window was hidden. The flag keeps FormShow to the
    // first one, so conditions and listed orders survive a hide and show.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void OrderStatusTool::FormShow()
{
    // The stored widths have to be loaded before the next call, which hides the columns whose
    // width is 0.
    ui::LoadFormBoundsAndGrid(this, AGrid);
    AGrid->hideZeroWidthColumns();
    for (QCheckBox *c : {chk_AppNo, chk_AppDate, chk_CustomerNo, chk_Show})
        c->setChecked(false);
    edt_AppNo1->clear();
    edt_AppNo2->clear();
    edt_CustomerNo->clearRecord();
    edt_AppDate1->setDate(login().BusinessDate);
    edt_AppDate2->setDate(login().BusinessDate);
    // Called directly because toggled is sent only when a box changes its state. On the first show
    // the boxes are already clear, no signal comes, and the condition fields would stay enabled.
    conditionToggled();
    ClearGrid();
}

void OrderStatusTool::closeEvent(QCloseEvent *e)
{
    ui::SaveFormBoundsAndGrid(this, AGrid);
    QWidget::closeEvent(e);
}

// Only switches the fields on or off; their contents stay. The query looks at the tick, not at the
// field, so a value left in a disabled field has no effect.
void OrderStatusTool::conditionToggled()
{
    edt_AppNo1->setEnabled(chk_AppNo->isChecked());
    edt_AppNo2->setEnabled(chk_AppNo->isChecked());
    edt_AppDate1->setEnabled(chk_AppDate->isChecked());
    edt_AppDate2->setEnabled(chk_AppDate->isChecked());
    edt_CustomerNo->setEnabled(chk_CustomerNo->isChecked());
}

// Leaves one blank row, because changeStatus reads row 0 to find out whether anything is listed.
// The select-all tick goes too, as it belonged to the rows just removed.
void OrderStatusTool::ClearGrid()
{
    AGrid->clearRows();
    AGrid->ensureRows(1);
    CheckBox1->setChecked(false);
}

void OrderStatusTool::BitBtn1Click()
{
    // Checked before the grid is cleared: a refused period leaves the previous list standing.
    if (!ui::periodsInOrder(this))
        return;
    ClearGrid();
    db::Database &d = database();
    // Names come from the kind's description, checked against the schema.
    const QString view = d.canonicalTable(m_kind.masterView);
    // Table and column names cannot be bound as parameters and become part of the SQL text, hence
    // the check against the schema first; the values typed by the user are bound below.
    const QString key = d.canonicalColumn(view, m_kind.keyColumn);
    const QString dateCol = d.canonicalColumn(view, m_kind.dateColumn);
    const QString status = d.canonicalColumn(view, m_kind.statusColumn);
    const QString partner = d.canonicalColumn(view, m_kind.partnerColumn);
    const QString partnerName = d.canonicalColumn(view, m_kind.partnerNameColumn);
    // The rows below read these columns by position, and the order differs from the grid's: the
    // status is value(2) but goes to grid column 6.
    QString sql = QStringLiteral("Select %1, %2, %3, %4, %5 From %6 Where (1=1)")
                      .arg(key, dateCol, status, partner, partnerName, view);
    db::Params p;
    // Between includes both ends, so the same number in both boxes finds that one order.
    if (chk_AppNo->isChecked()) {
        sql += QStringLiteral(" And (%1 Between :A1 And :A2)").arg(key);
        p << qMakePair(QStringLiteral("A1"), QVariant(edt_AppNo1->text()))
          << qMakePair(QStringLiteral("A2"), QVariant(edt_AppNo2->text()));
    }
    if (chk_AppDate->isChecked()) {
        sql += QStringLiteral(" And (%1 Between :B1 And :B2)").arg(dateCol);
        p << qMakePair(QStringLiteral("B1"), QVariant(SqlDate(edt_AppDate1->date())))
          << qMakePair(QStringLiteral("B2"), QVariant(SqlDate(edt_AppDate2->date())));
    }
    if (chk_CustomerNo->isChecked()) {
        sql += QStringLiteral(" And (%1 = :C1)").arg(partner);
        // Takes the partner's number from Hint, since the text of a resolved box may show the
        // partner's name instead.
        p << qMakePair(QStringLiteral("C1"), QVariant(edt_CustomerNo->Hint().trimmed()));
    }
    if (chk_Show->isChecked()) {
        sql += QStringLiteral(" And (%1 = :D1)").arg(status);
        p << qMakePair(QStringLiteral("D1"), QVariant(terminatedStatus(m_kind)));
    }
    sql += QStringLiteral(" Order by %1").arg(key);
    int row = 0;
    for (const QSqlRecord &q : db::rows(d, sql, p)) {
        // The first order fills the blank row ClearGrid left, and later ones add a row each. With
        // no result the loop does not run and that blank row remains.
        AGrid->ensureRows(row + 1);
        AGrid->setText(row, ColTick, QStringLiteral("N"));
        AGrid->setText(row, ColNo, q.value(0).toString().trimmed());
        const QVariant date = q.value(1);
        // The date may arrive as a date value or as text. Text is cut to its first ten characters:
        // "2024-03-05 00:00:00" becomes "2024-03-05".
        AGrid->setText(row, ColDate, date.typeId() == QMetaType::QDate || date.typeId() == QMetaType::QDateTime
                                         ? SqlDate(date.toDate())
                                         : date.toString().left(10));
        AGrid->setText(row, ColStatus, q.value(2).toString().trimmed());
        AGrid->setText(row, ColPartner, q.value(3).toString().trimmed());
        AGrid->setText(row, ColPartnerName, q.value(4).toString());
        ++row;
    }
}

void OrderStatusTool::CheckBox1Click()
{
    const QString tick = CheckBox1->isChecked() ? QStringLiteral("Y") : QStringLiteral("N");
    // Rows without a number are passed over, so the blank row of an empty list gets no tick.
    for (int row = 0; row < AGrid->rowCount(); ++row)
        if (!AGrid->text(row, ColNo).trimmed().isEmpty())
            AGrid->setText(row, ColTick, tick);
}

// Moves the ticked orders that are listed with status from to status to, for both commands. The
// remaining arguments are the messages; failure carries a %1 for the reason.
void OrderStatusTool::changeStatus(const QString &from, const QString &to, const QString &nothing,
                                            const QString &question, const QString &done, const QString &failure)
{
    // Closes an open cell editor first, so that a tick just changed is in its cell when the rows
    // are read.
    AGrid->finishEditing();
    // The query fills the grid from the top, so a blank number in row 0 means that nothing is
    // listed.
    if (AGrid->text(0, ColNo).trimmed().isEmpty()) {
        ui::msgWarning(nothing, this);
        return;
    }
    if (!ui::msgQuestion(question, this))
        return;
    // Filled in step: numbers goes to the write, rows remembers which cells to update once it has
    // succeeded.
    QStringList numbers;
    QList<int> rows;
    for (int row = 0; row < AGrid->rowCount(); ++row) {
        const QString no = AGrid->text(row, ColNo).trimmed();
        // A ticked order in another status is passed over without a message. When closing, ticked
        // rows listed as audited, closed and audited give two numbers, not three.
        if (no.isEmpty() || AGrid->text(row, ColTick).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) != 0 ||
            AGrid->text(row, ColStatus).trimmed() != from)
            continue;
        numbers << no;
        rows << row;
    }
    try {
        if (!numbers.isEmpty())
            writeWithRight(database(), database().actingUser(), m_config.formName, Command::Open,
                           [&] { changeOrderStatus(database(), m_kind, numbers, from, to); });
    } catch (const RightRefused &e) {
        ui::msgWarning(e.message(), this);
        return;
    } catch (const RowVersionConflict &) {
        // A ticked order no longer has the status listed: nothing changed.
        ui::msgWarning(rowVersionConflictText(), this);
        // Queries again with the current conditions, so the list shows the statuses as they now
        // stand. The ticks are lost with the old rows.
        BitBtn1Click();
        return;
    } catch (const db::DbError &e) {
        if (!ui::msgIfNoFailure(e, this, QStringLiteral("作业已取消，订单状态未作任何变更。")))
            ui::msgError(failure.arg(e.message()), this);
        return;
    }
    // Reached only when no exception came, so the cells follow the database. They are updated
    // without a new query: under the closed-only condition a reopened order stays listed until the
    // next one.
    for (int row : std::as_const(rows))
        AGrid->setText(row, ColStatus, to);
    ui::msgInfo(done, this);
}

void OrderStatusTool::dxBarButton1Click()
{
    // The word is joined to the failure text with + because its %1 must stay open for the error
    // reason, which changeStatus fills in; arg(w) would use it up.
    const QString &w = m_config.documentWord;
    changeStatus(auditedStatus(), terminatedStatus(m_kind), QStringLiteral("没有可供终止的单据！"),
                 QStringLiteral("确定要终止选中的%1吗？").arg(w), QStringLiteral("选中的%1已成功终止！").arg(w),
                 w + QStringLiteral("终止过程中发生错误，错误原因为【%1】。"));
}

// The reverse of dxBarButton1Click: from and to change places, so a closed order returns to the
// audited status and can be closed again.
void OrderStatusTool::dxbrbtn3Click()
{
    const QString &w = m_config.documentWord;
    changeStatus(terminatedStatus(m_kind), auditedStatus(), QStringLiteral("没有可供取消终止的单据！"),
                 QStringLiteral("确定要取消终止选中的%1吗？").arg(w), QStringLiteral("选中的%1已成功取消终止！").arg(w),
                 w + QStringLiteral("取消终止过程中发生错误，错误原因为【%1】。"));
}

}  // namespace kelvo::documents

#include "moc_orderstatustool.cpp"
