-- Stock documents

CREATE VIEW InStocksMasterView AS
SELECT m.*, w.WarehouseName AS WarehouseName, u.UserName AS UserName, ut.UserTypeName AS InStocksDeptName,
       wu.UserName AS InStocksWorkPersonName
FROM InStocksMasterTable m
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.InStocksWarehouseNo
LEFT JOIN UserTable u ON u.UserNo = m.InStocksPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.InStocksDept
LEFT JOIN UserTable wu ON wu.UserNo = m.InStocksWorkPerson;

CREATE VIEW OutStocksMasterView AS
SELECT m.*, w.WarehouseName AS WarehouseName, u.UserName AS UserName, ut.UserTypeName AS OutStocksDeptName,
       wu.UserName AS OutStocksWorkPersonName
FROM OutStocksMasterTable m
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.OutStocksWarehouseNo
LEFT JOIN UserTable u ON u.UserNo = m.OutStocksPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OutStocksDept
LEFT JOIN UserTable wu ON wu.UserNo = m.OutStocksWorkPerson;

CREATE VIEW MoveMasterView AS
SELECT m.*, fw.WarehouseName AS MoveFromWarehouseName, tw.WarehouseName AS MoveToWarehouseName,
       u.UserName AS UserName, ut.UserTypeName AS MoveDeptName, wu.UserName AS MoveWorkPersonName
FROM MoveMasterTable m
LEFT JOIN WarehouseTable fw ON fw.WarehouseNo = m.MoveFromWarehouseNo
LEFT JOIN WarehouseTable tw ON tw.WarehouseNo = m.MoveToWarehouseNo
LEFT JOIN UserTable u ON u.UserNo = m.MovePerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.MoveDept
LEFT JOIN UserTable wu ON wu.UserNo = m.MoveWorkPerson;

CREATE VIEW CheckStocksMasterView AS
SELECT m.*, w.WarehouseName AS WarehouseName, u.UserName AS UserName, ut.UserTypeName AS CheckStocksDeptName,
       wu.UserName AS CheckStocksWorkPersonName
FROM CheckStocksMasterTable m
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.CheckStocksWarehouseNo
LEFT JOIN UserTable u ON u.UserNo = m.CheckStocksPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.CheckStocksDept
LEFT JOIN UserTable wu ON wu.UserNo = m.CheckStocksWorkPerson;

CREATE VIEW InStocksDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM InStocksDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW OutStocksDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM OutStocksDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW MoveDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM MoveDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

-- The lines of a transfer as its form shows them: an audited line's amount
-- as booked (what its issuing row left with), else as entered.
CREATE VIEW MoveBookedDetailView AS
SELECT d.*, COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                      WHERE l.RelationNo = d.MoveNo AND l.Itm = d.Itm AND l.MoveCase = '调拨出库'),
                     d.MovePrice) AS BookedPrice
FROM MoveDetailView d;

CREATE VIEW CheckStocksDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM CheckStocksDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW InStocksSetView AS
SELECT s.*, u.UserName AS AutoPersonName, w.WarehouseName AS WarehouseName, u.UserTypeNo AS UserTypeNo,
       ut.UserTypeName AS UserTypeName
FROM InStocksSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

CREATE VIEW OutStocksSetView AS
SELECT s.*, u.UserName AS AutoPersonName, w.WarehouseName AS WarehouseName, u.UserTypeNo AS UserTypeNo,
       ut.UserTypeName AS UserTypeName
FROM OutStocksSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

CREATE VIEW MoveSetView AS
SELECT s.*, u.UserName AS AutoPersonName, w.WarehouseName AS WarehouseName, w1.WarehouseName AS WarehouseName1,
       u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM MoveSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse
LEFT JOIN WarehouseTable w1 ON w1.WarehouseNo = s.DefaultWarehouse1;

CREATE VIEW CheckSetView AS
SELECT s.*, u.UserName AS AutoPersonName, w.WarehouseName AS WarehouseName, u.UserTypeNo AS UserTypeNo,
       ut.UserTypeName AS UserTypeName
FROM CheckSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

CREATE VIEW ItemCheckStocksReportView AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemTypeNo AS ItemTypeNo,
       i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemBarCode AS ItemBarCode, i.ItemUnit AS ItemUnit,
       s.StocksQuantity AS StocksQuantity
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo;

CREATE VIEW RInStocks AS
SELECT r.*, cu.UserName AS CheckUserName
FROM (SELECT * FROM InStocksMasterView JOIN InStocksDetailView USING (InStocksNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.InStocksCheckPerson;

CREATE VIEW ROutStocks AS
SELECT r.*, cu.UserName AS CheckUserName
FROM (SELECT * FROM OutStocksMasterView JOIN OutStocksDetailView USING (OutStocksNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.OutStocksCheckPerson;

-- The prints of a transfer and a count: an audited document's amounts as
-- booked (a transfer moves at cost, a count adds its differences at cost),
-- else as entered.
CREATE VIEW RMove AS
SELECT r.*, cu.UserName AS CheckUserName,
       COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = r.MoveNo AND l.Itm = r.Itm AND l.MoveCase = '调拨出库'), r.MovePrice) AS BookedPrice,
       COALESCE((SELECT $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = r.MoveNo AND l.MoveCase = '调拨出库'), r.MoveTotalPrice) AS BookedTotalPrice
FROM (SELECT * FROM MoveMasterView JOIN MoveDetailView USING (MoveNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.MoveCheckPerson;

CREATE VIEW RCheckStocks AS
SELECT r.*, cu.UserName AS CheckUserName,
       COALESCE((SELECT 0 - $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = r.CheckStocksNo AND l.Itm = r.Itm AND l.MoveCase = '盘点出库'),
                r.DifferenceStocksPrice) AS BookedPrice,
       COALESCE((SELECT 0 - $MSUM(l.ItemMoveOutPrice) FROM ItemMoveTable l
                 WHERE l.RelationNo = r.CheckStocksNo AND l.MoveCase = '盘点出库'), r.CheckStockTotDiffPrice) AS BookedTotalPrice
FROM (SELECT * FROM CheckStocksMasterView JOIN CheckStocksDetailView USING (CheckStocksNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.CheckStocksCheckPerson;
