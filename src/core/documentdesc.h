#pragma once
// The registry of document kinds: everything the one document form frame,
// the line pickers, the price history, the report manager, the business
// history, the ledger rebuild, the master-row guards, the lists and the menu
// need to know of a kind, in one place. Screens and services take their
// names from here and never spell a table, view or column of a kind
// themselves. The fixed number prefixes and the main menu's commands of
// the kinds are read off here; the lists that still name kinds in their own
// order (the query screens) are checked against this registry by the tests.

#include "core/masterkind.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kelvo {

namespace posting {
enum class MoveKind;
}

struct GoodsAuditKind;

// Which price family proposes a line's unit price, discount and tax.
enum class PriceFamily {
    Purchase,  // purchase price source, DefaultDiscount, supplier / purchase tax (StockinTax)
    Sales,     // GetSalesUnitPrice, customer discount, customer / sales tax (SalesStockinTax)
    Stock,     // cost price at the warehouse
    None,      // no price (cost adjustment, bill of materials)
};

// What a column of a document's line grid holds. Screens and the line
// writers read and write a line's cells by role, through the kind's role
// map (LineRoles), never by a column number of their own.
enum class LineRole {
    Item,  // the item number (the item's name, model, colour, brand, material and fields follow it)
    ItemName,
    Unit,
    Quantity,         // a stock count: the book quantity
    CountedQuantity,  // a stock count: the quantity counted
    Difference,       // a stock count: counted less book
    UnitPrice,        // a stock count: the cost price
    Discount,
    TaxRate,
    Tax,
    Amount,
    NeedDate,           // orders: when the line is needed
    Delivered,          // orders: the quantity received or delivered so far
    SourceNo,           // the source document the line came from (order, delivery, receipt)
    SourceLine,         // the source document's line
    EstimateLine,       // the line of the estimate the line settles
    StatementQuantity,  // the quantity on a statement
    StatementNo,        // the statement the line is on
    CustomerOrder,      // the customer's order number
    Rebate,             // a rebate line (Y/N)
    Assembled,          // an assembled item (Y/N)
    AssemblyNo,         // the assembly the line made
    Note,
    // Lines that settle or restate other documents (payments, receipts,
    // statements).
    SourceDate,       // the date of the document the line settles
    Summary,          // the summary of the document the line settles
    SourceTotal,      // the total of the document the line settles
    SourceDiscount,   // its discount
    SourcePayable,    // what it asks to be paid
    SettledAmount,    // what was settled of it before
    OpenAmount,       // what is left open of the document the line settles
    DueDate,          // when the document the line settles is due
    SourceQuantity,   // a statement: the quantity of the source line
    SourceTax,        // a statement: the tax of the source line
    SourceAmount,     // a statement: the amount of the source line
    SettledQuantity,  // a statement: the quantity already on statements
    // Cash documents: an expense or income type and its invoice.
    CashType,
    InvoiceType,
    InvoiceNo,
};

// The columns of one line grid by role; a role the grid lacks has -1.
class LineRoles {
public:
    LineRoles() = default;
    LineRoles(std::initializer_list<std::pair<LineRole, int>> columns);
    int column(LineRole role) const { return m_columns.value(role, -1); }
    bool has(LineRole role) const { return m_columns.contains(role); }
    // The columns of those of `roles` the grid has.
    QSet<int> columnsOf(std::initializer_list<LineRole> roles) const;
    // These roles with `columns` added (or moved).
    LineRoles with(std::initializer_list<std::pair<LineRole, int>> columns) const;

private:
    QHash<LineRole, int> m_columns;
};

// The shared columns of the line grids: the goods documents' (item 1,
// its fields 2 to 8, unit 9, quantity 10, unit price 11, discount 12, tax
// rate 13, tax 14, amount 15), the stock documents' (quantity 10, unit
// price 11, amount 12), a stock count's (book 10, counted 11, difference
// 12, cost price 13, amount 14) and a cost adjustment's (amount 10).
LineRoles goodsLineRoles();
LineRoles stockLineRoles();
LineRoles countLineRoles();
LineRoles amountLineRoles();
// A payment's or receipt's lines (the documents it settles: number 1, date
// 2, summary 3, total 4, discount 5, payable 6, settled 7, open 8, amount 9, note 10; a receipt's invoice number 11),
// a cash document's (type 1, amount 2, invoice type 3 and number 4, note
// 5) and a statement's (the source line's item 1 to unit 9, quantity 10,
// price 11 to amount 15, number 16 and line 17; on the sales side the
// customer's order 18; then already settled, this quantity, tax, amount and
// note).
LineRoles settlementLineRoles(bool receivable);
LineRoles cashLineRoles();
// A repayment's advances (number 1, date 2, purpose 3, due 4, amount 5,
// open 6, repaid now 7); its expense lines are a cash document's.
LineRoles repaymentLineRoles();
LineRoles statementLineRoles(bool receivable);

// What a column of a document's tables or views holds, beside the columns a
// description names one by one (key, date, status, partner, person,
// warehouse, total): the screens and the saves take these by role from the
// kind's description (ColumnRoles), never by a name of their own.
enum class ColumnRole {
    Department,      // master: the department
    DepartmentName,  // master view: the department's name
    Reason,          // master: the movement type (异动原因)
    OtherNo,         // master: the related number (相关号码)
    Note,            // master: the note
    WorkDate,        // master: when it was entered
    WorkPerson,      // master: who entered it (制单人)
    WorkPersonName,  // master view: that user's name
    TotalQuantity,   // master: the quantity of its lines
    LineNote,        // detail: a line's note
    // The headers of the orders and of the goods documents with a partner.
    Address,         // master: where the goods go or come from (交货地点, 送货地址)
    Contact,         // master: the partner's contact
    Phone,           // master: the contact's phone
    Fax,             // master: the contact's fax
    PaymentType,     // master: how it is paid (付款方式)
    Account,         // master: the account paid from or into
    PaymentAmount,   // master: an order's prepayment or advance; paid or received at the audit
    InvoiceType,     // master: the kind of invoice
    InvoiceNo,       // master: the invoice's number
    Summary,         // master: the summary (摘要)
    EndDate,         // master: when payment is due
    FreePrice,       // master: the discount on the whole document (优惠金额)
    TotalTax,        // master: the tax of its lines
    TotalRebate,     // master: the amount of its rebate lines (返利)
    CarType,         // master: a delivery's vehicle (送货车号)
    Deliverer,       // master: who delivers it (送货人)
    Checker,         // master: who counts the goods out (点货人)
    MoneyType,       // master: a payment's or receipt's type ("预付款", "预收款")
    // Their lines.
    LineNeedDate,           // detail: when an order line is needed
    LineTaken,              // detail: what receipts or deliveries took of an order line
    LineSourceNo,           // detail: the document the line was drawn from
    LineSourceLine,         // detail: that document's line (its EstItm)
    LineSettledQuantity,    // detail: the quantity already on statements
    LineSettledNo,          // detail: the statements the line is on
    LineCost,               // detail: a sales line's cost price (set at the audit)
    LineCustomerOrder,      // detail: the customer's order number
    LineRebate,             // detail: a rebate line (Y/N)
    LineAssembled,          // detail: assembled at delivery (Y/N)
    LineAssemblyNo,         // detail: the assembly that made it
    // Cash documents with lines of types: the master's partner; a line's
    // type, amount, invoice type and invoice number.
    PartnerNo,              // master: the partner (单位)
    LineType,               // detail: the expense or income type
    LineAmount,             // detail: the amount
    LineInvoiceType,        // detail: the kind of invoice
    LineInvoiceNo,          // detail: the invoice's number
};

// Is a column of this role in the kind's detail table (else its master
// table, or its master view for the names)?
bool isLineColumnRole(ColumnRole role);

// The columns of a kind by role; a role the kind lacks has an empty name.
class ColumnRoles {
public:
    ColumnRoles() = default;
    ColumnRoles(std::initializer_list<std::pair<ColumnRole, QString>> columns);
    QString column(ColumnRole role) const { return m_columns.value(role); }
    bool has(ColumnRole role) const { return m_columns.contains(role); }
    QList<ColumnRole> roles() const { return m_columns.keys(); }

private:
    QHash<ColumnRole, QString> m_columns;
};

// Which open items (应付 / 应收帐款) a kind's audit writes, one per document.
enum class OpenItemSide { None, Payable, Receivable };

// Where a master row that a document names keeps the row from its delete:
// its place among the places the master's delete asks in turn (1 first) and
// the word the refusal names that place by ("销售出库单", "库存调拔单").
struct DeleteGuard {
    int place = 0;
    QString label = {};
};

// A master row the kind's documents name: the table (empty: the kind's
// master table) and the column that holds its key.
struct MasterReference {
    masters::Master master = masters::Master::Item;
    QString column;
    QString table = {};  // empty: the document's header table
    DeleteGuard guard = {};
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
    // The columns of its line grid by role (none: no line grid), and of a
    // second grid (the assembly's outgoing parts).
    LineRoles lineRoles;
    LineRoles secondLineRoles;
    QString scanKind;      // kind string of the barcode dialog; empty: none
    PriceFamily priceFamily = PriceFamily::None;

    QString personColumn;     // master: who handled it ("StockinUserNo")
    QString totalColumn;      // master: the document's amount ("StockinTotalPrice")
    QString warehouseColumn;  // master: the warehouse of its lines (a transfer's: the one it leaves)
    QString checkUserColumn;  // master: who audited or cancelled; empty: the audit keeps none
    QString checkDateColumn;  // master: when
    // Its other columns by role.
    ColumnRoles columns;
    // The master rows it names besides its partner and person: warehouses,
    // accounts, the items of its line tables.
    QList<MasterReference> references;
    // Where its partner and its person keep their rows from a delete.
    DeleteGuard partnerGuard;
    DeleteGuard personGuard;

    // Business history (GetLS): its kind word ("采购入库单") and place in
    // the history's kind menu; empty / 0: not in the history.
    QString historyType;
    int historyPlace = 0;
    // Place among the kinds whose audited documents a ledger rebuild posts
    // again, in posting order; 0: the kind posts no stock.
    int rebuildPlace = 0;
    // The audit of a kind that posts stock: the columns it reads and the
    // ledger lines it posts (a rebuild posts them again); null for the others.
    const GoodsAuditKind &(*goodsAudit)() = nullptr;
    // The open items its audit writes; the open-item lists open its documents.
    OpenItemSide openItems = OpenItemSide::None;

    // Orders and the goods documents with a partner: what their saves
    // refuse (%1: the line) and how they hang together.
    QString noNumberRefusal;    // the number series gave no number
    bool takesGoodsBack = false;  // lines below 0 are kept (a receipt may take goods back)
    QString sourceOrderForm;    // the orders its lines take from ("FrmSpeakfor"); empty: none
    QString overOrderRefusal;   // a line takes more than is open on its order line
    // Orders: what a change or delete may not undo of what was taken from
    // them, and the prepayment (advance) their audit books as a document of
    // the money kind prepaymentForm ("FrmDue"), of that kind's type
    // prepaymentType, with a journal note (%1 partner, %2 its name).
    QString takenUnitRefusal, takenBelowRefusal, takenLineRefusal, takenDeleteRefusal;
    QString prepaymentForm, prepaymentType, prepaymentNoNumberRefusal, prepaymentJournalNote,
        prepaymentWrittenOffRefusal;
    OpenItemSide prepaymentSide = OpenItemSide::None;  // Payable: money goes out
    // Payments and receipts: the tables of their write-offs ("CXTable") and
    // of the open items they settle ("DueAboutTable").
    QString writeOffTable, openItemTable;

    QString menuEntry;          // object name of its main-menu command ("dxBarButton20")
    QString listForm;           // its document list ("FrmFindStockin"); empty: none
    QStringList lineListForms;  // its line detail screens ("FrmFindStockinDetail")

    // A stock document of quantity and price lines without a partner (the
    // other stock-in and stock-out, the transfer, the count), saved,
    // audited and served by core/stockdocs.h; stockMove empty: another kind.
    std::optional<posting::MoveKind> stockMove;  // what its audit posts (a transfer also its TransferIn)
    QString moveDirection;          // MoveType of its reasons ("入库" / "出库"); empty: it has none
    QString toWarehouseColumn;      // master: the warehouse a transfer's lines enter; empty: none
    bool countedLines = false;      // counted quantities: the audit posts their difference to the book
    QString postedQuantityColumn;   // detail: the quantity the audit posts; empty: quantityColumn
    // Its refusal of a save without a number and whether its lines may go
    // below 0 are noNumberRefusal and takesGoodsBack above.

    // Cash documents with lines of expense or income types: which way the
    // money moves, what the journal says, where the line types are listed
    // and the refusal of a line without its type (the columns are in
    // `columns`, the refusal without a number is noNumberRefusal above).
    int moneySign = 0;           // -1: out of the account, +1: into it; 0: not such a document
    QString journalCase;         // the journal row's MoveCase ("费用支出")
    QString journalNote;         // its note before the summary; %1: the person's number and name
    QString lineTypeTable;       // the dictionary of its line types ("OtherPaymentTypeTable")
    QString lineTypeListColumn;  // and its column ("OtherPaymentType")
    QString noLineTypeText;      // a line without its type

    // Item lines: the barcode dialog leaves the cursor on a new line's
    // quantity (else on its item), and the end of the warning on an item
    // already in the lines (empty: the common one of its price family;
    // the barcode dialog's own when it differs).
    bool scanToQuantity = false;
    QString duplicateItemTail;
    QString scannedDuplicateTail;
};

// Every document screen that has a description, in the order of the
// numbering table (each side's statement after its payment or receipt).
const QList<DocumentDescription> &documentDescriptions();
// The description of a form name (case ignored); nullptr when none.
const DocumentDescription *documentDescription(const QString &formName);
// The one of a form name that must be there (asserts, and throws
// std::logic_error in a build without asserts, when it is not).
const DocumentDescription &describedKind(const QString &formName);

// The line roles of a description's pickerKind; none for another kind (the
// item grids without a description have theirs in entry/lineentry.h).
const LineRoles &lineRolesOf(int lineKind);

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
// The places of every kind that keep rows of the master from a delete, in
// the order of their guard places.
QList<MasterReference> guardedReferences(masters::Master master);

// One entry for each described kind a family takes, made once from the
// descriptions and found by the kind's form name (case ignored); a kind
// the family does not take is a programming error (std::logic_error).
template <class Entry>
class PerKind {
public:
    template <class Takes, class Make>
    PerKind(Takes takes, Make make)
    {
        for (const DocumentDescription &d : documentDescriptions())
            if (takes(d))
                m_entries.emplace(d.formName.toLower(), make(d));
    }
    const Entry &of(const DocumentDescription &kind, const char *refusal) const
    {
        const auto found = m_entries.find(kind.formName.toLower());
        if (found == m_entries.end())
            throw std::logic_error(refusal + kind.formName.toStdString());
        return found->second;
    }

private:
    std::map<QString, Entry> m_entries;
};

// The kinds of the business history in the order of its kind menu.
QList<const DocumentDescription *> historyDescriptions();
// The kinds a ledger rebuild posts, in posting order.
QList<const DocumentDescription *> rebuildDescriptions();

// The prefixes of the kinds whose audit writes open items of the side.
QStringList openItemPrefixes(OpenItemSide side);

// Statements of the price history of one item over the line view of a kind
// with a partner (stock documents have none),
// newest first, with the columns AppNo, AppDate, CustomerNo, CustomerName,
// Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial,
// ItemDefine1, ItemDefine2, ItemUnit, Quantity, UnitPrice, Discount, Rate,
// TaxPrice, Price. The item is bound as :A1, the partner (own-partner
// statement only) as :A2.
QString priceHistoryStatement(const DocumentDescription &kind, bool ownPartnerOnly);

}  // namespace kelvo
