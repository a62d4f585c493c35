/*
 * Builds the stock document screens on the shared document form. Static helpers turn a screen
 * description and its kind's description into the frame and line grid configuration, and the
 * constructors pass that to the base form and keep pointers to the editors it made. While lines
 * are typed, the grid's entry hooks can warn of a shortage without stopping the entry. A save goes
 * through prepareSave, which checks the header, then validates the grid rows, and only then hands
 * both to the kind's core service. Messages, presets, checks and warnings come from m_screen, so
 * most differences between screens are data and not overrides.
 */
#include "stock/frmstockdoc.h"

#include "core/helpers.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/database.h"
#include "db/sql.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>

namespace kelvo::stock {

using documents::FieldKind;
using documents::FieldSpec;
using documents::fieldRow;
using documents::numberRow;
using documents::NumberFormat;
using Check = StockHeaderCheck::Rule;

// ---------------------------------------------------------------- shared with the count

QString stockTipText()
{
    return QStringLiteral("新增或修改状态下【双击商品编号、商品名称及规格栏位或按F2键可调出商品明细选择窗口、Ctrl+D "
                          "删除明细、Ctrl+I 新增明细】");
}

void stockRelations(documents::DocumentForm &form)
{
    form.NewCustomerButton->setShortcut({});
    form.NewUserButton->setShortcut({});
    form.NewCustomerButton->setVisible(false);
    form.NewUserButton->setVisible(false);
    form.NewItemButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The action is found by its name and may be absent from the grid, hence the null test before
    // it is hidden.
    if (QAction *a = form.lines()->action(QStringLiteral("PriceHistoryAction")))
        a->setVisible(false);
}

// Asks in batches of 200, so the number of bound values in one statement stays limited however
// long the document is. 450 numbers take three statements, of 200, 200 and 50. An empty list runs
// no statement and returns an empty set.
QSet<QString> activeGoods(db::Database &db, const QStringList &items)
{
    QSet<QString> goods;
    for (qsizetype from = 0; from < items.size(); from += 200) {
        const QStringList part = items.mid(from, 200);
        QStringList marks;
        db::Params p;
        for (int i = 0; i < part.size(); ++i) {
            // The placeholder names start again at :A0 in each batch. Only these names go into the
            // SQL text; the item numbers travel as bound values under the same names without the
            // colon.
            marks << QStringLiteral(":A%1").arg(i);
            p.append({QStringLiteral("A%1").arg(i), part[i]});
        }
        for (const QString &no : db::column(db,
                                            QStringLiteral("Select ItemNo From ItemTable Where ItemService <> '是' And "
                                                           "EnabledFlag = '正常' And ItemNo In (%1)")
                                                .arg(marks.join(QLatin1Char(','))),
                                            p))
            goods.insert(no.trimmed());
    }
    return goods;
}

documents::DocumentFormConfig stockFormConfig(const StockFrame &f)
{
    documents::DocumentFormConfig c;
    c.header = f.header;
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), f.quantityCaption, FieldKind::ReadOnlyNumber, f.quantityColumn, {},
                  NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh2"), f.amountCaption, FieldKind::ReadOnlyNumber, f.amountColumn),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    documents::DocumentGridSpec grid;
    grid.name = QStringLiteral("AGrid");
    grid.lineKind = f.lineKind;
    grid.lines = f.lines;
    // Keeps the first ten shared item columns, 0 to 9, and appends the screen's own, so the first
    // entry of lineColumns becomes grid column 10.
    grid.columns = documents::itemLineColumns().mid(0, 10) + f.lineColumns;
    c.grids = {grid};

    c.numberField = QStringLiteral("Edit1");
    c.dateField = QStringLiteral("DateTimePicker1");
    c.warehouseField = QStringLiteral("DBEditEh1");  // prices and stock of the lines
    c.workUserField = f.workPersonField;
    c.firstFocus = QStringLiteral("DBEditEh1");
    c.cancelFocus = f.cancelFocus;
    // Without frameTotals the two total boxes still exist in the bottom area, but the frame is not
    // told to sum into them, so the screen has to fill them itself.
    if (f.frameTotals) {
        c.quantityTotalField = QStringLiteral("DBNumberEditEh1");
        c.amountTotalField = QStringLiteral("DBNumberEditEh2");
    }
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2")};

    c.addText = f.addText;
    c.editText = f.editText;
    c.statusPrefix = f.statusPrefix;
    c.editRefusals = {{QStringLiteral("已审核"), f.editRefusal}};
    c.tipText = stockTipText();
    c.hasSelect = false;
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    return c;
}

// A box whose setting is empty is left as it was. The number and name are passed on from the
// settings unchecked, so a stale record is for the save's header checks to refuse, if the screen
// lists a check for that box.
void presetBoxes(documents::DocumentForm &form, const QList<StockPreset> &presets)
{
    const DocumentSettings &s = form.settings();
    for (const StockPreset &p : presets)
        if (!s.text(p.key).isEmpty())
            form.lookup(p.field)->setRecord(s.text(p.key), s.text(p.nameKey));
}

// ---------------------------------------------------------------- the other stock-in and stock-out

void registerStockScreen(ui::ScreenRegistry &screens, const StockScreen &screen, const QString &className,
                         std::function<QWidget *(QWidget *parent)> create)
{
    screens.add({screen.formName, className, ui::ScreenKind::MdiChild, std::move(create)});
    if (screen.settingsDialog)
        documents::DocumentForm::installSettingsDialog(screens, screen.formName, screen.settingsDialog);
    // The search description is built once, at registration, and captured by value. Each later
    // opening of the dialog works from that copy.
    if (screen.searchDialog)
        documents::DocumentForm::installSearchDialog(
            screens, screen.formName,
            [search = screen.searchDialog()](documents::DocumentForm &form, QString &sql, db::Params &params) {
                return documents::TFrmSearchDialog::run(search, form, sql, params);
            });
}

// Fills in only what the reason screens share. Title, captions, checks, warnings, widths and the
// other refusals keep their defaults until the caller sets them. The checks start out empty, and
// checkHeader accepts whatever header it gets while they are.
StockScreen TFrmStockDoc::reasonScreen(const QString &formName)
{
    const DocumentDescription &d = describedKind(formName);
    StockScreen s;
    s.formName = d.formName;
    // This must be built exactly as formConfig builds the name of the same field, because the
    // constructor finds the editor by it.
    s.workPersonField = QStringLiteral("edt_") + d.columns.column(ColumnRole::WorkPerson);
    s.personField = QStringLiteral("DBEditEh2");
    s.presets = {{QStringLiteral("DBEditEh2"), QStringLiteral("AutoPerson"), QStringLiteral("AutoPersonName")},
                 {QStringLiteral("DBEditEh1"), QStringLiteral("DefaultWarehouse"), QStringLiteral("WarehouseName")},
                 {QStringLiteral("DBEditEh4"), QStringLiteral("UserTypeNo"), QStringLiteral("UserTypeName")}};
    s.presetMoveType = true;
    s.deleteQuestion = QStringLiteral("确定要删除当前单据吗？");
    s.auditInEntryRefusal = QStringLiteral("当前单据处于新增或修改的状态，您无法进行审核作业。");
    s.auditShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法审核");
    s.cancelShortage = QStringLiteral("编号为[%1]的商品库存不足，本单无法反审");
    return s;
}

documents::DocumentLinesConfig TFrmStockDoc::stockLinesConfig(const QString &amountTitle, const QString &noteColumn)
{
    using ui::LineColumn;
    using ui::LineColumnType;
    documents::DocumentLinesConfig c;
    c.stockLayout = true;
    c.quantityTitle = QStringLiteral("数量");
    c.amountTitle = amountTitle;
    c.extraColumns = {LineColumn{noteColumn, QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 86}};
    // Given by role and translated to column numbers by stockLineRoles, so this list does not
    // depend on the positions.
    c.entryColumns = stockLineRoles().columnsOf(
        {LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice, LineRole::Note});
    // These are raw grid positions, unlike the roles above: 11 is the unit price, 12 the amount
    // and 13 the line note. A change in the column order of formConfig has to be repeated here by
    // hand.
    c.hideItems = {{3, false}, {4, false}, {5, false}, {6, false}, {7, false},
                   {8, false}, {11, true}, {12, false}, {13, true}};
    c.showInPriceHidesPrices = true;
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = false;
    c.itemNotFoundMessage = QStringLiteral("商品资料录入有误或当前商品已被停用。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = QStringLiteral("当前记录在明细中已存在，您无法进行新增。");
    c.unitErrorMessage = QStringLiteral("产品资料有误，请检查产品主档！");
    c.deleteQuestion = QStringLiteral("确定要删除当前明细吗？");
    c.fixedHint = stockTipText();
    return c;
}

documents::DocumentLinesConfig TFrmStockDoc::linesConfig(const StockScreen &screen)
{
    const DocumentDescription &d = describedKind(screen.formName);
    documents::DocumentLinesConfig c = stockLinesConfig(screen.amountTitle, d.columns.column(ColumnRole::LineNote));
    // An issue takes goods out only; a receipt may take goods back.
    c.positiveQuantity = !d.takesGoodsBack;
    return c;
}

// Static because its result is an argument of the base constructor, at a time when no member
// exists yet. The last argument of a field row names the box that follows it, which gives the path
// warehouse, person, department, reason, related number, note and then the grid.
documents::DocumentFormConfig TFrmStockDoc::formConfig(const StockScreen &screen)
{
    const DocumentDescription &d = describedKind(screen.formName);
    const auto col = [&d](ColumnRole role) { return d.columns.column(role); };
    const QString workPerson = QStringLiteral("edt_") + col(ColumnRole::WorkPerson);
    FieldSpec type = fieldRow(QStringLiteral("ComboBox1"), QStringLiteral("异动原因"), FieldKind::Combo, col(ColumnRole::Reason), {},
                              QStringLiteral("Edit2"));
    type.selectNextText = true;
    FieldSpec dept = fieldRow(QStringLiteral("DBEditEh4"), QStringLiteral("部    门"), FieldKind::Lookup,
                              col(ColumnRole::DepartmentName), col(ColumnRole::Department), QStringLiteral("ComboBox1"));
    dept.selectNextText = true;
    // The stock-out selects the next box's text on Enter from the warehouse and the person.
    FieldSpec warehouse = fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("仓    库"), FieldKind::Lookup,
                                   QStringLiteral("WarehouseName"), d.warehouseColumn, QStringLiteral("DBEditEh2"));
    warehouse.selectNextText = screen.selectNextBox;
    FieldSpec person = fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup,
                                QStringLiteral("UserName"), d.personColumn, QStringLiteral("DBEditEh4"));
    person.selectNextText = screen.selectNextBox;
    FieldSpec otherNo = fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text, col(ColumnRole::OtherNo), {},
                                 QStringLiteral("Edit3"));
    otherNo.selectNextText = true;
    FieldSpec note = fieldRow(QStringLiteral("Edit3"), QStringLiteral("备注信息"), FieldKind::Text, col(ColumnRole::Note), {},
                              QStringLiteral("AGrid"));
    note.span = 2;
    StockFrame f;
    f.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), screen.dateCaption, FieldKind::Date, d.dateColumn),
        fieldRow(QStringLiteral("Edit1"), screen.numberCaption, FieldKind::FixedText, d.keyColumn),
        warehouse,
        person,
        dept,
        type,
        otherNo,
        fieldRow(workPerson, QStringLiteral("制单人"), FieldKind::FixedText, col(ColumnRole::WorkPersonName), col(ColumnRole::WorkPerson)),
        note,
    };
    f.quantityCaption = QStringLiteral("本单总量");
    f.quantityColumn = col(ColumnRole::TotalQuantity);
    f.amountCaption = QStringLiteral("本单总额");
    f.amountColumn = d.totalColumn;
    f.lineKind = d.pickerKind;
    f.lines = linesConfig(screen);
    // The order matters: appended after the ten item columns, these become 10 to 13, the positions
    // that the hideItems list counts on.
    f.lineColumns = QStringList{d.quantityColumn, QStringLiteral("ItemUnitPrice"), d.amountColumn, col(ColumnRole::LineNote)};
    f.workPersonField = workPerson;
    f.cancelFocus = QStringLiteral("Edit3");
    f.addText = QStringLiteral("单据新增");
    f.editText = QStringLiteral("单据修改");
    f.editRefusal = screen.editRefusal;
    return stockFormConfig(f);
}

TFrmStockDoc::TFrmStockDoc(const StockScreen &screen, QWidget *parent, db::Database *db)
    : TFrmStockDoc(screen, formConfig(screen), parent, db)
{
    // The delegated constructor has finished here, so the box pointers that setUpLookups uses are
    // set.
    setUpLookups();
}

TFrmStockDoc::TFrmStockDoc(const StockScreen &screen, const documents::DocumentFormConfig &config, QWidget *parent,
                           db::Database *db)
    : DocumentForm(documents::requiredDescription(screen.formName), config, parent, db), m_screen(screen)
{
    // stockWords reads m_screen, which the initialiser list has already filled, so this call
    // cannot move ahead of it.
    if (kind().stockMove)
        setCommands(stockDocService(kind()), stockWords());
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    // Stays null on a screen without a reason box. fillMoveTypes uses the pointer untested, so its
    // callers test it first.
    ComboBox1 = combo(QStringLiteral("ComboBox1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    edt_WorkPerson = lineEdit(screen.workPersonField);
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    // No second label is made: Label8 points to the frame's Label19, which is then renamed, so a
    // search by the object name Label19 no longer finds it.
    Label8 = Label19;
    Label8->setObjectName(QStringLiteral("Label8"));
    Label15->setText(screen.title);
    if (ComboBox1)
        ComboBox1->setEditable(false);

    stockRelations(*this);
    if (!screen.scanCaption.isEmpty())
        if (QAction *a = lines()->action(QStringLiteral("ScanBarCodeAction")))
            a->setText(screen.scanCaption);
    // Column 0 takes its default here without a look at the settings file. The columns from 1 on
    // wait for showEvent, which does consult it.
    if (!screen.widths.isEmpty())
        AGrid->setColumnWidth(0, screen.widths[0]);

    // An item entry passes no quantity and a quantity entry passes the typed value; that
    // difference selects the comparison warnShortage makes.
    if (screen.warnings != StockScreen::Warnings::None) {
        lines()->config().afterItemEntry = [this](ui::LineGrid &, int row) { warnShortage(row, std::nullopt); };
        lines()->config().afterQuantityEntry = [this](ui::LineGrid &, int row, double q) { warnShortage(row, q); };
    }
    if (ComboBox1)
        fillMoveTypes();
}

void TFrmStockDoc::showEvent(QShowEvent *e)
{
    DocumentForm::showEvent(e);
    // Only the first show applies the defaults. Applying them again on a later show would undo
    // widths the user has changed in between.
    if (m_widthsSet)
        return;
    m_widthsSet = true;
    // Columns without a width in the settings file take the screen's default
    // (hidden ones stay hidden).
    const QList<int> &widths = m_screen.widths;
    if (widths.isEmpty())
        return;
    const IniFile ini(login().ExePath);
    // The keys are Col1, Col2 and so on, under the form's object name. A column with a key in the
    // file is left alone, and the loop ends at the shorter of the width list and the grid.
    for (int c = 1; c < widths.size() && c < AGrid->columnCount(); ++c)
        if (AGrid->isColumnShown(c) && !ini.hasKey(objectName(), QStringLiteral("Col") + QString::number(c)))
            AGrid->setColumnWidth(c, widths[c]);
}

// ---------------------------------------------------------------- header

void TFrmStockDoc::linkBox(ui::TLookupBox *box, BoxKind kind)
{
    db::Database &d = database();
    switch (kind) {
    case BoxKind::Warehouse:
        box->setLookup(documents::warehouseLookup(d));
        box->setPicker(m_picks.wrap(box, documents::warehousePicker(this, d)));
        break;
    case BoxKind::Person:
        // The lookup is given the address of m_personDept and leaves the department there for
        // chainBox to read, so this has to remain a member and cannot become a local variable.
        box->setLookup(documents::personLookup(d, &m_personDept));
        box->setPicker(m_picks.wrap(box, documents::personPicker(this, d)));
        break;
    case BoxKind::Dept:
        box->setLookup(documents::deptLookup(d));
        box->setPicker(m_picks.wrap(box, documents::deptPicker(this, d)));
        break;
    }
}

void TFrmStockDoc::chainBox(ui::TLookupBox *box, BoxKind kind, QWidget *next, bool selectNext)
{
    linkBox(box, kind);
    // take tells a record chosen in the picker from one resolved in another way. Both kinds of
    // found person can fill an empty department, but only a picked record moves the focus.
    connect(box, &ui::TLookupBox::resolved, this, [this, box, kind, next, selectNext](bool found) {
        const bool picked = m_picks.take(box, found);
        // The department follows the person when it is still empty.
        if (found && kind == BoxKind::Person)
            documents::followPerson(DBEditEh4, m_personDept);
        if (!picked)
            return;
        m_picks.moveOn(box, next);
        // The next widget need not be a line edit: for the department it is the reason combo box.
        // The cast then gives null and no text is selected.
        if (auto *edit = qobject_cast<QLineEdit *>(next); edit && selectNext)
            edit->selectAll();
    });
}

void TFrmStockDoc::setUpLookups()
{
    chainBox(DBEditEh1, BoxKind::Warehouse, DBEditEh2, true);
    // A picked person leads straight to the related number, past the department and the reason,
    // although the person's field row names the department as the next box.
    chainBox(DBEditEh2, BoxKind::Person, Edit2);
    chainBox(DBEditEh4, BoxKind::Dept, ComboBox1);
}

// A kind without a direction returns before any query. A database error is not handled here:
// fillMoveTypes catches it, and any other caller has to do so itself.
QStringList TFrmStockDoc::moveTypes() const
{
    const QString direction = kind().moveDirection;
    if (direction.isEmpty())
        return {};
    return db::column(database(), QStringLiteral("Select MoveName From MoveTypeTable Where MoveType = :A1"),
                      {{QStringLiteral("A1"), direction}});
}

void TFrmStockDoc::fillMoveTypes()
{
    QStringList names;
    try {
        names = moveTypes();
    } catch (const db::DbError &) {
        // The list stays empty: a save then asks for a movement type.
    }
    // Signals are blocked so that listeners do not see the selection jump while the list is
    // emptied, refilled and reset.
    ComboBox1->blockSignals(true);
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // Qt selects the first entry when items are added to an empty combo box that is not editable.
    // Without this reset a new document would silently start with the first reason, and the Chosen
    // check would pass.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->blockSignals(false);
}

// The reasons are read again whenever the form is cleared, so a type added to the table meanwhile
// appears without reopening the screen.
void TFrmStockDoc::ClearDocument()
{
    DocumentForm::ClearDocument();
    if (ComboBox1)
        fillMoveTypes();
}

// The combo box must already hold its list, which the constructor and ClearDocument see to,
// because the default reason is searched for among its entries. The match is exact, including
// upper and lower case.
void TFrmStockDoc::presetNewDocument()
{
    presetBoxes(*this, m_screen.presets);
    // A default that is no movement type of the list leaves none chosen.
    if (m_screen.presetMoveType && ComboBox1)
        ComboBox1->setCurrentIndex(ComboBox1->findText(settings().text(QStringLiteral("DefaultMoveType"))));
}

void TFrmStockDoc::linesEmptied()
{
    setNumber(QStringLiteral("DBNumberEditEh1"), 0);
    setNumber(QStringLiteral("DBNumberEditEh2"), 0);
}

StockDocHeader TFrmStockDoc::header() const
{
    StockDocHeader h;
    // With AddMode 1 the number goes out empty whatever Edit1 shows; in other modes it is the
    // number of the shown document.
    h.number = AddMode == 1 ? QString() : Edit1->text().trimmed();
    h.date = DateTimePicker1->date();
    // Hint holds the record's number, while the box displays its name. The header checks read Hint
    // too, so they judge the same value that is saved.
    h.warehouseNo = DBEditEh1->Hint().trimmed();
    if (!m_screen.toWarehouseField.isEmpty())
        h.toWarehouseNo = lookup(m_screen.toWarehouseField)->Hint().trimmed();
    // Found through the screen description and not through DBEditEh2, which on the transfer holds
    // the receiving warehouse.
    h.person = lookup(m_screen.personField)->Hint().trimmed();
    h.dept = DBEditEh4->Hint().trimmed();
    if (ComboBox1)
        h.moveType = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    if (!m_screen.otherNoField.isEmpty())
        h.otherNo = lineEdit(m_screen.otherNoField)->text();
    // Unlike the two optional fields above, noteField is used without a test for empty, here and
    // in endEditing, so a screen has to name an existing box.
    h.note = lineEdit(m_screen.noteField)->text();
    return h;
}

// ---------------------------------------------------------------- stock warnings

double TFrmStockDoc::availableStock(const QString &itemNo, const QString &unit) const
{
    return lookups::stockIn(database(), itemNo, DBEditEh1->Hint().trimmed(), unit);
}

void TFrmStockDoc::warnShortage(int row, std::optional<double> quantity)
{
    const bool noSettingsIsOn = m_screen.warnings == StockScreen::Warnings::AutoStockOrNoSettings;
    // Goes on if the user's AutoStock flag is set, or if the user has no settings row and the
    // screen counts that as on. In other cases no stock is queried.
    if (!(noSettingsIsOn && !settings().hasRow()) && !settings().flag(QStringLiteral("AutoStock")))
        return;
    const LineRoles &col = kind().lineRoles;
    const QString item = AGrid->text(row, col.column(LineRole::Item)).trimmed();
    try {
        if (lookups::isServiceItem(database(), item))
            return;
        const double stock = availableStock(item, AGrid->text(row, col.column(LineRole::Unit)).trimmed());
        // With 5 in stock, a typed 5 passes and 5.5 warns. Without a quantity the limit is one
        // unit, so a stock of 0.5 warns and a stock of 1 does not.
        if (quantity ? *quantity > stock : stock < 1)
            ui::msgWarning(QStringLiteral("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!"), this);
    } catch (const db::DbError &e) {
        // The error is shown and goes no further, because this runs inside the grid's entry hooks
        // and a failed stock query must not break off the typing.
        ui::msgFailure(e, this);
    }
}

// ---------------------------------------------------------------- saving

bool TFrmStockDoc::checkHeader()
{
    db::Database &d = database();
    // The first failed check ends the loop, so the user sees one message at a time, and the order
    // of the list decides which one.
    for (const StockHeaderCheck &check : m_screen.checks) {
        QWidget *box = field(check.field);
        bool ok = true;
        switch (check.rule) {
        case Check::Warehouse:
            ok = documents::isWarehouse(d, lookup(check.field)->Hint().trimmed());
            break;
        case Check::PersonAtWork:
            ok = documents::isPersonAtWork(d, lookup(check.field)->Hint().trimmed());
            break;
        case Check::Chosen: {
            const QComboBox *c = combo(check.field);
            // A choice consisting only of blanks counts as no choice.
            ok = c->currentIndex() >= 0 && !c->currentText().trimmed().isEmpty();
            break;
        }
        case Check::Differs:
            // Numbers that differ only in case count as the same record, so W01 against w01 is
            // refused. Two empty boxes are equal as well and fail this rule.
            ok = lookup(check.field)->Hint().trimmed().compare(lookup(check.other)->Hint().trimmed(),
                                                               Qt::CaseInsensitive) != 0;
            break;
        }
        if (!ok)
            return refuse(check.message, box);
    }
    return true;
}

std::optional<QList<StockDocLine>> TFrmStockDoc::readLines()
{
    using R = LineRole;
    const LineRoles &col = kind().lineRoles;
    const int itemCol = col.column(R::Item);
    ui::LineGrid *g = AGrid;
    // Drops the rows without an item at the end, so a blank last row does not block the save. A
    // blank row between filled ones stays and is refused below.
    g->removeTrailingRows(itemCol);
    // At least one row is examined. In an empty grid that is row 0, whose missing item number
    // refuses the save, so a document without lines never reaches the core.
    const int n = qMax(1, g->usedRows(itemCol));

    // Every line must name an active item that is no service: one query for all of them.
    QStringList items;
    // A repeated item is asked for once, and empty cells are left out because the loop below
    // refuses them without needing the query.
    for (int r = 0; r < n; ++r)
        if (const QString it = g->text(r, itemCol).trimmed(); !it.isEmpty() && !items.contains(it))
            items << it;
    const QSet<QString> goods = activeGoods(database(), items);

    QList<StockDocLine> lines;
    lines.reserve(n);
    for (int r = 0; r < n; ++r) {
        const QString item = g->text(r, itemCol).trimmed();
        if (item.isEmpty() || !goods.contains(item)) {
            refuseAt(QStringLiteral("编号为【%1】的商品资料录入有误或当前商品为服务项目或此商品已被停用。").arg(item),
                     r, itemCol);
            return std::nullopt;
        }
        StockDocLine l;
        // Line numbers start at 1 while grid rows start at 0; refuseShortage subtracts the 1 again
        // to find the row.
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = g->text(r, col.column(R::Unit)).trimmed();
        // A cell that is no number (an imported one) refuses the save; an empty one is 0.
        for (const auto &[role, target] :
             {std::pair{R::Quantity, &l.quantity}, std::pair{R::UnitPrice, &l.unitPrice}}) {
            const int c = col.column(role);
            const QString text = g->text(r, c).trimmed();
            if (text.isEmpty())
                continue;
            const std::optional<double> v = g->number(r, c);
            if (!v) {
                refuseAt(
                    QStringLiteral("第【%1】项商品的%2录入有误，请您重新录入。").arg(r + 1).arg(g->column(c).title), r,
                    c);
                return std::nullopt;
            }
            *target = *v;
        }
        // The note is taken as typed, without the trimming that the item and the unit get.
        l.note = g->text(r, col.column(R::Note));
        lines << l;
    }
    return lines;
}

CommandWords TFrmStockDoc::stockWords() const
{
    // Starts from the service's words and then overwrites the fields below even where the screen's
    // text is empty. An empty text therefore does not fall back to the service's wording here.
    CommandWords w = kind().stockMove ? stockDocService(kind()).words() : CommandWords();
    w.auditedDelete = m_screen.deleteRefusal;
    w.deleteQuestion = m_screen.deleteQuestion;
    w.deleteFailed = m_screen.deleteFailure;
    w.auditInEntry = m_screen.auditInEntryRefusal;
    w.alreadyAudited = m_screen.auditedRefusal;
    w.auditShortage = m_screen.auditShortage;
    w.cancelShortage = m_screen.cancelShortage;
    return w;
}

void TFrmStockDoc::listAfterDelete() { requeryList(0); }

void TFrmStockDoc::endEditing()
{
    DocumentForm::endEditing();
    field(m_screen.noteField)->setFocus();
}

documents::DocumentForm::SaveWrite TFrmStockDoc::prepareSave(bool isNew)
{
    // Both refusals have already shown their message and marked the place, so the empty result
    // only has to stop the save.
    if (!checkHeader())
        return {};
    std::optional<QList<StockDocLine>> lines = readLines();
    if (!lines)
        return {};
    // The assertion is compiled out of release builds, so it documents the condition there and
    // does not enforce it.
    Q_ASSERT(kind().stockMove);  // another kind's screen saves through its own prepareSave
    return serviceSave(stockDocService(kind()), isNew, header(), std::move(*lines));
}

void TFrmStockDoc::reloadAfterSaveConflict(const QString &number)
{
    // Keeping the entry needs a number to position the list on. With an empty one the stored
    // document is shown, whatever the screen asks for.
    if (m_screen.keepEntryOnConflict && !number.isEmpty())
        relistOn(number);
    else
        showStored(number);
}

void TFrmStockDoc::showAfterDelete(const QString &, int row)
{
    listAfterDelete();
    // The row now holds the document after the deleted one, unless the last was deleted. Deleting
    // row 4 of five leaves rows 0 to 3 and moves to 3; an emptied list gives -1.
    moveTo(qMin(row, listCount() - 1));
}

void TFrmStockDoc::afterFailedDelete(const QString &, int)
{
    // The list is only read again here; unlike after a successful delete, no move to the former
    // row follows.
    if (m_screen.relistAfterFailedDelete)
        listAfterDelete();
}

bool TFrmStockDoc::refuseCancelAudit(const QString &number)
{
    // The screen's own reason comes first, and the base form's checks run only when there is none.
    // Returning true means the command is refused.
    if (const QString refusal = cancelAuditRefusal(); !refusal.isEmpty()) {
        ui::msgWarning(refusal, this);
        return true;
    }
    return DocumentForm::refuseCancelAudit(number);
}

bool TFrmStockDoc::refuseShortage(const std::exception &e, const QString &message)
{
    // Any other exception gives a null pointer, and the function then returns false, which tells
    // the caller that it was not handled here.
    const auto *shortage = dynamic_cast<const posting::StockShortage *>(&e);
    if (shortage)
        refuseAt(message.isEmpty() ? shortage->message() : message.arg(shortage->itemNo()), shortage->itm() - 1, 1);
    return shortage;
}

}  // namespace kelvo::stock

#include "moc_frmstockdoc.cpp"
