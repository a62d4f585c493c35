-- The amount an audited assembly line was booked at, and the unit price
-- that amount and the line's quantity give.
INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('Booked', '记帐金额', 'Price', 0),
  ('BookedUnitPrice', '记帐单价', 'UnitPrice', 0)
ON CONFLICT DO NOTHING;
