-- A document number is drawn in one call that holds only its own series:
-- one prefix and one period (day or month) of the year's last two digits,
-- which is the number's text. Workstations saving documents of another
-- kind, day or month never wait for it; the series stays held until the
-- caller's transaction ends, so a rollback gives the serial back and no
-- two transactions ever hold one serial.
--
-- Every year that shares its last two digits draws from one series (a
-- document dated 1926 for 2026 must not repeat a number), while each year
-- keeps its own counter row. A lock of the series itself (a transaction
-- advisory lock on the series' key) is taken first; the serial is then read
-- over the series' rows as they stand once it is held (a VOLATILE function
-- takes a new snapshot for every statement) and written to the year's own
-- row, which is created when missing. $6 is the last serial a period may
-- give: a series that reached it (or stands below 0) gives NULL.
-- @pg
CREATE OR REPLACE FUNCTION kelvo_draw_number(citext, citext, citext, citext, citext, integer)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
  last integer;
BEGIN
  PERFORM pg_advisory_xact_lock(1313427026, hashtext($1::text || '/' || right($3::text, 2) || '/' || $4::text || '/' || $5::text));
  SELECT COALESCE(MAX(NumberID), 0) INTO last
    FROM NumberTable
   WHERE NumberFlag = $1 AND NumberMonth = $4 AND NumberDay = $5 AND SUBSTR(NumberYear, 3, 2) = right($3::text, 2);
  IF last IS NULL OR last < 0 OR last >= $6 THEN
    RETURN NULL;
  END IF;
  INSERT INTO NumberTable (NumberFlag, NumberTitle, NumberYear, NumberMonth, NumberDay, NumberID)
    VALUES ($1, $2, $3, $4, $5, last + 1)
    ON CONFLICT (NumberFlag, NumberYear, NumberMonth, NumberDay) DO UPDATE SET NumberID = excluded.NumberID;
  RETURN last + 1;
END;
$$;
