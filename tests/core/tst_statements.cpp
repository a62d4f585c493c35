// KELVO_DB_TEST
// Purchase and sales statements in the core: links written on the source
// lines and given back, the quantity limits before and inside the
// transaction, two workstations over one source line, audit into one open
// item with the payment (receipt) at audit, cancel-audit.
#include "core/documentdesc.h"
#include "core/loginstate.h"
#include "core/moneydocs.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/statements.h"
#include "db/database.h"
#include "fixtures.h"
#include "sidetype.h"
#include "testdb.h"
#include "waits.h"

#include <QtTest>
#include <limits>
#include <memory>
#include <thread>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::posting;


namespace {

// Date of the statements and of the changed payment. It lies two days before the `today` in
// options(), so document date and working day are different values in the statement calls.
const QDate kDay(2026, 6, 10);

// The source documents of a side: a receipt (delivery) and a return of P1,
// and a receipt (delivery) of P2, all audited.
struct Names {
    // Table and column names of the positive side: master and detail table, the number column, the
    // quantity of a line, then the partner and status columns of the master. The next row holds
    // the same six for returns, which lets source() and linkOf() pick a set with one bool.
    QString fwdMaster, fwdDetail, fwdKey, fwdQty, fwdCustomer, fwdStatus;
    QString backMaster, backDetail, backKey, backQty, backCustomer, backStatus;
    // `link` and `linkNo` are columns of the source detail lines: the quantity already on
    // statements, and the numbers of those statements, each ended by ";". `master`, `key` and
    // `detail` are the statement's own tables; `itemOk` and `itemOpen` are the settled and still
    // open amounts of its open item.
    QString link, linkNo, master, key, detail, itemTable, itemKey, itemOk, itemOpen, moneyMaster, moneyKey, moneyDetail;
    QString fwd, back, fwdOther;  // document numbers
};

// The values are matched to the fields of Names by position. Every field is a QString, so two
// swapped entries still compile and only show up as wrong SQL; a new field needs its value at the
// same place in both lists. The same column name can appear twice, as "APNo" does: once as a
// column of the source lines, once as the statement's key.
Names names(Side side)
{
    if (side == Side::Payable)
        return {"StockinMasterTable", "StockinDetailTable", "StockinNo", "ItemQuantity", "StockinCustomerNo",
                "StockinCheckStatus", "BackoutMasterTable", "BackoutDetailTable", "BackoutNo", "ItemQuantity",
                "BackoutCustomerNo", "BackoutCheckStatus", "APQuantity", "APNo", "APMasterTable", "APNo",
                "APDetailTable", "CustomerPaymentTable", "CustomerPaymentNo", "CustomerPaymentOkPrice",
                "CustomerPaymentNoPrice", "DueMasterTable", "DueNo", "DueDetailTable", "CR0001", "CT0001", "CR0002"};
    return {"SalesMasterTable", "SalesDetailTable", "SalesNo", "SalesQuantity", "SalesCustomerNo", "SalesStatus",
            "SalesBackoutMasterTable", "SalesBackoutDetailTable", "SalesBackoutNo", "SalesBackoutQuantity",
            "SalesBackoutCustomerNo", "SalesBackoutStatus", "ARQuantity", "ARNo", "ARMasterTable", "ARNo",
            "ARDetailTable", "CustomerAcceptTable", "CustomerAcceptNo", "CustomerAcceptOkPrice", "CustomerAcceptNoPrice",
            "AcceptMasterTable", "AcceptNo", "AcceptDetailTable", "XC0001", "ST0001", "XC0002"};
}

class Fixture {
public:
    // The order of these members matters: `db` is a reference into `t`, and `n` is filled from
    // `side` in the constructor. C++ initialises them in declaration order, whatever the
    // initialiser list says.
    test::TestDatabase t;
    db::Database &db = t.db();
    Side side;
    Names n;

    // Builds the whole starting state in code, so the numbers expected in the tests can be traced
    // back to here. Partners, employee, items and account come before the source documents that
    // the statements link to.
    explicit Fixture(Side side) : side(side), n(names(side))
    {
        test::grantAllRights(db, "U1");
        test::addPartner(db, "P1", "甲公司", "客户/厂商");
        test::addPartner(db, "P2", "乙公司", "客户/厂商");
        test::addEmployee(db, "E1", "张三");
        test::addItems(db, {test::TestItem("A"), test::TestItem("B")});
        // The opening balance of 1000 is what the audit test counts from: 700 or 1300 after a
        // payment or receipt of 300, and 1000 again once that is deleted.
        test::addAccount(db, "现金", 1000);
        // Receipt (delivery) of P1: line 1 of 10, line 2 of 5 with nothing
        // linked yet (NULL); return of P1: line 1 of 5, line 2 of 7.
        source(true, n.fwd, "P1", {{1, 10}, {2, 5}});
        source(false, n.back, "P1", {{1, 5}, {2, 7}});
        source(true, n.fwdOther, "P2", {{1, 10}});
    }

    // Writes a source document straight into the tables, already audited, without going through
    // the core. Quantities are stored positive for returns too; it is the statement line that
    // carries the minus sign. Itm and EstItm get the same number, and linkOf() finds the line by
    // EstItm.
    void source(bool forward, const QString &no, const QString &partner, const QList<std::pair<int, double>> &lines)
    {
        test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:n, :c, '已审核')")
                    .arg(forward ? n.fwdMaster : n.backMaster, forward ? n.fwdKey : n.backKey,
                         forward ? n.fwdCustomer : n.backCustomer, forward ? n.fwdStatus : n.backStatus),
                {{"n", no}, {"c", partner}});
        for (const auto &[itm, qty] : lines)
            test::seedExec(db, QStringLiteral("INSERT INTO %1 (%2, Itm, EstItm, ItemNo, %3, %4, %5) VALUES (:n, :i, :i, 'A', :q, NULL, NULL)")
                        .arg(forward ? n.fwdDetail : n.backDetail, forward ? n.fwdKey : n.backKey,
                             forward ? n.fwdQty : n.backQty, n.link, n.linkNo),
                    {{"n", no}, {"i", itm}, {"q", qty}});
    }

    static StatementOptions options()
    {
        StatementOptions o;
        o.userNo = "U1";
        o.today = QDate(2026, 6, 12);
        o.quantityDecimals = 2;
        o.totalDecimals = 2;
        return o;
    }
    // Leaves the number empty, which stands for a new statement; a caller that changes one sets it
    // afterwards. Person, department and dates are the same for each statement here, so the tests
    // differ only in partner, lines and money.
    StatementHeader header(const QString &partner = "P1") const
    {
        StatementHeader h;
        h.date = kDay;
        h.endDate = kDay.addDays(30);
        h.customerNo = partner;
        h.person = "E1";
        h.dept = "D1";
        h.paymentType = "现金";
        return h;
    }
    // A line on a source line; amounts as quantity × 100.
    static StatementLine line(const QString &source, int itm, double qty)
    {
        StatementLine l;
        l.itemNo = "A";
        l.unit = "个";
        l.sourceNo = source;
        l.sourceItm = itm;
        // Simply repeats the line's own quantity, not what the source document holds. The limits
        // test relies on this: a line of 11 also claims a source quantity of 11 and is still
        // refused, so the limit has to come from the stored line of 10.
        l.sourceQuantity = qty;
        l.unitPrice = 100;
        l.quantity = qty;
        // The amount follows the sign of the quantity, so 6 gives 600 and a return of -3 gives
        // -300.
        l.amount = Money::of(qty * 100);
        return l;
    }
    // Creates a statement when `number` is empty and changes that one otherwise. For a change it
    // reads the row version just before saving, so it always presents the current one; a test of
    // stale versions has to call saveStatement() directly. Returns the statement's number.
    QString save(const QList<StatementLine> &lines, const QString &number = {}, const QString &partner = "P1",
                 double pay = 0, double discount = 0)
    {
        StatementHeader h = header(partner);
        h.number = number;
        h.paymentPrice = Money::of(pay);
        h.freePrice = Money::of(discount);
        // The account is named only when money is to move at audit; a statement without payment
        // carries no account.
        h.paymentName = pay != 0 ? "现金" : "";
        return saveStatement(db, side, h, lines, number.isEmpty() ? QString() : version(number), options());
    }
    QString version(const QString &no) { return currentRowVersion(db, n.master, n.key, no); }
    // Row version of a source document's master row. Tests compare it before and after a save to
    // see that a moved link on a detail line also marks the document as changed.
    QString sourceVersion(bool forward, const QString &no)
    {
        return currentRowVersion(db, forward ? n.fwdMaster : n.backMaster, forward ? n.fwdKey : n.backKey, no);
    }
    // The link of a source line as "quantity|numbers" (NULL shown as such).
    QString linkOf(bool forward, const QString &no, int itm)
    {
        // If no line matches, value(0) yields an empty string, which differs from both a NULL link
        // and an emptied one ("0.00|"), so a lost source line cannot pass for an unlinked one.
        return test::queryRows(db,
                               QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :n AND EstItm = :i")
                                   .arg(n.link, n.linkNo, forward ? n.fwdDetail : n.backDetail,
                                        forward ? n.fwdKey : n.backKey),
                               {{"n", no}, {"i", itm}})
            .value(0);
    }
    double balance() { return db.scalar("SELECT AccountBalance FROM AccountTable WHERE AccountName = '现金'").toDouble(); }
    QString status(const QString &no)
    {
        // The status column takes its prefix from the first two letters of the key column: "APNo"
        // gives APStatus, "ARNo" gives ARStatus.
        return db.scalar(QStringLiteral("SELECT %1Status FROM %2 WHERE %3 = :n").arg(n.key.left(2), n.master, n.key),
                         {{"n", no}})
            .toString();
    }
};

}  // namespace

// Qt Test runs each private slot as a test, once per row of the slot of the same name ending in
// _data. Each run builds its own Fixture, so no test depends on another's documents. As the class
// has Q_OBJECT in a source file, its moc output is included at the end.
class TestStatements : public QObject {
    Q_OBJECT

private slots:
    // Shared rows for the tests that run the same steps on both sides. The name ends in _data, so
    // Qt Test does not take it for a test itself; the other _data slots call it.
    void sides_data()
    {
        QTest::addColumn<Side>("side");
        QTest::newRow("purchase") << Side::Payable;
        QTest::newRow("sales") << Side::Receivable;
    }

    // Save, change and delete write and give back the links; every source
    // whose lines move is touched; a line on two statements keeps the
    // other's number.
    void saveChangeDelete_data() { sides_data(); }
    void saveChangeDelete()
    {
        QFETCH(Side, side);
        Fixture f(side);
        const Names &n = f.n;
        // Both versions are read before the first save, because that save is what has to change
        // them.
        const QString fwdSeen = f.sourceVersion(true, n.fwd), backSeen = f.sourceVersion(false, n.back);
        // 6 received and 2 returned make a total of 4.00 and 400.00. The return line is entered as
        // -2, yet its link grows to 2.00: links count the used quantity without the sign.
        const QString first = f.save({Fixture::line(n.fwd, 1, 6), Fixture::line(n.back, 1, -2)});
        QVERIFY(first.startsWith(side == Side::Payable ? "RD" : "XD"));
        QCOMPARE(f.linkOf(true, n.fwd, 1), QString("6.00|%1;").arg(first));
        QCOMPARE(f.linkOf(false, n.back, 1), QString("2.00|%1;").arg(first));
        QVERIFY(f.sourceVersion(true, n.fwd) != fwdSeen);
        QVERIFY(f.sourceVersion(false, n.back) != backSeen);
        const QString prefix = side == Side::Payable ? "AP" : "AR";
        QCOMPARE(test::queryRows(f.db, QString("SELECT %1Status, %1TotalQuantity, %1TotalPrice, %1WorkUser FROM %2")
                                           .arg(prefix, n.master)),
                 QStringList{"未审核|4.00|400.00|U1"});

        // A second statement on the rest of line 1.
        const QString second = f.save({Fixture::line(n.fwd, 1, 4)});
        QCOMPARE(f.linkOf(true, n.fwd, 1), QString("10.00|%1;%2;").arg(first, second));

        // The first changed: line 1 down to 3, the return line dropped, line 2 taken.
        const QString back2 = f.sourceVersion(false, n.back);
        QCOMPARE(f.save({Fixture::line(n.fwd, 1, 3), Fixture::line(n.fwd, 2, 5)}, first), first);
        // 10 less the old 6 plus the new 3 is 7. The first statement's number now stands last,
        // because a change takes its old link out and then adds the new one at the end.
        QCOMPARE(f.linkOf(true, n.fwd, 1), QString("7.00|%1;%2;").arg(second, first));
        QCOMPARE(f.linkOf(true, n.fwd, 2), QString("5.00|%1;").arg(first));
        // A link given back ends as 0.00 with an empty list of numbers; it does not return to the
        // NULL it started from.
        QCOMPARE(f.linkOf(false, n.back, 1), QString("0.00|"));
        QVERIFY(f.sourceVersion(false, n.back) != back2);  // its link moved
        // The changed statement has just its two new lines; the two old ones have been replaced,
        // not added to.
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = :n").arg(n.detail, n.key), {{"n", first}}).toInt(), 2);

        // Deleting the first leaves the second's link alone.
        deleteStatement(f.db, side, first, f.version(first));
        // 7 less the deleted statement's 3 leaves the second's own 4, and only its number.
        QCOMPARE(f.linkOf(true, n.fwd, 1), QString("4.00|%1;").arg(second));
        QCOMPARE(f.linkOf(true, n.fwd, 2), QString("0.00|"));
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = :n").arg(n.detail, n.key), {{"n", first}}).toInt(), 0);
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1").arg(n.master)).toInt(), 1);
    }

    // The limits, before the transaction and in it, as one table: the
    // lines of a first statement (held), the lines of the save, the text.
    void limits_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<bool>("changing");  // the save changes a statement holding `held`
        QTest::addColumn<int>("heldItm");    // return line held by the statement (0: none)
        QTest::addColumn<double>("held");
        QTest::addColumn<QString>("source");  // fwd, back, other, none
        QTest::addColumn<int>("itm");
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("text");  // "" passes; else the refusal's start
        for (Side side : {Side::Payable, Side::Receivable}) {
            const bool pay = side == Side::Payable;
            const char *s = pay ? "purchase " : "sales ";
            // Wordings differ between the sides, and on the purchase side also between a new
            // statement and a changed one, so each case carries its own expected text.
            const QString overFwd = pay ? "对帐数量不可超出销售数量" : "销售单对帐数量不可超出销售数量";
            const QString overFwdChanged = pay ? "对帐数量不可超出本单数量" : "销售单对帐数量不可超出销售数量";
            const QString overBack = pay ? "对帐数量不可超出单据数量" : "销售退货单对帐数量不可超出销售退货数量";
            // The rows for 12 on the other partner's line of 10 break two rules at once. They pin
            // down which check answers first: the quantity for a new statement, the partner for a
            // changed one.
            const QString foreignNew = pay ? "往来单位编号同本单本单位不相符" : "客户编号同本单客户编号不相符";
            const QString foreignChanged = pay ? "往来单位同本单单位不相符" : "客户编号同本单客户编号不相符";
            const QString missing = pay ? "没有找到编号为【】、项次为【】的单据" : "没有找到编号为【】、项次为【】的销售退货单";
            // Returns a pointer because a lambda with a deduced return type would drop the
            // reference from newRow(), and the row must be filled in place. The temporary name may
            // die after the call, as Qt Test keeps its own copy.
            auto row = [&](const char *name) { return &QTest::newRow((QString(s) + name).toUtf8().constData()); };
            *row("exact remaining") << side << false << 0 << 0.0 << "fwd" << 1 << 10.0 << "";
            *row("one more") << side << false << 0 << 0.0 << "fwd" << 1 << 11.0 << overFwd;
            *row("return -5") << side << false << 0 << 0.0 << "back" << 1 << -5.0 << "";
            *row("return -6") << side << false << 0 << 0.0 << "back" << 1 << -6.0 << overBack;
            *row("change -7 over held -2") << side << true << 2 << -2.0 << "back" << 2 << -7.0 << "";
            *row("change -8 over held -2") << side << true << 2 << -2.0 << "back" << 2 << -8.0 << overBack;
            *row("change fwd 11 over held") << side << true << 0 << 0.0 << "fwd" << 1 << 11.0 << overFwdChanged;
            *row("zero") << side << false << 0 << 0.0 << "fwd" << 1 << 0.0 << "对帐数量录入有误";
            *row("receipt negative") << side << false << 0 << 0.0 << "fwd" << 1 << -1.0 << "对帐数量录入有误";
            *row("return positive") << side << false << 0 << 0.0 << "back" << 1 << 1.0 << "对帐数量录入有误";
            *row("other partner") << side << false << 0 << 0.0 << "other" << 1 << 2.0 << foreignNew;
            *row("other partner over, new: quantity first") << side << false << 0 << 0.0 << "other" << 1 << 12.0 << overFwd;
            *row("other partner over, change: partner first") << side << true << 0 << 0.0 << "other" << 1 << 12.0 << foreignChanged;
            *row("no source") << side << false << 0 << 0.0 << "none" << 0 << 1.0 << missing;
        }
    }
    void limits()
    {
        QFETCH(Side, side);
        QFETCH(bool, changing);
        QFETCH(int, heldItm);
        QFETCH(double, held);
        QFETCH(QString, source);
        QFETCH(int, itm);
        QFETCH(double, qty);
        QFETCH(QString, text);
        Fixture f(side);
        QString number;
        if (changing)
            number = f.save(heldItm ? QList<StatementLine>{Fixture::line(f.n.back, heldItm, held)}
                                    : QList<StatementLine>{Fixture::line(f.n.fwd, 2, 1)});
        const QString no = source == "fwd" ? f.n.fwd : source == "back" ? f.n.back : source == "other" ? f.n.fwdOther : "";
        // Taken after the held statement is saved, so a refused change must leave that statement's
        // lines and links as they were, not merely add nothing new.
        const QStringList before = test::tablesRows(f.db, {f.n.fwdDetail, f.n.backDetail, f.n.detail});
        const QString got = test::refusal([&] { f.save({Fixture::line(no, itm, qty)}, number); });
        if (text.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            // The table's texts are fragments, so it is enough for the refusal to contain them.
            QVERIFY2(got.contains(text), qPrintable(got));
            QCOMPARE(test::tablesRows(f.db, {f.n.fwdDetail, f.n.backDetail, f.n.detail}), before);
        }
    }

    // Two lines of one statement on one source line pass the checks one by
    // one; the link inside the transaction refuses the second, and nothing
    // of the statement stays.
    void limitInsideTransaction_data() { sides_data(); }
    void limitInsideTransaction()
    {
        QFETCH(Side, side);
        Fixture f(side);
        const QString before = f.linkOf(true, f.n.fwd, 1);
        try {
            f.save({Fixture::line(f.n.fwd, 1, 6), Fixture::line(f.n.fwd, 1, 6)});
            QFAIL("saved");
        } catch (const LineRefused &e) {
            QCOMPARE(e.itm(), 2);
        }
        // Compared with the value read at the start, so the 6 linked for the first line must be
        // undone completely, back to NULL rather than to 0.00.
        QCOMPARE(f.linkOf(true, f.n.fwd, 1), before);
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1").arg(f.n.master)).toInt(), 0);
    }

    // A quantity or amount money cannot hold is refused at its cell before
    // anything is linked or stored.
    void unrecordableNumbersRefused_data() { sides_data(); }
    void unrecordableNumbersRefused()
    {
        QFETCH(Side, side);
        Fixture f(side);
        const QString before = f.linkOf(true, f.n.fwd, 1);
        StatementLine bad = Fixture::line(f.n.fwd, 2, 1);
        // Amounts arrive as money, which holds no such number; a quantity
        // can still be one.
        bad.quantity = std::numeric_limits<double>::infinity();
        try {
            // The sound line comes first so that the test would notice if it had been linked
            // before the second was looked at.
            f.save({Fixture::line(f.n.fwd, 1, 1), bad});
            QFAIL("saved");
        } catch (const LineRefused &e) {
            QCOMPARE(e.itm(), 2);
            // The column is asked from the side's own line layout, so the refusal must point at
            // the quantity cell of the purchase or sales form as the case may be.
            QCOMPARE(e.column(), statementLineRoles(side == Side::Receivable).column(LineRole::Quantity));
            QVERIFY2(e.message().startsWith("第【2】项的本次数量"), qPrintable(e.message()));
        }
        // 1e308 is a finite double, so a test for infinity alone would let it through. Here it is
        // the only line, hence item 1 in the message.
        bad.quantity = 1e308;
        QVERIFY(test::refusal([&] { f.save({bad}); }).startsWith("第【1】项的本次数量"));
        QCOMPARE(f.linkOf(true, f.n.fwd, 1), before);
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1").arg(f.n.master)).toInt(), 0);
    }

    // A source line whose link is NULL is linked and unlinked as 0 and "".
    void nullLink_data() { sides_data(); }
    void nullLink()
    {
        QFETCH(Side, side);
        Fixture f(side);
        // Starts from NULL, so the first link must come out as 2.00 with one number; NULL plus 2
        // in plain SQL would stay NULL.
        const QString no = f.save({Fixture::line(f.n.fwd, 2, 2)});
        QCOMPARE(f.linkOf(true, f.n.fwd, 2), QString("2.00|%1;").arg(no));
        const QString other = f.save({Fixture::line(f.n.fwd, 2, 3)});
        QCOMPARE(f.linkOf(true, f.n.fwd, 2), QString("5.00|%1;%2;").arg(no, other));
        // Removed in the order they were made, each taking only its own share: 5.00, then 3.00,
        // then 0.00.
        deleteStatement(f.db, side, no, f.version(no));
        deleteStatement(f.db, side, other, f.version(other));
        QCOMPARE(f.linkOf(true, f.n.fwd, 2), QString("0.00|"));
    }

    // Two workstations over the last open quantity of one source line: one
    // statement is refused, the link never exceeds the line. On PostgreSQL
    // the second save has passed its checks before the first commits and
    // is refused inside its own transaction.
    void twoConnections_data() { sides_data(); }
    void twoConnections()
    {
        QFETCH(Side, side);
        Fixture f(side);
        // Without PostgreSQL the two saves simply follow each other: the first is complete when
        // the second starts, finds 4 of 10 open and is refused for its 6.
        if (!f.t.isPostgres()) {
            std::unique_ptr<db::Database> other = f.t.connectAgain();
            f.save({Fixture::line(f.n.fwd, 1, 6)});
            StatementHeader h = f.header();
            QVERIFY_THROWS_EXCEPTION(LineRefused, saveStatement(*other, side, h, {Fixture::line(f.n.fwd, 1, 6)}, {},
                                                                Fixture::options()));
        } else {
            // The outer transaction keeps the locks of the save below until the commit further
            // down. Without it the save would be finished before the worker starts, and the two
            // would never meet.
            f.db.begin();
            f.save({Fixture::line(f.n.fwd, 1, 6)});
            QString got;
            // The worker opens, uses and closes its own connection inside its thread. `got` is
            // written there and read here only after join(), so it needs no lock.
            std::thread worker([&] {
                std::unique_ptr<db::Database> other = f.t.connectAgain();
                got = test::refusal([&] {
                    saveStatement(*other, side, f.header(), {Fixture::line(f.n.fwd, 1, 6)}, {}, Fixture::options());
                });
                other.reset();
            });
            // Wait until the other workstation waits for this one's locks
            // (seen from a third connection).
            std::unique_ptr<db::Database> watch = f.t.connectAgain();
            // The result is kept and checked only after commit and join. A failing QVERIFY returns
            // from the function at once; here that would destroy a thread still running, which
            // ends the program, and leave the worker waiting for a lock nobody releases.
            const bool waiting = test::waitUntilWaitingForLock(*watch);
            f.db.commit();
            worker.join();
            QVERIFY(waiting);
            QVERIFY2(got.contains("对帐数量不可超出"), qPrintable(got));
        }
        // Whichever way the second save was refused, its 6 must not show up: the link stays at
        // 6.00 instead of 12.00, with a single statement stored.
        QCOMPARE(f.linkOf(true, f.n.fwd, 1).section('|', 0, 0), QString("6.00"));
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1").arg(f.n.master)).toInt(), 1);
    }

    // Row versions: a change or delete of a statement changed elsewhere, a
    // change or delete of an audited one.
    void claims_data() { sides_data(); }
    void claims()
    {
        QFETCH(Side, side);
        Fixture f(side);
        const QString no = f.save({Fixture::line(f.n.fwd, 1, 6)});
        // Remembered on purpose before the next save changes the row, so that it is stale for the
        // change, the delete and the audit tried below.
        const QString seen = f.version(no);
        f.save({Fixture::line(f.n.fwd, 1, 5)}, no);
        const QString changed = QStringLiteral("当前单据已被其它用户所更改，本次修改无效");
        StatementHeader h = f.header();
        h.number = no;
        QVERIFY(test::refusal([&] { saveStatement(f.db, side, h, {Fixture::line(f.n.fwd, 1, 4)}, seen, Fixture::options()); })
                    .startsWith(changed));
        QVERIFY(test::refusal([&] { deleteStatement(f.db, side, no, seen); }).startsWith(changed));
        QVERIFY(test::refusal([&] { auditStatement(f.db, side, no, seen, Fixture::options()); })
                    .startsWith(QStringLiteral("当前单据已被其它用户所更改，本次审核无效")));
        // With the current version the same audit passes, so the refusals above were due to the
        // version alone.
        auditStatement(f.db, side, no, f.version(no), Fixture::options());
        QCOMPARE(test::refusal([&] { deleteStatement(f.db, side, no, f.version(no)); }),
                 QStringLiteral("当前单据已审核，您无法进行删除作业。"));
        // The version is current here, so it is the audited status that stops the change. The core
        // answers with the same text as for a statement changed elsewhere, while delete and a
        // second audit each have their own.
        QVERIFY(test::refusal([&] { saveStatement(f.db, side, h, {Fixture::line(f.n.fwd, 1, 4)}, f.version(no), Fixture::options()); })
                    .startsWith(changed));
        QCOMPARE(test::refusal([&] { auditStatement(f.db, side, no, f.version(no), Fixture::options()); }),
                 QStringLiteral("当前单据已被审核过，您无法再进行审核作业"));
        // The 5 of the last successful save. None of the refused calls has moved the link, nor has
        // the audit.
        QCOMPARE(f.linkOf(true, f.n.fwd, 1), QString("5.00|%1;").arg(no));
    }

    // Audit without and with money at audit (T 1000, F 50, P 300), the
    // cancel-audit refused while the payment settles the item, passing once
    // the payment is deleted; links untouched throughout.
    void audit_data() { sides_data(); }
    void audit()
    {
        QFETCH(Side, side);
        Fixture f(side);
        const bool pay = side == Side::Payable;
        const Names &n = f.n;

        // 4 at 100 with no payment: the audit makes no money document and so returns an empty
        // number, and the full 400 stays open.
        const QString plain = f.save({Fixture::line(n.fwd, 1, 4)}, {}, "P1", 0, 0);
        QCOMPARE(auditStatement(f.db, side, plain, f.version(plain), Fixture::options()), QString());
        QCOMPARE(test::queryRows(f.db, QString("SELECT CustomerNo, %1, %2 FROM %3 WHERE %4 = :n")
                                           .arg(n.itemOk, n.itemOpen, n.itemTable, n.itemKey),
                                 {{"n", plain}}),
                 QStringList{"P1|0.00|400.00"});

        const QString no = f.save({Fixture::line(n.fwd, 2, 5), Fixture::line(n.fwd, 1, 5)}, {}, "P1", 300, 50);
        const QString links = f.linkOf(true, n.fwd, 1) + f.linkOf(true, n.fwd, 2);
        // With money at audit the return value is the number of the payment or receipt made, which
        // the rest of the test uses to find, change and delete it.
        const QString money = auditStatement(f.db, side, no, f.version(no), Fixture::options());
        QVERIFY(money.startsWith(pay ? "FK" : "XS"));
        QCOMPARE(f.status(no), QStringLiteral("已审核"));
        QCOMPARE(test::queryRows(f.db, QString("SELECT %1, %2 FROM %3 WHERE %4 = :n").arg(n.itemOk, n.itemOpen, n.itemTable, n.itemKey),
                                 {{"n", no}}),
                 QStringList{"300.00|650.00"});
        const QString type = pay ? "DueType" : "AcceptType";
        QCOMPARE(f.db.scalar(QString("SELECT %1 FROM %2 WHERE %3 = :n").arg(type, n.moneyMaster, n.moneyKey), {{"n", money}})
                     .toString(),
                 pay ? QString("应付款") : QString("应收款"));
        const QString lineCols = pay ? "AppNo, DueSummary, DueAllPrice, DueFreePrice, DueNoPrice, DueDetailPrice"
                                     : "AppNo, AcceptSummary, AcceptAllPrice, AcceptFreePrice, AcceptNoPrice, AcceptDetailPrice";
        // The payment's line refers to the statement by number and repeats its sums: total 1000,
        // discount 50, leaving 950 to pay, of which 300 is paid now.
        QCOMPARE(test::queryRows(f.db, QString("SELECT %1 FROM %2 WHERE %3 = :n").arg(lineCols, n.moneyDetail, n.moneyKey),
                                 {{"n", money}}),
                 QStringList{QString("%1|%2|1000.00|50.00|950.00|300.00").arg(no, pay ? "采购商品应付款" : "收甲公司货款")});
        QCOMPARE(f.balance(), pay ? 700.0 : 1300.0);
        // Exactly one journal row is expected, although two statements have been audited: the one
        // without payment moves no money.
        QCOMPARE(test::queryRows(f.db, "SELECT MoneyMoveType, MoneyMoveCase, MoneyMoveAppNo, MoneyMoveOtherNo, "
                                       "MoneyMoveNote, MoneyMovePrice FROM MoneyMoveTable"),
                 QStringList{pay ? QString("减|采购付款|%1|%2|支付厂商【P1 甲公司】货款|300.00").arg(money, no)
                                 : QString("增|客户收款|%1|%2|收取客户【P1 甲公司】货款|300.00").arg(money, no)});

        // The payment changed in its own form (300 → 200) still names the
        // statement in the journal.
        MoneyDocument changed;
        changed.number = money;
        changed.date = kDay;
        changed.customerNo = "P1";
        changed.type = pay ? "应付款" : "应收款";
        changed.accountName = "现金";
        changed.amount = Money::of(200);
        MoneyDocumentLine l;
        l.appNo = no;
        l.appDate = kDay;
        l.total = Money::of(1000);
        l.discount = Money::of(50);
        // The open amount before this payment, not the 650 open now: the payment being changed is
        // counted out first, 650 + 300 = 950.
        l.payable = l.openBefore = Money::of(950);
        l.amount = Money::of(200);
        MoneySaveOptions mo;
        mo.userNo = "U1";
        mo.today = kDay;
        saveMoneyDocument(f.db, side, changed, {l}, {}, currentRowVersion(f.db, n.moneyMaster, n.moneyKey, money), mo);
        // Still a single row, now with 200: the change replaces the journal entry for 300 and does
        // not add a correcting one beside it.
        QCOMPARE(test::queryRows(f.db, "SELECT MoneyMoveOtherNo, MoneyMovePrice FROM MoneyMoveTable"),
                 QStringList{QString("%1|200.00").arg(no)});
        // The account moves by the new 200 from the opening 1000, not by a further 200 on top of
        // the 300.
        QCOMPARE(f.balance(), pay ? 800.0 : 1200.0);

        // Cancel-audit refused while the payment settles the item.
        QCOMPARE(test::refusal([&] { cancelAuditStatement(f.db, side, no, Fixture::options()); }),
                 pay ? QStringLiteral("当前单据已有付款记录，请您删除付款记录后再进行反审！")
                     : QStringLiteral("当前单据已有收款记录，请您删除收款记录后再进行反审！"));
        // The payment has to go first. Deleting it returns the 200 to the account and frees the
        // open item, and only then does the cancel-audit pass.
        deleteMoneyDocument(f.db, side, money, currentRowVersion(f.db, n.moneyMaster, n.moneyKey, money));
        QCOMPARE(f.balance(), 1000.0);
        cancelAuditStatement(f.db, side, no, Fixture::options());
        QCOMPARE(f.status(no), QStringLiteral("未审核"));
        // Cancelling the audit removes the open item altogether instead of leaving one at zero.
        QCOMPARE(f.db.scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = :n").arg(n.itemTable, n.itemKey), {{"n", no}}).toInt(), 0);
        // The links belong to the saved statement, not to its audit, so the quantities stay taken
        // after the cancel-audit.
        QCOMPARE(f.linkOf(true, n.fwd, 1) + f.linkOf(true, n.fwd, 2), links);
        QCOMPARE(test::refusal([&] { cancelAuditStatement(f.db, side, no, Fixture::options()); }),
                 QStringLiteral("当前单据未被审核，您无法进行反审作业。"));

        // A statement of returns only: a negative open item. Its item gone,
        // the cancel-audit still sets the status back.
        const QString returns = f.save({Fixture::line(n.back, 1, -3)});
        auditStatement(f.db, side, returns, f.version(returns), Fixture::options());
        QCOMPARE(test::queryRows(f.db, QString("SELECT %1 FROM %2 WHERE %3 = :n").arg(n.itemOpen, n.itemTable, n.itemKey),
                                 {{"n", returns}}),
                 QStringList{"-300.00"});
        // The item is deleted directly in the table, so the cancel-audit finds nothing to remove.
        // It must not insist on the item, or the statement would stay audited for good.
        test::seedExec(f.db, QString("DELETE FROM %1 WHERE %2 = :n").arg(n.itemTable, n.itemKey), {{"n", returns}});
        cancelAuditStatement(f.db, side, returns, Fixture::options());
        QCOMPARE(f.status(returns), QStringLiteral("未审核"));
    }

    // An account that no longer exists refuses the audit with money, and
    // nothing of it stays.
    void auditMissingAccount_data() { sides_data(); }
    void auditMissingAccount()
    {
        QFETCH(Side, side);
        Fixture f(side);
        const QString no = f.save({Fixture::line(f.n.fwd, 1, 4)}, {}, "P1", 100, 0);
        // The account still exists when the statement is saved and is removed only now, so the
        // audit itself has to notice that it is gone.
        test::seedExec(f.db, "DELETE FROM AccountTable");
        const QStringList before = test::tablesRows(f.db, {f.n.master, f.n.itemTable, f.n.moneyMaster, "MoneyMoveTable"});
        // Any refusal will do here; what matters is the comparison after it. The tables cover the
        // status, the open item, the money document and the journal, so a part written before the
        // failure would show.
        QVERIFY(!test::refusal([&] { auditStatement(f.db, side, no, f.version(no), Fixture::options()); }).isEmpty());
        QCOMPARE(test::tablesRows(f.db, {f.n.master, f.n.itemTable, f.n.moneyMaster, "MoneyMoveTable"}), before);
    }
};

KELVO_TEST_GUILESS_MAIN(TestStatements)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_statements.moc"
