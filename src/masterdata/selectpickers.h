#pragma once
// The pickers every screen uses to choose one master record, and the match
// lists that choose among several rows a typed text found.
//
// Each picker is created for one use, given its inputs, shown modally with
// exec(); its results are valid only when exec() returns QDialog::Accepted
// (OK); any other close leaves them empty.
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

#include "platform/matchlist.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class DataGrid;
class TCategoryTree;
}

namespace kelvo::masterdata {

// The shape of the lookup pickers: a tool bar, an optional search strip
// ("查询栏位", "查询关键字", search button), the grid DBGridEh1 whose columns
// come from the user's grid settings, and a status line.
class TFrmSelectBase : public QDialog {
    Q_OBJECT
public:
    struct SearchField {
        QString caption;
        QString column;  // empty: no column (the whole list)
    };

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

protected:
    TFrmSelectBase(const QString &formName, const QString &caption, bool searchStrip, QWidget *parent,
                   db::Database *db);
    db::Database &database() const;
    void setSearchFields(const QList<SearchField> &fields, int defaultIndex);
    // Runs a statement into the grid and builds the user's columns.
    void openList(const QString &sql, const QList<QPair<QString, QVariant>> &params = {});
    QString selectedColumn() const;

    virtual void search() = 0;
    virtual QString emptyWarning() const = 0;
    virtual QString statusText(int rows, int current) const = 0;
    virtual void takeResult() = 0;

    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    void updateStatus();

    QList<SearchField> m_fields;

private:
    db::Database *m_db = nullptr;
};

class TFrmSelectCustomer : public TFrmSelectBase {
    Q_OBJECT
    Q_PROPERTY(int ShowType MEMBER ShowType)
    Q_PROPERTY(QString CustomerNo MEMBER CustomerNo)
    Q_PROPERTY(QString CustomerName MEMBER CustomerName)
public:
    explicit TFrmSelectCustomer(QWidget *parent = nullptr, db::Database *db = nullptr);
    int ShowType = 3;  // 1 suppliers, 2 customers, 3 all
    QString CustomerNo;
    QString CustomerName;

protected:
    void showEvent(QShowEvent *e) override;
    void search() override;
    QString emptyWarning() const override;
    QString statusText(int rows, int current) const override;
    void takeResult() override;

private:
    QString kindCondition() const;
    bool m_opened = false;
};

class TFrmSelectItem : public TFrmSelectBase {
    Q_OBJECT
public:
    explicit TFrmSelectItem(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString ItemNo;
    QString ItemName;

protected:
    void search() override;
    QString emptyWarning() const override;
    QString statusText(int rows, int current) const override;
    void takeResult() override;
};

class TFrmSelectUser : public TFrmSelectBase {
    Q_OBJECT
public:
    explicit TFrmSelectUser(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString UserNo;
    QString UserName;

protected:
    void search() override;
    QString emptyWarning() const override;
    QString statusText(int rows, int current) const override;
    void takeResult() override;
};

class TFrmSelectWarehouse : public TFrmSelectBase {
    Q_OBJECT
public:
    explicit TFrmSelectWarehouse(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString WarehouseNo;
    QString WarehouseName;

    // "编辑": the warehouse list window; the list is read again once it closes.
    void EditButtonClick();
    void reloadList();

protected:
    void search() override {}
    QString emptyWarning() const override;
    QString statusText(int rows, int current) const override;
    void takeResult() override;
};

// Tree pickers over a category table; the result is the key kept by the
// selected node.
class TFrmSelectTreeBase : public QDialog {
    Q_OBJECT
public:
    QToolBar *ToolBar1 = nullptr;
    QAction *SelectButton = nullptr;
    QAction *CloseButton = nullptr;
    void SelectButtonClick();

protected:
    TFrmSelectTreeBase(const QString &formName, const QString &caption, const QString &chooseCaption,
                       QWidget *parent);
    virtual bool hasSelection() const = 0;
    virtual QString selectedKey() const = 0;
    virtual QString noSelectionWarning() const = 0;
    virtual void takeKey(const QString &key) = 0;
    QWidget *m_body = nullptr;
};

class TfrmSelectItemType : public TFrmSelectTreeBase {
    Q_OBJECT
public:
    explicit TfrmSelectItemType(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString ItemTypeNo;
    kelvo::ui::TCategoryTree *DBTreeView1 = nullptr;

protected:
    bool hasSelection() const override;
    QString selectedKey() const override;
    QString noSelectionWarning() const override { return QStringLiteral("没有选中任何类别！"); }
    void takeKey(const QString &key) override { ItemTypeNo = key; }
};

class TfrmSelectCustomerType : public TFrmSelectTreeBase {
    Q_OBJECT
public:
    explicit TfrmSelectCustomerType(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString CustomerTypeNo;
    kelvo::ui::TCategoryTree *DBTreeView1 = nullptr;

protected:
    bool hasSelection() const override;
    QString selectedKey() const override;
    QString noSelectionWarning() const override { return QStringLiteral("没有选中任何类别！"); }
    void takeKey(const QString &key) override { CustomerTypeNo = key; }
};

class TfrmSelectDept : public TFrmSelectTreeBase {
    Q_OBJECT
public:
    explicit TfrmSelectDept(QWidget *parent = nullptr, db::Database *db = nullptr);
    QString UserTypeNo;
    QTreeWidget *TreeView1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool hasSelection() const override;
    QString selectedKey() const override;
    QString noSelectionWarning() const override { return QStringLiteral("没有可供选择的资料！"); }
    void takeKey(const QString &key) override { UserTypeNo = key; }

private:
    db::Database *m_db = nullptr;
    bool m_loaded = false;
};

// Match lists over the caller's query.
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

}  // namespace kelvo::masterdata
