#pragma once
// Invoice numbers and settlement dates of sales deliveries ("XC") and sales
// returns ("ST"), entered after the goods went out: the list of documents
// by number range, date range and customer, and the batch write of the
// invoice number and settlement date into the documents' master rows and
// into the settlement date (CustomerEndDate) of their open receivables.
// Every value is bound; the write is one transaction.

#include "base/money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kelvo::db {
class Database;
}

namespace kelvo {

enum class InvoiceDocKind { Delivery, Return };

// The kind of a document number: "XC" a delivery, any other a return.
InvoiceDocKind invoiceKindOfNumber(const QString &number);

struct InvoiceListConditions {
    InvoiceDocKind kind = InvoiceDocKind::Delivery;
    bool byNumber = false;  // numbers between the two texts (compared as text)
    QString numberFrom, numberTo;
    bool byDate = false;
    QDate dateFrom, dateTo;
    bool byCustomer = false;  // an empty number matches no document
    QString customerNo;
    bool auditedOnly = true;         // status "已审核"
    bool withoutInvoiceOnly = true;  // invoice number ''
    // The number, date or customer condition: the list needs one of them.
    bool hasCondition() const { return byNumber || byDate || byCustomer; }
};

struct InvoiceListRow {
    QString number;
    QString date;  // yyyy-MM-dd
    QString customerNo, customerName;
    Money totalTax, total, discount;  // a return's discount is 0
    QString invoiceNo;
    QString endDate;  // yyyy-MM-dd; empty when none
    QString otherNo;
};

// The documents of the conditions, by number.
QList<InvoiceListRow> listInvoiceDocuments(db::Database &db, const InvoiceListConditions &c);

struct InvoiceChange {
    QString number;     // the document; its kind by invoiceKindOfNumber
    QString invoiceNo;  // stored as '' when empty
    QString endDate;    // yyyy-MM-dd; empty stores no date (NULL)
};

// Writes each change into its master row (SalesMasterTable or
// SalesBackoutMasterTable) and the settlement date into the document's open
// receivable (a document without one changes nothing there), all in one
// transaction: an error rolls every change back and is thrown (db::DbError).
void writeInvoiceChanges(db::Database &db, const QList<InvoiceChange> &changes);

}  // namespace kelvo
