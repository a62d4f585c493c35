#pragma once
// Category tables (item types, partner types, departments: key, name and
// parent-key columns, an empty or null parent at the top) and the trees over
// them.
//
// CategorySource is the one reader of such a table: children() reads a
// level's rows with their keys, and whether each has children of its own,
// in one statement. TCategoryTree and the tree helpers of TUserDefineClass
// both build their nodes from it.
//
// TCategoryTree: a tree over a category table. Levels are read as they are
// opened: a node with children shows a placeholder child until it is
// expanded. Every node keeps its key as node data, so keys holding "(" or
// any other character come back whole. "刷新" (F5, and the tree's context
// menu) reads the tree again, with what other workstations changed, keeping
// the opened levels and the current node where they still exist.
//
//   auto *tree = new TCategoryTree(this);
//   tree->setSource("ItemTypeTable", "ItemTypeNo", "ItemTypeName", "ItemTypeParent");
//   tree->reload();
//   connect(tree, &TCategoryTree::currentKeyChanged, ...);

#include <QList>
#include <QString>
#include <QTreeWidget>

class QAction;

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

struct CategoryNode {
    QString key;
    QString name;
    bool hasChildren = false;
};

class CategorySource {
public:
    CategorySource() = default;
    // Checks the names against the schema and keeps them as it spells them;
    // throws db::DbError for a table or column it lacks.
    CategorySource(db::Database &db, const QString &table, const QString &keyField, const QString &nameField,
                   const QString &parentField);
    bool isNull() const { return m_table.isEmpty(); }

    // The rows whose parent is parentKey, ordered by key; for an empty
    // parentKey the top level (rows with an empty or null parent).
    QList<CategoryNode> children(db::Database &db, const QString &parentKey,
                                 Qt::SortOrder order = Qt::AscendingOrder) const;
    bool hasChildren(db::Database &db, const QString &key) const;
    // The parent key of a row; empty at the top or for an unknown key.
    QString parentOf(db::Database &db, const QString &key) const;

private:
    QString m_table, m_key, m_name, m_parent;
};

// The texts of category nodes.
enum class CategoryText { KeyAndName, NameOnly };
// A node of key + "(" + name + ")" (or the name alone) keeping its key as
// data (role keyRole); a node with children gets a child reading placeholder.
QTreeWidgetItem *makeCategoryItem(const CategoryNode &node, CategoryText text, int keyRole,
                                  const QString &placeholder);

class TCategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    using Text = CategoryText;
    explicit TCategoryTree(QWidget *parent = nullptr, db::Database *db = nullptr);

    // Table and column names are checked against the schema.
    void setSource(const QString &table, const QString &keyField, const QString &nameField,
                   const QString &parentField);
    void setTextStyle(Text t) { m_text = t; }
    // Order of the top level (lower levels are always in key order).
    void setTopOrder(Qt::SortOrder order) { m_topOrder = order; }
    // A selected node opens its level (the pickers' trees).
    void setExpandOnSelect(bool on) { m_expandOnSelect = on; }

    // Reads the top level again; the tree is emptied first.
    void reload();
    // Reads the tree again keeping the opened levels and the current node
    // (currentKeyChanged only when that node is gone).
    void refresh();
    // "刷新" with F5 while the tree has the focus; in the context menu
    // unless the owner shows a menu of its own.
    QAction *refreshAction() const { return m_refresh; }
    // Key of the current node; empty when none is selected.
    QString currentKey() const;
    bool hasSelection() const { return currentItem() != nullptr && !currentKey().isEmpty(); }
    // Opens the levels down to the node of key and makes it current.
    bool selectKey(const QString &key);

    static constexpr int KeyRole = Qt::UserRole + 1;

signals:
    void currentKeyChanged(const QString &key);

private:
    db::Database &database() const;
    void fillChildren(QTreeWidgetItem *node);
    db::Database *m_db = nullptr;
    CategorySource m_source;
    Text m_text = Text::KeyAndName;
    Qt::SortOrder m_topOrder = Qt::AscendingOrder;
    bool m_expandOnSelect = false;
    QAction *m_refresh = nullptr;
};

}  // namespace kelvo::ui
