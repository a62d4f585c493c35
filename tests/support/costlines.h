#pragma once
// Items, stock lines and documents of the cost tests: an item counted in
// 个 with a case (箱) of 12, a line of a warehouse and item moving a
// quantity for an amount (its unit price the amount over the quantity),
// and a document of such lines posted.

#include "core/stockposting.h"
#include "db/database.h"

#include <QDate>
#include <QTest>
#include <QDateTime>

namespace kelvo::test {

// The rows of a data-driven cost test: a column "costType", one row for
// each average (1 moving, 2 monthly).
inline void costMethodRows()
{
    QTest::addColumn<int>("costType");
    QTest::newRow("moving average") << 1;
    QTest::newRow("monthly average") << 2;
}

// The rows of both methods, each without and with a case (a bool column
// named `column`): "<method>" or "<method>, <text>", where a case's text is
// empty or not.
inline void costMethodRowsWith(const char *column, const char *without, const char *with)
{
    QTest::addColumn<int>("costType");
    QTest::addColumn<bool>(column);
    for (const int costType : {1, 2})
        for (const bool on : {false, true}) {
            const char *text = on ? with : without;
            QTest::addRow("%s%s%s", costType == 1 ? "moving average" : "monthly average", *text ? ", " : "", text)
                << costType << on;
        }
}

inline void addCostItem(db::Database &db, const QString &no)
{
    db.exec("INSERT INTO ItemTable (ItemNo, ItemName, ItemUnit, ItemUnit1, ItemUnitRelation, ItemUnitPrice, ItemService) "
            "VALUES (:n, :n, '个', '箱', 12, 0, '否')",
            {{"n", no}});
}

// A stock line at a unit price: its amount is quantity × price, rounded.
inline posting::StockLine pricedLine(posting::MoveKind kind, const QString &wh, const QString &item, double qty,
                                     double price, int itm = 1)
{
    posting::StockLine l;
    l.kind = kind;
    l.itm = itm;
    l.warehouseNo = wh;
    l.itemNo = item;
    l.unit = QStringLiteral("个");
    l.quantity = qty;
    l.unitPrice = price;
    l.amount = Money::of(qty * price);
    return l;
}

inline posting::StockLine costLine(posting::MoveKind kind, const QString &wh, const QString &item, double qty,
                                   Money amount, int itm = 1)
{
    posting::StockLine l;
    l.kind = kind;
    l.itm = itm;
    l.warehouseNo = wh;
    l.itemNo = item;
    l.unit = QStringLiteral("个");
    l.quantity = qty;
    l.amount = amount;
    l.unitPrice = qty != 0 ? amount.toDouble() / qty : 0;
    return l;
}

// A document posted in a transaction of its own at four price places;
// documents of one day are entered in the order of `serial`.
inline void postCostDocument(db::Database &db, int costType, const QString &no, const QString &date, int serial,
                             const QList<posting::StockLine> &lines, bool zeroStock = false)
{
    posting::StockDocument d;
    d.number = no;
    d.date = QDate::fromString(date, "yyyy-MM-dd");
    d.createTime = QDateTime(d.date, QTime(8, 0).addSecs(serial));
    posting::PostingOptions o;
    o.costType = costType;
    o.zeroStock = zeroStock;
    o.unitPriceDecimals = 4;
    posting::runDocumentTransaction(db, [&] { posting::StockPosting(db, o).audit(d, lines); });
}

// A stock document's lines on a day ("yyyy-MM-dd"), made at 9:00 of it.
struct DatedStockDocument {
    QString no;
    QString date;
    QList<posting::StockLine> lines;
    posting::StockDocument document() const
    {
        posting::StockDocument d;
        d.number = no;
        d.date = QDate::fromString(date, Qt::ISODate);
        d.createTime = QDateTime(d.date, QTime(9, 0));
        return d;
    }
};

}  // namespace kelvo::test
