#pragma once
// Checkpoints of an SQLite database in write-ahead-log mode, off the
// connection that commits.
//
// By default SQLite copies the log back into the database file (and syncs
// it) inside the commit that takes the log past a thousand pages: one save
// in a few then waits tens of milliseconds more than the others. Here the
// program's connections hand that work to one thread per database file,
// which runs a passive checkpoint (it never waits for, nor holds up, a
// reader or a writer) on a short-lived connection of its own. Should the
// thread fall far behind, the committing connection checkpoints itself as
// before, so the log stays bounded.

#include <QString>

#include <memory>

struct sqlite3;

namespace kelvo::db {

class WalCheckpointer;

// Installs the hand-over on an open connection to `path` (a file; nothing
// for an in-memory database). The returned owner must outlive the hook:
// keep it while the connection is open and call uninstallWalCheckpoints()
// before closing the connection.
std::shared_ptr<WalCheckpointer> installWalCheckpoints(sqlite3 *connection, const QString &path);
void uninstallWalCheckpoints(sqlite3 *connection);

// Log pages after which a commit asks for a checkpoint, and after which the
// committing connection runs one itself.
inline constexpr int kWalCheckpointPages = 1000;
inline constexpr int kWalInlineCheckpointPages = 16000;

// Checkpoints run by the background threads so far, and a wait until none
// is asked for or running (for tests and benchmarks).
int walCheckpointsRun();
void waitForWalCheckpoints();

}  // namespace kelvo::db
