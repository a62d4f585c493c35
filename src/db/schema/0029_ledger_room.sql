-- The cost procedures rewrite the cost and balance columns of ledger rows:
-- a back-dated document every later row of its pairs, the monthly average
-- every row of the months it recomputes. None of those columns is in an
-- index, so a new row version that finds room on its own page enters no
-- index at all; one that does not enters all five. A pair's rows lie side
-- by side, so rewriting them needs about as much room as they take: pages
-- are filled to half, which keeps a rewrite of every row on its page (the
-- earlier 85 left room for about one row in seven). Rows written from now
-- on follow this; existing pages take it when the table is next rewritten.
-- @pg
ALTER TABLE ItemMoveTable SET (fillfactor = 50);

-- Postings take their pairs without holding one while they wait for
-- another. Taking them one after the other in one order never deadlocks,
-- but a posting that waits for its second pair keeps its first from
-- everybody else, and with a few busy pairs the waiting postings form one
-- queue. Now the pairs are taken all at once where they are free; when one
-- is busy those taken are let go again (a subtransaction rolled back), the
-- posting waits until the busy pair is free, holding none of them, and
-- tries again. A pair whose cost row does not exist yet is created and
-- taken as before: in order, each waited for in turn (two postings
-- creating the same row wait for each other's insert). The pairs ($1
-- items, $2 warehouses) come in the order of pairBefore; the result is as
-- before: the last ledger row of each pair, numbered from 0 in that order,
-- read after all are held, and ComputeTable's row as -1.
-- @pg
CREATE OR REPLACE FUNCTION kelvo_take_pairs(citext[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext)
LANGUAGE plpgsql VOLATILE AS $$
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
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase
    FROM ItemMoveTable m WHERE m.ItemNo = p.i AND m.WarehouseNo = p.w
    ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC,
      m.RelationNo COLLATE "C" DESC, m.Itm DESC, (m.MoveType = '出库') DESC
    LIMIT 1) AS x
UNION ALL
SELECT -1, NULL, ComputeDate, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
  FROM ComputeTable;
END $$;
