// Linked into every benchmark: a benchmark writes its firm's rows as the
// tests do, straight into the database outside transactions, on
// connections that act for its user (see
// db::Database::setAutocommitWritesAllowed); its timed work runs as the
// program runs it.
#include "db/database.h"

namespace {

const bool g_benchSetUp = [] {
    kelvo::db::Database::setAutocommitWritesAllowed(true);
    return true;
}();

}  // namespace
