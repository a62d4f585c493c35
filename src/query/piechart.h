#pragma once
// The pie chart of a query window: one slice per row the window holds, in
// the order of the rows, sized by a value column and marked with a label
// column and the slice's share of the whole; the window's title for the
// chart on top; no legend, axes or zoom. The chart runs no query of its
// own: it draws the rows of the window's grid.
//
// attachPieChart puts the chart in the window in place of the grid (both in
// one stack, the grid shown); togglePieChart switches between the two.
// While the chart is shown, every new result of the window draws it again.
//
//   QueryPieChart *pie = attachPieChart(form, {"采购单资料图表(依产品)", "ItemName", "SpeakforPrice"});
//   togglePieChart(form);  // the chart in place of the grid

#include <QString>
#include <QWidget>

class QChartView;
class QPieSeries;
class QStackedWidget;

namespace kelvo::ui {
class DataGrid;
}

namespace kelvo::query {

class QueryWindow;

struct PieChartConfig {
    QString title;        // shown above the pie
    QString labelColumn;  // the slice's label
    QString valueColumn;  // the slice's size
};

class QueryPieChart : public QWidget {
    Q_OBJECT
public:
    explicit QueryPieChart(PieChartConfig config, QWidget *parent = nullptr);

    const PieChartConfig &config() const { return m_config; }

    // Draws one slice per row of the grid, in the order of its rows.
    void drawFrom(const ui::DataGrid *grid);
    // No slices.
    void clear();

    int sliceCount() const;
    QString sliceLabel(int index) const;  // the row's label
    double sliceValue(int index) const;   // the row's value
    QString sliceMark(int index) const;   // the text beside the slice: label and share

    QChartView *dbcht1 = nullptr;
    QPieSeries *Series1 = nullptr;

private:
    PieChartConfig m_config;
    QStringList m_labels;
    QList<double> m_values;
};

// Puts a chart into the window in place of its grid; the grid stays shown
// until togglePieChart. Returns the chart (a second call returns the first).
QueryPieChart *attachPieChart(QueryWindow *form, const PieChartConfig &config);
// The window's chart, or nullptr.
QueryPieChart *pieChartOf(const QueryWindow *form);
// Grid shown: shows the chart drawn from every row of the result; chart
// shown: shows the grid. Nothing is queried again.
void togglePieChart(QueryWindow *form);
bool pieChartShown(const QueryWindow *form);

}  // namespace kelvo::query
