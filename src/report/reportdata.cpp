/*
 * Copies the result of a query or the contents of an item model into plain lists, so that a report
 * can read its rows again and again without the source. The two factories fill the fields through
 * addField, which keeps names, captions and the lower-case index in step, and then append the
 * rows. loadCaptions may afterwards replace captions from the dictionary table, and the lookups
 * work on the copy alone.
 */
#include "report/reportdata.h"

#include "core/helpers.h"

#include "db/database.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

namespace kelvo::report {

ReportData ReportData::fromQuery(QSqlQuery &query, db::Database *db)
{
    ReportData d;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i)
        d.addField(db ? db->fieldName(rec.fieldName(i)) : rec.fieldName(i));
    const int n = rec.count();
    if (query.isActive() && query.isSelect()) {
        // Rewinds a query the caller has already stepped through; a forward-only one cannot go
        // back and is read on from where it stands.
        if (query.at() != QSql::BeforeFirstRow && query.isForwardOnly() == false)
            query.seek(QSql::BeforeFirstRow);
        while (query.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = query.value(i);
            d.m_rows.append(row);
        }
    }
    return d;
}

ReportData ReportData::fromModel(const QAbstractItemModel *model, db::Database *db)
{
    ReportData d;
    if (!model)
        return d;
    const int cols = model->columnCount();
    const auto *sqlModel = qobject_cast<const QSqlQueryModel *>(model);
    for (int c = 0; c < cols; ++c) {
        QString name, caption;
        if (sqlModel)
            name = sqlModel->record().fieldName(c);
        if (name.isEmpty()) {
            // A model that names its fields apart from the captions it shows
            // (a query window's grid) gives the report both.
            const QVariant user = model->headerData(c, Qt::Horizontal, Qt::UserRole);
            const QString shown = model->headerData(c, Qt::Horizontal).toString();
            if (user.isValid() && !user.toString().isEmpty()) {
                name = user.toString();
                if (shown != name)
                    caption = shown;
            } else {
                name = shown;
            }
        }
        if (db)
            name = db->fieldName(name);
        d.addField(name, caption);
    }
    // A SQL model fetches lazily: take every row.
    if (sqlModel) {
        // fetchMore is not const, hence the cast; rowCount counts only the fetched rows, so this
        // must come before it is read.
        auto *m = const_cast<QSqlQueryModel *>(sqlModel);
        while (m->canFetchMore())
            m->fetchMore();
    }
    const int rows = model->rowCount();
    d.m_rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = model->data(model->index(r, c), Qt::EditRole);
        d.m_rows.append(row);
    }
    return d;
}

// Of two names that differ only in case the later takes the index entry, while both columns stay
// in the lists. An empty caption becomes the name, which is how loadCaptions knows that none was
// given.
void ReportData::addField(const QString &name, const QString &caption)
{
    m_index.insert(name.toLower(), int(m_fields.size()));
    m_fields.append(name);
    m_captions.append(caption.isEmpty() ? name : caption);
}

void ReportData::loadCaptions(db::Database &db)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // A caption the data came with (a grid's column title) stays.
        if (m_captions.at(i) != m_fields.at(i))
            continue;
        const QVariant v = db.scalar(QStringLiteral("Select FieldChineseName From DBFieldTable Where FieldNo=:A1"),
                                     {{QStringLiteral("A1"), m_fields.at(i)}});
        const QString c = v.toString().trimmed();
        m_captions[i] = c.isEmpty() ? m_fields.at(i) : c;
    }
}

int ReportData::fieldIndex(const QString &nameOrCaption) const
{
    const auto it = m_index.constFind(nameOrCaption.toLower());
    if (it != m_index.constEnd())
        return it.value();
    // Captions are not indexed; the first match wins.
    for (int i = 0; i < m_captions.size(); ++i)
        if (m_captions.at(i).compare(nameOrCaption, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportData::value(int row, int field) const
{
    // Rows may be shorter than the field list, as addRow does not check: a missing cell reads as
    // an invalid QVariant.
    if (row < 0 || row >= m_rows.size() || field < 0)
        return {};
    const auto &r = m_rows.at(row);
    return field < r.size() ? r.at(field) : QVariant();
}

// Nulls are skipped; a column of nulls only, or one without rows, is not numeric.
bool ReportData::isNumeric(int field) const
{
    bool any = false;
    for (const auto &r : m_rows) {
        const QVariant &v = r.value(field);
        if (v.isNull() || !v.isValid())
            continue;
        if (!IsNumericValue(v))
            return false;
        any = true;
    }
    return any;
}

// The first value that is not null decides for the whole column.
bool ReportData::isBinary(int field) const
{
    for (const auto &r : m_rows) {
        const QVariant &v = r.value(field);
        if (v.isNull() || !v.isValid())
            continue;
        return v.typeId() == QMetaType::QByteArray;
    }
    return false;
}

}  // namespace kelvo::report
