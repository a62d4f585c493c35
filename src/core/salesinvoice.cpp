/*
 * Lists sales deliveries and returns for invoice entry, and writes invoice numbers and settlement
 * dates back. Both kinds run through the same code, which picks a fixed set of SQL texts and
 * column names per kind. The list takes its kind from the conditions, while the write derives it
 * from each document number, so one batch may mix both. Listing only reads; writing first passes
 * the rights check and then runs in one transaction.
 */
#include "core/salesinvoice.h"
#include "core/rightcheck.h"

#include "core/helpers.h"
#include "core/moneyposting.h"
#include "db/database.h"

#include <QSqlQuery>
#include <QVariant>

namespace kelvo {

namespace {

// The statements of one kind: fixed text, every value bound.
struct InvoiceWords {
    // Both selects must keep the same ten columns in the same order, because listInvoiceDocuments
    // reads them by position, 0 to 9. The closing "where 1=1" lets each condition be appended with
    // a leading And.
    QString select;
    // These names are pasted into the SQL text, not bound, so they must stay fixed literals and
    // never come from input.
    QString number, date, customer, status, invoice;
    // A1 is the invoice number, A2 the settlement date and A3 the document number in both kinds,
    // so one parameter list fits either statement.
    QString updateMaster;
};

const InvoiceWords &wordsOf(InvoiceDocKind kind)
{
    static const InvoiceWords delivery{
        QStringLiteral("Select SalesNo AS AppNo,SalesDate AS AppDate,SalesCustomerNo AS CustomerNo,CustomerName,"
                       "SalesTotalTaxPrice AS TotalTaxPrice,SalesFreePrice AS FreePrice,SalesTotalPrice AS TotalPrice,"
                       "SalesInvoiceNo AS InvoiceNo,SalesEndDate AS EndDate,SalesOtherNo AS OtherNo "
                       "From SalesMasterView where 1=1"),
        QStringLiteral("SalesNo"),
        QStringLiteral("SalesDate"),
        QStringLiteral("SalesCustomerNo"),
        QStringLiteral("SalesStatus"),
        QStringLiteral("SalesInvoiceNo"),
        QStringLiteral("Update SalesMasterTable Set SalesInvoiceNo = :A1,SalesEndDate =:A2 Where SalesNo=:A3")};
    // The constant 0 fills position 5, which keeps the columns after it aligned with the delivery
    // select.
    static const InvoiceWords salesReturn{
        QStringLiteral("Select SalesBackoutNo AS AppNo,SalesBackoutDate AS AppDate,SalesBackoutCustomerNo AS CustomerNo,"
                       "CustomerName,SalesBackoutTotalTaxPrice AS TotalTaxPrice,0 as FreePrice,"
                       "SalesBackoutTotalPrice AS TotalPrice,SalesBackoutInvoiceNo AS InvoiceNo,"
                       "SalesBackoutEndDate AS EndDate,SalesBackoutOtherNo AS OtherNo "
                       "From SalesBackoutMasterView where 1=1"),
        QStringLiteral("SalesBackoutNo"),
        QStringLiteral("SalesBackoutDate"),
        QStringLiteral("SalesBackoutCustomerNo"),
        QStringLiteral("SalesBackoutStatus"),
        QStringLiteral("SalesBackoutInvoiceNo"),
        QStringLiteral("Update SalesBackoutMasterTable Set SalesBackoutInvoiceNo = :A1,SalesBackoutEndDate =:A2 "
                       "Where SalesBackoutNo=:A3")};
    return kind == InvoiceDocKind::Delivery ? delivery : salesReturn;
}

// A stored date as yyyy-MM-dd; empty for none.
QString dateText(const QVariant &v)
{
    if (v.isNull())
        return {};
    // A date may arrive typed or as text. Text is cut to ten characters, so "2024-03-05 00:00:00"
    // gives "2024-03-05".
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return SqlDate(v.toDate());
    return v.toString().trimmed().left(10);
}

}  // namespace

// Blanks around the number and letter case don't matter: " xc0012" is a delivery. An empty number
// counts as a return.
InvoiceDocKind invoiceKindOfNumber(const QString &number)
{
    return number.trimmed().left(2).compare(QLatin1String("XC"), Qt::CaseInsensitive) == 0 ? InvoiceDocKind::Delivery
                                                                                            : InvoiceDocKind::Return;
}

// hasCondition() is not tested here: with none of the three conditions set, the result is limited
// only by the two flags.
QList<InvoiceListRow> listInvoiceDocuments(db::Database &db, const InvoiceListConditions &c)
{
    const InvoiceWords &w = wordsOf(c.kind);
    QString sql = w.select;
    // Each condition adds its SQL and its values together, so the placeholders in the text always
    // match the bound parameters.
    db::Params p;
    if (c.byNumber) {
        // Both ends are included; a start above the end finds nothing.
        sql += QStringLiteral(" And (%1 Between :N1 And :N2)").arg(w.number);
        p << qMakePair(QStringLiteral("N1"), QVariant(SqlText(c.numberFrom)))
          << qMakePair(QStringLiteral("N2"), QVariant(SqlText(c.numberTo)));
    }
    if (c.byDate) {
        sql += QStringLiteral(" And (%1 Between :D1 And :D2)").arg(w.date);
        p << qMakePair(QStringLiteral("D1"), QVariant(SqlDate(c.dateFrom)))
          << qMakePair(QStringLiteral("D2"), QVariant(SqlDate(c.dateTo)));
    }
    if (c.byCustomer) {
        sql += QStringLiteral(" And (%1 = :C1)").arg(w.customer);
        p << qMakePair(QStringLiteral("C1"), QVariant(SqlText(c.customerNo)));
    }
    if (c.auditedOnly) {
        sql += QStringLiteral(" And (%1 = :S1)").arg(w.status);
        p << qMakePair(QStringLiteral("S1"), QVariant(QStringLiteral("已审核")));
    }
    if (c.withoutInvoiceOnly)
        // A NULL invoice number is no invoice number either.
        sql += QStringLiteral(" And (COALESCE(%1, '') = '')").arg(w.invoice);
    sql += QStringLiteral(" Order by %1").arg(w.number);

    QList<InvoiceListRow> rows;
    QSqlQuery q = db.exec(sql, p);
    while (q.next()) {
        InvoiceListRow r;
        r.number = q.value(0).toString().trimmed();
        r.date = dateText(q.value(1));
        r.customerNo = q.value(2).toString().trimmed();
        r.customerName = q.value(3).toString();
        r.totalTax = posting::storedMoney(q.value(4));
        r.discount = posting::storedMoney(q.value(5));
        r.total = posting::storedMoney(q.value(6));
        r.invoiceNo = q.value(7).toString();
        r.endDate = dateText(q.value(8));
        r.otherNo = q.value(9).toString();
        rows.append(r);
    }
    return rows;
}

// A call from outside a checked write hands itself to writeOwnChecked and does the work when
// called again from within it; a caller already inside one goes straight on.
void writeInvoiceChanges(db::Database &db, const QList<InvoiceChange> &changes)
{
    // The right of the batch change's screen.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmInputSalesInvoice"), Command::Open,
                               [&] { writeInvoiceChanges(db, changes); });
    db::Transaction tx(db);
    for (const InvoiceChange &c : changes) {
        const QString number = c.number.trimmed();
        // An empty date becomes a typed null so that NULL is stored, not an empty text.
        const QVariant endDate =
            c.endDate.trimmed().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.endDate.trimmed());
        db.exec(wordsOf(invoiceKindOfNumber(number)).updateMaster,
                {{QStringLiteral("A1"), SqlText(c.invoiceNo)}, {QStringLiteral("A2"), endDate},
                 {QStringLiteral("A3"), number}});
        // Receivables are found by the document number alone, so one statement serves both kinds.
        db.exec(QStringLiteral("Update CustomerAcceptTable Set CustomerEndDate =:B1 Where CustomerAcceptNo=:B2"),
                {{QStringLiteral("B1"), endDate}, {QStringLiteral("B2"), number}});
    }
    tx.commit();
}

}  // namespace kelvo
