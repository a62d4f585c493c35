-- The items whose ledger costs are stale on their own: an item whose costs
-- could not be recomputed (the cost procedure refused them) is left as it
-- is, stale from StaleFrom (an entry time, "yyyy-MM-dd HH:mm:ss"), every
-- warehouse of it. ComputeTable.ComputeDate stays the firm-wide marker
-- (every item stale from that date, as a database written before this
-- table reads): an item is stale from the earlier of the two. A posting of
-- another item neither recomputes such an item nor waits for it; a posting
-- that moves it recomputes it from StaleFrom (and is refused while it stays
-- broken); the refresh recomputes every item from where it is stale and
-- removes the row of each item it could recompute.
CREATE TABLE ItemCostStale (
  ItemNo $TEXT NOT NULL PRIMARY KEY,
  StaleFrom $DATETIME NOT NULL
);

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('StaleFrom', '成本失效时间', 'datetime', 0)
ON CONFLICT DO NOTHING;
