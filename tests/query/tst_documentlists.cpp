// KELVO_DB_TEST
// The document lists and their condition dialogs. Fixture, business date
// 2026-06-10, each kind once on the business date and once the day before
// (saved through the core): purchase returns (CT), other stock-in (RK, the
// reasons "盘盈入库" and "赠品入库"), transfers (DB, W1 to W2 and W2 to W1),
// employee advances (JZ, the first repaid in full by a repayment HK of the
// business date) and sales statements (AR). Built once for the class and
// put back as it was after each function (see buildFixture).
#include "pictures.h"
#include "platform/formopener.h"
#include "core/documentdesc.h"
#include "core/advancedocs.h"
#include "core/moneydocs.h"
#include "core/purchasesave.h"
#include "core/stockdocs.h"
#include "db/database.h"
#include "dialogdriver.h"
#include "fixtures.h"
#include "platform/datagrid.h"
#include "platform/lookupbox.h"
#include "platform/messagebox.h"
#include "platform/screenregistry.h"
#include "platform/session.h"
#include "query/frmfindspeakfor.h"
#include "querybase/querywindow.h"
#include "querybase/frmsearchbase.h"
#include "query/listdialogs.h"
#include "queryfixture.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace { namespace KELVO_TEST_SCOPE {

using namespace kelvo;
using namespace kelvo::query;

// What a dialog case does before OK: ticks and fills rows.
using Filler = std::function<void(QDialog *)>;
}}  // namespace KELVO_TEST_SCOPE
// Qt requires this macro at global scope, so the namespaces close before it and open again after
// it. Without it a Filler could not be a column of dialogTerms_data() or be read back with QFETCH.
Q_DECLARE_METATYPE(KELVO_TEST_SCOPE::Filler)
namespace { namespace KELVO_TEST_SCOPE {

namespace {

// The same day is written out as text elsewhere: in the insert of the sales statements and in the
// parameter check of listsRegistered(). Moving it means changing those literals as well, and the
// years opened in buildFixture() if the year changes.
const QDate kToday(2026, 6, 10);
const QDate kYesterday(2026, 6, 9);

// The document forms the lists open; those this test does not link get a
// stand-in that keeps the properties it is given.
const QStringList kDocumentForms = {"FrmSpeakfor",     "FrmStockin",   "FrmBackout",     "FrmDue",
                                    "FrmQuotation",    "FrmSalesSpeakfor", "FrmSales",    "FrmSalesBackout",
                                    "FrmAccept",       "FrmInStocks",  "FrmOutStocks",   "FrmCheckStocks",
                                    "FrmOtherPayment", "FrmOtherAccept", "FrmMoveStocks", "FrmCost",
                                    "FrmAP",           "FrmAR",        "FrmJZ",          "FrmHK"};

// Makes a statement comparable by replacing its numbered parameter names, so "BackoutDate=:qp12"
// becomes "BackoutDate=?". The bound values drop out of the comparison; a case checks those
// through the rows listed or by reading the parameters itself.
QString shape(const db::Sql &s)
{
    QString t = s.text;
    t.replace(QRegularExpression(QStringLiteral(":qp\\d+")), QStringLiteral("?"));
    return t;
}

// The pointer leads into the list that documentListMembers() returns, so it holds no longer than
// that list does. An unknown form name gives nullptr, which openList() turns into a null window.
const QueryMember *memberOf(const QString &formName)
{
    for (const QueryMember &m : documentListMembers())
        if (m.formName == formName)
            return &m;
    return nullptr;
}

// Texts come in the order of the bar's actions, and listsRegistered() compares that order too.
// Separators, hidden actions and actions without a text are passed over.
QStringList visibleBar(QueryWindow &f)
{
    QStringList shown;
    for (QAction *a : f.BarManager->actions())
        if (a->isVisible() && !a->isSeparator() && !a->text().isEmpty())
            shown << a->text();
    return shown;
}

// Gives nullptr when the dialog has no check box of that object name; tick() tests for this before
// using the result.
QCheckBox *box(QDialog *d, const char *name) { return d->findChild<QCheckBox *>(QLatin1String(name)); }

// Builds a step that runs later, when the dialog is up. The closure copies the two name pointers
// but not the characters behind them, so the names must be string literals. A failed check inside
// it leaves just this step: the case is marked failed, while the driver's handler goes on to click
// OK.
Filler tick(const char *check, const char *editor = nullptr, const QString &text = {})
{
    return [=](QDialog *d) {
        QCheckBox *c = box(d, check);
        QVERIFY2(c && c->isVisibleTo(d), check);
        // Ticking comes first because the editors are disabled until their box is ticked, and the
        // check on the editor below would fail otherwise.
        c->setChecked(true);
        if (!editor)
            return;
        QWidget *w = d->findChild<QWidget *>(QLatin1String(editor));
        QVERIFY2(w && w->isEnabled(), editor);
        // Tried before QLineEdit, so an editor that is both kinds takes this branch and not the
        // general one.
        if (auto *l = qobject_cast<ui::TLookupBox *>(w)) {
            l->setText(text);
            // Setting the text from code moves no focus, so leaving the field has to be played by
            // hand for the entry to be looked up.
            l->leave();
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setText(text);
            // Same reason as for the lookup box: the search base's handler for leaving a field is
            // called directly. Dialogs not derived from TFrmSearchBase just keep the text.
            if (auto *sb = qobject_cast<TFrmSearchBase *>(d))
                sb->lookupExit(e);
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            // findText() gives -1 for a text that is not in the list. That fails the case, except
            // for an empty text, where -1 is wanted: setCurrentIndex(-1) leaves the box ticked
            // with nothing chosen.
            const int i = cb->findText(text);
            QVERIFY2(i >= 0 || text.isEmpty(), qPrintable(text));
            cb->setCurrentIndex(i);
        }
    };
}

// Ticks the box and sets both ends of a date range. All three names must be children of the
// dialog. Both ends count, so passing kYesterday twice lists the documents of 2026-06-09.
Filler dates(const char *check, const char *from, const char *to, const QDate &a, const QDate &b)
{
    return [=](QDialog *d) {
        box(d, check)->setChecked(true);
        d->findChild<QDateEdit *>(QLatin1String(from))->setDate(a);
        d->findChild<QDateEdit *>(QLatin1String(to))->setDate(b);
    };
}

// Joins several steps into one, run in the order given. The order of the ticks is free to differ
// from the order of the terms in the statement, and some cases use this to show that the dialog
// decides the latter.
Filler all(QList<Filler> steps)
{
    return [steps](QDialog *d) {
        for (const Filler &f : steps)
            f(d);
    };
}

}  // namespace

// QtTest calls init() and cleanup() around each data row as well as around each plain function,
// while a _data function runs before the init() of its first row. Data rows therefore hold fixture
// tags such as "ct10" and not document numbers, which may not exist yet or may change when the
// fixture is built anew.
class TstDocumentLists : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> t;
    // Built on the database of t and declared after it, so it is also destroyed before it.
    std::unique_ptr<test::TestUser> user;
    // Made anew for each function or row, so a check on the messages sees none left over from an
    // earlier case.
    std::unique_ptr<ui::MessageRecorder> msgs;
    // Belongs to the test object and not to the fixture, so a rebuilt fixture logs in with the
    // same directory.
    QTemporaryDir dir;
    QHash<QString, QString> no;  // fixture tag ("ct10") -> document number

    // Valid between buildFixture() and dropFixture(), as it dereferences t.
    db::Database &db() { return t->db(); }

    // Turns tags into the numbers the fixture was given. A tag that is not known comes back as
    // itself, so a misspelled one shows up by name in the failed comparison.
    QStringList numbers(const QStringList &tags)
    {
        QStringList out;
        for (const QString &tag : tags)
            out << no.value(tag, tag);
        return out;
    }

    // Shows the list straight from its member entry, without the screen registry that
    // listsRegistered() goes through. The caller owns the window, and null means that no member
    // has this form name.
    std::unique_ptr<QueryWindow> openList(const QString &formName)
    {
        const QueryMember *m = memberOf(formName);
        return m ? test::showMember(*m) : nullptr;
    }

    static QStringList column(QueryWindow &f, const QString &field)
    {
        // Rows the grid has not loaded yet would be absent from the result, so everything is
        // fetched before the column is read.
        f.fetchAll();
        return test::gridColumn(*f.DBGridEh1, field);
    }

    // The fixture, built once for the class: the lists and dialogs only read
    // it. What they write (the grids' layouts, the rights of the forms a
    // case changes) is put back after each function, and a function that
    // left anything else of the fixture changed gets the next one a fixture
    // built anew.
    void buildFixture()
    {
        t = std::make_unique<test::TestDatabase>();
        // Comes before the login and the windows: the lists and dialogs are handed no database and
        // have to find the application's one.
        t->installAsAppDb();
        auto &d = db();
        test::seedExec(d, "Insert Into UserTypeTable (UserTypeNo, UserTypeName) Values ('D1', '业务部')");
        // E09 is the employee who has left (离职). No document names him, so the dialog cases that
        // type E09 expect an empty list and no message.
        test::seedExec(d, "Insert Into UserTable (UserTypeNo, UserNo, UserName, EnabledFlag) Values "
               "('D1', 'E01', '张三', '在职'), ('D1', 'E02', '李四', '在职'), ('D1', 'E09', '王五', '离职')");
        test::seedExec(d, "Insert Into WarehouseTable (WarehouseNo, WarehouseName) Values ('W1', '总仓'), ('W2', '门市仓')");
        // The third reason is one for stock-out. dialogsOnShow() expects the stock-in dialog to
        // offer the two stock-in reasons without it, so it must stay here for that check to mean
        // anything.
        test::seedExec(d, "Insert Into MoveTypeTable (MoveType, MoveName, MoveNote) Values ('入库', '盘盈入库', ''), "
               "('入库', '赠品入库', ''), ('出库', '报废出库', '')");
        test::addItems(d, {{"A1"}});
        test::addPartner(d, "V1", "甲厂", "厂商");
        test::addAccount(d, "现金", 1000);
        test::addAccount(d, "银行", 1000);
        test::openAllMonths(d, 2026);
        user = std::make_unique<test::TestUser>(d, "T01", "测试员");
        // The login has to precede the documents below, because their save options are taken from
        // login(). It also sets the business date on which the lists open.
        LoginState &l = test::logInFor(*user, "FrmFindBackout", FormRights::all(), kToday, dir.path());
        l.ExePath = dir.path() + "/";
        // The user may open each of the lists; the login above names just the returns' list.
        for (const QueryMember &m : documentListMembers())
            user->grant(m.formName, FormRights::all());
        test::grantAllRights(d, "T01");

        // Purchase returns.
        auto backout = [&](const QDate &date, const QString &otherNo) {
            PurchaseHeader h;
            h.date = date;
            h.customerNo = "V1";
            h.userNo = "E01";
            h.dept = "D1";
            h.warehouseNo = "W1";
            h.otherNo = otherNo;
            PurchaseLine line;
            line.itm = 1;
            line.itemNo = "A1";
            line.unit = "个";
            line.quantity = 1;
            line.unitPrice = 5;
            return saveNewBackout(d, h, {line}, PurchaseSaveOptions::fromLogin(login()));
        };
        // The two reference numbers serve the cases on typed wildcards. If "_" worked as a LIKE
        // wildcard it would match both returns, but as a plain character it is found in "R_9"
        // alone. Neither number holds a percent sign, so "%" must find nothing.
        no["ct10"] = backout(kToday, "R'1");
        no["ct09"] = backout(kYesterday, "R_9");
        // Other stock-in and transfers.
        auto stock = [&](const DocumentDescription &kind, const QDate &date, const QString &from, const QString &to,
                         const QString &reason) {
            StockDocHeader h;
            h.date = date;
            // For stock-in this is the receiving warehouse and the second one stays empty. For a
            // transfer it is the warehouse the goods leave, and the reason stays empty instead.
            h.warehouseNo = from;
            h.toWarehouseNo = to;
            h.person = "E01";
            h.dept = "D1";
            h.moveType = reason;
            StockDocLine line;
            line.itm = 1;
            line.itemNo = "A1";
            line.unit = "个";
            line.quantity = 2;
            line.unitPrice = 3;
            return saveNewStockDoc(d, kind, h, {line}, StockDocOptions::fromLogin(login()));
        };
        no["rk10"] = stock(describedKind("FrmInStocks"), kToday, "W1", "", "盘盈入库");
        no["rk09"] = stock(describedKind("FrmInStocks"), kYesterday, "W1", "", "赠品入库");
        // The two transfers run in opposite directions, so one warehouse on either side picks out
        // a single document: to W2 is db10, from W2 is db09.
        no["db10"] = stock(describedKind("FrmMoveStocks"), kToday, "W1", "W2", "");
        no["db09"] = stock(describedKind("FrmMoveStocks"), kYesterday, "W2", "W1", "");
        // Advances, the first repaid in full.
        auto advance = [&](const QDate &date, const QString &person, const QString &account, double amount,
                           const QString &purpose) {
            Advance a;
            a.date = date;
            a.person = person;
            a.dept = "D1";
            a.accountName = account;
            a.amount = Money::of(amount);
            a.purpose = purpose;
            // Gives 2026-07-10 for the advance of the business date and 2026-07-09 for the one
            // before. The due date case asks for 07-10 to 07-20 and so lists the first alone.
            a.dueDate = date.addDays(30);
            return saveAdvance(d, a, QString(), MoneySaveOptions::fromLogin(login()));
        };
        // Saved before the advance of the earlier day on purpose of order: the advance dialog
        // lists by number, and dialogTerms() expects jz10 ahead of jz09 although its date is the
        // later one.
        no["jz10"] = advance(kToday, "E01", "现金", 100, "差旅");
        no["jz09"] = advance(kYesterday, "E02", "银行", 50, "采购");
        Repayment r;
        r.date = kToday;
        r.person = "E01";
        r.dept = "D1";
        r.state = repaymentCash();
        r.accountName = "现金";
        // Needs the number of jz10, so it follows the advances. It settles 100 of 100, which makes
        // JZPrice and JZOkPrice equal, while the 50 of jz09 stay open. The case "advances not
        // repaid" therefore lists jz09 alone.
        no["hk10"] = saveRepayment(d, r, {{no["jz10"], Money::of(100), Money::of(100)}}, {}, QString(), MoneySaveOptions::fromLogin(login()));
        // Sales statements.
        test::seedExec(d, "Insert Into ARMasterTable (ARNo, ARDate, ARStatus, ARCustomerNo) Values "
               "('AR2606001', '2026-06-10', '未审核', 'V1'), ('AR2606002', '2026-06-09', '未审核', 'V1')");
        // These rows are inserted into the table directly and not saved through the core like the
        // others, so their numbers are fixed beforehand and must match the insert above.
        no["ar10"] = "AR2606001";
        no["ar09"] = "AR2606002";
        // Both snapshots are taken last, when the fixture is complete. Anything seeded after them
        // would look to cleanup() like a change made by a test.
        m_grids = test::tableRows(d, "GridSetTable");
        m_fixture = test::tablesRows(d, kFixtureTables);
    }

    // The user goes before the database it was built on. With t empty, the next init() builds a
    // new fixture.
    void dropFixture()
    {
        user.reset();
        t.reset();
    }

    // The tables the fixture fills and those the lists write.
    inline static const QStringList kFixtureTables = {
        "UserTypeTable", "UserTable", "SetUserTable", "SetUserDetailTable", "GridSetTable", "WarehouseTable",
        "MoveTypeTable", "ItemTable", "CustomerTable", "AccountTable", "LockTable", "CompanyTable",
        "BackoutMasterTable", "BackoutDetailTable", "InStocksMasterTable", "InStocksDetailTable", "MoveMasterTable",
        "MoveDetailTable", "ItemMoveTable", "JZTable", "HKMasterTable", "HKDetailTable1", "ARMasterTable",
        "MoneyMoveTable"};
    // The rows of kFixtureTables right after building, which cleanup() compares with the present
    // ones. A table that is not in that list can change without being noticed.
    QStringList m_fixture;
    // The stored grid layouts right after building. cleanup() clears GridSetTable if this is
    // empty.
    QStringList m_grids;

private slots:
    void initTestCase()
    {
        // Numbers and dates then read the same whatever the locale of the machine running the
        // test.
        QLocale::setDefault(QLocale::c());
        for (const QString &form : kDocumentForms) {
            if (ui::ScreenRegistry::instance().contains(form))
                continue;
            ui::ScreenRegistry::instance().add({form, "T" + form, ui::ScreenKind::MdiChild,
                                                [form](QWidget *) -> QWidget * {
                                                    auto *w = new QWidget;
                                                    w->setObjectName(form);
                                                    return w;
                                                }});
        }
    }

    void init()
    {
        // True for the first case and after a cleanup() that dropped the fixture; otherwise the
        // existing one is used again.
        if (!t)
            buildFixture();
        // Comes after the fixture, so messages raised while building it are not counted against
        // the case.
        msgs = std::make_unique<ui::MessageRecorder>();
    }

    void cleanup()
    {
        // Document forms opened by a case are nobody's property there, so they are removed here,
        // also when the case failed halfway. The inner loop goes on until no form of that name is
        // left.
        for (const QString &form : kDocumentForms)
            while (QWidget *w = ui::findForm(form))
                delete w;
        msgs.reset();
        // The usual way out: nothing differs from the snapshot, so there is nothing to put back.
        // Otherwise the known changes are undone below and the tables compared a second time.
        if (!t || test::tablesRows(db(), kFixtureTables) == m_fixture)
            return;
        // The grids' layouts the lists stored on closing, and the rights a
        // case took away or gave, as the fixture had them.
        if (m_grids.isEmpty())
            test::seedExec(db(), "DELETE FROM GridSetTable");
        // These are the two forms whose rights viewDetails() and statementsAndStockIn() set. A new
        // case that changes the rights of another form should be added here, or each run of it
        // costs a rebuilt fixture.
        for (const char *form : {"FrmBackout", "FrmAR"})
            user->grant(form, FormRights::all());
        // Whatever still differs cannot be repaired piece by piece, so the whole fixture goes and
        // the next init() makes a new one.
        if (test::tablesRows(db(), kFixtureTables) != m_fixture)
            dropFixture();
    }

    void cleanupTestCase() { dropFixture(); }

    // Every column a list or dialog names is in its view and has a caption:
    // one pass over the table of (view, column) pairs.
    void columnsAndCaptions()
    {
        QList<QPair<QString, QString>> pairs;
        // Keeps a pair once, since the sort column, the date column and the dialog rows of a list
        // can name the same column.
        auto add = [&](const QString &view, const QString &column) {
            if (!pairs.contains(qMakePair(view, column)))
                pairs.append(qMakePair(view, column));
        };
        for (const QueryMember &m : documentListMembers()) {
            add(m.tableName, m.sortFieldName);
            add(m.tableName, m.detailNumberColumn);
            const db::Sql c = m.condition();
            // The opening condition starts with the column name, so the part before the first "="
            // is the column: "BackoutDate=:qp1" gives "BackoutDate".
            add(m.tableName, c.text.section('=', 0, 0));
            if (m.searchDialog)
                for (const SearchRow &r : m.searchDialog->rows)
                    add(m.tableName, r.column);
        }
        // Columns of terms that stand apart from the dialogs' common rows, such as the reason and
        // the to-warehouse, and so are not met by the loop above.
        add("InStocksMasterView", "InStocksType");
        add("OutStocksMasterView", "OutStocksType");
        add("MoveMasterView", "MoveToWarehouseNo");
        // The expense and income dialogs also serve the line views.
        for (const auto &pair : {qMakePair(QStringLiteral("TFrmFindQuickOtherPaymentCase"), QStringLiteral("OtherPaymentView")),
                                 qMakePair(QStringLiteral("TFrmFindQuickOtherAcceptCase"), QStringLiteral("OtherAcceptView"))}) {
            const std::optional<SearchBaseConfig> dialog = documentListDialog(pair.first);
            QVERIFY(dialog);
            for (const SearchRow &r : dialog->rows)
                add(pair.second, r.column);
        }
        // The advance and repayment dialogs are classes of their own without a table of rows, so
        // their columns are listed by hand. A column added to one of those dialogs has to be added
        // here too.
        for (const char *c : {"JZDate", "JZNo", "JZAccountName", "JZPerson", "JZOtherNo", "JZYT", "JZDueDate", "JZPrice",
                              "JZOkPrice"})
            add("JZView", c);
        for (const char *c : {"HKDate", "HKNo", "HKAccountName", "HKState", "HKPerson", "HKOtherNo", "HKSummary"})
            add("HKMasterView", c);
        // Guards against a hollow pass: with an empty or badly shortened member table there would
        // be no pairs, hence no faults.
        QVERIFY(pairs.size() > 180);
        // Faults are gathered instead of ending at the first, so one run names all the pairs that
        // need attention.
        QStringList faults;
        for (const auto &[view, column] : pairs) {
            try {
                // An unknown column raises DbError, and the caption is then not asked for. Letter
                // case is left out of the comparison.
                if (db().canonicalColumn(view, column).toLower() != column.toLower())
                    faults << view + "." + column + ": spelled otherwise";
            } catch (const db::DbError &) {
                faults << view + "." + column + ": no such column";
                continue;
            }
            // Captions are kept by column name alone, without the view, and letter case is again
            // ignored.
            const QStringList captions = test::queryRows(
                db(), "Select FieldChineseName From DBFieldTable Where lower(FieldNo) = lower(:c)", {{"c", column}});
            if (captions.isEmpty() || captions.first().isEmpty())
                faults << view + "." + column + ": no caption";
        }
        QCOMPARE(faults, QStringList());
    }

    // Registered under the form names; caption, condition button and bar.
    void listsRegistered_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("statement");
        // The last field is the statement after "Select * From ", with parameters written as "?".
        // The purchase orders stand under FrmFindSpeakfor1 and no row is called FrmFindSpeakfor,
        // so the class check in listsRegistered() expects none of these windows to be a
        // TFrmFindSpeakfor.
        const QList<QStringList> rows = {
            {"FrmFindSpeakfor1", "采购单资料查询", "条件设置", "SpeakforMasterView where SpeakforDate=? Order by SpeakforNo"},
            {"FrmFindStockin", "采购入库单查询", "条件设置", "StockinMasterView where StockinDate=? Order by StockinNo"},
            {"FrmFindBackout", "采购退货单查询", "条件设置", "BackoutMasterView where BackoutDate=? Order by BackoutNo"},
            {"FrmFindDue", "付款单资料查询", "条件设置", "DueView where DueDate=? Order by DueNo"},
            {"FrmFindQuotation", "报价单资料查询", "条件设置", "QuotationMasterView where QuotationDate=? Order by QuotationNo"},
            {"FrmFindSalesSpeakfor", "销售订单资料查询", "查询条件",
             "SalesSpeakforMasterView where SalesSpeakforDate=? Order by SalesSpeakforNo"},
            {"FrmFindSales", "销售出库单资料查询", "条件设置", "SalesMasterView where SalesDate=? Order by SalesNo"},
            {"FrmFindSalesBackout", "销售退货单资料查询", "条件设置",
             "SalesBackoutMasterView where SalesBackoutDate=? Order by SalesBackoutNo"},
            {"FrmFindAccept", "销售收款资料查询", "条件设置", "AcceptView where AcceptDate=? Order by AcceptNo"},
            {"FrmFindInStocks", "其它入库单资料查询", "条件设置", "InStocksMasterView where InStocksDate=? Order by InStocksNo"},
            {"FrmFindOutStocks", "其它出库单资料查询", "条件设置",
             "OutStocksMasterView where OutStocksDate=? Order by OutStocksNo"},
            {"FrmFindCheckStocks", "库存盘点单资料查询", "条件设置",
             "CheckStocksMasterView where CheckStocksDate=? Order by CheckStocksNo"},
            {"FrmFindOtherPayment", "费用支出资料查询", "条件设置",
             "OtherPaymentMasterView where OtherPaymentDate=? Order by OtherPaymentNo"},
            {"FrmFindOtherAccept", "其它收入资料查询", "条件设置",
             "OtherAcceptMasterView where OtherAcceptDate=? Order by OtherAcceptNo"},
            {"FrmFindMove", "库存调拨单资料查询", "条件设置", "MoveMasterView where MoveDate=? Order by MoveNo"},
            {"FrmFindCost", "成本调整单查询", "条件设置", "CostMasterView where CostDate=? Order by CostNo"},
            {"FrmFindAP", "采购对帐单查询", "快速查询", "APMasterView where APDate=? Order by APNo"},
            {"FrmFindAR", "销售对帐单查询", "条件设置", "ARMasterView where ARDate=? Order by ARNo"},
            {"FrmFindJZ", "员工借款单查询", "快速查询", "JZView where JZDate=? Order by JZNo"},
            {"FrmFindHK", "员工还款单查询", "快速查询", "HKMasterView where HKDate=? Order by HKNo"},
        };
        for (const QStringList &r : rows)
            QTest::newRow(qPrintable(r[0])) << r[0] << r[1] << r[2] << r[3];
    }
    void listsRegistered()
    {
        QFETCH(QString, formName);
        QFETCH(QString, caption);
        QFETCH(QString, condition);
        QFETCH(QString, statement);
        const ui::ScreenInfo *info = ui::ScreenRegistry::instance().find(formName);
        QVERIFY(info);
        QCOMPARE(info->className, "T" + formName);
        QCOMPARE(info->kind, ui::ScreenKind::MdiChild);
        // Opened by name through the registry, which is the path under test here; the other cases
        // use openList().
        QWidget *w = ui::openForm(formName);
        auto *f = qobject_cast<QueryWindow *>(w);
        QVERIFY(f);
        // The purchase-order list is a screen class of its own.
        QCOMPARE(qobject_cast<TFrmFindSpeakfor *>(w) != nullptr, formName == "FrmFindSpeakfor");
        QCOMPARE(f->objectName(), formName);
        QCOMPARE(f->windowTitle(), caption);
        QCOMPARE(f->dxBarButton7->objectName(), QStringLiteral("dxBarButton7"));
        QCOMPARE(shape(f->openingStatement()), "Select * From " + statement);
        // The text comparison above ignores values, so the first bound value is checked
        // separately: it must be the business date.
        QCOMPARE(f->openingStatement().params.value(0).second.toString(), QStringLiteral("2026-06-10"));
        // The full bar in its order. Two lists lack one button each: the sales statements the
        // detail button, the other stock-in the print button.
        QStringList bar{"查看明细", condition, "复合查询", "栏位设置", "列印", "导出", "退出"};
        if (formName == "FrmFindAR")
            bar.removeOne("查看明细");
        if (formName == "FrmFindInStocks")
            bar.removeOne("列印");
        QCOMPARE(visibleBar(*f), bar);
        QVERIFY(f->Panel3->isVisible());
        QVERIFY(msgs->messages.isEmpty());
        // The window came as a plain pointer from openForm(), and cleanup() looks for document
        // forms and not for lists, so it has to be deleted here.
        delete f;
    }

    // Each list opens on the business date, ordered by number.
    void openingOnTheBusinessDate_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("numberColumn");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("purchase returns") << "FrmFindBackout" << "BackoutNo" << QStringList{"ct10"};
        QTest::newRow("other stock-in") << "FrmFindInStocks" << "InStocksNo" << QStringList{"rk10"};
        QTest::newRow("transfers") << "FrmFindMove" << "MoveNo" << QStringList{"db10"};
        QTest::newRow("advances") << "FrmFindJZ" << "JZNo" << QStringList{"jz10"};
        QTest::newRow("repayments") << "FrmFindHK" << "HKNo" << QStringList{"hk10"};
        QTest::newRow("sales statements") << "FrmFindAR" << "ARNo" << QStringList{"ar10"};
        QTest::newRow("nothing that day") << "FrmFindSales" << "SalesNo" << QStringList{};
    }
    void openingOnTheBusinessDate()
    {
        QFETCH(QString, formName);
        QFETCH(QString, numberColumn);
        QFETCH(QStringList, shown);
        auto f = openList(formName);
        QVERIFY(f);
        QCOMPARE(column(*f, numberColumn), numbers(shown));
        // The text for a filled list holds a fixed count, so a row of this table may expect one
        // document at most.
        QCOMPARE(f->statusText(), shown.isEmpty() ? QStringLiteral("没有任何资料！")
                                                  : QStringLiteral("共有1条记录，当前处在第1条！"));
        QVERIFY(msgs->messages.isEmpty());
        f->close();
    }

    // The condition dialogs: what a case ticks, the statement's shape, the
    // rows it lists (sorted: a check-box dialog's statement has no order).
    void dialogTerms_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<Filler>("fill");
        QTest::addColumn<QString>("statement");  // "": not compared
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("message");
        // Nothing ticked: every row of the view.
        for (const QueryMember &m : documentListMembers()) {
            // The advance and repayment lists bring no such dialog; their cases are written out
            // further down.
            if (!m.searchDialog)
                continue;
            // Stays empty for the kinds of which the fixture has no documents. The order does not
            // matter here, because dialogTerms() sorts both sides for these dialogs.
            QStringList rows;
            if (m.formName == "FrmFindBackout")
                rows = QStringList{"ct09", "ct10"};
            if (m.formName == "FrmFindInStocks")
                rows = QStringList{"rk09", "rk10"};
            if (m.formName == "FrmFindMove")
                rows = QStringList{"db09", "db10"};
            if (m.formName == "FrmFindAR")
                rows = QStringList{"ar10", "ar09"};
            QTest::newRow(qPrintable(m.formName + " nothing ticked"))
                << m.formName << Filler([](QDialog *) {}) << "Select * From " + m.tableName + " Where (1=1) " << rows
                << "";
        }
        // The space at the end belongs to the statement, and the terms begin with one of their
        // own. The expected texts below thus have two spaces before the first term, and the
        // comparison is exact.
        const QString backout = "Select * From BackoutMasterView Where (1=1) ";
        QTest::newRow("a quote typed is a character")
            << "FrmFindBackout" << tick("chk_OtherNo", "edt_OtherNo", "R'1")
            << backout + " And (BackoutOtherNo LIKE ? ESCAPE '\\')" << QStringList{"ct10"} << "";
        // The statement is left out because it has the shape of the row above; the point is which
        // rows are found.
        QTest::newRow("an underscore typed is a character")
            << "FrmFindBackout" << tick("chk_OtherNo", "edt_OtherNo", "_") << "" << QStringList{"ct09"} << "";
        QTest::newRow("a percent typed is a character")
            << "FrmFindBackout" << tick("chk_OtherNo", "edt_OtherNo", "%") << "" << QStringList{} << "";
        QTest::newRow("document date")
            << "FrmFindBackout" << dates("chk_DD", "DateTimePicker1", "DateTimePicker2", kYesterday, kYesterday)
            << backout + " And (BackoutDate Between ? And ?)" << QStringList{"ct09"} << "";
        // The employee is ticked first, yet the partner's term comes first: the statement follows
        // the dialog's order and not the user's.
        QTest::newRow("employee and partner")
            << "FrmFindBackout"
            << all({tick("chk_Person", "edt_Person", "E01"), tick("chk_Customer", "edt_Customer", "V1")})
            << backout + " And (BackoutCustomerNo=?) And (BackoutUserNo=?)" << QStringList{"ct09", "ct10"} << "";
        // A departed employee is accepted as input, so no message is expected, just an empty list.
        QTest::newRow("employee who left") << "FrmFindBackout" << tick("chk_Person", "edt_Person", "E09") << ""
                                           << QStringList{} << "";
        const QString in = "Select * From InStocksMasterView Where (1=1) ";
        QTest::newRow("reason chosen") << "FrmFindInStocks" << tick("chk_InCase", "cbb_InCase", "盘盈入库")
                                       << in + " and (InStocksType =?)" << QStringList{"rk10"} << "";
        // A ticked box without a choice still adds its term, whose value matches no document. The
        // result is an empty list and not all rows.
        QTest::newRow("reason ticked, none chosen")
            << "FrmFindInStocks" << tick("chk_InCase", "cbb_InCase", "") << in + " and (InStocksType =?)"
            << QStringList{} << "";
        // The reason is ticked first but its term comes last, behind those of the common dialog.
        // Its lower-case "and" and the space before "=" are part of the exact text.
        QTest::newRow("reason after the base's terms")
            << "FrmFindInStocks"
            << all({tick("chk_InCase", "cbb_InCase", "赠品入库"), tick("chk_WarehouseNo", "edt_WarehouseNo", "W1")})
            << in + " And (InStocksWarehouseNo=?) and (InStocksType =?)" << QStringList{"rk09"} << "";
        const QString move = "Select * From MoveMasterView Where (1=1) ";
        QTest::newRow("to-warehouse only") << "FrmFindMove" << tick("chk_ToWarehouseNo", "edt_ToWarehouseNo", "W2")
                                           << move + " and (MoveToWarehouseNo=?)" << QStringList{"db10"} << "";
        // The from-warehouse term again comes first although it is ticked second. Together they
        // fit just the transfer from W2 to W1.
        QTest::newRow("from-warehouse, then to-warehouse")
            << "FrmFindMove"
            << all({tick("chk_ToWarehouseNo", "edt_ToWarehouseNo", "W1"),
                    tick("chk_WarehouseNo", "edt_WarehouseNo", "W2")})
            << move + " And (MoveFromWarehouseNo=?) and (MoveToWarehouseNo=?)" << QStringList{"db09"} << "";
        // W9 is not among the seeded warehouses. Leaving the field brings the message, but the
        // entry still counts: OK adds the term and the list comes up empty.
        QTest::newRow("unknown to-warehouse")
            << "FrmFindMove" << tick("chk_ToWarehouseNo", "edt_ToWarehouseNo", "W9")
            << move + " and (MoveToWarehouseNo=?)" << QStringList{} << "仓库资料录入有误，请您重新录入。";
        // Part of a number is enough, since the term is a LIKE: "2606002" finds AR2606002.
        QTest::newRow("sales statement number") << "FrmFindAR" << tick("chk_AppNo", "edt_AppNo", "2606002")
                                                << "Select * From ARMasterView Where (1=1)  And (ARNo LIKE ? ESCAPE '\\')"
                                                << QStringList{"ar09"} << "";
        QTest::newRow("payment type") << "FrmFindDue" << tick("chk_Check", "cbb_Check", "预付转应付款")
                                      << "Select * From DueView Where (1=1)  And (DueType=?)" << QStringList{} << "";
        // The advance and repayment dialogs: ordered by number.
        const QString jz = "Select * From JZView Where 1=1 ";
        // Here the rows are compared in the order listed, as this statement sorts by number.
        QTest::newRow("advances, nothing ticked")
            << "FrmFindJZ" << Filler([](QDialog *) {}) << jz + " Order by JZNo" << QStringList{"jz10", "jz09"} << "";
        QTest::newRow("advances not repaid") << "FrmFindJZ" << tick("chk_NotRepaid")
                                             << jz + " And (JZPrice <> JZOkPrice) Order by JZNo" << QStringList{"jz09"}
                                             << "";
        QTest::newRow("advances of an employee") << "FrmFindJZ" << tick("chk_Person", "DBEditEh1", "E02")
                                                 << jz + " And (JZPerson = ?) Order by JZNo" << QStringList{"jz09"} << "";
        QTest::newRow("advances of an account") << "FrmFindJZ" << tick("chk_AccountName", "cbb_AccountName", "现金")
                                                << jz + " And (JZAccountName = ?) Order by JZNo" << QStringList{"jz10"}
                                                << "";
        // The purpose alone would fit jz10 (差旅), but no number contains a quote, so the two terms
        // joined by And leave nothing. The quote must also not break the statement.
        QTest::newRow("advances: purpose and a quote")
            << "FrmFindJZ" << all({tick("chk_JZYT", "edt_JZYT", "差"), tick("chk_JZNo", "edt_JZNo", "'")})
            << jz + " And (JZNo LIKE ? ESCAPE '\\') And (JZYT LIKE ? ESCAPE '\\') Order by JZNo" << QStringList{}
            << "";
        QTest::newRow("advances by due date")
            << "FrmFindJZ"
            << dates("chk_JZDueDate", "DateTimePicker3", "DateTimePicker4", kToday.addDays(30), kToday.addDays(40))
            << jz + " And (JZDueDate Between ? And ?) Order by JZNo" << QStringList{"jz10"} << "";
        const QString hk = "Select * From HKMasterView Where 1=1 ";
        QTest::newRow("repayments in cash") << "FrmFindHK" << tick("chk_HKState", "cbb_HKState", "现金")
                                            << hk + " And (HKState = ?) Order by HKNo" << QStringList{"hk10"} << "";
        QTest::newRow("repayments by claim") << "FrmFindHK" << tick("chk_HKState", "cbb_HKState", "报销") << ""
                                             << QStringList{} << "";
        QTest::newRow("repayments of a departed employee")
            << "FrmFindHK" << tick("chk_Person", "DBEditEh2", "E09") << "" << QStringList{} << "";
    }
    void dialogTerms()
    {
        QFETCH(QString, formName);
        QFETCH(Filler, fill);
        QFETCH(QString, statement);
        QFETCH(QStringList, shown);
        QFETCH(QString, message);
        auto f = openList(formName);
        QVERIFY(f);
        const QueryMember *m = memberOf(formName);
        // The handler has to be in place before the button is triggered, because the condition
        // dialog is answered from within that call.
        test::DialogDriver driver;
        driver.onDialog([&](QDialog *d) {
            fill(d);
            // The dialogs built from a table of rows call their OK button btn1, the advance and
            // repayment dialogs BitBtn1.
            auto *ok = d->findChild<QPushButton *>(m->searchDialog ? "btn1" : "BitBtn1");
            QVERIFY(ok);
            ok->click();
        });
        f->dxBarButton7->trigger();
        QVERIFY(driver.done());
        if (!statement.isEmpty())
            QCOMPARE(shape(f->currentStatement()), statement);
        QStringList rows = column(*f, m->sortFieldName);
        QStringList expected = numbers(shown);
        // Without an Order by the database may return the rows in any order, so both sides are
        // sorted. For the other two dialogs the order is part of the check.
        if (m->searchDialog) {
            rows.sort();
            expected.sort();
        }
        QCOMPARE(rows, expected);
        QCOMPARE(msgs->last(), message);
        f->close();
    }

    // The dialogs' captions, rows on show and their lists.
    void dialogsOnShow()
    {
        // Runs over the dialogs built from a table of rows: on show, each row's box is visible and
        // unticked and carries its column name as tool tip.
        for (const DocumentListDialog &d : documentListDialogs()) {
            TFrmSearchBase dlg(d.config);
            dlg.show();
            for (const SearchRow &r : d.config.rows) {
                QCheckBox *c = dlg.box(r.box);
                QVERIFY2(c && c->isVisible() && !c->isChecked(), qPrintable(d.className + r.box));
                QCOMPARE(c->toolTip(), r.column);
            }
            QCOMPARE(dlg.Combobox1->currentText(), QStringLiteral("本月"));
            QVERIFY(!dlg.edt_AppNo->isEnabled());
        }
        // Dereferences the result at once, so the class name must be one that documentListDialog()
        // knows.
        const auto caption = [](const QString &cls) { return documentListDialog(cls)->caption; };
        QCOMPARE(caption("TFrmFindQuickSpeakforCase"), QStringLiteral("查询条件"));
        QCOMPARE(caption("TfrmFindQuickBackoutCase"), QStringLiteral("查询条件"));
        QCOMPARE(caption("TFrmFindQuickAPCase"), QStringLiteral("查询条件"));
        QCOMPARE(caption("TFrmFindQuickMoveCase"), QStringLiteral("条件设置"));
        // One for each of the 20 lists except the advances and the repayments, which have dialog
        // classes of their own.
        QCOMPARE(documentListDialogs().size(), 18);
        {
            TFrmSearchBase in(*documentListDialog("TFrmFindQuickInStocksCase"));
            in.show();
            auto *list = in.findChild<QComboBox *>("cbb_InCase");
            QVERIFY(list && !list->isEnabled());
            // Nothing is chosen beforehand, which is what makes the case "reason ticked, none
            // chosen" possible.
            QCOMPARE(list->currentIndex(), -1);
            QStringList reasons;
            for (int i = 0; i < list->count(); ++i)
                reasons << list->itemText(i);
            // The order in which the reasons are offered is not part of the check, unlike that of
            // the payment types below.
            reasons.sort();
            QCOMPARE(reasons, (QStringList{"盘盈入库", "赠品入库"}));
            in.findChild<QCheckBox *>("chk_InCase")->setChecked(true);
            QVERIFY(list->isEnabled());
        }
        {
            TFrmSearchBase due(*documentListDialog("TFrmFindQuickDueCase"));
            due.show();
            QCOMPARE(due.chk_Check->text(), QStringLiteral("付款类型"));
            QStringList types;
            for (int i = 0; i < due.cbb_Check->count(); ++i)
                types << due.cbb_Check->itemText(i);
            QCOMPARE(types, (QStringList{"应付款", "预付款", "预付转应付款", "费用冲销"}));
        }
        TFrmFindQuickJZCase jz;
        jz.show();
        QCOMPARE(jz.windowTitle(), QStringLiteral("查询条件"));
        QCOMPARE(jz.DateTimePicker3->date(), kToday);
        QVERIFY(!jz.cbb_AccountName->isEnabled());
        // The two accounts of the fixture, 现金 and 银行; an account added there changes this count.
        QCOMPARE(jz.cbb_AccountName->count(), 2);
        QCOMPARE(jz.cbb_AccountName->currentIndex(), -1);
        jz.chk_JZDueDate->setChecked(true);
        QVERIFY(jz.DateTimePicker3->isEnabled() && jz.DateTimePicker4->isEnabled());
        TFrmFindQuickHKCase hk;
        hk.show();
        QCOMPARE(hk.windowTitle(), QStringLiteral("员工还款单查询"));
        QCOMPARE(hk.cbb_HKState->count(), 2);
        QVERIFY(!hk.DBEditEh2->isEnabled());
    }

    // Cancel leaves the list and its statement.
    void cancelKeepsTheList()
    {
        for (const QString &form : {QStringLiteral("FrmFindBackout"), QStringLiteral("FrmFindJZ")}) {
            auto f = openList(form);
            // A copy taken before the dialog, so it cannot follow a change of the list's
            // statement.
            const db::Sql before = f->currentStatement();
            test::DialogDriver driver;
            driver.onDialog([](QDialog *d) {
                // A term is ticked before the dialog is left, so the case would notice if Cancel
                // applied it.
                d->findChild<QCheckBox *>("chk_DD")->setChecked(true);
                d->reject();
            });
            f->dxBarButton7->trigger();
            QVERIFY(driver.done());
            QCOMPARE(f->currentStatement().text, before.text);
            // Still the single document of the business date. Had the dialog's statement been run
            // without a term, both documents of the kind would be listed.
            QCOMPARE(f->DBGridEh1->rowCount(), 1);
            f->close();
        }
    }

    // "查看明细": refused right, a new form, the form already open, an empty list.
    void viewDetails()
    {
        // The user holds no right of the returns' form.
        user->grant("FrmBackout", FormRights{});
        auto f = openList("FrmFindBackout");
        QVERIFY(f->DeleteButton->isVisible());
        // The return value is true although the form was refused, while the empty list at the end
        // of this case gives false. It therefore does not tell whether a form was opened.
        QVERIFY(f->DeleteButtonClick());
        QCOMPARE(msgs->last(), QStringLiteral("您不具备使用本程式的权限！"));
        QVERIFY(!ui::findForm("FrmBackout"));
        // With the right the form is made and given the number.
        user->grant("FrmBackout", FormRights::all());
        // Drops the refusal, so the check near the end can demand that no further message came.
        msgs->clear();
        f->DeleteButton->trigger();
        QWidget *doc = ui::findForm("FrmBackout");
        QVERIFY(doc);
        // The document number reaches the form through its Hint property; the list keeps the same
        // number in its own Hint.
        QCOMPARE(doc->property("Hint").toString(), no["ct10"]);
        QCOMPARE(f->Hint, no["ct10"]);
        // Already open: Tag 1 and the other number, the same form.
        test::DialogDriver driver;
        // OK with nothing ticked lists both returns, which puts a second number at hand for the
        // form that is already open.
        driver.onDialog([](QDialog *d) { d->findChild<QPushButton *>("btn1")->click(); });
        f->dxBarButton7->trigger();
        QVERIFY(driver.done());
        f->fetchAll();
        const int row = column(*f, "BackoutNo").indexOf(no["ct09"]);
        QVERIFY(row >= 0);
        // The row is made current before the signal is sent, as it would be in a real double
        // click, so that the current record and the signalled row agree.
        f->DBGridEh1->setCurrentRow(row);
        emit f->DBGridEh1->rowDoubleClicked(row);
        // The same pointer shows that the open form was used again. Tag 1 and the new Hint are how
        // it learns of the other document.
        QCOMPARE(ui::findForm("FrmBackout"), doc);
        QCOMPARE(doc->property("Tag").toInt(), 1);
        QCOMPARE(doc->property("Hint").toString(), no["ct09"]);
        QVERIFY(msgs->messages.isEmpty());
        f->close();
        // An empty list.
        auto sales = openList("FrmFindSales");
        QVERIFY(!sales->DeleteButtonClick());
        QCOMPARE(msgs->last(), QStringLiteral("没有可供查看的记录，您无法查看单据明细。"));
        QCOMPARE(msgs->lastIcon(), ui::MsgIcon::Warning);
        sales->close();
    }

    // No button on the sales statements, but a double click opens; no print
    // on the other stock-in.
    void statementsAndStockIn()
    {
        user->grant("FrmAR", FormRights::all());
        auto ar = openList("FrmFindAR");
        QVERIFY(!ar->DeleteButton->isVisible());
        // Row 0 is the one statement of the business date, ar10. The hidden button does not close
        // off this way to the form.
        emit ar->DBGridEh1->rowDoubleClicked(0);
        QWidget *doc = ui::findForm("FrmAR");
        QVERIFY(doc);
        QCOMPARE(doc->property("Hint").toString(), no["ar10"]);
        ar->close();
        auto in = openList("FrmFindInStocks");
        // The right to print is there, so the button's absence comes from the list itself and not
        // from missing rights.
        QVERIFY(in->CanPrint);
        QVERIFY(!in->PrintButton->isVisible());
        test::DialogDriver driver;
        // Both print handlers are called directly, since the hidden button cannot be clicked. The
        // driver has no handler for a dialog, so it would notice one that came up.
        in->PrintButtonClick();
        in->dxbrbtn1Click();
        QVERIFY(driver.done());  // no report window came
        QVERIFY(in->ExportButton->isVisible());
        in->close();
    }

    // Checks nothing; it leaves pictures of a list and four dialogs for looking at. The dialogs
    // are shown before they are grabbed so that their on-show state is in the picture.
    void pictures()
    {
        auto f = openList("FrmFindMove");
        f->grab().save(test::picturePath("kelvo_documentlist_move.png"));
        TFrmSearchBase move(*documentListDialog("TFrmFindQuickMoveCase"));
        move.show();
        move.grab().save(test::picturePath("kelvo_documentlist_movecase.png"));
        TFrmSearchBase in(*documentListDialog("TFrmFindQuickInStocksCase"));
        in.show();
        in.grab().save(test::picturePath("kelvo_documentlist_instockscase.png"));
        TFrmFindQuickJZCase jz;
        jz.show();
        jz.grab().save(test::picturePath("kelvo_documentlist_jzcase.png"));
        TFrmFindQuickHKCase hk;
        hk.show();
        hk.grab().save(test::picturePath("kelvo_documentlist_hkcase.png"));
        f->close();
    }
};

KELVO_TEST_MAIN(TstDocumentLists)
}}  // namespace KELVO_TEST_SCOPE
#include "tst_documentlists.moc"
