// KELVO_DB_TEST
// GetLS, the business history: one document of each of the eighteen kinds
// in the period comes once under its kind word with its partner, person and
// amount; documents outside the period, statements and employee advances
// are not listed; the rows come by date and number.
#include "core/businesshistory.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// Inserts a master row of a kind: number, date, partner, person, amount.
void addDocument(db::Database &db, const HistoryKind &k, const QString &no, const QString &date, const QString &partner,
                 const QString &person, double amount)
{
    QStringList cols{k.number, k.date, k.person, k.amount};
    QStringList vals{":no", ":d", ":p", ":a"};
    db::Params params{{"no", no}, {"d", date}, {"p", person}, {"a", amount}};
    if (!k.partner.isEmpty()) {
        cols << k.partner;
        vals << ":c";
        params << qMakePair(QStringLiteral("c"), QVariant(partner));
    }
    test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(k.table, cols.join(", "), vals.join(", ")), params);
}

}  // namespace

class TestGetLS : public QObject {
    Q_OBJECT

private slots:
    void eachKindOnceInThePeriod()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        test::addPartner(db, "P1", "东方公司", "客户/厂商");
        test::seedExec(db, "INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES ('', 'E1', '张三', '在职')");
        const QList<HistoryKind> &kinds = historyKinds();
        QCOMPARE(kinds.size(), 18);
        for (int i = 0; i < kinds.size(); ++i) {
            const QString no = QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0'));
            addDocument(db, kinds[i], no, QStringLiteral("2024-03-%1").arg(10 + i % 5), "P1", "E1", 10 + i);
            // The day before and after the period.
            addDocument(db, kinds[i], no + "A", "2024-03-09", "P1", "E1", 1);
            addDocument(db, kinds[i], no + "B", "2024-03-15", "P1", "E1", 1);
        }
        // Neither statements nor advances are kinds of the history.
        test::seedExec(db, "INSERT INTO APMasterTable (APNo, APDate, APCustomerNo, APTotalPrice) VALUES ('RD1', '2024-03-12', 'P1', 5)");
        test::seedExec(db, "INSERT INTO JZTable (JZNo, JZDate) VALUES ('JZ1', '2024-03-12')");

        QSqlQuery q = db::proc::GetLS(db, QDate(2024, 3, 10), QDate(2024, 3, 14));
        QStringList seen;
        QStringList dates;
        while (q.next()) {
            seen << db::val(q, "LSNo").toString() + "|" + db::val(q, "LSType").toString() + "|" +
                        db::val(q, "LSCustomerNo").toString() + "|" + db::val(q, "LSCustomerName").toString() + "|" +
                        db::val(q, "LSPerson").toString() + "|" + db::val(q, "LSPersonName").toString() + "|" +
                        QString::number(db::val(q, "LSPrice").toDouble());
            dates << db::val(q, "LSDate").toString().left(10) + db::val(q, "LSNo").toString();
        }
        QStringList expected;
        for (int i = 0; i < kinds.size(); ++i) {
            const bool partner = !kinds[i].partner.isEmpty();
            expected << QStringLiteral("N%1|%2|%3|%4|E1|张三|%5")
                            .arg(i, 2, 10, QLatin1Char('0'))
                            .arg(kinds[i].type, partner ? "P1" : "", partner ? "东方公司" : "")
                            .arg(10 + i);
        }
        QStringList sortedSeen = seen;
        sortedSeen.sort();
        QCOMPARE(sortedSeen, expected);
        QStringList ordered = dates;
        ordered.sort();
        QCOMPARE(dates, ordered);  // by date, then number
    }

    void resultColumns()
    {
        test::TestDatabase t;
        QSqlQuery q = db::proc::GetLS(t.db(), QDate(2024, 1, 1), QDate(2024, 1, 1));
        QStringList names;
        for (int i = 0; i < q.record().count(); ++i)
            names << t.db().fieldName(q.record().fieldName(i));
        QCOMPARE(names, QStringList({"LSNo", "LSType", "LSDate", "LSCustomerNo", "LSCustomerName", "LSPerson",
                                     "LSPersonName", "LSPrice"}));
        QVERIFY(!q.next());
    }

    // The kind words are the history's, in its menu's order.
    void kindWords()
    {
        QStringList words;
        for (const HistoryKind &k : historyKinds())
            words << k.type;
        QCOMPARE(words, QStringList({"采购单", "采购入库单", "采购退货单", "付款单", "报价单", "销售订单", "销售出库单",
                                     "销售退货单", "收款单", "其它入库单", "其它出库单", "库存盘点单", "库存调拨单",
                                     "成本调整单", "商品拆组单", "费用支出单", "其它收入单", "资金调拨单"}));
    }
};

KELVO_TEST_GUILESS_MAIN(TestGetLS)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_getls.moc"
