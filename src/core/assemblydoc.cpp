/*
 * Saves, deletes, audits and un-audits assembly documents, which bring products into a warehouse
 * and take parts out of one. A save stores the master row and both line tables in the initial
 * state and moves no stock. The audit later reads the stored lines back, turns them into stock
 * lines and hands them to StockPosting; cancelling builds the same lines again to undo them.
 * Existing documents are claimed before anything of theirs is changed, and the work runs in a
 * document transaction inside a checked write. Products and parts share one code path, steered by
 * AssemblySide.
 */
#include "core/assemblydoc.h"
#include "core/docstates.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/masterrows.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"
#include "db/database.h"
#include "db/prepared.h"

#include <QSqlQuery>

namespace kelvo {

namespace {

const QString kMaster = QStringLiteral("InOutStocksMasterTable");
const QString kKey = QStringLiteral("InOutStocksNo");
const QString kStatus = QStringLiteral("InOutStocksStatus");
// The states come from the document description behind assemblyAuditKind(), so no status word is
// spelled out here. That description must exist, as the pointer is dereferenced at each call.
const DocumentStates &assemblyStates() { return documentStates(*assemblyAuditKind().doc); }

// The two line tables: products (in) and parts (out).
struct AssemblySide {
    // Holds the names that differ between the two tables; InOutStocksNo, Itm, ItemNo, ItemUnit and
    // ItemUnitPrice are spelled alike in both. The names are pasted into SQL text, so they must
    // stay constants of the program.
    const char *table, *quantity, *amount, *note;
};
// The column InOutStocksInPrice takes the line's amount, not its price for one unit, which goes to
// ItemUnitPrice; the parts table follows the same pattern.
const AssemblySide kProducts{"InOutStocksInTable", "InOutStocksInQuantity", "InOutStocksInPrice", "InOutStocksInNote"};
const AssemblySide kParts{"InOutStocksOutTable", "InOutStocksOutQuantity", "InOutStocksOutPrice", "InOutStocksOutNote"};


// Writes one side's lines with a single prepared statement that is bound anew for every line. It
// removes nothing, so an edited document must have gone through deleteLines first.
void insertLines(db::Database &db, const AssemblySide &side, const QString &number, const QList<StockDocLine> &lines,
                 const StockDocOptions &o)
{
    db::Prepared insert(db, QStringLiteral("INSERT INTO %1 (InOutStocksNo, Itm, ItemNo, ItemUnit, ItemUnitPrice, %2, "
                                           "%3, %4) VALUES (:n, :i, :it, :u, :p, :q, :a, :nt)")
                                .arg(QLatin1String(side.table), QLatin1String(side.quantity),
                                     QLatin1String(side.amount), QLatin1String(side.note)));
    // A loop of its own, so that a line that is refused stops the save before the first row of
    // this side is written.
    for (const StockDocLine &l : lines) {
        refuseUnrecordableStockLine(l.itm, l.quantity, l.unitPrice, o.priceDecimals);
        refuseNegativeQuantity(l.itm, l.quantity, 10);
    }
    for (const StockDocLine &l : lines)
        insert.bind("n", number)
            .bind("i", l.itm)
            .bind("it", l.itemNo.trimmed())
            .bind("u", SqlText(l.unit))
            .bind("p", l.unitPrice)
            .bind("q", l.quantity)
            .bind("a", stockLineAmount(l, o).toDouble())
            .bind("nt", SqlText(l.note))
            .exec();
}

// Clears both sides by document number. An edit relies on this to replace the lines as a whole
// instead of matching old rows to new ones.
void deleteLines(db::Database &db, const QString &number)
{
    for (const AssemblySide *side : {&kProducts, &kParts})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE InOutStocksNo = :n").arg(QLatin1String(side->table)),
                {{QStringLiteral("n"), number}});
}

}  // namespace

// The sides are totalled apart and not compared: products adding up to quantity 1 and amount 50
// with parts adding up to 3 and 40 give {1, 50, 3, 40}.
AssemblyTotals assemblyTotals(const QList<StockDocLine> &products, const QList<StockDocLine> &parts,
                              const StockDocOptions &options)
{
    const StockDocTotals in = stockDocTotals(products, options);
    const StockDocTotals out = stockDocTotals(parts, options);
    return {in.quantity, in.amount, out.quantity, out.amount};
}

namespace {

// An assembly document as its audit posts it; one a delivery generated was
// posted with the delivery: on its date and entry time, the product an hour
// before.
posting::DocumentLines assemblyPostedLines(db::Database &db, GoodsAudit &, const ClaimedDocument &c)
{
    // The line tables carry no warehouse, so both warehouses are taken from the claimed master
    // row.
    posting::DocumentLines dl{c.doc, assemblyStockLines(db, c.doc.number,
                                                        c.master.value(QStringLiteral("InWarehouseNo")).toString(),
                                                        c.master.value(QStringLiteral("OutWarehouseNo")).toString())};
    const QString delivery = c.master.value(QStringLiteral("InOutStocksOtherNo")).toString();
    if (isGeneratedAssembly(delivery)) {
        const QVariant date = db.scalar(QStringLiteral("SELECT SalesDate FROM SalesMasterTable WHERE SalesNo = :n"),
                                        {{QStringLiteral("n"), delivery}});
        // When the delivery is not found or has no date, the document keeps its own date.
        if (date.isValid() && !date.isNull())
            dl.doc.date = storedDate(date);
        // With an entry time of 14:30:00 the products get 13:30:00, which puts them ahead of the
        // delivery that uses them; the part lines are left as they were read.
        for (posting::StockLine &l : dl.lines)
            if (l.kind == posting::MoveKind::AssemblyIn)
                l.workTime = dl.doc.createTime.addSecs(-3600);
    }
    return dl;
}

}  // namespace

const GoodsAuditKind &assemblyAuditKind()
{
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmInOutStocks"));
        // The column names below are read through this pointer, so the form name must be one the
        // registry knows.
        Q_ASSERT(k.doc);
        k.moveKind = posting::MoveKind::AssemblyIn;
        k.postedLines = assemblyPostedLines;
        k.warehouseColumn = k.doc->warehouseColumn;
        k.checkUserColumn = k.doc->checkUserColumn;
        k.checkDateColumn = k.doc->checkDateColumn;
        return k;
    }();
    return kind;
}

// A case-sensitive test of the first two characters: "XC0001" counts as generated, while "xc0001"
// and an empty text do not.
bool isGeneratedAssembly(const QString &otherNo) { return otherNo.startsWith(QLatin1String("XC")); }

QString saveAssembly(db::Database &db, const AssemblyHeader &header, const QList<StockDocLine> &typedProducts,
                     const QList<StockDocLine> &typedParts, const QString &seen, const StockDocOptions &given)
{
    // A blank number means a new document and asks for the right to add, any other number for the
    // right to edit. The lambda's result, the final number, is what the caller gets back.
    return writeOwnCheckedResult(db, given.userNo, QStringLiteral("FrmInOutStocks"), header.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const bool isNew = header.number.trimmed().isEmpty();
        QString number = header.number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            const StockDocOptions options = given.asStored(db);
            // Quantities are brought to the kept decimals before anything else uses them, so the
            // stored lines and the totals in the master row start from the same figures.
            const QList<StockDocLine> products = withKeptQuantities(typedProducts, options.quantityDecimals);
            const QList<StockDocLine> parts = withKeptQuantities(typedParts, options.quantityDecimals);
            {
                // Warehouses, employee and items are collected first and required together, before
                // a number is drawn or a row is touched.
                masters::MasterRefs refs;
                refs.add(masters::Master::Warehouse, header.inWarehouseNo)
                    .add(masters::Master::Warehouse, header.outWarehouseNo)
                    .add(masters::Master::Employee, header.person);
                for (const StockDocLine &l : products + parts)
                    refs.add(masters::Master::Item, l.itemNo);
                refs.require(db);
            }
            QString time;
            if (isNew) {
                // Cuts the time out of "yyyy-MM-dd HH:mm:ss": "2024-05-06 14:30:15" gives
                // "14:30:15".
                time = db.serverDateTime().mid(11, 8);
                // The number last, right before the rows that carry it.
                number = NextDocumentNumber(db, QStringLiteral("CZ"), QStringLiteral("商品拆组单"), header.date);
                if (number.isEmpty())
                    throw posting::PostingRefused(QStringLiteral("无法获得有效的拆组单号，请您稍候再试！"));
            } else {
                // Must come before deleteLines: if the row has changed since the caller read it
                // (seen), or is not in the state a change starts from, the conflict is thrown
                // while the old lines are still untouched.
                if (!claimRowVersion(db, kMaster, kKey, number, seen, kStatus, assemblyStates().claimedBy(StateCommand::Change)))
                    throw RowVersionConflict(kChanged);
                const QString created = db.scalar(QStringLiteral("SELECT CreateTime FROM InOutStocksMasterTable "
                                                                 "WHERE InOutStocksNo = :n"),
                                                  {{QStringLiteral("n"), number}})
                                            .toString();
                // An edit keeps the time of first entry. A stored text shorter than 19 characters,
                // such as the bare date "2024-05-06", has no full time to cut out and gives
                // midnight.
                time = created.size() >= 19 ? created.mid(11, 8) : QStringLiteral("00:00:00");
                deleteLines(db, number);
            }
            insertLines(db, kProducts, number, products, options);
            insertLines(db, kParts, number, parts, options);
            const AssemblyTotals t = assemblyTotals(products, parts, options);
            // CreateTime joins the document's date, not the server's, to the time found above: a
            // document dated 2024-05-03 and entered at 14:30:15 gets "2024-05-03 14:30:15".
            // Changing the date later moves the day and keeps the time.
            ColumnValues v{{QStringLiteral("InOutStocksDate"), SqlDate(header.date)},
                           {kStatus, assemblyStates().initial()},
                           {QStringLiteral("InWarehouseNo"), SqlText(header.inWarehouseNo.trimmed())},
                           {QStringLiteral("OutWarehouseNo"), SqlText(header.outWarehouseNo.trimmed())},
                           {QStringLiteral("InOutStocksPerson"), SqlText(header.person.trimmed())},
                           {QStringLiteral("InOutStocksDept"), SqlText(header.dept.trimmed())},
                           {QStringLiteral("InOutStocksOtherNo"), SqlText(header.otherNo)},
                           {QStringLiteral("InTotalQuantity"), t.inQuantity},
                           {QStringLiteral("InTotalPrice"), t.inAmount.toDouble()},
                           {QStringLiteral("OutTotalQuantity"), t.outQuantity},
                           {QStringLiteral("OutTotalPrice"), t.outAmount.toDouble()},
                           {QStringLiteral("InOutStocksMasterNote"), SqlText(header.note)},
                           {QStringLiteral("InOutStocksWorkDate"), SqlDate(options.today)},
                           {QStringLiteral("InOutStocksWorkPerson"), SqlText(options.userNo)},
                           {QStringLiteral("CreateTime"), SqlDate(header.date) + QLatin1Char(' ') + time}};
            // The key goes in on insert only; an update uses it to find the row and leaves it
            // unchanged.
            if (isNew) {
                v.prepend({kKey, number});
                insertRow(db, kMaster, v);
            } else {
                updateRow(db, kMaster, v, kKey, number);
            }
        });
        return number;
    });
}

void deleteAssembly(db::Database &db, const QString &number, const QString &seen)
{
    // Called outside a checked write, the function wraps itself in one and runs again inside it;
    // the second entry then passes this test. A caller that already holds a checked write goes
    // straight on, under the right checked there.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmInOutStocks"), Command::Delete,
                               [&] { deleteAssembly(db, number, seen); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimRowVersion(db, kMaster, kKey, no, seen, kStatus, assemblyStates().claimedBy(StateCommand::Delete)))
            throw RowVersionConflict(kChanged);
        deleteLines(db, no);
        db.exec(QStringLiteral("DELETE FROM InOutStocksMasterTable WHERE InOutStocksNo = :n"),
                {{QStringLiteral("n"), no}});
    });
}

QList<posting::StockLine> assemblyStockLines(db::Database &db, const QString &number, const QString &inWarehouseNo,
                                             const QString &outWarehouseNo, int rankBase)
{
    QList<posting::StockLine> lines;
    for (const AssemblySide *side : {&kProducts, &kParts}) {
        // The side is told by address, so the loop has to run over the two constants themselves
        // and not over copies.
        const bool in = side == &kProducts;
        QSqlQuery q = db.exec(QStringLiteral("SELECT Itm, ItemNo, ItemUnit, %1, ItemUnitPrice, %2 FROM %3 "
                                             "WHERE InOutStocksNo = :n ORDER BY Itm")
                                  .arg(QLatin1String(side->quantity), QLatin1String(side->amount),
                                       QLatin1String(side->table)),
                              {{QStringLiteral("n"), number}});
        while (q.next()) {
            posting::StockLine s;
            s.kind = in ? posting::MoveKind::AssemblyIn : posting::MoveKind::AssemblyOut;
            s.itm = q.value(0).toInt();
            s.warehouseNo = in ? inWarehouseNo : outWarehouseNo;
            s.itemNo = q.value(1).toString();
            s.unit = q.value(2).toString();
            s.quantity = q.value(3).toDouble();
            s.unitPrice = q.value(4).toDouble();
            s.amount = Money::of(q.value(5).toDouble());
            s.note = in ? QStringLiteral("拆组商品入库") : QStringLiteral("拆组商品出库");
            // Products rank just before parts: with a rankBase of 4 they get 4 and the parts 5. A
            // caller joining several documents' lines can space them by this base.
            s.checkRank = rankBase + (in ? 0 : 1);
            lines.append(s);
        }
    }
    return lines;
}

namespace {

// Audit and cancel both build their lines here, so what is undone matches what was posted as long
// as the stored rows are the same. Unlike assemblyPostedLines, it makes no adjustment for a
// delivery.
QList<posting::StockLine> postedLines(db::Database &db, const ClaimedDocument &c)
{
    return assemblyStockLines(db, c.doc.number, c.master.value(QStringLiteral("InWarehouseNo")).toString(),
                              c.master.value(QStringLiteral("OutWarehouseNo")).toString());
}

}  // namespace

void auditAssembly(db::Database &db, const QString &number, const QString &seen, const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, QStringLiteral("FrmInOutStocks"), Command::Audit,
                               [&] { auditAssembly(db, number, seen, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        GoodsAudit audit(db, assemblyAuditKind());
        // The claim comes before the lines are read, and its result carries the master row that
        // names the warehouses.
        const ClaimedDocument c = audit.claimForAudit(no, seen);
        posting::StockPosting(db, options.posting).audit(c.doc, postedLines(db, c));
        // The status written is the one a cancel claims from, so an audited document is exactly
        // what cancelAuditAssembly looks for.
        audit.setStatus(no, assemblyStates().claimedBy(StateCommand::CancelAudit), options.userNo, options.today);
    });
}

// Takes no seen version, unlike the audit: the claim goes by number alone.
void cancelAuditAssembly(db::Database &db, const QString &number, const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, QStringLiteral("FrmInOutStocks"), Command::CancelAudit,
                               [&] { cancelAuditAssembly(db, number, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        GoodsAudit audit(db, assemblyAuditKind());
        const ClaimedDocument c = audit.claimForCancel(no);
        // Can be tested only after the claim, whose master row holds the other number; it still
        // comes before any stock is moved back.
        if (isGeneratedAssembly(c.master.value(QStringLiteral("InOutStocksOtherNo")).toString()))
            throw posting::PostingRefused(QStringLiteral("当前单据是由销售出库单自动产生，无法进行反审核!"));
        posting::StockPosting(db, options.posting).cancelAudit(c.doc, postedLines(db, c));
        audit.setStatus(no, assemblyStates().initial(), options.userNo, options.today);
    });
}

}  // namespace kelvo
