#pragma once
// Working templates for a new installation, so that every print command has
// something to print.

#include <QString>
#include <QStringList>

namespace kelvo::db {
class Database;
}

namespace kelvo::report {

enum class TemplateStyle {
    List,      // every field a column (lists and query screens)
    Document,  // header fields above a boxed table with totals (documents)
};

// Name of the template written for a group that has none.
QString defaultTemplateName();

// Writes a template for each report group (ReportType) that has no template
// yet, and the "pub" and "tbpub" sources that "新增报表" copies when they are
// missing, for the screen that prints them (rightsForm: the right to open
// it). Returns the number of rows written.
int ensureDefaultTemplates(db::Database &db, const QString &rightsForm, const QStringList &types,
                           TemplateStyle style = TemplateStyle::List);

}  // namespace kelvo::report
