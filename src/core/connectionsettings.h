#pragma once
// The connection settings of the settings file (section ConnectionString),
// PostgreSQL's password file of the user, and what to check, in words, when
// the settings do not connect. Used by the start-up and by the
// create-database dialog.

#include "db/admin.h"
#include "db/database.h"

#include <QString>

namespace kelvo {

class IniFile;

// First set-up is due when the settings file has no connection settings.
bool needsFirstSetup(const IniFile &ini);
db::ConnectionSettings readConnectionSettings(const IniFile &ini);

// What the user should check, in words, for a problem of these settings.
// refusal: the refusal's words, for LoginRights (see db::checkConnection).
QString connectionProblemText(db::ConnectProblem problem, const db::ConnectionSettings &settings,
                              const QString &exePath = {}, const QString &refusal = {});

// PostgreSQL's password file of the user (PGPASSFILE when set).
QString passwordFilePath();
// Adds or replaces the line for host, port, database and user in the
// password file; the file is readable by its owner alone.
bool storeServerPassword(const QString &host, int port, const QString &database, const QString &user,
                         const QString &password);

// The settings file's section of the connection settings.
QString connectionSection();

}  // namespace kelvo
