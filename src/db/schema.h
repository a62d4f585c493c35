#pragma once
// Versioned schema: numbered steps (resources :/schema/NNNN_name.sql) that
// create a new database or bring an older one up to date, on both engines.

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
// Applies every step above the current version up to target (all when -1),
// each step in its own transaction. Throws DbError; a failed step leaves
// the database at the previous version.
void upgrade(Database &db, int target = -1);
// Applies one script (neutral DDL, engine markers, row-version triggers).
void applyScript(Database &db, const QString &script);

}  // namespace kelvo::db::schema
