#include "core/ledgerrebuild.h"
#include "core/rightcheck.h"
#include "core/docwords.h"

#include "core/goodsaudit.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"

#include <QHash>
#include <QSqlQuery>
#include <stdexcept>

namespace kelvo {

namespace {


// The audit of each kind the registry names for a rebuild, whose posted
// lines the rebuild writes again.
const GoodsAuditKind &rebuildKind(const DocumentDescription &d)
{
    const GoodsAuditKind *audit = d.goodsAudit ? &d.goodsAudit() : nullptr;
    // A kind the registry says posts stock, without its lines: a rebuild
    // would silently leave its documents out.
    if (!audit || !audit->postedLines)
        throw std::logic_error("no ledger lines for document kind " + d.formName.toStdString());
    return *audit;
}

QList<const GoodsAuditKind *> kinds()
{
    QList<const GoodsAuditKind *> out;
    for (const DocumentDescription *d : rebuildDescriptions())
        out.append(&rebuildKind(*d));
    return out;
}

}  // namespace

int rebuildItemMoves(db::Database &db, const posting::PostingOptions &options)
{
    // The right of the rebuild's screen.
    if (!inCheckedWrite(db))
        return writeOwnCheckedResult(db, db.actingUser(), QStringLiteral("frmCreateItemMove"), Command::Open,
                                     [&] { return rebuildItemMoves(db, options); });
    // The whole ledger of a large firm takes its time: its statements wait longer.
    db::Database::LongWork longWork(db);
    int rows = 0;
    posting::runDocumentTransaction(db, [&] {
        db.lockTableExclusive(QStringLiteral("ItemMoveTable"));
        db.lockTableExclusive(QStringLiteral("StocksTable"));
        // Each document's rows keep the number of the posting that wrote
        // them, and with it their place among the rows of their date and
        // entry second (0 for rows written before postings were numbered).
        QHash<QString, qint64> postNos;
        {
            QSqlQuery q = db.exec(QStringLiteral("SELECT RelationNo, MAX(ItemMovePostNo) FROM ItemMoveTable "
                                                 "GROUP BY RelationNo"));
            while (q.next())
                if (const qint64 n = q.value(1).toLongLong())
                    postNos.insert(q.value(0).toString().trimmed().toLower(), n);
        }
        db.exec(QStringLiteral("DELETE FROM ItemMoveTable"));
        // The cost rows' moving averages were walked over the ledger that
        // goes: their states are not known for the new one (the next
        // posting on a pair walks its ledger again).
        db.exec(QStringLiteral("UPDATE StockinUnitPriceTable SET AreaStocksQuantity = NULL, AreaStocksPrice = NULL, AreaStocksOwed = NULL"));
        posting::StockPosting ledger(db, options);
        for (const GoodsAuditKind *k : kinds()) {
            const DocumentDescription &d = *k->doc;
            QStringList numbers;
            {
                QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :s ORDER BY %4, %1")
                                          .arg(d.keyColumn, d.masterTable, d.statusColumn, d.dateColumn),
                                      {{QStringLiteral("s"), kAudited}});
                while (q.next())
                    numbers << q.value(0).toString();
            }
            GoodsAudit audit(db, *k);
            // A few hundred documents a batch keep the memory small.
            QList<posting::DocumentLines> batch;
            for (const QString &no : numbers) {
                batch.append(k->postedLines(db, audit, audit.read(no)));
                batch.last().doc.postNo = postNos.value(batch.last().doc.number.trimmed().toLower());
                if (batch.size() == 200) {
                    ledger.writeLedger(batch);
                    batch.clear();
                }
            }
            ledger.writeLedger(batch);
        }
        const QVariant first = db.scalar(QStringLiteral("SELECT MIN(ItemMoveDate) FROM ItemMoveTable"));
        rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ItemMoveTable")).toInt();
        if (first.isValid() && !first.isNull()) {
            // Everything is stale from the first day on.
            db.exec(QStringLiteral("DELETE FROM ComputeTable"));
            db.exec(QStringLiteral("INSERT INTO ComputeTable (ComputeDate) VALUES (:d)"),
                    {{QStringLiteral("d"), first.toString().left(10) + QStringLiteral(" 00:00:00")}});
            db::proc::RunCostProcedure(db, options.costType);
        }
    });
    return rows;
}

}  // namespace kelvo
