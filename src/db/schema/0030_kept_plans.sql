-- A posting that reaches a pair after a document entered later recomputes
-- the pair from its own position: it reads, for each such pair, the rows
-- from that position on and the last row before it. Sent as a statement of
-- its own, the server planned that read again at every run (its estimate
-- of a plan for the values at hand always came out cheaper than that of
-- the plan it could keep), which cost more than reading the rows. This
-- function reads them with a plan made once per connection and kept. The
-- pairs and positions come as arrays ($1 warehouses, $2 items, $3 dates,
-- $4 entry times, $5 documents; an empty date reads every row of the
-- pair); the rows of the result are numbered from 0 in that order, in no
-- particular order within a pair.
--
-- This function and kelvo_take_pairs keep one plan a statement
-- (plan_cache_mode): the server would otherwise plan their statements again
-- at every call for the arrays at hand (a document's few pairs, for which
-- its estimates always come out cheaper), while the plans they keep read
-- each pair through the index as those do. A later step that replaces
-- either function names the setting again.
-- @pg
CREATE OR REPLACE FUNCTION kelvo_pair_windows(citext[], citext[], citext[], citext[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext)
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $$
BEGIN
RETURN QUERY SELECT p.n - 1, x.* FROM unnest($1, $2, $3, $4, $5) WITH ORDINALITY AS p(w, i, d, t, r, n)
  CROSS JOIN LATERAL (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
      m.ItemMoveInUnitPrice, m.ItemMoveInPrice, m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      m.ItemMoveOutPrice, m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, m.ItemMoveStocksPrice,
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase
    FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
      AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.RelationNo COLLATE "C")
        >= (p.d COLLATE "C", p.t COLLATE "C", p.r COLLATE "C")
    UNION ALL
    SELECT * FROM (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
        m.ItemMoveInUnitPrice, m.ItemMoveInPrice, m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
        m.ItemMoveOutPrice, m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, m.ItemMoveStocksPrice,
        m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase
      FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
        AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.RelationNo COLLATE "C")
          < (p.d COLLATE "C", p.t COLLATE "C", p.r COLLATE "C")
      ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC,
        m.RelationNo COLLATE "C" DESC, m.Itm DESC, (m.MoveType = '出库') DESC
      LIMIT 1) AS s) AS x;
END $$;
-- @pg
ALTER FUNCTION kelvo_take_pairs(citext[], citext[]) SET plan_cache_mode = force_generic_plan;
