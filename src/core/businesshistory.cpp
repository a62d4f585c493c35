#include "core/businesshistory.h"

#include "core/documentdesc.h"

namespace kelvo {

namespace {

// The sum of one side of the ledger rows of one movement case that the
// document (its number column `key`) posted; `negate` for a count, whose
// gains leave with a negative amount.
QString ledgerAmount(const QString &key, const char *side, const char *moveCase, bool negate = false)
{
    return QStringLiteral("(SELECT %1$MSUM(l.%2) FROM ItemMoveTable l WHERE l.RelationNo = %3 AND l.MoveCase = '%4')")
        .arg(negate ? QStringLiteral("0 - ") : QString(), QLatin1String(side), key, QString::fromUtf8(moveCase));
}

// The sum of the document's journal rows in one direction ("增", "减").
QString journalAmount(const QString &key, const char *direction)
{
    return QStringLiteral("(SELECT $MSUM(j.MoneyMovePrice) FROM MoneyMoveTable j WHERE j.MoneyMoveAppNo = %1 "
                          "AND j.MoneyMoveType = '%2')")
        .arg(key, QString::fromUtf8(direction));
}

// What the books hold for a document of the kind (HistoryKind::booked); the
// words are constants of the program.
QString bookedAmount(const DocumentDescription &d)
{
    const QString key = d.masterTable + QLatin1Char('.') + d.keyColumn;
    const QString form = d.formName;
    if (form == QLatin1String("FrmInStocks"))
        return ledgerAmount(key, "ItemMoveInPrice", "其它入库");
    if (form == QLatin1String("FrmOutStocks"))
        return ledgerAmount(key, "ItemMoveOutPrice", "其它出库");
    if (form == QLatin1String("FrmMoveStocks"))
        return ledgerAmount(key, "ItemMoveOutPrice", "调拨出库");
    if (form == QLatin1String("FrmCheckStocks"))
        return ledgerAmount(key, "ItemMoveOutPrice", "盘点出库", true);
    if (form == QLatin1String("FrmInOutStocks"))
        return ledgerAmount(key, "ItemMoveInPrice", "拆组入库");
    if (form == QLatin1String("FrmCost"))
        return ledgerAmount(key, "ItemMoveInPrice", "成本调整");
    if (form == QLatin1String("FrmDue") || form == QLatin1String("FrmOtherPayment") ||
        form == QLatin1String("FrmAccountMove"))
        return journalAmount(key, "减");
    if (form == QLatin1String("FrmAccept") || form == QLatin1String("FrmOtherAccept"))
        return journalAmount(key, "增");
    return {};
}

}  // namespace

const QList<HistoryKind> &historyKinds()
{
    // Every kind of the registry that has a history word, in its place.
    static const QList<HistoryKind> kinds = [] {
        QList<HistoryKind> out;
        for (const DocumentDescription *d : historyDescriptions()) {
            HistoryKind k{d->historyType, d->masterTable, d->keyColumn, d->dateColumn, {}, d->personColumn,
                          d->totalColumn, bookedAmount(*d)};
            // The partner it is with, when its master row names one.
            for (const MasterReference &r : masterReferences(*d))
                if (r.master == masters::Master::Partner && r.table == d->masterTable) {
                    k.partner = r.column;
                    break;
                }
            out.append(k);
        }
        return out;
    }();
    return kinds;
}

}  // namespace kelvo

namespace kelvo::db::proc {

GetLSStatement GetLSSql(const QString &from, const QString &to)
{
    GetLSStatement s;
    QStringList branches;
    int n = 0;
    for (const HistoryKind &k : historyKinds()) {
        const QString f = QStringLiteral("lsFrom%1").arg(n);
        const QString t = QStringLiteral("lsTo%1").arg(n);
        ++n;
        s.params << qMakePair(f, QVariant(from)) << qMakePair(t, QVariant(to));
        // The kind word is a constant of the program, never a value typed in.
        branches << QStringLiteral("SELECT %1 AS LSNo, '%2' AS LSType, %3 AS LSDate, %4 AS LSCustomerNo, "
                                   "%5 AS LSPerson, %6 AS LSPrice FROM %7 WHERE %3 BETWEEN :%8 AND :%9")
                        .arg(k.number, k.type, k.date,
                             k.partner.isEmpty() ? QStringLiteral("''") : k.partner, k.person,
                             k.booked.isEmpty() ? QStringLiteral("COALESCE(%1, 0)").arg(k.amount)
                                                : QStringLiteral("COALESCE(%1, %2, 0)").arg(k.booked, k.amount),
                             k.table, f, t);
    }
    s.text = QStringLiteral("SELECT h.LSNo AS LSNo, h.LSType AS LSType, h.LSDate AS LSDate, "
                            "h.LSCustomerNo AS LSCustomerNo, COALESCE(c.CustomerName, '') AS LSCustomerName, "
                            "h.LSPerson AS LSPerson, COALESCE(u.UserName, '') AS LSPersonName, h.LSPrice AS LSPrice "
                            "FROM (") +
             branches.join(QStringLiteral(" UNION ALL ")) +
             QStringLiteral(") h LEFT JOIN CustomerTable c ON c.CustomerNo = h.LSCustomerNo "
                            "LEFT JOIN UserTable u ON u.UserNo = h.LSPerson "
                            "ORDER BY h.LSDate, h.LSNo");
    return s;
}

GetLSStatement GetLSSql(const QDate &from, const QDate &to)
{
    return GetLSSql(from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
}

QSqlQuery GetLS(Database &db, const QDate &from, const QDate &to)
{
    const GetLSStatement s = GetLSSql(from, to);
    return db.exec(s.text, s.params);
}

}  // namespace kelvo::db::proc
