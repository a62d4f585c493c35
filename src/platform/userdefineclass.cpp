/*
 * Runs its operations on the connection given at construction, or on the shared one when none was
 * given. The tree methods resolve the table and column names into m_source through checkNames,
 * then turn the rows it returns into tree items.
 */
#include "platform/userdefineclass.h"

#include "core/appcontext.h"
#include "core/numbering.h"
#include "db/database.h"

#include <QComboBox>
#include <QTreeWidget>

namespace kelvo::ui {

db::Database &TUserDefineClass::database() const { return m_db ? *m_db : appDb(); }

QString TUserDefineClass::NextDocumentNumber(const QString &prefix, const QString &title, const QDate &date)
{
    return kelvo::NextDocumentNumber(database(), prefix, title, date);
}

bool TUserDefineClass::IsMonthOpen(const QDate &date) { return kelvo::IsMonthOpen(database(), date); }

void TUserDefineClass::FillComboFromTable(const QString &table, const QString &column, QComboBox *combo)
{
    combo->clear();
    db::Database &d = database();
    // Table and column names cannot be bound as parameters, so their canonical forms go into the
    // SQL text.
    const QString t = d.canonicalTable(table);
    const QString c = d.canonicalColumn(t, column);
    QString sql = QStringLiteral("Select * From ") + t + QStringLiteral(" Order by ");
    // With SEQ in the table, the column itself just breaks ties.
    if (d.hasColumn(t, QStringLiteral("SEQ")))
        sql += QStringLiteral("SEQ,");
    sql += c;
    QSqlQuery q = d.exec(sql);
    QStringList items;
    while (q.next())
        items << q.value(c).toString();
    combo->addItems(items);
    // Adding items to an emptied combo makes the first one current, so the choice is cleared
    // afterwards.
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(QString());
}

void TUserDefineClass::checkNames()
{
    m_source = CategorySource(database(), TableName, KeyField, NameField, ParentField);
}

void TUserDefineClass::LoadTreeRoots(QTreeWidget *tree)
{
    checkNames();
    for (const CategoryNode &n : m_source.children(database(), {}, Qt::DescendingOrder))
        tree->addTopLevelItem(makeCategoryItem(n, CategoryText::KeyAndName, KeyRole, rootPlaceholder()));
}

void TUserDefineClass::ExpandTreeNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    Q_UNUSED(tree);
    checkNames();
    const QList<CategoryNode> rows = m_source.children(database(), KeyOfNode(node));
    // takeChildren hands ownership to the caller, so the placeholder or the older children are
    // deleted here.
    qDeleteAll(node->takeChildren());
    for (const CategoryNode &n : rows)
        node->addChild(makeCategoryItem(n, CategoryText::KeyAndName, KeyRole, childPlaceholder()));
}

bool TUserDefineClass::HasChildNodes(const QString &key)
{
    // Once resolved, the source is reused; changed names take effect at the next LoadTreeRoots or
    // ExpandTreeNode.
    if (m_source.isNull())
        checkNames();
    return m_source.hasChildren(database(), key);
}

QString TUserDefineClass::KeyOfNodeText(const QString &text)
{
    // "A01(Tools)" gives "A01".
    const int p = text.indexOf(QLatin1Char('('));
    return p < 0 ? text : text.left(p);
}

QString TUserDefineClass::KeyOfNode(const QTreeWidgetItem *node)
{
    if (!node)
        return {};
    const QVariant k = node->data(0, KeyRole);
    return k.isValid() ? k.toString() : KeyOfNodeText(node->text(0));
}

}  // namespace kelvo::ui
