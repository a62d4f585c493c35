-- Assembly, cost, ledger and month-end

-- @sqlite
CREATE VIEW StocksView AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName,
       i.ItemUnit AS ItemUnit, i.ItemUnit1 AS ItemUnit1, s.StocksQuantity AS StocksQuantity,
       CASE WHEN COALESCE(i.ItemUnitRelation, 0) = 0 THEN s.StocksQuantity
            ELSE s.StocksQuantity / i.ItemUnitRelation END AS StocksQuantity1,
       (CASE WHEN COALESCE(i.ItemUnitRelation, 0) <= 1 OR COALESCE(i.ItemUnit1, '') = ''
                 OR ABS(s.StocksQuantity) < i.ItemUnitRelation
            THEN CASE WHEN ROUND(s.StocksQuantity, 4) = CAST(ROUND(s.StocksQuantity, 4) AS INTEGER) THEN CAST(CAST(ROUND(s.StocksQuantity, 4) AS INTEGER) AS TEXT) ELSE CAST(ROUND(s.StocksQuantity, 4) AS TEXT) END || COALESCE(i.ItemUnit, '')
            ELSE CASE WHEN ROUND(CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER), 4) = CAST(ROUND(CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER), 4) AS INTEGER) THEN CAST(CAST(ROUND(CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER), 4) AS INTEGER) AS TEXT) ELSE CAST(ROUND(CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER), 4) AS TEXT) END || i.ItemUnit1
                 || CASE WHEN ROUND(s.StocksQuantity - CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER) * i.ItemUnitRelation, 4) = 0
                         THEN ''
                         ELSE CASE WHEN ROUND(s.StocksQuantity - CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER) * i.ItemUnitRelation, 4) = CAST(ROUND(s.StocksQuantity - CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER) * i.ItemUnitRelation, 4) AS INTEGER) THEN CAST(CAST(ROUND(s.StocksQuantity - CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER) * i.ItemUnitRelation, 4) AS INTEGER) AS TEXT) ELSE CAST(ROUND(s.StocksQuantity - CAST((s.StocksQuantity / i.ItemUnitRelation) AS INTEGER) * i.ItemUnitRelation, 4) AS TEXT) END
                              || COALESCE(i.ItemUnit, '') END
       END) AS StocksQuantity2
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo;

-- @pg
CREATE VIEW StocksView AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName,
       i.ItemUnit AS ItemUnit, i.ItemUnit1 AS ItemUnit1, s.StocksQuantity AS StocksQuantity,
       CASE WHEN COALESCE(i.ItemUnitRelation, 0) = 0 THEN s.StocksQuantity
            ELSE s.StocksQuantity / i.ItemUnitRelation END AS StocksQuantity1,
       (CASE WHEN COALESCE(i.ItemUnitRelation, 0) <= 1 OR COALESCE(i.ItemUnit1, '') = ''
                 OR ABS(s.StocksQuantity) < i.ItemUnitRelation
            THEN CASE WHEN round(s.StocksQuantity, 4) = trunc(round(s.StocksQuantity, 4)) THEN CAST(CAST(trunc(round(s.StocksQuantity, 4)) AS bigint) AS text) ELSE CAST(round(s.StocksQuantity, 4) AS text) END || COALESCE(i.ItemUnit, '')
            ELSE CASE WHEN round(trunc(s.StocksQuantity / i.ItemUnitRelation), 4) = trunc(round(trunc(s.StocksQuantity / i.ItemUnitRelation), 4)) THEN CAST(CAST(trunc(round(trunc(s.StocksQuantity / i.ItemUnitRelation), 4)) AS bigint) AS text) ELSE CAST(round(trunc(s.StocksQuantity / i.ItemUnitRelation), 4) AS text) END || i.ItemUnit1
                 || CASE WHEN ROUND(s.StocksQuantity - trunc(s.StocksQuantity / i.ItemUnitRelation) * i.ItemUnitRelation, 4) = 0
                         THEN ''
                         ELSE CASE WHEN round(s.StocksQuantity - trunc(s.StocksQuantity / i.ItemUnitRelation) * i.ItemUnitRelation, 4) = trunc(round(s.StocksQuantity - trunc(s.StocksQuantity / i.ItemUnitRelation) * i.ItemUnitRelation, 4)) THEN CAST(CAST(trunc(round(s.StocksQuantity - trunc(s.StocksQuantity / i.ItemUnitRelation) * i.ItemUnitRelation, 4)) AS bigint) AS text) ELSE CAST(round(s.StocksQuantity - trunc(s.StocksQuantity / i.ItemUnitRelation) * i.ItemUnitRelation, 4) AS text) END
                              || COALESCE(i.ItemUnit, '') END
       END) AS StocksQuantity2
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo;

CREATE VIEW StocksView1 AS
SELECT s.WarehouseNo AS WarehouseNo, s.ItemNo AS ItemNo, i.ItemBarCode AS ItemBarCode, i.ItemQuick AS ItemQuick,
       i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity
FROM StocksTable s JOIN ItemTable i ON i.ItemNo = s.ItemNo;

CREATE VIEW ItemMoveView1 AS
SELECT m.*, w.WarehouseName AS WarehouseName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec,
       i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo, i.ItemMaterial AS ItemMaterial, i.ItemUnit AS ItemUnit,
       i.ItemTypeNo AS ItemTypeNo
FROM ItemMoveTable m
LEFT JOIN ItemTable i ON i.ItemNo = m.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.WarehouseNo;

CREATE VIEW InOutStocksMasterView AS
SELECT m.*, iw.WarehouseName AS InWarehouseName, ow.WarehouseName AS OutWarehouseName, u.UserName AS UserName,
       ut.UserTypeName AS UserTypeName, wu.UserName AS InOutStocksWorkPersonName
FROM InOutStocksMasterTable m
LEFT JOIN WarehouseTable iw ON iw.WarehouseNo = m.InWarehouseNo
LEFT JOIN WarehouseTable ow ON ow.WarehouseNo = m.OutWarehouseNo
LEFT JOIN UserTable u ON u.UserNo = m.InOutStocksPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.InOutStocksDept
LEFT JOIN UserTable wu ON wu.UserNo = m.InOutStocksWorkPerson;

CREATE VIEW InOutStocksInView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM InOutStocksInTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW InOutStocksOutView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM InOutStocksOutTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

-- The lines of an assembly as its form shows them: an audited line's
-- amount as booked, else as entered, and the unit price beside it that
-- amount and the line's quantity give (a product without a price of its
-- own shows what it was booked at).
CREATE VIEW InOutStocksInBookedView AS
SELECT b.*, COALESCE(b.Booked, b.InOutStocksInPrice) AS BookedPrice,
       CASE WHEN b.Booked IS NOT NULL AND b.InOutStocksInQuantity <> 0 THEN b.Booked / b.InOutStocksInQuantity
            ELSE b.ItemUnitPrice END AS BookedUnitPrice
FROM (SELECT d.*, (SELECT $MSUM(l.ItemMoveInPrice) FROM ItemMoveTable l
                   WHERE l.RelationNo = d.InOutStocksNo AND l.Itm = d.Itm AND l.MoveCase = '拆组入库') AS Booked
      FROM InOutStocksInView d) b;

CREATE VIEW InOutStocksOutBookedView AS
SELECT b.*, COALESCE(b.Booked, b.InOutStocksOutPrice) AS BookedPrice,
       CASE WHEN b.Booked IS NOT NULL AND b.InOutStocksOutQuantity <> 0 THEN b.Booked / b.InOutStocksOutQuantity
            ELSE b.ItemUnitPrice END AS BookedUnitPrice
FROM (SELECT d.*, (SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                   WHERE l.RelationNo = d.InOutStocksNo AND l.Itm = d.Itm AND l.MoveCase = '拆组出库') AS Booked
      FROM InOutStocksOutView d) b;

CREATE VIEW InOutStocksSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName,
       iw.WarehouseName AS DefaultInWarehouseName, ow.WarehouseName AS DefaultOutWarehouseName
FROM InOutStocksSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable iw ON iw.WarehouseNo = s.DefaultInWarehouse
LEFT JOIN WarehouseTable ow ON ow.WarehouseNo = s.DefaultOutWarehouse;

-- The print of an assembly: products, then parts; an audited document's
-- amounts as booked, else as entered, each line's unit price the one its
-- amount and quantity give.
CREATE VIEW RInOutStocks AS
SELECT m.*, '入库' AS WarehouseType, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit,
       CASE WHEN d.InOutStocksInQuantity <> 0 AND EXISTS (SELECT 1 FROM ItemMoveTable l WHERE l.RelationNo = m.InOutStocksNo
                                                          AND l.Itm = d.Itm AND l.MoveCase = '拆组入库')
            THEN (SELECT $MSUM(l.ItemMoveInPrice) FROM ItemMoveTable l WHERE l.RelationNo = m.InOutStocksNo AND l.Itm = d.Itm
                  AND l.MoveCase = '拆组入库') / d.InOutStocksInQuantity
            ELSE d.ItemUnitPrice END AS ItemUnitPrice, d.InOutStocksInQuantity AS ItemQuantity, d.InOutStocksInPrice AS ItemPrice,
       d.InOutStocksInNote AS ItemNote, m.InWarehouseNo AS WarehouseNo, m.InWarehouseName AS WarehouseName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2,
       cu.UserName AS CheckUserName,
       COALESCE((SELECT $MSUM(l.ItemMoveInPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = m.InOutStocksNo AND l.Itm = d.Itm AND l.MoveCase = '拆组入库'), d.InOutStocksInPrice) AS BookedPrice,
       COALESCE((SELECT $MSUM(l.ItemMoveInPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = m.InOutStocksNo AND l.MoveCase = '拆组入库'), m.InTotalPrice) AS BookedInTotalPrice,
       COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = m.InOutStocksNo AND l.MoveCase = '拆组出库'), m.OutTotalPrice) AS BookedOutTotalPrice
FROM InOutStocksMasterView m
JOIN InOutStocksInTable d ON d.InOutStocksNo = m.InOutStocksNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo
LEFT JOIN UserTable cu ON cu.UserNo = m.InOutStocksCheckPerson
UNION ALL
SELECT m.*, '出库' AS WarehouseType, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit,
       CASE WHEN d.InOutStocksOutQuantity <> 0 AND EXISTS (SELECT 1 FROM ItemMoveTable l WHERE l.RelationNo = m.InOutStocksNo
                                                           AND l.Itm = d.Itm AND l.MoveCase = '拆组出库')
            THEN (SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l WHERE l.RelationNo = m.InOutStocksNo AND l.Itm = d.Itm
                  AND l.MoveCase = '拆组出库') / d.InOutStocksOutQuantity
            ELSE d.ItemUnitPrice END AS ItemUnitPrice, d.InOutStocksOutQuantity AS ItemQuantity, d.InOutStocksOutPrice AS ItemPrice,
       d.InOutStocksOutNote AS ItemNote, m.OutWarehouseNo AS WarehouseNo, m.OutWarehouseName AS WarehouseName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2,
       cu.UserName AS CheckUserName,
       COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = m.InOutStocksNo AND l.Itm = d.Itm AND l.MoveCase = '拆组出库'), d.InOutStocksOutPrice) AS BookedPrice,
       COALESCE((SELECT $MSUM(l.ItemMoveInPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = m.InOutStocksNo AND l.MoveCase = '拆组入库'), m.InTotalPrice) AS BookedInTotalPrice,
       COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = m.InOutStocksNo AND l.MoveCase = '拆组出库'), m.OutTotalPrice) AS BookedOutTotalPrice
FROM InOutStocksMasterView m
JOIN InOutStocksOutTable d ON d.InOutStocksNo = m.InOutStocksNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo
LEFT JOIN UserTable cu ON cu.UserNo = m.InOutStocksCheckPerson;

CREATE VIEW CostMasterView AS
SELECT m.*, w.WarehouseName AS WarehouseName, u.UserName AS CostPersonName, ut.UserTypeName AS CostDeptName,
       wu.UserName AS CostWorkPersonName
FROM CostMasterTable m
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.CostWarehouseNo
LEFT JOIN UserTable u ON u.UserNo = m.CostPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.CostDept
LEFT JOIN UserTable wu ON wu.UserNo = m.CostWorkPerson;

CREATE VIEW CostDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM CostDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW CostSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName,
       w.WarehouseName AS WarehouseName
FROM CostSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

CREATE VIEW RCost AS
SELECT r.*, cu.UserName AS CheckUserName
FROM (SELECT * FROM CostMasterView JOIN CostDetailView USING (CostNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.CostCheckPerson;

-- One row per delivery (and, negated, per sales return) with its total,
-- discount and cost, and one per delivery and day on which shortfall
-- adjustments stand against it (出库 成本调整 rows "<covering>-<corrected>":
-- the difference between what the pieces it took beyond the stock were
-- priced at and what covered them, part of its cost, dated as the
-- adjustments), so that sums over a period give the net figures. The
-- corrected number is read as db::proc::shortfallCorrectedNumber reads it
-- (after a receiving pair's twin, "<covering>-<issue>-<corrected>").
CREATE VIEW SalesMasterCostView AS
SELECT m.SalesNo AS SalesNo, m.SalesDate AS SalesDate, m.SalesStatus AS SalesStatus,
       m.SalesCustomerNo AS SalesCustomerNo, c.CustomerName AS CustomerName, m.SalesPerson AS SalesPerson,
       u.UserName AS UserName, m.SalesWarehouseNo AS SalesWarehouseNo,
       m.SalesTotalPrice AS SalesTotalPrice, m.SalesFreePrice AS SalesFreePrice,
       COALESCE((SELECT $MSUM(d.SalesCostPrice) FROM SalesDetailTable d WHERE d.SalesNo = m.SalesNo), 0) AS SalesCostPrice,
       ROUND(m.SalesTotalPrice - m.SalesFreePrice
         - COALESCE((SELECT $MSUM(d.SalesCostPrice) FROM SalesDetailTable d WHERE d.SalesNo = m.SalesNo), 0), 4)
         AS SalesRatePrice
FROM SalesMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesPerson
UNION ALL
SELECT b.SalesBackoutNo, b.SalesBackoutDate, b.SalesBackoutStatus, b.SalesBackoutCustomerNo, c.CustomerName,
       b.SalesBackoutPerson, u.UserName, b.SalesBackoutWarehouse, 0 - b.SalesBackoutTotalPrice, 0,
       0 - COALESCE((SELECT $MSUM(d.SalesBackoutCostPrice) FROM SalesBackoutDetailTable d
                     WHERE d.SalesBackoutNo = b.SalesBackoutNo), 0),
       ROUND(0 - b.SalesBackoutTotalPrice
         + COALESCE((SELECT $MSUM(d.SalesBackoutCostPrice) FROM SalesBackoutDetailTable d
                     WHERE d.SalesBackoutNo = b.SalesBackoutNo), 0), 4)
FROM SalesBackoutMasterTable b
LEFT JOIN CustomerTable c ON c.CustomerNo = b.SalesBackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = b.SalesBackoutPerson
UNION ALL
SELECT m.SalesNo, a.AdjustDate, m.SalesStatus, m.SalesCustomerNo, c.CustomerName, m.SalesPerson, u.UserName,
       m.SalesWarehouseNo, 0, 0, a.AdjustPrice, ROUND(0 - a.AdjustPrice, 4)
FROM (SELECT l.ItemMoveDate AS AdjustDate,
             (CASE WHEN LENGTH(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'))
                          < LENGTH(TRIM(l.RelationNo))
                        AND SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 1, 1) = '-'
                   THEN (CASE WHEN LENGTH(LTRIM(SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz')) > 1
                                   AND LENGTH(LTRIM(SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz')) < LENGTH(SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2))
                                   AND SUBSTR(LTRIM(SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 1, 1) = '-'
                              THEN SUBSTR(LTRIM(SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2)
                              ELSE SUBSTR(LTRIM(TRIM(l.RelationNo), '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz'), 2) END)
                   ELSE '' END) AS CorrectedNo,
             $MSUM(l.ItemMoveOutPrice) AS AdjustPrice
      FROM ItemMoveTable l
      WHERE l.MoveType = '出库' AND l.MoveCase = '成本调整'
      GROUP BY l.ItemMoveDate, l.RelationNo) a
JOIN SalesMasterTable m ON m.SalesNo = a.CorrectedNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesPerson;
