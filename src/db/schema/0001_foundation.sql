-- Users, rights, company options, numbering, period lock, field captions
-- and the master tables the common helpers read.

CREATE TABLE UserTypeTable (
  UserTypeNo $TEXT NOT NULL PRIMARY KEY,
  UserTypeName $TEXT NOT NULL DEFAULT '',
  UserTypeParent $TEXT DEFAULT ''
);

CREATE TABLE UserTable (
  UserTypeNo $TEXT NOT NULL DEFAULT '',
  UserNo $TEXT NOT NULL PRIMARY KEY,
  UserName $TEXT NOT NULL DEFAULT '',
  UserSex $TEXT DEFAULT '',
  UserBirthDay $DATE,
  UserGrade $TEXT DEFAULT '',
  UserComeDate $DATE,
  UserPlace $TEXT DEFAULT '',
  UserAddress $TEXT DEFAULT '',
  UserRate $FLOAT,
  UserPostCode $TEXT DEFAULT '',
  UserPhone1 $TEXT DEFAULT '',
  UserPhone2 $TEXT DEFAULT '',
  UserMobile $TEXT DEFAULT '',
  UserMSN $TEXT DEFAULT '',
  UserMail $TEXT DEFAULT '',
  UserNote $TEXT DEFAULT '',
  UserDefine1 $TEXT DEFAULT '',
  UserDefine2 $TEXT DEFAULT '',
  UserDefine3 $TEXT DEFAULT '',
  UserWorkUser $TEXT DEFAULT '',
  UserWorkDate $DATE,
  EnabledFlag $TEXT DEFAULT '在职'
);

CREATE TABLE SetUserTable (
  SetUserNo $TEXT NOT NULL PRIMARY KEY,
  SetUserPassword $TEXT DEFAULT '',
  AddUserType $BIT DEFAULT 0,
  EditUserType $BIT DEFAULT 0,
  DeleteUserType $BIT DEFAULT 0,
  AddCustomerType $BIT DEFAULT 0,
  EditCustomerType $BIT DEFAULT 0,
  DeleteCustomerType $BIT DEFAULT 0,
  AddItemType $BIT DEFAULT 0,
  EditItemType $BIT DEFAULT 0,
  DeleteItemType $BIT DEFAULT 0,
  SelfCheck $BIT DEFAULT 0,
  AddReport $BIT DEFAULT 0,
  DeleteReport $BIT DEFAULT 0,
  DesignReport $BIT DEFAULT 0,
  ShowAppPrice $BIT DEFAULT 0,
  ShowInPrice $BIT DEFAULT 0
);

CREATE TABLE SetUserDetailTable (
  UserNo $TEXT NOT NULL,
  FormName $TEXT NOT NULL,
  AddFlag $BIT DEFAULT 0,
  EditFlag $BIT DEFAULT 0,
  DeleteFlag $BIT DEFAULT 0,
  SearchFlag $BIT DEFAULT 0,
  SetFlag $BIT DEFAULT 0,
  GridSetFlag $BIT DEFAULT 0,
  ExportFlag $BIT DEFAULT 0,
  PrintFlag $BIT DEFAULT 0,
  SelectFlag $BIT DEFAULT 0,
  CheckFlag $BIT DEFAULT 0,
  UnCheckFlag $BIT DEFAULT 0,
  PRIMARY KEY (UserNo, FormName)
);

CREATE VIEW SetUserView AS
SELECT s.SetUserNo AS SetUserNo, s.SetUserPassword AS SetUserPassword, u.UserName AS UserName,
       s.AddUserType AS AddUserType, s.EditUserType AS EditUserType, s.DeleteUserType AS DeleteUserType,
       s.AddCustomerType AS AddCustomerType, s.EditCustomerType AS EditCustomerType,
       s.DeleteCustomerType AS DeleteCustomerType, s.AddItemType AS AddItemType, s.EditItemType AS EditItemType,
       s.DeleteItemType AS DeleteItemType, s.SelfCheck AS SelfCheck, s.AddReport AS AddReport,
       s.DeleteReport AS DeleteReport, s.DesignReport AS DesignReport, s.ShowAppPrice AS ShowAppPrice,
       s.ShowInPrice AS ShowInPrice
FROM SetUserTable s JOIN UserTable u ON u.UserNo = s.SetUserNo;

CREATE TABLE CompanyTable (
  CompanyName $TEXT DEFAULT '',
  CompanyProduction $TEXT DEFAULT '',
  CompanyAddress $TEXT DEFAULT '',
  CompanyPostCode $TEXT DEFAULT '',
  CompanyPhone $TEXT DEFAULT '',
  CompanyFax $TEXT DEFAULT '',
  CompanyWeb $TEXT DEFAULT '',
  CompanyMail $TEXT DEFAULT '',
  CompanyMaster $TEXT DEFAULT '',
  CompanyNote $TEXT DEFAULT '',
  ZeroStock $BIT DEFAULT 0,
  StockinTax $BIT DEFAULT 0,
  StockinTaxRate $FLOAT DEFAULT 0,
  SalesStockinTax $BIT DEFAULT 0,
  SalesStockinTaxRate $FLOAT DEFAULT 0,
  StockinCustomerTax $BIT DEFAULT 0,
  SalesCustomerTax $BIT DEFAULT 0,
  AppType $INT DEFAULT 1,
  CostType $INT DEFAULT 1,
  KeepAPZhang $BIT DEFAULT 0,
  KeepARZhang $BIT DEFAULT 0,
  ItemSearch $BIT DEFAULT 0,
  ExistItem $BIT DEFAULT 0,
  DefinePrice $BIT DEFAULT 0,
  Quantity $INT DEFAULT 2,
  UnitPrice $INT DEFAULT 2,
  Price $INT DEFAULT 2,
  TotalPrice $INT DEFAULT 2,
  StockinUnitPrice $BIT DEFAULT 0,
  StockinUnitPrice1 $BIT DEFAULT 0,
  StockinUnitPrice2 $BIT DEFAULT 0,
  SalesUnitPrice $BIT DEFAULT 0,
  SalesUnitPrice1 $BIT DEFAULT 0,
  SalesUnitPrice2 $BIT DEFAULT 0,
  SalesUnitPrice12 $BIT DEFAULT 0,
  SalesUnitPrice13 $BIT DEFAULT 0,
  SalesUnitPrice14 $BIT DEFAULT 0,
  SalesUnitPrice15 $BIT DEFAULT 0,
  SalesUnitPrice16 $BIT DEFAULT 0,
  SalesUnitPrice3 $BIT DEFAULT 0,
  CustomerDiscount $BIT DEFAULT 0,
  CustomerPerson $BIT DEFAULT 0,
  MustSpeakfor $BIT DEFAULT 0,
  DontSpeakforQuantity $BIT DEFAULT 0,
  MustSalesSpeakfor $BIT DEFAULT 0,
  DontSalesSpeakforQuantity $BIT DEFAULT 0,
  SalesItemInOut $BIT DEFAULT 0
);

INSERT INTO CompanyTable (CompanyName, StockinTaxRate, SalesStockinTaxRate, AppType, CostType,
  Quantity, UnitPrice, Price, TotalPrice, StockinUnitPrice1, SalesUnitPrice1)
VALUES ('', 13, 13, 1, 1, 2, 2, 2, 2, 1, 1);

CREATE TABLE DBFieldTable (
  FieldNo $TEXT NOT NULL PRIMARY KEY,
  FieldChineseName $TEXT DEFAULT '',
  FieldType $TEXT DEFAULT 'string',
  FieldLength $INT DEFAULT 0
);

CREATE TABLE NumberTable (
  NumberFlag $TEXT NOT NULL,
  NumberTitle $TEXT DEFAULT '',
  NumberYear $TEXT NOT NULL,
  NumberMonth $TEXT NOT NULL,
  NumberDay $TEXT NOT NULL,
  NumberID $INT NOT NULL DEFAULT 0,
  PRIMARY KEY (NumberFlag, NumberYear, NumberMonth, NumberDay)
);

CREATE TABLE LockTable (
  LockYear $TEXT NOT NULL PRIMARY KEY,
  Month_1 $BIT DEFAULT 0,
  Month_2 $BIT DEFAULT 0,
  Month_3 $BIT DEFAULT 0,
  Month_4 $BIT DEFAULT 0,
  Month_5 $BIT DEFAULT 0,
  Month_6 $BIT DEFAULT 0,
  Month_7 $BIT DEFAULT 0,
  Month_8 $BIT DEFAULT 0,
  Month_9 $BIT DEFAULT 0,
  Month_10 $BIT DEFAULT 0,
  Month_11 $BIT DEFAULT 0,
  Month_12 $BIT DEFAULT 0
);

CREATE TABLE ItemTypeTable (
  ItemTypeNo $TEXT NOT NULL PRIMARY KEY,
  ItemTypeName $TEXT NOT NULL DEFAULT '',
  ItemTypeParent $TEXT DEFAULT ''
);

CREATE TABLE ItemTable (
  ItemTypeNo $TEXT DEFAULT '',
  ItemNo $TEXT NOT NULL PRIMARY KEY,
  ItemName $TEXT NOT NULL DEFAULT '',
  ItemQuick $TEXT DEFAULT '',
  ItemSpec $TEXT DEFAULT '',
  ItemColor $TEXT DEFAULT '',
  ItemLogo $TEXT DEFAULT '',
  ItemMaterial $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemUnit1 $TEXT DEFAULT '',
  ItemUnitRelation $FLOAT DEFAULT 1,
  ItemStockinUnit $TEXT DEFAULT '主单位',
  ItemSalesUnit $TEXT DEFAULT '主单位',
  ItemFrom $TEXT DEFAULT '',
  ItemPack $TEXT DEFAULT '',
  ItemArea $TEXT DEFAULT '',
  ItemState $TEXT DEFAULT '',
  ItemPrimaryCustomer $TEXT DEFAULT '',
  ItemInPrice $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  ItemOutPrice $FLOAT DEFAULT 0,
  ItemOutPrice2 $FLOAT DEFAULT 0,
  ItemOutPrice3 $FLOAT DEFAULT 0,
  ItemOutPrice4 $FLOAT DEFAULT 0,
  ItemOutPrice5 $FLOAT DEFAULT 0,
  ItemOutPrice6 $FLOAT DEFAULT 0,
  ItemMinStock $FLOAT DEFAULT 0,
  ItemMaxStock $FLOAT DEFAULT 0,
  ItemBarCode $TEXT DEFAULT '',
  ItemBarCode1 $TEXT DEFAULT '',
  ItemNote $TEXT DEFAULT '',
  ItemDefine1 $TEXT DEFAULT '',
  ItemDefine2 $TEXT DEFAULT '',
  ItemDefine3 $TEXT DEFAULT '',
  ItemDefine4 $TEXT DEFAULT '',
  ItemDefine5 $TEXT DEFAULT '',
  ItemDefine6 $TEXT DEFAULT '',
  ItemWorkUser $TEXT DEFAULT '',
  ItemWorkDate $DATE,
  EnabledFlag $TEXT DEFAULT '正常',
  ItemService $TEXT DEFAULT '否',
  ItemInOut $TEXT DEFAULT '否',
  ItemPicture $BLOB
);

CREATE TABLE CustomerTypeTable (
  CustomerTypeNo $TEXT NOT NULL PRIMARY KEY,
  CustomerTypeName $TEXT NOT NULL DEFAULT '',
  CustomerTypeParent $TEXT DEFAULT ''
);

CREATE TABLE CustomerTable (
  CustomerTypeNo $TEXT DEFAULT '',
  CustomerArea $TEXT DEFAULT '',
  CustomerNo $TEXT NOT NULL PRIMARY KEY,
  CustomerName $TEXT NOT NULL DEFAULT '',
  CustomerQuick $TEXT DEFAULT '',
  CustomerType $TEXT DEFAULT '',
  CustomerGrade $TEXT DEFAULT '',
  CustomerAddress $TEXT DEFAULT '',
  CustomerPostCode $TEXT DEFAULT '',
  CustomerPhone1 $TEXT DEFAULT '',
  CustomerPhone2 $TEXT DEFAULT '',
  CustomerFax $TEXT DEFAULT '',
  CustomerMail $TEXT DEFAULT '',
  CustomerWeb $TEXT DEFAULT '',
  CustomerContact $TEXT DEFAULT '',
  CustomerDiscount $FLOAT DEFAULT 100,
  CustomerTax $FLOAT DEFAULT 0,
  CustomerSource $TEXT DEFAULT '',
  CustomerSalesArea $TEXT DEFAULT '',
  CustomerEmployees $TEXT DEFAULT '',
  CustomerAccount $TEXT DEFAULT '',
  CustomerBank $TEXT DEFAULT '',
  CustomerTaxNo $TEXT DEFAULT '',
  CustomerPaymentDay $INT DEFAULT 0,
  CustomerPaymentDay1 $INT DEFAULT 0,
  CustomerAccountType $TEXT DEFAULT '',
  CustomerGivePrice $FLOAT DEFAULT 0,
  CustomerNote $TEXT DEFAULT '',
  CustomerPerson $TEXT DEFAULT '',
  CustomerDefine1 $TEXT DEFAULT '',
  CustomerDefine2 $TEXT DEFAULT '',
  CustomerDefine3 $TEXT DEFAULT '',
  CustomerDefine4 $TEXT DEFAULT '',
  CustomerDefine5 $TEXT DEFAULT '',
  CustomerDefine6 $TEXT DEFAULT '',
  CustomerWorkUser $TEXT DEFAULT '',
  CustomerWorkDate $DATE,
  EnabledFlag $TEXT DEFAULT '正常'
);

CREATE TABLE PriceTable (
  ID $IDENTITY,
  ObjectNo $TEXT DEFAULT '',
  PriceType $TEXT DEFAULT '',
  CustomerGrade $TEXT DEFAULT '',
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  Qty $FLOAT DEFAULT 0,
  UnitPrice $FLOAT DEFAULT 0,
  StartDate $DATETIME,
  EndDate $DATETIME,
  CustomerItemNo $TEXT DEFAULT '',
  PriceNote $TEXT DEFAULT '',
  PriceWorkDate $DATE,
  PriceWorkUser $TEXT DEFAULT ''
);

CREATE INDEX PriceTable_Item ON PriceTable (ItemNo, PriceType);
CREATE INDEX ItemTable_Type ON ItemTable (ItemTypeNo);
CREATE INDEX CustomerTable_Type ON CustomerTable (CustomerTypeNo);

CREATE TABLE ProgramTable (
  FormName $TEXT NOT NULL PRIMARY KEY,
  FormDesc $TEXT DEFAULT '',
  FormType $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE GridSetTable (
  UserNo $TEXT NOT NULL,
  FormName $TEXT NOT NULL,
  GridName $TEXT NOT NULL,
  SEQ $INT DEFAULT 0,
  FieldNo $TEXT NOT NULL,
  FieldType $TEXT DEFAULT '',
  FieldChineseName $TEXT DEFAULT '',
  GridWidth $INT DEFAULT 100,
  GridVisible $TEXT DEFAULT '1',
  GridORD $INT DEFAULT 0
);

CREATE INDEX GridSetTable_Form ON GridSetTable (UserNo, FormName, GridName);

CREATE TABLE ReportTable (
  ReportType $TEXT NOT NULL,
  ReportName $TEXT NOT NULL,
  ReportFileName $BLOB,
  ReportDesignUser $TEXT DEFAULT '',
  ReportDesignDate $DATETIME,
  PRIMARY KEY (ReportType, ReportName)
);

CREATE TABLE WarehouseTable (
  WarehouseNo $TEXT NOT NULL PRIMARY KEY,
  WarehouseName $TEXT NOT NULL DEFAULT '',
  WarehouseStorer $TEXT DEFAULT '',
  WarehouseArea $TEXT DEFAULT '',
  WarehouseNote $TEXT DEFAULT ''
);
