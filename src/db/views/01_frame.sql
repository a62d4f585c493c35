-- Frame and administration

CREATE VIEW SetUserView AS
SELECT s.SetUserNo AS SetUserNo, s.SetUserPassword AS SetUserPassword, u.UserName AS UserName,
       s.AddUserType AS AddUserType, s.EditUserType AS EditUserType, s.DeleteUserType AS DeleteUserType,
       s.AddCustomerType AS AddCustomerType, s.EditCustomerType AS EditCustomerType,
       s.DeleteCustomerType AS DeleteCustomerType, s.AddItemType AS AddItemType, s.EditItemType AS EditItemType,
       s.DeleteItemType AS DeleteItemType, s.SelfCheck AS SelfCheck, s.AddReport AS AddReport,
       s.DeleteReport AS DeleteReport, s.DesignReport AS DesignReport, s.ShowAppPrice AS ShowAppPrice,
       s.ShowInPrice AS ShowInPrice
FROM SetUserTable s JOIN UserTable u ON u.UserNo = s.SetUserNo;

CREATE VIEW BackupView AS
SELECT b.BackupDate AS BackupDate, b.BackupFileName AS BackupFileName, b.UserNo AS UserNo, u.UserName AS UserName
FROM BackupTable b LEFT JOIN UserTable u ON u.UserNo = b.UserNo;
