#pragma once
// Order fulfilment and profit analyses:
//
// - "采购单交货状况查询" (FrmNoStockin) and "销售订单交货状态查询"
//   (FrmFindNoSales): order lines with what is still to receive or deliver,
//   five ready-made queries each, the order opened from a row;
// - "销售订单缺料明细表" (frmFindSalesSpeakforHope): order lines short of stock;
// - "销售毛利分析" (FrmFindSalesRate): gross profit of audited deliveries,
//   opened from the menu on the business date or by the sales statistics
//   for one customer or clerk and a period (the presets); a row drills into
//   the delivery's lines with its returns;
// - "销售出库单毛利分析(依最近单价)", "报价单毛利查询", "报价单毛利分析(依最近单价)";
// - "经营利润表" (FrmFindCompanyRate): the company profit of a period
//   (proc::GetCompanyLR), and "月份利润表查询" (FrmFindMonthRate): the rows the
//   month-end closing wrote.

#include "platform/basedialog.h"
#include "querybase/querywindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kelvo::ui {
class TLookupBox;
}

namespace kelvo::query {

// The members of this file (the gross profit and the company profit are
// built by their own classes below / by configuration).
QList<QueryMember> profitMembers();
QueryMember noStockinMember();
QueryMember findNoSalesMember();
QueryMember salesSpeakforHopeMember();
QueryMember salesRate3Member();
QueryMember quotationRateMember();
QueryMember quotationRate1Member();
QueryMember companyRateMember();
QueryMember monthRateMember();

// The condition of the gross profit screen from its presets: a customer
// first, else a clerk, each with the period; else the business date.
// Always audited deliveries only.
db::Sql salesRateCondition(const QString &dateFrom, const QString &dateTo, const QString &customerNo,
                           const QString &userNo);

class TFrmFindSalesRate : public QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindSalesRate(QWidget *parent = nullptr, db::Database *db = nullptr);
    static QueryMember member();

    // Set by the drill-downs before they re-query (RequeryForKey or Tag 1).
    QString PresetDateFrom, PresetDateTo, PresetCustomerNo, PresetUserNo;
    db::Sql presetCondition() const;

    // "查看明细" and a double-click: the delivery's lines with its returns.
    void DrillDown();

protected:
    void showEvent(QShowEvent *e) override;
};

// "销售毛利分析条件".
class TfrmFindSalesCostCase : public ui::TFrmBaseDialog {
    Q_OBJECT
public:
    explicit TfrmFindSalesCostCase(QWidget *parent = nullptr, db::Database *db = nullptr);

    db::Sql SQLText;  // after OK: the whole statement

    QCheckBox *chk1 = nullptr, *chk2 = nullptr, *chk_CustomerName = nullptr, *chk3 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *Combobox1 = nullptr;
    QLineEdit *DBEditEh1 = nullptr;  // customer number (picker)
    QLineEdit *edt_CustomerName = nullptr;
    ui::TLookupBox *DBEditEh2 = nullptr;  // clerk: name shown, number kept

    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    db::Database &database() const;
    db::Database *m_db = nullptr;
    bool m_shown = false;
};

// "条件设置" of the company profit: the date-range dialog; under the moving
// average the ledger's stale costs are recomputed first (a failure stops
// the query). nullopt: cancelled or refused.
std::optional<db::Sql> companyRateCondition(QueryWindow *form);

}  // namespace kelvo::query
