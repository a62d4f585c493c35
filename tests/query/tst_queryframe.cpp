// KELVO_DB_TEST
// The query framework: statement building (TFindGobal), the compound-query
// builder and the condition dialogs.

#include "queryframecases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;
using namespace kelvo::queryframetest;
using test::pick;

// Each test follows one path: seed a few rows, let a statement builder or a dialog make a db::Sql,
// then compare the text with its placeholders, the bound values and the rows the statement
// returns. Checking all three matters: the text shows that values stay out of it, and the rows
// show that the database reads the condition as meant.
class TestQueryFrame : public QueryFrameTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCases(); }
    // Qt Test calls init and cleanup around each row of a data-driven test too, so a test that
    // seeds its rows in its body does so once per data row.
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // The columns text and bound describe the statement; items lists the ItemNo values expected
    // back, in the order of the statement. The rows they refer to are added in statementTable, so
    // a change to either function must be matched in the other.
    void statementTable_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("bound");
        QTest::addColumn<QStringList>("items");

        // Shared by the rows that search for contained text. The doubled backslash is C++
        // spelling: the statement holds a single one as its escape character.
        const QString like = "Select * From PriceView where (ItemNo LIKE ? ESCAPE '\\') Order by ItemNo";
        QTest::newRow("contains") << "ItemNo" << "包含于" << "A" << like << QVariantList{"%A%"}
                                  << QStringList{"A'1", "A_B", "AxB"};
        // The quote stays in the bound value and is not doubled, because it never becomes part of
        // the statement text.
        QTest::newRow("quote") << "ItemNo" << "等于" << "A'1"
                               << "Select * From PriceView where (ItemNo=?) Order by ItemNo" << QVariantList{"A'1"}
                               << QStringList{"A'1"};
        QTest::newRow("quote breaking out") << "ItemNo" << "等于" << "x' or '1'='1"
                                            << "Select * From PriceView where (ItemNo=?) Order by ItemNo"
                                            << QVariantList{"x' or '1'='1"} << QStringList{};
        // The typed percent sign is escaped, so the pattern is wildcard, literal percent,
        // wildcard, and finds only 100%. Unescaped it would match all five items.
        QTest::newRow("percent") << "ItemNo" << "包含于" << "%" << like << QVariantList{"%\\%%"}
                                 << QStringList{"100%"};
        // AxB is the counterexample: an unescaped underscore stands for any one character and
        // would bring it, and the other items, into the result.
        QTest::newRow("underscore") << "ItemNo" << "包含于" << "_" << like << QVariantList{"%\\_%"}
                                    << QStringList{"A_B"};
        // An empty search text is no error. It leaves just the two wildcards, which match every
        // item.
        QTest::newRow("empty text") << "ItemNo" << "包含于" << "" << like << QVariantList{"%%"}
                                    << QStringList{"100%", "A'1", "A_B", "AxB", "钢材"};
        QTest::newRow("text less") << "ItemNo" << "小于" << "B"
                                   << "Select * From PriceView where (ItemNo<?) Order by ItemNo"
                                   << QVariantList{"B"} << QStringList{"100%", "A'1", "A_B", "AxB"};
        // The typed text is bound as a number. Of the quantities 1, 0, 6, 5 and 10 only 6 and 10
        // are greater than 5; the 5 of AxB is left out, which tells greater from greater or equal.
        QTest::newRow("number") << "Qty" << "大于" << "5"
                                << "Select * From PriceView where (Qty>?) Order by ItemNo" << QVariantList{5.0}
                                << QStringList{"A_B", "钢材"};
        // An empty value for a numeric column counts as zero, so it finds 100%, the one item with
        // quantity 0.
        QTest::newRow("empty number is 0") << "Qty" << "等于" << ""
                                           << "Select * From PriceView where (Qty=?) Order by ItemNo"
                                           << QVariantList{0.0} << QStringList{"100%"};
        QTest::newRow("unit price") << "UnitPrice" << "小于等于" << "2.5"
                                    << "Select * From PriceView where (UnitPrice<=?) Order by ItemNo"
                                    << QVariantList{2.5} << QStringList{"100%", "A'1"};
        // Dates are bound as year-month-day text. AxB starts exactly on 2024-02-01 and must be
        // found, since the bound itself is included.
        QTest::newRow("date") << "StartDate" << "大于等于" << "2024-02-01"
                              << "Select * From PriceView where (StartDate>=?) Order by ItemNo"
                              << QVariantList{"2024-02-01"} << QStringList{"AxB", "钢材"};
        QTest::newRow("date not equal") << "StartDate" << "不等于" << "2024-01-10"
                                        << "Select * From PriceView where (StartDate<>?) Order by ItemNo"
                                        << QVariantList{"2024-01-10"} << QStringList{"AxB", "钢材"};
        // The statement carries the column's own spelling, ItemName, whatever case the caller
        // used. No row is expected, because 钢材 is seeded as an item number and not as a name.
        QTest::newRow("column case") << "itemname" << "包含于" << "钢"
                                     << "Select * From PriceView where (ItemName LIKE ? ESCAPE '\\') Order by ItemNo"
                                     << QVariantList{"%钢%"} << QStringList{};
    }

    void statementTable()
    {
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QVariantList, bound);
        QFETCH(QStringList, items);
        // Every addPrice call gives the item number, quantity, unit price and start date. The
        // values are picked so that each operator in the table separates some rows from others; a
        // new row here changes the expected items of many table rows.
        addPrice("A'1", 1, 2, "2024-01-10", "");
        addPrice("100%", 0, 1, "2024-01-10", "");
        addPrice("A_B", 6, 3, "2024-01-10", "");
        addPrice("AxB", 5, 4, "2024-02-01", "");
        addPrice("钢材", 10, 5, "2024-03-01", "");
        // The table name is given in lower case on purpose, while the expected statements say
        // PriceView: table names are matched without regard to case and written in the schema's
        // spelling.
        TFindGobal f(db(), "priceview");
        // The sort column comes before the value. All arguments are text, so swapping the two
        // would compile.
        const db::Sql s = f.BuildSelect(column, op, "ItemNo", value);
        QCOMPARE(shape(s), text);
        QCOMPARE(values(s), bound);
        QCOMPARE(pick(db(), s, "ItemNo"), items);
    }

    void amountsSearchAsNumbersAndNamesAreChecked()
    {
        // The amount 99 is the telling one: compared as text it would be greater than 100,
        // compared as a number it is not. So only S2 and S1 may come back.
        test::seedExec(db(), "INSERT INTO StockinMasterTable (StockinNo, StockinDate, StockinTotalPrice) VALUES "
                  "('S1', '2024-03-01', 900), ('S2', '2024-03-02', 1000.5), ('S3', '2024-03-03', 99)");
        TFindGobal f(db(), "StockinMasterView");
        QCOMPARE(f.GetFieldType("StockinTotalPrice"), QStringLiteral("TotalPrice"));
        const db::Sql s = f.BuildSelect("StockinTotalPrice", "大于", "StockinNo DESC", "100");
        // The sort argument may carry a direction after the column name, and it reaches the
        // statement along with the name.
        QCOMPARE(shape(s), QStringLiteral("Select * From StockinMasterView where (StockinTotalPrice>?) Order by StockinNo DESC"));
        QCOMPARE(pick(db(), s, "StockinNo"), (QStringList{"S2", "S1"}));
        // Names from outside the schema never reach the statement.
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.BuildSelect("StockinNo;DROP", "等于", "StockinNo", "x"));
        // The sort argument is checked like the column: a direction is accepted, a second entry
        // after a comma is not.
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.BuildSelect("StockinNo", "等于", "StockinNo,1", "x"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, TFindGobal(db(), "StockinMasterView where 1=1"));
        // Here the names are right and the value is wrong. Text that is no number is refused with
        // an exception for an amount column, unlike empty text, which the Qty row of the table
        // above turns into zero.
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.BuildSelect("StockinTotalPrice", "等于", "StockinNo", "abc"));
        // Operator lists and the join words.
        QComboBox box;
        TFindGobal::FillOperators(&box, "string");
        QCOMPARE(box.count(), 7);
        QCOMPARE(box.currentText(), QStringLiteral("包含于"));
        // The same box is filled again; a count of 6 and not 13 shows that filling replaces the
        // earlier list. The preselected operator depends on the type: contains for text, equals
        // for amounts.
        TFindGobal::FillOperators(&box, "TotalPrice");
        QCOMPARE(box.count(), 6);
        QCOMPARE(box.currentText(), QStringLiteral("等于"));
        QCOMPARE(TFindGobal::ConjunctionToSql("并且"), QStringLiteral("and"));
        QCOMPARE(TFindGobal::ConjunctionToSql("或者"), QStringLiteral("or"));
        // Field list: captions, keys, UserEditFlag left out.
        const auto fields = TFindGobal(db(), "PriceView").fieldList();
        // Each pair holds the caption first and the column key second.
        QVERIFY(fields.contains(qMakePair(QStringLiteral("数量"), QStringLiteral("Qty"))));
        // Asking for the type of an unknown column does not throw but answers string. The check of
        // names lies in building the statement, so this answer is no proof that a column exists.
        QCOMPARE(TFindGobal(db(), "PriceView").GetFieldType("NoSuchColumn"), QStringLiteral("string"));
    }

    // BuildCondition sets the join word after its condition, where it links to the next one.
    // Whoever puts conditions together therefore has to cut the word of the last.
    void conditionsComposeWithoutNameClashes()
    {
        addPrice("A1", 1, 2, "2024-01-10", "x");
        addPrice("B1", 7, 2, "2024-01-10", "y");
        TFindGobal f(db(), "PriceView");
        db::Sql a = f.BuildCondition("ItemNo", "等于", "或者", "A1");
        db::Sql b = f.BuildCondition("Qty", "大于", "并且", "5");
        QCOMPARE(shape(a), QStringLiteral(" (ItemNo=?) or"));
        QCOMPARE(shape(b), QStringLiteral(" (Qty>?) and"));
        // Parameters are bound by name, and both conditions end up in one statement. With equal
        // names the item number and the quantity could not each keep a value of its own.
        QVERIFY(a.params[0].first != b.params[0].first);
        db::Sql all;
        all.text = "Select * From PriceView where";
        all += a;
        all += b;
        // Cuts the trailing join word, and 3 is the length of "and". A last condition joined with
        // "or" would need 2.
        all.text.chop(3);
        all += QStringLiteral(" Order by ItemNo");
        // A1 comes in through its number, B1 through its quantity of 7. Joined by "and" the two
        // conditions would find nothing.
        QCOMPARE(pick(db(), all, "ItemNo"), (QStringList{"A1", "B1"}));
    }

    void compoundBuilder()
    {
        addPrice("A1", 1, 2, "2024-01-10", "");
        addPrice("B1", 7, 2, "2024-01-10", "");
        addPrice("C1", 9, 2, "2024-01-10", "");
        ui::MessageRecorder rec;
        TFrmAllQuery dlg;
        dlg.TableName = "PriceView";
        dlg.SortFieldName = "ItemNo";
        dlg.show();
        // The grid shows one blank row while there are no conditions, so its row count cannot tell
        // whether any exist; conditionRows can.
        QCOMPARE(dlg.AGrid->rowCount(), 1);
        QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("并且"));
        // Picks the column by its key, not by its caption, and then calls the change handler,
        // after which the operator list and the visible editor fit the column's type.
        auto choose = [&](const QString &key) {
            dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData(key));
            dlg.ComboBox1Change();
        };
        // Running without a condition is refused.
        dlg.dxBarButton9Click();
        QCOMPARE(rec.last(), QStringLiteral("没有设置查询条件！"));
        QCOMPARE(rec.lastIcon(), ui::MsgIcon::Error);
        QVERIFY(dlg.isVisible());

        choose("ItemNo");
        QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("包含于"));
        QVERIFY(!dlg.Edit1->isHidden());
        dlg.Edit1->setText("A");
        // The join word is stored with the row being added and links it to the row after it, so
        // this "or" stands between the item number and whatever follows.
        dlg.ComboBox3->setCurrentText("或者");
        dlg.SpeedButton1Click();
        choose("Qty");
        QVERIFY(!dlg.DBNumberEditEh1->isHidden());
        QCOMPARE(dlg.ComboBox2->currentText(), QStringLiteral("等于"));
        dlg.ComboBox2->setCurrentText("大于");
        dlg.DBNumberEditEh1->setValue(8);
        dlg.ComboBox3->setCurrentText("并且");
        dlg.SpeedButton1Click();
        choose("StartDate");
        QVERIFY(!dlg.DateTimePicker1->isHidden());
        QCOMPARE(dlg.DateTimePicker1->date(), QDate(2024, 3, 15));
        dlg.SpeedButton1Click();
        // A row reads: running number, caption, operator, value, join word, column key. The key is
        // kept beside the caption because the statement needs the column's real name.
        QCOMPARE(dlg.conditionRows(),
                 (QList<QStringList>{{"001", "商品编号", "包含于", "A", "或者", "ItemNo"},
                                     {"002", "数量", "大于", "8", "并且", "Qty"},
                                     {"003", "开始日期", "等于", "2024-03-15", "并且", "StartDate"}}));
        // Deleting the middle row renumbers the rest.
        dlg.AGrid->setCurrentCell(1, 1);
        // Deleting asks for confirmation, so the answer has to be set before the click.
        rec.answer(true);
        dlg.N3Click();
        QCOMPARE(dlg.conditionRows(),
                 (QList<QStringList>{{"001", "商品编号", "包含于", "A", "或者", "ItemNo"},
                                     {"002", "开始日期", "等于", "2024-03-15", "并且", "StartDate"}}));
        // After the first deletion the date condition has moved up to row 1, so the same cell now
        // removes that one and only the item number remains.
        dlg.AGrid->setCurrentCell(1, 1);
        rec.answer(true);
        dlg.N3Click();
        choose("Qty");
        dlg.ComboBox2->setCurrentText("大于");
        dlg.DBNumberEditEh1->setValue(8);
        dlg.ComboBox3->setCurrentText("或者");
        dlg.SpeedButton1Click();
        // The last row's join word is cut; the first row's joins.
        dlg.dxBarButton9Click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(shape(dlg.SQL),
                 QStringLiteral("Select * From PriceView where (ItemNo LIKE ? ESCAPE '\\') or (Qty>?) Order by ItemNo"));
        // A1 matches the text and C1 the quantity of 9; B1 with 7 fails both. Getting both items
        // shows that the first row's "or" was used.
        QCOMPARE(pick(db(), dlg.SQL, "ItemNo"), (QStringList{"A1", "C1"}));
    }

    void compoundBuilderSavedSets()
    {
        // The sets are kept for the query window's users: its right opens
        // their writes.
        user->grant("FrmFindPrice");
        ui::MessageRecorder rec;
        TFrmAllQuery dlg;
        dlg.RightsForm = "FrmFindPrice";
        dlg.TableName = "PriceView";
        dlg.SortFieldName = "ItemNo";
        dlg.show();
        // Neither a name nor a condition is there yet, and the message is about the name: it is
        // checked first. A name of blanks counts as none.
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("您必需录入合法的条件名称。"));
        dlg.Edit2->setText("  ");
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("您必需录入合法的条件名称。"));
        dlg.Edit2->setText("常用");
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("没有可供新增的条件内容。"));
        dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData("ItemNo"));
        dlg.ComboBox1Change();
        // A quote and a percent sign in the value must come back unchanged when the set is loaded
        // further down.
        dlg.Edit1->setText("x'%");
        dlg.SpeedButton1Click();
        dlg.Combobox1->setCurrentIndex(dlg.Combobox1->findData("Qty"));
        dlg.ComboBox1Change();
        dlg.DBNumberEditEh1->setValue(2.5);
        dlg.ComboBox3->setCurrentText("或者");
        dlg.SpeedButton1Click();
        const QList<QStringList> rows = dlg.conditionRows();
        // For a window whose right the user lacks nothing is stored.
        dlg.RightsForm = "FrmFindStockin";
        rec.clear();
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable").toInt(), 0);
        dlg.RightsForm = "FrmFindPrice";
        rec.clear();
        dlg.dxBarButton7Click();
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(dlg.ComboBox4->currentText(), QStringLiteral("常用"));
        // The same name for the same table is refused, for another accepted.
        dlg.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("当前条件名称已存在，请您重新录入。"));
        // ConditionTable holds one row per condition, not per set: two conditions make two rows,
        // and the refused second save added none.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable").toInt(), 2);
        {
            TFrmAllQuery other;
            other.RightsForm = "FrmFindPrice";
            other.TableName = "StockinMasterView";
            other.show();
            // Sets are listed per table, so the one saved for PriceView does not show up here, and
            // its name is free to use again.
            QCOMPARE(other.ComboBox4->count(), 0);
            other.Edit2->setText("常用");
            other.Combobox1->setCurrentIndex(other.Combobox1->findData("StockinNo"));
            other.ComboBox1Change();
            other.Edit1->setText("S");
            other.SpeedButton1Click();
            rec.clear();
            other.dxBarButton7Click();
            QVERIFY(rec.messages.isEmpty());
        }
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable WHERE ConditionName = '常用'").toInt(), 3);
        // Loading the set gives the rows back.
        TFrmAllQuery again;
        again.RightsForm = "FrmFindPrice";
        // The set was saved under PriceView; looking it up must not depend on the case of the
        // table name.
        again.TableName = "priceview";
        again.show();
        QCOMPARE(again.ComboBox4->count(), 1);
        again.ComboBox4->setCurrentIndex(0);
        again.ComboBox4Change();
        QCOMPARE(again.conditionRows(), rows);
        // Deleting it.
        rec.answer(true);
        again.dxBarButton8Click();
        QCOMPARE(again.ComboBox4->count(), 0);
        // Deleting removes both rows of the PriceView set and leaves the single row of the other
        // table, although that set has the same name.
        QCOMPARE(db().scalar("SELECT COUNT(*) FROM ConditionTable").toInt(), 1);
        again.dxBarButton8Click();
        QCOMPARE(rec.last(), QStringLiteral("没有可供删除的条件，请您选择一个有效的条件。"));
        // Deleting the only row empties it.
        again.N1Click();
        again.SpeedButton1Click();
        rec.answer(true);
        again.N3Click();
        // The blank row stays in the grid but is not taken for a condition: saving under a valid
        // name is still refused.
        QCOMPARE(again.AGrid->rowCount(), 1);
        QVERIFY(again.conditionRows().isEmpty());
        again.Edit2->setText("空");
        again.dxBarButton7Click();
        QCOMPARE(rec.last(), QStringLiteral("没有可供新增的条件内容。"));
    }

    void searchBaseCondition()
    {
        test::seedExec(db(), "INSERT INTO UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) VALUES "
                  "('000000', 'E01', '李四', '在职'), ('000000', 'E02', '王五', '离职')");
        test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W01', '总仓')");
        // The three payables differ in month, status, partner and employee, so each case below
        // selects a set that can be told apart. The partner number contains a quote to show that
        // it is bound.
        addAP("AP01", "2024-03-05", "已审核", "C'1", "E01", 10);
        addAP("AP02", "2024-03-20", "未审核", "C'1", "E01", 20);
        addAP("AP03", "2024-02-20", "已审核", "C02", "E02", 30);
        // The dialog takes its default dates from this function. With 15 March fixed, the range
        // must be the whole month, 1 to 31 March.
        setTodayFunction([] { return QDate(2024, 3, 15); });
        SearchBaseConfig c;
        // An entry names a check box, the column it searches and, if wanted, another caption.
        // Boxes without an entry are hidden, as chk_Case shows.
        c.rows = {{"chk_DD", "APDate", {}},
                  {"chk_AppNo", "APNo", {}},
                  {"chk_Check", "APStatus", {}},
                  {"chk_Customer", "APCustomerNo", {}},
                  {"chk_Person", "APPerson", {}},
                  {"chk_Summary", "APInvoiceNo", "发票号码"}};
        ui::MessageRecorder rec;
        {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.show();
            QCOMPARE(dlg.chk_Summary->text(), QStringLiteral("发票号码"));
            QVERIFY(dlg.chk_Case->isHidden());
            QVERIFY(!dlg.Combobox1->isEnabled());
            QCOMPARE(dlg.DateTimePicker1->date(), QDate(2024, 3, 1));
            QCOMPARE(dlg.DateTimePicker2->date(), QDate(2024, 3, 31));
            // Nothing ticked: every row.
            dlg.btn1Click();
            // The condition that is always true lets every ticked box add its part with a leading
            // "And", with no special treatment of the first one.
            QCOMPARE(shape(dlg.SQLCondition), QStringLiteral("Select * From APMasterView Where (1=1) "));
        }
        // One way of filling in the dialog: tick sets the editors, text is what must follow the
        // fixed start of the statement, and rows are the APNo values expected.
        struct Case {
            QString name;
            std::function<void(TFrmSearchBase &)> tick;
            QString text;
            QStringList rows;
        };
        const QList<Case> cases = {
            {"date", [](TFrmSearchBase &d) { d.chk_DD->setChecked(true); },
             " And (APDate Between ? And ?)", {"AP01", "AP02"}},
            {"number like", [](TFrmSearchBase &d) { d.chk_AppNo->setChecked(true); d.edt_AppNo->setText("P0"); },
             " And (APNo LIKE ? ESCAPE '\\')", {"AP01", "AP02", "AP03"}},
            {"status and partner with quote",
             [](TFrmSearchBase &d) {
                 d.chk_Check->setChecked(true);
                 d.cbb_Check->setCurrentText("已审核");
                 d.chk_Customer->setChecked(true);
                 d.edt_Customer->setText("C'1");
             },
             " And (APStatus=?) And (APCustomerNo=?)", {"AP01"}},
            {"employee", [](TFrmSearchBase &d) {
                 d.chk_Person->setChecked(true);
                 d.edt_Person->setText("E01");
                 // Leaving the editor looks up the number, shows the name and keeps the number
                 // aside. The search then uses the kept E01, not the name on display.
                 d.lookupExit(d.edt_Person);
             },
             " And (APPerson=?)", {"AP01", "AP02"}},
        };
        for (const Case &k : cases) {
            // A new dialog for each case, so that no tick is carried over into the next.
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.show();
            k.tick(dlg);
            dlg.btn1Click();
            QCOMPARE(shape(dlg.SQLCondition), "Select * From APMasterView Where (1=1) " + k.text);
            db::Sql s = dlg.SQLCondition;
            s.text += " Order by APNo";
            QCOMPARE(pick(db(), s, "APNo"), k.rows);
        }
        // WhereOnly: the WHERE part only, for a grouping statement.
        {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.WhereOnly = 1;
            dlg.show();
            dlg.chk_DD->setChecked(true);
            QVERIFY(dlg.Combobox1->isEnabled());
            dlg.Combobox1->setCurrentText("上月");
            dlg.btn1Click();
            QCOMPARE(shape(dlg.SQLCondition), QStringLiteral(" Where (1=1)  And (APDate Between ? And ?)"));
            // Last month seen from 15 March 2024 runs to 29 February. Only AP03 lies in it, hence
            // the single partner C02 in the grouped result.
            QCOMPARE(values(dlg.SQLCondition), (QVariantList{"2024-02-01", "2024-02-29"}));
            db::Sql s;
            s.text = "Select APCustomerNo, Sum(APTotalPrice) AS T From APMasterView";
            // Adding one db::Sql to another joins the texts and brings the bound values along;
            // appending the text alone would leave the two dates without values.
            s += dlg.SQLCondition;
            s.text += " Group by APCustomerNo";
            QCOMPARE(pick(db(), s, "APCustomerNo"), QStringList{"C02"});
        }
        // A departed employee empties the editor; ticking then tests for the empty number.
        {
            TFrmSearchBase dlg(c);
            dlg.TableName = "APMasterView";
            dlg.show();
            dlg.chk_Person->setChecked(true);
            dlg.edt_Person->setText("E02");
            dlg.lookupExit(dlg.edt_Person);
            QCOMPARE(dlg.edt_Person->text(), QString());
            dlg.edt_Person->setText("E01");
            dlg.lookupExit(dlg.edt_Person);
            QCOMPARE(dlg.edt_Person->text(), QStringLiteral("李四"));
            QCOMPARE(TFrmSearchBase::keptNumber(dlg.edt_Person), QStringLiteral("E01"));
            // Entering the editor again puts the number back in place of the name, so the user
            // edits what was typed.
            dlg.lookupEnter(dlg.edt_Person);
            QCOMPARE(dlg.edt_Person->text(), QStringLiteral("E01"));
            // Typing drops the kept number.
            QTest::keyClick(dlg.edt_Person, Qt::Key_X);
            QCOMPARE(TFrmSearchBase::keptNumber(dlg.edt_Person), QString());
            dlg.edt_Person->setText("E02");
            dlg.lookupExit(dlg.edt_Person);
            dlg.btn1Click();
            QCOMPARE(values(dlg.SQLCondition), QVariantList{QString()});
        }
        // An unknown warehouse is refused when leaving the editor.
        {
            SearchBaseConfig w;
            w.rows = {{"chk_WarehouseNo", "WarehouseNo", {}}, {"chk_ItemTypeNo", "ItemTypeNo", {}}};
            TFrmSearchBase dlg(w);
            dlg.TableName = "ItemMoveView1";
            dlg.show();
            dlg.chk_WarehouseNo->setChecked(true);
            dlg.edt_WarehouseNo->setText("W99");
            // The return value tells whether the editor may be left. On false the wrong number has
            // been reported and cleared.
            QVERIFY(!dlg.lookupExit(dlg.edt_WarehouseNo));
            QCOMPARE(rec.last(), QStringLiteral("仓库资料录入有误，请您重新录入。"));
            QCOMPARE(rec.lastIcon(), ui::MsgIcon::Warning);
            QCOMPARE(dlg.edt_WarehouseNo->text(), QString());
            // Blanks around the number are ignored in the lookup, and the kept number is the
            // trimmed W01.
            dlg.edt_WarehouseNo->setText(" W01 ");
            QVERIFY(dlg.lookupExit(dlg.edt_WarehouseNo));
            QCOMPARE(dlg.edt_WarehouseNo->text(), QStringLiteral("总仓"));
            QCOMPARE(TFrmSearchBase::keptNumber(dlg.edt_WarehouseNo), QStringLiteral("W01"));
        }
        // A column that is not the table's is refused, not pasted.
        {
            SearchBaseConfig bad;
            // The bracket would close the condition early and the rest would make it true for
            // every row. The dialog reports an error and is not accepted.
            bad.rows = {{"chk_AppNo", "APNo) or (1=1", {}}};
            TFrmSearchBase dlg(bad);
            dlg.TableName = "APMasterView";
            dlg.show();
            dlg.chk_AppNo->setChecked(true);
            dlg.btn1Click();
            QVERIFY(dlg.result() != QDialog::Accepted);
            QCOMPARE(rec.last(), QStringLiteral("查询条件设置有误。"));
        }
    }

    void itemTypeSelectsSubtypes()
    {
        // 0101 is a subtype of 01 through its parent column; 02 stands apart. Each type gets one
        // item, and each item one movement.
        test::seedExec(db(), "INSERT INTO ItemTypeTable (ItemTypeNo, ItemTypeName, ItemTypeParent) VALUES "
                  "('01', '五金', ''), ('0101', '螺丝', '01'), ('02', '电器', '')");
        test::seedExec(db(), "INSERT INTO ItemTable (ItemNo, ItemName, ItemTypeNo) VALUES ('I1', 'a', '0101'), "
                  "('I2', 'b', '02'), ('I3', 'c', '01')");
        test::seedExec(db(), "INSERT INTO WarehouseTable (WarehouseNo, WarehouseName) VALUES ('W01', '总仓')");
        addMove("2024-03-01", "R1", 1, "I1", 1);
        addMove("2024-03-01", "R1", 2, "I2", 1);
        addMove("2024-03-01", "R1", 3, "I3", 1);
        SearchBaseConfig c;
        c.rows = {{"chk_ItemTypeNo", "ItemTypeNo", {}}};
        TFrmSearchBase dlg(c);
        dlg.TableName = "ItemMoveView1";
        dlg.show();
        dlg.chk_ItemTypeNo->setChecked(true);
        dlg.edt_ItemTypeNo->setText("01");
        dlg.lookupExit(dlg.edt_ItemTypeNo);
        QCOMPARE(dlg.edt_ItemTypeNo->text(), QStringLiteral("五金"));
        dlg.btn1Click();
        db::Sql s = dlg.SQLCondition;
        s.text += " Order by ItemNo";
        // Choosing 01 finds I3, which has that type itself, and I1 through the subtype 0101, but
        // not I2.
        QCOMPARE(pick(db(), s, "ItemNo"), (QStringList{"I1", "I3"}));
    }

    void lastMonthInLeapYears_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Today is the 31st, a day February lacks; the range must still run from the first to the
        // last day of that month.
        QTest::newRow("2024 leap") << QDate(2024, 3, 31) << "2024-02-01" << "2024-02-29";
        QTest::newRow("2023") << QDate(2023, 3, 1) << "2023-02-01" << "2023-02-28";
        QTest::newRow("2000 leap") << QDate(2000, 3, 15) << "2000-02-01" << "2000-02-29";
        // 1900 is divisible by 100 but not by 400 and so has no 29 February, while 2000 has one.
        QTest::newRow("1900") << QDate(1900, 3, 15) << "1900-02-01" << "1900-02-28";
        // In January the month before lies in the previous year, so the year has to go back as
        // well.
        QTest::newRow("January") << QDate(2025, 1, 10) << "2024-12-01" << "2024-12-31";
    }

    void lastMonthInLeapYears()
    {
        QFETCH(QDate, today);
        QFETCH(QString, from);
        QFETCH(QString, to);
        setTodayFunction([today] { return today; });
        TFrmSearchBase dlg;
        dlg.TableName = "APMasterView";
        dlg.show();
        // This dialog is made without a configuration, so the column for the date box is handed
        // over through its tooltip.
        dlg.chk_DD->setToolTip("APDate");
        dlg.chk_DD->setChecked(true);
        dlg.Combobox1->setCurrentText("上月");
        dlg.btn1Click();
        QCOMPARE(values(dlg.SQLCondition), (QVariantList{from, to}));

        // The second date dialog must reach the same range from the same today. It hands back two
        // date texts and no statement.
        TfrmFindLSCase ls;
        QCOMPARE(ls.windowTitle(), QStringLiteral("日期条件"));
        ls.show();
        ls.Combobox1->setCurrentText("上月");
        ls.BitBtn1Click();
        QCOMPARE(ls.result(), int(QDialog::Accepted));
        QCOMPARE(ls.DateFrom, from);
        QCOMPARE(ls.DateTo, to);
    }
};

KELVO_TEST_MAIN(TestQueryFrame)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_queryframe.moc"
