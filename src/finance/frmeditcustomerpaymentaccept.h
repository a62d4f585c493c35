#pragma once
// TFrmEditCustomerPaymentAccept "应收/应付资料修改": the opening payable and
// receivable of one partner. The partner and the two amounts come from the
// opening list's current row; OK replaces the partner's two opening items
// (setOpeningBalances in core/moneydocs.h, one transaction) and closes the
// dialog with Accepted. A refusal (something already settled on an opening
// item) or a failure is shown and the dialog stays open with its values.

#include "platform/numberbox.h"
#include "platform/basedialog.h"

#include <QString>

class QDoubleSpinBox;
class QLineEdit;

namespace kelvo::db {
class Database;
}

namespace kelvo::finance {

// One row of the opening list (CustomerPaymentAcceptView).
struct OpeningBalanceRow {
    QString customerNo;
    QString customerName;
    double payable = 0;     // CustomerPaymentPrice
    double receivable = 0;  // CustomerAcceptPrice
};

class TFrmEditCustomerPaymentAccept : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TFrmEditCustomerPaymentAccept(const OpeningBalanceRow &row, QWidget *parent = nullptr,
                                           db::Database *db = nullptr);

    QLineEdit *Edit1 = nullptr;               // partner number, read-only
    QLineEdit *Edit2 = nullptr;               // partner name, read-only
    ui::NumberBox *DBNumberEditEh1 = nullptr;  // "初始应付款"
    ui::NumberBox *DBNumberEditEh2 = nullptr;  // "初始应收款"

    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
};

}  // namespace kelvo::finance
