/*
 * Runs the entry of purchase returns: static descriptions tell the general document form which
 * boxes, grid columns and messages to build, and the class adds the return's own checks. The
 * constructor finds the built widgets by name and wires the lookups to them. A save passes through
 * prepareSave, which checks the header, reads the lines, asks about quantities above the receipt's
 * and hands the result to the service. Lines picked from a receipt come in through
 * applyReceiptPick. The refund amount and its check box are kept in step throughout.
 */
#include "purchase/frmbackout.h"

#include "core/helpers.h"
#include "platform/commandguard.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "core/numbering.h"
#include "core/purchaseaudit.h"
#include "core/rowversion.h"
#include "documents/partnerboxes.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/mdiwindow.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "purchase/frmselectstockin.h"
#include "purchase/purchaseform.h"
#include "purchase/registerpurchase.h"

#include <QCheckBox>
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

namespace {

// Differences up to this size count as none when doubles are compared: a quantity of 5 against a
// stock of 4.9999999999 brings no reminder.
constexpr double kEps = 1e-9;

// The item's model, beside its name: a column without a role of its own.
constexpr int ColSpec = 3;

// The purchase return's line cells by their roles in the kind's role map.
int purchaseReturnColumn(LineRole role) { return describedKind(QStringLiteral("FrmBackOut")).lineRoles.column(role); }

// The line callbacks capture nothing and are given just the grid, so they find their form by
// climbing the parent chain. The search starts at the widget's parent and gives null when no such
// form is above it, which the callbacks must test.
TFrmBackOut *formOf(const QWidget *w)
{
    for (QObject *o = w ? w->parent() : nullptr; o; o = o->parent())
        if (auto *f = qobject_cast<TFrmBackOut *>(o))
            return f;
    return nullptr;
}

}  // namespace

QString TFrmBackOut::stockReminder()
{
    return QStringLiteral("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!");
}

documents::DocumentLinesConfig TFrmBackOut::linesConfig()
{
    using ui::LineColumn;
    using ui::LineColumnType;
    // The settled quantity column gets the number of decimals in force when the form is built.
    const LoginState &l = login();
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmBackOut"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentLinesConfig c;
    c.positiveQuantity = true;
    c.quantityTitle = QStringLiteral("退货数量");
    c.amountTitle = QStringLiteral("退货金额");
    c.extraColumns = {
        LineColumn{field(ColumnRole::LineSourceNo), QStringLiteral("入库单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{QStringLiteral("EstItm"), QStringLiteral("项次"), LineColumnType::Text, 0, false, 60},
        LineColumn{field(ColumnRole::LineSettledQuantity), QStringLiteral("对帐数量"), LineColumnType::Number,
                   l.QuantityDecimals, false, 80},
        LineColumn{field(ColumnRole::LineSettledNo), QStringLiteral("对帐单号"), LineColumnType::Text, 0, false, 100},
        LineColumn{field(ColumnRole::LineNote), QStringLiteral("备注信息"), LineColumnType::Text, 0, true, 150},
    };
    // Columns are named by role here and looked up in the kind's role map, so a change of position
    // in that map reaches these lists by itself.
    c.entryColumns = describedKind(QStringLiteral("FrmBackOut")).lineRoles
                         .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                     LineRole::Discount, LineRole::TaxRate, LineRole::Note});
    c.sourceLinkColumn = purchaseReturnColumn(LineRole::SourceNo);
    // Item and unit are what overReturnQuestion matches against the receipt, together with its
    // number. Quantity and price are not in this list, since part of a receipt line may be
    // returned.
    c.sourceLockedColumns = describedKind(QStringLiteral("FrmBackOut")).lineRoles.columnsOf({LineRole::Item, LineRole::Unit});
    c.statementLinkColumn = purchaseReturnColumn(LineRole::StatementNo);
    // A wider list than the one for the receipt number: quantity, price, discount and tax rate are
    // tied to the statement as well. The note is in neither list.
    c.statementLockedColumns = describedKind(QStringLiteral("FrmBackOut")).lineRoles
                                   .columnsOf({LineRole::Item, LineRole::Unit, LineRole::Quantity, LineRole::UnitPrice,
                                               LineRole::Discount, LineRole::TaxRate});
    c.statementDeleteRefusal = QStringLiteral("当前明细已对过帐，无法进行删除");
    c.hideItems = {{3, false},  {4, false},  {5, false},  {6, false},  {7, false},  {8, false},
                   {11, true},  {12, true},  {13, true},  {14, false}, {15, false}, {16, false},
                   {17, false}, {18, false}, {19, false}, {20, true}};
    // These are positions written as numbers, while the settings above go by role. A change in the
    // order of the grid's columns has to be followed here by hand.
    c.importClearedColumns = {16, 17, 18, 19};
    c.itemNotFoundMessage = QStringLiteral("商品编号录入不正确，请您重新录入。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = QStringLiteral("此商品已存在此退货单明细中，请您重新录入。");
    c.priceHistoryNeedsInPrice = true;
    c.repricePolicyOnQuantity = true;
    // The stock reminders: they warn and never refuse.
    c.afterItemEntry = [](ui::LineGrid &grid, int row) {
        TFrmBackOut *f = formOf(&grid);
        if (!f || !f->autoStock())
            return;
        const auto s = f->stockFor(grid.text(row, purchaseReturnColumn(LineRole::Item)).trimmed(),
                                   grid.text(row, purchaseReturnColumn(LineRole::Unit)).trimmed());
        // At this point no quantity is known, so the test is for less than one piece: a stock of
        // 0.5 warns, a stock of 1 does not. No value, as for a service item, stays silent.
        if (s && *s < 1)
            ui::msgWarning(stockReminder(), f);
    };
    c.afterQuantityEntry = [](ui::LineGrid &grid, int row, double quantity) {
        TFrmBackOut *f = formOf(&grid);
        if (!f || !f->autoStock())
            return;
        const auto s = f->stockFor(grid.text(row, purchaseReturnColumn(LineRole::Item)).trimmed(),
                                   grid.text(row, purchaseReturnColumn(LineRole::Unit)).trimmed());
        // With 10 in stock a quantity of 10 is silent and 10.5 warns. The entered quantity of this
        // one row is what is compared.
        if (s && quantity > *s + kEps)
            ui::msgWarning(stockReminder(), f);
    };
    return c;
}

documents::DocumentFormConfig TFrmBackOut::formConfig()
{
    const DocumentDescription &kind = describedKind(QStringLiteral("FrmBackOut"));
    const auto field = [&kind](ColumnRole role) { return kind.columns.column(role); };
    documents::DocumentFormConfig c;
    // header() gives goodsHeader the same "Backout" prefix when it reads the boxes back, so the
    // two strings must be changed together.
    c.header = documents::goodsHeaderFields(kind, QStringLiteral("Backout"), QStringLiteral("退货日期"),
                                            QStringLiteral("退货单号"), QStringLiteral("退货地点"));
    FieldSpec reason = fieldRow(QStringLiteral("Edit6"), QStringLiteral("退货原因"), FieldKind::Text,
                                field(ColumnRole::Reason), {}, QStringLiteral("Combobox2"));
    reason.span = 2;
    // The names in these rows are the keys by which the constructor, number() and setNumber() find
    // the boxes, so a renamed row needs the same change there. The check box row names no column:
    // its tick is worked out from the refund amount when a document is loaded.
    c.bottom = {
        numberRow(QStringLiteral("DBNumberEditEh1"), QStringLiteral("本单总量"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalQuantity), {}, NumberFormat::Quantity),
        numberRow(QStringLiteral("DBNumberEditEh4"), QStringLiteral("本单税额"), FieldKind::ReadOnlyNumber,
                  field(ColumnRole::TotalTax)),
        numberRow(QStringLiteral("DBNumberEditEh2"), QStringLiteral("本单总额"), FieldKind::ReadOnlyNumber,
                  kind.totalColumn),
        fieldRow(QStringLiteral("edt_BackoutWorkUser"), QStringLiteral("制单人"), FieldKind::FixedText,
                 field(ColumnRole::WorkPersonName), field(ColumnRole::WorkPerson)),
        reason,
        fieldRow(QStringLiteral("CheckBox1"), QStringLiteral("审核时退款"), FieldKind::Check),
        comboRow(QStringLiteral("Combobox2"), QStringLiteral("退款方式"), field(ColumnRole::PaymentType),
                 QStringLiteral("PaymentTypeTable"), QStringLiteral("PaymentType"), QStringLiteral("Combobox3")),
        comboRow(QStringLiteral("Combobox3"), QStringLiteral("退款帐号"), field(ColumnRole::Account),
                 QStringLiteral("AccountTable"), QStringLiteral("AccountName"), QStringLiteral("DBNumberEditEh3")),
        numberRow(QStringLiteral("DBNumberEditEh3"), QStringLiteral("退款金额"), FieldKind::CalcNumber,
                  field(ColumnRole::PaymentAmount)),
        fieldRow(QStringLiteral("SpeedButton1"), QStringLiteral("全退"), FieldKind::Button),
    };
    c.headerColumns = 4;
    c.bottomColumns = 4;

    // The column names follow the extraColumns of linesConfig, in the same order; a column added
    // to one list belongs in the other.
    c.grids = {documents::itemGrid(describedKind(QStringLiteral("FrmBackOut")).pickerKind, linesConfig(),
                                   {field(ColumnRole::LineSourceNo), QStringLiteral("EstItm"),
                                    field(ColumnRole::LineSettledQuantity),
                                    field(ColumnRole::LineSettledNo), field(ColumnRole::LineNote)})};

    documents::partnerDocumentRoles(c, QStringLiteral("edt_BackoutWorkUser"), QStringLiteral("DBNumberEditEh4"), true);
    c.showInPriceHidden = {QStringLiteral("DBNumberEditEh2"), QStringLiteral("DBNumberEditEh4")};
    c.captions = {{QStringLiteral("PrintButton"), QStringLiteral("列印")}};
    c.editRefusals = {{QStringLiteral("已审核"), QStringLiteral("当前单据已审过，您无法进行修改作业。")}};
    c.tipText = documents::DocumentLines::defaultHint();
    return c;
}

// The configuration is an argument of the base constructor, so it is built before the base class
// exists: formConfig and linesConfig must not use members of the form. The body runs when the base
// is complete and its widgets can be looked up.
TFrmBackOut::TFrmBackOut(QWidget *parent, db::Database *db)
    : DocumentForm(documents::requiredDescription(QStringLiteral("FrmBackOut")), formConfig(), parent, db)
{
    setCommands(backoutService());
    // Laid out as the purchase receipt.
    ui::setOpensMaximised(this);
    Label15->setText(QStringLiteral("退货单"));
    // The names must match those in the configuration. These pointers are set before setUpLookups
    // and the connections below, which use them.
    DBEditEh1 = lookup(QStringLiteral("DBEditEh1"));
    DBEditEh2 = lookup(QStringLiteral("DBEditEh2"));
    DBEditEh4 = lookup(QStringLiteral("DBEditEh4"));
    DBEditEh3 = lookup(QStringLiteral("DBEditEh3"));
    DateTimePicker1 = dateEdit(QStringLiteral("DateTimePicker1"));
    edt_EndDate = dateEdit(QStringLiteral("edt_EndDate"));
    Edit1 = lineEdit(QStringLiteral("Edit1"));
    Edit2 = lineEdit(QStringLiteral("Edit2"));
    Edit3 = lineEdit(QStringLiteral("Edit3"));
    Edit4 = lineEdit(QStringLiteral("Edit4"));
    Edit5 = lineEdit(QStringLiteral("Edit5"));
    Edit6 = lineEdit(QStringLiteral("Edit6"));
    edt_BackoutAddress = lineEdit(QStringLiteral("edt_BackoutAddress"));
    edt_BackoutContact = lineEdit(QStringLiteral("edt_BackoutContact"));
    edt_BackoutPhone = lineEdit(QStringLiteral("edt_BackoutPhone"));
    edt_BackoutFax = lineEdit(QStringLiteral("edt_BackoutFax"));
    edt_BackoutWorkUser = lineEdit(QStringLiteral("edt_BackoutWorkUser"));
    Combobox1 = combo(QStringLiteral("Combobox1"));
    Combobox2 = combo(QStringLiteral("Combobox2"));
    Combobox3 = combo(QStringLiteral("Combobox3"));
    DBNumberEditEh1 = lineEdit(QStringLiteral("DBNumberEditEh1"));
    DBNumberEditEh2 = lineEdit(QStringLiteral("DBNumberEditEh2"));
    DBNumberEditEh4 = lineEdit(QStringLiteral("DBNumberEditEh4"));
    DBNumberEditEh3 = lineEdit(QStringLiteral("DBNumberEditEh3"));
    SpeedButton1 = button(QStringLiteral("SpeedButton1"));
    CheckBox1 = checkBox(QStringLiteral("CheckBox1"));
    setUpLookups();
    // textEdited is sent for the user's typing and not for a text set by code, so amounts set by
    // the program reach RefundChanged through setRefund instead.
    connect(DBNumberEditEh3, &QLineEdit::textEdited, this, [this] { RefundChanged(); });
    // A refund box left empty or with blanks becomes 0, which also takes the tick away. Without
    // this the save would meet an empty text where it reads an amount.
    connect(DBNumberEditEh3, &QLineEdit::editingFinished, this, [this] {
        if (DBNumberEditEh3->text().trimmed().isEmpty())
            setRefund(0);
    });
    ui::onClicked(CheckBox1, this, [this](bool) { CheckBox1Click(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
}

// ---------------------------------------------------------------- lookup boxes

void TFrmBackOut::setUpLookups()
{
    db::Database &d = database();
    documents::wireBox(
        this, DBEditEh1,
        [this](const QString &typed) {
            // The view is searched under the supplier condition, the same one checkHeader applies
            // at saving. The row found goes into m_foundPartner, where the callback below picks it
            // up.
            return documents::findPartner(database(), QStringLiteral("CustomerTableView"), typed, this, &m_foundPartner,
                                          documents::supplierKindCondition());
        },
        documents::partnerPicker(this, d, 1),
        [this](bool found) {
            // Without a row the missing tax value would convert to 0 and replace the rate, so a
            // found partner alone is not enough.
            if (found && !m_foundPartner.isEmpty())
                setPartnerTax(m_foundPartner.value(QStringLiteral("CustomerTax")).toDouble());
        });
    // The person and the warehouse: an unknown number empties the box
    // without a message.
    documents::wireBox(this, DBEditEh2, documents::personLookup(d, &m_personDept), documents::personPicker(this, d),
                       [this](bool found) {
                           // The person lookup is handed m_personDept to report the department in,
                           // so this runs after it. When the person is not found, the department
                           // box is left alone.
                           if (found)
                               documents::followPerson(DBEditEh4, m_personDept);
                       });
    documents::wireBox(this, DBEditEh4, documents::deptLookup(d), documents::deptPicker(this, d));
    documents::wireBox(this, DBEditEh3, documents::warehouseLookup(d), documents::warehousePicker(this, d));
}

// ---------------------------------------------------------------- documents

void TFrmBackOut::ClearDocument()
{
    DocumentForm::ClearDocument();
    // Set after the base class has cleared the form, so that this title is the one that stays.
    Label15->setText(QStringLiteral("退货单"));
}

void TFrmBackOut::LoadDocument()
{
    DocumentForm::LoadDocument();
    // The tick is derived here after the base class has filled the boxes: a stored refund of 0.01
    // sets it, 0 clears it. Before that call the box would still hold the previous document's
    // amount.
    CheckBox1->setChecked(number(QStringLiteral("DBNumberEditEh3")) > kEps);
}

void TFrmBackOut::presetNewDocument() { presetGoodsDocument(*this); }

void TFrmBackOut::totalsRefreshed()
{
    // With AutoPayment on, the refund follows the total during entry and replaces an amount typed
    // earlier. The inEntry test matters because a stored document that is merely shown must keep
    // the refund it was saved with.
    if (inEntry() && settings().flag(QStringLiteral("AutoPayment")))
        setRefund(number(QStringLiteral("DBNumberEditEh2")));
}

void TFrmBackOut::linesEmptied()
{
    for (const char *name : {"DBNumberEditEh1", "DBNumberEditEh2", "DBNumberEditEh4"})
        setNumber(QString::fromLatin1(name), 0);
    // The refund goes through setRefund, unlike the three totals, so that the tick disappears with
    // the amount. This happens whether or not AutoPayment is on.
    setRefund(0);
}

// ---------------------------------------------------------------- refund fields

void TFrmBackOut::setRefund(double value)
{
    setNumber(QStringLiteral("DBNumberEditEh3"), value);
    RefundChanged();
}

void TFrmBackOut::RefundChanged()
{
    const auto v = ui::LineGrid::parseNumber(DBNumberEditEh3->text());
    // A text that is no number unticks the box just as 0 does, while 12.5 ticks it. A negative
    // amount ticks it too, but checkHeader asks for an amount not below zero before a save.
    CheckBox1->setChecked(v && std::fabs(*v) > kEps);
}

void TFrmBackOut::CheckBox1Click() { paymentUnticked(*this); }

// Refunds the whole return: with a total of 980 the refund becomes 980 and the tick is set through
// RefundChanged.
void TFrmBackOut::SpeedButton1Click() { setRefund(number(QStringLiteral("DBNumberEditEh2"))); }

// ---------------------------------------------------------------- stock reminders

bool TFrmBackOut::autoStock() const
{
    // On for a user without a settings row.
    return !settings().hasRow() || settings().flag(QStringLiteral("AutoStock"));
}

std::optional<double> TFrmBackOut::stockFor(const QString &itemNo, const QString &unit) const
{
    db::Database &d = database();
    // Service items are sorted out before the stock is read; having no value rather than 0 keeps
    // both reminders from warning about them.
    if (lookups::isServiceItem(d, itemNo))
        return std::nullopt;
    // The stock is asked for the return's own warehouse, by the number kept in the box's Hint,
    // because the visible text can be the name.
    return lookups::stockIn(d, itemNo, DBEditEh3->Hint().trimmed(), unit);
}

// ---------------------------------------------------------------- saving

bool TFrmBackOut::checkHeader(bool isNew)
{
    db::Database &d = database();
    // The checks go by the numbers kept in the Hints, not by the texts shown, so pending lookups
    // have to be settled first, as endEditing does. The first failure ends the check and the user
    // sees one message. isNew selects the wording and, further down, which box is passed along
    // with the refusal.
    const QString supplier = DBEditEh1->Hint().trimmed();
    if (!documents::isActivePartner(d, supplier, documents::supplierKindCondition()))
        return refuse(isNew ? QStringLiteral("供应厂商资料录入有误请您重新录入。")
                            : QStringLiteral("厂商资料录入不合法，请您重新录入。"),
                      DBEditEh1, true);
    if (!documents::isPersonAtWork(d, DBEditEh2->Hint()))
        return refuse(isNew ? QStringLiteral("经办人资料录入有误，请您重新录入。")
                            : QStringLiteral("经办人资料录入不合法，请您重新录入。"),
                      DBEditEh2, true);
    if (!documents::isWarehouse(d, DBEditEh3->Hint()))
        return refuse(isNew ? QStringLiteral("库别资料录入有误，请您重新录入。")
                            : QStringLiteral("仓库资料录入不合法，请您重新录入。"),
                      DBEditEh3, true);
    // Read even when the box is not ticked, so an unreadable or negative amount stops the save
    // although header() would not have used it.
    const std::optional<Money> refund = readMoneyNotBelowZero(QStringLiteral("DBNumberEditEh3"));
    if (!refund)
        return false;
    if (CheckBox1->isChecked()) {
        const QString account = isNew ? Combobox3->currentText().trimmed() : Combobox3->currentText();
        // A refund made at audit needs both an account and an amount other than zero. For a new
        // document the account was trimmed above, so one made of blanks counts as missing.
        if (account.isEmpty() || *refund == Money())
            return refuse(isNew ? QStringLiteral("付款帐号及付款金额录入不合法，请您重新录入。")
                                : QStringLiteral("付款信息录入不合法，请您重新录入。"),
                          isNew ? nullptr : static_cast<QWidget *>(Combobox3), true);
        // One line already on a statement is enough to rule out a refund at audit, even with a
        // valid account and amount.
        if (anyStatementLine())
            return refuse(QStringLiteral("当前单据已产生过对帐单，无法在审核时收取帐款。"), nullptr, true);
    }
    // As shown, compared exactly: the whole total may be refunded.
    if (*refund != Money() && *refund > Money::fromDouble(number(QStringLiteral("DBNumberEditEh2"))).value_or(Money()))
        return refuse(QStringLiteral("付款金额不可大于本单总额。"), isNew ? nullptr : DBNumberEditEh3, true);
    return true;
}

std::optional<QList<PurchaseLine>> TFrmBackOut::readLines(bool isNew)
{
    db::Database &d = database();
    // Empty rows at the end are dropped so that they are not read as faulty lines. A row without
    // an item between filled ones stays and is refused by the item check below.
    AGrid->removeTrailingRows(purchaseReturnColumn(LineRole::Item));
    // At least one row is read even from an empty grid. Its empty item number then fails the item
    // check, which is how a return without lines gets refused.
    const int n = std::max(1, AGrid->usedRows(purchaseReturnColumn(LineRole::Item)));
    QList<PurchaseLine> lines;
    for (int r = 0; r < n; ++r) {
        const QString item = AGrid->text(r, purchaseReturnColumn(LineRole::Item)).trimmed();
        // The item is looked up again at saving because it may have been disabled since it was
        // entered. This holds for changes too: a stored return with an item disabled later cannot
        // be saved until that line is dealt with.
        if (!d.scalar(QStringLiteral("Select ItemNo From ItemTable where (ItemNo = :A1) and (EnabledFlag = '正常')"),
                      {{QStringLiteral("A1"), item}})
                 .isValid()) {
            refuseAt(isNew ? documents::unusableItemText(database(), item)
                           : QStringLiteral("商品资料不存在或已停用，请您重新录入。"),
                     r, purchaseReturnColumn(LineRole::Item));
            return std::nullopt;
        }
        PurchaseLine l;
        // Lines are numbered from 1 in grid order, so rows 0, 1 and 2 become 1, 2 and 3, and
        // deleting a row renumbers those after it at the next save.
        l.itm = r + 1;
        l.itemNo = item;
        l.unit = AGrid->text(r, purchaseReturnColumn(LineRole::Unit)).trimmed();
        // A cell that holds no number counts as 0 here, and likewise for the price, discount, tax
        // rate and statement quantity below.
        l.quantity = AGrid->number(r, purchaseReturnColumn(LineRole::Quantity)).value_or(0);
        l.unitPrice = AGrid->number(r, purchaseReturnColumn(LineRole::UnitPrice)).value_or(0);
        l.discount = AGrid->number(r, purchaseReturnColumn(LineRole::Discount)).value_or(0);
        l.rate = AGrid->number(r, purchaseReturnColumn(LineRole::TaxRate)).value_or(0);
        l.speakforNo = AGrid->text(r, purchaseReturnColumn(LineRole::SourceNo)).trimmed();
        bool ok = false;
        const int est = AGrid->text(r, purchaseReturnColumn(LineRole::EstimateLine)).trimmed().toInt(&ok);
        // The ok flag tells a real number from an empty or unreadable cell, for which toInt gives
        // 0 as well. A new return leaves estItm at its default even when the cell is filled.
        if (ok && !isNew)
            l.estItm = est;
        l.apQuantity = AGrid->number(r, purchaseReturnColumn(LineRole::StatementQuantity)).value_or(0);
        l.apNo = AGrid->text(r, purchaseReturnColumn(LineRole::StatementNo)).trimmed();
        // The note is kept exactly as typed, with its blanks, while the other texts of the line
        // are trimmed.
        l.note = AGrid->text(r, purchaseReturnColumn(LineRole::Note));
        lines << l;
    }
    return lines;
}

// With 10 received and 4 on other returns, 7 here makes 11 and raises the question, while 6 makes
// 10 and does not. A4 leaves out the return being saved, since its stored lines would otherwise be
// counted a second time on a change.
QString TFrmBackOut::overReturnQuestion() const
{
    // Per receipt, item and unit: this return's quantity plus what other
    // returns of the receipt hold, against what the receipt received.
    return documents::overReturnQuestion(
        *this, purchaseReturnColumn(LineRole::SourceNo),
        QStringLiteral("Select COALESCE(SUM(ItemQuantity), 0) From StockinDetailTable Where StockinNo = :A1 "
                       "And ItemNo = :A2 And ItemUnit = :A3"),
        QStringLiteral("Select COALESCE(SUM(ItemQuantity), 0) From BackoutDetailTable Where StockinNo = :A1 "
                       "And ItemNo = :A2 And ItemUnit = :A3 And BackoutNo <> :A4"),
        QStringLiteral("第【%1】项商品退货数量已超过入库单【%2】的入库数量，确定要保存吗？"));
}

std::optional<PurchaseHeader> TFrmBackOut::header()
{
    PurchaseHeader h = goodsHeader(*this, QStringLiteral("Backout"));
    h.reason = Edit6->text();
    // Without the tick the payment keeps its default, whatever amount the box shows. No value is
    // returned when a ticked amount cannot be read, and prepareSave then gives up.
    if (CheckBox1->isChecked()) {
        const std::optional<Money> paymentPrice = readMoney(QStringLiteral("DBNumberEditEh3"));
        if (!paymentPrice)
            return std::nullopt;
        h.paymentPrice = *paymentPrice;
    }
    return h;
}

void TFrmBackOut::showStored(const QString &number)
{
    BrowseActive = true;
    reopenOn(number, MissingShows::Last);
}

void TFrmBackOut::endEditing()
{
    // A pending cell edit and a pending lookup (the supplier number the
    // receipt picker wrote) are settled first.
    AGrid->finishEditing();
    // A text with an empty Hint has not been looked up yet, and leave() does that now. The person
    // comes before the department, because a person found can bring a department along, and that
    // should be in place before the department box is tested.
    for (ui::TLookupBox *b : {DBEditEh1, DBEditEh2, DBEditEh4, DBEditEh3})
        if (b->Hint().isEmpty() && !b->text().trimmed().isEmpty())
            b->leave();
}

documents::DocumentForm::SaveWrite TFrmBackOut::prepareSave(bool isNew)
{
    // An empty result means that nothing is to be written, either after a refusal or after the
    // user said no. The header is checked before the lines, so a wrong supplier is reported before
    // a wrong item.
    if (!checkHeader(isNew))
        return {};
    std::optional<QList<PurchaseLine>> lines = readLines(isNew);
    if (!lines)
        return {};
    const QString question = overReturnQuestion();
    // Returning more than was received is a question and not a refusal: yes goes on with the save.
    // It comes after the header and line checks, so the user is not asked about a return they
    // would have turned down.
    if (!question.isEmpty() && !ui::msgQuestion(question, this))
        return {};
    std::optional<PurchaseHeader> h = header();
    if (!h)
        return {};
    return serviceSave(backoutService(), isNew, std::move(*h), std::move(*lines));
}

bool TFrmBackOut::refuseCancelAudit(const QString &number)
{
    // The check for a paid return goes first, and when it refuses, the base class check is
    // skipped, so the two do not both refuse one request.
    return refusePaidCancel(*this, number) || DocumentForm::refuseCancelAudit(number);
}

// ---------------------------------------------------------------- 选单

void TFrmBackOut::pickReceiptLines()
{
    if (!inEntry())
        return;
    DBEditEh1->setFocus();
    // The box shows the kept supplier number while it has the focus.
    const QString supplier = DBEditEh1->Hint().isEmpty() ? DBEditEh1->text().trimmed() : DBEditEh1->Hint();
    // A supplier that was typed but not looked up has an empty Hint, so its text is passed on
    // instead.
    TFrmSelectStockin picker(supplier, this, &database());
    // The pick is applied from within exec, while the picker is still alive; the false returned by
    // applyReceiptPick reports that the pick was refused.
    picker.setApply([this](const documents::SourcePick &pick) { return applyReceiptPick(pick); });
    picker.exec();
}

// Takes over a picked receipt. When appending, both refusals come before the first change to the
// form, so a refused pick leaves the return as it was. Without append neither comparison is made,
// because the pick then supplies the supplier and the warehouse itself.
bool TFrmBackOut::applyReceiptPick(const documents::SourcePick &pick)
{
    auto src = [&pick](const char *column) { return documents::sourceValue(pick, column); };
    // The source document's columns, by role in its kind's description.
    const DocumentDescription &from = describedKind(QStringLiteral("FrmStockin"));
    // The converted name lives until the call to src returns, so the pointer must not be kept
    // beyond it.
    auto valueOf = [&src](const QString &column) { return src(column.toLatin1().constData()); };
    auto field = [&](ColumnRole role) { return valueOf(from.columns.column(role)); };
    const QString supplier = valueOf(from.partnerColumn).toString().trimmed();
    const QString warehouse = valueOf(from.warehouseColumn).toString().trimmed();
    const QString receipt = valueOf(from.keyColumn).toString().trimmed();
    bool fillContacts = true;
    if (pick.append) {
        const documents::PickedPartner named = documents::pickedPartner(DBEditEh1, supplier);
        if (named == documents::PickedPartner::Other) {
            ui::msgWarning(QStringLiteral("退货客户同单据上客户不相符，无法选择本单！"), this);
            return false;
        }
        // A return that names no supplier yet is filled in as by a fresh pick. When the supplier
        // is the same, the address and contact already on the return are left as the user has
        // them.
        fillContacts = named == documents::PickedPartner::None;
        // Every line leaves the one warehouse the return names.
        const QString ownWarehouse = DBEditEh3->Hint().trimmed();
        // The warehouses are compared once the return has lines. Before that, or when no warehouse
        // is named, the receipt's warehouse is simply taken over below. Case is ignored, so "wh01"
        // and "WH01" agree.
        if (!ownWarehouse.isEmpty() && ownWarehouse.compare(warehouse, Qt::CaseInsensitive) != 0 &&
            AGrid->usedRows(purchaseReturnColumn(LineRole::Item)) > 0) {
            ui::msgWarning(QStringLiteral("退货仓库同单据上仓库不相符，无法选择本单！"), this);
            return false;
        }
    }
    if (fillContacts) {
        // Clearing the Hint marks the new text as not looked up, and leave() then runs the
        // supplier lookup, which also sets the tax rate. The contact boxes are written after it,
        // so the details from the receipt are the ones that stay.
        DBEditEh1->setHint(QString());
        DBEditEh1->setText(supplier);
        DBEditEh1->leave();
        edt_BackoutAddress->setText(field(ColumnRole::Address).toString());
        edt_BackoutContact->setText(field(ColumnRole::Contact).toString());
        edt_BackoutPhone->setText(field(ColumnRole::Phone).toString());
        edt_BackoutFax->setText(field(ColumnRole::Fax).toString());
    }
    DBEditEh3->setRecord(warehouse, src("WarehouseName").toString());
    // Outside the fillContacts branch, so an appended pick replaces this text too and the box
    // shows the value of the receipt picked last.
    Edit3->setText(field(ColumnRole::OtherNo).toString());

    // row is the first row to fill and moves on with i, ending one past the last line: starting at
    // 2, three lines fill rows 2, 3 and 4, and endPickedRows gets 5.
    int row = startPickedRows(pick.append);
    for (int i = 0; i < pick.lines.size(); ++i, ++row) {
        // The row has to exist before it is cleared and written. Clearing removes what an earlier
        // line left in cells the pick does not fill, such as the note and the statement number.
        AGrid->ensureRows(row + 1);
        AGrid->clearRow(row);
        AGrid->setText(row, purchaseReturnColumn(LineRole::Item), pick.line(i, QStringLiteral("ItemNo")).toString());
        AGrid->setText(row, purchaseReturnColumn(LineRole::ItemName),
                       pick.line(i, QStringLiteral("ItemName")).toString());
        AGrid->setText(row, ColSpec, pick.line(i, QStringLiteral("ItemSpec")).toString());
        AGrid->setText(row, purchaseReturnColumn(LineRole::Unit), pick.line(i, QStringLiteral("ItemUnit")).toString());
        AGrid->setNumber(row, purchaseReturnColumn(LineRole::Quantity),
                         pick.line(i, QStringLiteral("ItemQuantity")).toDouble());
        AGrid->setNumber(row, purchaseReturnColumn(LineRole::UnitPrice),
                         pick.line(i, QStringLiteral("ItemUnitPrice")).toDouble());
        AGrid->setNumber(row, purchaseReturnColumn(LineRole::Discount),
                         pick.line(i, QStringLiteral("Discount")).toDouble());
        AGrid->setNumber(row, purchaseReturnColumn(LineRole::TaxRate), pick.line(i, QStringLiteral("Rate")).toDouble());
        // Tax and amount are copied as the picker gives them; this loop does not work them out
        // from quantity and price.
        AGrid->setNumber(row, purchaseReturnColumn(LineRole::Tax), pick.line(i, QStringLiteral("TaxPrice")).toDouble());
        AGrid->setNumber(row, purchaseReturnColumn(LineRole::Amount),
                         pick.line(i, QStringLiteral("ItemPrice")).toDouble());
        // This number ties the line to its receipt: overReturnQuestion adds up quantities by it,
        // and readLines passes it on as speakforNo.
        AGrid->setText(row, purchaseReturnColumn(LineRole::SourceNo), receipt);
    }
    endPickedRows(row);
    if (pick.append)
        DBEditEh1->setFocus();
    else
        DBEditEh2->setFocus();
    return true;
}

void registerFrmBackOut(ui::ScreenRegistry &screens)
{
    screens.add({QStringLiteral("FrmBackOut"), QStringLiteral("TFrmBackOut"), kelvo::ui::ScreenKind::MdiChild,
                 [](QWidget *parent) -> QWidget * { return new TFrmBackOut(parent); }});
    // 选单 of the return: the receipt line picker.
    documents::DocumentForm::installSourcePicker(screens, QStringLiteral("FrmBackOut"), [](documents::DocumentForm &form) {
            // The installer hands over the general form type, so the cast is needed to reach the
            // return's own picker; a form of another class is passed by.
            if (auto *f = qobject_cast<TFrmBackOut *>(&form))
                f->pickReceiptLines();
            return false;  // the picker refreshed the totals itself
        });
}

}  // namespace kelvo::purchase

#include "moc_frmbackout.cpp"
