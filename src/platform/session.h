#pragma once
// The session of the running program: the login state set at login and when
// the main window is first shown, read by every screen (the company options
// again when the options dialog saves). The core never reads it: a screen
// hands the core the values it needs (the options of a save or an audit
// made from the login state; the user working on a connection,
// db::Database::workingUser).

#include "core/loginstate.h"
#include "core/rights.h"

#include <QString>

namespace kelvo {

LoginState &login();

// Makes the logged-in user (and his business date) the user working on the
// shared connection; the read and side connections lent from it carry him.
void workOnAppDb(const LoginState &state);

// May the logged-in user open the form? (HasPermission on the shared
// connection.)
bool HasPermission(const QString &formName);
// The logged-in user's rights on the form, read on the shared connection.
FormRights ReadFormRights(const QString &formName);

}  // namespace kelvo
