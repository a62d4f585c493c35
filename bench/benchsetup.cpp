// Linked into every benchmark: a benchmark writes its firm's rows as the
// tests do, straight into the database (outside transactions and in
// transactions of its own, on connections that act for its user), with no
// right of a user checked (see db::Database::setAutocommitWritesAllowed and
// setWriteChecksRequired); the program's own saves and postings it times
// run the statements they run in the program.
#include "db/database.h"

namespace {

const bool g_benchSetUp = [] {
    kelvo::db::Database::setAutocommitWritesAllowed(true);
    kelvo::db::Database::setWriteChecksRequired(false);
    return true;
}();

}  // namespace
