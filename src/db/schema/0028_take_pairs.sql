-- A posting under the moving average takes the cost rows of its pairs
-- (each the lock of its pair, created when missing, in the order every
-- posting takes them) and then reads each pair's last ledger row and
-- ComputeDate as they stand once nobody else may change them. This
-- function does both in one call: each of its statements sees what other
-- transactions committed before that statement began (a VOLATILE function
-- takes a new snapshot for every statement), so a posting that waited for a
-- pair reads the rows the other posting left there, and holds its pairs a
-- round trip less. PL/pgSQL keeps the plans of its statements for the
-- session (a function in SQL would plan them again at every call). The
-- pairs ($1 items, $2 warehouses) come in the order to take them; the rows
-- of the result are numbered from 0 in that order, -1 being the row of
-- ComputeTable (its ComputeDate third).
-- @pg
CREATE OR REPLACE FUNCTION kelvo_take_pairs(citext[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext)
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, MonthAreaUnitPrice)
  SELECT p.i, p.w, 0, 0, 0 FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n) ORDER BY p.n
  ON CONFLICT (ItemNo, WarehouseNo) DO UPDATE SET AreaUnitPrice = excluded.AreaUnitPrice WHERE 1 = 0;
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
