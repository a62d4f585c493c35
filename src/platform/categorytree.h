#pragma once
// TCategoryTree: a tree over a category table (item types, partner types,
// departments: key, name and parent-key columns, an empty or null parent at
// the top). Levels are read as they are opened: a node with children shows
// a placeholder child until it is expanded. Every node keeps its key as
// node data, so keys holding "(" or any other character come back whole.
//
//   auto *tree = new TCategoryTree(this);
//   tree->setSource("ItemTypeTable", "ItemTypeNo", "ItemTypeName", "ItemTypeParent");
//   tree->reload();
//   connect(tree, &TCategoryTree::currentKeyChanged, ...);

#include <QTreeWidget>

namespace kelvo::db {
class Database;
}

namespace kelvo::ui {

class TCategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    enum class Text { KeyAndName, NameOnly };
    explicit TCategoryTree(QWidget *parent = nullptr, db::Database *db = nullptr);

    // Table and column names are checked against the schema.
    void setSource(const QString &table, const QString &keyField, const QString &nameField,
                   const QString &parentField);
    void setTextStyle(Text t) { m_text = t; }
    // A selected node opens its level (the pickers' trees).
    void setExpandOnSelect(bool on) { m_expandOnSelect = on; }

    // Reads the top level again; the tree is emptied first.
    void reload();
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
    QTreeWidgetItem *makeNode(const QString &key, const QString &name, bool top);
    void fillChildren(QTreeWidgetItem *node);
    bool hasChildren(const QString &key);
    db::Database *m_db = nullptr;
    QString m_table, m_key, m_name, m_parent;
    Text m_text = Text::KeyAndName;
    bool m_expandOnSelect = false;
};

}  // namespace kelvo::ui
