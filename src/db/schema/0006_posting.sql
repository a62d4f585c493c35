-- Paths of the stock and money postings: the ledger of one warehouse and
-- item in date order, a document's ledger and journal rows, open items by
-- document number and write-off rows by either payment. ComputeTable holds
-- exactly one row; a new database starts with every cost stale.

CREATE INDEX IF NOT EXISTS ItemMoveTable_PairDate ON ItemMoveTable (WarehouseNo, ItemNo, ItemMoveDate);
CREATE INDEX IF NOT EXISTS ItemMoveTable_Relation ON ItemMoveTable (RelationNo);
CREATE INDEX IF NOT EXISTS ItemMoveTable_Date ON ItemMoveTable (ItemMoveDate);
CREATE INDEX IF NOT EXISTS MoneyMoveTable_AppNo ON MoneyMoveTable (MoneyMoveAppNo);
CREATE INDEX IF NOT EXISTS MoneyMoveTable_OtherNo ON MoneyMoveTable (MoneyMoveOtherNo);
CREATE INDEX IF NOT EXISTS CustomerPaymentTable_No ON CustomerPaymentTable (CustomerPaymentNo);
CREATE INDEX IF NOT EXISTS CustomerAcceptTable_No ON CustomerAcceptTable (CustomerAcceptNo);
CREATE INDEX IF NOT EXISTS DueDetailTable_DueNo ON DueDetailTable (DueNo);
CREATE INDEX IF NOT EXISTS AcceptDetailTable_AcceptNo ON AcceptDetailTable (AcceptNo);
CREATE INDEX IF NOT EXISTS CXTable_FKNo ON CXTable (FKNo);
CREATE INDEX IF NOT EXISTS CXTable_YFNo ON CXTable (YFNo);
CREATE INDEX IF NOT EXISTS AcceptCXTable_FKNo ON AcceptCXTable (FKNo);
CREATE INDEX IF NOT EXISTS AcceptCXTable_YFNo ON AcceptCXTable (YFNo);

INSERT INTO ComputeTable (ComputeDate) SELECT '1900-01-01 00:00:00' WHERE NOT EXISTS (SELECT 1 FROM ComputeTable);

-- The cost procedures rewrite the balance columns of ledger rows in place;
-- room left in each page keeps those updates on the same page.
-- @pg
ALTER TABLE ItemMoveTable SET (fillfactor = 85);
