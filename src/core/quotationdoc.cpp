/*
 * Saves, changes and deletes sales quotations, a master row with its numbered lines, each in one
 * document transaction. A call made outside a checked write hands itself to the rights check and
 * is entered a second time from there; that second pass does the work. Inside the transaction a
 * save settles its rounding and tax rules, requires the master data it names, writes the lines and
 * then the master row, which takes its totals from what the lines came to. A change or delete
 * first claims the row version its caller loaded.
 */
#include "core/quotationdoc.h"
#include "core/documentdesc.h"
#include "core/rightcheck.h"
#include "core/docwords.h"

#include "core/firmrules.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/loginstate.h"
#include "core/masterrows.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "core/stockposting.h"
#include "db/database.h"

namespace kelvo {

namespace {


// Case and surrounding blanks do not matter: " y " counts as Y, while an empty text or any other
// word does not. The line itself is stored with the text as typed; this test decides what
// linesTotals() counts as rebate.
bool isRebate(const QuotationLine &l) { return l.rebate.trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0; }

// Writes the lines numbered 1, 2, 3 ... and returns their totals.
LinesTotals insertLines(db::Database &db, const QString &number, const QList<QuotationLine> &typed,
                        const QuotationSaveOptions &o)
{
    // The check, the stored rows and the totals below work from this one list, not from the typed
    // one, so the master row's sums belong to the quantities that were written.
    const QList<QuotationLine> lines = withKeptQuantities(typed, o.quantityDecimals);
    // The lines are checked in a pass of their own before the first INSERT. The number passed, i +
    // 1, is the Itm the line would be stored under, so the first line is reported as 1.
    for (int i = 0; i < lines.size(); ++i) {
        const QuotationLine &l = lines[i];
        refuseUnrecordableGoodsLine(i + 1, l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
    }
    int itm = 0;
    for (const QuotationLine &l : lines) {
        const LineAmounts a = lineTaxAndAmount(l.quantity, l.unitPrice, l.discount, l.rate, o.taxIncluded, o.priceDecimals);
        db.exec(QStringLiteral("INSERT INTO QuotationDetailTable (QuotationNo, Itm, ItemNo, ItemUnit, QuotationQuantity, "
                               "ItemUnitPrice, Discount, Rate, TaxPrice, QuotationPrice, QuotationFLPrice, "
                               "QuotationDetailNote) VALUES (:n, :i, :it, :u, :q, :p, :d, :r, :t, :a, :fl, :nt)"),
                {{QStringLiteral("n"), number},
                 {QStringLiteral("i"), ++itm},
                 {QStringLiteral("it"), SqlText(l.itemNo.trimmed())},
                 {QStringLiteral("u"), SqlText(l.unit)},
                 {QStringLiteral("q"), l.quantity},
                 {QStringLiteral("p"), l.unitPrice},
                 {QStringLiteral("d"), l.discount},
                 {QStringLiteral("r"), l.rate},
                 {QStringLiteral("t"), a.tax.toDouble()},
                 {QStringLiteral("a"), a.amount.toDouble()},
                 {QStringLiteral("fl"), SqlText(l.rebate)},
                 {QStringLiteral("nt"), SqlText(l.note)}});
    }
    return linesTotals(lines, o.taxIncluded, o.priceDecimals, o.quantityDecimals, o.totalDecimals, isRebate);
}

// Serves both the INSERT and the UPDATE of the master row, which use the same set of placeholders;
// a new column has to be added here and in both statements. The number comes as its own argument
// because a new quotation's header does not carry the one just drawn. Customer, person and
// department are trimmed as keys, the other texts go in as typed. User and date come from the
// options, so a change overwrites them with those of the latest save.
db::Params masterParams(const QuotationHeader &h, const LinesTotals &t, const QuotationSaveOptions &o, const QString &number)
{
    return {{QStringLiteral("n"), number},
            {QStringLiteral("d"), SqlDate(h.date)},
            {QStringLiteral("c"), SqlText(h.customerNo.trimmed())},
            {QStringLiteral("ad"), SqlText(h.address)},
            {QStringLiteral("ct"), SqlText(h.contact)},
            {QStringLiteral("ph"), SqlText(h.phone)},
            {QStringLiteral("fx"), SqlText(h.fax)},
            {QStringLiteral("ps"), SqlText(h.person.trimmed())},
            {QStringLiteral("dp"), SqlText(h.dept.trimmed())},
            {QStringLiteral("dy"), SqlText(h.days)},
            {QStringLiteral("pt"), SqlText(h.paymentType)},
            {QStringLiteral("pc"), SqlText(h.paymentCondition)},
            {QStringLiteral("tq"), t.quantity},
            {QStringLiteral("tt"), t.tax.toDouble()},
            {QStringLiteral("ta"), t.amount.toDouble()},
            {QStringLiteral("tf"), t.rebate.toDouble()},
            {QStringLiteral("nt"), SqlText(h.note)},
            {QStringLiteral("wu"), SqlText(o.userNo)},
            {QStringLiteral("wd"), SqlDate(o.today)},
            {QStringLiteral("on"), SqlText(h.otherNo)}};
}

}  // namespace

// The tax and decimal settings copied from the login are provisional: storedRules makes asStored()
// replace them at save time. The user and the date are kept.
QuotationSaveOptions QuotationSaveOptions::fromLogin(const LoginState &l)
{
    QuotationSaveOptions o;
    o.taxIncluded = l.SalesStockinTax;
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.storedRules = true;
    return o;
}

// Called inside the save's transaction, so that the figures follow the company options of that
// moment and not those of the login. Options with storedRules off pass through untouched; the
// returned copy has it off too, so a second call reads nothing again.
QuotationSaveOptions QuotationSaveOptions::asStored(db::Database &db) const
{
    if (!storedRules)
        return *this;
    const FirmRules r = readFirmRules(db);
    QuotationSaveOptions o = *this;
    o.taxIncluded = r.salesStockinTax;
    o.quantityDecimals = r.quantityDecimals;
    o.priceDecimals = r.priceDecimals;
    o.totalDecimals = r.totalDecimals;
    o.storedRules = false;
    return o;
}

// The partner, person and items a quotation names must exist; they stay
// locked against a delete until the save commits.
static void requireQuotationMasters(db::Database &db, const QuotationHeader &h, const QList<QuotationLine> &lines)
{
    // The references are gathered first and required in one call. Both saves do this before they
    // write or remove a line, and a new quotation does it before its number is drawn.
    masters::MasterRefs refs;
    refs.add(masters::Master::Partner, h.customerNo).add(masters::Master::Employee, h.person);
    for (const QuotationLine &l : lines)
        refs.add(masters::Master::Item, l.itemNo);
    refs.require(db);
}

QString saveNewQuotation(db::Database &db, const QuotationHeader &header, const QList<QuotationLine> &lines,
                         const QuotationSaveOptions &given)
{
    // Outside a checked write the function passes itself to the rights check for the Add command;
    // the inner call finds inCheckedWrite() true and goes on below. The options travel unresolved,
    // so they are read in the transaction that uses them.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, given.userNo, kindRightsForm(describedKind(QStringLiteral("FrmQuotation"))), Command::Add,
                                     [&] { return saveNewQuotation(db, header, lines, given); });
    // Declared outside the lambda so that the number drawn in the transaction can be returned
    // after it.
    QString number;
    posting::runDocumentTransaction(db, [&] {
        const QuotationSaveOptions options = given.asStored(db);
        requireQuotationMasters(db, header, lines);
        // The number last, right before the rows that carry it: its series
        // is held from here to the commit.
        number = NextDocumentNumber(db, QStringLiteral("BJ"), QStringLiteral("销售报价单"), header.date);
        if (number.isEmpty())
            throw posting::PostingRefused(QStringLiteral("无法获得有效的销售报价单号，请您稍候再试！"));
        // The lines go in before the master row because their totals are columns of it.
        const LinesTotals t = insertLines(db, number, lines, options);
        db.exec(QStringLiteral("INSERT INTO QuotationMasterTable (QuotationNo, QuotationDate, QuotationCustomerNo, "
                               "QuotationAddress, QuotationContact, QuotationPhone, QuotationFax, QuotationPerson, "
                               "QuotationDept, QuotationDay, QuotationPaymentType, QuotationPaymentCondition, "
                               "QuotationTotalQuantity, QuotationTotalTaxPrice, QuotationTotalPrice, "
                               "QuotationTotalFLPrice, QuotationNote, QuotationWorkUser, QuotationWorkDate, "
                               "QuotationOtherNo) VALUES (:n, :d, :c, :ad, :ct, :ph, :fx, :ps, :dp, :dy, :pt, :pc, :tq, "
                               ":tt, :ta, :tf, :nt, :wu, :wd, :on)"),
                masterParams(header, t, options, number));
    });
    return number;
}

void saveChangedQuotation(db::Database &db, const QuotationHeader &header, const QList<QuotationLine> &lines,
                          const QString &seen, const QuotationSaveOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, kindRightsForm(describedKind(QStringLiteral("FrmQuotation"))), Command::Edit,
                               [&] { saveChangedQuotation(db, header, lines, seen, given); });
    const QString number = header.number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const QuotationSaveOptions options = given.asStored(db);
        // The claim comes before anything is touched: a stale version ends the change with the old
        // lines still in place.
        if (!claimRowVersion(db, QStringLiteral("QuotationMasterTable"), QStringLiteral("QuotationNo"), number, seen))
            throw RowVersionConflict(kChanged);
        requireQuotationMasters(db, header, lines);
        db.exec(QStringLiteral("DELETE FROM QuotationDetailTable WHERE QuotationNo = :n"), {{QStringLiteral("n"), number}});
        const LinesTotals t = insertLines(db, number, lines, options);
        db.exec(QStringLiteral("UPDATE QuotationMasterTable SET QuotationDate = :d, QuotationCustomerNo = :c, "
                               "QuotationAddress = :ad, QuotationContact = :ct, QuotationPhone = :ph, QuotationFax = :fx, "
                               "QuotationPerson = :ps, QuotationDept = :dp, QuotationDay = :dy, "
                               "QuotationPaymentType = :pt, QuotationPaymentCondition = :pc, QuotationTotalQuantity = :tq, "
                               "QuotationTotalTaxPrice = :tt, QuotationTotalPrice = :ta, QuotationTotalFLPrice = :tf, "
                               "QuotationNote = :nt, QuotationWorkUser = :wu, QuotationWorkDate = :wd, "
                               "QuotationOtherNo = :on WHERE QuotationNo = :n"),
                masterParams(header, t, options, number));
    });
}

void deleteQuotation(db::Database &db, const QString &number, const QString &seen)
{
    // No options come with a delete, so the user whose Delete right is checked is the connection's
    // acting user.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), kindRightsForm(describedKind(QStringLiteral("FrmQuotation"))), Command::Delete,
                               [&] { deleteQuotation(db, number, seen); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimRowVersion(db, QStringLiteral("QuotationMasterTable"), QStringLiteral("QuotationNo"), no, seen))
            throw RowVersionConflict(kChanged);
        // Lines and master row go in the same transaction as the claim, so a failure in between
        // leaves the quotation whole.
        db.exec(QStringLiteral("DELETE FROM QuotationDetailTable WHERE QuotationNo = :n"), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM QuotationMasterTable WHERE QuotationNo = :n"), {{QStringLiteral("n"), no}});
    });
}

}  // namespace kelvo
