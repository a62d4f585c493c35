/*
 * Builds the condition dialogs of the document list screens in two ways. For the documents with a
 * described kind, makeDialogs() fills a table of search configurations; kindRows() settles the
 * view column and caption of each row, and the build and ownRows hooks add a row the base lacks,
 * first as widgets and later as a term. TFrmFindQuickJZCase and TFrmFindQuickHKCase stand alone:
 * the constructor lays out the rows, the first show resets them through FormShow(), and OK turns
 * the ticked rows into one statement with bound values, stores it in SQL and accepts.
 */
#include "query/listdialogs.h"

#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/lookups.h"
#include "db/sql.h"
#include "platform/session.h"
#include "db/dialect.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kelvo::query {

namespace {

// The least width of a condition's text and list boxes.
constexpr int kWideBox = 180;

// Puts a row of the dialog's own into the base's grid after the row of
// `after`, the rows keeping the base's two-column order (the date row on a
// line of its own).
void insertRow(QGridLayout *g, QCheckBox *after, QCheckBox *chk, QWidget *editor)
{
    // Collected before anything is removed, because removeWidget() changes the item count the loop
    // runs on. The items come in the order they were added, so the grid must have been filled
    // check box, editor, check box, editor for the pairing below to hold.
    QList<QWidget *> widgets;
    for (int i = 0; i < g->count(); ++i)
        if (QWidget *w = g->itemAt(i)->widget())
            widgets << w;
    // Only the layout lets go of the widgets; they stay children of the dialog and can be placed
    // again.
    for (QWidget *w : widgets)
        g->removeWidget(w);
    QList<QPair<QWidget *, QWidget *>> cells;
    // Steps over the widgets two at a time, box and editor, and slips the new pair in behind the
    // pair whose box is `after`.
    for (int i = 0; i + 1 < widgets.size(); i += 2) {
        cells.append(qMakePair(widgets[i], widgets[i + 1]));
        if (widgets[i] == after)
            cells.append(QPair<QWidget *, QWidget *>(chk, editor));
    }
    // When `after` is not in the grid, the new row goes to the end instead of being lost.
    if (std::none_of(cells.cbegin(), cells.cend(), [chk](const auto &c) { return c.first == chk; }))
        cells.append(QPair<QWidget *, QWidget *>(chk, editor));
    int r = 0, col = 0;
    for (const auto &c : cells) {
        if (c.first->objectName() == QLatin1String("chk_DD")) {
            // A line that is only half filled is closed first, so the date row does not land on
            // top of the pair already there.
            if (col == 1)
                ++r, col = 0;
            g->addWidget(c.first, r, 0);
            // The range spans grid columns 1 to 3, the room that the editor and the second pair
            // take on other lines.
            g->addWidget(c.second, r, 1, 1, 3);
            ++r;
            continue;
        }
        g->addWidget(c.first, r, col * 2);
        g->addWidget(c.second, r, col * 2 + 1);
        // Applied to all editors but the date range, so that both columns of editors keep a usable
        // width.
        c.second->setMinimumWidth(150);
        if (++col == 2)
            col = 0, ++r;
    }
}

// Gives the column name to write into a term: put through canonicalColumn() for the dialog's
// table, or taken as it stands when the dialog has no table name to look it up in.
QString checkedColumn(TFrmSearchBase *dlg, const QString &column)
{
    return dlg->TableName.isEmpty() ? column : dlg->database().canonicalColumn(dlg->TableName, column);
}

// "异动原因": the movement types of one direction by name, none chosen; the
// column equals the chosen name.
SearchBaseConfig withMoveReason(SearchBaseConfig c, const QString &moveType, const QString &column)
{
    // The hook captures copies, since it is kept in the configuration and runs long after this
    // function's reference parameters are gone.
    c.build = [moveType](TFrmSearchBase *dlg, QGridLayout *g) {
        auto *chk = new QCheckBox(QStringLiteral("异动原因"), dlg);
        // The object names are the link between the two hooks: ownRows finds the widgets again by
        // these names, so both places must be changed together.
        chk->setObjectName(QStringLiteral("chk_InCase"));
        auto *list = new QComboBox(dlg);
        list->setObjectName(QStringLiteral("cbb_InCase"));
        // A failed read is reported and leaves the list empty; the dialog still opens and its
        // other rows stay usable.
        try {
            list->addItems(lookups::moveNames(dlg->database(), moveType));
        } catch (const db::DbError &e) {
            ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, dlg);
        }
        // Filling an empty combo box selects its first entry, so the selection has to be taken
        // back after the names are added.
        list->setCurrentIndex(-1);
        // The toggled signal comes only when the box changes, so the state that goes with an
        // unticked box is set by hand.
        list->setEnabled(false);
        QObject::connect(chk, &QCheckBox::toggled, list, &QWidget::setEnabled);
        insertRow(g, dlg->chk_Check, chk, list);
    };
    c.ownRows = [column](TFrmSearchBase *dlg, db::Sql &s) {
        auto *chk = dlg->findChild<QCheckBox *>(QStringLiteral("chk_InCase"));
        auto *list = dlg->findChild<QComboBox *>(QStringLiteral("cbb_InCase"));
        // An unticked row adds no term at all. The test for a missing box also covers a dialog in
        // which the build hook did not make the row.
        if (!chk || !chk->isChecked())
            return;
        const QString col = checkedColumn(dlg, column);
        // A ticked row with nothing chosen still adds its term, bound to a null string, rather
        // than being skipped. The chosen name goes in through bind() and not into the statement's
        // text.
        s.text += QStringLiteral(" and (%1 =%2)").arg(col, s.bind(list->currentIndex() < 0 ? QString() : list->currentText()));
    };
    return c;
}

// "调入仓库": a warehouse editor of its own, its term right after "调出仓库".
SearchBaseConfig withToWarehouse(SearchBaseConfig c)
{
    // Makes the second warehouse row behind the base's own. As with the movement types, ownRows
    // finds the widgets again by object name.
    c.build = [](TFrmSearchBase *dlg, QGridLayout *g) {
        auto *chk = new QCheckBox(QStringLiteral("调入仓库"), dlg);
        chk->setObjectName(QStringLiteral("chk_ToWarehouseNo"));
        auto *box = new ui::TLookupBox(dlg);
        box->setObjectName(QStringLiteral("edt_ToWarehouseNo"));
        // The lookup fetches the warehouse whose number was entered and gets the name along with
        // it; it works on the dialog's own database, which must outlive the box.
        box->setLookup(ui::TLookupBox::sqlLookup(
            QStringLiteral("Select WarehouseNo, WarehouseName From WarehouseTable Where WarehouseNo=:A1"),
            QStringLiteral("WarehouseNo"), QStringLiteral("WarehouseName"), &dlg->database()));
        box->setNotFoundWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"));
        // A cancelled picker hands back an empty string, not the number picked last.
        box->setPicker([dlg] {
            entry::TFrmSelectWarehouse d(dlg, &dlg->database());
            return d.exec() == QDialog::Accepted ? d.WarehouseNo : QString();
        });
        // Starts disabled to match the unticked box; from then on the signal keeps the two in
        // step.
        box->setEnabled(false);
        QObject::connect(chk, &QCheckBox::toggled, box, &QWidget::setEnabled);
        insertRow(g, dlg->chk_WarehouseNo, chk, box);
    };
    // The transfer dialog offers no row after the warehouse's, so the term
    // added last stands right after "调出仓库".
    c.ownRows = [](TFrmSearchBase *dlg, db::Sql &s) {
        auto *chk = dlg->findChild<QCheckBox *>(QStringLiteral("chk_ToWarehouseNo"));
        auto *box = dlg->findChild<ui::TLookupBox *>(QStringLiteral("edt_ToWarehouseNo"));
        if (!chk || !chk->isChecked())
            return;
        const QString col = checkedColumn(dlg, QStringLiteral("MoveToWarehouseNo"));
        // The value compared is what Hint() returns, not the text shown in the box. A ticked row
        // that was left blank still adds its term.
        s.text += QStringLiteral(" and (%1=%2)").arg(col, s.bind(box->Hint()));
    };
    return c;
}


// Builds the whole table in one go. A row named by its box alone takes its column from kindRows(),
// so a column is spelled out here only where this dialog departs from what its kind gives.
QList<DocumentListDialog> makeDialogs()
{
    const QString query = QStringLiteral("查询条件");
    const QString setting = QStringLiteral("条件设置");
    QList<DocumentListDialog> d;
    // A dialog's object name is its class name without the leading "T".
    auto add = [&d](const char *cls, const QString &caption, const char *kind, std::initializer_list<KindRow> rows) {
        // Only the first letter is cut, so the case of the rest survives:
        // "TfrmFindQuickBackoutCase" becomes "frmFindQuickBackoutCase", with a small f, while the
        // others start with "Frm".
        const QString className = QLatin1String(cls);
        d.append({className, searchConfig(className.mid(1), caption, kindRows(QLatin1String(kind), rows))});
        // The pointer leads into the list and may dangle once another entry is appended. Callers
        // must finish with it before the next add().
        return &d.last().config;
    };

    add("TFrmFindQuickSpeakforCase", query, "FrmSpeakfor",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_WorkPerson"}});
    add("TFrmFindQuickStockinCase", query, "FrmStockin",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_WarehouseNo"}});
    add("TfrmFindQuickBackoutCase", query, "FrmBackOut",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_WarehouseNo"}, {"chk_Case"}});
    // "付款类型": the row of the list, with the payment types.
    add("TFrmFindQuickDueCase", setting, "FrmDue",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}})
        ->build = [](TFrmSearchBase *dlg, QGridLayout *) {
        // kindColumns() points the chk_Check row of FrmDue at DueType, so the base's entries are
        // replaced by payment types. The chosen text is what the column is tested against, so
        // these words must stay as the data holds them.
        dlg->cbb_Check->clear();
        dlg->cbb_Check->addItems({QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付转应付款"),
                                  QStringLiteral("费用冲销")});
    };
    // The boxes chk_OtherNo and chk_Summary do other work here: through kindColumns() they test
    // QuotationPaymentCondition and QuotationDay and carry the captions "付款条件" and "有效天数".
    add("TFrmFindQuickQuotationCase", setting, "FrmQuotation",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"}, {"chk_Dept"},
         {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}});
    add("TFrmFindQuickSalesSpeakforCase", setting, "FrmSalesSpeakfor",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_WarehouseNo"}});
    add("TFrmFindQuickSalesCase", setting, "FrmSales",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}});
    add("TFrmFindQuickSalesBackoutCase", setting, "FrmSalesBackout",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_WarehouseNo"}, {"chk_Case"}});
    add("TFrmFindQuickAcceptCase", query, "FrmAccept",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"}, {"chk_Dept"},
         {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_Summary"}});
    // The two stock dialogs have the same rows. What differs, the direction of the movement types
    // and the reason column, is read from each kind's description, so one loop serves both.
    for (const auto &[cls, kind] :
         {std::pair{"TFrmFindQuickInStocksCase", "FrmInStocks"},
          std::pair{"TFrmFindQuickOutStocksCase", "FrmOutStocks"}}) {
        const DocumentDescription &k = describedKind(QLatin1String(kind));
        // withMoveReason() takes the configuration by value, adds the hooks and returns it, and
        // the result is written back over the entry in the list. No add() may come between taking
        // c and this assignment.
        SearchBaseConfig *c = add(cls, setting, kind,
                                  {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"},
                                   {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_WarehouseNo"}});
        *c = withMoveReason(*c, k.moveDirection,
                            k.columns.column(ColumnRole::Reason));
    }
    add("TFrmFindQuickCheckStocksCase", setting, "FrmCheckStocks",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"}, {"chk_WorkPerson"},
         {"chk_WarehouseNo"}});
    add("TFrmFindQuickOtherPaymentCase", setting, "FrmOtherPayment",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Person"}, {"chk_Dept"}, {"chk_Customer"}, {"chk_CustomerName"},
         {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}});
    // The invoice row names its column and caption itself. Without them chk_ItemName would fall
    // back to ItemName, the column kindRows() gives that box for any kind.
    add("TFrmFindQuickOtherAcceptCase", setting, "FrmOtherAccept",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Person"}, {"chk_Dept"}, {"chk_Customer"}, {"chk_CustomerName"},
         {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"},
         // A second "contains" row: the base's row of the item name.
         {"chk_ItemName", "OtherAcceptInvoiceNo", QStringLiteral("发票号码")}});
    {
        // kindColumns() captions this kind's chk_WarehouseNo "调出仓库", which sets it apart from the
        // "调入仓库" row that withToWarehouse() puts behind it.
        SearchBaseConfig *c = add("TFrmFindQuickMoveCase", setting, "FrmMoveStocks",
                                  {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"},
                                   {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_WarehouseNo"}});
        *c = withToWarehouse(*c);
    }
    add("TFrmFindQuickCostCase", setting, "FrmCost",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"}, {"chk_OtherNo"},
         {"chk_WorkPerson"}, {"chk_WarehouseNo"}});
    // The column given for chk_CustomerName takes precedence over the partner name column of the
    // kind's description; the box keeps its usual caption, since none is given.
    add("TFrmFindQuickAPCase", query, "FrmAP",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName", "ApCustomerName"},
         {"chk_Person"}, {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}});
    add("TFrmFindQuickARCase", setting, "FrmAR",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_WorkPerson"}});
    return d;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// Packs both date editors into one widget so that a range takes a single grid cell. The layout
// makes them children of that widget, but link() still enables each editor directly, and the label
// between them is not switched.
QWidget *dateRange(QWidget *parent, QDateEdit *from, QDateEdit *to)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(from);
    l->addWidget(new QLabel(QStringLiteral("至"), w));
    l->addWidget(to);
    l->addStretch();
    return w;
}

// The employee editor of both dialogs: an active employee by number, an
// unknown one emptied without a word; the picker lists the employees.
ui::TLookupBox *employeeBox(QWidget *parent, const QString &name, db::Database *db)
{
    auto *box = new ui::TLookupBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(180);
    // The state is part of the lookup itself, so the number of an employee who is not "在职" gives
    // the same result as a number that does not exist.
    box->setLookup(ui::TLookupBox::sqlLookup(
        QStringLiteral("Select UserNo, UserName From UserTable where (EnabledFlag='在职') and (UserNo=:A1)"),
        QStringLiteral("UserNo"), QStringLiteral("UserName"), db));
    // The picker keeps the parent and database pointers for later, so both must live as long as
    // the box. The box is a child of that parent; the database is up to the caller.
    box->setPicker([parent, db] {
        entry::TFrmSelectUser d(parent, db);
        return d.exec() == QDialog::Accepted ? d.UserNo : QString();
    });
    return box;
}

void fillAccounts(db::Database &db, QComboBox *box, QWidget *parent)
{
    // Emptied before the read, so filling again does not double the names, and a failed read
    // leaves an empty list instead of old entries.
    box->clear();
    try {
        box->addItems(lookups::accountNames(db));
    } catch (const db::DbError &e) {
        ui::msgWarning(QStringLiteral("查询资料读取有误。"), e, parent);
    }
    // Runs after a failed read too; after a good one it undoes the automatic selection of the
    // first account.
    box->setCurrentIndex(-1);
}

// Each box enables its editors while ticked.
void link(QCheckBox *box, const QList<QWidget *> &editors)
{
    // Reacts to changes only and does not look at the box's present state, so the caller must set
    // the starting state of the editors, as FormShow() does.
    for (QWidget *w : editors)
        QObject::connect(box, &QCheckBox::toggled, w, &QWidget::setEnabled);
}

// The dialog's frame: the rows on the left, OK and Cancel on the right.
void frame(QDialog *dlg, QGridLayout *rows, QPushButton *&ok, QPushButton *&cancel)
{
    // Both buttons are handed back through the reference parameters into the dialog's members, so
    // a dialog must call this before it connects its OK button.
    ok = new QPushButton(QStringLiteral("确定"), dlg);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), dlg);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    // Cancel is wired here because it is the same for every dialog. OK is left to the caller,
    // which has to build its statement before it accepts.
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *main = new QHBoxLayout(dlg);
    main->addLayout(rows, 1);
    main->addSpacing(12);
    main->addLayout(buttons);
    // The layout holds the dialog at its size hint, so the user cannot resize it, yet it still
    // follows when the contents need more room.
    main->setSizeConstraint(QLayout::SetFixedSize);
    dlg->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
}

QString betweenTerm(db::Sql &s, const QString &column, const QDateEdit *from, const QDateEdit *to)
{
    // Bound in two separate statements so that the start date comes before the end date. As
    // arguments of one call their order would be left to the compiler, and the values could be
    // stored the wrong way round.
    const QString a = s.bind(from->date().toString(kConditionDateFormat));
    const QString b = s.bind(to->date().toString(kConditionDateFormat));
    // Both ends belong to the range, so the same date in both editors asks for that one day.
    return QStringLiteral(" And (%1 Between %2 And %3)").arg(column, a, b);
}

// Puts the value into s and returns only the text of the term. The caller must append that text to
// the same s, or the placeholder and its value end up in different statements.
QString equalsTerm(db::Sql &s, const QString &column, const QString &value)
{
    return QStringLiteral(" And (%1 = %2)").arg(column, s.bind(value));
}

// No selection gives a null string. A ticked list row without a choice therefore still adds its
// equality term instead of being ignored.
QString chosen(const QComboBox *box) { return box->currentIndex() < 0 ? QString() : box->currentText(); }

// The start value of the date editors: the business date of the login or, when that is not a valid
// date, today by the system clock.
QDate businessDate() { return login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate(); }

}  // namespace

const QList<DocumentListDialog> &documentListDialogs()
{
    // Built on the first call and shared from then on. If a row of any dialog has no column,
    // kindRows() throws out of this line; the table then stays unbuilt and the next call tries
    // again.
    static const QList<DocumentListDialog> d = makeDialogs();
    return d;
}

std::optional<SearchBaseConfig> documentListDialog(const QString &className)
{
    // The comparison is case-sensitive, so the spelling with "Tfrm" matters. The caller gets a
    // copy, and changes to it do not reach the shared table.
    for (const DocumentListDialog &d : documentListDialogs())
        if (d.className == className)
            return d.config;
    return std::nullopt;
}

// ---------------------------------------------------------------- TFrmFindQuickJZCase

TFrmFindQuickJZCase::TFrmFindQuickJZCase(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmFindQuickJZCase"));
    setWindowTitle(QStringLiteral("查询条件"));
    chk_DD = checkBox(this, QStringLiteral("chk_DD"), QStringLiteral("单据日期"));
    chk_JZNo = checkBox(this, QStringLiteral("chk_JZNo"), QStringLiteral("借支单号"));
    chk_AccountName = checkBox(this, QStringLiteral("chk_AccountName"), QStringLiteral("借支帐户"));
    chk_Person = checkBox(this, QStringLiteral("chk_Person"), QStringLiteral("借支员工"));
    chk_JZOtherNo = checkBox(this, QStringLiteral("chk_JZOtherNo"), QStringLiteral("相关单号"));
    chk_JZYT = checkBox(this, QStringLiteral("chk_JZYT"), QStringLiteral("用    途"));
    chk_JZDueDate = checkBox(this, QStringLiteral("chk_JZDueDate"), QStringLiteral("预还日期"));
    chk_NotRepaid = checkBox(this, QStringLiteral("chk_NotRepaid"), QStringLiteral("仅显示未还款单据"));
    DateTimePicker1 = conditionDate(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = conditionDate(this, QStringLiteral("DateTimePicker2"));
    DateTimePicker3 = conditionDate(this, QStringLiteral("DateTimePicker3"));
    DateTimePicker4 = conditionDate(this, QStringLiteral("DateTimePicker4"));
    edt_JZNo = conditionText(this, QStringLiteral("edt_JZNo"), kWideBox);
    cbb_AccountName = conditionList(this, QStringLiteral("cbb_AccountName"), kWideBox);
    // database() already works here because m_db is set in the initializer list. Without a
    // database of its own, the dialog gives the box the application's one as it stands at this
    // moment.
    DBEditEh1 = employeeBox(this, QStringLiteral("DBEditEh1"), &database());
    edt_JZOtherNo = conditionText(this, QStringLiteral("edt_JZOtherNo"), kWideBox);
    edt_JZYT = conditionText(this, QStringLiteral("edt_JZYT"), kWideBox);

    auto *g = new QGridLayout;
    g->setVerticalSpacing(6);
    g->addWidget(chk_DD, 0, 0);
    g->addWidget(dateRange(this, DateTimePicker1, DateTimePicker2), 0, 1);
    g->addWidget(chk_JZNo, 1, 0);
    g->addWidget(edt_JZNo, 1, 1);
    g->addWidget(chk_AccountName, 2, 0);
    g->addWidget(cbb_AccountName, 2, 1);
    g->addWidget(chk_Person, 3, 0);
    g->addWidget(DBEditEh1, 3, 1);
    g->addWidget(chk_JZOtherNo, 4, 0);
    g->addWidget(edt_JZOtherNo, 4, 1);
    g->addWidget(chk_JZYT, 5, 0);
    g->addWidget(edt_JZYT, 5, 1);
    g->addWidget(chk_JZDueDate, 6, 0);
    g->addWidget(dateRange(this, DateTimePicker3, DateTimePicker4), 6, 1);
    // This row has no editor: the tick alone is the condition, so it spans both columns and needs
    // no link() below.
    g->addWidget(chk_NotRepaid, 7, 0, 1, 2);
    frame(this, g, BitBtn1, BitBtn2);

    link(chk_DD, {DateTimePicker1, DateTimePicker2});
    link(chk_JZNo, {edt_JZNo});
    link(chk_AccountName, {cbb_AccountName});
    link(chk_Person, {DBEditEh1});
    link(chk_JZOtherNo, {edt_JZOtherNo});
    link(chk_JZYT, {edt_JZYT});
    link(chk_JZDueDate, {DateTimePicker3, DateTimePicker4});
    // Must follow frame(), which is what creates BitBtn1.
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindQuickJZCase::BitBtn1Click);
}

// A null pointer passed to the constructor selects the application's database.
db::Database &TFrmFindQuickJZCase::database() const { return m_db ? *m_db : appDb(); }

void TFrmFindQuickJZCase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Only the first show resets the rows. A dialog that is kept and shown again comes up with the
    // conditions last entered, and restoring a minimized window does not wipe them either.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFindQuickJZCase::FormShow()
{
    // Puts every row back to its starting state. Calling it again is allowed and drops what was
    // entered; the accounts are read anew each time.
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4})
        d->setDate(businessDate());
    edt_JZNo->clear();
    edt_JZOtherNo->clear();
    edt_JZYT->clear();
    fillAccounts(database(), cbb_AccountName, this);
    DBEditEh1->clearRecord();
    for (QCheckBox *c : {chk_DD, chk_JZNo, chk_AccountName, chk_Person, chk_JZOtherNo, chk_JZYT, chk_JZDueDate,
                         chk_NotRepaid})
        c->setChecked(false);
    // Unticking a box that was already unticked sends no signal, as on the first show, so link()
    // would leave the editors enabled. They are therefore disabled here directly.
    for (QWidget *w : std::initializer_list<QWidget *>{DateTimePicker1, DateTimePicker2, DateTimePicker3,
                                                       DateTimePicker4, edt_JZNo, cbb_AccountName, DBEditEh1,
                                                       edt_JZOtherNo, edt_JZYT})
        w->setEnabled(false);
}

void TFrmFindQuickJZCase::BitBtn1Click()
{
    db::Sql s;
    // The condition that is true for every row lets each term start with " And", whichever boxes
    // are ticked, and keeps the statement valid with none. With the date and unpaid boxes ticked
    // it reads: Where 1=1 And (JZDate Between .. And ..) And (JZPrice <> JZOkPrice) Order by JZNo.
    s.text = QStringLiteral("Select * From JZView Where 1=1 ");
    if (chk_DD->isChecked())
        s.text += betweenTerm(s, QStringLiteral("JZDate"), DateTimePicker1, DateTimePicker2);
    if (chk_JZNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("JZNo"), edt_JZNo->text());
    if (chk_AccountName->isChecked())
        s.text += equalsTerm(s, QStringLiteral("JZAccountName"), chosen(cbb_AccountName));
    if (chk_Person->isChecked())
        s.text += equalsTerm(s, QStringLiteral("JZPerson"), DBEditEh1->Hint());
    if (chk_JZOtherNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("JZOtherNo"), edt_JZOtherNo->text());
    if (chk_JZYT->isChecked())
        s.text += likeCondition(s, QStringLiteral("JZYT"), edt_JZYT->text());
    if (chk_JZDueDate->isChecked())
        s.text += betweenTerm(s, QStringLiteral("JZDueDate"), DateTimePicker3, DateTimePicker4);
    // Keeps the rows whose two amounts differ: 500 against 200 stays, 500 against 500 drops out. A
    // row with NULL in either column drops out as well, since the comparison is then not true.
    if (chk_NotRepaid->isChecked())
        s.text += QStringLiteral(" And (JZPrice <> JZOkPrice)");
    s.text += QStringLiteral(" Order by JZNo");
    // Stored before accept(), so the statement is ready when the caller regains control. Cancel
    // does not come through here and leaves SQL as it was.
    SQL = s;
    accept();
}

// ---------------------------------------------------------------- TFrmFindQuickHKCase

TFrmFindQuickHKCase::TFrmFindQuickHKCase(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmFindQuickHKCase"));
    setWindowTitle(QStringLiteral("员工还款单查询"));
    chk_DD = checkBox(this, QStringLiteral("chk_DD"), QStringLiteral("单据日期"));
    chk_HKNo = checkBox(this, QStringLiteral("chk_HKNo"), QStringLiteral("还款单号"));
    chk_HKAccountName = checkBox(this, QStringLiteral("chk_HKAccountName"), QStringLiteral("还款帐户"));
    chk_HKState = checkBox(this, QStringLiteral("chk_HKState"), QStringLiteral("还款类型"));
    chk_Person = checkBox(this, QStringLiteral("chk_Person"), QStringLiteral("还款员工"));
    chk_HKOtherNo = checkBox(this, QStringLiteral("chk_HKOtherNo"), QStringLiteral("相关单号"));
    chk_HKSummary = checkBox(this, QStringLiteral("chk_HKSummary"), QStringLiteral("摘    要"));
    DateTimePicker1 = conditionDate(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = conditionDate(this, QStringLiteral("DateTimePicker2"));
    edt_HKNo = conditionText(this, QStringLiteral("edt_HKNo"), kWideBox);
    cbb_HKAccountName = conditionList(this, QStringLiteral("cbb_HKAccountName"), kWideBox);
    cbb_HKState = conditionList(this, QStringLiteral("cbb_HKState"), kWideBox);
    DBEditEh2 = employeeBox(this, QStringLiteral("DBEditEh2"), &database());
    edt_HKOtherNo = conditionText(this, QStringLiteral("edt_HKOtherNo"), kWideBox);
    edt_HKSummary = conditionText(this, QStringLiteral("edt_HKSummary"), kWideBox);

    auto *g = new QGridLayout;
    g->setVerticalSpacing(6);
    g->addWidget(chk_DD, 0, 0);
    g->addWidget(dateRange(this, DateTimePicker1, DateTimePicker2), 0, 1);
    g->addWidget(chk_HKNo, 1, 0);
    g->addWidget(edt_HKNo, 1, 1);
    g->addWidget(chk_HKAccountName, 2, 0);
    g->addWidget(cbb_HKAccountName, 2, 1);
    g->addWidget(chk_HKState, 3, 0);
    g->addWidget(cbb_HKState, 3, 1);
    g->addWidget(chk_Person, 4, 0);
    g->addWidget(DBEditEh2, 4, 1);
    g->addWidget(chk_HKOtherNo, 5, 0);
    g->addWidget(edt_HKOtherNo, 5, 1);
    g->addWidget(chk_HKSummary, 6, 0);
    g->addWidget(edt_HKSummary, 6, 1);
    // Fills BitBtn1 and BitBtn2, so it has to stand before the connect at the end of the
    // constructor.
    frame(this, g, BitBtn1, BitBtn2);

    link(chk_DD, {DateTimePicker1, DateTimePicker2});
    link(chk_HKNo, {edt_HKNo});
    link(chk_HKAccountName, {cbb_HKAccountName});
    link(chk_HKState, {cbb_HKState});
    link(chk_Person, {DBEditEh2});
    link(chk_HKOtherNo, {edt_HKOtherNo});
    link(chk_HKSummary, {edt_HKSummary});
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindQuickHKCase::BitBtn1Click);
}

db::Database &TFrmFindQuickHKCase::database() const { return m_db ? *m_db : appDb(); }

void TFrmFindQuickHKCase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The flag is set before the reset runs, so a show event that arrives while FormShow() has a
    // message open does not start it a second time.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFindQuickHKCase::FormShow()
{
    DateTimePicker1->setDate(businessDate());
    DateTimePicker2->setDate(businessDate());
    edt_HKNo->clear();
    edt_HKOtherNo->clear();
    edt_HKSummary->clear();
    fillAccounts(database(), cbb_HKAccountName, this);
    // Cleared first, because each further call would otherwise append the two repayment types
    // again.
    cbb_HKState->clear();
    // These texts are bound as they stand and compared with HKState, so rewording one for display
    // would also change what is searched for.
    cbb_HKState->addItems({QStringLiteral("现金"), QStringLiteral("报销")});
    cbb_HKState->setCurrentIndex(-1);
    DBEditEh2->clearRecord();
    for (QCheckBox *c : {chk_DD, chk_HKNo, chk_HKAccountName, chk_HKState, chk_Person, chk_HKOtherNo, chk_HKSummary})
        c->setChecked(false);
    // Needed besides the unticking above, which reaches the editors only where a box was really
    // ticked.
    for (QWidget *w : std::initializer_list<QWidget *>{DateTimePicker1, DateTimePicker2, edt_HKNo, cbb_HKAccountName,
                                                       cbb_HKState, DBEditEh2, edt_HKOtherNo, edt_HKSummary})
        w->setEnabled(false);
}

void TFrmFindQuickHKCase::BitBtn1Click()
{
    db::Sql s;
    // Reads one row per record of HKMasterView, narrowed by the ticked rows in the order in which
    // the dialog shows them.
    s.text = QStringLiteral("Select * From HKMasterView Where 1=1 ");
    if (chk_DD->isChecked())
        s.text += betweenTerm(s, QStringLiteral("HKDate"), DateTimePicker1, DateTimePicker2);
    if (chk_HKNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("HKNo"), edt_HKNo->text());
    if (chk_HKAccountName->isChecked())
        s.text += equalsTerm(s, QStringLiteral("HKAccountName"), chosen(cbb_HKAccountName));
    if (chk_HKState->isChecked())
        s.text += equalsTerm(s, QStringLiteral("HKState"), chosen(cbb_HKState));
    if (chk_Person->isChecked())
        s.text += equalsTerm(s, QStringLiteral("HKPerson"), DBEditEh2->Hint());
    if (chk_HKOtherNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("HKOtherNo"), edt_HKOtherNo->text());
    if (chk_HKSummary->isChecked())
        s.text += likeCondition(s, QStringLiteral("HKSummary"), edt_HKSummary->text());
    // Has to come after the last term, because nothing may be added to the condition once the
    // order is given.
    s.text += QStringLiteral(" Order by HKNo");
    SQL = s;
    accept();
}

namespace {

// The kinds' columns for boxes their descriptions hold no column for (or
// their own caption of a box), shared by their list's and their line
// screen's dialogs.
struct KindColumns {
    // Compared with the formName of a kind's description. In the rows, a null column means that
    // only the caption is set here and the column still comes from the description.
    const char *kind;
    QList<KindRow> rows;
};

const QList<KindColumns> &kindColumns()
{
    const QString invoice = QStringLiteral("发票号码");
    const QString source = QStringLiteral("来源单号");
    // Static because kindColumn() hands out pointers into it. The entries hold plain char
    // pointers, so names added here must be literals or live just as long.
    static const QList<KindColumns> kinds{
        {"FrmBackOut", {{"chk_Case", "BackoutCase"}}},
        {"FrmDue",
         {{"chk_Check", "DueType", QStringLiteral("付款类型")},
          {"chk_Dept", "DueDept"},
          {"chk_Summary", "DueInvoiceNo", invoice},
          {"chk_WorkPerson", "DueWorkUserNo"},
          {"chk_Case", "AppNo", source}}},
        {"FrmQuotation",
         {{"chk_Dept", "QuotationDept"},
          {"chk_OtherNo", "QuotationPaymentCondition", QStringLiteral("付款条件")},
          {"chk_Summary", "QuotationDay", QStringLiteral("有效天数")},
          {"chk_WorkPerson", "QuotationWorkUser"}}},
        {"FrmSales", {{"chk_Case", "SalesSpeakforNo", QStringLiteral("订单号码")}}},
        {"FrmSalesBackout", {{"chk_Case", "SalesBackoutCase"}}},
        {"FrmAccept",
         {{"chk_Dept", "AcceptDept"},
          {"chk_Summary", "AcceptInvoiceNo", invoice},
          {"chk_WorkPerson", "AcceptWorkUser"},
          {"chk_Case", "AppNo", source}}},
        {"FrmOtherPayment", {{"chk_CustomerName", "CustomerName"}}},
        {"FrmOtherAccept", {{"chk_CustomerName", "CustomerName"}}},
        {"FrmMoveStocks", {{"chk_WarehouseNo", nullptr, QStringLiteral("调出仓库")}}},
        {"FrmCost",
         {{"chk_Dept", "CostDept"},
          {"chk_OtherNo", "CostOtherNo"},
          {"chk_WorkPerson", "CostWorkPerson"}}},
        {"FrmAP",
         {{"chk_Dept", "APDept"},
          {"chk_OtherNo", "APOtherNo"},
          {"chk_Summary", "APInvoiceNo", invoice},
          {"chk_WorkPerson", "APWorkUser"}}},
        {"FrmAR",
         {{"chk_Dept", "ARDept"},
          {"chk_OtherNo", "AROtherNo"},
          {"chk_WorkPerson", "ARWorkUser"},
          {"chk_Case", "SalesNo", QStringLiteral("销售单号")}}},
    };
    return kinds;
}

// Finds what the table says about one box of one kind, or null when it says nothing. Callers must
// then look at column and caption separately, because a row found may lack either.
const KindRow *kindColumn(const DocumentDescription &kind, const QString &box)
{
    for (const KindColumns &k : kindColumns())
        if (kind.formName == QLatin1String(k.kind)) {
            for (const KindRow &r : k.rows)
                if (box == QLatin1String(r.box))
                    return &r;
            // The search ends at the first entry for the form name, so a kind must keep all its
            // rows in one entry; a second entry would not be reached.
            return nullptr;
        }
    return nullptr;
}

// The column the kind's description holds for a box; empty: none.
QString describedColumn(const DocumentDescription &kind, const QString &box)
{
    // Maps a box to the matching field of the description. The field itself may be empty for a
    // kind, and the caller cannot tell that from an unknown box; both mean that there is no
    // column.
    const auto is = [&box](const char *name) { return box == QLatin1String(name); };
    if (is("chk_DD"))
        return kind.dateColumn;
    if (is("chk_AppNo"))
        return kind.keyColumn;
    if (is("chk_Check"))
        return kind.statusColumn;
    if (is("chk_Customer")) {
        // Its partner, named in its header.
        for (const MasterReference &r : masterReferences(kind))
            if (r.master == masters::Master::Partner && r.table == kind.masterTable)
                return r.column;
        // Reached when the header holds no partner. A partner that is referenced only from another
        // table of the document does not count.
        return {};
    }
    if (is("chk_CustomerName"))
        return kind.partnerNameColumn;
    if (is("chk_Person"))
        return kind.personColumn;
    if (is("chk_WarehouseNo"))
        return kind.warehouseColumn;
    if (is("chk_Dept"))
        return kind.columns.column(ColumnRole::Department);
    if (is("chk_OtherNo"))
        return kind.columns.column(ColumnRole::OtherNo);
    if (is("chk_WorkPerson"))
        return kind.columns.column(ColumnRole::WorkPerson);
    if (is("chk_Summary"))
        return kind.columns.column(ColumnRole::Summary);
    // The item's columns of every line view.
    if (is("chk_ItemNo"))
        return QStringLiteral("ItemNo");
    if (is("chk_ItemName"))
        return QStringLiteral("ItemName");
    if (is("chk_ItemTypeNo"))
        return QStringLiteral("ItemTypeNo");
    // An unknown box name, a misspelt one for example, ends here and makes kindRows() throw.
    return {};
}

}  // namespace

// Settles each row's column from three sources, the first that has one winning: the row itself,
// then kindColumns(), then the kind's description. The order of the rows is kept.
QList<SearchRow> kindRows(const QString &formName, std::initializer_list<KindRow> rows)
{
    const DocumentDescription &kind = describedKind(formName);
    QList<SearchRow> out;
    for (const KindRow &r : rows) {
        // A missing column becomes an empty string, which the steps below take as still to be
        // found.
        SearchRow row{QLatin1String(r.box), r.column ? QLatin1String(r.column) : QString(), r.caption};
        // Example: chk_WarehouseNo of FrmMoveStocks finds an entry without a column, so the
        // caption "调出仓库" comes from there and the column from the description's warehouseColumn.
        const KindRow *own = kindColumn(kind, row.box);
        if (row.column.isEmpty() && own && own->column)
            row.column = QLatin1String(own->column);
        // The kind's caption describes the kind's column, so it is not used when the caller names
        // a column of its own. For FrmAccept, chk_Case alone becomes AppNo with "来源单号"; with a
        // column given, the caption stays as the caller left it.
        if (row.caption.isEmpty() && own && !r.column)
            row.caption = own->caption;
        if (row.column.isEmpty())
            row.column = describedColumn(kind, row.box);
        // Stops while the dialog is being set up, naming the box and the form, instead of letting
        // a row without a column through to a statement.
        if (row.column.isEmpty())
            throw std::logic_error("no column for " + row.box.toStdString() + " of " + formName.toStdString());
        out.append(row);
    }
    return out;
}

}  // namespace kelvo::query

#include "moc_listdialogs.cpp"
