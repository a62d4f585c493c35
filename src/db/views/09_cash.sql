-- Cash, expenses and employee loans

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
       d.OtherPaymentDetailNote AS OtherPaymentDetailNote, pc.CustomerContact AS PartnerContact,
       pc.CustomerPhone1 AS PartnerPhone
FROM OtherPaymentMasterView m JOIN OtherPaymentDetailTable d ON d.OtherPaymentNo = m.OtherPaymentNo
LEFT JOIN CustomerTable pc ON pc.CustomerNo = m.OtherPaymentCustomerNo;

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
       d.OtherAcceptDetailNote AS OtherAcceptDetailNote, pc.CustomerContact AS PartnerContact,
       pc.CustomerPhone1 AS PartnerPhone
FROM OtherAcceptMasterView m JOIN OtherAcceptDetailTable d ON d.OtherAcceptNo = m.OtherAcceptNo
LEFT JOIN CustomerTable pc ON pc.CustomerNo = m.OtherAcceptCustomerNo;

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
