/*
 * Defines the purchase order form: its boxes and grid as data, the lookups that fill them, the
 * prepayment, and the reading of the screen into an order for saving. formConfig and linesConfig
 * are handed to the base class, which creates the controls; the constructor then fetches these by
 * name and wires them. During entry, refreshed totals can drive the prepayment. On saving,
 * readOrder checks header, prepayment and lines in that order and only then fills the header. Grid
 * columns are mostly addressed by role through the kind's description, so the layout is shared
 * with the other purchase code.
 */
#include "purchase/frmspeakfor.h"

#include "purchase/frmselectdeptspeakfor.h"
#include "purchase/registerpurchase.h"

#include "core/docstates.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "core/orderdoc.h"
#include "core/rowversion.h"
#include "documents/partnerboxes.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <cmath>

namespace kelvo::purchase {

using documents::comboRow;
using documents::FieldKind;
using documents::fieldRow;
using documents::FieldSpec;
using documents::NumberFormat;
using documents::numberRow;
using documents::supplierKindCondition;

namespace {

// The order's line columns by role.
int purchaseOrderColumn(LineRole role) { return describedKind(QStringLiteral("FrmSpeakfor")).lineRoles.column(role); }
// Quantities are doubles, so anything up to this size counts as zero instead of being compared
// with 0 exactly.
constexpr double kOrderEps = 0.000001;

// An empty cell reads as 0, so a new line isn't received. The sign is ignored: a delivered
// quantity of -2 locks the line just as 2 does.
bool isReceived(const ui::LineGrid &grid, int row)
{
    return std::fabs(grid.number(row, purchaseOrderColumn(LineRole::Delivered)).value_or(0)) > kOrderEps;
}

const DocumentStates &purchaseOrderStates() { return documentStates(describedKind(QStringLiteral("FrmSpeakfor"))); }
// Takes the first closed state of the kind, so its list of closed states must not be empty.
QString terminated() { return purchaseOrderStates().closed().constFirst(); }
// The audited state is found as the one from which an audit can be cancelled, which keeps the
// status word out of this code.
QString audited() { return purchaseOrderStates().claimedBy(StateCommand::CancelAudit); }

// The texts are matched by position, so their order must not change. Those with %1 need the marker
// kept, as the place for the error text or document number.
documents::OrderWords orderWords()
{
    return {QStringLiteral("单据审核过程中发生错误，错误原因为【%1】。"),
            QStringLiteral("确定要反审核当前采购单吗？"),
            QStringLiteral("当前单据的预付款，已被单号为【%1】的单据所冲销！"),
            QStringLiteral("当前单据已产生预付款，反审核的同时是否删除预付款？"),
            QStringLiteral("单据反审过程中发生错误，错误原因为【%1】。"),
            QStringLiteral("作业新增过程中发生错误，错误原因为【%1】。"),
            QStringLiteral("作业修改过程中发生错误，错误原因为【%1】。"),
            QStringLiteral("您确定要删除当前单据吗？"),
            QStringLiteral("作业删除过程中发生错误，请您稍候再试。")};
}

}  // namespace

QString TFrmSpeakfor::tipText() { return documents::DocumentLines::defaultHint(); }

// Builds the set of rules the line grid follows: extra columns, entry order, locks and messages.
// The lambdas capture nothing and look up their columns when called, so they can outlive this
// function.
documents::DocumentLinesConfig TFrmSpeakfor::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    const LoginState &l = login();
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSpeakfor"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentLinesConfig c;
    c.quantityTitle = QStringLiteral("数量");
    c.extraColumns = {
        LineColumn{field(ColumnRole::LineNeedDate), QStringLiteral("需求日期"), LineColumnType::Date, 0, true, 90},
        LineColumn{field(ColumnRole::LineTaken), QStringLiteral("到货数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 80},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 50},
        LineColumn{field(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0, true,
                   150},
    };
    // Delivered quantity and estimate line are left out of the entry columns, as they aren't typed
    // by the user.
    c.entryColumns = describedKind(QStringLiteral("FrmSpeakfor")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::NeedDate, LineRole::Note});
    // A line that receipts have taken goods from keeps its item and unit.
    c.cellLock = [](const ui::LineGrid &grid, int row, int col) {
        // The result is true for a cell that may be edited. On a received line only columns 1 and
        // 9 give false; its quantity, price and date stay open.
        return !((col == 1 || col == 9) && isReceived(grid, row));
    };
    // An empty string allows the deletion; any other text is the reason for refusing it.
    c.deleteRefusal = [](const ui::LineGrid &grid, int row) {
        return isReceived(grid, row) ? QStringLiteral("当前明细已有交货资料，您无法进行删除作业。") : QString();
    };
    // Fills only an empty date, so one already typed stays when the item is entered again.
    c.afterItemEntry = [](ui::LineGrid &grid, int row) {
        if (grid.text(row, purchaseOrderColumn(LineRole::NeedDate)).trimmed().isEmpty())
            grid.setText(row, purchaseOrderColumn(LineRole::NeedDate), SqlDate(login().BusinessDate));
    };
    // These are plain grid column numbers, not roles, so a change of the column order has to be
    // carried over here by hand.
    c.hideItems = {{3, false}, {4, false},  {5, false},  {6, false}, {7, false},  {8, false},  {11, true}, {12, true},
                   {13, true}, {14, false}, {15, false}, {16, true}, {18, false}, {17, false}, {19, true}};
    // Imported lines start without a delivered quantity; a value carried over would make
    // isReceived lock the new line and refuse its deletion.
    c.importClearedColumns = {purchaseOrderColumn(LineRole::Delivered), purchaseOrderColumn(LineRole::EstimateLine)};
    c.itemNotFoundMessage = QStringLiteral("商品编号录入不正确，请您重新录入。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = QStringLiteral("此商品已存在此订单明细中，请您重新录入。");
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = true;
    return c;
}

// Static, because the constructor needs the result before the form object exists. The control
// names given here are the keys by which the constructor and the number helpers find the boxes
// later.
documents::DocumentFormConfig TFrmSpeakfor::formConfig()
{
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmSpeakfor"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    // Built apart from the list only because its span has to be set; the list takes it as its last
    // entry.
    FieldSpec note = fieldRow(QStringLiteral("Edit4"), QStringLiteral("备注信息"), FieldKind::Text,
                              field(ColumnRole::Note), {}, QStringLiteral("AGrid"));
    note.span = 3;
    // The last argument of a row names the control that comes next, forming a chain from DBEditEh1
    // through the contact boxes to Edit2, Edit4 and the grid. Removing or renaming a box means
    // changing the row that points to it.
    c.header = {
        fieldRow(QStringLiteral("DateTimePicker1"), QStringLiteral("采购日期"), FieldKind::Date,
                 kind.dateColumn),
        fieldRow(QStringLiteral("Edit1"), QStringLiteral("采购单号"), FieldKind::FixedText,
                 kind.keyColumn),
        fieldRow(QStringLiteral("DBEditEh1"), QStringLiteral("单    位"), FieldKind::Lookup,
                 kind.partnerNameColumn, kind.partnerColumn, QStringLiteral("DBEditEh2")),
        fieldRow(QStringLiteral("DBEditEh2"), QStringLiteral("经办人"), FieldKind::Lookup, QStringLiteral("UserName"),
                 kind.personColumn, QStringLiteral("DBEditEh3")),
        fieldRow(QStringLiteral("DBEditEh3"), QStringLiteral("部   门"), FieldKind::Lookup,
                 field(ColumnRole::DepartmentName), field(ColumnRole::Department), QStringLiteral("Edit3")),
        fieldRow(QStringLiteral("Edit3"), QStringLiteral("交货地点"), FieldKind::Text,
                 field(ColumnRole::Address), {}, QStringLiteral("edt_SpeakforContact")),
        fieldRow(QStringLiteral("edt_SpeakforContact"), QStringLiteral("联络人"), FieldKind::Text,
                 field(ColumnRole::Contact), {}, QStringLiteral("edt_SpeakforPhone")),
        fieldRow(QStringLiteral("edt_SpeakforPhone"), QStringLiteral("联络电话"), FieldKind::Text,
                 field(ColumnRole::Phone), {}, QStringLiteral("edt_SpeakforFax")),
        fieldRow(QStringLiteral("edt_SpeakforFax"), QStringLiteral("联络传真"), FieldKind::Text,
                 field(ColumnRole::Fax), {}, QStringLiteral("Edit2")),
        fieldRow(QStringLiteral("Edit2"), QStringLiteral("相关号码"), FieldKind::Text,
                 field(ColumnRole::OtherNo), {}, QStringLiteral("Edit4")),
        note,
    };
    // Payment type, account and prepayment form a second chain, which ends at DBNumberEditEh4. The
    // totals are read-only and are filled from the lines.
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalQuantity), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalTax)),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
        fieldRow(QStringLiteral("edt_SpeakforWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
                 field(ColumnRole::WorkPersonName), field(ColumnRole::WorkPerson)),
        comboRow(QStringLiteral("ComBobox1"), QStringLiteral("付款方式"), field(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("Combobox3")),
        comboRow(QStringLiteral("Combobox3"), QStringLiteral("付款帐号"), field(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh4")),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("预付金额"), FieldKind::CalcNumber,
                  field(ColumnRole::PaymentAmount)),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("全付"), FieldKind::Button),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    // The field names here repeat the extra columns of linesConfig in the same order; change both
    // together.
    c.grids = {documents::itemGrid(describedKind(QStringLiteral("FrmSpeakfor")).pickerKind, linesConfig(),
                                   {field(ColumnRole::LineNeedDate), field(ColumnRole::LineTaken),
                                    QStringLiteral("EstItm"), field(ColumnRole::LineNote)})};

    documents::partnerDocumentRoles(c, QStringLiteral("edt_SpeakforWorkUser"), QStringLiteral("DBNumberEditEh3"),
                                    false);
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2"), QStringLiteral("DBNumberEditEh3")};
    c.closedStatuses = {terminated()};
    // Audited and terminated orders are both refused for editing, each with its own reason.
    c.editRefusals = {{audited(), QStringLiteral("当前单据已审核，您无法进行修改作业。")},
                      {terminated(), QStringLiteral("当前单据已被终止，您无法进行修改作业。")}};
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")},
                  {QStringLiteral("CancelCheckButton"), QStringLiteral("反审核")}};
    c.tipText = tipText();
    return c;
}

// The base class has created the controls by the time the body runs, so each pointer can be
// fetched by name. The names must be spelled as in formConfig, including the different capitals of
// ComBobox1 and Combobox3.
TFrmSpeakfor::TFrmSpeakfor(QWidget *parent, db::Database *db)
    : OrderForm(orderWords(), documents::requiredDescription(QStringLiteral("FrmSpeakfor")), formConfig(), parent, db)
{
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    edt_SpeakforContact = lineEdit(QStringLiteral("edt_SpeakforContact"));
    edt_SpeakforPhone = lineEdit(QStringLiteral("edt_SpeakforPhone"));
    edt_SpeakforFax = lineEdit(QStringLiteral("edt_SpeakforFax"));
    edt_SpeakforWorkUser = lineEdit(QStringLiteral("edt_SpeakforWorkUser"));
    ComBobox1 = combo(QStringLiteral("ComBobox1"));
    Combobox3 = combo(QStringLiteral("Combobox3"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    // Comes after the fetching above, because the wiring uses the DBEditEh and address pointers
    // directly.
    setUpLookups();
    addItemTypeConversionMenu(*this);
}

// ---------------------------------------------------------------- lookup boxes

void TFrmSpeakfor::setUpLookups()
{
    db::Database &d = database();
    // The search puts the partner it finds into m_foundPartner, and the last callback reads it
    // from there to fill address, contact, person and department. When nothing is found, those
    // boxes keep their contents.
    documents::wireBox(
        this, DBEditEh1,
        [this](const QString &typed) {
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this, &m_foundPartner,
                                          supplierKindCondition());
        },
        documents::partnerPicker(this, d, 1),
        [this](bool found) {
            if (found)
                documents::applyPartner(*this, m_foundPartner,
                                        {Edit3, edt_SpeakforContact, edt_SpeakforPhone, edt_SpeakforFax}, DBEditEh2,
                                        DBEditEh3);
        });
    // The department follows the person when it is still empty.
    documents::wireBox(this, DBEditEh2, documents::personLookup(d, &m_personDept), documents::personPicker(this, d),
                       [this](bool found) {
                           // m_personDept is filled by the person lookup through the pointer given
                           // to it, so it is meaningful only after a successful search.
                           if (found)
                               documents::followPerson(DBEditEh3, m_personDept);
                       });
    // Nothing depends on the department, so this box needs no callback.
    documents::wireBox(this, DBEditEh3, documents::deptLookup(d), documents::deptPicker(this, d));
}

// ---------------------------------------------------------------- entry

void TFrmSpeakfor::presetNewDocument()
{
    const DocumentSettings &s = settings();
    documents::presetPersonAndDept(s, DBEditEh2, DBEditEh3);
    // An unset default leaves the box as it is. A default that is no longer in the list makes
    // findText return -1, which leaves the box with no selection.
    if (!s.text(QStringLiteral("PaymentType")).isEmpty())
        ComBobox1->setCurrentIndex(ComBobox1->findText(s.text(QStringLiteral("PaymentType"))));
    if (!s.text(QStringLiteral("DefaultAccountName")).isEmpty())
        Combobox3->setCurrentIndex(Combobox3->findText(s.text(QStringLiteral("DefaultAccountName"))));
}

// With a total of 2000 and a rate of 30 the prepayment becomes 600. While the setting is on, each
// refresh of the totals replaces an amount typed by hand; outside entry the stored amount is left
// alone.
void TFrmSpeakfor::totalsRefreshed()
{
    // The prepayment follows its share of the total.
    if (inEntry() && settings().flag(QStringLiteral("AutoPayment")))
        setNumber(QStringLiteral("DBNumberEditEh4"), number(QStringLiteral("DBNumberEditEh2")) *
                                                         settings().number(QStringLiteral("AutoPaymentRate")) / 100.0);
}

// The prepayment is cleared with the totals: left standing above a total of 0, it would be refused
// by readOrder.
void TFrmSpeakfor::linesEmptied()
{
    for (const char *name : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh3", "DBNumberEditEh4"})
        setNumber(QString::fromLatin1(name), 0);
}

// Prepays the whole total, which readOrder accepts because only an amount above the total is
// refused.
void TFrmSpeakfor::SpeedButton1Click()
{
    if (inEntry())
        setNumber(QStringLiteral("DBNumberEditEh4"), number(QStringLiteral("DBNumberEditEh2")));
}

// ---------------------------------------------------------------- saving

bool TFrmSpeakfor::refuseLine(const QString &text, int row)
{
    ui::msgWarning(text, this);
    // Puts the cursor on the item cell of the refused row. The result is false so that the caller
    // can return it directly.
    AGrid->moveToCell(row, purchaseOrderColumn(LineRole::Item));
    AGrid->setFocus();
    return false;
}

// Checks the screen and copies it into h and lines; both are to be used only when the result is
// true. h is written after the last check, but lines may already hold the rows before a refused
// one. The call also changes the screen: it can clear the account box and cut spare rows.
bool TFrmSpeakfor::readOrder(bool adding, OrderHeader &h, QList<OrderLine> &lines)
{
    db::Database &d = database();

    // The checks, before anything is written.
    const QString supplier = DBEditEh1->Hint().trimmed();
    // The number comes from the box's hint, not from its visible text, which shows the name.
    if (!documents::isActivePartner(d, supplier, supplierKindCondition()))
        return refuse(adding ? QStringLiteral("往来单位不存在，您无法进行作业。")
                             : QStringLiteral("往来单位资料不存在，您无法进行作业。"),
                      DBEditEh1);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint().trimmed()))
        return refuse(QStringLiteral("经办人资料不可为空，请您重新录入。"), DBEditEh2);
    // A department is demanded only for a new order; an existing one can be saved without it.
    if (adding && DBEditEh3->text().trimmed().isEmpty())
        return refuse(QStringLiteral("部门资料录入有误，您必需录入或选择合法的部门资料！"), DBEditEh3);
    const std::optional<Money> prepayment =
        readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh4"), QStringLiteral("预付款金额不可小于零！"));
    // No value means the amount was refused, so the save stops here.
    if (!prepayment)
        return false;
    // As shown, compared exactly: the whole total may be prepaid.
    const Money total = Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money());
    // With a total of 100.00, a prepayment of 100.00 passes and 100.01 is refused. When an
    // existing order is changed, a prepayment of 0 passes even if the total is below zero; a new
    // order is refused then.
    if (*prepayment > total && (adding || *prepayment != Money()))
        return refuse(QStringLiteral("预付金额不可大于本单总额！"), DBNumberEditEh4);
    // An amount paid needs an account; without a prepayment the account is optional.
    if (*prepayment != Money() && Combobox3->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("您必需指定一个付款帐号！"), Combobox3);
    // Index -1 empties the box, so accountName below is saved empty when nothing is prepaid.
    if (*prepayment == Money())
        Combobox3->setCurrentIndex(-1);
    const int itemColumn = purchaseOrderColumn(LineRole::Item);
    if (AGrid->text(0, itemColumn).trimmed().isEmpty()) {
        ui::msgWarning(adding ? QStringLiteral("没有可新增的明细资料，您无法进行新增作业。")
                              : QStringLiteral("单据没有明细资料，您无法进行新增作业。"),
                       this);
        return false;
    }
    // The grid is padded with blank rows. They have to go before the loop, or the first of them
    // would be checked as an item and refused.
    AGrid->removeTrailingRows(itemColumn);
    const LoginState &l = login();
    lines.clear();
    for (int row = 0; row < AGrid->rowCount(); ++row) {
        const QString item = AGrid->text(row, itemColumn).trimmed();
        // An invalid result means no row was found: the number is unknown or the item isn't
        // enabled. The query runs once per line, so items disabled since they were entered are
        // caught at saving.
        if (!d.scalar(QStringLiteral("Select 1 From ItemTable where (EnabledFlag = '正常') and (ItemNo = :A1)"),
                      {{QStringLiteral("A1"), item}})
                 .isValid())
            return refuseLine(adding ? documents::unusableItemText(database(), item)
                                     : QStringLiteral("当前明细资料录入有误，请您重新录入。"),
                              row);
        OrderLine line;
        line.itm = row + 1;
        line.itemNo = item;
        line.unit = AGrid->text(row, purchaseOrderColumn(LineRole::Unit)).trimmed();
        // Empty number cells are taken as 0 here and aren't refused in this loop.
        line.quantity = AGrid->number(row, purchaseOrderColumn(LineRole::Quantity)).value_or(0);
        line.unitPrice = AGrid->number(row, purchaseOrderColumn(LineRole::UnitPrice)).value_or(0);
        line.discount = AGrid->number(row, purchaseOrderColumn(LineRole::Discount)).value_or(0);
        line.rate = AGrid->number(row, purchaseOrderColumn(LineRole::TaxRate)).value_or(0);
        // The typed date is first brought into the yyyy-MM-dd form that the parser expects. An
        // empty or unreadable date falls back to the business date instead of stopping the save.
        line.needDate = QDate::fromString(
            ui::LineGrid::normalizeDate(AGrid->text(row, purchaseOrderColumn(LineRole::NeedDate)).trimmed()),
            QStringLiteral("yyyy-MM-dd"));
        if (!line.needDate.isValid())
            line.needDate = l.BusinessDate;
        bool ok = false;
        const int estItm = AGrid->text(row, purchaseOrderColumn(LineRole::EstimateLine)).trimmed().toInt(&ok);
        // The estimate line is kept only when an existing order is changed and the cell holds a
        // whole number: "3" gives 3, while an empty cell leaves the field at its default.
        if (!adding && ok)
            line.estItm = estItm;
        line.note = AGrid->text(row, purchaseOrderColumn(LineRole::Note));
        lines << line;
    }

    // A new order has no number yet and passes an empty one; a change passes the number of the
    // order on screen.
    h.number = adding ? QString() : currentNumber();
    h.date = DateTimePicker1->date();
    h.customerNo = supplier;
    h.userNo = DBEditEh2->Hint().trimmed();
    h.dept = DBEditEh3->Hint().trimmed();
    h.otherNo = Edit2->text();
    h.address = Edit3->text();
    h.contact = edt_SpeakforContact->text();
    h.phone = edt_SpeakforPhone->text();
    h.fax = edt_SpeakforFax->text();
    h.paymentType = ComBobox1->currentText();
    h.accountName = Combobox3->currentText();
    // The checked Money value is used, not the box read a second time, so the saved amount is
    // exactly the one compared with the total.
    h.prepayment = *prepayment;
    h.note = Edit4->text();
    return true;
}

// The registry gets a factory, so a form is built only when the factory is called. No database is
// passed, which leaves that argument to the constructor's default.
void registerFrmSpeakfor(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmSpeakfor"), QStringLiteral("TFrmSpeakfor"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmSpeakfor(parent); }});
}

}  // namespace kelvo::purchase

#include "moc_frmspeakfor.cpp"
