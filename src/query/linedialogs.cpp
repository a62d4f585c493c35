/*
 * Builds the condition dialogs of the line detail screens and turns their ticked rows into SQL
 * with bound values. Many of them are only configurations, looked up by class name and completed
 * by two hooks: build adds widgets, ownRows adds their terms. The sales-with-returns and repayment
 * dialogs are classes of their own: the first show resets them, OK collects the ticked rows into a
 * public field and accepts, and the opener reads that field after exec(). LookupEditor links an
 * edit to a table, showing a name while it keeps the number that the query needs.
 */
#include "query/linedialogs.h"
#include "query/listdialogs.h"

#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/lookups.h"
#include "db/sql.h"
#include "core/loginstate.h"
#include "db/dialect.h"
#include "entry/selectpickers.h"
#include "platform/messagebox.h"
#include "platform/typedentry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kelvo::query {

namespace {

// The least width of a condition's text and list boxes.
constexpr int kBoxWidth = 150;

// A date box showing the business day.
QDateEdit *businessDayEdit(QWidget *parent, const QString &name)
{
    QDateEdit *d = conditionDate(parent, name);
    d->setDate(businessDayOrToday());
    return d;
}

QWidget *datePair(QWidget *parent, QDateEdit *a, QDateEdit *b, QComboBox *period = nullptr)
{
    // One widget holds the whole pair so that it fits a single grid cell. The date boxes become
    // its children; the stretch keeps them at the left when the cell is wider.
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(a);
    l->addWidget(new QLabel(QStringLiteral("至"), w));
    l->addWidget(b);
    if (period)
        l->addWidget(period);
    l->addStretch();
    return w;
}

// The dialog's frame: the rows in a box, OK and Cancel below them on the right.
void frame(QDialog *dlg, QLayout *rows, QPushButton *&ok, QPushButton *&cancel)
{
    // OK is created without a handler: the caller connects its own, since it must build the query
    // before it accepts. Cancel needs no such step and rejects directly.
    ok = new QPushButton(QStringLiteral("确定"), dlg);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), dlg);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *box = new QGroupBox(dlg);
    box->setLayout(rows);
    auto *main = new QVBoxLayout(dlg);
    main->addWidget(box);
    main->addLayout(buttons);
    // Ties the dialog to its size hint, so it grows when rows are added to the grid later and
    // cannot be resized by hand.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

// The next free row of a dialog's grid, first column.
int nextRow(QGridLayout *g)
{
    // Starts at -1 so that an empty grid gives row 0. Row spans count: an item at row 2 spanning
    // two rows ends at 2 + 2 - 1 = 3, and the next free row is 4.
    int last = -1;
    for (int i = 0; i < g->count(); ++i) {
        int r, c, rs, cs;
        g->getItemPosition(i, &r, &c, &rs, &cs);
        last = std::max(last, r + rs - 1);
    }
    return last + 1;
}

// A check box and its editor in the next free place of the base's
// two-column grid: beside the last row when its right half is free.
void addOwnRow(QGridLayout *g, QWidget *chk, QWidget *editor)
{
    // Columns 0 and 1 are the left half, 2 and 3 the right. If row 5 is the last and has only its
    // left half filled, the new pair goes to row 5, columns 2 and 3; the pair after that starts
    // row 6. A row whose editor spans into column 2 counts as full. In an empty grid last is -1,
    // which the first test keeps away from itemAtPosition().
    const int next = nextRow(g);
    const int last = next - 1;
    if (last >= 0 && g->itemAtPosition(last, 0) && !g->itemAtPosition(last, 2)) {
        g->addWidget(chk, last, 2);
        g->addWidget(editor, last, 3);
        return;
    }
    g->addWidget(chk, next, 0);
    g->addWidget(editor, next, 1);
}

// "异动原因": the movement types of one direction, chosen from a list.
void addMoveTypeRow(SearchBaseConfig &c, const QString &direction, const QString &column)
{
    // The hooks are stored in a configuration that outlives this call, so they capture their
    // strings by value. They hold no widget pointers either, because one configuration can serve
    // many dialogs.
    c.build = [direction](TFrmSearchBase *dlg, QGridLayout *g) {
        auto *chk = new QCheckBox(QStringLiteral("异动原因"), dlg);
        chk->setObjectName(QStringLiteral("chk_InCase"));
        auto *list = conditionList(dlg, QStringLiteral("cbb_InCase"), kBoxWidth);
        try {
            // If the names cannot be read, the list stays empty and the dialog still opens with
            // its other rows.
            list->addItems(lookups::moveNames(dlg->database(), direction));
        } catch (const db::DbError &) {
        }
        // Qt selects the first entry when an empty box is filled; this undoes it, so that no
        // movement type is chosen until the user picks one.
        list->setCurrentIndex(-1);
        list->setEnabled(false);
        QObject::connect(chk, &QCheckBox::toggled, list, &QWidget::setEnabled);
        addOwnRow(g, chk, list);
    };
    c.ownRows = [column](TFrmSearchBase *dlg, db::Sql &s) {
        // The widgets made in build are found again by object name, so the names here and there
        // must stay the same.
        auto *chk = dlg->findChild<QCheckBox *>(QStringLiteral("chk_InCase"));
        auto *list = dlg->findChild<QComboBox *>(QStringLiteral("cbb_InCase"));
        if (!chk || !chk->isChecked())
            return;
        const QString col = dlg->TableName.isEmpty() ? column : dlg->database().canonicalColumn(dlg->TableName, column);
        // A ticked box with nothing chosen still adds its term, comparing with a null string,
        // instead of being ignored.
        s.text += QStringLiteral(" and (%1 =%2)").arg(col, s.bind(list->currentIndex() < 0 ? QString() : list->currentText()));
    };
}

// "调入仓库": a warehouse editor of the dialog's own.
void addToWarehouseRow(SearchBaseConfig &c)
{
    c.build = [](TFrmSearchBase *dlg, QGridLayout *g) {
        auto *chk = new QCheckBox(QStringLiteral("调入仓库"), dlg);
        chk->setObjectName(QStringLiteral("chk_ToWarehouseNo"));
        auto *edit = conditionText(dlg, QStringLiteral("edt_ToWarehouseNo"), kBoxWidth);
        // The editor is not stored: the edit owns it as a child, and ownRows finds it there. The
        // database is passed as a function, so it is asked for at each lookup and not fixed when
        // the row is built.
        new LookupEditor(edit, LookupEditor::Kind::Warehouse, [dlg]() -> db::Database & { return dlg->database(); },
                         dlg);
        edit->setEnabled(false);
        QObject::connect(chk, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        addOwnRow(g, chk, edit);
    };
    c.ownRows = [](TFrmSearchBase *dlg, db::Sql &s) {
        auto *chk = dlg->findChild<QCheckBox *>(QStringLiteral("chk_ToWarehouseNo"));
        auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("edt_ToWarehouseNo"));
        if (!chk || !chk->isChecked() || !edit)
            return;
        // The edit may be showing the warehouse's name by now, so the value for the query comes
        // from the LookupEditor, which keeps the number.
        auto *look = edit->findChild<LookupEditor *>();
        const QString col = dlg->TableName.isEmpty()
                                ? QStringLiteral("MoveToWarehouseNo")
                                : dlg->database().canonicalColumn(dlg->TableName, QStringLiteral("MoveToWarehouseNo"));
        s.text += QStringLiteral(" and (%1=%2)").arg(col, s.bind(look ? look->number() : QString()));
    };
}

QList<QPair<QString, SearchBaseConfig>> makeConfigs()
{
    QList<QPair<QString, SearchBaseConfig>> out;
    const QString query = QStringLiteral("查询条件");
    const QString set = QStringLiteral("条件设置");
    // A dialog's object name is its class name without the leading "T".
    auto add = [&out](const char *cls, const QString &caption, const char *kind, std::initializer_list<KindRow> rows) {
        const QString className = QLatin1String(cls);
        out.append({className, searchConfig(className.mid(1), caption, kindRows(QLatin1String(kind), rows))});
        // The pointer leads into the list and is good only until the next append, which may move
        // the elements. Callers therefore use it within the same statement or before they call add
        // again.
        return &out.last().second;
    };

    add("TFrmQuickSpeakforDetailCase", query, "FrmSpeakfor",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"}, {"chk_ItemTypeNo"}});
    // The receipt lines have no column for the base's 退货原因: not offered.
    add("TFrmFindQuickStockinDetailCase", query, "FrmStockin",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"},
         {"chk_WarehouseNo"}, {"chk_ItemTypeNo"}});
    add("TFrmFindQuickBackoutDetailCase", query, "FrmBackOut",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"},
         {"chk_WarehouseNo"}, {"chk_Case"}, {"chk_ItemTypeNo"}});
    // 付款类型 is the base's status row over the payment types.
    add("TFrmFindQuickDueDetailCase", set, "FrmDue",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_Case"}})
        ->build = [](TFrmSearchBase *dlg, QGridLayout *) {
        // Replaces the choices of the existing list instead of adding a row; clear() first, so
        // that the payment types do not end up behind the entries already there.
        dlg->cbb_Check->clear();
        dlg->cbb_Check->addItems({QStringLiteral("应付款"), QStringLiteral("预付款"), QStringLiteral("预付转应付款"),
                                  QStringLiteral("费用冲销")});
    };
    add("TFrmFindQuickQuotationDetailCase", set, "FrmQuotation",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"}, {"chk_Dept"},
         {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"}, {"chk_ItemTypeNo"}});
    add("TFrmFindQuickSalesSpeakforDetailCase", set, "FrmSalesSpeakfor",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_WarehouseNo"}, {"chk_ItemName"},
         {"chk_ItemTypeNo"}});
    add("TFrmFindQuickSalesDetailCase", set, "FrmSales",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"},
         {"chk_WarehouseNo"}, {"chk_Case"}, {"chk_ItemTypeNo"}});
    // Here chk_Case is given a column and a caption of its own, SalesNo and 销售单号; the other
    // dialogs that list it leave both out.
    add("TFrmFindQuickSalesBackoutDetailCase", set, "FrmSalesBackout",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"},
         {"chk_WarehouseNo"}, {"chk_Case", "SalesNo", QStringLiteral("销售单号")}, {"chk_ItemTypeNo"}});
    // The receipt-of-money lines have no partner-name column: 单位名称 is not offered.
    add("TFrmFindQuickAcceptDetailCase", set, "FrmAccept",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Customer"}, {"chk_Person"}, {"chk_Dept"}, {"chk_OtherNo"},
         {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_Case"}});
    // The other stock-in and stock-out lines: the rows of their document
    // lists, with the item's number and name before the warehouse.
    for (const auto &[cls, kind] :
         {std::pair{"TFrmFindQuickInStocksDetailCase", "FrmInStocks"},
          std::pair{"TFrmFindQuickOutStocksDetailCase", "FrmOutStocks"}}) {
        const DocumentDescription &k = describedKind(QLatin1String(kind));
        SearchBaseConfig *c = add(cls, set, kind,
                                  {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"},
                                   {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"},
                                   {"chk_WarehouseNo"}});
        // Direction and column come from the description of the kind, so the loop body serves both
        // screens without telling them apart. The call changes the stored configuration in place
        // through c.
        addMoveTypeRow(*c, k.moveDirection, k.columns.column(ColumnRole::Reason));
    }
    addToWarehouseRow(*add("TFrmFindQuickMoveDetailCase", set, "FrmMoveStocks",
                           {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"}, {"chk_OtherNo"},
                            {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"}, {"chk_WarehouseNo"}}));
    add("TFrmFindQuickCheckStocksDetailCase", set, "FrmCheckStocks",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"}, {"chk_WorkPerson"}, {"chk_ItemNo"},
         {"chk_ItemName"}, {"chk_WarehouseNo"}});
    add("TFrmFindQuickCostDetailCase", set, "FrmCost",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Person"}, {"chk_Dept"}, {"chk_OtherNo"},
         {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"}, {"chk_WarehouseNo"}});
    add("TFrmFindQuickApDetailCase", set, "FrmAP",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_Summary"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemTypeNo"},
         {"chk_ItemName"}});
    add("TFrmFindQuickARDetailCase", set, "FrmAR",
        {{"chk_DD"}, {"chk_AppNo"}, {"chk_Check"}, {"chk_Customer"}, {"chk_CustomerName"}, {"chk_Person"},
         {"chk_Dept"}, {"chk_OtherNo"}, {"chk_WorkPerson"}, {"chk_ItemNo"}, {"chk_ItemName"}, {"chk_Case"},
         {"chk_ItemTypeNo"}});
    return out;
}

}  // namespace

const QList<QPair<QString, SearchBaseConfig>> &lineDialogConfigs()
{
    // Built on the first call and shared afterwards, so the reference stays valid until the
    // program ends.
    static const QList<QPair<QString, SearchBaseConfig>> configs = makeConfigs();
    return configs;
}

SearchBaseConfig lineDialogConfig(const QString &className)
{
    // The class name must match exactly, with its leading T. The caller gets a copy and can change
    // it without touching the shared list. An unknown name is logged and gives a default
    // configuration, so a misspelt name shows up as a dialog without its rows, not as an error.
    for (const auto &p : lineDialogConfigs())
        if (p.first == className)
            return p.second;
    qWarning("condition dialog not known: %s", qPrintable(className));
    return {};
}

// ---------------------------------------------------------------- LookupEditor

LookupEditor::LookupEditor(QLineEdit *edit, Kind kind, std::function<db::Database &()> database, QWidget *dialog)
    : QObject(edit), m_edit(edit), m_kind(kind), m_database(std::move(database)), m_dialog(dialog)
{
    // The button sits inside the edit and starts hidden; eventFilter() shows it while the edit has
    // the focus. As a child of the edit, this object lives exactly as long as the edit unless it
    // is deleted earlier.
    QAction *a = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                 QLineEdit::TrailingPosition);
    a->setObjectName(edit->objectName() + QStringLiteral("EditButtons0"));
    a->setToolTip(QStringLiteral("..."));
    a->setVisible(false);
    connect(a, &QAction::triggered, this, &LookupEditor::pick);
    // Typing makes the kept number stale. It has to be textEdited, which setText() does not raise:
    // with textChanged, leave() would lose the number it has just kept as soon as it displays the
    // name.
    connect(edit, &QLineEdit::textEdited, this, [this] { m_kept.clear(); });
    edit->installEventFilter(this);
}

QString LookupEditor::number() const
{
    // For employees and warehouses the edit may hold a name, so only the number confirmed by
    // leave() counts. Text that was typed but not yet looked up gives an empty result. For
    // partners and items the text is itself the number: typing P01 returns P01 at once.
    if (m_kind == Kind::Employee || m_kind == Kind::Warehouse)
        return m_kept;
    return m_edit->text();
}

void LookupEditor::clear()
{
    m_edit->clear();
    m_kept.clear();
}

bool LookupEditor::eventFilter(QObject *o, QEvent *e)
{
    // Watches the focus and consumes nothing: the event goes on to the edit as usual. While
    // m_leaving is set, a loss of focus does not start a second lookup.
    if (o == m_edit && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        const bool in = e->type() == QEvent::FocusIn;
        for (QAction *a : m_edit->actions())
            a->setVisible(in);
        if (in)
            enter();
        else if (!m_leaving)
            leave();
    }
    return QObject::eventFilter(o, e);
}

void LookupEditor::enter()
{
    // The number for editing; leaving looks it up again.
    if (!m_kept.isEmpty()) {
        m_edit->setText(m_kept);
        // Emptied so that the next leave() looks the text up again instead of returning early.
        // Example: after 1001 was found the edit shows the name; coming back shows 1001 for
        // editing, and leaving once more fetches the name again.
        m_kept.clear();
    }
}

// Turns a typed number into a name when the edit is left. It returns false in one case, a
// warehouse number that is not found; partners and items are accepted without a lookup, and an
// unknown employee is emptied without a message.
bool LookupEditor::leave()
{
    const QString text = m_edit->text();
    if ((m_kind == Kind::Employee || m_kind == Kind::Warehouse) && !m_kept.isEmpty())
        return true;  // the name of the number found, untouched since
    if (m_kind == Kind::Employee) {
        // Only employees with the flag 在职 are found; the number of anyone else is treated like an
        // unknown one. Empty text is looked up too.
        const std::optional<QSqlRecord> q = db::firstRow(
            m_database(),
            QStringLiteral("Select UserName, UserNo From UserTable where (EnabledFlag='在职') and (UserNo=:A1)"),
            {{QStringLiteral("A1"), text}});
        if (q) {
            // The number is taken from the row found, not from the typed text, so the query uses
            // the spelling stored in the table.
            m_kept = q->value(1).toString();
            m_edit->setText(q->value(0).toString());
        } else {
            clear();
        }
        return true;
    }
    if (m_kind == Kind::Warehouse) {
        // A disabled or blank edit passes without a lookup or a message, so the user can leave the
        // field empty.
        if (!m_edit->isEnabled() || text.trimmed().isEmpty())
            return true;
        const std::optional<QSqlRecord> q = db::firstRow(
            m_database(), QStringLiteral("Select WarehouseName, WarehouseNo From WarehouseTable Where WarehouseNo=:A1"),
            {{QStringLiteral("A1"), text.trimmed()}});
        if (q) {
            m_kept = q->value(1).toString();
            m_edit->setText(q->value(0).toString());
            return true;
        }
        // Set before the warning, because the message box and the later change of focus can send
        // the edit another FocusOut, which would run leave() again and warn twice. The edit is
        // emptied before it gets the focus back, and the flag is reset only after that. False
        // tells the caller that the entry was refused.
        m_leaving = true;
        ui::msgWarning(QStringLiteral("仓库资料录入有误，请您重新录入。"), m_dialog);
        clear();
        m_edit->setFocus();
        m_leaving = false;
        return false;
    }
    return true;
}

void LookupEditor::pick()
{
    db::Database *db = &m_database();
    QString picked;
    switch (m_kind) {
    case Kind::Partner: {
        entry::TFrmSelectCustomer d(m_dialog, db);
        d.ShowType = 3;
        if (d.exec() == QDialog::Accepted)
            picked = d.CustomerNo;
        break;
    }
    case Kind::Item: {
        entry::TFrmSelectItem d(m_dialog, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.ItemNo;
        break;
    }
    case Kind::Employee: {
        entry::TFrmSelectUser d(m_dialog, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.UserNo;
        break;
    }
    case Kind::Warehouse: {
        entry::TFrmSelectWarehouse d(m_dialog, db);
        if (d.exec() == QDialog::Accepted)
            picked = d.WarehouseNo;
        break;
    }
    }
    // A cancelled picker leaves the edit and the kept number as they are.
    if (picked.isEmpty())
        return;
    // setText() does not raise textEdited, so the old number must be dropped by hand. Otherwise,
    // with 1001 kept and 1002 picked, the edit would show 1002 while number() still returned 1001,
    // and leave() would return early. The picked number stays visible until leave() replaces it
    // with the name, for the kinds that have one.
    m_kept.clear();
    m_edit->setText(picked);
}

// ---------------------------------------------------------------- TfrmFindSalesForBackoutCase

TfrmFindSalesForBackoutCase::TfrmFindSalesForBackoutCase(QWidget *parent, db::Database *db)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmFindSalesForBackoutCase"));
    setWindowTitle(QStringLiteral("销售出库单明细查询(含退货)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

    auto *g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    // Takes the member pointer by reference and fills it; the object name repeats the member's
    // name.
    auto check = [this](QCheckBox *&c, const char *name, const QString &caption) {
        c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
    };
    auto dbf = [this]() -> db::Database & { return database(); };
    check(chk_DD, "chk_DD", QStringLiteral("单据日期"));
    DateTimePicker1 = businessDayEdit(this, QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = businessDayEdit(this, QStringLiteral("DateTimePicker2"));
    Combobox1 = conditionList(this, QStringLiteral("Combobox1"), kBoxWidth);
    Combobox1->setMinimumWidth(100);
    Combobox1->addItems(periodWords());
    // Connected after the list is filled, so that the selection made by addItems() does not
    // already change the dates.
    connect(Combobox1, &QComboBox::currentTextChanged, this,
            [this](const QString &w) { applyPeriod(w, DateTimePicker1, DateTimePicker2); });
    g->addWidget(chk_DD, 0, 0);
    g->addWidget(datePair(this, DateTimePicker1, DateTimePicker2, Combobox1), 0, 1, 1, 3);

    check(chk_Customer, "chk_Customer", QStringLiteral("往来单位"));
    edt_Customer = conditionText(this, QStringLiteral("edt_Customer"), kBoxWidth);
    customerEditor = new LookupEditor(edt_Customer, LookupEditor::Kind::Partner, dbf, this);
    check(chk_CustomerName, "chk_CustomerName", QStringLiteral("单位名称"));
    edt_CustomerName = conditionText(this, QStringLiteral("edt_CustomerName"), kBoxWidth);
    check(chk_WarehouseNo, "chk_WarehouseNo", QStringLiteral("仓    库"));
    edt_WarehouseNo = conditionText(this, QStringLiteral("edt_WarehouseNo"), kBoxWidth);
    warehouseEditor = new LookupEditor(edt_WarehouseNo, LookupEditor::Kind::Warehouse, dbf, this);
    check(chk_Person, "chk_Person", QStringLiteral("经办人"));
    edt_Person = conditionText(this, QStringLiteral("edt_Person"), kBoxWidth);
    personEditor = new LookupEditor(edt_Person, LookupEditor::Kind::Employee, dbf, this);
    check(chk_ItemNo, "chk_ItemNo", QStringLiteral("商品编号"));
    edt_ItemNo = conditionText(this, QStringLiteral("edt_ItemNo"), kBoxWidth);
    itemEditor = new LookupEditor(edt_ItemNo, LookupEditor::Kind::Item, dbf, this);
    check(chk_ItemName, "chk_ItemName", QStringLiteral("商品名称"));
    edt_ItemName = conditionText(this, QStringLiteral("edt_ItemName"), kBoxWidth);

    const QList<QPair<QCheckBox *, QWidget *>> rows = {{chk_Customer, edt_Customer},       {chk_CustomerName, edt_CustomerName},
                                                       {chk_WarehouseNo, edt_WarehouseNo}, {chk_Person, edt_Person},
                                                       {chk_ItemNo, edt_ItemNo},           {chk_ItemName, edt_ItemName}};
    // Two pairs share a grid row below the dates. For i = 3, 经办人, the row is 1 + 3 / 2 = 2 and the
    // columns are 2 and 3; for i = 4 it is row 3, columns 0 and 1.
    for (int i = 0; i < rows.size(); ++i) {
        g->addWidget(rows[i].first, 1 + i / 2, (i % 2) * 2);
        g->addWidget(rows[i].second, 1 + i / 2, (i % 2) * 2 + 1);
        QWidget *ed = rows[i].second;
        connect(rows[i].first, &QCheckBox::toggled, ed, &QWidget::setEnabled);
    }
    connect(chk_DD, &QCheckBox::toggled, this, [this](bool on) {
        DateTimePicker1->setEnabled(on);
        DateTimePicker2->setEnabled(on);
        Combobox1->setEnabled(on);
    });

    frame(this, g, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmFindSalesForBackoutCase::BitBtn1Click);
}

db::Database &TfrmFindSalesForBackoutCase::database() const { return m_db ? *m_db : appDb(); }

void TfrmFindSalesForBackoutCase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        // The reset runs once for each dialog object; a dialog that is hidden and shown again
        // keeps its entries.
        m_shown = true;
        FormShow();
    }
}

void TfrmFindSalesForBackoutCase::FormShow()
{
    DateTimePicker1->setDate(businessDayOrToday());
    DateTimePicker2->setDate(businessDayOrToday());
    for (LookupEditor *l : {customerEditor, warehouseEditor, personEditor, itemEditor})
        l->clear();
    edt_CustomerName->clear();
    edt_ItemName->clear();
    for (QCheckBox *c : {chk_DD, chk_Customer, chk_CustomerName, chk_WarehouseNo, chk_Person, chk_ItemNo, chk_ItemName})
        c->setChecked(false);
    // Disabled explicitly, because setChecked(false) on a box that is already clear raises no
    // toggled signal, and on the first show the editors would stay enabled beside clear boxes.
    for (QWidget *w : std::initializer_list<QWidget *>{edt_Customer, edt_CustomerName, edt_WarehouseNo, edt_Person,
                                                       edt_ItemNo, edt_ItemName, DateTimePicker1, DateTimePicker2})
        w->setEnabled(false);
    resetPeriod(Combobox1, DateTimePicker1, DateTimePicker2);
    Combobox1->setEnabled(false);
}

void TfrmFindSalesForBackoutCase::BitBtn1Click()
{
    // Stops here when the entries are not accepted: the dialog stays open and SQLCondition keeps
    // its earlier value.
    if (!ui::takeTypedEntries(this))
        return;
    // The terms are placed in both halves of the union, so each column named below must exist in
    // SalesView1 and in SalesBackoutView1 alike.
    db::Sql s;
    if (chk_DD->isChecked()) {
        // Bound one after the other, since the order in which function arguments are evaluated is
        // not fixed. BETWEEN includes both days; a start after the end finds nothing.
        const QString a = s.bind(DateTimePicker1->date().toString(kConditionDateFormat));
        const QString b = s.bind(DateTimePicker2->date().toString(kConditionDateFormat));
        s.text += QStringLiteral(" and AppDate between %1 and %2").arg(a, b);
    }
    if (chk_Customer->isChecked())
        s.text += QStringLiteral(" and CustomerNo = %1").arg(s.bind(edt_Customer->text()));
    if (chk_CustomerName->isChecked())
        s.text += QStringLiteral(" and CustomerName LIKE %1%2")
                      .arg(s.bind(db::dialect::likeContains(edt_CustomerName->text())), db::dialect::likeEscape());
    // Warehouse and employee are compared by number(), because their edits may show names. Partner
    // and item edits hold the number itself, so their text is bound directly.
    if (chk_WarehouseNo->isChecked())
        s.text += QStringLiteral(" and WarehouseNo=%1").arg(s.bind(warehouseEditor->number()));
    if (chk_Person->isChecked())
        s.text += QStringLiteral(" and UserNo =%1").arg(s.bind(personEditor->number()));
    if (chk_ItemNo->isChecked())
        s.text += QStringLiteral(" and ItemNo = %1").arg(s.bind(edt_ItemNo->text()));
    if (chk_ItemName->isChecked())
        s.text += QStringLiteral(" and ItemName LIKE %1%2")
                      .arg(s.bind(db::dialect::likeContains(edt_ItemName->text())), db::dialect::likeEscape());
    // Stored before accept(), as the opener reads it once exec() returns. With no box ticked it is
    // empty, which is still a valid answer.
    SQLCondition = s;
    accept();
}

// ---------------------------------------------------------------- repayment lines

TFrmFindQuickHKDetailCaseBase::TFrmFindQuickHKDetailCaseBase(const QString &view, QWidget *parent, db::Database *db)
    : QDialog(parent), m_view(view), m_db(db)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(6);

    edt_DD1 = businessDayEdit(this, QStringLiteral("edt_DD1"));
    edt_DD2 = businessDayEdit(this, QStringLiteral("edt_DD2"));
    edt_HKNo = conditionText(this, QStringLiteral("edt_HKNo"), kBoxWidth);
    cob_HKAccountName = conditionList(this, QStringLiteral("cob_HKAccountName"), kBoxWidth);
    cob_HKState = conditionList(this, QStringLiteral("cob_HKState"), kBoxWidth);
    DBEditEh2 = conditionText(this, QStringLiteral("DBEditEh2"), kBoxWidth);
    personEditor = new LookupEditor(DBEditEh2, LookupEditor::Kind::Employee,
                                    [this]() -> db::Database & { return database(); }, this);
    edt_HKOtherNo = conditionText(this, QStringLiteral("edt_HKOtherNo"), kBoxWidth);
    edt_HKSummary = conditionText(this, QStringLiteral("edt_HKSummary"), kBoxWidth);

    addRow(chk_DD, "chk_DD", view == QLatin1String("HKDetailView1") ? QStringLiteral("还款日期") : QStringLiteral("单据日期"),
           {edt_DD1, edt_DD2});
    addRow(chk_HKNo, "chk_HKNo", QStringLiteral("还款单号"), {edt_HKNo});
    addRow(chk_HKAccountName, "chk_HKAccountName", QStringLiteral("还款帐户"), {cob_HKAccountName});
    addRow(chk_HKState, "chk_HKState", QStringLiteral("还款类型"), {cob_HKState});
    addRow(chk_HKPerson, "chk_HKPerson", QStringLiteral("还款员工"), {DBEditEh2});
    addRow(chk_HKOtherNo, "chk_HKOtherNo", QStringLiteral("相关单号"), {edt_HKOtherNo});
    addRow(chk_HKSummary, "chk_HKSummary", QStringLiteral("摘    要"), {edt_HKSummary});

    // The frame is complete here, yet the subclass constructors go on adding rows to m_grid: the
    // layout is live, and nextRow() puts them below the seven rows above, the first in row 7.
    frame(this, m_grid, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmFindQuickHKDetailCaseBase::BitBtn1Click);
}

db::Database &TFrmFindQuickHKDetailCaseBase::database() const { return m_db ? *m_db : appDb(); }

void TFrmFindQuickHKDetailCaseBase::addRow(QCheckBox *&chk, const char *name, const QString &caption,
                                           const QList<QWidget *> &editors)
{
    // Two editors are taken to be a from and to pair and are cast to QDateEdit without a check, so
    // a list of two must hold date boxes only. With any other length the first editor alone is
    // placed, so the list must not be empty.
    chk = new QCheckBox(caption, this);
    chk->setObjectName(QLatin1String(name));
    const int r = nextRow(m_grid);
    m_grid->addWidget(chk, r, 0);
    if (editors.size() == 2)
        m_grid->addWidget(datePair(this, static_cast<QDateEdit *>(editors[0]), static_cast<QDateEdit *>(editors[1])), r, 1);
    else
        m_grid->addWidget(editors.value(0), r, 1);
    // Remembers the row for FormShow(), which thereby resets the rows of subclasses too. The
    // lambda below copies the list, as the argument may be gone when the box is toggled.
    m_editors.insert(chk, editors);
    connect(chk, &QCheckBox::toggled, this, [editors](bool on) {
        for (QWidget *w : editors)
            w->setEnabled(on);
    });
}

void TFrmFindQuickHKDetailCaseBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFindQuickHKDetailCaseBase::FormShow()
{
    edt_DD1->setDate(businessDayOrToday());
    edt_DD2->setDate(businessDayOrToday());
    cob_HKAccountName->clear();
    try {
        // A failed read leaves the account list empty, and the dialog remains usable for its other
        // conditions.
        cob_HKAccountName->addItems(lookups::accountNames(database()));
    } catch (const db::DbError &) {
    }
    cob_HKState->clear();
    cob_HKState->addItems({QStringLiteral("现金"), QStringLiteral("报销")});
    for (QLineEdit *e : {edt_HKNo, edt_HKOtherNo, edt_HKSummary})
        e->clear();
    personEditor->clear();
    // The editors are disabled here as well as by the toggled signal, which does not fire for a
    // box that was already clear.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        it.key()->setChecked(false);
        for (QWidget *w : it.value())
            w->setEnabled(false);
    }
}

void TFrmFindQuickHKDetailCaseBase::BitBtn1Click()
{
    if (!ui::takeTypedEntries(this))
        return;
    db::Sql s;
    // A whole statement, unlike the bare terms of the sales dialog, because the opener runs it as
    // it is. The view name is inserted as text and comes from the subclass constructors; values
    // typed by the user are bound.
    s.text = QStringLiteral("Select * From %1 Where 1=1 ").arg(m_view);
    if (chk_DD->isChecked()) {
        const QString a = s.bind(edt_DD1->date().toString(kConditionDateFormat));
        const QString b = s.bind(edt_DD2->date().toString(kConditionDateFormat));
        s.text += QStringLiteral(" And (HKDate Between %1 And %2)").arg(a, b);
    }
    // likeCondition() receives s as well, so that the value can be bound in the statement its term
    // is added to.
    if (chk_HKNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("HKNo"), edt_HKNo->text());
    if (chk_HKAccountName->isChecked())
        s.text += QStringLiteral(" And (HKAccountName = %1)").arg(s.bind(cob_HKAccountName->currentText()));
    if (chk_HKState->isChecked())
        s.text += QStringLiteral(" And (HKState = %1)").arg(s.bind(cob_HKState->currentText()));
    if (chk_HKPerson->isChecked())
        s.text += QStringLiteral(" And (HKPerson = %1)").arg(s.bind(personEditor->number()));
    if (chk_HKOtherNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("HKOtherNo"), edt_HKOtherNo->text());
    if (chk_HKSummary->isChecked())
        s.text += likeCondition(s, QStringLiteral("HKSummary"), edt_HKSummary->text());
    // The subclass terms must come before the sort order, since a condition after Order by would
    // not be valid SQL.
    appendOwnTerms(s);
    s.text += QStringLiteral(" Order by HKNo,Itm");
    SQL = s;
    accept();
}

TFrmFindQuickHKDetailCase1::TFrmFindQuickHKDetailCase1(QWidget *parent, db::Database *db)
    : TFrmFindQuickHKDetailCaseBase(QStringLiteral("HKDetailView1"), parent, db)
{
    setObjectName(QStringLiteral("FrmFindQuickHKDetailCase1"));
    setWindowTitle(QStringLiteral("查询设置"));
    edt_JZDD1 = businessDayEdit(this, QStringLiteral("edt_JZDD1"));
    edt_JZDD2 = businessDayEdit(this, QStringLiteral("edt_JZDD2"));
    edt_JZNo = conditionText(this, QStringLiteral("edt_JZNo"), kBoxWidth);
    addRow(chk_JZDD, "chk_JZDD", QStringLiteral("借支日期"), {edt_JZDD1, edt_JZDD2});
    addRow(chk_JZNo, "chk_JZNo", QStringLiteral("借支单号"), {edt_JZNo});
}

void TFrmFindQuickHKDetailCase1::FormShow()
{
    // The base unticks and disables these two rows along with its own, as addRow() registered
    // them; only their values remain to be set here.
    TFrmFindQuickHKDetailCaseBase::FormShow();
    edt_JZDD1->setDate(businessDayOrToday());
    edt_JZDD2->setDate(businessDayOrToday());
    edt_JZNo->clear();
}

void TFrmFindQuickHKDetailCase1::appendOwnTerms(db::Sql &s) const
{
    // JZDate is asked of HKDetailView1, the view this class gives its base; the other dialog has
    // no such row.
    if (chk_JZDD->isChecked()) {
        const QString a = s.bind(edt_JZDD1->date().toString(kConditionDateFormat));
        const QString b = s.bind(edt_JZDD2->date().toString(kConditionDateFormat));
        s.text += QStringLiteral(" And (JZDate Between %1 And %2)").arg(a, b);
    }
    if (chk_JZNo->isChecked())
        s.text += likeCondition(s, QStringLiteral("JKNo"), edt_JZNo->text());
}

TFrmFindQuickHKDetailCase2::TFrmFindQuickHKDetailCase2(QWidget *parent, db::Database *db)
    : TFrmFindQuickHKDetailCaseBase(QStringLiteral("HKDetailView2"), parent, db)
{
    setObjectName(QStringLiteral("FrmFindQuickHKDetailCase2"));
    setWindowTitle(QStringLiteral("查询条件"));
    cob_MoneyType = conditionList(this, QStringLiteral("cob_MoneyType"), kBoxWidth);
    edt_HKInvoiceNo = conditionText(this, QStringLiteral("edt_HKInvoiceNo"), kBoxWidth);
    addRow(chk_MoneyType, "chk_MoneyType", QStringLiteral("费用类型"), {cob_MoneyType});
    addRow(chk_HKInvoiceNo, "chk_HKInvoiceNo", QStringLiteral("发票号码"), {edt_HKInvoiceNo});
}

void TFrmFindQuickHKDetailCase2::FormShow()
{
    // Has to run first: it disables the editors of all registered rows, and called later it would
    // undo the setEnabled(true) calls at the end. Text typed beside a clear box is still ignored
    // by appendOwnTerms().
    TFrmFindQuickHKDetailCaseBase::FormShow();
    cob_MoneyType->clear();
    try {
        // The types are listed in SEQ order; if the read fails the list stays empty.
        cob_MoneyType->addItems(
            db::column(database(), QStringLiteral("Select OtherPaymentType From OtherPaymentTypeTable Order by SEQ")));
    } catch (const db::DbError &) {
    }
    edt_HKInvoiceNo->clear();
    // These two stay open for typing until their box is ticked and cleared.
    cob_MoneyType->setEnabled(true);
    edt_HKInvoiceNo->setEnabled(true);
}

void TFrmFindQuickHKDetailCase2::appendOwnTerms(db::Sql &s) const
{
    // The type goes through likeCondition(), while the account and the repayment type in the base
    // are compared for equality.
    if (chk_MoneyType->isChecked())
        s.text += likeCondition(s, QStringLiteral("MoneyType"), cob_MoneyType->currentText());
    if (chk_HKInvoiceNo->isChecked()) {
        // Invoice numbers that end with the typed text.
        QString pattern = db::dialect::likeContains(edt_HKInvoiceNo->text());
        // Drops the closing wildcard of the pattern and keeps the leading one. Typing 0012 turns
        // %0012% into %0012, which matches A0012 but not 00123. This relies on likeContains()
        // ending its pattern with a wildcard of one character.
        pattern.chop(1);
        s.text += QStringLiteral(" And (HKInvoiceNo LIKE %1%2)").arg(s.bind(pattern), db::dialect::likeEscape());
    }
}

}  // namespace kelvo::query

#include "moc_linedialogs.cpp"
