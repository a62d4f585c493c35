/*
 * Configures one generic source-line picker for two jobs: choosing purchase receipt and return
 * lines, or sales and sales return lines, for a statement. pickerKind turns the side into a
 * complete configuration, including a subquery that merges two detail tables under one set of
 * column names. The constructor hands that configuration to the base class, then reorders and
 * renames the actions the base has built. The opener has to fill PartnerNo and PartnerName before
 * showing the picker, because showEvent passes them on as the fixed partner.
 */
#include "finance/statementpicker.h"

#include <QAction>
#include <QDateEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace kelvo::finance {

namespace {

// The open lines of both source tables under one key (DocNo), the number's
// first two letters telling which table a document's lines come from.
// Returns carry negative quantities, tax, amounts and reconciled
// quantities; a line is open while its quantity differs from what is on
// statements (none counting as 0).
QString purchaseLines()
{
    // UNION ALL matches columns by position and takes their names from the first SELECT, so a
    // column added to one half needs a counterpart at the same place in the other. The open test
    // compares the stored, unsigned quantities; the sign is turned only in the output. A receipt
    // of 10 with APQuantity 4 is listed as 10 and 4, and one with 10 and 10 drops out. A return
    // stored as 5 with a null APQuantity passes as 5 <> 0 and is listed as -5, its APQuantity
    // still null. For returns SpeakforNo carries the StockinNo, with 0 as SpeakforItm.
    return QStringLiteral(
        "(SELECT A.StockinNo AS DocNo, A.Itm AS Itm, A.ItemNo AS ItemNo, B.ItemName AS ItemName, "
        "B.ItemSpec AS ItemSpec, B.ItemColor AS ItemColor, B.ItemLogo AS ItemLogo, B.ItemMaterial AS ItemMaterial, "
        "B.ItemDefine1 AS ItemDefine1, B.ItemDefine2 AS ItemDefine2, A.ItemUnit AS ItemUnit, "
        "A.ItemQuantity AS ItemQuantity, A.ItemUnitPrice AS ItemUnitPrice, A.Discount AS Discount, A.Rate AS Rate, "
        "A.TaxPrice AS TaxPrice, A.ItemPrice AS ItemPrice, A.SpeakforNo AS SpeakforNo, A.SpeakforItm AS SpeakforItm, "
        "A.EstItm AS AppEstItm, A.APQuantity AS APQuantity, A.APNo AS APNo, A.StockinDetailNote AS StockinDetailNote "
        "FROM StockinDetailTable A INNER JOIN ItemTable B ON A.ItemNo = B.ItemNo "
        "WHERE substr(A.StockinNo, 1, 2) = 'CR' AND A.ItemQuantity <> COALESCE(A.APQuantity, 0) "
        "UNION ALL "
        "SELECT A.BackoutNo, A.Itm, A.ItemNo, B.ItemName, B.ItemSpec, B.ItemColor, B.ItemLogo, B.ItemMaterial, "
        "B.ItemDefine1, B.ItemDefine2, A.ItemUnit, -1 * A.ItemQuantity, A.ItemUnitPrice, A.Discount, A.Rate, "
        "-1 * A.TaxPrice, -1 * A.ItemPrice, A.StockinNo, 0, A.EstItm, -1 * A.APQuantity, A.APNo, A.BackoutDetailNote "
        "FROM BackoutDetailTable A INNER JOIN ItemTable B ON A.ItemNo = B.ItemNo "
        "WHERE substr(A.BackoutNo, 1, 2) <> 'CR' AND A.ItemQuantity <> COALESCE(A.APQuantity, 0)) L");
}

// Built like purchaseLines, with 'XC' as the prefix that separates the two tables and ARQuantity
// as the quantity already on statements. A return puts its SalesNo under SalesSpeakforNo with 0 as
// the line number, and a single blank under CustomerOrderNo, which keeps both halves at the same
// column count. The inner join leaves out a line whose ItemNo is not in ItemTable.
QString salesLines()
{
    return QStringLiteral(
        "(SELECT A.SalesNo AS DocNo, A.Itm AS Itm, A.ItemNo AS ItemNo, B.ItemName AS ItemName, "
        "B.ItemSpec AS ItemSpec, B.ItemColor AS ItemColor, B.ItemLogo AS ItemLogo, B.ItemMaterial AS ItemMaterial, "
        "B.ItemDefine1 AS ItemDefine1, B.ItemDefine2 AS ItemDefine2, A.ItemUnit AS ItemUnit, "
        "A.SalesQuantity AS SalesQuantity, A.ItemUnitPrice AS ItemUnitPrice, A.Discount AS Discount, A.Rate AS Rate, "
        "A.TaxPrice AS TaxPrice, A.SalesPrice AS SalesPrice, A.SalesCostPrice AS SalesCostPrice, "
        "A.SalesSpeakforNo AS SalesSpeakforNo, A.SalesSpeakforItm AS SalesSpeakforItm, A.EstItm AS AppEstItm, "
        "A.ARQuantity AS ARQuantity, A.ARNo AS ARNo, A.CustomerOrderNo AS CustomerOrderNo, "
        "A.SalesDetailNote AS SalesDetailNote "
        "FROM SalesDetailTable A INNER JOIN ItemTable B ON A.ItemNo = B.ItemNo "
        "WHERE substr(A.SalesNo, 1, 2) = 'XC' AND A.SalesQuantity <> COALESCE(A.ARQuantity, 0) "
        "UNION ALL "
        "SELECT A.SalesBackoutNo, A.Itm, A.ItemNo, B.ItemName, B.ItemSpec, B.ItemColor, B.ItemLogo, B.ItemMaterial, "
        "B.ItemDefine1, B.ItemDefine2, A.ItemUnit, -1 * A.SalesBackoutQuantity, A.ItemUnitPrice, A.Discount, A.Rate, "
        "-1 * A.TaxPrice, -1 * A.SalesBackoutPrice, A.SalesBackoutCostPrice, A.SalesNo, 0, A.EstItm, "
        "-1 * A.ARQuantity, A.ARNo, ' ', A.SalesBackoutDetailNote "
        "FROM SalesBackoutDetailTable A INNER JOIN ItemTable B ON A.ItemNo = B.ItemNo "
        "WHERE substr(A.SalesBackoutNo, 1, 2) <> 'XC' AND A.SalesBackoutQuantity <> COALESCE(A.ARQuantity, 0)) L");
}

}  // namespace

// Static and driven by its argument alone, since the constructor calls it to build the base class,
// before m_side has been set.
documents::SourcePickerKind StatementPicker::pickerKind(StatementSide side)
{
    using documents::SourceCondition;
    const bool pay = side == posting::Side::Payable;
    documents::SourcePickerKind k;
    k.formName = pay ? QStringLiteral("frmSelectAP") : QStringLiteral("frmSelectAR");
    k.caption = pay ? QStringLiteral("采购入库单&采购退货单资料选择") : QStringLiteral("销售单&销售退货单资料选择");
    // The last value is the column of the source view that the condition applies to, so it has to
    // change together with sourceView below.
    SourceCondition partner{SourceCondition::Type::Partner, {}, pay ? QStringLiteral("往来单位") : QStringLiteral("客     户"),
                            QStringLiteral("edt_Customer"), {},
                            pay ? QStringLiteral("StockinCustomerNo") : QStringLiteral("SalesCustomerNo")};
    partner.fixed = true;
    SourceCondition dates{SourceCondition::Type::DateRange, {}, pay ? QStringLiteral("入库日期") : QStringLiteral("销售日期"),
                          QStringLiteral("DateTimePicker1"), QStringLiteral("DateTimePicker2"),
                          pay ? QStringLiteral("StockinDate") : QStringLiteral("SalesDate")};
    dates.fixed = true;
    k.conditions = {partner, dates};
    k.partnerShowType = pay ? 1 : 2;
    k.sourceView = pay ? QStringLiteral("FindSelectStockin") : QStringLiteral("FindSelectSales");
    k.sourceKey = pay ? QStringLiteral("StockinNo") : QStringLiteral("SalesNo");
    k.sourceDateColumn = pay ? QStringLiteral("StockinDate") : QStringLiteral("SalesDate");
    // In SQL a null NoExport fails this comparison just as 0 does.
    k.sourceFilter = QStringLiteral("NoExport > 0");
    // The parenthesised subquery with its alias L stands where a view name would, so no database
    // view has to exist for the lines.
    k.lineView = pay ? purchaseLines() : salesLines();
    // The document list knows its number as StockinNo or SalesNo, while the merged lines call it
    // DocNo for deliveries and returns alike.
    k.lineKey = QStringLiteral("DocNo");
    const QString items = QStringLiteral("0 AS Selected, Itm, ItemNo, ItemName, ItemSpec, ItemColor, ItemLogo, "
                                         "ItemMaterial, ItemDefine1, ItemDefine2, ItemUnit, ");
    // These names are the aliases set by the first SELECT in purchaseLines or salesLines; renaming
    // one there breaks the query unless it is renamed here too. Selected starts at 0, so each line
    // arrives unticked.
    k.lineSelect = pay ? items + QStringLiteral("ItemQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, ItemPrice, "
                                                "SpeakforNo, SpeakforItm, AppEstItm, APQuantity, APNo, StockinDetailNote")
                       : items + QStringLiteral("SalesQuantity, ItemUnitPrice, Discount, Rate, TaxPrice, SalesPrice, "
                                                "SalesCostPrice, SalesSpeakforNo, SalesSpeakforItm, AppEstItm, "
                                                "ARQuantity, ARNo, CustomerOrderNo, SalesDetailNote");
    k.selectCaption = QStringLiteral("选择关闭");
    k.appendCaption = QStringLiteral("选     择");
    k.appendKeepsTicks = true;
    k.emptyText = pay ? QStringLiteral("没有选择入库资料！") : QStringLiteral("没有选择销售资料！");
    k.listOnShow = false;
    k.partnerMissingText = QStringLiteral("必需录入客户条件，才能进行查询！");
    k.refusalsAsErrors = true;
    k.pickWithoutTicks = true;
    return k;
}

// Everything done in the body relies on the base constructor having already created the toolbar,
// the actions and the buttons.
StatementPicker::StatementPicker(StatementSide side, QWidget *parent, db::Database *db)
    : TFrmSourcePicker(pickerKind(side), parent, db), m_side(side)
{
    const bool pay = side == posting::Side::Payable;
    // "选     择" first, then "选择关闭".
    auto *bar = findChild<QToolBar *>();
    bar->removeAction(AppendButton);
    bar->insertAction(dxBarButton1, AppendButton);
    // From here on the object names no longer agree with the C++ members: the name dxBarButton1
    // belongs to AppendButton, and the member dxBarButton1 answers to dxBarButton6. Code that
    // looks actions up by name gets a different one than code using the member of the same name.
    AppendButton->setObjectName(QStringLiteral("dxBarButton1"));
    dxBarButton1->setObjectName(QStringLiteral("dxBarButton6"));
    // The column settings under 单据设置.
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("设置栏位"))
            b->setText(QStringLiteral("单据设置"));
    dxBarButton2->setText(pay ? QStringLiteral("表头格式") : QStringLiteral("表头设置"));
    // The same shift again: the name dxBarButton5 goes to the member dxBarButton2, and the member
    // dxBarButton5 is named dxbrbtn1 below.
    dxBarButton2->setObjectName(QStringLiteral("dxBarButton5"));
    dxBarButton5->setText(pay ? QStringLiteral("表身格式") : QStringLiteral("表身设置"));
    dxBarButton5->setObjectName(QStringLiteral("dxbrbtn1"));
    if (auto *query = findChild<QPushButton *>(QStringLiteral("BitBtn1")))
        query->setObjectName(QStringLiteral("SpeedButton1"));
}

// Found by the object name that pickerKind gives the date condition; the two must stay equal, as
// findChild returns null when nothing matches.
QDateEdit *StatementPicker::fromDate() const { return findChild<QDateEdit *>(QStringLiteral("DateTimePicker1")); }

QDateEdit *StatementPicker::toDate() const { return findChild<QDateEdit *>(QStringLiteral("DateTimePicker2")); }

void StatementPicker::showEvent(QShowEvent *e)
{
    // Done before the base class handles the event, so the partner is already in place by then. It
    // is repeated at each show, so a picker shown again takes over a changed PartnerNo.
    setFixedPartner(PartnerNo, PartnerName);
    TFrmSourcePicker::showEvent(e);
}

}  // namespace kelvo::finance

#include "moc_statementpicker.cpp"
