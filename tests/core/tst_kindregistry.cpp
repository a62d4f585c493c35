// KELVO_DB_TEST
// The registry of document kinds against the schema and against the lists
// that still name kinds in an order of their own: a kind left out of one of
// them (a master row it names that may be deleted, a stock kind a ledger
// rebuild skips, a kind missing from the business history) fails here.
#include "core/businesshistory.h"
#include "core/documentdesc.h"
#include "core/documentkinds.h"
#include "core/goodsaudit.h"
#include "core/masterrows.h"
#include "db/database.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using masters::Master;

namespace {

QString masterName(Master m)
{
    switch (m) {
    case Master::Item: return QStringLiteral("item");
    case Master::Partner: return QStringLiteral("partner");
    case Master::Warehouse: return QStringLiteral("warehouse");
    case Master::Employee: return QStringLiteral("employee");
    case Master::Account: return QStringLiteral("account");
    default: return QStringLiteral("other");
    }
}

// Kinds outside the business history: the employee advances and
// repayments and the statements (their documents are counted where they
// come from).
const QStringList kOutsideHistory{QStringLiteral("FrmJZ"), QStringLiteral("FrmHK"), QStringLiteral("FrmAP"),
                                  QStringLiteral("FrmAR")};

}  // namespace

class TestKindRegistry : public QObject {
    Q_OBJECT
private slots:
    void everyFixedPrefixIsDescribedOnce()
    {
        QSet<QString> forms;
        for (const DocumentKind &k : documentKinds()) {
            const DocumentDescription *d = documentDescription(k.formName);
            QVERIFY2(d, qPrintable(k.prefix));
            QCOMPARE(d->prefix, k.prefix);
            forms.insert(d->formName);
        }
        QCOMPARE(forms.size(), documentDescriptions().size());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, describedKind(QStringLiteral("FrmNothing")));
    }

    // The documents the stock ledger and the money flow open by number: every
    // described kind but the quotation and the advances, and the quotations'
    // older prefix.
    void journalPrefixesOpenDescribedKinds()
    {
        QStringList described;
        for (const QString &prefix : journalPrefixes())
            if (prefix != QLatin1String("SB")) {
                QVERIFY2(isFixedDocumentPrefix(prefix), qPrintable(prefix));
                QVERIFY2(documentDescription(documentKind(prefix)->formName), qPrintable(prefix));
                described << prefix;
            }
        QVERIFY(journalPrefixes().contains(QStringLiteral("SB")));
        QCOMPARE(described.size() + 3, documentKinds().size());
        for (const char *outside : {"BJ", "JZ", "HK"})
            QVERIFY2(!described.contains(QLatin1String(outside)), outside);
    }

    void columnsAreInTheSchema()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        QStringList faults;
        auto need = [&](const DocumentDescription &k, const QString &table, const QString &column) {
            if (column.isEmpty())
                return;
            if (!db.hasTable(table))
                faults << k.formName + ": no table " + table;
            else if (!db.hasColumn(table, column))
                faults << k.formName + ": no column " + table + "." + column;
        };
        for (const DocumentDescription &k : documentDescriptions()) {
            QVERIFY2(!k.personColumn.isEmpty(), qPrintable(k.formName));
            for (const QString &c : {k.personColumn, k.totalColumn, k.warehouseColumn, k.checkUserColumn,
                                     k.checkDateColumn})
                need(k, k.masterTable, c);
            QCOMPARE(k.checkUserColumn.isEmpty(), k.checkDateColumn.isEmpty());
            for (const MasterReference &r : masterReferences(k))
                need(k, r.table, r.column);
            // The columns by role: of the lines in the detail table, the
            // names in the master view, the others in the master table.
            for (const ColumnRole role : k.columns.roles()) {
                const QString table = isLineColumnRole(role) ? k.detailTable
                                      : role == ColumnRole::DepartmentName || role == ColumnRole::WorkPersonName
                                          ? k.masterView
                                          : k.masterTable;
                QVERIFY2(!k.columns.column(role).isEmpty(), qPrintable(k.formName));
                need(k, table, k.columns.column(role));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Every master row a kind names keeps that row from its delete.
    void masterRowsInUseStay_data()
    {
        QTest::addColumn<QString>("form");
        for (const DocumentDescription &k : documentDescriptions())
            QTest::newRow(qPrintable(k.formName)) << k.formName;
    }
    void masterRowsInUseStay()
    {
        QFETCH(QString, form);
        const DocumentDescription &k = describedKind(form);
        QList<MasterReference> refs = masterReferences(k);
        // A kind whose lines are entered item by item names the items of its line table.
        if (k.pickerKind != 0) {
            bool items = false;
            for (const MasterReference &r : refs)
                items = items || (r.master == Master::Item && r.table == k.detailTable);
            QVERIFY2(items, "its line table's items are among its references");
        }
        QStringList missing;
        for (const MasterReference &r : refs) {
            bool guarded = false;
            for (const masters::UsageSite &u : masters::masterUsageSites(r.master))
                guarded = guarded || (u.table.compare(r.table, Qt::CaseInsensitive) == 0 &&
                                      u.column.compare(r.column, Qt::CaseInsensitive) == 0);
            if (!guarded)
                missing << masterName(r.master) + ": " + r.table + "." + r.column;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

    void ledgerRebuildPostsEveryStockKind()
    {
        QSet<int> places;
        for (const DocumentDescription &k : documentDescriptions()) {
            // An audited kind with a warehouse posts stock.
            const bool postsStock = !k.warehouseColumn.isEmpty() && !k.checkUserColumn.isEmpty();
            QVERIFY2(postsStock == (k.rebuildPlace > 0), qPrintable(k.formName));
            if (k.rebuildPlace > 0)
                places.insert(k.rebuildPlace);
            // Its audit is the kind's own and says which ledger lines it
            // posts: the rebuild posts the same again.
            QVERIFY2(postsStock == (k.goodsAudit != nullptr), qPrintable(k.formName));
            if (k.goodsAudit) {
                QVERIFY2(k.goodsAudit().doc == &k, qPrintable(k.formName));
                QVERIFY2(bool(k.goodsAudit().postedLines), qPrintable(k.formName));
            }
        }
        QCOMPARE(places.size(), rebuildDescriptions().size());
        QCOMPARE(rebuildDescriptions().size(), 10);
        QCOMPARE(rebuildDescriptions().first()->formName, QStringLiteral("FrmStockin"));
    }

    void businessHistoryHoldsEveryKind()
    {
        QSet<int> places;
        for (const DocumentDescription &k : documentDescriptions()) {
            const bool outside = kOutsideHistory.contains(k.formName);
            QVERIFY2(outside == k.historyType.isEmpty(), qPrintable(k.formName));
            QVERIFY2(outside == (k.historyPlace == 0), qPrintable(k.formName));
            if (!outside) {
                QVERIFY2(!k.totalColumn.isEmpty(), qPrintable(k.formName));
                places.insert(k.historyPlace);
            }
        }
        QCOMPARE(places.size(), historyKinds().size());
        QCOMPARE(historyKinds().size(), 18);
        // The partner of a cash document is the one its master row names.
        for (const HistoryKind &h : historyKinds())
            if (h.table == QLatin1String("OtherPaymentTable"))
                QCOMPARE(h.partner, QStringLiteral("OtherPaymentCustomerNo"));
    }

    // The open-item lists open the documents of every kind whose audit
    // writes an open item: the partner documents that post stock, by their
    // price family, and the statements. A kind left out has no drill-down.
    void openItemsOfEveryPartnerKind()
    {
        const QHash<QString, OpenItemSide> statements{{QStringLiteral("FrmAP"), OpenItemSide::Payable},
                                                      {QStringLiteral("FrmAR"), OpenItemSide::Receivable}};
        QStringList payables, receivables;
        for (const DocumentDescription &k : documentDescriptions()) {
            OpenItemSide expected = statements.value(k.formName, OpenItemSide::None);
            if (k.rebuildPlace > 0 && !k.partnerColumn.isEmpty()) {
                if (k.priceFamily == PriceFamily::Purchase)
                    expected = OpenItemSide::Payable;
                else if (k.priceFamily == PriceFamily::Sales)
                    expected = OpenItemSide::Receivable;
            }
            QVERIFY2(k.openItems == expected, qPrintable(k.formName));
            if (expected == OpenItemSide::Payable)
                payables << k.prefix;
            else if (expected == OpenItemSide::Receivable)
                receivables << k.prefix;
        }
        QCOMPARE(openItemPrefixes(OpenItemSide::Payable), payables);
        QCOMPARE(openItemPrefixes(OpenItemSide::Receivable), receivables);
        QCOMPARE(payables, (QStringList{"CR", "CT", "RD"}));
        QCOMPARE(receivables, (QStringList{"XC", "ST", "XD"}));
        QVERIFY(openItemPrefixes(OpenItemSide::None).isEmpty());
    }
};

KELVO_TEST_GUILESS_MAIN(TestKindRegistry)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_kindregistry.moc"
