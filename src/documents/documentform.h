#pragma once
// DocumentForm: the one window frame of every business document (purchase
// receipts, returns and orders, quotations, sales orders, deliveries, stock
// documents, money documents). A document screen is a DocumentForm given
// its DocumentDescription (tables, views, columns, report group, settings
// view) and a DocumentFormConfig (its header and bottom fields, its line
// grids, its status words), plus the handlers only it has.
//
// What the frame does for every kind:
// - the toolbar 新增 修改 删除 | 保存新增 保存 取消 | 打印 查询 选单 | 审核 反审 |
//   第一条 上一条 下一条 最后一条 | 关联 | 单据设置 | 退出, enabled by the
//   command state (CommandState) and masked by the user's rights row of
//   the kind (ReadFormRights);
// - the document list: the kind's master view for the business date, one
//   document (OpenByNumber) or a search result, every value bound; the
//   position "n/m" in Label12; the display follows the list while no
//   entry is under way;
// - the header and bottom fields as a table (FieldSpec): text, date,
//   lookup box (name shown, number in Hint), fixed-list combo filled from a
//   dictionary table, read-only and typed numbers, labels, buttons and
//   check boxes; Enter moves to the field's next editor;
// - 0, 1 or 2 line grids, each driven by DocumentLines; a second grid (the
//   assembly's parts) has its own totals, warehouse, minimum rows, line
//   menu and keys (DocumentGridSpec, DocumentLinesConfig);
// - LoadDocument / ClearDocument (virtual; the frame fills what the tables
//   say, a kind adds its own), LockEditors, the row version of the shown
//   document as "0x…" (LoadedEditFlag);
// - per-user settings of the kind (DocumentSettings), read again after
//   单据设置; window place and column widths in the settings file;
//   ShowInPrice;
// - 打印 through the report manager with the kind's report group, view,
//   key and sort; 查询, 单据设置 and 选单 through dialogs installed per form
//   name (a kind without one keeps the command off);
// - 关联: quick add of items, partners and employees under the rights of
//   FrmItem, FrmCustomer and FrmUser;
// - the close question during an entry, also before another document is
//   opened by number.
//
// 保存, 保存新增, 删除, 审核 and 反审 run in one order for every kind given
// its family's service (setCommands, core/documentservice.h):
// - 保存: pending edits ended (endEditing), the kind's checks and its lines
//   read (prepareSave, which returns the write), a change of a document
//   that moved on at another workstation refused before anything is
//   written, the write in one transaction, the number shown, the stored
//   document shown (showStored) and afterSave;
// - 删除: the refusals of a missing, closed, audited or changed document
//   and of one with a line on a statement, the service's refusal, the
//   question, the write, the list after it (showAfterDelete);
// - 审核 / 反审: the period lock and the entry, the status, the refusals
//   and questions before the transaction (prepareAudit, refuseCancelAudit,
//   prepareCancelAudit), the write, the stored document shown again.
// A refusal inside the transaction shows its text (a row-version conflict
// as an error, then the stored document again; a stock shortage on its
// line); any other failure shows the command's failure text with the
// reason. A kind overrides only the hooks it has its own rules for; a
// kind without a service keeps the commands its own.
//
// Open by number from other screens: set the properties Tag = 1 and Hint =
// number (or only Hint on a form just created); the form opens that
// document when Hint is set, as it does for OpenByNumber(number).

#include "base/money.h"
#include "core/docsettings.h"
#include "core/docstates.h"
#include "core/documentdesc.h"
#include "core/documentservice.h"
#include "core/rights.h"
#include "db/database.h"
#include "documents/commandwords.h"
#include "documents/documentlines.h"
#include "entry/lineentry.h"
#include "platform/closequery.h"

#include <optional>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kelvo::ui {
class LineGrid;
class ScreenRegistry;
class TLookupBox;
}  // namespace kelvo::ui

namespace kelvo::documents {

// The three command states. (The purchasing forms number them browse 1,
// empty 2, entry 3; the delivery forms empty 1, browse 2, entry 3: names
// keep them apart.)
enum class CommandState {
    Browse,  // a document is shown
    Empty,   // the list is empty
    Entry,   // 新增 or 修改 under way
};

enum class FieldKind {
    Text,            // QLineEdit
    FixedText,       // QLineEdit, always disabled (number, entry user)
    Date,            // QDateEdit
    Lookup,          // ui::TLookupBox: name as text, number in Hint
    Combo,           // QComboBox, fixed list from a dictionary table
    ReadOnlyNumber,  // QLineEdit, read-only, formatted
    CalcNumber,      // QLineEdit taking a typed number
    Label,           // QLabel
    Button,          // QPushButton
    Check,           // QCheckBox
};

enum class NumberFormat {
    Total,     // TotalPriceDecimals
    Quantity,  // QuantityDecimals
    Price,     // PriceDecimals
};

struct FieldSpec {
    QString name;     // component name: "DBEditEh1"
    QString caption;  // label before the editor; button / check box text
    FieldKind kind = FieldKind::Text;
    QString column;     // master-view column shown ("VardonName")
    QString keyColumn;  // Lookup: column of the number kept in Hint; FixedText: column kept in its Hint
    QString next;       // Enter: component name of the next editor, or a grid name (cell 1 of line 1)
    bool selectNextText = false;  // the next editor's text selected
    QString comboTable, comboColumn;  // Combo: the dictionary it lists
    NumberFormat format = NumberFormat::Total;
    int span = 1;  // layout cells (label + editor pairs) the field takes
};

// Rows of the field tables, as the kinds write them.
FieldSpec fieldRow(const QString &name, const QString &caption, FieldKind kind, const QString &column = {},
                   const QString &keyColumn = {}, const QString &next = {});
FieldSpec comboRow(const QString &name, const QString &caption, const QString &column, const QString &table,
                   const QString &listColumn, const QString &next);
FieldSpec numberRow(const QString &name, const QString &caption, FieldKind kind, const QString &column,
                    const QString &next = {}, NumberFormat format = NumberFormat::Total);

// The detail-view columns of grid columns 0 to 15 that every goods
// document shares (item, unit, quantity, prices, tax, amount); a kind
// appends its own.
QStringList itemLineColumns();

// The description of a kind the program cannot run without (a screen's
// own kind): stops the program when it is missing.
const DocumentDescription &requiredDescription(const QString &formName);

// The header of a goods document (receipt, return, delivery, ...): date,
// number, partner, person, department, the four contact fields, warehouse,
// invoice type and number, end date, other number, summary and note, with
// the Enter chain in that order. The columns are the kind's (by role);
// `prefix` names the contact editors ("Stockin": edt_StockinAddress, ...);
// the captions of the date, the number and the address are the kind's.
QList<FieldSpec> goodsHeaderFields(const DocumentDescription &kind, const QString &prefix, const QString &dateCaption,
                                   const QString &numberCaption, const QString &addressCaption);

struct DocumentGridSpec {
    QString name = QStringLiteral("AGrid");
    int lineKind = 0;  // the kind the pickers write with (entry/lineentry.h)
    DocumentLinesConfig lines;
    QString detailView;  // empty: the description's detailView
    QString keyColumn;   // empty: the description's keyColumn
    QString filterColumn;  // a second condition of this grid's lines (assembly: in / out)
    QVariant filterValue;
    QString order = QStringLiteral("Itm");
    QStringList columns;  // detail-view column per grid column (index 0 unused, empty: none)
    // A second grid's own (empty: the form's for the first grid, none for
    // another): the header lookup box whose warehouse prices its lines
    // (LineEntryHost::warehouseNo), its quantity and amount total fields.
    QString warehouseField;
    QString quantityTotalField, amountTotalField;
    // Fields laid out right under this grid (the first grid's totals when a
    // second grid follows); `bottom` stays under the last grid.
    QList<FieldSpec> below;
    int belowColumns = 4;
    // The settings column of the grid's minimum row count (empty:
    // DefaultRowCount); a missing row or a value below 1 gives 1.
    QString rowCountSetting;
};

struct DocumentFormConfig {
    QList<FieldSpec> header;
    QList<FieldSpec> bottom;
    int headerColumns = 4;  // label + editor pairs per row
    int bottomColumns = 4;
    QList<DocumentGridSpec> grids;  // 0, 1 or 2

    // Fields with a role in the frame (component names; empty: none).
    QString numberField;     // "Edit1": the document number
    QString dateField;       // "DateTimePicker1": the document date
    QString partnerField;    // "DBEditEh1"
    QString warehouseField;  // "DBEditEh3"
    QString workUserField;   // "edt_StockinWorkUser": the entry user (name, number in Hint)
    QString firstFocus;      // 新增 puts the focus here
    QString cancelFocus;     // 取消 puts the focus here first
    QString quantityTotalField, amountTotalField, taxTotalField;
    QStringList endDateFields;  // date fields set to the business date by ClearDocument (besides dateField)
    QStringList showInPriceHidden;  // fields (and their labels) hidden for ShowInPrice 1

    // Words of the kind.
    QString stateCaption = QStringLiteral("单据状态：");
    QString addText = QStringLiteral("新增单据");
    QString editText = QStringLiteral("单据修改");
    QString statusPrefix = QStringLiteral("审核状态：");
    // The states by the kind's status table (core/docstates.h).
    QString newStatus = auditedKindStates().initial();
    QStringList auditedStatuses{auditedKindStates().claimedBy(StateCommand::CancelAudit)};  // 审核 off, 反审 on
    QStringList closedStatuses;  // both off (none given: the kind's closed states, "已终止" of orders)
    QMap<QString, QString> editRefusals{
        {auditedKindStates().claimedBy(StateCommand::CancelAudit), QStringLiteral("当前单据已审核，您无法进行修改作业。")}};
    QString tipText;
    bool hasSelect = true;             // the kind has 选单
    bool cancelShowsChanged = false;   // 取消 of a change shows that document again (else the list's first)
    bool printAfterChange = false;     // the AutoPrint question after a change too (else after a new one)
    bool printAfterSave = true;        // AutoPrint asks at all (a kind that prints nothing: false)
    QMap<QString, QString> captions;   // toolbar captions that differ (by object name)
};

// A goods document's line grid AGrid: the shared item columns
// (itemLineColumns) and then the kind's own.
DocumentGridSpec itemGrid(int lineKind, const DocumentLinesConfig &lines, const QStringList &ownColumns);

// The field roles of a partner document laid out as the purchase and sales
// documents are: number Edit1, date DateTimePicker1, partner DBEditEh1
// (first focus), 取消 focus Edit4, warehouse DBEditEh3 (withWarehouse),
// totals DBNumberEditEh1 (quantity), DBNumberEditEh2 (amount) and taxTotal.
void partnerDocumentRoles(DocumentFormConfig &c, const QString &workUserField, const QString &taxTotalField,
                          bool withWarehouse);

// The refusal of a line whose item may not be used: a stopped item "可能是
// 已被停用", an item that is no longer there (deleted meanwhile) says so.
QString unusableItemText(db::Database &db, const QString &itemNo);

class DocumentForm : public QWidget, public ui::CloseQuery, public entry::LineEntryHost {
    Q_OBJECT
public:
    DocumentForm(const DocumentDescription &kind, DocumentFormConfig config, QWidget *parent = nullptr,
                 db::Database *db = nullptr);
    ~DocumentForm() override;

    const DocumentDescription &kind() const { return m_kind; }
    const DocumentFormConfig &config() const { return m_config; }
    db::Database &database() const;

    // --- dialogs installed per form name (the screen areas register them) ---
    // 查询: fills the statement (over the kind's master view, values bound)
    // and returns true on OK.
    using SearchDialog = std::function<bool(DocumentForm &form, QString &sql, db::Params &params)>;
    // 单据设置: shows the settings dialog of the user (the frame reads the
    // settings again afterwards, whatever the result).
    using SettingsDialog = std::function<void(DocumentForm &form)>;
    // 选单: the source-line picker; true when lines were taken over.
    using SourcePicker = std::function<bool(DocumentForm &form)>;
    // Kept per form name in a screen registry: the screen areas' register
    // functions install them in the registry they fill, a screen that brings
    // its own in the registry in use. An empty function takes the kind's
    // dialog away again.
    static void installSearchDialog(ui::ScreenRegistry &screens, const QString &formName, SearchDialog dialog);
    static void installSettingsDialog(ui::ScreenRegistry &screens, const QString &formName, SettingsDialog dialog);
    static void installSourcePicker(ui::ScreenRegistry &screens, const QString &formName, SourcePicker picker);
    static void installSearchDialog(const QString &formName, SearchDialog dialog);
    static void installSettingsDialog(const QString &formName, SettingsDialog dialog);
    static void installSourcePicker(const QString &formName, SourcePicker picker);
    // Whether the kind of that form name has its dialog installed (in the
    // registry in use).
    static bool hasSearchDialog(const QString &formName);
    static bool hasSettingsDialog(const QString &formName);

    // --- state ---
    CommandState commandState() const { return m_state; }
    int AddMode = 1;          // 1 new document, 0 the shown one changed
    bool BrowseActive = true;  // the display follows the list
    QString LoadedEditFlag;   // row version of the shown document ("0x…")
    bool inEntry() const { return m_entry; }
    const FormRights &rights() const { return m_rights; }
    const DocumentSettings &settings() const { return m_settings; }
    // The document list.
    int listCount() const { return int(m_list.size()); }
    int listPosition() const { return m_row; }  // -1: none
    QSqlRecord currentRecord() const;
    QString currentNumber() const;   // the shown document's number
    QString currentStatus() const;   // its status column ("" without audit)

    // --- widgets by component name ---
    QToolBar *BarManager = nullptr;
    QAction *AddButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr, *SaveAndNewButton = nullptr,
            *SaveButton = nullptr, *CancelButton = nullptr, *PrintButton = nullptr, *SearchButton = nullptr,
            *SelectButton = nullptr, *CheckButton = nullptr, *CancelCheckButton = nullptr, *FirstButton = nullptr,
            *PrevButton = nullptr, *NextButton = nullptr, *LastButton = nullptr, *SetButton = nullptr,
            *CloseButton = nullptr;
    QToolButton *dxBarSubItem2 = nullptr;  // 关联
    QMenu *RelatedMenu = nullptr;
    QAction *NewItemButton = nullptr, *NewCustomerButton = nullptr, *NewUserButton = nullptr;
    QLabel *Label15 = nullptr;  // title
    QLabel *Label12 = nullptr;  // state: "n/m", "0/0", 新增 / 修改 words
    QLabel *Label19 = nullptr;  // "审核状态：…"
    QStatusBar *TipBar = nullptr;
    ui::LineGrid *AGrid = nullptr;   // first grid (nullptr without grids)
    ui::LineGrid *AGrid2 = nullptr;  // second grid

    QWidget *field(const QString &name) const;
    QLabel *fieldLabel(const QString &name) const;
    ui::TLookupBox *lookup(const QString &name) const;
    QLineEdit *lineEdit(const QString &name) const;
    QDateEdit *dateEdit(const QString &name) const;
    QComboBox *combo(const QString &name) const;
    QCheckBox *checkBox(const QString &name) const;
    QPushButton *button(const QString &name) const;
    DocumentLines *lines(int index = 0) const { return index < m_lines.size() ? m_lines[index] : nullptr; }
    // A number field's value (0 when empty or no number) and setter (formatted).
    double number(const QString &name) const;
    void setNumber(const QString &name, double value);

    // --- the frame's methods ---
    void FormShow();
    // Shows that document alone; during an entry asks the close question
    // first (Cancel keeps the entry and returns false).
    bool OpenByNumber(const QString &number);
    // Replaces the list by a statement over the kind's master view: the
    // user's list (the business date's documents, a search, one document
    // opened by number) until the next one.
    void openList(const QString &sql, const db::Params &params = {});
    void openBusinessDate();
    // After a save, audit or a conflict: the user's list read again, with
    // this document in it (one the list's statement does not find is added
    // in number order and stays in the list), and this document shown, read
    // once and shown once. A number that is not there (deleted) shows the
    // first row, or the last with MissingShows::Last.
    enum class MissingShows { First, Last };
    void reopenOn(const QString &number, MissingShows missing = MissingShows::First);
    // After a delete: the user's list read again, the cursor on `row` (the
    // last row when the list is shorter now).
    void requeryList(int row);
    // The same list read again and positioned on the document, but nothing
    // shown: an entry goes on with what the user typed (after a save refused
    // because the document changed elsewhere), and 取消 then shows the
    // stored document.
    void relistOn(const QString &number);
    void moveTo(int row);
    void DataSource1DataChange();  // the display refresh
    virtual void LoadDocument();
    virtual void ClearDocument();
    void SetCommandState(CommandState state);
    virtual void LockEditors(bool lock);
    void readSettings();

    // --- commands ---
    void AddButtonClick();
    void EditButtonClick();
    void CancelButtonClick();
    void SearchButtonClick();
    void PrintButtonClick();
    void SetButtonClick();
    void SelectButtonClick();
    void FirstButtonClick() { moveTo(0); }
    void PrevButtonClick() { moveTo(m_row - 1); }
    void NextButtonClick() { moveTo(m_row + 1); }
    void LastButtonClick() { moveTo(listCount() - 1); }
    void NewItemClick();
    void NewCustomerClick();
    void NewUserClick();
    // The commands run through the kind's service (see above); a kind
    // without one overrides them.
    virtual void SaveButtonClick() { save(); }
    virtual void SaveAndNewButtonClick();
    virtual void DeleteButtonClick();
    virtual void CheckButtonClick();
    virtual void CancelCheckButtonClick();
    // 保存; true when the document was stored.
    bool save();

    // The service the commands write through and the words they show
    // (the kind's, documents/commandwords.h, or the screen's own).
    void setCommands(const DocumentService &service) { setCommands(service, commandWordsOf(kind())); }
    void setCommands(const DocumentService &service, CommandWords words);
    const DocumentService *commandService() const { return m_service; }
    const CommandWords &commandWords() const { return m_words; }

    bool FormCloseQuery() override;
    static QString closeQuestion() { return QStringLiteral("尚有未被保存的资料，确定取消更改吗？"); }

    // --- entry::LineEntryHost ---
    ui::LineGrid *lineGrid(int kind) override;
    QString partnerNo() const override;
    QString warehouseNo(int kind) const override;
    QDate documentDate() const override;
    double defaultDiscount() const override;
    double partnerTax() const override { return m_partnerTax; }
    void setPartnerTax(double rate) { m_partnerTax = rate; }
    void linesChanged(int kind) override;

signals:
    void documentLoaded();
    void documentCleared();

protected:
    // --- hooks of the commands ---
    // A write of the core in one transaction; a save's returns the
    // document's number (a new one's drawn number).
    using SaveWrite = std::function<QString(db::Database &)>;
    using Write = std::function<void(db::Database &)>;
    // Before the checks of a save: a pending cell edit ended, the line left
    // recalculated (the first grid's cursor moved off it and back).
    virtual void endEditing();
    // The kind's checks (refusals with message and focus) and the lines
    // read; the write, or none after a refusal.
    virtual SaveWrite prepareSave(bool isNew)
    {
        Q_UNUSED(isNew);
        return {};
    }
    // The save of a family's header and lines through its service.
    template <class Service>
    SaveWrite serviceSave(const Service &service, bool isNew, typename Service::HeaderType header,
                          QList<typename Service::LineType> lines, QMap<QString, QString> sourceVersions = {})
    {
        const QString seen = LoadedEditFlag;
        return [&service, isNew, header = std::move(header), lines = std::move(lines),
                versions = std::move(sourceVersions), seen](db::Database &db) {
            if (isNew)
                return service.saveNew(db, header, lines, versions);
            service.saveChanged(db, header, lines, seen);
            return header.number;
        };
    }
    // A refusal of the save's write the kind shows in its own way (true
    // when it was shown).
    virtual bool ownSaveRefusal(const std::exception &e)
    {
        Q_UNUSED(e);
        return false;
    }
    // The save under way is one of 保存新增.
    bool savingAndNew() const { return m_savingAndNew; }
    // After a save went through, before the stored document is shown.
    virtual void stored() {}
    // After a write or a refusal: the user's list read again with the
    // document of `number` shown (a missing one: the first).
    virtual void showStored(const QString &number);
    // A save refused because the document moved on meanwhile.
    virtual void reloadAfterSaveConflict(const QString &number) { showStored(number); }
    // After a delete (`row`: the deleted document's place in the list; the
    // list read again with the cursor there) and after a failed one.
    virtual void showAfterDelete(const QString &number, int row)
    {
        Q_UNUSED(number);
        requeryList(row);
    }
    virtual void afterFailedDelete(const QString &number, int row) { Q_UNUSED(number); Q_UNUSED(row); }
    // A failure of the delete's write the kind shows in its own way (true
    // when it was shown).
    virtual bool ownDeleteRefusal(const std::exception &e)
    {
        Q_UNUSED(e);
        return false;
    }
    // The refusals of a delete read before its question (message shown;
    // true when refused): by default the service's.
    virtual bool refuseDelete(const QString &number);
    // The questions of an audit, asked before its transaction; the write,
    // or none when the user stopped it.
    virtual Write prepareAudit(const QString &number);
    // The refusals of a cancel-audit read before its question (message
    // shown; true when refused) and its write after the question.
    virtual bool refuseCancelAudit(const QString &number);
    virtual Write prepareCancelAudit(const QString &number);
    // After an audit or a cancel-audit.
    virtual void showAudited(const QString &number) { showStored(number); }
    // A stock shortage of an audit or cancel-audit: the message (with the
    // item's number in %1; empty: the core's) on the line's item. True when
    // `e` was one.
    virtual bool refuseShortage(const std::exception &e, const QString &message);
    // The shown document's stored row version differs from the one loaded.
    bool storedVersionMoved(const QString &number);

    // Kind hooks.
    virtual void presetNewDocument() {}    // 新增 after ClearDocument: the settings' presets
    // The report view and sort order 打印 hands the report manager (the
    // kind's; a kind may choose another view by its options).
    virtual QString reportView() const { return m_kind.reportView; }
    virtual QString reportSort() const { return m_kind.reportSort; }
    virtual void totalsRefreshed() {}      // after the totals were written
    virtual void linesEmptied() {}         // the only line was emptied
    // Fields that follow LockEditors besides the editors of the tables (buttons of the kind).
    QList<QWidget *> m_lockedExtra;

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    static QVariant value(const QSqlRecord &r, const QString &column);
    static QDate dateOf(const QVariant &v);
    int decimalsOf(NumberFormat f) const;
    // The totals of every grid into their fields.
    void refreshTotals();
    // A grid's quantity total into its field: empty when its lines have
    // more than one unit.
    void showQuantityTotal(const QString &field, const DocumentTotals &t);
    // The field of a grid's quantity total (empty when it has none).
    QString quantityTotalField(int grid) const;
    // The minimum row count of a grid from the user's settings.
    int gridRowCount(int index) const;
    // 选单 into the first grid: the row the source's lines start in (after
    // the used rows on 追加; else the grid emptied first).
    int startPickedRows(bool append);
    // After the source's lines, which end before `row`: one empty row to
    // type into, at least DefaultRowCount rows, the totals again.
    void endPickedRows(int row);

    // --- refusals of the kinds' commands ---
    // The warning, then the focus on `focus` (none: stays), its text
    // selected when selectText and it is a line editor; always false.
    bool refuse(const QString &message, QWidget *focus, bool selectText = false);
    // The number box of the header that has the focus holds a number
    // (parseTypedNumber), or it is refused as leaving it would; false then.
    bool typedNumberLeft();
    // The warning, then the first grid's cell (row, col) when the row is there.
    void refuseAt(const QString &message, int row, int col);
    // A line's cells read for a save, each (column, target) in turn: numbers
    // as the first grid reads them, line ids as whole numbers (an empty id
    // cell leaves its target as it is). A cell that is neither refuses the
    // save on it (第【n】项商品的<column title>录入有误); false after the refusal.
    bool readLineNumbers(int row, std::initializer_list<std::pair<int, double *>> cells);
    // Amount cells the same way, each as money: a cell that is no number or
    // beyond the range of money refuses the save on it (第【n】项的<column
    // title>不是有效的数字或超出可记录的范围); false after the refusal.
    bool readLineMoney(int row, std::initializer_list<std::pair<int, Money *>> cells);
    // A money field's value for a save (empty: 0); none after refusing a
    // text that is no number or beyond the range of money on the field
    // ("<caption>不是有效的金额或超出可记录的范围，请您重新录入。").
    std::optional<Money> readMoney(const QString &name);
    // The same, refused on the field (text selected) when below zero:
    // `message`, or "<caption>不可小于零，请您重新录入。" when none is given.
    std::optional<Money> readMoneyNotBelowZero(const QString &name, const QString &message = QString());
    bool readLineIds(int row, std::initializer_list<std::pair<int, std::optional<int> *>> cells);
    // After a save: with AutoPrint a new document offers to be printed (a
    // user with the print right), with AutoCheck the document is audited
    // (a user with the audit right).
    void afterSave(bool isNew);
    // The checks before an audit or a cancel-audit (work: "审核" or "反审"):
    // the month of the document date open (checkMonth), no entry under way.
    // False after the refusal (message shown).
    bool mayAudit(const QString &work, bool checkMonth = true);
    // Before a delete: the shown document changed (or went) since it was
    // loaded. Then the message as an error and the list read again
    // (reopenOn with `missing`); true when it had changed.
    bool changedElsewhere(const QString &message, MissingShows missing = MissingShows::First);
    // Whether a line of the first grid is on a statement (its
    // statementLinkColumn not empty).
    bool anyStatementLine() const;
    // The checks of 删除 on a document with statement lines, in this order:
    // not audited (else `auditedRefusal`), not changed elsewhere (else
    // `changedText`, see changedElsewhere), no line on a statement; then
    // `question`. True when the delete goes on.
    bool mayDeleteShown(const QString &auditedRefusal, const QString &changedText, const QString &question,
                        MissingShows missing = MissingShows::First);
    // 反审 of a document with a line on a statement: the refusal
    // ("当前单据已产生过对帐单，无法进行反审作业！") shown, true. The core's
    // cancel-audit tests the stored lines again.
    bool refuseCancelOnStatement();

    // One write of the core (a save, delete, audit or cancel-audit, each
    // one transaction) under the refusals every kind shows alike:
    // - the kind's own refusals first (own: true when it handled the failure);
    // - a row-version conflict: its message as an error, then reload (the
    //   list read again, the stored document shown);
    // - a refusal of one line (LineRefused): its message, then the cursor
    //   on the line's cell;
    // - a refusal of the postings: its message as a warning;
    // - any other failure: failed.
    // True when the write went through.
    // - 取消 (DbError::cancelled): goes on up to the command's work
    //   (asOneWork), which says so;
    // - the connection lost while the commit was on its way: the server is
    //   asked whether it was stored, and the user told (work: the command's
    //   word, "删除"; true when it was stored). A write without the word
    //   (the save) finds it out itself.
    struct WriteHandling {
        std::function<bool(const std::exception &)> own;
        std::function<void()> reload;
        std::function<void(const std::exception &)> failed;
        QString work;
    };
    bool runWrite(const std::function<void()> &write, const WriteHandling &handling);
    // One piece of work the user started with a command: its checks, its
    // write and the write's commit have one 取消 (db::CancellableWork),
    // whichever of their statements waits when it is pressed, on whatever
    // connection. work returns whether it went through; stopped, the
    // cancel's text is shown once the work has ended (nothing stored, an
    // entry keeps its input) and false returned. What shows the outcome
    // runs after it, outside the work.
    bool asOneWork(const std::function<bool()> &work);
    // The cancel's text: the entry kept, or the document left as it was.
    QString cancelledText() const;
    // A write whose commit lost its answer: stored or not, said to the user.
    bool settleLostWrite(const QString &work);
    // A write of the kind in one transaction that first reads the user's
    // right for the command on the kind's rights row again (a right taken
    // away at another workstation holds in this open window).
    void checkedWrite(Command command, const std::function<void()> &write);
    // A failed handler: the transaction-failed box, the reason in text's %1
    // (the database's text without the statement). databaseOnly: only
    // database failures are shown, with the database's whole text; any
    // other failure goes on up.
    std::function<void(const std::exception &)> transactionFailed(const QString &text, bool databaseOnly = false);
    // The same as a plain warning; a text without %1 is shown as it stands.
    std::function<void(const std::exception &)> warningFailed(const QString &text, bool databaseOnly = false);

private:
    void buildUi();
    // The form's parts, built in this order; the keys of line entry.
    void buildToolBar(QVBoxLayout *top);
    void buildTitleRow(QVBoxLayout *top);
    void buildLineGrids(QVBoxLayout *top);
    void addLineKeys();
    void readListOn(const QString &number, MissingShows missing, bool show);
    QWidget *buildPanel(const QList<FieldSpec> &fields, int columns, QWidget *parent);
    QWidget *makeField(const FieldSpec &spec, QWidget *parent);
    void applyShowInPrice();
    void applyStatusRule();
    void setStateLabel();
    void focusNext(const FieldSpec &spec);
    void loadLines(int index, const QString &number);
    void openHinted();
    bool quickAddAllowed(const QString &formName, const QString &refusal);

    const DocumentDescription &m_kind;
    DocumentFormConfig m_config;
    const DocumentService *m_service = nullptr;
    CommandWords m_words;
    bool m_savingAndNew = false;
    // A save whose commit lost its connection: whether it was stored is
    // found out (see Database::lostCommitOutcome) before anything is saved
    // again, so that a document is never stored twice.
    enum class LostSave { Stored, NotStored, Unknown };
    struct SaveInDoubt {
        bool isNew = true;
        QString number;  // the document changed (a new one: drawn in the lost transaction)
    };
    std::optional<SaveInDoubt> m_saveInDoubt;
    LostSave settleLostSave();
    void finishSave(bool isNew, const QString &number);
    db::Database *m_db = nullptr;
    FormRights m_rights;
    DocumentSettings m_settings;
    CommandState m_state = CommandState::Empty;
    bool m_entry = false;
    bool m_shown = false;
    bool m_settingTag = false;
    double m_partnerTax = 0;
    QString m_pendingNumber;
    QList<QSqlRecord> m_list;
    int m_row = -1;
    // The user's list: its statement and the documents saved into it.
    QString m_listSql;
    db::Params m_listParams;
    QStringList m_listAdded;
    QList<QSqlRecord> readList(const QString &number);
    QHash<QString, QWidget *> m_fields;     // by lower-case name
    QHash<QString, QLabel *> m_labels;
    QHash<QString, FieldSpec> m_specs;       // by lower-case name
    QList<ui::LineGrid *> m_grids;
    QList<DocumentLines *> m_lines;
    // What the form shows, to be shown again when 新增 fails half way
    // (the connection lost while the new document's presets are read).
    struct ShownDocument;
    ShownDocument shownDocument() const;
    void showAgain(const ShownDocument &shown);
};

}  // namespace kelvo::documents
