#pragma once
// kelvo_msum(x): the sum of amounts in fixed point, for SQLite, which keeps
// amounts as REAL values written rounded to four places. Each value counts
// as its shortest decimal rounded half away from zero to four places (the
// amount the program wrote), the ten-thousandths are added as integers and
// the sum comes back as the double nearest to the exact decimal: 0.1 + 0.2
// gives 0.3, and seven times 0.1 less 0.7 gives 0. NULLs are skipped; no
// value gives NULL, as SUM does. A value that is not finite or a sum that
// leaves the range of money is an error of the statement.
//
// On PostgreSQL the amounts are numeric(19,4) and SUM is exact; the view
// scripts write $MSUM, which each engine reads as its exact sum.

struct sqlite3;

namespace kelvo::db {

// Registers kelvo_msum on an open connection; false when SQLite refused.
bool registerMoneySum(sqlite3 *connection);

}  // namespace kelvo::db
