-- Query views

CREATE VIEW NearSpeakforView AS
SELECT d.SpeakforNo AS SpeakforNo, d.Itm AS Itm, m.SpeakforDate AS SpeakforDate,
       m.SpeakforCheckStatus AS SpeakforCheckStatus, m.SpeakforCustomerNo AS SpeakforCustomerNo,
       c.CustomerName AS VardonName, m.SpeakforUserNo AS SpeakforUserNo, u.UserName AS UserName,
       d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit, d.ItemQuantity AS ItemQuantity,
       d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount, d.Rate AS Rate, d.TaxPrice AS TaxPrice,
       d.ItemPrice AS ItemPrice, d.SpeakforNeedDate AS SpeakforNeedDate
FROM SpeakforDetailTable d
JOIN SpeakforMasterTable m ON m.SpeakforNo = d.SpeakforNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SpeakforUserNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW NoStockinView AS
SELECT d.SpeakforNo AS SpeakforNo, d.Itm AS Itm, m.SpeakforDate AS SpeakforDate,
       m.SpeakforCheckStatus AS SpeakforCheckStatus, m.SpeakforCustomerNo AS SpeakforCustomerNo,
       c.CustomerName AS VardonName, m.SpeakforUserNo AS SpeakforUserNo, u.UserName AS UserName,
       m.SpeakforDept AS SpeakforDept, m.SpeakforOtherNo AS SpeakforOtherNo, m.SpeakforWorkUser AS SpeakforWorkUser,
       d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit, d.SpeakforNeedDate AS SpeakforNeedDate,
       d.ItemQuantity AS ItemQuantity, COALESCE(d.SpeakforStockinQuantity, 0) AS SpeakforStockinQuantity,
       d.ItemQuantity - COALESCE(d.SpeakforStockinQuantity, 0) AS NoStockinQuantity,
       d.ItemUnitPrice AS ItemUnitPrice, d.ItemPrice AS ItemPrice
FROM SpeakforDetailTable d
JOIN SpeakforMasterTable m ON m.SpeakforNo = d.SpeakforNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SpeakforUserNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW CustomerPaymentView AS
SELECT p.*, p.CustomerNo AS VardonNo, c.CustomerName AS VardonName
FROM CustomerPaymentTable p LEFT JOIN CustomerTable c ON c.CustomerNo = p.CustomerNo;

-- Open items aged by their settlement date (days overdue, by bands), counted
-- from the business date of the program (kelvo_business_date() on SQLite,
-- the setting kelvo.business_date on PostgreSQL; see Database::
-- setBusinessDate), else from today's date. On PostgreSQL today's date is
-- CURRENT_DATE (the local date, as date('now', 'localtime') gives it) and
-- the days are worked out once for each row
-- (OFFSET 0 keeps the inner select from being merged into the bands), so
-- that no function is called for each row and band.
-- @sqlite
CREATE VIEW FindCustomerPaymentDayView AS
SELECT SUBSTR(p.CustomerPaymentDate, 1, 4) AS CustomerPaymentYear, p.CustomerPaymentNo AS CustomerPaymentNo,
       p.CustomerPaymentDate AS CustomerPaymentDate, p.CustomerEndDate AS CustomerEndDate,
       p.CustomerNo AS VardonNo, c.CustomerName AS VardonName, p.CustomerPaymentSummary AS CustomerPaymentSummary,
       p.CustomerPaymentPrice AS CustomerPaymentPrice, p.CustomerPaymentOkPrice AS CustomerPaymentOkPrice,
       p.CustomerPaymentNoPrice AS CustomerPaymentNoPrice,
       CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) AS OverDays,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) <= 0 THEN p.CustomerPaymentNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) BETWEEN 1 AND 30 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) BETWEEN 31 AND 60 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) BETWEEN 61 AND 90 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) > 90 THEN p.CustomerPaymentNoPrice ELSE 0 END AS OverMorePrice
FROM CustomerPaymentTable p LEFT JOIN CustomerTable c ON c.CustomerNo = p.CustomerNo
WHERE p.CustomerPaymentNoPrice <> 0;

-- @pg
CREATE VIEW FindCustomerPaymentDayView AS
SELECT x.CustomerPaymentYear AS CustomerPaymentYear, x.CustomerPaymentNo AS CustomerPaymentNo, x.CustomerPaymentDate AS CustomerPaymentDate, x.CustomerEndDate AS CustomerEndDate, x.VardonNo AS VardonNo, x.VardonName AS VardonName, x.CustomerPaymentSummary AS CustomerPaymentSummary, x.CustomerPaymentPrice AS CustomerPaymentPrice, x.CustomerPaymentOkPrice AS CustomerPaymentOkPrice, x.CustomerPaymentNoPrice AS CustomerPaymentNoPrice,
       x.OverDays AS OverDays,
       CASE WHEN x.OverDays <= 0 THEN x.CustomerPaymentNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN x.OverDays BETWEEN 1 AND 30 THEN x.CustomerPaymentNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN x.OverDays BETWEEN 31 AND 60 THEN x.CustomerPaymentNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN x.OverDays BETWEEN 61 AND 90 THEN x.CustomerPaymentNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN x.OverDays > 90 THEN x.CustomerPaymentNoPrice ELSE 0 END AS OverMorePrice
FROM (SELECT SUBSTR(p.CustomerPaymentDate, 1, 4) AS CustomerPaymentYear,
             p.CustomerPaymentNo AS CustomerPaymentNo,
             p.CustomerPaymentDate AS CustomerPaymentDate,
             p.CustomerEndDate AS CustomerEndDate,
             p.CustomerNo AS VardonNo,
             c.CustomerName AS VardonName,
             p.CustomerPaymentSummary AS CustomerPaymentSummary,
             p.CustomerPaymentPrice AS CustomerPaymentPrice,
             p.CustomerPaymentOkPrice AS CustomerPaymentOkPrice,
             p.CustomerPaymentNoPrice AS CustomerPaymentNoPrice,
             CASE WHEN CAST(d.Due AS text) ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}' THEN COALESCE(CAST(NULLIF(current_setting('kelvo.business_date', true), '') AS date), CURRENT_DATE) - CAST(SUBSTR(CAST(d.Due AS text), 1, 10) AS date) END AS OverDays
      FROM CustomerPaymentTable p LEFT JOIN CustomerTable c ON c.CustomerNo = p.CustomerNo
      CROSS JOIN LATERAL (SELECT COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS Due) d
      WHERE p.CustomerPaymentNoPrice <> 0 OFFSET 0) x;

-- @sqlite
CREATE VIEW FindCustomerAcceptDayView AS
SELECT SUBSTR(a.CustomerAcceptDate, 1, 4) AS CustomerAcceptYear, a.CustomerAcceptNo AS CustomerAcceptNo,
       a.CustomerAcceptDate AS CustomerAcceptDate, a.CustomerEndDate AS CustomerEndDate,
       a.CustomerNo AS CustomerNo, c.CustomerName AS CustomerName, a.CustomerAcceptSummary AS CustomerAcceptSummary,
       a.CustomerAcceptPrice AS CustomerAcceptPrice, a.CustomerAcceptOkPrice AS CustomerAcceptOkPrice,
       a.CustomerAcceptNoPrice AS CustomerAcceptNoPrice,
       CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) AS OverDays,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) <= 0 THEN a.CustomerAcceptNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) BETWEEN 1 AND 30 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) BETWEEN 31 AND 60 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) BETWEEN 61 AND 90 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) > 90 THEN a.CustomerAcceptNoPrice ELSE 0 END AS OverMorePrice
FROM CustomerAcceptTable a LEFT JOIN CustomerTable c ON c.CustomerNo = a.CustomerNo
WHERE a.CustomerAcceptNoPrice <> 0;

-- @pg
CREATE VIEW FindCustomerAcceptDayView AS
SELECT x.CustomerAcceptYear AS CustomerAcceptYear, x.CustomerAcceptNo AS CustomerAcceptNo, x.CustomerAcceptDate AS CustomerAcceptDate, x.CustomerEndDate AS CustomerEndDate, x.CustomerNo AS CustomerNo, x.CustomerName AS CustomerName, x.CustomerAcceptSummary AS CustomerAcceptSummary, x.CustomerAcceptPrice AS CustomerAcceptPrice, x.CustomerAcceptOkPrice AS CustomerAcceptOkPrice, x.CustomerAcceptNoPrice AS CustomerAcceptNoPrice,
       x.OverDays AS OverDays,
       CASE WHEN x.OverDays <= 0 THEN x.CustomerAcceptNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN x.OverDays BETWEEN 1 AND 30 THEN x.CustomerAcceptNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN x.OverDays BETWEEN 31 AND 60 THEN x.CustomerAcceptNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN x.OverDays BETWEEN 61 AND 90 THEN x.CustomerAcceptNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN x.OverDays > 90 THEN x.CustomerAcceptNoPrice ELSE 0 END AS OverMorePrice
FROM (SELECT SUBSTR(a.CustomerAcceptDate, 1, 4) AS CustomerAcceptYear,
             a.CustomerAcceptNo AS CustomerAcceptNo,
             a.CustomerAcceptDate AS CustomerAcceptDate,
             a.CustomerEndDate AS CustomerEndDate,
             a.CustomerNo AS CustomerNo,
             c.CustomerName AS CustomerName,
             a.CustomerAcceptSummary AS CustomerAcceptSummary,
             a.CustomerAcceptPrice AS CustomerAcceptPrice,
             a.CustomerAcceptOkPrice AS CustomerAcceptOkPrice,
             a.CustomerAcceptNoPrice AS CustomerAcceptNoPrice,
             CASE WHEN CAST(d.Due AS text) ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}' THEN COALESCE(CAST(NULLIF(current_setting('kelvo.business_date', true), '') AS date), CURRENT_DATE) - CAST(SUBSTR(CAST(d.Due AS text), 1, 10) AS date) END AS OverDays
      FROM CustomerAcceptTable a LEFT JOIN CustomerTable c ON c.CustomerNo = a.CustomerNo
      CROSS JOIN LATERAL (SELECT COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS Due) d
      WHERE a.CustomerAcceptNoPrice <> 0 OFFSET 0) x;

CREATE VIEW NoSalesView AS
SELECT d.SalesSpeakforNo AS SalesSpeakforNo, d.Itm AS Itm, m.SalesSpeakforDate AS SalesSpeakforDate,
       m.SalesSpeakforCheckStatus AS SalesSpeakforCheckStatus, m.SalesSpeakforCustomerNo AS SalesSpeakforCustomerNo,
       c.CustomerName AS CustomerName, m.SalesSpeakforPerson AS SalesSpeakforPerson, u.UserName AS UserName,
       m.SalesSpeakforDept AS SalesSpeakforDept, m.SalesSpeakforOtherNo AS SalesSpeakforOtherNo,
       m.SalesSpeakforWarehouseNo AS SalesSpeakforWarehouseNo, m.SalesSpeakforWorkUser AS SalesSpeakforWorkUser,
       d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit, d.SalesSpeakforNeedDate AS SalesSpeakforNeedDate,
       d.SalesSpeakforQuantity AS SalesSpeakforQuantity,
       COALESCE(d.SalesSpeakforSalesQuantity, 0) AS SalesSpeakforSalesQuantity,
       d.SalesSpeakforQuantity - COALESCE(d.SalesSpeakforSalesQuantity, 0) AS SalesSpeakforNoSalesQuantity,
       d.ItemUnitPrice AS ItemUnitPrice, d.SalesSpeakforPrice AS SalesSpeakforPrice, d.CustomerOrderNo AS CustomerOrderNo
FROM SalesSpeakforDetailTable d
JOIN SalesSpeakforMasterTable m ON m.SalesSpeakforNo = d.SalesSpeakforNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesSpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesSpeakforPerson
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

-- Order lines still to deliver whose quantity exceeds the item's stock in
-- all warehouses (in the item's main unit).
CREATE VIEW SalesSpeakforNoQuantityView AS
SELECT v.*, COALESCE((SELECT SUM(s.StocksQuantity) FROM StocksTable s WHERE s.ItemNo = v.ItemNo), 0) AS StocksQuantity,
       v.SalesSpeakforNoSalesQuantity
         - COALESCE((SELECT SUM(s.StocksQuantity) FROM StocksTable s WHERE s.ItemNo = v.ItemNo), 0) AS ShortQuantity
FROM NoSalesView v
WHERE v.SalesSpeakforCheckStatus = '已审核' AND v.SalesSpeakforNoSalesQuantity > 0
  AND v.SalesSpeakforNoSalesQuantity > COALESCE((SELECT SUM(s.StocksQuantity) FROM StocksTable s WHERE s.ItemNo = v.ItemNo), 0);

-- Quotation lines valued at the item's reference cost.
CREATE VIEW QuotationRateView AS
SELECT v.QuotationNo AS QuotationNo, v.Itm AS Itm, v.QuotationDate AS QuotationDate,
       v.QuotationCustomerNo AS QuotationCustomerNo, v.CustomerName AS CustomerName,
       v.QuotationPerson AS QuotationPerson, v.UserName AS UserName, v.ItemNo AS ItemNo, v.ItemName AS ItemName,
       v.ItemSpec AS ItemSpec, v.ItemTypeNo AS ItemTypeNo, v.ItemUnit AS ItemUnit, v.QuotationQuantity AS QuotationQuantity,
       v.ItemUnitPrice AS ItemUnitPrice, v.QuotationPrice AS QuotationPrice,
       COALESCE(i.ItemUnitPrice, 0) AS CostUnitPrice,
       v.QuotationQuantity * COALESCE(i.ItemUnitPrice, 0) AS CostPrice,
       v.QuotationPrice - v.QuotationQuantity * COALESCE(i.ItemUnitPrice, 0) AS RatePrice
FROM QuotationView v LEFT JOIN ItemTable i ON i.ItemNo = v.ItemNo;

-- Quotation lines valued at the latest purchase price of the item.
CREATE VIEW QuotationRateView1 AS
SELECT v.QuotationNo AS QuotationNo, v.Itm AS Itm, v.QuotationDate AS QuotationDate,
       v.QuotationCustomerNo AS QuotationCustomerNo, v.CustomerName AS CustomerName,
       v.QuotationPerson AS QuotationPerson, v.UserName AS UserName, v.QuotationDept AS QuotationDept,
       v.QuotationPaymentCondition AS QuotationPaymentCondition, v.QuotationDay AS QuotationDay,
       v.QuotationWorkUser AS QuotationWorkUser, v.ItemNo AS ItemNo, v.ItemName AS ItemName,
       v.ItemSpec AS ItemSpec, v.ItemTypeNo AS ItemTypeNo, v.ItemUnit AS ItemUnit, v.QuotationQuantity AS QuotationQuantity,
       v.ItemUnitPrice AS ItemUnitPrice, v.QuotationPrice AS QuotationPrice,
       COALESCE((SELECT sd.ItemUnitPrice FROM StockinDetailTable sd JOIN StockinMasterTable sm ON sm.StockinNo = sd.StockinNo WHERE sd.ItemNo = v.ItemNo AND sd.ItemUnit = v.ItemUnit AND sm.StockinCheckStatus = '已审核' ORDER BY sm.StockinDate DESC, sm.StockinNo DESC LIMIT 1), 0) AS CostUnitPrice,
       v.QuotationQuantity * COALESCE((SELECT sd.ItemUnitPrice FROM StockinDetailTable sd JOIN StockinMasterTable sm ON sm.StockinNo = sd.StockinNo WHERE sd.ItemNo = v.ItemNo AND sd.ItemUnit = v.ItemUnit AND sm.StockinCheckStatus = '已审核' ORDER BY sm.StockinDate DESC, sm.StockinNo DESC LIMIT 1), 0) AS CostPrice,
       v.QuotationPrice - v.QuotationQuantity * COALESCE((SELECT sd.ItemUnitPrice FROM StockinDetailTable sd JOIN StockinMasterTable sm ON sm.StockinNo = sd.StockinNo WHERE sd.ItemNo = v.ItemNo AND sd.ItemUnit = v.ItemUnit AND sm.StockinCheckStatus = '已审核' ORDER BY sm.StockinDate DESC, sm.StockinNo DESC LIMIT 1), 0) AS RatePrice
FROM QuotationView v;

-- Delivery lines valued at the latest purchase price of the item.
CREATE VIEW SalesRateView1 AS
SELECT v.SalesNo AS SalesNo, v.Itm AS Itm, v.SalesDate AS SalesDate, v.SalesStatus AS SalesStatus,
       v.SalesCustomerNo AS SalesCustomerNo, v.CustomerName AS CustomerName, v.SalesPerson AS SalesPerson,
       v.UserName AS UserName, v.SalesWarehouseNo AS SalesWarehouseNo, v.SalesDept AS SalesDept,
       v.SalesOtherNo AS SalesOtherNo, v.SalesSummary AS SalesSummary, v.SalesWorkUser AS SalesWorkUser,
       v.SalesSpeakforNo AS SalesSpeakforNo, v.ItemNo AS ItemNo, v.ItemName AS ItemName,
       v.ItemSpec AS ItemSpec, v.ItemTypeNo AS ItemTypeNo, v.ItemUnit AS ItemUnit, v.SalesQuantity AS SalesQuantity,
       v.ItemUnitPrice AS ItemUnitPrice, v.SalesPrice AS SalesPrice,
       COALESCE((SELECT sd.ItemUnitPrice FROM StockinDetailTable sd JOIN StockinMasterTable sm ON sm.StockinNo = sd.StockinNo WHERE sd.ItemNo = v.ItemNo AND sd.ItemUnit = v.ItemUnit AND sm.StockinCheckStatus = '已审核' ORDER BY sm.StockinDate DESC, sm.StockinNo DESC LIMIT 1), 0) AS CostUnitPrice,
       v.SalesQuantity * COALESCE((SELECT sd.ItemUnitPrice FROM StockinDetailTable sd JOIN StockinMasterTable sm ON sm.StockinNo = sd.StockinNo WHERE sd.ItemNo = v.ItemNo AND sd.ItemUnit = v.ItemUnit AND sm.StockinCheckStatus = '已审核' ORDER BY sm.StockinDate DESC, sm.StockinNo DESC LIMIT 1), 0) AS CostPrice,
       v.SalesPrice - v.SalesQuantity * COALESCE((SELECT sd.ItemUnitPrice FROM StockinDetailTable sd JOIN StockinMasterTable sm ON sm.StockinNo = sd.StockinNo WHERE sd.ItemNo = v.ItemNo AND sd.ItemUnit = v.ItemUnit AND sm.StockinCheckStatus = '已审核' ORDER BY sm.StockinDate DESC, sm.StockinNo DESC LIMIT 1), 0) AS RatePrice
FROM SalesView v;

CREATE VIEW SalesView1 AS
SELECT v.SalesNo AS AppNo, v.Itm AS Itm, v.SalesDate AS AppDate, v.SalesStatus AS AppStatus,
       v.SalesCustomerNo AS CustomerNo, v.CustomerName AS CustomerName, v.SalesWarehouseNo AS WarehouseNo,
       v.WarehouseName AS WarehouseName, v.SalesPerson AS UserNo, v.UserName AS UserName, v.SalesDept AS UserTypeNo,
       v.SalesOtherNo AS AppOtherNo, v.ItemNo AS ItemNo, v.ItemName AS ItemName, v.ItemSpec AS ItemSpec,
       v.ItemColor AS ItemColor, v.ItemLogo AS ItemLogo, v.ItemMaterial AS ItemMaterial, v.ItemDefine1 AS ItemDefine1,
       v.ItemDefine2 AS ItemDefine2, v.ItemTypeNo AS ItemTypeNo, v.ItemUnit AS ItemUnit,
       v.SalesQuantity AS AppQuantity, v.ItemUnitPrice AS ItemUnitPrice, v.Discount AS Discount, v.Rate AS Rate,
       v.TaxPrice AS TaxPrice, v.SalesPrice AS AppPrice, v.SalesCostPrice AS AppCostPrice
FROM SalesView v;

CREATE VIEW SalesBackoutView1 AS
SELECT v.SalesBackoutNo AS AppNo, v.Itm AS Itm, v.SalesBackoutDate AS AppDate, v.SalesBackoutStatus AS AppStatus,
       v.SalesBackoutCustomerNo AS CustomerNo, v.CustomerName AS CustomerName,
       v.SalesBackoutWarehouse AS WarehouseNo, v.WarehouseName AS WarehouseName, v.SalesBackoutPerson AS UserNo,
       v.UserName AS UserName, v.SalesBackoutDept AS UserTypeNo, v.SalesBackoutOtherNo AS AppOtherNo,
       v.ItemNo AS ItemNo, v.ItemName AS ItemName, v.ItemSpec AS ItemSpec, v.ItemColor AS ItemColor,
       v.ItemLogo AS ItemLogo, v.ItemMaterial AS ItemMaterial, v.ItemDefine1 AS ItemDefine1,
       v.ItemDefine2 AS ItemDefine2, v.ItemTypeNo AS ItemTypeNo, v.ItemUnit AS ItemUnit,
       0 - v.SalesBackoutQuantity AS AppQuantity, v.ItemUnitPrice AS ItemUnitPrice, v.Discount AS Discount,
       v.Rate AS Rate, 0 - v.TaxPrice AS TaxPrice, 0 - v.SalesBackoutPrice AS AppPrice,
       0 - v.SalesBackoutCostPrice AS AppCostPrice
FROM SalesBackoutView v;

CREATE VIEW SalesView2 AS
SELECT v.*, CASE WHEN v.SalesFLPrice = 'Y' THEN v.SalesPrice ELSE 0 END AS SalesDetailFLPrice
FROM SalesView v;

CREATE VIEW InStocksView AS
SELECT d.InStocksNo AS InStocksNo, d.Itm AS Itm, m.InStocksDate AS InStocksDate, m.InStocksStatus AS InStocksStatus,
       m.InStocksType AS InStocksType, m.InStocksPerson AS InStocksPerson, u.UserName AS UserName,
       m.InStocksDept AS InStocksDept, m.InStocksOtherNo AS InStocksOtherNo, m.InStocksWorkPerson AS InStocksWorkPerson,
       m.InStocksWarehouseNo AS InStocksWarehouseNo, w.WarehouseName AS WarehouseName, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       d.ItemUnit AS ItemUnit, d.ItemUnitPrice AS ItemUnitPrice, d.InStocksQuantity AS InStocksQuantity,
       d.InStocksPrice AS InStocksPrice, d.InStocksDetailNote AS InStocksDetailNote
FROM InStocksDetailTable d
JOIN InStocksMasterTable m ON m.InStocksNo = d.InStocksNo
LEFT JOIN UserTable u ON u.UserNo = m.InStocksPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.InStocksWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW OutStocksView AS
SELECT d.OutStocksNo AS OutStocksNo, d.Itm AS Itm, m.OutStocksDate AS OutStocksDate,
       m.OutStocksStatus AS OutStocksStatus, m.OutStocksType AS OutStocksType, m.OutStocksPerson AS OutStocksPerson,
       u.UserName AS UserName, m.OutStocksDept AS OutStocksDept, m.OutStocksOtherNo AS OutStocksOtherNo,
       m.OutStocksWorkPerson AS OutStocksWorkPerson, m.OutStocksWarehouseNo AS OutStocksWarehouseNo,
       w.WarehouseName AS WarehouseName, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.ItemUnitPrice AS ItemUnitPrice, d.OutStocksQuantity AS OutStocksQuantity, d.OutStocksPrice AS OutStocksPrice,
       d.OutStocksDetailNote AS OutStocksDetailNote
FROM OutStocksDetailTable d
JOIN OutStocksMasterTable m ON m.OutStocksNo = d.OutStocksNo
LEFT JOIN UserTable u ON u.UserNo = m.OutStocksPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.OutStocksWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW MoveView AS
SELECT d.MoveNo AS MoveNo, d.Itm AS Itm, m.MoveDate AS MoveDate, m.MoveStatus AS MoveStatus,
       m.MovePerson AS MovePerson, u.UserName AS UserName, m.MoveDept AS MoveDept, m.MoveOtherNo AS MoveOtherNo,
       m.MoveWorkPerson AS MoveWorkPerson, m.MoveFromWarehouseNo AS MoveFromWarehouseNo,
       fw.WarehouseName AS MoveFromWarehouseName, m.MoveToWarehouseNo AS MoveToWarehouseNo,
       tw.WarehouseName AS MoveToWarehouseName, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.ItemUnitPrice AS ItemUnitPrice, d.MoveQuantity AS MoveQuantity, d.MovePrice AS MovePrice,
       d.MoveDetailNote AS MoveDetailNote
FROM MoveDetailTable d
JOIN MoveMasterTable m ON m.MoveNo = d.MoveNo
LEFT JOIN UserTable u ON u.UserNo = m.MovePerson
LEFT JOIN WarehouseTable fw ON fw.WarehouseNo = m.MoveFromWarehouseNo
LEFT JOIN WarehouseTable tw ON tw.WarehouseNo = m.MoveToWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW CheckStocksView AS
SELECT d.CheckStocksNo AS CheckStocksNo, d.Itm AS Itm, m.CheckStocksDate AS CheckStocksDate,
       m.CheckStocksStatus AS CheckStocksStatus, m.CheckStocksPerson AS CheckStocksPerson, u.UserName AS UserName,
       m.CheckStocksDept AS CheckStocksDept, m.CheckStocksWorkPerson AS CheckStocksWorkPerson,
       m.CheckStocksWarehouseNo AS CheckStocksWarehouseNo, w.WarehouseName AS WarehouseName, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       d.ItemUnit AS ItemUnit, d.StocksQuantity AS StocksQuantity, d.CheckStocksQuantity AS CheckStocksQuantity,
       d.DifferenceStocksQuantity AS DifferenceStocksQuantity, d.ItemUnitPrice AS ItemUnitPrice,
       d.DifferenceStocksPrice AS DifferenceStocksPrice, d.CheckStocksDetailNote AS CheckStocksDetailNote
FROM CheckStocksDetailTable d
JOIN CheckStocksMasterTable m ON m.CheckStocksNo = d.CheckStocksNo
LEFT JOIN UserTable u ON u.UserNo = m.CheckStocksPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.CheckStocksWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW CostView AS
SELECT d.CostNo AS CostNo, d.Itm AS Itm, m.CostDate AS CostDate, m.CostStatus AS CostStatus,
       m.CostPerson AS CostPerson, u.UserName AS UserName, m.CostDept AS CostDept, m.CostOtherNo AS CostOtherNo,
       m.CostWorkPerson AS CostWorkPerson, m.CostWarehouseNo AS CostWarehouseNo, w.WarehouseName AS WarehouseName,
       d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit, d.CostPrice AS CostPrice, d.CostDetailNote AS CostDetailNote
FROM CostDetailTable d
JOIN CostMasterTable m ON m.CostNo = d.CostNo
LEFT JOIN UserTable u ON u.UserNo = m.CostPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.CostWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

-- Stock valued by price basis: 1 moving average (balance of the ledger),
-- 2 latest purchase price, 3 reference average, 4 reference cost,
-- 5 monthly average, 6 fixed cost. The ledger's balance is that of its last
-- row in the ledger order (date, entry time, posting, document, line, an
-- incoming row before an outgoing one).
CREATE VIEW FindStocksView1 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE((SELECT l.ItemMoveStocksUnitPrice FROM ItemMoveTable l WHERE l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo ORDER BY l.ItemMoveDate DESC, l.ItemMoveWorkDate DESC, l.ItemMovePostNo DESC, l.RelationNo DESC, l.Itm DESC, (l.MoveType = '出库') DESC LIMIT 1), 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE((SELECT l.ItemMoveStocksUnitPrice FROM ItemMoveTable l WHERE l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo ORDER BY l.ItemMoveDate DESC, l.ItemMoveWorkDate DESC, l.ItemMovePostNo DESC, l.RelationNo DESC, l.Itm DESC, (l.MoveType = '出库') DESC LIMIT 1), 0) AS ItemPrice
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
LEFT JOIN StockinUnitPriceTable p ON p.ItemNo = s.ItemNo AND p.WarehouseNo = s.WarehouseNo;

CREATE VIEW FindStocksView2 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE(p.NearInUnitPrice, 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE(p.NearInUnitPrice, 0) AS ItemPrice
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
LEFT JOIN StockinUnitPriceTable p ON p.ItemNo = s.ItemNo AND p.WarehouseNo = s.WarehouseNo;

CREATE VIEW FindStocksView3 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE(p.AreaUnitPrice, 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE(p.AreaUnitPrice, 0) AS ItemPrice
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
LEFT JOIN StockinUnitPriceTable p ON p.ItemNo = s.ItemNo AND p.WarehouseNo = s.WarehouseNo;

CREATE VIEW FindStocksView4 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE(i.ItemUnitPrice, 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE(i.ItemUnitPrice, 0) AS ItemPrice
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
LEFT JOIN StockinUnitPriceTable p ON p.ItemNo = s.ItemNo AND p.WarehouseNo = s.WarehouseNo;

CREATE VIEW FindStocksView5 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE(p.MonthAreaUnitPrice, 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE(p.MonthAreaUnitPrice, 0) AS ItemPrice
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
LEFT JOIN StockinUnitPriceTable p ON p.ItemNo = s.ItemNo AND p.WarehouseNo = s.WarehouseNo;

CREATE VIEW FindStocksView6 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE(i.ItemUnitPrice, 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE(i.ItemUnitPrice, 0) AS ItemPrice
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
LEFT JOIN StockinUnitPriceTable p ON p.ItemNo = s.ItemNo AND p.WarehouseNo = s.WarehouseNo;


CREATE VIEW ItemMinStocksView AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, i.ItemMinStock AS ItemMinStock,
       i.ItemMaxStock AS ItemMaxStock, i.ItemMinStock - s.StocksQuantity AS DiffQuantity
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
WHERE i.ItemMinStock > 0 AND s.StocksQuantity < i.ItemMinStock;

CREATE VIEW ItemMaxStocksView AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, i.ItemMinStock AS ItemMinStock,
       i.ItemMaxStock AS ItemMaxStock, s.StocksQuantity - i.ItemMaxStock AS DiffQuantity
FROM StocksTable s
JOIN ItemTable i ON i.ItemNo = s.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
WHERE i.ItemMaxStock > 0 AND s.StocksQuantity > i.ItemMaxStock;

-- Stock age: days since the last incoming movement of the item in the
-- warehouse, counted from the business date as the ageing views above do.
-- @sqlite
CREATE VIEW FindStockDayView AS
SELECT x.*, CAST(julianday(COALESCE(kelvo_business_date(), date('now', 'localtime'))) - julianday(x.ItemLastInDate) AS INTEGER) AS ItemInMaxDay
FROM (SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
             i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity,
             (SELECT MAX(l.ItemMoveDate) FROM ItemMoveTable l
              WHERE l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo AND l.ItemMoveInQuantity > 0) AS ItemLastInDate
      FROM StocksTable s
      JOIN ItemTable i ON i.ItemNo = s.ItemNo
      LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
      WHERE s.StocksQuantity <> 0) x;

-- @pg
CREATE VIEW FindStockDayView AS
SELECT x.*,
       CASE WHEN CAST(x.ItemLastInDate AS text) ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}' THEN COALESCE(CAST(NULLIF(current_setting('kelvo.business_date', true), '') AS date), CURRENT_DATE) - CAST(SUBSTR(CAST(x.ItemLastInDate AS text), 1, 10) AS date) END AS ItemInMaxDay
FROM (SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
             i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity,
             (SELECT MAX(l.ItemMoveDate) FROM ItemMoveTable l
              WHERE l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo AND l.ItemMoveInQuantity > 0) AS ItemLastInDate
      FROM StocksTable s
      JOIN ItemTable i ON i.ItemNo = s.ItemNo
      LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.WarehouseNo
      WHERE s.StocksQuantity <> 0) x;

CREATE VIEW FindInOutView AS
SELECT m.*, w.WarehouseName AS WarehouseName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, i.ItemUnit AS ItemUnit
FROM MonthInOutStocksTable m
LEFT JOIN ItemTable i ON i.ItemNo = m.ItemNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.WarehouseNo;

CREATE VIEW DueDetailView AS
SELECT m.*, d.AppNo AS AppNo, d.AppDate AS AppDate, d.DueSummary AS DueSummary, d.DueAllPrice AS DueAllPrice,
       d.DueFreePrice AS DueFreePrice, d.DuePrice AS DueAppPrice, d.DueOkPrice AS DueOkPrice,
       d.DueNoPrice AS DueNoPrice, d.DueDetailPrice AS DueDetailPrice, d.DueNote AS DueDetailNote
FROM DueView m JOIN DueDetailTable d ON d.DueNo = m.DueNo;

CREATE VIEW DueCXProcessView AS
SELECT x.YFNo AS YFNo, x.FKNo AS FKNo, x.CXPrice AS CXPrice, m.DueDate AS DueDate, m.DueCustomerNo AS DueCustomerNo,
       c.CustomerName AS VardonName, m.DuePerson AS DuePerson, u.UserName AS UserName, m.DueDept AS DueDept,
       m.DueOtherNo AS DueOtherNo, m.DueWorkUserNo AS DueWorkUserNo
FROM CXTable x
JOIN DueMasterTable m ON m.DueNo = x.FKNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.DueCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.DuePerson;

CREATE VIEW APView AS
SELECT d.APNo AS APNo, d.Itm AS Itm, m.APDate AS APDate, m.APStatus AS APStatus, m.APCustomerNo AS APCustomerNo,
       c.CustomerName AS APCustomerName, m.APPerson AS APPerson, u.UserName AS UserName, m.APDept AS APDept,
       m.APOtherNo AS APOtherNo, m.APInvoiceNo AS APInvoiceNo, m.APWorkUser AS APWorkUser, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       d.ItemUnit AS ItemUnit, d.APStockinQuantity AS APStockinQuantity, d.APStockinUnitPrice AS APStockinUnitPrice,
       d.APStockinDiscount AS APStockinDiscount, d.APStockinRate AS APStockinRate,
       d.APStockinTaxPrice AS APStockinTaxPrice, d.APStockinPrice AS APStockinPrice, d.StockinNo AS StockinNo,
       d.StockinItm AS StockinItm, d.APOKQuantity AS APOKQuantity, d.APQuantity AS APQuantity,
       d.APTaxPrice AS APTaxPrice, d.APPrice AS APPrice, d.APDetailNote AS APDetailNote
FROM APDetailTable d
JOIN APMasterTable m ON m.APNo = d.APNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.APCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.APPerson
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW ARView AS
SELECT d.ARNo AS ARNo, d.Itm AS Itm, m.ARDate AS ARDate, m.ARStatus AS ARStatus, m.ARCustomerNo AS ARCustomerNo,
       c.CustomerName AS CustomerName, m.ARPerson AS ARPerson, u.UserName AS UserName, m.ARDept AS ARDept,
       m.AROtherNo AS AROtherNo, m.ARInvoiceNo AS ARInvoiceNo, m.ARWorkUser AS ARWorkUser, d.SalesNo AS SalesNo,
       d.SalesItm AS SalesItm, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.ARSalesQuantity AS ARSalesQuantity, d.ARSalesUnitPrice AS ARSalesUnitPrice,
       d.ARSalesDiscount AS ARSalesDiscount, d.ARSalesRate AS ARSalesRate, d.ARSalesTaxPrice AS ARSalesTaxPrice,
       d.ARSalesPrice AS ARSalesPrice, d.CustomerOrderNo AS CustomerOrderNo, d.AROKQuantity AS AROKQuantity,
       d.ARQuantity AS ARQuantity, d.ARTaxPrice AS ARTaxPrice, d.ARPrice AS ARPrice, d.ARDetailNote AS ARDetailNote
FROM ARDetailTable d
JOIN ARMasterTable m ON m.ARNo = d.ARNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.ARCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.ARPerson
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW AcceptDetailView AS
SELECT m.*, d.AppNo AS AppNo, d.AppDate AS AppDate, d.AcceptSummary AS AcceptSummary,
       d.AcceptAllPrice AS AcceptAllPrice, d.AcceptFreePrice AS AcceptFreePrice, d.AcceptPrice AS AcceptAppPrice,
       d.AcceptOKPrice AS AcceptOKPrice, d.AcceptNoPrice AS AcceptNoPrice, d.AcceptDetailPrice AS AcceptDetailPrice,
       d.AcceptNote AS AcceptDetailNote
FROM AcceptView m JOIN AcceptDetailTable d ON d.AcceptNo = m.AcceptNo;

CREATE VIEW AcceptCXProcessView AS
SELECT x.YFNo AS YFNo, x.FKNo AS FKNo, x.CXPrice AS CXPrice, m.AcceptDate AS AcceptDate,
       m.AcceptCustomerNo AS AcceptCustomerNo, c.CustomerName AS CustomerName, m.AcceptPerson AS AcceptPerson,
       u.UserName AS UserName, m.AcceptDept AS AcceptDept, m.AcceptOtherNo AS AcceptOtherNo,
       m.AcceptWorkUser AS AcceptWorkUser
FROM AcceptCXTable x
JOIN AcceptMasterTable m ON m.AcceptNo = x.FKNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.AcceptCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.AcceptPerson;

CREATE VIEW MoneyMoveView AS
SELECT m.*, CASE WHEN m.MoneyMoveType = '增' THEN m.MoneyMovePrice ELSE 0 END AS MoneyMoveInPrice,
       CASE WHEN m.MoneyMoveType = '减' THEN m.MoneyMovePrice ELSE 0 END AS MoneyMoveOutPrice,
       a.AccountNo AS AccountNo, a.AccountBank AS AccountBank
FROM MoneyMoveTable m LEFT JOIN AccountTable a ON a.AccountName = m.AccountName;
