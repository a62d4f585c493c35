-- Captions of the sales statistics' computed columns (per customer or
-- clerk: discount, net amount, cost and gross profit of a period).

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('SFreePrice', '优惠金额', 'Price', 0),
  ('SNetPrice', '销售净额', 'Price', 0),
  ('SCostPrice', '销售成本', 'Price', 0),
  ('SRatePrice', '销售毛利', 'Price', 0);
