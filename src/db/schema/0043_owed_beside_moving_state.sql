-- The moving average's state below zero owes pieces to the rows that took
-- the stock below zero, each at what its own pieces went at; a later cover
-- prices the covered pieces by them and books each owing row its own
-- difference. The quantity and the value alone do not tell them apart:
-- these columns keep the entries beside the state, oldest first, so that a
-- state below zero can be carried on as one at or above zero is.
--
-- The text is a JSON array of entries, each an array of four:
--   ["<quantity>", "<value>", "<document number>", <line>]
-- the quantity as the decimal it stands for (up to ten places), the value
-- in money's four places (both as text, exact), and the ledger row that
-- owes the pieces (RelationNo and Itm, as the adjustment rows name it).
-- NULL where the state is at or above zero or its owing rows are not known:
-- a state below zero without entries (or with entries that do not parse or
-- do not add up to it) is not taken, and the ledger is read instead.
-- @pg
ALTER TABLE StockinUnitPriceTable ADD COLUMN AreaStocksOwed text;
-- @sqlite
ALTER TABLE StockinUnitPriceTable ADD COLUMN AreaStocksOwed TEXT;
-- @pg
ALTER TABLE MonthMovingState ADD COLUMN StateOwed text;
-- @sqlite
ALTER TABLE MonthMovingState ADD COLUMN StateOwed TEXT;

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('AreaStocksOwed', '移动平均欠库明细', 'string', 0),
  ('StateOwed', '月初移动平均欠库明细', 'string', 0)
ON CONFLICT DO NOTHING;
