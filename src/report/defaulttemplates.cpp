#include "report/defaulttemplates.h"

#include "db/database.h"
#include "report/reporttemplate.h"

namespace kelvo::report {

QString defaultTemplateName() { return QStringLiteral("标准报表"); }

int ensureDefaultTemplates(db::Database &db, const QStringList &types, TemplateStyle style)
{
    QList<QPair<QString, QByteArray>> rows;
    rows.append({QStringLiteral("pub"), makeListTemplate().toXml()});
    rows.append({QStringLiteral("tbpub"), makeDocumentTemplate().toXml()});
    const QByteArray own = (style == TemplateStyle::Document ? makeDocumentTemplate() : makeListTemplate()).toXml();
    for (const QString &t : types)
        if (!t.trimmed().isEmpty())
            rows.append({t, own});

    int written = 0;
    db::Transaction tr(db);
    const QString now = db.serverDateTime();
    for (const auto &r : rows) {
        const int n = db.scalar(QStringLiteral("Select Count(*) From ReportTable Where ReportType = :A1"), {{QStringLiteral("A1"), r.first}})
                          .toInt();
        if (n > 0)
            continue;
        const bool source = r.first == QLatin1String("pub") || r.first == QLatin1String("tbpub");
        db.exec(QStringLiteral("Insert Into ReportTable (ReportType, ReportName, ReportFileName, ReportDesignUser, ReportDesignDate) "
                               "Values (:A1, :A2, :A3, :A4, :A5)"),
                {{QStringLiteral("A1"), r.first},
                 {QStringLiteral("A2"), source ? r.first : defaultTemplateName()},
                 {QStringLiteral("A3"), r.second},
                 {QStringLiteral("A4"), QString()},
                 {QStringLiteral("A5"), now}});
        ++written;
    }
    tr.commit();
    return written;
}

}  // namespace kelvo::report
