-- Views: master views with display names, line views with item fields,
-- lines joined to their masters for queries and price history, settings
-- views, report sources, stock, ledger and open-item views.
-- Screens write base tables; every view here is read only.

-- Frame and administration

CREATE VIEW BackupView AS
SELECT b.BackupDate AS BackupDate, b.BackupFileName AS BackupFileName, b.UserNo AS UserNo, u.UserName AS UserName
FROM BackupTable b LEFT JOIN UserTable u ON u.UserNo = b.UserNo;

-- Master data

CREATE VIEW ItemTableView AS
SELECT i.*, t.ItemTypeName AS TypeName, t.ItemTypeName AS ItemTypeName, c.CustomerName AS CustomerName
FROM ItemTable i
LEFT JOIN ItemTypeTable t ON t.ItemTypeNo = i.ItemTypeNo
LEFT JOIN CustomerTable c ON c.CustomerNo = i.ItemPrimaryCustomer;

CREATE VIEW CustomerTableView AS
SELECT c.*, ct.CustomerTypeName AS CustomerTypeName, u.UserName AS CustomerPersonName,
       u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM CustomerTable c
LEFT JOIN CustomerTypeTable ct ON ct.CustomerTypeNo = c.CustomerTypeNo
LEFT JOIN UserTable u ON u.UserNo = c.CustomerPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW UserTableView AS
SELECT u.*, ut.UserTypeName AS UserTypeName
FROM UserTable u LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW WarehouseView AS
SELECT w.*, u.UserName AS WarehouseStorerName
FROM WarehouseTable w LEFT JOIN UserTable u ON u.UserNo = w.WarehouseStorer;

CREATE VIEW PriceView AS
SELECT p.*, c.CustomerName AS ObjectName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec
FROM PriceTable p
LEFT JOIN CustomerTable c ON c.CustomerNo = p.ObjectNo
LEFT JOIN ItemTable i ON i.ItemNo = p.ItemNo;

CREATE VIEW ItemInOutMasterView AS
SELECT m.*, i.ItemName AS ItemInOutName, i.ItemSpec AS ItemInOutSpec, u.UserName AS ItemInOutWorkUserName
FROM ItemInOutMasterTable m
LEFT JOIN ItemTable i ON i.ItemNo = m.ItemInOutNo
LEFT JOIN UserTable u ON u.UserNo = m.ItemInOutWorkUser;

CREATE VIEW ItemInOutDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM ItemInOutDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW ItemInOutView AS
SELECT m.ItemInOutNo AS ItemInOutNo, m.ItemInOutUnit AS ItemInOutUnit,
       m.ItemInOutMasterUniPrice AS ItemInOutMasterUniPrice, a.ItemUnit1 AS ItemUnit1,
       a.ItemUnitRelation AS ItemUnitRelation, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit,
       d.ItemUnitPrice AS ItemUnitPrice, d.ItemInOutQuantity AS ItemInOutQuantity,
       d.ItemInOutPrice AS ItemInOutPrice, d.ItemInOutDetailNote AS ItemInOutDetailNote,
       p.ItemName AS ItemName, p.ItemSpec AS ItemSpec
FROM ItemInOutMasterTable m
JOIN ItemInOutDetailTable d ON d.ItemInOutNo = m.ItemInOutNo
LEFT JOIN ItemTable a ON a.ItemNo = m.ItemInOutNo
LEFT JOIN ItemTable p ON p.ItemNo = d.ItemNo;

CREATE VIEW RItemInOut AS
SELECT * FROM ItemInOutMasterView JOIN ItemInOutDetailView USING (ItemInOutNo);

-- Purchasing

CREATE VIEW SpeakforMasterView AS
SELECT m.*, c.CustomerName AS VardonName, u.UserName AS UserName, ut.UserTypeName AS UserTypeName,
       wu.UserName AS SpeakforWorkUserName
FROM SpeakforMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SpeakforUserNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SpeakforDept
LEFT JOIN UserTable wu ON wu.UserNo = m.SpeakforWorkUser;

CREATE VIEW SpeakforDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM SpeakforDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW SpeakforView AS
SELECT d.SpeakforNo AS SpeakforNo, d.Itm AS Itm, m.SpeakforDate AS SpeakforDate,
       m.SpeakforCheckStatus AS SpeakforCheckStatus, m.SpeakforCustomerNo AS SpeakforCustomerNo,
       c.CustomerName AS VardonName, m.SpeakforUserNo AS SpeakforUserNo, u.UserName AS UserName,
       m.SpeakforDept AS SpeakforDept, ut.UserTypeName AS UserTypeName, m.SpeakforOtherNo AS SpeakforOtherNo,
       m.SpeakforWorkUser AS SpeakforWorkUser, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.ItemQuantity AS ItemQuantity, d.SpeakforStockinQuantity AS SpeakforStockinQuantity,
       d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount, d.Rate AS Rate, d.TaxPrice AS TaxPrice,
       d.ItemPrice AS ItemPrice, d.SpeakforNeedDate AS SpeakforNeedDate, d.EstItm AS EstItm,
       d.SpeakforDetailNote AS SpeakforDetailNote
FROM SpeakforDetailTable d
JOIN SpeakforMasterTable m ON m.SpeakforNo = d.SpeakforNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SpeakforUserNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SpeakforDept
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

-- Audited orders; NoExport = the quantity still to receive on lines that
-- are short (a line received in excess does not hide another's shortage).
CREATE VIEW FindSelectSpeakfor AS
SELECT m.SpeakforNo AS SpeakforNo, m.SpeakforDate AS SpeakforDate, m.SpeakforOtherNo AS SpeakforOtherNo,
       m.SpeakforCustomerNo AS SpeakforCustomerNo, c.CustomerName AS VardonName,
       m.SpeakforUserNo AS SpeakforUserNo, u.UserName AS UserName, m.SpeakforDept AS SpeakforDept,
       m.SpeakforAddress AS SpeakforAddress, m.SpeakforContact AS SpeakforContact,
       m.SpeakforPhone AS SpeakforPhone, m.SpeakforFax AS SpeakforFax, m.SpeakforNote AS SpeakforNote,
       m.UserEditFlag AS UserEditFlag,
       (SELECT COALESCE(SUM(CASE WHEN d.ItemQuantity - COALESCE(d.SpeakforStockinQuantity, 0) > 0
                                 THEN d.ItemQuantity - COALESCE(d.SpeakforStockinQuantity, 0) ELSE 0 END), 0)
        FROM SpeakforDetailTable d WHERE d.SpeakforNo = m.SpeakforNo) AS NoExport
FROM SpeakforMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SpeakforUserNo
WHERE m.SpeakforCheckStatus = '已审核';

CREATE VIEW SpeakforSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM SpeakforSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW RSpeakfor AS
SELECT * FROM SpeakforMasterView JOIN SpeakforDetailView USING (SpeakforNo);

CREATE VIEW StockinMasterView AS
SELECT m.*, m.StockinUserNo AS StockinPerson, c.CustomerName AS VardonName, u.UserName AS UserName,
       ut.UserTypeName AS StockinDeptName, w.WarehouseName AS WarehouseName, wu.UserName AS StockinWorkUserName
FROM StockinMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.StockinCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.StockinUserNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.StockinDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.StockinWarehouseNo
LEFT JOIN UserTable wu ON wu.UserNo = m.StockinWorkUser;

CREATE VIEW StockinDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM StockinDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW StockinView AS
SELECT d.StockinNo AS StockinNo, d.Itm AS Itm, m.StockinDate AS StockinDate,
       m.StockinCheckStatus AS StockinCheckStatus, m.StockinCustomerNo AS StockinCustomerNo,
       c.CustomerName AS VardonName, m.StockinUserNo AS StockinUserNo, u.UserName AS UserName,
       m.StockinDept AS StockinDept, ut.UserTypeName AS StockinDeptName, m.StockinOtherNo AS StockinOtherNo,
       m.StockinSummary AS StockinSummary, m.StockinWorkUser AS StockinWorkUser,
       m.StockinWarehouseNo AS StockinWarehouseNo, w.WarehouseName AS WarehouseName,
       d.SpeakforNo AS SpeakforNo, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.ItemQuantity AS ItemQuantity, d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount, d.Rate AS Rate,
       d.TaxPrice AS TaxPrice, d.ItemPrice AS ItemPrice, d.EstItm AS EstItm, d.APQuantity AS APQuantity,
       d.APNo AS APNo, d.StockinDetailNote AS StockinDetailNote
FROM StockinDetailTable d
JOIN StockinMasterTable m ON m.StockinNo = d.StockinNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.StockinCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.StockinUserNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.StockinDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.StockinWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW StockinSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName,
       w.WarehouseName AS WarehouseName
FROM StockinSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

CREATE VIEW RStockin AS
SELECT * FROM StockinMasterView JOIN StockinDetailView USING (StockinNo);

CREATE VIEW BackoutMasterView AS
SELECT m.*, c.CustomerName AS VardonName, u.UserName AS UserName, ut.UserTypeName AS BackoutDeptName,
       w.WarehouseName AS WarehouseName, wu.UserName AS BackoutWorkUserName
FROM BackoutMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.BackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.BackoutUserNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.BackoutDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.BackoutWarehouseNo
LEFT JOIN UserTable wu ON wu.UserNo = m.BackoutWorkUserNo;

CREATE VIEW BackoutDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM BackoutDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW BackoutView AS
SELECT d.BackoutNo AS BackoutNo, d.Itm AS Itm, m.BackoutDate AS BackoutDate,
       m.BackoutCheckStatus AS BackoutCheckStatus, m.BackoutCustomerNo AS BackoutCustomerNo,
       c.CustomerName AS VardonName, m.BackoutUserNo AS BackoutUserNo, u.UserName AS UserName,
       m.BackoutDept AS BackoutDept, ut.UserTypeName AS BackoutDeptName, m.BackoutOtherNo AS BackoutOtherNo,
       m.BackoutSummary AS BackoutSummary, m.BackoutCase AS BackoutCase,
       m.BackoutWorkUserNo AS BackoutWorkUserNo, m.BackoutWarehouseNo AS BackoutWarehouseNo,
       w.WarehouseName AS WarehouseName, d.StockinNo AS StockinNo, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       d.ItemUnit AS ItemUnit, d.ItemQuantity AS ItemQuantity, d.ItemUnitPrice AS ItemUnitPrice,
       d.Discount AS Discount, d.Rate AS Rate, d.TaxPrice AS TaxPrice, d.ItemPrice AS ItemPrice,
       d.EstItm AS EstItm, d.APQuantity AS APQuantity, d.APNo AS APNo, d.BackoutDetailNote AS BackoutDetailNote
FROM BackoutDetailTable d
JOIN BackoutMasterTable m ON m.BackoutNo = d.BackoutNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.BackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.BackoutUserNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.BackoutDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.BackoutWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW BackoutSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName,
       w.WarehouseName AS WarehouseName
FROM BackoutSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.DefaultWarehouse;

CREATE VIEW RBackout AS
SELECT * FROM BackoutMasterView JOIN BackoutDetailView USING (BackoutNo);

-- Quotations and sales orders

CREATE VIEW QuotationMasterView AS
SELECT m.*, c.CustomerName AS CustomerName, u.UserName AS UserName, ut.UserTypeName AS QuotationDeptName,
       wu.UserName AS QuotationWorkUserName
FROM QuotationMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.QuotationCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.QuotationPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.QuotationDept
LEFT JOIN UserTable wu ON wu.UserNo = m.QuotationWorkUser;

CREATE VIEW QuotationDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM QuotationDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW QuotationView AS
SELECT d.QuotationNo AS QuotationNo, d.Itm AS Itm, m.QuotationDate AS QuotationDate,
       m.QuotationCustomerNo AS QuotationCustomerNo, c.CustomerName AS CustomerName,
       m.QuotationPerson AS QuotationPerson, u.UserName AS UserName, m.QuotationDept AS QuotationDept,
       ut.UserTypeName AS QuotationDeptName, m.QuotationPaymentCondition AS QuotationPaymentCondition,
       m.QuotationDay AS QuotationDay, m.QuotationWorkUser AS QuotationWorkUser,
       m.QuotationOtherNo AS QuotationOtherNo, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.QuotationQuantity AS QuotationQuantity, d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount,
       d.Rate AS Rate, d.TaxPrice AS TaxPrice, d.QuotationPrice AS QuotationPrice,
       d.QuotationFLPrice AS QuotationFLPrice, d.QuotationDetailNote AS QuotationDetailNote
FROM QuotationDetailTable d
JOIN QuotationMasterTable m ON m.QuotationNo = d.QuotationNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.QuotationCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.QuotationPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.QuotationDept
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW QuotationSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM QuotationSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW RQuotation AS
SELECT * FROM QuotationMasterView JOIN QuotationDetailView USING (QuotationNo);

CREATE VIEW SalesSpeakforMasterView AS
SELECT m.*, c.CustomerName AS CustomerName, u.UserName AS UserName, ut.UserTypeName AS SalesSpeakforDeptName,
       w.WarehouseName AS WarehouseName, wu.UserName AS SalesSpeakforWorkUserName
FROM SalesSpeakforMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesSpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesSpeakforPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SalesSpeakforDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesSpeakforWarehouseNo
LEFT JOIN UserTable wu ON wu.UserNo = m.SalesSpeakforWorkUser;

CREATE VIEW SalesSpeakforDetailView AS
SELECT d.SalesSpeakforNo AS SalesSpeakforNo, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit,
       d.SalesSpeakforQuantity AS SalesSpeakforQuantity, d.ItemUnitPrice AS ItemUnitPrice,
       d.Discount AS Discount, d.Rate AS Rate, d.TaxPrice AS TaxPrice, d.SalesSpeakforPrice AS SalesSpeakforPrice,
       d.SalesSpeakforNeedDate AS SalesSpeakforNeedDate, d.SalesSpeakforSalesQuantity AS SalesSpeakforSalesQuantity,
       d.EstItm AS EstItm, d.CustomerOrderNo AS CustomerOrderNo, d.SalesSpeakforFLPrice AS SalesSpeakforFLPrice,
       d.SalesSpeakforItemInOut AS SalesSpeakforItemInOut, d.SalesSpeakforDetailNote AS SalesSpeakforNote, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM SalesSpeakforDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW SalesSpeakforView AS
SELECT d.SalesSpeakforNo AS SalesSpeakforNo, d.Itm AS Itm, m.SalesSpeakforDate AS SalesSpeakforDate,
       m.SalesSpeakforCheckStatus AS SalesSpeakforCheckStatus, m.SalesSpeakforCustomerNo AS SalesSpeakforCustomerNo,
       c.CustomerName AS CustomerName, m.SalesSpeakforPerson AS SalesSpeakforPerson, u.UserName AS UserName,
       m.SalesSpeakforDept AS SalesSpeakforDept, ut.UserTypeName AS SalesSpeakforDeptName,
       m.SalesSpeakforOtherNo AS SalesSpeakforOtherNo, m.SalesSpeakforWorkUser AS SalesSpeakforWorkUser,
       m.SalesSpeakforWarehouseNo AS SalesSpeakforWarehouseNo, w.WarehouseName AS WarehouseName,
       m.SalesSpeakforNote AS SalesSpeakforNote, d.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo, d.ItemUnit AS ItemUnit,
       d.SalesSpeakforQuantity AS SalesSpeakforQuantity, d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount,
       d.Rate AS Rate, d.TaxPrice AS TaxPrice, d.SalesSpeakforPrice AS SalesSpeakforPrice,
       d.SalesSpeakforNeedDate AS SalesSpeakforNeedDate, d.SalesSpeakforSalesQuantity AS SalesSpeakforSalesQuantity,
       d.EstItm AS EstItm, d.CustomerOrderNo AS CustomerOrderNo, d.SalesSpeakforFLPrice AS SalesSpeakforFLPrice,
       d.SalesSpeakforDetailNote AS SalesSpeakforDetailNote
FROM SalesSpeakforDetailTable d
JOIN SalesSpeakforMasterTable m ON m.SalesSpeakforNo = d.SalesSpeakforNo
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesSpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesSpeakforPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.SalesSpeakforDept
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesSpeakforWarehouseNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

-- Audited orders; NoExport = the quantity still to deliver on lines that
-- are short.
CREATE VIEW FindSelectSalesSpeakfor AS
SELECT m.SalesSpeakforNo AS SalesSpeakforNo, m.SalesSpeakforDate AS SalesSpeakforDate,
       m.SalesSpeakforCustomerNo AS SalesSpeakforCustomerNo, c.CustomerName AS CustomerName,
       m.SalesSpeakforPerson AS SalesSpeakforPerson, u.UserName AS UserName,
       m.SalesSpeakforWarehouseNo AS SalesSpeakforWarehouseNo, w.WarehouseName AS WarehouseName,
       m.SalesSpeakforPlace AS SalesSpeakforPlace, m.SalesSpeakforContact AS SalesSpeakforContact,
       m.SalesSpeakforPhone AS SalesSpeakforPhone, m.SalesSpeakforFax AS SalesSpeakforFax,
       m.SalesSpeakforNote AS SalesSpeakforNote, m.SalesSpeakforInvoiceType AS SalesSpeakforInvoiceType,
       m.SalesSpeakforPaymentType AS SalesSpeakforPaymentType, m.SalesSpeakforOtherNo AS SalesSpeakforOtherNo,
       m.SalesSpeakforFreePrice AS SalesSpeakforFreePrice, m.UserEditFlag AS UserEditFlag,
       (SELECT COALESCE(SUM(CASE WHEN d.SalesSpeakforQuantity - COALESCE(d.SalesSpeakforSalesQuantity, 0) > 0
                                 THEN d.SalesSpeakforQuantity - COALESCE(d.SalesSpeakforSalesQuantity, 0) ELSE 0 END), 0)
        FROM SalesSpeakforDetailTable d WHERE d.SalesSpeakforNo = m.SalesSpeakforNo) AS NoExport
FROM SalesSpeakforMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesSpeakforCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesSpeakforPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesSpeakforWarehouseNo
WHERE m.SalesSpeakforCheckStatus = '已审核';

CREATE VIEW SalesSpeakforSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName,
       w.WarehouseName AS WarehouseName
FROM SpeakforSalesSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = s.AutoDefaultWarehouse;

CREATE VIEW RSalesSpeakfor AS
SELECT m.*, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit, d.SalesSpeakforQuantity AS SalesSpeakforQuantity,
       d.ItemUnitPrice AS ItemUnitPrice, d.Discount AS Discount, d.Rate AS Rate, d.TaxPrice AS TaxPrice,
       d.SalesSpeakforPrice AS SalesSpeakforPrice, d.SalesSpeakforNeedDate AS SalesSpeakforNeedDate,
       d.SalesSpeakforSalesQuantity AS SalesSpeakforSalesQuantity, d.EstItm AS EstItm,
       d.CustomerOrderNo AS CustomerOrderNo, d.SalesSpeakforFLPrice AS SalesSpeakforFLPrice,
       d.SalesSpeakforItemInOut AS SalesSpeakforItemInOut, d.SalesSpeakforDetailNote AS SalesSpeakforDetailNote, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM SalesSpeakforMasterView m
JOIN SalesSpeakforDetailTable d ON d.SalesSpeakforNo = m.SalesSpeakforNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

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

CREATE VIEW RSales AS
SELECT * FROM SalesMasterView JOIN SalesDetailView USING (SalesNo);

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

CREATE VIEW RSalesBackout AS
SELECT * FROM SalesBackoutMasterView JOIN SalesBackoutDetailView USING (SalesBackoutNo);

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
SELECT * FROM InStocksMasterView JOIN InStocksDetailView USING (InStocksNo);

CREATE VIEW ROutStocks AS
SELECT * FROM OutStocksMasterView JOIN OutStocksDetailView USING (OutStocksNo);

CREATE VIEW RMove AS
SELECT * FROM MoveMasterView JOIN MoveDetailView USING (MoveNo);

CREATE VIEW RCheckStocks AS
SELECT * FROM CheckStocksMasterView JOIN CheckStocksDetailView USING (CheckStocksNo);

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

CREATE VIEW InOutStocksSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName,
       iw.WarehouseName AS DefaultInWarehouseName, ow.WarehouseName AS DefaultOutWarehouseName
FROM InOutStocksSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo
LEFT JOIN WarehouseTable iw ON iw.WarehouseNo = s.DefaultInWarehouse
LEFT JOIN WarehouseTable ow ON ow.WarehouseNo = s.DefaultOutWarehouse;

CREATE VIEW RInOutStocks AS
SELECT m.*, '入库' AS WarehouseType, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit,
       d.ItemUnitPrice AS ItemUnitPrice, d.InOutStocksInQuantity AS ItemQuantity, d.InOutStocksInPrice AS ItemPrice,
       d.InOutStocksInNote AS ItemNote, m.InWarehouseNo AS WarehouseNo, m.InWarehouseName AS WarehouseName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM InOutStocksMasterView m
JOIN InOutStocksInTable d ON d.InOutStocksNo = m.InOutStocksNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo
UNION ALL
SELECT m.*, '出库' AS WarehouseType, d.Itm AS Itm, d.ItemNo AS ItemNo, d.ItemUnit AS ItemUnit,
       d.ItemUnitPrice AS ItemUnitPrice, d.InOutStocksOutQuantity AS ItemQuantity, d.InOutStocksOutPrice AS ItemPrice,
       d.InOutStocksOutNote AS ItemNote, m.OutWarehouseNo AS WarehouseNo, m.OutWarehouseName AS WarehouseName, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM InOutStocksMasterView m
JOIN InOutStocksOutTable d ON d.InOutStocksNo = m.InOutStocksNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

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
SELECT * FROM CostMasterView JOIN CostDetailView USING (CostNo);

-- One row per delivery (and, negated, per sales return) with its total,
-- discount and cost, so that sums over a period give the net figures.
CREATE VIEW SalesMasterCostView AS
SELECT m.SalesNo AS SalesNo, m.SalesDate AS SalesDate, m.SalesStatus AS SalesStatus,
       m.SalesCustomerNo AS SalesCustomerNo, c.CustomerName AS CustomerName, m.SalesPerson AS SalesPerson,
       u.UserName AS UserName, m.SalesWarehouseNo AS SalesWarehouseNo,
       m.SalesTotalPrice AS SalesTotalPrice, m.SalesFreePrice AS SalesFreePrice,
       COALESCE((SELECT SUM(d.SalesCostPrice) FROM SalesDetailTable d WHERE d.SalesNo = m.SalesNo), 0) AS SalesCostPrice,
       m.SalesTotalPrice - m.SalesFreePrice
         - COALESCE((SELECT SUM(d.SalesCostPrice) FROM SalesDetailTable d WHERE d.SalesNo = m.SalesNo), 0) AS SalesRatePrice
FROM SalesMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesPerson
UNION ALL
SELECT b.SalesBackoutNo, b.SalesBackoutDate, b.SalesBackoutStatus, b.SalesBackoutCustomerNo, c.CustomerName,
       b.SalesBackoutPerson, u.UserName, b.SalesBackoutWarehouse, 0 - b.SalesBackoutTotalPrice, 0,
       0 - COALESCE((SELECT SUM(d.SalesBackoutCostPrice) FROM SalesBackoutDetailTable d
                     WHERE d.SalesBackoutNo = b.SalesBackoutNo), 0),
       0 - b.SalesBackoutTotalPrice
         + COALESCE((SELECT SUM(d.SalesBackoutCostPrice) FROM SalesBackoutDetailTable d
                     WHERE d.SalesBackoutNo = b.SalesBackoutNo), 0)
FROM SalesBackoutMasterTable b
LEFT JOIN CustomerTable c ON c.CustomerNo = b.SalesBackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = b.SalesBackoutPerson;

-- Payables, receivables and statements

CREATE VIEW DueView AS
SELECT m.*, u.UserName AS UserName, c.CustomerName AS VardonName, ut.UserTypeName AS DueDeptName
FROM DueMasterTable m
LEFT JOIN UserTable u ON u.UserNo = m.DuePerson
LEFT JOIN CustomerTable c ON c.CustomerNo = m.DueCustomerNo
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.DueDept;

CREATE VIEW DueCXView AS
SELECT m.DueNo AS DueNo, m.DueDate AS DueDate, m.DueNote AS DueNote, m.DuePrice AS DuePrice,
       m.DueCustomerNo AS DueCustomerNo,
       COALESCE((SELECT SUM(x.CXPrice) FROM CXTable x WHERE x.YFNo = m.DueNo), 0) AS YesDuePrice,
       m.DuePrice - COALESCE((SELECT SUM(x.CXPrice) FROM CXTable x WHERE x.YFNo = m.DueNo), 0) AS NoDuePrice,
       c.CustomerName AS VardonName, m.DuePerson AS DuePerson, u.UserName AS UserName, m.DueDept AS DueDept,
       m.DueOtherNo AS DueOtherNo, m.DueWorkUserNo AS DueWorkUserNo, m.DuePaymentName AS DuePaymentName,
       m.DueInvoiceNo AS DueInvoiceNo
FROM DueMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.DueCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.DuePerson
WHERE m.DueType = '预付款';

CREATE VIEW DueSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM DueSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW APSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM APSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW ARSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM ARSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW RDue AS
SELECT m.*, d.AppNo AS AppNo, d.AppDate AS AppDate, d.DueSummary AS DueSummary, d.DueAllPrice AS DueAllPrice,
       d.DueFreePrice AS DueFreePrice, d.DuePrice AS DueAppPrice, d.DueOkPrice AS DueOkPrice,
       d.DueNoPrice AS DueNoPrice, d.DueDetailPrice AS DueDetailPrice, d.DueNote AS DueDetailNote
FROM DueView m LEFT JOIN DueDetailTable d ON d.DueNo = m.DueNo;

CREATE VIEW APMasterView AS
SELECT m.*, c.CustomerName AS APCustomerName, u.UserName AS UserName, ut.UserTypeName AS DeptName,
       wu.UserName AS ApWorkUserName
FROM APMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.APCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.APPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.APDept
LEFT JOIN UserTable wu ON wu.UserNo = m.APWorkUser;

CREATE VIEW APDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM APDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW RAP AS
SELECT * FROM APMasterView JOIN APDetailView USING (APNo);

-- Receipts and purchase returns with lines not yet all on statements
-- (NoExport = the open quantity of those lines; returns count by their
-- absolute quantity, so an open return is listed too).
CREATE VIEW FindSelectStockin AS
SELECT m.StockinNo AS StockinNo, m.StockinDate AS StockinDate, m.StockinCustomerNo AS StockinCustomerNo,
       c.CustomerName AS VardonName, '采购入库' AS StockinKind, m.StockinCheckStatus AS StockinCheckStatus,
       m.StockinUserNo AS StockinUserNo, u.UserName AS UserName, m.StockinWarehouseNo AS StockinWarehouseNo,
       w.WarehouseName AS WarehouseName, m.StockinInvoiceNo AS StockinInvoiceNo, m.StockinOtherNo AS StockinOtherNo,
       m.StockinTotalQuantity AS StockinTotalQuantity, m.StockinTotalPrice AS StockinTotalPrice,
       m.StockinNote AS StockinNote,
       (SELECT COALESCE(SUM(CASE WHEN ABS(d.ItemQuantity) - ABS(COALESCE(d.APQuantity, 0)) > 0
                                 THEN ABS(d.ItemQuantity) - ABS(COALESCE(d.APQuantity, 0)) ELSE 0 END), 0)
        FROM StockinDetailTable d WHERE d.StockinNo = m.StockinNo) AS NoExport
FROM StockinMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.StockinCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.StockinUserNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.StockinWarehouseNo
WHERE m.StockinCheckStatus = '已审核'
UNION ALL
SELECT b.BackoutNo, b.BackoutDate, b.BackoutCustomerNo, c.CustomerName, '采购退货', b.BackoutCheckStatus,
       b.BackoutUserNo, u.UserName, b.BackoutWarehouseNo, w.WarehouseName, b.BackoutInvoiceNo, b.BackoutOtherNo,
       0 - b.BackoutTotalQuantity, 0 - b.BackoutTotalPrice, b.BackoutNote,
       (SELECT COALESCE(SUM(CASE WHEN ABS(d.ItemQuantity) - ABS(COALESCE(d.APQuantity, 0)) > 0
                                 THEN ABS(d.ItemQuantity) - ABS(COALESCE(d.APQuantity, 0)) ELSE 0 END), 0)
        FROM BackoutDetailTable d WHERE d.BackoutNo = b.BackoutNo)
FROM BackoutMasterTable b
LEFT JOIN CustomerTable c ON c.CustomerNo = b.BackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = b.BackoutUserNo
LEFT JOIN WarehouseTable w ON w.WarehouseNo = b.BackoutWarehouseNo
WHERE b.BackoutCheckStatus = '已审核';

CREATE VIEW ARMasterView AS
SELECT m.*, c.CustomerName AS CustomerName, u.UserName AS UserName, ut.UserTypeName AS DeptName,
       wu.UserName AS ARWorkUserName
FROM ARMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.ARCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.ARPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.ARDept
LEFT JOIN UserTable wu ON wu.UserNo = m.ARWorkUser;

CREATE VIEW ARDetailView AS
SELECT d.*, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2
FROM ARDetailTable d LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo;

CREATE VIEW RAR AS
SELECT * FROM ARMasterView JOIN ARDetailView USING (ARNo);

CREATE VIEW FindSelectSales AS
SELECT m.SalesNo AS SalesNo, m.SalesDate AS SalesDate, m.SalesCustomerNo AS SalesCustomerNo,
       c.CustomerName AS CustomerName, '销售出库' AS SalesKind, m.SalesStatus AS SalesStatus,
       m.SalesPerson AS SalesPerson, u.UserName AS UserName, m.SalesWarehouseNo AS SalesWarehouseNo,
       w.WarehouseName AS WarehouseName, m.SalesInvoiceNo AS SalesInvoiceNo, m.SalesOtherNo AS SalesOtherNo,
       m.SalesTotalQuantity AS SalesTotalQuantity, m.SalesTotalPrice AS SalesTotalPrice, m.SalesNote AS SalesNote,
       (SELECT COALESCE(SUM(CASE WHEN ABS(d.SalesQuantity) - ABS(COALESCE(d.ARQuantity, 0)) > 0
                                 THEN ABS(d.SalesQuantity) - ABS(COALESCE(d.ARQuantity, 0)) ELSE 0 END), 0)
        FROM SalesDetailTable d WHERE d.SalesNo = m.SalesNo) AS NoExport
FROM SalesMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.SalesCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.SalesPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = m.SalesWarehouseNo
WHERE m.SalesStatus = '已审核'
UNION ALL
SELECT b.SalesBackoutNo, b.SalesBackoutDate, b.SalesBackoutCustomerNo, c.CustomerName, '销售退货',
       b.SalesBackoutStatus, b.SalesBackoutPerson, u.UserName, b.SalesBackoutWarehouse, w.WarehouseName,
       b.SalesBackoutInvoiceNo, b.SalesBackoutOtherNo, 0 - b.SalesBackoutTotalQuantity, 0 - b.SalesBackoutTotalPrice,
       b.SalesBackoutNote,
       (SELECT COALESCE(SUM(CASE WHEN ABS(d.SalesBackoutQuantity) - ABS(COALESCE(d.ARQuantity, 0)) > 0
                                 THEN ABS(d.SalesBackoutQuantity) - ABS(COALESCE(d.ARQuantity, 0)) ELSE 0 END), 0)
        FROM SalesBackoutDetailTable d WHERE d.SalesBackoutNo = b.SalesBackoutNo)
FROM SalesBackoutMasterTable b
LEFT JOIN CustomerTable c ON c.CustomerNo = b.SalesBackoutCustomerNo
LEFT JOIN UserTable u ON u.UserNo = b.SalesBackoutPerson
LEFT JOIN WarehouseTable w ON w.WarehouseNo = b.SalesBackoutWarehouse
WHERE b.SalesBackoutStatus = '已审核';

CREATE VIEW AcceptView AS
SELECT m.*, c.CustomerName AS CustomerName, u.UserName AS UserName, ut.UserTypeName AS AcceptDeptName
FROM AcceptMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.AcceptCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.AcceptPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.AcceptDept;

CREATE VIEW AcceptSetView AS
SELECT s.*, u.UserName AS AutoPersonName, u.UserTypeNo AS UserTypeNo, ut.UserTypeName AS UserTypeName
FROM AcceptSetTable s
LEFT JOIN UserTable u ON u.UserNo = s.AutoPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = u.UserTypeNo;

CREATE VIEW CustomerAcceptView AS
SELECT a.CustomerNo AS CustomerNo, a.CustomerAcceptNo AS CustomerAcceptNo, a.CustomerAcceptDate AS CustomerAcceptDate,
       a.CustomerAcceptSummary AS CustomerAcceptSummary, a.CustomerTotalPrice AS CustomerTotalPrice,
       a.CustomerFreePrice AS CustomerFreePrice, a.CustomerAcceptPrice AS CustomerAcceptPrice,
       a.CustomerAcceptOkPrice AS CustomerAcceptOkPrice, a.CustomerAcceptNoPrice AS CustomerAcceptNoPrice,
       a.CustomerEndDate AS CustomerEndDate,
       COALESCE(s.SalesInvoiceNo, b.SalesBackoutInvoiceNo, r.ARInvoiceNo, '') AS SalesInvoiceNo,
       c.CustomerName AS CustomerName, c.CustomerAddress AS CustomerAddress
FROM CustomerAcceptTable a
LEFT JOIN CustomerTable c ON c.CustomerNo = a.CustomerNo
LEFT JOIN SalesMasterTable s ON s.SalesNo = a.CustomerAcceptNo
LEFT JOIN SalesBackoutMasterTable b ON b.SalesBackoutNo = a.CustomerAcceptNo
LEFT JOIN ARMasterTable r ON r.ARNo = a.CustomerAcceptNo;

CREATE VIEW AcceptCXView AS
SELECT m.AcceptNo AS AcceptNo, m.AcceptCustomerNo AS AcceptCustomerNo, m.AcceptDate AS AcceptDate,
       m.AcceptNote AS AcceptNote, m.AcceptPrice AS AcceptPrice,
       COALESCE((SELECT SUM(x.CXPrice) FROM AcceptCXTable x WHERE x.YFNo = m.AcceptNo), 0) AS YesAcceptPrice,
       m.AcceptPrice - COALESCE((SELECT SUM(x.CXPrice) FROM AcceptCXTable x WHERE x.YFNo = m.AcceptNo), 0) AS NoAcceptPrice,
       c.CustomerName AS CustomerName, m.AcceptPerson AS AcceptPerson, u.UserName AS UserName,
       m.AcceptDept AS AcceptDept, m.AcceptOtherNo AS AcceptOtherNo, m.AcceptWorkUser AS AcceptWorkUser,
       m.AcceptInvoiceNo AS AcceptInvoiceNo, m.AcceptPaymentName AS AcceptPaymentName
FROM AcceptMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.AcceptCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.AcceptPerson
WHERE m.AcceptType = '预收款';

CREATE VIEW RAccept AS
SELECT m.*, d.AppNo AS AppNo, d.AppDate AS AppDate, d.AcceptSummary AS AcceptSummary,
       d.AcceptAllPrice AS AcceptAllPrice, d.AcceptFreePrice AS AcceptFreePrice, d.AcceptPrice AS AcceptAppPrice,
       d.AcceptOKPrice AS AcceptOKPrice, d.AcceptNoPrice AS AcceptNoPrice, d.AcceptDetailPrice AS AcceptDetailPrice,
       d.AcceptNote AS AcceptDetailNote
FROM AcceptView m LEFT JOIN AcceptDetailTable d ON d.AcceptNo = m.AcceptNo;

CREATE VIEW CustomerPaymentAcceptView AS
SELECT c.CustomerNo AS CustomerNo, c.CustomerName AS CustomerName, c.CustomerType AS CustomerType,
       c.CustomerTypeNo AS CustomerTypeNo,
       COALESCE((SELECT SUM(p.CustomerPaymentPrice) FROM CustomerPaymentTable p
                 WHERE p.CustomerNo = c.CustomerNo AND p.CustomerPaymentNo = '00000000000'), 0) AS CustomerPaymentPrice,
       COALESCE((SELECT SUM(a.CustomerAcceptPrice) FROM CustomerAcceptTable a
                 WHERE a.CustomerNo = c.CustomerNo AND a.CustomerAcceptNo = '00000000000'), 0) AS CustomerAcceptPrice
FROM CustomerTable c;

-- Cash, expenses and employee loans

-- @sqlite
CREATE VIEW OtherPaymentMasterView AS
SELECT m.*, u.UserName AS UserName, ut.UserTypeName AS UserTypeName, c.CustomerName AS CustomerName,
       wu.UserName AS OtherPaymentWorkPersonName,
       COALESCE((SELECT group_concat(d.OtherPaymentInvoiceNo, ',') FROM OtherPaymentDetailTable d
                 WHERE d.OtherPaymentNo = m.OtherPaymentNo AND COALESCE(d.OtherPaymentInvoiceNo, '') <> ''), '')
         AS OtherPaymentInvoiceNo
FROM OtherPaymentTable m
LEFT JOIN UserTable u ON u.UserNo = m.OtherPaymentPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OtherPaymentDept
LEFT JOIN CustomerTable c ON c.CustomerNo = m.OtherPaymentCustomerNo
LEFT JOIN UserTable wu ON wu.UserNo = m.OtherPaymentWorkPerson;

-- @pg
CREATE VIEW OtherPaymentMasterView AS
SELECT m.*, u.UserName AS UserName, ut.UserTypeName AS UserTypeName, c.CustomerName AS CustomerName,
       wu.UserName AS OtherPaymentWorkPersonName,
       COALESCE((SELECT string_agg(CAST(d.OtherPaymentInvoiceNo AS text), ',') FROM OtherPaymentDetailTable d
                 WHERE d.OtherPaymentNo = m.OtherPaymentNo AND COALESCE(d.OtherPaymentInvoiceNo, '') <> ''), '')
         AS OtherPaymentInvoiceNo
FROM OtherPaymentTable m
LEFT JOIN UserTable u ON u.UserNo = m.OtherPaymentPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OtherPaymentDept
LEFT JOIN CustomerTable c ON c.CustomerNo = m.OtherPaymentCustomerNo
LEFT JOIN UserTable wu ON wu.UserNo = m.OtherPaymentWorkPerson;

CREATE VIEW OtherPaymentView AS
SELECT d.OtherPaymentNo AS OtherPaymentNo, d.Itm AS Itm, m.OtherPaymentDate AS OtherPaymentDate,
       m.OtherPaymentPerson AS OtherPaymentPerson, u.UserName AS UserName, d.MoneyType AS MoneyType,
       d.OtherPaymentPrice AS OtherPaymentPrice, m.OtherPaymentDept AS OtherPaymentDept,
       ut.UserTypeName AS UserTypeName, m.OtherPaymentCustomerNo AS OtherPaymentCustomerNo,
       c.CustomerName AS CustomerName, m.OtherPaymentOtherNo AS OtherPaymentOtherNo,
       m.OtherPaymentSummary AS OtherPaymentSummary, m.OtherPaymentWorkPerson AS OtherPaymentWorkPerson,
       m.OtherPaymentAccount AS OtherPaymentAccount, m.OtherPaymentType AS OtherPaymentType,
       d.OtherPaymentInvoiceType AS OtherPaymentInvoiceType, d.OtherPaymentInvoiceNo AS OtherPaymentInvoiceNo,
       d.OtherPaymentDetailNote AS OtherPaymentDetailNote
FROM OtherPaymentDetailTable d
JOIN OtherPaymentTable m ON m.OtherPaymentNo = d.OtherPaymentNo
LEFT JOIN UserTable u ON u.UserNo = m.OtherPaymentPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OtherPaymentDept
LEFT JOIN CustomerTable c ON c.CustomerNo = m.OtherPaymentCustomerNo;

CREATE VIEW ROtherPayment AS
SELECT m.*, d.Itm AS Itm, d.MoneyType AS MoneyType, d.OtherPaymentPrice AS OtherPaymentPrice,
       d.OtherPaymentInvoiceType AS OtherPaymentInvoiceType, d.OtherPaymentInvoiceNo AS OtherPaymentDetailInvoiceNo,
       d.OtherPaymentDetailNote AS OtherPaymentDetailNote
FROM OtherPaymentMasterView m JOIN OtherPaymentDetailTable d ON d.OtherPaymentNo = m.OtherPaymentNo;

-- @sqlite
CREATE VIEW OtherAcceptMasterView AS
SELECT m.*, u.UserName AS UserName, ut.UserTypeName AS UserTypeName, c.CustomerName AS CustomerName,
       wu.UserName AS OtherAcceptWorkPersonName,
       COALESCE((SELECT group_concat(d.OtherAcceptInvoiceNo, ',') FROM OtherAcceptDetailTable d
                 WHERE d.OtherAcceptNo = m.OtherAcceptNo AND COALESCE(d.OtherAcceptInvoiceNo, '') <> ''), '')
         AS OtherAcceptInvoiceNo
FROM OtherAcceptTable m
LEFT JOIN UserTable u ON u.UserNo = m.OtherAcceptPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OtherAcceptDept
LEFT JOIN CustomerTable c ON c.CustomerNo = m.OtherAcceptCustomerNo
LEFT JOIN UserTable wu ON wu.UserNo = m.OtherAcceptWorkPerson;

-- @pg
CREATE VIEW OtherAcceptMasterView AS
SELECT m.*, u.UserName AS UserName, ut.UserTypeName AS UserTypeName, c.CustomerName AS CustomerName,
       wu.UserName AS OtherAcceptWorkPersonName,
       COALESCE((SELECT string_agg(CAST(d.OtherAcceptInvoiceNo AS text), ',') FROM OtherAcceptDetailTable d
                 WHERE d.OtherAcceptNo = m.OtherAcceptNo AND COALESCE(d.OtherAcceptInvoiceNo, '') <> ''), '')
         AS OtherAcceptInvoiceNo
FROM OtherAcceptTable m
LEFT JOIN UserTable u ON u.UserNo = m.OtherAcceptPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OtherAcceptDept
LEFT JOIN CustomerTable c ON c.CustomerNo = m.OtherAcceptCustomerNo
LEFT JOIN UserTable wu ON wu.UserNo = m.OtherAcceptWorkPerson;

CREATE VIEW OtherAcceptView AS
SELECT d.OtherAcceptNo AS OtherAcceptNo, d.Itm AS Itm, m.OtherAcceptDate AS OtherAcceptDate,
       d.OtherAcceptMoneyType AS OtherAcceptMoneyType, d.OtherAcceptPrice AS OtherAcceptPrice,
       m.OtherAcceptPerson AS OtherAcceptPerson, u.UserName AS UserName, m.OtherAcceptDept AS OtherAcceptDept,
       ut.UserTypeName AS UserTypeName, m.OtherAcceptCustomerNo AS OtherAcceptCustomerNo,
       c.CustomerName AS CustomerName, m.OtherAcceptOtherNo AS OtherAcceptOtherNo,
       m.OtherAcceptSummary AS OtherAcceptSummary, m.OtherAcceptWorkPerson AS OtherAcceptWorkPerson,
       m.OtherAcceptAccount AS OtherAcceptAccount, m.OtherAcceptType AS OtherAcceptType,
       d.OtherAcceptInvoiceType AS OtherAcceptInvoiceType, d.OtherAcceptInvoiceNo AS OtherAcceptInvoiceNo,
       d.OtherAcceptDetailNote AS OtherAcceptDetailNote
FROM OtherAcceptDetailTable d
JOIN OtherAcceptTable m ON m.OtherAcceptNo = d.OtherAcceptNo
LEFT JOIN UserTable u ON u.UserNo = m.OtherAcceptPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.OtherAcceptDept
LEFT JOIN CustomerTable c ON c.CustomerNo = m.OtherAcceptCustomerNo;

CREATE VIEW ROtherAccept AS
SELECT m.*, d.Itm AS Itm, d.OtherAcceptMoneyType AS OtherAcceptMoneyType, d.OtherAcceptPrice AS OtherAcceptPrice,
       d.OtherAcceptInvoiceType AS OtherAcceptInvoiceType, d.OtherAcceptInvoiceNo AS OtherAcceptDetailInvoiceNo,
       d.OtherAcceptDetailNote AS OtherAcceptDetailNote
FROM OtherAcceptMasterView m JOIN OtherAcceptDetailTable d ON d.OtherAcceptNo = m.OtherAcceptNo;

CREATE VIEW AccountMoveView AS
SELECT m.*, u.UserName AS UserName, ut.UserTypeName AS UserTypeName, wu.UserName AS AccountMoveWorkPersonName
FROM AccountMoveTable m
LEFT JOIN UserTable u ON u.UserNo = m.AccountMovePerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.AccountMoveDept
LEFT JOIN UserTable wu ON wu.UserNo = m.AccountMoveWorkPerson;

CREATE VIEW RAccountMove AS
SELECT * FROM AccountMoveView;

CREATE VIEW JZView AS
SELECT m.*, u.UserName AS JZPersonName, ut.UserTypeName AS JZDeptName, wu.UserName AS JZWorkPersonName
FROM JZTable m
LEFT JOIN UserTable u ON u.UserNo = m.JZPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.JZDept
LEFT JOIN UserTable wu ON wu.UserNo = m.JZWorkPerson;

CREATE VIEW RJZ AS
SELECT * FROM JZView;

CREATE VIEW HKMasterView AS
SELECT m.*, u.UserName AS HKPersonName, ut.UserTypeName AS HKDeptName, wu.UserName AS HKWorkPersonName
FROM HKMasterTable m
LEFT JOIN UserTable u ON u.UserNo = m.HKPerson
LEFT JOIN UserTypeTable ut ON ut.UserTypeNo = m.HKDept
LEFT JOIN UserTable wu ON wu.UserNo = m.HKWorkPerson;

CREATE VIEW HKSetView AS
SELECT s.UserNo AS UserNo, s.HKState AS HKState, s.HKAccountName AS HKAccountName,
       s.DefaultRowCount1 AS DefaultRowCount1, s.DefaultRowCount2 AS DefaultRowCount2, s.AutoPrint AS AutoPrint
FROM HKSetTable s;

CREATE VIEW HKDetailView1 AS
SELECT d.HKNo AS HKNo, d.Itm AS Itm, m.HKDate AS HKDate, m.HKAccountName AS HKAccountName, m.HKState AS HKState,
       m.HKPerson AS HKPerson, u.UserName AS HKPersonName, m.HKDept AS HKDept, m.HKOtherNo AS HKOtherNo,
       m.HKSummary AS HKSummary, m.HKWorkPerson AS HKWorkPerson, j.JZDate AS JZDate, d.JKNo AS JKNo,
       j.JZPrice AS JZPrice, j.JZOkPrice AS JZOkPrice, d.HKDetailPrice AS HKDetailPrice
FROM HKDetailTable1 d
JOIN HKMasterTable m ON m.HKNo = d.HKNo
LEFT JOIN JZTable j ON j.JZNo = d.JKNo
LEFT JOIN UserTable u ON u.UserNo = m.HKPerson;

CREATE VIEW HKDetailView2 AS
SELECT d.HKNo AS HKNo, d.Itm AS Itm, m.HKDate AS HKDate, m.HKAccountName AS HKAccountName, m.HKState AS HKState,
       m.HKPerson AS HKPerson, u.UserName AS HKPersonName, m.HKDept AS HKDept, m.HKOtherNo AS HKOtherNo,
       m.HKSummary AS HKSummary, m.HKWorkPerson AS HKWorkPerson, d.MoneyType AS MoneyType,
       d.HKDetailPrice1 AS HKDetailPrice1, d.HKInvoiceType AS HKInvoiceType, d.HKInvoiceNo AS HKInvoiceNo,
       d.HKDetailNote AS HKDetailNote
FROM HKDetailTable2 d
JOIN HKMasterTable m ON m.HKNo = d.HKNo
LEFT JOIN UserTable u ON u.UserNo = m.HKPerson;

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

-- Open items aged by their settlement date (days overdue, by bands).
-- @sqlite
CREATE VIEW FindCustomerPaymentDayView AS
SELECT SUBSTR(p.CustomerPaymentDate, 1, 4) AS CustomerPaymentYear, p.CustomerPaymentNo AS CustomerPaymentNo,
       p.CustomerPaymentDate AS CustomerPaymentDate, p.CustomerEndDate AS CustomerEndDate,
       p.CustomerNo AS VardonNo, c.CustomerName AS VardonName, p.CustomerPaymentSummary AS CustomerPaymentSummary,
       p.CustomerPaymentPrice AS CustomerPaymentPrice, p.CustomerPaymentOkPrice AS CustomerPaymentOkPrice,
       p.CustomerPaymentNoPrice AS CustomerPaymentNoPrice,
       CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) AS OverDays,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) <= 0 THEN p.CustomerPaymentNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) BETWEEN 1 AND 30 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) BETWEEN 31 AND 60 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) BETWEEN 61 AND 90 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate)) AS INTEGER) > 90 THEN p.CustomerPaymentNoPrice ELSE 0 END AS OverMorePrice
FROM CustomerPaymentTable p LEFT JOIN CustomerTable c ON c.CustomerNo = p.CustomerNo
WHERE p.CustomerPaymentNoPrice <> 0;

-- @pg
CREATE VIEW FindCustomerPaymentDayView AS
SELECT SUBSTR(p.CustomerPaymentDate, 1, 4) AS CustomerPaymentYear, p.CustomerPaymentNo AS CustomerPaymentNo,
       p.CustomerPaymentDate AS CustomerPaymentDate, p.CustomerEndDate AS CustomerEndDate,
       p.CustomerNo AS VardonNo, c.CustomerName AS VardonName, p.CustomerPaymentSummary AS CustomerPaymentSummary,
       p.CustomerPaymentPrice AS CustomerPaymentPrice, p.CustomerPaymentOkPrice AS CustomerPaymentOkPrice,
       p.CustomerPaymentNoPrice AS CustomerPaymentNoPrice,
       (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS text) AS date)) AS OverDays,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS text) AS date)) <= 0 THEN p.CustomerPaymentNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS text) AS date)) BETWEEN 1 AND 30 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS text) AS date)) BETWEEN 31 AND 60 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS text) AS date)) BETWEEN 61 AND 90 THEN p.CustomerPaymentNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(p.CustomerEndDate, ''), p.CustomerPaymentDate) AS text) AS date)) > 90 THEN p.CustomerPaymentNoPrice ELSE 0 END AS OverMorePrice
FROM CustomerPaymentTable p LEFT JOIN CustomerTable c ON c.CustomerNo = p.CustomerNo
WHERE p.CustomerPaymentNoPrice <> 0;

-- @sqlite
CREATE VIEW FindCustomerAcceptDayView AS
SELECT SUBSTR(a.CustomerAcceptDate, 1, 4) AS CustomerAcceptYear, a.CustomerAcceptNo AS CustomerAcceptNo,
       a.CustomerAcceptDate AS CustomerAcceptDate, a.CustomerEndDate AS CustomerEndDate,
       a.CustomerNo AS CustomerNo, c.CustomerName AS CustomerName, a.CustomerAcceptSummary AS CustomerAcceptSummary,
       a.CustomerAcceptPrice AS CustomerAcceptPrice, a.CustomerAcceptOkPrice AS CustomerAcceptOkPrice,
       a.CustomerAcceptNoPrice AS CustomerAcceptNoPrice,
       CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) AS OverDays,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) <= 0 THEN a.CustomerAcceptNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) BETWEEN 1 AND 30 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) BETWEEN 31 AND 60 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) BETWEEN 61 AND 90 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN CAST(julianday(date('now', 'localtime')) - julianday(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate)) AS INTEGER) > 90 THEN a.CustomerAcceptNoPrice ELSE 0 END AS OverMorePrice
FROM CustomerAcceptTable a LEFT JOIN CustomerTable c ON c.CustomerNo = a.CustomerNo
WHERE a.CustomerAcceptNoPrice <> 0;

-- @pg
CREATE VIEW FindCustomerAcceptDayView AS
SELECT SUBSTR(a.CustomerAcceptDate, 1, 4) AS CustomerAcceptYear, a.CustomerAcceptNo AS CustomerAcceptNo,
       a.CustomerAcceptDate AS CustomerAcceptDate, a.CustomerEndDate AS CustomerEndDate,
       a.CustomerNo AS CustomerNo, c.CustomerName AS CustomerName, a.CustomerAcceptSummary AS CustomerAcceptSummary,
       a.CustomerAcceptPrice AS CustomerAcceptPrice, a.CustomerAcceptOkPrice AS CustomerAcceptOkPrice,
       a.CustomerAcceptNoPrice AS CustomerAcceptNoPrice,
       (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS text) AS date)) AS OverDays,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS text) AS date)) <= 0 THEN a.CustomerAcceptNoPrice ELSE 0 END AS NoOverPrice,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS text) AS date)) BETWEEN 1 AND 30 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over30Price,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS text) AS date)) BETWEEN 31 AND 60 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over60Price,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS text) AS date)) BETWEEN 61 AND 90 THEN a.CustomerAcceptNoPrice ELSE 0 END AS Over90Price,
       CASE WHEN (CURRENT_DATE - CAST(CAST(COALESCE(NULLIF(a.CustomerEndDate, ''), a.CustomerAcceptDate) AS text) AS date)) > 90 THEN a.CustomerAcceptNoPrice ELSE 0 END AS OverMorePrice
FROM CustomerAcceptTable a LEFT JOIN CustomerTable c ON c.CustomerNo = a.CustomerNo
WHERE a.CustomerAcceptNoPrice <> 0;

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
       v.QuotationPerson AS QuotationPerson, v.UserName AS UserName, v.ItemNo AS ItemNo, v.ItemName AS ItemName,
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
       v.UserName AS UserName, v.SalesWarehouseNo AS SalesWarehouseNo, v.ItemNo AS ItemNo, v.ItemName AS ItemName,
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
-- 5 monthly average, 6 fixed cost.
CREATE VIEW FindStocksView1 AS
SELECT s.WarehouseNo AS WarehouseNo, w.WarehouseName AS WarehouseName, s.ItemNo AS ItemNo, i.ItemName AS ItemName, i.ItemSpec AS ItemSpec, i.ItemColor AS ItemColor, i.ItemLogo AS ItemLogo,
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2, i.ItemTypeNo AS ItemTypeNo,
       i.ItemUnit AS ItemUnit, s.StocksQuantity AS StocksQuantity, COALESCE((SELECT l.ItemMoveStocksUnitPrice FROM ItemMoveTable l WHERE l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo ORDER BY l.ItemMoveDate DESC, l.ItemMoveWorkDate DESC, l.MoveType DESC, l.RelationNo DESC, l.MoveCase DESC LIMIT 1), 0) AS ItemUnitPrice,
       s.StocksQuantity * COALESCE((SELECT l.ItemMoveStocksUnitPrice FROM ItemMoveTable l WHERE l.WarehouseNo = s.WarehouseNo AND l.ItemNo = s.ItemNo ORDER BY l.ItemMoveDate DESC, l.ItemMoveWorkDate DESC, l.MoveType DESC, l.RelationNo DESC, l.MoveCase DESC LIMIT 1), 0) AS ItemPrice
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

-- Stock age: days since the last incoming movement of the item in the warehouse.
-- @sqlite
CREATE VIEW FindStockDayView AS
SELECT x.*, CAST(julianday(date('now', 'localtime')) - julianday(x.ItemLastInDate) AS INTEGER) AS ItemInMaxDay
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
SELECT x.*, (CURRENT_DATE - CAST(CAST(x.ItemLastInDate AS text) AS date)) AS ItemInMaxDay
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

-- Indexes for the daily paths: document dates and partners, the items
-- of document lines, source links, the ledger and the open items.

CREATE INDEX SpeakforMasterTable_Date ON SpeakforMasterTable (SpeakforDate);
CREATE INDEX SpeakforMasterTable_Partner ON SpeakforMasterTable (SpeakforCustomerNo, SpeakforDate);
CREATE INDEX StockinMasterTable_Date ON StockinMasterTable (StockinDate);
CREATE INDEX StockinMasterTable_Partner ON StockinMasterTable (StockinCustomerNo, StockinDate);
CREATE INDEX BackoutMasterTable_Date ON BackoutMasterTable (BackoutDate);
CREATE INDEX BackoutMasterTable_Partner ON BackoutMasterTable (BackoutCustomerNo, BackoutDate);
CREATE INDEX QuotationMasterTable_Date ON QuotationMasterTable (QuotationDate);
CREATE INDEX QuotationMasterTable_Partner ON QuotationMasterTable (QuotationCustomerNo, QuotationDate);
CREATE INDEX SalesSpeakforMasterTable_Date ON SalesSpeakforMasterTable (SalesSpeakforDate);
CREATE INDEX SalesSpeakforMasterTable_Partner ON SalesSpeakforMasterTable (SalesSpeakforCustomerNo, SalesSpeakforDate);
CREATE INDEX SalesMasterTable_Date ON SalesMasterTable (SalesDate);
CREATE INDEX SalesMasterTable_Partner ON SalesMasterTable (SalesCustomerNo, SalesDate);
CREATE INDEX SalesBackoutMasterTable_Date ON SalesBackoutMasterTable (SalesBackoutDate);
CREATE INDEX SalesBackoutMasterTable_Partner ON SalesBackoutMasterTable (SalesBackoutCustomerNo, SalesBackoutDate);
CREATE INDEX InStocksMasterTable_Date ON InStocksMasterTable (InStocksDate);
CREATE INDEX OutStocksMasterTable_Date ON OutStocksMasterTable (OutStocksDate);
CREATE INDEX MoveMasterTable_Date ON MoveMasterTable (MoveDate);
CREATE INDEX CheckStocksMasterTable_Date ON CheckStocksMasterTable (CheckStocksDate);
CREATE INDEX InOutStocksMasterTable_Date ON InOutStocksMasterTable (InOutStocksDate);
CREATE INDEX CostMasterTable_Date ON CostMasterTable (CostDate);
CREATE INDEX DueMasterTable_Date ON DueMasterTable (DueDate);
CREATE INDEX DueMasterTable_Partner ON DueMasterTable (DueCustomerNo, DueDate);
CREATE INDEX AcceptMasterTable_Date ON AcceptMasterTable (AcceptDate);
CREATE INDEX AcceptMasterTable_Partner ON AcceptMasterTable (AcceptCustomerNo, AcceptDate);
CREATE INDEX APMasterTable_Date ON APMasterTable (APDate);
CREATE INDEX APMasterTable_Partner ON APMasterTable (APCustomerNo, APDate);
CREATE INDEX ARMasterTable_Date ON ARMasterTable (ARDate);
CREATE INDEX ARMasterTable_Partner ON ARMasterTable (ARCustomerNo, ARDate);
CREATE INDEX OtherPaymentTable_Date ON OtherPaymentTable (OtherPaymentDate);
CREATE INDEX OtherAcceptTable_Date ON OtherAcceptTable (OtherAcceptDate);
CREATE INDEX AccountMoveTable_Date ON AccountMoveTable (AccountMoveDate);
CREATE INDEX JZTable_Date ON JZTable (JZDate);
CREATE INDEX JZTable_JZPerson_JZDate ON JZTable (JZPerson, JZDate);
CREATE INDEX HKMasterTable_Date ON HKMasterTable (HKDate);
CREATE INDEX HKMasterTable_HKPerson_HKDate ON HKMasterTable (HKPerson, HKDate);
CREATE INDEX SpeakforDetailTable_ItemNo ON SpeakforDetailTable (ItemNo);
CREATE INDEX StockinDetailTable_ItemNo ON StockinDetailTable (ItemNo);
CREATE INDEX BackoutDetailTable_ItemNo ON BackoutDetailTable (ItemNo);
CREATE INDEX QuotationDetailTable_ItemNo ON QuotationDetailTable (ItemNo);
CREATE INDEX SalesSpeakforDetailTable_ItemNo ON SalesSpeakforDetailTable (ItemNo);
CREATE INDEX SalesDetailTable_ItemNo ON SalesDetailTable (ItemNo);
CREATE INDEX SalesBackoutDetailTable_ItemNo ON SalesBackoutDetailTable (ItemNo);
CREATE INDEX InStocksDetailTable_ItemNo ON InStocksDetailTable (ItemNo);
CREATE INDEX OutStocksDetailTable_ItemNo ON OutStocksDetailTable (ItemNo);
CREATE INDEX MoveDetailTable_ItemNo ON MoveDetailTable (ItemNo);
CREATE INDEX CheckStocksDetailTable_ItemNo ON CheckStocksDetailTable (ItemNo);
CREATE INDEX InOutStocksInTable_ItemNo ON InOutStocksInTable (ItemNo);
CREATE INDEX InOutStocksOutTable_ItemNo ON InOutStocksOutTable (ItemNo);
CREATE INDEX CostDetailTable_ItemNo ON CostDetailTable (ItemNo);
CREATE INDEX APDetailTable_ItemNo ON APDetailTable (ItemNo);
CREATE INDEX ARDetailTable_ItemNo ON ARDetailTable (ItemNo);
CREATE INDEX ItemInOutDetailTable_ItemNo ON ItemInOutDetailTable (ItemNo);
CREATE INDEX StockinDetailTable_SpeakforNo ON StockinDetailTable (SpeakforNo);
CREATE INDEX BackoutDetailTable_StockinNo ON BackoutDetailTable (StockinNo);
CREATE INDEX SalesDetailTable_SalesSpeakforNo ON SalesDetailTable (SalesSpeakforNo);
CREATE INDEX SalesBackoutDetailTable_SalesNo ON SalesBackoutDetailTable (SalesNo);
CREATE INDEX APDetailTable_StockinNo ON APDetailTable (StockinNo);
CREATE INDEX ARDetailTable_SalesNo ON ARDetailTable (SalesNo);
CREATE INDEX DueMasterTable_DueOtherNo ON DueMasterTable (DueOtherNo);
CREATE INDEX AcceptMasterTable_AcceptOtherNo ON AcceptMasterTable (AcceptOtherNo);
CREATE INDEX HKDetailTable1_JKNo ON HKDetailTable1 (JKNo);
CREATE INDEX InOutStocksMasterTable_InOutStocksOtherNo ON InOutStocksMasterTable (InOutStocksOtherNo);
CREATE INDEX ItemMoveTable_Item ON ItemMoveTable (ItemNo, WarehouseNo, ItemMoveDate, ItemMoveWorkDate);
CREATE INDEX ItemMoveTable_Date ON ItemMoveTable (ItemMoveWorkDate);
CREATE INDEX StocksTable_ItemNo ON StocksTable (ItemNo);
CREATE INDEX DueDetailTable_DueNo_AppNo ON DueDetailTable (DueNo, AppNo);
CREATE INDEX DueDetailTable_AppNo ON DueDetailTable (AppNo);
CREATE INDEX AcceptDetailTable_AcceptNo_AppNo ON AcceptDetailTable (AcceptNo, AppNo);
CREATE INDEX AcceptDetailTable_AppNo ON AcceptDetailTable (AppNo);
CREATE INDEX CXTable_FKNo ON CXTable (FKNo);
CREATE INDEX CXTable_YFNo ON CXTable (YFNo);
CREATE INDEX AcceptCXTable_FKNo ON AcceptCXTable (FKNo);
CREATE INDEX AcceptCXTable_YFNo ON AcceptCXTable (YFNo);
CREATE INDEX MoneyMoveTable_AccountName_MoneyMoveDate ON MoneyMoveTable (AccountName, MoneyMoveDate);
CREATE INDEX MoneyMoveTable_Date ON MoneyMoveTable (MoneyMoveDate);
CREATE INDEX DueAboutTable_CustomerNo_AppNo ON DueAboutTable (CustomerNo, AppNo);
CREATE INDEX AcceptAboutTable_CustomerNo_AppNo ON AcceptAboutTable (CustomerNo, AppNo);
