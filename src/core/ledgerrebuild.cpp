#include "core/ledgerrebuild.h"
#include "core/docwords.h"

#include "core/assemblydoc.h"
#include "core/costadjust.h"
#include "core/goodsaudit.h"
#include "core/purchaseaudit.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/stockdocs.h"
#include "core/stockposting.h"
#include "db/costing.h"
#include "db/database.h"

#include <QHash>
#include <QSqlQuery>
#include <functional>
#include <stdexcept>

namespace kelvo {

namespace {


using LinesOf = std::function<posting::DocumentLines(db::Database &, GoodsAudit &, const ClaimedDocument &)>;

struct Kind {
    const GoodsAuditKind *audit;
    LinesOf lines;
};

// The lines with the partner named in the note, as the audits of the
// documents with a partner post them.
LinesOf partnerLines(const QString &note)
{
    return [note](db::Database &, GoodsAudit &audit, const ClaimedDocument &c) {
        return posting::DocumentLines{c.doc, audit.storedLines(c.doc.number, c.warehouseNo, note.arg(c.partnerName))};
    };
}

LinesOf stockDocLines(StockDocKind kind)
{
    return [kind](db::Database &db, GoodsAudit &, const ClaimedDocument &c) {
        return posting::DocumentLines{c.doc, stockDocStockLines(db, kind, c)};
    };
}

// An assembly document; one a delivery generated was posted with the
// delivery: on its date and entry time, the product an hour before.
posting::DocumentLines assemblyLines(db::Database &db, GoodsAudit &, const ClaimedDocument &c)
{
    posting::DocumentLines dl{c.doc, assemblyStockLines(db, c.doc.number,
                                                        c.master.value(QStringLiteral("InWarehouseNo")).toString(),
                                                        c.master.value(QStringLiteral("OutWarehouseNo")).toString())};
    const QString delivery = c.master.value(QStringLiteral("InOutStocksOtherNo")).toString();
    if (isGeneratedAssembly(delivery)) {
        const QVariant date = db.scalar(QStringLiteral("SELECT SalesDate FROM SalesMasterTable WHERE SalesNo = :n"),
                                        {{QStringLiteral("n"), delivery}});
        if (date.isValid() && !date.isNull())
            dl.doc.date = storedDate(date);
        for (posting::StockLine &l : dl.lines)
            if (l.kind == posting::MoveKind::AssemblyIn)
                l.workTime = dl.doc.createTime.addSecs(-3600);
    }
    return dl;
}

posting::DocumentLines costLines(db::Database &, GoodsAudit &audit, const ClaimedDocument &c)
{
    return posting::DocumentLines{c.doc, audit.storedLines(c.doc.number, c.warehouseNo, QStringLiteral("成本调整"))};
}

// How the audited documents of each kind the registry names for a rebuild
// become ledger lines, as their audits post them.
Kind rebuildKind(const DocumentDescription &d)
{
    const QString &f = d.formName;
    if (f == QLatin1String("FrmStockin"))
        return {&stockinAuditKind(), partnerLines(QStringLiteral("从厂商【%1】处购入商品"))};
    if (f == QLatin1String("FrmBackOut"))
        return {&backoutAuditKind(), partnerLines(QStringLiteral("退回厂商【%1】商品"))};
    if (f == QLatin1String("FrmSales"))
        return {&salesAuditKind(), partnerLines(QStringLiteral("出售商品给【%1】"))};
    if (f == QLatin1String("FrmSalesBackout"))
        return {&salesBackoutAuditKind(), partnerLines(QStringLiteral("客户【%1】退货"))};
    for (const StockDocKind k : {StockDocKind::In, StockDocKind::Out, StockDocKind::Count, StockDocKind::Move})
        if (stockDocAuditKind(k).doc == &d)
            return {&stockDocAuditKind(k), stockDocLines(k)};
    if (f == QLatin1String("FrmInOutStocks"))
        return {&assemblyAuditKind(), assemblyLines};
    if (f == QLatin1String("FrmCost"))
        return {&costAdjustmentAuditKind(), costLines};
    // A kind the registry says posts stock, without its lines here: a
    // rebuild would silently leave its documents out.
    throw std::logic_error("no ledger lines for document kind " + f.toStdString());
}

QList<Kind> kinds()
{
    QList<Kind> out;
    for (const DocumentDescription *d : rebuildDescriptions())
        out.append(rebuildKind(*d));
    return out;
}

}  // namespace

int rebuildItemMoves(db::Database &db, const posting::PostingOptions &options)
{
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
        posting::StockPosting ledger(db, options);
        for (const Kind &k : kinds()) {
            const DocumentDescription &d = *k.audit->doc;
            QStringList numbers;
            {
                QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :s ORDER BY %4, %1")
                                          .arg(d.keyColumn, d.masterTable, d.statusColumn, d.dateColumn),
                                      {{QStringLiteral("s"), kAudited}});
                while (q.next())
                    numbers << q.value(0).toString();
            }
            GoodsAudit audit(db, *k.audit);
            // A few hundred documents a batch keep the memory small.
            QList<posting::DocumentLines> batch;
            for (const QString &no : numbers) {
                batch.append(k.lines(db, audit, audit.read(no)));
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
