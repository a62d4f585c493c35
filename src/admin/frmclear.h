#pragma once
// "清除资料库资料": returns the program's database to the state of a fresh
// installation after two questions (permission key "FrmClear").

class QWidget;

namespace kelvo::admin {

// Runs the whole command on the shared connection with the business date of
// the login; true when the database was cleared.
bool runClearDatabase(QWidget *parent = nullptr);

}  // namespace kelvo::admin
