// KELVO_DB_TEST
// The master-data list window and its editor frame, on a list over
// WarehouseTable: rights, search, title sort, status line, export, print,
// add/modify/delete.

#include "core/appcontext.h"
#include "platform/session.h"
#include "core/masterrows.h"
#include "db/dialect.h"
#include "masterdata/masterlist.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/frmgridset.h"
#include "platform/messagebox.h"
#include "report/frmreportselect.h"
#include "fixtures.h"
#include "testdb.h"
#include "waits.h"

#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <functional>
#include <utility>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;

namespace {

// Fills the editor frame for one warehouse with two line edits. The overrides hand its values over
// as maps keyed by column name, so the map keys must match the columns of WarehouseTable. It has
// no Q_OBJECT of its own, which is why the tests reach it with dynamic_cast.
class WarehouseEditor : public TFrmMasterEditor {
public:
    explicit WarehouseEditor(TFrmMasterList *list)
        : TFrmMasterEditor(list, "FrmEditWarehouse", "仓库资料编辑", "上一笔", "下一笔")
    {
        auto *lay = new QFormLayout(Body);
        Edit1 = new QLineEdit(Body);
        // The object name matters: noRightsRowDisablesCommandsButEditorOpens finds this field with
        // findChild by the name "Edit1", through the base class pointer.
        Edit1->setObjectName("Edit1");
        Edit2 = new QLineEdit(Body);
        Edit2->setObjectName("Edit2");
        lay->addRow("仓库编号", Edit1);
        lay->addRow("仓库名称", Edit2);
    }
    QLineEdit *Edit1, *Edit2;

protected:
    void clearFields() override
    {
        Edit1->clear();
        Edit2->clear();
    }
    // A column that is NULL or absent from the row gives an empty text, as QVariant turns both
    // into an empty string.
    void LoadRecord(const QVariantMap &row) override
    {
        Edit1->setText(row.value("WarehouseNo").toString());
        Edit2->setText(row.value("WarehouseName").toString());
    }
    // Only adding demands a key, since the key field is disabled while a record is modified. The
    // text is trimmed first, so a key of blanks alone counts as empty.
    bool checkFields(bool add) override
    {
        if (add && Edit1->text().trimmed().isEmpty()) {
            ui::msgWarning("仓库编号不能为空！", this);
            Edit1->setFocus();
            return false;
        }
        return true;
    }
    // Both values are trimmed here, so what is typed as " 00 " is written as "00".
    // addTwiceModifyAndDelete looks the rows up by the trimmed values.
    QVariantMap fieldValues() const override
    {
        return {{"WarehouseNo", Edit1->text().trimmed()}, {"WarehouseName", Edit2->text().trimmed()}};
    }
    QWidget *keyField() const override { return Edit1; }
    // Leaves the form ready for the next entry: after an accepted add both fields are empty and
    // the key has the focus. The test types warehouse 06 straight after 00 in the same open
    // editor.
    void afterAdd() override
    {
        clearFields();
        Edit1->setFocus();
    }
    QString addFailure() const override { return "仓库资料保存失败。"; }
};

// Settings shared by the warehouse tests; only the title sort varies. formName must match the
// FormName of the rights rows the tests insert, and the order of searchFields fixes the numbers
// used in search_data.
MasterListConfig warehouseConfig(bool titleSort = false)
{
    MasterListConfig c;
    c.formName = "FrmWarehouse";
    c.caption = "仓库基本资料维护";
    c.table = "WarehouseTable";
    c.keyField = "WarehouseNo";
    c.openSql = "Select * From WarehouseTable Order by WarehouseNo";
    c.orderBy = "WarehouseNo";
    c.searchFields = {{"仓库编号", "WarehouseNo"},   {"仓库名称", "WarehouseName"}, {"管理员编号", "WarehouseStorer"},
                      {"仓库位置", "WarehouseArea"}, {"备注信息", "WarehouseNote"}};
    // Index into searchFields counted from 0, so a new list starts on 仓库名称. Tests that type a
    // keyword without touching ComboBox1 search by name for this reason.
    c.defaultSearchIndex = 1;
    c.titleSort = titleSort;
    c.reportName = "仓库资料表";
    c.modifyEmptyWarning = "没有可供修改的仓库资料，您无法进行修改作业。";
    c.deleteEmptyWarning = "没有可供删除的记录，您无法进行删除作业。";
    c.deleteQuestion = "确定要删除当前仓库资料吗？";
    c.createEditor = [](TFrmMasterList *l) { return new WarehouseEditor(l); };
    c.master = masters::Master::Warehouse;
    return c;
}

// The warehouse numbers in grid order from top to bottom, so one comparison checks both which rows
// are shown and how they are sorted.
QStringList keys(TFrmMasterList &l)
{
    QStringList out;
    for (int i = 0; i < l.DBGridEh1->rowCount(); ++i)
        out << l.DBGridEh1->value(i, "WarehouseNo").toString();
    return out;
}

// A file that cannot be opened gives an empty string, so a missing export shows up as a failed
// content check in the caller.
QString readText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Answers the questions like MessageRecorder and, at the first question,
// lets another workstation work first.
class QuestionHook : public ui::MessageRecorder {
public:
    std::function<void()> atQuestion;
    bool show(QWidget *parent, const QString &text, ui::MsgIcon icon, bool okCancel) override
    {
        // okCancel tells a question from a plain message, so a refusal never starts the hook.
        // exchange empties atQuestion before the call, so it runs once and must be set again for
        // the next delete. It runs ahead of the recorded answer, which places the other
        // workstation's write between the question and the OK.
        if (okCancel && atQuestion)
            std::exchange(atQuestion, nullptr)();
        return ui::MessageRecorder::show(parent, text, icon, okCancel);
    }
};

}  // namespace

// Each test works on its own database: init builds and fills it, cleanup drops it, and the lists
// are locals of the test functions, so they are gone before the database is. Dialogs are modal, so
// a test queues a zero timer first and then triggers the command; the timer fires inside the
// dialog's event loop and must close the dialog for the command to return.
class TstMasterList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noRightsRowDisablesCommandsButEditorOpens();
    void rightsRowEnablesCommands();
    void search_data();
    void search();
    void titleSortFirstDescending();
    void exportNames_data();
    void exportNames();
    void exportFilesReadBack();
    void printAndGridSettings();
    void addTwiceModifyAndDelete();
    void deleteWhileAnotherWorkstationUsesTheRow();
    void categoryTreeFiltersList();
    void refreshShowsOtherWorkstationsChanges();

private:
    void grantAll();
    void logInAsEmployee();
    std::unique_ptr<test::TestDatabase> t;
    // Lives as long as the test object, unlike the database, and is removed with its contents at
    // the end.
    QTemporaryDir dir;
};

void TstMasterList::initTestCase()
{
    login().ExePath = dir.path() + "/";
}

void TstMasterList::init()
{
    // init runs before every data row as well, so each row of search_data also starts from the
    // same four warehouses.
    t = std::make_unique<test::TestDatabase>();
    t->installAsAppDb();
    // U1 logged in, with no rights of any form, on both connections.
    test::logInUser(t->db(), "U1");
    auto &d = t->db();
    // Adds a field description only for columns that have none yet; scalar gives an invalid value
    // when no row is found. WarehouseNo gets the caption 仓库编号, which the export test looks for in
    // the files, and the others get their column name.
    for (const QString &c : d.columns("WarehouseTable"))
        if (!d.scalar("Select 1 From DBFieldTable Where FieldNo=:A1", {{"A1", c}}).isValid())
            test::seedExec(d, "Insert Into DBFieldTable (FieldNo, FieldChineseName, FieldType) Values (:A1, :A2, 'string')",
                   {{"A1", c}, {"A2", c == "WarehouseNo" ? "仓库编号" : c}});
    test::seedExec(d, "Delete From WarehouseTable");
    // The values are picked for the searches: two notes are NULL, '50%_x' and '50 x' differ only
    // in the wildcard characters, one name has blanks around it and one contains a quote. Changing
    // a value means checking the expected rows in search_data.
    test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName, WarehouseArea, WarehouseNote) Values "
           "('01', '总仓', 'A区', NULL), ('02', '门市仓', 'B区', '50%_x'), ('03', ' 外仓 ', 'C区', '50 x'), "
           "('04', 'O''Neil仓', 'A区', NULL)");
}

void TstMasterList::cleanup() { t.reset(); }

// U1, logged in, may open the warehouses with every command: the writes
// read his rights again.
void TstMasterList::grantAll()
{
    // The row counts for U1 and this form only. It is inserted before the list is built, in the
    // tests that need the commands enabled.
    test::seedExec(t->db(), "Insert Into SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, SearchFlag, "
                 "ExportFlag, PrintFlag, GridSetFlag) Values ('U1', 'FrmWarehouse', 1, 1, 1, 1, 1, 1, 1)");
}

// The employees' own list: the logged-in user is one of the employees it
// shows (E01), not a row of his own beside them.
void TstMasterList::logInAsEmployee()
{
    // Without this delete U1 would be a fourth row in the employee list, and
    // categoryTreeFiltersList expects three. Both callers insert E01 before they call this.
    test::seedExec(t->db(), "Delete From UserTable Where UserNo = 'U1'");
    test::logInUser(t->db(), "E01");
}

void TstMasterList::noRightsRowDisablesCommandsButEditorOpens()
{
    TFrmMasterList l(warehouseConfig());
    // The list lives on the stack. If closing it deleted it, its memory would be freed by the
    // event loop and destroyed again at the end of the scope. The other tests switch the attribute
    // off for the same reason.
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    for (QAction *a : {l.AddButton, l.EditButton, l.DeleteButton, l.ExportButton, l.PrintButton, l.dxBarButton1,
                       l.AddMenu, l.EditMenu, l.DeleteMenu, l.PrintMenu, l.ExcelMenu})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Comes from defaultSearchIndex 1, the second entry of searchFields.
    QCOMPARE(l.ComboBox1->currentText(), QString("仓库名称"));
    QCOMPARE(keys(l), (QStringList{"01", "02", "03", "04"}));
    QCOMPARE(l.StatusPanel->text(), QString("共有4条记录，当前处在第1条！"));

    // A double-click opens the editor in modify mode with OK disabled; the
    // record buttons page through the rows.
    bool checked = false;
    // Has to be queued before the signal below, which does not return until the editor is closed.
    // A failed QVERIFY in the lambda leaves only the lambda, so the flag checked is what proves
    // that it ran to its end.
    QTimer::singleShot(0, [&] {
        auto *ed = qobject_cast<TFrmMasterEditor *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        // Tag is 2 when the editor modifies and 1 when it adds, as addTwiceModifyAndDelete checks.
        QCOMPARE(ed->Tag, 2);
        QVERIFY(!ed->BitBtn1->isEnabled());
        auto *no = ed->findChild<QLineEdit *>("Edit1");
        QVERIFY(!no->isEnabled());
        QCOMPARE(no->text(), QString("01"));
        ed->NextButton->click();
        QCOMPARE(no->text(), QString("02"));
        // Paging moves the list's own current row, so the status line behind the editor follows
        // from 1 to 2.
        QCOMPARE(l.StatusPanel->text(), QString("共有4条记录，当前处在第2条！"));
        // Two clicks on purpose: the first goes from 02 back to 01, the second is made on the
        // first row and must stay there.
        ed->PriorButton->click();
        ed->PriorButton->click();
        QCOMPARE(no->text(), QString("01"));
        checked = true;
        // Closes the editor, which ends its event loop and lets the emit below return.
        ed->BitBtn2->click();
    });
    emit l.DBGridEh1->rowDoubleClicked(0);
    QVERIFY(checked);
}

void TstMasterList::rightsRowEnablesCommands()
{
    // Mixed flags show that each command follows its own column. The form name is in lower case
    // while the configuration says FrmWarehouse, so the match must ignore case.
    test::seedExec(t->db(), "Insert Into SetUserDetailTable (UserNo, FormName, AddFlag, EditFlag, DeleteFlag, ExportFlag, "
                 "PrintFlag, GridSetFlag) Values ('U1', 'frmwarehouse', 1, 0, 1, 0, 1, 0)");
    TFrmMasterList l(warehouseConfig());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(l.CanAdd && !l.CanEdit && l.CanDelete && !l.CanExport && l.CanPrint && !l.CanSetGrid);
    QVERIFY(l.AddButton->isEnabled() && l.AddMenu->isEnabled());
    QVERIFY(!l.EditButton->isEnabled() && !l.EditMenu->isEnabled());
    QVERIFY(l.PrintButton->isEnabled() && !l.ExportButton->isEnabled() && !l.dxBarButton1->isEnabled());
}

void TstMasterList::search_data()
{
    // field is an index into searchFields: 1 is the name, 3 the area, 4 the note.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("name") << 1 << "仓" << QStringList{"01", "02", "03", "04"};
    QTest::newRow("blanks kept") << 1 << " 外" << QStringList{"03"};
    QTest::newRow("quote") << 1 << "O'Neil" << QStringList{"04"};
    // The percent sign must be taken literally. As a wildcard "50%" would also match '50 x' and
    // bring in 03.
    QTest::newRow("percent") << 4 << "50%" << QStringList{"02"};
    // Found only as the two characters themselves in '50%_x'. Read as wildcards they would match
    // every note that is not empty, 02 and 03.
    QTest::newRow("underscore") << 4 << "%_" << QStringList{"02"};
    // An empty keyword is still a condition on the chosen column: 01 and 04 have a NULL note and
    // drop out.
    QTest::newRow("empty keyword skips nulls") << 4 << "" << QStringList{"02", "03"};
    // The stored areas are 'A区', so the search must ignore case.
    QTest::newRow("area") << 3 << "a区" << QStringList{"01", "04"};
}

void TstMasterList::search()
{
    QFETCH(int, field);
    QFETCH(QString, keyword);
    QFETCH(QStringList, rows);
    TFrmMasterList l(warehouseConfig());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // Field and keyword must both be set before the click, which is what runs the search.
    l.ComboBox1->setCurrentIndex(field);
    l.Edit1->setText(keyword);
    l.SpeedButton1->click();
    QCOMPARE(keys(l), rows);
}

void TstMasterList::titleSortFirstDescending()
{
    TFrmMasterList l(warehouseConfig(true));
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // Inserted after the list was read. As long as 05 stays out of the grid, the sorting is shown
    // to work on the rows in memory and not through a new query.
    test::seedExec(t->db(), "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('05', '后加')");
    const int noCol = l.DBGridEh1->columnIndex("WarehouseNo");
    const int areaCol = l.DBGridEh1->columnIndex("WarehouseArea");
    QVERIFY(noCol >= 0 && areaCol >= 0);
    // Emits the header's signal directly, so the test depends on neither mouse positions nor a
    // column being scrolled into view.
    auto click = [&](int c) { emit l.DBGridEh1->view()->horizontalHeader()->sectionClicked(c); };
    click(noCol);
    QCOMPARE(keys(l), (QStringList{"04", "03", "02", "01"}));  // in memory: no new row
    click(noCol);
    QCOMPARE(keys(l), (QStringList{"01", "02", "03", "04"}));
    click(noCol);
    QCOMPARE(keys(l), (QStringList{"04", "03", "02", "01"}));
    // A click on another column starts with descending again, so C区 comes first.
    click(areaCol);
    QCOMPARE(l.DBGridEh1->value(0, "WarehouseArea").toString(), QString("C区"));
    // The number column was last sorted descending. Going on from there would turn it ascending
    // with 01 on top; 04 shows that returning to a column starts anew.
    click(noCol);
    QCOMPARE(keys(l).first(), QString("04"));
    // A search comes back in the statement's order.
    l.Edit1->setText("");
    // The number is never NULL in these rows, so an empty keyword on it returns all of them. The
    // search reads the table, so 05 appears now and the clicked sort is dropped.
    l.ComboBox1->setCurrentIndex(0);
    l.SpeedButton1->click();
    QCOMPARE(keys(l), (QStringList{"01", "02", "03", "04", "05"}));

    // Lists without title sort keep their order on a click.
    TFrmMasterList plain(warehouseConfig(false));
    plain.setAttribute(Qt::WA_DeleteOnClose, false);
    plain.show();
    emit plain.DBGridEh1->view()->horizontalHeader()->sectionClicked(noCol);
    // If the click had sorted, the first click would be descending and 01 would not be on top.
    QCOMPARE(keys(plain).first(), QString("01"));
}

// Pairs of a typed name and a filter number with the name that is written: 1 is xlsx, 2 csv, 3
// htm, 4 rtf, 5 txt. The filter decides the format, and its extension is added unless the name
// already ends in it.
void TstMasterList::exportNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("written");
    QTest::newRow("appended") << "list" << 1 << "list.xlsx";
    // The extension is compared without regard to case and the user's spelling is kept.
    QTest::newRow("upper kept") << "list.XLSX" << 1 << "list.XLSX";
    // The dot belongs to the extension: "listxlsx" ends in the right letters but still gets
    // ".xlsx".
    QTest::newRow("no extension, however it ends") << "listxlsx" << 1 << "listxlsx.xlsx";
    QTest::newRow("xls is not the workbook's name") << "list.xls" << 1 << "list.xls.xlsx";
    // An extension of another format counts as part of the name, so filter 2 makes "a.txt.csv".
    QTest::newRow("csv") << "a.txt" << 2 << "a.txt.csv";
    QTest::newRow("htm") << "page.htm" << 3 << "page.htm";
    QTest::newRow("rtf") << "doc" << 4 << "doc.rtf";
    QTest::newRow("txt") << "plain" << 5 << "plain.txt";
}

void TstMasterList::exportNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    QFETCH(QString, written);
    // The function is static, so no list or window is needed here.
    QCOMPARE(TFrmMasterList::exportFileName(chosen, filter), written);
}

void TstMasterList::exportFilesReadBack()
{
    grantAll();
    TFrmMasterList l(warehouseConfig(true));
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // The first click sorts descending, which puts 04 (O'Neil仓) above 01 (总仓). The order check on
    // the CSV file below rests on this.
    emit l.DBGridEh1->view()->horizontalHeader()->sectionClicked(l.DBGridEh1->columnIndex("WarehouseNo"));
    QTemporaryDir out;
    // Through the export command with the save dialog answered.
    TFrmMasterList::setSaveFileAsker([&](QWidget *, int *filter) {
        *filter = 2;
        return out.filePath("list");
    });
    l.ExportButton->trigger();
    // The asker is static and holds a reference to the local out, so it must be cleared before
    // this function ends or a later export would use a dead directory.
    TFrmMasterList::setSaveFileAsker({});
    const QString csv = readText(out.filePath("list.csv"));
    QVERIFY2(csv.contains("仓库编号"), qPrintable(csv));
    QVERIFY(csv.indexOf("O'Neil仓") < csv.indexOf("总仓"));  // rows as sorted on screen
    QVERIFY(csv.contains("门市仓"));

    for (int f : {3, 5}) {
        // exportToFile returns the name it really wrote, extension included, so the file is read
        // back through that and not through the name passed in.
        const QString name = l.exportToFile(out.filePath("list"), f);
        QVERIFY(!name.isEmpty());
        const QString text = readText(name);
        QVERIFY2(text.contains("门市仓") && text.contains("仓库编号") && text.contains("O'Neil"), qPrintable(name));
    }
    const QString rtf = l.exportToFile(out.filePath("list"), 4);
    QVERIFY(QFileInfo(rtf).size() > 0);
    // Only the signature that opens an RTF file is checked, not the text in it.
    QVERIFY(readText(rtf).startsWith("{\\rtf"));

    const QString xls = l.exportToFile(out.filePath("list"), 1);
    QCOMPARE(QFileInfo(xls).fileName(), QString("list.xlsx"));
    QProcess unzip;
    // An xlsx file is a zip archive that can keep its cell texts in xl/sharedStrings.xml; "-p"
    // prints that entry to standard output. The test needs the unzip program on the path;
    // waitForFinished returns false if it cannot be started.
    unzip.start("unzip", {"-p", xls, "xl/sharedStrings.xml"});
    QVERIFY(unzip.waitForFinished(test::kWorkWaitMs));
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY2(strings.contains("门市仓") && strings.contains("仓库编号"), qPrintable(strings.left(400)));
    // The same QProcess can be started again because the first run has finished and its output has
    // been read. "-l" lists the entries of the archive.
    unzip.start("unzip", {"-l", xls});
    QVERIFY(unzip.waitForFinished(test::kWorkWaitMs));
    QVERIFY(QString::fromUtf8(unzip.readAllStandardOutput()).contains("xl/worksheets/sheet1.xml"));
}

void TstMasterList::printAndGridSettings()
{
    grantAll();
    TFrmMasterList l(warehouseConfig());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // Narrows the list to 02 before printing. The report must then get one row; four would mean
    // that it had read the table again.
    l.Edit1->setText("门市");
    l.SpeedButton1->click();
    bool printed = false;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<report::TFrmReportSelect *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QCOMPARE(dlg->ReportType, QString("仓库资料表"));
        QCOMPARE(dlg->EditFlag, 2);
        QVERIFY(dlg->MasterQuery);
        QCOMPARE(dlg->MasterQuery->rowCount(), 1);  // the rows as the list holds them
        printed = true;
        dlg->reject();
    });
    l.PrintButton->trigger();
    QVERIFY(printed);

    bool shown = false;
    // Works like the print check above: queued first, run inside the grid settings dialog, and
    // ended with reject so that trigger returns.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<ui::TFrmGridSet *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        QCOMPARE(dlg->FormName, QString("FrmWarehouse"));
        QCOMPARE(dlg->GridName, QString("DBGridEh1"));
        shown = true;
        dlg->reject();
    });
    l.dxBarButton1->trigger();
    QVERIFY(shown);
}

void TstMasterList::addTwiceModifyAndDelete()
{
    grantAll();
    ui::MessageRecorder rec;
    TFrmMasterList l(warehouseConfig());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QTimer::singleShot(0, [&] {
        // dynamic_cast because WarehouseEditor declares no Q_OBJECT, which qobject_cast needs. The
        // concrete type gives access to Edit1 and Edit2.
        auto *ed = dynamic_cast<WarehouseEditor *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        QCOMPARE(ed->Tag, 1);
        // Adding has no current record to page from, so the buttons for previous and next are
        // hidden.
        QVERIFY(ed->PriorButton->isHidden() && ed->NextButton->isHidden());
        // Both fields are still empty, so checkFields stops the add with its own warning and the
        // editor stays open.
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("仓库编号不能为空！"));
        ed->Edit1->setText(" 00 ");
        ed->Edit2->setText("新仓一");
        ed->BitBtn1->click();
        QVERIFY(ed->isVisible());  // stays open for the next entry
        QVERIFY(ed->Edit1->text().isEmpty());
        ed->Edit1->setText("06");
        ed->Edit2->setText("新仓二");
        ed->BitBtn1->click();
        // A duplicate key is refused in words (never the database's) and
        // nothing is written.
        ed->Edit1->setText("06");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("资料【06】已存在！"));
        QVERIFY2(rec.lastDetails().isEmpty(), qPrintable(rec.lastDetails()));
        ed->BitBtn2->click();
    });
    l.AddButton->trigger();
    // Both new rows stand at the end until the list is read again.
    QCOMPARE(keys(l), (QStringList{"01", "02", "03", "04", "00", "06"}));
    // Typed as " 00 " and found as '00', so the trimmed key reached the table and not just the
    // grid.
    QCOMPARE(t->db().scalar("Select WarehouseName From WarehouseTable Where WarehouseNo='00'").toString(),
             QString("新仓一"));

    // Rows count from 0, so this is warehouse 02. The editor loads the current row.
    l.DBGridEh1->setCurrentRow(1);
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<WarehouseEditor *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        QVERIFY(ed->BitBtn1->isEnabled());
        QCOMPARE(ed->Edit1->text(), QString("02"));
        ed->Edit2->setText(" 门市仓改 ");
        ed->BitBtn1->click();
        QVERIFY(ed->isVisible());
        ed->BitBtn2->click();
    });
    l.EditButton->trigger();
    // The grid shows the new name in the same row without a search or refresh, and the query below
    // confirms that the table holds it too, trimmed.
    QCOMPARE(l.DBGridEh1->value(1, "WarehouseName").toString(), QString("门市仓改"));
    QCOMPARE(t->db().scalar("Select WarehouseName From WarehouseTable Where WarehouseNo='02'").toString(),
             QString("门市仓改"));

    // Delete: refused while in use, Cancel keeps, OK removes.
    test::seedExec(t->db(), "Insert Into StocksTable (WarehouseNo, ItemNo) Values ('02', 'I1')");
    rec.clear();
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("当前仓库中仍有商品资料存在,您无法进行删除作业!"));
    l.DBGridEh1->setCurrentRow(0);
    // Cancels the next question only. The second delete below sets no answer and goes through, so
    // the recorder falls back to OK.
    rec.answer(false);
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("确定要删除当前仓库资料吗？"));
    // Four warehouses from init and the two added ones: Cancel removed nothing.
    QCOMPARE(l.DBGridEh1->rowCount(), 6);
    l.DeleteButton->trigger();
    QCOMPARE(keys(l).first(), QString("02"));
    QVERIFY(!t->db().scalar("Select 1 From WarehouseTable Where WarehouseNo='01'").isValid());

    // Empty list: the list's own warnings.
    l.Edit1->setText("不存在");
    l.SpeedButton1->click();
    QCOMPARE(l.StatusPanel->text(), QString("没有任何资料！"));
    // No timer is queued here, so an editor that opened would keep the test waiting. The command
    // must stop at its warning.
    l.EditButton->trigger();
    QCOMPARE(rec.last(), QString("没有可供修改的仓库资料，您无法进行修改作业。"));
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("没有可供删除的记录，您无法进行删除作业。"));
}

// The warehouse is unused when 删除 asks its question; meanwhile another
// workstation receives stock into it. OK is then refused by the delete's
// own check and the warehouse stays; a warehouse deleted meanwhile leaves
// the list with a word.
void TstMasterList::deleteWhileAnotherWorkstationUsesTheRow()
{
    grantAll();
    QuestionHook rec;
    TFrmMasterList l(warehouseConfig());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // A second connection to the same database plays the other workstation; its writes do not pass
    // through the list.
    auto other = t->connectAgain();
    l.DBGridEh1->setCurrentRow(1);  // 02
    rec.atQuestion = [&] { test::seedExec(other, "Insert Into StocksTable (WarehouseNo, ItemNo, StocksQuantity) Values ('02', 'I1', 5)"); };
    l.DeleteButton->trigger();
    // Exactly two messages: the question, then the refusal. The question comes first, so the
    // warehouse was still unused when the delete began and the stock was noticed only after OK.
    QCOMPARE(rec.messages.size(), 2);
    QCOMPARE(rec.messages.at(0).text, QString("确定要删除当前仓库资料吗？"));
    QCOMPARE(rec.last(), QString("当前仓库中仍有商品资料存在,您无法进行删除作业!"));
    QVERIFY(t->db().scalar("Select 1 From WarehouseTable Where WarehouseNo='02'").isValid());
    QCOMPARE(l.DBGridEh1->rowCount(), 4);

    l.DBGridEh1->setCurrentRow(2);  // 03
    // Set again because the first delete used up the hook.
    rec.atQuestion = [&] { test::seedExec(other, "Delete From WarehouseTable Where WarehouseNo='03'"); };
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), masters::rowGoneText());
    // The row leaves the grid although this delete found nothing to remove, so the list does not
    // go on showing a warehouse that no longer exists.
    QCOMPARE(l.DBGridEh1->rowCount(), 3);
}

void TstMasterList::categoryTreeFiltersList()
{
    auto &d = t->db();
    // One key contains brackets, so selecting it shows that they are taken as plain characters in
    // the tree and in the filter.
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
           "('D1', '销售部', ''), ('D1(a)', '一组', 'D1'), ('D2', '仓储部', '')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName) Values "
           "('D1', 'E01', '张三'), ('D1(a)', 'E02', '李四'), ('D2', 'E03', '王五')");
    logInAsEmployee();
    MasterListConfig c;
    c.formName = "FrmUser";
    c.caption = "员工基本资料维护";
    c.table = "UserTable";
    c.keyField = "UserNo";
    c.openSql = "Select * From UserTable Order by UserNo";
    c.orderBy = "UserNo";
    c.keywordColumns = {"UserNo", "UserName"};
    c.trimKeyword = true;
    c.titleSort = true;
    c.hasTree = true;
    // The values are given by position, so their order must follow the members of the structure:
    // table, key, name and parent columns come first, then the list's own column that holds the
    // category.
    c.tree = {"UserTypeTable", "UserTypeNo", "UserTypeName", "UserTypeParent", "UserTypeNo",
              db::dialect::getUserType("A1"), {"新增部门", "修改部门", "删除部门"}, true, false, true,
              "请您选择一个部门进行新增。"};
    int editorsOpened = 0;
    // The warehouse editor serves only as a frame here, as the test looks at nothing but
    // CategoryPreset. The counter shows whether an editor was created at all.
    c.createEditor = [&](TFrmMasterList *l) {
        ++editorsOpened;
        return new WarehouseEditor(l);
    };
    ui::MessageRecorder rec;
    TFrmMasterList l(c);
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // This list has keywordColumns in place of searchFields, so there is no field to choose and
    // the box is not created.
    QVERIFY(!l.ComboBox1);
    QVERIFY(l.DeptAddButton->isEnabled() && !l.DeptEditButton->isEnabled() && l.DeptDeleteButton->isEnabled());
    QVERIFY(l.N1->isEnabled() && !l.N2->isEnabled());
    QCOMPARE(l.DBGridEh1->rowCount(), 3);
    // Nothing is selected in the tree yet. The list then shows all three employees, but adding
    // needs a department, so the prompt appears and createEditor is not called.
    l.AddButtonClick();
    QCOMPARE(rec.last(), QString("请您选择一个部门进行新增。"));
    QCOMPARE(editorsOpened, 0);
    QVERIFY(l.TreeView1->selectKey("D1"));
    QCOMPARE(l.DBGridEh1->rowCount(), 2);  // the department and the one below it
    QVERIFY(l.TreeView1->selectKey("D1(a)"));
    QCOMPARE(l.DBGridEh1->rowCount(), 1);
    QCOMPARE(l.DBGridEh1->value(0, "UserNo").toString(), QString("E02"));
    QString preset;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmMasterEditor *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        // Copied out while the editor is open, because it may be gone once AddButtonClick returns.
        preset = ed->CategoryPreset;
        ed->reject();
    });
    l.AddButtonClick();
    QCOMPARE(preset, QString("D1(a)"));
    // The keyword search is trimmed and covers the whole table.
    l.Edit1->setText("  王 ");
    // D1(a) is still selected and holds only E02. Finding E03 of D2 shows that the keyword search
    // ignores the selected department, and that "  王 " was trimmed before it was compared.
    l.SpeedButton1Click();
    QCOMPARE(l.DBGridEh1->rowCount(), 1);
    QCOMPARE(l.DBGridEh1->value(0, "UserNo").toString(), QString("E03"));
}

// Another workstation adds a department below the selected one and an
// employee in it: F5 shows both, keeps the opened levels, the selected
// department and the current row; a department that went elsewhere is no
// longer selected.
void TstMasterList::refreshShowsOtherWorkstationsChanges()
{
    auto &d = t->db();
    test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values "
           "('D1', '销售部', ''), ('D1a', '一组', 'D1'), ('D2', '仓储部', '')");
    test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName) Values "
           "('D1', 'E01', '张三'), ('D1a', 'E02', '李四'), ('D2', 'E03', '王五')");
    logInAsEmployee();
    MasterListConfig c;
    c.formName = "FrmUser";
    c.caption = "员工基本资料维护";
    c.table = "UserTable";
    c.keyField = "UserNo";
    c.openSql = "Select * From UserTable Order by UserNo";
    c.orderBy = "UserNo";
    c.keywordColumns = {"UserNo", "UserName"};
    c.hasTree = true;
    c.tree = {"UserTypeTable", "UserTypeNo", "UserTypeName", "UserTypeParent", "UserTypeNo",
              db::dialect::getUserType("A1"), {"新增部门", "修改部门", "删除部门"}, true, false, true,
              "请您选择一个部门进行新增。"};
    TFrmMasterList l(c);
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // The key press further down goes to a focused view, so the window must really be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&l));
    QVERIFY(l.TreeView1->selectKey("D1a"));
    QCOMPARE(l.DBGridEh1->rowCount(), 1);
    // Collects the keys depth first, parents before their children. Items without a valid key are
    // skipped, so only departments are listed.
    auto nodes = [&] {
        QStringList out;
        for (QTreeWidgetItemIterator it(l.TreeView1); *it; ++it)
            if ((*it)->data(0, kelvo::ui::TCategoryTree::KeyRole).isValid())
                out << (*it)->data(0, kelvo::ui::TCategoryTree::KeyRole).toString();
        return out;
    };
    QCOMPARE(nodes(), (QStringList{"D1", "D1a", "D2"}));

    auto other = t->connectAgain();
    test::seedExec(other, "Insert Into UserTypeTable (UserTypeNo, UserTypeName, UserTypeParent) Values ('D1b', '二组', 'D1')");
    // E00 sorts before E02 and pushes it from the first row to the second. The refresh must
    // therefore find the current row again by its key; keeping the position would land on E00.
    test::seedExec(other, "Insert Into UserTable (UserTypeNo, UserNo, UserName) Values ('D1a', 'E00', '赵六')");
    l.DBGridEh1->setCurrentRow(0);
    QCOMPARE(l.DBGridEh1->currentValue("UserNo").toString(), QString("E02"));
    // F5 in the window.
    l.DBGridEh1->view()->setFocus();
    // Sent to the grid's inner view, so the refresh is tested by key from where the user normally
    // has the focus. The menu command is used further down.
    QTest::keyClick(l.DBGridEh1->view(), Qt::Key_F5);
    QCOMPARE(nodes(), (QStringList{"D1", "D1a", "D1b", "D2"}));
    QCOMPARE(l.TreeView1->currentKey(), QString("D1a"));
    // E00 and E02: the list is read again with the filter of the selected department still in
    // force.
    QCOMPARE(l.DBGridEh1->rowCount(), 2);
    QCOMPARE(l.DBGridEh1->currentValue("UserNo").toString(), QString("E02"));
    QVERIFY(l.PopupMenu1->actions().contains(l.RefreshButton));

    // The selected department went elsewhere.
    test::seedExec(other, "Update UserTable Set UserTypeNo = 'D1' Where UserTypeNo = 'D1a'");
    test::seedExec(other, "Delete From UserTypeTable Where UserTypeNo = 'D1a'");
    l.RefreshButton->trigger();
    QCOMPARE(nodes(), (QStringList{"D1", "D1b", "D2"}));
    // With its department gone the tree has no selection; it does not move to the parent D1 or to
    // a neighbour.
    QVERIFY(l.TreeView1->currentKey().isEmpty());
}

KELVO_TEST_MAIN(TstMasterList)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_masterlist.moc"
