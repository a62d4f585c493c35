// KELVO_DB_TEST
// The three dialogs over the stock ledger as a whole, driven offscreen: the
// stock recomputation with its filters (an unknown warehouse typed covers
// every warehouse), the ledger rebuild asked for, cancelled, done and
// failing, and the month-end closing: the month it proposes, the edit
// right, its refusals in their order, one closing per cost method with the
// two options reaching the closing, and a failure.
#include "pictures.h"
#include "core/loginstate.h"
#include "core/rights.h"
#include "db/database.h"
#include "fixtures.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "stock/frmcomputestocks.h"
#include "stock/frmcreateitemmove.h"
#include "stock/frmstartprocess.h"
#include "stockfixture.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(kelvo::ui::MsgIcon)

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::stock;

namespace {

const QDate kToday(2026, 6, 10);
const QString kClosed = QStringLiteral("[2026]年[03]月的帐务成功结算！");

// What a closing case sets up before 确定.
enum ClosingFault { MonthOpen, YearMissing, NoStockRows, FailingProfitRow };

}  // namespace

}}  // namespace KELVO_TEST_SCOPE
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::ClosingFault)
namespace { namespace KELVO_TEST_SCOPE {

class TstLedgerDialogs : public QObject, protected test::StockFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void computeStocks_data();
    void computeStocks();
    void computeFailure();
    void rebuild();
    void proposal_data();
    void proposal();
    void runRight_data();
    void runRight();
    void closing_data();
    void closing();
    void closingRefused_data();
    void closingRefused();
    void pictures();

private:
    db::Database &db() { return t->db(); }
    // T01 logged in with these rights on the form, cost type 1.
    LoginState &logIn(const QString &formName, const FormRights &rights = FormRights::all(),
                      const test::Decimals &decimals = {})
    {
        LoginState &l = test::logInFor(*user, formName, rights, kToday, dir.path(), decimals);
        l.CostType = 1;
        return l;
    }
    // Stock rows W1/A1, W1/A2 and W2/A1 at 99, and ledger rows: W1/A1 10 in,
    // 4 out (6); W2/A1 2.6 in; W2/A2 7 in (no stock row).
    void stockAndLedger();
    QStringList stock() { return rows("Select WarehouseNo, ItemNo, StocksQuantity From StocksTable Order by WarehouseNo, ItemNo"); }
    void lockMarch() { test::seedExec(db(), "Update LockTable Set Month_3 = 0 Where LockYear = '2026'"); }
    std::unique_ptr<TfrmStartProcess> openClosing()
    {
        auto d = std::make_unique<TfrmStartProcess>();
        d->show();
        return d;
    }
    // 2026 三月 chosen and 确定 pressed.
    void closeMarch(TfrmStartProcess &d)
    {
        d.cob_Year->setCurrentIndex(d.cob_Year->findText("2026"));
        d.cob_Month->setCurrentIndex(2);
        d.BitBtn1->click();
    }
};

void TstLedgerDialogs::init() { setUpStock(""); }

void TstLedgerDialogs::cleanup() { tearDownStock(); }

void TstLedgerDialogs::stockAndLedger()
{
    auto row = [this](const char *wh, const char *item, const char *type, double in, double out) {
        test::seedExec(db(), "Insert Into ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
                  "ItemMoveInQuantity, ItemMoveOutQuantity, ItemMoveWorkDate) Values ('2026-03-01', 'X', 1, :w, :i, "
                  ":t, '', :in, :out, '2026-03-01 00:00:00')",
                  {{"w", wh}, {"i", item}, {"t", type}, {"in", in}, {"out", out}});
    };
    row("W1", "A1", "入库", 10, 0);
    row("W1", "A1", "出库", 0, 4);
    row("W2", "A1", "入库", 2.6, 0);
    row("W2", "A2", "入库", 7, 0);
    test::seedExec(db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1','A1',99), ('W1','A2',99), "
              "('W2','A1',99)");
}

// The warehouse is typed and resolved as on leaving the box; the item is
// taken as typed.
void TstLedgerDialogs::computeStocks_data()
{
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");  // the warehouse box after leaving it
    QTest::addColumn<QStringList>("stock");
    QTest::newRow("nothing: every row") << "" << "" << 2 << "" << QStringList{"W1|A1|6", "W1|A2|0", "W2|A1|2.6"};
    QTest::newRow("unknown warehouse: cleared, every row")
        << "W9" << "" << 2 << "" << QStringList{"W1|A1|6", "W1|A2|0", "W2|A1|2.6"};
    QTest::newRow("one warehouse") << "W2" << "" << 2 << "门市仓" << QStringList{"W1|A1|99", "W1|A2|99", "W2|A1|2.6"};
    QTest::newRow("one item") << "" << "A1" << 2 << "" << QStringList{"W1|A1|6", "W1|A2|99", "W2|A1|2.6"};
    QTest::newRow("both") << "W1" << "A2" << 2 << "总仓" << QStringList{"W1|A1|99", "W1|A2|0", "W2|A1|99"};
    QTest::newRow("company's quantity decimals") << "" << "" << 0 << "" << QStringList{"W1|A1|6", "W1|A2|0", "W2|A1|3"};
}

void TstLedgerDialogs::computeStocks()
{
    QFETCH(QString, warehouse);
    QFETCH(QString, item);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QFETCH(QStringList, stock);
    test::Decimals dec;
    dec.quantity = decimals;
    logIn("FrmComputeStocks", FormRights::all(), dec);
    stockAndLedger();
    TfrmComputeStocks d;
    d.show();
    d.edt_Warehouse->enter();
    d.edt_Warehouse->setText(warehouse);
    d.edt_Warehouse->leave();
    QCOMPARE(d.edt_Warehouse->text(), shown);
    QCOMPARE(d.edt_Warehouse->Hint(), shown.isEmpty() ? QString() : warehouse);
    d.edt_ItemNo->setText(item);
    d.BitBtn1->click();
    QCOMPARE(this->stock(), stock);
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QStringLiteral("核算成功！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    // It stays open; showing it again clears both filters.
    QVERIFY(d.isVisible());
    d.hide();
    d.show();
    QVERIFY(d.edt_Warehouse->text().isEmpty() && d.edt_Warehouse->Hint().isEmpty() && d.edt_ItemNo->text().isEmpty());
}

// A failing row update leaves every stock row as it was.
void TstLedgerDialogs::computeFailure()
{
    logIn("FrmComputeStocks");
    stockAndLedger();
    TfrmComputeStocks d;
    d.show();
    test::FailingTrigger fail(db(), "StocksTable", "UPDATE", 2);
    d.BitBtn1->click();
    QCOMPARE(stock(), (QStringList{"W1|A1|99", "W1|A2|99", "W2|A1|99"}));
    QCOMPARE(msgs->last(), QStringLiteral("核算失败！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    QVERIFY(msgs->lastDetails().contains(fail.message()));
}

// The ledger of an audited stock-in with a stray row added: Cancel keeps
// it; OK writes what the audit wrote; a failing insert keeps it again.
void TstLedgerDialogs::rebuild()
{
    logIn("frmCreateItemMove");
    receiveAudited(QDate(2026, 3, 5), {StockDocLine{1, "A1", "个", 10, 10, ""}}, kToday, 1);
    const QStringList audited = test::tableRows(db(), "ItemMoveTable");
    QCOMPARE(audited.size(), 1);
    test::seedExec(db(), "Insert Into ItemMoveTable (ItemMoveDate, RelationNo, Itm, WarehouseNo, ItemNo, MoveType, MoveCase, "
              "ItemMoveInQuantity, ItemMoveWorkDate) Values ('2026-03-06', 'QR0001', 1, 'W1', 'A2', '入库', '其它入库', "
              "5, '2026-03-06 00:00:00')");
    const QStringList stray = test::tableRows(db(), "ItemMoveTable");
    const QStringList stockBefore = stock();
    TfrmCreateItemMove d;
    d.show();

    msgs->answer(false);
    d.BitBtn1->click();
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QStringLiteral("确定要执行本作业吗？"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Question);
    QCOMPARE(test::tableRows(db(), "ItemMoveTable"), stray);

    msgs->clear();
    {
        test::FailingTrigger fail(db(), "ItemMoveTable", "INSERT");
        d.BitBtn1->click();
        QCOMPARE(msgs->last(), QStringLiteral("资料创建过程中发生错误，请稍候再试！"));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Error);
        QCOMPARE(test::tableRows(db(), "ItemMoveTable"), stray);
    }

    msgs->clear();
    d.BitBtn1->click();
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->last(), QStringLiteral("资料成功创建！"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    QCOMPARE(test::tableRows(db(), "ItemMoveTable"), audited);
    QCOMPARE(stock(), stockBefore);
    QVERIFY(d.isVisible());
}

// The month after the last one closed; the business month before the
// first closing.
void TstLedgerDialogs::proposal_data()
{
    QTest::addColumn<QString>("lastYear");  // empty: no row
    QTest::addColumn<QString>("lastMonth");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::newRow("never closed") << "" << "" << "2026" << "六月";
    QTest::newRow("December") << "2010" << "12" << "2011" << "一月";
    QTest::newRow("May") << "2010" << "05" << "2010" << "六月";
}

void TstLedgerDialogs::proposal()
{
    QFETCH(QString, lastYear);
    QFETCH(QString, lastMonth);
    QFETCH(QString, year);
    QFETCH(QString, month);
    logIn("frmStartProcess");
    if (!lastYear.isEmpty())
        test::seedExec(db(), "Insert Into CurrentAccountDateTable (CurrentYear, CurrentMonth) Values (:y, :m)",
                  {{"y", lastYear}, {"m", lastMonth}});
    TfrmStartProcess d;
    QCOMPARE(d.cob_Year->currentText(), year);
    QCOMPARE(d.cob_Month->currentText(), month);
    QCOMPARE(d.cob_Year->count(), 46);
    QCOMPARE(d.cob_Year->itemText(45), QStringLiteral("2050"));
    QCOMPARE(d.cob_Month->itemText(11), QStringLiteral("十二月"));
    QVERIFY(d.chk_TZ->isChecked());
}

// 确定 follows EditFlag of the user's row for the form, in any case of its
// name; other rights do not count.
void TstLedgerDialogs::runRight_data()
{
    QTest::addColumn<QString>("formName");  // empty: no row at all
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no row") << "" << false << false;
    QTest::newRow("every right but edit") << "frmStartProcess" << false << false;
    QTest::newRow("edit") << "frmStartProcess" << true << true;
    QTest::newRow("edit, menu's spelling") << "FrmStartProcess" << true << true;
}

void TstLedgerDialogs::runRight()
{
    QFETCH(QString, formName);
    QFETCH(bool, edit);
    QFETCH(bool, enabled);
    FormRights r = FormRights::all();
    r.edit = edit;
    logIn(formName.isEmpty() ? QStringLiteral("FrmOther") : formName, r);
    lockMarch();
    test::seedExec(db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1','A1',0)");
    auto d = openClosing();
    QCOMPARE(d->BitBtn1->isEnabled(), enabled);
    closeMarch(*d);
    QCOMPARE(msgs->has(kClosed), enabled);
}

// One closing of March per cost method, the question first; 未税计算
// takes the tax out of the month's receipts (monthly average). The
// stock-in of 10 worth 117 carries a tax of 17.
void TstLedgerDialogs::closing_data()
{
    QTest::addColumn<int>("costType");
    QTest::addColumn<bool>("untaxed");
    QTest::addColumn<QStringList>("monthRows");  // W, I, SQ, SP, IQ, IP, OQ, OP, EQ, EP
    QTest::addColumn<QStringList>("average");
    QTest::addColumn<QStringList>("lastClosed");
    QTest::newRow("moving") << 1 << false << QStringList{"W1|A1|0|0|10|117|0|0|10|117"} << QStringList{}
                            << QStringList{"2026|03"};
    QTest::newRow("monthly") << 2 << false << QStringList{"W1|A1|0|0|10|117|0|0|10|117"} << QStringList{"11.7"}
                             << QStringList{"2026|03"};
    QTest::newRow("monthly, untaxed") << 2 << true << QStringList{"W1|A1|0|0|10|100|0|0|10|100"}
                                      << QStringList{"10"} << QStringList{"2026|03"};
    QTest::newRow("fixed") << 3 << false << QStringList{} << QStringList{} << QStringList{};
}

void TstLedgerDialogs::closing()
{
    QFETCH(int, costType);
    QFETCH(bool, untaxed);
    QFETCH(QStringList, monthRows);
    QFETCH(QStringList, average);
    QFETCH(QStringList, lastClosed);
    logIn("frmStartProcess").CostType = costType;
    test::storeLoginOptions(db());  // the saves and audits read them there
    receiveAudited(QDate(2026, 3, 5), {StockDocLine{1, "A1", "个", 10, 11.7, ""}}, kToday, costType);
    test::seedExec(db(), "Update ItemMoveTable Set ItemMoveInTaxPrice = 17");
    lockMarch();
    auto d = openClosing();

    msgs->answer(false);
    closeMarch(*d);
    QCOMPARE(msgs->messages.size(), 1);
    QCOMPARE(msgs->last(), QStringLiteral("确定要进行结帐作业吗?"));
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Question);
    QCOMPARE(db().scalar("Select Count(*) From MonthRateTable").toInt(), 0);

    msgs->clear();
    d->chk_Tax->setChecked(untaxed);
    closeMarch(*d);
    QCOMPARE(msgs->messages.size(), 2);
    QCOMPARE(msgs->last(), kClosed);
    QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Information);
    QCOMPARE(rows("Select WarehouseNo, ItemNo, StartQuantity, StartPrice, CurrentInQuantity, CurrentInPrice, "
                  "CurrentOutQuantity, CurrentOutPrice, EndQuantity, EndPrice From MonthInOutStocksTable "
                  "Where InOutYear = '2026' And InOutMonth = '03'"),
             monthRows);
    QCOMPARE(rows("Select MonthUnitPrice From MonthAreaTable Where Year = '2026' And Month = '03'"), average);
    QCOMPARE(rows("Select CurrentYear, CurrentMonth From CurrentAccountDateTable"), lastClosed);
    QCOMPARE(rows("Select TotYear, TotMonth From MonthRateTable"), QStringList{"2026|03"});
    QVERIFY(d->isVisible());
    // 未税计算 is cleared at every show; 结帐时自动调整尾差 keeps its choice.
    d->chk_Tax->setChecked(true);
    d->chk_TZ->setChecked(false);
    d->hide();
    d->show();
    QVERIFY(!d->chk_Tax->isChecked());
    QVERIFY(!d->chk_TZ->isChecked());
}

// The lock test comes before the question; the closing's own refusal and a
// failure come after it. Nothing is written.
void TstLedgerDialogs::closingRefused_data()
{
    QTest::addColumn<ClosingFault>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<ui::MsgIcon>("icon");
    const QString question = QStringLiteral("确定要进行结帐作业吗?");
    QTest::newRow("month open") << MonthOpen << QStringList{"2026年3月的帐务没有被锁定,您无法进行结帐作业!"}
                                << ui::MsgIcon::Warning;
    QTest::newRow("year without lock row") << YearMissing << QStringList{"2026年3月的帐务没有被锁定,您无法进行结帐作业!"}
                                           << ui::MsgIcon::Warning;
    QTest::newRow("no stock rows") << NoStockRows << QStringList{question, "当前条件下没有可供结帐的资料!"}
                                   << ui::MsgIcon::Warning;
    QTest::newRow("database error") << FailingProfitRow
                                    << QStringList{question, "帐务结算过程中发生错误，请您稍候再试！"}
                                    << ui::MsgIcon::Error;
}

void TstLedgerDialogs::closingRefused()
{
    QFETCH(ClosingFault, fault);
    QFETCH(QStringList, messages);
    QFETCH(ui::MsgIcon, icon);
    logIn("frmStartProcess");
    if (fault != NoStockRows)
        test::seedExec(db(), "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('W1','A1',0)");
    if (fault == YearMissing)
        test::seedExec(db(), "Delete From LockTable Where LockYear = '2026'");
    else if (fault != MonthOpen)
        lockMarch();
    std::unique_ptr<test::FailingTrigger> fail;
    if (fault == FailingProfitRow)
        fail = std::make_unique<test::FailingTrigger>(db(), "MonthRateTable", "INSERT");
    auto d = openClosing();
    closeMarch(*d);
    QStringList seen;
    for (const ui::MessageRecord &m : msgs->messages)
        seen << m.text;
    QCOMPARE(seen, messages);
    QCOMPARE(msgs->lastIcon(), icon);
    if (fail)
        QVERIFY(msgs->lastDetails().contains(fail->message()));
    // An open month: what to do first.
    if (fault == MonthOpen || fault == YearMissing)
        QCOMPARE(msgs->lastDetails(), QStringLiteral("请先在【月份单据锁定维护】中锁定2026年3月的单据，再进行结帐作业。"));
    for (const char *table : {"MonthRateTable", "MonthInOutStocksTable", "CurrentAccountDateTable"})
        QVERIFY2(db().scalar(QStringLiteral("Select Count(*) From ") + table).toInt() == 0, table);
}

// kelvo_<form>.png in the temp folder, to look at.
void TstLedgerDialogs::pictures()
{
    logIn("frmStartProcess");
    QList<QWidget *> dialogs{new TfrmComputeStocks, new TfrmCreateItemMove, new TfrmStartProcess};
    for (QWidget *d : dialogs) {
        d->show();
        QVERIFY(d->grab().save(test::picturePath("kelvo_" + d->objectName() + ".png")));
        delete d;
    }
}

KELVO_TEST_MAIN(TstLedgerDialogs)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_ledgerdialogs.moc"
