-- Sales deliveries and returns

CREATE VIEW SalesMasterView AS
SELECT m.*, c.CustomerName AS CustomerName, u.UserName AS UserName, w.WarehouseName AS WarehouseName,
       ut.UserTypeName AS SalesDeptName, sh.UserName AS SalesSHPersonName, dh.UserName AS SalesDHPersonName,
       wu.UserName AS SalesWorkUserName
FROM SalesMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesWarehouseNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SalesDept
LEFT JOIN UserTable sh ON sh.UserNo = m.SalesSHPerson
LEFT JOIN UserTable dh ON dh.UserNo = m.SalesDHPerson
LEFT JOIN UserTable wu ON wu.UserNo = m.SalesWorkUser;

CREATE VIEW SalesDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM SalesDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW SalesView AS
SELECT d.SalesNo AS SalesNo, d.Itm AS Itm, m.SalesDate AS SalesDate, m.SalesStatus AS SalesStatus,
       m.SalesCustomerNo AS SalesCustomerNo, c.CustomerName AS CustomerName, m.SalesPerson AS SalesPerson,
       u.UserName AS UserName, m.SalesDept AS SalesDept, ut.UserTypeName AS SalesDeptName,
       m.SalesOtherNo AS SalesOtherNo, m.SalesSummary AS SalesSummary, m.SalesWorkUser AS SalesWorkUser,
       m.SalesWarehouseNo AS SalesWarehouseNo, w.WarehouseName AS WarehouseName,
       m.SalesSHPerson AS SalesSHPerson, sh.UserName AS SalesSHPersonName, m.SalesInvoiceNo AS SalesInvoiceNo,
       d.SalesSpeakforNo AS SalesSpeakforNo, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.SalesQuantity AS SalesQuantity, d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount, d.Rate AS Rate,
       d.TaxPrice AS TaxPrice, d.SalesPrice AS SalesPrice, d.SalesCostPrice AS SalesCostPrice,
       d.CustomerOrderNo AS CustomerOrderNo, d.EstItm AS EstItm, d.ARQuantity AS ARQuantity, d.ARNo AS ARNo,
       d.SalesFLPrice AS SalesFLPrice, d.SalesDetailNote AS SalesDetailNote
FROM SalesDetailTable d
JOIN SalesMasterTable m ON m.SalesNo = d.SalesNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SalesDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesWarehouseNo
LEFT JOIN UserTable sh ON sh.UserNo = m.SalesSHPerson
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW SetSalesView AS
SELECT s.*, u.UserName AS AutoPersonName, w.WarehouseName AS WarehouseName, u.UserTypeNo AS UserTypeNo,
       ut.UserTypeName AS UserTypeName
FROM SalesSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

-- The partner's address, contact, phone and fax as printed: the document's
-- own, else the partner's.
CREATE VIEW RSales AS
SELECT r.*, cu.UserName AS CheckUserName,
       COALESCE(NULLIF(TRIM(r.SalesAddress), ''), pc.CustomerAddress) AS PartnerAddress,
       COALESCE(NULLIF(TRIM(r.SalesContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(r.SalesPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(r.SalesFax), ''), pc.CustomerFax) AS PartnerFax
FROM (SELECT * FROM SalesMasterView JOIN SalesDetailView USING (SalesNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.SalesCheckUser
LEFT JOIN CustomerTable pc ON pc.CustomerNo = r.SalesCustomerNo;

CREATE VIEW RSales1 AS
SELECT r.*, 0 AS RItm, '' AS RItemNo, '' AS RItemName, '' AS RItemSpec, '' AS RItemUnit, 0.0 AS RItemQuantity
FROM RSales r
UNION ALL
SELECT r.*, b.Itm AS RItm, b.ItemNo AS RItemNo, p.ItemName AS RItemName, p.ItemSpec AS RItemSpec,
       b.ItemUnit AS RItemUnit, r.SalesQuantity * b.ItemInOutQuantity AS RItemQuantity
FROM RSales r
JOIN ItemInOutDetailTable b ON b.ItemInOutNo = r.ItemNo
LEFT JOIN ItemTable p ON p.ItemNo = b.ItemNo
WHERE r.SalesItemInOut = 'Y';

CREATE VIEW SalesBackoutMasterView AS
SELECT m.*, c.CustomerName AS CustomerName, u.UserName AS UserName, w.WarehouseName AS WarehouseName,
       ut.UserTypeName AS SalesBackoutDeptName, wu.UserName AS SalesBackoutWorkUserName
FROM SalesBackoutMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesBackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesBackoutPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesBackoutWarehouse
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SalesBackoutDept
LEFT JOIN UserTable wu ON wu.UserNo = m.SalesBackoutWorkUser;

CREATE VIEW SalesBackoutDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM SalesBackoutDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW SalesBackoutView AS
SELECT d.SalesBackoutNo AS SalesBackoutNo, d.SalesNo AS SalesNo, d.Itm AS Itm,
       m.SalesBackoutDate AS SalesBackoutDate, m.SalesBackoutStatus AS SalesBackoutStatus,
       m.SalesBackoutCustomerNo AS SalesBackoutCustomerNo, c.CustomerName AS CustomerName,
       m.SalesBackoutPerson AS SalesBackoutPerson, u.UserName AS UserName, m.SalesBackoutDept AS SalesBackoutDept,
       ut.UserTypeName AS SalesBackoutDeptName, m.SalesBackoutOtherNo AS SalesBackoutOtherNo,
       m.SalesBackoutSummary AS SalesBackoutSummary, m.SalesBackoutCase AS SalesBackoutCase,
       m.SalesBackoutWorkUser AS SalesBackoutWorkUser, m.SalesBackoutWarehouse AS SalesBackoutWarehouse,
       w.WarehouseName AS WarehouseName, m.SalesBackoutInvoiceNo AS SalesBackoutInvoiceNo,
       d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.SalesBackoutQuantity AS SalesBackoutQuantity, d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount,
       d.Rate AS Rate, d.TaxPrice AS TaxPrice, d.SalesBackoutPrice AS SalesBackoutPrice,
       d.SalesBackoutCostPrice AS SalesBackoutCostPrice, d.EstItm AS EstItm, d.ARQuantity AS ARQuantity,
       d.ARNo AS ARNo, d.SalesBackoutFlPrice AS SalesBackoutFlPrice, d.SalesBackoutDetailNote AS SalesBackoutDetailNote
FROM SalesBackoutDetailTable d
JOIN SalesBackoutMasterTable m ON m.SalesBackoutNo = d.SalesBackoutNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesBackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesBackoutPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SalesBackoutDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesBackoutWarehouse
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW SalesBackoutSetView AS
SELECT s.*, u.UserName AS AutoPersonName, w.WarehouseName AS WarehouseName, u.UserTypeNo AS UserTypeNo,
       ut.UserTypeName AS UserTypeName
FROM SalesBackoutSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

-- The partner's address, contact, phone and fax as printed: the document's
-- own, else the partner's.
CREATE VIEW RSalesBackout AS
SELECT r.*, cu.UserName AS CheckUserName,
       COALESCE(NULLIF(TRIM(r.SalesBackoutAddress), ''), pc.CustomerAddress) AS PartnerAddress,
       COALESCE(NULLIF(TRIM(r.SalesBackoutContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(r.SalesBackoutPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(r.SalesBackoutFax), ''), pc.CustomerFax) AS PartnerFax
FROM (SELECT * FROM SalesBackoutMasterView JOIN SalesBackoutDetailView USING (SalesBackoutNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.SalesBackoutCheckUser
LEFT JOIN CustomerTable pc ON pc.CustomerNo = r.SalesBackoutCustomerNo;
