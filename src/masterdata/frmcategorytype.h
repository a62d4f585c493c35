#pragma once
// TFrmCategoryType: the add (Tag 1) / modify (Tag 2) dialog for one row of a
// category-type tree table (item types, partner types, departments). What
// differs between the trees -- table and columns, window title, captions,
// messages, the parent picker -- comes from a CategoryTypeKind; the screens
// themselves are thin subclasses (TFrmItemType, TFrmCustomerType,
// TFrmUserType) that keep their own member names.
//
// A type's number is typed by the user and never changes; the parent is held
// in the parent box's Hint (its text shows the parent's name). A parent inside
// the type's own subtree is refused, so the tree never gets a cycle.

#include <QDialog>

#include "core/masterrows.h"
#include <QString>

class QLineEdit;
class QPushButton;

namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::masterdata {

struct CategoryTypeKind {
    // Table and columns (fixed names, never taken from data).
    QString table;         // ItemTypeTable
    QString keyColumn;     // ItemTypeNo
    QString nameColumn;    // ItemTypeName
    QString parentColumn;  // ItemTypeParent
    QString memberTable;   // rows filed under a type by keyColumn: ItemTable
    masters::Master master = masters::Master::ItemCategory;  // the core's rules of its rows
    // The tree picker for the parent; empty when cancelled.
    QString (*pickParent)(QWidget *parent, db::Database *db) = nullptr;

    QString objectName;    // FrmItemType
    QString title;         // 商品类别资料维护
    QString parentBoxName; // edt_Dept
    QString numberLabel, nameLabel, parentLabel;
    bool enterInParentGoesToOk = false;  // Enter in the parent box moves on to 确定

    // Dialog messages.
    QString sameAsParent;     // number equals parent
    QString emptyOnNew;       // number or name empty (new)
    QString existsSuffix;     // after "编号为【<number>"
    QString emptyName;        // name empty (modify)
    QString parentInSubtree;  // parent inside own subtree
    // Delete messages.
    QString deleteNone, deleteHasChildren, deleteHasMembers, deleteQuestion, deleteFailed;
};

class TFrmCategoryType : public QDialog {
    Q_OBJECT
public:
    TFrmCategoryType(const CategoryTypeKind &kind, QWidget *parent, db::Database *db);

    int Tag = 1;              // 1 new, 2 modify CurrentTypeNo
    QString CurrentTypeNo;    // Tag 2: the type to modify
    QString ParentPreset;     // Tag 1: the selected type, or empty

    QLineEdit *Edit1 = nullptr;                  // number
    QLineEdit *Edit2 = nullptr;                  // name
    kelvo::ui::TLookupBox *ParentBox = nullptr;  // parent (object name from the kind)
    QPushButton *BitBtn1 = nullptr;              // 确定
    QPushButton *BitBtn2 = nullptr;              // 取消

    void FormShow();
    void BitBtn1Click();

    const CategoryTypeKind &kind() const { return m_kind; }

    // True when candidate is typeNo itself or a type below it.
    static bool isInSubtree(db::Database &db, const CategoryTypeKind &kind, const QString &typeNo,
                            const QString &candidate);

signals:
    // After each save, with the type's number.
    void saved(const QString &typeNo);

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    const CategoryTypeKind &m_kind;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// A list's delete of a type: the checks in order (none selected, children,
// member rows), the question, one transaction. Returns true when deleted.
bool deleteCategoryType(db::Database &db, const CategoryTypeKind &kind, const QString &typeNo, QWidget *parent);

}  // namespace kelvo::masterdata
