/*
 * Turns the undelivered rest of one sales order into the lines and header of a delivery in entry.
 * pickInto opens the window for the form's customer, and its callback runs applyPick, which
 * replaces the rows, recomputes tax and amounts, and then sets header, totals and customer.
 * applyPick also leaves the order's row version in a property of the delivery form, keyed by order
 * number. orderRowVersions reads that property back and clearOrderRowVersions empties it, so the
 * form itself carries this state between pick and save.
 */
#include "sales/frmselectsalesspeakfor.h"

#include "core/helpers.h"
#include "core/lineamounts.h"
#include "platform/session.h"
#include "documents/documentform.h"
#include "documents/partnerdocument.h"
#include "entry/lineentry.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/screenregistry.h"
#include "sales/registersales.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace kelvo::sales {

namespace {

// ItemUnit has to stay last: the copying loop in applyPick stops one entry short of the end and
// writes the unit through its own role. The others must follow the grid's column order.
const char *const kItemFields[] = {"ItemNo",       "ItemName",    "ItemSpec",    "ItemColor", "ItemLogo",
                                   "ItemMaterial", "ItemDefine1", "ItemDefine2", "ItemUnit"};

// Does nothing for a missing combo. An unknown non-empty value is appended and selected, while an
// empty one that is not listed clears the selection.
void selectText(QComboBox *c, const QString &value)
{
    if (!c)
        return;
    int i = c->findText(value);
    if (i < 0 && !value.isEmpty()) {
        c->addItem(value);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

}  // namespace

// Starts from the shared sales-order description and overrides only what differs for deliveries.
documents::SourcePickerKind TFrmSelectSalesSpeakfor::pickerKind()
{
    documents::SourcePickerKind k = documents::salesOrderPickerKind(QStringLiteral("FrmSelectSalesSpeakfor"),
                                                                   QStringLiteral("销售订单资料选择"));
    // Audited orders with quantity still to deliver.
    k.sourceView = QStringLiteral("FindSelectSalesSpeakfor");
    k.sourcePartnerColumn = QStringLiteral("SalesSpeakforCustomerNo");
    k.sourceFilter = QStringLiteral("NoExport <> 0");
    // The value of this column arrives in applyPick as pick.version.
    k.versionColumn = QStringLiteral("UserEditFlag");
    // Their lines with quantity still to deliver.
    k.lineSelect = QStringLiteral(
        "0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2, "
        "ItemUnit, SalesSpeakforQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesSpeakforPrice, "
        "SalesSpeakforNeedDate, COALESCE(SalesSpeakforSalesQuantity, 0) AS SalesSpeakforSalesQuantity, "
        "SalesSpeakforQuantity - COALESCE(SalesSpeakforSalesQuantity, 0) AS NoSalesSpeakforQuantity, EstItm, "
        "SalesSpeakforFLPrice, SalesSpeakforItemInOut, CustomerOrderNo, SalesSpeakforNote");
    // Ordered 10 with 4 delivered stays in the list, 10 with 10 drops out. COALESCE is needed
    // because a comparison with NULL is not true in SQL, so lines without any delivery yet would
    // vanish.
    k.lineFilter = QStringLiteral("SalesSpeakforQuantity > COALESCE(SalesSpeakforSalesQuantity, 0)");
    return k;
}

TFrmSelectSalesSpeakfor::TFrmSelectSalesSpeakfor(const QString &presetCustomerNo, QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(), parent, db), PresetCustomerNo(presetCustomerNo.trimmed())
{
    dxbrbtn1 = dxBarButton2;
    dxbrbtn2 = dxBarButton5;
    useSalesSettingsNames();
    presetPartner(PresetCustomerNo);
}

// QDialog ends both accept and reject here. The version is read before the base class closes the
// window, and a cancelled window leaves OrderRowVersion as it was.
void TFrmSelectSalesSpeakfor::done(int r)
{
    if (r == QDialog::Accepted)
        OrderRowVersion = pickedVersion();
    TFrmSourcePicker::done(r);
}

bool TFrmSelectSalesSpeakfor::applyPick(documents::DocumentForm &form, const documents::SourcePick &pick)
{
    ui::LineGrid *g = form.lineGrid(describedKind(QStringLiteral("FrmSales")).pickerKind);
    if (!g)
        g = form.AGrid;
    // Without the delivery kind's grid and without AGrid there is nothing to fill; this is the
    // only case that returns false, and the form is still untouched.
    if (!g)
        return false;
    const LineRoles &roles = describedKind(QStringLiteral("FrmSales")).lineRoles;
    auto col = [&roles](LineRole role) { return roles.column(role); };
    const LoginState &l = login();
    const QSqlRecord &o = pick.source;
    auto text = [&o](const char *column) { return o.value(QLatin1String(column)).toString(); };
    // The order's columns by role in its kind's description.
    const DocumentDescription &from = describedKind(QStringLiteral("FrmSalesSpeakfor"));
    auto field = [&o, &from](ColumnRole role) { return o.value(from.columns.column(role)).toString(); };
    // The same trimmed number goes into every line as its source and becomes the key of the
    // version map, so the two can be matched.
    const QString order = o.value(from.keyColumn).toString().trimmed();

    // Lines: every ticked one still open, at its open quantity.
    g->clearRows();
    if (documents::DocumentLines *lines = form.lines())
        lines->setHeaders();
    const int cols = g->columnCount();
    auto put = [g, cols](int row, int col, const QString &value) {
        if (col >= 0 && col < cols)
            g->setText(row, col, value);
    };
    // Counts written rows apart from the pick's index, so a skipped line leaves no gap: if the
    // second of three lines has nothing open, the third lands in row 1, counted from 0.
    int row = 0;
    for (int i = 0; i < pick.lines.size(); ++i) {
        const double q = pick.line(i, QStringLiteral("NoSalesSpeakforQuantity")).toDouble();
        if (q <= 0)
            continue;
        g->ensureRows(row + 1);
        // The item's number and fields side by side from the item column on, then the unit.
        for (int k = 0; k + 1 < int(std::size(kItemFields)); ++k)
            put(row, col(LineRole::Item) + k, pick.line(i, QLatin1String(kItemFields[k])).toString());
        put(row, col(LineRole::Unit), pick.line(i, QStringLiteral("ItemUnit")).toString());
        const double p = pick.line(i, QStringLiteral("ItemUnitPrice")).toDouble();
        const double d = pick.line(i, QStringLiteral("Discount")).toDouble();
        const double r = pick.line(i, QStringLiteral("Rate")).toDouble();
        // This is the open quantity, which can be less than ordered, so the order's stored tax and
        // amount are not copied but worked out again below.
        g->setNumber(row, col(LineRole::Quantity), q);
        // Written as text with fixed decimals and read back from the cell for the calculation, so
        // the amount rests on the price shown: with two decimals 12.346 becomes 12.35, and 12.35
        // is what gets multiplied. The unrounded price serves only if the cell yields no number.
        put(row, col(LineRole::UnitPrice), QString::number(RoundTo(p, l.UnitPriceDecimals), 'f', l.UnitPriceDecimals));
        g->setNumber(row, col(LineRole::Discount), d);
        g->setNumber(row, col(LineRole::TaxRate), r);
        // Amounts beyond the range of money stay empty (the save refuses the line).
        const std::optional<LineAmounts> a = tryLineTaxAndAmount(
            q, g->number(row, col(LineRole::UnitPrice)).value_or(p), d, r, l.SalesStockinTax, l.PriceDecimals);
        if (a) {
            g->setNumber(row, col(LineRole::Tax), a->tax.toDouble());
            g->setNumber(row, col(LineRole::Amount), a->amount.toDouble());
        } else {
            put(row, col(LineRole::Tax), QString());
            put(row, col(LineRole::Amount), QString());
        }
        put(row, col(LineRole::SourceNo), order);
        // The link to the order line uses EstItm, the line's lasting id, rather than Itm.
        put(row, col(LineRole::SourceLine), pick.line(i, QStringLiteral("EstItm")).toString());
        // Looks columns up by role, so the names the order's description gives for these roles
        // must also be in pickerKind's lineSelect.
        const auto orderLine = [&](ColumnRole role) { return pick.line(i, from.columns.column(role)).toString(); };
        put(row, col(LineRole::CustomerOrder), orderLine(ColumnRole::LineCustomerOrder));
        // The order supplies nothing for these roles, so their cells are blanked explicitly.
        for (int c : {col(LineRole::EstimateLine), col(LineRole::StatementQuantity), col(LineRole::StatementNo),
                      col(LineRole::AssemblyNo)})
            put(row, c, QString());
        put(row, col(LineRole::Rebate), orderLine(ColumnRole::LineRebate).trimmed());
        put(row, col(LineRole::Assembled), orderLine(ColumnRole::LineAssembled).trimmed());
        put(row, col(LineRole::Note), orderLine(ColumnRole::Note));
        ++row;
    }
    g->removeTrailingRows(col(LineRole::Item));
    // Pads by rows written, not lines picked: five picked with one skipped count as four, which a
    // default of ten raises to ten and a default of three leaves at four.
    const int wanted = std::max(row, form.settings().defaultRowCount());
    if (g->rowCount() < wanted)
        g->ensureRows(wanted);

    // Header of the order.
    if (ui::TLookupBox *w = form.lookup(QStringLiteral("DBEditEh3"))) {
        // An order without a warehouse clears the box, so the one chosen before does not stay on
        // the delivery.
        const QString no = o.value(from.warehouseColumn).toString().trimmed();
        if (no.isEmpty())
            w->clearRecord();
        else
            w->setRecord(no, text("WarehouseName"));
    }
    const std::pair<const char *, ColumnRole> texts[] = {
        {"edt_SalesAddress", ColumnRole::Address}, {"edt_SalesContact", ColumnRole::Contact},
        {"edt_SalesPhone", ColumnRole::Phone},     {"edt_SalesFax", ColumnRole::Fax},
        {"Edit3", ColumnRole::OtherNo},            {"Edit4", ColumnRole::Note},
    };
    // Editors the form lacks are skipped; a blank field of the order empties its editor.
    for (const auto &[editor, role] : texts)
        if (QLineEdit *e = form.lineEdit(QLatin1String(editor)))
            e->setText(field(role));
    // The delivery's numbering differs from the order form's: here ComboBox1 takes the invoice
    // type and ComboBox2 the payment method, while the order form has them in ComboBox2 and
    // Combobox1.
    selectText(form.combo(QStringLiteral("ComboBox1")), field(ColumnRole::InvoiceType));
    selectText(form.combo(QStringLiteral("ComboBox2")), field(ColumnRole::PaymentType));
    if (form.field(QStringLiteral("DBNumberEditEh5")))
        form.setNumber(QStringLiteral("DBNumberEditEh5"),
                       o.value(from.columns.column(ColumnRole::FreePrice)).toDouble());

    // Totals of the copied lines, each as shown.
    const auto [quantity, amount, tax, rebate] = documents::lineSums(*g, roles);
    form.linesChanged(describedKind(QStringLiteral("FrmSales")).pickerKind);
    auto total = [&form](const char *name, double v, int decimals) {
        if (form.field(QLatin1String(name)))
            form.setNumber(QLatin1String(name), RoundTo(v, decimals));
    };
    total("DBNumberEditEh1", quantity, l.QuantityDecimals);
    total("DBNumberEditEh2", amount, l.TotalPriceDecimals);
    // Tax belongs in the fourth number box here; on the sales order form that name is the advance
    // and tax sits in the third.
    total("DBNumberEditEh4", tax, l.TotalPriceDecimals);
    // Works on the two rounded totals so the figures shown add up: 100.01 less 13.00 gives 87.01.
    // The outer rounding removes the small binary remainder a subtraction of doubles can leave.
    total("DBNumberEditEh6", RoundTo(amount, l.TotalPriceDecimals) - RoundTo(tax, l.TotalPriceDecimals),
          l.TotalPriceDecimals);
    total("DBNumberEditEh7", rebate, l.TotalPriceDecimals);

    // The order's version for the save: the lines are now this order's only.
    QVariantMap versions;
    // Without an order number the map stays empty, and storing it still drops the versions of an
    // earlier pick.
    if (!order.isEmpty())
        versions.insert(order, pick.version);
    form.setProperty(kOrderRowVersionsProperty, versions);

    // The customer: its number as the box's text, resolved when the focus
    // moves on to the person box.
    if (ui::TLookupBox *box = form.lookup(QStringLiteral("DBEditEh1"))) {
        // leave() resolves the number where no focus change does it: when the box did not have the
        // focus, or still has it after the attempt to move on.
        const bool hadFocus = box->hasFocus();
        box->setText(o.value(from.partnerColumn).toString().trimmed());
        if (QWidget *person = form.field(QStringLiteral("DBEditEh2")))
            person->setFocus();
        if (!hadFocus || box->hasFocus())
            box->leave();
    }
    return true;
}

bool TFrmSelectSalesSpeakfor::pickInto(documents::DocumentForm &form)
{
    // A form that is not in entry is refused before any window opens, so its rows cannot be
    // replaced.
    if (!form.inEntry())
        return false;
    QString customer;
    if (ui::TLookupBox *box = form.lookup(QStringLiteral("DBEditEh1"))) {
        // A non-blank Hint is preferred to the text the box displays; with neither, the window
        // starts without a preset customer.
        customer = box->Hint().trimmed().isEmpty() ? box->text().trimmed() : box->Hint().trimmed();
        box->setFocus();
    }
    TFrmSelectSalesSpeakfor dlg(customer, &form, &form.database());
    bool taken = false;
    dlg.setApply([&form, &taken](const documents::SourcePick &pick) {
        // Holds the outcome of the latest pick, and stays false when the window closes without
        // one.
        taken = applyPick(form, pick);
        return taken;
    });
    dlg.exec();
    return taken;
}

// A form that never had the property set yields an empty map, since an invalid QVariant converts
// to one.
QMap<QString, QString> TFrmSelectSalesSpeakfor::orderRowVersions(const documents::DocumentForm &form)
{
    QMap<QString, QString> out;
    const QVariantMap kept = form.property(kOrderRowVersionsProperty).toMap();
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

// Afterwards orderRowVersions returns an empty map until the property is filled again, as the next
// applyPick does.
void TFrmSelectSalesSpeakfor::clearOrderRowVersions(documents::DocumentForm &form)
{
    form.setProperty(kOrderRowVersionsProperty, QVariantMap());
}

// Binds pickInto to the delivery screen; the function passed captures nothing and so may outlive
// this call.
void registerDeliveryPicker(ui::ScreenRegistry &screens)
{
    // 选单 of the delivery.
    documents::DocumentForm::installSourcePicker(screens, QStringLiteral("FrmSales"), [](documents::DocumentForm &form) {
            return TFrmSelectSalesSpeakfor::pickInto(form);
        });
}

}  // namespace kelvo::sales

#include "moc_frmselectsalesspeakfor.cpp"
