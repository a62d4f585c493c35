#pragma once
// The stock ledger written anew from the audited documents: every audited
// goods document (purchase receipts and returns, other stock-in, deliveries,
// sales returns, other stock-out, stock counts, transfers, assembly
// documents, cost adjustments) writes the rows its audit wrote, then the
// cost procedure of the cost method prices the whole ledger again. Stock
// quantities and documents are not touched. One transaction holding the
// ledger and the stock table exclusively; a failure leaves the ledger as it
// was.

namespace kelvo::db {
class Database;
}

namespace kelvo::posting {
struct PostingOptions;
}

namespace kelvo {

// Returns the number of ledger rows written.
int rebuildItemMoves(db::Database &db, const posting::PostingOptions &options);

}  // namespace kelvo
