#include "core/stockdocs.h"

#include "core/goodsaudit.h"
#include "core/helpers.h"
#include "core/loginstate.h"
#include "core/numbering.h"
#include "core/rowversion.h"
#include "db/database.h"

#include <QSqlQuery>

namespace kelvo {

namespace {

// Where a kind keeps what the save writes; names fixed here.
struct Layout {
    QString formName, moveType, fallbackPrefix, title, noNumber;
    QString master, detail, key, date, status, warehouse, person, dept, type, otherNo;
    QString totalQuantity, totalPrice, note, workDate, workPerson;
    QString quantity, amount, detailNote;
    QString changedText;
};

const Layout &layout(StockDocKind kind)
{
    static const Layout in{QStringLiteral("FrmInStocks"),
                           QStringLiteral("入库"),
                           QStringLiteral("RK"),
                           QStringLiteral("其它入库单"),
                           QStringLiteral("无法获得有效的其它入库单号，请您稍候再试！"),
                           QStringLiteral("InStocksMasterTable"),
                           QStringLiteral("InStocksDetailTable"),
                           QStringLiteral("InStocksNo"),
                           QStringLiteral("InStocksDate"),
                           QStringLiteral("InStocksStatus"),
                           QStringLiteral("InStocksWarehouseNo"),
                           QStringLiteral("InStocksPerson"),
                           QStringLiteral("InStocksDept"),
                           QStringLiteral("InStocksType"),
                           QStringLiteral("InStocksOtherNo"),
                           QStringLiteral("InStocksTotalQuantity"),
                           QStringLiteral("InStocksTotalPrice"),
                           QStringLiteral("InStocksMasterNote"),
                           QStringLiteral("InStocksWorkDate"),
                           QStringLiteral("InStocksWorkPerson"),
                           QStringLiteral("InStocksQuantity"),
                           QStringLiteral("InStocksPrice"),
                           QStringLiteral("InStocksDetailNote"),
                           QStringLiteral("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！")};
    static const Layout out{QStringLiteral("FrmOutStocks"),
                            QStringLiteral("出库"),
                            QStringLiteral("CK"),
                            QStringLiteral("其它出库单"),
                            QStringLiteral("无法获得有效的其它出库单号，请您稍候再试！"),
                            QStringLiteral("OutStocksMasterTable"),
                            QStringLiteral("OutStocksDetailTable"),
                            QStringLiteral("OutStocksNo"),
                            QStringLiteral("OutStocksDate"),
                            QStringLiteral("OutStocksStatus"),
                            QStringLiteral("OutStocksWarehouseNo"),
                            QStringLiteral("OutStocksPerson"),
                            QStringLiteral("OutStocksDept"),
                            QStringLiteral("OutStocksType"),
                            QStringLiteral("OutStocksOtherNo"),
                            QStringLiteral("OutStocksTotalQuantity"),
                            QStringLiteral("OutStocksTotalPrice"),
                            QStringLiteral("OutStocksMasterNote"),
                            QStringLiteral("OutStocksWorkDate"),
                            QStringLiteral("OutStocksWorkPerson"),
                            QStringLiteral("OutStocksQuantity"),
                            QStringLiteral("OutStocksPrice"),
                            QStringLiteral("OutStocksDetailNote"),
                            QStringLiteral("当前单据已被其它用户所更改，本次修改无效，系统将为您获取最新的更改数据！")};
    return kind == StockDocKind::In ? in : out;
}

void insertLines(db::Database &db, const Layout &k, const QString &number, const QList<StockDocLine> &lines,
                 const StockDocOptions &o)
{
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, Itm, ItemNo, ItemUnit, ItemUnitPrice, %3, %4, %5) "
                       "VALUES (:n, :i, :it, :u, :p, :q, :a, :nt)")
            .arg(k.detail, k.key, k.quantity, k.amount, k.detailNote);
    for (const StockDocLine &l : lines)
        db.exec(insert, {{QStringLiteral("n"), number},
                         {QStringLiteral("i"), l.itm},
                         {QStringLiteral("it"), l.itemNo.trimmed()},
                         {QStringLiteral("u"), SqlText(l.unit)},
                         {QStringLiteral("p"), l.unitPrice},
                         {QStringLiteral("q"), l.quantity},
                         {QStringLiteral("a"), stockLineAmount(l, o)},
                         {QStringLiteral("nt"), SqlText(l.note)}});
}

QList<std::pair<QString, QVariant>> masterValues(const Layout &k, const StockDocHeader &h,
                                                 const QList<StockDocLine> &lines, const StockDocOptions &o,
                                                 const QString &time)
{
    const StockDocTotals t = stockDocTotals(lines, o);
    return {{k.date, SqlDate(h.date)},
            {k.status, QStringLiteral("未审核")},
            {k.warehouse, SqlText(h.warehouseNo.trimmed())},
            {k.person, SqlText(h.person.trimmed())},
            {k.dept, SqlText(h.dept.trimmed())},
            {k.type, SqlText(h.moveType)},
            {k.otherNo, SqlText(h.otherNo)},
            {k.totalQuantity, t.quantity},
            {k.totalPrice, t.amount},
            {k.note, SqlText(h.note)},
            {k.workDate, SqlDate(o.today)},
            {k.workPerson, SqlText(o.userNo)},
            {QStringLiteral("CreateTime"), SqlDate(h.date) + QLatin1Char(' ') + time}};
}

}  // namespace

StockDocOptions StockDocOptions::fromLogin()
{
    const LoginState &l = login();
    StockDocOptions o;
    o.userNo = l.CurrentUserNo;
    o.today = QDate::currentDate();
    o.quantityDecimals = l.QuantityDecimals;
    o.priceDecimals = l.PriceDecimals;
    o.totalDecimals = l.TotalPriceDecimals;
    o.posting = posting::PostingOptions::fromLogin();
    return o;
}

const GoodsAuditKind &stockDocAuditKind(StockDocKind kind)
{
    auto make = [](StockDocKind kind) {
        const Layout &l = layout(kind);
        GoodsAuditKind k;
        k.doc = documentDescription(l.formName);
        Q_ASSERT(k.doc);
        k.moveKind = kind == StockDocKind::In ? posting::MoveKind::OtherIn : posting::MoveKind::OtherOut;
        k.warehouseColumn = l.warehouse;
        k.checkUserColumn = kind == StockDocKind::In ? QStringLiteral("InStocksCheckPerson")
                                                     : QStringLiteral("OutStocksCheckPerson");
        k.checkDateColumn = kind == StockDocKind::In ? QStringLiteral("InStocksCheckDate")
                                                     : QStringLiteral("OutStocksCheckDate");
        k.quantityColumn = l.quantity;
        k.amountColumn = l.amount;
        k.discountColumn.clear();
        k.taxColumn.clear();
        return k;
    };
    static const GoodsAuditKind in = make(StockDocKind::In);
    static const GoodsAuditKind out = make(StockDocKind::Out);
    return kind == StockDocKind::In ? in : out;
}

QString stockDocPrefix(db::Database &db, StockDocKind kind, const QString &moveType)
{
    const Layout &k = layout(kind);
    const QString note = db.scalar(QStringLiteral("SELECT MoveNote FROM MoveTypeTable WHERE MoveType = :t AND "
                                                  "MoveName = :n"),
                                   {{QStringLiteral("t"), k.moveType}, {QStringLiteral("n"), moveType}})
                             .toString()
                             .trimmed();
    return note.isEmpty() ? k.fallbackPrefix : note;
}

double stockLineAmount(const StockDocLine &line, const StockDocOptions &options)
{
    return RoundTo(line.quantity * line.unitPrice, options.priceDecimals);
}

StockDocTotals stockDocTotals(const QList<StockDocLine> &lines, const StockDocOptions &options)
{
    StockDocTotals t;
    for (const StockDocLine &l : lines) {
        t.quantity += l.quantity;
        t.amount += stockLineAmount(l, options);
    }
    t.quantity = RoundTo(t.quantity, options.quantityDecimals);
    t.amount = RoundTo(t.amount, options.totalDecimals);
    return t;
}

QString saveNewStockDoc(db::Database &db, StockDocKind kind, const StockDocHeader &header,
                        const QList<StockDocLine> &lines, const StockDocOptions &options)
{
    const Layout &k = layout(kind);
    QString number;
    posting::runDocumentTransaction(db, [&] {
        number = NextDocumentNumber(db, stockDocPrefix(db, kind, header.moveType), k.title, header.date);
        if (number.isEmpty())
            throw posting::PostingRefused(k.noNumber);
        const QString time = db.serverDateTime().mid(11, 8);
        insertLines(db, k, number, lines, options);
        QList<std::pair<QString, QVariant>> v = masterValues(k, header, lines, options, time);
        v.prepend({k.key, number});
        QStringList cols, marks;
        db::Params p;
        for (int i = 0; i < v.size(); ++i) {
            cols << v[i].first;
            marks << QStringLiteral(":v%1").arg(i);
            p.append({QStringLiteral("v%1").arg(i), v[i].second});
        }
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(k.master, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                p);
    });
    return number;
}

void saveChangedStockDoc(db::Database &db, StockDocKind kind, const StockDocHeader &header,
                         const QList<StockDocLine> &lines, const QString &seen, const StockDocOptions &options)
{
    const Layout &k = layout(kind);
    const QString number = header.number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimRowVersion(db, k.master, k.key, number, seen, k.status, QStringLiteral("未审核")))
            throw RowVersionConflict(k.changedText);
        const QString created = db.scalar(QStringLiteral("SELECT CreateTime FROM %1 WHERE %2 = :n").arg(k.master, k.key),
                                          {{QStringLiteral("n"), number}})
                                    .toString();
        const QString time = created.size() >= 19 ? created.mid(11, 8) : QStringLiteral("00:00:00");
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), number}});
        insertLines(db, k, number, lines, options);
        const QList<std::pair<QString, QVariant>> v = masterValues(k, header, lines, options, time);
        QStringList sets;
        db::Params p;
        for (int i = 0; i < v.size(); ++i) {
            sets << QStringLiteral("%1 = :v%2").arg(v[i].first).arg(i);
            p.append({QStringLiteral("v%1").arg(i), v[i].second});
        }
        p.append({QStringLiteral("n"), number});
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :n").arg(k.master, sets.join(QStringLiteral(", ")), k.key), p);
    });
}

void deleteStockDoc(db::Database &db, StockDocKind kind, const QString &number, const QString &seen)
{
    const Layout &k = layout(kind);
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        if (!claimRowVersion(db, k.master, k.key, no, seen, k.status, QStringLiteral("未审核")))
            throw RowVersionConflict(k.changedText);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.detail, k.key), {{QStringLiteral("n"), no}});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :n").arg(k.master, k.key), {{QStringLiteral("n"), no}});
    });
}

void auditStockDoc(db::Database &db, StockDocKind kind, const QString &number, const QString &seen,
                   const StockDocOptions &options)
{
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        GoodsAudit audit(db, stockDocAuditKind(kind));
        const ClaimedDocument c = audit.claimForAudit(no, seen);
        // The ledger note is the movement type.
        const QString note = c.master.value(layout(kind).type).toString();
        posting::StockPosting(db, options.posting).audit(c.doc, audit.storedLines(no, c.warehouseNo, note));
        audit.setStatus(no, QStringLiteral("已审核"), options.userNo, options.today);
    });
}

void cancelAuditStockDoc(db::Database &db, StockDocKind kind, const QString &number, const StockDocOptions &options)
{
    const QString no = number.trimmed();
    posting::runDocumentTransaction(db, [&] {
        GoodsAudit audit(db, stockDocAuditKind(kind));
        const ClaimedDocument c = audit.claimForCancel(no);
        posting::StockPosting(db, options.posting).cancelAudit(c.doc, audit.storedLines(no, c.warehouseNo, {}));
        audit.setStatus(no, QStringLiteral("未审核"), options.userNo, options.today);
    });
}

}  // namespace kelvo
