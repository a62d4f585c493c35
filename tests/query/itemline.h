#pragma once
// Document lines of the query screens' fixtures: line number itm, `item`
// in 个 (or the unit given), quantity and unit price; the order, goods and
// stock-document lines alike.

#include "core/purchasesave.h"

#include <QList>
#include <QString>

namespace kelvo::test {

template <class Line>
Line itemLine(int itm, const QString &item, double quantity, double price)
{
    Line l;
    l.itm = itm;
    l.itemNo = item;
    l.unit = QStringLiteral("个");
    l.quantity = quantity;
    l.unitPrice = price;
    return l;
}

struct DocLine {
    QString item;
    double quantity = 0;
    double price = 0;
    QString unit = QStringLiteral("个");
};

// The goods lines of `in`, numbered from 1.
inline QList<GoodsLine> goodsLines(const QList<DocLine> &in)
{
    QList<GoodsLine> out;
    for (const DocLine &l : in) {
        out << itemLine<GoodsLine>(int(out.size()) + 1, l.item, l.quantity, l.price);
        out.last().unit = l.unit;
    }
    return out;
}

}  // namespace kelvo::test
