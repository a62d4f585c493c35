// KELVO_DB_TEST
// The report manager, its add/rename dialogs, the designer's save, the
// default templates and the printer settings, on both engines.

#include "core/appcontext.h"
#include "core/inifile.h"
#include "platform/session.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "report/defaulttemplates.h"
#include "report/frmprintset.h"
#include "report/frmreportselect.h"
#include "report/reportdesigner.h"
#include "report/reportengine.h"
#include "fixtures.h"
#include "testdb.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::report;
using kelvo::ui::MessageRecorder;
using kelvo::ui::MsgIcon;

namespace {

// Holds what the output hook last saw. The action list grows with each call within a test, while
// the other fields are overwritten, and the page fields change only when an engine is passed.
struct Captured {
    QList<ReportAction> actions;
    QStringList texts;  // texts of the first page
    QString title;
    int pages = 0;
    PrinterSettings settings;
};

// Reads page index 0 and keeps the engine's order, so callers can compare the whole page with a
// literal list.
QStringList firstPageTexts(ReportEngine &e)
{
    QStringList out;
    for (const PageText &t : e.pageTexts(0))
        out << t.text;
    return out;
}

// Builds the smallest template that prints: one text object in a Summary band. That band comes
// once, after the rows, so aggregates cover the whole data, a plain field shows the last row, and
// the first page gives exactly one string to compare.
ReportTemplate oneTextTemplate(const QString &text)
{
    ReportTemplate t;
    ReportBand b;
    b.type = BandType::Summary;
    ReportObject o;
    o.rect = QRectF(0, 0, 100, 6);
    o.text = text;
    b.objects << o;
    t.bands << b;
    return t;
}

}  // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so every
// case starts with a new database, a logged-in user and an empty capture. Only m_dir lives across
// cases, so files left there must be removed or rewritten by the tests.
class TestReportManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newDatabaseHasSourceTemplates();
    void rightsEnableCommands_data();
    void rightsEnableCommands();
    void emptyGroupOnlyWarns();
    void documentDataThroughReportView();
    void listDataAndReportValues();
    void itemListPrintsCurrentItemPicture();
    void hashTemplatePrintsFileDesignsTableCopy();
    void oversizedTemplatesAreRefused_data();
    void oversizedTemplatesAreRefused();
    void printUsesSettingsAndCloses();
    void designerSavesIntoTable();
    void addCopiesSourceTemplate();
    void addDialogChecksName();
    void renameDialogAndRename();
    void deleteAsksFirst();
    void rightTakenAwayMeanwhileDeletesNothing();
    void defaultTemplatesForGroups();
    void printerSettings();

private:
    // Declared before m_user because the user is built on this database. Members are destroyed in
    // reverse order, so the user still goes first if cleanup() did not run.
    std::unique_ptr<test::TestDatabase> m_t;
    std::unique_ptr<test::TestUser> m_user;
    QTemporaryDir m_dir;
    Captured m_cap;
    db::Database &db() { return m_t->db(); }
    // Stores the template as XML under a group (ReportType) and a name, with an empty design user.
    // The values are bound, so names with quotes or a leading '#' arrive unchanged.
    void insertTemplate(const QString &type, const QString &name, const ReportTemplate &t)
    {
        test::seedExec(db(), QStringLiteral("Insert Into ReportTable (ReportType, ReportName, ReportFileName, ReportDesignUser) Values (:A1, :A2, :A3, '')"),
                  {{"A1", type}, {"A2", name}, {"A3", t.toXml()}});
    }
};

// Sets up in dependency order: the database, then its role as application database, then a reset
// session, and only then the user who logs in to that session.
void TestReportManager::init()
{
    m_t = std::make_unique<test::TestDatabase>();
    m_t->installAsAppDb();
    login().reset();
    // Set after the reset, which would otherwise clear it. The tests put their ini file and .rmf
    // templates in this directory, and the trailing slash belongs to the value.
    login().ExePath = m_dir.path() + QLatin1Char('/');
    // A user whose rights row holds the three report rights: the writes of
    // the templates read them there again.
    m_user = std::make_unique<test::TestUser>(db(), QStringLiteral("001"), QStringLiteral("张三"));
    m_user->allow({QStringLiteral("AddReport"), QStringLiteral("DeleteReport"), QStringLiteral("DesignReport")}).logIn();
    // The directory outlives a single test, so printer settings written by an earlier one would
    // otherwise still be there.
    QFile::remove(m_dir.filePath(QStringLiteral("kelvojxc.ini")));
    m_cap = Captured();
    // Stands in for the real preview, print and design windows, so no test waits for a person.
    // Tests that need more than this capture install their own hook over it.
    setReportOutputHook([this](ReportAction a, ReportEngine *e, TFrmReportDesigner *, const PrinterSettings &s) {
        m_cap.actions << a;
        m_cap.settings = s;
        // The engine is tested for null before use; without one, the texts, title and page count
        // of an earlier call stay as they were.
        if (e) {
            m_cap.texts = firstPageTexts(*e);
            m_cap.title = e->layout().title;
            m_cap.pages = e->pageCount();
        }
        return true;
    });
}

void TestReportManager::cleanup()
{
    // Goes first because the hooks capture this or a test's locals by reference, and those locals
    // are already gone when cleanup() runs.
    setReportOutputHook({});
    // The user refers to the database, so it is released before the application database is closed
    // and the test database is dropped.
    m_user.reset();
    closeAppDb();
    m_t.reset();
}

// Checks that a new database has both source rows: "pub" holds the list layout and "tbpub" the
// document layout. The comparison is made after parsing, so differences in how the XML is written
// do not matter.
void TestReportManager::newDatabaseHasSourceTemplates()
{
    for (const QString type : {"pub", "tbpub"}) {
        const QByteArray xml = db().scalar("Select ReportFileName From ReportTable Where ReportType = :A1", {{"A1", type}}).toByteArray();
        const ReportTemplate t = ReportTemplate::fromXml(xml);
        QVERIFY(t == (type == QLatin1String("pub") ? makeListTemplate() : makeDocumentTemplate()));
    }
}

// Each right is also tried alone, so a button tied to the wrong right shows up. With only the none
// and all rows, such a mix-up would pass.
void TestReportManager::rightsEnableCommands_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("design");
    QTest::newRow("none") << false << false << false;
    QTest::newRow("add only") << true << false << false;
    QTest::newRow("delete only") << false << true << false;
    QTest::newRow("design only") << false << false << true;
    QTest::newRow("all") << true << true << true;
}

void TestReportManager::rightsEnableCommands()
{
    QFETCH(bool, add);
    QFETCH(bool, del);
    QFETCH(bool, design);
    // Overrides the session's flags only; the user's row in the database still grants all three
    // rights. The button states below therefore follow the session.
    login().AddReport = add;
    login().DeleteReport = del;
    login().DesignReport = design;
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("送货单"), oneTextTemplate("x"));
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.show();
    QCOMPARE(f.windowTitle(), QStringLiteral("报表管理器"));
    QCOMPARE(f.findChild<QLabel *>("Label2")->text(), QStringLiteral("测试送货单"));
    // Add (SpeedButton4) and rename (SpeedButton7) share the add right, while preview
    // (SpeedButton1) stays enabled without any of the three.
    QCOMPARE(f.findChild<QPushButton *>("SpeedButton4")->isEnabled(), add);
    QCOMPARE(f.findChild<QPushButton *>("SpeedButton7")->isEnabled(), add);
    QCOMPARE(f.findChild<QPushButton *>("SpeedButton6")->isEnabled(), del);
    QCOMPARE(f.findChild<QPushButton *>("SpeedButton3")->isEnabled(), design);
    QVERIFY(f.findChild<QPushButton *>("SpeedButton1")->isEnabled());
    // A command without its right does nothing, even when called directly.
    MessageRecorder rec;
    const int before = db().scalar("Select Count(*) From ReportTable").toInt();
    // Only the case without the right is called, since with it the command would ask for
    // confirmation. The empty recorder shows that neither a question nor a warning came up.
    if (!del) {
        f.SpeedButton6Click();
        QCOMPARE(db().scalar("Select Count(*) From ReportTable").toInt(), before);
        QVERIFY(rec.messages.isEmpty());
    }
    // A designer that opened would have reached the hook and left an action in the capture.
    if (!design) {
        f.SpeedButton3Click();
        QVERIFY(m_cap.actions.isEmpty());
    }
}

// Runs each command that needs a selected report against a group with no templates. The user from
// init() has all three rights, so the warnings cannot be hidden by a missing right. SpeedButton4
// is left out because adding needs no selection.
void TestReportManager::emptyGroupOnlyWarns()
{
    MessageRecorder rec;
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("无模板组");
    f.show();
    QCOMPARE(f.ListBox1->count(), 0);
    const QList<QPair<void (TFrmReportSelect::*)(), QString>> cases = {
        {&TFrmReportSelect::SpeedButton1Click, "没有或没有选中可供预览的报表！"},
        {&TFrmReportSelect::SpeedButton2Click, "没有或没有选中可供打印的报表！"},
        {&TFrmReportSelect::SpeedButton3Click, "没有或没有选中可供设计的报表！"},
        {&TFrmReportSelect::SpeedButton7Click, "没有或没有选中可供重命名的报表！"},
        {&TFrmReportSelect::SpeedButton6Click, "没有或没有选中可供删除的报表！"}};
    for (const auto &c : cases) {
        // Cleared on each round so that a size of 1 means exactly one message for this command.
        rec.clear();
        (f.*c.first)();
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.last(), c.second);
        QCOMPARE(rec.lastIcon(), MsgIcon::Warning);
    }
    QVERIFY(m_cap.actions.isEmpty());
}

// Follows the EditFlag 1 path, where the manager itself reads the rows from TableName, keeps those
// whose AppFieldName equals AppNo and sorts them by SortField.
void TestReportManager::documentDataThroughReportView()
{
    test::seedExec(db(), db().ddl("CREATE TABLE RTestSales (SalesNo $TEXT, Itm $INT, ItemName $TEXT, Amount $FLOAT)"));
    // The table was created behind the schema cache. The manager accepts only names found in the
    // schema, so a cache loaded earlier could make it refuse this table.
    db().forgetSchemaCache();
    appDb().registerFieldNames({"SalesNo", "Itm", "ItemName", "Amount"});  // as the schema's own views are
    // Both dictionary rows go and only ItemName comes back, which leaves one field with a Chinese
    // caption and one that must fall back to its own name.
    test::seedExec(db(), "Delete From DBFieldTable Where FieldNo = 'ItemName' Or FieldNo = 'Amount'");
    test::seedExec(db(), "Insert Into DBFieldTable (FieldNo, FieldChineseName) Values ('ItemName', '商品名称')");
    // Itm 2 is inserted before Itm 1, so 螺母 can be last only if the sort is applied. The XC002 row
    // shows whether the filter works: with it the count would be 3 and the sum 119.
    const QList<QVariantList> rows = {{"XC001", 2, "螺母", 7.5}, {"XC001", 1, "螺丝", 12.5}, {"XC002", 1, "垫片", 99.0}};
    for (const auto &r : rows)
        test::seedExec(db(), "Insert Into RTestSales Values (:A1, :A2, :A3, :A4)", {{"A1", r[0]}, {"A2", r[1]}, {"A3", r[2]}, {"A4", r[3]}});
    // The same field is addressed by its caption as [商品名称] and by its name as ItemName, so both
    // ways of lookup are covered in one text.
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("明细"),
                   oneTextTemplate(QStringLiteral("[报表名称] [商品名称] [SalesNo] [COUNT()] [SUM(Amount)] [ChineseMoney(SUM(Amount))] [DGBToBig5(ItemName)]")));
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.EditFlag = 1;
    // Given in lower case although the table was created as RTestSales with a SalesNo column, so
    // the names must match the schema regardless of case.
    f.TableName = QStringLiteral("rtestsales");
    f.AppFieldName = QStringLiteral("salesno");
    f.AppNo = QStringLiteral("XC001");
    f.SortField = QStringLiteral("SalesNo, Itm");
    f.show();
    f.SpeedButton1Click();
    QCOMPARE(m_cap.actions, QList<ReportAction>{ReportAction::Preview});
    // Sorted by Itm: the last row is 螺母; the caption comes from DBFieldTable.
    QCOMPARE(m_cap.texts, QStringList{"测试送货单 螺母 XC001 2 20 贰零零零 螺母"});
    // Asks for the data directly, because captions do not appear in the printed text.
    const ReportData d = f.prepareData();
    QCOMPARE(d.caption(d.fieldIndex("ItemName")), QStringLiteral("商品名称"));
    QCOMPARE(d.caption(d.fieldIndex("Amount")), QStringLiteral("Amount"));  // no dictionary row: own name
    QVERIFY(f.isVisible());  // preview leaves the manager open

    // A view with no rows previews an empty report; names not in the schema are refused.
    f.AppNo = QStringLiteral("XC999");
    f.SpeedButton1Click();
    // The two empty fields leave three spaces in a row and the last one a trailing space, so the
    // spacing in this literal matters. The sums are 0, and 0.00 in ChineseMoney is 零零零.
    QCOMPARE(m_cap.texts, QStringList{"测试送货单   0 0 零零零 "});
    MessageRecorder rec;
    f.SortField = QStringLiteral("Itm; Delete From ReportTable");
    f.SpeedButton1Click();
    QCOMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.lastIcon(), MsgIcon::Error);
    // The source templates are still there, so the statement carried in the sort field was not
    // run.
    QVERIFY(db().scalar("Select Count(*) From ReportTable").toInt() > 0);
}

// Follows the EditFlag 2 path, where the rows come from the caller's model instead of a table the
// manager reads, and checks the report variables and the list's shortcut keys.
void TestReportManager::listDataAndReportValues()
{
    test::seedExec(db(), "Update CompanyTable Set CompanyName = '恒通商贸', CompanyPhone = '010-1234'");
    // A group the shipped database has no template for.
    insertTemplate(QStringLiteral("测试清单表"), QStringLiteral("清单"),
                   oneTextTemplate(QStringLiteral("[公司名称]|[公司电话]|[制表人]|[报表名称]|[COUNT()]|[SUM(N)]")));
    // Declared before the manager, which holds only a pointer to it, so the model is destroyed
    // after the manager.
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(QStringLiteral("Select 'A' AS ItemNo, 1.5 AS N Union All Select 'B', 2.5"), db().qdb()));
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试清单表");
    f.EditFlag = 2;
    f.MasterQuery = &model;
    f.show();
    QTest::keyClick(f.ListBox1, Qt::Key_F2);  // F2 in the list previews
    QCOMPARE(m_cap.actions, QList<ReportAction>{ReportAction::Preview});
    // The preparer 张三 is the name given to the user in init(), and 4 is 1.5 + 2.5 over the two
    // rows of the model.
    QCOMPARE(m_cap.texts, QStringList{"恒通商贸|010-1234|张三|测试清单表|2|4"});
    QTest::keyClick(f.ListBox1, Qt::Key_F3);  // F3 prints and closes
    // Only the last action is compared, since the preview from F2 is still in the list.
    QCOMPARE(m_cap.actions.last(), ReportAction::Print);
    QVERIFY(!f.isVisible());
}

void TestReportManager::itemListPrintsCurrentItemPicture()
{
    // Gives a plain 16 by 16 square as JPEG bytes, so one sampled pixel is enough to tell which
    // item's picture was printed.
    auto jpeg = [](QColor c) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(c);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        return bytes;
    };
    test::seedExec(db(), "Insert Into ItemTable (ItemNo, ItemName, ItemPicture) Values ('P1', '红', :A1)", {{"A1", jpeg(Qt::red)}});
    test::seedExec(db(), "Insert Into ItemTable (ItemNo, ItemName, ItemPicture) Values ('P2', '蓝', :A1)", {{"A1", jpeg(Qt::blue)}});
    ReportTemplate t;
    ReportBand detail;
    detail.type = BandType::Detail;
    detail.height = 20;
    ReportObject pic;
    pic.kind = ObjectKind::Picture;
    pic.rect = QRectF(0, 0, 20, 20);
    // For a picture object the text names the field that holds the image.
    pic.text = QStringLiteral("ItemPicture");
    detail.objects << pic;
    t.bands << detail;
    insertTemplate(QStringLiteral("商品资料表"), QStringLiteral("图片"), t);
    QSqlQueryModel model;
    // The query leaves ItemPicture out, so the image cannot come from the model; it has to be
    // looked up for the item of the row being printed. The order is fixed so that P1 is the upper
    // picture.
    model.setQuery(QSqlQuery(QStringLiteral("Select ItemNo, ItemName From ItemTable Where ItemNo In ('P1','P2') Order by ItemNo"), db().qdb()));
    QImage page;
    // Renders the page inside the hook, while the engine is at hand, because the capture from
    // init() keeps only texts.
    setReportOutputHook([&](ReportAction, ReportEngine *e, TFrmReportDesigner *, const PrinterSettings &) {
        page = e->pageImage(0, 50);
        return true;
    });
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("商品资料表");
    f.EditFlag = 2;
    f.MasterQuery = &model;
    f.show();
    f.SpeedButton1Click();
    QVERIFY(!page.isNull());
    // The image is rendered at 50 dots per inch and the layout is in millimetres, so this is about
    // 1.97 pixels per millimetre.
    const double dpm = 50 / 25.4;
    // Samples the middle of the picture, 10 into its 20 by 20 rectangle. The second picture lies
    // one band height of 20 lower, hence 30. The pixels are (49, 43) and (49, 82).
    const QColor first = page.pixel(int((15 + 10) * dpm), int((12 + 10) * dpm));
    const QColor second = page.pixel(int((15 + 10) * dpm), int((12 + 30) * dpm));
    // JPEG is lossy, so the colours are compared with wide limits instead of exact red and blue.
    QVERIFY2(first.red() > 200 && first.blue() < 80, qPrintable(first.name()));
    QVERIFY2(second.blue() > 200 && second.red() < 80, qPrintable(second.name()));
}

// A name that starts with '#' prints from the .rmf file of the same name without the '#', but the
// designer opens the copy in the table. The two copies hold different texts here, so the result
// shows which one was used.
void TestReportManager::hashTemplatePrintsFileDesignsTableCopy()
{
    ReportTemplate fileCopy = oneTextTemplate(QStringLiteral("文件模板[COUNT()]"));
    QFile file(m_dir.filePath(QStringLiteral("送货单.rmf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fileCopy.toXml());
    file.close();
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("#送货单"), oneTextTemplate(QStringLiteral("表中模板")));
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(QStringLiteral("Select 1 AS X"), db().qdb()));
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.EditFlag = 2;
    f.MasterQuery = &model;
    f.show();
    f.SpeedButton1Click();
    // The model has one row, so the file's [COUNT()] prints 1.
    QCOMPARE(m_cap.texts, QStringList{"文件模板1"});

    ReportTemplate designed;
    // The designer's template is not part of the usual capture, so this hook copies it out.
    setReportOutputHook([&](ReportAction, ReportEngine *, TFrmReportDesigner *d, const PrinterSettings &) {
        designed = d->reportTemplate();
        return true;
    });
    f.SpeedButton3Click();
    QCOMPARE(designed.bands.at(0).objects.at(0).text, QStringLiteral("表中模板"));

    // A missing file fails with its path and leaves the manager open.
    QFile::remove(file.fileName());
    MessageRecorder rec;
    f.SpeedButton1Click();
    QVERIFY(rec.last().contains(QStringLiteral("送货单.rmf")));
    QVERIFY(f.isVisible());
}

// A stored template or a template file past the bounds of a template is
// refused with the reason, before anything is laid out; the manager stays.
void TestReportManager::oversizedTemplatesAreRefused_data()
{
    QTest::addColumn<bool>("inFile");
    QTest::addColumn<QString>("fault");  // bytes, objects, text
    QTest::addColumn<QString>("reason");
    // Crosses both places a template can come from with the three limits. The reason column is the
    // part of the message that tells which limit was hit.
    for (bool inFile : {false, true}) {
        const char *where = inFile ? "file: " : "stored: ";
        QTest::newRow(qPrintable(where + QString("size"))) << inFile << "bytes" << "MB";
        QTest::newRow(qPrintable(where + QString("objects"))) << inFile << "objects" << "对象";
        QTest::newRow(qPrintable(where + QString("text"))) << inFile << "text" << "字符";
    }
}

void TestReportManager::oversizedTemplatesAreRefused()
{
    QFETCH(bool, inFile);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QByteArray xml;
    if (fault == "bytes") {
        // Megabytes into the shared server are a load test of their own.
        if (!inFile && !db().isSqlite())
            QSKIP("the stored size is checked on SQLite");
        // A template that reads well, padded past the size bound.
        xml = oneTextTemplate(QStringLiteral("模板")).toXml();
        // Spaces after the root element are allowed in XML. The padding brings the total to
        // kMaxTemplateBytes + 1, the smallest size that is too large.
        xml.append(QByteArray(int(kMaxTemplateBytes) + 1 - int(xml.size()), ' '));
    } else if (fault == "objects") {
        // Objects written as short as the format allows.
        xml = "<KelvoReport version=\"1\"><Band type=\"Summary\">";
        // The loop includes the limit itself, so it writes kMaxTemplateObjects + 1 objects. They
        // are kept short so that the byte limit is not what refuses the template.
        for (int i = 0; i <= kMaxTemplateObjects; ++i)
            xml += "<Object kind=\"Text\"/>";
        xml += "</Band></KelvoReport>";
    } else {
        // One character over the limit in a single object, using a Chinese character so that
        // characters and bytes are not the same count.
        xml = oneTextTemplate(QString(kMaxObjectTextChars + 1, QChar(0x5b57))).toXml();
    }
    QString name = QStringLiteral("送货单");
    if (inFile) {
        QFile file(m_dir.filePath(QStringLiteral("送货单.rmf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();
        name.prepend(QLatin1Char('#'));
    }
    // Written directly because insertTemplate() takes a ReportTemplate and would store its own XML
    // in place of these exact bytes. In the file cases the table copy stays empty.
    test::seedExec(db(), QStringLiteral("Insert Into ReportTable (ReportType, ReportName, ReportFileName, ReportDesignUser) Values (:A1, :A2, :A3, '')"),
              {{"A1", QStringLiteral("测试送货单")}, {"A2", name}, {"A3", inFile ? QByteArray() : xml}});
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(QStringLiteral("Select 1 AS X"), db().qdb()));
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.EditFlag = 2;
    f.MasterQuery = &model;
    f.show();
    MessageRecorder rec;
    f.SpeedButton1Click();  // preview
    // An empty list means the output hook was not reached, so the refusal came before any preview.
    QVERIFY(m_cap.actions.isEmpty());
    QCOMPARE(rec.messages.size(), 1);
    QVERIFY2(rec.last().startsWith(QStringLiteral("报表模板")) && rec.last().contains(reason), qPrintable(rec.last()));
    QVERIFY(f.isVisible());
    // The directory is shared with the following rows and tests, so the large file is not left
    // behind.
    if (inFile)
        QFile::remove(m_dir.filePath(QStringLiteral("送货单.rmf")));
}

// Checks that printing passes the ini file's settings on to the output and then closes the manager
// as accepted, unlike preview, which leaves it open.
void TestReportManager::printUsesSettingsAndCloses()
{
    // Writes to the directory set as ExePath in init(), before the manager prints.
    IniFile ini(login().ExePath);
    ini.writeBool("Printer", "ShowPrintDialog", true);
    ini.writeString("Printer", "DefaultPrint", "办公室打印机");
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(QStringLiteral("Select 1 AS X"), db().qdb()));
    TFrmReportSelect f;
    // The source group serves as an ordinary group here, so the test needs no template of its own.
    f.ReportType = QStringLiteral("pub");
    f.EditFlag = 2;
    f.MasterQuery = &model;
    f.show();
    f.SpeedButton2Click();
    QCOMPARE(m_cap.actions, QList<ReportAction>{ReportAction::Print});
    QVERIFY(m_cap.settings.showPrintDialog);
    QCOMPARE(m_cap.settings.defaultPrint, QStringLiteral("办公室打印机"));
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(!f.isVisible());
    QVERIFY(m_cap.texts.contains(QStringLiteral("pub")));  // the list layout titles with the group name
}

// Drives the designer from inside the hook, while the manager's design command is still running,
// and then checks saving once more by calling saveDesignedReport() directly.
void TestReportManager::designerSavesIntoTable()
{
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("送货单"), makeListTemplate());
    test::seedExec(db(), "Update ReportTable Set ReportDesignUser = '009', ReportDesignDate = '2020-01-02 03:04:05' Where ReportName = '送货单'");
    QSqlQueryModel model;
    model.setQuery(QSqlQuery(QStringLiteral("Select 'A' AS ItemNo, 3.5 AS Amount"), db().qdb()));
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.EditFlag = 2;
    f.MasterQuery = &model;
    f.show();
    // Each flag starts at the opposite of what is expected, so the test fails if the hook never
    // runs.
    bool saved = false, savedAfterDelete = true, expanded = false, clean = false;
    setReportOutputHook([&](ReportAction a, ReportEngine *, TFrmReportDesigner *d, const PrinterSettings &) -> bool {
        if (a != ReportAction::Design)
            return false;
        // The automatic list became editable objects; put the firm's name in a new band.
        expanded = d->reportTemplate().autoLayout == AutoLayout::None && d->reportTemplate().bandIndex(BandType::Detail) >= 0;
        // The calls below name no band or object and rely on their order: the variable goes into
        // the band just added, and the rectangle and alignment apply to the object just inserted.
        d->addBand(BandType::PageHeader);
        d->insertVariable(QStringLiteral("公司名称"));
        d->setObjectRect(QRectF(20, 1, 80, 6));
        d->setObjectAlignment(Qt::AlignCenter);
        saved = d->save();
        clean = !d->isModified();
        // Removes the row while the designer is still open. The second save must then report
        // failure and not create the report again, which the count of 0 below confirms.
        test::seedExec(db(), "Delete From ReportTable Where ReportName = '送货单'");
        savedAfterDelete = d->save();
        return true;
    });
    f.SpeedButton3Click();
    QVERIFY(expanded);
    QVERIFY(saved);
    QVERIFY(clean);
    QVERIFY(!savedAfterDelete);
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportName = '送货单'").toInt(), 0);

    // Saved content, user and date untouched: check on a second save before the delete.
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("送货单"), makeListTemplate());
    test::seedExec(db(), "Update ReportTable Set ReportDesignUser = '009' Where ReportName = '送货单'");
    ReportTemplate t = oneTextTemplate(QStringLiteral("[公司名称]"));
    QVERIFY(f.saveDesignedReport(QStringLiteral("送货单"), t));
    QSqlQuery q = db().exec("Select ReportFileName, ReportDesignUser From ReportTable Where ReportName = '送货单'");
    QVERIFY(q.next());
    QVERIFY(ReportTemplate::fromXml(q.value(0).toByteArray()) == t);
    // The user logged in is 001, so 009 here shows that saving a design does not take over the
    // design user.
    QCOMPARE(q.value(1).toString(), QStringLiteral("009"));
}

void TestReportManager::addCopiesSourceTemplate()
{
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.show();
    // SpeedButton4Click() blocks in a modal dialog, so the input is queued beforehand and runs in
    // the dialog's own event loop. Without it the test would hang there.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TfrmCreateReport *>(QApplication::activeModalWidget());
        QVERIFY(d);
        QCOMPARE(d->findChild<QLineEdit *>("Edit1")->text(), QStringLiteral("测试送货单"));
        // The blanks around the name must be trimmed; the list and the table are expected to hold
        // 套打送货单.
        d->findChild<QLineEdit *>("Edit2")->setText(QStringLiteral("  套打送货单 "));
        d->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        d->findChild<QPushButton *>("BitBtn1")->click();
    });
    f.SpeedButton4Click();
    QCOMPARE(f.ListBox1->count(), 1);
    QCOMPARE(f.ListBox1->item(0)->text(), QStringLiteral("套打送货单"));
    QSqlQuery q = db().exec("Select ReportFileName, ReportDesignUser, ReportDesignDate From ReportTable Where ReportType = '测试送货单'");
    QVERIFY(q.next());
    // With CheckBox1 ticked, the new report starts as a copy of the document layout.
    QVERIFY(ReportTemplate::fromXml(q.value(0).toByteArray()) == makeDocumentTemplate());
    // Adding records the logged-in user and a design date, in contrast to saving a design, which
    // keeps the stored user.
    QCOMPARE(q.value(1).toString(), QStringLiteral("001"));
    QVERIFY(!q.value(2).toString().isEmpty());
}

// Opens the dialog without a modal loop and calls the button's handler directly, so the refusals
// can be checked one after another on the same dialog.
void TestReportManager::addDialogChecksName()
{
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("送货单"), makeListTemplate());
    MessageRecorder rec;
    TfrmCreateReport d;
    d.ReportType = QStringLiteral("测试送货单");
    d.show();
    QCOMPARE(d.windowTitle(), QStringLiteral("新增报表"));
    QVERIFY(!d.Edit1->isEnabled());
    QCOMPARE(d.Edit2->maxLength(), 50);
    // A name of blanks counts as empty.
    d.Edit2->setText(QStringLiteral("   "));
    d.BitBtn1Click();
    QCOMPARE(rec.last(), QStringLiteral("报表名称不可为空！"));
    d.Edit2->setText(QStringLiteral("送货单"));
    d.BitBtn1Click();
    QCOMPARE(rec.last(), QStringLiteral("报表名称已存在！"));
    QCOMPARE(rec.lastIcon(), MsgIcon::Warning);
    // A refusal keeps the dialog open for another try.
    QVERIFY(d.isVisible());
    d.Edit2->setText(QStringLiteral("O'Neil 单"));  // a quote is data, not SQL
    d.BitBtn1Click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.ReportName, QStringLiteral("O'Neil 单"));
}

void TestReportManager::renameDialogAndRename()
{
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("送货单"), makeListTemplate());
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("发票"), makeListTemplate());
    MessageRecorder rec;
    {
        // The dialog is first tested alone in its own scope, so it is gone before the manager
        // opens another one.
        TFrmRenameReport d;
        d.ReportType = QStringLiteral("测试送货单");
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("报表重命名"));
        d.BitBtn1Click();
        QCOMPARE(rec.last(), QStringLiteral("报表名称录入不可为空！"));
        d.Edit1->setText(QStringLiteral("送货单"));  // unchanged name
        d.BitBtn1Click();
        QCOMPARE(rec.last(), QStringLiteral("没有改变报表名称或报表名称已存在！"));
        // The refused name is selected as a whole, so typing replaces it.
        QCOMPARE(d.Edit1->selectedText(), QStringLiteral("送货单"));
    }
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.show();
    f.ListBox1->setCurrentRow(1);
    // The order of the list is not assumed: whichever report stands in row 1 is renamed, and its
    // old name is kept for the check on the table.
    const QString old = f.ListBox1->currentItem()->text();
    // Queued before the command for the same reason as in the add test: the rename dialog blocks
    // until it is answered.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFrmRenameReport *>(QApplication::activeModalWidget());
        QVERIFY(d);
        d->Edit1->setText(QStringLiteral("新送货单"));
        d->BitBtn1->click();
    });
    rec.clear();
    f.SpeedButton7Click();
    QCOMPARE(rec.last(), QStringLiteral("报表重命名成功！"));
    QCOMPARE(rec.lastIcon(), MsgIcon::Information);
    QCOMPARE(f.ListBox1->item(1)->text(), QStringLiteral("新送货单"));
    // The old name must be gone and the new one present exactly once, which rules out a copy made
    // in place of a rename.
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportName = :A1", {{"A1", old}}).toInt(), 0);
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportName = '新送货单'").toInt(), 1);
}

void TestReportManager::deleteAsksFirst()
{
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("#送货单"), makeListTemplate());
    QFile file(m_dir.filePath(QStringLiteral("送货单.rmf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(makeListTemplate().toXml());
    file.close();
    MessageRecorder rec;
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.show();
    // Sets the reply the recorder gives to the next question, so it must come before the command
    // that asks.
    rec.answer(false);
    f.SpeedButton6Click();
    QCOMPARE(rec.last(), QStringLiteral("确定要删除选中的报表吗？"));
    QCOMPARE(rec.lastIcon(), MsgIcon::Question);
    QCOMPARE(f.ListBox1->count(), 1);
    rec.answer(true);
    f.SpeedButton6Click();
    QCOMPARE(f.ListBox1->count(), 0);
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportType = '测试送货单'").toInt(), 0);
    QVERIFY(QFile::exists(file.fileName()));  // the file is not touched
}

// The button state comes from the login, but the delete reads the user's rights row again, so a
// right withdrawn in between still counts.
void TestReportManager::rightTakenAwayMeanwhileDeletesNothing()
{
    insertTemplate(QStringLiteral("测试送货单"), QStringLiteral("#送货单"), makeListTemplate());
    MessageRecorder rec;
    TFrmReportSelect f;
    f.ReportType = QStringLiteral("测试送货单");
    f.show();
    QVERIFY(f.findChild<QPushButton *>("SpeedButton6")->isEnabled());
    // A second connection plays another user's session, so this manager and its login are not told
    // of the change.
    auto other = m_t->connectAgain();
    test::seedExec(other, "Update SetUserTable Set DeleteReport = 0 Where SetUserNo = '001'");
    // The question is answered with yes, so only the missing right can stop the delete.
    rec.answer(true);
    f.SpeedButton6Click();
    QCOMPARE(rec.last(), QStringLiteral("您不具备使用本程式的权限！"));
    QCOMPARE(f.ListBox1->count(), 1);
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportType = '测试送货单'").toInt(), 1);
}

void TestReportManager::defaultTemplatesForGroups()
{
    insertTemplate(QStringLiteral("测试单据"), QStringLiteral("我的"), oneTextTemplate("x"));
    // Groups the shipped database has no template for (but 测试单据 here).
    const QStringList groups = {QStringLiteral("测试送货单"), QStringLiteral("测试单据"), QStringLiteral("测试资料表")};
    // Written for the screen that prints them: its right opens the writes.
    QCOMPARE(test::refusal([&] { ensureDefaultTemplates(db(), "FrmFindCheckStocksReport", groups); }),
             QStringLiteral("您不具备使用本程式的权限！"));
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportType = '测试送货单'").toInt(), 0);
    m_user->grant(QStringLiteral("FrmFindCheckStocksReport"));
    // Three groups are asked for, but 测试单据 already has a report, so two templates are written.
    QCOMPARE(ensureDefaultTemplates(db(), "FrmFindCheckStocksReport", groups, TemplateStyle::Document), 2);
    // Running it again adds nothing, since each group now has a template.
    QCOMPARE(ensureDefaultTemplates(db(), "FrmFindCheckStocksReport", groups), 0);
    // A group with a report of its own keeps just that one and gets no default beside it.
    QCOMPARE(db().scalar("Select Count(*) From ReportTable Where ReportType = '测试单据'").toInt(), 1);
    const QByteArray xml = db().scalar("Select ReportFileName From ReportTable Where ReportType = '测试送货单' And ReportName = :A1",
                                       {{"A1", defaultTemplateName()}}).toByteArray();
    QVERIFY(ReportTemplate::fromXml(xml) == makeDocumentTemplate());
    // Sources come back when missing.
    test::seedExec(db(), "Delete From ReportTable Where ReportType = 'pub'");
    // The source templates are checked even with no groups given. Only "pub" was deleted, so the
    // count is 1.
    QCOMPARE(ensureDefaultTemplates(db(), "FrmFindCheckStocksReport", {}), 1);
}

void TestReportManager::printerSettings()
{
    // Screens are found regardless of the case of their name, as the two spellings show.
    QVERIFY(ui::ScreenRegistry::instance().find(QStringLiteral("FRMPRINTSET")));
    QCOMPARE(ui::ScreenRegistry::instance().find(QStringLiteral("frmPrintSet"))->kind, ui::ScreenKind::Modal);
    // Replaces the list of installed printers, so the test does not depend on the machine it runs
    // on.
    TfrmPrintSet::setPrinterSource([] { return QStringList{"仓库打印机", "办公室打印机"}; });
    IniFile(login().ExePath).writeString("Printer", "DefaultPrint", "办公室打印机");
    MessageRecorder rec;
    {
        TfrmPrintSet d;
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("打印机设置"));
        QCOMPARE(d.cob_DefaultPrint->count(), 2);
        QCOMPARE(d.cob_DefaultPrint->currentText(), QStringLiteral("办公室打印机"));
        QVERIFY(!d.chk_ShowSelectPrint->isChecked());
        // Index -1 means no printer is chosen. Together with the ticked box this is the
        // combination the dialog refuses.
        d.cob_DefaultPrint->setCurrentIndex(-1);
        d.chk_ShowSelectPrint->setChecked(true);
        d.BitBtn1Click();
        QCOMPARE(rec.last(), QStringLiteral("当设置【列印时不显示打印机选择窗口】时，必需指定默认打印机名称！"));
        QVERIFY(d.isVisible());
        d.cob_DefaultPrint->setCurrentIndex(0);
        d.BitBtn1Click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    PrinterSettings s = PrinterSettings::load();
    // The message describes the ticked box as printing without the printer choice window, yet it
    // is stored as showPrintDialog true. Go by this pairing, not by the name.
    QVERIFY(s.showPrintDialog);
    QCOMPARE(s.defaultPrint, QStringLiteral("仓库打印机"));
    {
        // A printer that is no longer installed: none selected; unticked saves empty.
        IniFile(login().ExePath).writeString("Printer", "DefaultPrint", "旧打印机");
        TfrmPrintSet d;
        d.show();
        // The tick saved by the first dialog is read back here, while the printer name was
        // overwritten just above.
        QVERIFY(d.chk_ShowSelectPrint->isChecked());
        QCOMPARE(d.cob_DefaultPrint->currentIndex(), -1);
        // Without the tick a printer is not required, so the dialog can be confirmed with none
        // selected.
        d.chk_ShowSelectPrint->setChecked(false);
        d.BitBtn1Click();
    }
    s = PrinterSettings::load();
    QVERIFY(!s.showPrintDialog);
    QCOMPARE(s.defaultPrint, QString());
    // The source is static and would outlast this test, so it is set back to an empty function.
    TfrmPrintSet::setPrinterSource({});
}

KELVO_TEST_MAIN(TestReportManager)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_reportmanager.moc"
