// KELVO_DB_TEST
// Sales statistics by customer and by clerk: the totals of audited
// deliveries and returns for a key, a period or all, the opening on
// today's date, the dialogs' key editors and the drill-down into the gross
// profit analysis.

#include "analysisfixture.h"
#include "platform/formopener.h"
#include "core/analyses.h"
#include "dialogdriver.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/matchlist.h"
#include "platform/messagebox.h"
#include "core/rights.h"
#include "query/profit.h"
#include "query/salesstats.h"
#include "waits.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

namespace {

using Kind = TFrmFindSalesAndBackoutTotal::Kind;

// "key|sales|returns|net" per row, as the statement returns them.
QStringList totals(db::Database &db, Kind kind, const QString &key, const QString &from, const QString &to)
{
    const db::Sql s = kind == Kind::Customer ? proc::GetSalesTotalByCustomer(key, from, to)
                                             : proc::GetSalesTotalByUser(key, from, to);
    QSqlQuery q = db.exec(s.text, s.params);
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.value(0).toString())
                   .arg(q.value(3).toDouble(), 0, 'f', 2)
                   .arg(q.value(6).toDouble(), 0, 'f', 2)
                   .arg(q.value(7).toDouble(), 0, 'f', 2);
    return out;
}

// C1: two deliveries by E1 (100, 60 with a discount of 10) and a return
// of 20 by E1; C2: a delivery by E1 (40) and one by E2 (30); a delivery
// out of the period and one not audited.
struct Documents {
    QString c1a, c1b, c2a, c2b, ret;
};
Documents post(test::AnalysisFixture &f)
{
    Documents d;
    f.receipt(QDate(2026, 3, 1), {{"A", 100, 5}, {"B", 100, 2}});
    d.c1a = f.delivery(QDate(2026, 3, 5), "C1", "E1", {{"A", 10, 10}});
    d.c1b = f.delivery(QDate(2026, 3, 6), "C1", "E1", {{"A", 2, 10}, {"B", 4, 10}}, 10);
    d.ret = f.salesReturn(QDate(2026, 3, 7), "C1", "E1", {{"A", 2, 10}}, d.c1a);
    d.c2a = f.delivery(QDate(2026, 3, 8), "C2", "E1", {{"B", 4, 10}});
    d.c2b = f.delivery(QDate(2026, 3, 9), "C2", "E2", {{"B", 3, 10}});
    f.delivery(QDate(2026, 4, 1), "C1", "E1", {{"A", 1, 1000}});
    f.delivery(QDate(2026, 3, 9), "C1", "E2", {{"A", 1, 1000}}, 0, false);
    return d;
}

}  // namespace

class TestSalesStats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { setTodayFunction({}); }

    void statistics_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("customers, all") << int(Kind::Customer) << "" << "2026-03-01"
                                        << QStringList{"C1|160.00|20.00|130.00", "C2|70.00|0.00|70.00"};
        QTest::newRow("one customer") << int(Kind::Customer) << "C1" << "2026-03-01"
                                      << QStringList{"C1|160.00|20.00|130.00"};
        QTest::newRow("customers, later period") << int(Kind::Customer) << "" << "2026-03-07"
                                                 << QStringList{"C1|0.00|20.00|-20.00", "C2|70.00|0.00|70.00"};
        QTest::newRow("clerks, all") << int(Kind::User) << "" << "2026-03-01"
                                     << QStringList{"E1|200.00|20.00|170.00", "E2|30.00|0.00|30.00"};
        QTest::newRow("one clerk") << int(Kind::User) << "E2" << "2026-03-01" << QStringList{"E2|30.00|0.00|30.00"};
        QTest::newRow("quote in key") << int(Kind::User) << "E1' OR '1'='1" << "2026-03-01" << QStringList{};
    }
    void statistics()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, from);
        QFETCH(QStringList, expected);
        test::AnalysisFixture f;
        post(f);
        QCOMPARE(totals(f.db, Kind(kind), key, from, "2026-03-31"), expected);
    }

    // Cost and profit come from the ledger: 10 and 2 of A at 5, 4 of B
    // at 2, less the 2 of A returned.
    void costAndProfit()
    {
        test::AnalysisFixture f;
        post(f);
        const db::Sql s = proc::GetSalesTotalByCustomer("C1", "2026-03-01", "2026-03-31");
        QCOMPARE(test::queryRows(f.db, s.text, s.params),
                 QStringList{"C1|华东商贸|16.00|160.00|10.00|2.00|20.00|130.00|58.00|72.00"});
    }

    // The screens open on today by the system clock, whatever the business
    // date, for all customers or clerks.
    void opensOnToday()
    {
        test::AnalysisFixture f(QDate(2026, 3, 20));
        post(f);
        setTodayFunction([] { return QDate(2026, 3, 5); });
        TFrmFindSalesAndBackoutTotal w(Kind::Customer);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("客户销售统计表"));
        QCOMPARE(w.DateFrom, QStringLiteral("2026-03-05"));
        QCOMPARE(w.DateTo, QStringLiteral("2026-03-05"));
        w.fetchAll();
        QCOMPARE(w.DBGridEh1->rowCount(), 1);
        QCOMPARE(w.DBGridEh1->value(0, "SCustomerNo").toString(), QStringLiteral("C1"));
        QCOMPARE(w.DBGridEh1->value(0, "SalesPrice1").toDouble(), 100.0);
        QVERIFY(w.DeleteButton->isVisible());
        QVERIFY(w.Panel3->isHidden());
        QCOMPARE(w.dxBarButton7->text(), QStringLiteral("条件设置"));
        w.close();
    }

    // The customer editor: part of a number or quick code among active
    // customers; several matches offer the match list; a supplier never
    // resolves. The clerk editor: the exact number of an employee at work.
    void dialogKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matchList");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one customer") << int(Kind::Customer) << "C2" << false << "C2" << "华南实业";
        QTest::newRow("several customers") << int(Kind::Customer) << "C" << true << "C2" << "华南实业";
        QTest::newRow("supplier") << int(Kind::Customer) << "S1" << false << "" << "";
        QTest::newRow("percent") << int(Kind::Customer) << "%" << false << "" << "";
        QTest::newRow("clerk") << int(Kind::User) << "E2" << false << "E2" << "李四";
        QTest::newRow("clerk, part") << int(Kind::User) << "E" << false << "" << "";
        QTest::newRow("clerk gone") << int(Kind::User) << "E9" << false << "" << "";
    }
    void dialogKeys()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(bool, matchList);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        test::AnalysisFixture f;
        setTodayFunction([] { return QDate(2026, 3, 20); });
        std::unique_ptr<TfrmSalesTotalCaseBase> dlg;
        if (Kind(kind) == Kind::Customer)
            dlg = std::make_unique<TfrmFindSalesAndBackoutTotalByCustomerCase>();
        else
            dlg = std::make_unique<TfrmSalesAndBackoutTotalByUserCase>();
        dlg->show();
        // The current month by the system clock.
        QCOMPARE(dlg->DateTimePicker1->date(), QDate(2026, 3, 1));
        QCOMPARE(dlg->DateTimePicker2->date(), QDate(2026, 3, 31));
        QCOMPARE(dlg->Combobox1->currentText(), QStringLiteral("本月"));
        test::DialogDriver driver;
        if (matchList)
            driver.onDialog([](QDialog *d) {
                auto *list = qobject_cast<ui::TMatchList *>(d);
                QVERIFY(list);
                QCOMPARE(list->DBGridEh1->rowCount(), 2);
                list->DBGridEh1->setCurrentRow(1);
                list->SelectButtonClick();
            });
        ui::TLookupBox *box = dlg->keyEditor();
        box->enter();
        box->setText(typed);
        box->leave();
        QVERIFY(driver.done());
        QCOMPARE(box->Hint(), key);
        QCOMPARE(box->text(), shown);
        if (!key.isEmpty()) {
            box->enter();  // the number comes back for editing
            QCOMPARE(box->text(), key);
            box->leave();
        }
        dlg->BitBtn1Click();
        QCOMPARE(dlg->DateFrom, QStringLiteral("2026-03-01"));
        if (auto *c = dynamic_cast<TfrmFindSalesAndBackoutTotalByCustomerCase *>(dlg.get()))
            QCOMPARE(c->CustomerKey, key);
        if (auto *u = dynamic_cast<TfrmSalesAndBackoutTotalByUserCase *>(dlg.get()))
            QCOMPARE(u->UserKey, key);
    }

    // The condition replaces the statistic; the period goes with the
    // drill-down; a clerk's drill-down into the open analysis replaces a
    // customer's.
    void drillDown()
    {
        test::AnalysisFixture f(QDate(2026, 3, 20));
        f.user->grant("FrmFindSalesRate");
        const Documents d = post(f);
        setTodayFunction([] { return QDate(2026, 3, 20); });
        TFrmFindSalesAndBackoutTotal byCustomer(Kind::Customer), byUser(Kind::User);
        for (TFrmFindSalesAndBackoutTotal *w : {&byCustomer, &byUser}) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->show();
        }
        auto condition = [](TFrmFindSalesAndBackoutTotal &w, const QString &key) {
            test::DialogDriver driver;
            driver.onDialog([key](QDialog *dlg) {
                auto *b = qobject_cast<TfrmSalesTotalCaseBase *>(dlg);
                QVERIFY(b);
                b->DateTimePicker1->setDate(QDate(2026, 3, 1));
                b->DateTimePicker2->setDate(QDate(2026, 3, 9));
                b->keyEditor()->setText(key);
                b->BitBtn1Click();
            });
            w.dxBarButton7Click();
            QVERIFY(driver.done());
        };
        condition(byCustomer, "C1");
        byCustomer.fetchAll();
        QCOMPARE(byCustomer.DateFrom, QStringLiteral("2026-03-01"));
        QCOMPARE(byCustomer.DateTo, QStringLiteral("2026-03-09"));
        QCOMPARE(byCustomer.DBGridEh1->rowCount(), 1);
        QVERIFY(!ui::findForm("FrmFindSalesRate"));
        byCustomer.DrillDown();  // not open: created
        auto *rate = qobject_cast<TFrmFindSalesRate *>(ui::findForm("FrmFindSalesRate"));
        QVERIFY(rate);
        QCOMPARE(rate->PresetCustomerNo, QStringLiteral("C1"));
        QCOMPARE(rate->PresetDateFrom, QStringLiteral("2026-03-01"));
        auto salesNos = [&] {
            rate->fetchAll();
            QStringList out;
            for (int r = 0; r < rate->DBGridEh1->rowCount(); ++r)
                out << rate->DBGridEh1->value(r, "SalesNo").toString();
            out.sort();
            return out;
        };
        // The customer's audited deliveries of the period, and its return
        // (a negative row, so that the sums are net).
        QStringList c1{d.c1a, d.c1b, d.ret};
        c1.sort();
        QCOMPARE(salesNos(), c1);
        // The clerk E2 (period from the dialog) into the open analysis.
        condition(byUser, "E2");
        byUser.fetchAll();
        QCOMPARE(byUser.DBGridEh1->rowCount(), 1);
        byUser.DrillDown();
        QCOMPARE(qobject_cast<TFrmFindSalesRate *>(ui::findForm("FrmFindSalesRate")), rate);
        QCOMPARE(rate->PresetCustomerNo, QString());
        QCOMPARE(rate->PresetUserNo, QStringLiteral("E2"));
        // Its activation re-queries with the presets and puts Tag back.
        QTRY_COMPARE_WITH_TIMEOUT(rate->property("Tag").toInt(), 0, test::kWorkWaitMs);
        QCOMPARE(salesNos(), QStringList{d.c2b});
        rate->close();
        QCoreApplication::processEvents();
        // Without the right: the message, nothing opens.
        f.user->grant("FrmFindSalesRate", FormRights{});
        ui::MessageRecorder msgs;
        byUser.DrillDown();
        QCOMPARE(msgs.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(!ui::findForm("FrmFindSalesRate"));
        byCustomer.close();
        byUser.close();
    }

    // Pictures of the screen and its dialog for a look (KELVO_RENDER_DIR).
    void render()
    {
        const QString dir = qEnvironmentVariable("KELVO_RENDER_DIR");
        if (dir.isEmpty())
            QSKIP("KELVO_RENDER_DIR not set");
        test::AnalysisFixture f(QDate(2026, 3, 20));
        post(f);
        setTodayFunction([] { return QDate(2026, 3, 5); });
        TFrmFindSalesAndBackoutTotal w(Kind::Customer);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1100, 400);
        w.show();
        w.fetchAll();
        QCoreApplication::processEvents();
        QVERIFY(w.grab().save(dir + "/salesstats.png"));
        TfrmFindSalesAndBackoutTotalByCustomerCase dlg;
        dlg.show();
        QCoreApplication::processEvents();
        QVERIFY(dlg.grab().save(dir + "/salesstats_case.png"));
        w.close();
    }
};

KELVO_TEST_MAIN(TestSalesStats)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_salesstats.moc"
