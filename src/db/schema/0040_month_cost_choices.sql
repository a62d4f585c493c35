-- What the closing of a month under the monthly weighted average decided
-- for the month's costs: the month's value in without tax (未税计算), the
-- tail adjustment (结帐时自动调整尾差) and the decimals it priced with. One
-- row per closed month; the cost procedure prices the month's ledger rows
-- by it, so that a later recomputation of a closed month (a back-dated
-- posting, a refresh) keeps what its closing decided. A month without a row
-- is priced with tax, without the tail adjustment, at the firm's unit-price
-- places.
CREATE TABLE MonthCostTable (
  Year $TEXT NOT NULL DEFAULT '',
  Month $TEXT NOT NULL DEFAULT '',
  Untaxed $BIT NOT NULL DEFAULT 0,
  AdjustTail $BIT NOT NULL DEFAULT 0,
  QuantityDecimals $INT NOT NULL DEFAULT 2,
  PriceDecimals $INT NOT NULL DEFAULT 2,
  UnitPriceDecimals $INT NOT NULL DEFAULT 2,
  PRIMARY KEY (Year, Month)
);

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('Untaxed', '未税计算', 'int', 0),
  ('AdjustTail', '结帐时自动调整尾差', 'int', 0),
  ('QuantityDecimals', '数量小数位数', 'int', 0),
  ('PriceDecimals', '金额小数位数', 'int', 0),
  ('UnitPriceDecimals', '单价小数位数', 'int', 0)
ON CONFLICT DO NOTHING;
