/*
 * Builds a form's default report templates, a list layout for pub, a document layout for tbpub and
 * one in the chosen style per requested type, then hands them to addMissingTemplates together.
 */
#include "report/defaulttemplates.h"

#include "core/reporttable.h"
#include "db/database.h"
#include "report/reporttemplate.h"

namespace kelvo::report {

QString defaultTemplateName() { return QStringLiteral("标准报表"); }

int ensureDefaultTemplates(db::Database &db, const QString &rightsForm, const QStringList &types, TemplateStyle style)
{
    QList<QPair<QString, QByteArray>> rows;
    rows.append({QStringLiteral("pub"), makeListTemplate().toXml()});
    rows.append({QStringLiteral("tbpub"), makeDocumentTemplate().toXml()});
    const QByteArray own = (style == TemplateStyle::Document ? makeDocumentTemplate() : makeListTemplate()).toXml();
    // Blank types are skipped; the others are stored untrimmed, since the trim serves only this
    // test.
    for (const QString &t : types)
        if (!t.trimmed().isEmpty())
            rows.append({t, own});

    QList<DefaultTemplate> templates;
    for (const auto &r : rows) {
        // The types pub and tbpub double as their template's name; others get
        // defaultTemplateName().
        const bool source = r.first == QLatin1String("pub") || r.first == QLatin1String("tbpub");
        templates.append({r.first, source ? r.first : defaultTemplateName(), r.second});
    }
    const int written = addMissingTemplates(db, rightsForm, templates);
    return written;
}

}  // namespace kelvo::report
