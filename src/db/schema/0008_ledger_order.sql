-- One order of the stock ledger on both engines: within a warehouse and an
-- item, by date, entry time, document, line position, and an incoming row
-- before an outgoing one of the same line. Text is compared byte by byte
-- (PostgreSQL: the "C" collation, whatever the database's own), so the
-- order never follows a server's locale. The index serves the order and
-- the last row of a pair that a posting appends after.

UPDATE ItemMoveTable SET ItemMoveWorkDate = ItemMoveDate || ' 00:00:00' WHERE ItemMoveWorkDate IS NULL;
UPDATE ItemMoveTable SET RelationNo = '' WHERE RelationNo IS NULL;
UPDATE ItemMoveTable SET Itm = 0 WHERE Itm IS NULL;

-- @sqlite
CREATE INDEX IF NOT EXISTS ItemMoveTable_Ledger ON ItemMoveTable
  (ItemNo, WarehouseNo, ItemMoveDate, ItemMoveWorkDate, RelationNo, Itm, (MoveType = '出库'));
-- The new index begins with every column of this one.
-- @sqlite
DROP INDEX IF EXISTS ItemMoveTable_Item;
-- @pg
CREATE INDEX IF NOT EXISTS ItemMoveTable_Ledger ON ItemMoveTable
  (ItemNo, WarehouseNo, ItemMoveDate COLLATE "C", ItemMoveWorkDate COLLATE "C", RelationNo COLLATE "C", Itm,
   (MoveType = '出库'));
