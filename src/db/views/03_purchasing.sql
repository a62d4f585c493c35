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

-- The partner's address, contact, phone and fax as printed: the document's
-- own, else the partner's.
CREATE VIEW RSpeakfor AS
SELECT r.*, COALESCE(NULLIF(TRIM(r.SpeakforAddress), ''), pc.CustomerAddress) AS PartnerAddress,
       COALESCE(NULLIF(TRIM(r.SpeakforContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(r.SpeakforPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(r.SpeakforFax), ''), pc.CustomerFax) AS PartnerFax
FROM (SELECT * FROM SpeakforMasterView JOIN SpeakforDetailView USING (SpeakforNo)) r
LEFT JOIN CustomerTable pc ON pc.CustomerNo = r.SpeakforCustomerNo;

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

-- The partner's address, contact, phone and fax as printed: the document's
-- own, else the partner's.
CREATE VIEW RStockin AS
SELECT r.*, cu.UserName AS CheckUserName,
       COALESCE(NULLIF(TRIM(r.StockinAddress), ''), pc.CustomerAddress) AS PartnerAddress,
       COALESCE(NULLIF(TRIM(r.StockinContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(r.StockinPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(r.StockinFax), ''), pc.CustomerFax) AS PartnerFax
FROM (SELECT * FROM StockinMasterView JOIN StockinDetailView USING (StockinNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.StockinCheckUser
LEFT JOIN CustomerTable pc ON pc.CustomerNo = r.StockinCustomerNo;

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

-- The partner's address, contact, phone and fax as printed: the document's
-- own, else the partner's.
CREATE VIEW RBackout AS
SELECT r.*, cu.UserName AS CheckUserName,
       COALESCE(NULLIF(TRIM(r.BackoutAddress), ''), pc.CustomerAddress) AS PartnerAddress,
       COALESCE(NULLIF(TRIM(r.BackoutContact), ''), pc.CustomerContact) AS PartnerContact,
       COALESCE(NULLIF(TRIM(r.BackoutPhone), ''), pc.CustomerPhone1) AS PartnerPhone,
       COALESCE(NULLIF(TRIM(r.BackoutFax), ''), pc.CustomerFax) AS PartnerFax
FROM (SELECT * FROM BackoutMasterView JOIN BackoutDetailView USING (BackoutNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.BackoutCheckUserNo
LEFT JOIN CustomerTable pc ON pc.CustomerNo = r.BackoutCustomerNo;
