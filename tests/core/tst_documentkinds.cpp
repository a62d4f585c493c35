// KELVO_DB_TEST
// Document kinds: the fixed prefixes and titles, the prefix of an other
// stock-in / stock-out document, the form that opens a number, and the
// rule for a movement type's own prefix.
#include "core/documentkinds.h"
#include "db/database.h"
#include "testdb.h"
#include "fixtures.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// In-types: 期初入库 (none), 生产入库 "SC", 退料入库 "SC" (shared), 借入 "PD"
// (a fixed prefix stored before the rule existed); out-types: 领料出库
// (none), 报废出库 "BF", 借出 "CR".
void fixture(db::Database &d)
{
    // Any movement types already in the table would take part in the lookups, so it is emptied and
    // the seven rows below are the only ones.
    test::seedExec(d, "Delete From MoveTypeTable");
    // MoveNote carries the prefix. CR is taken twice on purpose: by the out-type 借出 here and by a
    // fixed document kind, which the form lookup has to tell apart.
    test::seedExec(d, "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values "
           "('入库', '期初入库', ''), ('入库', '生产入库', 'SC'), ('入库', '退料入库', 'SC'), "
           "('入库', '借入', 'PD'), ('出库', '领料出库', ''), ('出库', '报废出库', 'BF'), ('出库', '借出', 'CR')");
}

}  // namespace

// Qt Test runs a slot once for each row of its _data slot. Each such run builds its own database
// and fixture, so no row depends on another or on their order.
class TestDocumentKinds : public QObject {
    Q_OBJECT
private slots:
    void theTableHoldsEveryFixedPrefixOnce()
    {
        // The lists are compared element by element, so a kind that is added, dropped, doubled or
        // moved in the table fails here until this list follows.
        const QStringList expected{"CD", "CR", "CT", "FK", "RD", "BJ", "SD", "XC", "ST", "XS", "XD",
                                   "RK", "CK", "DB", "PD", "CZ", "CB", "QF", "QS", "MM", "JZ", "HK"};
        QStringList prefixes;
        for (const DocumentKind &k : documentKinds()) {
            prefixes << k.prefix;
            QVERIFY2(!k.title.isEmpty() && !k.formName.isEmpty(), qPrintable(k.prefix));
        }
        QCOMPARE(prefixes, expected);
        QCOMPARE(documentKind("XC")->title, QStringLiteral("销售出货单"));
        QCOMPARE(documentKind("RK")->title, QStringLiteral("其它入库单"));
        QCOMPARE(documentKind("CT")->title, QStringLiteral("采购退货"));
        // The lookup by prefix is case-sensitive and gives null for a miss. documentFormOfNumber,
        // in contrast, accepts "cr240300001".
        QVERIFY(!documentKind("cr"));
        QVERIFY(!isFixedDocumentPrefix("SC"));
    }

    void stockDocumentPrefix_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in, no prefix") << true << "期初入库" << "RK";
        QTest::newRow("in, own prefix") << true << "生产入库" << "SC";
        QTest::newRow("in, shared prefix") << true << "退料入库" << "SC";
        // 报废出库 has the prefix BF, but only as an out-type. The name is looked up within the
        // direction asked for, so the in side finds nothing and falls back to RK.
        QTest::newRow("in, name of an out-type") << true << "报废出库" << "RK";
        QTest::newRow("in, unknown reason") << true << "没有" << "RK";
        QTest::newRow("out, no prefix") << false << "领料出库" << "CK";
        QTest::newRow("out, own prefix") << false << "报废出库" << "BF";
        QTest::newRow("out, name of an in-type") << false << "生产入库" << "CK";
        QTest::newRow("out, empty reason") << false << "" << "CK";
    }
    void stockDocumentPrefix()
    {
        QFETCH(bool, in);
        QFETCH(QString, reason);
        QFETCH(QString, expected);
        test::TestDatabase t;
        fixture(t.db());
        // The qualification is needed: inside the class the slot of the same name hides the free
        // function.
        QCOMPARE(kelvo::stockDocumentPrefix(t.db(), in ? StockDirection::In : StockDirection::Out, reason), expected);
    }

    void documentFormOfNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("form");
        // CR is both fixed and the prefix of the out-type 借出. The fixed kind wins, so the form is
        // FrmStockin and not FrmOutStocks.
        QTest::newRow("purchase receipt before the out-type CR") << "CR240300042" << "FrmStockin";
        QTest::newRow("purchase return") << "CT240300001" << "FrmBackOut";
        QTest::newRow("sales delivery") << "XC24031500001" << "FrmSales";
        QTest::newRow("sales return") << "ST240300001" << "FrmSalesBackout";
        QTest::newRow("other stock-in") << "RK240300001" << "FrmInStocks";
        QTest::newRow("in-type prefix") << "SC240300001" << "FrmInStocks";
        // Here the order is the reverse of CR: PD is a fixed prefix too, but the in-type 借入 that
        // stores it decides the form.
        QTest::newRow("in-type PD before stock counts") << "PD240300001" << "FrmInStocks";
        QTest::newRow("other stock-out") << "CK240300001" << "FrmOutStocks";
        QTest::newRow("out-type prefix") << "BF240300001" << "FrmOutStocks";
        QTest::newRow("stock transfer") << "DB240300001" << "FrmMoveStocks";
        QTest::newRow("purchase order") << "CD240300001" << "FrmSpeakfor";
        QTest::newRow("payment") << "FK240300001" << "FrmDue";
        QTest::newRow("quotation") << "BJ240300001" << "FrmQuotation";
        // SB is neither in the fixed table nor in the fixture, yet numbers that begin with it must
        // still open the same form as BJ.
        QTest::newRow("quotation, old prefix") << "SB240300001" << "FrmQuotation";
        QTest::newRow("sales order") << "SD240300001" << "FrmSalesSpeakfor";
        QTest::newRow("receipt") << "XS240300001" << "FrmAccept";
        QTest::newRow("expense") << "QF240300001" << "FrmOtherPayment";
        QTest::newRow("other income") << "QS240300001" << "FrmOtherAccept";
        QTest::newRow("account transfer") << "MM240300001" << "FrmAccountMove";
        QTest::newRow("cost adjustment") << "CB240300001" << "FrmCost";
        QTest::newRow("assembly") << "CZ240300001" << "FrmInOutStocks";
        QTest::newRow("purchase statement") << "RD240300001" << "FrmAP";
        QTest::newRow("sales statement") << "XD240300001" << "FrmAR";
        QTest::newRow("advance") << "JZ240300001" << "FrmJZ";
        QTest::newRow("repayment") << "HK240300001" << "FrmHK";
        QTest::newRow("opening item") << "00000000000" << "";
        QTest::newRow("unknown") << "ZZ240300001" << "";
        QTest::newRow("lower case") << "cr240300001" << "FrmStockin";
        QTest::newRow("one character") << "C" << "";
        QTest::newRow("empty") << "" << "";
    }
    void documentFormOfNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, form);
        test::TestDatabase t;
        fixture(t.db());
        QCOMPARE(kelvo::documentFormOfNumber(t.db(), number), form);
    }

    // The stored column is checked for refused entries as well: they come back trimmed and in
    // upper case, with ok false.
    void moveTypePrefix_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << true << "" << true << "";
        // Blanks trim to the empty text, which is allowed and means a type without a prefix of its
        // own.
        QTest::newRow("blanks only") << false << "  " << true << "";
        QTest::newRow("two letters") << true << "WX" << true << "WX";
        QTest::newRow("lower case stored upper") << true << " wx " << true << "WX";
        // Two in-types already hold SC. A further one does no harm, since an SC number opens
        // FrmInStocks whichever in-type it came from.
        QTest::newRow("shared within one direction") << true << "SC" << true << "SC";
        // An out-type with SC would leave an SC number open to both FrmInStocks and FrmOutStocks.
        QTest::newRow("prefix of the other direction") << false << "SC" << false << "SC";
        QTest::newRow("out-type's prefix for an in-type") << true << "bf" << false << "BF";
        QTest::newRow("RK") << true << "RK" << false << "RK";
        QTest::newRow("CK") << false << "ck" << false << "CK";
        // This would be refused on either ground, as CR is fixed and also held by an out-type. HK
        // below is held by no type and so tests the fixed rule alone.
        QTest::newRow("fixed CR") << true << "CR" << false << "CR";
        QTest::newRow("fixed HK") << false << "HK" << false << "HK";
        QTest::newRow("one letter") << true << "W" << false << "W";
        QTest::newRow("digit") << true << "W1" << false << "W1";
        QTest::newRow("three letters") << true << "WXY" << false << "WXY";
        // Unicode counts these, and É below, as letters, so a check with QChar::isLetter would let
        // them through; only A to Z may pass.
        QTest::newRow("full-width letters") << true << "ＷＸ" << false << "ＷＸ";
        QTest::newRow("accented letter") << true << "ÉX" << false << "ÉX";
    }
    void moveTypePrefix()
    {
        QFETCH(bool, in);
        QFETCH(QString, entered);
        QFETCH(bool, allowed);
        QFETCH(QString, stored);
        test::TestDatabase t;
        fixture(t.db());
        bool ok = false;
        const QString got =
            checkMoveTypePrefix(t.db(), in ? StockDirection::In : StockDirection::Out, entered, &ok);
        QCOMPARE(ok, allowed);
        QCOMPARE(got, stored);
    }
};

KELVO_TEST_GUILESS_MAIN(TestDocumentKinds)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_documentkinds.moc"
