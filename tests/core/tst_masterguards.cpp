// The places a master row's delete asks, read off the kinds' descriptions
// and merged with the master's own places, against the lists as they were
// written out by hand before: the same tables, columns and labels in the
// same order, so the first place that keeps a row names it as before.
#include "core/documentdesc.h"
#include "core/masterrows.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using masters::Master;

// Turns both the hand-written places and those returned by masterUsageSites into texts of the form
// "table.column label" and compares them in order, one master at a time. The lists are plain
// constant data and need no database. Two further tests look at the source of the derived places:
// the references in the document descriptions must each carry a place number and a label, unique
// within their master, and four masters must have no places. A change to a description's label or
// place number therefore shows up here as a differing row.
struct GuardPlace {
    const char *table;
    const char *column;
    const char *label;
};

// The lists as they stood, copied once; each entry: table, column, label.
const QList<GuardPlace> kItem{{"SpeakforDetailTable", "ItemNo", "采购订单"},
                         {"StockinDetailTable", "ItemNo", "采购入库单"},
                         {"BackoutDetailTable", "ItemNo", "采购退货单"},
                         {"QuotationDetailTable", "ItemNo", "报价单"},
                         {"SalesSpeakforDetailTable", "ItemNo", "销售订单"},
                         {"SalesDetailTable", "ItemNo", "销售出库单"},
                         {"SalesBackoutDetailTable", "ItemNo", "销售退货单"},
                         {"InStocksDetailTable", "ItemNo", "其它入库单"},
                         {"OutStocksDetailTable", "ItemNo", "其它出库单"},
                         {"CheckStocksDetailTable", "ItemNo", "盘点单"},
                         {"MoveDetailTable", "ItemNo", "调拨单"},
                         {"PriceTable", "ItemNo", "价格政策档"},
                         {"ItemInOutMasterTable", "ItemInOutNo", "商品拆组主档"},
                         {"ItemInOutDetailTable", "ItemNo", "商品拆组明细档"},
                         {"InOutStocksInTable", "ItemNo", "拆组单入库档"},
                         {"InOutStocksOutTable", "ItemNo", "拆组单出库档"},
                         {"CostDetailTable", "ItemNo", "成本调整单"}};

// Besides documents, the list names the item master, the price table and the two balance tables,
// which also hold partner numbers. Their position among the documents counts as much as their
// presence.
const QList<GuardPlace> kPartner{{"SpeakforMasterTable", "SpeakforCustomerNo", "采购订单"},
                            {"StockinMasterTable", "StockinCustomerNo", "采购入库单"},
                            {"BackoutMasterTable", "BackoutCustomerNo", "采购退货单"},
                            {"DueMasterTable", "DueCustomerNo", "付款单"},
                            {"QuotationMasterTable", "QuotationCustomerNo", "报价单"},
                            {"SalesSpeakforMasterTable", "SalesSpeakforCustomerNo", "销售订单"},
                            {"SalesMasterTable", "SalesCustomerNo", "销售出库单"},
                            {"SalesBackoutMasterTable", "SalesBackoutCustomerNo", "销售退货单"},
                            {"AcceptMasterTable", "AcceptCustomerNo", "收款单"},
                            {"ItemTable", "ItemPrimaryCustomer", "商品主档"},
                            {"PriceTable", "ObjectNo", "价格政策档"},
                            {"CustomerPaymentTable", "CustomerNo", "应付帐款"},
                            {"CustomerAcceptTable", "CustomerNo", "应收帐款"},
                            {"APMasterTable", "APCustomerNo", "采购对帐单"},
                            {"ARMasterTable", "ARCustomerNo", "销售对帐单"},
                            {"OtherPaymentTable", "OtherPaymentCustomerNo", "费用支出单"},
                            {"OtherAcceptTable", "OtherAcceptCustomerNo", "其它收入单"}};

// A transfer and an assembly each refer to two warehouses, so their master tables appear twice
// with different columns and the same label. The label of a table is not shared between masters:
// SalesMasterTable is "销售单" here but "销售出库单" for partners.
const QList<GuardPlace> kWarehouse{{"StockinMasterTable", "StockinWarehouseNo", "采购入库单"},
                              {"BackoutMasterTable", "BackoutWarehouseNo", "采购退货单"},
                              {"SalesSpeakforMasterTable", "SalesSpeakforWarehouseNo", "销售订单"},
                              {"SalesMasterTable", "SalesWarehouseNo", "销售单"},
                              {"SalesBackoutMasterTable", "SalesBackoutWarehouse", "销售退货单"},
                              {"InStocksMasterTable", "InStocksWarehouseNo", "其它入库单"},
                              {"OutStocksMasterTable", "OutStocksWarehouseNo", "其它出库单"},
                              {"MoveMasterTable", "MoveFromWarehouseNo", "库存调拔单"},
                              {"MoveMasterTable", "MoveToWarehouseNo", "库存调拔单"},
                              {"CheckStocksMasterTable", "CheckStocksWarehouseNo", "库存盘点单"},
                              {"InOutStocksMasterTable", "InWarehouseNo", "商品拆组单"},
                              {"InOutStocksMasterTable", "OutWarehouseNo", "商品拆组单"},
                              {"CostMasterTable", "CostWarehouseNo", "成本调整单"},
                              {"ItemMoveTable", "WarehouseNo", "库存异动记录"}};

// The longest list, since an employee is also named by user rights, warehouses and partners.
// Labels differ here as well: OtherPaymentTable is "其它付款单" for employees but "费用支出单" for partners
// and accounts.
const QList<GuardPlace> kEmployee{{"SpeakforMasterTable", "SpeakforUserNo", "采购订单"},
                             {"StockinMasterTable", "StockinUserNo", "采购入库单"},
                             {"BackoutMasterTable", "BackoutUserNo", "采购退货单"},
                             {"DueMasterTable", "DuePerson", "采购付款单"},
                             {"QuotationMasterTable", "QuotationPerson", "报价单"},
                             {"SalesSpeakforMasterTable", "SalesSpeakforPerson", "销售订单"},
                             {"SalesMasterTable", "SalesPerson", "销售单"},
                             {"SalesBackoutMasterTable", "SalesBackoutPerson", "销售退货单"},
                             {"AcceptMasterTable", "AcceptPerson", "收款单"},
                             {"InStocksMasterTable", "InStocksPerson", "其它入库单"},
                             {"OutStocksMasterTable", "OutStocksPerson", "其它出库单"},
                             {"MoveMasterTable", "MovePerson", "库存调拔单"},
                             {"CheckStocksMasterTable", "CheckStocksPerson", "库存盘点单"},
                             {"OtherPaymentTable", "OtherPaymentPerson", "其它付款单"},
                             {"OtherAcceptTable", "OtherAcceptPerson", "其它收款单"},
                             {"SetUserTable", "SetUserNo", "权限资料"},
                             {"WarehouseTable", "WarehouseStorer", "仓库管理员资料"},
                             {"CustomerTable", "CustomerPerson", "往来单位业务员资料"},
                             {"InOutStocksMasterTable", "InOutStocksPerson", "商品拆组单"},
                             {"CostMasterTable", "CostPerson", "成本调整单"},
                             {"APMasterTable", "APPerson", "采购对帐单"},
                             {"ARMasterTable", "ARPerson", "销售对帐单"},
                             {"AccountMoveTable", "AccountMovePerson", "帐户调拨单"},
                             {"JZTable", "JZPerson", "员工借支单"},
                             {"HKMasterTable", "HKPerson", "员工还款单"}};

// An account transfer names an account on each side, hence its two entries. The two order tables
// both call their column AccountName, so only the table name tells those rows apart.
const QList<GuardPlace> kAccount{{"SpeakforMasterTable", "AccountName", "采购订单"},
                            {"StockinMasterTable", "StockinPaymentAccount", "采购入库单"},
                            {"BackoutMasterTable", "BackoutPaymentAccount", "采购退货单"},
                            {"SalesSpeakforMasterTable", "AccountName", "销售订单"},
                            {"OtherPaymentTable", "OtherPaymentAccount", "费用支出单"},
                            {"OtherAcceptTable", "OtherAcceptAccount", "其它收入单"},
                            {"AccountMoveTable", "AccountMoveOut", "帐户调拨单"},
                            {"AccountMoveTable", "AccountMoveIn", "帐户调拨单"},
                            {"JZTable", "JZAccountName", "员工借支单"},
                            {"HKMasterTable", "HKAccountName", "员工还款单"}};

// The label is decoded as UTF-8 because it holds Chinese text; table and column names are plain
// ASCII. An entry becomes, for example, "JZTable.JZPerson 员工借支单".
QStringList rows(const QList<GuardPlace> &places)
{
    QStringList out;
    for (const GuardPlace &p : places)
        out << QStringLiteral("%1.%2 %3").arg(QLatin1String(p.table), QLatin1String(p.column), QString::fromUtf8(p.label));
    return out;
}

// Must build exactly the same form as the overload for GuardPlace, otherwise every comparison
// fails although the places agree.
QStringList rows(const QList<masters::UsageSite> &sites)
{
    QStringList out;
    for (const masters::UsageSite &u : sites)
        out << QStringLiteral("%1.%2 %3").arg(u.table, u.column, u.label);
    return out;
}

class TestMasterGuards : public QObject {
    Q_OBJECT
private slots:
    void sameAsWrittenOut_data()
    {
        QTest::addColumn<int>("master");
        QTest::addColumn<QStringList>("expected");
        // The master travels through the data table as an int and is cast back to the enum in
        // sameAsWrittenOut; the expected rows are already turned into text here.
        QTest::newRow("item") << int(Master::Item) << rows(kItem);
        QTest::newRow("partner") << int(Master::Partner) << rows(kPartner);
        QTest::newRow("warehouse") << int(Master::Warehouse) << rows(kWarehouse);
        QTest::newRow("employee") << int(Master::Employee) << rows(kEmployee);
        QTest::newRow("account") << int(Master::Account) << rows(kAccount);
    }
    void sameAsWrittenOut()
    {
        QFETCH(int, master);
        QFETCH(QStringList, expected);
        const QStringList derived = rows(masters::masterUsageSites(Master(master)));
        // Compared row by row first, so a fault names the place it is at.
        for (int i = 0; i < qMin(derived.size(), expected.size()); ++i)
            QCOMPARE(derived.at(i), expected.at(i));
        QCOMPARE(derived, expected);
    }

    // Every master row a kind names has one place of its own among its
    // master's places.
    void everyReferenceHasItsOwnPlace()
    {
        // The place numbers already used, kept apart by master: place 3 may occur once for items
        // and once for partners, but a second 3 for items is a fault.
        QHash<int, QSet<int>> taken;
        QStringList faults;
        for (const DocumentDescription &k : documentDescriptions())
            for (const MasterReference &r : masterReferences(k)) {
                // A place must be above 0 and have a label. This is tested before sharing, so
                // references left at 0 are reported as having no place and not as clashing with
                // one another.
                if (r.guard.place <= 0 || r.guard.label.isEmpty())
                    faults << k.formName + ": " + r.table + "." + r.column + " has no place";
                else if (taken[int(r.master)].contains(r.guard.place))
                    faults << k.formName + ": " + r.table + "." + r.column + " shares its place";
                // Inserted even after a fault, so a third reference with the same number is
                // reported too.
                taken[int(r.master)].insert(r.guard.place);
            }
        // The faults are gathered over all descriptions and shown together, one to a line, instead
        // of stopping at the first.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The other masters have no places.
    void othersHaveNone()
    {
        // Both sources are checked: the merged list of places and the references taken from the
        // descriptions. A kind that gave one of these masters a guarded reference would fail here.
        for (Master m : {Master::MoveType, Master::ItemCategory, Master::PartnerCategory, Master::EmployeeCategory}) {
            QVERIFY(masters::masterUsageSites(m).isEmpty());
            QVERIFY(guardedReferences(m).isEmpty());
        }
    }
};

KELVO_TEST_GUILESS_MAIN(TestMasterGuards)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_masterguards.moc"
