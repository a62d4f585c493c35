-- The moving average of a pair as it stands at the start of a month: the
-- quantity on hand, the unit cost issues leave at and the value on hand
-- (money, four places), as a walk of the pair's ledger over every row
-- dated before Month ("yyyy-MM-01") leaves them. Under the monthly average
-- the ledger's balances are the month's, not the moving average's: a
-- posting dated back into a month, or the cancel of one, walks the moving
-- average of the cost row on from the state of its month instead of from
-- the pair's first ledger row. Only states at no stock or more are kept
-- (a state below zero owes pieces to rows before it).
--
-- A state holds while no ledger row before its month changes: every row
-- of the ledger that is written, removed or changed in what the moving
-- average reads (its place, its direction, its quantities, its amount in)
-- removes the states of its pair after its date, whoever writes it. A row
-- out of no quantity (a cost adjustment against an issue) moves no
-- average and removes nothing.
CREATE TABLE MonthMovingState (
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  ItemNo $TEXT NOT NULL DEFAULT '',
  Month $DATE NOT NULL DEFAULT '',
  StateQuantity $FLOAT NOT NULL DEFAULT 0,
  StateUnitPrice $FLOAT NOT NULL DEFAULT 0,
  PRIMARY KEY (WarehouseNo, ItemNo, Month)
);
-- @pg
ALTER TABLE MonthMovingState ADD COLUMN StatePrice numeric(1000,4) NOT NULL DEFAULT 0;
-- @sqlite
ALTER TABLE MonthMovingState ADD COLUMN StatePrice $FLOAT NOT NULL DEFAULT 0;

-- @sqlite
CREATE TRIGGER MonthMovingState_LedgerIn AFTER INSERT ON ItemMoveTable FOR EACH ROW
WHEN COALESCE(NEW.MoveType, '') <> '出库' OR COALESCE(NEW.ItemMoveOutQuantity, 0) <> 0
BEGIN
  DELETE FROM MonthMovingState WHERE WarehouseNo = NEW.WarehouseNo AND ItemNo = NEW.ItemNo AND Month > NEW.ItemMoveDate;
END;
-- @sqlite
CREATE TRIGGER MonthMovingState_LedgerOut AFTER DELETE ON ItemMoveTable FOR EACH ROW
WHEN COALESCE(OLD.MoveType, '') <> '出库' OR COALESCE(OLD.ItemMoveOutQuantity, 0) <> 0
BEGIN
  DELETE FROM MonthMovingState WHERE WarehouseNo = OLD.WarehouseNo AND ItemNo = OLD.ItemNo AND Month > OLD.ItemMoveDate;
END;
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
END;

-- @pg
CREATE OR REPLACE FUNCTION kelvo_month_states_in() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
DELETE FROM MonthMovingState s USING (SELECT a.WarehouseNo AS w, a.ItemNo AS i, MIN(COALESCE(a.ItemMoveDate, '')) AS d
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
RETURN NULL;
END $$;
-- @pg
CREATE OR REPLACE FUNCTION kelvo_month_states_moved() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
DELETE FROM MonthMovingState s
  WHERE ((s.WarehouseNo = OLD.WarehouseNo AND s.ItemNo = OLD.ItemNo) OR (s.WarehouseNo = NEW.WarehouseNo AND s.ItemNo = NEW.ItemNo))
    AND s.Month > LEAST(COALESCE(OLD.ItemMoveDate, ''), COALESCE(NEW.ItemMoveDate, ''));
RETURN NULL;
END $$;
-- @pg
CREATE TRIGGER MonthMovingState_LedgerIn AFTER INSERT ON ItemMoveTable REFERENCING NEW TABLE AS kelvo_added
  FOR EACH STATEMENT EXECUTE FUNCTION kelvo_month_states_in();
-- @pg
CREATE TRIGGER MonthMovingState_LedgerOut AFTER DELETE ON ItemMoveTable REFERENCING OLD TABLE AS kelvo_removed
  FOR EACH STATEMENT EXECUTE FUNCTION kelvo_month_states_out();
-- @pg
CREATE TRIGGER MonthMovingState_LedgerMoved AFTER UPDATE OF WarehouseNo, ItemNo, ItemMoveDate, ItemMoveWorkDate,
  ItemMovePostNo, RelationNo, Itm, MoveType, ItemMoveInQuantity, ItemMoveInPrice, ItemMoveOutQuantity ON ItemMoveTable
  FOR EACH ROW WHEN (OLD.WarehouseNo IS DISTINCT FROM NEW.WarehouseNo OR OLD.ItemNo IS DISTINCT FROM NEW.ItemNo
    OR OLD.ItemMoveDate IS DISTINCT FROM NEW.ItemMoveDate OR OLD.ItemMoveWorkDate IS DISTINCT FROM NEW.ItemMoveWorkDate
    OR OLD.ItemMovePostNo IS DISTINCT FROM NEW.ItemMovePostNo OR OLD.RelationNo IS DISTINCT FROM NEW.RelationNo
    OR OLD.Itm IS DISTINCT FROM NEW.Itm OR OLD.MoveType IS DISTINCT FROM NEW.MoveType
    OR OLD.ItemMoveInQuantity IS DISTINCT FROM NEW.ItemMoveInQuantity
    OR OLD.ItemMoveInPrice IS DISTINCT FROM NEW.ItemMoveInPrice
    OR OLD.ItemMoveOutQuantity IS DISTINCT FROM NEW.ItemMoveOutQuantity)
  EXECUTE FUNCTION kelvo_month_states_moved();

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('StateQuantity', '月初移动平均结存数量', 'Quantity', 0),
  ('StateUnitPrice', '月初移动平均单价', 'UnitPrice', 0),
  ('StatePrice', '月初移动平均结存金额', 'Price', 0)
ON CONFLICT DO NOTHING;
