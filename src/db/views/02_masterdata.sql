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
