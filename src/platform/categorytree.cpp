/*
 * Reads a parent-linked table one level at a time and shows it as a tree. setSource must come
 * before reload, since a null source yields no rows; reload then fills the top level. The
 * itemExpanded handler drives the rest: opening an unread node makes fillChildren swap its
 * placeholder for rows from CategorySource. selectKey relies on the same handler, expanding
 * ancestors so that their children appear.
 */
#include "platform/categorytree.h"

#include "core/appcontext.h"
#include "db/database.h"
#include "platform/userdefineclass.h"

#include <QHeaderView>

namespace kelvo::ui {

static_assert(TCategoryTree::KeyRole == TUserDefineClass::KeyRole);

// ---------------------------------------------------------------- source

CategorySource::CategorySource(db::Database &db, const QString &table, const QString &keyField,
                               const QString &nameField, const QString &parentField)
{
    // Table and column names cannot be bound as parameters and go into the SQL text below, so they
    // are resolved against the schema here, the table first because the columns are looked up in
    // it.
    m_table = db.canonicalTable(table);
    m_key = db.canonicalColumn(m_table, keyField);
    m_name = db.canonicalColumn(m_table, nameField);
    m_parent = db.canonicalColumn(m_table, parentField);
}

QList<CategoryNode> CategorySource::children(db::Database &db, const QString &parentKey, Qt::SortOrder order) const
{
    QList<CategoryNode> out;
    if (isNull())
        return out;
    const bool top = parentKey.isEmpty();
    // The Exists column tells which nodes can be opened without a further query for each row.
    QString sql = QStringLiteral("Select t.%1, t.%2, Exists(Select 1 From %3 c Where c.%4=t.%1) From %3 t Where ")
                      .arg(m_key, m_name, m_table, m_parent);
    sql += top ? QStringLiteral("(t.%1='' or t.%1 is null)").arg(m_parent) : QStringLiteral("t.%1=:A1").arg(m_parent);
    sql += QStringLiteral(" Order by t.") + m_key;
    if (order == Qt::DescendingOrder)
        sql += QStringLiteral(" DESC");
    db::Params params;
    if (!top)
        params.append({QStringLiteral("A1"), parentKey});
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toBool()});
    return out;
}

bool CategorySource::hasChildren(db::Database &db, const QString &key) const
{
    if (isNull())
        return false;
    return db.scalar(QStringLiteral("Select 1 From %1 Where %2=:A1 LIMIT 1").arg(m_table, m_parent),
                     {{QStringLiteral("A1"), key}})
        .isValid();
}

QString CategorySource::parentOf(db::Database &db, const QString &key) const
{
    if (isNull())
        return {};
    const QVariant p = db.scalar(QStringLiteral("Select %1 From %2 Where %3=:A1").arg(m_parent, m_table, m_key),
                                 {{QStringLiteral("A1"), key}});
    // A null parent and an unknown key both come back empty, so callers cannot tell them apart
    // here.
    return p.isValid() && !p.isNull() ? p.toString() : QString();
}

QTreeWidgetItem *makeCategoryItem(const CategoryNode &n, CategoryText text, int keyRole, const QString &placeholder)
{
    const QString caption = text == CategoryText::NameOnly ? n.name : n.key + QLatin1Char('(') + n.name + QLatin1Char(')');
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, keyRole, n.key);
    // The placeholder makes the node expandable and carries no data under keyRole, which is how
    // the tree knows the level is still unread.
    if (n.hasChildren)
        new QTreeWidgetItem(item, QStringList{placeholder});
    return item;
}

// ---------------------------------------------------------------- tree

TCategoryTree::TCategoryTree(QWidget *parent, db::Database *db) : QTreeWidget(parent), m_db(db)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        // A single real child has key data, so a level already read is not read again.
        if (node->childCount() == 1 && !node->child(0)->data(0, KeyRole).isValid())
            fillChildren(node);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur, QTreeWidgetItem *) {
        // Expanding comes before the signal, so listeners find the node's children already loaded.
        if (cur && m_expandOnSelect)
            cur->setExpanded(true);
        emit currentKeyChanged(cur ? cur->data(0, KeyRole).toString() : QString());
    });
}

db::Database &TCategoryTree::database() const { return m_db ? *m_db : appDb(); }

void TCategoryTree::setSource(const QString &table, const QString &keyField, const QString &nameField,
                              const QString &parentField)
{
    m_source = CategorySource(database(), table, keyField, nameField, parentField);
}

void TCategoryTree::reload()
{
    clear();
    for (const CategoryNode &n : m_source.children(database(), {}, m_topOrder))
        addTopLevelItem(makeCategoryItem(n, m_text, KeyRole, TUserDefineClass::rootPlaceholder()));
}

void TCategoryTree::fillChildren(QTreeWidgetItem *node)
{
    // The rows are read before the old children go: should the read throw, the placeholder stays
    // and the node can be opened again.
    const QList<CategoryNode> rows = m_source.children(database(), node->data(0, KeyRole).toString());
    qDeleteAll(node->takeChildren());
    for (const CategoryNode &n : rows)
        node->addChild(makeCategoryItem(n, m_text, KeyRole, TUserDefineClass::childPlaceholder()));
}

QString TCategoryTree::currentKey() const
{
    const QTreeWidgetItem *cur = currentItem();
    return cur ? cur->data(0, KeyRole).toString() : QString();
}

bool TCategoryTree::selectKey(const QString &key)
{
    // The chain of parents from the node up to the top.
    QStringList chain{key};
    // The bound ends the climb when rows form a loop, such as A under B under A. For key 0102
    // whose parent 01 is at the top, the chain becomes 01, 0102.
    for (int guard = 0; guard < 64; ++guard) {
        const QString p = m_source.parentOf(database(), chain.first());
        if (p.isEmpty())
            break;
        chain.prepend(p);
    }
    QTreeWidgetItem *node = nullptr;
    for (const QString &k : chain) {
        QTreeWidgetItem *found = nullptr;
        const int n = node ? node->childCount() : topLevelItemCount();
        for (int i = 0; i < n && !found; ++i) {
            QTreeWidgetItem *c = node ? node->child(i) : topLevelItem(i);
            if (c->data(0, KeyRole).toString() == k)
                found = c;
        }
        if (!found)
            return false;
        // Expanding fills the level at once through itemExpanded, so the next pass can search its
        // children. The target itself is not opened here.
        if (k != chain.last())
            found->setExpanded(true);
        node = found;
    }
    setCurrentItem(node);
    return true;
}

}  // namespace kelvo::ui

#include "moc_categorytree.cpp"
