#pragma once
// DocumentLines: the behaviour of a document's line grid AGrid, configured
// per document kind. Columns 0 to 15 are the same on every purchase and
// sales document (line number; item number; name, model (规格), colour,
// brand, material and the two user-defined item fields; unit; quantity;
// unit price; discount %; tax rate %; tax; amount); the kind adds its own
// columns after 15. The stock documents keep columns 0 to 11 and have the
// amount in 12 (stockLayout), their own columns after it.
//
// It owns what happens in the grid: item entry in column 1 (number, bar
// code or quick code, the match list, the duplicate rule), quantity entry
// (the price policy again), the unit list and unit change, tax and amount
// when a row is left, the totals, the status-bar reminders, the popup menu
// PopupMenu1 (表格设置 with the hide-column items V<n>, 新增一行, 插入一行,
// 删除一行, 选择明细, 扫描条码, 导入明细, 导出明细, 历史价格; a form's second
// grid names its menu, items and keys itself) and the per-row locks of
// lines linked to a source order or a statement.
//
// The screen keeps the header: it implements entry::LineEntryHost
// (partner, date, default discount, partner tax, linesChanged) and reads
// the totals through totals().

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "core/documentdesc.h"
#include "platform/linegrid.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace kelvo::db {
class Database;
}
namespace kelvo::entry {
class LineEntryHost;
}

namespace kelvo::documents {

struct DocumentLinesConfig {
    QString quantityTitle;              // title of column 10 ("入库数量")
    QString amountTitle = QStringLiteral("金额");  // title of column 15 ("退货金额" on returns)
    QList<ui::LineColumn> extraColumns; // columns 16 on
    // Columns a user may type into during entry (hidden ones never); by
    // default, and for the locked sets below, the goods documents' columns
    // by role: a kind sets them from its own line roles.
    QSet<int> entryColumns = goodsLineRoles().columnsOf(
        {LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice, LineRole::Discount, LineRole::TaxRate});
    int sourceLinkColumn = -1;     // not empty: the line came from a source document (16)
    QSet<int> sourceLockedColumns = goodsLineRoles().columnsOf({LineRole::Item, LineRole::Unit});
    int statementLinkColumn = -1;  // not empty: the line is on a statement (20)
    QSet<int> statementLockedColumns = goodsLineRoles().columnsOf(
        {LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice, LineRole::Discount, LineRole::TaxRate});
    QString statementDeleteRefusal;  // "当前明细已对过帐，无法进行删除"
    // Hide-column items: column -> editable again when shown (Tag 1).
    QList<QPair<int, bool>> hideItems;
    bool priceHistoryNeedsInPrice = true;  // ShowInPrice refuses the price history (purchase kinds)
    bool repricePolicyOnQuantity = true;   // quantity entry asks the price policy again
    // The document's direction is kept by its lines (returns, deliveries,
    // issues, transfers, assemblies): a quantity below 0 is refused where
    // it is typed.
    bool positiveQuantity = false;

    // Captions of the hide items other than "隐藏【" + column title + "】"
    // (columns 7, 8, 12 and 13 have their own by default).
    QMap<int, QString> hideCaptions;
    // ShowInPrice hides 单价, 税额 and 金额 and keeps them hidden (purchase
    // and stock kinds); 导出明细 then writes those cells empty.
    bool showInPriceHidesPrices = true;
    // The stock documents' columns: 10 quantity, 11 unit price, 12 amount
    // (no discount, tax rate or tax); the kind's own columns follow from 13.
    bool stockLayout = false;
    // The amount alone (cost adjustments): column 10 is the amount, with no
    // quantity, unit price, discount, tax rate or tax; the kind's own
    // columns follow from 11. Takes the place of stockLayout.
    bool amountOnlyLayout = false;
    // Columns emptied in every imported line besides those the frame
    // empties by their role (see DocumentLines::importClearedColumns).
    QList<int> importClearedColumns;
    // Messages of item entry, unit change and 删除一行 (the receipt's by default).
    QString itemNotFoundMessage = QStringLiteral("商品编号录入有误或此编号的商品已被停用，请您重新录入。");
    bool itemNotFoundEmpties = false;  // false: the cell keeps the typed text
    QString itemDuplicateMessage = QStringLiteral("当前商品已存在表格项目中，请您重新录入。");
    QString unitErrorMessage = QStringLiteral("产品资料有误，请检查产品主档！");
    QString deleteQuestion = QStringLiteral("确定要删除当前明细吗？");
    QString importQuestion = QStringLiteral("导入时请注意核对价格是否有误，确定要将外部数据导入到表格明细中吗？");
    // A kind's own refusal of 删除一行 for a row (a delivered order line);
    // an empty text lets the deletion go on.
    std::function<QString(const ui::LineGrid &grid, int row)> deleteRefusal;
    // The line kind the line writers use for this grid (0: the
    // description's pickerKind; the assembly's second grid has its own).
    int lineKind = 0;
    // The popup menu's object name, the prefix of its hide items ("V" + the
    // column number) and its keys: 新增一行, 插入一行 and 删除一行 on these
    // modifiers with A, I and D, 选择明细 on pickerKey. A form's second grid
    // (the assembly's parts) has its own: PopupMenu2, "X", Ctrl+Alt, Ctrl+F2.
    QString popupName = QStringLiteral("PopupMenu1");
    QString hideItemPrefix = QStringLiteral("V");
    Qt::KeyboardModifiers rowKeyModifiers = Qt::ControlModifier;
    QKeySequence pickerKey = QKeySequence(Qt::Key_F2);
    // 导入明细 stays available while a stored document is changed (the
    // frame's 修改 otherwise switches it off).
    bool importOnChange = false;
    // Key of a column width in the form's section of the settings file:
    // prefix + n ("Col" when empty; forms with two grids use the grid's
    // name + "Col", as LoadFormBoundsAndGrids reads them).
    QString widthKeyPrefix;
    // The fixed hint of the status bar (defaultHint() when empty).
    QString fixedHint;
    // Columns whose leaving (on a line with an item) refreshes the totals
    // besides 9 to 13 (the rebate mark of quotations and sales orders).
    QSet<int> totalsOnLeave;
    // Follow-ups of the kind after an item or a quantity was taken (the
    // stock reminders of the sales side); none by default.
    std::function<void(ui::LineGrid &grid, int row)> afterItemEntry;
    std::function<void(ui::LineGrid &grid, int row, double quantity)> afterQuantityEntry;
    // A kind's own locks on top of the link columns (true: may be edited).
    std::function<bool(const ui::LineGrid &grid, int row, int col)> cellLock;
    // F2 opens the item picker without waiting for it (one per grid, only
    // brought to the front when already open); it writes only while the
    // grid is in entry. Double-click and 选择明细 keep the modal picker.
    bool modelessPickerOnKey = false;
    // Columns holding the number of another screen's document: a
    // double-click on a filled cell, in any mode, opens that document in
    // the screen of the form name, for a user with the permission to use
    // it (without it, or without such a screen, nothing happens).
    QMap<int, QString> openColumns;
};

struct DocumentTotals {
    double quantity = 0;  // Σ column 10, rounded to QuantityDecimals
    // Every line with an item has the same unit: only then is the quantity
    // a figure to show (箱, 瓶 and 个 do not add up).
    bool oneUnit = true;
    double amount = 0;    // Σ column 15 (stock layout 12), rounded to TotalPriceDecimals
    double tax = 0;       // Σ column 14 (stock layout: 0), rounded to TotalPriceDecimals
};

class DocumentLines : public QObject {
    Q_OBJECT
public:
    DocumentLines(const DocumentDescription &kind, DocumentLinesConfig config, entry::LineEntryHost &host,
                  ui::LineGrid *grid, QStatusBar *tipBar, db::Database *db = nullptr, QObject *parent = nullptr);
    // Takes its hooks off a grid that outlives it.
    ~DocumentLines() override;

    ui::LineGrid *grid() const { return m_grid; }
    // The configuration; a screen sets the hooks that need the screen itself
    // (afterItemEntry, afterQuantityEntry, cellLock, deleteRefusal) here
    // after construction.
    DocumentLinesConfig &config() { return m_config; }
    QMenu *popupMenu() const { return m_popup; }
    // Popup actions by object name: AddRowAction "新增一行", InsertRowAction
    // "插入一行", DeleteRowAction "删除一行", SelectItemAction "选择明细",
    // ScanBarCodeAction "扫描条码", ImportAction "导入明细", ExportAction
    // "导出明细", PriceHistoryAction "历史价格"; the hide items V<n> under
    // the submenu N9.
    QAction *action(const QString &objectName) const;

    // Column headers (row 0 of the line file) with the captions of the two
    // user-defined item fields.
    void setHeaders();
    // Entry (true) or browse: columns editable, popup items enabled.
    void setEntry(bool entry);
    bool inEntry() const;
    // Widths came back from the settings file: tick the items of hidden
    // columns; ShowInPrice hides price, tax and amount and keeps them hidden.
    void syncHideItems();
    void applyShowInPrice();

    void recalcRow(int row);
    void recalcAll();
    DocumentTotals totals() const;
    bool isSourceLinked(int row) const;
    bool isStatementLinked(int row) const;
    // True when the trimmed item number stands in column 1 of a row other than `row`.
    bool itemInOtherRow(const QString &itemNo, int row) const;
    // May this cell of this row be edited (the link locks and the kind's own)?
    bool mayEdit(int row, int col) const;
    // The text the status bar shows now (the fixed hint or a reminder).
    QString tipText() const;
    static QString defaultHint();
    // The hide item of a column (nullptr when the kind has none).
    QAction *hideItem(int col) const;
    // Ticks (hide) or clears the hide item of a column, as a click on it does.
    void hideColumn(int col, bool hide);

    // The file dialogs of 导入明细 and 导出明细 (tests replace them): the
    // chosen file, or an empty text for Cancel.
    using FileAsker = std::function<QString(QWidget *parent, bool save)>;
    static void setFileAsker(FileAsker asker);

    // The commands, also reached by the form's keys (F2, F3, Ctrl+A/I/D).
    void addRow();
    void insertRow();
    void deleteRow();
    void selectItems();
    // F2: selectItems, or the picker without waiting (modelessPickerOnKey).
    void selectItemsByKey();
    // The picker F2 left open (nullptr when none).
    QDialog *modelessPicker() const { return m_modeless; }
    void scanBarCode();
    // 导入明细: the line file takes the lines' place, link columns emptied,
    // tax and amounts worked out again. A progress window is up meanwhile;
    // its 取消 stops the import while the file is read and the lines made
    // ready, and leaves the lines as they were (they are put in place in one
    // step only after that).
    void importLines();
    void exportLines();
    // The columns 导入明细 empties in every line: whatever ties a line to
    // another document, by its role, so that no kind can forget one: the
    // source and statement link columns, every column of a link field (the
    // line's id EstItm, the source order, receipt or delivery and its line,
    // received and delivered quantities of order lines, the statements'
    // quantity and numbers, the generated assembly document), and the
    // kind's own importClearedColumns. A file of linked lines imports as
    // new lines that link to nothing.
    QList<int> importClearedColumns() const;
    void showPriceHistory();

signals:
    // The totals changed (after entry, a deleted row, an import, a picker).
    void totalsChanged();
    // The only line was emptied by 删除一行: the form zeroes its totals and payment.
    void linesEmptied();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildColumns();
    void buildPopup();
    ui::LineGrid::EditResult itemEntry(int row, const QString &typed);
    ui::LineGrid::EditResult quantityEntry(int row, const QString &typed, const QString &before);
    ui::LineGrid::EditResult unitChange(int row, const QString &chosen, const QString &before);
    ui::LineGrid::EditResult numberEntry(int row, int col, const QString &typed);
    // The refusal of a typed number, naming the line and the column.
    // A number beyond the bound of amounts is refused naming the bound.
    QString badNumberText(int row, int col, const QString &typed) const;
    QStringList unitsOf(int row) const;
    void cellLeft(int row, int col, int newRow, int newCol);
    void showReminder(int row, int col);
    void openDocument(const QString &formName, const QString &number);
    void setTip(const QString &text);
    QWidget *parentWidget() const;
    int kindNo() const { return m_config.lineKind > 0 ? m_config.lineKind : m_kind.pickerKind; }

    const DocumentDescription &m_kind;
    DocumentLinesConfig m_config;
    LineRoles m_roles;  // the shared columns of the layout by role
    entry::LineEntryHost &m_host;
    ui::LineGrid *m_grid = nullptr;
    QStatusBar *m_tip = nullptr;
    db::Database *m_db = nullptr;
    QMenu *m_popup = nullptr;
    QMenu *m_hideMenu = nullptr;
    QPointer<ui::LineGrid> m_gridAlive;
    QLabel *m_tipLabel = nullptr;
    QString m_tipText;
    bool m_entry = false;
    QSet<int> m_shownReadOnly;  // hide items without Tag 1 shown again during this entry
    QPointer<QDialog> m_modeless;                     // the picker F2 opened
    std::shared_ptr<entry::LineEntryHost> m_gate;     // its host: writes only during the entry it began in
    int m_entrySerial = 0;                              // entries begun so far
};

}  // namespace kelvo::documents
