#pragma once
// TFrmFindSalesForBackout "销货出库单明细资料查询(含退货)" (form
// "FrmFindSalesForBackout"): sales delivery lines (SalesView1) and sales
// return lines (SalesBackoutView1) in one list, the two views joined by
// UNION ALL (they return the same columns in the same order).
//
// - From the menu it lists the business date's lines in every audit state.
// - Keyed: an opener sets PresetKey (a delivery number) and calls
//   RequeryForKey() (or, on the open window, sets PresetKey and the property
//   "Tag" 1 and shows it): only audited rows with that number.
// - "条件查询" (dxBarButton8, TfrmFindSalesForBackoutCase): the same terms
//   bound into both halves.
// - No quick-search bar, no "复合查询", no "查看明细" button: a double click
//   opens the delivery ("XC" numbers, FrmSales) or the return
//   (FrmSalesBackout) of the row.

#include "querybase/querywindow.h"

namespace kelvo::query {

class TFrmFindSalesForBackout : public QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindSalesForBackout(QWidget *parent = nullptr, db::Database *db = nullptr);

    static QueryMember member();

    // The list of the business date (every audit state).
    static db::Sql dateStatement();
    // The audited rows of one number.
    static db::Sql keyedStatementFor(const QString &key);
    // Both halves with the same terms (each " and ..."), bound twice.
    static db::Sql conditionStatement(const db::Sql &terms);
    // The document form of a row's number.
    static QString formOfNumber(const QString &number);

    // "条件查询": the same action as the framework's condition button.
    QAction *dxBarButton8 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool m_firstShow = true;
};

}  // namespace kelvo::query
