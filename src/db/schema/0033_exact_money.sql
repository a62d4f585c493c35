-- Amounts (the columns the field dictionary types as "Price" or
-- "TotalPrice": line amounts, taxes, discounts, totals, paid, settled and
-- open amounts, balances, ledger amounts) were kept as binary floating
-- point. They are now exact numbers with four decimal places.
--
-- PostgreSQL keeps them as numeric(19,4): the conversion rounds what is
-- held to four places, so that residues such as -2.8e-17 become 0. The
-- amounts the cost procedures compute from unit costs (the ledger's, the
-- monthly table's and the cost of delivered and returned lines) are
-- numeric(1000,4), which holds any finite double at four places: an
-- average over stock that went below zero can reach values far beyond the
-- range of an amount, which these columns keep as the procedure computed
-- them, as they did before. A value that is not finite, or elsewhere one
-- that money cannot hold (15 digits before the point), becomes NULL: such
-- values were never valid amounts.
--
-- SQLite keeps REAL values that the program always writes rounded to four
-- places and sums in fixed point (kelvo_msum, registered on every
-- connection); this step rounds what older files hold.
--
-- Quantities, unit prices and unit costs, discount and tax rates and unit
-- relations stay floating point. The views are made again after the steps;
-- the ledger functions read the amounts as they did, as double precision.

-- @pg
CREATE FUNCTION kelvo_exact_money(double precision) RETURNS numeric(19,4) AS $$
  SELECT CASE WHEN abs($1) < 1e15 THEN round(CAST($1 AS numeric), 4) END $$ LANGUAGE sql IMMUTABLE;

-- @pg
ALTER TABLE CustomerTable
  ALTER COLUMN CustomerGivePrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerGivePrice);

-- @pg
ALTER TABLE AccountTable
  ALTER COLUMN AccountBalance TYPE numeric(19,4) USING kelvo_exact_money(AccountBalance);

-- @pg
ALTER TABLE ItemInOutDetailTable
  ALTER COLUMN ItemInOutPrice TYPE numeric(19,4) USING kelvo_exact_money(ItemInOutPrice);

-- @pg
ALTER TABLE SpeakforMasterTable
  ALTER COLUMN PaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(PaymentPrice),
  ALTER COLUMN SpeakforTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(SpeakforTotalTaxPrice),
  ALTER COLUMN SpeakforTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(SpeakforTotalPrice);

-- @pg
ALTER TABLE SpeakforDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN ItemPrice TYPE numeric(19,4) USING kelvo_exact_money(ItemPrice);

-- @pg
ALTER TABLE StockinMasterTable
  ALTER COLUMN StockinFreePrice TYPE numeric(19,4) USING kelvo_exact_money(StockinFreePrice),
  ALTER COLUMN StockinTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(StockinTotalTaxPrice),
  ALTER COLUMN StockinTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(StockinTotalPrice),
  ALTER COLUMN StockinPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(StockinPaymentPrice);

-- @pg
ALTER TABLE StockinDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN ItemPrice TYPE numeric(19,4) USING kelvo_exact_money(ItemPrice);

-- @pg
ALTER TABLE BackoutMasterTable
  ALTER COLUMN BackoutTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(BackoutTotalTaxPrice),
  ALTER COLUMN BackoutTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(BackoutTotalPrice),
  ALTER COLUMN BackoutPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(BackoutPaymentPrice);

-- @pg
ALTER TABLE BackoutDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN ItemPrice TYPE numeric(19,4) USING kelvo_exact_money(ItemPrice);

-- @pg
ALTER TABLE QuotationMasterTable
  ALTER COLUMN QuotationTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(QuotationTotalTaxPrice),
  ALTER COLUMN QuotationTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(QuotationTotalPrice),
  ALTER COLUMN QuotationTotalFLPrice TYPE numeric(19,4) USING kelvo_exact_money(QuotationTotalFLPrice);

-- @pg
ALTER TABLE QuotationDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN QuotationPrice TYPE numeric(19,4) USING kelvo_exact_money(QuotationPrice);

-- @pg
ALTER TABLE SalesSpeakforMasterTable
  ALTER COLUMN PaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(PaymentPrice),
  ALTER COLUMN SalesSpeakforTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesSpeakforTotalTaxPrice),
  ALTER COLUMN SalesSpeakforFreePrice TYPE numeric(19,4) USING kelvo_exact_money(SalesSpeakforFreePrice),
  ALTER COLUMN SalesSpeakforTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesSpeakforTotalPrice),
  ALTER COLUMN SalesSpeakforTotalFLPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesSpeakforTotalFLPrice);

-- @pg
ALTER TABLE SalesSpeakforDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN SalesSpeakforPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesSpeakforPrice);

-- @pg
ALTER TABLE SalesMasterTable
  ALTER COLUMN SalesPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesPaymentPrice),
  ALTER COLUMN SalesTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesTotalPrice),
  ALTER COLUMN SalesTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesTotalTaxPrice),
  ALTER COLUMN SalesFreePrice TYPE numeric(19,4) USING kelvo_exact_money(SalesFreePrice),
  ALTER COLUMN SalesTotalFLPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesTotalFLPrice);

-- @pg
ALTER TABLE SalesDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN SalesPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesPrice),
  ALTER COLUMN SalesCostPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(SalesCostPrice) < 'Infinity' THEN round(CAST(SalesCostPrice AS numeric), 4) END;

-- @pg
ALTER TABLE SalesBackoutMasterTable
  ALTER COLUMN SalesBackoutPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesBackoutPaymentPrice),
  ALTER COLUMN SalesBackoutTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesBackoutTotalTaxPrice),
  ALTER COLUMN SalesBackoutTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesBackoutTotalPrice),
  ALTER COLUMN SalesBackoutTotalFLPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesBackoutTotalFLPrice);

-- @pg
ALTER TABLE SalesBackoutDetailTable
  ALTER COLUMN TaxPrice TYPE numeric(19,4) USING kelvo_exact_money(TaxPrice),
  ALTER COLUMN SalesBackoutPrice TYPE numeric(19,4) USING kelvo_exact_money(SalesBackoutPrice),
  ALTER COLUMN SalesBackoutCostPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(SalesBackoutCostPrice) < 'Infinity' THEN round(CAST(SalesBackoutCostPrice AS numeric), 4) END;

-- @pg
ALTER TABLE InStocksMasterTable
  ALTER COLUMN InStocksTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(InStocksTotalPrice);

-- @pg
ALTER TABLE InStocksDetailTable
  ALTER COLUMN InStocksPrice TYPE numeric(19,4) USING kelvo_exact_money(InStocksPrice);

-- @pg
ALTER TABLE OutStocksMasterTable
  ALTER COLUMN OutStocksTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(OutStocksTotalPrice);

-- @pg
ALTER TABLE OutStocksDetailTable
  ALTER COLUMN OutStocksPrice TYPE numeric(19,4) USING kelvo_exact_money(OutStocksPrice);

-- @pg
ALTER TABLE MoveMasterTable
  ALTER COLUMN MoveTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(MoveTotalPrice);

-- @pg
ALTER TABLE MoveDetailTable
  ALTER COLUMN MovePrice TYPE numeric(19,4) USING kelvo_exact_money(MovePrice);

-- @pg
ALTER TABLE CheckStocksMasterTable
  ALTER COLUMN CheckStockTotDiffPrice TYPE numeric(19,4) USING kelvo_exact_money(CheckStockTotDiffPrice);

-- @pg
ALTER TABLE CheckStocksDetailTable
  ALTER COLUMN DifferenceStocksPrice TYPE numeric(19,4) USING kelvo_exact_money(DifferenceStocksPrice);

-- @pg
ALTER TABLE ItemMoveTable
  ALTER COLUMN ItemMoveInPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(ItemMoveInPrice) < 'Infinity' THEN round(CAST(ItemMoveInPrice AS numeric), 4) END,
  ALTER COLUMN ItemMoveOutPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(ItemMoveOutPrice) < 'Infinity' THEN round(CAST(ItemMoveOutPrice AS numeric), 4) END,
  ALTER COLUMN ItemMoveStocksPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(ItemMoveStocksPrice) < 'Infinity' THEN round(CAST(ItemMoveStocksPrice AS numeric), 4) END,
  ALTER COLUMN ItemMoveInTaxPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(ItemMoveInTaxPrice) < 'Infinity' THEN round(CAST(ItemMoveInTaxPrice AS numeric), 4) END;

-- @pg
ALTER TABLE MonthInOutStocksTable
  ALTER COLUMN StartPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(StartPrice) < 'Infinity' THEN round(CAST(StartPrice AS numeric), 4) END,
  ALTER COLUMN CurrentInPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(CurrentInPrice) < 'Infinity' THEN round(CAST(CurrentInPrice AS numeric), 4) END,
  ALTER COLUMN CurrentOutPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(CurrentOutPrice) < 'Infinity' THEN round(CAST(CurrentOutPrice AS numeric), 4) END,
  ALTER COLUMN EndPrice TYPE numeric(1000,4)
    USING CASE WHEN abs(EndPrice) < 'Infinity' THEN round(CAST(EndPrice AS numeric), 4) END;

-- @pg
ALTER TABLE MonthRateTable
  ALTER COLUMN TotSalesPrice TYPE numeric(19,4) USING kelvo_exact_money(TotSalesPrice),
  ALTER COLUMN TotFreePrice TYPE numeric(19,4) USING kelvo_exact_money(TotFreePrice),
  ALTER COLUMN TotCostPrice TYPE numeric(19,4) USING kelvo_exact_money(TotCostPrice),
  ALTER COLUMN TotAcceptPrice TYPE numeric(19,4) USING kelvo_exact_money(TotAcceptPrice),
  ALTER COLUMN TotPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(TotPaymentPrice),
  ALTER COLUMN TotRatePrice TYPE numeric(19,4) USING kelvo_exact_money(TotRatePrice);

-- @pg
ALTER TABLE InOutStocksMasterTable
  ALTER COLUMN InTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(InTotalPrice),
  ALTER COLUMN OutTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(OutTotalPrice);

-- @pg
ALTER TABLE InOutStocksInTable
  ALTER COLUMN InOutStocksInPrice TYPE numeric(19,4) USING kelvo_exact_money(InOutStocksInPrice);

-- @pg
ALTER TABLE InOutStocksOutTable
  ALTER COLUMN InOutStocksOutPrice TYPE numeric(19,4) USING kelvo_exact_money(InOutStocksOutPrice);

-- @pg
ALTER TABLE CostMasterTable
  ALTER COLUMN CostTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(CostTotalPrice);

-- @pg
ALTER TABLE CostDetailTable
  ALTER COLUMN CostPrice TYPE numeric(19,4) USING kelvo_exact_money(CostPrice);

-- @pg
ALTER TABLE CustomerPaymentTable
  ALTER COLUMN CustomerTotPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerTotPrice),
  ALTER COLUMN CustomerFreePrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerFreePrice),
  ALTER COLUMN CustomerPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerPaymentPrice),
  ALTER COLUMN CustomerPaymentOkPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerPaymentOkPrice),
  ALTER COLUMN CustomerPaymentNoPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerPaymentNoPrice);

-- @pg
ALTER TABLE DueMasterTable
  ALTER COLUMN DuePrice TYPE numeric(19,4) USING kelvo_exact_money(DuePrice),
  ALTER COLUMN DueTotPrice TYPE numeric(19,4) USING kelvo_exact_money(DueTotPrice);

-- @pg
ALTER TABLE DueDetailTable
  ALTER COLUMN DueAllPrice TYPE numeric(19,4) USING kelvo_exact_money(DueAllPrice),
  ALTER COLUMN DueFreePrice TYPE numeric(19,4) USING kelvo_exact_money(DueFreePrice),
  ALTER COLUMN DuePrice TYPE numeric(19,4) USING kelvo_exact_money(DuePrice),
  ALTER COLUMN DueOkPrice TYPE numeric(19,4) USING kelvo_exact_money(DueOkPrice),
  ALTER COLUMN DueNoPrice TYPE numeric(19,4) USING kelvo_exact_money(DueNoPrice),
  ALTER COLUMN DueDetailPrice TYPE numeric(19,4) USING kelvo_exact_money(DueDetailPrice);

-- @pg
ALTER TABLE CXTable
  ALTER COLUMN CXPrice TYPE numeric(19,4) USING kelvo_exact_money(CXPrice);

-- @pg
ALTER TABLE MoneyMoveTable
  ALTER COLUMN MoneyMovePrice TYPE numeric(19,4) USING kelvo_exact_money(MoneyMovePrice);

-- @pg
ALTER TABLE CustomerAcceptTable
  ALTER COLUMN CustomerTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerTotalPrice),
  ALTER COLUMN CustomerFreePrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerFreePrice),
  ALTER COLUMN CustomerAcceptPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerAcceptPrice),
  ALTER COLUMN CustomerAcceptOkPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerAcceptOkPrice),
  ALTER COLUMN CustomerAcceptNoPrice TYPE numeric(19,4) USING kelvo_exact_money(CustomerAcceptNoPrice);

-- @pg
ALTER TABLE AcceptMasterTable
  ALTER COLUMN AcceptPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptPrice),
  ALTER COLUMN AcceptTotPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptTotPrice);

-- @pg
ALTER TABLE AcceptDetailTable
  ALTER COLUMN AcceptAllPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptAllPrice),
  ALTER COLUMN AcceptFreePrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptFreePrice),
  ALTER COLUMN AcceptPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptPrice),
  ALTER COLUMN AcceptOKPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptOKPrice),
  ALTER COLUMN AcceptNoPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptNoPrice),
  ALTER COLUMN AcceptDetailPrice TYPE numeric(19,4) USING kelvo_exact_money(AcceptDetailPrice);

-- @pg
ALTER TABLE AcceptCXTable
  ALTER COLUMN CXPrice TYPE numeric(19,4) USING kelvo_exact_money(CXPrice);

-- @pg
ALTER TABLE APMasterTable
  ALTER COLUMN APPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(APPaymentPrice),
  ALTER COLUMN APTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(APTotalPrice),
  ALTER COLUMN APTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(APTotalTaxPrice),
  ALTER COLUMN APFreePrice TYPE numeric(19,4) USING kelvo_exact_money(APFreePrice);

-- @pg
ALTER TABLE APDetailTable
  ALTER COLUMN APStockinTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(APStockinTaxPrice),
  ALTER COLUMN APStockinPrice TYPE numeric(19,4) USING kelvo_exact_money(APStockinPrice),
  ALTER COLUMN APTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(APTaxPrice),
  ALTER COLUMN APPrice TYPE numeric(19,4) USING kelvo_exact_money(APPrice);

-- @pg
ALTER TABLE ARMasterTable
  ALTER COLUMN ARPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(ARPaymentPrice),
  ALTER COLUMN ARTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(ARTotalPrice),
  ALTER COLUMN ARTotalTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(ARTotalTaxPrice),
  ALTER COLUMN ARFreePrice TYPE numeric(19,4) USING kelvo_exact_money(ARFreePrice);

-- @pg
ALTER TABLE ARDetailTable
  ALTER COLUMN ARSalesTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(ARSalesTaxPrice),
  ALTER COLUMN ARSalesPrice TYPE numeric(19,4) USING kelvo_exact_money(ARSalesPrice),
  ALTER COLUMN ARTaxPrice TYPE numeric(19,4) USING kelvo_exact_money(ARTaxPrice),
  ALTER COLUMN ARPrice TYPE numeric(19,4) USING kelvo_exact_money(ARPrice);

-- @pg
ALTER TABLE OtherPaymentTable
  ALTER COLUMN OtherPaymentTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(OtherPaymentTotalPrice);

-- @pg
ALTER TABLE OtherPaymentDetailTable
  ALTER COLUMN OtherPaymentPrice TYPE numeric(19,4) USING kelvo_exact_money(OtherPaymentPrice);

-- @pg
ALTER TABLE OtherAcceptTable
  ALTER COLUMN OtherAcceptTotalPrice TYPE numeric(19,4) USING kelvo_exact_money(OtherAcceptTotalPrice);

-- @pg
ALTER TABLE OtherAcceptDetailTable
  ALTER COLUMN OtherAcceptPrice TYPE numeric(19,4) USING kelvo_exact_money(OtherAcceptPrice);

-- @pg
ALTER TABLE AccountMoveTable
  ALTER COLUMN AccountMovePrice TYPE numeric(19,4) USING kelvo_exact_money(AccountMovePrice);

-- @pg
ALTER TABLE JZTable
  ALTER COLUMN JZPrice TYPE numeric(19,4) USING kelvo_exact_money(JZPrice),
  ALTER COLUMN JZOkPrice TYPE numeric(19,4) USING kelvo_exact_money(JZOkPrice);

-- @pg
ALTER TABLE HKMasterTable
  ALTER COLUMN HKPrice TYPE numeric(19,4) USING kelvo_exact_money(HKPrice);

-- @pg
ALTER TABLE HKDetailTable1
  ALTER COLUMN HKDetailPrice TYPE numeric(19,4) USING kelvo_exact_money(HKDetailPrice);

-- @pg
ALTER TABLE HKDetailTable2
  ALTER COLUMN HKDetailPrice1 TYPE numeric(19,4) USING kelvo_exact_money(HKDetailPrice1);

-- @pg
DROP FUNCTION kelvo_exact_money(double precision);

-- @sqlite
UPDATE CustomerTable
   SET CustomerGivePrice = ROUND(CustomerGivePrice, 4)
 WHERE CustomerGivePrice <> ROUND(CustomerGivePrice, 4);

-- @sqlite
UPDATE AccountTable
   SET AccountBalance = ROUND(AccountBalance, 4)
 WHERE AccountBalance <> ROUND(AccountBalance, 4);

-- @sqlite
UPDATE ItemInOutDetailTable
   SET ItemInOutPrice = ROUND(ItemInOutPrice, 4)
 WHERE ItemInOutPrice <> ROUND(ItemInOutPrice, 4);

-- @sqlite
UPDATE SpeakforMasterTable
   SET PaymentPrice = ROUND(PaymentPrice, 4),
       SpeakforTotalTaxPrice = ROUND(SpeakforTotalTaxPrice, 4),
       SpeakforTotalPrice = ROUND(SpeakforTotalPrice, 4)
 WHERE PaymentPrice <> ROUND(PaymentPrice, 4)
    OR SpeakforTotalTaxPrice <> ROUND(SpeakforTotalTaxPrice, 4)
    OR SpeakforTotalPrice <> ROUND(SpeakforTotalPrice, 4);

-- @sqlite
UPDATE SpeakforDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       ItemPrice = ROUND(ItemPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR ItemPrice <> ROUND(ItemPrice, 4);

-- @sqlite
UPDATE StockinMasterTable
   SET StockinFreePrice = ROUND(StockinFreePrice, 4),
       StockinTotalTaxPrice = ROUND(StockinTotalTaxPrice, 4),
       StockinTotalPrice = ROUND(StockinTotalPrice, 4),
       StockinPaymentPrice = ROUND(StockinPaymentPrice, 4)
 WHERE StockinFreePrice <> ROUND(StockinFreePrice, 4)
    OR StockinTotalTaxPrice <> ROUND(StockinTotalTaxPrice, 4)
    OR StockinTotalPrice <> ROUND(StockinTotalPrice, 4)
    OR StockinPaymentPrice <> ROUND(StockinPaymentPrice, 4);

-- @sqlite
UPDATE StockinDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       ItemPrice = ROUND(ItemPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR ItemPrice <> ROUND(ItemPrice, 4);

-- @sqlite
UPDATE BackoutMasterTable
   SET BackoutTotalTaxPrice = ROUND(BackoutTotalTaxPrice, 4),
       BackoutTotalPrice = ROUND(BackoutTotalPrice, 4),
       BackoutPaymentPrice = ROUND(BackoutPaymentPrice, 4)
 WHERE BackoutTotalTaxPrice <> ROUND(BackoutTotalTaxPrice, 4)
    OR BackoutTotalPrice <> ROUND(BackoutTotalPrice, 4)
    OR BackoutPaymentPrice <> ROUND(BackoutPaymentPrice, 4);

-- @sqlite
UPDATE BackoutDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       ItemPrice = ROUND(ItemPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR ItemPrice <> ROUND(ItemPrice, 4);

-- @sqlite
UPDATE QuotationMasterTable
   SET QuotationTotalTaxPrice = ROUND(QuotationTotalTaxPrice, 4),
       QuotationTotalPrice = ROUND(QuotationTotalPrice, 4),
       QuotationTotalFLPrice = ROUND(QuotationTotalFLPrice, 4)
 WHERE QuotationTotalTaxPrice <> ROUND(QuotationTotalTaxPrice, 4)
    OR QuotationTotalPrice <> ROUND(QuotationTotalPrice, 4)
    OR QuotationTotalFLPrice <> ROUND(QuotationTotalFLPrice, 4);

-- @sqlite
UPDATE QuotationDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       QuotationPrice = ROUND(QuotationPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR QuotationPrice <> ROUND(QuotationPrice, 4);

-- @sqlite
UPDATE SalesSpeakforMasterTable
   SET PaymentPrice = ROUND(PaymentPrice, 4),
       SalesSpeakforTotalTaxPrice = ROUND(SalesSpeakforTotalTaxPrice, 4),
       SalesSpeakforFreePrice = ROUND(SalesSpeakforFreePrice, 4),
       SalesSpeakforTotalPrice = ROUND(SalesSpeakforTotalPrice, 4),
       SalesSpeakforTotalFLPrice = ROUND(SalesSpeakforTotalFLPrice, 4)
 WHERE PaymentPrice <> ROUND(PaymentPrice, 4)
    OR SalesSpeakforTotalTaxPrice <> ROUND(SalesSpeakforTotalTaxPrice, 4)
    OR SalesSpeakforFreePrice <> ROUND(SalesSpeakforFreePrice, 4)
    OR SalesSpeakforTotalPrice <> ROUND(SalesSpeakforTotalPrice, 4)
    OR SalesSpeakforTotalFLPrice <> ROUND(SalesSpeakforTotalFLPrice, 4);

-- @sqlite
UPDATE SalesSpeakforDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       SalesSpeakforPrice = ROUND(SalesSpeakforPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR SalesSpeakforPrice <> ROUND(SalesSpeakforPrice, 4);

-- @sqlite
UPDATE SalesMasterTable
   SET SalesPaymentPrice = ROUND(SalesPaymentPrice, 4),
       SalesTotalPrice = ROUND(SalesTotalPrice, 4),
       SalesTotalTaxPrice = ROUND(SalesTotalTaxPrice, 4),
       SalesFreePrice = ROUND(SalesFreePrice, 4),
       SalesTotalFLPrice = ROUND(SalesTotalFLPrice, 4)
 WHERE SalesPaymentPrice <> ROUND(SalesPaymentPrice, 4)
    OR SalesTotalPrice <> ROUND(SalesTotalPrice, 4)
    OR SalesTotalTaxPrice <> ROUND(SalesTotalTaxPrice, 4)
    OR SalesFreePrice <> ROUND(SalesFreePrice, 4)
    OR SalesTotalFLPrice <> ROUND(SalesTotalFLPrice, 4);

-- @sqlite
UPDATE SalesDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       SalesPrice = ROUND(SalesPrice, 4),
       SalesCostPrice = ROUND(SalesCostPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR SalesPrice <> ROUND(SalesPrice, 4)
    OR SalesCostPrice <> ROUND(SalesCostPrice, 4);

-- @sqlite
UPDATE SalesBackoutMasterTable
   SET SalesBackoutPaymentPrice = ROUND(SalesBackoutPaymentPrice, 4),
       SalesBackoutTotalTaxPrice = ROUND(SalesBackoutTotalTaxPrice, 4),
       SalesBackoutTotalPrice = ROUND(SalesBackoutTotalPrice, 4),
       SalesBackoutTotalFLPrice = ROUND(SalesBackoutTotalFLPrice, 4)
 WHERE SalesBackoutPaymentPrice <> ROUND(SalesBackoutPaymentPrice, 4)
    OR SalesBackoutTotalTaxPrice <> ROUND(SalesBackoutTotalTaxPrice, 4)
    OR SalesBackoutTotalPrice <> ROUND(SalesBackoutTotalPrice, 4)
    OR SalesBackoutTotalFLPrice <> ROUND(SalesBackoutTotalFLPrice, 4);

-- @sqlite
UPDATE SalesBackoutDetailTable
   SET TaxPrice = ROUND(TaxPrice, 4),
       SalesBackoutPrice = ROUND(SalesBackoutPrice, 4),
       SalesBackoutCostPrice = ROUND(SalesBackoutCostPrice, 4)
 WHERE TaxPrice <> ROUND(TaxPrice, 4)
    OR SalesBackoutPrice <> ROUND(SalesBackoutPrice, 4)
    OR SalesBackoutCostPrice <> ROUND(SalesBackoutCostPrice, 4);

-- @sqlite
UPDATE InStocksMasterTable
   SET InStocksTotalPrice = ROUND(InStocksTotalPrice, 4)
 WHERE InStocksTotalPrice <> ROUND(InStocksTotalPrice, 4);

-- @sqlite
UPDATE InStocksDetailTable
   SET InStocksPrice = ROUND(InStocksPrice, 4)
 WHERE InStocksPrice <> ROUND(InStocksPrice, 4);

-- @sqlite
UPDATE OutStocksMasterTable
   SET OutStocksTotalPrice = ROUND(OutStocksTotalPrice, 4)
 WHERE OutStocksTotalPrice <> ROUND(OutStocksTotalPrice, 4);

-- @sqlite
UPDATE OutStocksDetailTable
   SET OutStocksPrice = ROUND(OutStocksPrice, 4)
 WHERE OutStocksPrice <> ROUND(OutStocksPrice, 4);

-- @sqlite
UPDATE MoveMasterTable
   SET MoveTotalPrice = ROUND(MoveTotalPrice, 4)
 WHERE MoveTotalPrice <> ROUND(MoveTotalPrice, 4);

-- @sqlite
UPDATE MoveDetailTable
   SET MovePrice = ROUND(MovePrice, 4)
 WHERE MovePrice <> ROUND(MovePrice, 4);

-- @sqlite
UPDATE CheckStocksMasterTable
   SET CheckStockTotDiffPrice = ROUND(CheckStockTotDiffPrice, 4)
 WHERE CheckStockTotDiffPrice <> ROUND(CheckStockTotDiffPrice, 4);

-- @sqlite
UPDATE CheckStocksDetailTable
   SET DifferenceStocksPrice = ROUND(DifferenceStocksPrice, 4)
 WHERE DifferenceStocksPrice <> ROUND(DifferenceStocksPrice, 4);

-- @sqlite
UPDATE ItemMoveTable
   SET ItemMoveInPrice = ROUND(ItemMoveInPrice, 4),
       ItemMoveOutPrice = ROUND(ItemMoveOutPrice, 4),
       ItemMoveStocksPrice = ROUND(ItemMoveStocksPrice, 4),
       ItemMoveInTaxPrice = ROUND(ItemMoveInTaxPrice, 4)
 WHERE ItemMoveInPrice <> ROUND(ItemMoveInPrice, 4)
    OR ItemMoveOutPrice <> ROUND(ItemMoveOutPrice, 4)
    OR ItemMoveStocksPrice <> ROUND(ItemMoveStocksPrice, 4)
    OR ItemMoveInTaxPrice <> ROUND(ItemMoveInTaxPrice, 4);

-- @sqlite
UPDATE MonthInOutStocksTable
   SET StartPrice = ROUND(StartPrice, 4),
       CurrentInPrice = ROUND(CurrentInPrice, 4),
       CurrentOutPrice = ROUND(CurrentOutPrice, 4),
       EndPrice = ROUND(EndPrice, 4)
 WHERE StartPrice <> ROUND(StartPrice, 4)
    OR CurrentInPrice <> ROUND(CurrentInPrice, 4)
    OR CurrentOutPrice <> ROUND(CurrentOutPrice, 4)
    OR EndPrice <> ROUND(EndPrice, 4);

-- @sqlite
UPDATE MonthRateTable
   SET TotSalesPrice = ROUND(TotSalesPrice, 4),
       TotFreePrice = ROUND(TotFreePrice, 4),
       TotCostPrice = ROUND(TotCostPrice, 4),
       TotAcceptPrice = ROUND(TotAcceptPrice, 4),
       TotPaymentPrice = ROUND(TotPaymentPrice, 4),
       TotRatePrice = ROUND(TotRatePrice, 4)
 WHERE TotSalesPrice <> ROUND(TotSalesPrice, 4)
    OR TotFreePrice <> ROUND(TotFreePrice, 4)
    OR TotCostPrice <> ROUND(TotCostPrice, 4)
    OR TotAcceptPrice <> ROUND(TotAcceptPrice, 4)
    OR TotPaymentPrice <> ROUND(TotPaymentPrice, 4)
    OR TotRatePrice <> ROUND(TotRatePrice, 4);

-- @sqlite
UPDATE InOutStocksMasterTable
   SET InTotalPrice = ROUND(InTotalPrice, 4),
       OutTotalPrice = ROUND(OutTotalPrice, 4)
 WHERE InTotalPrice <> ROUND(InTotalPrice, 4)
    OR OutTotalPrice <> ROUND(OutTotalPrice, 4);

-- @sqlite
UPDATE InOutStocksInTable
   SET InOutStocksInPrice = ROUND(InOutStocksInPrice, 4)
 WHERE InOutStocksInPrice <> ROUND(InOutStocksInPrice, 4);

-- @sqlite
UPDATE InOutStocksOutTable
   SET InOutStocksOutPrice = ROUND(InOutStocksOutPrice, 4)
 WHERE InOutStocksOutPrice <> ROUND(InOutStocksOutPrice, 4);

-- @sqlite
UPDATE CostMasterTable
   SET CostTotalPrice = ROUND(CostTotalPrice, 4)
 WHERE CostTotalPrice <> ROUND(CostTotalPrice, 4);

-- @sqlite
UPDATE CostDetailTable
   SET CostPrice = ROUND(CostPrice, 4)
 WHERE CostPrice <> ROUND(CostPrice, 4);

-- @sqlite
UPDATE CustomerPaymentTable
   SET CustomerTotPrice = ROUND(CustomerTotPrice, 4),
       CustomerFreePrice = ROUND(CustomerFreePrice, 4),
       CustomerPaymentPrice = ROUND(CustomerPaymentPrice, 4),
       CustomerPaymentOkPrice = ROUND(CustomerPaymentOkPrice, 4),
       CustomerPaymentNoPrice = ROUND(CustomerPaymentNoPrice, 4)
 WHERE CustomerTotPrice <> ROUND(CustomerTotPrice, 4)
    OR CustomerFreePrice <> ROUND(CustomerFreePrice, 4)
    OR CustomerPaymentPrice <> ROUND(CustomerPaymentPrice, 4)
    OR CustomerPaymentOkPrice <> ROUND(CustomerPaymentOkPrice, 4)
    OR CustomerPaymentNoPrice <> ROUND(CustomerPaymentNoPrice, 4);

-- @sqlite
UPDATE DueMasterTable
   SET DuePrice = ROUND(DuePrice, 4),
       DueTotPrice = ROUND(DueTotPrice, 4)
 WHERE DuePrice <> ROUND(DuePrice, 4)
    OR DueTotPrice <> ROUND(DueTotPrice, 4);

-- @sqlite
UPDATE DueDetailTable
   SET DueAllPrice = ROUND(DueAllPrice, 4),
       DueFreePrice = ROUND(DueFreePrice, 4),
       DuePrice = ROUND(DuePrice, 4),
       DueOkPrice = ROUND(DueOkPrice, 4),
       DueNoPrice = ROUND(DueNoPrice, 4),
       DueDetailPrice = ROUND(DueDetailPrice, 4)
 WHERE DueAllPrice <> ROUND(DueAllPrice, 4)
    OR DueFreePrice <> ROUND(DueFreePrice, 4)
    OR DuePrice <> ROUND(DuePrice, 4)
    OR DueOkPrice <> ROUND(DueOkPrice, 4)
    OR DueNoPrice <> ROUND(DueNoPrice, 4)
    OR DueDetailPrice <> ROUND(DueDetailPrice, 4);

-- @sqlite
UPDATE CXTable
   SET CXPrice = ROUND(CXPrice, 4)
 WHERE CXPrice <> ROUND(CXPrice, 4);

-- @sqlite
UPDATE MoneyMoveTable
   SET MoneyMovePrice = ROUND(MoneyMovePrice, 4)
 WHERE MoneyMovePrice <> ROUND(MoneyMovePrice, 4);

-- @sqlite
UPDATE CustomerAcceptTable
   SET CustomerTotalPrice = ROUND(CustomerTotalPrice, 4),
       CustomerFreePrice = ROUND(CustomerFreePrice, 4),
       CustomerAcceptPrice = ROUND(CustomerAcceptPrice, 4),
       CustomerAcceptOkPrice = ROUND(CustomerAcceptOkPrice, 4),
       CustomerAcceptNoPrice = ROUND(CustomerAcceptNoPrice, 4)
 WHERE CustomerTotalPrice <> ROUND(CustomerTotalPrice, 4)
    OR CustomerFreePrice <> ROUND(CustomerFreePrice, 4)
    OR CustomerAcceptPrice <> ROUND(CustomerAcceptPrice, 4)
    OR CustomerAcceptOkPrice <> ROUND(CustomerAcceptOkPrice, 4)
    OR CustomerAcceptNoPrice <> ROUND(CustomerAcceptNoPrice, 4);

-- @sqlite
UPDATE AcceptMasterTable
   SET AcceptPrice = ROUND(AcceptPrice, 4),
       AcceptTotPrice = ROUND(AcceptTotPrice, 4)
 WHERE AcceptPrice <> ROUND(AcceptPrice, 4)
    OR AcceptTotPrice <> ROUND(AcceptTotPrice, 4);

-- @sqlite
UPDATE AcceptDetailTable
   SET AcceptAllPrice = ROUND(AcceptAllPrice, 4),
       AcceptFreePrice = ROUND(AcceptFreePrice, 4),
       AcceptPrice = ROUND(AcceptPrice, 4),
       AcceptOKPrice = ROUND(AcceptOKPrice, 4),
       AcceptNoPrice = ROUND(AcceptNoPrice, 4),
       AcceptDetailPrice = ROUND(AcceptDetailPrice, 4)
 WHERE AcceptAllPrice <> ROUND(AcceptAllPrice, 4)
    OR AcceptFreePrice <> ROUND(AcceptFreePrice, 4)
    OR AcceptPrice <> ROUND(AcceptPrice, 4)
    OR AcceptOKPrice <> ROUND(AcceptOKPrice, 4)
    OR AcceptNoPrice <> ROUND(AcceptNoPrice, 4)
    OR AcceptDetailPrice <> ROUND(AcceptDetailPrice, 4);

-- @sqlite
UPDATE AcceptCXTable
   SET CXPrice = ROUND(CXPrice, 4)
 WHERE CXPrice <> ROUND(CXPrice, 4);

-- @sqlite
UPDATE APMasterTable
   SET APPaymentPrice = ROUND(APPaymentPrice, 4),
       APTotalPrice = ROUND(APTotalPrice, 4),
       APTotalTaxPrice = ROUND(APTotalTaxPrice, 4),
       APFreePrice = ROUND(APFreePrice, 4)
 WHERE APPaymentPrice <> ROUND(APPaymentPrice, 4)
    OR APTotalPrice <> ROUND(APTotalPrice, 4)
    OR APTotalTaxPrice <> ROUND(APTotalTaxPrice, 4)
    OR APFreePrice <> ROUND(APFreePrice, 4);

-- @sqlite
UPDATE APDetailTable
   SET APStockinTaxPrice = ROUND(APStockinTaxPrice, 4),
       APStockinPrice = ROUND(APStockinPrice, 4),
       APTaxPrice = ROUND(APTaxPrice, 4),
       APPrice = ROUND(APPrice, 4)
 WHERE APStockinTaxPrice <> ROUND(APStockinTaxPrice, 4)
    OR APStockinPrice <> ROUND(APStockinPrice, 4)
    OR APTaxPrice <> ROUND(APTaxPrice, 4)
    OR APPrice <> ROUND(APPrice, 4);

-- @sqlite
UPDATE ARMasterTable
   SET ARPaymentPrice = ROUND(ARPaymentPrice, 4),
       ARTotalPrice = ROUND(ARTotalPrice, 4),
       ARTotalTaxPrice = ROUND(ARTotalTaxPrice, 4),
       ARFreePrice = ROUND(ARFreePrice, 4)
 WHERE ARPaymentPrice <> ROUND(ARPaymentPrice, 4)
    OR ARTotalPrice <> ROUND(ARTotalPrice, 4)
    OR ARTotalTaxPrice <> ROUND(ARTotalTaxPrice, 4)
    OR ARFreePrice <> ROUND(ARFreePrice, 4);

-- @sqlite
UPDATE ARDetailTable
   SET ARSalesTaxPrice = ROUND(ARSalesTaxPrice, 4),
       ARSalesPrice = ROUND(ARSalesPrice, 4),
       ARTaxPrice = ROUND(ARTaxPrice, 4),
       ARPrice = ROUND(ARPrice, 4)
 WHERE ARSalesTaxPrice <> ROUND(ARSalesTaxPrice, 4)
    OR ARSalesPrice <> ROUND(ARSalesPrice, 4)
    OR ARTaxPrice <> ROUND(ARTaxPrice, 4)
    OR ARPrice <> ROUND(ARPrice, 4);

-- @sqlite
UPDATE OtherPaymentTable
   SET OtherPaymentTotalPrice = ROUND(OtherPaymentTotalPrice, 4)
 WHERE OtherPaymentTotalPrice <> ROUND(OtherPaymentTotalPrice, 4);

-- @sqlite
UPDATE OtherPaymentDetailTable
   SET OtherPaymentPrice = ROUND(OtherPaymentPrice, 4)
 WHERE OtherPaymentPrice <> ROUND(OtherPaymentPrice, 4);

-- @sqlite
UPDATE OtherAcceptTable
   SET OtherAcceptTotalPrice = ROUND(OtherAcceptTotalPrice, 4)
 WHERE OtherAcceptTotalPrice <> ROUND(OtherAcceptTotalPrice, 4);

-- @sqlite
UPDATE OtherAcceptDetailTable
   SET OtherAcceptPrice = ROUND(OtherAcceptPrice, 4)
 WHERE OtherAcceptPrice <> ROUND(OtherAcceptPrice, 4);

-- @sqlite
UPDATE AccountMoveTable
   SET AccountMovePrice = ROUND(AccountMovePrice, 4)
 WHERE AccountMovePrice <> ROUND(AccountMovePrice, 4);

-- @sqlite
UPDATE JZTable
   SET JZPrice = ROUND(JZPrice, 4),
       JZOkPrice = ROUND(JZOkPrice, 4)
 WHERE JZPrice <> ROUND(JZPrice, 4)
    OR JZOkPrice <> ROUND(JZOkPrice, 4);

-- @sqlite
UPDATE HKMasterTable
   SET HKPrice = ROUND(HKPrice, 4)
 WHERE HKPrice <> ROUND(HKPrice, 4);

-- @sqlite
UPDATE HKDetailTable1
   SET HKDetailPrice = ROUND(HKDetailPrice, 4)
 WHERE HKDetailPrice <> ROUND(HKDetailPrice, 4);

-- @sqlite
UPDATE HKDetailTable2
   SET HKDetailPrice1 = ROUND(HKDetailPrice1, 4)
 WHERE HKDetailPrice1 <> ROUND(HKDetailPrice1, 4);

-- The ledger functions as step 0031 made them, reading the amounts as
-- double precision as before.
-- @pg
CREATE OR REPLACE FUNCTION kelvo_take_pairs(citext[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext, t_post bigint)
LANGUAGE plpgsql VOLATILE SET plan_cache_mode = force_generic_plan AS $$
DECLARE
  busy bigint;
BEGIN
LOOP
  IF EXISTS (SELECT 1 FROM unnest($1, $2) AS p(i, w) WHERE NOT EXISTS
      (SELECT 1 FROM StockinUnitPriceTable s WHERE s.ItemNo = p.i AND s.WarehouseNo = p.w)) THEN
    INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, NearInUnitPrice, MonthAreaUnitPrice)
      SELECT p.i, p.w, 0, 0, 0 FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n) ORDER BY p.n
      ON CONFLICT (ItemNo, WarehouseNo) DO UPDATE SET AreaUnitPrice = excluded.AreaUnitPrice WHERE 1 = 0;
    EXIT;
  END IF;
  BEGIN
    WITH taken AS (SELECT q.n FROM unnest($1, $2) WITH ORDINALITY AS q(i, w, n)
        JOIN StockinUnitPriceTable s ON s.ItemNo = q.i AND s.WarehouseNo = q.w
        ORDER BY q.n FOR UPDATE OF s SKIP LOCKED)
    SELECT min(p.n) INTO busy FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n)
      WHERE p.n NOT IN (SELECT t.n FROM taken t);
    IF busy IS NULL THEN
      EXIT;
    END IF;
    RAISE SQLSTATE 'KLBSY';
  EXCEPTION WHEN SQLSTATE 'KLBSY' THEN
    NULL;
  END;
  BEGIN
    PERFORM 1 FROM StockinUnitPriceTable s WHERE s.ItemNo = $1[busy] AND s.WarehouseNo = $2[busy] FOR UPDATE;
    RAISE SQLSTATE 'KLBSY';
  EXCEPTION WHEN SQLSTATE 'KLBSY' THEN
    NULL;
  END;
END LOOP;
RETURN QUERY SELECT p.n - 1, x.* FROM unnest($1, $2) WITH ORDINALITY AS p(i, w, n)
  CROSS JOIN LATERAL (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
      m.ItemMoveInUnitPrice, CAST(m.ItemMoveInPrice AS double precision), m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      CAST(m.ItemMoveOutPrice AS double precision), m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, CAST(m.ItemMoveStocksPrice AS double precision),
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
    FROM ItemMoveTable m WHERE m.ItemNo = p.i AND m.WarehouseNo = p.w
    ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC, m.ItemMovePostNo DESC,
      m.RelationNo COLLATE "C" DESC, m.Itm DESC, (m.MoveType = '出库') DESC
    LIMIT 1) AS x
UNION ALL
SELECT -1, NULL, ComputeDate, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
    nextval('ItemMovePostNoSeq')
  FROM ComputeTable;
END $$;

-- @pg
CREATE OR REPLACE FUNCTION kelvo_pair_windows(citext[], citext[], citext[], citext[], bigint[], citext[])
RETURNS TABLE (t_part bigint, t_key text, t_date citext, t_type citext, t_in_qty double precision,
  t_in_unit double precision, t_in_price double precision, t_out_qty double precision,
  t_out_unit double precision, t_out_price double precision, t_bal_qty double precision,
  t_bal_unit double precision, t_bal_price double precision, t_work citext, t_relation citext,
  t_itm integer, t_case citext, t_post bigint)
LANGUAGE plpgsql STABLE SET plan_cache_mode = force_generic_plan AS $$
BEGIN
RETURN QUERY SELECT p.n - 1, x.* FROM unnest($1, $2, $3, $4, $5, $6) WITH ORDINALITY AS p(w, i, d, t, s, r, n)
  CROSS JOIN LATERAL (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
      m.ItemMoveInUnitPrice, CAST(m.ItemMoveInPrice AS double precision), m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
      CAST(m.ItemMoveOutPrice AS double precision), m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, CAST(m.ItemMoveStocksPrice AS double precision),
      m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
    FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
      AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.ItemMovePostNo, m.RelationNo COLLATE "C")
        >= (p.d COLLATE "C", p.t COLLATE "C", p.s, p.r COLLATE "C")
    UNION ALL
    SELECT * FROM (SELECT CAST(m.ctid AS TEXT), m.ItemMoveDate, m.MoveType, m.ItemMoveInQuantity,
        m.ItemMoveInUnitPrice, CAST(m.ItemMoveInPrice AS double precision), m.ItemMoveOutQuantity, m.ItemMoveOutUnitPrice,
        CAST(m.ItemMoveOutPrice AS double precision), m.ItemMoveStocksQuantity, m.ItemMoveStocksUnitPrice, CAST(m.ItemMoveStocksPrice AS double precision),
        m.ItemMoveWorkDate, m.RelationNo, m.Itm, m.MoveCase, m.ItemMovePostNo
      FROM ItemMoveTable m WHERE m.WarehouseNo = p.w AND m.ItemNo = p.i
        AND (m.ItemMoveDate COLLATE "C", m.ItemMoveWorkDate COLLATE "C", m.ItemMovePostNo, m.RelationNo COLLATE "C")
          < (p.d COLLATE "C", p.t COLLATE "C", p.s, p.r COLLATE "C")
      ORDER BY m.ItemMoveDate COLLATE "C" DESC, m.ItemMoveWorkDate COLLATE "C" DESC, m.ItemMovePostNo DESC,
        m.RelationNo COLLATE "C" DESC, m.Itm DESC, (m.MoveType = '出库') DESC
      LIMIT 1) AS s) AS x;
END $$;
