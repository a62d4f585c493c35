// Writes the schema step that ships the document templates: one template
// for each document kind, the statements and the count sheet, laid out as a
// document a firm hands out (firm, title, number and date, partner with
// contact, warehouse and person; the lines; the totals of the columns that
// add up and the total in capital digits; the note; who entered and who
// audited it, and lines to sign). A database whose group still holds the
// automatic form shipped before gets the new layout; a template a user
// designed or added is left alone. Step 0025_document_layouts.sql is this
// output followed by the captions of the print views' new names; step
// 0035_document_words.sql is the second edition's output followed by the
// captions of the print views' new partner columns; step
// 0037_booked_stock_prints.sql is the third edition's output followed by
// the caption of the booked total.
//   kelvo_maketemplates > step.sql
//   kelvo_maketemplates 2 > step.sql

#include "report/reporttemplate.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace kelvo::report;

namespace {

// The values are those of Qt's alignment flags: 0x1, 0x2 and 0x4 pick left, right and horizontal
// centre, and the shared 0x80 centres vertically. AlignLeftV is also a test value: build() turns
// on wrapping from edition 2 only for columns whose align equals it exactly.
constexpr int AlignLeftV = 0x1 | 0x80;
constexpr int AlignRightV = 0x2 | 0x80;
constexpr int AlignCenterV = 0x4 | 0x80;

// The column widths of each Spec add up to this, and nothing checks it. A column that is widened
// must take the room from another, or the table ends short of the title and the total boxes or
// runs past them.
constexpr double kWidth = 180;  // A4 portrait between 15 mm margins
constexpr double kRow = 6.5;    // a line of the table
constexpr double kHeaderRow = 6;

const QString kAmount = QStringLiteral("#,##0.00");
// More than a display format: from edition 2 build() recognises a quantity column by comparing its
// format with this string. A summed quantity column given another pattern would be added up across
// different units.
const QString kQuantity = QStringLiteral("#,##0.##");
const QString kUnitPrice = QStringLiteral("#,##0.00##");
const QString kPercent = QStringLiteral("0.##");

// Positions are in millimetres from the top left of the band the object is put into, not of the
// page. Wrapping and underlining are not parameters; a caller sets them on the returned object
// before appending it to a band, because the band holds a copy.
ReportObject text(double x, double y, double w, double h, const QString &t, double size = 9, int align = AlignLeftV,
                  int frame = 0, bool bold = false, const QString &format = {})
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = QRectF(x, y, w, h);
    o.text = t;
    o.fontSize = size;
    o.align = align;
    o.frame = frame;
    o.bold = bold;
    o.format = format;
    return o;
}

// A horizontal rule: the rectangle has no height, so y is where the rule runs and frameWidth is
// its thickness.
ReportObject line(double x, double y, double w)
{
    ReportObject o;
    o.kind = ObjectKind::Line;
    o.rect = QRectF(x, y, w, 0);
    o.frameWidth = 0.3;
    return o;
}

// An empty name would give "[]", so callers whose field may be empty (a column to fill in by hand,
// a line to sign) test for that first. Names are kept bare in the specs because the same name also
// goes inside functions such as SUM(...).
QString field(const QString &name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

// A header entry "caption：[field]" (a field list joined by blanks).
struct Entry {
    QString caption;
    // Never empty for the first entry of a header: from edition 2 the page footer prints that
    // entry's caption and its first field as the document's number.
    QStringList fields;
    // At most 3. build() moves an entry that no longer fits to the next row, but does not split a
    // wider one.
    int span = 1;  // columns of the header grid it takes (of 3)
};

// Yes puts a total under the column. No leaves the column to the caption cell of the totals row
// when it stands before the first total, and gives it an empty framed cell when it stands after.
enum class Sum { No, Yes };

struct Column {
    QString caption;
    QString field;  // empty: an empty cell to fill in by hand
    double width;
    // Used for the line's cell and for the total below it, so the two print alike.
    QString format;
    Sum sum = Sum::No;
    int align = AlignLeftV;
};

// Left-aligned, which from edition 2 also means that the cell wraps, provided it has a field.
Column textColumn(const QString &caption, const QString &f, double w) { return {caption, f, w, {}, Sum::No, AlignLeftV}; }
// For short values such as line numbers, units and dates: a centred cell does not wrap in any
// edition.
Column centred(const QString &caption, const QString &f, double w) { return {caption, f, w, {}, Sum::No, AlignCenterV}; }
Column number(const QString &caption, const QString &f, double w, const QString &format, Sum sum)
{
    return {caption, f, w, format, sum, AlignRightV};
}

// An extra amount printed as "caption：[expression]" below the document total, three to a row. The
// expression is also what the edition 2 changes look for when they switch an assembly to its
// booked amount.
struct Money {
    QString caption;
    QString expression;  // without brackets
};

// One template as data, independent of positions; build() turns it into bands. Fields left empty
// switch parts off: no note leaves out the note line, no checkUser leaves the audit line blank to
// sign, no groupBy leaves out the group header.
struct Spec {
    // The key of the row in ReportTable, and the name by which specs() and firstLayouts() pick out
    // single groups. It must match the stored text exactly; the printed title may differ from it
    // and can be worded freely.
    QString group;  // ReportType
    QString title;  // printed title
    QList<Entry> header;
    QList<Column> columns;
    // The group header needs this and groupCaption. With itemCount set it is also the expression
    // of the group footer, so that header and footer break at the same value.
    QString groupBy;              // a group header per value of this field (count sheet)
    QString groupCaption;         // its text
    // A bare field name: build() puts it once in brackets and once inside the capital digits
    // function. Needed by every spec that does not set itemCount, as the total boxes are drawn
    // without testing for it.
    QString total;                // document total, printed in figures and in capital digits
    QString totalCaption = QStringLiteral("合计金额");
    QList<Money> money;           // further amounts of the document
    QString note;                 // the document's note
    QString workUser, checkUser;  // names; empty: a line to sign
    QStringList signatures;       // further lines to sign
    // Changes four things in build(): the totals go into a group footer instead of the summary, a
    // count of items replaces the total boxes, the lines for who entered and who audited are left
    // out, and more room follows the signatures.
    bool itemCount = false;       // the count sheet: how many items, no total
};

// The lines of a goods document with prices, discounts and taxes.
QList<Column> goodsColumns(const QString &quantity, const QString &unitPrice, const QString &discount,
                           const QString &tax, const QString &amount)
{
    // The widths add up to 180. The five columns before the quantity take 9 + 21 + 36 + 20 + 10 =
    // 96 mm, which becomes the width of the caption cell in the totals row. The parameters are the
    // fields whose names differ between documents; item number, name, specification and unit are
    // called the same in each of them.
    return {centred(QStringLiteral("序号"), QStringLiteral("Itm"), 9),
            textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 21),
            textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 36),
            textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 20),
            centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 10),
            number(QStringLiteral("数量"), quantity, 16, kQuantity, Sum::Yes),
            number(QStringLiteral("单价"), unitPrice, 17, kUnitPrice, Sum::No),
            number(QStringLiteral("折扣%"), discount, 11, kPercent, Sum::No),
            number(QStringLiteral("税额"), tax, 17, kAmount, Sum::Yes),
            number(QStringLiteral("金额"), amount, 23, kAmount, Sum::Yes)};
}

// The lines of a stock document: quantities at a unit cost.
QList<Column> stockColumns(const QString &quantity, const QString &amount)
{
    // Without discount and tax the name and specification get more room: 9 + 22 + 44 + 28 + 12 =
    // 115 mm come before the quantity, and the whole is 180 again. Only the fields for quantity
    // and amount vary; the unit price is ItemUnitPrice throughout.
    return {centred(QStringLiteral("序号"), QStringLiteral("Itm"), 9),
            textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 22),
            textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 44),
            textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 28),
            centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 12),
            number(QStringLiteral("数量"), quantity, 20, kQuantity, Sum::Yes),
            number(QStringLiteral("单价"), QStringLiteral("ItemUnitPrice"), 20, kUnitPrice, Sum::No),
            number(QStringLiteral("金额"), amount, 25, kAmount, Sum::Yes)};
}

// The lines of a statement: the receipt or delivery lines it settles.
QList<Column> statementColumns(const QString &p, const QString &source, const QString &line)
{
    // The field names are put together from two prefixes. With p "AP" and line "Stockin" the unit
    // price is APStockinUnitPrice and the quantity APQuantity; with "AR" and "Sales" they are
    // ARSalesUnitPrice and ARQuantity. The source number is passed whole because it has no such
    // prefix.
    return {centred(QStringLiteral("序号"), QStringLiteral("Itm"), 8),
            textColumn(QStringLiteral("单号"), source, 24),
            textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 18),
            textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 30),
            textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 16),
            centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 9),
            number(QStringLiteral("对帐数量"), p + QStringLiteral("Quantity"), 15, kQuantity, Sum::Yes),
            number(QStringLiteral("单价"), p + line + QStringLiteral("UnitPrice"), 15, kUnitPrice, Sum::No),
            number(QStringLiteral("折扣%"), p + line + QStringLiteral("Discount"), 10, kPercent, Sum::No),
            number(QStringLiteral("税额"), p + QStringLiteral("TaxPrice"), 14, kAmount, Sum::Yes),
            number(QStringLiteral("金额"), p + QStringLiteral("Price"), 21, kAmount, Sum::Yes)};
}

// The documents settled by a payment or a receipt of money.
QList<Column> settledColumns(const QString &p, const QString &paid)
{
    // The field for the amount already settled is passed separately since its spelling differs:
    // DueOkPrice for payments, AcceptOKPrice for receipts. All five amounts are summed, and the
    // caption of the totals row covers the first three columns, 28 + 22 + 40 = 90 mm.
    return {textColumn(QStringLiteral("单号"), QStringLiteral("AppNo"), 28),
            centred(QStringLiteral("日期"), QStringLiteral("AppDate"), 22),
            textColumn(QStringLiteral("摘要"), p + QStringLiteral("Summary"), 40),
            number(QStringLiteral("单据金额"), p + QStringLiteral("AllPrice"), 22, kAmount, Sum::Yes),
            number(QStringLiteral("优惠"), p + QStringLiteral("FreePrice"), 16, kAmount, Sum::Yes),
            number(QStringLiteral("已结金额"), p + paid, 18, kAmount, Sum::Yes),
            number(QStringLiteral("未结金额"), p + QStringLiteral("NoPrice"), 16, kAmount, Sum::Yes),
            number(QStringLiteral("本次金额"), p + QStringLiteral("DetailPrice"), 18, kAmount, Sum::Yes)};
}

Entry e(const QString &caption, const QString &f, int span = 1) { return {caption, {f}, span}; }
// Two fields under one caption, such as phone and fax. build() joins them with a blank, and the
// edition 2 renaming treats each of them by itself.
Entry e2(const QString &caption, const QString &a, const QString &b, int span = 1) { return {caption, {a, b}, span}; }

// edition 1: the layouts as first shipped; 2: the amount in words, the
// transfer slip's accounts the right way round, the number on every page,
// the partner's address and phone from the partner, quantity totals only
// of lines in one unit, long names and notes wrapped in their cells, an
// audited assembly's amounts as booked; 3: an audited transfer's and
// count's amounts as booked.
QList<Spec> specs(int edition)
{
    // Each edition returns the same groups in the same order, because laterLayouts() pairs two
    // editions by position. The blocks below describe edition 1, apart from the account transfer's
    // two columns, and later editions change the finished list at the end. An edit to a block
    // alters edition 1 too, and with it the bytes that the generated UPDATE looks for in a
    // database, so a new layout belongs in a new edition.
    QList<Spec> out;
    const QString customer = QStringLiteral("客户");
    const QString supplier = QStringLiteral("供应商");

    // Purchasing.
    {
        Spec s;
        s.group = QStringLiteral("采购订单");
        s.title = QStringLiteral("采购订单");
        // The entries fill a grid of three columns from left to right. Here they make four rows:
        // three entries, three entries, the address over two columns with the other number beside
        // it, and a last row with two entries and one free cell.
        s.header = {e(QStringLiteral("订单号码"), "SpeakforNo"), e(QStringLiteral("订单日期"), "SpeakforDate"),
                    e(QStringLiteral("付款方式"), "SpeakforPaymentType"),
                    e(supplier, "VardonName"), e(QStringLiteral("联系人"), "SpeakforContact"),
                    e2(QStringLiteral("电话/传真"), "SpeakforPhone", "SpeakforFax"),
                    e(QStringLiteral("地址"), "SpeakforAddress", 2), e(QStringLiteral("原始单号"), "SpeakforOtherNo"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "UserTypeName")};
        s.columns = goodsColumns("ItemQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "ItemPrice");
        s.total = "SpeakforTotalPrice";
        s.money = {{QStringLiteral("预付款"), "PaymentPrice"}};
        s.note = "SpeakforNote";
        // No checkUser is set, so the audit line is printed blank to be signed by hand. The same
        // holds for the other specs that name none.
        s.workUser = "SpeakforWorkUserName";
        s.signatures = {QStringLiteral("供应商确认")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("采购入库单");
        s.title = QStringLiteral("采购入库单");
        // Contact, phone, fax and address are the document's own fields here. Edition 2 renames
        // them by the end of their names, StockinPhone to PartnerPhone for example, so a field
        // added here that ends in one of those words would be renamed as well.
        s.header = {e(QStringLiteral("入库单号"), "StockinNo"), e(QStringLiteral("入库日期"), "StockinDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(supplier, "VardonName"), e(QStringLiteral("联系人"), "StockinContact"),
                    e2(QStringLiteral("电话/传真"), "StockinPhone", "StockinFax"),
                    e(QStringLiteral("地址"), "StockinAddress", 2), e(QStringLiteral("结帐日期"), "StockinEndDate"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "StockinDeptName"),
                    e2(QStringLiteral("发票"), "StockinInvoiceType", "StockinInvoiceNo")};
        s.columns = goodsColumns("ItemQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "ItemPrice");
        s.total = "StockinTotalPrice";
        s.money = {{QStringLiteral("优惠金额"), "StockinFreePrice"}, {QStringLiteral("本次付款"), "StockinPaymentPrice"}};
        s.note = "StockinNote";
        s.workUser = "StockinWorkUserName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("仓管员")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("采购退货单");
        s.title = QStringLiteral("采购退货单");
        s.header = {e(QStringLiteral("退货单号"), "BackoutNo"), e(QStringLiteral("退货日期"), "BackoutDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(supplier, "VardonName"), e(QStringLiteral("联系人"), "BackoutContact"),
                    e2(QStringLiteral("电话/传真"), "BackoutPhone", "BackoutFax"),
                    e(QStringLiteral("地址"), "BackoutAddress", 2), e(QStringLiteral("退货原因"), "BackoutCase"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "BackoutDeptName"),
                    e2(QStringLiteral("发票"), "BackoutInvoiceType", "BackoutInvoiceNo")};
        s.columns = goodsColumns("ItemQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "ItemPrice");
        s.total = "BackoutTotalPrice";
        s.money = {{QStringLiteral("本次退款"), "BackoutPaymentPrice"}};
        s.note = "BackoutNote";
        s.workUser = "BackoutWorkUserName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("供应商签收")};
        out << s;
    }
    // Sales.
    {
        Spec s;
        s.group = QStringLiteral("销售报价单");
        s.title = QStringLiteral("销售报价单");
        s.header = {e(QStringLiteral("报价单号"), "QuotationNo"), e(QStringLiteral("报价日期"), "QuotationDate"),
                    e(QStringLiteral("有效天数"), "QuotationDay"),
                    e(customer, "CustomerName"), e(QStringLiteral("联系人"), "QuotationContact"),
                    e2(QStringLiteral("电话/传真"), "QuotationPhone", "QuotationFax"),
                    e(QStringLiteral("地址"), "QuotationAddress", 2),
                    e(QStringLiteral("付款条件"), "QuotationPaymentCondition"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "QuotationDeptName")};
        // Quantity and amount carry the document's prefix here, while the purchase documents use
        // ItemQuantity and ItemPrice; hence the parameters of goodsColumns().
        s.columns = goodsColumns("QuotationQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "QuotationPrice");
        s.total = "QuotationTotalPrice";
        s.note = "QuotationNote";
        s.workUser = "QuotationWorkUserName";
        s.signatures = {QStringLiteral("客户确认")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("销售订单");
        s.title = QStringLiteral("销售订单");
        // The delivery place stands where other goods documents have the address. Its field ends
        // in Place, so the edition 2 renaming leaves it as the document's own, while contact,
        // phone and fax are replaced.
        s.header = {e(QStringLiteral("订单号码"), "SalesSpeakforNo"), e(QStringLiteral("订单日期"), "SalesSpeakforDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(customer, "CustomerName"), e(QStringLiteral("联系人"), "SalesSpeakforContact"),
                    e2(QStringLiteral("电话/传真"), "SalesSpeakforPhone", "SalesSpeakforFax"),
                    e(QStringLiteral("交货地点"), "SalesSpeakforPlace", 2),
                    e(QStringLiteral("付款方式"), "SalesSpeakforPaymentType"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "SalesSpeakforDeptName"),
                    e(QStringLiteral("原始单号"), "SalesSpeakforOtherNo")};
        s.columns = goodsColumns("SalesSpeakforQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "SalesSpeakforPrice");
        s.total = "SalesSpeakforTotalPrice";
        s.money = {{QStringLiteral("优惠金额"), "SalesSpeakforFreePrice"}, {QStringLiteral("预收款"), "PaymentPrice"}};
        s.note = "SalesSpeakforNote";
        s.workUser = "SalesSpeakforWorkUserName";
        s.signatures = {QStringLiteral("客户确认")};
        out << s;
    }
    {
        Spec s;
        // Group and title differ: the row is looked up under 销售单, and the sheet is headed 销售出库单.
        // Using the title as the key would leave the UPDATE without a row to match.
        s.group = QStringLiteral("销售单");
        s.title = QStringLiteral("销售出库单");
        s.header = {e(QStringLiteral("销售单号"), "SalesNo"), e(QStringLiteral("销售日期"), "SalesDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(customer, "CustomerName"), e(QStringLiteral("联系人"), "SalesContact"),
                    e2(QStringLiteral("电话/传真"), "SalesPhone", "SalesFax"),
                    e(QStringLiteral("地址"), "SalesAddress", 2), e(QStringLiteral("结帐日期"), "SalesEndDate"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "SalesDeptName"),
                    e2(QStringLiteral("发票"), "SalesInvoiceType", "SalesInvoiceNo")};
        s.columns = goodsColumns("SalesQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "SalesPrice");
        s.total = "SalesTotalPrice";
        s.money = {{QStringLiteral("优惠金额"), "SalesFreePrice"}, {QStringLiteral("本次收款"), "SalesPaymentPrice"}};
        s.note = "SalesNote";
        s.workUser = "SalesWorkUserName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("客户签收")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("销售退货单");
        s.title = QStringLiteral("销售退货单");
        s.header = {e(QStringLiteral("退货单号"), "SalesBackoutNo"), e(QStringLiteral("退货日期"), "SalesBackoutDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(customer, "CustomerName"), e(QStringLiteral("联系人"), "SalesBackoutContact"),
                    e2(QStringLiteral("电话/传真"), "SalesBackoutPhone", "SalesBackoutFax"),
                    e(QStringLiteral("地址"), "SalesBackoutAddress", 2), e(QStringLiteral("退货原因"), "SalesBackoutCase"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "SalesBackoutDeptName"),
                    e2(QStringLiteral("发票"), "SalesBackoutInvoiceType", "SalesBackoutInvoiceNo")};
        s.columns = goodsColumns("SalesBackoutQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "SalesBackoutPrice");
        s.total = "SalesBackoutTotalPrice";
        s.money = {{QStringLiteral("本次退款"), "SalesBackoutPaymentPrice"}};
        s.note = "SalesBackoutNote";
        s.workUser = "SalesBackoutWorkUserName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("仓管员")};
        out << s;
    }
    // Stock.
    auto stockDoc = [](const QString &group, const QString &p, const QString &typeCaption, const QString &quantity,
                       const QString &amount, const QString &dept, const QStringList &signatures) {
        // The receipt and the issue outside purchasing and sales differ only in prefix and a few
        // captions. With p "InStocks" the number is InStocksNo, the total InStocksTotalPrice and
        // the note InStocksMasterNote. The group serves as the title too.
        Spec s;
        s.group = group;
        s.title = group;
        s.header = {e(QStringLiteral("单据号码"), p + "No"), e(QStringLiteral("单据日期"), p + "Date"),
                    e(QStringLiteral("仓库"), "WarehouseName"), e(typeCaption, p + "Type"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), dept),
                    e(QStringLiteral("原始单号"), p + "OtherNo")};
        s.columns = stockColumns(quantity, amount);
        s.total = p + "TotalPrice";
        s.note = p + "MasterNote";
        s.workUser = p + "WorkPersonName";
        s.checkUser = "CheckUserName";
        s.signatures = signatures;
        return s;
    };
    out << stockDoc(QStringLiteral("其它入库单"), "InStocks", QStringLiteral("入库类别"), "InStocksQuantity",
                    "InStocksPrice", "InStocksDeptName", {QStringLiteral("仓管员")});
    out << stockDoc(QStringLiteral("其它出库单"), "OutStocks", QStringLiteral("出库类别"), "OutStocksQuantity",
                    "OutStocksPrice", "OutStocksDeptName", {QStringLiteral("领用人")});
    {
        Spec s;
        s.group = QStringLiteral("库存调拨单");
        s.title = QStringLiteral("库存调拨单");
        s.header = {e(QStringLiteral("调拨单号"), "MoveNo"), e(QStringLiteral("调拨日期"), "MoveDate"),
                    e(QStringLiteral("原始单号"), "MoveOtherNo"),
                    e(QStringLiteral("调出仓库"), "MoveFromWarehouseName"), e(QStringLiteral("调入仓库"), "MoveToWarehouseName"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "MoveDeptName")};
        // Edition 3 finds this amount column by the name MovePrice and switches it to the booked
        // amount. If the name changes here, the comparison there has to change with it.
        s.columns = stockColumns("MoveQuantity", "MovePrice");
        s.total = "MoveTotalPrice";
        s.note = "MoveMasterNote";
        s.workUser = "MoveWorkPersonName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("调出仓管"), QStringLiteral("调入仓管")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("库存盘点单");
        s.title = QStringLiteral("库存盘点单");
        s.header = {e(QStringLiteral("盘点单号"), "CheckStocksNo"), e(QStringLiteral("盘点日期"), "CheckStocksDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(QStringLiteral("盘点人"), "UserName"), e(QStringLiteral("部门"), "CheckStocksDeptName")};
        // Book, counted and difference quantities are summed, and the unit price between them and
        // the amount gets an empty cell in the totals row. The caption covers the first five
        // columns, 8 + 20 + 34 + 18 + 10 = 90 mm. Edition 3 looks for DifferenceStocksPrice in
        // this list.
        s.columns = {centred(QStringLiteral("序号"), QStringLiteral("Itm"), 8),
                     textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 20),
                     textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 34),
                     textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 18),
                     centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 10),
                     number(QStringLiteral("帐面数量"), QStringLiteral("StocksQuantity"), 18, kQuantity, Sum::Yes),
                     number(QStringLiteral("实盘数量"), QStringLiteral("CheckStocksQuantity"), 18, kQuantity, Sum::Yes),
                     number(QStringLiteral("差异数量"), QStringLiteral("DifferenceStocksQuantity"), 17, kQuantity, Sum::Yes),
                     number(QStringLiteral("单价"), QStringLiteral("ItemUnitPrice"), 16, kUnitPrice, Sum::No),
                     number(QStringLiteral("差异金额"), QStringLiteral("DifferenceStocksPrice"), 21, kAmount, Sum::Yes)};
        s.total = "CheckStockTotDiffPrice";
        // The total is a difference and not the value of the goods, so it replaces the default
        // caption 合计金额.
        s.totalCaption = QStringLiteral("差异金额");
        s.note = "CheckStocksNote";
        s.workUser = "CheckStocksWorkPersonName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("复核人")};
        out << s;
    }
    {
        // Products in, parts out: the two halves add up each by itself,
        // and the document carries both totals.
        Spec s;
        s.group = QStringLiteral("商品拆组单据");
        s.title = QStringLiteral("商品拆组单");
        s.header = {e(QStringLiteral("拆组单号"), "InOutStocksNo"), e(QStringLiteral("拆组日期"), "InOutStocksDate"),
                    e(QStringLiteral("来源单号"), "InOutStocksOtherNo"),
                    e(QStringLiteral("入库仓库"), "InWarehouseName"), e(QStringLiteral("出库仓库"), "OutWarehouseName"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "UserTypeName")};
        // No column is summed, so build() finds no first total and leaves out the totals row. One
        // sum over the list would mix what came in with what went out; the first column tells the
        // two apart for the reader.
        s.columns = {centred(QStringLiteral("方向"), QStringLiteral("WarehouseType"), 12),
                     centred(QStringLiteral("序号"), QStringLiteral("Itm"), 9),
                     textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 21),
                     textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 36),
                     textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 20),
                     centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 10),
                     number(QStringLiteral("数量"), QStringLiteral("ItemQuantity"), 20, kQuantity, Sum::No),
                     number(QStringLiteral("单价"), QStringLiteral("ItemUnitPrice"), 24, kUnitPrice, Sum::No),
                     number(QStringLiteral("金额"), QStringLiteral("ItemPrice"), 28, kAmount, Sum::No)};
        s.total = "InTotalPrice";
        s.totalCaption = QStringLiteral("入库金额");
        // Exactly one row of three. OutTotalPrice is replaced by its booked counterpart from
        // edition 2, the two quantities stay.
        s.money = {{QStringLiteral("出库金额"), "OutTotalPrice"}, {QStringLiteral("入库数量"), "InTotalQuantity"},
                   {QStringLiteral("出库数量"), "OutTotalQuantity"}};
        s.note = "InOutStocksMasterNote";
        s.workUser = "InOutStocksWorkPersonName";
        s.checkUser = "CheckUserName";
        s.signatures = {QStringLiteral("仓管员")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("成本调整单");
        s.title = QStringLiteral("成本调整单");
        s.header = {e(QStringLiteral("调整单号"), "CostNo"), e(QStringLiteral("调整日期"), "CostDate"),
                    e(QStringLiteral("仓库"), "WarehouseName"),
                    e(QStringLiteral("经办人"), "CostPersonName"), e(QStringLiteral("部门"), "CostDeptName"),
                    e(QStringLiteral("原始单号"), "CostOtherNo")};
        // The note stands to the right of the only summed column, so the totals row ends with an
        // empty framed cell below it. The caption takes 9 + 25 + 50 + 30 + 14 = 128 mm.
        s.columns = {centred(QStringLiteral("序号"), QStringLiteral("Itm"), 9),
                     textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 25),
                     textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 50),
                     textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 30),
                     centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 14),
                     number(QStringLiteral("调整金额"), QStringLiteral("CostPrice"), 27, kAmount, Sum::Yes),
                     textColumn(QStringLiteral("备注"), QStringLiteral("CostDetailNote"), 25)};
        s.total = "CostTotalPrice";
        s.totalCaption = QStringLiteral("调整金额");
        s.note = "CostMasterNote";
        s.workUser = "CostWorkPersonName";
        // No further signatures: only the lines for who entered and who audited are printed, each
        // a quarter of the page wide.
        s.checkUser = "CheckUserName";
        out << s;
    }
    // Money.
    {
        Spec s;
        s.group = QStringLiteral("付款单");
        s.title = QStringLiteral("付款单");
        // Contact and phone come from the Partner columns already in edition 1, so this group and
        // the receipt of money are not in the list of goods documents that edition 2 renames.
        s.header = {e(QStringLiteral("付款单号"), "DueNo"), e(QStringLiteral("付款日期"), "DueDate"),
                    e(QStringLiteral("付款类别"), "DueType"),
                    e(supplier, "VardonName"), e(QStringLiteral("联系人"), "PartnerContact"),
                    e(QStringLiteral("电话"), "PartnerPhone"),
                    e(QStringLiteral("付款帐户"), "DuePaymentName"), e(QStringLiteral("付款方式"), "DuePaymentType"),
                    e2(QStringLiteral("发票"), "DueInvoiceType", "DueInvoiceNo"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "DueDeptName")};
        s.columns = settledColumns("Due", "OkPrice");
        s.total = "DuePrice";
        s.totalCaption = QStringLiteral("付款金额");
        s.note = "DueNote";
        s.workUser = "WorkUserName";
        s.signatures = {QStringLiteral("收款人")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("收款单");
        s.title = QStringLiteral("收款单");
        s.header = {e(QStringLiteral("收款单号"), "AcceptNo"), e(QStringLiteral("收款日期"), "AcceptDate"),
                    e(QStringLiteral("收款类别"), "AcceptType"),
                    e(customer, "CustomerName"), e(QStringLiteral("联系人"), "PartnerContact"),
                    e(QStringLiteral("电话"), "PartnerPhone"),
                    e(QStringLiteral("收款帐户"), "AcceptPaymentName"), e(QStringLiteral("收款方式"), "AcceptPaymentType"),
                    e2(QStringLiteral("发票"), "AcceptInvoiceType", "AcceptInvoiceNo"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "AcceptDeptName")};
        // The second argument is spelled OKPrice here and OkPrice for payments; the field names
        // are built from it, so the two calls are not interchangeable.
        s.columns = settledColumns("Accept", "OKPrice");
        s.total = "AcceptPrice";
        s.totalCaption = QStringLiteral("收款金额");
        s.note = "AcceptNote";
        s.workUser = "WorkUserName";
        s.signatures = {QStringLiteral("交款人")};
        out << s;
    }
    // Statements.
    for (const bool purchase : {true, false}) {
        // The prefix of nearly all the fields below. Those that do not follow it are written out
        // for both cases: the partner's name, the source number and the person who entered the
        // statement.
        const QString p = purchase ? QStringLiteral("AP") : QStringLiteral("AR");
        Spec s;
        s.group = purchase ? QStringLiteral("采购对帐单") : QStringLiteral("销售对帐单");
        s.title = s.group;
        // Statements keep their own contact, phone, fax and address in each edition, since the
        // list of goods documents that edition 2 renames does not hold them.
        s.header = {e(QStringLiteral("对帐单号"), p + "No"), e(QStringLiteral("对帐日期"), p + "Date"),
                    e(QStringLiteral("结帐日期"), p + "EndDate"),
                    e(purchase ? supplier : customer, purchase ? "APCustomerName" : "CustomerName"),
                    e(QStringLiteral("联系人"), p + "Contact"), e2(QStringLiteral("电话/传真"), p + "Phone", p + "Fax"),
                    e(QStringLiteral("地址"), p + "Address", 2), e2(QStringLiteral("发票"), p + "InvoiceType", p + "InvoiceNo"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "DeptName")};
        // The second argument is the field of the settled document's number, the third the middle
        // part of the unit price and discount names, for example APStockinDiscount and
        // ARSalesDiscount.
        s.columns = statementColumns(p, purchase ? "StockinNo" : "SalesNo", purchase ? "Stockin" : "Sales");
        s.total = p + "TotalPrice";
        s.money = {{QStringLiteral("优惠金额"), p + "FreePrice"},
                   {purchase ? QStringLiteral("本次付款") : QStringLiteral("本次收款"), p + "PaymentPrice"}};
        s.note = p + "MasterNote";
        // Spelled Ap for purchases although the prefix is AP, so it cannot be put together from p.
        s.workUser = purchase ? "ApWorkUserName" : "ARWorkUserName";
        s.checkUser = "CheckUserName";
        s.signatures = {purchase ? QStringLiteral("供应商确认") : QStringLiteral("客户确认")};
        out << s;
    }
    // Cash.
    for (const bool income : {false, true}) {
        // Expenses come first, then income. The order of this loop is part of the list's order,
        // which has to be the same in each edition.
        const QString p = income ? QStringLiteral("OtherAccept") : QStringLiteral("OtherPayment");
        Spec s;
        s.group = income ? QStringLiteral("其它收入单") : QStringLiteral("其它费用单");
        s.title = s.group;
        s.header = {e(QStringLiteral("单据号码"), p + "No"), e(QStringLiteral("单据日期"), p + "Date"),
                    e(QStringLiteral("原始单号"), p + "OtherNo"),
                    e(QStringLiteral("往来单位"), "CustomerName"), e(QStringLiteral("联系人"), "PartnerContact"),
                    e(QStringLiteral("电话"), "PartnerPhone"),
                    e(income ? QStringLiteral("收款帐户") : QStringLiteral("付款帐户"), p + "Account"),
                    e(income ? QStringLiteral("收款方式") : QStringLiteral("付款方式"), p + "Type"),
                    e(QStringLiteral("摘要"), p + "Summary"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "UserTypeName")};
        // The amount is the third column and the only one summed: the caption takes 10 + 60 = 70
        // mm, and the three columns after the amount get empty cells. The item's field is
        // MoneyType for expenses but OtherAcceptMoneyType for income.
        s.columns = {centred(QStringLiteral("序号"), QStringLiteral("Itm"), 10),
                     textColumn(income ? QStringLiteral("收入项目") : QStringLiteral("费用项目"),
                                income ? "OtherAcceptMoneyType" : "MoneyType", 60),
                     number(QStringLiteral("金额"), p + "Price", 30, kAmount, Sum::Yes),
                     centred(QStringLiteral("发票类型"), p + "InvoiceType", 25),
                     textColumn(QStringLiteral("发票号码"), p + "DetailInvoiceNo", 25),
                     textColumn(QStringLiteral("备注"), p + "DetailNote", 30)};
        s.total = p + "TotalPrice";
        s.note = p + "Note";
        s.workUser = p + "WorkPersonName";
        s.signatures = {income ? QStringLiteral("交款人") : QStringLiteral("收款人")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("帐户调拨单");
        s.title = QStringLiteral("帐户调拨单");
        s.header = {e(QStringLiteral("调拨单号"), "AccountMoveNo"), e(QStringLiteral("调拨日期"), "AccountMoveDate"),
                    e(QStringLiteral("原始单号"), "AccountMoveOtherNo"),
                    e(QStringLiteral("经办人"), "UserName"), e(QStringLiteral("部门"), "UserTypeName")};
        // AccountMoveIn is the account the money leaves, AccountMoveOut the
        // one it enters (the names are the stored ones).
        s.columns = {textColumn(QStringLiteral("调出帐户"), edition >= 2 ? "AccountMoveIn" : "AccountMoveOut", 45),
                     textColumn(QStringLiteral("调入帐户"), edition >= 2 ? "AccountMoveOut" : "AccountMoveIn", 45),
                     number(QStringLiteral("金额"), "AccountMovePrice", 35, kAmount, Sum::Yes),
                     textColumn(QStringLiteral("摘要"), "AccountMoveSummary", 55)};
        // The same field as the amount column: the totals row prints its sum over the lines, the
        // total boxes print the field itself.
        s.total = "AccountMovePrice";
        s.totalCaption = QStringLiteral("调拨金额");
        s.note = "AccountMoveNote";
        s.workUser = "AccountMoveWorkPersonName";
        s.signatures = {QStringLiteral("出纳")};
        out << s;
    }
    {
        Spec s;
        s.group = QStringLiteral("员工借支单");
        s.title = QStringLiteral("员工借支单");
        s.header = {e(QStringLiteral("借支单号"), "JZNo"), e(QStringLiteral("借支日期"), "JZDate"),
                    e(QStringLiteral("原始单号"), "JZOtherNo"),
                    e(QStringLiteral("借支人"), "JZPersonName"), e(QStringLiteral("部门"), "JZDeptName"),
                    e(QStringLiteral("付款帐户"), "JZAccountName")};
        s.columns = {textColumn(QStringLiteral("借支人"), "JZPersonName", 30),
                     textColumn(QStringLiteral("借支用途"), "JZYT", 70),
                     centred(QStringLiteral("预计还款日"), "JZDueDate", 30),
                     number(QStringLiteral("借支金额"), "JZPrice", 25, kAmount, Sum::Yes),
                     number(QStringLiteral("已还金额"), "JZOkPrice", 25, kAmount, Sum::Yes)};
        s.total = "JZPrice";
        s.totalCaption = QStringLiteral("借支金额");
        s.note = "JZNote";
        s.workUser = "JZWorkPersonName";
        // Together with the lines for who entered and who audited this makes four places to sign,
        // as many as fit before build() starts to make them narrower.
        s.signatures = {QStringLiteral("借支人签字"), QStringLiteral("出纳")};
        out << s;
    }
    {
        // The count sheet: a warehouse's items to count by hand.
        Spec s;
        // firstLayouts() tests for this group by name: its shipped form is the list template
        // rather than the document one, and it gets a row when it has none. The name therefore
        // stands in two functions.
        s.group = QStringLiteral("仓库盘点卡列印");
        s.title = QStringLiteral("仓库盘点卡");
        // A column without a field prints as an empty framed cell to write in. No header is set,
        // so the title band ends below the title, and the page footer of later editions has no
        // number to show and keeps the form of edition 1.
        s.columns = {textColumn(QStringLiteral("商品编号"), QStringLiteral("ItemNo"), 26),
                     textColumn(QStringLiteral("商品名称"), QStringLiteral("ItemName"), 44),
                     textColumn(QStringLiteral("规格"), QStringLiteral("ItemSpec"), 28),
                     centred(QStringLiteral("单位"), QStringLiteral("ItemUnit"), 12),
                     number(QStringLiteral("帐面数量"), QStringLiteral("StocksQuantity"), 22, kQuantity, Sum::No),
                     number(QStringLiteral("实盘数量"), {}, 24, {}, Sum::No),
                     textColumn(QStringLiteral("备注"), {}, 24)};
        // One section for each warehouse. The caption below holds its own brackets, since build()
        // prints it as it stands and does not pass it through field().
        s.groupBy = QStringLiteral("WarehouseNo");
        s.groupCaption = QStringLiteral("仓库：[WarehouseNo] [WarehouseName]");
        s.itemCount = true;
        s.signatures = {QStringLiteral("盘点人"), QStringLiteral("复核人"), QStringLiteral("盘点日期")};
        out << s;
    }
    // Editions build on one another: edition 3 passes through this block first and then through
    // its own.
    if (edition >= 2) {
        // An assembly prints its amounts as booked once audited.
        for (Spec &s : out) {
            if (s.group != QStringLiteral("商品拆组单据"))
                continue;
            // Only the amount changes its field; the unit price column stays as entered. The
            // column keeps its format, width and place, so the layout is otherwise the same.
            for (Column &c : s.columns)
                if (c.field == QLatin1String("ItemPrice"))
                    c.field = QStringLiteral("BookedPrice");
            s.total = QStringLiteral("BookedInTotalPrice");
            for (Money &m : s.money)
                if (m.expression == QLatin1String("OutTotalPrice"))
                    m.expression = QStringLiteral("BookedOutTotalPrice");
        }
        // Goods documents print the partner's address, contact, phone and
        // fax from the partner when the document holds none (the print
        // views' Partner columns).
        const QStringList goods{QStringLiteral("采购订单"), QStringLiteral("采购入库单"), QStringLiteral("采购退货单"),
                                QStringLiteral("销售报价单"), QStringLiteral("销售订单"), QStringLiteral("销售单"),
                                QStringLiteral("销售退货单")};
        for (Spec &s : out) {
            if (!goods.contains(s.group))
                continue;
            // Matches the end of the name whatever the document's prefix is: SalesBackoutFax
            // becomes PartnerFax and QuotationContact becomes PartnerContact. A renamed field does
            // not match one of the later endings, so each is replaced at most once.
            for (Entry &h : s.header)
                for (QString &f : h.fields)
                    for (const char *part : {"Address", "Contact", "Phone", "Fax"})
                        if (f.endsWith(QLatin1String(part)) && f != QLatin1String("SalesSpeakforPlace"))
                            f = QStringLiteral("Partner") + QLatin1String(part);
        }
    }
    if (edition >= 3) {
        // An audited transfer and count print their amounts as booked: the
        // transfer moves at the cost the ledger took, the count posts its
        // differences at cost.
        for (Spec &s : out) {
            // The name of the amount column to replace, chosen by group; other groups are skipped
            // and stay equal to edition 2, which lets laterLayouts() leave them out of the step.
            QString amount;
            if (s.group == QStringLiteral("库存调拨单"))
                amount = QStringLiteral("MovePrice");
            else if (s.group == QStringLiteral("库存盘点单"))
                amount = QStringLiteral("DifferenceStocksPrice");
            else
                continue;
            // The total below the column follows by itself, because build() forms SUM(...) from
            // the column's field. The document total is a field of its own and has to be switched
            // separately.
            for (Column &c : s.columns)
                if (c.field == amount)
                    c.field = QStringLiteral("BookedPrice");
            s.total = QStringLiteral("BookedTotalPrice");
        }
    }
    return out;
}

// Turns a Spec into bands from top to bottom: title, column heads, an optional group header, the
// lines, totals with signatures, page footer. Within a band y runs downwards and finally gives the
// height. The result's XML is compared byte for byte with what databases hold, so a change here
// that is not tied to an edition alters the layouts already shipped, and the UPDATE statements
// made from them match nothing.
ReportTemplate build(const Spec &s, int edition)
{
    ReportTemplate t;
    t.title = s.title;
    t.autoLayout = AutoLayout::None;

    // Title: the firm, its address, the document's title, its header.
    ReportBand title;
    title.type = BandType::ReportTitle;
    // The bracketed names are placeholders, so the shipped template holds no data of a firm.
    title.objects << text(0, 0, kWidth, 7, QStringLiteral("[公司名称]"), 14, AlignCenterV, 0, true);
    title.objects << text(0, 7, kWidth, 5, QStringLiteral("地址：[公司地址]　电话：[公司电话]"), 8,
                          AlignCenterV);
    // Kept in a variable because the underline has to be set before the object is copied into the
    // band.
    ReportObject name = text(0, 13, kWidth, 10, s.title, 18, AlignCenterV, 0, true);
    name.underline = true;
    title.objects << name;
    // The header grid starts 2 mm below the title, which ends at 13 + 10 = 23. Each of its three
    // columns is 180 / 3 = 60 mm wide.
    double y = 25;
    const double cw = kWidth / 3;
    int col = 0;
    for (const Entry &h : s.header) {
        // An entry that would pass the third column starts a new row and leaves the rest of the
        // old one empty: with col at 2 and a span of 2, 2 + 2 > 3.
        if (col + h.span > 3) {
            col = 0;
            y += kHeaderRow;
        }
        QStringList parts;
        for (const QString &f : h.fields)
            parts << field(f);
        // Two fields give, for example, "电话/传真：[StockinPhone] [StockinFax]" in one text object.
        title.objects << text(col * cw, y, cw * h.span, kHeaderRow, h.caption + QStringLiteral("：") + parts.join(QLatin1Char(' ')),
                              9.5);
        col += h.span;
        // A full row is closed at once, so y already points below it when the entries end. Only a
        // row left partly filled is still to be counted after the loop.
        if (col >= 3) {
            col = 0;
            y += kHeaderRow;
        }
    }
    // For the purchase order three full rows bring y from 25 to 43, and the last row, with two
    // entries, to 49; the band is then 51 mm high. For the count sheet, which has no header, it is
    // 25 + 2 = 27.
    if (col > 0)
        y += kHeaderRow;
    title.height = y + 2;
    t.bands << title;

    // The table.
    ReportBand head, detail;
    head.type = BandType::ColumnHeader;
    detail.type = BandType::Detail;
    // Set before the loop, because the cells of the heading take their height from it.
    head.height = 7;
    detail.height = kRow;
    double x = 0;
    // Heading and line cells share x and width, so the two bands line up although they are
    // separate. x ends at the sum of the widths and is used again for the totals row.
    for (const Column &c : s.columns) {
        head.objects << text(x, 0, c.width, head.height, c.caption, 9, AlignCenterV, FrameAll, true);
        // A column without a field gets empty text and not "[]", but still its frame, so there is
        // a box to write in.
        ReportObject cell = text(x, 0, c.width, kRow, c.field.isEmpty() ? QString() : field(c.field), 9, c.align, FrameAll,
                                 false, c.format);
        // A long name or note wraps inside its cell; the row grows.
        cell.wordWrap = edition >= 2 && c.align == AlignLeftV && !c.field.isEmpty();
        detail.objects << cell;
        x += c.width;
    }
    t.bands << head;

    if (!s.groupBy.isEmpty() && !s.groupCaption.isEmpty()) {
        ReportBand g;
        g.type = BandType::GroupHeader;
        g.expression = s.groupBy;
        g.height = 8;
        // The text starts 1 mm down and fills the remaining 7 mm of the band, which keeps it off
        // the rows above.
        g.objects << text(0, 1, kWidth, 7, s.groupCaption, 10, AlignLeftV, 0, true);
        t.bands << g;
    }
    t.bands << detail;

    // Totals; the count sheet closes each warehouse's items instead.
    ReportBand sum;
    // As a summary the band closes the whole document; as a group footer it closes each value of
    // groupBy, so that the count and the lines to sign come once for each warehouse.
    sum.type = s.itemCount ? BandType::GroupFooter : BandType::Summary;
    sum.expression = s.itemCount ? s.groupBy : QString();
    y = 0;
    if (s.itemCount) {
        // COUNT() stands in the group footer and so counts the items of one warehouse, not those
        // of the whole sheet.
        sum.objects << text(0, y, kWidth, kRow, QStringLiteral("本仓共 [COUNT()] 种商品"), 9, AlignLeftV, FrameAll, true);
        y += kRow;
    } else {
        // The columns before the first total carry the caption.
        int first = 0;
        // Ends at the number of columns when none is summed, as for an assembly; the totals row is
        // then left out. For the goods documents it stops at 5, the quantity.
        while (first < s.columns.size() && s.columns[first].sum == Sum::No)
            ++first;
        double left = 0;
        for (int i = 0; i < first; ++i)
            left += s.columns[i].width;
        // The caption needs at least one column in front of the first total. A spec whose first
        // column were summed would have left at 0 and lose the whole totals row, not just the
        // caption.
        if (first < s.columns.size() && left > 0) {
            sum.objects << text(0, y, left, kRow, QStringLiteral("合　计"), 9, AlignCenterV, FrameAll, true);
            x = left;
            for (int i = first; i < s.columns.size(); ++i) {
                const Column &c = s.columns[i];
                // For a purchase receipt's quantity this gives [SUM(ItemQuantity)] in edition 1
                // and [SUMONEUNIT(ItemQuantity, ItemUnit)] later. The second form needs a field
                // ItemUnit in the lines. A column that is not summed keeps v empty and gets only
                // its frame.
                QString v = c.sum == Sum::Yes ? QStringLiteral("[SUM(") + c.field + QStringLiteral(")]") : QString();
                // Quantities add up only when the lines share one unit.
                if (edition >= 2 && c.sum == Sum::Yes && c.format == kQuantity)
                    v = QStringLiteral("[SUMONEUNIT(") + c.field + QStringLiteral(", ItemUnit)]");
                sum.objects << text(x, y, c.width, kRow, v, 9, c.align, FrameAll, true, c.format);
                x += c.width;
            }
            y += kRow;
        }
        // The document total in figures and in capital digits.
        const QString total = field(s.total);
        // In words on plain paper; the digits for boxes (ChineseMoney) are for
        // pre-printed forms.
        const QString words = edition >= 2 ? QStringLiteral("ChineseMoneyWords(") : QStringLiteral("ChineseMoney(");
        // Takes 120 of the 180 mm, the figures beside it the other 60. A purchase receipt prints
        // "合计金额（大写）：[ChineseMoneyWords(StockinTotalPrice)]" from edition 2; the function takes the
        // bare field name, with the brackets around the whole.
        sum.objects << text(0, y, kWidth * 2 / 3, 7,
                            s.totalCaption + QStringLiteral("（大写）：[") + words + s.total + QStringLiteral(")]"), 9.5,
                            AlignLeftV, FrameAll, true);
        sum.objects << text(kWidth * 2 / 3, y, kWidth / 3, 7, QStringLiteral("小写：¥") + total, 9.5, AlignLeftV, FrameAll, true,
                            kAmount);
        y += 7;
        if (!s.money.isEmpty()) {
            const double mw = kWidth / 3;
            for (int i = 0; i < s.money.size(); ++i) {
                const Money &m = s.money[i];
                // i % 3 gives the column and i / 3 the row, so a fourth amount would start a
                // second row at the left.
                sum.objects << text((i % 3) * mw, y + (i / 3) * kHeaderRow, mw, kHeaderRow,
                                    m.caption + QStringLiteral("：") + field(m.expression), 9, AlignLeftV, 0, false, kAmount);
            }
            // The number of rows, rounded up: one amount gives (1 + 2) / 3 = 1 row, three give 5 /
            // 3 = 1 and four give 6 / 3 = 2.
            y += ((s.money.size() + 2) / 3) * kHeaderRow;
        }
    }
    if (!s.note.isEmpty()) {
        // The note wraps in each edition, unlike the cells of the table, which do so only from
        // edition 2.
        ReportObject n = text(0, y, kWidth, 6, QStringLiteral("备注：") + field(s.note), 9);
        n.wordWrap = true;
        sum.objects << n;
        y += 6;
    }
    // Who entered and who audited, and the lines to sign.
    y += 3;
    QList<std::pair<QString, QString>> signs;  // caption, name field (empty: sign by hand)
    // The count sheet has no document behind it that someone entered or audited, so only its own
    // signatures are printed.
    if (!s.itemCount) {
        signs.append({QStringLiteral("制单"), s.workUser});
        signs.append({QStringLiteral("审核"), s.checkUser});
    }
    for (const QString &c : s.signatures)
        signs.append({c, QString()});
    // Each place to sign gets at least a share of four: with three or four the width is 180 / 4 =
    // 45 mm, with five it would be 36. The type is given to std::max because the literal is an int
    // and size() returns a qsizetype.
    const double sw = kWidth / std::max<qsizetype>(4, signs.size());
    for (int i = 0; i < signs.size(); ++i) {
        const double sx = i * sw;
        const QString caption = signs[i].first + QStringLiteral("：");
        // An estimate of the caption's width, 3.6 mm a character and 4 mm to spare. "制单：" has
        // three characters and gets 14.8 mm, which leaves 45 - 14.8 - 3 = 27.2 mm for the name and
        // its rule. The longer the caption, the shorter the rule, so captions have to stay short.
        const double cwid = 4 + caption.size() * 3.6;
        sum.objects << text(sx, y, cwid, 7, caption, 9.5);
        if (!signs[i].second.isEmpty())
            sum.objects << text(sx + cwid, y, sw - cwid - 3, 7, field(signs[i].second), 9.5, AlignLeftV);
        // Drawn with or without a name above it, so a printed name stands on the same kind of rule
        // as a place to sign by hand.
        sum.objects << line(sx + cwid, y + 6.5, sw - cwid - 3);
    }
    // The count sheet's footer is followed by the next warehouse, so it leaves 4 mm more than the
    // end of a document.
    y += s.itemCount ? 12 : 8;
    // Set last, once everything in the band has moved y. A purchase receipt gives 6.5 for the
    // totals row, 7 for the total, 6 for one row of amounts, 6 for the note, 3 of space and 8 for
    // the signatures: 36.5 mm.
    sum.height = y;
    t.bands << sum;

    ReportBand footer;
    footer.type = BandType::PageFooter;
    footer.height = 6;
    // Relies on the number being the first entry of the header, as it is in each spec that has
    // one. The test for an empty header is needed for the count sheet, as first() must not be
    // called on an empty list.
    if (edition >= 2 && !s.header.isEmpty()) {
        // Every page names its document.
        const Entry &number = s.header.first();
        footer.objects << text(0, 1, kWidth / 3, 5, QStringLiteral("打印：[制表人]"), 8, AlignLeftV);
        footer.objects << text(kWidth / 3, 1, kWidth / 3, 5, number.caption + QStringLiteral("：") + field(number.fields.first()),
                               8, AlignCenterV);
    } else {
        footer.objects << text(0, 1, kWidth / 2, 5, QStringLiteral("打印：[制表人]"), 8, AlignLeftV);
    }
    // PAGE and PAGECOUNT are placeholders like the fields, since the number of pages is not known
    // until the lines are laid out.
    footer.objects << text(kWidth / 2, 1, kWidth / 2, 5, QStringLiteral("第[PAGE]页 共[PAGECOUNT]页"), 8, AlignRightV);
    t.bands << footer;
    return t;
}

// As hex digits the XML can stand inside an SQL literal whatever quotes, line breaks or Chinese
// text it holds. Both dialects read the digits back into the same bytes.
QString hex(const QByteArray &b) { return QString::fromLatin1(b.toHex()); }

// The first layouts (step 0025): every group's row replaced while it still
// holds the automatic form, the count sheet's row added.
void firstLayouts(QTextStream &out)
{
    // These two automatic forms are what the UPDATE statements search for. They are built anew on
    // each run, so the step reaches a database only as long as both functions still give the bytes
    // that were shipped.
    const QString document = hex(makeDocumentTemplate().toXml());
    const QString list = hex(makeListTemplate().toXml());
    out << "-- The shipped templates of the documents, the statements and the count\n"
           "-- sheet, laid out as documents to hand out: the firm, the title, number\n"
           "-- and date, the partner with its contact, warehouse and person; the lines\n"
           "-- with their totals and the document total in capital digits; the note;\n"
           "-- who entered and who audited, and lines to sign. A group's shipped row\n"
           "-- is replaced only while it still holds the automatic form shipped\n"
           "-- before (a template designed or added by a user stays as it is); the\n"
           "-- count sheet gets its row when it has none.\n";
    for (const Spec &s : specs(1)) {
        const QString xml = hex(build(s, 1).toXml());
        const QString old = s.group == QStringLiteral("仓库盘点卡列印") ? list : document;
        // Each change is written twice, under a marker for the database it is meant for: SQLite
        // takes a blob as X'...', PostgreSQL through decode(..., 'hex'). The last condition
        // compares the whole content, so a row that differs in a single byte is not touched.
        out << "\n-- @sqlite\n"
            << "UPDATE ReportTable SET ReportFileName = X'" << xml << "'\nWHERE ReportType = '" << s.group
            << "' AND ReportName = '标准报表' AND ReportFileName = X'" << old << "';\n";
        out << "\n-- @pg\n"
            << "UPDATE ReportTable SET ReportFileName = decode('" << xml << "', 'hex')\nWHERE ReportType = '" << s.group
            << "' AND ReportName = '标准报表' AND ReportFileName = decode('" << old << "', 'hex');\n";
        // The INSERT comes after the UPDATE and looks only at ReportType: a row of this group
        // under any name, a user's own included, keeps it from adding one. The design date is a
        // fixed text, so repeated runs give the same output.
        if (s.group == QStringLiteral("仓库盘点卡列印")) {
            out << "\n-- @sqlite\n"
                << "INSERT INTO ReportTable (ReportType, ReportName, ReportFileName, ReportDesignUser, ReportDesignDate)\n"
                << "SELECT '" << s.group << "', '标准报表', X'" << xml << "', '', '2026-01-01 00:00:00'\n"
                << "WHERE NOT EXISTS (SELECT 1 FROM ReportTable WHERE ReportType = '" << s.group << "');\n";
            out << "\n-- @pg\n"
                << "INSERT INTO ReportTable (ReportType, ReportName, ReportFileName, ReportDesignUser, ReportDesignDate)\n"
                << "SELECT '" << s.group << "', '标准报表', decode('" << xml << "', 'hex'), '', '2026-01-01 00:00:00'\n"
                << "WHERE NOT EXISTS (SELECT 1 FROM ReportTable WHERE ReportType = '" << s.group << "');\n";
        }
    }
}

// A later edition: each group's row replaced while it still holds the
// previous edition's layout.
void laterLayouts(QTextStream &out, int edition)
{
    // Picks only the remarks at the head of the step; the statements below come from comparing two
    // editions.
    if (edition >= 3)
        out << "-- The shipped templates of an audited stock transfer and stock count\n"
               "-- print the amounts the ledger holds for them.\n"
               "-- A group's row is replaced only while it still holds the layout shipped\n"
               "-- before; a template a user designed or changed stays as it is.\n";
    else
        out << "-- The shipped templates of the documents and statements print the total\n"
               "-- in words (壹佰零壹元柒角整), the account transfer slip names the account\n"
               "-- the money leaves and the one it enters the right way round, and every\n"
               "-- page names its document; goods documents print the partner's address,\n"
               "-- contact, phone and fax from the partner when the document holds none;\n"
               "-- quantities are added up only when the lines share one unit; long names\n"
               "-- and notes wrap inside their cells; an audited assembly prints its\n"
               "-- amounts as booked.\n"
               "-- A group's row is replaced only while it still holds the layout shipped\n"
               "-- before; a template a user designed or changed stays as it is.\n";
    // Both editions are built by the same code, so the old layout does not have to be stored
    // anywhere. That works only while specs() and build() still give for the lower edition exactly
    // what its step wrote.
    const QList<Spec> before = specs(edition - 1);
    const QList<Spec> now = specs(edition);
    for (int i = 0; i < now.size(); ++i) {
        // The lower edition number goes to build() as well as to specs(): wrapping, the quantity
        // totals, the words function and the page footer depend on it there.
        const QString old = hex(build(before[i], edition - 1).toXml());
        const QString xml = hex(build(now[i], edition).toXml());
        // Groups without a change are left out. From edition 2 to 3 only the transfer and the
        // count differ, so that step gets four statements, two for each database. An edition
        // number above the last one gives just the remarks.
        if (old == xml)
            continue;
        const QString &group = now[i].group;
        out << "\n-- @sqlite\n"
            << "UPDATE ReportTable SET ReportFileName = X'" << xml << "'\nWHERE ReportType = '" << group
            << "' AND ReportName = '标准报表' AND ReportFileName = X'" << old << "';\n";
        out << "\n-- @pg\n"
            << "UPDATE ReportTable SET ReportFileName = decode('" << xml << "', 'hex')\nWHERE ReportType = '" << group
            << "' AND ReportName = '标准报表' AND ReportFileName = decode('" << old << "', 'hex');\n";
    }
}

}  // namespace

// kelvo_maketemplates      the first layouts (the start of step 0025)
// kelvo_maketemplates 2    the second edition (step 0035)
// kelvo_maketemplates 3    the third edition (the start of step 0037)
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // The SQL holds Chinese group names and remarks, and the output goes to a file through the
    // shell, so the encoding is fixed here and does not depend on the console's.
    out.setEncoding(QStringConverter::Utf8);
    // Text that is not a number gives 0 and thus the first layouts, the same as no argument.
    const int edition = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    if (edition <= 1)
        firstLayouts(out);
    else
        laterLayouts(out, edition);
    // The stream writes out what it still buffers when it is destroyed at the end of main.
    return 0;
}
