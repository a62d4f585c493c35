#pragma once
// The description of each document screen: everything the one document form
// frame, the line pickers, the price history and the report manager need to
// know of a kind, in one place. Screens take their names from here and
// never spell a table, view or column of their kind themselves.

#include <QList>
#include <QString>

namespace kelvo {

// Which price family proposes a line's unit price, discount and tax.
enum class PriceFamily {
    Purchase,  // purchase price source, DefaultDiscount, supplier / purchase tax (StockinTax)
    Sales,     // GetSalesUnitPrice, customer discount, customer / sales tax (SalesStockinTax)
    Stock,     // cost price at the warehouse
    None,      // no price (cost adjustment, bill of materials)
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
};

// Every document screen that has a description, in menu order.
const QList<DocumentDescription> &documentDescriptions();
// The description of a form name (case ignored); nullptr when none.
const DocumentDescription *documentDescription(const QString &formName);

// Statements of the price history of one item over the line view of a kind
// with a partner (stock documents have none),
// newest first, with the columns AppNo, AppDate, CustomerNo, CustomerName,
// Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial,
// ItemDefine1, ItemDefine2, ItemUnit, Quantity, UnitPrice, Discount, Rate,
// TaxPrice, Price. The item is bound as :A1, the partner (own-partner
// statement only) as :A2.
QString priceHistoryStatement(const DocumentDescription &kind, bool ownPartnerOnly);

}  // namespace kelvo
