// KELVO_DB_TEST
// The writes of movement types, price policies and bills of materials
// against a second workstation: a write or delete that carries the row
// version its editor read after another workstation changed the row is
// refused with the editor's text and writes nothing; with the row's own
// version it goes through. And the category writes: a number taken, a
// parent gone or a parent below the category itself is refused inside the
// writing transaction, and nothing is written. And a text of a master row
// that is no single line (a line break, a tab, another control character)
// is refused by the write, whichever way it came, with the field named;
// so is a value of a list (a unit, a first-field list, a dictionary's entry,
// a text of a bill of materials).
#include "core/dictionaries.h"
#include "core/docwords.h"
#include "core/firmsettings.h"
#include "core/masterrows.h"
#include "core/mastertexts.h"
#include "core/masterwrites.h"
#include "db/database.h"
#include "db/sql.h"
#include "fixtures.h"
#include "testdb.h"

#include <QtTest>
#include <array>
#include <functional>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;

namespace {

// One kind of write: the row it works on, how another workstation changes
// that row, the write with a row version, and what the write may touch.
struct WriteCase {
    std::function<void(db::Database &)> setUp;
    QString versionSql;  // the row version an editor reads
    QString changeElsewhere;
    std::function<QString(db::Database &, const QVariant &seen)> write;
    QStringList touched;  // statements reading every row the write may change
    QString refusal;
};

masters::BillOfMaterials bill(double quantity)
{
    masters::BillOfMaterials b;
    b.itemNo = "K";
    b.date = "2026-06-10";
    b.unit = "套";
    b.unitPrice = 10;
    b.note = "新";
    b.workDate = "2026-06-10";
    b.workUser = "T01";
    b.lines = {{"A", "个", quantity, 2, Money::of(quantity * 2), ""}, {"B", "个", 1, 3, Money::of(3), "零件"}};
    return b;
}

masters::PricePolicy policy(double price)
{
    masters::PricePolicy p;
    p.objectNo = "P1";
    p.priceType = "售价";
    p.itemNo = "A";
    p.itemUnit = "个";
    p.qty = 1;
    p.unitPrice = price;
    p.startDate = "2026-01-01";
    p.endDate = QVariant(QMetaType::fromType<QString>());
    p.workDate = "2026-06-10";
    p.workUser = "T01";
    return p;
}

const QHash<QString, WriteCase> &cases()
{
    static const QHash<QString, WriteCase> all = {
        {"movement type",
         {[](db::Database &db) {
              test::seedExec(db, "INSERT INTO MoveTypeTable (MoveType, MoveName, MoveNote) VALUES ('入库', '盘盈入库', 'PY')");
          },
          "SELECT UserEditFlag FROM MoveTypeTable WHERE MoveType = '入库' AND MoveName = '盘盈入库'",
          "UPDATE MoveTypeTable SET MoveNote = 'QT' WHERE MoveName = '盘盈入库'",
          [](db::Database &db, const QVariant &seen) {
              masters::MoveTypeWrite w;
              w.type = "入库";
              w.name = "赠品入库";
              w.note = "ZP";
              w.add = false;
              w.oldType = "入库";
              w.oldName = "盘盈入库";
              w.seenVersion = seen;
              return masters::writeMoveType(db, w);
          },
          {"SELECT MoveType, MoveName, MoveNote FROM MoveTypeTable ORDER BY MoveName"},
          masters::rowChangedText()}},
        {"price policy",
         {[](db::Database &db) {
              masters::writePricePolicy(db, policy(5), {}, {});
          },
          "SELECT UserEditFlag FROM PriceTable WHERE ItemNo = 'A'",
          "UPDATE PriceTable SET PriceNote = '另一台' WHERE ItemNo = 'A'",
          [](db::Database &db, const QVariant &seen) {
              const QVariant id = db.scalar("SELECT ID FROM PriceTable WHERE ItemNo = 'A'");
              return masters::writePricePolicy(db, policy(7), id, seen).refusal;
          },
          {"SELECT ID, UnitPrice, PriceNote FROM PriceTable ORDER BY ID"},
          masters::rowChangedText()}},
        {"bill of materials",
         {[](db::Database &db) { masters::writeBillOfMaterials(db, bill(2), {}); },
          "SELECT UserEditFlag FROM ItemInOutMasterTable WHERE ItemInOutNo = 'K'",
          "UPDATE ItemInOutMasterTable SET ItemInOutMasterNote = '另一台' WHERE ItemInOutNo = 'K'",
          [](db::Database &db, const QVariant &seen) { return masters::writeBillOfMaterials(db, bill(4), seen); },
          {"SELECT ItemInOutNo, ItemInOutMasterNote FROM ItemInOutMasterTable",
           "SELECT Itm, ItemNo, ItemInOutQuantity, ItemInOutPrice FROM ItemInOutDetailTable ORDER BY Itm"},
          kChanged}},
        {"bill of materials deleted",
         {[](db::Database &db) { masters::writeBillOfMaterials(db, bill(2), {}); },
          "SELECT UserEditFlag FROM ItemInOutMasterTable WHERE ItemInOutNo = 'K'",
          "UPDATE ItemInOutMasterTable SET ItemInOutMasterNote = '另一台' WHERE ItemInOutNo = 'K'",
          [](db::Database &db, const QVariant &seen) { return masters::deleteBillOfMaterials(db, "K", seen); },
          {"SELECT ItemInOutNo, ItemInOutMasterNote FROM ItemInOutMasterTable",
           "SELECT Itm, ItemNo, ItemInOutQuantity, ItemInOutPrice FROM ItemInOutDetailTable ORDER BY Itm"},
          kChanged}},
    };
    return all;
}

QList<QVariantList> rowsOf(db::Database &db, const QStringList &statements)
{
    QList<QVariantList> out;
    for (const QString &sql : statements)
        for (const QSqlRecord &r : db::rows(db, sql)) {
            QVariantList row;
            for (int i = 0; i < r.count(); ++i)
                row << r.value(i).toString();
            out << row;
        }
    return out;
}

// Writes one new row of a master kind (or changes one: "... modified") whose
// column holds the value, every other column a plain text.
void writeMasterText(db::Database &db, const QString &kind, const QString &column, const QString &value)
{
    static const QHash<QString, std::pair<QString, QVariantMap>> rows{
        {"item",
         {"ItemNo",
          {{"ItemNo", "N1"}, {"ItemName", "新品"}, {"ItemUnit", "个"}, {"ItemUnit1", "个"},
           {"ItemUnitRelation", 1.0}, {"ItemNote", ""}, {"ItemBarCode", ""}}}},
        {"partner",
         {"CustomerNo", {{"CustomerNo", "N1"}, {"CustomerName", "新商行"}, {"CustomerType", "客户"}, {"CustomerAddress", ""}}}},
        {"warehouse",
         {"WarehouseNo", {{"WarehouseNo", "N1"}, {"WarehouseName", "新仓"}, {"WarehouseStorer", ""}, {"WarehouseNote", ""}}}},
        {"employee",
         {"UserNo",
          {{"UserNo", "N1"}, {"UserName", "新人"}, {"UserTypeNo", ""}, {"UserMobile", ""}, {"EnabledFlag", "在职"}}}},
        {"account",
         {"AccountName", {{"AccountName", "新帐"}, {"AccountNo", ""}, {"AccountBalance", 0.0}, {"AccountNote", ""}}}},
    };
    const QHash<QString, masters::Master> categories{{"item category", masters::Master::ItemCategory},
                                                     {"partner category", masters::Master::PartnerCategory},
                                                     {"department", masters::Master::EmployeeCategory}};
    const QString base = QString(kind).remove(" modified");
    const bool modified = kind.endsWith(" modified");
    if (rows.contains(base)) {
        const QString table = QString(base == "item"        ? "ItemTable"
                                      : base == "partner"   ? "CustomerTable"
                                      : base == "warehouse" ? "WarehouseTable"
                                      : base == "employee"  ? "UserTable"
                                                            : "AccountTable");
        masters::MasterRowWrite w;
        w.table = table;
        w.keyColumn = rows[base].first;
        w.values = rows[base].second;
        w.values[column] = value;
        w.add = !modified;
        if (modified) {
            w.oldKey = "A";
            w.values.remove(w.keyColumn);
        }
        masters::writeMasterRow(db, w);
    } else if (categories.contains(base)) {
        const masters::Master k = categories[base];
        const bool number = column.endsWith("TypeNo");
        if (modified)
            masters::modifyCategory(db, k, "A", value, "");
        else
            masters::addCategory(db, k, number ? value : QString("N1"), number ? QString("新类") : value, "");
    } else if (base == "movement type") {
        masters::MoveTypeWrite w;
        w.type = "入库";
        w.name = column == "MoveName" ? value : QString("借用");
        w.note = column == "MoveNote" ? value : QString("JY");
        masters::writeMoveType(db, w);
    } else {
        masters::PricePolicy p = policy(5);
        if (column == "CustomerItemNo")
            p.customerItemNo = value;
        else if (column == "PriceNote")
            p.note = value;
        else
            p.itemUnit = value;
        masters::writePricePolicy(db, p, {}, {});
    }
}

// Writes one value of a list kind (a unit, a dictionary, a bill of
// materials) holding the text.
void writeListText(db::Database &db, const QString &kind, const QString &value)
{
    const QString user = db.actingUser();
    if (kind == "unit")
        firm::addFirstField(db, user, "ItemUnitTable", value);
    else if (kind == "unit changed")
        firm::changeFirstField(db, user, "ItemUnitTable", QString("箱"), value);
    else if (kind == "payment type")
        firm::addFirstField(db, user, "PaymentTypeTable", value);
    else if (kind == "dictionary value")
        addDictionaryEntry(db, "客户厂商区域", {value, "北方", 1});
    else if (kind == "dictionary description")
        addDictionaryEntry(db, "客户厂商区域", {"华北", value, 1});
    else if (kind == "dictionary changed")
        changeDictionaryEntry(db, "客户厂商区域", "华南", {value, "", 2});
    else {
        masters::BillOfMaterials b = bill(2);
        if (kind == "bill unit")
            b.unit = value;
        else if (kind == "bill note")
            b.note = value;
        else if (kind == "bill line item")
            b.lines[1].itemNo = value;
        else if (kind == "bill line unit")
            b.lines[1].unit = value;
        else
            b.lines[1].note = value;
        masters::writeBillOfMaterials(db, b, {});
    }
}

// Every kind of character that breaks a line or is no text, written in the
// middle of a value by write: each is refused naming the field, and no
// transaction is left open.
void refusedOnEveryControl(db::Database &db, const QString &label, const std::function<void(const QString &)> &write)
{
    const QList<std::pair<const char *, QString>> bad{
        {"line break", "\n"},          {"carriage return", "\r"},      {"both", "\r\n"},
        {"tab", "\t"},                 {"start of heading", QString(QChar(0x01))},
        {"escape", QString(QChar(0x1b))}, {"delete", QString(QChar(0x7f))},
        {"next line", QString(QChar(0x85))}, {"line separator", QString(QChar(0x2028))},
        {"paragraph separator", QString(QChar(0x2029))}, {"half a pair", QString(QChar(0xD800))}};
    const QString reason = label + "中含有换行等控制字符，无法保存，请您重新录入！";
    for (const auto &[what, chars] : bad) {
        try {
            write(chars);
            QFAIL(qPrintable(QString("written with a %1").arg(what)));
        } catch (const masters::MasterTextRefused &e) {
            QCOMPARE(e.message(), reason);
        }
        QVERIFY(!db.inTransaction());
    }
}

const QStringList kListTables{"ItemUnitTable", "PaymentTypeTable", "CustomerAreaTable", "ItemInOutMasterTable",
                              "ItemInOutDetailTable"};

const QStringList kMasterTables{"ItemTable",     "CustomerTable",     "WarehouseTable", "UserTable",
                                "AccountTable",  "MoveTypeTable",     "ItemTypeTable",  "CustomerTypeTable",
                                "UserTypeTable", "PriceTable",        "MoneyMoveTable"};

}  // namespace

class TstMasterWrites : public QObject {
    Q_OBJECT
private slots:
    void staleVersionWritesNothing_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"movement type", "price policy", "bill of materials", "bill of materials deleted"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void staleVersionWritesNothing()
    {
        QFETCH(QString, name);
        const WriteCase &c = cases()[name];
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}, {"K", "套", "", 1}});
        c.setUp(db);
        const QVariant seen = db.scalar(c.versionSql);
        QVERIFY(seen.isValid());

        // Another workstation changes the row after the editor read it.
        test::seedExec(t.connectAgain(), c.changeElsewhere);
        const QVariant now = db.scalar(c.versionSql);
        QVERIFY(now.toLongLong() != seen.toLongLong());
        const QList<QVariantList> before = rowsOf(db, c.touched);
        QCOMPARE(c.write(db, seen), c.refusal);
        QCOMPARE(rowsOf(db, c.touched), before);
        QVERIFY(!db.inTransaction());

        // With the version as it now stands the write goes through.
        QCOMPARE(c.write(db, now), QString());
        QVERIFY(rowsOf(db, c.touched) != before);
    }

    // A new bill (no version read) over one another workstation made
    // meanwhile is refused and leaves that bill as it was.
    void newBillOverOneMadeMeanwhile()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}, {"K", "套", "", 1}});
        QCOMPARE(masters::writeBillOfMaterials(*t.connectAgain(), bill(2), {}), QString());
        QCOMPARE(masters::writeBillOfMaterials(db, bill(9), {}), kChanged);
        QCOMPARE(db.scalar("SELECT ItemInOutQuantity FROM ItemInOutDetailTable WHERE Itm = 1").toDouble(), 2.0);
    }

    // A category write refused for its rule leaves the tree as it was.
    void categoryWriteRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QString>("typeNo");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("refusal");  // -1: MasterMissing thrown
        const int item = int(masters::Master::ItemCategory), dept = int(masters::Master::EmployeeCategory);
        const int taken = int(masters::CategoryWriteRefusal::Taken);
        const int inSubtree = int(masters::CategoryWriteRefusal::ParentInSubtree);
        QTest::newRow("item: number taken") << item << true << "T2" << "" << taken;
        QTest::newRow("item: new under a parent gone") << item << true << "T9" << "GONE" << -1;
        QTest::newRow("item: moved under itself") << item << false << "T1" << "T1" << inSubtree;
        QTest::newRow("item: moved under its grandchild") << item << false << "T1" << "T3" << inSubtree;
        QTest::newRow("item: moved under a parent gone") << item << false << "T2" << "GONE" << -1;
        QTest::newRow("department: moved under its child") << dept << false << "T1" << "T2" << inSubtree;
        QTest::newRow("department: number taken") << dept << true << "T3" << "T1" << taken;
    }
    void categoryWriteRefused()
    {
        QFETCH(int, kind);
        QFETCH(bool, add);
        QFETCH(QString, typeNo);
        QFETCH(QString, parent);
        QFETCH(int, refusal);
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        const masters::Master k = masters::Master(kind);
        const QString table = k == masters::Master::ItemCategory ? "ItemTypeTable" : "UserTypeTable";
        const QString p = k == masters::Master::ItemCategory ? "ItemType" : "UserType";
        // T1 > T2 > T3
        for (const auto &[no, up] : {std::pair{"T1", ""}, std::pair{"T2", "T1"}, std::pair{"T3", "T2"}})
            test::seedExec(db, QString("INSERT INTO %1 (%2No, %2Name, %2Parent) VALUES (:a, :b, :c)").arg(table, p),
                    {{"a", no}, {"b", QString("类") + no}, {"c", up}});
        const QStringList tree{QString("SELECT %1No, %1Name, %1Parent FROM %2 ORDER BY %1No").arg(p, table)};
        const QList<QVariantList> before = rowsOf(db, tree);
        auto write = [&] {
            return add ? masters::addCategory(db, k, typeNo, "新名", parent)
                       : masters::modifyCategory(db, k, typeNo, "新名", parent);
        };
        if (refusal < 0)
            QVERIFY_THROWS_EXCEPTION(masters::MasterMissing, write());
        else
            QCOMPARE(int(write()), refusal);
        QCOMPARE(rowsOf(db, tree), before);
        QVERIFY(!db.inTransaction());

        // Within the rules the same write goes through.
        QCOMPARE(add ? masters::addCategory(db, k, "T8", "新名", "T3") : masters::modifyCategory(db, k, "T3", "新名", "T1"),
                 masters::CategoryWriteRefusal::None);
        QVERIFY(rowsOf(db, tree) != before);
        QCOMPARE(db.scalar(QString("SELECT %1Parent FROM %2 WHERE %1No = :a").arg(p, table), {{"a", add ? "T8" : "T3"}})
                     .toString(),
                 QString(add ? "T3" : "T1"));
    }

    // The writes without a rule of their own touch only their row.
    void plainWrites()
    {
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}, {"B", "个", "", 1}});
        const qint64 first = masters::writePricePolicy(db, policy(5), {}, {}).id;
        masters::PricePolicy other = policy(6);
        other.itemNo = "B";
        masters::writePricePolicy(db, other, {}, {});
        masters::deletePricePolicy(db, first);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM PriceTable").toInt(), 1);
        QCOMPARE(db.scalar("SELECT ItemNo FROM PriceTable").toString(), QString("B"));
        masters::deletePricePolicy(db, first);  // gone meanwhile: nothing
        QVERIFY(!db.inTransaction());

        const QByteArray png("\x89PNG picture");
        {
            db::Transaction tx(db);
            masters::writeItemPicture(db, "A", png);
            tx.commit();
        }
        QCOMPARE(db.scalar("SELECT ItemPicture FROM ItemTable WHERE ItemNo = 'A'").toByteArray(), png);
        QVERIFY(db.scalar("SELECT ItemPicture FROM ItemTable WHERE ItemNo = 'B'").isNull());
        {
            db::Transaction tx(db);
            masters::writeItemPicture(db, "A", {});
            tx.commit();
        }
        QVERIFY(db.scalar("SELECT ItemPicture FROM ItemTable WHERE ItemNo = 'A'").isNull());

        test::seedExec(db, "DELETE FROM InvoiceTypeTable");
        test::seedExec(db, "INSERT INTO InvoiceTypeTable (InvoiceType) VALUES ('普通发票')");
        test::seedExec(db, "INSERT INTO InvoiceTypeTable (InvoiceType) VALUES ('专用发票')");
        masters::deleteListRow(db, "invoicetypetable", "INVOICETYPE", QString("普通发票"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM InvoiceTypeTable").toInt(), 1);
        // Names not in the schema are refused before any SQL is made of them.
        QVERIFY_THROWS_EXCEPTION(db::DbError, masters::deleteListRow(db, "InvoiceTypeTable; --", "InvoiceType", 1));
        QVERIFY_THROWS_EXCEPTION(db::DbError, masters::deleteListRow(db, "InvoiceTypeTable", "Nothing", 1));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM InvoiceTypeTable").toInt(), 1);
        QVERIFY(!db.inTransaction());
    }
    // Each text of a master row that is no single line is refused by the
    // write with its field named, for a row added or changed, whatever
    // wrote it: nothing is written and no transaction is left open. The
    // same write with a plain text goes through.
    void textsOnOneLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("label");
        const QList<std::array<const char *, 3>> rows{
            {"item", "ItemNo", "商品编号"},
            {"item", "ItemName", "商品名称"},
            {"item", "ItemUnit", "主单位"},
            {"item", "ItemBarCode", "主条码"},
            {"item", "ItemNote", "备注信息"},
            {"item modified", "ItemName", "商品名称"},
            {"partner", "CustomerNo", "单位编号"},
            {"partner", "CustomerName", "单位名称"},
            {"partner", "CustomerAddress", "公司地址"},
            {"partner modified", "CustomerName", "单位名称"},
            {"warehouse", "WarehouseNo", "仓库编号"},
            {"warehouse", "WarehouseName", "仓库名称"},
            {"warehouse", "WarehouseNote", "说明信息"},
            {"employee", "UserNo", "员工编号"},
            {"employee", "UserName", "员工姓名"},
            {"employee", "UserMobile", "手机号码"},
            {"employee modified", "UserName", "员工姓名"},
            {"account", "AccountName", "帐号名称"},
            {"account", "AccountNo", "帐号"},
            {"account", "AccountNote", "备注信息"},
            {"movement type", "MoveName", "异动名称"},
            {"movement type", "MoveNote", "异动说明"},
            {"item category", "ItemTypeNo", "类别编号"},
            {"item category", "ItemTypeName", "类别名称"},
            {"item category modified", "ItemTypeName", "类别名称"},
            {"partner category", "CustomerTypeName", "类别名称"},
            {"department", "UserTypeNo", "部门编号"},
            {"department modified", "UserTypeName", "部门名称"},
            {"price policy", "ItemUnit", "商品单位"},
            {"price policy", "CustomerItemNo", "对方货号"},
            {"price policy", "PriceNote", "备注信息"},
        };
        for (const auto &[kind, column, label] : rows)
            QTest::newRow(qPrintable(QString("%1: %2").arg(kind, column)))
                << QString(kind) << QString(column) << QString::fromUtf8(label);
    }
    void textsOnOneLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(QString, label);
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"A", "个", "", 1}});
        test::addPartner(db, "A", "甲公司", "客户");
        test::addWarehouse(db, "A", "总仓");
        test::addEmployee(db, "A", "张三");
        for (const char *table : {"ItemTypeTable", "CustomerTypeTable", "UserTypeTable"})
            test::seedExec(db, QString("INSERT INTO %1 (%2No, %2Name, %2Parent) VALUES ('A', '类A', '')")
                        .arg(table, QString(table).remove("Table")));
        const QStringList before = test::tablesRows(db, kMasterTables);
        refusedOnEveryControl(db, label, [&](const QString &chars) { writeMasterText(db, kind, column, "K" + chars + "9"); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(test::tablesRows(db, kMasterTables), before);

        // A plain text, blanks and all, is written.
        writeMasterText(db, kind, column, "K 9");
        QVERIFY(test::tablesRows(db, kMasterTables) != before);
    }

    // The values of the lists that fill the editors' drop-downs are single
    // lines as well: a control character in a unit, a first-field list, a
    // dictionary's entry or any text of a bill of materials is refused
    // inside the writing transaction, named as its screen labels it, and
    // nothing is written. The same write with a plain text goes through.
    void listTextsOnOneLine_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        const QList<std::array<const char *, 2>> rows{
            {"unit", "商品单位"},
            {"unit changed", "商品单位"},
            {"payment type", "付款方式"},
            {"dictionary value", "区域名称"},
            {"dictionary description", "描述"},
            {"dictionary changed", "区域名称"},
            {"bill unit", "商品单位"},
            {"bill note", "备注信息"},
            {"bill line item", "第【2】项明细的商品编号"},
            {"bill line unit", "第【2】项明细的单位"},
            {"bill line note", "第【2】项明细的备注信息"},
        };
        for (const auto &[kind, label] : rows)
            QTest::newRow(kind) << QString(kind) << QString::fromUtf8(label);
    }
    void listTextsOnOneLine()
    {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        test::TestDatabase t;
        db::Database &db = t.db();
        test::grantAllRights(db, "U1");
        test::addItems(db, {{"K", "套", "", 1}, {"A", "个", "", 1}, {"B", "个", "", 1}});
        test::seedExec(db, "INSERT INTO ItemUnitTable (ItemUnit) VALUES ('箱')");
        test::seedExec(db, "INSERT INTO CustomerAreaTable (CustomerArea, CustomerAreaNote, SEQ) VALUES ('华南', '', 1)");
        const QStringList before = test::tablesRows(db, kListTables);
        refusedOnEveryControl(db, label, [&](const QString &chars) { writeListText(db, kind, "桶" + chars + "箱"); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(test::tablesRows(db, kListTables), before);

        // A plain text, blanks and all, is written (a line's item must be an item).
        writeListText(db, kind, kind == "bill line item" ? QString("A") : QString("桶 箱"));
        QVERIFY(test::tablesRows(db, kListTables) != before);
    }
};

KELVO_TEST_GUILESS_MAIN(TstMasterWrites)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_masterwrites.moc"
