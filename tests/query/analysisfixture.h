/*
 * Each document helper takes the same path: DocLine lists become numbered goods lines, header()
 * fills in the master data, the save service returns the new number, and the audit service is
 * called with the row version read back after the save. The helpers return that number, so a
 * delivery's or receipt's number can be handed to the return that refers to it. The constructor
 * must have seeded partners, items, employees and months first, because the helpers use those
 * fixed codes. The cost type chosen at construction goes into the audits' options.
 */
#pragma once
// Posted documents for the analysis screens' tests: receipts, purchase
// returns, deliveries and sales returns saved and audited through the
// core services, on a database made the program's connection, with a user
// logged in on the business date.

#include "core/appcontext.h"
#include "platform/session.h"
#include "core/purchaseaudit.h"
#include "core/purchasesave.h"
#include "core/rowversion.h"
#include "core/salesaudit.h"
#include "core/salesreturnaudit.h"
#include "core/salessave.h"
#include "db/database.h"
#include "fixtures.h"
#include "itemline.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <memory>

namespace kelvo::test {

class AnalysisFixture {
public:
    TestDatabase t;
    // Bound to t's database, so t must stay declared before it: members are initialised in
    // declaration order.
    db::Database &db = t.db();
    std::unique_ptr<TestUser> user;
    QTemporaryDir exeDir;
    int costType = 1;

    // In the body costType means the parameter, which shadows the member of the same name; both
    // hold the same value.
    explicit AnalysisFixture(const QDate &businessDate = QDate(2026, 3, 15), int costType = 1) : costType(costType)
    {
        login().reset();
        login().ExePath = exeDir.path() + "/";
        t.installAsAppDb();
        addWarehouse(db, "W1", "主仓");
        addWarehouse(db, "W2", "分仓");
        addPartner(db, "S1", "东方供货", "厂商");
        addPartner(db, "C1", "华东商贸", "客户");
        addPartner(db, "C2", "华南实业", "客户");
        addItems(db, {TestItem("A", "个", "箱", 12, false, 6, "甲商品"), TestItem("B", "个", "箱", 12, false, 3, "乙商品")});
        test::seedExec(db, "INSERT INTO UserTypeTable (UserTypeNo, UserTypeName) VALUES ('D1', '业务部')");
        // E9 is marked 离职 (left) while E1 and E2 are 在职 (employed), all in department D1, so a
        // test can tell former staff from current.
        test::seedExec(db, "INSERT INTO UserTable (UserNo, UserName, EnabledFlag, UserTypeNo) VALUES "
                "('E1', '张三', '在职', 'D1'), ('E2', '李四', '在职', 'D1'), ('E9', '王五', '离职', 'D1')");
        openAllMonths(db, 2026);
        user = std::make_unique<TestUser>(db, "T01");
        user->logIn(businessDate);
        grantAllRights(db, "T01");
        // The cost type is written to the session and to CompanyTable, so code reading either one
        // finds the same value.
        login().CostType = costType;
        test::seedExec(db, "UPDATE CompanyTable SET CostType = :c", {{"c", costType}});
    }
    // Ends the user while exeDir still exists; as a later member, exeDir would otherwise be
    // destroyed before it.
    ~AnalysisFixture() { user.reset(); }

    GoodsSaveOptions saveOptions() const
    {
        GoodsSaveOptions o;
        o.userNo = "T01";
        // Fixed at 1 March 2026, independent of the businessDate given to the constructor and of
        // the document's own date.
        o.today = QDate(2026, 3, 1);
        return o;
    }
    static QList<GoodsLine> lines(const QList<DocLine> &in)
    {
        return goodsLines(in);
    }
    // The partner goes into customerNo for purchases too: receipts and purchase returns pass the
    // supplier S1 here.
    GoodsHeader header(const QDate &date, const QString &partner, const QString &person, const QString &wh = "W1")
    {
        GoodsHeader h;
        h.date = date;
        h.customerNo = partner;
        h.userNo = person;
        h.dept = "D1";
        h.warehouseNo = wh;
        return h;
    }
    PurchaseAuditOptions purchaseAudit() const
    {
        PurchaseAuditOptions o;
        o.userNo = "T01";
        o.today = o.businessDate = QDate(2026, 3, 1);
        o.posting.costType = costType;
        return o;
    }

    // An audited receipt (unaudited when audit is false).
    QString receipt(const QDate &date, const QList<DocLine> &l, bool audit = true, const QString &person = "E1")
    {
        const QString no = saveNewStockin(db, header(date, "S1", person), lines(l), {}, saveOptions());
        // The version is read after the save, so the audit is given the row as it now stands.
        if (audit)
            auditStockin(db, no, currentRowVersion(db, "StockinMasterTable", "StockinNo", no), std::nullopt,
                         purchaseAudit());
        return no;
    }
    QString purchaseReturn(const QDate &date, const QList<DocLine> &l, const QString &receiptNo = {})
    {
        QList<GoodsLine> g = lines(l);
        // Every line points at the same receipt; without a receiptNo the reference stays empty.
        for (GoodsLine &x : g)
            x.speakforNo = receiptNo;
        const QString no = saveNewBackout(db, header(date, "S1", "E1"), g, saveOptions());
        auditBackout(db, no, currentRowVersion(db, "BackoutMasterTable", "BackoutNo", no), purchaseAudit());
        return no;
    }
    QString delivery(const QDate &date, const QString &customer, const QString &person, const QList<DocLine> &l,
                     double discount = 0, bool audit = true)
    {
        GoodsHeader h = header(date, customer, person);
        // The discount is an amount for the whole document, kept in the header and not spread over
        // the lines.
        h.freePrice = Money::of(discount);
        const QString no = saveNewSales(db, h, lines(l), {}, saveOptions());
        if (audit) {
            SalesAuditOptions o;
            o.costType = costType;
            o.userNo = "T01";
            o.today = o.businessDate = QDate(2026, 3, 1);
            auditSales(db, no, currentRowVersion(db, "SalesMasterTable", "SalesNo", no), false, o);
        }
        return no;
    }
    QString salesReturn(const QDate &date, const QString &customer, const QString &person, const QList<DocLine> &l,
                        const QString &deliveryNo = {})
    {
        QList<GoodsLine> g = lines(l);
        // As in purchaseReturn(), one source number is put on every line, here the delivery's.
        for (GoodsLine &x : g)
            x.speakforNo = deliveryNo;
        const QString no = saveNewSalesBackout(db, header(date, customer, person), g, saveOptions());
        SalesReturnAuditOptions o;
        o.userNo = "T01";
        o.today = QDate(2026, 3, 1);
        o.posting.costType = costType;
        auditSalesBackout(db, no, currentRowVersion(db, "SalesBackoutMasterTable", "SalesBackoutNo", no), o);
        return no;
    }
};

}  // namespace kelvo::test
