/*
 * Adds, changes and deletes the print templates in ReportTable. The writes a user asks for go
 * through writeChecked, so the flag is checked first in the same transaction and a refusal throws
 * before the statement is sent. addMissingTemplates opens its transaction directly instead,
 * because it needs a right only once it finds a group without a row.
 */
#include "core/reporttable.h"

#include "core/rightcheck.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "db/sql.h"

namespace kelvo {

namespace {

void insertTemplate(db::Database &db, const QString &group, const QString &name, const QByteArray &design,
                    const QString &designer, const QString &when)
{
    db.exec(QStringLiteral("INSERT INTO ReportTable (ReportType, ReportName, ReportFileName, ReportDesignUser, "
                           "ReportDesignDate) VALUES (:t, :n, :f, :u, :d)"),
            {{QStringLiteral("t"), group},
             {QStringLiteral("n"), name},
             {QStringLiteral("f"), design},
             {QStringLiteral("u"), designer},
             {QStringLiteral("d"), when}});
}

}  // namespace

bool saveReportDesign(db::Database &db, const QString &group, const QString &name, const QByteArray &design)
{
    bool saved = false;
    writeChecked(db, [&] { requireUserFlag(db, db.actingUser(), QStringLiteral("DesignReport")); }, [&] {
        // No matching row is not an error: the count is 0, the caller gets false, and nothing is
        // inserted instead.
        saved = db::changedRows(db,
                                QStringLiteral("UPDATE ReportTable SET ReportFileName = :f WHERE ReportName = :n AND "
                                               "ReportType = :t"),
                                {{QStringLiteral("f"), design}, {QStringLiteral("n"), name}, {QStringLiteral("t"), group}}) > 0;
    });
    return saved;
}

void addReport(db::Database &db, const QString &group, const QString &name, const QString &copyOf)
{
    writeChecked(db, [&] { requireUserFlag(db, db.actingUser(), QStringLiteral("AddReport")); }, [&] {
        // If copyOf has no stored row, the result converts to an empty byte array and the template
        // is added with an empty design.
        const QByteArray design =
            db.scalar(QStringLiteral("SELECT ReportFileName FROM ReportTable WHERE ReportType = :t LIMIT 1"),
                      {{QStringLiteral("t"), copyOf}})
                .toByteArray();
        insertTemplate(db, group, name, design, db.actingUser(), db.serverDateTime());
    });
}

void deleteReport(db::Database &db, const QString &group, const QString &name)
{
    writeChecked(db, [&] { requireUserFlag(db, db.actingUser(), QStringLiteral("DeleteReport")); }, [&] {
        // A name that is not stored matches no row and the caller is not told; renameReport
        // behaves the same way.
        db.exec(QStringLiteral("DELETE FROM ReportTable WHERE ReportType = :t AND ReportName = :n"),
                {{QStringLiteral("t"), group}, {QStringLiteral("n"), name}});
    });
}

void renameReport(db::Database &db, const QString &group, const QString &name, const QString &newName)
{
    writeChecked(db, [&] { requireUserFlag(db, db.actingUser(), QStringLiteral("AddReport")); }, [&] {
        db.exec(QStringLiteral("UPDATE ReportTable SET ReportName = :nn WHERE ReportType = :t AND ReportName = :n"),
                {{QStringLiteral("nn"), newName}, {QStringLiteral("t"), group}, {QStringLiteral("n"), name}});
    });
}

int addMissingTemplates(db::Database &db, const QString &rightsForm, const QList<DefaultTemplate> &templates)
{
    int written = 0;
    posting::runDocumentTransaction(db, [&] {
        // The body can run again after a serialization failure, so the count starts over;
        // otherwise two templates written in both runs would be returned as 4.
        written = 0;
        const QString now = db.serverDateTime();
        for (const DefaultTemplate &t : templates) {
            // One row under whatever name is enough, so a renamed default does not come back. If
            // two entries share a group, only the first is added, since its row is found at the
            // second.
            if (db.scalar(QStringLiteral("SELECT 1 FROM ReportTable WHERE ReportType = :t LIMIT 1"),
                          {{QStringLiteral("t"), t.group}})
                    .isValid())
                continue;
            // Only a write reads the right; groups that have their
            // templates need none.
            requireRight(db, db.actingUser(), rightsForm, Command::Open);
            insertTemplate(db, t.group, t.name, t.design, QString(), now);
            ++written;
        }
    });
    return written;
}

}  // namespace kelvo
