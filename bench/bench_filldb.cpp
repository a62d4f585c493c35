// Fills a database with a firm of realistic size and times a few daily
// queries on it:
//   bench_filldb --sqlite <file> [options]
//   bench_filldb --pg <host[:port]> <database> <user> [password] [options]
// options: --items N (100000) --partners N (1000) --warehouses N (10)
//          --moves N (1000000) --batch N (rows per transaction, 50000)
//          --open-items N (0: N open payables and N open receivables)
// The movement rows are the lines of purchase receipts ("CR") and sales
// deliveries ("XC") of ten lines each, stored as documents too (masters and
// lines, audited), plus a share of unaudited documents outside the ledger;
// the stock and the reference costs per warehouse and item come from the
// ledger, and every tenth item has a minimum stock.
// A database whose ItemTable already holds rows is not filled again; only
// the open items are added when it has none yet, then the queries are timed.
// A missing PostgreSQL database is created.

#include "benchmain.h"
#include "core/defaults.h"
#include "db/database.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace { namespace KELVO_BENCH_SCOPE {

using kelvo::db::Database;

// Defaults for a run. benchMain overwrites them from the command line and then checks the ranges,
// since several of these counts later serve as divisors or loop steps.
struct Options {
    int items = 100000;
    int partners = 1000;
    int warehouses = 10;
    int moves = 1000000;
    int batch = 50000;
    int openItems = 0;
};

// Ends the process with code 2, while a failure during the run ends with 1. Being noreturn, it can
// close the branches of benchMain that would otherwise go on without a database.
[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: bench_filldb --sqlite <file> [options]\n"
                 "       bench_filldb --pg <host[:port]> <database> <user> [password] [options]\n"
                 "options: --items N --partners N --warehouses N --moves N --batch N --open-items N\n");
    std::exit(2);
}

// A fixed scramble of the row number: each item turns up in documents of
// every warehouse.
quint32 mix(quint32 x)
{
    // Each step can be undone (an xor with the own shifted value, a product with an odd number
    // modulo 2^32), so two row numbers do not scramble to the same value; repeated items come from
    // the modulo in receiptLine. There is no random state, which lets a delivery compute the line
    // of its receipt again. Unsigned arithmetic makes the overflow well defined.
    x ^= x >> 16;
    x *= 0x45d9f3bu;
    x ^= x >> 16;
    x *= 0x45d9f3bu;
    x ^= x >> 16;
    return x;
}

// The width is a minimum: 42 gives I000042, while 1234567 gives I1234567 uncut. The table fills,
// the document lines and the timed queries all build their keys through these helpers, so a
// changed format has to stay the same for all of them.
QString itemNo(int i) { return QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0')); }
QString warehouseNo(int i) { return QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0')); }
QString partnerNo(int i) { return QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')); }
QString employeeNo(int i) { return QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')); }
// Year first and zero padded, so comparing the texts gives the same order as comparing the dates,
// which the BETWEEN of the ledger query needs.
QString dateText(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
// Rounds to two decimals, halves away from zero.
double money(double v) { return std::round(v * 100.0) / 100.0; }

const int kEmployees = 20;
// Row i of the ledger belongs to document i / 10 and is its line i % 10 + 1. Ledger and documents
// both rest on this division.
const int kLinesPerDocument = 10;
const QDate kStart(2025, 1, 1);
// The days of 2025 and 2026 together, matching the 24 months that the ledger query in benchMain
// walks through.
const int kDays = 730;

// The generated firm: which document a ledger row belongs to and what each
// line holds. Documents come in threes over one warehouse: two receipts and a
// delivery that sells half of what the receipt before it brought in, line by
// line, so the stock stays positive.
struct Firm {
    // Set by position with braces, and all four are int, so a changed order would still compile
    // and silently swap the counts. Everything else is computed from these and a row or document
    // number; nothing is stored per document.
    int items, partners, warehouses, moves;

    // Rounds up: 25 rows make (25 + 9) / 10 = 3 documents, the last with five lines.
    int documents() const { return (moves + kLinesPerDocument - 1) / kLinesPerDocument; }
    // Documents 0 and 1 are receipts and 2 is a delivery, then the pattern repeats. The first
    // delivery row is therefore row 20, and going back ten rows from a delivery always lands in a
    // receipt.
    static bool isReceipt(int doc) { return doc % 3 != 2; }
    QDate date(int doc) const
    {
        // Spreads the documents evenly: with 1,000,000 rows, document 50,000 gets 50,000 * 730 /
        // 100,000 = 365 days, which is 2026-01-01. The product is taken in 64 bits because it
        // leaves the int range at about 2.9 million documents; the max avoids a division by zero
        // below ten rows.
        return kStart.addDays(qint64(doc) * kDays / std::max(1, moves / kLinesPerDocument));
    }
    // Dividing by 3 first keeps a delivery in the warehouse of the receipt it sells from. With ten
    // warehouses, documents 0 to 2 use W01, 3 to 5 use W02, and 30 to 32 use W01 again.
    QString warehouse(int doc) const { return warehouseNo((doc / 3) % warehouses + 1); }
    static QString number(int doc) { return (isReceipt(doc) ? QStringLiteral("CR") : QStringLiteral("XC")) + QStringLiteral("%1").arg(doc, 9, 10, QLatin1Char('0')); }
    // A third of the partners, rounded up: 1000 partners give 334 suppliers and 666 customers. The
    // CustomerTable rows in benchMain must follow the same split, or receipts would name
    // customers.
    int suppliers() const { return std::max(1, (partners + 2) / 3); }
    int customers() const { return std::max(1, partners - (partners + 2) / 3); }
    // Partners numbered 1, 4, 7 ... are suppliers, the others customers.
    QString supplier(int k) const { return partnerNo(3 * (k % suppliers()) + 1); }
    // Counts through the numbers the suppliers leave free: k = 0, 1, 2, 3 give partners 2, 3, 5,
    // 6. A single partner has to serve as customer too.
    QString customer(int k) const
    {
        if (partners < 2)
            return partnerNo(1);
        // Customers come in pairs between two suppliers: c / 2 picks the pair and c % 2 the place
        // in it. For c = 3 that is 1 * 3 + 1 + 1 + 1 = 6.
        const int c = k % customers();
        return partnerNo(c / 2 * 3 + 1 + c % 2 + 1);
    }
    QString partner(int doc) const { return isReceipt(doc) ? supplier(doc) : customer(doc); }
    // Goes round the employees E001 to E020, the same ones benchMain puts into UserTable.
    static QString person(int doc) { return employeeNo(doc % kEmployees + 1); }

    // A line of a receipt (by its ledger row, or any number for the lines
    // outside the ledger): item, quantity, unit price.
    struct Line {
        QString item;
        // For a receipt the cost equals the unit price. For a delivery it is the unit price of the
        // receipt line it sells from, so the ledger can value goods going out at what they came in
        // for.
        double quantity, unitPrice, cost;
    };
    Line receiptLine(int i) const
    {
        // Row 10 holds quantity 11 at price 20. Quantities run from 1 to 20 and prices from 10 to
        // 99. The modulo is taken on the unsigned value, so the item number stays between 1 and
        // items.
        return {itemNo(int(mix(quint32(i)) % quint32(items)) + 1), double(1 + i % 20), 10.0 + i % 90, 10.0 + i % 90};
    }
    // A delivery line sells the item of the same line of the receipt before.
    Line deliveryLine(int i) const
    {
        // Needs i to be at least ten, which holds for delivery rows.
        const Line in = receiptLine(i - kLinesPerDocument);
        // Row 20 sells from row 10: half of 11 rounded down is 5, at 20 * 1.3 = 26.00 with cost
        // 20. A received quantity of 1 would halve to 0, so it is raised to 1 and the whole line
        // is sold.
        return {in.item, std::max(1.0, std::floor(in.quantity / 2)), money(in.unitPrice * 1.3), in.unitPrice};
    }
    // Valid for ledger rows, where the document number decides the kind. Documents outside the
    // ledger do not follow the pattern of threes and must call receiptLine or deliveryLine
    // directly.
    Line line(int i) const { return isReceipt(i / kLinesPerDocument) ? receiptLine(i) : deliveryLine(i); }
};

// Inserts `count` rows, `perStatement` rows per prepared statement and
// `batch` rows per transaction; prints the rate.
void fill(Database &db, const QString &table, const QStringList &columns, int count, int batch,
          const std::function<QVariantList(int)> &row)
{
    // Nothing is prepared for an empty fill, as for the ledger with --moves 0.
    if (count <= 0)
        return;
    // Keeps one statement at 30,000 placeholders or fewer. The ledger with its 19 columns could
    // take 1578 rows by that bound, so the 200 decides.
    const int perStatement = std::max(1, std::min(200, 30000 / int(columns.size())));
    // Builds one INSERT with a group of question marks per row, such as (?,?),(?,?) for two rows
    // of two columns. The text depends on the row count, so a shorter rest needs a statement of
    // its own.
    auto prepare = [&](int rows) {
        QStringList tuples;
        for (int r = 0; r < rows; ++r) {
            QStringList marks;
            for (int c = 0; c < columns.size(); ++c)
                marks << QStringLiteral("?");
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        QSqlQuery q(db.qdb());
        if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                           .arg(table, columns.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')))))
            throw kelvo::db::DbError(q.lastError().text());
        return q;
    };
    // Prepared once and used again across all transactions, which spares parsing the long
    // statement for every 200 rows.
    QSqlQuery full = prepare(perStatement);
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    while (done < count) {
        kelvo::db::Transaction t(db);
        // 120,000 rows with a batch of 50,000 commit at 50,000, 100,000 and 120,000.
        const int end = std::min(count, done + batch);
        while (done < end) {
            const int rows = std::min(perStatement, end - done);
            // Declared outside the choice below so that the reference q stays valid until the
            // statement has run. It is needed when a batch does not divide evenly: a batch of 250
            // ends with 50 rows.
            QSqlQuery partial;
            QSqlQuery &q = rows == perStatement ? full : (partial = prepare(rows));
            // Positions run on across the rows of a statement: row r, column c is r * columns + c.
            // The row function must therefore return exactly one value per column, in column
            // order, or every later value shifts.
            int pos = 0;
            for (int r = 0; r < rows; ++r)
                for (const QVariant &v : row(done + r))
                    q.bindValue(pos++, v);
            if (!q.exec())
                throw kelvo::db::DbError(q.lastError().text());
            done += rows;
        }
        t.commit();
    }
    // The time includes making up the rows and the commits, not only the database's inserts.
    const double s = timer.elapsed() / 1000.0;
    std::printf("%-24s %9d rows %8.1f s %10.0f rows/s\n", qPrintable(table), count, s, s > 0 ? count / s : 0.0);
    std::fflush(stdout);
}

// One statement that fills a table from others (no values of its own).
void fillFromSelect(Database &db, const QString &table, const QString &sql)
{
    // The clock runs until after the COUNT, so the seconds include it. The count covers the whole
    // table, which equals the rows inserted when the table was empty before.
    QElapsedTimer timer;
    timer.start();
    kelvo::db::Transaction t(db);
    db.exec(sql);
    t.commit();
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    const double s = timer.elapsed() / 1000.0;
    std::printf("%-24s %9d rows %8.1f s (from the ledger)\n", qPrintable(table), rows, s);
    std::fflush(stdout);
}

void timeQuery(Database &db, const char *label, int runs, const QString &sql,
               const std::function<QVariantList(int)> &params)
{
    // One prepared statement serves all runs, so the figures leave out parsing. runs must be at
    // least 1, as the averages divide by it and the median reads the list.
    QSqlQuery q(db.qdb());
    // Set before the statement runs, so the driver need not keep earlier rows for going back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw kelvo::db::DbError(q.lastError().text(), sql);
    QList<double> ms;
    qint64 rows = 0;
    for (int i = 0; i < runs; ++i) {
        // The values are made and bound before the clock starts.
        const QVariantList p = params(i);
        for (int k = 0; k < p.size(); ++k)
            q.bindValue(k, p.at(k));
        QElapsedTimer t;
        t.start();
        if (!q.exec())
            throw kelvo::db::DbError(q.lastError().text(), sql);
        // Fetching belongs to the measured time, since a database may produce rows only while they
        // are read.
        while (q.next())
            ++rows;
        ms << t.nsecsElapsed() / 1e6;
    }
    // The median and the 95th percentile are read by position from the sorted times: for 200 runs
    // at 100 and 190, for 1000 runs at 500 and 950.
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-32s %5d runs  avg %8.3f ms  median %8.3f ms  p95 %8.3f ms  (%.1f rows/run)\n", label, runs,
                sum / runs, ms.at(runs / 2), ms.at(std::min(runs - 1, runs * 95 / 100)), double(rows) / runs);
    std::fflush(stdout);
}

// The receipts and deliveries of the ledger as documents (audited), plus one
// unaudited document in fifty of each kind, dated over the same two years,
// whose lines are not in the ledger.
void fillDocuments(Database &db, const Firm &firm, int batch)
{
    const int docs = firm.documents();
    QList<int> receipts, deliveries;
    // Both lists stay in ascending document number and thus in date order: receipts 0, 1, 3, 4 and
    // deliveries 2, 5, 8.
    for (int d = 0; d < docs; ++d)
        (Firm::isReceipt(d) ? receipts : deliveries) << d;
    struct Kind {
        bool receipt;
        QList<int> audited;
    };
    for (const Kind &kind : {Kind{true, receipts}, Kind{false, deliveries}}) {
        const int audited = int(kind.audited.size());
        // Rounded down, so a kind with fewer than fifty ledger documents gets no unaudited ones.
        const int open = audited / 50;
        // Documents: the audited ones by their ledger number, the open ones
        // numbered after the last ledger document.
        auto docOf = [&](int k) { return k < audited ? kind.audited.at(k) : docs + 2 * (k - audited) + (kind.receipt ? 0 : 1); };
        // For audited documents this must give the same text as Firm::number, because the ledger
        // rows refer to it. The prefix comes from the kind here, as the number of an open document
        // does not tell receipt from delivery. Open receipts take docs, docs + 2 and so on, open
        // deliveries docs + 1, docs + 3.
        auto numberOf = [&](int k) {
            const int doc = docOf(k);
            return (kind.receipt ? QStringLiteral("CR") : QStringLiteral("XC")) +
                   QStringLiteral("%1").arg(doc, 9, 10, QLatin1Char('0'));
        };
        // Open documents are spread by their own index. Their numbers lie past the last ledger
        // document, so firm.date would put them after the two years.
        auto dateOf = [&](int k) {
            return k < audited ? firm.date(docOf(k)) : kStart.addDays(qint64(k - audited) * kDays / std::max(1, open));
        };
        // The last ledger document may be short: with 25 rows, document 2 has min(10, 25 - 20) = 5
        // lines.
        auto lineCount = [&](int k) {
            return k < audited ? std::min(kLinesPerDocument, firm.moves - docOf(k) * kLinesPerDocument) : kLinesPerDocument;
        };
        // The line i of document k: a ledger row, or for an open document a
        // line made up the same way.
        auto lineOf = [&](int k, int pos) {
            const int doc = docOf(k);
            const int i = doc * kLinesPerDocument + pos;
            if (k < audited)
                return firm.line(i);
            // firm.line would judge the kind by the number: with 100,000 ledger documents, open
            // delivery 100,003 leaves 1 when divided by 3 and would be taken for a receipt.
            return kind.receipt ? firm.receiptLine(i) : firm.deliveryLine(i);
        };
        // Lines in document order: (document, position).
        QList<QPair<int, int>> lines;
        // The list turns a row number of the detail fill into its document. A plain division by
        // ten would miss, because a short last ledger document shifts the open ones behind it. The
        // reserved size is an upper bound for the same reason.
        lines.reserve(audited * kLinesPerDocument + open * kLinesPerDocument);
        for (int k = 0; k < audited + open; ++k)
            for (int p = 0; p < lineCount(k); ++p)
                lines << qMakePair(k, p);

        const QString status = QStringLiteral("已审核"), openStatus = QStringLiteral("未审核");
        // Computes the totals from the same lineOf that lineRow uses, so the header agrees with
        // its lines without either being read back.
        auto masterRow = [&](int k) {
            double quantity = 0, amount = 0, tax = 0;
            for (int p = 0; p < lineCount(k); ++p) {
                const Firm::Line l = lineOf(k, p);
                quantity += l.quantity;
                // Each line is rounded before it is added, as lineRow stores it; rounding just the
                // sum could differ from the stored lines by cents.
                amount += money(l.quantity * l.unitPrice);
                tax += money(l.quantity * l.unitPrice * 0.13);
            }
            const int doc = docOf(k);
            const QString date = dateText(dateOf(k));
            const bool done = k < audited;
            // The values serve both master tables, so their order must match both column lists
            // below. Only audited documents get a check date; the others pass a text variant that
            // holds no value.
            return QVariantList{numberOf(k),
                                date,
                                done ? status : openStatus,
                                kind.receipt ? firm.supplier(doc) : firm.customer(doc),
                                Firm::person(doc),
                                QStringLiteral("000000"),
                                firm.warehouse(doc),
                                quantity,
                                money(amount),
                                money(tax),
                                dateText(dateOf(k).addDays(30)),
                                QStringLiteral("Admin"),
                                date,
                                date + QStringLiteral(" 10:00:00"),
                                done ? QStringLiteral("Admin") : QString(),
                                done ? QVariant(date) : QVariant(QMetaType::fromType<QString>())};
        };
        auto lineRow = [&](int r) {
            const auto [k, p] = lines.at(r);
            const Firm::Line l = lineOf(k, p);
            // The line number p + 1 appears twice, as Itm and as EstItm. Five pieces at 26.00 give
            // an amount of 130.00 and a tax of 16.90, with the 0.13 matching the rate of 13 stored
            // beside it.
            QVariantList row{numberOf(k), p + 1, l.item, QStringLiteral("个"), l.quantity, l.unitPrice, 100.0, 13.0,
                             money(l.quantity * l.unitPrice * 0.13), money(l.quantity * l.unitPrice), QString(), p + 1};
            // The sales lines have one column more, SalesCostPrice, which stands last in their
            // list. For five pieces at cost 20 it is 100.00.
            if (!kind.receipt)
                row << money(l.quantity * l.cost);
            return row;
        };
        if (kind.receipt) {
            fill(db, QStringLiteral("StockinMasterTable"),
                 {"StockinNo", "StockinDate", "StockinCheckStatus", "StockinCustomerNo", "StockinUserNo", "StockinDept",
                  "StockinWarehouseNo", "StockinTotalQuantity", "StockinTotalPrice", "StockinTotalTaxPrice",
                  "StockinEndDate", "StockinWorkUser", "StockinWorkDate", "CreateTime", "StockinCheckUser",
                  "StockinCheckDate"},
                 audited + open, batch, masterRow);
            fill(db, QStringLiteral("StockinDetailTable"),
                 {"StockinNo", "Itm", "ItemNo", "ItemUnit", "ItemQuantity", "ItemUnitPrice", "Discount", "Rate",
                  "TaxPrice", "ItemPrice", "SpeakforNo", "EstItm"},
                 int(lines.size()), batch, lineRow);
        } else {
            fill(db, QStringLiteral("SalesMasterTable"),
                 {"SalesNo", "SalesDate", "SalesStatus", "SalesCustomerNo", "SalesPerson", "SalesDept",
                  "SalesWarehouseNo", "SalesTotalQuantity", "SalesTotalPrice", "SalesTotalTaxPrice", "SalesEndDate",
                  "SalesWorkUser", "SalesWorkDate", "CreateTime", "SalesCheckUser", "SalesCheckDate"},
                 audited + open, batch, masterRow);
            fill(db, QStringLiteral("SalesDetailTable"),
                 {"SalesNo", "Itm", "ItemNo", "ItemUnit", "SalesQuantity", "ItemUnitPrice", "Discount", "Rate",
                  "TaxPrice", "SalesPrice", "SalesSpeakforNo", "EstItm", "SalesCostPrice"},
                 int(lines.size()), batch, lineRow);
        }
    }
}

// N open payables over the suppliers and N open receivables over the
// customers, dated over the two years; every fourth one partly settled.
void fillOpenItems(Database &db, const Firm &firm, int n, int batch)
{
    auto item = [&](int k, bool payable) {
        // Even steps over the two years by index, so the dates rise with k.
        const QDate d = kStart.addDays(qint64(k) * kDays / std::max(1, n));
        // Totals run from 100.00 to 10,099.90 in steps of ten cents. The two added numbers make
        // payable k and receivable k scramble differently, so their amounts are not simply copies.
        const double total = money(100.0 + (mix(quint32(k) + (payable ? 7u : 11u)) % 100000) / 10.0);
        // A total of 1000.00 has 333.33 settled, and the row below leaves 666.67 open, so the two
        // parts add up to the total again.
        const double ok = k % 4 == 0 ? money(total / 3) : 0.0;
        // The 8 before the eight digits keeps these numbers apart from the generated documents:
        // moves is an int, so document numbers stay far below 800,000,000. Item 5 becomes
        // CR800000005 or XC800000005.
        return QVariantList{payable ? firm.supplier(k) : firm.customer(k),
                            dateText(d),
                            payable ? QStringLiteral("采购商品应付款") : QStringLiteral("销售应收帐款"),
                            (payable ? QStringLiteral("CR") : QStringLiteral("XC")) +
                                QStringLiteral("8%1").arg(k, 8, 10, QLatin1Char('0')),
                            dateText(d.addDays(30)),
                            total,
                            0.0,
                            total,
                            ok,
                            money(total - ok)};
    };
    fill(db, QStringLiteral("CustomerPaymentTable"),
         {"CustomerNo", "CustomerPaymentDate", "CustomerPaymentSummary", "CustomerPaymentNo", "CustomerEndDate",
          "CustomerTotPrice", "CustomerFreePrice", "CustomerPaymentPrice", "CustomerPaymentOkPrice",
          "CustomerPaymentNoPrice"},
         n, batch, [&](int k) { return item(k, true); });
    fill(db, QStringLiteral("CustomerAcceptTable"),
         {"CustomerNo", "CustomerAcceptDate", "CustomerAcceptSummary", "CustomerAcceptNo", "CustomerEndDate",
          "CustomerTotalPrice", "CustomerFreePrice", "CustomerAcceptPrice", "CustomerAcceptOkPrice",
          "CustomerAcceptNoPrice"},
         n, batch, [&](int k) { return item(k, false); });
}

int benchMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        usage();
    Options o;
    // Takes the option and its value out of args, so the size checks on the connection arguments
    // hold wherever the options stand: --items 500 --sqlite file leaves two arguments.
    auto intOption = [&](const QString &name, int &target) {
        const int i = args.indexOf(name);
        if (i < 0)
            return;
        if (i + 1 >= args.size())
            usage();
        // Text that is no number becomes 0, which the range check below refuses for the counts
        // that must be at least 1.
        target = args.at(i + 1).toInt();
        args.remove(i, 2);
    };
    intOption(QStringLiteral("--items"), o.items);
    intOption(QStringLiteral("--partners"), o.partners);
    intOption(QStringLiteral("--warehouses"), o.warehouses);
    intOption(QStringLiteral("--moves"), o.moves);
    intOption(QStringLiteral("--batch"), o.batch);
    intOption(QStringLiteral("--open-items"), o.openItems);
    // Items, warehouses and partners are used as divisors. A batch of 0 would keep fill in its
    // outer loop forever, since end would equal done and no row would be written.
    if (o.items < 1 || o.warehouses < 1 || o.partners < 1 || o.moves < 0 || o.batch < 1 || o.openItems < 0)
        usage();

    try {
        std::unique_ptr<Database> db;
        if (args.at(0) == QLatin1String("--sqlite") && args.size() == 2) {
            db = Database::openSqlite(args.at(1));
        } else if (args.at(0) == QLatin1String("--pg") && (args.size() == 4 || args.size() == 5)) {
            // args.value gives an empty password when the fifth argument is absent, where at would
            // fail.
            kelvo::db::ConnectionSettings s{args.at(1), args.at(2), args.at(3), args.value(4)};
            try {
                db = Database::open(s);
            } catch (const kelvo::db::DbError &) {
                // Any failure to connect is first taken as a missing database. If the real cause
                // is the server or the login, connecting to the postgres database fails as well,
                // and that error is what gets reported.
                kelvo::db::ConnectionSettings m = s;
                m.database = QStringLiteral("postgres");
                auto maint = Database::open(m);
                static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
                // CREATE DATABASE takes no bound parameters, so the name is pasted into the
                // statement and must be a plain identifier first.
                if (!ident.match(s.database).hasMatch())
                    throw kelvo::db::DbError(QStringLiteral("database name must be a plain identifier"));
                maint->exec(QStringLiteral("CREATE DATABASE %1").arg(s.database));
                db = Database::open(s);
            }
        } else {
            usage();
        }

        // Filling a firm runs statements over every row: long work, not a
        // save that must answer within the bound.
        Database::LongWork longWork(*db);
        // Has to come before the first count below, which needs ItemTable to exist.
        if (kelvo::db::schema::currentVersion(*db) < kelvo::db::schema::latestVersion())
            kelvo::createDatabaseContents(*db, QDate::currentDate());

        // Set when rows were added, by the firm or by the open items, and decides whether the
        // statistics are renewed.
        bool filled = false;
        if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemTable")).toInt() == 0) {
            filled = true;
            std::printf("filling: %d items, %d partners, %d warehouses, %d movement rows\n", o.items, o.partners,
                        o.warehouses, o.moves);
            // The ledger and the documents are both computed from this one object, which is what
            // makes their numbers, items and quantities agree.
            const Firm firm{o.items, o.partners, o.warehouses, o.moves};
            fill(*db, QStringLiteral("WarehouseTable"), {"WarehouseNo", "WarehouseName", "WarehouseStorer"},
                 o.warehouses, o.batch, [](int i) {
                     return QVariantList{warehouseNo(i + 1), QStringLiteral("仓库%1").arg(i + 1), QStringLiteral("Admin")};
                 });
            fill(*db, QStringLiteral("UserTable"), {"UserTypeNo", "UserNo", "UserName", "UserRate", "EnabledFlag"},
                 kEmployees, o.batch, [](int i) {
                     return QVariantList{QStringLiteral("000000"), employeeNo(i + 1), QStringLiteral("业务员%1").arg(i + 1),
                                         double(i % 4 + 1), QStringLiteral("在职")};
                 });
            fill(*db, QStringLiteral("CustomerTable"),
                 {"CustomerTypeNo", "CustomerNo", "CustomerName", "CustomerQuick", "CustomerType", "CustomerGrade",
                  "CustomerDiscount", "CustomerTax", "EnabledFlag"},
                 o.partners, o.batch, [](int i) {
                     // Index 0, 3, 6 are partners 1, 4, 7, the numbers Firm::supplier hands out.
                     const bool supplier = i % 3 == 0;
                     return QVariantList{QStringLiteral("000000"), partnerNo(i + 1),
                                         QStringLiteral("往来单位%1").arg(i + 1), QStringLiteral("WLDW%1").arg(i + 1),
                                         supplier ? QStringLiteral("厂商") : QStringLiteral("客户"),
                                         supplier ? QStringLiteral("一般厂商") : QStringLiteral("一般客户"), 100.0,
                                         13.0, QStringLiteral("正常")};
                 });
            // Reference cost (ItemUnitPrice) on every item, a minimum stock
            // on every tenth and a maximum on every tenth other.
            fill(*db, QStringLiteral("ItemTable"),
                 {"ItemTypeNo", "ItemNo", "ItemName", "ItemQuick", "ItemSpec", "ItemUnit", "ItemUnitRelation",
                  "ItemInPrice", "ItemUnitPrice", "ItemOutPrice", "ItemMinStock", "ItemMaxStock", "ItemBarCode",
                  "EnabledFlag", "ItemService", "ItemInOut"},
                 o.items, o.batch, [](int i) {
                     // Barcodes are 69 and eleven digits, thirteen characters in all: item 1 has
                     // 6900000000001.
                     return QVariantList{QStringLiteral("000000"), itemNo(i + 1), QStringLiteral("商品%1").arg(i + 1),
                                         QStringLiteral("SP%1").arg(i + 1), QStringLiteral("规格%1").arg(i % 50),
                                         QStringLiteral("个"), 1.0, 10.0 + i % 90, 10.0 + i % 90, 15.0 + i % 90,
                                         i % 10 == 0 ? 30.0 : 0.0, i % 10 == 5 ? 5.0 : 0.0,
                                         QStringLiteral("69%1").arg(i + 1, 11, 10, QLatin1Char('0')),
                                         QStringLiteral("正常"), QStringLiteral("否"), QStringLiteral("否")};
                 });
            fill(*db, QStringLiteral("ItemMoveTable"),
                 {"ItemMoveDate", "RelationNo", "Itm", "WarehouseNo", "ItemNo", "MoveType", "MoveCase", "MoveNote",
                  "ItemMoveInQuantity", "ItemMoveInUnitPrice", "ItemMoveInPrice", "ItemMoveOutQuantity",
                  "ItemMoveOutUnitPrice", "ItemMoveOutPrice", "ItemMoveStocksQuantity", "ItemMoveStocksUnitPrice",
                  "ItemMoveStocksPrice", "ItemMoveInTaxPrice", "ItemMoveWorkDate"},
                 o.moves, o.batch, [&firm](int i) {
                     // Ten lines a document, documents in date order.
                     const int doc = i / kLinesPerDocument;
                     const bool in = Firm::isReceipt(doc);
                     const Firm::Line l = firm.line(i);
                     // The balance after the row, as far as this document
                     // and the receipt it sells from go.
                     const double stock = in ? l.quantity : firm.receiptLine(i - kLinesPerDocument).quantity - l.quantity;
                     const QString date = dateText(firm.date(doc));
                     // One side of each row is zero, so in less out gives the change in stock. Row
                     // 20 goes out with 5 at cost 20, a value of 100, and leaves 11 - 5 = 6 worth
                     // 120.
                     return QVariantList{date,
                                         Firm::number(doc),
                                         i % kLinesPerDocument + 1,
                                         firm.warehouse(doc),
                                         l.item,
                                         in ? QStringLiteral("入库") : QStringLiteral("出库"),
                                         in ? QStringLiteral("采购入库") : QStringLiteral("销售出库"),
                                         in ? QStringLiteral("采购入库单") : QStringLiteral("销售出库单"),
                                         in ? l.quantity : 0.0,
                                         in ? l.cost : 0.0,
                                         in ? l.quantity * l.cost : 0.0,
                                         in ? 0.0 : l.quantity,
                                         in ? 0.0 : l.cost,
                                         in ? 0.0 : l.quantity * l.cost,
                                         stock,
                                         l.cost,
                                         stock * l.cost,
                                         in ? money(l.quantity * l.cost * 0.13) : 0.0,
                                         date + QStringLiteral(" 10:00:00")};
                 });
            fillDocuments(*db, firm, o.batch);
            // Summed from the ledger, so it must follow the ledger fill. The unaudited documents
            // have no rows there and do not count as stock.
            fillFromSelect(*db, QStringLiteral("StocksTable"),
                           QStringLiteral("INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) "
                                          "SELECT WarehouseNo, ItemNo, SUM(ItemMoveInQuantity - ItemMoveOutQuantity) "
                                          "FROM ItemMoveTable GROUP BY WarehouseNo, ItemNo"));
            // The average is weighted by quantity: 10 at 20 and 30 at 40 give 1400 / 40 = 35. The
            // WHERE keeps to receipts, and with it the divisor stays above zero.
            fillFromSelect(*db, QStringLiteral("StockinUnitPriceTable"),
                           QStringLiteral("INSERT INTO StockinUnitPriceTable (ItemNo, WarehouseNo, AreaUnitPrice, "
                                          "NearInUnitPrice, MonthAreaUnitPrice) "
                                          "SELECT ItemNo, WarehouseNo, SUM(ItemMoveInPrice) / SUM(ItemMoveInQuantity), "
                                          "MAX(ItemMoveInUnitPrice), SUM(ItemMoveInPrice) / SUM(ItemMoveInQuantity) "
                                          "FROM ItemMoveTable WHERE ItemMoveInQuantity > 0 GROUP BY ItemNo, WarehouseNo"));
        }
        // Checked apart from the fill above, so open items can be added to a database filled
        // earlier. Both tables must be empty, or neither is touched.
        if (o.openItems > 0 && db->scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerPaymentTable")).toInt() == 0 &&
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerAcceptTable")).toInt() == 0) {
            // Over the partners the database holds.
            const int partners = db->scalar(QStringLiteral("SELECT COUNT(*) FROM CustomerTable")).toInt();
            // fillOpenItems uses just the partner count of this object. It comes from the database
            // because --partners may differ from the value the firm was filled with.
            const Firm firm{o.items, std::max(1, partners), o.warehouses, o.moves};
            std::printf("open items: %d payables, %d receivables\n", o.openItems, o.openItems);
            fillOpenItems(*db, firm, o.openItems, o.batch);
            filled = true;
        }
        // Gives the query planner statistics on the new rows before the timing starts; without
        // them it could choose its plans as if the tables were still empty.
        if (filled)
            db->exec(QStringLiteral("ANALYZE"));

        // Counted afresh, since a database filled earlier may hold another number of items than
        // --items says.
        const int items = db->scalar(QStringLiteral("SELECT COUNT(*) FROM ItemTable")).toInt();
        // Picks an item between 1 and the count, relying on the unbroken numbering of the fill.
        // The global generator has no fixed seed, so each start of the program asks for other
        // items and the times vary somewhat.
        auto randomItem = [items](int) {
            return QVariantList{itemNo(QRandomGenerator::global()->bounded(std::max(1, items)) + 1)};
        };
        std::printf("\nqueries (%d items):\n", items);
        timeQuery(*db, "item by number", 1000, QStringLiteral("SELECT * FROM ItemTable WHERE ItemNo = ?"),
                  randomItem);
        timeQuery(*db, "stock of an item per warehouse", 200,
                  QStringLiteral("SELECT WarehouseNo, SUM(ItemMoveInQuantity - ItemMoveOutQuantity) FROM ItemMoveTable "
                                 "WHERE ItemNo = ? GROUP BY WarehouseNo"),
                  randomItem);
        timeQuery(*db, "ledger of an item over a month", 200,
                  QStringLiteral("SELECT * FROM ItemMoveTable WHERE ItemNo = ? AND ItemMoveDate BETWEEN ? AND ? "
                                 "ORDER BY ItemMoveDate, RelationNo, Itm"),
                  [&](int i) {
                      // Walks through the 24 months in turn: run 13 asks for 2026-02-01 to
                      // 2026-02-28, as going one month on and one day back finds the last day of
                      // any month.
                      const QDate from = kStart.addMonths(i % 24);
                      return QVariantList{randomItem(i).at(0), dateText(from), dateText(from.addMonths(1).addDays(-1))};
                  });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_filldb: %s\n", e.what());
        return 1;
    }
    return 0;
}

}}  // namespace KELVO_BENCH_SCOPE

KELVO_BENCH_MAIN(bench_filldb)
