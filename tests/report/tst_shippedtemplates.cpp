// KELVO_DB_TEST
// The templates a new database ships for every document kind, the
// statements and the count sheet, printed from a filled document through
// the report manager into PDF and read back from the PDF's text layer: the
// firm, the title, number and date, the partner with its contact, the
// warehouse and the person, the lines, the totals of the columns that add
// up (never of unit prices or discounts), the document total in figures and
// in capital digits, the note, who entered and who audited it; and no field
// a partner has no business reading.

#include "core/assemblydoc.h"
#include "base/money.h"
#include "core/rowversion.h"
#include "fixtures.h"
#include "core/appcontext.h"
#include "core/documentdesc.h"
#include "core/helpers.h"
#include "platform/session.h"
#include "report/defaulttemplates.h"
#include "report/frmreportselect.h"
#include "report/reportengine.h"
#include "testdb.h"
#include "waits.h"

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::report;

namespace {

// "Column=value|Column=value": a row of a table; numbers are bound as numbers.
void insertRow(db::Database &db, const QString &table, const QString &row)
{
    // Cells split at the bar and each cell at its first equals sign, so a value may hold an equals
    // sign but never a bar. Values are bound; the table and column names go into the SQL text as
    // they stand.
    QStringList columns, marks;
    db::Params params;
    for (const QString &cell : row.split(QLatin1Char('|'))) {
        const QString name = cell.section(QLatin1Char('='), 0, 0);
        const QString value = cell.section(QLatin1Char('='), 1);
        bool number = false;
        // A value counts as a number when the whole of it parses as one: "100" is bound as an
        // integer, "0.35" as a double, while "2026-03-05", "021-55550000" and an empty value fail
        // to parse and stay text.
        const double d = value.toDouble(&number);
        QVariant v = value;
        if (number)
            v = value.contains(QLatin1Char('.')) ? QVariant(d) : QVariant(value.toLongLong());
        // The name goes in three times, as the column, as the :name mark and as the key of the
        // bound value; the three lists have to stay in step.
        columns << name;
        marks << QLatin1Char(':') + name;
        params.append({name, v});
    }
    // The three texts are replaced in one arg() call, so a percent sign in one of them is not
    // taken for a place marker by the next.
    test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            params);
}

// Reads the PDF back through the pdftotext tool, which must be on the PATH. The -layout switch
// keeps texts of one height on one line, in columns, which the checks line by line rely on; the
// final "-" sends the text to standard output.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // False both when the tool could not be started and when it took too long; either way the
    // caller gets an empty text.
    if (!p.waitForFinished(test::kWorkWaitMs))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Two lines of goods: 100 螺丝 at 0.35 (tax 5.95, 40.95) and 200 螺母 at
// 0.125 less 5 % (tax 4.04, 27.79): 300 pieces, tax 9.99, 68.74 in all. The
// unit prices would add up to 0.475 and the discounts to 195.
const QString kLine1 = QStringLiteral("Itm=1|ItemNo=I1|ItemUnit=个");
// Same unit as the first line, so the two quantities may be summed to 300; quantityTotalsOfOneUnit
// shows what happens when the units differ.
const QString kLine2 = QStringLiteral("Itm=2|ItemNo=I2|ItemUnit=个");

// Holds column names, not values: each detail table has its own name for the same figure. An empty
// discount or tax means the table is given no such figure.
struct Goods {
    QString quantity, unitPrice, discount, tax, amount;
};
// Builds the two goods rows for any detail table from its key column, the document number and the
// column names in c. The rows come back without the table name; insertRow takes them as they are,
// and the data table puts the name in front.
QStringList goodsLines(const QString &key, const QString &no, const Goods &c)
{
    // The discount is the percentage still to pay: line two is 200 × 0.125 = 25.00, at 95 % 23.75,
    // and with 4.04 tax 27.79. Line one is at 100, no discount: 35.00 and 5.95 tax make 40.95.
    auto line = [&](const QString &base, const char *q, const char *p, const char *d, const char *t, const char *a) {
        QString r = base + QStringLiteral("|%1=%2").arg(key, no) + QStringLiteral("|%1=%2").arg(c.quantity, QLatin1String(q)) +
                    QStringLiteral("|%1=%2").arg(c.unitPrice, QLatin1String(p)) + QStringLiteral("|%1=%2").arg(c.amount, QLatin1String(a));
        // With an empty column name the cell would read "=100" and give the INSERT a column
        // without a name, so it is left out; the tax below likewise.
        if (!c.discount.isEmpty())
            r += QStringLiteral("|%1=%2").arg(c.discount, QLatin1String(d));
        if (!c.tax.isEmpty())
            r += QStringLiteral("|%1=%2").arg(c.tax, QLatin1String(t));
        return r;
    };
    // Order matters to the sums only through both rows being there: 5.95 + 4.04 = 9.99 tax and
    // 40.95 + 27.79 = 68.74. The amounts are literals, so a changed quantity or price has to be
    // worked through by hand.
    return {line(kLine1, "100", "0.35", "100", "5.95", "40.95"), line(kLine2, "200", "0.125", "95", "4.04", "27.79")};
}

}  // namespace

// Each test, and each data row of a test, gets a new database from init(), fills in a document,
// prints it through the report dialog and reads the text back. The output hook set in init() turns
// the dialog's output into the file m_pdf, so no printer is involved. Qt Test runs the _data
// functions before init(), so they may build strings but not touch db(). As the class lives in a
// .cpp, the moc include at the end is needed.
class TestShippedTemplates : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_t;
    // Lives as long as the test object, not as long as one test, so a PDF of an earlier test can
    // still lie here when the next one begins.
    QTemporaryDir m_dir;
    ReportEngine *m_engine = nullptr;
    // The one path all prints share: the hook writes it and the tests read it. Each print
    // overwrites the last, so the text has to be taken before the next document is printed.
    QString m_pdf;
    // Valid between init() and cleanup(); outside them m_t is null.
    db::Database &db() { return m_t->db(); }

    // Prints document `no` of kind k into m_pdf with the kind's default
    // template, as the document's screen does.
    void printAsItsScreen(const DocumentDescription &k, const QString &no)
    {
        // The dialog's fields are set before FormShow(), the same order as in a screen that opens
        // it. EditFlag 1 goes with a view, a key column and a number to find the document by; the
        // count sheet uses 2 and hands over its rows instead.
        TFrmReportSelect dlg;
        dlg.ReportType = k.reportGroup;
        dlg.EditFlag = 1;
        dlg.TableName = k.reportView;
        dlg.AppFieldName = k.keyColumn;
        dlg.AppNo = no;
        dlg.SortField = k.reportSort;
        dlg.FormShow();
        // Without this, a print that wrote nothing would leave the previous document's PDF in
        // place and the test would read that one.
        QFile::remove(m_pdf);
        // Runs into the output hook, which writes m_pdf before the click returns, so the caller
        // can read the file at once.
        dlg.SpeedButton1Click();
    }

private slots:
    // Runs before every test function and every data row, so documents may reuse numbers and no
    // row sees what another stored.
    void init()
    {
        m_t = std::make_unique<test::TestDatabase>();
        m_t->installAsAppDb();
        // The login is shared by the whole process; it is emptied first so nothing set by an
        // earlier test stays in it.
        login().reset();
        login().ExePath = m_dir.path() + QLatin1Char('/');
        // E2 is the user at work and also the one the documents name as having entered them;
        // grantAllRights below gives rights to this same number.
        login().CurrentUserNo = QStringLiteral("E2");
        login().CurrentUserName = QStringLiteral("李四");
        // An UPDATE, since the new database already has its company row; on an empty table it
        // would change nothing and the firm's name would be missing from each page.
        test::seedExec(db(), "UPDATE CompanyTable SET CompanyName = '恒通商贸有限公司', CompanyAddress = '上海市长宁路88号', "
                  "CompanyPhone = '021-62345678'");
        // The payment, receipt and cash documents store the partner's number but no contact, so
        // the 王经理 they must print comes from this row. The address stays unset;
        // partnerAddressFromThePartner adds it.
        test::seedExec(db(), "INSERT INTO CustomerTable (CustomerNo, CustomerName, CustomerContact, CustomerPhone1) "
                  "VALUES ('P1', '华东五金', '王经理', '021-55550000')");
        // The detail rows store an item's number and unit only. Name and specification stand here
        // alone, so finding 螺丝 and M6X20 on the page shows that the report looked the item up.
        test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit) VALUES ('I1', '螺丝', 'M6X20', '个'), "
                  "('I2', '螺母', 'M6', '个')");
        // Documents store W1 and W2; the names expected on paper, 主仓库 and 门市部, have to be looked
        // up here. The second serves transfers, assemblies and the count sheet.
        test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W1', '主仓库'), ('W2', '门市部')");
        test::seedExec(db(), "INSERT INTO UserTypeTable (UserTypeNo, UserTypeName) VALUES ('D1', '业务部')");
        // Three people, so that a printed name tells the role: E1 张三 handles the document, E2 李四
        // enters it and E3 王五 audits it. With one person in two roles a mixed-up field would go
        // unnoticed.
        test::seedExec(db(), "INSERT INTO UserTable (UserNo, UserName, UserTypeNo, EnabledFlag) VALUES ('E1', '张三', 'D1', '在职'), "
                  "('E2', '李四', 'D1', '在职'), ('E3', '王五', 'D1', '在职')");
        test::grantAllRights(db(), "E2");
        m_pdf = m_dir.filePath(QStringLiteral("doc.pdf"));
        // Stands in for the preview, printer and designer: whatever action is asked for, the
        // filled report is exported to m_pdf. A null engine exports nothing. Returning true
        // reports the output as handled.
        setReportOutputHook([this](ReportAction, ReportEngine *e, TFrmReportDesigner *, const PrinterSettings &) {
            if (e)
                e->exportPdf(m_pdf);
            return true;
        });
    }
    void cleanup()
    {
        // The hook holds this object's pointer and is global, so it goes first. Then the
        // application closes its database, and only after that is the test database itself
        // destroyed.
        setReportOutputHook({});
        closeAppDb();
        m_t.reset();
    }

    void documentsPrintAsDocuments_data()
    {
        QTest::addColumn<QString>("form");      // the document kind
        QTest::addColumn<QString>("master");    // table|row
        QTest::addColumn<QStringList>("lines"); // table|row each
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("shown");  // besides firm, number and total
        QTest::addColumn<QStringList>("hidden");

        // The sums of the two goods lines, then texts reached through lookups: the stored E1, P1,
        // I1 and D1 have to come out as names.
        const QStringList goodsShown{"300", "9.99", "68.74", "张三", "王经理", "华东五金", "螺丝", "M6X20", "业务部"};
        // 195 is 100 + 95, the discounts added up, and 0.475 is 0.35 + 0.125, the unit prices
        // added up. The search is for plain substrings of the whole page, so a number or date
        // given to a test document must not contain one of these by chance.
        const QStringList goodsHidden{"195", "0.475", "版本标记", "出库单依拆组展开"};
        // Puts the table's name in front of each row, the same shape as the master text, so the
        // test can split both in one way.
        auto detail = [](const QString &table, const QStringList &rows) {
            QStringList out;
            for (const QString &r : rows)
                out << table + QLatin1Char('|') + r;
            return out;
        };
        // Column names shared by the details of the purchase order, the purchase receipt and the
        // purchase return.
        const Goods purchase{"ItemQuantity", "ItemUnitPrice", "Discount", "TaxPrice", "ItemPrice"};

        QTest::newRow("采购订单") << "FrmSpeakfor"
            << "SpeakforMasterTable|SpeakforNo=CG2603001|SpeakforDate=2026-03-05|SpeakforCustomerNo=P1|SpeakforContact=王经理|"
               "SpeakforPhone=021-55550000|SpeakforUserNo=E1|SpeakforDept=D1|SpeakforTotalPrice=68.74|SpeakforNote=周五前交货|"
               "SpeakforWorkUser=E2|SpeakforCheckStatus=已审核"
            << detail("SpeakforDetailTable", goodsLines("SpeakforNo", "CG2603001", purchase)) << 68.74
            << goodsShown + QStringList{"采购订单", "周五前交货", "李四"} << goodsHidden;
        // Unlike the order, the receipt stores a warehouse and an auditor, so 主仓库 and 王五 are
        // expected as well.
        QTest::newRow("采购入库单") << "FrmStockin"
            << "StockinMasterTable|StockinNo=CR2603001|StockinDate=2026-03-05|StockinCustomerNo=P1|StockinContact=王经理|"
               "StockinUserNo=E1|StockinDept=D1|StockinWarehouseNo=W1|StockinTotalPrice=68.74|StockinNote=周五前交货|"
               "StockinWorkUser=E2|StockinCheckUser=E3|StockinCheckStatus=已审核"
            << detail("StockinDetailTable", goodsLines("StockinNo", "CR2603001", purchase)) << 68.74
            << goodsShown + QStringList{"采购入库单", "主仓库", "周五前交货", "李四", "王五"} << goodsHidden;
        // Here the users' columns end in No, BackoutWorkUserNo and BackoutCheckUserNo, where the
        // receipt has StockinWorkUser and StockinCheckUser. The names differ from table to table
        // and have to be copied exactly.
        QTest::newRow("采购退货单") << "FrmBackout"
            << "BackoutMasterTable|BackoutNo=CT2603001|BackoutDate=2026-03-05|BackoutCustomerNo=P1|BackoutContact=王经理|"
               "BackoutUserNo=E1|BackoutDept=D1|BackoutWarehouseNo=W1|BackoutTotalPrice=68.74|BackoutNote=周五前交货|"
               "BackoutWorkUserNo=E2|BackoutCheckUserNo=E3|BackoutCheckStatus=已审核"
            << detail("BackoutDetailTable", goodsLines("BackoutNo", "CT2603001", purchase)) << 68.74
            << goodsShown + QStringList{"采购退货单", "主仓库", "李四", "王五"} << goodsHidden;
        // Quantity and amount have names of their own in this table, while price, discount and tax
        // keep the common ones. The row stores neither warehouse nor auditor, so neither is looked
        // for.
        QTest::newRow("销售报价单") << "FrmQuotation"
            << "QuotationMasterTable|QuotationNo=BJ2603001|QuotationDate=2026-03-05|QuotationCustomerNo=P1|"
               "QuotationContact=王经理|QuotationPerson=E1|QuotationDept=D1|QuotationTotalPrice=68.74|QuotationNote=周五前交货|"
               "QuotationWorkUser=E2"
            << detail("QuotationDetailTable",
                      goodsLines("QuotationNo", "BJ2603001", {"QuotationQuantity", "ItemUnitPrice", "Discount", "TaxPrice",
                                                              "QuotationPrice"}))
            << 68.74 << goodsShown + QStringList{"销售报价单", "李四"} << goodsHidden;
        // An order with a warehouse but no auditor: 主仓库 is expected, 王五 is not.
        QTest::newRow("销售订单") << "FrmSalesSpeakfor"
            << "SalesSpeakforMasterTable|SalesSpeakforNo=XD2603001|SalesSpeakforDate=2026-03-05|SalesSpeakforCustomerNo=P1|"
               "SalesSpeakforContact=王经理|SalesSpeakforPerson=E1|SalesSpeakforDept=D1|SalesSpeakforWarehouseNo=W1|"
               "SalesSpeakforTotalPrice=68.74|SalesSpeakforNote=周五前交货|SalesSpeakforWorkUser=E2"
            << detail("SalesSpeakforDetailTable",
                      goodsLines("SalesSpeakforNo", "XD2603001", {"SalesSpeakforQuantity", "ItemUnitPrice", "Discount",
                                                                  "TaxPrice", "SalesSpeakforPrice"}))
            << 68.74 << goodsShown + QStringList{"销售订单", "主仓库", "李四"} << goodsHidden;
        // The paper that goes with the goods: it also has to carry the line 客户签收 for the customer
        // to sign, and the word 成本, cost, must appear nowhere on it.
        QTest::newRow("销售出库单") << "FrmSales"
            << "SalesMasterTable|SalesNo=XC2603001|SalesDate=2026-03-05|SalesCustomerNo=P1|SalesContact=王经理|"
               "SalesPhone=021-55550000|SalesPerson=E1|SalesDept=D1|SalesWarehouseNo=W1|SalesTotalPrice=68.74|"
               "SalesNote=周五前交货|SalesWorkUser=E2|SalesCheckUser=E3|SalesStatus=已审核"
            << detail("SalesDetailTable", goodsLines("SalesNo", "XC2603001", {"SalesQuantity", "ItemUnitPrice", "Discount",
                                                                              "TaxPrice", "SalesPrice"}))
            << 68.74 << goodsShown + QStringList{"销售出库单", "主仓库", "021-55550000", "周五前交货", "李四", "王五", "客户签收"}
            << goodsHidden + QStringList{"成本"};
        // The warehouse column is SalesBackoutWarehouse, without the No the other goods tables
        // have. This paper goes to a customer too, so cost is kept off it again.
        QTest::newRow("销售退货单") << "FrmSalesBackout"
            << "SalesBackoutMasterTable|SalesBackoutNo=ST2603001|SalesBackoutDate=2026-03-05|SalesBackoutCustomerNo=P1|"
               "SalesBackoutContact=王经理|SalesBackoutPerson=E1|SalesBackoutDept=D1|SalesBackoutWarehouse=W1|"
               "SalesBackoutTotalPrice=68.74|SalesBackoutNote=周五前交货|SalesBackoutWorkUser=E2|SalesBackoutCheckUser=E3|"
               "SalesBackoutStatus=已审核"
            << detail("SalesBackoutDetailTable",
                      goodsLines("SalesBackoutNo", "ST2603001", {"SalesBackoutQuantity", "ItemUnitPrice", "Discount",
                                                                 "TaxPrice", "SalesBackoutPrice"}))
            << 68.74 << goodsShown + QStringList{"销售退货单", "主仓库", "李四", "王五"} << goodsHidden + QStringList{"成本"};

        // Stock documents: quantities at a cost, no partner.
        // The stored line amounts, never quantity × price (35.00, 25.00).
        const QStringList stockShown{"300", "68.74", "40.95", "27.79", "张三", "螺丝", "主仓库", "李四", "王五"};
        // The two products are forbidden because the stored amounts differ from them: 100 × 0.35
        // is 35.00 against the stored 40.95, and 200 × 0.125 is 25.00 against 27.79. A template
        // that multiplied for itself would show them.
        const QStringList stockHidden{"0.475", "版本标记", "35.00", "25.00"};
        // The two empty names in the Goods list are discount and tax, which goodsLines then leaves
        // out of the INSERT.
        QTest::newRow("其它入库单") << "FrmInStocks"
            << "InStocksMasterTable|InStocksNo=RK2603001|InStocksDate=2026-03-05|InStocksWarehouseNo=W1|InStocksPerson=E1|"
               "InStocksDept=D1|InStocksType=盘盈|InStocksTotalPrice=68.74|InStocksMasterNote=月末盘盈|InStocksWorkPerson=E2|"
               "InStocksCheckPerson=E3|InStocksStatus=已审核"
            << detail("InStocksDetailTable",
                      goodsLines("InStocksNo", "RK2603001", {"InStocksQuantity", "ItemUnitPrice", {}, {}, "InStocksPrice"}))
            << 68.74 << stockShown + QStringList{"其它入库单", "盘盈", "月末盘盈"} << stockHidden;
        QTest::newRow("其它出库单") << "FrmOutStocks"
            << "OutStocksMasterTable|OutStocksNo=CK2603001|OutStocksDate=2026-03-05|OutStocksWarehouseNo=W1|"
               "OutStocksPerson=E1|OutStocksDept=D1|OutStocksType=领用|OutStocksTotalPrice=68.74|OutStocksWorkPerson=E2|"
               "OutStocksCheckPerson=E3|OutStocksStatus=已审核"
            << detail("OutStocksDetailTable",
                      goodsLines("OutStocksNo", "CK2603001", {"OutStocksQuantity", "ItemUnitPrice", {}, {}, "OutStocksPrice"}))
            << 68.74 << stockShown + QStringList{"其它出库单", "领用"} << stockHidden;
        // Goods leave W1 and arrive in W2, so both names must be on the page: 主仓库 is in stockShown
        // already and 门市部 is added here.
        QTest::newRow("库存调拨单") << "FrmMoveStocks"
            << "MoveMasterTable|MoveNo=DB2603001|MoveDate=2026-03-05|MoveFromWarehouseNo=W1|MoveToWarehouseNo=W2|"
               "MovePerson=E1|MoveDept=D1|MoveTotalPrice=68.74|MoveWorkPerson=E2|MoveCheckPerson=E3|MoveStatus=已审核"
            << detail("MoveDetailTable", goodsLines("MoveNo", "DB2603001", {"MoveQuantity", "ItemUnitPrice", {}, {}, "MovePrice"}))
            << 68.74 << stockShown + QStringList{"库存调拨单", "门市部"} << stockHidden;
        // Totals of the two lines: 300 in the books, 290 counted, a difference of -10 and -0.7 -
        // 0.9 = -1.6. The second line stores -0.9 although -8 × 0.125 is -1.00, so a template that
        // multiplied would end at -1.70. The negative total also takes the figures and the words
        // through their minus case. The master's column is CheckStockTotDiffPrice, without the s
        // of its neighbours.
        QTest::newRow("库存盘点单") << "FrmCheckStocks"
            << "CheckStocksMasterTable|CheckStocksNo=PD2603001|CheckStocksDate=2026-03-05|CheckStocksWarehouseNo=W1|"
               "CheckStocksPerson=E1|CheckStocksDept=D1|CheckStockTotDiffPrice=-1.6|CheckStocksWorkPerson=E2|"
               "CheckStocksCheckPerson=E3|CheckStocksStatus=已审核"
            << QStringList{"CheckStocksDetailTable|" + kLine1 + "|CheckStocksNo=PD2603001|StocksQuantity=100|"
                           "CheckStocksQuantity=98|DifferenceStocksQuantity=-2|ItemUnitPrice=0.35|DifferenceStocksPrice=-0.7",
                           "CheckStocksDetailTable|" + kLine2 + "|CheckStocksNo=PD2603001|StocksQuantity=200|"
                           "CheckStocksQuantity=192|DifferenceStocksQuantity=-8|ItemUnitPrice=0.125|DifferenceStocksPrice=-0.9"}
            << -1.6 << QStringList{"库存盘点单", "主仓库", "张三", "300", "290", "-10", "-1.60", "李四", "王五"}
            << stockHidden;
        // One product comes in and 300 parts go out, from two detail tables, and each side is
        // worth 68.74. The sides must be totalled apart: 137.48 is both amounts added together and
        // 301 is 1 + 300. The parts' unit price is rounded, 300 × 0.229133 = 68.7399, so the
        // amount has to come from the stored column.
        QTest::newRow("商品拆组单") << "FrmInOutStocks"
            << "InOutStocksMasterTable|InOutStocksNo=CZ2603001|InOutStocksDate=2026-03-05|InWarehouseNo=W1|OutWarehouseNo=W2|"
               "InOutStocksPerson=E1|InOutStocksDept=D1|InTotalQuantity=1|InTotalPrice=68.74|OutTotalQuantity=300|"
               "OutTotalPrice=68.74|InOutStocksWorkPerson=E2|InOutStocksCheckPerson=E3|InOutStocksStatus=已审核"
            << QStringList{"InOutStocksInTable|Itm=1|ItemNo=I1|ItemUnit=个|InOutStocksNo=CZ2603001|ItemUnitPrice=68.74|"
                           "InOutStocksInQuantity=1|InOutStocksInPrice=68.74",
                           "InOutStocksOutTable|" + kLine2 + "|InOutStocksNo=CZ2603001|ItemUnitPrice=0.229133|"
                           "InOutStocksOutQuantity=300|InOutStocksOutPrice=68.74"}
            << 68.74 << QStringList{"商品拆组单", "主仓库", "门市部", "入库", "出库", "张三", "李四", "王五"}
            << QStringList{"137.48", "301"};
        // An adjustment changes value alone: the rows have no quantity and no unit price, only the
        // amounts 40.95 and 27.79, which make the total.
        QTest::newRow("成本调整单") << "FrmCost"
            << "CostMasterTable|CostNo=CB2603001|CostDate=2026-03-05|CostWarehouseNo=W1|CostPerson=E1|CostDept=D1|"
               "CostTotalPrice=68.74|CostWorkPerson=E2|CostCheckPerson=E3|CostStatus=已审核"
            << QStringList{"CostDetailTable|" + kLine1 + "|CostNo=CB2603001|CostPrice=40.95",
                           "CostDetailTable|" + kLine2 + "|CostNo=CB2603001|CostPrice=27.79"}
            << 68.74 << QStringList{"成本调整单", "主仓库", "张三", "螺丝", "40.95", "27.79", "李四", "王五"}
            << stockHidden;

        // Statements: the lines they settle.
        QTest::newRow("采购对帐单") << "FrmAP"
            << "APMasterTable|APNo=RD2603001|APDate=2026-03-31|APCustomerNo=P1|APContact=王经理|APPerson=E1|APDept=D1|"
               "APTotalPrice=68.74|APMasterNote=三月份|APWorkUser=E2|APCheckUser=E3|APStatus=已审核"
            << detail("APDetailTable",
                      goodsLines("APNo", "RD2603001", {"APQuantity", "APStockinUnitPrice", "APStockinDiscount", "APTaxPrice",
                                                        "APPrice"}))
            << 68.74 << goodsShown + QStringList{"采购对帐单", "三月份", "李四", "王五"} << goodsHidden;
        // The same figures as the purchase statement under the AR names; price and discount are
        // the ones carried over from the sale, ARSalesUnitPrice and ARSalesDiscount.
        QTest::newRow("销售对帐单") << "FrmAR"
            << "ARMasterTable|ARNo=XD2603009|ARDate=2026-03-31|ARCustomerNo=P1|ARContact=王经理|ARPerson=E1|ARDept=D1|"
               "ARTotalPrice=68.74|ARMasterNote=三月份|ARWorkUser=E2|ARCheckUser=E3|ARStatus=已审核"
            << detail("ARDetailTable",
                      goodsLines("ARNo", "XD2603009", {"ARQuantity", "ARSalesUnitPrice", "ARSalesDiscount", "ARTaxPrice",
                                                        "ARPrice"}))
            << 68.74 << goodsShown + QStringList{"销售对帐单", "三月份", "李四", "王五"} << goodsHidden;

        // Money: the documents a payment or a receipt settles.
        QTest::newRow("付款单") << "FrmDue"
            << "DueMasterTable|DueNo=FK2603001|DueDate=2026-03-20|DueCustomerNo=P1|DuePerson=E1|DueDept=D1|DueType=应付款|"
               "DuePaymentName=工商银行|DuePrice=68.74|DueTotPrice=68.74|DueNote=三月货款|DueWorkUserNo=E2"
            << QStringList{"DueDetailTable|DueNo=FK2603001|AppNo=CR2603001|AppDate=2026-03-05|DueSummary=采购货款|"
                           "DueAllPrice=100|DueFreePrice=0|DuePrice=100|DueOkPrice=50|DueNoPrice=50|DueDetailPrice=40.95",
                           "DueDetailTable|DueNo=FK2603001|AppNo=CR2603002|AppDate=2026-03-06|DueSummary=采购货款|"
                           "DueAllPrice=27.79|DueFreePrice=0|DuePrice=27.79|DueOkPrice=0|DueNoPrice=27.79|DueDetailPrice=27.79"}
            << 68.74 << QStringList{"付款单", "华东五金", "王经理", "021-55550000", "工商银行", "张三", "127.79", "三月货款", "李四"}
            << QStringList{"版本标记"};
        // Two different sums meet here: the documents' full amounts, 100 + 27.79 = 127.79, and
        // what is received now, 40.95 + 27.79 = 68.74. The third line receives 0 and must stay out
        // of both; counted in, its 55.5 would turn 127.79 into 183.29. Its number and its 55.50
        // are therefore forbidden.
        QTest::newRow("收款单") << "FrmAccept"
            << "AcceptMasterTable|AcceptNo=XS2603001|AcceptDate=2026-03-20|AcceptCustomerNo=P1|AcceptPerson=E1|AcceptDept=D1|"
               "AcceptType=应收款|AcceptPaymentName=工商银行|AcceptPrice=68.74|AcceptTotPrice=68.74|AcceptNote=三月货款|"
               "AcceptWorkUser=E2"
            << QStringList{"AcceptDetailTable|AcceptNo=XS2603001|AppNo=XC2603001|AppDate=2026-03-05|AcceptSummary=销售货款|"
                           "AcceptAllPrice=100|AcceptFreePrice=0|AcceptPrice=100|AcceptOKPrice=50|AcceptNoPrice=50|"
                           "AcceptDetailPrice=40.95",
                           "AcceptDetailTable|AcceptNo=XS2603001|AppNo=XC2603002|AppDate=2026-03-06|AcceptSummary=销售货款|"
                           "AcceptAllPrice=27.79|AcceptFreePrice=0|AcceptPrice=27.79|AcceptOKPrice=0|AcceptNoPrice=27.79|"
                           "AcceptDetailPrice=27.79",
                           // Nothing received on it: not printed.
                           "AcceptDetailTable|AcceptNo=XS2603001|AppNo=XC2603003|AppDate=2026-03-07|AcceptSummary=销售货款|"
                           "AcceptAllPrice=55.5|AcceptFreePrice=0|AcceptPrice=55.5|AcceptOKPrice=0|AcceptNoPrice=55.5|"
                           "AcceptDetailPrice=0"}
            << 68.74 << QStringList{"收款单", "华东五金", "王经理", "工商银行", "张三", "127.79", "三月货款", "李四"}
            << QStringList{"版本标记", "XC2603003", "55.50"};

        // Cash documents.
        QTest::newRow("其它费用单") << "FrmOtherPayment"
            << "OtherPaymentTable|OtherPaymentNo=QF2603001|OtherPaymentDate=2026-03-20|OtherPaymentCustomerNo=P1|"
               "OtherPaymentPerson=E1|OtherPaymentDept=D1|OtherPaymentAccount=现金|OtherPaymentTotalPrice=68.74|"
               "OtherPaymentNote=三月费用|OtherPaymentWorkPerson=E2"
            << QStringList{"OtherPaymentDetailTable|OtherPaymentNo=QF2603001|Itm=1|MoneyType=运费|OtherPaymentPrice=40.95",
                           "OtherPaymentDetailTable|OtherPaymentNo=QF2603001|Itm=2|MoneyType=搬运费|OtherPaymentPrice=27.79"}
            << 68.74 << QStringList{"其它费用单", "华东五金", "王经理", "运费", "搬运费", "现金", "张三", "三月费用", "李四"}
            << QStringList{"版本标记"};
        // The kind of income is in OtherAcceptMoneyType, while the expense detail calls its column
        // MoneyType. The 68.74 is again 40.95 + 27.79.
        QTest::newRow("其它收入单") << "FrmOtherAccept"
            << "OtherAcceptTable|OtherAcceptNo=QS2603001|OtherAcceptDate=2026-03-20|OtherAcceptCustomerNo=P1|"
               "OtherAcceptPerson=E1|OtherAcceptDept=D1|OtherAcceptAccount=现金|OtherAcceptTotalPrice=68.74|"
               "OtherAcceptNote=三月收入|OtherAcceptWorkPerson=E2"
            << QStringList{"OtherAcceptDetailTable|OtherAcceptNo=QS2603001|Itm=1|OtherAcceptMoneyType=租金|OtherAcceptPrice=40.95",
                           "OtherAcceptDetailTable|OtherAcceptNo=QS2603001|Itm=2|OtherAcceptMoneyType=利息|OtherAcceptPrice=27.79"}
            << 68.74 << QStringList{"其它收入单", "华东五金", "王经理", "租金", "利息", "现金", "张三", "三月收入", "李四"}
            << QStringList{"版本标记"};
        // There are no detail rows, so the list is empty and the master alone is inserted. The
        // expected line 工商银行 现金 68.74 checks the order of the two accounts on paper, which works
        // because runs of blanks are reduced to one before the search.
        QTest::newRow("帐户调拨单") << "FrmAccountMove"
            << "AccountMoveTable|AccountMoveNo=MM2603001|AccountMoveDate=2026-03-20|AccountMovePerson=E1|AccountMoveDept=D1|"
               "AccountMoveOut=现金|AccountMoveIn=工商银行|AccountMovePrice=68.74|AccountMoveSummary=存现|"
               "AccountMoveWorkPerson=E2"
            << QStringList{} << 68.74
            // Stored the other way round: the money leaves AccountMoveIn.
            << QStringList{"帐户调拨单", "调出帐户 调入帐户", "工商银行 现金 68.74", "存现", "张三", "李四"}
            << QStringList{"版本标记"};
        // Also without details. The date the money is due back, 2026-04-30, differs from the
        // document's own date, so finding it shows that this column is printed.
        QTest::newRow("员工借支单") << "FrmJZ"
            << "JZTable|JZNo=JZ2603001|JZDate=2026-03-20|JZPerson=E1|JZDept=D1|JZAccountName=现金|JZPrice=68.74|"
               "JZYT=出差|JZDueDate=2026-04-30|JZWorkPerson=E2"
            << QStringList{} << 68.74 << QStringList{"员工借支单", "张三", "出差", "2026-04-30", "现金", "李四"}
            << QStringList{"版本标记"};
    }

    // Stores the row's document, checks the shipped template, prints and searches the text. A
    // failed check returns from the function at once, so the later steps can count on the earlier
    // ones.
    void documentsPrintAsDocuments()
    {
        QFETCH(QString, form);
        QFETCH(QString, master);
        QFETCH(QStringList, lines);
        QFETCH(double, total);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // The money documents print from views of their own, in no order.
        DocumentDescription money;
        // A description made by hand with just the fields the dialog needs; reportSort stays
        // empty. It is filled in for every row but used only when documentDescription() knows no
        // such form.
        money.reportGroup = form == "FrmDue" ? QStringLiteral("付款单") : QStringLiteral("收款单");
        money.reportView = form == "FrmDue" ? QStringLiteral("RDue") : QStringLiteral("RAccept");
        money.keyColumn = form == "FrmDue" ? QStringLiteral("DueNo") : QStringLiteral("AcceptNo");
        const DocumentDescription *k = documentDescription(form);
        // Any unknown form other than FrmDue would be printed as a receipt here, so a new kind
        // without a description needs its own values above.
        if (!k)
            k = &money;
        // The text before the first bar is the table; all that follows is the row.
        insertRow(db(), master.section('|', 0, 0), master.section('|', 1));
        for (const QString &l : lines)
            insertRow(db(), l.section('|', 0, 0), l.section('|', 1));
        // Takes what stands between "key=" and the next bar, for example CG2603001 after
        // SpeakforNo=. The first match counts, so the key has to come before any column whose name
        // ends in the same letters.
        const QString number = master.section(k->keyColumn + "=", 1).section('|', 0, 0);

        // The shipped template is laid out by hand, not the automatic form.
        const ReportTemplate tmpl = ReportTemplate::fromXml(
            db().scalar("SELECT ReportFileName FROM ReportTable WHERE ReportType = :t AND ReportName = :n",
                        {{"t", k->reportGroup}, {"n", defaultTemplateName()}})
                .toByteArray());
        QVERIFY(tmpl.autoLayout == AutoLayout::None);

        // Printed as the document's screen prints it.
        TFrmReportSelect dlg;
        // The same steps as printAsItsScreen, written out because the dialog is needed afterwards
        // to see which template it chose.
        dlg.ReportType = k->reportGroup;
        dlg.EditFlag = 1;
        dlg.TableName = k->reportView;
        dlg.AppFieldName = k->keyColumn;
        dlg.AppNo = number;
        dlg.SortField = k->reportSort;
        dlg.FormShow();
        // The test picks no template itself, so the one selected on opening has to be the default
        // one; otherwise the checks below would judge another layout.
        QCOMPARE(dlg.ListBox1->currentItem()->text(), defaultTemplateName());
        // Removed first, so that the file's existence after the click proves this print wrote it.
        QFile::remove(m_pdf);
        dlg.SpeedButton1Click();
        QVERIFY(QFile::exists(m_pdf));
        const QString text = pdfText(m_pdf);
        // Tells a tool that is missing, failed or too slow from a page that lacks a text; an empty
        // text would also pass all the searches for hidden texts.
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        // pdftotext lays the page out in columns of blanks; one blank each.
        QString flat = text;
        // Line ends are kept on purpose: a text of several words is found only if it stands on one
        // printed line.
        flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        // Two decimals with commas between the thousands, whatever the machine's locale: 68.74
        // stays 68.74 and -1.6 becomes -1.60.
        const QString figures = QLocale(QLocale::English).toString(total, 'f', 2);
        // The total in words after 大写, never the digits meant for the boxes
        // of a pre-printed form.
        for (const QString &s : shown + QStringList{QStringLiteral("恒通商贸有限公司"), number,
                                                    QStringLiteral("（大写）：") + ToChineseMoneyWords(total),
                                                    QStringLiteral("¥") + figures, QStringLiteral("制单")})
            QVERIFY2(flat.contains(s), qPrintable(k->reportGroup + ": no " + s + "\n" + text));
        // The capital digits are built from this row's total, so they are added here and not in
        // the data table.
        for (const QString &s : hidden + QStringList{ToChineseCapitalDigits(total)})
            QVERIFY2(!flat.contains(s), qPrintable(k->reportGroup + ": " + s + "\n" + text));
        // The page names the document at its foot, too.
        QVERIFY2(flat.count(number) >= 2, qPrintable(k->reportGroup + "\n" + text));

        // An aid for looking at the layouts: with the variable set to a folder, the first page of
        // each document that passed is saved there as a PNG at 80 dpi, named after its report
        // group.
        const QString dir = qEnvironmentVariable("KELVO_RENDER_DIR");
        if (!dir.isEmpty()) {
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"),
                                                           QStringLiteral("-singlefile"), m_pdf,
                                                           QDir(dir).filePath(k->reportGroup)});
        }
    }

    // A goods document without address, contact or phone of its own
    // prints the partner's; one with its own prints its own.
    void partnerAddressFromThePartner()
    {
        // The partner from init() has a contact and a phone but no address or fax; these complete
        // it, so each of the four fields has something to fall back on.
        test::seedExec(db(), "UPDATE CustomerTable SET CustomerAddress = '上海市四川北路1号', CustomerFax = '021-55550001' "
                  "WHERE CustomerNo = 'P1'");
        // The first document leaves all four fields blank. The second fills address, contact and
        // phone but leaves the fax blank, which shows that each field falls back by itself and not
        // the block as a whole.
        test::seedExec(db(), "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesWarehouseNo, SalesTotalPrice, "
                  "SalesAddress, SalesContact, SalesPhone, SalesFax, SalesStatus) VALUES "
                  "('XC2603011', '2026-03-05', 'P1', 'W1', 11.3, '', '', '', '', '已审核'), "
                  "('XC2603012', '2026-03-05', 'P1', 'W1', 11.3, '南京路2号', '赵六', '021-66660000', '', '已审核')");
        // Both get the same single line, 1 piece at 11.3, so their prints differ in the number and
        // the partner's data alone.
        for (const char *no : {"XC2603011", "XC2603012"})
            test::seedExec(db(), "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice, "
                      "Discount, TaxPrice, SalesPrice) VALUES (:n, 1, 'I1', '个', 1, 11.3, 100, 0, 11.3)",
                      {{"n", QString::fromLatin1(no)}});
        const DocumentDescription *k = documentDescription("FrmSales");
        // Prints and reads in one step, because the next print replaces the file.
        auto print = [&](const QString &no) {
            printAsItsScreen(*k, no);
            QString flat = pdfText(m_pdf);
            flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
            return flat;
        };
        // Everything comes from the partner: phone 021-55550000 and fax 021-55550001 stand
        // together in one field.
        const QString own = print("XC2603011");
        for (const char *s : {"地址：上海市四川北路1号", "联系人：王经理", "电话/传真：021-55550000 021-55550001"})
            QVERIFY2(own.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + own));
        // Phone 021-66660000 is the document's own, while the fax 021-55550001 beside it is still
        // the partner's.
        const QString typed = print("XC2603012");
        for (const char *s : {"地址：南京路2号", "联系人：赵六", "电话/传真：021-66660000 021-55550001"})
            QVERIFY2(typed.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + typed));
        // The partner's street must be gone, not merely joined by the document's 南京路2号.
        QVERIFY2(!typed.contains("四川北路"), qPrintable(typed));
    }

    // A note of 600 characters and a long item name wrap inside their boxes:
    // all of them printed, the note above the lines to sign, the name in
    // its column (the row grows), nothing printed over the total in words.
    void longTextsWrapInsideTheirBoxes()
    {
        // The sentence has 25 characters: 23 copies give 575, still short of 590, so a 24th makes
        // 600. Cut at 590 the note breaks off mid-sentence, and the six characters added next mark
        // its end, so a note cut short on paper is noticed.
        QString note;
        while (note.size() < 590)
            note += QStringLiteral("客户要求分批送货并在每批货到后三日内结清该批货款，");
        note = note.left(590) + QStringLiteral("备注到此结束");
        // Ends in 名称结束, a mark like the note's: if the column cut the name off, these last
        // characters would be missing.
        const QString name = QStringLiteral("不锈钢六角头螺栓带平垫圈和弹簧垫圈整套包装名称结束");
        // I2 is the item of the second goods line and its specification is M6; the check for 结束M6
        // further down depends on both.
        test::seedExec(db(), "UPDATE ItemTable SET ItemName = :n WHERE ItemNo = 'I2'", {{"n", name}});
        test::seedExec(db(), "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesWarehouseNo, SalesTotalPrice, "
                  "SalesNote, SalesWorkUser, SalesStatus) VALUES ('XC2603031', '2026-03-05', 'P1', 'W1', 68.74, :note, "
                  "'E2', '已审核')",
                  {{"note", note}});
        // The usual two lines, so the total is 68.74 and the words searched for below are built
        // from the same figure.
        for (const QString &l : goodsLines("SalesNo", "XC2603031", {"SalesQuantity", "ItemUnitPrice", "Discount", "TaxPrice",
                                                                     "SalesPrice"}))
            insertRow(db(), "SalesDetailTable", l);
        const DocumentDescription *k = documentDescription("FrmSales");
        printAsItsScreen(*k, "XC2603031");
        const QString text = pdfText(m_pdf);
        // All white space goes, line ends included, so that a text wrapped over many lines can be
        // compared in one piece.
        QString joined = text;
        joined.remove(QRegularExpression(QStringLiteral("\\s+")));
        // Every character of the note, in order, and the end of the name.
        QVERIFY2(joined.contains(QString(note).remove(QRegularExpression(QStringLiteral("\\s+")))), qPrintable(text));
        // Only the end of the name is looked for: in its narrow column the name wraps, and the
        // layout text puts the other columns' figures of the same height between its parts.
        QVERIFY2(joined.contains(QStringLiteral("名称结束")), qPrintable(text));
        // Top to bottom: the total in words, the note's end, the lines to sign.
        const qsizetype words = joined.indexOf(ToChineseMoneyWords(68.74));
        // indexOf gives -1 for a text not found. The chain below catches that for all three: words
        // must be at least 0, and end and sign each have to be greater than the one before.
        const qsizetype end = joined.indexOf(QStringLiteral("备注到此结束"));
        const qsizetype sign = joined.indexOf(QStringLiteral("制单："));
        QVERIFY2(words >= 0 && words < end && end < sign, qPrintable(text));
        // No line of the page holds both the note and the total in words,
        // nor the item's name and the 规格 text of the next column run
        // together.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            // Uses the text as read, line by line. 分批 occurs in each full sentence of the note, so
            // it stands for the note wherever the two might overlap.
            QVERIFY2(!(line.contains(QStringLiteral("大写")) && line.contains(QStringLiteral("分批"))), qPrintable(line));
            // Name and specification with no blank between them would mean that the name ran out
            // of its column up to the next.
            QVERIFY2(!line.contains(QStringLiteral("结束M6")), qPrintable(line));
        }
        // Reached only when all checks passed; saves the first page as longtexts in the same
        // folder as the other pictures.
        if (!qEnvironmentVariable("KELVO_RENDER_DIR").isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"),
                                                           QStringLiteral("-singlefile"), m_pdf,
                                                           QDir(qEnvironmentVariable("KELVO_RENDER_DIR")).filePath("longtexts")});
    }

    // An audited assembly prints what was booked: its part left at the
    // 336.93 the stock held, its product entered at the 336.90 typed.
    void assemblyPrintsItsBookedAmounts()
    {
        // Saving and auditing post into the ledger for March 2026, so the months of that year are
        // opened first.
        test::openAllMonths(db(), 2026);
        // The stock-in below is of type 盘盈, which has to be known as a kind of 入库.
        test::seedExec(db(), "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', '')");
        // One set of options for all four calls. Today is 6 March, after both documents' dates of
        // the 4th and the 5th.
        StockDocOptions o;
        o.userNo = "E2";
        o.today = QDate(2026, 3, 6);
        o.posting.costType = 1;
        // The line number is fixed at 1, which fits because each list built with it holds a single
        // line.
        auto line = [](const QString &item, double q, double p) {
            StockDocLine l;
            l.itm = 1;
            l.itemNo = item;
            l.unit = "个";
            l.quantity = q;
            l.unitPrice = p;
            return l;
        };
        // Puts the part in stock first, in W2, where the assembly will take it from: 10 at 33.693
        // are worth 336.93.
        StockDocHeader in;
        in.date = QDate(2026, 3, 4);
        in.warehouseNo = "W2";
        in.person = "E1";
        in.moveType = "盘盈";
        const QString rk = saveNewStockDoc(db(), describedKind("FrmInStocks"), in, {line("I2", 10, 33.693)}, o);
        // The audit wants the version of the row as it stands now, so it is read after saving. The
        // receipt must be audited before the assembly, or there would be no stock worth 336.93 to
        // take.
        auditStockDoc(db(), describedKind("FrmInStocks"), rk, currentRowVersion(db(), "InStocksMasterTable", "InStocksNo", rk), o);
        // The product I1 goes into W1 and the part I2 leaves W2.
        AssemblyHeader a;
        a.date = QDate(2026, 3, 5);
        a.inWarehouseNo = "W1";
        a.outWarehouseNo = "W2";
        a.person = "E1";
        // Both sides are typed at 33.69, which makes 336.90 each. A 336.93 on the page can
        // therefore come only from what was booked for the part, never from the typed price.
        const QString cz = saveAssembly(db(), a, {line("I1", 10, 33.69)}, {line("I2", 10, 33.69)}, {}, o);
        auditAssembly(db(), cz, currentRowVersion(db(), "InOutStocksMasterTable", "InOutStocksNo", cz), o);
        const DocumentDescription *k = documentDescription("FrmInOutStocks");
        printAsItsScreen(*k, cz);
        QString flat = pdfText(m_pdf);
        flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        QVERIFY2(flat.count("336.93") >= 2, qPrintable(flat));  // the part and the parts' total
        QVERIFY2(flat.count("336.90") >= 2, qPrintable(flat));  // the product and its total
        // The total in words follows the product's side, 336.90, not the parts' 336.93.
        QVERIFY2(flat.contains(ToChineseMoneyWords(336.90)), qPrintable(flat));
    }

    // An audited transfer and count print the amounts their ledger rows
    // hold: 10 at 33.693 in stock leave at 336.93, not at the 336.90 of the
    // 33.69 typed (the count counts none of them).
    void stockDocumentsPrintTheirBookedAmounts_data()
    {
        // The kind alone is the data; the test builds each document through the same calls the
        // stock code offers, so no rows are written out here.
        QTest::addColumn<QString>("form");
        QTest::newRow("库存调拨单") << "FrmMoveStocks";
        QTest::newRow("库存盘点单") << "FrmCheckStocks";
    }
    void stockDocumentsPrintTheirBookedAmounts()
    {
        QFETCH(QString, form);
        test::openAllMonths(db(), 2026);
        test::seedExec(db(), "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈', '')");
        StockDocOptions o;
        o.userNo = "E2";
        o.today = QDate(2026, 3, 6);
        o.posting.costType = 1;
        // Used twice: first at 33.693 for the receipt, then, for a transfer, with the price
        // changed to 33.69.
        StockDocLine l;
        l.itm = 1;
        l.itemNo = "I1";
        l.unit = "个";
        l.quantity = 10;
        l.unitPrice = 33.693;
        StockDocHeader in;
        in.date = QDate(2026, 3, 4);
        in.warehouseNo = "W1";
        in.person = "E1";
        in.moveType = "盘盈";
        const QString rk = saveNewStockDoc(db(), describedKind("FrmInStocks"), in, {l}, o);
        // Audited before the second document is made, so that W1 holds 10 of I1 worth 336.93 by
        // then.
        auditStockDoc(db(), describedKind("FrmInStocks"), rk, currentRowVersion(db(), "InStocksMasterTable", "InStocksNo", rk), o);
        // Shared by both kinds; the transfer adds the warehouse the goods go to, the count needs
        // just the one counted.
        StockDocHeader h;
        h.date = QDate(2026, 3, 5);
        h.warehouseNo = "W1";
        h.person = "E1";
        QString no;
        if (form == "FrmMoveStocks") {
            h.toWarehouseNo = "W2";
            // 10 × 33.69 = 336.90, three cents less than the stock is worth; this gap is what
            // tells typed from booked amounts.
            l.unitPrice = 33.69;
            no = saveNewStockDoc(db(), describedKind("FrmMoveStocks"), h, {l}, o);
            auditStockDoc(db(), describedKind("FrmMoveStocks"), no, currentRowVersion(db(), "MoveMasterTable", "MoveNo", no), o);
        } else {
            // Counting 0 makes all 10 in stock a shortage, so the count moves the same quantity
            // out as the transfer and both kinds can share the checks below.
            StockCountLine c;
            c.itm = 1;
            c.itemNo = "I1";
            c.unit = "个";
            c.counted = 0;
            c.unitPrice = 33.69;
            QList<StockCountLine> lines{c};
            no = saveStockCount(db(), h, lines, {}, o);
            auditStockDoc(db(), describedKind("FrmCheckStocks"), no,
                          currentRowVersion(db(), "CheckStocksMasterTable", "CheckStocksNo", no), o);
        }
        // What the document holds as typed, and what the ledger booked.
        auto amount = [](const QVariant &v) {
            // Drops the sign, since the count holds its shortage as a negative amount and the
            // transfer a positive one. A value that is no amount comes back with a question mark
            // in front, so the comparison fails and shows it.
            const std::optional<Money> m = Money::parse(v.toString());
            return m ? (*m < Money() ? -*m : *m).toString(2) : QString("?") + v.toString();
        };
        const QVariant typed =
            form == "FrmMoveStocks"
                ? db().scalar("SELECT MoveTotalPrice FROM MoveMasterTable WHERE MoveNo = :n", {{"n", no}})
                : db().scalar("SELECT CheckStockTotDiffPrice FROM CheckStocksMasterTable WHERE CheckStocksNo = :n", {{"n", no}});
        // Confirms the ground the test stands on: after the audit the document still holds the
        // typed amount, so a printed 336.93 cannot come from its own total.
        QCOMPARE(amount(typed), QString("336.90"));
        // The condition on the quantity picks the row by which goods leave; the document number
        // alone could also match a row by which they arrive.
        const QString booked = amount(db().scalar("SELECT ItemMoveOutPrice FROM ItemMoveTable WHERE RelationNo = :n "
                                                  "AND ItemMoveOutQuantity <> 0",
                                                  {{"n", no}}));
        QCOMPARE(booked, QString("336.93"));
        const DocumentDescription *k = documentDescription(form);
        printAsItsScreen(*k, no);
        QString flat = pdfText(m_pdf);
        flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        // A substring search, so the count's amounts match with a minus sign in front as well.
        QVERIFY2(flat.count(booked) >= 3, qPrintable(flat));  // the line, its sum, the total
        QVERIFY2(flat.contains(ToChineseMoneyWords(booked.toDouble())), qPrintable(flat));
        // The typed amount may not turn up anywhere, not even in a single line beside a correct
        // total.
        QVERIFY2(!flat.contains("336.90"), qPrintable(flat));
    }

    // Quantities of different units are not added up; of one unit they are.
    void quantityTotalsOfOneUnit()
    {
        // Two documents with the same figures, 120 + 15 = 135, so the totals line can differ only
        // through the units.
        test::seedExec(db(), "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesWarehouseNo, SalesTotalPrice, "
                  "SalesStatus) VALUES ('XC2603021', '2026-03-05', 'P1', 'W1', 135, '已审核'), "
                  "('XC2603022', '2026-03-05', 'P1', 'W1', 135, '已审核')");
        // The first mixes 3 箱 and 5 瓶; the second has 3 and 5 of the same 箱.
        test::seedExec(db(), "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice, Discount, "
                  "TaxPrice, SalesPrice) VALUES ('XC2603021', 1, 'I1', '箱', 3, 40, 100, 0, 120), "
                  "('XC2603021', 2, 'I2', '瓶', 5, 3, 100, 0, 15), "
                  "('XC2603022', 1, 'I1', '箱', 3, 40, 100, 0, 120), ('XC2603022', 2, 'I2', '箱', 5, 3, 100, 0, 15)");
        const DocumentDescription *k = documentDescription("FrmSales");
        // Returns what follows 合 计 on its line. The pattern has one blank in it, so the blanks are
        // reduced before the match.
        auto summary = [&](const QString &no) {
            printAsItsScreen(*k, no);
            QString flat = pdfText(m_pdf);
            flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
            // The totals line: 合 计, the quantity, the tax, the amount.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("合 计([^\\n]*)")).match(flat);
            // Without a totals line the whole page is returned; the comparison then fails and
            // shows what was printed instead.
            return m.hasMatch() ? m.captured(1).simplified() : flat;
        };
        // The quantity is left blank, not printed as 0 or as 8, so only tax and amount remain.
        QCOMPARE(summary("XC2603021"), QString("0.00 135.00"));
        // 3 + 5 = 8 of one unit, in front of the same tax and amount.
        QCOMPARE(summary("XC2603022"), QString("8 0.00 135.00"));
    }

    // A document of many pages: each page names the document; the total
    // in words closes the last.
    void everyPageNamesItsDocument()
    {
        // The stored total has to agree with the lines made below: 90 × 11.3 = 1017.
        test::seedExec(db(), "INSERT INTO SalesMasterTable (SalesNo, SalesDate, SalesCustomerNo, SalesWarehouseNo, SalesTotalPrice, "
                  "SalesStatus) VALUES ('XC2603009', '2026-03-05', 'P1', 'W1', 1017, '已审核')");
        for (int i = 1; i <= 90; ++i)
            test::seedExec(db(), "INSERT INTO SalesDetailTable (SalesNo, Itm, ItemNo, ItemUnit, SalesQuantity, ItemUnitPrice, "
                      "Discount, TaxPrice, SalesPrice) VALUES ('XC2603009', :i, 'I1', '个', 1, 11.3, 100, 0, 11.3)",
                      {{"i", i}});
        const DocumentDescription *k = documentDescription("FrmSales");
        printAsItsScreen(*k, "XC2603009");
        // pdftotext ends each page with a form feed, so splitting there gives the pages.
        QStringList pages = pdfText(m_pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        // Drops blank remains at the end; otherwise the last entry might not be the page that
        // carries the total.
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        // With a single page the check for the number on each page would prove nothing about
        // repeating it; if the layout gets tighter, more lines are needed.
        QVERIFY2(pages.size() >= 2, qPrintable(pages.join("\n----\n")));
        for (const QString &page : pages)
            QVERIFY2(page.contains("XC2603009"), qPrintable(page));
        // 1017 in words, with the zero for the missing hundreds. The blanks are reduced as in the
        // other tests.
        QString last = pages.last();
        last.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        QVERIFY2(last.contains(QStringLiteral("壹仟零壹拾柒元整")), qPrintable(last));
    }

    // The count sheet prints each warehouse's items with empty cells to
    // write the counted quantity in, closed by how many items and the lines
    // to sign.
    void countSheetPrintsPerWarehouse()
    {
        // Two items in W1 and one in W2, so the sheet has to close its groups with different
        // counts. The stocks would add up to 300 in W1 and 307 in all, sums the last check
        // forbids.
        test::seedExec(db(), "INSERT INTO StocksTable (WarehouseNo, ItemNo, StocksQuantity) VALUES ('W1', 'I1', 100), "
                  "('W1', 'I2', 200), ('W2', 'I1', 7)");
        // The rows as the count sheet's list holds them, named by their fields.
        QStandardItemModel model;
        // Ordered by warehouse, so the rows of one warehouse follow one another and form one group
        // on the sheet.
        QSqlQuery q = db().exec("SELECT * FROM ItemCheckStocksReportView ORDER BY WarehouseNo, ItemNo");
        const QSqlRecord rec = q.record();
        // The columns must exist before the headers are set: the model refuses a header for a
        // column it does not have.
        model.setColumnCount(rec.count());
        // The field names go under UserRole, apart from the captions a list would show, and the
        // report finds its fields by them.
        for (int c = 0; c < rec.count(); ++c)
            model.setHeaderData(c, Qt::Horizontal, rec.fieldName(c), Qt::UserRole);
        while (q.next()) {
            QList<QStandardItem *> row;
            for (int c = 0; c < rec.count(); ++c) {
                // Handed over to the model with appendRow, which deletes it; nothing is to be
                // freed here.
                auto *item = new QStandardItem;
                item->setData(q.value(c), Qt::DisplayRole);
                row << item;
            }
            model.appendRow(row);
        }
        // One row for each stock record; makes sure the view delivered them before the printing is
        // judged.
        QCOMPARE(model.rowCount(), 3);
        TFrmReportSelect dlg;
        dlg.ReportType = QStringLiteral("仓库盘点卡列印");
        // No view, key or number is set: with EditFlag 2 the rows come from MasterQuery. The
        // dialog gets a plain pointer, and the model, declared before it, outlives it.
        dlg.EditFlag = 2;
        dlg.MasterQuery = &model;
        dlg.FormShow();
        // One template ships for this report, so nothing has to be chosen before the click.
        QCOMPARE(dlg.ListBox1->count(), 1);
        dlg.SpeedButton1Click();
        QString flat = pdfText(m_pdf);
        flat.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        // The warehouse heads show number and name together, and the closing lines count kinds of
        // goods, 2 for W1 and 1 for W2, not pieces.
        for (const char *s : {"仓库盘点卡", "恒通商贸有限公司", "仓库：W1 主仓库", "仓库：W2 门市部", "本仓共 2 种商品",
                              "本仓共 1 种商品", "螺丝", "M6X20", "实盘数量", "盘点人", "复核人"})
            QVERIFY2(flat.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + flat));
        // Items of different units are not added up.
        QVERIFY2(!flat.contains("307") && !flat.contains("300"), qPrintable(flat));
    }
};

KELVO_TEST_MAIN(TestShippedTemplates)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_shippedtemplates.moc"
