#pragma once
// TUserDefineClass: a helper created for one operation on shared system
// tables: the next document number, the period-lock test, filling a
// drop-down list from a one-column dictionary table, and filling a category
// tree level by level.
//
// Category trees: set TableName, KeyField, NameField and ParentField (names
// checked against the schema), then LoadTreeRoots fills the top level (rows
// with an empty or null parent, highest key first) and ExpandTreeNode, run
// from the tree's expanding signal, replaces a node's children. Each node
// reads key + "(" + name + ")" and keeps its key as node data (role
// KeyRole), so a key that itself holds "(" still expands and is returned
// whole; a node with children gets a placeholder child until it is expanded.
// The nodes come from CategorySource, as those of TCategoryTree do.

#include <QDate>
#include <QString>

#include "platform/categorytree.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

class TUserDefineClass {
public:
    explicit TUserDefineClass(db::Database *db = nullptr) : m_db(db) {}

    static constexpr int KeyRole = Qt::UserRole + 1;
    static QString rootPlaceholder() { return QStringLiteral("正在加载结点请稍候...."); }
    static QString childPlaceholder() { return QStringLiteral("正在加载结点，请您稍候..."); }

    QString TableName;
    QString KeyField;
    QString NameField;
    QString ParentField;

    // Numbering and period lock (inside the caller's transaction).
    QString NextDocumentNumber(const QString &prefix, const QString &title, const QDate &date);
    bool IsMonthOpen(const QDate &date);

    // Replaces the list's items by the column's values ("Order by SEQ,"
    // column where the table has SEQ) and leaves no entry chosen.
    void FillComboFromTable(const QString &table, const QString &column, QComboBox *combo);

    void LoadTreeRoots(QTreeWidget *tree);
    void ExpandTreeNode(QTreeWidget *tree, QTreeWidgetItem *node);
    bool HasChildNodes(const QString &key);
    // The part of a node text before its first "(".
    static QString KeyOfNodeText(const QString &text);
    // The key a node keeps (its data; the text's key part for foreign nodes).
    static QString KeyOfNode(const QTreeWidgetItem *node);

private:
    db::Database &database() const;
    void checkNames();
    db::Database *m_db = nullptr;
    CategorySource m_source;
};

}  // namespace kelvo::ui
