/*
 * Lets the user tick lines of one quotation and copies them into the sales order being entered.
 * pickerKind describes the window to the inherited picker, pickInto shows it modally, and its
 * callback hands the picked header record and ticked lines to applyPick. applyPick finds editors
 * by component name and grid columns by role, so it needs no concrete order form class. It works
 * in a fixed order: header texts, grid rows, totals summed from those rows, and the customer last.
 */
#include "sales/frmselectquotation.h"

#include "core/helpers.h"
#include "platform/commandguard.h"
#include "platform/session.h"
#include "db/database.h"
#include "documents/documentform.h"
#include "entry/lineentry.h"
#include "platform/datagrid.h"
#include "documents/partnerdocument.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace kelvo::sales {

using documents::SourceCondition;

documents::SourcePickerKind TFrmSelectQuotation::pickerKind()
{
    documents::SourcePickerKind k;
    k.formName = QStringLiteral("FrmSelectQuotation");
    k.caption = QStringLiteral("报价单资料选择");
    // Each entry gives the condition type, check box name, label, editor name, a second editor
    // name that only the date range fills, and the view column to filter on.
    k.conditions = {
        {SourceCondition::Type::DateRange, "chk_DD", "报价日期", "edt_DD1", "edt_DD2", "QuotationDate"},
        {SourceCondition::Type::Like, "chk_QuotationNo", "报价单号", "edt_QuotationNo", {}, "QuotationNo"},
        {SourceCondition::Type::Like, "chk_QuotationOtherNo", "相关号码", "edt_QuotationOtherNo", {},
         "QuotationOtherNo"},
        {SourceCondition::Type::Partner, "chk_QuotationCustomerNo", "往来单位", "edt_QuotationCustomerNo", {},
         "QuotationCustomerNo"},
        {SourceCondition::Type::Person, "chk_QuotationPerson", "经办人", "edt_QuotationPerson", {}, "QuotationPerson"},
    };
    k.partnerShowType = 2;
    k.partnerTypes = {QStringLiteral("客户"), QStringLiteral("客户/厂商")};
    k.sourceView = QStringLiteral("QuotationMasterView");
    k.sourceKey = QStringLiteral("QuotationNo");
    k.sourceDateColumn = QStringLiteral("QuotationDate");
    k.sourcePartnerColumn = QStringLiteral("QuotationCustomerNo");
    k.lineView = QStringLiteral("QuotationDetailView");
    k.lineKey = QStringLiteral("QuotationNo");
    // Every line of the quotation, as quoted.
    k.lineSelect = QStringLiteral(
        "0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, ItemMaterial, ItemDefine1, ItemDefine2, "
        "ItemUnit, QuotationQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, QuotationPrice, QuotationFLPrice, "
        "QuotationDetailNote");
    k.selectCaption = QStringLiteral("选    择");
    k.emptyText = QStringLiteral("没有可供选择的报价单资料。");
    k.noLinesText = QStringLiteral("没有可供选择的报价单明细资料。");
    k.noTickText = QStringLiteral("没有选择报价单明细，您无法进行选择作业。");
    return k;
}

TFrmSelectQuotation::TFrmSelectQuotation(QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(), parent, db)
{
    // These copy pointers that the base constructor has already set; no new actions are created
    // here.
    dxbrbtn1 = dxBarButton2;
    dxbrbtn2 = dxBarButton5;
    useSalesSettingsNames();
    // The lines of another quotation come unticked; the box keeps its state.
    ui::onClicked(CheckBox1, this, [this](bool on) { m_allTicked = on; });
    // Puts the box back to the last clicked state whenever the current quotation changes or the
    // list reloads. In Qt setChecked emits no clicked signal, so this restoring does not count as
    // a click by the user.
    auto keepBox = [this] { CheckBox1->setChecked(m_allTicked); };
    connect(DBGridEh1, &ui::DataGrid::currentRowChanged, this, keepBox);
    connect(DBGridEh1, &ui::DataGrid::dataReloaded, this, keepBox);
}

// Returns false when the order form has no grid of the sales-order kind, otherwise true, even for
// a pick without lines.
bool TFrmSelectQuotation::applyPick(documents::DocumentForm &order, const documents::SourcePick &pick)
{
    db::Database &d = order.database();
    const QSqlRecord &q = pick.source;
    // A null or absent column reads as an empty string, so a field the quotation leaves blank
    // clears the order's editor instead of keeping the earlier text.
    auto text = [&q](const char *column) { return q.value(QLatin1String(column)).toString(); };

    // Header: customer, address, contacts and the payment method.
    if (QLineEdit *e = order.lineEdit(QStringLiteral("Edit3")))
        e->setText(text("QuotationAddress"));
    if (QLineEdit *e = order.lineEdit(QStringLiteral("edt_SalesSpeakforContact")))
        e->setText(text("QuotationContact"));
    if (QLineEdit *e = order.lineEdit(QStringLiteral("edt_SalesSpeakforPhone")))
        e->setText(text("QuotationPhone"));
    if (QLineEdit *e = order.lineEdit(QStringLiteral("edt_SalesSpeakforFax")))
        e->setText(text("QuotationFax"));
    if (QComboBox *c = order.combo(QStringLiteral("Combobox1"))) {
        const QString payment = text("QuotationPaymentType");
        // A payment method the list lacks is appended and selected: with three entries findText
        // gives -1, addItem makes four, and index 3 is chosen. An empty method that is not in the
        // list leaves -1, which selects nothing.
        int i = c->findText(payment);
        if (i < 0 && !payment.isEmpty()) {
            c->addItem(payment);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    }

    // Lines: every ticked one, copied as quoted.
    ui::LineGrid *g = order.lineGrid(describedKind(QStringLiteral("FrmSalesSpeakfor")).pickerKind);
    if (!g)
        return false;
    const LineRoles &roles = describedKind(QStringLiteral("FrmSalesSpeakfor")).lineRoles;
    auto col = [&roles](LineRole role) { return roles.column(role); };
    const int cols = g->columnCount();
    // Skips a column index outside the grid, so a role without a column there is left out instead
    // of hitting a wrong cell. With number set, a null value is written as 0.
    auto put = [g, cols](int row, int col, const QVariant &v, bool number) {
        if (col < 0 || col >= cols)
            return;
        if (number)
            g->setNumber(row, col, v.toDouble());
        else
            g->setText(row, col, v.toString());
    };
    const int n = int(pick.lines.size());
    // Three picked lines with a default of ten give ten rows; twelve picked lines give twelve.
    const int wanted = std::max(n, order.settings().defaultRowCount());
    g->clearRows();
    g->ensureRows(wanted);
    // Brings a grid that still holds more rows down to exactly the wanted count: 15 rows against
    // 10 wanted lose the last five.
    while (g->rowCount() > wanted)
        g->deleteRow(g->rowCount() - 1);
    // The item's number and fields side by side from the item column on, then the unit.
    static const char *const kTextColumns[] = {"ItemNo",   "ItemName",     "ItemSpec",    "ItemColor",
                                               "ItemLogo", "ItemMaterial", "ItemDefine1", "ItemDefine2"};
    for (int i = 0; i < n; ++i) {
        // The array's order must match the grid's column order, since only the offset from the
        // item column decides the target: ItemNo goes to offset 0, ItemSpec to offset 2.
        for (int k = 0; k < int(std::size(kTextColumns)); ++k)
            put(i, col(LineRole::Item) + k, pick.line(i, QLatin1String(kTextColumns[k])), false);
        put(i, col(LineRole::Unit), pick.line(i, QStringLiteral("ItemUnit")), false);
        put(i, col(LineRole::Quantity), pick.line(i, QStringLiteral("QuotationQuantity")), true);
        put(i, col(LineRole::UnitPrice), pick.line(i, QStringLiteral("ItemUnitPrice")), true);
        put(i, col(LineRole::Discount), pick.line(i, QStringLiteral("Discount")), true);
        put(i, col(LineRole::TaxRate), pick.line(i, QStringLiteral("Rate")), true);
        put(i, col(LineRole::Tax), pick.line(i, QStringLiteral("TaxPrice")), true);
        put(i, col(LineRole::Amount), pick.line(i, QStringLiteral("QuotationPrice")), true);
        // The picked lines carry no need date, so each one starts with the business date of the
        // login.
        put(i, col(LineRole::NeedDate), SqlDate(login().BusinessDate), false);
        put(i, col(LineRole::Delivered), 0, true);
        put(i, col(LineRole::Rebate), pick.line(i, QStringLiteral("QuotationFLPrice")).toString().trimmed(), false);
        // Read from the item table, one query per line, because the quotation lines do not select
        // this mark. A null result leaves the cell empty, 是 becomes Y and every other value N.
        const QVariant inOut =
            d.scalar(QStringLiteral("Select ItemInOut From ItemTable Where ItemNo = :A1"),
                     {{QStringLiteral("A1"), pick.line(i, QStringLiteral("ItemNo")).toString().trimmed()}});
        put(i, col(LineRole::Assembled),
            inOut.isNull()
                ? QString()
                : (inOut.toString().trimmed() == QStringLiteral("是") ? QStringLiteral("Y") : QStringLiteral("N")),
            false);
        put(i, col(LineRole::Note), pick.line(i, QStringLiteral("QuotationDetailNote")), false);
    }

    // Totals of the copied lines.
    const LoginState &l = login();
    // Sums are taken from the grid, not from the pick, so this has to come after the rows are
    // filled.
    const auto [quantity, amount, tax, rebate] = documents::lineSums(*g, roles);
    order.linesChanged(describedKind(QStringLiteral("FrmSalesSpeakfor")).pickerKind);
    order.setNumber(QStringLiteral("DBNumberEditEh1"), RoundTo(quantity, l.QuantityDecimals));
    order.setNumber(QStringLiteral("DBNumberEditEh2"), RoundTo(amount, l.TotalPriceDecimals));
    order.setNumber(QStringLiteral("DBNumberEditEh3"), RoundTo(tax, l.TotalPriceDecimals));
    // Subtracts the two rounded totals so that the three figures on screen agree. With two
    // decimals, 100.006 and 13.004 show as 100.01 and 13.00, giving 87.01; rounding the raw
    // difference 87.002 would show 87.00.
    order.setNumber(QStringLiteral("DBNumberEditEh6"),
                    RoundTo(amount, l.TotalPriceDecimals) - RoundTo(tax, l.TotalPriceDecimals));
    order.setNumber(QStringLiteral("DBNumberEditEh7"), RoundTo(rebate, l.TotalPriceDecimals));

    // The customer: its number as the box's text, resolved when the focus
    // moves on to the person box.
    if (ui::TLookupBox *box = order.lookup(QStringLiteral("DBEditEh1"))) {
        // If the box had the focus and lost it to the person box, that change resolves the number.
        // leave() is called for the other cases: the box never had the focus, or kept it because
        // the person box is missing or did not take it.
        const bool hadFocus = box->hasFocus();
        box->setText(text("QuotationCustomerNo"));
        if (QWidget *person = order.field(QStringLiteral("DBEditEh2")))
            person->setFocus();
        if (!hadFocus || box->hasFocus())
            box->leave();
    }
    return true;
}

bool TFrmSelectQuotation::pickInto(documents::DocumentForm &order)
{
    if (QWidget *box = order.field(QStringLiteral("DBEditEh1")))
        box->setFocus();
    TFrmSelectQuotation dlg(&order, &order.database());
    // Stays false when the window closes without a pick. The callback holds references to this
    // local and to the order, which is fine because exec returns before either goes out of scope.
    bool taken = false;
    dlg.setApply([&order, &taken](const documents::SourcePick &pick) {
        taken = applyPick(order, pick);
        return taken;
    });
    dlg.exec();
    return taken;
}

}  // namespace kelvo::sales

#include "moc_frmselectquotation.cpp"
