#include "purchase/frmselectdeptspeakfor.h"

#include "core/appcontext.h"
#include "core/docsettings.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "db/costing.h"
#include "db/database.h"
#include "db/dialect.h"
#include "db/procedures.h"
#include "db/sql.h"
#include "documents/documentform.h"
#include "entry/selectpickers.h"
#include "platform/linegrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "purchase/frmspeakfor.h"

#include <QAction>
#include <algorithm>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

namespace kelvo::purchase {

TfrmSelectDeptSpeakfor::TfrmSelectDeptSpeakfor(QWidget *parent, db::Database *db) : TFrmBaseDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmSelectDeptSpeakfor"));
    setWindowTitle(QStringLiteral("依商品类别转入订单"));
    db::Database &d = m_db ? *m_db : appDb();
    Label1 = new QLabel(QStringLiteral("将选中类别是的商品整批导入订单明细"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(24, 24, 440, 24);
    auto *label = new QLabel(QStringLiteral("商品类别"), this);
    label->setObjectName(QStringLiteral("Label2"));
    label->setGeometry(24, 74, 70, 22);
    edt_Dept = new ui::TLookupBox(this);
    edt_Dept->setObjectName(QStringLiteral("edt_Dept"));
    edt_Dept->setGeometry(100, 74, 260, 22);
    label->setBuddy(edt_Dept);
    // The number is looked up as typed; an unknown one empties the box.
    edt_Dept->setLookup([&d](const QString &typed) -> std::optional<ui::TLookupBox::Record> {
        const std::optional<QSqlRecord> q = db::firstRow(
            d, QStringLiteral("Select * From ItemTypeTable Where ItemTypeNo = :A1"), {{QStringLiteral("A1"), typed}});
        if (!q)
            return std::nullopt;
        return ui::TLookupBox::Record{q->value(QStringLiteral("ItemTypeNo")).toString(),
                                      q->value(QStringLiteral("ItemTypeName")).toString()};
    });
    edt_Dept->setPicker([this, &d] {
        entry::TfrmSelectItemType dlg(this, &d);
        return dlg.exec() == QDialog::Accepted ? dlg.ItemTypeNo : QString();
    });
    Bevel1->setGeometry(0, 118, 595, 2);
    setFixedSize(595, 140);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSelectDeptSpeakfor::BitBtn1Click);
}

void TfrmSelectDeptSpeakfor::BitBtn1Click()
{
    if (edt_Dept->hasFocus())
        edt_Dept->leave();
    if (edt_Dept->Hint().isEmpty()) {
        ui::msgError(QStringLiteral("商品类别不可为空，请重新录入！"), this);
        edt_Dept->setFocus();
        return;
    }
    ItemTypeNo = edt_Dept->Hint();
    acceptWithOk();
}

namespace {

enum DeptCol { DeptColUnit = 9, DeptColQuantity = 10, DeptColPrice = 11, DeptColDiscount = 12, DeptColRate = 13, DeptColTax = 14,
           DeptColAmount = 15, DeptColNeedDate = 16, DeptColLast = 19 };

struct TypeItem {
    QString fields[8];  // ItemNo .. ItemDefine2
    QString unit;
    double inPrice = 0;  // per main unit
    db::proc::ItemUnits units;
};

// The latest purchase price of each (item, unit) from the supplier among the
// type's items, in one statement; the order is that of GetNearStockinPrice.
QHash<QString, double> latestPurchasePrices(db::Database &d, const QString &typeNo, const QString &supplier)
{
    QHash<QString, double> prices;
    for (const QSqlRecord &q : db::rows(
             d,
             QStringLiteral("SELECT d.ItemNo, d.ItemUnit, d.ItemUnitPrice FROM StockinDetailTable d "
                            "JOIN StockinMasterTable m ON m.StockinNo = d.StockinNo "
                            "JOIN ItemTable i ON i.ItemNo = d.ItemNo "
                            "WHERE m.StockinCustomerNo = :supp AND i.EnabledFlag = '正常' AND i.ItemTypeNo IN (%1) "
                            "ORDER BY COALESCE(m.StockinDate, '') DESC, COALESCE(m.CreateTime, '') DESC, "
                            "d.StockinNo DESC, d.Itm DESC")
                 .arg(db::dialect::getItemType(QStringLiteral("T"))),
             {{QStringLiteral("supp"), supplier}, {QStringLiteral("T"), typeNo}})) {
        const QString key = q.value(0).toString() + QChar(0x1f) + q.value(1).toString();
        if (!prices.contains(key))
            prices.insert(key, q.value(2).toDouble());
    }
    return prices;
}

// The purchase price policy of each of the type's items for the supplier at
// the date and quantity, in one statement; the precedence is that of
// GetPrice (the supplier's own policy, then one for its grade, then one for
// everybody; the largest quantity break; the latest start).
QHash<QString, db::proc::PolicyPrice> policyPrices(db::Database &d, const QString &typeNo, const QString &supplier,
                                                    const QDate &date, double quantity)
{
    QHash<QString, db::proc::PolicyPrice> prices;
    for (const QSqlRecord &q : db::rows(
             d,
             QStringLiteral(
                 "SELECT p.ItemNo, p.UnitPrice, p.ItemUnit FROM PriceTable p JOIN ItemTable i ON i.ItemNo = p.ItemNo "
                 "WHERE p.PriceType = '进价' AND i.EnabledFlag = '正常' AND i.ItemTypeNo IN (%1) "
                 "AND (p.ObjectNo = :partner OR ((p.ObjectNo = '' OR p.ObjectNo IS NULL) AND "
                 "     ((p.CustomerGrade <> '' "
                 "       AND p.CustomerGrade = (SELECT c.CustomerGrade FROM CustomerTable c WHERE c.CustomerNo = "
                 ":partner)) "
                 "      OR p.CustomerGrade = '' OR p.CustomerGrade IS NULL))) "
                 "AND substr(p.StartDate,1,10) <= :day "
                 "AND (p.EndDate IS NULL OR p.EndDate = '' OR substr(p.EndDate,1,10) >= :day) "
                 "AND p.Qty <= :qty "
                 "ORDER BY p.ItemNo, CASE WHEN p.ObjectNo = :partner THEN 0 WHEN p.CustomerGrade <> '' THEN 1 ELSE 2 "
                 "END, "
                 "p.Qty DESC, p.StartDate DESC, p.ID DESC")
                 .arg(db::dialect::getItemType(QStringLiteral("T"))),
             {{QStringLiteral("T"), typeNo},
              {QStringLiteral("partner"), supplier},
              {QStringLiteral("day"), SqlDate(date)},
              {QStringLiteral("qty"), quantity}})) {
        const QString item = q.value(0).toString();
        if (!prices.contains(item))
            prices.insert(item, {q.value(1).toDouble(), q.value(2).toString()});
    }
    return prices;
}

}  // namespace

bool convertItemType(documents::DocumentForm &form, const QString &itemTypeNo, const PurchasePriceOptions &options)
{
    ui::LineGrid *grid = form.AGrid;
    if (!grid)
        return false;
    db::Database &d = form.database();
    QList<TypeItem> items;
    {
        for (const QSqlRecord &q : db::rows(
                 d,
                 QStringLiteral("Select ItemNo,ItemName,ItemUnit,ItemUnit1,ItemSpec,ItemColor,ItemLogo,ItemMaterial,"
                                "ItemDefine1,ItemDefine2,ItemStockinUnit,ItemInPrice,ItemUnitRelation From ItemTable "
                                "Where EnabledFlag = '正常' And ItemTypeNo in (%1)")
                     .arg(db::dialect::getItemType(QStringLiteral("T"))),
                 {{QStringLiteral("T"), itemTypeNo}})) {
            TypeItem it;
            int i = 0;
            for (const char *f : {"ItemNo", "ItemName", "ItemSpec", "ItemColor", "ItemLogo", "ItemMaterial",
                                  "ItemDefine1", "ItemDefine2"})
                it.fields[i++] = q.value(QString::fromLatin1(f)).toString();
            // The purchase unit: the main unit, or the second one.
            it.unit = q.value(QStringLiteral("ItemStockinUnit")).toString() == QStringLiteral("主单位")
                          ? q.value(QStringLiteral("ItemUnit")).toString()
                          : q.value(QStringLiteral("ItemUnit1")).toString();
            it.inPrice = q.value(QStringLiteral("ItemInPrice")).toDouble();
            it.units = {q.value(QStringLiteral("ItemUnit")).toString(), q.value(QStringLiteral("ItemUnit1")).toString(),
                        q.value(QStringLiteral("ItemUnitRelation")).toDouble()};
            items.append(it);
        }
    }
    // In item-number order, sorted here: a text ORDER BY of the server
    // follows its collation and costs more than the whole read.
    std::sort(items.begin(), items.end(),
              [](const TypeItem &a, const TypeItem &b) { return a.fields[0] < b.fields[0]; });
    if (items.isEmpty()) {
        ui::msgWarning(QStringLiteral("没有可供导入的商品资料！"), &form);
        return false;
    }

    // No supplier chosen yet: the proposal is asked for an empty one.
    const QString supplier = form.partnerNo().isNull() ? QStringLiteral("") : form.partnerNo();
    const QDate date = form.documentDate();
    // One statement per price source for all the items, never one per item.
    QHash<QString, double> near;
    QHash<QString, db::proc::PolicyPrice> policy;
    if (options.StockinUnitPrice)
        policy = policyPrices(d, itemTypeNo, supplier, date, 0);
    else if (options.StockinUnitPrice2)
        near = latestPurchasePrices(d, itemTypeNo, supplier);
    // Each price per the line's unit: a policy's per its own unit, the
    // reference price per the main unit.
    auto priceOf = [&](const TypeItem &it) {
        double p = db::proc::convertUnitPrice(it.units, it.inPrice, it.units.mainUnit, it.unit);
        if (options.StockinUnitPrice) {
            const auto found = policy.constFind(it.fields[0]);
            p = found == policy.cend() ? 0.0 : db::proc::convertUnitPrice(it.units, found->unitPrice, found->unit, it.unit);
        } else if (options.StockinUnitPrice2) {
            p = near.value(it.fields[0] + QChar(0x1f) + it.unit, 0.0);
        }
        return RoundTo(p, options.UnitPriceDecimals);
    };

    const LoginState &l = login();
    const double discount = form.settings().defaultDiscount();
    const double rate = l.StockinTaxRate;
    const QString needDate = SqlDate(l.BusinessDate);
    grid->clearRows();
    if (documents::DocumentLines *lines = form.lines())
        lines->setHeaders();
    grid->ensureRows(int(items.size()) + 1);
    {
    // The cells are written with the model quiet, then shown at once: a
    // notice per cell would cost far more than reading the items.
    QAbstractItemModel *model = grid->model();
    const QSignalBlocker quiet(model);
    // The rows are new and empty: only cells with text are written, the
    // same texts formatted once.
    const QString discountText = grid->formatNumber(DeptColDiscount, discount);
    const QString rateText = grid->formatNumber(DeptColRate, rate);
    const QString taxText = grid->formatNumber(DeptColTax, 0);
    const QString amountText = grid->formatNumber(DeptColAmount, 0);
    for (int row = 0; row < items.size(); ++row) {
        const TypeItem &it = items[row];
        for (int c = 0; c < 8; ++c)
            if (!it.fields[c].isEmpty())
                grid->setText(row, c + 1, it.fields[c]);
        grid->setText(row, DeptColUnit, it.unit);
        grid->setNumber(row, DeptColPrice, priceOf(it));
        grid->setText(row, DeptColDiscount, discountText);
        grid->setText(row, DeptColRate, rateText);
        grid->setText(row, DeptColTax, taxText);
        grid->setText(row, DeptColAmount, amountText);
        grid->setText(row, DeptColNeedDate, needDate);
    }
    }
    if (QAbstractItemModel *model = grid->model(); model->rowCount() > 0)
        emit model->dataChanged(model->index(0, 0), model->index(model->rowCount() - 1, model->columnCount() - 1));
    // The empty row after the last item stays.
    const int rows = form.settings().defaultRowCount();
    if (grid->rowCount() <= rows)
        grid->ensureRows(rows);
    // The cleared lines' totals and prepayment go at once.
    form.linesChanged(describedKind(QStringLiteral("FrmSpeakfor")).pickerKind);
    return true;
}

void runItemTypeConversion(documents::DocumentForm &form)
{
    TfrmSelectDeptSpeakfor dlg(&form, &form.database());
    if (dlg.exec() != QDialog::Accepted)
        return;
    convertItemType(form, dlg.ItemTypeNo, PurchasePriceOptions::fromLogin(login()));
}

void addItemTypeConversionMenu(documents::DocumentForm &order)
{
    documents::DocumentLines *lines = order.lines();
    if (!lines || !lines->popupMenu())
        return;
    QMenu *menu = lines->popupMenu();
    QAction *item = menu->addAction(QStringLiteral("依商品类别转入"));
    item->setObjectName(QStringLiteral("ItemTypeConversion"));
    QObject::connect(menu, &QMenu::aboutToShow, item,
                     [item, &order] { item->setEnabled(order.inEntry() && order.AddMode == 1); });
    QObject::connect(item, &QAction::triggered, &order, [&order] {
        if (order.inEntry() && order.AddMode == 1)
            runItemTypeConversion(order);
    });
}

}  // namespace kelvo::purchase

#include "moc_frmselectdeptspeakfor.cpp"
