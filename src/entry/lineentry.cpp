/*
 * Writes an item into a row of a document's line grid and works out the money cells of that row.
 * Columns are found by role in the kind's line roles, so the same code serves grids laid out
 * differently. appendItemLine picks the row, refuses duplicates, lets fillItemLine write the
 * cells, places the cursor and then notifies the host. fillItemLine hands over to recalcLine once
 * quantity and price stand in the row, because recalcLine reads its factors back from the cells.
 * Partner, date and warehouse come from the LineEntryHost, the firm's options from login().
 */
#include "entry/lineentry.h"

#include "base/money.h"
#include "core/documentdesc.h"
#include "core/helpers.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "db/costing.h"
#include "db/database.h"
#include "platform/linegrid.h"

#include <algorithm>
#include <iterator>

namespace kelvo::entry {

namespace {

using R = LineRole;

// An item grid without a description of its own.
struct OwnItemGrid {
    int kind = 0;
    LineRoles roles;
    PriceFamily family = PriceFamily::None;
    const DocumentDescription *secondOf = nullptr;  // the kind whose second grid it is
};

// The assembly's outgoing parts (the second grid of the one kind that has
// one with items: its secondLineRoles and price family) and a bill of
// materials (the stock documents' columns, no price), with kinds after
// those of the descriptions.
const QList<OwnItemGrid> &ownItemGrids()
{
    // Built once at the first call and never changed afterwards, so pointers and references into
    // the list stay good. The stored &d also relies on documentDescriptions() handing out a
    // lasting list.
    static const QList<OwnItemGrid> grids = [] {
        QList<OwnItemGrid> out;
        for (const DocumentDescription &d : documentDescriptions())
            if (d.secondLineRoles.has(R::Item)) {
                // The number 14 is fixed, so a second description with such a grid would share it
                // and ownItemGrid would find only the first. The assertion works in debug builds
                // only.
                Q_ASSERT_X(out.isEmpty(), "ownItemGrids", "one kind with a second item grid");
                out.append({14, d.secondLineRoles, d.priceFamily, &d});
            }
        // The null secondOf is what billOfMaterialsKind recognises this entry by.
        out.append({15, stockLineRoles(), PriceFamily::None, nullptr});
        return out;
    }();
    return grids;
}

const OwnItemGrid *ownItemGrid(int kind)
{
    for (const OwnItemGrid &g : ownItemGrids())
        if (g.kind == kind)
            return &g;
    return nullptr;
}

// The kind's description (nullptr for the grids above).
const DocumentDescription *describedPickerKind(int kind)
{
    // 0 stands for "no kind" in this code, so it is turned away before it could match a
    // description's pickerKind.
    if (kind <= 0)
        return nullptr;
    for (const DocumentDescription &d : documentDescriptions())
        if (d.pickerKind == kind)
            return &d;
    return nullptr;
}

PriceFamily familyOf(int kind)
{
    // An unknown kind falls through both lookups and gives None, the same answer as a bill of
    // materials. None therefore does not tell whether a kind exists; isKnownKind does.
    if (const DocumentDescription *d = describedPickerKind(kind))
        return d->priceFamily;
    const OwnItemGrid *g = ownItemGrid(kind);
    return g ? g->family : PriceFamily::None;
}

bool isPurchase(int kind) { return familyOf(kind) == PriceFamily::Purchase; }
bool isSales(int kind) { return familyOf(kind) == PriceFamily::Sales; }
// Kinds whose lines are quantity, unit price and amount: no tax, no count.
bool isStockAmount(int kind)
{
    // recalcLine asks this before isCounted. Without the CountedQuantity exclusion a count that
    // has these three columns would get book quantity times price as its amount instead of the
    // difference times price.
    const LineRoles &r = itemLineRoles(kind);
    return r.has(R::Quantity) && r.has(R::UnitPrice) && r.has(R::Amount) && !r.has(R::Tax) &&
           !r.has(R::CountedQuantity);
}
bool isKnownKind(int kind) { return itemLineRoles(kind).has(R::Item); }
// A stock count's lines: a book and a counted quantity.
bool isCounted(int kind) { return itemLineRoles(kind).has(R::CountedQuantity); }

// An empty cell reads as 0 here. Where empty means something other than 0, the callers look at the
// cell's text first.
double cellNumber(const ui::LineGrid *g, int row, int col) { return g->number(row, col).value_or(0); }

QString field(const QSqlRecord &r, const char *name)
{
    // A column the query did not select gives an empty string, so a record with fewer columns can
    // still be read.
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QString() : r.value(i).toString();
}

QString inOutFlag(const ItemLineSource &item)
{
    // Anything but 是, an empty value included, becomes N.
    return item.ItemInOut.trimmed() == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N");
}

// The stock of the item in the warehouse (0 without a row).
double bookQuantity(db::Database &db, const QString &warehouseNo, const QString &itemNo)
{
    const QVariant v = db.scalar(
        QStringLiteral("Select StocksQuantity From StocksTable where WarehouseNo=:A1 and ItemNo=:A2"),
        {{QStringLiteral("A1"), warehouseNo}, {QStringLiteral("A2"), itemNo}});
    return v.isValid() && !v.isNull() ? v.toDouble() : 0;
}

}  // namespace

int secondGridKind(const DocumentDescription &kind)
{
    // Compared by form name and not by address, so a copy of the description finds its grid too.
    for (const OwnItemGrid &g : ownItemGrids())
        if (g.secondOf && g.secondOf->formName == kind.formName)
            return g.kind;
    return 0;
}

int billOfMaterialsKind()
{
    for (const OwnItemGrid &g : ownItemGrids())
        if (!g.secondOf)
            return g.kind;
    return 0;
}

const LineRoles &itemLineRoles(int kind)
{
    // The grids defined here take precedence over the descriptions; the reference points into the
    // static list and outlives the call.
    if (const OwnItemGrid *g = ownItemGrid(kind))
        return g->roles;
    return lineRolesOf(kind);
}

int lineKindOfScanKind(const QString &scanKind)
{
    // The registry of document kinds pairs each barcode kind with its picker kind.
    if (scanKind.isEmpty())
        return 0;
    for (const DocumentDescription &d : documentDescriptions())
        if (d.scanKind == scanKind)
            return d.pickerKind;
    return 0;
}

ItemLineSource ItemLineSource::fromRecord(const QSqlRecord &r)
{
    ItemLineSource s;
    s.ItemNo = field(r, "ItemNo");
    s.ItemName = field(r, "ItemName");
    s.ItemSpec = field(r, "ItemSpec");
    s.ItemColor = field(r, "ItemColor");
    s.ItemLogo = field(r, "ItemLogo");
    s.ItemMaterial = field(r, "ItemMaterial");
    s.ItemDefine1 = field(r, "ItemDefine1");
    s.ItemDefine2 = field(r, "ItemDefine2");
    s.ItemUnit = field(r, "ItemUnit");
    s.ItemUnit1 = field(r, "ItemUnit1");
    s.ItemStockinUnit = field(r, "ItemStockinUnit");
    s.ItemSalesUnit = field(r, "ItemSalesUnit");
    s.ItemInOut = field(r, "ItemInOut");
    return s;
}

QString lineUnitFor(int kind, const ItemLineSource &item)
{
    // Only this exact text selects the main unit. An empty unit setting therefore takes ItemUnit1
    // in the purchase and sales families, even if ItemUnit1 is blank.
    const QString main = QStringLiteral("主单位");
    if (isPurchase(kind))
        return item.ItemStockinUnit == main ? item.ItemUnit : item.ItemUnit1;
    if (isSales(kind))
        return item.ItemSalesUnit == main ? item.ItemUnit : item.ItemUnit1;
    return item.ItemUnit;
}

void fillItemLine(db::Database &db, LineEntryHost &host, int kind, int row, const ItemLineSource &item,
                  const LineFill &fill)
{
    ui::LineGrid *g = host.lineGrid(kind);
    if (!g || !isKnownKind(kind) || row < 0 || row >= g->rowCount())
        return;
    const LoginState &l = login();
    const LineRoles &col = itemLineRoles(kind);
    const QString unit = lineUnitFor(kind, item);
    // The item's number and fields stand side by side from the item column on.
    const QString texts[] = {item.ItemNo,   item.ItemName,     item.ItemSpec,    item.ItemColor,
                             item.ItemLogo, item.ItemMaterial, item.ItemDefine1, item.ItemDefine2};
    // Eight neighbouring columns are written without a role of their own: with the item column at
    // 2, the number goes to 2 and ItemDefine2 to 9. A column inserted among them in a kind's
    // layout would be overwritten.
    for (int i = 0; i < int(std::size(texts)); ++i)
        g->setText(row, col.column(R::Item) + i, texts[i]);
    g->setText(row, col.column(R::Unit), unit);
    if (!col.has(R::Quantity))
        return;  // lines of amounts only (a cost adjustment) take the item and its unit

    // For a quantity of 12 the price is asked for 12 when the flag is set and for 1 otherwise; the
    // line gets 12 as its quantity either way.
    const double priceQuantity = fill.quantityToPricePolicy ? fill.quantity : 1;
    if (isCounted(kind)) {
        const QString wh = host.warehouseNo(kind);
        // On a count the Quantity column holds the book stock, so fill.quantity never goes there.
        g->setNumber(row, col.column(R::Quantity), bookQuantity(db, wh, item.ItemNo));
        g->setNumber(
            row, col.column(R::UnitPrice),
            RoundTo(db::proc::GetCostPrice(db, wh, item.ItemNo, item.ItemUnit, l.CostType), l.UnitPriceDecimals));
        // Without the flag the counted cell is not written, and recalcLine stops before the
        // difference as long as that cell is empty.
        if (fill.counted)
            g->setNumber(row, col.column(R::CountedQuantity), fill.quantity);
        recalcLine(host, kind, row);
        return;
    }

    g->setNumber(row, col.column(R::Quantity), fill.quantity);
    if (isPurchase(kind) || isSales(kind)) {
        const QString partner = host.partnerNo();
        const QDate date = host.documentDate();
        // The host's default discount stands unless a sales kind with the CustomerDiscount option
        // replaces it below.
        double price = 0, discount = host.defaultDiscount(), rate = 0;
        if (isPurchase(kind)) {
            // The price is asked for the unit written into the line, which may be ItemUnit1,
            // whereas the cost prices in the other branches are asked for ItemUnit.
            price = GetPurchaseUnitPrice(db, partner, item.ItemNo, unit, priceQuantity, date, PurchasePriceOptions::fromLogin(l));
            rate = l.StockinCustomerTax ? host.partnerTax() : l.StockinTaxRate;
        } else {
            price = GetSalesUnitPrice(db, partner, item.ItemNo, unit, priceQuantity, date, SalesPriceOptions::fromLogin(l));
            if (l.CustomerDiscount)
                discount = GetCustomerDiscount(db, partner);
            rate = l.SalesCustomerTax ? host.partnerTax() : l.SalesStockinTaxRate;
        }
        g->setNumber(row, col.column(R::UnitPrice), price);
        // Read before it is overwritten. With keepNonZeroDiscount a 90 in the row stays, while a 0
        // or an empty cell takes the new discount.
        const double before = cellNumber(g, row, col.column(R::Discount));
        if (!(fill.keepNonZeroDiscount && before != 0))
            g->setNumber(row, col.column(R::Discount), discount);
        g->setNumber(row, col.column(R::TaxRate), rate);
        if (col.has(R::NeedDate))
            g->setText(row, col.column(R::NeedDate), SqlDate(l.BusinessDate));
        if (col.has(R::Assembled))
            g->setText(row, col.column(R::Assembled), inOutFlag(item));
    } else if (familyOf(kind) == PriceFamily::None) {
        // Written explicitly so that a price left by an item that stood in the row before does not
        // survive.
        g->setNumber(row, col.column(R::UnitPrice), 0);  // no price proposed (a bill of materials)
    } else {
        g->setNumber(row, col.column(R::UnitPrice),
                     RoundTo(db::proc::GetCostPrice(db, host.warehouseNo(kind), item.ItemNo, item.ItemUnit, l.CostType),
                             l.UnitPriceDecimals));
    }
    // Has to come last, since it computes from the quantity, price, discount and rate cells
    // written above.
    recalcLine(host, kind, row);
}

void recalcLine(LineEntryHost &host, int kind, int row)
{
    ui::LineGrid *g = host.lineGrid(kind);
    if (!g || row < 0 || row >= g->rowCount())
        return;
    const LoginState &l = login();
    const LineRoles &col = itemLineRoles(kind);
    auto cell = [&](R role) { return cellNumber(g, row, col.column(role)); };
    // An amount as money; one beyond its range leaves the cell empty (the
    // save refuses the line).
    auto putMoney = [&](R role, std::optional<Money> m) {
        if (m)
            g->setNumber(row, col.column(role), m->toDouble());
        else
            g->setText(row, col.column(role), QString());
    };
    // A quantity finer than the firm keeps is rounded to its places where it
    // enters (typed or imported), so that the line's amount is that of the
    // quantity the document's total counts.
    for (R role : {R::Quantity, R::CountedQuantity}) {
        // An empty cell stays empty and does not turn into 0; on a count, empty means not counted
        // yet.
        if (!col.has(role) || g->text(row, col.column(role)).trimmed().isEmpty())
            continue;
        const std::optional<double> q = g->number(row, col.column(role));
        if (!q)
            continue;
        // With two places, 1.239 becomes 1.24. A negative setting is treated as 0 places, and a
        // value that is already rounded is not written again.
        const double kept = roundHalfAway(*q, std::max(0, l.QuantityDecimals));
        if (kept != *q)
            g->setNumber(row, col.column(role), kept);
    }
    if (isPurchase(kind) || isSales(kind)) {
        const bool included = isPurchase(kind) ? l.StockinTax : l.SalesStockinTax;
        // Tax and amount come from one calculation, so when it gives no result both cells are
        // emptied together.
        const std::optional<LineAmounts> a = tryLineTaxAndAmount(cell(R::Quantity), cell(R::UnitPrice), cell(R::Discount),
                                                                 cell(R::TaxRate), included, l.PriceDecimals);
        putMoney(R::Tax, a ? std::optional(a->tax) : std::nullopt);
        putMoney(R::Amount, a ? std::optional(a->amount) : std::nullopt);
    } else if (isStockAmount(kind)) {
        putMoney(R::Amount, tryLineAmount(cell(R::Quantity), cell(R::UnitPrice), l.PriceDecimals));
    } else if (isCounted(kind)) {
        // The difference and its amount once a counted quantity stands there.
        if (g->text(row, col.column(R::CountedQuantity)).trimmed().isEmpty())
            return;
        // Counted minus book, so missing stock is negative: book 10, counted 7 and price 2 give a
        // difference of -3 and an amount of -6. Rounding removes the residue of the floating-point
        // subtraction.
        const double diff = RoundTo(cell(R::CountedQuantity) - cell(R::Quantity), l.QuantityDecimals);
        g->setNumber(row, col.column(R::Difference), diff);
        putMoney(R::Amount, tryLineAmount(diff, cell(R::UnitPrice), l.PriceDecimals));
    }
}

int entryColumnAfterAppend(int kind, bool fromScanner)
{
    const LineRoles &col = itemLineRoles(kind);
    if (fromScanner) {
        // A kind without a description has no scanToQuantity and goes to the item column.
        const DocumentDescription *d = describedPickerKind(kind);
        return col.column(d && d->scanToQuantity ? R::Quantity : R::Item);
    }
    if (isCounted(kind))
        return col.column(R::CountedQuantity);
    // The quantity; a cost adjustment's amount.
    return col.column(col.has(R::Quantity) ? R::Quantity : R::Amount);
}

LineAppend appendItemLine(db::Database &db, LineEntryHost &host, int kind, const ItemLineSource &item,
                          double quantity, bool fromScanner)
{
    ui::LineGrid *g = host.lineGrid(kind);
    if (!g || !isKnownKind(kind))
        return LineAppend::UnknownKind;

    // The first row at or below the current one whose item number is empty;
    // rows above the cursor are left alone.
    const int itemColumn = itemLineRoles(kind).column(R::Item);
    // The search starts at the cursor, or at row 0 without a current line. With rows 0 to 2 filled
    // and the cursor on 1, target becomes 3, which may equal rowCount() and then means a row has
    // to be added.
    int target = std::max(0, g->currentLine());
    while (target < g->rowCount() && !g->text(target, itemColumn).trimmed().isEmpty())
        ++target;

    // Done before ensureRows so that a refusal leaves the grid untouched. All rows are compared,
    // those above the cursor too.
    if (login().ExistItem || isCounted(kind)) {
        for (int r = 0; r < g->rowCount(); ++r)
            if (r != target && g->text(r, itemColumn) == item.ItemNo)
                return LineAppend::Duplicate;
    }

    if (target >= g->rowCount())
        g->ensureRows(target + 1);

    LineFill fill;
    fill.quantity = quantity;
    fill.quantityToPricePolicy = fromScanner;
    fill.counted = fromScanner;
    fillItemLine(db, host, kind, target, item, fill);

    int col = entryColumnAfterAppend(kind, fromScanner);
    // A kind may lack the wanted column; the cursor then goes to the item cell.
    if (col < 0 || col >= g->columnCount())
        col = itemColumn;
    g->moveToCell(target, col);
    // fillItemLine does not notify the host, so this call is what brings the totals up to date,
    // after all cells are written.
    host.linesChanged(kind);
    return LineAppend::Added;
}

QString duplicateItemMessage(int kind, const QString &itemNo, bool fromScanner)
{
    const QString head = QStringLiteral("商品【") + itemNo + QStringLiteral("】已存在单据明细中");
    if (const DocumentDescription *d = describedPickerKind(kind)) {
        // A scanned duplicate without a tail of its own falls back to the ordinary tail, and only
        // then to the family's text.
        if (fromScanner && !d->scannedDuplicateTail.isEmpty())
            return head + d->scannedDuplicateTail;
        if (!d->duplicateItemTail.isEmpty())
            return head + d->duplicateItemTail;
    }
    if (isPurchase(kind) || isSales(kind))
        return head + QStringLiteral("，此商品选择将被忽略！");
    // Differs from the text above only in the exclamation mark, which is half-width here.
    return head + QStringLiteral("，此商品选择将被忽略!");
}

}  // namespace kelvo::entry
