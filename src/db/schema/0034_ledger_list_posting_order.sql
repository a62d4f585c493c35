-- The stock movement list (库存异动查询 and the screens like it) now shows
-- the rows of one date and one entry second in the order they were posted
-- (ItemMovePostNo), so that the running balance reads in order. Its index
-- follows: warehouse, item, date, entry time, posting, movement type and
-- document, the list's ORDER BY.
DROP INDEX IF EXISTS ItemMoveTable_WarehouseOrder;

CREATE INDEX IF NOT EXISTS ItemMoveTable_WarehouseOrder ON ItemMoveTable
  (WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, MoveType, RelationNo);
