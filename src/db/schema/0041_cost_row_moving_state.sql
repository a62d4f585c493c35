-- The cost row of a pair keeps the whole state of its moving average, not
-- only its unit cost: the quantity it averages over and the value on hand
-- (money, four places), as a walk of the pair's whole ledger in ledger
-- order leaves them. A posting that appends to its pair under a method
-- whose ledger balances are not the moving average's (the monthly
-- average) carries the average on from here with its own rows, instead of
-- walking the pair's ledger from its first row. NULL: not known (a row
-- written before this step, or by a writer that did not walk the ledger);
-- the next posting on the pair then walks its ledger once and stores it.
-- The value is an amount, of the type the ledger keeps its amounts in.
ALTER TABLE StockinUnitPriceTable ADD COLUMN AreaStocksQuantity $FLOAT;
-- @pg
ALTER TABLE StockinUnitPriceTable ADD COLUMN AreaStocksPrice numeric(1000,4);
-- @sqlite
ALTER TABLE StockinUnitPriceTable ADD COLUMN AreaStocksPrice $FLOAT;

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('AreaStocksQuantity', '移动平均结存数量', 'Quantity', 0),
  ('AreaStocksPrice', '移动平均结存金额', 'Price', 0)
ON CONFLICT DO NOTHING;
