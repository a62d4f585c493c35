#pragma once
// The pickers every screen uses to choose one master record, and the match
// lists that choose among several rows a typed text found.
//
// Each picker is created for one use, given its inputs, shown modally with
// exec(); its results are valid only when exec() returns QDialog::Accepted
// (OK); any other close leaves them empty.
//
// Every lookup picker is one TFrmSelectList configured by a LookupPickerKind
// (view, result columns, search fields, words); every tree picker one
// TFrmSelectTree configured by a TreePickerKind. The named classes below are
// those configurations with their results under their own names.
//
//   TFrmSelectCustomer dlg(this);
//   dlg.ShowType = 1;                        // suppliers
//   if (dlg.exec() == QDialog::Accepted) box->setText(dlg.CustomerNo);
//
// Keywords are bound as parameters; "%" and "_" typed by the user match
// themselves.

#include <QDialog>
#include <QList>
#include <QPair>

#include "platform/categorytree.h"
#include "platform/matchlist.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class DataGrid;
}

namespace kelvo::entry {

// What a lookup picker lists and says: everything its kinds differ in. The
// names are fixed in code, never taken from data.
struct LookupPickerKind {
    struct SearchField {
        QString caption;
        QString column;  // empty: no column (the first list again)
    };
    QString formName;         // object name: grid settings, window bounds
    QString caption;
    QString view;             // table or view listed
    QString keyColumn;        // the chosen record's number ...
    QString nameColumn;       // ... and name
    QString listCondition;    // condition of the first list (none when empty)
    QString searchCondition;  // condition every search adds
    QString order;            // "ItemTypeNo,ItemNo"
    QList<SearchField> searchFields;  // none: no search strip
    int defaultSearchField = 0;
    bool trimKeyword = false;     // surrounding blanks of the keyword dropped
    bool searchButton = false;    // "查询" on the tool bar
    bool editButton = false;      // "编辑" on the tool bar
    bool listWhenShown = false;   // the first list waits for the first show
    QString emptyWarning;         // "选择" with no row
    QString noRowsText;           // status line of an empty list
    QString rowsText;             // status line: %1 rows, %2 the current row
};

// The lookup picker: a tool bar, an optional search strip ("查询栏位",
// "查询关键字", search button), the grid DBGridEh1 whose columns come from
// the user's grid settings, and a status line, over the kind's view.
class TFrmSelectList : public QDialog {
    Q_OBJECT
public:
    using SearchField = LookupPickerKind::SearchField;
    explicit TFrmSelectList(LookupPickerKind kind, QWidget *parent = nullptr, db::Database *db = nullptr);
    const LookupPickerKind &kind() const { return m_kind; }

    // The chosen record after OK.
    QString SelectedNo;
    QString SelectedName;

    kelvo::ui::DataGrid *DBGridEh1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *SelectButton = nullptr;   // "选择"
    QAction *SearchAction = nullptr;   // "查询" (item picker)
    QAction *GridSetButton = nullptr;  // "设置栏位"
    QAction *EditButton = nullptr;     // "编辑" (warehouse picker)
    QAction *CloseButton = nullptr;    // "关闭"
    QComboBox *ComboBox1 = nullptr;    // "查询栏位"
    QLineEdit *Edit1 = nullptr;        // "查询关键字"
    QPushButton *SpeedButton1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void SelectButtonClick();
    void SpeedButton1Click();
    void GridSetButtonClick();
    // Reads the first list again.
    void reloadList();

protected:
    db::Database &database() const;
    // A condition of the caller's inputs added to every list (none when empty).
    virtual QString inputCondition() const { return {}; }
    QString selectedColumn() const;
    void search();
    void openList(const QString &sql, const QList<QPair<QString, QVariant>> &params = {});
    QString statement(const QStringList &conditions) const;

    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    void updateStatus();

private:
    LookupPickerKind m_kind;
    db::Database *m_db = nullptr;
    bool m_listed = false;
};

// The pickers of the program: each a kind of TFrmSelectList whose result
// keeps its own names.
class TFrmSelectCustomer : public TFrmSelectList {
    Q_OBJECT
    Q_PROPERTY(int ShowType MEMBER ShowType)
    Q_PROPERTY(QString CustomerNo MEMBER CustomerNo)
    Q_PROPERTY(QString CustomerName MEMBER CustomerName)
public:
    explicit TFrmSelectCustomer(QWidget *parent = nullptr, db::Database *db = nullptr);
    int ShowType = 3;  // 1 suppliers, 2 customers, 3 all
    QString &CustomerNo = SelectedNo;
    QString &CustomerName = SelectedName;

protected:
    QString inputCondition() const override;
};

class TFrmSelectItem : public TFrmSelectList {
    Q_OBJECT
public:
    explicit TFrmSelectItem(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString &ItemNo = SelectedNo;
    QString &ItemName = SelectedName;
};

class TFrmSelectUser : public TFrmSelectList {
    Q_OBJECT
public:
    explicit TFrmSelectUser(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString &UserNo = SelectedNo;
    QString &UserName = SelectedName;
};

class TFrmSelectWarehouse : public TFrmSelectList {
    Q_OBJECT
public:
    explicit TFrmSelectWarehouse(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString &WarehouseNo = SelectedNo;
    QString &WarehouseName = SelectedName;

    // "编辑": the warehouse list window; the list is read again once it closes.
    void EditButtonClick();
};

// What a tree picker shows: a category table and the picker's words.
struct TreePickerKind {
    QString formName;
    QString caption;
    QString chooseCaption;       // "选择"
    QString treeName;            // object name of the tree
    QString table, keyField, nameField, parentField;
    kelvo::ui::CategoryText text = kelvo::ui::CategoryText::NameOnly;
    Qt::SortOrder topOrder = Qt::AscendingOrder;
    bool expandOnSelect = true;  // a selected node opens its level
    QString noSelectionWarning;
};

// The tree picker over a category table; the result is the key kept by the
// selected node.
class TFrmSelectTree : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectTree(TreePickerKind kind, QWidget *parent = nullptr, db::Database *db = nullptr);
    const TreePickerKind &kind() const { return m_kind; }

    QString SelectedKey;  // after OK
    QToolBar *ToolBar1 = nullptr;
    QAction *SelectButton = nullptr;
    QAction *CloseButton = nullptr;
    kelvo::ui::TCategoryTree *Tree = nullptr;
    void SelectButtonClick();

private:
    TreePickerKind m_kind;
};

class TfrmSelectItemType : public TFrmSelectTree {
    Q_OBJECT
public:
    explicit TfrmSelectItemType(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString &ItemTypeNo = SelectedKey;
    kelvo::ui::TCategoryTree *DBTreeView1 = Tree;
};

class TfrmSelectCustomerType : public TFrmSelectTree {
    Q_OBJECT
public:
    explicit TfrmSelectCustomerType(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString &CustomerTypeNo = SelectedKey;
    kelvo::ui::TCategoryTree *DBTreeView1 = Tree;
};

class TfrmSelectDept : public TFrmSelectTree {
    Q_OBJECT
public:
    explicit TfrmSelectDept(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString &UserTypeNo = SelectedKey;
    kelvo::ui::TCategoryTree *TreeView1 = Tree;
};

// Match lists over the caller's query: each a set of columns of TMatchList.
class TfrmSelectCustomer1 : public kelvo::ui::TMatchList {
    Q_OBJECT
public:
    explicit TfrmSelectCustomer1(QWidget *parent = nullptr);
};

class TFrmSelectItem_4 : public kelvo::ui::TMatchList {
    Q_OBJECT
public:
    explicit TFrmSelectItem_4(QWidget *parent = nullptr);
};

}  // namespace kelvo::entry
