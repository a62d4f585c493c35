/*
 * Saves, deletes, audits and cancel-audits cost adjustment documents, each under the matching
 * command of FrmCost and inside one document transaction. costAdjustmentAuditKind describes the
 * document to the shared goods audit, which claims it and reads its stored lines, while
 * StockPosting is handed those lines to post or take back. Lines go through costLinesKept before
 * they are totalled or stored, so the master total and the detail rows rest on the same amounts.
 * The status drives what may follow: save and audit leave the document in the state that the next
 * command claims it from.
 */
#include "core/costadjust.h"
#include "core/docstates.h"
#include "core/docwords.h"
#include "core/rightcheck.h"

#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "core/masterrows.h"
#include "core/numbering.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/rowwrite.h"
#include "db/database.h"
#include "db/prepared.h"

namespace kelvo {

namespace {

// Taken from the document description of the audit kind, so that saving, deleting and auditing
// work with one set of statuses.
const DocumentStates &costStates() { return documentStates(*costAdjustmentAuditKind().doc); }

}  // namespace

// The lambda fills the kind on the first call and later calls return the same object, so callers
// may hold the reference. Initialization of a local static is thread-safe in C++.
const GoodsAuditKind &costAdjustmentAuditKind()
{
    static const GoodsAuditKind kind = [] {
        GoodsAuditKind k;
        k.doc = documentDescription(QStringLiteral("FrmCost"));
        k.moveKind = posting::MoveKind::CostAdjustment;
        // The lines to post are read back from storage by number and warehouse, so the audit posts
        // what was saved and not what a screen still holds.
        k.postedLines = [](db::Database &, GoodsAudit &audit, const ClaimedDocument &c) {
            return posting::DocumentLines{c.doc, audit.storedLines(c.doc.number, c.warehouseNo, QStringLiteral("成本调整"))};
        };
        k.warehouseColumn = k.doc->warehouseColumn;
        k.checkUserColumn = k.doc->checkUserColumn;
        k.checkDateColumn = k.doc->checkDateColumn;
        // A literal 0 stands where a column name would, because CostDetailTable rows are written
        // with an amount but no quantity or unit price.
        k.quantityColumn = QStringLiteral("0");
        k.unitPriceColumn = QStringLiteral("0");
        k.amountColumn = QStringLiteral("CostPrice");
        k.discountColumn.clear();
        k.taxColumn.clear();
        return k;
    }();
    return kind;
}

QList<CostLine> costLinesKept(const QList<CostLine> &lines, const StockDocOptions &options)
{
    // The grid column of the amount travels with the refusal, so that the screen can lead the user
    // to the cell at fault.
    const int column = costAdjustmentAuditKind().doc->lineRoles.column(LineRole::Amount);
    QList<CostLine> kept = lines;
    for (CostLine &l : kept) {
        // No value means the amount cannot be recorded. The first such line ends the whole call,
        // so a caller gets either a complete list or an exception, and its own list is never
        // altered.
        const std::optional<Money> amount = keptAmount(l.amount, options.priceDecimals);
        if (!amount)
            throw LineRefused(unrecordableNumberText(l.itm, QStringLiteral("金额")), l.itm, column);
        l.amount = *amount;
    }
    return kept;
}

// Each line is brought to the price decimals before adding. With two decimals, three lines of
// 1.004 are kept as 1.00 and total 3.00, where the raw sum 3.012 would show 3.01 and disagree with
// the lines.
Money costTotal(const QList<CostLine> &lines, const StockDocOptions &options)
{
    QList<Money> amounts;
    amounts.reserve(lines.size());
    for (const CostLine &l : costLinesKept(lines, options))
        amounts.append(l.amount);
    return recordableSum(amounts, options.totalDecimals, QStringLiteral("合计金额"));
}

QString saveCostAdjustment(db::Database &db, const StockDocHeader &header, const QList<CostLine> &typed,
                           const QString &seen, const StockDocOptions &given)
{
    // A number that is empty or only blanks makes this an Add, and any other an Edit, so the right
    // asked for follows the same test as isNew below.
    return writeOwnCheckedResult(db, given.userNo, QStringLiteral("FrmCost"), header.number.trimmed().isEmpty() ? Command::Add : Command::Edit, [&]() -> QString {
        const bool isNew = header.number.trimmed().isEmpty();
        // Declared outside the transaction because the inner lambda may replace it with the drawn
        // number, which the outer one returns.
        QString number = header.number.trimmed();
        posting::runDocumentTransaction(db, [&] {
            const StockDocOptions options = given.asStored(db);
            // Kept as the firm's decimals show them, the total of what is kept.
            const QList<CostLine> lines = costLinesKept(typed, options);
            const Money total = costTotal(lines, options);
            {
                // Every warehouse, employee and item number is collected and required in one call,
                // before a number is drawn or an existing document is claimed.
                masters::MasterRefs refs;
                refs.add(masters::Master::Warehouse, header.warehouseNo).add(masters::Master::Employee, header.person);
                for (const CostLine &l : lines)
                    refs.add(masters::Master::Item, l.itemNo);
                refs.require(db);
            }
            QString time;
            if (isNew) {
                // Characters 11 to 18 are the time of day: "2024-05-06 14:30:15" gives "14:30:15".
                time = db.serverDateTime().mid(11, 8);
                // The number last, right before the rows that carry it.
                number = NextDocumentNumber(db, QStringLiteral("CB"), QStringLiteral("成本调整单"), header.date);
                if (number.isEmpty())
                    throw posting::PostingRefused(QStringLiteral("无法获得有效的成本调整单号，请您稍候再试！"));
            } else {
                // The claim comes before the old lines are deleted. If the row version is not the
                // one the user saw, or the status does not allow a change, the exception leaves
                // the transaction with the lines untouched.
                if (!claimRowVersion(db, QStringLiteral("CostMasterTable"), QStringLiteral("CostNo"), number, seen,
                                     QStringLiteral("CostStatus"), costStates().claimedBy(StateCommand::Change)))
                    throw RowVersionConflict(kChanged);
                const QString created = db.scalar(QStringLiteral("SELECT CreateTime FROM CostMasterTable WHERE CostNo = :n"),
                                                  {{QStringLiteral("n"), number}})
                                            .toString();
                // An edit keeps the time of creation. A full date and time has 19 characters; a
                // shorter text, such as a bare date or null, falls back to midnight.
                time = created.size() >= 19 ? created.mid(11, 8) : QStringLiteral("00:00:00");
                // Old lines are not compared with the new ones but replaced as a whole, so the
                // insert below serves new and changed documents alike.
                db.exec(QStringLiteral("DELETE FROM CostDetailTable WHERE CostNo = :n"), {{QStringLiteral("n"), number}});
            }
            db::Prepared insert(db, "INSERT INTO CostDetailTable (CostNo, Itm, ItemNo, ItemUnit, CostPrice, CostDetailNote) "
                                    "VALUES (:n, :i, :it, :u, :a, :nt)");
            for (const CostLine &l : lines)
                insert.bind("n", number)
                    .bind("i", l.itm)
                    .bind("it", l.itemNo.trimmed())
                    .bind("u", SqlText(l.unit))
                    .bind("a", l.amount.toDouble())
                    .bind("nt", SqlText(l.note))
                    .exec();
            // Shared by insert and update, so the key is left out here and put in front only for a
            // new row. CreateTime joins the header's date to the time found above, which means
            // that changing the document date moves it too.
            ColumnValues v{{QStringLiteral("CostDate"), SqlDate(header.date)},
                           {QStringLiteral("CostStatus"), costStates().initial()},
                           {QStringLiteral("CostWarehouseNo"), SqlText(header.warehouseNo.trimmed())},
                           {QStringLiteral("CostPerson"), SqlText(header.person.trimmed())},
                           {QStringLiteral("CostDept"), SqlText(header.dept.trimmed())},
                           {QStringLiteral("CostOtherNo"), SqlText(header.otherNo)},
                           {QStringLiteral("CostTotalPrice"), total.toDouble()},
                           {QStringLiteral("CostMasterNote"), SqlText(header.note)},
                           {QStringLiteral("CostWorkDate"), SqlDate(options.today)},
                           {QStringLiteral("CostWorkPerson"), SqlText(options.userNo)},
                           {QStringLiteral("CreateTime"), SqlDate(header.date) + QLatin1Char(' ') + time}};
            if (isNew) {
                v.prepend({QStringLiteral("CostNo"), number});
                insertRow(db, QStringLiteral("CostMasterTable"), v);
            } else {
                updateRow(db, QStringLiteral("CostMasterTable"), v, QStringLiteral("CostNo"), number);
            }
        });
        return number;
    });
}

void deleteCostAdjustment(db::Database &db, const QString &number, const QString &seen)
{
    // Outside a checked write the function calls itself through writeOwnChecked, and the inner
    // call then passes this test and does the work. A caller already inside a checked write goes
    // straight on.
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, db.actingUser(), QStringLiteral("FrmCost"), Command::Delete,
                               [&] { deleteCostAdjustment(db, number, seen); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimRowVersion(db, QStringLiteral("CostMasterTable"), QStringLiteral("CostNo"), no, seen,
                             QStringLiteral("CostStatus"), costStates().claimedBy(StateCommand::Delete)))
            throw RowVersionConflict(kChanged);
        // Lines and master go in the same transaction as the claim, so no lines stay behind
        // without their document.
        db.exec(QStringLiteral("DELETE FROM CostDetailTable WHERE CostNo = :n"), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM CostMasterTable WHERE CostNo = :n"), {{QStringLiteral("n"), no}});
    });
}

void auditCostAdjustment(db::Database &db, const QString &number, const QString &seen, const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, QStringLiteral("FrmCost"), Command::Audit,
                               [&] { auditCostAdjustment(db, number, seen, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        GoodsAudit audit(db, costAdjustmentAuditKind());
        // Claiming comes first, since it also yields the document and warehouse that the posting
        // needs.
        const ClaimedDocument c = audit.claimForAudit(no, seen);
        posting::StockPosting(db, options.posting).audit(c.doc, costAdjustmentAuditKind().postedLines(db, audit, c).lines);
        // The audited status is obtained as the one a cancel-audit claims, so the two commands
        // cannot drift apart.
        audit.setStatus(no, costStates().claimedBy(StateCommand::CancelAudit), options.userNo, options.today);
    });
}

void cancelAuditCostAdjustment(db::Database &db, const QString &number, const StockDocOptions &given)
{
    if (!inCheckedWrite(db))
        return writeOwnChecked(db, given.userNo, QStringLiteral("FrmCost"), Command::CancelAudit,
                               [&] { cancelAuditCostAdjustment(db, number, given); });
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        const StockDocOptions options = given.asStored(db);
        GoodsAudit audit(db, costAdjustmentAuditKind());
        // Claimed by number alone: unlike the audit, this command takes no row version from the
        // caller.
        const ClaimedDocument c = audit.claimForCancel(no);
        posting::StockPosting(db, options.posting).cancelAudit(c.doc, audit.storedLines(no, c.warehouseNo, {}));
        // Returns to the status that a save writes.
        audit.setStatus(no, costStates().initial(), options.userNo, options.today);
    });
}

}  // namespace kelvo
