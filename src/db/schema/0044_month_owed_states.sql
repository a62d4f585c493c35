-- The monthly average's shortfall at the start of a month: a pair that ends
-- a month below zero under the monthly average owes its pieces to the rows
-- that took the stock below zero, the newest pieces that went out, each
-- owing row's pieces at the row's own change of the ledger's balance (the
-- oldest at the rest of the value below zero). The month that starts there
-- and receives goods covers them by those entries; kept here, the procedure
-- reads them instead of reading the pair's ledger back into earlier months.
--
-- Month is the first day of the month after one in which the pair has
-- ledger rows; the row holds the balance of the pair's last row before it
-- (OwedQuantity below zero, OwedPrice in money's four places) and its
-- entries, oldest first, as the moving average's states keep theirs
-- (OwedEntries: a JSON array of ["<quantity>", "<value>", "<document
-- number>", <line>]), with the MoveCase of each owing row (OwedCases: a
-- JSON array of texts, one an entry). The procedure writes it wherever it
-- prices a month that ends below zero, and removes it where it cannot name
-- every owing row; a reader takes it only for the month after the pair's
-- last row before its month, and only where it holds that row's balance.
--
-- A state holds while no ledger row before its month changes: the triggers
-- that remove the moving average's states after a row that is written,
-- removed or changed remove these too.
-- @pg
CREATE TABLE MonthOwedState (
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  ItemNo $TEXT NOT NULL DEFAULT '',
  Month $DATE NOT NULL DEFAULT '',
  OwedQuantity $FLOAT NOT NULL DEFAULT 0,
  OwedPrice numeric(1000,4) NOT NULL DEFAULT 0,
  OwedEntries text,
  OwedCases text,
  PRIMARY KEY (WarehouseNo, ItemNo, Month)
);
-- @sqlite
CREATE TABLE MonthOwedState (
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  ItemNo $TEXT NOT NULL DEFAULT '',
  Month $DATE NOT NULL DEFAULT '',
  OwedQuantity $FLOAT NOT NULL DEFAULT 0,
  OwedPrice $FLOAT NOT NULL DEFAULT 0,
  OwedEntries TEXT,
  OwedCases TEXT,
  PRIMARY KEY (WarehouseNo, ItemNo, Month)
);

-- @sqlite
DROP TRIGGER MonthMovingState_LedgerIn;
-- @sqlite
CREATE TRIGGER MonthMovingState_LedgerIn AFTER INSERT ON ItemMoveTable FOR EACH ROW
WHEN COALESCE(NEW.MoveType, '') <> '出库' OR COALESCE(NEW.ItemMoveOutQuantity, 0) <> 0
BEGIN
  DELETE FROM MonthMovingState WHERE WarehouseNo = NEW.WarehouseNo AND ItemNo = NEW.ItemNo AND Month > NEW.ItemMoveDate;
  DELETE FROM MonthOwedState WHERE WarehouseNo = NEW.WarehouseNo AND ItemNo = NEW.ItemNo AND Month > NEW.ItemMoveDate;
END;
-- @sqlite
DROP TRIGGER MonthMovingState_LedgerOut;
-- @sqlite
CREATE TRIGGER MonthMovingState_LedgerOut AFTER DELETE ON ItemMoveTable FOR EACH ROW
WHEN COALESCE(OLD.MoveType, '') <> '出库' OR COALESCE(OLD.ItemMoveOutQuantity, 0) <> 0
BEGIN
  DELETE FROM MonthMovingState WHERE WarehouseNo = OLD.WarehouseNo AND ItemNo = OLD.ItemNo AND Month > OLD.ItemMoveDate;
  DELETE FROM MonthOwedState WHERE WarehouseNo = OLD.WarehouseNo AND ItemNo = OLD.ItemNo AND Month > OLD.ItemMoveDate;
END;
-- @sqlite
DROP TRIGGER MonthMovingState_LedgerMoved;
-- @sqlite
CREATE TRIGGER MonthMovingState_LedgerMoved AFTER UPDATE OF WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate,
  ItemMovePostNo, RelationNo, Itm, MoveType, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity ON ItemMoveTable
FOR EACH ROW
WHEN OLD.WarehouseNo IS NOT NEW.WarehouseNo OR OLD.ItemNo IS NOT NEW.ItemNo OR OLD.ItemMoveDate IS NOT NEW.ItemMoveDate
  OR OLD.ItemMoveWorkDate IS NOT NEW.ItemMoveWorkDate OR OLD.ItemMovePostNo IS NOT NEW.ItemMovePostNo
  OR OLD.RelationNo IS NOT NEW.RelationNo OR OLD.Itm IS NOT NEW.Itm OR OLD.MoveType IS NOT NEW.MoveType
  OR OLD.ItemMoveInQuantity IS NOT NEW.ItemMoveInQuantity OR OLD.ItemMoveInPrice IS NOT NEW.ItemMoveInPrice
  OR OLD.ItemMoveOutQuantity IS NOT NEW.ItemMoveOutQuantity
BEGIN
  DELETE FROM MonthMovingState WHERE WarehouseNo = OLD.WarehouseNo AND ItemNo = OLD.ItemNo
    AND Month > MIN(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
  DELETE FROM MonthMovingState WHERE WarehouseNo = NEW.WarehouseNo AND ItemNo = NEW.ItemNo
    AND Month > MIN(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
  DELETE FROM MonthOwedState WHERE WarehouseNo = OLD.WarehouseNo AND ItemNo = OLD.ItemNo
    AND Month > MIN(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
  DELETE FROM MonthOwedState WHERE WarehouseNo = NEW.WarehouseNo AND ItemNo = NEW.ItemNo
    AND Month > MIN(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
END;

-- @pg
CREATE OR REPLACE FUNCTION kelvo_month_states_in() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
DELETE FROM MonthMovingState s USING (SELECT a.WarehouseNo AS w, a.ItemNo AS i, MIN(COALESCE(a.ItemMoveDate, '')) AS d
    FROM kelvo_added a WHERE COALESCE(a.MoveType, '') <> '出库' OR COALESCE(a.ItemMoveOutQuantity, 0) <> 0
    GROUP BY a.WarehouseNo, a.ItemNo) n
  WHERE s.WarehouseNo = n.w AND s.ItemNo = n.i AND s.Month > n.d;
DELETE FROM MonthOwedState s USING (SELECT a.WarehouseNo AS w, a.ItemNo AS i, MIN(COALESCE(a.ItemMoveDate, '')) AS d
    FROM kelvo_added a WHERE COALESCE(a.MoveType, '') <> '出库' OR COALESCE(a.ItemMoveOutQuantity, 0) <> 0
    GROUP BY a.WarehouseNo, a.ItemNo) n
  WHERE s.WarehouseNo = n.w AND s.ItemNo = n.i AND s.Month > n.d;
RETURN NULL;
END $$;
-- @pg
CREATE OR REPLACE FUNCTION kelvo_month_states_out() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
DELETE FROM MonthMovingState s USING (SELECT r.WarehouseNo AS w, r.ItemNo AS i, MIN(COALESCE(r.ItemMoveDate, '')) AS d
    FROM kelvo_removed r WHERE COALESCE(r.MoveType, '') <> '出库' OR COALESCE(r.ItemMoveOutQuantity, 0) <> 0
    GROUP BY r.WarehouseNo, r.ItemNo) n
  WHERE s.WarehouseNo = n.w AND s.ItemNo = n.i AND s.Month > n.d;
DELETE FROM MonthOwedState s USING (SELECT r.WarehouseNo AS w, r.ItemNo AS i, MIN(COALESCE(r.ItemMoveDate, '')) AS d
    FROM kelvo_removed r WHERE COALESCE(r.MoveType, '') <> '出库' OR COALESCE(r.ItemMoveOutQuantity, 0) <> 0
    GROUP BY r.WarehouseNo, r.ItemNo) n
  WHERE s.WarehouseNo = n.w AND s.ItemNo = n.i AND s.Month > n.d;
RETURN NULL;
END $$;
-- @pg
CREATE OR REPLACE FUNCTION kelvo_month_states_moved() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
DELETE FROM MonthMovingState s
  WHERE ((s.WarehouseNo = OLD.WarehouseNo AND s.ItemNo = OLD.ItemNo) OR (s.WarehouseNo = NEW.WarehouseNo AND s.ItemNo = NEW.ItemNo))
    AND s.Month > LEAST(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
DELETE FROM MonthOwedState s
  WHERE ((s.WarehouseNo = OLD.WarehouseNo AND s.ItemNo = OLD.ItemNo) OR (s.WarehouseNo = NEW.WarehouseNo AND s.ItemNo = NEW.ItemNo))
    AND s.Month > LEAST(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
RETURN NULL;
END $$;

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('OwedQuantity', '月初月均欠库数量', 'Quantity', 0),
  ('OwedPrice', '月初月均欠库金额', 'Price', 0),
  ('OwedEntries', '月初月均欠库明细', 'string', 0),
  ('OwedCases', '月初月均欠库业务类型', 'string', 0)
ON CONFLICT DO NOTHING;
