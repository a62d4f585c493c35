#pragma once
// What the tests of the stock document screens share: a database with the
// staff, warehouses and items they work with, the user T01 测试员 logged in
// for one form, message boxes recorded, the rows of a statement, the rows
// of the posting tables, and stock received (and audited) through the core.
//
// Department D1 仓管部 with E01 张三 at work and E09 王五 departed;
// warehouses W1 总仓 and W2 门市仓; items A1 螺丝 in pieces (个) and boxes of
// 12 (盒), A2 木板 (块), the test's own items, and the disabled X9 旧货.
#include "core/documentdesc.h"
#include "core/loginstate.h"
#include "core/rowversion.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "core/rightcheck.h"
#include "fixtures.h"
#include "platform/messagebox.h"
#include "screenfixture.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <memory>

namespace kelvo::test {

// Staff of department D1: E01 张三 at work, then `more` (value rows of
// UserTable (UserTypeNo, UserNo, UserName, EnabledFlag), each ending in
// ", "), then E09 王五 departed.
inline void addStockStaff(db::Database &d, const char *more = "")
{
    test::seedExec(d, QStringLiteral("Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
                          "('D1', 'E01', '张三', '在职'), ") +
           QString::fromUtf8(more) + QStringLiteral("('D1', 'E09', '王五', '离职')"));
}

// Warehouses W1 总仓 and W2 门市仓.
inline void addStockWarehouses(db::Database &d)
{
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
}

class StockFixture {
protected:
    // A new database with the shared rows; `moreItems`: further value rows
    // of ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemUnit1,
    // ItemUnitRelation, ItemService, ItemUnitPrice, EnabledFlag), each
    // ending in ", ".
    void setUpStock(const char *moreItems)
    {
        t = std::make_unique<TestDatabase>();
        t->installAsAppDb();
        auto &d = t->db();
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '仓管部')");
        addStockStaff(d);
        addStockWarehouses(d);
        test::seedExec(d, QStringLiteral("Insert Into ItemTable (ItemNo, ItemName, ItemSpec, ItemUnit, ItemUnit1, ItemUnitRelation, "
                              "ItemService, ItemUnitPrice, EnabledFlag) Values ('A1', '螺丝', 'M4', '个', '盒', 12, '否', 3, "
                              "'正常'), ('A2', '木板', '1m', '块', '', 1, '否', 6, '正常'), ") +
               QString::fromUtf8(moreItems) + QStringLiteral("('X9', '旧货', '', '个', '', 1, '否', 0, '停用')"));
        openAllMonths(d, 2026);
        user = std::make_unique<TestUser>(d, "T01", "测试员");
        msgs = std::make_unique<ui::MessageRecorder>();
    }
    void tearDownStock()
    {
        msgs.reset();
        user.reset();
        t.reset();
    }

    // T01 logged in for `formName` with every right on `date` (cost type 1,
    // settings files in the temporary folder), then the screen shown.
    template <class Screen>
    std::unique_ptr<Screen> openStock(const char *formName, const QDate &date)
    {
        LoginState &l = logInFor(*user, formName, FormRights::all(), date, dir.path());
        l.CostType = 1;
        l.ExePath = dir.path() + "/";
        return showScreen<Screen>();
    }

    // A stock-in of `lines` into W1 by E01 for 盘盈 on `date`, audited (the
    // movement type 盘盈 is made when the test has none).
    QString receiveAudited(const QDate &date, const QList<StockDocLine> &lines, const QDate &today, int costType)
    {
        db::Database &d = t->db();
        if (!d.scalar("Select 1 From MoveTypeTable Where MoveType = '入库' And MoveName = '盘盈'").isValid())
            test::seedExec(d, "Insert Into MoveTypeTable (MoveType, MoveName) Values ('入库', '盘盈')");
        StockDocHeader h;
        h.date = date;
        h.warehouseNo = "W1";
        h.person = "E01";
        h.moveType = "盘盈";
        StockDocOptions o;
        o.userNo = "T01";
        o.today = today;
        o.posting.costType = costType;
        // The fixture's stock, whatever rights the screen's user has: its
        // own rows, as if inserted.
        QString no;
        const test::SeedWrites seed(d);
        writeChecked(d, [] {}, [&] {
            no = saveNewStockDoc(d, describedKind("FrmInStocks"), h, lines, o);
            auditStockDoc(d, describedKind("FrmInStocks"), no,
                          currentRowVersion(d, "InStocksMasterTable", "InStocksNo", no), o);
        });
        return no;
    }

    // The rows of a statement, cells joined by '|', numbers as numbers.
    QStringList rows(const QString &sql, const db::Params &params = {})
    {
        QStringList out;
        QSqlQuery q = t->db().exec(sql, params);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                bool isNumber = false;
                const double x = v.toDouble(&isNumber);
                cells << (isNumber && v.typeId() != QMetaType::QString ? QString::number(x) : v.toString());
            }
            out << cells.join('|');
        }
        return out;
    }
    // The tables an audit posts to.
    QStringList postings() { return tablesRows(t->db(), {"StocksTable", "ItemMoveTable", "StockinUnitPriceTable"}, 4); }

    std::unique_ptr<TestDatabase> t;
    std::unique_ptr<TestUser> user;
    std::unique_ptr<ui::MessageRecorder> msgs;
    QTemporaryDir dir;
};

}  // namespace kelvo::test
