// KELVO_DB_TEST
// The right of a write, checked by the write: the user's rows are read in
// the transaction that writes, so a user whose rights were taken away at
// another workstation (the second connection) stores nothing from a window
// he still has open, a user without a rights row stores nothing at all,
// and nobody hands out a right he does not hold.
#include "core/advancedocs.h"
#include "core/appcontext.h"
#include "core/assemblydoc.h"
#include "core/cashdocs.h"
#include "core/costadjust.h"
#include "core/docsettings.h"
#include "core/documentservice.h"
#include "core/firmsettings.h"
#include "core/masterrows.h"
#include "core/moneydocs.h"
#include "core/password.h"
#include "core/rightcheck.h"
#include "core/rights.h"
#include "core/rowversion.h"
#include "core/purchaseaudit.h"
#include "core/salesaudit.h"
#include "core/statements.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

Q_DECLARE_METATYPE(kelvo::Command)
// A direct call of a core write, as a tool makes it, for the user.
Q_DECLARE_METATYPE(std::function<void(kelvo::db::Database &, const QString &)>)

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The two cash documents with lines, by their descriptions.
const DocumentDescription &expenseKind() { return describedKind(QStringLiteral("FrmOtherPayment")); }
const DocumentDescription &incomeKind() { return describedKind(QStringLiteral("FrmOtherAccept")); }

namespace {

const QDate kDay(2026, 6, 10);

// One database with the master rows a receipt names, an administrator
// (ADM) and a second connection: the administrator's workstation.
class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    std::unique_ptr<db::Database> other = t.connectAgain();
    test::TestUser admin{db, QStringLiteral("ADM"), QStringLiteral("管理员")};

    Fixture()
    {
        test::addItems(db, {{"A", "个", "", 1}});
        test::addPartner(db, "P1", "甲公司", "客户/厂商");
        test::addWarehouse(db, "W1", "总仓");
        test::addEmployee(db, "E1", "张三");
        test::openAllMonths(db, 2026);
        admin.allowAll().grant("FrmPurview").grant("FrmStockin").grant("FrmCompany");
    }

    static GoodsHeader receiptHeader()
    {
        GoodsHeader h;
        h.date = kDay;
        h.customerNo = "P1";
        h.userNo = "E1";
        h.warehouseNo = "W1";
        h.endDate = kDay.addDays(30);
        return h;
    }
    static GoodsLine receiptLine()
    {
        GoodsLine l;
        l.itm = 1;
        l.itemNo = "A";
        l.unit = "个";
        l.quantity = 5;
        l.unitPrice = 10;
        return l;
    }
    QString saveReceipt() { return stockinService().saveNew(db, receiptHeader(), {receiptLine()}, {}); }
    int receipts() { return db.scalar("SELECT COUNT(*) FROM StockinMasterTable").toInt(); }
    QString version(const QString &no) { return currentRowVersion(db, "StockinMasterTable", "StockinNo", no); }
};

// Rights rows of the test user U1 on FrmX, as given.
void insertRights(db::Database &db, const QString &form, const QVariant &search, const QVariant &add)
{
    test::seedExec(db, "INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag, AddFlag) VALUES ('U1', :f, :s, :a)",
            {{"f", form}, {"s", search}, {"a", add}});
}

using CoreWrite = std::function<void(db::Database &, const QString &user)>;

// The number of rows of every table, to see that nothing was stored.
QStringList rowCounts(db::Database &db)
{
    QStringList counts;
    for (const QString &table : db.tableNames())
        counts << table + ":" + db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toString();
    return counts;
}

// The message a write ends in, whatever it throws.
QString outcome(const std::function<void()> &work)
{
    try {
        return test::refusal(work);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

class TestRightCheck : public QObject {
    Q_OBJECT

private slots:

    // What the check reads: the user's rights row and employee row, his
    // rights row of the form (case ignored), the search flag and the
    // command's flag (null is off).
    void readsTheRowsOfTheUser_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("form");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("search and add") << "both" << "FrmX" << Command::Add << true;
        QTest::newRow("form name in other case") << "both" << "FRMX" << Command::Add << true;
        QTest::newRow("another command's flag") << "both" << "FrmX" << Command::Delete << false;
        QTest::newRow("no row of the form") << "both" << "FrmY" << Command::Open << false;
        QTest::newRow("add without search") << "addOnly" << "FrmX" << Command::Add << false;
        QTest::newRow("search without add: opens") << "searchOnly" << "FrmX" << Command::Open << true;
        QTest::newRow("search without add: adds not") << "searchOnly" << "FrmX" << Command::Add << false;
        QTest::newRow("null add flag") << "nullAdd" << "FrmX" << Command::Add << false;
        QTest::newRow("no rights row of the user") << "noUserRow" << "FrmX" << Command::Add << false;
        QTest::newRow("no employee row") << "noEmployee" << "FrmX" << Command::Add << false;
    }
    void readsTheRowsOfTheUser()
    {
        QFETCH(QString, setup);
        QFETCH(QString, form);
        QFETCH(Command, command);
        QFETCH(bool, allowed);
        test::TestDatabase t;
        db::Database &db = t.db();
        test::TestUser user(db, "U1");
        if (setup == "both")
            insertRights(db, "FrmX", 1, 1);
        else if (setup == "addOnly")
            insertRights(db, "FrmX", 0, 1);
        else if (setup == "searchOnly")
            insertRights(db, "FrmX", 1, 0);
        else if (setup == "nullAdd")
            insertRights(db, "FrmX", 1, QVariant());
        else if (setup == "noUserRow") {
            insertRights(db, "FrmX", 1, 1);
            test::seedExec(db, "DELETE FROM SetUserTable WHERE SetUserNo = 'U1'");
        } else if (setup == "noEmployee") {
            insertRights(db, "FrmX", 1, 1);
            test::seedExec(db, "DELETE FROM UserTable WHERE UserNo = 'U1'");
        }
        bool ran = false;
        const QString refused = test::refusal([&] { writeWithRight(db, "U1", form, command, [&] { ran = true; }); });
        QCOMPARE(refused, allowed ? QString() : noRightText());
        QCOMPARE(ran, allowed);
    }

    // Writes of the core, each checking its user's right by itself: a
    // tool's direct call for a user without a rights row, or with a rights
    // row of the form without the command, is refused and stores nothing;
    // the same call for a user who holds every right is not refused for his
    // right. (That no write goes without a check is seen by every test that
    // writes: its transaction fails at the commit, see
    // aWriteWithoutACheckDoesNotCommit.)
    void coreWritesCheckTheirRight_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<CoreWrite>("write");
        auto moneyOptions = [](const QString &u) {
            MoneySaveOptions o;
            o.userNo = u;
            o.today = kDay;
            return o;
        };
        auto stockOptions = [](const QString &u) {
            StockDocOptions o;
            o.userNo = u;
            return o;
        };
        auto header = [] {
            StockDocHeader h;
            h.date = kDay;
            h.warehouseNo = "W1";
            return h;
        };
        QTest::newRow("payment save") << "FrmDue" << CoreWrite([=](db::Database &db, const QString &u) {
            posting::MoneyDocument d;
            d.date = kDay;
            d.customerNo = "P1";
            saveMoneyDocument(db, posting::Side::Payable, d, {}, {}, {}, moneyOptions(u));
        });
        QTest::newRow("receipt of money delete") << "FrmAccept" << CoreWrite([](db::Database &db, const QString &) {
            deleteMoneyDocument(db, posting::Side::Receivable, "SK0001", {});
        });
        QTest::newRow("expense save") << "FrmOtherPayment" << CoreWrite([](db::Database &db, const QString &u) {
            CashSaveOptions o;
            o.userNo = u;
            o.workDate = kDay;
            CashLine l;
            l.amount = Money::of(5);
            saveCashDocument(db, expenseKind(), CashDocument(), {l}, {}, o);
        });
        QTest::newRow("income delete") << "FrmOtherAccept" << CoreWrite([](db::Database &db, const QString &) {
            deleteCashDocument(db, incomeKind(), "QS0001", {});
        });
        QTest::newRow("account transfer save") << "FrmAccountMove" << CoreWrite([](db::Database &db, const QString &u) {
            CashSaveOptions o;
            o.userNo = u;
            o.workDate = kDay;
            AccountMove m;
            m.outAccount = "现金";
            m.inAccount = "银行";
            m.amount = Money::of(5);
            saveAccountMove(db, m, {}, o);
        });
        QTest::newRow("statement save") << "FrmAP" << CoreWrite([](db::Database &db, const QString &u) {
            StatementOptions o;
            o.userNo = u;
            o.today = kDay;
            StatementHeader h;
            h.customerNo = "P1";
            saveStatement(db, posting::Side::Payable, h, {}, {}, o);
        });
        QTest::newRow("statement audit") << "FrmAR" << CoreWrite([](db::Database &db, const QString &u) {
            StatementOptions o;
            o.userNo = u;
            o.today = kDay;
            auditStatement(db, posting::Side::Receivable, "XD0001", {}, o);
        });
        QTest::newRow("statement cancel audit") << "FrmAP" << CoreWrite([](db::Database &db, const QString &u) {
            StatementOptions o;
            o.userNo = u;
            cancelAuditStatement(db, posting::Side::Payable, "CD0001", o);
        });
        QTest::newRow("statement delete") << "FrmAR" << CoreWrite([](db::Database &db, const QString &) {
            deleteStatement(db, posting::Side::Receivable, "XD0001", {});
        });
        QTest::newRow("advance save") << "FrmJZ" << CoreWrite([=](db::Database &db, const QString &u) {
            Advance a;
            a.person = "E1";
            a.amount = Money::of(5);
            saveAdvance(db, a, {}, moneyOptions(u));
        });
        QTest::newRow("advance delete") << "FrmJZ" << CoreWrite([](db::Database &db, const QString &) {
            deleteAdvance(db, "JZ0001", {});
        });
        QTest::newRow("repayment save") << "FrmHK" << CoreWrite([=](db::Database &db, const QString &u) {
            Repayment r;
            r.person = "E1";
            saveRepayment(db, r, {}, {}, {}, moneyOptions(u));
        });
        QTest::newRow("repayment delete") << "FrmHK" << CoreWrite([](db::Database &db, const QString &) {
            deleteRepayment(db, "HK0001", {});
        });
        QTest::newRow("cost adjustment save") << "FrmCost" << CoreWrite([=](db::Database &db, const QString &u) {
            saveCostAdjustment(db, header(), {}, {}, stockOptions(u));
        });
        QTest::newRow("assembly save") << "FrmInOutStocks" << CoreWrite([=](db::Database &db, const QString &u) {
            AssemblyHeader h;
            h.date = kDay;
            saveAssembly(db, h, {}, {}, {}, stockOptions(u));
        });
        QTest::newRow("stock count save") << "FrmCheckStocks" << CoreWrite([=](db::Database &db, const QString &u) {
            QList<StockCountLine> lines;
            saveStockCount(db, header(), lines, {}, stockOptions(u));
        });
        QTest::newRow("receipt audit with write-off") << "FrmStockin" << CoreWrite([](db::Database &db, const QString &u) {
            PurchaseAuditOptions o;
            o.userNo = u;
            auditStockin(db, "JH0001", {}, PrepaymentOffer(), o);
        });
        QTest::newRow("delivery audit with write-off") << "FrmSales" << CoreWrite([](db::Database &db, const QString &u) {
            SalesAuditOptions o;
            o.userNo = u;
            auditSales(db, "XS0001", {}, true, o);
        });
        QTest::newRow("master row save") << "FrmWarehouse" << CoreWrite([](db::Database &db, const QString &) {
            masters::MasterRowWrite w;
            w.table = "WarehouseTable";
            w.keyColumn = "WarehouseNo";
            w.values = {{"WarehouseNo", "W9"}, {"WarehouseName", "分仓"}};
            masters::writeMasterRow(db, w);
        });
        QTest::newRow("master row delete") << "FrmWarehouse" << CoreWrite([](db::Database &db, const QString &) {
            masters::deleteMasterRow(db, masters::Master::Warehouse, {"W1"});
        });
        QTest::newRow("category add") << "" << CoreWrite([](db::Database &db, const QString &) {
            masters::addCategory(db, masters::Master::ItemCategory, "T9", "类别", {});
        });
        QTest::newRow("category delete") << "" << CoreWrite([](db::Database &db, const QString &) {
            masters::deleteCategory(db, masters::Master::PartnerCategory, "T9");
        });
        QTest::newRow("opening balances") << "FrmCustomerPaymentAccept" << CoreWrite([](db::Database &db, const QString &) {
            setOpeningBalances(db, "P1", Money::of(100), Money::of(20), kDay);
        });
        QTest::newRow("document settings") << "FrmStockin" << CoreWrite([](db::Database &db, const QString &u) {
            writeDocumentSettings(db, "FrmStockin", "StockinSetTable", u, {{"DefaultRowCount", 3}});
        });
    }
    void coreWritesCheckTheirRight()
    {
        QFETCH(QString, form);
        QFETCH(CoreWrite, write);
        Fixture f;
        test::addEmployee(f.db, "E9", "王五");
        test::TestUser partial(f.db, "E8", "赵六");
        FormRights searchOnly;
        searchOnly.search = true;
        if (!form.isEmpty())
            partial.grant(form, searchOnly);
        const QStringList before = rowCounts(f.db);
        for (const QString user : {"E9", "E8", ""}) {
            f.db.setWorkingUser({user, {}});
            QCOMPARE(outcome([&] { write(f.db, user); }), noRightText());
            QCOMPARE(rowCounts(f.db), before);
        }
        if (!form.isEmpty())
            f.admin.grant(form);
        f.db.setWorkingUser({"ADM", {}});
        QVERIFY(outcome([&] { write(f.db, "ADM"); }) != noRightText());
    }

    // Inside a write checked for its command, the core writes it calls take
    // that right as theirs (a statement's audit books a payment): the user
    // needs no right of the payment's form. Outside it they check, also
    // after a checked write ended in the same transaction.
    void aCheckedWriteCoversTheCoreWritesItCalls()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");
        clerk.grant("FrmX").logIn(kDay);
        bool inner = false;
        writeWithRight(f.db, "E002", "FrmX", Command::Add, [&] {
            QVERIFY(inCheckedWrite(f.db));
            writeOwnChecked(f.db, "E002", "FrmY", Command::Delete, [&] { inner = true; });
        });
        QVERIFY(inner);
        QVERIFY(!inCheckedWrite(f.db));
        bool outer = false;
        QCOMPARE(outcome([&] { writeOwnChecked(f.db, "E002", "FrmY", Command::Delete, [&] { outer = true; }); }),
                 noRightText());
        QVERIFY(!outer);
        f.db.begin();
        writeWithRight(f.db, "E002", "FrmX", Command::Add, [] {});
        QVERIFY(!inCheckedWrite(f.db));
        QCOMPARE(outcome([&] { writeOwnChecked(f.db, "E002", "FrmY", Command::Delete, [&] { outer = true; }); }),
                 noRightText());
        f.db.rollback();
        QVERIFY(!outer);
        // A write that throws inside a joined transaction leaves no mark.
        f.db.begin();
        outcome([&] { writeWithRight(f.db, "E002", "FrmX", Command::Add, [] { throw RightRefused("x"); }); });
        QVERIFY(!inCheckedWrite(f.db));
        f.db.rollback();
        // A core write called inside a checked write takes its right as checked.
        QString advance = QStringLiteral("not run");
        writeWithRight(f.db, "E002", "FrmX", Command::Add,
                       [&] { advance = outcome([&] { deleteAdvance(f.db, "JZ0001", {}); }); });
        QVERIFY(advance != noRightText());
        QVERIFY(advance != QStringLiteral("not run"));
        // Outside it, the same call checks.
        QCOMPARE(outcome([&] { deleteAdvance(f.db, "JZ0001", {}); }), noRightText());
    }

    // A check read once in a transaction holds until the level that read it
    // is rolled back.
    void aCheckGoesWithTheLevelThatReadIt()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");
        clerk.grant("FrmX");
        f.db.begin();
        f.db.begin();
        requireRight(f.db, "E002", "FrmX", Command::Add);
        f.db.rollback();
        test::seedExec(f.db, "DELETE FROM SetUserDetailTable WHERE UserNo = 'E002'");
        QCOMPARE(outcome([&] { requireRight(f.db, "E002", "FrmX", Command::Add); }), noRightText());
        f.db.rollback();
    }

    void outsideATransactionIsAFault()
    {
        test::TestDatabase t;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, requireRight(t.db(), "U1", "FrmX", Command::Open));
    }

    // 李会计 has 采购入库单 open; the administrator takes his rights away
    // at the other workstation: his save, change, audit and delete are
    // refused with nothing written.
    void revokedUserWritesNothingFromAnOpenWindow()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");
        clerk.grant("FrmStockin").logIn(kDay);
        const QString no = f.saveReceipt();
        QCOMPARE(f.receipts(), 1);

        deleteUserRights(*f.other, "ADM", "E002");
        const QStringList before = test::tablesRows(f.db, {"StockinMasterTable", "StockinDetailTable", "StocksTable"});
        QCOMPARE(test::refusal([&] { f.saveReceipt(); }), noRightText());
        GoodsHeader changed = Fixture::receiptHeader();
        changed.number = no;
        changed.note = "改";
        QCOMPARE(test::refusal([&] { stockinService().saveChanged(f.db, changed, {Fixture::receiptLine()}, f.version(no)); }),
                 noRightText());
        QCOMPARE(test::refusal([&] { stockinService().audit(f.db, no, f.version(no)); }), noRightText());
        QCOMPARE(test::refusal([&] { stockinService().remove(f.db, no, f.version(no)); }), noRightText());
        QCOMPARE(test::tablesRows(f.db, {"StockinMasterTable", "StockinDetailTable", "StocksTable"}), before);
        // A rights row without the command is no better.
        clerk.grant("FrmStockin", [] {
            FormRights r;
            r.search = true;
            return r;
        }());
        QCOMPARE(test::refusal([&] { f.saveReceipt(); }), noRightText());
        QCOMPARE(f.receipts(), 1);
    }

    // A core save for a user who never had a rights row stores nothing, nor
    // does one for nobody.
    void saveWithoutRightsRowStoresNothing()
    {
        Fixture f;
        test::addEmployee(f.db, "E9", "王五");
        f.db.setWorkingUser({"E9", {}});
        QCOMPARE(test::refusal([&] { f.saveReceipt(); }), noRightText());
        f.db.setWorkingUser({});
        QCOMPARE(test::refusal([&] { f.saveReceipt(); }), noRightText());
        QCOMPARE(f.receipts(), 0);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StocksTable").toInt(), 0);
    }

    // B has the rights editor open; A takes B's rights away; B's 复制新增
    // of the administrator's rights onto himself is refused.
    void revokedUserGrantsNothing()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");
        clerk.grant("FrmPurview").logIn(kDay);
        deleteUserRights(*f.other, "ADM", "E002");
        const QStringList before = test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"});
        QCOMPARE(test::refusal([&] {
                     writeRights(f.db, {f.db.actingUser(), Command::Add, "E002"}, lastAdministratorText(), [&] {
                         test::seedExec(f.db, "INSERT INTO SetUserTable (SetUserNo) VALUES ('E002')");
                         test::seedExec(f.db, "INSERT INTO SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, "
                                   "SearchFlag, SetFlag, GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, "
                                   "UnCheckFlag) SELECT 'E002', FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, "
                                   "SetFlag, GridSetFlag, ExportFlag, PrintFlag, SelectFlag, CheckFlag, UnCheckFlag "
                                   "FROM SetUserDetailTable WHERE UserNo = 'ADM'");
                     });
                 }),
                 noRightText());
        QCOMPARE(test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"}), before);
        // Nor does he take anybody's rights away.
        QCOMPARE(test::refusal([&] { deleteUserRights(f.db, "E002", "ADM"); }), noRightText());
        QCOMPARE(test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"}), before);
    }

    // A keeper of the rights editor who holds only some rights gives only
    // those: a new user, a user changed, himself; and he changes nothing of
    // a user who holds a right he lacks (password, flags, rights, or their
    // deletion), the administrator included, while one who holds less is
    // his to change.
    void grantsOnlyRightsHeHolds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("refusal");  // "", "grant" or "superior"
        QTest::newRow("new user, a right he holds") << "NEW" << "FrmItem" << "SearchFlag" << "";
        QTest::newRow("new user, form name in other case") << "NEW" << "FRMITEM" << "SearchFlag" << "";
        QTest::newRow("new user, a flag he lacks") << "NEW" << "FrmItem" << "AddFlag" << "grant";
        QTest::newRow("new user, a form he lacks") << "NEW" << "FrmStockin" << "SearchFlag" << "grant";
        QTest::newRow("new user, a user flag he lacks") << "NEW" << "" << "AddItemType" << "grant";
        QTest::newRow("new user, a user flag he holds") << "NEW" << "" << "ShowInPrice" << "";
        QTest::newRow("a user who holds more, a right both hold") << "RICH" << "FrmItem" << "SearchFlag" << "superior";
        QTest::newRow("a user who holds more, his own right") << "RICH" << "FrmStockin" << "SearchFlag" << "superior";
        QTest::newRow("a user who holds more, one more") << "RICH" << "FrmStockin" << "AddFlag" << "superior";
        QTest::newRow("a user who holds more, his password") << "RICH" << "" << "password" << "superior";
        QTest::newRow("a user who holds more, a flag cleared") << "RICH" << "" << "-DesignReport" << "superior";
        QTest::newRow("a user who holds more, deleted") << "RICH" << "" << "delete" << "superior";
        QTest::newRow("the administrator, his password") << "ADM" << "" << "password" << "superior";
        QTest::newRow("the administrator, a flag cleared") << "ADM" << "" << "-AddUserType" << "superior";
        QTest::newRow("the administrator, a form cleared") << "ADM" << "FrmStockin" << "-" << "superior";
        QTest::newRow("the administrator, deleted") << "ADM" << "" << "delete" << "superior";
        QTest::newRow("a user who holds less, his password") << "POOR" << "" << "password" << "";
        QTest::newRow("a user who holds less, a right he holds") << "POOR" << "FrmPurview" << "SearchFlag" << "";
        QTest::newRow("a user who holds less, a flag he holds") << "POOR" << "" << "ShowInPrice" << "";
        QTest::newRow("a user who holds less, one he lacks") << "POOR" << "FrmItem" << "AddFlag" << "grant";
        QTest::newRow("a user who holds less, deleted") << "POOR" << "" << "delete" << "";
        QTest::newRow("himself, one more") << "KEEP" << "FrmItem" << "AddFlag" << "grant";
        QTest::newRow("himself, his password") << "KEEP" << "" << "password" << "";
    }
    void grantsOnlyRightsHeHolds()
    {
        QFETCH(QString, target);
        QFETCH(QString, form);
        QFETCH(QString, flag);
        QFETCH(QString, refusal);
        Fixture f;
        test::TestUser keeper(f.db, "KEEP", "人事");
        FormRights search;
        search.search = true;
        keeper.grant("FrmPurview").grant("FrmItem", search).allow({"ShowInPrice"});
        test::TestUser rich(f.db, "RICH", "老员工");
        rich.grant("FrmItem", search).grant("FrmStockin", search).allow({"DesignReport"});
        test::TestUser poor(f.db, "POOR", "新手");
        poor.grant("FrmItem", search);
        f.db.setWorkingUser({"KEEP", kDay});
        const bool isNew = target == "NEW";
        const QStringList before = test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"});
        const QString refused = test::refusal([&] {
            if (flag == "delete")
                return deleteUserRights(f.db, "KEEP", target);
            writeRights(f.db, {"KEEP", isNew ? Command::Add : Command::Edit, target}, lastAdministratorText(), [&] {
                if (isNew) {
                    test::addEmployee(f.db, "NEW", "新员工");
                    test::seedExec(f.db, "INSERT INTO SetUserTable (SetUserNo) VALUES ('NEW')");
                }
                if (flag == "password") {
                    test::seedExec(f.db, "UPDATE SetUserTable SET SetUserPassword = :p WHERE SetUserNo = :u",
                              {{"p", hashPassword("mine")}, {"u", target}});
                } else if (form.isEmpty()) {
                    const bool on = !flag.startsWith('-');
                    test::seedExec(f.db, QString("UPDATE SetUserTable SET %1 = %2 WHERE SetUserNo = :u")
                                  .arg(on ? flag : flag.mid(1))
                                  .arg(on ? 1 : 0),
                              {{"u", target}});
                } else {
                    test::seedExec(f.db, "DELETE FROM SetUserDetailTable WHERE UserNo = :u AND FormName = :f",
                              {{"u", target}, {"f", form}});
                    if (flag == "-")
                        return;
                    const bool search = flag == "SearchFlag";
                    test::seedExec(f.db, QString("INSERT INTO SetUserDetailTable (UserNo, FormName, SearchFlag%1) "
                                      "VALUES (:u, :f, 1%2)")
                                  .arg(search ? QString() : ", " + flag, search ? QString() : ", 1"),
                              {{"u", target}, {"f", form}});
                }
            });
        });
        QCOMPARE(refused, refusal == "grant"      ? grantRefusalText()
                          : refusal == "superior" ? superiorUserText(target)
                                                  : QString());
        if (!refusal.isEmpty())
            QCOMPARE(test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"}), before);
        else
            QVERIFY(test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"}) != before);
    }

    // What the rights editor saves goes the same way: changeUserRights of
    // the administrator's password by a keeper who holds less is refused,
    // and he cannot then log in as the administrator.
    void noWayIntoTheAdministratorsRights()
    {
        Fixture f;
        test::TestUser keeper(f.db, "U5", "人事");
        FormRights openEdit;
        openEdit.search = openEdit.edit = true;
        keeper.grant("FrmPurview", openEdit).logIn(kDay);
        const QString stored = f.db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'ADM'").toString();
        UserRights r;
        r.userNo = "ADM";
        r.password = QStringLiteral("taken");
        const QStringList before = test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"});
        QCOMPARE(test::refusal([&] { changeUserRights(f.db, f.db.actingUser(), r); }), superiorUserText("ADM"));
        QCOMPARE(test::tablesRows(f.db, {"SetUserTable", "SetUserDetailTable"}), before);
        QCOMPARE(f.db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'ADM'").toString(), stored);
        // His own password he sets (the password dialog's way is the usual one).
        r.userNo = "U5";
        r.forms = {{"FrmPurview", openEdit}};
        QCOMPARE(test::refusal([&] { changeUserRights(f.db, f.db.actingUser(), r); }), QString());
        QVERIFY(verifyPassword(
            f.db.scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'U5'").toString(), "taken"));
    }

    // A write acts for the user of its connection: a user number the
    // caller gives (the options of an audit, a check of its own) gets no
    // further than the connection's user.
    void aGivenUserDoesNotWidenTheConnectionsUser()
    {
        Fixture f;
        test::TestUser clerk(f.db, "U5", "李会计");
        FormRights saveOnly;
        saveOnly.search = saveOnly.add = true;
        clerk.grant("FrmStockin", saveOnly).logIn(kDay);
        const QString no = f.saveReceipt();
        PurchaseAuditOptions o;
        o.userNo = "ADM";
        o.today = o.businessDate = kDay;
        auto audit = [&] { return test::refusal([&] { auditStockin(f.db, no, f.version(no), std::nullopt, o); }); };
        const QStringList tables{"StockinMasterTable", "StocksTable", "ItemMoveTable", "CustomerPaymentTable"};
        const QStringList before = test::tablesRows(f.db, tables);
        QCOMPARE(audit(), noRightText());
        QCOMPARE(test::tablesRows(f.db, tables), before);
        QCOMPARE(test::refusal([&] { writeWithRight(f.db, "ADM", "FrmStockin", Command::Audit, [] {}); }), noRightText());
        // His own number is checked for his own right.
        o.userNo = "U5";
        QCOMPARE(audit(), noRightText());
        clerk.grant("FrmStockin");
        QCOMPARE(audit(), QString());
        QVERIFY(test::tablesRows(f.db, tables) != before);
    }

    // A transaction that writes commits only when a right of the user it
    // acts for was checked in it, or its writes are among those that need
    // none; the commit of any other is a fault and stores nothing. Every
    // test runs with this on.
    void aWriteWithoutACheckDoesNotCommit()
    {
        QVERIFY(db::Database::writeChecksRequired());
        test::TestDatabase t;
        db::Database &db = t.db();
        test::TestUser user(db, "U1");
        user.grant("FrmX").logIn(kDay);
        auto warehouses = [&] { return db.scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(); };
        int next = 0;
        auto write = [&] {
            test::seedExec(db, "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES (:n, '仓')",
                    {{"n", QString::number(++next)}});
        };
        {
            db::Transaction tx(db);
            write();
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        QCOMPARE(warehouses(), 0);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, posting::runDocumentTransaction(db, write));
        QCOMPARE(warehouses(), 0);
        // A check in a savepoint that was rolled back counts for nothing.
        {
            db::Transaction tx(db);
            db.begin();
            requireRight(db, "U1", "FrmX", Command::Add);
            db.rollback();
            write();
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        QCOMPARE(warehouses(), 0);
        // Checked, before or after the write.
        writeWithRight(db, "U1", "FrmX", Command::Add, write);
        QCOMPARE(warehouses(), 1);
        {
            db::Transaction tx(db);
            write();
            requireRight(db, "U1", "FrmX", Command::Add);
            tx.commit();
        }
        QCOMPARE(warehouses(), 2);
        // Only a command's right (or a write of the user's own rows) opens
        // the writes: that the user may log in opens none.
        {
            db::Transaction tx(db);
            requireUser(db, "U1");
            write();
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        QCOMPARE(warehouses(), 2);
        // His own rows: only for the user the connection works for.
        {
            db::Transaction tx(db);
            QCOMPARE(test::refusal([&] { requireOwnUser(db, "Admin"); }), noRightText());
            QCOMPARE(test::refusal([&] { requireOwnUser(db, "u1"); }), noRightText());
            write();
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        QCOMPARE(warehouses(), 2);
        // Writes that need no right of the user.
        {
            const db::Database::UncheckedWrites login(db, db::Database::NoRightNeeded::Login);
            db::Transaction tx(db);
            write();
            tx.commit();
        }
        QCOMPARE(warehouses(), 3);
        // A transaction that only reads, or locks, needs none.
        {
            db::Transaction tx(db);
            db.scalar("SELECT WarehouseNo FROM WarehouseTable" + db.forUpdate());
            tx.commit();
        }
        // After a refused commit the connection works on as before.
        {
            db::Transaction tx(db);
            write();
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
        }
        writeWithRight(db, "U1", "FrmX", Command::Add, write);
        QCOMPARE(warehouses(), 4);
    }

    // The options dialog open at a workstation whose user lost his rights:
    // the change is refused, the options stay.
    void revokedUserChangesNoOption()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");
        clerk.grant("FrmCompany").logIn(kDay);
        firm::writeCompanyOptions(f.db, f.db.actingUser(), {{"CostType", 2}});
        QCOMPARE(f.db.scalar("SELECT CostType FROM CompanyTable").toInt(), 2);
        deleteUserRights(*f.other, "ADM", "E002");
        QCOMPARE(test::refusal([&] { firm::writeCompanyOptions(f.db, f.db.actingUser(), {{"CostType", 1}}); }),
                 noRightText());
        QCOMPARE(f.db.scalar("SELECT CostType FROM CompanyTable").toInt(), 2);
        // The other firm rules likewise.
        QCOMPARE(test::refusal([&] { firm::writePeriodLock(f.db, f.db.actingUser(), 2026, {}); }), noRightText());
        QCOMPARE(test::refusal([&] { firm::writeFieldCaptions(f.db, f.db.actingUser(), {{"ItemDefine1", "产地"}}); }),
                 noRightText());
        QCOMPARE(test::refusal([&] { firm::addFirstField(f.db, f.db.actingUser(), "ItemUnitTable", "桶"); }),
                 noRightText());
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM ItemUnitTable WHERE ItemUnit = '桶'").toInt(), 0);
        // An option that is none is refused by the rule.
        test::TestUser boss(f.db, "B1", "老板");
        boss.grant("FrmCompany");
        QVERIFY(!test::refusal([&] { firm::writeCompanyOptions(f.db, "B1", {{"SetUserPassword", "x"}}); }).isEmpty());
    }

    // The category commands of the lists are flags of the user's rights row,
    // read again by the write (not the copy the login state took).
    void categoryRightsAreReadByTheWrite_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("flag");
        QTest::newRow("new item category") << int(masters::Master::ItemCategory) << Command::Add << "AddItemType";
        QTest::newRow("changed partner category")
            << int(masters::Master::PartnerCategory) << Command::Edit << "EditCustomerType";
        QTest::newRow("deleted department") << int(masters::Master::EmployeeCategory) << Command::Delete
                                            << "DeleteUserType";
    }
    void categoryRightsAreReadByTheWrite()
    {
        QFETCH(int, category);
        QFETCH(Command, command);
        QFETCH(QString, flag);
        test::TestDatabase t;
        test::TestUser user(t.db(), "U1");
        // Every other flag on: only this one counts.
        user.allowAll();
        test::seedExec(t.db(), QString("UPDATE SetUserTable SET %1 = 0").arg(flag));
        user.logIn(kDay);
        auto check = [&] {
            return test::refusal([&] {
                writeChecked(
                    t.db(), [&] { requireCategoryRight(t.db(), t.db().actingUser(), masters::Master(category), command); },
                    [] {});
            });
        };
        QCOMPARE(check(), noRightText());
        test::seedExec(t.db(), QString("UPDATE SetUserTable SET %1 = 1").arg(flag));
        QCOMPARE(check(), QString());
        // Taken away after the login: the login state's copy does not count.
        test::seedExec(t.db(), QString("UPDATE SetUserTable SET %1 = 0").arg(flag));
        QCOMPARE(check(), noRightText());
    }

    // A password changes only while the stored one is the one typed as the
    // old, and only for a user who still has his rights row.
    void passwordChangeReadsTheStoredPassword()
    {
        test::TestDatabase t;
        std::unique_ptr<db::Database> other = t.connectAgain();
        test::TestUser user(t.db(), "U1");
        user.setPassword("old1").logIn(kDay);
        other->setWorkingUser({"U1", kDay});
        // His own password only: not another's, not from a connection that
        // works for nobody.
        test::TestUser second(t.db(), "U2");
        second.setPassword("old2");
        QCOMPARE(test::refusal([&] { firm::changePassword(t.db(), "U2", "old2", "new2"); }), noRightText());
        t.db().setWorkingUser({});
        QCOMPARE(test::refusal([&] { firm::changePassword(t.db(), "U1", "old1", "new1"); }), noRightText());
        t.db().setWorkingUser({"U1", kDay});
        QVERIFY(firm::changePassword(t.db(), "U1", "old1", "new1"));
        // The other workstation's dialog still believes in old1.
        QVERIFY(!firm::changePassword(*other, "U1", "old1", "new2"));
        const QString stored = t.db().scalar("SELECT SetUserPassword FROM SetUserTable WHERE SetUserNo = 'U1'").toString();
        QVERIFY(verifyPassword(stored, "new1"));
        QVERIFY(!stored.contains("new1"));
        test::seedExec(t.db(), "DELETE FROM SetUserTable WHERE SetUserNo = 'U1'");
        QCOMPARE(test::refusal([&] { firm::changePassword(t.db(), "U1", "new1", "new3"); }), noRightText());
    }

    // A change of rights and a write that checks a right do not overlap:
    // the revocation waits while a save that has checked is still open, and
    // a save that starts after it sees it.
    void revocationWaitsForAWriteUnderWay()
    {
        if (!test::TestDatabase::postgresRequested())
            QSKIP("the rights row is held on PostgreSQL; SQLite writes one at a time");
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");
        clerk.grant("FrmStockin").logIn(kDay);
        f.db.begin();
        const QString no = f.saveReceipt();  // joins the open transaction: checked, not stored yet
        std::atomic<bool> revoked = false;
        QString failure;
        QThread *admin = QThread::create([&] {
            try {
                std::unique_ptr<db::Database> d = f.t.connectAgain();
                d->setWorkingUser({"ADM", kDay});
                deleteUserRights(*d, "ADM", "E002");
                revoked = true;
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        admin->start();
        QVERIFY(test::waitUntilWaitingForLock(f.db));
        QVERIFY(!revoked);
        f.db.commit();
        QVERIFY(admin->wait(test::kWorkWaitMs));
        delete admin;
        QCOMPARE(failure, QString());
        QVERIFY(revoked);
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinMasterTable WHERE StockinNo = :n", {{"n", no}}).toInt(), 1);
        QCOMPARE(test::refusal([&] { f.saveReceipt(); }), noRightText());
        QCOMPARE(f.receipts(), 1);
    }

    // Two workstations, two users: each connection's writes are checked
    // for, and signed by, the user working on it.
    void eachConnectionActsForItsOwnUser()
    {
        Fixture f;
        test::TestUser clerk(f.db, "E002", "李会计");  // no right of the form
        f.db.setWorkingUser({"E002", kDay});
        f.other->setWorkingUser({"ADM", kDay});
        QCOMPARE(test::refusal([&] { f.saveReceipt(); }), noRightText());
        QCOMPARE(f.receipts(), 0);
        const QString no = stockinService().saveNew(*f.other, Fixture::receiptHeader(), {Fixture::receiptLine()}, {});
        QCOMPARE(f.receipts(), 1);
        QCOMPARE(f.db.scalar("SELECT StockinWorkUser FROM StockinMasterTable WHERE StockinNo = :n", {{"n", no}})
                     .toString(),
                 QString("ADM"));
        // Nobody works on a connection until he is set.
        test::TestDatabase fresh;
        QVERIFY(fresh->actingUser().isEmpty());
    }

    // A connection made from another (another of the same settings, the
    // read and side connections lent beside the program's shared one)
    // carries the user working on it and his business date.
    void connectionsMadeFromOneCarryItsUser()
    {
        test::TestDatabase t;
        t->setWorkingUser({"U7", kDay});
        std::unique_ptr<db::Database> another = t->openAnother();
        QVERIFY(another);
        QCOMPARE(another->actingUser(), QString("U7"));
        QCOMPARE(another->workingUser().businessDate, kDay);
        std::unique_ptr<db::Database> opened = t->anotherOpener()();
        QCOMPARE(opened->actingUser(), QString("U7"));
        QCOMPARE(opened->workingUser().businessDate, kDay);

        t.installAsAppDb();
        QCOMPARE(appDb().actingUser(), QString("U7"));
        // The user logs in anew on the shared connection: what is lent from
        // now on works for him.
        appDb().setWorkingUser({"U8", kDay.addDays(1)});
        {
            std::unique_ptr<ReadLease> lease = borrowReadConnection({});
            QVERIFY(lease);
            QCOMPARE(lease->db().actingUser(), QString("U8"));
            QCOMPARE(lease->db().workingUser().businessDate, kDay.addDays(1));
            std::unique_ptr<SideConnection> side = borrowSideConnection();
            QVERIFY(side);
            QCOMPARE(side->open()->actingUser(), QString("U8"));
        }
        appDb().setWorkingUser({"U9", kDay});
        {
            // The idle connection kept from the last reader, too.
            std::unique_ptr<ReadLease> lease = borrowReadConnection({});
            QVERIFY(lease);
            QCOMPARE(lease->db().actingUser(), QString("U9"));
        }
        returnReadConnections();
    }
};

KELVO_TEST_GUILESS_MAIN(TestRightCheck)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_rightcheck.moc"
