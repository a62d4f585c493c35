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

-- The partner's address, contact, phone and fax as printed: the document's
-- own, else the partner's.
CREATE VIEW RQuotation AS
SELECT r.*, COALESCE(NULLIF(TRIM(r.QuotationAddress), ''), pc.CustomerAddress) AS PartnerAddress,
       COALESCE(NULLIF(TRIM(r.QuotationContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(r.QuotationPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(r.QuotationFax), ''), pc.CustomerFax) AS PartnerFax
FROM (SELECT * FROM QuotationMasterView JOIN QuotationDetailView USING (QuotationNo)) r
LEFT JOIN CustomerTable pc ON pc.CustomerNo = r.QuotationCustomerNo;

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
       i.ItemMaterial AS ItemMaterial, i.ItemDefine1 AS ItemDefine1, i.ItemDefine2 AS ItemDefine2,
       COALESCE(NULLIF(TRIM(m.SalesSpeakforContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(m.SalesSpeakforPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(m.SalesSpeakforFax), ''), pc.CustomerFax) AS PartnerFax
FROM SalesSpeakforMasterView m
JOIN SalesSpeakforDetailTable d ON d.SalesSpeakforNo = m.SalesSpeakforNo
LEFT JOIN ItemTable i ON i.ItemNo = d.ItemNo
LEFT JOIN CustomerTable pc ON pc.CustomerNo = m.SalesSpeakforCustomerNo;
