#pragma once
// "系统使用权限设置": the login users (employees with a row in SetUserTable),
// their fifteen general rights and their rights on every form of
// ProgramTable, one page of flag grids per kind of form.
//
// Passwords are kept as hashes and never shown: the password box starts
// empty; a modify that leaves it untouched keeps the stored password, and
// anything typed (clearing included) becomes the new one. A modify replaces
// the user's rows of the forms on the pages and keeps his rows of any other
// form. A copy-add can copy the grid layouts of the user it starts from.

#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableWidget;
class QTabWidget;
class QToolBar;
class QVBoxLayout;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::admin {

class TFrmPurview : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPurview(QWidget *parent = nullptr, db::Database *db = nullptr);

    // Left panel.
    ui::TLookupBox *edt_Dept = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QTableWidget *AGrid = nullptr;  // user number, user name
    // Editor.
    ui::TLookupBox *edt_UserNo = nullptr;
    QLineEdit *edt_UserPassword = nullptr;
    QCheckBox *chk_AddUserType = nullptr, *chk_EditUserType = nullptr, *chk_DeleteUserType = nullptr;
    QCheckBox *chk_AddCustomerType = nullptr, *chk_EditCustomerType = nullptr, *chk_DeleteCustomerType = nullptr;
    QCheckBox *chk_AddItemType = nullptr, *chk_EditItemType = nullptr, *chk_DeleteItemType = nullptr;
    QCheckBox *chk_SelfCheck = nullptr;
    QCheckBox *chk_AddReport = nullptr, *chk_DeleteReport = nullptr, *chk_DesignReport = nullptr;
    QCheckBox *chk_AppShowPrice = nullptr, *chk_ShowInPrice = nullptr;
    QCheckBox *chk_GridSet = nullptr;  // "同步复制表格格式设置", shown during a copy-add
    QTabWidget *cxPageControl1 = nullptr;
    QTableWidget *BaseGrid = nullptr, *SpeakforGrid = nullptr, *SalesGrid = nullptr, *StocksGrid = nullptr,
                 *FinanceGrid = nullptr, *SystemGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QToolBar *dxBarManager1 = nullptr;
    QAction *AddButton = nullptr, *CopyAddButton = nullptr, *EditButton = nullptr, *DeleteButton = nullptr,
            *SaveButton = nullptr, *CancelButton = nullptr, *CloseButton = nullptr;

    bool CanAdd = false, CanEdit = false, CanDelete = false;
    int EditMode = 0;  // 0 browse, 1 add or copy-add, 2 modify
    QString SourceUserNo;

    // The six flag grids in page order, and the FormType each page shows.
    QList<QTableWidget *> flagGrids() const;
    static QStringList pageTypes();
    // The fifteen general rights: SetUserTable's column and its box.
    QList<QPair<QString, QCheckBox *>> rightBoxes() const;

    void FormShow();
    void ResetEditor();
    void SetBrowseButtons(bool browse);
    void LockEditors(bool locked);
    void fillUserList();
    // Loads a user into the editor (a double-click on the user list).
    void loadUser(const QString &userNo);
    void AGridDblClickCell(int row, int col);
    // A single click: the same while no user is being added or modified.
    void AGridClickCell(int row, int col);
    // A double-click on a flag grid; row -1 is the header.
    void flagGridDblClickCell(QTableWidget *grid, int row, int col);

    void AddButtonClick();
    void CopyAddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void SaveButtonClick();
    void CancelButtonClick();
    void CloseButtonClick();
    void SpeedButton1Click();

    // A flag cell inverted by a double-click on it or on its column's header:
    // "Y" becomes "N", anything else "Y".
    static QString invertCell(const QString &text);
    // A flag cell inverted by a double-click on its row's name: "N" becomes
    // "Y", anything else "N".
    static QString invertRowCell(const QString &text);

    // True once the password box was typed into since the editor was last
    // filled.
    bool passwordTouched() const { return m_passwordTouched; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // The screen's parts: its tool bar, the user list, the rights.
    void buildToolBar(QVBoxLayout *root);
    void buildUserPanel(QSplitter *split);
    void buildRightsPanel(QSplitter *split);
    db::Database &database() const;
    void fillGrid(QTableWidget *grid, const QList<QStringList> &rows);
    void numberRows(QTableWidget *grid);
    void clearPassword();

    db::Database *m_db = nullptr;
    bool m_shown = false;
    bool m_passwordTouched = false;
};

}  // namespace kelvo::admin
