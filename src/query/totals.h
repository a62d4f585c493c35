#pragma once
// The totals by item, partner, clerk, delivery person, expense and income
// type: twenty query windows, each one grouped statement over a line view
// (or the open payables and receivables, or the expense and income lines)
// opening on the business date (the payables and receivables on every open
// item). Their condition button runs the total again under a dialog; the
// dialog's terms take the place of the opening date, so a dialog with
// nothing ticked totals the whole view. Thirteen show their rows as a pie
// ("图表", in place of the grid); the payables and receivables totals open
// the open items of the partner in the current row ("查看明细").
//
// Every total is a QueryMember with SQLFlag "2" and its statement; the
// window (TFrmFindTotal) adds the pie and the open-item command.

#include "querybase/querywindow.h"
#include "query/piechart.h"

namespace kelvo::query {

// What a total is made of beyond its member.
struct TotalDefinition {
    QString formName;
    QString source;       // the view totalled
    QString selectList;   // group columns, sums and their aliases
    QString dateColumn;   // the opening day's column; empty: no day (every open item)
    QString groupOrder;   // "Group by ... Order by ..."
    PieChartConfig pie;   // empty valueColumn: no chart
    QString openItemsForm;  // "FrmFindCustomerPayment" / "FrmFindCustomerAccept" or empty
    QString openItemsKey;   // the partner column of the row ("VardonNo" / "CustomerNo")
};

// The twenty totals, in the order of the menu's table.
const QList<TotalDefinition> &totalDefinitions();
const TotalDefinition *totalDefinition(const QString &formName);
// Their members (registered with the screen registry as TFrmFindTotal).
const QList<QueryMember> &totalMembers();
const QueryMember *totalMember(const QString &formName);

// The check-box dialog of the purchase order totals ("查询条件": ten of the
// base's conditions on SpeakforView).
SearchBaseConfig quickSpeakforTotalDialog();

// "Select <list> From <source> <where> <group and order>": the total under a
// where-part (" Where (1=1) ..." of a check-box dialog, or " where 1=1 " and
// the terms of an own dialog).
db::Sql totalStatement(const TotalDefinition &def, const db::Sql &where);
// The opening statement: the business date, or no day for the open items.
db::Sql totalOpeningStatement(const TotalDefinition &def);

class TFrmFindTotal : public QueryWindow {
    Q_OBJECT
public:
    explicit TFrmFindTotal(const QString &formName, QWidget *parent = nullptr, db::Database *db = nullptr);

    const TotalDefinition &definition() const { return m_def; }
    // The chart (members with a pie), else nullptr.
    QueryPieChart *chart() const { return m_chart; }
    // "图表": the chart in place of the grid, or back.
    QAction *ChartButton = nullptr;
    void ChartButtonClick();
    // "查看明细" of the payables and receivables totals: the open items of
    // the row's partner. Returns the open-item window, or nullptr.
    QWidget *openPartnerItems();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The tool bar of a total: no quick search or compound query, the
    // condition button's caption, "查看明细" where open items are opened.
    void applyToolbar();

    TotalDefinition m_def;
    QueryPieChart *m_chart = nullptr;
};

}  // namespace kelvo::query
