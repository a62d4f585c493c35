#pragma once
// TfrmItemInOut "商品拆组资料维护": the bill of materials of one item, a
// header (the assembled item, its unit and unit price, a note) and the
// component lines in the line grid AGrid. Bills live in
// ItemInOutMasterTable / ItemInOutDetailTable and are replaced whole on
// saving.
//
// The item list opens the window for its current item: it shows the form
// "frmItemInOut" through the screen registry and then calls OpenByItemNo
// (a slot, so a caller without this header can use
// QMetaObject::invokeMethod(w, "OpenByItemNo", Q_ARG(QString, no))).
//
// Saving and deleting each run in one transaction that also checks the
// header's row version (UserEditFlag): the header is updated or deleted
// only with the version this window loaded, so a bill that another
// workstation saved or deleted meanwhile is refused with the conflict
// message and read again. Quantities and prices that are no numbers refuse
// the save naming their row; amounts are recomputed at save.
//
// Item selection: "选择明细" (F2) and a double-click on columns 1 to 8 in
// edit mode call the selector, by default the multi-select item window
// TFrmSelectItem_2 (kind 15, writing through the bill's LineEntryHost);
// setItemSelector installs another one (tests), which may write its items
// with AddItemLine.

#include "platform/numberbox.h"
#include "platform/closequery.h"
#include "platform/linegrid.h"

#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QVBoxLayout;

namespace kelvo::db {
class Database;
}

namespace kelvo::masterdata {

class ItemInOutLineHost;

class TfrmItemInOut : public QWidget, public kelvo::ui::CloseQuery {
    Q_OBJECT
public:
    explicit TfrmItemInOut(QWidget *parent = nullptr, db::Database *db = nullptr);
    ~TfrmItemInOut() override;

    // Grid columns.
    enum Col {
        ColItemNo = 1, ColItemName, ColItemSpec, ColItemColor, ColItemLogo, ColItemMaterial, ColItemDefine1,
        ColItemDefine2, ColUnit, ColQuantity, ColUnitPrice, ColAmount, ColNote
    };
    static constexpr int MinLineRows = 15;

    // Button states: 1 the item has no bill, 2 a saved bill is shown, 3 editing.
    int ButtonState() const { return m_state; }
    bool BrowseFlag() const { return m_browse; }
    QString ItemNo() const;
    // Row version of the loaded header as "0x…" (empty: no bill loaded).
    QString LoadedVersion() const;

    // Rights of the user on frmItemInOut (read on creation).
    bool CanEdit = false, CanDelete = false, CanPrint = false;

    // Widgets by component name.
    QToolBar *ToolBar1 = nullptr;
    QAction *EditButton = nullptr, *DeleteButton = nullptr, *SaveButton = nullptr, *CancelButton = nullptr,
            *PrintButton = nullptr, *CloseButton = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *edt_ItemNo = nullptr, *edt_ItemName = nullptr, *edt_ItemSpec = nullptr;
    QComboBox *edt_ItemUnit = nullptr;
    ui::NumberBox *edt_ItemUnitPrice = nullptr;
    QLineEdit *edt_ItemInOutMasterNote = nullptr;
    QLineEdit *edt_ItemInOutWorkUser = nullptr;  // user name; number in property "Hint"
    kelvo::ui::LineGrid *AGrid = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *GridSetMenu = nullptr;                // "表格设置"
    QList<QAction *> ColumnItems;                // "隐藏【…】", columns 3..8 and 13
    QAction *AddLineMenu = nullptr, *InsertLineMenu = nullptr, *DeleteLineMenu = nullptr,
            *SelectItemMenu = nullptr, *ImportMenu = nullptr, *ExportMenu = nullptr;
    QStatusBar *TipBar = nullptr;
    QLabel *TipLabel = nullptr;

    static QString defaultHint();

    // The item-selection window (tag 15); an empty selector: nothing opens.
    using ItemSelector = std::function<void(TfrmItemInOut *form)>;
    static void setItemSelector(ItemSelector selector);
    // Writes the item into the next line whose item number is empty (adding
    // rows as needed): columns 1 to 9 from the item, quantity 1, unit price
    // 0 and the amount. Refused (false) for an unknown item, and with the
    // company option ExistItem for an item already in the lines.
    bool AddItemLine(const QString &itemNo);

    // File dialogs of import and export (tests replace them): the chosen
    // file, or an empty text for Cancel.
    using FileAsker = std::function<QString(QWidget *parent, bool save)>;
    static void setFileAsker(FileAsker asker);

    // Handlers.
    void EditButtonClick();
    void DeleteButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    void PrintButtonClick();
    void CloseButtonClick();
    void AddLineClick();
    void InsertLineClick();
    void DeleteLineClick();
    void SelectItemClick();
    void ImportClick();
    void ExportClick();
    void ColumnItemClick(int col, bool hide);

    bool FormCloseQuery() override;
    // Unsaved edits since "修改".
    bool isModified() const { return m_modified; }

public slots:
    void OpenByItemNo(const QString &itemNo);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class ItemInOutLineHost;
    void buildUi();
    // The window's parts, built in this order.
    void buildToolBar(QVBoxLayout *top);
    void buildHeader(QVBoxLayout *top);
    void buildLines(QVBoxLayout *top);
    void buildLineMenu();
    void buildFooter(QVBoxLayout *top);
    void ResetForItem(const QString &itemNo);
    // Reads the header row of the item; false when there is none.
    bool LoadBillOfMaterials(const QString &itemNo);
    void SetButtonState(int state);
    void SetLinesReadOnly(bool browse);
    void reread();
    void fillItemRow(int row, const QVariantMap &item);
    QVariantMap readItem(const QString &itemNo) const;
    QStringList unitsOf(const QString &itemNo) const;
    void recomputeAmount(int row);
    bool itemElsewhere(const QString &itemNo, int exceptRow) const;
    ui::LineGrid::EditResult checkItemCell(int row, const QString &typed);
    ui::LineGrid::EditResult checkUnitCell(int row, const QString &chosen, const QString &before);
    void showCellHint(int row, int col);
    void markModified() { if (!m_browse) m_modified = true; }
    db::Database &database() const;

    db::Database *m_db = nullptr;
    int m_state = 1;
    bool m_browse = true;
    bool m_modified = false;
    QVariant m_loadedVersion;  // UserEditFlag of the loaded header; invalid: none
};

}  // namespace kelvo::masterdata
