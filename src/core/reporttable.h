#pragma once
// The print templates kept in ReportTable, one row per group (ReportType)
// and name. Their writes read the user's right in the transaction that
// writes: a design saved needs DesignReport, a template added or renamed
// AddReport, a template deleted DeleteReport (flags of his rights row). The
// shipped defaults a group gets the first time it prints need only a user
// who may work (every user prints what he may open).

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace kelvo::db {
class Database;
}

namespace kelvo {

// Stores the design of the template (DesignReport); false when no such
// template is stored.
bool saveReportDesign(db::Database &db, const QString &group, const QString &name, const QByteArray &design);
// Adds a template of the group with the design of the stored one of
// `copyOf` (its first row; AddReport).
void addReport(db::Database &db, const QString &group, const QString &name, const QString &copyOf);
// Deletes the template (DeleteReport).
void deleteReport(db::Database &db, const QString &group, const QString &name);
// Renames the template (AddReport).
void renameReport(db::Database &db, const QString &group, const QString &name, const QString &newName);

// Adds, for each group of `templates` that has no template yet, its
// template under the name given, for the screen that prints them (the right
// to open rightsForm, read when there is one to add). Returns the number
// added.
struct DefaultTemplate {
    QString group, name;
    QByteArray design;
};
int addMissingTemplates(db::Database &db, const QString &rightsForm, const QList<DefaultTemplate> &templates);

}  // namespace kelvo
