/*
 * Shows one partner's open prepayments or advance receipts in a grid and lets the user say how
 * much of each to consume. FormShow reads the rows from the side's view and lays the amounts from
 * WriteOffRows over them, then the cell check and refreshTotal follow each edit. SelectClick is
 * the way out with a result: it checks the lines again, fills WriteOffRows and WriteOffTotal and
 * accepts. PartnerNo, PickerMode and WriteOffRows must be set before the first show, since the
 * rows are read then. The statements here are all Selects.
 */
#include "finance/writeoffpicker.h"
#include "platform/commandguard.h"

#include "core/appcontext.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/database.h"
#include "db/sql.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace kelvo::finance {

using posting::Side;

namespace {

// Amounts closer to zero than this count as no amount, both for the total and for a single line in
// SelectClick.
constexpr double kWriteOffEps = 1e-6;
// Grid columns are counted from 1 in the order of the setColumns list, so "Left" is 6 and "Amount"
// is 7.
constexpr int kWriteOffLeftColumn = 6;
constexpr int kWriteOffAmountColumn = 7;

// Captions and database names for one side. The two tables below fill it by position, so a field
// added or moved here must be added or moved in both of them.
struct PickerWords {
    QString objectName, caption, partnerCaption, select, totalCaption;
    QString view, key, date, note, price, yes, no, customer;
};

// The tables are function statics, so the returned reference stays valid after the call. The view
// and column names that FormShow puts into its SQL text come from here.
const PickerWords &writeOffWords(Side side)
{
    static const PickerWords payable{
        QStringLiteral("frmCXSelect"), QStringLiteral("预付帐款冲销选择"), QStringLiteral("厂商名称"),
        QStringLiteral("选    择"),   QStringLiteral("预付总额"),         QStringLiteral("DueCXView"),
        QStringLiteral("DueNo"),       QStringLiteral("DueDate"),          QStringLiteral("DueNote"),
        QStringLiteral("DuePrice"),    QStringLiteral("YesDuePrice"),      QStringLiteral("NoDuePrice"),
        QStringLiteral("DueCustomerNo"),
    };
    static const PickerWords receivable{
        QStringLiteral("frmSelectAcceptCX"), QStringLiteral("预收帐款冲销选择"), QStringLiteral("客户名称"),
        QStringLiteral("选      择"),        QStringLiteral("预收总额"),         QStringLiteral("AcceptCXView"),
        QStringLiteral("AcceptNo"),          QStringLiteral("AcceptDate"),       QStringLiteral("AcceptNote"),
        QStringLiteral("AcceptPrice"),       QStringLiteral("YesAcceptPrice"),   QStringLiteral("NoAcceptPrice"),
        QStringLiteral("AcceptCustomerNo"),
    };
    return side == Side::Payable ? payable : receivable;
}

// Brings the date column to yyyy-MM-dd whatever type the driver delivers. A value that is neither
// date nor date-time is cut to ten characters: "2024-03-05 00:00:00" becomes "2024-03-05".
QString dateText(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().left(10);
}

}  // namespace

// Builds the widgets and connections without a query, because the partner and the current
// write-offs are assigned to the public fields after construction. The database pointer may be
// null; database() then supplies the application's own.
WriteOffPicker::WriteOffPicker(Side side, QWidget *parent, db::Database *db)
    : QDialog(parent), m_side(side), m_db(db)
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const PickerWords &w = writeOffWords(side);
    setObjectName(w.objectName);
    setWindowTitle(w.caption);
    resize(760, 420);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    BarManager = new QToolBar(this);
    BarManager->setObjectName(QStringLiteral("BarManager"));
    BarManager->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dxBarButton1 = BarManager->addAction(w.select);
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton1"));
    // On the receivable side dxBarButton2 stays null, so code that touches it has to test it
    // first.
    if (side == Side::Payable) {
        dxBarButton2 = BarManager->addAction(QStringLiteral("查询"));
        dxBarButton2->setObjectName(QStringLiteral("dxBarButton2"));
    }
    dxBarButton3 = BarManager->addAction(QStringLiteral("关闭"));
    dxBarButton3->setObjectName(QStringLiteral("dxBarButton3"));
    connect(dxBarButton1, &QAction::triggered, this, [this] { SelectClick(); });
    connect(dxBarButton3, &QAction::triggered, this, [this] { reject(); });
    top->addWidget(BarManager);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(w.partnerCaption, this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    row->addWidget(Edit1, 1);
    top->addLayout(row);

    const int dec = login().TotalPriceDecimals;
    AGrid = new ui::LineGrid(this);
    AGrid->setObjectName(QStringLiteral("AGrid"));
    // fillLine, FormShow and the column constants address these columns by number. Inserting or
    // moving an entry means changing those numbers too.
    AGrid->setColumns({
        {QStringLiteral("No"), QStringLiteral("单据编号"), LineColumnType::Text, 0, false, 110},
        {QStringLiteral("Date"), QStringLiteral("单据日期"), LineColumnType::Text, 0, false, 90},
        {QStringLiteral("Note"), QStringLiteral("摘要信息"), LineColumnType::Text, 0, false, 150},
        {QStringLiteral("Price"), w.totalCaption, LineColumnType::Number, dec, false, 90},
        {QStringLiteral("Yes"), QStringLiteral("冲销金额"), LineColumnType::Number, dec, false, 90},
        {QStringLiteral("Left"), QStringLiteral("未冲金额"), LineColumnType::Number, dec, false, 90},
        {QStringLiteral("Amount"), QStringLiteral("本次冲销"), LineColumnType::Number, dec, true, 90},
    });
    AGrid->setMinimumRows(1);
    AGrid->clearRows();
    AGrid->setEditMode(true);
    top->addWidget(AGrid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(QStringLiteral("本次冲销合计"), this));
    DBNumberEditEh1 = new QLineEdit(this);
    DBNumberEditEh1->setObjectName(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh1->setReadOnly(true);
    DBNumberEditEh1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(DBNumberEditEh1);
    top->addLayout(bottom);

    PopupMenu1 = new QMenu(AGrid);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("全部冲销"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("明细删除"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    AGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is mapped through the viewport and not the grid, since a scroll area reports it
    // in viewport coordinates; mapping from the grid itself would shift the menu by its headers.
    connect(AGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->exec(AGrid->viewport()->mapToGlobal(at)); });
    // The shortcut goes through N2Click, so it asks the same question as the menu entry.
    ui::addCommandKey(this, QKeySequence(Qt::CTRL | Qt::Key_D), this, [this] { N2Click(); });

    // Column 7: an empty cell is 0; more than is left, or below 0, is told
    // at once but stays in the cell (选择 refuses it).
    AGrid->setCellCheck(kWriteOffAmountColumn, [this](int row, int, const QString &typed, const QString &) {
        if (typed.trimmed().isEmpty()) {
            // Queued so that the zero is written after this check has returned its answer, not
            // while the grid is still handling the typed text.
            QMetaObject::invokeMethod(
                this, [this, row] { AGrid->setNumber(row, kWriteOffAmountColumn, 0); }, Qt::QueuedConnection);
            return ui::LineGrid::EditResult::Accept;
        }
        // Text that is no number, or a number Money cannot hold, ends in an empty v and the cell
        // goes back to its former value.
        const std::optional<double> typedValue = ui::LineGrid::parseNumber(typed);
        const std::optional<Money> v = typedValue ? Money::fromDouble(*typedValue) : std::nullopt;
        if (!v)
            return ui::LineGrid::EditResult::Revert;
        // As shown, compared exactly: all that is left may be written off.
        if (*v > Money::fromDouble(AGrid->number(row, kWriteOffLeftColumn).value_or(0)).value_or(Money()))
            ui::msgError(QStringLiteral("本次冲销不可大于未冲金额！"), this);
        else if (*v < Money())
            ui::msgError(QStringLiteral("本次冲销不可小于零！"), this);
        // Reached with or without a message above, which is why SelectClick has to repeat both
        // comparisons.
        return ui::LineGrid::EditResult::Accept;
    });
    connect(AGrid, &ui::LineGrid::cellCommitted, this, [this](int, int) { refreshTotal(); });
    refreshTotal();
}

db::Database &WriteOffPicker::database() const { return m_db ? *m_db : appDb(); }

void WriteOffPicker::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // FormShow sets m_shown itself, so a caller who runs it before showing does not get a second
    // read, and showing the dialog again keeps the amounts already typed.
    if (!m_shown)
        FormShow();
}

void WriteOffPicker::closeEvent(QCloseEvent *e)
{
    ui::SaveFormBoundsAndGrid(this, AGrid);
    QDialog::closeEvent(e);
}

// A line counts as used by its column 1, the document number.
int WriteOffPicker::usedLines() const { return AGrid->usedRows(1); }

// Sums all grid rows, with an empty amount cell counting as 0. The result is not rounded;
// SelectClick hands it on as it is.
double WriteOffPicker::total() const
{
    double t = 0;
    for (int r = 0; r < AGrid->rowCount(); ++r)
        t += AGrid->number(r, kWriteOffAmountColumn).value_or(0);
    return t;
}

void WriteOffPicker::refreshTotal()
{
    const int dec = login().TotalPriceDecimals;
    // Adding doubles leaves noise, as 0.1 + 0.2 gives 0.30000000000000004, so the sum is rounded
    // to the login's total decimals before it is formatted.
    DBNumberEditEh1->setText(FormatNumber(RoundTo(total(), dec), dec));
}

// The values must come in the order of the column list in FormShow. The amount is moved from
// written off back to left: a row with total 1000, written off 300 and left 700, filled with
// amount 300, shows 0, 1000 and 300. With amount 0 the view's figures stay unchanged.
void WriteOffPicker::fillLine(int row, const QList<QVariant> &v, double amount)
{
    AGrid->setText(row, 1, v[0].toString().trimmed());
    AGrid->setText(row, 2, dateText(v[1]));
    AGrid->setText(row, 3, v[2].toString());
    AGrid->setNumber(row, 4, v[3].toDouble());
    AGrid->setNumber(row, 5, v[4].toDouble() - amount);
    AGrid->setNumber(row, 6, v[5].toDouble() + amount);
    AGrid->setNumber(row, kWriteOffAmountColumn, amount);
}

// Works in three steps: list what is still open, place the document's own entries on it, then trim
// or add the empty last line. Calling it again clears the grid and reads everything anew.
void WriteOffPicker::FormShow()
{
    m_shown = true;
    const PickerWords &w = writeOffWords(m_side);
    Edit1->setText(PartnerName);
    AGrid->setMinimumRows(1);
    AGrid->clearRows();
    // The order matters, since read() copies the first six fields by index and fillLine gives each
    // index its grid column.
    const QString columns = QStringList{w.key, w.date, w.note, w.price, w.yes, w.no}.join(QLatin1Char(','));
    auto read = [](const db::Rows &found) {
        QList<QList<QVariant>> rows;
        for (const QSqlRecord &q : found) {
            QList<QVariant> r;
            for (int i = 0; i < 6; ++i)
                r << q.value(i);
            rows << r;
        }
        return rows;
    };
    // Names from writeOffWords are put into the text, while the partner number is bound as a
    // parameter. The condition is "not zero", so a row with a negative remainder is listed as
    // well.
    const QList<QList<QVariant>> rows =
        read(db::rows(database(),
                      QStringLiteral("Select %1 From %2 Where %3 <> 0 And %4 = :A1 Order By %5")
                          .arg(columns, w.view, w.no, w.customer, w.key),
                      {{QStringLiteral("A1"), PartnerNo}}));
    // One line more than was found, which leaves an empty last line for the first entry that has
    // to be added below.
    AGrid->ensureRows(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i)
        fillLine(i, rows[i], 0);

    for (const QString &entry : std::as_const(WriteOffRows)) {
        const QString no = entry.section(QLatin1Char('|'), 0, 0).trimmed();
        // Everything after the first bar is the amount: "P001|250.00" gives number P001 and 250.
        // An amount that cannot be read becomes 0.
        const double amount = ui::LineGrid::parseNumber(entry.section(QLatin1Char('|'), 1)).value_or(0);
        bool listed = false;
        for (int r = 0; r < AGrid->rowCount(); ++r) {
            if (AGrid->text(r, 1).trimmed() != no)
                continue;
            listed = true;
            // A stored document's share is already inside the view's figures. With written off
            // 300, left 700 and an own share of 100, the line becomes 200 and 800. A new document
            // has nothing stored yet, so just its amount is set.
            if (PickerMode == 2) {
                AGrid->setNumber(r, 5, AGrid->number(r, 5).value_or(0) - amount);
                AGrid->setNumber(r, 6, AGrid->number(r, 6).value_or(0) + amount);
            }
            AGrid->setNumber(r, kWriteOffAmountColumn, amount);
        }
        // In a new document an entry whose number is not among the open rows is dropped here.
        if (listed || PickerMode != 2)
            continue;
        // Consumed completely by this document: read it alone, its own amount counted back.
        const QList<QList<QVariant>> found = read(db::rows(
            database(),
            QStringLiteral("Select %1 From %2 Where %3 = :A1 And %4 = :A2").arg(columns, w.view, w.key, w.customer),
            {{QStringLiteral("A1"), no}, {QStringLiteral("A2"), PartnerNo}}));
        // The view has no such number for this partner, so the entry is left out of the grid.
        if (found.isEmpty())
            continue;
        // The first added entry takes the empty last line; once that is filled, each further one
        // gets a line of its own.
        int row = AGrid->rowCount() - 1;
        if (!AGrid->text(row, 1).trimmed().isEmpty())
            row = AGrid->appendRow();
        // A fully consumed row of 500, with 500 written off and 0 left, comes out as 0 written
        // off, 500 left and amount 500, which passes the check in SelectClick.
        fillLine(row, found.first(), amount);
    }
    // An adding document keeps no empty line after what was found; a
    // changing one keeps one.
    if (PickerMode != 2 || usedLines() == 0)
        AGrid->removeTrailingRows(1);
    else if (!AGrid->text(AGrid->rowCount() - 1, 1).trimmed().isEmpty())
        AGrid->appendRow();
    refreshTotal();
    ui::LoadFormBoundsAndGrid(this, AGrid);
}

void WriteOffPicker::N1Click()
{
    // An empty number in the first line is taken as an empty list.
    if (AGrid->text(0, 1).trimmed().isEmpty())
        return;
    // Amounts already typed are replaced by the full remainder of their line.
    for (int r = 0; r < usedLines(); ++r)
        if (!AGrid->text(r, 1).trimmed().isEmpty())
            AGrid->setNumber(r, kWriteOffAmountColumn, AGrid->number(r, kWriteOffLeftColumn).value_or(0));
    refreshTotal();
}

void WriteOffPicker::N2Click()
{
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前明细信息吗？"), this))
        return;
    AGrid->deleteRow(qMax(0, AGrid->currentLine()));
    refreshTotal();
}

// Checks everything first and assigns the results last, so a refused click leaves WriteOffRows and
// WriteOffTotal as they were.
bool WriteOffPicker::SelectClick()
{
    // Ends an edit still in progress before the amounts are read; without it the last typed amount
    // could be missing from the checks and the total.
    AGrid->finishEditing();
    AGrid->moveToCell(0, 1);
    const int n = usedLines();
    for (int r = 0; r < n; ++r) {
        // Both sides are compared as Money, so noise in the doubles cannot refuse a line that is
        // written off in full. A missing amount counts as zero.
        const Money amount = Money::fromDouble(AGrid->number(r, kWriteOffAmountColumn).value_or(0)).value_or(Money());
        QString refusal;
        if (amount > Money::fromDouble(AGrid->number(r, kWriteOffLeftColumn).value_or(0)).value_or(Money()))
            refusal = QStringLiteral("本次冲销不可大于未冲金额！");
        else if (amount < Money())
            refusal = QStringLiteral("本次冲销不可小于零！");
        if (!refusal.isEmpty()) {
            // Stops at the first refused line and puts the cursor on its amount, so several wrong
            // lines are reported one click at a time.
            ui::msgError(refusal, this);
            AGrid->setFocus();
            AGrid->moveToCell(r, kWriteOffAmountColumn);
            return false;
        }
    }
    refreshTotal();
    const double t = total();
    // The loop has let no negative amount through, so amounts cannot cancel each other out and a
    // zero total means that nothing was entered.
    if (std::fabs(t) < kWriteOffEps) {
        ui::msgError(QStringLiteral("本次冲销总额不可为零！"), this);
        return false;
    }
    QStringList rows;
    for (int r = 0; r < n; ++r) {
        const QString no = AGrid->text(r, 1).trimmed();
        if (no.isEmpty() || std::fabs(AGrid->number(r, kWriteOffAmountColumn).value_or(0)) < kWriteOffEps)
            continue;
        // The cell's text is stored, not its number, and FormShow reads it back with parseNumber
        // when the document opens the picker again.
        rows << no + QLatin1Char('|') + AGrid->text(r, kWriteOffAmountColumn).trimmed();
    }
    // Set before accept(), because the caller reads both fields as soon as the dialog has
    // finished.
    WriteOffRows = rows;
    WriteOffTotal = t;
    accept();
    return true;
}

}  // namespace kelvo::finance

#include "moc_writeoffpicker.cpp"
