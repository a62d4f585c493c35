/*
 * Supplies the steps that several document screens share, from wiring header boxes to checks
 * against source documents and stock. The wiring functions connect signals with the form or
 * context as receiver, so a connection ends with it, but the widgets, the chain and the strings
 * they capture by pointer or reference must live as long. Computed amounts are written through the
 * form's setNumber under the box's object name. The checks at the end change no document data:
 * overReturnQuestion hands its text back for the caller to ask, while remindShortStock shows its
 * warnings itself.
 */
#include "documents/partnerdocument.h"
#include "core/docstates.h"
#include "core/docwords.h"

#include "core/helpers.h"
#include "platform/commandguard.h"
#include "platform/session.h"
#include "core/lookups.h"
#include "db/procedures.h"
#include "db/sql.h"
#include "documents/documentform.h"
#include "documents/documentlines.h"
#include "documents/partnerboxes.h"
#include "documents/sourcepicker.h"
#include "platform/linegrid.h"
#include "platform/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>

namespace kelvo::documents {

// Appended to a where clause like supplierKindCondition; a partner of both kinds satisfies either
// condition.
QString customerKindCondition()
{
    return QStringLiteral(" And (CustomerType = '客户' Or CustomerType = '客户/厂商')");
}

bool isYesMark(const QString &mark)
{
    return mark.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
}

// Asks the state table which status the cancel-audit command claims, so the text is not spelled
// out a second time here.
QString auditedStatus() { return auditedKindStates().claimedBy(StateCommand::CancelAudit); }

QString changedElsewhereText() { return kChanged; }

void wireBox(QObject *context, ui::TLookupBox *box, ui::TLookupBox::Lookup lookup, ui::TLookupBox::Picker picker,
             std::function<void(bool found)> resolved)
{
    box->setLookup(std::move(lookup));
    box->setPicker(std::move(picker));
    // An empty std::function makes no connection, so a box without a handler still has its lookup
    // and picker.
    if (resolved)
        QObject::connect(box, &ui::TLookupBox::resolved, context, std::move(resolved));
}

void wireChainedBox(QObject *context, PickChain &chain, ui::TLookupBox *box, ui::TLookupBox::Lookup lookup,
                    ui::TLookupBox::Picker picker, QWidget *next, std::function<void(bool found)> resolved)
{
    box->setLookup(std::move(lookup));
    box->setPicker(chain.wrap(box, std::move(picker)));
    QObject::connect(box, &ui::TLookupBox::resolved, context,
                     [&chain, box, next, resolved = std::move(resolved)](bool found) {
                         // A picked record does not reach `resolved` in this round. moveOn leaves
                         // the box, which resolves the number again without the mark, and that
                         // round runs `resolved`.
                         if (chain.take(box, found)) {
                             chain.moveOn(box, next);
                             return;
                         }
                         if (resolved)
                             resolved(found);
                     });
}

void wirePersonAndDept(QWidget *form, PickChain &chain, db::Database &db, ui::TLookupBox *person,
                       ui::TLookupBox *dept, QWidget *next, QString *personDept, std::function<void()> onPerson)
{
    // personLookup fills *personDept before the handler reads it. The pointer is dereferenced
    // there, so it must not be null, although personLookup alone would accept null.
    wireChainedBox(form, chain, person, personLookup(db, personDept), personPicker(form, db), dept,
                   [dept, personDept, onPerson = std::move(onPerson)](bool found) {
                       if (!found)
                           return;
                       // onPerson runs first, so a department it enters is kept: followPerson
                       // fills only an empty box.
                       if (onPerson)
                           onPerson();
                       followPerson(dept, *personDept);
                   });
    wireChainedBox(form, chain, dept, deptLookup(db), deptPicker(form, db), next);
}

void tickFollowsAmount(QCheckBox *tick, QLineEdit *amount)
{
    const std::optional<double> v = parseTypedNumber(amount->text());
    // The size counts and not the sign, so -5 ticks the check as 5 does.
    if (v)
        tick->setChecked(std::fabs(*v) > kMoneyEps);
}

void zeroWhenEmpty(DocumentForm &form, QLineEdit *box)
{
    if (box->text().trimmed().isEmpty())
        form.setNumber(box->objectName(), 0);
}

void clearWhenUnticked(DocumentForm &form, QCheckBox *tick, QComboBox *account, QLineEdit *amount)
{
    // The handler runs for both directions of the click; ticking changes nothing here.
    if (tick->isChecked())
        return;
    // Index -1 means no account selected, which differs from the first entry of the list.
    account->setCurrentIndex(-1);
    form.setNumber(amount->objectName(), 0);
}

void wireMoneyPanel(DocumentForm &form, const MoneyPanel &panel)
{
    // The panel is captured by value. It holds only pointers, so the caller's struct may be a
    // temporary as long as the editors live on.
    QObject::connect(panel.amount, &QLineEdit::textChanged, &form,
                     [panel] { tickFollowsAmount(panel.tick, panel.amount); });
    QObject::connect(panel.amount, &QLineEdit::editingFinished, &form,
                     [&form, panel] { zeroWhenEmpty(form, panel.amount); });
    // Tied to the user's click, since tickFollowsAmount also moves the check while an amount is
    // being typed.
    ui::onClicked(panel.tick, &form,
                  [&form, panel](bool) { clearWhenUnticked(form, panel.tick, panel.account, panel.amount); });
}

void cutFraction(DocumentForm &form, const QString &totalBox, QLineEdit *discount)
{
    const double total = form.number(totalBox);
    // A total of 128.37 gives a discount of 0.37. Rounding removes the binary remainder of the
    // subtraction, and trunc cuts toward zero, so -12.5 gives -0.5.
    form.setNumber(discount->objectName(), RoundTo(total - std::trunc(total), login().PriceDecimals));
}

void showPartnerBalances(DocumentForm &form, const QString &partnerNo, const QString &advanceType,
                         const QString &dueType)
{
    const QList<db::proc::PaymentAcceptRow> rows = db::proc::GetPaymeytAcceptPrice(form.database(), partnerNo.trimmed());
    // Rows of other types are passed over. A type without a row leaves its box as it was, and of
    // several rows of one type the last is shown.
    for (const auto &r : rows) {
        if (r.PaymentAcceptType == advanceType)
            form.setNumber(QStringLiteral("edt_YSK"), r.PaymentAcceptPrice);
        else if (r.PaymentAcceptType == dueType)
            form.setNumber(QStringLiteral("edt_ISK"), r.PaymentAcceptPrice);
    }
}

// Overwrites these fields, so a screen that differs in one of them must set it after this call.
void salesLineRules(DocumentLinesConfig &c, const QString &duplicateMessage, int rebateColumn)
{
    c.quantityTitle = QStringLiteral("数量");
    c.itemNotFoundMessage = QStringLiteral("商品编号录入不正确，请您重新录入。");
    c.itemNotFoundEmpties = true;
    c.itemDuplicateMessage = duplicateMessage;
    c.priceHistoryNeedsInPrice = false;
    c.showInPriceHidesPrices = false;
    c.repricePolicyOnQuantity = true;
    c.totalsOnLeave = {rebateColumn};
}

double rebateTotal(const DocumentForm &form)
{
    const ui::LineGrid *grid = form.AGrid;
    const LineRoles &col = form.kind().lineRoles;
    const int item = col.column(LineRole::Item), rebate = col.column(LineRole::Rebate),
              amount = col.column(LineRole::Amount);
    double sum = 0;
    // A line marked as rebate but without an item does not count, and an amount that cannot be
    // read counts as 0.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (!grid->text(r, item).trimmed().isEmpty() && isYesMark(grid->text(r, rebate)))
            sum += grid->number(r, amount).value_or(0);
    // The sum is rounded once, not line by line: with two decimals, 0.004 + 0.004 gives 0.01,
    // where rounding each line would give 0.
    return RoundTo(sum, login().TotalPriceDecimals);
}

LineSums lineSums(const ui::LineGrid &grid, const LineRoles &roles)
{
    const int quantity = roles.column(LineRole::Quantity), amount = roles.column(LineRole::Amount),
              tax = roles.column(LineRole::Tax), rebate = roles.column(LineRole::Rebate);
    LineSums s;
    // Unlike rebateTotal, this counts lines without an item too and leaves the rounding to the
    // caller.
    for (int r = 0; r < grid.rowCount(); ++r) {
        s.quantity += grid.number(r, quantity).value_or(0);
        s.amount += grid.number(r, amount).value_or(0);
        s.tax += grid.number(r, tax).value_or(0);
        // A rebate column outside the grid leaves the rebate sum at 0 instead of reading a cell
        // that is not there.
        if (rebate >= 0 && rebate < grid.columnCount() &&
            grid.text(r, rebate).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0)
            s.rebate += grid.number(r, amount).value_or(0);
    }
    return s;
}

QVariant sourceValue(const SourcePick &pick, const char *column)
{
    for (int i = 0; i < pick.source.count(); ++i)
        if (pick.source.fieldName(i).compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return pick.source.value(i);
    // An invalid QVariant converts to an empty string or 0, so a caller that must tell a missing
    // column from an empty one has to test isValid().
    return QVariant();
}

PickedPartner pickedPartner(const ui::TLookupBox *box, const QString &partnerNo)
{
    const QString kept = box->Hint().trimmed();
    const QString shown = box->text().trimmed();
    if (kept.isEmpty() && shown.isEmpty())
        return PickedPartner::None;
    // One match is enough, because the box may show the name while the hint keeps the number, or
    // hold a typed number not resolved yet. Only the box's own texts are trimmed, so partnerNo
    // must come without spaces.
    if (kept.compare(partnerNo, Qt::CaseInsensitive) != 0 && shown.compare(partnerNo, Qt::CaseInsensitive) != 0)
        return PickedPartner::Other;
    return PickedPartner::Same;
}

QString overReturnQuestion(const DocumentForm &form, int sourceColumn, const QString &sourceSql,
                           const QString &returnedSql, const QString &question)
{
    // These columns are fixed and not taken from the line roles, so the first grid of a calling
    // document must have this layout.
    constexpr int kItem = 1, kUnit = 9, kQuantity = 10;
    const ui::LineGrid *grid = form.AGrid;
    db::Database &d = form.database();
    // Never NULL: "No <> NULL" would hide every earlier return.
    const QString self = form.AddMode == 1 ? QStringLiteral("") : form.currentNumber();
    // Quantities are added up per source, item and unit before comparing: lines of 3 and 4 against
    // 6 held would each pass alone, but together they return 7.
    QMap<QString, double> onThis;
    QMap<QString, int> firstLine;
    const int n = grid->usedRows(kItem);
    for (int r = 0; r < n; ++r) {
        const QString source = grid->text(r, sourceColumn).trimmed();
        const QString item = grid->text(r, kItem).trimmed();
        if (source.isEmpty() || item.isEmpty())
            continue;
        // The control character keeps the parts apart, so "A" with "BC" and "AB" with "C" stay
        // different keys, and lets the key be split again below. An empty unit still yields a
        // third part.
        const QString key = source + QChar(1) + item + QChar(1) + grid->text(r, kUnit).trimmed();
        onThis[key] += grid->number(r, kQuantity).value_or(0);
        if (!firstLine.contains(key))
            firstLine[key] = r + 1;
    }
    // The map runs in key order, not line order, so the smallest line number is tracked. Lines
    // count from 1, which leaves 0 free to mean that none was found.
    int worst = 0;
    QString worstSource;
    for (auto it = onThis.cbegin(); it != onThis.cend(); ++it) {
        const QStringList k = it.key().split(QChar(1));
        db::Params p{{QStringLiteral("A1"), k[0]}, {QStringLiteral("A2"), k[1]}, {QStringLiteral("A3"), k[2]}};
        // No row or NULL reads as 0, so a source that does not hold the item allows no quantity at
        // all.
        const double held = d.scalar(sourceSql, p).toDouble();
        // Added only now, because the first statement has no :A4 to bind.
        p.append({QStringLiteral("A4"), self});
        const double earlier = d.scalar(returnedSql, p).toDouble();
        // With 10 held and 7 returned earlier, 3 more pass and 4 raise the question. The margin
        // keeps sums such as 0.1 + 0.2 against 0.3 from counting as too much.
        if (it.value() + earlier > held + kMoneyEps) {
            const int line = firstLine.value(it.key());
            if (worst == 0 || line < worst) {
                worst = line;
                worstSource = k[0];
            }
        }
    }
    if (worst == 0)
        return {};
    // The source number goes in last, so a "%" sequence inside it is not taken for a placeholder.
    return question.arg(worst).arg(worstSource);
}

bool remindShortStock(DocumentForm &form, int row, const QString &warehouseNo)
{
    ui::LineGrid *grid = form.AGrid;
    const LineRoles &col = form.kind().lineRoles;
    const QString item = grid->text(row, col.column(LineRole::Item)).trimmed();
    if (item.isEmpty())
        return false;
    db::Database &d = form.database();
    if (lookups::isServiceItem(d, item))
        return false;
    const QString unit = grid->text(row, col.column(LineRole::Unit));
    if (!isYesMark(grid->text(row, col.column(LineRole::Assembled)))) {
        // The limit is 1 and not the line's quantity: a line of 5 with 1 in stock gives no
        // warning.
        if (lookups::stockIn(d, item, warehouseNo, unit) >= 1)
            return false;
        ui::msgWarning(QStringLiteral("当前商品库存不足，请查阅仓库、商品及单位资料录入是否有误!"), &form);
        return true;
    }
    QStringList parts;
    for (const QSqlRecord &q :
         db::rows(d, QStringLiteral("Select ItemNo From ItemInOutView Where ItemInOutNo = :Z1 Order by Itm"),
                  {{QStringLiteral("Z1"), item}}))
        parts << q.value(0).toString().trimmed();
    bool warned = false;
    // Each short part gets its own message, in the order of Itm. An assembled item without listed
    // parts gives none and returns false. The parts are looked up in the unit of the line.
    for (const QString &part : std::as_const(parts)) {
        if (lookups::stockIn(d, part, warehouseNo, unit) >= 1)
            continue;
        ui::msgWarning(QStringLiteral("拆组商品【%1】库存不足，请查阅仓库、商品及单位资料录入是否有误!").arg(part),
                       &form);
        warned = true;
    }
    return warned;
}

}  // namespace kelvo::documents
