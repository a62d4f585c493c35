/*
 * Saves, deletes, audits and cancel-audits the statements that gather lines of audited goods
 * documents and their returns, with the same code for the purchase and the sales side.
 * statementWords() supplies each side's tables, columns and texts. Saving books the stated
 * quantities on the source lines, and a change first gives back what the stored lines took;
 * deleting gives them back too. The audit checks that the sources are still audited, then creates
 * the open item and, if something is paid, the money document. The cancel-audit removes the open
 * item and leaves the source quantities booked.
 */
#include "core/statements.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/documentdesc.h"
#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "base/money.h"
#include "core/moneydocs.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"

#include <QSet>
#include <algorithm>
#include <QSqlQuery>
#include <cmath>
#include <optional>

namespace kelvo {

using posting::Side;

namespace {


// One kind of source document: its tables and columns.
struct SourceTables {
    // These names become part of the SQL text through arg(), so they have to be constants, unlike
    // values, which are bound as parameters.
    QString master, detail, key, quantity, customer, status;
};

// What sets the two statements apart.
struct StatementWords {
    // prefix and title go to NextDocumentNumber(); noNumber is the refusal when that returns an
    // empty number.
    QString prefix, title, noNumber;
    QString master, detail, key, status;
    // `link` sums the quantity already on statements, as a positive number for returns as well;
    // `linkNo` lists the statements, each number followed by a semicolon.
    QString link, linkNo;  // columns of the source lines
    // A source number starting with these two characters belongs to `forward`, any other to
    // `back`.
    QString forwardPrefix;
    SourceTables forward, back;
    // Columns of the detail table after the statement number and Itm, in
    // insert order (the customer-order column only on the sales side).
    QStringList lineColumns;
    // Columns of the statement's own lines, which unlink() and heldBy() read back. lineQuantity
    // has the same name as `link` but sits in another table.
    QString lineSourceNo, lineSourceItm, lineQuantity;
    // Texts: %1 the source number, %2 its line.
    QString forwardMissing, backMissing;
    // Refusals of a quantity that is too large, worded for a new and for a changed statement;
    // backOver serves both.
    QString forwardOverNew, forwardOverChanged, backOver;
    QString forwardForeignNew, backForeignNew, forwardForeignChanged, backForeignChanged;
    // Open item and money at audit.
    QString itemSummary;
    QString moneyType;
};

// The initialisers are positional: a member added to the struct needs its value at the same place
// in both lists, or the texts after it slide into the wrong members. Each set is built once and
// handed out by reference.
const StatementWords &statementWords(Side side)
{
    static const StatementWords purchase{
        QStringLiteral("RD"),
        QStringLiteral("采购对帐单"),
        QStringLiteral("无法获得有效的采购对帐单，请您稍候再试！"),
        QStringLiteral("APMasterTable"),
        QStringLiteral("APDetailTable"),
        QStringLiteral("APNo"),
        QStringLiteral("APStatus"),
        QStringLiteral("APQuantity"),
        QStringLiteral("APNo"),
        QStringLiteral("CR"),
        {QStringLiteral("StockinMasterTable"), QStringLiteral("StockinDetailTable"), QStringLiteral("StockinNo"),
         QStringLiteral("ItemQuantity"), QStringLiteral("StockinCustomerNo"), QStringLiteral("StockinCheckStatus")},
        {QStringLiteral("BackoutMasterTable"), QStringLiteral("BackoutDetailTable"), QStringLiteral("BackoutNo"),
         QStringLiteral("ItemQuantity"), QStringLiteral("BackoutCustomerNo"), QStringLiteral("BackoutCheckStatus")},
        {QStringLiteral("ItemNo"), QStringLiteral("ItemUnit"), QStringLiteral("APStockinQuantity"),
         QStringLiteral("APStockinUnitPrice"), QStringLiteral("APStockinDiscount"), QStringLiteral("APStockinRate"),
         QStringLiteral("APStockinTaxPrice"), QStringLiteral("APStockinPrice"), QStringLiteral("StockinNo"),
         QStringLiteral("StockinItm"), QStringLiteral("APOKQuantity"), QStringLiteral("APQuantity"),
         QStringLiteral("APTaxPrice"), QStringLiteral("APPrice"), QStringLiteral("APDetailNote")},
        QStringLiteral("StockinNo"),
        QStringLiteral("StockinItm"),
        QStringLiteral("APQuantity"),
        QStringLiteral("没有找到编号为【%1】、项次为【%2】的单据，可能已被反审或删除。"),
        QStringLiteral("没有找到编号为【%1】、项次为【%2】的单据，可能已被反审或删除。"),
        QStringLiteral("编号为【%1】、项次为【%2】的单据对帐数量不可超出销售数量。"),
        QStringLiteral("编号为【%1】、项次为【%2】的单据对帐数量不可超出本单数量。"),
        QStringLiteral("编号为【%1】、项次为【%2】的单据对帐数量不可超出单据数量。"),
        QStringLiteral("编号为【%1】的单据，往来单位编号同本单本单位不相符。"),
        QStringLiteral("编号为【%1】的单据，往来单位同本单位不相符。"),
        QStringLiteral("编号为【%1】的单据，往来单位同本单单位不相符。"),
        QStringLiteral("编号为【%1】的单据，往来单位同本单单位不相符。"),
        QStringLiteral("采购对帐应付款"),
        QStringLiteral("应付款"),
    };
    // Has one line column more than the purchase side, CustomerOrderNo after SalesItm;
    // saveStatement() adds its value at that same place.
    static const StatementWords sales{
        QStringLiteral("XD"),
        QStringLiteral("销售对帐单"),
        QStringLiteral("无法获得有效的销售对帐单，请您稍候再试！"),
        QStringLiteral("ARMasterTable"),
        QStringLiteral("ARDetailTable"),
        QStringLiteral("ARNo"),
        QStringLiteral("ARStatus"),
        QStringLiteral("ARQuantity"),
        QStringLiteral("ARNo"),
        QStringLiteral("XC"),
        {QStringLiteral("SalesMasterTable"), QStringLiteral("SalesDetailTable"), QStringLiteral("SalesNo"),
         QStringLiteral("SalesQuantity"), QStringLiteral("SalesCustomerNo"), QStringLiteral("SalesStatus")},
        {QStringLiteral("SalesBackoutMasterTable"), QStringLiteral("SalesBackoutDetailTable"),
         QStringLiteral("SalesBackoutNo"), QStringLiteral("SalesBackoutQuantity"),
         QStringLiteral("SalesBackoutCustomerNo"), QStringLiteral("SalesBackoutStatus")},
        {QStringLiteral("ItemNo"), QStringLiteral("ItemUnit"), QStringLiteral("ARSalesQuantity"),
         QStringLiteral("ARSalesUnitPrice"), QStringLiteral("ARSalesDiscount"), QStringLiteral("ARSalesRate"),
         QStringLiteral("ARSalesTaxPrice"), QStringLiteral("ARSalesPrice"), QStringLiteral("SalesNo"),
         QStringLiteral("SalesItm"), QStringLiteral("CustomerOrderNo"), QStringLiteral("AROKQuantity"),
         QStringLiteral("ARQuantity"), QStringLiteral("ARTaxPrice"), QStringLiteral("ARPrice"),
         QStringLiteral("ARDetailNote")},
        QStringLiteral("SalesNo"),
        QStringLiteral("SalesItm"),
        QStringLiteral("ARQuantity"),
        QStringLiteral("没有找到编号为【%1】、项次为【%2】的销售单，可能已被反审或删除。"),
        QStringLiteral("没有找到编号为【%1】、项次为【%2】的销售退货单，可能已被反审或删除。"),
        QStringLiteral("编号为【%1】、项次为【%2】的销售单对帐数量不可超出销售数量。"),
        QStringLiteral("编号为【%1】、项次为【%2】的销售单对帐数量不可超出销售数量。"),
        QStringLiteral("编号为【%1】、项次为【%2】的销售退货单对帐数量不可超出销售退货数量。"),
        QStringLiteral("编号为【%1】的销售单，客户编号同本单客户编号不相符。"),
        QStringLiteral("编号为【%1】的销售退货单，客户编号同本单客户编号不相符。"),
        QStringLiteral("编号为【%1】的销售单，客户编号同本单客户编号不相符。"),
        QStringLiteral("编号为【%1】的销售退货单，客户编号同本单客户编号不相符。"),
        QStringLiteral("销售对帐应收款"),
        QStringLiteral("应收款"),
    };
    return side == Side::Payable ? purchase : sales;
}

// The master's columns share one prefix on both sides (APDate / ARDate, ...).
QString col(Side side, const char *name)
{
    return (side == Side::Payable ? QStringLiteral("AP") : QStringLiteral("AR")) + QString::fromLatin1(name);
}

QString itmText(const StatementLine &l)
{
    return l.sourceNo.trimmed().isEmpty() && l.sourceItm == 0 ? QString() : QString::number(l.sourceItm);
}

// A source line as it stands: its quantity, what is on statements, its
// document's partner. None when the line or its audited document is gone.
struct SourceRow {
    double quantity = 0, linked = 0;
    QString customerNo;
    // With 10 on the source and 6 on statements, 4 are open. What a statement under change holds
    // itself counts as taken here, so the check adds it back.
    double open() const { return quantity - linked; }
};

// The join with the audited status makes a missing document, a missing line and an unaudited
// document look alike: each gives nullopt. Source lines are found by EstItm. With `lock` the rows
// stay locked until the transaction ends, which link() and requireAuditedSources() rely on.
std::optional<SourceRow> readSource(db::Database &db, const SourceTables &t, const QString &link,
                                    const QString &number, int itm, bool lock)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT d.%1, COALESCE(d.%2, 0), m.%3 FROM %4 m JOIN %5 d ON d.%6 = m.%6 "
                                         "WHERE m.%6 = :n AND d.EstItm = :i AND m.%7 = '已审核'")
                                  .arg(t.quantity, link, t.customer, t.master, t.detail, t.key, t.status) +
                              (lock ? db.forUpdate() : QString()),
                          {{QStringLiteral("n"), number}, {QStringLiteral("i"), itm}});
    if (!q.next())
        return std::nullopt;
    SourceRow r;
    r.quantity = q.value(0).toDouble();
    r.linked = q.value(1).toDouble();
    r.customerNo = q.value(2).toString().trimmed();
    return r;
}

// The quantity the stored statement holds of a source line (signed).
double heldBy(db::Database &db, const StatementWords &w, const QString &number, const StatementLine &l)
{
    // Sums because a statement may name one source line several times; the sum over no rows is
    // NULL and becomes 0. Lines of returns make the result negative, as checkStatementLines()
    // expects.
    return db.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE %3 = :s AND %4 = :i AND %5 = :n")
                         .arg(w.lineQuantity, w.detail, w.lineSourceNo, w.lineSourceItm, w.key),
                     {{QStringLiteral("s"), l.sourceNo.trimmed()},
                      {QStringLiteral("i"), l.sourceItm},
                      {QStringLiteral("n"), number}})
        .toDouble();
}

// True when the sign does not fit the source: a forward line needs a quantity above zero, a return
// one below it. Forward passes with 3 and fails with -3, a return the other way round; zero, or
// anything within kLedgerEps of it, fails on both.
bool wrongSign(bool forward, double q) { return forward ? q <= kLedgerEps : q >= -kLedgerEps; }

// Links a line to its source inside the transaction: the update itself
// tests what is left, so nothing can take more than the line holds.
void link(db::Database &db, Side side, const QString &number, const StatementLine &l, int row, const QString &customerNo,
          bool changing)
{
    const StatementWords &w = statementWords(side);
    const QString source = l.sourceNo.trimmed();
    const bool forward = isForwardSource(side, source);
    const SourceTables &t = forward ? w.forward : w.back;
    const QString itm = itmText(l);
    // Read with a lock first, so that the refusals below can name the exact reason and the update
    // meets the same row.
    const std::optional<SourceRow> s = readSource(db, t, w.link, source, l.sourceItm, true);
    if (!s)
        throw LineRefused((forward ? w.forwardMissing : w.backMissing).arg(source, itm), row, 1);
    if (s->customerNo != customerNo.trimmed())
        throw LineRefused((forward ? (changing ? w.forwardForeignChanged : w.forwardForeignNew)
                                   : (changing ? w.backForeignChanged : w.backForeignNew))
                              .arg(source),
                          row, 1);
    if (wrongSign(forward, l.quantity))
        throw LineRefused(statementQuantityWrongText(source, itm), row, 1);
    // Source lines count in positive numbers for both kinds, so a return line of -4 adds 4.
    const double magnitude = std::fabs(l.quantity);
    // With 10 on the source and 6 linked, a magnitude of 4 passes and 5 changes no row. The small
    // allowance absorbs the rounding of doubles. A second line on the same source meets the sum
    // left by the first, which is how repeated sources are limited together.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + :m, %3 = COALESCE(%3, '') || :tok "
                                         "WHERE %4 = :n AND EstItm = :i AND %5 - COALESCE(%2, 0) >= :m - 0.0000001")
                              .arg(t.detail, w.link, w.linkNo, t.key, t.quantity),
                          {{QStringLiteral("m"), magnitude},
                           {QStringLiteral("tok"), number + QLatin1Char(';')},
                           {QStringLiteral("n"), source},
                           {QStringLiteral("i"), l.sourceItm}});
    // The row was found and locked above, so an update that changes nothing means that too little
    // was left.
    if (q.numRowsAffected() != 1)
        throw LineRefused((forward ? (changing ? w.forwardOverChanged : w.forwardOverNew) : w.backOver).arg(source, itm),
                          row, 1);
}

// Gives back what the stored lines of a statement took; returns the sources.
QList<std::pair<bool, QString>> unlink(db::Database &db, Side side, const QString &number)
{
    const StatementWords &w = statementWords(side);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :n ORDER BY Itm")
                              .arg(w.lineSourceNo, w.lineSourceItm, w.lineQuantity, w.detail, w.key),
                          {{QStringLiteral("n"), number}});
    struct Back {
        QString source;
        int itm;
        double quantity;
    };
    // The lines are collected and the query is finished before the updates start. They must still
    // be stored at this point, so callers run this before they delete the details.
    QList<Back> back;
    while (q.next())
        back.append({q.value(0).toString().trimmed(), q.value(1).toInt(), q.value(2).toDouble()});
    q.finish();
    QList<std::pair<bool, QString>> sources;
    for (const Back &b : back) {
        if (b.source.isEmpty())
            continue;
        const bool forward = isForwardSource(side, b.source);
        const SourceTables &t = forward ? w.forward : w.back;
        // Mirrors link(): subtracts the magnitude and takes this statement's token out. REPLACE
        // removes each occurrence, so with two lines on one source the first pass clears both
        // tokens and the second only lowers the quantity. A source line that is gone changes no
        // row and is not reported.
        db.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) - :m, %3 = REPLACE(COALESCE(%3, ''), :tok, '') "
                               "WHERE %4 = :n AND EstItm = :i")
                    .arg(t.detail, w.link, w.linkNo, t.key),
                {{QStringLiteral("m"), std::fabs(b.quantity)},
                 {QStringLiteral("tok"), number + QLatin1Char(';')},
                 {QStringLiteral("n"), b.source},
                 {QStringLiteral("i"), b.itm}});
        // One entry per line, so a source can appear repeatedly; touchSources() skips the repeats.
        sources.append({forward, b.source});
    }
    return sources;
}

// Moves a source document's row version on once, however many lines name it, so that a screen
// which loaded it earlier no longer holds the current version. After a change the list holds the
// old and the new sources, so a document dropped from the statement is touched too.
void touchSources(db::Database &db, Side side, const QList<std::pair<bool, QString>> &sources)
{
    const StatementWords &w = statementWords(side);
    QSet<QString> done;
    for (const auto &[forward, number] : sources) {
        if (number.isEmpty() || done.contains(number))
            continue;
        done.insert(number);
        const SourceTables &t = forward ? w.forward : w.back;
        touchRowVersion(db, t.master, t.key, number);
    }
}

// The status of the stored statement, its row locked; none when it is gone.
std::optional<QString> lockedStatus(db::Database &db, Side side, const QString &number)
{
    // Audit, cancel-audit and delete start with this read, so two of them on one statement cannot
    // both act on the same old status.
    const StatementWords &w = statementWords(side);
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n").arg(w.status, w.master, w.key) + db.forUpdate(),
                          {{QStringLiteral("n"), number}});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

// Every line of the stored statement still names a line of an audited
// document; the first that does not refuses on its line. The source rows
// stay locked until the caller commits, so that no cancel-audit of them
// slips in between.
void requireAuditedSources(db::Database &db, Side side, const QString &number)
{
    const StatementWords &w = statementWords(side);
    // Itm doubles as the screen row of a refusal, because saveStatement() numbers the lines from 1
    // in their order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Itm, %1, %2 FROM %3 WHERE %4 = :n ORDER BY Itm")
                              .arg(w.lineSourceNo, w.lineSourceItm, w.detail, w.key),
                          {{QStringLiteral("n"), number}});
    struct Source {
        int row;
        QString number;
        int itm;
    };
    QList<Source> sources;
    while (q.next())
        sources.append({q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toInt()});
    q.finish();
    for (const Source &s : sources) {
        if (s.number.isEmpty())
            continue;
        const bool forward = isForwardSource(side, s.number);
        // readSource() finds only lines of audited documents, so an empty result is the whole
        // test. Quantities are not compared again: they were booked when the statement was saved.
        if (!readSource(db, forward ? w.forward : w.back, w.link, s.number, s.itm, true))
            throw LineRefused((forward ? w.forwardMissing : w.backMissing).arg(s.number, QString::number(s.itm)),
                              s.row, 1);
    }
}

// Serves both directions: the cancel-audit writes its own user and day into the check columns
// instead of clearing them.
void setStatus(db::Database &db, Side side, const QString &number, const QString &status,
               const StatementOptions &options)
{
    const StatementWords &w = statementWords(side);
    updateRow(db, w.master,
              {{w.status, status}, {col(side, "CheckUser"), SqlText(options.userNo)}, {col(side, "CheckDate"), SqlDate(options.today)}},
              w.key, number);
}

}  // namespace

// Only the first two characters of the trimmed number count. On the sales side XC means a
// delivery; any other number, ST or even a blank one, is handled as a return.
bool isForwardSource(StatementSide side, const QString &sourceNo)
{
    return sourceNo.trimmed().left(2) == statementWords(side).forwardPrefix;
}

QString statementQuantityWrongText(const QString &sourceNo, const QString &sourceItm)
{
    return QStringLiteral("编号为【%1】、项次为【%2】的单据对帐数量录入有误，请您重新录入。").arg(sourceNo, sourceItm);
}

// The decimals taken from the login are provisional: storedRules makes asStored() replace them
// inside the saving transaction. userNo and today stay as set here.
StatementOptions StatementOptions::fromLogin(const LoginState &l)
{
    StatementOptions o;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.quantityDecimals = l.QuantityDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.storedRules = true;
    return o;
}

StatementOptions StatementOptions::asStored(db::Database &db) const
{
    // Without the flag the caller's decimals stand and the database is not read.
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    StatementOptions o = *this;
    o.quantityDecimals = r.quantityDecimals;
    o.totalDecimals = r.totalDecimals;
    o.storedRules = false;
    return o;
}

// Tests the lines in order and refuses at the first bad one, naming its row counted from 1. It
// takes no locks, so saveStatement() leaves the last word to link(). A blank `number` means a new
// statement; otherwise the quantities which that statement already holds are allowed for.
void checkStatementLines(db::Database &db, StatementSide side, const QString &customerNo, const QString &number,
                         const QList<StatementLine> &lines)
{
    const StatementWords &w = statementWords(side);
    const bool changing = !number.trimmed().isEmpty();
    const QString partner = customerNo.trimmed();
    for (int i = 0; i < lines.size(); ++i) {
        const StatementLine &l = lines[i];
        const int row = i + 1;
        const QString source = l.sourceNo.trimmed();
        const bool forward = isForwardSource(side, source);
        const SourceTables &t = forward ? w.forward : w.back;
        const QString itm = itmText(l);
        // A blank source skips the query and is refused below like a missing one.
        const std::optional<SourceRow> s =
            source.isEmpty() ? std::nullopt : readSource(db, t, w.link, source, l.sourceItm, false);
        if (!s)
            throw LineRefused((forward ? w.forwardMissing : w.backMissing).arg(source, itm), row, 1);
        const QString foreign = (forward ? (changing ? w.forwardForeignChanged : w.forwardForeignNew)
                                         : (changing ? w.backForeignChanged : w.backForeignNew))
                                    .arg(source);
        // A change tests the partner here, a new statement only after the quantities. This decides
        // which refusal appears when a line fails several tests, not whether it is refused.
        if (changing && s->customerNo != partner)
            throw LineRefused(foreign, row, 1);
        if (wrongSign(forward, l.quantity))
            throw LineRefused(statementQuantityWrongText(source, itm), row, 1);
        const double held = changing ? heldBy(db, w, number.trimmed(), l) : 0;
        // For a change with 10 on the source and 6 linked, 4 of them by this statement, open is 4
        // and held is 4, so up to 8 may be entered; a new statement could take only the 4 open.
        // Each line is measured alone here; lines sharing a source are added up in link().
        if (forward && l.quantity > s->open() + held + kLedgerEps)
            throw LineRefused((changing ? w.forwardOverChanged : w.forwardOverNew).arg(source, itm), row, 1);
        // The same limit mirrored below zero: with 10 returned, 6 linked and -4 held, the lowest
        // quantity allowed is -4 - 4 = -8.
        if (!forward && l.quantity < held - s->open() - kLedgerEps)
            throw LineRefused(w.backOver.arg(source, itm), row, 1);
        if (!changing && s->customerNo != partner)
            throw LineRefused(foreign, row, 1);
    }
}

namespace {

// The form whose rights the writes of a side's statements need.
namespace {

// What a statement pays (receives) at audit goes the way of its total less
// the allowance: never below zero on a statement that is owed. (A statement
// of returns, below zero, is paid back with a negative amount.)
void refusePaymentSign(Side side, Money total, Money discount, Money pay)
{
    // The difference can leave the money range even when both parts fit, so it is formed inside
    // inMoneyRange() and reported with this text.
    const Money payable = posting::inMoneyRange(QStringLiteral("对帐单的金额合计超出金额范围，请您重新录入。"),
                                                [&] { return total - discount; });
    // A total of 100 less an allowance of 10 leaves 90, so a payment of -5 is refused. A payable
    // of exactly zero counts as owed too; at -50 the sign of the payment is not tested.
    if (payable >= Money())
        posting::refuseBelowZero(pay, moneyAmountCaption(side));
}

}  // namespace

// Each side has its own form, so the rights for purchase and sales statements are separate.
QString statementForm(Side side)
{
    return side == Side::Payable ? QStringLiteral("FrmAP") : QStringLiteral("FrmAR");
}

}  // namespace

// The header is taken by value because its totals are overwritten with recomputed ones; what the
// caller put there does not count. A blank header.number saves a new statement, any other changes
// the stored one, and the number is returned in both cases.
QString saveStatement(db::Database &db, StatementSide side, StatementHeader header, const QList<StatementLine> &lines,
                      const QString &seen, const StatementOptions &given)
{
    return writeOwnCheckedResult(db, given.userNo, statementForm(side), header.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const StatementWords &w = statementWords(side);
        const QString original = header.number.trimmed();
        const bool isNew = original.isEmpty();
        const LineRoles roles = statementLineRoles(side == Side::Receivable);
        for (int i = 0; i < lines.size(); ++i)
            refuseUnrecordableNumbers(i + 1, {{lines[i].quantity, roles.column(LineRole::Quantity), QStringLiteral("本次数量")}});
        // Most bad lines are refused here, before a number is drawn or a stored line is touched.
        checkStatementLines(db, side, header.customerNo, original, lines);

        QList<double> quantities;
        QList<Money> amounts, taxes;
        for (const StatementLine &l : lines) {
            quantities.append(l.quantity);
            amounts.append(l.amount);
            taxes.append(l.tax);
        }

        // Lives outside the transaction body, which fills it, because it is the return value.
        QString number;
        posting::runDocumentTransaction(db, [&] {
            const StatementOptions options = given.asStored(db);
            // Exact sums: every number was checked finite above.
            header.totalQuantity = roundedExactSum(quantities, options.quantityDecimals).value_or(0.0);
            // Keeps the firm's setting within the decimals that Money can hold.
            const int places = std::clamp(options.totalDecimals, 0, Money::kPlaces);
            const QString range = QStringLiteral("对帐单的金额合计超出金额范围，请您重新录入。");
            // The amounts are added first and rounded once at the end, so the total can differ
            // from a sum of rounded lines.
            header.totalPrice = posting::inMoneyRange(range, [&] { return Money::sum(amounts).rounded(places); });
            header.totalTaxPrice = posting::inMoneyRange(range, [&] { return Money::sum(taxes).rounded(places); });
            refusePaymentSign(side, header.totalPrice, header.freePrice, header.paymentPrice);
            {
                // The references are gathered first and required in one call, ahead of the number
                // and of any change to stored rows.
                masters::MasterRefs refs;
                refs.add(masters::Master::Partner, header.customerNo)
                    .add(masters::Master::Employee, header.person)
                    .add(masters::Master::Account, header.paymentName);
                for (const StatementLine &l : lines)
                    refs.add(masters::Master::Item, l.itemNo);
                refs.require(db);
            }
            number = original;
            QList<std::pair<bool, QString>> sources;
            if (isNew) {
                number = NextDocumentNumber(db, w.prefix, w.title, header.date);
                if (number.isEmpty())
                    throw posting::PostingRefused(w.noNumber);
            } else {
                // The claim asks for both the loaded row version and the unaudited status, so a
                // statement audited in the meantime is refused as a conflict.
                if (!claimRowVersion(db, w.master, w.key, number, seen, w.status, QStringLiteral("未审核")))
                    throw RowVersionConflict(kChanged);
                // Has to run before the delete, because it reads the stored lines, and before
                // link(): raising a line from 8 to 9 on a source of 10 would otherwise find only 2
                // open.
                sources = unlink(db, side, number);
                db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.detail, w.key), {{QStringLiteral("n"), number}});
            }
            QStringList names{w.key, QStringLiteral("Itm")};
            names += w.lineColumns;
            QStringList marks;
            // Placeholders are numbered v0, v1 and so on in column order and are filled by
            // position below.
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral(":v%1").arg(i);
            const QString insert =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(w.detail, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            for (int i = 0; i < lines.size(); ++i) {
                const StatementLine &l = lines[i];
                QVariantList v{number,          i + 1,         SqlText(l.itemNo), SqlText(l.unit), l.sourceQuantity,
                               l.unitPrice,     l.discount,    l.rate,            l.sourceTax.toDouble(),
                               l.sourceAmount.toDouble(),      SqlText(l.sourceNo.trimmed()), l.sourceItm};
                // Belongs between the source line number and okQuantity, where the sales
                // lineColumns have CustomerOrderNo.
                if (side == Side::Receivable)
                    v << SqlText(l.customerOrderNo);
                v << l.okQuantity << l.quantity << l.tax.toDouble() << l.amount.toDouble() << SqlText(l.note);
                db::Params p;
                for (int k = 0; k < v.size(); ++k)
                    p.append({QStringLiteral("v%1").arg(k), v[k]});
                db.exec(insert, p);
                if (l.sourceNo.trimmed().isEmpty())
                    continue;
                // `!isNew` only picks the wording of the refusals.
                link(db, side, number, l, i + 1, header.customerNo, !isNew);
                sources.append({isForwardSource(side, l.sourceNo), l.sourceNo.trimmed()});
            }
            // Runs after the last line, with the released and the newly linked sources in one
            // list.
            touchSources(db, side, sources);

            // Payment and allowance are only stored here; money moves at the audit. An invalid end
            // date is stored as NULL.
            const ColumnValues values{
                {col(side, "Date"), SqlDate(header.date)},
                {w.status, QStringLiteral("未审核")},
                {col(side, "CustomerNo"), SqlText(header.customerNo.trimmed())},
                {col(side, "Address"), SqlText(header.address)},
                {col(side, "Contact"), SqlText(header.contact)},
                {col(side, "Phone"), SqlText(header.phone)},
                {col(side, "Fax"), SqlText(header.fax)},
                {col(side, "Person"), SqlText(header.person.trimmed())},
                {col(side, "Dept"), SqlText(header.dept.trimmed())},
                {col(side, "InvoiceType"), SqlText(header.invoiceType)},
                {col(side, "InvoiceNo"), SqlText(header.invoiceNo)},
                {col(side, "OtherNo"), SqlText(header.otherNo)},
                {col(side, "PaymentType"), SqlText(header.paymentType)},
                {col(side, "PaymentName"), SqlText(header.paymentName)},
                {col(side, "PaymentPrice"), header.paymentPrice.toDouble()},
                {col(side, "TotalQuantity"), header.totalQuantity},
                {col(side, "TotalPrice"), header.totalPrice.toDouble()},
                {col(side, "TotalTaxPrice"), header.totalTaxPrice.toDouble()},
                {col(side, "FreePrice"), header.freePrice.toDouble()},
                {col(side, "EndDate"), header.endDate.isValid() ? QVariant(SqlDate(header.endDate)) : QVariant()},
                {col(side, "MasterNote"), SqlText(header.note)},
                {col(side, "WorkUser"), SqlText(options.userNo)},
                {col(side, "WorkDate"), SqlDate(options.today)},
            };
            if (isNew) {
                // The key is written on insert only, so a change keeps its number.
                ColumnValues withKey{{w.key, number}};
                withKey += values;
                insertRow(db, w.master, withKey);
            } else {
                updateRow(db, w.master, values, w.key, number);
            }
        });
        return number;
    });
}

void deleteStatement(db::Database &db, StatementSide side, const QString &number, const QString &seen)
{
    // A delete gets no options, so the user to check comes from the connection.
    writeOwnChecked(db, db.actingUser(), statementForm(side), Command::Delete, [&] {
        const StatementWords &w = statementWords(side);
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            const std::optional<QString> status = lockedStatus(db, side, no);
            // Tested ahead of the claim, so that an audited statement gets its own text instead of
            // a conflict. A statement already gone has no status and is left to the claim.
            if (status && *status == QStringLiteral("已审核"))
                throw posting::PostingRefused(QStringLiteral("当前单据已审核，您无法进行删除作业。"));
            if (!claimRowVersion(db, w.master, w.key, no, seen))
                throw RowVersionConflict(kChanged);
            // unlink() runs first as the argument and needs the stored lines, so both deletes have
            // to follow.
            touchSources(db, side, unlink(db, side, no));
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.detail, w.key), {{QStringLiteral("n"), no}});
            db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(w.master, w.key), {{QStringLiteral("n"), no}});
        });
    });
}

// Returns the number of the money document made for the payment, or an empty string when the
// statement pays nothing.
QString auditStatement(db::Database &db, StatementSide side, const QString &number, const QString &seen,
                       const StatementOptions &options)
{
    return writeOwnCheckedResult(db, options.userNo, statementForm(side), Command::Audit, [&]() -> QString {
        const StatementWords &w = statementWords(side);
        const QString no = number.trimmed();
        QString paymentNo;
        posting::runDocumentTransaction(db, [&] {
            // Blank at the start of the body, so no number can survive from a run that was given
            // up.
            paymentNo.clear();
            // The row version first: a statement audited (or changed) at another
            // workstation since this one loaded it is shown again as stored.
            const std::optional<QString> status = lockedStatus(db, side, no);
            if (!claimRowVersion(db, w.master, w.key, no, seen))
                throw RowVersionConflict(kAuditChanged);
            if (status && *status == QStringLiteral("已审核"))
                throw posting::PostingRefused(QStringLiteral("当前单据已被审核过，您无法再进行审核作业"));
            requireAuditedSources(db, side, no);
            // The order fixes the indices 0 to 11 read below; index 12 is the partner's name,
            // which the query adds at the end. Inserting a column in the middle shifts each index
            // after it.
            static const char *const kColumns[] = {"CustomerNo",  "Date",        "EndDate",   "TotalPrice",
                                                   "FreePrice",   "PaymentPrice", "Person",   "Dept",
                                                   "PaymentType", "PaymentName", "InvoiceType", "InvoiceNo"};
            QStringList select;
            for (const char *c : kColumns)
                select << QStringLiteral("m.") + col(side, c);
            // The outer join keeps the statement's row when its partner is not in CustomerTable;
            // the name is then empty.
            QSqlQuery q = db.exec(QStringLiteral("SELECT %1, c.CustomerName FROM %2 m "
                                                 "LEFT JOIN CustomerTable c ON c.CustomerNo = m.%3 WHERE m.%4 = :n")
                                      .arg(select.join(QStringLiteral(", ")), w.master, col(side, "CustomerNo"), w.key),
                                  {{QStringLiteral("n"), no}});
            q.next();
            // Uses the first ten characters, so a time stored after the date is ignored; NULL or
            // other text gives an invalid date.
            const auto day = [&](int i) { return QDate::fromString(q.value(i).toString().left(10), QStringLiteral("yyyy-MM-dd")); };
            posting::OpenItem item;
            item.customerNo = q.value(0).toString().trimmed();
            item.date = day(1);
            item.summary = w.itemSummary;
            item.number = no;
            item.endDate = day(2);
            item.total = posting::storedMoney(q.value(3));
            item.discount = posting::storedMoney(q.value(4));
            item.settled = Money();  // the payment below settles what it pays
            const Money pay = posting::storedMoney(q.value(5));
            // Tested again on the stored figures, since these are the ones being booked.
            refusePaymentSign(side, item.total, item.discount, pay);
            posting::MoneyDocument doc;
            doc.date = item.date;
            doc.person = q.value(6).toString().trimmed();
            doc.dept = q.value(7).toString().trimmed();
            doc.customerNo = item.customerNo;
            doc.type = w.moneyType;
            doc.paymentType = q.value(8).toString();
            doc.accountName = q.value(9).toString();
            doc.invoiceType = q.value(10).toString();
            doc.invoiceNo = q.value(11).toString();
            doc.amount = pay;
            const QString partnerName = q.value(12).toString();
            q.finish();

            // Has to exist before the money document is saved, because that document's line refers
            // to it by the statement's number.
            posting::MoneyPosting(db).insertOpenItem(side, item);
            // A payment of zero makes no money document. With a total of 100, an allowance of 10
            // and a payment of 30, the single line books 30 against the 90 payable.
            if (pay != Money()) {
                posting::MoneyDocumentLine line;
                line.appNo = no;
                line.appDate = item.date;
                line.summary = side == Side::Payable ? QStringLiteral("采购商品应付款")
                                                     : QStringLiteral("收") + partnerName + QStringLiteral("货款");
                line.total = item.total;
                line.discount = item.discount;
                line.payable = item.payable();  // in range: the open item took it
                line.settledBefore = Money();
                line.openBefore = line.payable;
                line.amount = pay;
                MoneySaveOptions money;
                money.userNo = options.userNo;
                money.today = options.today;
                money.generatedBy = no;
                // Called inside this transaction, so that payment, open item and status stand or
                // fall together.
                paymentNo = saveMoneyDocument(db, side, doc, {line}, {}, QString(), money);
            }
            setStatus(db, side, no, QStringLiteral("已审核"), options);
        });
        return paymentNo;
    });
}

void cancelAuditStatement(db::Database &db, StatementSide side, const QString &number, const StatementOptions &options)
{
    writeOwnChecked(db, options.userNo, statementForm(side), Command::CancelAudit, [&] {
        const QString no = number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            // No row version is passed, so the locked status alone decides. A missing statement
            // gets the same refusal as an unaudited one.
            const std::optional<QString> status = lockedStatus(db, side, no);
            if (!status || *status != QStringLiteral("已审核"))
                throw posting::PostingRefused(QStringLiteral("当前单据未被审核，您无法进行反审作业。"));
            // An open item with a settled amount refuses its deletion, so a statement paid at
            // audit needs that payment removed first. The source quantities stay booked, because
            // the statement itself remains.
            posting::MoneyPosting(db).deleteOpenItem(side, no);
            setStatus(db, side, no, QStringLiteral("未审核"), options);
        });
    });
}

}  // namespace kelvo
