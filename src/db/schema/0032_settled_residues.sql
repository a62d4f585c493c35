-- Settled and open amounts of open items, account balances and the repaid
-- part of advances were moved by adding and taking amounts in binary
-- floating point, which leaves residues such as -2.8e-17 where an item was
-- paid to the cent: the item then showed as open (and overdue), and a later
-- receipt took it for a return. Postings now keep these columns to the four
-- places of money; this step does the same for what older databases hold,
-- so that every residue below half of the smallest unit becomes 0.
UPDATE CustomerPaymentTable
   SET CustomerPaymentOkPrice = ROUND(CustomerPaymentOkPrice, 4),
       CustomerPaymentNoPrice = ROUND(CustomerPaymentNoPrice, 4)
 WHERE CustomerPaymentOkPrice <> ROUND(CustomerPaymentOkPrice, 4)
    OR CustomerPaymentNoPrice <> ROUND(CustomerPaymentNoPrice, 4);

UPDATE CustomerAcceptTable
   SET CustomerAcceptOkPrice = ROUND(CustomerAcceptOkPrice, 4),
       CustomerAcceptNoPrice = ROUND(CustomerAcceptNoPrice, 4)
 WHERE CustomerAcceptOkPrice <> ROUND(CustomerAcceptOkPrice, 4)
    OR CustomerAcceptNoPrice <> ROUND(CustomerAcceptNoPrice, 4);

UPDATE AccountTable SET AccountBalance = ROUND(AccountBalance, 4)
 WHERE AccountBalance <> ROUND(AccountBalance, 4);

UPDATE JZTable SET JZOkPrice = ROUND(JZOkPrice, 4)
 WHERE JZOkPrice <> ROUND(JZOkPrice, 4);
