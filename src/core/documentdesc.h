#pragma once
// The registry of document kinds: everything the one document form frame,
// the line pickers, the price history, the report manager, the business
// history, the ledger rebuild, the master-row guards, the lists and the menu
// need to know of a kind, in one place. Screens and services take their
// names from here and never spell a table, view or column of a kind
// themselves; the lists that still name kinds in their own order (the menu,
// the query screens, the usage checks of the master rows) are checked
// against this registry by the tests.

#include "core/masterkind.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

// Which price family proposes a line's unit price, discount and tax.
enum class PriceFamily {
    Purchase,  // purchase price source, DefaultDiscount, supplier / purchase tax (StockinTax)
    Sales,     // GetSalesUnitPrice, customer discount, customer / sales tax (SalesStockinTax)
    Stock,     // cost price at the warehouse
    None,      // no price (cost adjustment, bill of materials)
};

// A master row the kind's documents name: the table (empty: the kind's
// master table) and the column that holds its key.
struct MasterReference {
    masters::Master master = masters::Master::Item;
    QString column;
    QString table;
};

struct DocumentDescription {
    QString formName;      // "FrmStockin": object name, settings section, screen registry
    QString rightsKey;     // FormName of its rights row (compared without case)
    QString caption;       // "采购入库单": window caption and title label
    QString prefix;        // "CR"
    QString numberTitle;   // title handed to NextDocumentNumber
    QString masterTable;   // "StockinMasterTable"
    QString detailTable;   // "StockinDetailTable"
    QString masterView;    // "StockinMasterView": the document list
    QString detailView;    // "StockinDetailView": the lines of one document
    QString lineView;      // "StockinView": lines with their header (price history, pickers)
    QString keyColumn;     // "StockinNo"
    QString dateColumn;    // "StockinDate"
    QString statusColumn;  // "StockinCheckStatus"; empty: the kind has no audit
    QString partnerColumn;      // "StockinCustomerNo" (master table and line view)
    QString partnerNameColumn;  // "VardonName" (views)
    QString quantityColumn;     // line quantity in the line view: "ItemQuantity"
    QString amountColumn;       // line amount in the line view: "ItemPrice"
    QString reportGroup;   // "采购入库单": ReportType of its templates
    QString reportView;    // "RStockin"
    QString reportSort;    // "StockinNo,Itm"
    QString settingsTable; // "StockinSetTable"
    QString settingsView;  // "StockinSetView"
    int pickerKind = 0;    // kind of the item picker (its Tag)
    QString scanKind;      // kind string of the barcode dialog; empty: none
    PriceFamily priceFamily = PriceFamily::None;

    QString personColumn;     // master: who handled it ("StockinUserNo")
    QString totalColumn;      // master: the document's amount ("StockinTotalPrice")
    QString warehouseColumn;  // master: the warehouse of its lines (a transfer's: the one it leaves)
    QString checkUserColumn;  // master: who audited or cancelled; empty: the audit keeps none
    QString checkDateColumn;  // master: when
    // The master rows it names besides its partner and person: warehouses,
    // accounts, the items of its line tables.
    QList<MasterReference> references;

    // Business history (GetLS): its kind word ("采购入库单") and place in
    // the history's kind menu; empty / 0: not in the history.
    QString historyType;
    int historyPlace = 0;
    // Place among the kinds whose audited documents a ledger rebuild posts
    // again, in posting order; 0: the kind posts no stock.
    int rebuildPlace = 0;

    QString menuEntry;          // object name of its main-menu command ("dxBarButton20")
    QString listForm;           // its document list ("FrmFindStockin"); empty: none
    QStringList lineListForms;  // its line detail screens ("FrmFindStockinDetail")
};

// Every document screen that has a description, in menu order.
const QList<DocumentDescription> &documentDescriptions();
// The description of a form name (case ignored); nullptr when none.
const DocumentDescription *documentDescription(const QString &formName);
// The one of a form name that must be there (asserts, and throws
// std::logic_error in a build without asserts, when it is not).
const DocumentDescription &describedKind(const QString &formName);

// Copies the names a save reads of its kind into a layout that keeps them
// under these member names (number prefix and title, tables, key, date,
// status, partner, person, warehouse and total columns).
template <class Layout>
void takeDescribedNames(Layout &l, const DocumentDescription &d)
{
    l.prefix = d.prefix;
    l.title = d.numberTitle;
    l.master = d.masterTable;
    l.detail = d.detailTable;
    l.key = d.keyColumn;
    l.date = d.dateColumn;
    l.status = d.statusColumn;
    l.customer = d.partnerColumn;
    l.user = d.personColumn;
    l.warehouse = d.warehouseColumn;
    l.totalPrice = d.totalColumn;
}

// Every master row a kind names: its partner, its person, then its other
// references, each with its table filled in.
QList<MasterReference> masterReferences(const DocumentDescription &kind);

// The kinds of the business history in the order of its kind menu.
QList<const DocumentDescription *> historyDescriptions();
// The kinds a ledger rebuild posts, in posting order.
QList<const DocumentDescription *> rebuildDescriptions();

// Statements of the price history of one item over the line view of a kind
// with a partner (stock documents have none),
// newest first, with the columns AppNo, AppDate, CustomerNo, CustomerName,
// Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial,
// ItemDefine1, ItemDefine2, ItemUnit, Quantity, UnitPrice, Discount, Rate,
// TaxPrice, Price. The item is bound as :A1, the partner (own-partner
// statement only) as :A2.
QString priceHistoryStatement(const DocumentDescription &kind, bool ownPartnerOnly);

}  // namespace kelvo
