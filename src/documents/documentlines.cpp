/*
 * Runs the line grid of a document form: it lays out columns by role, checks typed cells, fills
 * and reprices lines, and offers the row, picker, scan, import, export and price history commands.
 * The constructor hangs checks, a cell lock and a unit list on the grid, so typing comes back here
 * for an answer, and leaving a cell recalculates the line and emits totalsChanged. Menu items and
 * grid keys lead to the same commands, except that the picker key may open a modeless picker.
 * m_entry, set through setEntry, gates the commands that change lines, and m_entrySerial ties an
 * open picker to its own entry.
 */
#include "documents/documentlines.h"
#include "platform/commandguard.h"

#include "db/sql.h"
#include "core/appcontext.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "entry/frmpricehostory.h"
#include "entry/frmscanbarcode.h"
#include "entry/frmselectitem2.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/datagrid.h"
#include "platform/formopener.h"
#include "platform/frmwait.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSqlRecord>
#include <QStatusBar>
#include <algorithm>
#include <optional>

namespace kelvo::documents {

using ui::LineColumn;
using ui::LineColumnType;
using ui::LineGrid;

namespace {

using R = LineRole;

// The default file asker. The dialogs return an empty string when the user cancels, which
// importLines and exportLines take as a quiet stop.
QString askFile(QWidget *parent, bool save)
{
    if (save)
        return QFileDialog::getSaveFileName(parent, QString(), QString(),
                                            QStringLiteral("CSV 文件(带逗号分隔的文本文件) (*.csv)"));
    return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                        QStringLiteral("CSV文件(带逗号分隔的文本文件) (*.csv)"));
}

// One asker serves the whole process: the static is shared by all DocumentLines objects, and the
// reference returned lets setFileAsker replace it.
DocumentLines::FileAsker &fileAsker()
{
    static DocumentLines::FileAsker a = askFile;
    return a;
}

// The shared columns of a grid's layout by role.
LineRoles sharedRoles(const DocumentLinesConfig &c)
{
    // The amount-only flag is tested first, so it wins if both layout flags are set.
    return c.amountOnlyLayout ? amountLineRoles() : c.stockLayout ? stockLineRoles() : goodsLineRoles();
}
// The roles among `roles` the grid has, as columns.
QList<int> columnsOf(const LineRoles &r, std::initializer_list<LineRole> roles)
{
    // The result follows the order of the roles passed in, not the order of the columns on the
    // grid; lastPricedColumn depends on this.
    QList<int> out;
    for (LineRole role : roles)
        if (r.has(role))
            out << r.column(role);
    return out;
}
// The columns that take a plain number (the quantity has its own check;
// without a quantity the amount is typed).
QList<int> numberColumns(const LineRoles &r)
{
    if (!r.has(R::Quantity))
        return {r.column(R::Amount)};
    return columnsOf(r, {R::UnitPrice, R::Discount, R::TaxRate});
}
// The last column whose leaving recalculates the line.
int lastPricedColumn(const LineRoles &r)
{
    // Amount is listed first so that it is the answer only when no other role is there. With all
    // four roles the result is the tax rate column, although Amount stands further right on the
    // grid.
    return columnsOf(r, {R::Amount, R::UnitPrice, R::Discount, R::TaxRate}).last();
}
// The columns ShowInPrice keeps hidden and leaves out of an export.
QList<int> priceColumns(const LineRoles &r) { return columnsOf(r, {R::UnitPrice, R::Tax, R::Amount}); }

// A number as the status line shows it: no trailing zeros.

// The host a picker left open writes through: it reaches the grid only
// during the entry it was opened in, so a picker still open after 保存 or
// 取消 writes nothing (neither into a document begun later).
class EntryGate : public entry::LineEntryHost {
public:
    // Keeps a reference to the host, which must outlive the gate. The condition is asked again on
    // each gated call, so the gate closes by itself when the entry ends.
    EntryGate(std::function<bool()> open, entry::LineEntryHost &host) : m_open(std::move(open)), m_host(host) {}
    // Gives nullptr once the entry is over, so whoever writes through the gate has to test the
    // grid first. The partner, warehouse, date, discount and tax below are only read and stay
    // available.
    ui::LineGrid *lineGrid(int kind) override { return m_open() ? m_host.lineGrid(kind) : nullptr; }
    QString partnerNo() const override { return m_host.partnerNo(); }
    QString warehouseNo(int kind) const override { return m_host.warehouseNo(kind); }
    QDate documentDate() const override { return m_host.documentDate(); }
    double defaultDiscount() const override { return m_host.defaultDiscount(); }
    double partnerTax() const override { return m_host.partnerTax(); }
    void linesChanged(int kind) override
    {
        if (m_open())
            m_host.linesChanged(kind);
    }

private:
    std::function<bool()> m_open;
    entry::LineEntryHost &m_host;
};

}  // namespace

// An empty asker brings the file dialogs back, so fileAsker() is not left holding a function that
// cannot be called.
void DocumentLines::setFileAsker(FileAsker asker) { fileAsker() = asker ? std::move(asker) : FileAsker(askFile); }

QString DocumentLines::defaultHint()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位或按F2键可调出商品明细选择窗口、Ctrl+D "
                          "删除明细、Ctrl+I 新增明细】");
}

// The order of the body matters: roles first, as columns are found through them, then the columns,
// then the popup, whose captions come from the column titles, and setEntry last, because it looks
// up popup actions by name. Without a database argument the application's own is used.
DocumentLines::DocumentLines(const DocumentDescription &kind, DocumentLinesConfig config, entry::LineEntryHost &host,
                             ui::LineGrid *grid, QStatusBar *tipBar, db::Database *db, QObject *parent)
    : QObject(parent), m_kind(kind), m_config(std::move(config)), m_host(host), m_grid(grid), m_tip(tipBar),
      m_db(db ? db : &appDb()), m_gridAlive(grid)
{
    m_roles = sharedRoles(m_config);
    if (m_config.quantityTitle.isEmpty())
        m_config.quantityTitle = QStringLiteral("数量");
    if (m_tip) {
        // A status bar that already has a TipLabel keeps it, so several line objects on one bar
        // write to the same label instead of adding one each.
        m_tipLabel = m_tip->findChild<QLabel *>(QStringLiteral("TipLabel"));
        if (!m_tipLabel) {
            m_tipLabel = new QLabel(m_tip);
            m_tipLabel->setObjectName(QStringLiteral("TipLabel"));
            m_tip->addWidget(m_tipLabel, 1);
        }
    }
    buildColumns();
    buildPopup();
    setTip(m_config.fixedHint.isEmpty() ? defaultHint() : m_config.fixedHint);

    m_grid->setCellLock([this](int row, int col) { return mayEdit(row, col); });
    // A lookup that fails says why and leaves the cell as it was.
    auto guarded = [this](auto check) {
        // Wraps a check that reads the database. The exception has to stop here, since it would
        // otherwise pass through the grid into Qt's event handling, which does not support
        // exceptions. The column argument is dropped because each wrapped check belongs to one
        // column.
        return [this, check](int row, int, const QString &typed, const QString &before) {
            try {
                return check(row, typed, before);
            } catch (const db::DbError &e) {
                ui::msgFailure(e, parentWidget());
                return LineGrid::EditResult::Revert;
            }
        };
    };
    m_grid->setCellCheck(m_roles.column(R::Item), guarded([this](int row, const QString &typed, const QString &) {
                             return itemEntry(row, typed);
                         }));
    if (m_roles.has(R::Quantity))
        m_grid->setCellCheck(m_roles.column(R::Quantity),
                             guarded([this](int row, const QString &typed, const QString &before) {
                                 return quantityEntry(row, typed, before);
                             }));
    m_grid->setCellCheck(m_roles.column(R::Unit), guarded([this](int row, const QString &typed, const QString &before) {
                             return unitChange(row, typed, before);
                         }));
    // numberEntry does no lookup of its own, so these checks go in without the database wrapper.
    for (int c : numberColumns(m_roles))
        m_grid->setCellCheck(c, [this](int row, int col, const QString &typed, const QString &) {
            return numberEntry(row, col, typed);
        });
    m_grid->setChoiceList(m_roles.column(R::Unit), [this](int row) {
        try {
            return unitsOf(row);
        } catch (const db::DbError &) {
            return QStringList();  // no list to choose from
        }
    });
    connect(m_grid, &LineGrid::cellLeft, this, &DocumentLines::cellLeft);
    connect(m_grid, &LineGrid::cellSelected, this, &DocumentLines::showReminder);
    connect(m_grid, &LineGrid::cellDoubleClicked, this, [this](int row, int col) {
        // Columns that open another document are tried first and work outside entry too; on such a
        // column a double click does not reach the picker below.
        if (const auto open = m_config.openColumns.constFind(col); open != m_config.openColumns.cend()) {
            openDocument(*open, m_grid->text(row, col).trimmed());
            return;
        }
        // The item's number and its fields (seven after it).
        const int item = m_roles.column(R::Item);
        if (m_entry && col >= item && col <= item + 7)
            selectItems();
    });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped through
    // the viewport and not through the grid itself.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_popup->popup(m_grid->viewport()->mapToGlobal(pos)); });
    m_grid->installEventFilter(this);
    const Qt::KeyboardModifiers rowKeys = m_config.rowKeyModifiers;
    // These five keys are also matched in eventFilter and shown in buildPopup; a key changed in
    // one place has to change in all three.
    ui::declareCommandKeys(m_grid, {QKeySequence(rowKeys | Qt::Key_A), QKeySequence(rowKeys | Qt::Key_I),
                                    QKeySequence(rowKeys | Qt::Key_D), m_config.pickerKey, QKeySequence(Qt::Key_F3)});
    setEntry(false);
}

// The grid belongs to someone else and may be destroyed first, so m_gridAlive is tested before the
// grid is touched.
DocumentLines::~DocumentLines()
{
    delete m_modeless.data();  // it writes through m_gate
    if (!m_gridAlive)
        return;
    // The filter, lock, checks and unit list all call back into this object, so a grid that lives
    // on must lose them here or it would call a destroyed object.
    m_grid->removeEventFilter(this);
    m_grid->setCellLock({});
    // Covers the roles the constructor can give a check to; a role that gains a check there has to
    // be added here as well.
    for (int c : columnsOf(m_roles, {R::Item, R::Quantity, R::Unit, R::UnitPrice, R::Discount, R::TaxRate, R::Amount}))
        m_grid->setCellCheck(c, {});
    m_grid->setChoiceList(m_roles.column(R::Unit), {});
}

// Messages and dialogs hang on the top-level window around the grid, not on the grid itself.
QWidget *DocumentLines::parentWidget() const { return m_grid ? m_grid->window() : nullptr; }

// Defines the columns in their fixed order. Entry i of the list becomes grid column i + 1, since
// column 0 lies before them; the roles have to agree with these positions.
void DocumentLines::buildColumns()
{
    const LoginState &l = login();
    const auto T = LineColumnType::Text;
    const auto N = LineColumnType::Number;
    QList<LineColumn> cols = {
        {QStringLiteral("ItemNo"), QString(), LineColumnType::Item, 0, true, 100},
        {QStringLiteral("ItemName"), QString(), T, 0, false, 120},
        {QStringLiteral("ItemSpec"), QString(), T, 0, false, 80},
        {QStringLiteral("ItemColor"), QString(), T, 0, false, 60},
        {QStringLiteral("ItemLogo"), QString(), T, 0, false, 60},
        {QStringLiteral("ItemMaterial"), QString(), T, 0, false, 60},
        {QStringLiteral("ItemDefine1"), QString(), T, 0, false, 60},
        {QStringLiteral("ItemDefine2"), QString(), T, 0, false, 60},
        {QStringLiteral("ItemUnit"), QString(), LineColumnType::Choice, 0, true, 50},
        {QStringLiteral("ItemQuantity"), QString(), N, l.QuantityDecimals, true, 70},
        {QStringLiteral("ItemUnitPrice"), QString(), N, l.UnitPriceDecimals, true, 70},
        {QStringLiteral("Discount"), QString(), N, 2, true, 50},
        {QStringLiteral("Rate"), QString(), N, 2, true, 50},
        {QStringLiteral("TaxPrice"), QString(), N, l.PriceDecimals, false, 70},
        {QStringLiteral("ItemPrice"), QString(), N, l.PriceDecimals, false, 80},
    };
    // The amount closes the shared columns (after the unit, the unit price
    // or the tax).
    const int last = m_roles.column(R::Amount);
    // Cuts the full list down to the layout and puts ItemPrice at the end. With the amount at
    // column 15, the first 14 entries stay and nothing is lost; with it at column 10, ItemNo to
    // ItemUnit stay and ItemPrice follows as the tenth.
    cols = cols.mid(0, last - 1) << cols.last();
    // entryColumns has the last word for the shared columns: the editable flags written in the
    // list above are overwritten here.
    for (int c = 1; c <= last; ++c)
        cols[c - 1].editable = m_config.entryColumns.contains(c);
    for (int i = 0; i < m_config.extraColumns.size(); ++i) {
        LineColumn x = m_config.extraColumns.at(i);
        const int c = last + 1 + i;
        // An extra column is editable if either its own definition or entryColumns says so, unlike
        // the shared columns.
        x.editable = x.editable || m_config.entryColumns.contains(c);
        cols << x;
    }
    m_grid->setColumns(cols);
    m_grid->setColumnWidth(0, 30);
    setHeaders();
}

// Runs twice during construction: from buildColumns, when there is no hide menu yet and hideItem
// returns null, and again from buildPopup to give the hide items their captions.
void DocumentLines::setHeaders()
{
    const LoginState &l = login();
    QStringList titles = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"),
                          QStringLiteral("商品色泽"), QStringLiteral("商品品牌"), QStringLiteral("商品材质"),
                          l.ItemDefine1Caption,       l.ItemDefine2Caption,       QStringLiteral("单位"),
                          m_config.quantityTitle,     QStringLiteral("单价"),     QStringLiteral("折扣%"),
                          QStringLiteral("税率%"),    QStringLiteral("税额"),     m_config.amountTitle};
    const int last = m_roles.column(R::Amount);
    // The same cut as in buildColumns. The titles and the column list have to keep the same order
    // and length, or headings would stand over the wrong columns.
    titles = titles.mid(0, last - 1) << m_config.amountTitle;
    for (int c = 1; c <= last; ++c)
        m_grid->setColumnTitle(c, titles.at(c - 1));
    for (int i = 0; i < m_config.extraColumns.size(); ++i)
        m_grid->setColumnTitle(last + 1 + i, m_config.extraColumns.at(i).title);
    // The display formats follow the login's decimals.
    for (const auto &[role, decimals] : {std::pair{R::Quantity, l.QuantityDecimals},
                                         {R::UnitPrice, l.UnitPriceDecimals},
                                         {R::Discount, 2},
                                         {R::TaxRate, 2},
                                         {R::Tax, l.PriceDecimals},
                                         {R::Amount, l.PriceDecimals}})
        if (m_roles.has(role))
            m_grid->setColumnDecimals(m_roles.column(role), decimals);
    // Hide items carry the column titles.
    for (const auto &item : m_config.hideItems)
        if (QAction *a = hideItem(item.first)) {
            // A configured caption wins. Otherwise the two user-defined fields get general names,
            // discount and tax rate lose the % of their headings, and other columns take the title
            // set on the grid above, so the titles have to be set before this loop.
            QString caption = m_config.hideCaptions.value(item.first);
            if (caption.isEmpty()) {
                // The user-defined item fields are the item's sixth and seventh after its number.
                const int col = item.first, itemCol = m_roles.column(R::Item);
                if (col == itemCol + 6)
                    caption = QStringLiteral("商品自定义一");
                else if (col == itemCol + 7)
                    caption = QStringLiteral("商品自定义二");
                else if (col == m_roles.column(R::Discount))
                    caption = QStringLiteral("折扣");
                else if (col == m_roles.column(R::TaxRate))
                    caption = QStringLiteral("税率");
                else
                    caption = m_grid->column(col).title;
            }
            a->setText(QStringLiteral("隐藏【") + caption + QStringLiteral("】"));
        }
}

// The menu is a child of the grid and goes away with it. Its items are found later by object name,
// so the names are part of how setEntry and importLines work.
void DocumentLines::buildPopup()
{
    m_popup = new QMenu(m_grid);
    m_popup->setObjectName(m_config.popupName);
    m_hideMenu = m_popup->addMenu(QStringLiteral("表格设置"));
    m_hideMenu->setObjectName(QStringLiteral("N9"));
    for (const auto &item : m_config.hideItems) {
        const int col = item.first;
        auto *a = m_hideMenu->addAction(QString());
        a->setObjectName(m_config.hideItemPrefix + QString::number(col));
        a->setCheckable(true);
        a->setData(col);
        // hideColumn reads this Tag: only 1 lets the column be edited again after it was hidden
        // and shown during entry.
        a->setProperty("Tag", item.second ? 1 : 0);
        // triggered is emitted for a user's choice and not by setChecked, so the places that only
        // set the tick do not call hideColumn again.
        connect(a, &QAction::triggered, this, [this, col](bool checked) { hideColumn(col, checked); });
    }
    m_popup->addSeparator();
    auto add = [this](const char *name, const QString &caption, const QKeySequence &key, void (DocumentLines::*slot)()) {
        auto *a = m_popup->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutVisibleInContextMenu(true);
            // The grid's key filter runs the command; the item only shows the key.
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const Qt::KeyboardModifiers rowKeys = m_config.rowKeyModifiers;
    add("AddRowAction", QStringLiteral("新增一行"), QKeySequence(rowKeys | Qt::Key_A), &DocumentLines::addRow);
    add("InsertRowAction", QStringLiteral("插入一行"), QKeySequence(rowKeys | Qt::Key_I), &DocumentLines::insertRow);
    add("DeleteRowAction", QStringLiteral("删除一行"), QKeySequence(rowKeys | Qt::Key_D), &DocumentLines::deleteRow);
    m_popup->addSeparator();
    // The menu item opens the modal picker in every configuration, while the same key goes through
    // selectItemsByKey and may open the modeless one.
    add("SelectItemAction", QStringLiteral("选择明细"), m_config.pickerKey, &DocumentLines::selectItems);
    QAction *scan = add("ScanBarCodeAction", QStringLiteral("扫描条码"), QKeySequence(Qt::Key_F3),
                        &DocumentLines::scanBarCode);
    // Hiding the item does not stop F3, which comes through eventFilter, so scanBarCode tests
    // scanKind again.
    scan->setVisible(!m_kind.scanKind.isEmpty());
    m_popup->addSeparator();
    add("ImportAction", QStringLiteral("导入明细"), QKeySequence(), &DocumentLines::importLines);
    add("ExportAction", QStringLiteral("导出明细"), QKeySequence(), &DocumentLines::exportLines);
    m_popup->addSeparator();
    add("PriceHistoryAction", QStringLiteral("历史价格"), QKeySequence(), &DocumentLines::showPriceHistory);
    // The hide items were added with empty text, so the headers are set once more now that the
    // items exist.
    setHeaders();
}

// Searches the popup first and then the hide submenu. An unknown name gives nullptr, and setEntry
// uses the result without a test, so the names listed there have to match those in buildPopup.
QAction *DocumentLines::action(const QString &objectName) const
{
    for (QAction *a : m_popup->actions())
        if (a->objectName() == objectName)
            return a;
    for (QAction *a : m_hideMenu->actions())
        if (a->objectName() == objectName)
            return a;
    // The name N9 sits on the submenu object and not on the action that opens it, so the searches
    // above do not find it.
    if (objectName == QLatin1String("N9"))
        return m_hideMenu->menuAction();
    return nullptr;
}

// Gives nullptr both before the menu is built and for a column that has no hide item; callers rely
// on this to skip such columns.
QAction *DocumentLines::hideItem(int col) const
{
    return m_hideMenu ? action(m_config.hideItemPrefix + QString::number(col)) : nullptr;
}

// ---------------------------------------------------------------- state

void DocumentLines::setEntry(bool entry)
{
    // The serial moves only on the step from outside entry into it. A repeated setEntry(true)
    // leaves it alone, so a modeless picker opened in this entry can still write.
    if (entry && !m_entry)
        ++m_entrySerial;
    m_entry = entry;  // leaving entry drops an open cell edit (setEditMode)
    // Columns that hideColumn had shown again as read-only lose that mark whenever the entry state
    // is set.
    m_shownReadOnly.clear();
    m_grid->setEditMode(entry);
    for (int c = 1; c < m_grid->columnCount(); ++c)
        m_grid->setColumnEditable(c, entry);
    // Export, price history and the hide items are left out of this list and stay usable outside
    // entry.
    for (const char *name : {"AddRowAction", "InsertRowAction", "DeleteRowAction", "SelectItemAction",
                             "ScanBarCodeAction", "ImportAction"})
        action(QLatin1String(name))->setEnabled(entry);
}

bool DocumentLines::inEntry() const { return m_entry; }

void DocumentLines::syncHideItems()
{
    // Has to come before the loop, because the ticks are read from which columns are shown. A tick
    // means the column is hidden.
    m_grid->hideZeroWidthColumns();
    for (const auto &item : m_config.hideItems)
        if (QAction *a = hideItem(item.first))
            a->setChecked(!m_grid->isColumnShown(item.first));
}

void DocumentLines::applyShowInPrice()
{
    // Despite its name, a set ShowInPrice flag hides the price columns, provided the configuration
    // asks for it.
    if (!login().ShowInPrice || !m_config.showInPriceHidesPrices)
        return;
    for (int c : priceColumns(m_roles)) {
        m_grid->setColumnShown(c, false);
        m_grid->setColumnWidth(c, 0);
        if (QAction *a = hideItem(c))
            a->setChecked(true);
    }
}

// Hides or shows one column from its menu item and decides whether a column shown again may be
// edited. A column without a hide item is ignored.
void DocumentLines::hideColumn(int col, bool hide)
{
    QAction *a = hideItem(col);
    if (!a)
        return;
    const bool keptHidden =
        login().ShowInPrice && m_config.showInPriceHidesPrices && priceColumns(m_roles).contains(col);
    if (keptHidden) {
        // Qt has already flipped the tick by the time triggered arrives, so it is put back to show
        // that the price column is still hidden.
        a->setChecked(true);
        return;
    }
    a->setChecked(hide);
    m_grid->hideColumnByUser(col, hide, m_kind.formName,
                             m_config.widthKeyPrefix.isEmpty() ? QStringLiteral("Col") : m_config.widthKeyPrefix);
    if (!hide) {
        // Shown again: editable during entry only when its item carries Tag 1.
        const bool tag1 = a->property("Tag").toInt() == 1;
        // mayEdit refuses the columns in this set, which keeps the column locked until it is shown
        // again with other conditions or setEntry clears the set.
        if (m_entry && !tag1)
            m_shownReadOnly.insert(col);
        else
            m_shownReadOnly.remove(col);
        // Outside entry this comes out false whatever the Tag is.
        m_grid->setColumnEditable(col, m_entry && tag1);
    }
}

// Each test can only refuse; a cell is editable when none of them objects. The configured cellLock
// comes last and is asked only when the built-in locks have let the cell through.
bool DocumentLines::mayEdit(int row, int col) const
{
    if (m_shownReadOnly.contains(col))
        return false;
    if (isStatementLinked(row) && m_config.statementLockedColumns.contains(col))
        return false;
    if (isSourceLinked(row) && m_config.sourceLockedColumns.contains(col))
        return false;
    if (m_config.cellLock && !m_config.cellLock(*m_grid, row, col))
        return false;
    return true;
}

// A line counts as linked when its link column holds some text other than blanks. A
// sourceLinkColumn of 0 or less means the document has no such link, and then no line is linked.
bool DocumentLines::isSourceLinked(int row) const
{
    return m_config.sourceLinkColumn > 0 && !m_grid->text(row, m_config.sourceLinkColumn).trimmed().isEmpty();
}

// Works like isSourceLinked with the statement's column. Besides locking cells in mayEdit, it
// makes deleteRow refuse the line.
bool DocumentLines::isStatementLinked(int row) const
{
    return m_config.statementLinkColumn > 0 && !m_grid->text(row, m_config.statementLinkColumn).trimmed().isEmpty();
}

// Compares trimmed and without regard to case, so " a01" counts as the same item as "A01". An
// empty number matches nothing, which keeps blank lines from being reported as duplicates.
bool DocumentLines::itemInOtherRow(const QString &itemNo, int row) const
{
    const QString no = itemNo.trimmed();
    if (no.isEmpty())
        return false;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (r != row && m_grid->text(r, m_roles.column(R::Item)).trimmed().compare(no, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---------------------------------------------------------------- amounts

void DocumentLines::recalcRow(int row)
{
    // Rows out of range and lines without an item are skipped and keep their figures, so recalcAll
    // and importLines can run over every row without testing first.
    if (row < 0 || row >= m_grid->rowCount() || m_grid->text(row, m_roles.column(R::Item)).trimmed().isEmpty())
        return;
    entry::recalcLine(m_host, kindNo(), row);
}

void DocumentLines::recalcAll()
{
    // Does not announce anything; a caller that shows totals has to refresh them itself.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        recalcRow(r);
}

// Adds up quantity, amount and tax and finds out whether the item lines share one unit. Quantity,
// amount and tax are summed from every row, with an empty cell as 0; only the unit comparison asks
// for an item on the line.
DocumentTotals DocumentLines::totals() const
{
    const LoginState &l = login();
    DocumentTotals t;
    const int quantity = m_roles.column(R::Quantity), amount = m_roles.column(R::Amount), tax = m_roles.column(R::Tax);
    const int item = m_roles.has(R::Item) ? m_roles.column(R::Item) : -1;
    const int unitColumn = m_roles.has(R::Unit) ? m_roles.column(R::Unit) : -1;
    // Holds the unit of the first item line, and a later different one turns oneUnit off. It is
    // optional because a blank unit counts as a unit too: a blank followed by 个 gives mixed units,
    // which an empty string as the start value would miss.
    std::optional<QString> unit;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (quantity > 0)
            t.quantity += m_grid->number(r, quantity).value_or(0);
        if (quantity > 0 && item > 0 && unitColumn > 0 && !m_grid->text(r, item).trimmed().isEmpty()) {
            const QString u = m_grid->text(r, unitColumn).trimmed();
            if (!unit)
                unit = u;
            else if (*unit != u)
                t.oneUnit = false;
        }
        t.amount += m_grid->number(r, amount).value_or(0);
        if (tax > 0)
            t.tax += m_grid->number(r, tax).value_or(0);
    }
    // Rounds once, after adding. With two decimals, three amounts of 0.004 give 0.012 and so 0.01,
    // where rounding each one first would give 0.
    t.quantity = RoundTo(t.quantity, l.QuantityDecimals);
    t.amount = RoundTo(t.amount, l.TotalPriceDecimals);
    t.tax = RoundTo(t.tax, l.TotalPriceDecimals);
    return t;
}

void DocumentLines::cellLeft(int row, int col, int newRow, int)
{
    // Leaving a cell outside entry, or on a line without an item, changes no amounts.
    if (!m_entry || row < 0 || row >= m_grid->rowCount() ||
        m_grid->text(row, m_roles.column(R::Item)).trimmed().isEmpty())
        return;
    // Recalculates when the cell left lies from the unit to the last priced column, or when the
    // cursor moves to another line, whichever column it left. In the full layout that range is
    // columns 9 to 13. Columns in totalsOnLeave announce new totals without recalculating the
    // line.
    if ((col >= m_roles.column(R::Unit) && col <= lastPricedColumn(m_roles)) || newRow != row) {
        recalcRow(row);
        emit totalsChanged();
    } else if (m_config.totalsOnLeave.contains(col)) {
        emit totalsChanged();
    }
}

// ---------------------------------------------------------------- entry

QString DocumentLines::badNumberText(int row, int col, const QString &typed) const
{
    // Tells a number that is too large from text that is not a usable number, so that the user
    // sees the limit only when it was passed. Rows count from 0 here and from 1 in the message.
    if (readTypedNumber(typed) == TypedNumber::BeyondLimit)
        return QStringLiteral("第【%1】项商品的%2录入有误：请输入-%3至%3之间的数字！")
            .arg(row + 1)
            .arg(m_grid->column(col).title, Money::limitText());
    return QStringLiteral("第【%1】项商品的%2录入有误：请输入正确的数字（逗号只可作千位分隔符，数字不可超出可记录的范围）！")
        .arg(row + 1)
        .arg(m_grid->column(col).title);
}

LineGrid::EditResult DocumentLines::numberEntry(int row, int col, const QString &typed)
{
    // Checks a price, discount, tax rate or typed amount. A refused value is reported and the cell
    // goes back to what it held; amounts are not worked out here but when the cell is left.
    const auto value = parseTypedNumber(typed);
    if (!value) {
        ui::msgWarning(badNumberText(row, col, typed), parentWidget());
        return LineGrid::EditResult::Revert;
    }
    // A discount or a tax rate lies in 0 to 100 per cent.
    const bool discount = m_roles.has(R::Discount) && col == m_roles.column(R::Discount);
    const bool rate = m_roles.has(R::TaxRate) && col == m_roles.column(R::TaxRate);
    // Both ends belong to the range: 100 passes and 100.5 is refused. The other columns checked
    // here have no sign test.
    if ((discount || rate) && (*value < 0 || *value > 100)) {
        ui::msgWarning(discount ? discountRangeText(row + 1) : taxRateRangeText(row + 1), parentWidget());
        return LineGrid::EditResult::Revert;
    }
    return LineGrid::EditResult::Accept;
}

// Turns typed text into one item and fills the line from it. The text may match several items,
// which are narrowed down step by step; the line is filled only after the item is settled, the
// duplicate test is passed and the record is read.
LineGrid::EditResult DocumentLines::itemEntry(int row, const QString &typed)
{
    auto &db = *m_db;
    const QString t = typed.trimmed();
    if (t.isEmpty()) {
        // The item taken off the line: the line is empty again.
        m_grid->clearRow(row);
        emit totalsChanged();
        return LineGrid::EditResult::Accept;
    }
    const LoginState &l = login();
    QStringList found = lookups::typedItemNos(db, t, l.ItemSearch);
    // If 100 finds both item 100 and an item whose bar code is 100, item 100 is taken without
    // asking. This comparison respects case, unlike the one in itemInOtherRow.
    if (found.size() > 1) {
        // A code that is one item's number and another's bar code is the
        // number; then a single bar code; only then the match list.
        const auto exact = std::find_if(found.cbegin(), found.cend(),
                                        [&t](const QString &no) { return no.trimmed() == t; });
        if (exact != found.cend()) {
            found = QStringList{*exact};
        } else {
            // Asked only when no found number equals the text. Two or more items with the bar code
            // leave the list of matches as it was, so the user chooses among all of them.
            const QStringList byCode =
                db::column(db,
                           QStringLiteral("Select ItemNo From ItemTable where (EnabledFlag = '正常') and "
                                          "(ItemBarCode = :A1 or ItemBarCode1 = :A1) Order by ItemNo"),
                           {{QStringLiteral("A1"), t}});
            if (byCode.size() == 1)
                found = byCode;
        }
    }
    QString itemNo;
    if (found.isEmpty()) {
        ui::msgWarning(m_config.itemNotFoundMessage, parentWidget());
        // The configuration decides between emptying the cell and refusing the entry; the second
        // not-found case below answers in the same way.
        return m_config.itemNotFoundEmpties ? LineGrid::EditResult::Clear : LineGrid::EditResult::Refuse;
    }
    if (found.size() > 1) {
        entry::TFrmSelectItem_4 dlg(parentWidget());
        dlg.setSourceRows(db, lookups::typedItems(db, t, l.ItemSearch));
        // Closing the list without a choice empties the cell, since the typed text still does not
        // name one item.
        if (dlg.exec() != QDialog::Accepted || dlg.CurrentRow < 0)
            return LineGrid::EditResult::Clear;
        itemNo = dlg.value(QStringLiteral("ItemNo")).toString();
    } else {
        itemNo = found.first();
    }
    // Tested on the item number found and not on the typed text, so an item typed once by number
    // and once by bar code is still seen as a duplicate. The test applies only when the login has
    // ExistItem set.
    if (l.ExistItem && itemInOtherRow(itemNo, row)) {
        ui::msgWarning(m_config.itemDuplicateMessage, parentWidget());
        return LineGrid::EditResult::Clear;
    }
    // The steps above yield only a number; the line is filled from the whole record. A number
    // without a record is treated like an item that was not found.
    const std::optional<QSqlRecord> stored =
        db::firstRow(db, QStringLiteral("Select * From ItemTable Where ItemNo = :A1"), {{QStringLiteral("A1"), itemNo}});
    if (!stored) {
        ui::msgWarning(m_config.itemNotFoundMessage, parentWidget());
        return m_config.itemNotFoundEmpties ? LineGrid::EditResult::Clear : LineGrid::EditResult::Refuse;
    }
    const entry::ItemLineSource item = entry::ItemLineSource::fromRecord(*stored);
    entry::LineFill fill;
    // A newly entered item starts with a quantity of 1, whatever quantity the line had before.
    fill.quantity = 1;
    fill.keepNonZeroDiscount = true;
    entry::fillItemLine(db, m_host, kindNo(), row, item, fill);
    // Runs after the fill, so the hook sees the finished line and can still change it before the
    // totals are announced.
    if (m_config.afterItemEntry)
        m_config.afterItemEntry(*m_grid, row);
    // Entering an item on the last line adds a blank one below it, so typing can go on without the
    // add command.
    if (row == m_grid->rowCount() - 1)
        m_grid->appendRow();
    emit totalsChanged();
    return LineGrid::EditResult::Accept;
}

// Checks a typed quantity and, if configured, looks up the unit price again for it. The number
// comes from the typed text and is handed to the hook and the price lookups directly.
LineGrid::EditResult DocumentLines::quantityEntry(int row, const QString &typed, const QString &)
{
    const auto q = parseTypedNumber(typed);
    if (!q) {
        ui::msgWarning(badNumberText(row, m_roles.column(R::Quantity), typed), parentWidget());
        return LineGrid::EditResult::Revert;
    }
    // Zero passes; only a number below it is refused.
    if (m_config.positiveQuantity && *q < 0) {
        ui::msgWarning(negativeQuantityText(row + 1), parentWidget());
        return LineGrid::EditResult::Revert;
    }
    const QString item = m_grid->text(row, m_roles.column(R::Item)).trimmed();
    const QString unit = m_grid->text(row, m_roles.column(R::Unit)).trimmed();
    if (item.isEmpty())
        return LineGrid::EditResult::Accept;
    // The hook runs before any repricing, and also when repricing is switched off.
    if (m_config.afterQuantityEntry)
        m_config.afterQuantityEntry(*m_grid, row, *q);
    if (!m_config.repricePolicyOnQuantity)
        return LineGrid::EditResult::Accept;
    const LoginState &l = login();
    // A line taken from a source document keeps its price; other purchase lines are priced for the
    // new quantity if the login has StockinUnitPrice set. When no price is found the cell is set
    // to 0 and the earlier price is lost.
    if (m_kind.priceFamily == PriceFamily::Purchase && l.StockinUnitPrice && !isSourceLinked(row)) {
        const auto price = db::proc::GetPrice_1(*m_db, m_host.partnerNo(), item, unit, m_host.documentDate(), *q, false);
        m_grid->setNumber(row, m_roles.column(R::UnitPrice), price.value_or(0));
    } else if (m_kind.priceFamily == PriceFamily::Sales && l.SalesUnitPrice && !isSourceLinked(row)) {
        m_grid->setNumber(row, m_roles.column(R::UnitPrice),
                          GetSalesUnitPrice(*m_db, m_host.partnerNo(), item, unit, *q, m_host.documentDate(),
                                            SalesPriceOptions::fromLogin(l)));
    }
    return LineGrid::EditResult::Accept;
}

// Lets a database error through to its caller; the choice list set in the constructor turns it
// into an empty list.
QStringList DocumentLines::unitsOf(int row) const
{
    const QString item = m_grid->text(row, m_roles.column(R::Item)).trimmed();
    if (item.isEmpty())
        return {};
    return lookups::unitChoices(*m_db, item);
}

// Converts the unit price when the line changes to the item's other unit, so that the value of the
// goods stays in proportion.
LineGrid::EditResult DocumentLines::unitChange(int row, const QString &chosen, const QString &before)
{
    if (chosen == before)
        return LineGrid::EditResult::Accept;
    const auto units = lookups::itemUnits(*m_db, m_grid->text(row, m_roles.column(R::Item)).trimmed());
    // An item without unit data counts as relation 0 and is refused together with it, which also
    // keeps the division below from dividing by zero.
    const double relation = units ? units->relation : 0;
    if (relation <= 0) {
        ui::msgWarning(m_config.unitErrorMessage, parentWidget());
        return LineGrid::EditResult::Revert;
    }
    const auto price = m_grid->number(row, m_roles.column(R::UnitPrice));
    // A line that had no unit yet has nothing to convert from, so its price stays as it is.
    if (price && !before.trimmed().isEmpty()) {
        const bool toMain = chosen == units->mainUnit;
        // relation is the number of main units in the other unit. With a relation of 12, a price
        // of 24 becomes 24 / 12 = 2 on changing to the main unit, and 2 * 12 = 24 on changing
        // back.
        m_grid->setNumber(row, m_roles.column(R::UnitPrice), toMain ? *price / relation : *price * relation);
    }
    return LineGrid::EditResult::Accept;
}

// ---------------------------------------------------------------- reminders

void DocumentLines::setTip(const QString &text)
{
    // The text is kept apart from the label, so tipText() also answers when there is no status
    // bar.
    m_tipText = text;
    if (m_tipLabel)
        m_tipLabel->setText(text);
}

QString DocumentLines::tipText() const { return m_tipText; }

void DocumentLines::showReminder(int row, int col)
{
    // The hint goes in first, so each early return and each failed lookup below leaves it showing
    // and not the reminder of the previous cell.
    setTip(m_config.fixedHint.isEmpty() ? defaultHint() : m_config.fixedHint);
    const QString item = m_grid->text(row, m_roles.column(R::Item)).trimmed();
    const QString unit = m_grid->text(row, m_roles.column(R::Unit)).trimmed();
    // An amount-only grid has no stock or price reminders.
    if (item.isEmpty() || m_config.amountOnlyLayout)
        return;
    const LoginState &l = login();
    auto &db = *m_db;
    try {
        // The unit reminder needs only an item, while stock and price also need a unit on the
        // line. The price reminder is shown only while ShowAppPrice is not set.
        if (col == m_roles.column(R::Unit)) {
            if (const QString tip = lookups::unitRelationTip(db, item); !tip.isEmpty())
                setTip(tip);
        } else if (col == m_roles.column(R::Quantity) && !unit.isEmpty()) {
            setTip(lookups::stockTip(db, item, unit, l.QuantityDecimals));
        } else if (col == m_roles.column(R::UnitPrice) && !unit.isEmpty() && !l.ShowAppPrice) {
            // Purchase and cost prices stay hidden from a user under ShowInPrice.
            setTip(lookups::priceTip(db, item, unit, l.UnitPriceDecimals, l.ShowInPrice));
        }
    } catch (const db::DbError &) {
        // A reminder that cannot be read leaves the fixed hint.
    }
}

// ---------------------------------------------------------------- commands

void DocumentLines::addRow()
{
    // The commands test the entry state themselves, because keys reach them through eventFilter
    // even when the menu items are disabled.
    if (!m_entry)
        return;
    // An open cell edit is closed first: its check may itself append a row, and the new row's
    // index must be taken after that.
    m_grid->finishEditing();
    const int row = m_grid->appendRow();
    m_grid->moveToCell(row, m_roles.column(R::Item));
    m_grid->setFocus();
}

void DocumentLines::insertRow()
{
    if (!m_entry)
        return;
    m_grid->finishEditing();
    // With no current line the new row goes in at the top. The inserted row takes the index of the
    // one it pushes down, so moving to the same index lands on the new row.
    const int row = std::max(0, m_grid->currentLine());
    m_grid->insertRowBefore(row);
    m_grid->moveToCell(row, m_roles.column(R::Item));
    m_grid->setFocus();
}

// Deletes the current line after three hurdles in order: a statement link, the configured refusal
// and the user's answer. The refusals come before the question, so nobody confirms a deletion that
// is then turned down.
void DocumentLines::deleteRow()
{
    if (!m_entry)
        return;
    m_grid->finishEditing();
    const int row = std::max(0, m_grid->currentLine());
    if (row >= m_grid->rowCount())
        return;
    if (isStatementLinked(row)) {
        ui::msgWarning(m_config.statementDeleteRefusal.isEmpty() ? QStringLiteral("当前明细已对过帐，无法进行删除")
                                                                  : m_config.statementDeleteRefusal,
                       parentWidget());
        return;
    }
    if (m_config.deleteRefusal) {
        // An empty text means the line may go; any other text is the reason shown to the user.
        const QString why = m_config.deleteRefusal(*m_grid, row);
        if (!why.isEmpty()) {
            ui::msgWarning(why, parentWidget());
            return;
        }
    }
    if (!ui::msgQuestion(m_config.deleteQuestion, parentWidget()))
        return;
    // The grid keeps at least one row, so the last line is cleared instead of removed. This branch
    // is the one that emits linesEmptied, after the totals.
    if (m_grid->rowCount() <= 1) {
        m_grid->clearRow(0);
        m_grid->moveToCell(0, m_roles.column(R::Item));
        emit totalsChanged();
        emit linesEmptied();
        return;
    }
    m_grid->deleteRow(row);
    // Stays at the same position unless the bottom row went: deleting row 4 of rows 0 to 4 leaves
    // four rows, and min(4, 3) puts the cursor on row 3.
    m_grid->moveToCell(std::min(row, m_grid->rowCount() - 1), m_roles.column(R::Item));
    emit totalsChanged();
}

void DocumentLines::selectItems()
{
    if (!m_entry)
        return;
    m_grid->finishEditing();
    // This picker works on the host directly. exec() holds the user in the dialog, so it needs no
    // EntryGate as the modeless one does.
    entry::TFrmSelectItem_2 dlg(m_host, kindNo(), parentWidget(), m_db);
    dlg.exec();
    // Announced whatever the dialog's result, as lines may have been written before it was closed.
    emit totalsChanged();
}

void DocumentLines::selectItemsByKey()
{
    if (!m_config.modelessPickerOnKey) {
        selectItems();
        return;
    }
    if (!m_entry)
        return;
    m_grid->finishEditing();
    // One modeless picker at a time: a second key press brings the open one to the front.
    if (m_modeless) {
        m_modeless->raise();
        m_modeless->activateWindow();
        return;
    }
    // Captured by value. A picker opened under serial 3 finds m_entry true again in the next
    // entry, but the serial is then 4, so its gate stays closed.
    const int serial = m_entrySerial;
    // The picker holds only a reference to the gate, so the member keeps the gate alive. Replacing
    // it here is possible because no modeless picker exists at this point.
    m_gate = std::make_shared<EntryGate>([this, serial] { return m_entry && m_entrySerial == serial; }, m_host);
    auto *dlg = new entry::TFrmSelectItem_2(*m_gate, kindNo(), parentWidget(), m_db);
    // The dialog deletes itself on closing; m_modeless then reads as null and the next key press
    // opens a new one.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setModal(false);
    m_modeless = dlg;
    dlg->show();
}

void DocumentLines::openDocument(const QString &formName, const QString &number)
{
    // An empty number, an unregistered form or a missing permission ends the double click without
    // a message.
    if (number.isEmpty() || !ui::ScreenRegistry::instance().contains(formName) ||
        !HasPermission(*m_db, login().CurrentUserNo, formName))
        return;
    // An open form shows the document when it is activated (Tag 1, Hint);
    // a new one when it is shown (Hint).
    if (QWidget *w = ui::findForm(formName)) {
        // Both properties have to be set before showForm, because the form reads them when it is
        // activated.
        w->setProperty("Tag", 1);
        w->setProperty("Hint", number);
        ui::showForm(formName);
    } else if (QWidget *w = ui::showForm(formName)) {
        w->setProperty("Hint", number);
    }
}

void DocumentLines::scanBarCode()
{
    if (!m_entry || m_kind.scanKind.isEmpty())
        return;
    // Closes an open edit first, so that the scan dialog works on lines whose typed values have
    // been taken over.
    m_grid->finishEditing();
    entry::TFrmScanBarCode dlg(m_host, m_kind.scanKind, parentWidget(), m_db);
    dlg.exec();
    emit totalsChanged();
}

namespace {

// Fields of a line that tie it to another document, or that another
// document writes onto it: the line's own id, the source order, receipt or
// delivery and its line, what was received or delivered of an order line,
// what statements took and their numbers, the assembly document a delivery
// generated.
bool isLinkField(const QString &name)
{
    static const QStringList fields{
        QStringLiteral("EstItm"),
        QStringLiteral("SpeakforNo"),
        QStringLiteral("SpeakforItm"),
        QStringLiteral("SalesSpeakforNo"),
        QStringLiteral("SalesSpeakforItm"),
        QStringLiteral("StockinNo"),
        QStringLiteral("SalesNo"),
        QStringLiteral("SpeakforStockinQuantity"),
        QStringLiteral("SalesSpeakforSalesQuantity"),
        QStringLiteral("APQuantity"),
        QStringLiteral("APNo"),
        QStringLiteral("ARQuantity"),
        QStringLiteral("ARNo"),
        QStringLiteral("SalesItemInOutNo"),
    };
    // Field names are compared without regard to case, so a column's spelling need not match the
    // list exactly.
    return fields.contains(name, Qt::CaseInsensitive);
}

}  // namespace

// Lists the columns an import has to empty, so that a line read from a file does not pass for one
// linked to a source document or a statement. It joins the two configured link columns, the known
// link fields and the configured extras.
QList<int> DocumentLines::importClearedColumns() const
{
    QList<int> out;
    const auto add = [&out](int c) {
        // A link column of 0 or less means none is configured, so it is dropped here; a column
        // named by several sources is kept once.
        if (c > 0 && !out.contains(c))
            out.append(c);
    };
    add(m_config.sourceLinkColumn);
    add(m_config.statementLinkColumn);
    for (int c = 1; c < m_grid->columnCount(); ++c)
        if (isLinkField(m_grid->column(c).name))
            add(c);
    for (int c : m_config.importClearedColumns)
        add(c);
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces the lines with those of a CSV file in three stages: read, empty the link cells, then
// put the lines in the grid and recalculate. Everything before putLineFile works on a separate
// copy.
void DocumentLines::importLines()
{
    QAction *a = action(QStringLiteral("ImportAction"));
    // The action is tested as well as the entry state, so a form that has disabled the import item
    // also stops a direct call.
    if (!m_entry || !a->isEnabled())
        return;
    m_grid->finishEditing();
    if (!ui::msgQuestion(m_config.importQuestion, parentWidget()))
        return;
    const QString file = fileAsker()(parentWidget(), false);
    if (file.isEmpty())
        return;
    // The lines are read and made ready apart from the grid while 取消 may
    // still stop the import; they take the grid's place in one step, so a
    // stopped import leaves the lines as they were.
    std::optional<ui::WaitWindow> wait;
    wait.emplace(parentWidget(), QStringLiteral("正在导入明细，请稍候..."), true);
    ui::TfrmWait *w = wait->window();
    ui::LineGrid::LineFileContent content;
    QString error;
    // Progress in thousandths: reading is the first half, making the lines
    // ready the next quarter, working out the amounts the last.
    const auto share = [](qint64 done, qint64 total, int from, int width) {
        // Maps a stage onto its part of the bar. Half of 1000 rows in the second stage gives 500 +
        // 500 * 250 / 1000 = 625. An empty total stays at the start of the part, and done is
        // capped at total.
        return from + (total > 0 ? std::min(done, total) * width / total : 0);
    };
    // 取消: said so, once the window is gone; the lines are as they were.
    const auto cancelled = [&] {
        // Destroys the wait window, so w must not be used after this call.
        wait.reset();
        ui::msgInfo(QStringLiteral("导入已取消，单据明细未作任何改动。"), parentWidget());
    };
    // setProgress returns false once the user has cancelled, and passing that on makes the reader
    // stop.
    if (!m_grid->loadLineFile(file, content, &error, [&](qint64 done, qint64 total) {
            return w->setProgress(share(done, total, 0, 500), 1000);
        })) {
        // A stopped read and a failed one both come back as false, so the window is asked which it
        // was, and this has to happen before it is destroyed.
        if (w->cancelled()) {
            cancelled();
            return;
        }
        wait.reset();
        if (!error.isEmpty())
            ui::msgWarning(error, parentWidget());
        return;
    }
    const QList<int> cleared = importClearedColumns();
    const qint64 rows = content.rows.size();
    for (qint64 r = 0; r < rows; ++r) {
        // The bar is moved and cancelling noticed once per thousand rows, starting with row 0, so
        // the window does not slow down the work.
        if (r % 1000 == 0 && !w->setProgress(share(r, rows, 500, 250), 1000)) {
            cancelled();
            return;
        }
        QStringList &cells = content.rows[r];
        // A row in the file may have fewer cells than the grid has columns, so each index is
        // tested against the row's own length.
        for (int c : cleared)
            if (c < cells.size())
                cells[c].clear();
    }
    // The last point at which the import can be cancelled; the cancel button is switched off
    // before the grid is changed.
    if (!w->setProgress(750, 1000)) {
        cancelled();
        return;
    }
    w->setCancellable(false);
    m_grid->putLineFile(content);
    // Frees the copy of the file before the amounts are worked out. The row count was taken
    // earlier, so the progress below does not need it.
    content = {};
    // Tax and amounts are worked out again from the imported quantities and
    // prices, quietly: the view hears of the lines once.
    m_grid->fillQuietly([&] {
        // The grid may hold another number of rows than the file; share caps the progress if there
        // are more.
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            if (r % 1000 == 0)
                w->setProgress(share(r, rows, 750, 250), 1000);
            recalcRow(r);
        }
    });
    wait.reset();
    emit totalsChanged();
}

void DocumentLines::exportLines()
{
    m_grid->finishEditing();
    // The first line decides: without an item there, the grid counts as empty and nothing is
    // written.
    if (m_grid->text(0, m_roles.column(R::Item)).trimmed().isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供转出的明细！"), parentWidget());
        return;
    }
    QString file = fileAsker()(parentWidget(), true);
    if (file.isEmpty())
        return;
    file = ui::DataGrid::exportFileName(file, QStringLiteral("csv"));
    // Prices kept from the user stay out of the file too.
    QSet<int> empty;
    if (login().ShowInPrice && m_config.showInPriceHidesPrices)
        for (int c : priceColumns(m_roles))
            empty.insert(c);
    QString error;
    if (!m_grid->exportLineFile(file, &error, empty))
        ui::msgWarning(error, parentWidget());
}

void DocumentLines::showPriceHistory()
{
    // Only documents configured with priceHistoryNeedsInPrice refuse here, and only when the login
    // has ShowInPrice set.
    if (m_config.priceHistoryNeedsInPrice && login().ShowInPrice) {
        ui::msgWarning(QStringLiteral("您没有查询价格的权限！"), parentWidget());
        return;
    }
    // With no current line the first one is used.
    const int row = std::max(0, m_grid->currentLine());
    const QString item = m_grid->text(row, m_roles.column(R::Item)).trimmed();
    if (item.isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供查询历史价格的商品！"), parentWidget());
        return;
    }
    entry::TfrmPriceHostory dlg(m_kind, item, m_grid->text(row, m_roles.column(R::ItemName)), m_host.partnerNo(),
                                parentWidget(), m_db);
    dlg.exec();
}

// ---------------------------------------------------------------- keys

bool DocumentLines::eventFilter(QObject *watched, QEvent *event)
{
    // Both events are needed. Qt first asks with ShortcutOverride whether the widget wants the
    // key; accepting it makes Qt send a KeyPress in place of firing a shortcut.
    if (watched != m_grid || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QObject::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // Keeps only Ctrl, Shift and Alt, so that flags such as the keypad's do not spoil the exact
    // comparisons below. Ctrl+Shift+A is therefore not taken for Ctrl+A.
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    void (DocumentLines::*command)() = nullptr;
    // The row keys share the configured modifiers. Of pickerKey only the first key combination is
    // compared, so a sequence of several strokes would act on its first.
    const Qt::KeyboardModifiers rowKeys = m_config.rowKeyModifiers;
    if (mods == rowKeys && k->key() == Qt::Key_A)
        command = &DocumentLines::addRow;
    else if (mods == rowKeys && k->key() == Qt::Key_I)
        command = &DocumentLines::insertRow;
    else if (mods == rowKeys && k->key() == Qt::Key_D)
        command = &DocumentLines::deleteRow;
    else if (!m_config.pickerKey.isEmpty() && QKeyCombination(mods, Qt::Key(k->key())) == m_config.pickerKey[0])
        command = &DocumentLines::selectItemsByKey;
    else if (mods == Qt::NoModifier && k->key() == Qt::Key_F3)
        command = &DocumentLines::scanBarCode;
    if (!command)
        return QObject::eventFilter(watched, event);
    // The grid's keys go before the form's shortcuts of the same keys.
    event->accept();
    // A command: through the door (commandguard.h).
    if (event->type() == QEvent::KeyPress)
        ui::runCommand(m_grid, [this, command] { (this->*command)(); });
    // The key is used up for both events, so the grid does not also treat it as typing. The
    // command itself ran on KeyPress only, hence once per press.
    return true;
}

}  // namespace kelvo::documents

#include "moc_documentlines.cpp"
