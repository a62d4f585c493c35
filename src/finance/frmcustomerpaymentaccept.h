#pragma once
// TFrmCustomerPaymentAccept "应收/应付初始" (form "FrmCustomerPaymentAccept",
// menu "应收/应付帐款初始"): every partner with its opening payable and
// receivable (CustomerPaymentAcceptView, ordered by partner number), a
// query-result window (querybase/querywindow.h) by configuration with the
// command "应收/应付修改" (dxBarButton8; a double-click does the same). The
// command needs the EditFlag of the form; it opens
// TFrmEditCustomerPaymentAccept on the current row and, after OK, reads the
// list again and stays on the same partner. No printing, no details.

#include "querybase/querywindow.h"

class QAction;

namespace kelvo::finance {

class TFrmCustomerPaymentAccept : public query::QueryWindow {
    Q_OBJECT
public:
    explicit TFrmCustomerPaymentAccept(QWidget *parent = nullptr, db::Database *db = nullptr);

    // The window's configuration of the query-result base.
    static query::QueryMember member();

    QAction *dxBarButton8 = nullptr;  // "应收/应付修改"
    bool CanEdit = false;             // EditFlag, read when first shown

    // "应收/应付修改" and the double-click.
    void dxBarButton8Click();

private:
    void readEditRight();
    // Selects the row of the partner (the first row when it is gone).
    void goToPartner(const QString &customerNo, int fallbackRow);
};

}  // namespace kelvo::finance
