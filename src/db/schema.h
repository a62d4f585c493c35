#pragma once
// Versioned schema: numbered steps (resources :/schema/NNNN_name.sql) that
// create a new database or bring an older one up to date, on both engines,
// and the views (resources :/views/NN_area.sql) that are made anew after
// every upgrade.
//
// Views. PostgreSQL fixes the column list of a view written with "t.*" when
// the view is created, SQLite expands it when the view is read, so a view
// kept from before a step that adds a column would differ between the
// engines. The current definition of every view lives in the view scripts
// (re-runnable, edited in place, applied in file-name order: a view that
// reads another view comes after it). Every upgrade that applies steps drops
// every view first (so no view blocks a table change), applies the steps,
// then creates every view from the view scripts, all in one transaction.
// A fingerprint of the view scripts is kept in SchemaViews: a database whose
// steps are all applied gets its views made anew when the scripts changed.
//
// The CREATE VIEW statements of a step are history: they are what the
// program of that version made. An upgrade to the latest version skips them;
// an upgrade that stops at an earlier version (tests that rebuild an older
// database) creates the views of the landed steps up to that version instead
// of the view scripts. New steps create no views: a view is added or changed
// in the view scripts.
//
// Rights. When an upgrade adds forms to ProgramTable, every user who holds
// every flag of the rights screen "FrmPurview" gets a full rights row for
// each new form; nobody else gets one (as for a new user). When the rights
// screen itself is new (a database older than it), the users who hold every
// general right of SetUserTable count instead.

#include "db/database.h"

namespace kelvo::db::schema {

struct Step {
    int version = 0;
    QString name;
    QString script;
};

QList<Step> steps();
int latestVersion();
// 0 for a database without schema.
int currentVersion(Database &db);

// The view scripts in the order they are applied (file name, script).
QList<QPair<QString, QString>> viewScripts();

// Applies every step of the program above the current version up to target
// (all when -1), with the views and rights described above, in one
// transaction: a failure leaves the database as it was and throws DbError.
void upgrade(Database &db, int target = -1);
// The same with a given list of steps (ordered by version), for tests that
// add a step of their own.
void upgrade(Database &db, const QList<Step> &steps, int target = -1);

// Whether the steps' own rows are written (the shipped captions, layouts,
// templates and their changes), or left out: a restore makes the objects
// of the backup's version empty and fills every table from the backup.
enum class Rows { Written, Left };
// The same, the steps' rows written or left out; a step whose objects
// need its rows is no step of this program.
void upgrade(Database &db, const QList<Step> &steps, int target, Rows rows);

// Drops every view of the database and creates them from the view scripts,
// in one transaction (joining the caller's) under the authority of the
// command that starts it: upgrade() runs it as the schema upgrade it is; no
// exemption of its own.
void recreateViews(Database &db);

// Applies one script (neutral DDL, engine markers, row-version triggers).
void applyScript(Database &db, const QString &script);

}  // namespace kelvo::db::schema
