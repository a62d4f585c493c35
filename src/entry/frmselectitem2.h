#pragma once
// TFrmSelectItem_2 "商品资料选择": the multi-select item picker through which
// a document's line grid receives items in bulk. The user lists items by
// type (the type and every type below it), by a keyword in one of eight
// fields or by a partner's own item number, ticks any number of them and
// presses 选择: each ticked item, in list order, becomes one line of the
// caller's grid through its LineEntryHost (appendItemLine, quantity 1), as
// the picker's kind wants it.
//
//   TFrmSelectItem_2 dlg(host, kind().pickerKind, this);
//   dlg.exec();   // Accepted when anything was ticked
//
// Ticks are kept in memory as a set of item numbers (a new list starts
// unticked); the list is read once per search and never written. Keywords
// are bound as parameters, '%' and '_' match themselves. The list grid
// DBGridEh1 keeps the user's column layout under the form name; LXCheck
// (忽略停用商品) and SearchFieldNo (the search field's text) are kept in the
// settings file.

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolBar;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class DataGrid;
class TCategoryTree;
}  // namespace kelvo::ui

namespace kelvo::entry {

class LineEntryHost;
struct ItemLineSource;

class TFrmSelectItem_2 : public QDialog {
    Q_OBJECT
public:
    TFrmSelectItem_2(LineEntryHost &host, int kind, QWidget *parent = nullptr, db::Database *db = nullptr);
    ~TFrmSelectItem_2() override;

    int kind() const { return m_kind; }

    // The search fields in the order of ComboBox1.
    static const QStringList &searchFieldCaptions();

    // Ticks of the current list.
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    int tickedCount() const { return int(m_ticked.size()); }

    // Widgets by component name.
    QToolBar *ToolBar1 = nullptr;
    QAction *AddButton = nullptr;     // "选择"
    QAction *dxBarButton1 = nullptr;  // "栏位设置"
    QAction *CloseButton = nullptr;   // "退出"
    kelvo::ui::TCategoryTree *DBTree = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;  // "忽略停用商品"
    QCheckBox *CheckBox2 = nullptr;  // "连续选择" (hidden)
    QCheckBox *CheckBox3 = nullptr;  // "全部选择/全部不选择"
    kelvo::ui::DataGrid *DBGridEh1 = nullptr;  // the list
    kelvo::ui::DataGrid *DBGridEh2 = nullptr;  // stock per warehouse
    kelvo::ui::DataGrid *DBGridEh3 = nullptr;  // the item's numbers at partners
    QStatusBar *dxStatusBar1 = nullptr;

    // Handlers.
    void AddButtonClick();
    void SpeedButton1Click();
    // Lists the items of the selected type and every type below it.
    void DBTreeChange();
    void CheckBox3Click();
    // A title click: the first one sorts descending, the next ascending.
    void DBGridEh1TitleClick(const QString &fieldName);
    void dxBarButton1Click();
    void CloseButtonClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    db::Database &database() const;
    void listItems(const QString &condition, const QList<QPair<QString, QVariant>> &params);
    void loadDetails();
    void updateStatus();
    QString itemNoAt(int row) const;
    ItemLineSource sourceAt(int row) const;

    LineEntryHost &m_host;
    int m_kind = 0;
    db::Database *m_db = nullptr;
    QSet<QString> m_ticked;
    QString m_detailItem;
    bool m_shown = false;
    bool m_columnsBuilt = false;
};

}  // namespace kelvo::entry
