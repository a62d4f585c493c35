/*
 * Describes each document kind as data: its tables, views, column names, grid layout, texts and
 * number series, so that other code can work on a kind without naming it. One builder per kind
 * fills a local description and ends in describe(); makeDescriptions gathers the results and
 * documentDescriptions keeps them in one constant list. The lookups walk that list by form name,
 * picker kind, place or open item side, and several hand out pointers or references into it. A
 * builder runs while the list is still being made, so it must not look up another kind itself.
 */
#include "core/documentdesc.h"

#include "core/assemblydoc.h"
#include "core/costadjust.h"
#include "core/documentkinds.h"
#include "core/goodsaudit.h"
#include "core/purchaseaudit.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/stockdocs.h"

#include <algorithm>
#include <stdexcept>

namespace kelvo {

using masters::Master;

namespace {

// The other stock-in and stock-out documents: their columns by role, named
// after the kind ("InStocksDept").
ColumnRoles otherStockColumns(const QString &stem)
{
    // The stem is the column prefix, so "OutStocks" gives OutStocksDept, OutStocksMasterNote and
    // OutStocksDetailNote. Both callers depend on their tables following this pattern to the
    // letter; a column that departs from it needs a list of its own. The transfer document has
    // such a list: the same pattern under "Move", but without a Reason column. The reason is
    // stored here in a column ending in "Type", while the two return documents keep it in one
    // ending in "Case".
    return {{ColumnRole::Department, stem + QStringLiteral("Dept")},
            {ColumnRole::DepartmentName, stem + QStringLiteral("DeptName")},
            {ColumnRole::Reason, stem + QStringLiteral("Type")},
            {ColumnRole::OtherNo, stem + QStringLiteral("OtherNo")},
            {ColumnRole::Note, stem + QStringLiteral("MasterNote")},
            {ColumnRole::WorkDate, stem + QStringLiteral("WorkDate")},
            {ColumnRole::WorkPerson, stem + QStringLiteral("WorkPerson")},
            {ColumnRole::WorkPersonName, stem + QStringLiteral("WorkPersonName")},
            {ColumnRole::TotalQuantity, stem + QStringLiteral("TotalQuantity")},
            {ColumnRole::LineNote, stem + QStringLiteral("DetailNote")}};
}

// The cash documents with lines of types: their columns by role, named
// after the kind ("OtherPaymentDept").
ColumnRoles cashColumns(const QString &stem, const QString &lineType)
{
    // The line type column comes in as an argument because the two callers do not share a pattern
    // for it: the expense document uses plain MoneyType, the income document OtherAcceptMoneyType.
    // Everything else follows the stem. Mind the pair that looks alike: stem plus "Price" is the
    // amount of one line, while the builders set totalColumn to stem plus "TotalPrice" for the
    // header.
    return {{ColumnRole::Department, stem + QStringLiteral("Dept")},
            {ColumnRole::OtherNo, stem + QStringLiteral("OtherNo")},
            {ColumnRole::Note, stem + QStringLiteral("Note")},
            {ColumnRole::WorkDate, stem + QStringLiteral("WorkDate")},
            {ColumnRole::WorkPerson, stem + QStringLiteral("WorkPerson")},
            {ColumnRole::WorkPersonName, stem + QStringLiteral("WorkPersonName")},
            {ColumnRole::PaymentType, stem + QStringLiteral("Type")},
            {ColumnRole::Account, stem + QStringLiteral("Account")},
            {ColumnRole::Summary, stem + QStringLiteral("Summary")},
            {ColumnRole::PartnerNo, stem + QStringLiteral("CustomerNo")},
            {ColumnRole::LineType, lineType},
            {ColumnRole::LineAmount, stem + QStringLiteral("Price")},
            {ColumnRole::LineInvoiceType, stem + QStringLiteral("InvoiceType")},
            {ColumnRole::LineInvoiceNo, stem + QStringLiteral("InvoiceNo")},
            {ColumnRole::LineNote, stem + QStringLiteral("DetailNote")}};
}

// The kind's number series: its fixed prefix and the title handed to the
// numbering. The table of fixed prefixes is read off the descriptions.
DocumentDescription describe(const QString &prefix, const QString &numberTitle, DocumentDescription d)
{
    // The description is taken by value and handed back, so a builder can finish with one return
    // statement. Whatever the builder had put into these two fields before is overwritten. The
    // prefixes of the kinds are all different, and openItemPrefixes hands them out as the mark of
    // a kind, so a new kind needs a prefix that no other one uses.
    d.prefix = prefix;
    d.numberTitle = numberTitle;
    return d;
}

// A payment (FK) or receipt of money (XS): a partner's money against its
// documents, lines of the documents it settles; no audit.
DocumentDescription moneyDescription(bool pay)
{
    // One builder serves both directions: true gives the payment with its Due columns, false the
    // receipt of money with its Accept columns. No status column, line view, picker kind or goods
    // audit is set. The payment's number title is 采购付款单 although its caption is 付款单, so the two
    // texts cannot stand in for each other.
    DocumentDescription d;
    d.formName = pay ? QStringLiteral("FrmDue") : QStringLiteral("FrmAccept");
    // Copied from the field set just above, so the form name has to be assigned first; the other
    // way round the rights key would stay empty. The same order holds below for the detail view,
    // which copies the detail table, and for the report group and history type, which copy the
    // caption.
    d.rightsKey = d.formName;
    d.caption = pay ? QStringLiteral("付款单") : QStringLiteral("收款单");
    d.masterTable = pay ? QStringLiteral("DueMasterTable") : QStringLiteral("AcceptMasterTable");
    d.detailTable = pay ? QStringLiteral("DueDetailTable") : QStringLiteral("AcceptDetailTable");
    d.masterView = pay ? QStringLiteral("DueView") : QStringLiteral("AcceptView");
    // The lines are read straight from their table; the header alone has a view of its own.
    d.detailView = d.detailTable;
    d.keyColumn = pay ? QStringLiteral("DueNo") : QStringLiteral("AcceptNo");
    d.dateColumn = pay ? QStringLiteral("DueDate") : QStringLiteral("AcceptDate");
    d.partnerColumn = pay ? QStringLiteral("DueCustomerNo") : QStringLiteral("AcceptCustomerNo");
    d.partnerNameColumn = pay ? QStringLiteral("VardonName") : QStringLiteral("CustomerName");
    d.reportGroup = d.caption;
    d.reportView = pay ? QStringLiteral("RDue") : QStringLiteral("RAccept");
    d.settingsTable = pay ? QStringLiteral("DueSetTable") : QStringLiteral("AcceptSetTable");
    d.settingsView = pay ? QStringLiteral("DueSetView") : QStringLiteral("AcceptSetView");
    d.personColumn = pay ? QStringLiteral("DuePerson") : QStringLiteral("AcceptPerson");
    // The number is the place of this reference among all guarded references to partners, the text
    // is the name that goes with it. Places are counted separately for each kind of master record,
    // so 4 here and 4 in the person guard below are unrelated. guardedReferences sorts by the
    // number and leaves out places that are not above zero.
    d.partnerGuard = pay ? DeleteGuard{4, QStringLiteral("付款单")} : DeleteGuard{9, QStringLiteral("收款单")};
    d.personGuard = pay ? DeleteGuard{4, QStringLiteral("采购付款单")} : DeleteGuard{9, QStringLiteral("收款单")};
    d.totalColumn = pay ? QStringLiteral("DuePrice") : QStringLiteral("AcceptPrice");
    // The flag is turned round because settlementLineRoles asks for the receivable side: a payment
    // passes false and gets ten columns, a receipt passes true and gets an eleventh for the
    // invoice number.
    d.lineRoles = settlementLineRoles(!pay);
    d.historyType = d.caption;
    d.historyPlace = pay ? 4 : 9;
    d.menuEntry = pay ? QStringLiteral("dxBarButton22") : QStringLiteral("dxBarButton28");
    d.listForm = pay ? QStringLiteral("FrmFindDue") : QStringLiteral("FrmFindAccept");
    d.lineListForms = {pay ? QStringLiteral("FrmFindDueDetail") : QStringLiteral("FrmFindAcceptDetail")};
    // The type and the order a prepayment or advance names; its write-offs and open items.
    d.columns = {{ColumnRole::MoneyType, pay ? QStringLiteral("DueType") : QStringLiteral("AcceptType")},
                 {ColumnRole::OtherNo, pay ? QStringLiteral("DueOtherNo") : QStringLiteral("AcceptOtherNo")}};
    d.writeOffTable = pay ? QStringLiteral("CXTable") : QStringLiteral("AcceptCXTable");
    d.openItemTable = pay ? QStringLiteral("DueAboutTable") : QStringLiteral("AcceptAboutTable");
    // Both branches end in describe(), so prefix and number title are set together: FK with 采购付款单,
    // XS with 销售收款单.
    return pay ? describe(QStringLiteral("FK"), QStringLiteral("采购付款单"), d)
               : describe(QStringLiteral("XS"), QStringLiteral("销售收款单"), d);
}

// The statements: lines taken from receipts and returns (deliveries and
// sales returns) by their own picker, no item entry, no price family.
DocumentDescription statementDescription(bool purchase)
{
    // Nearly all names are made from this short prefix: AP gives FrmAP, APMasterTable, APNo and
    // RAP, AR the same names with AR. The partner name column breaks the pattern, being
    // APCustomerName on the purchase side but plain CustomerName on the sales side, so it is
    // spelled out for both below.
    const QString p = purchase ? QStringLiteral("AP") : QStringLiteral("AR");
    DocumentDescription d;
    d.formName = QStringLiteral("Frm") + p;
    d.rightsKey = d.formName;
    d.caption = purchase ? QStringLiteral("采购对帐单") : QStringLiteral("销售对帐单");
    d.masterTable = p + QStringLiteral("MasterTable");
    d.detailTable = p + QStringLiteral("DetailTable");
    d.masterView = p + QStringLiteral("MasterView");
    d.detailView = p + QStringLiteral("DetailView");
    d.keyColumn = p + QStringLiteral("No");
    d.dateColumn = p + QStringLiteral("Date");
    d.statusColumn = p + QStringLiteral("Status");
    d.partnerColumn = p + QStringLiteral("CustomerNo");
    d.partnerNameColumn = purchase ? QStringLiteral("APCustomerName") : QStringLiteral("CustomerName");
    // Quantity and amount name what the statement itself settles. The figures of the source
    // document stand in other grid columns, under the roles SourceQuantity and SourceAmount of
    // statementLineRoles.
    d.quantityColumn = p + QStringLiteral("Quantity");
    d.amountColumn = p + QStringLiteral("Price");
    d.reportGroup = d.caption;
    d.reportView = QStringLiteral("R") + p;
    // The prefix is joined to "No,Itm", which gives "APNo,Itm": sorted by document number and then
    // by line.
    d.reportSort = p + QStringLiteral("No,Itm");
    d.settingsTable = p + QStringLiteral("SetTable");
    d.settingsView = p + QStringLiteral("SetView");
    d.priceFamily = PriceFamily::None;
    // A purchase statement is the payable side, so the flag is turned round here as well. The
    // sales statement gets one more column, for the customer's order number, and its settlement
    // columns move one to the right.
    d.lineRoles = statementLineRoles(!purchase);
    d.personColumn = p + QStringLiteral("Person");
    d.partnerGuard = purchase ? DeleteGuard{14, QStringLiteral("采购对帐单")} : DeleteGuard{15, QStringLiteral("销售对帐单")};
    // The person places 21 and 22 lie far from the partner places 14 and 15 for the same
    // documents, because each kind of master record has its own sequence. When a place is changed,
    // compare it with the other guards of that master kind and not with its neighbours here.
    d.personGuard = purchase ? DeleteGuard{21, QStringLiteral("采购对帐单")} : DeleteGuard{22, QStringLiteral("销售对帐单")};
    d.checkUserColumn = p + QStringLiteral("CheckUser");
    d.checkDateColumn = p + QStringLiteral("CheckDate");
    // This puts the statement's prefix into openItemPrefixes: RD joins CR and CT on the payable
    // side, XD joins XC and ST on the receivable side.
    d.openItems = purchase ? OpenItemSide::Payable : OpenItemSide::Receivable;
    d.menuEntry = purchase ? QStringLiteral("dxbrbtn2") : QStringLiteral("dxBarButton153");
    d.listForm = QStringLiteral("FrmFind") + p;
    d.lineListForms = {QStringLiteral("FrmFind") + p + QStringLiteral("Detail")};
    return purchase ? describe(QStringLiteral("RD"), QStringLiteral("采购对帐单"), d)
                    : describe(QStringLiteral("XD"), QStringLiteral("销售对帐单"), d);
}

DocumentDescription describeSpeakfor()
{
    // This kind goes by two names, and they are not interchangeable: caption and history type say
    // 采购单, while report group, guards and number title say 采购订单. Changing one of these texts
    // leaves the others as they are.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmSpeakfor");
    d.rightsKey = QStringLiteral("FrmSpeakfor");
    d.caption = QStringLiteral("采购单");
    d.masterTable = QStringLiteral("SpeakforMasterTable");
    d.detailTable = QStringLiteral("SpeakforDetailTable");
    d.masterView = QStringLiteral("SpeakforMasterView");
    d.detailView = QStringLiteral("SpeakforDetailView");
    // The view that holds header and line data together. priceHistoryStatement selects from it, so
    // the key, date, partner, quantity and amount columns named in this description have to exist
    // there under the same names.
    d.lineView = QStringLiteral("SpeakforView");
    d.keyColumn = QStringLiteral("SpeakforNo");
    d.dateColumn = QStringLiteral("SpeakforDate");
    d.statusColumn = QStringLiteral("SpeakforCheckStatus");
    d.partnerColumn = QStringLiteral("SpeakforCustomerNo");
    d.partnerNameColumn = QStringLiteral("VardonName");
    d.quantityColumn = QStringLiteral("ItemQuantity");
    d.amountColumn = QStringLiteral("ItemPrice");
    d.reportGroup = QStringLiteral("采购订单");
    d.reportView = QStringLiteral("RSpeakfor");
    d.reportSort = QStringLiteral("SpeakforNo,Itm");
    d.settingsTable = QStringLiteral("SpeakforSetTable");
    d.settingsView = QStringLiteral("SpeakforSetView");
    d.pickerKind = 1;
    // Starts from the common goods columns 1 to 15 and adds its own behind them. The numbers are
    // positions in the line grid, so a new column in the middle means moving all later ones.
    // Delivered at 17 is the grid side of the LineTaken column listed further down, and the note
    // stands last.
    d.lineRoles = goodsLineRoles().with(
        {{LineRole::NeedDate, 16}, {LineRole::Delivered, 17}, {LineRole::EstimateLine, 18}, {LineRole::Note, 19}});
    d.scanKind = QStringLiteral("Speakfor");
    d.duplicateItemTail = QStringLiteral("，此商品选取将被忽略!");
    d.priceFamily = PriceFamily::Purchase;
    d.personColumn = QStringLiteral("SpeakforUserNo");
    d.totalColumn = QStringLiteral("SpeakforTotalPrice");
    // An empty table name means the header table, which masterReferences fills in later. The
    // account is a header column and leaves it empty; items are found on the lines, so the detail
    // table is named. Partner and employee do not belong in this list, as masterReferences adds
    // them from partnerColumn and personColumn, and they would then come out twice.
    d.references = {{Master::Account, QStringLiteral("AccountName"), {}, {1, QStringLiteral("采购订单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("SpeakforDetailTable"), {1, QStringLiteral("采购订单")}}};
    d.partnerGuard = {1, QStringLiteral("采购订单")};
    d.personGuard = {1, QStringLiteral("采购订单")};
    d.historyType = QStringLiteral("采购单");
    d.historyPlace = 1;
    d.menuEntry = QStringLiteral("dxBarButton19");
    d.listForm = QStringLiteral("FrmFindSpeakfor1");
    d.lineListForms = {QStringLiteral("FrmFindSpeakforDetail")};
    // Its header and line columns by role; what its saves refuse.
    d.columns = {{ColumnRole::Department, QStringLiteral("SpeakforDept")},
                 {ColumnRole::OtherNo, QStringLiteral("SpeakforOtherNo")},
                 {ColumnRole::Address, QStringLiteral("SpeakforAddress")},
                 {ColumnRole::Contact, QStringLiteral("SpeakforContact")},
                 {ColumnRole::Phone, QStringLiteral("SpeakforPhone")},
                 {ColumnRole::Fax, QStringLiteral("SpeakforFax")},
                 {ColumnRole::PaymentType, QStringLiteral("SpeakforPaymentType")},
                 {ColumnRole::Account, QStringLiteral("AccountName")},
                 {ColumnRole::PaymentAmount, QStringLiteral("PaymentPrice")},
                 {ColumnRole::TotalTax, QStringLiteral("SpeakforTotalTaxPrice")},
                 {ColumnRole::TotalQuantity, QStringLiteral("SpeakforTotalQuantity")},
                 {ColumnRole::Note, QStringLiteral("SpeakforNote")},
                 {ColumnRole::WorkPerson, QStringLiteral("SpeakforWorkUser")},
                 {ColumnRole::WorkPersonName, QStringLiteral("SpeakforWorkUserName")},
                 {ColumnRole::DepartmentName, QStringLiteral("UserTypeName")},
                 {ColumnRole::WorkDate, QStringLiteral("SpeakforWorkDate")},
                 {ColumnRole::LineNeedDate, QStringLiteral("SpeakforNeedDate")},
                 {ColumnRole::LineTaken, QStringLiteral("SpeakforStockinQuantity")},
                 {ColumnRole::LineNote, QStringLiteral("SpeakforDetailNote")}};
    d.noNumberRefusal = QStringLiteral("无法获得有效的采购单号码，请您稍候再试！");
    // The texts that start with "taken" belong to lines that have already been received in part:
    // the unit is fixed, the quantity may not fall below what arrived, and neither the line nor
    // the document may be deleted. %1 stands for the line number and has to stay in the two texts
    // that carry it.
    d.takenUnitRefusal = QStringLiteral("第【%1】项商品已有到货数量，不可更改单位！");
    d.takenBelowRefusal = QStringLiteral("第【%1】项商品的采购数量不可小于到货数量！");
    d.takenLineRefusal = QStringLiteral("当前明细已有到货数量，无法进行删除。");
    d.takenDeleteRefusal = QStringLiteral("当前单据已有交货资料，您无法进行删除作业。");
    // Names the payment form, and its being set at all is what makes documentStates treat this
    // kind as an order and give it the extra closed state. Clearing it would therefore change the
    // states of the document as well as its prepayment.
    d.prepaymentForm = QStringLiteral("FrmDue");
    d.prepaymentType = QStringLiteral("预付款");
    d.prepaymentSide = OpenItemSide::Payable;
    d.prepaymentNoNumberRefusal = QStringLiteral("无法获得有效的付款单号，请您稍候再试！");
    // %1 and %2 are filled in by position, so their order is part of the text: a rewording has to
    // keep both markers with the same meaning.
    d.prepaymentJournalNote = QStringLiteral("支付厂商【%1 %2】预付款");
    d.prepaymentWrittenOffRefusal = QStringLiteral("当前单据的预付款，已被单号为【%1】的单据所冲销！");
    return describe(QStringLiteral("CD"), QStringLiteral("采购订单"), d);
}

DocumentDescription describeStockin()
{
    // The goods receipt is the purchase order's counterpart: its lines can name an order line, it
    // has a warehouse, and it records who audited it and when. It sets no prepayment form, so
    // documentStates gives it the two audited states without the closed one.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmStockin");
    d.rightsKey = QStringLiteral("FrmStockin");
    d.caption = QStringLiteral("采购入库单");
    d.masterTable = QStringLiteral("StockinMasterTable");
    d.detailTable = QStringLiteral("StockinDetailTable");
    d.masterView = QStringLiteral("StockinMasterView");
    d.detailView = QStringLiteral("StockinDetailView");
    d.lineView = QStringLiteral("StockinView");
    d.keyColumn = QStringLiteral("StockinNo");
    d.dateColumn = QStringLiteral("StockinDate");
    d.statusColumn = QStringLiteral("StockinCheckStatus");
    d.partnerColumn = QStringLiteral("StockinCustomerNo");
    d.partnerNameColumn = QStringLiteral("VardonName");
    d.quantityColumn = QStringLiteral("ItemQuantity");
    d.amountColumn = QStringLiteral("ItemPrice");
    d.reportGroup = QStringLiteral("采购入库单");
    d.reportView = QStringLiteral("RStockin");
    d.reportSort = QStringLiteral("StockinNo,Itm");
    d.settingsTable = QStringLiteral("StockinSetTable");
    d.settingsView = QStringLiteral("StockinSetView");
    d.pickerKind = 2;
    // SourceNo and SourceLine at 16 and 17 belong to the columns SpeakforNo and SpeakforItm, which
    // name the order line a receipt line comes from. StatementQuantity and StatementNo belong to
    // APQuantity and APNo. The grid position and the database column are kept in two lists, so a
    // new line value usually needs an entry in both.
    d.lineRoles = goodsLineRoles().with({{LineRole::SourceNo, 16},
                                         {LineRole::SourceLine, 17},
                                         {LineRole::EstimateLine, 18},
                                         {LineRole::StatementQuantity, 19},
                                         {LineRole::StatementNo, 20},
                                         {LineRole::Note, 21}});
    d.scanKind = QStringLiteral("Stockin");
    d.duplicateItemTail = QStringLiteral("，此商品选取将被忽略!");
    d.priceFamily = PriceFamily::Purchase;
    d.personColumn = QStringLiteral("StockinUserNo");
    d.totalColumn = QStringLiteral("StockinTotalPrice");
    d.warehouseColumn = QStringLiteral("StockinWarehouseNo");
    d.checkUserColumn = QStringLiteral("StockinCheckUser");
    d.checkDateColumn = QStringLiteral("StockinCheckDate");
    // The warehouse place is 1 while account and item have 2: the purchase order has no warehouse
    // reference, so this document comes first among the warehouse guards. The account column is
    // StockinPaymentAccount here, not AccountName as in the orders.
    d.references = {{Master::Warehouse, QStringLiteral("StockinWarehouseNo"), {}, {1, QStringLiteral("采购入库单")}},
                     {Master::Account, QStringLiteral("StockinPaymentAccount"), {}, {2, QStringLiteral("采购入库单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("StockinDetailTable"), {2, QStringLiteral("采购入库单")}}};
    d.partnerGuard = {2, QStringLiteral("采购入库单")};
    d.personGuard = {2, QStringLiteral("采购入库单")};
    d.historyType = QStringLiteral("采购入库单");
    d.historyPlace = 2;
    d.rebuildPlace = 1;
    // This is the address of a function, not its result. Nothing is called while the list is being
    // built; the audit kind is fetched by whoever needs it later.
    d.goodsAudit = &stockinAuditKind;
    d.openItems = OpenItemSide::Payable;
    d.menuEntry = QStringLiteral("dxBarButton20");
    d.listForm = QStringLiteral("FrmFindStockin");
    d.lineListForms = {QStringLiteral("FrmFindStockinDetail")};
    // Its header and line columns by role; what its saves refuse.
    d.columns = {{ColumnRole::Address, QStringLiteral("StockinAddress")},
                 {ColumnRole::Contact, QStringLiteral("StockinContact")},
                 {ColumnRole::Phone, QStringLiteral("StockinPhone")},
                 {ColumnRole::Fax, QStringLiteral("StockinFax")},
                 {ColumnRole::Department, QStringLiteral("StockinDept")},
                 {ColumnRole::InvoiceType, QStringLiteral("StockinInvoiceType")},
                 {ColumnRole::InvoiceNo, QStringLiteral("StockinInvoiceNo")},
                 {ColumnRole::OtherNo, QStringLiteral("StockinOtherNo")},
                 {ColumnRole::PaymentType, QStringLiteral("StockinPaymentType")},
                 {ColumnRole::Account, QStringLiteral("StockinPaymentAccount")},
                 {ColumnRole::Summary, QStringLiteral("StockinSummary")},
                 {ColumnRole::Note, QStringLiteral("StockinNote")},
                 {ColumnRole::FreePrice, QStringLiteral("StockinFreePrice")},
                 {ColumnRole::TotalTax, QStringLiteral("StockinTotalTaxPrice")},
                 {ColumnRole::TotalQuantity, QStringLiteral("StockinTotalQuantity")},
                 {ColumnRole::PaymentAmount, QStringLiteral("StockinPaymentPrice")},
                 {ColumnRole::EndDate, QStringLiteral("StockinEndDate")},
                 {ColumnRole::WorkPerson, QStringLiteral("StockinWorkUser")},
                 {ColumnRole::WorkPersonName, QStringLiteral("StockinWorkUserName")},
                 {ColumnRole::DepartmentName, QStringLiteral("StockinDeptName")},
                 {ColumnRole::WorkDate, QStringLiteral("StockinWorkDate")},
                 {ColumnRole::LineSourceNo, QStringLiteral("SpeakforNo")},
                 {ColumnRole::LineSourceLine, QStringLiteral("SpeakforItm")},
                 {ColumnRole::LineSettledQuantity, QStringLiteral("APQuantity")},
                 {ColumnRole::LineSettledNo, QStringLiteral("APNo")},
                 {ColumnRole::LineNote, QStringLiteral("StockinDetailNote")}};
    d.noNumberRefusal = QStringLiteral("无法获得有效的采购入库单号，请您稍候再试！");
    d.takesGoodsBack = true;
    // Has to match the form name of the purchase order's description, since describedKind throws
    // for a name it cannot find. Quantities are checked against that order, and the refusal below
    // takes the line number as %1.
    d.sourceOrderForm = QStringLiteral("FrmSpeakfor");
    d.overOrderRefusal = QStringLiteral("第【%1】项商品入库数量不可大于采购数量！");
    return describe(QStringLiteral("CR"), QStringLiteral("采购入库单"), d);
}

DocumentDescription describeBackOut()
{
    // The form is spelled BackOut with a capital O, while the tables, views and columns are
    // spelled Backout. documentDescription compares form names without case, so both spellings of
    // the form find this entry; that tolerance covers the form name alone.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmBackOut");
    d.rightsKey = QStringLiteral("FrmBackOut");  // stored as "FrmBackout"; names compare without case
    d.caption = QStringLiteral("采购退货单");
    d.masterTable = QStringLiteral("BackoutMasterTable");
    d.detailTable = QStringLiteral("BackoutDetailTable");
    d.masterView = QStringLiteral("BackoutMasterView");
    d.detailView = QStringLiteral("BackoutDetailView");
    d.lineView = QStringLiteral("BackoutView");
    d.keyColumn = QStringLiteral("BackoutNo");
    d.dateColumn = QStringLiteral("BackoutDate");
    d.statusColumn = QStringLiteral("BackoutCheckStatus");
    d.partnerColumn = QStringLiteral("BackoutCustomerNo");
    d.partnerNameColumn = QStringLiteral("VardonName");
    d.quantityColumn = QStringLiteral("ItemQuantity");
    d.amountColumn = QStringLiteral("ItemPrice");
    d.reportGroup = QStringLiteral("采购退货单");
    d.reportView = QStringLiteral("RBackout");
    d.reportSort = QStringLiteral("BackoutNo,Itm");
    d.settingsTable = QStringLiteral("BackoutSetTable");
    d.settingsView = QStringLiteral("BackoutSetView");
    d.pickerKind = 3;
    // A return line names the receipt it came from but not a line of it, so there is no SourceLine
    // and everything behind SourceNo stands one column further left than on the receipt:
    // EstimateLine is 17 here and 18 there. Code that handles both documents has to ask for the
    // role and not use a fixed column number.
    d.lineRoles = goodsLineRoles().with({{LineRole::SourceNo, 16},
                                         {LineRole::EstimateLine, 17},
                                         {LineRole::StatementQuantity, 18},
                                         {LineRole::StatementNo, 19},
                                         {LineRole::Note, 20}});
    d.scanKind = QStringLiteral("Backout");
    d.priceFamily = PriceFamily::Purchase;
    d.personColumn = QStringLiteral("BackoutUserNo");
    d.totalColumn = QStringLiteral("BackoutTotalPrice");
    d.warehouseColumn = QStringLiteral("BackoutWarehouseNo");
    // The column ends in UserNo here, while the receipt's is StockinCheckUser. Such names cannot
    // be derived from the kind's stem, which is why they are written out for each kind.
    d.checkUserColumn = QStringLiteral("BackoutCheckUserNo");
    d.checkDateColumn = QStringLiteral("BackoutCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("BackoutWarehouseNo"), {}, {2, QStringLiteral("采购退货单")}},
                     {Master::Account, QStringLiteral("BackoutPaymentAccount"), {}, {3, QStringLiteral("采购退货单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("BackoutDetailTable"), {3, QStringLiteral("采购退货单")}}};
    d.partnerGuard = {3, QStringLiteral("采购退货单")};
    d.personGuard = {3, QStringLiteral("采购退货单")};
    d.historyType = QStringLiteral("采购退货单");
    d.historyPlace = 3;
    d.rebuildPlace = 2;
    d.goodsAudit = &backoutAuditKind;
    // A return stays on the same side as the receipt it reverses: purchase returns count as
    // payable and sales returns as receivable, so each side's prefix list holds both the goods
    // document and its return.
    d.openItems = OpenItemSide::Payable;
    d.menuEntry = QStringLiteral("dxBarButton21");
    d.listForm = QStringLiteral("FrmFindBackout");
    d.lineListForms = {QStringLiteral("FrmFindBackoutDetail")};
    // Its header and line columns by role; what its saves refuse.
    d.columns = {{ColumnRole::Address, QStringLiteral("BackoutAddress")},
                 {ColumnRole::Contact, QStringLiteral("BackoutContact")},
                 {ColumnRole::Phone, QStringLiteral("BackoutPhone")},
                 {ColumnRole::Fax, QStringLiteral("BackoutFax")},
                 {ColumnRole::Department, QStringLiteral("BackoutDept")},
                 {ColumnRole::InvoiceType, QStringLiteral("BackoutInvoiceType")},
                 {ColumnRole::InvoiceNo, QStringLiteral("BackoutInvoiceNo")},
                 {ColumnRole::OtherNo, QStringLiteral("BackoutOtherNo")},
                 {ColumnRole::PaymentType, QStringLiteral("BackoutPaymentType")},
                 {ColumnRole::Account, QStringLiteral("BackoutPaymentAccount")},
                 {ColumnRole::Summary, QStringLiteral("BackoutSummary")},
                 {ColumnRole::Note, QStringLiteral("BackoutNote")},
                 {ColumnRole::Reason, QStringLiteral("BackoutCase")},
                 {ColumnRole::TotalTax, QStringLiteral("BackoutTotalTaxPrice")},
                 {ColumnRole::TotalQuantity, QStringLiteral("BackoutTotalQuantity")},
                 {ColumnRole::PaymentAmount, QStringLiteral("BackoutPaymentPrice")},
                 {ColumnRole::EndDate, QStringLiteral("BackoutEndDate")},
                 {ColumnRole::WorkPerson, QStringLiteral("BackoutWorkUserNo")},
                 {ColumnRole::WorkPersonName, QStringLiteral("BackoutWorkUserName")},
                 {ColumnRole::DepartmentName, QStringLiteral("BackoutDeptName")},
                 {ColumnRole::WorkDate, QStringLiteral("BackoutWorkDate")},
                 {ColumnRole::LineSourceNo, QStringLiteral("StockinNo")},
                 {ColumnRole::LineSettledQuantity, QStringLiteral("APQuantity")},
                 {ColumnRole::LineSettledNo, QStringLiteral("APNo")},
                 {ColumnRole::LineNote, QStringLiteral("BackoutDetailNote")}};
    d.noNumberRefusal = QStringLiteral("无法获得有效的采购退货单号，请您稍候再试！");
    // The number title lacks the last character that the caption has, 采购退货 against 采购退货单. The
    // numbering is given this text as it stands, so it must not be replaced by the caption.
    return describe(QStringLiteral("CT"), QStringLiteral("采购退货"), d);
}

DocumentDescription describeQuotation()
{
    // A quotation moves no goods and books no money, so it has no warehouse, no goods audit, no
    // open item side and no rebuild place. It still has a line view and a picker kind, which is
    // what a price history and the item entry need.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmQuotation");
    d.rightsKey = QStringLiteral("FrmQuotation");
    d.caption = QStringLiteral("报价单");
    d.masterTable = QStringLiteral("QuotationMasterTable");
    d.detailTable = QStringLiteral("QuotationDetailTable");
    d.masterView = QStringLiteral("QuotationMasterView");
    d.detailView = QStringLiteral("QuotationDetailView");
    d.lineView = QStringLiteral("QuotationView");
    d.keyColumn = QStringLiteral("QuotationNo");
    d.dateColumn = QStringLiteral("QuotationDate");
    // A quotation is never audited.
    d.partnerColumn = QStringLiteral("QuotationCustomerNo");
    d.partnerNameColumn = QStringLiteral("CustomerName");
    d.quantityColumn = QStringLiteral("QuotationQuantity");
    d.amountColumn = QStringLiteral("QuotationPrice");
    d.reportGroup = QStringLiteral("销售报价单");
    d.reportView = QStringLiteral("RQuotation");
    d.reportSort = QStringLiteral("QuotationNo,Itm");
    d.settingsTable = QStringLiteral("QuotationSetTable");
    d.settingsView = QStringLiteral("QuotationSetView");
    d.pickerKind = 4;
    // The rebate follows the amount directly, as there is no source document, delivery or
    // statement to show. That puts the note at 17, against 22 on the sales order and 25 on the
    // delivery.
    d.lineRoles = goodsLineRoles().with({{LineRole::Rebate, 16}, {LineRole::Note, 17}});
    d.scanKind = QStringLiteral("Quotation");
    d.priceFamily = PriceFamily::Sales;
    d.personColumn = QStringLiteral("QuotationPerson");
    d.totalColumn = QStringLiteral("QuotationTotalPrice");
    // Item place 4, but partner, person and history place 5: the payment documents take place 4 in
    // those three sequences and have no item lines, so the item sequence runs one behind from here
    // on.
    d.references = {{Master::Item, QStringLiteral("ItemNo"), QStringLiteral("QuotationDetailTable"), {4, QStringLiteral("报价单")}}};
    d.partnerGuard = {5, QStringLiteral("报价单")};
    d.personGuard = {5, QStringLiteral("报价单")};
    d.historyType = QStringLiteral("报价单");
    d.historyPlace = 5;
    d.menuEntry = QStringLiteral("dxBarButton24");
    d.listForm = QStringLiteral("FrmFindQuotation");
    d.lineListForms = {QStringLiteral("FrmFindQuotationDetail")};
    return describe(QStringLiteral("BJ"), QStringLiteral("销售报价单"), d);
}

DocumentDescription describeSalesSpeakfor()
{
    // The sales side's order mirrors the purchase order but adds a warehouse, rebates, the
    // customer's own order number and an assembly mark on the lines. Its prepayment goes through
    // the receipt form instead of the payment form.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmSalesSpeakfor");
    d.rightsKey = QStringLiteral("FrmSalesSpeakfor");
    d.caption = QStringLiteral("销售订单");
    d.masterTable = QStringLiteral("SalesSpeakforMasterTable");
    d.detailTable = QStringLiteral("SalesSpeakforDetailTable");
    d.masterView = QStringLiteral("SalesSpeakforMasterView");
    d.detailView = QStringLiteral("SalesSpeakforDetailView");
    d.lineView = QStringLiteral("SalesSpeakforView");
    d.keyColumn = QStringLiteral("SalesSpeakforNo");
    d.dateColumn = QStringLiteral("SalesSpeakforDate");
    d.statusColumn = QStringLiteral("SalesSpeakforCheckStatus");
    d.partnerColumn = QStringLiteral("SalesSpeakforCustomerNo");
    d.partnerNameColumn = QStringLiteral("CustomerName");
    d.quantityColumn = QStringLiteral("SalesSpeakforQuantity");
    d.amountColumn = QStringLiteral("SalesSpeakforPrice");
    d.reportGroup = QStringLiteral("销售订单");
    d.reportView = QStringLiteral("RSalesSpeakfor");
    d.reportSort = QStringLiteral("SalesSpeakforNo,Itm");
    // The table puts the words in another order than the view: SpeakforSalesSetTable against
    // SalesSpeakforSetView. Neither name can be derived from the other, so both have to be written
    // as the schema has them.
    d.settingsTable = QStringLiteral("SpeakforSalesSetTable");
    d.settingsView = QStringLiteral("SalesSpeakforSetView");
    d.pickerKind = 5;
    // The same start as the purchase order, with need date at 16 and delivered quantity at 17, and
    // then the columns of the sales side. The roles CustomerOrder, Rebate and Assembled each have
    // a matching database column in the list further down.
    d.lineRoles = goodsLineRoles().with({{LineRole::NeedDate, 16},
                                         {LineRole::Delivered, 17},
                                         {LineRole::EstimateLine, 18},
                                         {LineRole::CustomerOrder, 19},
                                         {LineRole::Rebate, 20},
                                         {LineRole::Assembled, 21},
                                         {LineRole::Note, 22}});
    d.scanKind = QStringLiteral("SalesSpeakfor");
    d.priceFamily = PriceFamily::Sales;
    d.personColumn = QStringLiteral("SalesSpeakforPerson");
    d.totalColumn = QStringLiteral("SalesSpeakforTotalPrice");
    d.warehouseColumn = QStringLiteral("SalesSpeakforWarehouseNo");
    // The header's account column is named AccountName here, as on the purchase order, and the
    // guard place 4 follows the three purchase documents.
    d.references = {{Master::Warehouse, QStringLiteral("SalesSpeakforWarehouseNo"), {}, {3, QStringLiteral("销售订单")}},
                     {Master::Account, QStringLiteral("AccountName"), {}, {4, QStringLiteral("销售订单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("SalesSpeakforDetailTable"), {5, QStringLiteral("销售订单")}}};
    d.partnerGuard = {6, QStringLiteral("销售订单")};
    d.personGuard = {6, QStringLiteral("销售订单")};
    d.historyType = QStringLiteral("销售订单");
    d.historyPlace = 6;
    d.menuEntry = QStringLiteral("dxBarButton25");
    d.listForm = QStringLiteral("FrmFindSalesSpeakfor");
    d.lineListForms = {QStringLiteral("FrmFindSalesSpeakforDetail")};
    // Its header and line columns by role; what its saves refuse.
    d.columns = {{ColumnRole::Department, QStringLiteral("SalesSpeakforDept")},
                 {ColumnRole::OtherNo, QStringLiteral("SalesSpeakforOtherNo")},
                 {ColumnRole::Address, QStringLiteral("SalesSpeakforPlace")},
                 {ColumnRole::Contact, QStringLiteral("SalesSpeakforContact")},
                 {ColumnRole::Phone, QStringLiteral("SalesSpeakforPhone")},
                 {ColumnRole::Fax, QStringLiteral("SalesSpeakforFax")},
                 {ColumnRole::InvoiceType, QStringLiteral("SalesSpeakforInvoiceType")},
                 {ColumnRole::PaymentType, QStringLiteral("SalesSpeakforPaymentType")},
                 {ColumnRole::Account, QStringLiteral("AccountName")},
                 {ColumnRole::PaymentAmount, QStringLiteral("PaymentPrice")},
                 {ColumnRole::FreePrice, QStringLiteral("SalesSpeakforFreePrice")},
                 {ColumnRole::TotalTax, QStringLiteral("SalesSpeakforTotalTaxPrice")},
                 {ColumnRole::TotalQuantity, QStringLiteral("SalesSpeakforTotalQuantity")},
                 {ColumnRole::TotalRebate, QStringLiteral("SalesSpeakforTotalFLPrice")},
                 {ColumnRole::Note, QStringLiteral("SalesSpeakforNote")},
                 {ColumnRole::WorkPerson, QStringLiteral("SalesSpeakforWorkUser")},
                 {ColumnRole::WorkPersonName, QStringLiteral("SalesSpeakforWorkUserName")},
                 {ColumnRole::DepartmentName, QStringLiteral("SalesSpeakforDeptName")},
                 {ColumnRole::WorkDate, QStringLiteral("SalesSpeakforWorkDate")},
                 {ColumnRole::LineNeedDate, QStringLiteral("SalesSpeakforNeedDate")},
                 {ColumnRole::LineTaken, QStringLiteral("SalesSpeakforSalesQuantity")},
                 {ColumnRole::LineNote, QStringLiteral("SalesSpeakforDetailNote")},
                 {ColumnRole::LineCustomerOrder, QStringLiteral("CustomerOrderNo")},
                 {ColumnRole::LineRebate, QStringLiteral("SalesSpeakforFLPrice")},
                 {ColumnRole::LineAssembled, QStringLiteral("SalesSpeakforItemInOut")}};
    d.noNumberRefusal = QStringLiteral("无法获得有效的销售订购单号，请您稍候再试！");
    d.takenUnitRefusal = QStringLiteral("第【%1】项商品已有出库数量，不可更改单位！");
    d.takenBelowRefusal = QStringLiteral("第【%1】项商品订购数量不可小于出库数量！");
    d.takenLineRefusal = QStringLiteral("当前明细已有出库数量，无法进行删除。");
    d.takenDeleteRefusal = QStringLiteral("当前订单已有销货明细，您无法进行删除作业。");
    // Points at the receipt form, so the advance is booked on the receivable side. As with the
    // purchase order, this field also decides that the document has a closed state.
    d.prepaymentForm = QStringLiteral("FrmAccept");
    d.prepaymentType = QStringLiteral("预收款");
    d.prepaymentSide = OpenItemSide::Receivable;
    d.prepaymentNoNumberRefusal = QStringLiteral("无法获得有效的收款单号，请您稍候再试！");
    d.prepaymentJournalNote = QStringLiteral("收取客户【%1 %2】预收款");
    d.prepaymentWrittenOffRefusal = QStringLiteral("当前单据的预收款，已被单号为【%1】的单据所冲销！");
    return describe(QStringLiteral("SD"), QStringLiteral("销售订购单"), d);
}

DocumentDescription describeSales()
{
    // The delivery carries more than any other goods document: order reference, statement, rebate,
    // assembly, cost and delivery persons. It is audited like the receipt and may take its lines
    // from a sales order.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmSales");
    d.rightsKey = QStringLiteral("FrmSales");
    d.caption = QStringLiteral("销售出库单");
    d.masterTable = QStringLiteral("SalesMasterTable");
    d.detailTable = QStringLiteral("SalesDetailTable");
    d.masterView = QStringLiteral("SalesMasterView");
    d.detailView = QStringLiteral("SalesDetailView");
    d.lineView = QStringLiteral("SalesView");
    d.keyColumn = QStringLiteral("SalesNo");
    d.dateColumn = QStringLiteral("SalesDate");
    d.statusColumn = QStringLiteral("SalesStatus");
    d.partnerColumn = QStringLiteral("SalesCustomerNo");
    d.partnerNameColumn = QStringLiteral("CustomerName");
    d.quantityColumn = QStringLiteral("SalesQuantity");
    d.amountColumn = QStringLiteral("SalesPrice");
    d.reportGroup = QStringLiteral("销售单");
    d.reportView = QStringLiteral("RSales");  // RSales1 with SalesItemInOut (the screen decides)
    d.reportSort = QStringLiteral("SalesNo,Itm");
    d.settingsTable = QStringLiteral("SalesSetTable");
    // The view is named SetSalesView, with the words the other way round from views such as
    // StockinSetView, so a name built from the stem would miss it.
    d.settingsView = QStringLiteral("SetSalesView");
    d.pickerKind = 6;
    // The widest grid of all kinds, ending at column 25. Assembled and AssemblyNo at 23 and 24 go
    // with the columns SalesItemInOut and SalesItemInOutNo; the sales order has the first of the
    // two alone.
    d.lineRoles = goodsLineRoles().with({{LineRole::SourceNo, 16},
                                         {LineRole::SourceLine, 17},
                                         {LineRole::CustomerOrder, 18},
                                         {LineRole::EstimateLine, 19},
                                         {LineRole::StatementQuantity, 20},
                                         {LineRole::StatementNo, 21},
                                         {LineRole::Rebate, 22},
                                         {LineRole::Assembled, 23},
                                         {LineRole::AssemblyNo, 24},
                                         {LineRole::Note, 25}});
    d.scanKind = QStringLiteral("Sales");
    d.scannedDuplicateTail = QStringLiteral("！");
    d.priceFamily = PriceFamily::Sales;
    d.personColumn = QStringLiteral("SalesPerson");
    d.totalColumn = QStringLiteral("SalesTotalPrice");
    d.warehouseColumn = QStringLiteral("SalesWarehouseNo");
    d.checkUserColumn = QStringLiteral("SalesCheckUser");
    d.checkDateColumn = QStringLiteral("SalesCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("SalesWarehouseNo"), {}, {4, QStringLiteral("销售单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("SalesDetailTable"), {6, QStringLiteral("销售出库单")}}};
    d.partnerGuard = {7, QStringLiteral("销售出库单")};
    // The two guards give the same document different names: 销售出库单 for partners and 销售单 for
    // employees.
    d.personGuard = {7, QStringLiteral("销售单")};
    d.historyType = QStringLiteral("销售出库单");
    d.historyPlace = 7;
    d.rebuildPlace = 4;
    d.goodsAudit = &salesAuditKind;
    d.openItems = OpenItemSide::Receivable;
    d.menuEntry = QStringLiteral("dxBarButton26");
    d.listForm = QStringLiteral("FrmFindSales");
    d.lineListForms = {QStringLiteral("FrmFindSalesDetail")};
    // Its header and line columns by role; what its saves refuse.
    d.columns = {{ColumnRole::Address, QStringLiteral("SalesAddress")},
                 {ColumnRole::Contact, QStringLiteral("SalesContact")},
                 {ColumnRole::Phone, QStringLiteral("SalesPhone")},
                 {ColumnRole::Fax, QStringLiteral("SalesFax")},
                 {ColumnRole::Department, QStringLiteral("SalesDept")},
                 {ColumnRole::InvoiceType, QStringLiteral("SalesInvoiceType")},
                 {ColumnRole::InvoiceNo, QStringLiteral("SalesInvoiceNo")},
                 {ColumnRole::OtherNo, QStringLiteral("SalesOtherNo")},
                 {ColumnRole::PaymentType, QStringLiteral("SalesPaymentType")},
                 {ColumnRole::Account, QStringLiteral("SalesPaymentName")},
                 {ColumnRole::Summary, QStringLiteral("SalesSummary")},
                 {ColumnRole::Note, QStringLiteral("SalesNote")},
                 {ColumnRole::FreePrice, QStringLiteral("SalesFreePrice")},
                 {ColumnRole::TotalTax, QStringLiteral("SalesTotalTaxPrice")},
                 {ColumnRole::TotalQuantity, QStringLiteral("SalesTotalQuantity")},
                 {ColumnRole::PaymentAmount, QStringLiteral("SalesPaymentPrice")},
                 {ColumnRole::EndDate, QStringLiteral("SalesEndDate")},
                 {ColumnRole::WorkPerson, QStringLiteral("SalesWorkUser")},
                 {ColumnRole::WorkPersonName, QStringLiteral("SalesWorkUserName")},
                 {ColumnRole::DepartmentName, QStringLiteral("SalesDeptName")},
                 {ColumnRole::WorkDate, QStringLiteral("SalesWorkDate")},
                 {ColumnRole::CarType, QStringLiteral("SalesCarType")},
                 {ColumnRole::Deliverer, QStringLiteral("SalesSHPerson")},
                 {ColumnRole::Checker, QStringLiteral("SalesDHPerson")},
                 {ColumnRole::TotalRebate, QStringLiteral("SalesTotalFLPrice")},
                 {ColumnRole::LineSourceNo, QStringLiteral("SalesSpeakforNo")},
                 {ColumnRole::LineSourceLine, QStringLiteral("SalesSpeakforItm")},
                 {ColumnRole::LineSettledQuantity, QStringLiteral("ARQuantity")},
                 {ColumnRole::LineSettledNo, QStringLiteral("ARNo")},
                 {ColumnRole::LineNote, QStringLiteral("SalesDetailNote")},
                 {ColumnRole::LineCost, QStringLiteral("SalesCostPrice")},
                 {ColumnRole::LineCustomerOrder, QStringLiteral("CustomerOrderNo")},
                 {ColumnRole::LineRebate, QStringLiteral("SalesFLPrice")},
                 {ColumnRole::LineAssembled, QStringLiteral("SalesItemInOut")},
                 {ColumnRole::LineAssemblyNo, QStringLiteral("SalesItemInOutNo")}};
    d.noNumberRefusal = QStringLiteral("无法获得有效的销售出库单号，请您稍候再试！");
    // The lines' order reference is SalesSpeakforNo with SalesSpeakforItm, and this names the form
    // whose description explains those tables. A delivered quantity above the ordered one is
    // refused with the text below.
    d.sourceOrderForm = QStringLiteral("FrmSalesSpeakfor");
    d.overOrderRefusal = QStringLiteral("第【%1】项商品出库数量不可大于订购数量！");
    return describe(QStringLiteral("XC"), QStringLiteral("销售出货单"), d);
}

DocumentDescription describeSalesBackout()
{
    // The sales return has the fields of the delivery that a return needs, plus a reason and
    // without the order, assembly and transport columns. It names the delivery it came from but no
    // line of it, just as the purchase return does with its receipt.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmSalesBackout");
    d.rightsKey = QStringLiteral("FrmSalesBackout");
    d.caption = QStringLiteral("销售退货单");
    d.masterTable = QStringLiteral("SalesBackoutMasterTable");
    d.detailTable = QStringLiteral("SalesBackoutDetailTable");
    d.masterView = QStringLiteral("SalesBackoutMasterView");
    d.detailView = QStringLiteral("SalesBackoutDetailView");
    d.lineView = QStringLiteral("SalesBackoutView");
    d.keyColumn = QStringLiteral("SalesBackoutNo");
    d.dateColumn = QStringLiteral("SalesBackoutDate");
    d.statusColumn = QStringLiteral("SalesBackoutStatus");
    d.partnerColumn = QStringLiteral("SalesBackoutCustomerNo");
    d.partnerNameColumn = QStringLiteral("CustomerName");
    d.quantityColumn = QStringLiteral("SalesBackoutQuantity");
    d.amountColumn = QStringLiteral("SalesBackoutPrice");
    d.reportGroup = QStringLiteral("销售退货单");
    d.reportView = QStringLiteral("RSalesBackout");
    d.reportSort = QStringLiteral("SalesBackoutNo,Itm");
    d.settingsTable = QStringLiteral("SalesBackoutSetTable");
    d.settingsView = QStringLiteral("SalesBackoutSetView");
    d.pickerKind = 7;
    // The purchase return's layout up to StatementNo at 19; then the rebate takes 20 and pushes
    // the note to 21.
    d.lineRoles = goodsLineRoles().with({{LineRole::SourceNo, 16},
                                         {LineRole::EstimateLine, 17},
                                         {LineRole::StatementQuantity, 18},
                                         {LineRole::StatementNo, 19},
                                         {LineRole::Rebate, 20},
                                         {LineRole::Note, 21}});
    d.scanKind = QStringLiteral("SalesBackout");
    d.priceFamily = PriceFamily::Sales;
    d.personColumn = QStringLiteral("SalesBackoutPerson");
    d.totalColumn = QStringLiteral("SalesBackoutTotalPrice");
    // The column has no "No" at the end, unlike StockinWarehouseNo or SalesWarehouseNo. The same
    // text stands once more in the references below, and the two have to be changed together, or
    // the delete guard would look at another column than the document uses.
    d.warehouseColumn = QStringLiteral("SalesBackoutWarehouse");
    d.checkUserColumn = QStringLiteral("SalesBackoutCheckUser");
    d.checkDateColumn = QStringLiteral("SalesBackoutCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("SalesBackoutWarehouse"), {}, {5, QStringLiteral("销售退货单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("SalesBackoutDetailTable"), {7, QStringLiteral("销售退货单")}}};
    d.partnerGuard = {8, QStringLiteral("销售退货单")};
    d.personGuard = {8, QStringLiteral("销售退货单")};
    d.historyType = QStringLiteral("销售退货单");
    d.historyPlace = 8;
    d.rebuildPlace = 5;
    d.goodsAudit = &salesBackoutAuditKind;
    d.openItems = OpenItemSide::Receivable;
    d.menuEntry = QStringLiteral("dxBarButton27");
    d.listForm = QStringLiteral("FrmFindSalesBackout");
    d.lineListForms = {QStringLiteral("FrmFindSalesBackoutDetail")};
    // Its header and line columns by role; what its saves refuse.
    d.columns = {{ColumnRole::Address, QStringLiteral("SalesBackoutAddress")},
                 {ColumnRole::Contact, QStringLiteral("SalesBackoutContact")},
                 {ColumnRole::Phone, QStringLiteral("SalesBackoutPhone")},
                 {ColumnRole::Fax, QStringLiteral("SalesBackoutFax")},
                 {ColumnRole::Department, QStringLiteral("SalesBackoutDept")},
                 {ColumnRole::InvoiceType, QStringLiteral("SalesBackoutInvoiceType")},
                 {ColumnRole::InvoiceNo, QStringLiteral("SalesBackoutInvoiceNo")},
                 {ColumnRole::OtherNo, QStringLiteral("SalesBackoutOtherNo")},
                 {ColumnRole::PaymentType, QStringLiteral("SalesBackoutPaymentType")},
                 {ColumnRole::Account, QStringLiteral("SalesBackoutPaymentName")},
                 {ColumnRole::Summary, QStringLiteral("SalesBackoutSummary")},
                 {ColumnRole::Note, QStringLiteral("SalesBackoutNote")},
                 {ColumnRole::Reason, QStringLiteral("SalesBackoutCase")},
                 {ColumnRole::TotalTax, QStringLiteral("SalesBackoutTotalTaxPrice")},
                 {ColumnRole::TotalQuantity, QStringLiteral("SalesBackoutTotalQuantity")},
                 {ColumnRole::PaymentAmount, QStringLiteral("SalesBackoutPaymentPrice")},
                 {ColumnRole::EndDate, QStringLiteral("SalesBackoutEndDate")},
                 {ColumnRole::WorkPerson, QStringLiteral("SalesBackoutWorkUser")},
                 {ColumnRole::WorkPersonName, QStringLiteral("SalesBackoutWorkUserName")},
                 {ColumnRole::DepartmentName, QStringLiteral("SalesBackoutDeptName")},
                 {ColumnRole::WorkDate, QStringLiteral("SalesBackoutWorkDate")},
                 {ColumnRole::TotalRebate, QStringLiteral("SalesBackoutTotalFLPrice")},
                 {ColumnRole::LineSourceNo, QStringLiteral("SalesNo")},
                 {ColumnRole::LineSettledQuantity, QStringLiteral("ARQuantity")},
                 {ColumnRole::LineSettledNo, QStringLiteral("ARNo")},
                 {ColumnRole::LineNote, QStringLiteral("SalesBackoutDetailNote")},
                 {ColumnRole::LineCost, QStringLiteral("SalesBackoutCostPrice")},
                 {ColumnRole::LineRebate, QStringLiteral("SalesBackoutFlPrice")}};
    d.noNumberRefusal = QStringLiteral("无法获得有效的销售退货单号，请您稍候再试！");
    return describe(QStringLiteral("ST"), QStringLiteral("销售退货单"), d);
}

DocumentDescription describeInStocks()
{
    // A stock document without a partner: partnerColumn stays empty, so masterReferences yields no
    // partner entry for it, and priceHistoryStatement cannot be used on it, since that needs a
    // partner column.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmInStocks");
    d.rightsKey = QStringLiteral("FrmInStocks");
    d.caption = QStringLiteral("其它入库单");
    d.masterTable = QStringLiteral("InStocksMasterTable");
    d.detailTable = QStringLiteral("InStocksDetailTable");
    d.masterView = QStringLiteral("InStocksMasterView");
    d.detailView = QStringLiteral("InStocksDetailView");
    d.lineView = QStringLiteral("InStocksView");
    d.keyColumn = QStringLiteral("InStocksNo");
    d.dateColumn = QStringLiteral("InStocksDate");
    d.statusColumn = QStringLiteral("InStocksStatus");
    d.quantityColumn = QStringLiteral("InStocksQuantity");
    d.amountColumn = QStringLiteral("InStocksPrice");
    d.reportGroup = QStringLiteral("其它入库单");
    d.reportView = QStringLiteral("RInStocks");
    d.reportSort = QStringLiteral("InStocksNo,Itm");
    d.settingsTable = QStringLiteral("InStocksSetTable");
    d.settingsView = QStringLiteral("InStocksSetView");
    d.pickerKind = 8;
    d.lineRoles = stockLineRoles();
    // Takes the whole role list from the shared helper, so a column added there appears in the
    // other stock-out document as well. Both tables need to have it first.
    d.columns = otherStockColumns(QStringLiteral("InStocks"));
    d.scanKind = QStringLiteral("InStocks");
    d.priceFamily = PriceFamily::Stock;
    d.personColumn = QStringLiteral("InStocksPerson");
    d.totalColumn = QStringLiteral("InStocksTotalPrice");
    d.warehouseColumn = QStringLiteral("InStocksWarehouseNo");
    d.checkUserColumn = QStringLiteral("InStocksCheckPerson");
    d.checkDateColumn = QStringLiteral("InStocksCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("InStocksWarehouseNo"), {}, {6, QStringLiteral("其它入库单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("InStocksDetailTable"), {8, QStringLiteral("其它入库单")}}};
    d.personGuard = {10, QStringLiteral("其它入库单")};
    d.historyType = QStringLiteral("其它入库单");
    d.historyPlace = 10;
    d.rebuildPlace = 3;
    // The lookup has to wait until the function is called. At this point the list is still being
    // built inside the static of documentDescriptions, and calling describedKind now would enter
    // that initialization a second time, which C++ leaves undefined. The other stock documents
    // wrap their lookup for the same reason, while receipts, deliveries and returns can name their
    // function directly.
    d.goodsAudit = []() -> const GoodsAuditKind & { return stockDocAuditKind(describedKind(QStringLiteral("FrmInStocks"))); };
    d.menuEntry = QStringLiteral("dxBarButton29");
    d.listForm = QStringLiteral("FrmFindInStocks");
    d.lineListForms = {QStringLiteral("FrmFindInStocksDetail")};
    d.stockMove = posting::MoveKind::OtherIn;
    // This call, unlike the one above, runs at once, during the building of the list. moveTypeName
    // must therefore not look up any description itself.
    d.moveDirection = moveTypeName(StockDirection::In);
    d.takesGoodsBack = true;
    d.noNumberRefusal = QStringLiteral("无法获得有效的其它入库单号，请您稍候再试！");
    return describe(QStringLiteral("RK"), QStringLiteral("其它入库单"), d);
}

DocumentDescription describeOutStocks()
{
    // The counterpart of the other stock-in document, with the same columns under another stem. It
    // differs in its direction of movement and in the scan switch, and it does not set
    // takesGoodsBack.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmOutStocks");
    d.rightsKey = QStringLiteral("FrmOutStocks");
    d.caption = QStringLiteral("其它出库单");
    d.masterTable = QStringLiteral("OutStocksMasterTable");
    d.detailTable = QStringLiteral("OutStocksDetailTable");
    d.masterView = QStringLiteral("OutStocksMasterView");
    d.detailView = QStringLiteral("OutStocksDetailView");
    d.lineView = QStringLiteral("OutStocksView");
    d.keyColumn = QStringLiteral("OutStocksNo");
    d.dateColumn = QStringLiteral("OutStocksDate");
    d.statusColumn = QStringLiteral("OutStocksStatus");
    d.quantityColumn = QStringLiteral("OutStocksQuantity");
    d.amountColumn = QStringLiteral("OutStocksPrice");
    d.reportGroup = QStringLiteral("其它出库单");
    d.reportView = QStringLiteral("ROutStocks");
    d.reportSort = QStringLiteral("OutStocksNo");
    d.settingsTable = QStringLiteral("OutStocksSetTable");
    d.settingsView = QStringLiteral("OutStocksSetView");
    d.pickerKind = 9;
    d.lineRoles = stockLineRoles();
    d.columns = otherStockColumns(QStringLiteral("OutStocks"));
    d.scanKind = QStringLiteral("OutStocks");
    d.scanToQuantity = true;
    d.priceFamily = PriceFamily::Stock;
    d.personColumn = QStringLiteral("OutStocksPerson");
    d.totalColumn = QStringLiteral("OutStocksTotalPrice");
    d.warehouseColumn = QStringLiteral("OutStocksWarehouseNo");
    d.checkUserColumn = QStringLiteral("OutStocksCheckPerson");
    d.checkDateColumn = QStringLiteral("OutStocksCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("OutStocksWarehouseNo"), {}, {7, QStringLiteral("其它出库单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("OutStocksDetailTable"), {9, QStringLiteral("其它出库单")}}};
    d.personGuard = {11, QStringLiteral("其它出库单")};
    d.historyType = QStringLiteral("其它出库单");
    d.historyPlace = 11;
    // The rebuild place is 6, behind both sales documents, while the other stock-in document
    // stands at 3, ahead of them. The order of the rebuild is thus not the order of the list, and
    // moving this builder in makeDescriptions would not change it.
    d.rebuildPlace = 6;
    d.goodsAudit = []() -> const GoodsAuditKind & { return stockDocAuditKind(describedKind(QStringLiteral("FrmOutStocks"))); };
    d.menuEntry = QStringLiteral("dxBarButton30");
    d.listForm = QStringLiteral("FrmFindOutStocks");
    d.lineListForms = {QStringLiteral("FrmFindOutStocksDetail")};
    d.stockMove = posting::MoveKind::OtherOut;
    d.moveDirection = moveTypeName(StockDirection::Out);
    d.noNumberRefusal = QStringLiteral("无法获得有效的其它出库单号，请您稍候再试！");
    return describe(QStringLiteral("CK"), QStringLiteral("其它出库单"), d);
}

DocumentDescription describeMoveStocks()
{
    // One document with two warehouses. The form, its rights and the scan kind say MoveStocks,
    // while tables, views and columns use the shorter stem Move.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmMoveStocks");
    d.rightsKey = QStringLiteral("FrmMoveStocks");
    d.caption = QStringLiteral("库存调拨单");
    d.masterTable = QStringLiteral("MoveMasterTable");
    d.detailTable = QStringLiteral("MoveDetailTable");
    d.masterView = QStringLiteral("MoveMasterView");
    d.detailView = QStringLiteral("MoveDetailView");
    d.lineView = QStringLiteral("MoveView");
    d.keyColumn = QStringLiteral("MoveNo");
    d.dateColumn = QStringLiteral("MoveDate");
    d.statusColumn = QStringLiteral("MoveStatus");
    d.quantityColumn = QStringLiteral("MoveQuantity");
    d.amountColumn = QStringLiteral("MovePrice");
    d.reportGroup = QStringLiteral("库存调拨单");
    d.reportView = QStringLiteral("RMove");
    d.reportSort = QStringLiteral("MoveNo,Itm");
    d.settingsTable = QStringLiteral("MoveSetTable");
    d.settingsView = QStringLiteral("MoveSetView");
    d.pickerKind = 10;
    d.lineRoles = stockLineRoles();
    d.scanKind = QStringLiteral("MoveStocks");
    d.priceFamily = PriceFamily::Stock;
    d.personColumn = QStringLiteral("MovePerson");
    d.totalColumn = QStringLiteral("MoveTotalPrice");
    // The warehouse the goods leave. The one they arrive in is kept apart in toWarehouseColumn
    // further down, so code that reads warehouseColumn alone sees half of the movement.
    d.warehouseColumn = QStringLiteral("MoveFromWarehouseNo");
    d.checkUserColumn = QStringLiteral("MoveCheckPerson");
    d.checkDateColumn = QStringLiteral("MoveCheckDate");
    // Each warehouse column needs a reference of its own, with places 8 and 9, because a warehouse
    // may be used as source in one document and as target in another. The item place is 11 and
    // that of the stock count is 10, so for items the count comes out before the transfer although
    // it follows it in the list.
    d.references = {{Master::Warehouse, QStringLiteral("MoveFromWarehouseNo"), {}, {8, QStringLiteral("库存调拔单")}},
                     {Master::Warehouse, QStringLiteral("MoveToWarehouseNo"), {}, {9, QStringLiteral("库存调拔单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("MoveDetailTable"), {11, QStringLiteral("调拨单")}}};
    d.personGuard = {12, QStringLiteral("库存调拔单")};
    d.historyType = QStringLiteral("库存调拨单");
    d.historyPlace = 13;
    d.rebuildPlace = 8;
    d.goodsAudit = []() -> const GoodsAuditKind & { return stockDocAuditKind(describedKind(QStringLiteral("FrmMoveStocks"))); };
    d.menuEntry = QStringLiteral("dxBarButton31");
    d.listForm = QStringLiteral("FrmFindMove");
    d.lineListForms = {QStringLiteral("FrmFindMoveDetail")};
    // Written out because the shared helper would also add a Reason role with a column MoveType,
    // which is not among the columns named here.
    d.columns = {{ColumnRole::Department, QStringLiteral("MoveDept")},
                 {ColumnRole::DepartmentName, QStringLiteral("MoveDeptName")},
                 {ColumnRole::OtherNo, QStringLiteral("MoveOtherNo")},
                 {ColumnRole::Note, QStringLiteral("MoveMasterNote")},
                 {ColumnRole::WorkDate, QStringLiteral("MoveWorkDate")},
                 {ColumnRole::WorkPerson, QStringLiteral("MoveWorkPerson")},
                 {ColumnRole::WorkPersonName, QStringLiteral("MoveWorkPersonName")},
                 {ColumnRole::TotalQuantity, QStringLiteral("MoveTotalQuantity")},
                 {ColumnRole::LineNote, QStringLiteral("MoveDetailNote")}};
    // The description names the outgoing half of the movement; toWarehouseColumn just below
    // supplies the other end.
    d.stockMove = posting::MoveKind::TransferOut;
    d.toWarehouseColumn = QStringLiteral("MoveToWarehouseNo");
    d.noNumberRefusal = QStringLiteral("无法获得有效的库存调拨单号，请您稍候再试！");
    return describe(QStringLiteral("DB"), QStringLiteral("库存调拨单"), d);
}

DocumentDescription describeCheckStocks()
{
    // A stock count compares book and counted quantity, so several of its fields name the
    // difference where other kinds name the full value. Read quantity, amount and total columns
    // here with that in mind.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmCheckStocks");
    d.rightsKey = QStringLiteral("FrmCheckStocks");
    d.caption = QStringLiteral("库存盘点单维护");
    d.masterTable = QStringLiteral("CheckStocksMasterTable");
    d.detailTable = QStringLiteral("CheckStocksDetailTable");
    d.masterView = QStringLiteral("CheckStocksMasterView");
    d.detailView = QStringLiteral("CheckStocksDetailView");
    d.lineView = QStringLiteral("CheckStocksView");
    d.keyColumn = QStringLiteral("CheckStocksNo");
    d.dateColumn = QStringLiteral("CheckStocksDate");
    d.statusColumn = QStringLiteral("CheckStocksStatus");
    d.quantityColumn = QStringLiteral("CheckStocksQuantity");
    // The amount is the value of the difference and not of the counted stock, and totalColumn
    // below sums up in the same sense. quantityColumn, just above, is not a difference, so
    // quantity and amount of a line do not belong together here as they do on other documents.
    d.amountColumn = QStringLiteral("DifferenceStocksPrice");
    d.reportGroup = QStringLiteral("库存盘点单");
    d.reportView = QStringLiteral("RCheckStocks");
    d.reportSort = QStringLiteral("CheckStocksNo,Itm");
    d.settingsTable = QStringLiteral("CheckSetTable");
    d.settingsView = QStringLiteral("CheckSetView");
    d.pickerKind = 11;
    // Three quantities stand side by side in this grid: Quantity at 10, CountedQuantity at 11 and
    // Difference at 12.
    d.lineRoles = countLineRoles();
    d.scanKind = QStringLiteral("CheckStocks");
    d.priceFamily = PriceFamily::Stock;
    d.personColumn = QStringLiteral("CheckStocksPerson");
    // The header totals are spelled CheckStockTot..., without the "s" that the other columns have
    // after CheckStock. The total quantity in the role list below follows the same spelling.
    d.totalColumn = QStringLiteral("CheckStockTotDiffPrice");
    d.warehouseColumn = QStringLiteral("CheckStocksWarehouseNo");
    d.checkUserColumn = QStringLiteral("CheckStocksCheckPerson");
    d.checkDateColumn = QStringLiteral("CheckStocksCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("CheckStocksWarehouseNo"), {}, {10, QStringLiteral("库存盘点单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("CheckStocksDetailTable"), {10, QStringLiteral("盘点单")}}};
    d.personGuard = {13, QStringLiteral("库存盘点单")};
    d.historyType = QStringLiteral("库存盘点单");
    d.historyPlace = 12;
    d.rebuildPlace = 7;
    d.goodsAudit = []() -> const GoodsAuditKind & { return stockDocAuditKind(describedKind(QStringLiteral("FrmCheckStocks"))); };
    d.menuEntry = QStringLiteral("dxBarButton32");
    d.listForm = QStringLiteral("FrmFindCheckStocks");
    d.lineListForms = {QStringLiteral("FrmFindCheckStocksDetail")};
    d.columns = {{ColumnRole::Department, QStringLiteral("CheckStocksDept")},
                 {ColumnRole::DepartmentName, QStringLiteral("CheckStocksDeptName")},
                 {ColumnRole::Note, QStringLiteral("CheckStocksNote")},
                 {ColumnRole::WorkDate, QStringLiteral("CheckStocksWorkDate")},
                 {ColumnRole::WorkPerson, QStringLiteral("CheckStocksWorkPerson")},
                 {ColumnRole::WorkPersonName, QStringLiteral("CheckStocksWorkPersonName")},
                 {ColumnRole::TotalQuantity, QStringLiteral("CheckStockTotDiffQuantity")},
                 {ColumnRole::LineNote, QStringLiteral("CheckStocksDetailNote")}};
    d.stockMove = posting::MoveKind::StockCount;
    d.countedLines = true;
    // The lines keep the difference to the book quantity.
    d.postedQuantityColumn = QStringLiteral("DifferenceStocksQuantity");
    d.noNumberRefusal = QStringLiteral("无法获取库存盘点单单号，请稍候再试！");
    return describe(QStringLiteral("PD"), QStringLiteral("库存盘点单"), d);
}

DocumentDescription describeInOutStocks()
{
    // Two line tables: the product lines (described here, the first
    // grid) and the part lines of InOutStocksOutTable (the second grid,
    // picker kind 14). No partner, no line view, no barcode scan.
    DocumentDescription d;
    // No line view is set, so priceHistoryStatement has nothing to select from for this kind.
    d.formName = QStringLiteral("FrmInOutStocks");
    d.rightsKey = QStringLiteral("FrmInOutStocks");
    d.caption = QStringLiteral("商品拆组单");
    d.masterTable = QStringLiteral("InOutStocksMasterTable");
    d.detailTable = QStringLiteral("InOutStocksInTable");
    d.masterView = QStringLiteral("InOutStocksMasterView");
    d.detailView = QStringLiteral("InOutStocksInView");
    d.keyColumn = QStringLiteral("InOutStocksNo");
    d.dateColumn = QStringLiteral("InOutStocksDate");
    d.statusColumn = QStringLiteral("InOutStocksStatus");
    d.quantityColumn = QStringLiteral("InOutStocksInQuantity");
    d.amountColumn = QStringLiteral("InOutStocksInPrice");
    // "商品拆组单" is the bill of materials' group, whose fixed layout
    // prints RItemInOut only: the document keeps a group of its own.
    d.reportGroup = QStringLiteral("商品拆组单据");
    d.reportView = QStringLiteral("RInOutStocks");
    // Product and part lines are printed together, so WarehouseType stands between number and
    // line: it keeps the two groups apart before the line number orders each of them.
    d.reportSort = QStringLiteral("InOutStocksNo,WarehouseType,Itm");
    d.settingsTable = QStringLiteral("InOutStocksSetTable");
    d.settingsView = QStringLiteral("InOutStocksSetView");
    d.pickerKind = 13;
    // Both grids use the same layout, but they are separate fields. lineRolesOf finds the first
    // one under kind 13; kind 14 belongs to no description's pickerKind, so asking for it gives no
    // roles, and the second layout has to be read from secondLineRoles.
    d.lineRoles = stockLineRoles();
    d.secondLineRoles = stockLineRoles();
    d.priceFamily = PriceFamily::Stock;
    d.personColumn = QStringLiteral("InOutStocksPerson");
    d.totalColumn = QStringLiteral("InTotalPrice");
    d.warehouseColumn = QStringLiteral("InWarehouseNo");
    d.checkUserColumn = QStringLiteral("InOutStocksCheckPerson");
    d.checkDateColumn = QStringLiteral("InOutStocksCheckDate");
    // Two warehouses and two line tables make four references. The warehouses are header columns
    // and leave the table empty; items have to be looked for in both line tables, each with its
    // own place and text, 15 for the products and 16 for the parts.
    d.references = {{Master::Warehouse, QStringLiteral("InWarehouseNo"), {}, {11, QStringLiteral("商品拆组单")}},
                     {Master::Warehouse, QStringLiteral("OutWarehouseNo"), {}, {12, QStringLiteral("商品拆组单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("InOutStocksInTable"), {15, QStringLiteral("拆组单入库档")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("InOutStocksOutTable"), {16, QStringLiteral("拆组单出库档")}}};
    d.personGuard = {19, QStringLiteral("商品拆组单")};
    d.historyType = QStringLiteral("商品拆组单");
    d.historyPlace = 15;
    d.rebuildPlace = 9;
    // The audit function is named directly, without a lookup in the list, so no lambda is needed
    // to put the call off.
    d.goodsAudit = &assemblyAuditKind;
    d.menuEntry = QStringLiteral("dxBarButton150");
    return describe(QStringLiteral("CZ"), QStringLiteral("商品拆组单"), d);
}

DocumentDescription describeCost()
{
    // Lines of an item and an amount: no quantity, no price.
    DocumentDescription d;
    // quantityColumn is left empty on purpose of the lines, which have none. Whatever uses a
    // kind's quantity column has to expect that, even for a document with items, a warehouse and
    // an audit.
    d.formName = QStringLiteral("FrmCost");
    d.rightsKey = QStringLiteral("FrmCost");
    d.caption = QStringLiteral("成本调整单");
    d.masterTable = QStringLiteral("CostMasterTable");
    d.detailTable = QStringLiteral("CostDetailTable");
    d.masterView = QStringLiteral("CostMasterView");
    d.detailView = QStringLiteral("CostDetailView");
    d.lineView = QStringLiteral("CostView");
    d.keyColumn = QStringLiteral("CostNo");
    d.dateColumn = QStringLiteral("CostDate");
    d.statusColumn = QStringLiteral("CostStatus");
    d.amountColumn = QStringLiteral("CostPrice");
    d.reportGroup = QStringLiteral("成本调整单");
    d.reportView = QStringLiteral("RCost");
    d.reportSort = QStringLiteral("CostNo,Itm");
    d.settingsTable = QStringLiteral("CostSetTable");
    d.settingsView = QStringLiteral("CostSetView");
    d.pickerKind = 12;
    // Amount stands at 10, where goods and stock lines have their quantity. A fixed column number
    // taken from another document would read money as a quantity here.
    d.lineRoles = amountLineRoles();
    d.priceFamily = PriceFamily::None;
    d.personColumn = QStringLiteral("CostPerson");
    d.totalColumn = QStringLiteral("CostTotalPrice");
    d.warehouseColumn = QStringLiteral("CostWarehouseNo");
    d.checkUserColumn = QStringLiteral("CostCheckPerson");
    d.checkDateColumn = QStringLiteral("CostCheckDate");
    d.references = {{Master::Warehouse, QStringLiteral("CostWarehouseNo"), {}, {13, QStringLiteral("成本调整单")}},
                     {Master::Item, QStringLiteral("ItemNo"), QStringLiteral("CostDetailTable"), {17, QStringLiteral("成本调整单")}}};
    d.personGuard = {20, QStringLiteral("成本调整单")};
    d.historyType = QStringLiteral("成本调整单");
    d.historyPlace = 14;
    // The last rebuild place: the cost adjustments are handled after all ten... places before
    // them, that is, after the documents that move goods.
    d.rebuildPlace = 10;
    d.goodsAudit = &costAdjustmentAuditKind;
    d.menuEntry = QStringLiteral("dxBarButton145");
    d.listForm = QStringLiteral("FrmFindCost");
    d.lineListForms = {QStringLiteral("FrmFindCostDetail")};
    return describe(QStringLiteral("CB"), QStringLiteral("成本调整单"), d);
}

DocumentDescription describeOtherPayment()
{
    // An expense document has lines of types and amounts, and no items. The header table is plain
    // OtherPaymentTable without "Master", and the lines are read from their table, not from a
    // view.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmOtherPayment");
    d.rightsKey = QStringLiteral("FrmOtherPayment");
    d.caption = QStringLiteral("费用支出单");
    d.masterTable = QStringLiteral("OtherPaymentTable");
    d.detailTable = QStringLiteral("OtherPaymentDetailTable");
    d.masterView = QStringLiteral("OtherPaymentMasterView");
    d.detailView = QStringLiteral("OtherPaymentDetailTable");
    d.lineView = QStringLiteral("OtherPaymentView");
    d.keyColumn = QStringLiteral("OtherPaymentNo");
    d.dateColumn = QStringLiteral("OtherPaymentDate");
    d.reportGroup = QStringLiteral("其它费用单");
    d.reportView = QStringLiteral("ROtherPayment");
    d.reportSort = QStringLiteral("OtherPaymentNo");
    d.personColumn = QStringLiteral("OtherPaymentPerson");
    d.totalColumn = QStringLiteral("OtherPaymentTotalPrice");
    // The partner is listed as a reference and partnerColumn stays empty. masterReferences
    // therefore returns it behind the employee, with place 16 from the entry itself, while code
    // that asks for partnerColumn sees a document without a partner. The column is still known
    // through the PartnerNo role that cashColumns sets.
    d.references = {{Master::Partner, QStringLiteral("OtherPaymentCustomerNo"), {}, {16, QStringLiteral("费用支出单")}},
                     {Master::Account, QStringLiteral("OtherPaymentAccount"), {}, {5, QStringLiteral("费用支出单")}}};
    d.personGuard = {14, QStringLiteral("其它付款单")};
    d.lineRoles = cashLineRoles();
    d.historyType = QStringLiteral("费用支出单");
    d.historyPlace = 16;
    d.menuEntry = QStringLiteral("dxBarButton34");
    d.listForm = QStringLiteral("FrmFindOtherPayment");
    d.lineListForms = {QStringLiteral("FrmFindOtherPaymentDetail")};
    d.columns = cashColumns(QStringLiteral("OtherPayment"), QStringLiteral("MoneyType"));
    // The sign goes with the direction of the money: -1 because an expense leaves the account, 1
    // on the income document. An expense of 50 therefore counts as -50.
    d.moneySign = -1;
    d.journalCase = QStringLiteral("费用支出");
    d.journalNote = QStringLiteral("支付员工【%1】费用");
    // The list of allowed line types: its table and the column in it. The column has the same name
    // as the header's payment type column, OtherPaymentType, but belongs to another table, and the
    // type chosen on a line is stored in MoneyType.
    d.lineTypeTable = QStringLiteral("OtherPaymentTypeTable");
    d.lineTypeListColumn = QStringLiteral("OtherPaymentType");
    d.noNumberRefusal = QStringLiteral("无法获得有效的费用支出单");
    d.noLineTypeText = QStringLiteral("费用类型不可为空!");
    return describe(QStringLiteral("QF"), QStringLiteral("费用支出单"), d);
}

DocumentDescription describeOtherAccept()
{
    // The mirror image of the expense document: same grid, same role helper, opposite sign. Its
    // line type column is OtherAcceptMoneyType, which is passed to cashColumns below because the
    // expense side's name does not fit the stem.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmOtherAccept");
    d.rightsKey = QStringLiteral("FrmOtherAccept");
    d.caption = QStringLiteral("其它收入单");
    d.masterTable = QStringLiteral("OtherAcceptTable");
    d.detailTable = QStringLiteral("OtherAcceptDetailTable");
    d.masterView = QStringLiteral("OtherAcceptMasterView");
    d.detailView = QStringLiteral("OtherAcceptDetailTable");
    d.lineView = QStringLiteral("OtherAcceptView");
    d.keyColumn = QStringLiteral("OtherAcceptNo");
    d.dateColumn = QStringLiteral("OtherAcceptDate");
    d.reportGroup = QStringLiteral("其它收入单");
    d.reportView = QStringLiteral("ROtherAccept");
    d.reportSort = QStringLiteral("OtherAcceptNo");
    d.personColumn = QStringLiteral("OtherAcceptPerson");
    d.totalColumn = QStringLiteral("OtherAcceptTotalPrice");
    d.references = {{Master::Partner, QStringLiteral("OtherAcceptCustomerNo"), {}, {17, QStringLiteral("其它收入单")}},
                     {Master::Account, QStringLiteral("OtherAcceptAccount"), {}, {6, QStringLiteral("其它收入单")}}};
    d.personGuard = {15, QStringLiteral("其它收款单")};
    d.lineRoles = cashLineRoles();
    d.historyType = QStringLiteral("其它收入单");
    d.historyPlace = 17;
    d.menuEntry = QStringLiteral("dxBarButton33");
    d.listForm = QStringLiteral("FrmFindOtherAccept");
    d.lineListForms = {QStringLiteral("FrmFindOtherAcceptDetail")};
    d.columns = cashColumns(QStringLiteral("OtherAccept"), QStringLiteral("OtherAcceptMoneyType"));
    d.moneySign = 1;
    d.journalCase = QStringLiteral("其它收入");
    // No marker for a name here, while the expense note has %1 for the employee. Code that fills
    // both in the same way has to allow for a text without a marker.
    d.journalNote = QStringLiteral("收取其它收入款");
    d.lineTypeTable = QStringLiteral("OtherAcceptTypeTable");
    d.lineTypeListColumn = QStringLiteral("OtherAcceptType");
    d.noNumberRefusal = QStringLiteral("无法获得有效的其它收入单号，请您稍候再试！");
    d.noLineTypeText = QStringLiteral("其它收入不可为空!");
    return describe(QStringLiteral("QS"), QStringLiteral("其它收入单"), d);
}

DocumentDescription describeAccountMove()
{
    // A transfer between two accounts is a single row, so detail table, detail view and line roles
    // are left unset. Code that goes through the lines of a document has to check for an empty
    // detail table first.
    DocumentDescription d;
    d.formName = QStringLiteral("FrmAccountMove");
    d.rightsKey = QStringLiteral("FrmAccountMove");
    d.caption = QStringLiteral("帐户调拨单");
    d.masterTable = QStringLiteral("AccountMoveTable");
    d.masterView = QStringLiteral("AccountMoveView");
    d.keyColumn = QStringLiteral("AccountMoveNo");
    d.dateColumn = QStringLiteral("AccountMoveDate");
    d.reportGroup = QStringLiteral("帐户调拨单");
    d.reportView = QStringLiteral("RAccountMove");
    d.reportSort = QStringLiteral("AccountMoveNo");
    d.personColumn = QStringLiteral("AccountMovePerson");
    d.totalColumn = QStringLiteral("AccountMovePrice");
    // Both accounts of the row are guarded, at places 7 and 8, because an account that only ever
    // received money is in use just as much as one that paid.
    d.references = {{Master::Account, QStringLiteral("AccountMoveOut"), {}, {7, QStringLiteral("帐户调拨单")}},
                     {Master::Account, QStringLiteral("AccountMoveIn"), {}, {8, QStringLiteral("帐户调拨单")}}};
    d.personGuard = {23, QStringLiteral("帐户调拨单")};
    // The history calls this document 资金调拨单, while caption, report group and guards say 帐户调拨单.
    d.historyType = QStringLiteral("资金调拨单");
    d.historyPlace = 18;
    d.menuEntry = QStringLiteral("dxBarButton137");
    return describe(QStringLiteral("MM"), QStringLiteral("帐户调拨单"), d);
}

DocumentDescription describeAdvance()
{
    // An employee advance: one row, no lines, no audit, no settings.
    DocumentDescription d;
    // No total column, history place or line list is set, so historyDescriptions leaves this kind
    // out. Its one reference besides the employee is the account the money came from.
    d.formName = QStringLiteral("FrmJZ");
    d.rightsKey = QStringLiteral("FrmJZ");
    d.caption = QStringLiteral("员工借支单");
    d.masterTable = QStringLiteral("JZTable");
    d.masterView = QStringLiteral("JZView");
    d.keyColumn = QStringLiteral("JZNo");
    d.dateColumn = QStringLiteral("JZDate");
    d.reportGroup = QStringLiteral("员工借支单");
    d.reportView = QStringLiteral("RJZ");
    d.reportSort = QStringLiteral("JZNo");
    d.personColumn = QStringLiteral("JZPerson");
    d.references = {{Master::Account, QStringLiteral("JZAccountName"), {}, {9, QStringLiteral("员工借支单")}}};
    d.personGuard = {24, QStringLiteral("员工借支单")};
    d.menuEntry = QStringLiteral("dxBarButton3");
    d.listForm = QStringLiteral("FrmFindJZ");
    return describe(QStringLiteral("JZ"), QStringLiteral("员工借支单"), d);
}

DocumentDescription describeRepayment()
{
    // An employee repayment: the advances repaid (HKDetailTable1) and
    // the expense lines of a claim (HKDetailTable2); no audit, no report.
    DocumentDescription d;
    // Two different grids on one document: the repaid advances in the first, the expense lines in
    // the second. Just the first line table is named in the description; the second has no field
    // here. There is no history place, so this kind is missing from historyDescriptions too.
    d.formName = QStringLiteral("FrmHK");
    d.rightsKey = QStringLiteral("FrmHK");
    d.caption = QStringLiteral("员工还款单");
    d.masterTable = QStringLiteral("HKMasterTable");
    d.detailTable = QStringLiteral("HKDetailTable1");
    d.masterView = QStringLiteral("HKMasterView");
    d.keyColumn = QStringLiteral("HKNo");
    d.dateColumn = QStringLiteral("HKDate");
    d.settingsTable = QStringLiteral("HKSetTable");
    d.settingsView = QStringLiteral("HKSetView");
    d.personColumn = QStringLiteral("HKPerson");
    // The first grid takes the source document's number, date, total and open amount from
    // repaymentLineRoles, the second the same five columns as the expense document. Amount is
    // column 7 in one and 2 in the other, so the grid has to be known before a column is looked
    // up.
    d.lineRoles = repaymentLineRoles();
    d.secondLineRoles = cashLineRoles();
    d.references = {{Master::Account, QStringLiteral("HKAccountName"), {}, {10, QStringLiteral("员工还款单")}}};
    d.personGuard = {25, QStringLiteral("员工还款单")};
    d.menuEntry = QStringLiteral("dxBarButton4");
    d.listForm = QStringLiteral("FrmFindHK");
    // One list form for each of the two line tables, which makes this the one kind with two
    // entries; code must not assume a single one.
    d.lineListForms = {QStringLiteral("FrmFindHKDetail1"), QStringLiteral("FrmFindHKDetail2")};
    return describe(QStringLiteral("HK"), QStringLiteral("员工还款单"), d);
}

QList<DocumentDescription> makeDescriptions()
{
    // A kind that is not appended here does not exist for any lookup. The order counts in three
    // ways: openItemPrefixes returns prefixes in it, equal places keep it through the stable
    // sorts, and the lookups by form name and picker kind take the first match.
    QList<DocumentDescription> list;

    list.append(describeSpeakfor());
    list.append(describeStockin());
    list.append(describeBackOut());
    list.append(moneyDescription(true));
    list.append(statementDescription(true));
    list.append(describeQuotation());
    list.append(describeSalesSpeakfor());
    list.append(describeSales());
    list.append(describeSalesBackout());
    list.append(moneyDescription(false));
    list.append(statementDescription(false));
    list.append(describeInStocks());
    list.append(describeOutStocks());
    list.append(describeMoveStocks());
    list.append(describeCheckStocks());
    list.append(describeInOutStocks());
    list.append(describeCost());
    // Cash documents: lines of expense or income types and amounts (no
    // items, no partner prices, no settings), or no lines at all (the
    // account transfer); pickerKind 0, no barcode scan.
    list.append(describeOtherPayment());
    list.append(describeOtherAccept());
    list.append(describeAccountMove());
    list.append(describeAdvance());
    list.append(describeRepayment());
    return list;
}

}  // namespace

const QList<DocumentDescription> &documentDescriptions()
{
    // Built on the first call and not changed afterwards, so pointers and references to its
    // elements stay valid. C++ makes the first call complete before another thread gets the list.
    // During that first call the function must not be entered again from one of the builders.
    static const QList<DocumentDescription> list = makeDescriptions();
    return list;
}

const DocumentDescription *documentDescription(const QString &formName)
{
    // Names are compared without case, so "frmstockin" finds FrmStockin and "FrmBackout" finds
    // FrmBackOut. An unknown or empty name gives a null pointer, which the caller has to test;
    // describedKind is the variant for names that must exist.
    for (const DocumentDescription &d : documentDescriptions())
        if (d.formName.compare(formName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const DocumentDescription &describedKind(const QString &formName)
{
    const DocumentDescription *d = documentDescription(formName);
    // In a debug build the assertion stops here and shows the name. Qt leaves it out of release
    // builds, and there the exception below takes over, so the pointer is not dereferenced as null
    // in either.
    Q_ASSERT_X(d, "describedKind", qPrintable(formName));
    if (!d)
        throw std::logic_error("document kind without a description: " + formName.toStdString());
    return *d;
}

QList<MasterReference> masterReferences(const DocumentDescription &kind)
{
    // The order of the result is fixed: partner, employee, then the kind's own references as
    // listed. For the goods receipt that is StockinCustomerNo, StockinUserNo, the warehouse, the
    // account and the item; the first four are in StockinMasterTable and the item is in
    // StockinDetailTable.
    QList<MasterReference> out;
    if (!kind.partnerColumn.isEmpty())
        out.append({Master::Partner, kind.partnerColumn, kind.masterTable, kind.partnerGuard});
    if (!kind.personColumn.isEmpty())
        out.append({Master::Employee, kind.personColumn, kind.masterTable, kind.personGuard});
    // The loop variable is a copy on purpose: the table name is filled in on it, while the shared
    // description keeps its empty one.
    for (MasterReference r : kind.references) {
        if (r.table.isEmpty())
            r.table = kind.masterTable;
        out.append(r);
    }
    return out;
}

QList<MasterReference> guardedReferences(Master master)
{
    // Goes through all kinds and keeps the references to one master that have a place above zero.
    // For accounts this gives ten entries, from the purchase order at 1 to the employee repayment
    // at 10, with the account transfer in it twice, at 7 and 8.
    QList<MasterReference> out;
    for (const DocumentDescription &d : documentDescriptions())
        for (const MasterReference &r : masterReferences(d))
            if (r.master == master && r.guard.place > 0)
                out.append(r);
    // The places decide the order, not the position in the list. For items the transfer is met
    // before the stock count, but their places are 11 and 10, so the count moves ahead. Gaps in
    // the numbers do no harm, and equal places would stay in list order.
    std::stable_sort(out.begin(), out.end(),
                     [](const MasterReference &a, const MasterReference &b) { return a.guard.place < b.guard.place; });
    return out;
}

bool isLineColumnRole(ColumnRole role)
{
    // Separates the columns of the line table from those of the header. Each new role for a line
    // column has to be added here: the default branch answers false, so a forgotten one is taken
    // for a header column, and the compiler gives no warning because the default covers it.
    switch (role) {
    case ColumnRole::LineNote:
    case ColumnRole::LineNeedDate:
    case ColumnRole::LineTaken:
    case ColumnRole::LineSourceNo:
    case ColumnRole::LineSourceLine:
    case ColumnRole::LineSettledQuantity:
    case ColumnRole::LineSettledNo:
    case ColumnRole::LineCost:
    case ColumnRole::LineCustomerOrder:
    case ColumnRole::LineRebate:
    case ColumnRole::LineAssembled:
    case ColumnRole::LineAssemblyNo:
    case ColumnRole::LineType:
    case ColumnRole::LineAmount:
    case ColumnRole::LineInvoiceType:
    case ColumnRole::LineInvoiceNo:
        return true;
    default:
        return false;
    }
}

ColumnRoles::ColumnRoles(std::initializer_list<std::pair<ColumnRole, QString>> columns)
{
    // The braces in the builders arrive here as pairs of role and column name. A role that is not
    // in the braces is simply missing from the map, which is how a kind says that it has no such
    // column.
    for (const auto &[role, column] : columns)
        m_columns.insert(role, column);
}

LineRoles::LineRoles(std::initializer_list<std::pair<LineRole, int>> columns)
{
    for (const auto &[role, column] : columns)
        m_columns.insert(role, column);
}

LineRoles LineRoles::with(std::initializer_list<std::pair<LineRole, int>> columns) const
{
    // Works on a copy, so the base layout stays as it was and can be extended differently for each
    // kind. The calls in the builders add roles that the base does not have, and they choose the
    // positions themselves; nothing here checks that two roles do not share a column.
    LineRoles out = *this;
    for (const auto &[role, column] : columns)
        out.m_columns.insert(role, column);
    return out;
}

QSet<int> LineRoles::columnsOf(std::initializer_list<LineRole> roles) const
{
    // Roles the layout lacks are skipped without notice, so the result can be smaller than the
    // request. Asking goodsLineRoles() for Quantity and Note gives just {10}, as the plain goods
    // layout has no note. The result is a set, so the order of the request is lost.
    QSet<int> out;
    for (LineRole r : roles)
        if (has(r))
            out.insert(column(r));
    return out;
}

LineRoles settlementLineRoles(bool receivable)
{
    // Each line shows one document to be settled: its figures in columns 1 to 8, and the amount of
    // this payment in 9. OpenAmount and Amount are neighbours and easily confused.
    LineRoles r{{LineRole::SourceNo, 1},       {LineRole::SourceDate, 2},     {LineRole::Summary, 3},
                {LineRole::SourceTotal, 4},    {LineRole::SourceDiscount, 5}, {LineRole::SourcePayable, 6},
                {LineRole::SettledAmount, 7},  {LineRole::OpenAmount, 8},     {LineRole::Amount, 9},
                {LineRole::Note, 10}};
    // The receivable side adds the invoice number behind the note, so columns 1 to 10 are the same
    // on both sides.
    return receivable ? r.with({{LineRole::InvoiceNo, 11}}) : r;
}

LineRoles cashLineRoles()
{
    // Shared by the expense and income documents and by the second grid of the employee repayment,
    // so a change here moves the columns of all three.
    return {{LineRole::CashType, 1},
            {LineRole::Amount, 2},
            {LineRole::InvoiceType, 3},
            {LineRole::InvoiceNo, 4},
            {LineRole::Note, 5}};
}

LineRoles repaymentLineRoles()
{
    // Like the settlement layout it starts with number, date and summary, but the due date takes
    // column 4 and moves the source total to 5. The repaid amount is at 7, and there is no note
    // column.
    return {{LineRole::SourceNo, 1},    {LineRole::SourceDate, 2}, {LineRole::Summary, 3},   {LineRole::DueDate, 4},
            {LineRole::SourceTotal, 5}, {LineRole::OpenAmount, 6}, {LineRole::Amount, 7}};
}

LineRoles statementLineRoles(bool receivable)
{
    // The first column that depends on the side. A sales statement has the customer's order number
    // at 18, so its settlement block starts at 19; a purchase statement starts it at 18. The rest
    // counts on from here: quantity, tax, amount and note are 19, 20, 21 and 22 for purchases and
    // 20, 21, 22 and 23 for sales.
    const int settled = receivable ? 19 : 18;
    LineRoles r{{LineRole::Item, 1},
                {LineRole::ItemName, 2},
                {LineRole::Unit, 9},
                {LineRole::SourceQuantity, 10},
                {LineRole::UnitPrice, 11},
                {LineRole::Discount, 12},
                {LineRole::TaxRate, 13},
                {LineRole::SourceTax, 14},
                {LineRole::SourceAmount, 15},
                {LineRole::SourceNo, 16},
                {LineRole::SourceLine, 17},
                {LineRole::SettledQuantity, settled},
                {LineRole::Quantity, settled + 1},
                {LineRole::Tax, settled + 2},
                {LineRole::Amount, settled + 3},
                {LineRole::Note, settled + 4}};
    return receivable ? r.with({{LineRole::CustomerOrder, 18}}) : r;
}

LineRoles goodsLineRoles()
{
    // The common base of the purchase and sales documents. Columns 3 to 8 have no role, so the
    // unit follows at 9. Further columns start at 16, and the note is left out because its
    // position depends on how many a kind adds.
    return {{LineRole::Item, 1},      {LineRole::ItemName, 2},   {LineRole::Unit, 9},
            {LineRole::Quantity, 10}, {LineRole::UnitPrice, 11}, {LineRole::Discount, 12},
            {LineRole::TaxRate, 13},  {LineRole::Tax, 14},       {LineRole::Amount, 15}};
}

LineRoles stockLineRoles()
{
    // The same as the goods layout up to the unit price at 11, but without discount and tax, so
    // the amount moves up to 12, the place of the discount on goods lines.
    return {{LineRole::Item, 1},       {LineRole::ItemName, 2}, {LineRole::Unit, 9}, {LineRole::Quantity, 10},
            {LineRole::UnitPrice, 11}, {LineRole::Amount, 12},  {LineRole::Note, 13}};
}

LineRoles countLineRoles()
{
    // Counted quantity and difference are put in before the price, so unit price and amount stand
    // at 13 and 14, two columns further right than on the other stock documents.
    return {{LineRole::Item, 1},       {LineRole::ItemName, 2},         {LineRole::Unit, 9},
            {LineRole::Quantity, 10},  {LineRole::CountedQuantity, 11}, {LineRole::Difference, 12},
            {LineRole::UnitPrice, 13}, {LineRole::Amount, 14},          {LineRole::Note, 15}};
}

LineRoles amountLineRoles()
{
    return {{LineRole::Item, 1},
            {LineRole::ItemName, 2},
            {LineRole::Unit, 9},
            {LineRole::Amount, 10},
            {LineRole::Note, 11}};
}

const LineRoles &lineRolesOf(int lineKind)
{
    // A static object, so that the reference returned for an unknown kind stays valid after the
    // call. It has no roles at all, and a caller can ask it with has() like any other layout.
    static const LineRoles none;
    // The test for a kind above zero matters: documents without an item picker have 0, and without
    // it a request for 0 would return the layout of the first of them, the payment.
    for (const DocumentDescription &d : documentDescriptions())
        if (d.pickerKind == lineKind && lineKind > 0)
            return d.lineRoles;
    return none;
}

namespace {

QList<const DocumentDescription *> byPlace(int DocumentDescription::*place)
{
    // The argument says which place field to use, so history and rebuild share one routine. A
    // place of zero or less means that the kind does not take part. The result holds pointers into
    // the constant list, so nothing is copied and the caller must not delete them.
    QList<const DocumentDescription *> out;
    for (const DocumentDescription &d : documentDescriptions())
        if (d.*place > 0)
            out.append(&d);
    std::stable_sort(out.begin(), out.end(),
                     [place](const DocumentDescription *a, const DocumentDescription *b) { return a->*place < b->*place; });
    return out;
}

}  // namespace

// Eighteen kinds come out, from the purchase order at 1 to the account transfer at 18. The stock
// count stands at 12 and the transfer at 13, the reverse of their order in the list.
QList<const DocumentDescription *> historyDescriptions() { return byPlace(&DocumentDescription::historyPlace); }

// Gives the ten kinds that have a goods audit, in this order: receipt, purchase return, other
// stock-in, delivery, sales return, other stock-out, stock count, transfer, assembly, cost
// adjustment.
QList<const DocumentDescription *> rebuildDescriptions() { return byPlace(&DocumentDescription::rebuildPlace); }

QStringList openItemPrefixes(OpenItemSide side)
{
    // In list order, Payable gives CR, CT and RD, and Receivable gives XC, ST and XD. Asking for
    // None gives an empty list; without that test it would match the kinds that have no open items
    // at all.
    QStringList out;
    for (const DocumentDescription &d : documentDescriptions())
        if (side != OpenItemSide::None && d.openItems == side)
            out << d.prefix;
    return out;
}

// Needs a kind with a line view and with partner, quantity and amount columns; an empty name would
// leave a gap in the statement. The purchase and sales goods documents, the orders and the
// quotation have them all. The fixed names, such as ItemUnitPrice and TaxPrice, have to exist in
// each of these views. All names go into one arg() call, which replaces the markers in a single
// pass.
QString priceHistoryStatement(const DocumentDescription &kind, bool ownPartnerOnly)
{
    // Every name comes from the description; the item and the partner are bound.
    QString sql = QStringLiteral("Select %1 AS AppNo, %2 AS AppDate, %3 AS CustomerNo, %4 AS CustomerName, Itm, ItemNo, "
                                 "ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2, "
                                 "ItemUnit, %5 AS Quantity, ItemUnitPrice AS UnitPrice, Discount, Rate, TaxPrice, "
                                 "%6 AS Price From %7 Where ItemNo = :A1")
                      .arg(kind.keyColumn, kind.dateColumn, kind.partnerColumn, kind.partnerNameColumn,
                           kind.quantityColumn, kind.amountColumn, kind.lineView);
    // The marker :A2 exists only when this condition is added, so the caller has to bind the
    // partner in exactly that case. For the goods receipt the end then reads "Where ItemNo = :A1
    // And StockinCustomerNo = :A2 Order By StockinDate DESC, StockinNo DESC, Itm DESC". The
    // leading blanks in both added parts keep the words apart.
    if (ownPartnerOnly)
        sql += QStringLiteral(" And %1 = :A2").arg(kind.partnerColumn);
    // Newest document first: by date, then number, then line.
    sql += QStringLiteral(" Order By %1 DESC, %2 DESC, Itm DESC").arg(kind.dateColumn, kind.keyColumn);
    return sql;
}

}  // namespace kelvo
