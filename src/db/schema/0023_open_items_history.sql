-- Business history: the person columns of GetLS (captions of the grid).

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('LSPerson', '经办人编号', 'string', 0),
  ('LSPersonName', '经办人', 'string', 0);
