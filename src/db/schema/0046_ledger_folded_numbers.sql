-- Document numbers in the ledger's order are compared with their ASCII
-- letters folded, every other character as it is: SQLite's NOCASE on the
-- column, as the program compares them. On PostgreSQL the order read the
-- citext column, which folds letters by the server's character classes (é
-- and É alike on most servers, not on all), so the server and the program
-- could put one ledger's rows in different orders. The order there now
-- reads lower() of the text in the "C" collation, which folds ASCII letters
-- alone on every server.
--
-- Where two rows of a pair at one date, entry time and posting stand in
-- another order now, their balances were written in the old one: the
-- ledger is stale from the earliest such date on, and the next refresh
-- recomputes it.
-- @pg
WITH moved AS (
  SELECT MIN(a.ItemMoveDate) AS d FROM ItemMoveTable a JOIN ItemMoveTable b
    ON b.ItemNo = a.ItemNo AND b.WarehouseNo = a.WarehouseNo AND b.ItemMoveDate = a.ItemMoveDate
   AND b.ItemMoveWorkDate = a.ItemMoveWorkDate AND b.ItemMovePostNo = a.ItemMovePostNo
  WHERE (CASE WHEN a.RelationNo COLLATE "C" < b.RelationNo COLLATE "C" THEN -1
              WHEN a.RelationNo COLLATE "C" > b.RelationNo COLLATE "C" THEN 1 ELSE 0 END)
     <> (CASE WHEN lower(CAST(a.RelationNo AS text) COLLATE "C") < lower(CAST(b.RelationNo AS text) COLLATE "C") THEN -1
              WHEN lower(CAST(a.RelationNo AS text) COLLATE "C") > lower(CAST(b.RelationNo AS text) COLLATE "C") THEN 1
              ELSE 0 END))
UPDATE ComputeTable SET ComputeDate = (SELECT d FROM moved) || ' 00:00:00'
  WHERE (SELECT d FROM moved) IS NOT NULL
    AND (ComputeDate IS NULL OR ComputeDate > (SELECT d FROM moved) || ' 00:00:00');

-- The ledger index in that order.
-- @pg
DROP INDEX IF EXISTS ItemMoveTable_Ledger;
-- @pg
CREATE INDEX IF NOT EXISTS ItemMoveTable_Ledger ON ItemMoveTable
  (ItemNo, WarehouseNo, ItemMoveDate COLLATE "C", ItemMoveWorkDate COLLATE "C", ItemMovePostNo,
   (lower(CAST(RelationNo AS text) COLLATE "C")), Itm, (MoveType = '出库'));

-- The ledger functions as step 0033 made them, in that order.
-- @pg
CREATE OR REPLACE FUNCTION kelvo_take_pairs(citext[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext, t_post bigint)
LANGUAGE plpgsql VOLATILE SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  busy bigint;
BEGIN
LOOP
  IF EXISTS (SELECT 1 FROM unnest($1, $2) AS p(i, w) WHERE NOT EXISTS
      (SELECT 1 FROM StockinUnitPriceTable s WHERE s.ItemNo = p.i AND s.WarehouseNo = p.w)) THEN
    INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, MonthAreaUnitPrice)
      SELECT p.i, p.w, 0, 0, 0 FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n) ORDER BY p.n
      ON CONFLICT (ItemNo, WarehouseNo) DO UPDATE SET AreaUnitPrice = excluded.AreaUnitPrice WHERE 1 = 0;
    EXIT;
  END IF;
  BEGIN
    WITH taken AS (SELECT q.n FROM unnest($1, $2) WITH ORDINALITY AS q(i, w, n)
        JOIN StockinUnitPriceTable s ON s.ItemNo = q.i AND s.WarehouseNo = q.w
        ORDER BY q.n FOR UPDATE OF s SKIP LOCKED)
    SELECT min(p.n) INTO busy FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n)
      WHERE p.n NOT IN (SELECT t.n FROM taken t);
    IF busy IS NULL THEN
      EXIT;
    END IF;
    RAISE SQLSTATE 'KLBSY';
  EXCEPTION WHEN SQLSTATE 'KLBSY' THEN
    NULL;
  END;
  BEGIN
    PERFORM 1 FROM StockinUnitPriceTable s WHERE s.ItemNo = $1[busy] AND s.WarehouseNo = $2[busy] FOR UPDATE;
    RAISE SQLSTATE 'KLBSY';
  EXCEPTION WHEN SQLSTATE 'KLBSY' THEN
    NULL;
  END;
END LOOP;
RETURN QUERY SELECT p.n - 1, x.* FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n)
  CROSS JOIN LATERAL (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
      m.ItemMoveInUnitPrice, CAST(m.ItemMoveInPrice AS double precision), m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      CAST(m.ItemMoveOutPrice AS double precision), m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, CAST(m.ItemMoveStocksPrice AS double precision),
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
    FROM ItemMoveTable m WHERE m.ItemNo = p.i AND m.WarehouseNo = p.w
    ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC, m.ItemMovePostNo DESC,
      lower(CAST(m.RelationNo AS text) COLLATE "C") DESC, m.Itm DESC, (m.MoveType = '出库') DESC
    LIMIT 1) AS x
UNION ALL
SELECT -1, NULL, ComputeDate, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    nextval('ItemMovePostNoSeq')
  FROM ComputeTable;
END $$;

-- @pg
CREATE OR REPLACE FUNCTION kelvo_pair_windows(citext[], citext[], citext[], citext[], bigint[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext, t_post bigint)
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $$
BEGIN
RETURN QUERY SELECT p.n - 1, x.* FROM unnest($1, $2, $3, $4, $5, $6) WITH ORDINALITY AS p(w, i, d, t, s, r, n)
  CROSS JOIN LATERAL (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
      m.ItemMoveInUnitPrice, CAST(m.ItemMoveInPrice AS double precision), m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      CAST(m.ItemMoveOutPrice AS double precision), m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, CAST(m.ItemMoveStocksPrice AS double precision),
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
    FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
      AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.ItemMovePostNo, lower(CAST(m.RelationNo AS text) COLLATE "C"))
        >= (p.d COLLATE "C", p.t COLLATE "C", p.s, lower(CAST(p.r AS text) COLLATE "C"))
    UNION ALL
    SELECT * FROM (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
        m.ItemMoveInUnitPrice, CAST(m.ItemMoveInPrice AS double precision), m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
        CAST(m.ItemMoveOutPrice AS double precision), m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, CAST(m.ItemMoveStocksPrice AS double precision),
        m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
      FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
        AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.ItemMovePostNo, lower(CAST(m.RelationNo AS text) COLLATE "C"))
          < (p.d COLLATE "C", p.t COLLATE "C", p.s, lower(CAST(p.r AS text) COLLATE "C"))
      ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC, m.ItemMovePostNo DESC,
        lower(CAST(m.RelationNo AS text) COLLATE "C") DESC, m.Itm DESC, (m.MoveType = '出库') DESC
      LIMIT 1) AS s) AS x;
END $$;
