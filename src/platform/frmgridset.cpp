/*
 * Lets the user edit which columns of one grid are shown, with their captions and widths. The
 * first show reads the stored rows into the table widget, and OK turns the table back into a list,
 * in row order, for storeGridColumns. The table itself is the only working copy in between.
 * Reading and storing both use the current user, FormName and GridName as the key, so the two
 * names must be set before the dialog is shown and stay as they are until it closes.
 */
#include "platform/frmgridset.h"

#include "core/gridlayouts.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "db/database.h"
#include "platform/messagebox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

// Builds the widgets only; the rows wait for the first show because FormName and GridName are not
// set yet.
TFrmGridSet::TFrmGridSet(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmGridSet"));
    setWindowTitle(QStringLiteral("表格栏位设置"));
    resize(420, 460);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    // The number is hex FFDFDF with blue in the high byte, which gives red DF, green DF and blue
    // FF here.
    pal.setColor(QPalette::Window, QColor(0xDF, 0xDF, 0xFF));  // colour 16768991
    top->setPalette(pal);
    auto *topLay = new QHBoxLayout(top);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), top);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消"), top);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    topLay->addWidget(BitBtn1);
    topLay->addWidget(BitBtn2);
    topLay->addStretch();

    AGrid = new QTableWidget(0, 4, this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    AGrid->setHorizontalHeaderLabels(
        {QStringLiteral("显示"), QStringLiteral("显示名称"), QStringLiteral("宽度"), QStringLiteral("FieldNo")});
    AGrid->setColumnWidth(0, 50);
    AGrid->setColumnWidth(1, 180);
    AGrid->setColumnWidth(2, 80);
    // Hidden from the user, but OK reads the field name from it to know which column a row stands
    // for.
    AGrid->setColumnHidden(3, true);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(top);
    lay->addWidget(AGrid);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrmGridSet::BitBtn1Click);
    // The check box and its "Y"/"N" text stay in step.
    connect(AGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (it->column() != 0)
            return;
        const QString t = it->checkState() == Qt::Checked ? QStringLiteral("Y") : QStringLiteral("N");
        if (it->text() != t) {
            // Blocks the table's own signals, since setText would otherwise call this handler
            // again. The model is a separate object and still tells the view to repaint.
            const QSignalBlocker b(AGrid);
            it->setText(t);
        }
    });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The database given to the constructor, which has to outlive the dialog, or the application's own
// when that was null.
db::Database &TFrmGridSet::database() const { return m_db ? *m_db : appDb(); }

// Loads on the first show alone, so hiding and showing the dialog again keeps the user's edits.
void TFrmGridSet::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_loaded)
        loadRows();
}

void TFrmGridSet::loadRows()
{
    // A direct call before the first show counts as the load too, and showEvent then does not
    // repeat it. A later call empties the table and drops unsaved edits.
    m_loaded = true;
    AGrid->setRowCount(0);
    QSqlQuery q = database().exec(
        QStringLiteral("Select * From GridSetTable Where UserNo = :A1 And FormName = :A2 And GridName = :A3 Order by GridORD"),
        {{QStringLiteral("A1"), login().CurrentUserNo},
         {QStringLiteral("A2"), FormName},
         {QStringLiteral("A3"), GridName}});
    while (q.next()) {
        const int r = AGrid->rowCount();
        AGrid->insertRow(r);
        // "1" means shown; other values, and null, which reads as empty text, give "N".
        auto *show = new QTableWidgetItem(
            q.value(QStringLiteral("GridVisible")).toString().trimmed() == QLatin1String("1") ? QStringLiteral("Y")
                                                                                                : QStringLiteral("N"));
        // Without the editable flag the box can be ticked but its text cannot be typed over.
        show->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        show->setCheckState(show->text() == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked);
        AGrid->setItem(r, 0, show);
        AGrid->setItem(r, 1, new QTableWidgetItem(q.value(QStringLiteral("FieldChineseName")).toString()));
        auto *width = new QTableWidgetItem;
        // Stored as an int rather than text, so the cell is edited as a number and OK reads it
        // back as one.
        width->setData(Qt::EditRole, q.value(QStringLiteral("GridWidth")).toInt());
        AGrid->setItem(r, 2, width);
        auto *field = new QTableWidgetItem(q.value(QStringLiteral("FieldNo")).toString());
        field->setFlags(Qt::ItemIsEnabled);
        AGrid->setItem(r, 3, field);
        // Every second data row is shaded, the check column excepted.
        if (r % 2 == 1)
            for (int c = 1; c < 4; ++c)
                AGrid->item(r, c)->setBackground(QColor(0xF0, 0xF0, 0xF0));
    }
}

void TFrmGridSet::BitBtn1Click()
{
    db::Database &db = database();
    try {
        QList<GridLayoutColumn> columns;
        // Relies on loadRows having put an item into all four cells of each row; item() returns
        // null for a cell without one.
        for (int r = 0; r < AGrid->rowCount(); ++r) {
            GridLayoutColumn c;
            c.fieldNo = AGrid->item(r, 3)->text();
            c.caption = AGrid->item(r, 1)->text();
            c.width = AGrid->item(r, 2)->data(Qt::EditRole).toInt();
            c.visible = AGrid->item(r, 0)->checkState() == Qt::Checked;
            columns << c;
        }
        storeGridColumns(db, login().CurrentUserNo, FormName, GridName, columns);
    } catch (const std::exception &e) {
        msgError(QStringLiteral("格式保存时发生错误！"), e, this);
    }
    accept();
}

}  // namespace kelvo::ui

#include "moc_frmgridset.cpp"
