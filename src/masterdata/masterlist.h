#pragma once
// TFrmMasterList: the shared shape of the master-data list windows (items,
// partners, employees, warehouses, accounts, movement types): a tool bar, a
// search panel, the list grid DBGridEh1 over the list's statement, a status
// line and, where the list has one, a category tree on the left. Each list
// is a MasterListConfig plus its own handlers; its modal editor derives
// from TFrmMasterEditor.
//
// Commands are enabled by the login user's rights on the form name
// (ReadFormRights), read when the window is first shown; no rights row means
// every command off. The tree's commands follow the category rights of the
// login state instead.
//
// Optional parts a list switches on in its MasterListConfig:
// - a second grid below the list that follows the list's current row
//   (`detail`), with a rights row of its own whose SearchFlag shows it;
// - a check box that hides stopped rows in tree selections and searches;
// - the core's delete rules of its rows (masters::Master): usage asked before
//   the question and again inside the delete's transaction;
// - a row version: a table with UserEditFlag is modified only while the row
//   still has the version the list read ("资料已被其他用户修改，请重新读取。"
//   otherwise, and the row is read again).
// "刷新" (F5) reads the tree and the list again, with what other
// workstations changed, keeping the current category and row.
// Editors can also work without a shown list (quick add from a document):
// they are then given the list's configuration instead of the list.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/masterrows.h"
#include "core/rights.h"
#include "db/database.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QCheckBox;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kelvo::ui {
class DataGrid;
class TCategoryTree;
}  // namespace kelvo::ui

namespace kelvo::masterdata {

class TFrmMasterList;
class TFrmMasterEditor;

// Reason given when a row changed or went at another workstation since the
// list read it.
QString rowChangedReason();

struct MasterListConfig {
    QString formName;    // "FrmWarehouse": rights, grid settings
    QString caption;     // "仓库资料维护" ...
    QString table;       // the table the list shows and the editor writes
    QString keyField;    // its key column
    QString openSql;     // opening statement with its order
    QString orderBy;     // "WarehouseNo": order of a search

    // Search panel: captions and columns; none = no search panel. With
    // keywordColumns set, the panel has only the keyword box, matched
    // against any of these columns.
    QList<QPair<QString, QString>> searchFields;
    int defaultSearchIndex = 0;
    QStringList keywordColumns;
    bool trimKeyword = false;
    QString searchLabel = QStringLiteral("查询关键字");

    bool titleSort = false;
    QString reportName;  // empty: no print command (and no PrintFlag)
    // Columns of the list's statements; empty: every column ("*").
    QStringList columns;
    // A search entry whose condition is not "column like :A1" (:A1 is the
    // escaped pattern): returns the condition, or empty for the default.
    std::function<QString(int index)> searchCondition;
    bool popupMenu = true;
    QString printButtonName = QStringLiteral("PrintButton");
    QString gridName = QStringLiteral("DBGridEh1");

    // Category tree (items, partners, employees).
    struct Tree {
        QString table, keyField, nameField, parentField;
        QString listField;     // the list's column holding the category ("UserTypeNo")
        QString subtreeSql;    // query of the keys below :A1 (dialect::getUserType("A1") ...)
        QStringList buttonCaptions;  // add, modify, delete
        bool canAdd = false, canEdit = false, canDelete = false;
        QString noCategoryWarning;
    };
    bool hasTree = false;
    Tree tree;

    // Check box on the search panel ("忽略停用商品"): when ticked, tree
    // selections and searches list only rows whose stoppedColumn holds
    // activeValue. Empty caption: no check box.
    QString stoppedCaption;
    QString stoppedColumn = QStringLiteral("EnabledFlag");
    QString activeValue = QStringLiteral("正常");
    bool stoppedDefault = false;

    // Condition every tree selection and search also applies (with a
    // leading " and "; its values bound through listParams, named other
    // than A1 and S1; openSql binds them too): the rows a user may not see at all.
    QString listCondition;
    db::Params listParams;

    // Second grid below the list, read again whenever the list's current
    // row or data change (not while an editor writes a row).
    struct Detail {
        QString gridName = QStringLiteral("dbgrdh1");
        QString title;            // title bar above the grid; empty: none
        QString rightsForm;       // its own rights row ("FrmPrice"); empty: none
        QString listGridSetCaption;  // with gridSetCaption: dxBarButton1's caption in the "栏位设置" sub-menu
        QString gridSetCaption;   // dxBarButton6: grid settings of the second grid; empty: none
        bool titleSort = false;
        // Statement and parameters for the list's current row (an empty
        // record when the list is empty).
        std::function<QPair<QString, db::Params>(TFrmMasterList *list, const QVariantMap &row)> statement;
    };
    bool hasDetail = false;
    Detail detail;

    // The core's delete rules of the list's rows: usage is asked before the
    // question and again, under the row's lock, inside the delete's
    // transaction. Unset: the row is deleted without a check.
    std::optional<masters::Master> master;
    // Columns of the row that name other master rows (an item's category and
    // supplier): the save locks them and refuses when one is gone.
    QList<std::pair<QString, masters::Master>> references;

    // Messages of the shared commands.
    QString modifyEmptyWarning;
    QString deleteEmptyWarning;
    QString deleteQuestion;
    // A question that depends on the current row (an account with a
    // balance); empty or unset: deleteQuestion.
    std::function<QString(TFrmMasterList *list)> deleteQuestionOf;
    QString deleteFailure = QStringLiteral("作业删除过程中发生错误，请您稍候再试。");

    // The list's own parts.
    std::function<TFrmMasterEditor *(TFrmMasterList *list)> createEditor;
    // Tree button handlers.
    std::function<void(TFrmMasterList *list)> treeAdd, treeEdit, treeDelete;
};

class TFrmMasterList : public QWidget {
    Q_OBJECT
public:
    explicit TFrmMasterList(MasterListConfig config, QWidget *parent = nullptr, db::Database *db = nullptr);
    ~TFrmMasterList() override;

    const MasterListConfig &config() const { return m_cfg; }
    db::Database &database() const;

    // Rights row (read when first shown).
    bool CanAdd = false, CanEdit = false, CanDelete = false, CanExport = false, CanPrint = false,
         CanSetGrid = false;
    // Rights row of the second grid (config().detail.rightsForm).
    FormRights DetailRights;

    // Widgets by their component names.
    QToolBar *BarManager = nullptr;
    QAction *DeptAddButton = nullptr, *DeptEditButton = nullptr, *DeptDeleteButton = nullptr;
    QAction *AddButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr;
    QAction *dxBarButton1 = nullptr, *PrintButton = nullptr, *ExportButton = nullptr, *CloseButton = nullptr;
    QAction *RefreshButton = nullptr;  // "刷新" (F5): tree and list read again
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    kelvo::ui::DataGrid *DBGridEh1 = nullptr;
    kelvo::ui::TCategoryTree *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr, *PopupMenu2 = nullptr;
    QAction *AddMenu = nullptr, *EditMenu = nullptr, *DeleteMenu = nullptr, *PrintMenu = nullptr,
            *ExcelMenu = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;
    QStatusBar *dxStatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;
    QCheckBox *CheckBox1 = nullptr;        // stopped rows hidden
    QSplitter *spl1 = nullptr;             // list above, second grid below
    QWidget *DetailPanel = nullptr;        // title bar and second grid
    QLabel *DetailTitle = nullptr;
    kelvo::ui::DataGrid *DetailGrid = nullptr;
    QAction *dxBarButton6 = nullptr;       // grid settings of the second grid
    QToolButton *GridSetMenuButton = nullptr;  // "栏位设置" sub-menu
    QAction *GridSetAnchor = nullptr;      // the tool bar's grid-settings entry (insert before it)

    // Handlers.
    void FormShow();
    void AddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void ExportButtonClick();
    void PrintButtonClick();
    void CloseButtonClick();
    void RefreshButtonClick();
    void dxBarButton1Click();
    void SpeedButton1Click();
    void TreeView1Change();
    void DBGridEh1TitleBtnClick(int column);
    void DataSource1DataChange();
    // Reads the second grid again for the current row.
    void refreshDetail();
    void dxBarButton6Click();
    void DetailTitleBtnClick(int column);
    // Statement condition of the stopped-rows box (with a leading " and "),
    // empty when unticked.
    QString stoppedCondition();
    // The list's column list ("*" when the configuration names none).
    QString selectList();

    // The column of the search combo's entry; empty when nothing is chosen.
    QString SearchFieldName() const;
    // Writes every row to a file; filterIndex 1 xlsx, 2 csv, 3 htm, 4 rtf,
    // 5 txt (DataGrid::exportTypes()). The extension is appended unless the name ends with it.
    // Returns the name written, or an empty text on failure.
    QString exportToFile(const QString &fileName, int filterIndex);
    static QString exportFileName(const QString &chosen, int filterIndex);
    // The save dialog (replaceable by tests): file name and filter index,
    // or an empty name for Cancel.
    using SaveFileAsker = std::function<QString(QWidget *parent, int *filterIndex)>;
    static void setSaveFileAsker(SaveFileAsker asker);

    // Key of the selected category (tree lists); empty without one.
    QString currentCategory() const;

    // The list's rows, as the editor changes them.
    QVariantMap currentRecord() const;
    int currentRow() const;
    int rowCount() const;
    bool moveTo(int row);
    // Reads the row of key from the table and adds it at the end / puts
    // it in place of the current row.
    void appendRecordByKey(const QVariant &key);
    void refreshCurrentByKey(const QVariant &key);
    void removeCurrentRow();
    // While an editor writes a row the second grid is not read again.
    void setWriting(bool on) { m_writing = on; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // The window's parts, built in this order.
    void buildToolBar();
    void buildSearchPanel(QVBoxLayout *lay);
    QWidget *buildListArea();
    void buildTree(QVBoxLayout *lay, QWidget *listArea);
    void buildPopupMenu();
    void readRights();
    void applyRights();
    void openStatement(const QString &sql, const db::Params &params, bool buildColumns);
    QVariantList readRow(const QVariant &key);
    MasterListConfig m_cfg;
    db::Database *m_db = nullptr;
    bool m_shown = false;
    QString m_sortField;
    bool m_sortDesc = false;
    QString m_detailSortField;
    bool m_detailSortDesc = false;
    bool m_writing = false;
};

// The frame of the modal editors: OK BitBtn1 "确定" and Cancel BitBtn2
// "取消" (Esc), two record buttons that page through the list, Enter
// moves to the next field. Tag 1 adds, Tag 2 modifies the list's current
// row; the dialog stays open after a save.
class TFrmMasterEditor : public QDialog {
    Q_OBJECT
public:
    TFrmMasterEditor(TFrmMasterList *list, const QString &formName, const QString &caption,
                     const QString &priorCaption, const QString &nextCaption);
    // Without a shown list (quick add from a document): Tag 1 only; the
    // configuration names the table and key, the record buttons stay hidden
    // and rowAdded reports each new row.
    TFrmMasterEditor(const MasterListConfig &config, QWidget *parent, const QString &formName,
                     const QString &caption, const QString &priorCaption, const QString &nextCaption,
                     db::Database *db = nullptr);

    int Tag = 1;          // 1 add, 2 modify
    bool CanEdit = false; // modify: copied from the list
    QString CategoryPreset;  // add on a tree list: the selected category

    QPushButton *BitBtn1 = nullptr;  // "确定"
    QPushButton *BitBtn2 = nullptr;  // "取消"
    QPushButton *PriorButton = nullptr;
    QPushButton *NextButton = nullptr;
    QWidget *Body = nullptr;         // the fields go here

    TFrmMasterList *list() const { return m_list; }  // nullptr without a list
    const MasterListConfig &config() const { return m_cfg; }
    db::Database &database() const;
    void BitBtn1Click();
    void PriorButtonClick();
    void NextButtonClick();

protected:
    // The editor's own parts.
    virtual void clearFields() = 0;
    virtual void LoadRecord(const QVariantMap &row) = 0;
    // Checks in order; a failing one shows its warning, focuses its field
    // and returns false. add tells Tag 1 from Tag 2.
    virtual bool checkFields(bool add) = 0;
    // Column values of the row as the fields hold them (trimmed).
    virtual QVariantMap fieldValues() const = 0;
    virtual QWidget *keyField() const { return nullptr; }
    // After an add, the boxes still holding what was saved: empties what
    // the next record cannot share (its number ...) and puts the focus
    // where the next one starts.
    virtual void afterAdd() {}
    virtual QString addFailure() const { return QStringLiteral("数据保存过程中发生错误，请您稍候再试。"); }
    virtual QString modifyFailure() const { return addFailure(); }
    virtual QString modifyDone() const { return QStringLiteral("数据修改成功！"); }
    // A new number another row holds (one that another workstation added
    // after the checks, too): the screen's own words, never the database's.
    virtual QString keyTakenText(const QString &key) const;
    // Failure texts may hold %1: it becomes the database's reason, and the
    // text then stands alone ("…错误原因为【%1】。").
    // Runs inside the save's transaction after the row is written (key: the
    // row's key); a throw rolls everything back.
    virtual void saveInTransaction(db::Database &db, bool add, const QVariant &key)
    {
        Q_UNUSED(db);
        Q_UNUSED(add);
        Q_UNUSED(key);
    }
    // Enter in `from` moves to `to` (its text selected) instead of the next field.
    void setEnterNext(QWidget *from, QWidget *to) { m_enterNext.insert(from, to); }
    // Runs onExit whenever the user leaves the field, changed or not (a
    // message box or a picker taking the focus for a moment is no leave).
    void setOnExit(QWidget *field, std::function<void()> onExit) { m_onExit.insert(field, std::move(onExit)); }
    // Shows a failure: text with %1 filled by the reason, or text plus a reason line.
    void showFailure(const QString &text, const std::exception &e);

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

signals:
    void rowAdded(const QVariant &key);

private:
    void init(const QString &formName, const QString &caption, const QString &priorCaption,
              const QString &nextCaption);
    void writeRow(bool add);
    // Whether the write failed because its new key is taken.
    bool keyTakenBy(const std::exception &e, const QVariant &newKey);
    TFrmMasterList *m_list;
    MasterListConfig m_cfg;
    db::Database *m_db = nullptr;
    bool m_prepared = false;
    QHash<QWidget *, QWidget *> m_enterNext;
    QHash<QWidget *, std::function<void()>> m_onExit;
};

}  // namespace kelvo::masterdata
