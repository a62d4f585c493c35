#pragma once
// TFrmStockDoc: the stock document screens with quantity and price lines on
// the document form frame: the other stock-in and other stock-out
// (TFrmInStocks, TFrmOutStocks: this class configured by their StockScreen
// and their kind's description) and the
// transfer (TFrmMoveStocks, derived with its own StockScreen); the stock
// count (TFrmCheckStocks) derives from it with its own lines and save, and
// so does the cost adjustment (TFrmCost: lines of an amount, its own core
// behind 保存, 删除, 审核 and 反审).
// The frame keeps the list, the commands and the line grid AGrid (columns
// 1 to 9 the item and its unit, 10 quantity, 11 unit price, 12 amount, 13
// line note); this screen adds the header (warehouse, person and department
// lookup boxes, for the other stock-in and stock-out the movement type
// 异动原因 of its direction, related number and note), the presets of a new
// document from the user's settings, the stock warnings of line entry, and
// the commands 保存, 保存新增, 删除, 审核 and 反审. The checks with their
// messages and focus run here, before the core's transaction; the writing
// is the core's.
// A user under ShowInPrice never sees price, amount or total amount, and
// 导出明细 leaves them out of the file.
//
// stockTipText, stockRelations and activeGoods serve the stock count too.

#include "core/stockdocs.h"
#include "documents/documentform.h"
#include "documents/partnerboxes.h"
#include "documents/searchdialog.h"
#include "platform/lookupbox.h"

#include <QList>
#include <QSet>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace kelvo::stock {

// The fixed hint of the stock documents' line grids.
QString stockTipText();
// 关联 of the stock documents: only 新增商品, on Ctrl+W; no price history.
void stockRelations(documents::DocumentForm &form);
// Of `items`, those that are active items and no service (a statement for
// 200 of them).
QSet<QString> activeGoods(db::Database &db, const QStringList &items);
// A setting's record preset into a lookup box: the box, the setting of the
// number and the one of the name.
struct StockPreset {
    QString field, key, nameKey;
};
void presetBoxes(documents::DocumentForm &form, const QList<StockPreset> &presets);

// The frame configuration of a stock screen around its own header: the
// totals DBNumberEditEh1 (quantity) and DBNumberEditEh2 (amount, hidden
// under ShowInPrice) below, the line grid AGrid, number Edit1, date
// DateTimePicker1, warehouse DBEditEh1 (first focus), 列印, no 选单.
struct StockFrame {
    QList<documents::FieldSpec> header;
    QString quantityCaption, quantityColumn, amountCaption, amountColumn;
    bool frameTotals = true;  // the frame sums the lines into the totals
    int lineKind = 0;
    documents::DocumentLinesConfig lines;
    QStringList lineColumns;  // the grid's columns after the item's 0 to 9
    QString workPersonField, cancelFocus;
    QString addText = QStringLiteral("新增状态"), editText = QStringLiteral("修改状态");
    QString statusPrefix = QStringLiteral("审核状态:");
    QString editRefusal;  // 修改 of an audited document
};
documents::DocumentFormConfig stockFormConfig(const StockFrame &frame);

// One check of the header at save, in the screen's order; a refusal shows
// the message and focuses the field.
struct StockHeaderCheck {
    enum class Rule {
        Warehouse,     // field names a warehouse
        PersonAtWork,  // field names a person at work
        Chosen,        // the combo box field has a non-empty choice
        Differs,       // field and other name different records
    };
    Rule rule;
    QString field;
    QString message;
    QString other = {};
};

// What sets one stock document screen apart, besides its frame configuration.
struct StockScreen {
    // The form of its kind's description. The service of a stock document
    // kind (DocumentDescription::stockMove) saves, deletes and audits it;
    // another kind's screen brings a service of its own (setCommands).
    QString formName;         // "FrmInStocks"
    QString title;            // the caption over the header
    QString workPersonField;  // 制单人
    QString personField;      // 经办人
    QString toWarehouseField;  // the transfer's to-warehouse; empty: none
    QString otherNoField = QStringLiteral("Edit2");  // 相关号码; empty: none
    QString noteField = QStringLiteral("Edit3");     // 备注信息
    QList<StockHeaderCheck> checks;
    QList<StockPreset> presets;  // a new document's presets, in order
    bool presetMoveType = false;  // and the setting's DefaultMoveType into 异动原因
    // Warnings of a shortage in the warehouse DBEditEh1 while lines are
    // typed: none, under the user's AutoStock, or under AutoStock with a
    // user without settings counting as on.
    enum class Warnings { None, AutoStock, AutoStockOrNoSettings } warnings = Warnings::None;
    QString deleteRefusal;         // deleting an audited document
    QString deleteQuestion;
    QString deleteFailure = QStringLiteral("作业删除过程中发生错误，请您稍候再试。");
    bool relistAfterFailedDelete = false;  // the list is read again after a failed delete too
    // A change refused because the document changed elsewhere keeps the
    // entry with what the user typed (the list read again, positioned on
    // the document; 取消 shows it as stored); otherwise the stored document
    // is shown at once.
    bool keepEntryOnConflict = false;
    QString auditInEntryRefusal;   // 审核 during an entry
    QString auditedRefusal;        // 审核 of an audited document; empty: the core's refusal
    // A shortage of the audit and the cancel-audit, the item's number in
    // %1; empty: the core's message (which names the warehouse).
    QString auditShortage, cancelShortage;
    QString scanCaption;  // the scan item's caption; empty: the frame's
    QList<int> widths;    // default column widths 0 to 13; empty: the frame's

    // A screen of reasons (the other stock-in and stock-out, made by
    // TFrmStockDoc(screen)): the captions of its date and number, the
    // title of the amount column, the refusal of 修改 of an audited
    // document; selectNextBox: Enter in the warehouse and the person
    // selects the next box's text.
    QString dateCaption, numberCaption, amountTitle, editRefusal;
    bool selectNextBox = false;
    // The kind's 单据设置 and 查询, installed with the screen
    // (registerStockScreen); none: installed elsewhere.
    void (*settingsDialog)(documents::DocumentForm &form) = nullptr;
    documents::SearchDialogKind (*searchDialog)() = nullptr;
};

// Registers the screen of a stock document kind (className, made by
// `create`) under screen.formName, with its dialogs.
void registerStockScreen(ui::ScreenRegistry &screens, const StockScreen &screen, const QString &className,
                         std::function<QWidget *(QWidget *parent)> create);

class TFrmStockDoc : public documents::DocumentForm {
    Q_OBJECT
public:
    // A screen of reasons (the other stock-in and stock-out) of the kind
    // of screen.formName.
    explicit TFrmStockDoc(const StockScreen &screen, QWidget *parent = nullptr, db::Database *db = nullptr);

    // A screen of reasons: its configuration of the frame and of its line
    // grid, from its words and its kind's description.
    static documents::DocumentFormConfig formConfig(const StockScreen &screen);
    static documents::DocumentLinesConfig linesConfig(const StockScreen &screen);
    // What the screens of reasons share (presets, person, the questions and
    // refusals they word alike) for the kind of formName.
    static StockScreen reasonScreen(const QString &formName);

    // Header and bottom editors by component name.
    ui::TLookupBox *DBEditEh1 = nullptr;  // 仓    库 (the transfer's 调出仓库)
    ui::TLookupBox *DBEditEh2 = nullptr;  // 经办人 (the transfer's 调入仓库)
    ui::TLookupBox *DBEditEh4 = nullptr;  // 部    门
    QComboBox *ComboBox1 = nullptr;       // 异动原因 (none on the transfer and the count)
    QLineEdit *Edit1 = nullptr;           // number
    QLineEdit *Edit2 = nullptr;           // 相关号码 (the count's 备注信息)
    QLineEdit *Edit3 = nullptr;           // 备注信息 (none on the count)
    QLineEdit *edt_WorkPerson = nullptr;  // 制单人 (StockScreen::workPersonField)
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *DBNumberEditEh1 = nullptr, *DBNumberEditEh2 = nullptr;  // 本单总量, 本单总额 (the count: 差异…)
    QLabel *Label8 = nullptr;                                          // "审核状态:…"

    // The movement types of the kind's direction, in the table's order
    // (none for a kind without reasons: the transfer and the count).
    QStringList moveTypes() const;
    // The document as the form holds it, for the core.
    StockDocHeader header() const;

    void ClearDocument() override;

protected:
    // A screen of its own description and frame configuration (the caller
    // links its lookup boxes).
    TFrmStockDoc(const StockScreen &screen, const documents::DocumentFormConfig &config, QWidget *parent,
                 db::Database *db);
    // The shared line configuration: the amount's title and the note column.
    static documents::DocumentLinesConfig stockLinesConfig(const QString &amountTitle, const QString &noteColumn);

    // The commands' words from the screen description, over the kind's
    // service's (a screen without a kind: over the plain words).
    CommandWords stockWords() const;
    // The commands' own steps of the stock documents: the note field takes
    // the focus after the grid, a change refused as changed elsewhere
    // keeps the entry where the screen says so, the list after a delete
    // (and a failed one where the screen says so) read again with the
    // cursor on the deleted document's place.
    void endEditing() override;
    SaveWrite prepareSave(bool isNew) override;
    void reloadAfterSaveConflict(const QString &number) override;
    void showAfterDelete(const QString &number, int row) override;
    void afterFailedDelete(const QString &number, int row) override;
    bool refuseCancelAudit(const QString &number) override;
    // After a delete: the list read again.
    virtual void listAfterDelete();
    // A stock shortage of the audit: the message with the item's number in
    // %1 (empty: the core's) on the line's item (a screen with two grids
    // finds the line's grid by its kind).
    bool refuseShortage(const std::exception &e, const QString &message) override;
    // What refuses 反审 of the shown audited document before the question
    // (empty: nothing).
    virtual QString cancelAuditRefusal() const { return {}; }
    const StockScreen &stockScreen() const { return m_screen; }
    // The box's lookup and its picker, the pick chained by m_picks (a
    // person's department lands in m_personDept).
    enum class BoxKind { Warehouse, Person, Dept };
    void linkBox(ui::TLookupBox *box, BoxKind kind);
    // linkBox, and after a pick the focus moves on to `next` (its text
    // selected with selectNext); a person found gives its department to
    // DBEditEh4 when that is still empty.
    void chainBox(ui::TLookupBox *box, BoxKind kind, QWidget *next, bool selectNext = false);

    void showEvent(QShowEvent *e) override;
    void presetNewDocument() override;
    void linesEmptied() override;

    documents::PickChain m_picks;
    QString m_personDept;

private:
    void setUpLookups();
    void fillMoveTypes();
    bool checkHeader();
    std::optional<QList<StockDocLine>> readLines();
    // The warnings of line entry: after an item (no quantity) less than one
    // unit in the warehouse, after a quantity more than it holds (none for
    // a service item). The entry goes on either way.
    double availableStock(const QString &itemNo, const QString &unit) const;
    void warnShortage(int row, std::optional<double> quantity);

    StockScreen m_screen;
    bool m_widthsSet = false;
};

}  // namespace kelvo::stock
