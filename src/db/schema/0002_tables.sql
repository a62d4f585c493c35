-- Every business table: dictionaries, master data, documents, settings,
-- stock and money postings, statements, month-end and cash documents.
-- Tables written by positional inserts keep their column order; the
-- document masters carry the row version UserEditFlag.

CREATE TABLE DBTable (
  DBName $TEXT NOT NULL DEFAULT '',
  DBFieldChineseName $TEXT NOT NULL DEFAULT '',
  DBFieldType $TEXT DEFAULT '',
  PRIMARY KEY (DBName, DBFieldChineseName)
);

CREATE TABLE ConditionTable (
  ConditionName $TEXT NOT NULL DEFAULT '',
  ConditionTableName $TEXT NOT NULL DEFAULT '',
  ConditionSeq $TEXT NOT NULL DEFAULT '',
  ConditionFieldName $TEXT DEFAULT '',
  ConditionType $TEXT DEFAULT '',
  ConditionKey $TEXT DEFAULT '',
  ConditionJoin $TEXT DEFAULT '',
  ConditionFieldNo $TEXT DEFAULT '',
  PRIMARY KEY (ConditionTableName, ConditionName, ConditionSeq)
);

CREATE TABLE BaseProgramTable (
  BaseProgramType $TEXT DEFAULT '',
  BaseProgramName $TEXT DEFAULT '',
  BaseTableName $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  BaseField1 $TEXT DEFAULT '',
  BaseField2 $TEXT DEFAULT '',
  BaseFieldName1 $TEXT DEFAULT '',
  BaseFieldName2 $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE PaymentTypeTable (
  PaymentType $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  PaymentTypeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE InvoiceTypeTable (
  InvoiceType $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  InvoiceTypeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE MoneyTypeTable (
  MoneyType $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  MoneyTypeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE UserGradeTable (
  UserGrade $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  UserGradeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE CustomerGradeTable (
  CustomerGrade $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  CustomerGradeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE CustomerAreaTable (
  CustomerArea $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  CustomerAreaNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE OtherPaymentTypeTable (
  OtherPaymentType $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  OtherPaymentTypeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE OtherAcceptTypeTable (
  OtherAcceptType $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  OtherAcceptTypeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemUnitTable (
  ItemUnit $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemUnitNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemSpecTable (
  ItemSpec $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemSpecNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemMaterialTable (
  ItemMaterial $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemMaterialNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemPackTable (
  ItemPack $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemPackNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemAreaTable (
  ItemArea $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemAreaNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemStateTable (
  ItemState $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemStateNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemFromTable (
  ItemFrom $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemFromNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemLogoTable (
  ItemLogo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemLogoNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE ItemColorTable (
  ItemColor $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemColorNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE SalesCarTypeTable (
  SalesCarType $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  SalesCarTypeNote $TEXT DEFAULT '',
  SEQ $INT DEFAULT 0
);

CREATE TABLE BackupTable (
  UserNo $TEXT DEFAULT '',
  BackupFileName $TEXT DEFAULT '',
  BackupDate $DATETIME
);

CREATE TABLE MoveTypeTable (
  MoveType $TEXT NOT NULL DEFAULT '',
  MoveName $TEXT NOT NULL DEFAULT '',
  MoveNote $TEXT DEFAULT '',
  PRIMARY KEY (MoveType, MoveName)
);

CREATE TABLE AccountTable (
  AccountName $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AccountNo $TEXT DEFAULT '',
  AccountBank $TEXT DEFAULT '',
  AccountBalance $FLOAT DEFAULT 0,
  AccountNote $TEXT DEFAULT ''
);

CREATE TABLE ItemInOutMasterTable (
  ItemInOutNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ItemInOutDate $DATE,
  ItemInOutUnit $TEXT DEFAULT '',
  ItemInOutMasterUniPrice $FLOAT DEFAULT 0,
  ItemInOutMasterNote $TEXT DEFAULT '',
  ItemInOutWorkDate $DATE,
  ItemInOutWorkUser $TEXT DEFAULT '',
  UserEditFlag $ROWVERSION
);

CREATE TABLE ItemInOutDetailTable (
  ItemInOutNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemInOutQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  ItemInOutPrice $FLOAT DEFAULT 0,
  ItemInOutDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (ItemInOutNo, Itm)
);

CREATE TABLE SpeakforMasterTable (
  SpeakforNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  SpeakforDate $DATE,
  SpeakforCheckStatus $TEXT DEFAULT '',
  SpeakforCustomerNo $TEXT DEFAULT '',
  SpeakforUserNo $TEXT DEFAULT '',
  SpeakforDept $TEXT DEFAULT '',
  SpeakforOtherNo $TEXT DEFAULT '',
  SpeakforAddress $TEXT DEFAULT '',
  SpeakforContact $TEXT DEFAULT '',
  SpeakforPhone $TEXT DEFAULT '',
  SpeakforFax $TEXT DEFAULT '',
  SpeakforPaymentType $TEXT DEFAULT '',
  AccountName $TEXT DEFAULT '',
  PaymentPrice $FLOAT DEFAULT 0,
  SpeakforTotalTaxPrice $FLOAT DEFAULT 0,
  SpeakforTotalQuantity $FLOAT DEFAULT 0,
  SpeakforTotalPrice $FLOAT DEFAULT 0,
  SpeakforNote $TEXT DEFAULT '',
  SpeakforWorkUser $TEXT DEFAULT '',
  SpeakforWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE SpeakforDetailTable (
  SpeakforNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  ItemPrice $FLOAT DEFAULT 0,
  SpeakforStockinQuantity $FLOAT DEFAULT 0,
  SpeakforNeedDate $DATE,
  EstItm $INT DEFAULT 0,
  SpeakforDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (SpeakforNo, Itm)
);

CREATE TABLE StockinMasterTable (
  StockinNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  StockinDate $DATE,
  StockinCheckStatus $TEXT DEFAULT '',
  StockinCustomerNo $TEXT DEFAULT '',
  StockinAddress $TEXT DEFAULT '',
  StockinContact $TEXT DEFAULT '',
  StockinPhone $TEXT DEFAULT '',
  StockinFax $TEXT DEFAULT '',
  StockinUserNo $TEXT DEFAULT '',
  StockinDept $TEXT DEFAULT '',
  StockinWarehouseNo $TEXT DEFAULT '',
  StockinInvoiceType $TEXT DEFAULT '',
  StockinInvoiceNo $TEXT DEFAULT '',
  StockinOtherNo $TEXT DEFAULT '',
  StockinPaymentType $TEXT DEFAULT '',
  StockinPaymentAccount $TEXT DEFAULT '',
  StockinSummary $TEXT DEFAULT '',
  StockinFreePrice $FLOAT DEFAULT 0,
  StockinTotalTaxPrice $FLOAT DEFAULT 0,
  StockinTotalQuantity $FLOAT DEFAULT 0,
  StockinTotalPrice $FLOAT DEFAULT 0,
  StockinPaymentPrice $FLOAT DEFAULT 0,
  StockinEndDate $DATE,
  StockinNote $TEXT DEFAULT '',
  StockinWorkUser $TEXT DEFAULT '',
  StockinWorkDate $DATE,
  CreateTime $DATETIME,
  StockinCheckUser $TEXT DEFAULT '',
  StockinCheckDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE StockinDetailTable (
  StockinNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  ItemPrice $FLOAT DEFAULT 0,
  SpeakforNo $TEXT DEFAULT '',
  SpeakforItm $INT,
  EstItm $INT DEFAULT 0,
  APQuantity $FLOAT,
  APNo $TEXT DEFAULT '',
  StockinDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (StockinNo, Itm)
);

CREATE TABLE BackoutMasterTable (
  BackoutNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  BackoutDate $DATE,
  BackoutCheckStatus $TEXT DEFAULT '',
  BackoutCustomerNo $TEXT DEFAULT '',
  BackoutAddress $TEXT DEFAULT '',
  BackoutContact $TEXT DEFAULT '',
  BackoutPhone $TEXT DEFAULT '',
  BackoutFax $TEXT DEFAULT '',
  BackoutUserNo $TEXT DEFAULT '',
  BackoutDept $TEXT DEFAULT '',
  BackoutWarehouseNo $TEXT DEFAULT '',
  BackoutCase $TEXT DEFAULT '',
  BackoutInvoiceType $TEXT DEFAULT '',
  BackoutInvoiceNo $TEXT DEFAULT '',
  BackoutPaymentType $TEXT DEFAULT '',
  BackoutPaymentAccount $TEXT DEFAULT '',
  BackoutOtherNo $TEXT DEFAULT '',
  BackoutSummary $TEXT DEFAULT '',
  BackoutTotalQuantity $FLOAT DEFAULT 0,
  BackoutTotalTaxPrice $FLOAT DEFAULT 0,
  BackoutTotalPrice $FLOAT DEFAULT 0,
  BackoutPaymentPrice $FLOAT DEFAULT 0,
  BackoutEndDate $DATE,
  BackoutNote $TEXT DEFAULT '',
  BackoutWorkUserNo $TEXT DEFAULT '',
  BackoutWorkDate $DATE,
  CreateTime $DATETIME,
  BackoutCheckUserNo $TEXT DEFAULT '',
  BackoutCheckDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE BackoutDetailTable (
  BackoutNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  ItemPrice $FLOAT DEFAULT 0,
  StockinNo $TEXT DEFAULT '',
  EstItm $INT DEFAULT 0,
  APQuantity $FLOAT,
  APNo $TEXT DEFAULT '',
  BackoutDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (BackoutNo, Itm)
);

CREATE TABLE SpeakforSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  AutoPaymentRate $FLOAT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  PaymentType $TEXT DEFAULT '',
  DefaultDiscount $FLOAT DEFAULT 100,
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE StockinSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  PaymentType $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  DefaultDiscount $FLOAT DEFAULT 100,
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE BackoutSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoStock $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  PaymentType $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  DefaultDiscount $FLOAT DEFAULT 100,
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE QuotationMasterTable (
  QuotationNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  QuotationDate $DATE,
  QuotationCustomerNo $TEXT DEFAULT '',
  QuotationAddress $TEXT DEFAULT '',
  QuotationContact $TEXT DEFAULT '',
  QuotationPhone $TEXT DEFAULT '',
  QuotationFax $TEXT DEFAULT '',
  QuotationPerson $TEXT DEFAULT '',
  QuotationDept $TEXT DEFAULT '',
  QuotationDay $TEXT DEFAULT '',
  QuotationPaymentType $TEXT DEFAULT '',
  QuotationPaymentCondition $TEXT DEFAULT '',
  QuotationTotalQuantity $FLOAT DEFAULT 0,
  QuotationTotalTaxPrice $FLOAT DEFAULT 0,
  QuotationTotalPrice $FLOAT DEFAULT 0,
  QuotationTotalFLPrice $FLOAT DEFAULT 0,
  QuotationNote $TEXT DEFAULT '',
  QuotationWorkUser $TEXT DEFAULT '',
  QuotationWorkDate $DATE,
  QuotationOtherNo $TEXT DEFAULT '',
  UserEditFlag $ROWVERSION
);

CREATE TABLE QuotationDetailTable (
  QuotationNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  QuotationQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  QuotationPrice $FLOAT DEFAULT 0,
  QuotationFLPrice $TEXT DEFAULT '',
  QuotationDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (QuotationNo, Itm)
);

CREATE TABLE SalesSpeakforMasterTable (
  SalesSpeakforNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  SalesSpeakforDate $DATE,
  SalesSpeakforCheckStatus $TEXT DEFAULT '',
  SalesSpeakforCustomerNo $TEXT DEFAULT '',
  SalesSpeakforPerson $TEXT DEFAULT '',
  SalesSpeakforDept $TEXT DEFAULT '',
  SalesSpeakforWarehouseNo $TEXT DEFAULT '',
  SalesSpeakforOtherNo $TEXT DEFAULT '',
  SalesSpeakforPlace $TEXT DEFAULT '',
  SalesSpeakforContact $TEXT DEFAULT '',
  SalesSpeakforPhone $TEXT DEFAULT '',
  SalesSpeakforFax $TEXT DEFAULT '',
  SalesSpeakforInvoiceType $TEXT DEFAULT '',
  SalesSpeakforPaymentType $TEXT DEFAULT '',
  AccountName $TEXT DEFAULT '',
  PaymentPrice $FLOAT DEFAULT 0,
  SalesSpeakforTotalQuantity $FLOAT DEFAULT 0,
  SalesSpeakforTotalTaxPrice $FLOAT DEFAULT 0,
  SalesSpeakforFreePrice $FLOAT DEFAULT 0,
  SalesSpeakforTotalPrice $FLOAT DEFAULT 0,
  SalesSpeakforTotalFLPrice $FLOAT DEFAULT 0,
  SalesSpeakforNote $TEXT DEFAULT '',
  SalesSpeakforWorkUser $TEXT DEFAULT '',
  SalesSpeakforWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE SalesSpeakforDetailTable (
  SalesSpeakforNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  SalesSpeakforQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  SalesSpeakforPrice $FLOAT DEFAULT 0,
  SalesSpeakforNeedDate $DATE,
  SalesSpeakforSalesQuantity $FLOAT DEFAULT 0,
  EstItm $INT DEFAULT 0,
  CustomerOrderNo $TEXT DEFAULT '',
  SalesSpeakforFLPrice $TEXT DEFAULT '',
  SalesSpeakforItemInOut $TEXT DEFAULT '',
  SalesSpeakforDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (SalesSpeakforNo, Itm)
);

CREATE TABLE QuotationSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoStock $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  QuotationDay $TEXT DEFAULT '',
  PaymentType $TEXT DEFAULT '',
  QuotationPaymentCondition $TEXT DEFAULT '',
  DefaultDiscount $FLOAT DEFAULT 100,
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE SpeakforSalesSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoStock $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  AutoPaymentRate $FLOAT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  AutoDefaultWarehouse $TEXT DEFAULT '',
  PaymentType $TEXT DEFAULT '',
  DefaultDiscount $FLOAT DEFAULT 100,
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE SalesMasterTable (
  SalesNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  SalesDate $DATE,
  SalesStatus $TEXT DEFAULT '',
  SalesCustomerNo $TEXT DEFAULT '',
  SalesAddress $TEXT DEFAULT '',
  SalesContact $TEXT DEFAULT '',
  SalesPhone $TEXT DEFAULT '',
  SalesFax $TEXT DEFAULT '',
  SalesPerson $TEXT DEFAULT '',
  SalesDept $TEXT DEFAULT '',
  SalesWarehouseNo $TEXT DEFAULT '',
  SalesInvoiceType $TEXT DEFAULT '',
  SalesInvoiceNo $TEXT DEFAULT '',
  SalesOtherNo $TEXT DEFAULT '',
  SalesSummary $TEXT DEFAULT '',
  SalesPaymentType $TEXT DEFAULT '',
  SalesPaymentName $TEXT DEFAULT '',
  SalesPaymentPrice $FLOAT DEFAULT 0,
  SalesTotalQuantity $FLOAT DEFAULT 0,
  SalesTotalPrice $FLOAT DEFAULT 0,
  SalesTotalTaxPrice $FLOAT DEFAULT 0,
  SalesFreePrice $FLOAT DEFAULT 0,
  SalesTotalFLPrice $FLOAT DEFAULT 0,
  SalesEndDate $DATE,
  SalesCarType $TEXT DEFAULT '',
  SalesSHPerson $TEXT DEFAULT '',
  SalesDHPerson $TEXT DEFAULT '',
  SalesNote $TEXT DEFAULT '',
  SalesWorkUser $TEXT DEFAULT '',
  SalesWorkDate $DATE,
  CreateTime $DATETIME,
  SalesCheckUser $TEXT DEFAULT '',
  SalesCheckDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE SalesDetailTable (
  SalesNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  SalesQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  SalesPrice $FLOAT DEFAULT 0,
  SalesCostPrice $FLOAT DEFAULT 0,
  SalesSpeakforNo $TEXT DEFAULT '',
  SalesSpeakforItm $INT,
  CustomerOrderNo $TEXT DEFAULT '',
  EstItm $INT DEFAULT 0,
  ARQuantity $FLOAT,
  ARNo $TEXT DEFAULT '',
  SalesFLPrice $TEXT DEFAULT '',
  SalesItemInOut $TEXT DEFAULT '',
  SalesItemInOutNo $TEXT DEFAULT '',
  SalesDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (SalesNo, Itm)
);

CREATE TABLE SalesBackoutMasterTable (
  SalesBackoutNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  SalesBackoutDate $DATE,
  SalesBackoutStatus $TEXT DEFAULT '',
  SalesBackoutCustomerNo $TEXT DEFAULT '',
  SalesBackoutAddress $TEXT DEFAULT '',
  SalesBackoutContact $TEXT DEFAULT '',
  SalesBackoutPhone $TEXT DEFAULT '',
  SalesBackoutFax $TEXT DEFAULT '',
  SalesBackoutPerson $TEXT DEFAULT '',
  SalesBackoutDept $TEXT DEFAULT '',
  SalesBackoutWarehouse $TEXT DEFAULT '',
  SalesBackoutInvoiceType $TEXT DEFAULT '',
  SalesBackoutInvoiceNo $TEXT DEFAULT '',
  SalesBackoutOtherNo $TEXT DEFAULT '',
  SalesBackoutSummary $TEXT DEFAULT '',
  SalesBackoutCase $TEXT DEFAULT '',
  SalesBackoutPaymentType $TEXT DEFAULT '',
  SalesBackoutPaymentName $TEXT DEFAULT '',
  SalesBackoutPaymentPrice $FLOAT DEFAULT 0,
  SalesBackoutTotalQuantity $FLOAT DEFAULT 0,
  SalesBackoutTotalTaxPrice $FLOAT DEFAULT 0,
  SalesBackoutTotalPrice $FLOAT DEFAULT 0,
  SalesBackoutTotalFLPrice $FLOAT DEFAULT 0,
  SalesBackoutEndDate $DATE,
  SalesBackoutNote $TEXT DEFAULT '',
  SalesBackoutWorkUser $TEXT DEFAULT '',
  SalesBackoutWorkDate $DATE,
  SalesBackoutCheckUser $TEXT DEFAULT '',
  SalesBackoutCheckDate $DATE,
  CreateTime $DATETIME,
  UserEditFlag $ROWVERSION
);

CREATE TABLE SalesBackoutDetailTable (
  SalesBackoutNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  SalesBackoutQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  Discount $FLOAT DEFAULT 0,
  Rate $FLOAT DEFAULT 0,
  TaxPrice $FLOAT DEFAULT 0,
  SalesBackoutPrice $FLOAT DEFAULT 0,
  SalesBackoutCostPrice $FLOAT DEFAULT 0,
  SalesNo $TEXT DEFAULT '',
  EstItm $INT DEFAULT 0,
  ARQuantity $FLOAT,
  ARNo $TEXT DEFAULT '',
  SalesBackoutFlPrice $TEXT DEFAULT '',
  SalesBackoutDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (SalesBackoutNo, Itm)
);

CREATE TABLE SalesSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  DefaultDiscount $FLOAT DEFAULT 100,
  DefaultWarehouse $TEXT DEFAULT '',
  AutoStock $BIT DEFAULT 0,
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE SalesBackoutSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  PaymentType $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  DefaultDiscount $FLOAT,
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE InStocksMasterTable (
  InStocksNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  InStocksDate $DATE,
  InStocksStatus $TEXT DEFAULT '',
  InStocksWarehouseNo $TEXT DEFAULT '',
  InStocksPerson $TEXT DEFAULT '',
  InStocksDept $TEXT DEFAULT '',
  InStocksType $TEXT DEFAULT '',
  InStocksOtherNo $TEXT DEFAULT '',
  InStocksTotalQuantity $FLOAT DEFAULT 0,
  InStocksTotalPrice $FLOAT DEFAULT 0,
  InStocksMasterNote $TEXT DEFAULT '',
  InStocksWorkDate $DATE,
  InStocksWorkPerson $TEXT DEFAULT '',
  InStocksCheckDate $DATE,
  InStocksCheckPerson $TEXT DEFAULT '',
  CreateTime $DATETIME,
  UserEditFlag $ROWVERSION
);

CREATE TABLE InStocksDetailTable (
  InStocksNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemUnitPrice $FLOAT DEFAULT 0,
  InStocksQuantity $FLOAT DEFAULT 0,
  InStocksPrice $FLOAT DEFAULT 0,
  InStocksDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (InStocksNo, Itm)
);

CREATE TABLE OutStocksMasterTable (
  OutStocksNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  OutStocksDate $DATE,
  OutStocksStatus $TEXT DEFAULT '',
  OutStocksWarehouseNo $TEXT DEFAULT '',
  OutStocksPerson $TEXT DEFAULT '',
  OutStocksDept $TEXT DEFAULT '',
  OutStocksType $TEXT DEFAULT '',
  OutStocksOtherNo $TEXT DEFAULT '',
  OutStocksTotalQuantity $FLOAT DEFAULT 0,
  OutStocksTotalPrice $FLOAT DEFAULT 0,
  OutStocksMasterNote $TEXT DEFAULT '',
  OutStocksWorkDate $DATE,
  OutStocksWorkPerson $TEXT DEFAULT '',
  OutStocksCheckDate $DATE,
  OutStocksCheckPerson $TEXT DEFAULT '',
  CreateTime $DATETIME,
  UserEditFlag $ROWVERSION
);

CREATE TABLE OutStocksDetailTable (
  OutStocksNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemUnitPrice $FLOAT DEFAULT 0,
  OutStocksQuantity $FLOAT DEFAULT 0,
  OutStocksPrice $FLOAT DEFAULT 0,
  OutStocksDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (OutStocksNo, Itm)
);

CREATE TABLE MoveMasterTable (
  MoveNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  MoveDate $DATE,
  MoveStatus $TEXT DEFAULT '',
  MovePerson $TEXT DEFAULT '',
  MoveDept $TEXT DEFAULT '',
  MoveFromWarehouseNo $TEXT DEFAULT '',
  MoveToWarehouseNo $TEXT DEFAULT '',
  MoveOtherNo $TEXT DEFAULT '',
  MoveTotalQuantity $FLOAT DEFAULT 0,
  MoveTotalPrice $FLOAT DEFAULT 0,
  MoveMasterNote $TEXT DEFAULT '',
  MoveWorkDate $DATE,
  MoveWorkPerson $TEXT DEFAULT '',
  MoveCheckDate $DATE,
  MoveCheckPerson $TEXT DEFAULT '',
  CreateTime $DATETIME,
  UserEditFlag $ROWVERSION
);

CREATE TABLE MoveDetailTable (
  MoveNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemUnitPrice $FLOAT DEFAULT 0,
  MoveQuantity $FLOAT DEFAULT 0,
  MovePrice $FLOAT DEFAULT 0,
  MoveDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (MoveNo, Itm)
);

CREATE TABLE CheckStocksMasterTable (
  CheckStocksNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  CheckStocksDate $DATE,
  CheckStocksStatus $TEXT DEFAULT '',
  CheckStocksWarehouseNo $TEXT DEFAULT '',
  CheckStocksPerson $TEXT DEFAULT '',
  CheckStocksDept $TEXT DEFAULT '',
  CheckStockTotDiffQuantity $FLOAT DEFAULT 0,
  CheckStockTotDiffPrice $FLOAT DEFAULT 0,
  CheckStocksNote $TEXT DEFAULT '',
  CheckStocksWorkDate $DATE,
  CheckStocksWorkPerson $TEXT DEFAULT '',
  CreateTime $DATETIME,
  CheckStocksCheckDate $DATE,
  CheckStocksCheckPerson $TEXT DEFAULT '',
  UserEditFlag $ROWVERSION
);

CREATE TABLE CheckStocksDetailTable (
  CheckStocksNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  StocksQuantity $FLOAT DEFAULT 0,
  CheckStocksQuantity $FLOAT DEFAULT 0,
  DifferenceStocksQuantity $FLOAT DEFAULT 0,
  ItemUnitPrice $FLOAT DEFAULT 0,
  DifferenceStocksPrice $FLOAT DEFAULT 0,
  CheckStocksDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (CheckStocksNo, Itm)
);

CREATE TABLE InStocksSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCheck $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  DefaultMoveType $TEXT DEFAULT '',
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE OutStocksSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCheck $BIT DEFAULT 0,
  AutoStock $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  DefaultMoveType $TEXT DEFAULT '',
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE MoveSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCheck $BIT DEFAULT 0,
  AutoStock $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultWarehouse1 $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE CheckSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCheck $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE ItemMoveTable (
  ItemMoveDate $DATE,
  RelationNo $TEXT DEFAULT '',
  Itm $INT DEFAULT 0,
  WarehouseNo $TEXT DEFAULT '',
  ItemNo $TEXT DEFAULT '',
  MoveType $TEXT DEFAULT '',
  MoveCase $TEXT DEFAULT '',
  MoveNote $TEXT DEFAULT '',
  ItemMoveInQuantity $FLOAT DEFAULT 0,
  ItemMoveInUnitPrice $FLOAT DEFAULT 0,
  ItemMoveInPrice $FLOAT DEFAULT 0,
  ItemMoveOutQuantity $FLOAT DEFAULT 0,
  ItemMoveOutUnitPrice $FLOAT DEFAULT 0,
  ItemMoveOutPrice $FLOAT DEFAULT 0,
  ItemMoveStocksQuantity $FLOAT DEFAULT 0,
  ItemMoveStocksUnitPrice $FLOAT DEFAULT 0,
  ItemMoveStocksPrice $FLOAT DEFAULT 0,
  ItemMoveInTaxPrice $FLOAT DEFAULT 0,
  ItemMoveWorkDate $DATETIME
);

CREATE TABLE StocksTable (
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  ItemNo $TEXT NOT NULL DEFAULT '',
  StocksQuantity $FLOAT DEFAULT 0,
  PRIMARY KEY (WarehouseNo, ItemNo)
);

CREATE TABLE StockinUnitPriceTable (
  ItemNo $TEXT NOT NULL DEFAULT '',
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  AreaUnitPrice $FLOAT DEFAULT 0,
  NearInUnitPrice $FLOAT DEFAULT 0,
  MonthAreaUnitPrice $FLOAT DEFAULT 0,
  PRIMARY KEY (ItemNo, WarehouseNo)
);

CREATE TABLE ComputeTable (
  ComputeDate $DATETIME
);

CREATE TABLE MonthInOutStocksTable (
  InOutYear $TEXT NOT NULL DEFAULT '',
  InOutMonth $TEXT NOT NULL DEFAULT '',
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  ItemNo $TEXT NOT NULL DEFAULT '',
  StartQuantity $FLOAT DEFAULT 0,
  StartPrice $FLOAT DEFAULT 0,
  CurrentInQuantity $FLOAT DEFAULT 0,
  CurrentInPrice $FLOAT DEFAULT 0,
  CurrentOutQuantity $FLOAT DEFAULT 0,
  CurrentOutPrice $FLOAT DEFAULT 0,
  EndQuantity $FLOAT DEFAULT 0,
  EndPrice $FLOAT DEFAULT 0,
  PRIMARY KEY (InOutYear, InOutMonth, WarehouseNo, ItemNo)
);

CREATE TABLE MonthAreaTable (
  Year $TEXT NOT NULL DEFAULT '',
  Month $TEXT NOT NULL DEFAULT '',
  WarehouseNo $TEXT NOT NULL DEFAULT '',
  ItemNo $TEXT NOT NULL DEFAULT '',
  MonthUnitPrice $FLOAT DEFAULT 0,
  PRIMARY KEY (Year, Month, WarehouseNo, ItemNo)
);

CREATE TABLE MonthRateTable (
  TotYear $TEXT NOT NULL DEFAULT '',
  TotMonth $TEXT NOT NULL DEFAULT '',
  TotSalesPrice $FLOAT DEFAULT 0,
  TotFreePrice $FLOAT DEFAULT 0,
  TotCostPrice $FLOAT DEFAULT 0,
  TotAcceptPrice $FLOAT DEFAULT 0,
  TotPaymentPrice $FLOAT DEFAULT 0,
  TotRatePrice $FLOAT DEFAULT 0,
  PRIMARY KEY (TotYear, TotMonth)
);

CREATE TABLE CurrentAccountDateTable (
  CurrentYear $TEXT DEFAULT '',
  CurrentMonth $TEXT DEFAULT ''
);

CREATE TABLE InOutStocksMasterTable (
  InOutStocksNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  InOutStocksDate $DATE,
  InOutStocksStatus $TEXT DEFAULT '',
  InWarehouseNo $TEXT DEFAULT '',
  OutWarehouseNo $TEXT DEFAULT '',
  InOutStocksPerson $TEXT DEFAULT '',
  InOutStocksDept $TEXT DEFAULT '',
  InOutStocksOtherNo $TEXT DEFAULT '',
  InTotalQuantity $FLOAT DEFAULT 0,
  InTotalPrice $FLOAT DEFAULT 0,
  OutTotalQuantity $FLOAT DEFAULT 0,
  OutTotalPrice $FLOAT DEFAULT 0,
  InOutStocksMasterNote $TEXT DEFAULT '',
  InOutStocksWorkDate $DATE,
  InOutStocksWorkPerson $TEXT DEFAULT '',
  InOutStocksCheckDate $DATE,
  InOutStocksCheckPerson $TEXT DEFAULT '',
  CreateTime $DATETIME,
  UserEditFlag $ROWVERSION
);

CREATE TABLE InOutStocksInTable (
  InOutStocksNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemUnitPrice $FLOAT DEFAULT 0,
  InOutStocksInQuantity $FLOAT DEFAULT 0,
  InOutStocksInPrice $FLOAT DEFAULT 0,
  InOutStocksInNote $TEXT DEFAULT '',
  PRIMARY KEY (InOutStocksNo, Itm)
);

CREATE TABLE InOutStocksOutTable (
  InOutStocksNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ItemUnitPrice $FLOAT DEFAULT 0,
  InOutStocksOutQuantity $FLOAT DEFAULT 0,
  InOutStocksOutPrice $FLOAT DEFAULT 0,
  InOutStocksOutNote $TEXT DEFAULT '',
  PRIMARY KEY (InOutStocksNo, Itm)
);

CREATE TABLE InOutStocksSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCheck $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  AutoStock $BIT DEFAULT 1,
  DefaultInWarehouse $TEXT DEFAULT '',
  DefaultOutWarehouse $TEXT DEFAULT '',
  DefaultInRowCount $INT DEFAULT 1,
  DefaultOutRowCount $INT DEFAULT 1,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE CostMasterTable (
  CostNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  CostDate $DATE,
  CostStatus $TEXT DEFAULT '',
  CostWarehouseNo $TEXT DEFAULT '',
  CostPerson $TEXT DEFAULT '',
  CostDept $TEXT DEFAULT '',
  CostOtherNo $TEXT DEFAULT '',
  CostTotalPrice $FLOAT DEFAULT 0,
  CostMasterNote $TEXT DEFAULT '',
  CostWorkDate $DATE,
  CostWorkPerson $TEXT DEFAULT '',
  CostCheckDate $DATE,
  CostCheckPerson $TEXT DEFAULT '',
  CreateTime $DATETIME,
  UserEditFlag $ROWVERSION
);

CREATE TABLE CostDetailTable (
  CostNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  CostPrice $FLOAT DEFAULT 0,
  CostDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (CostNo, Itm)
);

CREATE TABLE CostSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCheck $BIT DEFAULT 0,
  AutoPerson $TEXT DEFAULT '',
  DefaultWarehouse $TEXT DEFAULT '',
  DefaultRowCount $INT DEFAULT 0,
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE CustomerPaymentTable (
  CustomerNo $TEXT NOT NULL DEFAULT '',
  CustomerPaymentDate $DATE,
  CustomerPaymentSummary $TEXT DEFAULT '',
  CustomerPaymentNo $TEXT NOT NULL DEFAULT '',
  CustomerEndDate $DATE,
  CustomerTotPrice $FLOAT DEFAULT 0,
  CustomerFreePrice $FLOAT DEFAULT 0,
  CustomerPaymentPrice $FLOAT DEFAULT 0,
  CustomerPaymentOkPrice $FLOAT DEFAULT 0,
  CustomerPaymentNoPrice $FLOAT DEFAULT 0,
  PRIMARY KEY (CustomerNo, CustomerPaymentNo)
);

CREATE TABLE DueMasterTable (
  DueNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  DueDate $DATE,
  DuePerson $TEXT DEFAULT '',
  DueDept $TEXT DEFAULT '',
  DueCustomerNo $TEXT DEFAULT '',
  DueType $TEXT DEFAULT '',
  DueOtherNo $TEXT DEFAULT '',
  DuePaymentType $TEXT DEFAULT '',
  DuePaymentName $TEXT DEFAULT '',
  DueInvoiceType $TEXT DEFAULT '',
  DueInvoiceNo $TEXT DEFAULT '',
  DuePrice $FLOAT DEFAULT 0,
  DueTotPrice $FLOAT DEFAULT 0,
  DueNote $TEXT DEFAULT '',
  DueWorkUserNo $TEXT DEFAULT '',
  DueWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE DueDetailTable (
  DueNo $TEXT DEFAULT '',
  AppNo $TEXT DEFAULT '',
  AppDate $DATE,
  DueSummary $TEXT DEFAULT '',
  DueAllPrice $FLOAT DEFAULT 0,
  DueFreePrice $FLOAT DEFAULT 0,
  DuePrice $FLOAT DEFAULT 0,
  DueOkPrice $FLOAT DEFAULT 0,
  DueNoPrice $FLOAT DEFAULT 0,
  DueDetailPrice $FLOAT DEFAULT 0,
  DueNote $TEXT DEFAULT ''
);

CREATE TABLE CXTable (
  FKNo $TEXT DEFAULT '',
  YFNo $TEXT DEFAULT '',
  CXPrice $FLOAT DEFAULT 0
);

CREATE TABLE MoneyMoveTable (
  MoneyMoveType $TEXT DEFAULT '',
  MoneyMoveDate $DATE,
  MoneyMoveCase $TEXT DEFAULT '',
  MoneyMoveAppNo $TEXT DEFAULT '',
  MoneyMoveOtherNo $TEXT DEFAULT '',
  MoneyMoveNote $TEXT DEFAULT '',
  AccountName $TEXT DEFAULT '',
  MoneyMovePaymentType $TEXT DEFAULT '',
  MoneyMoveInvoiceType $TEXT DEFAULT '',
  MoneyMoveInvoiceNo $TEXT DEFAULT '',
  MoneyMovePrice $FLOAT DEFAULT 0
);

CREATE TABLE CustomerAcceptTable (
  CustomerNo $TEXT NOT NULL DEFAULT '',
  CustomerAcceptDate $DATE,
  CustomerAcceptSummary $TEXT DEFAULT '',
  CustomerAcceptNo $TEXT NOT NULL DEFAULT '',
  CustomerEndDate $DATE,
  CustomerTotalPrice $FLOAT DEFAULT 0,
  CustomerFreePrice $FLOAT DEFAULT 0,
  CustomerAcceptPrice $FLOAT DEFAULT 0,
  CustomerAcceptOkPrice $FLOAT DEFAULT 0,
  CustomerAcceptNoPrice $FLOAT DEFAULT 0,
  PRIMARY KEY (CustomerNo, CustomerAcceptNo)
);

CREATE TABLE AcceptMasterTable (
  AcceptNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AcceptDate $DATE,
  AcceptCustomerNo $TEXT DEFAULT '',
  AcceptPerson $TEXT DEFAULT '',
  AcceptDept $TEXT DEFAULT '',
  AcceptType $TEXT DEFAULT '',
  AcceptOtherNo $TEXT DEFAULT '',
  AcceptPaymentType $TEXT DEFAULT '',
  AcceptPaymentName $TEXT DEFAULT '',
  AcceptInvoiceType $TEXT DEFAULT '',
  AcceptInvoiceNo $TEXT DEFAULT '',
  AcceptPrice $FLOAT DEFAULT 0,
  AcceptTotPrice $FLOAT DEFAULT 0,
  AcceptNote $TEXT DEFAULT '',
  AcceptWorkUser $TEXT DEFAULT '',
  AcceptWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE AcceptDetailTable (
  AcceptNo $TEXT DEFAULT '',
  AppNo $TEXT DEFAULT '',
  AppDate $DATE,
  AcceptSummary $TEXT DEFAULT '',
  AcceptAllPrice $FLOAT DEFAULT 0,
  AcceptFreePrice $FLOAT DEFAULT 0,
  AcceptPrice $FLOAT DEFAULT 0,
  AcceptOKPrice $FLOAT DEFAULT 0,
  AcceptNoPrice $FLOAT DEFAULT 0,
  AcceptDetailPrice $FLOAT DEFAULT 0,
  AcceptNote $TEXT DEFAULT ''
);

CREATE TABLE AcceptCXTable (
  FKNo $TEXT DEFAULT '',
  YFNo $TEXT DEFAULT '',
  CXPrice $FLOAT DEFAULT 0
);

CREATE TABLE DueAboutTable (
  CustomerNo $TEXT DEFAULT '',
  AppNo $TEXT DEFAULT ''
);

CREATE TABLE AcceptAboutTable (
  CustomerNo $TEXT DEFAULT '',
  AppNo $TEXT DEFAULT ''
);

CREATE TABLE APMasterTable (
  APNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  APDate $DATE,
  APStatus $TEXT DEFAULT '',
  APCustomerNo $TEXT DEFAULT '',
  APAddress $TEXT DEFAULT '',
  APContact $TEXT DEFAULT '',
  APPhone $TEXT DEFAULT '',
  APFax $TEXT DEFAULT '',
  APPerson $TEXT DEFAULT '',
  APDept $TEXT DEFAULT '',
  APInvoiceType $TEXT DEFAULT '',
  APInvoiceNo $TEXT DEFAULT '',
  APOtherNo $TEXT DEFAULT '',
  APPaymentType $TEXT DEFAULT '',
  APPaymentName $TEXT DEFAULT '',
  APPaymentPrice $FLOAT DEFAULT 0,
  APTotalQuantity $FLOAT DEFAULT 0,
  APTotalPrice $FLOAT DEFAULT 0,
  APTotalTaxPrice $FLOAT DEFAULT 0,
  APFreePrice $FLOAT DEFAULT 0,
  APEndDate $DATE,
  APMasterNote $TEXT DEFAULT '',
  APWorkUser $TEXT DEFAULT '',
  APWorkDate $DATE,
  APCheckUser $TEXT DEFAULT '',
  APCheckDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE APDetailTable (
  APNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  APStockinQuantity $FLOAT DEFAULT 0,
  APStockinUnitPrice $FLOAT DEFAULT 0,
  APStockinDiscount $FLOAT DEFAULT 0,
  APStockinRate $FLOAT DEFAULT 0,
  APStockinTaxPrice $FLOAT DEFAULT 0,
  APStockinPrice $FLOAT DEFAULT 0,
  StockinNo $TEXT DEFAULT '',
  StockinItm $INT DEFAULT 0,
  APOKQuantity $FLOAT DEFAULT 0,
  APQuantity $FLOAT DEFAULT 0,
  APTaxPrice $FLOAT DEFAULT 0,
  APPrice $FLOAT DEFAULT 0,
  APDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (APNo, Itm)
);

CREATE TABLE ARMasterTable (
  ARNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  ARDate $DATE,
  ARStatus $TEXT DEFAULT '',
  ARCustomerNo $TEXT DEFAULT '',
  ARAddress $TEXT DEFAULT '',
  ARContact $TEXT DEFAULT '',
  ARPhone $TEXT DEFAULT '',
  ARFax $TEXT DEFAULT '',
  ARPerson $TEXT DEFAULT '',
  ARDept $TEXT DEFAULT '',
  ARInvoiceType $TEXT DEFAULT '',
  ARInvoiceNo $TEXT DEFAULT '',
  AROtherNo $TEXT DEFAULT '',
  ARPaymentType $TEXT DEFAULT '',
  ARPaymentName $TEXT DEFAULT '',
  ARPaymentPrice $FLOAT DEFAULT 0,
  ARTotalQuantity $FLOAT DEFAULT 0,
  ARTotalPrice $FLOAT DEFAULT 0,
  ARTotalTaxPrice $FLOAT DEFAULT 0,
  ARFreePrice $FLOAT DEFAULT 0,
  AREndDate $DATE,
  ARMasterNote $TEXT DEFAULT '',
  ARWorkUser $TEXT DEFAULT '',
  ARWorkDate $DATE,
  ARCheckUser $TEXT DEFAULT '',
  ARCheckDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE ARDetailTable (
  ARNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  ItemNo $TEXT DEFAULT '',
  ItemUnit $TEXT DEFAULT '',
  ARSalesQuantity $FLOAT DEFAULT 0,
  ARSalesUnitPrice $FLOAT DEFAULT 0,
  ARSalesDiscount $FLOAT DEFAULT 0,
  ARSalesRate $FLOAT DEFAULT 0,
  ARSalesTaxPrice $FLOAT DEFAULT 0,
  ARSalesPrice $FLOAT DEFAULT 0,
  SalesNo $TEXT DEFAULT '',
  SalesItm $INT DEFAULT 0,
  CustomerOrderNo $TEXT DEFAULT '',
  AROKQuantity $FLOAT DEFAULT 0,
  ARQuantity $FLOAT DEFAULT 0,
  ARTaxPrice $FLOAT DEFAULT 0,
  ARPrice $FLOAT DEFAULT 0,
  ARDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (ARNo, Itm)
);

CREATE TABLE DueSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoPayment $BIT DEFAULT 1,
  PaymentType $TEXT DEFAULT '',
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE APSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  AutoPrint $BIT DEFAULT 0,
  DefaultRowCount $INT DEFAULT 0
);

CREATE TABLE ARSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoCustomerAddress $BIT DEFAULT 0,
  AutoCheck $BIT DEFAULT 0,
  AutoPayment $BIT DEFAULT 0,
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  AutoPrint $BIT DEFAULT 0,
  DefaultRowCount $INT DEFAULT 0
);

CREATE TABLE AcceptSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AutoPayment $BIT DEFAULT 1,
  PaymentType $TEXT DEFAULT '',
  DefaultAccountName $TEXT DEFAULT '',
  AutoPerson $TEXT DEFAULT '',
  AutoPrint $BIT DEFAULT 0
);

CREATE TABLE OtherPaymentTable (
  OtherPaymentNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  OtherPaymentDate $DATE,
  OtherPaymentPerson $TEXT DEFAULT '',
  OtherPaymentCustomerNo $TEXT DEFAULT '',
  OtherPaymentOtherNo $TEXT DEFAULT '',
  OtherPaymentType $TEXT DEFAULT '',
  OtherPaymentAccount $TEXT DEFAULT '',
  OtherPaymentSummary $TEXT DEFAULT '',
  OtherPaymentTotalPrice $FLOAT DEFAULT 0,
  OtherPaymentDept $TEXT DEFAULT '',
  OtherPaymentNote $TEXT DEFAULT '',
  OtherPaymentWorkPerson $TEXT DEFAULT '',
  OtherPaymentWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE OtherPaymentDetailTable (
  OtherPaymentNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  MoneyType $TEXT DEFAULT '',
  OtherPaymentPrice $FLOAT DEFAULT 0,
  OtherPaymentInvoiceType $TEXT DEFAULT '',
  OtherPaymentInvoiceNo $TEXT DEFAULT '',
  OtherPaymentDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (OtherPaymentNo, Itm)
);

CREATE TABLE OtherAcceptTable (
  OtherAcceptNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  OtherAcceptDate $DATE,
  OtherAcceptPerson $TEXT DEFAULT '',
  OtherAcceptCustomerNo $TEXT DEFAULT '',
  OtherAcceptOtherNo $TEXT DEFAULT '',
  OtherAcceptType $TEXT DEFAULT '',
  OtherAcceptAccount $TEXT DEFAULT '',
  OtherAcceptSummary $TEXT DEFAULT '',
  OtherAcceptTotalPrice $FLOAT DEFAULT 0,
  OtherAcceptDept $TEXT DEFAULT '',
  OtherAcceptNote $TEXT DEFAULT '',
  OtherAcceptWorkPerson $TEXT DEFAULT '',
  OtherAcceptWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE OtherAcceptDetailTable (
  OtherAcceptNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  OtherAcceptMoneyType $TEXT DEFAULT '',
  OtherAcceptPrice $FLOAT DEFAULT 0,
  OtherAcceptInvoiceType $TEXT DEFAULT '',
  OtherAcceptInvoiceNo $TEXT DEFAULT '',
  OtherAcceptDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (OtherAcceptNo, Itm)
);

CREATE TABLE AccountMoveTable (
  AccountMoveNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  AccountMoveDate $DATE,
  AccountMovePerson $TEXT DEFAULT '',
  AccountMoveDept $TEXT DEFAULT '',
  AccountMoveOtherNo $TEXT DEFAULT '',
  AccountMoveIn $TEXT DEFAULT '',
  AccountMoveOut $TEXT DEFAULT '',
  AccountMovePrice $FLOAT DEFAULT 0,
  AccountMoveSummary $TEXT DEFAULT '',
  AccountMoveNote $TEXT DEFAULT '',
  AccountMoveWorkPerson $TEXT DEFAULT '',
  AccountMoveWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE JZTable (
  JZNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  JZDate $DATE,
  JZPerson $TEXT DEFAULT '',
  JZDept $TEXT DEFAULT '',
  JZAccountName $TEXT DEFAULT '',
  JZOtherNo $TEXT DEFAULT '',
  JZPrice $FLOAT DEFAULT 0,
  JZYT $TEXT DEFAULT '',
  JZDueDate $DATE,
  JZOkPrice $FLOAT DEFAULT 0,
  JZNote $TEXT DEFAULT '',
  JZWorkPerson $TEXT DEFAULT '',
  JZWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE HKMasterTable (
  HKNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  HKDate $DATE,
  HKPerson $TEXT DEFAULT '',
  HKDept $TEXT DEFAULT '',
  HKState $TEXT DEFAULT '',
  HKAccountName $TEXT DEFAULT '',
  HKPrice $FLOAT DEFAULT 0,
  HKOtherNo $TEXT DEFAULT '',
  HKSummary $TEXT DEFAULT '',
  HKMasterNote $TEXT DEFAULT '',
  HKWorkPerson $TEXT DEFAULT '',
  HKWorkDate $DATE,
  UserEditFlag $ROWVERSION
);

CREATE TABLE HKDetailTable1 (
  HKNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  JKNo $TEXT DEFAULT '',
  HKDetailPrice $FLOAT DEFAULT 0,
  PRIMARY KEY (HKNo, Itm)
);

CREATE TABLE HKDetailTable2 (
  HKNo $TEXT NOT NULL DEFAULT '',
  Itm $INT DEFAULT 0 NOT NULL,
  MoneyType $TEXT DEFAULT '',
  HKDetailPrice1 $FLOAT DEFAULT 0,
  HKInvoiceType $TEXT DEFAULT '',
  HKInvoiceNo $TEXT DEFAULT '',
  HKDetailNote $TEXT DEFAULT '',
  PRIMARY KEY (HKNo, Itm)
);

CREATE TABLE HKSetTable (
  UserNo $TEXT NOT NULL DEFAULT '' PRIMARY KEY,
  HKState $TEXT DEFAULT '报销',
  HKAccountName $TEXT DEFAULT '',
  DefaultRowCount1 $INT DEFAULT 1,
  DefaultRowCount2 $INT DEFAULT 1,
  AutoPrint $BIT DEFAULT 0
);
