-- The mark a restore leaves in the database it rebuilt (one row, a new
-- value at every restore; a backup never brings one back): a workstation
-- that connects again compares it with the one it saw, and learns so that
-- the database was restored at another workstation meanwhile.
CREATE TABLE RestoreMarkTable (
  RestoreMark $TEXT NOT NULL DEFAULT '',
  RestoreDate $DATETIME
);

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('RestoreMark', '恢复标记', 'string', 0),
  ('RestoreDate', '恢复日期', 'datetime', 0)
ON CONFLICT DO NOTHING;
