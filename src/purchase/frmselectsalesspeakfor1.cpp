/*
 * Turns ticked sales-order lines into lines of the purchase order being entered. pickInto opens
 * the picker that pickerKind describes and gives it an apply hook; the hook passes the pick to
 * applySalesLines, which writes straight into the form's grid while the dialog is still running.
 * There the target row is found first, then item cells, price, tax and amount are filled line by
 * line, and the form's totals are refreshed last. Sales prices are part of the list's columns, but
 * the written price comes from the purchase proposal.
 */
#include "purchase/frmselectsalesspeakfor1.h"

#include "core/docsettings.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "documents/documentform.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"

#include <QLineEdit>

namespace kelvo::purchase {

namespace {
// Order grid columns (the purchase order's line layout).
enum SalesCol { SalesColUnit = 9, SalesColQuantity = 10, SalesColPrice = 11, SalesColDiscount = 12, SalesColRate = 13, SalesColTax = 14,
           // Columns 17 to 19 are reached only through SalesColLast, as the end of the range that
           // is emptied before a row is filled.
           SalesColAmount = 15, SalesColNeedDate = 16, SalesColLast = 19 };
// The order is fixed by the grid: entry c goes to column c + 1, so ItemNo lands in column 1 and
// ItemUnit in column 9, where the price proposal reads the unit back.
const char *const kItemFields[] = {"ItemNo", "ItemName", "ItemSpec", "ItemColor", "ItemLogo",
                                   "ItemMaterial", "ItemDefine1", "ItemDefine2", "ItemUnit"};
}  // namespace

// Starts from the general sales order picker and overrides the view, the line columns and the
// append button; settings not assigned here stay as salesOrderPickerKind made them.
documents::SourcePickerKind TFrmSelectSalesSpeakfor1::pickerKind()
{
    documents::SourcePickerKind k = documents::salesOrderPickerKind(QStringLiteral("FrmSelectSalesSpeakfor1"),
                                                                   QStringLiteral("销售订单选择"));
    // applySalesLines reads its fields by name from lineSelect, so a column dropped from that list
    // would be missing when the lines are written.
    k.sourceView = QStringLiteral("SalesSpeakforMasterView");
    // Every status and every line, delivered or not.
    k.lineSelect = QStringLiteral(
        "0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2, "
        "ItemUnit, SalesSpeakforQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesSpeakforPrice, "
        "SalesSpeakforNeedDate, SalesSpeakforSalesQuantity, "
        "SalesSpeakforQuantity - SalesSpeakforSalesQuantity AS NoSalesSpeakforQuantity, EstItm, "
        "SalesSpeakforFLPrice, CustomerOrderNo, SalesSpeakforNote");
    k.appendCaption = QStringLiteral("追    加");
    k.appendKeepsTicks = true;
    return k;
}

TFrmSelectSalesSpeakfor1::TFrmSelectSalesSpeakfor1(QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(), parent, db)
{
    setObjectName(QStringLiteral("FrmSelectSalesSpeakfor1"));
}

// exec blocks until the window closes, so the hook may hold the form by reference. The price
// options are copied into it and stay the same for the whole session of the picker.
bool TFrmSelectSalesSpeakfor1::pickInto(documents::DocumentForm &form)
{
    if (QLineEdit *note = form.lineEdit(QStringLiteral("Edit4")))
        note->setFocus();
    TFrmSelectSalesSpeakfor1 picker(&form, &form.database());
    const PurchasePriceOptions options = PurchasePriceOptions::fromLogin(login());
    picker.setApply([&form, options](const documents::SourcePick &pick) { return applySalesLines(form, pick, options); });
    picker.exec();
    return false;
}

// Returns false only when the form has no grid, and then nothing has been touched.
bool applySalesLines(documents::DocumentForm &form, const documents::SourcePick &pick,
                     const PurchasePriceOptions &options)
{
    ui::LineGrid *grid = form.AGrid;
    if (!grid)
        return false;
    const LoginState &l = login();
    // The sales order's columns, by role in its kind's description.
    const DocumentDescription &order = describedKind(QStringLiteral("FrmSalesSpeakfor"));
    const QString salesNo = pick.source.value(order.keyColumn).toString();
    QLineEdit *otherNo = form.lineEdit(QStringLiteral("Edit2"));
    int row = 0;
    // Replacing starts again at row 0 and overwrites note and related number; appending leaves the
    // note alone.
    if (!pick.append) {
        grid->clearRows();
        if (documents::DocumentLines *lines = form.lines())
            lines->setHeaders();
        if (QLineEdit *note = form.lineEdit(QStringLiteral("Edit4")))
            note->setText(pick.source.value(order.columns.column(ColumnRole::Note)).toString());
        if (otherNo)
            otherNo->setText(salesNo);
    } else {
        // An empty box takes the number without a comma; a box holding "A1" becomes "A1,A2" when
        // order A2 is appended.
        if (otherNo)
            otherNo->setText(otherNo->text().isEmpty() ? salesNo : otherNo->text() + QLatin1Char(',') + salesNo);
        // The first row whose item cell is empty.
        while (row < grid->rowCount() && !grid->text(row, 1).trimmed().isEmpty())
            ++row;
    }

    db::Database &d = form.database();
    // No supplier chosen yet: the proposal is asked for an empty one.
    const QString supplier = form.partnerNo().isNull() ? QStringLiteral("") : form.partnerNo();
    // Date, discount, tax rate and need date are read once, so the lines written by one pick share
    // them.
    const QDate date = form.documentDate();
    const double discount = form.settings().defaultDiscount();
    const double rate = l.StockinTaxRate;
    const QString needDate = SqlDate(l.BusinessDate);
    for (int i = 0; i < pick.lines.size(); ++i, ++row) {
        grid->ensureRows(row + 1);
        for (int c = 0; c < 9; ++c)
            grid->setText(row, c + 1, pick.line(i, QString::fromLatin1(kItemFields[c])).toString());
        // Empties the rest of the row first, so nothing from an earlier use of the row survives,
        // and tax and amount are blank if they can't be worked out below.
        for (int c = SalesColQuantity; c <= SalesColLast; ++c)
            grid->setText(row, c, QString());
        const QString item = pick.line(i, QStringLiteral("ItemNo")).toString();
        const double quantity = pick.line(i, QStringLiteral("SalesSpeakforQuantity")).toDouble();
        // Must follow the copying of the item cells, because the unit is read from the grid. The
        // price is asked for a quantity of 1, whatever the line's quantity is.
        const double price =
            GetPurchaseUnitPrice(d, supplier, item, grid->text(row, SalesColUnit), 1, date, options);
        grid->setNumber(row, SalesColQuantity, quantity);
        // The amount below is worked out from this rounded cell, so it agrees with the price on
        // screen: with two decimals, 3.456 is written as 3.46 and 10 pieces are calculated from
        // 3.46.
        grid->setText(row, SalesColPrice, QString::number(price, 'f', options.UnitPriceDecimals));
        grid->setNumber(row, SalesColDiscount, discount);
        grid->setNumber(row, SalesColRate, rate);
        // Amounts beyond the range of money stay empty (the save refuses the line).
        if (const std::optional<LineAmounts> a = tryLineTaxAndAmount(
                quantity, grid->number(row, SalesColPrice).value_or(0), discount, rate, l.StockinTax, l.PriceDecimals)) {
            grid->setNumber(row, SalesColTax, a->tax.toDouble());
            grid->setNumber(row, SalesColAmount, a->amount.toDouble());
        }
        grid->setText(row, SalesColNeedDate, needDate);
    }
    // Spare rows are cut off and the grid is then filled up to the default row count again: 3
    // lines with a default of 10 give 10 rows, while 12 lines stay 12.
    grid->removeTrailingRows(1);
    const int rows = form.settings().defaultRowCount();
    if (grid->rowCount() <= rows)
        grid->ensureRows(rows);
    // Totals, then the prepayment share of the total when the user asks for it.
    form.linesChanged(describedKind(QStringLiteral("FrmSpeakfor")).pickerKind);
    if (QWidget *person = form.field(QStringLiteral("DBEditEh2")))
        person->setFocus();
    return true;
}

}  // namespace kelvo::purchase

#include "moc_frmselectsalesspeakfor1.cpp"
