-- Paths of the stock and money postings that the daily indexes leave out:
-- a document's ledger rows (deleted by number at cancel-audit), its journal
-- rows and the rows its audit generated, and open items by document number.
-- ComputeTable holds exactly one row; a new database starts with every
-- cost stale.

CREATE INDEX IF NOT EXISTS ItemMoveTable_Relation ON ItemMoveTable (RelationNo);
CREATE INDEX IF NOT EXISTS MoneyMoveTable_AppNo ON MoneyMoveTable (MoneyMoveAppNo);
CREATE INDEX IF NOT EXISTS MoneyMoveTable_OtherNo ON MoneyMoveTable (MoneyMoveOtherNo);
CREATE INDEX IF NOT EXISTS CustomerPaymentTable_No ON CustomerPaymentTable (CustomerPaymentNo);
CREATE INDEX IF NOT EXISTS CustomerAcceptTable_No ON CustomerAcceptTable (CustomerAcceptNo);

INSERT INTO ComputeTable (ComputeDate) SELECT '1900-01-01 00:00:00' WHERE NOT EXISTS (SELECT 1 FROM ComputeTable);

-- The cost procedures rewrite the balance columns of ledger rows in place;
-- room left in each page keeps those updates on the same page.
-- @pg
ALTER TABLE ItemMoveTable SET (fillfactor = 85);
