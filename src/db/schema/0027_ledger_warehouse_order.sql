-- The stock movement list (库存异动查询 and the screens like it) shows the
-- ledger by warehouse, item, date, entry time, movement type and document.
-- With an index in that order the first rows of a long period come at
-- once, read in order, instead of after the whole ledger has been sorted.
-- Text keeps the database's own comparison, as the list's ORDER BY does.
CREATE INDEX IF NOT EXISTS ItemMoveTable_WarehouseOrder ON ItemMoveTable
  (WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate, MoveType, RelationNo);
