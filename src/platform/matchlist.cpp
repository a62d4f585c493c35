/*
 * Fills a modal grid from one of three kinds of source and hands back the row the user picks. Each
 * setter loads the rows first, then bindColumns() applies the fixed columns, selects the first row
 * and refreshes the status line. Button, double-click and Enter meet in SelectButtonClick(), which
 * stores the row in CurrentRow; accepting and rejecting both end in done(), which withdraws it
 * unless the result is OK.
 */
#include "platform/matchlist.h"
#include "platform/commandguard.h"

#include "platform/datagrid.h"
#include "platform/gridsettings.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::ui {

TMatchList::TMatchList(const QString &formName, const QString &caption, const QString &chooseCaption,
                       const QList<QPair<QString, QString>> &columns, QWidget *parent)
    : QDialog(parent), m_columns(columns)
{
    setObjectName(formName);
    setWindowTitle(caption);
    setModal(true);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SelectButton = ToolBar1->addAction(chooseCaption);
    SelectButton->setObjectName(QStringLiteral("SelectButton"));
    CloseButton = ToolBar1->addAction(QStringLiteral("关闭"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFormName(formName);
    // The rows stay in the caller's order: a title click does not sort here.
    disconnect(DBGridEh1->view()->horizontalHeader(), &QHeaderView::sectionClicked, DBGridEh1, nullptr);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addWidget(DBGridEh1, 1);
    lay->addWidget(StatusBar1);
    resize(640, 360);

    connect(SelectButton, &QAction::triggered, this, &TMatchList::SelectButtonClick);
    connect(CloseButton, &QAction::triggered, this, &QDialog::reject);
    connect(DBGridEh1, &DataGrid::rowDoubleClicked, this, &TMatchList::SelectButtonClick);
    declareCommandKeys(this, {QKeySequence(Qt::Key_Return)});
    connect(DBGridEh1, &DataGrid::currentRowChanged, this, &TMatchList::updateStatus);
}

void TMatchList::setSourceQuery(QSqlQueryModel *query)
{
    // The model stays the caller's; the pointer is kept only for SourceQuery(), while value()
    // reads the grid.
    m_source = query;
    DBGridEh1->loadFrom(query);
    bindColumns();
}

void TMatchList::setSourceQuery(QSqlQuery &query)
{
    // An executed query has no model to hand out, so SourceQuery() returns null, even after an
    // earlier call with a model.
    m_source = nullptr;
    DBGridEh1->loadFrom(query);
    bindColumns();
}

void TMatchList::setSourceRows(db::Database &db, const QList<QSqlRecord> &rows)
{
    m_source = nullptr;
    QStringList fields;
    QList<QVariantList> values;
    // Field names come from the first row alone and values are matched to them by position, so the
    // rows must share one field order. With no rows there are no fields either.
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i)
            fields << db.fieldName(rows.first().fieldName(i));
    for (const QSqlRecord &r : rows) {
        QVariantList v;
        for (int i = 0; i < r.count(); ++i)
            v << r.value(i);
        values << v;
    }
    DBGridEh1->setRows(fields, values);
    bindColumns();
}

QVariant TMatchList::value(const QString &fieldName) const
{
    return CurrentRow >= 0 ? DBGridEh1->value(CurrentRow, fieldName) : QVariant();
}

void TMatchList::bindColumns()
{
    QList<GridColumn> cols;
    for (const auto &c : m_columns) {
        GridColumn g;
        g.fieldName = c.first;
        g.title = c.second;
        g.width = 120;
        cols << g;
    }
    DBGridEh1->setColumns(cols);
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    // Called directly because an empty result skips setCurrentRow(), and its message still has to
    // appear.
    updateStatus();
}

void TMatchList::updateStatus()
{
    // currentRow() counts from 0 and the message from 1: index 2 among 5 rows reads as record 3 of
    // 5.
    const int n = DBGridEh1->rowCount();
    if (n == 0)
        StatusBar1->showMessage(QStringLiteral("没有任何资料！"));
    else
        StatusBar1->showMessage(QStringLiteral("共有") + QString::number(n) + QStringLiteral("条记录，当前处在第") +
                                QString::number(DBGridEh1->currentRow() + 1) + QStringLiteral("条！"));
}

void TMatchList::SelectButtonClick()
{
    // Stored before accept(), which runs done() and ends the dialog; the caller reads value()
    // afterwards.
    CurrentRow = DBGridEh1->currentRow();
    accept();
}

void TMatchList::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    LoadFormBounds(this);
}

void TMatchList::keyPressEvent(QKeyEvent *e)
{
    // Return and the keypad's Enter both choose here, ahead of QDialog, which would look for a
    // default push button that this dialog does not create.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        runCommand(this, [this] { SelectButtonClick(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void TMatchList::done(int r)
{
    // A list shown again after an OK still holds the old row; cancelling drops it, so value()
    // gives an invalid QVariant.
    if (r != QDialog::Accepted)
        CurrentRow = -1;
    SaveFormBounds(this);
    QDialog::done(r);
}

}  // namespace kelvo::ui

#include "moc_matchlist.cpp"
