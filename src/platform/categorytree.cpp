#include "platform/categorytree.h"

#include "core/appcontext.h"
#include "db/database.h"
#include "platform/userdefineclass.h"

#include <QHeaderView>

namespace kelvo::ui {

static_assert(TCategoryTree::KeyRole == TUserDefineClass::KeyRole);

TCategoryTree::TCategoryTree(QWidget *parent, db::Database *db) : QTreeWidget(parent), m_db(db)
{
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (node->childCount() == 1 && !node->child(0)->data(0, KeyRole).isValid())
            fillChildren(node);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur, QTreeWidgetItem *) {
        if (cur && m_expandOnSelect)
            cur->setExpanded(true);
        emit currentKeyChanged(cur ? cur->data(0, KeyRole).toString() : QString());
    });
}

db::Database &TCategoryTree::database() const { return m_db ? *m_db : appDb(); }

void TCategoryTree::setSource(const QString &table, const QString &keyField, const QString &nameField,
                              const QString &parentField)
{
    db::Database &d = database();
    m_table = d.canonicalTable(table);
    m_key = d.canonicalColumn(m_table, keyField);
    m_name = d.canonicalColumn(m_table, nameField);
    m_parent = d.canonicalColumn(m_table, parentField);
}

bool TCategoryTree::hasChildren(const QString &key)
{
    return database()
        .scalar(QStringLiteral("Select 1 From ") + m_table + QStringLiteral(" Where ") + m_parent +
                    QStringLiteral("=:A1 LIMIT 1"),
                {{QStringLiteral("A1"), key}})
        .isValid();
}

QTreeWidgetItem *TCategoryTree::makeNode(const QString &key, const QString &name, bool top)
{
    const QString text = m_text == Text::NameOnly ? name : key + QLatin1Char('(') + name + QLatin1Char(')');
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, KeyRole, key);
    if (hasChildren(key))
        new QTreeWidgetItem(node, QStringList{top ? TUserDefineClass::rootPlaceholder() : TUserDefineClass::childPlaceholder()});
    return node;
}

void TCategoryTree::reload()
{
    clear();
    if (m_table.isEmpty())
        return;
    QSqlQuery q = database().exec(QStringLiteral("Select * From ") + m_table + QStringLiteral(" where (") + m_parent +
                                  QStringLiteral("='') or (") + m_parent + QStringLiteral(" is null) Order by ") + m_key);
    QList<QPair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(m_key).toString(), q.value(m_name).toString()});
    for (const auto &r : rows)
        addTopLevelItem(makeNode(r.first, r.second, true));
}

void TCategoryTree::fillChildren(QTreeWidgetItem *node)
{
    const QString key = node->data(0, KeyRole).toString();
    qDeleteAll(node->takeChildren());
    QSqlQuery q = database().exec(QStringLiteral("Select * From ") + m_table + QStringLiteral(" where ") + m_parent +
                                      QStringLiteral("=:A1 Order by ") + m_key,
                                  {{QStringLiteral("A1"), key}});
    QList<QPair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(m_key).toString(), q.value(m_name).toString()});
    for (const auto &r : rows)
        node->addChild(makeNode(r.first, r.second, false));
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
    for (int guard = 0; guard < 64; ++guard) {
        const QVariant p = database().scalar(QStringLiteral("Select ") + m_parent + QStringLiteral(" From ") + m_table +
                                                 QStringLiteral(" Where ") + m_key + QStringLiteral("=:A1"),
                                             {{QStringLiteral("A1"), chain.first()}});
        if (!p.isValid() || p.isNull() || p.toString().isEmpty())
            break;
        chain.prepend(p.toString());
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
        if (k != chain.last())
            found->setExpanded(true);
        node = found;
    }
    setCurrentItem(node);
    return true;
}

}  // namespace kelvo::ui
