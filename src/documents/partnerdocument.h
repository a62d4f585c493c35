#pragma once
// What the partner documents (purchase and sales receipts, deliveries,
// returns, orders and quotations) share beyond the frame: the marks and
// texts every one of them tests, the wiring of the header lookup boxes,
// the rules of the money panel (审核时收款/付款/退款 with its amount and
// account, 去零头), the line rules and rebate total of the sales
// documents, what 选单 and the returns' over-return question read, and the
// stock reminder of sales lines.

#include "core/documentdesc.h"
#include "platform/lookupbox.h"

#include <QString>
#include <QVariant>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QWidget;

namespace kelvo::ui {
class LineGrid;
}

namespace kelvo::db {
class Database;
}

namespace kelvo::documents {

class DocumentForm;
class PickChain;
struct DocumentLinesConfig;

// Below this an amount counts as 0.
inline constexpr double kMoneyEps = 1e-9;

// The partner-kind condition of customers (fixed text, no values in it).
QString customerKindCondition();

// A Y/N cell or mark: Y in either case, spaces ignored.
bool isYesMark(const QString &mark);

// The status text of an audited document.
QString auditedStatus();

// The refusal of a change or delete when the stored document moved on
// meanwhile at another workstation.
QString changedElsewhereText();

// ---------------------------------------------------------------- lookup boxes

// Gives a box its lookup and picker; `resolved` (when given) hears every
// resolution of the box.
void wireBox(QObject *context, ui::TLookupBox *box, ui::TLookupBox::Lookup lookup, ui::TLookupBox::Picker picker,
             std::function<void(bool found)> resolved = {});

// The same with the picker focus chain: a record chosen in the picker is
// shown and the focus moves on to `next`; any other resolution goes to
// `resolved` (when given).
void wireChainedBox(QObject *context, PickChain &chain, ui::TLookupBox *box, ui::TLookupBox::Lookup lookup,
                    ui::TLookupBox::Picker picker, QWidget *next, std::function<void(bool found)> resolved = {});

// The person box and the department box after it, both with the picker
// focus chain: a person found keeps his department number in *personDept,
// runs `onPerson` (when given) and brings that department into an empty
// department box; a department picked moves the focus on to `next`.
void wirePersonAndDept(QWidget *form, PickChain &chain, db::Database &db, ui::TLookupBox *person,
                       ui::TLookupBox *dept, QWidget *next, QString *personDept,
                       std::function<void()> onPerson = {});

// ---------------------------------------------------------------- money panel

// The amount typed: a number not 0 ticks the panel's check, 0 clears it;
// text that is no number leaves the check as it is.
void tickFollowsAmount(QCheckBox *tick, QLineEdit *amount);

// Leaving a number box empty sets 0.
void zeroWhenEmpty(DocumentForm &form, QLineEdit *box);

// The check cleared by the user: no account, amount 0.
void clearWhenUnticked(DocumentForm &form, QCheckBox *tick, QComboBox *account, QLineEdit *amount);

// The panel's editors.
struct MoneyPanel {
    QCheckBox *tick = nullptr;     // 审核时收款/付款/退款
    QComboBox *account = nullptr;  // the account paid from or into
    QLineEdit *amount = nullptr;   // what is paid when the document is audited
};

// Wires the rules above to the panel: the typed amount moves the check,
// leaving the amount empty sets 0, clearing the check clears the account
// and the amount.
void wireMoneyPanel(DocumentForm &form, const MoneyPanel &panel);

// 去零头: the fraction of the total (rounded to the price decimals) becomes
// the discount.
void cutFraction(DocumentForm &form, const QString &totalBox, QLineEdit *discount);

// The partner's balances from the payment procedure into the two read-only
// boxes edt_YSK (advanceType: 预收款/预付款) and edt_ISK (dueType:
// 应收款/应付款).
void showPartnerBalances(DocumentForm &form, const QString &partnerNo, const QString &advanceType,
                         const QString &dueType);

// ---------------------------------------------------------------- sales lines

// The line entry rules every sales document's grid shares: the quantity
// titled 数量, an unknown item number refused and emptied, a duplicate
// item refused with `duplicateMessage`, the price history without the
// purchase price, the price proposed again when the quantity changes and
// the totals refreshed on leaving the rebate cell (`rebateColumn`).
void salesLineRules(DocumentLinesConfig &c, const QString &duplicateMessage, int rebateColumn);

// ---------------------------------------------------------------- totals

// The rebate total of the first grid: the amounts of the lines with an
// item marked Y as rebate lines (the kind's line roles), rounded to the
// total decimals.
double rebateTotal(const DocumentForm &form);

// The sums of a grid's lines as a picker copied them in: quantity, amount,
// tax and the amount of the rebate lines (marked "Y"), by the roles'
// columns, not rounded.
struct LineSums {
    double quantity = 0, amount = 0, tax = 0, rebate = 0;
};
LineSums lineSums(const ui::LineGrid &grid, const LineRoles &roles);

// ---------------------------------------------------------------- 选单

struct SourcePick;

// A column of the picked source by name, in any case (engines may spell
// the names of computed columns in lower case); invalid when missing.
QVariant sourceValue(const SourcePick &pick, const char *column);

// What the partner box says of a picked source's partner: it names none
// yet (neither a number kept nor text typed), the same one, or another.
enum class PickedPartner { None, Same, Other };
PickedPartner pickedPartner(const ui::TLookupBox *box, const QString &partnerNo);

// ---------------------------------------------------------------- returns

// The question before a return is saved that returns more than its source
// document held: per source number (in `sourceColumn`), item (column 1)
// and unit (column 9), the return's quantity (column 10) plus what the
// other returns of that source hold (`returnedSql`: :A1 source number, :A2
// item, :A3 unit, :A4 this return's number) against what the source holds
// (`sourceSql`: :A1 to :A3). `question` takes the first such line (%1)
// and its source number (%2); empty when no line returns too much. The
// SQL texts are fixed texts of the caller.
QString overReturnQuestion(const DocumentForm &form, int sourceColumn, const QString &sourceSql,
                           const QString &returnedSql, const QString &question);

// ---------------------------------------------------------------- stock reminder

// The stock reminder of a sales line: nothing for an empty line or a
// service item; else a warning when the item (or, for a line marked as an
// assembled item, each of its parts) has less than 1 in stock in the
// warehouse, in the line's unit (another unit than the item's own reads
// the second stock quantity). The cells by the kind's line roles. True
// when a warning was shown.
bool remindShortStock(DocumentForm &form, int row, const QString &warehouseNo);

}  // namespace kelvo::documents
