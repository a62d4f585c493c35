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
    const QString t = d.canonicalTable(table);
    const QString c = d.canonicalColumn(t, column);
    QString sql = QStringLiteral("Select * From ") + t + QStringLiteral(" Order by ");
    if (d.hasColumn(t, QStringLiteral("SEQ")))
        sql += QStringLiteral("SEQ,");
    sql += c;
    QSqlQuery q = d.exec(sql);
    QStringList items;
    while (q.next())
        items << q.value(c).toString();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(QString());
}

void TUserDefineClass::checkNames()
{
    db::Database &d = database();
    m_table = d.canonicalTable(TableName);
    m_key = d.canonicalColumn(m_table, KeyField);
    m_name = d.canonicalColumn(m_table, NameField);
    m_parent = d.canonicalColumn(m_table, ParentField);
}

QTreeWidgetItem *TUserDefineClass::makeNode(const QString &key, const QString &name, const QString &placeholder)
{
    auto *node = new QTreeWidgetItem(QStringList{key + QLatin1Char('(') + name + QLatin1Char(')')});
    node->setData(0, KeyRole, key);
    if (HasChildNodes(key)) {
        auto *ph = new QTreeWidgetItem(node, QStringList{placeholder});
        Q_UNUSED(ph);
    }
    return node;
}

void TUserDefineClass::LoadTreeRoots(QTreeWidget *tree)
{
    checkNames();
    QSqlQuery q = database().exec(QStringLiteral("Select * From ") + m_table + QStringLiteral(" where (") + m_parent +
                                  QStringLiteral("='') or (") + m_parent + QStringLiteral(" is null) Order by ") + m_key +
                                  QStringLiteral(" DESC"));
    QList<QPair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(m_key).toString(), q.value(m_name).toString()});
    for (const auto &r : rows)
        tree->addTopLevelItem(makeNode(r.first, r.second, rootPlaceholder()));
}

void TUserDefineClass::ExpandTreeNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    Q_UNUSED(tree);
    checkNames();
    const QString key = KeyOfNode(node);
    qDeleteAll(node->takeChildren());
    QSqlQuery q = database().exec(QStringLiteral("Select * From ") + m_table + QStringLiteral(" where ") + m_parent +
                                      QStringLiteral("=:A1 Order by ") + m_key,
                                  {{QStringLiteral("A1"), key}});
    QList<QPair<QString, QString>> rows;
    while (q.next())
        rows.append({q.value(m_key).toString(), q.value(m_name).toString()});
    for (const auto &r : rows)
        node->addChild(makeNode(r.first, r.second, childPlaceholder()));
}

bool TUserDefineClass::HasChildNodes(const QString &key)
{
    if (m_table.isEmpty())
        checkNames();
    return database()
        .scalar(QStringLiteral("Select 1 From ") + m_table + QStringLiteral(" Where ") + m_parent +
                    QStringLiteral("=:A1 LIMIT 1"),
                {{QStringLiteral("A1"), key}})
        .isValid();
}

QString TUserDefineClass::KeyOfNodeText(const QString &text)
{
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
