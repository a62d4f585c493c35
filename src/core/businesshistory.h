#pragma once
// GetLS: the business history, every document of a date range in one list,
// one row per document, as the history screen (FrmFindLS) shows it.
//
// Columns: LSNo (the document number), LSType (the kind: one of the
// eighteen kind words of historyKinds()), LSDate, LSCustomerNo and
// LSCustomerName (the partner, empty for the stock and account documents
// without one), LSPerson and LSPersonName (who handled it), LSPrice (the
// document's amount). Rows come by date, then number.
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
