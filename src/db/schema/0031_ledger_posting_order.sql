-- Rows of one date and one entry time (to the second) stood in the order
-- of their document numbers, so a transfer numbered DB... went before an
-- other stock-in numbered RK... entered and audited in the same second, and
-- was costed before the goods it moved had arrived. Each ledger row now
-- keeps the number of the posting that wrote it, taken from a counter
-- while the posting holds its pairs; within a date and an entry time the
-- rows stand in posting order, then by document as before. Rows written
-- before this step carry 0: among themselves they keep their old order,
-- and they stand before every row posted since in the same second. The
-- column comes after the ledger's positional columns: an insert by
-- position gives it last (0 for a row from before).
ALTER TABLE ItemMoveTable ADD COLUMN ItemMovePostNo $BIGINT NOT NULL DEFAULT 0;

INSERT INTO DBFieldTable (FieldNo, FieldChineseName, FieldType, FieldLength) VALUES
  ('ItemMovePostNo', '过帐序号', 'int', 0);

-- The counter. PostgreSQL: a sequence, which postings on other pairs never
-- wait for; a posting draws from it after it holds its pairs, so the
-- number of a later posting on a pair is always the larger. SQLite, whose
-- write transaction holds the whole database: one more than the largest
-- number written, read through an index of its own.
-- @pg
CREATE SEQUENCE IF NOT EXISTS ItemMovePostNoSeq;
-- @sqlite
CREATE INDEX IF NOT EXISTS ItemMoveTable_PostNo ON ItemMoveTable (ItemMovePostNo);

-- The ledger index in the new order: date, entry time, posting, document,
-- line, an incoming row before an outgoing one.
DROP INDEX IF EXISTS ItemMoveTable_Ledger;
-- @sqlite
CREATE INDEX IF NOT EXISTS ItemMoveTable_Ledger ON ItemMoveTable
  (ItemNo, WarehouseNo, ItemMoveDate, ItemMoveWorkDate, ItemMovePostNo, RelationNo, Itm, (MoveType = '出库'));
-- @pg
CREATE INDEX IF NOT EXISTS ItemMoveTable_Ledger ON ItemMoveTable
  (ItemNo, WarehouseNo, ItemMoveDate COLLATE "C", ItemMoveWorkDate COLLATE "C", ItemMovePostNo,
   RelationNo COLLATE "C", Itm, (MoveType = '出库'));

-- kelvo_take_pairs as step 0028 made it, in the new order, with the
-- posting number of each pair's last row (t_post) and, in ComputeTable's
-- row (-1), the number the posting takes, drawn once all its pairs are held.
-- @pg
DROP FUNCTION IF EXISTS kelvo_take_pairs(citext[], citext[]);
-- @pg
CREATE FUNCTION kelvo_take_pairs(citext[], citext[])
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
      m.ItemMoveInUnitPrice, m.ItemMoveInPrice, m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      m.ItemMoveOutPrice, m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, m.ItemMoveStocksPrice,
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
    FROM ItemMoveTable m WHERE m.ItemNo = p.i AND m.WarehouseNo = p.w
    ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC, m.ItemMovePostNo DESC,
      m.RelationNo COLLATE "C" DESC, m.Itm DESC, (m.MoveType = '出库') DESC
    LIMIT 1) AS x
UNION ALL
SELECT -1, NULL, ComputeDate, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    nextval('ItemMovePostNoSeq')
  FROM ComputeTable;
END $$;

-- kelvo_pair_windows as step 0030 made it, in the new order: the positions
-- come as six arrays ($1 warehouses, $2 items, $3 dates, $4 entry times,
-- $5 posting numbers, $6 documents), and every row gives its own number.
-- @pg
DROP FUNCTION IF EXISTS kelvo_pair_windows(citext[], citext[], citext[], citext[], citext[]);
-- @pg
CREATE FUNCTION kelvo_pair_windows(citext[], citext[], citext[], citext[], bigint[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext, t_post bigint)
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $$
BEGIN
RETURN QUERY SELECT p.n - 1, x.* FROM unnest($1, $2, $3, $4, $5, $6) WITH ORDINALITY AS p(w, i, d, t, s, r, n)
  CROSS JOIN LATERAL (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
      m.ItemMoveInUnitPrice, m.ItemMoveInPrice, m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      m.ItemMoveOutPrice, m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, m.ItemMoveStocksPrice,
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
    FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
      AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.ItemMovePostNo, m.RelationNo COLLATE "C")
        >= (p.d COLLATE "C", p.t COLLATE "C", p.s, p.r COLLATE "C")
    UNION ALL
    SELECT * FROM (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
        m.ItemMoveInUnitPrice, m.ItemMoveInPrice, m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
        m.ItemMoveOutPrice, m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, m.ItemMoveStocksPrice,
        m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
      FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
        AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.ItemMovePostNo, m.RelationNo COLLATE "C")
          < (p.d COLLATE "C", p.t COLLATE "C", p.s, p.r COLLATE "C")
      ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC, m.ItemMovePostNo DESC,
        m.RelationNo COLLATE "C" DESC, m.Itm DESC, (m.MoveType = '出库') DESC
      LIMIT 1) AS s) AS x;
END $$;
