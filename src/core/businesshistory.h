#pragma once
// GetLS: the business history, every document of a date range in one list,
// one row per document, as the history screen (FrmFindLS) shows it.
//
// Columns: LSNo (the document number), LSType (the kind: one of the
// eighteen kind words of historyKinds()), LSDate, LSCustomerNo and
// LSCustomerName (the partner, empty for the stock and account documents
// without one), LSPerson and LSPersonName (who handled it), LSPrice (the
// document's booked amount, HistoryKind::booked). Rows come by date, then
// number.
//
// One statement (a UNION ALL over the kinds' master tables) with both dates
// bound, "yyyy-MM-dd" texts compared as the documents store their dates.

#include "db/database.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace kelvo {

struct HistoryKind {
    QString type;     // LSType: "采购单", "采购入库单", ...
    QString table;    // the master table
    QString number, date, partner, person, amount;  // its columns ("" for none)
    // The amount the books hold for a document of the kind, an expression
    // over the master row (empty: its own total, amount):
    // - the stock documents, the amount their ledger rows moved: a
    //   transfer's and a stock-out's at cost, a count's difference, an
    //   assembly's products as they came in (an unpriced product at the cost
    //   of its parts), a cost adjustment's amounts;
    // - the money documents, the amount their journal rows moved the
    //   account by (a transfer's row out of its account).
    // A document that has not booked yet (not audited; a write-off without
    // journal rows) shows its own total.
    QString booked;
};

// The eighteen kinds in the order of the history's kind menu.
const QList<HistoryKind> &historyKinds();

}  // namespace kelvo

namespace kelvo::db::proc {

struct GetLSStatement {
    QString text;
    Params params;
};

// The statement of the history for the dates (inclusive).
GetLSStatement GetLSSql(const QDate &from, const QDate &to);
GetLSStatement GetLSSql(const QString &from, const QString &to);
// Runs it.
QSqlQuery GetLS(Database &db, const QDate &from, const QDate &to);

}  // namespace kelvo::db::proc
