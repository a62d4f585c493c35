-- Stock movement totals of a period (ComputeMove): captions of its columns.

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('MoveStartQuantity', '期初数量', 'Quantity', 0),
  ('MoveStartPrice', '期初金额', 'Price', 0),
  ('MoveInQuantity', '入库数量', 'Quantity', 0),
  ('MoveInPrice', '入库金额', 'Price', 0),
  ('MoveOutQuantity', '出库数量', 'Quantity', 0),
  ('MoveOutPrice', '出库金额', 'Price', 0),
  ('MoveEndQuantity', '期末数量', 'Quantity', 0),
  ('MoveEndPrice', '期末金额', 'Price', 0);
