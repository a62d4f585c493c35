// KELVO_DB_TEST
// Master rows, rights and write-offs against a second workstation: a delete
// asked about at one workstation while another saves a document that names
// the row ends refused with nothing lost; a core save that names a row that
// does not exist stores nothing; the rights always keep an administrator; a
// write-off of a deleted advance is refused.
#include "core/documentdesc.h"
#include "core/cashdocs.h"
#include "core/documentdesc.h"
#include "core/masterrows.h"
#include "core/moneydocs.h"
#include "core/orderdoc.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/rights.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(kelvo::masters::Master)

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

// The other income, by its description.
const DocumentDescription &incomeKind() { return describedKind(QStringLiteral("FrmOtherAccept")); }

using masters::Master;


namespace {

const QDate kDay(2026, 6, 10);

class Fixture {
public:
    test::TestDatabase t;
    db::Database &db = t.db();
    std::unique_ptr<db::Database> other = t.connectAgain();  // the second workstation

    Fixture()
    {
        test::grantAllRights(db, "U1");
        other->setWorkingUser(db.workingUser());  // he works at both
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        test::addPartner(db, "P1", "甲公司", "客户/厂商");
        test::addPartner(db, "P2", "乙公司", "客户/厂商");
        test::addWarehouse(db, "W1", "总仓");
        test::addWarehouse(db, "W2", "门市仓");
        test::addEmployee(db, "E1", "张三");
        test::addEmployee(db, "E2", "李四");
        test::addAccount(db, "现金", 300);
        test::seedExec(db, "INSERT INTO MoneyMoveTable (MoneyMoveType, MoneyMoveDate, MoneyMoveCase, MoneyMoveAppNo, AccountName, "
                "MoneyMovePrice) VALUES ('增', '2026-01-01', '期初余额', '00000000000', '现金', 300)");
        test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName) VALUES ('入库', '盘盈入库'), ('入库', '赠品入库')");
        test::openAllMonths(db, 2026);
    }

    static PurchaseHeader receiptHeader(const QString &partner = "P1", const QString &person = "E1",
                                        const QString &warehouse = "W1", double paid = 0, const QString &account = {})
    {
        PurchaseHeader h;
        h.date = kDay;
        h.customerNo = partner;
        h.userNo = person;
        h.warehouseNo = warehouse;
        h.paymentPrice = Money::of(paid);
        h.paymentAccount = account;
        h.endDate = kDay.addDays(30);
        return h;
    }
    static PurchaseLine receiptLine(const QString &item, double quantity)
    {
        PurchaseLine l;
        l.itm = 1;
        l.itemNo = item;
        l.unit = "个";
        l.quantity = quantity;
        l.unitPrice = 10;
        l.rate = 13;
        return l;
    }
    static PurchaseSaveOptions saveOptions()
    {
        PurchaseSaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return o;
    }
    // Saves and audits a receipt of `quantity` of the item at `d`.
    static QString receive(db::Database &d, const QString &item, double quantity, const QString &partner = "P1",
                           const QString &person = "E1", const QString &warehouse = "W1")
    {
        const QString no = saveNewStockin(d, receiptHeader(partner, person, warehouse), {receiptLine(item, quantity)}, {},
                                          saveOptions());
        PurchaseAuditOptions a;
        a.userNo = "U1";
        a.today = kDay;
        auditStockin(d, no, currentRowVersion(d, "StockinMasterTable", "StockinNo", no), std::nullopt, a);
        return no;
    }
    static QString otherIncome(db::Database &d, const QString &account, double amount)
    {
        CashDocument doc;
        doc.date = kDay;
        doc.person = "E2";
        doc.accountName = account;
        doc.paymentType = "现金";
        CashSaveOptions o;
        o.userNo = "U1";
        o.workDate = kDay;
        return saveCashDocument(d, incomeKind(), doc, {{"租金", Money::of(amount), {}, {}, {}}}, {}, o);
    }
    static QString stockIn(db::Database &d, const QString &warehouse, const QString &item, const QString &reason = "盘盈入库")
    {
        StockDocHeader h;
        h.date = kDay;
        h.warehouseNo = warehouse;
        h.person = "E2";
        h.moveType = reason;
        StockDocLine l;
        l.itm = 1;
        l.itemNo = item;
        l.unit = "个";
        l.quantity = 3;
        l.unitPrice = 2;
        StockDocOptions o;
        o.userNo = "U1";
        o.today = kDay;
        return saveNewStockDoc(d, describedKind("FrmInStocks"), h, {l}, o);
    }
    bool exists(Master kind, const QString &key)
    {
        static const QHash<int, QPair<QString, QString>> tables{
            {int(Master::Item), {"ItemTable", "ItemNo"}},
            {int(Master::Partner), {"CustomerTable", "CustomerNo"}},
            {int(Master::Warehouse), {"WarehouseTable", "WarehouseNo"}},
            {int(Master::Employee), {"UserTable", "UserNo"}},
            {int(Master::Account), {"AccountTable", "AccountName"}},
            {int(Master::MoveType), {"MoveTypeTable", "MoveName"}},
            {int(Master::ItemCategory), {"ItemTypeTable", "ItemTypeNo"}}};
        const auto t = tables.value(int(kind));
        return db.scalar(QString("SELECT 1 FROM %1 WHERE %2 = :k").arg(t.first, t.second), {{"k", key}}).isValid();
    }
    QStringList documents()
    {
        return test::tablesRows(db, {"StockinMasterTable", "StockinDetailTable", "OtherAcceptTable", "InStocksMasterTable",
                                     "InStocksDetailTable", "SpeakforMasterTable", "SpeakforDetailTable", "ItemMoveTable",
                                     "StocksTable", "MoneyMoveTable", "AccountTable"});
    }
};

// Runs work on a connection of its own in another thread (a workstation
// whose statement waits for a lock); wait() gives its refusal.
class Workstation : public QThread {
public:
    Workstation(const test::TestDatabase &t, std::function<void(db::Database &)> work) : m_t(t), m_work(std::move(work)) {}
    QString result() const { return m_result; }
    bool failed() const { return m_failed; }

protected:
    void run() override
    {
        try {
            auto d = m_t.connectAgain();
            m_result = test::refusal([&] { m_work(*d); });
        } catch (...) {
            m_failed = true;
        }
    }

private:
    const test::TestDatabase &m_t;
    std::function<void(db::Database &)> m_work;
    QString m_result;
    bool m_failed = false;
};

// Until another connection of the database waits for a lock (true), or
// the net for a hang gives up.
bool someoneWaits(db::Database &db) { return test::waitUntilWaitingForLock(db); }

}  // namespace

class TestMasterRows : public QObject {
    Q_OBJECT

private slots:

    // A number another row holds is refused in words before the database
    // would refuse it, whatever its case; the caller's transaction goes on.
    void takenKeysAreSaid_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyColumn");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("oldKey");  // empty: a new row
        QTest::addColumn<QString>("text");
        auto row = [](const char *key, const char *value, const char *column, const char *text) {
            return QVariantMap{{key, QString(value)}, {column, QString(text)}};
        };
        QTest::newRow("item") << "ItemTable" << "ItemNo" << row("ItemNo", "a", "ItemName", "扳手") << ""
                              << "资料【a】已存在！";
        QTest::newRow("partner") << "CustomerTable" << "CustomerNo" << row("CustomerNo", "P1", "CustomerName", "丙公司") << ""
                                 << "资料【P1】已存在！";
        QTest::newRow("warehouse") << "WarehouseTable" << "WarehouseNo" << row("WarehouseNo", "w1", "WarehouseName", "新仓")
                                   << "" << "资料【w1】已存在！";
        QTest::newRow("employee") << "UserTable" << "UserNo" << row("UserNo", "E2", "UserName", "王五") << ""
                                  << "资料【E2】已存在！";
        QTest::newRow("account") << "AccountTable" << "AccountName" << row("AccountName", "现金", "AccountBank", "工行")
                                 << "" << "资料【现金】已存在！";
        QTest::newRow("warehouse renumbered") << "WarehouseTable" << "WarehouseNo"
                                              << row("WarehouseNo", "W1", "WarehouseName", "门市仓") << "W2"
                                              << "资料【W1】已存在！";
    }
    void takenKeysAreSaid()
    {
        QFETCH(QString, table);
        QFETCH(QString, keyColumn);
        QFETCH(QVariantMap, values);
        QFETCH(QString, oldKey);
        QFETCH(QString, text);
        Fixture f;
        const QStringList before = test::tableRows(f.db, table, keyColumn);
        masters::MasterRowWrite w;
        w.table = table;
        w.keyColumn = keyColumn;
        w.values = values;
        w.add = oldKey.isEmpty();
        w.oldKey = oldKey;
        QCOMPARE(masters::newMasterKey(w), values.value(keyColumn));
        db::Transaction tx(f.db);
        try {
            masters::writeMasterRow(f.db, w);
            QFAIL("written");
        } catch (const masters::MasterKeyTaken &e) {
            QCOMPARE(e.message(), text);
        }
        // Nothing failed on the server: the transaction still works.
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM WarehouseTable").toInt(), 2);
        tx.commit();
        QCOMPARE(test::tableRows(f.db, table, keyColumn), before);
        // Keeping its own key (in another case) is no new key.
        w.add = false;
        w.oldKey = values.value(keyColumn).toString().toUpper();
        if (oldKey.isEmpty())
            QVERIFY(!masters::newMasterKey(w).isValid());
    }

    // Workstation 1 finds the row unused and asks its question; meanwhile
    // workstation 2 saves (and audits) a document that names the row. The
    // delete's transaction looks again and refuses; everything stays.
    void deleteAfterCompetingWork_data()
    {
        QTest::addColumn<Master>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<std::function<void(db::Database &)>>("work");
        QTest::newRow("item, receipt audited") << Master::Item << "A" << "当前商品资料仍存在于采购入库单,您无法进行删除作业!"
                                               << std::function<void(db::Database &)>([](db::Database &d) { Fixture::receive(d, "A", 5); });
        QTest::newRow("account, other income") << Master::Account << "现金" << "当前帐户仍存在于其它收入单,您无法进行删除作业!"
                                               << std::function<void(db::Database &)>([](db::Database &d) { Fixture::otherIncome(d, "现金", 50); });
        QTest::newRow("partner, receipt") << Master::Partner << "P2" << "当前客户/供应商仍存在采购入库单,您无法进行删除作业!"
                                          << std::function<void(db::Database &)>([](db::Database &d) { Fixture::receive(d, "B", 1, "P2"); });
        QTest::newRow("warehouse, stock received") << Master::Warehouse << "W2" << "当前仓库中仍有商品资料存在,您无法进行删除作业!"
                                                   << std::function<void(db::Database &)>([](db::Database &d) { Fixture::receive(d, "B", 2, "P1", "E1", "W2"); });
        QTest::newRow("employee, receipt") << Master::Employee << "E1" << "当前员工资料仍有采购入库单存在,您无法进行删除作业!"
                                           << std::function<void(db::Database &)>([](db::Database &d) { Fixture::receive(d, "A", 1); });
        QTest::newRow("movement type, stock-in") << Master::MoveType << "赠品入库" << "当前异动方式仍存在于其它入库单,您无法进行删除作业!"
                                                 << std::function<void(db::Database &)>([](db::Database &d) { Fixture::stockIn(d, "W1", "A", "赠品入库"); });
        QTest::newRow("item category, item filed") << Master::ItemCategory << "T1" << "" << std::function<void(db::Database &)>([](db::Database &d) {
            test::seedExec(d, "UPDATE ItemTable SET ItemTypeNo = 'T1' WHERE ItemNo = 'B'");
        });
    }
    void deleteAfterCompetingWork()
    {
        QFETCH(Master, kind);
        QFETCH(QString, key);
        QFETCH(QString, refusal);
        QFETCH(std::function<void(db::Database &)>, work);
        Fixture f;
        test::seedExec(f.db, "INSERT INTO ItemTypeTable (ItemTypeNo, ItemTypeName) VALUES ('T1', '饮料')");
        const QStringList keyCols = kind == Master::MoveType ? QStringList{"入库", key} : QStringList{key};
        if (kind == Master::ItemCategory)
            QCOMPARE(masters::categoryRefusal(f.db, kind, key), masters::CategoryRefusal::None);
        else
            QCOMPARE(masters::masterUsageRefusal(f.db, kind, keyCols), QString());
        // The question is open at workstation 1; workstation 2 works.
        work(*f.other);
        const QStringList before = f.documents();
        if (kind == Master::ItemCategory) {
            QCOMPARE(masters::deleteCategory(f.db, kind, key), masters::CategoryRefusal::HasMembers);
        } else {
            QCOMPARE(masters::deleteMasterRow(f.db, kind, keyCols), refusal);
        }
        QVERIFY(f.exists(kind, key));
        QCOMPARE(f.documents(), before);
    }

    // The same deletes with nobody else at work go through, with the rows
    // that go with them (the account's opening journal row).
    void deleteWithoutCompetingWork_data()
    {
        QTest::addColumn<Master>("kind");
        QTest::addColumn<QString>("key");
        QTest::newRow("item") << Master::Item << "A";
        QTest::newRow("account") << Master::Account << "现金";
        QTest::newRow("partner") << Master::Partner << "P2";
        QTest::newRow("warehouse") << Master::Warehouse << "W2";
        QTest::newRow("employee") << Master::Employee << "E1";
        QTest::newRow("movement type") << Master::MoveType << "赠品入库";
    }
    void deleteWithoutCompetingWork()
    {
        QFETCH(Master, kind);
        QFETCH(QString, key);
        Fixture f;
        const QStringList keyCols = kind == Master::MoveType ? QStringList{"入库", key} : QStringList{key};
        QCOMPARE(masters::deleteMasterRow(f.db, kind, keyCols), QString());
        QVERIFY(!f.exists(kind, key));
        if (kind == Master::Account)
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM MoneyMoveTable").toInt(), 0);
        // Deleted meanwhile at the other workstation: said so, nothing else.
        QCOMPARE(masters::deleteMasterRow(*f.other, kind, keyCols), masters::rowGoneText());
    }

    // A core save that names a row that does not exist is refused and
    // stores nothing, whatever the screen let through.
    void saveWithUnknownRows_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<std::function<void(db::Database &)>>("save");
        using Save = std::function<void(db::Database &)>;
        QTest::newRow("receipt, item") << "商品编号【X9】不存在或已被其他用户删除，请您重新录入。" << Save([](db::Database &d) {
            saveNewStockin(d, Fixture::receiptHeader(), {Fixture::receiptLine("X9", 1)}, {}, Fixture::saveOptions());
        });
        QTest::newRow("receipt, partner") << "往来单位编号【P9】不存在或已被其他用户删除，请您重新录入。" << Save([](db::Database &d) {
            saveNewStockin(d, Fixture::receiptHeader("P9"), {Fixture::receiptLine("A", 1)}, {}, Fixture::saveOptions());
        });
        QTest::newRow("receipt, warehouse") << "仓库编号【W9】不存在或已被其他用户删除，请您重新录入。" << Save([](db::Database &d) {
            saveNewStockin(d, Fixture::receiptHeader("P1", "E1", "W9"), {Fixture::receiptLine("A", 1)}, {}, Fixture::saveOptions());
        });
        QTest::newRow("receipt, person") << "员工编号【E9】不存在或已被其他用户删除，请您重新录入。" << Save([](db::Database &d) {
            saveNewStockin(d, Fixture::receiptHeader("P1", "E9"), {Fixture::receiptLine("A", 1)}, {}, Fixture::saveOptions());
        });
        QTest::newRow("receipt, account") << "账户【银行】不存在，请选择已有的账户！" << Save([](db::Database &d) {
            saveNewStockin(d, Fixture::receiptHeader("P1", "E1", "W1", 10, "银行"), {Fixture::receiptLine("A", 1)}, {},
                           Fixture::saveOptions());
        });
        QTest::newRow("other income, account") << "账户【银行】不存在，请选择已有的账户！"
                                               << Save([](db::Database &d) { Fixture::otherIncome(d, "银行", 5); });
        QTest::newRow("stock-in, warehouse") << "仓库编号【W9】不存在或已被其他用户删除，请您重新录入。"
                                             << Save([](db::Database &d) { Fixture::stockIn(d, "W9", "A"); });
        QTest::newRow("stock-in, reason") << "异动方式【入库/报废】不存在或已被其他用户删除，请您重新录入。"
                                          << Save([](db::Database &d) { Fixture::stockIn(d, "W1", "A", "报废"); });
        QTest::newRow("order, item") << "商品编号【X9】不存在或已被其他用户删除，请您重新录入。" << Save([](db::Database &d) {
            OrderHeader h;
            h.date = kDay;
            h.customerNo = "P1";
            h.userNo = "E1";
            OrderLine l;
            l.itemNo = "X9";
            l.unit = "个";
            l.quantity = 1;
            OrderSaveOptions o;
            o.userNo = "U1";
            o.today = kDay;
            saveNewOrder(d, describedKind("FrmSpeakfor"), h, {l}, o);
        });
    }
    void saveWithUnknownRows()
    {
        QFETCH(QString, refusal);
        QFETCH(std::function<void(db::Database &)>, save);
        Fixture f;
        const QStringList before = f.documents();
        QCOMPARE(test::refusal([&] { save(f.db); }), refusal);
        QCOMPARE(f.documents(), before);
    }

    // The locks themselves, on the server where two transactions run at
    // once: a delete waits for a save that names the row and then refuses;
    // a save waits for a delete of a row it names and then refuses.
    void lockedAgainstEachOther()
    {
        if (!test::TestDatabase::postgresRequested())
            QSKIP("one writer at a time on the embedded database: the cases above cover it");
        Fixture f;
        // Save first, delete waits.
        {
            f.other->begin();
            saveNewStockin(*f.other, Fixture::receiptHeader(), {Fixture::receiptLine("A", 5)}, {}, Fixture::saveOptions());
            Workstation ws(f.t, [](db::Database &d) {
                const QString r = masters::deleteMasterRow(d, Master::Item, {"A"});
                if (!r.isEmpty())
                    throw db::DbError(r);
            });
            ws.start();
            QVERIFY(someoneWaits(f.db));
            f.other->commit();
            QVERIFY(ws.wait(test::kWorkWaitMs));
            QVERIFY(!ws.failed());
            QCOMPARE(ws.result(), QString("当前商品资料仍存在于采购入库单,您无法进行删除作业!"));
            QVERIFY(f.exists(Master::Item, "A"));
        }
        // Delete first, save waits.
        {
            f.db.begin();
            QCOMPARE(masters::deleteMasterRow(f.db, Master::Item, {"B"}), QString());
            Workstation ws(f.t, [](db::Database &d) {
                saveNewStockin(d, Fixture::receiptHeader(), {Fixture::receiptLine("B", 5)}, {}, Fixture::saveOptions());
            });
            ws.start();
            QVERIFY(someoneWaits(*f.other));
            f.db.commit();
            QVERIFY(ws.wait(test::kWorkWaitMs));
            QVERIFY(!ws.failed());
            QCOMPARE(ws.result(), QString("商品编号【B】不存在或已被其他用户删除，请您重新录入。"));
            QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM StockinDetailTable WHERE ItemNo = 'B'").toInt(), 0);
        }
    }

    // Two administrators each take away another administrator's rights:
    // the second finds itself about to remove the last one and is refused.
    void rightsKeepAnAdministrator()
    {
        Fixture f;
        test::TestUser admin1(f.db, "U1", "管理员甲"), admin2(f.db, "U2", "管理员乙"), clerk(f.db, "U3", "文员");
        admin1.grant("FrmPurview");
        admin2.grant("FrmPurview").grant("FrmItem");  // all the clerk holds
        clerk.grant("FrmItem");
        f.db.setWorkingUser({"U2", {}});
        f.other->setWorkingUser({"U2", {}});
        QCOMPARE(rightsAdministrators(f.db), 2);
        deleteUserRights(f.db, "U2", "U1");
        QCOMPARE(test::refusal([&] { deleteUserRights(*f.other, "U2", "U2"); }), lastAdministratorDeleteText());
        QCOMPARE(rightsAdministrators(f.db), 1);
        // Nor may the last administrator lose the right to open the editor.
        QCOMPARE(test::refusal([&] {
                     writeRights(*f.other, {"U2", Command::Edit, "U2"}, lastAdministratorText(), [&] {
                         test::seedExec(f.other, "UPDATE SetUserDetailTable SET SearchFlag = 0 WHERE UserNo = 'U2'");
                     });
                 }),
                 lastAdministratorText());
        QCOMPARE(rightsAdministrators(f.db), 1);
        // Other users come and go.
        deleteUserRights(*f.other, "U2", "U3");
        QCOMPARE(f.db.scalar("SELECT COUNT(*) FROM SetUserTable").toInt(), 1);
    }

    // An advance receipt deleted at one workstation while the other writes
    // it off: the write-off is refused; a settlement of an open item that
    // went is refused too.
    void writeOffOfAGoneAdvance()
    {
        Fixture f;
        using posting::Side;
        posting::runDocumentTransaction(f.db, [&] {
            const test::SeedWrites seed(f.db);  // an open item as an earlier document left it
            posting::OpenItem item;
            item.customerNo = "P1";
            item.date = kDay;
            item.summary = "货款";
            item.number = "I1";
            item.total = Money::of(300);
            posting::MoneyPosting(f.db).insertOpenItem(Side::Receivable, item);
        });
        auto doc = [](int type, double amount) {
            posting::MoneyDocument d;
            d.date = kDay;
            d.person = "E1";
            d.customerNo = "P1";
            d.type = moneyDocumentTypes(Side::Receivable)[type];
            d.accountName = "现金";
            d.paymentType = "现金";
            d.amount = Money::of(amount);
            return d;
        };
        MoneySaveOptions o;
        o.userNo = "U1";
        o.today = kDay;
        const QString advance = saveMoneyDocument(f.db, Side::Receivable, doc(1, 80), {}, {}, {}, o);
        posting::MoneyDocumentLine line;
        line.appNo = "I1";
        line.appDate = kDay;
        line.openBefore = line.total = line.payable = Money::of(300);
        line.amount = Money::of(80);
        const QString seen = currentRowVersion(f.db, "AcceptMasterTable", "AcceptNo", advance);
        const QString gone = QString("编号为【%1】的单据已被其它用户删除,您无法进行预收冲销作业！").arg(advance);
        QString refused;
        if (test::TestDatabase::postgresRequested()) {
            // Workstation 1's delete holds the advance; workstation 2 has
            // read it as it was and waits to write it off.
            f.db.begin();
            deleteMoneyDocument(f.db, Side::Receivable, advance, seen);
            Workstation ws(f.t, [&](db::Database &d) { saveMoneyDocument(d, Side::Receivable, doc(2, 80), {line}, {{advance, Money::of(80)}}, {}, o); });
            ws.start();
            QVERIFY(someoneWaits(*f.other));
            f.db.commit();
            QVERIFY(ws.wait(test::kWorkWaitMs));
            QVERIFY(!ws.failed());
            refused = ws.result();
            QCOMPARE(refused, gone);
        } else {
            // Deleted before workstation 2 saves: its own check answers
            // first, and says that the advance is gone.
            deleteMoneyDocument(f.db, Side::Receivable, advance, seen);
            refused = test::refusal([&] { saveMoneyDocument(*f.other, Side::Receivable, doc(2, 80), {line}, {{advance, Money::of(80)}}, {}, o); });
            QCOMPARE(refused, gone);
        }
        // Neither the advance nor the write-off is left.
        QVERIFY(test::tablesRows(f.db, {"AcceptCXTable", "AcceptMasterTable", "AcceptDetailTable"}).isEmpty());
        const QStringList before = f.documents() + test::tablesRows(f.db, {"CustomerAcceptTable", "AcceptCXTable", "AcceptMasterTable"});
        // The write-off itself refuses an advance that is gone.
        QCOMPARE(test::refusal([&] {
                     posting::runDocumentTransaction(*f.other, [&] {
                         posting::MoneyPosting(*f.other).writeOff(Side::Receivable, "XS-NEW", advance, Money::of(80));
                     });
                 }),
                 gone);
        // A line on an open item that no longer exists: the receipt's words.
        line.appNo = "I9";
        QCOMPARE(test::refusal([&] { saveMoneyDocument(*f.other, Side::Receivable, doc(0, 80), {line}, {}, {}, o); }),
                 QString("此单款项可能被其它用户收取，本次收款金额不可大于未收金额！"));
        QCOMPARE(test::refusal([&] {
                     posting::runDocumentTransaction(*f.other, [&] { posting::MoneyPosting(*f.other).settle(Side::Receivable, "P1", "I9", Money::of(80)); });
                 }),
                 QString("编号为【I9】的单据已不存在或已被其它用户更改，请您重新读取。"));
        QCOMPARE(f.documents() + test::tablesRows(f.db, {"CustomerAcceptTable", "AcceptCXTable", "AcceptMasterTable"}),
                 before);
    }
};

KELVO_TEST_GUILESS_MAIN(TestMasterRows)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_masterrows.moc"
