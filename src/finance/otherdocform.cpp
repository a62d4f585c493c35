/*
 * Entry form for cash documents whose lines hold a type, an amount, invoice data and a note;
 * expense and income share it, told apart by the document description and the words passed in. The
 * description's column roles name the fields of the header, the grid columns and the columns of
 * the line query, so the three stay in step. The constructor sets up the frame, picks up its
 * editors by name, then builds the grid and the lookups. For a save, endEditing settles open
 * input, prepareSave checks the screen and copies it into plain values, and the function it
 * returns writes them.
 */
#include "finance/otherdocform.h"

#include "core/helpers.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/purchasesave.h"
#include "db/sql.h"
#include "documents/partnerdocument.h"
#include "finance/formparts.h"
#include "finance/toolbarseparators.h"
#include "platform/gridsettings.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>

namespace kelvo::finance {

using documents::FieldKind;
using documents::comboRow;
using documents::fieldRow;
using documents::numberRow;

namespace {

// The blank lines a cleared document starts with. checkBeforeSave removes the unused ones at the
// end, so spare lines do not block a save.
constexpr int kCashRows = 10;

// The values of a dictionary column, in order.
QStringList listOf(db::Database &db, const QString &table, const QString &column)
{
    // Table and column names cannot be bound as SQL parameters, so they go into the text itself.
    // The callers pass names from the document description or literals; typed text must not come
    // in this way.
    QStringList out;
    for (const QSqlRecord &q : db::rows(db, QStringLiteral("Select %1 From %2 Order By %1").arg(column, table)))
        out << q.value(0).toString();
    return out;
}

}  // namespace

// Called from the constructor's initialiser list, before the frame exists, so it works from its
// arguments alone. The last name in a row is the field that follows: person, department, partner,
// method, summary, related number, note and then the grid.
documents::DocumentFormConfig CashDocumentForm::formConfig(const DocumentDescription &kind, const CashFormWords &w)
{
    auto col = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), w.dateCaption, FieldKind::Date, kind.dateColumn),
        fieldRow(QStringLiteral("Edit1"), w.numberCaption, FieldKind::FixedText, kind.keyColumn),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 kind.personColumn, QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("部    门"), FieldKind::Lookup,
                 QStringLiteral("UserTypeName"), col(ColumnRole::Department), QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("单    位"), FieldKind::Lookup,
                 QStringLiteral("CustomerName"), col(ColumnRole::PartnerNo), QStringLiteral("ComboBox2")),
        comboRow(QStringLiteral("ComboBox2"), w.methodCaption, col(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("Edit4")),
        fieldRow(QStringLiteral("Edit4"), QStringLiteral("摘    要"), FieldKind::Text, col(ColumnRole::Summary), {},
                 QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, col(ColumnRole::OtherNo), {},
                 QStringLiteral("Edit5")),
        fieldRow(QStringLiteral("Edit5"), QStringLiteral("备注信息"), FieldKind::Text, col(ColumnRole::Note), {},
                 QStringLiteral("AGrid")),
    };
    c.header.last().span = 2;
    // Index 6 is Edit4, the summary, counted from 0 at DateTimePicker1. A row inserted above it
    // shifts the index, and the setting would land on another field.
    c.header[6].selectNextText = w.summarySelectsNext;
    // The field is named after its column, and the same string serves the bottom row and
    // workUserField below. Keeping it in one variable keeps the two equal.
    const QString workUser = QStringLiteral("edt_") + col(ColumnRole::WorkPerson);
    c.bottom = {
        comboRow(QStringLiteral("ComboBox3"), w.accountCaption, col(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), {}),
        fieldRow(workUser, QStringLiteral("制单人"), FieldKind::FixedText, col(ColumnRole::WorkPersonName),
                 col(ColumnRole::WorkPerson)),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;
    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.workUserField = workUser;
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = QStringLiteral("Edit5");
    c.addText = QStringLiteral("新增状态");
    c.editText = QStringLiteral("修改状态");
    c.editRefusals.clear();
    c.tipText = QStringLiteral("新增修改状态下【Ctrl+D 删除明细、Ctrl+I 新增明细】");
    c.hasSelect = false;
    c.cancelShowsChanged = true;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

// Turns a role into a grid column number. The line roles must agree with the column order given in
// setUpGrid, where the first column set counts as 1.
int CashDocumentForm::lineColumn(LineRole role) const { return kind().lineRoles.column(role); }

// The base is initialised before the members, so formConfig still reads words intact before they
// are moved into m_words. After that the parameter is spent, and the body has to use m_words.
CashDocumentForm::CashDocumentForm(const DocumentDescription &kind, CashFormWords words, QWidget *parent,
                                   db::Database *db)
    : DocumentForm(kind, formConfig(kind, words), parent, db), m_words(std::move(words))
{
    {
        // The parameter hides the method of the same name, hence this->. The general command words
        // are taken first, and the two failure texts and the delete question then replaced by this
        // form's own.
        CommandWords w = documents::commandWordsOf(this->kind());
        w.addFailed = saveFailedText(true);
        w.changeFailed = saveFailedText(false);
        w.deleteQuestion = m_words.deleteQuestion;
        setCommands(cashDocumentService(kind), w);
    }
    setWindowTitle(m_words.windowCaption);
    // These members only point at editors the frame built. The names must match the ones in
    // formConfig, so a renamed field has to be changed in both places.
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    ComboBox2 = combo(QStringLiteral("ComboBox2"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit5 = lineEdit(QStringLiteral("Edit5"));
    ComboBox3 = combo(QStringLiteral("ComboBox3"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));

    // No audit, no 选单, no settings, no quick add.
    for (QAction *a : {CheckButton, CancelCheckButton, SelectButton, SetButton})
        a->setVisible(false);
    hideQuickAdd(*this);
    tidyToolbarSeparators(BarManager);

    setUpGrid();
    setUpLookups();
}

// ---------------------------------------------------------------- grid

void CashDocumentForm::setUpGrid()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const ColumnRoles &c = kind().columns;
    auto *grid = new ui::LineGrid(this);
    grid->setObjectName(QStringLiteral("AGrid"));
    // The order here fixes the numbers lineColumn hands out and the range 1 to 5 in LockEditors.
    // The amount uses PriceDecimals, the same places refreshTotal keeps.
    grid->setColumns({
        {c.column(ColumnRole::LineType), m_words.typeHeader, LineColumnType::List, 0, true, 130},
        {c.column(ColumnRole::LineAmount), QStringLiteral("金额"), LineColumnType::Number, login().PriceDecimals, true, 100},
        {c.column(ColumnRole::LineInvoiceType), QStringLiteral("发票类型"), LineColumnType::List, 0, true, 110},
        {c.column(ColumnRole::LineInvoiceNo), QStringLiteral("发票号码"), LineColumnType::Text, 0, true, 130},
        {c.column(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 220},
    });
    grid->setMinimumRows(kCashRows);
    grid->clearRows();
    AGrid = grid;

    fillFrameGap(this, grid);

    PopupMenu1 = new QMenu(grid);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action goes into the menu and onto the grid: the menu offers it by mouse, while the
    // grid makes its key work when the grid or a child of it has the focus. Being one action,
    // disabling it in LockEditors stops both ways.
    auto item = [this](const char *name, const QString &caption, const QKeySequence &key, void (CashDocumentForm::*slot)()) {
        QAction *a = PopupMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        AGrid->addAction(a);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    N1 = item("N1", QStringLiteral("新增一行"), QKeySequence(Qt::CTRL | Qt::Key_A), &CashDocumentForm::N1Click);
    N4 = item("N4", QStringLiteral("插入一行"), QKeySequence(Qt::CTRL | Qt::Key_I), &CashDocumentForm::N4Click);
    N2 = item("N2", QStringLiteral("删除一行"), QKeySequence(Qt::CTRL | Qt::Key_D), &CashDocumentForm::N2Click);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling widget Qt gives this position in viewport coordinates, so it is mapped from
    // the viewport; mapping from the grid itself would shift the menu by the headers.
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &at) { PopupMenu1->exec(grid->viewport()->mapToGlobal(at)); });
    connect(grid, &ui::LineGrid::cellCommitted, this, [this](int, int col) {
        if (col == lineColumn(LineRole::Amount))
            refreshTotal();
    });
    // Leaving an amount cell also happens when someone merely walks through a shown document. The
    // inEntry() test keeps that from replacing the loaded total with a computed one.
    connect(grid, &ui::LineGrid::cellLeft, this, [this](int, int col, int, int) {
        if (col == lineColumn(LineRole::Amount) && inEntry())
            refreshTotal();
    });
}

void CashDocumentForm::refreshTotal()
{
    // The lines as the save keeps them (at the amount places), added exactly.
    Money total;
    try {
        // Each line is brought to the amount places before it is added. With two places, two lines
        // of 1.004 count as 1.00 each and give 2.00, not the 2.01 of rounding the sum. Cells that
        // hold no number are passed over, so the total can be refreshed while lines are still half
        // filled.
        for (int r = 0; r < AGrid->rowCount(); ++r)
            if (const auto v = AGrid->number(r, lineColumn(LineRole::Amount)))
                if (const auto m = Money::fromDouble(*v))
                    total += keptAmount(*m, login().PriceDecimals).value_or(Money());
    } catch (const MoneyOutOfRange &) {
        // Lines beyond money add up to nothing shown; the save refuses them.
        total = Money();
    }
    setNumber(QStringLiteral("DBNumberEditEh3"), total.toDouble());
}

void CashDocumentForm::N1Click()
{
    const int row = AGrid->appendRow();
    AGrid->moveToCell(row, lineColumn(LineRole::CashType));
}

void CashDocumentForm::N4Click()
{
    // With no current line the new one goes to the top. The inserted line takes the index of the
    // old one, so at row 3 the cursor lands on the new row 3 and the former line becomes row 4.
    const int row = qMax(0, AGrid->currentLine());
    AGrid->insertRowBefore(row);
    AGrid->moveToCell(row, lineColumn(LineRole::CashType));
    AGrid->setFocus();
}

void CashDocumentForm::N2Click()
{
    if (!ui::msgQuestion(QStringLiteral("确定要删除当前明细吗？"), this))
        return;
    // After the deletion the same index holds the next line, so the cursor stays put. If the last
    // line went, it steps back: deleting row 4 of five leaves four rows, and qMin(4, 3) gives row
    // 3.
    const int row = qMax(0, AGrid->currentLine());
    AGrid->deleteRow(row);
    AGrid->moveToCell(qMin(row, AGrid->rowCount() - 1), lineColumn(LineRole::CashType));
    refreshTotal();
}

// ---------------------------------------------------------------- header

void CashDocumentForm::setUpLookups()
{
    // The boxes form a chain from person to department to partner to payment method.
    // checkBeforeSave and prepareSave read the Hint() of a lookup box and not its text, so a new
    // box here must keep that number up to date.
    db::Database &d = database();
    // Typing in a box forgets its number; what is saved is the number of
    // the record the box last found.
    documents::wirePersonAndDept(this, m_picks, d, DBEditEh1, DBEditEh2, DBEditEh3, &m_personDept);
    documents::wireChainedBox(
        this, m_picks, DBEditEh3,
        [this](const QString &typed) {
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this, nullptr, {});
        },
        documents::partnerPicker(this, d, 3), ComboBox2);
}

// ---------------------------------------------------------------- document

void CashDocumentForm::ClearDocument()
{
    // The frame goes first, so that the proposals set below are what remains on the blank
    // document.
    DocumentForm::ClearDocument();
    // The expense leaves the payment method empty, the income proposes the
    // first; both propose the first account.
    ComboBox2->setCurrentIndex(m_words.proposesMethod && ComboBox2->count() ? 0 : -1);
    // Index -1 leaves the box without a choice, which also covers an empty account table.
    ComboBox3->setCurrentIndex(ComboBox3->count() ? 0 : -1);
    // Both lists are read from their tables on each clear, so a type added in the meantime is
    // offered on the next blank document without reopening the form.
    AGrid->setFixedList(lineColumn(LineRole::CashType), listOf(database(), kind().lineTypeTable, kind().lineTypeListColumn));
    AGrid->setFixedList(lineColumn(LineRole::InvoiceType), listOf(database(), QStringLiteral("InvoiceTypeTable"), QStringLiteral("InvoiceType")));
    AGrid->setMinimumRows(kCashRows);
    AGrid->clearRows();
}

void CashDocumentForm::LoadDocument()
{
    // The frame handles the header first; without a current number there are no lines to look up.
    DocumentForm::LoadDocument();
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    const DocumentDescription &k = kind();
    const ColumnRoles &c = k.columns;
    // Names from the description are put into the text, while the number is bound. The order of
    // the selected columns matters, since the values are taken by position below, and Itm gives
    // the order of the lines.
    const db::Rows found =
        db::rows(database(),
                 QStringLiteral("Select %1, %2, %3, %4, %5 From %6 Where %7 = :A1 Order By Itm")
                     .arg(c.column(ColumnRole::LineType), c.column(ColumnRole::LineAmount),
                          c.column(ColumnRole::LineInvoiceType), c.column(ColumnRole::LineInvoiceNo),
                          c.column(ColumnRole::LineNote), k.detailTable, k.keyColumn),
                 {{QStringLiteral("A1"), no}});
    QList<QList<QVariant>> rows;
    for (const QSqlRecord &q : found)
        rows << QList<QVariant>{q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)};
    AGrid->ensureRows(int(rows.size()));
    // A NULL amount arrives as 0 and a NULL text as an empty cell. Nothing here calls
    // refreshTotal, because the total box has its own column, kind.totalColumn.
    AGrid->fillQuietly([&] {
        for (int i = 0; i < rows.size(); ++i) {
            AGrid->setText(i, lineColumn(LineRole::CashType), rows[i][0].toString());
            AGrid->setNumber(i, lineColumn(LineRole::Amount), rows[i][1].toDouble());
            AGrid->setText(i, lineColumn(LineRole::InvoiceType), rows[i][2].toString());
            AGrid->setText(i, lineColumn(LineRole::InvoiceNo), rows[i][3].toString());
            AGrid->setText(i, lineColumn(LineRole::Note), rows[i][4].toString());
        }
    });
}

void CashDocumentForm::LockEditors(bool lock)
{
    DocumentForm::LockEditors(lock);
    AGrid->setEditMode(!lock);
    // Columns 1 to 5 are the five set in setUpGrid; a sixth would need this bound raised, or its
    // editability would not follow the lock.
    for (int c = 1; c <= 5; ++c)
        AGrid->setColumnEditable(c, !lock);
    for (QAction *a : {N1, N4, N2})
        a->setEnabled(!lock);
}

void CashDocumentForm::showEvent(QShowEvent *e)
{
    DocumentForm::showEvent(e);
    // Bounds and widths are loaded on the first show only. Loading them each time would throw away
    // changes the user made before the form was hidden and shown again.
    if (!m_widthsLoaded) {
        m_widthsLoaded = true;
        ui::LoadFormBoundsAndGrid(this, AGrid);
    }
}

void CashDocumentForm::closeEvent(QCloseEvent *e)
{
    // The frame decides first whether the form may close. If it refuses, the form stays open and
    // its layout is not stored yet.
    DocumentForm::closeEvent(e);
    if (e->isAccepted())
        ui::SaveFormBoundsAndGrid(this, AGrid);
}

bool CashDocumentForm::eventFilter(QObject *o, QEvent *e)
{
    // Return in the note, the last header field, leads to the type cell of the first line.
    // Returning true ends the key there, so the frame does not act on it a second time.
    if (o == Edit5 && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            AGrid->setFocus();
            AGrid->moveToCell(0, lineColumn(LineRole::CashType));
            return true;
        }
    }
    return DocumentForm::eventFilter(o, e);
}

// ---------------------------------------------------------------- saving

bool CashDocumentForm::checkBeforeSave()
{
    // Checks run in the order person, department, lines, and the first failure is told at its
    // place and ends the check. The person and department numbers are looked up again at this
    // point.
    const CashFormWords &w = m_words;
    db::Database &d = database();
    if (!documents::isPersonAtWork(d, DBEditEh1->Hint().trimmed()))
        return refuse(w.personWrong, DBEditEh1, true);
    const QString dept = DBEditEh2->Hint().trimmed();
    if (!lookups::isDepartment(d, dept))
        return refuse(w.deptWrong, DBEditEh2, true);
    // Rows at the end without an amount go.
    while (AGrid->rowCount() > 1 && AGrid->text(AGrid->rowCount() - 1, lineColumn(LineRole::Amount)).trimmed().isEmpty())
        AGrid->deleteRow(AGrid->rowCount() - 1);
    // The trimming above looks at the amount alone and leaves at least one row. With ten rows and
    // only the first two filled, rows 9 down to 2 go. An entirely blank document therefore keeps
    // row 0 and is refused for its missing type, and so is a blank row between filled ones.
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        if (AGrid->text(r, lineColumn(LineRole::CashType)).trimmed().isEmpty()) {
            refuseAt(cashNoTypeText(kind()), r, lineColumn(LineRole::CashType));
            return false;
        }
        // A cell that is no number, or none money can hold, says so.
        const std::optional<double> amount = AGrid->number(r, lineColumn(LineRole::Amount));
        // The cell's text is read again to choose the message: a number beyond the limit, or
        // something that cannot be recorded. Rows count from 0 here but from 1 for the user, hence
        // r + 1.
        if (!amount) {
            const QString title = AGrid->column(lineColumn(LineRole::Amount)).title;
            const bool beyond = readTypedNumber(AGrid->text(r, lineColumn(LineRole::Amount))) == TypedNumber::BeyondLimit;
            refuseAt(beyond ? beyondLimitNumberText(r + 1, title) : unrecordableNumberText(r + 1, title), r,
                     lineColumn(LineRole::Amount));
            return false;
        }
        // Written as a negation so that NaN is refused along with zero and negative amounts; a
        // plain comparison with <= 0 would let NaN through.
        if (!(*amount > 0)) {
            refuseAt(cashAmountText(), r, lineColumn(LineRole::Amount));
            return false;
        }
    }
    return true;
}

// Must run before the values are read: prepareSave takes cell texts and box numbers as they stand,
// so input still open would be missed.
void CashDocumentForm::endEditing()
{
    // A cell still being edited counts; leaving the boxes resolves them.
    AGrid->finishEditing();
    AGrid->moveToCell(0, lineColumn(LineRole::CashType));
    // Going through the grid makes the focus really leave a box. If it already was in Edit5,
    // setting it there directly would change nothing.
    AGrid->setFocus();
    Edit5->setFocus();
    // Comes last, so the total includes the cell that was just committed.
    refreshTotal();
}

documents::DocumentForm::SaveWrite CashDocumentForm::prepareSave(bool isNew)
{
    // An empty result means there is nothing to write; the checks have already told the user why.
    if (!checkBeforeSave())
        return {};
    const QString shownNo = Edit1->text().trimmed();
    CashDocument doc;
    // A new document goes out without a number, whatever Edit1 shows, and leaves it to the save. A
    // change passes the shown number to name the document.
    doc.number = isNew ? QString() : shownNo;
    doc.date = DateTimePicker1->date();
    doc.person = DBEditEh1->Hint().trimmed();
    doc.dept = DBEditEh2->Hint().trimmed();
    doc.customerNo = DBEditEh3->Hint().trimmed();
    doc.otherNo = SqlText(Edit2->text());
    doc.paymentType = SqlText(ComboBox2->currentText());
    doc.accountName = SqlText(ComboBox3->currentText());
    doc.summary = SqlText(Edit4->text());
    doc.note = SqlText(Edit5->text());
    QList<CashLine> lines;
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        CashLine l;
        l.type = AGrid->text(r, lineColumn(LineRole::CashType)).trimmed();
        // The check above judged the amount as a double; here it is read as Money for storing. One
        // line that cannot be read gives up the whole save, so no partial set of lines is passed
        // on.
        if (!readLineMoney(r, {{lineColumn(LineRole::Amount), &l.amount}}))
            return {};
        l.invoiceType = SqlText(AGrid->text(r, lineColumn(LineRole::InvoiceType)));
        l.invoiceNo = SqlText(AGrid->text(r, lineColumn(LineRole::InvoiceNo)));
        l.note = SqlText(AGrid->text(r, lineColumn(LineRole::Note)));
        lines << l;
    }

    const QString seen = LoadedEditFlag;
    // Everything from the screen is captured by value, so the write touches no widget and uses the
    // database it is handed. The kind travels as its form name and is looked up again inside,
    // while login() is read only when the write runs.
    return [form = kind().formName, doc, lines, seen](db::Database &db) {
        return saveCashDocument(db, describedKind(form), doc, lines, seen, CashSaveOptions::fromLogin(login()));
    };
}

// AddMode chooses between the same two failure texts the constructor gave to the commands, so a
// refused posting reads like other failed saves.
bool CashDocumentForm::ownSaveRefusal(const std::exception &e)
{
    // A refusal of the postings (an account without its row) is reported as
    // the failed transaction it is; no number drawn has its own message.
    return postingRefusals(this, {cashNoNumberText(kind())}, saveFailedText(AddMode == 1))(e);
}

}  // namespace kelvo::finance

#include "moc_otherdocform.cpp"
