// KELVO_DB_TEST
// Partners: the type dialog and type delete, automatic partner numbers, the
// partner list (ShowInPrice in the opening, tree and search statements,
// stopped partners, balances grid), the delete with its usage probes, the
// partner editor (checks, duplicate-name question, grade default, row
// version) and GetPaymeytAcceptPrice over open items and prepayments.

#include "core/appcontext.h"
#include "platform/session.h"
#include "core/masterrows.h"
#include "core/moneyposting.h"
#include "db/procedures.h"
#include "fixtures.h"
#include "masterdata/frmcustomer.h"
#include "masterdata/frmcustomertype.h"
#include "masterdata/frmeditcustomer.h"
#include "platform/categorytree.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "testdb.h"

#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::masterdata;

namespace {

// Wording the partner editor must show when a save meets a row changed by another user.
// partnerChangedMeanwhile expects it inside the 【】 of the longer error text, so both have to match
// to the character.
const QString kChanged = QStringLiteral("资料已被其他用户修改，请重新读取。");

// Rows that the expected values throughout the tests are worked out from. The types form a tree:
// 000000 holds 01 and 02, and 01 holds 0101. CustomerTable is not emptied here, so the whole-list
// comparisons need a database that starts without partners.
void fixture(db::Database &d)
{
    test::seedExec(d, "Delete From CustomerTypeTable");
    test::seedExec(d, "Insert Into CustomerTypeTable (CustomerTypeNo, CustomerTypeName, CustomerTypeParent) Values "
           "('000000', '所有厂商客户', ''), ('01', '批发客户', '000000'), ('0101', '华东批发', '01'), "
           "('02', '供应商', '000000')");
    // The editor is expected to propose 一般客户 for a customer and 一般厂商 for a supplier, so both
    // grades have to exist.
    test::seedExec(d, "Delete From CustomerGradeTable");
    test::seedExec(d, "Insert Into CustomerGradeTable (CustomerGrade) Values ('一般客户'), ('一般厂商'), ('批发')");
    // 010002 is both stopped and of kind 客户/厂商, while 020001 is a supplier only. That lets the
    // tests tell the two filters apart: ignoring stopped partners drops 010002, ShowInPrice drops
    // 020001. A new partner here changes the expected lists, the proposed numbers and the row
    // indexes used below.
    test::seedExec(d, "Insert Into CustomerTable (CustomerTypeNo, CustomerNo, CustomerName, CustomerType, EnabledFlag) Values "
           "('01', '010001', '甲商行', '客户', '正常'), ('01', '010002', '乙公司', '客户/厂商', '停用'), "
           "('0101', '01010001', '丙超市', '客户', '正常'), ('02', '020001', '丁工厂', '厂商', '正常')");
    test::seedExec(d, "Delete From UserTable");
    // E1 is employed and E2 has left, which the salesperson field has to treat differently. init()
    // runs this before logIn(), so the delete above cannot remove anything the login stores.
    test::seedExec(d, "Insert Into UserTable (UserNo, UserName, EnabledFlag) Values ('E1', '张三', '在职'), ('E2', '李四', '离职')");
}

// Reads one field from top to bottom of the grid, so a comparison checks the order of the rows as
// well as their content.
QStringList column(ui::DataGrid *g, const QString &field)
{
    QStringList out;
    for (int i = 0; i < g->rowCount(); ++i)
        out << g->value(i, field).toString();
    return out;
}

}  // namespace

// QtTest runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every row. No row therefore sees what another one
// wrote.
class TstPartners : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typeDialog_data();
    void typeDialog();
    void typeDelete();
    void autoNumber_data();
    void autoNumber();

    void registeredAndRights();
    void showInPriceInEveryStatement_data();
    void showInPriceInEveryStatement();
    void balancesFollowTheRow();
    void deleteProbes_data();
    void deleteProbes();

    void editorChecks_data();
    void editorChecks();
    void duplicateNameQuestion();
    void editorAddModifyAndGrade();
    void partnerChangedMeanwhile();

    void balancesFromMoneyPosting();
    void shippedTemplate();

private:
    // Declared before user because user is built on this database's connection: members are
    // destroyed in reverse order, so the user goes first here too, as in cleanup().
    std::unique_ptr<test::TestDatabase> t;
    std::unique_ptr<test::TestUser> user;
    QTemporaryDir dir;
    // The defaults give every form right and all three type flags. A test about missing rights
    // calls it again with less, before it builds its form.
    void logIn(const FormRights &rights = FormRights::all(),
               const QStringList &flags = {"AddCustomerType", "EditCustomerType", "DeleteCustomerType"});
};

void TstPartners::init()
{
    // A new database for every data row, since many tests insert, modify or delete partners and
    // types.
    t = std::make_unique<test::TestDatabase>();
    // typeDialog builds its dialog without passing a connection, so the database has to be
    // installed for the application before a form opens.
    t->installAsAppDb();
    fixture(t->db());
    logIn();
}

void TstPartners::cleanup()
{
    // The test user refers to the database's connection and has to be gone before the database is.
    user.reset();
    t.reset();
}

void TstPartners::logIn(const FormRights &rights, const QStringList &flags)
{
    // Drops the earlier user first. The assignment below would build the new T01 before destroying
    // the old one, so two users of the same number would overlap when a test logs in a second
    // time.
    user.reset();
    user = std::make_unique<test::TestUser>(t->db(), "T01");
    if (!rights.isNone())
        user->grant("FrmCustomer", rights);
    // The session fields below are set after logIn(), so nothing the login fills in can overwrite
    // them.
    user->allow(flags).logIn();
    login().ExePath = dir.path() + "/";
    login().PriceDecimals = 2;
    // Comes back as the default tax of a new partner: editorAddModifyAndGrade expects 13.00 in the
    // editor and 13 in the stored row.
    login().StockinTaxRate = 13;
    login().BusinessDate = QDate(2026, 3, 1);
}

// ---------------------------------------------------------------- types

void TstPartners::typeDialog_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("current");  // Tag 2: the type; Tag 1: the preset parent
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");   // typed into the parent field; "-" leaves it
    QTest::addColumn<QString>("message");  // empty: saved
    // Compared for saved rows only; a refused row is checked by the table staying as it was.
    QTest::addColumn<QString>("storedParent");
    // An empty number equals an empty parent, so the comparison with the parent answers first and
    // the message about empty fields is not reached.
    QTest::newRow("empty number, no parent") << 1 << "" << "" << "名" << "-" << "类别编号不可同上级类别编号相同！" << "";
    QTest::newRow("number equals preset parent") << 1 << "01" << "01" << "名" << "-" << "类别编号不可同上级类别编号相同！" << "";
    // The name is a single blank, which has to count as empty.
    QTest::newRow("empty name") << 1 << "01" << "03" << " " << "-" << "客户类别编号或类别名称不可为空，请您重新录入。" << "";
    QTest::newRow("duplicate") << 1 << "" << "02" << "重复" << "-" << "编号为【02】的客户厂商类别已存在客户厂商类别主档中！" << "";
    QTest::newRow("new under preset") << 1 << "01" << "0102" << "华南批发" << "-" << "" << "01";
    // Text that matches no type clears the parent instead of keeping the preset 01, so the new
    // type is stored with an empty parent.
    QTest::newRow("unknown parent makes top level") << 1 << "01" << "09" << "杂项" << "nope" << "" << "";
    // Moving 01 below 0101 would close a loop, as 0101 already hangs under 01.
    QTest::newRow("parent is own child") << 2 << "01" << "01" << "批发客户" << "0101" << "上级类别不可为当前类别或其下级类别！" << "000000";
    // A type as its own parent gets the message about equal numbers, not the one about lower
    // types, so the equality check has to come before the walk through the tree.
    QTest::newRow("parent is itself") << 2 << "01" << "01" << "批发客户" << "01" << "类别编号不可同上级类别编号相同！" << "000000";
    QTest::newRow("modify name and parent") << 2 << "0101" << "0101" << "华东" << "02" << "" << "02";
    QTest::newRow("modify empty name") << 2 << "0101" << "0101" << "" << "-" << "类别名称不可为空，请您重新录入。" << "01";
}

// Runs both modes of the dialog. Tag 1 adds a type and Tag 2 modifies one; the mode and its key
// are set before show(), and the state of the number field is checked right after it.
void TstPartners::typeDialog()
{
    QFETCH(int, tag);
    QFETCH(QString, current);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, message);
    QFETCH(QString, storedParent);
    ui::MessageRecorder rec;
    const QStringList before = test::tableRows(t->db(), "CustomerTypeTable");
    TFrmCustomerType dlg;
    dlg.Tag = tag;
    if (tag == 1)
        dlg.ParentPreset = current;
    else
        dlg.CurrentTypeNo = current;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QString("单位类别维护"));
    // The number can be typed for a new type only, because partners and child types refer to a
    // type by it.
    QCOMPARE(dlg.Edit1->isEnabled(), tag == 1);
    if (tag == 1)
        dlg.Edit1->setText(number);
    dlg.Edit2->setText(name);
    if (parent != "-") {
        // Goes through enter and leave as a user would, so that the typed text is resolved to a
        // type, or to none for "nope".
        dlg.edt_CustomerType->enter();
        dlg.edt_CustomerType->setText(parent);
        dlg.edt_CustomerType->leave();
    }
    dlg.BitBtn1->click();
    if (!message.isEmpty()) {
        QCOMPARE(rec.last(), message);
        // A refusal must leave the whole table untouched, not just the type in question.
        QCOMPARE(test::tableRows(t->db(), "CustomerTypeTable"), before);
        return;
    }
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
    QCOMPARE(t->db().scalar("Select CustomerTypeName From CustomerTypeTable Where CustomerTypeNo=:A1", {{"A1", number}}).toString(),
             name);
    QCOMPARE(t->db().scalar("Select CustomerTypeParent From CustomerTypeTable Where CustomerTypeNo=:A1", {{"A1", number}})
                 .toString(),
             storedParent);
    if (tag == 1) {
        // The dialog stays open; the same number again is a duplicate.
        QVERIFY(dlg.isVisible());
        dlg.BitBtn1->click();
        QCOMPARE(rec.last(), QString("编号为【%1】的客户厂商类别已存在客户厂商类别主档中！").arg(number));
    }
}

void TstPartners::typeDelete()
{
    auto &d = t->db();
    // Each type trips one check alone: 04 has a child but no partners, 02 has a partner but no
    // children, and 03 has neither. Type 01 has both and could not show which check refused it.
    test::seedExec(d, "Insert Into CustomerTypeTable (CustomerTypeNo, CustomerTypeName, CustomerTypeParent) Values "
           "('03', '空类别', '000000'), ('04', '有下级', '000000'), ('0401', '下级', '04')");
    const struct {
        const char *type;
        const char *message;
    } cases[] = {{"", "没有可供删除的类别资料，您无法进行删除作业。"},
                 {"04", "当前类别仍有子类别存在，您无法进行删除作业。"},
                 {"02", "当前类别下仍有资料存在，您无法进行删除作业。"}};
    ui::MessageRecorder rec;
    const QStringList before = test::tableRows(d, "CustomerTypeTable");
    for (const auto &c : cases) {
        QVERIFY(!deleteCustomerType(d, c.type, nullptr));
        QCOMPARE(rec.last(), QString::fromUtf8(c.message));
    }
    // Answering no has to end the delete with false and leave the table as it was, although 03
    // passes all the checks.
    rec.answer(false);
    QVERIFY(!deleteCustomerType(d, "03", nullptr));
    QCOMPARE(rec.last(), QString("确定要删除当前类别资料吗？"));
    QCOMPARE(test::tableRows(d, "CustomerTypeTable"), before);
    // No answer is set for this call, so the test relies on the recorder saying yes once the
    // earlier false has been used.
    QVERIFY(deleteCustomerType(d, "03", nullptr));
    // Exactly one row goes: four types from the fixture plus three added above make seven, and six
    // remain.
    QCOMPARE(d.scalar("Select Count(*) From CustomerTypeTable").toInt(), before.size() - 1);
    QVERIFY(!d.scalar("Select 1 From CustomerTypeTable Where CustomerTypeNo='03'").isValid());
}

void TstPartners::autoNumber_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("numbers");  // further partners of the type, comma-separated
    QTest::addColumn<QString>("expected"); // empty: refused
    // The number is the type followed by four digits. The fixture already has 020001, so the
    // highest running number is 1 and the proposal is 020002.
    QTest::newRow("first of a type") << "02" << "" << "020002";
    // 01010001 from the fixture is the highest number of this type. It belongs to 0101 and must
    // not be counted for the parent type 01.
    QTest::newRow("none yet") << "0101" << "" << "01010002";
    // Counts on from the highest number and leaves the gap alone: with 020001 and 020023 present,
    // the result is 020024 and not 020002.
    QTest::newRow("after 0023") << "02" << "020023" << "020024";
    // 02 and 02AB are too short and 0200001 is one digit too long, so none of them counts. 020007
    // is the highest that fits, which gives 020008.
    QTest::newRow("letters and other lengths ignored") << "02" << "02,02AB,0200001,020007" << "020008";
    // The next running number would be 10000, which no longer fits in four digits, so nothing is
    // proposed.
    QTest::newRow("past 9999") << "02" << "029999" << "";
    QTest::newRow("empty type") << "03" << "" << "030001";
}

// Checks the function directly and then through the editor's button. Nothing is saved in between,
// so both must arrive at the same number.
void TstPartners::autoNumber()
{
    QFETCH(QString, type);
    QFETCH(QString, numbers);
    QFETCH(QString, expected);
    auto &d = t->db();
    test::seedExec(d, "Insert Into CustomerTypeTable (CustomerTypeNo, CustomerTypeName, CustomerTypeParent) Values ('03', '空', '000000')");
    for (const QString &n : numbers.split(',', Qt::SkipEmptyParts))
        test::seedExec(d, "Insert Into CustomerTable (CustomerTypeNo, CustomerNo, CustomerName) Values (:A1, :A2, 'x')",
               {{"A1", type}, {"A2", n}});
    QString error;
    QCOMPARE(ProposeCustomerNo(d, type, &error), expected);
    // The error text has to be filled exactly when no number comes back; callers can rely on
    // either sign.
    QCOMPARE(error.isEmpty(), !expected.isEmpty());
    // The editor's button: the proposal, or the message with the number left.
    ui::MessageRecorder rec;
    TFrmEditCustomer ed(nullptr, &d);
    ed.CustomerTypeNo = type;
    ed.show();
    // A marker that shows what the button does to the field: a proposal replaces it, a refusal
    // must leave it standing.
    ed.Edit3->setText("keep");
    ed.btn2->click();
    if (expected.isEmpty()) {
        QCOMPARE(rec.last(), QString("获取客户编码时出现错误，请检查客户编码是否有误！"));
        QCOMPARE(ed.Edit3->text(), QString("keep"));
    } else {
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(ed.Edit3->text(), expected);
    }
    // With the type field emptied the button has to refuse, even though CustomerTypeNo still holds
    // the type the editor was opened with.
    ed.Edit1->clearRecord();
    ed.btn2->click();
    QCOMPARE(rec.last(), QString("客户类别为空，无法自动获取编码！"));
}

// ---------------------------------------------------------------- list

void TstPartners::registeredAndRights()
{
    const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find("FrmCustomer");
    QVERIFY(info);
    // Logs in with all form rights but just one of the type flags, so the disabled edit and delete
    // entries can come only from the missing flags. The form is built afterwards and sees the new
    // login.
    logIn(FormRights::all(), {"AddCustomerType"});
    TFrmCustomer l(nullptr, &t->db());
    // The form is a local variable. With this attribute left on, closing it would make Qt delete
    // an object that was not created with new.
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QCOMPARE(l.windowTitle(), QString("往来单位基本资料维护"));
    QVERIFY(l.DeptAddButton->isEnabled());
    QVERIFY(l.N1->isEnabled());
    QVERIFY(!l.DeptEditButton->isEnabled());
    QVERIFY(!l.N2->isEnabled());
    QVERIFY(!l.DeptDeleteButton->isEnabled());
    QVERIFY(!l.N3->isEnabled());
    QCOMPARE(l.CheckBox1->text(), QString("忽略停用客户"));
    QVERIFY(!l.CheckBox1->isChecked());
    QCOMPARE(l.ComboBox1->currentText(), QString("单位名称"));
    QCOMPARE(column(l.DBGridEh1, "CustomerNo"), (QStringList{"010001", "010002", "01010001", "020001"}));
}

void TstPartners::showInPriceInEveryStatement_data()
{
    QTest::addColumn<bool>("showInPrice");
    QTest::addColumn<bool>("ignoreStopped");
    // Read before the check box is touched, so 010002 is in every opening list, whatever
    // ignoreStopped says.
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("tree");    // type 000000
    QTest::addColumn<QString>("search");  // 单位名称 like "司" or "工厂" or "商"
    QTest::newRow("plain") << false << false << "010001,010002,01010001,020001" << "010001,010002,01010001,020001"
                           << "010002,020001";
    // Hiding stopped partners takes 010002 out of the tree list and also out of the search, where
    // 司 then finds nothing.
    QTest::newRow("stopped hidden") << false << true << "010001,010002,01010001,020001" << "010001,01010001,020001"
                                    << "020001";
    // Only the pure supplier 020001 disappears; 010002 stays because it is a customer as well.
    QTest::newRow("ShowInPrice") << true << false << "010001,010002,01010001" << "010001,010002,01010001" << "010002";
    // Both filters apply together: 司 matches only the stopped 010002 and 工厂 only the supplier
    // 020001, so neither search has a result.
    QTest::newRow("both") << true << true << "010001,010002,01010001" << "010001,01010001" << "";
}

void TstPartners::showInPriceInEveryStatement()
{
    QFETCH(bool, showInPrice);
    QFETCH(bool, ignoreStopped);
    QFETCH(QString, opening);
    QFETCH(QString, tree);
    QFETCH(QString, search);
    // Set before the form is built, because the opening statement already has to apply it.
    login().ShowInPrice = showInPrice;
    TFrmCustomer l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QCOMPARE(column(l.DBGridEh1, "CustomerNo").join(','), opening);
    l.CheckBox1->setChecked(ignoreStopped);
    QVERIFY(l.TreeView1->selectKey("000000"));
    QCOMPARE(column(l.DBGridEh1, "CustomerNo").join(','), tree);
    l.ComboBox1->setCurrentIndex(l.ComboBox1->findText("单位名称"));
    // The blanks around the text must be ignored, and the text may stand anywhere in the name: 司
    // finds 乙公司.
    l.Edit1->setText(" 司 ");
    l.SpeedButton1->click();
    const QString s1 = column(l.DBGridEh1, "CustomerNo").join(',');
    l.Edit1->setText("工厂");
    l.SpeedButton1->click();
    const QString s2 = column(l.DBGridEh1, "CustomerNo").join(',');
    // Leaves out searches without a result, so a lone second hit reads as 020001 and not as a
    // comma followed by it.
    QCOMPARE(QStringList({s1, s2}).filter(QRegularExpression(".")).join(','), search);
    // The subtree of a type.
    QVERIFY(l.TreeView1->selectKey("01"));
    // Type 01 includes 0101 below it, hence 01010001. The list is read anew and not narrowed by
    // 工厂, which is still in the search field. No partner here is a pure supplier, so ShowInPrice
    // makes no difference.
    QCOMPARE(column(l.DBGridEh1, "CustomerNo").join(','),
             ignoreStopped ? QString("010001,01010001") : QString("010001,010002,01010001"));
}

void TstPartners::balancesFollowTheRow()
{
    auto &d = t->db();
    // An open item of 300 with 100 settled leaves 200, the amount expected in the receivable row.
    test::seedExec(d, "Insert Into CustomerAcceptTable (CustomerNo, CustomerAcceptNo, CustomerTotalPrice, CustomerAcceptPrice, "
           "CustomerAcceptOkPrice, CustomerAcceptNoPrice) Values ('01010001', 'XS1', 300, 300, 100, 200)");
    TFrmCustomer l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(l.dbgrdh1);
    // The four balances always stand in this order, so index 3 below is the receivable. The form
    // opens on 010001, which has no items and therefore shows 0.
    QCOMPARE(column(l.dbgrdh1, "PaymentAcceptType"), (QStringList{"预付款", "应付款", "预收款", "应收款"}));
    QCOMPARE(l.dbgrdh1->value(3, "PaymentAcceptPrice").toDouble(), 0.0);
    // Row 2 is 01010001 in the opening order. Moving to it is enough to refresh the balances; no
    // button is pressed.
    l.DBGridEh1->setCurrentRow(2);
    QCOMPARE(l.DBGridEh1->currentValue("CustomerNo").toString(), QString("01010001"));
    QCOMPARE(l.dbgrdh1->value(3, "PaymentAcceptPrice").toDouble(), 200.0);
}

void TstPartners::deleteProbes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("label");
    // One row for each place the program looks for a partner in use, so a site added to that list
    // is tested without a change here.
    for (const masters::UsageSite &p : masters::masterUsageSites(masters::Master::Partner))
        QTest::newRow(qPrintable(p.table + "." + p.column)) << p.table << p.column << p.label;
}

void TstPartners::deleteProbes()
{
    QFETCH(QString, table);
    // This variable hides the helper column() inside this test, so grid values are read through
    // the grid itself.
    QFETCH(QString, column);
    QFETCH(QString, label);
    // The data rows come from the same list, so a lost site would merely mean one test less. The
    // fixed count makes the change visible and has to be adjusted along with the list.
    QCOMPARE(masters::masterUsageSites(masters::Master::Partner).size(), 17);
    auto &d = t->db();
    // Key columns of the tables that need one besides the partner.
    QString keys, values;
    const QHash<QString, QString> ownKey{{"CustomerPaymentTable", "CustomerPaymentNo"},
                                         {"CustomerAcceptTable", "CustomerAcceptNo"},
                                         {"ItemTable", "ItemNo"}};
    if (ownKey.contains(table)) {
        keys = ", " + ownKey.value(table);
        values = ", 'K1'";
    }
    // Derives the key column from the table name: a table named XMasterTable gets XNo, provided
    // that column exists.
    if (!ownKey.contains(table) && d.hasColumn(table, table.chopped(QString("MasterTable").size()) + "No") &&
        table.endsWith("MasterTable")) {
        keys = ", " + table.chopped(QString("MasterTable").size()) + "No";
        values = ", 'K1'";
    }
    // Cuts the five letters of Table and appends No, so OtherPaymentTable gets OtherPaymentNo.
    if (table == "OtherPaymentTable" || table == "OtherAcceptTable") {
        keys = ", " + table.chopped(5) + "No";
        values = ", 'K1'";
    }
    // Puts 010001 into the probed column and nowhere else, so the label in the refusal must be
    // that of this site.
    test::seedExec(d, QString("Insert Into %1 (%2%3) Values ('010001'%4)").arg(table, column, keys, values));
    ui::MessageRecorder rec;
    TFrmCustomer l(nullptr, &d);
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QCOMPARE(l.DBGridEh1->currentValue("CustomerNo").toString(), QString("010001"));
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("当前客户/供应商仍存在%1,您无法进行删除作业!").arg(label));
    QVERIFY(d.scalar("Select 1 From CustomerTable Where CustomerNo='010001'").isValid());
    // A partner nothing names goes after the question.
    l.DBGridEh1->setCurrentRow(1);
    rec.answer(true);
    l.DeleteButton->trigger();
    QCOMPARE(rec.last(), QString("您确定要删除当前单位资料吗？"));
    QVERIFY(!d.scalar("Select 1 From CustomerTable Where CustomerNo='010002'").isValid());
}

// ---------------------------------------------------------------- editor

void TstPartners::editorChecks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    // Index in the kind box: 0 is 客户, 1 is 厂商 and 2 is both.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("showInPrice");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no type") << "" << "N1" << "名" << 0 << false << "类别不可为空，请您重新录入！" << "Edit1";
    // A type number that does not exist resolves to no type and is refused just like an empty one.
    QTest::newRow("unknown type") << "zz" << "N1" << "名" << 0 << false << "类别不可为空，请您重新录入！" << "Edit1";
    QTest::newRow("no number") << "01" << " " << "名" << 0 << false << "单位编号不可为空，请您重新录入。" << "Edit3";
    QTest::newRow("no name") << "01" << "N1" << " " << 0 << false << "单位名称不可为空，请您重新录入。" << "Edit4";
    // With ShowInPrice the login may maintain pure customers only, so kinds 1 and 2 are both
    // refused and the focus goes to the kind box.
    QTest::newRow("supplier with ShowInPrice") << "01" << "N1" << "名" << 1 << true << "您没有维护往来单位的权限！" << "ComboBox1";
    QTest::newRow("both with ShowInPrice") << "01" << "N1" << "名" << 2 << true << "您没有维护往来单位的权限！" << "ComboBox1";
    QTest::newRow("duplicate number") << "01" << "010001" << "名" << 0 << false << "当前单位编号已存在，请您重新录入。" << "Edit3";
}

void TstPartners::editorChecks()
{
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(bool, showInPrice);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    login().ShowInPrice = showInPrice;
    ui::MessageRecorder rec;
    const QStringList before = test::tableRows(t->db(), "CustomerTable");
    TFrmEditCustomer ed(nullptr, &t->db());
    ed.CustomerTypeNo = type;
    ed.show();
    // Qt reports a focus widget only while one of the application's windows is active.
    ed.activateWindow();
    ed.Edit3->setText(number);
    ed.Edit4->setText(name);
    ed.ComboBox1->setCurrentIndex(kind);
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), message);
    // If the platform gives no window the focus, the expected name is compared with itself, so the
    // check has an effect only where focus exists.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : focus, focus);
    QCOMPARE(test::tableRows(t->db(), "CustomerTable"), before);
}

void TstPartners::duplicateNameQuestion()
{
    ui::MessageRecorder rec;
    TFrmEditCustomer ed(nullptr, &t->db());
    QStringList added;
    // Collects the keys the editor reports as added. The list that opened the editor depends on
    // this signal, and it must not come for the declined attempt.
    connect(&ed, &TFrmMasterEditor::rowAdded, &ed, [&added](const QVariant &k) { added << k.toString(); });
    ed.CustomerTypeNo = "01";
    ed.show();
    ed.Edit3->setText("N1");
    // The blanks have to be trimmed before the name is compared and stored: the question shows it
    // without them and the count below finds two equal names. The field itself keeps what was
    // typed.
    ed.Edit4->setText(" 甲商行 ");
    rec.answer(false);
    const QStringList before = test::tableRows(t->db(), "CustomerTable");
    // Declining writes nothing and leaves the entries in place, so the same button can be clicked
    // again below.
    ed.BitBtn1->click();
    QCOMPARE(rec.last(), QString("名称为【甲商行】的单位已存在,您是否要重复新增?"));
    QCOMPARE(test::tableRows(t->db(), "CustomerTable"), before);
    rec.answer(true);
    ed.BitBtn1->click();
    QCOMPARE(added, QStringList{"N1"});
    QCOMPARE(t->db().scalar("Select Count(*) From CustomerTable Where CustomerName='甲商行'").toInt(), 2);
    // Ready for the next one: number and mnemonic code emptied, the name kept.
    QVERIFY(ed.Edit3->text().isEmpty());
    QVERIFY(ed.edt_Quick->text().isEmpty());
    QCOMPARE(ed.Edit4->text(), QString(" 甲商行 "));
}

void TstPartners::editorAddModifyAndGrade()
{
    ui::MessageRecorder rec;
    TFrmCustomer l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    QVERIFY(l.TreeView1->selectKey("02"));
    bool ran = false;
    // Has to be queued before the button is triggered. The trigger blocks while the modal editor
    // is open, and the timer fires inside the editor's own event loop.
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditCustomer *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QCOMPARE(ed->windowTitle(), QString("往来单位资料编辑"));
        // The type selected in the tree is taken over. Hint() holds the key of a lookup field and
        // text() what the user sees, as E1 and 张三 show further down.
        QCOMPARE(ed->Edit1->Hint(), QString("02"));
        QCOMPARE(ed->ComboBox1->currentText(), QString("客户"));
        QCOMPARE(ed->cbb_CustomerGrade->currentText(), QString("一般客户"));
        QCOMPARE(ed->edt_CustomerDiscount->text(), QString("100.00"));
        QCOMPARE(ed->edt_CustomerTax->text(), QString("13.00"));
        QCOMPARE(ed->edt_CustomerSource->currentText(), QString());
        // Choosing the kind proposes the grade.
        ed->ComboBox1->setCurrentIndex(1);
        // Called directly, so the test does not depend on which signals a change of the index from
        // code sends out.
        ed->ComboBox1Change();
        QCOMPARE(ed->cbb_CustomerGrade->currentText(), QString("一般厂商"));
        ed->btn2->click();
        QCOMPARE(ed->Edit3->text(), QString("020002"));
        ed->Edit4->setText("戊机械厂");
        // Leaving the name field fills the mnemonic code from the name.
        ed->Edit4Exit();
        QVERIFY(!ed->edt_Quick->text().isEmpty());
        // Only employees still employed can be chosen.
        ed->edt_Person->enter();
        ed->edt_Person->setText("E2");
        ed->edt_Person->leave();
        QVERIFY(ed->edt_Person->Hint().isEmpty());
        ed->edt_Person->enter();
        ed->edt_Person->setText("E1");
        ed->edt_Person->leave();
        QCOMPARE(ed->edt_Person->text(), QString("张三"));
        ed->edt_CustomerGivePrice->clear();  // empty counts as 0
        ed->BitBtn1->click();
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.last()));
        // Closes the editor, which stays open after saving; only then does the trigger below
        // return.
        ed->BitBtn2->click();
    });
    l.AddButton->trigger();
    // Shows that the steps in the timer really ran; without it the test could go on although no
    // editor had opened.
    QVERIFY(ran);
    auto &d = t->db();
    QSqlQuery q = d.exec("Select CustomerTypeNo, CustomerType, CustomerGrade, CustomerPerson, CustomerTax, "
                         "CustomerDiscount, CustomerGivePrice, CustomerWorkUser, EnabledFlag From CustomerTable "
                         "Where CustomerNo='020002'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("02"));
    QCOMPARE(q.value(1).toString(), QString("厂商"));
    QCOMPARE(q.value(2).toString(), QString("一般厂商"));
    QCOMPARE(q.value(3).toString(), QString("E1"));
    QCOMPARE(q.value(4).toDouble(), 13.0);
    QCOMPARE(q.value(5).toDouble(), 100.0);
    QCOMPARE(q.value(6).toDouble(), 0.0);
    QCOMPARE(q.value(7).toString(), QString("T01"));
    QCOMPARE(q.value(8).toString(), QString("正常"));
    // Ends the read before the same table is updated below.
    q.finish();
    QVERIFY(column(l.DBGridEh1, "CustomerNo").contains("020002"));

    // Modify a stopped partner whose salesperson has left since.
    test::seedExec(d, "Update CustomerTable Set CustomerPerson='E2', EnabledFlag='' Where CustomerNo='010002'");
    // Selecting the type reads the list again after the update. Its rows are 010001, 010002 and
    // 01010001, so row 1 is the partner to modify.
    QVERIFY(l.TreeView1->selectKey("01"));
    l.DBGridEh1->setCurrentRow(1);
    ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditCustomer *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QCOMPARE(ed->Edit3->text(), QString("010002"));
        QVERIFY(!ed->Edit3->isEnabled());
        QVERIFY(!ed->btn2->isEnabled());
        // A salesperson who has left is still shown for a partner that already has one, although
        // E2 could not be newly chosen above. Saving has to keep E2.
        QCOMPARE(ed->edt_Person->text(), QString("李四"));
        // The flag was set to empty above, and empty counts as stopped. Saving then writes it out
        // as 停用, which is checked at the end.
        QVERIFY(ed->CheckBox1->isChecked());
        QCOMPARE(ed->ComboBox1->currentText(), QString("客户/厂商"));
        ed->Edit4->setText("乙公司改");
        ed->BitBtn1->click();
        // Modifying reports success with a message, whereas adding stays silent.
        QCOMPARE(rec.last(), QString("单位资料成功修改！"));
        ed->BitBtn2->click();
    });
    l.EditButton->trigger();
    QVERIFY(ran);
    QCOMPARE(d.scalar("Select CustomerName From CustomerTable Where CustomerNo='010002'").toString(), QString("乙公司改"));
    QCOMPARE(d.scalar("Select EnabledFlag From CustomerTable Where CustomerNo='010002'").toString(), QString("停用"));
    QCOMPARE(d.scalar("Select CustomerPerson From CustomerTable Where CustomerNo='010002'").toString(), QString("E2"));
}

void TstPartners::partnerChangedMeanwhile()
{
    ui::MessageRecorder rec;
    TFrmCustomer l(nullptr, &t->db());
    l.setAttribute(Qt::WA_DeleteOnClose, false);
    l.show();
    // A second connection plays the other user.
    auto other = t->connectAgain();
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *ed = dynamic_cast<TFrmEditCustomer *>(QApplication::activeModalWidget());
        QVERIFY(ed);
        ran = true;
        QCOMPARE(ed->Edit3->text(), QString("010001"));
        // Changes the row after the editor has read it and before it saves, so the row version the
        // editor holds is out of date.
        test::seedExec(other, "Update CustomerTable Set CustomerName='别处改过' Where CustomerNo='010001'");
        ed->Edit4->setText("这里改的");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("作业修改过程中发生错误，错误原因为【%1】。").arg(kChanged));
        // The refusal also loads the stored row again, so the text typed here is replaced by the
        // other user's name. The editor now holds the current version, and that is why the second
        // save goes through.
        QCOMPARE(ed->Edit4->text(), QString("别处改过"));
        ed->Edit4->setText("这里改的");
        ed->BitBtn1->click();
        QCOMPARE(rec.last(), QString("单位资料成功修改！"));
        ed->BitBtn2->click();
    });
    l.EditButton->trigger();
    QVERIFY(ran);
    QCOMPARE(t->db().scalar("Select CustomerName From CustomerTable Where CustomerNo='010001'").toString(),
             QString("这里改的"));
}

// ---------------------------------------------------------------- balances

void TstPartners::balancesFromMoneyPosting()
{
    auto &d = t->db();
    using posting::Side;
    {
        const test::SeedWrites seed(d);
        db::Transaction tx(d);
        posting::MoneyPosting m(d);
        // Payables: 500 of which 120 settled, an opening item of 80, a return of -30.
        m.insertOpenItem(Side::Payable, {"010001", QDate(2026, 1, 5), "进货", "JH1", QDate(2026, 2, 5), Money::of(520), Money::of(20), Money::of(120)});
        m.insertOpenItem(Side::Payable, {"010001", QDate(2026, 1, 1), "期初", "00000000000", QDate(2026, 1, 1), Money::of(80), Money(), Money()});
        // A negative item lowers the payable: 330 + 80 - 30 = 380.
        m.insertOpenItem(Side::Payable, {"010001", QDate(2026, 1, 9), "退货", "TH1", QDate(2026, 1, 9), Money::of(-30), Money(), Money()});
        m.settle(Side::Payable, "010001", "JH1", Money::of(50));
        // Receivables: 1000, 400 settled.
        m.insertOpenItem(Side::Receivable, {"010001", QDate(2026, 1, 7), "销货", "XS1", QDate(2026, 2, 7), Money::of(1000), Money(), Money::of(400)});
        // Prepayment 300 with 100 written off; advance receipt 250 untouched.
        posting::MoneyDocument pre;
        pre.number = "YF1";
        pre.customerNo = "010001";
        pre.type = "预付款";
        pre.amount = Money::of(300);
        m.insertDocument(Side::Payable, pre);
        posting::MoneyDocument pay;
        pay.number = "FK1";
        pay.customerNo = "010001";
        pay.type = "应付款";
        // A plain payment is no prepayment, so its 999 must not turn up in any of the four
        // balances.
        pay.amount = Money::of(999);
        m.insertDocument(Side::Payable, pay);
        // Uses 100 of prepayment YF1 for payment FK1 and leaves 200. Both documents have to be
        // inserted before this call.
        m.writeOff(Side::Payable, "FK1", "YF1", Money::of(100));
        posting::MoneyDocument adv;
        adv.number = "YS1";
        adv.customerNo = "010001";
        adv.type = "预收款";
        adv.amount = Money::of(250);
        m.insertDocument(Side::Receivable, adv);
        // Another partner's rows stay out.
        m.insertOpenItem(Side::Receivable, {"020001", QDate(2026, 1, 7), "销货", "XS2", QDate(2026, 2, 7), Money::of(77), Money(), Money()});
        tx.commit();
    }
    const auto rows = db::proc::GetPaymeytAcceptPrice(d, "010001");
    QCOMPARE(rows.size(), 4);
    const QStringList types{"预付款", "应付款", "预收款", "应收款"};
    // In the order of the types above: 300 - 100 = 200, then 380, then 250, and 1000 - 400 = 600.
    const double expected[] = {200, 500 - 120 - 50 + 80 - 30, 250, 600};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows[i].PaymentAcceptType, types[i]);
        QCOMPARE(rows[i].PaymentAcceptPrice, expected[i]);
    }
    // Without a partner the four rows still come back, all at 0, so the balances grid keeps its
    // shape when the list is empty.
    const auto none = db::proc::GetPaymeytAcceptPrice(d, "");
    QCOMPARE(none.size(), 4);
    for (const auto &r : none)
        QCOMPARE(r.PaymentAcceptPrice, 0.0);
}

void TstPartners::shippedTemplate()
{
    // The fixture does not add this template, so it has to come with the database itself, exactly
    // once. The list looks for it under the same name, as the last check makes sure.
    QCOMPARE(t->db().scalar("Select Count(*) From ReportTable Where ReportType='客户资料表'").toInt(), 1);
    QVERIFY(t->db().hasColumn("CustomerTable", "UserEditFlag"));
    QCOMPARE(customerListConfig().reportName, QString("客户资料表"));
}

KELVO_TEST_MAIN(TstPartners)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_partners.moc"
