// KELVO_DB_TEST
// The options a member gives the query-result window (tool bar, view
// details, ready-made queries, hidden columns, keyed opening, the StarShow
// box), and the start-up order of the StarShow forms.

#include "queryframecases.h"

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;
using namespace kelvo::queryframetest;
using test::pick;

// Window tests here share a pattern: start from apMember(), change the options under test, open a
// QueryWindow built on the stack, then compare what it shows with the expected values. Qt Test
// takes the private slots as tests and runs a test once per row of its _data function, with init()
// and cleanup() around each run.
class TestQueryOptions : public QueryFrameTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCases(); }
    void init() { startCase(); }
    void cleanup() { endCase(); }

    // The tool bar and search bar a member asks for, left to right.
    void memberToolbar_data()
    {
        // The variant number picks the case in memberToolbar()'s switch. Variant 0 has no case
        // there, so it checks the member exactly as apMember() returns it.
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("bar");
        QTest::addColumn<bool>("searchBar");
        QTest::newRow("plain") << 0 << QStringList{"复合查询", "栏位设置", "列印", "导出", "退出"} << true;
        QTest::newRow("detail and condition dialog")
            << 1 << QStringList{"查看明细", "条件设置", "复合查询", "栏位设置", "列印", "导出", "退出"} << true;
        // This variant sets a search dialog but no conditionCaption, so the button is expected as
        // 快速查询, where variant 1 expects the caption it gave.
        QTest::newRow("parts left out") << 2 << QStringList{"快速查询", "栏位设置", "导出", "退出"} << false;
        QTest::newRow("ready-made queries left of the details")
            << 3 << QStringList{"相关查询", "查看明细", "复合查询", "栏位设置", "列印", "导出", "退出"} << true;
        // Here the member has a detailFormOf function and no detailForm set. The button is
        // expected although the function returns an empty name, so its presence must not depend on
        // the answer for a particular number.
        QTest::newRow("detail by number only") << 4 << QStringList{"查看明细", "复合查询", "栏位设置", "列印", "导出", "退出"}
                                               << true;
    }

    void memberToolbar()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, bar);
        QFETCH(bool, searchBar);
        QueryMember m = apMember();
        SearchBaseConfig dialog;
        dialog.rows = {{"chk_DD", "APDate", {}}};
        switch (variant) {
        case 1:
            m.detailForm = "FrmAP";
            m.searchDialog = dialog;
            m.conditionCaption = "条件设置";
            break;
        case 2:
            m.detailForm = "FrmAP";
            m.detailButton = false;
            m.searchDialog = dialog;
            m.printButton = false;
            m.compoundQuery = false;
            m.quickSearchBar = false;
            break;
        case 3:
            m.detailForm = "FrmAP";
            m.quickMenuCaption = "相关查询";
            // The two statements are empty because neither query is run in this test; only the
            // captions and the number of actions are compared.
            m.quickQueries = {{"已审核", [] { return db::Sql{}; }}, {"未审核", [] { return db::Sql{}; }}};
            m.starShowCaption = "软件启动时自动预警";
            break;
        case 4:
            m.detailFormOf = [](QueryWindow *, const QString &) { return QString(); };
            break;
        }
        QueryWindow f(m);
        // The window lives on the stack. With WA_DeleteOnClose left on, close() would make Qt
        // delete it, and the end of the scope would destroy it a second time. The same line
        // follows each QueryWindow below for this reason.
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QStringList shown;
        // Hidden actions, separators and actions without text are passed over, so the comparison
        // covers just the captions a user can read, in bar order.
        for (QAction *a : f.BarManager->actions())
            if (a->isVisible() && !a->isSeparator() && !a->text().isEmpty())
                shown << a->text();
        QCOMPARE(shown, bar);
        // QWidget::isVisible() is true only when the ancestors are shown too, so this check has to
        // come after f.show().
        QCOMPARE(f.Panel3->isVisible(), searchBar);
        QCOMPARE(f.dxBarButton7->objectName(), QStringLiteral("dxBarButton7"));
        if (variant == 3) {
            QVERIFY(f.QuickQueryButton);
            QCOMPARE(f.QuickQueryButton->objectName(), QStringLiteral("QuickQueryButton"));
            QCOMPARE(f.quickQueryActions.size(), 2);
            QCOMPARE(f.quickQueryActions[1]->text(), QStringLiteral("未审核"));
            // The picture is for looking at. The result of save() is not checked, so a failed
            // write does not fail the test.
            f.resize(900, 300);
            f.grab().save(test::picturePath("kelvo_queryframe_toolbar.png"));
        } else {
            QVERIFY(!f.QuickQueryButton);
        }
        // Variant 3 is the one that sets starShowCaption; without a caption no box may be created
        // at all.
        QCOMPARE(f.StarShowBox != nullptr, variant == 3);
        f.close();
    }

    // "查看明细": the number column, the form by the number, the empty-list
    // message, the double click.
    void viewDetailsOptions_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("form");       // the stand-in opened; empty: none
        QTest::addColumn<QString>("hint");       // what it was given
        QTest::addColumn<bool>("byDoubleClick");
        QTest::newRow("sort column") << 0 << "FrmTestDocA" << "AP01" << true;
        // With detailNumberColumn set to APCustomerNo, the same record hands over C01 instead of
        // its document number AP01.
        QTest::newRow("number column of its own") << 1 << "FrmTestDocA" << "C01" << true;
        QTest::newRow("form by the number") << 2 << "FrmTestDocB" << "AP01" << true;
        // An empty form name means that nothing may open, and the test also expects no message in
        // that case.
        QTest::newRow("form by the number: none") << 3 << "" << "" << true;
        QTest::newRow("no double click") << 4 << "FrmTestDocA" << "AP01" << false;
        QTest::newRow("no button, double click still") << 5 << "FrmTestDocA" << "AP01" << true;
    }

    void viewDetailsOptions()
    {
        QFETCH(int, variant);
        QFETCH(QString, form);
        QFETCH(QString, hint);
        QFETCH(bool, byDoubleClick);
        for (const QString &name : {QStringLiteral("FrmTestDocA"), QStringLiteral("FrmTestDocB")}) {
            if (!ui::ScreenRegistry::instance().contains(name))
                ui::ScreenRegistry::instance().add({name, "T" + name, ui::ScreenKind::MdiChild,
                                                    [name](QWidget *) -> QWidget * {
                                                        auto *w = new QWidget;
                                                        w->setObjectName(name);
                                                        w->setAttribute(Qt::WA_DeleteOnClose);
                                                        return w;
                                                    }});
            user->grant(name, FormRights::all());
        }
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        ui::MessageRecorder rec;
        QueryMember m = apMember();
        m.detailForm = "FrmTestDocA";
        if (variant == 1)
            m.detailNumberColumn = "APCustomerNo";
        // detailForm stays FrmTestDocA in these variants, so the function's answer has to win over
        // it. For AP01 variant 2 returns FrmTestDocB; variant 3 returns an empty name, and
        // FrmTestDocA must not open as a fallback.
        if (variant == 2 || variant == 3)
            m.detailFormOf = [variant](QueryWindow *, const QString &number) {
                return variant == 2 && number.startsWith("AP") ? QStringLiteral("FrmTestDocB") : QString();
            };
        if (variant == 4)
            m.detailOnDoubleClick = false;
        if (variant == 5)
            m.detailButton = false;
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.waitForFirstRows();
        QCOMPARE(f.DeleteButton->isVisible(), variant != 5);
        // The signal is emitted directly for row 0, so no mouse position or column layout is
        // involved. The rows must have arrived first, which is why waitForFirstRows() comes before
        // it.
        emit f.DBGridEh1->rowDoubleClicked(0);
        auto opened = [] {
            QStringList names;
            for (const QString &n : {QStringLiteral("FrmTestDocA"), QStringLiteral("FrmTestDocB")})
                if (QWidget *w = ui::findForm(n))
                    names << n + "=" + w->property("Hint").toString();
            return names;
        };
        // The list is empty when the variant has no form or when the double click is switched off;
        // otherwise it holds one entry. For variant 4 it is empty here, and the button is tried
        // next.
        const QStringList expected = form.isEmpty() || !byDoubleClick ? QStringList() : QStringList{form + "=" + hint};
        QCOMPARE(opened(), expected);
        if (!byDoubleClick) {
            QVERIFY(f.DeleteButtonClick());
            QCOMPARE(opened(), QStringList{form + "=" + hint});
        }
        QVERIFY(rec.messages.isEmpty());
        for (const QString &n : {QStringLiteral("FrmTestDocA"), QStringLiteral("FrmTestDocB")})
            delete ui::findForm(n);
        f.close();
    }

    void emptyListMessage_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("the base's") << 0 << QStringList{"没有可供查看的记录，您无法查看单据明细。"};
        // A null QString as the member's message switches the message off, while the untouched
        // member shows the base's text.
        QTest::newRow("none") << 1 << QStringList{};
        QTest::newRow("its own") << 2 << QStringList{"没有资料。"};
    }

    void emptyListMessage()
    {
        QFETCH(int, variant);
        QFETCH(QStringList, messages);
        ui::MessageRecorder rec;
        QueryMember m = apMember();
        m.detailForm = "FrmTestDocA";
        if (variant == 1)
            m.emptyListMessage = QString();
        if (variant == 2)
            m.emptyListMessage = QStringLiteral("没有资料。");
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        // A marker value: a refused opening must leave Hint as it was, which the last comparison
        // checks.
        f.Hint = "old";
        QVERIFY(!f.DeleteButtonClick());
        emit f.DBGridEh1->rowDoubleClicked(-1);
        QStringList shown;
        for (const auto &r : rec.messages)
            shown << r.text;
        // The button and the double click on row -1 must each give the message, so the expected
        // list is doubled. Variant 2 expects 没有资料。 twice, and variant 1 still expects nothing, as
        // two empty lists add up to an empty one.
        QCOMPARE(shown, messages + messages);
        QCOMPARE(f.Hint, QStringLiteral("old"));
        f.close();
    }

    // A ready-made query replaces the list, keeping the user's columns; a
    // statement the database refuses shows its text and leaves no rows.
    void quickQueries()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-14", "已审核", "C02", "E01", 20);
        addAP("AP03", "2024-03-15", "未审核", "C'1", "E01", 30);
        ui::MessageRecorder rec;
        QueryMember m = apMember();
        // Makes a query function for one status. The inner lambda holds its own copy of the text,
        // because it is called long after the outer call has returned.
        auto status = [](const QString &s) {
            return [s] {
                db::Sql c;
                c.text = "APStatus=" + c.bind(s);
                return c;
            };
        };
        m.quickQueries = {{"已审核", status("已审核")},
                          {"引号",
                           [] {
                               db::Sql c;
                               // The quote in C'1 would end a string literal if it were joined
                               // into the text. It goes through bind(), and the query must find
                               // AP03 with it.
                               c.text = "APCustomerNo=" + c.bind(QStringLiteral("C'1"));
                               return c;
                           }},
                          {"有误", [] {
                               db::Sql c;
                               c.text = "NoSuchColumn=1";
                               return c;
                           }}};
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        f.fetchAll();
        // The opening list leaves out AP02; keyedOpening names the two rows that remain as AP01
        // and AP03.
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        const int col = f.DBGridEh1->columnIndex("APPerson");
        QVERIFY(col >= 0);
        // Stands for a choice made by the user. The index and the column count are kept to show
        // that later results leave both the hidden column and the layout alone.
        f.DBGridEh1->setColumnVisible(col, false);
        const int columns = f.DBGridEh1->columnCount();
        f.quickQueryActions[0]->trigger();
        f.fetchAll();
        QCOMPARE(shape(f.currentStatement()),
                 QStringLiteral("SELECT * FROM APMasterView WHERE APStatus=? ORDER BY APNo"));
        QCOMPARE(f.DBGridEh1->rowCount(), 2);
        // The row count is 2 both before and after the query, so it proves little alone. AP02 in
        // row 1 shows that the list was replaced, since the opening list does not contain it.
        QCOMPARE(f.DBGridEh1->value(1, "APNo").toString(), QStringLiteral("AP02"));
        QVERIFY(!f.DBGridEh1->column(col).visible);
        QCOMPARE(f.DBGridEh1->columnCount(), columns);
        f.runQuickQuery(1);
        f.fetchAll();
        QCOMPARE(f.DBGridEh1->rowCount(), 1);
        QCOMPARE(f.DBGridEh1->value(0, "APNo").toString(), QStringLiteral("AP03"));
        QVERIFY(rec.messages.isEmpty());
        f.runQuickQuery(2);
        // The refusal comes from the server while the window goes on.
        QVERIFY(test::waitUntilOpened(f));
        QCOMPARE(rec.last(), QStringLiteral("查询过程中发生错误。"));
        QVERIFY(!rec.lastDetails().isEmpty());
        QCOMPARE(f.DBGridEh1->rowCount(), 0);
        // A refused statement empties the rows but must not take the columns away with them.
        QCOMPARE(f.DBGridEh1->columnCount(), columns);
        QCOMPARE(f.statusText(), QStringLiteral("没有任何资料！"));
        f.close();
    }

    // Hidden columns stay hidden after a new result and the column
    // settings, and are out of the field box, the export and the report data.
    void hiddenColumns()
    {
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        user->grant("FrmFindAP", FormRights::all());
        // The title of APTotalPrice is stored as the last search field before the window is built,
        // so the window meets a stored choice that its field box no longer offers.
        IniFile(login().ExePath).writeString("FrmFindAP", "SearchFieldNo", db().scalar(
            "SELECT FieldChineseName FROM DBFieldTable WHERE FieldNo = 'APTotalPrice'").toString());
        QueryMember m = apMember();
        // One name is written in lower case on purpose: hidden columns have to match whatever the
        // case.
        m.hiddenColumns = [] { return QStringList{"aptotalprice", "APPerson"}; };
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        // The columns come with the first rows where the statement is slow to plan.
        f.waitForFirstRows();
        // Returns the fields that are not properly hidden. A column missing from the grid counts
        // as a failure too, so an empty list means both columns exist and are invisible. The index
        // is tested first so that column() is not called with -1.
        auto hiddenShown = [&] {
            QStringList out;
            for (const QString &field : {QStringLiteral("APTotalPrice"), QStringLiteral("APPerson")}) {
                const int c = f.DBGridEh1->columnIndex(field);
                if (c < 0 || f.DBGridEh1->column(c).visible)
                    out << field;
            }
            return out;
        };
        QCOMPARE(hiddenShown(), QStringList());
        QCOMPARE(f.Combobox1->findData("APTotalPrice"), -1);
        QCOMPARE(f.Combobox1->findData("APPerson"), -1);
        QVERIFY(f.Combobox1->findData("APNo") >= 0);
        QCOMPARE(f.Combobox1->currentIndex(), -1);  // the stored field is one of them
        // Shown again by hand: the next result hides them.
        f.DBGridEh1->setColumnVisible(f.DBGridEh1->columnIndex("APPerson"), true);
        f.Combobox1->setCurrentIndex(f.Combobox1->findData("APNo"));
        f.ComboBox1Change();
        f.Edit1->setText("AP");
        f.SpeedButton1Click();
        QVERIFY(test::waitUntilOpened(f));
        QCOMPARE(hiddenShown(), QStringList());
        // The column settings tick every column.
        test::DialogDriver driver;
        // The handler has to be registered before the trigger that opens the dialog. A failing
        // QVERIFY inside it returns from the lambda alone, not from the test, though Qt Test still
        // records the failure; driver.done() is checked after the trigger.
        driver.onDialog([](QDialog *d) {
            auto *g = qobject_cast<ui::TFrmGridSet *>(d);
            QVERIFY(g);
            for (int r = 0; r < g->AGrid->rowCount(); ++r)
                g->AGrid->item(r, 0)->setCheckState(Qt::Checked);
            g->BitBtn1->click();
        });
        f.dxBarButton1->trigger();
        QVERIFY(driver.done());
        QCOMPARE(hiddenShown(), QStringList());
        // Export: no title of theirs.
        const QString totalTitle = f.DBGridEh1->column(f.DBGridEh1->columnIndex("APTotalPrice")).title;
        const QString noTitle = f.DBGridEh1->column(f.DBGridEh1->columnIndex("APNo")).title;
        QTemporaryDir dir;
        // The name returned is the one opened, because the name passed in carries no extension.
        const QString file = f.exportToFile(dir.filePath("ap"), 2);
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Quotes are removed and the line is split at commas, which holds only while no column
        // title contains a comma itself.
        const QStringList head = QString::fromUtf8(csv.readLine()).trimmed().remove('"').split(',');
        QVERIFY(head.contains(noTitle));
        QVERIFY(!head.contains(totalTitle));
        // The report data holds every other column.
        QStringList reportColumns;
        driver.onDialog([&](QDialog *d) {
            auto *r = qobject_cast<report::TFrmReportSelect *>(d);
            QVERIFY(r && r->MasterQuery);
            for (int c = 0; c < r->MasterQuery->columnCount(); ++c)
                reportColumns << r->MasterQuery->headerData(c, Qt::Horizontal).toString();
            d->reject();
        });
        f.PrintButton->trigger();
        QVERIFY(driver.done());
        // The grid's columnCount() includes hidden columns, so the report must hold exactly two
        // fewer.
        QCOMPARE(reportColumns.size(), f.DBGridEh1->columnCount() - 2);
        QVERIFY(reportColumns.contains(noTitle));
        QVERIFY(!reportColumns.contains(totalTitle));
        f.close();
    }

    // With ShowInPrice false the result is empty. With it true, the given names are narrowed to
    // purchase prices regardless of case and keep the caller's spelling: {"ItemNo", "taxprice"}
    // gives {"taxprice"}. An empty argument gives the full list of three names.
    void purchasePriceColumns()
    {
        login().ShowInPrice = false;
        QCOMPARE(QueryMember::purchasePriceColumns({"ItemNo", "TaxPrice"}), QStringList());
        login().ShowInPrice = true;
        QCOMPARE(QueryMember::purchasePriceColumns({"ItemNo", "taxprice"}), QStringList{"taxprice"});
        QCOMPARE(QueryMember::purchasePriceColumns({}), (QStringList{"ItemUnitPrice", "TaxPrice", "ItemPrice"}));
    }

    // Keyed opening: the key's statement after the opening one, on a call
    // or on Tag 1; nullopt leaves the list.
    void keyedOpening_data()
    {
        // 0 calls RequeryForKey() after the show, 1 calls it before, 2 sets Tag to 1 on the open
        // window, and 3 sets Tag to 1 before the show.
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("called after the show") << 0 << "C02" << QStringList{"AP02"};
        QTest::newRow("called before the show") << 1 << "C02" << QStringList{"AP02"};
        QTest::newRow("Tag 1 on the open window") << 2 << "C'1" << QStringList{"AP03"};
        // An empty key makes the member's function return nullopt, so the opening list with AP01
        // and AP03 must stay. The function is still expected to be called once.
        QTest::newRow("no statement for the key") << 0 << "" << QStringList{"AP01", "AP03"};
        QTest::newRow("Tag 1 before the show") << 3 << "C02" << QStringList{"AP02"};
    }

    void keyedOpening()
    {
        QFETCH(int, how);
        QFETCH(QString, key);
        QFETCH(QStringList, numbers);
        addAP("AP01", "2024-03-15", "已审核", "C01", "E01", 10);
        addAP("AP02", "2024-03-14", "已审核", "C02", "E01", 20);
        addAP("AP03", "2024-03-15", "未审核", "C'1", "E01", 30);
        QueryMember m = apMember();
        // The member's function keeps a reference to this counter, so it is declared before the
        // window and outlives it.
        int calls = 0;
        m.keyedStatement = [&calls](QueryWindow *f, const QString &k) -> std::optional<db::Sql> {
            ++calls;
            if (k.isEmpty())
                return std::nullopt;
            db::Sql s;
            // The table name is joined in as text because SQL parameters can stand for values but
            // not for identifiers; the key is bound, which lets C'1 work.
            s.text = "Select * From " + f->TableName + " where APCustomerNo=" + s.bind(k) + " Order by APNo";
            return s;
        };
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.PresetKey = key;
        if (how == 1)
            f.RequeryForKey();
        if (how == 3)
            f.setProperty("Tag", 1);
        f.show();
        if (how == 0)
            f.RequeryForKey();
        if (how == 2) {
            // Showing the window with a PresetKey alone must not ask for the keyed statement; it
            // takes the call or Tag 1.
            QCOMPARE(calls, 0);
            f.setProperty("Tag", 1);
            f.show();
        }
        // Tag going back to 0 is the sign that the request was taken up. An unset property also
        // converts to 0, so the rows that call RequeryForKey() directly can pass this wait too.
        QTRY_COMPARE_WITH_TIMEOUT(f.property("Tag").toInt(), 0, test::kWorkWaitMs);
        // What the window queued meanwhile (a second requery would be) runs
        // before the rows and the calls are counted.
        test::processPostedEvents();
        f.fetchAll();
        QStringList shown;
        for (int r = 0; r < f.DBGridEh1->rowCount(); ++r)
            shown << f.DBGridEh1->value(r, "APNo").toString();
        QCOMPARE(shown, numbers);
        // Exactly one call in each row, including the one made before the show: the key must be
        // neither dropped nor run twice.
        QCOMPARE(calls, 1);
        // Tag 0 brings nothing.
        f.setProperty("Tag", 0);
        test::processPostedEvents();
        QCOMPARE(calls, 1);
        f.close();
    }

    void starShowSetting()
    {
        IniFile(login().ExePath).writeString("FrmFindStar", "StarShow", "1");
        QueryMember m = apMember();
        m.formName = "FrmFindStar";
        m.starShowCaption = "软件启动时自动预警";
        {
            // The inner scope destroys the first window before the second is built, so the second
            // can know of the click only through the ini file.
            QueryWindow f(m);
            f.setAttribute(Qt::WA_DeleteOnClose, false);
            f.show();
            QVERIFY(f.StarShowBox);
            QCOMPARE(f.StarShowBox->objectName(), QStringLiteral("StarShowBox"));
            QCOMPARE(f.StarShowBox->text(), QStringLiteral("软件启动时自动预警"));
            QVERIFY(f.StarShowBox->isVisible());
            QVERIFY(f.StarShowBox->isChecked());
            f.StarShowBox->click();
            // The default passed is the opposite of the expected value, so a missing entry fails
            // the check as well. The later read uses false as its default for the same reason.
            QVERIFY(!IniFile(login().ExePath).readBool("FrmFindStar", "StarShow", true));
            f.close();
        }
        QueryWindow f(m);
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.show();
        QVERIFY(!f.StarShowBox->isChecked());
        f.StarShowBox->click();
        QVERIFY(IniFile(login().ExePath).readBool("FrmFindStar", "StarShow", false));
        f.close();
    }

    void starShowFormsOpenAfterTheBusinessDate()
    {
        IniFile ini(login().ExePath);
        ini.writeString("FrmFindLS", "StarShow", "1");
        user->grant("FrmFindLS", FormRights::all());
        // An empty date and -1 decimals are put in beforehand, so that usable values seen later
        // must have been set during start-up.
        login().BusinessDate = QDate();
        login().QuantityDecimals = -1;
        app::TFrmJxcMain main;
        QList<QPair<QString, QDate>> opened;
        // -2 would mean that the opener never ran, and -1 that it ran before the options were
        // loaded. The final check for 0 or more rejects both.
        int decimalsWhenOpened = -2;
        // The opener is replaced by a recorder that notes the form and the business date at the
        // moment of the call, which is what shows the order of the steps.
        app::setStartupFormOpener([&](const QString &form) {
            opened.append({form, login().BusinessDate});
            decimalsWhenOpened = login().QuantityDecimals;
        });
        // Queued before firstShow(), because the modal date dialog holds that call until it is
        // answered. The timer fires from the dialog's event loop, checks that no form has been
        // opened yet, then enters 2024-05-06 and confirms with Return.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<app::TfrmSelectDate *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QVERIFY(opened.isEmpty());
            dlg->DateTimePicker1->setDate(QDate(2024, 5, 6));
            QTest::keyClick(dlg, Qt::Key_Return);
        });
        main.firstShow();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].first, QStringLiteral("FrmFindLS"));
        // The date typed into the dialog must already be the business date when the form is
        // opened, not merely after start-up has finished.
        QCOMPARE(opened[0].second, QDate(2024, 5, 6));
        QVERIFY(decimalsWhenOpened >= 0);  // the company options were loaded
    }
};

KELVO_TEST_MAIN(TestQueryOptions)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_queryoptions.moc"
