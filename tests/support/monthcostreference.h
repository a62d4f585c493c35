#pragma once
// A recompute of the monthly weighted average written apart from the
// program's cost code: it reads the ledger as the postings left it and
// works out, per item and month, what every cost cell should hold, with
// exact rational arithmetic, then lists every cell that differs.
//
// The rules it follows:
//  - Each warehouse w of an item has its month average
//        X_w = (opening value + outside receipts + Σ transfers in × X_sender)
//              / (opening quantity + quantity in)
//    for all warehouses of the item at once. The warehouses of an item form
//    a small linear system, solved here by Cramer's rule on 128-bit
//    integers (quantities in hundredths, values in millionths), so X is an
//    exact fraction.
//  - A warehouse that starts the month below 0, or whose opening plus its
//    quantity in is not positive, does not take part: its issues leave at
//    its last known unit cost: the previous month's average; for a pair
//    without one, or whose one is 0 (goods issued before they were ever
//    priced), the unit cost of the month's own receipts; that of a
//    warehouse so priced it received goods from (one that came to know
//    its cost by goods that came back too); X of the first warehouse of
//    the system it received goods from, or else of the first warehouse
//    that took one so (nearest the system first) it received goods from;
//    else 0. Taking X so, it is an unknown of the system tied to that
//    warehouse (X_w = X_sender): what it sends enters its receivers'
//    equations at that X, solved at once. Where that system has no single
//    answer, such a warehouse that sends goods on takes none (0) and none
//    takes its cost. A set of warehouses that only passes goods among
//    itself, with nothing from outside (no opening quantity, no outside
//    receipt, no transfer from a warehouse outside the set), keeps its
//    last known unit costs the same way. Such a warehouse whose month ends on no stock at all sends what
//    is left with its last issue (see the tail below), or without one with
//    its last assembly part, or without either with its last transfer out:
//    that transfer then carries the warehouse's opening value, its outside
//    receipts and everything it received, less its other issues at its
//    fixed cost; what it received from a warehouse of the system counts as
//    t × X of that warehouse (as if sent straight on), so the receiving
//    warehouse's equation takes those terms, through a chain of such
//    warehouses in turn. A ring of them, each sending on to the next, and
//    one with nothing out at all keep the value: a value on no quantity.
//  - Where the system has no single answer, each part of it (warehouses
//    linked by a term of one in the equation of another) that has none on
//    its own keeps its last known unit costs, as a ring does, and the rest
//    is solved without it.
//  - A, the unit cost shown, is X rounded half away from zero to the
//    unit-price places. Every issue costs its quantity × X to the
//    ten-thousandth (give or take the last 0.0001 that makes the month add
//    up); every balance is worth its quantity × X the same way, except the
//    month's last balance of a warehouse at a fixed cost: that one holds
//    what is left (opening + in - out), as does each of its balances below
//    zero (what the month's rows left up to it).
//  - A month closed with 结帐时自动调整尾差 whose end quantity is 0 while
//    its end value shows (at two places) ends worth 0: the value goes out
//    with the month's last issue (the last out row of a positive quantity
//    that is no transfer and no assembly part), when it has one; so does
//    any value a warehouse at a fixed cost is left with on no stock,
//    closed or not.
//  - A transfer's receiving row takes exactly what its issue left with; an
//    assembly's product without a price takes exactly what its parts left
//    with (never below 0).
//  - opening + in = out + end for every warehouse, item and month; the
//    month rows of a closed month and its averages are these figures; a
//    month closed "without tax" counts its in rows without their tax.
//  - An opening below 0 that the month's goods cover: they cover the
//    oldest pieces owed first, at X, and each document that owes is booked
//    what covered its own pieces less what they went at. The pieces owed
//    are the last that went down before the month; each row's at what it
//    took below zero (its own change of the balance), the oldest row's at
//    the rest of the opening's value; a partly covered row by its share.
//  - What a cover books against a transfer's issue or an assembly part
//    goes on with the goods: the receiving pair has a row 入库 成本调整 of
//    the same number and amount, no quantity, a value of its own in its
//    month; what of it that pair's goods cannot take, or all of it where
//    they went on, is booked at once right after it ("<its number>-…")
//    and enters nothing. Where both that pair and the cover's warehouse
//    are of the system and it comes on goods on hand, its value is a term
//    of the receiving equation made from X exact: the pieces of its
//    document the cover took × X of the cover's warehouse, less what they
//    went at (less what is booked at once after it); its row holds that
//    figure rounded once. So is a twin of a warehouse's own cover that its
//    goods took round and back to it on stock (passed on, "C-K-M"), where
//    that cover has the one twin: a term of its own equation, never a
//    value from outside at what its row holds (the program wrote that from
//    the X it found, so the reference would only read its own answer
//    back). Where the goods that came up to such a twin (the opening less
//    what covered an opening below zero at X, the in rows and goods that
//    came back) stand above zero worth less than zero, they are worth 0:
//    the rest, to the ten-thousandth further below, leaves the term (what
//    the ledger books at once after the twin, else on the balance, which
//    the end holds beside the end quantity at X) and the month is solved
//    again.
//  - A line lies within the unit costs of what entered its warehouse: its
//    opening, the month's in rows at their amounts, a transfer in from a
//    warehouse of the system at that one's X (its amount gives X only to
//    the ten-thousandth).
//  - Bounds: an average of the system lies between the lowest and the
//    highest unit cost that enters it (openings, outside receipts, fixed
//    costs of the warehouses it receives from; what a warehouse sending its
//    value on carries, as the unit costs it is made of), checked where no
//    goods went back to a supplier in the month, no warehouse opens with a
//    value on no quantity, and no warehouse sending its value on into the
//    system opened below 0 or issued anything else.
//  - The system is solved exactly (Cramer's rule on whole numbers), so an
//    average on a half of the last place is told from one a hair beside it.

#include "monthcostmonth.h"

namespace kelvo::test::monthref {

// The items in the order they are worked: parts before the products made
// of them.
inline QStringList itemOrder(const std::vector<Row> &all)
{
    QStringList items, products;
    for (const Row &r : all) {
        if (r.moveCase == QStringLiteral("拆组入库") && !products.contains(r.item))
            products << r.item;
    }
    for (const Row &r : all)
        if (!items.contains(r.item) && !products.contains(r.item))
            items << r.item;
    std::sort(items.begin(), items.end());
    std::sort(products.begin(), products.end());
    return items + products;
}

// The months: from the first row's to the last row's or the last closed
// (none without rows).
inline QStringList monthSpan(const std::vector<Row> &all, const Settings &s)
{
    QString first, last;
    for (const Row &r : all) {
        if (first.isEmpty() || r.month() < first)
            first = r.month();
        if (last.isEmpty() || r.month() > last)
            last = r.month();
    }
    if (first.isEmpty())
        return {};
    if (!s.closed.isEmpty() && s.closed.lastKey() > last)
        last = s.closed.lastKey();
    QStringList months;
    for (QString m = first; m <= last; m = nextMonth(m))
        months << m;
    return months;
}

// Recomputes the ledger of `db` and lists every difference.
inline Result recompute(db::Database &db, const Settings &s)
{
    Result res;
    const Ledger ledger(db);
    res.differences += ledger.productDifferences();
    const QStringList months = monthSpan(ledger.all, s);
    if (months.isEmpty())
        return res;
    for (const QString &item : itemOrder(ledger.all)) {
        ItemBook book(ledger, item);
        const QStringList whs = book.byWh.keys();
        for (const QString &month : months) {
            QStringList present;
            for (const QString &w : whs)
                if (book.firstMonth.value(w) <= month)
                    present << w;
            if (!present.isEmpty())
                MonthSolve(ledger, s, book, res, item, month, present).run();
        }
    }
    return res;
}

}  // namespace kelvo::test::monthref
