#pragma once
// Line entry into a document's line grid: the one place that writes an item
// into a line the way a document kind wants it (unit, quantity, proposed
// price, discount, tax rate, tax and amount, the kind's extra columns), used
// alike by the multi-select item picker, the barcode dialog and typed item
// numbers. The document screen implements LineEntryHost; the picker and the
// dialog write through it, never through a screen's own variables.
//
// A kind (the picker's Tag) is a description's pickerKind, whose lineRoles
// and priceFamily say how its lines are written; the item grids without a
// description of their own (the assembly's outgoing parts, a bill of
// materials) have kinds of their own here (secondGridKind,
// billOfMaterialsKind).

#include <QDate>
#include <QSqlRecord>
#include <QString>

namespace kelvo {
struct DocumentDescription;
class LineRoles;
}  // namespace kelvo
namespace kelvo::db {
class Database;
}
namespace kelvo::ui {
class LineGrid;
}

namespace kelvo::entry {

// The kind of the second item grid of a kind (the assembly's outgoing
// parts, written by its description's secondLineRoles); 0 when it has none.
int secondGridKind(const DocumentDescription &kind);
// The kind of a bill of materials' grid (the stock documents' columns, no
// price proposed).
int billOfMaterialsKind();
// The line roles of a kind: a description's lineRoles by its pickerKind or
// those of one of the grids above; none for another kind.
const LineRoles &itemLineRoles(int kind);

// The kind of a barcode dialog kind string ("Stockin" -> 2); 0 for a string
// that names no kind with barcode entry (compared exactly).
int lineKindOfScanKind(const QString &scanKind);

// What a screen offers the line writers.
class LineEntryHost {
public:
    virtual ~LineEntryHost() = default;
    // The grid of a kind (AGrid; AGrid2 for the assembly's outgoing lines).
    virtual ui::LineGrid *lineGrid(int kind) = 0;
    // The partner number of the header (supplier or customer); empty when
    // none is chosen.
    virtual QString partnerNo() const { return {}; }
    // The warehouse whose cost prices and stock a kind's lines take.
    virtual QString warehouseNo(int kind) const { Q_UNUSED(kind); return {}; }
    virtual QDate documentDate() const = 0;
    // The user's DefaultDiscount for the kind (100 without settings).
    virtual double defaultDiscount() const { return 100; }
    // The chosen partner's CustomerTax.
    virtual double partnerTax() const { return 0; }
    // After lines were written: the totals and their follow-ups (the
    // automatic payment amount) are refreshed.
    virtual void linesChanged(int kind) = 0;
};

// An item as the line writers read it (ItemTable / ItemTableView columns).
struct ItemLineSource {
    QString ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2;
    QString ItemUnit, ItemUnit1, ItemStockinUnit, ItemSalesUnit, ItemInOut;
    static ItemLineSource fromRecord(const QSqlRecord &r);
};

// The unit a new line of the kind takes: the purchase family's by
// ItemStockinUnit, the sales family's by ItemSalesUnit ("主单位" ->
// ItemUnit, else ItemUnit1), other kinds the main unit.
QString lineUnitFor(int kind, const ItemLineSource &item);

// How a line is filled from an item.
struct LineFill {
    double quantity = 1;                 // the quantity (a stock count: the counted quantity, see `counted`)
    bool quantityToPricePolicy = false;  // the price policy proposes for this quantity (else 1)
    bool keepNonZeroDiscount = false;    // typed item numbers keep a discount that is not 0
    // A stock count: the quantity is the counted one (with the
    // difference and its amount); otherwise the counted column stays empty
    // for the user.
    bool counted = false;
};

// Writes the item into `row` as the kind wants it, each cell by its role
// in the kind's line roles (itemLineRoles): the item and its fields, unit, the
// quantity, the proposed unit price, discount and tax rate, tax and amount
// (or the kind's own columns), and the kind's extra columns. Neither the
// totals nor the row numbers are touched.
void fillItemLine(db::Database &db, LineEntryHost &host, int kind, int row, const ItemLineSource &item,
                  const LineFill &fill);

// Tax and amount of a row of the purchase and sales families from its
// quantity, unit price, discount and tax rate, by the family's tax mode;
// the amount of the stock kinds from quantity and unit price, of a count
// from the difference. A cell that is no number counts as 0.
void recalcLine(LineEntryHost &host, int kind, int row);

// The column the cursor goes to after a line was appended: the quantity
// (a stock count its counted quantity, a cost adjustment its amount) for
// the picker, the item number (the quantity where the description says
// scanToQuantity) for the barcode dialog.
int entryColumnAfterAppend(int kind, bool fromScanner);

enum class LineAppend { Added, Duplicate, UnknownKind };

// Writes the item into the first row at or below the grid's current row
// whose item cell is empty (a row is added when none is), as the kind
// wants it, with `quantity` (the picker 1, the barcode dialog its quantity
// box); refreshes the host's totals and renumbers. With the company option
// ExistItem (a stock count always) an item already in the item cell of another
// row is not written (Duplicate: the grid is left as it was, no row added);
// the caller shows the kind's message (duplicateItemMessage). The cursor
// goes to entryColumnAfterAppend of the new line. fromScanner: the barcode
// dialog's differences (the quantity also reaches the price policy, and on a
// stock count it is the counted quantity).
LineAppend appendItemLine(db::Database &db, LineEntryHost &host, int kind, const ItemLineSource &item,
                          double quantity, bool fromScanner);

// The warning shown for a refused duplicate of the kind: the description's
// duplicateItemTail (fromScanner: its scannedDuplicateTail) or the common
// one of its price family.
QString duplicateItemMessage(int kind, const QString &itemNo, bool fromScanner);

}  // namespace kelvo::entry
