/*
 * Reads one user's settings row for a document form and writes it back by replacing it. read
 * copies the row into memory, and the typed getters all go through value(), which gives a null
 * QVariant where the row or column is missing; each getter then settles on its own default.
 * Writing needs the Set command of the form.
 */
#include "core/docsettings.h"

#include "core/documentdesc.h"
#include "core/rightcheck.h"
#include "db/database.h"

#include <QSqlField>

namespace kelvo {

DocumentSettings DocumentSettings::read(db::Database &db, const QString &settingsView, const QString &userNo)
{
    const QString view = db.canonicalTable(settingsView);
    QSqlQuery q = db.exec(QStringLiteral("Select * From %1 Where UserNo = :A1").arg(view),
                          {{QStringLiteral("A1"), userNo}});
    DocumentSettings s;
    // Without a row the object stays usable, and the getters return their defaults.
    if (q.next()) {
        s.m_row = q.record();
        s.m_hasRow = true;
    }
    return s;
}

QVariant DocumentSettings::value(const QString &column) const
{
    if (!m_hasRow)
        return {};
    // Result names come back lower-case from PostgreSQL; compare without case.
    for (int i = 0; i < m_row.count(); ++i)
        if (m_row.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return m_row.value(i);
    return {};
}

// Null converts to 0, so a setting that is missing counts as off.
bool DocumentSettings::flag(const QString &column) const { return value(column).toInt() != 0; }

QString DocumentSettings::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

double DocumentSettings::number(const QString &column) const { return value(column).toDouble(); }

double DocumentSettings::defaultDiscount() const
{
    const QVariant v = value(QStringLiteral("DefaultDiscount"));
    // Only a missing or null discount becomes 100; a stored 0 stays 0.
    return v.isNull() ? 100.0 : v.toDouble();
}

int DocumentSettings::defaultRowCount() const
{
    const int n = value(QStringLiteral("DefaultRowCount")).toInt();
    // Missing, 0 and -3 all give 1, so there is at least one row.
    return n < 1 ? 1 : n;
}

// The row is replaced as a whole: a column absent from values does not keep its former content.
void writeDocumentSettings(db::Database &db, const QString &formName, const QString &settingsTable,
                           const QString &userNo, const QVariantMap &values, const QString &userField)
{
    const QString table = db.canonicalTable(settingsTable);
    const QString userColumn = db.canonicalColumn(table, userField);
    QStringList columns{userColumn};
    QStringList marks{QStringLiteral(":U")};
    db::Params params{{QStringLiteral("U"), userNo}};
    int n = 0;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString column = db.canonicalColumn(table, it.key());
        // A map key naming the user column is ignored, so userNo alone decides whose row is
        // written and the column is not listed twice.
        if (column == userColumn)
            continue;
        const QString mark = QStringLiteral("V%1").arg(++n);
        columns << column;
        marks << QLatin1Char(':') + mark;
        params.append({mark, it.value()});
    }
    // The settings command of the form (SetFlag of its rights row).
    const DocumentDescription *kind = documentDescription(formName);
    // A formName without a document description is used as the rights form itself.
    writeOwnChecked(db, userNo, kind ? kindRightsForm(*kind) : formName, Command::Set, [&] {
        // Deleting first lets one insert serve both a first save and a later one.
        db.exec(QStringLiteral("Delete From %1 Where %2 = :U").arg(table, userColumn), {{QStringLiteral("U"), userNo}});
        db.exec(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                    .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                params);
    });
}

}  // namespace kelvo
