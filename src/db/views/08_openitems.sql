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
       ROUND(COALESCE((SELECT $MSUM(x.CXPrice) FROM CXTable x WHERE x.YFNo = m.DueNo), 0), 4) AS YesDuePrice,
       ROUND(m.DuePrice - COALESCE((SELECT $MSUM(x.CXPrice) FROM CXTable x WHERE x.YFNo = m.DueNo), 0), 4) AS NoDuePrice,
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

-- The print of a payment: as RAccept below, lines of 0 left out.
CREATE VIEW RDue AS
SELECT m.*, d.AppNo AS AppNo, d.AppDate AS AppDate, d.DueSummary AS DueSummary, d.DueAllPrice AS DueAllPrice,
       d.DueFreePrice AS DueFreePrice, d.DuePrice AS DueAppPrice, d.DueOkPrice AS DueOkPrice,
       d.DueNoPrice AS DueNoPrice, d.DueDetailPrice AS DueDetailPrice, d.DueNote AS DueDetailNote,
       pc.CustomerContact AS PartnerContact, pc.CustomerPhone1 AS PartnerPhone, wu.UserName AS WorkUserName
FROM DueView m LEFT JOIN DueDetailTable d ON d.DueNo = m.DueNo AND d.DueDetailPrice <> 0
LEFT JOIN CustomerTable pc ON pc.CustomerNo = m.DueCustomerNo
LEFT JOIN UserTable wu ON wu.UserNo = m.DueWorkUserNo;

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
SELECT r.*, cu.UserName AS CheckUserName
FROM (SELECT * FROM APMasterView JOIN APDetailView USING (APNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.APCheckUser;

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
SELECT r.*, cu.UserName AS CheckUserName
FROM (SELECT * FROM ARMasterView JOIN ARDetailView USING (ARNo)) r
LEFT JOIN UserTable cu ON cu.UserNo = r.ARCheckUser;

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
       ROUND(COALESCE((SELECT $MSUM(x.CXPrice) FROM AcceptCXTable x WHERE x.YFNo = m.AcceptNo), 0), 4) AS YesAcceptPrice,
       ROUND(m.AcceptPrice - COALESCE((SELECT $MSUM(x.CXPrice) FROM AcceptCXTable x WHERE x.YFNo = m.AcceptNo), 0), 4) AS NoAcceptPrice,
       c.CustomerName AS CustomerName, m.AcceptPerson AS AcceptPerson, u.UserName AS UserName,
       m.AcceptDept AS AcceptDept, m.AcceptOtherNo AS AcceptOtherNo, m.AcceptWorkUser AS AcceptWorkUser,
       m.AcceptInvoiceNo AS AcceptInvoiceNo, m.AcceptPaymentName AS AcceptPaymentName
FROM AcceptMasterTable m
LEFT JOIN CustomerTable c ON c.CustomerNo = m.AcceptCustomerNo
LEFT JOIN UserTable u ON u.UserNo = m.AcceptPerson
WHERE m.AcceptType = '预收款';

-- The print of a receipt (payment) of money: the lines that settle an
-- amount; a line of 0 settles nothing and is not printed.
CREATE VIEW RAccept AS
SELECT m.*, d.AppNo AS AppNo, d.AppDate AS AppDate, d.AcceptSummary AS AcceptSummary,
       d.AcceptAllPrice AS AcceptAllPrice, d.AcceptFreePrice AS AcceptFreePrice, d.AcceptPrice AS AcceptAppPrice,
       d.AcceptOKPrice AS AcceptOKPrice, d.AcceptNoPrice AS AcceptNoPrice, d.AcceptDetailPrice AS AcceptDetailPrice,
       d.AcceptNote AS AcceptDetailNote, pc.CustomerContact AS PartnerContact, pc.CustomerPhone1 AS PartnerPhone,
       wu.UserName AS WorkUserName
FROM AcceptView m LEFT JOIN AcceptDetailTable d ON d.AcceptNo = m.AcceptNo AND d.AcceptDetailPrice <> 0
LEFT JOIN CustomerTable pc ON pc.CustomerNo = m.AcceptCustomerNo
LEFT JOIN UserTable wu ON wu.UserNo = m.AcceptWorkUser;

CREATE VIEW CustomerPaymentAcceptView AS
SELECT c.CustomerNo AS CustomerNo, c.CustomerName AS CustomerName, c.CustomerType AS CustomerType,
       c.CustomerTypeNo AS CustomerTypeNo,
       COALESCE((SELECT $MSUM(p.CustomerPaymentPrice) FROM CustomerPaymentTable p
                 WHERE p.CustomerNo = c.CustomerNo AND p.CustomerPaymentNo = '00000000000'), 0) AS CustomerPaymentPrice,
       COALESCE((SELECT $MSUM(a.CustomerAcceptPrice) FROM CustomerAcceptTable a
                 WHERE a.CustomerNo = c.CustomerNo AND a.CustomerAcceptNo = '00000000000'), 0) AS CustomerAcceptPrice
FROM CustomerTable c;
