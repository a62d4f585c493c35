/*
 * Draws the rows of a query window's grid as a pie and swaps grid and pie in the window.
 * attachPieChart moves the grid into a stack and adds the chart beside it; togglePieChart and
 * pieChartShown find both again through the stack's object name, so no separate record of charts
 * is kept. drawFrom copies labels and values from the grid, then builds the slices from the
 * copies. While the chart is the current page, a reload of the grid redraws it.
 */
#include "query/piechart.h"

#include "platform/datagrid.h"
#include "querybase/querywindow.h"

#include <QBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

namespace kelvo::query {

namespace {

const char *kStackName = "ResultStack";

QStackedWidget *stackOf(const QueryWindow *form)
{
    return form ? form->findChild<QStackedWidget *>(QLatin1String(kStackName)) : nullptr;
}

}  // namespace

QueryPieChart::QueryPieChart(PieChartConfig config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    setObjectName(QStringLiteral("dbcht1Panel"));
    auto *chart = new QChart;
    chart->setTitle(m_config.title);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);

    Series1 = new QPieSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setPieSize(0.62);
    chart->addSeries(Series1);

    // The view takes over the chart, and the chart already owns Series1, so all of them go with
    // this widget.
    dbcht1 = new QChartView(chart, this);
    dbcht1->setObjectName(QStringLiteral("dbcht1"));
    dbcht1->setRenderHint(QPainter::Antialiasing);
    dbcht1->setRubberBand(QChartView::NoRubberBand);
    dbcht1->setInteractive(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(dbcht1);
}

void QueryPieChart::clear()
{
    Series1->clear();
    m_labels.clear();
    m_values.clear();
}

void QueryPieChart::drawFrom(const ui::DataGrid *grid)
{
    clear();
    if (!grid)
        return;
    const int rows = grid->rowCount();
    const bool hasLabel = grid->hasField(m_config.labelColumn);
    const bool hasValue = grid->hasField(m_config.valueColumn);
    for (int r = 0; r < rows; ++r) {
        // One entry is kept per row even if a column is missing, so index i means the same row in
        // both lists and in the slices. A missing label column gives an empty text, a missing
        // value column 0.
        m_labels << (hasLabel ? grid->value(r, m_config.labelColumn).toString() : QString());
        m_values << (hasValue ? grid->value(r, m_config.valueColumn).toDouble() : 0.0);
    }
    // A slice cannot be smaller than nothing: a negative amount draws as
    // an empty slice and the shares are of the positive amounts.
    double whole = 0;
    for (double v : std::as_const(m_values))
        whole += qMax(0.0, v);
    for (int i = 0; i < m_values.size(); ++i) {
        // For the values 30, -10 and 70 the whole is 100 and the marks read 30.0%, 0.0% and 70.0%;
        // sliceValue still returns -10 for the second. With no positive amount the share is set to
        // 0, which avoids a division by zero.
        const double v = qMax(0.0, m_values[i]);
        const double share = whole > 0 ? v * 100.0 / whole : 0.0;
        auto *slice = new QPieSlice(QStringLiteral("%1 %2%").arg(m_labels[i], QString::number(share, 'f', 1)), v);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelArmLengthFactor(0.12);
        slice->setBorderColor(Qt::white);
        Series1->append(slice);
    }
}

int QueryPieChart::sliceCount() const { return static_cast<int>(m_values.size()); }
// QList::value answers an index out of range with an empty string here and with 0 in sliceValue.
QString QueryPieChart::sliceLabel(int index) const { return m_labels.value(index); }
double QueryPieChart::sliceValue(int index) const { return m_values.value(index); }

QString QueryPieChart::sliceMark(int index) const
{
    const QList<QPieSlice *> slices = Series1->slices();
    return index >= 0 && index < slices.size() ? slices[index]->label() : QString();
}

QueryPieChart *attachPieChart(QueryWindow *form, const PieChartConfig &config)
{
    if (!form)
        return nullptr;
    // The first chart keeps its configuration; the one passed in a later call is ignored.
    if (QueryPieChart *existing = pieChartOf(form))
        return existing;
    ui::DataGrid *grid = form->DBGridEh1;
    auto *lay = qobject_cast<QBoxLayout *>(form->layout());
    auto *stack = new QStackedWidget(form);
    stack->setObjectName(QLatin1String(kStackName));
    int index = -1, stretch = 1;
    if (lay) {
        index = lay->indexOf(grid);
        if (index >= 0) {
            // Read before removeWidget, which drops the layout item and its stretch with it.
            stretch = lay->stretch(index);
            lay->removeWidget(grid);
        }
    }
    stack->addWidget(grid);
    auto *chart = new QueryPieChart(config, stack);
    stack->addWidget(chart);
    stack->setCurrentWidget(grid);
    if (lay)
        lay->insertWidget(index, stack, stretch);

    // A new result while the chart shows: the chart draws it (the rows
    // still to come are read first).
    QPointer<QueryWindow> f(form);
    QObject::connect(grid, &ui::DataGrid::dataReloaded, chart, [f, chart, stack] {
        if (!f || stack->currentWidget() != chart)
            return;
        chart->drawFrom(f->DBGridEh1);
        // The rows at hand are drawn at once, and the rest are fetched from the event loop after
        // the reload signal has been handled. The user may switch pages or close the window in
        // between, so the tests are made again.
        if (!f->isComplete())
            QTimer::singleShot(0, chart, [f, chart, stack] {
                if (!f || stack->currentWidget() != chart)
                    return;
                f->fetchAll();
                chart->drawFrom(f->DBGridEh1);
            });
    });
    return chart;
}

QueryPieChart *pieChartOf(const QueryWindow *form)
{
    QStackedWidget *stack = stackOf(form);
    return stack ? stack->findChild<QueryPieChart *>() : nullptr;
}

bool pieChartShown(const QueryWindow *form)
{
    QStackedWidget *stack = stackOf(form);
    QueryPieChart *chart = pieChartOf(form);
    return stack && chart && stack->currentWidget() == chart;
}

void togglePieChart(QueryWindow *form)
{
    QStackedWidget *stack = stackOf(form);
    QueryPieChart *chart = pieChartOf(form);
    if (!stack || !chart)
        return;
    if (stack->currentWidget() == chart) {
        stack->setCurrentWidget(form->DBGridEh1);
        return;
    }
    form->fetchAll();
    chart->drawFrom(form->DBGridEh1);
    stack->setCurrentWidget(chart);
}

}  // namespace kelvo::query

#include "moc_piechart.cpp"
