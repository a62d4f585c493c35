/*
 * Lets the user enter or change one price policy of an item and writes it to the database. The
 * caller sets Tag, CanEdit, ItemRow and PriceRow first; the first show then runs FormShow, which
 * resets the fields, fills in the item and, for Tag 2, loads the policy on top. For Tag 1, taking
 * a partner proposes price type, grade and unit. Both save buttons go through save, which checks
 * the fields, writes under the user's rights and, for Tag 2, keeps the row version in PriceRow
 * current so that the dialog can save again.
 */
#include "masterdata/frmeditprice.h"
#include "platform/datebox.h"

#include "core/mastertexts.h"
#include "core/rightcheck.h"
#include "core/helpers.h"
#include "core/appcontext.h"
#include "platform/session.h"
#include "core/masterwrites.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/sql.h"
#include "entry/editboxes.h"
#include "platform/numberbox.h"
#include "platform/typedentry.h"
#include "masterdata/masterlist.h"
#include "entry/selectpickers.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace kelvo::masterdata {

using entry::numberEdit;
using entry::TFrmSelectCustomer;
using entry::TfrmSelectCustomer1;

using kelvo::ui::msgWarning;

namespace {
// Stands for "no end date", because a date edit always holds some date. A stored end date of
// exactly this day would also show as empty.
const QDate kNoDate(1900, 1, 1);

// Gives the day with a midnight time, so 5 March 2024 becomes "2024-03-05 00:00:00". loadPolicy
// cuts the time off again with left(10).
QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }


// Returns 0 with *ok false when the text is no number, so a caller must look at ok before it uses
// the result: a typed 0 gives the same value with ok true.
double numberOf(const QLineEdit *e, bool *ok)
{
    const std::optional<double> v = parseTypedNumber(e->text());
    *ok = v.has_value();
    return v.value_or(0);
}
}  // namespace

// Builds the widgets, layout and connections only. No list is filled and no record read here,
// since the caller sets Tag and the rows after construction; FormShow does that work at the first
// show.
TfrmEditPrice::TfrmEditPrice(QWidget *parent, db::Database *db) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmEditPrice"));
    setWindowTitle(QStringLiteral("产品价格资料维护"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    edt_ObjectNo = new kelvo::ui::TLookupBox(this);
    edt_ObjectNo->setObjectName(QStringLiteral("edt_ObjectNo"));
    // A typed text finds the active partners whose number or mnemonic code
    // holds it: one is taken, several are narrowed to an equal number or
    // chosen from the match list.
    edt_ObjectNo->setLookup([this](const QString &text) -> std::optional<kelvo::ui::TLookupBox::Record> {
        db::Database &d = database();
        // The pattern and the likeEscape() clauses below belong together: wildcard characters in
        // the typed text are matched literally only while both come from the same dialect helpers.
        const QString like = db::dialect::likeContains(text);
        // Shared by the quick query and the match list, so the list offers the same partners that
        // made the text ambiguous. The one value A1 serves both conditions.
        const QString where = QStringLiteral("(EnabledFlag='正常') and (CustomerNo like :A1") +
                              db::dialect::likeEscape() + QStringLiteral(" Or CustomerQuick like :A1") +
                              db::dialect::likeEscape() + QLatin1Char(')');
        QList<kelvo::ui::TLookupBox::Record> rows;
        for (const QSqlRecord &q :
             db::rows(d,
                      QStringLiteral("Select CustomerNo, CustomerName From CustomerTable where ") + where +
                          QStringLiteral(" Order by CustomerNo"),
                      {{QStringLiteral("A1"), like}}))
            rows.append({q.value(0).toString(), q.value(1).toString()});
        if (rows.isEmpty())
            return std::nullopt;
        if (rows.size() == 1)
            return rows.first();
        // Typing "c1" with C1, C10 and C12 as matches takes C1 without asking. Only the number is
        // compared here; an equal mnemonic code still goes to the match list.
        for (const auto &r : rows)
            if (r.number.compare(text, Qt::CaseInsensitive) == 0)
                return r;
        // The match list gets whole rows, unlike the two columns read above, and is opened only
        // when several partners remain and none has exactly the typed number.
        TfrmSelectCustomer1 pick(this);
        pick.setSourceRows(d, db::rows(d,
                                       QStringLiteral("Select * From CustomerTable where ") + where +
                                           QStringLiteral(" Order by CustomerNo"),
                                       {{QStringLiteral("A1"), like}}));
        // Cancelling the list gives the same result as finding no partner.
        if (pick.exec() != QDialog::Accepted)
            return std::nullopt;
        return kelvo::ui::TLookupBox::Record{pick.value(QStringLiteral("CustomerNo")).toString(),
                                             pick.value(QStringLiteral("CustomerName")).toString()};
    });
    // The picker hands back only a partner number; an empty string means that the choice was
    // cancelled.
    edt_ObjectNo->setPicker([this]() -> QString {
        TFrmSelectCustomer dlg(this, &database());
        dlg.ShowType = 3;
        return dlg.exec() == QDialog::Accepted ? dlg.CustomerNo : QString();
    });
    // A resolved partner is what triggers the proposals for a new policy.
    connect(edt_ObjectNo, &kelvo::ui::TLookupBox::resolved, this, &TfrmEditPrice::partnerTaken);

    cbb_PriceType = new QComboBox(this);
    cbb_PriceType->setObjectName(QStringLiteral("cbb_PriceType"));
    cbb_CustomerGrade = new QComboBox(this);
    cbb_CustomerGrade->setObjectName(QStringLiteral("cbb_CustomerGrade"));
    btn3 = new QPushButton(QStringLiteral("清空"), this);
    btn3->setObjectName(QStringLiteral("btn3"));
    edt_ItemNo = new QLineEdit(this);
    edt_ItemNo->setObjectName(QStringLiteral("edt_ItemNo"));
    edt_ItemName = new QLineEdit(this);
    edt_ItemName->setObjectName(QStringLiteral("edt_ItemName"));
    edt_ItemSpec = new QLineEdit(this);
    edt_ItemSpec->setObjectName(QStringLiteral("edt_ItemSpec"));
    // The item comes from the caller and can't be typed over here. A disabled field still takes
    // setText, and save reads the item number back from edt_ItemNo.
    for (QLineEdit *e : {edt_ItemNo, edt_ItemName, edt_ItemSpec})
        e->setEnabled(false);
    cbb_ItemUnit = new QComboBox(this);
    cbb_ItemUnit->setObjectName(QStringLiteral("cbb_ItemUnit"));
    // Quantity and price use separate decimal settings of the login. reset and loadPolicy format
    // with the same settings, so a loaded value looks like a typed one.
    edt_Qty = numberEdit(this, QStringLiteral("edt_Qty"), login().QuantityDecimals, QStringLiteral("数量"));
    edt_UnitPrice = numberEdit(this, QStringLiteral("edt_UnitPrice"), login().UnitPriceDecimals, QStringLiteral("单价"));
    edt_StartDate = ui::newDateBox(this, QStringLiteral("edt_StartDate"));
    // Held as the concrete type first, because setMayBeEmpty is not part of the QDateEdit that the
    // member points to.
    auto *end = ui::newDateBox(this, QStringLiteral("edt_EndDate"));
    // The end date may stay empty: its lowest date shows as nothing.
    end->setMayBeEmpty(kNoDate);
    edt_EndDate = end;
    edt_CustomerItemNo = new QLineEdit(this);
    edt_CustomerItemNo->setObjectName(QStringLiteral("edt_CustomerItemNo"));
    edt_PriceNote = new QLineEdit(this);
    edt_PriceNote->setObjectName(QStringLiteral("edt_PriceNote"));
    btn1 = new QPushButton(QStringLiteral("保存"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    BitBtn1 = new QPushButton(QStringLiteral("保存新增"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    btn2 = new QPushButton(QStringLiteral("取消"), this);
    btn2->setObjectName(QStringLiteral("btn2"));
    // Buttons in a QDialog are auto-default by nature, so Enter in a field could press one of
    // them. Enter is used to move between fields here, so this is turned off for all four.
    for (QPushButton *b : {btn1, BitBtn1, btn2, btn3})
        b->setAutoDefault(false);

    auto *g = new QGridLayout;
    auto label = [this](const QString &t) { return new QLabel(t, this); };
    // Counts the grid rows. The r++ stands in the last widget of each row, so a field added to a
    // row must go before the call that has it.
    int r = 0;
    g->addWidget(label(QStringLiteral("单    位")), r, 0);
    g->addWidget(edt_ObjectNo, r++, 1, 1, 3);
    g->addWidget(label(QStringLiteral("价格类型")), r, 0);
    g->addWidget(cbb_PriceType, r, 1);
    g->addWidget(label(QStringLiteral("单位等级")), r, 2);
    auto *grade = new QHBoxLayout;
    grade->addWidget(cbb_CustomerGrade, 1);
    grade->addWidget(btn3);
    g->addLayout(grade, r++, 3);
    g->addWidget(label(QStringLiteral("商品编号")), r, 0);
    g->addWidget(edt_ItemNo, r, 1);
    g->addWidget(label(QStringLiteral("商品名称")), r, 2);
    g->addWidget(edt_ItemName, r++, 3);
    g->addWidget(label(QStringLiteral("商品规格")), r, 0);
    g->addWidget(edt_ItemSpec, r, 1);
    g->addWidget(label(QStringLiteral("商品单位")), r, 2);
    g->addWidget(cbb_ItemUnit, r++, 3);
    g->addWidget(label(QStringLiteral("数    量")), r, 0);
    g->addWidget(edt_Qty, r, 1);
    g->addWidget(label(QStringLiteral("单    价")), r, 2);
    g->addWidget(edt_UnitPrice, r++, 3);
    g->addWidget(label(QStringLiteral("生效日期")), r, 0);
    g->addWidget(edt_StartDate, r, 1);
    g->addWidget(label(QStringLiteral("失效日期")), r, 2);
    g->addWidget(edt_EndDate, r++, 3);
    g->addWidget(label(QStringLiteral("对方货号")), r, 0);
    g->addWidget(edt_CustomerItemNo, r++, 1, 1, 3);
    g->addWidget(label(QStringLiteral("备注信息")), r, 0);
    g->addWidget(edt_PriceNote, r++, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(btn2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(g);
    lay->addLayout(buttons);
    setMinimumWidth(520);

    connect(btn1, &QPushButton::clicked, this, &TfrmEditPrice::btn1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmEditPrice::BitBtn1Click);
    connect(btn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn3, &QPushButton::clicked, this, &TfrmEditPrice::btn3Click);
    // These are the fields whose Enter key eventFilter handles. The price type and grade boxes are
    // left out, so Enter keeps its normal meaning there. The casts give the list one common
    // element type.
    for (QWidget *w : {static_cast<QWidget *>(edt_ObjectNo), static_cast<QWidget *>(cbb_ItemUnit),
                       static_cast<QWidget *>(edt_Qty), static_cast<QWidget *>(edt_UnitPrice),
                       static_cast<QWidget *>(edt_StartDate), static_cast<QWidget *>(edt_EndDate),
                       static_cast<QWidget *>(edt_CustomerItemNo), static_cast<QWidget *>(edt_PriceNote)})
        w->installEventFilter(this);
}

// Falls back to the application's database when none was passed in. The pointer is not owned: it
// must outlive the dialog, as each query asks for it anew.
db::Database &TfrmEditPrice::database() const { return m_db ? *m_db : appDb(); }

// Moves the focus along a fixed chain on Enter: partner or unit, quantity, price, start date, end
// date, the partner's item number, note, save button. A new field needs both the event filter in
// the constructor and a branch here.
bool TfrmEditPrice::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            // Selects the old content so that typing replaces it. For the date fields and the
            // button the cast gives null and only the focus moves.
            auto go = [](QWidget *w) {
                w->setFocus();
                if (auto *le = qobject_cast<QLineEdit *>(w))
                    le->selectAll();
            };
            if (o == edt_ObjectNo || o == cbb_ItemUnit)
                go(edt_Qty);
            else if (o == edt_Qty)
                go(edt_UnitPrice);
            else if (o == edt_UnitPrice)
                go(edt_StartDate);
            else if (o == edt_StartDate)
                go(edt_EndDate);
            else if (o == edt_EndDate)
                go(edt_CustomerItemNo);
            else if (o == edt_CustomerItemNo)
                go(edt_PriceNote);
            else if (o == edt_PriceNote)
                go(btn1);
            else
                return false;
            // Swallows the key, so neither the field nor the dialog acts on it as well. At the end
            // of the chain btn1 gets the focus but is not clicked.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Fills the dialog only at its first show. A later show, such as after hiding, would otherwise run
// reset and throw away what the user has typed.
void TfrmEditPrice::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The only test for a missing end date; save relies on it to write a null instead of 1900-01-01.
bool TfrmEditPrice::endDateEmpty() const { return edt_EndDate->date() == kNoDate; }
void TfrmEditPrice::setEndDateEmpty() { edt_EndDate->setDate(kNoDate); }

// Brings the fields to the state of a new policy and refills the price type and grade lists. The
// unit list is left empty, since its entries depend on the item and come from FormShow.
void TfrmEditPrice::reset()
{
    edt_ObjectNo->clearRecord();
    cbb_PriceType->clear();
    cbb_PriceType->addItems({QStringLiteral("进价"), QStringLiteral("售价")});
    // The first entry added to an empty combo box selects itself. Taking the selection away makes
    // the user choose a type, which save insists on; the grade below may stay unselected.
    cbb_PriceType->setCurrentIndex(-1);
    cbb_CustomerGrade->clear();
    for (const QSqlRecord &q :
         db::rows(database(), QStringLiteral("Select CustomerGrade From CustomerGradeTable Order by CustomerGrade")))
        cbb_CustomerGrade->addItem(q.value(0).toString());
    cbb_CustomerGrade->setCurrentIndex(-1);
    for (QLineEdit *e : {edt_ItemNo, edt_ItemName, edt_ItemSpec, edt_CustomerItemNo, edt_PriceNote})
        e->clear();
    cbb_ItemUnit->clear();
    // Starts on the login's business date, or on today's date when that one is not valid.
    edt_StartDate->setDate(login().BusinessDate.isValid() ? login().BusinessDate : QDate::currentDate());
    setEndDateEmpty();
    // Shows zero with the login's decimals, for instance "0.00" for two. The zero quantity can be
    // saved as it is, but the zero price below has to be replaced.
    edt_Qty->setText(QString::number(0.0, 'f', login().QuantityDecimals));
    edt_UnitPrice->setText(QString::number(0.0, 'f', login().UnitPriceDecimals));
}

// The order matters: reset empties the fields, the item then supplies the units, and loadPolicy
// comes last because it can only select entries that the lists already hold.
void TfrmEditPrice::FormShow()
{
    // Without the edit right a policy can still be looked at, but both ways to save are closed. A
    // new policy is not affected by CanEdit.
    if (Tag == 2 && !CanEdit) {
        btn1->setEnabled(false);
        BitBtn1->setEnabled(false);
    }
    reset();
    edt_ItemNo->setText(ItemRow.value(QStringLiteral("ItemNo")).toString());
    edt_ItemName->setText(ItemRow.value(QStringLiteral("ItemName")).toString());
    edt_ItemSpec->setText(ItemRow.value(QStringLiteral("ItemSpec")).toString());
    const QString unit = ItemRow.value(QStringLiteral("ItemUnit")).toString();
    const QString unit1 = ItemRow.value(QStringLiteral("ItemUnit1")).toString();
    cbb_ItemUnit->addItem(unit);
    // An item whose two units are the same gets one entry instead of two equal ones.
    if (unit1 != unit)
        cbb_ItemUnit->addItem(unit1);
    cbb_ItemUnit->setCurrentIndex(-1);
    if (Tag == 2)
        loadPolicy(PriceRow);
}

// Puts a policy row into the fields, for the first show and again after a refused write. Keys are
// matched exactly, including case, and an absent column reads as empty text or 0.
void TfrmEditPrice::loadPolicy(const QVariantMap &row)
{
    auto text = [&row](const char *f) { return row.value(QString::fromLatin1(f)).toString(); };
    if (!text("ObjectNo").isEmpty())
        edt_ObjectNo->setRecord(text("ObjectNo"), text("ObjectName"));
    else
        edt_ObjectNo->clearRecord();
    // findText gives -1 for a text that is not in the list, which leaves the box without a
    // selection. The same holds for the grade and unit below.
    cbb_PriceType->setCurrentIndex(cbb_PriceType->findText(text("PriceType")));
    cbb_CustomerGrade->setCurrentIndex(cbb_CustomerGrade->findText(text("CustomerGrade")));
    cbb_ItemUnit->setCurrentIndex(cbb_ItemUnit->findText(text("ItemUnit")));
    // A row without the item name leaves the item fields as FormShow filled them from ItemRow.
    if (row.contains(QStringLiteral("ItemName"))) {
        edt_ItemNo->setText(text("ItemNo"));
        edt_ItemName->setText(text("ItemName"));
        edt_ItemSpec->setText(text("ItemSpec"));
    }
    edt_Qty->setText(QString::number(row.value(QStringLiteral("Qty")).toDouble(), 'f', login().QuantityDecimals));
    edt_UnitPrice->setText(
        QString::number(row.value(QStringLiteral("UnitPrice")).toDouble(), 'f', login().UnitPriceDecimals));
    // Only the first ten characters are the day: "2024-03-05 00:00:00" and
    // "2024-03-05T00:00:00.000" both give 2024-03-05. An unreadable start date leaves the one
    // already shown.
    const QDate start = QDate::fromString(text("StartDate").left(10), QStringLiteral("yyyy-MM-dd"));
    if (start.isValid())
        edt_StartDate->setDate(start);
    const QVariant end = row.value(QStringLiteral("EndDate"));
    const QDate endDate = QDate::fromString(end.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    // Null and unreadable end dates both show as no end date.
    if (end.isNull() || !endDate.isValid())
        setEndDateEmpty();
    else
        edt_EndDate->setDate(endDate);
    edt_CustomerItemNo->setText(text("CustomerItemNo"));
    edt_PriceNote->setText(text("PriceNote"));
}

// Proposes values for a new policy only; in an existing one the stored type, grade and unit must
// not change because the partner was looked up again.
void TfrmEditPrice::partnerTaken(bool found)
{
    if (!found || Tag != 1 || edt_ObjectNo->Hint().isEmpty())
        return;
    // A new policy follows the partner's kind.
    const QString kind = database()
                             .scalar(QStringLiteral("Select CustomerType From CustomerTable Where CustomerNo=:A1"),
                                     {{QStringLiteral("A1"), edt_ObjectNo->Hint()}})
                             .toString();
    // A partner of kind 厂商 gets the purchase price 进价 and grade 一般厂商. Any other kind, an empty one
    // included, gets the selling price 售价 and grade 一般客户.
    const bool supplier = kind == QStringLiteral("厂商");
    cbb_PriceType->setCurrentIndex(cbb_PriceType->findText(supplier ? QStringLiteral("进价") : QStringLiteral("售价")));
    const int grade = cbb_CustomerGrade->findText(supplier ? QStringLiteral("一般厂商") : QStringLiteral("一般客户"));
    // A grade that is not in the grade table leaves the current choice alone; the unit below is
    // treated the same way.
    if (grade >= 0)
        cbb_CustomerGrade->setCurrentIndex(grade);
    // This column names which of the two units to use, not the unit itself. With ItemUnit 个,
    // ItemUnit1 箱 and ItemSalesUnit 主单位, a customer gets 个; any other value there gives 箱.
    const QString unitChoice =
        ItemRow.value(supplier ? QStringLiteral("ItemStockinUnit") : QStringLiteral("ItemSalesUnit")).toString();
    const QString unit = ItemRow.value(unitChoice != QStringLiteral("主单位") ? QStringLiteral("ItemUnit1")
                                                                            : QStringLiteral("ItemUnit"))
                             .toString();
    const int u = cbb_ItemUnit->findText(unit);
    if (u >= 0)
        cbb_ItemUnit->setCurrentIndex(u);
}

// The list has no blank entry, so this is the way back to a policy without a grade.
void TfrmEditPrice::btn3Click() { cbb_CustomerGrade->setCurrentIndex(-1); }

// Returns true only once the policy is written. Each failure shows its own message, returns false
// and leaves the dialog open.
bool TfrmEditPrice::save()
{
    if (!ui::takeTypedEntries(this))
        return false;
    // The focus may still be in the partner box when saving starts. Leaving it by hand settles the
    // typed text first, because Hint() is what gets saved.
    if (edt_ObjectNo->hasFocus())
        edt_ObjectNo->leave();
    // Always returns false, so a check can warn, set the focus and end save in one statement.
    auto refuse = [this](const QString &text, QWidget *w) {
        msgWarning(text, this);
        w->setFocus();
        return false;
    };
    if (cbb_PriceType->currentIndex() < 0)
        return refuse(QStringLiteral("价格类型不可为空！"), cbb_PriceType);
    if (cbb_ItemUnit->currentText().isEmpty())
        return refuse(QStringLiteral("商品单位不可为空！"), cbb_ItemUnit);
    bool qtyOk = false, priceOk = false;
    const double qty = numberOf(edt_Qty, &qtyOk);
    const double price = numberOf(edt_UnitPrice, &priceOk);
    if (!qtyOk)
        return refuse(QStringLiteral("数值录入有误，请您重新录入。"), edt_Qty);
    // Written as !(price > 0) so that a value which is not a number fails as well. The quantity
    // only has to be a number; zero is accepted there.
    if (!priceOk || !(price > 0))
        return refuse(QStringLiteral("单价不可小于或等于零！"), edt_UnitPrice);
    // With ShowInPrice set, the login may not save purchase prices, whether the type was chosen by
    // hand or proposed by partnerTaken.
    if (login().ShowInPrice && cbb_PriceType->currentText() == QStringLiteral("进价"))
        return refuse(QStringLiteral("您不具备维护进价的权限！"), cbb_PriceType);

    db::Database &d = database();
    masters::PricePolicy policy;
    policy.objectNo = edt_ObjectNo->Hint();
    policy.priceType = cbb_PriceType->currentText();
    // No selection is passed on as a null string.
    policy.customerGrade = cbb_CustomerGrade->currentIndex() < 0 ? QString() : cbb_CustomerGrade->currentText();
    policy.itemNo = edt_ItemNo->text();
    policy.itemUnit = cbb_ItemUnit->currentText();
    policy.qty = qty;
    policy.unitPrice = price;
    policy.startDate = dateText(edt_StartDate->date());
    // An open end is passed as a null string value, never as the 1900-01-01 that the field holds
    // inside.
    policy.endDate =
        endDateEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(dateText(edt_EndDate->date()));
    policy.customerItemNo = edt_CustomerItemNo->text();
    policy.note = edt_PriceNote->text();
    policy.workDate = login().BusinessDate.toString(QStringLiteral("yyyy-MM-dd"));
    policy.workUser = login().CurrentUserNo;
    try {
        // The rights of the price policies, read again as they are written.
        const masters::PricePolicyWritten written = writeWithRightResult(
            d, d.actingUser(), QStringLiteral("FrmPrice"), Tag == 1 ? Command::Add : Command::Edit, [&] {
                // A new policy has neither ID nor version. For a change, the version from PriceRow
                // shows whether somebody else has written the row since it was read.
                return Tag == 1 ? masters::writePricePolicy(d, policy, {}, {})
                                : masters::writePricePolicy(d, policy, PriceRow.value(QStringLiteral("ID")),
                                                            PriceRow.value(QStringLiteral("UserEditFlag")));
            });
        // A refusal comes back as a result, not as an exception, so it has to be tested before
        // written.id is used.
        if (!written.refusal.isEmpty()) {
            msgWarning(written.refusal, this);
            // Show the policy as it now stands; a second save then goes through.
            const std::optional<QSqlRecord> again =
                db::firstRow(d, QStringLiteral("Select * From PriceView Where ID=:A1"),
                             {{QStringLiteral("A1"), PriceRow.value(QStringLiteral("ID"))}});
            if (again) {
                QVariantMap row;
                // The column names go through fieldName because loadPolicy looks its keys up by
                // exact spelling.
                for (int i = 0; i < again->count(); ++i)
                    row.insert(d.fieldName(again->fieldName(i)), again->value(i));
                // Replacing PriceRow brings in the current UserEditFlag. Loading only the fields
                // would leave the old version, and the next save would be refused again.
                PriceRow = row;
                loadPolicy(row);
            }
            return false;
        }
        SavedId = written.id;
        // Takes over the version just written, so that a second save from the still open dialog is
        // not mistaken for a conflict with another user.
        if (Tag != 1)
            PriceRow.insert(QStringLiteral("UserEditFlag"), written.version);
    } catch (const RightRefused &e) {
        msgWarning(e.message(), this);
        return false;
    } catch (const masters::MasterTextRefused &e) {
        msgWarning(e.message(), this);
        return false;
    } catch (const db::DbError &e) {
        kelvo::ui::msgFailure(e, this);
        return false;
    }
    return true;
}

// Closes the dialog only after a successful save, so refused input stays there to be corrected.
void TfrmEditPrice::btn1Click()
{
    if (save())
        accept();
}

// The dialog stays open with its values: each press of a new policy adds
// another (a second unit, quantity or partner changed in between).
void TfrmEditPrice::BitBtn1Click() { save(); }

}  // namespace kelvo::masterdata

#include "moc_frmeditprice.cpp"
