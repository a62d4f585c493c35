/*
 * Does the database work around the audit of a goods document and its cancelling; the SQL is built
 * from the tables and columns that a GoodsAuditKind names. claimForAudit or claimForCancel comes
 * first: it takes the master row, or throws when the row is not in the expected state, and returns
 * a ClaimedDocument. storedLines then turns the detail rows into stock lines for posting, and
 * setStatus records the new status, directly or through a queue. No transaction is opened here, so
 * these steps hold together only inside the caller's.
 */
#include "core/goodsaudit.h"
#include "core/docstates.h"
#include "core/docwords.h"

#include "core/helpers.h"
#include "core/numbering.h"
#include "core/queuedwrites.h"
#include "core/rowversion.h"
#include "db/database.h"

#include <QDateTime>
#include <QSqlQuery>

namespace kelvo {

// Returns a function to be called later, so the note is captured by value. Its %1 is replaced by
// the partner's name: "From %1" with partner "Lee" gives "From Lee" on each line.
PostedLines partnerNoteLines(const QString &note)
{
    return [note](db::Database &, GoodsAudit &audit, const ClaimedDocument &c) {
        return posting::DocumentLines{c.doc, audit.storedLines(c.doc.number, c.warehouseNo, note.arg(c.partnerName))};
    };
}

QDate storedDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    // For text, the first ten characters are the date and a time after them is cut off. Text in
    // another form gives an invalid date, not an exception.
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QDateTime storedDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString().trimmed();
    // Nineteen characters reach as far as the seconds, so fractions are dropped. A value with a
    // date alone fails this parse and becomes midnight of that day; without a readable date the
    // result is invalid.
    QDateTime t = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime(storedDate(v), QTime(0, 0));
    return t;
}

QString cancelAuditOnStatementText() { return QStringLiteral("当前单据已产生过对帐单，无法进行反审作业！"); }

GoodsAudit::GoodsAudit(db::Database &db, GoodsAuditKind kind) : m_db(db), m_kind(std::move(kind)) {}

QSqlRecord GoodsAudit::claim(const QString &number, const QString &seen, const QString &status,
                             const QString &conflictMessage)
{
    const DocumentDescription &d = *m_kind.doc;
    // Claimed before it is read: the other way round, another workstation could change the row
    // between the two, and the audit would work with old values.
    if (!claimRowVersion(m_db, d.masterTable, d.keyColumn, number, seen, d.statusColumn, status))
        throw RowVersionConflict(conflictMessage);
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = :n").arg(d.masterTable, d.keyColumn),
                            {{QStringLiteral("n"), number}});
    if (!q.next())
        throw RowVersionConflict(conflictMessage);
    return q.record();
}

namespace {

// Gathers what a posting needs from the master row. `work` is the word for the refusal message and
// also the switch: when it is empty, as from read(), a locked month does not matter.
ClaimedDocument claimed(db::Database &db, const GoodsAudit &audit, const QSqlRecord &master, const QString &work)
{
    const GoodsAuditKind &k = audit.kind();
    ClaimedDocument c;
    c.master = master;
    c.doc = audit.stockDocument(master);
    // The date tested is the document's own, not today's, so c.doc has to be filled before this.
    if (!work.isEmpty() && !IsMonthOpen(db, c.doc.date))
        throw posting::PostingRefused(QStringLiteral("当前月份帐务已被锁定，您无法进行%1作业。").arg(work));
    c.partnerNo = master.value(k.doc->partnerColumn).toString();
    c.partnerName = db.scalar(QStringLiteral("SELECT CustomerName FROM CustomerTable WHERE CustomerNo = :c"),
                              {{QStringLiteral("c"), c.partnerNo}})
                        .toString();
    c.warehouseNo = master.value(k.warehouseColumn).toString();
    return c;
}

}  // namespace

// Checks the version the user saw as well as the status, so a document edited since it was
// displayed is refused even if its status still allows the audit.
ClaimedDocument GoodsAudit::claimForAudit(const QString &number, const QString &seen)
{
    const QSqlRecord m = claim(number, seen, documentStates(*m_kind.doc).claimedBy(StateCommand::Audit), kAuditChanged);
    return claimed(m_db, *this, m, QStringLiteral("审核"));
}

// Takes no claim and tests neither status nor month, so the row may change once it has been read.
// A posting should start from one of the claims.
ClaimedDocument GoodsAudit::read(const QString &number)
{
    const DocumentDescription &d = *m_kind.doc;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = :n").arg(d.masterTable, d.keyColumn),
                            {{QStringLiteral("n"), number}});
    if (!q.next())
        throw db::DbError(QStringLiteral("document %1 not found").arg(number));
    return claimed(m_db, *this, q.record(), {});
}

// Compares no version, only the status. The checks run in order: status, month, then statement,
// and the first that fails gives the message.
ClaimedDocument GoodsAudit::claimForCancel(const QString &number)
{
    const DocumentStates &states = documentStates(*m_kind.doc);
    const QSqlRecord m = claimStatus(number, states.claimedBy(StateCommand::CancelAudit), states.cancelRefusal);
    ClaimedDocument c = claimed(m_db, *this, m, QStringLiteral("反审"));
    // A statement that names the lines keeps them: its payable (receivable)
    // stands for goods this document received (delivered). The statement's
    // save links the lines only while the document is audited, and this
    // claim holds the master row, so nothing links them meanwhile.
    if (!m_kind.statementColumn.isEmpty() &&
        m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :n AND COALESCE(%3, '') <> '' LIMIT 1")
                        .arg(m_kind.doc->detailTable, m_kind.doc->keyColumn, m_kind.statementColumn),
                    {{QStringLiteral("n"), number}})
            .isValid())
        throw posting::PostingRefused(cancelAuditOnStatementText());
    return c;
}

QSqlRecord GoodsAudit::claimStatus(const QString &number, const QString &status, const QString &refusal)
{
    const DocumentDescription &d = *m_kind.doc;
    // Locks the row with the status it has now; a workstation that changed
    // the status meanwhile has committed (or this one waited for it).
    QSqlQuery u = m_db.exec(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = :n AND %3 = :s")
                                .arg(d.masterTable, d.keyColumn, d.statusColumn),
                            {{QStringLiteral("n"), number}, {QStringLiteral("s"), status}});
    // An unknown number and a document in another status both give 0 rows, so both get the same
    // refusal.
    if (u.numRowsAffected() != 1)
        throw posting::PostingRefused(refusal);
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = :n").arg(d.masterTable, d.keyColumn),
                            {{QStringLiteral("n"), number}});
    if (!q.next())
        throw posting::PostingRefused(refusal);
    return q.record();
}

QList<posting::StockLine> GoodsAudit::storedLines(const QString &number, const QString &warehouseNo,
                                                  const QString &note)
{
    const DocumentDescription &d = *m_kind.doc;
    QString cols = QStringLiteral("Itm, ItemNo, ItemUnit, %1, %2, %3").arg(m_kind.quantityColumn,
                                                                          m_kind.unitPriceColumn, m_kind.amountColumn);
    // Constants stand in for columns the kind lacks, 100 per cent for the discount and 0 for the
    // tax, so that positions 6 and 7 below mean the same for each kind.
    cols += QStringLiteral(", ") + (m_kind.discountColumn.isEmpty() ? QStringLiteral("100") : m_kind.discountColumn);
    cols += QStringLiteral(", ") + (m_kind.taxColumn.isEmpty() ? QStringLiteral("0") : m_kind.taxColumn);
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n ORDER BY Itm").arg(cols, d.detailTable,
                                                                                              d.keyColumn),
                            {{QStringLiteral("n"), number}});
    QList<posting::StockLine> lines;
    while (q.next()) {
        posting::StockLine l;
        l.kind = m_kind.moveKind;
        l.itm = q.value(0).toInt();
        l.warehouseNo = warehouseNo;
        l.itemNo = q.value(1).toString();
        l.unit = q.value(2).toString();
        l.quantity = q.value(3).toDouble();
        // The discount is the percentage still to be paid: a price of 50 at 80 gives 40. The
        // amount is taken as stored and not worked out again from this price.
        l.unitPrice = q.value(4).toDouble() * q.value(6).toDouble() / 100.0;
        l.amount = Money::of(q.value(5).toDouble());
        l.tax = Money::of(q.value(7).toDouble());
        l.note = note;
        lines.append(l);
    }
    return lines;
}

posting::StockDocument GoodsAudit::stockDocument(const QSqlRecord &master) const
{
    const DocumentDescription &d = *m_kind.doc;
    posting::StockDocument doc;
    doc.number = master.value(d.keyColumn).toString();
    doc.date = storedDate(master.value(d.dateColumn));
    doc.createTime = storedDateTime(master.value(QStringLiteral("CreateTime")));
    // Without a readable creation time the document counts as made at midnight of its own date.
    if (!doc.createTime.isValid())
        doc.createTime = QDateTime(doc.date, QTime(0, 0));
    return doc;
}

namespace {

// The statement of GoodsAudit::setStatus, with its values.
std::pair<QString, db::Params> statusWrite(const GoodsAuditKind &k, const QString &number, const QString &status,
                                           const QString &userNo, const QDate &date)
{
    const DocumentDescription &d = *k.doc;
    // The row is found by number alone, with no test of its present status, so the document must
    // have been claimed first in the same transaction.
    return {QStringLiteral("UPDATE %1 SET %2 = :s, %3 = :u, %4 = :d WHERE %5 = :n")
                .arg(d.masterTable, d.statusColumn, k.checkUserColumn, k.checkDateColumn, d.keyColumn),
            {{QStringLiteral("s"), status},
             {QStringLiteral("u"), userNo},
             {QStringLiteral("d"), SqlDate(date)},
             {QStringLiteral("n"), number}}};
}

}  // namespace

void GoodsAudit::setStatus(const QString &number, const QString &status, const QString &userNo, const QDate &date)
{
    const auto [sql, params] = statusWrite(m_kind, number, status, userNo, date);
    m_db.exec(sql, params);
}

void GoodsAudit::setStatus(QueuedWrites &queue, const QString &number, const QString &status, const QString &userNo,
                           const QDate &date)
{
    // The same statement as in the direct overload, but handed to the queue, so later code should
    // not count on reading the new status back at once.
    const auto [sql, params] = statusWrite(m_kind, number, status, userNo, date);
    queue.exec(sql, params);
}

}  // namespace kelvo
